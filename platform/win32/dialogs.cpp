// Dialog boxes: made from templates in dialog units of the dialog's font, run modally through
// the message-filter hooks, with the default dialog procedure and the keyboard interface of
// IsDialogMessageA.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/win32/controls/common.h"
#include "platform/win32/dialog_internal.h"
#include "platform/win32/resources.h"
#include "platform/win32/user_internal.h"

namespace win32::dialog {
namespace {

// Builds dialogs from templates, runs them modally and gives them focus, default-button and
// keyboard behaviour. Create makes the window, records a DialogInfo for it, adds the controls and
// sends WM_INITDIALOG; RunModal then shows it and pumps messages through IsDialogMessageA until
// EndDialog marks the record as ended. Messages to the dialog pass through DefDlgProcA, which asks
// the application's procedure first and falls back to DefaultDialog. The record is the state all
// these share, and it disappears at WM_NCDESTROY.
struct DialogInfo {
  HFONT font = nullptr;
  bool ownFont = false;
  // Pixels per base unit, used by MapDialogRect; Create overwrites the default with the measured
  // values.
  SIZE units{6, 13};
  // 0 means that no default button is known.
  WORD defId = 0;
  HWND focus = nullptr;  // the control that had the focus when the dialog was last deactivated
  HWND lastFocus = nullptr;  // focus seen by the keyboard interface, for the default-button look
  bool ended = false;
  INT_PTR result = 0;
};

std::unordered_map<HWND, DialogInfo>& Infos() {
  // The map is never destroyed, so it stays usable during static destruction. Pointers to its
  // entries survive the insertion of other dialogs but not the erase at WM_NCDESTROY.
  static auto* infos = new std::unordered_map<HWND, DialogInfo>;
  return *infos;
}

DialogInfo* Info(HWND hwnd) {
  auto& m = Infos();
  auto it = m.find(hwnd);
  return it == m.end() ? nullptr : &it->second;
}

// v * num / den rounded to the nearest, as MulDiv does.
int Scale(int v, int num, int den) {
  if (den == 0) return -1;
  long long p = static_cast<long long>(v) * num;
  // Half the divisor is added away from zero before the truncating division: 7 * 6 / 4 is 10.5 and
  // gives 11, -5 * 6 / 4 is -7.5 and gives -8.
  long long q = p >= 0 ? (p + den / 2) / den : (p - den / 2) / den;
  return static_cast<int>(q);
}

bool SameClass(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, independent of the locale, so "EDIT" equals "Edit".
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

using controls::ClassIs;
using controls::StyleOf;

LRESULT DlgCode(HWND control, const MSG* msg) {
  // With a message the control can answer for that very key; with null it describes itself in
  // general.
  return SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(HWND h) { return (DlgCode(h, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// Direct children of the dialog in sibling (tab) order.
std::vector<HWND> Controls(HWND dialog) {
  // The list is a snapshot, so callers can send messages while walking it without losing their
  // place in the sibling chain.
  std::vector<HWND> v;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
  return v;
}

// The control of the dialog that holds `h` (h itself or one of its ancestors).
HWND ControlOf(HWND dialog, HWND h) {
  while (h && GetParent(h) != dialog) {
    // The walk stops at a top-level window, so a focus in another window, or on a popup dialog
    // itself, gives null.
    if (!(StyleOf(h) & WS_CHILD)) return nullptr;
    h = GetParent(h);
  }
  return h;
}

// Push buttons look like the default when they have the focus; otherwise the dialog's default
// button does.
void UpdateDefaultLook(HWND dialog) {
  DialogInfo* info = Info(dialog);
  HWND focus = ControlOf(dialog, GetFocus());
  bool focusIsPush = focus && IsPushButton(focus);
  for (HWND h : Controls(dialog)) {
    LRESULT code = DlgCode(h, nullptr);
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    if (!ClassIs(h, "Button")) continue;
    // With the focus on Cancel, Cancel alone gets the look and OK loses it; once the focus moves
    // to an edit field, the button numbered defId gets it back.
    bool want = focusIsPush ? h == focus : (info && info->defId && GetDlgCtrlID(h) == info->defId);
    bool is = (code & DLGC_DEFPUSHBUTTON) != 0;
    // Only buttons whose look differs are told, which avoids needless repaints.
    if (want != is) SendMessageA(h, BM_SETSTYLE, want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  // IsDialogMessageA compares this with the current focus to skip an update that has already been
  // made.
  if (info) info->lastFocus = GetFocus();
}

// Gives a control the focus as the keyboard interface does: edit fields select their text.
void FocusControl(HWND dialog, HWND control) {
  if (!control) return;
  SetFocus(control);
  // Focus handlers run inside SetFocus and may destroy the control or the whole dialog, so both
  // are tested before use. The range 0 to -1 selects all the text.
  if (IsWindow(control) && (DlgCode(control, nullptr) & DLGC_HASSETSEL)) SendMessageA(control, EM_SETSEL, 0, -1);
  if (IsWindow(dialog)) UpdateDefaultLook(dialog);
}

HWND FirstTabStop(HWND dialog) {
  for (HWND h : Controls(dialog))
    if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) return h;
  return nullptr;
}

void RestoreFocus(HWND dialog) {
  DialogInfo* info = Info(dialog);
  HWND target = info ? info->focus : nullptr;
  // The remembered control may have been destroyed, moved, hidden or disabled since; the first
  // usable tab stop then takes its place.
  if (!target || !IsWindow(target) || !IsChild(dialog, target) || !Usable(target)) target = FirstTabStop(dialog);
  if (target)
    FocusControl(dialog, target);
  else if (GetFocus() != dialog)
    SetFocus(dialog);  // no control takes the keys: the dialog does, so Escape and Return reach it
}

// The mnemonic of a control's text ('&' followed by it; "&&" is a plain ampersand), 0 if none.
unsigned char Mnemonic(const std::string& text) {
  // The bound leaves out a lone '&' at the end of the text. In "Save && E&xit" the pair is skipped
  // and the answer is 'x'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<unsigned char>(text[i + 1]);
  }
  return 0;
}

unsigned char Upper(unsigned char c) {
  // Besides ASCII this folds the accented Latin-1 letters, 0xE9 to 0xC9 for example; 0xF7 is the
  // division sign and has no capital.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned char>(c - 32);
  return c;
}

bool HandleMnemonic(HWND dialog, unsigned char ch) {
  if (ch <= ' ') return false;
  std::vector<HWND> all = Controls(dialog);
  if (all.empty()) return false;
  HWND focus = ControlOf(dialog, GetFocus());
  // The search starts after the focused control and wraps around, so pressing a letter shared by
  // several controls moves on from one to the next.
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == focus) start = i + 1;
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::size_t i = (start + k) % all.size();
    HWND h = all[i];
    if (!IsWindowVisible(h)) continue;
    bool isStatic = ClassIs(h, "Static");
    if (isStatic && (StyleOf(h) & SS_NOPREFIX)) continue;
    if (!isStatic && !ClassIs(h, "Button")) continue;
    unsigned char m = Mnemonic(controls::TextOf(h));
    if (!m || Upper(m) != Upper(ch)) continue;
    LRESULT code = DlgCode(h, nullptr);
    if (isStatic || (code & DLGC_STATIC)) {
      // A label: the next control that can take the focus.
      for (std::size_t j = 1; j < all.size(); ++j) {
        // Starts just after the label and wraps past the end; other labels and unusable controls
        // are passed over.
        HWND next = all[(i + j) % all.size()];
        if (!Usable(next) || (DlgCode(next, nullptr) & DLGC_STATIC)) continue;
        FocusControl(dialog, next);
        return true;
      }
      // A label with nothing to lead to still uses up the key.
      return true;
    }
    // A disabled button also uses up its key, and the search does not go on to a later control
    // with the same letter.
    if (!IsWindowEnabled(h)) return true;
    // A push button is clicked where it stands; a check box or radio button takes the focus first,
    // and may be gone after that.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      SendMessageA(h, BM_CLICK, 0, 0);
    } else {
      FocusControl(dialog, h);
      if (IsWindow(h)) SendMessageA(h, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// Return: the focused push button, else the default button (or OK).
void PressDefault(HWND dialog) {
  HWND focus = ControlOf(dialog, GetFocus());
  int id;
  if (focus && IsPushButton(focus) && IsWindowEnabled(focus)) {
    id = GetDlgCtrlID(focus);
  } else {
    // The question is sent as a message so that the dialog procedure can answer it. The high word
    // tells whether the low word holds an id; if not, IDOK is used.
    LRESULT r = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    id = HIWORD(static_cast<DWORD>(r)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(r)) : IDOK;
  }
  HWND button = GetDlgItem(dialog, id);
  // Without a button of that id the command is still sent, with a null handle, so a dialog lacking
  // an OK button can react to Return.
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressCancel(HWND dialog) {
  HWND button = GetDlgItem(dialog, IDCANCEL);
  // A missing Cancel button does not stop Escape: IDCANCEL is sent anyway. A disabled one does.
  if (button && !IsWindowEnabled(button)) return;
  // An item numbered as Cancel that is no push button (a check box) is not pressed by Escape;
  // a dialog with a close box is then left as its close box leaves it.
  if (button && !IsPushButton(button)) {
    if (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The control Tab moves to; a radio group is entered at its checked button.
HWND TabTarget(HWND dialog, HWND from, bool previous) {
  HWND next = GetNextDlgTabItem(dialog, from, previous);
  // Tab may land on an unchecked radio button; its group is then searched for the checked one. If
  // none is checked, the button found first is kept.
  if (next && (DlgCode(next, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    for (HWND h : controls::GroupOf(next))
      if (Usable(h) && (DlgCode(h, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) return h;
  }
  return next;
}

LRESULT DefaultDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null while CreateWindowExA is still running, because Create adds the record only afterwards;
  // hence the tests of info in the cases below.
  DialogInfo* info = Info(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The dialog asks itself, so its own procedure can supply the brush. The fallback is a
      // system colour index plus one, a form FillRect accepts in place of a brush.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) brush = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_3DFACE + 1));
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case WM_ACTIVATE:
      // Losing activation saves the focused control and gaining it restores that control, except
      // when the high word says the window is minimized.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (info && f && IsChild(hwnd, f)) info->focus = f;
      } else if (!HIWORD(wParam)) {
        RestoreFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      // The dialog passes the focus on to a control. If none is usable, RestoreFocus sees that the
      // dialog already has the focus and does not set it again.
      RestoreFocus(hwnd);
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam && info) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) info->focus = f;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      // Closing is only a request: IDCANCEL is posted and the dialog procedure decides what
      // follows. A disabled Cancel button blocks it.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NCDESTROY:
      if (info) {
        // Only a font made for this dialog is deleted, and it must happen before the erase, which
        // frees the record info points to.
        if (info->ownFont && info->font) DeleteObject(info->font);
        Infos().erase(hwnd);
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      if (info) info->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(info ? info->font : nullptr);
    case DM_GETDEFID:
      if (info && info->defId) return static_cast<LRESULT>(MAKELONG(info->defId, DC_HASDEFID));
      return 0;
    case DM_SETDEFID:
      if (info) {
        info->defId = static_cast<WORD>(wParam);
        UpdateDefaultLook(hwnd);
      }
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word means wParam is the control to go to; otherwise wParam gives the
      // direction, nonzero for backwards.
      if (LOWORD(lParam))
        target = reinterpret_cast<HWND>(wParam);
      else
        target = TabTarget(hwnd, ControlOf(hwnd, GetFocus()), wParam != 0);
      if (target && IsChild(hwnd, target)) FocusControl(hwnd, target);
      return 0;
    }
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // -1 tells the list box that the dialog made no choice, so it does its usual action for the
      // key.
      return -1;
    case WM_GETDLGCODE:
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefDlgProcA(hwnd, msg, wParam, lParam); }

}  // namespace

void RegisterDialogClass() {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DialogClassProc;
  // The extra bytes hold the slots for the dialog procedure and its message result, which Create
  // and DefDlgProcA write.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_DIALOG;
  RegisterClassA(&wc);
}

HWND OwnerFor(HWND parent) {
  if (!parent || !IsWindow(parent)) return nullptr;
  // Only a top-level window can own another, so a child window is replaced by its root.
  HWND top = GetAncestor(parent, GA_ROOT);
  return top ? top : parent;
}

SIZE BaseUnits(HFONT font) {
  HWND desk = GetDesktopWindow();
  HDC dc = GetDC(desk);
  HGDIOBJ old = SelectObject(dc, controls::UsedFont(font));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE sz{0, 0};
  GetTextExtentPointA(dc, kLetters, 52, &sz);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(desk, dc);
  // The mean width of the 52 letters, rounded: a text 338 pixels wide gives 338 / 26 = 13, then
  // (13 + 1) / 2 = 7 for a mean of 6.5.
  SIZE units{(sz.cx / 26 + 1) / 2, tm.tmHeight};
  if (units.cx <= 0) units.cx = 6;
  if (units.cy <= 0) units.cy = 13;
  return units;
}

HFONT TemplateFont(const DialogTemplate& t, bool* owned) {
  *owned = false;
  if (t.pointSize == 0 || t.fontName.empty()) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTA lf{};
  // Points become pixels at 96 per inch: 8 points give 8 * 96 / 72, rounded to 11. The minus sign
  // asks for that character height rather than the cell height.
  lf.lfHeight = -Scale(t.pointSize, 96, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  // Longer names are cut to leave room for the closing null character.
  std::size_t n = std::min<std::size_t>(t.fontName.size(), sizeof lf.lfFaceName - 1);
  t.fontName.copy(lf.lfFaceName, n);
  lf.lfFaceName[n] = '\0';
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  *owned = true;
  return f;
}

HWND Create(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
  bool ownFont = false;
  HFONT font = TemplateFont(t, &ownFont);
  SIZE units = BaseUnits(font);
  // A horizontal unit is a quarter of the character width and a vertical one an eighth of its
  // height. With units of 6 by 13, a control of 50 by 14 becomes 75 by 23 pixels.
  auto px = [&](int v, bool horizontal) { return Scale(v, horizontal ? units.cx : units.cy, horizontal ? 4 : 8); };

  // The window is made hidden, so the controls and WM_INITDIALOG are done before RunModal shows
  // it.
  DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (!(style & WS_CHILD)) style |= WS_CLIPSIBLINGS;
  // The template gives the size of the client area, so the frame is added around it. The left and
  // top edges turn negative by the frame's width, and adding them to the position puts the client
  // area, not the frame, at the template's place.
  RECT r{0, 0, px(t.cx, true), px(t.cy, false)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  POINT at{px(t.x, true), px(t.y, false)};
  if (!(t.style & DS_ABSALIGN) && owner) ClientToScreen(owner, &at);
  at.x += r.left;
  at.y += r.top;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (t.style & DS_CENTER) {
    at.x = (sw - width) / 2;
    at.y = (sh - height) / 2;
  }
  // Keep it on the screen.
  at.x = std::max(0, std::min<int>(at.x, sw - width));
  // The outer maximum wins for a dialog taller than the screen: 700 on 600 lines gives -100, then
  // 0, so the title bar stays in view.
  at.y = std::max(0, std::min<int>(at.y, sh - height));

  LPCSTR cls = t.className.empty() ? WC_DIALOG : t.className.c_str();
  HWND hwnd = CreateWindowExA(exStyle, cls, t.caption.c_str(), style, at.x, at.y, width, height, owner, nullptr, instance,
                              reinterpret_cast<LPVOID>(param));
  if (!hwnd) {
    // Until the record exists the font belongs to this function; from then on WM_NCDESTROY deletes
    // it.
    if (ownFont) DeleteObject(font);
    return nullptr;
  }
  DialogInfo& info = Infos()[hwnd];
  info.font = font;
  info.ownFont = ownFont;
  info.units = units;
  // The procedure is attached after creation, so it does not see WM_NCCREATE or WM_CREATE.
  SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.pointSize) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The procedure now receives messages and may destroy the dialog in any of them, so the window
  // is tested after each step that can run it.
  if (!IsWindow(hwnd)) return nullptr;

  for (const DialogItemTemplate& item : t.items) {
    DWORD istyle = item.style | WS_CHILD;
    DWORD iex = item.exStyle | WS_EX_NOPARENTNOTIFY;
    // Bordered fields take the sunken edge of the 3-D look.
    if ((istyle & WS_BORDER) && (SameClass(item.className, "Edit") || SameClass(item.className, "ListBox"))) {
      istyle &= ~static_cast<DWORD>(WS_BORDER);
      iex |= WS_EX_CLIENTEDGE;
    }
    HWND c = CreateWindowExA(iex, item.className.c_str(), item.text.c_str(), istyle,
                             px(item.x, true), px(item.y, false), px(item.cx, true), px(item.cy, false), hwnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
    if (!IsWindow(hwnd)) return nullptr;
    if (!c) {
      if (t.style & DS_NOFAILCREATE) continue;
      // Destroying the dialog also removes its record and its font, through WM_NCDESTROY.
      DestroyWindow(hwnd);
      return nullptr;
    }
    // Controls keep the template's order from the top of the sibling list down.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first control that calls itself a default push button supplies the default id. The
    // record is looked up afresh because the messages above may have removed it.
    if (DialogInfo* in = Info(hwnd); in && !in->defId && (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON)) in->defId = item.id;
  }
  HWND first = FirstTabStop(hwnd);
  LRESULT focusIt = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  // A nonzero answer leaves the focus to the dialog manager; zero means the procedure has set it
  // itself. The control is remembered so that a later activation returns to it.
  if (focusIt && first && IsWindow(first)) {
    FocusControl(hwnd, first);
    if (DialogInfo* in = Info(hwnd); in && IsWindow(first)) in->focus = first;
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

INT_PTR RunModal(HWND hwnd, int filterCode) {
  if (!IsWindow(hwnd)) return -1;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  // An owner that was already disabled, by an outer modal dialog for example, is neither disabled
  // here nor enabled at the end.
  bool ownerDisabled = owner && IsWindowEnabled(owner);
  if (ownerDisabled) EnableWindow(owner, FALSE);
  DialogInfo* info = Info(hwnd);
  // A dialog ended during WM_INITDIALOG is not shown at all; the loop below returns its result at
  // once.
  if (info && !info->ended) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    if (IsWindow(hwnd)) {
      if (!ControlOf(hwnd, GetFocus())) RestoreFocus(hwnd);
      UpdateWindow(hwnd);
    }
  }
  INT_PTR result = -1;
  MSG msg;
  for (;;) {
    // Looked up again on every pass, since a dispatched message may have destroyed the dialog and
    // its record.
    info = Info(hwnd);
    if (!IsWindow(hwnd) || !info) break;
    // Tested before waiting for input, so an ended dialog does not need one more message to
    // return.
    if (info->ended) {
      result = info->result;
      break;
    }
    int r = user::NextModalMessage(&msg, filterCode);
    if (r < 0) break;
    // Zero means there is nothing to dispatch, but the dialog may have ended meanwhile, so the
    // tests above run again.
    if (r == 0) continue;
    if (!IsDialogMessageA(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // The owner is enabled before the dialog goes away; otherwise the system could not activate it
  // and would pick another window.
  if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(hwnd)) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  return result;
}

}  // namespace win32::dialog

namespace win32 {

using dialog::Info;

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  HRSRC res = FindResourceA(instance, templateName, RT_DIALOG);
  if (!res) return -1;
  HGLOBAL data = LoadResource(instance, res);
  const void* bytes = data ? LockResource(data) : nullptr;
  DialogTemplate t;
  // The size of the resource goes along as the limit for the parser; a template that cannot be
  // parsed gives -1, like a missing one.
  if (!bytes || !ParseDialogTemplate(bytes, SizeofResource(instance, res), t)) return -1;
  return DialogBoxIndirectParamA(instance, &t, parent, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param) {
  if (!t) return -1;
  HWND owner = dialog::OwnerFor(parent);
  HWND hwnd = dialog::Create(instance, *t, owner, proc, param);
  if (!hwnd) return -1;
  return dialog::RunModal(hwnd, MSGF_DIALOGBOX);
}

BOOL EndDialog(HWND hwnd, INT_PTR result) {
  dialog::DialogInfo* info = Info(hwnd);
  if (!info) return FALSE;
  // This only marks the record. The window lives on until RunModal's next pass, and a second call
  // before then replaces the result.
  info->ended = true;
  info->result = result;
  return TRUE;
}

LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hwnd)) return 0;
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
  if (proc) {
    // Cleared so that a result left by an earlier message is not taken for the answer to this one.
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hwnd, msg, wParam, lParam);
    if (r) {
      // For these messages the procedure's return value is itself the answer. For others nonzero
      // just means "handled", and the answer is read from DWLP_MSGRESULT.
      switch (msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
          return r;
        default:
          return IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
      }
    }
    // A procedure that destroyed the dialog and answered zero must not lead into default handling
    // of a dead window.
    if (!IsWindow(hwnd)) return 0;
  }
  return dialog::DefaultDialog(hwnd, msg, wParam, lParam);
}

BOOL IsDialogMessageA(HWND dlg, LPMSG msg) {
  if (!dlg || !msg || !IsWindow(dlg)) return FALSE;
  // Messages for other windows are refused, and the caller has to dispatch them.
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  HWND before = GetFocus();
  bool handled = false;
  switch (msg->message) {
    case WM_KEYDOWN: {
      LRESULT code = dialog::DlgCode(msg->hwnd, msg);
      // A control that wants the key gets it by the ordinary dispatch below, because handled stays
      // false.
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          {
            HWND from = dialog::ControlOf(dlg, GetFocus());
            // A negative key state means Shift is held, which makes Tab go backwards.
            HWND next = dialog::TabTarget(dlg, from, GetKeyState(VK_SHIFT) < 0);
            if (next) dialog::FocusControl(dlg, next);
          }
          handled = true;
          break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          {
            HWND from = dialog::ControlOf(dlg, GetFocus());
            bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = from ? GetNextDlgGroupItem(dlg, from, previous) : nullptr;
            if (next && next != from) {
              dialog::FocusControl(dlg, next);
              // Moving to a radio button with the arrows also checks it, by a click.
              if (IsWindow(next) && (dialog::DlgCode(next, nullptr) & DLGC_RADIOBUTTON)) SendMessageA(next, BM_CLICK, 0, 0);
            }
          }
          handled = true;
          break;
        case VK_RETURN:
        case VK_EXECUTE:
          dialog::PressDefault(dlg);
          handled = true;
          break;
        case VK_ESCAPE:
        case VK_CANCEL:
          dialog::PressCancel(dlg);
          handled = true;
          break;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = dialog::DlgCode(msg->hwnd, msg);
      // Letters work as mnemonics without Alt unless the focused control takes characters, as an
      // edit field does. With WM_SYSCHAR the control is not asked.
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      handled = dialog::HandleMnemonic(dlg, static_cast<unsigned char>(msg->wParam));
      break;
    }
    case WM_SYSCHAR:
      handled = dialog::HandleMnemonic(dlg, static_cast<unsigned char>(msg->wParam));
      break;
    default:
      break;
  }
  // Dispatching happens here, so after TRUE the caller must not dispatch the message again.
  if (!handled) {
    TranslateMessage(msg);
    DispatchMessageA(msg);
  }
  // The dispatched message, a mouse click for instance, may have moved the focus without
  // FocusControl; the default-button look then has to catch up.
  if (IsWindow(dlg) && GetFocus() != before) {
    if (dialog::DialogInfo* info = Info(dlg); !info || info->lastFocus != GetFocus()) dialog::UpdateDefaultLook(dlg);
  }
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) return nullptr;
  // Only the low 16 bits of the ids are compared, so asking for -1 finds a control numbered
  // 0xFFFF. Among duplicates the first in sibling order wins.
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (static_cast<int>(GetWindowLongA(h, GWL_ID) & 0xFFFF) == (id & 0xFFFF)) return h;
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  if (!IsWindow(control)) return 0;
  return static_cast<int>(GetWindowLongA(control, GWL_ID));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(dialog, id);
  return h ? SendMessageA(h, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND h = GetDlgItem(dialog, id);
  return h ? SetWindowTextA(h, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) {
    // The buffer is emptied so that the caller can read it as a string even without the control.
    if (text && max > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(h, text, max));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) return FALSE;
  SendMessageA(h, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  return h ? static_cast<UINT>(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = dialog::Controls(dialog);
  if (all.empty()) return nullptr;
  std::size_t n = all.size();
  // n stands for "not found": with a null or foreign control the search begins at the first
  // control, or at the last when going backwards.
  std::size_t at = n;
  for (std::size_t i = 0; i < n; ++i)
    if (all[i] == control) at = i;
  // The last step comes back to the control itself: from index 2 of 4 the order is 3, 0, 1, 2.
  for (std::size_t k = 1; k <= n; ++k) {
    std::size_t i;
    if (at == n)
      i = previous ? n - k : k - 1;
    else
      i = previous ? (at + n - k) % n : (at + k) % n;
    HWND h = all[i];
    if ((controls::StyleOf(h) & WS_TABSTOP) && dialog::Usable(h)) return h;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  // Without a starting control among the dialog's direct children there is no group to walk, so a
  // tab stop is chosen instead.
  if (!control || GetParent(control) != dialog) return GetNextDlgTabItem(dialog, nullptr, previous);
  std::vector<HWND> group = controls::GroupOf(control);
  std::size_t n = group.size(), at = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (group[i] == control) at = i;
  for (std::size_t k = 1; k < n; ++k) {
    // Adding n keeps the unsigned index from going below zero: backwards from 0 in a group of 3 it
    // visits 2, then 1.
    HWND h = group[previous ? (at + n - k) % n : (at + k) % n];
    if (dialog::Usable(h)) return h;
  }
  return control;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  dialog::DialogInfo* info = Info(dialog);
  if (!info || !rect) return FALSE;
  // Uses the units measured when the dialog was made, so the results match the placing of its
  // controls: 4 horizontal units are one character width.
  rect->left = dialog::Scale(rect->left, info->units.cx, 4);
  rect->right = dialog::Scale(rect->right, info->units.cx, 4);
  rect->top = dialog::Scale(rect->top, info->units.cy, 8);
  rect->bottom = dialog::Scale(rect->bottom, info->units.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  SIZE u = dialog::BaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  // The width goes in the low word and the height in the high word, both for the system font and
  // not for that of a particular dialog.
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(u.cx), static_cast<WORD>(u.cy)));
}

}  // namespace win32
