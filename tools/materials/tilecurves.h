// The B-spline surface of a controlled mesh evaluated for the mapping previews: the
// basis functions, a surface point from two basis rows, and the tile boundaries of a
// parametric mapping (or decal) drawn as iso-parameter curves on the surface.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;

// More tile curves than this in one direction are skipped, so that tiny tile sizes never
// stall the preview.
constexpr std::int32_t kMaxParametricTileCurves = 2000;

// N(i, degree)(t), Cox-de Boor; a term whose denominator is zero counts as 0.
double BSplineBasis(const double* knots, std::int32_t i, std::int32_t degree, double t);
// row[i] := N(i, order - 1)(t) for i < count.
void FillBSplineBasisRow(const double* knots, std::int32_t count, std::int32_t order, double t, double* row);
// control: countV rows of countU homogeneous points (x w, y w, z w, w). At the end of a
// range the half-open basis is empty there, so the boundary control points are used.
void EvaluateSurfacePoint(std::int32_t countU, std::int32_t countV, bool uAtEnd, bool vAtEnd, const double* uBasis,
                          const double* vBasis, const double* control, ModelPoint* out);

// What the tile boundaries of one direction come from.
struct TileDirection {
  double origin = 0;       // a fraction of the parameter range
  double size = 1;         // a fraction too; below 1e-9 taken as 1
  bool centre = false;
  bool limited = false;    // a decal whose repetitions are limited in this direction
  std::int32_t count = 1;  // its repetitions
};
// The boundaries as fractions (at most kMaxParametricTileCurves), and the first and last
// before the cap.
std::vector<double> ParametricTileFractions(const TileDirection& direction, double* first, double* last);

// Draws the tile curves of gCurrentMapping (a decal's repetitions from gDecalRepeats) on the parametric grid's surface into the
// current port (the pane) in blue, then sets the pen to palette entry 1. Nothing when no
// grid is built.
void DrawParametricTileCurves(DialogPtr dialog, ObjectRecord* object);
