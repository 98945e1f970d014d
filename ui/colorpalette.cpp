/*
 * Draws the grid of colour cells for the current window's colour table, turns clicks on it into
 * edits, and renumbers the objects and symbols that use a colour when the table shrinks.
 * ClickColorsPalette gets a colour number from ColorCellAt, selects, edits, adds or deletes, then
 * redraws. Colour numbers start at 1, while the colors array starts at 0. LayoutColorsGrid stores
 * the grid size in contentIndex, which drawing and hit testing read, so it must run after a resize
 * or a change of colour count. UpdateColorsPalette switches between the fixed and extended
 * layouts.
 */
#include "ui/colorpalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "display/modes.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "symbols/libraries.h"
#include "toolbox/colorpicker.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/palettewindows.h"
#include "views/objectdraw.h"
#include "views/redraw.h"

// The colour mode the palette was last laid out for, or 0 before the first UpdateColorsPalette,
// which compares it with the table's mode to choose the relayout.
std::int16_t gColorsPaletteMode = 0;

namespace {

constexpr std::int16_t kPromptList = 1040;
constexpr std::int16_t kMessageList = 1041;
constexpr std::int16_t kOneColorPrompt = 115;
constexpr std::int16_t kRemovedColorsPrompt = 116;
constexpr std::int16_t kEditColorPrompt = 117;
constexpr std::int16_t kNewColorPrompt = 118;
constexpr std::int16_t kLastColorMessage = 7;
constexpr std::int16_t kLowDepthMessage = 8;
constexpr std::int16_t kColorPromptAlert = 157;
constexpr std::int16_t kQuestionDialog = 2001;
constexpr std::int16_t kColorPaletteDialog = 2939;
constexpr std::int16_t kScrollColumnWidth = 16;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// A bad slot, or a window without a table of its own, falls back to the default table. That
// pointer is returned unchecked, so callers test the result for null.
WindowColorTable* TableOf(std::int16_t window) {
  if (ValidSlot(window) && gWindowRecords[window].colorTable) return gWindowRecords[window].colorTable;
  return gDefaultColorTable;
}

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The length lives in one byte, so text past 255 bytes is cut; no terminating zero is written.
void ToPascal(const std::string& s, unsigned char* out) {
  std::size_t n = std::min<std::size_t>(s.size(), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, s.data(), n);
}

// Removes colour c from the table; later colours move down one place.
void RemoveTableColor(WindowColorTable* table, std::int16_t color) {
  // With 5 colours and colour 2 removed, the 3 entries from index 2 on move to index 1 and the
  // count becomes 4. currentColor is not touched here, so DeleteColor corrects it beforehand.
  std::int16_t n = table->colorCount;
  if (color < 1 || color > n) return;
  std::memmove(&table->colors[color - 1], &table->colors[color], sizeof(RGBColor) * static_cast<std::size_t>(n - color));
  table->colorCount = static_cast<std::int16_t>(n - 1);
}

// Null also when the palette record exists but has no window, so one test covers both cases for
// the callers.
FloatingPalette* ColorsPalette() {
  FloatingPalette* f = FloatingPaletteAt(kColorsPalette);
  return f && f->window ? f : nullptr;
}

Rect PortOf(WindowPtr window) {
  Rect r{};
  GetPortRect(&r, window);
  return r;
}

// The cells in one run, which goes across the palette, or down it when orientation is 1. Modes
// without a fixed number take the column count from the low byte of contentIndex; 0 means there is
// no grid to draw or hit.
std::int16_t CellsPerRow(const WindowColorTable* table, const FloatingPalette* f) {
  switch (table->colorMode) {
    case 4:
      return 2;
    case 8:
      return 4;
    case 16:
      return 8;
    case 30:
      return 10;
    default:
      return static_cast<std::int16_t>(f ? (f->contentIndex & 0xFF) : 0);
  }
}

// contentIndex is columns + rows * 256: 7 columns and 3 rows give 775, and 775 >> 8 is 3. The mask
// drops the sign bits that appear once rows reach 128.
std::int16_t GridRows(const FloatingPalette* f) { return static_cast<std::int16_t>((f->contentIndex >> 8) & 0xFF); }

// The scroll position counts whole rows of cells, not pixels, and is 0 in the fixed modes, which
// have no scroll bar.
std::int16_t ScrollValue(const WindowColorTable* table, const FloatingPalette* f) {
  return table->colorMode == kExtendedColorMode && f->scrollBar ? GetControlValue(f->scrollBar) : 0;
}

void RestoreCurrentPort(GrafPtr saved) {
  if (saved) SetPort(saved);
}

void RelayoutGrid() {
  FloatingPalette* f = ColorsPalette();
  if (!f) return;
  Rect port = PortOf(f->window);
  LayoutColorsGrid(port.left, port.top, port.right, port.bottom, f->scrollBar);
}

// Erases the cells and draws them again (the palette's window is the port).
void RedrawCells(FloatingPalette* f) {
  WindowColorTable* table = CurrentColorTable();
  if (!f || !table) return;
  Rect port = PortOf(f->window);
  bool extended = table->colorMode == kExtendedColorMode;
  // The scroll-bar column is left out of the erased area in extended mode, because only the cells
  // are drawn again afterwards.
  Rect grid{port.left, 0, extended ? port.right - kScrollColumnWidth : port.right, port.bottom};
  PmBackColor(kSlotWhite);
  EraseRect(&grid);
  DrawColorsPalette(table, 1, kColorCellPitch);
}

// Every view of the project shows the colours anew.
void RefreshProjectViews(std::int16_t window) {
  // Follows the nextWindow links from the given window until they return to it or leave the valid
  // slots; the counter ends the walk even if the links never come back to the start. The current
  // port is left on the last window visited, so callers must set their own again.
  if (!ValidSlot(window)) return;
  std::int16_t slot = window;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[slot];
    if (w.redrawBuffer) UpdateRedrawBufferColors(&w, w.redrawBuffer);
    if (w.window) {
      SetPort(w.window);
      Rect area = w.drawingRect;
      InvalRect(&area);
    }
    // The answer may change the display mode, but the picture is recomputed whatever it is, since
    // the old one was shaded with the old colours.
    if (w.displayMode == kDisplayShadedRender) {
      w.displayMode = static_cast<std::uint8_t>(AskRegenerateDisplay(w.displayMode));
      w.recomputeDisplay = 1;
    }
    slot = w.nextWindow;
    if (!ValidSlot(slot) || slot == window) break;
  }
}

// Needs a colour number within the table, which ClickColorsPalette checks. Cancelling the picker
// returns before anything is changed. The new colour goes into the table and its palette entry
// first, because the shades and the window refresh that follow are built from them.
void EditColor(WindowColorTable* table, std::int16_t color) {
  unsigned char prompt[256];
  ToPascal(ListText(kPromptList, kEditColorPrompt), prompt);
  RGBColor in = table->colors[color - 1], out{};
  if (!GetColor(Point{-1, -1}, prompt, &in, &out)) return;
  table->colors[color - 1] = out;
  SetEntryColor(table->palette, ColorSlotOfColor(table, color), &out);
  BuildColorShades(table);
  ApplyColorsToPaletteWindows(gCurrentWindow);
  if (!ValidSlot(gCurrentWindow)) return;
  RefreshProjectViews(gCurrentWindow);
  SetProjectModified(&gWindowRecords[gCurrentWindow]);
  if (!IsModelingWindow(gCurrentWindow)) return;
  ProjectModel& p = gWindowRecords[gCurrentWindow].project;
  // lastObject and lastFace are indexes of the last item, not counts, so both loops include them.
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    std::int16_t own = GetObjectAttributeShort(&o, kTagColor);
    // An object's own colour decides when it is not 0; only at 0 are its faces searched, up to the
    // first one that has the edited colour.
    bool uses = own == color;
    for (std::int32_t f = 0; !uses && own == 0 && f <= o.lastFace; ++f)
      uses = GetFaceAttributeShort(&o, f, kTagColor, 0) == color;
    if (uses) MarkObjectChanged(&o.changeWord, 4, -1);
  }
}

// The new colour goes in at index colorCount, so after the increment its number equals the count,
// and it becomes the current colour. A full table or a cancelled picker changes nothing.
void AddColor(WindowColorTable* table) {
  if (table->colorCount >= kMaxColors) return;
  unsigned char prompt[256];
  ToPascal(ListText(kPromptList, kNewColorPrompt), prompt);
  RGBColor in{0x7FFF, 0x7FFF, 0x7FFF}, out{};
  if (!GetColor(Point{-1, -1}, prompt, &in, &out)) return;
  table->colors[table->colorCount] = out;
  table->colorCount = static_cast<std::int16_t>(table->colorCount + 1);
  table->currentColor = table->colorCount;
  BuildColorShades(table);
  // A table that is not the current window's own, such as the default one, has no project to
  // redraw or mark as modified.
  if (ValidSlot(gCurrentWindow) && gWindowRecords[gCurrentWindow].colorTable == table) {
    InvalidateProjectWindows(gCurrentWindow, -1, 3, -1);
    SetProjectModified(&gWindowRecords[gCurrentWindow]);
  }
  ApplyColorsToPaletteWindows(gCurrentWindow);
  RelayoutGrid();
}

// In the fixed modes the table keeps its size, so the colour is merely selected. In extended mode
// at least one colour must remain, and a number past the last colour, as the add cell has, is
// ignored.
void DeleteColor(WindowColorTable* table, std::int16_t color) {
  if (table->colorMode != kExtendedColorMode) {
    table->currentColor = color;
    return;
  }
  if (table->colorCount <= 1) {
    ShowMessageAlert(nullptr, kMessageList, kLastColorMessage);
    return;
  }
  if (color > table->colorCount) return;
  // Keeps the current colour pointing at the same entry, and has to run while colorCount is still
  // the old count. With 5 colours, deleting 2 turns current 4 into 3; deleting 5 while it is
  // current gives 4; deleting 2 while it is current keeps 2, now the following colour.
  auto dropCurrent = [&] {
    if (table->currentColor == table->colorCount || table->currentColor > color)
      table->currentColor = static_cast<std::int16_t>(table->currentColor - 1);
  };
  std::int16_t window = gCurrentWindow;
  if (!ValidSlot(window) || gWindowRecords[window].colorTable != table) {
    dropCurrent();
    RemoveTableColor(table, color);
    BuildColorShades(table);
    RelayoutGrid();
    return;
  }
  bool used = IsColorInUse(window, 1, color);
  // The prompt's answers: 2 cancels before anything has changed, 3 puts the current colour in
  // place of the deleted one, and another answer asks for the nearest colour. An unused colour
  // needs no prompt and goes the way of 3.
  std::int16_t choice = 3;
  if (used) {
    choice = ColorPrompt(1);
    if (choice == 2) return;
  }
  dropCurrent();
  // Uses are renumbered before the table shrinks, because the nearest-colour search needs the
  // deleted colour's entry. currentColor was already adjusted by dropCurrent, so it is passed in
  // the numbering that holds after the removal.
  ReplaceColorUses(window, 1, !used || choice == 3 ? table->currentColor : -1, color);
  RemoveTableColor(table, color);
  BuildColorShades(table);
  RelayoutGrid();
  InvalidatePaletteWindow(kColorsPalette);
  InvalidateProjectWindows(window, -1, 3, -1);
  ApplyColorsToPaletteWindows(window);
  SetProjectModified(&gWindowRecords[window]);
}

}  // namespace

WindowColorTable* CurrentColorTable() { return TableOf(gCurrentWindow); }

// Mode 1 takes out the single colour and closes the gap in the numbers. Otherwise uses above color
// are replaced, as when a table is cut to its first color entries. A newColor of -1 asks for the
// nearest match.
void ReplaceColorUses(std::int16_t window, std::int16_t mode, std::int16_t newColor, std::int16_t color) {
  if (!IsModelingWindow(window)) return;
  const WindowColorTable* table = TableOf(window);
  if (!table) return;
  if (mode == 1) {
    if (newColor == -1) {
      newColor = FindNearestColor(table, color);
      // The search answers in the old numbering: when 3 is deleted and 5 is nearest, the uses must
      // become 4.
      if (newColor > color) --newColor;
    }
    ForEachColorUse(window, [&](std::int16_t c) -> std::int16_t {
      if (c == color) return newColor;
      return c > color ? static_cast<std::int16_t>(c - 1) : c;
    });
  } else {
    // With color 8, a use of 8 stays, while a use of 9 becomes newColor or, for -1, its own
    // nearest colour.
    ForEachColorUse(window, [&](std::int16_t c) -> std::int16_t {
      if (c <= color) return c;
      return newColor == -1 ? FindNearestColor(table, c) : newColor;
    });
  }
  // In mode 1 a newColor of -1 has been resolved by now, so symbols get the same replacement as
  // the objects; in the other mode -1 is passed on.
  RemapSymbolColors(window, mode, newColor, color);
}

void RemoveUnusedColors(std::int16_t window) {
  WindowColorTable* table = TableOf(window);
  if (!IsModelingWindow(window) || !table || table->colorMode != kExtendedColorMode) return;
  const std::int16_t count = table->colorCount;
  if (count <= 1) return;
  // One pass finds the colours in use, a second renumbers: colour i becomes
  // renumbered[i].
  bool used[kMaxColors + 1] = {};
  // Returning c unchanged makes this a pure reading pass. The range test keeps numbers outside the
  // table, 0 among them, from indexing the array.
  ForEachColorUse(window, [&](std::int16_t c) {
    if (c >= 1 && c <= kMaxColors) used[c] = true;
    return c;
  });
  std::int16_t kept = 0;
  for (std::int16_t i = 1; i <= count; ++i) {
    // A colour that only symbols use counts as used too, so it is not dropped.
    if (!used[i]) used[i] = IsStyleUsedBySymbols(window, 1, i);
    kept = static_cast<std::int16_t>(kept + (used[i] ? 1 : 0));
  }
  // The shade ramps divide by the count: the first colour stays when nothing is used.
  if (kept == 0) used[1] = true;
  std::int16_t renumbered[kMaxColors + 1] = {};
  std::int16_t next = 0;
  // Packs the kept colours to the front in place; next never passes i - 1, so no entry is
  // overwritten before it is read. With 5 colours of which 2 and 4 are used, renumbered[1] to
  // renumbered[5] become 0, 1, 1, 2, 2 and next ends at 2.
  for (std::int16_t i = 1; i <= count; ++i) {
    if (used[i]) table->colors[next] = table->colors[i - 1];
    renumbered[i] = static_cast<std::int16_t>(used[i] ? ++next : next);
  }
  // Nothing was dropped, so each colour was copied onto itself and the numbers still hold.
  if (next == count) return;
  ForEachColorUse(window, [&](std::int16_t c) -> std::int16_t {
    return c >= 1 && c <= count ? renumbered[c] : c;
  });
  // Highest first, so that each removal sees the numbers of the table as it was.
  for (std::int16_t i = count; i >= 1; --i)
    if (!used[i]) RemapSymbolColors(window, 1, i, i);
  table->colorCount = next;
  std::int16_t current = table->currentColor;
  // A dropped current colour passes to the last kept one before it, or to 1 if there is none: with
  // 2 and 4 kept, current 5 becomes 2 and current 1 becomes 1.
  if (current >= 1 && current <= count) current = used[current] ? renumbered[current] : std::max<std::int16_t>(renumbered[current], 1);
  table->currentColor = std::clamp<std::int16_t>(current, 1, next);
  BuildColorShades(table);
}

// Below a depth of 9 with shades available, the answer is a ready entry of the palette; otherwise
// it is computed by moving the colour's lightness. A colour number out of range gives the
// near-black set at the end.
void ShadeColor(std::int16_t window, double fraction, std::int16_t color, RGBColor* out) {
  if (!out) return;
  const WindowColorTable* table = TableOf(window);
  *out = RGBColor{0, 0, 0};
  if (table && color >= 1 && color <= kMaxColors) {
    std::int16_t s = table->shades;
    if (gWindowScreenDepth < 9 && s >= 1) {
      // Each colour owns s consecutive entries from slot 16 on. For colour 3 with 4 shades,
      // fraction 0 gives 16 + 8 + 0 = 24 and fraction 1 gives 27.
      std::int32_t slot = 16 + (color - 1) * s + static_cast<std::int32_t>(RoundToInteger<long>(fraction * (s - 1)));
      *out = GetEntryColor(table->palette, static_cast<std::int16_t>(std::clamp(slot, 16, 255)));
    } else {
      HSLColor hsl;
      RGB2HSL(&table->colors[color - 1], &hsl);
      double span = table->shadeSpan;
      // A fraction of 0.5 keeps the colour's own lightness, and 0 and 1 lie half a span below and
      // above it. With lightness 30000 and span 20000 the ends are 20000 and 40000; results
      // outside 0 to 65535 are clamped.
      double l = std::trunc(fraction * span + (hsl.lightness - std::trunc(span * 0.5)));
      hsl.lightness = ClampToInteger<SmallFract>(std::clamp(l, 0.0, 65535.0));
      HSL2RGB(&hsl, out);
    }
  }
  // Pure black is never returned; it becomes the darkest blue instead.
  if (out->red == 0 && out->green == 0 && out->blue == 0) out->blue = 1;
}

// Returns the number of the item chosen in the alert, which DeleteColor interprets.
std::int16_t ColorPrompt(std::int16_t kind) {
  SetAlertText(ListText(kPromptList, kind == 2 ? kRemovedColorsPrompt : kOneColorPrompt).c_str());
  return ShowAlert(kColorPromptAlert, 1);
}

// Returns 1 without asking when the desktop is deeper than 8 bits; otherwise returns the item that
// closed the dialog.
std::int16_t WarnLowColorDepth(const char* optionName) {
  if (gDesktopScreenDepth > 8) return 1;
  std::string format = ListText(kMessageList, kLowDepthMessage);
  std::string message;
  std::size_t at = format.find("%s");
  // The name replaces the first %s by plain text joining, so percent signs in it have no effect. A
  // message without the marker is shown as it is, and a null name counts as empty.
  message = at == std::string::npos ? format : format.substr(0, at) + (optionName ? optionName : "") + format.substr(at + 2);
  SetAlertText(message.c_str());
  std::int16_t item = static_cast<std::int16_t>(RunDialog(kQuestionDialog));
  EmptyParamTexts();
  return item;
}

// ---------------------------------------------------------------------------------------------
// The Colors palette

std::int16_t LayoutColorsGrid(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              ControlHandle scrollBar) {
  // Room is kept for the scroll bar, 16 across, and 13 down. Each count is limited to 255 because
  // it is stored in one byte of contentIndex.
  std::int32_t columns = std::clamp<std::int32_t>((right - left - 16) / kColorCellPitch, 0, 255);
  std::int32_t rows = std::clamp<std::int32_t>((bottom - top - 13) / kColorCellPitch, 0, 255);
  if (FloatingPalette* f = ColorsPalette()) f->contentIndex = static_cast<std::int16_t>(columns + rows * 256);
  std::int32_t n = ColorsOfTable(CurrentColorTable());
  // One more cell, for adding a colour, takes part in the layout until the table is full.
  if (n < kMaxColors) ++n;
  std::int32_t hidden = 0;
  // Rounds up to whole rows: 31 cells in 7 columns by 3 rows leave 10 over, and (10 + 6) / 7 = 2
  // rows to scroll.
  if (columns > 0 && n > columns * rows) hidden = (n - columns * rows + columns - 1) / columns;
  if (scrollBar) {
    SetControlMaximum(scrollBar, static_cast<std::int16_t>(hidden));
    // After the grid grows or colours go, the old position could lie past the new end, so it is
    // pulled back.
    if (GetControlValue(scrollBar) > hidden) SetControlValue(scrollBar, static_cast<std::int16_t>(hidden));
  }
  return static_cast<std::int16_t>(hidden);
}

// Draws into the current port, so callers must set the palette's window first. With scrolled at 0
// the cells are drawn from colour 1 on, whatever the scroll bar says.
void DrawColorsPalette(const WindowColorTable* table, std::int16_t scrolled, std::int16_t pitch) {
  FloatingPalette* f = ColorsPalette();
  if (!table || !f) return;
  const bool extended = table->colorMode == kExtendedColorMode;
  const std::int16_t perRow = CellsPerRow(table, f);
  if (perRow <= 0) return;
  const std::int16_t n = ColorsOfTable(table);
  std::int32_t last = extended && n < kMaxColors ? n + 1 : n;
  std::int32_t first = 1;
  if (extended && scrolled) {
    // With the bar at 2 and 7 cells per row, the first cell shown is 15; with 3 rows the last is
    // 35 at most.
    first = ScrollValue(table, f) * perRow + 1;
    last = std::min<std::int32_t>(last, first - 1 + perRow * GridRows(f));
  }
  for (std::int32_t k = first; k <= last; ++k) {
    std::int32_t along = (k - first) % perRow, across = (k - first) / perRow;
    // Orientation 1 swaps the axes, so that a run of cells goes down instead of across.
    // ColorCellAt reverses this arithmetic, so the two must change together.
    std::int32_t h = 1 + (f->orientation == 1 ? across : along) * pitch;
    std::int32_t v = 2 + (f->orientation == 1 ? along : across) * pitch;
    Rect cell{h, v, h + 19, v + 19};
    // The place after the last colour is only an outline in grey pattern. The pen is reset so that
    // the pattern does not carry over into later frames.
    if (k > n) {
      PmForeColor(kSlotBlack);
      PenPat(&qd.gray);
      FrameRect(&cell);
      PenNormal();
      continue;
    }
    RGBForeColor(&table->colors[k - 1]);
    PaintRect(&cell);
    if (k != table->currentColor) continue;
    // Two black frames with a white one inside them mark the current colour, so the mark shows on
    // dark and light cells alike.
    PmForeColor(kSlotBlack);
    FrameRect(&cell);
    Rect inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    FrameRect(&inner);
    Rect innermost{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    PmForeColor(kSlotWhite);
    FrameRect(&innermost);
  }
  PmForeColor(kSlotBlack);
}

// Returns 0 outside the grid. The result may exceed the number of colours, so callers compare it
// with the count before using it as an index; the cap of kMaxColors + 1 still reads as past the
// end.
std::int16_t ColorCellAt(Point local) {
  FloatingPalette* f = ColorsPalette();
  const WindowColorTable* table = CurrentColorTable();
  if (!f || !table) return 0;
  const std::int16_t perRow = CellsPerRow(table, f);
  std::int32_t alongOffset = f->orientation == 1 ? local.v - 3 : local.h - 2;
  std::int32_t acrossOffset = f->orientation == 1 ? local.h - 1 : local.v - 2;
  if (perRow <= 0 || alongOffset < -1 || acrossOffset < 0) return 0;
  std::int32_t index = std::max<std::int32_t>(alongOffset, 0) / kColorCellPitch;
  if (index >= perRow) return 0;
  // Adding the scroll position turns the visible row into a row of the table: place 2 of row 1,
  // with 7 per row, is 2 + 7 + 1 = 10.
  std::int32_t row = acrossOffset / kColorCellPitch + ScrollValue(table, f);
  std::int32_t number = index + perRow * row + 1;
  return static_cast<std::int16_t>(std::min<std::int32_t>(number, kMaxColors + 1));
}

// Passed to TrackControl as its action procedure, so it runs repeatedly while the mouse is held in
// an arrow or page area. It therefore draws the cells itself at each step, and puts the port back
// for the tracking code.
void ScrollColorsPalette(ControlHandle scrollBar, std::int16_t part) {
  FloatingPalette* f = ColorsPalette();
  if (!f || !scrollBar) return;
  Rect port = PortOf(f->window);
  std::int32_t page = (port.bottom - port.top - 14) / kColorCellPitch;
  if (StepListScrollBar(scrollBar, part, page) < 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Rect area{port.left, port.top + 14, port.right - kScrollColumnWidth, port.bottom};
  PmBackColor(kSlotWhite);
  EraseRect(&area);
  DrawColorsPalette(CurrentColorTable(), 1, kColorCellPitch);
  RestoreCurrentPort(saved);
}

// The order of the tests decides what a click means: scroll bar, double click, scroll-bar column,
// option, control, then plain click. The port is switched to the palette first, as the local
// coordinates and hit tests depend on it.
void ClickColorsPalette(const EventRecord* event) {
  FloatingPalette* f = ColorsPalette();
  WindowColorTable* table = CurrentColorTable();
  if (!f || !table || !event) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Point local = event->where;
  GlobalToLocal(&local);
  const bool extended = table->colorMode == kExtendedColorMode;
  Rect port = PortOf(f->window);
  if (extended && f->scrollBar) {
    ControlHandle control = nullptr;
    std::int16_t part = FindControl(local, f->window, &control);
    if (part && control == f->scrollBar) {
      // The thumb is tracked without an action procedure, so the cells stay still during the drag
      // and are redrawn afterwards, and only if the value changed.
      if (part == inThumb) {
        std::int16_t before = GetControlValue(control);
        TrackControl(control, local, nullptr);
        if (GetControlValue(control) != before) InvalidatePaletteContent(kColorsPalette);
      } else {
        TrackControl(control, local, ScrollColorsPalette);
      }
      RestoreCurrentPort(saved);
      return;
    }
  }
  std::int16_t number = ColorCellAt(local);
  if (gClickCount == 2) {
    // The first click of the pair has already made the cell current, so a double click that lands
    // on another cell edits nothing.
    if (number >= 1 && number == table->currentColor && number <= ColorsOfTable(table)) EditColor(table, number);
  } else if (extended && local.h >= port.right - kScrollColumnWidth) {
    // The scroll-bar column.
  } else if (event->modifiers & optionKey) {
    RunDialog(kColorPaletteDialog);
  } else if (number >= 1 && (event->modifiers & controlKey)) {
    if (extended || number <= table->colorMode) DeleteColor(table, number);
  } else if (number >= 1) {
    // In the fixed modes a number past the mode's colour count is ignored. In extended mode it
    // adds a colour, unless the table is full.
    if (!extended) {
      if (number <= table->colorMode) table->currentColor = number;
    } else if (number <= table->colorCount) {
      table->currentColor = number;
    } else if (table->colorCount < kMaxColors) {
      AddColor(table);
    }
  }
  // The palette is looked up anew because dialogs may have run since f was fetched, and the port
  // is set again because EditColor leaves it on a project window.
  if (FloatingPalette* again = ColorsPalette()) {
    SetPort(again->window);
    RedrawCells(again);
  }
  RestoreCurrentPort(saved);
}

void SetExtendedColorsPalette(std::int16_t atStartup) {
  FloatingPalette* f = ColorsPalette();
  if (!f) return;
  GrafPtr saved = CurrentPort();
  Rect port = PortOf(f->window);
  std::int32_t width = port.right - port.left;
  // A collapsed window's port is not its full height, so the expanded height is taken from the
  // record.
  std::int32_t height = f->collapsed ? f->expandedHeight : port.bottom - port.top;
  // Snaps the width to whole cells of 20 plus 16 for the scroll bar, with one column at least: 90
  // becomes 96. Heights go to whole cells plus 13, with three rows at least: 100 becomes 93, and
  // 73 is the smallest.
  std::int32_t newWidth = atStartup ? 156 : (width < 20 ? 36 : width / 20 * 20 + 16);
  std::int32_t newHeight = 73;
  if ((height - 14) / 20 > 2) newHeight = (height - 14) / 20 * 20 + 13;
  // While collapsed, only the width changes on screen; the new height is kept for when the palette
  // is expanded.
  if (f->collapsed) {
    f->expandedHeight = static_cast<std::int16_t>(newHeight);
    SizeWindow(f->window, static_cast<std::int16_t>(newWidth), static_cast<std::int16_t>(port.bottom - port.top), 1);
  } else {
    SizeWindow(f->window, static_cast<std::int16_t>(newWidth), static_cast<std::int16_t>(newHeight), 1);
  }
  SetPort(f->window);
  SetPaletteGeometry(kColorsPalette);
  // The port is read again, since the bar's place depends on the size just set.
  port = PortOf(f->window);
  Rect bar{port.right - 15, port.top + 11, port.right + 1, port.bottom - 14};
  if (!f->scrollBar) {
    static const unsigned char kNoTitle[1] = {0};
    f->scrollBar = NewControl(f->window, &bar, kNoTitle, true, 0, 0, 0, scrollBarProc, 0);
  } else {
    MoveControl(f->scrollBar, static_cast<std::int16_t>(bar.left), static_cast<std::int16_t>(bar.top));
    SizeControl(f->scrollBar, 16, static_cast<std::int16_t>(std::max<std::int32_t>(0, bar.bottom - bar.top)));
  }
  f->hasGrowBox = 1;
  f->orientation = 0;
  f->flags = static_cast<std::uint8_t>((f->flags & ~kPaletteZoomBox) | kPaletteCloseBox | kPaletteCollapseBox);
  SetPaletteBoxes(f);
  // A collapsed port is too short to lay out, so the grid is measured at its expanded height. This
  // comes after the bar is made, because LayoutColorsGrid sets the bar's range, which starts as 0
  // to 0.
  std::int32_t gridBottom = f->collapsed ? port.top + newHeight : port.bottom;
  LayoutColorsGrid(port.left, port.top, port.right, gridBottom, f->scrollBar);
  if (!atStartup) InvalidatePaletteWindow(kColorsPalette);
  RestoreCurrentPort(saved);
}

void SetFixedColorsPalette() {
  FloatingPalette* f = ColorsPalette();
  if (!f) return;
  // The pointer is cleared with the control, because ScrollValue, LayoutColorsGrid and the click
  // code take a non-null scrollBar as a live one.
  if (f->scrollBar) DisposeControl(f->scrollBar);
  f->scrollBar = nullptr;
  f->hasGrowBox = 0;
  f->flags = static_cast<std::uint8_t>(f->flags | kPaletteCloseBox | kPaletteZoomBox | kPaletteCollapseBox);
  f->orientation = 1;
  ZoomPalette(kColorsPalette);
}

// Compares the table's mode with the last one laid out. Crossing between fixed and extended
// rebuilds the palette, the same mode only refreshes the grid, and a change between two fixed
// sizes turns the orientation. The mode is recorded even when there is no palette window.
void UpdateColorsPalette() {
  const WindowColorTable* table = CurrentColorTable();
  std::int16_t m = table ? table->colorMode : 16;
  std::int16_t p = gColorsPaletteMode;
  gColorsPaletteMode = m;
  FloatingPalette* f = ColorsPalette();
  if (!f) return;
  if (p == 0) {
    // The palette is made in the layout of 16 colours.
    if (m == kExtendedColorMode) {
      SetExtendedColorsPalette(1);
      return;
    }
    p = 16;
  }
  if ((m == kExtendedColorMode) != (p == kExtendedColorMode)) {
    if (m == kExtendedColorMode)
      SetExtendedColorsPalette(0);
    else
      SetFixedColorsPalette();
    UpdatePaletteClipRegion();
  } else if (m == p) {
    RelayoutGrid();
    InvalidatePaletteWindow(kColorsPalette);
  } else {
    // Read before ZoomPalette so that a palette that was collapsed can be collapsed again after
    // it.
    bool collapsed = f->collapsed != 0;
    f->orientation = f->orientation == 1 ? 0 : 1;
    ZoomPalette(kColorsPalette);
    if (collapsed) CollapsePalette(kColorsPalette, 0, 1);
  }
}
