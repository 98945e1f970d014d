#include "ui/stylepalettes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/namedlists.h"
#include "model/windows.h"
#include "render/lightlist.h"
#include "shell/leastcalls.h"
#include "shell/mainloop.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/resources.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "files/blocks.h"
#include "files/byteorder.h"
#include "materials/shaderlayer.h"
#include "materials/styles.h"
#include "shell/startup.h"
#include "toolbox/memory.h"
#include "ui/colors.h"
#include "ui/dialogkit.h"
#include "ui/swatches.h"
#include "views/viewstate.h"
#include "ui/palettewindows.h"
#include "views/drawhelpers.h"

std::uint8_t gStylePaletteMode = 2;
const GridSizeTable gStylePaletteMinimum{{1, 2, 3}, {4, 1, 2}};
NamedList* gDefaultLightList = nullptr;
std::int16_t gDefaultSunLight = -1;
NamedList* gDefaultSurfaceStyleList = nullptr;

namespace {

constexpr std::int16_t kLightRowHeight = 12;
constexpr std::int16_t kLightHeaderHeight = 24;

WindowRecord* StylePaletteWindowRecord(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[slot];
}

bool LightIsLive(NamedList* lights, std::int16_t i) {
  return lights && i >= 0 && i <= lights->lastIndex && !(LightAt(lights, i)->flags & kLightDeleted);
}

// Hidden -> visible -> visible and ghosted -> hidden.
std::uint32_t NextVisibility(std::uint32_t flags) {
  const std::uint32_t v = flags & (kLightVisible | kLightGhosted);
  std::uint32_t next = 0;
  if (!(v & kLightVisible)) next = kLightVisible;
  else if (!(v & kLightGhosted)) next = kLightVisible | kLightGhosted;
  return (flags & ~(kLightVisible | kLightGhosted)) | next;
}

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
std::int16_t GridCellHeight(std::int16_t mode) { return mode == 1 ? 80 : mode == 2 ? 36 : 12; }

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
  const std::int32_t columns = std::max<std::int32_t>(m->columns[mode], std::max(0, width - 16) / cw);
  const std::int32_t rows = std::max<std::int32_t>(m->rows[mode], std::max(0, available) / ch);
  r->right = r->left + cw * columns + 21;
  r->bottom = r->top + extra + ch * rows + 33;
}

GridPaletteLayout ComputeGridPaletteLayout(std::int32_t width, std::int32_t height, std::int16_t mode,
                                           std::int16_t extra, std::int32_t count) {
  GridPaletteLayout g{1, 1, 0};
  if (mode == 1 || mode == 2) g.columns = static_cast<std::int16_t>(std::max(1, (width - 19) / GridCellWidth(mode)));
  g.rows = static_cast<std::int16_t>(std::max(1, (height - extra - 27) / GridCellHeight(mode)));
  if (count < 0 || count >= 32767) return g;
  const std::int32_t beyond = count + 1 - g.columns * g.rows;
  if (beyond > 0) g.scrollRange = static_cast<std::int16_t>((beyond + g.columns - 1) / g.columns);
  return g;
}

std::int16_t ScrollValueForPosition(std::int16_t p, const GridPaletteLayout& g, std::int16_t scroll) {
  const std::int16_t columns = std::max<std::int16_t>(1, g.columns), rows = std::max<std::int16_t>(1, g.rows);
  const std::int16_t row = static_cast<std::int16_t>(p / columns);
  if (row >= scroll && row < scroll + rows) return scroll;
  return row < scroll ? row : static_cast<std::int16_t>(row + 1 - rows);
}

// ---------------------------------------------------------------------------------------------
// Surface styles

std::int16_t CountSurfaceStyles(std::int16_t slot) {
  WindowRecord* w = StylePaletteWindowRecord(slot);
  return w && w->surfaceStyles ? CountNamedItems(w->surfaceStyles) : 0;
}

std::int16_t StylePaletteHit(const Rect& r, Point p, std::int16_t mode, const GridPaletteLayout& g, std::int16_t scroll,
                             std::int16_t count, std::int16_t* column) {
  std::int16_t row = 0, col = 0;
  if (mode == 0) {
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

void DrawSurfaceStylePalette(WindowPtr window, const Rect* rect, std::int16_t withButtons, ControlHandle bar) {
  if (!window || !rect) return;
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  NamedList* styles = w ? w->surfaceStyles : nullptr;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  const std::int16_t mode = gStylePaletteMode;
  const std::int16_t count = styles ? CountNamedItems(styles) : 0;
  const GridPaletteLayout g =
      ComputeGridPaletteLayout(rect->right - rect->left, rect->bottom - rect->top, mode, 0, count);
  const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
  const std::int16_t current = styles ? styles->currentItem : -1;
  for (std::int16_t k = 0; styles && k < g.columns * g.rows; ++k) {
    const std::int16_t row = static_cast<std::int16_t>(k / g.columns), col = static_cast<std::int16_t>(k % g.columns);
    const std::int32_t position = mode == 0 ? scroll + row : (scroll + row) * g.columns + col;
    if (position >= count) break;
    const std::int16_t item = NamedItemAtPosition(styles, static_cast<std::int16_t>(position));
    if (item < 0) break;
    const auto* style = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, item));
    if (mode == 0) {
      const std::int32_t y = rect->top + 12 + 12 * row;
      DrawLightListText(rect->left + 15, y + 10, style->header.name);
      if (item == current) {
        HookMoveTo(rect->left + 4, y + 6);
        HookLineTo(rect->left + 9, y + 6);
      }
      continue;
    }
    const std::int16_t cw = GridCellWidth(mode), side = mode == 1 ? 64 : 32;
    const std::int32_t x = rect->left + 4 + col * cw, y = rect->top + 16 + row * GridCellHeight(mode);
    Rect swatch{x + 2, y, x + 2 + side, y + side};
    DrawSwatch(style->preview, &swatch);
    if (item == current) {
      Rect frame{swatch.left - 2, swatch.top - 2, swatch.right + 2, swatch.bottom + 2};
      FrameRect(&frame);
    }
    if (mode == 1) {
      std::string name = style->header.name;
      while (!name.empty() && LightListTextWidth(name.c_str()) > cw - 4) name.pop_back();
      DrawLightListText(x + 2, y + side + 11, name.c_str());
    }
  }
  if (withButtons) {
    HookMoveTo(rect->left, rect->bottom - 15);
    HookLineTo(rect->right - 16, rect->bottom - 15);
    for (std::int16_t m = 0; m < 3; ++m) {
      Rect button{rect->left + 1 + 15 * m, rect->bottom - 14, rect->left + 15 + 15 * m, rect->bottom};
      const int index = 16 + 2 * m + (m == mode ? 1 : 0);
      if (gButtonBitmaps[index]) {
        DrawBitmapInRect(&button, gButtonBitmaps[index]);
      } else {
        EraseRect(&button);
        FrameRect(&button);
        if (m == mode) {
          Rect inner{button.left + 3, button.top + 3, button.right - 3, button.bottom - 3};
          PaintRect(&inner);
        }
      }
    }
    if (styles && current >= 0)
      DrawLightListText(rect->left + 48, rect->bottom - 4,
                        reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, current))->header.name);
  }
  SetPort(saved);
}

std::int16_t SurfaceStylePaletteClick(WindowPtr window, const Rect* rect, Point p, const EventRecord*,
                                      ControlHandle bar, std::int16_t* column, std::int16_t) {
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  if (!w || !w->surfaceStyles || !rect) return -2;
  NamedList* styles = w->surfaceStyles;
  if (p.v > rect->bottom - 16 && p.h < rect->left + 45) {
    const std::int16_t mode = static_cast<std::int16_t>(std::clamp<std::int32_t>((p.h - rect->left) / 15, 0, 2));
    if (mode == gStylePaletteMode) return -1;
    gStylePaletteMode = static_cast<std::uint8_t>(mode);
    if (bar) SetControlValue(bar, 0);
    if (window) {
      GrafPtr saved = CurrentPort();
      SetPort(window);
      InvalRect(rect);
      SetPort(saved);
    }
    return -3;
  }
  if (p.v - rect->top <= 11 || p.v >= rect->bottom - 15) return -1;
  const std::int16_t count = CountNamedItems(styles);
  const GridPaletteLayout g =
      ComputeGridPaletteLayout(rect->right - rect->left, rect->bottom - rect->top, gStylePaletteMode, 0, count);
  const std::int16_t position = StylePaletteHit(*rect, p, gStylePaletteMode, g, bar ? GetControlValue(bar) : 0,
                                                count, column);
  if (position < 0) return -1;
  const std::int16_t item = NamedItemAtPosition(styles, position);
  if (item >= 0 && item != styles->currentItem) {
    styles->currentItem = item;
    if (WindowColorTable* t = w->colorTable) t->currentColor = static_cast<std::int16_t>(item + 1);
    if (window) {
      GrafPtr saved = CurrentPort();
      SetPort(window);
      InvalRect(rect);
      SetPort(saved);
    }
  }
  return position;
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

void ShowSurfaceStylesDialog(const Rect*) { RecordLeastCall("ShowSurfaceStylesDialog"); }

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
      InitSurfaceStyle(style);
      std::memcpy(style, bytes + i * kStoredStyleBytes, kStoredStyleBytes);
      SwapSurfaceStyle(style, 0);
      list->lastIndex = i;
    }
    list->firstItem = 0;
    list->lastItem = kDefaultStyleCount - 1;
    list->currentItem = 0;
    unsigned char word[256];
    GetIndString(word, 8040, 23);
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
  const std::int32_t r = right - 14;
  if (x - left <= 11) return 1;
  if (x < r - 36) return 2;
  if (x < r - 24) return 3;
  if (x < r - 12) return 4;
  if (x < r) return 5;
  return 0;
}

std::int16_t ApplyLightColumnClick(NamedList* lights, std::int16_t* sunLight, std::int16_t light,
                                   std::int16_t column, bool deferRedraw) {
  if (column == 0) return 0;
  if (!LightIsLive(lights, light)) return column;
  LightRecord* l = LightAt(lights, light);
  switch (column) {
    case 1:
      if (l->type == kDistantLight && sunLight && *sunLight != light) {
        *sunLight = light;
        if (deferRedraw) gPendingRedraw |= 1;
      }
      break;
    case 3:
      l->flags = NextVisibility(l->flags);
      if (deferRedraw) gPendingRedraw |= 2;
      break;
    case 4: l->flags ^= kLightLocked; break;
    case 5: l->flags ^= kLightShining; break;
    default: break;
  }
  return column;
}

Rect LightCellRect(const Rect& list, std::int16_t row, std::int16_t column) {
  const std::int32_t top = list.top + kLightHeaderHeight + kLightRowHeight * row;
  if (row < 0 || top < list.top || top + kLightRowHeight > list.bottom) return Rect{0, 0, 0, 0};
  const std::int32_t r = list.right & ~1;
  std::int32_t left = list.left, right = r - 1;
  switch (column) {
    case 1: right = list.left + 12; break;
    case 2: left = list.left + 13, right = r - 38; break;
    case 3: left = r - 37, right = r - 26; break;
    case 4: left = r - 25, right = r - 14; break;
    case 5: left = r - 13, right = r - 1; break;
    default: break;
  }
  return Rect{left, top, right, top + kLightRowHeight};
}

void InvalidateLightCell(const Rect* list, std::int16_t row, std::int16_t column) {
  if (!list) return;
  const Rect cell = LightCellRect(*list, row, column);
  if (cell.right > cell.left && CurrentPort()) InvalRect(&cell);
}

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
    if (!LightIsLive(lights, i) || i == current) continue;
    const std::uint32_t v = LightAt(lights, i)->flags & mask;
    if (first) common = v, first = false;
    else if (v != common) agree = false;
  }
  std::uint32_t value = 0;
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
  const std::int32_t r = list->right & ~1;
  const std::int32_t m = r - 46, l = r - 34, h = r - 22;
  if (withHeader) {
    DrawCachedPicture(port, 3, static_cast<std::int16_t>(m), static_cast<std::int16_t>(top + 17));
    DrawCachedPicture(port, 1, static_cast<std::int16_t>(l), static_cast<std::int16_t>(top + 18));
    DrawCachedPicture(port, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(top + 17));
    unsigned char label[256];
    GetIndString(label, 3000, 1);
    if (!label[0]) std::memcpy(label, "\012Light Name", 11);
    HookMoveTo(left + 15, top + 21);
    DrawString(label);
    HookMoveTo(left, top + 23);
    HookLineTo(list->right - 16, top + 23);
  }
  const FloatingPalette* palette = FloatingPaletteAt(11);
  const bool inPalette = palette && palette->window == port;
  if (lights) {
    const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
    const std::int32_t lastRow = scroll + (bottom - top - 26) / kLightRowHeight;
    const std::int16_t sun = w->lightSettings ? w->lightSettings->sunLight : -1;
    std::int32_t position = 0;
    for (std::int16_t i = lights->firstItem; i >= 0 && position <= lastRow;
         i = LightAt(lights, i)->header.next, ++position) {
      if (position < scroll) continue;
      const LightRecord* light = LightAt(lights, i);
      const std::int32_t y0 = top + 23 + kLightRowHeight * (position - scroll);
      const std::int16_t kind = static_cast<std::int16_t>(std::clamp<int>(light->type, 0, 2));
      if (kind == 2) DrawCachedPicture(port, 7, static_cast<std::int16_t>(left + 6), static_cast<std::int16_t>(y0 + 7));
      else DrawCachedPicture(port, static_cast<std::int16_t>(5 + kind), static_cast<std::int16_t>(left + 5),
                             static_cast<std::int16_t>(y0 + 6));
      if (i == sun) {
        Rect cell{left + 1, y0 + 2, left + 11, y0 + 12};
        win32::InvertRect(gCurrentPortDC, &cell);
      }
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
  for (std::int32_t x : {left + 12, r - 28, r - 40, r - 52}) {
    HookMoveTo(x, top + 11);
    HookLineTo(x, bottom);
  }
  PenNormal();
  SetPort(saved);
}

void ClickLightsPalette(WindowPtr palette, const Rect* list, Point point, const EventRecord* event,
                        ControlHandle bar) {
  WindowRecord* w = StylePaletteWindowRecord(gCurrentWindow);
  if (!w || !w->lights || !list) return;
  NamedList* lights = w->lights;
  const std::int16_t column = LightListColumn(point.h, list->left, list->right);
  const bool option = event && (event->modifiers & optionKey);
  const bool shift = event && (event->modifiers & shiftKey);
  std::int16_t* sun = w->lightSettings ? &w->lightSettings->sunLight : nullptr;
  if (point.v - list->top < 25) {
    if (column >= 3 && column <= 5) ApplyLightHeaderClick(lights, sun, column, option);
  } else {
    const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
    const std::int16_t light =
        NamedItemAtPosition(lights, static_cast<std::int16_t>(scroll + (point.v - list->top - 24) / kLightRowHeight));
    if (light < 0 || column == 0) return;
    lights->currentItem = light;
    ApplyLightColumnClick(lights, sun, light, column, shift);
  }
  if (palette) {
    GrafPtr saved = CurrentPort();
    SetPort(palette);
    InvalRect(list);
    SetPort(saved);
  }
}

void MakeDefaultLights() {
  if (gDefaultLightList) DisposeLightList(&gDefaultLightList);
  gDefaultSunLight = -1;
  if (NewLightList(&gDefaultLightList) != 0 || !gDefaultLightList) return;
  const std::int16_t i = AddLightRecord(gDefaultLightList, nullptr);
  if (i < 0) return;
  LightRecord* l = LightAt(gDefaultLightList, i);
  l->location[0] = 472, l->location[1] = -204, l->location[2] = 300;
  l->centreOfInterest[0] = 64, l->centreOfInterest[1] = -32, l->centreOfInterest[2] = 0;
  gDefaultSunLight = i;
}

std::int16_t CopyLightList(const NamedList* source, NamedList* destination) {
  if (!source || !destination) return 0;
  return CopyNamedList(source, destination);
}
