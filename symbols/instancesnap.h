// Looking inside symbol instances for the snapping, picking and select-by code: the
// vertices and edges of the definition objects in world coordinates, whether an
// instance shown with its definition's layers may be picked, which layers and
// colours an instance shows, and the instances to redraw when a layer changes.
#pragma once

#include <cstdint>
#include <functional>

#include "model/points.h"

struct ObjectRecord;

// The world position of the instance's projected vertex `number`, counted from
// *counter over its shown objects in walk order (the counter advances past the
// instance when not found); hidden when "Eliminate Backfaces" hides every face at it.
std::int16_t GetInstanceSnapPoint(std::int16_t window, std::int32_t object, std::int32_t number,
                                  std::int32_t* counter, ModelPoint* point, std::int16_t* hidden);
// The projected vertex nearest the cursor (window pixels) closer than *limit in
// both directions: 1 with its world point and the new limit.
std::int16_t SnapToInstanceVertex(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                  std::int32_t* limit, ModelPoint* world);

struct InstanceSegmentHit {
  ModelPoint start, end;  // world
  double fx, fy;          // the foot in pixels
  double ax, ay, bx, by;  // the ends in pixels
};
// The edge nearest the cursor below *best (each edge once): 1 with the hit, 0, or -1
// when the scratch marks cannot be had. anyPosition measures to the edge's line.
std::int16_t SnapToInstanceSegment(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                   bool anyPosition, double* best, InstanceSegmentHit* hit);

// Every edge SnapToInstanceSegment considers, by its world ends.
void ForEachInstanceEdge(std::int16_t window, std::int32_t object,
                         const std::function<void(const ModelPoint&, const ModelPoint&)>& visit);

// The face of a shown definition object under the cursor (inside its first outline,
// outside its holes) whose depth at the cursor's view point is greater than *depth:
// 1 with the new depth and the world centre of that outline.
std::int16_t SnapToInstanceFace(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                const ModelPoint* view, double* depth, ModelPoint* centre);

// Marks the "Definition Layers" instances among the objects that show the layer (-1
// every one) for the renderer: 1 when one was marked.
std::int16_t MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects,
                                       std::int32_t count, ObjectRecord* outer);
// Whether the instance shows anything on the layer, or in the colour (0-based).
std::int16_t InstanceShowsLayer(std::int16_t window, std::int32_t object, std::int16_t layer);
std::int16_t InstanceShowsColor(std::int16_t window, std::int32_t object, std::int16_t color);
