/*
 * Keeps one current port and its device context, and does the coordinate, origin and clip work on
 * that context. SetPort and OpenPort set the pair together, and the application and the other
 * drawing managers then draw through gCurrentPortDC. Clips go to the context as device-pixel
 * regions, and their boxes are also stored in the port's record so that GetClip can fall back on
 * them. InitGraf has to run before lines or frames are drawn, because it fills the hook table;
 * DisposeGrafGlobals frees the shared regions at the end.
 */
#include "toolbox/quickdraw.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/user.h"
#include "toolbox/fonts.h"
#include "toolbox/gworlds.h"
#include "toolbox/qdprivate.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"

QDGlobals qd;
win32::HDC gCurrentPortDC = nullptr;
DrawingHookTable DrawingHooks{};
win32::HCURSOR gArrowCursor = nullptr;
win32::COLORREF gChooserCustomColors[16] = {};
RgnHandle gScratchClipRgn = nullptr;
RgnHandle gVisRgnScratch = nullptr;
RgnHandle gClipRgnScratch = nullptr;

namespace {

// The layer's current port: what GetPort answers and where the layer draws. OpenPort
// changes it without changing thePort.
GrafPtr gCurrentPort = nullptr;

// Rows alternate between the two bytes, so 0xAA over 0x55 gives a one-pixel checkerboard.
void FillPattern(Pattern& p, std::uint8_t even, std::uint8_t odd) {
  for (int row = 0; row < 8; ++row) p.pat[row] = (row & 1) ? odd : even;
}

// Made on first use and then reused by later calls; the answer is still null if the platform
// cannot create a region.
RgnHandle Scratch(RgnHandle& region) {
  if (!region) region = win32::CreateRectRgn(0, 0, 0, 0);
  return region;
}

win32::BOOL NormalMoveTo(win32::HDC dc, int h, int v, win32::LPPOINT previous) {
  return win32::MoveToEx(dc, h, v, previous);
}

win32::BOOL NormalLineTo(win32::HDC dc, int h, int v) { return win32::LineTo(dc, h, v); }

// Whether the current context is the current port's own (not an update context).
bool CurrentContextIsOwn(const PortLock& port) { return port && port.data->dc == gCurrentPortDC; }

void StoreClipRect(const Rect& device) {
  PortLock port(gCurrentPort);
  // During an update the current context is a temporary one, and its clip must not replace the one
  // remembered for the port's own context.
  if (CurrentContextIsOwn(port)) port.data->clipRect = device;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers shared by the drawing managers

void PreparePortContext(win32::HDC dc, bool dialog) {
  using namespace win32;
  // SelectObject hands back the object it replaces. That one can be deleted only now, since an
  // object still selected into a context cannot be.
  DeleteObject(SelectObject(dc, CreatePen(PS_INSIDEFRAME, 1, PALETTERGB(0, 0, 0))));
  DeleteObject(SelectObject(dc, CreateSolidBrush(PALETTERGB(255, 255, 255))));
  // The mode comes first because extents are ignored in the fixed modes. With both extents 1, a
  // logical unit is one pixel and v grows downwards, leaving the origin as the sole difference
  // between local and device coordinates.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 1, 1, nullptr);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetMapperFlags(dc, 0);
  LOGFONTA lf{};
  if (dialog) GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  // A negative height asks for character height without internal leading. At 96 dots per inch, 8 *
  // 96 / 72 is 10 in whole numbers, so the height is -10.
  lf.lfHeight = -(8 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  lf.lfWidth = 0;
  if (!dialog) {
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfClipPrecision = 18;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    // The record was zeroed above, so a name cut to LF_FACESIZE - 1 characters still ends in a
    // zero.
    std::strncpy(lf.lfFaceName, GetApplicationFontFace(), LF_FACESIZE - 1);
  }
  if (HFONT font = CreateFontIndirectA(&lf)) DeleteObject(SelectObject(dc, font));
}

void ReleasePortContextObjects(win32::HDC dc) {
  using namespace win32;
  // Stock objects survive DeleteObject.
  DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
  // With stock objects back in all three places, the context holds nothing of the port's that
  // would leak when it is deleted.
  DeleteObject(SelectObject(dc, GetStockObject(NULL_PEN)));
  DeleteObject(SelectObject(dc, GetStockObject(NULL_BRUSH)));
}

win32::HBRUSH MakePatternBrush(const Pattern& pattern) {
  // Device bitmap rows are a multiple of two bytes.
  std::uint8_t bits[16] = {};
  // Row 3 of the pattern goes to byte 6; the odd bytes are padding and stay zero.
  for (int row = 0; row < 8; ++row) bits[row * 2] = pattern.pat[row];
  win32::HBITMAP bitmap = win32::CreateBitmap(8, 8, 1, 1, bits);
  if (!bitmap) return nullptr;
  win32::HBRUSH brush = win32::CreatePatternBrush(bitmap);
  // The brush keeps its own copy of the bits, so the bitmap is no longer needed. The caller owns
  // the brush.
  win32::DeleteObject(bitmap);
  return brush;
}

void DisposeFill(const PortLock& port, win32::HBRUSH fill) {
  if (!fill) return;
  // The port's own pattern brush is used again by later drawing and has to outlive this fill.
  if (port.gdi && port.gdi->patternBrush == fill) return;
  win32::DeleteObject(fill);
}

win32::HDC ScreenContext() {
  static win32::HDC screen = win32::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  return screen;
}

Rect LocalToDeviceRect(win32::HDC dc, const Rect& r) {
  win32::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  if (dc) win32::LPtoDP(dc, corners, 2);
  return Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

WindowPtr PortOfBitMap(const void* bitmap) {
  if (!bitmap) return nullptr;
  auto window = reinterpret_cast<WindowPtr>(const_cast<void*>(bitmap));
  // The pointer may be a window or a bitmap handle, so the window test comes first. A live window
  // that is not a port answers null and is not looked up as a bitmap.
  if (PortWindowExists(window)) {
    std::int32_t kind = GetWindowKind(window);
    return kind >= 0 && kind < kFirstChildKind ? window : nullptr;
  }
  auto map = reinterpret_cast<win32::HBITMAP>(const_cast<void*>(bitmap));
  return EnumLayerWindows(kEnumFindWorldBitmap, map);
}

void InstallNormalLineHooks() {
  DrawingHooks.MoveTo = NormalMoveTo;
  DrawingHooks.LineTo = NormalLineTo;
}

bool NormalLineHooksInstalled() {
  // Compares addresses, so a hook that merely forwards to the drawing routines still counts as a
  // different one.
  return DrawingHooks.MoveTo == NormalMoveTo && DrawingHooks.LineTo == NormalLineTo;
}

void InstallNormalDrawingHooks() {
  InstallNormalLineHooks();
  DrawingHooks.FrameRect = FrameRect;
  DrawingHooks.FramePoly = FramePoly;
  DrawingHooks.FrameRoundRect = FrameRoundRect;
  DrawingHooks.FrameRgn = FrameRgn;
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void InitGraf(void*) {
  qd.thePort = nullptr;
  // A set bit draws the background colour.
  FillPattern(qd.black, 0x00, 0x00);
  FillPattern(qd.white, 0xFF, 0xFF);
  // In 0xAA half the bits are clear, in 0x77 two of eight and in 0x88 six of eight. The greys
  // therefore show the text colour on a half, a quarter and three quarters of the pixels.
  FillPattern(qd.gray, 0xAA, 0x55);
  FillPattern(qd.ltGray, 0x77, 0xDD);
  FillPattern(qd.dkGray, 0x88, 0x22);
  gArrowCursor = win32::LoadCursorA(nullptr, win32::IDC_ARROW);
  for (win32::COLORREF& c : gChooserCustomColors) c = win32::RGB(255, 255, 255);
  InstallNormalDrawingHooks();
  // The fixed seed makes rand give the same sequence in each run until something reseeds it.
  std::srand(1);
  win32::BYTE keys[256] = {};
  // The low bit of a key's state is its toggle. When Num Lock is off, one simulated press and
  // release turns it on.
  if (win32::GetKeyboardState(keys) && !(keys[win32::VK_NUMLOCK] & 1)) {
    auto scan = static_cast<win32::BYTE>(win32::MapVirtualKeyA(win32::VK_NUMLOCK, 0));
    win32::keybd_event(static_cast<win32::BYTE>(win32::VK_NUMLOCK), scan, win32::KEYEVENTF_EXTENDEDKEY, 0);
    win32::keybd_event(static_cast<win32::BYTE>(win32::VK_NUMLOCK), scan,
                       win32::KEYEVENTF_EXTENDEDKEY | win32::KEYEVENTF_KEYUP, 0);
  }
}

void DisposeGrafGlobals() {
  FreeFontTable();
  if (gRecordingPoly) KillPoly(gRecordingPoly);
  // Clearing each handle after deletion lets Scratch or the accumulator make a new region later
  // instead of using a deleted one.
  for (RgnHandle* r : {&gScratchClipRgn, &gVisRgnScratch, &gClipRgnScratch, &gRgnAccumulator}) {
    if (*r) win32::DeleteObject(*r);
    *r = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Ports

void OpenPort(DesktopPort* port) {
  if (!port) return;
  // Cleared first, so a failure below leaves the caller with a null window and context, and the
  // current port unchanged.
  port->window = nullptr;
  port->dc = nullptr;
  Rect desktop{0, 0, 0, 0};
  win32::GetWindowRect(win32::GetDesktopWindow(), &desktop);
  WindowPtr window = CreatePortWindow("OpenPort", desktop.right - desktop.left, desktop.bottom - desktop.top);
  if (!window) return;
  // Without a record the window has no port state and could never be drawn in as a port, so it is
  // destroyed again.
  if (!AttachWindowData(window, 0, 0, kKindDesktopPort)) {
    DestroyPortWindow(window);
    return;
  }
  port->window = window;
  port->dc = GetWindowDataDC(window);
  gCurrentPort = window;
  gCurrentPortDC = port->dc;
}

void ClosePort(DesktopPort* port) {
  if (!port) return;
  if (port->window) DisposeWindow(port->window);
  // Another port that is current stays current; only the closed one is dropped.
  if (gCurrentPort == port->window) {
    gCurrentPort = nullptr;
    gCurrentPortDC = nullptr;
  }
  port->window = nullptr;
  port->dc = nullptr;
}

void SetPort(GrafPtr port) {
  // Controls, fields and lists keep smaller records of their own: not ports.
  if (!PortWindowExists(port)) return;
  std::int32_t kind = GetWindowKind(port);
  if (kind < 0 || kind >= kFirstChildKind) return;
  PortLock lock(port);
  if (!lock) return;
  gCurrentPort = port;
  qd.thePort = port;
  // The context comes from the port's record, so it is read while the lock still pins that record.
  gCurrentPortDC = lock.data->dc;
}

void GetPort(GrafPtr* port) {
  if (port) *port = gCurrentPort;
}

GrafPtr CurrentPort() {
  // A window can be destroyed while it is current; callers then get null instead of a dead handle.
  if (gCurrentPort && !PortWindowExists(gCurrentPort)) gCurrentPort = nullptr;
  return gCurrentPort;
}

void SetOrigin(std::int16_t h, std::int16_t v) {
  // The client area's top left pixel takes the coordinates (h, v). After SetOrigin(10, 20), local
  // (10, 20) is device (0, 0).
  if (gCurrentPortDC) win32::SetWindowOrgEx(gCurrentPortDC, h, v, nullptr);
}

void LocalToGlobal(Point* point) {
  if (!point) return;
  win32::POINT p{point->h, point->v};
  // Local to device, then to screen, then relative to gGlobalOrigin. With port origin (10, 20),
  // the client area at (100, 50) and a zero global origin, local (15, 25) becomes device (5, 5)
  // and global (105, 55).
  if (gCurrentPortDC) win32::LPtoDP(gCurrentPortDC, &p, 1);
  win32::POINT client = PortClientOrigin(gCurrentPort);
  point->h = p.x + client.x - gGlobalOrigin.x;
  point->v = p.y + client.y - gGlobalOrigin.y;
}

void GlobalToLocal(Point* point) {
  if (!point) return;
  win32::POINT client = PortClientOrigin(gCurrentPort);
  // The steps of LocalToGlobal in reverse order: the offsets come off before the context converts
  // device to local.
  win32::POINT p{point->h + gGlobalOrigin.x - client.x, point->v + gGlobalOrigin.y - client.y};
  if (gCurrentPortDC) win32::DPtoLP(gCurrentPortDC, &p, 1);
  point->h = p.x;
  point->v = p.y;
}

void ClipRect(const Rect* rect) {
  if (!rect || !gCurrentPortDC) return;
  // Clip regions are in device pixels, so a later SetOrigin does not move the clip on screen.
  Rect device = LocalToDeviceRect(gCurrentPortDC, *rect);
  RgnHandle clip = Scratch(gScratchClipRgn);
  win32::SetRectRgn(clip, device.left, device.top, device.right, device.bottom);
  // The context takes a copy, which leaves the scratch region free for the next call.
  win32::SelectClipRgn(gCurrentPortDC, clip);
  StoreClipRect(device);
}

void GetClip(RgnHandle region) {
  if (!region) return;
  Rect box{0, 0, 0, 0};
  if (gCurrentPortDC) win32::GetClipBox(gCurrentPortDC, &box);
  // The clip box covers only what is visible, so a hidden window or a missing context gives an
  // empty one. The remembered rectangle then stands in, turned from device pixels back to local
  // coordinates.
  if (win32::IsRectEmpty(&box)) {
    PortLock port(gCurrentPort);
    if (port) {
      box = port.data->clipRect;
      win32::POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
      if (gCurrentPortDC) win32::DPtoLP(gCurrentPortDC, corners, 2);
      box = Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
  }
  win32::SetRectRgn(region, box.left, box.top, box.right, box.bottom);
}

void SetClip(RgnHandle region) {
  if (!region || !gCurrentPortDC) return;
  RgnHandle clip = Scratch(gScratchClipRgn);
  // Works on a copy because the region is shifted below and the caller's must stay in local
  // coordinates.
  win32::CombineRgn(clip, region, nullptr, win32::RGN_COPY);
  Rect box;
  win32::GetRgnBox(clip, &box);
  win32::POINT corner{box.left, box.top};
  // At one pixel per unit the conversion is a pure shift, so one corner is enough. With origin
  // (10, 20), a box at (30, 40) maps to (20, 20), and the whole region moves by (-10, -20).
  win32::LPtoDP(gCurrentPortDC, &corner, 1);
  int dx = corner.x - box.left;
  int dy = corner.y - box.top;
  win32::OffsetRgn(clip, dx, dy);
  win32::SelectClipRgn(gCurrentPortDC, clip);
  win32::OffsetRect(&box, dx, dy);
  // The record holds a rectangle, so only the bounding box of an irregular clip is remembered.
  StoreClipRect(box);
}

RgnHandle GetPortVisRgn(GrafPtr port) {
  RgnHandle vis = Scratch(gVisRgnScratch);
  Rect r{0, 0, 0, 0};
  bool updating = false;
  {
    PortLock lock(port);
    // During an update just the rectangle being repainted counts as visible; otherwise the whole
    // port does. The lock is released before GetPortRect is called.
    if (lock && lock.data->updating) {
      r = lock.data->paintRect;
      updating = true;
    }
  }
  if (!updating) GetPortRect(&r, port);
  win32::SetRectRgn(vis, r.left, r.top, r.right, r.bottom);
  return vis;
}

RgnHandle GetPortClipRgn(GrafPtr port) {
  RgnHandle clip = Scratch(gClipRgnScratch);
  win32::HDC dc = GetWindowDataDC(port);
  if (!dc) return clip;
  Rect box{0, 0, 0, 0};
  win32::GetClipBox(dc, &box);
  win32::SetRectRgn(clip, box.left, box.top, box.right, box.bottom);
  return clip;
}

GrafPtr GetPortBitMap(GrafPtr port) { return port; }

PixMapHandle GetPortPixMap(GrafPtr port) {
  PortLock lock(port);
  // PortOfBitMap can find the world again from this bitmap. The handle still belongs to the world.
  return lock.IsWorld() ? lock.data->bitmap : nullptr;
}
