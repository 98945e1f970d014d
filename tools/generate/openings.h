// Openings and face checks of the face tools: the window's arbitrary plane laid on
// a prepicked face or line, and a closed shape drawn on a face of a solid cut
// through it as an opening, lined by side faces.
#pragma once

#include <cstdint>
#include <vector>

#include "input/faceplane.h"
#include "model/points.h"
#include "solids/outlinebuffer.h"

struct ObjectRecord;

// The shape (one closed loop on face A) cut through the solid as an opening. 1, or
// 0 after a message; then the caller restores the object from its backup.
std::int16_t InsertOpening(std::int16_t window, ObjectRecord* object, const std::vector<ModelPoint>& shape,
                           std::int32_t face, std::int32_t* opposite);
// 1 when an edge of the closed shape crosses an edge in the polygon buffer.
std::int16_t ShapeCrossesPolygonBuffer(const std::vector<ModelPoint>& shape, std::int16_t axis);
// 1 when a point of another hole of the face lies inside the hole.
std::int16_t HoleContainsOtherHole(const ObjectRecord* object, std::int32_t face, std::int32_t hole, std::int16_t axis);
