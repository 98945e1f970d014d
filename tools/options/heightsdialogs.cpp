/*
 * Runs the dialogs that edit the list of drawing heights, enter one custom height and set the
 * input options, and creates the message log's text field. A height list is a plain array kept in
 * descending order, with the index of its last entry beside it, so an empty list has last at -1.
 * The heights dialog edits the live list of the current unit system directly: Open takes a copy,
 * Close either keeps the edits or puts the copy back, and gState carries the copy and the selected
 * row between messages. The custom height dialog touches the list only on its Add button. The
 * input options are a table of callbacks handed to RunOptionDialog, which work on the global
 * settings themselves.
 */
#include "tools/options/heightsdialogs.h"

#include <cmath>
#include <cstring>

#include "base/appsettings.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "files/supportfiles.h"
#include "model/windows.h"
#include "platform/win32/controls.h"
#include "platform/win32/user.h"
#include "toolbox/dialogending.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/namedialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogclicks.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

namespace {

constexpr std::int16_t kField = 4;
constexpr std::int16_t kAdd = 5;
constexpr std::int16_t kRemove = 6;
constexpr std::int16_t kList = 7;
constexpr std::int16_t kSave = 8;
constexpr std::int16_t kLoad = 9;
// So small a tolerance that heights of ordinary size match only when exactly equal: neighbouring
// doubles near 1.0 already differ by about 1e-16.
constexpr double kSameHeight = 1.1754944e-38;

void Finish(win32::HWND dialog, std::int16_t item) { EndDialogWithResult(dialog, item, item == ok ? 1 : 0); }

// Scans the whole list, so it does not depend on the order. An empty list, with last at -1,
// contains nothing.
bool Contains(const HeightList& list, double height) {
  for (std::int16_t i = 0; i <= list.last; ++i)
    if (std::fabs(list.values[i] - height) < kSameHeight) return true;
  return false;
}

// Before the first entry smaller than the height (at the end when none is); -1 when full.
std::int16_t InsertHeight(HeightList& list, double height) {
  // last is an index, so last + 1 is the number of heights held and must stay below
  // kHeightListSize for one more to fit.
  if (!list.values || list.last + 1 >= kHeightListSize) return -1;
  std::int16_t at = 0;
  while (at <= list.last && list.values[at] >= height) ++at;
  // Opens a gap by moving the tail up one place; memmove is needed because the ranges overlap.
  // Inserting 20 into 30, 20, 10 (last 2) passes the equal entry, gives at = 2 and moves one
  // value, leaving 30, 20, 20, 10. Duplicates are not refused here, so callers test Contains
  // first.
  std::memmove(&list.values[at + 1], &list.values[at], sizeof(double) * static_cast<std::size_t>(list.last + 1 - at));
  list.values[at] = height;
  ++list.last;
  return at;
}

void RemoveHeight(HeightList& list, std::int16_t at) {
  // Also covers the empty list and the row number -1 that stands for no selection.
  if (at < 0 || at > list.last) return;
  // Closes the gap over the removed entry. With last 2 and at 1, one value moves down; with at
  // equal to last, nothing moves.
  std::memmove(&list.values[at], &list.values[at + 1], sizeof(double) * static_cast<std::size_t>(list.last - at));
  --list.last;
}

// Reads field 4 as a length (any value); 0 when it passed.
std::int16_t ReadHeight(DialogPtr d, const char* name, double* height) {
  return GetDialogLengthInRange(d, kField, height, name, 0.0, 0.0, kValueLength, 0);
}

// The same for a height that is taken: zero builds flat objects and is refused.
std::int16_t ReadTakenHeight(DialogPtr d, const char* name, double* height) {
  // Reads into a local copy, so the caller's height changes only after both checks have passed.
  // Callers take any non-zero answer as a refusal and stop.
  double value = *height;
  if (const std::int16_t bad = ReadHeight(d, name, &value)) return bad;
  if (const std::int16_t bad = RefuseZeroLength(d, kField, value, name)) return bad;
  *height = value;
  return kFieldStored;
}

}  // namespace

HeightList& CurrentHeightList() {
  // With no current unit format the list at index 0, the non-metric one, is used.
  return gHeightLists[gCurrentUnitFormat && gCurrentUnitFormat->unitType == kMetricUnits ? 1 : 0];
}

void SortHeightsDescending(double* heights, std::int16_t last) {
  // After pass i, heights[i] holds the largest value from i onwards. last is an index, not a
  // count, so 0 or -1 leaves the array alone. InsertHeight relies on this descending order.
  for (std::int16_t i = 0; i < last; ++i)
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= last; ++j)
      if (heights[j] > heights[i]) {
        const double t = heights[i];
        heights[i] = heights[j];
        heights[j] = t;
      }
}

std::int16_t UpdateAddHeightButton(DialogPtr dialog) {
  double height = 0;
  const std::int16_t failed = ReadHeight(dialog, FieldName(1), &height);
  if (failed) return failed;
  const HeightList& list = CurrentHeightList();
  // last <= kHeightListSize - 2 is the same room test as in InsertHeight, written the other way
  // round. Zero is not refused while typing; ReadTakenHeight does that on the click.
  SetItemActive(dialog, kAdd, list.last <= kHeightListSize - 2 && !Contains(list, height));
  return 0;
}

void CreateMessageLog() {
  // A second call keeps the existing field and its text.
  if (gMessageLog) return;
  GrafPtr saved = CurrentPort();
  // The record is created and styled with the frame window as current port; the caller's port is
  // put back at the end, even when TENew fails.
  if (gFrameWindow) SetPort(gFrameWindow);
  Rect view{0, 0, 200, 200};
  gMessageLog = TENew(&view, &view);
  if (gMessageLog) {
    // The program's default text font and size, read at start-up.
    if (gPaletteTextSize > 0) SetFieldTextStyle(gMessageLog, gPaletteFont, 0, gPaletteTextSize);
    const Rect none{0, 0, 0, 0};
    TESetViewRect(gMessageLog, &none);
    TEDeactivate(gMessageLog);
    TESetOwnerWindow(gMessageLog, kParkField);
  }
  SetPort(saved);
}

// ---------------------------------------------------------------------------------------------
// Heights Menu

namespace heights {

// What the heights dialog keeps between messages. copy and copyLast hold the list as it was on
// opening, and a non-null copy also marks that Close still has work to do. selected is the row
// whose height is being edited, or -1 for none. There is one such state, so one heights dialog can
// be open at a time.
struct State {
  double* copy = nullptr;
  std::int16_t copyLast = -1;
  std::int16_t selected = -1;
};
State gState;

win32::HWND List(DialogPtr d) { return win32::GetDlgItem(d, kList); }

void FillRows(DialogPtr d) {
  const HeightList& list = CurrentHeightList();
  win32::SendMessageA(List(d), win32::LB_RESETCONTENT, 0, 0);
  // Rows are added in list order because the other functions use a row number as an index into
  // values.
  for (std::int16_t i = 0; i <= list.last; ++i) {
    char text[kUnitTextSize];
    FormatLength(list.values[i], text, 0);
    win32::SendMessageA(List(d), win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(text));
  }
  // With selected at -1 this message clears the list box selection, so callers set gState.selected
  // before refilling.
  win32::SendMessageA(List(d), win32::LB_SETCURSEL, static_cast<win32::WPARAM>(gState.selected), 0);
}

void UpdateRemove(DialogPtr d) {
  // last > 0 means at least two heights: the final one cannot be removed.
  SetItemActive(d, kRemove, gState.selected >= 0 && CurrentHeightList().last > 0);
}

void Select(DialogPtr d, std::int16_t row) {
  // Windows sends no selection notification for LB_SETCURSEL, so this does not lead back into
  // SelectionChanged. Row -1 clears the selection and leaves the field's text as it is.
  gState.selected = row;
  win32::SendMessageA(List(d), win32::LB_SETCURSEL, static_cast<win32::WPARAM>(row), 0);
  if (row >= 0) {
    ShowLength(d, kField, CurrentHeightList().values[row]);
    SelIText(d, kField, 0, 32767);
  }
  UpdateRemove(d);
}

void Open(DialogPtr d) {
  // Cleared first, so the early exits below leave no copy behind and WM_DESTROY finds nothing to
  // restore.
  gState = State{};
  HeightList& list = CurrentHeightList();
  if (!list.values) {
    Finish(d, cancel);
    return;
  }
  gState.copyLast = list.last;
  gState.copy = reinterpret_cast<double*>(NewPtr(static_cast<std::int32_t>(sizeof(double) * (list.last + 1))));
  if (!gState.copy) {
    ReportMemoryError(-1, -1);
    Finish(d, cancel);
    return;
  }
  // Copies last + 1 values, for example three doubles or 24 bytes when last is 2. The copy must
  // exist before any edit, since Add, Remove and the file load change the live list.
  if (list.last >= 0) std::memcpy(gState.copy, list.values, sizeof(double) * static_cast<std::size_t>(list.last + 1));
  FillRows(d);
  SetItemActive(d, kAdd, false);
  UpdateRemove(d);
}

void Close(DialogPtr d, bool accepted) {
  HeightList& list = CurrentHeightList();
  if (accepted) {
    // The current height must be one the edited list still holds, so it moves to the nearest
    // entry. With 30, 20, 10 and a current height of 24 the distances are 6, 4 and 14, so 20 is
    // chosen; on a tie the lower index stays. An empty list leaves it unchanged.
    if (list.last > 0) {
      std::int16_t nearest = 0;
      for (std::int16_t i = 1; i <= list.last; ++i)
        if (std::fabs(list.values[i] - gCurrentHeight) < std::fabs(list.values[nearest] - gCurrentHeight)) nearest = i;
      gCurrentHeight = list.values[nearest];
    } else if (list.last == 0) {
      gCurrentHeight = list.values[0];
    }
    if (auto fn = gMenuUpdates->rebuildHeightsMenu) fn();
  } else if (gState.copy) {
    // Undoes every edit, including a list loaded from file. The list was looked up afresh above,
    // so this relies on the unit system not changing while the dialog is open.
    if (gState.copyLast >= 0) std::memcpy(list.values, gState.copy, sizeof(double) * static_cast<std::size_t>(gState.copyLast + 1));
    list.last = gState.copyLast;
  }
  if (gState.copy) DisposePtr(reinterpret_cast<Ptr>(gState.copy));
  // Clearing the state before ending the dialog keeps the WM_DESTROY that follows from closing a
  // second time.
  gState = State{};
  Finish(d, accepted ? ok : cancel);
}

void Add(DialogPtr d) {
  HeightList& list = CurrentHeightList();
  double height = 0;
  if (ReadTakenHeight(d, FieldName(1), &height)) return;
  if (Contains(list, height) || list.last + 1 >= kHeightListSize) {
    SysBeep(1);
    return;
  }
  // Inserting shifts the rows, so the old row number could point at another height.
  gState.selected = -1;
  InsertHeight(list, height);
  FillRows(d);
  // The height still in the field is now in the list, so adding it again would be a duplicate.
  SetItemActive(d, kAdd, false);
  UpdateRemove(d);
  // The height added stays in the field, selected: the next one typed replaces it.
  SelIText(d, kField, 0, 32767);
}

void Remove(DialogPtr d) {
  HeightList& list = CurrentHeightList();
  if (gState.selected < 0 || list.last <= 0) return;
  RemoveHeight(list, gState.selected);
  gState.selected = -1;
  FillRows(d);
  // The removed height may be the one in the field, which can now be added again.
  UpdateAddHeightButton(d);
  UpdateRemove(d);
}

// The selection moved from a row: that row takes the height typed in the field first.
void SelectionChanged(DialogPtr d) {
  HeightList& list = CurrentHeightList();
  const auto row = static_cast<std::int16_t>(win32::SendMessageA(List(d), win32::LB_GETCURSEL, 0, 0));
  const std::int16_t old = gState.selected;
  // Command passes on every notification from the list without looking at its code; those that did
  // not move the selection end here.
  if (row == old) return;
  // The clicked height is remembered by value, because storing the typed one below can shift the
  // rows.
  double newHeight = row >= 0 && row <= list.last ? list.values[row] : 0;
  if (old >= 0 && old <= list.last) {
    double typed = list.values[old];
    if (ReadTakenHeight(d, FieldName(1), &typed)) {
      // Back to the row whose height is being typed.
      win32::SendMessageA(List(d), win32::LB_SETCURSEL, static_cast<win32::WPARAM>(old), 0);
      SelIText(d, kField, 0, 32767);
      return;
    }
    // A typed height already in the list, including the old row's own unchanged value, leaves the
    // list as it is.
    if (!Contains(list, typed)) {
      // Removing and inserting again keeps the order. With 30, 20, 10, retyping row 0 as 5 and
      // clicking row 1 gives 20, 10, 5; the search below then finds the clicked 20 at row 0.
      RemoveHeight(list, old);
      InsertHeight(list, typed);
      gState.selected = -1;
      FillRows(d);
    }
  }
  std::int16_t found = -1;
  for (std::int16_t i = 0; row >= 0 && i <= list.last; ++i)
    if (std::fabs(list.values[i] - newHeight) < kSameHeight) {
      found = i;
      break;
    }
  Select(d, found);
}

void Command(DialogPtr d, std::int16_t item, std::int16_t code) {
  switch (item) {
    case ok:
      Close(d, true);
      return;
    case cancel:
      Close(d, false);
      return;
    case kAdd:
      Add(d);
      return;
    case kRemove:
      Remove(d);
      return;
    case kSave:
      WriteHeightsFile();
      return;
    case kLoad:
      if (AskReadHeightsFile()) {
        // The old row number belongs to the list before the load.
        gState.selected = -1;
        FillRows(d);
        UpdateRemove(d);
      }
      return;
    case kList:
      SelectionChanged(d);
      return;
    case kField:
      // Every key typed into the field.
      if (code == 0) UpdateAddHeightButton(d);
      return;
    default:
      return;
  }
}

}  // namespace heights

std::int16_t HeightsMenuFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  PostListClick(dialog, event, kList, kList);
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR HeightsMenuDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      // The dialog store is set up before Open, which fills the items and may already end the
      // dialog.
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      heights::Open(dialog);
      PositionDialog(dialog);
      return win32::FALSE;
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): the list
      // back as Cancel puts it, its copy freed.
      if (heights::gState.copy) heights::Close(dialog, DialogEndingOnOk(dialog));
      return win32::FALSE;
    case win32::WM_COMMAND:
      // While this flag is set, commands are swallowed and reported as handled.
      if (gIgnoreDialogCommands) return win32::TRUE;
      heights::Command(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)),
                       static_cast<std::int16_t>(win32::HIWORD(wParam)));
      return win32::TRUE;
    default:
      return win32::FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// Custom Height

win32::INT_PTR CustomHeightDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      ShowLength(dialog, kField, gCustomHeight);
      PositionDialog(dialog);
      SelIText(dialog, kField, 0, 32767);
      // Comes after ShowLength, since the button's state is worked out from the text in the field.
      UpdateAddHeightButton(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == kField && win32::HIWORD(wParam) == 0) {
        UpdateAddHeightButton(dialog);
      } else if (item == ok || item == kAdd) {
        HeightList& list = CurrentHeightList();
        double height = gCustomHeight;
        // A refused height keeps the dialog open with nothing changed.
        if (ReadTakenHeight(dialog, FieldName(2), &height)) return win32::TRUE;
        // OK stores only the custom height. Add To Menu also puts it in the list and makes it the
        // current height; both then end the dialog with the OK result.
        if (item == kAdd) {
          // Checked on the click: the list may have filled since Add To Menu was last set.
          if (Contains(list, height) || list.last + 1 >= kHeightListSize) {
            SysBeep(1);
            SetItemActive(dialog, kAdd, false);
            return win32::TRUE;
          }
          InsertHeight(list, height);
          gCurrentHeight = height;
          if (auto fn = gMenuUpdates->rebuildHeightsMenu) fn();
        }
        gCustomHeight = height;
        Finish(dialog, ok);
      } else if (item == cancel) {
        Finish(dialog, cancel);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// Input Options (2902)

namespace input {

constexpr std::int16_t kCircleFirst = 7;
constexpr std::int16_t kThroughFirst = 10;
constexpr std::int16_t kPolygon = 12;
constexpr std::int16_t kCircle = 13;
constexpr std::int16_t kStream = 14;
constexpr std::int16_t kDivideFirst = 17;
constexpr std::int16_t kSmooth = 19;
constexpr std::int16_t kCopies = 21;
constexpr std::int16_t kIntersecting = 23;
constexpr std::int16_t kBigAngle = 24;
// The edit fields, each with its case in Check, followed by a 0. A new edit field needs both.
constexpr std::int16_t kFields[] = {kPolygon, kCircle, kStream, kSmooth, kCopies, 0};

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kCircleFirst, 3, gCircleInputMethod);
  ShowRadioGroup(d, kThroughFirst, 2, gConstructThrough);
  ShowInteger(d, kPolygon, gPolygonSegments);
  ShowInteger(d, kCircle, gCircleSegments);
  ShowLength(d, kStream, gStreamDistance);
  ShowLength(d, kSmooth, gSmoothLineInterval);
  ShowCheckBox(d, kIntersecting, gAllowIntersectingLines);
  ShowRadioGroup(d, kDivideFirst, 2, gMultiCopyDivide);
  ShowInteger(d, kCopies, gMultiCopyCount);
  ShowCheckBox(d, kBigAngle, gBigAngleRotation);
  // The big angle box can be used only while gMultiCopyDivide is 1; Click repeats this when the
  // choice changes.
  SetItemActive(d, kBigAngle, gMultiCopyDivide == 1);
  // Check and Click are given the globals themselves, so all ten options are saved before the user
  // can edit them. A new option needs its own call here.
  SaveOption(d, gCircleInputMethod);
  SaveOption(d, gConstructThrough);
  SaveOption(d, gPolygonSegments);
  SaveOption(d, gCircleSegments);
  SaveOption(d, gStreamDistance);
  SaveOption(d, gSmoothLineInterval);
  SaveOption(d, gAllowIntersectingLines);
  SaveOption(d, gMultiCopyDivide);
  SaveOption(d, gMultiCopyCount);
  SaveOption(d, gBigAngleRotation);
  SetFocusedField(d, kPolygon);
}

// Reads the one field named and stores it in its global. Both segment counts start at 3, the
// fewest sides a closed polygon can have, and the copy count at 1. Other items answer 0.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  switch (field) {
    case kPolygon:
      return ReadIntegerField(d, field, &gPolygonSegments, FieldName(3), 3, 16383);
    case kCircle:
      return ReadIntegerField(d, field, &gCircleSegments, FieldName(4), 3, 16383);
    case kStream:
      return ReadLengthField(d, field, &gStreamDistance, FieldName(6), true);
    case kSmooth:
      return ReadLengthField(d, field, &gSmoothLineInterval, FieldName(7), true);
    case kCopies:
      return ReadIntegerField(d, field, &gMultiCopyCount, FieldName(5), 1, 32767);
    default:
      return 0;
  }
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kCircleFirst && item < kCircleFirst + 3) {
    ClickRadio(d, kCircleFirst, item, gCircleInputMethod);
  } else if (item >= kThroughFirst && item < kThroughFirst + 2) {
    ClickRadio(d, kThroughFirst, item, gConstructThrough);
  } else if (item >= kDivideFirst && item < kDivideFirst + 2) {
    if (ClickRadio(d, kDivideFirst, item, gMultiCopyDivide)) SetItemActive(d, kBigAngle, gMultiCopyDivide == 1);
  } else if (item == kIntersecting) {
    ToggleOption(d, kIntersecting, gAllowIntersectingLines);
  } else if (item == kBigAngle) {
    ToggleOption(d, kBigAngle, gBigAngleRotation);
  }
}

// Runs UpdateShapeSegments once the segment counts may have changed. Inside this namespace the
// name hides the file's earlier Finish, which ends a dialog.
std::int16_t Finish(DialogPtr, std::int16_t) {
  UpdateShapeSegments();
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace input

win32::INT_PTR InputOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(input::kDialog, d, m, w, l);
}
