// Object snapping and the pre-highlight. While a point is input, the cursor is pulled
// onto a feature of a nearby object by the window's object snap mode (1 vertex, 2 edge
// end, 3 edge midpoint, 4 on edge, 5 on edge line, 6 intersection, 7 face centre,
// 8 on face); the feature is shown in the snap colour with a cross at the snap point.
// During shape input, two snaps on one face make that face's plane the input plane.
#pragma once

#include <cstdint>
#include <memory>

#include "model/points.h"
#include "model/snapsettings.h"
#include "views/prehighlight.h"

struct ObjectRecord;
struct WindowRecord;

// The object a tool is building, which never attracts the cursor; -1 none.
extern std::int32_t gSnapExcludedObject;

struct SnapRecord {
  std::int16_t snapped;
  std::int16_t mode;
  std::int32_t object;
  std::int32_t entity;  // the point or segment for modes 1-6, the face for 7-8
  std::int16_t window;  // where it was found
  // Inside a symbol instance (object): the definition object the entity belongs to, in
  // world coordinates; one copy while the same object under the same placement is hit.
  std::shared_ptr<const ObjectRecord> shape = nullptr;
};
extern SnapRecord gCurrentSnap;
extern SnapRecord gPreviousSnap;
extern std::int32_t gSnapHistoryCount;

// Moves the world point (and its view point) to the snap target under the cursor
// (h, v global) and pre-highlights it; anchor serves the direction constraint.
void SnapToObjects(std::int16_t slot, std::int32_t h, std::int32_t v, ModelPoint* view, ModelPoint* point,
                   const ModelPoint* anchor);
// Gives the views' markers SnapToObjects (views/feedback.h); called once at start-up.
void InstallObjectSnapping();
// The nearest true crossing of the segment with another edge near the cursor: 1 with
// its world point, and the other segment when it is of the same object (else -1).
std::int16_t SnapToIntersection(std::int16_t slot, std::int32_t h, std::int32_t v, const ModelPoint* cursorView,
                                std::int32_t object, std::int32_t segment, std::int16_t tolerance,
                                ModelPoint* out, std::int32_t* otherSegment);
// The mean of the outline's points.
void FaceCentroidOfOutline(const ObjectRecord* object, std::int32_t outline, ModelPoint* out);
// Shape input: command 1 resets the history at the start, 0 records the current snap
// after a click, -1 at the end (bit 15 set: reset only).
void RecordSnapHistory(WindowRecord* window, std::int32_t command);
// The face the current and the previous snap share becomes the temporary input plane.
void SnapFacePlane(WindowRecord* window);
// With the window's snap mode 7 or 8 and a face of one of its objects under the cursor's
// snap, that face's plane becomes the temporary reference plane and the active one (the
// arbitrary plane saved, previousCode the code to restore with RestoreReferencePlanes):
// 1. Else 0, nothing changed.
std::int16_t ApplyPendingSnap(std::int16_t window, std::int16_t* previousCode);
