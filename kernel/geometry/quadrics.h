// Quadrics: an oriented frame set on a shared analytic surface, the type
// data of the quadric primitives.
#pragma once

#include "kernel/geometry/surfgeom.h"

struct LwQuadricSurface;

// The parameterisation of one quadric kind (the evaluators).
struct LwQuadricProcedures {
    void (*toParameters)(LwQuadricSurface* quadric, const float point[3], float* u, float* v);
    void (*pointAt)(LwQuadricSurface* quadric, double u, double v, float point[3]);
    void (*normalAt)(LwQuadricSurface* quadric, double u, double v, float normal[3]);
    void (*derivativesAt)(LwQuadricSurface* quadric, double u, double v, float point[3],
                          float dPdu[3], float dPdv[3]);
    void (*bound)(LwQuadricSurface* quadric, const LiBound2D* rect, float box[6]);
    // normalAt with the angles' sines and cosines remembered (the same
    // values); null where the surface has no such form.
    void (*rememberedNormalAt)(LwQuadricSurface* quadric, double u, double v, float normal[3]);
    // bound with the points at the rectangle's corners known (umin vmin,
    // umax vmin, umax vmax, umin vmax: exactly as pointAt gives them) and
    // taken instead of evaluated again; null where there is no such form.
    void (*boundKnowingCorners)(LwQuadricSurface* quadric, const LiBound2D* rect,
                                const float (*corners)[3], float box[6]);
    // How far, in each coordinate, the surface over a parameter rectangle
    // with sides du and dv can stray from the bilinear blend of the
    // rectangle's corner points; null where no bound is known.
    double (*blendReach)(LwQuadricSurface* quadric, double du, double dv);
};

const LwQuadricProcedures* LwGetDiskProcedures();
const LwQuadricProcedures* LwGetSphereProcedures();
const LwQuadricProcedures* LwGetCylinderProcedures();
const LwQuadricProcedures* LwGetConeProcedures();
const LwQuadricProcedures* LwGetParaboloidProcedures();
const LwQuadricProcedures* LwGetTorusProcedures();

struct LwQuadricSurface {
    float orientation;  // +1 or -1
    float xAxis[3];     // unit, perpendicular to the surface axis
    float yAxis[3];     // axis x reference, unit
    LwSurfaceGeometry* surface;  // one counted reference
    const LwQuadricProcedures* procedures;
    int16_t refCount;  // 0 when made; -1 once released
};

void LwInitQuadrics();
void LwTermQuadrics();
LwQuadricSurface* LwCreateQuadricOnSurface(LwSurfaceGeometry* surface);
LwQuadricSurface* LwCreateQuadric(LwSurfaceGeometry* surface, double orientation,
                                  const float reference[3]);
LwQuadricSurface* LwCreateQuadricAboutZ(LwSurfaceGeometry* surface);
LwQuadricSurface* LwCopyQuadric(LwQuadricSurface* quadric);
void LwReleaseQuadric(LwQuadricSurface* quadric);
int LwSetQuadricFrame(LwQuadricSurface* quadric, LwSurfaceGeometry* surface, double orientation,
                      const float reference[3]);
int LwResetQuadricFrame(LwQuadricSurface* quadric, const float reference[3]);
int LwSetQuadricPole(LwQuadricSurface* quadric, const float vector[3]);
int LwTransformQuadric(LwQuadricSurface* quadric, const LiTransform* transform);
