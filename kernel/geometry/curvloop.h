// Loops of curve pieces that trim a curved primitive.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

// Declares a counted loop of curve pieces, where each piece pairs an untyped curve with the
// callbacks that evaluate and release it, so one loop can mix curve kinds.
struct LwCurve2D;

typedef int (*LwCurveEvaluate)(void* curve, double t, float* x, float* y);
typedef void (*LwCurveRelease)(void* curve);

struct LwCurveLoopElement {
    LwCurveLoopElement* next;
    // Passed back unchanged as the first argument of both callbacks, which must know its real
    // type.
    void* curve;
    float tStart, tEnd;
    LwCurveEvaluate evaluate;
    LwCurveRelease release;  // or null
};

struct LwCurveLoop {
    LwCurveLoop* next;
    LwLinkList elements;
    // Goes up with each extra holder and is set to -1 on the final release, which
    // LwReleaseCurveLoops tests.
    int16_t refCount;  // 1 when made
    uint8_t state;     // 0 when made, 8 once released
};

void LwInitCurveLoops();
void LwTermCurveLoops();
LwCurveLoop* LwNewCurveLoop();
LwCurveLoopElement* LwNewCurveLoopElement(void* curve, double t_start, double t_end,
                                          LwCurveEvaluate evaluate, LwCurveRelease release);
LwCurveLoopElement* LwNewCurve2DLoopElement(LwCurve2D* curve, double t_start, double t_end);
void LwRetainCurveLoop(LwCurveLoop* loop);
void LwShareCurveLoops(LwLinkList* destination, const LwLinkList* source);
void LwReleaseCurveLoops(LwLinkList* list);
void LwSetCurveLoopState(LwCurveLoop* loop, int value);
int LwGetCurveLoopState(const LwCurveLoop* loop);
