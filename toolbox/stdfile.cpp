/*
 * Runs the platform's common open and save dialogs from one shared record and turns the outcome
 * into an SFReply. The setters prepare the record's filter, start folder and proposed name;
 * RunFileDialog then seeds the file buffer, shows the dialog and splits the chosen path into a
 * folder number and a title. A confirmed open or save whose folder gets a number makes that folder
 * the next start folder. Functions that use the record set it up on first need, but calling
 * InitStandardFile again discards earlier settings.
 */
#include "toolbox/stdfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/shellapi.h"
#include "toolbox/devices.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

using namespace win32;

namespace {

constexpr OSType kTextType = 0x54455854;  // 'TEXT'

// The record every file dialog shares.
struct FileDialogState {
  bool ready = false;
  char filter[1024] = {};
  char file[256] = {};
  char title[256] = {};
  char initialFolder[MAX_PATH + 1] = {};
  char defaultExtension[256] = {};
  char openName[256] = {};
  UINT fileNameOkMessage = 0;
};
FileDialogState gState;

void Ready() {
  if (!gState.ready) InitStandardFile();
}

std::string PascalToString(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

void SetPascal(unsigned char* out, const char* text) {
  std::size_t n = std::strlen(text);
  if (n > 255) n = 255;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

enum class Kind { open, save, folder };

void RunFileDialog(Kind kind, ConstStr255Param prompt, ConstStr255Param defaultName, SFHookProc hook,
                   std::int16_t templateId, SFReply* reply) {
  if (!reply) return;
  Ready();
  // Cleared before the dialog can fail or be cancelled, so each early return below leaves good at
  // 0 and the name empty.
  std::memset(reply, 0, sizeof *reply);
  if (kind != Kind::save) reply->fType = kTextType;

  char prompted[257] = {};
  std::string p = PascalToString(prompt);
  std::memcpy(prompted, p.c_str(), p.size() < 256 ? p.size() : 256);
  ConvertMacTextInPlace(prompted);

  std::memset(gState.file, 0, sizeof gState.file);
  std::memset(gState.title, 0, sizeof gState.title);
  if (kind == Kind::save) {
    std::string name = PascalToString(defaultName);
    std::strncpy(gState.file, name.c_str(), sizeof gState.file - 1);
  } else if (kind == Kind::folder) {
    // The folder chooser gets a name to start with and, further down, no must-exist flag, so the
    // user can confirm a folder without naming a real file.
    std::strcpy(gState.file, "x.y");
  } else {
    std::memcpy(gState.file, gState.openName, sizeof gState.file);
  }
  // Used up by whichever dialog runs, even a cancelled one, so the name cannot turn up again in a
  // later open dialog.
  std::memset(gState.openName, 0, sizeof gState.openName);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = CurrentPort();
  ofn.hInstance = GetModuleHandleA(nullptr);
  ofn.lpstrFilter = gState.filter;
  ofn.nFilterIndex = 0;
  ofn.lpstrFile = gState.file;
  ofn.nMaxFile = sizeof gState.file;
  ofn.lpstrFileTitle = gState.title;
  ofn.nMaxFileTitle = sizeof gState.title;
  ofn.lpstrInitialDir = gState.initialFolder[0] ? gState.initialFolder : nullptr;
  // Without a prompt the dialog keeps its own title ("Open", "Save As").
  ofn.lpstrTitle = prompted[0] ? prompted : nullptr;
  ofn.lpstrDefExt = gState.defaultExtension;
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  if (kind == Kind::save) {
    ofn.Flags |= OFN_OVERWRITEPROMPT;
    ofn.lCustData = static_cast<LPARAM>(gState.fileNameOkMessage);
  } else if (kind == Kind::open) {
    ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  }
  if (templateId) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCEA(static_cast<WORD>(templateId));
  }
  // A caller's hook replaces the layer's own, so a save dialog with one skips the file-name check
  // in SaveDialogHook.
  ofn.lpfnHook = hook ? hook : (kind == Kind::save ? SaveDialogHook : OpenDialogHook);

  std::int32_t id = kind == Kind::save ? kSaveDialogId : kind == Kind::folder ? kFolderDialogId : kOpenDialogId;
  if (!PushSystemDialogLevel(id)) return;
  BOOL confirmed = kind == Kind::save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  PopSystemDialogLevel();
  if (!confirmed) return;

  if (kind == Kind::save && (ofn.nFileOffset < 1 || !gState.title[0])) {
    ShowLayerMessage(nullptr, "Invalid Filename", false);
    return;
  }
  std::string path = gState.file;
  std::string folder = path.substr(0, ofn.nFileOffset <= path.size() ? ofn.nFileOffset : path.size());
  std::int16_t number = 0;
  // Without a working-directory number good stays 0, although the name may still be filled in
  // below.
  if (!folder.empty() && GetWorkingDirNumber(folder.c_str(), &number) == noErr) {
    reply->good = 1;
    reply->vRefNum = number;
    // Choosing a folder does not move the start folder of later dialogs. strncpy pads with zeros,
    // so nothing of a longer earlier folder remains.
    if (kind != Kind::folder) std::strncpy(gState.initialFolder, folder.c_str(), sizeof gState.initialFolder - 1);
  }
  if (kind != Kind::folder) {
    if (!gState.title[0]) GetFileTitleA(path.c_str(), gState.title, sizeof gState.title);
    SetPascal(reply->fName, gState.title);
  }
  reply->version = 0;
}

}  // namespace

void InitStandardFile() {
  gState = FileDialogState{};
  // Must be set before SetFileDialogFilter is called below, which would otherwise find the record
  // not ready and call back here without end.
  gState.ready = true;
  std::strcpy(gState.defaultExtension, "kvq");
  // The dialogs first show the user's documents, not the program's own folder, until the
  // user picks a file elsewhere.
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, gState.initialFolder) != S_OK)
    GetCurrentDirectoryA(sizeof gState.initialFolder, gState.initialFolder);
  gState.fileNameOkMessage = RegisterWindowMessageA("commdlg_FileNameOK");
  // This filter has only the *.* pattern, which is not counted as a type, so the extension set
  // above stays.
  SetFileDialogFilter("All Files (*.*)|*.*|");
}

void SetFileDialogFilter(const char* filter) {
  if (!gState.ready) InitStandardFile();
  if (!filter) return;
  std::size_t n = strnlen(filter, sizeof gState.filter);
  // An empty text, or one that does not end within 1023 characters, leaves the filter and
  // extension as they were. The cleared buffer supplies the second zero that ends the list.
  if (n == 0 || n > sizeof gState.filter - 1) return;
  std::memset(gState.filter, 0, sizeof gState.filter);
  std::memcpy(gState.filter, filter, n);
  char separator = filter[n - 1];
  for (std::size_t i = 0; i < n; ++i)
    if (gState.filter[i] == separator) gState.filter[i] = 0;

  // A filter of one type proposes that type's extension; a combined one the project's.
  const char* end = gState.filter + n;
  int pairs = 0;
  std::string chosen;
  // Counts the pairs before the first *.* pattern. "Projects (*.kvq)|*.kvq|All Files (*.*)|*.*|"
  // counts one, and skipping the pattern's first two characters gives kvq; a description without a
  // pattern ends the walk.
  for (const char* at = gState.filter; at < end && *at;) {
    const char* pattern = at + std::strlen(at) + 1;
    if (pattern >= end) break;
    if (std::strcmp(pattern, "*.*") == 0) break;
    ++pairs;
    chosen = std::strlen(pattern) > 2 ? pattern + 2 : "";
    at = pattern + std::strlen(pattern) + 1;
  }
  if (pairs >= 2)
    std::strcpy(gState.defaultExtension, "kvq");
  else if (pairs == 1)
    std::strncpy(gState.defaultExtension, chosen.c_str(), sizeof gState.defaultExtension - 1);
}

void SetFileDialogFolder(std::int16_t folder) {
  Ready();
  char path[MAX_PATH + 1] = {};
  if (GetWorkingDirPath(path, folder) != noErr || !path[0]) return;
  std::memset(gState.initialFolder, 0, sizeof gState.initialFolder);
  std::memcpy(gState.initialFolder, path, strnlen(path, sizeof gState.initialFolder - 1));
}

void SetFileDialogName(const char* name) {
  Ready();
  std::memset(gState.openName, 0, sizeof gState.openName);
  if (name) std::strncpy(gState.openName, name, sizeof gState.openName - 1);
}

const char* FileDialogDefaultExtension() {
  Ready();
  return gState.defaultExtension;
}

const char* FileDialogFilter() {
  Ready();
  return gState.filter;
}

void SFPPutFile(Point, ConstStr255Param prompt, ConstStr255Param defaultName, SFHookProc hook, SFReply* reply) {
  RunFileDialog(Kind::save, prompt, defaultName, hook, 0, reply);
}

// Position, file filter and type list are ignored; the filter installed with SetFileDialogFilter
// decides what is listed.
void SFGetFile(Point, ConstStr255Param prompt, FileFilterProc, std::int16_t, SFTypeList, SFHookProc hook,
               SFReply* reply) {
  RunFileDialog(Kind::open, prompt, nullptr, hook, 0, reply);
}

void SFPGetFile(Point, ConstStr255Param prompt, FileFilterProc, std::int16_t, SFTypeList, SFHookProc hook,
                SFReply* reply, std::int16_t dialogId, void*) {
  if (dialogId == 0)
    RunFileDialog(Kind::open, prompt, nullptr, hook, 0, reply);
  else if (dialogId == kFolderChooserId)
    RunFileDialog(Kind::folder, prompt, nullptr, hook, kFolderTemplateId, reply);
  else
    RunFileDialog(Kind::open, prompt, nullptr, hook, kOpenTemplateId, reply);
}

bool IsValidFileName(const char* path) {
  if (!path) return false;
  char title[256] = {};
  if (GetFileTitleA(path, title, sizeof title) != 0) return false;
  if (gPlatformKind != kPlatformWin32s) return true;
  // The 8.3 rule: REPORT.KVQ passes with 6 and 3 characters, A.B.C fails on its second dot, and
  // .KVQ fails because the part before the dot is empty.
  const char* dot = std::strchr(title, '.');
  if (dot && std::strchr(dot + 1, '.')) return false;
  std::size_t base = dot ? static_cast<std::size_t>(dot - title) : std::strlen(title);
  std::size_t extension = dot ? std::strlen(dot + 1) : 0;
  return base >= 1 && base <= 8 && extension <= 3;
}

UINT_PTR OpenDialogHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    RecordTopDialogWindow(dialog);
    CenterOverFrame(dialog);
    return TRUE;  // the dialog places the focus itself
  }
  return 0;
}

UINT_PTR SaveDialogHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  static UINT fileNameOk = 0;
  if (message == WM_INITDIALOG) {
    RecordTopDialogWindow(dialog);
    CenterOverFrame(dialog);
    // The initial lParam is the OPENFILENAMEA record, whose custom data RunFileDialog filled with
    // the number of the message sent when the user confirms a name. It is kept for later calls,
    // which compare their message with it.
    if (auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam)) fileNameOk = static_cast<UINT>(ofn->lCustData);
    return TRUE;
  }
  if (fileNameOk && message == fileNameOk) {
    auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    const char* path = ofn && ofn->lpstrFile ? ofn->lpstrFile : "";
    if (IsValidFileName(path)) return 0;
    MessageBeep(MB_ICONEXCLAMATION);
    std::string text = std::string("'") + path + "' is not a valid filename!";
    ShowLayerMessage(dialog, text.c_str(), true);
    // The nonzero answer makes the dialog refuse the name and stay open for another one.
    SetWindowLongA(dialog, DWL_MSGRESULT, 1);
    return 1;
  }
  return 0;
}
