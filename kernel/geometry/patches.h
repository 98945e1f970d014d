// Parametric patches (bilinear, bicubic, Bezier, B-spline) over grids of
// homogeneous control points, their parameter rectangles and control grids.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

enum LwPatchKind : uint8_t {
    kLwPatchBilinear = 0,
    kLwPatchBicubic = 1,
    kLwPatchBezier = 2,
    kLwPatchBspline = 3,
};

// Patch flag bits.
enum : uint32_t {
    kLwPatchPointerForm = 1u << 0,     // the holder is an array of point pointers
    kLwPatchNormalUxV = 1u << 1,       // normal = dP/du x dP/dv (else dP/dv x dP/du)
    kLwPatchPlanarKnown = 1u << 2,
    kLwPatchPlanar = 1u << 3,
    kLwPatchMixedWeights = 1u << 4,
    kLwPatchWeightsKnown = 1u << 5,
};

struct LwPatchSurface;

struct LwPatchProcedures {
    const char* (*name)();
    LwPatchSurface* (*copy)(LwPatchSurface* patch);
    void (*unused2)(LwPatchSurface* patch);
    void (*pointToParameters)(LwPatchSurface* patch, const float point[3], float* u, float* v);
    void (*normalAtPoint)(LwPatchSurface* patch, const float point[3], float normal[3]);
    void (*pointAt)(LwPatchSurface* patch, double u, double v, float point[3]);
    void (*normalAt)(LwPatchSurface* patch, double u, double v, float normal[3]);
    void (*derivativesAt)(LwPatchSurface* patch, double u, double v, float point[3],
                          float dPdu[3], float dPdv[3]);
    void (*unused8)();
    void (*freeKindData)(LwPatchSurface* patch);
};

struct LwPatchSurface {
    void* kindData;
    void* controlPoints;  // the holder: block form or pointer form
    const LwPatchProcedures* procedures;
    uint32_t flags;
    int16_t refCount;  // 0 when made; -1 once released
    uint8_t kind;
    uint8_t rational;
};

// Kind data.
struct LwBicubicBases {
    const float* uBasis;  // the caller's 4x4 matrices; null: the Bezier basis
    const float* vBasis;
};
struct LwBezierCounts {
    int32_t nu, nv;
};
struct LwBsplineData {
    int32_t nu, ku;
    float* uKnots;  // nu + ku, owned
    float uStart, uEnd;
    int32_t nv, kv;
    float* vKnots;  // nv + kv, owned
    float vStart, vEnd;
};

// The default bicubic basis (Bezier), row by row.
extern const float kLwBezierBasis[16];

// ---- Parameter rectangles ----
void LwScaleParameterRectU(LiBound2D* rect, double factor);
void LwScaleParameterRectV(LiBound2D* rect, double factor);
void LwScaleParameterRect(LiBound2D* rect, double factor);

// ---- Patches ----
void LwInitPatches();
void LwTermPatches();
LwPatchSurface* LwNewPatch();
LwPatchSurface* LwCreateBilinearPatch(int rational, void* holder);
LwPatchSurface* LwCreateBicubicPatch(int rational, const float* u_basis, const float* v_basis,
                                     void* holder);
LwPatchSurface* LwCreateBezierPatch(int rational, int nu, int nv, void* holder);
LwPatchSurface* LwCreateBsplinePatch(int rational, int nu, int ku, const float* u_knots,
                                     double u_start, double u_end, int nv, int kv,
                                     const float* v_knots, double v_start, double v_end,
                                     void* holder);
LwPatchSurface* LwCreateBsplineSubPatch(LwPatchSurface* parent, int first_u, int last_u,
                                        int first_v, int last_v);
void LwReleasePatch(LwPatchSurface* patch);
int LwSetBicubicBases(LwPatchSurface* patch, const float* u_basis, const float* v_basis);
int LwGetBicubicBases(LwPatchSurface* patch, const float** u_basis, const float** v_basis);
void LwPatchPointAndDerivatives(LwPatchSurface* patch, double u, double v, float point[3],
                                float dPdu[3], float dPdv[3]);
void LwGetPatchControlCounts(const LwPatchSurface* patch, int* nu, int* nv);
void LwGetPatchOrders(const LwPatchSurface* patch, int* ku, int* kv);
void LwGetPatchSpanDegrees(const LwPatchSurface* patch, int* u, int* v);
void LwGetPatchParameterRect(const LwPatchSurface* patch, LiBound2D* rect);
void LwGetPatchClosure(const LwPatchSurface* patch, int* closed_u, int* closed_v);
int LwNextPatchBreakKnot(const LwPatchSurface* patch, int v_direction, int* index, float* value);
int LwSplitBsplinePatch(LwPatchSurface* patch, float* u, float* v, int* split_u, int* split_v,
                        LwPatchSurface* patches[4]);
// A copy of `count` floats from the memory hook; null for a count of 0 or less.
float* LwDuplicateFloats(int count, const float* values);

// ---- Control grids (four floats X, Y, Z, W per point, u fastest) ----
float* LwMakeControlGrid(int nu, int nv, const float* data, int rational);
void* LwMakeControlBlock(int nu, int nv, const float* data, int rational);
void* LwNewControlBlock(int nu, int nv, float** points);
// The points of a block-form holder.
float* LwControlBlockPoints(void* holder);
float* LwCopyControlGrid(int nu, int nv, int pointer_form, void* holder);
void* LwCopyControlGridToBlock(int nu, int nv, int pointer_form, void* holder);
float* LwCopyPatchControlGrid(LwPatchSurface* patch);
void* LwCopyPatchControlBlock(LwPatchSurface* patch, float** points);
int LwTransformControlBlock(int nu, int nv, float* points, const LiTransform* transform);
int LwTransformControlPointers(int nu, int nv, float** pointers, const LiTransform* transform);
int LwTransformPatch(LwPatchSurface* patch, const LiTransform* transform);
void LwGetControlGridBound(int rational, int nu, int nv, const float* points, int* mixed,
                           float box[6]);
void LwBoundControlGrid(int rational, int nu, int nv, const float* points, float box[6]);
int LwGetPatchBound(LwPatchSurface* patch, float box[6]);
int LwPlaneOfQuad(const float a[3], const float b[3], const float c[3], const float d[3],
                  float plane[4]);
int LwIsControlGridPlanar(int nu, int nv, int pointer_form, void* holder);
int LwIsPatchPlanar(LwPatchSurface* patch);
// Point (i) of a holder in either form.
const float* LwControlPoint(void* holder, int pointer_form, long index);
