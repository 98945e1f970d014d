/*
 * Runs the Quick Paint options dialog through a table of callbacks handed to RunOptionDialog.
 * Opening records the current window's slot and its options byte, and a click on a known item
 * changes bits directly in the window or project data, then shows the controls again from there.
 * On acceptance the finish step compares the byte with the one recorded at opening to decide
 * whether to redraw, and may hand the options to the other windows linked to this one.
 */
#include "display/optiondialogs.h"

#include <cstdint>

#include "display/quickpaint.h"
#include "model/windows.h"
#include "shell/docwindows.h"
#include "tools/options/optiondialogs.h"
#include "views/redraw.h"

namespace {

constexpr std::int16_t kQuickColourItem = 4;
constexpr std::int16_t kQuickTransparentItem = 5;
constexpr std::int16_t kQuickEdgesItem = 6;
constexpr std::int16_t kQuickNormalItem = 8;
constexpr std::int16_t kQuickBetterItem = 9;
constexpr std::int16_t kQuickShadowsItem = 10;
constexpr std::int16_t kQuickAllWindowsItem = 11;

struct QuickPaintOptionsEdit {
  // The slot is held from opening to finish, so clicks keep editing that window even if
  // gCurrentWindow changes.
  std::int16_t window = -1;
  std::uint8_t before = 0;
};
QuickPaintOptionsEdit gQuickPaintEdit;

// The windows form a ring: one that is alone names itself as next.
bool QuickPaintHasOtherWindows(std::int16_t slot) { return gWindowRecords[slot].nextWindow != slot; }

void ShowQuickPaintOptions(DialogPtr d) {
  const WindowRecord& w = gWindowRecords[gQuickPaintEdit.window];
  const std::uint8_t b = w.quickPaintOptions;
  ShowCheckBox(d, kQuickColourItem, b & kQuickShowColor);
  ShowCheckBox(d, kQuickTransparentItem, b & kQuickTransparentSolid);
  ShowCheckBox(d, kQuickEdgesItem, b & kQuickShowEdges);
  ShowCheckBox(d, kQuickShadowsItem, b & kQuickShadows);
  ShowRadioGroup(d, kQuickNormalItem, 2, (b & kQuickBetter) ? 1 : 0);
  // Without colour PaintQuickPaintScene draws the edges whatever this bit says, so the box is
  // active just while colour is on.
  SetItemActive(d, kQuickEdgesItem, (b & kQuickShowColor) != 0);
  const std::int32_t flags = w.project.projectFlags ? *w.project.projectFlags : 0;
  ShowCheckBox(d, kQuickAllWindowsItem, flags & kQuickPaintAllWindows);
  SetItemActive(d, kQuickAllWindowsItem, QuickPaintHasOtherWindows(gQuickPaintEdit.window));
}

void OpenQuickPaintOptions(DialogPtr d, std::int32_t) {
  gQuickPaintEdit.window = gCurrentWindow;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  gQuickPaintEdit.before = w.quickPaintOptions;
  SaveOption(d, w.quickPaintOptions);
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  ShowQuickPaintOptions(d);
}

void ClickQuickPaintOptions(DialogPtr d, std::int16_t item) {
  WindowRecord& w = gWindowRecords[gQuickPaintEdit.window];
  std::uint8_t& b = w.quickPaintOptions;
  switch (item) {
    case kQuickColourItem: b ^= kQuickShowColor; break;
    case kQuickTransparentItem: b ^= kQuickTransparentSolid; break;
    case kQuickEdgesItem: b ^= kQuickShowEdges; break;
    case kQuickShadowsItem: b ^= kQuickShadows; break;
    case kQuickNormalItem: b = static_cast<std::uint8_t>(b & ~kQuickBetter); break;
    case kQuickBetterItem: b |= kQuickBetter; break;
    case kQuickAllWindowsItem:
      if (w.project.projectFlags) *w.project.projectFlags ^= kQuickPaintAllWindows;
      break;
    default: return;
  }
  ShowQuickPaintOptions(d);
}

std::int16_t FinishQuickPaintOptions(DialogPtr, std::int16_t accepted) {
  if (!accepted) return 0;
  const std::int16_t slot = gQuickPaintEdit.window;
  WindowRecord& w = gWindowRecords[slot];
  // Flipping a box twice gives the old byte back, and then nothing is redrawn or marked modified
  // here.
  if (w.quickPaintOptions != gQuickPaintEdit.before) {
    w.recomputeDisplay = 1;
    if (w.window) InvalidateWindowDrawing(slot);
    SetProjectModified(&w);
  }
  // This stands outside the change test, so ticking the all-windows box alone still passes the
  // options on.
  if (w.project.projectFlags && (*w.project.projectFlags & kQuickPaintAllWindows) && QuickPaintHasOtherWindows(slot)) {
    // The setting is named by its byte offset within WindowRecord and its size.
    const auto base = reinterpret_cast<std::uintptr_t>(&w);
    PropagateWindowSetting(slot, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.quickPaintOptions) - base),
                           sizeof w.quickPaintOptions, 1);
  }
  return 0;
}

constexpr OptionDialog kQuickPaintOptions = {OpenQuickPaintOptions, nullptr, ClickQuickPaintOptions,
                                             FinishQuickPaintOptions, nullptr};

}  // namespace

win32::INT_PTR QuickPaintOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kQuickPaintOptions, dialog, message, wParam, lParam);
}
