/*
 * Runs six option dialogs: picking, object directions, deleting, point type, mesh moving, and
 * trimming, splitting or stitching. Each is described by a constant OptionDialog table of
 * handlers, and the procedures at the end hand that table to RunOptionDialog. The open handler
 * shows the current settings and passes them to SaveOption before a click can alter them. Clicks
 * and field checks then write straight into the global settings, and the closing step goes through
 * AnswerOptionDialog. The trim and stitch dialog differs: it edits its own pair of choices and
 * turns them into the tool mode only when accepted.
 */
#include "tools/options/snappickdialogs.h"

#include "base/dialogrunner.h"
#include "input/picking.h"
#include "toolbox/dialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"

// One entry per row of Delete Options: 0 selects the first button of the row's pair, 1 the second.
std::uint8_t gDeleteModes[3] = {0, 0, 0};
std::int16_t gPointTypeChoice = 0;
std::uint8_t gMoveMeshSpare = 0;

namespace {

// Pick Options: item 5 is Clicking On Edges (0), item 6 Clicking Inside Boundaries (1).
constexpr std::int16_t kPickEdges = 5, kPickBeep = 7, kPickFrame = 9;

constexpr std::int16_t kPickIcon = 11, kPickIconId = 203;
// The four icon items 8 to 11 map to consecutive icon ids, so item 10 draws icon 400 + 10 - 8 =
// 402. Items and ids must stay in the same order.
constexpr std::int16_t kPointTypeIcons = 8, kPointTypeIconId = 400;

void DrawPickIcon(DialogPtr d, std::int16_t item) { PlotItemIcon(d, item, kPickIconId, 32); }
void DrawPointTypeIcon(DialogPtr d, std::int16_t item) {
  PlotItemIcon(d, item, static_cast<std::int16_t>(kPointTypeIconId + item - kPointTypeIcons), 16);
}

// There are no edit fields here, so both the check handler and the field list are null.
constexpr OptionDialog kPickOptions = {
    [](DialogPtr d, std::int32_t) {
      SetDialogUserItem(d, kPickIcon, DrawPickIcon);
      ShowRadioGroup(d, kPickEdges, 2, gPickFaceMethod);
      ShowCheckBox(d, kPickBeep, gBeepWhenDeselecting);
      ShowRadioGroup(d, kPickFrame, 2, gAreaPickLasso);
      SaveOption(d, gPickFaceMethod);
      SaveOption(d, gBeepWhenDeselecting);
      SaveOption(d, gAreaPickLasso);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      // A radio group is addressed by its first item, and the setting is the offset from it: item
      // 5 gives 0, item 6 gives 1.
      if (item == kPickEdges || item == kPickEdges + 1) ClickRadio(d, kPickEdges, item, gPickFaceMethod);
      if (item == kPickBeep) ToggleOption(d, item, gBeepWhenDeselecting);
      if (item == kPickFrame || item == kPickFrame + 1) ClickRadio(d, kPickFrame, item, gAreaPickLasso);
    },
    AnswerOptionDialog, nullptr};

constexpr std::int16_t kDirectionsFirst = 4;
constexpr OptionDialog kObjectDirections = {
    [](DialogPtr d, std::int32_t) {
      ShowRadioGroup(d, kDirectionsFirst, 4, gObjectDirectionsMode);
      SaveOption(d, gObjectDirectionsMode);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      // Items 4 to 7 stand for modes 0 to 3; other items are ignored.
      if (item >= kDirectionsFirst && item < kDirectionsFirst + 4) ClickRadio(d, kDirectionsFirst, item, gObjectDirectionsMode);
    },
    AnswerOptionDialog, nullptr};

// Delete Options: a radio pair per row from item 11; the column headings set every row.
constexpr std::int16_t kDeleteRowsFirst = 11, kGeometryHeadings = 7, kTopologyHeadings = 9;

// Redraws all three pairs from gDeleteModes. The pairs start at items 11, 13 and 15. Both opening
// and a click on a heading use it, since a heading changes several rows at once.
void ShowDeleteRows(DialogPtr d) {
  for (std::int16_t row = 0; row < 3; ++row)
    ShowRadioGroup(d, static_cast<std::int16_t>(kDeleteRowsFirst + 2 * row), 2, gDeleteModes[row]);
}

constexpr OptionDialog kDeleteOptions = {
    [](DialogPtr d, std::int32_t) {
      ShowDeleteRows(d);
      // The array goes in whole, so one call covers all three rows.
      SaveOption(d, gDeleteModes);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item >= kDeleteRowsFirst && item < kDeleteRowsFirst + 6) {
        // Integer division finds the row from either button of a pair: item 14 gives (14 - 11) / 2
        // = 1, whose pair starts at 11 + 2 * 1 = 13.
        const int row = (item - kDeleteRowsFirst) / 2;
        ClickRadio(d, static_cast<std::int16_t>(kDeleteRowsFirst + 2 * row), item, gDeleteModes[row]);
      } else if (item >= kGeometryHeadings && item < kTopologyHeadings + 2) {
        // Items 7 and 8 set every row to 0, items 9 and 10 set every row to 1.
        const std::uint8_t mode = item >= kTopologyHeadings ? 1 : 0;
        for (std::uint8_t& m : gDeleteModes) m = mode;
        ShowDeleteRows(d);
      }
    },
    AnswerOptionDialog, nullptr};

constexpr std::int16_t kPointTypeFirst = 4;
constexpr OptionDialog kPointType = {
    [](DialogPtr d, std::int32_t) {
      // A value outside the four buttons falls back to the first one. This comes before showing
      // and saving, so both see a valid choice.
      if (gPointTypeChoice < 0 || gPointTypeChoice > 3) gPointTypeChoice = 0;
      for (std::int16_t i = 0; i < 4; ++i) SetDialogUserItem(d, static_cast<std::int16_t>(kPointTypeIcons + i), DrawPointTypeIcon);
      ShowRadioGroup(d, kPointTypeFirst, 4, gPointTypeChoice);
      SaveOption(d, gPointTypeChoice);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item >= kPointTypeFirst && item < kPointTypeFirst + 4) ClickRadio(d, kPointTypeFirst, item, gPointTypeChoice);
    },
    AnswerOptionDialog, nullptr};

// Move Mesh Options.
namespace movemesh {
constexpr std::int16_t kRelative = 5, kType = 8, kShape = 11, kSpare = 14, kSides = 16, kPoints = 17;
constexpr std::int16_t kDisturb = 20, kMin = 22, kMax = 23, kMovedOnly = 25, kInterface = 28, kFrontFaces = 31;
constexpr std::int16_t kSidesName = 94, kDisturbName = 95;
// The edit fields of the dialog; the 0 ends the list, so it can't be used as a field's item
// number.
constexpr std::int16_t kFields[] = {kSides, kMin, kMax, 0};

// Enables the items that depend on another choice: kSpare needs a shape other than the first,
// kMovedOnly needs the disturbance bit. Call it after anything that changes either setting.
void ShowActive(DialogPtr d) {
  SetItemActive(d, kSpare, gMoveMeshShape != 0);
  SetItemActive(d, kMovedOnly, (gMoveMeshDisturbance & 1) != 0);
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kRelative, 2, gMoveMeshRelativeTo);
  ShowRadioGroup(d, kType, 2, gMoveMeshType);
  ShowRadioGroup(d, kShape, 3, gMoveMeshShape);
  ShowCheckBox(d, kSpare, gMoveMeshSpare);
  ShowInteger(d, kSides, gMoveMeshSides);
  ShowRadioGroup(d, kPoints, 3, gMoveMeshPoints);
  // Two check boxes share gMoveMeshDisturbance: bit 1 is the disturbance itself, bit 2 the
  // moved-only choice.
  ShowCheckBox(d, kDisturb, gMoveMeshDisturbance & 1);
  ShowLength(d, kMin, gMoveMeshDisturbMin);
  ShowLength(d, kMax, gMoveMeshDisturbMax);
  ShowCheckBox(d, kMovedOnly, gMoveMeshDisturbance & 2);
  ShowRadioGroup(d, kInterface, 2, gMoveMeshInterface);
  // The box shows the opposite of the stored flag: it is checked when gMoveMeshAllFaces is 0.
  ShowCheckBox(d, kFrontFaces, gMoveMeshAllFaces == 0);
  ShowActive(d);
  SaveOption(d, gMoveMeshRelativeTo);
  SaveOption(d, gMoveMeshType);
  SaveOption(d, gMoveMeshShape);
  SaveOption(d, gMoveMeshSpare);
  SaveOption(d, gMoveMeshSides);
  SaveOption(d, gMoveMeshPoints);
  SaveOption(d, gMoveMeshDisturbance);
  SaveOption(d, gMoveMeshDisturbMin);
  SaveOption(d, gMoveMeshDisturbMax);
  SaveOption(d, gMoveMeshInterface);
  SaveOption(d, gMoveMeshAllFaces);
  SetFocusedField(d, kSides);
}

// Answers 1 when the field can't be accepted. On success the stored value is written back to the
// field, so the text matches what was actually read.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field == kSides) {
    if (ReadIntegerField(d, field, &gMoveMeshSides, FieldName(kSidesName), 3, 32767)) return 1;
    ShowInteger(d, field, gMoveMeshSides);
  } else if (field == kMin || field == kMax) {
    // Both disturbance fields share one path and one name for messages; the reference picks which
    // setting receives the value.
    double& v = field == kMin ? gMoveMeshDisturbMin : gMoveMeshDisturbMax;
    if (ReadLengthField(d, field, &v, FieldName(kDisturbName), false)) return 1;
    ShowLength(d, field, v);
  }
  return 0;
}

// The item ranges don't overlap, so at most one of these branches changes a setting per click.
void Click(DialogPtr d, std::int16_t item) {
  if (item >= kRelative && item < kRelative + 2) ClickRadio(d, kRelative, item, gMoveMeshRelativeTo);
  if (item >= kType && item < kType + 2) ClickRadio(d, kType, item, gMoveMeshType);
  if (item >= kShape && item < kShape + 3) ClickRadio(d, kShape, item, gMoveMeshShape);
  if (item >= kPoints && item < kPoints + 3) ClickRadio(d, kPoints, item, gMoveMeshPoints);
  if (item >= kInterface && item < kInterface + 2) ClickRadio(d, kInterface, item, gMoveMeshInterface);
  if (item == kSpare) ToggleOption(d, item, gMoveMeshSpare);
  if (item == kDisturb || item == kMovedOnly) {
    const std::uint8_t bit = item == kDisturb ? 1 : 2;
    // Flipping a single bit keeps the other choice: with both set, 3, turning the disturbance off
    // leaves 2, so moved-only is remembered while its box is inactive.
    gMoveMeshDisturbance = static_cast<std::uint8_t>(gMoveMeshDisturbance ^ bit);
    ShowCheckBox(d, item, gMoveMeshDisturbance & bit);
  }
  if (item == kFrontFaces) {
    gMoveMeshAllFaces = gMoveMeshAllFaces ? 0 : 1;
    ShowCheckBox(d, item, gMoveMeshAllFaces == 0);
  }
  // Runs after every click because the shape or the disturbance bit may just have changed.
  ShowActive(d);
}

constexpr OptionDialog kDialog = {Open, Check, Click, AnswerOptionDialog, kFields};
}  // namespace movemesh

// Trim, Split && Stitch Options. The dialog's own main choice (0 Trim/Split, 1 Derive
// Line Of Intersection, 2 Stitch) and grid cell start unset and are taken from the
// tool mode the first time it opens.
std::int8_t gTrimSplitMainChoice = -1;
std::int8_t gTrimSplitGridCell = -1;

namespace trimsplit {
constexpr std::int16_t kMainFirst = 4, kGridFirst = 7, kStatus = 22, kDistance = 25, kPoints = 26, kRound = 27,
                       kRoundBox = 30;
constexpr std::int32_t kStatusOfObjects = 5051;
constexpr std::int16_t kFields[] = {kDistance, kPoints, 0};

// Folds the two choices into one tool mode: Trim/Split gives the grid cell itself, 0 to 8, while
// main choices 1 and 2 give 9 and 10. Both choices must be set first, as the unset value -1 would
// come out as 7.
std::uint8_t Mode() {
  return static_cast<std::uint8_t>(gTrimSplitMainChoice ? gTrimSplitMainChoice + 8 : gTrimSplitGridCell);
}
// True for mode 10, plain Stitch, and for every third grid cell: 2, 5 and 8. Only these modes make
// the Round option available.
bool Stitches(std::uint8_t mode) { return mode == 2 || mode == 5 || mode == 8 || mode == 10; }

void ShowChoices(DialogPtr d) {
  ShowRadioGroup(d, kMainFirst, 3, gTrimSplitMainChoice);
  // The grid's cell shows checked only while Trim/Split is the main choice.
  ShowRadioGroup(d, kGridFirst, 9, gTrimSplitMainChoice == 0 ? gTrimSplitGridCell : -1);
}

// Round and its fields by the mode and the flag; the focus goes to Distance when the
// fields open and leaves them when they close.
void ShowRounding(DialogPtr d) {
  const bool stitches = Stitches(Mode());
  const bool open = stitches && gStitchRoundOption;
  SetItemActive(d, kRound, stitches);
  SetFieldEditable(d, kDistance, open);
  SetFieldEditable(d, kPoints, open);
  const std::int16_t focused = FocusedField(d);
  // If the user is already in one of the two fields the focus stays put, so clicking another
  // stitching choice doesn't pull it from Points to Distance.
  if (open && focused != kDistance && focused != kPoints) {
    SetFocusedField(d, kDistance);
    FocusField(d, kDistance);
  } else if (!open && focused) {
    SetFocusedField(d, 0);
    FocusField(d, 0);
  }
}

void DrawRoundBox(DialogPtr d, std::int16_t item) { DrawDialogGroupBox(d, item, kRound); }

void Open(DialogPtr d, std::int32_t) {
  // The choices follow the tool mode, which the settings files may have changed since the
  // dialog last ran; a grid cell stays remembered under the other main choices.
  const std::uint8_t mode = gTrimSplitStitchMode <= 10 ? gTrimSplitStitchMode : 0;
  // Tested before Mode() is used below, because unset or out-of-range choices would yield a
  // meaningless mode.
  const bool known = gTrimSplitMainChoice >= 0 && gTrimSplitGridCell >= 0 && gTrimSplitMainChoice <= 2 &&
                     gTrimSplitGridCell <= 8;
  // Choices that already give the tool mode are left alone. Otherwise mode 4 becomes Trim/Split
  // with cell 4, and mode 10 becomes main choice 2 with the cell kept, or cell 0 if nothing valid
  // was remembered.
  if (!known || Mode() != mode) {
    gTrimSplitMainChoice = static_cast<std::int8_t>(mode >= 9 ? mode - 8 : 0);
    if (!known || mode < 9) gTrimSplitGridCell = static_cast<std::int8_t>(mode >= 9 ? 0 : mode);
  }
  SetDialogUserItem(d, kRoundBox, DrawRoundBox);
  ShowChoices(d);
  ShowLength(d, kDistance, gStitchRoundDistance);
  ShowInteger(d, kPoints, gStitchRoundPoints);
  ShowCheckBox(d, kRound, gStitchRoundOption);
  SaveOption(d, gStitchRoundDistance);
  SaveOption(d, gStitchRoundPoints);
  SaveOption(d, gTrimSplitMainChoice);
  SaveOption(d, gTrimSplitGridCell);
  SaveOption(d, gStitchRoundOption);
  // Same rule as in ShowRounding: the fields open only when the mode stitches and Round is
  // checked. Here the focused field is merely recorded, with 0 for none.
  const bool open = Stitches(Mode()) && gStitchRoundOption;
  SetFocusedField(d, open ? kDistance : 0);
  SetItemActive(d, kRound, Stitches(Mode()));
  SetFieldEditable(d, kDistance, open);
  SetFieldEditable(d, kPoints, open);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field != kDistance && field != kPoints) return 0;
  return CheckRoundingFields(d, field, kDistance, &gStitchRoundPoints, &gStitchRoundDistance);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kMainFirst && item < kMainFirst + 3) {
    gTrimSplitMainChoice = static_cast<std::int8_t>(item - kMainFirst);
    ShowChoices(d);
  } else if (item >= kGridFirst && item < kGridFirst + 9) {
    gTrimSplitGridCell = static_cast<std::int8_t>(item - kGridFirst);
    // Picking a grid cell also selects Trim/Split, since the cell counts only under that main
    // choice.
    gTrimSplitMainChoice = 0;
    ShowChoices(d);
  } else if (item == kRound) {
    ToggleOption(d, item, gStitchRoundOption);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjects);
  }
  // Any click may have changed the mode or the Round flag, so the dependent items are brought up
  // to date each time.
  ShowRounding(d);
}

// The tool mode is written only on acceptance; until then clicks touch just the dialog's own two
// choices, and a cancelled dialog leaves the mode as it was.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (accepted) gTrimSplitStitchMode = Mode();
  return AnswerOptionDialog(d, accepted);
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace trimsplit

}  // namespace

// This and the procedures below only bind a table to the shared RunOptionDialog, whose result goes
// back to Windows unchanged. A new dialog needs its own table and such a procedure.
win32::INT_PTR MoveMeshOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(movemesh::kDialog, d, m, w, l);
}
win32::INT_PTR TrimSplitStitchDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(trimsplit::kDialog, d, m, w, l);
}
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
