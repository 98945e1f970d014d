/*
 * Lets the user edit a colour table in two dialogs, one for the system colours and one for the
 * size of the palette. Both edit the live table through gEditedColorTable, after TakeColorTable
 * has copied it whole; Cancel copies it back. On acceptance the base colours are loaded, the
 * shades built from them, the palette windows updated and the project's views redrawn, in that
 * order. The pointer is set only while a dialog is editing, and handlers test it before use.
 */
#include "tools/options/colordialogs.h"

#include <algorithm>

#include "base/dialogrunner.h"
#include "base/strings.h"
#include "base/windowservices.h"
#include "files/openproject.h"
#include "model/colors.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/user.h"
#include "toolbox/colorpicker.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "tools/options/optiondialogs.h"
#include "ui/colorpalette.h"
#include "ui/dialogclicks.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/popups.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kPasteMenu = 285;
constexpr std::int16_t kColorPaletteTitle = 279, kModelingPaletteTitle = 281, kExtendedPaletteName = 228;

// The table being edited, and the whole of it as it was at opening (for Cancel).
WindowColorTable* gEditedColorTable = nullptr;
WindowColorTable gColorTableAtOpening{};

// The current window when there is one.
std::int16_t ColorDialogWindow() {
  // The index is checked against the slot count before the record is read. Callers take -1 to mean
  // there is no project to redraw or import into.
  return gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount &&
                 gWindowRecords[gCurrentWindow].colorTable
             ? gCurrentWindow
             : -1;
}

// Everything but the palette itself comes back; the fixed colours and shades are rebuilt.
void PutColorTableBack(WindowColorTable* table, const WindowColorTable& saved) {
  // The live palette handle is carried across the copy, since the saved table holds the handle
  // from when it was taken.
  PaletteHandle palette = table->palette;
  *table = saved;
  table->palette = palette;
  LoadBaseColors(table);
  BuildColorShades(table);
}

// The table the dialog edits, kept whole for Cancel; without one the dialog ends.
bool TakeColorTable(DialogPtr d) {
  gEditedColorTable = CurrentColorTable();
  if (!gEditedColorTable) {
    // Result first, then the end of the dialog. The pointer stays null, which Finish has to allow
    // for.
    SetDialogResult(GetDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return false;
  }
  gColorTableAtOpening = *gEditedColorTable;
  return true;
}

// Every view of the project drawn again in the new colours.
void RedrawColorWindows(std::int16_t window) {
  if (window >= 0) InvalidateProjectWindows(window, -1, 3, -1);
}

}  // namespace

// Turns a radio item into its number of colours, and PaletteModeItem does the reverse. The two
// lists must stay matched; item 8, the default, stands for 4 colours.
std::int16_t PaletteModeCount(std::int16_t item) {
  switch (item) {
    case 4: return kExtendedColorMode;
    case 5: return 30;
    case 6: return 16;
    case 7: return 8;
    default: return 4;
  }
}

std::int16_t PaletteModeItem(std::int16_t count) {
  switch (count) {
    case kExtendedColorMode: return 4;
    case 30: return 5;
    case 16: return 6;
    case 8: return 7;
    default: return 8;
  }
}

// ---------------------------------------------------------------------------------------------
// System Colors

namespace {
namespace systemcolors {
constexpr std::int16_t kSwatchColumn = 4, kFirstLabel = 5, kPasteTitle = 14, kSwatches = 15;
// Index in the fixed colours for each row of the dialog, in the same order as the prompts. Row 2,
// the major grid, uses entry 10 and has its label at item 7.
constexpr std::int16_t kEntries[9] = {5, 4, 10, 9, 6, 15, 3, 2, 8};
constexpr const char* kPrompts[9] = {"Highlight Color :",  "Background Color :", "Grid Major color :",
                                     "Grid Minor Color :", "Axis Color :",       "Ghost Color :",
                                     "Boundary Color :",   "Plane Axis Color :", "Object Snap Color :"};
}  // namespace systemcolors
}  // namespace

// Either output may be null when the caller does not need it.
bool SystemColorSlot(std::int16_t number, std::int16_t* entry, const char** prompt) {
  if (number < 0 || number > 8) return false;
  if (entry) *entry = systemcolors::kEntries[number];
  if (prompt) *prompt = systemcolors::kPrompts[number];
  return true;
}

Rect SystemColorSwatch(DialogPtr dialog, std::int16_t number) {
  using namespace systemcolors;
  Rect label{}, column{}, first{};
  GetDialogItemRect(dialog, static_cast<std::int16_t>(kFirstLabel + number), &label);
  GetDialogItemRect(dialog, kSwatchColumn, &column);
  GetDialogItemRect(dialog, kFirstLabel, &first);
  // All swatches share the width between the column and the first label, less a gap of 8 and never
  // under 4. With the column at 10 and the labels at 50, the width is 32 and a swatch runs from 10
  // to 42.
  const std::int32_t width = std::max<std::int32_t>(first.left - column.left - 8, 4);
  return Rect{static_cast<std::int16_t>(label.left - 8 - width), label.top, static_cast<std::int16_t>(label.left - 8),
              label.bottom};
}

// Draws the swatches, tests a point against them, or both, so that drawing and clicking share one
// geometry. It returns the row that was hit, or -1.
std::int16_t DrawSystemColorSwatches(DialogPtr dialog, bool draw, Point point) {
  using namespace systemcolors;
  const WindowColorTable* table = gEditedColorTable;
  std::int16_t hit = -1;
  for (std::int16_t n = 0; n < 9; ++n) {
    Rect swatch = SystemColorSwatch(dialog, n), label{};
    GetDialogItemRect(dialog, static_cast<std::int16_t>(kFirstLabel + n), &label);
    auto inside = [&point](const Rect& r) {
      return point.h >= r.left && point.h < r.right && point.v >= r.top && point.v < r.bottom;
    };
    // The label counts as well as the swatch, and the first row that matches wins.
    if (hit < 0 && (inside(swatch) || inside(label))) hit = n;
    if (!draw || !table) continue;
    RGBForeColor(&table->fixedColors[kEntries[n]]);
    PaintRect(&swatch);
    // Back to black for the frame, and so that the fill colour does not carry over to the next
    // drawing.
    ForeColor(blackColor);
    FrameRect(&swatch);
  }
  return hit;
}

bool EditSystemColor(WindowColorTable* table, DialogPtr, std::int16_t number) {
  std::int16_t entry = 0;
  const char* prompt = nullptr;
  if (!table || !SystemColorSlot(number, &entry, &prompt)) return false;
  unsigned char pascal[256];
  // The picker takes a Pascal string, with its length in the first byte.
  CToPascalString(prompt, pascal);
  RGBColor chosen{};
  if (!GetColor(Point{100, 100}, pascal, &table->fixedColors[entry], &chosen)) return false;
  table->fixedColors[entry] = chosen;
  // The palette entry is changed with the table so that the two agree. The shades wait until the
  // dialog finishes.
  SetEntryColor(table->palette, entry, &chosen);
  return true;
}

namespace {
namespace systemcolors {

void DrawSwatchesAndPopup(DialogPtr d, std::int16_t) {
  // The point lies far outside the dialog, so this call only draws.
  DrawSystemColorSwatches(d, true, Point{-32000, -32000});
  DrawDialogPopup(d, 1, static_cast<std::int16_t>(gPasteColorChoice + 1), 1);
}

void Open(DialogPtr d, std::int32_t) {
  if (!TakeColorTable(d)) return;
  if (InstallDialogPopup(d, kPasteMenu, kPasteTitle, 1) == 0) FitDialogPopupWidth(d, 1);
  SetDialogUserItem(d, kSwatches, DrawSwatchesAndPopup);
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  RemoveDialogPopups(d);
  WindowColorTable* table = gEditedColorTable;
  // Cleared before the work below, which uses the local copy.
  gEditedColorTable = nullptr;
  if (table && accepted) {
    const std::int16_t window = ColorDialogWindow();
    LoadBaseColors(table);
    BuildColorShades(table);
    ApplyColorsToPaletteWindows(window);
    RedrawColorWindows(window);
  } else if (table) {
    // The paste choice is no part of the table: Cancel leaves it as chosen.
    PutColorTableBack(table, gColorTableAtOpening);
  }
  return AnswerOptionDialog(d, accepted);
}

// There is no Click callback: SystemColorsFilter handles the swatches and the pop-up.
constexpr OptionDialog kDialog = {Open, nullptr, nullptr, Finish, nullptr};
}  // namespace systemcolors
}  // namespace

std::int16_t SystemColorsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace systemcolors;
  if (event && event->what == mouseDown && gEditedColorTable) {
    std::int16_t chosen = 0;
    // The paste choice counts from 0 and the menu from 1, hence the 1 added here and taken off
    // below.
    if (ClickDialogPopup(dialog, event, 1, static_cast<std::int16_t>(gPasteColorChoice + 1), &chosen)) {
      if (chosen > 0) gPasteColorChoice = static_cast<std::int16_t>(chosen - 1);
      if (item) *item = -1;
      return 1;
    }
    GrafPtr saved = CurrentPort();
    // The event's point is in screen coordinates. The dialog must be the current port for the
    // conversion, and the earlier port is then put back.
    SetPort(dialog);
    Point where = event->where;
    GlobalToLocal(&where);
    if (saved) SetPort(saved);
    const std::int16_t number = DrawSystemColorSwatches(dialog, false, where);
    if (number >= 0) {
      if (EditSystemColor(gEditedColorTable, dialog, number)) InvalidateDialogItem(dialog, kSwatches);
      if (item) *item = -1;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR SystemColorsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(systemcolors::kDialog, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// Color Palette

namespace {
namespace colorpalette {
constexpr std::int16_t kHeading = 3, kFirstMode = 4, kLoadColors = 10;

void ShowMode(DialogPtr d) {
  ShowRadioGroup(d, kFirstMode, 5, PaletteModeItem(gEditedColorTable->colorMode) - kFirstMode);
}

void Open(DialogPtr d, std::int32_t) {
  if (!TakeColorTable(d)) return;
  const std::int16_t window = ColorDialogWindow();
  SetDialogText(d, kHeading, FieldName(window >= 0 ? kModelingPaletteTitle : kColorPaletteTitle));
  // Loading colours imports into a window's project, so it needs a window.
  SetItemActive(d, kLoadColors, window >= 0);
  ShowMode(d);
}

// A new mode is only noted in the table here; its effect on the colours in use is settled in
// Finish.
void Click(DialogPtr d, std::int16_t item) {
  WindowColorTable* table = gEditedColorTable;
  if (!table) return;
  if (item >= kFirstMode && item < kFirstMode + 5) {
    const std::int16_t count = PaletteModeCount(item);
    if (count == table->colorMode) return;
    // The warning informs only: the mode is taken whichever button closed it.
    if (count == kExtendedColorMode) WarnLowColorDepth(FieldName(kExtendedPaletteName));
    // The old button is worked out from the table, so this must come before the new mode is
    // stored.
    ChangeRadio(d, kFirstMode, PaletteModeItem(table->colorMode) - kFirstMode, item);
    table->colorMode = count;
  } else if (item == kLoadColors) {
    const std::int16_t window = ColorDialogWindow();
    if (window < 0) return;
    // A fresh copy rather than the one from opening, so that a mode already chosen in this dialog
    // survives the import.
    const WindowColorTable before = *table;
    if (ImportProjectSettings(window, 1)) {
      // Only the fixed colours are taken; mode, counts and entries stay.
      RGBColor fixed[kFixedColorCount];
      std::copy(std::begin(table->fixedColors), std::end(table->fixedColors), fixed);
      PutColorTableBack(table, before);
      std::copy(std::begin(fixed), std::end(fixed), table->fixedColors);
      // PutColorTableBack loaded the base colours from the old fixed ones, so they are loaded
      // again from the new.
      LoadBaseColors(table);
      win32::InvalidateRect(d, nullptr, win32::TRUE);
    } else {
      // Put back on failure too, in case the import had already changed part of the table.
      PutColorTableBack(table, before);
    }
    ShowMode(d);
  }
}

// Rebuilt fixed colours and shades, given to the palette windows.
void RefreshColorTable(WindowColorTable* table, std::int16_t window) {
  LoadBaseColors(table);
  BuildColorShades(table);
  ApplyColorsToPaletteWindows(window);
}

// Applies the chosen mode or restores the table. Returning 1 keeps the dialog open, so that path
// must leave gEditedColorTable set.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  WindowColorTable* table = gEditedColorTable;
  if (!table) return AnswerOptionDialog(d, accepted);
  if (!accepted) {
    PutColorTableBack(table, gColorTableAtOpening);
    gEditedColorTable = nullptr;
    return AnswerOptionDialog(d, 0);
  }
  const std::int16_t window = ColorDialogWindow();
  const std::int16_t mode = table->colorMode, oldMode = gColorTableAtOpening.colorMode;
  if (mode == oldMode) {
    RefreshColorTable(table, window);
  } else {
    // Only a smaller palette can leave objects with colours beyond its end, so only then is the
    // user asked.
    if (mode < oldMode && window >= 0 && IsColorInUse(window, 0, mode)) {
      const std::int16_t choice = ColorPrompt(2);
      // Cancel in the question keeps the dialog open with the new mode chosen.
      if (choice == 2) return 1;
      // The current colour may serve as the replacement, so it is brought into range first. Going
      // from 30 colours to 8 with colour 20 current makes it 8, and that is what ReplaceColorUses
      // receives.
      table->currentColor = std::clamp<std::int16_t>(table->currentColor, 1, mode);
      ReplaceColorUses(window, 0, choice == 1 ? -1 : table->currentColor, mode);
    }
    if (mode == kExtendedColorMode) table->colorCount = gColorTableAtOpening.colorCount;
    UpdateColorsPalette();
    // The upper bound is held at 1 or more because std::clamp requires it not to fall below the
    // lower one.
    table->currentColor = std::clamp<std::int16_t>(table->currentColor, 1, std::max<std::int16_t>(ColorsOfTable(table), 1));
    RefreshColorTable(table, window);
    if (window >= 0) SetProjectModified(&gWindowRecords[window]);
  }
  RefreshColorTable(table, window);
  RedrawColorWindows(window);
  // Cleared last, once the table has been refreshed and the views invalidated.
  gEditedColorTable = nullptr;
  return AnswerOptionDialog(d, 1);
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, nullptr};
}  // namespace colorpalette
}  // namespace

win32::INT_PTR ColorPaletteDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(colorpalette::kDialog, d, m, w, l);
}
