/*
 * Lets the user change program preferences, warnings and the font folder list, and asks what to do
 * when a preferences file is missing. The first three dialogs run through RunOptionDialog and edit
 * the live globals and the defaults record in place. Cancel relies on the value store, and for the
 * file reference and the folder list on copies taken at opening. A file picked for loading is just
 * noted until OK, when the choices are applied together. The missing-file dialog handles its own
 * messages and works on gMissingPreferencesRecord.
 */
#include "tools/options/prefsdialogs.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/strings.h"
#include "files/filedialogs.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "files/fontfolders.h"
#include "files/preferences.h"
#include "model/windows.h"
#include "platform/win32/icons.h"
#include "text/fontlists.h"
#include "text/fonts/type1table.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/stdfile.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogclicks.h"
#include "ui/dialogkit.h"

std::uint8_t gContinuousWindowTools = 1;
// Bit value 1 belongs to the load-at-launch box of the font dialog, and 2 to the save-prompts box
// of the preferences dialog. Each is flipped separately, so the other bits must be kept.
std::uint16_t gPreferenceFlags = 0;
// The routines for writing, applying and reading preferences are reached through this table, and
// each pointer is tested before it is called.
UpwardInterface<PreferencesFiles> gPreferencesFiles("PreferencesFiles");

namespace {

constexpr std::int16_t kPreferencesRow = -9;
constexpr std::int16_t kSavePrompt = 12;  // STR# 2048

// The chosen preferences file becomes the record's reference; 1 when one was chosen.
bool AskPreferencesFile(DefaultsRecord& record, bool save) {
  SFReply reply{};
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&record.preferencesFile, name);
  if (save)
    AskSaveFileName(&reply, 0, name, 0, 0, nullptr, 2048, kSavePrompt, kPreferencesRow);
  else
    AskOpenFileOfType(&reply, 0, nullptr, 0, 0, nullptr, 0, 0, kPreferencesRow, -4000);
  // Nothing in the record has been touched yet, so a cancelled file dialog leaves the old
  // reference whole.
  if (!reply.good) return false;
  // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1, without a
  // closing zero to rely on.
  const std::string chosen(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
  record.preferencesFolder = reply.vRefNum;
  SetFileRefStandardFolder(reply.vRefNum, &record.preferencesFile);
  SetFileRefName(&record.preferencesFile, chosen.c_str());
  return true;
}

// True when either source reads the preferences file, as both share the one file reference.
bool FromFile(const DefaultsRecord& r) {
  return r.systemOptions == kOptionsPreferenceFile || r.projectOptions == kOptionsPreferenceFile;
}

namespace preferences {
constexpr std::int16_t kSave = 4, kLoad = 5, kFileText = 7, kImages = 8, kSystemFirst = 10, kSavePrompts = 13;
constexpr std::int16_t kDialogPrefs = 14, kStartupFirst = 15, kProjectFirst = 20, kContinuous = 22, kBackup = 24;
constexpr std::int16_t kCompress = 25, kWarnings = 27, kFonts = 29, kCursorFirst = 31, kCursorPictures = 33;
constexpr std::int32_t kWarningsDialog = 3002, kFontsDialog = 3010;
constexpr std::int16_t kNoneText = 176;

// What Cancel puts back that the value store cannot hold, and the loaded-file note.
struct Saved {
  FileRef file;
  std::int16_t folder;
  // The two source choices as they were at opening; Finish compares them with the record and hands
  // them on, while the value store does the restoring.
  std::int16_t system;
  std::uint8_t project;
  // Set when a file was chosen with Load, so OK applies it even if neither source choice changed.
  bool loaded;
};
Saved gPreferencesSaved{};

// The folder path and the file's name, or "<None>" while no source reads the file.
void ShowFile(DialogPtr d, const DefaultsRecord& r) {
  if (!FromFile(r)) {
    SetDialogText(d, kFileText, FieldName(kNoneText));
    return;
  }
  char path[256] = {}, name[kFileRefBufferSize + 1] = {};
  GetFileRefFolderClipped(&r.preferencesFile, 0, path, 255);
  GetFileRefName(&r.preferencesFile, name);
  // The folder path ends in its own separator.
  std::string text = path;
  // A folder text that lacks a final separator gets one; an empty text gets none, so the bare name
  // is shown.
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  text += name;
  SetDialogText(d, kFileText, text.c_str());
}

// Pictures 33 and 34 show the first frame of each busy cursor set.
void DrawCursorPicture(DialogPtr d, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Rect r{};
  GetDialogItemRect(d, item, &r);
  EraseRect(&r);
  // The cursor loaded below has the number after the set's first one.
  const std::int16_t first = item == kCursorPictures ? kBusyCursorsFirst : kAltBusyCursorsFirst;
  if (win32::HCURSOR cursor = GetCursor(static_cast<std::int16_t>(first + 1)))
    win32::DrawIcon(gCurrentPortDC, r.left, r.top, cursor);
  SetPort(saved);
}

// The file text and the Load button depend on both sources, so any change of source redraws all of
// them together.
void ShowSources(DialogPtr d, const DefaultsRecord& r) {
  ShowRadioGroup(d, kSystemFirst, 3, r.systemOptions);
  // The record counts project choices from 1 and the buttons from 0: a stored 2 checks item 21.
  ShowRadioGroup(d, kProjectFirst, 2, r.projectOptions - 1);
  SetItemActive(d, kLoad, FromFile(r));
  ShowFile(d, r);
}

void Open(DialogPtr d, std::int32_t) {
  DefaultsRecord* r = gDefaultsRecord;
  if (!r) {
    EndDialogOnItem(d, cancel);
    return;
  }
  // Taken before any control can change the record. The file reference is put back from here by
  // Finish.
  gPreferencesSaved = {r->preferencesFile, r->preferencesFolder, r->systemOptions, r->projectOptions, false};
  ShowSources(d, *r);
  SetItemActive(d, kSave, CurrentWindowRecord() != nullptr);
  ShowRadioGroup(d, kStartupFirst, 3, gStartupAction);
  ShowCheckBox(d, kContinuous, gContinuousWindowTools);
  ShowCheckBox(d, kBackup, gKeepBackup);
  ShowCheckBox(d, kCompress, gCompressProjectFiles);
  ShowCheckBox(d, kSavePrompts, gPreferenceFlags & 2);
  ShowCheckBox(d, kImages, 0);
  // This box is shown unchecked and inactive, and Click has no case for it.
  SetItemActive(d, kImages, false);
  // Moves the button far outside the dialog, where it can't be seen or clicked, while its size and
  // place in the window order stay as they are.
  if (win32::HWND button = win32::GetDlgItem(d, kDialogPrefs))
    win32::SetWindowPos(button, nullptr, -2000, -2000, 0, 0, win32::SWP_NOSIZE | win32::SWP_NOZORDER);
  ShowRadioGroup(d, kCursorFirst, 2, gBusyCursorStyle);
  for (std::int16_t item : {kCursorPictures, static_cast<std::int16_t>(kCursorPictures + 1)}) {
    // The item has its procedure first: a user item without one is not resized.
    SetDialogUserItem(d, item, DrawCursorPicture);
    Rect picture{};
    GetDialogItemRect(d, item, &picture);
    // Shrinks the item to 16 by 16 pixels around its own centre, so the cursor is drawn from the
    // top left of that square.
    ResizeRectAroundCenter(&picture, 16, 16);
    SetDialogItemRect(d, item, &picture);
  }
  // These eleven settings take slots 2 to 12 of the value store. A new setting that Click changes
  // in place needs a line here, or Cancel will not bring it back.
  SaveOption(d, gStartupAction);
  // This setting and gWarningOptions are edited in the warnings dialog run from here. Saving them
  // at this level lets Cancel take back changes accepted in that dialog too.
  SaveOption(d, gShowErrorsImmediately);
  SaveOption(d, r->systemOptions);
  SaveOption(d, r->projectOptions);
  SaveOption(d, gContinuousWindowTools);
  SaveOption(d, gKeepBackup);
  SaveOption(d, gCompressProjectFiles);
  SaveOption(d, r->preferencesFolder);
  SaveOption(d, gWarningOptions);
  SaveOption(d, gPreferenceFlags);
  SaveOption(d, gBusyCursorStyle);
}

void Click(DialogPtr d, std::int16_t item) {
  DefaultsRecord* r = gDefaultsRecord;
  if (!r) return;
  if (item == kSave && CurrentWindowRecord()) {
    // The writer reports its own failure.
    if (AskPreferencesFile(*r, true)) {
      // Written at once and not at OK: a later Cancel puts the record's reference back but does
      // not touch the file.
      if (auto fn = gPreferencesFiles->write) fn(gCurrentWindow, r);
      ShowFile(d, *r);
    }
  } else if (item == kLoad && FromFile(*r)) {
    // Read at OK only.
    if (AskPreferencesFile(*r, false)) gPreferencesSaved.loaded = true;
    ShowFile(d, *r);
  } else if (item >= kSystemFirst && item < kSystemFirst + 3) {
    r->systemOptions = static_cast<std::int16_t>(item - kSystemFirst);
    ShowSources(d, *r);
  } else if (item >= kProjectFirst && item < kProjectFirst + 2) {
    // The reverse of ShowSources: item 20 stores 1 and item 21 stores 2.
    r->projectOptions = static_cast<std::uint8_t>(item - kProjectFirst + 1);
    ShowSources(d, *r);
  } else if (item >= kStartupFirst && item < kStartupFirst + 3) {
    ClickRadio(d, kStartupFirst, item, gStartupAction);
  } else if (item == kContinuous) {
    ToggleOption(d, item, gContinuousWindowTools);
  } else if (item == kBackup) {
    ToggleOption(d, item, gKeepBackup);
  } else if (item == kCompress) {
    ToggleOption(d, item, gCompressProjectFiles);
  } else if (item == kSavePrompts) {
    // Flips bit value 2 alone; ToggleOption would replace the whole word with 0 or 1.
    gPreferenceFlags = static_cast<std::uint16_t>(gPreferenceFlags ^ 2);
    ShowCheckBox(d, item, gPreferenceFlags & 2);
  } else if (item == kWarnings) {
    RunDialog(kWarningsDialog);
  } else if (item == kFonts) {
    RunDialog(kFontsDialog);
  } else if (item >= kCursorFirst && item < kCursorPictures + 2) {
    // The pictures act as their radio buttons: a click on 33 counts as 31, and on 34 as 32.
    const std::int16_t radio = static_cast<std::int16_t>(item >= kCursorPictures ? item - 2 : item);
    ClickRadio(d, kCursorFirst, radio, gBusyCursorStyle);
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  DefaultsRecord* r = gDefaultsRecord;
  SetDialogResult(GetDialogLevel(d), accepted ? 1 : 0);
  // The result is set before this test, so the caller gets its answer even without a record.
  if (!r) return 0;
  if (!accepted) {
    // The value store has already restored the other settings by now; the file reference is not
    // among them.
    r->preferencesFile = gPreferencesSaved.file;
    r->preferencesFolder = gPreferencesSaved.folder;
    return 0;
  }
  const Saved& s = gPreferencesSaved;
  // Applies when a file was loaded or a source differs from the one at opening. Switching a source
  // away and back again applies nothing. The old choices go along as arguments because the record
  // already holds the new ones.
  if ((s.loaded || s.system != r->systemOptions || s.project != r->projectOptions) && gPreferencesFiles->applyChoices)
    gPreferencesFiles->applyChoices(r, s.loaded ? 1 : 0, s.system, s.project);
  // Runs after OK alone, so the cursor style takes effect when it is accepted and not while the
  // buttons are being clicked.
  SelectBusyCursorSet();
  return 0;
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, nullptr};
}  // namespace preferences

namespace warnings {
constexpr std::int16_t kShowErrors = 4, kWarnFirst = 5;

void Open(DialogPtr d, std::int32_t) {
  ShowCheckBox(d, kShowErrors, gShowErrorsImmediately);
  for (std::int16_t i = 0; i < 3; ++i)
    ShowCheckBox(d, static_cast<std::int16_t>(kWarnFirst + i), gWarningOptions & (1u << i));
  // This dialog has a store of its own, so its Cancel goes back to the values at its own opening,
  // not to those from when the preferences dialog opened.
  SaveOption(d, gShowErrorsImmediately);
  SaveOption(d, gWarningOptions);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kShowErrors) ToggleOption(d, item, gShowErrorsImmediately);
  if (item >= kWarnFirst && item < kWarnFirst + 3) {
    // Items 5, 6 and 7 stand for bits 0, 1 and 2: a click on item 6 flips the value 2 and leaves
    // the other warnings alone.
    const std::uint32_t bit = 1u << (item - kWarnFirst);
    gWarningOptions ^= bit;
    ShowCheckBox(d, item, gWarningOptions & bit);
  }
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, AnswerOptionDialog, nullptr};
}  // namespace warnings

namespace fontoptions {
constexpr std::int16_t kLoadAtLaunch = 4, kList = 5, kAdd = 6, kRemove = 7;
constexpr std::int16_t kFontFolderCaption = 3;

// The list as it was at opening, for Cancel: kept here rather than in the value store,
// so that a list of any length comes back whole.
std::vector<FontFolderEntry> gFontFoldersAtOpening;

std::string FontFolderPath(const FontFolderEntry& e) {
  char path[kFileRefBufferSize + 1] = {};
  GetFileRefFolder(&e.ref, path);
  return path;
}

win32::HWND FontFolderRows(DialogPtr d) { return win32::GetDlgItem(d, kList); }

// The list box answers -1 without a selection. A row past the last entry is turned into -1 as
// well, so any other answer can index gFontFolders.
std::int16_t SelectedFontFolder(DialogPtr d) {
  const auto row = static_cast<std::int16_t>(win32::SendMessageA(FontFolderRows(d), win32::LB_GETCURSEL, 0, 0));
  return row >= 0 && row <= gFontFolders.lastIndex ? row : -1;
}

void FillFontFolderRows(DialogPtr d) {
  win32::HWND rows = FontFolderRows(d);
  // Redrawing is off while the rows are replaced, which spares the user the flicker; it has to be
  // turned on again before the repaint is asked for.
  win32::SendMessageA(rows, win32::WM_SETREDRAW, 0, 0);
  // Emptying the list also drops its selection, so the Remove button has to be brought up to date
  // afterwards.
  win32::SendMessageA(rows, win32::LB_RESETCONTENT, 0, 0);
  for (std::int16_t i = 0; gFontFolders.entries && i <= gFontFolders.lastIndex; ++i) {
    const std::string path = FontFolderPath(gFontFolders.entries[i]);
    // Rows are added in the order of the entries, and row numbers are used as entry indices
    // elsewhere; a list box that sorted its rows would break this.
    win32::SendMessageA(rows, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(path.c_str()));
  }
  win32::SendMessageA(rows, win32::WM_SETREDRAW, 1, 0);
  win32::InvalidateRect(rows, nullptr, win32::TRUE);
}

void ShowRemove(DialogPtr d) { SetItemActive(d, kRemove, SelectedFontFolder(d) >= 0); }

// The list takes the entries; its array grows one entry at a time.
bool SetFontFolders(const FontFolderEntry* entries, std::size_t count) {
  // The array is enlarged when the count exceeds its capacity and is never shrunk. entries must
  // not point into gFontFolders itself, since realloc may move that array; the callers pass
  // vectors of their own.
  if (count > static_cast<std::size_t>(gFontFolders.capacity)) {
    auto* grown = static_cast<FontFolderEntry*>(std::realloc(gFontFolders.entries, sizeof(FontFolderEntry) * count));
    // On failure realloc leaves the old block in place, so the list stays as it was.
    if (!grown) return false;
    gFontFolders.entries = grown;
    gFontFolders.capacity = static_cast<std::int16_t>(count);
  }
  // An empty vector may hand over a null pointer, so nothing is copied for a count of 0.
  if (count) std::memmove(gFontFolders.entries, entries, sizeof(FontFolderEntry) * count);
  // The last index is one less than the count: three entries give 2, and an empty list gives -1,
  // which the loops over the list read as no rows.
  gFontFolders.lastIndex = static_cast<std::int16_t>(count) - 1;
  return true;
}

std::vector<FontFolderEntry> CurrentFontFolders() {
  std::vector<FontFolderEntry> out;
  for (std::int16_t i = 0; gFontFolders.entries && i <= gFontFolders.lastIndex; ++i) out.push_back(gFontFolders.entries[i]);
  return out;
}

// Appends the folder unless one with the same path is listed already.
bool AddFontFolder(std::int16_t folder) {
  FontFolderEntry added{};
  InitFileRef(&added.ref);
  if (SetFileRefStandardFolder(folder, &added.ref) != 0) return false;
  added.folder = folder;
  // Works on a copy that replaces the list as a whole, so a failure on the way leaves the present
  // list unchanged.
  std::vector<FontFolderEntry> list = CurrentFontFolders();
  const std::string path = FontFolderPath(added);
  // Compares full path texts, not folder numbers. A duplicate answers false like a failure, and
  // Click then leaves the rows as they are.
  for (const FontFolderEntry& e : list)
    if (FontFolderPath(e) == path) return false;
  list.push_back(added);
  return SetFontFolders(list.data(), list.size());
}

void Open(DialogPtr d, std::int32_t) {
  SaveOption(d, gPreferenceFlags);
  // Copied before the user can add or remove anything; Finish puts this back on Cancel.
  gFontFoldersAtOpening = CurrentFontFolders();
  ShowCheckBox(d, kLoadAtLaunch, gPreferenceFlags & 1);
  FillFontFolderRows(d);
  // The rows have just been filled and none is selected, so there is nothing to remove yet.
  SetItemActive(d, kRemove, false);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kLoadAtLaunch) {
    gPreferenceFlags = static_cast<std::uint16_t>(gPreferenceFlags ^ 1);
    ShowCheckBox(d, item, gPreferenceFlags & 1);
  } else if (item == kList) {
    ShowRemove(d);
  } else if (item == kAdd) {
    // The folder dialog starts from the selected row's folder, or from the application's own
    // folder when no row is selected.
    const std::int16_t row = SelectedFontFolder(d);
    std::int16_t folder = 0;
    if (row >= 0)
      folder = gFontFolders.entries[row].folder;
    else
      GetApplicationFolder(&folder);
    // The folder is added after a choice was made, and the rows are rebuilt when the list really
    // changed.
    if (ChooseFolder(&folder, nullptr, kFontFolderCaption) == 0 && AddFontFolder(folder)) FillFontFolderRows(d);
    ShowRemove(d);
  } else if (item == kRemove) {
    const std::int16_t row = SelectedFontFolder(d);
    // A command without a selected row must stop here, since the row is used as an index for the
    // erase below.
    if (row < 0) return;
    std::vector<FontFolderEntry> list = CurrentFontFolders();
    list.erase(list.begin() + row);
    SetFontFolders(list.data(), list.size());
    FillFontFolderRows(d);
    ShowRemove(d);
  }
}

// The font map is checked again: when the folders now hold other fonts it is rebuilt,
// and every project finds its fonts again.
void ReloadFontsWhenChanged() {
  if (FontMapChanged()) RebuildFontMap();
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  // The font map is left alone while the dialog is open, so Cancel has just the list to put back;
  // the flags return through the value store.
  if (accepted)
    ReloadFontsWhenChanged();
  else
    SetFontFolders(gFontFoldersAtOpening.data(), gFontFoldersAtOpening.size());
  // The snapshot is dropped whichever way the dialog ended, as the next opening takes a new one.
  gFontFoldersAtOpening.clear();
  return AnswerOptionDialog(d, accepted);
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, nullptr};
}  // namespace fontoptions

}  // namespace

std::int16_t FontOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  // The list click is dealt with before the default filter sees the event, and the filter's answer
  // is returned unchanged.
  PostListClick(dialog, event, fontoptions::kList, fontoptions::kList);
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR FontOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(fontoptions::kDialog, d, m, w, l);
}

win32::INT_PTR PreferencesDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(preferences::kDialog, d, m, w, l);
}
win32::INT_PTR WarningsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(warnings::kDialog, d, m, w, l);
}

// Either button ends the dialog with OK: 1 falls back to the defaults, 2 asks for another file.
win32::INT_PTR MissingPreferencesDialogProc(win32::HWND d, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM) {
  // May be null; the dialog can still be answered then, but nothing is changed.
  DefaultsRecord* r = gMissingPreferencesRecord;
  if (message == win32::WM_INITDIALOG) {
    // This dialog does not go through RunOptionDialog, so it sets up its own store and position.
    InitDialogStore(d, kUseSystemDefaultsDialog, 1);
    PositionDialog(d);
    SysBeep(2);
    // TRUE lets Windows give the focus to the default control, as no field is chosen here.
    return win32::TRUE;
  }
  if (message != win32::WM_COMMAND || gIgnoreDialogCommands) return win32::FALSE;
  const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
  if (item != 1 && item != 2) return win32::TRUE;
  if (r && item == 1) {
    // Each source is tested by itself, so one that does not read the file keeps its setting.
    if (r->systemOptions == kOptionsPreferenceFile) r->systemOptions = kOptionsDefaults;
    if (r->projectOptions == kOptionsPreferenceFile) r->projectOptions = kOptionsDefaults;
    ResetPreferencesFileName(r);
  } else if (r) {
    // Choosing a file overwrites both the reference and the folder, so both are copied first.
    const FileRef old = r->preferencesFile;
    const std::int16_t oldFolder = r->preferencesFolder;
    // A cancelled choice leaves the record as it was and the file unread. When reading answers
    // nonzero, the old reference and folder go back, so the record does not name a file that could
    // not be read.
    if (AskPreferencesFile(*r, false) && gPreferencesFiles->read && gPreferencesFiles->read(r) != 0) {
      r->preferencesFile = old;
      r->preferencesFolder = oldFolder;
    }
    SpinBusyCursor(2);
  }
  // Reached for both buttons, even after a cancelled choice or a failed read, so the result does
  // not tell these cases apart.
  SetDialogResult(GetDialogLevel(d), 1);
  EndDialogOnItem(d, ok);
  return win32::TRUE;
}
