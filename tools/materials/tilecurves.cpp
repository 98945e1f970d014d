/*
 * Draws the tile boundaries of the current mapping as curves on a B-spline surface. Each
 * direction's origin and size become a list of boundary fractions, which are scaled to surface
 * parameters. One set of basis rows is sampled along a direction and shared by every curve that
 * runs that way; a second row fixes each curve's own parameter. Both rows and the control points
 * give a model point, which is projected to the pane and joined to the previous one by a line. The
 * grid and mapping are globals that must be set before drawing.
 */
#include "tools/materials/tilecurves.h"

#include <algorithm>
#include <cmath>

#include "materials/mapping.h"
#include "platform/checkedcasts.h"
#include "tools/materials/parametricgrid.h"
#include "materials/texturedialogstate.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"


namespace {

// Absolute, in knot units, so it does not scale with the length of the range.
constexpr double kTileEndTolerance = 1e-6;
// Flags of the working mapping read here (a decal's record carries them too).
constexpr std::int32_t kTileLimitedDecal = 0x10000;
constexpr std::int32_t kTileUnlimitedAcross = 0x20000;
constexpr std::int32_t kTileUnlimitedUp = 0x40000;

double TileParameter(const SplineDirection& d, double fraction) { return d.start + fraction * (d.end - d.start); }

// Evenly spaced samples over [from, to]: the basis row of each (empty for a sample at the
// end of an open range, which takes the end rule) and where it stands.
struct TileSamples {
  std::vector<double> rows;    // count rows of d.count
  std::vector<std::uint8_t> atEnd;
};

// The basis is half-open and would be all zero at the end knot. A closed direction therefore wraps
// to its start, while an open one returns a zero row with the flag set, which the evaluator must
// be given along with the row.
void FillTileRow(const SplineDirection& d, double t, double* row, std::uint8_t* atEnd) {
  *atEnd = 0;
  if (t >= d.end - kTileEndTolerance) {
    if (!d.closed) {
      *atEnd = 1;
      std::fill(row, row + d.count, 0.0);
      return;
    }
    t = d.start;
  }
  FillBSplineBasisRow(d.knots.data(), d.count, d.order, t, row);
}

TileSamples SampleTileSpan(const SplineDirection& d, double from, double to, std::int32_t gridSamples) {
  TileSamples s;
  const double range = d.end - d.start;
  // Written as negated comparisons so that NaN bounds also give an empty result.
  if (!(to >= from) || !(range > 0)) return s;
  // Keeps the grid's density on a partial span: half the range with 20 grid samples gives floor(10
  // + 1) = 11 points, both ends included.
  const auto count = ClampToInteger<std::int32_t>(std::floor((to - from) / range * gridSamples + 1));
  if (count < 1) return s;
  s.rows.assign(std::size_t(count) * d.count, 0.0);
  s.atEnd.assign(std::size_t(count), 0);
  for (std::int32_t k = 0; k < count; ++k) {
    const double t = count > 1 ? from + k * (to - from) / (count - 1) : from;
    FillTileRow(d, t, s.rows.data() + std::size_t(k) * d.count, &s.atEnd[std::size_t(k)]);
  }
  return s;
}

// The curves at the boundaries of one direction, each sampled along the other.
void DrawTileCurveFamily(bool constantU, const std::vector<double>& fractions, const TileSamples& along) {
  const ParametricGrid& g = gParametricGrid;
  const SplineDirection& d = constantU ? g.u : g.v;
  const std::size_t samples = along.atEnd.size();
  if (samples == 0) return;
  std::vector<double> row(std::size_t(d.count), 0.0);
  for (const double f : fractions) {
    // A boundary beyond the surface, such as fraction -0.25, is drawn on the nearest edge.
    const double t = std::clamp(TileParameter(d, f), d.start, d.end);
    std::uint8_t end = 0;
    FillTileRow(d, t, row.data(), &end);
    // The stride of the shared rows is the other direction's control count, so they must have been
    // sampled from that direction.
    const std::size_t otherCount = std::size_t(constantU ? g.v.count : g.u.count);
    for (std::size_t k = 0; k < samples; ++k) {
      const double* other = along.rows.data() + k * otherCount;
      ModelPoint p{0, 0, 0};
      if (constantU)
        EvaluateSurfacePoint(g.u.count, g.v.count, end != 0, along.atEnd[k] != 0, row.data(), other, g.control.data(), &p);
      else
        EvaluateSurfacePoint(g.u.count, g.v.count, along.atEnd[k] != 0, end != 0, other, row.data(), g.control.data(), &p);
      std::int32_t h = 0, v = 0;
      PreviewPointToPane(&p, &h, &v, 1);
      if (k == 0) HookMoveTo(h, v);
      else HookLineTo(h, v);
    }
  }
}

}  // namespace

double BSplineBasis(const double* knots, std::int32_t i, std::int32_t degree, double t) {
  // The interval excludes its right knot, so neighbouring spans never both count a shared knot.
  if (degree <= 0) return knots[i] <= t && t < knots[i + 1] ? 1.0 : 0.0;
  double value = 0;
  const double left = knots[i + degree] - knots[i];
  if (left != 0) value += (t - knots[i]) / left * BSplineBasis(knots, i, degree - 1, t);
  const double right = knots[i + degree + 1] - knots[i + 1];
  if (right != 0) value += (knots[i + degree + 1] - t) / right * BSplineBasis(knots, i + 1, degree - 1, t);
  return value;
}

// Reads knots up to index count + order - 1, so the vector must hold count + order values.
void FillBSplineBasisRow(const double* knots, std::int32_t count, std::int32_t order, double t, double* row) {
  for (std::int32_t i = 0; i < count; ++i) row[i] = BSplineBasis(knots, i, order - 1, t);
}

void EvaluateSurfacePoint(std::int32_t countU, std::int32_t countV, bool uAtEnd, bool vAtEnd, const double* uBasis,
                          const double* vBasis, const double* control, ModelPoint* out) {
  const auto at = [&](std::int32_t row, std::int32_t column) {
    return control + 4 * (std::size_t(row) * countU + column);
  };
  double x = 0, y = 0, z = 0, w = 0;
  const auto add = [&](const double* c, double weight) {
    x += weight * c[0], y += weight * c[1], z += weight * c[2], w += weight * c[3];
  };
  // A direction flagged as at its end gives its last control row or column weight 1, and its basis
  // row is not read.
  if (uAtEnd && vAtEnd) {
    add(at(countV - 1, countU - 1), 1);
  } else if (uAtEnd) {
    for (std::int32_t i = 0; i < countV; ++i)
      if (vBasis[i] != 0) add(at(i, countU - 1), vBasis[i]);
  } else if (vAtEnd) {
    for (std::int32_t j = 0; j < countU; ++j)
      if (uBasis[j] != 0) add(at(countV - 1, j), uBasis[j]);
  } else {
    for (std::int32_t i = 0; i < countV; ++i) {
      if (vBasis[i] == 0) continue;
      for (std::int32_t j = 0; j < countU; ++j)
        if (uBasis[j] != 0) add(at(i, j), uBasis[j] * vBasis[i]);
    }
  }
  *out = w != 0 ? ModelPoint{x / w, y / w, z / w} : ModelPoint{0, 0, 0};
}

// For origin 0.25 and size 0.5, unlimited, the bounds are -0.25 and 1.25 and the result is -0.25,
// 0.25, 0.75, 1.25, enough to cover 0 to 1. A limited run starts at its origin instead: origin
// 0.25, size 0.25 and count 2 give 0.25, 0.5, 0.75.
std::vector<double> ParametricTileFractions(const TileDirection& d, double* first, double* last) {
  std::vector<double> out;
  const double size = d.size < 1e-9 || !std::isfinite(d.size) ? 1.0 : d.size;
  double o = d.origin;
  if (!std::isfinite(o)) return out;
  // Centring moves back half a tile, or half the whole run when repetitions are limited.
  if (d.centre) o -= d.limited ? d.count * size / 2 : size / 2;
  double b0 = o - std::ceil(o / size) * size;
  double b1 = o + std::ceil((1 - o) / size) * size;
  if (d.limited) {
    b0 = o;
    b1 = std::min(b1, o + d.count * size);
  }
  if (first) *first = b0;
  if (last) *last = b1;
  // The half rounds to the nearest whole step, so floating-point error cannot lose the last
  // boundary.
  const double steps = std::floor((b1 - b0) / size + 0.5);
  // A limited run whose origin lies well past 1 ends before it starts and yields no curves.
  if (!(steps >= 0)) return out;
  const auto m = ClampToInteger<std::int32_t>(std::min<double>(steps, kMaxParametricTileCurves - 1));
  out.reserve(std::size_t(m) + 1);
  for (std::int32_t k = 0; k <= m; ++k) out.push_back(b0 + k * size);
  return out;
}

void DrawParametricTileCurves(DialogPtr, ObjectRecord*) {
  ForeColor(blueColor);
  const ParametricGrid& g = gParametricGrid;
  if (g.Built() && gCurrentMapping) {
    const TextureMapping& m = *gCurrentMapping;
    const bool decal = (m.flags & kTileLimitedDecal) != 0;
    TileDirection across{m.origin[0], m.uSize, (m.flags & kMappingCentreAcross) != 0,
                         decal && !(m.flags & kTileUnlimitedAcross), gDecalRepeats[0]};
    TileDirection up{m.origin[1], m.vSize, (m.flags & kMappingCentreUp) != 0,
                     decal && !(m.flags & kTileUnlimitedUp), gDecalRepeats[1]};
    // These stay zero if an origin is not finite; the crossing curves then shrink to one sample
    // and draw no line.
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    const std::vector<double> uFractions = ParametricTileFractions(across, &u0, &u1);
    const std::vector<double> vFractions = ParametricTileFractions(up, &v0, &v1);
    // Curves of constant u cover only the v extent of the tiles, so a limited decal's grid stops
    // at its own border.
    const TileSamples alongV = SampleTileSpan(g.v, std::max(g.v.start, TileParameter(g.v, v0)),
                                              std::min(g.v.end, TileParameter(g.v, v1)), g.nv);
    DrawTileCurveFamily(true, uFractions, alongV);
    const TileSamples alongU = SampleTileSpan(g.u, std::max(g.u.start, TileParameter(g.u, u0)),
                                              std::min(g.u.end, TileParameter(g.u, u1)), g.nu);
    DrawTileCurveFamily(false, vFractions, alongU);
  }
  PmForeColor(1);
}
