// Controlled curves (C-curves): a line whose points are the samples of a NURBS,
// B-spline, Bezier or quick curve kept in its control record, and the Smooth Curve
// tool that makes them. The same machinery smooths the rows (direction 0) and the
// columns (direction 1) of a controlled mesh; direction 2 is a curve.
//
// Curve types: 0 straight, 1 NURBS, 2 B-Spline, 3 Bezier, 4 Broken Bezier, 5 Continuous
// Bezier, 6-10 the quick kinds (quickcurves.h). Families: 1, 2, 3 (types 3-5), 4 (6-10).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "tools/edit/quickcurves.h"

struct ObjectRecord;

// The work state every controlled-curve and controlled-mesh routine shares. Its arrays
// are the curve work area's: the samples are the polyline the quick curves fill.
struct CurveWork {
  CurveArray<double>& knots;
  CurveArray<double>& weights;
  CurveArray<ModelPoint>& controlPoints;
  CurveArray<ModelPoint>& curvePoints;
  CurveArray<ModelPoint>& inputPoints;
  std::int32_t degree;
  std::int32_t pointCount;
  std::uint8_t family;
};
extern CurveArray<ModelPoint> gCurveInputPoints;
extern CurveWork gCurveWork;

std::uint8_t CurveFamily(std::int16_t curveType);

// Room: n more after last (n <= 0: 10), in tens. 1, or 0 after ReportMemoryError(1060, 31).
std::int16_t GrowControlPointWork(std::int32_t last, std::int32_t n);
std::int16_t GrowCurvePointWork(std::int32_t last, std::int32_t n);
std::int16_t GrowInputPointWork(std::int32_t last, std::int32_t n);
// Other names the quick curves use for the same growers.
std::int16_t GrowCurveControlPoints(std::int32_t last, std::int32_t n);
std::int16_t GrowCurvePolyline(std::int32_t last, std::int32_t n);
std::int16_t GrowTangentHandles(std::int32_t last, std::int32_t n);
void FreeControlPointWork();
void FreeCurvePointWork();
void FreeKnotWork();
void FreeWeightWork();

// 1, or 0 after the message (N.5, N.6) or the memory report.
std::int16_t PrepareCurveWeights(bool hasControl, const ObjectRecord* object, std::int32_t record,
                                 std::int16_t direction);
std::int16_t PrepareCurveKnots(bool hasControl, const ObjectRecord* object, std::int32_t record, bool closed,
                               std::int16_t reserved, std::int16_t direction);
// Samples first..last of the B-spline or NURBS in the work (the sample array must
// have room). 1, or 0 after N.5 or N.6.
std::int16_t EvaluateBSplineCurve(bool closed, std::int32_t first, std::int32_t last);
std::int16_t EvaluateBezierCurve(bool closed, std::int16_t curveType);
// Cox-de Boor over the work's knots; a zero denominator's factor is 1.
double BSplineBasis(std::int32_t i, std::int32_t p, double u);
double RationalBasis(std::int32_t i, std::int32_t p, double u);
void SyncPeriodicKnots(std::int32_t knot, bool side);

std::int16_t LoadControlPoints(const ObjectRecord* object, std::int32_t index, bool fromControlRecord);
std::int16_t LoadCurvePoints(const ObjectRecord* object, std::int32_t outline);

// The work's knots (types 1, 2, 6, 7) and weights (1, 2), and its control points when
// asked, into the record. 1, or 0 after ReportMemoryError(1111, count).
std::int16_t FillControlRecordFromWork(struct ControlRecord* record, std::int16_t curveType, bool withControlPoints);
std::int32_t StoreControlledCurve(std::int16_t window, std::int32_t object, bool closed, std::int16_t curveType,
                                  std::int16_t direction);
std::int32_t StoreStraightControlledLine(std::int16_t window, std::int32_t object);

// A non-negative value, or -1 after the failure was reported.
std::int32_t BuildControlledCurve(std::int16_t window, std::int32_t object, std::int32_t index,
                                  std::int16_t curveType, bool closed, std::int16_t reserved, double interval,
                                  std::int16_t direction, bool hasControl, bool fromControlRecord, bool edit);

// The Smooth Curve tool (343): 1 when it ran to the end.
std::int16_t SmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The drawing helpers the quick curves share: a diamond around (h, v), the polyline
// projected and drawn, the polyline through stored screen points, the control polygon.
void DrawDiamondMarker(std::int32_t h, std::int32_t v, std::int16_t half, bool filled);
void DrawCurvePolyline(std::int16_t window, bool closed);
void RedrawStoredCurvePolyline(std::int32_t last, bool closed);
void DrawControlPolygonSolid(bool closed);
