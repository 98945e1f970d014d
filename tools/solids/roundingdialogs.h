// Rounding Options (5028) and Rounding Preview (2983): the options plain rounding
// copies into each new record and the values of stitch rounding; and the working
// dialog of controlled rounding, which marks, clears and edits the rounding of single
// points and edges of the object's shape, each with its own value and point count,
// and rebuilds the object on request.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/userext.h"
#include "toolbox/types.h"

struct ObjectRecord;
struct WindowRecord;
struct EventRecord;

extern std::int16_t gPreviewClickMode;       // 0 Round, 1 Clear, 2 Edit
extern std::int16_t gDelaySizeChecksOption;  // Delay Rounding Size Checks

// Modes 0 mark point index, 1 mark edge index (a segment of the shape), 2 clear the
// point, 3 clear the edge. 1 when done; 0 when the items cannot grow or an edge mark
// fails the size check (the edge keeps its former item).
std::int16_t SetRoundingItem(std::int16_t window, ObjectRecord* object, std::int16_t mode, std::int32_t index,
                             std::int16_t pointCount, double value);
// Kind 0 point, 1 edge: 1 and the item's values, 0 when not marked.
std::int16_t GetRoundingItemValues(const ObjectRecord* object, std::int16_t kind, std::int32_t index,
                                   std::int16_t* pointCount, double* value);

// Pane positions of the unrounded shape's points while Rounding Preview runs (h, v per point).
extern std::vector<std::int32_t> gPreviewPoints;
// 1 point, 2 edge (a segment below its mate) within 6 pixels of (x, y) in the pane; 0 nothing.
std::int16_t HitTestPreviewEntity(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t* index);
// Centres the pane (with recentre, on the centroid of both shapes) and fits its view to
// the rounded object and its unrounded shape.
void FitRoundingPreview(WindowRecord* window, std::int16_t recentre);
void DrawRoundingPreview(DialogPtr dialog, std::int16_t window, std::int16_t unused);
void DrawRoundingMarks(DialogPtr dialog, std::int16_t window, std::int16_t withObject);
// Stores the fields' values into the entity selected in Edit mode; 0 when refused.
std::int16_t CommitRoundingEdit(DialogPtr dialog);
// The pane's rectangle (without the button row under it) while the dialog runs.
extern Rect gRoundingPaneRect;
// The cursor the pane shows for a mouse position (320 point, 321 edge, 0 the arrow).
std::int16_t RoundingPreviewCursorAt(std::int32_t h, std::int32_t v);

// The user-item procedures: the title rule and the group frames of the plain (29) and
// stitch (31) groups; the title rule and the preview pane.
void DrawRoundingOptionsItem(DialogPtr dialog, std::int16_t item);
void RoundingPreviewItemProc(DialogPtr dialog, std::int16_t item);

win32::INT_PTR RoundingOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
win32::INT_PTR RoundingPreviewDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
std::int16_t RoundingPreviewFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
