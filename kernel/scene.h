// Render environment, camera and image, the render driver, lights and
// shadow maps, image textures, environment maps, refinement, trim curves
// and retained geometry, and kernel start-up.
#pragma once

#include <cstdint>

#include "kernel/base.h"
#include "kernel/geometry.h"
#include "kernel/shading.h"

// ---- Kernel start-up ----
// False when its first memory was refused: nothing is started, and a later call tries again.
bool LiInitialise();
void LiTerminate();

// ---- Environment, camera and image ----
void LiSetCamera(const float eye[3], const float target[3], const float up[3], int perspective,
                 double angle);
void LiGetCamera(float eye[3], float target[3], float up[3], int* perspective, double* angle);
void LiSetHitherYon(double hither, double yon);
void LiGetHitherYon(double* hither, double* yon);
void LiFitHitherYon();
void LiSetImageSize(int width, int height, double pixel_aspect, double scale);
void LiGetImageSize(int* width, int* height, double* pixel_aspect, double* scale);
void LiSetRenderRegion(int x0, int x1, int y0, int y1);
void LiGetRenderRegion(int* x0, int* x1, int* y0, int* y1);
void LiSetRenderMode(int mode);
void LiGetRenderMode(int* mode);
void LiSetPixelType(int type);
void LiGetPixelType(int* type);
void LiSetWireframePen(int pen);
void LiGetWireframePen(int* pen);
void LiSetRenderPrimitives(LiPrimitive* const* primitives, int count);
void LiGetRenderPrimitives(int* count, LiPrimitive*** primitives);
void LiSetSceneBounds(double xmin, double ymin, double zmin, double xmax, double ymax,
                      double zmax);
void LiGetSceneBounds(double* xmin, double* ymin, double* zmin, double* xmax, double* ymax,
                      double* zmax);
void LiTransformToScreen(float clip[4], const float world[3]);
void LiScreenToPixel(float pixel[2], const float clip[4]);
void LiWorldToPixel(float pixel[2], const float world[3]);
void LiGetPixelRay(float origin[3], float direction[3], const float pixel[2]);
// Mode 4 makes rows of RGBA bytes (pixel type 4); any other mode RGB bytes.
void LiSetAlphaMode(int mode);

// The render environment: what the application set, and the viewing data
// derived from it that the renderers read.
struct LwEnvironment {
    // Image.
    int32_t width, height;
    float pixel_aspect;
    float scale;  // size multiplier of the vector modes
    float aspect, inverse_aspect;  // width / height x pixel aspect
    // Camera as given; the angle used is clamped (in radians for perspective).
    float eye[3], target[3], up[3];
    int32_t perspective;
    float angle_given;
    float angle;
    float angle_radians;
    float hither, yon;
    int32_t render_mode;
    int32_t pixel_type;
    int32_t background_colour;  // the pixel type asks for a flat background colour
    int32_t preview, flat;
    // Render region as requested, and clamped to the image.
    int32_t request_x0, request_x1, request_y0, request_y1;
    int32_t x0, x1, y0, y1;
    int32_t region_width, region_height;
    float left, right, top, bottom;  // the region in normalised device coordinates
    int32_t frame;
    int32_t wireframe_pen;
    LiPrimitive** primitives;
    int32_t primitive_count;
    float bounds[6];
    int32_t bounds_valid;
    int32_t scene_changes;
    int32_t changed;
    int32_t internal_render;  // shadow and environment maps: no driver images, no frame count
    int32_t ray_trace_needed;  // raised while a render prepares its primitives
    void* row_buffer;  // the finished row the scan loop hands to the scanline output
    // Derived viewing data (LwComputeViewing).
    int32_t working_width, working_height;
    float view_eye[3], view_target[3], view_up[3];
    float D[3];  // unit view direction
    float U[3];  // unit, right along the image
    float V[3];  // unit, down the image
    float scaled_U[3], scaled_V[3];  // the image's sides on the plane at distance 1
    float corner[3];  // top-left of the image on that plane
    float effective_hither;
    double eye_vector[4];  // (-E, -1) in perspective, (D, 0) in parallel: a plane facing the eye is negative there
};
extern LwEnvironment gLwEnvironment;

void LwInitialiseEnvironment();
void LwComputeViewing();
void LwEyeRayDirection(float direction[3], float x, float y);
void LwMarkEnvironmentChanged();
void LwSceneChanged();
void LwUpdateEnvironment();
void LwSaveEnvironment();
void LwRestoreEnvironment();
typedef void (*LwRowRoutine)(int row);
typedef void (*LwPollReset)();
// The row loop: buckets the work list, then per region row starts the row's
// primitives, runs the renderer's update and row routine, deletes the
// row's temporary primitives and hands the row on, polling at the pace of
// the row checks.
void LwScanImage(LwLinkList* primitives, int flag, LwRowRoutine row_update,
                 LwRowRoutine row_routine, LwPollReset poll_reset);

// Viewing data of the current camera: world to clip space, and back (the
// plane transform).
extern double gViewingMatrix[16];
extern double gInverseViewingMatrix[16];
// The pen of the vector modes: a 3-D line path through the viewing matrix,
// clipped to the view, to the display driver's 3-D line slot (kind 2).
void LwPenMove(const float point[3]);
void LwPenDraw(const float point[3]);
// Clipping in homogeneous clip space: the class of a point set (0 all
// inside, 1 all outside one plane, 2 otherwise), a polygon's clip outline
// (1 when some vertex lay outside) and the clipped-vertex cache.
int LwClipClass(int count, const float (*points)[4]);
// True when a homogeneous point lies inside every clip plane by more than `margin`.
bool LwClipInside(const float point[4], float margin);
// True when LwClipPolygon leaves a polygon whose points all pass this alone.
bool LwClipPointInside(const float point[4]);
int LwClipPolygon(LwPolygon* polygon);
void LwClearClipCache();
// Pixel rectangle a primitive's bound covers (empty: x0 > x1).
void LwScreenBound(LiPrimitive* primitive, int* x0, int* x1, int* y0, int* y1);
// Row buckets of the scan renderers: the primitive-start bucket of a region
// row, null while no scan conversion runs.
int LwBeginScanConversion();
void LwEndScanConversion();
LwLinkList* LwPrimitiveStartBucket(int row);
// While a scan conversion buckets a mesh (LwBeginMeshRows true): the image
// rows of its visible polygons, found while their clipped outlines are at
// hand and kept in mesh order for the row the mesh starts on. A polygon's
// rows come from its clipped outline, or as the least and greatest
// LwVertexRow of its vertices when given.
// The z-buffer modes also take each polygon as a triangle when every
// visible polygon of the mesh is one lying wholly inside the view: its
// vertex records in outline order and their LwFixedVertex projections,
// made once per vertex for the whole mesh. LwBeginMeshRows gives
// kLwMeshRows, and kLwMeshTriangles when triangles are wanted; a polygon
// given without its triangle turns them off for the mesh.
struct LwMeshTriangle {
    LwVertexHeader* vertex[3];
    int32_t fixed[3][3];
};
enum { kLwMeshRows = 1, kLwMeshTriangles = 2 };
int LwBeginMeshRows(LwMeshRecord* mesh);
void LwNoteMeshPolygonRows(LwPolygon* polygon, const int* vertex_rows,
                           const LwMeshTriangle* triangle);
void LwEndMeshRows(LwMeshRecord* mesh);
// A clip-space point in the scan conversion's 24.8 fixed point (X and Y
// clamped to the region's pixels) with its depth.
void LwFixedVertex(const float clip[4], int32_t out[3]);
// The polygons the last scan conversion built from mesh triangles.
long LwMeshTriangleCount();
// The image row of a clip-space point during a scan conversion.
int LwVertexRow(const float clip[4]);
// Half the working image width and height in pixels (kept with the matrix).
extern float gImageHalfWidth;
extern float gImageHalfHeight;

// What the render driver keeps between renders: the flat background colour
// bytes and the render type of its renderers.
extern uint8_t gLwFlatBackground[3];
extern int gLwRenderType;

// Row buckets of the scan conversion: per region row, the primitives that
// start there and the temporary primitives to delete after it. A row's
// polygons are filed as the first of a chain of entries (-1: none), the
// polygon filed last first; their active records are made when the row starts.
struct LwRowBuckets {
    LwLinkList* primitive_starts;
    LwLinkList* temporary_ends;
    int32_t* polygon_starts;
    LwList* edge_starts;
};
extern LwRowBuckets gLwRowBuckets;

// What the environment starts, stops and tells of the renderers' modules.
int LwBuildMaskTables(int a, int b, int xsteps, int ysteps);
void LwFreeMaskTables();
void LwInitActivePolyMemory();
void LwResetClipPlanes();
void LwSetClipRegion(float xmin, float xmax, float ymax, float ymin);
void LwForgetClipCache();
void LwResetProjectionArray();
void LwFreeProjectionArray();
void LwFreeScanArrays();
void LwStartRowPrimitives(int row, LwLinkList* bucket, int smooth);
void LwInitialiseEnvironmentMaps();
void LwTerminateEnvironmentMaps();
void LwInitialiseRayTracer();
void LwTerminateRayTracer();
// The nearest polygon along a ray between the distances, skipping the
// surface `excluded`; null when none.
LwPolygon* LwIntersectScene(const float origin[3], const float direction[3], double tmin,
                            double tmax, void* excluded);

// Render modes.
enum {
    kRenderWireframe = 0,
    kRenderHiddenLine = 1,
    kRenderWireAndHidden = 2,
    kRenderPreviewScan = 3,
    kRenderFullScan = 4,
    kRenderFlatZ = 5,
    kRenderGouraudZ = 6,
    kRenderVectors = 7,
    kRenderPreviewRay = 8,
    kRenderFullRay = 9,
    kRenderPhongZ = 10,
};

// Pixel types.
enum { kPixelRGB = 0, kPixelDepth = 1, kPixelFloat = 2, kPixelFloatClamped = 3, kPixelRGBA = 4 };

int LiRenderImage(int lines);

// ---- Lights and shadow maps ----
struct LiShadowMap {
    float* data;
    int32_t x0, x1, y0, y1;
};

struct LiLight;
typedef float (*LwShadowFunction)(const float point[3], const float to_light[3],
                                  const float normal[3], LiLight* light);

struct LiLight {
    int32_t prepared;
    float intensity;
    float colour[3];
    float location[3];
    float distant_location[3];
    float target[3];
    int32_t fall_off;
    float cone_angle;
    float cone_delta_angle;
    float beam_distribution;
    int32_t shadows;
    int32_t shadow_resolution;
    int32_t shadow_quality;
    float shadow_softness;
    LiShaderComponent* component;
    int32_t kind;  // 0 ambient, 1 distant, 2 point, 3 spot, 4 by its component, 5 eye
    void* parameters;
    int32_t shadow_valid;
    float shadow_hither;
    int32_t shadow_generation;
    int32_t map_resolution;
    float filter_width_u, filter_width_v;
    float map_axis_u[3];
    float map_axis_v[3];
    float shadow_up[3];
    float shadow_extent;
    float shadow_extent_inverse;
    int32_t filter_count_u, filter_count_v;
    float filter_step_u, filter_step_v;
    float filter_jitter_u, filter_jitter_v;
    float softness_factor;
    float shadow_bias;
    int32_t filter_min_samples, filter_max_samples;
    float light_colour[3];
    float direction[3];
    float cone_cos_outer, cone_cos_inner;
    LiLight* next;
    LiLight* next_lit;
    int32_t lit;
    float to_light[3];
    float distance_squared, distance;
    float n_dot_l;
    float spot_dot, spot_cos;
    float attenuation;
    float component_colour[3];
    LwShadowFunction shadow_function;
    int32_t shadow_bytes;
    LiShadowMap shadow_maps[6];
};

LiLight* LiCreateLight(const char* name);
LiLight* LiCopyLight(LiLight* light);
void LiDeleteLight(LiLight* light);
void LiGetLightParameterTable(LiLight* light, LI_TABLE_OUTS);
int LiSetLightParameter(LiLight* light, const char* name, const void* value);
void LiGetLightColour(LiLight* light, float colour[3]);
void LiSetLights(int count, LiLight* const* lights);
void LiGetLights(int* count, LiLight*** lights);
int LiCreateLightShadow(LiLight* light);
// Frees the light's shadow maps (they are computed again when next asked).
void LiDeleteLightShadow(LiLight* light);
LiShaderComponent* LwFindLightComponent(const char* name);
LiLight* LwNewLight(LiShaderComponent* component);
// Sums the light colours of the leading ambient lights of the active list;
// the first other light (or null) is where the per-sample walk starts.
LiLight* LwSumAmbientLights(float ambient[3]);
void LwPrepareLights();
void LwFreeLightShadow(LiLight* light);
// The filtered depth comparison: the fraction of the filter samples around
// map position (u, v) (fractions of the full map) whose stored depth is
// nearer than `depth`.
float LwShadowMapLookup(double u, double v, float depth, LiLight* light, int map);
void LwLightInitialise();
void LwLightTerminate();

// ---- Image textures ----
struct LiTexture;
typedef void (*LiPixelReader)(unsigned char* destination, const void* source, int x, int y);
LiTexture* LiCreateImageTexture(const void* source, int bytes_per_pixel, int width, int height,
                                LiPixelReader reader);
void LiDeleteImageTexture(LiTexture* texture);

// ---- Environment maps ----
struct LiEnvironmentMap;
LiEnvironmentMap* LiCreateEnvironmentMap(int size, const float centre[3]);
LiEnvironmentMap* LiMakeEnvironmentMap(const void* const* faces, int bytes_per_pixel,
                                       const int* widths, const int* heights,
                                       LiPixelReader reader);
void LiDeleteEnvironmentMap(LiEnvironmentMap* map);
void LiSetEnvironmentMap(LiEnvironmentMap* map);
void LiGetEnvironmentMap(LiEnvironmentMap** map);
void LiEnvironmentLookup(float colour[3], LiEnvironmentMap* map, const float direction[3],
                         double cone_angle);
void LiEnvironmentLookupCurrent(float colour[3], const float direction[3], double cone_angle);

// ---- Refinement, trim curves, retained geometry ----
// How finely a curved primitive is decomposed. Option ids in brackets.
struct LiRefinement {
    float screenTolerance;      // (0) pixels
    float silhouetteTolerance;  // (1)
    float minimumCellSize;      // (9) used squared; 0 = none
    float chordTolerance;       // (8) model units
    float angle;          // (7) degrees; 0 or 179 and more = none
    float spare;       // (21)
    int32_t minimumLevel;       // (10) clamped to at most the maximum level
    int32_t maximumLevel;       // (2)
    int32_t uLines;      // (3)
    int32_t vLines;      // (4)
    int32_t retainLines;        // (5)
    int32_t retainPolygons;     // (6)
    int16_t useCount;
    uint8_t flags;  // bit 0: completed from the defaults of ray-traced scenes
    uint8_t level;  // (23) merged by maximum
};
enum { kLwRefinementRayTraced = 1 };

LiRefinement* LiNewRefinement();
LiRefinement* LiCopyRefinement(LiRefinement* refinement);
void LiDeleteRefinement(LiRefinement* refinement);
void LiGetDefaultRefinement(LiRefinement** refinement);
void LiSetDefaultRefinement(LiRefinement* refinement);
void LiSetRefinementOption(LiRefinement* refinement, int id, const void* value);
// Copies the option into a static cell of its id; null for an unknown id.
void LiGetRefinementOption(LiRefinement* refinement, int id, void** value);
void LiSetPrimitiveRefinement(LiPrimitive* primitive, LiRefinement* refinement);
void LiGetPrimitiveRefinement(LiPrimitive* primitive, LiRefinement** refinement);
// Selections of field groups for LwMergeRefinement.
enum { kLwMergeTolerances = 1, kLwMergeAngles = 2 };
LiRefinement* LwMergeRefinement(const LiRefinement* refinement, const LiRefinement* defaults,
                                int groups);
LiRefinement* LwEffectiveRefinement(LiRefinement* refinement, int apply_defaults);
void LwReleaseRefinement(LiRefinement* refinement);
// Whether some primitive of the render needs ray tracing (handed over by the
// scan loop and the octree): refinements then take the ray-traced defaults.
void LwSetRayTracedScene(int flag);
int LwGetRayTracedScene();
void LwInitialiseGeometryOptions();
void LwTerminateGeometryOptions();

// Loops of 2-D curves that trim a patch or quadric.
enum { kLwTrimPolylines = 0, kLwTrimPolygons = 1, kLwTrimBSplines = 2, kLwTrimUser = 3 };
struct LwTrimCurveSet {
    LwLinkList loops;  // LwCurveLoop items
    int16_t refCount;
    uint8_t kind;
    uint8_t spare;
};
LwTrimCurveSet* LwNewTrimCurveSet();
void LwReleaseTrimCurveSet(LwTrimCurveSet* set);

typedef int (*LiTrimEvaluate)(void* curve, double t, float* u, float* v);
typedef void (*LiTrimRelease)(void* curve);
void LiSetPolylineTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                             const float* points);
void LiSetPolygonTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                            const float* points);
void LiSetBSplineTrimCurves(LiPrimitive* primitive, int homogeneous, int loop_count,
                            const int* curves_per_loop, const int* orders, const int* counts,
                            const float* knots, const float* minimum, const float* maximum,
                            const float* control_points);
void LiSetUserTrimCurves(LiPrimitive* primitive, int loop_count, const int* curves_per_loop,
                         const float* starts, const float* ends, void* const* curves,
                         const LiTrimEvaluate* evaluate, const LiTrimRelease* release);

// Geometry a curved primitive keeps from its decomposition: its polygons,
// and a point block (whose first word then holds the primitive count) with
// an extra block.
struct LwRetainedGeometry {
    int32_t count;       // while no point block is attached
    void* primitives;    // the one primitive, or an array of them
    int32_t* points;     // the point block: its count word, then the points
    void* extra;
};
LwRetainedGeometry* LwNewRetainedGeometry();
void LwFreeRetainedRecord(LwRetainedGeometry* record);
// 1 when the primitives (or blocks) were stored.
int LwSetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* primitives);
int LwSetRetainedPoints(LwRetainedGeometry* record, void* points, void* extra);
int LwGetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* list);
int LwGetRetainedPoints(LwRetainedGeometry* record, void** points, void** extra);
int LwClearRetained(LwRetainedGeometry* record, int with_primitives);
