// The 3D Line Edit tool (364): break, close, join, connect, fillet and bevel wires
// drawn in space. A line is an object of one face and one outline whose segments
// have no mates; it is open when its first segment has no predecessor. The edits
// work on the line's points in outline order and write the line back whole.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// The tool: the operation is gLineEditOperation. h, v the click (global).
void DoLineEditTool(std::int16_t window, std::int32_t h, std::int32_t v);

// Whether the object is a line (one outline, no mates).
bool IsLineObject(const ObjectRecord* object);
// The line's points in outline order and whether it closes.
std::vector<ModelPoint> LinePoints(const ObjectRecord* object, bool* closed);
// Replaces the object's topology by one face and one outline through the points:
// 1, or 0 when it could not grow (the object is then empty).
std::int16_t SetLinePoints(ObjectRecord* object, const std::vector<ModelPoint>& points, bool closed);

std::int32_t BreakLine(std::int16_t window, std::int32_t h, std::int32_t v);
void CloseLines(std::int16_t window, std::int32_t h, std::int32_t v, bool preselected);
// The joined line, or -1 when nothing joined.
std::int32_t JoinPickedLines(std::int16_t window, bool preselected);
std::int32_t ConnectLines(std::int16_t window, bool closeSequence, bool preselected);
// 1 when every pair of picked segment ends was connected.
std::int16_t ConnectSegmentEnds(std::int16_t window, bool preselected);
void FilletOrBevelPicks(std::int16_t window, std::int32_t h, std::int32_t v, bool bevel);

// The corner at points[index] of the line, rounded by an arc of edges segments with
// the radius, or bevelled by the two offsets (towards the point before and after).
// 1 done or an end of an open line (left alone), 0 when the corner cannot be formed.
std::int16_t RoundLineCorner(std::vector<ModelPoint>* points, bool closed, std::size_t index, double radius,
                             std::int32_t edges);
std::int16_t BevelLineCorner(std::vector<ModelPoint>* points, bool closed, std::size_t index, double left,
                             double right);
