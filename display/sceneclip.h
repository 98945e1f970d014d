// Clipping the scene's polygons to the view volume: a clipped copy replaces the
// polygon (hidden by its flags), so the next compose can undo it exactly; where the
// hither plane cuts a solid the cut edges are closed into grey cap faces.
#pragma once

#include <cstdint>

#include "display/scene.h"

struct ClipBox {
  double xMin, yMin, xMax, yMax;  // view units, y up
};

// One crossing of a polygon's ring with a plane; shared with the intersections.
struct CrossingRecord {
  std::int16_t kind;  // 1 inside an edge, 2 at a vertex
  std::int16_t side;
  std::int16_t edge;  // vertex where the crossed edge starts
  double w, x, y, z;
};
constexpr int kMaxCrossings = 4;
extern CrossingRecord gCrossings[kMaxCrossings];
extern std::int16_t gLastCrossing;

// Whether near-plane cuts are collected for the hither cap.
extern std::uint8_t gRecordCapEdges;

// 1 replaced by a clipped copy (left in gLastClipCopy), 0 untouched or outside (hidden
// with 256), -1 memory.
std::int16_t ClipPolygonToViewBox(ScenePolygon* polygon, const ClipBox& box, double nearZ, double farZ,
                                  std::int16_t firstPlane, std::int16_t endPlane);
extern ScenePolygon* gLastClipCopy;
// Planes' signed distance of a point, positive inside.
double ClipPlaneDistance(std::int16_t plane, const ModelPoint& p, const ClipBox& box, double nearZ, double farZ);

// Builds the hither cap from the pending cap edges: 0 or -1.
std::int16_t BuildHitherCap(std::int16_t window);
// Drops the pending cap edges.
void ClearCapEdges();
std::int32_t PendingCapEdges();

void UndoViewClipping(SceneObject* entry);
void UndoAllViewClipping();
