#include "toolbox/portwindows.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/qdprivate.h"

WindowPtr gFrameWindow = nullptr;
WindowPtr gScreenPort = nullptr;
win32::POINT gGlobalOrigin{0, 0};

namespace {

struct PortWindow {
  int width = 0;
  int height = 0;
  win32::HGLOBAL record = nullptr;
};

// Windows by handle; the handle is the address of a byte the table owns.
std::map<WindowPtr, std::unique_ptr<char>>& Handles() {
  static std::map<WindowPtr, std::unique_ptr<char>> handles;
  return handles;
}

std::map<WindowPtr, PortWindow>& Windows() {
  static std::map<WindowPtr, PortWindow> windows;
  return windows;
}

PortWindow* Find(WindowPtr window) {
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : &it->second;
}

// The pen block and drawing-object block of a new record: pen 1 x 1 in mode patCopy,
// an inside-frame black pen and a white fill.
void MakePortBlocks(WindowData* d) {
  using namespace win32;
  PenState pen{};
  pen.pnSize = Point{1, 1};
  pen.pnMode = patCopy;
  d->penBlock = GlobalAlloc(GHND, sizeof(PenState));
  if (d->penBlock) {
    std::memcpy(GlobalLock(d->penBlock), &pen, sizeof pen);
    GlobalUnlock(d->penBlock);
  }
  PortGdiState gdi{};
  gdi.penStyle = PS_INSIDEFRAME;
  gdi.penWidth = Point{1, 0};
  gdi.penColor = PALETTERGB(0, 0, 0);
  gdi.fillStyle = BS_SOLID;
  gdi.fillColor = PALETTERGB(255, 255, 255);
  d->gdiBlock = GlobalAlloc(GHND, sizeof(PortGdiState));
  if (d->gdiBlock) {
    std::memcpy(GlobalLock(d->gdiBlock), &gdi, sizeof gdi);
    GlobalUnlock(d->gdiBlock);
  }
}

void FreeBlock(win32::HGLOBAL h) {
  if (!h) return;
  while (win32::GlobalFlags(h) & 0xFF) win32::GlobalUnlock(h);
  win32::GlobalFree(h);
}

}  // namespace

WindowPtr CreatePortWindow(const char*, int width, int height) {
  auto byte = std::make_unique<char>(0);
  auto window = reinterpret_cast<WindowPtr>(byte.get());
  Handles()[window] = std::move(byte);
  PortWindow w;
  w.width = width;
  w.height = height;
  Windows()[window] = w;
  return window;
}

void DestroyPortWindow(WindowPtr window) {
  if (!Find(window)) return;
  DisposeWindowData(window);
  Windows().erase(window);
  Handles().erase(window);
}

bool PortWindowExists(WindowPtr window) { return window && Find(window); }

win32::POINT PortClientOrigin(WindowPtr) { return win32::POINT{0, 0}; }

std::int32_t AttachWindowData(WindowPtr window, std::int32_t refCon, std::int32_t dialog, std::int32_t kind) {
  using namespace win32;
  PortWindow* w = Find(window);
  if (!w) return 0;
  HGLOBAL h = GlobalAlloc(GHND, sizeof(WindowData));
  if (!h) return 0;
  w->record = h;
  auto* d = static_cast<WindowData*>(GlobalLock(h));
  d->kind = kind;
  d->refCon = refCon;
  if (kind == kKindDesktopPort || kind == kKindScreenPort) {
    d->dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (d->dc) {
      PreparePortContext(d->dc, dialog != 0);
      SetMapMode(d->dc, MM_TEXT);
      SetWindowOrgEx(d->dc, -gGlobalOrigin.x, -gGlobalOrigin.y, nullptr);
    }
  }
  d->textMode = 1;
  d->palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  if (d->dc) SelectPalette(d->dc, d->palette, TRUE);
  MakePortBlocks(d);
  d->flags = dialog ? kWindowDataDialog : 0;
  d->updateRgn = CreateRectRgn(0, 0, 1, 1);
  d->clipRect = Rect{0, 0, w->width, w->height};
  GlobalUnlock(h);
  return 1;
}

void DisposeWindowData(WindowPtr window) {
  using namespace win32;
  PortWindow* w = Find(window);
  if (!w || !w->record) return;
  auto* d = static_cast<WindowData*>(GlobalLock(w->record));
  if (d->kind == kKindOffscreen) {
    GlobalUnlock(w->record);
    DisposeGWorld(window);
    return;
  }
  win32::HBRUSH patternBrush = nullptr;
  if (d->gdiBlock) {
    if (auto* gdi = static_cast<PortGdiState*>(GlobalLock(d->gdiBlock))) patternBrush = gdi->patternBrush;
    GlobalUnlock(d->gdiBlock);
  }
  if (d->dc) {
    ReleasePortContextObjects(d->dc);
    DeleteDC(d->dc);
  }
  if (patternBrush) DeleteObject(patternBrush);
  FreeBlock(d->penBlock);
  FreeBlock(d->gdiBlock);
  if (d->updateRgn) DeleteObject(d->updateRgn);
  GlobalUnlock(w->record);
  GlobalFree(w->record);
  w->record = nullptr;
}

WindowData* LockWindowData(WindowPtr window) {
  PortWindow* w = Find(window);
  return w && w->record ? static_cast<WindowData*>(win32::GlobalLock(w->record)) : nullptr;
}

void UnlockWindowData(WindowPtr window) {
  PortWindow* w = Find(window);
  if (w && w->record) win32::GlobalUnlock(w->record);
}

std::int32_t GetWindowKind(WindowPtr window) {
  WindowData* d = LockWindowData(window);
  if (!d) return -1;
  std::int32_t kind = d->kind;
  UnlockWindowData(window);
  return kind;
}

win32::HDC GetWindowDataDC(WindowPtr window) {
  WindowData* d = LockWindowData(window);
  if (!d) return nullptr;
  win32::HDC dc = d->dc;
  UnlockWindowData(window);
  return dc;
}

win32::HPALETTE GetWindowPalette(WindowPtr window) {
  WindowData* d = LockWindowData(window);
  if (!d) return nullptr;
  win32::HPALETTE palette = d->palette;
  UnlockWindowData(window);
  return palette;
}

Rect* GetPortRect(Rect* out, WindowPtr window) {
  *out = Rect{0, 0, 0, 0};
  PortWindow* w = Find(window);
  if (!w) return out;
  *out = Rect{0, 0, w->width, w->height};
  win32::HDC dc = nullptr;
  if (WindowData* d = LockWindowData(window)) {
    if (d->kind == kKindOffscreen) *out = Rect{0, 0, d->bounds[2], d->bounds[3]};
    dc = d->dc;
    UnlockWindowData(window);
  }
  if (dc) {
    win32::POINT corners[2] = {{out->left, out->top}, {out->right, out->bottom}};
    win32::DPtoLP(dc, corners, 2);
    *out = Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return out;
}

WindowPtr EnumLayerWindows(std::int32_t request, void* value) {
  std::vector<WindowPtr> all;
  for (auto& [window, w] : Windows()) all.push_back(window);
  for (WindowPtr window : all) {
    WindowData* d = LockWindowData(window);
    if (!d) continue;
    WindowPtr found = nullptr;
    if (request == kEnumResetPalette && d->palette == static_cast<win32::HPALETTE>(value)) {
      d->palette = static_cast<win32::HPALETTE>(win32::GetStockObject(win32::DEFAULT_PALETTE));
      if (d->dc) win32::SelectPalette(d->dc, d->palette, win32::TRUE);
    } else if (request == kEnumFindWorldBitmap && d->kind == kKindOffscreen &&
               d->bitmap == static_cast<win32::HBITMAP>(value)) {
      found = window;
    }
    UnlockWindowData(window);
    if (found) return found;
  }
  return nullptr;
}
