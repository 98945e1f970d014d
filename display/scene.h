// The hidden-surface scene of a model window: every shown face as view-space
// polygons, clipped, split where faces intersect, and linked into one depth list.
// Hidden Line and Surface Render draw from it; it stays between redraws.
//
// Polygons and scene entries are allocated one by one and never move when their
// arrays grow, so the depth list and the owners keep plain pointers. Ring vertices
// name their point by source array and index, so growing a point array moves nothing
// that a vertex holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/hiddenscene.h"
#include "model/points.h"
#include "platform/checkedcasts.h"

struct WindowRecord;

// Makes the window's scene current (none for a window without one).
void MakeSceneCurrent(std::int16_t window);


// The point a ring vertex names.
inline ModelPoint& VertexPoint(SceneObject* owner, const RingVertex& v) {
  switch (v.source) {
    case kFromClipPoints:
      return owner->clipPoints[static_cast<std::size_t>(v.point)];
    case kFromExtraPoints:
      return owner->extraPoints[static_cast<std::size_t>(v.point)];
    default:
      return owner->points[static_cast<std::size_t>(v.point)];
  }
}
inline ModelPoint& VertexPoint(const ScenePolygon* p, std::int32_t i) {
  return VertexPoint(p->owner, p->ring[static_cast<std::size_t>(i)]);
}
inline bool SamePointRecord(const RingVertex& a, const RingVertex& b) {
  return a.point == b.point && a.source == b.source;
}
// The nearest corner before and after a vertex (itself when none).
std::int16_t PreviousCorner(const ScenePolygon* p, std::int16_t i);
std::int16_t NextCorner(const ScenePolygon* p, std::int16_t i);
// The first corner of the ring from element 0 along next; -1 when none.
std::int16_t FirstCorner(const ScenePolygon* p);

// The cell of a coordinate in a grid of count cells of the given size from origin,
// clamped before the conversion: a coordinate read from a file may be huge or NaN.
inline int GridCell(double v, double origin, double size, int count) {
  const double c = (v - origin) / size;
  if (!(c >= 1)) return 0;
  return c >= count - 1 ? count - 1 : ClampToInteger<int>(c);
}

// Numbers the depth list's polygons in order (their rank) and gives the extent of
// their x, y bounds (x min, y min, x max, y max); the count.
std::size_t RankDepthList(double extent[4]);

// The ring from element 0 along next; and a ring set from such an order (its links
// renumbered, the capacity in whole chunks of 4).
void RingInOrder(const ScenePolygon* p, std::vector<RingVertex>& out);
void SetRingFromOrder(ScenePolygon* p, const std::vector<RingVertex>& order);

// Drawing.
std::int16_t DrawHiddenDisplay(std::int16_t window);
std::int16_t DrawHiddenLineScene(std::int16_t window, std::int16_t ignored, std::int16_t toImage);
std::int16_t DrawSurfaceRenderScene(std::int16_t window, std::int16_t draw, std::int16_t quickEdges,
                                    std::int16_t withShadows, std::int16_t showColor);

// Queries.
std::int32_t FindSceneObject(std::int32_t key);
std::int32_t CountScenePolygons();
std::int32_t CountObjectPolygons(const SceneObject* entry);
std::int32_t DepthListPosition(const ScenePolygon* polygon);
void ResetPolygonSequence();
void OpenSceneProgress(std::int16_t window);
void MarkAllObjectsShadingChanged(std::int16_t window);
std::int32_t CountVisibleFaces(std::int16_t window);
std::int32_t FindScenePoint(const std::vector<ModelPoint>& points, std::int32_t last, const ModelPoint& point);
std::int32_t AddExtraPoint(SceneObject* entry, const ModelPoint& point);
std::int32_t AddClipPoint(SceneObject* entry, const ModelPoint& point);

// Polygon operations.
void ReversePolygon(ScenePolygon* polygon);
std::int16_t PolygonFacing(const ScenePolygon* polygon);
void ComputePolygonPlane(ScenePolygon* polygon);
void ComputePolygonBounds(ScenePolygon* polygon);
void RemoveCoincidentVertices(ScenePolygon* polygon);
void DropCollinearVertices(ScenePolygon* polygon);

// The display option bytes the scene reads.
constexpr int kDisplayFlagsByte = 2;
constexpr int kHiddenLineOptionsByte = 4;
constexpr std::uint8_t kShowEdgesFlag = 4;
constexpr std::uint8_t kHiddenShowObjectColor = 1;
constexpr std::uint8_t kHiddenIncludeOpenShapes = 2;
constexpr std::uint8_t kHiddenTransparentSolid = 4;
constexpr std::uint8_t kHiddenEdgeAngle = 8;
constexpr std::uint8_t kSurfacePreresolve = 1;
constexpr std::uint8_t kSurfaceShadows = 2;
constexpr std::uint8_t kSurfaceTransparentSolid = 4;
constexpr std::uint8_t kSurfaceAccurate = 8;
constexpr std::uint8_t kSurfaceNoColor = 16;
constexpr std::int32_t kNotDoubleSided = 0x10;
// The window's edge angle of "Hide Edges With Angle Greater Than".
double& HiddenLineEdgeAngle(WindowRecord& w);
