// QuickDraw over the platform's device contexts: ports and their coordinates and
// clipping, the QuickDraw globals, the drawing hooks through which the application
// draws lines and frames, and the records the drawing managers share.
//
// A port is a window of the layer (a window, a dialog, an offscreen world or the
// desktop port); its drawing state lives in the window's record. Local coordinates
// are device pixels plus the port origin; the clip is kept in device pixels.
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

// 16-bit colour components.
struct RGBColor {
  std::uint16_t red;
  std::uint16_t green;
  std::uint16_t blue;
};

// Transfer modes.
constexpr std::int16_t srcCopy = 0;
constexpr std::int16_t srcOr = 1;
constexpr std::int16_t srcXor = 2;
constexpr std::int16_t srcBic = 3;
constexpr std::int16_t notSrcCopy = 4;
constexpr std::int16_t notSrcOr = 5;
constexpr std::int16_t notSrcXor = 6;
constexpr std::int16_t notSrcBic = 7;
constexpr std::int16_t patCopy = 8;
constexpr std::int16_t patOr = 9;
constexpr std::int16_t patXor = 10;
constexpr std::int16_t patBic = 11;
constexpr std::int16_t notPatCopy = 12;
constexpr std::int16_t notPatOr = 13;
constexpr std::int16_t notPatXor = 14;
constexpr std::int16_t notPatBic = 15;
constexpr std::int16_t transparent = 36;
constexpr std::int16_t ditherCopy = 64;

// The pen of a port, kept in the pen block of its window data.
struct PenState {
  Point pnLoc;
  Point pnSize;  // only the width reaches the drawn pen
  std::int16_t pnMode;
  Pattern pnPat;  // carried, never drawn with
};

// The descriptions of a port's pen and fill, kept in its drawing-object block.
struct PortGdiState {
  win32::UINT penStyle;
  Point penWidth;
  win32::COLORREF penColor;
  win32::UINT fillStyle;  // BS_SOLID, BS_NULL, BS_PATTERN or BS_DIBPATTERNPT
  win32::COLORREF fillColor;
  win32::ULONG_PTR fillPattern;
  win32::HBRUSH patternBrush;  // the port's own 8 x 8 pattern fill (PenPat)
};

using RgnHandle = win32::HRGN;
// The pixel map of an offscreen world is its bitmap.
using PixMapHandle = win32::HBITMAP;
using GWorldPtr = WindowPtr;

// A polygon recorded between OpenPoly and ClosePoly.
struct Polygon {
  std::int16_t polySize;  // points recorded, at most 32767
  Rect polyBBox;          // not maintained
  Point* points;          // a block of its own, grown four points at a time
};
using PolyPtr = Polygon*;
using PolyHandle = Polygon*;

// The entries through which the application draws lines and frames. OpenPoly and
// OpenRgn put recorders in them; ClosePoly and CloseRgn put the drawing routines back.
struct DrawingHookTable {
  win32::BOOL (*MoveTo)(win32::HDC dc, int h, int v, win32::LPPOINT previous);
  win32::BOOL (*LineTo)(win32::HDC dc, int h, int v);
  void (*FrameRect)(const Rect* rect);
  void (*FramePoly)(PolyHandle poly);
  void (*FrameRoundRect)(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
  void (*FrameRgn)(RgnHandle region);
};
extern DrawingHookTable DrawingHooks;
// Puts the drawing routines in all six entries, or only in MoveTo and LineTo.
void InstallNormalDrawingHooks();
void InstallNormalLineHooks();
// Whether MoveTo and LineTo are the drawing routines (no recorder or other hook).
bool NormalLineHooksInstalled();
// Lines through the drawing hooks on the current port (a window, or the world of
// its redraw buffer while drawing is redirected).
inline void HookMoveTo(std::int32_t h, std::int32_t v) { DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr); }
inline void HookLineTo(std::int32_t h, std::int32_t v) { DrawingHooks.LineTo(gCurrentPortDC, h, v); }

// The port over the whole screen that OpenPort makes.
struct DesktopPort {
  WindowPtr window;
  win32::HDC dc;
};

// The system arrow cursor and the colour chooser's custom colours.
extern win32::HCURSOR gArrowCursor;
extern win32::COLORREF gChooserCustomColors[16];

// Scratch regions shared by the routines that answer or select them; each call
// overwrites its own.
extern RgnHandle gScratchClipRgn;
extern RgnHandle gVisRgnScratch;
extern RgnHandle gClipRgnScratch;

void InitGraf(void* globals);
void DisposeGrafGlobals();

// Ports.
void OpenPort(DesktopPort* port);
void ClosePort(DesktopPort* port);
// Makes a port with window data current (and thePort); anything else is ignored.
void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
// The current port of the layer (what GetPort answers).
GrafPtr CurrentPort();
void SetOrigin(std::int16_t h, std::int16_t v);
void LocalToGlobal(Point* point);
void GlobalToLocal(Point* point);
void ClipRect(const Rect* rect);
void GetClip(RgnHandle region);
void SetClip(RgnHandle region);
// Scratch regions: the next call overwrites them; never keep or dispose of them.
RgnHandle GetPortVisRgn(GrafPtr port);
RgnHandle GetPortClipRgn(GrafPtr port);
// What CopyBits takes for a port: the port itself.
GrafPtr GetPortBitMap(GrafPtr port);
// Window ports have no pixel map (null); worlds answer theirs.
PixMapHandle GetPortPixMap(GrafPtr port);

// The drawing layer's activation hook (does nothing) and offscreen worlds.
void AppActivatedPaletteHook(std::int32_t activated);
void DisposeGWorld(GrafPtr world);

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
