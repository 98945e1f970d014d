// Drawing a tool palette's cells, tracking a click in them, pop-out groups and tearing them
// off into floating palettes, and keeping the windows that show tool palettes fitted to
// their shown entries.
#include <algorithm>

#include "base/dialogrunner.h"
#include "base/eventstate.h"
#include "base/stripicons.h"
#include "base/windowservices.h"
#include "model/activetool.h"
#include "model/colors.h"
#include "model/windows.h"
#include "platform/win32/system.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/palettehelp.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "ui/toolservices.h"
#include "views/drawhelpers.h"
#include "views/viewcontrol.h"

namespace {

// Pitches are horizontal then vertical and include the one-pixel line between cells. DrawCell
// takes one off each way for the icon, so the three pitches give icons of 20 by 14, 32 by 23 and
// 30 by 30.
constexpr Point kStripPitch{21, 15};
constexpr Point kLargeStripPitch{33, 24};
constexpr Point kToolPitch{31, 31};
constexpr std::int16_t kGreyPattern = 4;
constexpr std::int16_t kSlotOptionMark = 5;
// The strip leaves this much of its window's right edge to other indicators.
constexpr std::int32_t kStripRightReserve = 64;
constexpr int kOptionKeyBit = 34;

bool HelpMode() { return gPaletteHelpMode != 0; }

bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// A square rectangle counts as a row, which matters for a one-cell pop-out: its cells rectangle is
// 30 by 30 and is laid out as a row with a single position 0.
bool IsColumn(const Rect& r) { return r.bottom - r.top > r.right - r.left; }

// Decides whether an entry occupies a cell. In help mode even unavailable entries keep one, so
// they can be pointed at. For a group entry toolId is the index of another palette, and the group
// takes a cell while that palette has something available. Counting, drawing and hit testing must
// agree on this, or a click would land on a neighbour of the cell drawn.
bool TakesCell(const ToolEntry& e) {
  if (HelpMode()) return true;
  if (e.state != kGroupEntry) return e.available != 0;
  ToolPalette* g = PaletteAt(e.toolId);
  return g && g->availableCount > 0;
}

std::int16_t CellCount(const ToolPalette& p) {
  std::int16_t n = 0;
  for (std::int16_t i = 0; i < p.entryCount; ++i)
    if (TakesCell(p.entries[i])) ++n;
  return n;
}

// The inverse of CellOfEntry. In help mode no entry is skipped, so position and entry index are
// the same number; otherwise the lookup has to step over entries without a cell. Gives -1 for an
// unknown palette, and in help mode for a position past the last entry.
std::int16_t EntryOfCell(std::int16_t palette, std::int16_t position) {
  ToolPalette* p = PaletteAt(palette);
  if (!p || position < 0) return -1;
  if (HelpMode()) return position < p->entryCount ? position : static_cast<std::int16_t>(-1);
  return EntryAtPosition(palette, position);
}

std::int16_t CellOfEntry(std::int16_t palette, std::int16_t entry) {
  ToolPalette* p = PaletteAt(palette);
  if (!p || entry < 0 || entry >= p->entryCount || !TakesCell(p->entries[entry])) return -1;
  if (HelpMode()) return entry;
  return PositionOfEntry(palette, entry);
}

// fromStart means counting from the top in a column but from the right end in a row; without it a
// column counts up from the bottom and a row from the left. PositionAt must use the same rule.
// With bottom 100 and pitch 31, position 0 starts at 100 - 31 + 1 = 70 and position 1 at 39.
Rect CellAt(const Rect& r, Point pitch, std::int32_t position, std::int16_t fromStart) {
  std::int32_t left = r.left;
  std::int32_t top = r.top;
  if (IsColumn(r))
    top = fromStart ? r.top + position * pitch.v : r.bottom - (position + 1) * pitch.v + 1;
  else
    left = fromStart ? r.right - (position + 1) * pitch.h + 1 : r.left + position * pitch.h;
  return Rect{left, top, left + pitch.h, top + pitch.v};
}

// The cell position under a point of the rectangle, -1 outside it.
std::int32_t PositionAt(const Rect& r, Point pitch, Point p, std::int16_t fromStart) {
  if (!InRect(r, p)) return -1;
  // Counting from the far edge divides the distance to that edge, which is why CellAt adds 1
  // there. With bottom 100 and pitch 31, a point at 70 gives 30 / 31 = 0 and one at 69 gives 31 /
  // 31 = 1, matching cells that start at 70 and 39. The result may exceed the number of cells, so
  // callers compare it with their count.
  if (IsColumn(r)) return fromStart ? (p.v - r.top) / pitch.v : (r.bottom - p.v) / pitch.v;
  return fromStart ? (r.right - p.h) / pitch.h : (p.h - r.left) / pitch.h;
}

void Stroke(std::initializer_list<Point> points) {
  const Point* last = nullptr;
  for (const Point& p : points) {
    if (!last)
      HookMoveTo(p.h, p.v);
    else
      HookLineTo(p.h, p.v);
    last = &p;
  }
  // The end point too, as the toolbox's lines include it.
  if (last) {
    Rect dot{last->h, last->v, last->h + 1, last->v + 1};
    PaintRect(&dot);
  }
}

// A group's current choice carries kShownEntry, negated while it is highlighted, so both signs are
// accepted. Returns null when no entry is marked, and the callers handle that.
ToolEntry* ShownChoice(const ToolPalette& g) {
  for (std::int16_t k = 0; k < g.entryCount; ++k)
    if (g.entries[k].state == kShownEntry || g.entries[k].state == -kShownEntry) return &g.entries[k];
  return nullptr;
}

// One tool's icon with its marks; the icon is the small or large one as the cell needs.
void DrawToolIcon(const ToolEntry& e, const Rect& icon, bool second, bool optionMark, const Pattern& grey) {
  // A dimmed or locked tool gets the bare grey pattern with no icon or option mark, whatever its
  // state.
  if (e.dimCount || IsStripCodeLocked(e.toolId)) {
    PmForeColor(kSlotBlack);
    PmBackColor(kSlotWhite);
    FillRect(&icon, &grey);
    return;
  }
  IconHandle handle = second && e.secondIcon ? e.secondIcon : e.icon;
  // The sign of state is the highlight: a negative state swaps the icon's two colours. The
  // tracking loops rely on this, flipping the sign and redrawing the cell. Help mode ignores the
  // sign, so nothing looks selected there.
  bool inverted = e.state < 0 && !HelpMode();
  PmForeColor(inverted ? kSlotWhite : static_cast<std::int16_t>(e.color));
  PmBackColor(inverted ? static_cast<std::int16_t>(e.color) : kSlotWhite);
  if (handle) PlotIcon(&icon, handle);
  if (e.optionsDialog && optionMark) {
    PmForeColor(kSlotOptionMark);
    Stroke({{icon.right - 4, icon.top + 2}, {icon.right - 3, icon.top + 2}, {icon.right - 4, icon.top + 3},
            {icon.right - 2, icon.top + 3}});
  }
}

void DrawCell(const ToolPalette& p, const ToolEntry& e, const Rect& cell, Point pitch, bool stripCells,
              const Pattern& grey) {
  Rect icon{cell.left, cell.top, cell.left + pitch.h - 1, cell.top + pitch.v - 1};
  bool largeCells = pitch.h == kLargeStripPitch.h;
  // Strip groups get the option mark only at the large pitch. In help mode PaletteCellPitch gives
  // them the small one, and the mark is left out.
  bool optionMark = p.kind != kStripGroupKind || largeCells;
  if (e.state != kGroupEntry) {
    DrawToolIcon(e, icon, largeCells && !stripCells, optionMark, grey);
  } else if (ToolPalette* g = PaletteAt(e.toolId)) {
    // A group's cell shows the icon of its current choice, in the first icon form even in large
    // cells, with a small triangle for the pop-out. A group without a marked choice gets only the
    // frame.
    if (ToolEntry* shown = ShownChoice(*g)) {
      DrawToolIcon(*shown, icon, false, optionMark, grey);
      if (!shown->dimCount) {
        // The triangle doubles as the option mark: it takes that colour when the choice has an
        // options dialog, and otherwise contrasts with the icon, white on a highlighted one and
        // black on a plain one.
        std::int16_t slot = shown->optionsDialog ? kSlotOptionMark : (shown->state < 0 ? kSlotWhite : kSlotBlack);
        PmForeColor(slot);
        Stroke({{icon.right - 4, icon.top + 1}, {icon.right - 4, icon.top + 5}, {icon.right - 2, icon.top + 3},
                {icon.right - 4, icon.top + 1}, {icon.right - 3, icon.top + 4}});
      }
    }
  }
  // The frame lies one pixel outside the icon, so neighbouring frames share a line: at pitch 31 a
  // cell at 0 has its right line at 30, exactly where the frame of the cell at 31 begins.
  Rect frame{icon.left - 1, icon.top - 1, icon.right + 1, icon.bottom + 1};
  PmForeColor(kSlotBlack);
  PmBackColor(kSlotWhite);
  FrameRect(&frame);
  // Unavailable entries have cells only in help mode; the grey pattern is laid over the finished
  // cell to make them look faded.
  if (HelpMode() && !e.available) {
    Rect cover{cell.left, cell.top, cell.right - 1, cell.bottom - 1};
    PenPat(&grey);
    PenMode(patBic);
    PaintRect(&cover);
    PenNormal();
  }
}

// ---------------------------------------------------------------------------------------------
// The mouse while a button is held, for the tracking loops: the next position, or false
// once the button is up (a release message stays queued for the outermost loop).

Point GlobalOf(const win32::POINT& screen) { return Point{screen.x - gGlobalOrigin.x, screen.y - gGlobalOrigin.y}; }

// A click of the secondary button (gSecondaryClick, set while the shell dispatches it) is
// followed until that button is let go, as a primary click is until the primary one is.
bool ButtonHeld() {
  // GetAsyncKeyState reports the physical buttons, so the user's swap setting has to be undone
  // here. The right button is the one to watch when exactly one of "swapped" and "secondary click"
  // holds; when both hold, the secondary button is physically the left one.
  const bool right = ButtonsSwapped() != (gSecondaryClick != 0);
  return (win32::GetAsyncKeyState(right ? win32::VK_RBUTTON : win32::VK_LBUTTON) & 0x8000) != 0;
}

bool IsRelease(win32::UINT m) {
  if (gSecondaryClick) return m == win32::WM_RBUTTONUP || m == win32::WM_NCRBUTTONUP;
  return m == win32::WM_LBUTTONUP || m == win32::WM_NCLBUTTONUP;
}

bool NextMouseImpl(Point* where) {
  for (;;) {
    win32::MSG m;
    // The message is first looked at without removing it, so that a release stays in the queue and
    // ends each enclosing loop in turn, until TakeMouseRelease consumes it. Client and non-client
    // mouse messages are separate ranges and need a call each.
    if (win32::PeekMessageA(&m, nullptr, win32::WM_MOUSEFIRST, win32::WM_MOUSELAST, win32::PM_NOREMOVE) ||
        win32::PeekMessageA(&m, nullptr, win32::WM_NCMOUSEMOVE, win32::WM_NCMBUTTONDBLCLK, win32::PM_NOREMOVE)) {
      if (IsRelease(m.message)) return false;
      // Removal is narrowed to this window and message so that a release queued in the meantime
      // cannot be taken by mistake. Anything that is not a move is dropped and the loop looks
      // again.
      win32::PeekMessageA(&m, m.hwnd, m.message, m.message, win32::PM_REMOVE);
      if (m.message == win32::WM_MOUSEMOVE || m.message == win32::WM_NCMOUSEMOVE) {
        *where = GlobalOf(m.pt);
        return true;
      }
      continue;
    }
    // Asked only when no mouse message is waiting. It ends the loop when the button is up but its
    // release never reached this queue; without it the wait below could go on with no button held.
    if (!ButtonHeld()) return false;
    win32::WaitMessage();
  }
}

// Takes the release that ended a tracking loop, made into the event the click counting gets;
// the counting knows only the primary button.
void TakeReleaseImpl() {
  // A secondary release is removed but not recorded, client message first and non-client one
  // otherwise.
  if (gSecondaryClick) {
    win32::MSG m{};
    if (!win32::PeekMessageA(&m, nullptr, win32::WM_RBUTTONUP, win32::WM_RBUTTONUP, win32::PM_REMOVE))
      win32::PeekMessageA(&m, nullptr, win32::WM_NCRBUTTONUP, win32::WM_NCRBUTTONUP, win32::PM_REMOVE);
    return;
  }
  EventRecord up{};
  up.what = mouseUp;
  win32::MSG m{};
  if (win32::PeekMessageA(&m, nullptr, win32::WM_LBUTTONUP, win32::WM_LBUTTONUP, win32::PM_REMOVE) ||
      win32::PeekMessageA(&m, nullptr, win32::WM_NCLBUTTONUP, win32::WM_NCLBUTTONUP, win32::PM_REMOVE)) {
    FillEventFields(&up, m);
  } else {
    // With no release in the queue, the event is made up from the cursor's present position and
    // the tick count in sixtieths of a second, so the click counting still receives a mouse-up for
    // the click.
    win32::POINT p{};
    win32::GetCursorPos(&p);
    up.where = GlobalOf(p);
    up.when = static_cast<std::int32_t>(win32::GetTickCount() * 60 / 1000);
  }
  RecordMouseUp(&up);
}

bool OptionKeyDown() {
  KeyMap keys;
  GetKeys(keys);
  // The key map is an array of bytes with the lowest bit first: bit 34 is in byte 34 >> 3 = 4, at
  // bit 34 & 7 = 2.
  return (keys[(kOptionKeyBit >> 3) & 15] >> (kOptionKeyBit & 7)) & 1;
}

Rect DesktopRect() {
  Rect r{};
  win32::GetRgnBox(GetGrayRgn(), &r);
  return r;
}

// Prefers the current window's own palette and falls back to the default table's. The slot is
// checked against the records before it is used, and the result can be null when neither table
// exists.
PaletteHandle CurrentColorPalette() {
  if (gCurrentWindow >= 0 && gWindowRecords && gCurrentWindow < gWindowSlotCount &&
      gWindowRecords[gCurrentWindow].colorTable && gWindowRecords[gCurrentWindow].colorTable->palette)
    return gWindowRecords[gCurrentWindow].colorTable->palette;
  return gDefaultColorTable ? gDefaultColorTable->palette : nullptr;
}

// The screen itself, for what is drawn over every window for the time of a drag.
struct ScreenDC {
  win32::HDC dc = win32::GetDC(nullptr);
  ~ScreenDC() {
    if (dc) win32::ReleaseDC(nullptr, dc);
  }
};

// The offscreen worlds of a pop-out are created with its global rectangle as their bounds, so the
// same coordinates serve as source. Only the screen side needs gGlobalOrigin added, since global
// coordinates do not start at the screen's own origin.
void CopyWorldToScreen(GWorldPtr world, const Rect& r) {
  ScreenDC screen;
  win32::HDC source = GetWindowDataDC(world);
  if (!screen.dc || !source) return;
  win32::BitBlt(screen.dc, r.left + gGlobalOrigin.x, r.top + gGlobalOrigin.y, r.right - r.left, r.bottom - r.top,
                source, r.left, r.top, win32::SRCCOPY);
}

void CopyScreenToWorld(GWorldPtr world, const Rect& r) {
  ScreenDC screen;
  win32::HDC target = GetWindowDataDC(world);
  if (!screen.dc || !target) return;
  win32::BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, screen.dc, r.left + gGlobalOrigin.x,
                r.top + gGlobalOrigin.y, win32::SRCCOPY);
}

// The tear-off outline, inverted with the grey pattern (drawing it twice removes it).
void InvertOutlineImpl(const Rect& r) {
  ScreenDC screen;
  if (!screen.dc) return;
  static const std::uint16_t kGrey[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  win32::HBITMAP bits = win32::CreateBitmap(8, 8, 1, 1, kGrey);
  win32::HBRUSH brush = bits ? win32::CreatePatternBrush(bits) : nullptr;
  win32::HGDIOBJ old = brush ? win32::SelectObject(screen.dc, brush) : nullptr;
  std::int32_t x = r.left + gGlobalOrigin.x, y = r.top + gGlobalOrigin.y;
  std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  // Both operations are their own inverse, so the second drawing restores the screen even when no
  // brush could be made and the plain inversion is used.
  win32::DWORD op = brush ? win32::PATINVERT : win32::DSTINVERT;
  win32::PatBlt(screen.dc, x, y, w, 1, op);
  win32::PatBlt(screen.dc, x, y + h - 1, w, 1, op);
  // The upright sides leave out the top and bottom rows, already inverted above. Covering a corner
  // twice would cancel it and leave a gap in the outline.
  win32::PatBlt(screen.dc, x, y + 1, 1, h - 2, op);
  win32::PatBlt(screen.dc, x + w - 1, y + 1, 1, h - 2, op);
  // The brush must be out of the device context before it is deleted, because GDI does not delete
  // an object that is still selected.
  if (old) win32::SelectObject(screen.dc, old);
  if (brush) win32::DeleteObject(brush);
  if (bits) win32::DeleteObject(bits);
}

// State of one open pop-out, filled in by TrackPopoutGroup. flipped means it opened on the other
// side of its source for lack of room, and fromStart follows from it so that the first cell stays
// nearest the source. Both worlds belong to TrackPopoutGroup, which disposes of them at its end.
struct Popout {
  std::int16_t group = -1;
  Rect rect{};    // the pop-out, global
  Rect cells{};   // its cells, inside the frame
  bool isColumn = false;
  bool flipped = false;
  std::int16_t fromStart = 0;
  GWorldPtr under = nullptr;  // the screen under it
  GWorldPtr drawn = nullptr;  // where it is drawn before it reaches the screen
};

// Builds the whole pop-out offscreen and copies it to the screen in one go, so a change of
// highlight does not flicker. It needs both worlds, and pop.under must already hold the screen
// contents.
void DrawPopout(Popout& pop) {
  GrafPtr saved = CurrentPort();
  SetPort(pop.drawn);
  SetPalette(pop.drawn, CurrentColorPalette(), 0);
  // The corners outside the outline keep what the screen shows.
  GrafPtr under = GetPortBitMap(pop.under);
  GrafPtr drawn = GetPortBitMap(pop.drawn);
  CopyBits(under, drawn, &pop.rect, &pop.rect, srcCopy, nullptr);
  RgnHandle outline = NewRgn();
  BuildPopoutOutline(&pop.rect, pop.isColumn, pop.flipped, outline);
  if (outline) win32::DeleteObject(outline);
  DrawToolPalette(pop.group, &pop.cells, -1, pop.fromStart);
  SetPort(saved);
  CopyWorldToScreen(pop.drawn, pop.rect);
}

// DrawToolPalette draws into whatever port is current, so the port is set for the call and put
// back afterwards. This lets the tracking loop redraw a single cell at any moment.
void DrawStrokes(std::int16_t palette, const Rect* rect, std::int16_t entry, std::int16_t fromStart,
                 WindowPtr port) {
  GrafPtr saved = CurrentPort();
  SetPort(port);
  DrawToolPalette(palette, rect, entry, fromStart);
  SetPort(saved);
}

// The options dialog of a chosen tool, when the user asked for it.
void MaybeRunOptions(const ToolEntry& e, bool option) {
  // The dialog runs when the option key was down, on a double click or on a synthetic click.
  // TrackToolPaletteClick clears gToolOptionsResult at its start, so zero is left there when no
  // dialog ran.
  if (!e.optionsDialog) return;
  if (option || gClickCount == 2 || gSyntheticClick)
    gToolOptionsResult = static_cast<std::int16_t>(RunDialog(e.optionsDialog));
}

// The same tool id may occur in several entries, so the highlighted choice, which TrackPopoutGroup
// has just marked with -kShownEntry, is looked for first. The first entry with the id is the
// fallback.
ToolEntry* EntryWithId(ToolPalette& g, std::int16_t toolId) {
  for (std::int16_t k = 0; k < g.entryCount; ++k)
    if (g.entries[k].toolId == toolId && (g.entries[k].state == -kShownEntry)) return &g.entries[k];
  for (std::int16_t k = 0; k < g.entryCount; ++k)
    if (g.entries[k].toolId == toolId) return &g.entries[k];
  return nullptr;
}

// The palette's index is worked out from its address, so f must be an element of gFloatingPalettes
// and not a copy. The geometry call comes after the resize and runs with the window as the current
// port.
void SizeTornOff(FloatingPalette& f, std::int16_t width, std::int16_t height) {
  SizeWindow(f.window, width, height, 1);
  GrafPtr saved = CurrentPort();
  SetPort(f.window);
  SetPaletteGeometry(static_cast<std::int16_t>(&f - gFloatingPalettes));
  SetPort(saved);
  InvalidatePaletteWindow(static_cast<std::int16_t>(&f - gFloatingPalettes));
}

// Fits a window that shows a tool palette to its shown entries; false when none are shown.
bool FitToEntries(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  ToolPalette* p = f ? PaletteAt(f->contentIndex) : nullptr;
  if (!f || !f->window || !p) return false;
  std::int16_t n = CountShownEntries(f->contentIndex);
  if (n == 0) return false;
  Rect port{};
  GetPortRect(&port, f->window);
  std::int32_t width = port.right - port.left;
  std::int32_t height = port.bottom - port.top;
  // A collapsed window is only as high as its title strip, which would make a column look like a
  // row in the test below, so the remembered full height stands in for it.
  if (f->collapsed) height = f->expandedHeight;
  // Only the long side is refitted and the other keeps its size. A column of 8 tools becomes 8 *
  // 31 + 11 = 259 high, a row of 4 becomes 4 * 31 - 1 = 123 wide. A window of 30 by 42 fails the
  // test, 30 < 30, and is treated as a row.
  if (width < height - 12)
    height = n * kToolPitch.v + 11;
  else
    width = n * kToolPitch.h - 1;
  // While collapsed, the new height is only stored for the next expansion and the window itself
  // stays at the title strip.
  if (f->collapsed) {
    f->expandedHeight = static_cast<std::int16_t>(height);
    height = kTitleStripHeight;
  }
  SizeTornOff(*f, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
  return true;
}

}  // namespace

bool NextTrackedMouse(Point* where) { return NextMouseImpl(where); }
void TakeMouseRelease() { TakeReleaseImpl(); }
void InvertScreenFrame(const Rect& globalRect) { InvertOutlineImpl(globalRect); }

// Drawing, hit testing and the cell rectangles all take their pitch from here. The window strip
// keeps small cells; a torn-off strip group has large ones except in help mode.
Point PaletteCellPitch(std::int16_t palette) {
  if (palette == gWindowStripPaletteIndex) return kStripPitch;
  ToolPalette* p = PaletteAt(palette);
  if (p && p->kind == kStripGroupKind) return HelpMode() ? kStripPitch : kLargeStripPitch;
  return kToolPitch;
}

// An entry of -1 draws the whole palette, otherwise just that entry in its usual place. Draws into
// the current port, puts the port's clip back and leaves the colours black on white.
void DrawToolPalette(std::int16_t palette, const Rect* rect, std::int16_t entry, std::int16_t fromStart) {
  ToolPalette* p = PaletteAt(palette);
  if (!p || !rect) return;
  Point pitch = PaletteCellPitch(palette);
  bool strip = palette == gWindowStripPaletteIndex;
  Rect limit{-32000, -32000, 32000, 32000};
  if (strip && gCurrentWindow >= 0 && CurrentPort()) {
    Rect port{};
    GetPortRect(&port, CurrentPort());
    // Cells are cut off at this edge: in a port whose right edge is 500, nothing of the strip is
    // drawn from 436 on outside help mode.
    limit.right = port.right - kStripRightReserve;
  }
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  // The strip's cells are drawn where they stand, whatever clip the window's drawing
  // left in its port (the drawing area's, after a click on the strip).
  Rect clipBox = strip ? *rect : savedClip ? GetRegionBounds(savedClip) : Rect{-32000, -32000, 32000, 32000};
  Pattern grey{};
  GetIndPattern(&grey, 0, kGreyPattern);
  ForeColor(blackColor);
  BackColor(whiteColor);
  std::int16_t position = 0;
  std::int16_t first = 0;
  std::int16_t last = static_cast<std::int16_t>(p->entryCount - 1);
  if (entry >= 0) {
    // The entry's position must come from the same cell count as a full drawing, or the single
    // cell would be painted over another one. An entry without a cell draws nothing, and the saved
    // region is freed on that way out too.
    position = CellOfEntry(palette, entry);
    if (position < 0) {
      if (savedClip) win32::DeleteObject(savedClip);
      return;
    }
    first = last = entry;
  }
  for (std::int16_t i = first; i <= last; ++i) {
    const ToolEntry& e = p->entries[i];
    if (!TakesCell(e)) continue;
    // The position advances only for entries that passed TakesCell, which closes the gaps left by
    // unavailable ones.
    Rect cell = CellAt(*rect, pitch, position++, fromStart);
    Rect clip{std::max(cell.left, limit.left), std::max(cell.top, limit.top), std::min(cell.right, limit.right),
              std::min(cell.bottom, limit.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom || clip.right <= clipBox.left ||
        clip.left >= clipBox.right || clip.bottom <= clipBox.top || clip.top >= clipBox.bottom)
      continue;
    // In help mode the port's own clip stays in force and a cell that is partly outside the limit
    // is not trimmed; the test above only leaves out those wholly outside.
    if (!HelpMode()) {
      Rect within{std::max(clip.left, clipBox.left), std::max(clip.top, clipBox.top),
                  std::min(clip.right, clipBox.right), std::min(clip.bottom, clipBox.bottom)};
      ClipRect(&within);
    }
    DrawCell(*p, e, cell, pitch, strip, grey);
  }
  if (savedClip) {
    SetClip(savedClip);
    win32::DeleteObject(savedClip);
  }
  PmForeColor(kSlotBlack);
  PmBackColor(kSlotWhite);
}

void LocalCellRect(std::int16_t palette, const Rect* rect, std::int16_t position, std::int16_t fromStart, Rect* out) {
  if (!rect || !out) return;
  *out = CellAt(*rect, PaletteCellPitch(palette), position, fromStart);
}

void ToolCellRect(std::int16_t palette, const Rect* rect, std::int16_t position, std::int16_t fromStart, Rect* out) {
  if (!rect || !out) return;
  // rect is in the local coordinates of the current port, so the palette's port must be set before
  // the call. The corners are moved out to the frame line for the conversion and back again
  // afterwards.
  Rect cell = CellAt(*rect, PaletteCellPitch(palette), position, fromStart);
  Point a{cell.left - 1, cell.top - 1};
  Point b{cell.right, cell.bottom};
  LocalToGlobal(&a);
  LocalToGlobal(&b);
  *out = Rect{a.h + 1, a.v + 1, b.h, b.v};
}

// Follows a press, given in global coordinates, until the release and returns the chosen tool id,
// or -1. The highlight moves by negating entry states, and a chosen plain tool is left negative:
// the caller has to settle the marks, as ClickTornOffPalette does.
std::int16_t TrackToolPaletteClick(WindowPtr port, const Rect* rect, Point point, std::int16_t palette) {
  ToolPalette* p = PaletteAt(palette);
  if (!p || !port || !rect) return -1;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  gToolOptionsResult = 0;
  Point pitch = PaletteCellPitch(palette);
  // A column is counted from the top and a row, with 0, from the left.
  std::int16_t fromStart = IsColumn(*rect) ? 1 : 0;
  bool strip = palette == gWindowStripPaletteIndex;
  Point local = point;
  GlobalToLocal(&local);
  std::int32_t cells = CellCount(*p);
  std::int32_t start = PositionAt(*rect, pitch, local, fromStart);
  // A press beside the cells returns before the mouse is captured and leaves the release in the
  // queue for others.
  if (start < 0 || start >= cells) {
    SetPort(saved);
    return -1;
  }
  Rect global = *rect;
  {
    Point a{rect->left, rect->top}, b{rect->right, rect->bottom};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    global = Rect{a.h, a.v, b.h, b.v};
  }
  std::int16_t pressed = -1;
  std::int16_t pressedState = 0;
  std::int16_t earlierStrip = -1;  // a strip cell highlighted earlier in the drag
  std::int16_t earlierState = 0;
  // TrackPopoutGroup returns a tool id, -1 when there was nothing to choose or -2 when it was
  // cancelled or could not open, so -3 is free to mean that none was run.
  std::int16_t popResult = -3;  // no pop-out
  Point where = point;
  // With the capture set, moves outside the window still arrive, so the highlight can be taken off
  // when the pointer leaves the cells.
  win32::SetCapture(port);
  for (;;) {
    local = where;
    SetPort(port);
    GlobalToLocal(&local);
    std::int32_t position = PositionAt(*rect, pitch, local, fromStart);
    std::int16_t entry = position >= 0 && position < cells ? EntryOfCell(palette, static_cast<std::int16_t>(position)) : -1;
    if (entry < 0) {
      if (pressed >= 0 && p->entries[pressed].state != kGroupEntry && p->entries[pressed].state < 0) {
        if (strip && earlierStrip < 0) {
          earlierStrip = pressed;
          earlierState = pressedState;
        }
        // Off the cells the entry gets back the state it had before the press, so a release out
        // there chooses nothing.
        p->entries[pressed].state = pressedState;
        DrawStrokes(palette, rect, pressed, fromStart, port);
      }
      pressed = -1;
    } else if (entry != pressed) {
      ToolEntry& e = p->entries[entry];
      // The lock is asked about plain tools only, because a group's toolId is a palette index and
      // not a tool code. Over an unusable cell nothing changes: the cell pressed before stays
      // highlighted, and a release there still chooses it.
      bool usable = e.state == kGroupEntry ? e.dimCount == 0 : (e.dimCount == 0 && !IsStripCodeLocked(e.toolId));
      if (usable) {
        if (pressed >= 0 && p->entries[pressed].state != kGroupEntry) {
          p->entries[pressed].state = pressedState;
          DrawStrokes(palette, rect, pressed, fromStart, port);
        }
        pressed = entry;
        pressedState = e.state;
        if (e.state != kGroupEntry) {
          // Only a positive state is flipped, so pressing the tool that is already highlighted
          // keeps it so. pressedState was saved above with its sign and can be put back exactly.
          if (e.state > 0) e.state = static_cast<std::int16_t>(-e.state);
          DrawStrokes(palette, rect, entry, fromStart, port);
        } else {
          // The pop-out runs a tracking loop of its own over the whole screen, so this window
          // gives up the capture first. Once it returns the group's choice may have changed, hence
          // the redraw of its cell.
          win32::ReleaseCapture();
          EventRecord event{};
          event.what = mouseDown;
          event.where = where;
          popResult = TrackPopoutGroup(&event, where, &global, e.toolId, fromStart ? 0 : 1);
          DrawStrokes(palette, rect, entry, fromStart, port);
          // The pop-out ran until the release.
          break;
        }
      }
    }
    if (!NextTrackedMouse(&where)) break;
  }
  win32::ReleaseCapture();
  TakeMouseRelease();
  // The key is read once tracking is over, so it has to be down when the click ends, not when it
  // begins.
  bool option = OptionKeyDown();
  std::int16_t result = -1;
  if (popResult == -2) {
    result = -1;
  } else if (popResult >= 0 && pressed >= 0) {
    ToolPalette* g = PaletteAt(p->entries[pressed].toolId);
    ToolEntry* chosen = g ? EntryWithId(*g, popResult) : nullptr;
    // A dimmed or locked choice is kept as the group's shown entry but without the highlight, and
    // no tool is reported.
    if (chosen && (chosen->dimCount || IsStripCodeLocked(chosen->toolId))) {
      chosen->state = kShownEntry;
      result = -1;
    } else {
      if (chosen) MaybeRunOptions(*chosen, option);
      // If the group is also open as a floating palette, that window has to show the new choice as
      // well.
      if (g && g->floatingPalette >= 0) RedrawToolPaletteWindow(g->floatingPalette);
      result = popResult;
    }
  } else if (pressed >= 0) {
    ToolEntry& e = p->entries[pressed];
    if (e.state != kGroupEntry) {
      if (e.dimCount || IsStripCodeLocked(e.toolId)) {
        e.state = static_cast<std::int16_t>(e.state < 0 ? -e.state : e.state);
        result = -1;
      } else {
        MaybeRunOptions(e, option);
        result = e.toolId;
      }
    } else if (ToolPalette* g = PaletteAt(e.toolId)) {
      // A group comes here only when its pop-out returned -1; the choice it already shows, if it
      // has one, is then the result.
      ToolEntry* shown = ShownChoice(*g);
      result = shown ? shown->toolId : static_cast<std::int16_t>(-1);
    }
  } else if (strip && earlierStrip >= 0) {
    p->entries[earlierStrip].state = earlierState;
    DrawStrokes(palette, rect, earlierStrip, fromStart, port);
  }
  SetPort(saved);
  return result;
}

std::int16_t HitWindowStripIcon(WindowPtr window, const Rect* strip, Point where, std::int16_t palette) {
  return TrackToolPaletteClick(window, strip, where, palette);
}

// Draws two overlapping frames, the second erased first so that it covers the inside of the other.
// What is left of the first is a one-pixel edge on two sides, one of them the side away from the
// source. A null region means drawing only; otherwise it receives the union of both rectangles.
void BuildPopoutOutline(const Rect* rect, std::int16_t isColumn, std::int16_t flipped, RgnHandle region) {
  if (!rect) return;
  const Rect& r = *rect;
  Rect a{}, b{};
  if (isColumn) {
    a = flipped ? Rect{r.left + 2, r.top + 3, r.right, r.bottom} : Rect{r.left + 2, r.top, r.right, r.bottom - 3};
    b = flipped ? Rect{r.left, r.top, r.right - 1, r.bottom - 1} : Rect{r.left, r.top + 1, r.right - 1, r.bottom};
  } else {
    a = flipped ? Rect{r.left, r.top + 2, r.right - 3, r.bottom} : Rect{r.left + 2, r.top + 2, r.right, r.bottom};
    b = flipped ? Rect{r.left + 1, r.top, r.right, r.bottom - 1} : Rect{r.left, r.top, r.right - 1, r.bottom - 1};
  }
  PmForeColor(kSlotBlack);
  PmBackColor(kSlotWhite);
  FrameRect(&a);
  EraseRect(&b);
  FrameRect(&b);
  if (!region) return;
  win32::HRGN ra = win32::CreateRectRgn(a.left, a.top, a.right, a.bottom);
  win32::HRGN rb = win32::CreateRectRgn(b.left, b.top, b.right, b.bottom);
  win32::CombineRgn(region, ra, rb, win32::RGN_OR);
  win32::DeleteObject(ra);
  win32::DeleteObject(rb);
}

// Opens a group beside its cell and follows the mouse until release, cancel or tear-off. On a
// choice it moves the group's shown mark itself and returns the tool id. When cancelled it returns
// -2 with the states as they were before.
std::int16_t TrackPopoutGroup(const EventRecord*, Point point, const Rect* source, std::int16_t group,
                              std::int16_t sourceIsRow) {
  ToolPalette* g = PaletteAt(group);
  if (!g || !source) return -2;
  bool allDimmed = true;
  for (std::int16_t k = 0; k < g->entryCount; ++k)
    if (!g->entries[k].dimCount && !IsStripCodeLocked(g->entries[k].toolId)) allDimmed = false;
  if (allDimmed) return -2;
  Point pitch = g->kind == kStripGroupKind ? kLargeStripPitch : kToolPitch;
  // The group's current choice, shown plain while the pop-out is open.
  ToolEntry* old = nullptr;
  for (std::int16_t k = 0; k < g->entryCount; ++k)
    if (g->entries[k].available && (g->entries[k].state == kShownEntry || g->entries[k].state == -kShownEntry))
      old = &g->entries[k];
  std::int16_t oldState = old ? old->state : 0;
  if (old) old->state = kShownEntry;
  std::int32_t n = CountShownEntries(group);
  Rect desktop = DesktopRect();
  Popout pop;
  pop.group = group;
  if (sourceIsRow) {
    pop.isColumn = true;
    // The pop-out lines up with the pressed cell, so the step is the source's cell width and not
    // the pop-out's: for a strip group it is 21, and a point 50 from the left gives 50 / 21 = 2, a
    // start at 42.
    std::int32_t step = g->kind == kStripGroupKind ? kStripPitch.h : pitch.h;
    std::int32_t left = source->left + ((point.h - source->left) / step) * step;
    std::int32_t bottom = source->top + (g->kind == kStripGroupKind ? 1 : 0);
    pop.rect = Rect{left, bottom - (n * pitch.v + 2), left + pitch.h + 2, bottom};
    // The probe lies 12 above the pop-out, the height TrackTearOff adds on top of its outline. If
    // that point is off the desktop, the pop-out opens below the source instead.
    Point probe{pop.rect.left, pop.rect.top - 12};
    if (!win32::PtInRegion(GetGrayRgn(), probe.h, probe.v)) {
      pop.flipped = true;
      pop.rect = Rect{left, source->bottom + 1, left + pitch.h + 2, source->bottom + 1 + n * pitch.v + 2};
    }
    // Keeps the first entry next to the source either way: an upward column counts from the
    // bottom, a flipped one from the top.
    pop.fromStart = pop.flipped ? 1 : 0;
    // The inset leaves n * pitch - 1 pixels along the column. With 3 tools that is 92, and 92 / 31
    // = 2, so PositionAt cannot give a position past the last cell inside the rectangle.
    pop.cells = pop.flipped ? Rect{pop.rect.left + 1, pop.rect.top + 1, pop.rect.right - 2, pop.rect.bottom - 2}
                            : Rect{pop.rect.left + 1, pop.rect.top + 2, pop.rect.right - 2, pop.rect.bottom - 1};
  } else {
    std::int32_t top = source->top + ((point.v - source->top) / kToolPitch.v) * kToolPitch.v - 1;
    pop.rect = Rect{source->right, top, source->right + n * pitch.h + 2, top + pitch.v + 2};
    if (pop.rect.right > desktop.right) {
      pop.flipped = true;
      pop.rect = Rect{source->left - (n * pitch.h + 2), top, source->left, top + pitch.v + 2};
    }
    pop.fromStart = pop.flipped ? 1 : 0;
    pop.cells = pop.flipped ? Rect{pop.rect.left + 2, pop.rect.top + 1, pop.rect.right - 1, pop.rect.bottom - 2}
                            : Rect{pop.rect.left + 1, pop.rect.top + 1, pop.rect.right - 2, pop.rect.bottom - 2};
  }
  // After a quick click the button is already up and no pop-out is drawn. The code then falls
  // through to the end, where the current choice is returned, so a plain click on a group picks
  // the tool it shows. A failed offscreen world ends the same way.
  bool shown = ButtonHeld() && NewOffscreenWorld(&pop.under, &pop.rect, 0, 1);
  if (shown) {
    // The screen must be saved before anything is drawn on it, because this copy both fills the
    // corners and puts the screen back at the end.
    CopyScreenToWorld(pop.under, pop.rect);
    if (!NewOffscreenWorld(&pop.drawn, &pop.rect, 0, 1)) shown = false;
  }
  std::int16_t chosen = -1;
  std::int16_t chosenState = 0;
  bool cancelled = false;
  bool tornOff = false;
  if (shown) {
    DrawPopout(pop);
    Point where = point;
    while (NextTrackedMouse(&where)) {
      // Both the pointer and pop.cells are global, so no port conversion is needed here.
      std::int32_t position = PositionAt(pop.cells, pitch, where, pop.fromStart);
      if (InRect(pop.rect, where)) {
        std::int16_t entry = -1;
        if (position >= 0 && position < n) entry = EntryOfCell(group, static_cast<std::int16_t>(position));
        if (entry != chosen) {
          // The old entry gets its state back before the new one is saved and negated. Only a
          // change of entry redraws the pop-out; its frame counts as no entry.
          if (chosen >= 0) g->entries[chosen].state = chosenState;
          chosen = entry;
          if (chosen >= 0) {
            chosenState = g->entries[chosen].state;
            g->entries[chosen].state = static_cast<std::int16_t>(-std::abs(chosenState));
          }
          DrawPopout(pop);
        }
        continue;
      }
      // Back on the palette's side, beside the pop-out: another cell of the palette.
      bool paletteSide = pop.isColumn ? (pop.flipped ? where.v < pop.rect.top : where.v >= pop.rect.bottom) &&
                                            (where.h < pop.rect.left || where.h >= pop.rect.right)
                                      : (pop.flipped ? where.h >= pop.rect.right : where.h < pop.rect.left) &&
                                            (where.v < pop.rect.top || where.v >= pop.rect.bottom);
      if (paletteSide && InRect(*source, where)) {
        cancelled = true;
        break;
      }
      if (chosen >= 0) {
        g->entries[chosen].state = chosenState;
        chosen = -1;
        DrawPopout(pop);
      }
      // Over the source cell the pop-out simply stays open without a highlight. Outside both
      // rectangles a tear-off is tried, and if that reports false the loop carries on, ending at
      // once if the release is what stopped it.
      if (!InRect(*source, where)) {
        Rect dropped{};
        if (TrackTearOff(where, group, &pop.rect, source, pop.isColumn, pop.flipped, &dropped)) {
          // The screen is put back before the floating window is created, and the copy after the
          // loop is skipped, since it would paint the old contents over the new window.
          CopyWorldToScreen(pop.under, pop.rect);
          tornOff = true;
          cancelled = true;
          if (old) old->state = oldState;
          std::int16_t floating = CreateTornOffPalette(&dropped, group, 1);
          if (floating >= 0) g->floatingPalette = floating;
          break;
        }
      }
    }
    if (!tornOff) CopyWorldToScreen(pop.under, pop.rect);
  }
  DisposeOffscreenWorld(&pop.under);
  DisposeOffscreenWorld(&pop.drawn);
  if (cancelled) {
    if (chosen >= 0) g->entries[chosen].state = chosenState;
    if (old) old->state = oldState;
    return -2;
  }
  if (chosen >= 0) {
    // The old choice is cleared before the new one is marked. When both are the same entry, the
    // other order would wipe out its mark.
    if (old) old->state = kToolEntry;
    g->entries[chosen].state = -kShownEntry;
    return g->entries[chosen].toolId;
  }
  if (old) {
    old->state = -kShownEntry;
    return old->toolId;
  }
  return -1;
}

// Drags an outline of the pop-out until the release and returns true if it was let go away from
// both the pop-out and its source. Coming back over either ends it with false, and the caller
// resumes tracking. out is filled in both cases, so only the return value tells whether to use it.
bool TrackTearOff(Point point, std::int16_t, const Rect* popout, const Rect* source, std::int16_t isColumn,
                  std::int16_t flipped, Rect* out) {
  if (gConeModeActive || !popout || !source) return false;
  // Takes off the extra edge of the pop-out's frame. A row of 4 tools is 4 * 31 + 2 = 126 wide and
  // becomes 123, the width FitToEntries gives such a window.
  Rect trimmed = *popout;
  if (isColumn) {
    trimmed.right -= 2;
    trimmed.bottom -= flipped ? 1 : 2;
  } else {
    trimmed.right -= 3;
    trimmed.bottom -= 2;
  }
  Rect outline{trimmed.left, trimmed.top - 12, trimmed.right, trimmed.bottom};
  // The outline is on the screen from here on. Each move inverts the old place before the new one,
  // and the last call after the loop removes it, so these calls must stay paired or traces remain.
  InvertScreenFrame(outline);
  Point start = point;
  Point where = point;
  Point last = point;
  bool away = true;
  for (;;) {
    if (!NextTrackedMouse(&where)) break;
    last = where;
    if (InRect(trimmed, where) || InRect(*source, where)) {
      away = false;
      break;
    }
    // Moves by the distance from the starting point, so the outline keeps its place relative to
    // the pointer.
    Rect moved{trimmed.left + where.h - start.h, trimmed.top - 12 + where.v - start.v, trimmed.right + where.h - start.h,
               trimmed.bottom + where.v - start.v};
    if (moved.left == outline.left && moved.top == outline.top) continue;
    // Where the upper left or lower right corner would leave the desktop, the outline waits at its
    // last good place, and that is where the palette is dropped.
    if (!win32::PtInRegion(GetGrayRgn(), moved.left, moved.top) ||
        !win32::PtInRegion(GetGrayRgn(), moved.right - 1, moved.bottom - 1))
      continue;
    InvertScreenFrame(outline);
    outline = moved;
    InvertScreenFrame(outline);
  }
  InvertScreenFrame(outline);
  if (out) *out = outline;
  return away && !InRect(trimmed, last) && !InRect(*source, last);
}

void ClickTornOffPalette(std::int16_t floating, std::int32_t h, std::int32_t v) {
  FloatingPalette* f = FloatingPaletteAt(floating);
  ToolPalette* g = f ? PaletteAt(f->contentIndex) : nullptr;
  if (!f || !f->window || !g) return;
  std::int16_t group = f->contentIndex;
  // The shown choice has to be noted before tracking, which changes the entry states it is
  // recognised by.
  ToolEntry* remembered = ShownChoice(*g);
  std::int16_t chosen = TrackToolPaletteClick(f->window, &f->contentRect, Point{h, v}, group);
  if (chosen >= 0) {
    ToolEntry* now = nullptr;
    for (std::int16_t k = 0; k < g->entryCount; ++k) {
      ToolEntry& e = g->entries[k];
      // Tracking leaves the picked entry negative, so an available negative entry other than the
      // earlier choice is the new one. If there is none, the earlier choice was picked again and
      // only gets its highlight back.
      if (&e != remembered && e.available && e.state < 0) {
        now = &e;
        break;
      }
    }
    if (now) {
      now->state = -kShownEntry;
      if (remembered) remembered->state = kToolEntry;
    } else if (remembered) {
      remembered->state = -kShownEntry;
    }
    RedrawToolPaletteWindow(floating);
  }
  if (g->kind != kStripGroupKind) {
    if (chosen >= 0 && gToolServices->selectTool) gToolServices->selectTool(chosen);
    // The Tools palette shows this group's current choice in its cell, so it has to be drawn anew.
    if (chosen >= 0) InvalidatePaletteContent(kToolsPalette);
    return;
  }
  if (gCurrentWindow < 0 || !gWindowRecords || gCurrentWindow >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  // A strip group acts on the current window, hence the slot check above. The service is called
  // even when nothing was chosen, with -1; the strip is redrawn only after a choice.
  if (auto fn = gWindowServices->doWindowStripIcon) fn(h, v, chosen, 0);
  if (chosen >= 0 && w.window) {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    InvalRect(&w.stripRect);
    ClipRect(&w.drawingRect);
    SetPort(saved);
  }
}

void SelectToolsPaletteTool(std::int16_t palette, std::int16_t toolId) {
  FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
  if (!f || !f->window) return;
  SelectPaletteTool(f->window, &f->contentRect, palette, toolId, f->orientation);
}

// Draws at once instead of invalidating, so a click shows its result immediately. A collapsed
// palette is skipped, as its cells are not visible.
void RedrawToolPaletteWindow(std::int16_t floating) {
  FloatingPalette* f = FloatingPaletteAt(floating);
  if (!f || !f->window || f->collapsed) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  DrawToolPalette(f->contentIndex, &f->contentRect, -1, f->orientation);
  SetPort(saved);
}

// Resizes a torn-off strip group and returns false for the fixed palettes, closed windows and
// groups of other kinds, which it leaves alone.
bool SizeStripGroupPalette(std::int16_t floating) {
  FloatingPalette* f = FloatingPaletteAt(floating);
  if (!f || floating < kFirstTornOffPalette || !f->window) return false;
  ToolPalette* g = PaletteAt(f->contentIndex);
  if (!g || g->kind != kStripGroupKind) return false;
  std::int16_t n = CountShownEntries(f->contentIndex);
  if (f->orientation)
    SizeTornOff(*f, static_cast<std::int16_t>(n * kLargeStripPitch.h - 1), static_cast<std::int16_t>(kLargeStripPitch.v + 11));
  else
    SizeTornOff(*f, 32, static_cast<std::int16_t>(n * kLargeStripPitch.v + 11));
  return true;
}

void FitTornOffPalettes() {
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    ToolPalette* g = f ? PaletteAt(f->contentIndex) : nullptr;
    if (!f || !f->window || !g || g->kind == kStripGroupKind) continue;
    // A palette left without shown entries is closed. The Tools palette is fitted last and ignores
    // that result, so it stays open even when empty.
    if (!FitToEntries(i)) ClosePalette(i);
  }
  FitToolsPalette();
}

void FitToolsPalette() {
  FloatingPalette* f = FloatingPaletteAt(kToolsPalette);
  if (!f || !f->window || gMainToolPaletteIndex < 0 || !PaletteAt(gMainToolPaletteIndex)) return;
  // The main palette may have changed, so the window is pointed at it before its entries are
  // counted.
  f->contentIndex = gMainToolPaletteIndex;
  FitToEntries(kToolsPalette);
}

void InvalidateStripGroupPalettes() {
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    ToolPalette* g = f ? PaletteAt(f->contentIndex) : nullptr;
    if (f && f->window && g && g->kind == kStripGroupKind) InvalidatePaletteContent(i);
  }
}

void InvalidateChangedStripPalettes(std::int16_t oldWindow, std::int16_t newWindow) {
  auto valid = [](std::int16_t s) { return gWindowRecords && s >= 0 && s < gWindowSlotCount; };
  for (std::int16_t group = 0; group <= kObjectSnapGroup; ++group) {
    ToolPalette* g = PaletteAt(group);
    if (!g || g->floatingPalette < 0) continue;
    // Without two valid windows to compare, each of these groups that is torn off is redrawn.
    // Between two valid windows, the planes, direction and object snap groups are redrawn only if
    // the windows differ in that setting, and the others are left alone.
    bool changed = true;
    if (valid(oldWindow) && valid(newWindow)) {
      const WindowRecord& a = gWindowRecords[oldWindow];
      const WindowRecord& b = gWindowRecords[newWindow];
      if (group == kPlanesGroup) changed = a.activePlane != b.activePlane;
      else if (group == kDirectionGroup) changed = a.directionSnap != b.directionSnap;
      else if (group == kObjectSnapGroup) changed = a.objectSnap != b.objectSnap;
      else continue;
    }
    if (changed) InvalidatePaletteContent(g->floatingPalette);
  }
}

// Marks the open strip palettes as shown, which is the flag ShowStripPalettes goes by when it
// shows or hides them.
void RememberStripPalettesShown() {
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    ToolPalette* g = f ? PaletteAt(f->contentIndex) : nullptr;
    if (f && f->window && g && g->kind == kStripGroupKind) f->shown = 1;
  }
}

void ShowStripPalettes() {
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    ToolPalette* g = f ? PaletteAt(f->contentIndex) : nullptr;
    if (!f || !f->window || !g || g->kind != kStripGroupKind) continue;
    if (f->shown)
      ShowWindow(f->window);
    else
      HideWindow(f->window);
  }
}

// A set of -1 stands for the state in which the window strip's palettes are hidden: entering it
// hides them and leaving it shows them again. Hiding the old set comes before showing the new one,
// so a palette belonging to both ends up visible.
void SwitchToolSetPalettes(std::int16_t fromSet, std::int16_t toSet) {
  auto each = [](std::int16_t set, bool show) {
    ToolPalette* p = PaletteAt(set);
    if (!p) return;
    for (std::int16_t i = 0; i < p->entryCount; ++i) {
      if (p->entries[i].state != kGroupEntry) continue;
      ToolPalette* g = PaletteAt(p->entries[i].toolId);
      FloatingPalette* f = g ? FloatingPaletteAt(g->floatingPalette) : nullptr;
      if (!f || !f->window) continue;
      // The flag is compared first, so a window already in the wanted state is not touched.
      if (show && !f->shown) {
        f->shown = 1;
        ShowWindow(f->window);
      } else if (!show && f->shown) {
        f->shown = 0;
        HideWindow(f->window);
      }
    }
  };
  if (fromSet >= 0) each(fromSet, false);
  if (toSet == -1) each(gWindowStripPaletteIndex, false);
  if (toSet >= 0) each(toSet, true);
  if (fromSet == -1) each(gWindowStripPaletteIndex, true);
  // Done once at the end, when all windows have their final visibility.
  UpdatePaletteClipRegion();
}

void DetachFloatingPalette(std::int16_t floating) {
  FloatingPalette* f = FloatingPaletteAt(floating);
  if (!f) return;
  // The group and its window refer to each other, and both links are cut. The group's link is
  // cleared only if it still names this window, because it may have been torn off again into
  // another one.
  if (ToolPalette* g = PaletteAt(f->contentIndex))
    if (g->floatingPalette == floating) g->floatingPalette = -1;
  f->contentIndex = -1;
}

void InvalidateToolPalettes() {
  InvalidatePaletteContent(kToolsPalette);
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i)
    if (FloatingPalette* f = FloatingPaletteAt(i); f && f->window) InvalidatePaletteContent(i);
}
