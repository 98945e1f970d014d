// Controlled curves and meshes described as tensor-product B-splines for the render
// set-up: per direction (0 u along the control rows, 1 v across them) a closed flag,
// a control-point count, an order, a knot vector and a domain, and the grid of weighted
// control points. The stored control data is described, never evaluated; data read
// from a file is checked against its own counts first.
// Plain functions over the control records, here so that materials and render share them.
#pragma once

#include <cstdint>

struct ObjectRecord;

constexpr std::int32_t kSplineNoMemory = 0x10000004;
constexpr std::int32_t kSplineUnsupportedCurve = 0x1000001C;

// knots (count + order doubles, a NewPtr block the caller frees) may be null: then only
// closed, count and order are set. 0, or one of the codes above.
std::int32_t GetControlledObjectSpline(const ObjectRecord* object, std::int16_t direction, std::int16_t* closed,
                                       std::int32_t* count, std::int32_t* order, double** knots, double* rangeStart,
                                       double* rangeEnd);
// countV rows of countU records (x, y, z, w), a NewPtrClear block the caller frees.
std::int32_t GetControlledObjectGrid(const ObjectRecord* object, std::int32_t countU, std::int32_t countV,
                                     double** grid);
// The same grid with each point premultiplied by its weight (x w, y w, z w, w), as the
// rendering kernel takes it. The orders and closed flags are not read. 0 or a code:
// kControlGridNoMemory when the grid's block was refused.
constexpr std::int16_t kControlGridNoMemory = 2;
std::int16_t BuildCMeshControlGrid(const ObjectRecord* object, std::int16_t closedU, std::int32_t countU,
                                   std::int32_t orderU, std::int16_t closedV, std::int32_t countV, std::int32_t orderV,
                                   double** grid);
// Whether a controlled mesh can be described as one such patch: its curves alike, no
// face of its own colour, mapping or decal.
bool IsUniformControlledMesh(const ObjectRecord* object);
