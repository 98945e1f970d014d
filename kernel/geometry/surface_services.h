// Knot searches, B-spline and Bezier evaluators, the evaluators' cached
// control grid and parameter-interval lists: what patches and 2-D curves
// ask of the evaluator modules.
#pragma once

#include "kernel/geometry.h"

struct LwPatchSurface;
struct LwBsplineCurve2D;

// ---- Knots (n control points of order k; n + k knots) ----
// 0 when k is not below n; else 1 with the span that holds t.
int LwFindKnotSpan(int n, int k, const float* knots, double t, int* span);
// Nearest knot value before (after) the one at `index` that differs from it
// and occurs at least `multiplicity` times: 1 with the highest index of that
// run of equal knots and its value; 0 with the first (last) knot when there
// is none (searching forward, the run at the end never counts).
int LwPreviousDistinctKnot(int n, int k, const float* knots, int multiplicity, int* index,
                           float* value);
int LwNextDistinctKnot(int n, int k, const float* knots, int multiplicity, int* index,
                       float* value);
// The next knot whose multiplicity reaches k - 1.
int LwNextContinuityBreak(int n, int k, const float* knots, int* index, float* value);

// ---- Evaluators ----
int LwBsplineCurvePoint2D(const LwBsplineCurve2D* curve, double t, float* x, float* y);
int LwRationalBsplineCurvePoint2D(const LwBsplineCurve2D* curve, double t, float* x, float* y,
                                  float* w);
int LwBsplinePatchPoint(LwPatchSurface* patch, double u, double v, float point[3]);
int LwRationalBsplinePatchPoint(LwPatchSurface* patch, double u, double v, float point[4]);
int LwBsplinePatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                              float dPdu[3], float dPdv[3]);
int LwRationalBsplinePatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                                      float dPdu[3], float dPdv[3]);
int LwBezierPatchPoint(LwPatchSurface* patch, double u, double v, float point[3]);
int LwRationalBezierPatchPoint(LwPatchSurface* patch, double u, double v, float point[4]);
int LwBezierPatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                             float dPdu[3], float dPdv[3]);
int LwRationalBezierPatchDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                                     float dPdu[3], float dPdv[3]);
void LwReleaseBsplineGridCache();
void LwForgetBsplineGridCache();
void LwForgetBsplineGridCacheOf(const LwPatchSurface* patch);

// ---- Parameter intervals: an LwLinkList of (next, t start, t end) ----
struct LwParameterInterval {
    LwParameterInterval* next;
    float start, end;
};
int LwAddParameterInterval(LwLinkList* list, double a, double b);
int LwInParameterIntervals(const LwLinkList* list, double t);
int LwClipParameterIntervals(LwLinkList* list, double a, double b);
void LwFreeParameterIntervals(LwLinkList* list);
