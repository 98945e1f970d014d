// Curved primitives: the record every quadric and patch primitive shares.
// Only what the primitive dispatch needs is built so far: wrapping a
// surface, the shared-data copy, the bound and the deletion.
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
