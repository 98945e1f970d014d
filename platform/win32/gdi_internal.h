// What the window manager and the hosts need of the GDI beyond the Win32 calls:
// pixel surfaces, contexts over a surface with an origin and a visible region,
// the screen surface, surface copies for scrolling, and the system colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/win32/gdi.h"

namespace win32::gdi {

// Pixel memory comes zeroed from the system (big blocks straight from fresh pages, on huge
// pages where the system allows), so making a surface costs no fill of its own and few page
// faults. Elements made without a value are left as allocated: zero in a fresh block.
void* AllocatePixels(std::size_t bytes);
// bytes: as allocated.
void FreePixels(void* pixels, std::size_t bytes);

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = AllocatePixels(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { FreePixels(p, n * sizeof(T)); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const {
    return true;
  }
};

// Owned pixels: a fresh PixelStorage(n) is n zero bytes without writing them.
using PixelStorage = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

// A block of pixels the GDI draws on. Row 0 is the top row; stride is the byte distance from
// one row to the next (negative for bottom-up memory). 32-bit pixels are 0x00RRGGBB words.
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;  // 1, 4, 8, 16, 24 or 32
  std::ptrdiff_t stride = 0;
  std::uint8_t* top = nullptr;
  std::vector<RGBQUAD> colors;  // colour table of 1-, 4- and 8-bit surfaces
  // Masks of 16- and 32-bit pixels (16-bit default 5-5-5).
  std::uint32_t redMask = 0x00FF0000;
  std::uint32_t greenMask = 0x0000FF00;
  std::uint32_t blueMask = 0x000000FF;
  // A 1-bit device bitmap: in copies its 0 bits take the text colour and its 1 bits the
  // background colour of the context they are drawn into.
  bool monochromeDevice = false;
  // Bumped whenever the size or the pixel address changes, so that contexts recompute their clip.
  std::uint32_t generation = 0;
  // Union of what was drawn since TakeDirty (surface coordinates); empty when nothing.
  RECT dirty{0, 0, 0, 0};
  // Pixel storage when the surface owns it (empty for surfaces over outside memory).
  PixelStorage storage;

  std::uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * stride; }
  std::uint32_t* Row32(int y) const { return reinterpret_cast<std::uint32_t*>(Row(y)); }
  void MarkDirty(const RECT& r);
  // Answers the dirty rectangle and clears it.
  RECT TakeDirty();
  // (Re)allocates owned 32-bit storage, rows top-down, filled with the colour (0x00RRGGBB).
  void Allocate32(int w, int h, std::uint32_t fill = 0x00FFFFFF);
};

// The screen: a 32-bit surface, 1280 x 1024 until SetScreenSize.
Surface& ScreenSurface();
// Resizes the screen surface (contents are lost, filled with black); contexts over it follow.
void SetScreenSize(int width, int height);

// A context drawing on a surface (a window context): device point (0, 0) lies on surface point
// origin, and drawing is limited to the visible region (device coordinates; null: the surface).
// The surface must outlive the context. The context is deleted with DeleteDC.
HDC CreateSurfaceDC(Surface* surface, POINT origin, HRGN visible);
void SetDCOrigin(HDC dc, POINT origin);
POINT GetDCOrigin(HDC dc);
// Copies the region (device coordinates); null removes the limit.
void SetDCVisibleRegion(HDC dc, HRGN visible);
// Answers a copy of the visible region in device coordinates, or null when it has none.
HRGN GetDCVisibleRegion(HDC dc);
Surface* GetDCSurface(HDC dc);
// Back to a fresh context's state: default attributes, mapping and stock objects selected,
// no clip region, no saved states. Origin, visible region, surface and owner stay.
void ResetDC(HDC dc);
// A value the window manager keeps with a context (its window).
void SetDCOwner(HDC dc, void* owner);
void* GetDCOwner(HDC dc);

// Moves the pixels of area (surface coordinates) by dx, dy within the surface; only pixels
// inside clip (surface coordinates; null: the whole surface) are written.
void ScrollSurface(Surface& surface, const RECT& area, int dx, int dy, HRGN clip);

// The system colours behind FillRect's (COLOR_xxx + 1) brushes; GetSysColor answers these.
COLORREF SystemColor(int index);
void SetSystemColor(int index, COLORREF color);

}  // namespace win32::gdi
