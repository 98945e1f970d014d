/*
 * Turns a reference plane's extents into grid lines or dots in the current port. DrawPlaneGrid
 * renews the plane's workingGridExtents, has the active plane's cut to the window and rounded to
 * whole steps, then describes rows and columns as two GridLineFamily values. DrawLines or DrawDots
 * steps through those in plane coordinates, while GridProjector carries the points through world
 * coordinates to window pixels. The working extents are the shared state: they must be settled
 * before SetUpGridLines reads them, because the start, first counter and line count come from
 * them.
 */
#include "views/grids.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/busy.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "model/lines2d.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/projector.h"
#include "views/redraw.h"
#include "views/unproject.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kMinorColor = 9;
constexpr std::int16_t kMajorColor = 10;
constexpr std::int16_t kMonochromeColor = 1;
constexpr std::int16_t kGreyPattern = 4;
constexpr double kDensest = 0.05;  // inch of screen between lines
constexpr double kFlatAxis = 1e-6;
// A plane coordinate of this size or more, or one that is not a number, marks a window corner that
// found no point on the plane.
constexpr double kMissedPlane = 1e12;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Codes 4 to 7 stand for the same planes as 0 to 3, so 6 gives plane 2. Other codes give an index
// outside 0 to 3, which the caller has to reject.
std::int16_t ActivePlaneIndex(const WindowRecord& w) {
  return static_cast<std::int16_t>(w.activePlane > 3 ? w.activePlane - 4 : w.activePlane);
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
double Round(double x) { return std::floor(x + 0.5); }

double Length(const ModelPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

ModelPoint Plus(const ModelPoint& a, const ModelPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// A plane point to a window pixel through one projector; false when a clipped line
// leaves nothing.
struct GridProjector {
  std::int16_t slot;
  const ReferencePlane* plane;
  views::Projector projector;
  bool perspective;
  std::int16_t clip;

  bool Line(ModelPoint a, ModelPoint b, Point* pa, Point* pb) const {
    PlaneToWorld(plane, &a);
    PlaneToWorld(plane, &b);
    // In perspective an end behind the eye has no usable projection, so the segment is cut in
    // space before projecting. Without perspective both ends can be projected first and the flat
    // result clipped.
    if (clip && perspective) {
      if (ClipProjectSegment(slot, &a, &b, nullptr, nullptr) == 0) return false;
      if (!ClipSegmentToView(slot, &a, &b)) return false;
    } else {
      projector.Project(&a);
      projector.Project(&b);
      if (clip && !ClipSegmentToView(slot, &a, &b)) return false;
    }
    *pa = projector.Map(a);
    *pb = projector.Map(b);
    return true;
  }

  Point Dot(ModelPoint p) const {
    PlaneToWorld(plane, &p);
    projector.Project(&p);
    return projector.Map(p);
  }
};

// The pen colour of grid lines; on a 1-bit screen major and minor lines alike are the
// one colour drawn through the grey pattern.
void GridColor(const WindowRecord& w, std::int16_t entry, bool monochrome) {
  PenColor(w, monochrome ? kMonochromeColor : entry);
  // The grey pattern stays in the port after this returns; PenNormal at the end of DrawPlaneGrid
  // takes it out.
  if (monochrome) {
    Pattern grey{};
    GetIndPattern(&grey, 0, kGreyPattern);
    PenPat(&grey);
  }
}

void DrawLines(const WindowRecord& w, const GridProjector& g, const GridLineFamily& f, bool skipMinor,
               bool monochrome) {
  GridColor(w, kMinorColor, monochrome);
  ModelPoint a = Plus(f.start, f.firstOffset), b = Plus(f.end, f.firstOffset);
  std::int32_t counter = f.counter;
  for (std::int32_t i = 0; i < f.count; ++i) {
    Point pa{}, pb{};
    // A line that is clipped away still advances the counter below; skipping it would shift all
    // later major lines.
    const bool visible = g.Line(a, b, &pa, &pb);
    if (counter == f.subdivisions) {
      counter = 1;
      if (visible) {
        GridColor(w, kMajorColor, monochrome);
        HookMoveTo(pa.h, pa.v);
        HookLineTo(pb.h, pb.v);
        GridColor(w, kMinorColor, monochrome);
      }
    } else {
      ++counter;
      if (visible && !skipMinor) {
        HookMoveTo(pa.h, pa.v);
        HookLineTo(pb.h, pb.v);
      }
    }
    a = Plus(a, f.step);
    b = Plus(b, f.step);
  }
}

void DrawDots(const WindowRecord& w, const GridProjector& g, const GridLineFamily& rows, const GridLineFamily& columns,
              bool monochrome) {
  // The colour last set, so that the pen changes only where major and minor dots meet; -1 forces
  // the first setting.
  std::int16_t shown = -1;
  ModelPoint rowStart = Plus(rows.start, rows.firstOffset);
  std::int32_t rowCounter = rows.counter;
  for (std::int32_t r = 0; r < rows.count; ++r) {
    std::int32_t columnCounter = columns.counter;
    ModelPoint p = rowStart;
    const bool majorRow = rowCounter == rows.subdivisions;
    for (std::int32_t c = 0; c < columns.count; ++c) {
      const bool majorColumn = columnCounter == columns.subdivisions;
      const std::int16_t color = monochrome ? kMonochromeColor : (majorRow || majorColumn) ? kMajorColor : kMinorColor;
      if (color != shown) {
        PenColor(w, color);
        shown = color;
      }
      const Point at = g.Dot(p);
      HookMoveTo(at.h, at.v);
      HookLineTo(at.h + 1, at.v);
      // Set to 0 and raised at once to 1, the value DrawLines restarts from too: with 4
      // subdivisions every fourth dot is major.
      if (majorColumn) columnCounter = 0;
      ++columnCounter;
      p.x += columns.step.x;
    }
    if (majorRow) rowCounter = 0;
    ++rowCounter;
    rowStart = Plus(rowStart, rows.step);
    // Rows and columns may each run into the thousands, so the cursor turns once per row.
    SpinBusyCursor(1);
  }
}

}  // namespace

std::int32_t WholeGridDivisions(double divisions) {
  // Written as a negated test so that a value that is no number also ends here and never reaches
  // the conversion.
  if (!(divisions > 0)) return 0;
  return divisions < 32767 ? ClampToInteger<std::int32_t>(divisions) : 32767;
}

bool SetUpGridLines(std::int16_t slot, const ReferencePlane* plane, std::int16_t a, std::int16_t b,
                    GridLineFamily* f) {
  *f = GridLineFamily{};
  if (!ValidSlot(slot) || !plane || a < 0 || a > 2 || b < 0 || b > 2) return false;
  const WindowRecord& w = gWindowRecords[slot];
  const double* e = plane->workingGridExtents;
  const double spacing = w.gridModule[b], divisions = w.gridDivisions[b];
  // A spacing that is not finite and positive, or subdivisions rounding below 1, would
  // divide by zero or count without end; more subdivisions than the dialog takes count
  // past any whole number: no grid.
  if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(divisions) || Round(divisions) < 1 ||
      Round(divisions) > 32767)
    return false;
  (&f->start.x)[a] = e[a];
  (&f->end.x)[a] = e[3 + a];
  f->subdivisions = ClampToInteger<std::int32_t>(divisions);
  (&f->firstOffset.x)[b] = e[b];
  const double step = spacing / divisions;
  (&f->step.x)[b] = step;
  const double rounded = Round(divisions);
  const double offset = e[b];
  // Finds how far the first line lies from a major one, major lines being whole multiples of the
  // spacing. With spacing 1, 4 divisions and a start at -2.25, the step is 0.25, nine steps leave
  // r = 1, and the counter starts at 4 - 1 = 3: -2.25 is minor and -2 reaches 4, major. A start at
  // +2.25 keeps r = 1, so 3 is the next major line. A remainder of 0 makes the first line itself
  // major.
  const double r = std::fmod(Round(std::fabs(offset / step)), rounded);
  if (!std::isfinite(r) || r == 0)
    f->counter = ClampToInteger<std::int32_t>(rounded);
  else
    f->counter = ClampToInteger<std::int32_t>(offset >= 0 ? r : rounded - r);
  // One line more than there are steps, plus a half against rounding error: extents -1 to 1 with
  // step 0.25 give floor(8 + 1.5) = 9 lines.
  const double lines = std::floor((e[3 + b] - e[b]) / step + 1.5);
  if (!(lines <= kMostGridLines)) {
    // Too many to draw: the two borders of the stepping axis.
    f->count = 2;
    f->counter = 0;
    (&f->step.x)[b] = e[3 + b] - e[b];
  } else {
    // Reversed extents come out at zero or below and give an empty family, which still counts as
    // success.
    f->count = lines > 0 ? ClampToInteger<std::int32_t>(lines) : 0;
  }
  return true;
}

void ComputeVisibleGridExtent(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t code = w.activePlane;
  const std::int16_t p = ActivePlaneIndex(w);
  if (p < 0 || p > 3) return;
  ReferencePlane& plane = w.planes[p];
  // The corner conversions below work from the window's active plane and matrices, so a code above
  // 3 is replaced by its plain plane meanwhile. Code and matrices must both be put back before any
  // return past this point.
  if (code > 3) {
    w.activePlane = p;
    BuildViewMatrices(&w);
  }
  const Rect& r = w.drawingRect;
  const Point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
  ModelPoint local[4];
  bool missed = false;
  for (int i = 0; i < 4; ++i) {
    ModelPoint q{0, 0, 0};
    WindowToViewPoint(slot, corners[i].h, corners[i].v, &q);
    ViewToPlanePoint(slot, &q);
    WorldToPlane(&plane, &q, true);
    local[i] = q;
    if (!(std::fabs(q.x) < kMissedPlane) || !(std::fabs(q.y) < kMissedPlane)) missed = true;
  }
  if (code > 3) {
    w.activePlane = code;
    BuildViewMatrices(&w);
  }
  double* e = plane.workingGridExtents;
  if (missed) {
    // A corner that misses the plane (seen edge-on or behind the eye) tells nothing.
    std::copy(plane.gridExtents, plane.gridExtents + 6, e);
    return;
  }
  const bool standard = w.standardView != -1;
  bool narrowedMin[3] = {false, false, false}, narrowedMax[3] = {false, false, false};
  for (int axis = 0; axis < 2; ++axis) {
    double lo = (&local[0].x)[axis], hi = lo;
    for (int i = 1; i < 4; ++i) {
      lo = std::min(lo, (&local[i].x)[axis]);
      hi = std::max(hi, (&local[i].x)[axis]);
    }
    if (standard) {
      e[axis] = lo;
      e[3 + axis] = hi;
      continue;
    }
    // Outside a standard view the extents only shrink. The flags remember which sides the window
    // cut, since those are rounded outward while an uncut side goes to the nearest step.
    if (e[axis] < lo) e[axis] = lo, narrowedMin[axis] = true;
    if (e[3 + axis] > hi) e[3 + axis] = hi, narrowedMax[axis] = true;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const double step = w.gridModule[axis] / w.gridDivisions[axis];
    if (!(step > 0) || !std::isfinite(step)) continue;
    double& lo = e[axis];
    double& hi = e[3 + axis];
    // A standard view rounds every axis outward, z included.
    lo = standard || narrowedMin[axis] ? std::trunc(lo / step - 1) * step : Round(lo / step) * step;
    // With step 0.25, a cut low side of 1.1 becomes trunc(4.4 - 1) = 3 steps, 0.75, and a cut high
    // side of 2.1 becomes trunc(8.4 + 1) = 9 steps, 2.25. A side already on a step moves out by
    // one more.
    hi = standard || narrowedMax[axis] ? std::trunc(hi / step + 1) * step : Round(hi / step) * step;
    // An axis without extent is turned inside out, so that SetUpGridLines counts no lines when
    // stepping along it.
    if (std::fabs(lo) < kFlatAxis && std::fabs(hi) < kFlatAxis) {
      lo = w.gridModule[axis];
      hi = -w.gridModule[axis];
    }
  }
}

void DrawPlaneGrid(std::int16_t slot, std::int16_t plane, std::int16_t style, std::int16_t clip) {
  if (!ValidSlot(slot) || plane < 0 || plane > 3) return;
  WindowRecord& w = gWindowRecords[slot];
  ReferencePlane& p = w.planes[plane];
  // Starts again from the plane's full extents, because the narrowing below would otherwise carry
  // over from an earlier view. A plane that is not the active one keeps them whole.
  std::copy(p.gridExtents, p.gridExtents + 6, p.workingGridExtents);
  ComputeVisibleGridExtent(slot);
  // Tested only after the extents are renewed, as the axis lines run across them even when the
  // grid is hidden.
  if (!(w.viewWords[kAxisFlagsWord] & kShowGrid)) return;
  if (style != 1 && style != 2) return;
  GridLineFamily rows{}, columns{};
  if (!SetUpGridLines(slot, &p, 0, 1, &rows) || !SetUpGridLines(slot, &p, 1, 0, &columns)) return;
  const bool monochrome = w.screenDepth == 1;
  const double inch = w.currentScale;
  const double rowStep = Length(rows.step), columnStep = Length(columns.step);
  // Too dense major lines drop the whole grid; too dense minor lines drop only themselves, and
  // only in line style. With spacing 1, 10 divisions and scale 4, minor lines stand 0.025 apart
  // and go, major ones 0.25 apart and stay; at scale 24 nothing is drawn.
  if (rowStep * rows.subdivisions / inch < kDensest || columnStep * columns.subdivisions / inch < kDensest) return;
  const bool skipMinor = rowStep / inch < kDensest || columnStep / inch < kDensest;
  const GridProjector g{slot, &p, views::Projector(w, slot), (w.projectionKind & kPerspective) != 0, clip};
  if (style == 1) {
    DrawLines(w, g, rows, skipMinor, monochrome);
    DrawLines(w, g, columns, skipMinor, monochrome);
  } else {
    DrawDots(w, g, rows, columns, monochrome);
  }
  PenNormal();
}
