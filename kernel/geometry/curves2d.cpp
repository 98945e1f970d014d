// 2-D curves of a primitive's parameter plane.
#include <cmath>
#include <cstring>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/surface_services.h"
#include "kernel/hooks.h"

namespace {

// Makes, evaluates and releases counted curves in a (u, v) parameter plane. Each create function
// takes a kind record and a curve record from free lists and joins them through a procedure table,
// whose pointAt entry evaluates the curve. LwInitCurves2D must run before a create function,
// because the records come from the lists it makes. A B-spline or polyline starts with one
// interval holding its parameter range; a line starts with none. Release goes back through the
// table to free what the kind record owns.
bool gInitialised = false;
LwFreeList* gCurveList = nullptr;
LwFreeList* gLineList = nullptr;
LwFreeList* gBsplineList = nullptr;
LwFreeList* gPolylineList = nullptr;

// The direction is used at its given length, so t counts multiples of it and not distance: start x
// 1, direction x 2 and t 1.5 give x 4. No interval is checked.
int LinePoint(LwCurve2D* curve, double t, float* x, float* y) {
    auto* line = static_cast<LwLine2D*>(curve->kindData);
    *x = static_cast<float>(line->start[0] + t * line->direction[0]);
    *y = static_cast<float>(line->start[1] + t * line->direction[1]);
    return 1;
}

int BsplinePoint(LwCurve2D* curve, double t, float* x, float* y) {
    auto* data = static_cast<LwBsplineCurve2D*>(curve->kindData);
    if (!data->rational) return LwBsplineCurvePoint2D(data, t, x, y);
    float hx, hy, w;
    // The rational evaluator returns X and Y still multiplied by W, hence the division below: X 6
    // with W 2 is x 3. A W of zero has no finite point, so the call fails and leaves x and y as
    // they were.
    if (!LwRationalBsplineCurvePoint2D(data, t, &hx, &hy, &w) || w == 0.0f) return 0;
    *x = hx / w;
    *y = hy / w;
    return 1;
}

int PolylinePoint(LwCurve2D* curve, double t, float* x, float* y) {
    // The parameter counts points: t 0 is the first and n - 1 the last, matching the interval that
    // LwCreatePiecewiseCurve2D adds.
    if (!LwInParameterIntervals(&curve->intervals, t)) return 0;
    auto* polyline = static_cast<LwPolyline2D*>(curve->kindData);
    const float* p = polyline->points;
    const int n = polyline->n;
    const long i = static_cast<long>(t);  // toward zero; within the intervals, 0 .. n - 1
    // The two end cases keep the indices inside the array. The last point has no successor to
    // blend with, and a polyline of one point lands in the second case at t 0.
    if (i < 0) {
        *x = p[0];
        *y = p[1];
    } else if (i >= n - 1) {
        *x = p[2 * (n - 1)];
        *y = p[2 * (n - 1) + 1];
    } else {
        // f is the fraction of the way from point i to point i + 1: t 2.25 gives i 2 and f 0.25, a
        // quarter of the way from point 2 to point 3.
        const double f = t - static_cast<double>(i);
        *x = static_cast<float>(p[2 * i] + f * (p[2 * i + 2] - p[2 * i]));
        *y = static_cast<float>(p[2 * i + 1] + f * (p[2 * i + 3] - p[2 * i + 1]));
    }
    return 1;
}

void FreeLine(LwCurve2D* curve) {
    LwFreeListPut(gLineList, curve->kindData);
}

void FreeBspline(LwCurve2D* curve) {
    auto* data = static_cast<LwBsplineCurve2D*>(curve->kindData);
    LwFreeRenderMemory(data->knots);
    LwFreeRenderMemory(data->points);
    LwFreeListPut(gBsplineList, data);
}

void FreePolyline(LwCurve2D* curve) {
    auto* polyline = static_cast<LwPolyline2D*>(curve->kindData);
    LwFreeRenderMemory(polyline->points);
    // The polyline holds a reference to its underlying curve. LwReleaseCurve2D accepts null, so no
    // test is needed.
    LwReleaseCurve2D(polyline->underlying);
    LwFreeListPut(gPolylineList, polyline);
}

const char* NameLine() { return "line_2d"; }
const char* NameBspline() { return "bspline_curve_2d"; }
const char* NamePolyline() { return "piecewise_curve_2d"; }

const LwCurve2DProcedures kLineRow = {NameLine, nullptr, nullptr, LinePoint,
                                      nullptr,  nullptr, FreeLine};
const LwCurve2DProcedures kBsplineRow = {NameBspline, nullptr, nullptr, BsplinePoint,
                                         nullptr,     nullptr, FreeBspline};
const LwCurve2DProcedures kPolylineRow = {NamePolyline, nullptr, nullptr, PolylinePoint,
                                          nullptr,      nullptr, FreePolyline};

}  // namespace

void LwInitCurves2D() {
    if (gInitialised) return;
    gCurveList = LwNewFreeList("curve2d", sizeof(LwCurve2D));
    gLineList = LwNewFreeList("line_2d", sizeof(LwLine2D));
    gBsplineList = LwNewFreeList("bspline_curve_2d", sizeof(LwBsplineCurve2D));
    gPolylineList = LwNewFreeList("piecewise_curve_2d", sizeof(LwPolyline2D));
    gInitialised = true;
}

// Drops the list pointers without freeing the lists; clearing the flag lets the next
// LwInitCurves2D make new ones.
void LwTermCurves2D() {
    gCurveList = gLineList = gBsplineList = gPolylineList = nullptr;
    gInitialised = false;
}

// Takes over kind_data only on success; on null the caller must give it back, as the create
// functions do. The count starts at 0, which LwReleaseCurve2D treats like 1.
LwCurve2D* LwNewCurve2D(int kind, const LwCurve2DProcedures* procedures, void* kind_data) {
    auto* curve = static_cast<LwCurve2D*>(LwFreeListGet(gCurveList));
    if (!curve) return nullptr;
    curve->procedures = procedures;
    curve->kindData = kind_data;
    LwLinkListClear(&curve->intervals);
    curve->kind = static_cast<uint8_t>(kind);
    curve->refCount = 0;
    return curve;
}

LwCurve2D* LwCreateLine2D(const float start[2], const float direction[2]) {
    auto* line = static_cast<LwLine2D*>(LwFreeListGet(gLineList));
    if (!line) return nullptr;
    line->start[0] = start[0];
    line->start[1] = start[1];
    line->direction[0] = direction[0];
    line->direction[1] = direction[1];
    LwCurve2D* curve = LwNewCurve2D(kLwCurveLine, &kLineRow, line);
    if (!curve) LwFreeListPut(gLineList, line);
    return curve;
}

LwCurve2D* LwCreateBsplineCurve2D(int n, int k, const float* knots, double t_start, double t_end,
                                  const float* points, int rational) {
    if (n <= 0 || k <= 0) return nullptr;
    auto* data = static_cast<LwBsplineCurve2D*>(LwFreeListGet(gBsplineList));
    if (!data) return nullptr;
    data->rational = rational ? 1 : 0;
    data->n = n;
    data->k = k;
    data->tStart = static_cast<float>(t_start);
    data->tEnd = static_cast<float>(t_end);
    data->knots = LwDuplicateFloats(n + k, knots);
    data->points = static_cast<float*>(
        LwAllocateRenderMemory(static_cast<long>(n) * 3 * sizeof(float)));
    LwCurve2D* curve = data->knots && data->points ? LwNewCurve2D(kLwCurveBspline, &kBsplineRow, data)
                                                   : nullptr;
    if (curve) {
        for (long i = 0; i < n; ++i) {
            data->points[3 * i] = points[3 * i];
            data->points[3 * i + 1] = points[3 * i + 1];
            // Points are stored as triples in both cases; a non-rational curve ignores the
            // caller's third value and gets weight 1.
            data->points[3 * i + 2] = rational ? points[3 * i + 2] : 1.0f;
        }
        // The interval spans the whole knot array, not t_start to t_end: with n 4 and k 4 there
        // are 8 knots, and it runs from knot 0 to knot 7.
        if (LwAddParameterInterval(&curve->intervals, data->knots[0], data->knots[n + k - 1]))
            return curve;
        // The curve record goes back directly and not through LwReleaseCurve2D, which would free
        // the kind data that the lines below free as well.
        LwFreeListPut(gCurveList, curve);
    }
    LwFreeRenderMemory(data->knots);
    LwFreeRenderMemory(data->points);
    LwFreeListPut(gBsplineList, data);
    return nullptr;
}

// On success the new curve takes over the caller's reference to underlying, which FreePolyline
// later releases; the points are copied.
LwCurve2D* LwCreatePiecewiseCurve2D(int n, const float* points, LwCurve2D* underlying) {
    if (n <= 0) return nullptr;
    auto* polyline = static_cast<LwPolyline2D*>(LwFreeListGet(gPolylineList));
    if (!polyline) return nullptr;
    polyline->n = n;
    polyline->points = LwDuplicateFloats(2 * n, points);
    polyline->underlying = underlying;
    LwCurve2D* curve =
        polyline->points ? LwNewCurve2D(kLwCurvePolyline, &kPolylineRow, polyline) : nullptr;
    if (curve) {
        if (LwAddParameterInterval(&curve->intervals, 0.0, n - 1)) return curve;
        LwFreeListPut(gCurveList, curve);
    }
    // Refused: the caller keeps its underlying curve.
    LwFreeRenderMemory(polyline->points);
    LwFreeListPut(gPolylineList, polyline);
    return nullptr;
}

void LwReleaseCurve2D(LwCurve2D* curve) {
    if (!curve || curve->refCount < 0) return;
    // A count of 0 or 1 means the last holder: a count of 2 drops to 1 and the curve lives on, and
    // the next release frees it.
    if (curve->refCount > 1) {
        curve->refCount--;
        return;
    }
    // The kind's procedure runs first, while kindData is still in place. The -1 set afterwards is
    // the mark that the test at the top turns away.
    curve->procedures->freeKindData(curve);
    LwFreeParameterIntervals(&curve->intervals);
    curve->refCount = -1;
    LwFreeListPut(gCurveList, curve);
}

int LwGetCurve2DOrder(const LwCurve2D* curve) {
    switch (curve->kind) {
    case kLwCurveLine:
    case kLwCurvePolyline:
        return 2;
    case kLwCurveBspline:
        return static_cast<const LwBsplineCurve2D*>(curve->kindData)->k;
    // These kinds have no name in LwCurve2DKind, yet they report order 3.
    case 1:
    case 2:
    case 3:
    case 4:
        return 3;
    default:
        return 0;
    }
}

int LwGetCurve2DControlCount(const LwCurve2D* curve) {
    if (curve->kind != kLwCurveBspline) return 0;
    return static_cast<const LwBsplineCurve2D*>(curve->kindData)->n;
}

int LwNextCurve2DBreakKnot(const LwCurve2D* curve, int* index, float* value) {
    if (curve->kind != kLwCurveBspline) return 0;
    auto* data = static_cast<const LwBsplineCurve2D*>(curve->kindData);
    return LwNextContinuityBreak(data->n, data->k, data->knots, index, value);
}

void LwGetCurve2DPolyline(const LwCurve2D* curve, int* n, float** points) {
    // For any other kind points is left untouched, so callers must look at n first. A polyline's
    // array stays owned by the curve and must not be freed by the caller.
    if (curve->kind != kLwCurvePolyline) {
        *n = 0;
        return;
    }
    auto* polyline = static_cast<const LwPolyline2D*>(curve->kindData);
    *n = polyline->n;
    *points = polyline->points;
}

void LwGetCurve2DBound(const LwCurve2D* curve, LiBound2D* rect) {
    if (curve->kind != kLwCurveBspline) return;
    auto* data = static_cast<const LwBsplineCurve2D*>(curve->kindData);
    // The limits start inverted so that the first control point sets all four. The box encloses
    // the control points, not sampled curve points; if no point counts, the inverted limits are
    // passed on.
    float umin = 1e20f, umax = -1e20f, vmin = 1e20f, vmax = -1e20f;
    for (long i = 0; i < data->n; ++i) {
        float x = data->points[3 * i], y = data->points[3 * i + 1];
        if (data->rational) {
            const float w = data->points[3 * i + 2];
            if (w == 0.0f) continue;  // a point at infinity bounds nothing
            x /= w;
            y /= w;
        }
        if (x < umin) umin = x;
        if (x > umax) umax = x;
        if (y < vmin) vmin = y;
        if (y > vmax) vmax = y;
    }
    LwSetParameterRect(rect, umin, vmin, umax, vmax);
}
