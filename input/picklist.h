// Pick lists: the selection set of a model window, the ordered entities (points,
// segments, outlines, faces, objects, groups, holes) the next operation takes as its
// operands. Adding and removing keep the group tree's pick marks in step; the
// system's one quicksort with the pick-list partitions; sorting and normalising a
// list by object; dropping entries that can no longer be picked; lists of 16-bit
// values and of point pairs.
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
inline bool IsObjectPick(std::int16_t kind) { return kind == kPickObject || kind == kPickAreaObject; }

// The colour slot of picked entities.
constexpr std::int16_t kHighlightColor = 5;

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

// 1 when the entry was appended (index -1); 0 when an equal entry is present (index its
// index) or when the list cannot grow (index -1, after the memory alert). Equal: the
// same kind and, for objects the object, for groups the node, else object and
// sub-entity both.
std::int16_t AddToPickList(std::int16_t window, PickList* list, std::int32_t h1, std::int32_t v1, std::int32_t h2,
                           std::int32_t v2, std::int16_t kind, std::int32_t object, std::int32_t subEntity,
                           std::int16_t* index);
// Removes one entry; the group links of later object entries follow it down.
void RemoveFromPickList(std::int16_t window, PickList* list, std::int16_t index);
// Empties the list (its highlight erased first when asked) and ends macro recording.
void ClearPickList(std::int16_t window, PickList* list, std::int16_t erase);

// (low, high, out split): rearranges the range around a split element and answers its
// index; keys left of it are not greater, keys right of it not smaller.
using PartitionOperation = std::int32_t (*)(std::int32_t low, std::int32_t high, std::int32_t* split);
// 1 sorted, 0 given up (never here: the free-memory guard cannot fire). The two drivers
// keep their state apart, so a sort through one may run inside a sort through the other.
std::int16_t QuickSortRange(std::int32_t low, std::int32_t high, PartitionOperation partition);
std::int16_t QuickSortRange2(std::int32_t low, std::int32_t high, PartitionOperation partition);
// The list the pick-list partitions work on; null means the current window's list.
extern PickList* gPartitionPickList;
std::int32_t PartitionPickListByKind(std::int32_t low, std::int32_t high, std::int32_t* split);
std::int32_t PartitionPickListByObject(std::int32_t low, std::int32_t high, std::int32_t* split);
std::int32_t PartitionPickListByOrder(std::int32_t low, std::int32_t high, std::int32_t* split);

void SortPickListByObjectSimple(PickList* list);
// The list must be sorted by object: the entries of an object that is picked whole
// collapse into its object entry; holes' entries keep their picking order.
void NormalizePickList(PickList* list);
// Sorts by object (the simple sort when the quicksort gives up), then normalises.
void SortAndNormalizePickList(PickList* list);
// Removes group entries that no object entry links to.
void DropEmptyGroupEntries(std::int16_t window, PickList* list);
// Removes entries of ghosted or locked objects, redrawn in their own colours.
void DropGhostedFromPickList(std::int16_t window, PickList* list);

// World points with a parallel array of window pixels (a drawn line, for example).
struct PointPairList {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  ModelPoint* points;
  double* windowPoints;  // each the two 32-bit pixel coordinates of its point
};
void FreePointPairArrays(PointPairList* list);

// 0, or nonzero when the list cannot grow by 20 values.
std::int16_t GrowShortList(ShortList* list);
// 1 appended, 0 when the list cannot grow (it is unchanged).
std::int16_t AppendShortToList(ShortList* list, std::int16_t value);
void FreeShortList(ShortList* list);
