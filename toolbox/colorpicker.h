// Colour Picker: GetColor over the platform's colour dialog, and the conversions
// between RGB and HSL colours.
#pragma once

#include <cstdint>

#include "platform/win32/commdlg.h"
#include "platform/win32/userext.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

// A fraction value / 65536.
using SmallFract = std::uint16_t;
// A 16.16 fixed-point value.
using Fixed = std::int32_t;

// Hue 0 is red; it turns through yellow, green, cyan, blue and magenta as it grows.
struct HSLColor {
  SmallFract hue;
  SmallFract saturation;
  SmallFract lightness;
};

// The colour dialog's 16 custom colours, kept from one confirmed GetColor to the next.
extern win32::COLORREF gCustomColors[16];

// True and the chosen colour, or false and the colour given when cancelled.
bool GetColor(Point where, ConstStr255Param prompt, const RGBColor* in, RGBColor* out);
void RGB2HSL(const RGBColor* rgb, HSLColor* hsl);
void HSL2RGB(const HSLColor* hsl, RGBColor* rgb);
SmallFract Fix2SmallFract(Fixed value);
Fixed SmallFract2Fix(SmallFract value);

// A 16-bit component as 8 bits: c >> 8, rounded up when bit 7 is set below 0xFF00.
std::uint8_t ReduceComponent(std::uint16_t c);
// The colour dialog's hook: records the dialog on the stack and centres it.
win32::UINT_PTR ColorDialogHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
