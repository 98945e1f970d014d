/*
 * Answers 0 for any arguments, without reading or changing the object.
 */
#include "tools/generate/triangulateface.h"

std::int16_t TriangulateFace(std::int16_t, ObjectRecord*, std::int32_t, std::int32_t) { return 0; }
