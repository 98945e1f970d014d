/*
 * Reports 0 for every call; the selection query's result is discarded.
 */
#include "display/lighttransform.h"

#include "display/lights.h"

std::int32_t TransformSelectedLights(std::int16_t window, const ReferencePlane*, const Matrix4*, std::int16_t) {
  (void)AnyLightSelected(window);
  return 0;
}
