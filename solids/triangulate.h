// The triangulation of one object in place, with the repairs between the
// triangulation and the copy back: compaction, mates paired again, edges split at
// points lying on them (T-junctions), grown triangles cut again, and holes of a
// solid closed.
#pragma once

#include <cstdint>

#include "solids/triangulatecore.h"

struct ModelPoint;
struct ObjectRecord;

// 1 when the object was triangulated (or needed no change), 0 on failure. No undo step.
std::int16_t TriangulateObject(std::int16_t window, std::int32_t object, std::uint8_t allFaces, std::uint8_t method,
                               const std::uint8_t* mask);
// 0, or -1 when a repair ran out of memory.
std::int16_t FinishTriangulatedObject(const ObjectRecord* source, ObjectRecord* result, std::int16_t clearOutlineWords);
// Exchanges the two objects' faces, outlines, segments, points and attributes.
void SwapObjectTopology(ObjectRecord* a, ObjectRecord* b);
// Puts the result's topology and attributes into the project's object; with
// recordUndo the object's old state is journalled first. 0, or -1 (unchanged).
std::int16_t ReplaceObjectTopology(std::int16_t window, const ObjectRecord* result, std::int32_t target,
                                   std::int16_t recordUndo);
// T-junction repair: a free edge with another segment's start point on it is split
// there. LinkMateSegments' answer (1 closed, 0 open), or -1 on memory failure. Given
// face normals (indexed by face) and a crease angle, the new corner takes the point
// ChooseCreasePoint gives, or a new copy of it across a crease.
std::int16_t SplitEdgesAtPoints(ObjectRecord* object, const ModelPoint* faceNormals = nullptr,
                                const double* creaseAngle = nullptr);
// The point a split of S's edge at point c starts from: c itself when the faces of the
// outlines of S and T meet within the crease angle (cosine above, not within 1e-8),
// else another point at c's place already used by a face lying with S's, else -1.
std::int32_t ChooseCreasePoint(const ObjectRecord* object, std::int32_t outlineS, std::int32_t outlineT,
                               std::int32_t c, const ModelPoint* faceNormals, double creaseAngle);
// Pieces cut from other faces (outline word not the face's index) that gained
// corners from firstNewSegment on and have more than cornerCount of them are cut
// into triangles again by fans around the new corners; with copyOutlineWords the
// triangles' outlines keep the piece's outline word. 0 or -1.
std::int16_t RetriangulateGrownPieces(ObjectRecord* object, std::int16_t cornerCount, std::int32_t firstNewSegment,
                                      std::int16_t copyOutlineWords);
// Closes the loops of free edges with faces (triangles with split). 0 or -1; closed
// receives whether every segment then has a mate.
std::int16_t CloseSolidHoles(ObjectRecord* object, std::int16_t split, std::int16_t* closed);
