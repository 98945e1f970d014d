// Snapping inside symbol instances: the vertices, edges and faces of the definition
// objects in world coordinates, as the projection in the window shows them. (Which
// layers and colours an instance shows, and its pickability, are symbols/instancesnap.h.)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/matrix.h"
#include "model/points.h"

struct ObjectRecord;

// The definition object a snap inside an instance lies on, copied with its points in
// world coordinates, and its point, segment or face that was hit: what the pre-highlight
// draws and the face plane is taken from. Given again, a copy of the same definition
// object under the same matrix is kept rather than made anew.
struct InstanceSnapShape {
  std::shared_ptr<const ObjectRecord> object;
  std::int32_t entity = -1;
  std::int32_t extra = 0;  // edge ends: the end point chosen (the caller's)
  // What the copy was made of.
  std::int32_t instance = -1;
  const ObjectRecord* source = nullptr;
  Matrix4 matrix{};
};

// The world position of the instance's projected vertex `number`, counted from
// *counter over its shown objects in walk order (the counter advances past the
// instance when not found); hidden when "Eliminate Backfaces" hides every face at it.
std::int16_t GetInstanceSnapPoint(std::int16_t window, std::int32_t object, std::int32_t number,
                                  std::int32_t* counter, ModelPoint* point, std::int16_t* hidden);
// The projected vertex nearest the cursor (window pixels) closer than *limit in
// both directions: 1 with its world point and the new limit.
std::int16_t SnapToInstanceVertex(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                  std::int32_t* limit, ModelPoint* world, InstanceSnapShape* shape = nullptr);

struct InstanceSegmentHit {
  ModelPoint start, end;  // world
  double fx, fy;          // the foot in pixels
  double ax, ay, bx, by;  // the ends in pixels
  std::int32_t startPoint = -1, endPoint = -1;  // in the shape
};
// The edge nearest the cursor below *best (each edge once): 1 with the hit, 0, or -1
// when the scratch marks cannot be had. anyPosition measures to the edge's line.
std::int16_t SnapToInstanceSegment(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                   bool anyPosition, double* best, InstanceSegmentHit* hit,
                                   InstanceSnapShape* shape = nullptr);

// Every edge SnapToInstanceSegment considers, by its world ends.
void ForEachInstanceEdge(std::int16_t window, std::int32_t object,
                         const std::function<void(const ModelPoint&, const ModelPoint&)>& visit);

// The face of a shown definition object under the cursor (inside its first outline,
// outside its holes) whose depth at the cursor's view point is greater than *depth:
// 1 with the new depth and the world centre of that outline.
std::int16_t SnapToInstanceFace(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                const ModelPoint* view, double* depth, ModelPoint* centre,
                                InstanceSnapShape* shape = nullptr);
