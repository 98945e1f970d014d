// The window's lights handed to the kernel: one kernel light per live light of the
// list (the light slots of the window's scene cache, indexed like the list), with
// the glow of point and cone lights as a primitive of its own, and the ambient light.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

struct LightRecord;
struct WindowRecord;

// 0, or -1 when the slot arrays could not grow.
std::int32_t SetUpKernelLights(std::int16_t slot);
// Brings one kernel light and its glow in line with the record; preview: the Light
// Parameters dialog's small scene.
void UpdateKernelLight(LightRecord* light, LiLight** kernelLight, LiPrimitive** glowPrimitive, LiState** glowState,
                       std::int16_t preview);
// The side of a light's shadow map, in pixels: the image side times the light's map
// resolution, truncated. A factor from a file or a field can be any float: the side is
// held to 0 .. 32767 (the kernel makes no map above 8192 pixels anyway).
std::int32_t ShadowMapSide(std::int32_t imageSide, float mapResolution);
// The origin given to a cone flare: moved just in front of the eye when it lies behind it.
void ClipFlareOriginToEye(const WindowRecord* window, const float origin[3], const float end[3], float result[3]);
