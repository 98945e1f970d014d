// The current port's drawing state: the pen (location, size, transfer mode), the fill
// the paint routines use, foreground and background colours, colour patterns, and
// text (font, face, size, mode) with measuring and drawing.
//
// Patterns: a set bit draws the background colour, a clear bit the foreground colour
// (the inverse of the Macintosh). Colours: a 16-bit component c goes to 8 bits as
// c >> 8, rounded up when bit 7 is set and c < 0xFF00; back as c << 8 | 0x7F.
// Font sizes: toolbox size s is drawn as a platform font of s - 1 points; 0 means 10.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

// Classic colour constants of ForeColor and BackColor.
constexpr std::int32_t whiteColor = 30;
constexpr std::int32_t blackColor = 33;
constexpr std::int32_t yellowColor = 69;
constexpr std::int32_t magentaColor = 137;
constexpr std::int32_t redColor = 205;
constexpr std::int32_t cyanColor = 273;
constexpr std::int32_t greenColor = 341;
constexpr std::int32_t blueColor = 409;

// Face bits.
constexpr std::int16_t bold = 1;
constexpr std::int16_t italic = 2;
constexpr std::int16_t underline = 4;

// A colour pattern; it owns its bitmap and its DIB.
struct PixPat {
  std::int16_t patType;     // 1 made by NewPixPat or GetPixPat, 0 after MakeRGBPat
  win32::HBITMAP bitmap;    // 8 x 8 for NewPixPat
  win32::COLORREF color;    // palette-relative
  win32::HGLOBAL dib;       // packed DIB of the pattern, or none
};
using PixPatHandle = PixPat*;

struct FontInfo {
  std::int16_t ascent;
  std::int16_t descent;
  std::int16_t widMax;
  std::int16_t leading;
};

// Transfer mode to the context's binary raster operation.
int ModeToRasterOp(std::int16_t mode);

// Pen.
void HidePen();
void ShowPen();
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void PenSize(std::int16_t width, std::int16_t height);
void PenMode(std::int16_t mode);
void PenPat(const Pattern* pattern);
void PenNormal();
std::int16_t GetPortPenMode(GrafPtr port);

// Colours.
void ForeColor(std::int32_t color);
void BackColor(std::int32_t color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void OpColor(const RGBColor* color);
void GetCPixel(std::int16_t h, std::int16_t v, RGBColor* color);
void SetCPixel(std::int16_t h, std::int16_t v, const RGBColor* color);
// The colour a classic constant stands for (8-bit, palette-relative); other values
// answer the fallback.
win32::COLORREF ClassicColor(std::int32_t color, win32::COLORREF fallback);
// Makes the colour the pen, fill and text colour of the current port, as ForeColor does.
void SetForegroundReference(win32::COLORREF color);

// Colour patterns.
PixPatHandle NewPixPat();
PixPatHandle GetPixPat(std::int16_t id);
void DisposPixPat(PixPatHandle pattern);
void CopyPixPat(PixPatHandle source, PixPatHandle destination);
void MakeRGBPat(PixPatHandle pattern, const RGBColor* color);
void PenPixPat(PixPatHandle pattern);
void FillCRect(const Rect* rect, PixPatHandle pattern);
void DrawBitmapInRect(const Rect* rect, win32::HBITMAP bitmap);
win32::HBITMAP LoadBitmapResource(std::int16_t id);
// A pattern fill from the colour pattern's DIB, else its bitmap; null when neither works.
win32::HBRUSH MakePixPatBrush(PixPatHandle pattern);

// Text.
void TextFont(std::int16_t font);
void TextFace(std::int16_t face);
void TextSize(std::int16_t size);
void TextMode(std::int16_t mode);
void GetFontInfo(FontInfo* info);
std::int16_t CharWidth(std::int16_t character);
std::int16_t StringWidth(ConstStr255Param text);
void DrawString(ConstStr255Param text);
void DrawText(const void* text, std::int16_t firstByte, std::int16_t byteCount);
std::int16_t GetPortTextFont(GrafPtr port);
std::int16_t GetPortTextFace(GrafPtr port);
std::int16_t GetPortTextSize(GrafPtr port);
void SetPortTextFont(GrafPtr port, std::int16_t font);
void SetPortTextFace(GrafPtr port, std::int16_t face);
void SetPortTextSize(GrafPtr port, std::int16_t size);
void SaveCurrentFont();
void RestoreSavedFont();

// Cursor: shown and kept in the frame window's record, where the frame's cursor
// handling finds it; a null cursor changes nothing. Call it as ::SetCursor: argument-
// dependent lookup also finds the platform's SetCursor, which takes the same handle.
void SetCursor(win32::HCURSOR cursor);
// Non-zero shows the cursor, zero hides it; calls do not nest.
void SetCursorVisible(std::int32_t visible);
