/*
 * Turns the control points of a Cubic, Quadratic or tangent curve into a polyline, and can redo
 * just the stretch that an edit touches. SetUpQuickCurveControls or RefillQuickCurveControls pads
 * the points and settles the knots, then EvaluateQuickCurve samples Bezier spans into
 * gCurvePolyline and notes in gCurveSections where each section starts. For a local edit,
 * CopyAffectedCurveSection finds the range, EvaluateCurveSections samples it into gSectionBuffer,
 * and SpliceCurveSection merges that buffer into the polyline. Everything works on the file-level
 * arrays below, so one curve is in work at a time, and each step relies on the section starts left
 * by the one before. Steps that return std::int16_t answer 0 on failure.
 */
#include "tools/edit/quickcurves.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/busy.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/cmesh.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "platform/checkedcasts.h"
#include "toolbox/memory.h"
#include "tools/edit/ccurve.h"
#include "views/viewstate.h"

// In each of these arrays, last is the index of the last used element, so -1 means empty and the
// element count is last + 1.
CurveArray<ModelPoint> gCurveControlPoints;
CurveArray<double> gCurveKnots;
CurveArray<double> gCurveWeights;
// Holds two handles per control point on a closed curve. An open curve has two per inner point
// plus one copy of each end point. BuildTangentHandles fixes the order.
CurveArray<ModelPoint> gCurveHandles;
CurveArray<ModelPoint> gCurvePolyline;
CurveArray<CurveSection> gCurveSections;
CurveArray<ControlPointMark> gControlMarks;
CurveArray<ControlPointMark> gKnotMarks;
CurveArray<ModelPoint> gSavedControlPoints;
// Runs parallel to gCurvePolyline. SpliceCurveSection updates it in place only while both have the
// same last index, and otherwise projects the whole polyline again.
CurveArray<CurveScreenPoint> gCurveScreenPoints;
CurveArray<ModelPoint> gSectionBuffer;
CurveArray<CurveScreenPoint> gSectionScreenPoints;
// Last control index before FillToStep padded the curve, which lets a refill recognise and drop
// the padding.
std::int32_t gCurveBaseLast = -1;

namespace {

// Tolerance per axis, not a distance: two points count as the same when x, y and z each differ by
// no more than this.
constexpr double kSame = 1e-7;
// A span never asks for more samples than this: beyond it the interval is unusable.
constexpr double kMostSpanSamples = 16777216.0;

bool Same(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame && std::fabs(a.z - b.z) <= kSame;
}
double Distance(const ModelPoint& a, const ModelPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
ModelPoint Mid(const ModelPoint& a, const ModelPoint& b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}

// Type 6 is the Cubic, 7 the Quadratic, and 8 to 10 are the tangent types, which use handles in
// place of knots.
bool IsQuick(std::int16_t type) { return type >= 6 && type <= 10; }
bool IsTangent(std::int16_t type) { return type >= 8 && type <= 10; }

// Any context outside 0..2 is read as 2, so the per-context tables are not indexed out of range.
std::int16_t Context(std::int16_t context) { return context >= 0 && context <= 2 ? context : 2; }

double SmoothInterval(std::int16_t context) { return gCurveSmoothInterval[Context(context)]; }

bool UsableInterval(double interval) { return std::isfinite(interval) && interval > 0; }

// The internal-limit report of an evaluation that cannot be done.
std::int16_t LimitFailure(double count) {
  gInternalLimitFlag = 1;
  // NaN, infinity and values beyond the 32-bit range are all shown as 2147483647, so the
  // conversion to an integer stays defined.
  const double shown = std::isfinite(count) && count < 2147483647.0 && count > -2147483647.0 ? count : 2147483647.0;
  ReportMemoryError(150, ClampToInteger<std::int32_t>(shown));
  return 0;
}


ModelPoint& P(std::int32_t i) { return gCurveControlPoints[i]; }
std::int32_t L() { return gCurveControlPoints.last; }
std::int32_t Wrap(std::int32_t i) { return WrapCurveIndex(i, L()); }

void ClearSections() {
  // A start of -1 marks a section that has no samples of its own. This also wipes pointType, so
  // BuildControlMarks has to run after an evaluation for its codes to last.
  for (std::int32_t i = 0; i <= gCurveSections.last; ++i) gCurveSections[i] = {-1, -1, -1};
}

// Appends (L+1) mod step copies of the closing or last point.
std::int16_t FillToStep(bool closed, std::int16_t type, bool viaControlRoom) {
  const std::int32_t step = CurveStep(type);
  const std::int32_t extra = (L() + 1) % step;
  for (std::int32_t k = 0; k < extra; ++k) {
    const std::int32_t last = L();
    if (viaControlRoom ? !EnsureControlPointRoom(last, 1, type) : !GrowCurveControlPoints(last, 1)) return 0;
    const ModelPoint copy = closed ? P(0) : P(last);
    gCurveControlPoints.last = last + 1;
    P(last + 1) = copy;
  }
  return 1;
}

// The polyline being built: a whole curve or a section buffer.
struct Sink {
  CurveArray<ModelPoint>* points;
  bool buffer;
  // Callers reserve room before Add, which writes without a capacity check. The section buffer
  // also reserves its screen points here.
  std::int16_t Room(std::int32_t n) {
    return buffer ? EnsureSectionBufferRoom(points->last, n) : GrowCurvePolyline(points->last, n);
  }
  void Add(const ModelPoint& p) { (*points)[++points->last] = p; }
  // The index the next Add will fill, which is what gets stored as a section's start.
  std::int32_t Next() const { return points->last + 1; }
};

// One Bezier piece of either degree. A quadratic ends at c and leaves d unused, so code that needs
// the end point goes through End.
struct Span {
  ModelPoint a, b, c, d;
  bool cubic;
  // Length of the control polygon, which is never shorter than the curve itself, so a count taken
  // from it does not undersize the sampling.
  double Length() const {
    return cubic ? Distance(a, b) + Distance(b, c) + Distance(c, d) : Distance(a, b) + Distance(b, c);
  }
  ModelPoint At(double t) const { return cubic ? CubicBezierPoint(t, a, b, c, d) : QuadraticBezierPoint(t, a, b, c); }
  const ModelPoint& End() const { return cubic ? d : c; }
};

// Span centred on control point f of a Cubic or Quadratic.
Span KnotSpan(std::int32_t f, std::int16_t type, bool closed) {
  Span s{};
  s.cubic = type == 6;
  s.a = CurveJunction(Wrap(f - 1), closed);
  s.b = P(Wrap(f));
  if (s.cubic) {
    s.c = P(Wrap(f + 1));
    s.d = CurveJunction(Wrap(f + 1), closed);
  } else {
    s.c = CurveJunction(Wrap(f), closed);
  }
  return s;
}

// Handle span f of a tangent curve.
Span HandleSpan(std::int32_t f, bool closed) {
  const std::int32_t count = gCurveHandles.last + 1;
  // The extra addition keeps the index in range for a negative i as well, where the C++ remainder
  // would be negative.
  auto H = [&](std::int32_t i) -> const ModelPoint& { return gCurveHandles[((i % count) + count) % count]; };
  auto Ctrl = [&](std::int32_t i) -> const ModelPoint& { return P(Wrap(i)); };
  Span s{};
  s.cubic = false;
  s.b = H(f);
  if (f % 2 == 0)
    s.a = Ctrl(f / 2);
  else if (!closed && f == 1)
    s.a = H(0);
  else
    s.a = Mid(H(f - 1), H(f));
  if ((f + 1) % 2 == 0)
    s.c = Ctrl((f + 1) / 2);
  else if (!closed && f == count - 2)
    s.c = H(count - 1);
  else
    s.c = Mid(H(f), H(f + 1));
  return s;
}

// Samples at t = 0, 1/m, ..., (m-1)/m with m = n - 1.
std::int16_t Sample(Sink& sink, const Span& s, double n) {
  const double m = n - 1;
  if (m <= 0) return 1;
  const auto count = ClampToInteger<std::int32_t>(m);
  if (!sink.Room(count + 3)) return 0;
  const double step = 1.0 / m;
  for (std::int32_t i = 0; i < count; ++i) sink.Add(s.At(i * step));
  return 1;
}

// floor(length / interval), refused when it cannot be sampled.
bool SampleCount(const Span& s, double interval, double* n) {
  *n = std::floor(s.Length() / interval);
  // Written as a negated test so that NaN is refused too, since every comparison with NaN is
  // false.
  if (!(*n >= 0) || *n > kMostSpanSamples) {
    LimitFailure(*n);
    return false;
  }
  return true;
}

std::int16_t EvaluateKnotSpans(bool closed, std::int16_t type, double interval) {
  const std::int32_t step = CurveStep(type);
  Sink sink{&gCurvePolyline, false};
  bool firstSpan = true;
  // Span f is filed under section f - 1, the control point whose junction it starts from. On a
  // Cubic that gives starts to even sections only; odd ones keep -1.
  auto span = [&](std::int32_t f) -> std::int16_t {
    SpinBusyCursor(0);
    gCurveSections[Wrap(f - 1)].polylineStart = sink.Next();
    const Span s = KnotSpan(f, type, closed);
    double n;
    if (!SampleCount(s, interval, &n)) return 0;
    if (!sink.Room(ClampToInteger<std::int32_t>(n) + 3)) return 0;
    // Too short to be worth sampling, so the control points themselves stand in for the curve. The
    // start is added for the first span only.
    if (n < (s.cubic ? 3 : 2)) {
      if (firstSpan) sink.Add(s.a);
      sink.Add(s.b);
      if (s.cubic) sink.Add(s.c);
    } else if (!Sample(sink, s, n)) {
      return 0;
    }
    firstSpan = false;
    return 1;
  };
  const std::int32_t l = L();
  if (type == 7) {
    // A closed Quadratic has one span per control point, and the one centred on point 0 comes last
    // so that section l follows section l - 1 in the polyline.
    for (std::int32_t f = 1; f <= (closed ? l : l - 1); ++f)
      if (!span(f)) return 0;
    if (closed && !span(0)) return 0;
  } else {
    // A closed Cubic ends with the span centred on l, which is odd after padding and wraps to
    // point 0. An open one stops at l - 2: with six points the spans are centred on 1 and 3, and
    // the second ends at P(5).
    for (std::int32_t f = 1; f <= (closed ? l : l - 2); f += step)
      if (!span(f)) return 0;
  }
  if (!closed) {
    if (!sink.Room(1)) return 0;
    // The end point gets a section of its own at l - 1, so a range that reaches the end has a
    // start index to stop at.
    gCurveSections[l - 1].polylineStart = sink.Next();
    sink.Add(P(l));
  }
  return 1;
}

std::int16_t EvaluateHandleSpans(bool closed, double interval) {
  Sink sink{&gCurvePolyline, false};
  const std::int32_t count = gCurveHandles.last + 1;
  // On an open curve handles 0 and count - 1 are the end points, so no span is centred on them.
  const std::int32_t from = closed ? 0 : 1, to = closed ? count - 1 : count - 2;
  for (std::int32_t f = from; f <= to; ++f) {
    SpinBusyCursor(0);
    // An even span begins at control point f / 2 and opens its section. Section 0 is skipped
    // because EvaluateQuickCurve has already set it to 0.
    if (f % 2 == 0 && f != 0) gCurveSections[Wrap(f / 2)].polylineStart = sink.Next();
    const Span s = HandleSpan(f, closed);
    double n;
    if (!SampleCount(s, interval, &n)) return 0;
    // Two gives m = 1, so even a tiny span contributes its start point and its section is not left
    // empty.
    if (n < 2) n = 2;
    if (!Sample(sink, s, n)) return 0;
  }
  if (!closed) {
    if (!sink.Room(1)) return 0;
    gCurveSections[L()].polylineStart = sink.Next();
    sink.Add(P(L()));
  }
  return 1;
}

// One tangent point's two handles.
void TangentHandles(std::int32_t h, bool closed, std::int16_t type, double interval, ModelPoint* before,
                    ModelPoint* after) {
  (void)closed;
  const ModelPoint& ph = P(h);
  const ModelPoint& pm = P(Wrap(h - 1));
  const ModelPoint& pl = P(Wrap(h + 1));
  const double factor = type == 8 ? 1 : type == 9 ? 2 : 3;
  const double r = type == 8 ? 0.15 : 0.25;
  const double d = interval * factor;
  const double m[3] = {pm.x - ph.x, pm.y - ph.y, pm.z - ph.z};
  const double l[3] = {pl.x - ph.x, pl.y - ph.y, pl.z - ph.z};
  const double cross[3] = {m[1] * l[2] - m[2] * l[1], m[2] * l[0] - m[0] * l[2], m[0] * l[1] - m[1] * l[0]};
  // The three points are in line, or two of them coincide. The general case below would then
  // divide by a zero chord length or a zero tangent, so the handles go straight along the chords
  // instead.
  if (std::fabs(cross[0]) < 1e-13 && std::fabs(cross[1]) < 1e-13 && std::fabs(cross[2]) < 1e-13) {
    *before = {ph.x + r * m[0], ph.y + r * m[1], ph.z + r * m[2]};
    *after = {ph.x + r * l[0], ph.y + r * l[1], ph.z + r * l[2]};
    return;
  }
  const double D = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  const double E = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  // The tangent is perpendicular to the bisector of the two chords: along the
  // difference of their unit vectors, in the plane of the three points.
  double t[3] = {l[0] / E - m[0] / D, l[1] / E - m[1] / D, l[2] / E - m[2] / D};
  const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  // The two chords are not parallel here, so their unit vectors differ and tl is not zero.
  for (double& c : t) c /= tl;
  // Where the tangent meets the chord's parallel at distance d.
  auto handle = [&](const double* chord, double length, double sign, ModelPoint* out) {
    const double u[3] = {chord[0] / length, chord[1] / length, chord[2] / length};
    const double c[3] = {t[1] * u[2] - t[2] * u[1], t[2] * u[0] - t[0] * u[2], t[0] * u[1] - t[1] * u[0]};
    // Sine of the angle between the tangent and this chord, from the cross product of two unit
    // vectors.
    const double sine = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (sine < 1e-12) {
      *out = ph;
      return;
    }
    // Moving d / sine along the tangent ends at distance d from the chord. For type 8 with an
    // interval of 1, a sine of 0.5 and a chord of 10, that is 2, which the cap of 0.15 * 10 cuts
    // to 1.5.
    double reach = d / sine;
    if (reach > r * length) reach = r * length;
    *out = {ph.x + sign * reach * t[0], ph.y + sign * reach * t[1], ph.z + sign * reach * t[2]};
  };
  // The tangent points towards the next control point, so the handle on the previous side is laid
  // off in the opposite direction.
  handle(m, D, -1, before);
  handle(l, E, 1, after);
}

// The polyline start of a section, wrapping past the end to control point 0.
std::int32_t SectionStart(std::int32_t i) { return gCurveSections[i > L() ? 0 : Wrap(i)].polylineStart; }

// The first and last control point whose section bounds the edited range.
void RangeBounds(std::int16_t type, std::int32_t first, std::int32_t last, std::int32_t* from, std::int32_t* to) {
  const std::int32_t step = CurveStep(type);
  if (IsTangent(type)) {
    *from = first;
    *to = last > L() ? 0 : last;
  } else {
    *from = Wrap(first - 1);
    const std::int32_t end = last + step - 1;
    *to = end > L() ? 0 : end;
  }
}

// Writes without reserving, so gCurveScreenPoints must already have room for the whole polyline.
void ProjectPolyline(std::int16_t window) {
  for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) {
    Point p{};
    WorldToWindowPoint(window, &gCurvePolyline[i], &p);
    gCurveScreenPoints[i] = {p.h, p.v};
  }
  gCurveScreenPoints.last = gCurvePolyline.last;
}

}  // namespace

ModelPoint PointOnSegmentAt(const ModelPoint& p, const ModelPoint& q, double t) {
  // Near either end the end point itself is returned, so a knot of 0 or 1 gives a junction that
  // matches the control point exactly, with no rounding.
  if (std::fabs(t) < 0.0001) return p;
  if (std::fabs(t - 1) < 0.0001) return q;
  return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
}

ModelPoint QuadraticBezierPoint(double t, const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  const double u = 1 - t, wa = u * u, wb = 2 * t * u, wc = t * t;
  return {wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y, wa * a.z + wb * b.z + wc * c.z};
}

ModelPoint CubicBezierPoint(double t, const ModelPoint& a, const ModelPoint& b, const ModelPoint& c,
                            const ModelPoint& d) {
  const double u = 1 - t, wa = u * u * u, wb = 3 * t * u * u, wc = 3 * t * t * u, wd = t * t * t;
  return {wa * a.x + wb * b.x + wc * c.x + wd * d.x, wa * a.y + wb * b.y + wc * c.y + wd * d.y,
          wa * a.z + wb * b.z + wc * c.z + wd * d.z};
}

// Control points per span: 2 for a Cubic, 1 for all the other quick types.
std::int32_t CurveStep(std::int16_t curveType) {
  const std::int32_t step = 8 - curveType;
  return step < 1 ? 1 : step;
}

// The point on the segment from control point i to the next, placed by knot i; without a knot the
// middle is used. A Cubic's odd knots hold -1, which would land off the segment, so the callers
// ask only for its even ones.
ModelPoint CurveJunction(std::int32_t i, bool) {
  const std::int32_t a = Wrap(i), b = Wrap(i + 1);
  const double k = a <= gCurveKnots.last && gCurveKnots.items ? gCurveKnots[a] : 0.5;
  return PointOnSegmentAt(P(a), P(b), k);
}

// ---------------------------------------------------------------------------------------------
// Room

std::int16_t GrowControlMarks(std::int32_t last, std::int32_t n) { return GrowCurveArray(gControlMarks, last, n); }
std::int16_t GrowKnotMarks(std::int32_t last, std::int32_t n) { return GrowCurveArray(gKnotMarks, last, n); }
std::int16_t GrowCurveKnots(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveKnots, last, n); }
std::int16_t GrowCurveSections(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveSections, last, n); }
std::int16_t GrowCurveScreenPoints(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveScreenPoints, last, n); }
std::int16_t GrowSectionPolyline(std::int32_t last, std::int32_t n) { return GrowCurveArray(gSectionBuffer, last, n); }
std::int16_t GrowSectionScreenPoints(std::int32_t last, std::int32_t n) {
  return GrowCurveArray(gSectionScreenPoints, last, n);
}
std::int16_t GrowSavedControlPoints(std::int32_t last, std::int32_t n) { return GrowCurveArray(gSavedControlPoints, last, n); }

std::int16_t EnsureKnotAndSectionRoom(std::int32_t last, std::int32_t n, std::int16_t curveType) {
  // Tangent types have no knots, so only the sections grow for them.
  if ((curveType <= 7 && !GrowCurveKnots(last, n)) || !GrowCurveSections(last, n)) {
    ReportMemoryError(1050, 1);
    // This releases the sections and marks as well, so after a failure the edit cannot simply
    // continue; it has to be set up again.
    FreeEditArrays();
    return 0;
  }
  return 1;
}

std::int16_t EnsureEditArrays(std::int32_t nControl, std::int32_t nPolyline) {
  if (!GrowControlMarks(-1, nControl) || !GrowKnotMarks(-1, nControl) || !GrowSavedControlPoints(-1, nControl) ||
      !GrowCurveScreenPoints(-1, nPolyline) || !GrowSectionPolyline(-1, nControl) ||
      !GrowSectionScreenPoints(-1, nControl)) {
    ReportMemoryError(1051, 1);
    FreeEditArrays();
    return 0;
  }
  return 1;
}

// Keeps every array that is indexed by control point in step with gCurveControlPoints. Unlike
// EnsureKnotAndSectionRoom it neither reports nor frees on failure; that is left to the caller.
std::int16_t EnsureControlPointRoom(std::int32_t last, std::int32_t n, std::int16_t curveType) {
  if (!GrowCurveControlPoints(last, n) || !GrowControlMarks(last, n)) return 0;
  if (curveType <= 7 && (!GrowKnotMarks(last, n) || !GrowCurveKnots(last, n))) return 0;
  return GrowCurveSections(last, n);
}

// The polyline and its screen points grow together because they share indices.
std::int16_t EnsurePolylineRoom(std::int32_t last, std::int32_t n) {
  return GrowCurvePolyline(last, n) && GrowCurveScreenPoints(last, n) ? 1 : 0;
}

std::int16_t EnsureSectionBufferRoom(std::int32_t last, std::int32_t n) {
  return GrowSectionPolyline(last, n) && GrowSectionScreenPoints(last, n) ? 1 : 0;
}

// Releases the editing helpers only. The control points, knots, weights, handles and polyline
// survive until FreeCurveWorkArea.
void FreeEditArrays() {
  FreeCurveArray(gControlMarks);
  FreeCurveArray(gSavedControlPoints);
  FreeCurveArray(gKnotMarks);
  FreeCurveArray(gCurveSections);
  FreeCurveArray(gCurveScreenPoints);
  FreeCurveArray(gSectionBuffer);
  FreeCurveArray(gSectionScreenPoints);
}

void FreeCurveKnots() { FreeCurveArray(gCurveKnots); }

void FreeCurveWorkArea() {
  FreeEditArrays();
  FreeCurveKnots();
  FreeCurveWeights();
  FreeCurveArray(gCurveControlPoints);
  FreeCurveArray(gCurvePolyline);
  FreeCurveArray(gCurveHandles);
}
void FreeCurveWeights() { FreeCurveArray(gCurveWeights); }

// ---------------------------------------------------------------------------------------------
// Set-up and evaluation

std::int16_t SetUpQuickCurveControls(bool hasStoredControls, const ObjectRecord* object, std::int32_t controlIndex,
                                     bool closed, std::int16_t curveType, std::int16_t context) {
  if (L() < 1) return LimitFailure(L() + 1);
  // Must be taken before the padding below, or the padded count would pass for the real one.
  gCurveBaseLast = L();
  if ((curveType == 6 || curveType == 7) && !FillToStep(closed, curveType, false)) return 0;
  const std::int32_t l = L();
  gCurveKnots.last = l;
  if (!EnsureKnotAndSectionRoom(-1, l + 5, curveType)) return 0;
  gCurveSections.last = l;
  if (curveType == 6 || curveType == 7) {
    const ControlRecord* record = object && object->controls && controlIndex >= 0 &&
                                          controlIndex <= object->lastControl
                                      ? &object->controls[controlIndex]
                                      : nullptr;
    // Stored knots are used only if the object has them and the context is not set to adjust to
    // new parameters; otherwise the defaults apply.
    if (!hasStoredControls || gCurveAdjustToNewParameters[Context(context)] || !record || !record->knots) {
      const std::int32_t step = CurveStep(curveType);
      for (std::int32_t i = 0; i <= l; ++i) gCurveKnots[i] = curveType == 6 ? -1.0 : 0.5;
      // Only the first knot of each step places a junction. A Cubic ends up with 0.5, -1, 0.5, -1
      // and so on, while a Quadratic has 0.5 throughout.
      for (std::int32_t i = 0; i <= l; i += step) gCurveKnots[i] = 0.5;
      if (!closed) {
        // Knot 0 at 0 and knot l - 1 at 1 put the outer junctions on the first and last control
        // point, which makes an open curve start and end there.
        gCurveKnots[0] = 0;
        if (l >= 1) gCurveKnots[l - 1] = 1.0;
      }
    } else {
      // Points beyond the stored knots, such as padding, take the middle.
      for (std::int32_t i = 0; i <= l; ++i) gCurveKnots[i] = i <= record->lastKnot ? record->knots[i] : 0.5;
    }
  }
  ClearSections();
  return 1;
}

std::int16_t EvaluateQuickCurve(std::int16_t window, bool closed, std::int16_t context, std::int16_t curveType) {
  (void)window;
  const double interval = SmoothInterval(context);
  if (!IsQuick(curveType) || L() < 1 || !UsableInterval(interval)) return LimitFailure(interval);
  if (gCurveSections.capacity <= L() && !EnsureKnotAndSectionRoom(-1, L() + 5, curveType)) return 0;
  gCurveSections.last = L();
  ClearSections();
  // Handles come first because the spans read them. The pair of -1 asks for a full rebuild.
  if (IsTangent(curveType) && !BuildTangentHandles(window, closed, context, -1, -1, curveType)) return 0;
  gCurvePolyline.last = -1;
  gCurveSections[0].polylineStart = 0;
  return IsTangent(curveType) ? EvaluateHandleSpans(closed, interval) : EvaluateKnotSpans(closed, curveType, interval);
}

// Call this after control points were added, removed or moved. It repairs padding and knots and
// clears all section starts, so the curve must be evaluated again before a section can be copied
// or spliced.
std::int16_t RefillQuickCurveControls(bool closed, std::int16_t curveType, std::int32_t editedIndex) {
  if (curveType == 6) {
    const std::int32_t l = L();
    // A duplicate at the end beyond gCurveBaseLast is taken as old padding. With a base of 4 and l
    // = 5, the curve drops back to five points, and FillToStep then adds a fresh copy.
    if (l >= 1 && Same(P(l), closed ? P(0) : P(l - 1)) && gCurveBaseLast < l)
      gCurveControlPoints.last = gCurveBaseLast;
    else
      gCurveBaseLast = l;
  } else if (curveType == 7) {
    gCurveBaseLast = L();
  }
  if (curveType == 6 || curveType == 7) {
    if (!FillToStep(closed, curveType, true)) return 0;
    const std::int32_t l = L();
    if (gCurveKnots.capacity <= l && !GrowCurveKnots(gCurveKnots.last, l - gCurveKnots.last)) return 0;
    // Knots new to the curve take the defaults; an insert or delete shifts a Cubic's
    // pairs, and a knot left outside 0..1 on a pair would put its junction off the segment.
    for (std::int32_t i = gCurveKnots.last + 1; i <= l; ++i) gCurveKnots[i] = curveType == 6 && i % 2 ? -1.0 : 0.5;
    if (curveType == 6)
      for (std::int32_t i = 0; i <= l; ++i) {
        // The negated range test also replaces a NaN knot.
        if (i % 2 == 0 && !(gCurveKnots[i] >= 0 && gCurveKnots[i] <= 1)) gCurveKnots[i] = 0.5;
        if (i % 2 == 1) gCurveKnots[i] = -1.0;
      }
    if (curveType == 6) {
      // On an open curve this knot may have been the end knot earlier. Going from four points to
      // six, knot 2 still holds the 1 that ended the old curve; l - 3 is 2, so it returns to 0.5
      // and knot 4 becomes the new end.
      const std::int32_t k = closed ? l - 1 : l - 3;
      if (k >= 0) gCurveKnots[k] = 0.5;
    } else if (editedIndex >= 0 && editedIndex <= l) {
      // Resets one of the two knots at the edited point. If an open Quadratic of three points
      // gains a fourth and editedIndex is 1, knot 1 still holds the old end value 1 and becomes
      // 0.5; knot 2 is then set to 1 below.
      if (gCurveKnots[editedIndex] > 0.5)
        gCurveKnots[editedIndex] = 0.5;
      else if (editedIndex + 1 <= l)
        gCurveKnots[editedIndex + 1] = 0.5;
    }
    // The ends come last because the resets above can hit them: an open Cubic with l = 3 has just
    // set knot 0 to 0.5.
    if (!closed) {
      gCurveKnots[0] = 0;
      if (l >= 1) gCurveKnots[l - 1] = 1.0;
    }
  }
  const std::int32_t l = L();
  gCurveKnots.last = l;
  if (gCurveSections.capacity <= l && !GrowCurveSections(gCurveSections.last, l - gCurveSections.last)) return 0;
  gCurveSections.last = l;
  ClearSections();
  return 1;
}

// Passing -1 for both first and last rebuilds all handles; any other pair rebuilds only that range
// of control points, which on a closed curve may wrap past the end.
std::int16_t BuildTangentHandles(std::int16_t, bool closed, std::int16_t context, std::int32_t first,
                                 std::int32_t last, std::int16_t curveType) {
  const double interval = SmoothInterval(context);
  const std::int32_t l = L();
  if (l < 1) return LimitFailure(l + 1);
  if (first == -1 && last == -1) {
    const std::int32_t count = closed ? 2 * l + 2 : 2 * l;
    if (!GrowTangentHandles(-1, count)) return 0;
    gCurveHandles.last = count - 1;
    if (closed) {
      for (std::int32_t h = 0; h <= l; ++h) {
        ModelPoint before, after;
        TangentHandles(h, closed, curveType, interval, &before, &after);
        // Point 0 opens the list with its after handle, so its before handle goes to the very end.
        // Every other point h owns the neighbours 2h - 1 and 2h.
        if (h == 0) {
          gCurveHandles[0] = after;
          gCurveHandles[count - 1] = before;
        } else {
          gCurveHandles[2 * h - 1] = before;
          gCurveHandles[2 * h] = after;
        }
      }
    } else {
      gCurveHandles[0] = P(0);
      for (std::int32_t h = 1; h < l; ++h)
        TangentHandles(h, closed, curveType, interval, &gCurveHandles[2 * h - 1], &gCurveHandles[2 * h]);
      gCurveHandles[count - 1] = P(l);
    }
    return 1;
  }
  // A partial rebuild keeps the handle count.
  if (!closed) {
    // The end points of an open curve have no tangent handles to compute. Their slots are plain
    // copies, refreshed here in case an end was moved.
    if (first < 1) first = 1;
    if (last > l - 1) last = l - 1;
    if (gCurveHandles.last >= 0) gCurveHandles[0] = P(0), gCurveHandles[gCurveHandles.last] = P(l);
  }
  const std::int32_t count = gCurveHandles.last + 1;
  // A different count means that points were added or removed and every slot has shifted, so a
  // partial update would mix old and new. The call cannot recurse further, because -1 and -1 take
  // the full branch.
  if (count != (closed ? 2 * l + 2 : 2 * l)) return BuildTangentHandles(0, closed, context, -1, -1, curveType);
  std::int32_t n = last - first + 1;
  // Counts a range that wraps. With l = 5, first 5 and last 1 this gives 1 + 5 + 2 - 5 = 3 points:
  // 5, 0 and 1.
  if (closed && last < first) n = last + l + 2 - first;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t h = Wrap(first + k);
    ModelPoint before, after;
    TangentHandles(h, closed, curveType, interval, &before, &after);
    if (h == 0) {
      if (!closed) continue;
      gCurveHandles[0] = after;
      gCurveHandles[count - 1] = before;
    } else {
      gCurveHandles[2 * h - 1] = before;
      gCurveHandles[2 * h] = after;
    }
  }
  return 1;
}

std::int16_t EvaluateCurveSections(std::int16_t window, bool closed, std::int16_t context, std::int16_t curveType,
                                   std::int32_t first, std::int32_t last) {
  double interval = SmoothInterval(context);
  if (!IsQuick(curveType) || L() < 1 || !UsableInterval(interval)) return LimitFailure(interval);
  // Only the buffer starts are cleared. The polyline starts still describe the old curve, and
  // SpliceCurveSection needs them to find what to replace.
  for (std::int32_t i = 0; i <= gCurveSections.last; ++i) gCurveSections[i].bufferStart = -1;
  gSectionBuffer.last = -1;
  Sink sink{&gSectionBuffer, true};
  const std::int32_t l = L();
  const Span* lastSpan = nullptr;
  Span held{};
  auto emit = [&](const Span& s) -> std::int16_t {
    SpinBusyCursor(0);
    double n;
    if (!SampleCount(s, interval, &n)) return 0;
    if (!Sample(sink, s, n)) return 0;
    // The span passed in is a temporary, so a copy is kept for the closing point added after the
    // loops.
    held = s;
    lastSpan = &held;
    return 1;
  };
  if (IsTangent(curveType)) {
    // Halves the sampling distance only. BuildTangentHandles reads the interval itself, so the
    // handles match those of a full evaluation.
    interval *= 0.5;
    if (!BuildTangentHandles(window, closed, context, first, last, curveType)) return 0;
    const std::int32_t count = gCurveHandles.last + 1;
    // The spans between control points first and last: 1 to 3 gives spans 2 to 5. An open curve
    // has no span 0 and none after 2l - 2, hence the two corrections.
    std::int32_t from = 2 * first, to = 2 * last - 1;
    if (!closed && first == 0) from = 1;
    if (!closed && last == l) to = 2 * l - 2;
    // Lets the loop run on past the end. With l = 5, first 5 and last 1, the range 10 to 1 becomes
    // 10 to 13, and the remainder visits spans 10, 11, 0 and 1.
    if (closed && to < from) to += count;
    gCurveSections[Wrap(first)].bufferStart = 0;
    for (std::int32_t g = from; g <= to; ++g) {
      const std::int32_t f = g % count;
      if (f % 2 == 0 && g != from) gCurveSections[Wrap(f / 2)].bufferStart = sink.Next();
      if (!emit(HandleSpan(f, closed))) return 0;
    }
  } else {
    const std::int32_t step = CurveStep(curveType);
    std::int32_t n = (last - first) / step + 1;
    // With l = 5 and a step of 2, first 5 and last 1 give (1 + 6 - 5) / 2 + 1 = 2 spans, centred
    // on 5 and 1.
    if (closed && last < first) n = (last + l + 1 - first) / step + 1;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t f = Wrap(first + k * step);
      gCurveSections[Wrap(f - 1)].bufferStart = sink.Next();
      if (!emit(KnotSpan(f, curveType, closed))) return 0;
    }
  }
  // Sample leaves out each span's end, so the last one is added here. The buffer then covers both
  // ends of the range, as SpliceCurveSection expects.
  if (lastSpan) {
    if (!sink.Room(1)) return 0;
    sink.Add(lastSpan->End());
  }
  return 1;
}

// Works out which spans depend on the given point, returns them in first and last, and copies
// their present polyline points to the section buffer. For a Quadratic, part code 0 and index 3
// give spans 2 to 4, since moving P(3) shifts the junctions on both sides of it.
std::int16_t CopyAffectedCurveSection(std::int16_t window, std::int16_t curveType, std::int16_t partCode, bool closed,
                                      std::int32_t index, std::int32_t* first, std::int32_t* last) {
  // First and last affected span relative to the index; for tangent types, control points instead
  // of spans.
  struct Offsets {
    std::int8_t lo, hi;
  };
  // Rows: part codes 0, 1, 2/6/7, 3, 4, 5, 8 and above. Columns: Quadratic, Cubic even,
  // Cubic odd, tangent types.
  static constexpr Offsets kTable[7][4] = {
      {{-1, 1}, {-1, 1}, {-2, 0}, {-2, 2}},  {{-1, 2}, {-1, 1}, {-2, 2}, {-2, 3}},
      {{0, 0}, {0, 0}, {0, 0}, {-1, 1}},     {{0, 1}, {-1, 1}, {-1, 1}, {-1, 2}},
      {{-2, 2}, {-1, 1}, {-2, 0}, {-3, 3}},  {{-2, 3}, {-1, 1}, {-2, 2}, {-3, 4}},
      {{-1, 2}, {-1, 1}, {-2, 2}, {-2, 3}},
  };
  std::int16_t code = partCode > 8 ? 8 : partCode;
  int row = 0;
  switch (code) {
    case 0: row = 0; break;
    case 1: row = 1; break;
    case 2: case 6: case 7: row = 2; break;
    case 3: row = 3; break;
    case 4: row = 4; break;
    case 5: row = 5; break;
    default: row = 6; break;
  }
  const int column = curveType == 7 ? 0 : curveType == 6 ? (index % 2 == 0 ? 1 : 2) : 3;
  std::int32_t lo = index + kTable[row][column].lo, hi = index + kTable[row][column].hi;
  const std::int32_t l = L(), step = CurveStep(curveType);
  if (closed) {
    // A single turn is added or removed, which suits an index within 0..l and the small offsets of
    // the table.
    if (lo < 0) lo += l + 1;
    if (hi > l) hi -= l + 1;
  } else {
    // Open curves clamp both ends, so an index past the last span still names one.
    const std::int32_t low = IsTangent(curveType) ? 0 : 1, high = IsTangent(curveType) ? l : l - step;
    lo = lo < low ? low : lo > high ? high : lo;
    hi = hi < low ? low : hi > high ? high : hi;
    if (hi < lo) hi = lo;
  }
  if (curveType == 6) {
    // A Cubic's spans are centred on its odd points.
    if (lo % 2 == 0) lo = closed ? (lo == 0 ? l : lo - 1) : (lo > 1 ? lo - 1 : 1);
    if (hi % 2 == 0) hi = closed ? (hi + 1 > l ? 1 : hi + 1) : (hi + 1 <= l - step ? hi + 1 : l - step);
  }
  *first = lo;
  *last = hi;
  std::int32_t from, to;
  RangeBounds(curveType, lo, hi, &from, &to);
  const std::int32_t a = gCurveSections[from].polylineStart, b = SectionStart(to);
  const std::int32_t end = gCurvePolyline.last;
  // No evaluated section at one of the ends, so there is nothing to copy. The range has still been
  // returned, and the buffer stays as it was.
  if (a < 0 || b < 0) return 1;
  // Both ends are included. If the range runs through the end of a polyline with end = 99, a = 90
  // and b = 5, it holds 10 + 6 = 16 points.
  const std::int32_t count = a <= b ? b - a + 1 : (end - a + 1) + b + 1;
  if (!EnsureSectionBufferRoom(-1, count + 1)) return 0;
  gSectionBuffer.last = -1;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t i = a + k > end ? a + k - end - 1 : a + k;
    gSectionBuffer[++gSectionBuffer.last] = gCurvePolyline[i];
    gSectionScreenPoints[gSectionBuffer.last] = i <= gCurveScreenPoints.last && gCurveScreenPoints.items
                                                    ? gCurveScreenPoints[i]
                                                    : CurveScreenPoint{0, 0};
    if (!gCurveScreenPoints.items || i > gCurveScreenPoints.last) {
      Point p{};
      WorldToWindowPoint(window, &gCurvePolyline[i], &p);
      gSectionScreenPoints[gSectionBuffer.last] = {p.h, p.v};
    }
  }
  gSectionScreenPoints.last = gSectionBuffer.last;
  return 1;
}

// Needs the same first and last that EvaluateCurveSections was given, with its samples still in
// the buffer. It replaces the old points between the bounding sections and moves the section
// starts to match.
std::int16_t SpliceCurveSection(std::int16_t window, std::int16_t curveType, std::int32_t first, std::int32_t last) {
  const std::int32_t l = L();
  std::int32_t from, to;
  RangeBounds(curveType, first, last, &from, &to);
  const std::int32_t a = gCurveSections[from].polylineStart, b = SectionStart(to);
  const std::int32_t bufferCount = gSectionBuffer.last + 1;
  if (a < 0 || b < 0 || bufferCount <= 0) return 0;
  bool projected = false;
  // The sections strictly inside the range, in curve order.
  auto inside = [&](auto visit) {
    // With equal bounds the walk below would go round the whole curve and visit every other
    // section.
    if (from == to) return;
    std::int32_t s = from;
    for (;;) {
      s = s + 1 > l ? 0 : s + 1;
      if (s == to) break;
      visit(s);
    }
  };
  // The old stretch lies in one piece. With a = 10, b = 20 and 14 new points, the 11 old ones go,
  // diff is 3, and the tail moves from 21 to 24.
  if (a <= b) {
    const std::int32_t oldCount = b - a + 1;
    const std::int32_t diff = bufferCount - oldCount;
    const std::int32_t oldLast = gCurvePolyline.last;
    // Room with slack: a drag splices at every click, and growing by the few points each
    // splice adds would copy the whole polyline each time.
    if (diff > 0 && oldLast + diff >= gCurvePolyline.capacity && !EnsurePolylineRoom(oldLast, diff + oldLast / 8 + 10))
      return 0;
    // The tail has to move before the new points are copied, or a longer section would overwrite
    // it. The two areas can overlap, hence memmove.
    if (diff != 0 && b + 1 <= oldLast)
      std::memmove(&gCurvePolyline[b + 1 + diff], &gCurvePolyline[b + 1],
                   static_cast<std::size_t>(oldLast - b) * sizeof(ModelPoint));
    gCurvePolyline.last = oldLast + diff;
    std::memcpy(&gCurvePolyline[a], gSectionBuffer.items, static_cast<std::size_t>(bufferCount) * sizeof(ModelPoint));
    // The screen points follow: the tail moves with its points, only the new ones are projected.
    if (gCurveScreenPoints.items && gCurveScreenPoints.last == oldLast) {
      if (!GrowCurveScreenPoints(-1, gCurvePolyline.last + 1)) return 0;
      if (diff != 0 && b + 1 <= oldLast)
        std::memmove(&gCurveScreenPoints[b + 1 + diff], &gCurveScreenPoints[b + 1],
                     static_cast<std::size_t>(oldLast - b) * sizeof(CurveScreenPoint));
      gCurveScreenPoints.last = gCurvePolyline.last;
      for (std::int32_t i = a; i < a + bufferCount; ++i) {
        Point p{};
        WorldToWindowPoint(window, &gCurvePolyline[i], &p);
        gCurveScreenPoints[i] = {p.h, p.v};
      }
      projected = true;
    }
    if (diff != 0)
      for (std::int32_t s = 0; s <= l; ++s)
        if (s != from && gCurveSections[s].polylineStart >= b) gCurveSections[s].polylineStart += diff;
    // Runs after the shift, so the inner sections get their final start from the buffer whatever
    // the shift did to them.
    inside([&](std::int32_t s) {
      if (gCurveSections[s].bufferStart >= 0) gCurveSections[s].polylineStart = a + gCurveSections[s].bufferStart;
    });
  } else {
    // The range runs through the end of the polyline: rebuild it section by section.
    CurveArray<ModelPoint> fresh;
    // An upper bound: all old points plus all new ones. The appends below therefore need no
    // further check.
    const std::int32_t most = gCurvePolyline.last + 1 + bufferCount + 1;
    if (!GrowCurveArray(fresh, -1, most, false)) {
      ReportMemoryError(1060, 31);
      return 0;
    }
    // Finds the next section that has points. Sections without a start, such as a Cubic's odd
    // ones, are skipped.
    auto nextSection = [&](std::int32_t s) {
      for (std::int32_t k = s + 1; k <= l; ++k)
        if (gCurveSections[k].polylineStart >= 0 || gCurveSections[k].bufferStart >= 0) return k;
      return -1;
    };
    for (std::int32_t s = 0; s <= l; ++s) {
      CurveSection& section = gCurveSections[s];
      if (section.polylineStart < 0 && section.bufferStart < 0) continue;
      const std::int32_t following = nextSection(s);
      const std::int32_t start = fresh.last + 1;
      if (section.bufferStart >= 0) {
        std::int32_t stop = bufferCount - 1;  // the buffer's last point opens the next old section
        const std::int32_t wrapNext = following >= 0 ? following : 0;
        // A buffered section ends where the next buffered one begins. If the next section is not
        // in the buffer, it ends before the buffer's closing point, which that section supplies as
        // its own first point.
        if (gCurveSections[wrapNext].bufferStart > section.bufferStart) stop = gCurveSections[wrapNext].bufferStart;
        for (std::int32_t i = section.bufferStart; i < stop; ++i) fresh[++fresh.last] = gSectionBuffer[i];
      } else {
        const std::int32_t stop = following >= 0 ? gCurveSections[following].polylineStart : gCurvePolyline.last + 1;
        for (std::int32_t i = section.polylineStart; i < stop && i <= gCurvePolyline.last; ++i)
          fresh[++fresh.last] = gCurvePolyline[i];
      }
      // Overwriting the start here does not disturb the loop, since later sections look only
      // forward, at starts that still refer to the old polyline.
      section.polylineStart = start;
    }
    // Drops a closing point that repeats the first.
    if (fresh.last > 0 && Same(fresh[0], fresh[fresh.last])) --fresh.last;
    if (!EnsurePolylineRoom(-1, fresh.last + 1)) {
      FreeCurveArray(fresh);
      return 0;
    }
    std::memcpy(gCurvePolyline.items, fresh.items, static_cast<std::size_t>(fresh.last + 1) * sizeof(ModelPoint));
    gCurvePolyline.last = fresh.last;
    FreeCurveArray(fresh);
  }
  // Reached without projected when the screen points were out of step or the polyline was rebuilt,
  // so everything is projected again.
  if (!projected) {
    if (!GrowCurveScreenPoints(-1, gCurvePolyline.last + 1)) return 0;
    ProjectPolyline(window);
  }
  return 1;
}

// Refreshes the world positions of the control and knot marks and classifies each junction. If
// room runs out it returns without a report.
void BuildControlMarks(bool closed, std::int16_t curveType) {
  const std::int32_t l = L();
  if (gControlMarks.capacity <= l && !GrowControlMarks(gControlMarks.last, l - gControlMarks.last)) return;
  for (std::int32_t i = 0; i <= l; ++i) {
    const ModelPoint& p = P(i);
    // The window position is carried over, because only the world coordinates are renewed here.
    const ControlPointMark keep = i <= gControlMarks.last ? gControlMarks[i] : ControlPointMark{};
    gControlMarks[i] = {p.x, p.y, p.z, keep.h, keep.v};
  }
  gControlMarks.last = l;
  if (curveType != 6 && curveType != 7) return;
  if (gKnotMarks.capacity <= l && !GrowKnotMarks(gKnotMarks.last, l - gKnotMarks.last)) return;
  const std::int32_t step = CurveStep(curveType);
  for (std::int32_t i = 0; i <= l; ++i) {
    const ModelPoint& p = P(i);
    const double k = i <= gCurveKnots.last ? gCurveKnots[i] : -1;
    ModelPoint j = p;
    // Odd Cubic knots are negative and the last point of an open curve has no following segment,
    // so those marks stay on the control point.
    if (k > 0 && (closed || i != l)) j = CurveJunction(i, closed);
    const ControlPointMark keep = i <= gKnotMarks.last ? gKnotMarks[i] : ControlPointMark{};
    gKnotMarks[i] = {j.x, j.y, j.z, keep.h, keep.v};
    if (i > gCurveSections.last) continue;
    // The code tells where the junction lies: 1 on this control point, 2 on the next, 0 on both
    // because they coincide, 3 in between, and -1 for a Cubic's odd points, which have no
    // junction. A knot of 0.5 between two distinct points gives 3.
    std::int32_t code;
    if (!closed && i == 0)
      code = 1;
    else if (!closed && i >= l - 1)
      code = 2;
    else if (step == 2 && i % 2 == 1)
      code = -1;
    else {
      const ModelPoint junction = CurveJunction(i, closed);
      const bool onA = Same(junction, p), onB = Same(junction, P(Wrap(i + 1)));
      code = onA && onB ? 0 : onA ? 1 : onB ? 2 : 3;
    }
    gCurveSections[i].pointType = code;
  }
  gKnotMarks.last = l;
}
