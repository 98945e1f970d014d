/*
 * Ignores its arguments and returns 0, so nothing is split.
 */
#include "tools/edit/volumesplit.h"

std::int32_t SeparateObjectVolumes(std::int16_t, std::int32_t, std::uint8_t*) { return 0; }
