/*
 * Runs the small modal dialogs that set symbol options and show a library's data, and fills a
 * pop-up with the open libraries. The option dialogs are tables of callbacks handed to
 * RunOptionDialog. The fullest is placement, whose Open, Check, Click and Finish share the global
 * placement record and a few variables that last while the dialog is up; PlacementOptionsFilter
 * takes the clicks on its two pop-ups and leaves other events to the default filter. Library
 * information has its own dialog procedure, which fills the texts once at opening and then waits
 * for OK.
 */
#include "tools/symbols/instancedialogs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/busy.h"
#include "base/byteorder.h"
#include "base/dialogrunner.h"
#include "base/folders.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "model/arrays.h"
#include "model/toolsettings.h"
#include "model/windows.h"
#include "symbols/definitions.h"
#include "symbols/library/symboldata.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/edit/macrodialogs.h"
#include "tools/options/namedialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

namespace {

constexpr std::int16_t kValueMessageList = 1041;
constexpr std::int16_t kScaleZeroMessage = 31;
constexpr std::int16_t kDefinitionLayersWarning = 33;
constexpr std::int16_t kScaleFactorName = 183;
constexpr std::int16_t kRotationName = 214;
constexpr std::int16_t kDefinitionColorsName = 217;
// Scales are compared by absolute value, so -0.5 passes as a mirrored scale and 0.0000005 is
// refused as zero.
constexpr double kSmallestScale = 1e-6;

// ---------------------------------------------------------------------------------------------
// Symbol Placement Options (5080)

namespace placement {

// The items of each group are consecutive: the first item plus 0 to 2 gives the radio button, or
// the axis of a scale or rotation. Field 12 is therefore rotation[1].
constexpr std::int16_t kMethodFirst = 5;
constexpr std::int16_t kScaleFirst = 8;
constexpr std::int16_t kRotationFirst = 11;
constexpr std::int16_t kColorTitle = 14;
constexpr std::int16_t kPopupsItem = 23;
constexpr std::int16_t kScaleLock = 24;
constexpr std::int16_t kLayerTitle = 25;
constexpr std::int16_t kColorMenu = 286;
constexpr std::int16_t kLayerMenu = 287;
// Slots number the pop-ups within this dialog; installing, drawing, clicking and removing must all
// use the same slot.
constexpr std::int16_t kColorSlot = 0;
constexpr std::int16_t kLayerSlot = 1;
// The editable fields, ended by 0.
constexpr std::int16_t kFields[] = {8, 9, 10, 11, 12, 13, 0};

// The dialog works on the global record itself, so Check, Click and the filter change it while the
// dialog is still open.
InstancePlacementOptions& O() { return gInstancePlacementOptions; }
// The two displays as they stood at opening. Finish compares with them, so a setting that was
// already in force does not bring its warning up again.
std::uint8_t gOpenedColor = 0;
std::int16_t gOpenedLayer = 0;
// True only when both pop-ups were installed; drawing, clicks and removal all depend on it.
bool gPopups = false;

bool ScaleField(std::int16_t f) { return f >= kScaleFirst && f < kScaleFirst + 3; }
bool RotationField(std::int16_t f) { return f >= kRotationFirst && f < kRotationFirst + 3; }

// Rotations can be typed with method 0 only. The focus moves to the first scale field before the
// rotation fields are closed, so it is not left in a field that takes no input.
void ApplyMethod(DialogPtr d) {
  const bool editable = O().method == 0;
  if (!editable && RotationField(FocusedField(d))) FocusField(d, kScaleFirst);
  for (std::int16_t i = 0; i < 3; ++i) SetFieldEditable(d, static_cast<std::int16_t>(kRotationFirst + i), editable);
}

void DrawPopups(DialogPtr d, std::int16_t) {
  if (!gPopups) return;
  // The options count from 0 and menu items from 1, hence the + 1 here and the - 1 in the filter.
  DrawDialogPopup(d, kColorSlot, static_cast<std::int16_t>(O().colorDisplay + 1), 1);
  DrawDialogPopup(d, kLayerSlot, static_cast<std::int16_t>(O().layerDisplay + 1), 1);
}

void Open(DialogPtr d, std::int32_t) {
  gOpenedColor = O().colorDisplay;
  gOpenedLayer = O().layerDisplay;
  gPopups = InstallDialogPopup(d, kColorMenu, kColorTitle, kColorSlot) == 0 &&
            InstallDialogPopup(d, kLayerMenu, kLayerTitle, kLayerSlot) == 0;
  if (gPopups) {
    FitDialogPopupWidth(d, kColorSlot);
    FitDialogPopupWidth(d, kLayerSlot);
  }
  // Set even without pop-ups, since DrawPopups then returns at once.
  SetDialogUserItem(d, kPopupsItem, DrawPopups);
  ShowRadioGroup(d, kMethodFirst, 3, O().method);
  ShowCheckBox(d, kScaleLock, O().scaleLock);
  for (std::int16_t i = 0; i < 3; ++i) {
    SetFieldEditable(d, static_cast<std::int16_t>(kScaleFirst + i), true);
    ShowReal(d, static_cast<std::int16_t>(kScaleFirst + i), O().scale[i]);
    ShowAngle(d, static_cast<std::int16_t>(kRotationFirst + i), O().rotation[i]);
  }
  SaveOption(d, gInstancePlacementOptions);
  SetFocusedField(d, kScaleFirst);
  // Last, because it looks at the focus and overrides the editable state of the rotation fields
  // according to the method.
  ApplyMethod(d);
}

// Moves one field into the record and returns 1 when the entry is refused. The field is then shown
// again from the stored value, so the user sees what was understood.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (RotationField(field)) {
    double& angle = O().rotation[field - kRotationFirst];
    if (ReadAngleField(d, field, &angle, FieldName(kRotationName))) return 1;
    ShowAngle(d, field, angle);
    return 0;
  }
  if (!ScaleField(field)) return 0;
  // Read into a copy, so that a refused scale leaves the record as it was.
  double v = O().scale[field - kScaleFirst];
  if (ReadRealField(d, field, &v, FieldName(kScaleFactorName), kAnyValue)) return 1;
  if (std::fabs(v) < kSmallestScale) {
    ShowMessageAlert(d, kValueMessageList, kScaleZeroMessage);
    SelIText(d, field, 0, 32767);
    return 1;
  }
  // A locked scale is uniform: the value goes into all three.
  for (std::int16_t i = 0; i < 3; ++i) {
    // With the lock on, 2.5 typed in field 9 is stored and shown in fields 8, 9 and 10; with it
    // off, the loop skips all but field 9.
    const std::int16_t f = static_cast<std::int16_t>(kScaleFirst + i);
    if (!O().scaleLock && f != field) continue;
    O().scale[i] = v;
    ShowReal(d, f, v);
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kMethodFirst && item < kMethodFirst + 3) {
    if (ClickRadio(d, kMethodFirst, item, O().method)) ApplyMethod(d);
  } else if (item == kScaleLock) {
    ToggleOption(d, kScaleLock, O().scaleLock);
    // Turning the lock on makes the scales equal at once by running Check on the scale field in
    // focus, whose value goes to the others. If the focus is elsewhere, the first scale is the one
    // that spreads.
    if (O().scaleLock) {
      const std::int16_t focused = FocusedField(d);
      Check(d, ScaleField(focused) ? focused : kScaleFirst);
    }
  }
}

// Warnings are given on acceptance only, and a declined one does not keep the dialog open: it puts
// a milder setting into the record instead.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (accepted) {
    // Value 2, the third menu item, falls back to 1 unless the warning is answered with 1.
    if (O().colorDisplay == 2 && gOpenedColor != 2 && WarnLowColorDepth(FieldName(kDefinitionColorsName)) != 1)
      O().colorDisplay = 1;
    if (O().layerDisplay == 1 && gOpenedLayer != 1) {
      SetAlertText(GetIndCString(kValueMessageList, kDefinitionLayersWarning));
      const std::int32_t answer = RunDialog(2001);
      // The alert texts are shared, so this one is cleared before another alert can show it.
      EmptyParamTexts();
      if (answer != ok) O().layerDisplay = 0;
    }
  }
  if (gPopups) {
    RemoveDialogPopup(d, kColorSlot);
    RemoveDialogPopup(d, kLayerSlot);
  }
  gPopups = false;
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace placement

// Both dialogs are a single radio group tied to its global by template argument, so they need no
// callbacks here.
constexpr OptionDialog kEditOptions = RadioGroupDialog<&gEditInstancesSimultaneously, 4, 2, 0, 0>();
constexpr OptionDialog kStatusOptions = RadioGroupDialog<&gDefinitionObjectsStatus, 4, 4, 0, 0>();

constexpr std::int16_t kKeepHandleBox = 4;
// The table's order is open, check, click, finish, fields; a null entry means the dialog has
// nothing to do at that step.
constexpr OptionDialog kKeepHandle = {[](DialogPtr d, std::int32_t) {
                                        ShowCheckBox(d, kKeepHandleBox, gKeepExistingHandle);
                                        SaveOption(d, gKeepExistingHandle);
                                        // The question comes with a beep.
                                        SysBeep(2);
                                      },
                                      nullptr,
                                      [](DialogPtr d, std::int16_t item) {
                                        if (item == kKeepHandleBox) ToggleOption(d, item, gKeepExistingHandle);
                                      },
                                      nullptr, nullptr};

// ---------------------------------------------------------------------------------------------
// Library Information (5093)

namespace information {

constexpr std::int16_t kFileName = 4;
constexpr std::int16_t kFolder = 6;
constexpr std::int16_t kCreated = 8;
constexpr std::int16_t kModified = 10;
constexpr std::int16_t kDefinitions = 12;
constexpr std::int16_t kSize = 16;
constexpr std::int16_t kLockPicture = 17;
constexpr std::size_t kFolderTextLimit = 255;

// The standard date text without its final newline.
std::string DateText(std::time_t t) {
  // ctime may return null for a time it cannot convert; the text is then empty.
  std::string text = std::ctime(&t) ? std::ctime(&t) : "";
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The birth time where the file system keeps one.
bool FileBirthTime(const std::string& path, std::time_t* born) {
  struct statx sx {};
  // A successful call is not enough: statx reports in stx_mask which values it really filled, and
  // a file system without birth times leaves the bit clear.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return false;
  *born = static_cast<std::time_t>(sx.stx_btime.tv_sec);
  return true;
}

void Open(DialogPtr d) {
  const std::int16_t window = gCurrentWindow;
  const SymbolLibraryTable* table = window >= 0 ? LibraryTableOf(window) : nullptr;
  const SymbolLibrary* library = table ? OpenLibrary(window, table->currentLibrary) : nullptr;
  // Without an open current library the items keep the texts of the dialog template.
  if (!library) return;
  SetDialogText(d, kFileName, library->name);
  char folder[512] = {};
  GetWorkingDirPath(folder, library->folder);
  std::string shown = folder;
  // Only the text shown is cut to 255 characters; the path for the birth time is built from the
  // full folder.
  if (shown.size() > kFolderTextLimit) shown.resize(kFolderTextLimit);
  SetDialogText(d, kFolder, shown.c_str());
  std::time_t modified = 0, created = 0;
  if (GetFileDates(library->name, library->folder, &modified, &created) == 0) {
    SetDialogText(d, kModified, DateText(modified).c_str());
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += library->name;
    // statx takes slashes only, while the folder may be written with backslashes.
    for (char& c : path)
      if (c == '\\') c = '/';
    std::time_t born = 0;
    SetDialogText(d, kCreated, FileBirthTime(path, &born) ? DateText(born).c_str() : "Not Available");
  }
  char count[32];
  std::snprintf(count, sizeof count, "%d", CountLiveDefinitions(window, table->currentLibrary));
  SetDialogText(d, kDefinitions, count);
  char size[64] = {};
  // Dividing first drops the part below a whole kilobyte: 5000 bytes become 4 * 1024 = 4096, and
  // anything under 1024 becomes 0.
  FormatMemorySize(GetFileSizeByName(library->folder, library->name) / 1024 * 1024, size);
  SetDialogText(d, kSize, size);
  const bool locked = (library->flags & kLibraryLocked) || library->lockedForSession;
  if (!locked) {
    // The lock picture belongs to the dialog, so for an unlocked library it is hidden by moving it
    // far outside the window.
    Rect away{-1000, -1000, -984, -984};
    SetDialogItemRect(d, kLockPicture, &away);
  }
}

}  // namespace information

}  // namespace

void FillLibraryPopup(std::int16_t window, MenuHandle menu, std::int16_t mode) {
  const SymbolLibraryTable* table = window >= 0 ? LibraryTableOf(window) : nullptr;
  if (!table || !menu) return;
  SpinBusyCursor(0);
  // Bounds the walk by the number of table entries, so links that form a ring cannot keep it going
  // for ever.
  std::int16_t guard = 0;
  for (std::int16_t l = table->firstInNameOrder; l >= 0 && l <= table->lastLibrary && guard <= table->lastLibrary;
       ++guard) {
    const SymbolLibrary& library = table->libraries[l];
    // Closed entries may still be linked, so they are passed over but their link is followed. A
    // menu item's number is therefore not the library's index.
    if (!(library.flags & kLibraryClosed)) {
      AppendPopupItem(menu, library.name, 1);
      const bool off = (mode == 1 && (library.flags & kLibraryLocked)) ||
                       (mode == 2 && CountLiveDefinitions(window, l) == 0);
      // The item just appended is the last one, so the menu's count is its number.
      if (off) DisableItem(menu, CountMItems(menu));
    }
    l = library.nextInNameOrder;
  }
}

win32::INT_PTR PlacementOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(placement::kDialog, d, m, w, l);
}

// Returns 1 when a pop-up took the click, with item -1, which matches nothing in Click. If the
// menu closes without a choice, chosen stays 0 and the option is kept.
std::int16_t PlacementOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace placement;
  std::int16_t chosen = 0;
  if (gPopups && ClickDialogPopup(dialog, event, kColorSlot, static_cast<std::int16_t>(O().colorDisplay + 1), &chosen)) {
    if (chosen > 0) O().colorDisplay = static_cast<std::uint8_t>(chosen - 1);
    RedrawUserItem(dialog, kPopupsItem);
    if (item) *item = -1;
    return 1;
  }
  if (gPopups && ClickDialogPopup(dialog, event, kLayerSlot, static_cast<std::int16_t>(O().layerDisplay + 1), &chosen)) {
    if (chosen > 0) O().layerDisplay = static_cast<std::int16_t>(chosen - 1);
    RedrawUserItem(dialog, kPopupsItem);
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR InstanceEditOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kEditOptions, d, m, w, l);
}

win32::INT_PTR DefinitionObjectsStatusDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kStatusOptions, d, m, w, l);
}

win32::INT_PTR KeepHandleDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kKeepHandle, d, m, w, l);
}

// Only OK closes it.
win32::INT_PTR LibraryInformationDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  if (m == win32::WM_INITDIALOG) {
    InitDialogStore(d, static_cast<std::int32_t>(l), 0);
    PositionDialog(d);
    information::Open(d);
    // FALSE from WM_INITDIALOG tells Windows not to set the default keyboard focus itself.
    return win32::FALSE;
  }
  if (m == win32::WM_COMMAND) {
    if (win32::LOWORD(w) == ok) EndDialogWithResult(d, ok, ok);
    return win32::TRUE;
  }
  return win32::FALSE;
}
