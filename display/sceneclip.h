// Clipping the scene's polygons to the view volume: a clipped copy replaces the
// polygon (hidden by its flags), so the next compose can undo it exactly; where the
// hither plane cuts a solid the cut edges are closed into grey cap faces.
#pragma once

#include <cstdint>
#include <vector>

#include "display/scene.h"

struct Matrix4;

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

// An entry that reaches through the eye plane of a perspective view is clipped before
// the perspective division: its points hold x, y, z of the projection and their w is
// kept beside them (the near-clip vertex list), the polygons are clipped against the
// view volume there, and then every point is divided and mapped to view space.
// The volume: the box in view units through the window matrix, the near plane at eye
// distance nearW and, when farW > 0, the far plane at farW.
void SetHomogeneousVolume(const ClipBox& box, const Matrix4& windowMatrix, double nearW, double farW);
// -1 on memory failure.
std::int16_t TransformObjectHomogeneous(SceneObject* entry, const Matrix4& projection);
// As ClipPolygonToViewBox, with planes firstPlane..5 of the homogeneous volume: 0 far,
// 1 near, 2 right, 3 left, 4 top, 5 bottom.
std::int16_t ClipPolygonHomogeneous(ScenePolygon* polygon, std::int16_t firstPlane);
// The recorded w of a vertex's point (1 for a point that has none).
double NearClipW(const SceneObject* entry, const RingVertex& vertex);
// Divides the entry's points, extra points and clip points by their w and maps them
// to view space (y negated as the scene keeps it); the list is emptied.
void DivideAndMapObject(SceneObject* entry);
// The same for the ends of the cap edges recorded from firstEdge on.
void MapCapEdges(std::int32_t firstEdge);
std::int32_t CapEdgeCount();

// Builds the hither cap from the pending cap edges through the triangulation: 0, 1
// aborted, -1 memory.
std::int16_t BuildHitherCap(std::int16_t window);
// Drops the pending cap edges.
void ClearCapEdges();
std::int32_t PendingCapEdges();

// Loops as faces of the triangulation's scratch object: each loop whose holeOf is -1 an
// outer outline turned so that a polygon made of it faces the viewer (x, y as the scene
// keeps them), the loops that name it as holes further outlines running the other way.
// 0, or -1 when the object cannot grow.
std::int16_t LoopsToScratchObject(const std::vector<std::vector<ModelPoint>>& loops, const std::vector<int>& holeOf);

void UndoViewClipping(SceneObject* entry);
void UndoAllViewClipping();
