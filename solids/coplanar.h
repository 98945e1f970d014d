// Union of coplanar faces in a Boolean result: every cluster of neighbouring
// faces on one plane, facing one way, becomes one face made from the polygon
// Boolean union of their outlines; its rings are then sorted into outer
// outlines and holes. Also the deletion of faces from a work copy and the
// compaction of its outline and segment arrays.
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "solids/worktables.h"

struct ObjectRecord;

// first and second are the operand objects (their attributes are compared).
// 1 done (also when nothing was to be united), -2 when a union left nothing, 0 on failure.
std::int16_t UniteCoplanarFaces(std::int16_t window, ObjectWorkCopy* copy, std::int32_t first,
                                std::int32_t second);
// Reorders list[0..last] so that each cluster of edge-connected faces is one
// run; starts and ends receive the runs' first and last positions. 1 or 0.
std::int16_t ClusterAdjacentFaces(const ObjectWorkCopy* copy, std::int32_t* list, std::int32_t last,
                                  std::int32_t* starts, std::int32_t* ends, std::int32_t* lastRange);
// 1 when a face of list[0..i] has an edge P->Q and face list[j] the edge Q->P.
std::int16_t FacesShareEdge(const ObjectWorkCopy* copy, const std::int32_t* list, std::int32_t i, std::int32_t j);
// Loads the face's outlines as loops of the list: the list, or -1.
std::int32_t LoadWorkFaceContours(const ObjectWorkCopy* copy, std::int32_t listId, std::int32_t face);
// Appends the face made from the result loops: 1 or 0.
std::int16_t AddFaceFromResultContours(ObjectWorkCopy* copy, const Plane* plane, std::int32_t source);
// Rebuilds the tables from the result loops as the loops of the list: the
// list, -2 without a result loop, -1 without memory.
std::int32_t ResultAsFirstOperand(std::int32_t listId);
// Deletes the listed faces with their outlines and segments, then compacts.
void DeleteWorkFaces(ObjectWorkCopy* copy, const std::int32_t* list, std::int32_t last);
void CompactWorkOutlines(ObjectWorkCopy* copy);
void CompactWorkSegments(ObjectWorkCopy* copy);
// Sets gContourPlane from a face plane: the dominant axis and the coefficients in its order.
void SetContourPlane(const Plane* plane);
