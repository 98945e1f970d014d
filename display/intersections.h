// Splitting scene polygons where faces pass through each other: once in world space
// ("Preresolve"), along the depth list in view space ("Resolve Per View"), and for
// the painter's sort when two polygons overlap cyclically. Pieces and hidden sources
// are marked in the flags so that every split can be undone.
#pragma once

#include <cstdint>

#include "display/scene.h"

std::int16_t PolygonStraddlesPlane(const ScenePolygon* polygon, const FacePlane& plane);
// Appends the polygon's crossings with the plane (side given); 1 when the records
// reached lastIndex.
std::int16_t PolygonPlaneCrossings(const FacePlane& plane, const ScenePolygon* polygon, std::int16_t side,
                                   std::int16_t lastIndex);
// Orders the crossing records along the line through the first two, from record 1's
// end: by (p - p0) . d, largest first.
void OrderCrossings();
// Cuts the polygon along the ordered crossings into pieces of the given flags, new
// points in its owner's clip points (toClipPoints) or extra points; 0, or -1 memory.
// pieces gets up to two new polygons (none where a piece had no area).
std::int16_t SplitAlongCrossings(ScenePolygon* polygon, std::int16_t toClipPoints, std::int16_t flags,
                                 ScenePolygon* pieces[2]);

void MarkNeighboursOfChanged(std::int16_t window);
std::int16_t ResolveIntersections();
std::int16_t ResolveBetween(SceneObject* a, SceneObject* b);
void UndoChangedAdditions();
void UndoPainterSplits(SceneObject* entry);
void UndoAllPainterSplits();
// 0 split and replaced in the depth list after position, 1 a's plane does not cut b
// twice, -1 memory.
std::int16_t SplitForPainter(ScenePolygon* a, ScenePolygon* b, ScenePolygon* position);
std::int16_t SplitByPlaneInList(ScenePolygon* a, ScenePolygon* b);
ScenePolygon* FindSourcePolygon(const ScenePolygon* piece);
std::int16_t ResolveIntersectionsInDepthList();

// Reloads an entry's points from its model object (world space).
void ReloadScenePoints(std::int16_t window, SceneObject* entry);
