// The render driver: LiRenderImage prepares what every renderer shares
// (lights, ambient colour, foreground, background and its flat colour, the
// viewing data and the eye variables of the shading sample), brings the
// environment up to date, dispatches to the renderer of the mode and
// reports memory shortage and interruption.
#include <cmath>

#include "kernel/geometry/polygon.h"
#include "kernel/hooks.h"
#include "kernel/render/raytrace.h"
#include "kernel/render/scan.h"
#include "platform/checkedcasts.h"

// Takes one render from the environment's settings to an ended image. LiRenderImage refreshes the
// shared shading and viewing state, then passes the borrowed work list either straight to a vector
// renderer or to RenderScan or RenderZBuffer, which begin the image, set up their buffers and
// start the row loop. The globals here carry the flat background, the background routine and the
// pixel-to-image mapping out to the row code. Buffers are claimed only after the image has begun,
// so a failed allocation must still go through the closing calls.
uint8_t gLwFlatBackground[3] = {0, 0, 0};
// The renderer actually run, which can differ from the environment's render_mode: depth pixels
// turn every non-vector mode into a preview scan.
int gLwRenderType = 0;
LiShaderEvaluate gLwBackgroundRoutine = nullptr;
void* gLwBackgroundBlock = nullptr;
// Horizontal image coordinate of the region's first pixel centre, and the step from one pixel to
// the next. With a width of 100 and x0 of 10 they are 0.105 and 0.01.
float gLwFirstXi = 0.0f, gLwXiStep = 0.0f;

namespace {

LwLinkList gWork = {nullptr, nullptr, 0};
// Kept at file level because the pacing callback takes no arguments; it must be set before a
// renderer is given ReloadPacing.
int gPacingMode = 0;

void ReloadPacing() {
    LwNextRowCheck(gPacingMode);
}

// The flat background colour from the sample's Cb.
void ConvertBackground() {
    const LiShadingSample& s = gShadingSample;
    for (int i = 0; i < 3; ++i) {
        // The colour is kept twice, as quantised bytes and as unrounded floats, and both must come
        // from the same Cb.
        gLwFlatBackground[i] = LwQuantizeByte(s.Cb[i]);
        gLwFlatBackgroundFloats[i] = s.Cb[i];
    }
}

void NoBackground() {
    LiShadingSample& s = gShadingSample;
    for (int i = 0; i < 3; ++i) {
        s.Cb[i] = 0.0f;
        gLwFlatBackground[i] = 0;
        gLwFlatBackgroundFloats[i] = 0.0f;
    }
}

void OutOfMemory() {
    LwReport(kLwMsgMemory, kLwError, "Insufficient memory for rendering");
}

void BeginImage(int x0, int y0, int width, int height, double scale, int lines) {
    // An internal render makes no driver calls here and also leaves the frame number alone, so
    // EndImage tests the same flag to keep begin and end paired.
    if (!gLwEnvironment.internal_render)
        LwDriverBeginImage(gLwEnvironment.frame, x0, y0, width, height, scale, lines);
}

void EndImage() {
    if (!gLwEnvironment.internal_render) LwDriverEndImage(gLwEnvironment.frame);
}

// The current background's routine for the per-pixel backgrounds.
void ChooseBackgroundRoutine(bool full) {
    LiShaderComponent* component = nullptr;
    void* block = nullptr;
    LwGetCurrentBackground(&component, &block);
    // Cleared before the test, so a scene without a background leaves a null routine rather than
    // that of the previous render.
    gLwBackgroundRoutine = nullptr;
    gLwBackgroundBlock = nullptr;
    if (!component) return;
    gLwBackgroundRoutine = full ? component->evaluate_full : component->evaluate_preview;
    gLwBackgroundBlock = block;
}

// Shared ending for the scan and ray renderers, on success and on memory shortage alike.
void CloseScan() {
    EndImage();
    LwReleaseFreeLists();
    LwEndRayTracing();
    LwClearShadingStack();
}

void RenderScan(int mode) {
    const LwEnvironment& e = gLwEnvironment;
    const bool full = mode == kRenderFullScan || mode == kRenderFullRay;
    BeginImage(e.x0, e.y0, e.region_width, e.region_height, e.scale, 0);
    ChooseBackgroundRoutine(full);
    gPacingMode = mode;
    if (mode == kRenderPreviewRay || mode == kRenderFullRay) {
        // The same value goes to the allocation and to the release, so that what is freed matches
        // what was claimed.
        const int buffers = full ? 1 : 0;
        // The ray tracers are handed only the pacing callback, not this list, so it is emptied
        // before they start.
        LwLinkListClear(&gWork);
        if (!LwAllocateRayTraceBuffers(buffers)) {
            OutOfMemory();
            CloseScan();
            return;
        }
        LwEnableShadows(1);
        LwStartRowChecks(mode);
        if (full)
            LwRayTraceFull(ReloadPacing);
        else
            LwRayTracePreview(ReloadPacing);
        LwFreeRayTraceBuffers(buffers);
        CloseScan();
        return;
    }
    const bool anti_aliased = mode == kRenderFullScan;
    // The begin routine picked here decides the row routine and the end routine below; all three
    // must follow anti_aliased.
    if (!(anti_aliased ? LwBeginFullScan() : LwBeginPreviewScan())) {
        OutOfMemory();
        CloseScan();  // the image begun is ended all the same
        return;
    }
    LwEnableShadows(1);
    LwEnableSecondaryRays();
    LwStartRowChecks(mode);
    LwScanImage(&gWork, 1, LwScanlineUpdate, anti_aliased ? LwFullScanRow : LwPreviewScanRow,
                ReloadPacing);
    if (anti_aliased)
        LwEndFullScan();
    else
        LwEndPreviewScan();
    CloseScan();
}

void RenderZBuffer(int mode) {
    const LwEnvironment& e = gLwEnvironment;
    BeginImage(e.x0, e.y0, e.region_width, e.region_height, e.scale, 0);
    LiShaderComponent* component = nullptr;
    void* block = nullptr;
    LwGetCurrentBackground(&component, &block);
    gLwBackgroundRoutine = nullptr;
    gLwBackgroundBlock = nullptr;
    if (component) {
        // One evaluation fills Cb, from which the flat colour is taken; the preview routine is
        // still published for per-pixel use.
        LwEvaluateBackgroundOnce(component, block);
        ConvertBackground();
        gLwBackgroundRoutine = component->evaluate_preview;
        gLwBackgroundBlock = block;
    }
    gPacingMode = mode;
    if (!LwBeginZBuffer()) {
        OutOfMemory();
        // LwEndZBuffer is not called on this path, because its begin did not succeed.
        EndImage();  // the image begun is ended all the same
        LwReleaseFreeLists();
        return;
    }
    // The Z-buffer modes run without shadow tests or secondary rays, the opposite of the scan
    // path.
    LwEnableShadows(0);
    LwDisableSecondaryRays();
    LwStartRowChecks(mode);
    // Flat shading passes 0 where the Gouraud and Phong modes pass 1.
    LwScanImage(&gWork, mode == kRenderFlatZ ? 0 : 1, LwZBufferUpdate, LwZBufferRow, ReloadPacing);
    LwEndZBuffer();
    EndImage();
    LwReleaseFreeLists();
}

}  // namespace

// Returns 1 only when the render was interrupted. Memory shortage and an invalid mode are reported
// as errors but still return 0, so the result alone does not prove that an image was made.
int LiRenderImage(int lines) {
    LwEnvironment& e = gLwEnvironment;
    LiShadingSample& s = gShadingSample;
    const int mode = e.render_mode;
    // Advanced before the image begins, so the driver's begin and end calls both get the new
    // number.
    if (!e.internal_render) e.frame++;
    LwStartClipping();
    // kRenderVectors is not counted here: it takes the shading set-up below and keeps unscaled
    // sizes.
    const bool vector = mode == kRenderWireframe || mode == kRenderHiddenLine ||
                        mode == kRenderWireAndHidden;
    int x0, y0, region_width, region_height, width, height;
    if (!vector) {
        gLwRenderType = e.pixel_type == kPixelDepth ? kRenderPreviewScan : mode;
        LwSelectPixelWriters();
        LwResetRayWeight();
        LwPrepareLights();
        float ambient[3];
        // Besides summing the ambient colour, this yields the light from which the shading context
        // starts.
        LiLight* first = LwSumAmbientLights(ambient);
        LwSetShadingContext(first, ambient, e.preview, e.flat);
        LiShaderComponent* component = nullptr;
        void* block = nullptr;
        LwGetCurrentForeground(&component, &block);
        if (component) LwPrepareShaderParameters(component, block);
        x0 = e.x0;
        y0 = e.y0;
        region_width = e.region_width;
        region_height = e.region_height;
        width = e.width;
        height = e.height;
        // No pixel has these coordinates, so the sample cannot be taken for one left from an
        // earlier render; they are put back at the end.
        s.pixel_x = s.pixel_y = -1.0f;
        gLwBackgroundRoutine = nullptr;
        gLwBackgroundBlock = nullptr;
        if (e.background_colour) {
            LwGetCurrentBackground(&component, &block);
            if (component) {
                s.xp = s.yp = 0;
                s.xi = s.yi = 0.0f;
                LwPrepareShaderParameters(component, block);
                ConvertBackground();
            } else {
                NoBackground();
            }
        }
    } else {
        gLwRenderType = mode;
        const double k = e.scale;
        // The caller's scale is not checked: a size past any integer is the largest one.
        x0 = ClampToInteger<int>(e.x0 * k);
        y0 = ClampToInteger<int>(e.y0 * k);
        region_width = ClampToInteger<int>(e.region_width * k);
        region_height = ClampToInteger<int>(e.region_height * k);
        width = ClampToInteger<int>(e.width * k);
        height = ClampToInteger<int>(e.height * k);
    }
    LwLinkListClear(&gWork);
    for (int i = 0; i < e.primitive_count; ++i) LwLinkListAppend(&gWork, e.primitives[i]);

    // The viewing data follow the settings made since the last render.
    e.working_width = width;
    e.working_height = height;
    LwComputeViewing();
    gImageHalfWidth = width / 2.0f;
    gImageHalfHeight = height / 2.0f;
    gLwXiStep = 1.0f / width;
    gLwFirstXi = static_cast<float>((x0 + 0.5) / width);
    e.ray_trace_needed = 0;
    LwSetRayTracedScene(0);
    // Cleared before dispatch, so the test at the end sees only an interruption of this render.
    gRenderInterrupted = 0;

    s.perspective = e.perspective;
    for (int i = 0; i < 3; ++i) s.E[i] = e.view_eye[i];
    // In a parallel view the direction is the same for every pixel, so it is set once here. A
    // direction of (0, 3, 4) has length 5 and gives the unit vector (0, 0.6, 0.8); if eye and
    // target coincide, the unit vector is zero instead of a division by zero.
    if (!e.perspective) {
        for (int i = 0; i < 3; ++i) s.I[i] = e.view_target[i] - e.view_eye[i];
        const double l = std::sqrt(double(s.I[0]) * s.I[0] + double(s.I[1]) * s.I[1] +
                                   double(s.I[2]) * s.I[2]);
        for (int i = 0; i < 3; ++i) s.unitI[i] = l > 0.0 ? static_cast<float>(s.I[i] / l) : 0.0f;
    }
    e.changed = 0;

    // Switches on gLwRenderType, not on mode, so that the choice made for depth pixels takes
    // effect.
    switch (gLwRenderType) {
    case kRenderWireframe:
        LwDriverBeginImage(e.frame, x0, y0, region_width, region_height, 1.0, lines);
        LwDriverSetPen(e.wireframe_pen);
        LwRenderWireFrame(&gWork);
        LwDriverEndImage(e.frame);
        break;
    case kRenderHiddenLine:
        LwDriverBeginImage(e.frame, x0, y0, region_width, region_height, 1.0, lines);
        LwDriverSetPen(8);
        LwRenderHiddenLine(&gWork);
        LwDriverEndImage(e.frame);
        LwReleaseFreeLists();
        break;
    case kRenderWireAndHidden:
        LwDriverBeginImage(e.frame, x0, y0, region_width, region_height, 1.0, lines);
        LwEndRayTracing();  // the temporary primitives of a ray-traced render go first
        LwDriverSetPen(1);
        LwRenderWireFrame(&gWork);
        LwDriverSetPen(8);
        LwRenderHiddenLine(&gWork);
        LwDriverEndImage(e.frame);
        LwReleaseFreeLists();
        break;
    case kRenderVectors:
        LwRenderRetained(&gWork);
        LwReleaseFreeLists();
        break;
    case kRenderPreviewScan:
    case kRenderFullScan:
    case kRenderPreviewRay:
    case kRenderFullRay:
        RenderScan(gLwRenderType);
        break;
    case kRenderFlatZ:
    case kRenderGouraudZ:
    case kRenderPhongZ:
        RenderZBuffer(gLwRenderType);
        break;
    default:
        LwReport(kLwMsgRender, kLwError, "Invalid render mode for LiRenderImage");
        break;
    }
    // The primitives stay the caller's; the work list only borrowed them.
    LwLinkListClear(&gWork);
    s.pixel_x = s.pixel_y = -1.0f;
    if (gRenderInterrupted) {
        LwReport(kLwMsgRender, kLwNotice, "The renderer was interrupted");
        return 1;
    }
    return 0;
}
