/*
 * Carries an options dialog from opening to closing by turning window messages into calls of its
 * open, check, click and finish routines. The helpers share slot 1 of the level's value store,
 * which holds the focused field and a mask of saved slots, so RunOptionDialog creates that slot
 * before it calls open. Saved settings go back through their stored addresses on Cancel or when
 * the window is destroyed another way. While a command is handled, gCheckOf names the dialog whose
 * field check applies. The remaining routines set controls and read numeric fields, replacing a
 * value after its text has passed.
 */
#include "tools/options/optiondialogs.h"

#include <cstring>

#include "base/dialogrunner.h"
#include "base/strings.h"
#include "base/units.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

namespace {

constexpr std::int16_t kStateSlot = 1;
constexpr std::int16_t kNameList = 1040;

// Slot 1 of an options dialog's store.
struct OptionState {
  std::int16_t focus;       // the focused field, 0 none
  std::uint32_t savedSlots;  // bit n: slot n holds a saved setting
  std::int16_t opened;       // the dialog's own opening ran to its end
};

// A dialog without a level of its own, shown by a negative answer, falls back to the current
// depth.
std::int16_t LevelOf(DialogPtr dialog) {
  std::int16_t level = GetDialogLevel(dialog);
  return level >= 0 ? level : gDialogDepth;
}

bool GetState(DialogPtr dialog, OptionState* state) {
  return GetDialogValue(LevelOf(dialog), kStateSlot, state) == 0;
}
void SetState(DialogPtr dialog, const OptionState& state) { SetDialogValue(LevelOf(dialog), kStateSlot, 0, &state); }

// Null when the level lies outside gDialogLevels; callers also have to expect a null store pointer
// from the level itself.
DialogValueStore* Store(DialogPtr dialog) {
  std::int16_t level = LevelOf(dialog);
  if (level < 0 || level >= kDialogLevels) return nullptr;
  return static_cast<DialogValueStore*>(gDialogLevels[level].valueStore);
}

// The list ends at the first 0, so 0 can't be a field number. A null list holds nothing.
bool Listed(const std::int16_t* fields, std::int16_t item) {
  for (; fields && *fields; ++fields)
    if (*fields == item) return true;
  return false;
}

win32::HWND ItemWindow(DialogPtr dialog, std::int16_t item) { return dialog ? win32::GetDlgItem(dialog, item) : nullptr; }

const OptionDialog* gCheckOf = nullptr;  // the dialog whose field CheckFocusedField checks

// A command naming another field: the focused one is checked first and keeps the focus
// when it fails.
void EnterField(const OptionDialog& options, DialogPtr dialog, std::int16_t field) {
  // A command for the field already focused, or for a read-only one, changes nothing and runs no
  // check.
  const std::int16_t focused = FocusedField(dialog);
  if (field == focused || !IsFieldEditable(dialog, field)) return;
  if (focused && options.check && options.check(dialog, focused)) return;
  SetFocusedField(dialog, field);
  // A field reached by a click already has the Windows focus, and its caret stays where the click
  // put it. Otherwise the whole text is selected.
  if (win32::GetFocus() != ItemWindow(dialog, field)) SelIText(dialog, field, 0, 32767);
}

// The text a value shows as, to tell an untouched field from an edited one.
bool ShowsValue(DialogPtr dialog, std::int16_t field, const void* value, std::int16_t kind) {
  // Formats the stored value as the field would show it and compares the texts, so equal text
  // counts as untouched even if it was typed again.
  char shown[256], own[256] = {};
  GetDialogText(dialog, field, shown);
  FormatValueByKind(value, own, kind);
  return std::strcmp(shown, own) == 0;
}

constexpr std::int16_t kRealKind = kValueRealTrimmed;
constexpr std::int16_t kLengthKind = kValueLength;
constexpr std::int16_t kAngleKind = kValueDirectedAngle;
constexpr std::int16_t kAngleSuppress = -3;

}  // namespace

win32::INT_PTR RunOptionDialog(const OptionDialog& options, win32::HWND dialog, win32::UINT message,
                               win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const auto id = static_cast<std::int32_t>(lParam);
      InitDialogStore(dialog, id, 1);
      // Slot 1 must exist with its full size before open runs: SetFocusedField and
      // SaveOptionSetting read it and do nothing when it is absent.
      const OptionState state{0, 0, 0};
      SetDialogValue(LevelOf(dialog), kStateSlot, sizeof state, &state);
      if (options.open) options.open(dialog, id);
      // Read back rather than reused from `state`, because open may have set the focus and the
      // saved-slot bits in the meantime.
      OptionState opened{};
      if (GetState(dialog, &opened)) {
        opened.opened = 1;
        SetState(dialog, opened);
      }
      PositionDialog(dialog);
      // The field passed is the one already focused, so FocusField runs no check here and just
      // selects its text or moves to the OK button.
      FocusField(dialog, FocusedField(dialog));
      // FALSE tells Windows not to set the default focus, which would undo the choice just made.
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (win32::HIWORD(wParam) == win32::EN_SETFOCUS) {
        // A field takes the focus in the middle of the click that gave it: the check of the
        // field left, and any message it shows, wait until that click is over.
        win32::PostMessageA(dialog, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), lParam);
        return win32::TRUE;
      }
      // A click may run another options dialog, which comes through here with its own routines.
      // Putting the old pointer back makes this dialog's check apply again.
      const OptionDialog* saved = gCheckOf;
      gCheckOf = &options;
      if (item == ok) {
        // Three steps in order: a bad focused field stops OK before finish sees it, a nonzero
        // answer from finish keeps the dialog open, and the dialog ends after both have agreed.
        if (!CheckFocusedField(dialog) && !(options.finish && options.finish(dialog, 1))) EndDialogOnItem(dialog, ok);
      } else if (item == cancel || item == -2) {
        // The settings go back before finish runs, so a finish routine told 0 sees the restored
        // values.
        RestoreOptionSettings(dialog);
        if (options.finish) options.finish(dialog, 0);
        EndDialogOnItem(dialog, cancel);
      } else if (Listed(options.fields, item)) {
        // Other notifications of a field, such as a text change, arrive here too; EnterField
        // returns at once when that field already has the focus.
        EnterField(options, dialog, item);
      } else if (options.click) {
        options.click(dialog, item);
      }
      gCheckOf = saved;
      return win32::TRUE;
    }
    case win32::WM_DESTROY: {
      // Ended by another road than OK or Cancel (a quit, the memory guard's end, the modal
      // loop ending under it): the settings go back and the dialog lets go as after Cancel.
      const std::int16_t level = LevelOf(dialog);
      if (level >= 0 && gDialogLevels[level].state != kDialogEnding) {
        RestoreOptionSettings(dialog);
        OptionState state{};
        // An opening stopped part-way has no finish: what it made is let go below.
        if (options.finish && GetState(dialog, &state) && state.opened) options.finish(dialog, 0);
      }
      // The pop-ups the opening installed, whichever road ended it.
      RemoveDialogPopups(dialog);
      return win32::FALSE;
    }
    default:
      return win32::FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// The value store

void SaveOptionSetting(DialogPtr dialog, void* setting, std::int16_t size) {
  // The slot holds the setting's address followed by its bytes, so the setting must stay at that
  // address until the dialog has closed.
  DialogValueStore* store = Store(dialog);
  OptionState state{};
  if (!store || !GetState(dialog, &state) || size < 0) return;
  const auto slot = static_cast<std::int16_t>(store->count + 1);
  std::uint8_t bytes[sizeof(void*) + 512];
  // savedSlots has 32 bits, which makes 31 the last slot that can be marked, and the buffer takes
  // settings of up to 512 bytes. Anything beyond either limit is not saved.
  if (slot >= 32 || static_cast<std::size_t>(size) > sizeof bytes - sizeof(void*)) return;
  std::memcpy(bytes, &setting, sizeof(void*));
  std::memcpy(bytes + sizeof(void*), setting, static_cast<std::size_t>(size));
  if (SetDialogValue(LevelOf(dialog), slot, static_cast<std::int16_t>(sizeof(void*) + size), bytes) == 0) {
    // Marked after the store has taken the bytes, so a restore never reads a slot that was
    // refused.
    state.savedSlots |= 1u << slot;
    SetState(dialog, state);
  }
}

void RestoreOptionSettings(DialogPtr dialog) {
  DialogValueStore* store = Store(dialog);
  OptionState state{};
  if (!store || !GetState(dialog, &state)) return;
  // Slot 1 is the dialog state, so settings begin at 2. A mask with bits 2 and 3 set restores
  // slots 2 and 3 and passes over values added by AddOptionValue, which carry no bit.
  for (std::int16_t slot = 2; slot <= store->count; ++slot) {
    if (!(state.savedSlots & (1u << slot))) continue;
    // Slots are numbered from 1 but the array from 0: slot 2 is slots[1].
    const auto& s = store->slots[slot - 1];
    void* setting = nullptr;
    // The address is copied out bytewise because the store's data need not be aligned for a
    // pointer.
    std::memcpy(&setting, store->data + s.offset, sizeof(void*));
    if (setting && s.size > static_cast<std::int16_t>(sizeof(void*)))
      std::memcpy(setting, store->data + s.offset + sizeof(void*), static_cast<std::size_t>(s.size) - sizeof(void*));
  }
}

// Takes the next free slot without marking it as saved, so Cancel does not treat the bytes as an
// address and a setting. The answer 0 means failure, and the two routines below refuse it as a
// slot.
std::int16_t AddOptionValue(DialogPtr dialog, const void* value, std::int16_t size) {
  DialogValueStore* store = Store(dialog);
  if (!store) return 0;
  const auto slot = static_cast<std::int16_t>(store->count + 1);
  return SetDialogValue(LevelOf(dialog), slot, size, value) == 0 ? slot : 0;
}

bool GetOptionValue(DialogPtr dialog, std::int16_t slot, void* value) {
  return slot > kStateSlot && GetDialogValue(LevelOf(dialog), slot, value) == 0;
}

void SetOptionValue(DialogPtr dialog, std::int16_t slot, const void* value) {
  if (slot > kStateSlot) SetDialogValue(LevelOf(dialog), slot, 0, value);
}

// ---------------------------------------------------------------------------------------------
// Focus

std::int16_t FocusedField(DialogPtr dialog) {
  OptionState state{};
  return GetState(dialog, &state) ? state.focus : 0;
}

void SetFocusedField(DialogPtr dialog, std::int16_t field) {
  OptionState state{};
  if (!GetState(dialog, &state)) return;
  state.focus = field;
  SetState(dialog, state);
}

void FocusField(DialogPtr dialog, std::int16_t field) {
  // What was typed into a field that stays editable is checked before a button takes the
  // focus elsewhere; when it fails, the focus stays with it.
  const std::int16_t focused = FocusedField(dialog);
  // Naming the field that is already focused skips the check; this is how the opening selects its
  // first field.
  if (focused && focused != field && CheckFocusedField(dialog)) return;
  SetFocusedField(dialog, field);
  if (field && IsFieldEditable(dialog, field)) {
    SelIText(dialog, field, 0, 32767);
    return;
  }
  // No field: keys go to the buttons, so nothing is typed into a field nobody checks.
  if (win32::HWND button = ItemWindow(dialog, ok)) win32::SetFocus(button);
}

std::int16_t CheckFocusedField(DialogPtr dialog) {
  const std::int16_t focused = FocusedField(dialog);
  // A field made read-only passes without being read, so its text cannot hold up OK. The same goes
  // for a dialog with no check routine, or outside a command, when gCheckOf is null.
  if (!focused || !gCheckOf || !gCheckOf->check || !IsFieldEditable(dialog, focused)) return 0;
  return gCheckOf->check(dialog, focused);
}

WindowRecord* CurrentWindowRecord() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[gCurrentWindow];
}

// ---------------------------------------------------------------------------------------------
// Controls

void ShowRadioGroup(DialogPtr dialog, std::int16_t first, std::int16_t count, std::int32_t value) {
  // The value counts from 0: with first 20 and value 1, item 21 is checked. A value outside the
  // group leaves all its buttons unchecked.
  for (std::int16_t i = 0; i < count; ++i)
    SetDialogControl(dialog, static_cast<std::int16_t>(first + i), value == i ? 1 : 0, -1);
}

// old is an offset but hit is an item number: with first 10, old 2 and hit 11, item 12 goes off
// and 11 on. old must lie within the group, or an item outside it is unchecked.
void ChangeRadio(DialogPtr dialog, std::int16_t first, std::int32_t old, std::int16_t hit) {
  SetDialogControl(dialog, static_cast<std::int16_t>(first + old), 0, -1);
  SetDialogControl(dialog, hit, 1, -1);
}

void ShowCheckBox(DialogPtr dialog, std::int16_t item, std::int32_t on) {
  SetDialogControl(dialog, item, on ? 1 : 0, -1);
}

void SetItemActive(DialogPtr dialog, std::int16_t item, bool active) {
  // The -1 stands in the place of the control's value, which the check box and radio routines set
  // while giving -1 for the highlight.
  SetDialogControl(dialog, item, -1, active ? 0 : 255);
}

bool IsItemActive(DialogPtr dialog, std::int16_t item) {
  // Asks Windows for the control's real state; an item that does not exist counts as inactive.
  win32::HWND w = ItemWindow(dialog, item);
  return w && win32::IsWindowEnabled(w);
}

Rect PlotItemIcon(DialogPtr dialog, std::int16_t item, std::int16_t iconId, std::int32_t size) {
  // Drawing needs the dialog as the current port, and the caller's port is put back afterwards.
  // Without the icon the square is still erased and returned.
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect r{};
  GetDialogItemRect(dialog, item, &r);
  ResizeRectAroundCenter(&r, size, size);
  EraseRect(&r);
  if (IconHandle icon = GetIcon(iconId)) PlotIcon(&r, icon);
  if (saved) SetPort(saved);
  return r;
}

// The 0 returned here is not the dialog's answer but tells RunOptionDialog that the dialog may
// close.
std::int16_t AnswerOptionDialog(DialogPtr dialog, std::int16_t accepted) {
  SetDialogResult(GetDialogLevel(dialog), accepted ? 1 : 0);
  return 0;
}

void RedrawUserItem(DialogPtr dialog, std::int16_t item) {
  // Marks the area for a later paint, background included, instead of drawing at once.
  if (win32::HWND w = ItemWindow(dialog, item)) win32::InvalidateRect(w, nullptr, win32::TRUE);
}

void SetFieldEditable(DialogPtr dialog, std::int16_t field, bool editable) {
  if (editable)
    EnableDialogField(dialog, field);
  else
    DisableDialogField(dialog, field);
}

bool IsFieldEditable(DialogPtr dialog, std::int16_t field) {
  // Starts at a kind no field has, so an item whose kind cannot be read counts as read-only.
  std::int16_t kind = -1;
  GetDialogItemKind(dialog, field, &kind);
  return kind == editText;
}

// ---------------------------------------------------------------------------------------------
// Numeric fields

void ShowInteger(DialogPtr dialog, std::int16_t field, std::int16_t value) {
  SetDialogNumber(dialog, field, &value, kValueShort);
}
void ShowReal(DialogPtr dialog, std::int16_t field, double value) { SetDialogNumber(dialog, field, &value, kRealKind); }
void ShowLength(DialogPtr dialog, std::int16_t field, double value) {
  SetDialogNumber(dialog, field, &value, kLengthKind);
}
void ShowAngle(DialogPtr dialog, std::int16_t field, double value) {
  SetDialogNumber(dialog, field, &value, kAngleKind);
}

const char* FieldName(std::int16_t index) {
  // One buffer serves every call, so a name lasts until the next call; copy it if two are needed
  // together.
  static char name[256];
  unsigned char text[256];
  GetIndString(text, kNameList, index);
  PascalToCString(text, name);
  return name;
}

std::int16_t ReadIntegerField(DialogPtr dialog, std::int16_t field, std::int16_t* value, const char* name,
                              std::int16_t low, std::int16_t high) {
  // The toolkit reads into a copy, so a refused text cannot disturb the stored value. The real,
  // length and angle readers work the same way.
  std::int16_t v = *value;
  if (GetDialogInteger(dialog, field, &v, name, low, high)) return 1;
  *value = v;
  return 0;
}

std::int16_t ReadRealField(DialogPtr dialog, std::int16_t field, double* value, const char* name, double low) {
  double v = *value;
  if (GetDialogRealAbove(dialog, field, &v, name, low)) return 1;
  // If a stored 0.33333333 were shown as 0.333, reading the untouched field would give 0.333 and
  // lose digits; the comparison with the old value's text prevents that.
  if (!ShowsValue(dialog, field, value, kRealKind)) *value = v;
  return 0;
}

std::int16_t ReadLengthField(DialogPtr dialog, std::int16_t field, double* value, const char* name, bool positive) {
  double v = *value;
  // The plain case passes 0.0 for both bounds, which here means no limit, so zero and negative
  // lengths get through.
  const std::int16_t failed = positive ? GetDialogLengthAbove(dialog, field, &v, name, 0.0)
                                       : GetDialogLengthInRange(dialog, field, &v, name, 0.0, 0.0, kLengthKind, 0);
  if (failed) return 1;
  if (!ShowsValue(dialog, field, value, kLengthKind)) *value = v;
  return 0;
}

std::int16_t ReadLengthFieldAbove(DialogPtr dialog, std::int16_t field, double* value, const char* name, double low) {
  double v = *value;
  if (GetDialogLengthAbove(dialog, field, &v, name, low)) return 1;
  if (!ShowsValue(dialog, field, value, kLengthKind)) *value = v;
  return 0;
}

std::int16_t ReadAngleField(DialogPtr dialog, std::int16_t field, double* value, const char* name, double low) {
  double v = *value;
  if (GetDialogAngleAbove(dialog, field, &v, name, low, kAngleSuppress)) return 1;
  if (!ShowsValue(dialog, field, value, kAngleKind)) *value = v;
  return 0;
}

namespace {

constexpr std::int16_t kRoundFieldMessages = 1041;
constexpr std::int16_t kRoundOddPoints = 6;
constexpr std::int16_t kRoundValueName = 113;
constexpr std::int16_t kRoundPointsName = 114;

}  // namespace

std::int16_t CheckRoundingFields(DialogPtr d, std::int16_t field, std::int16_t valueField, std::int16_t* pointCount,
                                 double* value) {
  if (field == valueField) {
    // Nothing below the least length the unit format tells apart can round.
    const UnitFormat& units = gCurrentUnitFormat ? *gCurrentUnitFormat : gDefaultUnitFormat;
    // A missing or negative accuracy becomes 0, so the value must then simply be above zero.
    const double least = units.accuracy > 0 ? units.accuracy : 0.0;
    if (ReadLengthFieldAbove(d, field, value, FieldName(kRoundValueName), least)) return 1;
    // Written back in the current unit format, so the field shows what was stored however it was
    // typed.
    ShowLength(d, field, *value);
    return 0;
  }
  if (field == valueField + 1) {
    // Held in a local until the parity test has passed too, so a refused count leaves *pointCount
    // as it was.
    std::int16_t n = *pointCount;
    if (ReadIntegerField(d, field, &n, FieldName(kRoundPointsName), 2, 32767)) return 1;
    // An odd number has its lowest bit set: 7 is refused and 8 passes. The range allows 32767, but
    // being odd it fails here, which leaves 32766 as the highest count.
    if (n & 1) {
      ShowMessageAlert(d, kRoundFieldMessages, kRoundOddPoints);
      return 1;
    }
    *pointCount = n;
    ShowInteger(d, field, *pointCount);
  }
  // A field that is neither of the two passes unread, so callers can hand over any field number.
  return 0;
}
