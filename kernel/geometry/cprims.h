// Curved primitives: the records every quadric and patch primitive shares,
// the method tables through which the decomposition evaluates any curved
// surface, corners with their vertex data, the refinement, trim-curve and
// retained-geometry attachments, patch meshes, and two services of the
// decomposition: its chain of parameter-space vertices and the builder
// that turns its output into polygon and polygon-mesh primitives.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"
#include "kernel/scene.h"

struct LwCPrimitive;

// Twelve slots; each takes the primitive handle first.
struct LwCPrimMethods {
    const char* (*name)(LiPrimitive* primitive);
    LiPrimitive* (*copy)(LiPrimitive* primitive);
    int (*transform)(LiPrimitive* primitive, const LiTransform* transform);
    void (*unused3)();
    void (*normalAtPoint)(LiPrimitive* primitive, const float point[3], float normal[3]);
    void (*parametersOfPoint)(LiPrimitive* primitive, const float point[3], float* u, float* v);
    void (*pointAt)(LiPrimitive* primitive, double u, double v, float point[3]);
    void (*normalAt)(LiPrimitive* primitive, double u, double v, float normal[3]);
    void (*derivativesAt)(LiPrimitive* primitive, double u, double v, float point[3],
                          float dPdu[3], float dPdv[3]);
    void (*rectangleBound)(LiPrimitive* primitive, const LiBound2D* rect, float box[6]);
    void (*bound)(LiPrimitive* primitive, float box[6]);
    void (*unused11)();
};

const LwCPrimMethods* LwQuadricMethods();
const LwCPrimMethods* LwPatchMethods();

// A corner of the parameter rectangle (free list "cprim_corner").
struct LwCPrimitiveCorner {
    float u, v;  // absolute parameters
    float s, t;  // texture coordinates
    LwVertexHeader* vertexData;  // of the root's template, or null
};

// Data a primitive shares with the pieces the decomposition cuts from it.
struct LwCPrimitiveRoot {
    float uStart, uExtent, vStart, vExtent;  // absolute parameter range
    LiRefinement* refinement;                // counted; null: the default
    LwTrimCurveSet* trimCurves;              // counted; null: untrimmed
    LwRetainedGeometry* retained;
    LwCPrimitive* owner;  // only the owner changes or frees the root
    LwVertexTemplate* format;  // of the corners' vertex data
};

// Type data of types 10, 12, 13 and 20-27.
struct LwCPrimitive {
    float orientation;  // negative: the decomposition's normals turn around
    void* surface;      // LwQuadricSurface (20-27) or LwPatchSurface (10-13)
    const LwCPrimMethods* methods;
    float range[4];  // relative to the root: u min, u max, v min, v max
    float bound[6];  // the surface's box in its own space
    LwCPrimitiveCorner* corners[4];  // (u min, v min), (u max, v min), (u max, v max), (u min, v max)
    LwCPrimitiveRoot* root;
};

// Type data of the patch mesh (11): a grid of patch primitives.
struct LwPatchMeshRecord {
    int32_t nu, uOrder, uStep, uWrap;
    int32_t nv, vOrder, vStep, vWrap;
    float* points;  // owned, four floats per point
    LwLinkList patches;  // patch primitives, row by row in v, cell by cell in u
    float bound[6];
};

// One vertex of the decomposition's parameter-space work (free list
// "vertex_data").
struct LwDecompVertex {
    LwDecompVertex* next;
    float u, v;  // absolute parameters
    float s, t;  // surface parameters
    LwVertexHeader* vertexData;  // the output vertex block, or null
    // The decomposition's values.
    float P[3];  // world position
    float N[3];  // unit normal (world)
    float dPdu[3], dPdv[3];  // world derivatives, as evaluated
    float clip[4];  // homogeneous screen position
    float pixel[2];
    uint8_t front;   // in front of the eye plane
    uint8_t facing;  // 0 toward the eye, 1 edge-on, 2 away, 3 not known
    uint8_t spare[2];
    // The surface point last measured halfway to a vertex of larger u (0)
    // or larger v (1): that vertex, the world and homogeneous screen point,
    // and the point's screen distance from the chord (below 0: not yet).
    const LwDecompVertex* towards[2];
    float measured[2][7];
    double screen[2];
};

// ---- The primitive ----
void LwInitCPrimitives();
LiPrimitive* LwCreateCPrimitive(int type, void* surface, const LiBound2D* range,
                                const float bound[6]);
LiPrimitive* LwCopyCPrimitive(LiPrimitive* primitive);
void LwFreeCPrimitiveRecord(LiPrimitive* primitive);
void LwCPrimitiveBound(LiPrimitive* primitive, float box[6]);
void LwSetCPrimitiveCorners(LiPrimitive* primitive, int count, const int* names,
                            const float* const* values);
LwVertexTemplate* LwSetVertexTemplate(int count, const int* names, int invert);
void LwClearVertexTemplate();
LwVertexTemplate* LwCurrentVertexTemplate();
void LwFillVertexData(LwVertexHeader* data, int index, const float* const* values);
LwCPrimitiveCorner* LwNewCorner(float u, float v);
void LwFreeCorners(LwCPrimitive* cprim, LwVertexTemplate* format);
LwCPrimitiveRoot* LwCPrimitiveRootOf(LiPrimitive* primitive);
int LwFreeRetainedGeometry(LiPrimitive* primitive, int which);
int LwHasRetainedGeometry(LiPrimitive* primitive, int which);
int LwRefinementFlag(LiPrimitive* primitive, int which);
int LwAddRetainedPolygons(LiPrimitive* primitive, LwLinkList* list);
int LwGetRetainedPolygons(LiPrimitive* primitive, LwLinkList* list);
int LwSetRetainedData(LiPrimitive* primitive, void* block, void* data);
int LwGetRetainedData(LiPrimitive* primitive, void** block, void** data);
int LwGetQuadricParameter(LiPrimitive* primitive, int which, float* value);
void LwGetQuadricFrame(LiPrimitive* primitive, float origin[3], float axis[3]);
void LwSetQuadricReference(LiPrimitive* primitive, const float direction[3]);
int LwOrientQuadricTo(LiPrimitive* primitive, const float point[3], int away);
void LwReverseQuadricOrientation(LiPrimitive* primitive);
LiPrimitive* LwNewPatchMeshPrimitive(int nu, int u_order, int u_step, int u_wrap, int nv,
                                     int v_order, int v_step, int v_wrap, float* points,
                                     LwLinkList* patches);
void LwDerivativesAt(LiPrimitive* primitive, double u, double v, float point[3], float dPdu[3],
                     float dPdv[3]);
void LwAverageDerivatives(LiPrimitive* primitive, double u, double v, int force, float dPdu[3],
                          float dPdv[3]);

// ---- The decomposition's vertex chain (one per kernel) ----
void LwResetDecompVertices(int count, LwDecompVertex* head);
void LwGetDecompVertices(int* count, LwDecompVertex** head);
// Null when no record (or no vertex block of the current template) can be had.
LwDecompVertex* LwNewDecompVertex(float u, float v);
int LwRenewVertexData(LwDecompVertex* vertex);
void LwFreeDecompVertex(LwDecompVertex* vertex);
void LwPopDecompVertex(LwDecompVertex* vertex);
// Frees every vertex on the chain and empties it.
void LwFreeDecompVertices();
// 0 when a vertex could not be made (those made stay on the chain).
int LwMakeCornerVertices(LwCPrimitive* cprim, void (*visit)(LwDecompVertex* vertex),
                         LwDecompVertex* vertices[4]);

// ---- The output builder (one per kernel) ----
int LwBeginOutputMesh();
LiPrimitive* LwEndOutputMesh();
int LwBeginOutputPolygon();
int LwAddOutputVertex(LwVertexHeader* block);
void LwDropOutputVertex();
LiPrimitive* LwEndOutputPolygon();
void LwSetOutputOwner(LiPrimitive* primitive);
// Gives back whatever the builder holds open (after a refused record).
void LwAbandonOutput();

// Profile lines (surfaces 0) or hidden-line polygons (surfaces nonzero) of
// a curved primitive; made by the decomposition module.
void LwProfileCPrimitive(LiPrimitive* primitive, int surfaces, LwLinkList* list);
