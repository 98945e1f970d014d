// Hidden-line removal: the edges of the depth list's polygons (and, when asked, the
// model's open outlines) as view-space segments, each tested against the polygons
// nearer than it, split where an outline crosses it, and drawn where nothing covers
// it; the visible segments also become the window's vector image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/scene.h"

struct EdgeSegment {
  ModelPoint start;
  ModelPoint end;
  std::int16_t object;
  std::int16_t face;  // for an open shape of a symbol part, the negated colour index
  ScenePolygon* source;
  ScenePolygon* firstOccluder;
};

// Draws; a memory failure is reported (110, n) and, without keepMode, sends the
// window to wire frame. Returns 0, 1 when stopped, -1 on failure.
std::int16_t RemoveHiddenLines(std::int16_t window, std::int16_t keepMode, std::int16_t toImage);

// -1 on the outline within the tolerance (edge and where set), else 1 inside, 0 outside.
std::int16_t PointOnPolygonOutline(const ScenePolygon* polygon, const ModelPoint& point, std::int16_t* edge,
                                   std::int16_t* where);
// 1 inside, 0 outside, -1 on the outline within 1e-9.
std::int16_t PointInPolygonOutline(const ScenePolygon* polygon, const ModelPoint& point);
std::int16_t SideOfPolygonPlane(const ModelPoint& c0, const ModelPoint& c1, const FacePlane& plane,
                                const ModelPoint& point);
std::int16_t SegmentHiddenByPolygon(const EdgeSegment& segment, const ScenePolygon* polygon);
// The tolerance of the outline tests: a ten-thousandth of a pixel in view units.
void SetHiddenLineTolerance(std::int16_t window);
// The entries the last run's polygon grid held, its cells' and the large polygons'
// together (what its memory grows with).
std::size_t HiddenLineGridEntries();
