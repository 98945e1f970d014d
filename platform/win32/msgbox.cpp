// Message boxes: a dialog laid out in code around the text, with the icon and the buttons the
// type asks for.
#include <algorithm>
#include <cstring>

#include "platform/win32/dialog_internal.h"
#include "platform/win32/icons.h"
#include "platform/win32/menus.h"

namespace win32 {
namespace {

// The labels have ids of their own, apart from the button ids, and BoxProc needs the icon's id to
// hand the picture to its control.
constexpr WORD kTextId = 0xFFFF;
constexpr WORD kIconId = 0xFFFE;

// Lives on MessageBoxA's stack. BoxProc receives its address as the creation parameter and keeps
// it in DWLP_USER, so no message may use it once MessageBoxA has returned.
struct BoxData {
  UINT type;
  HICON icon;
  std::vector<int> buttons;
  int defaultButton;
};

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

// The list is never empty, which the clamp in MessageBoxA relies on. Its order is both the
// left-to-right layout and the numbering of the default button; an unknown type gets a lone OK.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

INT_PTR BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<BoxData*>(lParam);
      SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
      if (data->icon) SendDlgItemMessageA(hwnd, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(data->icon), 0);
      if (HWND def = GetDlgItem(hwnd, data->defaultButton)) {
        SendMessageA(hwnd, DM_SETDEFID, static_cast<WPARAM>(data->defaultButton), 0);
        // Returning FALSE tells the dialog manager that the focus is already placed; with TRUE it
        // would choose a control itself and could undo this.
        SetFocus(def);
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND: {
      // Commands can arrive before WM_INITDIALOG has stored the pointer.
      if (!data) return FALSE;
      int id = LOWORD(wParam);
      bool known = std::find(data->buttons.begin(), data->buttons.end(), id) != data->buttons.end();
      if (known) {
        EndDialog(hwnd, id);
        return TRUE;
      }
      // Escape and the close box: Cancel when there is one, OK for a box with only OK.
      if (id == IDCANCEL && data->buttons.size() == 1 && data->buttons[0] == IDOK) {
        EndDialog(hwnd, IDOK);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  BoxData data{type, nullptr, ButtonsOf(type), 0};
  if (LPCSTR icon = IconOf(type)) data.icon = LoadIconA(nullptr, icon);
  // After the shift the default button counts from 0. An index past the end falls back to the last
  // button: MB_YESNO with MB_DEFBUTTON3 gives 2, clamped to 1, which is IDNO.
  std::size_t def = ((type & MB_DEFMASK) >> 8);
  data.defaultButton = data.buttons[std::min(def, data.buttons.size() - 1)];

  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) t.exStyle |= WS_EX_TOPMOST;
  t.pointSize = 8;
  t.fontName = "MS Sans Serif";
  t.caption = caption ? caption : "Error";
  bool ownedFont = false;
  // Takes the template, so the style, point size and font name have to be set first. The text is
  // measured in this font and the dialog units come from it.
  HFONT font = dialog::TemplateFont(t, &ownedFont);
  SIZE units = dialog::BaseUnits(font);
  std::string body = text ? text : "";

  // The text's size in pixels, wrapped at two thirds of the screen.
  HWND desk = GetDesktopWindow();
  HDC dc = GetDC(desk);
  HGDIOBJ old = SelectObject(dc, font);
  int maxWidth = std::max(200, GetSystemMetrics(SM_CXSCREEN) * 2 / 3);
  RECT tr{0, 0, maxWidth, 0};
  // DT_CALCRECT draws nothing and only resizes tr to the text. Empty text skips the call, so the
  // width is zeroed by hand instead of staying at maxWidth.
  if (!body.empty())
    DrawTextA(dc, body.data(), static_cast<int>(body.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  else
    tr.right = 0;
  // The font must be out of the device context before it can be deleted, and it is deleted only
  // when TemplateFont said it is ours.
  SelectObject(dc, old);
  ReleaseDC(desk, dc);
  if (ownedFont) DeleteObject(font);
  // Pixels to dialog units, rounded up so that the text is not cut off. With units.cx of 6, 32
  // pixels give (128 + 5) / 6 = 22, where plain division would give 21.
  auto duX = [&](int px) { return static_cast<SHORT>((px * 4 + units.cx - 1) / units.cx); };
  auto duY = [&](int px) { return static_cast<SHORT>((px * 8 + units.cy - 1) / units.cy); };

  const SHORT margin = 8, buttonW = 50, buttonH = 14, gap = 4;
  SHORT textW = duX(tr.right - tr.left + 2), textH = duY(tr.bottom - tr.top);
  SHORT x = margin, y = margin;
  SHORT iconW = 0, iconH = 0;
  if (data.icon) {
    iconW = duX(32);
    iconH = duY(32);
    DialogItemTemplate icon;
    icon.style = WS_CHILD | WS_VISIBLE | SS_ICON;
    icon.x = margin;
    icon.y = margin;
    icon.cx = iconW;
    icon.cy = iconH;
    icon.id = kIconId;
    icon.className = "Static";
    t.items.push_back(icon);
    x = static_cast<SHORT>(margin + iconW + margin);
    // Text shorter than the icon is centred beside it: with iconH 20 and textH 8, y becomes 8 + 6
    // = 14. Taller text stays at the top margin.
    if (textH < iconH) y = static_cast<SHORT>(margin + (iconH - textH) / 2);
  }
  DialogItemTemplate label;
  // SS_NOPREFIX matches the DT_NOPREFIX used for measuring, so an ampersand is shown as it is and
  // the measured width holds.
  label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.x = x;
  label.y = y;
  label.cx = textW;
  label.cy = textH;
  label.id = kTextId;
  label.className = "Static";
  label.text = body;
  t.items.push_back(label);

  SHORT count = static_cast<SHORT>(data.buttons.size());
  // Three buttons take 3 * 50 + 2 * 4 = 158 units, so the box is then at least 174 wide however
  // short the text is.
  SHORT buttonsW = static_cast<SHORT>(count * buttonW + (count - 1) * gap);
  SHORT contentW = std::max<SHORT>(static_cast<SHORT>(x + textW), static_cast<SHORT>(margin + iconW));
  t.cx = static_cast<SHORT>(std::max<int>(contentW + margin, buttonsW + 2 * margin));
  // Below whichever reaches lower, the text or the icon.
  SHORT buttonsY = static_cast<SHORT>(std::max<int>(y + textH, margin + iconH) + margin + 2);
  SHORT bx = static_cast<SHORT>((t.cx - buttonsW) / 2);
  for (std::size_t i = 0; i < data.buttons.size(); ++i) {
    DialogItemTemplate b;
    int id = data.buttons[i];
    // WS_GROUP on the first button alone makes the row one group, within which the arrow keys
    // move.
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == data.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
              (i == 0 ? WS_GROUP : 0);
    b.x = static_cast<SHORT>(bx + static_cast<SHORT>(i) * (buttonW + gap));
    b.y = buttonsY;
    b.cx = buttonW;
    b.cy = buttonH;
    b.id = static_cast<WORD>(id);
    b.className = "Button";
    b.text = ButtonText(id);
    t.items.push_back(b);
  }
  t.cy = static_cast<SHORT>(buttonsY + buttonH + margin - 1);

  if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
  HWND hwnd = dialog::Create(nullptr, t, dialog::OwnerFor(owner), BoxProc, reinterpret_cast<LPARAM>(&data));
  if (!hwnd) return 0;
  // Must agree with the rule for IDCANCEL in BoxProc. Yes/No and Abort/Retry/Ignore boxes ignore
  // that command, so their close item is greyed to show that a button has to be chosen.
  bool cancelable = std::find(data.buttons.begin(), data.buttons.end(), IDCANCEL) != data.buttons.end() ||
                    (data.buttons.size() == 1 && data.buttons[0] == IDOK);
  if (!cancelable) {
    if (HMENU sys = GetSystemMenu(hwnd, FALSE)) EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }
  INT_PTR r = dialog::RunModal(hwnd, MSGF_MESSAGEBOX);
  // A negative result from the modal loop becomes 0, the same answer as when the window could not
  // be created.
  return r < 0 ? 0 : static_cast<int>(r);
}

}  // namespace win32
