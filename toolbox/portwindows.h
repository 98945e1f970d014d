// The windows behind ports as the drawing layer reaches them: each port's window
// record (WindowData) and the hidden windows that offscreen worlds and the desktop
// port live in.
//
// Until the window manager is in the tree, the records and windows here are kept in
// a table of their own: a "window" is a handle the table hands out, never shown.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/types.h"

// Window kinds (the kind field of WindowData).
constexpr std::int32_t kKindFrame = 1024;
constexpr std::int32_t kKindOffscreen = 1025;
constexpr std::int32_t kKindScreenPort = 1026;
constexpr std::int32_t kKindPortWithoutDC = 1027;
constexpr std::int32_t kKindDesktopPort = 1028;
constexpr std::int32_t kFirstChildKind = 1029;

constexpr std::int32_t kWindowDataDialog = 1;  // flags bit 0: a dialog port

// The layer's record of one window.
struct WindowData {
  std::int32_t kind;
  std::int32_t refCon;
  std::int32_t flags;
  win32::HBITMAP savedBitmap;  // offscreen worlds
  win32::HPALETTE palette;
  win32::HCURSOR cursor;  // frame window: the cursor shown over client areas
  win32::HDC dc;
  std::int32_t textMode;
  win32::HGLOBAL penBlock;   // PenState
  win32::HGLOBAL gdiBlock;   // PortGdiState
  void* installedMenus;      // frame window: its installed menus
  win32::HGLOBAL pixelCopy;  // offscreen worlds
  win32::HBITMAP bitmap;     // offscreen worlds
  win32::HGLOBAL dibBlock;   // offscreen worlds
  void* pixels;              // offscreen worlds on a DIB section
  void* accelerators;        // frame window: its accelerator table
  std::int32_t bounds[4];    // offscreen worlds: left, top, width, height
  std::int32_t operationColor;
  Rect zoomRect;
  Rect clipRect;  // the client rectangle, in device pixels
  win32::HRGN updateRgn;
  std::int32_t updating;
  Rect paintRect;
};

std::int32_t AttachWindowData(WindowPtr window, std::int32_t refCon, std::int32_t dialog, std::int32_t kind);
void DisposeWindowData(WindowPtr window);
// Pins the record; every lock is undone with UnlockWindowData. Null without a record.
WindowData* LockWindowData(WindowPtr window);
void UnlockWindowData(WindowPtr window);
// The kind, -1 without a record.
std::int32_t GetWindowKind(WindowPtr window);
win32::HDC GetWindowDataDC(WindowPtr window);
win32::HPALETTE GetWindowPalette(WindowPtr window);
// In the window's local coordinates.
Rect* GetPortRect(Rect* out, WindowPtr window);

constexpr std::int32_t kEnumResetPalette = 3;     // value: the palette
constexpr std::int32_t kEnumFindWorldBitmap = 4;  // value: the bitmap; answers the world
WindowPtr EnumLayerWindows(std::int32_t request, void* value);

extern WindowPtr gFrameWindow;
extern WindowPtr gScreenPort;
extern win32::POINT gGlobalOrigin;  // screen position of global (0, 0)

// ---------------------------------------------------------------------------------------------
// Window operations of the drawing layer.

// A hidden window of the class, of the given client size; null when it cannot be made.
WindowPtr CreatePortWindow(const char* className, int width, int height);
void DestroyPortWindow(WindowPtr window);
bool PortWindowExists(WindowPtr window);
// Screen position of the window's client area.
win32::POINT PortClientOrigin(WindowPtr window);
