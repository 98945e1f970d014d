// Rubber-band figures: a window's drag preview buffer drawn in exclusive-or in every
// window of its project that has the same kind, so that drawing it again erases it;
// the duplicate-free drawing of standard views, where coincident lines would cancel;
// the hook that puts a preview back after a redraw; the polyline of an input's points.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct PreviewBuffer;
struct PointPairList;

// Every preview is drawn duplicate-free while set.
extern int gForceDuplicateFree;

// What a running input publishes for the redraw hook: its window, its current drag
// buffer and the point list it builds (or null).
struct PreviewInput {
  std::int16_t window;  // -1 none
  std::int16_t bufferIndex;
  PointPairList* list;
};
extern PreviewInput gPreviewInput;

// Installs RedrawPreviewAfterUpdate as the redraw hook for the input, or removes it.
void InstallPreviewRedrawHook(std::int16_t window, std::int16_t bufferIndex, PointPairList* list);
void RemovePreviewRedrawHook();

// Drag buffer index (0 the window's own, 1 its shared view) in every window of the
// window's project with its kind. With checkInterrupt a long plain draw stops when the
// mouse (in the caller's port) left (mouseX, mouseY) in both coordinates or a click waits.
void DrawDynamicPreview(std::int16_t window, std::int16_t index, std::int16_t penMode,
                        std::int16_t checkInterrupt = 0, std::int32_t mouseX = 0, std::int32_t mouseY = 0);
// The buffer drawn with each line once, in the current port.
void DrawPreviewDuplicateFree(std::int16_t window, PreviewBuffer* buffer, std::int16_t checkInterrupt,
                              std::int32_t mouseX, std::int32_t mouseY, WindowPtr mousePort, WindowPtr drawPort,
                              std::int16_t* stopped);
// After the window was redrawn: the input's markers, preview and point list again.
void RedrawPreviewAfterUpdate(std::int16_t window, std::int16_t reproject);
// The polyline through points first to last (all with -1) of a point list, in XOR, in
// every window of the project with the window's kind; closed draws back to point 0.
void DrawPointListPolyline(std::int16_t window, std::int16_t lastIndex, const ModelPoint* points,
                           double* windowPoints, std::int16_t closed, std::int16_t first, std::int16_t last);
// A whole list in one window, its pixels stored in the list.
void DrawPointListInWindow(std::int16_t window, PointPairList* list);
