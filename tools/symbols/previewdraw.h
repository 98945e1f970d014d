// Symbol instances and definition levels drawn as wire frames into the selected dialog
// preview pane: nested instances through their definitions with composed transforms,
// definition colours and layers mapped as the outermost instance asks, each shared
// edge once; the markers of a level's origin and handle point, an instance's origin
// cross, and the box of an instance whose definition is not available.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;
struct SymbolInstanceRecord;

// Called for every edge with two indices into the point cache.
using PreviewSegmentProc = std::int16_t (*)(std::int32_t a, std::int32_t b);

struct PreviewCachePoint {
  std::int32_t h, v;
  ModelPoint world;  // kept when the segment procedure is not the plain line drawer
};

extern std::vector<PreviewCachePoint> gPreviewPointCache;
// Points cached by the objects drawn so far in this preview.
extern std::int32_t gPreviewPointBase;
// Edges recorded for picking (two cache indices each).
extern std::vector<std::int32_t> gPreviewEdgeList;
// Palette entry every edge is drawn in when 0 or more.
extern std::int16_t gPreviewEdgeColour;

// Faces whose edges are left out of on-screen drawing: mode 1 skips faces whose value
// equals the reference, 2 those whose value differs.
struct PreviewFaceFilter {
  const std::int32_t* values = nullptr;
  std::int32_t count = 0;
  std::int32_t reference = 0;
  std::int16_t mode = 0;
};
extern PreviewFaceFilter gPreviewFaceFilter;

// The reference origins of the three levels that origin markers are measured from;
// null when no dialog holds them.
extern ModelPoint* gLevelOrigins;

// The segment procedure the preview draws each edge with: DrawPreviewSegment (plain lines)
// unless a pane that records or skips edges sets its own for its drawing (null: the lines).
void SetPreviewSegmentProc(PreviewSegmentProc proc);
PreviewSegmentProc CurrentPreviewSegmentProc();
// Empties the point cache and the base before a preview, with the segment procedure.
void ResetPreviewGeometry(PreviewSegmentProc proc);
// Frees both caches (the dialogs call it when they close).
void FreePreviewGeometry();

// Draws one object of the window's project into the selected pane: 0, or -1.
std::int16_t DrawInstancePreview(std::int16_t window, ObjectRecord* object, GrafPtr port);
// 0, or -1 after the memory alert when the point cache cannot hold the object.
std::int16_t DrawPreviewObject(GrafPtr port, ObjectRecord* object);
std::int16_t DrawPreviewSegment(std::int32_t a, std::int32_t b);
void DrawPreviewInstanceBox(GrafPtr port, std::int16_t window, const SymbolInstanceRecord* instance);
// flags bit 0 the origin, bit 1 the handle point, bit 7 keeps the current colour.
void DrawOriginAndHandle(std::int16_t window, const ObjectRecord* object, GrafPtr port, std::int16_t flags);
void DrawInstanceOriginCross(std::int16_t window, const ObjectRecord* object, GrafPtr port);
// A point in the pane's pixels.
void PreviewPixelOf(const ModelPoint& world, std::int32_t* h, std::int32_t* v);

// A temporary instance object appended to the project for a dialog's preview, on the
// active layer (a layer past the list would send redraws beyond it): its index, or -1
// after the memory alert. Dropping frees its block and lowers the last object index.
std::int32_t AppendPreviewInstance(std::int16_t window, const SymbolInstanceRecord* record);
void DropPreviewInstance(std::int16_t window, std::int32_t object);

// A dialog's preview pane drawn whole: the row of view buttons (mask), the background
// of palette entry 4, the picture clipped to the pane, the frame.
void DrawSymbolPreviewPane(DialogPtr dialog, const Rect& pane, std::int16_t buttons, std::int16_t window,
                           void (*draw)(DialogPtr dialog, std::int16_t window, std::int16_t unused));
// Whether a dialog point lies on the pane or on its row of view buttons.
bool SymbolPreviewPaneHit(const Rect& pane, Point point);
