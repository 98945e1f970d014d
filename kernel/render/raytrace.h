// Secondary rays, in their least form until the ray tracer lands (bodies in
// kernel/render/awaiting.cpp): every ray answers the ambient colour, as it
// does once secondary rays are disabled.
#pragma once

// The colour seen from origin along direction; 1 when something was hit.
int LwTraceRay(float colour[3], const float origin[3], const float direction[3], double factor);
// No secondary ray is traced until they are enabled again.
void LwDisableSecondaryRays();
