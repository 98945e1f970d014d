// View control: which part of the model a window shows and how big its drawing area
// is. Zoom about a point, the pan of a dragged line, zoom to extents, the 30-step view
// history, home view and display scale, panning by scroll bars and arrows, the
// perspective zoom and pan, hither and yon fitted to the model, and the view kept
// when the window is grown, shrunk or zoomed.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"
#include "views/awaiting.h"
#include "views/cone.h"
#include "views/namedviews.h"
#include "views/rulers.h"

struct WindowRecord;
struct CameraBlock;

// 0 done, 1 refused (S.29 below the numeric accuracy, S.37 beyond the underlay); the
// old rectangle is pushed on the history either way.
std::int16_t SetViewRect(std::int16_t slot, double xmin, double ymin, double xmax, double ymax);
void DropOldestView(std::int16_t slot);
// The bars' values are the view centre, clamped to each bar's range.
void UpdateScrollBarValues(std::int16_t slot);
// The view size times factor about (cx, cy) in view units: 1 when it changed.
std::int16_t ZoomAboutPoint(std::int16_t slot, double cx, double cy, double factor);
void ZoomToExtents(std::int16_t slot);
// Gives the orthographic views that share a model axis one extent along it, the
// larger, each keeping its proportions and its centre across: Top and Front their
// width, Front and Right Side their height (Top follows a Front so changed). With
// no Front, Top and Right Side get the larger scale of the two. -1 leaves a view out.
void LineUpOrthographicViews(std::int16_t top, std::int16_t front, std::int16_t side);
// dx, dy in view units, snapped to whole pixels.
void PanView(std::int16_t slot, double dx, double dy);
// The pan of a line dragged from (x, y) to end, window pixels: what lay under the press
// comes under the release (the Pan tool, shell/viewtools.h, drags the line).
void PanViewByLine(std::int16_t slot, std::int32_t x, std::int32_t y, Point end);
// Moves the window's pixels and cached projections by (dx, dy) pixels.
void ScrollViewContents(std::int16_t slot, std::int16_t dx, std::int16_t dy);
void ScrollBarAction(ControlHandle control, std::int16_t part);
// Tracks a press on a view's scroll bar: the thumb pans by its move, the arrows and
// page areas scroll as they are held.
void TrackViewScrollBar(std::int16_t slot, ControlHandle control, std::int16_t part, Point local);
// 1 when a scroll bar was hit.
std::int16_t ScrollBarClick(WindowPtr window, Point where);
// 1 done, 0 the history is empty.
std::int16_t PreviousView(std::int16_t slot);
void HomeView(std::int16_t slot);
// scale in model units per screen inch.
void SetDisplayScale(std::int16_t slot, double scale);
void LayoutScrollBars(WindowRecord* window);
// The range of a model window's scroll bars, from the moment they are made.
constexpr std::int16_t kScrollBarLimit = 32767;
void AdjustViewAfterResize(std::int16_t slot);
// part 7 restore, 8 enlarge.
void ZoomWindowBox(std::int16_t slot, std::int16_t part);
void FitHitherYon(std::int16_t slot, CameraBlock* block);
void SetPlaneFacingEye(std::int16_t slot);
void PerspectiveZoom(std::int16_t slot, std::int32_t x, std::int32_t y, double factor);
void PerspectivePan(std::int16_t slot, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// xmin, ymin, xmax, ymax in window pixels.
void PerspectiveModelExtents(std::int16_t slot, double rect[4]);
// The projected world points grow the rectangle (xmin, ymin, xmax, ymax); the first
// point replaces it while first is set.
void ExtendViewExtents(std::int16_t slot, double rect[4], std::int32_t count, const ModelPoint* points,
                       std::int16_t* first);
void SegmentViewExtents(std::int16_t slot, std::int32_t object, std::int32_t segment, double rect[4],
                        std::int16_t* first);
void OutlineViewExtents(std::int16_t slot, std::int32_t object, std::int32_t outline, std::int32_t face,
                        double rect[4], std::int16_t* first);
void ObjectViewExtents(std::int16_t slot, std::int32_t object, double rect[4], std::int16_t* first);

// The history emptied, for a new window.
void InitViewHistory(std::int16_t slot);
// Runs the view parameters dialog of the projection kind (5214, 3022, 5212, 3023; for the
// named view being edited 5213, 3000, 5046, 3001); 0 when cancelled.
std::int16_t ViewParametersDialog(std::int16_t kind, std::int16_t named);

// Makes the window's port current, clipped to the whole port (scroll bars included);
// the port that was current.
GrafPtr EnterWholePort(WindowRecord& w);
// Copies a window's setting (length bytes at offset in its record) to the project's other
// windows of its kind and brings them up to date: mode 1 redraws, 2 lays out the rulers,
// 3 both.
void PropagateWindowSetting(std::int16_t slot, std::int32_t offset, std::int32_t length, std::int16_t mode);
