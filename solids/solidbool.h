// The 3D Boolean engine: union, intersection, difference and one- and two-way
// splits of two closed solids with planar faces, made into new objects of the
// project while the operands stay untouched. The operands are copied into work
// copies, cut along their intersection, their faces classified against the
// other solid, the faces the operation keeps gathered into a result copy where
// coplanar neighbours are united, and the result made into objects: one per
// connected volume, or one for all, with nested cavities merged into their
// shell. Faces far from the other solid skip the intersection work.
//
// Every object made is recorded as created in the undo journal and counted in
// gUndoStepCount for the caller's compound step.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"
#include "solids/worktables.h"

struct ObjectRecord;

// Set by callers that want every volume in one object whatever Status Of New
// Objects says; the Boolean tools clear it before each operation.
extern std::uint8_t gSingleResultObject;

// A box of six doubles: x min, x max, y min, y max, z min, z max.
struct SolidBox {
  double x0, x1, y0, y1, z0, z1;
};

// The engine's work copies and the per-operand face boxes and marks (-1 near
// the other operand, -2 far; a coplanar group's first face once united).
extern ObjectWorkCopy* gBooleanCopy1;
extern ObjectWorkCopy* gBooleanCopy2;
extern ObjectWorkCopy* gBooleanResult;
extern SolidBox* gFaceBoxes1;
extern SolidBox* gFaceBoxes2;
extern SolidBox gObjectBox1;
extern SolidBox gObjectBox2;
extern std::int32_t* gFaceMarks1;
extern std::int32_t* gFaceMarks2;

// operation 0 union, 1 intersection, 2 difference, 3 one-way split, 4 two-way
// split; origin becomes every new object's origin code. The last object made
// for the main result (for a split, the difference), -1 on failure (reported,
// or aborted), -3 when the main result has no face. For splits extra1 gets the
// intersection part's result and, for 4, extra2 the second minus the first.
std::int32_t BooleanSolidObjects(std::int16_t window, std::int16_t operation, std::int32_t first,
                                 std::int32_t second, std::int16_t origin, std::int32_t* extra1,
                                 std::int32_t* extra2);

// The steps of the engine.
std::int16_t IntersectAndSelectFaces(std::int16_t window, std::int16_t operation, std::int32_t first,
                                     const Plane* planes1, std::int32_t second, const Plane* planes2);
std::int32_t BuildSplitPart(std::int16_t window, std::int16_t operation, std::int16_t origin,
                            std::int32_t operandObject, std::int16_t sign, std::int32_t first, std::int32_t second);
// matesOnce: every segment of the result copy has its edge's only reverse for a
// mate (PairWorkMates' edgesOnce); the objects then take those mates along.
std::int32_t BuildSolidResultObjects(std::int16_t window, std::int32_t lastVolume, std::int16_t origin,
                                     std::int32_t first, std::int32_t second, bool matesOnce = false);
std::int16_t NumberVolumes(ObjectWorkCopy* result, std::int32_t* lastVolume);
std::int16_t MergeNestedObjects(std::int16_t window, std::int32_t firstObject, std::int32_t lastObject);
// which: 1 the first operand's copy, 2 the second's; operation 3 is the second minus the first.
std::int16_t SelectFacesIntoResult(std::int16_t operation, ObjectWorkCopy* result, ObjectWorkCopy* copy,
                                   std::int16_t which);
std::int16_t RemoveStraightVertices(ObjectWorkCopy* result);

std::int16_t PrepareFaceBoxes(std::int16_t window, std::int32_t first, std::int32_t second);
void ComputeFaceBoxes(const ObjectRecord* object, SolidBox* boxes, SolidBox* objectBox);
void MarkFacesNearBox(const SolidBox* boxes, const SolidBox* otherObjectBox, std::int32_t* marks,
                      std::int32_t lastFace);
// Frees the engine's tables from the stage given on (0 frees all), then the face boxes and marks.
void FreeBooleanTables(std::int16_t stage);
std::int16_t CopyFarFaces(const ObjectRecord* object, const Plane* planes, ObjectWorkCopy* result,
                          const std::int32_t* marks, std::int16_t sign);
void CountVolumeRecords(ObjectWorkCopy* result, std::int32_t volume, std::int32_t* faces, std::int32_t* outlines,
                        std::int32_t* segments, std::int32_t* points);
// Appends work face f of the copy to the object, points shared through AddUniquePoint,
// its attributes from its source (first's for a positive source, second's for a
// negative one) or, without a source, the colour given. 1, or 0 after a memory report.
// pointMap, when given, remembers the object point of each point of copy
// (sized to copy's points, -1 not yet asked) while o only gains points;
// segments, when given, gets each segment of copy appended, in the order of o's.
std::int16_t AppendWorkFaceToObject(std::int16_t window, ObjectRecord* o, const ObjectWorkCopy* copy, std::int32_t f,
                                    std::int32_t first, std::int32_t second, std::int16_t colour, bool hasColour,
                                    std::vector<std::int32_t>* pointMap = nullptr,
                                    std::vector<std::int32_t>* segments = nullptr);
// A point of the object within 1e-7 in every coordinate, else a new one; -1 when memory is short.
std::int32_t AddUniquePoint(ObjectRecord* object, const ModelPoint* point);
// pointMap, when given, remembers the result point of each point of copy (see FindOrAddMappedWorkPoint).
std::int16_t CopyOutlineIntoResult(ObjectWorkCopy* copy, std::int32_t outline, ObjectWorkCopy* result,
                                   std::int32_t face, std::int16_t forwards,
                                   std::vector<std::int32_t>* pointMap = nullptr);
void UnlinkWorkSegment(ObjectWorkCopy* copy, std::int32_t segment);
