// Shading maths of the lighting module, in its least form until the lighting
// module lands: the smooth step, the spline lookups, the mirror and refracted
// directions and the light sums that the shader library uses (bodies in
// kernel/render/awaiting.cpp). Until then no light reaches a sample.
#pragma once

// 0 for x <= low, 1 for x >= high, a quadratic ramp between.
double LwSmoothStep(double low, double high, double x);
// The cubic through the knots at x in [0, 1]: 1 with the value, 0 when
// count <= 3 or x lies outside [0, 1] (out unchanged).
int LwSplineLookup(float* out, double x, int count, const float* knots);
int LwColourSplineLookup(float out[3], double x, int count, const float (*knots)[3]);
// out = incident - 2 (incident . normal) normal.
void LwReflect(float out[3], const float incident[3], const float normal[3]);

// The lights that reach the current sample, and their sums (the ambient sum
// is the shading context's ambient colour).
void LwLightSample();
void LwAmbient(float colour[3]);
void LwDiffuse(float colour[3]);
void LwSpecular(float colour[3], double exponent);
void LwConductorSpecular(float colour[3], const float index[3], const float extinction[3],
                         double exponent);
void LwTransmissiveSpecular(float colour[3], double index, double exponent);
// 1 with the refracted direction in out, 0 on total internal reflection
// (out unchanged).
int LwRefract(float out[3], const float incident[3], const float normal[3], double index);
