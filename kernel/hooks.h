// The hooks through which the kernel reaches the application: memory,
// messages, the display driver and the shading services of the render
// set-up. The kernel never calls the application any other way.
#pragma once

#include <cstdint>

struct LiHooks {
    // Memory. Null for a negative size or when memory is short.
    void* (*AllocateRenderMemory)(long bytes);
    void (*FreeRenderMemory)(void* block);
    // Null on failure; the old block then stays as it was.
    void* (*ResizeRenderMemory)(void* block, long bytes);

    // The only message path (types and severities: see kernel/base.h).
    int (*ReportRenderMessage)(int type, int severity, const char* text);

    // Display driver of the current render.
    int (*PollDisplayDriver)();  // nonzero: stop
    void (*DriverBeginImage)(int frame, int x0, int y0, int width, int height, double scale,
                             int lines);
    void (*DriverEndImage)(int frame);
    void (*DriverSetPen)(int pen);
    void (*DriverWriteScanline)(int row, const void* pixels);
    void (*DriverDrawLine3D)(const float a[4], const float b[4], int kind);
    void (*BeginDisplayPolyline)(int count, int pen);
    void (*AddDisplayPolylinePoint)(int column, int row);
    void (*EndDisplayPolyline)();

    // Decal layers of the current surface (used by the shader library).
    void (*PrepareDecalLayers)(int count, void* decals);
    // May leave s, t, their widths and derivatives and the texture frame as
    // the decals' placements set them: the texture space sets them after it.
    int16_t (*EvaluateDecalLayers)(int count, void* decals);
    void (*EvaluateColourLayers)(float colour[3], float* weight);
    void (*EvaluateReflectanceLayers)(float colour[3], float* weight);
    void (*EvaluateDisplacementLayers)(float vector[3], float* weight);
    void (*ApplyTransparencyLayers)(float colour[3], float* opacity);

    // Backgrounds, reflections and flares.
    void (*EvaluateReflectionBackground)(const float direction[3]);
    void (*EvaluateEnvironmentReflection)(float colour[3], const float direction[3], float spread);
    void (*GetImagePatternScale)(float cell, float* sx, float* sy, float* ox, float* oy);
    int (*ProjectConeFlare)(const float origin[3], float end[3], float outer_radius,
                            float inner_radius, float* outer_angle, float* inner_angle,
                            float* axis_angle, float* apex_x, float* apex_y);
    int (*ProjectConeFlareAlongRay)(const float ray[3], const float axis[3], float cos_half_angle,
                                    const float across1[3], const float across2[3],
                                    const float origin[3], const float end[3], float outer_radius,
                                    float inner_radius, float* outer_angle, float* inner_angle,
                                    float* axis_angle, float* apex_x, float* apex_y,
                                    double matrix[16]);
};

// Installs the application's hooks (copied). Slots left null behave as
// "nothing there": allocation fails, messages and drawing go nowhere, the
// poll never asks to stop.
void LiInstallHooks(const LiHooks* hooks);
const LiHooks* LiGetHooks();

// The kernel's own callers of the hooks.
void* LwAllocateRenderMemory(long bytes);
void LwFreeRenderMemory(void* block);
void* LwResizeRenderMemory(void* block, long bytes);
int LwReportRenderMessage(int type, int severity, const char* text);
int LwPollDisplayDriver();
void LwDriverBeginImage(int frame, int x0, int y0, int width, int height, double scale, int lines);
void LwDriverEndImage(int frame);
void LwDriverSetPen(int pen);
void LwDriverWriteScanline(int row, const void* pixels);
void LwDriverDrawLine3D(const float a[4], const float b[4], int kind);
void LwBeginDisplayPolyline(int count, int pen);
void LwAddDisplayPolylinePoint(int column, int row);
void LwEndDisplayPolyline();
