// The rounding tool (tool 347): plain rounding of the first picked object in place
// (its corner points, its edges, or both, with one value and point count), controlled
// rounding into a copy that keeps its shape before rounding and per-point and
// per-edge values, or stitch rounding; and the rebuild of an object from its record.
#pragma once

#include <cstdint>

struct ObjectRecord;

// 1 when the operation ran (controlled and stitch rounding whatever their outcome), 0
// when plain rounding did nothing or failed.
std::int16_t DoRoundingTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The three plain methods; non-zero on success.
std::int16_t RoundPickedPoints(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object, std::int32_t index);
std::int16_t RoundPickedEdges(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object, std::int32_t index);
std::int16_t RoundPickedEdgesAndPoints(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object,
                                       std::int32_t index);
// Controlled rounding of the picked objects: 0 when nothing was picked, else 1.
std::int16_t DoControlledRounding(std::int16_t window, std::int32_t h, std::int32_t v);
// Controlled rounding of one object: 0 done or refused, -1 no working copy, -2 the
// Rounding Preview dialog could not be run.
std::int16_t ControlledRoundObject(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t objectIndex);
// Rebuilds the object from its rounding record; mode 0 plain, 1 preview, 2 final
// controlled rounding. 1 on success, 0 on failure.
std::int16_t BuildRoundedObject(std::int16_t window, ObjectRecord* object, std::int32_t objectIndex, std::int16_t mode);
// 1 when every face lies within 0.25 of the plane of its outer outline.
std::int16_t FacesArePlanar(std::int16_t window, const ObjectRecord* object);
