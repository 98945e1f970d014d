// The Create C-Mesh tool: two or more picked control lines become a controlled mesh
// that keeps its control net (one control record per row) and its parameters, so that
// it can be derived again and edited later. The control lines are checked, their point
// counts equalised, and the net built; the derivation is cmeshderive.h's.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "solids/controllines.h"

struct ObjectRecord;

// The new object's index, or -1 after the message.
std::int32_t CreateCMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t reserved);

// lines: the control line objects in order. The new object's index, or negative.
std::int32_t BuildControlNet(std::int16_t window, std::int32_t lastControl, std::int32_t* lastRow, bool closed,
                             bool ring, std::int32_t lengthSegments, std::int32_t pointCount,
                             std::int32_t referencePick);

// Record 0 of a controlled line copied whole into record row of the object.
std::int16_t CopyControlRecord(std::int16_t window, std::int32_t object, std::int32_t row, std::int16_t type,
                               std::int32_t source, std::int32_t lengthSegments);
// The finishing of a mesh: a solid's faces turned outward (Adjust Direction), a
// two-sided surface's reversed faces. 1, or 0 after N.22.
std::int16_t FinishCMeshSides(std::int16_t window, std::int32_t object, bool closed);
// gCMeshParameters from the mesh options.
void FillCMeshParametersFromOptions();
// The length segment count of a method over the rows' lengths: -1 after N.28.
std::int32_t CMeshLengthSegmentsAtIntervals(double meanLength);
