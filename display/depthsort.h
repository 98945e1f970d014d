// The depth list in painter's order: polygons are kept roughly by greatest depth on
// insertion, then Newell's tests swap and split them until every polygon paints
// after everything it may hide. View depth z grows towards the viewer.
#pragma once

#include <cstdint>

#include "display/scene.h"

void InitDepthList();
void ClearDepthList();
ScenePolygon* FindDepthInsertPoint(double depth, ScenePolygon* start);
void InsertAfterInDepthList(ScenePolygon* after, ScenePolygon* polygon);
void UnlinkFromDepthList(ScenePolygon* polygon);
// Orders the stretch from first to the tail by ascending greatest depth, stably (the
// order of the bubble passes); returns the new first polygon of the stretch.
ScenePolygon* SortDepthListByDepth(ScenePolygon* first);
// Inserts by greatest depth: before the first polygon whose greatest depth is at least
// its own.
void InsertByDepth(ScenePolygon* polygon);

// 0 in order (and drawn), 1 aborted or no pattern, -1 memory.
std::int16_t PaintersSortAndDraw(std::int16_t window, std::int16_t draw, std::int16_t quickEdges,
                                 std::int16_t shadows, std::int16_t showColor);

// The ordering tests: true when p may stay in front of (be painted before) q.
bool PolygonMayPrecede(const ScenePolygon* p, const ScenePolygon* q);
// Even-odd containment of a point in a polygon's corner outline, in x and y.
bool PointInsideCorners(const ScenePolygon* p, double x, double y);
