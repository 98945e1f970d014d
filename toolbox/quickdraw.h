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
