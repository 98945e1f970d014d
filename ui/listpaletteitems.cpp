/*
 * Translates between rows of the list palettes and the data behind a window slot: group-tree
 * nodes, lights and named views. Group rows are counted from the slot's current group, so a row
 * number means something only together with that group. Edits of the tree name the undo, record
 * the step and only then change nodes, going through gWindowRecords again afterwards. The placing,
 * naming and dragging functions index gWindowRecords with the slot they are given and do not check
 * it, so callers must pass a valid one.
 */
#include "ui/listpaletteitems.h"

#include <cstdio>
#include <cstring>

#include "base/listpalettes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/namedlists.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "views/namedviews.h"

namespace {

// Tests the array before the range, so a slot can be asked about while no window records exist.
bool ListSlotValid(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

}  // namespace

std::int16_t CurrentListSlot() { return ListSlotValid(gCurrentWindow) ? gCurrentWindow : -1; }

bool ListSlotShown(std::int16_t slot) { return ListSlotValid(slot) && gWindowRecords[slot].slotState == kSlotShown; }

std::int32_t CountListPaletteItems(std::int16_t palette) {
  if (!ListSlotValid(gCurrentWindow)) return 0;
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  if (palette == kGroupsListPalette) {
    // A window without a group tree has no rows; both pointers must be present before the rows are
    // counted.
    if (!w.project.groupNodes || !w.project.lastGroupNode) return 0;
    return CountGroupsListRows(gCurrentWindow, CurrentGroupOf(gCurrentWindow));
  }
  if (palette == kLightsListPalette) return w.lights ? CountNamedItems(w.lights) : 0;
  return 0;
}

std::int16_t PlacePaletteNameEdit(std::int16_t palette, std::int16_t slot, std::int32_t item, const Rect* list,
                                  Rect* r, std::int32_t* row, std::int32_t* baseline, char* name) {
  // The slot and a non-negative item are used as indices unchecked.
  WindowRecord& w = gWindowRecords[slot];
  if (palette == kGroupsListPalette) {
    std::int32_t top = CurrentGroupOf(slot);
    std::int16_t depth = 0;
    // A new group has no node yet: its field goes on the row after the last one, at depth 0. With
    // 5 rows (0 to 4) the field sits on row 5.
    if (item < 0) {
      std::snprintf(name, 256, "%s %ld", gDefaultGroupName, static_cast<long>(NextDefaultGroupNumber(slot)));
      *row = CountGroupsListRows(slot, top);
    } else {
      const GroupNode& node = w.project.groupNodes[item];
      // An object node carries only an index into objects, so its name comes from the object
      // record; a group's name is looked up by node.
      if (node.kind == kNodeObject) {
        const ObjectRecord* o = &w.project.objects[node.item];
        GetObjectName(o, o->ring, kTagName, name);
      } else {
        GetGroupName(slot, item, kTagName, name);
      }
      *row = RowOfNode(slot, top, item);
      depth = GroupNodeDepth(slot, top, item);
      // A negative row means the node has no row under the current group. The name is already
      // filled in by then, but r and baseline are untouched.
      if (*row < 0) return 0;
    }
    // Where the row draws the name, up to the flag columns.
    r->left += 15 + 12 * depth;
    // Clearing the lowest bit rounds the right edge down to an even number first: a list ending at
    // 201 gives 200 - 55 = 145.
    r->right = (list->right & ~1) - 55;
    *baseline = 10;
    return 1;
  }
  if (palette == kViewsListPalette) {
    std::int16_t viewRow = 0;
    // The row comes back as 16 bits, hence the local that is widened into *row afterwards.
    ViewNameOrDefault(&w, static_cast<std::int16_t>(item), &viewRow, name);
    *row = viewRow;
    r->left += 15;
    r->right -= 45;
    *baseline = 9;
    return 1;
  }
  return 0;
}

std::int16_t CommitGroupNodeName(std::int16_t slot, std::int32_t item, const char* text) {
  WindowRecord& w = gWindowRecords[slot];
  bool objectNode = item >= 0 && w.project.groupNodes[item].kind == kNodeObject;
  if (item >= 0) {
    // The name as it was: nothing to do, and nothing to undo.
    char old[256] = {};
    if (objectNode) {
      const ObjectRecord* o = &w.project.objects[w.project.groupNodes[item].item];
      GetObjectName(o, o->ring, kTagName, old);
    } else {
      GetGroupName(slot, item, kTagName, old);
    }
    // Only the first kNameSize - 1 characters count, so a text that differs further on is taken as
    // unchanged and reports success without an undo step.
    if (std::strncmp(old, text, kNameSize - 1) == 0) return 1;
  }
  SetUndoNameForTool(slot, kGroupToolId);
  // The room is made before anything is recorded, so a failed growth returns without an undo step
  // or a changed tree.
  if (item < 0 && GrowGroupNodes(slot, 1)) return 0;
  // Renaming an object records that object by its index; naming or adding a group records the
  // tree. An object node is possible only with item >= 0, so the index is never read for a new
  // group.
  RecordUndoStep(slot, objectNode ? kStepObjectChanged : kStepGroupTree,
                 objectNode ? w.project.groupNodes[item].item : 0);
  // Looked up afresh after the growth and the recording, so nothing below depends on a reference
  // taken before them.
  ProjectModel& p = gWindowRecords[slot].project;
  if (objectNode) {
    ObjectRecord* o = &p.objects[p.groupNodes[item].item];
    SetObjectName(o, &o->ring, kTagName, text);
  } else if (item >= 0) {
    SetGroupName(slot, item, kTagName, text);
  } else {
    // The number the field proposed is used up, whatever name was typed.
    if (gWindowRecords[slot].groupNameCounter) *gWindowRecords[slot].groupNameCounter = NextDefaultGroupNumber(slot);
    // The new node takes the index after the last one in use, the place GrowGroupNodes made room
    // for: with a last index of 6 it becomes node 7. The count must go up before the node is
    // inserted.
    std::int32_t node = ++*p.lastGroupNode;
    InsertGroupNode(slot, p.groupNodes, node, kNodeGroup2, CurrentGroupOf(slot), -1, -1, 0);
    SetGroupName(slot, node, kTagName, text);
  }
  const std::uint8_t* names = gWindowRecords[slot].undoNames;
  if (names) SetUndoMenuText(slot, names[kUndoName]);
  SetProjectModified(&gWindowRecords[slot]);
  return 1;
}

std::int16_t ListDragRows(std::int16_t palette, std::int16_t slot, std::int32_t item, const Rect* list,
                          std::int32_t* row, std::int32_t* lastRow, Rect* outline) {
  WindowRecord& w = gWindowRecords[slot];
  if (palette == kGroupsListPalette) {
    // A negative item stands for no existing node, so there is nothing to drag.
    if (item < 0) return 0;
    const std::int32_t top = CurrentGroupOf(slot);
    *row = RowOfNode(slot, top, item);
    std::int16_t depth = GroupNodeDepth(slot, top, item);
    // Each level of nesting moves the outline 12 to the right: at depth 2 it starts 25 + 24 = 49
    // from the list's left edge.
    outline->left = list->left + 25 + 12 * depth;
    outline->right = list->right - 38;
    *lastRow = CountGroupsListRows(slot, top) - 1;
    return 1;
  }
  // In the Views palette the item number is itself the row, and the outline keeps the width it
  // came with. Without named views the last row is -1.
  if (palette == kViewsListPalette) {
    *row = item;
    *lastRow = w.kind == kModelWindowKind && w.namedViews ? w.namedViews->lastIndex + 1 : -1;
    return 1;
  }
  return 0;
}

std::int32_t GroupDropTarget(std::int16_t slot, std::int32_t item, std::int32_t row, const Rect* list,
                             const Rect* outline, Rect* target) {
  const std::int32_t top = CurrentGroupOf(slot);
  std::int32_t node = NodeAtRow(slot, top, row);
  // Past the last row there is no node, and an item cannot go into itself.
  if (node < 0 || node == item) return -1;
  const GroupNode& g = gWindowRecords[slot].project.groupNodes[node];
  if (g.kind != kNodeGroup && g.kind != kNodeGroup2) return -1;
  std::int16_t depth = GroupNodeDepth(slot, top, node);
  *target = Rect{list->left + 13 + 12 * depth, outline->top, list->right - 38, outline->bottom};
  return node;
}

std::int16_t DropListPaletteRow(std::int16_t palette, std::int16_t slot, std::int32_t item, std::int32_t row,
                                std::int32_t newRow, WindowPtr window, const Rect* list, std::int32_t* moved) {
  WindowRecord& w = gWindowRecords[slot];
  // A palette other than Views falls through to the group tree below, so only the two draggable
  // palettes may be passed.
  if (palette == kViewsListPalette) {
    MoveNamedView(&w, static_cast<std::int16_t>(row), static_cast<std::int16_t>(newRow));
    InvalidateInWindow(window, *list);
    if (moved) *moved = newRow;
    return 1;
  }
  const std::int32_t top = CurrentGroupOf(slot);
  std::int32_t targetAt = NodeAtRow(slot, top, newRow);
  GroupNode* nodes = w.project.groupNodes;
  // Dropping a node on itself changes nothing, and moving it below one of its own descendants
  // would cut that branch off into a loop. Both are refused before an undo step is recorded.
  if (targetAt == item || (targetAt >= 0 && IsDescendantOf(nodes, targetAt, item))) return 0;
  SetUndoNameForTool(slot, kGroupToolId);
  RecordUndoStep(slot, kStepGroupTree, 0);
  // The array is fetched again after recording, so the moves do not rest on the earlier pointer.
  nodes = gWindowRecords[slot].project.groupNodes;
  // A copy, because MoveGroupNode relinks nodes while the parent found here is still needed to
  // pick a case.
  const GroupNode dragged = nodes[item];
  // A group node's item field leads to its first child, so the parent's item is the head of the
  // dragged node's sibling chain; -1 when it has no parent.
  const std::int32_t firstSibling = dragged.parent >= 0 ? nodes[dragged.parent].item : -1;
  // No node at the new row means the drop fell outside the rows; the node is then placed relative
  // to the first child of the current group.
  if (targetAt < 0) {
    MoveGroupNode(slot, item, nodes[top].item, 2);
  } else {
    const GroupNode& t = nodes[targetAt];
    bool targetGroup = t.kind == kNodeGroup || t.kind == kNodeGroup2;
    if (targetGroup) {
      MoveGroupNode(slot, item, targetAt, 1);
    } else if (dragged.parent >= 0 && targetAt == firstSibling) {
      MoveGroupNode(slot, item, targetAt, 1);
    } else if (firstSibling == item) {
      if (t.next == item) {
        MoveGroupNode(slot, item, targetAt, 2);
        // The target's next link is read again from the records because the first move may have
        // changed it.
        MoveGroupNode(slot, item, gWindowRecords[slot].project.groupNodes[targetAt].next, 2);
      } else {
        MoveGroupNode(slot, item, t.next, 2);
      }
    } else if (newRow < row) {
      MoveGroupNode(slot, item, targetAt, 0);
    } else {
      MoveGroupNode(slot, item, t.next, 2);
    }
  }
  const std::uint8_t* names = gWindowRecords[slot].undoNames;
  if (names) SetUndoMenuText(slot, names[kUndoName]);
  RefreshListPalette(kGroupsListPalette);
  // For a drop outside the rows this is -1, although the move was made.
  if (moved) *moved = targetAt;
  return 1;
}
