// B-spline curves and patches: knot spans, Cox-de Boor basis values,
// break-knot searches and the evaluation of points and first derivatives.
// Parameters outside the knots, or spans outside [k - 1, n - 1], are
// refused with 0 and untouched outputs, never read past the arrays.
#include "kernel/geometry/bspline.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {

// Orders up to this use stack buffers; higher orders take blocks from the
// memory hook.
constexpr int kStackOrder = 32;

bool Equal(double a, double b) {
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * 1e-5;
}

// The control points the patch evaluators read: a patch's own block, or
// a contiguous copy of a pointer-form grid kept for the last such patch.
struct GridCache {
    const LwPatchSurface* patch;
    const void* holder;
    float* grid;  // owned copy, freed when replaced
};
GridCache gCache = {nullptr, nullptr, nullptr};

const float* PatchPoints(LwPatchSurface* patch) {
    if (!patch->controlPoints) return nullptr;
    if (!(patch->flags & kLwPatchPointerForm)) return LwControlBlockPoints(patch->controlPoints);
    if (gCache.patch == patch && gCache.holder == patch->controlPoints && gCache.grid)
        return gCache.grid;
    LwFreeRenderMemory(gCache.grid);
    gCache.grid = LwCopyPatchControlGrid(patch);
    gCache.patch = gCache.grid ? patch : nullptr;
    gCache.holder = gCache.grid ? patch->controlPoints : nullptr;
    return gCache.grid;
}

// Basis values of order m at span s into b[0..m-1]: N(s - m + 1 .. s, m).
// The span must satisfy s >= m - 1 and s + m <= n + k (checked by callers).
void BasisInto(const float* knots, int s, double t, int m, double* b) {
    for (int i = 0; i < m; i++) b[i] = 0;
    b[m - 1] = 1;
    for (int j = 2; j <= m; j++) {
        double left = 0;  // the left factor of the current entry
        for (int idx = 0; idx < j; idx++) {
            int e = m - j + idx;
            double value = left * b[e];
            if (idx < j - 1) {
                int r = idx + 1;
                double denominator = double(knots[s + r]) - knots[s - j + 1 + r];
                double right =
                    std::fabs(denominator) < 1e-10 ? 0 : (knots[s + r] - t) / denominator;
                value += right * b[e + 1];
                left = 1 - right;
                if (std::fabs(denominator) < 1e-10) left = 0;
            }
            b[e] = value;
        }
    }
}

// Raises the k - 1 values of order k - 1 at span s to the k values of
// order k.
void RaiseInto(const float* knots, int s, double t, int k, const double* lower, double* b) {
    b[0] = 0;
    for (int i = 1; i < k; i++) b[i] = lower[i - 1];
    double left = 0;
    for (int idx = 0; idx < k; idx++) {
        double value = left * b[idx];
        if (idx < k - 1) {
            int r = idx + 1;
            double denominator = double(knots[s + r]) - knots[s - k + 1 + r];
            double right = std::fabs(denominator) < 1e-10 ? 0 : (knots[s + r] - t) / denominator;
            value += right * b[idx + 1];
            left = std::fabs(denominator) < 1e-10 ? 0 : 1 - right;
        }
        b[idx] = value;
    }
}

bool ValidSpan(int n, int k, int s) {
    return k >= 1 && n >= k && s >= k - 1 && s <= n - 1;
}

// A basis buffer on the stack, or from the memory hook for high orders.
struct Buffer {
    double local[kStackOrder];
    double* values;
    explicit Buffer(int size) {
        values = size <= kStackOrder
                     ? local
                     : static_cast<double*>(LwAllocateRenderMemory(long(size) * sizeof(double)));
    }
    ~Buffer() {
        if (values != local) LwFreeRenderMemory(values);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

// Spans and basis values of point evaluations, remembered per thread: a
// decomposition measures points along shared parameter lines, so the same
// parameters come back again and again. An entry keeps the knot vector it
// was made from and is taken only while that matches.
struct RememberedBasis {
    const float* knots = nullptr;
    int n = 0, k = 0;
    std::uint64_t t = 0;
    int span = -1;
    float knotCopy[16];
    double values[8];
};

// The valid span at t and the order-k basis values there; false when the
// span is not valid.
bool PointBasis(int n, int k, const float* knots, double t, int* span, double* values) {
    const bool rememberable = knots && k >= 1 && k <= 8 && n >= 1 && n + k <= 16;
    RememberedBasis* entry = nullptr;
    std::uint64_t bits = 0;
    if (rememberable) {
        static thread_local RememberedBasis cache[64];
        std::memcpy(&bits, &t, sizeof bits);
        const std::uint64_t key = bits ^ reinterpret_cast<std::uintptr_t>(knots);
        entry = &cache[(key * 0x9E3779B97F4A7C15ull) >> 58];
        if (entry->knots == knots && entry->n == n && entry->k == k && entry->t == bits &&
            std::memcmp(entry->knotCopy, knots, sizeof(float) * (n + k)) == 0) {
            *span = entry->span;
            std::memcpy(values, entry->values, sizeof(double) * k);
            return true;
        }
    }
    const int s = LwFindKnotSpan(n, k, knots, t);
    if (!ValidSpan(n, k, s)) return false;
    BasisInto(knots, s, t, k, values);
    *span = s;
    if (entry) {
        entry->knots = knots;
        entry->n = n;
        entry->k = k;
        entry->t = bits;
        entry->span = s;
        std::memcpy(entry->knotCopy, knots, sizeof(float) * (n + k));
        std::memcpy(entry->values, values, sizeof(double) * k);
    }
    return true;
}

// Sums of a patch at (u, v): the homogeneous point and, when asked, the
// derivative sums (without the order factors).
struct PatchSums {
    double h[4];
    double hu[4];
    double hv[4];
    int ku, kv;
};

// The first `components` sums of the homogeneous point over the control
// points of spans iu..su and iv..sv (every other sum cleared).
template <int components>
void SumPoint(const float* points, int nu, int iu, int su, const double* bu, int iv, int sv,
              const double* bv, PatchSums* out) {
    for (int c = 0; c < 4; c++) out->h[c] = out->hu[c] = out->hv[c] = 0;
    for (int j = iv; j <= sv; j++) {
        const double wv = bv[j - iv];
        const float* row = points + 4L * j * nu;
        for (int i = iu; i <= su; i++) {
            const double w = bu[i - iu] * wv;
            const float* p = row + 4 * i;
            if constexpr (components == 3) {
                // Unrolled for the points alone (the derivative sums keep
                // their loop).
#pragma GCC unroll 3
                for (int c = 0; c < 3; c++) out->h[c] += w * p[c];
            } else {
                for (int c = 0; c < components; c++) out->h[c] += w * p[c];
            }
        }
    }
}

// `components` of the homogeneous point are summed (3: the weight is not
// needed); the derivative sums take all four.
bool SumPatch(LwPatchSurface* patch, double u, double v, bool derivatives, PatchSums* out,
              int components = 4) {
    if (!patch || patch->kind != kLwPatchBspline || !patch->kindData) return false;
    auto* b = static_cast<const LwBsplineData*>(patch->kindData);
    const int nu = b->nu, ku = b->ku, nv = b->nv, kv = b->kv;
    if (!derivatives) {
        int su, sv;
        Buffer bu(ku), bv(kv);
        if (!bu.values || !bv.values) return false;
        if (!PointBasis(nu, ku, b->uKnots, u, &su, bu.values) ||
            !PointBasis(nv, kv, b->vKnots, v, &sv, bv.values))
            return false;
        const float* points = PatchPoints(patch);
        if (!points) return false;
        const int iu = su - ku + 1, iv = sv - kv + 1;
        if (components == 3)
            SumPoint<3>(points, nu, iu, su, bu.values, iv, sv, bv.values, out);
        else
            SumPoint<4>(points, nu, iu, su, bu.values, iv, sv, bv.values, out);
        out->ku = ku;
        out->kv = kv;
        return true;
    }
    int su = LwFindKnotSpan(nu, ku, b->uKnots, u);
    int sv = LwFindKnotSpan(nv, kv, b->vKnots, v);
    if (!ValidSpan(nu, ku, su) || !ValidSpan(nv, kv, sv)) return false;
    Buffer bu(ku), bv(kv), du(ku), dv(kv);
    if (!bu.values || !bv.values || !du.values || !dv.values) return false;
    const float* points = PatchPoints(patch);
    if (!points) return false;
    // The lower orders first, raised, so both come from one recursion.
    if (ku >= 2) {
        BasisInto(b->uKnots, su, u, ku - 1, du.values);
        RaiseInto(b->uKnots, su, u, ku, du.values, bu.values);
    } else {
        BasisInto(b->uKnots, su, u, ku, bu.values);
    }
    if (kv >= 2) {
        BasisInto(b->vKnots, sv, v, kv - 1, dv.values);
        RaiseInto(b->vKnots, sv, v, kv, dv.values, bv.values);
    } else {
        BasisInto(b->vKnots, sv, v, kv, bv.values);
    }
    const int iu = su - ku + 1, iv = sv - kv + 1;
    SumPoint<4>(points, nu, iu, su, bu.values, iv, sv, bv.values, out);
    out->ku = ku;
    out->kv = kv;
    if (ku >= 2) {
        for (int j = iv; j <= sv; j++) {
            const double wv = bv.values[j - iv];
            const float* row = points + 4L * j * nu;
            for (int i = iu + 1; i <= su; i++) {
                double denominator = double(b->uKnots[i + ku - 1]) - b->uKnots[i];
                if (std::fabs(denominator) < 1e-10) continue;
                const double w = du.values[i - iu - 1] * wv / denominator;
                const float* p = row + 4 * i;
                const float* q = row + 4 * (i - 1);
                for (int c = 0; c < 4; c++) out->hu[c] += w * (double(p[c]) - q[c]);
            }
        }
    }
    if (kv >= 2) {
        for (int j = iv + 1; j <= sv; j++) {
            double denominator = double(b->vKnots[j + kv - 1]) - b->vKnots[j];
            if (std::fabs(denominator) < 1e-10) continue;
            const double wv = dv.values[j - iv - 1] / denominator;
            const float* row = points + 4L * j * nu;
            const float* before = points + 4L * (j - 1) * nu;
            for (int i = iu; i <= su; i++) {
                const double w = bu.values[i - iu] * wv;
                for (int c = 0; c < 4; c++)
                    out->hv[c] += w * (double(row[4 * i + c]) - before[4 * i + c]);
            }
        }
    }
    return true;
}

bool SumCurve(const LwBsplineCurve2D* curve, double t, double h[3]) {
    if (!curve || !curve->knots || !curve->points) return false;
    const int n = curve->n, k = curve->k;
    int s = LwFindKnotSpan(n, k, curve->knots, t);
    if (!ValidSpan(n, k, s)) return false;
    Buffer basis(k);
    if (!basis.values) return false;
    BasisInto(curve->knots, s, t, k, basis.values);
    h[0] = h[1] = h[2] = 0;
    for (int r = 0; r < k; r++) {
        const float* p = curve->points + 3 * (s - k + 1 + r);
        for (int c = 0; c < 3; c++) h[c] += basis.values[r] * p[c];
    }
    return true;
}

}  // namespace

// ---- Knots and basis ----

int LwFindKnotSpan(int n, int k, const float* knots, double t) {
    const int total = n + k;
    if (n < 1 || k < 1 || !knots) return -1;
    const double first = knots[0], last = knots[total - 1];
    if (t < first) {
        if (!Equal(t, first)) return -1;
        int i = 0;
        while (i + 1 <= n && Equal(knots[i + 1], t)) i++;
        return i;
    }
    if (Equal(t, last)) {
        int i = total - 2;
        while (i > k - 1 && Equal(knots[i], t)) i--;
        return i;
    }
    if (t > last) return total - 1;
    if (k >= n) return k - 1;
    int lo = k - 1, hi = n;
    while (knots[lo] != t) {
        if (hi <= lo + 1) return lo;
        int mid = (lo + hi) / 2;
        if (t < knots[mid])
            hi = mid;
        else
            lo = mid;
    }
    while (lo + 1 < n && Equal(knots[lo + 1], t)) lo++;
    return lo;
}

int LwFindKnotSpan(int n, int k, const float* knots, double t, int* span) {
    if (n <= k) return 0;
    int s = LwFindKnotSpan(n, k, knots, t);
    if (!ValidSpan(n, k, s)) return 0;
    *span = s;
    return 1;
}

double* LwBSplineBasis(int n, int k, const float* knots, double t, const double* lower,
                       int* count) {
    if (!count || !knots || k < 1) return nullptr;
    if (lower) {
        int s = *count;
        if (k < 2 || !ValidSpan(n, k, s)) return nullptr;
        auto* b = static_cast<double*>(LwAllocateRenderMemory(long(k) * sizeof(double)));
        if (!b) return nullptr;
        RaiseInto(knots, s, t, k, lower, b);
        return b;
    }
    int m = *count;
    if (m < 1 || m > k) return nullptr;
    int s = LwFindKnotSpan(n, k, knots, t);
    if (!ValidSpan(n, k, s)) return nullptr;
    auto* b = static_cast<double*>(LwAllocateRenderMemory(long(m) * sizeof(double)));
    if (!b) return nullptr;
    BasisInto(knots, s, t, m, b);
    *count = s;
    return b;
}

namespace {

// An index before or past the knot vector answers the knot at that end.
bool OutsideKnots(int total, const float* knots, int index, float* value) {
    if (index >= 0 && index < total) return false;
    *value = index < 0 ? knots[0] : knots[total - 1];
    return true;
}

}  // namespace

int LwPreviousDistinctKnot(int n, int k, const float* knots, int multiplicity, int* index,
                           float* value) {
    const int total = n + k;
    if (OutsideKnots(total, knots, *index, value)) return 0;
    int i = *index;
    const double here = knots[i];
    while (i >= 0 && Equal(knots[i], here)) i--;
    while (i >= 0) {
        int start = i;
        while (start > 0 && Equal(knots[start - 1], knots[i])) start--;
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

int LwNextDistinctKnot(int n, int k, const float* knots, int multiplicity, int* index,
                       float* value) {
    const int total = n + k;
    if (OutsideKnots(total, knots, *index, value)) return 0;
    int i = *index;
    const double here = knots[i];
    while (i < total && Equal(knots[i], here)) i++;
    while (i < total) {
        int end = i;
        while (end + 1 < total && Equal(knots[end + 1], knots[i])) end++;
        if (end == total - 1) break;  // the run at the end never counts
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

int LwNextContinuityBreak(int n, int k, const float* knots, int* index, float* value) {
    return LwNextDistinctKnot(n, k, knots, k - 1, index, value);
}

// ---- Curves ----

int LwBsplineCurvePoint2D(const LwBsplineCurve2D* curve, double t, float* x, float* y) {
    double h[3];
    if (!SumCurve(curve, t, h)) return 0;
    *x = static_cast<float>(h[0]);
    *y = static_cast<float>(h[1]);
    return 1;
}

int LwRationalBsplineCurvePoint2D(const LwBsplineCurve2D* curve, double t, float* x, float* y,
                                  float* w) {
    double h[3];
    if (!SumCurve(curve, t, h)) return 0;
    *x = static_cast<float>(h[0]);
    *y = static_cast<float>(h[1]);
    *w = static_cast<float>(h[2]);
    return 1;
}

// ---- Patches ----

int LwBsplinePatchPoint(LwPatchSurface* patch, double u, double v, float point[3]) {
    PatchSums s;
    if (!SumPatch(patch, u, v, false, &s, 3)) return 0;
    for (int c = 0; c < 3; c++) point[c] = static_cast<float>(s.h[c]);
    return 1;
}

int LwRationalBsplinePatchPoint(LwPatchSurface* patch, double u, double v, float point[4]) {
    PatchSums s;
    if (!SumPatch(patch, u, v, false, &s)) return 0;
    for (int c = 0; c < 4; c++) point[c] = static_cast<float>(s.h[c]);
    return 1;
}

int LwBsplinePatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                              float dPdu[3], float dPdv[3]) {
    PatchSums s;
    if (!SumPatch(patch, u, v, true, &s)) return 0;
    for (int c = 0; c < 3; c++) {
        point[c] = static_cast<float>(s.h[c]);
        dPdu[c] = static_cast<float>((s.ku - 1) * s.hu[c]);
        dPdv[c] = static_cast<float>((s.kv - 1) * s.hv[c]);
    }
    return 1;
}

int LwRationalBsplinePatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                                      float dPdu[3], float dPdv[3]) {
    PatchSums s;
    if (!SumPatch(patch, u, v, true, &s) || s.h[3] == 0) return 0;
    const double w = s.h[3];
    for (int c = 0; c < 3; c++) {
        double p = s.h[c] / w;
        point[c] = static_cast<float>(p);
        dPdu[c] = static_cast<float>((s.ku - 1) / w * (s.hu[c] - p * s.hu[3]));
        dPdv[c] = static_cast<float>((s.kv - 1) / w * (s.hv[c] - p * s.hv[3]));
    }
    return 1;
}

// The other patch family has no evaluator here: nothing is written.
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

void LwForgetBsplineGridCache() {
    // The copy stays owned here and is freed when the cache is next filled.
    gCache.patch = nullptr;
    gCache.holder = nullptr;
}

void LwForgetBsplineGridCacheOf(const LwPatchSurface* patch) {
    // A released patch's record and pointer array are handed out again, so a
    // new patch could match the key and read the old grid.
    if (patch && gCache.patch == patch) LwForgetBsplineGridCache();
}

void LwReleaseBsplineGridCache() {
    LwFreeRenderMemory(gCache.grid);
    gCache = {nullptr, nullptr, nullptr};
}

// ---- Shader support ----

double LwPolygonNormalDeviation() {
    LiPrimitive* primitive = gShadingSample.primitive;
    auto* polygon = static_cast<LwPolygon*>(gShadingSample.surface);
    if (!primitive || !polygon) return 0;
    LwVertexTemplate* format = polygon->format;
    if (!format && primitive->type == kPrimPolygonMesh && primitive->data)
        format = static_cast<LwMeshRecord*>(primitive->data)->format;
    if (!format || format->offsetN < 0) return 0;
    double smallest = 1;
    for (auto* link = static_cast<LwVertexInstance*>(polygon->vertices.first); link;
         link = link->next) {
        const float* n = LwVertexFloats(link->vertex, format->offsetN);
        double d = std::fabs(double(n[0]) * polygon->plane[0] + double(n[1]) * polygon->plane[1] +
                             double(n[2]) * polygon->plane[2]);
        if (d < smallest) smallest = d;
    }
    return std::acos(smallest);
}
