/*
 * Lets the user pick a colour in the Windows colour dialog and converts colours between RGB and
 * HSL. Toolbox colours have 16 bits per component and the dialog takes 8, so GetColor rounds on
 * the way in and shifts back on the way out. The HSL functions work in fractions of 65536 and pass
 * their results through one clamp.
 */
#include "toolbox/colorpicker.h"

#include <cstring>

#include "platform/checkedcasts.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"

using namespace win32;

COLORREF gCustomColors[16] = {};

namespace {

SmallFract RealToSmallFract(double x) {
  // 1.0 would scale to 65536, one more than 16 bits hold, so it becomes 65535; 0.5 gives 32768.
  double scaled = x * 65536.0;
  if (scaled > 65535.0) scaled = 65535.0;
  if (scaled < 0.0) scaled = 0.0;
  return ClampToInteger<SmallFract>(scaled);
}

}  // namespace

// Rounds to the nearest high byte: 0x1280 gives 0x13. From 0xFF00 up nothing is added, since 0xFF
// would wrap to 0.
std::uint8_t ReduceComponent(std::uint16_t c) {
  std::uint8_t reduced = static_cast<std::uint8_t>(c >> 8);
  if ((c & 0x80) && c < 0xFF00) ++reduced;
  return reduced;
}

UINT_PTR ColorDialogHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    RecordTopDialogWindow(dialog);
    CenterOverFrame(dialog);
    return TRUE;  // the dialog places the focus itself
  }
  return 0;
}

bool GetColor(Point, ConstStr255Param, const RGBColor* in, RGBColor* out) {
  RGBColor given = in ? *in : RGBColor{0, 0, 0};
  // Set before anything can fail, so a cancelled dialog leaves the starting colour in out; a null
  // in counts as black.
  if (out) *out = given;
  // The dialog edits a copy, so custom colours changed before a cancel are not kept.
  COLORREF working[16];
  std::memcpy(working, gCustomColors, sizeof working);
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = CurrentPort();
  cc.rgbResult = RGB(ReduceComponent(given.red), ReduceComponent(given.green), ReduceComponent(given.blue));
  cc.lpCustColors = working;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
  cc.lpfnHook = ColorDialogHook;
  if (!PushSystemDialogLevel(kColorDialogId)) return false;
  BOOL confirmed = ChooseColorA(&cc);
  // Pop before looking at the answer, so that the level is balanced on cancel too.
  PopSystemDialogLevel();
  if (!confirmed) return false;
  // The low byte comes back as zero: full intensity is 0xFF00, not 0xFFFF.
  if (out)
    *out = RGBColor{static_cast<std::uint16_t>(GetRValue(cc.rgbResult) << 8),
                    static_cast<std::uint16_t>(GetGValue(cc.rgbResult) << 8),
                    static_cast<std::uint16_t>(GetBValue(cc.rgbResult) << 8)};
  std::memcpy(gCustomColors, working, sizeof working);
  return true;
}

void RGB2HSL(const RGBColor* rgb, HSLColor* hsl) {
  if (!rgb || !hsl) return;
  *hsl = HSLColor{0, 0, 0};
  double r = rgb->red / 65536.0;
  double g = rgb->green / 65536.0;
  double b = rgb->blue / 65536.0;
  double max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  double min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  double l = (max + min) / 2.0;
  // Stored before the early returns, so black and greys keep hue and saturation 0 with the right
  // lightness.
  hsl->lightness = RealToSmallFract(l);
  if (l <= 0.0) return;
  double d = max - min;
  if (d <= 0.0) return;
  double s = l <= 0.5 ? d / (max + min) : d / (2.0 - max - min);
  double rc = (max - r) / d;
  double gc = (max - g) / d;
  double bc = (max - b) / d;
  // Hue is counted in sixths of the circle, chosen by the largest and smallest component. Pure
  // green has rc 1, so h is 2 and the hue 21845; pure red reaches 6 and is clamped to 65535.
  double h;
  if (max == r)
    h = min == g ? 5.0 + bc : 1.0 - gc;
  else if (max == g)
    h = min == b ? 1.0 + rc : 3.0 - bc;
  else
    h = min == r ? 3.0 + gc : 5.0 - rc;
  hsl->hue = RealToSmallFract(h / 6.0);
  hsl->saturation = RealToSmallFract(s);
}

void HSL2RGB(const HSLColor* hsl, RGBColor* rgb) {
  if (!hsl || !rgb) return;
  *rgb = RGBColor{0, 0, 0};
  double h = hsl->hue / 65536.0;
  double s = hsl->saturation / 65536.0;
  double l = hsl->lightness / 65536.0;
  double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  if (m2 <= 0.0) return;
  // m2 is the largest component and m1 the smallest, averaging to the lightness. Lightness 0.5
  // with saturation 1 gives 1 and 0; saturation 0 makes them equal, a grey.
  double m1 = 2.0 * l - m2;
  double h6 = h * 6.0;
  int sextant = ClampToInteger<int>(h6);
  double f = h6 - sextant;
  double v = f * (m2 - m1);
  double rising = m1 + v;
  double falling = m2 - v;
  double r = 0;
  double g = 0;
  double b = 0;
  switch (sextant) {
    case 0:
      r = m2, g = rising, b = m1;
      break;
    case 1:
      r = falling, g = m2, b = m1;
      break;
    case 2:
      r = m1, g = m2, b = rising;
      break;
    case 3:
      r = m1, g = falling, b = m2;
      break;
    case 4:
      r = rising, g = m1, b = m2;
      break;
    case 5:
      r = m2, g = m1, b = falling;
      break;
    default:
      return;
  }
  *rgb = RGBColor{RealToSmallFract(r), RealToSmallFract(g), RealToSmallFract(b)};
}

// A SmallFract is the fraction half of a Fixed, so 1.0 (65536) does not fit and becomes 65535,
// while 0x8000 stays as it is.
SmallFract Fix2SmallFract(Fixed value) {
  if (value >= 65535) return 65535;
  return static_cast<SmallFract>(value & 0xFFFF);
}

Fixed SmallFract2Fix(SmallFract value) { return static_cast<Fixed>(value); }
