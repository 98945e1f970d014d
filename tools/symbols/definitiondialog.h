// The symbol definition dialog (5082, or 5100 for a locked library): the current
// definition's name and notes, the scale point and origin of the shown detail level
// (typed, in Move Definition Origin 5099, or dragged in the preview with snapping),
// the colour preview and the thumbnail's view.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "platform/win32/userext.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

// 0 "Active", 1 "Best Matching"; kept between uses.
extern std::uint8_t gDefinitionColorPreview;

win32::INT_PTR DefinitionDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
std::int16_t DefinitionDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR MoveOriginDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);

void RedrawDefinitionPreview(DialogPtr dialog, std::int16_t window, std::int16_t unused);
// Draws the preview once, recording its vertices and edges for snapping: 0 or -1.
std::int16_t CollectPreviewGeometry(DialogPtr dialog, std::int16_t window);
std::int16_t RecordPreviewEdge(std::int32_t a, std::int32_t b);
// 1 when something lies within the snap radius of the mouse (pane pixels): box corners
// before vertices before edge midpoints before the nearest edge.
std::int16_t SnapPreviewPoint(Point mouse, const ModelPoint* fixed, Point* pixel, ModelPoint* world);
// 1 in the six axis views: the mouse taken onto the plane through the fixed point.
std::int16_t MapPreviewPoint(Point mouse, const ModelPoint* fixed, Point* pixel, ModelPoint* world);
// Follows the mouse while the button is down: 1 when the origin or the handle moved.
std::int16_t DragOriginOrHandle(DialogPtr dialog, Point mouse);
// The temporary instance the dialog shows (-1 when none is open).
std::int32_t DefinitionPreviewObject();
// The pixel where the origin (0) or handle (1) of the shown level stands in the pane.
Point DefinitionMarkerPixel(std::int16_t which);
// Opens the dialog on the current definition (5100 when its library is locked): what
// the palette's double click and the libraries dialog's Edit run. The dialog's result.
std::int32_t EditCurrentDefinition(std::int16_t window);
