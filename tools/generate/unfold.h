// The 2D projection tool's Unfolded Projection (tool 217): every face of a picked
// closed object laid flat in the active reference plane, neighbouring faces hinged
// about their shared edges; faces that would overlap start further parts, which can
// be set apart in rows, given glue connectors and made objects of their own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct ObjectRecord;

// h, v the click (global).
void UnfoldObjects(std::int16_t window, std::int32_t h, std::int32_t v);
// The net of the object in a new object (laid in the active plane, its hinges mated):
// its index; -1 after the message of list 133 it names in *code (0 none). The faces are
// laid in strips: across the start face, on through quadrilaterals, then from every
// quadrilateral of the first strips, then whatever still hinges; a face that would lie
// over another of its part starts a further part.
std::int32_t UnfoldObject(std::int16_t window, std::int32_t object, std::int32_t startSegment, std::int16_t* code,
                          std::int32_t* parts);
// The net of several parts made one object per part (the net itself then handled by
// the operand option): 1, or 0 on failure, when the part objects made and their undo
// steps are gone again.
std::int16_t SplitUnfoldedParts(std::int16_t window, std::int32_t result, std::int32_t* count);
// Whether the segment can start a net: a live edge of a face's outline.
bool UnfoldStartUsable(const ObjectRecord* object, std::int32_t segment);
// Removes the objects after the given last index (group nodes, then the objects, erased
// from the views) and sets the project's last index back.
void RemoveObjectsAfter(std::int16_t window, std::int32_t last);

// For a later part: the segment of the face's first outline whose edge runs most
// nearly along the reference segment (in the plane of the reference segment and the
// two after it), so that the parts lie alike; -1 when none.
std::int32_t ChoosePartStartSegment(const ObjectRecord* source, std::int32_t face, std::int32_t reference);

// The flat net's geometry, shared with its connectors.
struct NetPoint {
  double x, y;
};
using NetEdge = std::pair<NetPoint, NetPoint>;
// Two edges cross (edges sharing an end point within 0.00001 do not).
bool NetEdgesCross(const NetPoint& a, const NetPoint& b, const NetPoint& c, const NetPoint& d);
// Inside when both a horizontal and a vertical ray cross the edges an odd number of times.
bool NetPointInside(const NetPoint& p, const std::vector<NetEdge>& edges);
