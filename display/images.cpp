/*
 * Satisfies callers of the image-storing step while doing nothing itself.
 */
#include "display/images.h"

void StoreDisplayImages(std::int16_t, std::int16_t) {}
