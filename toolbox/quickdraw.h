// Ports and pictures, in the least form the window, event and resource managers
// need until the drawing layer lands: the current port and its device context,
// the QuickDraw globals, and the picture record GetPicture fills.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/types.h"

struct QDGlobals {
  struct {
    Rect bounds;
  } screenBits;
  Pattern dkGray;
  Pattern ltGray;
  Pattern gray;
  Pattern black;
  Pattern white;
  GrafPtr thePort;
};

extern QDGlobals qd;
// The device context of the current port; the application also draws on it directly.
extern win32::HDC gCurrentPortDC;

void InitGraf(void* globals);
void DisposeGrafGlobals();
// Makes a port with window data current (and thePort); anything else is ignored.
void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
// The current port of the layer (what GetPort answers).
GrafPtr CurrentPort();

// The drawing layer's activation hook and offscreen worlds.
void AppActivatedPaletteHook(std::int32_t activated);
void DisposeGWorld(GrafPtr world);

// The pen of a port, kept in the pen block of its window data.
struct PenState {
  Point pnLoc;
  Point pnSize;
  std::int16_t pnMode;
  Pattern pnPat;
};

// The descriptions of a port's pen and fill, kept in its drawing-object block.
struct PortGdiState {
  win32::UINT penStyle;
  Point penWidth;
  win32::COLORREF penColor;
  win32::UINT fillStyle;
  win32::COLORREF fillColor;
  win32::ULONG_PTR fillPattern;
  win32::HBRUSH patternBrush;  // the port's own 8 x 8 pattern fill
};

constexpr std::int16_t patCopy = 8;

// A colour of three unsigned 16-bit components.
struct RGBColor {
  std::uint16_t red;
  std::uint16_t green;
  std::uint16_t blue;
};

// The record behind a picture handle.
struct Picture {
  std::int32_t kind;  // 1 a metafile, 0 a bitmap
  Rect picFrame;
  void* data;  // the metafile (HMETAFILE) or the device bitmap (HBITMAP)
  win32::HPALETTE palette;  // 8-bit bitmap pictures only
  std::int16_t resourceId;
};
using PicPtr = Picture*;
using PicHandle = Picture**;

constexpr std::int32_t kPictureBitmap = 0;
constexpr std::int32_t kPictureMetafile = 1;
