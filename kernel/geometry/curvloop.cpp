// Trim-curve loops: chains of curve pieces, each with the procedures that
// evaluate and release its curve. Loops are counted by their holders.
#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/surface_services.h"

namespace {

// Keeps loops of curve pieces in records taken from two free lists, so LwInitCurveLoops must run
// before a loop or element is made. An element holds an untyped curve with callbacks, and the two
// adapters here fit LwCurve2D to them. Loops are chained through their own link and counted, so
// several list headers can share one chain. When the last holder releases a loop, its elements go
// first, each passing its curve to the release callback.
bool gInitialised = false;
LwFreeList* gLoopList = nullptr;
LwFreeList* gElementList = nullptr;

int EvaluateCurve2D(void* curve, double t, float* x, float* y) {
    auto* c = static_cast<LwCurve2D*>(curve);
    return c->procedures->pointAt(c, t, x, y);
}

void ReleaseCurve2D(void* curve) {
    LwReleaseCurve2D(static_cast<LwCurve2D*>(curve));
}

}  // namespace

void LwInitCurveLoops() {
    if (gInitialised) return;
    gLoopList = LwNewFreeList("curve_loop_list_elem", sizeof(LwCurveLoop));
    gElementList = LwNewFreeList("curve_loop_element", sizeof(LwCurveLoopElement));
    gInitialised = true;
}

// Drops the pointers without freeing the lists itself; clearing the flag lets the next
// LwInitCurveLoops create new ones.
void LwTermCurveLoops() {
    gLoopList = gElementList = nullptr;
    gInitialised = false;
}

LwCurveLoop* LwNewCurveLoop() {
    auto* loop = static_cast<LwCurveLoop*>(LwFreeListGet(gLoopList));
    if (!loop) return nullptr;
    loop->next = nullptr;
    LwLinkListClear(&loop->elements);
    loop->refCount = 1;
    loop->state = 0;
    return loop;
}

LwCurveLoopElement* LwNewCurveLoopElement(void* curve, double t_start, double t_end,
                                          LwCurveEvaluate evaluate, LwCurveRelease release) {
    auto* element = static_cast<LwCurveLoopElement*>(LwFreeListGet(gElementList));
    if (!element) return nullptr;
    element->next = nullptr;
    element->curve = curve;
    element->tStart = static_cast<float>(t_start);
    element->tEnd = static_cast<float>(t_end);
    element->evaluate = evaluate;
    element->release = release;
    return element;
}

// Narrows the curve's own intervals to the given range, so the caller's curve is changed even if
// no element can then be allocated and null comes back. Once made, the element releases the curve.
LwCurveLoopElement* LwNewCurve2DLoopElement(LwCurve2D* curve, double t_start, double t_end) {
    if (!curve) return nullptr;
    LwClipParameterIntervals(&curve->intervals, t_start, t_end);
    return LwNewCurveLoopElement(curve, t_start, t_end, EvaluateCurve2D, ReleaseCurve2D);
}

void LwRetainCurveLoop(LwCurveLoop* loop) {
    if (loop) loop->refCount++;
}

void LwShareCurveLoops(LwLinkList* destination, const LwLinkList* source) {
    LwLinkListClear(destination);
    // Both headers now lead to the same records, so a loop appended through one list alters the
    // chain the other walks.
    destination->first = source->first;
    destination->last = source->last;
    destination->count = source->count;
    for (auto* loop = static_cast<LwCurveLoop*>(source->first); loop; loop = loop->next)
        loop->refCount++;
}

void LwReleaseCurveLoops(LwLinkList* list) {
    auto* loop = static_cast<LwCurveLoop*>(list->first);
    while (loop) {
        if (loop->refCount < 0) return;
        LwCurveLoop* next = loop->next;  // the free list reuses the link
        // With two holders the count drops from 2 to 1 and the loop keeps its elements and its
        // place in the chain.
        if (loop->refCount > 1) {
            loop->refCount--;
            loop = next;
            continue;
        }
        while (auto* element = static_cast<LwCurveLoopElement*>(LwLinkListPop(&loop->elements))) {
            if (element->release) element->release(element->curve);
            LwFreeListPut(gElementList, element);
        }
        loop->refCount = -1;
        loop->state = 8;
        LwFreeListPut(gLoopList, loop);
        loop = next;
    }
}

void LwSetCurveLoopState(LwCurveLoop* loop, int value) {
    if (loop) loop->state = static_cast<uint8_t>(value);
}

int LwGetCurveLoopState(const LwCurveLoop* loop) {
    return loop ? loop->state : 0;
}
