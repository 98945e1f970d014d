// The parametric grid as the mapping dialogs build it from a controlled mesh, project it
// into their preview pane, draw it and drag its origin.
#pragma once

#include <cstdint>

#include "materials/parametricgrid.h"
#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;

// Mode 0 only resets the grid; 1 builds it for a controlled mesh: 0, or -1 when the mesh
// cannot be described or memory runs out (the grid stays empty).
std::int16_t BuildParametricGrid(std::int16_t mode, ObjectRecord* object);
// Pane points from the world points, in the selected preview pane.
void ProjectParametricGrid();
// The surface point at parameter shares (0..1) of both ranges.
bool ParametricSurfacePoint(double uShare, double vShare, ModelPoint* out);
// The two parameter curves through gCurrentMapping's origin with "-x" .. "+y"; keeps the
// origin point.
void DrawParametricGrid();
// The cell under a pane pixel nearest the viewer by its interpolated depth: its shares.
// false when the pixel lies in no cell.
bool FindParametricCell(std::int32_t h, std::int32_t v, double* uShare, double* vShare);
// The hit radius of the origin in pane pixels (the current window's pick aperture).
std::int16_t ParametricHitRadius();
// 0 when the click is not on the origin, else 1 after dragging it while the button is down.
std::int16_t DragParametricOrigin(const Rect* pane, DialogPtr dialog, Point click);
