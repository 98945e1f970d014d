// The topology kit every tool that builds or reshapes objects shares:
// appenders for points, segments, outlines and faces, the links that splice
// segments, whole faces from point lists, outline orientation in a coordinate
// plane, face reversal and offset, and the group-tree node of a new object.
//
// Appending never links a new record into its neighbours beyond what each
// operation says: callers close rings before the object is drawn or journalled.
// Failed growth is reported (memory kinds 0 points, 1 segments, 2 outlines,
// 3 faces) and what was appended before it stays.
#pragma once

#include <cstdint>

#include "model/attributes.h"
#include "model/points.h"

struct ObjectRecord;

// Appenders: the new record's index, or -1 after the memory report. With the
// grow flag clear the caller has reserved the room.
std::int32_t AddObjectPoint(ObjectRecord* object, const ModelPoint* point);
// A segment with every link -1.
std::int32_t AddFreeSegment(ObjectRecord* object, std::int32_t startPoint);
std::int32_t AppendFace(ObjectRecord* object, std::int32_t firstOutline, AttributeRing ring, std::int16_t grow);
// Outline n gets previous n - 1 and next n + 1, so a run of them is a chain.
std::int32_t AppendOutline(ObjectRecord* object, std::int32_t firstSegment, std::int32_t face, std::int16_t grow);
// Segment n gets previous n - 1 and next n + 1, mate -1.
std::int32_t AppendSegment(ObjectRecord* object, std::int32_t startPoint, std::int32_t outline, std::int16_t grow);

// The point is added to the object and a segment starting at it spliced after
// the segment, and after its mate, which pair again: the one way a tool puts a new
// point into an existing edge. 1, or 0 when the object could not grow.
std::int16_t SplitEdgeAtPoint(ObjectRecord* object, std::int32_t segment, const ModelPoint* point);
// b becomes the next of a, a the previous of b.
void LinkSegments(ObjectRecord* object, std::int32_t a, std::int32_t b);
// A new segment from the start point spliced after s, taking s's outline and
// ring; with clearMate s loses its mate. The new index, or -1 (also for s < 0).
std::int32_t InsertSegmentAfter(std::int32_t startPoint, ObjectRecord* object, std::int32_t s,
                                std::int16_t clearMate);

// A face of one closed outline through the points in order: 1, or 0 on failure.
std::int16_t AddFace(ObjectRecord* object, std::int32_t n, const std::int32_t* points);
// One closed outline of the face through the points; the caller links it into the face's ring.
std::int16_t AddOutline(ObjectRecord* object, std::int32_t n, const std::int32_t* points, std::int32_t face);
// Reverses every outline of the face; mates are not touched.
void ReverseFace(ObjectRecord* object, std::int32_t face);

// Coordinate-plane codes: 1 (x, y, z), 2 (y, z, x), 3 (z, x, y); others leave the outputs alone.
void AxisPlaneCoordinates(std::int16_t axis, double* u, double* v, double* w, const ModelPoint* point);
// +1 clockwise (u right, v up), -1 counter-clockwise, 0 degenerate; an open
// outline is measured as if closed.
std::int16_t OutlineOrientation(const ObjectRecord* object, std::int32_t outline, std::int16_t axis);
// Reverses the coordinates of each outline's point run (consecutive points);
// a closed outline keeps its first point.
void ReversePointOrder(ObjectRecord* object, std::int32_t face);

// The group-tree node of the project's last object, under the current group.
// Room for it must be reserved. Answers the node.
std::int32_t AddNewObjectToGroupTree(std::int16_t window);
