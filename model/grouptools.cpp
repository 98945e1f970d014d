#include "model/grouptools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "input/operands.h"
#include "input/picking.h"
#include "input/picklist.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/toolinput.h"
#include "model/toolsettings.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"

std::int16_t gGroupsListSelection = -1;

namespace {

constexpr std::int32_t kWalkLimit = 1 << 20;
constexpr std::int16_t kToolMessages = 128;
constexpr std::int16_t kObjectMessages = 133;
constexpr std::int16_t kTitles = 2048;
constexpr std::int32_t kQueryObjectDialog = 6005;

// Undo operation names (string list 256).
constexpr std::int16_t kNameGhostObject = 69;
constexpr std::int16_t kNameUnghostObject = 70;
constexpr std::int16_t kNameDelete = 72;
constexpr std::int16_t kNameDuplicate = 80;
constexpr std::int16_t kNameQuery = 81;
constexpr std::int16_t kNameSetAttributes = 168;

// Cached list pictures, and the two of this list of its own.
constexpr std::int16_t kPictureMarker = 2;
constexpr std::int16_t kPicturePlain = 3;
constexpr std::int16_t kPictureGhost = 4;
constexpr std::int16_t kHiddenPicture = 2110;
constexpr std::int16_t kThirdPicture = 2111;

// Objects dialog items.
enum : std::int16_t {
  kItemNew = 4,
  kItemDelete = 5,
  kItemEdit = 6,
  kItemTop = 7,
  kItemBottom = 8,
  kItemSort = 9,
  kItemLoad = 10,
  kItemList = 11,
  kItemPurge = 12,
  kItemCopy = 13,
  kItemObjectName = 15,
  kItemGroupName = 17,
};

struct ObjectsDialogState {
  DialogPtr dialog = nullptr;
  std::int16_t slot = -1;
  std::int32_t journalEnd = 0;
  Rect frame{};
  ControlHandle bar = nullptr;
};
ObjectsDialogState gObjects;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

bool IsGroup(const GroupNode& n) { return n.kind == kNodeGroup || n.kind == kNodeGroup2; }

bool HasTree(std::int16_t slot) {
  return ValidSlot(slot) && gWindowRecords[slot].project.groupNodes && gWindowRecords[slot].project.lastGroupNode &&
         *gWindowRecords[slot].project.lastGroupNode >= 0;
}

GroupNode* Nodes(std::int16_t slot) { return gWindowRecords[slot].project.groupNodes; }
std::int32_t LastNode(std::int16_t slot) { return *gWindowRecords[slot].project.lastGroupNode; }

bool ValidNode(std::int16_t slot, std::int32_t node) {
  return HasTree(slot) && node >= 0 && node <= LastNode(slot) && Nodes(slot)[node].kind != kNodeFree;
}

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

bool Alone(const GroupNode* nodes, std::int32_t i) { return nodes[i].next == i && nodes[i].previous == i; }

// Walks the rows below top in list order; stops when the visitor answers true.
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

std::int16_t ObjectFlags(const ObjectRecord* o) { return GetObjectAttributeShort(o, kTagObjectFlags); }

bool ObjectCanBePicked(std::int16_t slot, std::int32_t object) {
  WindowRecord& w = gWindowRecords[slot];
  std::int16_t reason = 0;
  if (!IsObjectPickable(slot, object, -1, &reason)) return false;
  const ObjectRecord* o = &w.project.objects[object];
  if (ObjectFlags(o) & (kObjectGhosted | kObjectHiddenFlag)) return false;
  return IsLayerPickable(w.layers, o->layer) != 0;
}

// Removes a pick entry and renumbers the links of the later entries.
void RemoveEntry(PickList* list, std::int16_t index) {
  if (!list || index < 0 || index > list->last) return;
  for (std::int16_t i = index; i < list->last; ++i) list->entries[i] = list->entries[i + 1];
  --list->last;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    PickEntry& e = list->entries[i];
    if (e.link == index)
      e.link = -1;
    else if (e.link > index)
      --e.link;
  }
}

std::int16_t FindEntry(const PickList* list, std::int16_t kind, std::int32_t object, std::int32_t node) {
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind != kind) continue;
    if (kind == kPickGroup ? e.subEntity == node : e.object == object) return i;
  }
  return -1;
}

std::vector<std::int32_t> ObjectsBelow(std::int16_t slot, std::int32_t node) {
  std::vector<std::int32_t> out;
  if (!ValidNode(slot, node)) return out;
  const GroupNode& n = Nodes(slot)[node];
  if (n.kind == kNodeObject) {
    out.push_back(n.item);
    return out;
  }
  for (std::int32_t c : Children(slot, node)) {
    std::vector<std::int32_t> more = ObjectsBelow(slot, c);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

void NodeName(std::int16_t slot, std::int32_t node, char* out) {
  out[0] = 0;
  const GroupNode& n = Nodes(slot)[node];
  std::int16_t status;
  if (n.kind == kNodeObject) {
    const ObjectRecord* o = &gWindowRecords[slot].project.objects[n.item];
    status = GetObjectName(o, o->ring, kTagName, out);
  } else {
    status = GetGroupName(slot, node, kTagName, out);
  }
  if (status == 0 && out[0]) return;
  std::snprintf(out, 96, "%s %s", GetIndCString(kTitles, 96),
                n.kind == kNodeObject ? std::string(GetIndCString(kTitles, 90)).c_str()
                                      : std::string(GetIndCString(kTitles, 91)).c_str());
}

void DrawLabel(std::int32_t h, std::int32_t v, const std::string& text) {
  unsigned char p[256];
  std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
  DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr);
  DrawString(p);
}

void Line(std::int32_t h1, std::int32_t v1, std::int32_t h2, std::int32_t v2) {
  DrawingHooks.MoveTo(gCurrentPortDC, h1, v1, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, h2, v2);
}

// A picture of this list that is not among the cached ones, centred on the point.
void DrawListPicture(std::int16_t id, std::int32_t h, std::int32_t v) {
  static PicHandle pictures[2] = {};
  PicHandle& picture = pictures[id == kHiddenPicture ? 0 : 1];
  if (!picture) picture = GetPicture(id);
  if (!picture) return;
  Rect frame = GetPictureFrame(picture);
  std::int32_t width = frame.right - frame.left;
  std::int32_t height = frame.bottom - frame.top;
  Rect r{h - width / 2, v - height / 2, 0, 0};
  r.right = r.left + width;
  r.bottom = r.top + height;
  DrawPicture(picture, &r);
}

std::int32_t EvenRight(std::int32_t right) { return (right & 1) ? right - 1 : right; }

void InvalidateIn(WindowPtr window, const Rect& r) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  InvalRect(&r);
  SetPort(saved);
}

void InvalidateLists(std::int16_t slot) {
  if (slot == gCurrentWindow) {
    if (WindowPtr palette = ListPaletteWindow(kGroupsListPalette)) {
      Rect port{};
      GetPortRect(&port, palette);
      port.top += kPaletteTitleHeight;
      InvalidateIn(palette, port);
    }
  }
  if (gObjects.dialog && gObjects.slot == slot) InvalidateIn(gObjects.dialog, gObjects.frame);
}

void SetUndoText(std::int16_t slot) {
  const std::uint8_t* names = gWindowRecords[slot].undoNames;
  if (names) SetUndoMenuText(slot, names[kUndoName]);
}

// The parent a member of the Group tool counts with: a member that is the only
// child of its group stands for that group (which the tool removes once empty),
// up to the current group.
std::int32_t EffectiveParent(std::int16_t slot, std::int32_t node, std::int32_t current) {
  const GroupNode* nodes = Nodes(slot);
  std::int32_t n = node;
  for (std::int32_t steps = 0; steps < kWalkLimit; ++steps) {
    std::int32_t p = nodes[n].parent;
    if (p < 0 || p == current || nodes[p].parent < 0 || !Alone(nodes, n)) return p;
    n = p;
  }
  return nodes[node].parent;
}

// Takes a node out of its ring and puts it at the end of another group, keeping its
// flags and attributes.
void MoveNodeInto(std::int16_t slot, std::int32_t node, std::uint8_t kind, std::int32_t parent) {
  GroupNode* nodes = Nodes(slot);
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
    if (list->entries[i].kind == kind) return true;
  return false;
}

std::int16_t CountObjectsAndGroups(const PickList* list) {
  std::int16_t n = 0;
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (list->entries[i].kind == kPickObject || list->entries[i].kind == kPickGroup) ++n;
  return n;
}

// --- the Objects dialog ----------------------------------------------------------------------

std::int32_t SelectedNode() {
  if (gGroupsListSelection < 0 || !HasTree(gObjects.slot)) return -1;
  return NodeAtRow(gObjects.slot, CurrentGroupOf(gObjects.slot), gGroupsListSelection);
}

void SelectNode(std::int32_t node) {
  gGroupsListSelection =
      node >= 0 ? static_cast<std::int16_t>(RowOfNode(gObjects.slot, CurrentGroupOf(gObjects.slot), node)) : -1;
}

void UpdateObjectsScroll() {
  if (!gObjects.bar) return;
  std::int32_t maximum =
      CountGroupsListRows(gObjects.slot, CurrentGroupOf(gObjects.slot)) - VisibleListRows(gObjects.frame);
  SetControlMaximum(gObjects.bar, static_cast<std::int16_t>(std::clamp<std::int32_t>(maximum, 0, 32767)));
}

void AfterObjectsChange() {
  UpdateObjectsScroll();
  EnableObjectsDialogItems(gObjects.slot, gObjects.dialog, gGroupsListSelection);
  InvalidateIn(gObjects.dialog, gObjects.frame);
  InvalidateDialogItem(gObjects.dialog, kItemList);
}

void ObjectsListScroll(ControlHandle bar, std::int16_t part) {
  std::int32_t rows = std::max<std::int32_t>(1, TrackingListRows(gObjects.frame));
  std::int32_t delta = part == inUpButton ? -1 : part == inDownButton ? 1 : part == inPageUp ? -rows
                       : part == inPageDown                         ? rows
                                                                    : 0;
  if (!delta) return;
  std::int32_t value = std::clamp<std::int32_t>(GetControlValue(bar) + delta, GetControlMinimum(bar),
                                                GetControlMaximum(bar));
  if (value == GetControlValue(bar)) return;
  SetControlValue(bar, static_cast<std::int16_t>(value));
  ObjectsListUserItem(gObjects.dialog, kItemList);
}

void DialogCommand(DialogPtr dialog, std::int16_t item) {
  const std::int16_t slot = gObjects.slot;
  if (!HasTree(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  std::int32_t node = SelectedNode();
  std::int32_t current = CurrentGroupOf(slot);
  switch (item) {
    case kItemNew: {
      if (GrowGroupNodes(slot, 1)) {
        ReportMemoryError(kPartGroupNodes, LastNode(slot));
        break;
      }
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      std::int32_t added = ++*w.project.lastGroupNode;
      InsertGroupNode(slot, Nodes(slot), added, kNodeGroup2, current, -1, -1, 0);
      NameGroupNode(slot, added, nullptr, 0);
      SelectNode(added);
      break;
    }
    case kItemDelete: {
      if (node < 0) break;
      SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDelete));
      std::int32_t steps = DeleteGroupSubtreeWithUndo(slot, node);
      if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
      if (steps) SetUndoText(slot);
      gGroupsListSelection = -1;
      break;
    }
    case kItemEdit:
      if (node >= 0 && Nodes(slot)[node].kind == kNodeObject) {
        SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameQuery));
        gQueryObject = Nodes(slot)[node].item;
        RunDialog(kQueryObjectDialog);
        SetPort(dialog);
      }
      break;
    case kItemTop:
    case kItemBottom: {
      if (node < 0) break;
      const GroupNode& n = Nodes(slot)[node];
      if (n.parent < 0) break;
      std::int32_t firstSibling = Nodes(slot)[n.parent].item;
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      if (item == kItemTop)
        MoveGroupNode(slot, node, firstSibling, 3);
      else
        MoveGroupNode(slot, node, firstSibling == node ? Nodes(slot)[node].next : firstSibling, 2);
      SelectNode(node);
      break;
    }
    case kItemSort:
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      SortGroupByName(slot, Nodes(slot), current);
      SelectNode(node);
      break;
    case kItemPurge:
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      if (PurgeEmptyGroups(slot) == 0) DiscardLastUndoStep(slot);
      gGroupsListSelection = -1;
      break;
    case kItemCopy: {
      if (node < 0) break;
      std::int32_t parent = Nodes(slot)[node].parent;
      std::int32_t lastObject = *w.project.lastObject;
      SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDuplicate));
      RecordUndoStep(slot, kStepGroupTree, 0);
      std::int32_t steps = 1;
      CopyGroupSubtree(slot, node, slot, slot, parent, -1);
      for (std::int32_t o = lastObject + 1; o <= *gWindowRecords[slot].project.lastObject; ++o) {
        if (!ObjectSlotInUse(&gWindowRecords[slot].project.objects[o])) continue;
        if (RecordUndoStep(slot, kStepCreated, o)) ++steps;
        DrawNewObjectInViews(slot, o);
      }
      if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
      break;
    }
    case kItemLoad:
    default:
      return;
  }
  SetPort(dialog);
  AfterObjectsChange();
}

void EndObjectsDialog(DialogPtr dialog, std::int16_t item) {
  const std::int16_t slot = gObjects.slot;
  if (item == ok) {
    char text[256];
    GetDialogText(dialog, kItemObjectName, text);
    text[kNameSize - 1] = 0;
    if (text[0]) std::strcpy(gDefaultObjectName, text);
    GetDialogText(dialog, kItemGroupName, text);
    text[kNameSize - 1] = 0;
    if (text[0]) std::strcpy(gDefaultGroupName, text);
    if (ValidSlot(slot)) SetProjectModified(&gWindowRecords[slot]);
  } else if (ValidSlot(slot) && gWindowRecords[slot].journalEnd) {
    WindowRecord& w = gWindowRecords[slot];
    for (std::int32_t guard = 0; guard < kWalkLimit && *w.journalEnd > gObjects.journalEnd; ++guard) {
      std::int32_t before = *w.journalEnd;
      UndoLastStep(slot, w.journal, w.journalEnd, w.journalNewest, 1);
      if (*w.journalEnd >= before) break;
    }
    MarkPickedGroupNodes(slot);
    SetUndoText(slot);
    ClearRedoJournal();
  }
  gObjects.dialog = nullptr;
  gObjects.bar = nullptr;
  std::int16_t level = GetDialogLevel(dialog);
  SetDialogResult(level >= 0 ? level : gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Row arithmetic

std::int32_t CurrentGroupOf(std::int16_t slot) {
  if (!ValidSlot(slot) || !gWindowRecords[slot].project.currentGroup) return 0;
  std::int32_t g = *gWindowRecords[slot].project.currentGroup;
  return ValidNode(slot, g) ? g : 0;
}

std::int32_t CountGroupsListRows(std::int16_t slot, std::int32_t top) {
  if (!HasTree(slot)) return 0;
  std::int32_t row = 0;
  auto none = [](std::int32_t, std::int16_t, std::int32_t) { return false; };
  WalkRows(slot, top, 0, &row, none);
  return row;
}

std::int32_t RowOfNode(std::int16_t slot, std::int32_t top, std::int32_t node) {
  if (!HasTree(slot)) return -1;
  std::int32_t row = 0;
  std::int32_t found = -1;
  auto visit = [&](std::int32_t n, std::int16_t, std::int32_t r) {
    if (n != node) return false;
    found = r;
    return true;
  };
  WalkRows(slot, top, 0, &row, visit);
  return found;
}

std::int32_t NodeAtRow(std::int16_t slot, std::int32_t top, std::int32_t row) {
  if (!HasTree(slot) || row < 0) return -1;
  std::int32_t counter = 0;
  std::int32_t found = -1;
  auto visit = [&](std::int32_t n, std::int16_t, std::int32_t r) {
    if (r != row) return false;
    found = n;
    return true;
  };
  WalkRows(slot, top, 0, &counter, visit);
  return found;
}

std::int16_t GroupNodeDepth(std::int16_t slot, std::int32_t top, std::int32_t node) {
  if (!ValidNode(slot, node)) return 0;
  const GroupNode* nodes = Nodes(slot);
  std::int16_t depth = 0;
  std::int32_t p = nodes[node].parent;
  for (std::int32_t steps = 0; p >= 0 && p != top && steps < kWalkLimit; ++steps) {
    ++depth;
    p = nodes[p].parent;
  }
  return depth;
}

// ---------------------------------------------------------------------------------------------
// Tools

std::int16_t GroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y) {
  if (!HasTree(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  PickList* list = w.pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    std::int16_t kind = list->entries[i].kind;
    if (kind != kPickObject && kind != kPickGroup) {
      ClearPickList(slot, list, 1);
      ShowError(kToolMessages, 24);
      return 0;
    }
  }
  if (CountObjectsAndGroups(list) < 2) {
    std::int16_t picked = PickTwoOperands(slot, x, y, kPickGroup);
    if (picked < 0) return 0;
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
    else if (e.kind == kPickObject && e.link < 0 && e.object >= 0 && e.object <= *w.project.lastObject)
      node = w.project.objects[e.object].groupNode;
    if (!ValidNode(slot, node) || Nodes(slot)[node].parent < 0) continue;
    if (std::find(members.begin(), members.end(), node) == members.end()) members.push_back(node);
  }
  const std::int32_t current = CurrentGroupOf(slot);
  bool same = members.size() >= 2;
  std::int32_t parent = same ? EffectiveParent(slot, members[0], current) : -1;
  for (std::int32_t m : members) same = same && EffectiveParent(slot, m, current) == parent;
  // A member that holds another member would be moved into itself.
  for (std::int32_t a : members)
    for (std::int32_t b : members) same = same && !IsDescendantOf(Nodes(slot), a, b);
  if (same) {
    RecordUndoStep(slot, kStepGroupTree, 0);
    if (GrowGroupNodes(slot, 1)) {
      DiscardLastUndoStep(slot);
      ReportMemoryError(kPartGroupNodes, LastNode(slot));
    } else {
      std::int32_t group = ++*gWindowRecords[slot].project.lastGroupNode;
      InsertGroupNode(slot, Nodes(slot), group, kNodeGroup2, current, -1, -1, 0);
      NameGroupNode(slot, group, nullptr, 0);
      for (std::int32_t m : members) {
        GroupNode* nodes = Nodes(slot);
        std::int32_t old = nodes[m].parent;
        bool emptied = Alone(nodes, m) && old >= 0 && old != current && nodes[old].parent >= 0;
        MoveNodeInto(slot, m, nodes[m].kind == kNodeObject ? kNodeObject : kNodeGroup, group);
        if (emptied && Nodes(slot)[old].kind != kNodeFree && Nodes(slot)[old].item < 0)
          RemoveGroupNode(Nodes(slot), old);
      }
      RefreshListPalette(kGroupsListPalette);
    }
  }
  FinishTool(slot);
  return same ? 1 : 0;
}

std::int16_t UngroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y) {
  if (!HasTree(slot)) return 0;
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
    if (!ValidNode(slot, g)) continue;
    GroupNode* nodes = Nodes(slot);
    if (!IsGroup(nodes[g]) || nodes[g].parent < 0 || nodes[g].item < 0) continue;
    const std::int32_t parent = nodes[g].parent;
    std::vector<std::int32_t> children = Children(slot, g);
    for (std::int32_t c : children) {
      if (nodes[c].kind == kNodeGroup) nodes[c].kind = kNodeGroup2;
      nodes[c].parent = parent;
    }
    const std::int32_t first = nodes[g].item;
    if (Alone(nodes, g)) {
      nodes[parent].item = first;
    } else {
      // The children's ring goes where the group was, from its second child round
      // to its first.
      std::int32_t previous = nodes[g].previous;
      std::int32_t next = nodes[g].next;
      std::int32_t second = nodes[first].next;
      nodes[previous].next = second;
      nodes[second].previous = previous;
      nodes[first].next = next;
      nodes[next].previous = first;
      if (nodes[parent].item == g) nodes[parent].item = second;
    }
    nodes[g].item = -1;
    FreeGroupNode(&nodes[g]);
  }
  FinishTool(slot);
  RefreshListPalette(kGroupsListPalette);
  return 1;
}

std::int16_t ExtractFromGroups(std::int16_t slot, std::int16_t kind, std::int32_t x, std::int32_t y) {
  if (!HasTree(slot)) return 0;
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
  std::int32_t steps = 1;
  std::int32_t moved = 0;
  const std::int32_t current = CurrentGroupOf(slot);
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry e = list->entries[i];
    if (e.kind != kPickObject || e.object < 0 || e.object > *gWindowRecords[slot].project.lastObject) continue;
    std::int32_t node = gWindowRecords[slot].project.objects[e.object].groupNode;
    if (!ValidNode(slot, node) || Nodes(slot)[node].parent == current) continue;
    if (GrowGroupNodes(slot, 1)) {
      ReportMemoryError(kPartGroupNodes, LastNode(slot));
      break;
    }
    if (RecordUndoStep(slot, kStepObjectChanged, e.object)) ++steps;
    std::int32_t added = ++*gWindowRecords[slot].project.lastGroupNode;
    InsertGroupNode(slot, Nodes(slot), added, kNodeObject, current, e.object, -1, 0);
    RemoveGroupNode(Nodes(slot), node);
    ++moved;
  }
  if (moved)
    RecordUndoStep(slot, kStepCompound, steps);
  else
    DiscardLastUndoStep(slot);
  FinishTool(slot);
  RefreshListPalette(kGroupsListPalette);
  return moved ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Marks

void SetGroupNodeMark(std::int16_t slot, std::int32_t node, std::int16_t on) {
  if (!ValidNode(slot, node)) return;
  std::uint8_t& flags = Nodes(slot)[node].flags;
  std::uint8_t before = flags;
  flags = static_cast<std::uint8_t>(on ? flags | kNodePicked : flags & ~kNodePicked);
  if (flags != before) RedrawGroupsListNode(slot, node);
}

void UnmarkGroupNodes(std::int16_t slot) {
  if (!HasTree(slot)) return;
  for (std::int32_t i = 0; i <= LastNode(slot); ++i)
    if (Nodes(slot)[i].kind != kNodeFree && (Nodes(slot)[i].flags & kNodePicked)) SetGroupNodeMark(slot, i, 0);
}

void MarkPickEntryInGroupsList(std::int16_t slot, std::int16_t entry) {
  if (!HasTree(slot)) return;
  const PickList* list = gWindowRecords[slot].pickList;
  if (!list || entry < 0 || entry > list->last) return;
  const PickEntry& e = list->entries[entry];
  const ProjectModel& p = gWindowRecords[slot].project;
  if (e.kind == kPickObject && e.object >= 0 && e.object <= *p.lastObject) {
    SetGroupNodeMark(slot, p.objects[e.object].groupNode, 1);
  } else if (e.kind == kPickGroup && ValidNode(slot, e.subEntity)) {
    std::vector<std::int32_t> stack{e.subEntity};
    while (!stack.empty() && stack.size() < static_cast<std::size_t>(kWalkLimit)) {
      std::int32_t n = stack.back();
      stack.pop_back();
      SetGroupNodeMark(slot, n, 1);
      for (std::int32_t c : Children(slot, n)) stack.push_back(c);
    }
  }
}

void MarkPickedGroupNodes(std::int16_t slot) {
  if (!HasTree(slot)) return;
  UnmarkGroupNodes(slot);
  const PickList* list = gWindowRecords[slot].pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) MarkPickEntryInGroupsList(slot, i);
}

// ---------------------------------------------------------------------------------------------
// Editing

void MoveGroupNode(std::int16_t slot, std::int32_t node, std::int32_t target, std::int16_t flags) {
  if (node == target || !ValidNode(slot, node) || Nodes(slot)[node].parent < 0) return;
  GroupNode* nodes = Nodes(slot);
  const std::int16_t insert = (flags & 1) ? kInsertAsFirst : 0;
  const GroupNode keep = nodes[node];
  auto put = [&](std::int32_t parent, std::int32_t before) {
    UnlinkGroupNode(nodes, node);
    // Inserting before a node that the unlinking left first in the ring keeps the order.
    InsertGroupNode(slot, nodes, node, keep.kind, parent, keep.item, before, insert);
    nodes[node].flags = keep.flags;
    nodes[node].ring = keep.ring;
  };
  if (target == -1) {
    put(CurrentGroupOf(slot), -1);
  } else {
    if (!ValidNode(slot, target) || IsDescendantOf(nodes, target, node)) return;
    const GroupNode& t = nodes[target];
    if (t.parent < 0 && !IsGroup(t)) return;
    if (IsGroup(t) || t.parent != keep.parent) {
      if (t.kind == kNodeObject || (flags & 2)) {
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

std::int32_t DeleteGroupNodeWithUndo(std::int16_t slot, std::int32_t node) {
  if (!ValidNode(slot, node) || Nodes(slot)[node].parent < 0) return 0;
  const GroupNode n = Nodes(slot)[node];
  if (n.kind == kNodeObject) {
    std::int32_t steps = RecordUndoStep(slot, kStepObjectRemoved, n.item) ? 1 : 0;
    UnlinkGroupNode(Nodes(slot), node);
    gWindowRecords[slot].project.objects[n.item].groupNode = -1;
    DeleteObject(slot, n.item, 1);
    return steps;
  }
  std::int32_t steps = RecordUndoStep(slot, kStepGroupTree, 0) ? 1 : 0;
  UnlinkGroupNode(Nodes(slot), node);
  return steps;
}

std::int32_t DeleteGroupSubtreeWithUndo(std::int16_t slot, std::int32_t node) {
  if (!ValidNode(slot, node)) return 0;
  std::int32_t steps = 0;
  if (IsGroup(Nodes(slot)[node]))
    for (std::int32_t c : Children(slot, node)) steps += DeleteGroupSubtreeWithUndo(slot, c);
  steps += DeleteGroupNodeWithUndo(slot, node);
  return steps;
}

void DeleteGroupNodeFromPalette(std::int16_t slot, std::int32_t node, const Rect* list, WindowPtr,
                                ControlHandle scrollBar) {
  if (!ValidNode(slot, node)) return;
  SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDelete));
  std::int32_t steps = DeleteGroupSubtreeWithUndo(slot, node);
  if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
  if (steps) SetUndoText(slot);
  SetProjectModified(&gWindowRecords[slot]);
  UpdateListPaletteScroll(kGroupsListPalette, list, scrollBar);
}

std::int32_t PurgeEmptyGroups(std::int16_t slot) {
  if (!HasTree(slot)) return 0;
  const ProjectModel& p = gWindowRecords[slot].project;
  std::int32_t current = p.currentGroup ? *p.currentGroup : 0;
  std::int32_t working = p.workingGroup ? *p.workingGroup : 0;
  std::int32_t removed = 0;
  // A group left empty by the purge goes in a later pass.
  for (bool again = true; again;) {
    again = false;
    for (std::int32_t i = 0; i <= LastNode(slot); ++i) {
      GroupNode* nodes = Nodes(slot);
      if (!IsGroup(nodes[i]) || nodes[i].parent < 0 || nodes[i].item >= 0 || i == current || i == working) continue;
      UnlinkGroupNode(nodes, i);
      ++removed;
      again = true;
    }
  }
  if (removed) SetProjectModified(&gWindowRecords[slot]);
  return removed;
}

// ---------------------------------------------------------------------------------------------
// Picking from the list

std::int16_t GroupObjectsPickable(std::int16_t slot, std::int32_t node, std::int16_t* code) {
  for (std::int32_t o : ObjectsBelow(slot, node)) {
    if (ObjectCanBePicked(slot, o)) continue;
    if (code) *code = gWindowRecords[slot].project.objects[o].symbol ? 68 : 43;
    return 0;
  }
  return 1;
}

std::int16_t TogglePickedObject(std::int16_t slot, std::int32_t object) {
  WindowRecord& w = gWindowRecords[slot];
  PickList* list = w.pickList;
  if (!list) return -1;
  std::int16_t at = FindEntry(list, kPickObject, object, -1);
  if (at >= 0) {
    RemoveEntry(list, at);
    RedrawObjectInViews(slot, object, 0);
    return 0;
  }
  if (!ObjectCanBePicked(slot, object)) {
    if (w.project.objects[object].symbol) ShowError(kObjectMessages, 69);
    return -1;
  }
  std::int16_t index = -1;
  if (AddToPickList(slot, list, -1, -1, -1, -1, kPickObject, object, -1, &index) != 1) return -1;
  DrawPickList(slot, list, kHighlightColor, 0);
  return 1;
}

std::int16_t TogglePickedGroupObjects(std::int16_t slot, std::int32_t node) {
  PickList* list = gWindowRecords[slot].pickList;
  if (!list) return -1;
  std::vector<std::int32_t> objects = ObjectsBelow(slot, node);
  std::int16_t at = FindEntry(list, kPickGroup, -1, node);
  if (at >= 0) {
    for (std::int16_t i = list->last; i >= 0; --i) {
      const PickEntry& e = list->entries[i];
      if (e.kind == kPickObject && (e.link == at || std::find(objects.begin(), objects.end(), e.object) != objects.end()))
        RemoveEntry(list, i);
    }
    at = FindEntry(list, kPickGroup, -1, node);
    RemoveEntry(list, at);
    for (std::int32_t o : objects) RedrawObjectInViews(slot, o, 0);
    return 0;
  }
  std::int16_t group = -1;
  if (AddToPickList(slot, list, -1, -1, -1, -1, kPickGroup, -1, node, &group) != 1) return -1;
  group = list->last;
  for (std::int32_t o : objects) {
    std::int16_t index = -1;
    std::int16_t added = AddToPickList(slot, list, -1, -1, -1, -1, kPickObject, o, -1, &index);
    if (added == 0 && index < 0) break;
    list->entries[added == 1 ? list->last : index].link = group;
  }
  DrawPickList(slot, list, kHighlightColor, 0);
  return 1;
}

std::int16_t GroupHasPickedObject(std::int16_t slot, std::int32_t node) {
  const PickList* list = gWindowRecords[slot].pickList;
  for (std::int32_t o : ObjectsBelow(slot, node))
    if (FindEntry(list, kPickObject, o, -1) >= 0) return 1;
  return 0;
}

void DropUnpickedGroupEntries(std::int16_t slot) {
  PickList* list = gWindowRecords[slot].pickList;
  for (std::int16_t i = list ? list->last : -1; i >= 0; --i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kPickGroup && !GroupHasPickedObject(slot, e.subEntity)) RemoveEntry(list, i);
  }
}

void PickFromGroupsList(std::int16_t slot, std::int32_t node) {
  if (!ValidNode(slot, node)) return;
  const GroupNode& n = Nodes(slot)[node];
  std::int16_t result;
  if (n.kind == kNodeObject) {
    result = TogglePickedObject(slot, n.item);
  } else {
    std::int16_t code = 43;
    if (!GroupObjectsPickable(slot, node, &code)) {
      ShowError(kObjectMessages, code);
      return;
    }
    result = TogglePickedGroupObjects(slot, node);
  }
  if (result == 0) DropUnpickedGroupEntries(slot);
  UpdateSelectionMenuItems();
  MarkPickedGroupNodes(slot);
}

std::int16_t ToggleObjectFlagFromList(std::int16_t slot, std::int32_t node, std::int16_t column, std::int16_t value) {
  if (!ValidNode(slot, node) || Nodes(slot)[node].kind != kNodeObject) return 0;
  const std::int32_t object = Nodes(slot)[node].item;
  std::int16_t bit = column == kGroupsColumnGhosted ? kObjectGhosted
                     : column == kGroupsColumnHidden ? kObjectHiddenFlag
                     : column == kGroupsColumnThird  ? kObjectThirdFlag
                                                     : 0;
  if (!bit) return 0;
  ObjectRecord* o = &gWindowRecords[slot].project.objects[object];
  bool on = (ObjectFlags(o) & bit) != 0;
  bool set = value == -1 ? !on : value != 0;
  std::int16_t name = bit == kObjectGhosted ? (set ? kNameGhostObject : kNameUnghostObject) : kNameSetAttributes;
  SetUndoNameForTool(slot, static_cast<std::int16_t>(-name));
  std::int16_t recorded = RecordUndoStep(slot, kStepObjectChanged, object);
  o = &gWindowRecords[slot].project.objects[object];
  SetObjectFlags(o, set ? 1 : 0, bit);
  if (bit != kObjectThirdFlag) {
    RedrawObjectInViews(slot, object, 2);
    DropGhostedFromPickList(slot, gWindowRecords[slot].pickList);
  }
  SetProjectModified(&gWindowRecords[slot]);
  RedrawGroupsListNode(slot, node);
  return recorded;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void RedrawGroupsListNode(std::int16_t slot, std::int32_t) { InvalidateLists(slot); }

void InvertGroupsListRow(WindowPtr window, const Rect* list, std::int32_t row, std::int32_t first) {
  if (!window || !list || row < first) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect r{list->left + 12, list->top + kListHeaderHeight + kListRowHeight * (row - first) + 1,
         EvenRight(list->right) - 52, 0};
  r.bottom = r.top + kListRowHeight - 1;
  if (r.bottom <= list->bottom) win32::InvertRect(gCurrentPortDC, &r);
  SetPort(saved);
}

void InvertSubtreeRows(WindowPtr window, std::int16_t slot, std::int32_t node, const Rect* list, std::int32_t first) {
  std::int32_t top = CurrentGroupOf(slot);
  std::int32_t row = RowOfNode(slot, top, node);
  if (row < 0) return;
  InvertGroupsListRow(window, list, row, first);
  const GroupNode& n = Nodes(slot)[node];
  if (!IsGroup(n) || (n.flags & kNodeCollapsed)) return;
  for (std::int32_t c : Children(slot, node)) InvertSubtreeRows(window, slot, c, list, first);
}

void DrawGroupsListRow(WindowPtr window, std::int16_t slot, std::int32_t node, std::int16_t depth, std::int32_t row,
                       std::int32_t first, const Rect* list) {
  if (row < first || !window || !list) return;
  const GroupNode& n = Nodes(slot)[node];
  const std::int32_t l = list->left;
  const std::int32_t r = EvenRight(list->right);
  const std::int32_t y = list->top + kListHeaderHeight + kListRowHeight * (row - first);
  if (y + kListRowHeight > list->bottom + kListRowHeight) return;
  if (IsGroup(n)) {
    std::int32_t x = l + 7 + 12 * depth;
    if (n.flags & kNodeCollapsed) {
      for (int i = 0; i < 4; ++i) Line(x - 2 + i, y + 2 + i, x - 2 + i, y + 9 - i);
    } else {
      for (int i = 0; i < 4; ++i) Line(x - 3 + i, y + 4 + i, x + 3 - i, y + 4 + i);
    }
  }
  char name[128];
  NodeName(slot, node, name);
  std::string text = name;
  const std::int32_t x = l + 15 + 12 * depth;
  unsigned char p[256];
  for (;;) {
    std::size_t len = std::min<std::size_t>(text.size(), 255);
    p[0] = static_cast<unsigned char>(len);
    std::memcpy(p + 1, text.data(), len);
    if (text.size() <= 1 || x + StringWidth(p) < r - 52) break;
    text.pop_back();
    text.back() = '.';
  }
  DrawLabel(x, y + 10, text);
  if (n.flags & kNodePicked) DrawCachedPicture(window, kPictureMarker, static_cast<std::int16_t>(l + 6),
                                               static_cast<std::int16_t>(y + 6));
  if (n.kind == kNodeObject) {
    std::int16_t flags = ObjectFlags(&gWindowRecords[slot].project.objects[n.item]);
    DrawCachedPicture(window, (flags & kObjectGhosted) ? kPictureGhost : kPicturePlain,
                      static_cast<std::int16_t>(r - 46), static_cast<std::int16_t>(y + 6));
    if (flags & kObjectHiddenFlag) DrawListPicture(kHiddenPicture, r - 34, y + 6);
    if (!(flags & kObjectThirdFlag)) DrawListPicture(kThirdPicture, r - 22, y + 6);
  }
}

void DrawGroupsListSubtree(WindowPtr window, std::int16_t slot, std::int32_t node, std::int16_t depth,
                           std::int32_t* row, std::int32_t first, std::int32_t rows, const Rect* list) {
  auto visit = [&](std::int32_t n, std::int16_t d, std::int32_t r) {
    if (r - first >= rows) return true;
    DrawGroupsListRow(window, slot, n, static_cast<std::int16_t>(depth + d), r, first, list);
    return false;
  };
  WalkRows(slot, node, 0, row, visit);
}

void DrawGroupsPalette(WindowPtr window, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int16_t withHeader, ControlHandle scrollBar) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  SavedTextStyle style;
  SavePortTextStyle(window, &style);
  right = EvenRight(right);
  if (withHeader) {
    DrawCachedPicture(window, kPictureMarker, static_cast<std::int16_t>(left + 6), static_cast<std::int16_t>(top + 17));
    DrawCachedPicture(window, kPictureGhost, static_cast<std::int16_t>(right - 46), static_cast<std::int16_t>(top + 17));
    DrawListPicture(kHiddenPicture, right - 34, top + 18);
    DrawListPicture(kThirdPicture, right - 22, top + 17);
    DrawLabel(left + 15, top + 21, GetIndCString(kTitles, 97));
    Line(left, top + 23, right - 16, top + 23);
  }
  std::int16_t slot = gCurrentWindow;
  if (HasTree(slot)) {
    Rect list{left, top, right, bottom};
    std::int32_t rows = (bottom - top - 26) / kListRowHeight;
    std::int32_t first = scrollBar ? GetControlValue(scrollBar) : 0;
    std::int32_t row = 0;
    DrawGroupsListSubtree(window, slot, CurrentGroupOf(slot), 0, &row, first, rows, &list);
  }
  for (std::int32_t x : {left + 12, right - 28, right - 40, right - 52}) Line(x, top + 11, x, bottom);
  RestorePortTextStyle(&style);
  SetPort(saved);
}

// ---------------------------------------------------------------------------------------------
// Clicks

std::int32_t ClickGroupsList(WindowPtr window, std::int16_t slot, const Rect* list, Point point,
                             ControlHandle scrollBar, std::int16_t inPalette, std::int16_t* column) {
  if (column) *column = 0;
  if (!list || !HasTree(slot)) return -1;
  const std::int32_t left = list->left;
  const std::int32_t bar = EvenRight(list->right) - 14;
  const std::int32_t x = point.h;
  std::int16_t col = x < left ? 0
                     : x < left + 11 ? kGroupsColumnMark
                     : x < bar - 36  ? kGroupsColumnName
                     : x < bar - 24  ? kGroupsColumnGhosted
                     : x < bar - 12  ? kGroupsColumnHidden
                     : x < bar       ? kGroupsColumnThird
                                     : 0;
  if (column) *column = col;
  const bool header = point.v < list->top + kListHeaderHeight;
  const bool option = KeyMapShows(kKeyMapOption);
  const std::int32_t top = CurrentGroupOf(slot);
  const std::int16_t first = scrollBar ? GetControlValue(scrollBar) : 0;
  if (inPalette && ((header && col == kGroupsColumnName) || (option && !(header && col >= kGroupsColumnGhosted)))) {
    CommitPaletteNameEdit(-1);
    RunPaletteDialog(kGroupsListPalette, 1, 3006);
    RefreshListPalette(kGroupsListPalette);
    return -1;
  }
  if (header) {
    if (col < kGroupsColumnGhosted) return -1;
    // Header flag columns: every object node, the opposite of the first listed
    // object's value with the option modifier, else each toggled.
    std::int16_t value = -1;
    if (option) {
      for (std::int32_t r = 0;; ++r) {
        std::int32_t n = NodeAtRow(slot, top, r);
        if (n < 0) break;
        if (Nodes(slot)[n].kind != kNodeObject) continue;
        std::int16_t bit = col == kGroupsColumnGhosted ? kObjectGhosted
                           : col == kGroupsColumnHidden ? kObjectHiddenFlag
                                                        : kObjectThirdFlag;
        value = (ObjectFlags(&gWindowRecords[slot].project.objects[Nodes(slot)[n].item]) & bit) ? 0 : 1;
        break;
      }
    }
    std::int32_t steps = 0;
    for (std::int32_t i = 0; i <= LastNode(slot); ++i)
      if (Nodes(slot)[i].kind == kNodeObject && Nodes(slot)[i].parent >= 0)
        steps += ToggleObjectFlagFromList(slot, i, col, value);
    if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
    if (steps) SetUndoText(slot);
    InvalidateLists(slot);
    return -1;
  }
  std::int32_t row = (point.v - list->top - kListHeaderHeight) / kListRowHeight + first;
  std::int32_t node = NodeAtRow(slot, top, row);
  if (node < 0) {
    if (inPalette && col == kGroupsColumnName)
      ClickListPalette(point, kGroupsListPalette, list, -2, 14, first, window, scrollBar);
    return -1;
  }
  const GroupNode& n = Nodes(slot)[node];
  const std::int16_t depth = GroupNodeDepth(slot, top, node);
  switch (col) {
    case kGroupsColumnName: {
      const std::int32_t nameLeft = left + 26 + 12 * depth;
      if (x >= nameLeft && x < bar - 38) {
        if (n.kind == kNodeObject && gClickCount >= 2) {
          CommitPaletteNameEdit(-1);
          SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameQuery));
          gQueryObject = n.item;
          RunDialog(kQueryObjectDialog);
        } else if (inPalette) {
          ClickListPalette(point, kGroupsListPalette, list, node, 14, first, window, scrollBar);
        }
      } else if (x >= nameLeft - 12 && x < nameLeft && IsGroup(n)) {
        bool collapse = !(n.flags & kNodeCollapsed);
        std::vector<std::int32_t> stack{node};
        bool all = KeyMapShows(kKeyMapShift);
        while (!stack.empty()) {
          std::int32_t g = stack.back();
          stack.pop_back();
          GroupNode& target = Nodes(slot)[g];
          target.flags = static_cast<std::uint8_t>(collapse ? target.flags | kNodeCollapsed
                                                            : target.flags & ~kNodeCollapsed);
          if (!all) break;
          for (std::int32_t c : Children(slot, g))
            if (IsGroup(Nodes(slot)[c])) stack.push_back(c);
        }
        if (inPalette) RefreshListPalette(kGroupsListPalette);
        InvalidateLists(slot);
      }
      break;
    }
    case kGroupsColumnMark:
      if (inPalette) PickFromGroupsList(slot, node);
      break;
    case kGroupsColumnGhosted:
    case kGroupsColumnHidden:
    case kGroupsColumnThird:
      if (n.kind == kNodeObject && ToggleObjectFlagFromList(slot, node, col, -1)) SetUndoText(slot);
      break;
    default:
      break;
  }
  return row;
}

void ClickObjectsPalette(WindowPtr window, const Rect* portRect, Point point, ControlHandle scrollBar, void*) {
  if (!portRect || !window) return;
  if (scrollBar) {
    Rect bounds{};
    GetControlBounds(scrollBar, &bounds);
    if (point.h >= bounds.left && point.h < bounds.right && point.v >= bounds.top && point.v < bounds.bottom) {
      ClickListPaletteScrollBar(point, kGroupsListPalette, window, portRect);
      return;
    }
  }
  if (gCurrentWindow < 0) return;
  std::int16_t column = 0;
  ClickGroupsList(window, gCurrentWindow, portRect, point, scrollBar, 1, &column);
}

// ---------------------------------------------------------------------------------------------
// The Objects dialog

void ObjectsListUserItem(DialogPtr dialog, std::int16_t) {
  if (!dialog || dialog != gObjects.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect area = gObjects.frame;
  area.right -= 16;
  EraseRect(&area);
  DrawGroupsPalette(dialog, gObjects.frame.left, gObjects.frame.top, gObjects.frame.right, gObjects.frame.bottom, 1,
                    gObjects.bar);
  std::int32_t first = gObjects.bar ? GetControlValue(gObjects.bar) : 0;
  if (gGroupsListSelection >= 0) InvertGroupsListRow(dialog, &gObjects.frame, gGroupsListSelection, first);
  FrameRect(&area);
  SetPort(saved);
}

void EnableObjectsDialogItems(std::int16_t window, DialogPtr dialog, std::int32_t row) {
  if (!dialog || !HasTree(window)) return;
  std::int32_t count = 0;
  bool emptyGroup = false;
  const GroupNode* nodes = Nodes(window);
  for (std::int32_t i = 0; i <= LastNode(window); ++i) {
    if (nodes[i].kind == kNodeFree || nodes[i].parent < 0) continue;
    ++count;
    if (IsGroup(nodes[i]) && nodes[i].item < 0) emptyGroup = true;
  }
  std::int32_t node = row >= 0 ? NodeAtRow(window, CurrentGroupOf(window), row) : -1;
  bool selected = node >= 0;
  bool firstSibling = selected && nodes[nodes[node].parent].item == node;
  bool lastSibling = selected && nodes[node].next == nodes[nodes[node].parent].item;
  auto enable = [&](std::int16_t item, bool on) { SetDialogControl(dialog, item, -1, on ? 0 : 255); };
  enable(kItemDelete, selected);
  enable(kItemEdit, selected && nodes[node].kind == kNodeObject);
  enable(kItemTop, selected && !firstSibling && count > 1);
  enable(kItemBottom, selected && !lastSibling && count > 1);
  enable(kItemSort, count > 1);
  enable(kItemPurge, emptyGroup);
  enable(kItemCopy, selected);
}

win32::INT_PTR ObjectsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      gObjects = ObjectsDialogState{};
      gObjects.dialog = dialog;
      gObjects.slot = gCurrentWindow;
      gGroupsListSelection = -1;
      if (ValidSlot(gObjects.slot) && gWindowRecords[gObjects.slot].journalEnd)
        gObjects.journalEnd = *gWindowRecords[gObjects.slot].journalEnd;
      Rect item{};
      GetDialogItemRect(dialog, kItemList, &item);
      gObjects.frame = item;
      gObjects.frame.right = item.right + 16;
      Rect bar{item.right, item.top + kListHeaderHeight, item.right + 16, item.bottom};
      gObjects.bar = NewControl(dialog, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
      SetDialogUserItem(dialog, kItemList, ObjectsListUserItem);
      SetDialogText(dialog, kItemObjectName, gDefaultObjectName);
      SetDialogText(dialog, kItemGroupName, gDefaultGroupName);
      UpdateObjectsScroll();
      EnableObjectsDialogItems(gObjects.slot, dialog, -1);
      PositionDialog(dialog);
      SelIText(dialog, kItemObjectName, 0, 32767);
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok || item == cancel || item == -2) {
        EndObjectsDialog(dialog, item == -2 ? cancel : item);
        return win32::TRUE;
      }
      DialogCommand(dialog, item);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t ObjectsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == mouseDown && dialog == gObjects.dialog && HasTree(gObjects.slot)) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    Point where = event->where;
    GlobalToLocal(&where);
    const Rect& f = gObjects.frame;
    if (where.h < f.left || where.h >= f.right || where.v < f.top || where.v >= f.bottom) {
      SetPort(saved);
      return DefaultDialogFilter(dialog, event, item);
    }
    Rect barRect{};
    if (gObjects.bar) GetControlBounds(gObjects.bar, &barRect);
    if (gObjects.bar && where.h >= barRect.left && where.h < barRect.right && where.v >= barRect.top &&
        where.v < barRect.bottom) {
      std::int16_t before = GetControlValue(gObjects.bar);
      std::int16_t part = TrackControl(gObjects.bar, where, ObjectsListScroll);
      if (part == inThumb && GetControlValue(gObjects.bar) != before) ObjectsListUserItem(dialog, kItemList);
    } else {
      std::int16_t column = 0;
      std::int32_t row = ClickGroupsList(dialog, gObjects.slot, &f, where, gObjects.bar, 0, &column);
      if (row >= 0 && column == kGroupsColumnName) gGroupsListSelection = static_cast<std::int16_t>(row);
      SetPort(dialog);
      AfterObjectsChange();
    }
    SetPort(saved);
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}
