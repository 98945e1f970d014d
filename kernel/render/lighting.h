// Lighting sums and shading maths: which lights reach the current sample
// and the ambient, diffuse and specular sums over them, used by every lit
// reflectance shader; and the vector and interpolation helpers that the
// shader library shares.
#pragma once

#include "kernel/shading.h"

struct LiLight;
// 1 while a shadow ray is traced: the scene query then skips primitives
// that cast no shadows.
extern int gLwShadowRay;
// The lights of the render that reach the current sample, with their
// attenuation; the sums below walk this list.
void LwLightSample();
// While set, a light sample whose inputs (the point, its normals, the view
// direction, the surface, the lights) match the last one's keeps that lit
// list: decal layers shading the point again take the surface's lights.
extern int gLwReuseLightSample;
LiLight* LwLitLights();
// The lit list points into the lights; it goes with them.
void LwForgetLitLights();
void LwAmbient(float colour[3]);
void LwDiffuse(float colour[3]);
void LwSpecular(float colour[3], double exponent);
void LwPhongSpecular(float colour[3], double exponent);
void LwConductorSpecular(float colour[3], const float index[3], const float extinction[3],
                         double exponent);
void LwTransmissiveSpecular(float colour[3], double index, double exponent);
float LwTraceShadowRay(const float point[3], const float direction[3], const float normal[3],
                       LiLight* light);
void LwReflect(float out[3], const float incident[3], const float normal[3]);
int LwRefract(float out[3], const float incident[3], const float normal[3], double index);
double LwSmoothStep(double low, double high, double x);
// Cubic through knots 1 .. count - 2 over x in [0, 1]; 0 (out untouched)
// when count <= 3 or x lies outside [0, 1]. Colour knots are float triples.
int LwSplineLookup(float* out, double x, int count, const float* knots);
int LwColourSplineLookup(float out[3], double x, int count, const float (*knots)[3]);
int LwUnitDifference(float out[3], const float a[3], const float b[3]);
int LwTransmissionHalfVector(float out[3], const float incident[3], const float view[3],
                             double index);
double LwCosinePower(const float normal[3], const float h[3], double exponent);
