// Handle tables, stock objects, pens, brushes, selection and deletion.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/win32/gdi/convert.h"
#include "platform/win32/gdi/private.h"

namespace win32::gdi {

namespace {

// Handles are numbers well above the (COLOR_xxx + 1) brush values; they are never dereferenced.
std::uintptr_t gNextHandle = 0x10000;

// The counter is not wound back when an item is erased, so a stale handle misses instead of
// finding a newer item.
std::uintptr_t NewHandleValue() {
  gNextHandle += 4;
  return gNextHandle;
}

// GDI objects and device contexts draw their handles from the same numbers.
template <class T>
struct HandleTable {
  // Owns the items. They live behind unique_ptr, so a pointer from Find stays good while others
  // are added, until its own item is erased.
  std::unordered_map<std::uintptr_t, std::unique_ptr<T>> items;

  std::uintptr_t Add(std::unique_ptr<T> item) {
    std::uintptr_t v = NewHandleValue();
    items.emplace(v, std::move(item));
    return v;
  }
  // Null and unknown handles both give null; callers rely on this as their handle check.
  T* Find(const void* handle) const {
    if (!handle) return nullptr;
    auto it = items.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == items.end() ? nullptr : it->second.get();
  }
  void Erase(const void* handle) { items.erase(reinterpret_cast<std::uintptr_t>(handle)); }
};

// A function-local static is built on first use, so other static objects may create GDI objects
// during start-up.
HandleTable<Object>& Objects() {
  static HandleTable<Object> table;
  return table;
}

HandleTable<DC>& DCs() {
  static HandleTable<DC> table;
  return table;
}

void EraseObject(HGDIOBJ h) { Objects().Erase(h); }

HGDIOBJ MakeStockPen(UINT style, COLORREF color) {
  auto p = std::make_unique<PenObj>();
  p->style = style;
  p->color = color;
  p->width = style == PS_NULL ? 0 : 1;
  // The stock flag is what makes DeleteObject report success without deleting, and stops Release
  // from erasing the object.
  p->stock = true;
  return AddObject(std::move(p));
}

HGDIOBJ MakeStockBrush(UINT style, COLORREF color) {
  auto b = std::make_unique<BrushObj>();
  b->style = style;
  b->color = color;
  b->stock = true;
  return AddObject(std::move(b));
}

HGDIOBJ MakeStockFont(const char* face, LONG height, LONG weight, BYTE pitch) {
  auto f = std::make_unique<FontObj>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfPitchAndFamily = pitch;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  f->stock = true;
  return AddObject(std::move(f));
}

HGDIOBJ MakeDefaultPalette() {
  static const BYTE colors[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  auto p = std::make_unique<PaletteObj>();
  for (const auto& c : colors) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  p->stock = true;
  return AddObject(std::move(p));
}

// A brush holding the pixels of `s`: pixel values as they are for a monochrome pattern
// (they pick the text or background colour), colours otherwise.
HBRUSH PatternBrush(UINT style, ULONG_PTR hatch, const Surface& s, bool mono) {
  auto b = std::make_unique<BrushObj>();
  b->style = style;
  b->hatch = hatch;
  b->patWidth = s.width;
  b->patHeight = s.height;
  b->mono = mono;
  // The brush keeps its own unpacked copy, one 32-bit value per pixel, row after row without
  // padding. The source bitmap can be changed or deleted without affecting the brush.
  b->pattern.resize(static_cast<std::size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    std::uint32_t* row = b->pattern.data() + static_cast<std::size_t>(y) * s.width;
    // Writes raw pixel values into the row; for a colour pattern the next step replaces each of
    // them in place.
    UnpackRow(s, 0, y, s.width, row);
    if (!mono)
      for (int x = 0; x < s.width; ++x) row[x] = RgbFromPixel(s, row[x]);
  }
  return AddObject(std::move(b));
}

}  // namespace

// Takes ownership and returns a handle with no uses counted; selecting the object is what adds
// one.
HGDIOBJ AddObject(std::unique_ptr<Object> object) { return reinterpret_cast<HGDIOBJ>(Objects().Add(std::move(object))); }

Object* FindObject(HGDIOBJ handle) { return Objects().Find(handle); }

// Each call needs a matching Release, or a later DeleteObject stays pending and the object is not
// freed.
void Retain(HGDIOBJ handle) {
  if (Object* o = FindObject(handle)) ++o->useCount;
}

// Drops one use and finishes a delayed delete. If DeleteObject was called while the object was in
// one DC, the count goes from 1 to 0 here and the object is erased, so pointers to it must not be
// used after this call.
void Release(HGDIOBJ handle) {
  Object* o = FindObject(handle);
  if (!o) return;
  if (o->useCount > 0) --o->useCount;
  // Comes before the erase below, which destroys the object. With its last use gone, the bitmap
  // can be selected into another DC.
  if (o->useCount == 0 && o->kind == Kind::Bitmap) static_cast<BitmapObj*>(o)->selectedIn = nullptr;
  if (o->useCount == 0 && o->deletePending && !o->stock) EraseObject(handle);
}

HDC AddDC(std::unique_ptr<DC> dc) { return reinterpret_cast<HDC>(DCs().Add(std::move(dc))); }

DC* FindDC(HDC handle) { return DCs().Find(handle); }

void DestroyDC(HDC handle) { DCs().Erase(handle); }

// Makes each object on first request and keeps its handle, so repeated calls return the same one.
HGDIOBJ Stock(int index) {
  static HGDIOBJ table[DEFAULT_GUI_FONT + 1] = {};
  // Index 9 is a hole in the Windows stock object numbering.
  if (index < 0 || index > DEFAULT_GUI_FONT || index == 9) return nullptr;
  if (!table[index]) {
    switch (index) {
      case WHITE_BRUSH: table[index] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255)); break;
      case LTGRAY_BRUSH: table[index] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192)); break;
      case GRAY_BRUSH: table[index] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128)); break;
      case DKGRAY_BRUSH: table[index] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64)); break;
      case BLACK_BRUSH: table[index] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0)); break;
      case NULL_BRUSH: table[index] = MakeStockBrush(BS_NULL, 0); break;
      case WHITE_PEN: table[index] = MakeStockPen(PS_SOLID, RGB(255, 255, 255)); break;
      case BLACK_PEN: table[index] = MakeStockPen(PS_SOLID, RGB(0, 0, 0)); break;
      case NULL_PEN: table[index] = MakeStockPen(PS_NULL, 0); break;
      case OEM_FIXED_FONT:
      case ANSI_FIXED_FONT:
      case SYSTEM_FIXED_FONT:
        table[index] = MakeStockFont("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        break;
      case ANSI_VAR_FONT: table[index] = MakeStockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS); break;
      case SYSTEM_FONT:
      case DEVICE_DEFAULT_FONT:
        table[index] = MakeStockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        break;
      case DEFAULT_PALETTE: table[index] = MakeDefaultPalette(); break;
      // A negative height asks for a character height, while the positive heights of the other
      // stock fonts ask for a cell height.
      case DEFAULT_GUI_FONT: table[index] = MakeStockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS); break;
      default: return nullptr;
    }
  }
  return table[index];
}

// The same 1 by 1 monochrome bitmap is returned each time. As a stock object it may be selected
// into several memory DCs at once, which SelectObject refuses for other bitmaps.
HGDIOBJ StockBitmap() {
  static HGDIOBJ bitmap = [] {
    auto b = std::make_unique<BitmapObj>();
    InitDibSurface(b->surface, 1, 1, 1, true, 2);
    b->surface.monochromeDevice = true;
    b->monoDevice = true;
    b->stock = true;
    return AddObject(std::move(b));
  }();
  return bitmap;
}

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

HGDIOBJ GetStockObject(int index) { return Stock(index); }

// Device contexts live in their own table, so this overload is needed beside the one for objects.
DWORD GetObjectType(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return 0;
  return dc->type == DC::Type::Memory ? OBJ_MEMDC : OBJ_DC;
}

DWORD GetObjectType(HGDIOBJ object) {
  Object* o = FindObject(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
  }
  return 0;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto p = std::make_unique<PenObj>();
  // Drops flag bits outside the style, so PS_GEOMETRIC | PS_DASH becomes PS_DASH.
  UINT st = static_cast<UINT>(style) & PS_STYLE_MASK;
  if (st > PS_INSIDEFRAME) st = PS_SOLID;
  p->style = st;
  // Negative widths become 0, which CurrentPen later draws as one pixel.
  p->width = std::max(width, 0);
  p->color = color;
  return AddObject(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  // Only the x part of the width is used.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<BrushObj>();
  b->style = BS_SOLID;
  b->color = color;
  return AddObject(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObj* bm = FindBitmap(bitmap);
  if (!bm || bm->surface.width <= 0 || bm->surface.height <= 0) return nullptr;
  const Surface& s = bm->surface;
  // The bitmap handle is kept just as a value for GetObjectA to report; the brush does not retain
  // the bitmap.
  return PatternBrush(BS_PATTERN, reinterpret_cast<ULONG_PTR>(bitmap), s, s.monochromeDevice);
}

// Expects header, colour table and pixels in one block. The brush stores unpacked pixels together
// with the block's address, which GetObjectA reports.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  if (!packedDib) return nullptr;
  const auto* info = static_cast<const BITMAPINFO*>(packedDib);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Refuses the older, shorter header, whose fields are laid out differently.
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  // Palette indexes take 2 bytes each and RGB entries 4, so a table of 256 colours is 512 or 1024
  // bytes long. Getting this wrong would shift the start of the pixels.
  std::size_t tableBytes = static_cast<std::size_t>(DibColorCount(h)) * (usage == DIB_PAL_COLORS ? 2 : 4);
  // With BI_BITFIELDS, three 4-byte colour masks follow the header in place of the table.
  if (h.biCompression == BI_BITFIELDS) tableBytes = 12;
  const std::uint8_t* bits = static_cast<const std::uint8_t*>(packedDib) + h.biSize + tableBytes;
  Surface s;
  if (!WrapDib(info, DIB_RGB_COLORS, bits, s, nullptr)) return nullptr;
  // Colour indexes of a palette-index table are resolved when the brush is made.
  if (usage == DIB_PAL_COLORS) s.colors = DibColors(info, usage, nullptr);
  return PatternBrush(BS_DIBPATTERNPT, reinterpret_cast<ULONG_PTR>(packedDib), s, false);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: {
      auto b = std::make_unique<BrushObj>();
      b->style = BS_NULL;
      return AddObject(std::move(b));
    }
    // For this style lbHatch holds a bitmap handle; for BS_DIBPATTERNPT it holds a pointer, with
    // the colour usage in the low word of lbColor.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), LOWORD(brush->lbColor));
    default: return nullptr;
  }
}

// Finds the DC slot for the object's kind, swaps the handle and moves the use counts. Returns the
// previous handle so the caller can put it back, or null when the object cannot be selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DC* dc = FindDC(hdc);
  Object* o = FindObject(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = &dc->s.pen; break;
    case Kind::Brush: slot = &dc->s.brush; break;
    case Kind::Font:
      slot = &dc->s.font;
      // The cached face belongs to the old font, so it is dropped and has to be found again for
      // the new one.
      dc->face.reset();
      dc->faceFont = nullptr;
      break;
    case Kind::Region: {
      // A region becomes the clip, and the result is SelectClipRgn's code cast to a handle, not a
      // previous object. It must not be selected back or deleted.
      int r = SelectClipRgn(hdc, object);
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(r));
    }
    // Palettes are not selected through this call; SelectPalette does that.
    case Kind::Palette: return nullptr;
    case Kind::Bitmap: {
      if (dc->type != DC::Type::Memory) return nullptr;
      auto* bm = static_cast<BitmapObj*>(o);
      // A bitmap may be drawn on by one memory DC at a time; the shared stock bitmap is the
      // exception.
      if (!bm->stock && bm->selectedIn && bm->selectedIn != dc) return nullptr;
      slot = &dc->s.bitmap;
      bm->selectedIn = dc;
      dc->surface = &bm->surface;
      // The DC now draws on another surface, so the clip worked out before no longer counts.
      InvalidateClip(*dc);
      break;
    }
  }
  HGDIOBJ old = *slot;
  // Selecting the current object again must leave its use count alone, as nothing is released in
  // exchange.
  if (old == object) return old;
  Retain(object);
  *slot = object;
  // Done after the slot holds the new handle, because this may erase the old object if its
  // deletion was pending.
  Release(old);
  if (o->kind == Kind::Bitmap) {
    // The previous bitmap stays marked while a saved state still holds it.
    if (BitmapObj* prev = FindBitmap(old); prev && prev->selectedIn == dc && prev->useCount == 0)
      prev->selectedIn = nullptr;
  }
  return old;
}

// Regions are not reported; OBJ_REGION falls to the default and gives null.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DC* dc = FindDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    case OBJ_PAL: return dc->s.palette;
    default: return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  Object* o = FindObject(object);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  // Something still uses the object, so it is only marked. The handle keeps working until the last
  // Release erases it.
  if (o->useCount > 0) {
    o->deletePending = true;
    return TRUE;
  }
  EraseObject(object);
  return TRUE;
}

// Only checks the handle; nothing is reset.
BOOL UnrealizeObject(HGDIOBJ object) { return FindObject(object) ? TRUE : FALSE; }

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  Object* o = FindObject(object);
  if (!o) return 0;
  // With no buffer it gives the full size. Otherwise it copies as much as fits and returns that
  // number, so a short buffer gets the start of the structure.
  auto put = [&](const void* data, int bytes) {
    if (!buffer) return bytes;
    int n = std::min(size, bytes);
    if (n <= 0) return 0;
    std::memcpy(buffer, data, static_cast<std::size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<PenObj*>(o);
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return put(&lp, sizeof lp);
    }
    case Kind::Brush: {
      auto* b = static_cast<BrushObj*>(o);
      // The colour is reported only for solid brushes; for the others it is 0.
      LOGBRUSH lb{b->style, b->style == BS_SOLID ? b->color : 0, b->hatch};
      return put(&lb, sizeof lb);
    }
    case Kind::Font: return put(&static_cast<FontObj*>(o)->lf, sizeof(LOGFONTA));
    case Kind::Palette: {
      // For a palette the answer is the number of entries as one WORD, not the entries themselves.
      WORD count = static_cast<WORD>(static_cast<PaletteObj*>(o)->entries.size());
      return put(&count, sizeof count);
    }
    case Kind::Region: return 0;
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObj*>(o);
      const Surface& s = b->surface;
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = s.width;
      ds.dsBm.bmHeight = s.height;
      // Rows are padded to 4 bytes in a DIB section and to 2 otherwise: three 24-bit pixels are 9
      // bytes, giving 12 or 10.
      ds.dsBm.bmWidthBytes = RowBytes(s.width, s.bitsPerPixel, b->dibSection ? 4 : 2);
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(s.bitsPerPixel);
      // Points straight at the bitmap's own storage, so it is good only while the bitmap exists.
      // Other bitmaps report null.
      ds.dsBm.bmBits = b->dibSection ? static_cast<void*>(const_cast<std::uint8_t*>(s.storage.data())) : nullptr;
      // The full DIBSECTION is given only when the buffer has room for all of it. A smaller
      // buffer, or a size query with no buffer, gets the plain BITMAP answer.
      if (b->dibSection && buffer && size >= static_cast<int>(sizeof(DIBSECTION))) {
        ds.dsBmih = b->dibHeader;
        ds.dsBitfields[0] = s.redMask;
        ds.dsBitfields[1] = s.greenMask;
        ds.dsBitfields[2] = s.blueMask;
        return put(&ds, sizeof ds);
      }
      return put(&ds.dsBm, sizeof(BITMAP));
    }
  }
  return 0;
}

}  // namespace win32
