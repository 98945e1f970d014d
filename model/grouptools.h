// The group tree's list and marks: the rows of the tree below a project's current
// group (one per node that has a parent; the children of a collapsed group have none),
// the pick marks of its nodes, and moving, deleting and purging nodes with their undo
// steps. The Objects dialog and palette (ui/objectslist.h) and the Group, Ungroup,
// Extract and Dismantle tools (tools/edit/grouping.h) work on it; the model keeps it
// because undo, the pick list and the clipboard use it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/groups.h"
#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// The group tree as the model, the Objects list and the group tools walk it.
namespace grouptree {
inline constexpr std::int32_t kWalkLimit = 1 << 20;
bool ValidSlot(std::int16_t slot);
bool IsGroup(const GroupNode& n);
bool HasTree(std::int16_t slot);
GroupNode* Nodes(std::int16_t slot);
std::int32_t LastNode(std::int16_t slot);
bool ValidNode(std::int16_t slot, std::int32_t node);
// A group's children in list order.
std::vector<std::int32_t> Children(std::int16_t slot, std::int32_t group);
// Walks the rows below a group in list order; stops when the visitor answers true.
template <typename Visit>
bool WalkRows(std::int16_t slot, std::int32_t group, std::int16_t depth, std::int32_t* row, Visit& visit) {
  for (std::int32_t c : Children(slot, group)) {
    if (visit(c, depth, *row)) return true;
    ++*row;
    const GroupNode& n = Nodes(slot)[c];
    if (IsGroup(n) && !(n.flags & kNodeCollapsed) && depth < 1000 &&
        WalkRows(slot, c, static_cast<std::int16_t>(depth + 1), row, visit))
      return true;
  }
  return false;
}
}  // namespace grouptree

// Tool ids.
constexpr std::int16_t kGroupToolId = 300;
constexpr std::int16_t kUngroupToolId = 301;
constexpr std::int16_t kExtractToolId = 302;
constexpr std::int16_t kDismantleToolId = 303;

// Object flags of the 'OATR' attribute the list shows. The "hidden" column is the
// attribute's locked bit (the object stays drawn but is kept out of picking, as the
// Object Attributes dialog's "Locked" box sets it); the third is its not-snapable bit.
constexpr std::int16_t kObjectHiddenFlag = 8;
constexpr std::int16_t kObjectThirdFlag = 16;

// Rows below a top node (the current group).
std::int32_t CountGroupsListRows(std::int16_t slot, std::int32_t top);
// -1 when the node has no row.
std::int32_t RowOfNode(std::int16_t slot, std::int32_t top, std::int32_t node);
// -1 past the last row.
std::int32_t NodeAtRow(std::int16_t slot, std::int32_t top, std::int32_t row);
// 0 for the top node's children.
std::int16_t GroupNodeDepth(std::int16_t slot, std::int32_t top, std::int32_t node);
// The current group of the window's project, 0 (the root) when it has none.
std::int32_t CurrentGroupOf(std::int16_t slot);

// Marks: bit 0 of the nodes of picked objects and of picked groups with everything
// below them. Undo, redo, Edit commands and selection changes call it.
void MarkPickedGroupNodes(std::int16_t slot);
void UnmarkGroupNodes(std::int16_t slot);
void MarkPickEntryInGroupsList(std::int16_t slot, std::int16_t entry);
void SetGroupNodeMark(std::int16_t slot, std::int32_t node, std::int16_t on);

// Editing. flags bit 0: first of its siblings; bit 1: before the target among its
// siblings.
void MoveGroupNode(std::int16_t slot, std::int32_t node, std::int32_t target, std::int16_t flags);
// Deletes one node with its undo step (groups: a group-tree step; objects: a
// one-object step, the object deleted and erased); the steps recorded.
std::int32_t DeleteGroupNodeWithUndo(std::int16_t slot, std::int32_t node);
// The node and everything below it, children first; the steps recorded.
std::int32_t DeleteGroupSubtreeWithUndo(std::int16_t slot, std::int32_t node);
// Takes every empty group (one with a parent and no children) out of its sibling
// ring, but not the current or working group; the number removed.
std::int32_t PurgeEmptyGroups(std::int16_t slot);

