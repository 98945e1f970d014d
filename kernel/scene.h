// Render environment, camera and image, the render driver, lights and
// shadow maps, image textures, environment maps, refinement, trim curves
// and retained geometry, and kernel start-up.
#pragma once

#include <cstdint>

#include "kernel/base.h"
#include "kernel/geometry.h"
#include "kernel/shading.h"

// ---- Kernel start-up ----
void LiInitialise();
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
// Rows carry an alpha byte (pixel type 4) when on.
void LiSetAlphaMode(int on);

void LwEyeRayDirection(float direction[3], float x, float y);
void LwMarkEnvironmentChanged();
void LwSceneChanged();
void LwUpdateEnvironment();
void LwSaveEnvironment();
void LwRestoreEnvironment();

// Viewing data of the current camera (world to homogeneous screen and back).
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
int LwClipPolygon(LwPolygon* polygon);
void LwClearClipCache();
// Pixel rectangle a primitive's bound covers (empty: x0 > x1).
void LwScreenBound(LiPrimitive* primitive, int* x0, int* x1, int* y0, int* y1);
// Row buckets of the scan renderers: the primitive-start bucket of a region
// row, null while no scan conversion runs.
int LwBeginScanConversion();
void LwEndScanConversion();
LwLinkList* LwPrimitiveStartBucket(int row);
// Half the working image width and height in pixels (kept with the matrix).
extern float gImageHalfWidth;
extern float gImageHalfHeight;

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
void LwFreeLightShadow(LiLight* light);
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
// How finely a curved primitive is cut; shared by counted reference. The
// option id of each field is given after it.
struct LiRefinement {
    float screenTolerance;      // 0: pixels
    float silhouetteTolerance;  // 1: pixels, on silhouettes
    float minimumCellSize;      // 9: projected size below which cells stay whole
    float chordTolerance;       // 8: model units
    float angle;                // 7: degrees between the normals of a cell edge
    float spare;                // 21
    int32_t minimumLevel;       // 10
    int32_t maximumLevel;       // 2
    int32_t uLines;             // 3: profile lines across u
    int32_t vLines;             // 4
    int32_t retainLines;        // 5
    int32_t retainPolygons;     // 6
    int16_t useCount;
    uint8_t flags;  // bit 0: cells outside the view are refined too
    uint8_t level;  // 23
};
LiRefinement* LiNewRefinement();
LiRefinement* LiCopyRefinement(LiRefinement* refinement);
void LiDeleteRefinement(LiRefinement* refinement);
void LiGetDefaultRefinement(LiRefinement** refinement);
void LiSetDefaultRefinement(LiRefinement* refinement);
void LiSetRefinementOption(LiRefinement* refinement, int id, const void* value);
void* LiGetRefinementOption(LiRefinement* refinement, int id);
void LiSetPrimitiveRefinement(LiPrimitive* primitive, LiRefinement* refinement);
void LiGetPrimitiveRefinement(LiPrimitive* primitive, LiRefinement** refinement);
LiRefinement* LwEffectiveRefinement(LiRefinement* refinement, int apply_defaults);
void LwReleaseRefinement(LiRefinement* refinement);
void LwInitialiseGeometryOptions();
void LwTerminateGeometryOptions();

// A curved primitive's trim curves: loops of 2-D curve pieces (LwCurveLoop
// items), counted by their holders.
struct LwTrimCurveSet {
    LwLinkList loops;
    int16_t refCount;
    uint8_t kind;  // 0 polylines, 1 straight-edged loops, 2 B-spline curves, 3 user curves
    uint8_t spare;
};
LwTrimCurveSet* LwNewTrimCurveSet();
void LwReleaseTrimCurveSet(LwTrimCurveSet* set);

// Geometry a curved primitive keeps between renders: its polygons (kept as
// shared-data primitives) and a pair of point blocks.
struct LwRetainedGeometry;
LwRetainedGeometry* LwNewRetainedGeometry();
void LwFreeRetainedRecord(LwRetainedGeometry* record);
// which 1: deletes the primitives; 0: frees the point blocks. 0 when that
// half was empty.
int LwClearRetained(LwRetainedGeometry* record, int which);
int LwSetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* list);
// `block` starts with four bytes the record uses for its count.
int LwSetRetainedPoints(LwRetainedGeometry* record, void* block, void* extra);
int LwGetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* list);
int LwGetRetainedPoints(LwRetainedGeometry* record, void** points, void** extra);

typedef void (*LiTrimEvaluate)(void* curve, float t, float* u, float* v);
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
