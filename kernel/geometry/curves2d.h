// Curves in a primitive's (u, v) parameter plane: lines, B-spline curves
// (possibly rational) and polylines, counted and carrying the parameter
// intervals in use.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

enum LwCurve2DKind : uint8_t {
    kLwCurveLine = 0,
    kLwCurveBspline = 10,
    kLwCurvePolyline = 20,
};

struct LwCurve2D;

struct LwCurve2DProcedures {
    const char* (*name)();
    void (*unused1)();
    void (*unused2)();
    int (*pointAt)(LwCurve2D* curve, double t, float* x, float* y);
    void (*unused4)();
    void (*unused5)();
    void (*freeKindData)(LwCurve2D* curve);
};

struct LwCurve2D {
    const LwCurve2DProcedures* procedures;
    void* kindData;
    LwLinkList intervals;  // LwParameterInterval items
    uint8_t kind;
    int16_t refCount;  // 0 when made; -1 once released
};

struct LwLine2D {
    float start[2];
    float direction[2];
};

struct LwBsplineCurve2D {
    int32_t rational;
    int32_t n;
    int32_t k;
    float* knots;  // n + k, owned
    float tStart, tEnd;
    float* points;  // n triples X, Y, W (X, Y premultiplied by W), owned
};

struct LwPolyline2D {
    int32_t n;
    float* points;         // n pairs, owned
    LwCurve2D* underlying;  // owned, or null
};

void LwInitCurves2D();
void LwTermCurves2D();
LwCurve2D* LwNewCurve2D(int kind, const LwCurve2DProcedures* procedures, void* kind_data);
LwCurve2D* LwCreateLine2D(const float start[2], const float direction[2]);
LwCurve2D* LwCreateBsplineCurve2D(int n, int k, const float* knots, double t_start, double t_end,
                                  const float* points, int rational);
LwCurve2D* LwCreatePiecewiseCurve2D(int n, const float* points, LwCurve2D* underlying);
void LwReleaseCurve2D(LwCurve2D* curve);
int LwGetCurve2DOrder(const LwCurve2D* curve);
int LwGetCurve2DControlCount(const LwCurve2D* curve);
int LwNextCurve2DBreakKnot(const LwCurve2D* curve, int* index, float* value);
void LwGetCurve2DPolyline(const LwCurve2D* curve, int* n, float** points);
void LwGetCurve2DBound(const LwCurve2D* curve, LiBound2D* rect);
