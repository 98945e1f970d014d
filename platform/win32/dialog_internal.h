// What message boxes and the common dialogs share with the dialog manager: making a dialog
// from a template (hidden), running it modally, and the font and units of templates.
#pragma once

#include <map>

#include "platform/win32/dialogs.h"

namespace win32::dialog {

// Makes the dialog and its controls and sends WM_INITDIALOG; the dialog stays hidden.
// Null when a control cannot be made (unless DS_NOFAILCREATE) or the class is unknown.
HWND Create(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param);
// Shows the dialog, disables its owner and runs the modal loop (message-filter hooks with
// `filterCode`) until EndDialog; destroys the dialog and answers its result (-1 when the loop
// had to stop: WM_QUIT or no more input).
INT_PTR RunModal(HWND dialog, int filterCode);

// The top-level window that owns a dialog made for `parent`.
HWND OwnerFor(HWND parent);

// Pixels of the average character width and the line height of a font.
SIZE BaseUnits(HFONT font);
// The font a template asks for (the system font when it names none); `owned` tells whether the
// caller must delete it.
HFONT TemplateFont(const DialogTemplate& dialog, bool* owned);

// Registers the platform's dialog class (WC_DIALOG).
void RegisterDialogClass();

// The state a common dialog keeps per open window: bound from WM_INITDIALOG's lParam, found again
// for later messages; null for a window it never bound.
template <class T>
class DialogStates {
 public:
  T* For(HWND dlg, UINT msg, LPARAM lParam) {
    if (msg == WM_INITDIALOG) return states_[dlg] = reinterpret_cast<T*>(lParam);
    auto it = states_.find(dlg);
    return it != states_.end() ? it->second : nullptr;
  }
  void Forget(HWND dlg) { states_.erase(dlg); }

 private:
  std::map<HWND, T*> states_;
};

}  // namespace win32::dialog
