// Fresnel helpers of the ray-traced reflectance shaders, in their least form
// until the Fresnel module lands (bodies in kernel/render/awaiting.cpp): the
// limiter leaves the shading normal as it is, and the conductor reflectance
// is the one at normal incidence.
#pragma once

// Bends N toward Ng so that a mirror reflection about N stays above the
// surface seen along I.
void LwLimitShadingNormal(float N[3], const float Ng[3], const float I[3]);
// The per-channel reflectance F of a conductor of refraction indices n and
// absorption indices k for the current sample's view and normal, and the
// mirror direction (skipped when null).
void LwSampleConductorFresnel(float F[3], float reflected[3], const float n[3], const float k[3]);
