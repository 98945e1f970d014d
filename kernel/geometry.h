// Primitives, polygons, vertex templates, transforms and boxes: the records
// shared between the geometry modules and the scene database, and the
// operations that cross between them. Module-internal operations of the
// geometry modules live in their own headers under kernel/geometry/.
#pragma once

#include <cstdint>

#include "kernel/base.h"

struct LiState;
struct LiTextureSpace;
struct LiTransform;

// ---- Primitive handle ----
enum LiPrimitiveType : uint8_t {
    kPrimPolygon = 0,
    kPrimGeneralPolygon = 1,
    kPrimPolygonMesh = 2,
    kPrimGeneralPolygon3 = 3,
    kPrimPatch = 10,
    kPrimPatchMesh = 11,
    kPrimPatch12 = 12,
    kPrimBSplinePatch = 13,
    kPrimSphere = 20,
    kPrimCone = 21,
    kPrimDisk = 22,
    kPrimCylinder = 23,
    kPrimQuadric24 = 24,
    kPrimParaboloid = 25,
    kPrimEllipsoid = 26,
    kPrimTorus = 27,
    kPrimGeometry = 40,
    kPrimGroup = 41,
    kPrimUser = 42,
    kPrimInstance = 43,
    kPrimProcedural = 44,
    kPrimGeneralPolygon50 = 50,
};

// `origin` values.
enum { kOriginCaller = 0, kOriginSharedData = 1, kOriginKernelCopy = 2 };
// `flags` bits.
enum { kPrimFlagSharedData = 1, kPrimFlagNoShadow = 2 };

struct LiPrimitive {
    LiPrimitive* next;  // link while in an LwLinkList
    void* data;         // type data of the kind
    LiTransform* transform;  // one counted reference; the shared identity when none
    LiState* state;
    LiTextureSpace* textureSpace;
    uint8_t type;
    uint8_t twoSided;
    uint8_t origin;
    uint8_t flags;
};

inline bool LwIsCurvedType(int type) {
    return (type >= 10 && type <= 13) || (type >= 20 && type <= 27);
}

// Group (41) and instance (43) type data.
struct LwContainerRecord {
    int32_t count;
    LiPrimitive** members;
    void* refinement;  // groups only
};

// Procedural primitive (44) type data.
typedef void (*LwProceduralExpand)(int* count, LiPrimitive*** handles, void* user_data);
typedef void (*LwProceduralRelease)(void* user_data);
struct LwProceduralRecord {
    float bound[6];
    void* userData;
    LwProceduralExpand expand;
    LwProceduralRelease release;
};

// Table of the caller-served kind (42).
struct LwPrimitiveProcs {
    void (*bound)(LiPrimitive* primitive, float box[6]);
    LiPrimitive* (*copy)(LiPrimitive* primitive);
    void (*unused1)();
    void (*unused2)();
    void (*expand)(LiPrimitive* primitive, LwLinkList* list);
    void (*outline)(LiPrimitive* primitive, int flag, LwLinkList* list);
    void (*free)(LiPrimitive* primitive);
};

// ---- Vertex records and templates ----
// Fixed part of every vertex record; the template's variables follow at
// byte offsets from the record's start.
struct LwVertexHeader {
    int32_t useCount;
    float P[3];
    float clip[4];  // homogeneous screen position written by the renderers
};

struct LwVertexInstance {
    LwVertexInstance* next;
    LwVertexHeader* vertex;
};

struct LwVertexVariable {
    LwVertexVariable* next;
    char* name;
    int32_t identifier;
    int32_t type;  // 0 floats, 1 point, 2 vector, 3 colour
    int32_t count;
};

struct LwTemplateEntry {
    LwVertexVariable* declaration;
    int32_t offset;
};

// The vertex format of a polygon's records.
struct LwVertexTemplate {
    LwVertexTemplate* next;
    LwTemplateEntry* entries;
    int32_t entryCount;
    LwFreeList* pool;  // "vertex block"
    int32_t offsetN, offsetCs, offsetTs, offsetSt, offsetUv, offsetDerivatives, offsetDudv;
};

// ---- Polygons and meshes ----
struct LwPolygon {
    LwPolygon* next;  // next polygon of the same mesh
    LiPrimitive* owner;
    LwVertexTemplate* format;
    LwLinkList vertices;      // LwVertexInstance items in boundary order
    LwLinkList clipVertices;  // the clipped screen polygon of the current pass
    float plane[4];           // unit normal (a, b, c) and d
};

struct LwMeshRecord {
    LwVertexTemplate* format;
    LwLinkList polygons;  // LwPolygon items whose owner is the mesh's handle
    // The rows of its visible polygons found when a scan conversion bucketed
    // it last: entries [rows_first, rows_first + rows_count) of that
    // conversion (`rows_scan`; 0 none).
    int32_t rows_first, rows_count;
    uint32_t rows_scan;
    // Those entries also hold each polygon as an unclipped triangle (every
    // visible polygon of the mesh is one, wholly inside the view).
    int32_t rows_triangles;
};

// ---- Transforms ----
struct LiTransform {
    double forward[16];
    double inverse[16];
    float scale;
    int16_t refCount;
    uint8_t kind;  // 0 identity, 1 translation, 2 similarity, 3 linear, 4 projective, 5 singular
    uint8_t mirror;
};

// A parameter rectangle; empty when umax < umin.
struct LiBound2D {
    float umin, umax, vmin, vmax;
};

// ---- Public primitive interface ----
LiPrimitive* LiCreatePolygon(int vertex_count, int type_count, const int* types,
                             const float* const* values);
LiPrimitive* LiCreatePolygonMesh(int polygon_count, const int* vertex_counts,
                                 const int* vertex_indices, int type_count, const int* types,
                                 const float* const* values);
LiPrimitive* LiCreateSphere(const float centre[3], double radius);
LiPrimitive* LiCreateCylinder(const float p0[3], const float p1[3], double radius);
LiPrimitive* LiCreateCone(const float p0[3], const float p1[3], double r0, double r1);
LiPrimitive* LiCreateParaboloid(const float p0[3], const float p1[3], double r0, double r1);
LiPrimitive* LiCreateTorus(const float centre[3], const float axis[3], double minor_radius,
                           double major_radius);
LiPrimitive* LiCreateDisk(const float centre[3], const float normal[3], double radius);
int LiSectionSphere(LiPrimitive* sphere, const float pole_axis[3], double lowest, double highest,
                    const float reference_point[3], double sweep_degrees);
int LiSectionCone(LiPrimitive* cone, const float reference_point[3], double sweep_degrees);
int LiSectionCylinder(LiPrimitive* cylinder, const float reference_point[3],
                      double sweep_degrees);
int LiSectionParaboloid(LiPrimitive* paraboloid, const float reference_point[3],
                        double sweep_degrees);
int LiSectionDisk(LiPrimitive* disk, const float reference_point[3], double sweep_degrees);
int LiSectionTorus(LiPrimitive* torus, const float reference_point[3], double sweep_degrees,
                   double start_degrees, double end_degrees);
LiPrimitive* LiCreateBilinearPatch(int rational, const float* points);
LiPrimitive* LiCreateBicubicPatch(int rational, const float* points);
LiPrimitive* LiCreateBezierPatch(int rational, int nu, int nv, const float* points);
// Rational control points are given premultiplied (x w, y w, z w, w).
LiPrimitive* LiCreateBSplinePatch(int rational, int nu, int order_u, const float* knots_u,
                                  double u_min, double u_max, int nv, int order_v,
                                  const float* knots_v, double v_min, double v_max,
                                  const float* points);
LiPrimitive* LiCreatePatchMesh(int rational, int nu, int step_u, int wrap_u, int nv, int step_v,
                               int wrap_v, const float* points);
LiPrimitive* LiCreateBilinearPatchMesh(int rational, int nu, int wrap_u, int nv, int wrap_v,
                                       const float* points);
void LiSetPatchBases(LiPrimitive* patch, const float* basis_u, const float* basis_v);
void LiGetPatchBases(LiPrimitive* patch, float** basis_u, float** basis_v);
LiPrimitive* LiCreateGroup(int count, LiPrimitive* const* primitives);
LiPrimitive* LiCreateInstance(int count, LiPrimitive* const* primitives);
void LiGetAggregateMembers(LiPrimitive* primitive, int* is_aggregate, int* count,
                           LiPrimitive*** members);
void LiSetPrimitiveTwoSided(LiPrimitive* primitive, int on);
void LiGetPrimitiveTwoSided(LiPrimitive* primitive, int* on);
void LiSetPrimitiveCastsShadows(LiPrimitive* primitive, int on);
void LiGetPrimitiveCastsShadows(LiPrimitive* primitive, int* on);
void LiSetPrimitiveTransform(LiPrimitive* primitive, LiTransform* transform);
void LiGetPrimitiveTransform(LiPrimitive* primitive, LiTransform** transform);
void LiSetPrimitiveVertexData(LiPrimitive* primitive, int type_count, const int* types,
                              const float* const* corner_values);
void LiPickPrimitives(int x, int y, int* count, LiPrimitive*** primitives);
// The u range of a quadric cut to `sweep_degrees` around its axis from the
// reference direction toward `reference_point` (from it with `opposite`);
// 0 with a message when refused.
int LwSectionRange(LiPrimitive* primitive, int type, const float reference_point[3],
                   double sweep_degrees, int opposite, float* u_start, float* u_end);
void LwDiscBounds(const float centre[3], const float unit_axis[3], double radius, float box[6]);
void LiDeletePrimitive(LiPrimitive* primitive);

// ---- Public transform interface (angles in degrees) ----
LiTransform* LiCreateTransform();
LiTransform* LiCopyTransform(LiTransform* transform);
void LiDeleteTransform(LiTransform* transform);
LiTransform* LiMatrixTransform(const float matrix[16]);
void LiResetTransform(LiTransform* transform);
void LiConcatenateTransforms(LiTransform* transform, LiTransform* other);
void LiTranslationTransform(LiTransform* transform, const float vector[3]);
void LiRotationAxisTransform(LiTransform* transform, double angle, const float axis[3]);
void LiScaleTransform(LiTransform* transform, double sx, double sy, double sz);
void LiSkewTransform(LiTransform* transform, double angle, const float from[3],
                     const float toward[3]);
void LiRotationMatrixTransform(LiTransform* transform, const float row0[3], const float row1[3],
                               const float row2[3]);

// ---- Primitive dispatch used by the scene database and renderers ----
LiPrimitive* LwNewPrimitive(int type, void* data);
void LwSetPrimitiveProcs(int type, const LwPrimitiveProcs* procs);
void LwCopyPrimitiveAttributes(LiPrimitive* copy, LiPrimitive* source);
void LwGetPrimitiveBound(LiPrimitive* primitive, float box[6]);
LiPrimitive* LwCopyPrimitive(LiPrimitive* primitive);
int LwApplyPrimitiveTransform(LiPrimitive* primitive);
void LwExpandPrimitive(LiPrimitive* primitive, LwLinkList* list);
void LwOutlinePrimitive(LiPrimitive* primitive, int surfaces, LwLinkList* list);
void LwFreePrimitiveHandle(LiPrimitive* primitive);
void LwDeleteKernelPrimitives(LwLinkList* list);
int LwDominantAxis(const float v[3]);
int LwPrimitiveHasIdentityTransform(LiPrimitive* primitive);
LiPrimitive* LwNewContainerPrimitive(int type, int count, LiPrimitive* const* handles);
LiPrimitive* LwNewPolygonPrimitive(int count, int n, const int* identifiers,
                                   const float* const* values);
LiPrimitive* LwNewPolygonMeshPrimitive(int count, const int* vertex_counts, const int* indices,
                                       int n, const int* identifiers,
                                       const float* const* values);
int LwComputePolygonPlane(LwPolygon* polygon);
void LwDeletePolygonData(LwPolygon* polygon);
void LwDeleteMeshData(LwMeshRecord* mesh);
void LwDeleteCPrimitiveData(LiPrimitive* primitive);
void LwDeleteGroupData(LiPrimitive* primitive);
void LwDeleteInstanceData(LiPrimitive* primitive);
void LwDeleteProceduralData(LiPrimitive* primitive);
LiPrimitive* LwTransformedPolygonCopy(LiPrimitive* primitive);
LiPrimitive* LwTransformedPolygonMeshCopy(LiPrimitive* primitive);
int LwRayHitsPrimitive(LiPrimitive* primitive, const float origin[3], const float direction[3],
                       float t_min, float t_max, float* t);
void LwSetDecompositionData(int normals, int parameters, int derivatives);
void LwDecomposeCPrimitive(LiPrimitive* primitive, LwLinkList* list);
void LwBucketPrimitives(LwLinkList* list);
void LwRenderWireFrame(LwLinkList* list);
void LwRenderHiddenLine(LwLinkList* list);
void LwRenderRetained(LwLinkList* list);
void LwPreparePrimitiveShading(LiPrimitive* primitive);
void LwGetCPrimitiveRange(LiPrimitive* primitive, LiBound2D* range);
void LwSetCPrimitiveRange(LiPrimitive* primitive, const LiBound2D* range);
void LwSetCPrimitiveRefinement(LiPrimitive* primitive, void* refinement);
void LwGetCPrimitiveRefinement(LiPrimitive* primitive, void** refinement);
void LwSetCPrimitiveTrimCurves(LiPrimitive* primitive, void* trim);
int LwSetPatchBases(LiPrimitive* primitive, const float* u_basis, const float* v_basis);
int LwGetPatchBases(LiPrimitive* primitive, float** u_basis, float** v_basis);
void LwSetParameterRect(LiBound2D* rect, float umin, float vmin, float umax, float vmax);

// Scratch blocks 0 and 1 of the database.
void LwClearScratchBuffers();
void LwFreeScratchBuffers();
void LwFreeScratchBuffer(int slot);
void* LwAllocScratchBuffer(int slot, long size);

// Free lists of handles and container records: the geometry modules keep
// them, the database start-up registers them.
extern LwFreeList* gLwPrimitiveList;
extern LwFreeList* gLwInstanceList;
extern LwFreeList* gLwGroupList;
void LwDatabaseInitialise();
void LwDatabaseTerminate();

// ---- Start-up and shut-down of the geometry modules ----
void LwInitPolygons();
void LwInitProceduralPrimitives();
void LwTermProceduralPrimitives();
void LwInitCurvedSurfaces();
void LwTermCurvedSurfaces();
void LwTermCPrimitives();
void LwInitTransforms();
void LwTermTransforms();
void LwInitDecomposition();
void LwTermDecomposition();

// ---- Matrices (row vectors: p' = p x M) ----
void LwCopyMatrix(double m[16], const double source[16]);
void LwZeroMatrix(double m[16]);
void LwIdentityMatrix(double m[16]);
void LwMultiplyMatrices(double result[16], const double a[16], const double b[16]);
void LwTranslationMatrix(double m[16], double tx, double ty, double tz);
void LwAxisRotationMatrix(double m[16], int axis, double angle);
void LwRotationMatrix(double m[16], const float axis[3], double angle);
void LwScaleMatrix(double m[16], double sx, double sy, double sz);
void LwPerspectiveMatrix(double m[16], double inverse[16], double angle, double aspect,
                         double near_distance, double far_distance);
void LwParallelMatrix(double m[16], double inverse[16], double width, double aspect,
                      double near_distance, double far_distance);
void LwTransformPointAffine(float out[3], const float p[3], const double m[16]);
void LwTransformPoint4(float out[4], const float v[4], const double m[16]);
void LwTransformDirection(float out[3], const float d[3], const double m[16]);
void LwTransformColumn4(float out[4], const float v[4], const double m[16]);
void LwTransformPointHomogeneous(float out[4], const float p[3], const double m[16]);
void LwSetViewingMatrices(double world_to_eye[16], double eye_to_world[16],
                          double world_to_screen[16], double screen_to_world[16], int parallel,
                          const float eye[3], const float target[3], const float up[3],
                          double angle, double aspect, double near_distance, double far_distance);

// ---- Transform objects ----
LiTransform* LwSharedIdentityTransform();
int LwIsSharedIdentity(const LiTransform* transform);
LiTransform* LwNewTransform();
LiTransform* LwDuplicateTransform(const LiTransform* transform);
void LwReleaseTransform(LiTransform* transform);
LiTransform* LwInvertTransform(const LiTransform* transform);
void LwConcatenateTransform(LiTransform** holder, LiTransform* transform);
void LwComposeTransform(LiTransform* a, const LiTransform* b);
void LwSetConcatenationOrder(int order);
int LwGetConcatenationOrder();
int LwTransformsEqual(const LiTransform* a, const LiTransform* b, double tolerance);
int LwTransformPoint(float out[3], const float p[3], const LiTransform* transform);
int LwInverseTransformPoint(float out[3], const float p[3], const LiTransform* transform);
int LwTransformPlane(float out[4], const float point[3], const float normal[3],
                     const LiTransform* transform);
void LwTransformBox(float box[6], const LiTransform* transform);
void LwResetTransformRecord(LiTransform* transform);
int LwSetTranslationTransform(LiTransform* transform, const float v[3]);
int LwSetScaleTransform(LiTransform* transform, double sx, double sy, double sz);
int LwSetRotationTransform(LiTransform* transform, double angle, const float axis[3]);
int LwSetSkewTransform(LiTransform* transform, double angle, const float from[3],
                       const float toward[3]);
int LwSetRotationMatrixTransform(LiTransform* transform, const float row0[3],
                                 const float row1[3], const float row2[3]);
int LwSetTransformMatrix(const double m[16], LiTransform* transform);

// ---- Boxes (min x, y, z then max x, y, z) ----
void LwCopyBox(float destination[6], const float source[6]);
void LwBoxCentre(const float box[6], float centre[3]);
void LwBoxHalfSize(const float box[6], float half[3]);
void LwScaleBox(float box[6], double factor);
int LwBoxesOverlap(const float a[6], const float b[6]);
void LwEmptyBox(float box[6]);
