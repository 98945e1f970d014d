// What the light instances and the standard lights share.
#pragma once

#include "kernel/scene.h"

// Sets up a new light record for one of the five standard components by
// name: kind, defaults and shadow routine. 0 for any other name.
int LwInitialiseStandardLight(LiLight* light, const char* name);
// The filter parameters of the shadow lookup, from the light's shadow
// quality, softness and map resolution.
void LwPrepareShadowFilter(LiLight* light);
// The shadow routines of the standard lights.
float LwSpotShadow(const float point[3], const float to_light[3], const float normal[3],
                   LiLight* light);
float LwDistantShadow(const float point[3], const float to_light[3], const float normal[3],
                      LiLight* light);
float LwPointShadow(const float point[3], const float to_light[3], const float normal[3],
                    LiLight* light);
