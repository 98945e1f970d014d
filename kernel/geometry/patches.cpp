// Patches: bilinear, bicubic (with a basis per direction), Bezier and
// B-spline, each with its row of procedures.
#include <cmath>
#include <cstring>

#include "kernel/geometry/patches.h"
#include "kernel/geometry/surface_services.h"
#include "kernel/geometry/vec3.h"
#include "kernel/hooks.h"

// Laid out as BasisValues reads it: a row per power of t from the cube down to the constant, a
// column per control point. Column 0 is -1, 3, -3, 1, which is (1 - t)^3.
const float kLwBezierBasis[16] = {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0};

namespace {

using lw_vec3::Length;

// A derivative shorter than this is treated as vanished and replaced by an average in
// LwPatchPointAndDerivatives.
constexpr double kTol = 1e-5;

bool gInitialised = false;
// One list for the patch records and one for each kind's data. A record must go back to the list
// it came from, which is why the freeKindData procedures differ by kind.
LwFreeList* gPatchList = nullptr;
LwFreeList* gBicubicList = nullptr;
LwFreeList* gBezierList = nullptr;
LwFreeList* gBsplineList = nullptr;

bool PointerForm(const LwPatchSurface* patch) {
    return (patch->flags & kLwPatchPointerForm) != 0;
}

// Hides the two holder forms, one block of points or a table of pointers to points. Indices run
// fastest in u, so point (i, j) of a grid nu wide is i + nu * j.
const float* Point(const LwPatchSurface* patch, long index) {
    return LwControlPoint(patch->controlPoints, PointerForm(patch), index);
}

// ---- Bilinear ----

void BilinearEvaluate(LwPatchSurface* patch, double u, double v, float point[3], float dPdu[3],
                      float dPdv[3]) {
    // p0 and p1 are the corners at v = 0, p2 and p3 those at v = 1, with u running from the first
    // to the second of each pair.
    const float* p0 = Point(patch, 0);
    const float* p1 = Point(patch, 1);
    const float* p2 = Point(patch, 2);
    const float* p3 = Point(patch, 3);
    // a and b are the points at u on the edges v = 0 and v = 1; c0 and c1 are the points at v on
    // the edges u = 0 and u = 1. Their differences are the homogeneous derivatives. The fourth
    // coordinate is used whether or not the patch is marked rational, so the corners must carry a
    // weight.
    double a[4], b[4], h[4], c0[4], c1[4];
    for (int j = 0; j < 4; ++j) {
        a[j] = (1 - u) * p0[j] + u * p1[j];
        b[j] = (1 - u) * p2[j] + u * p3[j];
        h[j] = (1 - v) * a[j] + v * b[j];
        c0[j] = (1 - v) * p0[j] + v * p2[j];
        c1[j] = (1 - v) * p1[j] + v * p3[j];
    }
    double p[3];
    for (int j = 0; j < 3; ++j) {
        p[j] = h[j] / h[3];
        point[j] = static_cast<float>(p[j]);
    }
    // A null dPdu asks for the point alone; dPdv is not tested, so the two must be given together.
    if (!dPdu) return;
    for (int j = 0; j < 3; ++j) {
        // Quotient rule for p = H / w: p' = (H' - p w') / w. With v = 0, homogeneous (x, w) of (0,
        // 1) at p0 and (2, 2) at p1, u = 0.5 gives H = 1, w = 1.5 and p = 0.667, so the derivative
        // is (2 - 0.667) / 1.5 = 0.889.
        dPdu[j] = static_cast<float>(((c1[j] - c0[j]) - p[j] * (c1[3] - c0[3])) / h[3]);
        dPdv[j] = static_cast<float>(((b[j] - a[j]) - p[j] * (b[3] - a[3])) / h[3]);
    }
}

void BilinearPoint(LwPatchSurface* patch, double u, double v, float point[3]) {
    BilinearEvaluate(patch, u, v, point, nullptr, nullptr);
}

void BilinearDerivatives(LwPatchSurface* patch, double u, double v, float point[3], float dPdu[3],
                         float dPdv[3]) {
    BilinearEvaluate(patch, u, v, point, dPdu, dPdv);
}

// ---- Bicubic ----

void BasisValues(const float* m, double t, double b[4], double db[4]) {
    // Horner's scheme for the four cubics and their first derivatives. With the Bezier basis t =
    // 0.5 gives b = 0.125, 0.375, 0.375, 0.125.
    for (int i = 0; i < 4; ++i) {
        b[i] = ((m[i] * t + m[4 + i]) * t + m[8 + i]) * t + m[12 + i];
        db[i] = (3 * m[i] * t + 2 * m[4 + i]) * t + m[8 + i];
    }
}

void BicubicEvaluate(LwPatchSurface* patch, double u, double v, float point[3], float dPdu[3],
                     float dPdv[3]) {
    auto* bases = static_cast<LwBicubicBases*>(patch->kindData);
    double bu[4], dbu[4], bv[4], dbv[4];
    // A null basis in either direction stands for the Bezier one. The choice is made at each
    // evaluation, so the null stays in the record and is handed on as such by CopyPatch and
    // LwGetBicubicBases.
    BasisValues(bases->uBasis ? bases->uBasis : kLwBezierBasis, u, bu, dbu);
    BasisValues(bases->vBasis ? bases->vBasis : kLwBezierBasis, v, bv, dbv);
    float h[4] = {0, 0, 0, 0}, hu[4] = {0, 0, 0, 0}, hv[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const float* p = Point(patch, i + 4 * j);
            // The weights are multiplied in double and narrowed once, while the sums run in float.
            const auto w = static_cast<float>(bu[i] * bv[j]);
            const auto wu = static_cast<float>(dbu[i] * bv[j]);
            const auto wv = static_cast<float>(bu[i] * dbv[j]);
            for (int c = 0; c < 4; ++c) {
                h[c] += w * p[c];
                hu[c] += wu * p[c];
                hv[c] += wv * p[c];
            }
        }
    }
    // The weight is divided out even when the patch is not marked rational, so the fourth
    // coordinates must not sum to zero. The derivatives below reuse this divided point in the
    // quotient rule.
    for (int c = 0; c < 3; ++c) point[c] = h[c] / h[3];
    if (!dPdu) return;
    for (int c = 0; c < 3; ++c) {
        dPdu[c] = (hu[c] - point[c] * hu[3]) / h[3];
        dPdv[c] = (hv[c] - point[c] * hv[3]) / h[3];
    }
}

void BicubicPoint(LwPatchSurface* patch, double u, double v, float point[3]) {
    BicubicEvaluate(patch, u, v, point, nullptr, nullptr);
}

void BicubicDerivatives(LwPatchSurface* patch, double u, double v, float point[3], float dPdu[3],
                        float dPdv[3]) {
    BicubicEvaluate(patch, u, v, point, dPdu, dPdv);
}

// ---- Bezier and B-spline through the evaluators ----

using PatchPointProc = int (*)(LwPatchSurface*, double, double, float*);
using PatchDerivativesProc = int (*)(LwPatchSurface*, double, double, float*, float*, float*);

// A rational evaluator answers the homogeneous point, divided through here.
template <PatchPointProc Rational, PatchPointProc Plain>
void EvaluatorPoint(LwPatchSurface* patch, double u, double v, float point[3]) {
    // If the rational evaluator answers 0, h is not read and `point` keeps what the caller had in
    // it. The procedure returns nothing, so that failure is not reported.
    if (patch->rational) {
        float h[4];
        if (Rational(patch, u, v, h))
            for (int c = 0; c < 3; ++c) point[c] = h[c] / h[3];
    } else {
        Plain(patch, u, v, point);
    }
}

// Unlike EvaluatorPoint this divides nothing: what the rational evaluator writes to point, dPdu
// and dPdv goes to the caller as it is.
template <PatchDerivativesProc Rational, PatchDerivativesProc Plain>
void EvaluatorDerivatives(LwPatchSurface* patch, double u, double v, float point[3], float dPdu[3],
                          float dPdv[3]) {
    if (patch->rational)
        Rational(patch, u, v, point, dPdu, dPdv);
    else
        Plain(patch, u, v, point, dPdu, dPdv);
}

// Naming the instantiations here gives them the plain function type that the slots of kRows need.
constexpr auto BezierPoint = EvaluatorPoint<LwRationalBezierPatchPoint, LwBezierPatchPoint>;
constexpr auto BezierDerivatives =
    EvaluatorDerivatives<LwRationalBezierPatchDerivatives, LwBezierPatchDerivatives>;
constexpr auto BsplinePoint = EvaluatorPoint<LwRationalBsplinePatchPoint, LwBsplinePatchPoint>;
constexpr auto BsplineDerivatives =
    EvaluatorDerivatives<LwRationalBsplinePatchDerivatives, LwBsplinePatchDerivatives>;

// ---- Shared slots ----

void NoOperation(LwPatchSurface*) {}

void PointToParameters(LwPatchSurface*, const float[3], float* u, float* v) {
    // A patch cannot be inverted: every point answers the parameter origin.
    *u = 0.0f;
    *v = 0.0f;
}

// Takes the derivatives through LwPatchPointAndDerivatives rather than straight from the procedure
// row, so that a collapsed edge or corner can still get a normal from nearby samples. When the
// cross product is zero, `normal` is left unwritten.
void NormalAt(LwPatchSurface* patch, double u, double v, float normal[3]) {
    float p[3], du[3], dv[3];
    LwPatchPointAndDerivatives(patch, u, v, p, du, dv);
    const bool uxv = (patch->flags & kLwPatchNormalUxV) != 0;
    // Exchanging the operands reverses the normal: with du = (1, 0, 0) and dv = (0, 1, 0) the flag
    // gives (0, 0, 1), and without it the result is (0, 0, -1).
    const float* a = uxv ? du : dv;
    const float* b = uxv ? dv : du;
    const double n[3] = {double(a[1]) * b[2] - double(a[2]) * b[1],
                         double(a[2]) * b[0] - double(a[0]) * b[2],
                         double(a[0]) * b[1] - double(a[1]) * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Derivatives that vanish even after the fallback give no normal.
    if (length == 0.0) return;
    for (int c = 0; c < 3; ++c) normal[c] = static_cast<float>(n[c] / length);
}

// With PointToParameters in the row, the normal is the one at parameters (0, 0) whatever the
// point.
void NormalAtPoint(LwPatchSurface* patch, const float point[3], float normal[3]) {
    float u, v;
    patch->procedures->pointToParameters(patch, point, &u, &v);
    patch->procedures->normalAt(patch, u, v, normal);
}

// The control points are copied first into a holder of their own, in block form even when the
// source is in pointer form. The copy therefore does not depend on the source's points, which
// matters for pieces made by LwCreateBsplineSubPatch.
LwPatchSurface* CopyPatch(LwPatchSurface* patch) {
    int nu, nv;
    LwGetPatchControlCounts(patch, &nu, &nv);
    void* holder = LwCopyControlGridToBlock(nu, nv, PointerForm(patch), patch->controlPoints);
    if (!holder) return nullptr;
    LwPatchSurface* copy = nullptr;
    switch (patch->kind) {
    case kLwPatchBilinear:
        copy = LwCreateBilinearPatch(patch->rational, holder);
        break;
    case kLwPatchBicubic: {
        // The basis arrays are shared, not copied: both patches then point to the same matrices.
        auto* bases = static_cast<LwBicubicBases*>(patch->kindData);
        copy = LwCreateBicubicPatch(patch->rational, bases->uBasis, bases->vBasis, holder);
        break;
    }
    case kLwPatchBezier:
        copy = LwCreateBezierPatch(patch->rational, nu, nv, holder);
        break;
    case kLwPatchBspline: {
        // LwCreateBsplinePatch duplicates the knots, so the source's arrays can be passed
        // directly.
        auto* b = static_cast<LwBsplineData*>(patch->kindData);
        copy = LwCreateBsplinePatch(patch->rational, b->nu, b->ku, b->uKnots, b->uStart, b->uEnd,
                                    b->nv, b->kv, b->vKnots, b->vStart, b->vEnd, holder);
        break;
    }
    default:
        break;
    }
    // A creator takes the holder over only when it succeeds, so after a failure or an unknown kind
    // it is still owned here.
    if (!copy) LwFreeRenderMemory(holder);
    return copy;
}

// Gives back the record but not the basis matrices, which the patch does not own.
void FreeBicubicData(LwPatchSurface* patch) {
    LwFreeListPut(gBicubicList, patch->kindData);
}

void FreeBezierData(LwPatchSurface* patch) {
    LwFreeListPut(gBezierList, patch->kindData);
}

// The knot arrays are the patch's own copies and must be freed before the record that points to
// them.
void FreeBsplineData(LwPatchSurface* patch) {
    auto* b = static_cast<LwBsplineData*>(patch->kindData);
    LwFreeRenderMemory(b->uKnots);
    LwFreeRenderMemory(b->vKnots);
    LwFreeListPut(gBsplineList, b);
}

const char* NameBilinear() { return "bi_linear_patch"; }
const char* NameBicubic() { return "bi_cubic_patch"; }
const char* NameBezier() { return "bezier_patch"; }
const char* NameBspline() { return "bspline_patch"; }

// MakePatch indexes this by kind, so the rows must stand in the order of the kLwPatch kind values.
// Bilinear patches have no kind data, hence the NoOperation in their last slot.
const LwPatchProcedures kRows[4] = {
    {NameBilinear, CopyPatch, NoOperation, PointToParameters, NormalAtPoint, BilinearPoint,
     NormalAt, BilinearDerivatives, nullptr, NoOperation},
    {NameBicubic, CopyPatch, NoOperation, PointToParameters, NormalAtPoint, BicubicPoint,
     NormalAt, BicubicDerivatives, nullptr, FreeBicubicData},
    {NameBezier, CopyPatch, NoOperation, PointToParameters, NormalAtPoint, BezierPoint, NormalAt,
     BezierDerivatives, nullptr, FreeBezierData},
    {NameBspline, CopyPatch, NoOperation, PointToParameters, NormalAtPoint, BsplinePoint,
     NormalAt, BsplineDerivatives, nullptr, FreeBsplineData},
};

// A patch record of `kind` over `holder` in block form.
LwPatchSurface* MakePatch(int kind, int rational, void* kind_data, void* holder) {
    // On null neither kind_data nor holder has been taken over, and the caller must release or
    // keep them. The new patch has a reference count of 0, as set by LwNewPatch.
    LwPatchSurface* patch = LwNewPatch();
    if (!patch) return nullptr;
    patch->kind = static_cast<uint8_t>(kind);
    patch->rational = rational ? 1 : 0;
    // The pointer-form flag is left off; a caller that passes a table of pointers must set it
    // before the patch is evaluated.
    patch->flags = kLwPatchNormalUxV;
    patch->procedures = &kRows[kind];
    patch->kindData = kind_data;
    patch->controlPoints = holder;
    return patch;
}

// Knot span indices [first, last] of the pieces of one direction.
struct Pieces {
    // Both ends are inclusive, and only the first `count` entries are meaningful.
    int first[2], last[2];
    int count;
};

// Pieces of one direction around the span that holds `t`; one piece when
// there is no split.
Pieces SplitDirection(int n, int k, const float* knots, bool asked, float* t, bool* split) {
    // The full range is spans k - 1 to n - 1, the ones with k control points behind them. If no
    // split is asked for, or no distinct knot leaves room for a second piece, this single piece is
    // returned and *split stays false. The value at `t` is only read here; LwSplitBsplinePatch
    // writes the cut back.
    Pieces pieces = {{k - 1, 0}, {n - 1, 0}, 1};
    *split = false;
    int s;
    if (!asked || !LwFindKnotSpan(n, k, knots, *t, &s)) return pieces;
    // A span in the lower half is cut at its upper end and one in the upper half at its lower end,
    // which keeps the pieces more even. With n = 6 and k = 4 the spans are 3 to 5 and the middle
    // is 4: s = 3 with next = 4 gives 3..3 and 4..5, while s = 5 with previous = 4 gives 3..4 and
    // 5..5.
    if (s < (n + k - 1) / 2) {
        int next = s;
        float value;
        if (!LwNextDistinctKnot(n, k, knots, 1, &next, &value) || next > n - 1) return pieces;
        pieces.last[0] = s;
        pieces.first[1] = next;
    } else {
        int previous = s;
        float value;
        // A knot before span k - 1 would leave the first piece empty.
        if (!LwPreviousDistinctKnot(n, k, knots, 1, &previous, &value) || previous < k - 1)
            return pieces;
        pieces.last[0] = previous;
        pieces.first[1] = s;
    }
    pieces.last[1] = n - 1;
    pieces.count = 2;
    *split = true;
    return pieces;
}

}  // namespace

// Null means either that there was nothing to copy or that memory ran out. The caller owns the
// copy and releases it with LwFreeRenderMemory.
float* LwDuplicateFloats(int count, const float* values) {
    if (count <= 0) return nullptr;
    auto* copy =
        static_cast<float*>(LwAllocateRenderMemory(static_cast<long>(count) * sizeof(float)));
    if (copy) std::memcpy(copy, values, sizeof(float) * count);
    return copy;
}

void LwInitPatches() {
    // Repeating the start-up would replace the lists while records taken from them may still be in
    // use.
    if (gInitialised) return;
    gPatchList = LwNewFreeList("patch", sizeof(LwPatchSurface));
    gBicubicList = LwNewFreeList("bicubic_patch", sizeof(LwBicubicBases));
    gBezierList = LwNewFreeList("bezier_patch", sizeof(LwBezierCounts));
    gBsplineList = LwNewFreeList("bspline_patch", sizeof(LwBsplineData));
    gInitialised = true;
}

void LwTermPatches() {
    if (!gInitialised) return;
    // The grid cache goes first, while the lists are still set.
    LwReleaseBsplineGridCache();
    gPatchList = gBicubicList = gBezierList = gBsplineList = nullptr;
    gInitialised = false;
}

LwPatchSurface* LwNewPatch() {
    auto* patch = static_cast<LwPatchSurface*>(LwFreeListGet(gPatchList));
    if (!patch) return nullptr;
    // Each field is reset because a record may be a reused one: LwReleasePatch sets the count to
    // -1 before putting it back, and a patch that kept this value could not be released again.
    patch->kindData = nullptr;
    patch->controlPoints = nullptr;
    patch->procedures = nullptr;
    patch->flags = 0;
    patch->refCount = 0;
    patch->kind = 0;
    patch->rational = 0;
    return patch;
}

// As with the other creators, `holder` belongs to the patch on success and is freed with it; on
// null it remains the caller's.
LwPatchSurface* LwCreateBilinearPatch(int rational, void* holder) {
    return MakePatch(kLwPatchBilinear, rational, nullptr, holder);
}

LwPatchSurface* LwCreateBicubicPatch(int rational, const float* u_basis, const float* v_basis,
                                     void* holder) {
    auto* bases = static_cast<LwBicubicBases*>(LwFreeListGet(gBicubicList));
    if (!bases) return nullptr;
    // Only the pointers are kept, so the matrices must outlive the patch. Null is allowed and
    // selects the Bezier basis on evaluation.
    bases->uBasis = u_basis;
    bases->vBasis = v_basis;
    LwPatchSurface* patch = MakePatch(kLwPatchBicubic, rational, bases, holder);
    if (!patch) LwFreeListPut(gBicubicList, bases);
    return patch;
}

LwPatchSurface* LwCreateBezierPatch(int rational, int nu, int nv, void* holder) {
    auto* counts = static_cast<LwBezierCounts*>(LwFreeListGet(gBezierList));
    if (!counts) return nullptr;
    counts->nu = nu;
    counts->nv = nv;
    LwPatchSurface* patch = MakePatch(kLwPatchBezier, rational, counts, holder);
    if (!patch) LwFreeListPut(gBezierList, counts);
    return patch;
}

LwPatchSurface* LwCreateBsplinePatch(int rational, int nu, int ku, const float* u_knots,
                                     double u_start, double u_end, int nv, int kv,
                                     const float* v_knots, double v_start, double v_end,
                                     void* holder) {
    // A direction with n points and order k has n + k knots. The copies let the caller free or
    // change its own arrays.
    float* uk = LwDuplicateFloats(nu + ku, u_knots);
    float* vk = LwDuplicateFloats(nv + kv, v_knots);
    // The record is taken only once both knot copies exist, so one failure branch covers the three
    // allocations.
    auto* data = uk && vk ? static_cast<LwBsplineData*>(LwFreeListGet(gBsplineList)) : nullptr;
    if (!data) {
        LwFreeRenderMemory(uk);
        LwFreeRenderMemory(vk);
        return nullptr;
    }
    data->nu = nu;
    data->ku = ku;
    data->uKnots = uk;
    data->uStart = static_cast<float>(u_start);
    data->uEnd = static_cast<float>(u_end);
    data->nv = nv;
    data->kv = kv;
    data->vKnots = vk;
    data->vStart = static_cast<float>(v_start);
    data->vEnd = static_cast<float>(v_end);
    LwPatchSurface* patch = MakePatch(kLwPatchBspline, rational, data, holder);
    // Undoes what was allocated here; the holder is left to the caller.
    if (!patch) {
        LwFreeRenderMemory(uk);
        LwFreeRenderMemory(vk);
        LwFreeListPut(gBsplineList, data);
    }
    return patch;
}

// Makes a patch over a range of knot spans of `parent`, both ends inclusive. It has its own knots
// but only points to the parent's control points, so those must outlive it. Null for a parent of
// another kind, for spans out of range and when memory runs out.
LwPatchSurface* LwCreateBsplineSubPatch(LwPatchSurface* parent, int first_u, int last_u,
                                        int first_v, int last_v) {
    if (!parent || parent->kind != kLwPatchBspline) return nullptr;
    auto* b = static_cast<LwBsplineData*>(parent->kindData);
    // The spans must lie within the parent's, or the knots and points read
    // would run off its arrays.
    if (first_u < b->ku - 1 || last_u > b->nu - 1 || first_u > last_u || first_v < b->kv - 1 ||
        last_v > b->nv - 1 || first_v > last_v)
        return nullptr;
    // A single span needs ku points and each further one adds a point. With ku = 4 and spans 4 to
    // 5, nu is 5 and u0 is 1: the piece uses columns 1 to 5 and the 9 knots from index 1 to 9.
    const int nu = b->ku + last_u - first_u;
    const int nv = b->kv + last_v - first_v;
    const int u0 = first_u - b->ku + 1, v0 = first_v - b->kv + 1;
    auto** pointers = static_cast<const float**>(
        LwAllocateRenderMemory(static_cast<long>(nu) * nv * sizeof(float*)));
    if (!pointers) return nullptr;
    // The new table is nu wide but the parent's rows are b->nu wide, so the two strides must not
    // be mixed.
    for (int r = 0; r < nv; ++r)
        for (int c = 0; c < nu; ++c)
            pointers[c + nu * r] =
                Point(parent, (c + u0) + static_cast<long>(b->nu) * (r + v0));
    // The knots keep the parent's values, so a point of the piece has the same u and v as on the
    // parent. The range runs from the start of the first span to the end of the last.
    LwPatchSurface* patch = LwCreateBsplinePatch(
        parent->rational, nu, b->ku, b->uKnots + u0, b->uKnots[first_u], b->uKnots[last_u + 1],
        nv, b->kv, b->vKnots + v0, b->vKnots[first_v], b->vKnots[last_v + 1], pointers);
    if (!patch) {
        LwFreeRenderMemory(pointers);
        return nullptr;
    }
    // Set only now because MakePatch assumes block form; without the pointer-form flag Point would
    // read the table of addresses as coordinates. The orientation bit is inherited so that the
    // pieces' normals agree with the parent's.
    patch->flags = (parent->flags & kLwPatchNormalUxV) | kLwPatchPointerForm;
    return patch;
}

// Counts of 0 and 1 both free the patch, so one that was never shared needs a single release. A
// negative count marks a patch already freed.
void LwReleasePatch(LwPatchSurface* patch) {
    if (!patch || patch->refCount < 0) return;
    if (patch->refCount > 1) {
        patch->refCount--;
        return;
    }
    // The cache must drop the patch while its data still exists, and the kind data must go before
    // the record that holds the pointer to it. For a sub-patch the holder is its table of
    // pointers, so the parent's points are untouched.
    LwForgetBsplineGridCacheOf(patch);
    patch->procedures->freeKindData(patch);
    LwFreeRenderMemory(patch->controlPoints);
    patch->refCount = -1;
    LwFreeListPut(gPatchList, patch);
}

int LwSetBicubicBases(LwPatchSurface* patch, const float* u_basis, const float* v_basis) {
    if (!patch || patch->kind != kLwPatchBicubic) return 0;
    auto* bases = static_cast<LwBicubicBases*>(patch->kindData);
    // Null leaves that direction's basis as it is; it does not bring back the default.
    if (u_basis) bases->uBasis = u_basis;
    if (v_basis) bases->vBasis = v_basis;
    return 1;
}

int LwGetBicubicBases(LwPatchSurface* patch, const float** u_basis, const float** v_basis) {
    if (!patch || patch->kind != kLwPatchBicubic) return 0;
    auto* bases = static_cast<LwBicubicBases*>(patch->kindData);
    *u_basis = bases->uBasis;
    *v_basis = bases->vBasis;
    return 1;
}

// Where control points coincide a derivative can vanish although the surface has a tangent plane
// nearby. Each derivative shorter than kTol is then replaced by the mean of four samples around
// (u, v); the point and a derivative of usable length are kept.
void LwPatchPointAndDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                                float dPdu[3], float dPdv[3]) {
    patch->procedures->derivativesAt(patch, u, v, point, dPdu, dPdv);
    const bool short_u = Length(dPdu) < kTol, short_v = Length(dPdv) < kTol;
    if (!short_u && !short_v) return;
    LiBound2D rect;
    LwGetPatchParameterRect(patch, &rect);
    // The step is one hundredth of the parameter range, so 0.01 for patches over the unit square.
    const double hu = 0.01 * (double(rect.umax) - rect.umin);
    const double hv = 0.01 * (double(rect.vmax) - rect.vmin);
    // Samples on both sides, or both on the inner side at an edge.
    double left = hu, right = hu, down = hv, up = hv;
    if (u - rect.umin < hu)
        left = -hu;
    else if (rect.umax - u < hu)
        right = -hu;
    if (v - rect.vmin < hv)
        down = -hv;
    else if (rect.vmax - v < hv)
        up = -hv;
    // A negative step moves a sample to the inner side. Over [0, 1], u = 0.5 samples 0.49 and
    // 0.51, while u = 0 has left = -0.01 and both samples fall on 0.01, so the averages stay off
    // the collapsed edge.
    const double su[4] = {u - left, u + right, u + right, u - left};
    const double sv[4] = {v - down, v - down, v + up, v + up};
    float mean_u[3] = {0, 0, 0}, mean_v[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        float p[3], du[3], dv[3];
        // Calls the row's procedure directly, so a sample that is itself degenerate contributes
        // its short vector and does not start another round of sampling.
        patch->procedures->derivativesAt(patch, su[i], sv[i], p, du, dv);
        for (int c = 0; c < 3; ++c) {
            mean_u[c] += 0.25f * du[c];
            mean_v[c] += 0.25f * dv[c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (short_u) dPdu[c] = mean_u[c];
        if (short_v) dPdv[c] = mean_v[c];
    }
}

void LwGetPatchControlCounts(const LwPatchSurface* patch, int* nu, int* nv) {
    switch (patch->kind) {
    case kLwPatchBilinear: *nu = *nv = 2; return;
    case kLwPatchBicubic: *nu = *nv = 4; return;
    case kLwPatchBezier: {
        auto* c = static_cast<const LwBezierCounts*>(patch->kindData);
        *nu = c->nu;
        *nv = c->nv;
        return;
    }
    case kLwPatchBspline: {
        auto* b = static_cast<const LwBsplineData*>(patch->kindData);
        *nu = b->nu;
        *nv = b->nv;
        return;
    }
    // An unknown kind has no points; CopyPatch rejects it later, in its own switch.
    default: *nu = *nv = 0; return;
    }
}

void LwGetPatchOrders(const LwPatchSurface* patch, int* ku, int* kv) {
    switch (patch->kind) {
    case kLwPatchBilinear: *ku = *kv = 2; return;
    case kLwPatchBicubic: *ku = *kv = 4; return;
    // A Bezier patch has as many points in each direction as its order.
    case kLwPatchBezier: LwGetPatchControlCounts(patch, ku, kv); return;
    case kLwPatchBspline: {
        auto* b = static_cast<const LwBsplineData*>(patch->kindData);
        *ku = b->ku;
        *kv = b->kv;
        return;
    }
    default: *ku = *kv = 0; return;
    }
}

// Sums the degree over the knot spans of each direction. Ten points of order 4 give 7 spans of
// degree 3, so 21; spans of zero length between repeated knots are counted too.
void LwGetPatchSpanDegrees(const LwPatchSurface* patch, int* u, int* v) {
    switch (patch->kind) {
    case kLwPatchBilinear: *u = *v = 1; return;
    case kLwPatchBicubic: *u = *v = 3; return;
    case kLwPatchBezier:
        LwGetPatchControlCounts(patch, u, v);
        *u -= 1;
        *v -= 1;
        return;
    case kLwPatchBspline: {
        auto* b = static_cast<const LwBsplineData*>(patch->kindData);
        *u = (b->nu - b->ku + 1) * (b->ku - 1);
        *v = (b->nv - b->kv + 1) * (b->kv - 1);
        return;
    }
    default: *u = *v = 0; return;
    }
}

void LwGetPatchParameterRect(const LwPatchSurface* patch, LiBound2D* rect) {
    switch (patch->kind) {
    case kLwPatchBilinear:
    case kLwPatchBicubic:
    case kLwPatchBezier:
        LwSetParameterRect(rect, 0.0f, 0.0f, 1.0f, 1.0f);
        return;
    case kLwPatchBspline: {
        auto* b = static_cast<const LwBsplineData*>(patch->kindData);
        LwSetParameterRect(rect, b->uStart, b->vStart, b->uEnd, b->vEnd);
        return;
    }
    default:
        // An unknown kind gets an inverted rectangle, minimum above maximum, which holds no
        // parameters.
        LwSetParameterRect(rect, 1.0f, 1.0f, 0.0f, 0.0f);
        return;
    }
}

// Reports both directions as open without comparing the control points, so a patch whose edges
// meet is treated as open as well.
void LwGetPatchClosure(const LwPatchSurface*, int* closed_u, int* closed_v) {
    *closed_u = 0;
    *closed_v = 0;
}

int LwNextPatchBreakKnot(const LwPatchSurface* patch, int v_direction, int* index, float* value) {
    // The other kinds are a single polynomial piece in each direction and have no inner knots.
    // `value` is not written for them.
    if (patch->kind != kLwPatchBspline) {
        *index = -1;
        return 0;
    }
    auto* b = static_cast<const LwBsplineData*>(patch->kindData);
    if (v_direction) return LwNextContinuityBreak(b->nv, b->kv, b->vKnots, index, value);
    return LwNextContinuityBreak(b->nu, b->ku, b->uKnots, index, value);
}

// split_u and split_v say on entry which directions to cut and on return which were cut; u and v
// give the place to cut near and receive the knot used. Two or four pieces are asked for, u
// running fastest. Answers the number made, 0 when no direction could be cut. The pieces point
// into this patch's control points, so it must outlive them.
int LwSplitBsplinePatch(LwPatchSurface* patch, float* u, float* v, int* split_u, int* split_v,
                        LwPatchSurface* patches[4]) {
    if (!patch || patch->kind != kLwPatchBspline) return 0;
    auto* b = static_cast<LwBsplineData*>(patch->kindData);
    bool did_u, did_v;
    const Pieces pu = SplitDirection(b->nu, b->ku, b->uKnots, *split_u != 0, u, &did_u);
    const Pieces pv = SplitDirection(b->nv, b->kv, b->vKnots, *split_v != 0, v, &did_v);
    *split_u = did_u;
    *split_v = did_v;
    if (!did_u && !did_v) return 0;
    int made = 0;
    for (int j = 0; j < pv.count; ++j)
        for (int i = 0; i < pu.count; ++i) {
            LwPatchSurface* piece =
                LwCreateBsplineSubPatch(patch, pu.first[i], pu.last[i], pv.first[j], pv.last[j]);
            // A piece that could not be made is skipped, leaving no gaps in `patches`, so the
            // caller should compare the count with what the split flags imply.
            if (piece) patches[made++] = piece;
        }
    if (made > 0) {
        // The first piece ends at the cut in each split direction, so its range ends are the knots
        // to report. An unsplit direction keeps the caller's value.
        auto* first = static_cast<LwBsplineData*>(patches[0]->kindData);
        if (did_u) *u = first->uEnd;
        if (did_v) *v = first->vEnd;
    }
    return made;
}
