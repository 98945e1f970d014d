// Shared by the drawing managers' sources: a port's record and pen blocks pinned for
// one call, the colour conversions, and the set-up of a port's drawing context.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "platform/win32/memory.h"
#include "toolbox/portwindows.h"
#include "toolbox/quickdraw.h"

// A port's window record with its pen state and drawing-object state, pinned while
// the object lives. Every member is null when the window has no port record.
class PortLock {
 public:
  explicit PortLock(WindowPtr port) : port_(port) {
    // Controls, fields and lists keep smaller records: only the kind may be read there.
    std::int32_t kind = port ? GetWindowKind(port) : -1;
    data = kind >= 0 && kind < kFirstChildKind ? LockWindowData(port) : nullptr;
    if (!data) return;
    if (data->penBlock) pen = static_cast<PenState*>(win32::GlobalLock(data->penBlock));
    if (data->gdiBlock) gdi = static_cast<PortGdiState*>(win32::GlobalLock(data->gdiBlock));
  }
  ~PortLock() {
    if (!data) return;
    if (pen) win32::GlobalUnlock(data->penBlock);
    if (gdi) win32::GlobalUnlock(data->gdiBlock);
    UnlockWindowData(port_);
  }
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  explicit operator bool() const { return data != nullptr; }
  bool IsDialog() const { return data && (data->flags & kWindowDataDialog); }
  bool IsWorld() const { return data && data->kind == kKindOffscreen; }

  WindowData* data = nullptr;
  PenState* pen = nullptr;
  PortGdiState* gdi = nullptr;

 private:
  WindowPtr port_;
};

// Offscreen-world bits of the record's flags (bit 0 marks a dialog port).
constexpr std::int32_t kWorldDibSection = 2;
constexpr std::int32_t kWorldOwnsPalette = 4;

// 16-bit components to 8 bits, rounded to nearest without passing 255, and back.
constexpr std::uint8_t Color16To8(std::uint16_t c) {
  return static_cast<std::uint8_t>((c >> 8) + ((c & 0x80) && c < 0xFF00 ? 1 : 0));
}
constexpr std::uint16_t Color8To16(std::uint8_t c) { return static_cast<std::uint16_t>(c << 8 | 0x7F); }

// A palette-relative colour reference of the rounded colour.
inline win32::COLORREF RGBColorToRef(const RGBColor& c) {
  return win32::PALETTERGB(Color16To8(c.red), Color16To8(c.green), Color16To8(c.blue));
}
inline RGBColor RefToRGBColor(win32::COLORREF c) {
  return RGBColor{Color8To16(win32::GetRValue(c)), Color8To16(win32::GetGValue(c)), Color8To16(win32::GetBValue(c))};
}

// The pen, fill and font a new port context gets: an inside-frame black pen, a white
// fill, transparent text background, and the application font at 8 points.
void PreparePortContext(win32::HDC dc, bool dialog);
// Selects the stock font, null pen and null brush and deletes what they replace.
void ReleasePortContextObjects(win32::HDC dc);

// An 8 x 8 pattern fill: clear bits in the text colour, set bits in the background colour.
win32::HBRUSH MakePatternBrush(const Pattern& pattern);
// Disposes of a fill unless it is the port's pattern brush or a stock object.
void DisposeFill(const PortLock& port, win32::HBRUSH fill);

// A context on the screen, kept for the whole run (the layer's stand-in for the
// screen's own context).
win32::HDC ScreenContext();

// Local rectangle to device pixels on a context.
Rect LocalToDeviceRect(win32::HDC dc, const Rect& r);

// The port that a CopyBits or pixel routine was handed: a port itself, or the pixel map
// of an offscreen world.
WindowPtr PortOfBitMap(const void* bitmap);
