/*
 * Draws the tree of groups and objects as a scrollable list and turns clicks on it into model
 * changes, for both a floating palette and a modal dialog. Clicks pass through ClickGroupsList,
 * which works out column and row and then picks, toggles a flag, collapses a group or opens the
 * object query. The dialog adds buttons whose edits run through DialogCommand. Edits set an undo
 * name, record their steps, then refresh the views. The two users share the drawing and hit
 * testing, while gObjects and gGroupsListSelection hold the dialog's state.
 */
#include "ui/objectslist.h"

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
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/objectattributes.h"
#include "model/journalmark.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/toolsettings.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/gdi.h"
#include "symbols/pickable.h"
#include "toolbox/dialogending.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"

// Holds a row number counted from the current group's first row, not a node index, with -1 for no
// selection. Since any edit of the tree can shift rows, code that changes the tree must set it
// again through SelectNode or clear it.
std::int16_t gGroupsListSelection = -1;

namespace {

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

// State of the one open Objects dialog. A null dialog means that none is open, and the drawing,
// invalidating and ending code tests for that. The slot is taken from gCurrentWindow when the
// dialog opens, and frame covers the list together with the 16 pixels of its scroll bar.
struct ObjectsDialogState {
  DialogPtr dialog = nullptr;
  std::int16_t slot = -1;
  JournalMark mark;  // the journal when the dialog opened
  Rect frame{};
  ControlHandle bar = nullptr;
};
ObjectsDialogState gObjects;


std::int16_t ObjectFlags(const ObjectRecord* o) { return GetObjectAttributeShort(o, kTagObjectFlags); }

// Three tests must pass: the object itself is pickable, it is neither ghosted nor hidden, and its
// layer accepts picks. The reason code is dropped here, so callers choose their own message.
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
  // A null list or an index out of range is ignored, so the result of a failed FindEntry may be
  // passed straight in.
  if (!list || index < 0 || index > list->last) return;
  for (std::int16_t i = index; i < list->last; ++i) list->entries[i] = list->entries[i + 1];
  --list->last;
  // A link is the index of another entry in this same array, so closing the gap makes the higher
  // links wrong by one. With index 1 removed, a link of 2 becomes 1, a link of 0 stays, and a link
  // of 1 becomes -1 because its target is gone.
  for (std::int16_t i = 0; i <= list->last; ++i) {
    PickEntry& e = list->entries[i];
    if (e.link == index)
      e.link = -1;
    else if (e.link > index)
      --e.link;
  }
}

// Group entries are matched by node and the object argument is ignored; other kinds are matched by
// object and the node is ignored. Callers pass -1 for the unused one. A null list gives -1, the
// same as no match.
std::int16_t FindEntry(const PickList* list, std::int16_t kind, std::int32_t object, std::int32_t node) {
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind != kind) continue;
    if (kind == kPickGroup ? e.subEntity == node : e.object == object) return i;
  }
  return -1;
}

// Collects object indexes, not node indexes, depth first in child order. The item field has two
// meanings: in an object node it is the object's index, in a group node it is the first child. An
// invalid node or an empty group gives an empty vector.
std::vector<std::int32_t> ObjectsBelow(std::int16_t slot, std::int32_t node) {
  std::vector<std::int32_t> out;
  if (!grouptree::ValidNode(slot, node)) return out;
  const GroupNode& n = grouptree::Nodes(slot)[node];
  if (n.kind == kNodeObject) {
    out.push_back(n.item);
    return out;
  }
  for (std::int32_t c : grouptree::Children(slot, node)) {
    std::vector<std::int32_t> more = ObjectsBelow(slot, c);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

// Falls back to a label built from the title strings when the lookup fails or yields an empty
// name, so a row still shows text. The buffer needs room for at least the 96 bytes this fallback
// may write.
void NodeName(std::int16_t slot, std::int32_t node, char* out) {
  out[0] = 0;
  const GroupNode& n = grouptree::Nodes(slot)[node];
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

// DrawString wants a Pascal string, whose first byte is the length, so the text is cut at 255
// bytes.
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
  // Both handles are kept for later calls, one slot per picture. A failed load leaves the slot
  // null, so the next call tries again and this one draws nothing.
  static PicHandle pictures[2] = {};
  PicHandle& picture = pictures[id == kHiddenPicture ? 0 : 1];
  if (!picture) picture = GetPicture(id);
  if (!picture) return;
  Rect frame = GetPictureFrame(picture);
  std::int32_t width = frame.right - frame.left;
  std::int32_t height = frame.bottom - frame.top;
  // The size comes from the picture's own frame, so it is not scaled. Around h = 100, a picture 11
  // wide runs from 95 to 106, as the halving rounds down.
  Rect r{h - width / 2, v - height / 2, 0, 0};
  r.right = r.left + width;
  r.bottom = r.top + height;
  DrawPicture(picture, &r);
}

// Rounds an odd right edge down, 201 to 200, and leaves 200 alone. Drawing, inverting and hit
// testing all pass the edge through here, so that the columns measured back from it agree.
std::int32_t EvenRight(std::int32_t right) { return (right & 1) ? right - 1 : right; }

// InvalRect works on the current port, so the port is switched to the window and put back
// afterwards.
void InvalidateIn(WindowPtr window, const Rect& r) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  InvalRect(&r);
  SetPort(saved);
}

// The palette shows the current window alone, while the dialog shows the slot it was opened on, so
// each is tested on its own. The palette's title strip is left out of the invalidated area.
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

// After steps the list recorded: the Undo item names them, and what Redo held is stale.
void SetUndoText(std::int16_t slot) {
  const std::uint8_t* names = gWindowRecords[slot].undoNames;
  if (names) SetUndoMenuText(slot, names[kUndoName]);
  ClearRedoJournal();
}

// Query Object for an object of the list. The operation's name is proposed first; left
// without a change, the dialog leaves the names as they were before the proposal.
void QueryObjectFromList(std::int16_t slot, std::int32_t object) {
  // The mark has to be taken before the name is proposed, because returning to it is what brings
  // the former names back.
  const JournalMark before = MarkJournal(slot);
  // Operation names are passed to SetUndoNameForTool as negated numbers, while a real tool id such
  // as kGroupToolId is passed as it is. Dropping the minus sign would name a tool instead.
  SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameQuery));
  gQueryObject = object;
  RunDialog(kQueryObjectDialog);
  // If the newest journal entry is still the one in the mark, the dialog recorded no step and the
  // proposed name is withdrawn.
  const std::int32_t* newest = gWindowRecords[slot].journalNewest;
  if (newest && *newest == before.newest) ReturnToJournalMark(before, false);
}

// --- the Objects dialog ----------------------------------------------------------------------

std::int32_t SelectedNode() {
  if (gGroupsListSelection < 0 || !grouptree::HasTree(gObjects.slot)) return -1;
  return NodeAtRow(gObjects.slot, CurrentGroupOf(gObjects.slot), gGroupsListSelection);
}

// Stores the row the node has now, which is why it is called after the tree has been changed. A
// negative node clears the selection.
void SelectNode(std::int32_t node) {
  gGroupsListSelection =
      node >= 0 ? static_cast<std::int16_t>(RowOfNode(gObjects.slot, CurrentGroupOf(gObjects.slot), node)) : -1;
}

void UpdateObjectsScroll() {
  if (!gObjects.bar) return;
  // The maximum is the number of rows that do not fit. With 30 rows and 12 visible it is 18; with
  // 5 rows the difference of -7 becomes 0. The upper limit keeps the value within the 16 bits of a
  // control value.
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

// Action procedure that TrackControl calls while the mouse is held in the bar. A page is the
// number of rows in view, at least one. From value 10 with 12 rows and a maximum of 18, a page
// down asks for 22 and stops at 18.
void ObjectsListScroll(ControlHandle bar, std::int16_t part) {
  std::int32_t rows = std::max<std::int32_t>(1, TrackingListRows(gObjects.frame));
  std::int32_t delta = part == inUpButton ? -1 : part == inDownButton ? 1 : part == inPageUp ? -rows
                       : part == inPageDown                         ? rows
                                                                    : 0;
  if (!delta) return;
  std::int32_t value = std::clamp<std::int32_t>(GetControlValue(bar) + delta, GetControlMinimum(bar),
                                                GetControlMaximum(bar));
  // At either end of the range the value stays the same, and returning here avoids redrawing the
  // list over and over while the button is held.
  if (value == GetControlValue(bar)) return;
  SetControlValue(bar, static_cast<std::int16_t>(value));
  ObjectsListUserItem(gObjects.dialog, kItemList);
}

void DialogCommand(DialogPtr dialog, std::int16_t item) {
  const std::int16_t slot = gObjects.slot;
  if (!grouptree::HasTree(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  // Remembers where the journal ended, so that the test after the switch can tell whether a
  // command recorded anything and Redo must be cleared.
  const std::int32_t journalEnd = w.journalEnd ? *w.journalEnd : 0;
  std::int32_t node = SelectedNode();
  std::int32_t current = CurrentGroupOf(slot);
  switch (item) {
    case kItemNew: {
      // Room for the node is made before anything is recorded, so running out of memory leaves
      // neither an undo step nor a half-made change. The step is then recorded before
      // lastGroupNode is raised, so it captures the tree without the new node.
      if (GrowGroupNodes(slot, 1)) {
        ReportMemoryError(kPartGroupNodes, grouptree::LastNode(slot));
        break;
      }
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      std::int32_t added = ++*w.project.lastGroupNode;
      InsertGroupNode(slot, grouptree::Nodes(slot), added, kNodeGroup2, current, -1, -1, 0);
      NameGroupNode(slot, added, nullptr, 0);
      SelectNode(added);
      break;
    }
    case kItemDelete: {
      if (node < 0) break;
      SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDelete));
      std::int32_t steps = DeleteGroupSubtreeWithUndo(slot, node);
      // When the deletion recorded several steps, a compound step carrying their count follows
      // them, so that they belong to one operation. A single step needs no such wrapper.
      if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
      if (steps) SetUndoText(slot);
      gGroupsListSelection = -1;
      break;
    }
    case kItemEdit:
      if (node >= 0 && grouptree::Nodes(slot)[node].kind == kNodeObject) {
        QueryObjectFromList(slot, grouptree::Nodes(slot)[node].item);
        // The query dialog may have left another port current.
        SetPort(dialog);
      }
      break;
    case kItemTop:
    case kItemBottom: {
      if (node < 0) break;
      const GroupNode& n = grouptree::Nodes(slot)[node];
      if (n.parent < 0) break;
      // A group's item is its first child, and the siblings form a ring through next, so this one
      // node serves as the reference for both ends.
      std::int32_t firstSibling = grouptree::Nodes(slot)[n.parent].item;
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      if (item == kItemTop)
        MoveGroupNode(slot, node, firstSibling, 3);
      else
        MoveGroupNode(slot, node, firstSibling == node ? grouptree::Nodes(slot)[node].next : firstSibling, 2);
      SelectNode(node);
      break;
    }
    case kItemSort:
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      SortGroupByName(slot, grouptree::Nodes(slot), current);
      // The node was read before the sort, so selecting it again makes the highlight follow the
      // node to its new row.
      SelectNode(node);
      break;
    case kItemPurge:
      SetUndoNameForTool(slot, kGroupToolId);
      RecordUndoStep(slot, kStepGroupTree, 0);
      // The step has to be recorded before the purge, while the empty groups still exist. If
      // nothing was purged it is taken out again, so that Undo does not hold a step without
      // effect.
      if (PurgeEmptyGroups(slot) == 0) DiscardLastUndoStep(slot);
      gGroupsListSelection = -1;
      break;
    case kItemCopy: {
      if (node < 0) break;
      std::int32_t parent = grouptree::Nodes(slot)[node].parent;
      // Objects that the copy creates get indexes above this one, which is how the loop below
      // finds them.
      std::int32_t lastObject = *w.project.lastObject;
      SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDuplicate));
      RecordUndoStep(slot, kStepGroupTree, 0);
      // Starts at 1 for the group tree step already recorded. If the last object goes from 10 to
      // 12 and both new slots are in use and recorded, steps reaches 3 and the compound step
      // covers three.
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
  // Every change the dialog makes is journalled for its Cancel: the model changed under Redo.
  if (w.journalEnd && *w.journalEnd != journalEnd) ClearRedoJournal();
  SetPort(dialog);
  AfterObjectsChange();
}

void EndObjectsDialog(DialogPtr dialog, std::int16_t item) {
  const std::int16_t slot = gObjects.slot;
  // OK keeps the edits already made to the model and stores the two names as defaults, cutting
  // them to kNameSize - 1 characters; an empty field leaves its old default. Any other item rolls
  // the journal back to the mark taken at opening, then recomputes the picked marks of the group
  // nodes, since the tree may have changed.
  if (item == ok) {
    char text[256];
    GetDialogText(dialog, kItemObjectName, text);
    text[kNameSize - 1] = 0;
    if (text[0]) std::strcpy(gDefaultObjectName, text);
    GetDialogText(dialog, kItemGroupName, text);
    text[kNameSize - 1] = 0;
    if (text[0]) std::strcpy(gDefaultGroupName, text);
    if (grouptree::ValidSlot(slot)) SetProjectModified(&gWindowRecords[slot]);
  } else if (grouptree::ValidSlot(slot)) {
    ReturnToJournalMark(gObjects.mark, true);
    MarkPickedGroupNodes(slot);
    ClearRedoJournal();
  }
  // Cleared before the dialog is ended, so that the WM_DESTROY that follows does not see its own
  // dialog here and run the ending a second time.
  gObjects.dialog = nullptr;
  gObjects.bar = nullptr;
  std::int16_t level = GetDialogLevel(dialog);
  SetDialogResult(level >= 0 ? level : gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

}  // namespace

// The palette's way to delete a node with its subtree, with the same undo sequence as the dialog's
// Delete. The scroll range is updated last, when the number of rows is final.
void DeleteGroupNodeFromPalette(std::int16_t slot, std::int32_t node, const Rect* list, WindowPtr,
                                ControlHandle scrollBar) {
  if (!grouptree::ValidNode(slot, node)) return;
  SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDelete));
  std::int32_t steps = DeleteGroupSubtreeWithUndo(slot, node);
  if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
  if (steps) SetUndoText(slot);
  SetProjectModified(&gWindowRecords[slot]);
  UpdateListPaletteScroll(kGroupsListPalette, list, scrollBar);
}
// ---------------------------------------------------------------------------------------------
// Picking from the list

std::int16_t GroupObjectsPickable(std::int16_t slot, std::int32_t node, std::int16_t* code) {
  // Stops at the first object that cannot be picked, so one such object refuses the whole group.
  // The code says which message fits: 68 if that object has a symbol, 43 if not. It stays
  // untouched on success, and a group without objects counts as pickable.
  for (std::int32_t o : ObjectsBelow(slot, node)) {
    if (ObjectCanBePicked(slot, o)) continue;
    if (code) *code = gWindowRecords[slot].project.objects[o].symbol ? 68 : 43;
    return 0;
  }
  return 1;
}

// Returns 1 if the object was added, 0 if it was removed and -1 if nothing changed. Callers rely
// on 0 to know that group entries may have lost their last picked object.
std::int16_t TogglePickedObject(std::int16_t slot, std::int32_t object) {
  WindowRecord& w = gWindowRecords[slot];
  PickList* list = w.pickList;
  if (!list) return -1;
  std::int16_t at = FindEntry(list, kPickObject, object, -1);
  // Tested before pickability, so an object that has since been ghosted or put on a closed layer
  // can still be unpicked.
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
    // Going down from the end lets RemoveEntry close each gap without an entry being skipped, as
    // the entries it shifts have been visited already.
    for (std::int16_t i = list->last; i >= 0; --i) {
      const PickEntry& e = list->entries[i];
      if (e.kind == kPickObject && (e.link == at || std::find(objects.begin(), objects.end(), e.object) != objects.end()))
        RemoveEntry(list, i);
    }
    // Removing objects that stood before the group entry has moved that entry, so its index is
    // looked up again.
    at = FindEntry(list, kPickGroup, -1, node);
    RemoveEntry(list, at);
    for (std::int32_t o : objects) RedrawObjectInViews(slot, o, 0);
    return 0;
  }
  // The group entry goes in first, because its index becomes the link of each object entry added
  // after it.
  std::int16_t group = -1;
  if (AddToPickList(slot, list, -1, -1, -1, -1, kPickGroup, -1, node, &group) != 1) return -1;
  group = list->last;
  for (std::int32_t o : objects) {
    std::int16_t index = -1;
    std::int16_t added = AddToPickList(slot, list, -1, -1, -1, -1, kPickObject, o, -1, &index);
    // An object that is already in the list is not added twice: AddToPickList hands back its index
    // and it is linked to this group. No addition and no index means that the object could not be
    // entered, and the loop ends.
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

// A group entry stays valid as long as at least one object below it is picked. Walking down from
// the end keeps the remaining indexes correct during removal.
void DropUnpickedGroupEntries(std::int16_t slot) {
  PickList* list = gWindowRecords[slot].pickList;
  for (std::int16_t i = list ? list->last : -1; i >= 0; --i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kPickGroup && !GroupHasPickedObject(slot, e.subEntity)) RemoveEntry(list, i);
  }
}

void PickFromGroupsList(std::int16_t slot, std::int32_t node) {
  if (!grouptree::ValidNode(slot, node)) return;
  const GroupNode& n = grouptree::Nodes(slot)[node];
  std::int16_t result;
  if (n.kind == kNodeObject) {
    result = TogglePickedObject(slot, n.item);
  } else {
    std::int16_t code = 43;
    // Groups are checked as a whole before anything is toggled, so a refused group leaves the pick
    // list unchanged. This also applies when the click was meant to unpick.
    if (!GroupObjectsPickable(slot, node, &code)) {
      ShowError(kObjectMessages, code);
      return;
    }
    result = TogglePickedGroupObjects(slot, node);
  }
  // Needed after a removal alone, since adding entries cannot leave a group without picked
  // objects.
  if (result == 0) DropUnpickedGroupEntries(slot);
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
  MarkPickedGroupNodes(slot);
}

// A value of -1 flips the flag, 0 clears it and any other value sets it. Returns what
// RecordUndoStep gave, so callers can add up the steps and then set the Undo text and the compound
// step themselves. Nodes that are not objects, and columns without a flag, return 0.
std::int16_t ToggleObjectFlagFromList(std::int16_t slot, std::int32_t node, std::int16_t column, std::int16_t value) {
  if (!grouptree::ValidNode(slot, node) || grouptree::Nodes(slot)[node].kind != kNodeObject) return 0;
  const std::int32_t object = grouptree::Nodes(slot)[node].item;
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
  // The step is recorded before the flag changes, so that it holds the old state. The object
  // pointer is then taken afresh instead of being carried across the call.
  std::int16_t recorded = RecordUndoStep(slot, kStepObjectChanged, object);
  o = &gWindowRecords[slot].project.objects[object];
  SetObjectFlags(o, set ? 1 : 0, bit);
  // Ghosting and hiding affect how the object is drawn and whether it may stay picked; the third
  // flag needs neither update.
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
  // A row that would run past the bottom of the list is not inverted, so the highlight stays
  // inside the frame.
  if (r.bottom <= list->bottom) win32::InvertRect(gCurrentPortDC, &r);
  SetPort(saved);
}

// Inverts the row of the node and those of its shown descendants. Children of a collapsed group
// have no rows, so the recursion ends there, and a node without a row ends it at once.
void InvertSubtreeRows(WindowPtr window, std::int16_t slot, std::int32_t node, const Rect* list, std::int32_t first) {
  std::int32_t top = CurrentGroupOf(slot);
  std::int32_t row = RowOfNode(slot, top, node);
  if (row < 0) return;
  InvertGroupsListRow(window, list, row, first);
  const GroupNode& n = grouptree::Nodes(slot)[node];
  if (!grouptree::IsGroup(n) || (n.flags & kNodeCollapsed)) return;
  for (std::int32_t c : grouptree::Children(slot, node)) InvertSubtreeRows(window, slot, c, list, first);
}

void DrawGroupsListRow(WindowPtr window, std::int16_t slot, std::int32_t node, std::int16_t depth, std::int32_t row,
                       std::int32_t first, const Rect* list) {
  if (row < first || !window || !list) return;
  const GroupNode& n = grouptree::Nodes(slot)[node];
  const std::int32_t l = list->left;
  const std::int32_t r = EvenRight(list->right);
  const std::int32_t y = list->top + kListHeaderHeight + kListRowHeight * (row - first);
  if (y + kListRowHeight > list->bottom + kListRowHeight) return;
  if (grouptree::IsGroup(n)) {
    std::int32_t x = l + 7 + 12 * depth;
    if (n.flags & kNodeCollapsed) {
      // Four vertical lines, each shorter than the last, make a triangle pointing right for a
      // collapsed group. The other branch stacks four horizontal lines that narrow downwards.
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
  // Shortens the name until it ends before the flag columns, 52 pixels from the right edge. Each
  // pass drops the last character and turns the new last one into a dot, so "Kitchen" becomes
  // "Kitch." and then "Kitc.". A single character is drawn whatever its width.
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
    // This column works the other way round from the hidden one: its picture appears while the
    // flag is clear.
    if (!(flags & kObjectThirdFlag)) DrawListPicture(kThirdPicture, r - 22, y + 6);
  }
}

void DrawGroupsListSubtree(WindowPtr window, std::int16_t slot, std::int32_t node, std::int16_t depth,
                           std::int32_t* row, std::int32_t first, std::int32_t rows, const Rect* list) {
  // Returning true stops the walk once the page is full. With first at 5 and 10 rows in view, row
  // 15 ends it. Rows above first are still walked, because they must be counted, but
  // DrawGroupsListRow skips them.
  auto visit = [&](std::int32_t n, std::int16_t d, std::int32_t r) {
    if (r - first >= rows) return true;
    DrawGroupsListRow(window, slot, n, static_cast<std::int16_t>(depth + d), r, first, list);
    return false;
  };
  grouptree::WalkRows(slot, node, 0, row, visit);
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
  if (grouptree::HasTree(slot)) {
    Rect list{left, top, right, bottom};
    // Leaves 26 pixels for the header and margin and counts whole rows alone, so a partly visible
    // row at the bottom is not started.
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
  if (!list || !grouptree::HasTree(slot)) return -1;
  const std::int32_t left = list->left;
  const std::int32_t bar = EvenRight(list->right) - 14;
  const std::int32_t x = point.h;
  // Columns are measured back from the scroll bar's edge. With left at 0 and right at 201, the
  // even edge is 200 and bar is 186: the mark takes 0 to 10, the name 11 to 149, ghosted 150 to
  // 161, hidden 162 to 173 and the third flag 174 to 185.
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
  // In the palette, a click on the name header, or an option click elsewhere, opens the palette
  // dialog. Option clicks on the flag headers are excepted, because there the modifier means one
  // common value. A pending name edit is committed first.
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
        if (grouptree::Nodes(slot)[n].kind != kNodeObject) continue;
        std::int16_t bit = col == kGroupsColumnGhosted ? kObjectGhosted
                           : col == kGroupsColumnHidden ? kObjectHiddenFlag
                                                        : kObjectThirdFlag;
        value = (ObjectFlags(&gWindowRecords[slot].project.objects[grouptree::Nodes(slot)[n].item]) & bit) ? 0 : 1;
        break;
      }
    }
    std::int32_t steps = 0;
    // Runs over the node table, not the rows, so objects inside collapsed groups change too. Nodes
    // without a parent are not part of the tree and are skipped.
    for (std::int32_t i = 0; i <= grouptree::LastNode(slot); ++i)
      if (grouptree::Nodes(slot)[i].kind == kNodeObject && grouptree::Nodes(slot)[i].parent >= 0)
        steps += ToggleObjectFlagFromList(slot, i, col, value);
    if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
    if (steps) SetUndoText(slot);
    InvalidateLists(slot);
    return -1;
  }
  // Whole rows below the header plus the scroll position give the row, so the third visible row
  // with first at 5 is row 7.
  std::int32_t row = (point.v - list->top - kListHeaderHeight) / kListRowHeight + first;
  std::int32_t node = NodeAtRow(slot, top, row);
  if (node < 0) {
    if (inPalette && col == kGroupsColumnName)
      ClickListPalette(point, kGroupsListPalette, list, -2, 14, first, window, scrollBar);
    return -1;
  }
  const GroupNode& n = grouptree::Nodes(slot)[node];
  const std::int16_t depth = GroupNodeDepth(slot, top, node);
  switch (col) {
    case kGroupsColumnName: {
      // Each level indents by 12 pixels. With left at 0 and depth 1 the name begins at 38, and the
      // strip from 26 to 37 in front of it collapses or expands a group.
      const std::int32_t nameLeft = left + 26 + 12 * depth;
      if (x >= nameLeft && x < bar - 38) {
        if (n.kind == kNodeObject && gClickCount >= 2) {
          CommitPaletteNameEdit(-1);
          QueryObjectFromList(slot, n.item);
        } else if (inPalette) {
          ClickListPalette(point, kGroupsListPalette, list, node, 14, first, window, scrollBar);
        }
      } else if (x >= nameLeft - 12 && x < nameLeft && grouptree::IsGroup(n)) {
        // The new state is taken from the clicked group once. With shift held, the groups nested
        // below it get that same state instead of each being flipped. Collapsing records no undo
        // step.
        bool collapse = !(n.flags & kNodeCollapsed);
        std::vector<std::int32_t> stack{node};
        bool all = KeyMapShows(kKeyMapShift);
        while (!stack.empty()) {
          std::int32_t g = stack.back();
          stack.pop_back();
          GroupNode& target = grouptree::Nodes(slot)[g];
          target.flags = static_cast<std::uint8_t>(collapse ? target.flags | kNodeCollapsed
                                                            : target.flags & ~kNodeCollapsed);
          if (!all) break;
          for (std::int32_t c : grouptree::Children(slot, g))
            if (grouptree::IsGroup(grouptree::Nodes(slot)[c])) stack.push_back(c);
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
  // The scroll bar is tested first, since its area lies within the rectangle given to the list.
  // Its bounds include the left and top edges and exclude the right and bottom ones.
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
  // Draws for the open Objects dialog alone; after the dialog has ended, gObjects.dialog is null
  // and the call does nothing.
  if (!dialog || dialog != gObjects.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect area = gObjects.frame;
  // The scroll bar's 16 pixels are kept out of the erase and the frame, as the control draws
  // itself there.
  area.right -= 16;
  EraseRect(&area);
  DrawGroupsPalette(dialog, gObjects.frame.left, gObjects.frame.top, gObjects.frame.right, gObjects.frame.bottom, 1,
                    gObjects.bar);
  std::int32_t first = gObjects.bar ? GetControlValue(gObjects.bar) : 0;
  // Inverting twice would cancel the highlight, so it is done once, after the erase and the fresh
  // drawing of the rows.
  if (gGroupsListSelection >= 0) InvertGroupsListRow(dialog, &gObjects.frame, gGroupsListSelection, first);
  FrameRect(&area);
  SetPort(saved);
}

void EnableObjectsDialogItems(std::int16_t window, DialogPtr dialog, std::int32_t row) {
  if (!dialog || !grouptree::HasTree(window)) return;
  std::int32_t count = 0;
  bool emptyGroup = false;
  const GroupNode* nodes = grouptree::Nodes(window);
  // Counts the nodes in use that have a parent, so the root is not included. A group whose item is
  // negative has no first child, which is what enables Purge.
  for (std::int32_t i = 0; i <= grouptree::LastNode(window); ++i) {
    if (nodes[i].kind == kNodeFree || nodes[i].parent < 0) continue;
    ++count;
    if (grouptree::IsGroup(nodes[i]) && nodes[i].item < 0) emptyGroup = true;
  }
  std::int32_t node = row >= 0 ? NodeAtRow(window, CurrentGroupOf(window), row) : -1;
  bool selected = node >= 0;
  bool firstSibling = selected && nodes[nodes[node].parent].item == node;
  // The siblings form a ring, so the last one is the node whose next is the parent's first child.
  // An only child is both first and last, which disables Top and Bottom.
  bool lastSibling = selected && nodes[node].next == nodes[nodes[node].parent].item;
  // The Control Manager's highlight value 255 makes a control inactive, and 0 makes it active.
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
      // Taken before any button can act, because Cancel returns to this very point.
      if (grouptree::ValidSlot(gObjects.slot)) gObjects.mark = MarkJournal(gObjects.slot);
      Rect item{};
      GetDialogItemRect(dialog, kItemList, &item);
      gObjects.frame = item;
      // The list item is widened by the scroll bar's 16 pixels, so that one rectangle covers both
      // when clicks are tested. The bar itself begins below the header.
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
      // FALSE tells Windows not to set the focus itself, which leaves it to the SelIText call
      // above.
      return win32::FALSE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): the
      // model back as Cancel puts it.
      if (gObjects.dialog == dialog) EndObjectsDialog(dialog, DialogEndingOnOk(dialog) ? ok : cancel);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      // Item -2 also closes the dialog and is treated as Cancel. Other items go to DialogCommand,
      // which leaves the dialog open.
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

// Takes mouse clicks inside the list frame and hands the rest to the default filter. Returning 1
// with the item set to -1 reports the event as handled without naming a dialog item, so the dialog
// does not act on it again.
std::int16_t ObjectsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == mouseDown && dialog == gObjects.dialog && grouptree::HasTree(gObjects.slot)) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    Point where = event->where;
    // Event positions are global, and the conversion uses the current port, so the dialog's port
    // must be set before it.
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
      // The arrows and page areas redraw through ObjectsListScroll while the mouse is down. That
      // procedure ignores the thumb, so a moved thumb is redrawn here once tracking ends.
      if (part == inThumb && GetControlValue(gObjects.bar) != before) ObjectsListUserItem(dialog, kItemList);
    } else {
      std::int16_t column = 0;
      std::int32_t row = ClickGroupsList(dialog, gObjects.slot, &f, where, gObjects.bar, 0, &column);
      // A click in a flag or mark column leaves the selection where it was, as does a click below
      // the last row.
      if (row >= 0 && column == kGroupsColumnName) gGroupsListSelection = static_cast<std::int16_t>(row);
      // The click may have run the query dialog, so the port is set again before the controls and
      // the list are refreshed.
      SetPort(dialog);
      AfterObjectsChange();
    }
    SetPort(saved);
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}
