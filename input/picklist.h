// Pick lists and lists of 16-bit values, in their least form until picking
// lands: the records and appending a value.
#pragma once

#include <cstdint>

constexpr std::int16_t kPickObject = 4;
constexpr std::int16_t kPickGroup = 5;

struct PickEntry {
  std::int16_t kind;  // 0 point, 1 segment, 2 outline, 3 face, 4 object, 5 group, 6 hole
  std::int32_t object;  // -1 for group entries
  std::int16_t pickOrder;
  std::int32_t subEntity;  // the group-tree node of a group entry
  std::int16_t link;       // -1 when added
  std::int32_t click1[2];
  std::int32_t click2[2];
  double height;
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

// 1, or 0 when the list cannot grow.
std::int16_t AppendShortToList(ShortList* list, std::int16_t value);

// Selection services the undo journal and the views call, in their least form
// until picking lands: the list operations act on the records; erasing
// highlights is counted so that tests can see it; every object that is not
// empty can be picked.
constexpr std::int16_t kHighlightColor = 5;

// Empties the list (its highlight erased first when asked).
void ClearPickList(std::int16_t window, PickList* list, std::int16_t erase);
// 1 when the object can be picked (ghost state wanted: -1 either, 0 or 1), else 0
// with the reason (0 empty) when asked.
std::int16_t IsObjectPickable(std::int16_t slot, std::int32_t object, std::int16_t ghosted, std::int16_t* reason);
// The index of the group entry of the top group holding the object, or -1.
std::int16_t GroupPickEntry(std::int16_t window, std::int32_t object);
// Removes the entries whose objects are ghosted or hidden.
void DropGhostedFromPickList(std::int16_t window, PickList* list);
// Removes one entry, renumbering the later entries.
void RemoveFromPickList(PickList* list, std::int16_t index);

// The pre-highlight (mode -1 hides it, 8 shows it again) and the selection commands of
// the Edit menu; recorded (shell/leastcalls.h), nothing is picked in this form.
void PreHighlight(std::int16_t window, std::int16_t mode);
void ClearPreHighlight(std::int16_t window, std::int16_t erase);
void SelectAllObjects(std::int16_t window, std::int16_t highlight, std::int16_t ghosted, std::int16_t kind);
void SelectByCriteria(std::int16_t window);

extern std::int32_t gPickListErasures;

// Adds an entry unless the list holds it already: 1 added, 0 present (its
// index goes to index), -1 when the list cannot grow. The click values are
// the entry's first click point.
std::int16_t AddToPickList(std::int16_t window, PickList* list, const std::int32_t click[2], std::int16_t kind,
                           std::int32_t object, std::int32_t subEntity, std::int16_t* index);
// Orders entries lo to hi of the current window's pick list by pick order; 1 done.
std::int16_t QuickSortRange(std::int16_t lo, std::int16_t hi);
