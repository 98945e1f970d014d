/*
 * Maintains a window's selection as a flat array of entries and updates group-tree marks, menus
 * and highlights as entries come and go. Sorting by object puts an object's entries side by side,
 * and normalising then folds or reorders each such run. The partition functions take no list
 * argument, so a sort has to point gPartitionPickList at its list first and restore the old value
 * afterwards. Group links are entry indices, so a removal has to renumber them.
 */
#include "model/picklist.h"

#include <utility>

#include "base/busy.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "base/windowservices.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/heights.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/paletterefreshes.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

PickList* gPartitionPickList = nullptr;

namespace {

constexpr std::int32_t kPickListMemoryPart = 35;
constexpr std::int16_t kMacroRecording = 4;
constexpr std::int16_t kCopyModeTool = 280;
constexpr std::int16_t kGhostedFlag = 1;
constexpr std::int16_t kLockedFlag = 8;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Marks follow only the current list of a document model window.
bool KeepsGroupMarks(std::int16_t window, const PickList* list) {
  if (!ValidSlot(window) || window < kFirstDocumentSlot) return false;
  const WindowRecord& w = gWindowRecords[window];
  return w.kind == kModelWindowKind && w.pickList == list && w.project.groupNodes && w.project.lastGroupNode;
}

// Sets the mark on a node and on everything below it, recursing into each child of a group. Depth
// and sibling count are both limited by the last node index, so cyclic links cannot recurse
// without end.
void MarkSubtree(std::int16_t window, std::int32_t node, std::int16_t on, std::int32_t depth) {
  const ProjectModel& p = gWindowRecords[window].project;
  const std::int32_t last = *p.lastGroupNode;
  if (node < 0 || node > last || depth > last) return;
  SetGroupNodeMark(window, node, on);
  const GroupNode& n = p.groupNodes[node];
  if ((n.kind != kNodeGroup && n.kind != kNodeGroup2) || n.item < 0) return;
  std::int32_t child = n.item;
  for (std::int32_t k = 0; k <= last && child >= 0 && child <= last; ++k) {
    MarkSubtree(window, child, on, depth + 1);
    child = p.groupNodes[child].next;
    // The siblings may form a ring, so meeting the first child again ends the loop.
    if (child == n.item) break;
  }
}

// An object entry marks the single node its object belongs to, a group entry the whole subtree.
// Entries of other kinds leave the tree alone.
void SetGroupPickMark(std::int16_t window, const PickList* list, const PickEntry& e, std::int16_t on) {
  if (!KeepsGroupMarks(window, list)) return;
  const ProjectModel& p = gWindowRecords[window].project;
  if (e.kind == kPickObject || e.kind == kPickAreaObject) {
    if (p.lastObject && e.object >= 0 && e.object <= *p.lastObject)
      SetGroupNodeMark(window, p.objects[e.object].groupNode, on);
  } else if (e.kind == kPickGroup) {
    MarkSubtree(window, e.subEntity, on, 0);
  }
}

// PartitionEntries uses the answer without a null test, so either gPartitionPickList or a valid
// current window has to supply a list.
PickList* PartitionList() {
  if (gPartitionPickList) return gPartitionPickList;
  return ValidSlot(gCurrentWindow) ? gWindowRecords[gCurrentWindow].pickList : nullptr;
}

// Hoare's partition with the first element as pivot.
template <class Key>
std::int32_t PartitionEntries(std::int32_t low, std::int32_t high, std::int32_t* split, Key key) {
  PickEntry* e = PartitionList()->entries;
  const auto pivot = key(e[low]);
  // Both scans step before they test, so i starts on the pivot and j one past the range.
  std::int32_t i = low, j = high + 1;
  for (;;) {
    do ++i;
    while (i <= high && key(e[i]) < pivot);
    // This scan needs no lower bound, because the pivot stays at low until the end and stops j
    // there at the latest.
    do --j;
    while (key(e[j]) > pivot);
    if (i >= j) break;
    std::swap(e[i], e[j]);
  }
  // The pivot moves to its final place, since j rests on the last entry not above it. Keys 3, 5, 1
  // become 3, 1, 5 in the loop, then 1, 3, 5 here, with split 1.
  std::swap(e[low], e[j]);
  if (split) *split = j;
  return j;
}


}  // namespace

std::int16_t AddToPickList(std::int16_t window, PickList* list, std::int32_t h1, std::int32_t v1, std::int32_t h2,
                           std::int32_t v2, std::int16_t kind, std::int32_t object, std::int32_t subEntity,
                           std::int16_t* index) {
  if (index) *index = -1;
  if (!list) return 0;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    // Kinds are compared first, so a clicked and an area-picked entry of one object can both be in
    // the list until NormalizePickList folds them.
    if (e.kind != kind) continue;
    const bool whole = kind == kPickObject || kind == kPickAreaObject;
    const bool equal = whole                ? e.object == object
                       : kind == kPickGroup ? e.subEntity == subEntity
                                            : e.object == object && e.subEntity == subEntity;
    if (equal) {
      if (index) *index = i;
      return 0;
    }
  }
  if (GrowPickList(list, 1) != 0) {
    ReportMemoryError(kPickListMemoryPart, list->last);
    return 0;
  }
  const std::int16_t at = ++list->last;
  PickEntry& e = list->entries[at];
  e.kind = kind;
  e.object = object;
  // The position at insertion is kept as the pick order, which stays readable after the list is
  // sorted by object.
  e.pickOrder = at;
  e.subEntity = subEntity;
  e.link = -1;
  e.click1[0] = h1;
  e.click1[1] = v1;
  e.click2[0] = h2;
  e.click2[1] = v2;
  e.height = gCurrentHeight;
  SetGroupPickMark(window, list, e, 1);
  return 1;
}

void RemoveFromPickList(std::int16_t window, PickList* list, std::int16_t index) {
  if (!list || index < 0 || index > list->last) return;
  // The mark is cleared first, because the shift below overwrites the entry that tells which node
  // to unmark.
  SetGroupPickMark(window, list, list->entries[index], 0);
  // Only object entries link to entries (their group's); an outline entry's link is a
  // hole's outline index and stays.
  for (std::int16_t i = 0; i <= list->last; ++i) {
    PickEntry& e = list->entries[i];
    // When entry 3 goes, a link to 4 becomes 3 and a link to 2 stays.
    if ((e.kind == kPickObject || e.kind == kPickAreaObject) && e.link > index) --e.link;
  }
  for (std::int16_t i = index; i < list->last; ++i) list->entries[i] = list->entries[i + 1];
  --list->last;
}

void ClearPickList(std::int16_t window, PickList* list, std::int16_t erase) {
  if (!list) return;
  // The highlight is erased while the entries are still counted, before last drops to -1.
  if (auto f = gModelViewNotices->drawPickList; erase && list->last >= 0 && f) f(window, list, -1, 0);
  list->last = -1;
  // Mode 4 ends with the selection and gives way to the last copy mode. The palette gets 280 plus
  // the mode, so mode 1 selects tool 281.
  if (gTransformCopyMode == kMacroRecording) {
    gTransformCopyMode = static_cast<std::int16_t>(gLastCopyMode);
    if (auto f = gModelPaletteRefreshes->selectToolsPaletteTool)
      f(gCurrentWindowKind, static_cast<std::int16_t>(kCopyModeTool + gTransformCopyMode));
  }
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
  // The entries are already gone here, so the marks are taken off for the window in one call and
  // not entry by entry.
  if (KeepsGroupMarks(window, list)) UnmarkGroupNodes(window);
}

std::int32_t PartitionPickListByKind(std::int32_t low, std::int32_t high, std::int32_t* split) {
  return PartitionEntries(low, high, split, [](const PickEntry& e) { return e.kind; });
}

std::int32_t PartitionPickListByObject(std::int32_t low, std::int32_t high, std::int32_t* split) {
  return PartitionEntries(low, high, split, [](const PickEntry& e) { return e.object; });
}

std::int32_t PartitionPickListByOrder(std::int32_t low, std::int32_t high, std::int32_t* split) {
  return PartitionEntries(low, high, split, [](const PickEntry& e) { return e.pickOrder; });
}

// An exchange sort that needs neither recursion nor gPartitionPickList, at a cost that grows with
// the square of the entries. Entries with equal objects may change places.
void SortPickListByObjectSimple(PickList* list) {
  for (std::int16_t i = 0; i < list->last; ++i) {
    SpinBusyCursor(1);
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= list->last; ++j)
      if (list->entries[j].object < list->entries[i].object) std::swap(list->entries[i], list->entries[j]);
  }
}

void NormalizePickList(PickList* list) {
  if (!list) return;
  PickList* saved = gPartitionPickList;
  gPartitionPickList = list;
  const std::int16_t lastBefore = list->last;
  std::int16_t i = 0;
  while (i < list->last) {
    PickEntry* e = list->entries;
    // Group entries all carry -1 without belonging together, so they are not treated as a run.
    if (e[i].object == -1) {
      ++i;
      continue;
    }
    std::int16_t d = i;
    while (d < list->last && e[d + 1].object == e[i].object) ++d;
    if (d == i) {
      ++i;
      continue;
    }
    // Sorting the run by kind brings its highest kind to d, so the tests below need to look only
    // at the end of the run.
    QuickSortRange(i, d, PartitionPickListByKind);
    // An object picked whole, also by area at the area-object level, stands for the run.
    if (e[d].kind == kPickObject || e[d].kind == kPickAreaObject) {
      e[i] = e[d];
      // For kinds 0, 1 and 4 of one object, the entry of kind 4 is copied to i, removed is 2, and
      // the entries behind the run move down by two. The next pass then finds a run of one at i
      // and steps on.
      const std::int16_t removed = static_cast<std::int16_t>(d - i);
      for (std::int16_t k = static_cast<std::int16_t>(d + 1); k <= list->last; ++k) e[k - removed] = e[k];
      list->last = static_cast<std::int16_t>(list->last - removed);
      continue;
    }
    if (e[d].kind == kPickHole) {
      std::int16_t n = d;
      while (n > i && e[n].kind == kPickHole) --n;
      QuickSortRange(n, d, PartitionPickListByOrder);
    }
    i = static_cast<std::int16_t>(d + 1);
  }
  // Folding leaves gaps in the pick order, so it is renumbered by position. If nothing was folded,
  // the order in which the entries were picked is kept.
  if (list->last != lastBefore)
    for (std::int16_t k = 0; k <= list->last; ++k) list->entries[k].pickOrder = k;
  gPartitionPickList = saved;
}

void SortAndNormalizePickList(PickList* list) {
  if (!list || list->last < 1) return;
  // The previous list is saved and put back, so a sort started while another list is set does not
  // disturb it.
  PickList* saved = gPartitionPickList;
  gPartitionPickList = list;
  if (!QuickSortRange(0, list->last, PartitionPickListByObject)) SortPickListByObjectSimple(list);
  gPartitionPickList = saved;
  NormalizePickList(list);
}

void DropEmptyGroupEntries(std::int16_t window, PickList* list) {
  if (!list) return;
  // Counting down means that a removal shifts only entries already looked at.
  for (std::int16_t g = list->last; g >= 0; --g) {
    if (g > list->last || list->entries[g].kind != kPickGroup) continue;
    bool linked = false;
    for (std::int16_t i = 0; i <= list->last && !linked; ++i)
      linked = list->entries[i].kind == kPickObject && list->entries[i].link == g;
    if (!linked) RemoveFromPickList(window, list, g);
  }
}

void DropRemovedFromPickList(std::int16_t window, PickList* list) {
  if (!list || !ValidSlot(window)) return;
  const ProjectModel& p = gWindowRecords[window].project;
  const std::int16_t before = list->last;
  for (std::int16_t i = list->last; i >= 0; --i) {
    if (i > list->last) continue;
    const std::int32_t object = list->entries[i].object;
    if (object < 0) continue;
    if (!p.objects || !p.lastObject || object > *p.lastObject || !ObjectSlotInUse(&p.objects[object]))
      RemoveFromPickList(window, list, i);
  }
  // Groups are swept after the objects, because a group loses its last link only once its members
  // have gone.
  DropEmptyGroupEntries(window, list);
  if (list->last != before && gMenuUpdates->updateSelectionMenuItems) gMenuUpdates->updateSelectionMenuItems();
}

void DropGhostedFromPickList(std::int16_t window, PickList* list) {
  if (!list || !ValidSlot(window)) return;
  for (std::int16_t i = list->last; i >= 0; --i) {
    if (i > list->last) continue;
    const std::int32_t object = list->entries[i].object;
    const ProjectModel& p = gWindowRecords[window].project;
    if (object < 0 || !p.lastObject || object > *p.lastObject) continue;
    const ObjectRecord* o = &p.objects[object];
    // Either bit is enough: flags of 1, 8 or 9 drop the entry, flags of 2 keep it.
    if (!(GetObjectAttributeShort(o, kTagObjectFlags) & (kGhostedFlag | kLockedFlag))) continue;
    // A window without a colour table of its own uses the default one; if that is null too, the
    // redraw is skipped but the entry still goes.
    const WindowColorTable* table = gWindowRecords[window].colorTable ? gWindowRecords[window].colorTable
                                                                       : gDefaultColorTable;
    if (auto f = gModelViewNotices->drawObjectInViews; table && f)
      f(window, object, ObjectColorSlot(table, o, -1), srcCopy, 0);
    RemoveFromPickList(window, list, i);
  }
  DropEmptyGroupEntries(window, list);
}
