// Drawing objects in every view of a project, in its least form until the
// views land: each call is recorded so that tests can see it.
#pragma once

#include <cstdint>
#include <vector>

// An object brought back: projected again and drawn (or its area invalidated).
void DrawRestoredObjectInViews(std::int16_t window, std::int32_t object, std::int16_t drawNow);
// An object changed: erased and drawn again.
void RedrawObjectInViews(std::int16_t window, std::int32_t object, std::int16_t mode);

// Whole-window drawing, recorded (shell/leastcalls.h): nothing is drawn in this form.
std::int16_t DrawModelWireframe(std::int16_t slot);
void DrawModelFromCacheWithBackground(std::int16_t slot);
void DrawWindowBackground(std::int16_t slot);
std::int16_t ReprojectAndDrawObject(std::int16_t slot, std::int32_t object, std::int16_t draw);
// Invalidates the drawing area of every window of the project and sets their recompute flags.
void InvalidateProjectWindows(std::int16_t slot, std::int16_t recompute, std::int16_t colorMode, std::int16_t kind);
// Whether b is in the ring of windows that share a's project.
std::int16_t IsWindowOfProject(std::int16_t a, std::int16_t b);

struct ObjectDrawCall {
  std::int16_t window;
  std::int32_t object;
  bool restored;  // DrawRestoredObjectInViews, else RedrawObjectInViews
};
std::vector<ObjectDrawCall>& RecordedObjectDraws();
