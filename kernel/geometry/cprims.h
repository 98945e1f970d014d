// Curved primitives: the record every quadric and patch primitive shares.
// Only what the primitive dispatch and the primitive database need is built
// so far (in its least form until curved primitives and decomposition
// land): wrapping a surface, patch meshes, the shared-data copy, the bound,
// the parameter range, refinement, trim curves, patch bases, the quadric's
// reference direction, the deletion, and the ray test and row bucketing of
// polygons.
#pragma once

#include "kernel/geometry.h"

struct LwCPrimitive;

// Data shared by a curved primitive and the pieces cut from it.
struct LwCPrimitiveRoot {
    float uStart, uExtent, vStart, vExtent;
    void* refinement;
    void* trimCurves;
    void* retained;
    LwCPrimitive* owner;
    LwVertexTemplate* format;
};

struct LwCPrimitive {
    float orientation;
    void* surface;        // LwQuadricSurface (types 20-27) or LwPatchSurface (10-13)
    const void* methods;  // the kind's method table; none yet
    float range[4];       // relative to the root: u min, u max, v min, v max
    float bound[6];       // the surface's box in its own space
    void* corners[4];
    LwCPrimitiveRoot* root;
};

void LwInitCPrimitives();
LiPrimitive* LwCreateCPrimitive(int type, void* surface, const LiBound2D* range,
                                const float bound[6]);
LiPrimitive* LwCopyCPrimitive(LiPrimitive* primitive);
void LwFreeCPrimitiveRecord(LiPrimitive* primitive);
void LwCPrimitiveBound(LiPrimitive* primitive, float box[6]);
void LwProfileCPrimitive(LiPrimitive* primitive, int surfaces, LwLinkList* list);

// Type data of a patch mesh (11): the grid and its patch primitives.
struct LwPatchMeshRecord {
    int32_t nu, uOrder, uStep, uWrap;
    int32_t nv, vOrder, vStep, vWrap;
    float* points;  // nu x nv points of four floats, owned
    LwLinkList patches;  // patch primitives, one per grid cell
    float bound[6];
};

LiPrimitive* LwNewPatchMeshPrimitive(int nu, int u_order, int u_step, int u_wrap, int nv,
                                     int v_order, int v_step, int v_wrap, float* points,
                                     LwLinkList* patches);
void LwSetCPrimitiveCorners(LiPrimitive* primitive, int count, const int* identifiers,
                            const float* const* values);
int LwOrientQuadricTo(LiPrimitive* primitive, const float point[3], int away);
