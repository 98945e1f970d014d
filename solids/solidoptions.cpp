/*
 * Holds the choice between one object per volume and one for all; it starts at one per volume.
 */
#include "solids/solidoptions.h"

std::uint8_t gNewObjectStatusOption = 1;
