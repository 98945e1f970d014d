/*
 * Samples a two-direction spline surface into a grid of model points, projects those points to
 * pane pixels, draws the two parameter curves through the current mapping's origin, and turns a
 * pane pixel back into shares of the surface so that the origin can be dragged. The work is shared
 * through gParametricGrid, which BuildParametricGrid must fill before drawing, lookup or dragging
 * does anything. Building ends with a projection, and later projections reuse the stored model
 * points. Drawing records where the origin lies on the surface, and a drag tests its click against
 * that record.
 */
#include "tools/materials/parametricgrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "materials/mapping.h"
#include "model/objects.h"
#include "model/snapsettings.h"
#include "model/splinepatch.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/fonts.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "tools/materials/mappingglyphs.h"
#include "tools/materials/tilecurves.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

namespace {

// Sample counts above this are refused as a memory failure rather than attempted.
constexpr std::size_t kGridPointLimit = 4u << 20;

// Copies one direction's knots, count + order of them, into the vector and disposes of the block
// it was handed, also when the copy runs out of memory. False means the direction cannot be used.
bool DescribeGridDirection(const ObjectRecord* object, std::int16_t d, SplineDirection* out) {
  double* knots = nullptr;
  const std::int32_t described =
      GetControlledObjectSpline(object, d, &out->closed, &out->count, &out->order, &knots, &out->start, &out->end);
  if (described == kSplineNoMemory) ReportMemoryError(-1, out->count + out->order);
  if (described != 0 || !knots) return false;
  const std::size_t n = static_cast<std::size_t>(std::max(out->count + out->order, 0));
  try {
    out->knots.assign(knots, knots + n);
  } catch (const std::bad_alloc&) {
    DisposePtr(reinterpret_cast<Ptr>(knots));
    ReportMemoryError(-1, static_cast<std::int32_t>(n));
    return false;
  }
  DisposePtr(reinterpret_cast<Ptr>(knots));
  // At least two control points are needed because the sample count is 6 * count - 6: two give 6
  // samples, one would give none.
  return out->count >= 2 && out->order >= 1;
}

// Fills one row of d.count basis values per sample, spread evenly from start to end. It needs at
// least two samples, since the step divides by samples - 1.
void FillGridBasis(const SplineDirection& d, std::int32_t samples, std::vector<double>* table) {
  const double step = (d.end - d.start) / (samples - 1);
  for (std::int32_t r = 0; r < samples; ++r)
    FillBSplineBasisRow(d.knots.data(), d.count, d.order, d.start + r * step, table->data() + std::size_t(r) * d.count);
}

// Pixels are kept in 16 bits. Without the clamp a far-off point at 40000 would wrap to -25536 and
// appear on the opposite side.
std::int16_t ClampGridPixel(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// The basis row at a share of one direction: false when the share is the end of an open
// range (the end rule applies). A closed range's end is its start.
bool GridShareRow(const SplineDirection& d, double share, std::vector<double>* row) {
  double t = d.start + (d.end - d.start) * share;
  const bool atEnd = t >= d.end;
  // The end of a closed range is evaluated at its start, so the end rule is not needed and false
  // is returned.
  if (atEnd && d.closed) t = d.start;
  row->assign(static_cast<std::size_t>(d.count), 0.0);
  FillBSplineBasisRow(d.knots.data(), d.count, d.order, t, row->data());
  return atEnd && !d.closed;
}

// Reads the control points and counts from gParametricGrid, not from its arguments, so the grid
// must be installed there before the first call.
ModelPoint GridSurfaceAt(const double* uRow, bool uEnd, const double* vRow, bool vEnd) {
  const ParametricGrid& g = gParametricGrid;
  ModelPoint p{0, 0, 0};
  EvaluateSurfacePoint(g.u.count, g.v.count, uEnd, vEnd, uRow, vRow, g.control.data(), &p);
  return p;
}

Point GridPanePixel(ModelPoint p) {
  std::int32_t h = 0, v = 0;
  PreviewPointToPane(&p, &h, &v, 1);
  return Point{ClampGridPixel(h), ClampGridPixel(v)};
}

// Stores the position and text in kept even when nothing is drawn; a missing string leaves the
// kept text empty. The drawn copy is a length-prefixed string, so it is cut at 255 bytes.
void GridLabel(std::int16_t index, Point at, ParametricGridLabel* kept) {
  const char* text = GetIndCString(2048, index);
  kept->at = at;
  std::snprintf(kept->text, sizeof kept->text, "%s", text ? text : "");
  if (!text) return;
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  HookMoveTo(at.h, at.v);
  DrawString(p);
}

// One parameter curve: points from the sample rows of one direction against a fixed row
// of the other.
void DrawGridCurve(bool alongV, const double* fixedRow, bool fixedEnd, std::int16_t firstLabel, std::int16_t lastLabel) {
  ParametricGrid& g = gParametricGrid;
  const std::int32_t n = alongV ? g.nv : g.nu;
  const SplineDirection& d = alongV ? g.v : g.u;
  const std::vector<double>& table = alongV ? g.vBasis : g.uBasis;
  Point first{}, last{};
  for (std::int32_t k = 0; k < n; ++k) {
    const bool end = k == n - 1;
    // A closed direction's last sample repeats its first.
    const std::size_t row = std::size_t(end && d.closed ? 0 : k) * d.count;
    const bool atEnd = end && !d.closed;
    const ModelPoint p = alongV ? GridSurfaceAt(fixedRow, fixedEnd, table.data() + row, atEnd)
                                : GridSurfaceAt(table.data() + row, atEnd, fixedRow, fixedEnd);
    const Point pixel = GridPanePixel(p);
    if (k == 0) {
      first = pixel;
    } else {
      HookMoveTo(last.h, last.v);
      HookLineTo(pixel.h, pixel.v);
    }
    last = pixel;
  }
  // Labels 0 and 1 belong to the curve along v, 2 and 3 to the curve along u. On a closed
  // direction both labels of the pair get the same position.
  ParametricGridLabel* kept = alongV ? &g.labels[0] : &g.labels[2];
  GridLabel(firstLabel, first, &kept[0]);
  GridLabel(lastLabel, last, &kept[1]);
}

// The sign tells on which side of the line from a to b the point p lies, and zero means on the
// line. With a (0,0), b (10,0) and p (3,4) the result is 40.
double GridCross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// (a, b) with P + a (S - P) + b (Q - P) + a b (P - Q - S + R) = M, by Newton steps from
// the cell's middle; each share kept within the cell.
void InvertGridCell(const double P[2], const double Q[2], const double R[2], const double S[2], double mx, double my,
                    double* a, double* b) {
  // For the square P (0,0), Q (10,0), R (10,10), S (0,10) and the point (2,7), G is zero and the
  // first step moves from (0.5, 0.5) straight to a = 0.7, b = 0.2. A skewed cell has a nonzero G
  // and needs more steps.
  const double E[2] = {S[0] - P[0], S[1] - P[1]}, F[2] = {Q[0] - P[0], Q[1] - P[1]};
  const double G[2] = {P[0] - Q[0] - S[0] + R[0], P[1] - Q[1] - S[1] + R[1]};
  double x = 0.5, y = 0.5;
  for (int k = 0; k < 24; ++k) {
    const double fx = P[0] + x * E[0] + y * F[0] + x * y * G[0] - mx;
    const double fy = P[1] + x * E[1] + y * F[1] + x * y * G[1] - my;
    const double j00 = E[0] + y * G[0], j01 = F[0] + x * G[0];
    const double j10 = E[1] + y * G[1], j11 = F[1] + x * G[1];
    const double det = j00 * j11 - j01 * j10;
    // A collapsed cell has no usable inverse; the shares reached so far are kept instead of
    // dividing by almost zero.
    if (std::fabs(det) < 1e-12) break;
    const double dx = (fx * j11 - fy * j01) / det, dy = (j00 * fy - j10 * fx) / det;
    x = std::clamp(x - dx, 0.0, 1.0);
    y = std::clamp(y - dy, 0.0, 1.0);
    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) break;
  }
  *a = x, *b = y;
}

}  // namespace

// Mode 0 frees the grid; any other mode rebuilds it from the object. Returns 0 on success and -1
// on failure, which leaves an empty grid, because the new one is assembled in a local and moved
// over only once its memory is secured.
std::int16_t BuildParametricGrid(std::int16_t mode, ObjectRecord* object) {
  if (mode == 0) {
    FreeParametricGrid();
    return 0;
  }
  gParametricGrid = ParametricGrid{};
  ParametricGrid g;
  if (!object || !DescribeGridDirection(object, 0, &g.u) || !DescribeGridDirection(object, 1, &g.v)) return -1;
  double* control = nullptr;
  const std::int16_t gridded =
      BuildCMeshControlGrid(object, g.u.closed, g.u.count, g.u.order, g.v.closed, g.v.count, g.v.order, &control);
  if (gridded == kControlGridNoMemory) ReportMemoryError(-1, g.u.count * g.v.count);
  if (gridded != 0 || !control) return -1;
  // Six samples per control point after the first: 4 control points give 18 samples, so 17 steps.
  const std::int32_t nu = 6 * g.u.count - 6, nv = 6 * g.v.count - 6;
  const std::size_t points = std::size_t(nu) * std::size_t(nv);
  // The counts are stored in 16 bits, and the product has its own limit: 350 by 350 control points
  // give 2094 by 2094 samples, which is over it.
  if (nu > 32767 || nv > 32767 || points > kGridPointLimit) {
    DisposePtr(reinterpret_cast<Ptr>(control));
    ReportMemoryError(-1, static_cast<std::int32_t>(std::min<std::size_t>(points, 0x7fffffff)));
    return -1;
  }
  try {
    // Four doubles are held per control point.
    g.control.assign(control, control + std::size_t(4) * g.u.count * g.v.count);
    g.pane.assign(points, ParametricPanePoint{0, 0, 0});
    g.world.assign(points, ModelPoint{0, 0, 0});
    g.uScratch.assign(std::size_t(g.u.count), 0.0);
    g.vScratch.assign(std::size_t(g.v.count), 0.0);
    g.uBasis.assign(std::size_t(nu) * g.u.count, 0.0);
    g.vBasis.assign(std::size_t(nv) * g.v.count, 0.0);
  } catch (const std::bad_alloc&) {
    DisposePtr(reinterpret_cast<Ptr>(control));
    ReportMemoryError(-1, static_cast<std::int32_t>(points));
    return -1;
  }
  DisposePtr(reinterpret_cast<Ptr>(control));
  g.nu = static_cast<std::int16_t>(nu);
  g.nv = static_cast<std::int16_t>(nv);
  FillGridBasis(g.u, nu, &g.uBasis);
  FillGridBasis(g.v, nv, &g.vBasis);
  // The move must come before the sampling loop, since GridSurfaceAt evaluates the global grid.
  gParametricGrid = std::move(g);
  ParametricGrid& grid = gParametricGrid;
  for (std::int32_t r = 0; r < nu; ++r)
    for (std::int32_t c = 0; c < nv; ++c)
      grid.world[std::size_t(r) * nv + c] = GridSurfaceAt(grid.uBasis.data() + std::size_t(r) * grid.u.count,
                                                          r == nu - 1, grid.vBasis.data() + std::size_t(c) * grid.v.count,
                                                          c == nv - 1);
  // Closing the seams by copying makes the last sample exactly equal to the first. The v seam goes
  // first, so that the row copied for u already has its last column corrected.
  if (grid.v.closed)
    for (std::int32_t r = 0; r < nu; ++r) grid.world[std::size_t(r) * nv + nv - 1] = grid.world[std::size_t(r) * nv];
  if (grid.u.closed)
    std::copy(grid.world.begin(), grid.world.begin() + nv, grid.world.begin() + std::size_t(nu - 1) * nv);
  ProjectParametricGrid();
  return 0;
}

// Recomputes pixels and depths from the stored model points without evaluating the spline again,
// so it is enough when only the preview's view has changed. An empty grid is left as it is.
void ProjectParametricGrid() {
  ParametricGrid& g = gParametricGrid;
  for (std::size_t i = 0; i < g.world.size() && i < g.pane.size(); ++i) {
    // The projection works on a copy, which keeps the stored model point intact; the depth is read
    // from that copy after the call.
    ModelPoint p = g.world[i];
    std::int32_t h = 0, v = 0;
    PreviewPointToPane(&p, &h, &v, 1);
    g.pane[i] = {ClampGridPixel(h), ClampGridPixel(v), static_cast<float>(p.z)};
  }
}

// Overwrites the grid's scratch rows, so a caller holding rows there must fill them again. Without
// a built grid it returns false and leaves out untouched.
bool ParametricSurfacePoint(double uShare, double vShare, ModelPoint* out) {
  ParametricGrid& g = gParametricGrid;
  if (!g.Built() || !out) return false;
  const bool uEnd = GridShareRow(g.u, uShare, &g.uScratch);
  const bool vEnd = GridShareRow(g.v, vShare, &g.vScratch);
  *out = GridSurfaceAt(g.uScratch.data(), uEnd, g.vScratch.data(), vEnd);
  return true;
}

void DrawParametricGrid() {
  ParametricGrid& g = gParametricGrid;
  if (!g.Built() || !gCurrentMapping) return;
  SetTextStyle(GetAppFont(), 0, 9);
  const double us = gCurrentMapping->origin[0], vs = gCurrentMapping->origin[1];
  // Keeps the origin's model point for the hit test in DragParametricOrigin.
  ParametricSurfacePoint(us, vs, &g.origin);
  // The rows are the grid's own scratch rows, sized when it was built: a paint makes no
  // block that could be refused.
  const bool uEnd = GridShareRow(g.u, us, &g.uScratch);
  const bool vEnd = GridShareRow(g.v, vs, &g.vScratch);
  // The first curve runs along v at the origin's u share, the second along u at its v share, so
  // they cross at the origin.
  DrawGridCurve(true, g.uScratch.data(), uEnd, 4, 3);
  DrawGridCurve(false, g.vScratch.data(), vEnd, 2, 1);
  UseBoldDialogFont();
}

// Tests each grid cell against the pixel and gives shares from 0 to 1 across the whole surface.
// The outputs are not written when no cell contains the pixel.
bool FindParametricCell(std::int32_t h, std::int32_t v, double* uShare, double* vShare) {
  const ParametricGrid& g = gParametricGrid;
  if (!g.Built() || g.nu < 2 || g.nv < 2) return false;
  bool found = false;
  double bestDepth = 0;
  // The cell nearest the viewer wins.
  const double toViewer = PreviewDepthTowardsViewer() ? -1 : 1;
  const double mx = h, my = v;
  for (std::int32_t r = 0; r + 1 < g.nu; ++r) {
    for (std::int32_t c = 0; c + 1 < g.nv; ++c) {
      // The corners go round the cell as P, Q, R, S: P to Q is one step in v, P to S one step in
      // u. The side test, InvertGridCell and the depth weights all depend on this order.
      const ParametricPanePoint* corner[4] = {&g.pane[std::size_t(r) * g.nv + c], &g.pane[std::size_t(r) * g.nv + c + 1],
                                              &g.pane[std::size_t(r + 1) * g.nv + c + 1],
                                              &g.pane[std::size_t(r + 1) * g.nv + c]};
      double side[4];
      bool positive = true, negative = true, flat = true;
      for (int e = 0; e < 4; ++e) {
        const ParametricPanePoint& a = *corner[e];
        const ParametricPanePoint& b = *corner[(e + 1) % 4];
        side[e] = GridCross(a.x, a.y, b.x, b.y, mx, my);
        if (side[e] < 0) positive = false;
        if (side[e] > 0) negative = false;
        if (side[e] != 0) flat = false;
      }
      // A hit has the pixel on the same side of all four edges; either winding counts, as a cell
      // may face away. Four zeros are refused because a cell shrunk to a single pixel gives them
      // for any mouse position.
      if (flat || (!positive && !negative)) continue;
      const double P[2] = {double(corner[0]->x), double(corner[0]->y)};
      const double Q[2] = {double(corner[1]->x), double(corner[1]->y)};
      const double R[2] = {double(corner[2]->x), double(corner[2]->y)};
      const double S[2] = {double(corner[3]->x), double(corner[3]->y)};
      double a = 0, b = 0;
      InvertGridCell(P, Q, R, S, mx, my, &a, &b);
      // The depth is blended from the corners with the cell shares and signed so that the smaller
      // value is nearer. The shares then add the cell index: with 18 samples, r = 8 and a = 0.5
      // give 8.5 / 17 = 0.5.
      const double z = toViewer * ((1 - a) * (1 - b) * corner[0]->depth + (1 - a) * b * corner[1]->depth +
                                   a * b * corner[2]->depth + a * (1 - b) * corner[3]->depth);
      if (found && z >= bestDepth) continue;
      found = true;
      bestDepth = z;
      *uShare = (r + a) / (g.nu - 1);
      *vShare = (c + b) / (g.nv - 1);
    }
  }
  return found;
}

// Falls back to 5 pixels when there is no current window or its snap tolerance is not positive.
std::int16_t ParametricHitRadius() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return 5;
  const std::int16_t r = ObjectSnapTolerance(gWindowRecords[gCurrentWindow]);
  return r > 0 ? r : 5;
}

// Returns 0 when the click misses the origin, so nothing was tracked, and 1 once the button is
// released, even if the origin never moved.
std::int16_t DragParametricOrigin(const Rect* pane, DialogPtr dialog, Point click) {
  ParametricGrid& g = gParametricGrid;
  if (!g.Built() || !gCurrentMapping) return 0;
  ModelPoint o = g.origin;
  std::int32_t oh = 0, ov = 0;
  PreviewPointToPane(&o, &oh, &ov, 1);
  const std::int32_t radius = ParametricHitRadius();
  const std::int32_t dh = click.h - oh, dv = click.v - ov;
  // Compares squared distances: with radius 5, an offset of (3, 4) hits at 25 and (4, 4) misses at
  // 32.
  if (dh * dh + dv * dv > radius * radius) return 0;
  RgnHandle saved = NewRgn();
  if (saved) GetClip(saved);
  if (pane) ClipRect(pane);
  PenMode(patXor);
  TextMode(srcXor);
  Point last = click;
  const auto follow = [&](Point now) {
    if (now.h == last.h && now.v == last.v) return;
    last = now;
    double u = 0, v = 0;
    // Off the surface the origin stays at its last good place, and the glyph is left on the pane.
    if (!FindParametricCell(now.h, now.v, &u, &v)) return;
    // In XOR mode the second drawing of a shape erases the first, so this call must run before the
    // origin changes. It relies on the glyph already being on the pane.
    DrawMappingGlyph(dialog, gCurrentWindow);
    gCurrentMapping->origin[0] = u;
    gCurrentMapping->origin[1] = v;
    DrawMappingGlyph(dialog, gCurrentWindow);
    if (dialog) {
      // The number fields need normal drawing modes, and XOR is set again for the next glyph. The
      // shares are shown as percentages: 0.25 appears as 25.
      PenMode(patCopy);
      TextMode(srcOr);
      const double up = u * 100, vp = v * 100;
      SetDialogNumber(dialog, 4, &up, kValueReal);
      SetDialogNumber(dialog, 5, &vp, kValueReal);
      PenMode(patXor);
      TextMode(srcXor);
    }
  };
  while (StillDown()) {
    Point now{};
    GetMouse(&now);
    follow(now);
    AwaitTrackingInput();
  }
  Point now{};
  // One more reading after the release picks up movement since the last pass of the loop.
  GetMouse(&now);
  follow(now);
  PenMode(patCopy);
  TextMode(srcOr);
  if (saved) {
    SetClip(saved);
    win32::DeleteObject(saved);
  }
  return 1;
}
