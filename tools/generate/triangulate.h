// The Triangulate tool and the triangulation of one object in place, with the
// repairs between the triangulation and the copy back: compaction, mates paired
// again, edges split at points lying on them (T-junctions), grown triangles cut
// again, and holes of a solid closed.
#pragma once

#include <cstdint>

#include "tools/generate/triangulatecore.h"

struct ObjectRecord;

// 0 when nothing was picked, else 1.
std::int16_t TriangulateTool(std::int16_t window, std::int32_t h, std::int32_t v);
// 1 when the object was triangulated (or needed no change), 0 on failure. No undo step.
std::int16_t TriangulateObject(std::int16_t window, std::int32_t object, std::uint8_t allFaces, std::uint8_t method,
                               const std::uint8_t* mask);
// 0, or -1 when a repair ran out of memory.
std::int16_t FinishTriangulatedObject(const ObjectRecord* source, ObjectRecord* result, std::int16_t clearOutlineWords);
// Puts the result's topology and attributes into the project's object; with
// recordUndo the object's old state is journalled first. 0, or -1 (unchanged).
std::int16_t ReplaceObjectTopology(std::int16_t window, const ObjectRecord* result, std::int32_t target,
                                   std::int16_t recordUndo);
// T-junction repair: a free edge with another segment's start point on it is split
// there. LinkMateSegments' answer (1 closed, 0 open), or -1 on memory failure.
std::int16_t SplitEdgesAtPoints(ObjectRecord* object);
// Pieces that gained corners from firstNewSegment on are cut into triangles again. 0 or -1.
std::int16_t RetriangulateGrownPieces(ObjectRecord* object, std::int32_t firstNewSegment);
// Closes the loops of free edges with faces (triangles with split). 0 or -1; closed
// receives whether every segment then has a mate.
std::int16_t CloseSolidHoles(ObjectRecord* object, std::int16_t split, std::int16_t* closed);
