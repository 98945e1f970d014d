// Exact 3-D curves on or between surfaces: circles, ellipses, the
// intersection of two cylinders, the silhouette of a torus and curves drawn
// on a surface through its parameters. Each is a generic record over a
// method table and a type-specific data record, with the parameter
// intervals over which it is defined.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

struct LwSurfaceGeometry;
struct LwCurve2D;
struct curve_geom;

// Seven slots: 0 type name, 1 copy data, 2 transform, 3 (none), 4
// evaluate, 5 (none), 6 free data. A null slot: not offered.
struct LwCurveGeometryMethods {
    const char* name;
    void* (*copy)(const void* data);
    int (*transform)(curve_geom* curve, const LiTransform* transform);
    void (*unused3)();
    // 1 with the point at t, 0 when the curve has no point there. `second`
    // is the second frame vector (two-cylinder and torus types only).
    int (*evaluate)(curve_geom* curve, const float second[3], double t, float point[3]);
    void (*unused5)();
    void (*free)(void* data);
};

struct curve_geom {
    const LwCurveGeometryMethods* methods;
    void* data;
    LwLinkList intervals;  // LwParameterInterval items
    int16_t type;          // 1 circle; 2-4 conic; 10-13, 20-23 two cylinders; 31; 51
    int16_t references;    // 0 after creation, -1 once released
};

struct LwCircleData {
    float centre[3];
    float u[3];
    float v[3];
    float radius;
};

struct LwConicData {
    float centre[3];
    float u[3];
    float v[3];
    float a, b;
};

struct LwCylinderIntersectionData {
    float u[3];
    LwSurfaceGeometry* first;  // counted references
    LwSurfaceGeometry* second;
    float sign;  // branch, +1 or -1
};

struct LwTorusSilhouetteData {
    float u[3];
    int32_t eye_point;         // non-zero: `reference` is an eye point, else a view direction
    float reference[3];        // along u, along the second frame axis, along the torus axis
    LwSurfaceGeometry* torus;  // counted reference
    float sign;
};

struct LwSurfaceCurveData {
    LwCurve2D* curve;
    int32_t kind;   // 0 quadric (LwQuadricSurface), 1 patch (LwPatchSurface)
    void* surface;  // counted reference
};

enum {
    kLwCurveCircle = 1,
    kLwCurveEllipse = 2,
    kLwCurveTorusSilhouette = 31,
    kLwCurveOnSurface = 51,
};

void LwInitialiseCurveGeometry();
void LwTerminateCurveGeometry();

curve_geom* LwNewCurveGeometry(int type, const LwCurveGeometryMethods* methods, void* data);
curve_geom* LwCreateCircle(const float centre[3], const float u[3], const float v[3],
                           double radius);
curve_geom* LwCreateCircleAround(const float centre[3], const float normal[3], double radius);
curve_geom* LwCreateEllipse(const float centre[3], const float u[3], const float v[3], double a,
                            double b);
curve_geom* LwCreateCylinderIntersection(int type, LwSurfaceGeometry* first,
                                         LwSurfaceGeometry* second, const float u[3], double sign);
curve_geom* LwCreateTorusSilhouette(int eye_point, LwSurfaceGeometry* torus,
                                    const float reference[3], const float u[3], double sign);
curve_geom* LwCreateSurfaceCurve(LwCurve2D* curve, int kind, void* surface);
curve_geom* LwCopyCurveGeometry(const curve_geom* curve);
void LwReleaseCurveGeometry(curve_geom* curve);
void LwCurveFrameVector(const curve_geom* curve, int i, float out[3]);
