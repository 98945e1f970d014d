// The colour chooser: 48 basic colours, 16 custom ones, and when opened fully a hue and
// saturation field, a lightness bar and the values in HSL (0 to 240) and RGB (0 to 255).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/checkedcasts.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/controls/common.h"
#include "platform/win32/dialog_internal.h"

namespace win32 {
namespace {

constexpr COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),   RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Layout in dialog units.
constexpr RECT kBasicArea{4, 14, 144, 100};
constexpr RECT kCustomArea{4, 116, 144, 144};
constexpr RECT kRainbowArea{152, 4, 270, 120};
constexpr RECT kLumArea{278, 4, 286, 120};
constexpr RECT kLumMarks{286, 0, 294, 124};
constexpr RECT kSampleArea{152, 124, 192, 150};
// The dialog opens kNarrow wide and Widen takes it to kWide; the height is the same in both
// states.
constexpr SHORT kNarrow = 148, kWide = 300, kHeight = 184;

// Hue is a circle of 240 steps, so 240 would be 0 again and the top value is 239. Saturation and
// lightness include both of their ends.
constexpr int kHueMax = 239, kSatMax = 240, kLumMax = 240;

// A colour on the dialog's integer scales. The default is black with hue 160, the hue ToHsl gives
// to greys.
struct Hsl {
  int h = 160, s = 0, l = 0;
};

// Lightness is the mean of the largest and smallest channel, saturation their distance relative to
// the most that lightness allows, and hue the position between the channels. RGB(255, 128, 64)
// gives l = 0.625, s = 1 and h = 0.056, which become 150, 240 and 13.
Hsl ToHsl(COLORREF c) {
  double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl out;
  double l = (mx + mn) / 2;
  out.l = static_cast<int>(RoundToInteger<long>(l * kLumMax));
  // Equal channels have no hue, and the divisions by d below would divide by zero.
  if (mx == mn) {
    out.h = 160;
    out.s = 0;
    return out;
  }
  double d = mx - mn;
  double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  double h;
  if (mx == r)
    h = (g - b) / d;
  else if (mx == g)
    h = 2 + (b - r) / d;
  else
    h = 4 + (r - g) / d;
  h /= 6;
  if (h < 0) h += 1;
  // A hue just under a full turn rounds up to 240, and the remainder brings it back to 0. RGB(255,
  // 0, 1) gives 239.84 and so ends as hue 0.
  out.h = static_cast<int>(RoundToInteger<long>(h * (kHueMax + 1))) % (kHueMax + 1);
  out.s = static_cast<int>(RoundToInteger<long>(s * kSatMax));
  return out;
}

// One channel as a function of hue: it climbs from m1 to m2 over the first sixth of the circle,
// stays at m2 up to the half, falls back until two thirds and rests at m1. ToRgb passes hues
// shifted by a third either way, hence the wrap at both ends.
double HueToChannel(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

// The inverse of ToHsl, up to rounding. Hue 0, saturation 240 and lightness 120 give m2 = 1 and m1
// = 0; red is read at 1/3 and gets 255, green at 0 and blue at 2/3 get 0.
COLORREF ToRgb(const Hsl& c) {
  double h = static_cast<double>(c.h) / (kHueMax + 1), s = static_cast<double>(c.s) / kSatMax, l = static_cast<double>(c.l) / kLumMax;
  auto to8 = [](double v) { return static_cast<BYTE>(std::clamp<long>(RoundToInteger<long>(v * 255), 0, 255)); };
  if (s <= 0) return RGB(to8(l), to8(l), to8(l));
  // m2 is the highest channel level and m1 the lowest; their mean is the lightness.
  double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double m1 = 2 * l - m2;
  return RGB(to8(HueToChannel(m1, m2, h + 1.0 / 3)), to8(HueToChannel(m1, m2, h)), to8(HueToChannel(m1, m2, h - 1.0 / 3)));
}

// The state of one open chooser. It lives in ChooseColorA's frame and ColorProc finds it again by
// window handle.
struct ColorDialog {
  CHOOSECOLORA* cc = nullptr;
  COLORREF current = 0;
  // A working copy that goes back to the caller's array on OK, so a cancelled dialog leaves that
  // array as it was.
  COLORREF custom[16]{};
  Hsl hsl;
  // Index of the framed swatch, -1 for none. At most one of basicSel and customSel is set.
  int basicSel = -1;
  int customSel = -1;
  // The custom slot the next COLOR_ADD fills. A click on a custom swatch moves it there.
  int addSlot = 0;
  bool wide = false;
  // Set while the code itself writes the number fields, so that their EN_CHANGE is not taken for
  // typing.
  bool updating = false;
  bool tracking = false;
  int trackArea = 0;  // 1 the hue and saturation field, 2 the lightness bar
  // Owned by the dialog: made by the first paint in the wide state and deleted on WM_NCDESTROY.
  HBITMAP rainbow = nullptr;
  bool result = false;
};

// Allocated once and not deleted, so no destructor runs for it at program exit.
dialog::DialogStates<ColorDialog>& Dialogs() {
  static auto* m = new dialog::DialogStates<ColorDialog>;
  return *m;
}

// MapDialogRect converts in place, so the rectangle is taken by value and the layout constants
// stay in dialog units.
RECT Px(HWND dlg, RECT r) {
  MapDialogRect(dlg, &r);
  return r;
}

// Multiplying before dividing spreads the leftover pixels and lets neighbours share an edge. An
// area 283 wide in 8 columns has cells at 0 to 35, 35 to 70 and finally 247 to 283. Painting and
// hit testing both use this function and must go on agreeing.
RECT Cell(const RECT& area, int columns, int rows, int index) {
  int col = index % columns, row = index / columns;
  int w = area.right - area.left, h = area.bottom - area.top;
  return RECT{area.left + w * col / columns, area.top + h * row / rows, area.left + w * (col + 1) / columns,
              area.top + h * (row + 1) / rows};
}

void DrawSwatches(HDC dc, const RECT& area, int columns, int rows, const COLORREF* colors, int selected) {
  for (int i = 0; i < columns * rows; ++i) {
    RECT c = Cell(area, columns, rows, i);
    // The two pixels left free around the swatch hold the selection frame drawn at the edge of the
    // cell.
    RECT sw{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2};
    controls::Bevel(dc, sw, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    controls::Bevel(dc, RECT{sw.left + 1, sw.top + 1, sw.right - 1, sw.bottom - 1}, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    controls::FillColor(dc, RECT{sw.left + 2, sw.top + 2, sw.right - 2, sw.bottom - 2}, colors[i]);
    if (i == selected) controls::Bevel(dc, RECT{c.left, c.top, c.right, c.bottom}, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT);
  }
}

// The hue and saturation field, made once per size: hue across, saturation falling downwards.
HBITMAP MakeRainbow(HDC dc, int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height makes the rows run from the top down, so that y = 0 is the top row and has
  // full saturation.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Without pixel memory there is nothing to fill. Paint copes with a null bitmap and asks for one
  // again at the next paint.
  if (!bmp || !bits) return bmp;
  auto* px = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Dividing by the size less one puts both ends of each scale on the outermost pixels;
      // std::max avoids a zero divisor when a side is one pixel. Lightness is fixed at 120, where
      // the colours are purest.
      Hsl c{x * kHueMax / std::max(1, w - 1), kSatMax - y * kSatMax / std::max(1, h - 1), kLumMax / 2};
      COLORREF rgb = ToRgb(c);
      // A 32-bit BI_RGB pixel has red in bits 16 to 23 and blue lowest, the reverse of a COLORREF,
      // so the channels are repacked. Rows of 32-bit pixels need no padding.
      px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          (static_cast<std::uint32_t>(GetRValue(rgb)) << 16) | (static_cast<std::uint32_t>(GetGValue(rgb)) << 8) | GetBValue(rgb);
    }
  GdiFlush();
  return bmp;
}

void Paint(HWND dlg, HDC dc, ColorDialog& cd) {
  DrawSwatches(dc, Px(dlg, kBasicArea), 8, 6, kBasic, cd.basicSel);
  DrawSwatches(dc, Px(dlg, kCustomArea), 8, 2, cd.custom, cd.customSel);
  if (!cd.wide) return;
  RECT rb = Px(dlg, kRainbowArea);
  RECT inner{rb.left + 2, rb.top + 2, rb.right - 2, rb.bottom - 2};
  controls::SunkenEdge(dc, rb);
  int iw = inner.right - inner.left, ih = inner.bottom - inner.top;
  if (!cd.rainbow) cd.rainbow = MakeRainbow(dc, iw, ih);
  if (cd.rainbow) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, cd.rainbow);
    BitBlt(dc, inner.left, inner.top, iw, ih, mem, 0, 0, SRCCOPY);
    // A bitmap must not stay selected in a device context if it is to be deleted later, so the old
    // one goes back before the context is dropped.
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  // The cross hair at the chosen hue and saturation.
  int cx = inner.left + cd.hsl.h * (iw - 1) / kHueMax;
  // Saturation runs downwards from 240 to 0, the reverse of the sum in Track. With ih = 101, a
  // saturation of 60 lands 180 * 100 / 240 = 75 rows below the top.
  int cy = inner.top + (kSatMax - cd.hsl.s) * (ih - 1) / kSatMax;
  // Near the border the arms would reach over the sunken edge; the clip holds them inside and
  // RestoreDC lifts it again.
  SaveDC(dc);
  IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  // Four separate arms leave a gap of five pixels in the middle, so the chosen colour itself stays
  // visible.
  controls::FillColor(dc, RECT{cx - 7, cy - 1, cx - 2, cy + 2}, 0);
  controls::FillColor(dc, RECT{cx + 3, cy - 1, cx + 8, cy + 2}, 0);
  controls::FillColor(dc, RECT{cx - 1, cy - 7, cx + 2, cy - 2}, 0);
  controls::FillColor(dc, RECT{cx - 1, cy + 3, cx + 2, cy + 8}, 0);
  RestoreDC(dc, -1);
  // The lightness bar and its mark.
  RECT lb = Px(dlg, kLumArea);
  RECT lin = controls::SunkenEdge(dc, lb);
  int lh = lin.bottom - lin.top;
  for (int y = 0; y < lh; ++y) {
    // Each row shows the current hue and saturation at its own lightness, 240 at the top and 0 at
    // the bottom, so the bar has to be redrawn when either of them changes.
    Hsl c{cd.hsl.h, cd.hsl.s, kLumMax - y * kLumMax / std::max(1, lh - 1)};
    controls::FillColor(dc, RECT{lin.left, lin.top + y, lin.right, lin.top + y + 1}, ToRgb(c));
  }
  RECT marks = Px(dlg, kLumMarks);
  // The mark moves with the lightness, so its column is cleared before it is drawn anew.
  controls::FillSysColor(dc, marks, COLOR_3DFACE);
  int my = lin.top + (kLumMax - cd.hsl.l) * (lh - 1) / kLumMax;
  // Five columns, 1, 3, 5, 7 and 9 pixels high, form a triangle whose tip points at the bar.
  for (int k = 0; k < 5; ++k) controls::FillColor(dc, RECT{marks.left + 1 + k, my - k, marks.left + 2 + k, my + k + 1}, 0);
  RECT sample = Px(dlg, kSampleArea);
  RECT sin = controls::SunkenEdge(dc, sample);
  controls::FillColor(dc, sin, cd.current);
}

void Invalidate(HWND dlg, const ColorDialog& cd) {
  RECT r = Px(dlg, kBasicArea);
  InvalidateRect(dlg, &r, FALSE);
  r = Px(dlg, kCustomArea);
  InvalidateRect(dlg, &r, FALSE);
  if (!cd.wide) return;
  for (RECT area : {kRainbowArea, kLumArea, kLumMarks, kSampleArea}) {
    r = Px(dlg, area);
    InvalidateRect(dlg, &r, FALSE);
  }
}

void SetNumber(HWND dlg, int id, int value) { SetDlgItemTextA(dlg, id, std::to_string(value).c_str()); }

// An empty field reads as 0 and larger values are cut to max: 300 in the red field counts as 255.
int Number(HWND dlg, int id, int max) {
  char buf[16];
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return std::clamp(std::atoi(buf), 0, max);
}

// Shows the current colour everywhere; `fromHsl` keeps the HSL values as they are.
void Update(HWND dlg, ColorDialog& cd, bool fromHsl) {
  if (!fromHsl) cd.hsl = ToHsl(cd.current);
  // SetNumber makes the edit fields report EN_CHANGE. Without the flag ColorProc would read
  // half-updated fields back and replace the current colour.
  cd.updating = true;
  SetNumber(dlg, COLOR_HUE, cd.hsl.h);
  SetNumber(dlg, COLOR_SAT, cd.hsl.s);
  SetNumber(dlg, COLOR_LUM, cd.hsl.l);
  SetNumber(dlg, COLOR_RED, GetRValue(cd.current));
  SetNumber(dlg, COLOR_GREEN, GetGValue(cd.current));
  SetNumber(dlg, COLOR_BLUE, GetBValue(cd.current));
  cd.updating = false;
  Invalidate(dlg, cd);
}

void Choose(HWND dlg, ColorDialog& cd, COLORREF c, int basic, int custom) {
  cd.current = c;
  cd.basicSel = basic;
  cd.customSel = custom;
  Update(dlg, cd, false);
}

// Opens the right-hand part. There is no way back to the narrow state, and a second call does
// nothing.
void Widen(HWND dlg, ColorDialog& cd) {
  if (cd.wide) return;
  cd.wide = true;
  RECT r{0, 0, kWide, kHeight};
  MapDialogRect(dlg, &r);
  RECT wr, cr;
  GetWindowRect(dlg, &wr);
  GetClientRect(dlg, &cr);
  // The width of the window's frame, added because SetWindowPos takes the outer size while kWide
  // measures the client area.
  int extraW = (wr.right - wr.left) - cr.right;
  SetWindowPos(dlg, nullptr, 0, 0, r.right + extraW, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The children are collected first, so the walk along the siblings is over before any of them is
  // changed.
  std::vector<HWND> children;
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
  // Shown in place, so that the tab order stays.
  for (HWND h : children)
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (HWND mix = GetDlgItem(dlg, COLOR_MIX)) EnableWindow(mix, FALSE);
  InvalidateRect(dlg, nullptr, TRUE);
}

// Picks from the point (client pixels) in the field (1) or the bar (2).
void Track(HWND dlg, ColorDialog& cd, POINT p) {
  if (cd.trackArea == 1) {
    RECT rb = Px(dlg, kRainbowArea);
    RECT inner{rb.left + 2, rb.top + 2, rb.right - 2, rb.bottom - 2};
    // The index of the last column and row, at least 1 because both are divisors below.
    int iw = std::max(1, static_cast<int>(inner.right - inner.left - 1)), ih = std::max(1, static_cast<int>(inner.bottom - inner.top - 1));
    // With the mouse captured the point can lie outside the field; clamping then picks the nearest
    // edge.
    int x = std::clamp(static_cast<int>(p.x - inner.left), 0, iw), y = std::clamp(static_cast<int>(p.y - inner.top), 0, ih);
    cd.hsl.h = x * kHueMax / iw;
    cd.hsl.s = kSatMax - y * kSatMax / ih;
    // At lightness 0 or 240 every hue looks black or white and a pick would show no effect, so the
    // lightness goes to the middle.
    if (cd.hsl.l == 0 || cd.hsl.l == kLumMax) cd.hsl.l = kLumMax / 2;
  } else {
    RECT lb = Px(dlg, kLumArea);
    // Two pixels of edge on either side, and one more to get the index of the last row.
    int top = lb.top + 2, h = std::max(1, static_cast<int>(lb.bottom - lb.top - 5));
    int y = std::clamp(static_cast<int>(p.y - top), 0, h);
    cd.hsl.l = kLumMax - y * kLumMax / h;
  }
  cd.current = ToRgb(cd.hsl);
  cd.basicSel = cd.customSel = -1;
  // The HSL values are kept because deriving them again from the rounded RGB could shift them: at
  // saturation 0 the hue would jump to 160 and the cross hair with it.
  Update(dlg, cd, true);
}

// Setup and teardown are handled ahead of the hook call; for the other messages the hook goes
// first, and a nonzero answer from it ends the handling here.
INT_PTR ColorProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  ColorDialog* cd = Dialogs().For(dlg, msg, lParam);
  if (!cd) return FALSE;
  CHOOSECOLORA* cc = cd->cc;
  LPCCHOOKPROC hook = (cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr;
  if (msg == WM_INITDIALOG) {
    if (cc->Flags & CC_PREVENTFULLOPEN)
      if (HWND mix = GetDlgItem(dlg, COLOR_MIX)) EnableWindow(mix, FALSE);
    if (cc->Flags & CC_FULLOPEN) Widen(dlg, *cd);
    int basic = -1, custom = -1;
    // The first match wins and basic colours go before custom ones. RGB(64, 0, 64) stands at 38
    // and 46, so opening with it frames swatch 38.
    for (int i = 0; i < 48 && basic < 0; ++i)
      if (kBasic[i] == cd->current) basic = i;
    for (int i = 0; i < 16 && basic < 0 && custom < 0; ++i)
      if (cd->custom[i] == cd->current) custom = i;
    Choose(dlg, *cd, cd->current, basic, custom);
    // For this message the hook gets the caller's CHOOSECOLORA in lParam, and its answer replaces
    // the TRUE that lets the dialog set the focus.
    if (hook) return static_cast<INT_PTR>(hook(dlg, msg, wParam, reinterpret_cast<LPARAM>(cc)));
    return TRUE;
  }
  if (msg == WM_NCDESTROY) {
    if (cd->rainbow) DeleteObject(cd->rainbow);
    cd->rainbow = nullptr;
    Dialogs().Forget(dlg);
    if (hook) hook(dlg, msg, wParam, lParam);
    return FALSE;
  }
  if (hook && hook(dlg, msg, wParam, lParam)) return TRUE;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dlg, &ps);
      if (dc) Paint(dlg, dc, *cd);
      EndPaint(dlg, &ps);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The cast to SHORT keeps the sign: 0xFFFF means -1, not 65535.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT area = Px(dlg, kBasicArea);
      if (PtInRect(&area, p)) {
        // PtInRect leaves out the right and bottom edges and the cells share theirs, so a point in
        // the area hits exactly one cell.
        for (int i = 0; i < 48; ++i) {
          RECT c = Cell(area, 8, 6, i);
          if (PtInRect(&c, p)) Choose(dlg, *cd, kBasic[i], i, -1);
        }
        return TRUE;
      }
      area = Px(dlg, kCustomArea);
      if (PtInRect(&area, p)) {
        for (int i = 0; i < 16; ++i) {
          RECT c = Cell(area, 8, 2, i);
          if (PtInRect(&c, p)) {
            cd->addSlot = i;
            Choose(dlg, *cd, cd->custom[i], -1, i);
          }
        }
        return TRUE;
      }
      if (!cd->wide) return FALSE;
      RECT rb = Px(dlg, kRainbowArea), lb = Px(dlg, kLumArea), marks = Px(dlg, kLumMarks);
      // The column with the mark counts as part of the bar, so the mark itself can be dragged.
      UnionRect(&lb, &lb, &marks);
      cd->trackArea = PtInRect(&rb, p) ? 1 : PtInRect(&lb, p) ? 2 : 0;
      if (!cd->trackArea) return FALSE;
      cd->tracking = true;
      // Capture brings the moves and the button's release here even when the pointer leaves the
      // window.
      SetCapture(dlg);
      Track(dlg, *cd, p);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      // A move without the button held is ignored, which covers a release that did not arrive
      // here.
      if (cd->tracking && (wParam & MK_LBUTTON))
        Track(dlg, *cd, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return TRUE;
    case WM_LBUTTONUP:
      if (cd->tracking) {
        cd->tracking = false;
        if (GetCapture() == dlg) ReleaseCapture();
      }
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      WORD code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          // The caller's structure is written here and nowhere else in the dialog.
          cc->rgbResult = cd->current;
          if (cc->lpCustColors) std::copy(std::begin(cd->custom), std::end(cd->custom), cc->lpCustColors);
          cd->result = true;
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        case COLOR_MIX:
          Widen(dlg, *cd);
          // Widen has just disabled the button that was pressed, so the focus moves on to the
          // first number field.
          if (HWND hue = GetDlgItem(dlg, COLOR_HUE)) SetFocus(hue);
          return TRUE;
        case COLOR_ADD:
          // Stores the colour, frames its slot and moves on to the next; after slot 15 comes slot
          // 0 and earlier colours are overwritten.
          cd->custom[cd->addSlot] = cd->current;
          cd->customSel = cd->addSlot;
          cd->basicSel = -1;
          cd->addSlot = (cd->addSlot + 1) % 16;
          Invalidate(dlg, *cd);
          return TRUE;
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
          if (code == EN_CHANGE && !cd->updating) {
            // All three fields are read again, whichever changed. Only the HSL fields are
            // rewritten, so the text and caret of the field being typed in are left alone.
            cd->current = RGB(Number(dlg, COLOR_RED, 255), Number(dlg, COLOR_GREEN, 255), Number(dlg, COLOR_BLUE, 255));
            cd->hsl = ToHsl(cd->current);
            cd->basicSel = cd->customSel = -1;
            cd->updating = true;
            SetNumber(dlg, COLOR_HUE, cd->hsl.h);
            SetNumber(dlg, COLOR_SAT, cd->hsl.s);
            SetNumber(dlg, COLOR_LUM, cd->hsl.l);
            cd->updating = false;
            Invalidate(dlg, *cd);
          }
          return TRUE;
        case COLOR_HUE:
        case COLOR_SAT:
        case COLOR_LUM:
          if (code == EN_CHANGE && !cd->updating) {
            // The typed values are kept as the HSL state and not derived back from RGB, as
            // rounding there could change them under the user's hands.
            cd->hsl = Hsl{Number(dlg, COLOR_HUE, kHueMax), Number(dlg, COLOR_SAT, kSatMax), Number(dlg, COLOR_LUM, kLumMax)};
            cd->current = ToRgb(cd->hsl);
            cd->basicSel = cd->customSel = -1;
            cd->updating = true;
            SetNumber(dlg, COLOR_RED, GetRValue(cd->current));
            SetNumber(dlg, COLOR_GREEN, GetGValue(cd->current));
            SetNumber(dlg, COLOR_BLUE, GetBValue(cd->current));
            cd->updating = false;
            Invalidate(dlg, *cd);
          }
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// Adds WS_CHILD but not WS_VISIBLE. Items made without the latter stay hidden until Widen shows
// them.
DialogItemTemplate Item(const char* cls, const char* text, int id, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
  DialogItemTemplate it;
  it.className = cls;
  it.text = text;
  it.id = static_cast<WORD>(id);
  it.style = WS_CHILD | style;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  return it;
}

DialogTemplate Layout() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.x = 20;
  t.y = 20;
  t.cx = kNarrow;
  t.cy = kHeight;
  t.pointSize = 8;
  t.fontName = "MS Sans Serif";
  t.caption = "Color";
  const DWORD on = WS_VISIBLE;
  const DWORD number = ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP;
  // The order of the items is the tab order, and a label's mnemonic passes the focus to the
  // control after it, so each label has to stand directly before its field.
  t.items = {
      Item("Static", "&Basic colors:", -1, on | SS_LEFT, 4, 4, 140, 9),
      Item("Static", "&Custom colors:", -1, on | SS_LEFT, 4, 106, 140, 9),
      Item("Button", "&Define Custom Colors >>", COLOR_MIX, on | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 150, 140, 14),
      Item("Button", "OK", IDOK, on | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 166, 44, 14),
      Item("Button", "Cancel", IDCANCEL, on | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 52, 166, 44, 14),
      Item("Static", "Color|Sol&id", 0x2001, SS_CENTER, 152, 152, 40, 9),
      Item("Static", "Hu&e:", 0x2002, SS_RIGHT, 194, 126, 20, 9),
      Item("Edit", "", COLOR_HUE, number | WS_GROUP, 216, 124, 20, 12),
      Item("Static", "&Sat:", 0x2003, SS_RIGHT, 194, 140, 20, 9),
      Item("Edit", "", COLOR_SAT, number, 216, 138, 20, 12),
      Item("Static", "&Lum:", 0x2004, SS_RIGHT, 194, 154, 20, 9),
      Item("Edit", "", COLOR_LUM, number, 216, 152, 20, 12),
      Item("Static", "&Red:", 0x2005, SS_RIGHT, 240, 126, 30, 9),
      Item("Edit", "", COLOR_RED, number, 272, 124, 20, 12),
      Item("Static", "&Green:", 0x2006, SS_RIGHT, 240, 140, 30, 9),
      Item("Edit", "", COLOR_GREEN, number, 272, 138, 20, 12),
      Item("Static", "Bl&ue:", 0x2007, SS_RIGHT, 240, 154, 30, 9),
      Item("Edit", "", COLOR_BLUE, number, 272, 152, 20, 12),
      Item("Button", "&Add to Custom Colors", COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 152, 166, 140, 14),
  };
  return t;
}

}  // namespace

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
  if (!cc || cc->lStructSize < sizeof(CHOOSECOLORA)) return FALSE;
  ColorDialog cd;
  cd.cc = cc;
  // The top byte is cleared because the swatches are compared as whole values and theirs is 0.
  // Without CC_RGBINIT the dialog starts at black.
  cd.current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0x00FFFFFF) : 0;
  if (cc->lpCustColors) std::copy(cc->lpCustColors, cc->lpCustColors + 16, cd.custom);
  // The dialog works on cd by address, so this frame has to outlive the modal loop below.
  HWND dlg = dialog::Create(nullptr, Layout(), dialog::OwnerFor(cc->hwndOwner), ColorProc, reinterpret_cast<LPARAM>(&cd));
  if (!dlg) return FALSE;
  dialog::RunModal(dlg, MSGF_DIALOGBOX);
  // Only IDOK sets result, so closing the dialog in another way counts as a cancel.
  return cd.result ? TRUE : FALSE;
}

}  // namespace win32
