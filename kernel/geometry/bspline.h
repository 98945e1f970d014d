// B-spline knot spans, basis functions and break-knot searches beyond the
// evaluator entries of surface_services.h, and the vertex-normal deviation
// of the current polygon used by a reflectance shader.
#pragma once

#include "kernel/geometry/surface_services.h"

// The span index of t: -1 below the first knot, n + k - 1 beyond the last;
// only spans in [k - 1, n - 1] can be evaluated.
int LwFindKnotSpan(int n, int k, const float* knots, double t);
// A new block (the caller frees it with LwFreeRenderMemory) of basis values,
// or null. Without `lower`, *count holds the number m of functions wanted on
// entry and the span on return; the block holds N(span - m + 1 .. span, m).
// With `lower` (the k - 1 values of order k - 1), *count holds the span and
// the block holds the k values of order k.
double* LwBSplineBasis(int n, int k, const float* knots, double t, const double* lower, int* count);
// The largest angle between the current polygon's plane and its vertex
// normals, in radians (0 without a polygon or without normals).
double LwPolygonNormalDeviation();
