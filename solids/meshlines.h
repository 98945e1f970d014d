// Plain geometry that controlled meshes, their control lines and the engines share:
// polylines measured and walked, a line object's points and length, and a reversed
// copy of every face (two-sided meshes and surfaces).
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// The point at arc length s along the polyline (closed: past its closing edge).
ModelPoint PolylinePointAtLength(const ModelPoint* points, std::int32_t count, bool closed, double s);
// The points of outline 0 of a line object along its next links.
std::vector<ModelPoint> LineObjectPoints(const ObjectRecord* object);
// The polyline's length (closed: with its closing edge).
double PolylineLength(const ModelPoint* points, std::int32_t count, bool closed);
// Outline 0 of a line object along its next links.
double LineLength(const ObjectRecord* object);
// The line's points in outline order and whether it closes.
std::vector<ModelPoint> LinePoints(const ObjectRecord* object, bool* closed);
// Replaces the object's topology by one face and one outline through the points:
// 1, or 0 when it could not grow (the object is then empty).
std::int16_t SetLinePoints(ObjectRecord* object, const std::vector<ModelPoint>& points, bool closed);

// A reversed copy of every face, mates paired: 0; -1 when an outline is open (nothing
// added); -2 after ReportMemoryError(3, n).
std::int16_t AddReversedFaces(ObjectRecord* object);
