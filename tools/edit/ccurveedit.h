// The control-point edit of NURBS, B-spline and Bezier curves: the user drags control
// points and control segments, slides knot markers along the control polygon, drags
// weight handles (NURBS), deletes points (Shift) and inserts them (Option), all in XOR
// feedback over the window; the curve is evaluated again after every change. It works
// on the curve work state (ccurve.h) that the caller loaded, evaluated and stores.
//
// Hit states: -1 nothing, 0 control point, 1 knot marker, 2 weight handle, 3 control
// segment, 4 delete a point, 5 insert after a point, 6 insert on a segment.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

// 1 when the user finished, 0 when cancelled or memory ran out.
std::int16_t EditCurveControlPoints(std::int16_t window, std::int32_t object, bool closed, std::int16_t reserved,
                                    double interval, std::int16_t curveType, bool hasControl, std::int16_t direction);

// The handles of the work's curve, placed and projected into the window: control
// handles, knot markers (families 1, 2) and weight handles (NURBS). 1, or 0 without memory.
std::int16_t PlaceCurveEditHandles(std::int16_t window, bool closed, std::int16_t curveType);
// arrays: 3 NURBS, 2 B-spline, 1 Bezier. keys from GetKeys. The hit state.
std::int16_t HitTestCurveHandles(std::int16_t window, bool closed, std::int32_t* index, std::int16_t arrays,
                                 std::int32_t h, std::int32_t v, const KeyMap keys, std::int16_t previous);
// The knot's new value after its marker moved to arc length s along the control polygon,
// kept between its neighbours.
double AdjustKnotByDrag(std::int32_t knot, double arcLength);
// Deletes control point i (beeps and answers -1 when the curve cannot lose one); inserts
// the point after i. 1 done, 0 without memory.
std::int16_t DeleteCurveEditPoint(std::int32_t i, std::int16_t curveType);
std::int16_t InsertCurveEditPoint(std::int32_t after, const ModelPoint& point, std::int16_t curveType, bool closed);
// The work's samples again for its family. 1, or 0 after the failure was reported.
std::int16_t ReevaluateEditedCurve(bool closed, std::int16_t curveType);
// A control point's class for its weight handle (NURBS): 0 ordinary, 1 followed by a
// coincident point, 2 on its predecessor (within 1e-7 in each coordinate), 3 in a
// collinear run; with the neighbours its handle is placed from.
struct CurvePointClass {
  std::int32_t kind;
  std::int32_t previous;
  std::int32_t next;
};
// Classes the work's control points (the predecessor of point 0 is the last point).
void ClassifyControlPoints(bool closed);
// The class of point i as the handles were last placed, or null.
const CurvePointClass* CurveEditPointClass(std::int32_t i);
// The window position of a handle (kind 0 control, 1 knot, 2 weight).
Point CurveEditHandlePosition(std::int16_t kind, std::int32_t i);
double WeightHandleScale(double factor);
// Shows an edit loop's new action state: its cursor (state >= 0) or the tool's, and the prompt.
void ShowEditActionState(std::int16_t state, std::int16_t cursor);
