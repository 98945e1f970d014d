// Shared by the GDI's sources: the objects behind the handles, the device context and the
// helpers every drawing call uses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/gdi/region.h"
#include "platform/win32/gdi_internal.h"

namespace win32::gdi {

enum class Kind : std::uint8_t { Pen, Brush, Font, Bitmap, Region, Palette };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  bool deletePending = false;
  int useCount = 0;  // selections, current and saved
};

struct PenObj : Object {
  PenObj() : Object(Kind::Pen) {}
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BrushObj : Object {
  BrushObj() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG_PTR hatch = 0;  // what GetObjectA reports
  // Pattern brushes: width x height cells, either 0/1 values of a monochrome bitmap (0 draws the
  // text colour, 1 the background colour) or 0x00RRGGBB colours.
  int patWidth = 0;
  int patHeight = 0;
  bool mono = false;
  std::vector<std::uint32_t> pattern;
};

struct FontObj : Object {
  FontObj() : Object(Kind::Font) {}
  LOGFONTA lf{};
};

struct BitmapObj : Object {
  BitmapObj() : Object(Kind::Bitmap) {}
  Surface surface;
  bool dibSection = false;
  bool monoDevice = false;  // a 1-bit device bitmap: colours come from the contexts
  BITMAPINFOHEADER dibHeader{};
  void* selectedIn = nullptr;  // the DC holding it
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  Region rgn;
};

struct PaletteObj : Object {
  PaletteObj() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

// What SaveDC keeps.
struct DCState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  DWORD mapperFlags = 0;
  POINT brushOrg{0, 0};
  POINT position{0, 0};
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ palette = nullptr;
  std::optional<Region> clip;  // device coordinates
};

struct DC {
  enum class Type { Memory, Display, Window };
  Type type = Type::Memory;
  Surface* surface = nullptr;
  POINT origin{0, 0};           // surface point of device (0, 0)
  std::optional<Region> visible;  // device coordinates
  void* owner = nullptr;
  DCState s;
  std::vector<DCState> saved;

  // Effective clip in surface coordinates, rebuilt on demand.
  bool clipValid = false;
  std::uint32_t clipGeneration = 0;
  Surface* clipSurface = nullptr;
  Region clipRegion;

  // Font face of the selected font at the current scale.
  fonts::FacePtr face;
  HGDIOBJ faceFont = nullptr;
  int faceHeight = 0;
  int faceWidth = 0;
};

// Handle tables.
HGDIOBJ AddObject(std::unique_ptr<Object> object);
Object* FindObject(HGDIOBJ handle);
template <class T>
T* Find(HGDIOBJ handle, Kind kind) {
  Object* o = FindObject(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline PenObj* FindPen(HGDIOBJ h) { return Find<PenObj>(h, Kind::Pen); }
inline BrushObj* FindBrush(HGDIOBJ h) { return Find<BrushObj>(h, Kind::Brush); }
inline FontObj* FindFont(HGDIOBJ h) { return Find<FontObj>(h, Kind::Font); }
inline BitmapObj* FindBitmap(HGDIOBJ h) { return Find<BitmapObj>(h, Kind::Bitmap); }
inline RegionObj* FindRegion(HGDIOBJ h) { return Find<RegionObj>(h, Kind::Region); }
inline PaletteObj* FindPalette(HGDIOBJ h) { return Find<PaletteObj>(h, Kind::Palette); }
// Selection counting; the last release of a pending-delete object frees it.
void Retain(HGDIOBJ handle);
void Release(HGDIOBJ handle);

HDC AddDC(std::unique_ptr<DC> dc);
DC* FindDC(HDC handle);
void DestroyDC(HDC handle);

// Stock objects (made on first use).
HGDIOBJ Stock(int index);
HGDIOBJ StockBitmap();  // the 1x1 monochrome bitmap of new memory contexts

// Mapping.
bool IsIdentityMapping(const DC& dc);
POINT ToDevice(const DC& dc, POINT p);
POINT ToLogical(const DC& dc, POINT p);
// Logical rectangle to a normalised device rectangle.
RECT ToDeviceRect(const DC& dc, int left, int top, int right, int bottom);
// Scales of logical lengths to device pixels.
int ScaleWidth(const DC& dc, int width);
int ScaleHeight(const DC& dc, int height);

// Colours.
COLORREF ResolveColor(const DC& dc, COLORREF color);  // to plain 0x00BBGGRR
inline std::uint32_t ColorToRgb(COLORREF c) {          // COLORREF to 0x00RRGGBB
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF RgbToColor(std::uint32_t v) { return ColorToRgb(v); }

// Clip in surface coordinates, or null when nothing can be drawn.
const Region* EffectiveClip(DC& dc);
void InvalidateClip(DC& dc);
// The surface point of logical (x, y); false when the clip leaves it out.
bool VisiblePoint(DC& dc, int x, int y, POINT& surfacePoint);

// Fonts.
const fonts::Face* CurrentFace(DC& dc);

// Surfaces and pixel formats (bitmap.cpp).
bool IsIndexed(const Surface& s);
std::uint32_t PixelFromRgb(const Surface& s, std::uint32_t rgb);
std::uint32_t RgbFromPixel(const Surface& s, std::uint32_t pixel);
// Pixel values of n pixels of row y from column x, and back.
void UnpackRow(const Surface& s, int x, int y, int n, std::uint32_t* out);
void PackRow(Surface& s, int x, int y, int n, const std::uint32_t* in);
std::uint32_t ReadPixel(const Surface& s, int x, int y);
void WritePixel(Surface& s, int x, int y, std::uint32_t pixel);
int RowBytes(int width, int bits, int align);  // align 2 or 4
// Sets up a surface over a packed DIB's pixels (no copy); false when the header is unusable.
bool WrapDib(const BITMAPINFO* info, UINT usage, const void* bits, Surface& out, const DC* dc);
// Colour table (RGBQUAD) of a DIB header, or empty.
std::vector<RGBQUAD> DibColors(const BITMAPINFO* info, UINT usage, const DC* dc);
int DibColorCount(const BITMAPINFOHEADER& h);
void InitDibSurface(Surface& s, int width, int height, int bits, bool topDown, std::size_t align);
std::vector<RGBQUAD> DefaultColors(int bits);
// The selected bitmap when the context is a memory context.
BitmapObj* SelectedBitmap(const DC& dc);

// System colours.
COLORREF SysColor(int index);

}  // namespace win32::gdi
