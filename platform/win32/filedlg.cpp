// The file open and save dialogs: a file-name field, the files of the current folder that
// match the chosen filter, the subfolders (with the parent as "[..]"), the current folder, the
// file types and the read-only box. The layout is made in code unless the caller gives a
// template with the same control ids.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/commdlg.h"
#include "platform/win32/controls/common.h"
#include "platform/win32/dialog_internal.h"
#include "platform/win32/files.h"

namespace win32 {
namespace {

// Separate from the code behind GetLastError. Run clears it first, so a cancelled dialog leaves 0
// and a failure leaves its reason.
DWORD gLastError = 0;

struct Filter {
  std::string description;
  std::string patterns;  // separated by ';'
};

// State of one running dialog. It lives on the stack of Run, which passes its address to the
// dialog procedure and reads the result after the modal loop has ended.
struct FileDialog {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder;  // Windows form, ending in '\'
  std::vector<Filter> filters;
  // The patterns now in force, from the chosen filter or from a wildcard typed by the user; empty
  // lists the same files as "*.*".
  std::string pattern;
  // Registered message id with which the hook is asked to approve the chosen name.
  UINT okMessage = 0;
  bool result = false;
};

dialog::DialogStates<FileDialog>& Dialogs() {
  // Allocated on first use and never freed, so no destructor runs at program exit.
  static auto* m = new dialog::DialogStates<FileDialog>;
  return *m;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithSlash(std::string folder) {
  if (folder.empty() || !IsSeparator(folder.back())) folder += '\\';
  return folder;
}

// A leading separator or a drive is enough: "\temp" and "C:temp" both count, and Normalize later
// places both at the root of a drive.
bool IsAbsolute(const std::string& p) {
  if (p.empty()) return false;
  if (IsSeparator(p[0])) return true;
  return p.size() >= 2 && p[1] == ':';
}

// "C:" alone means the root here.
std::string Absolute(const std::string& folder, const std::string& name) {
  if (IsAbsolute(name)) {
    if (name.size() == 2 && name[1] == ':') return name + "\\";
    return name;
  }
  return folder + name;
}

// Removes "." and ".." components; keeps the drive.
std::string Normalize(const std::string& path) {
  // Splits the path at either kind of separator and joins the parts again with '\'. A path without
  // a drive gets "C:", and ".." at the root is dropped. "D:\a\.\b\..\c\" keeps the parts a and c
  // and becomes "D:\a\c\".
  std::string drive;
  std::size_t i = 0;
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    i = 2;
  } else {
    drive = "C:";
  }
  std::vector<std::string> parts;
  std::string cur;
  // Runs one step past the end so that a last part without a trailing separator is stored too.
  for (; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (cur == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!cur.empty() && cur != ".") {
        parts.push_back(cur);
      }
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  std::string out = drive + "\\";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  // A bare root already ends in '\' from the line that starts `out`, so a trailing separator is
  // restored only after real parts.
  if (!path.empty() && IsSeparator(path.back()) && !parts.empty()) out += '\\';
  return out;
}

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Index of the first character after the last separator or colon: 5 for "C:\a\b.txt", 0 for a bare
// name, and the full length when the path ends in a separator.
std::size_t TitleOffset(const std::string& path) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (IsSeparator(path[i]) || path[i] == ':') at = i + 1;
  return at;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Drops empty entries and the spaces before an entry, so "*.c; *.h" gives "*.c" and "*.h". Spaces
// inside or after an entry stay.
std::vector<std::string> Split(const std::string& patterns) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : patterns) {
    if (c == ';') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else if (c != ' ' || !cur.empty()) {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::vector<Filter> ParseFilters(LPCSTR text) {
  std::vector<Filter> out;
  if (!text) return out;
  // Pairs of zero-terminated strings, ended by an empty string.
  for (const char* p = text; *p;) {
    Filter f;
    f.description = p;
    p += f.description.size() + 1;
    // A last description without patterns is kept with an empty pattern list. p already stands on
    // the closing empty string, so stepping on would leave the text.
    if (!*p) {
      out.push_back(f);
      break;
    }
    f.patterns = p;
    p += f.patterns.size() + 1;
    out.push_back(f);
  }
  return out;
}

std::string Text(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  return h ? controls::TextOf(h) : std::string();
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t a = 0;
  while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
  return s.substr(a);
}

// The current folder as the label shows it: as much of its end as fits.
void ShowFolder(HWND dlg, const FileDialog& fd) {
  HWND label = GetDlgItem(dlg, stc1);
  if (!label) return;
  RECT r;
  GetClientRect(label, &r);
  // "C:\" has 3 characters and keeps its separator; a longer folder is shown without the trailing
  // one.
  std::string shown = fd.folder.size() > 3 ? fd.folder.substr(0, fd.folder.size() - 1) : fd.folder;
  HDC dc = GetDC(label);
  // Widths depend on the font, so the label's own font is selected before anything is measured.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  auto width = [&](const std::string& s) {
    SIZE sz{0, 0};
    GetTextExtentPointA(dc, s.data(), static_cast<int>(s.size()), &sz);
    return static_cast<int>(sz.cx);
  };
  if (width(shown) > r.right) {
    std::string tail = shown;
    while (tail.size() > 1 && width("..." + tail) > r.right) {
      // Cuts whole folders from the front first, then single characters once one part is left:
      // "C:\one\two" becomes "\one\two", "\two", "two", "wo". The search starts at 1 to skip the
      // separator that the tail begins with.
      std::size_t cut = tail.find('\\', 1);
      tail = cut == std::string::npos ? tail.substr(1) : tail.substr(cut);
    }
    shown = "..." + tail;
  }
  // The label's font must be out of the device context again before that is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowTextA(label, shown.c_str());
}

// Reads the folder from disk again and rebuilds both lists and the folder label. Call it after
// each change of fd.folder or fd.pattern. Either list may be absent from a caller's template.
void Fill(HWND dlg, FileDialog& fd) {
  HWND files = GetDlgItem(dlg, lst1);
  HWND folders = GetDlgItem(dlg, lst2);
  // A set, because a file that matches two patterns, such as "*.txt;a*.*", must be listed once.
  std::set<std::string> names;
  std::vector<std::string> subfolders;
  WIN32_FIND_DATAA data;
  // Subfolders are searched with "*" in a pass of their own, so the file patterns do not hide
  // them.
  HANDLE h = FindFirstFileA((fd.folder + "*").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = data.cFileName;
      // Inside do-while, continue still evaluates the condition, so the next entry is fetched.
      if (n == "." || n == ".." || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) subfolders.push_back(n);
    } while (FindNextFileA(h, &data));
    FindClose(h);
  }
  for (const std::string& pattern : Split(fd.pattern.empty() ? "*.*" : fd.pattern)) {
    HANDLE f = FindFirstFileA((fd.folder + pattern).c_str(), &data);
    if (f == INVALID_HANDLE_VALUE) continue;
    do {
      if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
      names.insert(data.cFileName);
    } while (FindNextFileA(f, &data));
    FindClose(f);
  }
  if (files) {
    // Drawing is off while the list is refilled, so that it is not repainted for each item.
    SendMessageA(files, WM_SETREDRAW, FALSE, 0);
    SendMessageA(files, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> sorted(names.begin(), names.end());
    // The set orders by character code, which puts "Z" before "a"; the list ignores case.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return controls::CompareNoCase(a, b) < 0; });
    for (const std::string& n : sorted) SendMessageA(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    SendMessageA(files, WM_SETREDRAW, TRUE, 0);
  }
  if (folders) {
    SendMessageA(folders, WM_SETREDRAW, FALSE, 0);
    SendMessageA(folders, LB_RESETCONTENT, 0, 0);
    // The root is exactly 3 characters ("C:\") and has no parent to offer.
    if (fd.folder.size() > 3) SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
    for (const std::string& n : subfolders) {
      // The brackets mark a folder; OpenSelectedFolder strips them again.
      std::string item = "[" + n + "]";
      SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageA(folders, WM_SETREDRAW, TRUE, 0);
  }
  ShowFolder(dlg, fd);
}

// Moves to another folder and refills the lists. The state changes only after the folder is known
// to exist, so on false the dialog still shows the old one. The separator added here is what lets
// names be appended to fd.folder directly.
bool Navigate(HWND dlg, FileDialog& fd, const std::string& folder) {
  std::string f = WithSlash(Normalize(folder));
  if (!IsFolder(f)) return false;
  fd.folder = f;
  Fill(dlg, fd);
  return true;
}

void ShowMessage(HWND dlg, const std::string& text, UINT type, int* answer = nullptr) {
  std::string title = controls::TextOf(dlg);
  int r = MessageBoxA(dlg, text.c_str(), title.c_str(), type);
  if (answer) *answer = r;
}

void FocusName(HWND dlg) {
  if (HWND edit = GetDlgItem(dlg, edt1)) {
    SetFocus(edit);
    // Selects the whole text so that typing replaces it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
  }
}

// Writes the choice into the caller's record; false when a buffer is too small.
bool Deliver(FileDialog& fd, const std::string& path, HWND dlg) {
  OPENFILENAMEA* ofn = fd.ofn;
  std::size_t title = TitleOffset(path);
  if (!ofn->lpstrFile || ofn->nMaxFile < path.size() + 1) {
    // Instead of the path, the first two bytes of the buffer then hold the size needed with the
    // terminator, capped at 65535: a path of 300 characters gives 301.
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    gLastError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->nFileOffset = static_cast<WORD>(title);
  std::size_t dot = path.rfind('.');
  // The dot must lie in the title: in "C:\a.b\c" the dot is at 4 and the title at 7, so there is
  // no extension and the offset is the length, 8.
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= title ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string t = path.substr(title);
    // A title that is too long is cut without an error, unlike the full path.
    std::size_t n = std::min<std::size_t>(t.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, t.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  // While the box is hidden the user cannot set it, so the caller's flag stays as it was.
  if (HWND ro = GetDlgItem(dlg, chx1); ro && IsWindowVisible(ro)) {
    if (SendMessageA(ro, BM_GETCHECK, 0, 0) == BST_CHECKED)
      ofn->Flags |= OFN_READONLY;
    else
      ofn->Flags &= ~OFN_READONLY;
  }
  std::string ext = dot != std::string::npos && dot >= title ? path.substr(dot + 1) : std::string();
  if (ofn->lpstrDefExt && controls::CompareNoCase(ext, ofn->lpstrDefExt) != 0)
    ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  else
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
  return true;
}

// Handles OK and a double-click on a file. The text is tried as a wildcard, then as a folder, and
// only then as a file name that must pass the checks the flags ask for. A refusal keeps the dialog
// open for another try; a buffer that is too small closes it without success.
void Confirm(HWND dlg, FileDialog& fd) {
  OPENFILENAMEA* ofn = fd.ofn;
  std::string name = Trimmed(Text(dlg, edt1));
  // With an empty field, the file selected in the list is taken.
  if (name.empty()) {
    HWND files = GetDlgItem(dlg, lst1);
    LRESULT sel = files ? SendMessageA(files, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (sel < 0) {
      MessageBeep(0);
      return;
    }
    char buf[MAX_PATH];
    SendMessageA(files, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    name = buf;
  }
  // A wildcard becomes the filter; a folder is opened.
  if (HasWildcard(name)) {
    // "sub\*.txt" has its title at 4: the folder "sub\" is opened first and "*.txt" becomes the
    // filter. If the folder cannot be opened, the old filter stays.
    std::size_t t = TitleOffset(name);
    if (t > 0 && !Navigate(dlg, fd, Absolute(fd.folder, name.substr(0, t)))) {
      MessageBeep(0);
      return;
    }
    fd.pattern = name.substr(t);
    // Navigate has filled the lists with the old pattern, and without a folder part nothing was
    // filled, so this is needed in both cases.
    Fill(dlg, fd);
    SetDlgItemTextA(dlg, edt1, fd.pattern.c_str());
    FocusName(dlg);
    return;
  }
  std::string full = Normalize(Absolute(fd.folder, name));
  if (IsFolder(full)) {
    Navigate(dlg, fd, full);
    SetDlgItemTextA(dlg, edt1, fd.pattern.c_str());
    FocusName(dlg);
    return;
  }
  std::size_t t = TitleOffset(full);
  std::string folder = full.substr(0, t);
  std::string title = full.substr(t);
  // Happens when the path ends in a separator but is no existing folder, such as the root of a
  // missing drive.
  if (title.empty()) {
    MessageBeep(0);
    return;
  }
  bool validate = !(ofn->Flags & OFN_NOVALIDATE);
  // '*' and '?' need no test here, since a name with a wildcard was taken as a filter above.
  if (validate && title.find_first_of("<>|\"") != std::string::npos) {
    ShowMessage(dlg, title + "\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
    FocusName(dlg);
    return;
  }
  // Opening always needs an existing folder; saving needs one only with OFN_PATHMUSTEXIST.
  if (!IsFolder(folder) && (ofn->Flags & OFN_PATHMUSTEXIST || !fd.save)) {
    ShowMessage(dlg, full + "\nPath does not exist.\nPlease verify the correct path was given.", MB_OK | MB_ICONEXCLAMATION);
    FocusName(dlg);
    return;
  }
  // Applies to a title without any dot. With "txt", saving "notes" always gives "notes.txt";
  // opening keeps "notes" only if that file exists and "notes.txt" does not.
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt && title.find('.') == std::string::npos) {
    std::string withExt = full + "." + ofn->lpstrDefExt;
    if (fd.save || !Exists(full) || Exists(withExt)) full = withExt;
  }
  // Tested after the extension is settled, so the checks below concern the name that will be
  // delivered.
  bool exists = Exists(full);
  if (!fd.save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
    ShowMessage(dlg, full.substr(TitleOffset(full)) + "\nFile not found.\nPlease verify the correct filename was given.",
                MB_OK | MB_ICONEXCLAMATION);
    FocusName(dlg);
    return;
  }
  if (fd.save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists) {
    int answer = IDNO;
    ShowMessage(dlg, full + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION, &answer);
    // Any answer but Yes keeps the existing file, including 0 when the message box could not be
    // shown.
    if (answer != IDYES) {
      FocusName(dlg);
      return;
    }
  }
  // fd.result is still false here, so Run answers FALSE and the code set by Deliver tells why.
  if (!Deliver(fd, full, dlg)) {
    EndDialog(dlg, IDCANCEL);
    return;
  }
  // The caller's hook may still refuse the name.
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook && fd.okMessage) {
    // Asked after Deliver so that the hook finds the chosen path in the record. A nonzero answer
    // refuses it, but the record keeps what was written.
    if (ofn->lpfnHook(dlg, fd.okMessage, 0, reinterpret_cast<LPARAM>(ofn))) {
      FocusName(dlg);
      return;
    }
  }
  // Left until nothing can refuse the name any more, so a rejected choice does not change the
  // current directory.
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(full.substr(0, TitleOffset(full)).c_str());
  // Run looks at this flag and not at the value given to EndDialog.
  fd.result = true;
  EndDialog(dlg, IDOK);
}

void OpenSelectedFolder(HWND dlg, FileDialog& fd) {
  HWND folders = GetDlgItem(dlg, lst2);
  LRESULT sel = folders ? SendMessageA(folders, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (sel < 0) return;
  // Two characters more than MAX_PATH, for the brackets around the name.
  char buf[MAX_PATH + 2];
  SendMessageA(folders, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
  std::string item = buf;
  if (item.size() < 2) return;
  // "[docs]" becomes "docs" and "[..]" becomes "..", which Normalize resolves to the parent.
  item = item.substr(1, item.size() - 2);
  Navigate(dlg, fd, item == ".." ? fd.folder + ".." : fd.folder + item);
}

void Initialize(HWND dlg, FileDialog& fd) {
  OPENFILENAMEA* ofn = fd.ofn;
  if (HWND types = GetDlgItem(dlg, cmb1)) {
    for (const Filter& f : fd.filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    // nFilterIndex counts from 1. 0 or a number past the end selects the first filter, the same
    // rule as in Run, so the box and fd.pattern agree.
    int index = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
    if (index >= static_cast<int>(fd.filters.size())) index = 0;
    SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  if (HWND ro = GetDlgItem(dlg, chx1)) {
    if (ofn->Flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
    SendMessageA(ro, BM_SETCHECK, (ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (ofn->lpstrTitle) SetWindowTextA(dlg, ofn->lpstrTitle);
  Fill(dlg, fd);
  std::string initial = ofn->lpstrFile ? ofn->lpstrFile : "";
  // Only the title goes into the field; Run has already considered the folder part.
  if (!initial.empty()) initial = initial.substr(TitleOffset(initial));
  SetDlgItemTextA(dlg, edt1, initial.empty() ? fd.pattern.c_str() : initial.c_str());
  if (HWND edit = GetDlgItem(dlg, edt1)) SendMessageA(edit, EM_LIMITTEXT, MAX_PATH - 1, 0);
}

// The hook sees messages before the code here, except for WM_INITDIALOG, which it gets after the
// controls are filled, and WM_NCDESTROY. A nonzero answer to any other message ends its handling.
INT_PTR FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDialog* fd = Dialogs().For(dlg, msg, lParam);
  if (!fd) return FALSE;
  OPENFILENAMEA* ofn = fd->ofn;
  LPOFNHOOKPROC hook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
  if (msg == WM_INITDIALOG) {
    Initialize(dlg, *fd);
    BOOL focus = TRUE;
    // The hook gets the caller's record as lParam, not the FileDialog pointer that arrived with
    // the message.
    if (hook) focus = static_cast<BOOL>(hook(dlg, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(ofn)));
    // Zero from the hook means that it has placed the focus itself. FALSE is answered in both
    // cases, because TRUE would let the dialog manager move the focus again.
    if (focus) {
      FocusName(dlg);
      return FALSE;
    }
    return FALSE;
  }
  if (msg == WM_NCDESTROY) {
    Dialogs().Forget(dlg);
    if (hook) hook(dlg, msg, wParam, lParam);
    return FALSE;
  }
  if (hook && hook(dlg, msg, wParam, lParam)) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  switch (id) {
    case IDOK:
      // Return pressed in the folder list arrives as IDOK through the default button; there it
      // opens the selected folder instead of closing the dialog.
      if (GetFocus() == GetDlgItem(dlg, lst2)) {
        OpenSelectedFolder(dlg, *fd);
        return TRUE;
      }
      Confirm(dlg, *fd);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case lst1:
      if (code == LBN_SELCHANGE) {
        HWND files = GetDlgItem(dlg, lst1);
        LRESULT sel = SendMessageA(files, LB_GETCURSEL, 0, 0);
        if (sel >= 0) {
          char buf[MAX_PATH];
          SendMessageA(files, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
          // Confirm looks at the field first, so the selected name has to be copied there.
          SetDlgItemTextA(dlg, edt1, buf);
        }
      } else if (code == LBN_DBLCLK) {
        Confirm(dlg, *fd);
      }
      return TRUE;
    case lst2:
      if (code == LBN_DBLCLK) OpenSelectedFolder(dlg, *fd);
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageA(dlg, cmb1, CB_GETCURSEL, 0, 0);
        if (sel >= 0 && sel < static_cast<LRESULT>(fd->filters.size())) {
          // Must be decided before fd->pattern changes: a field showing the old pattern follows
          // the new filter, while a name the user typed is kept.
          bool showsPattern = Text(dlg, edt1) == fd->pattern || Text(dlg, edt1).empty();
          fd->pattern = fd->filters[static_cast<std::size_t>(sel)].patterns;
          // Back to counting from 1, so the caller learns which type was chosen.
          ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
          Fill(dlg, *fd);
          if (showsPattern) SetDlgItemTextA(dlg, edt1, fd->pattern.c_str());
        }
      }
      return TRUE;
    default:
      return FALSE;
  }
}

DialogItemTemplate Item(const char* cls, const char* text, int id, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
  DialogItemTemplate it;
  it.className = cls;
  it.text = text;
  // The id -1 of a label that is never looked up becomes 0xFFFF.
  it.id = static_cast<WORD>(id);
  it.style = WS_CHILD | WS_VISIBLE | style;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  return it;
}

DialogTemplate BuiltInLayout(bool save) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.x = 36;
  t.y = 24;
  t.cx = 264;
  t.cy = 134;
  t.pointSize = 8;
  t.fontName = "MS Sans Serif";
  t.caption = save ? "Save As" : "Open";
  // The order of the items is the tab order, and a label's mnemonic moves the focus to the next
  // control that can take it, so each label must stay ahead of its control. The height of 64 for
  // the combo box includes its dropped-down list.
  t.items = {
      Item("Static", "File &Name:", stc3, SS_LEFT, 6, 6, 90, 9),
      Item("Edit", "", edt1, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 6, 16, 90, 12),
      Item("ListBox", "", lst1, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 6, 32, 90, 68),
      Item("Static", "&Folders:", -1, SS_LEFT | WS_GROUP, 110, 6, 92, 9),
      Item("Static", "", stc1, SS_LEFT | SS_NOPREFIX | SS_LEFTNOWORDWRAP, 110, 18, 92, 9),
      Item("ListBox", "", lst2, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 110, 32, 92, 68),
      Item("Static", "List Files of &Type:", stc2, SS_LEFT | WS_GROUP, 6, 104, 90, 9),
      Item("ComboBox", "", cmb1, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 6, 114, 90, 64),
      Item("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 6, 50, 14),
      Item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 24, 50, 14),
      Item("Button", "&Read Only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 208, 68, 54, 12),
  };
  return t;
}

BOOL Run(LPOPENFILENAMEA ofn, bool save) {
  gLastError = 0;
  // A record larger than expected is accepted, a smaller one is refused before its other fields
  // are read.
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA)) {
    gLastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog fd;
  fd.ofn = ofn;
  fd.save = save;
  fd.filters = ParseFilters(ofn->lpstrFilter);
  if (!fd.filters.empty()) {
    std::size_t index = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;
    if (index >= fd.filters.size()) index = 0;
    fd.pattern = fd.filters[index].patterns;
  }
  if (fd.pattern.empty()) fd.pattern = "*.*";
  // The hook obtains the same id by registering the same string.
  fd.okMessage = RegisterWindowMessageA(FILEOKSTRINGA);
  // The first folder: the one asked for, else the one of the file name given, else the current.
  std::string initial;
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir)) {
    initial = ofn->lpstrInitialDir;
  } else if (ofn->lpstrFile && TitleOffset(ofn->lpstrFile) > 0 && IsFolder(std::string(ofn->lpstrFile).substr(0, TitleOffset(ofn->lpstrFile)))) {
    initial = std::string(ofn->lpstrFile).substr(0, TitleOffset(ofn->lpstrFile));
  } else {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    initial = cwd;
  }
  fd.folder = WithSlash(Normalize(initial));

  DialogTemplate t;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    HRSRC res = FindResourceA(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
    HGLOBAL data = res ? LoadResource(ofn->hInstance, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    // `bytes` is null if any step above failed, so the resource size is asked for only with a
    // valid handle.
    if (!bytes || !ParseDialogTemplate(bytes, SizeofResource(ofn->hInstance, res), t)) {
      gLastError = CDERR_FINDRESFAILURE;
      return FALSE;
    }
  } else {
    t = BuiltInLayout(save);
  }
  HWND dlg = dialog::Create(ofn->hInstance, t, dialog::OwnerFor(ofn->hwndOwner), FileDialogProc, reinterpret_cast<LPARAM>(&fd));
  if (!dlg) {
    gLastError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // Returns once the dialog has ended; fd must stay alive until then, since the dialog procedure
  // works on it.
  dialog::RunModal(dlg, MSGF_DIALOGBOX);
  return fd.result ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }

// Answers 0 when the title was copied, -1 when there is no usable title, and otherwise the size
// needed with the terminator: "C:\a\b.txt" with size 3 gives 6 and leaves the buffer alone.
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file || !*file) return -1;
  std::string path = file;
  std::string t = path.substr(TitleOffset(path));
  if (t.empty() || t.find_first_of("*?<>|\"") != std::string::npos) return -1;
  if (!title || size < t.size() + 1) return static_cast<short>(std::min<std::size_t>(t.size() + 1, 0x7FFF));
  std::memcpy(title, t.c_str(), t.size() + 1);
  return 0;
}

DWORD CommDlgExtendedError() { return gLastError; }

}  // namespace win32
