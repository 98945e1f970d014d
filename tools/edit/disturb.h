// The Disturb Points mode of the Deformation tool: the points of the picked entities
// moved once each, at random (in the input plane's x, y and z or along each point's
// normal) or by a sine or cosine wave of their distance from an origin, lifting them
// along the plane's z.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;
struct ReferencePlane;

// 1 when points were disturbed.
std::int16_t DoDisturbPointsTool(std::int16_t window, std::int32_t h, std::int32_t v);
// Moves the point unless its flag says it moved already (the flag is then cleared).
// origin: the wave's origin in plane coordinates; normals: three per point, or null.
void DisturbPoint(ObjectRecord* object, std::int32_t point, bool wave, bool alongNormals, const ModelPoint& origin,
                  const double* normals, const ReferencePlane* plane, std::uint8_t* flags);
