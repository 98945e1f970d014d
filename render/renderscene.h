// A model window's scene handed to the kernel for a shaded or LumenField render:
// lights, style or palette states, every visible changed object as primitives
// (unchanged objects keep theirs from the last render), render mode and options,
// background and foreground, shadow and environment maps, the display driver and
// the camera.
#pragma once

#include <cstdint>

#include "model/lightlist.h"
#include "render/renderrun.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

struct WindowRecord;

// 0 ready to render; 1 a fatal error is latched; -999 cancelled or stopped; -1 any
// other failure. region: window pixels of a region render; keepProgress leaves the
// progress window to the caller.
std::int32_t PrepareRenderScene(std::int16_t slot, std::int16_t lumenField, Rect* region, std::int16_t keepProgress);
// A region render's rectangle: the user drags it in the window (window pixels,
// clipped to the drawing area) with the region cursor shown; false when none.
bool TrackRenderRegion(std::int16_t slot, Rect* region);
constexpr std::int16_t kRenderRegionCursor = 133;
// How the region is dragged: two clicks give a rectangle (window pixels; insideOnly asks
// both for the drawing area), 1 done, 0 cancelled. The point input installs it
// (InstallRenderRegionTracking, input/screendrag.h); absent, there is no region.
struct RenderRegionTracking {
  std::int16_t (*trackScreenRectangle)(std::int16_t window, Rect* rectOut, std::int16_t insideOnly);
};
extern UpwardInterface<RenderRegionTracking> gRenderRegionTracking;
// Whether the window's cache holds a scene to render again.
bool SceneHasRenderData(const WindowRecord* window);

// The kernel's options for a LumenField render (preview: the preview values).
void SetRenderOptions(std::int16_t slot, std::int16_t preview, std::int16_t type);
// Eye, target and up of a view rectangle and its angles; lightForm looks from (1, 1, 1).
void ComputeViewFrame(const double viewRect[4], double angleX, double angleY, double angleZ, bool lightForm,
                      float eye[3], float target[3], float up[3]);
// Colour, transparent and no-shadow flags of a symbol member; 1 when the member was found.
std::int16_t FindInstanceObjectAttributes(std::int16_t slot, const WindowRecord& window, std::int32_t instance,
                                          std::int32_t member, std::int32_t face, std::int32_t* colour,
                                          std::int16_t* transparent, std::int16_t* noShadow);
// The kernel render mode of a render type (0 Flat .. 6 Full Raytrace).
int KernelRenderMode(std::int16_t type);

// What the last preparation did, for tests and the benchmark.
struct RenderPreparationCounts {
  std::int32_t objectsConverted;
  std::int32_t shadowMapsComputed;
  std::int32_t statesReattached;
};
extern RenderPreparationCounts gLastPreparation;
// Set by the Display menu around an immediate render of a dragged region.
extern std::uint8_t gRegionRender;
