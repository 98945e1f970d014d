/*
 * Runs the surface styles grid and the lights list, both as floating palettes and inside their
 * dialogs, and builds the default styles and lights. Grid drawing, hit testing and scrolling each
 * work out columns and rows afresh from the rectangle, the mode and the item count, so they agree
 * as long as they are given the same ones. Clicks change the current window's lists and mostly
 * invalidate just the cells concerned, leaving the drawing to the next update; the styles list's
 * arrows redraw at once. The display mode is one global shared by the styles palette and the
 * styles dialog, so a change in the dialog has to be carried over to the palette's size. New items
 * are added before their parameters dialog runs and taken out again on Cancel.
 */
#include "ui/stylepalettes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/blocks.h"
#include "base/busy.h"
#include "base/byteorder.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/eventstate.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "display/lights.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "model/undo.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/swatches.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

// 0 is a list of names, 1 shows 64-pixel swatches with names and 2 shows 32-pixel swatches without
// them.
std::uint8_t gStylePaletteMode = 2;
const GridSizeTable gStylePaletteMinimum{{1, 2, 3}, {4, 1, 2}};
const GridSizeTable gStyleDialogListSizes{{1, 3, 6}, {15, 2, 5}};
// MakeDefaultLights owns this list and disposes of the old one before building another.
NamedList* gDefaultLightList = nullptr;
LightListSettings gDefaultLightSettings = DefaultLightSettings();
NamedList* gDefaultSurfaceStyleList = nullptr;

namespace {

constexpr std::int16_t kLightRowHeight = 12;
constexpr std::int16_t kLightHeaderHeight = 24;
constexpr std::int16_t kStyleListDialog = 8003;
constexpr std::int16_t kStyleParametersDialog = 8010;
constexpr std::int16_t kLightsDialog = 3004;
constexpr std::int16_t kLightParametersDialog = 3005;
constexpr std::int16_t kLightNameList = 3000;
constexpr std::int16_t kLightNameIndexInList = 2;

// The size each grid palette last had in each mode (0 none yet).
struct GridModeSize {
  std::int16_t width[3];
  std::int16_t height[3];
};
// Indexed by palette and then by mode. Static storage starts as zero, which is what marks a size
// as not yet remembered.
GridModeSize gGridModeSizes[44];

// What the scroll action of the styles list redraws: the window and its list.
struct StyleScrollTarget {
  WindowPtr window = nullptr;
  Rect list{};
  std::int16_t withButtons = 1;
};
// A scroll action receives just the bar and the part, so the click code has to store the window
// and rectangle here before it calls TrackControl.
StyleScrollTarget gStyleScroll;

void InvalidateStyleRect(WindowPtr window, const Rect& r) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  InvalRect(&r);
  SetPort(saved);
}

WindowRecord* StylePaletteWindowRecord(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[slot];
}

bool LightIsLive(NamedList* lights, std::int16_t i) {
  // A deleted light keeps its slot in the array, so an index in range is not enough: the flag has
  // to be looked at too. lastIndex is itself a valid index.
  return lights && i >= 0 && i <= lights->lastIndex && !(LightAt(lights, i)->flags & kLightDeleted);
}

// Hidden -> visible -> visible and ghosted -> hidden.
std::uint32_t NextVisibility(std::uint32_t flags) {
  // The two bits form one state and all other flags are kept. A light that is ghosted but not
  // visible counts as hidden, so its next state is plainly visible.
  const std::uint32_t v = flags & (kLightVisible | kLightGhosted);
  std::uint32_t next = 0;
  if (!(v & kLightVisible)) next = kLightVisible;
  else if (!(v & kLightGhosted)) next = kLightVisible | kLightGhosted;
  return (flags & ~(kLightVisible | kLightGhosted)) | next;
}

// Column 3 covers two bits because its icon has three states. The zero for other columns is what
// makes ApplyLightHeaderClick ignore them.
std::uint32_t LightColumnMask(std::int16_t column) {
  switch (column) {
    case 3: return kLightVisible | kLightGhosted;
    case 4: return kLightLocked;
    case 5: return kLightShining;
    default: return 0;
  }
}

void DrawLightListText(std::int32_t h, std::int32_t v, const char* text) {
  unsigned char p[256];
  // The length has to fit in one byte, hence the cut at 255. LightListTextWidth cuts in the same
  // way, so the measured width is that of the text drawn.
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  HookMoveTo(h, v);
  DrawString(p);
}

std::int32_t LightListTextWidth(const char* text) {
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  return StringWidth(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Grid palettes

std::int16_t GridCellWidth(std::int16_t mode) { return mode == 1 ? 68 : mode == 2 ? 36 : 0; }
// A large cell is the 64-pixel swatch, 12 for the name and 4 of spacing; a small one is 32 and 4.
// In list mode GridCellWidth gives 0, so nothing may divide by it there.
std::int16_t GridCellHeight(std::int16_t mode) { return mode == 1 ? 80 : mode == 2 ? 36 : 12; }

// Sizes a palette from a wanted number of cells. Mode 2 with 3 columns, 2 rows and no extra gives
// 3 * 36 + 19 = 127 by 2 * 36 + 31 = 103. List mode sets the height alone and leaves the width as
// it was.
void SizeGridPalette(Rect* r, std::int16_t mode, std::int16_t extra, const GridSizeTable* t) {
  if (!r || !t || mode < 0 || mode > 2) return;
  const std::int32_t columns = t->columns[mode], rows = t->rows[mode];
  if (mode == 0) {
    r->bottom = r->top + rows * 12 + extra + 15;
  } else {
    r->right = r->left + columns * GridCellWidth(mode) + 19;
    r->bottom = r->top + rows * GridCellHeight(mode) + extra + 31;
  }
}

// Brings a size to whole cells, with the table as the lower limit. In mode 2 a 150 by 140 window
// holds 134 / 36 = 3 columns and 110 / 36 = 3 rows, so it becomes 129 by 141 when the minimum is
// no larger. ComputeGridPaletteLayout finds the same 3 by 3 in that size.
void SnapGridPaletteSize(Rect* r, std::int16_t extra, std::int16_t mode, const GridSizeTable* m) {
  if (!r || !m || mode < 0 || mode > 2) return;
  const std::int32_t width = r->right - r->left, height = r->bottom - r->top;
  const std::int32_t available = height - extra - 30;
  if (mode == 0) {
    const std::int32_t rows = std::max<std::int32_t>(m->rows[0], std::max(0, available) / 12);
    r->bottom = r->top + extra + 29 + 12 * rows;
    r->right = r->left + std::max<std::int32_t>(width, 122);
    return;
  }
  const std::int32_t cw = GridCellWidth(mode), ch = GridCellHeight(mode);
  // A window smaller than its borders would give a negative width, so zero is used and the minimum
  // decides.
  const std::int32_t columns = std::max<std::int32_t>(m->columns[mode], std::max(0, width - 16) / cw);
  const std::int32_t rows = std::max<std::int32_t>(m->rows[mode], std::max(0, available) / ch);
  r->right = r->left + cw * columns + 21;
  r->bottom = r->top + extra + ch * rows + 33;
}

// Works out how many whole cells fit and how many rows can be scrolled. At least one column and
// one row are reported even when nothing fits, so callers can divide by them.
GridPaletteLayout ComputeGridPaletteLayout(std::int32_t width, std::int32_t height, std::int16_t mode,
                                           std::int16_t extra, std::int32_t count) {
  GridPaletteLayout g{1, 1, 0};
  if (mode == 1 || mode == 2) g.columns = static_cast<std::int16_t>(std::max(1, (width - 19) / GridCellWidth(mode)));
  g.rows = static_cast<std::int16_t>(std::max(1, (height - extra - 27) / GridCellHeight(mode)));
  // The scroll range is a 16-bit number, so a count outside its reach leaves the range at 0.
  if (count < 0 || count >= 32767) return g;
  // One cell more than the count is allowed for, which keeps an empty place after the last item
  // where a click adds a new one. With 10 items in 3 columns and 2 rows, 11 - 6 = 5 cells lie
  // beyond, and rounding up gives 2 scroll steps.
  const std::int32_t beyond = count + 1 - g.columns * g.rows;
  if (beyond > 0) g.scrollRange = static_cast<std::int16_t>((beyond + g.columns - 1) / g.columns);
  return g;
}

// Returns the smallest scroll change that shows position p, or the old value when its row is
// already visible. With 3 columns, 2 rows and scroll 0, position 10 is in row 3, so the scroll
// becomes 3 + 1 - 2 = 2 and that row is the bottom one.
std::int16_t ScrollValueForPosition(std::int16_t p, const GridPaletteLayout& g, std::int16_t scroll) {
  const std::int16_t columns = std::max<std::int16_t>(1, g.columns), rows = std::max<std::int16_t>(1, g.rows);
  const std::int16_t row = static_cast<std::int16_t>(p / columns);
  if (row >= scroll && row < scroll + rows) return scroll;
  return row < scroll ? row : static_cast<std::int16_t>(row + 1 - rows);
}

GridPaletteLayout LayoutGridPalette(const Rect* rect, ControlHandle bar, std::int16_t index, std::int16_t mode,
                                    std::int16_t extra, GridCountProc count) {
  if (!rect) return GridPaletteLayout{1, 1, 0};
  const bool window = StylePaletteWindowRecord(gCurrentWindow) != nullptr;
  const std::int32_t n = window && count ? count(gCurrentWindow) : 0;
  GridPaletteLayout g = ComputeGridPaletteLayout(rect->right - rect->left, rect->bottom - rect->top, mode, extra, n);
  if (!window) g.scrollRange = 0;
  // Columns go in the low byte and rows in the high one: 3 columns and 2 rows are stored as 3 +
  // 512 = 515.
  if (FloatingPalette* f = FloatingPaletteAt(index)) f->contentIndex = static_cast<std::int16_t>(g.columns + g.rows * 256);
  if (bar) {
    SetControlMaximum(bar, g.scrollRange);
    // When items were removed or the window grew, the old scroll value can lie past the new
    // maximum and is pulled back.
    if (GetControlValue(bar) > g.scrollRange) SetControlValue(bar, g.scrollRange);
    if (!window) SetControlValue(bar, 0);
  }
  return g;
}

// Switches a floating grid palette to another mode and gives its window the size that belongs to
// it. The old mode's size is remembered first, so switching back restores what the user had. An
// index outside the table has no memory, and its size is worked out each time.
void SetGridPaletteMode(WindowPtr palette, ControlHandle bar, std::int16_t index, std::int16_t oldMode,
                        std::int16_t newMode, const GridSizeTable* sizes, std::int16_t extra,
                        const GridSizeTable* minimum, GridCountProc count) {
  if (!palette || newMode < 0 || newMode > 2) return;
  Rect port{};
  GetPortRect(&port, palette);
  GridModeSize* remembered = index >= 0 && index < 44 ? &gGridModeSizes[index] : nullptr;
  if (remembered && oldMode >= 0 && oldMode <= 2) {
    remembered->width[oldMode] = static_cast<std::int16_t>(port.right - port.left);
    remembered->height[oldMode] = static_cast<std::int16_t>(port.bottom - port.top);
  }
  Rect sized{port.left, port.top, port.right, port.bottom};
  // A width of 0 means that this mode has not been left yet, so there is no size to return to and
  // the tables supply one.
  if (remembered && remembered->width[newMode] > 0) {
    sized.right = sized.left + remembered->width[newMode];
    sized.bottom = sized.top + remembered->height[newMode];
  } else {
    if (sizes) SizeGridPalette(&sized, newMode, extra, sizes);
    SnapGridPaletteSize(&sized, extra, newMode, minimum ? minimum : sizes);
  }
  GrafPtr saved = CurrentPort();
  SetPort(palette);
  SizeWindow(palette, static_cast<std::int16_t>(sized.right - sized.left),
             static_cast<std::int16_t>(sized.bottom - sized.top), 1);
  SetPaletteGeometry(index);
  // The port is read again after the resize, because the bar and the layout below must follow the
  // window's actual size.
  GetPortRect(&port, palette);
  if (bar) {
    MoveControl(bar, static_cast<std::int16_t>(port.right - 15), static_cast<std::int16_t>(port.top + 11));
    // The bar starts 11 pixels down and ends 14 above the bottom, and a very low window gives it
    // height 0 instead of a negative one.
    SizeControl(bar, 16, static_cast<std::int16_t>(std::max(0, port.bottom - port.top - 25)));
  }
  InvalRect(&port);
  SetPort(saved);
  LayoutGridPalette(&port, bar, index, newMode, extra, count);
  UpdatePaletteClipRegion();
}

// The dialog's counterpart of SetGridPaletteMode. The list keeps its rectangle here, so a mode
// change just moves the bar, redraws the list and works out the scroll range again.
void SetGridListMode(WindowPtr dialog, ControlHandle bar, std::int16_t index, const Rect* list, std::int16_t mode,
                     std::int16_t header, const GridSizeTable*, GridCountProc count) {
  if (!list || mode < 0 || mode > 2) return;
  gStyleScroll.window = dialog;
  gStyleScroll.list = *list;
  gStyleScroll.withButtons = 0;
  // The rows begin below the header, so the layout must count them in the remaining area and not
  // in the whole list.
  Rect area{list->left, list->top + header, list->right, list->bottom};
  if (bar) {
    MoveControl(bar, static_cast<std::int16_t>(list->right - 15), static_cast<std::int16_t>(area.top + 11));
    SizeControl(bar, 16, static_cast<std::int16_t>(std::max(0, area.bottom - area.top - 10)));
  }
  InvalidateStyleRect(dialog, *list);
  LayoutGridPalette(&area, bar, index, mode, 0, count);
}

// Marks one cell for redrawing in the current port, so the caller must have set the list's window
// first. Row and column are those on screen, with scrolling already taken off, as StyleCellOf
// gives them.
void InvalidateGridCell(const Rect* rect, std::int16_t header, std::int16_t nameOffset, std::int16_t row,
                        std::int16_t column, std::int16_t mode, std::int16_t wholeCell) {
  if (!rect || !CurrentPort()) return;
  if (mode == 0) {
    const std::int32_t top = rect->top + header + 12 + 12 * row;
    // A row that would start in the bottom strip is not there to redraw.
    if (top >= rect->bottom - 15) return;
    Rect r{rect->left, top, rect->right - 15, top + 12};
    InvalRect(&r);
  } else {
    const std::int32_t cw = GridCellWidth(mode), ch = GridCellHeight(mode), side = mode == 1 ? 64 : 32;
    // These offsets repeat the ones in DrawSurfaceStylePalette and must be changed together with
    // them.
    const std::int32_t x = rect->left + 4 + column * cw, y = rect->top + header + 16 + row * ch;
    Rect swatch{x + 2, y, x + 2 + side, y + side};
    Rect cell = swatch;
    if (mode == 1) cell.bottom += 12;
    if (wholeCell) {
      InvalRect(&cell);
    } else {
      // A selected cell has a frame 2 pixels thick, an ordinary one a frame of 1. In mode 2 the
      // inner pixel is black either way, so just the outer ring needs redrawing. In mode 1 the
      // ordinary frame is grey, so both rings are left invalid.
      Rect frame{cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2};
      InvalRect(&frame);
      // Only the frame (and the name) are drawn again: the swatch stays.
      Rect inside = mode == 2 ? Rect{swatch.left - 1, swatch.top - 1, swatch.right + 1, swatch.bottom + 1} : swatch;
      ValidRect(&inside);
    }
  }
  // The bottom strip shows the current style's name, which changes with the selection. The offset
  // skips the mode buttons: three of 15 pixels make the 45 that the callers here pass.
  Rect name{rect->left + nameOffset, rect->bottom - 14, rect->right, rect->bottom};
  InvalRect(&name);
}

// ---------------------------------------------------------------------------------------------
// Surface styles

std::int16_t CountSurfaceStyles(std::int16_t slot) {
  WindowRecord* w = StylePaletteWindowRecord(slot);
  return w && w->surfaceStyles ? CountNamedItems(w->surfaceStyles) : 0;
}

// Turns a point into a list position, or -1 when no item is there. The column is stored even then,
// so that the caller can tell a click below the last item from one to the right of the grid. In
// mode 2 with 3 columns and scroll 1, a point 80 across and 60 down is in column 2 and row 1,
// which is position (1 + 1) * 3 + 2 = 8.
std::int16_t StylePaletteHit(const Rect& r, Point p, std::int16_t mode, const GridPaletteLayout& g, std::int16_t scroll,
                             std::int16_t count, std::int16_t* column) {
  std::int16_t row = 0, col = 0;
  if (mode == 0) {
    // Division cuts toward zero, so a point slightly above the first row still counts as row 0.
    // The caller has to turn away the title strip beforehand.
    row = static_cast<std::int16_t>((p.v - r.top - 12) / 12);
  } else {
    const std::int16_t cw = GridCellWidth(mode), ch = GridCellHeight(mode);
    row = static_cast<std::int16_t>((p.v - r.top - 16) / ch);
    col = static_cast<std::int16_t>((p.h - r.left - 4) / cw);
  }
  if (column) *column = col;
  if (row < 0 || col < 0) return -1;
  const std::int16_t columns = std::max<std::int16_t>(1, g.columns);
  if (col >= columns) return -1;
  const std::int32_t position = mode == 0 ? scroll + row : (scroll + row) * columns + col;
  return position < count ? static_cast<std::int16_t>(position) : -1;
}

namespace {

// The name cut while it is at least limit pixels wide: its last kept character becomes
// a full stop and one more goes.
std::string ShortenedStyleName(const char* text, std::int32_t limit) {
  std::string name = text;
  // "Granite" becomes "Grani." and then "Gran.". The loop ends with one character left, even when
  // that is still too wide.
  while (name.size() > 1 && LightListTextWidth(name.c_str()) >= limit) {
    name.pop_back();
    name.back() = '.';
  }
  return name;
}

}  // namespace

void DrawGridModeButtons(const Rect* rect, const Rect*, std::int16_t mode, std::int16_t secondMode) {
  if (!rect) return;
  HookMoveTo(rect->left, rect->bottom - 15);
  HookLineTo(rect->right - 16, rect->bottom - 15);
  auto group = [&](std::int16_t firstBitmap, std::int16_t chosen, std::int32_t from) {
    for (std::int16_t m = 0; m < 3; ++m) {
      Rect button{rect->left + from + 1 + 15 * m, rect->bottom - 14, rect->left + from + 15 + 15 * m, rect->bottom};
      // Each button has two bitmaps side by side, plain and chosen. With mode 2 chosen, the third
      // button of the first group uses 16 + 4 + 1 = 21.
      const int index = firstBitmap + 2 * m + (m == chosen ? 1 : 0);
      if (index < kButtonBitmapCount && gButtonBitmaps[index]) {
        DrawBitmapInRect(&button, gButtonBitmaps[index]);
      } else {
        // Without a bitmap the button is a plain frame, and a filled square inside marks the
        // chosen one.
        EraseRect(&button);
        FrameRect(&button);
        if (m == chosen) {
          Rect inner{button.left + 3, button.top + 3, button.right - 3, button.bottom - 3};
          PaintRect(&inner);
        }
      }
    }
  };
  group(16, mode, 0);
  // Bit 0x80 leaves out the second group. The styles palette passes -1, which has that bit set,
  // and draws its name in that place.
  if (!(secondMode & 0x80)) group(22, secondMode, 45);
}

// Draws the visible cells of the current window's styles. It does not erase beforehand, so a
// caller that redraws outside an update has to clear the area first, as ScrollSurfaceStyleList
// does. Without a window or styles no cells are drawn.
void DrawSurfaceStylePalette(WindowPtr window, const Rect* rect, std::int16_t withButtons, ControlHandle bar) {
  if (!window || !rect) return;
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  NamedList* styles = w ? w->surfaceStyles : nullptr;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  SavedTextStyle style;
  SavePortTextStyle(window, &style);
  const std::int16_t mode = gStylePaletteMode;
  const std::int32_t width = rect->right - rect->left;
  const std::int16_t current = styles ? styles->currentItem : -1;
  if (withButtons) {
    DrawGridModeButtons(rect, nullptr, mode, -1);
    if (styles && current >= 0) {
      const auto* s = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, current));
      DrawLightListText(rect->left + 48, rect->bottom - 4, ShortenedStyleName(s->header.name, width - 64).c_str());
    }
  }
  const std::int16_t count = styles ? CountNamedItems(styles) : 0;
  const GridPaletteLayout g = ComputeGridPaletteLayout(width, rect->bottom - rect->top, mode, 0, count);
  const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
  for (std::int16_t k = 0; styles && k < g.columns * g.rows; ++k) {
    const std::int16_t row = static_cast<std::int16_t>(k / g.columns), col = static_cast<std::int16_t>(k % g.columns);
    // The bar counts rows, not items, so in the grid modes the scroll value is multiplied by the
    // columns. With scroll 2 and 3 columns the first cell shows position 6.
    const std::int32_t position = mode == 0 ? scroll + row : (scroll + row) * g.columns + col;
    if (position >= count) break;
    const std::int16_t item = NamedItemAtPosition(styles, static_cast<std::int16_t>(position));
    if (item < 0) break;
    const auto* s = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, item));
    if (mode == 0) {
      DrawLightListText(rect->left + 3, rect->top + 21 + 12 * row, ShortenedStyleName(s->header.name, width - 18).c_str());
      if (item == current) {
        Rect band{rect->left, rect->top + 12 + 12 * row, rect->right - 15, rect->top + 24 + 12 * row};
        // Inverting has to follow the text, so that the name shows in reversed colours. It draws
        // straight to the current port's device context, which is why the port was set above.
        win32::InvertRect(gCurrentPortDC, &band);
      }
      continue;
    }
    const std::int16_t cw = GridCellWidth(mode), side = mode == 1 ? 64 : 32;
    const std::int32_t x = rect->left + 4 + col * cw, y = rect->top + 16 + row * GridCellHeight(mode);
    Rect swatch{x + 2, y, x + 2 + side, y + side};
    DrawSwatch(s->preview, &swatch);
    Rect frame{swatch.left - 1, swatch.top - 1, swatch.right + 1, swatch.bottom + 1};
    Rect strip{swatch.left, swatch.bottom + 1, swatch.right, swatch.bottom + 12};
    if (mode == 1) {
      frame.bottom += 12;
      const std::string name = ShortenedStyleName(s->header.name, 64);
      DrawLightListText((swatch.left + swatch.right - LightListTextWidth(name.c_str())) / 2, swatch.bottom + 9,
                        name.c_str());
    }
    if (item == current) {
      // The 2-pixel pen starts one pixel outside the ordinary frame and so covers that frame as
      // well. The pen goes back to 1 at once, because later cells draw ordinary frames.
      PenSize(2, 2);
      Rect outer{frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1};
      FrameRect(&outer);
      PenSize(1, 1);
      if (mode == 1) win32::InvertRect(gCurrentPortDC, &strip);
    } else {
      if (mode == 1) PenPat(&qd.gray);
      FrameRect(&frame);
      PenNormal();
    }
  }
  PenNormal();
  RestorePortTextStyle(&style);
  SetPort(saved);
}

namespace {

// The cell of list position p in the visible grid: false when it is scrolled away.
bool StyleCellOf(std::int16_t p, const GridPaletteLayout& g, std::int16_t mode, std::int16_t scroll,
                 std::int16_t* row, std::int16_t* column) {
  // FindNamedItemPosition's result is passed in directly, and a negative one means that no cell
  // needs redrawing.
  if (p < 0) return false;
  const std::int16_t columns = mode == 0 ? 1 : std::max<std::int16_t>(1, g.columns);
  *row = static_cast<std::int16_t>(p / columns - scroll);
  *column = static_cast<std::int16_t>(p % columns);
  return *row >= 0 && *row < g.rows;
}

// A click past the last style: a new style with its parameters dialog; Cancel takes
// it out again and gives back the old current style and colour number.
std::int16_t AddStyleFromList(WindowPtr window, const Rect* rect, ControlHandle bar, std::int16_t listKind) {
  // The caller has already made sure that the window record and its styles exist.
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  NamedList* styles = w->surfaceStyles;
  WindowColorTable* colors = w->colorTable;
  // Kept for Cancel, since adding the style and working in the dialog can change both the current
  // style and the colour number.
  const std::int16_t oldCurrent = styles->currentItem;
  const std::int16_t oldColor = colors ? colors->currentColor : 0;
  const std::int16_t item = AddSurfaceStyle(colors, styles);
  if (item < 0) return -1;
  if (RunDialog(kStyleParametersDialog) == ok) {
    // The dialog may have added styles of its own: this one still goes last.
    RelinkNamedItem(styles, item, styles->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
    if (listKind == 0) {
      // The refresh comes before the scrolling because it raises the bar's maximum. The new style
      // may lie in a row that the old range did not reach.
      RefreshSurfaceStylePalette();
      if (const FloatingPalette* f = FloatingPaletteAt(kStylesPalette); f && f->window)
        ScrollToCurrentStyle(gCurrentWindow, rect, window, bar);
    } else {
      LayoutGridPalette(rect, bar, -1, gStylePaletteMode, 0, CountSurfaceStyles);
      InvalidateStyleRect(window, *rect);
    }
    SetProjectModified(w);
    return item;
  }
  // The contents are released before the item is unlinked. The slot itself is given up when it is
  // the last one; otherwise it stays in the array without a place in the list order.
  ReleaseSurfaceStyle(NamedItemAt(styles, item));
  RelinkNamedItem(styles, item, -1, kRelinkUnlinkFirst);
  if (item == styles->lastIndex) --styles->lastIndex;
  styles->currentItem = oldCurrent;
  if (colors) colors->currentColor = oldColor;
  return -1;
}

}  // namespace

// Handles a click in the styles grid of the palette (listKind 0) or of a dialog. The result is the
// position hit, -1 when no style was picked, -2 for the scroll bar or a missing list and -3 for
// the mode buttons. Kinds 0 and 1 can add a style and open the parameters dialog; kind 2 just
// selects.
std::int16_t SurfaceStylePaletteClick(WindowPtr window, const Rect* rect, Point p, const EventRecord* event,
                                      ControlHandle bar, std::int16_t* column, std::int16_t listKind) {
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  if (!w || !w->surfaceStyles || !rect) return -2;
  NamedList* styles = w->surfaceStyles;
  const Rect listArea{rect->left, rect->top + 12, rect->right - 15, rect->bottom - 15};
  if (window && bar) {
    ControlHandle control = nullptr;
    const std::int16_t part = FindControl(p, window, &control);
    if (part && control) {
      // The thumb is tracked without an action, so the list is redrawn once, after release and
      // only if the value changed. The other parts scroll through the action, which redraws at
      // each step.
      if (part == inThumb) {
        const std::int16_t before = GetControlValue(control);
        TrackControl(control, p, nullptr);
        if (GetControlValue(control) != before) InvalidateStyleRect(window, listArea);
      } else {
        gStyleScroll.window = window;
        gStyleScroll.list = *rect;
        gStyleScroll.withButtons = listKind == 0 ? 1 : 0;
        TrackControl(control, p, ScrollSurfaceStyleList);
      }
      return -2;
    }
  }
  const std::int16_t mode = gStylePaletteMode;
  if (p.v > rect->bottom - 16 && p.h < rect->left + 45) {
    // Each button takes 15 pixels, so a click 32 pixels from the left gives mode 2. The clamp
    // covers points left of the rectangle.
    const std::int16_t chosen = static_cast<std::int16_t>(std::clamp<std::int32_t>((p.h - rect->left) / 15, 0, 2));
    if (chosen != mode) {
      gStylePaletteMode = static_cast<std::uint8_t>(chosen);
      // The scroll value counts rows, and a row holds a different number of styles in another
      // mode, so the list goes back to the top.
      if (bar) SetControlValue(bar, 0);
      InvalidateStyleRect(window, *rect);
      if (listKind == 0)
        SetGridPaletteMode(window, bar, kStylesPalette, mode, chosen, &gStylePaletteMinimum, 0,
                           &gStylePaletteMinimum, CountSurfaceStyles);
      else
        SetGridListMode(window, bar, -1, rect, chosen, 0, &gStyleDialogListSizes, CountSurfaceStyles);
    }
    return -3;
  }
  if (p.v - rect->top <= 11 || p.v >= rect->bottom - 15) return -1;
  // Opening the styles dialog with the option key is for the palette alone; in the dialogs the key
  // is ignored here.
  if (listKind == 0 && event && (event->modifiers & optionKey)) {
    OpenSurfaceStylesDialog();
    return -1;
  }
  const std::int16_t count = CountNamedItems(styles);
  const GridPaletteLayout g =
      ComputeGridPaletteLayout(rect->right - rect->left, rect->bottom - rect->top, mode, 0, count);
  const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
  std::int16_t clickedColumn = 0;
  const std::int16_t position = StylePaletteHit(*rect, p, mode, g, scroll, count, &clickedColumn);
  if (column) *column = clickedColumn;
  const bool inGrid = mode == 0 || clickedColumn < std::max<std::int16_t>(1, g.columns);
  if (position < 0) {
    // Below the last style (not right of the last column) a new one is made.
    if (inGrid && (listKind == 0 || listKind == 1)) AddStyleFromList(window, rect, bar, listKind);
    return -1;
  }
  const std::int16_t item = NamedItemAtPosition(styles, position);
  if (item < 0) return -1;
  GrafPtr saved = CurrentPort();
  if (window) SetPort(window);
  std::int16_t row = 0, col = 0;
  if (item != styles->currentItem) {
    // The old cell is found and invalidated while currentItem still names it. After the assignment
    // below it would keep its selection frame.
    const std::int16_t old = FindNamedItemPosition(styles, styles->currentItem);
    if (window && StyleCellOf(old, g, mode, scroll, &row, &col)) InvalidateGridCell(rect, 0, 45, row, col, mode, 0);
    styles->currentItem = item;
    // Colour numbers are one higher than item indices, so style item 4 sets colour 5.
    if (WindowColorTable* t = w->colorTable) t->currentColor = static_cast<std::int16_t>(item + 1);
    if (window && StyleCellOf(position, g, mode, scroll, &row, &col)) InvalidateGridCell(rect, 0, 45, row, col, mode, 0);
  } else if (listKind != 2 && gClickCount == 2) {
    // A double click gets here because its first click already made the style current. The whole
    // cell is invalidated this time, since the dialog may have changed the swatch and the name as
    // well as the frame.
    if (RunDialog(kStyleParametersDialog) == ok && window && StyleCellOf(position, g, mode, scroll, &row, &col))
      InvalidateGridCell(rect, 0, 45, row, col, mode, 1);
  }
  if (window) SetPort(saved);
  return position;
}

// The scroll bar's action, which TrackControl can call repeatedly while the button is held. It
// therefore draws the list directly instead of waiting for an update event.
void ScrollSurfaceStyleList(ControlHandle bar, std::int16_t part) {
  if (!bar || !gStyleScroll.window) return;
  const Rect& r = gStyleScroll.list;
  const std::int16_t mode = gStylePaletteMode;
  const GridPaletteLayout g = ComputeGridPaletteLayout(r.right - r.left, r.bottom - r.top, mode, 0,
                                                       CountSurfaceStyles(gCurrentWindow));
  if (StepListScrollBar(bar, part, g.rows) < 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(gStyleScroll.window);
  // The title strip, the bar and the bottom strip are left out, as scrolling does not change them.
  // For the same reason the drawing below is asked for without the buttons.
  const Rect area{r.left, r.top + 12, r.right - 15, r.bottom - 15};
  EraseRect(&area);
  DrawSurfaceStylePalette(gStyleScroll.window, &r, 0, bar);
  SetPort(saved);
}

void OpenSurfaceStylesDialog() {
  if (!StylePaletteWindowRecord(gCurrentWindow)) return;
  // The dialog changes the same global mode. The old value tells afterwards whether the palette
  // can keep its size or has to be resized through SetGridPaletteMode.
  const std::uint8_t before = gStylePaletteMode;
  RunPaletteDialog(kStylesListPalette, 1, kStyleListDialog);
  const FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  if (gStylePaletteMode == before || !f || !f->window)
    RefreshSurfaceStylePalette();
  else
    SetGridPaletteMode(f->window, f->scrollBar, kStylesPalette, before, gStylePaletteMode, &gStylePaletteMinimum, 0,
                       &gStylePaletteMinimum, CountSurfaceStyles);
  if (f && f->window) {
    Rect port{};
    GetPortRect(&port, f->window);
    ScrollToCurrentStyle(gCurrentWindow, &port, f->window, f->scrollBar);
  }
}

void RefreshSurfaceStylePalette() {
  const FloatingPalette* f = FloatingPaletteAt(12);
  if (!f || !f->window) return;
  Rect port{};
  GetPortRect(&port, f->window);
  const GridPaletteLayout g = ComputeGridPaletteLayout(port.right - port.left, port.bottom - port.top,
                                                       gStylePaletteMode, 0, CountSurfaceStyles(gCurrentWindow));
  if (f->scrollBar) {
    SetControlMaximum(f->scrollBar, StylePaletteWindowRecord(gCurrentWindow) ? g.scrollRange : 0);
    if (GetControlValue(f->scrollBar) > GetControlMaximum(f->scrollBar))
      SetControlValue(f->scrollBar, GetControlMaximum(f->scrollBar));
  }
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  port.top += 12;
  InvalRect(&port);
  SetPort(saved);
}

// Returns 1 when the list had to move and 0 when the current style was already visible or cannot
// be found. The bar's range must already match the list.
std::int16_t ScrollToCurrentStyle(std::int16_t slot, const Rect* list, WindowPtr palette, ControlHandle bar) {
  WindowRecord* w = StylePaletteWindowRecord(slot);
  if (!w || !w->surfaceStyles || !list || !bar || w->surfaceStyles->currentItem < 0) return 0;
  const std::int16_t p = FindNamedItemPosition(w->surfaceStyles, w->surfaceStyles->currentItem);
  if (p < 0) return 0;
  const GridPaletteLayout g = ComputeGridPaletteLayout(list->right - list->left, list->bottom - list->top,
                                                       gStylePaletteMode, 0, CountNamedItems(w->surfaceStyles));
  const std::int16_t scroll = GetControlValue(bar);
  const std::int16_t value = ScrollValueForPosition(p, g, scroll);
  if (value == scroll) return 0;
  SetControlValue(bar, value);
  if (palette) {
    GrafPtr saved = CurrentPort();
    SetPort(palette);
    InvalRect(list);
    SetPort(saved);
  }
  return 1;
}

void ShowSurfaceStylesDialog(const Rect*) { OpenSurfaceStylesDialog(); }

std::int16_t BuildDefaultSurfaceStyles(const void* image, std::int32_t imageLength, NamedList* list) {
  if (!image || !list) return -1;
  Handle expanded = nullptr;
  std::int32_t elementSize = 0, length = 0;
  const std::int16_t err = ExpandBlockImage(&elementSize, &length, image, imageLength, &expanded, kLittleEndianFile);
  // A short expansion is as fatal as a failed one: every style must be whole.
  if (err != 0 || !expanded || length != kDefaultStylesBytes) {
    if (expanded) DisposeHandle(expanded);
    return -1;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(*expanded);
  if (GrowNamedListStorage(list, kDefaultStyleCount, 16) == 0) {
    for (std::int16_t i = 0; i < kDefaultStyleCount; ++i) {
      auto* style = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, i));
      // The copy that follows covers the stored bytes alone, so the record is set up as a whole
      // first.
      InitSurfaceStyle(style);
      std::memcpy(style, bytes + i * kStoredStyleBytes, kStoredStyleBytes);
      SwapSurfaceStyle(style, 0);
      // The resource names each layer's shader; its parameters are those of the kernel now running.
      RenewStyleLayerDefaults(style);
      list->lastIndex = i;
    }
    list->firstItem = 0;
    list->lastItem = kDefaultStyleCount - 1;
    list->currentItem = 0;
    unsigned char word[256];
    GetIndString(word, 8040, 23);
    // The word comes from the string list, with "Style" when that has none. With the fallback the
    // names run from "Style 1", whatever names the image carried.
    std::string base = word[0] ? std::string(reinterpret_cast<const char*>(word + 1), word[0]) : "Style";
    for (std::int16_t i = 0; i < kDefaultStyleCount; ++i) {
      auto* style = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, i));
      std::snprintf(style->header.name, sizeof style->header.name, "%s %hd", base.c_str(),
                    static_cast<short>(i + 1));
    }
  }
  DisposeHandle(expanded);
  return 0;
}

// Replaces the default styles with those of the resource. Failing to create the list leaves
// quietly, but a missing or incomplete resource is fatal.
void LoadDefaultSurfaceStyles() {
  if (gDefaultSurfaceStyleList) DisposeSurfaceStyleList(&gDefaultSurfaceStyleList);
  if (CreateSurfaceStyleList(&gDefaultSurfaceStyleList) != 0 || !gDefaultSurfaceStyleList) return;
  Handle data = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("QSRF"), 128, &data, &size) != 0 || !data) FatalError(0, 752);
  const std::int16_t err = BuildDefaultSurfaceStyles(*data, size, gDefaultSurfaceStyleList);
  DisposeHandle(data);
  if (err != 0) FatalError(0, 752);
}

// ---------------------------------------------------------------------------------------------
// Lights

std::int16_t LightListColumn(std::int32_t x, std::int32_t left, std::int32_t right) {
  // The last 14 pixels belong to the scroll bar and give 0. For a list from 0 to 200, column 1 is
  // x up to 11, column 2 up to 149, column 3 is 150 to 161, column 4 is 162 to 173 and column 5 is
  // 174 to 185.
  const std::int32_t r = right - 14;
  if (x - left <= 11) return 1;
  if (x < r - 36) return 2;
  if (x < r - 24) return 3;
  if (x < r - 12) return 4;
  if (x < r) return 5;
  return 0;
}

// Applies a click in one light's row. Column 1 makes it the sun, column 3 steps its visibility,
// and 4 and 5 switch the lock and the light itself; column 2 changes no flag. The result is the
// column, 0 meaning that the click was in none. A deferred redraw is noted in gPendingRedraw,
// where bit 1 stands for the project windows and bit 2 for the lights in the views.
std::int16_t ApplyLightColumnClick(NamedList* lights, std::int16_t* sunLight, std::int16_t light,
                                   std::int16_t column, bool deferRedraw, std::int16_t slot) {
  if (column == 0) return 0;
  if (!LightIsLive(lights, light)) return column;
  WindowRecord* w = StylePaletteWindowRecord(slot);
  LightRecord* l = LightAt(lights, light);
  switch (column) {
    case 1:
      // Only a distant light can be the sun, and choosing the present sun again causes no redraw.
      if (l->type == kDistantLight && sunLight && *sunLight != light) {
        *sunLight = light;
        // Only the shaded modes show the sun; without a window the redraw is left to the caller.
        const bool shaded = !w || w->displayMode == kDisplayQuickPaint || w->displayMode == kDisplaySurfaceRender;
        if (shaded && deferRedraw) gPendingRedraw |= 1;
        else if (shaded) InvalidateProjectWindows(slot, 0, 0, -1);
      }
      break;
    case 3:
      l->flags = NextVisibility(l->flags);
      if (deferRedraw) gPendingRedraw |= 2;
      else if (w) InvalidateLightInViews(slot, l, light);
      break;
    case 4: l->flags ^= kLightLocked; break;
    case 5: l->flags ^= kLightShining; break;
    default: break;
  }
  if (w) {
    // A light that is hidden, ghosted or locked may not stay selected, so the selection is
    // corrected after each change.
    if (!(l->flags & kLightVisible) || (l->flags & (kLightGhosted | kLightLocked))) DeselectLight(slot, light);
    SetProjectModified(w);
  }
  return column;
}

// Gives the rectangle of one cell, or of the whole row for a column outside 1 to 5. In a list from
// 0 to 201, row 2 and column 4 give 160 to 175 across and 48 to 60 down.
Rect LightCellRect(const Rect& list, std::int16_t row, std::int16_t column) {
  const std::int32_t top = list.top + kLightHeaderHeight + kLightRowHeight * row;
  // A row above the list or not wholly inside it gives an empty rectangle, so callers can pass the
  // row of a light that is scrolled away.
  if (row < 0 || top < list.top || top + kLightRowHeight > list.bottom) return Rect{0, 0, 0, 0};
  // A cell holds what DrawLightList draws in its column (between the rules at r - 52,
  // r - 40 and r - 28, r the right edge made even) and what LightListColumn hits there
  // (edges at right - 50, - 38, - 26 and - 14): invalidating it redraws the icon the
  // click changed.
  const std::int32_t r = list.right & ~1, edge = list.right;
  std::int32_t left = list.left, right = r - 1;
  switch (column) {
    case 1: right = list.left + 12; break;
    case 2: left = list.left + 13, right = edge - 50; break;
    case 3: left = r - 52, right = edge - 38; break;
    case 4: left = r - 40, right = edge - 26; break;
    case 5: left = r - 28, right = edge - 14; break;
    default: break;
  }
  return Rect{left, top, right, top + kLightRowHeight};
}

void InvalidateLightCell(const Rect* list, std::int16_t row, std::int16_t column) {
  if (!list) return;
  const Rect cell = LightCellRect(*list, row, column);
  // The width test drops the empty rectangle that stands for a row out of sight.
  if (cell.right > cell.left && CurrentPort()) InvalRect(&cell);
}

// Applies a click on a column heading to the live lights. Without the option key each light
// changes from its own state, so a mixed list stays mixed. With it the lights are brought to one
// common state.
void ApplyLightHeaderClick(NamedList* lights, std::int16_t* sunLight, std::int16_t column, bool option) {
  const std::uint32_t mask = LightColumnMask(column);
  if (!lights || !mask) return;
  if (!option) {
    for (std::int16_t i = 0; i <= lights->lastIndex; ++i)
      if (LightIsLive(lights, i)) ApplyLightColumnClick(lights, sunLight, i, column, false);
    return;
  }
  const std::int16_t current = lights->currentItem;
  bool agree = true, first = true;
  std::uint32_t common = 0;
  for (std::int16_t i = 0; i <= lights->lastIndex; ++i) {
    // The current light has no say in what the others have in common. For visibility it is not
    // changed either, so the option key hides or shows the rest around it.
    if (!LightIsLive(lights, i) || i == current) continue;
    const std::uint32_t v = LightAt(lights, i)->flags & mask;
    if (first) common = v, first = false;
    else if (v != common) agree = false;
  }
  std::uint32_t value = 0;
  // If the others are mixed, the flag is turned on everywhere, or the lights become plainly
  // visible. If they agree, they step on together: all locked becomes all unlocked. With no other
  // live light, common stays 0 and counts as agreement on off.
  if (!agree) value = column == 3 ? kLightVisible : mask;
  else if (column == 3) value = NextVisibility(common) & mask;
  else value = common ^ mask;
  for (std::int16_t i = 0; i <= lights->lastIndex; ++i) {
    if (!LightIsLive(lights, i)) continue;
    if (column == 3 && i == current) continue;
    LightRecord* l = LightAt(lights, i);
    l->flags = (l->flags & ~mask) | value;
  }
}

void DrawLightList(WindowPtr port, const Rect* list, std::int16_t withHeader, ControlHandle bar) {
  if (!port || !list) return;
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  NamedList* lights = w ? w->lights : nullptr;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  const std::int32_t left = list->left, top = list->top, bottom = list->bottom;
  // The right edge is made even so that the column rules and icons sit at fixed distances from it;
  // LightCellRect rounds in the same way.
  const std::int32_t r = list->right & ~1;
  const std::int32_t m = r - 46, l = r - 34, h = r - 22;
  if (withHeader) {
    DrawCachedPicture(port, 3, static_cast<std::int16_t>(m), static_cast<std::int16_t>(top + 17));
    DrawCachedPicture(port, 1, static_cast<std::int16_t>(l), static_cast<std::int16_t>(top + 18));
    DrawCachedPicture(port, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(top + 17));
    unsigned char label[256];
    GetIndString(label, 3000, 1);
    // The octal 012 is the length byte 10 for the ten letters that follow, hence 11 bytes copied.
    if (!label[0]) std::memcpy(label, "\012Light Name", 11);
    HookMoveTo(left + 15, top + 21);
    DrawString(label);
    HookMoveTo(left, top + 23);
    HookLineTo(list->right - 16, top + 23);
  }
  const FloatingPalette* palette = FloatingPaletteAt(11);
  // The palette does not mark the current light; the inverted row further down is drawn in the
  // dialog's list. That is why a click in the palette need not redraw whole rows to move a mark.
  const bool inPalette = palette && palette->window == port;
  if (lights) {
    const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
    const std::int32_t lastRow = scroll + (bottom - top - 26) / kLightRowHeight;
    const std::int16_t sun = w->lightSettings ? w->lightSettings->sunLight : -1;
    std::int32_t position = 0;
    // The links give the order on screen, which can differ from the order in the array. Rows above
    // the scroll position are still walked, since there is no other way to count them.
    for (std::int16_t i = lights->firstItem; i >= 0 && position <= lastRow;
         i = LightAt(lights, i)->header.next, ++position) {
      if (position < scroll) continue;
      const LightRecord* light = LightAt(lights, i);
      const std::int32_t y0 = top + 23 + kLightRowHeight * (position - scroll);
      // The type chooses a picture, so it is kept within the three that exist here.
      const std::int16_t kind = static_cast<std::int16_t>(std::clamp<int>(light->type, 0, 2));
      if (kind == 2) DrawCachedPicture(port, 7, static_cast<std::int16_t>(left + 6), static_cast<std::int16_t>(y0 + 7));
      else DrawCachedPicture(port, static_cast<std::int16_t>(5 + kind), static_cast<std::int16_t>(left + 5),
                             static_cast<std::int16_t>(y0 + 6));
      if (i == sun) {
        // The sun is shown by inverting the cell around its type picture, so the picture has to be
        // drawn first.
        Rect cell{left + 1, y0 + 2, left + 11, y0 + 12};
        win32::InvertRect(gCurrentPortDC, &cell);
      }
      // Characters are dropped from the end until the name stops short of the first rule at r -
      // 52, and no full stop is added.
      std::string name = light->header.name;
      while (!name.empty() && left + LightListTextWidth(name.c_str()) + 15 > r - 52) name.pop_back();
      DrawLightListText(left + 15, y0 + 10, name.c_str());
      if (light->flags & kLightVisible)
        DrawCachedPicture(port, (light->flags & kLightGhosted) ? 4 : 3, static_cast<std::int16_t>(m),
                          static_cast<std::int16_t>(y0 + 6));
      if (light->flags & kLightLocked)
        DrawCachedPicture(port, 1, static_cast<std::int16_t>(l), static_cast<std::int16_t>(y0 + 7));
      if (light->flags & kLightShining)
        DrawCachedPicture(port, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(y0 + 7));
      if (!inPalette && i == lights->currentItem) {
        Rect row{left, y0 + 1, r - 15, y0 + 13};
        win32::InvertRect(gCurrentPortDC, &row);
      }
    }
  }
  PenPat(&qd.gray);
  // The rules are drawn last so that they stay visible across an inverted row.
  for (std::int32_t x : {left + 12, r - 28, r - 40, r - 52}) {
    HookMoveTo(x, top + 11);
    HookLineTo(x, bottom);
  }
  PenNormal();
  SetPort(saved);
}

namespace {

// A click below the last light: a new light (an undo step) and its parameters dialog;
// Cancel deletes it and drops the step.
void AddLightFromPalette(WindowPtr palette, const Rect* list, ControlHandle bar) {
  const std::int16_t slot = gCurrentWindow;
  WindowRecord* w = StylePaletteWindowRecord(slot);
  NamedList* lights = w->lights;
  // Remembered for Cancel, when the former current light is restored if it is still live;
  // otherwise the list's first item takes its place.
  const std::int16_t oldCurrent = lights->currentItem;
  const std::int16_t light = AddLightRecord(lights, nullptr);
  if (light < 0) return;
  RecordUndoStep(slot, kStepLightAdded, light);
  if (RunDialog(kLightParametersDialog) == ok) {
    // The light goes behind whatever is last once the dialog has closed, which matches its place
    // on screen, where the click was below the last row.
    RelinkNamedItem(lights, light, lights->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
    UpdateListPaletteScroll(kLightsListPalette, list, bar);
    InvalidateStyleRect(palette, *list);
    SetProjectModified(w);
    return;
  }
  // The list's only light cannot be deleted by name (that would tell the user so):
  // unlink it all the same.
  const bool only = lights->firstItem == light && lights->lastItem == light;
  if (only || DeleteNamedItem(slot, lights, light, kLightNameList, kLightNameIndexInList, -1) != 0) {
    MarkLightDeleted(LightAt(lights, light));
    RelinkNamedItem(lights, light, -1, kRelinkUnlinkFirst);
  }
  lights->currentItem = LightIsLive(lights, oldCurrent) ? oldCurrent : lights->firstItem;
  DiscardLastUndoStep(slot);
}

}  // namespace

// Handles a click in the lights palette: the scroll bar first, then the cases that open the lights
// dialog, the headings and at last the rows. A click below the last light adds one.
void ClickLightsPalette(WindowPtr palette, const Rect* list, Point point, const EventRecord* event,
                        ControlHandle bar) {
  const std::int16_t slot = gCurrentWindow;
  WindowRecord* w = StylePaletteWindowRecord(slot);
  if (!w || !w->lights || !list) return;
  if (palette && bar && ClickListPaletteScrollBar(point, kLightsListPalette, palette, list)) return;
  NamedList* lights = w->lights;
  const std::int16_t column = LightListColumn(point.h, list->left, list->right);
  const bool option = event && (event->modifiers & optionKey);
  const bool shift = event && (event->modifiers & shiftKey);
  const bool header = point.v - list->top < 25;
  const bool flagColumn = column >= 3 && column <= 5;
  std::int16_t* sun = w->lightSettings ? &w->lightSettings->sunLight : nullptr;
  // The option key opens the dialog everywhere except on the three flag headings, where it means
  // the same state for all. The other two headings open it even without the key.
  if ((option && !(header && flagColumn)) || (header && (column == 1 || column == 2))) {
    RunPaletteDialog(kLightsListPalette, 1, kLightsDialog);
    return;
  }
  if (column == 0) return;
  const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
  // Rows start 24 pixels down: a click at 50 is in row 26 / 12 = 2, and with scroll 3 it means
  // position 5.
  const std::int16_t row = header ? -1 : static_cast<std::int16_t>((point.v - list->top - 24) / kLightRowHeight);
  const std::int16_t light = header ? -1 : NamedItemAtPosition(lights, static_cast<std::int16_t>(scroll + row));
  if (header) {
    // Every light may change: the busy cursor meanwhile.
    SpinBusyCursor(0);
    ApplyLightHeaderClick(lights, sun, column, option);
    SpinBusyCursor(2);
    // As after a click in a light's row: a light hidden, ghosted or locked is not selected.
    for (std::int16_t i = lights->firstItem; i >= 0; i = LightAt(lights, i)->header.next) {
      const std::uint32_t flags = LightAt(lights, i)->flags;
      if (!(flags & kLightVisible) || (flags & (kLightGhosted | kLightLocked))) DeselectLight(slot, i);
    }
    // The views are redrawn once for the whole heading click. Locking and shining do not call for
    // it here.
    if (column == 3) InvalidateLightsInViews(slot);
    // Row 0 supplies just the column's left and right edges, and the rectangle is then stretched
    // over all rows.
    const Rect cell = LightCellRect(*list, 0, column);
    InvalidateStyleRect(palette, Rect{cell.left, list->top + kLightHeaderHeight, cell.right, list->bottom});
    SetProjectModified(w);
    return;
  }
  if (light < 0) {
    AddLightFromPalette(palette, list, bar);
    return;
  }
  if (light != lights->currentItem) {
    lights->currentItem = light;
    InvalidateStyleRect(palette, LightCellRect(*list, row, column));
  }
  // Kept because a new sun changes two cells, and the former sun's picture has to lose its
  // inversion too.
  const std::int16_t oldSun = sun ? *sun : -1;
  if (ApplyLightColumnClick(lights, sun, light, column, shift, slot) && (column == 1 || column > 2))
    InvalidateStyleRect(palette, LightCellRect(*list, row, column));
  if (sun && *sun != oldSun && oldSun >= 0) {
    // The result is a row on screen, negative when the old sun is scrolled above the list;
    // LightCellRect then gives an empty rectangle.
    const std::int16_t oldRow = static_cast<std::int16_t>(FindNamedItemPosition(lights, oldSun) - scroll);
    InvalidateStyleRect(palette, LightCellRect(*list, oldRow, 1));
  }
  if ((column == 1 || column == 2) && gClickCount == 2) {
    // The undo step is recorded before the dialog can change the light, and it is dropped again on
    // Cancel.
    RecordUndoStep(slot, kStepLightChanged, light);
    if (RunDialog(kLightParametersDialog) == ok) InvalidateStyleRect(palette, LightCellRect(*list, row, -1));
    else DiscardLastUndoStep(slot);
  }
}

LightListSettings DefaultLightSettings() {
  LightListSettings s{};
  const float white = 1.0f;
  // The values are 32-bit integers that hold the bits of a float. Copying the bytes stores the
  // pattern of 1.0, 0x3F800000, where a plain assignment would store the integer 1.
  for (std::int32_t& v : s.values) std::memcpy(&v, &white, sizeof v);
  s.level = 0.1f;
  // -1 stands for no sun, which DrawLightList matches with no row.
  s.sunLight = -1;
  return s;
}

void MakeDefaultLights() {
  if (gDefaultLightList) DisposeLightList(&gDefaultLightList);
  // The settings are reset before anything can fail, so an early return leaves no sun index that
  // points to a missing light.
  gDefaultLightSettings = DefaultLightSettings();
  if (NewLightList(&gDefaultLightList) != 0 || !gDefaultLightList) return;
  const std::int16_t i = AddLightRecord(gDefaultLightList, nullptr);
  if (i < 0) return;
  LightRecord* l = LightAt(gDefaultLightList, i);
  l->location[0] = 472, l->location[1] = -204, l->location[2] = 300;
  l->centreOfInterest[0] = 64, l->centreOfInterest[1] = -32, l->centreOfInterest[2] = 0;
  gDefaultLightSettings.sunLight = i;
}

std::int16_t CopyLightList(const NamedList* source, const LightListSettings* settings, NamedList* destination,
                           LightListSettings* destinationSettings) {
  if (!source || !destination) return 0;
  // On an error the destination's settings are left as they were.
  if (const std::int16_t err = CopyNamedList(source, destination)) return err;
  if (settings && destinationSettings) {
    *destinationSettings = *settings;
    // The sun is an index into the list, so it is checked against the destination once the lights
    // have been copied there.
    ValidateSunLight(destination, destinationSettings);
  }
  return 0;
}
