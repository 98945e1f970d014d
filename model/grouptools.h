// Organising the group tree: the Group, Ungroup, Extract and Dismantle tools on
// the pick list, the Objects dialog (3006) and the groups list of the Objects
// palette (floating palette 4). The dialog and the palette show the same list:
// the tree below the project's current group, one 12-pixel row per node that has
// a parent (the children of a collapsed group have none), with a disclosure
// triangle, the name, a pick mark and the ghosted, hidden and third flag columns.
// Every change the user makes in them is recorded for undo.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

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

// Columns of a click in the list: 1 the pick-mark strip, 2 the name, 3 to 5 the
// ghosted, hidden and third flags; 0 beyond.
constexpr std::int16_t kGroupsColumnMark = 1;
constexpr std::int16_t kGroupsColumnName = 2;
constexpr std::int16_t kGroupsColumnGhosted = 3;
constexpr std::int16_t kGroupsColumnHidden = 4;
constexpr std::int16_t kGroupsColumnThird = 5;

// Tools, called by the tool dispatcher with the window and the click point; the
// dispatcher marks the project modified afterwards.
std::int16_t GroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y);
std::int16_t UngroupSelection(std::int16_t slot, std::int32_t x, std::int32_t y);
// kind 4 Extract (objects), 5 Dismantle (groups).
std::int16_t ExtractFromGroups(std::int16_t slot, std::int16_t kind, std::int32_t x, std::int32_t y);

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

// Drawing: the current window's tree in a list of the port (palette or dialog).
void DrawGroupsPalette(WindowPtr window, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int16_t withHeader, ControlHandle scrollBar);
void DrawGroupsListSubtree(WindowPtr window, std::int16_t slot, std::int32_t node, std::int16_t depth,
                           std::int32_t* row, std::int32_t first, std::int32_t rows, const Rect* list);
void DrawGroupsListRow(WindowPtr window, std::int16_t slot, std::int32_t node, std::int16_t depth, std::int32_t row,
                       std::int32_t first, const Rect* list);
// Redraws the node's row in the open Objects dialog and the Objects palette.
void RedrawGroupsListNode(std::int16_t slot, std::int32_t node);
void InvertGroupsListRow(WindowPtr window, const Rect* list, std::int32_t row, std::int32_t first);
void InvertSubtreeRows(WindowPtr window, std::int16_t slot, std::int32_t node, const Rect* list, std::int32_t first);

// A click in the list of the palette (inPalette) or the dialog: the row (-1 the
// header or none); the column goes to column.
std::int32_t ClickGroupsList(WindowPtr window, std::int16_t slot, const Rect* list, Point point,
                             ControlHandle scrollBar, std::int16_t inPalette, std::int16_t* column);
// The Objects palette's click handler (palette-local point).
void ClickObjectsPalette(WindowPtr window, const Rect* portRect, Point point, ControlHandle scrollBar,
                         void* workArea);
void PickFromGroupsList(std::int16_t slot, std::int32_t node);
// Column 3 ghosted, 4 hidden, 5 the third flag; value -1 toggles. 1 when a step was recorded.
std::int16_t ToggleObjectFlagFromList(std::int16_t slot, std::int32_t node, std::int16_t column, std::int16_t value);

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
void DeleteGroupNodeFromPalette(std::int16_t slot, std::int32_t node, const Rect* list, WindowPtr window,
                                ControlHandle scrollBar);
// Takes every empty group (one with a parent and no children) out of its sibling
// ring, but not the current or working group; the number removed.
std::int32_t PurgeEmptyGroups(std::int16_t slot);

// Pick helpers. code: 43 an object ghosted, locked or on an unusable layer, 68 a symbol.
std::int16_t GroupObjectsPickable(std::int16_t slot, std::int32_t node, std::int16_t* code);
// 1 added, 0 removed, -1 refused.
std::int16_t TogglePickedObject(std::int16_t slot, std::int32_t object);
std::int16_t TogglePickedGroupObjects(std::int16_t slot, std::int32_t node);
std::int16_t GroupHasPickedObject(std::int16_t slot, std::int32_t node);
void DropUnpickedGroupEntries(std::int16_t slot);

// The Objects dialog.
extern std::int16_t gGroupsListSelection;  // the selected row, -1 none
win32::INT_PTR ObjectsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t ObjectsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void ObjectsListUserItem(DialogPtr dialog, std::int16_t item);
void EnableObjectsDialogItems(std::int16_t window, DialogPtr dialog, std::int32_t row);
