/*
 * Reorganises a window's group tree from the pick list. Siblings form a ring through next and
 * previous, parent leads upwards, and a group's item is the child where its ring starts. Each tool
 * picks at the click if the list lacks suitable operands, and records a group-tree undo step
 * before changing any node. FinishTool then clears the picks and sets the working group back to
 * the current one.
 */
#include "tools/edit/grouping.h"

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "input/operands.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/groups.h"
#include "model/copyname.h"
#include "model/grouptools.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "input/operands.h"

namespace {

constexpr std::int16_t kToolMessages = 128;


// Linked to itself both ways, the node is the only one in its ring and so the only child of its
// parent.
bool Alone(const GroupNode* nodes, std::int32_t i) { return nodes[i].next == i && nodes[i].previous == i; }

// The parent a member of the Group tool counts with: a member that is the only
// child of its group stands for that group (which the tool removes once empty),
// up to the current group.
std::int32_t EffectiveParent(std::int16_t slot, std::int32_t node, std::int32_t current) {
  const GroupNode* nodes = grouptree::Nodes(slot);
  std::int32_t n = node;
  for (std::int32_t steps = 0; steps < grouptree::kWalkLimit; ++steps) {
    std::int32_t p = nodes[n].parent;
    // With object 7 alone in group 5, 5 alone in group 3, and 3 in current group 1, the climb goes
    // 7, 5, 3 and returns 1. So 7 can be grouped with a direct child of 1. A parent that has no
    // parent itself also ends the climb.
    if (p < 0 || p == current || nodes[p].parent < 0 || !Alone(nodes, n)) return p;
    n = p;
  }
  // Reached only when the walk limit runs out, as in a circular parent chain; the direct parent is
  // the answer then.
  return nodes[node].parent;
}

// Takes a node out of its ring and puts it at the end of another group, keeping its
// flags and attributes.
void MoveNodeInto(std::int16_t slot, std::int32_t node, std::uint8_t kind, std::int32_t parent) {
  GroupNode* nodes = grouptree::Nodes(slot);
  // Copied before unlinking, since the insertion writes the node anew and the old item, flags and
  // ring are still needed.
  const GroupNode keep = nodes[node];
  UnlinkGroupNode(nodes, node);
  InsertGroupNode(slot, nodes, node, kind, parent, keep.item, -1, 0);
  nodes[node].flags = keep.flags;
  nodes[node].ring = keep.ring;
}

void FinishTool(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  ClearPickList(slot, w.pickList, 1);
  if (w.project.workingGroup && w.project.currentGroup) *w.project.workingGroup = *w.project.currentGroup;
}

bool PickHasKind(const PickList* list, std::int16_t kind) {
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (OperandKind(list->entries[i].kind) == kind) return true;
  return false;
}

std::int16_t CountObjectsAndGroups(const PickList* list) {
  std::int16_t n = 0;
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (IsObjectPick(list->entries[i].kind) || list->entries[i].kind == kPickGroup) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tools

std::int16_t GroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y) {
  if (!grouptree::HasTree(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  PickList* list = w.pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const std::int16_t kind = OperandKind(list->entries[i].kind);
    // One pick of another kind rejects the whole list, even if it also holds enough objects and
    // groups.
    if (kind != kPickObject && kind != kPickGroup) {
      ClearPickList(slot, list, 1);
      ShowError(kToolMessages, 24);
      return 0;
    }
  }
  if (CountObjectsAndGroups(list) < 2) {
    std::int16_t picked = PickTwoOperands(slot, x, y, kPickGroup);
    if (picked < 0) {
      FinishTool(slot);
      return 0;
    }
    // A negative result ends the tool silently; 0, or still fewer than two operands, brings the
    // message.
    if (picked == 0) {
      ShowError(kToolMessages, 24);
      FinishTool(slot);
      return 0;
    }
    if (CountObjectsAndGroups(gWindowRecords[slot].pickList) < 2) {
      ShowError(kToolMessages, 24);
      FinishTool(slot);
      return 0;
    }
  }
  list = gWindowRecords[slot].pickList;
  std::vector<std::int32_t> members;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    std::int32_t node = -1;
    if (e.kind == kPickGroup)
      node = e.subEntity;
    else if (IsObjectPick(e.kind) && e.link < 0 && e.object >= 0 && e.object <= *w.project.lastObject)
      node = w.project.objects[e.object].groupNode;
    // A node without a parent is the top of the tree and cannot become a member.
    if (!grouptree::ValidNode(slot, node) || grouptree::Nodes(slot)[node].parent < 0) continue;
    // An object picked twice counts once, so two picks of the same object do not make a group.
    if (std::find(members.begin(), members.end(), node) == members.end()) members.push_back(node);
  }
  const std::int32_t current = CurrentGroupOf(slot);
  bool same = members.size() >= 2;
  std::int32_t parent = same ? EffectiveParent(slot, members[0], current) : -1;
  // All members must share one effective parent; otherwise the tree stays untouched and 0 is
  // returned.
  for (std::int32_t m : members) same = same && EffectiveParent(slot, m, current) == parent;
  // A member that holds another member would be moved into itself.
  for (std::int32_t a : members)
    for (std::int32_t b : members) same = same && !IsDescendantOf(grouptree::Nodes(slot), a, b);
  if (same) {
    RecordUndoStep(slot, kStepGroupTree, 0);
    // Room is made before lastGroupNode goes up, so the new index always has a node behind it. On
    // failure the step just recorded is dropped, as nothing has changed.
    if (GrowGroupNodes(slot, 1)) {
      DiscardLastUndoStep(slot);
      ReportMemoryError(kPartGroupNodes, grouptree::LastNode(slot));
    } else {
      std::int32_t group = ++*gWindowRecords[slot].project.lastGroupNode;
      InsertGroupNode(slot, grouptree::Nodes(slot), group, kNodeGroup2, current, -1, -1, 0);
      NameGroupNode(slot, group, nullptr, 0);
      for (std::int32_t m : members) {
        GroupNode* nodes = grouptree::Nodes(slot);
        std::int32_t old = nodes[m].parent;
        // Must be worked out before the move, which changes the ring and parent it reads. The
        // current group and the top node are never counted as emptied.
        bool emptied = Alone(nodes, m) && old >= 0 && old != current && nodes[old].parent >= 0;
        // A group taken into another becomes kNodeGroup, while the new outer group is kNodeGroup2;
        // UngroupSelection turns the kind back.
        MoveNodeInto(slot, m, nodes[m].kind == kNodeObject ? kNodeObject : kNodeGroup, group);
        if (emptied && grouptree::Nodes(slot)[old].kind != kNodeFree && grouptree::Nodes(slot)[old].item < 0)
          RemoveGroupNode(grouptree::Nodes(slot), old);
      }
      RefreshListPalette(kGroupsListPalette);
    }
  }
  FinishTool(slot);
  return same ? 1 : 0;
}

std::int16_t UngroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y) {
  if (!grouptree::HasTree(slot)) return 0;
  TrackCursorPoint(slot, x, y, 1, nullptr, nullptr, nullptr);
  bool madeHere = false;
  if (CountObjectsAndGroups(gWindowRecords[slot].pickList) == 0) {
    Point local = WindowLocalPoint(slot, x, y);
    PickEntityAtPoint(slot, kPickGroup, &local, 0);
    madeHere = true;
  }
  PickList* list = gWindowRecords[slot].pickList;
  if (!PickHasKind(list, kPickGroup)) {
    if (madeHere) ClearPickList(slot, list, 1);
    ShowError(kToolMessages, 25);
    return 0;
  }
  RecordUndoStep(slot, kStepGroupTree, 0);
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind != kPickGroup) continue;
    std::int32_t g = e.subEntity;
    if (!grouptree::ValidNode(slot, g)) continue;
    GroupNode* nodes = grouptree::Nodes(slot);
    // Passes over the top node, which has no parent to take the children, and groups with no
    // children.
    if (!grouptree::IsGroup(nodes[g]) || nodes[g].parent < 0 || nodes[g].item < 0) continue;
    const std::int32_t parent = nodes[g].parent;
    std::vector<std::int32_t> children = grouptree::Children(slot, g);
    for (std::int32_t c : children) {
      if (nodes[c].kind == kNodeGroup) nodes[c].kind = kNodeGroup2;
      nodes[c].parent = parent;
    }
    const std::int32_t first = nodes[g].item;
    if (Alone(nodes, g)) {
      // As the only child, the group leaves no siblings to join, so its children's ring serves the
      // parent unchanged.
      nodes[parent].item = first;
    } else {
      // The children's ring goes where the group was, from its second child round
      // to its first.
      std::int32_t previous = nodes[g].previous;
      std::int32_t next = nodes[g].next;
      std::int32_t second = nodes[first].next;
      // In a ring A, g, B where g holds c1, c2, c3, the result is A, c2, c3, c1, B. The link from
      // c3 to c1 already exists, so only the two seams are joined. With a single child, second
      // equals first and the same four writes still hold.
      nodes[previous].next = second;
      nodes[second].previous = previous;
      nodes[first].next = next;
      nodes[next].previous = first;
      if (nodes[parent].item == g) nodes[parent].item = second;
    }
    // The children belong to the parent now, so the node lets go of them before it is freed.
    nodes[g].item = -1;
    FreeGroupNode(&nodes[g]);
  }
  FinishTool(slot);
  RefreshListPalette(kGroupsListPalette);
  return 1;
}

std::int16_t ExtractFromGroups(std::int16_t slot, std::int16_t kind, std::int32_t x, std::int32_t y) {
  if (!grouptree::HasTree(slot)) return 0;
  TrackCursorPoint(slot, x, y, 1, nullptr, nullptr, nullptr);
  bool madeHere = false;
  if (!PickHasKind(gWindowRecords[slot].pickList, kind)) {
    Point local = WindowLocalPoint(slot, x, y);
    PickEntityAtPoint(slot, kind, &local, 0);
    madeHere = true;
  }
  PickList* list = gWindowRecords[slot].pickList;
  if (!PickHasKind(list, kind)) {
    if (madeHere) ClearPickList(slot, list, 1);
    ShowError(kToolMessages, kind == kPickObject ? 26 : 25);
    return 0;
  }
  RecordUndoStep(slot, kStepGroupTree, 0);
  // Starts at 1 for the group-tree step; object steps are added only if they were recorded, so the
  // compound step covers exactly those.
  std::int32_t steps = 1;
  std::int32_t moved = 0;
  const std::int32_t current = CurrentGroupOf(slot);
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry e = list->entries[i];
    if (!IsObjectPick(e.kind) || e.object < 0 || e.object > *gWindowRecords[slot].project.lastObject) continue;
    std::int32_t node = gWindowRecords[slot].project.objects[e.object].groupNode;
    // An object already directly in the current group has nowhere to go and is not counted as
    // moved.
    if (!grouptree::ValidNode(slot, node) || grouptree::Nodes(slot)[node].parent == current) continue;
    if (GrowGroupNodes(slot, 1)) {
      ReportMemoryError(kPartGroupNodes, grouptree::LastNode(slot));
      // Objects moved before memory ran out stay moved, and their steps are still folded together
      // below.
      break;
    }
    if (RecordUndoStep(slot, kStepObjectChanged, e.object)) ++steps;
    std::int32_t added = ++*gWindowRecords[slot].project.lastGroupNode;
    InsertGroupNode(slot, grouptree::Nodes(slot), added, kNodeObject, current, e.object, -1, 0);
    RemoveGroupNode(grouptree::Nodes(slot), node);
    ++moved;
  }
  // Three moved objects whose steps were all recorded give 4 steps, undone as one. If none moved,
  // the tree step is discarded so that no empty undo remains.
  if (moved)
    RecordUndoStep(slot, kStepCompound, steps);
  else
    DiscardLastUndoStep(slot);
  FinishTool(slot);
  RefreshListPalette(kGroupsListPalette);
  return moved ? 1 : 0;
}

