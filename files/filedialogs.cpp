/*
 * Runs the save, open, image and folder dialogs, and renames files to the extension of their type.
 * The save and open calls first make one file-type row current in gCurrentFileTypeRow, then build
 * the filter and show the dialog. While the image dialog is up, its filter and hook work from the
 * same global, and the hook moves it as the user picks formats or files. Results come back in an
 * SFReply, whose good field must be tested before the rest is used. The folder chooser hands a new
 * folder's name from dialog to dialog through gNewFolderName.
 */
#include "files/filedialogs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/alerts.h"
#include "base/appsettings.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/stringlists.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "toolbox/resources.h"
#include "toolbox/stdfile.h"
#include "base/dialogtemplates.h"

SFReply* gImageDialogReply = nullptr;
// Written by NewFolderDialogProc, cleared by FolderChooserHook on cancel and consumed by
// ChooseFolder. Empty means that no sub-folder is to be made.
char gNewFolderName[256] = "";
const char* gNewFolderDefault = nullptr;

namespace {

constexpr std::int16_t kPlainGetFile = -4000;
constexpr std::int16_t kRenameDialog = 6102;
constexpr std::int16_t kRenameOperation = 7;  // "Unable to rename %s file."
constexpr std::int16_t kNewFolderDialog = 6506;
constexpr std::int16_t kFolderCaptions = 2056;
constexpr std::int16_t kNewFolderNameIndex = 26;
constexpr OSType kTextType = 0x54455854;  // 'TEXT'

// Writes a length byte and then the characters, with no terminating zero, so out needs 256 bytes.
// Longer text is cut to 255 characters, the most a length byte can express.
void ToPascal(unsigned char* out, const char* text) {
  std::size_t n = std::strlen(text);
  if (n > 255) n = 255;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

// A text given, or the list's item; at most 255 characters.
void TextOrListItem(char* out, const char* text, std::int16_t list, std::int16_t index) {
  std::snprintf(out, 256, "%s", text ? text : GetIndCString(list, index));
}

std::string ReplyName(const SFReply* reply) {
  return std::string(reinterpret_cast<const char*>(reply->fName + 1), reply->fName[0]);
}

// Null when the current index has no row; callers have to test for it.
const FileTypeRow* CurrentRow() { return GetFileTypeRow(gCurrentFileTypeRow, 0); }

}  // namespace

// The return value is 0 even when the user cancels, so callers learn the outcome from the reply.
std::int16_t AskSaveFileName(SFReply* reply, std::int16_t, const char* defaultName, std::int16_t nameList,
                             std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                             std::int16_t promptIndex, std::int16_t rowId) {
  // The row has to be current before the filter is built and the name prepared.
  gCurrentFileTypeRow = FindRowById(rowId);
  BuildFileDialogFilter(0, gCurrentFileTypeRow);
  // Room for the row's extension after a full-length name.
  char name[264];
  TextOrListItem(name, defaultName, nameList, nameIndex);
  PrepareDialogFileName(name);
  // Cuts the name back to what a Pascal string holds: 253 characters plus a four-character
  // extension make 257, of which 255 stay.
  name[255] = 0;
  char promptText[256];
  TextOrListItem(promptText, prompt, promptList, promptIndex);
  unsigned char pascalName[256], pascalPrompt[256];
  ToPascal(pascalName, name);
  ToPascal(pascalPrompt, promptText);
  Point where{80, 80};
  GetFileDialogOrigin(-3999, &where);
  SFPPutFile(where, pascalPrompt, pascalName, nullptr, reply);
  AfterFileDialog();
  return 0;
}

std::int16_t AskOpenFileOfType(SFReply* reply, std::int16_t, const char* defaultName, std::int16_t nameList,
                               std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                               std::int16_t promptIndex, std::int16_t rowId, std::int16_t dialogId) {
  gCurrentFileTypeRow = FindRowById(rowId);
  BuildFileDialogFilter(0, gCurrentFileTypeRow);
  char name[264];
  TextOrListItem(name, defaultName, nameList, nameIndex);
  PrepareDialogFileName(name);
  char promptText[256];
  TextOrListItem(promptText, prompt, promptList, promptIndex);
  unsigned char pascalPrompt[256];
  ToPascal(pascalPrompt, promptText);
  Point where{80, 80};
  GetFileDialogOrigin(dialogId, &where);
  if (dialogId == kPlainGetFile)
    SFGetFile(where, pascalPrompt, nullptr, -1, nullptr, nullptr, reply);
  else
    SFPGetFile(where, pascalPrompt, nullptr, -1, nullptr, nullptr, reply, dialogId, nullptr);
  AfterFileDialog();
  // On cancel there is no chosen file to look up, so the type check below is skipped.
  if (!reply->good) return 0;
  OSType creator = 0, type = 0;
  const OSErr err = GetFileTypeAndCreator(ReplyName(reply).c_str(), reply->vRefNum, &creator, &type, 0);
  // The lookup must succeed and give exactly the current row's type. Otherwise the reply is turned
  // into a cancelled one, so the caller needs no separate test for a wrong file type.
  if (err != noErr || type != GetRowType(gCurrentFileTypeRow))
    reply->good = 0;
  else
    reply->fType = type;
  return 0;
}

// Saves the current folder first and restores it as the last step. There is no early return in
// between, and one added later would leave the caller in the image folder.
void AskImageFile(SFReply* reply, const std::int16_t* folder) {
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  if (folder) {
    SetCurrentFolder(*folder);
    SetFileDialogFolder(*folder);
  }
  SetFileDialogTypes(0, 1, 0, 1, 1);
  unsigned char prompt[1] = {0};
  // Set only while the dialog runs. FileDialogHook takes a non-null value as the sign that it
  // serves the image dialog, so it must be cleared straight afterwards.
  gImageDialogReply = reply;
  SFPGetFile(Point{80, 80}, prompt, reinterpret_cast<FileFilterProc>(
                 static_cast<std::int16_t (*)(const unsigned char*, OSType)>(&FileDialogFilter)), -1, nullptr,
             FileDialogHook, reply, 4000, nullptr);
  gImageDialogReply = nullptr;
  if (reply->good) {
    OSType creator = 0, type = 0;
    if (GetFileTypeAndCreator(ReplyName(reply).c_str(), reply->vRefNum, &creator, &type, 0) != noErr) {
      reply->good = 0;
    } else {
      // A type outside the dialog's mask has no row here; the reply then keeps the type as it was
      // looked up.
      const std::int16_t row = FindRowByType(type, gFileDialogMask);
      reply->fType = row >= 0 ? GetRowType(row) : type;
    }
  }
  SetCurrentFolder(saved);
}

// Tests the type first and the extension second. A file that fails on type can still be shown for
// its extension, and without a current row everything is hidden.
std::int16_t FileDialogFilter(const unsigned char* name, OSType type) {
  const FileTypeRow* row = CurrentRow();
  if (!row) return 1;
  // A TEXT file is not accepted on its type alone, even when the current row's type is TEXT; its
  // extension decides. The same exception holds for the generic row below.
  if (type != kTextType && type == row->type) return 0;
  const bool generic = row->id == 1;
  if (generic && type != kTextType && FindRowByType(type, gFileDialogMask) >= 0) return 0;
  // The generic row, id 1, accepts an extension of any row in the mask, while another row searches
  // with its own index. A TEXT file under the generic row therefore shows only if its extension
  // finds a row in the mask.
  const std::int16_t found = generic ? FindRowByExtensionInMask(name, gFileDialogMask)
                                     : FindFileTypeByExtension(name, 0, gCurrentFileTypeRow, 0, 1);
  return found >= 0 ? 0 : 1;
}

namespace {

constexpr int kFileFormatCombo = 12;

// Changes only A to Z, so accented letters must agree in case for two labels to match.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A label as the file-format menu shows it, with its one trailing blank dropped.
std::string WithoutTrailingBlank(std::string text) {
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ComboText(win32::HWND combo, win32::LRESULT index) {
  char text[256] = "";
  const win32::LRESULT n = win32::SendMessageA(combo, win32::CB_GETLBTEXTLEN, static_cast<win32::WPARAM>(index), 0);
  // CB_GETLBTEXT takes no buffer size, so the length is checked first. The reported length leaves
  // out the terminating zero: 255 just fits, 256 gives an empty string, and so does the negative
  // result for a bad index.
  if (n < 0 || n >= static_cast<win32::LRESULT>(sizeof text)) return {};
  win32::SendMessageA(combo, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(index),
                      reinterpret_cast<win32::LPARAM>(text));
  return text;
}

// Shows the current row's label in the file-format combo; the first entry when none matches.
void ShowCurrentFormat(win32::HWND dialog) {
  win32::HWND combo = win32::GetDlgItem(dialog, kFileFormatCombo);
  if (!combo) return;
  const FileTypeRow* row = CurrentRow();
  const std::string label = Lower(row ? row->label : "");
  const win32::LRESULT count = win32::SendMessageA(combo, win32::CB_GETCOUNT, 0, 0);
  // Entry 0 stays chosen when there is no current row, its label is empty or nothing matches. The
  // loop runs to the end, so the last of several equal labels wins.
  win32::LRESULT chosen = 0;
  for (win32::LRESULT i = 0; i < count; ++i)
    if (!label.empty() && Lower(WithoutTrailingBlank(ComboText(combo, i))) == label) chosen = i;
  // CB_SETCURSEL sends no CBN_SELCHANGE, so showing the format does not come back to the hook as a
  // choice by the user.
  win32::SendMessageA(combo, win32::CB_SETCURSEL, static_cast<win32::WPARAM>(chosen), 0);
}

// The file-format combo holds the texts of the file-format menu's enabled items.
void FillFormatCombo(win32::HWND dialog) {
  win32::HWND combo = win32::GetDlgItem(dialog, kFileFormatCombo);
  if (!combo || !gFileFormatMenu) return;
  // Emptied first so that a second filling does not double the entries.
  win32::SendMessageA(combo, win32::CB_RESETCONTENT, 0, 0);
  const std::int16_t items = CountMItems(gFileFormatMenu);
  for (std::int16_t item = 1; item <= items; ++item) {
    // Skipped items shift the numbering: with items 1 and 3 enabled, item 3 may become combo entry
    // 1. That is why a choice is later traced back to its row by label and not by index.
    if (!IsMenuItemEnabled(gFileFormatMenu, item)) continue;
    unsigned char text[256];
    GetMenuItemText(gFileFormatMenu, item, text);
    const std::string entry(reinterpret_cast<const char*>(text + 1), text[0]);
    win32::SendMessageA(combo, win32::CB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(entry.c_str()));
  }
  ShowCurrentFormat(dialog);
}

// The visible row whose label is the text (one trailing blank ignored, any case); -1 none.
std::int16_t VisibleRowWithLabel(const std::string& text) {
  const std::string wanted = Lower(WithoutTrailingBlank(text));
  // The search starts at row 1, so row 0 is never returned. The first visible row with the label
  // wins.
  for (std::int16_t i = 1; i <= gLastFileTypeRow; ++i) {
    const FileTypeRow* row = GetFileTypeRow(i, 0);
    if (row && !row->hidden && row->label[0] && Lower(row->label) == wanted) return i;
  }
  return -1;
}

// A typed pattern picks the type-list entry whose parenthesised pattern it is.
bool SelectTypedPattern(win32::HWND dialog, const std::string& typed) {
  win32::HWND types = win32::GetDlgItem(dialog, win32::cmb1);
  if (!types) return false;
  const win32::LRESULT count = win32::SendMessageA(types, win32::CB_GETCOUNT, 0, 0);
  for (win32::LRESULT i = 0; i < count; ++i) {
    const std::string entry = ComboText(types, i);
    // The last pair of parentheses counts, so "Maps (old) (*.map)" yields "*.map". The whole
    // pattern must match apart from case: typing "*.jpg" does not pick an entry with
    // "*.jpg;*.jpeg".
    const std::size_t open = entry.rfind('(');
    const std::size_t close = entry.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (Lower(entry.substr(open + 1, close - open - 1)) != Lower(typed)) continue;
    win32::SendMessageA(types, win32::CB_SETCURSEL, static_cast<win32::WPARAM>(i), 0);
    // The dialog applies the entry as if it had been chosen.
    win32::SendMessageA(dialog, win32::WM_COMMAND, win32::MAKEWPARAM(win32::cmb1, win32::CBN_SELCHANGE),
                        reinterpret_cast<win32::LPARAM>(types));
    return true;
  }
  return false;
}

}  // namespace

char gFileDialogTypedName[256] = "";

// Returning 1 marks a message as handled, and 0 lets the dialog go on with its own processing. For
// WM_COMMAND the low word of wParam is the control and the high word its notification code.
win32::UINT_PTR FileDialogHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  if (message == win32::WM_INITDIALOG) {
    OpenDialogHook(dialog, message, wParam, lParam);
    // Must come before the combo is filled, because FillFormatCombo copies only the enabled menu
    // items.
    EnableFileTypeMenuItems(gFileDialogMask);
    FillFormatCombo(dialog);
    gFileDialogTypedName[0] = 0;
    return 1;
  }
  if (message != win32::WM_COMMAND) return 0;
  const int item = static_cast<int>(wParam & 0xFFFF);
  const int code = static_cast<int>((wParam >> 16) & 0xFFFF);
  if (item == win32::IDOK) {
    char text[256] = "";
    win32::GetDlgItemTextA(dialog, win32::edt1, text, sizeof text);
    // A matched pattern returns 1, which stops OK from closing the dialog. An unmatched one
    // returns 0 and goes to the dialog as typed; in neither case is gFileDialogTypedName changed.
    if (text[0] == '*' && text[1] == '.') return SelectTypedPattern(dialog, text) ? 1 : 0;
    std::snprintf(gFileDialogTypedName, sizeof gFileDialogTypedName, "%s", text);
    return 0;
  }
  if (item == kFileFormatCombo && code == win32::CBN_SELCHANGE) {
    win32::HWND combo = win32::GetDlgItem(dialog, kFileFormatCombo);
    const win32::LRESULT chosen = win32::SendMessageA(combo, win32::CB_GETCURSEL, 0, 0);
    const std::int16_t row = chosen >= 0 ? VisibleRowWithLabel(ComboText(combo, chosen)) : -1;
    // A label without a visible row leaves the current row as it was.
    if (row >= 0) gCurrentFileTypeRow = row;
    return 1;
  }
  if (item == win32::lst1 && code == win32::LBN_SELCHANGE) {
    // The selected file's row becomes the one the dialog works with. The name
    // field is filled by the dialog after this hook; the list has the name.
    win32::HWND files = win32::GetDlgItem(dialog, win32::lst1);
    const win32::LRESULT selected = files ? win32::SendMessageA(files, win32::LB_GETCURSEL, 0, 0) : -1;
    char text[256] = "";
    // LB_GETTEXT takes no buffer size either, so a name of 256 or more characters is not fetched
    // and text stays empty.
    if (selected >= 0 && win32::SendMessageA(files, win32::LB_GETTEXTLEN, static_cast<win32::WPARAM>(selected), 0) <
                             static_cast<win32::LRESULT>(sizeof text))
      win32::SendMessageA(files, win32::LB_GETTEXT, static_cast<win32::WPARAM>(selected),
                          reinterpret_cast<win32::LPARAM>(text));
    unsigned char name[256];
    ToPascal(name, text);
    // Only the image dialog with the generic row current uses the wider lookup; otherwise the
    // extension alone picks a row within the mask.
    const std::int16_t row = gImageDialogReply && GetRowId(gCurrentFileTypeRow) == 1
                                 ? FindRowForDialogFile(name, kTextType, gFileDialogMask)
                                 : FindRowByExtensionInMask(name, gFileDialogMask);
    if (row >= 0) gCurrentFileTypeRow = row;
    ShowCurrentFormat(dialog);
  }
  return 0;
}

// Writes *folder only on success, so after a cancel or an error the caller still has its starting
// folder. The current folder is changed here and not put back.
std::int16_t ChooseFolder(std::int16_t* folder, const char* defaultNewName, std::int16_t captionIndex) {
  if (captionIndex < 1 || captionIndex > 3) captionIndex = 4;
  SetCurrentFolder(*folder);
  SetFileDialogFolder(*folder);
  unsigned char caption[256];
  GetIndString(caption, kFolderCaptions, captionIndex);
  ParamText(caption, nullptr, nullptr, nullptr);
  // Cleared so that a name left from an earlier run cannot create a folder in this one.
  gNewFolderName[0] = 0;
  // Only the pointer is kept, for NewFolderDialogProc to read; the caller's string must last until
  // the dialog closes.
  gNewFolderDefault = defaultNewName;
  SFReply reply{};
  const OSType folderType = 0x666F6C64;  // 'fold'
  SFPGetFile(Point{80, 80}, caption, nullptr, 1, &folderType, FolderChooserHook, &reply, kFolderChooserId, nullptr);
  EmptyParamTexts();
  gNewFolderDefault = nullptr;
  if (!reply.good) return -43;
  std::int16_t chosen = reply.vRefNum;
  if (gNewFolderName[0]) {
    std::int16_t made = 0;
    const OSErr err = FindOrCreateSubFolder(gNewFolderName, chosen, &made);
    gNewFolderName[0] = 0;
    // Error -48, a duplicate name, is let through without an alert; chosen then stays the parent
    // folder. Other errors are reported and returned.
    if (err != noErr && err != -48) {
      ReportFileError(0, err);
      return err;
    }
    if (err == noErr) chosen = made;
  }
  // A name in the reply that is a sub-folder of chosen moves the result one level down: "Art"
  // picked in a folder that holds Art gives Art itself. A name that is not found is ignored.
  if (reply.fName[0]) {
    std::int16_t sub = 0;
    if (FindSubFolder(ReplyName(&reply).c_str(), chosen, &sub) == noErr) chosen = sub;
  }
  *folder = chosen;
  return 0;
}

win32::UINT_PTR FolderChooserHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  if (message == win32::WM_INITDIALOG) {
    OpenDialogHook(dialog, message, wParam, lParam);
    // A template without one of these controls is fine, since a null handle is passed over.
    for (int item : {1152, 1090, 1120, 1089, 1136, 1040, 13})
      if (win32::HWND control = win32::GetDlgItem(dialog, item)) win32::EnableWindow(control, win32::FALSE);
    return 1;
  }
  if (message == win32::WM_COMMAND && (wParam & 0xFFFF) == 11) {
    const win32::INT_PTR answer =
        win32::DialogBoxParamA(nullptr, win32::MAKEINTRESOURCEA(kNewFolderDialog), dialog, NewFolderDialogProc, 0);
    // Posted, not sent, so this command finishes before the chooser closes. It closes as if OK had
    // been pressed, and ChooseFolder then finds the name in gNewFolderName.
    if (answer == 1)
      win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
    else
      gNewFolderName[0] = 0;
    win32::InvalidateRect(dialog, nullptr, win32::TRUE);
    return 1;
  }
  return 0;
}

win32::INT_PTR NewFolderDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  if (message == win32::WM_INITDIALOG) {
    const char* text = gNewFolderDefault ? gNewFolderDefault : GetIndCString(gSupportNameList, kNewFolderNameIndex);
    win32::SetDlgItemTextA(dialog, 4, text);
    // Selects the whole text, so typing replaces the suggested name.
    win32::SendDlgItemMessageA(dialog, 4, win32::EM_SETSEL, 0, -1);
    win32::SetFocus(win32::GetDlgItem(dialog, 4));
    // FALSE tells Windows that the focus is already set; with TRUE it would move it to the default
    // control.
    return win32::FALSE;
  }
  if (message != win32::WM_COMMAND) return win32::FALSE;
  const int item = static_cast<int>(wParam & 0xFFFF);
  if (item == win32::IDOK) {
    // An empty name is accepted too: the chooser still closes with OK, and ChooseFolder makes no
    // sub-folder.
    win32::GetDlgItemTextA(dialog, 4, gNewFolderName, sizeof gNewFolderName);
    win32::EndDialog(dialog, 1);
    return win32::TRUE;
  }
  if (item == win32::IDCANCEL) {
    win32::EndDialog(dialog, 2);
    return win32::TRUE;
  }
  return win32::FALSE;
}

// Returns 0 both when no rename is needed and when it is declined or fails; name changes only when
// 1 is returned.
std::int16_t OfferRenameToExtension(char* name, std::int16_t folder, OSType type, std::int16_t* answer) {
  const std::int16_t row = FindRowByType(type, 0);
  const FileTypeRow* r = GetFileTypeRow(row, 0);
  if (!r || !r->extension[0]) return 0;
  unsigned char pascalName[256];
  ToPascal(pascalName, name);
  if (FindFileTypeByExtension(pascalName, folder, row, 0, 1) == row) return 0;
  // A remembered answer skips the dialog. With 0x8001 stored, the low bits give 1 and the file is
  // renamed; with 0x8002 they give 2 and it is left alone.
  std::int16_t choice = answer ? *answer : 0;
  if (choice == 0) {
    unsigned char label[256], file[256], extension[256];
    ToPascal(label, r->label);
    ToPascal(file, name);
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, ".%s", r->extension);
    ToPascal(extension, dotted);
    ParamText(label, file, label, extension);
    // The dialog's own procedure keeps Apply To All as bit 15 of its result.
    choice = static_cast<std::int16_t>(RunDialog(kRenameDialog));
    EmptyParamTexts();
    // Only an answer with bit 15 is stored, so a plain answer holds for this one file and the next
    // call asks again.
    if ((choice & 0x8000) && answer) *answer = choice;
  }
  if ((choice & 0x7FFF) != 1) return 0;
  char renamed[264];
  std::snprintf(renamed, 256, "%s", name);
  // The old extension goes first, so that the new one replaces it and is not added behind it.
  StripKnownExtension(renamed, -1, 0);
  AppendFileTypeExtension(renamed, row, 0);
  renamed[255] = 0;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  // The names are relative, so the file's folder has to be current for both the existence test and
  // the rename. It is restored before an alert is shown.
  SetCurrentFolder(folder);
  // Another file of the new name stays: the user did not name it.
  std::error_code error;
  // The error argument keeps exists from throwing. If the test itself fails it counts as not
  // taken, and the result of rename decides.
  const bool taken = std::filesystem::exists(win32::HostPath(renamed), error);
  const bool ok = !taken && std::rename(win32::HostPath(name).c_str(), win32::HostPath(renamed).c_str()) == 0;
  SetCurrentFolder(saved);
  if (taken) {
    const std::string named = "\"" + std::string(name) + "\" " + r->label;
    ReportFileErrorNamed(r->id, named.c_str(), kRenameOperation, dupFNErr);
  }
  if (!ok) return 0;
  // renamed ends at index 255 at the latest, so it fits the caller's 256 characters.
  std::strcpy(name, renamed);
  return 1;
}
