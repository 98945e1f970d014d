/*
 * Lets the user name, list, edit and delete transformation macros and assign them to three slots.
 * The list dialog works directly on gMacroTable and restores a full copy on Cancel. From it the
 * definition dialog opens on gMacroTable.current, keeps its own copy of that one macro, and edits
 * its steps in place. Its message filter sees keys and mouse presses first and turns them into
 * field edits, selections, drags and type changes, and the dialog procedure handles buttons and
 * scrolling. Steps are held in a different form while that dialog is open, so it must finish
 * through Close, which converts them back or restores the copy.
 */
#include "tools/edit/macrodialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "model/activetool.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "tools/edit/macros.h"
#include "tools/options/namedialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

// Index into the steps of the macro being defined, or -1 for none. It is reset when the definition
// dialog opens and closes, and it has to be adjusted whenever steps are inserted, removed or
// moved.
std::int16_t gSelectedStep = -1;

namespace {

constexpr std::int16_t kNameList = 1040;
constexpr std::int16_t kMessages = 1041;
constexpr std::int16_t kQuestions = 1042;
constexpr std::int16_t kPrompts = 1043;
constexpr std::int16_t kStepNames = 193;
constexpr std::int32_t kMessageAlert = 2000;
constexpr std::int32_t kDefinitionDialog = 5056;

std::string IndText(std::int16_t list, std::int16_t index) { return GetIndCString(list, index); }

void Finish(win32::HWND dialog, std::int16_t item, std::int32_t result) { EndDialogWithResult(dialog, item, result); }

// The text goes in as an alert parameter and is emptied afterwards, so that a later alert does not
// show it again.
void Message(std::int32_t alert, const std::string& text) {
  SetAlertText(text.c_str());
  RunDialog(alert);
  EmptyParamTexts();
}

std::string CutName(std::string name) {
  if (name.size() > static_cast<std::size_t>(kMacroNameLength)) name.resize(kMacroNameLength);
  return name;
}

// Null when no macro is current, the index is past the last macro, or the table has no storage, so
// callers need a single test.
TransformationMacro* Current() {
  const std::int16_t c = gMacroTable.current;
  return c >= 0 && c <= gMacroTable.last && gMacroTable.macros ? &gMacroTable.macros[c] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Naming

std::int16_t NameNewMacro(std::int16_t, std::int16_t allowReplace) {
  char proposal[64];
  // last is a zero-based index, so last + 2 is the one-based number of the macro to come: an empty
  // table has last -1 and proposes 1, and a table of three has last 2 and proposes 4.
  std::snprintf(proposal, sizeof proposal, IndText(kPrompts, 6).c_str(), gMacroTable.last + 2);
  TrimBlanks(proposal);
  std::string name;
  if (!AskPromptedName(IndText(kPrompts, 5).c_str(), proposal, &name) || name.empty()) return 0;
  // Cut before the search, so that the text compared is the text that will be stored. A long name
  // could otherwise miss an existing macro that equals its shortened form.
  name = CutName(name);
  const std::int16_t existing = FindMacroByName(name.c_str());
  if (existing >= 0) {
    if (!allowReplace) {
      Message(2922, IndText(kQuestions, 10) + name + IndText(kQuestions, 11));
      return 0;
    }
    char question[512];
    std::snprintf(question, sizeof question, IndText(kQuestions, 9).c_str(), name.c_str());
    if (!AskConfirmation(question)) return 0;
    gMacroTable.current = existing;
    // Replacing keeps the record, its name and its step storage; a lastStep of -1 just marks the
    // steps as none.
    gMacroTable.macros[existing].lastStep = -1;
  } else {
    // last + 1 is the number of macros in use, so the table is full when it reaches the capacity.
    // A nonzero result from the growth means failure, and the table's last index is still
    // untouched then.
    if (gMacroTable.last + 1 >= gMacroTable.capacity && GrowMacroTable(&gMacroTable, 1)) return 0;
    const auto index = static_cast<std::int16_t>(++gMacroTable.last);
    TransformationMacro& m = gMacroTable.macros[index];
    std::snprintf(m.name, sizeof m.name, "%s", name.c_str());
    gMacroTable.current = index;
    SortMacrosByName();
  }
  // Looked up afresh through current, because the sort may have put the new macro at another index
  // than the one it was added at.
  TransformationMacro& m = gMacroTable.macros[gMacroTable.current];
  m.origin = {0, 0, 0};
  m.style = 1;
  SetIdentityMatrix(&m.matrix);
  gRecordingMacro = gMacroTable.current;
  gMacroRecordingStarted = 0;
  // The first free slot, marked by a negative index, takes the macro. With all three slots in use
  // they stay as they are.
  for (std::int16_t& slot : gMacroIconTable) {
    if (slot < 0) {
      slot = gMacroTable.current;
      break;
    }
  }
  return 1;
}

// Only style 1 can be edited. An index outside the table gives 0 silently, while a macro of
// another style also brings up a message, so callers need not explain the refusal.
std::int16_t CheckMacroEditable(std::int16_t macro) {
  if (macro < 0 || macro > gMacroTable.last || !gMacroTable.macros) return 0;
  if (gMacroTable.macros[macro].style == 1) return 1;
  Message(kMessageAlert, IndText(kMessages, 25));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Dialog 2927: the list of macros and the slots

namespace macrolist {

constexpr std::int16_t kDelete = 4;
constexpr std::int16_t kFirstPicture = 5;
constexpr std::int16_t kFirstSlotField = 8;
constexpr std::int16_t kNew = 11;
constexpr std::int16_t kEdit = 12;
constexpr std::int16_t kRename = 13;
constexpr std::int16_t kList = 14;
constexpr std::int16_t kListDoubleClick = 15;  // posted by the filter, not an item
constexpr std::int16_t kSlotIcons[3] = {193, 204, 225};
constexpr std::int16_t kIconSize = 32;

// What Cancel puts back.
struct Saved {
  MacroTable table{-1, 0, -1, nullptr, 0};
  std::int16_t slots[3]{-1, -1, -1};
  std::int16_t recording = -1, applied = -1, place = -1;
  std::uint8_t placeOn = 0, started = 0;
};
// Filled by Open and used up by either OK, which frees the table copy, or Cancel, which hands it
// back to gMacroTable.
Saved gSaved;

void FillSlotFields(DialogPtr d) {
  for (std::int16_t i = 0; i < 3; ++i) {
    char name[64];
    GetTransformMacroName(gMacroIconTable[i], name);
    SetDialogText(d, static_cast<std::int16_t>(kFirstSlotField + i), name);
  }
}

// A control highlight of 255 makes a button inactive and 0 makes it active again. Delete, Edit and
// Rename all need a current macro.
void UpdateButtons(DialogPtr d) {
  const bool any = gMacroTable.current >= 0 && gMacroTable.last >= 0;
  for (std::int16_t item : {kDelete, kEdit, kRename}) SetDialogControl(d, item, -1, any ? 0 : 255);
}

// Rows are added in index order because Command takes the selected row straight as the current
// macro index. Call this after anything that adds, removes, renames or sorts macros, or rows and
// indices no longer agree.
void FillList(DialogPtr d) {
  win32::HWND list = win32::GetDlgItem(d, kList);
  win32::SendMessageA(list, win32::LB_RESETCONTENT, 0, 0);
  for (std::int16_t i = 0; i <= gMacroTable.last; ++i)
    win32::SendMessageA(list, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(gMacroTable.macros[i].name));
  const auto current = static_cast<win32::WPARAM>(gMacroTable.current);
  // A row of -1 clears the list box selection.
  win32::SendMessageA(list, win32::LB_SETCURSEL, gMacroTable.current >= 0 ? current : static_cast<win32::WPARAM>(-1), 0);
  UpdateButtons(d);
}

void DrawPicture(DialogPtr d, std::int16_t item) {
  // Pictures are items 5 to 7, so the item number less 5 picks the icon: item 6 gives index 1,
  // icon 204.
  const Rect r = PlotItemIcon(d, item, kSlotIcons[item - kFirstPicture], kIconSize);
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const Rect frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  FrameRect(&frame);
  SetPort(saved);
}

void RestoreSaved() {
  // The working table is released first, then the saved one is moved in whole, with ownership of
  // its storage. Emptying gSaved.table afterwards leaves one owner, so a later free of the copy
  // cannot touch the live macros.
  FreeMacroTable(&gMacroTable);
  gMacroTable = gSaved.table;
  gSaved.table = MacroTable{-1, 0, -1, nullptr, 0};
  std::memcpy(gMacroIconTable, gSaved.slots, sizeof gSaved.slots);
  gRecordingMacro = gSaved.recording;
  gAppliedMacro = gSaved.applied;
  gPlaceMacroIndex = gSaved.place;
  gPlaceApplyMacro = gSaved.placeOn;
  gMacroRecordingStarted = gSaved.started;
}

// Takes the Cancel copy before anything can change. If the copy fails the dialog ends at once as
// cancelled, since editing without it could not be undone.
void Open(DialogPtr d) {
  gSaved = Saved{};
  // Copied even when empty: Cancel puts back the table's unit system with its macros.
  if (CopyMacroTable(&gMacroTable, &gSaved.table)) {
    SysBeep(1);
    ReportMemoryError(-1, -1);
    Finish(d, cancel, 0);
    return;
  }
  std::memcpy(gSaved.slots, gMacroIconTable, sizeof gSaved.slots);
  gSaved.recording = gRecordingMacro, gSaved.applied = gAppliedMacro, gSaved.place = gPlaceMacroIndex;
  gSaved.placeOn = gPlaceApplyMacro, gSaved.started = gMacroRecordingStarted;
  // An index out of range falls back to the last macro, which is -1 and so no macro when the table
  // is empty.
  if (gMacroTable.current < 0 || gMacroTable.current > gMacroTable.last) gMacroTable.current = gMacroTable.last;
  FillSlotFields(d);
  FillList(d);
  for (std::int16_t i = 0; i < 3; ++i) SetDialogUserItem(d, static_cast<std::int16_t>(kFirstPicture + i), DrawPicture);
}

// Assigns the current macro to the clicked slot and flashes the icon as feedback. The change goes
// into gMacroIconTable at once; Cancel undoes it from the saved slots.
void ClickSlotPicture(DialogPtr d, std::int16_t item) {
  if (gMacroTable.current < 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Rect r{};
  GetDialogItemRect(d, item, &r);
  ResizeRectAroundCenter(&r, kIconSize, kIconSize);
  // The cast needs Rect to have the same layout as the Win32 RECT. The inverted icon stays for 10
  // ticks, about a sixth of a second, until the item is redrawn.
  win32::InvertRect(gCurrentPortDC, reinterpret_cast<const win32::RECT*>(&r));
  const auto slot = static_cast<std::int16_t>(item - kFirstPicture);
  gMacroIconTable[slot] = gMacroTable.current;
  const auto field = static_cast<std::int16_t>(kFirstSlotField + slot);
  SetDialogText(d, field, gMacroTable.macros[gMacroTable.current].name);
  std::int32_t ticks = 0;
  Delay(10, &ticks);
  SetPort(saved);
  InvalidateDialogItem(d, item);
  SelIText(d, field, 0, 32767);
}

void Delete(DialogPtr d) {
  if (gMacroTable.current < 0) return;
  DeleteMacro(gMacroTable.current);
  // The slots hold macro indices, which a deletion can shift, so their names are read again along
  // with the list.
  FillSlotFields(d);
  FillList(d);
}

void New(DialogPtr d) {
  // The 0 forbids replacing: a name already in use brings a message and leaves the table alone.
  if (!NameNewMacro(gCurrentWindow, 0)) return;
  FillSlotFields(d);
  FillList(d);
}

void Rename(DialogPtr d) {
  TransformationMacro* m = Current();
  if (!m) return;
  std::string name;
  if (!AskPromptedName(IndText(kPrompts, 4).c_str(), m->name, &name)) return;
  // Trimming works on the characters in place and does not change the string's own length. Passing
  // c_str() on the next line rebuilds the string up to the new terminator, which makes the empty
  // test below reliable.
  TrimBlanks(name.data());
  name = CutName(name.c_str());
  if (name.empty()) return;
  if (FindMacroByName(name.c_str(), gMacroTable.current) >= 0) {
    Message(kMessageAlert, IndText(kMessages, 23) + name + IndText(kMessages, 24));
    return;
  }
  std::snprintf(m->name, sizeof m->name, "%s", name.c_str());
  // Sorting can move the record, so m must not be used after this point.
  SortMacrosByName();
  FillList(d);
  FillSlotFields(d);
}

// The slot fields name macros; 0 when one names none (that field is selected).
std::int16_t ReadSlotFields(DialogPtr d) {
  // Collected in a local array and copied over after all three fields have been resolved, so one
  // unknown name leaves the slot table as it was.
  std::int16_t slots[3];
  for (std::int16_t i = 0; i < 3; ++i) {
    const auto field = static_cast<std::int16_t>(kFirstSlotField + i);
    char text[256];
    GetDialogText(d, field, text);
    TrimBlanks(text);
    // An empty field is valid and means a slot without a macro.
    slots[i] = -1;
    if (!text[0]) continue;
    slots[i] = FindMacroByName(text);
    if (slots[i] < 0) {
      Message(2922, IndText(kMessages, 23) + text + IndText(kQuestions, 8));
      SelIText(d, field, 0, 32767);
      return 0;
    }
  }
  std::memcpy(gMacroIconTable, slots, sizeof slots);
  return 1;
}

// Changes made in the definition dialog go into the live table, so Cancel here undoes them too,
// even those accepted there with OK. When a slot name is unknown, OK returns early and the dialog
// stays open.
void Command(DialogPtr d, std::int16_t item) {
  switch (item) {
    case ok:
      if (!ReadSlotFields(d)) return;
      FreeMacroTable(&gSaved.table);
      if (gCurrentWindow >= 0 && gWindowRecords) SetProjectModified(&gWindowRecords[gCurrentWindow]);
      Finish(d, ok, 1);
      return;
    case cancel:
      RestoreSaved();
      Finish(d, cancel, 0);
      return;
    case kDelete:
      Delete(d);
      return;
    case kNew:
      New(d);
      return;
    case kEdit:
      if (CheckMacroEditable(gMacroTable.current)) RunDialog(kDefinitionDialog);
      return;
    case kRename:
      Rename(d);
      return;
    case kList:
    case kListDoubleClick: {
      const auto row = static_cast<std::int16_t>(win32::SendDlgItemMessageA(d, kList, win32::LB_GETCURSEL, 0, 0));
      // The list box reports -1 when no row is selected, which becomes no current macro; the row
      // is also checked against the table before it is used as an index.
      gMacroTable.current = row >= 0 && row <= gMacroTable.last ? row : -1;
      UpdateButtons(d);
      if (item == kListDoubleClick && CheckMacroEditable(gMacroTable.current)) RunDialog(kDefinitionDialog);
      return;
    }
    default:
      if (item >= kFirstPicture && item < kFirstPicture + 3) ClickSlotPicture(d, item);
      return;
  }
}

}  // namespace macrolist

win32::INT_PTR MacroListDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      PositionDialog(dialog);
      macrolist::Open(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND:
      // Commands are swallowed while the flag is set. Otherwise the low word gives the item
      // number, and the notification code in the high word is not looked at.
      if (gIgnoreDialogCommands) return win32::TRUE;
      macrolist::Command(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
      return win32::TRUE;
    default:
      return win32::FALSE;
  }
}

std::int16_t MacroListFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  PostListClick(dialog, event, macrolist::kList, macrolist::kListDoubleClick);
  return DefaultDialogFilter(dialog, event, item);
}

// ---------------------------------------------------------------------------------------------
// Dialog 5056: the definition of one macro

namespace definition {

constexpr std::int16_t kNew = 4;
constexpr std::int16_t kTypeTitle = 5;
constexpr std::int16_t kDelete = 6;
constexpr std::int16_t kListItem = 7;
constexpr std::int16_t kScrollBar = 8;
constexpr std::int16_t kField = 9;
constexpr std::int16_t kTypeMenu = 265;
constexpr std::int16_t kPopupSlot = 0;
constexpr std::int16_t kVisibleRows = 18;
// One row less than is visible, so paging keeps one row of the former view on screen.
constexpr std::int16_t kPageRows = 17;
constexpr std::int16_t kLabelWidth = 80;
constexpr std::int16_t kColumnWidth = 90;
constexpr std::int16_t kFieldWidth = 82;
constexpr std::int16_t kValueLabelWidth = 24;
constexpr std::int16_t kFieldTextSize = 39;
constexpr std::int16_t kSeparatorPattern = 4;

// Chooses the formatter for display and the parser for input. Both must go by the same kind, or a
// value would change merely by being opened and closed.
enum ValueKind : std::int16_t { kLengthValue = 0, kAngleValue = 1, kPlainValue = 2 };

// savedRecord is a plain copy whose steps pointer still names the live storage; the old steps
// themselves are in savedSteps, which this state owns until Close frees it or gives it to the
// macro.
struct State {
  std::int16_t macro = -1;
  TransformationMacro savedRecord{};
  MacroStep* savedSteps = nullptr;
  std::int16_t scroll = 0;
  StepFieldPosition field{-1, -1, -1};
  bool open = false;
  bool opened = false;  // the macro is saved for Cancel and shown in relative steps
};
State gState;

// The macro is found by index on each call instead of through a kept pointer, so it stays right if
// the table's storage moves.
TransformationMacro* Macro() {
  const std::int16_t i = gState.macro;
  return i >= 0 && i <= gMacroTable.last && gMacroTable.macros ? &gMacroTable.macros[i] : nullptr;
}

// Row 0 is the step's title and row 1 its point. Types other than a move have a row 2 with their
// own values.
std::int16_t StepRows(const MacroStep& s) { return s.type == kStepMove ? 2 : 3; }

std::int16_t CountStepRows(const TransformationMacro* m) {
  std::int16_t rows = 0;
  for (std::int16_t i = 0; m && i <= m->lastStep; ++i) rows = static_cast<std::int16_t>(rows + StepRows(m->steps[i]));
  return rows;
}

// Counts rows from the top of the whole list, not of the visible part. After a move and a rotation
// the third step starts at row 2 + 3 = 5.
std::int16_t FirstRowOf(const TransformationMacro* m, std::int16_t step) {
  std::int16_t rows = 0;
  for (std::int16_t i = 0; i < step; ++i) rows = static_cast<std::int16_t>(rows + StepRows(m->steps[i]));
  return rows;
}

// Values in a row of a step: the point's three, a rotation's angle, a scale's factors, a
// mirror's distance and angle.
std::int16_t ColumnsInRow(const MacroStep& s, std::int16_t row) {
  // The title row and rows past the step's end give 0, which callers take as nothing to edit
  // there.
  if (row == 1) return 3;
  if (row != 2 || s.type == kStepMove) return 0;
  if (s.type == kStepScale) return 3;
  if (s.type >= kStepMirrorXY) return 2;
  return 1;
}

// Returns a pointer into the step itself, so writing through it changes the macro. Row and column
// must already lie within ColumnsInRow, as they are not checked here, and the pointer must not be
// kept across an insertion, removal or move of steps.
double* ValueAt(MacroStep& s, std::int16_t row, std::int16_t column, ValueKind* kind) {
  if (row == 1) {
    *kind = kLengthValue;
    return column == 0 ? &s.point.x : column == 1 ? &s.point.y : &s.point.z;
  }
  if (s.type == kStepScale) {
    *kind = kPlainValue;
    return &s.values[column];
  }
  if (s.type >= kStepMirrorXY) {
    *kind = column == 0 ? kLengthValue : kAngleValue;
    return &s.values[column];
  }
  *kind = kAngleValue;
  // Each rotation axis has its own element of values, so the type selects it and the column plays
  // no part.
  return &s.values[s.type - kStepRotateX];
}

void FormatValue(double value, ValueKind kind, char* text) {
  if (kind == kLengthValue)
    FormatLength(value, text, 0);
  else if (kind == kAngleValue)
    FormatAngle(value, text, 0, 0, 0);
  else
    FormatPlainNumber(value, text, 0);
}

// Turns a row of the whole list into dialog coordinates. With scroll 5, row 20 lies 15 row heights
// below the top of the list; a row scrolled out of view gives a rectangle outside it.
Rect ColumnRect(DialogPtr d, std::int16_t globalRow, std::int16_t column) {
  const Rect list = StepListRect(d);
  const auto top = static_cast<std::int16_t>(list.top + (globalRow - gState.scroll) * kStepRowHeight);
  const auto left = static_cast<std::int16_t>(list.left + 2 + kLabelWidth + column * kColumnWidth);
  return Rect{left, top, left + kColumnWidth, top + kStepRowHeight};
}

// To be called whenever the number of rows may have changed. With 25 rows and 18 visible the
// maximum is 7, so a scroll of 9 left from a longer list is pulled back to 7.
void SetScrollRange(DialogPtr d) {
  const std::int16_t rows = CountStepRows(Macro());
  const int maximum = rows > kVisibleRows ? rows - kVisibleRows : 0;
  win32::HWND bar = win32::GetDlgItem(d, kScrollBar);
  win32::SetScrollRange(bar, win32::SB_CTL, 0, maximum, win32::TRUE);
  if (gState.scroll > maximum) gState.scroll = static_cast<std::int16_t>(maximum);
  win32::SetScrollPos(bar, win32::SB_CTL, gState.scroll, win32::TRUE);
}

void InvalidateList(DialogPtr d) { InvalidateDialogItem(d, kListItem); }

bool StepSelected() {
  TransformationMacro* m = Macro();
  return m && gSelectedStep >= 0 && gSelectedStep <= m->lastStep;
}

void DrawTypePopup(DialogPtr d) {
  const bool selected = StepSelected();
  DrawDialogPopup(d, kPopupSlot, selected ? Macro()->steps[gSelectedStep].type : 1, selected ? 1 : -1);
}

void ShowTypePopup(DialogPtr d) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  DrawTypePopup(d);
  SetPort(saved);
  SetDialogControl(d, kDelete, -1, StepSelected() ? 0 : 255);
}

// Changes the selection and what shows it, but leaves an open value field alone; callers that need
// it closed do that first.
void Select(DialogPtr d, std::int16_t step) {
  gSelectedStep = step;
  ShowTypePopup(d);
  InvalidateList(d);
}

// Closes the open value field, storing what was typed.
void FinishStepField(DialogPtr d) {
  if (!gState.open) return;
  // Cleared before the focus and window calls below, which can send messages, so that a nested
  // call returns at once instead of storing the value twice.
  gState.open = false;
  char text[256];
  GetDialogTextLimited(d, kField, text, kFieldTextSize + 1);
  win32::HWND field = win32::GetDlgItem(d, kField);
  // The list keeps the keys while no value is open.
  if (win32::GetFocus() == field) win32::SetFocus(win32::GetDlgItem(d, kListItem));
  win32::ShowWindow(field, win32::SW_HIDE);
  TransformationMacro* m = Macro();
  // The position is copied before it is reset, and then checked against the macro, because it
  // decides where the typed text is stored.
  const StepFieldPosition f = gState.field;
  gState.field = {-1, -1, -1};
  if (!m || f.step < 0 || f.step > m->lastStep) return;
  TrimBlanks(text);
  // Empty text leaves the value as it was.
  if (!text[0]) return;
  ValueKind kind = kPlainValue;
  double* value = ValueAt(m->steps[f.step], f.row, f.column, &kind);
  double v = *value;
  const bool finite = kind == kLengthValue  ? ParseLength(text, &v)
                      : kind == kAngleValue ? ParseAngle(text, &v, 0)
                                            : ParseNumber(text, &v);
  // A value no step can apply keeps the one it had.
  if (finite)
    *value = v;
  else
    SysBeep(1);
  InvalidateList(d);
}

// Opens a field over a value: its text formatted by kind, all selected.
void EditStepField(DialogPtr d, std::int16_t step, std::int16_t row, std::int16_t column) {
  TransformationMacro* m = Macro();
  if (!m || step < 0 || step > m->lastStep || column >= ColumnsInRow(m->steps[step], row)) return;
  const auto globalRow = static_cast<std::int16_t>(FirstRowOf(m, step) + row);
  if (globalRow < gState.scroll || globalRow >= gState.scroll + kVisibleRows) {
    // Brings a hidden row into view, at the bottom where possible. Row 20 with scroll 0 gives 20 -
    // 18 + 1 = 3, which makes it the last visible row; row 4 with scroll 10 gives 0.
    gState.scroll = static_cast<std::int16_t>(globalRow - kVisibleRows + 1 > 0 ? globalRow - kVisibleRows + 1 : 0);
    if (globalRow < gState.scroll) gState.scroll = globalRow;
    SetScrollRange(d);
    InvalidateList(d);
  }
  // Worked out after the scrolling above, because the rectangle depends on gState.scroll.
  Rect r = ColumnRect(d, globalRow, column);
  // The field starts 2 pixels left of where DrawValues puts the number, past the short label. For
  // column 1 the rectangle starts at 16 + 2 + 80 + 90 = 188, so the field runs from 210 to 292.
  r.left = static_cast<std::int16_t>(r.left + kValueLabelWidth - 2);
  r.right = static_cast<std::int16_t>(r.left + kFieldWidth);
  ValueKind kind = kPlainValue;
  char text[kUnitTextSize];
  FormatValue(*ValueAt(m->steps[step], row, column, &kind), kind, text);
  SetDialogItemRect(d, kField, &r);
  SetDialogText(d, kField, text);
  win32::ShowWindow(win32::GetDlgItem(d, kField), win32::SW_SHOW);
  SelIText(d, kField, 0, 32767);
  gState.field = {step, row, column};
  gState.open = true;
  if (gSelectedStep != step) Select(d, step);
}

// The value after the open one (or, with none open, the first of the selected step's
// first value row): the next column, the next row, the next step, round to the first.
void NextStepField(DialogPtr d) {
  TransformationMacro* m = Macro();
  if (!m || m->lastStep < 0) return;
  // Taken before FinishStepField, which resets the position to -1.
  StepFieldPosition f = gState.field;
  FinishStepField(d);
  if (f.step < 0 || f.step > m->lastStep) {
    const std::int16_t step = gSelectedStep >= 0 && gSelectedStep <= m->lastStep ? gSelectedStep : 0;
    EditStepField(d, step, 1, 0);
    return;
  }
  // In a rotation this goes from the point's third value to the angle, and from there to row 1 of
  // the next step. A move has no row 2, so its third value leads straight to the next step, and
  // the last step leads back to step 0.
  if (f.column + 1 < ColumnsInRow(m->steps[f.step], f.row)) {
    ++f.column;
  } else if (f.row + 1 < StepRows(m->steps[f.step])) {
    ++f.row, f.column = 0;
  } else {
    f.step = static_cast<std::int16_t>(f.step < m->lastStep ? f.step + 1 : 0);
    f.row = 1, f.column = 0;
  }
  EditStepField(d, f.step, f.row, f.column);
}

void ScrollStepList(DialogPtr d, std::int16_t delta) {
  const std::int16_t rows = CountStepRows(Macro());
  const int maximum = rows > kVisibleRows ? rows - kVisibleRows : 0;
  int s = gState.scroll + delta;
  if (s > maximum) s = maximum;
  if (s < 0) s = 0;
  if (s == gState.scroll) return;
  // The field is a window of its own and would stay put while the rows moved under it, so it is
  // closed first. A request that changes nothing has already returned and leaves it open.
  FinishStepField(d);
  gState.scroll = static_cast<std::int16_t>(s);
  win32::SetScrollPos(win32::GetDlgItem(d, kScrollBar), win32::SB_CTL, s, win32::TRUE);
  InvalidateList(d);
}

// The step and its row under a point of the list; step -1 below the last.
void StepAt(DialogPtr d, Point where, std::int16_t* step, std::int16_t* row) {
  TransformationMacro* m = Macro();
  const Rect list = StepListRect(d);
  // A point above the list in an unscrolled view gives a row of 0 or less, which the loop takes as
  // step 0. That lets a drag released above the list put a step first.
  const int globalRow = (where.v - list.top) / kStepRowHeight + gState.scroll;
  *step = -1;
  *row = -1;
  int first = 0;
  for (std::int16_t i = 0; m && i <= m->lastStep; ++i) {
    const int rows = StepRows(m->steps[i]);
    if (globalRow < first + rows) {
      *step = i;
      *row = static_cast<std::int16_t>(globalRow - first);
      return;
    }
    first += rows;
  }
}

// Moves a step to another place, the others shifting.
void MoveStep(std::int16_t from, std::int16_t to) {
  TransformationMacro* m = Macro();
  if (!m || from == to) return;
  const MacroStep moved = m->steps[from];
  if (from < to)
    std::memmove(&m->steps[from], &m->steps[from + 1], sizeof(MacroStep) * static_cast<std::size_t>(to - from));
  else
    std::memmove(&m->steps[to + 1], &m->steps[to], sizeof(MacroStep) * static_cast<std::size_t>(from - to));
  m->steps[to] = moved;
}

// Pressing on the selected step drags it: an inverted frame follows the mouse while the
// button is down; the step goes to the place of the step under the release.
void DragStep(DialogPtr d, std::int16_t step) {
  TransformationMacro* m = Macro();
  const Rect list = StepListRect(d);
  const auto height = static_cast<std::int16_t>(StepRows(m->steps[step]) * kStepRowHeight);
  auto frameAt = [&](std::int16_t v) {
    const int top = v, bottom = v + height;
    // The four edges do not overlap: the sides start below the top line and stop above the bottom
    // one. A corner covered twice would be inverted back and vanish.
    const win32::RECT edges[4] = {{list.left, top, list.right, top + 1},
                                  {list.left, bottom - 1, list.right, bottom},
                                  {list.left, top + 1, list.left + 1, bottom - 1},
                                  {list.right - 1, top + 1, list.right, bottom - 1}};
    for (const win32::RECT& e : edges) win32::InvertRect(gCurrentPortDC, &e);
  };
  Point mouse{};
  GetMouse(&mouse);
  std::int16_t drawn = mouse.v;
  frameAt(drawn);
  while (StillDown()) {
    GetMouse(&mouse);
    if (mouse.v != drawn) {
      // Inverting the same place a second time removes the frame, so each position is drawn
      // exactly twice, the last one after the loop.
      frameAt(drawn);
      drawn = mouse.v;
      frameAt(drawn);
    }
    AwaitTrackingInput();
  }
  frameAt(drawn);
  // StillDown keeps the mouse while the button is down; the release gives it back.
  win32::ReleaseCapture();
  std::int16_t target, row;
  StepAt(d, mouse, &target, &row);
  // A release below the last step or below the list sends the step to the end, even when a step
  // hidden by the scrolling would be hit there.
  if (target < 0 || mouse.v >= list.bottom) target = m->lastStep;
  MoveStep(step, target);
  Select(d, target);
}

// Tries a value first, then a drag of the selected step, then a plain selection. A step is
// therefore selected by one press and dragged by the next. The point is in dialog coordinates.
void ClickStepList(DialogPtr d, Point where) {
  TransformationMacro* m = Macro();
  if (!m) return;
  // Stores the open value while its step index still fits, before a drag can reorder the steps.
  FinishStepField(d);
  std::int16_t step, row;
  StepAt(d, where, &step, &row);
  if (step < 0) {
    Select(d, -1);
    return;
  }
  const std::int16_t globalRow = static_cast<std::int16_t>(FirstRowOf(m, step) + row);
  for (std::int16_t c = 0; c < ColumnsInRow(m->steps[step], row); ++c) {
    const Rect r = ColumnRect(d, globalRow, c);
    if (where.h >= r.left && where.h < r.right) {
      EditStepField(d, step, row, c);
      return;
    }
  }
  if (step == gSelectedStep) {
    DragStep(d, step);
    return;
  }
  Select(d, step);
}

// A new type resets what the old one's values cannot mean.
void ChangeStepType(DialogPtr d, std::int16_t type) {
  TransformationMacro* m = Macro();
  if (!m || gSelectedStep < 0 || gSelectedStep > m->lastStep) return;
  FinishStepField(d);
  MacroStep& s = m->steps[gSelectedStep];
  const std::int16_t old = s.type;
  if (old == type) return;
  const bool oldRotation = old >= kStepRotateX && old <= kStepRotateZ;
  const bool oldMirror = old >= kStepMirrorXY;
  if (type == kStepMove) {
    s.point = {0, 0, 0};
  } else if (type == kStepScale) {
    // A factor of 1 leaves the size alone, whereas zeros left from another type would collapse the
    // shape.
    s.values[0] = s.values[1] = s.values[2] = 1;
  } else if (type <= kStepRotateZ) {
    // Reached for rotations only, as moves and scales are handled above. Going from one rotation
    // to another leaves all three elements, and the new axis shows its own; likewise one mirror
    // type passes its distance and angle to another.
    if (!oldRotation) s.values[0] = s.values[1] = s.values[2] = 0;
  } else if (!oldMirror) {
    s.values[0] = s.values[1] = s.values[2] = 0;
  }
  s.type = type;
  // A change between a move and another type alters the row count by one, and with it the scroll
  // range.
  SetScrollRange(d);
  InvalidateList(d);
}

// Inserts a step of the selected step's type right after it, or a move at the end when none is
// selected.
void NewStep(DialogPtr d) {
  TransformationMacro* m = Macro();
  if (!m) return;
  FinishStepField(d);
  // Room is made before any position in the steps is used, as growing can replace their storage.
  // Nonzero means failure, and the macro then keeps the steps it had.
  if (GrowMacroSteps(m, 1)) {
    SysBeep(1);
    ReportMemoryError(-1, -1);
    return;
  }
  MacroStep step{};
  std::int16_t at = static_cast<std::int16_t>(m->lastStep + 1);
  step.type = kStepMove;
  if (gSelectedStep >= 0 && gSelectedStep <= m->lastStep) {
    step.type = m->steps[gSelectedStep].type;
    at = static_cast<std::int16_t>(gSelectedStep + 1);
  }
  if (step.type == kStepScale) step.values[0] = step.values[1] = step.values[2] = 1;
  // With five steps and step 1 selected, at is 2 and the 5 - 2 = 3 steps behind it shift up by
  // one. For a step added at the end the count is 0.
  std::memmove(&m->steps[at + 1], &m->steps[at], sizeof(MacroStep) * static_cast<std::size_t>(m->lastStep + 1 - at));
  m->steps[at] = step;
  ++m->lastStep;
  SetScrollRange(d);
  Select(d, at);
}

void DeleteStep(DialogPtr d) {
  TransformationMacro* m = Macro();
  if (!m || gSelectedStep < 0 || gSelectedStep > m->lastStep) return;
  // Any open value is stored while the indices are still valid; after the shift its position would
  // name another step.
  FinishStepField(d);
  std::memmove(&m->steps[gSelectedStep], &m->steps[gSelectedStep + 1],
               sizeof(MacroStep) * static_cast<std::size_t>(m->lastStep - gSelectedStep));
  --m->lastStep;
  SetScrollRange(d);
  // The selection stays at the same index and so falls on the following step. When the last step
  // was deleted it moves to the new last one, or to -1 once the macro is empty.
  Select(d, gSelectedStep <= m->lastStep ? gSelectedStep : m->lastStep);
}

// Draws one row, with labels in black and numbers in red. Both values and names must hold count
// entries, and all values in a call share one kind.
void DrawValues(std::int16_t x, std::int16_t y, const char* label, const double* values, std::int16_t count,
                ValueKind kind, const char* const* names) {
  auto text = [](std::int16_t h, std::int16_t v, const std::string& s) {
    DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr);
    unsigned char p[256];
    CToPascalString(s.c_str(), p);
    DrawString(p);
  };
  ForeColor(blackColor);
  text(x, y, label);
  for (std::int16_t c = 0; c < count; ++c) {
    const auto left = static_cast<std::int16_t>(x + kLabelWidth + c * kColumnWidth);
    ForeColor(blackColor);
    text(left, y, names[c]);
    char value[kUnitTextSize];
    FormatValue(values[c], kind, value);
    ForeColor(redColor);
    text(static_cast<std::int16_t>(left + kValueLabelWidth), y, value);
  }
  ForeColor(blackColor);
}

// Redraws the whole list from the macro. The port, clip region, text size and pen are put back at
// the end, because the other dialog items are drawn with them too.
void DrawMacroStepList(DialogPtr d, std::int16_t) {
  TransformationMacro* m = Macro();
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const Rect list = StepListRect(d);
  EraseRect(&list);
  FrameRect(&list);
  RgnHandle clip = NewRgn();
  if (clip) GetClip(clip);
  // Steps that are partly scrolled out are still drawn in full, and the clip keeps them inside the
  // list. The frame around the list is drawn before it is set.
  ClipRect(&list);
  TextSize(9);
  static const char* const kXYZ[3] = {"X = ", "Y = ", "Z = "};
  static const char* const kDistanceAngle[2] = {"d = ", "a = "};
  std::int16_t first = 0;
  Pattern separator{};
  GetIndPattern(&separator, 0, kSeparatorPattern);
  for (std::int16_t i = 0; m && i <= m->lastStep; ++i) {
    MacroStep& s = m->steps[i];
    const std::int16_t rows = StepRows(s);
    const auto top = static_cast<std::int16_t>(list.top + (first - gState.scroll) * kStepRowHeight);
    // Advanced before the visibility test, so that skipped steps still push the later ones down.
    first = static_cast<std::int16_t>(first + rows);
    if (top + rows * kStepRowHeight < list.top || top > list.bottom) continue;
    const auto x = static_cast<std::int16_t>(list.left + 2);
    TextFace(1);
    DrawingHooks.MoveTo(gCurrentPortDC, x + 1, top + 10, nullptr);
    unsigned char name[256];
    GetIndString(name, kNameList, static_cast<std::int16_t>(kStepNames + s.type));
    DrawString(name);
    TextFace(0);
    const double point[3] = {s.point.x, s.point.y, s.point.z};
    const auto row1 = static_cast<std::int16_t>(top + kStepRowHeight + 10);
    const auto row2 = static_cast<std::int16_t>(row1 + kStepRowHeight);
    if (s.type == kStepMove) {
      DrawValues(x, row1, "  Distance : ", point, 3, kLengthValue, kXYZ);
    } else if (s.type <= kStepRotateZ) {
      DrawValues(x, row1, "    Center : ", point, 3, kLengthValue, kXYZ);
      const char* const angle[1] = {""};
      DrawValues(x, row2, "     Angle : ", &s.values[s.type - kStepRotateX], 1, kAngleValue, angle);
    } else if (s.type == kStepScale) {
      DrawValues(x, row1, "    Center : ", point, 3, kLengthValue, kXYZ);
      DrawValues(x, row2, "     Scale : ", s.values, 3, kPlainValue, kXYZ);
    } else {
      DrawValues(x, row1, "      Base : ", point, 3, kLengthValue, kXYZ);
      DrawValues(x, row2, "  Distance : ", s.values, 1, kLengthValue, kDistanceAngle);
      // The distance and the angle are of different kinds and need separate calls. Shifting x by
      // one column width puts this call's column 0 where column 1 would be.
      DrawValues(static_cast<std::int16_t>(x + kColumnWidth), row2, "", &s.values[1], 1, kAngleValue, kDistanceAngle + 1);
    }
    const auto bottom = static_cast<std::int16_t>(top + rows * kStepRowHeight - 1);
    PenPat(&separator);
    DrawingHooks.MoveTo(gCurrentPortDC, list.left, bottom, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, list.right, bottom);
    PenNormal();
    if (i == gSelectedStep) {
      const Rect frame{list.left + 1, top, list.right - 1, bottom + 1};
      FrameRect(&frame);
    }
  }
  TextSize(0);
  if (clip) {
    SetClip(clip);
    win32::DeleteObject(clip);
  }
  // Drawn after the old clip is back, or it would be limited to the list area.
  DrawTypePopup(d);
  SetPort(saved);
}

// Tab moves between step values, so every item lets the dialog manager hand it on as
// a character.
constexpr int kWantTabItems = 10;
// The former window procedures, indexed by item number. An item given to WantTabs must have a
// number below kWantTabItems.
win32::WNDPROC gItemProcs[kWantTabItems] = {};

win32::LRESULT WantTabProc(win32::HWND w, win32::UINT m, win32::WPARAM wParam, win32::LPARAM lParam) {
  const int id = win32::GetDlgCtrlID(w);
  win32::WNDPROC saved = id > 0 && id < kWantTabItems ? gItemProcs[id] : nullptr;
  win32::LRESULT r = saved ? win32::CallWindowProcA(saved, w, m, wParam, lParam) : win32::DefWindowProcA(w, m, wParam, lParam);
  // The flag is added to the control's own answer, so it keeps asking for the other keys it wants,
  // such as the arrows in an edit field.
  if (m == win32::WM_GETDLGCODE) r |= win32::DLGC_WANTTAB;
  return r;
}

void WantTabs(DialogPtr d) {
  for (int id : {kListItem, kField}) {
    win32::HWND item = win32::GetDlgItem(d, id);
    if (!item) continue;
    auto current = reinterpret_cast<win32::WNDPROC>(win32::GetWindowLongA(item, win32::GWL_WNDPROC));
    // Storing WantTabProc as its own predecessor would make it call itself without end, so an item
    // already hooked is skipped.
    if (current == WantTabProc) continue;
    gItemProcs[id] = current;
    win32::SetWindowLongA(item, win32::GWL_WNDPROC, reinterpret_cast<win32::LONG_PTR>(WantTabProc));
  }
  win32::SetFocus(win32::GetDlgItem(d, kListItem));
}

// Order matters here: the copy for Cancel is taken first, then the steps are converted for
// display, and then opened is set. A failure before that ends the dialog with opened still false,
// so WM_DESTROY does not try to restore a copy that was never made.
void Open(DialogPtr d) {
  gState = State{};
  gSelectedStep = -1;
  gState.macro = gMacroTable.current;
  TransformationMacro* m = Macro();
  if (!m) {
    SysBeep(1);
    Finish(d, cancel, 0);
    return;
  }
  gState.savedRecord = *m;
  // A macro without steps needs no copy, and savedSteps stays null, which Close takes as no steps.
  if (m->lastStep >= 0) {
    gState.savedSteps = reinterpret_cast<MacroStep*>(NewPtr(static_cast<std::int32_t>(sizeof(MacroStep) * (m->lastStep + 1))));
    if (!gState.savedSteps) {
      ReportMemoryError(-1, -1);
      Finish(d, cancel, 0);
      return;
    }
    std::memcpy(gState.savedSteps, m->steps, sizeof(MacroStep) * static_cast<std::size_t>(m->lastStep + 1));
  }
  unsigned char title[256], empty[1] = {0};
  CToPascalString(m->name, title);
  ParamText(title, empty, empty, empty);
  char caption[128];
  std::snprintf(caption, sizeof caption, "Definition Of Macro \"%s\"", m->name);
  SetDialogItemTitle(d, 3, caption);
  MakeMacroStepsRelative(m, 0);
  gState.opened = true;
  InstallDialogPopup(d, kTypeMenu, kTypeTitle, kPopupSlot);
  FitDialogPopupWidth(d, kPopupSlot);
  win32::ShowWindow(win32::GetDlgItem(d, kField), win32::SW_HIDE);
  SetDialogUserItem(d, kListItem, DrawMacroStepList);
  SetScrollRange(d);
  ShowTypePopup(d);
  WantTabs(d);
}

// Runs once for each opened dialog. An open value is stored first in both cases: OK needs it in
// the macro, and on Cancel it goes into steps that are then thrown away.
void Close(DialogPtr d, bool accepted) {
  FinishStepField(d);
  TransformationMacro* m = Macro();
  if (m && accepted) {
    // The steps go back to their stored form before the matrix is composed from them. Cancel needs
    // no conversion, as its copy was made before the one in Open.
    MakeMacroStepsRelative(m, 1);
    ComposeMacroMatrix(m);
  } else if (m) {
    // The copy made at the start becomes the steps again: Cancel needs no memory, so it
    // cannot lose them.
    if (m->steps) DisposePtr(reinterpret_cast<Ptr>(m->steps));
    *m = gState.savedRecord;
    // Replaces the pointer that came with savedRecord, whose storage has just been released or was
    // given up when the steps grew.
    m->steps = gState.savedSteps;
    // The copy has room for exactly the steps that were there: a lastStep of 4 gives a capacity of
    // 5.
    m->stepCapacity = gState.savedSteps ? static_cast<std::int16_t>(gState.savedRecord.lastStep + 1) : 0;
    if (!m->steps) m->lastStep = -1;
    // The macro owns the copy now, and clearing the pointer keeps the release below from freeing
    // it. After OK the pointer is still set, and the copy is freed there.
    gState.savedSteps = nullptr;
  }
  if (gState.savedSteps) DisposePtr(reinterpret_cast<Ptr>(gState.savedSteps));
  RemoveDialogPopup(d, kPopupSlot);
  // Reset before the dialog is ended, so the WM_DESTROY that follows finds opened false and does
  // not close a second time.
  gState = State{};
  gSelectedStep = -1;
  Finish(d, accepted ? ok : cancel, accepted ? 1 : 0);
}

void Command(DialogPtr d, std::int16_t item) {
  switch (item) {
    case ok:
      Close(d, true);
      return;
    case cancel:
      Close(d, false);
      return;
    case kNew:
      NewStep(d);
      return;
    case kDelete:
      DeleteStep(d);
      return;
    default:
      return;
  }
}

}  // namespace definition

// The height is fixed at 218 pixels and the width follows the dialog: a client width of 434 puts
// the right edge at 400. Drawing, hit tests and value fields all use this rectangle, so they stay
// in step.
Rect StepListRect(DialogPtr dialog) {
  win32::RECT client{};
  win32::GetClientRect(dialog, &client);
  return Rect{16, 25, client.right - 34, 243};
}

void ChooseStepType(DialogPtr dialog, std::int16_t type) { definition::ChangeStepType(dialog, type); }

namespace {
// Without a selected step it falls back to type 1, the same value DrawTypePopup uses.
std::int16_t Macro5056Type() {
  return definition::StepSelected() ? definition::Macro()->steps[gSelectedStep].type : 1;
}
}  // namespace

// Gives -1 in all three parts while no value is being edited.
StepFieldPosition OpenStepField() { return definition::gState.open ? definition::gState.field : StepFieldPosition{-1, -1, -1}; }

win32::INT_PTR MacroDefinitionDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      PositionDialog(dialog);
      definition::Open(dialog);
      return win32::FALSE;
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): the macro's steps come back as Cancel gives them.
      if (definition::gState.opened) definition::Close(dialog, false);
      return win32::FALSE;
    case win32::WM_COMMAND:
      if (gIgnoreDialogCommands) return win32::TRUE;
      definition::Command(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
      return win32::TRUE;
    case win32::WM_VSCROLL: {
      const int part = win32::LOWORD(wParam);
      std::int16_t delta = 0;
      if (part == win32::SB_LINEUP) delta = -1;
      if (part == win32::SB_LINEDOWN) delta = 1;
      if (part == win32::SB_PAGEUP) delta = -definition::kPageRows;
      if (part == win32::SB_PAGEDOWN) delta = definition::kPageRows;
      // The thumb messages carry an absolute position, which is turned into a difference for
      // ScrollStepList: position 12 with scroll 5 gives 7.
      if (part == win32::SB_THUMBTRACK || part == win32::SB_THUMBPOSITION)
        delta = static_cast<std::int16_t>(static_cast<std::int16_t>(win32::HIWORD(wParam)) - definition::gState.scroll);
      definition::ScrollStepList(dialog, delta);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns 1 when the event has been dealt with here and 0 to let it go on to the controls. An item
// of -1 tells the caller that no dialog item was chosen.
std::int16_t MacroDefinitionFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) {
    const char c = static_cast<char>(event->message & 0xff);
    const bool command = (event->modifiers & cmdKey) != 0;
    // Tested before the open field is considered, so Tab both starts editing and moves on from one
    // value to the next.
    if (c == '\t') {
      definition::NextStepField(dialog);
      if (item) *item = -1;
      return 1;
    }
    if (definition::gState.open) {
      // Return, or Enter with code 3, closes just the value while one is open, and does not reach
      // the dialog's default button.
      if (c == '\r' || c == 3) {
        definition::FinishStepField(dialog);
        if (item) *item = -1;
        return 1;
      }
      // Plain keys are left to the edit field; those with the command key go to the usual dialog
      // key handling.
      return command ? DialogKeyFilter(dialog, event, item) : 0;
    }
    return DialogKeyFilter(dialog, event, item);
  }
  if (event->what == mouseDown) {
    GrafPtr saved = CurrentPort();
    // GlobalToLocal converts by the current port, so the dialog has to be the port for the point
    // to match its item rectangles.
    SetPort(dialog);
    Point where = event->where;
    GlobalToLocal(&where);
    SetPort(saved);
    std::int16_t chosen = 0;
    // The popup answers only while a step is selected. A choice of 0 means nothing was picked, but
    // the press still counts as used.
    if (definition::StepSelected() && ClickDialogPopup(dialog, event, definition::kPopupSlot, Macro5056Type(), &chosen)) {
      if (chosen > 0) definition::ChangeStepType(dialog, chosen);
      if (item) *item = -1;
      return 1;
    }
    const Rect list = StepListRect(dialog);
    if (where.h >= list.left && where.h < list.right && where.v >= list.top && where.v < list.bottom) {
      if (definition::gState.open) {
        Rect field{};
        GetDialogItemRect(dialog, definition::kField, &field);
        // A press inside the open field is passed on, so that the edit control can place the
        // caret; treating it as a list click would close the field.
        if (where.h >= field.left && where.h < field.right && where.v >= field.top && where.v < field.bottom) return 0;
      }
      // ClickStepList may start a drag, which reads the mouse and draws in the current port.
      SetPort(dialog);
      definition::ClickStepList(dialog, where);
      SetPort(saved);
      if (item) *item = -1;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}
