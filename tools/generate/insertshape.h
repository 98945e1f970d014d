// Insert Outline, Insert Face, Insert Hole and Insert Opening: a line drawn on the
// prepicked face (pick entry 0) cuts it, raises the area it encloses, drills a
// hole or cuts an opening. The change is journalled, the mates paired again and
// the pick left on the face the user will most likely work on next.
#pragma once

#include <cstdint>

#include "model/points.h"

// The insert tools' other face of the last insertion (-1 none); the window strip forgets it.
extern std::int32_t gInsertToolSegment;
inline std::int32_t& gOtherInsertFace = gInsertToolSegment;

constexpr std::int16_t kInsertOutline = 0;
constexpr std::int16_t kInsertFace = 1;
constexpr std::int16_t kInsertHole = 2;
constexpr std::int16_t kInsertOpening = 3;

// faceKind: 1 closed first outline, 0 an open line, -1 a single open segment.
// The object now carrying the insertion, or -1 (message shown). Every failure
// after the object was journalled leaves it and the journal as they were.
std::int32_t InsertShapeIntoFace(std::int16_t window, ModelPoint* line, std::int16_t last, std::int16_t closed,
                                 std::int16_t faceKind, std::int16_t wellFormed, std::int16_t kind,
                                 std::int16_t prepicked);
// Messages of the insert tools beyond the generation ones (list 130).
constexpr std::int16_t kHoleOutward = 63;
// BooleanInsert's answer when it refused a hole that would drill nothing (message shown).
constexpr std::int32_t kInsertRefused = -2;

// operation 0 union, 2 difference of the picked object with the line's
// extrusion (or with the tool source's, when one is given). The result object, or -1
// (-2: a hole whose depth points out of the object, refused with its message).
std::int32_t BooleanInsert(std::int16_t operation, std::int16_t window, std::int32_t object, const ModelPoint* line,
                           std::int16_t last, std::int16_t closed, std::int32_t toolSource);
void SwapInsertFaces(const struct ObjectRecord* object, std::int32_t* picked, std::int32_t* other,
                     const std::int32_t snapSegments[2], std::int16_t order);
// The face of the result that lies in the tool face's plane and shares a point with it, or -1.
std::int32_t FindTouchingCoplanarFace(std::int16_t window, std::int32_t result, std::int32_t tool,
                                      std::int32_t toolFace);
// Moves every segment's start point of the face along the arbitrary plane's
// z axis; nothing below 1e-5.
void OffsetFacePoints(std::int16_t window, struct ObjectRecord* object, std::int32_t face, double distance);
