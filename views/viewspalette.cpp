// The Views palette (floating palette 8): the current window's named views in the
// rows of the Reference Planes list. The check column applies a view at once, the name
// column edits names in place and drags rows through the list-palette engine, a click
// below the rows names a new view from the window's view, and the header's name column
// (or Ctrl+Shift with a click) opens the Views dialog.
#include <algorithm>
#include <cstdint>

#include "base/listpalettes.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "toolbox/controls.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/namedrowlist.h"
#include "views/namedviews.h"

namespace {

constexpr std::int32_t kRowHeight = 12;
constexpr std::int32_t kHeader = 24;
constexpr std::int16_t kNameColumnOffset = 14;

// The port and list area that ScrollViewsList redraws. A scroll action receives only the bar and
// the part, so ClickViewsList hands the addresses of these fields to the row list code.
struct ScrollTarget {
  WindowPtr port = nullptr;
  Rect area{};
};
ScrollTarget gViewsScroll;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

ViewListHeader* CurrentViews() {
  if (!ValidSlot(gCurrentWindow) || gWindowRecords[gCurrentWindow].kind != kModelWindowKind) return nullptr;
  return gWindowRecords[gCurrentWindow].namedViews;
}

// An odd right edge is rounded down, 201 to 200, so that erasing and cell invalidation work from
// the same column edges.
std::int32_t EvenRight(std::int32_t right) { return (right & 1) ? right - 1 : right; }
// Counts whole rows only: a list 150 pixels high has (150 - 26) / 12 = 10, and the 4 pixels left
// over are ignored.
std::int32_t VisibleRows(const Rect& list) { return (list.bottom - list.top - 26) / kRowHeight; }
bool IsPalette(WindowPtr port) { return port && port == ListPaletteWindow(kViewsListPalette); }

void RedrawRows(WindowPtr port, const Rect& area, ControlHandle bar) {
  if (!port) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  Rect rows{area.left, area.top + 26, EvenRight(area.right) - 16, area.bottom};
  EraseRect(&rows);
  DrawViewsList(port, &area, 0, bar);
  if (saved) SetPort(saved);
}

}  // namespace

void OpenViewsDialog() {
  if (!ValidSlot(gCurrentWindow)) return;
  WindowPtr palette = ListPaletteWindow(kViewsListPalette);
  // Taken before the dialog runs, because both the dialog call and the refresh after it depend on
  // this state.
  const bool shown = palette && win32::IsWindowVisible(palette);
  RunPaletteDialog(kViewsListPalette, shown ? 1 : 0, kViewsDialog);
  if (shown) UpdateViewsPaletteScrollBar();
}

std::int16_t ViewsListScrollMaximum(const Rect* list) {
  const ViewListHeader* views = CurrentViews();
  if (!views || !list) return -1;
  // The highest first row: 15 views with 10 visible rows give 5. When the rows all fit the result
  // can be negative, 3 views giving -7, so callers clamp or test it.
  return static_cast<std::int16_t>(views->lastIndex + 1 - VisibleRows(*list));
}

void SetViewsScrollRange(const Rect* list, ControlHandle scrollBar) {
  if (!scrollBar) return;
  const std::int16_t maximum = std::max<std::int16_t>(0, ViewsListScrollMaximum(list));
  SetControlMaximum(scrollBar, maximum);
  // After views are deleted the old position may lie past the new end, so it is pulled back.
  if (GetControlValue(scrollBar) > maximum) SetControlValue(scrollBar, maximum);
}

void UpdateViewsPaletteScrollBar() {
  // The pending name edit is finished first, even when the palette has no window, so the range and
  // the redraw below work from the committed list.
  CommitPaletteNameEdit(kViewsListPalette);
  WindowPtr palette = ListPaletteWindow(kViewsListPalette);
  if (!palette) return;
  Rect port{};
  GetPortRect(&port, palette);
  if (ControlHandle bar = ListPaletteScrollBar(kViewsListPalette)) {
    if (CurrentViews())
      SetViewsScrollRange(&port, bar);
    else
      SetControlMaximum(bar, 0);
  }
  // The title band does not depend on the list, so it is left out of the invalidated area.
  port.top += kPaletteTitleHeight;
  InvalidateInWindow(palette, port);
}

void ScrollViewsPaletteToEnd() {
  WindowPtr palette = ListPaletteWindow(kViewsListPalette);
  ControlHandle bar = ListPaletteScrollBar(kViewsListPalette);
  if (!palette || !bar) return;
  Rect port{};
  GetPortRect(&port, palette);
  const std::int16_t maximum = ViewsListScrollMaximum(&port);
  if (maximum <= 0) return;
  // The maximum is raised before the value, since a value beyond the old maximum would be held
  // back by the control's range. When all rows fit, the bar is left alone.
  SetControlMaximum(bar, maximum);
  SetControlValue(bar, maximum);
}

void ScrollViewsList(ControlHandle scrollBar, std::int16_t part) {
  if (!scrollBar || !gViewsScroll.port) return;
  // At least one row, so that paging still moves in a list too short to show a whole row.
  const std::int32_t page = std::max<std::int32_t>(1, VisibleRows(gViewsScroll.area));
  if (StepListScrollBar(scrollBar, part, page) < 0) return;
  RedrawRows(gViewsScroll.port, gViewsScroll.area, scrollBar);
}

// Marks one cell for redrawing in the current port, so the caller must set the port first. The row
// counts from the first visible one; rows scrolled off above come in negative and are ignored. For
// a list from 0 to 200 across with its top at 0, row 3 spans 60 to 72 down, its name cell 13 to
// 164 and its type cell 165 to 184.
void InvalidateViewListCell(const Rect* list, std::int16_t row, std::int16_t zone) {
  if (!list || row < 0) return;
  const std::int32_t top = list->top + kHeader + kRowHeight * row;
  if (top >= list->bottom) return;
  const std::int32_t r = EvenRight(list->right) - 16;
  Rect cell{0, top, 0, top + kRowHeight};
  switch (zone) {
    case kViewZoneCheck:
      cell.left = list->left, cell.right = list->left + 12;
      break;
    case kViewZoneName:
      cell.left = list->left + 13, cell.right = r - 20;
      break;
    case kViewZoneType:
      cell.left = r - 19, cell.right = r;
      break;
    default:
      return;
  }
  InvalRect(&cell);
}

std::int16_t ClickViewListRow(WindowPtr port, const Rect* list, ViewListHeader* views, std::int16_t item,
                              std::int16_t zone, std::int16_t first, Point click, ControlHandle scrollBar) {
  if (!views || !list) return 0;
  // Item -2 stands for the space below the rows; it is let past the range check only in the name
  // column, where the click starts a new view.
  const bool newView = item == -2 && zone == kViewZoneName;
  if (!newView && (item < 0 || item > views->lastIndex)) return 0;
  switch (zone) {
    case kViewZoneCheck: {
      GrafPtr saved = CurrentPort();
      SetPort(port);
      // The old mark's cell is invalidated while currentItem still names it. Subtracting first
      // turns the list index into a visible row: item 7 with first 5 is row 2.
      InvalidateViewListCell(list, static_cast<std::int16_t>(views->currentItem - first), kViewZoneCheck);
      if (saved) SetPort(saved);
      views->currentItem = item;
      // The dialog only moves the mark; its OK applies the view.
      if (IsPalette(port)) ApplyNamedViewToWindow(gCurrentWindow, item);
      return 1;
    }
    case kViewZoneName:
      ClickListPalette(click, kViewsListPalette, list, item, kNameColumnOffset, first, port, scrollBar);
      return 1;
    case kViewZoneType:
      // The type column takes the click without changing anything.
      return 1;
    default:
      return 0;
  }
}

// Binds the shared row list click handling to the views: the current window's list, which may be
// null, the scroll target, and the callbacks for rows, cells and scrolling defined above.
std::int16_t ClickViewsList(WindowPtr port, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, Point click, ControlHandle scrollBar, std::int16_t* zone) {
  NamedRowListRoutes routes;
  routes.list = CurrentViews();
  routes.palette = IsPalette(port);
  routes.scrollPort = &gViewsScroll.port;
  routes.scrollArea = &gViewsScroll.area;
  routes.scrollAction = ScrollViewsList;
  routes.commitEdit = [] { CommitPaletteNameEdit(-1); };
  // A name still being edited is committed before the dialog opens, so the dialog starts from the
  // finished list.
  routes.openDialog = [] {
    CommitPaletteNameEdit(-1);
    OpenViewsDialog();
  };
  routes.clickRow = ClickViewListRow;
  routes.invalidateCell = InvalidateViewListCell;
  return ClickNamedRowList(routes, port, left, top, right, bottom, click, scrollBar, zone);
}
