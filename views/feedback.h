// Interactive feedback in views: 3D point markers lying in the input plane and flat
// pixel crosses, the queue that lets a tool erase all its markers at once, highlights
// of picked points, segments, outlines and objects in every window of a project, the
// snap cross at the pre-highlight point, single axis lines, and the axes indicator
// (the world axes or the active plane's axes with "+x" ... "-z" labels).
//
// Feedback is drawn with pen mode 2, which inverts the destination, so drawing the
// same mark twice removes it; the axes indicator copies (mode 0). Callers set the
// port to the window before the routines that take one window; the in-views family
// and the queue routines set ports themselves and give the caller's port back.
#pragma once

#include <cstdint>
#include <span>

#include "model/points.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

struct WindowRecord;
struct ObjectRecord;
struct ProjectionRecord;

// The markers drawn while the queue's switch is on.
struct QueuedMarker {
  ModelPoint point;
  std::int32_t window;
};
struct MarkerQueue {
  std::int32_t on;    // 0 at start
  std::int32_t last;  // -1 empty
  QueuedMarker* entries;
  std::int32_t capacity;  // grows by 10
};
extern MarkerQueue gMarkerQueue;

// A cross of arm length size pixels in the input plane around the window point
// (unprojected onto the active plane, snapped when asked) or the world point; queued
// while the queue is on; nothing when both points are missing.
void DrawPointMarker(std::int16_t slot, const Point* windowPoint, const ModelPoint* worldPoint, std::int16_t color,
                     std::int16_t size, std::int16_t penMode, std::int16_t snap);
void QueuePointMarker(std::int16_t slot, const ModelPoint* point);
// What the markers ask of the point input above the views: SnapToObjects
// (input/snapping.h), which snaps a marker's window point to the objects. The input
// installs it at start-up (InstallObjectSnapping); empty, a marker snaps to the grid and
// the directions only.
struct ObjectSnapping {
  void (*snapToObjects)(std::int16_t slot, std::int32_t h, std::int32_t v, ModelPoint* view, ModelPoint* point,
                        const ModelPoint* anchor);
};
extern UpwardInterface<ObjectSnapping> gObjectSnapping;
// Every queued marker again, oldest first; the queue stays.
void RedrawQueuedMarkers(std::int16_t color, std::int16_t size, std::int16_t penMode);
// Every queued marker, newest first, emptying the queue (in mode 2 this erases them).
void DrawQueuedMarkers(std::int16_t color, std::int16_t size, std::int16_t penMode);
// A plus-shaped cross in the port's colour.
void DrawWindowCross(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t halfSize, std::int16_t penMode);
// Invalidates what a marker of that size would cover, one pixel more right and below.
void InvalidatePointMarker(std::int16_t slot, const Point* windowPoint, const ModelPoint* worldPoint,
                           std::int16_t size);

// The pre-highlight's entity in the current port: colour 8 stays, others become the
// contrast colour unless "Show Object Color" is on.
void DrawSegmentHighlight(std::int16_t slot, std::int32_t object, std::int32_t segment, std::int16_t color);
void DrawFaceHighlight(std::int16_t slot, std::int32_t object, std::int32_t face, std::int16_t color);
// The same for a shape that is no object of the project (a definition object seen
// through an instance), its points in world coordinates.
void DrawShapeSegmentHighlight(std::int16_t slot, const ObjectRecord& shape, std::int32_t segment, std::int16_t color);
void DrawShapeFaceHighlight(std::int16_t slot, const ObjectRecord& shape, std::int32_t face, std::int16_t color);
// The 17-pixel cross at the pre-highlight point; the pixels under it are saved in the
// window record and put back by EraseSnapCross.
void DrawSnapCross(WindowRecord* window);
void EraseSnapCross(WindowRecord* window);
// One segment of the object from its start point to the next segment's start point;
// nothing when next is -1 or either index lies outside the object. Projection flags: bit
// 0 the object lies partly behind the eye, bit 1 it reaches beyond the cached pixels;
// otherwise the screen points (if any, one pair per point of the object) are used; a
// segment whose points lie beyond them is projected from its world points.
void DrawSegmentLine(std::int16_t slot, WindowRecord* window, const ObjectRecord& object, std::int32_t segment,
                     std::int32_t next, std::int16_t projectionFlags, std::span<const std::int32_t> screenPoints);
// The screen points a projection record holds, one pair per projected point; empty when
// it holds none.
std::span<const std::int32_t> CachedScreenPoints(const ProjectionRecord& record);
// The projection flags of an object's cached record in the window.
std::int16_t ObjectProjectionFlags(const WindowRecord& window, std::int32_t object);

// In every window of the project of the given window's kind (or that window only).
// Points take colour 5 or 8; another colour invalidates the marker instead.
void DrawPointInViews(std::int16_t slot, std::int32_t object, std::int32_t point, std::int16_t color,
                      std::int16_t penMode, std::int16_t oneWindow);
void DrawSegmentInViews(std::int16_t slot, std::int32_t object, std::int32_t segment, std::int16_t color,
                        std::int16_t penMode, std::int16_t oneWindow);
void DrawOutlineInViews(std::int16_t slot, std::int32_t object, std::int32_t index, std::int16_t byOutline,
                        std::int16_t color, std::int16_t penMode, std::int16_t oneWindow);
void DrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                       std::int16_t oneWindow);

// One axis line (0 x, 1 y, 2 z) of the world axes (plane -1) or of plane 0-3 across its
// working grid extents. Tools highlight in colour 5.
void DrawPlaneAxisLine(std::int16_t slot, std::int16_t axis, std::int16_t color, std::int16_t plane);
// Takes a highlight off an axis line: what lies under the line is invalidated, in short
// pieces, so that the next update draws the axes, the other axis lying on it and the
// objects crossing it as they are.
void InvalidatePlaneAxisLine(std::int16_t slot, std::int16_t axis, std::int16_t plane);
// The axis lines and labels of the world axes (plane -1) or of a plane; with
// invalidateOnly only the label boxes at the border, moved by (dx, dy), are invalidated.
void DrawAxesIndicator(std::int16_t slot, std::int16_t invalidateOnly, std::int32_t dx, std::int32_t dy,
                       std::int16_t plane);
// The active plane's axes, then the world axes, as the axis display flags ask.
void DrawWindowAxes(std::int16_t slot);
