// Shading maths of the lighting module, in its least form until the lighting
// module lands: the smooth step, the spline lookups and the mirror direction
// that the shader library uses (bodies in kernel/render/awaiting.cpp).
#pragma once

// 0 for x <= low, 1 for x >= high, a quadratic ramp between.
double LwSmoothStep(double low, double high, double x);
// The cubic through the knots at x in [0, 1]: 1 with the value, 0 when
// count <= 3 or x lies outside [0, 1] (out unchanged).
int LwSplineLookup(float* out, double x, int count, const float* knots);
int LwColourSplineLookup(float out[3], double x, int count, const float (*knots)[3]);
// out = incident - 2 (incident . normal) normal.
void LwReflect(float out[3], const float incident[3], const float normal[3]);
