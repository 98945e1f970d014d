// The Reference Planes dialog (2959): the current window's named planes with the
// commands on them; Cancel puts the old list back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/nameprompt.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "base/windowservices.h"
#include "files/openproject.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/user.h"
#include "toolbox/dialogending.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/views/planesdialog.h"
#include "ui/dialogkit.h"
#include "views/namedplanes.h"
#include "views/planes.h"
#include "views/planespalette.h"

namespace {

constexpr std::int16_t kPlanePrompts = 1043;
constexpr std::int16_t kRenamePlane = 9;
constexpr std::int32_t kNamePrompt = 2919;
// Distance from the top of the list area to its first row. The area starts 11 above the frame, so
// the first row lies 13 below the frame's top line.
constexpr std::int32_t kHeader = 24;
constexpr std::int16_t kImportPlanes = 8;

// Items of dialog 2959.
constexpr std::int16_t kItemList = 3;
constexpr std::int16_t kItemSave = 4;
constexpr std::int16_t kItemTop = 5;
constexpr std::int16_t kItemBottom = 6;
constexpr std::int16_t kItemDelete = 7;
constexpr std::int16_t kItemRename = 8;
constexpr std::int16_t kItemActive = 9;
constexpr std::int16_t kItemSort = 10;
constexpr std::int16_t kItemClear = 11;
constexpr std::int16_t kItemLoad = 12;

// The running dialog.
struct PlanesDialogState {
  DialogPtr dialog = nullptr;
  // Window slot noted at opening. Saving, importing and ending work on this slot, while the
  // commands fetch the list afresh through CurrentPlanes.
  std::int16_t slot = -1;
  // Copy of the list header at opening, used to put the list back on Cancel and to see on OK
  // whether the current plane changed.
  ViewListHeader saved{};
  // Owned copy of the plane entries, null when the list had no capacity. OK frees it; Cancel hands
  // it over to the list.
  void* savedItems = nullptr;
  std::int16_t selected = -1;  // an item of the list, -1 none
  ControlHandle bar = nullptr;
  Rect frame{};  // the framed list
  Rect area{};   // where the list is drawn and clicked
};
PlanesDialogState gDialog;

// Derives both rectangles from the list item. The area reaches 11 above the frame for the header
// and 15 past its right edge, which takes in the scroll bar.
void DialogListRects(DialogPtr dialog) {
  Rect frame{};
  GetDialogItemRect(dialog, kItemList, &frame);
  gDialog.frame = frame;
  gDialog.area = Rect{frame.left, frame.top - 11, frame.right + 15, frame.bottom - 2};
}

// The area stops 2 short of the frame's bottom, so the rectangle is stretched to one past it;
// otherwise the bottom frame line would not be redrawn.
void InvalidateDialogList() {
  if (!gDialog.dialog) return;
  Rect r = gDialog.area;
  r.bottom = gDialog.frame.bottom + 1;
  InvalidateInWindow(gDialog.dialog, r);
}

// Common ending of the commands. The scroll range comes first because a command may have changed
// the number of planes. Does nothing once the dialog has ended.
void DialogRefresh() {
  if (!gDialog.dialog) return;
  SetPlanesScrollRange(&gDialog.area, gDialog.bar);
  SetPlanesDialogButtons(gDialog.dialog, gDialog.selected, planeslist::CurrentPlanes());
  InvalidateDialogList();
}

// Scrolls by the least amount that shows the item. With rows 2 to 9 showing (first 2, eight rows),
// item 12 sets the bar to 5 and shows 5 to 12; a negative item leaves the bar alone.
void ScrollDialogTo(std::int16_t item) {
  if (!gDialog.bar || item < 0) return;
  const std::int32_t rows = planeslist::VisibleRows(gDialog.area);
  const std::int16_t first = planeslist::FirstShown(gDialog.bar);
  if (item < first)
    SetControlValue(gDialog.bar, item);
  else if (rows > 0 && item >= first + rows)
    SetControlValue(gDialog.bar, static_cast<std::int16_t>(item - rows + 1));
}

// Draws the list from scratch, then marks the selection by inverting its band. The inversion must
// come last and on erased ground, since inverting twice would remove the mark.
void DialogListUserItem(DialogPtr dialog, std::int16_t) {
  if (dialog != gDialog.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect frame = gDialog.frame;
  EraseRect(&frame);
  FrameRect(&frame);
  DrawPlanesList(dialog, gDialog.area.left, gDialog.area.top, gDialog.area.right, gDialog.area.bottom, 1, gDialog.bar);
  const std::int32_t row = gDialog.selected - planeslist::FirstShown(gDialog.bar);
  // A selection scrolled off above gives a negative row and no band. One below the frame ends up
  // with its bottom above its top after the clipping and is not drawn either.
  if (gDialog.selected >= 0 && row >= 0) {
    Rect band{frame.left + 1, gDialog.area.top + kHeader + planeslist::kRowHeight * row, frame.right - 1, 0};
    band.bottom = band.top + 13;
    band.top = std::max(band.top, frame.top + 1);
    band.bottom = std::min(band.bottom, frame.bottom - 1);
    if (band.bottom > band.top) win32::InvertRect(gCurrentPortDC, &band);
  }
  if (saved) SetPort(saved);
}

void FreeBackup() {
  if (gDialog.savedItems) DisposePtr(static_cast<Ptr>(gDialog.savedItems));
  gDialog.savedItems = nullptr;
}

// Ends the dialog for OK (item 1) or anything else, which counts as Cancel. On OK the edited list
// stays and the backup is freed; on Cancel the edited entries are freed and the backup becomes the
// list's own storage.
void EndPlanesDialog(DialogPtr dialog, std::int16_t item) {
  ViewListHeader* list = planeslist::PlanesOf(gDialog.slot);
  UpdatePlanesPaletteScrollBar();
  if (list && item == 1) {
    // The plane is activated only now, and only if the current index differs from the one at
    // opening and names a plane.
    if (list->currentItem != gDialog.saved.currentItem && list->currentItem != -1) {
      ActivateNamedPlane(gDialog.slot, list->currentItem);
      SetProjectModified(&gWindowRecords[gDialog.slot]);
    }
    FreeBackup();
  } else if (list) {
    // The two pointers are equal when the backup could not be allocated; the list then keeps its
    // entries.
    if (list->items && list->items != gDialog.savedItems) DisposePtr(static_cast<Ptr>(list->items));
    list->items = gDialog.savedItems;
    list->lastIndex = gDialog.saved.lastIndex;
    list->capacity = gDialog.saved.capacity;
    list->currentItem = gDialog.saved.currentItem;
    list->word = gDialog.saved.word;
    // The list owns this storage from here on, so the pointer is dropped without freeing it.
    gDialog.savedItems = nullptr;
  }
  // Cleared before the dialog is closed, so that the WM_DESTROY branch no longer recognises it and
  // does not end it a second time.
  gDialog.dialog = nullptr;
  gDialog.bar = nullptr;
  const std::int16_t level = GetDialogLevel(dialog);
  SetDialogResult(level >= 0 ? level : gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

// Asks for a name through the prompt dialog, which exchanges it in gPromptedName as a Pascal
// string. Cancel, an empty name or a name already in the list leaves the plane as it was.
void DialogRename(ViewListHeader* list) {
  const std::int16_t s = gDialog.selected;
  if (s < 0 || s > list->lastIndex) return;
  unsigned char label[256] = {}, empty[1] = {0};
  CToPascalString(GetIndCString(kPlanePrompts, kRenamePlane), label);
  ParamText(label, empty, empty, empty);
  char name[256];
  std::snprintf(name, sizeof name, "%s", NamedPlaneAt(list, s)->name);
  TrimBlanks(name);
  CToPascalString(name, gPromptedName);
  const std::int32_t answer = RunDialog(kNamePrompt);
  EmptyParamTexts();
  if (answer != 1) return;
  PascalToCString(gPromptedName, name);
  if (!name[0]) return;
  // Cut to the stored length before the duplicate test, so that the test sees the name as it will
  // be kept.
  name[kPlaneNameLength] = 0;
  // Fetched and checked again, because the list may have changed while the prompt was running.
  list = planeslist::CurrentPlanes();
  if (!list || s > list->lastIndex) return;
  if (FindNamedPlaneName(list, name, s) >= 0) {
    DuplicatePlaneNameAlert(name);
    return;
  }
  NamedPlane* item = NamedPlaneAt(list, s);
  // Clearing the whole field keeps the tail of a longer old name from showing behind a shorter new
  // one.
  std::memset(item->name, 0, sizeof item->name);
  std::memcpy(item->name, name, strnlen(name, kPlaneNameLength));
  InvalidateDialogList();
}

// Exchange sort in which currentItem follows its plane through each swap. For C, A, B with C
// current (0), the first swap gives A, C, B and current 1, the second A, B, C and current 2.
void DialogSort(ViewListHeader* list) {
  for (std::int16_t i = 0; i < list->lastIndex; ++i) {
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= list->lastIndex; ++j) {
      if (ComparePlaneNames(NamedPlaneAt(list, i)->name, NamedPlaneAt(list, j)->name) <= 0) continue;
      std::swap(*NamedPlaneAt(list, i), *NamedPlaneAt(list, j));
      if (list->currentItem == i)
        list->currentItem = j;
      else if (list->currentItem == j)
        list->currentItem = i;
    }
    SpinBusyCursor(0);
  }
  SpinBusyCursor(2);
  // The selection is not followed through the swaps, so its index could now mean another plane.
  gDialog.selected = -1;
}

// Runs one button on the selection. Commands that need a selected plane leave early when the index
// is outside the list; those that do run finish with DialogRefresh.
void DialogCommand(std::int16_t item) {
  ViewListHeader* list = planeslist::CurrentPlanes();
  if (!list) return;
  const std::int16_t s = gDialog.selected;
  const bool live = s >= 0 && s <= list->lastIndex;
  switch (item) {
    case kItemSave: {
      const std::int16_t stored = NameReferencePlane(gDialog.slot);
      if (stored >= 0) {
        gDialog.selected = stored;
        ScrollDialogTo(stored);
      }
      break;
    }
    case kItemTop:
      if (!live) return;
      MoveNamedPlane(list, s, 0);
      gDialog.selected = 0;
      if (gDialog.bar) SetControlValue(gDialog.bar, 0);
      break;
    case kItemBottom:
      if (!live) return;
      MoveNamedPlane(list, s, list->lastIndex);
      gDialog.selected = list->lastIndex;
      // The range is brought up to date before its maximum is read to scroll to the end.
      SetPlanesScrollRange(&gDialog.area, gDialog.bar);
      if (gDialog.bar) SetControlValue(gDialog.bar, GetControlMaximum(gDialog.bar));
      break;
    case kItemDelete:
      if (!live) return;
      RemoveNamedPlane(list, s);
      // The index stays and so falls on the plane that followed. Deleting the last of five moves
      // the selection from 4 to 3; emptying the list gives -1.
      if (gDialog.selected > list->lastIndex) gDialog.selected = list->lastIndex;
      break;
    case kItemRename:
      if (!live) return;
      DialogRename(list);
      break;
    case kItemActive:
      if (!live) return;
      // Only records the choice; the view itself changes in EndPlanesDialog on OK.
      list->currentItem = s;
      break;
    case kItemSort:
      DialogSort(list);
      break;
    case kItemClear:
      // Only the count drops. The entries' storage and capacity stay with the list, so Cancel can
      // still free it and put the backup in its place.
      list->lastIndex = -1;
      list->currentItem = -1;
      gDialog.selected = -1;
      break;
    case kItemLoad:
      // The import may replace more than the rows, so a rectangle larger than the window redraws
      // the whole dialog, provided it is still running.
      if (ImportProjectSettings(gDialog.slot, kImportPlanes) && gDialog.dialog)
        InvalidateInWindow(gDialog.dialog, Rect{-32000, -32000, 32000, 32000});
      break;
    default:
      return;
  }
  DialogRefresh();
}

}  // namespace

// Top goes off on the first plane, Bottom on the last and Active on the current one. With a single
// plane, selected and current, those three are off while Delete, Rename and Sort stay on.
void SetPlanesDialogButtons(DialogPtr dialog, std::int16_t s, const ViewListHeader* list) {
  if (!dialog) return;
  auto enable = [&](std::int16_t item, bool on) { SetDialogControl(dialog, item, -1, on ? 0 : 255); };
  const std::int16_t last = list ? list->lastIndex : -1;
  for (std::int16_t item = kItemTop; item <= kItemSort; ++item) {
    bool on = s >= 0;
    if (item == kItemTop) on = on && s != 0;
    if (item == kItemBottom) on = on && s != last;
    if (item == kItemActive) on = on && list && s != list->currentItem;
    enable(item, on);
  }
  enable(kItemClear, last >= 0);
}

win32::INT_PTR PlanesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      gDialog = PlanesDialogState{};
      ViewListHeader* list = planeslist::CurrentPlanes();
      if (!list) {
        EndPlanesDialog(dialog, 2);
        return win32::TRUE;
      }
      gDialog.dialog = dialog;
      gDialog.slot = gCurrentWindow;
      gDialog.saved = *list;
      // The copy spans the full capacity rather than just the used entries, because Cancel
      // restores the old capacity along with the pointer.
      if (list->capacity > 0) {
        const std::size_t bytes = sizeof(NamedPlane) * static_cast<std::size_t>(list->capacity);
        gDialog.savedItems = NewPtr(static_cast<std::uint32_t>(bytes));
        if (!gDialog.savedItems) {
          ReportMemoryError(-1, -1);
          gDialog.savedItems = list->items;  // Cancel must not free the list in use
          EndPlanesDialog(dialog, 2);
          return win32::TRUE;
        }
        std::memcpy(gDialog.savedItems, list->items, bytes);
      }
      // The order matters: the rectangles place the scroll bar, the bar must exist before its
      // range is set, and the range must be set before scrolling to the selection.
      DialogListRects(dialog);
      Rect bar{gDialog.frame.right - 1, gDialog.frame.top, gDialog.frame.right + 15, gDialog.frame.bottom};
      gDialog.bar = NewControl(dialog, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
      SetDialogUserItem(dialog, kItemList, DialogListUserItem);
      gDialog.selected = list->currentItem;
      SetPlanesScrollRange(&gDialog.area, gDialog.bar);
      ScrollDialogTo(gDialog.selected);
      SetPlanesDialogButtons(dialog, gDialog.selected, list);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gDialog.dialog == dialog) EndPlanesDialog(dialog, DialogEndingOnOk(dialog) ? 1 : 2);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      // The cast to a signed 16-bit value makes a low word of 65534 read as -2, which ends the
      // dialog like Cancel.
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == 1 || item == 2 || item == -2) {
        EndPlanesDialog(dialog, item == -2 ? 2 : item);
        return win32::TRUE;
      }
      DialogCommand(item);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Handles mouse-downs in the framed list and its scroll bar itself and passes the rest to the
// default filter. Returns 1 with item -1 for a click it used up, or item 1 when a double click
// ends the dialog as OK.
std::int16_t PlanesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown || dialog != gDialog.dialog || !planeslist::CurrentPlanes())
    return DefaultDialogFilter(dialog, event, item);
  RecordMouseDown(event);
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point local = event->where;
  GlobalToLocal(&local);
  const Rect& f = gDialog.frame;
  const bool inList = local.h >= f.left && local.h < f.right + 15 && local.v >= f.top && local.v < f.bottom;
  if (!inList) {
    if (saved) SetPort(saved);
    return DefaultDialogFilter(dialog, event, item);
  }
  ViewListHeader* list = planeslist::CurrentPlanes();
  const Rect& a = gDialog.area;
  std::int16_t zone = kPlaneZoneNone;
  const std::int16_t row = ClickPlanesList(dialog, a.left, a.top, a.right, a.bottom, event->where, gDialog.bar, &zone);
  list = planeslist::CurrentPlanes();
  // Read after the click was handled, since a click in the scroll bar may have moved the first
  // row.
  const std::int16_t first = planeslist::FirstShown(gDialog.bar);
  bool doubleClick = false;
  if (row >= 0 && list && first + row <= list->lastIndex) {
    std::int16_t chosen = static_cast<std::int16_t>(first + row);
    // A drag starts only from the name column with the button still down. The selection then
    // follows the plane to its new index.
    if (zone == kPlaneZoneName && StillDown()) {
      const Rect rows{a.left, a.top, planeslist::EvenRight(a.right) - 16, a.bottom};
      if (DragPlaneListRow(&rows, list, chosen, first, local, dialog, gDialog.bar)) chosen = gPlaneDraggedTo;
    }
    gDialog.selected = chosen;
    doubleClick = gClickCount >= 2;
  } else if (gDialog.selected >= 0 && list) {
    // The selection stays on its plane, kept within the visible rows.
    const std::int16_t now = planeslist::FirstShown(gDialog.bar);
    const std::int32_t rows = planeslist::VisibleRows(a);
    if (gDialog.selected < now) gDialog.selected = now;
    if (gDialog.selected > now + rows) gDialog.selected = static_cast<std::int16_t>(now + rows);
    // The end of the list has the last word; an empty list gives -1, no selection.
    if (gDialog.selected > list->lastIndex) gDialog.selected = list->lastIndex;
  }
  InvalidateDialogList();
  if (saved) SetPort(saved);
  // Set only where the list was found, so the list can be used here. The double-clicked plane
  // becomes current first, because the OK ending reads currentItem to decide on activation.
  if (doubleClick) {
    list->currentItem = gDialog.selected;
    EndPlanesDialog(dialog, 1);
    if (item) *item = 1;
    return 1;
  }
  SetPlanesDialogButtons(dialog, gDialog.selected, list);
  if (item) *item = -1;
  return 1;
}
