// Analytic surfaces: shared, reference-counted records of one of eight
// kinds, each with its parameter record and its row of procedures.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

// Ties each surface to a kind that selects both the layout behind its parameters pointer and its
// row of procedures. The values index tables in the implementation, so they must not be
// renumbered; 7 is left out and toroidal is 8. Callers run LwInitSurfaces, make a surface with a
// creator, query or move it through its procedures, and hand it back with LwReleaseSurface. A
// creator returns null for sizes or directions that are too small.
enum LwSurfaceKind : uint8_t {
    kLwSurfacePlanar = 0,
    kLwSurfaceDisk = 1,
    kLwSurfaceSpherical = 2,
    kLwSurfaceCylindrical = 3,
    kLwSurfaceConical = 4,
    kLwSurfaceEllipsoidal = 5,
    kLwSurfaceParaboloidal = 6,
    kLwSurfaceToroidal = 8,
};

// Parameter records, one per kind (32-bit floats in this order).
struct LwPlaneParameters {
    float origin[3];
    float normal[3];
};
struct LwDiskParameters {
    float centre[3];
    float normal[3];
    float radius;
};
// The axis does not shape the sphere; it only orients its frame and can be replaced through
// LwSetSphereAxis.
struct LwSphereParameters {
    float radius;
    float centre[3];
    float axis[3];
};
struct LwCylinderParameters {
    float radius;
    float point[3];
    float axis[3];
};
struct LwConeParameters {
    float sine;    // of the half-angle
    float cosine;  // of the half-angle
    float apex[3];
    float axis[3];
};
struct LwEllipsoidParameters {
    float a;
    float b;
    float centre[3];
    float axis[3];
};
struct LwParaboloidParameters {
    float p;
    float vertex[3];
    float axis[3];
};
struct LwTorusParameters {
    float majorRadius;
    float minorRadius;
    float centre[3];
    float axis[3];
};

struct LwSurfaceGeometry;

// The position of each slot matters, because the rows are filled in by order. The unused slots
// hold null.
struct LwSurfaceProcedures {
    const char* (*name)();
    LwSurfaceGeometry* (*duplicate)(LwSurfaceGeometry* surface);
    int (*transform)(LwSurfaceGeometry* surface, const LiTransform* transform);
    void (*frame)(LwSurfaceGeometry* surface, float point[3], float axis[3]);
    // index starts at 1; value becomes 0 for an index the kind lacks.
    void (*parameter)(LwSurfaceGeometry* surface, int index, float* value);
    // May leave normal unwritten, so set it before the call.
    void (*normalAtPoint)(LwSurfaceGeometry* surface, const float point[3], float normal[3]);
    void (*unused6)();
    void (*distance)(LwSurfaceGeometry* surface, const float point[3], float* value);
    void (*unused8)();
    void (*unused9)();
};

// Owns the parameter block, whose type follows from kind; both blocks are given back together.
struct LwSurfaceGeometry {
    void* parameters;
    const LwSurfaceProcedures* procedures;
    uint8_t kind;
    int16_t refCount;  // 0 when made; -1 once released
};

void LwInitSurfaces();
void LwTermSurfaces();
LwSurfaceGeometry* LwCreatePlanarSurface(const float origin[3], const float normal[3]);
LwSurfaceGeometry* LwCreateDiskSurface(const float centre[3], const float normal[3], double radius);
LwSurfaceGeometry* LwCreateSphericalSurface(const float centre[3], double radius,
                                            const float axis[3]);
LwSurfaceGeometry* LwCreateCylindricalSurface(const float point[3], const float axis[3],
                                              double radius);
// half_angle is in radians.
LwSurfaceGeometry* LwCreateConicalSurface(const float apex[3], const float axis[3],
                                          double half_angle);
LwSurfaceGeometry* LwCreateEllipsoidalSurface(const float centre[3], const float axis[3],
                                              double a, double b);
// p may be negative but not close to zero.
LwSurfaceGeometry* LwCreateParaboloidalSurface(const float vertex[3], const float axis[3],
                                               double p);
LwSurfaceGeometry* LwCreateToroidalSurface(const float centre[3], const float axis[3],
                                           double major_radius, double minor_radius);
// Frees the surface at a count of 0 or 1 and otherwise only lowers the count.
void LwReleaseSurface(LwSurfaceGeometry* surface);
void LwSetSphereAxis(LwSurfaceGeometry* surface, const float vector[3]);
void LwGetSurfaceDegrees(const LwSurfaceGeometry* surface, int* around, int* along);
// Moves a frame point and direction by a translation or similarity; 0 for
// any other kind (nothing changed).
int LwTransformPointAndDirection(float point[3], float direction[3], const LiTransform* transform);
