// "Button": push buttons (the default one framed), check boxes and radio buttons (automatic
// ones change their own state), three-state boxes, group boxes and owner-drawn buttons.
#include "platform/win32/controls/common.h"

namespace win32::controls {
namespace {

// Allocated on WM_NCCREATE and deleted on WM_NCDESTROY, so it lives exactly as long as the
// window's non-client part. The button's kind is not kept here but read from the style on each
// message, which is why BM_SETSTYLE needs to change nothing in it.
struct ButtonState {
  // The handle passed with WM_SETFONT. It is stored but not deleted here, so it stays the sender's
  // to free.
  HFONT font = nullptr;
  // Written only by BM_SETCHECK, which first brings the value into range; Click goes through that
  // message too.
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed (BM_SETSTATE, or the mouse or Space holding it)
  bool focused = false;
  bool tracking = false;  // the mouse holds it
  // Set by the first Space press and cleared by its release or by losing the focus, so a release
  // whose press went to another window clicks nothing.
  bool spaceDown = false;
};

// The type is a number in the low bits of the style, not a set of flags, so results must be
// compared with == and never tested with &.
UINT Kind(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheck(UINT kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsRadio(UINT kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsPush(UINT kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON; }

void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The text's box inside the client area, after the check box or radio circle.
RECT TextBox(HWND hwnd, const RECT& client, UINT kind) {
  // 17 is the 13-pixel box plus a gap of 4. A client area from 0 to 100 leaves the text 17 to 100,
  // or 0 to 83 with BS_LEFTTEXT, where the box stands on the right.
  RECT r = client;
  if (IsCheck(kind) || IsRadio(kind)) {
    if (StyleOf(hwnd) & BS_LEFTTEXT)
      r.right -= 17;
    else
      r.left += 17;
  }
  return r;
}

void DrawCheckMark(HDC dc, int x, int y, COLORREF c) {
  // A 7 x 7 tick, two pixels thick.
  static const char* shape[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  // Only the '#' cells are set; the background already filled by DrawCheckBox shows through the
  // others.
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col)
      if (shape[row][col] == '#') SetPixel(dc, x + col, y + row, c);
}

void DrawCheckBox(HDC dc, int x, int y, UINT check, bool pushed, bool enabled) {
  RECT box{x, y, x + 13, y + 13};
  RECT inside = SunkenEdge(dc, box);
  // A pressed or disabled box takes the face colour instead of the window colour, which is the
  // only sign of a press on a check box.
  FillSysColor(dc, inside, (pushed || !enabled) ? COLOR_3DFACE : COLOR_WINDOW);
  // The indeterminate state uses the same tick as the checked one, but in gray. The offset of 3
  // centres it: 3 + 7 + 3 = 13.
  if (check == BST_CHECKED || check == BST_INDETERMINATE) {
    COLORREF c = (check == BST_INDETERMINATE || !enabled) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    DrawCheckMark(dc, x + 3, y + 3, c);
  }
}

// A 12 x 12 circle: outer shadow and light, inner dark shadow and face, a dot when checked.
void DrawRadio(HDC dc, int x, int y, bool checked, bool pushed, bool enabled) {
  static const char* shape[12] = {
      "....ssss....", "..ssddddss..", ".sdd....ddl.", ".sd......fl.", "sd........fl", "sd........fl",
      "sd........fl", "sd........fl", ".sd......fl.", ".sff....ffl.", "..llffffll..", "....llll....",
  };
  COLORREF shadow = GetSysColor(COLOR_3DSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
  COLORREF light = GetSysColor(COLOR_3DHIGHLIGHT), face = GetSysColor(COLOR_3DLIGHT);
  COLORREF fill = (pushed || !enabled) ? GetSysColor(COLOR_3DFACE) : GetSysColor(COLOR_WINDOW);
  for (int row = 0; row < 12; ++row) {
    const char* s = shape[row];
    // The first and last drawn columns of the row bound the inside of the circle, so the dots
    // outside them are left as background.
    int first = -1, last = -1;
    for (int col = 0; col < 12; ++col) {
      COLORREF c;
      switch (s[col]) {
        case 's': c = shadow; break;
        case 'd': c = dark; break;
        case 'l': c = light; break;
        case 'f': c = face; break;
        default: continue;
      }
      SetPixel(dc, x + col, y + row, c);
      if (first < 0) first = col;
      last = col;
    }
    // The inside between the drawn pixels of the row.
    for (int col = first + 1; col < last; ++col)
      if (s[col] == '.' && row > 0 && row < 11) {
        // Each run of dots is filled with one rectangle rather than pixel by pixel. In row 4,
        // columns 0, 1, 10 and 11 are drawn, so the run is 2 to 9 and the rectangle ends at the
        // exclusive edge 10.
        int left = col;
        while (col < last && s[col] == '.') ++col;
        FillColor(dc, RECT{x + left, y + row, x + col, y + row + 1}, fill);
      }
  }
  if (checked) {
    COLORREF dot = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // Two crossed bars, 2 x 4 and 4 x 2, make a 4 x 4 dot without its corners, centred in the
    // circle: 4 + 4 + 4 = 12.
    FillColor(dc, RECT{x + 5, y + 4, x + 7, y + 8}, dot);
    FillColor(dc, RECT{x + 4, y + 5, x + 8, y + 7}, dot);
  }
}

void PaintOwnerDrawn(HWND hwnd, HDC dc, const ButtonState& st) {
  // The button draws nothing itself here; it describes its state and the parent paints into the
  // same DC. Every change, even of the focus alone, is announced as ODA_DRAWENTIRE, so the parent
  // has to draw the whole item each time.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(IdOf(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  if (st.pushed) dis.itemState |= ODS_SELECTED;
  if (st.focused) dis.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  // This must be sent, not posted: the structure is on the stack and the DC is valid only until
  // EndPaint.
  if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, HDC dc, const ButtonState& st) {
  UINT kind = Kind(hwnd);
  DWORD style = StyleOf(hwnd);
  if (kind == BS_OWNERDRAW) {
    PaintOwnerDrawn(hwnd, dc, st);
    return;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  // Selected before anything is measured, because LineHeight and DrawTextA work with the font in
  // the DC. The old one is put back at the end, before the DC is returned.
  HGDIOBJ oldFont = SelectObject(dc, UsedFont(st.font));
  bool enabled = IsWindowEnabled(hwnd) != 0;
  std::string text = TextOf(hwnd);
  if (IsPush(kind)) {
    HBRUSH bk = ParentBrush(hwnd, dc, WM_CTLCOLORBTN);
    FillRect(dc, &client, bk);
    RECT r = client;
    bool isDefault = kind == BS_DEFPUSHBUTTON;
    // The frame of the default button takes one pixel on each side, and face, edge and label all
    // use what remains: a 75 x 23 client area leaves 73 x 21.
    if (isDefault) {
      Bevel(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
      InflateRect(&r, -1, -1);
    }
    FillSysColor(dc, r, COLOR_3DFACE);
    if (st.pushed) {
      Bevel(dc, r, COLOR_3DSHADOW, COLOR_3DSHADOW);
    } else {
      RaisedEdge(dc, r);
    }
    RECT tr = r;
    // Moving the label one pixel right and down, together with the flat shadow edge, makes the
    // button look pressed.
    if (st.pushed) OffsetRect(&tr, 1, 1);
    DrawLabel(dc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled, GetSysColor(COLOR_BTNTEXT));
    if (st.focused) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      FocusRect(dc, f);
    }
  } else if (kind == BS_GROUPBOX) {
    HBRUSH bk = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    int h = LineHeight(dc);
    // The frame starts half a text line down so that the caption sits across its top edge: with a
    // line height of 16 it begins at 8.
    RECT frame{client.left, client.top + h / 2, client.right, client.bottom};
    // Two bevels, one pixel apart and with their colours swapped, form an etched groove. The area
    // inside the frame is not filled.
    Bevel(dc, frame, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    Bevel(dc, RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
    if (!text.empty()) {
      // DT_CALCRECT only measures. A caption 40 pixels wide gets a strip from 8 to 52, filled to
      // interrupt the frame line, and its text starts at 10, which leaves 2 pixels on either side.
      RECT measure{0, 0, 0, 0};
      DrawTextA(dc, text.data(), static_cast<int>(text.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
      RECT tr{client.left + 8, client.top, client.left + 8 + (measure.right - measure.left) + 4, client.top + h};
      FillRect(dc, &tr, bk);
      tr.left += 2;
      DrawLabel(dc, text, tr, DT_LEFT | DT_SINGLELINE, enabled, GetSysColor(COLOR_WINDOWTEXT));
    }
  } else {
    HBRUSH bk = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, bk);
    // Centres the 13-pixel box: in a height of 20 it starts at 3. The radio circle is 12 high and
    // computes its own position below.
    int y = (client.top + client.bottom - 13) / 2;
    int x = (style & BS_LEFTTEXT) ? client.right - 13 : client.left;
    if (IsRadio(kind))
      DrawRadio(dc, x, (client.top + client.bottom - 12) / 2, st.check == BST_CHECKED, st.pushed, enabled);
    else
      DrawCheckBox(dc, x, y, st.check, st.pushed, enabled);
    RECT tr = TextBox(hwnd, client, kind);
    UINT format = DT_VCENTER | DT_SINGLELINE | ((style & BS_LEFTTEXT) ? DT_RIGHT : DT_LEFT);
    if (style & BS_MULTILINE) format = DT_WORDBREAK | DT_VCENTER;
    DrawLabel(dc, text, tr, format, enabled, GetSysColor(COLOR_WINDOWTEXT));
    if (st.focused && !text.empty()) {
      // Measured in a copy, since DT_CALCRECT overwrites the rectangle and tr is still needed. For
      // text 40 x 13 in a box from (17, 0) to (100, 20), the focus frame runs from (16, 2) to (59,
      // 17).
      RECT m = tr;
      DrawTextA(dc, text.data(), static_cast<int>(text.size()), &m, format | DT_CALCRECT);
      int hgt = m.bottom - m.top, wid = m.right - m.left;
      RECT f{tr.left - 1, (tr.top + tr.bottom - hgt) / 2 - 1, tr.left + wid + 2, (tr.top + tr.bottom + hgt) / 2 + 1};
      if (style & BS_LEFTTEXT) f = RECT{tr.right - wid - 2, f.top, tr.right + 1, f.bottom};
      // The frame extends past the text, so for a long label it could leave the client area
      // without this.
      IntersectRect(&f, &f, &client);
      FocusRect(dc, f);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void SetPushed(HWND hwnd, ButtonState* st, bool pushed) {
  // Mouse moves call this continuously while the button is held; without the test each of them
  // would cause a repaint.
  if (st->pushed == pushed) return;
  st->pushed = pushed;
  Repaint(hwnd);
}

// After a click: automatic boxes change their state, then the parent hears BN_CLICKED.
void Click(HWND hwnd) {
  // The check state changes before the notification, so a parent that asks for BM_GETCHECK while
  // handling BN_CLICKED gets the new value. Kinds that are not automatic only notify and leave the
  // change to the parent.
  auto* st = StateOf<ButtonState>(hwnd);
  if (!st) return;
  UINT kind = Kind(hwnd);
  if (kind == BS_AUTOCHECKBOX) {
    SendMessageA(hwnd, BM_SETCHECK, st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (kind == BS_AUTO3STATE) {
    // Goes round the three states: unchecked 0, checked 1, indeterminate 2, then 0 again.
    SendMessageA(hwnd, BM_SETCHECK, (st->check + 1) % 3, 0);
  } else if (kind == BS_AUTORADIOBUTTON) {
    // The other automatic radio buttons of the group go off.
    for (HWND h : GroupOf(hwnd))
      if (h != hwnd && ClassIs(h, "Button") && (StyleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    // The messages sent to the other buttons can run code that destroys this one, hence the test
    // here and again before the notification.
    if (IsWindow(hwnd)) SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  }
  if (IsWindow(hwnd)) Notify(hwnd, BN_CLICKED);
}

// Tells the dialog manager how to treat the button. Owner-drawn buttons reach the last line and
// count as push buttons that are not the default.
LRESULT DlgCode(UINT kind) {
  if (kind == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (IsCheck(kind)) return DLGC_BUTTON;
  return DLGC_BUTTON | (kind == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The casts keep the sign. While the mouse is captured it can be left of or above the button,
  // and -5 arrives as 0xFFFB, which would otherwise read as 65531.
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  return PtInRect(&r, p) != 0;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_NCCREATE has been handled and again after WM_NCDESTROY. The first switch deals
  // with these two, and the second one may rely on the state being there.
  auto* st = StateOf<ButtonState>(hwnd);
  UINT kind = Kind(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetStateOf(hwnd, new ButtonState);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete st;
      // Clearing the pointer sends any later message down the default path instead of to the
      // deleted state.
      SetStateOf(hwnd, nullptr);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!st) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, *st);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the erasing as done, which avoids a flash of background before Paint draws.
      return 1;
    case WM_NCHITTEST:
      // Lets the mouse through to the windows underneath, so controls placed within the frame
      // still get their clicks.
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DlgCode(kind);
    case WM_SETFONT:
      st->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Repaint(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(st->font);
    case WM_SETTEXT: {
      // The default procedure stores the text, so it has to run before the repaint that shows it.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      if (kind == BS_GROUPBOX)
        InvalidateRect(hwnd, nullptr, TRUE);
      else
        Repaint(hwnd);
      return r;
    }
    case WM_ENABLE:
      Repaint(hwnd);
      return 0;
    case BM_GETCHECK:
      return (IsCheck(kind) || IsRadio(kind)) ? static_cast<LRESULT>(st->check) : 0;
    case BM_SETCHECK: {
      if (!IsCheck(kind) && !IsRadio(kind)) return 0;
      UINT check = static_cast<UINT>(wParam);
      // Kinds without a third state turn indeterminate into checked, and values out of range
      // become checked as well: 2 sent to a BS_AUTOCHECKBOX is stored as 1, and so is 5 sent to a
      // three-state box.
      if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE))
        check = check ? BST_CHECKED : BST_UNCHECKED;
      if (check != st->check) {
        st->check = check;
        Repaint(hwnd);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check state fills the low two bits and the flags lie above it: checked with the focus
      // gives 1 | 8 = 9.
      return static_cast<LRESULT>(st->check) | (st->pushed ? BST_PUSHED : 0) | (st->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Changes only the look; no click follows when it is reset.
      SetPushed(hwnd, st, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Only the type bits are taken from wParam; BS_NOTIFY, BS_LEFTTEXT and the window's other
      // styles stay as they were.
      DWORD style = (StyleOf(hwnd) & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (lParam) Repaint(hwnd);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd) && kind != BS_GROUPBOX) Click(hwnd);
      return 0;
    case WM_SETFOCUS:
      st->focused = true;
      Repaint(hwnd);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      st->focused = false;
      // Losing the focus abandons a press begun with Space or the mouse, without a click.
      st->spaceDown = false;
      if (st->tracking) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and
        // that handler must find nothing left to do.
        st->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      st->pushed = false;
      if (IsWindow(hwnd)) Repaint(hwnd);
      if (IsWindow(hwnd) && (StyleOf(hwnd) & BS_NOTIFY)) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Only these kinds report a double click, and only with BS_NOTIFY. For the others the second
      // press counts as an ordinary one, so quick clicking on a check box toggles it each time.
      if ((IsRadio(kind) || kind == BS_OWNERDRAW) && (StyleOf(hwnd) & BS_NOTIFY)) {
        Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus runs the handlers of the window losing the focus, which may destroy this button,
      // so the state is fetched again.
      if (!IsWindow(hwnd) || !(st = StateOf<ButtonState>(hwnd))) return 0;
      // A field that refused its text on losing the focus kept it (its message came and
      // went meanwhile): the press is over, and no capture may outlive it.
      if (GetFocus() != hwnd) return 0;
      SetCapture(hwnd);
      st->tracking = true;
      SetPushed(hwnd, st, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button shows it released and dragging back shows it pressed, while the
      // press itself goes on.
      if (st->tracking) SetPushed(hwnd, st, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (st->tracking) {
        st->tracking = false;
        // Releasing the mouse outside cancels the press. The button is drawn up before Click, and
        // the state is not used after it, because the parent may destroy the button in its
        // handler.
        bool inside = Inside(hwnd, lParam);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (!IsWindow(hwnd) || !(st = StateOf<ButtonState>(hwnd))) return 0;
        SetPushed(hwnd, st, false);
        if (inside) Click(hwnd);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture. If another one takes it, the press ends without
      // a click.
      if (st->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        st->tracking = false;
        SetPushed(hwnd, st, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && kind != BS_GROUPBOX) {
        // Bit 30 is set when the key was already down, so the automatic repeats of a held Space
        // are ignored.
        if (!st->spaceDown && !(lParam & (1 << 30))) {
          st->spaceDown = true;
          SetPushed(hwnd, st, true);
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && st->spaceDown) {
        st->spaceDown = false;
        SetPushed(hwnd, st, false);
        Click(hwnd);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK.
void RegisterButtonClass() { RegisterControlClass("Button", ButtonProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win32::controls
