// Painting the scene's polygons back to front for Surface Render: each polygon in
// its shade (or the plain colour), framed in its own colour or with its edges.
#pragma once

#include <cstdint>

#include "display/scene.h"

// The fill of one painting pass; false when it cannot be made.
bool BeginSceneFill(std::int16_t window);
void EndSceneFill();

// With shadows a polygon turned from the sun takes the shadow colour, and the shadows
// cast on its face are filled within it.
void DrawScenePolygon(std::int16_t window, const ScenePolygon* polygon, std::int16_t quickEdges,
                      std::int16_t withShadows, std::int16_t showColor);
// 1 aborted, 0 drawn to the end, -1 no fill.
std::int16_t DrawSortedScenePolygons(std::int16_t window, std::int16_t quickEdges, std::int16_t shadows,
                                     std::int16_t showColor);
// Pixel of a scene point (its y is the negated view y).
void ScenePointToPixel(double x, double y, int* h, int* v);
