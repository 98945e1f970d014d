// Knot searches, B-spline evaluation, parameter intervals, the quadric
// evaluator tables and the start-up of the curved-surface modules, in the
// plain form the primitive layer needs until the evaluator modules are
// built: direct Cox-de Boor sums, no control-grid cache, and quadric tables
// whose routines leave their outputs as they are.
#include <cmath>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/surface_services.h"

namespace {

// Size of the stack arrays in Basis and PatchSums. Basis does no check of its own: EvaluationSpan
// turns away larger orders, so it has to succeed before Basis is called.
constexpr int kMaxOrder = 32;

bool gInitialised = false;
// Pool of interval records. It is null until LwInitCurvedSurfaces makes it, and the interval
// routines below draw from it and return to it.
LwFreeList* gPairList = nullptr;

// The tolerance grows with the operands, and the 1.0 keeps it from vanishing near zero: about 1e-5
// around 0, 3e-5 around 1 and 2e-3 around 100.
bool Equal(double a, double b) {
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * 1e-5;
}

// Values N[0..k-1] of the basis functions span-k+1 .. span of order k at t,
// and their first derivatives D (when asked); 0/0 counts as 0.
void Basis(int k, const float* knots, int span, double t, double* N, double* D) {
    // Keeps the order k - 1 values, which the derivatives need after N has been overwritten with
    // order k.
    double lower[kMaxOrder];
    // At order 1 only the function of the span itself is non-zero; each pass then adds one entry.
    // With knots 0 0 1 1, k = 2, span = 1 and t = 0.25, the pass for order 2 gives N = {0.75,
    // 0.25} and the derivatives come out as {-1, 1}.
    N[0] = 1.0;
    for (int order = 2; order <= k; ++order) {
        if (order == k)
            for (int r = 0; r < order - 1; ++r) lower[r] = N[r];
        // Functions span-order+1 .. span from those of order - 1, which
        // cover span-order+2 .. span.
        double next[kMaxOrder];
        for (int r = 0; r < order; ++r) {
            const int i = span - order + 1 + r;
            double value = 0.0;
            if (r > 0) {  // N(i, order-1) is entry r - 1
                const double denominator = double(knots[i + order - 1]) - knots[i];
                if (denominator != 0.0) value += (t - knots[i]) / denominator * N[r - 1];
            }
            if (r < order - 1) {  // N(i+1, order-1) is entry r
                const double denominator = double(knots[i + order]) - knots[i + 1];
                if (denominator != 0.0) value += (knots[i + order] - t) / denominator * N[r];
            }
            next[r] = value;
        }
        // Copied back only after the pass, because entry r is built from the old entries r - 1 and
        // r.
        for (int r = 0; r < order; ++r) N[r] = next[r];
    }
    if (!D) return;
    // Order 1 functions are constant, and lower was never filled for them.
    if (k < 2) {
        D[0] = 0.0;
        return;
    }
    // The derivative is (k - 1) times the difference of two neighbouring order k - 1 functions,
    // each divided by the width of its support. The end entries have only one such neighbour,
    // hence the tests on r.
    for (int r = 0; r < k; ++r) {
        const int i = span - k + 1 + r;
        double value = 0.0;
        if (r > 0) {
            const double denominator = double(knots[i + k - 1]) - knots[i];
            if (denominator != 0.0) value += lower[r - 1] / denominator;
        }
        if (r < k - 1) {
            const double denominator = double(knots[i + k]) - knots[i + 1];
            if (denominator != 0.0) value -= lower[r] / denominator;
        }
        D[r] = (k - 1) * value;
    }
}

// The span of t for evaluation: [k - 1, n - 1], or false outside the knots.
bool EvaluationSpan(int n, int k, const float* knots, double t, int* span) {
    // With n >= k the span found below keeps span - k + 1 at 0 or above and span at n - 1 or
    // below, so callers can index control points with it unchecked.
    if (k < 1 || k > kMaxOrder || n < k) return false;
    const double first = knots[k - 1], last = knots[n];
    // A t outside by no more than the tolerance is accepted but not clamped, so Basis extends the
    // end span's polynomial slightly.
    if (t < first && !Equal(t, first)) return false;
    if (t > last && !Equal(t, last)) return false;
    // At the end parameter the search backs over knots equal to the last one, to reach a span of
    // non-zero width: for k = 2, n = 3 and knots 0 0 1 1 1 it goes from 2 to 1. Elsewhere a t just
    // below a knot, within tolerance, already belongs to the span that starts there.
    int s = n - 1;
    if (Equal(t, last)) {
        while (s > k - 1 && Equal(knots[s], last)) --s;
    } else {
        while (s > k - 1 && !(knots[s] <= t || Equal(knots[s], t))) --s;
    }
    *span = s;
    return true;
}

// Sums of a patch's homogeneous points (and their u and v derivatives).
bool PatchSums(LwPatchSurface* patch, double u, double v, double h[4], double hu[4],
               double hv[4]) {
    // On failure the sums are left unset, so callers must test the result before they read them.
    if (!patch || patch->kind != kLwPatchBspline) return false;
    auto* b = static_cast<LwBsplineData*>(patch->kindData);
    int su, sv;
    if (!EvaluationSpan(b->nu, b->ku, b->uKnots, u, &su) ||
        !EvaluationSpan(b->nv, b->kv, b->vKnots, v, &sv))
        return false;
    double nu[kMaxOrder], du[kMaxOrder], nv[kMaxOrder], dv[kMaxOrder];
    Basis(b->ku, b->uKnots, su, u, nu, du);
    Basis(b->kv, b->vKnots, sv, v, nv, dv);
    const int pointer_form = (patch->flags & kLwPatchPointerForm) != 0;
    for (int c = 0; c < 4; ++c) h[c] = hu[c] = hv[c] = 0.0;
    for (int j = 0; j < b->kv; ++j) {
        // Control points lie in rows of nu, with u running fastest. For nu = 5, ku = kv = 3, su =
        // 3 and sv = 2, the point at j = 1, i = 2 is number 5 + 3 = 8.
        const long row = static_cast<long>(sv - b->kv + 1 + j) * b->nu;
        for (int i = 0; i < b->ku; ++i) {
            const float* p = LwControlPoint(patch->controlPoints, pointer_form, row + su - b->ku + 1 + i);
            // The fourth coordinate is read for plain patches too, so each control point must have
            // four floats.
            for (int c = 0; c < 4; ++c) {
                h[c] += nu[i] * nv[j] * p[c];
                hu[c] += du[i] * nv[j] * p[c];
                hv[c] += nu[i] * dv[j] * p[c];
            }
        }
    }
    return true;
}

// Each control point is three floats, the third being the weight; the sums stay homogeneous. A
// null curve or a t outside the knots gives false and leaves h unset.
bool CurveSums(const LwBsplineCurve2D* curve, double t, double h[3]) {
    int s;
    if (!curve || !EvaluationSpan(curve->n, curve->k, curve->knots, t, &s)) return false;
    double N[kMaxOrder];
    Basis(curve->k, curve->knots, s, t, N, nullptr);
    h[0] = h[1] = h[2] = 0.0;
    for (int r = 0; r < curve->k; ++r) {
        const float* p = curve->points + 3 * (s - curve->k + 1 + r);
        for (int c = 0; c < 3; ++c) h[c] += N[r] * p[c];
    }
    return true;
}

// Quadric tables whose routines leave their outputs untouched.
void NoParameters(LwQuadricSurface*, const float[3], float*, float*) {}
void NoPoint(LwQuadricSurface*, double, double, float[3]) {}
void NoDerivatives(LwQuadricSurface*, double, double, float[3], float[3], float[3]) {}
void NoBound(LwQuadricSurface*, const LiBound2D*, float[6]) {}
// One row per quadric, in the order of the getters below. NoPoint stands for both point and
// normal, which share a signature; members not listed take their default values.
const LwQuadricProcedures kQuadricTables[6] = {
    {NoParameters, NoPoint, NoPoint, NoDerivatives, NoBound},
    {NoParameters, NoPoint, NoPoint, NoDerivatives, NoBound},
    {NoParameters, NoPoint, NoPoint, NoDerivatives, NoBound},
    {NoParameters, NoPoint, NoPoint, NoDerivatives, NoBound},
    {NoParameters, NoPoint, NoPoint, NoDerivatives, NoBound},
    {NoParameters, NoPoint, NoPoint, NoDerivatives, NoBound},
};

}  // namespace

// ---- Knots ----

int LwFindKnotSpan(int n, int k, const float* knots, double t, int* span) {
    // Stricter than the evaluators, which accept n == k. *span is written only when the result is
    // 1.
    if (k >= n) return 0;
    return EvaluationSpan(n, k, knots, t, span) ? 1 : 0;
}

// Steps from the run of equal knots holding *index to the next run of at least `multiplicity`
// knots, and reports that run's last index. For knots 0 0 0 1 2 2 3 3 3 from index 0, multiplicity
// 1 gives index 3 and multiplicity 2 gives index 5. On 0, *index is unchanged and *value is the
// last knot.
int LwNextDistinctKnot(int n, int k, const float* knots, int multiplicity, int* index,
                       float* value) {
    const int total = n + k;
    if (*index < 0 || *index >= total) {
        *value = knots[total - 1];
        return 0;
    }
    int i = *index;
    const double here = knots[i];
    while (i < total && Equal(knots[i], here)) ++i;
    while (i < total) {
        int end = i;
        while (end + 1 < total && Equal(knots[end + 1], knots[i])) ++end;
        if (end == total - 1) break;  // the run at the end is never reported
        if (end - i + 1 >= multiplicity) {
            *index = end;
            *value = knots[end];
            return 1;
        }
        i = end + 1;
    }
    *value = knots[total - 1];
    return 0;
}

// The mirror search, which also reports the last index of a run. Unlike the forward search it does
// report the run at its far end: for 0 0 0 1 2 2 3 3 3, index 3 leads to index 2, and only a
// further call returns 0, with the first knot in *value.
int LwPreviousDistinctKnot(int n, int k, const float* knots, int multiplicity, int* index,
                           float* value) {
    const int total = n + k;
    if (*index < 0 || *index >= total) {
        *value = knots[0];
        return 0;
    }
    int i = *index;
    const double here = knots[i];
    while (i >= 0 && Equal(knots[i], here)) --i;
    while (i >= 0) {
        int start = i;
        while (start - 1 >= 0 && Equal(knots[start - 1], knots[i])) --start;
        if (i - start + 1 >= multiplicity) {
            *index = i;
            *value = knots[i];
            return 1;
        }
        i = start - 1;
    }
    *value = knots[0];
    return 0;
}

// A knot repeated k - 1 times lowers an order k spline to mere positional continuity, so a corner
// is possible there; for order 4 that takes three equal knots. A negative index yields the first
// knot, where LwNextDistinctKnot would yield the last.
int LwNextBreakKnot(int n, int k, const float* knots, int* index, float* value) {
    if (*index < 0) {
        *value = knots[0];
        return 0;
    }
    return LwNextDistinctKnot(n, k, knots, k - 1, index, value);
}

// ---- Evaluators ----

int LwBsplineCurvePoint2D(const LwBsplineCurve2D* curve, double t, float* x, float* y) {
    double h[3];
    if (!CurveSums(curve, t, h)) return 0;
    *x = static_cast<float>(h[0]);
    *y = static_cast<float>(h[1]);
    return 1;
}

// The point is returned undivided: the caller divides x and y by w.
int LwRationalBsplineCurvePoint2D(const LwBsplineCurve2D* curve, double t, float* x, float* y,
                                  float* w) {
    double h[3];
    if (!CurveSums(curve, t, h)) return 0;
    *x = static_cast<float>(h[0]);
    *y = static_cast<float>(h[1]);
    *w = static_cast<float>(h[2]);
    return 1;
}

int LwBsplinePatchPoint(LwPatchSurface* patch, double u, double v, float point[3]) {
    double h[4], hu[4], hv[4];
    if (!PatchSums(patch, u, v, h, hu, hv)) return 0;
    for (int c = 0; c < 3; ++c) point[c] = static_cast<float>(h[c]);
    return 1;
}

// Returns homogeneous coordinates, whereas the rational derivative routine below divides its point
// by the weight.
int LwRationalBsplinePatchPoint(LwPatchSurface* patch, double u, double v, float point[4]) {
    double h[4], hu[4], hv[4];
    if (!PatchSums(patch, u, v, h, hu, hv)) return 0;
    for (int c = 0; c < 4; ++c) point[c] = static_cast<float>(h[c]);
    return 1;
}

int LwBsplinePatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                              float dPdu[3], float dPdv[3]) {
    double h[4], hu[4], hv[4];
    if (!PatchSums(patch, u, v, h, hu, hv)) return 0;
    for (int c = 0; c < 3; ++c) {
        point[c] = static_cast<float>(h[c]);
        dPdu[c] = static_cast<float>(hu[c]);
        dPdv[c] = static_cast<float>(hv[c]);
    }
    return 1;
}

int LwRationalBsplinePatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                                      float dPdu[3], float dPdv[3]) {
    double h[4], hu[4], hv[4];
    // A zero weight has no finite point, so it fails before the divisions.
    if (!PatchSums(patch, u, v, h, hu, hv) || h[3] == 0.0) return 0;
    for (int c = 0; c < 3; ++c) {
        // Quotient rule for P = h / w: P' = (h' - P w') / w. With h = 2, w = 2, h' = 3 and w' = 1,
        // P is 1 and P' is (3 - 1) / 2 = 1.
        const double p = h[c] / h[3];
        point[c] = static_cast<float>(p);
        dPdu[c] = static_cast<float>((hu[c] - p * hu[3]) / h[3]);
        dPdv[c] = static_cast<float>((hv[c] - p * hv[3]) / h[3]);
    }
    return 1;
}

int LwBezierPatchPoint(LwPatchSurface*, double, double, float[3]) {
    return 0;
}

int LwRationalBezierPatchPoint(LwPatchSurface*, double, double, float[4]) {
    return 0;
}

int LwBezierPatchDerivatives(LwPatchSurface*, double, double, float[3], float[3], float[3]) {
    return 0;
}

int LwRationalBezierPatchDerivatives(LwPatchSurface*, double, double, float[3], float[3],
                                     float[3]) {
    return 0;
}

void LwReleaseBsplineGridCache() {}

void LwForgetBsplineGridCache() {}

// ---- Parameter intervals ----

int LwAddParameterInterval(LwLinkList* list, double a, double b) {
    // When no record can be had the list stays as it was and 0 is returned. The ends are stored as
    // given, so the caller supplies a <= b.
    auto* pair = static_cast<LwParameterInterval*>(LwFreeListGet(gPairList));
    if (!pair) return 0;
    pair->start = static_cast<float>(a);
    pair->end = static_cast<float>(b);
    LwLinkListAppend(list, pair);
    return 1;
}

// Both ends count as inside, with the tolerance of Equal, so a t slightly beyond an end still
// matches.
int LwInParameterIntervals(const LwLinkList* list, double t) {
    for (auto* pair = static_cast<LwParameterInterval*>(list->first); pair; pair = pair->next)
        if ((pair->start < t && t < pair->end) || Equal(t, pair->start) || Equal(t, pair->end))
            return 1;
    return 0;
}

// Narrows each interval to [a, b], reusing its record; the result tells whether any interval is
// left.
int LwClipParameterIntervals(LwLinkList* list, double a, double b) {
    LwLinkList kept;
    LwLinkListClear(&kept);
    while (auto* pair = static_cast<LwParameterInterval*>(LwLinkListPop(list))) {
        const double start = pair->start > a ? double(pair->start) : a;
        const double end = pair->end < b ? double(pair->end) : b;
        // Touching intervals survive as a single point: [0, 0.5] clipped to [0.5, 1] becomes [0.5,
        // 0.5], while clipping to [0.6, 1] drops it and returns its record to the pool.
        if (start > end) {
            LwFreeListPut(gPairList, pair);
            continue;
        }
        pair->start = static_cast<float>(start);
        pair->end = static_cast<float>(end);
        LwLinkListAppend(&kept, pair);
    }
    *list = kept;
    return list->count > 0 ? 1 : 0;
}

// Leaves the list empty. The records go back to gPairList, so this has to run before
// LwTermCurvedSurfaces clears that pointer.
void LwFreeParameterIntervals(LwLinkList* list) {
    while (void* pair = LwLinkListPop(list)) LwFreeListPut(gPairList, pair);
}

// ---- Quadric evaluator tables ----

const LwQuadricProcedures* LwGetDiskProcedures() { return &kQuadricTables[0]; }
const LwQuadricProcedures* LwGetSphereProcedures() { return &kQuadricTables[1]; }
const LwQuadricProcedures* LwGetCylinderProcedures() { return &kQuadricTables[2]; }
const LwQuadricProcedures* LwGetConeProcedures() { return &kQuadricTables[3]; }
const LwQuadricProcedures* LwGetParaboloidProcedures() { return &kQuadricTables[4]; }
const LwQuadricProcedures* LwGetTorusProcedures() { return &kQuadricTables[5]; }

// ---- Start-up of the curved-surface modules ----

void LwInitCurvedSurfaces() {
    // Repeated calls do nothing until LwTermCurvedSurfaces resets the flag.
    if (gInitialised) return;
    gPairList = LwNewFreeList("parameter_pair", sizeof(LwParameterInterval));
    LwInitTransforms();
    LwInitCurves2D();
    LwInitQuadrics();
    LwInitPatches();
    gInitialised = true;
}

// The transforms are started first and ended last, around the other modules. Clearing the flag
// lets a later LwInitCurvedSurfaces build everything again, including a new pool.
void LwTermCurvedSurfaces() {
    LwTermCurves2D();
    LwTermQuadrics();
    LwTermPatches();
    LwTermTransforms();
    gPairList = nullptr;
    gInitialised = false;
}
