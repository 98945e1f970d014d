// Parameter ranges as lists of (start, end) intervals from the free list
// "parameter_pair", and the start-up of the curved-surface modules that
// depend on them.
#include "kernel/geometry/parampr.h"

#include <cmath>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvgeom.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/quadtree.h"
#include "kernel/geometry/seg2d.h"
#include "kernel/geometry/tilecove.h"

namespace {

LwFreeList* gPairList = nullptr;
bool gStarted = false;

// The allowance is 1e-5 near zero and grows with the magnitudes: values around 100 may differ by
// about 0.002.
bool Equal(double a, double b) {
    return std::fabs(a - b) < 1e-5 * (std::fabs(a) + std::fabs(b) + 1.0);
}

}  // namespace

void LwInitCurvedSurfaces() {
    // A second start would replace gPairList while pairs taken from the first list may still be in
    // use.
    if (gStarted) return;
    gPairList = LwNewFreeList("parameter_pair", sizeof(LwParameterInterval));
    LwInitTransforms();
    LwInitCurves2D();
    LwInitialiseCurveGeometry();
    LwInitQuadrics();
    LwInitPatches();
    // Tessellation of curved surfaces needs the 2D loops, quad trees and cells.
    LwInitSegments2D();
    LwInitQuadTrees();
    LwInitSurfaceCells();
    gStarted = true;
}

// Cells, quad trees and 2D segments go down in the reverse of their start-up order. Clearing
// gStarted lets LwInitCurvedSurfaces run again.
void LwTermCurvedSurfaces() {
    gPairList = nullptr;
    LwTermTransforms();
    LwTermCurves2D();
    LwTerminateCurveGeometry();
    LwTermQuadrics();
    LwTermPatches();
    LwTermSurfaceCells();
    LwTermQuadTrees();
    LwTermSegments2D();
    gStarted = false;
}

LwParameterInterval* LwNewParameterPair(double lo, double hi) {
    auto* pair = static_cast<LwParameterInterval*>(LwFreeListGet(gPairList));
    if (!pair) return nullptr;
    pair->next = nullptr;
    pair->start = static_cast<float>(lo);
    pair->end = static_cast<float>(hi);
    return pair;
}

void LwFreeParameterPair(LwParameterInterval* pair) {
    if (pair) LwFreeListPut(gPairList, pair);
}

int LwAddParameterInterval(LwLinkList* list, double a, double b) {
    LwParameterInterval* pair = LwNewParameterPair(a, b);
    if (!pair) return 0;
    LwLinkListAppend(list, pair);
    return 1;
}

void LwCopyParameterPairs(LwLinkList* list, const LwParameterInterval* first) {
    for (; first; first = first->next) LwAddParameterInterval(list, first->start, first->end);
}

void LwFreeParameterIntervals(LwLinkList* list) {
    while (void* pair = LwLinkListPop(list))
        LwFreeParameterPair(static_cast<LwParameterInterval*>(pair));
}

// The ends count as inside within Equal's tolerance: in [0, 1] a t of 1.00002 still answers 1, the
// difference being 2e-5 and the allowance about 3e-5.
int LwInParameterIntervals(const LwLinkList* list, double t) {
    for (auto* pair = static_cast<const LwParameterInterval*>(list->first); pair; pair = pair->next)
        if ((pair->start < t && t < pair->end) || Equal(t, pair->start) || Equal(t, pair->end))
            return 1;
    return 0;
}

// Takes `pair` over: it ends either on `out`, narrowed in place, or back on the free list, so the
// caller must not free it.
void LwRestrictParameterPair(LwParameterInterval* pair, double a, double b, LwLinkList* out) {
    double lo = pair->start, hi = pair->end;
    if (a < b) {
        if (a > lo) lo = a;
        if (b < hi) hi = b;
    } else {
        // Wrapped range: with pair [0, 1], a = 0.8 and b = 0.2, h is 0.2 and lo2 is 0.8, so [0,
        // 0.2] goes out as a new pair and the given one becomes [0.8, 1].
        double h = hi < b ? hi : b;
        if (h > lo && !Equal(h, lo)) {
            // A non-empty first piece [lo, h].
            double lo2 = lo > a ? lo : a;
            if (lo2 < hi && !Equal(lo2, hi)) {
                LwAddParameterInterval(out, lo, h);
                lo = lo2;
            } else {
                // Nothing of the pair remains from a upwards, so it keeps the lower piece alone.
                hi = h;
            }
            pair->start = static_cast<float>(lo);
            pair->end = static_cast<float>(hi);
            LwLinkListAppend(out, pair);
            return;
        }
        // Nothing remains below b, so at most the piece [a, hi] is left.
        if (a > lo) lo = a;
    }
    // A remainder narrower than the tolerance counts as empty.
    if (lo >= hi || Equal(lo, hi)) {
        LwFreeParameterPair(pair);
        return;
    }
    pair->start = static_cast<float>(lo);
    pair->end = static_cast<float>(hi);
    LwLinkListAppend(out, pair);
}

int LwClipParameterIntervals(LwLinkList* list, double a, double b) {
    LwLinkList kept;
    LwLinkListClear(&kept);
    // Survivors go to a separate list: appended to `list` itself, they would be popped again and
    // the loop would not end.
    while (auto* pair = static_cast<LwParameterInterval*>(LwLinkListPop(list)))
        LwRestrictParameterPair(pair, a, b, &kept);
    *list = kept;
    return list->count > 0 ? 1 : 0;
}
