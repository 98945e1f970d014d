// The smooth-curve operator's helpers that the quick curves use, in its least form
// until "Modeling tools: controlled curves and controlled meshes" lands: room in the
// curve work area's control points, polyline and tangent handles, and the drawing of
// diamonds, the polyline and the solid control polygon (all in the port's pen mode).
#pragma once

#include <cstdint>

// n more elements after last (n <= 0: 10), grown in tens; 1, or 0 after ReportMemoryError(1060, 31).
std::int16_t GrowCurveControlPoints(std::int32_t last, std::int32_t n);
std::int16_t GrowCurvePolyline(std::int32_t last, std::int32_t n);
std::int16_t GrowTangentHandles(std::int32_t last, std::int32_t n);

// A diamond with its corners half pixels left, right, above and below (h, v).
void DrawDiamondMarker(std::int32_t h, std::int32_t v, std::int16_t half, bool filled);
// Projects every polyline point into the screen points and draws the polyline.
void DrawCurvePolyline(std::int16_t window, bool closed);
// The polyline through the stored screen points 0..last.
void RedrawStoredCurvePolyline(std::int32_t last, bool closed);
// Solid lines between the control marks' stored positions.
void DrawControlPolygonSolid(bool closed);
