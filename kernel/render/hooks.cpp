// The installed application hooks and the kernel's callers of them.
#include "kernel/hooks.h"

#include "kernel/shaderlib.h"

namespace {
// Zero-initialised, so until a table is installed every pointer is null and each caller below
// takes its fallback. The pointer is tested again on every call, so a newly installed table takes
// effect from the next call on.
LiHooks gHooks = {};
}  // namespace

// Copies the whole struct, so the caller's table need not outlive the call, though the functions
// it points to must. A table replaces the previous one and is not merged with it: an entry left
// null drops the earlier hook. Null restores the empty table.
void LiInstallHooks(const LiHooks* hooks) {
    gHooks = hooks ? *hooks : LiHooks{};
}

// Gives the live table rather than a snapshot: what it points to changes with the next
// LiInstallHooks. The pointer itself is never null.
const LiHooks* LiGetHooks() {
    return &gHooks;
}

// Null stands for a negative size, a missing hook or a failure inside the hook alike, and there is
// no fallback allocator, so callers must test the result. A size of 0 does reach the hook.
void* LwAllocateRenderMemory(long bytes) {
    if (bytes < 0 || !gHooks.AllocateRenderMemory) return nullptr;
    return gHooks.AllocateRenderMemory(bytes);
}

// A null block is ignored here, so callers can pass a pointer that was never filled, such as the
// pyramid of a texture of size 1.
void LwFreeRenderMemory(void* block) {
    if (block && gHooks.FreeRenderMemory) gHooks.FreeRenderMemory(block);
}

// Unlike in LwFreeRenderMemory, a null block is passed on to the hook. When the size is negative
// or the hook is missing, the old block has not been touched and still belongs to the caller.
void* LwResizeRenderMemory(void* block, long bytes) {
    if (bytes < 0 || !gHooks.ResizeRenderMemory) return nullptr;
    return gHooks.ResizeRenderMemory(block, bytes);
}

int LwReportRenderMessage(int type, int severity, const char* text) {
    return gHooks.ReportRenderMessage ? gHooks.ReportRenderMessage(type, severity, text) : 0;
}

int LwPollDisplayDriver() {
    return gHooks.PollDisplayDriver ? gHooks.PollDisplayDriver() : 0;
}

// Each driver entry is tested on its own, so a display may supply just some of them; calls to the
// others are dropped.
void LwDriverBeginImage(int frame, int x0, int y0, int width, int height, double scale,
                        int lines) {
    if (gHooks.DriverBeginImage) gHooks.DriverBeginImage(frame, x0, y0, width, height, scale, lines);
}

void LwDriverEndImage(int frame) {
    if (gHooks.DriverEndImage) gHooks.DriverEndImage(frame);
}

void LwDriverSetPen(int pen) {
    if (gHooks.DriverSetPen) gHooks.DriverSetPen(pen);
}

void LwDriverWriteScanline(int row, const void* pixels) {
    if (gHooks.DriverWriteScanline) gHooks.DriverWriteScanline(row, pixels);
}

void LwDriverDrawLine3D(const float a[4], const float b[4], int kind) {
    if (gHooks.DriverDrawLine3D) gHooks.DriverDrawLine3D(a, b, kind);
}

void LwBeginDisplayPolyline(int count, int pen) {
    if (gHooks.BeginDisplayPolyline) gHooks.BeginDisplayPolyline(count, pen);
}

void LwAddDisplayPolylinePoint(int column, int row) {
    if (gHooks.AddDisplayPolylinePoint) gHooks.AddDisplayPolylinePoint(column, row);
}

void LwEndDisplayPolyline() {
    if (gHooks.EndDisplayPolyline) gHooks.EndDisplayPolyline();
}

void LwPrepareDecalLayers(int count, void* decals) {
    if (gHooks.PrepareDecalLayers) gHooks.PrepareDecalLayers(count, decals);
}

int16_t LwEvaluateDecalLayers(int count, void* decals) {
    return gHooks.EvaluateDecalLayers ? gHooks.EvaluateDecalLayers(count, decals) : 0;
}

// Without a hook both outputs are set, to white at full weight.
void LwEvaluateColourLayers(float colour[3], float* weight) {
    if (gHooks.EvaluateColourLayers) {
        gHooks.EvaluateColourLayers(colour, weight);
        return;
    }
    colour[0] = colour[1] = colour[2] = 1.0f;
    *weight = 1.0f;
}

// Without a hook only the weight is written, so the caller must have put a usable colour in place
// before the call.
void LwEvaluateReflectanceLayers(float colour[3], float* weight) {
    if (gHooks.EvaluateReflectanceLayers) {
        gHooks.EvaluateReflectanceLayers(colour, weight);
        return;
    }
    *weight = 1.0f;
}

// As with reflectance, the vector keeps the caller's values when there is no hook.
void LwEvaluateDisplacementLayers(float vector[3], float* weight) {
    if (gHooks.EvaluateDisplacementLayers) {
        gHooks.EvaluateDisplacementLayers(vector, weight);
        return;
    }
    *weight = 1.0f;
}

// Both arguments are read and written in place; without a hook they come back as they went in.
void LwApplyTransparencyLayers(float colour[3], float* opacity) {
    if (gHooks.ApplyTransparencyLayers) gHooks.ApplyTransparencyLayers(colour, opacity);
}

void LwEvaluateReflectionBackground(const float direction[3]) {
    if (gHooks.EvaluateReflectionBackground) gHooks.EvaluateReflectionBackground(direction);
}

void LwEvaluateEnvironmentReflection(float colour[3], const float direction[3], float spread) {
    if (gHooks.EvaluateEnvironmentReflection) {
        gHooks.EvaluateEnvironmentReflection(colour, direction, spread);
        return;
    }
    colour[0] = colour[1] = colour[2] = 0.0f;
}

void LwGetImagePatternScale(float cell, float* sx, float* sy, float* ox, float* oy) {
    if (gHooks.GetImagePatternScale) {
        gHooks.GetImagePatternScale(cell, sx, sy, ox, oy);
        return;
    }
    *sx = *sy = 1.0f;
    *ox = *oy = 0.0f;
}

// Without a hook the five outputs are zeroed and `end`, which a hook may change, is left alone.
int LwProjectConeFlare(const float origin[3], float end[3], float outer_radius, float inner_radius,
                       float* outer_angle, float* inner_angle, float* axis_angle, float* apex_x,
                       float* apex_y) {
    if (gHooks.ProjectConeFlare)
        return gHooks.ProjectConeFlare(origin, end, outer_radius, inner_radius, outer_angle,
                                       inner_angle, axis_angle, apex_x, apex_y);
    *outer_angle = *inner_angle = *axis_angle = *apex_x = *apex_y = 0.0f;
    return 0;
}

int LwProjectConeFlareAlongRay(const float ray[3], const float axis[3], float cos_half_angle,
                               const float across1[3], const float across2[3],
                               const float origin[3], const float end[3], float outer_radius,
                               float inner_radius, float* outer_angle, float* inner_angle,
                               float* axis_angle, float* apex_x, float* apex_y, double matrix[16]) {
    if (gHooks.ProjectConeFlareAlongRay)
        return gHooks.ProjectConeFlareAlongRay(ray, axis, cos_half_angle, across1, across2, origin,
                                               end, outer_radius, inner_radius, outer_angle,
                                               inner_angle, axis_angle, apex_x, apex_y, matrix);
    *outer_angle = *inner_angle = *axis_angle = *apex_x = *apex_y = 0.0f;
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity whether the matrix is read
    // by rows or by columns.
    for (int i = 0; i < 16; i++) matrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return 0;
}
