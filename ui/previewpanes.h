// Dialog preview panes, in their least form until the dialog preview panes land: a pane
// shows a window's objects with a row of nine view buttons under it (1-5 the views, 6-9
// the pane's tools), available or dimmed; the view is axonometric at 30 and 60 degrees.
// Keys, zooming, panning and turning in the pane are not handled yet.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct EventRecord;
using PreviewProc = void (*)();

// The view of the pane's view type and its tool (the rotate tool at reset).
void ResetPreviewView(std::int16_t tool);
void GetPreviewViewAngles(double angles[3]);
void SetPreviewCenter(const double centre[3]);
// Draws the button row under the pane; the ninth is never available.
void DrawPreviewViewButtons(DialogPtr dialog, const Rect* pane, std::int16_t available);
// The button row as drawn last: whether its buttons were available.
std::int16_t PreviewViewButtonsAvailable();
// The button under a point (1-9), 0 for none.
std::int16_t ClickPreviewViewButton(DialogPtr dialog, const Rect* pane, Point point);
void ApplyPreviewViewButton(const Rect* pane, PreviewProc fit);
// 1 when the key was the pane's.
std::int16_t HandlePreviewKey(DialogPtr dialog, EventRecord* event, const Rect* pane, PreviewProc fit, PreviewProc draw);
void ClearPreviewViewButton();
void TrackPreviewCursor(DialogPtr dialog, const Rect* pane, std::int16_t available);
// 1 when the click was the pane's.
std::int16_t ClickPreviewPane(DialogPtr dialog, std::int16_t x, std::int16_t y, const Rect* pane, PreviewProc draw);
