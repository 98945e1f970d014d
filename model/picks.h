// The records of a pick list, the selection set a model window keeps, and the
// lists of 16-bit values and point pairs: the data the model stores and journals.
// Adding to and removing from a pick list, which keep the views and the group
// tree in step, are picklist.h's.
#pragma once

#include <cstdint>

#include "model/points.h"

// Entry kinds, which are also the pick levels that make them.
constexpr std::int16_t kPickPoint = 0;
constexpr std::int16_t kPickSegment = 1;
constexpr std::int16_t kPickOutline = 2;
constexpr std::int16_t kPickFace = 3;
constexpr std::int16_t kPickObject = 4;
constexpr std::int16_t kPickGroup = 5;
constexpr std::int16_t kPickHole = 6;
// An area pick at this level stores this kind and otherwise acts as kind 4.
constexpr std::int16_t kPickAreaObject = 14;
// The kind an entry is taken as by whatever reads the list for its operands: an object
// framed at the area level is an object like one clicked.
inline std::int16_t OperandKind(std::int16_t kind) { return kind == kPickAreaObject ? kPickObject : kind; }
inline bool IsObjectPick(std::int16_t kind) { return OperandKind(kind) == kPickObject; }

struct PickEntry {
  std::int16_t kind;
  std::int32_t object;  // -1 for group entries
  std::int16_t pickOrder;
  // Point, segment, outline or face index; for an object picked by a click the segment
  // under the cursor, -1 by area or as a group member, 1 by Select All; the group-tree
  // node of a group entry; the smallest outline index of a hole's outline group.
  std::int32_t subEntity;
  // -1; an object entry a group pick brought in: its group entry's index; an outline
  // entry a hole pick brought in: the hole's smallest outline index.
  std::int16_t link;
  std::int32_t click1[2];
  std::int32_t click2[2];  // the second click of a two-click pick, else the first
  double height;           // the Heights menu's current height when picked
};

struct PickList {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  PickEntry* entries;
};

struct ShortList {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  std::int16_t* values;
};

// World points with a parallel array of window pixels (a drawn line, for example).
struct PointPairList {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  ModelPoint* points;
  double* windowPoints;  // each the two 32-bit pixel coordinates of its point
};
void FreePointPairArrays(PointPairList* list);

// The pick tool's level: 0 point, 1 segment, 2 outline, 3 face, 4 object, 5 group, 6 hole.
// Set by the tool palettes, read by picking.
extern std::int16_t gCurrentPickLevel;

// 1 appended, 0 when the list cannot grow (it is unchanged).
std::int16_t AppendShortToList(ShortList* list, std::int16_t value);
void FreeShortList(ShortList* list);
