// The parametric mapping grid: a controlled mesh's B-spline surface sampled once when a
// mapping dialog opens on a parametric mapping, kept projected into the preview pane,
// the two parameter curves through the mapping's origin with their labels, and the
// drag of that origin over the surface. One grid exists at a time.
// The grid and its reset live here; the routines that build, draw and drag it are the
// mapping dialogs' (tools/materials/parametricgrid.h).
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;

struct SplineDirection {
  std::int16_t closed = 0;
  std::int32_t count = 0;
  std::int32_t order = 0;
  std::vector<double> knots;  // count + order
  double start = 0, end = 0;
};

struct ParametricPanePoint {
  std::int16_t x, y;
  float depth;
};

struct ParametricGridLabel {
  Point at;
  char text[8];  // from the common strings, empty when missing
};

struct ParametricGrid {
  SplineDirection u, v;
  std::vector<double> control;  // v rows of u homogeneous points
  std::int16_t nu = 0, nv = 0;  // 6 (count - 1) samples each
  std::vector<ModelPoint> world;                // nu rows (u samples) of nv points
  std::vector<ParametricPanePoint> pane;        // the same, in pane pixels
  std::vector<double> uBasis, vBasis;           // nu rows of u.count, nv rows of v.count
  std::vector<double> uScratch, vScratch;
  ModelPoint origin{0, 0, 0};                   // the surface point at the origin shares
  ParametricGridLabel labels[4]{};              // as drawn last: "-y", "+y", "-x", "+x"
  bool Built() const { return nu > 0 && nv > 0; }
};
extern ParametricGrid gParametricGrid;

// Counts the resets (start-up resets the grid once).
extern std::int32_t gParametricGridResets;
// Empties the grid.
void FreeParametricGrid();
