// The Edit C-Mesh tool and the interactive edit of a controlled mesh's control net:
// the net is drawn over the window in XOR and the user drags a control point, a row or
// column segment, a whole row or column or the whole net (Control, Option), or picks a
// row to edit as a curve (Shift); after every drag the touched rows are derived again.
//
// Hit states: -1 nothing, 0 control point, 1 row segment, 2 column segment, 3 whole row,
// 4 whole column, 5 the whole net, 6 a row to edit as a curve, 7 and 8 (Hide Controls)
// a mesh point and a mesh row segment.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

struct CMeshEdit {
  std::int16_t window;
  std::int32_t object;
  std::int32_t lastRow;
  bool ring;
  std::int32_t lastControl;
  bool closed;
  std::int32_t lengthSegments;
};

// The object index, or -1 after the message.
std::int32_t EditCMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
std::int32_t RebuildCMesh(std::int16_t window, std::int32_t object, bool fromQuery);
// 1 when the user finished, 0 when cancelled or a step failed.
std::int16_t EditCMeshInteractively(const CMeshEdit& edit);

std::int16_t HitTestControlNet(std::int16_t window, std::int32_t object, std::int32_t lastRow,
                               std::int32_t lastControl, bool closed, bool ring, std::int32_t* row,
                               std::int32_t* column, std::int32_t h, std::int32_t v, const KeyMap keys,
                               std::int16_t previous);
// The row whose control points hold the one nearest to the mesh point, or -1.
std::int32_t NearestControlLine(std::int16_t window, std::int32_t object, std::int32_t meshPoint);
// The point placed on a neighbour within the window's snap tolerance: 1 when it snapped.
std::int16_t SnapToNeighbourControlPoint(ModelPoint* point, std::int16_t window, std::int32_t object,
                                         std::int32_t row, std::int32_t column, bool ring, bool closed);
// The screen grid of the net: 0, or -2 without memory.
std::int16_t ProjectControlNet(std::int16_t window, std::int32_t object);
void FreeNetScreenGrid();
// The window position of control point (row, column) as last projected.
Point NetScreenPoint(std::int32_t row, std::int32_t column);
