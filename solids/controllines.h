// Control lines brought to a given point count: a line's points as a mesh net sees
// them, replaced, padded with its own points, or resampled evenly or like a reference
// line. The Create C-Mesh tool and the sweep share them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// A line object given n points: the object index, or -1 after the memory report.
std::int32_t PadLineWithExistingPoints(std::int16_t window, std::int32_t object, std::int32_t count, std::int32_t n,
                                       bool controlled);
std::int32_t ResampleLineEvenly(std::int16_t window, std::int32_t object, std::int32_t count, std::int32_t n,
                                bool controlled);
// 0, or -1 after the memory report.
std::int32_t ResampleLineLikeReference(std::int16_t window, std::int32_t object, std::int32_t count, std::int32_t n,
                                       std::int32_t reference, bool referenceIsObject);
// A line's points as the net sees them: a controlled line's control points, else its own.
std::vector<ModelPoint> ControlLinePoints(const ObjectRecord* object);
// The line's points replaced by these, one face reopened when open; its control data dropped.
std::int16_t ReplaceLinePoints(std::int16_t window, std::int32_t object, const std::vector<ModelPoint>& points,
                               bool closed);

// A control net's lines as the engine and the Create C-Mesh tool read them.
namespace controllines {
ObjectRecord* NetObjectAt(std::int16_t window, std::int32_t index);
bool NetLineClosed(const ObjectRecord* o);
bool NetLineControlled(const ObjectRecord* o);
}  // namespace controllines
