// Pick lists: the selection set of a model window, the ordered entities (points,
// segments, outlines, faces, objects, groups, holes) the next operation takes as its
// operands. Adding and removing keep the group tree's pick marks in step; the
// system's one quicksort with the pick-list partitions; sorting and normalising a
// list by object; dropping entries that can no longer be picked. The records
// themselves are the model's (model/picks.h).
#pragma once

#include <cstdint>

#include "base/quicksort.h"
#include "model/picks.h"

// The colour slot of picked entities.
constexpr std::int16_t kHighlightColor = 5;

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
// Removes the entries of objects that no longer exist (an undo took them away); the
// selection's menu items follow.
void DropRemovedFromPickList(std::int16_t window, PickList* list);
// Removes entries of ghosted or locked objects, redrawn in their own colours.
void DropGhostedFromPickList(std::int16_t window, PickList* list);
