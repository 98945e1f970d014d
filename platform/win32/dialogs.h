// Dialog boxes made from the compiled dialog templates of the resource bundle (or from a
// template built in code), the default dialog procedure and keyboard navigation, and message
// boxes.
//
// A dialog template's class, when it names one, must be registered with at least
// DLGWINDOWEXTRA extra bytes and a procedure that hands what it does not handle to
// DefDlgProcA; without a class the dialog gets the platform's dialog class (WC_DIALOG).
//
// Deviation forced by 64 bits: the dialog procedure and the user value are pointer-sized, so
// they are read and written with Get/SetWindowLongPtrA at DWLP_DLGPROC and DWLP_USER.
#pragma once

#include "platform/win32/controls.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/user.h"

namespace win32 {

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The platform's dialog class.
inline LPCSTR const WC_DIALOG = MAKEINTATOM(32770);

constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DWL_MSGRESULT = DWLP_MSGRESULT;
constexpr int DLGWINDOWEXTRA = 30;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// Command ids of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Answers -1 when the template is missing or the dialog cannot be made, else the value given
// to EndDialog. Runs a modal loop that hands every message to the message-filter hooks with
// MSGF_DIALOGBOX first; the owner (the top-level window of `parent`) is disabled meanwhile.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return DialogBoxParamA(instance, templateName, parent, proc, 0);
}
// The same from a template made in code (dialog units, classes and texts as in a script).
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Keyboard navigation: Tab and Shift+Tab, arrow keys within a group, Return (the default
// button), Escape (Cancel) and mnemonics. Translates and dispatches every other message of the
// dialog and its controls; FALSE for messages of other windows.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The units of the system font: average width in the low word, height in the high word.
LONG GetDialogBaseUnits();

// ---------------------------------------------------------------------------------------------
// Message boxes (MB_OK and the icon values are in user.h)

constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers the id of the button that closed it (IDOK ...), 0 when it cannot be shown. Without a
// caption the title is "Error". Escape answers IDCANCEL when there is a Cancel button, IDOK
// for a box with only OK, and does nothing otherwise.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // namespace win32
