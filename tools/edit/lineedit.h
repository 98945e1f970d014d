// The 3D Line Edit tool (364): break, close, join, connect, fillet and bevel wires
// drawn in space. A line is an object of one face and one outline whose segments
// have no mates; it is open when its first segment has no predecessor. The edits
// work on the line's points in outline order and write the line back whole.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/points.h"
#include "solids/meshlines.h"

struct ObjectRecord;

// The tool: the operation is gLineEditOperation. h, v the click (global).
void DoLineEditTool(std::int16_t window, std::int32_t h, std::int32_t v);

// Whether the object is a line (one outline, no mates).
bool IsLineObject(const ObjectRecord* object);

std::int32_t BreakLine(std::int16_t window, std::int32_t h, std::int32_t v);
void CloseLines(std::int16_t window, std::int32_t h, std::int32_t v, bool preselected);
// The joined line, or -1 when nothing joined.
std::int32_t JoinPickedLines(std::int16_t window, bool preselected);
// The chain's lines (object, reversed) joined end to start into a new line, each
// further line's meeting point dropped; closed under Close Line Sequence when its
// ends meet. The operand status goes to every line of the chain. The new line or -1.
std::int32_t BuildJoinedLine(std::int16_t window, const std::vector<std::pair<std::int32_t, bool>>& chain);
// Join All from the one picked line, or every chain of open lines on the active
// (or with Visible Layers every pickable) layer: the number of lines made.
std::int32_t JoinAllFromLine(std::int16_t window);
std::int32_t JoinAllLines(std::int16_t window);
// Trim Segments over the pick list's pairs: 1 when every pair was trimmed.
std::int16_t TrimSegments(std::int16_t window, bool preselected);
// Trim Lines: each picked line's end meets the next one's start.
void TrimLines(std::int16_t window, bool preselected);
// Three points of a plane holding every point of both lines: 1, or 0 when there
// is no such plane (all points collinear, or a point 0.0001 off it).
std::int16_t PlaneOfTwoLines(const std::vector<ModelPoint>& a, const std::vector<ModelPoint>& b, ModelPoint out[3]);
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
