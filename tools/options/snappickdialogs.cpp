#include "tools/options/snappickdialogs.h"

#include "input/picking.h"
#include "shell/dialogrunner.h"
#include "toolbox/dialogs.h"
#include "tools/edit/curveeditor.h"
#include "tools/edit/topodelete.h"
#include "tools/options/optiondialogs.h"

std::uint8_t gPickInsideBoundaries = 0;
std::uint8_t gBeepOnDeselect = 1;
std::uint8_t gTrimSplitStitchMode = 0;

namespace {

// What RunDialog answers: 1 after OK, 0 after Cancel.
std::int16_t AnswerSnapPickDialog(DialogPtr d, std::int16_t accepted) {
  SetDialogResult(GetDialogLevel(d), accepted ? 1 : 0);
  return 0;
}

// Pick Options: item 5 is Clicking On Edges (0), item 6 Clicking Inside Boundaries (1).
constexpr std::int16_t kPickEdges = 5, kPickBeep = 7, kPickFrame = 9;

constexpr OptionDialog kPickOptions = {
    [](DialogPtr d, std::int32_t) {
      ShowRadioGroup(d, kPickEdges, 2, gPickInsideBoundaries);
      ShowCheckBox(d, kPickBeep, gBeepOnDeselect);
      ShowRadioGroup(d, kPickFrame, 2, gAreaPickLasso);
      SaveOption(d, gPickInsideBoundaries);
      SaveOption(d, gBeepOnDeselect);
      SaveOption(d, gAreaPickLasso);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item == kPickEdges || item == kPickEdges + 1) ClickRadio(d, kPickEdges, item, gPickInsideBoundaries);
      if (item == kPickBeep) ToggleOption(d, item, gBeepOnDeselect);
      if (item == kPickFrame || item == kPickFrame + 1) ClickRadio(d, kPickFrame, item, gAreaPickLasso);
    },
    AnswerSnapPickDialog, nullptr};

constexpr std::int16_t kDirectionsFirst = 4;
constexpr OptionDialog kObjectDirections = {
    [](DialogPtr d, std::int32_t) {
      ShowRadioGroup(d, kDirectionsFirst, 4, gObjectDirectionsMode);
      SaveOption(d, gObjectDirectionsMode);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item >= kDirectionsFirst && item < kDirectionsFirst + 4) ClickRadio(d, kDirectionsFirst, item, gObjectDirectionsMode);
    },
    AnswerSnapPickDialog, nullptr};

// Delete Options: a radio pair per row from item 11; the column headings set every row.
constexpr std::int16_t kDeleteRowsFirst = 11, kGeometryHeadings = 7, kTopologyHeadings = 9;

void ShowDeleteRows(DialogPtr d) {
  for (std::int16_t row = 0; row < 3; ++row)
    ShowRadioGroup(d, static_cast<std::int16_t>(kDeleteRowsFirst + 2 * row), 2, gDeleteModes[row]);
}

constexpr OptionDialog kDeleteOptions = {
    [](DialogPtr d, std::int32_t) {
      ShowDeleteRows(d);
      SaveOption(d, gDeleteModes);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item >= kDeleteRowsFirst && item < kDeleteRowsFirst + 6) {
        const int row = (item - kDeleteRowsFirst) / 2;
        ClickRadio(d, static_cast<std::int16_t>(kDeleteRowsFirst + 2 * row), item, gDeleteModes[row]);
      } else if (item >= kGeometryHeadings && item < kTopologyHeadings + 2) {
        const std::uint8_t mode = item >= kTopologyHeadings ? 1 : 0;
        for (std::uint8_t& m : gDeleteModes) m = mode;
        ShowDeleteRows(d);
      }
    },
    AnswerSnapPickDialog, nullptr};

constexpr std::int16_t kPointTypeFirst = 4;
constexpr OptionDialog kPointType = {
    [](DialogPtr d, std::int32_t) {
      if (gPointTypeChoice < 0 || gPointTypeChoice > 3) gPointTypeChoice = 0;
      ShowRadioGroup(d, kPointTypeFirst, 4, gPointTypeChoice);
      SaveOption(d, gPointTypeChoice);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item >= kPointTypeFirst && item < kPointTypeFirst + 4) ClickRadio(d, kPointTypeFirst, item, gPointTypeChoice);
    },
    AnswerSnapPickDialog, nullptr};

}  // namespace

win32::INT_PTR PickOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kPickOptions, d, m, w, l);
}
win32::INT_PTR ObjectDirectionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kObjectDirections, d, m, w, l);
}
win32::INT_PTR DeleteOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kDeleteOptions, d, m, w, l);
}
win32::INT_PTR PointTypeDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kPointType, d, m, w, l);
}
