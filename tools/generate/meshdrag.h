// The Move Mesh drag: a picked mesh point P is pulled from Q while the deformed mesh
// is drawn in exclusive-or; Ctrl+Shift scales the profile with the cursor's distance
// from P, Ctrl+Alt turns the radial profile about P (both together scale the radial
// deformation), and no modifier moves the centre.
#pragma once

#include <cstdint>

#include "model/points.h"

// 1 when ended by a click, 0 when cancelled or nothing could be previewed. On return
// Q holds the moved centre and angle and scale the final values.
std::int16_t TrackMeshMove(std::int16_t window, std::int32_t object, const ModelPoint* P, ModelPoint* Q,
                           const ModelPoint* path, std::int16_t pathCount, double* angleInOut, double* scaleInOut);
