// Bump normals by finite differences of a height function, over the
// texture coordinates (wrapped reliefs) or over a point in space (solid
// reliefs). Both read the sample's current N before they write `out`.
#pragma once

// Heights in the units of the coordinates they are taken over.
typedef float (*LwWrappedHeight)(double u, double v, const void* derived);
typedef float (*LwSolidHeight)(const float q[3], const void* derived);

// Steps of 0.01 along u and v, three height calls in the order (u, v),
// (u + 0.01, v), (u, v + 0.01); the sample's dPds and dPdt carry the steps.
// Answers 0 and leaves `out` as it was when the normal has no direction
// (dPds and dPdt parallel or zero, or heights that are not finite).
int LwBumpNormalST(float out[3], double u, double v, LwWrappedHeight height, const void* derived);

// Steps of length 0.01 along two tangents across the sample's N, three
// height calls at q, q + T1 and q + T2. Answers 0 and leaves `out` as it
// was when the normal has no direction.
int LwBumpNormalSolid(float out[3], const float q[3], LwSolidHeight height, const void* derived);
