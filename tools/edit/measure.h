// The Query tool's measuring modes (gQueryMode 1 to 6): lengths of segments, outlines and
// faces, interactive point to point, point or segment to point or segment, point to
// surface, point to reference plane and surface to parallel surface. Results are shown in
// alert 5217, refusals in the message log; nothing changes in the model.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

// h, v: the click (global).
void MeasureLengthTool(std::int16_t window, std::int32_t h, std::int32_t v);
void MeasurePointToPointTool(std::int16_t window, std::int32_t h, std::int32_t v);
// kind 0 point or segment to point or segment, 1 point to surface.
void MeasureDistanceTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t kind);
void MeasurePointToPlaneTool(std::int16_t window, std::int32_t h, std::int32_t v);
void MeasureParallelSurfacesTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The length formatted in working units into sentence index of the list, in alert 5217.
void ShowMeasureResult(double length, std::int16_t list, std::int16_t index);
// From the segment's start to its next segment's start; 0 at an open end.
double SegmentLength(const ObjectRecord* object, std::int32_t segment);
// face -1: the one outline; else every outline of the face.
double BoundaryLength(const ObjectRecord* object, std::int32_t face, std::int32_t outline);
// The distance from p to the line through a and b (to a itself when a and b coincide).
double DistancePointToLine(const ModelPoint* a, const ModelPoint* b, const ModelPoint* p, ModelPoint* foot);
// 1 when the two segments' directions are within about 0.8 degrees of each other.
std::int16_t SegmentsParallel(const ModelPoint* a1, const ModelPoint* a2, const ModelPoint* b1, const ModelPoint* b2);
