// Quick curves (Cubic, Quadratic and the three tangent types) evaluated from their
// control points into a polyline, and the curve work area they share with the
// smooth-curve operator and the control-point editor. Beside the polyline the module
// keeps where each control point's section starts in it, so that an edit evaluates
// only the spans it changes (EvaluateCurveSections) and splices them back
// (SpliceCurveSection).
//
// Curve types: 6 Cubic, 7 Quadratic, 8 Shallow, 9 Normal, 10 Deep Tangent. Contexts:
// 0 and 1 the length and depth control lines of a controlled mesh, 2 a controlled
// curve, 3 a text control line (it evaluates with context 2's settings).
#pragma once

#include <cstdint>
#include <limits>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/points.h"
#include "toolbox/memory.h"

// One array of the work area: a heap block, its last index (-1 empty) and capacity.
template <class T>
struct CurveArray {
  T* items = nullptr;
  std::int32_t last = -1;
  std::int32_t capacity = 0;
  T& operator[](std::int32_t i) { return items[i]; }
  const T& operator[](std::int32_t i) const { return items[i]; }
};

// Room in one array: n more elements after last (n <= 0: 10), the block grown in
// chunks of ten. A count past the 32-bit limit raises gInternalLimitFlag and fails
// quietly; a failed allocation is reported (1060/31) when asked. 1 or 0.
template <class T>
std::int16_t GrowCurveArray(CurveArray<T>& a, std::int32_t last, std::int32_t n, bool report = true) {
  if (n <= 0) n = 10;
  if (static_cast<std::int64_t>(last) + n > std::numeric_limits<std::int32_t>::max()) {
    gInternalLimitFlag = 1;
    return 0;
  }
  if (last + n < a.capacity) return 1;
  std::int64_t by = RoundUpToMultiple(n, 10);
  const std::int64_t need = static_cast<std::int64_t>(last) + n + 1 - a.capacity;
  if (by < need) by = (need + 9) / 10 * 10;
  if (by > std::numeric_limits<std::int32_t>::max() - a.capacity ||
      GrowArray(&a.items, &a.capacity, static_cast<std::int32_t>(sizeof(T)), static_cast<std::int32_t>(by))) {
    if (report) ReportMemoryError(1060, 31);
    return 0;
  }
  return 1;
}
template <class T>
void FreeCurveArray(CurveArray<T>& a) {
  if (a.items) DisposePtr(reinterpret_cast<Ptr>(a.items));
  a.items = nullptr;
  a.capacity = 0;
  a.last = -1;
}

// A control point or knot with its window position when last drawn.
struct ControlPointMark {
  double x, y, z;
  std::int32_t h, v;
};
// Point types: 0 Corner, 1 Flat->Curve, 2 Curve->Flat, 3 Curve; -1 the odd points of
// a Cubic. Starts are polyline and section-buffer indices, -1 when none.
struct CurveSection {
  std::int32_t pointType;
  std::int32_t polylineStart;
  std::int32_t bufferStart;
};
struct CurveScreenPoint {
  std::int32_t h, v;
};

extern CurveArray<ModelPoint> gCurveControlPoints;
extern CurveArray<double> gCurveKnots;  // its last index is the knot last
extern CurveArray<double> gCurveWeights;
extern CurveArray<ModelPoint> gCurveHandles;
extern CurveArray<ModelPoint> gCurvePolyline;
extern CurveArray<CurveSection> gCurveSections;
extern CurveArray<ControlPointMark> gControlMarks;
extern CurveArray<ControlPointMark> gKnotMarks;
extern CurveArray<ModelPoint> gSavedControlPoints;
extern CurveArray<CurveScreenPoint> gCurveScreenPoints;
extern CurveArray<ModelPoint> gSectionBuffer;
extern CurveArray<CurveScreenPoint> gSectionScreenPoints;
// The last control index before a Cubic's filler point was added.
extern std::int32_t gCurveBaseLast;

// Points of a segment and of Bezier arcs.
ModelPoint PointOnSegmentAt(const ModelPoint& p, const ModelPoint& q, double t);
ModelPoint QuadraticBezierPoint(double t, const ModelPoint& a, const ModelPoint& b, const ModelPoint& c);
ModelPoint CubicBezierPoint(double t, const ModelPoint& a, const ModelPoint& b, const ModelPoint& c,
                            const ModelPoint& d);

// An index of a closed curve's n = last + 1 points brought into 0..last.
inline std::int32_t WrapCurveIndex(std::int32_t i, std::int32_t last) {
  const std::int32_t n = last + 1;
  if (n <= 0) return 0;
  i %= n;
  return i < 0 ? i + n : i;
}
// Everything of the work area freed, the smooth-curve operator's arrays included.
void FreeCurveWorkArea();

// Control points of one group: 2 for a Cubic, else 1.
std::int32_t CurveStep(std::int16_t curveType);
// Junction point of control segment i (its knot on the segment).
ModelPoint CurveJunction(std::int32_t i, bool closed);

// The control points must be in the work area. 1, or 0 without memory.
std::int16_t SetUpQuickCurveControls(bool hasStoredControls, const struct ObjectRecord* object,
                                     std::int32_t controlIndex, bool closed, std::int16_t curveType,
                                     std::int16_t context);
// The whole polyline and the section table. 1, or 0 after the failure was reported.
std::int16_t EvaluateQuickCurve(std::int16_t window, bool closed, std::int16_t context, std::int16_t curveType);
// After control points were inserted, deleted or all moved.
std::int16_t RefillQuickCurveControls(bool closed, std::int16_t curveType, std::int32_t editedIndex);
// first = last = -1 rebuilds every handle.
std::int16_t BuildTangentHandles(std::int16_t window, bool closed, std::int16_t context, std::int32_t first,
                                 std::int32_t last, std::int16_t curveType);
std::int16_t EvaluateCurveSections(std::int16_t window, bool closed, std::int16_t context, std::int16_t curveType,
                                   std::int32_t first, std::int32_t last);
// The control points an edit of the part code at index changes, with their old
// polyline points buffered (window positions included) for erasing.
std::int16_t CopyAffectedCurveSection(std::int16_t window, std::int16_t curveType, std::int16_t partCode, bool closed,
                                      std::int32_t index, std::int32_t* first, std::int32_t* last);
std::int16_t SpliceCurveSection(std::int16_t window, std::int16_t curveType, std::int32_t first, std::int32_t last);
void BuildControlMarks(bool closed, std::int16_t curveType);

// Room: n more elements after last (n <= 0: 10). 1, or 0 after reporting.
std::int16_t GrowControlMarks(std::int32_t last, std::int32_t n);
std::int16_t GrowKnotMarks(std::int32_t last, std::int32_t n);
std::int16_t GrowCurveKnots(std::int32_t last, std::int32_t n);
std::int16_t GrowCurveSections(std::int32_t last, std::int32_t n);
std::int16_t GrowCurveScreenPoints(std::int32_t last, std::int32_t n);
std::int16_t GrowSectionPolyline(std::int32_t last, std::int32_t n);
std::int16_t GrowSectionScreenPoints(std::int32_t last, std::int32_t n);
std::int16_t GrowSavedControlPoints(std::int32_t last, std::int32_t n);
std::int16_t EnsureKnotAndSectionRoom(std::int32_t last, std::int32_t n, std::int16_t curveType);
std::int16_t EnsureEditArrays(std::int32_t nControl, std::int32_t nPolyline);
std::int16_t EnsureControlPointRoom(std::int32_t last, std::int32_t n, std::int16_t curveType);
std::int16_t EnsurePolylineRoom(std::int32_t last, std::int32_t n);
std::int16_t EnsureSectionBufferRoom(std::int32_t last, std::int32_t n);
void FreeEditArrays();
void FreeCurveKnots();
void FreeCurveWeights();
