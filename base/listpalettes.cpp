/*
 * Handles the name field, row dragging, scrolling and mouse waits of the list palettes, while the
 * meaning of each row stays with the functions in gListPaletteOwners, which are tested for null
 * before each call. A click on a row passes through ClickListPalette, which feeds an open field,
 * tries a drag, or opens a new name field. One edit at most is open at a time, and its state lives
 * in the gPaletteEdit globals until it is committed or ended. Scroll bar tracking hands its
 * palette, window and list to the action routine through gListScroll, which therefore has to be
 * filled first. Drawing goes to the current port, so routines that switch ports put the caller's
 * port back.
 */
#include "base/listpalettes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/paletterecords.h"
#include "base/strings.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "platform/win32/rect.h"
#include "platform/win32/user.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"

UpwardInterface<ListPaletteOwners> gListPaletteOwners("ListPaletteOwners");

// A non-null field is what marks a running edit. BeginPaletteNameEdit sets these five together
// once the field exists, and EndPaletteNameEdit resets all but the rectangle, which means
// something only while a field is open.
TEHandle gPaletteNameField = nullptr;
std::int16_t gPaletteEditKind = -1;
std::int16_t gPaletteEditSlot = -1;
std::int32_t gPaletteEditItem = -1;
Rect gPaletteEditRect{};

namespace {

constexpr std::int16_t kListDragPattern = 4;

// What the scroll action of a list palette works on.
struct ListScrollTarget {
  std::int16_t palette = -1;
  WindowPtr window = nullptr;
  Rect list{};
};
// Filled by ClickListPaletteScrollBar before tracking starts, because a control's action routine
// receives only the control and the part.
ListScrollTarget gListScroll;

// The current window's slot, -1 when there is none.
std::int16_t HookedListSlot() {
  // With no owner function installed the answer is also -1, so callers treat that case like having
  // no window.
  return gListPaletteOwners->currentListSlot ? gListPaletteOwners->currentListSlot() : -1;
}

// Null for a number outside the table or before the table exists; the window and scroll bar
// lookups pass that on as null.
FloatingPalette* ListPaletteRecord(std::int16_t palette) {
  if (!gFloatingPalettes || palette < 0 || palette >= kFloatingPaletteCount) return nullptr;
  return &gFloatingPalettes[palette];
}

// The right and bottom edges are outside, so two rectangles sharing an edge never both claim a
// point.
bool ListInRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// The rows area of a list: below the header, left of the scroll bar.
Rect ListRowsArea(const Rect& list, std::int32_t below) {
  return Rect{list.left, list.top + below, list.right - 15, list.bottom};
}

// Draws at once instead of waiting for an update. Only the rows area is erased and the owner is
// called with withHeader 0, so the header and the scroll bar strip stay as they are.
void RedrawListRows(std::int16_t palette, WindowPtr window, const Rect& list, ControlHandle bar) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect rows = ListRowsArea(list, kListHeaderHeight);
  EraseRect(&rows);
  if (palette == kGroupsListPalette) {
    if (gListPaletteOwners->drawGroupsPalette)
      gListPaletteOwners->drawGroupsPalette(window, list.left, list.top, list.right, list.bottom, 0, bar);
  } else if (palette == kLightsListPalette) {
    if (gListPaletteOwners->drawLightList) gListPaletteOwners->drawLightList(window, &list, 0, bar);
  } else if (palette == kViewsListPalette) {
    if (gListPaletteOwners->drawViewsList) gListPaletteOwners->drawViewsList(window, &list, 0, bar);
  }
  SetPort(saved);
}

// A drag outline in XOR with pattern 4 of the pattern list.
void ToggleDragOutline(const Rect& r) {
  // XOR makes a second call with the same rectangle restore the pixels. Each outline drawn must
  // therefore be toggled off at its old place before it is moved or the rows beneath it are
  // redrawn.
  Pattern pattern{};
  GetIndPattern(&pattern, 0, kListDragPattern);
  PenNormal();
  PenMode(patXor);
  PenPat(&pattern);
  FrameRect(&r);
  PenNormal();
}

// Inverting twice restores the pixels, as with the outline. An empty rectangle stands for no
// target and is skipped, so callers can toggle without checking.
void ToggleDropTarget(const Rect& r) {
  if (r.right > r.left) win32::InvertRect(gCurrentPortDC, &r);
}

}  // namespace

void InvalidateInWindow(WindowPtr window, const Rect& r) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  InvalRect(&r);
  SetPort(saved);
}

void DrawListLabel(std::int32_t h, std::int32_t v, const std::string& text) {
  unsigned char p[256];
  CToPascalString(text.c_str(), p);
  DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr);
  DrawString(p);
}

// The map is 16 bytes with 8 keys each, lowest bit first: bit 34 is byte 4 (34 >> 3), bit 2 (34 &
// 7).
bool KeyMapShows(int bit) {
  KeyMap keys;
  GetKeys(keys);
  return (keys[(bit >> 3) & 15] >> (bit & 7)) & 1;
}

WindowPtr ListPaletteWindow(std::int16_t palette) {
  FloatingPalette* p = ListPaletteRecord(palette);
  return p ? p->window : nullptr;
}

ControlHandle ListPaletteScrollBar(std::int16_t palette) {
  FloatingPalette* p = ListPaletteRecord(palette);
  return p ? p->scrollBar : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text style and fields

void SavePortTextStyle(GrafPtr port, SavedTextStyle* saved) {
  // The old style is read from the port passed in, but the new one is set on the current port, so
  // the two should be the same port for a later restore to match. A null saved just sets the
  // palette style.
  if (saved) {
    saved->font = GetPortTextFont(port);
    saved->face = GetPortTextFace(port);
    saved->size = GetPortTextSize(port);
  }
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(gPaletteTextSize);
}

void RestorePortTextStyle(const SavedTextStyle* saved) {
  if (!saved) return;
  TextFont(saved->font);
  TextFace(saved->face);
  TextSize(saved->size);
}

void SetFieldTextStyle(TEHandle field, std::int16_t font, std::int16_t face, std::int16_t size) {
  if (!field) return;
  TESetFont(field, font);
  TESetFace(field, static_cast<std::uint8_t>(face));
  TESetSize(field, size);
  // GetFontInfo measures the port's current font, so the port borrows the field's style for the
  // measurement and then gets its own back.
  GrafPtr port = CurrentPort();
  std::int16_t oldFont = GetPortTextFont(port);
  std::int16_t oldFace = GetPortTextFace(port);
  std::int16_t oldSize = GetPortTextSize(port);
  TextFont(font);
  TextFace(face);
  TextSize(size);
  FontInfo info{};
  GetFontInfo(&info);
  TextFont(oldFont);
  TextFace(oldFace);
  TextSize(oldSize);
  // One line is ascent, descent and leading together: 9, 2 and 1 would give 12.
  TESetLineHeight(static_cast<std::int16_t>(info.ascent + info.descent + info.leading), field);
  TESetFontAscent(info.ascent, field);
  TESetJust(teJustLeft, field);
}

void GetFieldText(TEHandle field, char* buffer, std::int32_t maximum, std::int32_t* length) {
  std::int32_t n = 0;
  // Read into a buffer of the call's own: a name being typed is never lost for memory.
  char s[1024] = {};
  const std::int32_t total = field ? TECopyText(field, s, sizeof s) : 0;
  // The limit counts characters read, not kept: with maximum 5, "ab", a line feed and "cd" yield
  // the 4 characters "abcd". Without a length pointer the buffer needs maximum + 1 bytes for the
  // closing zero.
  const std::int32_t limit = std::min(maximum, total);
  for (std::int32_t i = 0; i < limit; ++i)
    if (s[i] != '\n') buffer[n++] = s[i];
  if (length)
    *length = n;
  else
    buffer[n] = 0;
}

void GetFieldTextCopy(TEHandle field, Handle* text) {
  if (!text) return;
  *text = nullptr;
  // The handle was cleared first, so without a field the caller holds null, which
  // ReleaseFieldTextCopy accepts.
  if (field) TEGetText(field, text);
}

void ReleaseFieldTextCopy(Handle* text) {
  if (text && *text) TEReleaseText(text);
}

std::int32_t GetFieldLineStart(TEHandle field, std::int32_t line) { return field ? TEGetLineStart(field, line) : 0; }

std::int16_t GetListRowCount(ListHandle list) {
  if (!list) return 0;
  Rect bounds{};
  GetListDataBounds(list, &bounds);
  // Rows are numbered from 0 and the bounds' bottom is exclusive, so it equals the number of rows.
  return static_cast<std::int16_t>(bounds.bottom);
}

// ---------------------------------------------------------------------------------------------
// The name edit

std::int16_t ClickListPalette(Point point, std::int16_t palette, const Rect* list, std::int32_t item,
                              std::int16_t nameOffset, std::int16_t first, WindowPtr window,
                              ControlHandle scrollBar) {
  (void)nameOffset;
  // While a field is open, a click either goes into it or ends it. It never also starts a drag or
  // another edit, so renaming a second row takes a second click.
  if (gPaletteNameField) {
    if (ListInRect(gPaletteEditRect, point)) {
      GrafPtr saved = CurrentPort();
      // TEClick takes the point in the palette's local coordinates, so the palette's port has to
      // be current.
      SetPort(ListPaletteWindow(gPaletteEditKind));
      TEClick(point, false, gPaletteNameField);
      SetPort(saved);
    } else {
      CommitPaletteNameEdit(-1);
    }
    return 0;
  }
  // The button must still be down for a drag. When the drag reports that nothing moved, as after a
  // plain click, the name field opens on the row instead.
  if (StillDown()) {
    std::int32_t moved = -1;
    if (DragListPaletteRow(palette, list, item, static_cast<std::int16_t>(kListHeaderHeight), first, point, window,
                           scrollBar, &moved))
      return 1;
  }
  BeginPaletteNameEdit(palette, list, item, static_cast<std::int16_t>(kListHeaderHeight), first);
  return 0;
}

std::int16_t BeginPaletteNameEdit(std::int16_t palette, const Rect* list, std::int32_t item, std::int16_t header,
                                  std::int16_t first) {
  // If an edit was still running, this call only ends it and opens nothing.
  if (CommitPaletteNameEdit(-1) || !list) return 0;
  const std::int16_t slot = HookedListSlot();
  if (slot < 0) return 0;
  Rect r = *list;
  std::int32_t row = 0;
  std::int32_t baseline = 0;
  char name[256] = {};
  // The owner supplies the horizontal extent, the row, the baseline within the row and the current
  // name, or returns 0 when the item cannot be edited.
  if (!gListPaletteOwners->placePaletteNameEdit ||
      !gListPaletteOwners->placePaletteNameEdit(palette, slot, item, list, &r, &row, &baseline, name))
    return 0;
  WindowPtr window = ListPaletteWindow(palette);
  if (!window) {
    SysBeep(2);
    return 0;
  }
  GrafPtr saved = CurrentPort();
  SetPort(window);
  // The field's text sits on the row's baseline, one whole line of the palette font high.
  FontInfo font{};
  {
    SavedTextStyle style;
    SavePortTextStyle(window, &style);
    GetFontInfo(&font);
    RestorePortTextStyle(&style);
  }
  // For list top 12, header 24, row 5, first 2, baseline 9 and ascent 9, the top is 12 + 24 + 36 +
  // 9 - 9 = 72. With descent 2 and leading 1 the bottom is 84.
  r.top = list->top + header + kListRowHeight * (row - first) + baseline - font.ascent;
  r.bottom = r.top + font.ascent + font.descent + font.leading;
  // TextEdit lays the first line out 2 pixels below its destination's top.
  Rect destination = r;
  destination.top -= 2;
  // Lines wrap at the destination's width, not the view's. The extra 500 pixels keep a long name
  // on one line, clipped to the view.
  destination.right += 500;
  TEHandle field = TENew(&destination, &r);
  if (!field) {
    SetPort(saved);
    SysBeep(2);
    return 0;
  }
  // The edit state is recorded only now, so the failure exits above leave no half-started edit
  // behind.
  gPaletteNameField = field;
  gPaletteEditKind = palette;
  gPaletteEditSlot = slot;
  gPaletteEditItem = item;
  SetFieldTextStyle(field, gPaletteFont, 0, gPaletteTextSize);
  TESetText(name, static_cast<std::int32_t>(std::strlen(name)), field);
  gPaletteEditRect = r;
  // The enlarged rectangle holds the frame around the text. It also serves as the click area and
  // as the area invalidated when the edit ends.
  win32::InflateRect(&gPaletteEditRect, 2, 2);
  EraseRect(&gPaletteEditRect);
  FrameRect(&gPaletteEditRect);
  TEActivate(field);
  // Selects the whole name, so the first typed character replaces it.
  TESetSelect(0, 32767, field);
  TEUpdate(&r, field);
  SetPort(saved);
  return 1;
}

// Closes the field without storing its text; CommitPaletteNameEdit does the storing beforehand.
// Calling it with no edit open is harmless.
void EndPaletteNameEdit(std::int16_t invalidate) {
  if (gPaletteNameField) {
    TEDeactivate(gPaletteNameField);
    TEDispose(gPaletteNameField);
    gPaletteNameField = nullptr;
    // Needs gPaletteEditKind to find the window, so it comes before the resets below.
    if (invalidate) InvalidateInWindow(ListPaletteWindow(gPaletteEditKind), gPaletteEditRect);
  }
  gPaletteEditKind = -1;
  gPaletteEditSlot = -1;
  gPaletteEditItem = -1;
}

std::int16_t CommitPaletteNameEdit(std::int16_t palette) {
  if (!gPaletteNameField || (palette != -1 && palette != gPaletteEditKind)) return 0;
  // Copied because EndPaletteNameEdit resets the globals, while the refresh after it still needs
  // the palette and the item.
  const std::int16_t slot = gPaletteEditSlot;
  const std::int16_t kind = gPaletteEditKind;
  const std::int32_t item = gPaletteEditItem;
  // When the edited window is no longer shown the name is dropped, yet the result is 1 because an
  // edit did end.
  if (!gListPaletteOwners->listSlotShown || !gListPaletteOwners->listSlotShown(slot)) {
    EndPaletteNameEdit(1);
    return 1;
  }
  char text[256] = {};
  GetFieldText(gPaletteNameField, text, 255, nullptr);
  // An empty name is not stored; closing the field simply repaints the row with the name it had.
  if (text[0]) {
    if (kind == kGroupsListPalette) {
      if (gListPaletteOwners->commitGroupNodeName && !gListPaletteOwners->commitGroupNodeName(slot, item, text)) {
        EndPaletteNameEdit(1);
        return 1;
      }
    } else if (kind == kViewsListPalette) {
      if (gListPaletteOwners->storeViewFromPalette)
        gListPaletteOwners->storeViewFromPalette(slot, static_cast<std::int16_t>(item), text);
    }
  }
  EndPaletteNameEdit(1);
  // Runs after the field is gone. RefreshListPalette commits again, and that inner call finds no
  // field and returns at once instead of recursing.
  if (item == -2 && text[0]) {
    if (kind == kGroupsListPalette)
      RefreshListPalette(kGroupsListPalette);
    else if (kind == kViewsListPalette && gListPaletteOwners->updateViewsPaletteScrollBar)
      gListPaletteOwners->updateViewsPaletteScrollBar();
  } else if (kind == kGroupsListPalette && text[0]) {
    InvalidateInWindow(ListPaletteWindow(kind), Rect{0, 0, 32767, 32767});
  }
  return 1;
}

void UpdatePaletteNameField(std::int16_t palette) {
  if (!gPaletteNameField || palette != gPaletteEditKind) return;
  Rect view{};
  TEGetViewRect(gPaletteNameField, &view);
  TEUpdate(&view, gPaletteNameField);
  // The frame lies 2 pixels outside the view, so TEUpdate does not draw it. FrameRect uses the
  // current port, which must be the palette's.
  FrameRect(&gPaletteEditRect);
}

// Works in three stages: wait for real movement, follow the mouse with XOR marks while scrolling
// at the edges, then pass the drop to the owner. The parameter first is a local copy that advances
// with the scrolling.
std::int16_t DragListPaletteRow(std::int16_t palette, const Rect* list, std::int32_t item, std::int16_t header,
                                std::int16_t first, Point point, WindowPtr window, ControlHandle scrollBar,
                                std::int32_t* moved) {
  if (!list || !window) return 0;
  const std::int16_t slot = HookedListSlot();
  if (slot < 0 || !gListPaletteOwners->listDragRows) return 0;
  std::int32_t row = -1;
  std::int32_t lastRow = -1;
  Rect outline{list->left, 0, list->right, 0};
  if (!gListPaletteOwners->listDragRows(palette, slot, item, list, &row, &lastRow, &outline)) return 0;
  if (row < 0 || row > lastRow) return 0;

  GrafPtr saved = CurrentPort();
  SetPort(window);
  bool dragging = false;
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    // Only vertical movement counts, so a slightly unsteady click still ends as a click.
    if (std::abs(m.v - point.v) >= 2) {
      dragging = true;
      break;
    }
    AwaitTrackingInput();
  }
  if (!dragging) {
    SetPort(saved);
    return 0;
  }
  // A list 144 pixels high gives (144 - 24) / 12 = 10 rows here, while VisibleListRows gives 118 /
  // 12 = 9. The tenth row can be a drop place although scroll ranges do not count it.
  const std::int32_t rows = TrackingListRows(*list);
  const std::int32_t startRow = row - first;
  const std::int16_t maximum = scrollBar ? GetControlMaximum(scrollBar) : 0;
  auto placeOutline = [&](std::int32_t visibleRow) {
    outline.top = list->top + header + kListRowHeight * visibleRow;
    // One pixel more than a row, so the outline's bottom line falls on the top line of the next
    // row.
    outline.bottom = outline.top + 13;
  };
  std::int32_t n = startRow;
  std::int32_t shown = std::max<std::int32_t>(0, std::min(startRow, rows - 1));
  placeOutline(shown);
  ToggleDragOutline(outline);
  Rect target{};
  auto setTarget = [&](std::int32_t visibleRow) {
    // Takes the old target's inversion off before asking for a new one. Only the Objects palette
    // gets drop targets.
    ToggleDropTarget(target);
    target = Rect{};
    if (palette != kGroupsListPalette || !gListPaletteOwners->groupDropTarget) return;
    if (gListPaletteOwners->groupDropTarget(slot, item, visibleRow + first, list, &outline, &target) < 0) return;
    ToggleDropTarget(target);
  };
  std::int64_t lastScroll = TickCount64();
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    // Floor matters above the first row: 5 pixels above gives -5 / 12, floored to -1, which
    // scrolls up. Integer division would give 0 and never scroll.
    std::int32_t under = ClampToInteger<std::int32_t>(std::floor((m.v - list->top - header) / 12.0));
    // The lowest row the outline may take, limited by the area or by the last row: with 10 rows,
    // lastRow 7 and first 3 it is 4.
    const std::int32_t highest = std::min<std::int32_t>(rows - 1, lastRow - first);
    bool up = under < 0 && first > 0;
    bool down = under > highest && first < maximum && scrollBar;
    if (up || down) {
      // Both XOR marks come off before the rows are redrawn, since toggling them afterwards would
      // leave traces on the new pixels.
      ToggleDragOutline(outline);
      ToggleDropTarget(target);
      // Emptied so that setTarget below does not invert the old place again.
      target = Rect{};
      first = static_cast<std::int16_t>(first + (up ? -1 : 1));
      SetControlValue(scrollBar, first);
      RedrawListRows(palette, window, *list, scrollBar);
      SetPort(window);
      // The outline stays on its row, one row higher when fewer rows remain below.
      std::int32_t highestNow = std::min<std::int32_t>(rows - 1, lastRow - first);
      if (shown > highestNow) shown = std::max<std::int32_t>(0, highestNow);
      placeOutline(shown);
      ToggleDragOutline(outline);
      setTarget(shown);
      n = shown;
      // Scrolls at most one row per 4 ticks. The continue skips AwaitTrackingInput, so scrolling
      // goes on while the mouse rests beyond the edge.
      AwaitTicksSince(&lastScroll, 4);
      continue;
    }
    std::int32_t clamped = std::max<std::int32_t>(0, std::min(under, highest));
    if (clamped != shown || n != clamped) {
      ToggleDragOutline(outline);
      shown = clamped;
      placeOutline(shown);
      ToggleDragOutline(outline);
      setTarget(shown);
      n = clamped;
    }
    AwaitTrackingInput();
  }
  ToggleDragOutline(outline);
  ToggleDropTarget(target);
  PenNormal();
  SetPort(saved);
  if (n == startRow) return 0;
  n = std::max<std::int32_t>(0, std::min<std::int32_t>(n, rows - 1));
  // Turns the visible row back into a list row with the scrolled first: visible row 2 with first 5
  // is row 7.
  const std::int32_t newRow = n + first;
  if (!gListPaletteOwners->dropListPaletteRow) return 0;
  return gListPaletteOwners->dropListPaletteRow(palette, slot, item, row, newRow, window, list, moved);
}

// ---------------------------------------------------------------------------------------------
// Scrolling and refreshing

void UpdateListPaletteScroll(std::int16_t palette, const Rect* list, ControlHandle scrollBar) {
  if (!scrollBar || !list) return;
  // Other palettes are left untouched; the Views palette has its own owner function for this.
  if (palette != kGroupsListPalette && palette != kLightsListPalette) return;
  if (HookedListSlot() < 0) {
    SetControlMaximum(scrollBar, 0);
    SetControlValue(scrollBar, 0);
    return;
  }
  const std::int32_t items = gListPaletteOwners->countListPaletteItems ? gListPaletteOwners->countListPaletteItems(palette) : 0;
  // With 20 items and 9 visible rows the maximum is 11, which puts the last item on the bottom
  // row. The limits keep it from going negative or past 16 bits.
  std::int32_t maximum = items - VisibleListRows(*list);
  if (maximum < 0) maximum = 0;
  if (maximum > 32767) maximum = 32767;
  SetControlMaximum(scrollBar, static_cast<std::int16_t>(maximum));
  if (GetControlValue(scrollBar) > maximum) SetControlValue(scrollBar, static_cast<std::int16_t>(maximum));
}

void RefreshListPalette(std::int16_t palette) {
  CommitPaletteNameEdit(palette);
  WindowPtr window = ListPaletteWindow(palette);
  if (!window) return;
  Rect port{};
  GetPortRect(&port, window);
  UpdateListPaletteScroll(palette, &port, ListPaletteScrollBar(palette));
  port.top += kPaletteTitleHeight;
  InvalidateInWindow(window, port);
}

std::int32_t RunPaletteDialog(std::int16_t palette, std::int16_t clear, std::int32_t dialogId) {
  if (HookedListSlot() < 0) return 0;
  FloatingPalette* record = ListPaletteRecord(palette);
  if (clear) ClearPaletteBody(palette);
  // The flag is added and later subtracted, not set and cleared as a bit, so it must be clear on
  // entry: flags 1 becomes 33 and then 1 again.
  if (record) record->flags = static_cast<std::int16_t>(record->flags + kPaletteBodyCleared);
  std::int32_t result = RunDialog(dialogId);
  // Looked up afresh, as the window is below, so nothing fetched before the dialog is relied on
  // after it.
  record = ListPaletteRecord(palette);
  if (record) record->flags = static_cast<std::int16_t>(record->flags - kPaletteBodyCleared);
  if (WindowPtr window = ListPaletteWindow(palette)) {
    Rect port{};
    GetPortRect(&port, window);
    // The dialog may have changed the rows, and the palette drew an empty body while
    // it ran: it is drawn again, cleared or not.
    InvalidateInWindow(window, port);
    UpdateListPaletteScroll(palette, &port, ListPaletteScrollBar(palette));
  }
  return result;
}

std::int16_t ClickListPaletteScrollBar(Point point, std::int16_t palette, WindowPtr window, const Rect* list) {
  if (!window || !list) return 0;
  ControlHandle control = nullptr;
  std::int16_t part = FindControl(point, window, &control);
  if (!part || !control) return 0;
  // The field sits at a fixed place in the window, so it is closed before rows scroll away beneath
  // it.
  CommitPaletteNameEdit(palette);
  // The thumb is tracked without an action routine and the rows are invalidated once at the end if
  // the value changed. Arrows and page parts redraw at each step instead.
  if (part == inThumb) {
    std::int16_t before = GetControlValue(control);
    TrackControl(control, point, nullptr);
    if (GetControlValue(control) != before)
      InvalidateInWindow(window, Rect{list->left, list->top + 26, list->right - 15, list->bottom});
    return part;
  }
  gListScroll.palette = palette;
  gListScroll.window = window;
  gListScroll.list = *list;
  TrackControl(control, point, ListPaletteScrollAction);
  return part;
}

std::int32_t StepListScrollBar(ControlHandle scrollBar, std::int16_t part, std::int32_t pageRows) {
  std::int32_t delta = 0;
  switch (part) {
    case inUpButton:
      delta = -1;
      break;
    case inDownButton:
      delta = 1;
      break;
    case inPageUp:
      delta = -pageRows;
      break;
    case inPageDown:
      delta = pageRows;
      break;
    default:
      return -1;
  }
  std::int32_t value = GetControlValue(scrollBar) + delta;
  // Held within the control's range: value 8 plus a page of 10 with maximum 11 gives 11. A step
  // that changes nothing returns -1, which spares the caller a redraw.
  value = std::max<std::int32_t>(GetControlMinimum(scrollBar), std::min<std::int32_t>(value, GetControlMaximum(scrollBar)));
  if (value == GetControlValue(scrollBar)) return -1;
  SetControlValue(scrollBar, static_cast<std::int16_t>(value));
  return value;
}

void ListPaletteScrollAction(ControlHandle scrollBar, std::int16_t part) {
  if (!scrollBar || !gListScroll.window) return;
  std::int32_t rows = TrackingListRows(gListScroll.list);
  const std::int32_t value = StepListScrollBar(scrollBar, part, rows);
  if (value < 0) return;
  RedrawListRows(gListScroll.palette, gListScroll.window, gListScroll.list, scrollBar);
}

std::int16_t ScrollListPaletteToRow(std::int16_t, std::int16_t row, const Rect* list, WindowPtr window,
                                    ControlHandle scrollBar) {
  if (row < 0 || !list || !scrollBar) return 0;
  std::int32_t rows = VisibleListRows(*list);
  std::int16_t first = GetControlValue(scrollBar);
  if (row >= first && row < first + rows) return 0;
  // Scrolls no further than needed. With 9 rows, first 0 and row 12 the value is 4, showing rows 4
  // to 12; a row above the area becomes the first one.
  std::int32_t value = row >= first + rows ? row - rows + 1 : row;
  if (value < 0) value = 0;
  // Raises the maximum when the row lies beyond it, so that the range cannot hold the new value
  // back.
  if (value > GetControlMaximum(scrollBar)) SetControlMaximum(scrollBar, static_cast<std::int16_t>(value));
  SetControlValue(scrollBar, static_cast<std::int16_t>(value));
  InvalidateInWindow(window, *list);
  return 1;
}

void ClearPaletteBody(std::int16_t palette) {
  if (palette < 0) return;
  WindowPtr window = ListPaletteWindow(palette);
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect body{};
  GetPortRect(&body, window);
  body.top += kPaletteTitleHeight;
  FillRect(&body, &qd.gray);
  SetPort(saved);
}

// ---------------------------------------------------------------------------------------------
// Tracking

namespace {

// What a tracking loop reads for itself: where the mouse is, the buttons and the
// modifier keys, as they stand now.
struct TrackingState {
  win32::POINT cursor{0, 0};
  bool keys[5] = {};
  // Any difference in position, buttons or modifiers counts as new input for the loop.
  bool operator==(const TrackingState& o) const {
    return cursor.x == o.cursor.x && cursor.y == o.cursor.y && std::equal(keys, keys + 5, o.keys);
  }
};

TrackingState CurrentTrackingState() {
  TrackingState t;
  win32::GetCursorPos(&t.cursor);
  const int vk[5] = {win32::VK_LBUTTON, win32::VK_RBUTTON, win32::VK_CONTROL, win32::VK_SHIFT, win32::VK_MENU};
  // The high bit tells whether the key is down now; the other bits are ignored.
  for (int i = 0; i < 5; ++i) t.keys[i] = (win32::GetAsyncKeyState(vk[i]) & 0x8000) != 0;
  return t;
}

// The moves queued ahead of the first button message of their kind: the loop follows the
// mouse with GetMouse, so they are read; a move behind a button message is left for what
// follows that message.
void TakeFollowedMoves() {
  win32::MSG msg;
  // Bounded, so that a steady stream of moves cannot keep the caller here.
  for (int guard = 0; guard < 4096; ++guard) {
    // Looks at the first mouse message of any kind without removing it and takes it off only if it
    // is a move, which keeps moves and button messages in order.
    if (win32::PeekMessageA(&msg, nullptr, win32::WM_MOUSEFIRST, win32::WM_MOUSELAST, win32::PM_NOREMOVE) &&
        msg.message == win32::WM_MOUSEMOVE) {
      win32::PeekMessageA(&msg, msg.hwnd, win32::WM_MOUSEMOVE, win32::WM_MOUSEMOVE, win32::PM_REMOVE);
      continue;
    }
    if (win32::PeekMessageA(&msg, nullptr, win32::WM_NCMOUSEMOVE, win32::WM_NCMBUTTONDBLCLK, win32::PM_NOREMOVE) &&
        msg.message == win32::WM_NCMOUSEMOVE) {
      win32::PeekMessageA(&msg, msg.hwnd, win32::WM_NCMOUSEMOVE, win32::WM_NCMOUSEMOVE, win32::PM_REMOVE);
      continue;
    }
    return;
  }
}

// Windows go on painting and timing meanwhile, wherever their messages stand in the queue.
void DispatchPaintsAndTimers() {
  win32::MSG msg;
  // Bounded because WM_PAINT keeps coming back while a window leaves its update area invalid, and
  // timers can fire again meanwhile.
  for (int guard = 0; guard < 256; ++guard) {
    if (!win32::PeekMessageA(&msg, nullptr, win32::WM_PAINT, win32::WM_PAINT, win32::PM_REMOVE) &&
        !win32::PeekMessageA(&msg, nullptr, win32::WM_TIMER, win32::WM_TIMER, win32::PM_REMOVE))
      return;
    win32::DispatchMessageA(&msg);
  }
}

}  // namespace

void AwaitTrackingInput() {
  // Taken before the queue is touched, so a button released or a mouse moved during the
  // dispatching shows as a difference and the wait is skipped.
  const TrackingState seen = CurrentTrackingState();
  DispatchPaintsAndTimers();
  TakeFollowedMoves();
  // Input that came in while the queue was looked at has been seen by the queue, not by
  // the loop: the loop reads it first.
  if (!(CurrentTrackingState() == seen)) return;
  // Only what arrives from now on ends the wait: a key or a message for the main loop
  // left queued does not make the loop spin.
  win32::WaitMessage();
}

void AwaitTicksSince(std::int64_t* last, std::int64_t ticks) {
  if (!last) return;
  std::int64_t now = TickCount64();
  // With last 100, ticks 4 and now 101 the delay is 3. If the time has already passed there is no
  // wait, and counting restarts from now, so lost time is not made up.
  if (now - *last < ticks) {
    std::int32_t final = 0;
    Delay(static_cast<std::int32_t>(ticks - (now - *last)), &final);
    now = TickCount64();
  }
  *last = now;
}
