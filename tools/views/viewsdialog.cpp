// The Views dialog (2958): the current window's named views with the commands on
// them. A check-column click only moves the mark; the view changes on OK.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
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
#include "tools/views/viewsdialog.h"
#include "ui/dialogkit.h"
#include "views/extcursor.h"
#include "views/namedviews.h"
#include "views/planespalette.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewnames.h"
#include "views/viewstate.h"

namespace {

// Row i starts at area.top + 24 + 12 * i, both in drawing the highlight and in finding the clicked
// row. With area.top at 100, row 3 starts at 160.
constexpr std::int32_t kRowHeight = 12;
constexpr std::int32_t kHeader = 24;
constexpr std::int16_t kImportViews = 2;

enum : std::int16_t {
  kItemList = 3,
  kItemSave = 4,
  kItemTop = 5,
  kItemBottom = 6,
  kItemDelete = 7,
  kItemEdit = 8,
  kItemActive = 9,
  kItemSort = 10,
  kItemClear = 11,
  kItemLoad = 12,
};

// Holds what Cancel needs besides the display state: saved is the list header at opening and
// savedItems a separate block with the items. The highlighted row is selected, while the check
// mark is the list's own currentItem; the two can differ.
struct ViewsDialogState {
  DialogPtr dialog = nullptr;
  std::int16_t slot = -1;
  ViewListHeader saved{};
  void* savedItems = nullptr;
  std::int16_t selected = -1;
  ControlHandle bar = nullptr;
  Rect frame{};
  Rect area{};
};
ViewsDialogState gViews;

// Does not ask for an open window, so code that draws must test the window pointer itself.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }
ViewListHeader* ViewsOf(std::int16_t slot) { return ValidSlot(slot) ? gWindowRecords[slot].namedViews : nullptr; }
std::int16_t FirstShown() { return gViews.bar ? GetControlValue(gViews.bar) : 0; }
// Counts whole rows. With an area 146 high, (146 - 26) / 12 gives 10.
std::int32_t VisibleRows() { return (gViews.area.bottom - gViews.area.top - 26) / kRowHeight; }

// The greatest scroll value puts the last row at the bottom: 25 views with 10 visible give 15. A
// list that fits gives 0, not a negative maximum.
void SetScrollRange() {
  if (!gViews.bar) return;
  const ViewListHeader* list = ViewsOf(gViews.slot);
  const std::int32_t count = list ? list->lastIndex + 1 : 0;
  SetControlMaximum(gViews.bar, static_cast<std::int16_t>(std::max<std::int32_t>(0, count - VisibleRows())));
}

// Starts at the area's top, above the frame, to take in the header, and goes one pixel past the
// frame's bottom edge.
void InvalidateList() {
  if (!gViews.dialog) return;
  Rect r = gViews.area;
  r.bottom = gViews.frame.bottom + 1;
  InvalidateInWindow(gViews.dialog, r);
}

// Needed after each change to the list, since the scroll range, the buttons and the drawn rows all
// depend on its length or the selection.
void Refresh() {
  SetScrollRange();
  SetViewsDialogButtons(gViews.dialog, gViews.selected, ViewsOf(gViews.slot));
  InvalidateList();
}

// Moves no further than needed: a row above becomes the first shown, a row below the last. With 10
// rows visible, item 14 makes row 5 the first. A negative item means no selection.
void ScrollTo(std::int16_t item) {
  if (!gViews.bar || item < 0) return;
  const std::int16_t first = FirstShown();
  if (item < first)
    SetControlValue(gViews.bar, item);
  else if (VisibleRows() > 0 && item >= first + VisibleRows())
    SetControlValue(gViews.bar, static_cast<std::int16_t>(item - VisibleRows() + 1));
}

void ListUserItem(DialogPtr dialog, std::int16_t) {
  if (dialog != gViews.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect frame = gViews.frame;
  EraseRect(&frame);
  FrameRect(&frame);
  DrawViewsList(dialog, &gViews.area, 1, gViews.bar);
  const std::int32_t row = gViews.selected - FirstShown();
  // A row equal to VisibleRows is let through because part of it may show under the last whole
  // row; the band is then cut to the inside of the frame.
  if (gViews.selected >= 0 && row >= 0 && row <= VisibleRows()) {
    Rect band{frame.left + 1, gViews.area.top + kHeader + kRowHeight * row, frame.right - 1, 0};
    band.bottom = std::min(band.top + 13, frame.bottom - 1);
    band.top = std::max(band.top, frame.top + 1);
    // Inverts what is already on the screen, so it has to come after the list is drawn.
    if (band.bottom > band.top) win32::InvertRect(gCurrentPortDC, &band);
  }
  if (saved) SetPort(saved);
}

// Item 1 keeps the edited list and shows the marked view; anything else puts the opening list
// back. Either way one of the two item blocks is released and the list keeps the other.
void EndViewsDialog(DialogPtr dialog, std::int16_t item) {
  ViewListHeader* list = ViewsOf(gViews.slot);
  if (list && item == 1) {
    const std::int16_t chosen = list->currentItem;
    // The window's view is replaced only if the mark is on another index than at opening and is on
    // some view at all.
    if (chosen != gViews.saved.currentItem && chosen != -1) {
      WindowRecord& w = gWindowRecords[gViews.slot];
      ApplyNamedView(gViews.slot, list, chosen);
      // Must follow ApplyNamedView, since the matrices are built from the view it sets, and
      // precede the redraw.
      BuildViewMatrices(&w);
      w.recomputeDisplay = 1;
      if (w.window) {
        GrafPtr saved = CurrentPort();
        SetPort(w.window);
        if (auto fn = gMenuUpdates->updateViewMenuItems) fn();
        InvalidateWindowDrawing(gViews.slot);
        SetPort(saved);
      }
      w.sceneChanged = 1;
      ReattachExtendedCursor(gViews.slot);
      // Written again after the calls above, so the mark ends on the chosen view whatever they did
      // to it.
      list->currentItem = chosen;
    }
    if (gViews.savedItems && gViews.savedItems != list->items) DisposePtr(static_cast<Ptr>(gViews.savedItems));
    gViews.savedItems = nullptr;
    SetProjectModified(&gWindowRecords[gViews.slot]);
  } else if (list) {
    // The comparison covers the failed allocation at opening, where savedItems points to the
    // list's own block and freeing it would leave the list with a dead pointer.
    if (list->items && list->items != gViews.savedItems) DisposePtr(static_cast<Ptr>(list->items));
    // Ownership of the saved block passes to the list, which is why savedItems is cleared
    // afterwards.
    list->items = gViews.savedItems;
    list->lastIndex = gViews.saved.lastIndex;
    list->capacity = gViews.saved.capacity;
    list->currentItem = gViews.saved.currentItem;
    list->word = gViews.saved.word;
    gViews.savedItems = nullptr;
  }
  // Cleared before the dialog ends, so that the WM_DESTROY message finds no match and does not run
  // this a second time.
  gViews.dialog = nullptr;
  gViews.bar = nullptr;
  const std::int16_t level = GetDialogLevel(dialog);
  SetDialogResult(level >= 0 ? level : gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

char* NameOf(ViewListHeader* list, std::int16_t i) {
  return reinterpret_cast<char*>(NamedViewAt(list, i) + kNamedViewNameOffset);
}

// Exchanges whole items in place, so each name moves with its view. An empty list has lastIndex -1
// and the loops do not run.
void Sort(ViewListHeader* list) {
  for (std::int16_t i = 0; i < list->lastIndex; ++i) {
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= list->lastIndex; ++j) {
      if (ComparePlaneNames(NameOf(list, i), NameOf(list, j)) <= 0) continue;
      std::swap_ranges(NamedViewAt(list, i), NamedViewAt(list, i) + kNamedViewSize, NamedViewAt(list, j));
      // Keeps the mark on its view: if items 0 and 2 change places while 2 is marked, the mark
      // moves to 0.
      if (list->currentItem == i)
        list->currentItem = j;
      else if (list->currentItem == j)
        list->currentItem = i;
    }
    SpinBusyCursor(0);
  }
  SpinBusyCursor(2);
  // The highlight, unlike the mark, is not followed through the swaps and is dropped.
  gViews.selected = -1;
}

// Cases that break go on to Refresh; those that return have changed nothing.
void Command(std::int16_t item) {
  ViewListHeader* list = ViewsOf(gViews.slot);
  if (!list) return;
  WindowRecord* w = &gWindowRecords[gViews.slot];
  const std::int16_t s = gViews.selected;
  // Buttons that work on one view need a selection inside the list, which may be empty or have no
  // row selected.
  const bool live = s >= 0 && s <= list->lastIndex;
  switch (item) {
    case kItemSave: {
      const std::int16_t stored = SaveNamedView(gViews.slot);
      // A negative result means nothing was stored, and the selection stays where it was.
      if (stored >= 0) {
        gViews.selected = stored;
        // The range has to grow first, because a control does not take a value above its maximum.
        SetScrollRange();
        ScrollTo(stored);
      }
      break;
    }
    case kItemTop:
      if (!live) return;
      MoveNamedView(w, s, 0);
      gViews.selected = 0;
      if (gViews.bar) SetControlValue(gViews.bar, 0);
      break;
    case kItemBottom:
      if (!live) return;
      MoveNamedView(w, s, list->lastIndex);
      gViews.selected = list->lastIndex;
      SetScrollRange();
      if (gViews.bar) SetControlValue(gViews.bar, GetControlMaximum(gViews.bar));
      break;
    case kItemDelete:
      if (!live) return;
      DeleteNamedView(gViews.slot, s);
      // The highlight stays at the same index unless that was past the new end. Deleting row 4 of
      // 0 to 4 selects row 3; deleting the only row gives -1.
      if (gViews.selected > list->lastIndex) gViews.selected = list->lastIndex;
      break;
    case kItemActive:
      if (!live) return;
      // Moves the mark alone; EndViewsDialog changes the view if OK follows.
      list->currentItem = s;
      break;
    case kItemSort:
      Sort(list);
      break;
    case kItemClear:
      // Empties the list by its indices and leaves the item block and capacity in place, so the
      // block can still be reused or released.
      list->lastIndex = -1;
      list->currentItem = -1;
      gViews.selected = -1;
      break;
    case kItemEdit: {
      // The item's own parameters in the named form of its projection's dialog; the
      // name is changed there too.
      std::uint8_t* view = live ? NamedViewAt(list, s) : nullptr;
      if (!view) return;
      std::int16_t kind = 0;
      std::memcpy(&kind, view + kNamedViewKindOffset, sizeof kind);
      // Set just for the length of the call, and cleared at once so that no pointer into the item
      // block outlives it.
      gEditedNamedView = view;
      const std::int16_t changed = ViewParametersDialog(kind, 1);
      gEditedNamedView = nullptr;
      if (changed) InvalidateList();
      break;
    }
    case kItemLoad:
      // The dialog is tested again after the import, and the oversized rectangle stands for its
      // whole surface.
      if (ImportProjectSettings(gViews.slot, kImportViews) && gViews.dialog)
        InvalidateInWindow(gViews.dialog, Rect{-32000, -32000, 32000, 32000});
      break;
    default:
      return;
  }
  Refresh();
}

}  // namespace

void SetViewsDialogButtons(DialogPtr dialog, std::int16_t s, const ViewListHeader* list) {
  SetPlanesDialogButtons(dialog, s, list);
}

win32::INT_PTR ViewsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      // Drops the state left by an earlier run of the dialog.
      gViews = ViewsDialogState{};
      gViews.slot = gCurrentWindow;
      ViewListHeader* list = ViewsOf(gViews.slot);
      if (!list || gWindowRecords[gViews.slot].kind != kModelWindowKind) {
        EndViewsDialog(dialog, 2);
        return win32::TRUE;
      }
      gViews.dialog = dialog;
      gViews.saved = *list;
      if (list->capacity > 0) {
        // Copies by capacity rather than by the number of views, because Cancel restores the saved
        // capacity and the block must really be that large.
        const std::size_t bytes = static_cast<std::size_t>(kNamedViewSize) * static_cast<std::size_t>(list->capacity);
        gViews.savedItems = NewPtr(static_cast<std::uint32_t>(bytes));
        if (!gViews.savedItems) {
          ReportMemoryError(-1, -1);
          gViews.savedItems = list->items;  // Cancel must not free the list in use
          EndViewsDialog(dialog, 2);
          return win32::TRUE;
        }
        std::memcpy(gViews.savedItems, list->items, bytes);
      }
      GetDialogItemRect(dialog, kItemList, &gViews.frame);
      const Rect& f = gViews.frame;
      // The area begins 11 above the frame and reaches over the scroll bar. With the frame's top
      // at 100 the area starts at 89 and the first row at 89 + 24 = 113.
      gViews.area = Rect{f.left, f.top - 11, f.right + 15, f.bottom - 2};
      Rect bar{f.right - 1, f.top, f.right + 15, f.bottom};
      gViews.bar = NewControl(dialog, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
      SetDialogUserItem(dialog, kItemList, ListUserItem);
      // Opens with the marked view highlighted; the scroll range must be set before that row can
      // be scrolled into view.
      gViews.selected = list->currentItem;
      SetScrollRange();
      ScrollTo(gViews.selected);
      SetViewsDialogButtons(dialog, gViews.selected, list);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gViews.dialog == dialog) EndViewsDialog(dialog, DialogEndingOnOk(dialog) ? 1 : 2);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == 1 || item == 2 || item == -2) {
        EndViewsDialog(dialog, item == -2 ? 2 : item);
        return win32::TRUE;
      }
      Command(item);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns 1 for a click it has dealt with, with item -1 when no dialog item is to be acted on.
// Events other than a mouse press in this dialog go to the default filter.
std::int16_t ViewsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == mouseUp) RecordMouseUp(event);
  ViewListHeader* list = ViewsOf(gViews.slot);
  if (event->what != mouseDown || dialog != gViews.dialog || !list) return DefaultDialogFilter(dialog, event, item);
  RecordMouseDown(event);
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point local = event->where;
  GlobalToLocal(&local);
  const Rect& f = gViews.frame;
  const Rect& a = gViews.area;
  // Puts the earlier port back on each way out once the dialog's port has been set.
  auto done = [&](std::int16_t result) {
    if (saved) SetPort(saved);
    return result;
  };
  // The 15 extra pixels on the right take in the scroll bar.
  if (local.h < f.left || local.h >= f.right + 15 || local.v < f.top || local.v >= f.bottom)
    return done(DefaultDialogFilter(dialog, event, item));
  ControlHandle control = nullptr;
  if (FindControl(local, dialog, &control) && control == gViews.bar) {
    TrackControl(control, local, nullptr);
    InvalidateList();
    if (item) *item = -1;
    return done(1);
  }
  // The test for y below 0 matters because integer division rounds toward zero: -5 / 12 would be 0
  // and a click in the header would pick a row. With row 4 shown first, y = 30 gives 4 + 2 = 6.
  const std::int32_t y = local.v - (a.top + kHeader);
  const std::int32_t index = y >= 0 ? FirstShown() + y / kRowHeight : -1;
  // Clicks on the header or below the last view are used up without changing the selection.
  if (index < 0 || index > list->lastIndex) {
    if (item) *item = -1;
    return done(1);
  }
  // A drag in the name column reorders the rows; the mark stays on its view.
  const std::int32_t typeLeft = ((a.right & 1) ? a.right - 1 : a.right) - 16 - 20;
  // StillDown tells a drag from a plain click; if no row was moved, the code below handles the
  // press as a selection.
  if (local.h > a.left + 11 && local.h < typeLeft && StillDown()) {
    std::int32_t moved = -1;
    if (DragListPaletteRow(kViewsListPalette, &a, index, kHeader, FirstShown(), local, dialog, gViews.bar, &moved)) {
      gViews.selected = static_cast<std::int16_t>(moved);
      Refresh();
      if (item) *item = -1;
      return done(1);
    }
  }
  gViews.selected = static_cast<std::int16_t>(index);
  // The check column moves the mark; the view follows on OK.
  if (local.h < a.left + 12) list->currentItem = gViews.selected;
  InvalidateList();
  // A double click marks the row and ends the dialog as OK would.
  if (gClickCount >= 2) {
    list->currentItem = gViews.selected;
    // The port is restored before the dialog ends, as the dialog's own port should not be the one
    // that EndViewsDialog saves and sets again.
    done(0);
    EndViewsDialog(dialog, 1);
    if (item) *item = 1;
    return 1;
  }
  SetViewsDialogButtons(dialog, gViews.selected, list);
  if (item) *item = -1;
  return done(1);
}
