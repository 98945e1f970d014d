// The common dialogs: file open and save, file titles and the colour chooser. They are dialog
// boxes of the platform, laid out in code from the controls of controls.h; a caller's hook
// sees their messages first and a caller's template (OFN_ENABLETEMPLATE) replaces the layout,
// keeping the standard control ids below. Paths are in the program's Windows form.
#pragma once

#include "platform/win32/dialogs.h"

namespace win32 {

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and patterns (";" between patterns), "" ends
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// The message a file dialog sends its hook (RegisterWindowMessageA of this name) when the user
// confirms a name, with the OPENFILENAMEA in lParam; a nonzero answer keeps the dialog open.
inline constexpr char FILEOKSTRINGA[] = "commdlg_FileNameOK";

// Control ids of the file dialogs.
constexpr int chx1 = 0x0410;  // read-only check box
constexpr int psh15 = 0x040E;  // help
constexpr int stc1 = 0x0440;  // the current folder
constexpr int stc2 = 0x0441;  // "List Files of Type:"
constexpr int stc3 = 0x0442;  // "File Name:"
constexpr int lst1 = 0x0460;  // files
constexpr int lst2 = 0x0461;  // folders
constexpr int cmb1 = 0x0470;  // file types
constexpr int edt1 = 0x0480;  // file name

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
// 0 with the file's title (its last name) in the buffer; the size needed when the buffer is too
// small; -1 when the path has no title (ends in a separator, holds wildcards or is empty).
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size);

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
using LPCHOOSECOLORA = CHOOSECOLORA*;

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

// Control ids of the colour dialog.
constexpr int COLOR_HUE = 703;
constexpr int COLOR_SAT = 704;
constexpr int COLOR_LUM = 705;
constexpr int COLOR_RED = 706;
constexpr int COLOR_GREEN = 707;
constexpr int COLOR_BLUE = 708;
constexpr int COLOR_CURRENT = 709;
constexpr int COLOR_RAINBOW = 710;
constexpr int COLOR_ADD = 712;
constexpr int COLOR_MIX = 719;
constexpr int COLOR_BOX1 = 720;
constexpr int COLOR_CUSTOM1 = 721;
constexpr int COLOR_LUMSCROLL = 702;

// TRUE with rgbResult (and lpCustColors, which the user may change) on OK; FALSE on Cancel.
BOOL ChooseColorA(LPCHOOSECOLORA cc);

// Why the last common dialog answered FALSE: 0 for a cancel.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();

}  // namespace win32
