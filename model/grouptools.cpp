/*
 * Turns a window's group tree into the rows of a list, keeps the pick marks on its nodes and edits
 * the tree. Row counts and lookups share one walk, WalkRows, with different visitors, so they
 * agree on the order and on skipping what lies below collapsed groups. Marks are changed through
 * SetGroupNodeMark, which asks for a redraw only on a real change. Moving, deleting and purging
 * rest on UnlinkGroupNode, which leaves a node's children alone, so each of them has to account
 * for those children itself.
 */
#include "model/grouptools.h"

#include <vector>

#include "base/windowservices.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/paletterefreshes.h"
#include "model/picks.h"
#include "model/undo.h"
#include "model/windows.h"
#include "model/windowupdates.h"

namespace grouptree {

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

bool IsGroup(const GroupNode& n) { return n.kind == kNodeGroup || n.kind == kNodeGroup2; }

// Nodes and LastNode below dereference without checks, so this or ValidNode has to hold before
// either is called.
bool HasTree(std::int16_t slot) {
  return ValidSlot(slot) && gWindowRecords[slot].project.groupNodes && gWindowRecords[slot].project.lastGroupNode &&
         *gWindowRecords[slot].project.lastGroupNode >= 0;
}

GroupNode* Nodes(std::int16_t slot) { return gWindowRecords[slot].project.groupNodes; }
std::int32_t LastNode(std::int16_t slot) { return *gWindowRecords[slot].project.lastGroupNode; }

// The range is tested before the kind is read, so an index from a pick entry or an object record
// may be passed in unchecked.
bool ValidNode(std::int16_t slot, std::int32_t node) {
  return HasTree(slot) && node >= 0 && node <= LastNode(slot) && Nodes(slot)[node].kind != kNodeFree;
}

// Returns a copy of the child indices, so a caller may unlink the children while it goes through
// them, as DeleteGroupSubtreeWithUndo does.
std::vector<std::int32_t> Children(std::int16_t slot, std::int32_t group) {
  std::vector<std::int32_t> out;
  if (!ValidNode(slot, group) || !IsGroup(Nodes(slot)[group])) return out;
  const GroupNode* nodes = Nodes(slot);
  std::int32_t first = nodes[group].item;
  std::int32_t c = first;
  while (c >= 0 && c <= LastNode(slot) && nodes[c].kind != kNodeFree &&
         static_cast<std::int32_t>(out.size()) < kWalkLimit) {
    out.push_back(c);
    c = nodes[c].next;
    if (c == first) break;
  }
  return out;
}

}  // namespace grouptree

// ---------------------------------------------------------------------------------------------
// Row arithmetic

std::int32_t CurrentGroupOf(std::int16_t slot) {
  if (!grouptree::ValidSlot(slot) || !gWindowRecords[slot].project.currentGroup) return 0;
  std::int32_t g = *gWindowRecords[slot].project.currentGroup;
  // A current group that has been freed or lies out of range falls back to the root, so callers
  // get an index they can walk from.
  return grouptree::ValidNode(slot, g) ? g : 0;
}

std::int32_t CountGroupsListRows(std::int16_t slot, std::int32_t top) {
  if (!grouptree::HasTree(slot)) return 0;
  std::int32_t row = 0;
  // A visitor that never answers true lets the walk run to its end, which leaves the total in row.
  auto none = [](std::int32_t, std::int16_t, std::int32_t) { return false; };
  grouptree::WalkRows(slot, top, 0, &row, none);
  return row;
}

std::int32_t RowOfNode(std::int16_t slot, std::int32_t top, std::int32_t node) {
  if (!grouptree::HasTree(slot)) return -1;
  std::int32_t row = 0;
  std::int32_t found = -1;
  // WalkRows passes the row number before counting it, so the first child of top has row 0. A node
  // below a collapsed group is not visited, and found stays -1.
  auto visit = [&](std::int32_t n, std::int16_t, std::int32_t r) {
    if (n != node) return false;
    found = r;
    return true;
  };
  grouptree::WalkRows(slot, top, 0, &row, visit);
  return found;
}

std::int32_t NodeAtRow(std::int16_t slot, std::int32_t top, std::int32_t row) {
  if (!grouptree::HasTree(slot) || row < 0) return -1;
  std::int32_t counter = 0;
  std::int32_t found = -1;
  // The mirror of RowOfNode: it compares the row and keeps the node. A row past the end is never
  // reached, and found stays -1.
  auto visit = [&](std::int32_t n, std::int16_t, std::int32_t r) {
    if (r != row) return false;
    found = n;
    return true;
  };
  grouptree::WalkRows(slot, top, 0, &counter, visit);
  return found;
}

// Counts the parents between the node and top. For node 9 in group 5 in top 0, parent 5 counts and
// 0 ends the loop, giving 1. If top is not an ancestor, the climb runs past the root and counts
// every ancestor.
std::int16_t GroupNodeDepth(std::int16_t slot, std::int32_t top, std::int32_t node) {
  if (!grouptree::ValidNode(slot, node)) return 0;
  const GroupNode* nodes = grouptree::Nodes(slot);
  std::int16_t depth = 0;
  std::int32_t p = nodes[node].parent;
  for (std::int32_t steps = 0; p >= 0 && p != top && steps < grouptree::kWalkLimit; ++steps) {
    ++depth;
    p = nodes[p].parent;
  }
  return depth;
}


// ---------------------------------------------------------------------------------------------
// Marks

void SetGroupNodeMark(std::int16_t slot, std::int32_t node, std::int16_t on) {
  if (!grouptree::ValidNode(slot, node)) return;
  std::uint8_t& flags = grouptree::Nodes(slot)[node].flags;
  std::uint8_t before = flags;
  // Only the pick bit changes; the collapsed bit shares this byte and has to survive.
  flags = static_cast<std::uint8_t>(on ? flags | kNodePicked : flags & ~kNodePicked);
  if (auto f = gModelPaletteRefreshes->redrawGroupsListNode; flags != before && f) f(slot, node);
}

void UnmarkGroupNodes(std::int16_t slot) {
  if (!grouptree::HasTree(slot)) return;
  // Only marked nodes are handed on, and clearing goes through SetGroupNodeMark so that their rows
  // are redrawn.
  for (std::int32_t i = 0; i <= grouptree::LastNode(slot); ++i)
    if (grouptree::Nodes(slot)[i].kind != kNodeFree && (grouptree::Nodes(slot)[i].flags & kNodePicked)) SetGroupNodeMark(slot, i, 0);
}

void MarkPickEntryInGroupsList(std::int16_t slot, std::int16_t entry) {
  if (!grouptree::HasTree(slot)) return;
  const PickList* list = gWindowRecords[slot].pickList;
  if (!list || entry < 0 || entry > list->last) return;
  const PickEntry& e = list->entries[entry];
  const ProjectModel& p = gWindowRecords[slot].project;
  // An object without a node needs no test here, because SetGroupNodeMark ignores an index that is
  // not valid.
  if (IsObjectPick(e.kind) && e.object >= 0 && e.object <= *p.lastObject) {
    SetGroupNodeMark(slot, p.objects[e.object].groupNode, 1);
  } else if (e.kind == kPickGroup && grouptree::ValidNode(slot, e.subEntity)) {
    // A picked group marks its whole subtree. The stack replaces recursion, and object nodes add
    // nothing to it because Children gives them an empty list.
    std::vector<std::int32_t> stack{e.subEntity};
    while (!stack.empty() && stack.size() < static_cast<std::size_t>(grouptree::kWalkLimit)) {
      std::int32_t n = stack.back();
      stack.pop_back();
      SetGroupNodeMark(slot, n, 1);
      for (std::int32_t c : grouptree::Children(slot, n)) stack.push_back(c);
    }
  }
}

void MarkPickedGroupNodes(std::int16_t slot) {
  if (!grouptree::HasTree(slot)) return;
  // Marking only sets bits, so marks of entries that have left the pick list have to be cleared
  // first.
  UnmarkGroupNodes(slot);
  const PickList* list = gWindowRecords[slot].pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) MarkPickEntryInGroupsList(slot, i);
}

// ---------------------------------------------------------------------------------------------
// Editing

void MoveGroupNode(std::int16_t slot, std::int32_t node, std::int32_t target, std::int16_t flags) {
  // The root can't be moved, and a node can't be its own target.
  if (node == target || !grouptree::ValidNode(slot, node) || grouptree::Nodes(slot)[node].parent < 0) return;
  GroupNode* nodes = grouptree::Nodes(slot);
  const std::int16_t insert = (flags & 1) ? kInsertAsFirst : 0;
  // Unlinking frees the slot and inserting resets its flags and ring, so the node's contents are
  // kept here and put back afterwards.
  const GroupNode keep = nodes[node];
  // The node returns to the same index. That keeps its children's parent links right without
  // touching them, and a moved group takes its whole subtree along through keep.item.
  auto put = [&](std::int32_t parent, std::int32_t before) {
    UnlinkGroupNode(nodes, node);
    // Inserting before a node that the unlinking left first in the ring keeps the order.
    InsertGroupNode(slot, nodes, node, keep.kind, parent, keep.item, before, insert);
    nodes[node].flags = keep.flags;
    nodes[node].ring = keep.ring;
  };
  // Target -1 means the current group itself, not a place beside some node.
  if (target == -1) {
    put(CurrentGroupOf(slot), -1);
  } else {
    // A group put inside its own subtree would form a loop cut off from the root.
    if (!grouptree::ValidNode(slot, target) || IsDescendantOf(nodes, target, node)) return;
    const GroupNode& t = nodes[target];
    if (t.parent < 0 && !grouptree::IsGroup(t)) return;
    if (grouptree::IsGroup(t) || t.parent != keep.parent) {
      // With group 5 as target, flags 0 makes the node its last child and flags 1 its first, while
      // flags 2 puts it beside 5 in the ring of 5's parent. An object can't hold children, so for
      // an object target the node goes beside it.
      if (t.kind == kNodeObject || (flags & 2)) {
        // The root has no siblings, so nothing can go beside it.
        if (t.parent < 0) return;
        put(t.parent, target);
      } else {
        put(target, -1);
      }
    } else {
      put(t.parent, target);
    }
  }
  SetProjectModified(&gWindowRecords[slot]);
}

// Takes out a single node and refuses the root. The result counts the undo steps recorded, not the
// nodes deleted.
std::int32_t DeleteGroupNodeWithUndo(std::int16_t slot, std::int32_t node) {
  if (!grouptree::ValidNode(slot, node) || grouptree::Nodes(slot)[node].parent < 0) return 0;
  const GroupNode n = grouptree::Nodes(slot)[node];
  if (n.kind == kNodeObject) {
    // The step is recorded while the node and the object are still in place, since the lines below
    // take both away.
    std::int32_t steps = RecordUndoStep(slot, kStepObjectRemoved, n.item) ? 1 : 0;
    UnlinkGroupNode(grouptree::Nodes(slot), node);
    // The object record must not name the freed node when DeleteObject runs.
    gWindowRecords[slot].project.objects[n.item].groupNode = -1;
    DeleteObject(slot, n.item, 1);
    return steps;
  }
  std::int32_t steps = RecordUndoStep(slot, kStepGroupTree, 0) ? 1 : 0;
  UnlinkGroupNode(grouptree::Nodes(slot), node);
  return steps;
}

// Children go first because deleting a group node leaves its children behind. A group with two
// objects gives up to three steps, one for each node. For the root the children are deleted and
// the root stays.
std::int32_t DeleteGroupSubtreeWithUndo(std::int16_t slot, std::int32_t node) {
  if (!grouptree::ValidNode(slot, node)) return 0;
  std::int32_t steps = 0;
  if (grouptree::IsGroup(grouptree::Nodes(slot)[node]))
    for (std::int32_t c : grouptree::Children(slot, node)) steps += DeleteGroupSubtreeWithUndo(slot, c);
  steps += DeleteGroupNodeWithUndo(slot, node);
  return steps;
}

std::int32_t PurgeEmptyGroups(std::int16_t slot) {
  if (!grouptree::HasTree(slot)) return 0;
  const ProjectModel& p = gWindowRecords[slot].project;
  // The fallback 0 is the root, which the parent test below excludes anyway.
  std::int32_t current = p.currentGroup ? *p.currentGroup : 0;
  std::int32_t working = p.workingGroup ? *p.workingGroup : 0;
  std::int32_t removed = 0;
  // One pass: a group that the purge leaves empty stays, for a further Purge.
  std::vector<std::int32_t> empty;
  // The empty groups are gathered before the first one is unlinked, so the outcome doesn't depend
  // on index order. If group 4 holds only the empty group 6, this call removes 6 and keeps 4.
  for (std::int32_t i = 0; i <= grouptree::LastNode(slot); ++i) {
    const GroupNode& n = grouptree::Nodes(slot)[i];
    if (grouptree::IsGroup(n) && n.parent >= 0 && n.item < 0 && i != current && i != working) empty.push_back(i);
  }
  for (std::int32_t i : empty) {
    UnlinkGroupNode(grouptree::Nodes(slot), i);
    ++removed;
  }
  if (removed) SetProjectModified(&gWindowRecords[slot]);
  return removed;
}

