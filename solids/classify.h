// Classification of the faces of a cut work copy against the other solid:
// edges on the intersection curve are marked, one face of each patch is
// tested with a point just inside it by a ray-parity point-in-solid test
// against the other operand object, the class spreads across the other
// edges, and faces on the other solid's boundary are resolved by matching
// them with coincident faces of the other copy as the operation requires.
//
// Also here: the point-in-solid test on an object, and the outward test of a
// closed object's faces.
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "solids/worktables.h"

struct ObjectRecord;
struct SolidBox;

std::int16_t ClassifyWorkFaces(ObjectWorkCopy* copy, const ObjectRecord* otherObject, const Plane* otherPlanes,
                               std::int32_t firstNewPoint, std::int32_t firstNewSegment, std::int16_t touching);
std::int16_t MarkTouchingFaces(ObjectWorkCopy* copy);
std::int16_t PropagateFaceClass(ObjectWorkCopy* copy, std::int32_t face, std::int32_t faceClass);
// 0 inside, 1 outside, 2 on the boundary, -1 undecided, -3 a walk ran away,
// kClassNoMemory when a test point could not be classified for memory.
constexpr std::int16_t kClassNoMemory = -4;
std::int16_t ClassifyFaceByTestPoints(ObjectWorkCopy* copy, const ObjectRecord* otherObject,
                                      const Plane* otherPlanes, std::int32_t face);
// A point inside the face of the outline near the edge P-Q: 1 with the point, 0 none found,
// -1 when memory was refused.
std::int16_t InteriorPointNearEdge(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* p,
                                   const ModelPoint* q, ModelPoint* point, std::int16_t allOutlines);
// 0 inside, 1 outside, 2 on the boundary, -1 without memory.
std::int16_t PointInSolid(const ObjectRecord* object, const Plane* planes, const ModelPoint* point);
// 1 inside, 2 on its boundary, 0 outside, -1 without memory.
std::int16_t PointInObjectFace(const ModelPoint* point, const ObjectRecord* object, std::int32_t face,
                               std::int16_t axis);
// The face boxes PointInSolid keeps for an object are dropped, and those lent to it.
void ForgetSolidFaceBoxes();
// Face boxes already worked out for an operand (one per face, lastFace + 1 of them), lent
// to PointInSolid until ForgetSolidFaceBoxes; they must stay valid and unchanged until then.
void LendSolidFaceBoxes(const ObjectRecord* object, const SolidBox* boxes);
void SortHitRecords(HitRecord* hits, std::int32_t last, std::int16_t axis);
// 0 between a pair of hits, 1 not, -1 without hits.
std::int16_t PointBetweenHits(const ModelPoint* point, const HitRecord* hits, std::int32_t last,
                              std::int16_t axis);

void ResolveCoplanarFacePairs(std::int16_t operation, ObjectWorkCopy* first, ObjectWorkCopy* second);
// 1 when no face of either copy is left on the boundary.
std::int16_t ResolveOnFaces(std::int16_t operation, ObjectWorkCopy* first, ObjectWorkCopy* second);
std::int16_t FacesCoincide(const ObjectWorkCopy* copy, std::int32_t face, const ObjectWorkCopy* other,
                           std::int32_t otherFace);
std::int16_t FacesCoincideReversed(const ObjectWorkCopy* copy, std::int32_t face, const ObjectWorkCopy* other,
                                   std::int32_t otherFace);
std::int16_t OutlinesCoincide(const ObjectWorkCopy* copy, std::int32_t outline, const ObjectWorkCopy* other,
                              std::int32_t otherOutline);
std::int16_t OutlinesCoincideReversed(const ObjectWorkCopy* copy, std::int32_t outline, const ObjectWorkCopy* other,
                                      std::int32_t otherOutline);

// +1 the faces point outward, -1 inward, 0 undecided, -2 failure.
std::int16_t ObjectFacesOutward(const ObjectRecord* object);
