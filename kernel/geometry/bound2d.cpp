// Parameter rectangles: u min, u max, v min, v max.
#include "kernel/geometry/patches.h"

void LwSetParameterRect(LiBound2D* rect, float umin, float vmin, float umax, float vmax) {
    rect->umin = umin;
    rect->umax = umax;
    rect->vmin = vmin;
    rect->vmax = vmax;
}

namespace {
// Scales [lo, hi] about its middle.
void ScaleInterval(float* lo, float* hi, double factor) {
    const double mid = (double(*lo) + *hi) * 0.5, half = (double(*hi) - *lo) * 0.5;
    *lo = static_cast<float>(mid - half * factor);
    *hi = static_cast<float>(mid + half * factor);
}
}  // namespace

void LwScaleParameterRectU(LiBound2D* rect, double factor) {
    ScaleInterval(&rect->umin, &rect->umax, factor);
}

void LwScaleParameterRectV(LiBound2D* rect, double factor) {
    ScaleInterval(&rect->vmin, &rect->vmax, factor);
}

void LwScaleParameterRect(LiBound2D* rect, double factor) {
    LwScaleParameterRectU(rect, factor);
    LwScaleParameterRectV(rect, factor);
}
