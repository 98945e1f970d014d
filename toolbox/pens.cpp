/*
 * Carries out Macintosh pen, colour, pattern, text and cursor calls on the GDI context of a port.
 * State sits in two places: the objects selected into the context, which do the drawing, and the
 * port's pen and GDI records, reached through a PortLock. The records let ShowPen rebuild the pen
 * and fill that HidePen took out, so a call that changes the pen or fill updates both. Replaced
 * pens, fonts and fills are deleted as they leave the context, except a pattern brush, which the
 * port's record owns until another replaces it.
 */
#include "toolbox/pens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/user.h"
#include "toolbox/dibs.h"
#include "toolbox/fonts.h"
#include "toolbox/pictures.h"
#include "toolbox/qdprivate.h"
#include "toolbox/resources.h"

namespace {

using win32::COLORREF;
using win32::HBRUSH;
using win32::HDC;
using win32::HPEN;
using win32::LOGFONTA;

// A single slot: a second SaveCurrentFont before the restore overwrites the first.
win32::LOGFONTA gSavedFont{};

struct Grey {
  int stock;
  COLORREF color;
};

// The solid grey a standard pattern stands for, or -1.
int StandardPatternIndex(const Pattern& p) {
  // The order must match kGreys, which PenPat indexes with the result: gray is third here, so
  // index 2 gives GRAY_BRUSH and the 0x80 grey.
  const Pattern* standard[] = {&qd.black, &qd.ltGray, &qd.gray, &qd.dkGray, &qd.white};
  for (int i = 0; i < 5; ++i)
    if (std::memcmp(p.pat, standard[i]->pat, 8) == 0) return i;
  return -1;
}

constexpr Grey kGreys[] = {
    {win32::BLACK_BRUSH, win32::RGB(0, 0, 0)},       {win32::LTGRAY_BRUSH, win32::RGB(0xC0, 0xC0, 0xC0)},
    {win32::GRAY_BRUSH, win32::RGB(0x80, 0x80, 0x80)}, {win32::DKGRAY_BRUSH, win32::RGB(0x40, 0x40, 0x40)},
    {win32::WHITE_BRUSH, win32::RGB(0xFF, 0xFF, 0xFF)},
};

// GetObject answers the number of bytes it wrote, and anything but a whole LOGPEN counts as
// failure. Without a context the struct is not touched, so defaults the caller put there stand.
// ReadFill and ReadFont work the same way.
bool ReadPen(HDC dc, win32::LOGPEN* pen) {
  return dc && win32::GetObjectA(win32::GetCurrentObject(dc, win32::OBJ_PEN), sizeof *pen, pen) ==
                   static_cast<int>(sizeof *pen);
}

bool ReadFill(HDC dc, win32::LOGBRUSH* brush) {
  return dc && win32::GetObjectA(win32::GetCurrentObject(dc, win32::OBJ_BRUSH), sizeof *brush, brush) ==
                   static_cast<int>(sizeof *brush);
}

bool ReadFont(HDC dc, LOGFONTA* font) {
  return dc && win32::GetObjectA(win32::GetCurrentObject(dc, win32::OBJ_FONT), sizeof *font, font) ==
                   static_cast<int>(sizeof *font);
}

// Selects a new pen, disposing of the one it replaces; a pen that cannot be made
// leaves the null pen selected.
void SelectPen(HDC dc, win32::UINT style, int width, COLORREF color) {
  HPEN pen = win32::CreatePen(static_cast<int>(style), width, color);
  if (!pen) pen = win32::GetStockObject(win32::NULL_PEN);
  // GDI does not delete a pen that is still selected, so the new one goes in first and the old one
  // that SelectObject hands back is deleted. DeleteObject does no harm to a stock pen.
  win32::DeleteObject(win32::SelectObject(dc, pen));
}

// Selects a new fill, disposing of the one it replaces unless it is the port's
// pattern brush; a fill that cannot be made leaves the null fill selected.
void SelectFill(const PortLock& port, HDC dc, HBRUSH fill) {
  if (!fill) fill = win32::GetStockObject(win32::NULL_BRUSH);
  DisposeFill(port, win32::SelectObject(dc, fill));
}

// When no font can be made the old one stays selected. The context's font is treated as its own
// and deleted at the next change, so a font shared with other code must not be selected into a
// port.
void SelectFont(HDC dc, const LOGFONTA& lf) {
  win32::HFONT font = win32::CreateFontIndirectA(&lf);
  if (font) win32::DeleteObject(win32::SelectObject(dc, font));
}

// 96 stands in when there is no context or it reports no resolution, which also keeps the divisor
// in GetPortTextSize from being zero.
int Dpi(HDC dc) {
  int dpi = dc ? win32::GetDeviceCaps(dc, win32::LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : 96;
}

// Text state on a given port's context.
// A font that cannot be read counts as an empty description.
void ApplyTextFont(WindowPtr port, HDC dc, std::int16_t number) {
  LOGFONTA lf{};
  // A number without a description changes nothing.
  if (!GetFontDescription(number, &lf)) return;
  LOGFONTA current{};
  if (!ReadFont(dc, &current)) current = LOGFONTA{};
  // Only the height carries over from the current font, so the text size survives a change of font
  // while the other attributes come from the description. Width 0 lets Windows choose the width
  // that suits the height.
  lf.lfHeight = current.lfHeight;
  lf.lfWidth = 0;
  PortLock lock(port);
  // In a dialog the application font takes its own face at a fixed 8 points, whatever the current
  // height: at 96 dpi 8 * 96 / 72 cuts to 10, so lfHeight is -10. GetPortTextFont maps that face
  // back to the number.
  if (number == GetAppFont() && lock.IsDialog()) {
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strncpy(lf.lfFaceName, GetApplicationFontFace(), win32::LF_FACESIZE - 1);
    lf.lfHeight = -(8 * Dpi(dc) / 72);
  }
  SelectFont(dc, lf);
}

// Rewrites the three attributes from the bits, so a bit that is not set turns its attribute off.
// The face name and height stay.
void ApplyTextFace(HDC dc, std::int16_t face) {
  LOGFONTA lf{};
  if (!ReadFont(dc, &lf)) return;
  lf.lfWeight = (face & bold) ? win32::FW_BOLD : win32::FW_NORMAL;
  lf.lfItalic = (face & italic) ? 1 : 0;
  lf.lfUnderline = (face & underline) ? 1 : 0;
  SelectFont(dc, lf);
}

void ApplyTextSize(HDC dc, std::int16_t size) {
  LOGFONTA lf{};
  if (!ReadFont(dc, &lf)) return;
  // Sizes are one point larger than the font made, and 0 means 10. At 96 dpi size 12 is 11 points,
  // (11 * 96 * 2 + 72) / 144 = 15 pixels; GetPortTextSize adds the point back and answers 12.
  int points = (size == 0 ? 10 : size) - 1;
  // Character height in pixels, rounded to nearest.
  int height = (points * Dpi(dc) * 2 + 72) / 144;
  // Integer division cuts toward zero, so a negative value is rounded by its magnitude and the
  // sign put back.
  if (points < 0) height = -((-points * Dpi(dc) * 2 + 72) / 144);
  // A negative lfHeight asks for a character height, a positive one for a cell height that
  // includes internal leading.
  lf.lfHeight = -height;
  lf.lfWidth = 0;
  SelectFont(dc, lf);
}

HDC PortDC(GrafPtr port) { return GetWindowDataDC(port); }

// The length of a length-prefixed string up to its first zero byte.
int PascalLength(ConstStr255Param text) {
  // Null counts as empty. A prefix of 5 with a zero as the third character gives 2. The result is
  // at most 255, so DrawString can copy the text into 256 bytes and still have a zero at the end.
  if (!text) return 0;
  int n = text[0];
  const void* zero = std::memchr(text + 1, 0, static_cast<std::size_t>(n));
  return zero ? static_cast<int>(static_cast<const unsigned char*>(zero) - (text + 1)) : n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pen

int ModeToRasterOp(std::int16_t mode) {
  // Source and pattern modes share one raster operation. The copy modes, and values not listed,
  // end in R2_COPYPEN.
  switch (mode) {
    case srcOr:
    case patOr: return win32::R2_MERGEPEN;
    // R2_NOT inverts the destination whatever the pen colour, so drawing the same shape twice
    // restores what was there.
    case srcXor:
    case patXor: return win32::R2_NOT;
    case srcBic:
    case patBic: return win32::R2_MASKPEN;
    case notSrcCopy:
    case notPatCopy: return win32::R2_NOTCOPYPEN;
    case notSrcOr:
    case notPatOr: return win32::R2_NOTMERGEPEN;
    case notSrcXor:
    case notPatXor: return win32::R2_NOTXORPEN;
    case notSrcBic:
    case notPatBic: return win32::R2_NOTMASKPEN;
    default: return win32::R2_COPYPEN;
  }
}

// Takes the pen and fill out of the context but leaves the port's record alone, because ShowPen
// rebuilds both from it. DisposeFill gets the port so that it can spare the pattern brush ShowPen
// will select again.
void HidePen() {
  HDC dc = gCurrentPortDC;
  if (!dc) return;
  PortLock port(CurrentPort());
  win32::DeleteObject(win32::SelectObject(dc, win32::GetStockObject(win32::NULL_PEN)));
  DisposeFill(port, win32::SelectObject(dc, win32::GetStockObject(win32::NULL_BRUSH)));
}

// Makes a new pen and solid fill from the record, but selects the recorded pattern brush itself
// rather than a copy. Without a GDI record there is nothing to rebuild from and the context is
// left as it is.
void ShowPen() {
  HDC dc = gCurrentPortDC;
  PortLock port(CurrentPort());
  if (!dc || !port.gdi) return;
  const PortGdiState& g = *port.gdi;
  SelectPen(dc, g.penStyle, g.penWidth.h, g.penColor);
  HBRUSH fill = nullptr;
  switch (g.fillStyle) {
    case win32::BS_NULL: fill = win32::GetStockObject(win32::NULL_BRUSH); break;
    case win32::BS_PATTERN:
    case win32::BS_DIBPATTERNPT: fill = g.patternBrush; break;
    default: fill = win32::CreateSolidBrush(g.fillColor); break;
  }
  SelectFill(port, dc, fill);
}

// The position comes from the context, the rest from the port's pen record. Without such a record
// only pnLoc is written, so the caller's other fields keep their old values.
void GetPenState(PenState* state) {
  if (!state) return;
  win32::POINT p{0, 0};
  if (gCurrentPortDC) win32::GetCurrentPositionEx(gCurrentPortDC, &p);
  state->pnLoc = Point{p.x, p.y};
  PortLock port(CurrentPort());
  if (!port.pen) return;
  state->pnSize = port.pen->pnSize;
  state->pnMode = port.pen->pnMode;
  state->pnPat = port.pen->pnPat;
}

void SetPenState(const PenState* state) {
  HDC dc = gCurrentPortDC;
  if (!state || !dc) return;
  win32::MoveToEx(dc, state->pnLoc.h, state->pnLoc.v, nullptr);
  PortLock port(CurrentPort());
  if (port.pen) {
    port.pen->pnSize = state->pnSize;
    port.pen->pnMode = state->pnMode;
    port.pen->pnPat = state->pnPat;
  }
  // These defaults, a solid black pen one pixel wide, serve when the current pen cannot be read.
  // Otherwise its style and colour carry over and only the width changes.
  win32::LOGPEN pen{win32::PS_SOLID, {1, 0}, win32::PALETTERGB(0, 0, 0)};
  ReadPen(dc, &pen);
  SelectPen(dc, pen.lopnStyle, state->pnSize.h, pen.lopnColor);
  win32::SetROP2(dc, ModeToRasterOp(state->pnMode));
  if (port.gdi) {
    port.gdi->penStyle = pen.lopnStyle;
    // A GDI pen has a single width, so the horizontal size is used for it and the vertical size
    // lives in the pen record alone.
    port.gdi->penWidth = Point{state->pnSize.h, 0};
    port.gdi->penColor = pen.lopnColor;
  }
}

// Replaces the pen with one of the same style and colour and the new width. Both sizes go into the
// pen record, but the height has no effect on the GDI pen.
void PenSize(std::int16_t width, std::int16_t height) {
  HDC dc = gCurrentPortDC;
  if (!dc) return;
  PortLock port(CurrentPort());
  if (port.pen) port.pen->pnSize = Point{width, height};
  win32::LOGPEN pen{win32::PS_SOLID, {1, 0}, win32::PALETTERGB(0, 0, 0)};
  ReadPen(dc, &pen);
  SelectPen(dc, pen.lopnStyle, width, pen.lopnColor);
  if (port.gdi) {
    port.gdi->penStyle = pen.lopnStyle;
    port.gdi->penWidth = Point{width, 0};
    port.gdi->penColor = pen.lopnColor;
  }
}

void PenMode(std::int16_t mode) {
  PortLock port(CurrentPort());
  if (port.pen) port.pen->pnMode = mode;
  if (gCurrentPortDC) win32::SetROP2(gCurrentPortDC, ModeToRasterOp(mode));
}

// One of the five standard patterns becomes a solid grey pen and stock fill; another pattern
// becomes a brush and leaves the pen as it was. With a GDI record the new brush is stored as the
// port's pattern brush in both cases, and the previous one is deleted.
void PenPat(const Pattern* pattern) {
  HDC dc = gCurrentPortDC;
  if (!pattern || !dc) return;
  PortLock port(CurrentPort());
  HBRUSH brush = MakePatternBrush(*pattern);
  // Remembered before the record changes: it may be the brush now in the context, or lie
  // unselected behind a stock grey.
  HBRUSH previousBrush = port.gdi ? port.gdi->patternBrush : nullptr;
  HBRUSH replaced;
  int standard = StandardPatternIndex(*pattern);
  if (standard >= 0) {
    const Grey& grey = kGreys[standard];
    int width = port.pen ? port.pen->pnSize.h : 1;
    // PS_INSIDEFRAME keeps a wide pen within the bounds of the shape it frames, where a plain
    // solid pen would straddle the edge.
    SelectPen(dc, win32::PS_INSIDEFRAME, width, grey.color);
    replaced = win32::SelectObject(dc, win32::GetStockObject(grey.stock));
    if (port.gdi) {
      port.gdi->penStyle = win32::PS_INSIDEFRAME;
      port.gdi->penWidth = Point{width, 0};
      port.gdi->penColor = grey.color;
      port.gdi->fillStyle = win32::BS_SOLID;
      port.gdi->fillColor = grey.color;
      port.gdi->fillPattern = 0;
    }
  } else {
    replaced = win32::SelectObject(dc, brush ? brush : win32::GetStockObject(win32::NULL_BRUSH));
    if (port.gdi) {
      port.gdi->fillStyle = brush ? win32::BS_PATTERN : win32::BS_NULL;
      port.gdi->fillPattern = reinterpret_cast<win32::ULONG_PTR>(brush);
    }
  }
  // The record must name the new brush before DisposeFill runs, because that call spares whichever
  // brush the port holds as its own.
  if (port.gdi) port.gdi->patternBrush = brush;
  // The brush that came out may be the previous pattern brush itself. Leaving it out here and
  // deleting it on the next line keeps one handle from being deleted twice; by then it is no
  // longer selected.
  if (replaced != previousBrush) DisposeFill(port, replaced);
  if (previousBrush) win32::DeleteObject(previousBrush);
  // For a standard pattern the made brush was not selected, and without a record nothing keeps it,
  // so it goes at once. Another pattern's brush stays in use in the context.
  if (!port.gdi && brush && standard >= 0) win32::DeleteObject(brush);
}

// Resets the context and both records to a black pen of one pixel, a white solid fill and copy
// mode.
void PenNormal() {
  HDC dc = gCurrentPortDC;
  if (!dc) return;
  PortLock port(CurrentPort());
  SelectPen(dc, win32::PS_INSIDEFRAME, 1, win32::PALETTERGB(0, 0, 0));
  SelectFill(port, dc, win32::CreateSolidBrush(win32::PALETTERGB(255, 255, 255)));
  win32::SetROP2(dc, ModeToRasterOp(patCopy));
  if (port.pen) {
    port.pen->pnSize = Point{1, 1};
    port.pen->pnMode = patCopy;
    port.pen->pnPat = qd.black;
  }
  if (port.gdi) {
    port.gdi->penStyle = win32::PS_INSIDEFRAME;
    port.gdi->penWidth = Point{1, 0};
    port.gdi->penColor = win32::PALETTERGB(0, 0, 0);
    port.gdi->fillStyle = win32::BS_SOLID;
    port.gdi->fillColor = win32::PALETTERGB(255, 255, 255);
    port.gdi->fillPattern = 0;
    // SelectFill has taken this brush out of the context but spared it as the port's own, so it is
    // deleted here and the record cleared, or later calls would use a dead handle.
    if (port.gdi->patternBrush) win32::DeleteObject(port.gdi->patternBrush);
    port.gdi->patternBrush = nullptr;
  }
}

std::int16_t GetPortPenMode(GrafPtr port) {
  PortLock lock(port);
  return lock.pen ? lock.pen->pnMode : 0;
}

// ---------------------------------------------------------------------------------------------
// Colours

COLORREF ClassicColor(std::int32_t color, COLORREF fallback) {
  // PALETTERGB asks Windows for the nearest colour in the context's logical palette. Numbers
  // outside the eight give the fallback: black for ForeColor, white for BackColor.
  switch (color) {
    case whiteColor: return win32::PALETTERGB(0xFF, 0xFF, 0xFF);
    case blackColor: return win32::PALETTERGB(0x00, 0x00, 0x00);
    case yellowColor: return win32::PALETTERGB(0xFC, 0xF4, 0x05);
    case magentaColor: return win32::PALETTERGB(0xF3, 0x08, 0x85);
    case redColor: return win32::PALETTERGB(0xDD, 0x09, 0x07);
    case cyanColor: return win32::PALETTERGB(0x02, 0xAB, 0xEB);
    case greenColor: return win32::PALETTERGB(0x00, 0x65, 0x12);
    case blueColor: return win32::PALETTERGB(0x00, 0x00, 0xD4);
    default: return fallback;
  }
}

// The common path of ForeColor, RGBForeColor and PmForeColor. GDI has no single foreground colour,
// so the pen, a solid fill and the text colour are set together, and the record follows so that
// ShowPen brings the same colour back.
void SetForegroundReference(COLORREF color) {
  HDC dc = gCurrentPortDC;
  if (!dc) return;
  PortLock port(CurrentPort());
  win32::LOGPEN pen{};
  if (ReadPen(dc, &pen))
    SelectPen(dc, pen.lopnStyle, pen.lopnWidth.x, color);
  else
    SelectPen(dc, win32::PS_INSIDEFRAME, 1, color);
  // A solid fill takes the colour; a hollow or pattern fill keeps its kind (pattern
  // fills draw their clear bits in the text colour).
  win32::LOGBRUSH fill{};
  if (ReadFill(dc, &fill) && fill.lbStyle == win32::BS_SOLID) SelectFill(port, dc, win32::CreateSolidBrush(color));
  win32::SetTextColor(dc, color);
  if (port.gdi) {
    port.gdi->penColor = color;
    port.gdi->fillColor = color;
  }
}

void ForeColor(std::int32_t color) { SetForegroundReference(ClassicColor(color, win32::PALETTERGB(0, 0, 0))); }

void BackColor(std::int32_t color) {
  if (gCurrentPortDC) win32::SetBkColor(gCurrentPortDC, ClassicColor(color, win32::PALETTERGB(0xFF, 0xFF, 0xFF)));
}

void RGBForeColor(const RGBColor* color) {
  if (color) SetForegroundReference(RGBColorToRef(*color));
}

void RGBBackColor(const RGBColor* color) {
  if (color && gCurrentPortDC) win32::SetBkColor(gCurrentPortDC, RGBColorToRef(*color));
}

// Reads the colour of the selected pen, which SetForegroundReference sets. After PenPat with a
// standard pattern that is the pattern's grey. Black when no pen can be read.
void GetForeColor(RGBColor* color) {
  if (!color) return;
  win32::LOGPEN pen{};
  *color = ReadPen(gCurrentPortDC, &pen) ? RefToRGBColor(pen.lopnColor) : RefToRGBColor(0);
}

void GetBackColor(RGBColor* color) {
  if (!color) return;
  *color = RefToRGBColor(gCurrentPortDC ? win32::GetBkColor(gCurrentPortDC) : win32::RGB(255, 255, 255));
}

// Only recorded in the port's data; nothing in the context changes here.
void OpColor(const RGBColor* color) {
  if (!color) return;
  PortLock port(CurrentPort());
  if (port) port.data->operationColor = static_cast<std::int32_t>(RGBColorToRef(*color));
}

void GetCPixel(std::int16_t h, std::int16_t v, RGBColor* color) {
  if (!color || !gCurrentPortDC) return;
  *color = RefToRGBColor(win32::GetPixel(gCurrentPortDC, h, v));
}

void SetCPixel(std::int16_t h, std::int16_t v, const RGBColor* color) {
  if (color && gCurrentPortDC) win32::SetPixel(gCurrentPortDC, h, v, RGBColorToRef(*color));
}

// ---------------------------------------------------------------------------------------------
// Colour patterns

PixPatHandle NewPixPat() {
  auto* pattern = reinterpret_cast<PixPatHandle>(NewPtrClear(sizeof(PixPat)));
  if (!pattern) return nullptr;
  pattern->patType = 1;
  // The bitmap is made compatible with the current port, or with the screen when there is no port
  // context or that attempt fails. The block starts cleared, so dib is null and MakePixPatBrush
  // uses the bitmap until a DIB is given.
  pattern->bitmap = gCurrentPortDC ? win32::CreateCompatibleBitmap(gCurrentPortDC, 8, 8) : nullptr;
  if (!pattern->bitmap) pattern->bitmap = win32::CreateCompatibleBitmap(ScreenContext(), 8, 8);
  pattern->color = win32::PALETTERGB(0, 0, 0);
  return pattern;
}

PixPatHandle GetPixPat(std::int16_t id) {
  auto* pattern = reinterpret_cast<PixPatHandle>(NewPtrClear(sizeof(PixPat)));
  if (!pattern) return nullptr;
  pattern->patType = 1;
  pattern->bitmap = LoadBitmapResource(id);
  pattern->color = win32::PALETTERGB(0, 0, 0);
  return pattern;
}

// The pattern owns its bitmap, its DIB and its own block, and all three end here. PixPatHandle is
// a plain pointer from NewPtrClear, hence DisposePtr.
void DisposPixPat(PixPatHandle pattern) {
  if (!pattern) return;
  if (pattern->bitmap) win32::DeleteObject(pattern->bitmap);
  if (pattern->dib) win32::GlobalFree(pattern->dib);
  DisposePtr(reinterpret_cast<Ptr>(pattern));
}

void CopyPixPat(PixPatHandle source, PixPatHandle destination) {
  using namespace win32;
  if (!source || !destination) return;
  // The pixels are copied rather than the handle, so the two patterns own separate bitmaps and can
  // be disposed of in either order. Without a bitmap on both sides this step is skipped and the
  // other fields are still copied.
  if (source->bitmap && destination->bitmap) {
    HDC from = CreateCompatibleDC(ScreenContext());
    HDC to = CreateCompatibleDC(ScreenContext());
    if (from && to) {
      HPALETTE palette = GetWindowPalette(CurrentPort());
      if (!palette) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
      // Both contexts get the same palette, so that palette colours mean the same on either side
      // of the copy.
      SelectPalette(from, palette, TRUE);
      SelectPalette(to, palette, TRUE);
      HGDIOBJ oldFrom = SelectObject(from, source->bitmap);
      HGDIOBJ oldTo = SelectObject(to, destination->bitmap);
      if (oldFrom && oldTo) BitBlt(to, 0, 0, 8, 8, from, 0, 0, SRCCOPY);
      // A bitmap can be selected into one context at a time, and deleted only when in none, so
      // both are released before their contexts go.
      if (oldFrom) SelectObject(from, oldFrom);
      if (oldTo) SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
  }
  destination->patType = source->patType;
  destination->color = source->color;
  if (destination->dib) GlobalFree(destination->dib);
  destination->dib = source->dib ? DuplicateBlock(source->dib) : nullptr;
}

// Fills the 8 by 8 bitmap with the colour and rebuilds the DIB. MakePixPatBrush prefers the DIB to
// the bitmap, so an old one left in place would keep painting the former pattern.
void MakeRGBPat(PixPatHandle pattern, const RGBColor* color) {
  using namespace win32;
  if (!pattern || !color) return;
  COLORREF ref = RGBColorToRef(*color);
  HPALETTE palette = GetWindowPalette(CurrentPort());
  if (pattern->bitmap) {
    HDC dc = CreateCompatibleDC(ScreenContext());
    if (dc) {
      if (palette) SelectPalette(dc, palette, TRUE);
      HGDIOBJ old = SelectObject(dc, pattern->bitmap);
      if (old) {
        HBRUSH brush = CreateSolidBrush(ref);
        RECT all{0, 0, 8, 8};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
      }
      DeleteDC(dc);
    }
  }
  pattern->patType = 0;
  pattern->color = ref;
  if (pattern->dib) GlobalFree(pattern->dib);
  pattern->dib = PixPatToDIB(pattern, palette, false);
}

// Tries the DIB first and falls back to the bitmap when there is no DIB or no brush comes of it.
// The caller owns the brush; null means there was nothing to make it from.
HBRUSH MakePixPatBrush(PixPatHandle pattern) {
  if (!pattern) return nullptr;
  HBRUSH brush = nullptr;
  if (pattern->dib) {
    if (const void* dib = win32::GlobalLock(pattern->dib)) {
      brush = win32::CreateDIBPatternBrushPt(dib, win32::DIB_RGB_COLORS);
      win32::GlobalUnlock(pattern->dib);
    }
  }
  if (!brush && pattern->bitmap) brush = win32::CreatePatternBrush(pattern->bitmap);
  return brush;
}

void PenPixPat(PixPatHandle pattern) {
  HDC dc = gCurrentPortDC;
  if (!pattern || !dc) return;
  PortLock port(CurrentPort());
  HBRUSH fill = MakePixPatBrush(pattern);
  SelectPen(dc, win32::PS_INSIDEFRAME, port.pen ? port.pen->pnSize.h : 1, pattern->color);
  if (!port.gdi) {
    // Without a record the context alone holds the brush, and it is disposed of when the next fill
    // replaces it.
    SelectFill(port, dc, fill);
    return;
  }
  // The brush becomes the port's pattern brush, as PenPat's does: ShowPen selects it again
  // after a HidePen, and it is deleted only when another pattern replaces it.
  HBRUSH previous = port.gdi->patternBrush;
  HBRUSH replaced = win32::SelectObject(dc, fill ? fill : win32::GetStockObject(win32::NULL_BRUSH));
  port.gdi->fillStyle = fill ? win32::BS_DIBPATTERNPT : win32::BS_NULL;
  port.gdi->fillColor = pattern->color;
  port.gdi->fillPattern = reinterpret_cast<win32::ULONG_PTR>(fill);
  port.gdi->patternBrush = fill;
  // The same order as in PenPat: the record already names the new brush, and the previous one is
  // deleted once, after it has left the context.
  if (replaced != previous) DisposeFill(port, replaced);
  if (previous) win32::DeleteObject(previous);
}

// Paints with a brush of its own, so the port's selected fill and its record are not disturbed. A
// null pattern gives no brush and draws nothing.
void FillCRect(const Rect* rect, PixPatHandle pattern) {
  if (!rect || !gCurrentPortDC) return;
  HBRUSH brush = MakePixPatBrush(pattern);
  if (!brush) return;
  win32::FillRect(gCurrentPortDC, rect, brush);
  win32::DeleteObject(brush);
}

void DrawBitmapInRect(const Rect* rect, win32::HBITMAP bitmap) {
  if (!rect || !bitmap) return;
  Rect whole = GetBitmapBounds(bitmap);
  DrawBitmap(gCurrentPortDC, rect, bitmap, &whole, nullptr);
}

win32::HBITMAP LoadBitmapResource(std::int16_t id) {
  // The value GetResource answers is taken as the bitmap handle itself, with no conversion here.
  return reinterpret_cast<win32::HBITMAP>(GetResource(FourCC("cicn"), id));
}

// ---------------------------------------------------------------------------------------------
// Text

void TextFont(std::int16_t font) {
  // The frame window's font is left alone; TextFace and TextSize hold to the same rule.
  if (!gCurrentPortDC || CurrentPort() == gFrameWindow) return;
  ApplyTextFont(CurrentPort(), gCurrentPortDC, font);
}

void TextFace(std::int16_t face) {
  if (!gCurrentPortDC || CurrentPort() == gFrameWindow) return;
  ApplyTextFace(gCurrentPortDC, face);
}

void TextSize(std::int16_t size) {
  if (!gCurrentPortDC || CurrentPort() == gFrameWindow) return;
  ApplyTextSize(gCurrentPortDC, size);
}

// Mode 0 paints the background behind the characters, other modes leave it. The number itself is
// also stored, since DrawString looks there for mode 2.
void TextMode(std::int16_t mode) {
  PortLock port(CurrentPort());
  if (port) port.data->textMode = mode;
  if (gCurrentPortDC) win32::SetBkMode(gCurrentPortDC, mode == 0 ? win32::OPAQUE : win32::TRANSPARENT);
}

void GetFontInfo(FontInfo* info) {
  if (!info) return;
  win32::TEXTMETRICA tm{};
  if (!gCurrentPortDC || !win32::GetTextMetricsA(gCurrentPortDC, &tm)) {
    *info = FontInfo{0, 0, 0, 0};
    return;
  }
  info->ascent = static_cast<std::int16_t>(tm.tmAscent);
  info->descent = static_cast<std::int16_t>(tm.tmDescent);
  info->widMax = static_cast<std::int16_t>(tm.tmMaxCharWidth);
  info->leading = static_cast<std::int16_t>(tm.tmInternalLeading);
}

// Only the low byte of the argument is measured. Without a context the width is 0.
std::int16_t CharWidth(std::int16_t character) {
  char c = static_cast<char>(character);
  win32::SIZE size{0, 0};
  if (gCurrentPortDC) win32::GetTextExtentPointA(gCurrentPortDC, &c, 1, &size);
  return static_cast<std::int16_t>(size.cx);
}

std::int16_t StringWidth(ConstStr255Param text) {
  int n = PascalLength(text);
  win32::SIZE size{0, 0};
  if (n > 0 && gCurrentPortDC)
    win32::GetTextExtentPointA(gCurrentPortDC, reinterpret_cast<const char*>(text + 1), n, &size);
  return static_cast<std::int16_t>(size.cx);
}

void DrawString(ConstStr255Param text) {
  using namespace win32;
  HDC dc = gCurrentPortDC;
  if (!text || !dc) return;
  char buffer[256] = {};
  int n = PascalLength(text);
  std::memcpy(buffer, text + 1, static_cast<std::size_t>(n));
  // Without port data the mode stays 1 and the text takes the ordinary path below.
  std::int32_t mode = 1;
  {
    PortLock port(CurrentPort());
    if (port) mode = port.data->textMode;
  }
  // With a text height of 12 the bitmap has 24 rows and the baseline lies on row 12, so it is
  // placed 12 rows above the pen. Black glyph pixels invert the destination and white ones leave
  // it, which the raster operation does in one step.
  if (mode == 2 && n > 0) {
    // Inverted under the glyphs: the text is drawn black on white in a bitmap twice its
    // height, baseline on row h, and combined as destination XOR (NOT source).
    SIZE extent{0, 0};
    GetTextExtentPointA(dc, buffer, n, &extent);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory && extent.cx > 0 && extent.cy > 0
                         ? CreateCompatibleBitmap(dc, extent.cx, 2 * extent.cy)
                         : nullptr;
    if (bitmap) {
      POINT pen{0, 0};
      GetCurrentPositionEx(dc, &pen);
      HPALETTE palette = GetWindowPalette(CurrentPort());
      if (palette) SelectPalette(memory, palette, TRUE);
      HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
      HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
      PatBlt(memory, 0, 0, extent.cx, 2 * extent.cy, WHITENESS);
      SetTextColor(memory, RGB(0, 0, 0));
      SetBkMode(memory, TRANSPARENT);
      SetTextAlign(memory, TA_BASELINE);
      TextOutA(memory, 0, extent.cy, buffer, n);
      BitBlt(dc, pen.x, pen.y - extent.cy, extent.cx, 2 * extent.cy, memory, 0, 0, 0x00990066);
      // The font still belongs to the port's context, and the bitmap must be out of the memory
      // context to be deleted, so both are swapped back first.
      SelectObject(memory, oldFont);
      SelectObject(memory, oldBitmap);
      DeleteObject(bitmap);
      DeleteDC(memory);
      return;
    }
    // Reached when no bitmap could be made; the text is then drawn in the ordinary way.
    if (memory) DeleteDC(memory);
  }
  // With TA_UPDATECP TextOut ignores its coordinates, starts at the current position and moves it
  // past the text, so successive calls run on. The flag is cleared afterwards for calls that give
  // coordinates.
  SetTextAlign(dc, TA_BASELINE | TA_UPDATECP);
  TextOutA(dc, 0, 0, buffer, n);
  SetTextAlign(dc, TA_BASELINE);
}

// Draws from the current position like DrawString, but takes the byte count as given and does not
// stop at a zero byte. An empty or negative range draws nothing.
void DrawText(const void* text, std::int16_t firstByte, std::int16_t byteCount) {
  if (!text || !gCurrentPortDC || byteCount <= 0 || firstByte < 0) return;
  win32::SetTextAlign(gCurrentPortDC, win32::TA_BASELINE | win32::TA_UPDATECP);
  win32::TextOutA(gCurrentPortDC, 0, 0, static_cast<const char*>(text) + firstByte, byteCount);
}

std::int16_t GetPortTextFont(GrafPtr port) {
  LOGFONTA lf{};
  if (!ReadFont(PortDC(port), &lf)) return GetAppFont();
  PortLock lock(port);
  // Undoes the substitution ApplyTextFont makes in dialogs, before the face name is looked up. A
  // face without a number also answers the application font.
  if (lock.IsDialog() && SameFaceName(lf.lfFaceName, GetApplicationFontFace())) return GetAppFont();
  std::int16_t number = FindFontNumber(lf.lfFaceName);
  return number >= 0 ? number : GetAppFont();
}

std::int16_t GetPortTextFace(GrafPtr port) {
  LOGFONTA lf{};
  if (!ReadFont(PortDC(port), &lf)) return 0;
  std::int16_t face = 0;
  // Only the exact weight ApplyTextFace sets counts as bold; other weights read as plain.
  if (lf.lfWeight == win32::FW_BOLD) face |= bold;
  if (lf.lfItalic) face |= italic;
  if (lf.lfUnderline) face |= underline;
  return face;
}

std::int16_t GetPortTextSize(GrafPtr port) {
  HDC dc = PortDC(port);
  LOGFONTA lf{};
  if (!ReadFont(dc, &lf)) return 0;
  int dpi = Dpi(dc);
  int height = std::abs(lf.lfHeight);
  // The reverse of ApplyTextSize, rounded to nearest: 15 pixels at 96 dpi give (15 * 144 + 96) /
  // 192 = 11, plus the one point taken off there, so 12.
  return static_cast<std::int16_t>((height * 72 * 2 + dpi) / (2 * dpi) + 1);
}

void SetPortTextFont(GrafPtr port, std::int16_t font) {
  HDC dc = PortDC(port);
  if (!dc || port == gFrameWindow) return;
  ApplyTextFont(port, dc, font);
}

void SetPortTextFace(GrafPtr port, std::int16_t face) {
  HDC dc = PortDC(port);
  if (!dc || port == gFrameWindow) return;
  {
    PortLock lock(port);
    // Dialogs keep their face here. The inner scope releases the lock before the font is changed.
    if (lock.IsDialog()) return;
  }
  ApplyTextFace(dc, face);
}

void SetPortTextSize(GrafPtr port, std::int16_t size) {
  HDC dc = PortDC(port);
  if (dc) ApplyTextSize(dc, size);
}

// If the font cannot be read for want of a context, the slot keeps what it held.
void SaveCurrentFont() { ReadFont(gCurrentPortDC, &gSavedFont); }

void RestoreSavedFont() {
  if (gCurrentPortDC) SelectFont(gCurrentPortDC, gSavedFont);
}

// ---------------------------------------------------------------------------------------------
// Cursor

void SetCursor(win32::HCURSOR cursor) {
  if (!cursor) return;
  win32::SetCursor(cursor);
  // The frame window's data also records the cursor, so it can be looked up later. The lock is
  // paired with its unlock only when data was found.
  if (WindowData* d = gFrameWindow ? LockWindowData(gFrameWindow) : nullptr) {
    d->cursor = cursor;
    UnlockWindowData(gFrameWindow);
  }
}

void SetCursorVisible(std::int32_t visible) {
  // The display counter is driven to exactly 0 (shown) or -1 (hidden).
  int target = visible ? 0 : -1;
  // ShowCursor answers the new count, so the first call both changes and reads it. Hiding from a
  // count of 2 goes 1, 0, -1; showing from 0 goes to 1 and the loop brings it back to 0. The guard
  // ends the loop if the count does not reach the target.
  int count = win32::ShowCursor(visible ? win32::TRUE : win32::FALSE);
  for (int guard = 0; count != target && guard < 1000; ++guard)
    count = win32::ShowCursor(count < target ? win32::TRUE : win32::FALSE);
}
