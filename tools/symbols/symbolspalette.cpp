/*
 * Draws the grid or row list of the current symbol library's definitions and handles its clicks,
 * both in the floating palette and in a dialog pane that passes its own port, rectangle and scroll
 * bar. Drawing, hit testing, scrolling and dragging share one layout computed from the rectangle,
 * the view and the definition count, and they address definitions by display position, which the
 * library's linked order turns into definition indices. The view, the detail level and the popup
 * rectangle are globals shared by palette and pane. A click may change the library, view, level or
 * current definition, or pass on to the drag loop, which reorders the list or copies into another
 * library. The header has to be drawn before a click can find the library popup.
 */
#include "tools/symbols/symbolspalette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "model/windows.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/symboldata.h"
#include "symbols/palettehooks.h"
#include "symbols/thumbnails.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/symbols/definitiondialog.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/librariesdialog.h"
#include "tools/symbols/symboltools.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "views/plaintextdraw.h"

// 0 is the list of 12 pixel rows, 1 the grid of 64 pixel pictures with names below, 2 the grid of
// 32 pixel pictures without names. Cell geometry, hit testing and the button strip all branch on
// these values.
std::uint8_t gSymbolsPaletteView = 1;
Rect gLibraryPopupRect{};

// The index is stored even when the library itself fails to open, so a caller may get a null
// result with a valid looking index; it is -1 only if the window has no library table or the table
// says so.
SymbolLibrary* CurrentSymbolLibrary(std::int16_t window, std::int16_t* index) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (index) *index = t ? t->currentLibrary : -1;
  return t ? OpenLibrary(window, t->currentLibrary) : nullptr;
}

// DrawString takes a Pascal string with its length in the first byte, hence the cut at 255
// characters. The text starts at h with its baseline at v, in the current port's font.
void DrawSymbolsText(std::int32_t h, std::int32_t v, const std::string& text) {
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
  HookMoveTo(h, v);
  DrawString(p);
}

namespace {

constexpr std::int16_t kSymbolLibrariesDialog = 5081;
constexpr std::int16_t kLibraryPopupMenu = 288;
constexpr std::int16_t kSymbolsDragPattern = 4;
constexpr std::int16_t kSymbolsHeader = 28;  // title strip and header above the list

// The pane the scroll action redraws when the bar is not the palette's.
WindowPtr gSymbolsScrollPort = nullptr;
// Set together with the port just before the bar is tracked, because the scroll action is handed
// nothing but the bar and the part.
Rect gSymbolsScrollRect{};

// Each detail level has its own bit in the flags: level 0 tests bit 0, level 2 tests bit 2, value
// 4. A null definition counts as having no level.
bool HasShownLevel(const SymbolDefinition* d) { return d && (d->flags & (1 << gSymbolsDetailLevel)); }

// Cuts the text at 255 bytes exactly as DrawSymbolsText does, so measured and drawn widths agree.
// The result depends on the font and face set in the current port.
std::int32_t SymbolsTextWidth(const std::string& text) {
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
  return StringWidth(p);
}

// Inverting twice restores the pixels, which the popup label and the drop row rely on. An empty
// rectangle is skipped, so callers may pass a cleared one to mean nothing is marked.
void InvertSymbolsRect(const Rect& r) {
  if (r.right > r.left && r.bottom > r.top) win32::InvertRect(gCurrentPortDC, &r);
}

// Recomputed on each use rather than kept, so it follows a change of view, size or library without
// any invalidation step.
GridPaletteLayout SymbolsLayout(const Rect& r, std::int16_t window) {
  return ComputeGridPaletteLayout(r.right - r.left, r.bottom - r.top, gSymbolsPaletteView,
                                  kSymbolsPaletteExtraHeight, CountCurrentLibraryDefinitions(window));
}

bool IsPaletteBar(ControlHandle bar) {
  const FloatingPalette* f = FloatingPaletteAt(kSymbolsPalette);
  return f && bar && f->scrollBar == bar;
}

// InvalRect works on the current port, so the target port is made current for the call and the
// caller's port put back afterwards.
void InvalidateSymbolsRect(WindowPtr port, const Rect& r) {
  if (!port) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  InvalRect(&r);
  SetPort(saved);
}

// The picture rectangle of a visible cell (icon views) or the row (list view).
Rect SymbolsCellRect(const Rect& r, std::int16_t row, std::int16_t column) {
  // Row and column count from the first visible cell, not from the start of the library. In the
  // list view with r.top 0, row 2 spans 52 to 64, and 15 pixels at the right stay free for the
  // scroll bar. The 12 pixel name strip of view 1 is not included; callers add it themselves.
  const std::int16_t view = gSymbolsPaletteView;
  if (view == 0) {
    const std::int32_t top = r.top + kSymbolsHeader + 12 * row;
    return Rect{r.left, top, r.right - 15, top + 12};
  }
  const std::int32_t side = view == 1 ? 64 : 32;
  const std::int32_t x = r.left + 4 + column * GridCellWidth(view), y = r.top + 32 + row * GridCellHeight(view);
  return Rect{x, y, x + side, y + side};
}

// The bottom-strip buttons: three views (rows, one large and four small squares) and
// three detail levels, the current view and level inverted.
void DrawSymbolsButtons(const Rect& r) {
  for (std::int16_t k = 0; k < 6; ++k) {
    // Buttons are 14 pixels wide at a step of 15, so all six end within the first 90 pixels of the
    // strip. The click code divides by the same 15 and the definition name starts beyond them.
    const Rect button{r.left + 15 * k, r.bottom - 14, r.left + 14 + 15 * k, r.bottom};
    const bool on = k < 3 ? k == gSymbolsPaletteView : k - 3 == gSymbolsDetailLevel;
    EraseRect(&button);
    FrameRect(&button);
    const std::int32_t x = button.left, y = button.top;
    if (k == 0) {
      for (std::int32_t row = 0; row < 3; ++row) {
        HookMoveTo(x + 3, y + 4 + 3 * row);
        HookLineTo(x + 11, y + 4 + 3 * row);
      }
    } else if (k == 1) {
      const Rect square{x + 3, y + 3, x + 11, y + 11};
      FrameRect(&square);
    } else if (k == 2) {
      for (std::int32_t q = 0; q < 4; ++q) {
        const Rect square{x + 3 + 5 * (q % 2), y + 3 + 5 * (q / 2), x + 7 + 5 * (q % 2), y + 7 + 5 * (q / 2)};
        FrameRect(&square);
      }
    } else {
      DrawSymbolsText(x + 4, button.bottom - 3, std::string(1, static_cast<char>('1' + k - 3)));
    }
    if (on) InvertSymbolsRect(Rect{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1});
  }
}

void DrawSymbolsHeader(const Rect& r, const SymbolLibrary* l) {
  const std::string label = GetIndCString(2048, 83);
  DrawSymbolsText(r.left + 2, r.top + 22, label);
  // Cleared first so that without a library no click can hit a popup left from an earlier drawing.
  // It is filled again only once the box is drawn, in the coordinates of the port drawn last.
  gLibraryPopupRect = Rect{};
  if (l) {
    const std::int32_t start = r.left + 2 + SymbolsTextWidth(label) + 12;
    // The 32 pixels held back leave room for the triangle, the box's margin and the scroll bar
    // column. The box's right end is capped separately below.
    const std::string name = FitSymbolName(l->name, r.right - start - 32);
    DrawSymbolsText(start, r.top + 22, name);
    FontInfo font{};
    GetFontInfo(&font);
    const std::int32_t right = std::min<std::int32_t>(start + SymbolsTextWidth(name) + 16, r.right - 18);
    Rect box{start - 8, r.top + 22 - font.ascent - 1, right, r.top + 22 + font.descent + 1};
    FrameRect(&box);
    // A second line along the bottom and right edges gives the box the drop shadow of a popup
    // menu.
    HookMoveTo(box.left + 1, box.bottom);
    HookLineTo(box.right, box.bottom);
    HookLineTo(box.right, box.top + 1);
    // The down-pointing triangle inside the box's right end.
    const std::int32_t tx = box.right - 12, ty = (box.top + box.bottom) / 2 - 2;
    // Four lines, each one pixel shorter at both ends: from tx to tx + 8 at the top, down to tx +
    // 3 to tx + 5 at the tip.
    for (std::int32_t k = 0; k < 4; ++k) {
      HookMoveTo(tx + k, ty + k);
      HookLineTo(tx + 8 - k, ty + k);
    }
    gLibraryPopupRect = box;
  }
  HookMoveTo(r.left, r.top + 27);
  HookLineTo(r.right - 16, r.top + 27);
  HookMoveTo(r.left, r.bottom - 15);
  HookLineTo(r.right - 16, r.bottom - 15);
  DrawSymbolsButtons(r);
}

// The definition under a local point in the list area: its display position (-1
// none) and its column.
std::int16_t SymbolsPositionAt(const Rect& r, Point p, const GridPaletteLayout& g, std::int16_t scroll,
                               std::int16_t* column) {
  // Integer division rounds toward zero, so a point a few pixels above the first row still yields
  // row 0; only a full row height above does the row become negative and the result -1. The
  // position may also lie past the last definition, which callers have to check.
  const std::int16_t view = gSymbolsPaletteView;
  std::int32_t row = 0, col = 0;
  if (view == 0) {
    row = (p.v - r.top - kSymbolsHeader) / 12;
  } else {
    // The offset is 31 although pictures start at 32, so the frame line above a picture belongs to
    // its cell.
    row = (p.v - r.top - 31) / GridCellHeight(view);
    // A point right of the last column counts as the last column instead of running on into the
    // next row.
    col = std::min<std::int32_t>((p.h - r.left - 4) / GridCellWidth(view), g.columns - 1);
  }
  if (column) *column = static_cast<std::int16_t>(col);
  if (row < 0 || col < 0) return -1;
  const std::int32_t columns = view == 0 ? 1 : std::max<std::int16_t>(1, g.columns);
  // With scroll 2, 3 columns, visible row 1 and column 2 the position is (2 + 1) * 3 + 2 = 11.
  return static_cast<std::int16_t>((scroll + row) * columns + col);
}

// The inverse of SymbolsPositionAt: position 11 with 3 columns and scroll 2 gives row 1, column 2.
// Row and column are written even when the cell is scrolled out of view and the result is false; a
// negative position leaves them untouched.
bool SymbolsCellOf(std::int16_t position, const GridPaletteLayout& g, std::int16_t scroll, std::int16_t* row,
                   std::int16_t* column) {
  if (position < 0) return false;
  const std::int16_t columns = gSymbolsPaletteView == 0 ? 1 : std::max<std::int16_t>(1, g.columns);
  *row = static_cast<std::int16_t>(position / columns - scroll);
  *column = static_cast<std::int16_t>(position % columns);
  return *row >= 0 && *row < g.rows;
}

void InvalidateSymbolsCell(const Rect& r, const GridPaletteLayout& g, std::int16_t scroll, std::int16_t position) {
  std::int16_t row = 0, column = 0;
  if (SymbolsCellOf(position, g, scroll, &row, &column)) {
    Rect cell = SymbolsCellRect(r, row, column);
    if (gSymbolsPaletteView == 1) cell.bottom += 12;
    // The thick frame of the current definition reaches 2 pixels outside the cell, so the area is
    // grown by 3 to take all of it away.
    Rect grown{cell.left - 3, cell.top - 3, cell.right + 3, cell.bottom + 3};
    InvalRect(&grown);
  }
  // The bottom strip shows the current definition's name, so it is redrawn even when the cell
  // itself is out of view.
  Rect name{r.left + 90, r.bottom - 14, r.right - 15, r.bottom};
  InvalRect(&name);
}

void ChooseLibraryFromPopup(const Rect& r, ControlHandle bar) {
  SymbolLibraryTable* t = LibraryTableOf(gCurrentWindow);
  if (!t) return;
  MenuHandle menu = GetMenu(kLibraryPopupMenu);
  if (!menu) return;
  // The resource holds a placeholder item only.
  while (CountMItems(menu) > 0) DeleteMenuItem(menu, 1);
  FillLibraryPopup(gCurrentWindow, menu, 0);
  std::int16_t current = 0;
  GetLibraryListPosition(gCurrentWindow, t->currentLibrary, &current);
  // The label left of the popup box is inverted while the menu is open; the second inversion after
  // the selection restores it.
  const Rect strip{r.left + 1, gLibraryPopupRect.top, gLibraryPopupRect.left, gLibraryPopupRect.bottom};
  InvertSymbolsRect(strip);
  Point corner{gLibraryPopupRect.left, gLibraryPopupRect.top};
  LocalToGlobal(&corner);
  const std::int32_t result = PopUpMenuSelect(menu, static_cast<std::int16_t>(corner.v),
                                              static_cast<std::int16_t>(corner.h),
                                              static_cast<std::int16_t>(current + 1));
  InvertSymbolsRect(strip);
  // The high word of the result is zero when nothing was chosen. Menu items count from 1 and list
  // positions from 0, hence the shifts by one here and in the preselected item.
  const std::int16_t item = static_cast<std::int16_t>(result >> 16 ? result & 0xFFFF : 0);
  std::int16_t chosen = -1;
  // The table's current library changes only after the chosen one has opened, so a library that
  // fails to open leaves the list as it was.
  if (item > 0 && GetLibraryAtListPosition(gCurrentWindow, static_cast<std::int16_t>(item - 1), &chosen) == 0 &&
      chosen != t->currentLibrary && OpenLibrary(gCurrentWindow, chosen)) {
    t->currentLibrary = chosen;
    // The new library has its own number of definitions, so the layout and scroll range are worked
    // out again before the list goes back to the top.
    LayoutGridPalette(&r, bar, IsPaletteBar(bar) ? kSymbolsPalette : -1, gSymbolsPaletteView,
                      kSymbolsPaletteExtraHeight, CountCurrentLibraryDefinitions);
    if (bar) SetControlValue(bar, 0);
    InvalRect(&r);
    // The library switched to may have no current definition, or one without the shown level.
    EnsureCurrentDefinition(gCurrentWindow, chosen);
  }
  DisposeMenu(menu);
}

// The outline of a dragged definition, drawn and taken away in exclusive-or.
void ToggleSymbolsOutline(const Rect& r) {
  // Drawing the same rectangle a second time removes it, so every call that shows an outline needs
  // a matching one before the pixels below it are repainted. The pen is left in its normal state.
  Pattern pattern{};
  GetIndPattern(&pattern, 0, kSymbolsDragPattern);
  PenNormal();
  PenMode(patXor);
  PenPat(&pattern);
  FrameRect(&r);
  PenNormal();
}

// Must be given the scroll value the list is drawn with, or the outline lands on another cell. The
// result of SymbolsCellOf is not checked, so a position scrolled out of view yields a rectangle
// outside the visible rows.
Rect SymbolsOutlineRect(const Rect& r, const GridPaletteLayout& g, std::int16_t scroll, std::int16_t position) {
  std::int16_t row = 0, column = 0;
  SymbolsCellOf(position, g, scroll, &row, &column);
  Rect cell = SymbolsCellRect(r, row, column);
  if (gSymbolsPaletteView == 0) return Rect{cell.left, cell.top, cell.right, cell.top + 13};
  return Rect{cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2};
}

}  // namespace

// Shortens from the end until the width is below the limit, with one full stop in place of what
// was cut: "Window" becomes "Wind.", then "Win.". If even a single character is too wide, or the
// limit is 0 or less, the result is empty. A null name counts as empty.
std::string FitSymbolName(const char* name, std::int32_t limit) {
  std::string s = name ? name : "";
  if (s.size() > 255) s.resize(255);
  while (!s.empty() && SymbolsTextWidth(s) >= limit) {
    if (s.size() == 1) return std::string();
    s.pop_back();
    s.back() = '.';
  }
  return s;
}

std::int16_t CountCurrentLibraryDefinitions(std::int16_t window) {
  SymbolLibrary* l = CurrentSymbolLibrary(window, nullptr);
  if (!l) return 0;
  std::int16_t n = 0;
  // Follows the order links rather than the array, as slots may be unused. The test on n ends the
  // walk if the links form a ring: with lastDefinition 4 it stops after five steps at the latest.
  for (std::int16_t i = l->firstInOrder; i >= 0 && i <= l->lastDefinition && n <= l->lastDefinition;
       i = l->definitions[i].next)
    ++n;
  return n;
}

// With full at 0 the header, rules and buttons are left alone and only the list and the current
// name are drawn, which is what scrolling needs after erasing the list area. Port, text style and
// pen are put back at the end.
void DrawSymbolsPalette(WindowPtr port, const Rect* rect, std::int16_t full, ControlHandle bar) {
  if (!port || !rect) return;
  const Rect r = *rect;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  SavedTextStyle style{};
  SavePortTextStyle(port, &style);
  PenNormal();
  std::int16_t library = -1;
  SymbolLibrary* l = CurrentSymbolLibrary(gCurrentWindow, &library);
  if (full) DrawSymbolsHeader(r, l);
  if (l) {
    const SymbolDefinition* current = LiveDefinition(gCurrentWindow, library, l->currentDefinition);
    DrawSymbolsText(r.left + 93, r.bottom - 4,
                    current ? FitSymbolName(current->name, r.right - r.left - 109) : std::string(GetIndCString(1025, 11)));
    const GridPaletteLayout g = SymbolsLayout(r, gCurrentWindow);
    const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
    const std::int16_t view = gSymbolsPaletteView;
    const std::int16_t columns = view == 0 ? 1 : g.columns;
    std::int32_t position = 0;
    std::int16_t i = l->firstInOrder;
    // Walks past the definitions scrolled off the top, since a linked order has no direct access
    // by position: scroll 2 with 3 columns skips 6.
    for (; i >= 0 && i <= l->lastDefinition && position < scroll * columns; ++position) i = l->definitions[i].next;
    // k counts visible cells, so the loop ends at the last visible row or at the end of the order,
    // whichever comes first.
    for (std::int32_t k = 0; i >= 0 && i <= l->lastDefinition && k < columns * g.rows;
         ++k, i = l->definitions[i].next) {
      const SymbolDefinition& d = l->definitions[i];
      const std::int16_t row = static_cast<std::int16_t>(k / columns), column = static_cast<std::int16_t>(k % columns);
      const Rect cell = SymbolsCellRect(r, row, column);
      const bool isCurrent = i == l->currentDefinition;
      // Italic marks a definition that lacks the shown detail level; a click does not make such a
      // definition current.
      TextFace(HasShownLevel(&d) ? 0 : italic);
      if (view == 0) {
        DrawSymbolsText(r.left + 3, cell.top + 9, FitSymbolName(d.name, r.right - r.left - 18));
        if (isCurrent) InvertSymbolsRect(cell);
        continue;
      }
      const SymbolLevel& level = d.levels[gSymbolsDetailLevel];
      DrawDefinitionThumbnail(level.thumbnail, level.thumbnailSize, &cell);
      Rect frame{cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1};
      if (view == 1) {
        // The frame and the thick outline built from it take in the name strip below the picture.
        frame.bottom += 12;
        const std::string name = FitSymbolName(d.name, 64);
        DrawSymbolsText(cell.left + (64 - SymbolsTextWidth(name)) / 2, cell.bottom + 9, name);
        if (isCurrent) InvertSymbolsRect(Rect{cell.left, cell.bottom, cell.right, cell.bottom + 12});
      }
      if (isCurrent) {
        Rect outer{frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1};
        // The pen draws inside the rectangle it is given, so the two pixel frame fills the band
        // just outside the picture and leaves the thumbnail uncovered.
        PenSize(2, 2);
        FrameRect(&outer);
        PenNormal();
      } else {
        if (view == 1) PenPat(&qd.gray);
        FrameRect(&frame);
        PenNormal();
      }
    }
    TextFace(0);
  } else if (LibraryTableOf(gCurrentWindow)) {
    // Reached when the window has a library table but its current library is not open: a message
    // is centred in the area left of the scroll bar.
    const std::string text = FitSymbolName(GetIndCString(2048, 84), r.right - r.left - 16);
    FontInfo font{};
    GetFontInfo(&font);
    const std::int32_t width = r.right - 16 - r.left;
    DrawSymbolsText(r.left + (width - SymbolsTextWidth(text)) / 2, (r.top + r.bottom + font.ascent) / 2, text);
  }
  RestorePortTextStyle(&style);
  PenNormal();
  SetPort(saved);
}

// Runs repeatedly from TrackControl while the mouse is held. The palette's bar finds its window
// and size by itself; for any other bar the port and rectangle stored by the click are used.
void ScrollSymbolsList(ControlHandle bar, std::int16_t part) {
  if (!bar) return;
  WindowPtr port = gSymbolsScrollPort;
  Rect r = gSymbolsScrollRect;
  if (const FloatingPalette* f = FloatingPaletteAt(kSymbolsPalette); f && f->scrollBar == bar && f->window) {
    port = f->window;
    GetPortRect(&r, port);
  }
  if (!port) return;
  const GridPaletteLayout g = SymbolsLayout(r, gCurrentWindow);
  if (StepListScrollBar(bar, part, g.rows) < 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  const Rect area{r.left, r.top + kSymbolsHeader, r.right - 15, r.bottom - 15};
  // The list is erased and drawn at once instead of being invalidated, because no update event is
  // handled while the control is being tracked.
  EraseRect(&area);
  DrawSymbolsPalette(port, &r, 0, bar);
  SetPort(saved);
}

// Returns the visible row clicked, or -1 when no cell was hit or the click went to the header, -2
// when there is no library to act on or the scroll bar took the click, -3 after a change of view
// and -4 after a change of level. change receives the column for a click in the list, and the same
// -3 or -4 for those two changes.
std::int16_t ClickSymbolsPalette(WindowPtr port, const Rect* rect, Point where, ControlHandle bar,
                                 std::int16_t* change) {
  if (!port || !rect || !LibraryTableOf(gCurrentWindow)) return -2;
  const Rect r = *rect;
  GrafPtr saved = CurrentPort();
  // GlobalToLocal converts by the current port, so the port has to be set before the point is.
  SetPort(port);
  Point p = where;
  GlobalToLocal(&p);
  const bool inPalette = IsPaletteBar(bar) || (FloatingPaletteAt(kSymbolsPalette) &&
                                               FloatingPaletteAt(kSymbolsPalette)->window == port);
  const bool inHeader = p.v - r.top <= 27 && p.h < r.right - 15;
  std::int16_t library = -1;
  SymbolLibrary* l = CurrentSymbolLibrary(gCurrentWindow, &library);
  std::int16_t result = -1;
  if (!l) {
    // The port is given back before the dialog runs, as this path returns without reaching the
    // common end.
    SetPort(saved);
    if (inPalette && inHeader) OpenSymbolLibrariesDialog();
    return -2;
  }
  ControlHandle control = nullptr;
  const std::int16_t part = bar ? FindControl(p, port, &control) : 0;
  if (part && control == bar) {
    if (part == inThumb) {
      // The thumb is tracked without an action, so the list is redrawn afterwards and only if the
      // value changed. The arrows and page areas scroll through the action while the button is
      // held.
      const std::int16_t before = GetControlValue(bar);
      TrackControl(bar, p, nullptr);
      if (GetControlValue(bar) != before) {
        const Rect area{r.left, r.top + 26, r.right - 16, r.bottom - 15};
        InvalRect(&area);
      }
    } else {
      gSymbolsScrollPort = port;
      gSymbolsScrollRect = r;
      TrackControl(bar, p, ScrollSymbolsList);
    }
    result = -2;
  } else if (gLibraryPopupRect.right > gLibraryPopupRect.left && p.h >= gLibraryPopupRect.left &&
             p.h < gLibraryPopupRect.right && p.v >= gLibraryPopupRect.top && p.v < gLibraryPopupRect.bottom) {
    ChooseLibraryFromPopup(r, bar);
  } else if (inHeader && inPalette) {
    SetPort(saved);
    OpenSymbolLibrariesDialog();
    return -1;
  } else if (p.v > r.bottom - 16) {
    if (p.h < r.left + 90) {
      // Buttons 0 to 2 choose the view and 3 to 5 the level: a click 50 pixels from the left gives
      // 50 / 15 = 3, the first level.
      const std::int16_t k = static_cast<std::int16_t>((p.h - r.left) / 15);
      if (k <= 2 && k != gSymbolsPaletteView) {
        const std::uint8_t old = gSymbolsPaletteView;
        gSymbolsPaletteView = static_cast<std::uint8_t>(k);
        // The scroll value counts rows, and the same row stands for other definitions once the
        // number of columns changes, so the list returns to the top.
        if (bar) SetControlValue(bar, 0);
        InvalRect(&r);
        // The palette window is refitted to the new cells. In a dialog the definition pane gets
        // the first chance to change its view, and the general list code runs only when that
        // declines.
        if (inPalette)
          SetGridPaletteMode(port, bar, kSymbolsPalette, old, k, &gStylePaletteMinimum, kSymbolsPaletteExtraHeight,
                             &gStylePaletteMinimum, CountCurrentLibraryDefinitions);
        else if (!ChangeDefinitionPaneView(port))
          SetGridListMode(port, bar, -1, &r, k, kSymbolsHeader, &gStyleDialogListSizes,
                          CountCurrentLibraryDefinitions);
        result = -3;
      } else if (k >= 3 && k <= 5 && k - 3 != gSymbolsDetailLevel) {
        gSymbolsDetailLevel = static_cast<std::int16_t>(k - 3);
        InvalRect(&r);
        // The current definition may lack the newly chosen level and then gives way to the nearest
        // one that has it.
        EnsureCurrentDefinition(gCurrentWindow, library);
        result = -4;
      }
    }
    if (change && result < -2) *change = result;
  } else if (p.v - r.top > 27 && p.v < r.bottom - 15 && p.h < r.right - 15) {
    const GridPaletteLayout g = SymbolsLayout(r, gCurrentWindow);
    const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
    std::int16_t column = 0;
    const std::int16_t position = SymbolsPositionAt(r, p, g, scroll, &column);
    if (change) *change = column;
    std::int16_t index = -1;
    if (position >= 0) GetDefinitionAtListPosition(gCurrentWindow, library, position, &index);
    SymbolDefinition* d = LiveDefinition(gCurrentWindow, library, index);
    // The first click of a double click makes the definition current, so the second one finds it
    // current already and opens it for editing.
    if (!d || index == l->currentDefinition) {
      if (LiveDefinition(gCurrentWindow, library, l->currentDefinition) && gClickCount == 2)
        EditCurrentDefinition(gCurrentWindow);
    } else if (HasShownLevel(d)) {
      // The old cell is invalidated before the current index changes, while its position can still
      // be looked up from it.
      std::int16_t old = -1;
      GetDefinitionListPosition(gCurrentWindow, library, l->currentDefinition, &old);
      if (l->currentDefinition >= 0) InvalidateSymbolsCell(r, g, scroll, old);
      l->currentDefinition = index;
      InvalidateSymbolsCell(r, g, scroll, position);
    }
    // Runs after the selection, so a click that turns into a drag has already made the definition
    // current where it has the shown level.
    if (d && StillDown()) DragDefinitionInList(port, &r, bar, position, p, inPalette);
    std::int16_t row = 0, col = 0;
    result = SymbolsCellOf(position, g, scroll, &row, &col) ? row : -1;
  }
  SetPort(saved);
  return result;
}

namespace {
constexpr GridSizeTable kOneRow{{1, 1, 1}, {1, 1, 1}};
}  // namespace

void RedrawSymbolsPalette() {
  const FloatingPalette* f = FloatingPaletteAt(kSymbolsPalette);
  if (!f || !f->window) return;
  Rect port{};
  GetPortRect(&port, f->window);
  // A palette too short for one row of its view grows to fit its cells; the row would
  // otherwise run into the bottom strip (the palette opens at the style palette's size).
  Rect oneRow = port;
  SizeGridPalette(&oneRow, gSymbolsPaletteView, kSymbolsPaletteExtraHeight, &kOneRow);
  if (oneRow.bottom - oneRow.top > port.bottom - port.top) {
    SetGridPaletteMode(f->window, f->scrollBar, kSymbolsPalette, -1, gSymbolsPaletteView, &gStylePaletteMinimum,
                       kSymbolsPaletteExtraHeight, &gStylePaletteMinimum, CountCurrentLibraryDefinitions);
    // The window may have been resized, so the layout below needs its new rectangle.
    GetPortRect(&port, f->window);
  }
  // Without a current window the layout leaves the scroll bar at range 0.
  LayoutGridPalette(&port, f->scrollBar, kSymbolsPalette, gSymbolsPaletteView, kSymbolsPaletteExtraHeight,
                    CountCurrentLibraryDefinitions);
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  // The top 12 pixels, the title strip, are left out of the redraw.
  port.top += 12;
  InvalRect(&port);
  SetPort(saved);
}

void OpenSymbolLibrariesDialog() {
  if (gCurrentWindow < 0) return;
  // The dialog's list shares the view setting with the palette. If the view changed while it ran,
  // the palette has to be refitted from the old mode; otherwise a plain redraw will do.
  const std::uint8_t before = gSymbolsPaletteView;
  RunPaletteDialog(kSymbolsListPalette, 1, kSymbolLibrariesDialog);
  const FloatingPalette* f = FloatingPaletteAt(kSymbolsPalette);
  if (gSymbolsPaletteView == before || !f || !f->window)
    RedrawSymbolsPalette();
  else
    SetGridPaletteMode(f->window, f->scrollBar, kSymbolsPalette, before, gSymbolsPaletteView, &gStylePaletteMinimum,
                       kSymbolsPaletteExtraHeight, &gStylePaletteMinimum, CountCurrentLibraryDefinitions);
  ShowCurrentDefinitionInPalette();
}

void ShowCurrentDefinitionInPalette() {
  const FloatingPalette* f = FloatingPaletteAt(kSymbolsPalette);
  if (!f || !f->window || gCurrentWindow < 0) return;
  Rect port{};
  GetPortRect(&port, f->window);
  ScrollToCurrentDefinition(gCurrentWindow, &port, f->window, f->scrollBar);
}

// Distance is measured in display order, while the result is a definition index. At equal distance
// the later one wins: from position 4, candidates at 3 and 5 give the one at 5. Without a usable
// reference the start is -1, so the first in order that has the level is taken. Returns -1 if none
// has it.
std::int16_t FindNearestDefinitionWithLevel(std::int16_t window, std::int16_t library, std::int16_t reference) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -1;
  std::int16_t from = -1;
  if (reference >= 0 && GetDefinitionListPosition(window, library, reference, &from) != 0) from = -1;
  std::int16_t best = -1;
  std::int32_t bestDistance = 0;
  bool bestAfter = false;
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i) {
    const SymbolDefinition* d = LiveDefinition(window, library, i);
    if (!d || !HasShownLevel(d)) continue;
    std::int16_t position = -1;
    if (GetDefinitionListPosition(window, library, i, &position) != 0) continue;
    const std::int32_t distance = std::abs(position - from);
    const bool after = position > from;
    if (best < 0 || distance < bestDistance || (distance == bestDistance && after && !bestAfter)) {
      best = i;
      bestDistance = distance;
      bestAfter = after;
    }
  }
  return best;
}

// Keeps a current definition that is live and has the shown level, and otherwise replaces it by
// the nearest that has it. An empty order returns -1 without touching the stored index; if no
// definition has the level, the stored index becomes -1.
std::int16_t EnsureCurrentDefinition(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || l->firstInOrder < 0) return -1;
  const SymbolDefinition* current = LiveDefinition(window, library, l->currentDefinition);
  if (!current || !HasShownLevel(current))
    l->currentDefinition = FindNearestDefinitionWithLevel(window, library, current ? l->currentDefinition : -1);
  return l->currentDefinition;
}

// Returns 1 if the list had to scroll and was invalidated, 0 if the definition was already in view
// or there is nothing to scroll to.
std::int16_t ScrollToCurrentDefinition(std::int16_t window, const Rect* rect, WindowPtr port, ControlHandle bar) {
  std::int16_t library = -1;
  SymbolLibrary* l = CurrentSymbolLibrary(window, &library);
  if (!l || !rect || !bar || !LiveDefinition(window, library, l->currentDefinition)) return 0;
  std::int16_t position = -1;
  if (GetDefinitionListPosition(window, library, l->currentDefinition, &position) != 0) return 0;
  GridPaletteLayout g = SymbolsLayout(*rect, window);
  if (gSymbolsPaletteView == 0) g.columns = 1;
  const std::int16_t scroll = GetControlValue(bar);
  const std::int16_t value = ScrollValueForPosition(position, g, scroll);
  if (value == scroll) return 0;
  SetControlValue(bar, value);
  InvalidateSymbolsRect(port, *rect);
  return 1;
}

// from and to are display positions. Returns 0 when nothing may or can be moved, 1 after a move
// whose index was written, or the error of the write.
std::int16_t MoveDefinitionInOrder(std::int16_t window, std::int16_t library, std::int16_t from, std::int16_t to) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || from == to || (l->flags & kLibraryLocked)) return 0;
  std::int16_t moved = -1, target = -1;
  if (GetDefinitionAtListPosition(window, library, from, &moved) != 0 || moved < 0) return 0;
  if (GetDefinitionAtListPosition(window, library, to, &target) != 0 || target < 0) return 0;
  // Both indices are looked up before unlinking, because removing the definition shifts the
  // positions behind it.
  UnlinkDefinitionFromOrder(window, library, moved);
  SymbolDefinition* all = l->definitions;
  // Moving down links in after the target, moving up before it, so the definition ends at position
  // to either way. In A B C D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
  if (from < to) {
    all[moved].next = all[target].next;
    all[target].next = moved;
  } else if (l->firstInOrder == target) {
    all[moved].next = target;
    l->firstInOrder = moved;
  } else {
    // The order is linked one way only, so the predecessor of the target is searched from the
    // start.
    std::int16_t before = l->firstInOrder;
    while (before >= 0 && all[before].next != target) before = all[before].next;
    if (before < 0) return 0;
    all[before].next = moved;
    all[moved].next = target;
  }
  // An order arranged by hand is no longer the order by name.
  l->flags &= ~kLibraryNameOrder;
  const std::int16_t err = WriteDefinitionIndex(window, library);
  return err ? err : 1;
}

// Called with the button down and the list's port current. Returns 0 when nothing changed, 1 after
// a reorder and 2 after a drop on another library. A locked library can still be dragged from in a
// dialog, but only to copy.
std::int16_t DragDefinitionInList(WindowPtr port, const Rect* rect, ControlHandle bar, std::int16_t from, Point start,
                                  bool inPalette) {
  std::int16_t library = -1;
  SymbolLibrary* l = CurrentSymbolLibrary(gCurrentWindow, &library);
  if (!l || !rect || !port || l->firstInOrder < 0) return 0;
  const std::int16_t live = CountLiveDefinitions(gCurrentWindow, library);
  const bool locked = (l->flags & kLibraryLocked) != 0;
  // Positions past the last definition come from clicks in empty cells.
  if (from >= live || (inPalette && locked)) return 0;
  const Rect r = *rect;
  const std::int16_t view = gSymbolsPaletteView;
  Point mouse = start;
  bool moved = false;
  while (StillDown()) {
    GetMouse(&mouse);
    // A drag starts once the mouse is more than one pixel away. In the palette's list view
    // sideways movement does not count, since a row can only go up or down there.
    const std::int32_t dh = view == 0 && inPalette ? 0 : std::abs(mouse.h - start.h);
    if (std::abs(mouse.v - start.v) > 1 || dh > 1) {
      moved = true;
      break;
    }
    AwaitTrackingInput();
  }
  if (!moved) return 0;
  std::int16_t target = from;
  Rect outline{};
  bool shown = false;
  std::int32_t lastTicks = 0;
  std::int16_t dropLibrary = -1;
  Rect dropRow{};
  // The dragged item's own outline, moved about where it does not snap to a cell.
  const GridPaletteLayout startLayout = SymbolsLayout(r, gCurrentWindow);
  const Rect item = SymbolsOutlineRect(r, startLayout, bar ? GetControlValue(bar) : 0, from);
  // Takes the old outline off before drawing the new one. An unchanged rectangle is left alone, as
  // drawing it again would remove it.
  auto showOutline = [&](const Rect& at) {
    if (shown && at.left == outline.left && at.top == outline.top && at.right == outline.right &&
        at.bottom == outline.bottom)
      return;
    if (shown) ToggleSymbolsOutline(outline);
    outline = at;
    ToggleSymbolsOutline(outline);
    shown = true;
  };
  auto movedItem = [&](std::int32_t h, std::int32_t v) {
    return Rect{h, v, h + item.right - item.left, item.bottom - item.top + v};
  };
  // False on the first pass so the outline appears at once. A scroll step clears it again, so the
  // list keeps scrolling under a mouse held still.
  bool awaitInput = false;
  do {
    // Nothing to do until the mouse moves, but while the list scrolls.
    if (awaitInput) AwaitTrackingInput();
    awaitInput = true;
    GetMouse(&mouse);
    const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
    const std::int16_t maximum = bar ? GetControlMaximum(bar) : 0;
    // In the dialog, off the list the definition can go onto another library's row; the
    // list reaches 16 pixels further where it can still scroll that way.
    const std::int32_t listTop = r.top + kSymbolsHeader - (scroll > 0 ? 16 : 0);
    const std::int32_t listBottom = r.bottom - 15 + (scroll < maximum ? 16 : 0);
    const bool offList = mouse.h < r.left || mouse.h >= r.right || mouse.v < listTop || mouse.v >= listBottom;
    if (!inPalette && offList) {
      const std::int16_t drop = LibraryDropTargetAt(mouse);
      if (drop != dropLibrary) {
        if (shown) ToggleSymbolsOutline(outline);
        shown = false;
        // On the first change dropRow is still empty and the inversion does nothing; later it
        // takes the mark off the previous row.
        InvertSymbolsRect(dropRow);
        dropRow = Rect{};
        dropLibrary = drop;
        if (drop >= 0) {
          // Dividing and multiplying by the row height rounds down to the top of a row: a mouse
          // two and a half rows into the list gives the top of its third row.
          const std::int32_t top =
              gLibraryListRect.top + (mouse.v - gLibraryListRect.top) / kLibraryRowHeight * kLibraryRowHeight;
          dropRow = Rect{gLibraryListRect.left + 1, top + 1, gLibraryListRect.right - 1, top + 13};
          InvertSymbolsRect(dropRow);
        }
      }
      showOutline(movedItem(mouse.h - 10, mouse.v - 10));
      // With no target in the list, letting go here changes nothing unless a library row is
      // marked.
      target = -1;
      continue;
    }
    // Back over the list, the library row loses its mark, so a later release counts as a reorder
    // and not as a copy.
    if (dropLibrary >= 0) {
      if (shown) ToggleSymbolsOutline(outline);
      shown = false;
      InvertSymbolsRect(dropRow);
      dropRow = Rect{};
      dropLibrary = -1;
    }
    if (locked) {
      // Nothing can be dropped in the list: the outline follows the mouse freely.
      showOutline(movedItem(item.left + mouse.h - start.h, item.top + mouse.v - start.v));
      target = -1;
      continue;
    }
    const GridPaletteLayout g = SymbolsLayout(r, gCurrentWindow);
    const std::int16_t columns = view == 0 ? 1 : g.columns;
    // With scroll 2, 3 rows and 4 columns the last visible position is (2 + 3) * 4 - 1 = 19; with
    // 18 definitions the last allowed one is 17.
    const std::int32_t lastVisible = (scroll + g.rows) * columns - 1;
    const std::int32_t lastAllowed = std::min<std::int32_t>(lastVisible, live - 1);
    std::int16_t column = 0;
    std::int32_t position = SymbolsPositionAt(r, mouse, g, scroll, &column);
    std::int16_t step = 0;
    if (mouse.v < r.top + kSymbolsHeader) step = -1;
    else if (position > lastVisible || mouse.v >= r.bottom - 15) step = 1;
    if (step && bar) {
      // Delay with 0 ticks serves to read the clock.
      std::int32_t now = Delay(0, nullptr);
      const std::int16_t value = static_cast<std::int16_t>(scroll + step);
      if (value >= 0 && value <= maximum) {
        // Steps are at least 4 ticks apart: if the last one was 1 tick ago, this waits 3 more.
        if (now - lastTicks < 4) Delay(4 - (now - lastTicks), &now);
        awaitInput = false;
        lastTicks = now;
        // The outline has to go before the list is repainted; a later exclusive-or over fresh
        // pixels would draw it instead of removing it.
        if (shown) ToggleSymbolsOutline(outline);
        shown = false;
        SetControlValue(bar, value);
        const Rect area{r.left, r.top + kSymbolsHeader, r.right - 15, r.bottom - 15};
        EraseRect(&area);
        DrawSymbolsPalette(port, &r, 0, bar);
        SetPort(port);
        // The outline snaps to the row the list brought under the mouse.
        const std::int32_t col = target >= 0 ? target % columns : 0;
        // The row that came into view is the top one when scrolling up and the bottom one when
        // scrolling down. Scrolled down to 3 with 4 rows and 3 columns it is row 6, and column 1
        // gives position 19, capped at the last definition.
        const std::int32_t row = step < 0 ? value : value + g.rows - 1;
        target = static_cast<std::int16_t>(std::min<std::int32_t>(row * columns + col, live - 1));
        showOutline(SymbolsOutlineRect(r, g, value, target));
      }
      continue;
    }
    // A point above the first row stands for the first visible position.
    if (position < 0) position = scroll * columns;
    position = std::min(position, lastAllowed);
    // A target of -1 means the mouse was just off the list, so the outline must snap back to a
    // cell even if it is showing.
    if (!shown || position != target || target < 0) {
      target = static_cast<std::int16_t>(position);
      showOutline(SymbolsOutlineRect(r, g, scroll, target));
    }
  } while (StillDown());
  // The outline is removed before any repainting or dialog can follow.
  if (shown) ToggleSymbolsOutline(outline);
  // A marked library row takes precedence over a target in the list; its mark is removed before
  // the copy is made.
  if (dropLibrary >= 0) {
    InvertSymbolsRect(dropRow);
    CopyCurrentDefinitionToLibrary(gCurrentWindow, dropLibrary);
    InvalRect(&r);
    return 2;
  }
  if (target < 0 || target == from || locked) return 0;
  if (MoveDefinitionInOrder(gCurrentWindow, library, from, target) != 1) return 0;
  InvalRect(&r);
  return 1;
}

// viewMode reads the variable when called, so later changes of the view are seen without
// installing again.
void InstallSymbolsPaletteRoutines() {
  gSymbolsPaletteRoutines.Install({.draw = DrawSymbolsPalette,
                                   .click = ClickSymbolsPalette,
                                   .redraw = RedrawSymbolsPalette,
                                   .viewMode = [] { return gSymbolsPaletteView; }});
}

// Supplies the palette refreshes and the plain text outline that level display reaches through
// gSymbolLevelDisplay instead of calling the user interface code by name.
void InstallSymbolLevelDisplay() {
  gSymbolLevelDisplay.Install({.updateColorsPalette = UpdateColorsPalette,
                               .refreshSurfaceStylePalette = RefreshSurfaceStylePalette,
                               .thumbnailPlainText = PlainTextOutline});
}
