// The Objects dialog (3006) and the groups list of the Objects palette (floating
// palette 4): both show the group tree's rows (model/grouptools.h) with a disclosure
// triangle, the name, a pick mark and the ghosted, hidden and third flag columns, and
// pick from it. Every change the user makes in them is recorded for undo. Here in the
// interface toolkit because the palette windows draw and click the list.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// Columns of a click in the list: 1 the pick-mark strip, 2 the name, 3 to 5 the
// ghosted, hidden and third flags; 0 beyond.
constexpr std::int16_t kGroupsColumnMark = 1;
constexpr std::int16_t kGroupsColumnName = 2;
constexpr std::int16_t kGroupsColumnGhosted = 3;
constexpr std::int16_t kGroupsColumnHidden = 4;
constexpr std::int16_t kGroupsColumnThird = 5;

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

void DeleteGroupNodeFromPalette(std::int16_t slot, std::int32_t node, const Rect* list, WindowPtr window,
                                ControlHandle scrollBar);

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
