// Named-item lists: fixed-size records the user knows by name (a window's
// lights and surface styles), kept in an array that only grows, shown in a
// user order that is a doubly linked chain through the items. Reordering,
// sorting and deleting never move an item, so indexes held elsewhere stay
// valid. A removed item keeps its slot with both links -1.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"

struct ObjectRecord;
struct NamedList;

constexpr int kNamedItemNameSize = 32;  // at most 31 characters and a zero
constexpr int kNamedItemNameLimit = 31;

// Every item begins with these fields; the rest is the owner's.
struct NamedItemHeader {
  std::int16_t previous;  // -1 none
  std::int16_t next;      // -1 none
  char name[kNamedItemNameSize];
};

using NamedListGrowProc = std::int16_t (*)(NamedList* list, std::int16_t n, std::int16_t chunk);
using NamedListDisposeProc = void (*)(void* item);
using NamedListCopyProc = std::int16_t (*)(const void* source, void* destination);
// Non-zero when the two items have the same parameters.
using NamedListEqualProc = std::int16_t (*)(const void* a, const void* b);
// Mode 36: references to b become references to a; mode 2: every reference is shifted by a.
using NamedListReplaceProc = void (*)(ObjectRecord* object, std::int16_t a, std::int16_t b, std::int16_t mode);
// 1 free to delete, 0 in use, -1 in use by a symbol definition.
using NamedListMayDeleteProc = std::int16_t (*)(std::int16_t window, std::int16_t item);

struct NamedListCallbacks {
  NamedListGrowProc grow;
  NamedListDisposeProc dispose;
  NamedListCopyProc copy;
  NamedListEqualProc equal;
  NamedListReplaceProc replace;
  NamedListMayDeleteProc mayDelete;
};

struct NamedList {
  std::int16_t lastIndex;  // -1 empty
  std::int16_t capacity;
  std::int16_t firstItem;  // head of the user order, -1 none
  std::int16_t lastItem;   // tail of the user order, -1 none
  std::uint8_t* items;
  std::int16_t currentItem;  // -1 none
  std::int32_t itemSize;
  NamedListCallbacks callbacks;
};

constexpr std::int16_t kNamedItemReplaceReferences = 36;
constexpr std::int16_t kNamedItemShiftReferences = 2;

// RelinkNamedItem flags.
constexpr std::int16_t kRelinkBefore = 1;
constexpr std::int16_t kRelinkAfter = 2;
constexpr std::int16_t kRelinkByName = 4;
constexpr std::int16_t kRelinkUnlinkFirst = 0x80;

// FindNamedItemConflict status.
constexpr std::int16_t kNoConflict = 0;
constexpr std::int16_t kSameName = 1;
constexpr std::int16_t kSameParameters = 2;
constexpr std::int16_t kSameNameAndParameters = 3;

// MergeNamedListItems result bits.
constexpr std::int16_t kMergeReplacedExisting = 1;
constexpr std::int16_t kMergeKeptNew = 2;
constexpr std::int16_t kMergeRedrawObjects = 4;
constexpr std::int16_t kMergeRedirected = 8;
constexpr std::int16_t kMergeRedrawSecondKind = 16;

// Name-conflict dialogs and their choices.
constexpr std::int16_t kSameNameDialog = 6100;
constexpr std::int16_t kSameParametersDialog = 6101;
constexpr std::int16_t kChoiceUseNew = 1;
constexpr std::int16_t kChoiceUseExisting = 2;
constexpr std::int16_t kChoiceRenameNew = 3;
constexpr std::int16_t kChoiceApplyToAll = 8;  // added to the choice

// The list's messages.
constexpr std::int16_t kNamedListMessages = 1060;

inline NamedItemHeader* NamedItemAt(NamedList* list, std::int16_t index) {
  return reinterpret_cast<NamedItemHeader*>(list->items + static_cast<std::int64_t>(index) * list->itemSize);
}
inline const NamedItemHeader* NamedItemAt(const NamedList* list, std::int16_t index) {
  return reinterpret_cast<const NamedItemHeader*>(list->items + static_cast<std::int64_t>(index) * list->itemSize);
}
// Whether the item is in the user order.
bool NamedItemIsLive(const NamedList* list, std::int16_t index);

void InitNamedList(NamedList* list, std::int32_t itemSize, const NamedListCallbacks* callbacks);
void DisposeNamedList(NamedList* list);
std::int16_t GrowNamedListStorage(NamedList* list, std::int16_t n, std::int16_t chunk);
std::int16_t CopyNamedList(const NamedList* source, NamedList* destination);
// mask: one byte per source item, or null for all.
std::int16_t AppendNamedListItems(const NamedList* source, NamedList* destination, const std::uint8_t* mask);
// The items after `last` disposed and their slots given back (what an append left when
// the work it was for failed).
void DropNamedItemsAfter(NamedList* list, std::int16_t last);
void RelinkNamedItem(NamedList* list, std::int16_t item, std::int16_t other, std::int16_t flags);
std::int16_t FindNamedItemPosition(const NamedList* list, std::int16_t item);
std::int16_t NamedItemAtPosition(const NamedList* list, std::int16_t position);
std::int16_t CountNamedItems(const NamedList* list);
void SortNamedList(NamedList* list);
std::int16_t NamedItemExists(const NamedList* list, const char* name);
std::int16_t FindNamedItemConflict(const NamedList* list, const void* candidate, std::int16_t lowest,
                                   std::int16_t highest, std::int16_t skip, std::int16_t checkParameters,
                                   std::int16_t* status);
std::int16_t FindNamedItemConflictFrom(const NamedList* list, const void* candidate, std::int16_t lowest,
                                       std::int16_t skip, std::int16_t checkParameters, std::int16_t* status);
// The name buffer holds kNamedItemNameSize bytes; the result never exceeds 31 characters.
void MakeCopyName(char* name);
void MakeUniqueName(const NamedList* list, char* name, std::int16_t skip, std::int16_t nameListId,
                    std::int16_t nameIndex, std::int16_t mode);
std::int16_t CheckNewItemName(const NamedList* list, std::int16_t nameListId, std::int16_t nameIndex,
                              std::int16_t item, const char* name);
std::int16_t DeleteNamedItem(std::int16_t window, NamedList* list, std::int16_t item, std::int16_t nameListId,
                             std::int16_t nameIndex, std::int16_t replacementDialog);
std::int16_t MergeNamedListItems(std::int16_t window, NamedList* list, std::int32_t lastObjectBefore,
                                 std::int16_t lastItemBefore, std::int16_t nameListId, std::int16_t nameIndex,
                                 std::int16_t kind);
std::int32_t AskNameConflict(NamedList* list, std::int16_t newItem, std::int16_t existingItem,
                             std::int16_t nameListId, std::int16_t nameIndex, std::int16_t status);

// The conflict the open dialog 6100 or 6101 asks about (AskNameConflict sets it): its
// "Rename New" renames the new item in place.
struct NameConflictRequest {
  NamedList* list;
  std::int16_t newItem;
  std::int16_t existingItem;
  std::int16_t nameListId;
  std::int16_t nameIndex;
};
extern NameConflictRequest gNameConflict;
std::int16_t ShowNamedListMessage(std::int16_t ask, std::int16_t messageListId, std::int16_t messageIndex,
                                  std::int16_t nameListId, std::int16_t nameIndex, const char* text1,
                                  const char* text2);
