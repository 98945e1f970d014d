// What every tool options dialog does alike. A dialog edits its settings in place:
// a radio button or a check box changes its setting at once, a numeric field is read,
// checked and stored when another field is entered and, for the focused field, at
// OK. Opening copies each setting the dialog edits into the level's value store, and
// Cancel (or the close box) puts them all back. The value store's first slot keeps
// the focused field; the saved settings follow, each slot holding the setting's
// address and its bytes.
#pragma once

#include <cstdint>

#include "base/dialogrunner.h"
#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// One options dialog: the routines its procedure is made of.
struct OptionDialog {
  // Sets the controls, saves the settings (SaveOption) and chooses the focus
  // (SetFocusedField); the common code places the dialog and selects the focus.
  void (*open)(DialogPtr dialog, std::int32_t id);
  // Checks and stores one field; 0 when it passed (none: every field passes).
  std::int16_t (*check)(DialogPtr dialog, std::int16_t field);
  // Any item that is not OK, Cancel or an editable field of the list below.
  void (*click)(DialogPtr dialog, std::int16_t item);
  // After OK (accepted 1) or after Cancel has restored the settings (0); after OK a
  // nonzero answer keeps the dialog open.
  std::int16_t (*finish)(DialogPtr dialog, std::int16_t accepted);
  // The numeric fields, ended by 0.
  const std::int16_t* fields;
};

// The dialog procedure's body: opening, commands, OK and Cancel as described above.
win32::INT_PTR RunOptionDialog(const OptionDialog& options, win32::HWND dialog, win32::UINT message,
                               win32::WPARAM wParam, win32::LPARAM lParam);

// The dialog procedure of an options dialog.
template <const OptionDialog& Options>
win32::INT_PTR OptionDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                win32::LPARAM lParam) {
  return RunOptionDialog(Options, dialog, message, wParam, lParam);
}

// A finish routine for dialogs with nothing more to do at the end: what RunDialog
// answers becomes 1 after OK, 0 after Cancel.
std::int16_t AnswerOptionDialog(DialogPtr dialog, std::int16_t accepted);

// The value store of the running dialog.
void SaveOptionSetting(DialogPtr dialog, void* setting, std::int16_t size);
template <class T>
void SaveOption(DialogPtr dialog, T& setting) {
  SaveOptionSetting(dialog, &setting, static_cast<std::int16_t>(sizeof setting));
}
void RestoreOptionSettings(DialogPtr dialog);
// Extra values of a dialog, in slots after the saved settings: Add answers the slot;
// the store's bytes are copied in and out (they are not aligned for the value's type).
std::int16_t AddOptionValue(DialogPtr dialog, const void* value, std::int16_t size);
bool GetOptionValue(DialogPtr dialog, std::int16_t slot, void* value);
void SetOptionValue(DialogPtr dialog, std::int16_t slot, const void* value);

// The focused field (0 none) and moving the focus: the field left is checked first when
// it is still editable (a failure keeps the focus there); the new field's text is
// selected, or with no field the focus goes to the OK button.
std::int16_t FocusedField(DialogPtr dialog);
void SetFocusedField(DialogPtr dialog, std::int16_t field);
void FocusField(DialogPtr dialog, std::int16_t field);
// Checks the focused field; 0 when it passed or there is none.
std::int16_t CheckFocusedField(DialogPtr dialog);

// The current window's record, none without a current window: the dialogs of window
// settings edit it.
struct WindowRecord;
WindowRecord* CurrentWindowRecord();

// Controls. A radio group's buttons are first, first + 1, ...
void ShowRadioGroup(DialogPtr dialog, std::int16_t first, std::int16_t count, std::int32_t value);
// Unchecks first + old and checks hit.
void ChangeRadio(DialogPtr dialog, std::int16_t first, std::int32_t old, std::int16_t hit);
// 1 when hit became the group's choice (the setting and the buttons changed).
template <class T>
std::int16_t ClickRadio(DialogPtr dialog, std::int16_t first, std::int16_t hit, T& setting) {
  const std::int32_t old = static_cast<std::int32_t>(setting);
  if (hit - first == old) return 0;
  ChangeRadio(dialog, first, old, hit);
  setting = static_cast<T>(hit - first);
  return 1;
}
void ShowCheckBox(DialogPtr dialog, std::int16_t item, std::int32_t on);
// Inverts a flag and shows it; answers the new state.
template <class T>
std::int16_t ToggleOption(DialogPtr dialog, std::int16_t item, T& flag) {
  flag = static_cast<T>(flag ? 0 : 1);
  ShowCheckBox(dialog, item, flag);
  return flag ? 1 : 0;
}
// Buttons active or inactive (highlight 0 or 255).
void SetItemActive(DialogPtr dialog, std::int16_t item, bool active);
bool IsItemActive(DialogPtr dialog, std::int16_t item);
// Erases a square of size pixels centred in the item and draws the icon in it; answers
// the square (dialog coordinates).
Rect PlotItemIcon(DialogPtr dialog, std::int16_t item, std::int16_t iconId, std::int32_t size);
// Repaints a user item through its procedure.
void RedrawUserItem(DialogPtr dialog, std::int16_t item);
// Fields editable or read-only.
void SetFieldEditable(DialogPtr dialog, std::int16_t field, bool editable);
bool IsFieldEditable(DialogPtr dialog, std::int16_t field);

// Numeric fields. Values are written by kind: whole numbers, reals with trailing zeros
// trimmed, lengths in working units and angles in the current angle format.
void ShowInteger(DialogPtr dialog, std::int16_t field, std::int16_t value);
void ShowReal(DialogPtr dialog, std::int16_t field, double value);
void ShowLength(DialogPtr dialog, std::int16_t field, double value);
void ShowAngle(DialogPtr dialog, std::int16_t field, double value);
// The text of STR# 1040 index as a field's name in messages.
const char* FieldName(std::int16_t index);

// The readers check a field's text and, when it passes, store the value read into
// *value and answer 0; when the text is the current value's own, the value stays
// exactly as it was (no rounding through the text). On failure the toolkit has told
// the user and selected the text; *value is unchanged.
std::int16_t ReadIntegerField(DialogPtr dialog, std::int16_t field, std::int16_t* value, const char* name,
                              std::int16_t low, std::int16_t high);
// A real greater than low (the lowest double for any real).
std::int16_t ReadRealField(DialogPtr dialog, std::int16_t field, double* value, const char* name, double low);
// A length greater than 0 when positive, else any length.
std::int16_t ReadLengthField(DialogPtr dialog, std::int16_t field, double* value, const char* name, bool positive);
// A length that must be greater than low; 1 when refused (the range message shown).
std::int16_t ReadLengthFieldAbove(DialogPtr dialog, std::int16_t field, double* value, const char* name, double low);
// An angle greater than low (the lowest double for any angle).
std::int16_t ReadAngleField(DialogPtr dialog, std::int16_t field, double* value, const char* name,
                            double low = -1.7976931348623157e308);
// The lowest double: "any value" of a real or angle field.
constexpr double kAnyValue = -1.7976931348623157e308;
// A rounding's value and point count fields: reads field (valueField: a length above 0;
// valueField + 1: an even whole number 2 to 32767) into value or pointCount and shows it
// again; 0 when accepted.
std::int16_t CheckRoundingFields(DialogPtr dialog, std::int16_t field, std::int16_t valueField,
                                 std::int16_t* pointCount, double* value);

// An options dialog of one radio group (Count buttons from First) for a byte setting and a
// button that runs another dialog.
template <auto* Setting, std::int16_t First, std::int16_t Count, std::int16_t Button, std::int32_t Runs>
constexpr OptionDialog RadioGroupDialog() {
  return {[](DialogPtr d, std::int32_t) {
            ShowRadioGroup(d, First, Count, *Setting);
            SaveOption(d, *Setting);
          },
          nullptr,
          [](DialogPtr d, std::int16_t item) {
            if (item >= First && item < First + Count) ClickRadio(d, First, item, *Setting);
            if (item == Button) RunDialog(Runs);
          },
          nullptr, nullptr};
}
