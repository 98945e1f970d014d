// Fresnel reflectance of dielectrics and conductors, the reflected and
// refracted directions that go with them, conversions between a
// conductor's reflectance and its indices, and two direction benders.
#pragma once

// Per channel: a conductor's refraction index n from its normal-incidence
// reflectance R and absorption index k.
void LrUzeriFromReflectance(float n[3], const float R[3], const float k[3]);
// Per channel: the absorption index k from R and n.
void LwAbsorptionFromReflectance(float k[3], const float R[3], const float n[3]);
// Per channel: the normal-incidence reflectance from n and k.
void LwReflectanceFromIndex(float R[3], const float n[3], const float k[3]);

// sin^2 and cos^2 of the angle warped by a^log2(3), which keeps 0 and pi/2.
float LwWarpedSineSquared(double angle);
float LwWarpedCosineSquared(double angle);

// Unpolarised reflectance of a dielectric for incident direction I at
// normal N; 1 when a refracted ray exists, 0 on total internal reflection
// (F = 1, `refracted` untouched). `reflected` and `refracted` may be null.
int LwDielectricFresnel(float* F, float reflected[3], float refracted[3], double index,
                        const float I[3], const float N[3]);
int LwSampleDielectricFresnel(float* F, float reflected[3], float refracted[3], double index);
// Per-channel reflectance of a conductor of complex index n - ik.
void LwConductorFresnel(float F[3], float reflected[3], const float n[3], const float k[3],
                        const float I[3], const float N[3]);
void LwSampleConductorFresnel(float F[3], float reflected[3], const float n[3], const float k[3]);

// D' = D when D . N >= cosine (result 1); otherwise D bent so that
// D' . N = cosine (result 0).
int LwBendTowardNormal(float out[3], const float D[3], const float N[3], double sine,
                       double cosine);
// Bends a shading normal toward the geometric one so that mirror
// reflections about it stay above the surface.
void LwLimitShadingNormal(float N[3], const float Ng[3], const float I[3]);
