/*
 * Builds, resizes, reads back and tears down offscreen drawing surfaces. A world's record ties
 * together a memory context, the bitmap selected into it and the bitmap that one displaced;
 * NewGWorld fills these in, UpdateGWorld swaps in a new set, and DisposeGWorld takes them apart.
 * Pixels are reached directly when the bitmap is a DIB section, otherwise through a global memory
 * block that GetPixBaseAddr fills and WriteBackPixelCopy stores back. Records are read and changed
 * under a PortLock, and gCurrentPortDC has to follow whenever the current port's context is
 * replaced or deleted.
 */
#include "toolbox/gworlds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolbox/dibs.h"
#include "toolbox/qdprivate.h"

namespace {

int ScreenDepth() { return win32::GetDeviceCaps(ScreenContext(), win32::BITSPIXEL); }

// The context a world's context and DIB section are made compatible with: the current
// port's when that is a display context, else the screen's.
win32::HDC ReferenceContext() {
  // A memory context reports OBJ_MEMDC, not OBJ_DC, so while the current port is itself a world
  // the screen serves as the reference.
  if (gCurrentPortDC && win32::GetObjectType(gCurrentPortDC) == win32::OBJ_DC) return gCurrentPortDC;
  return ScreenContext();
}

win32::HPALETTE DefaultPalette() {
  return static_cast<win32::HPALETTE>(win32::GetStockObject(win32::DEFAULT_PALETTE));
}

// An info header with room for a colour table of 256 entries or three masks.
struct HeaderBuffer {
  // Aligned because the bytes are read as a header of 32-bit fields. 40 + 256 * 4 makes 1064
  // bytes, all zero at first, so header fields that SetHeader skips stay 0.
  alignas(4) std::uint8_t bytes[40 + 256 * 4] = {};
  win32::BITMAPINFOHEADER& header() { return *reinterpret_cast<win32::BITMAPINFOHEADER*>(bytes); }
  win32::BITMAPINFO* info() { return reinterpret_cast<win32::BITMAPINFO*>(bytes); }
  std::uint8_t* table() { return bytes + 40; }
};

// A negative height asks for rows stored top-down; NewWorldDIBSection relies on this to have row 0
// first in memory.
void SetHeader(HeaderBuffer& b, int width, int height, int bits) {
  win32::BITMAPINFOHEADER& h = b.header();
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<win32::WORD>(bits);
  h.biCompression = win32::BI_RGB;
  if (bits == 16) {
    // 0 RRRRR GGGGG BBBBB.
    h.biCompression = win32::BI_BITFIELDS;
    const win32::DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    // BI_BITFIELDS has GDI look for three masks right behind the header, in the 12 bytes where a
    // palette depth would keep its first colours.
    std::memcpy(b.table(), masks, sizeof masks);
  }
}

// The block may still be locked from GetPixBaseAddr, so its lock count is run down to zero before
// it is freed. Null is accepted.
void FreeBlockFully(win32::HGLOBAL h) {
  if (!h) return;
  while (win32::GlobalFlags(h) & win32::GMEM_LOCKCOUNT) win32::GlobalUnlock(h);
  win32::GlobalFree(h);
}

// Moves the drawing state of one context to another: pen, fill, font, palette, colours,
// background mode and raster operation.
void MoveDrawingState(win32::HDC from, win32::HDC to) {
  using namespace win32;
  // Stock objects take the places in the old context, which hands back its pen, brush and font.
  // Those then belong to the new context alone, and deleting the old one cannot leave them
  // selected in two places.
  HGDIOBJ pen = SelectObject(from, GetStockObject(NULL_PEN));
  HGDIOBJ brush = SelectObject(from, GetStockObject(NULL_BRUSH));
  HGDIOBJ font = SelectObject(from, GetStockObject(SYSTEM_FONT));
  // Selecting returns what the new context held until now, and that is deleted; for a stock object
  // the delete has no effect.
  DeleteObject(SelectObject(to, pen));
  DeleteObject(SelectObject(to, brush));
  DeleteObject(SelectObject(to, font));
  SetTextColor(to, GetTextColor(from));
  SetBkColor(to, GetBkColor(from));
  SetBkMode(to, GetBkMode(from));
  SetROP2(to, GetROP2(from));
  SetTextAlign(to, GetTextAlign(from));
  POINT position;
  GetCurrentPositionEx(from, &position);
  MoveToEx(to, position.x, position.y, nullptr);
}

}  // namespace

std::int16_t RoundPixelDepth(std::int32_t depth) { return RoundDIBDepth(depth); }

// Makes a device-dependent bitmap in the screen's format. With no initial bits passed, the header
// serves to give the size.
win32::HBITMAP NewScreenBitmap(std::int32_t width, std::int32_t height, std::int16_t depth) {
  if (width <= 0 || height <= 0) return nullptr;
  HeaderBuffer b;
  SetHeader(b, width, height, RoundPixelDepth(depth));
  return win32::CreateDIBitmap(ScreenContext(), &b.header(), 0, nullptr, nullptr, win32::DIB_RGB_COLORS);
}

win32::HBITMAP NewWorldDIBSection(GWorldPtr world, std::int32_t width, std::int32_t height, std::int16_t depth,
                                  CTabHandle table) {
  if (width <= 0 || height <= 0) return nullptr;
  int bits = RoundPixelDepth(depth);
  HeaderBuffer b;
  SetHeader(b, width, -height, bits);
  b.header().biSizeImage = static_cast<win32::DWORD>(DIBRowBytes(width, bits) * height);
  if (bits <= 8) {
    // 2, 16 or 256 colours for 1, 4 or 8 bits; 256 is just what HeaderBuffer has room for.
    std::int32_t colors = 1 << bits;
    FillDIBColors(reinterpret_cast<win32::RGBQUAD*>(b.table()), colors, table, GetWindowPalette(world));
    b.header().biClrUsed = static_cast<win32::DWORD>(colors);
  }
  void* pixels = nullptr;
  win32::HBITMAP map = win32::CreateDIBSection(ReferenceContext(), b.info(), win32::DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!map) return nullptr;
  if (!pixels) {
    win32::DeleteObject(map);
    return nullptr;
  }
  // The pixel memory belongs to the bitmap and goes when the bitmap is deleted, so whoever deletes
  // it must also clear this pointer and flag. The caller stores the bitmap handle itself in the
  // record.
  PortLock lock(world);
  if (lock) {
    lock.data->flags |= kWorldDibSection;
    lock.data->pixels = pixels;
  }
  return map;
}

// Works in the order window, record, context, bitmap, and each failure undoes the steps before it.
// *out is set only once everything has succeeded. The device argument is ignored.
std::int16_t NewGWorld(GWorldPtr* out, std::int16_t depth, const Rect* bounds, CTabHandle table, GDHandle,
                       std::int32_t flags) {
  using namespace win32;
  if (out) *out = nullptr;
  if (!out || !bounds) return 1;
  int width = bounds->right - bounds->left;
  int height = bounds->bottom - bounds->top;
  if (width <= 0 || height <= 0) return 1;

  WindowPtr world = CreatePortWindow("OffscreenWindow", width, height);
  if (!world) return 1;
  if (!AttachWindowData(world, 0, 0, kKindOffscreen)) {
    DestroyPortWindow(world);
    return 1;
  }
  {
    PortLock lock(world);
    // The world draws on a memory context of its own, not on the context its window lends.
    if (HDC lent = lock.data->dc) {
      ReleasePortContextObjects(lent);
      SelectPalette(lent, DefaultPalette(), TRUE);
      ReleasePortWindowDC(world, lent);
      // Stays null until the new context is complete, so a DisposeGWorld after a failure below
      // finds no context to delete.
      lock.data->dc = nullptr;
    }
    // The record keeps the size from a zero corner; the caller's left and top live only in the
    // context's window origin.
    lock.data->bounds[0] = 0;
    lock.data->bounds[1] = 0;
    lock.data->bounds[2] = width;
    lock.data->bounds[3] = height;
  }

  HDC dc = CreateCompatibleDC(ReferenceContext());
  if (!dc) {
    DisposeGWorld(world);
    return 1;
  }
  PreparePortContext(dc, false);
  // Maps the bounds' top-left to the first pixel: with left 10 and top 20, drawing at (10, 20)
  // lands on pixel (0, 0).
  SetWindowOrgEx(dc, bounds->left, bounds->top, nullptr);
  HPALETTE palette = GetWindowPalette(CurrentPort());
  if (palette) SelectPalette(dc, palette, TRUE);
  {
    PortLock lock(world);
    // This palette is borrowed. DisposeGWorld deletes a record's palette only when
    // kWorldOwnsPalette is set.
    lock.data->palette = palette ? palette : DefaultPalette();
  }

  int bits = RoundPixelDepth(depth);
  HBITMAP map;
  // On a 32-bit screen, depth 0 gives a compatible bitmap, 32 without a table a screen bitmap, and
  // 16, or 32 with a table, a DIB section. Compatibility is taken from the screen because a fresh
  // memory context holds a monochrome bitmap.
  if (depth == 0)
    map = CreateCompatibleBitmap(ScreenContext(), width, height);
  else if (!table && bits == ScreenDepth())
    map = NewScreenBitmap(width, height, depth);
  else
    map = NewWorldDIBSection(world, width, height, depth, table);
  // The record does not know the context yet, so it must be freed here; DisposeGWorld would miss
  // it.
  if (!map) {
    ReleasePortContextObjects(dc);
    DeleteDC(dc);
    DisposeGWorld(world);
    return 1;
  }
  HBITMAP saved = static_cast<HBITMAP>(SelectObject(dc, map));
  // White as the map's format has it (all bits set is not white in every colour table).
  if (!(flags & noErase)) FillRect(dc, bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  {
    PortLock lock(world);
    // From here the record owns context and bitmap. The displaced bitmap is kept because it must
    // be selected again before the world's own can be deleted.
    lock.data->dc = dc;
    lock.data->bitmap = map;
    lock.data->savedBitmap = saved;
    lock.data->clipRect = Rect{0, 0, width, height};
  }
  if (table) CTabToWorldPalette(dc, world, table);
  *out = world;
  return 0;
}

// Also takes half-built worlds, since each handle is tested before use. A window that no longer
// exists makes it return at once.
void DisposeGWorld(GrafPtr world) {
  using namespace win32;
  if (!PortWindowExists(world)) return;
  HPALETTE owned = nullptr;
  {
    PortLock lock(world);
    if (lock && lock.IsWorld()) {
      WindowData* d = lock.data;
      HBRUSH patternBrush = lock.gdi ? lock.gdi->patternBrush : nullptr;
      if (d->dc) {
        // GDI does not delete a bitmap that is selected into a context, so the original one goes
        // back in first.
        if (d->savedBitmap) SelectObject(d->dc, d->savedBitmap);
        HGDIOBJ fill = GetCurrentObject(d->dc, 2 /* OBJ_BRUSH */);
        // A pattern brush that is also the selected brush is left to the context's clean-up; only
        // one that is not selected is deleted separately below.
        if (patternBrush == fill) patternBrush = nullptr;
        SelectPalette(d->dc, DefaultPalette(), TRUE);
        ReleasePortContextObjects(d->dc);
        DeleteDC(d->dc);
      }
      if (patternBrush) DeleteObject(patternBrush);
      if (lock.gdi) lock.gdi->patternBrush = nullptr;
      if (d->bitmap) DeleteObject(d->bitmap);
      FreeBlockFully(d->pixelCopy);
      if (d->flags & kWorldOwnsPalette) owned = d->palette;
      d->dc = nullptr;
      d->bitmap = nullptr;
      d->savedBitmap = nullptr;
      d->pixelCopy = nullptr;
      d->pixels = nullptr;
      d->palette = nullptr;
      // What is left of the record goes the way of any port's.
      d->kind = kKindPortWithoutDC;
    }
  }
  // Otherwise the global would go on naming a deleted context.
  if (world == CurrentPort()) gCurrentPortDC = nullptr;
  // The record first: the window may be on its way out already.
  DisposeWindowData(world);
  DestroyPortWindow(world);
  if (owned) {
    // The palette goes last, after the record that named it is gone and the other windows have
    // been passed through kEnumResetPalette.
    EnumLayerWindows(kEnumResetPalette, owned);
    DeleteObject(owned);
  }
}

// Builds a new context and bitmap beside the old ones and gives up the old only when both exist,
// so a failed allocation leaves the world as it was. The window, and so the caller's handle, stays
// the same. The answer is 0 when nothing changed or the world is not usable.
std::int32_t UpdateGWorld(GWorldPtr* worldPtr, std::int16_t depth, const Rect* bounds, CTabHandle table, GDHandle,
                          std::int32_t flags) {
  using namespace win32;
  if (!worldPtr || !bounds) return 0;
  GWorldPtr world = *worldPtr;
  HDC oldDC = nullptr;
  HBITMAP oldMap = nullptr, oldSaved = nullptr;
  HPALETTE palette = nullptr;
  POINT oldOrigin{0, 0};
  {
    PortLock lock(world);
    if (!lock.IsWorld()) return 0;
    oldDC = lock.data->dc;
    oldMap = lock.data->bitmap;
    oldSaved = lock.data->savedBitmap;
    palette = lock.data->palette;
  }
  if (!oldDC) return 0;
  GetWindowOrgEx(oldDC, &oldOrigin);
  int width = bounds->right - bounds->left;
  int height = bounds->bottom - bounds->top;
  int oldBits = GetPixDepth(oldMap);
  std::int32_t result = 0;
  if (!(depth == oldBits && width == GetDeviceCaps(oldDC, HORZRES) && height == GetDeviceCaps(oldDC, VERTRES)) &&
      width > 0 && height > 0) {
    HDC dc = CreateCompatibleDC(oldDC);
    HBITMAP map = nullptr;
    if (dc) {
      PreparePortContext(dc, false);
      SelectPalette(dc, palette ? palette : GetWindowPalette(CurrentPort()), TRUE);
      if (depth != 0) {
        HeaderBuffer b;
        int bits = depth < 5 ? (depth <= 1 ? 1 : 4) : depth > 8 ? 24 : 8;
        SetHeader(b, width, height, bits);
        map = CreateDIBitmap(ScreenContext(), &b.header(), 0, nullptr, nullptr, DIB_RGB_COLORS);
      } else {
        // The old context still has the old bitmap selected, so depth 0 carries that bitmap's
        // format over.
        map = CreateCompatibleBitmap(oldDC, width, height);
      }
    }
    if (dc && map) {
      HBITMAP saved = static_cast<HBITMAP>(SelectObject(dc, map));
      BITMAP old{};
      GetObjectA(oldMap, sizeof old, &old);
      // The device size of a memory context is the display's.
      bool deviceSize = width == GetDeviceCaps(oldDC, HORZRES) && height == GetDeviceCaps(oldDC, VERTRES);
      if ((flags & clipPix) || deviceSize) {
        RECT all{0, 0, width, height};
        // Whitens what the old pixels do not reach: going from 100 to 150 columns leaves 50 white
        // ones on the right.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The new context's origin is still (0, 0), while the source needs the old origin to start
        // at its first pixel. The new origin must therefore be set after the copy.
        BitBlt(dc, 0, 0, old.bmWidth, old.bmHeight, oldDC, oldOrigin.x, oldOrigin.y, SRCCOPY);
        result = clipPix;
      } else {
        // COLORONCOLOR drops surplus rows and columns instead of merging them, so shrinking brings
        // in no mixed colours.
        int mode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, width, height, oldDC, oldOrigin.x, oldOrigin.y, old.bmWidth, old.bmHeight, SRCCOPY);
        SetStretchBltMode(dc, mode);
        result = stretchPix;
      }
      MoveDrawingState(oldDC, dc);
      SetWindowOrgEx(dc, bounds->left, bounds->top, nullptr);
      // Frees the old bitmap for deletion. The drawing state has to be moved out before this
      // context goes.
      SelectObject(oldDC, oldSaved);
      DeleteObject(oldMap);
      SelectPalette(oldDC, DefaultPalette(), TRUE);
      DeleteDC(oldDC);
      {
        PortLock lock(world);
        lock.data->dc = dc;
        lock.data->bitmap = map;
        lock.data->savedBitmap = saved;
        // The old pixel pointer died with its bitmap; from now on GetPixBaseAddr answers with a
        // copy. An existing copy block is kept and enlarged there on demand.
        lock.data->flags &= ~kWorldDibSection;
        lock.data->pixels = nullptr;
        lock.data->bounds[2] = width;
        lock.data->bounds[3] = height;
        lock.data->clipRect = Rect{0, 0, width, height};
      }
      if (world == CurrentPort()) gCurrentPortDC = dc;
      if (depth != oldBits) result |= newDepth;
      // The palette step below must work on the live context, not the deleted one.
      oldDC = dc;
    } else {
      if (map) DeleteObject(map);
      if (dc) {
        ReleasePortContextObjects(dc);
        DeleteDC(dc);
      }
    }
  }
  if (table && CTabToWorldPalette(oldDC, world, table)) result |= mapPix;
  return result;
}

bool LockPixels(PixMapHandle) { return true; }
void UnlockPixels(PixMapHandle) {}

void GetGWorld(CGrafPtr* port, win32::HDC* dc) {
  if (port) *port = CurrentPort();
  if (dc) *dc = gCurrentPortDC;
}

void SetGWorld(CGrafPtr port, GDHandle) { SetPort(port); }

// The handle is the GDI bitmap itself and stays the record's property. It goes stale once
// UpdateGWorld replaces the bitmap or DisposeGWorld deletes it.
PixMapHandle GetGWorldPixMap(GWorldPtr world) {
  PortLock lock(world);
  return lock ? lock.data->bitmap : nullptr;
}

Ptr GetPixBaseAddr(PixMapHandle map, GWorldPtr world) {
  using namespace win32;
  if (!map || !world) return nullptr;
  PortLock lock(world);
  if (!lock) return nullptr;
  WindowData* d = lock.data;
  if ((d->flags & kWorldDibSection) && d->pixels) {
    // GDI batches drawing calls; without the flush, recent drawing could be absent from the memory
    // read.
    GdiFlush();
    return static_cast<Ptr>(d->pixels);
  }
  BITMAP bm{};
  if (GetObjectA(map, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return nullptr;
  // Counted in 64 bits so that huge bitmaps cannot wrap before the limit check. At 640 by 480 and
  // 32 bits this is 2560 * 480 = 1228800 bytes.
  std::int64_t bytes = static_cast<std::int64_t>(bm.bmWidthBytes) * (bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight) *
                       std::max<int>(bm.bmPlanes, 1);
  if (bytes <= 0 || bytes > 0x7FFFFFFF) return nullptr;
  // All earlier locks are lifted first, as a locked block cannot be moved to grow. Pointers from
  // earlier calls must not be used afterwards. A block that is already large enough is reused, so
  // its size may exceed the bitmap's.
  if (d->pixelCopy) {
    while (GlobalFlags(d->pixelCopy) & GMEM_LOCKCOUNT) GlobalUnlock(d->pixelCopy);
    if (static_cast<std::int64_t>(GlobalSize(d->pixelCopy)) < bytes) {
      HGLOBAL grown = GlobalReAlloc(d->pixelCopy, static_cast<SIZE_T>(bytes), GMEM_MOVEABLE);
      if (!grown) return nullptr;
      d->pixelCopy = grown;
    }
  } else {
    d->pixelCopy = GlobalAlloc(GHND, static_cast<SIZE_T>(bytes));
    if (!d->pixelCopy) return nullptr;
  }
  auto* copy = static_cast<Ptr>(GlobalLock(d->pixelCopy));
  // Every call takes a new snapshot, so changes made in the copy are lost unless
  // WriteBackPixelCopy ran before.
  if (copy) GetBitmapBits(map, static_cast<LONG>(bytes), copy);
  return copy;
}

// The whole row length: callers never mask it to 13 bits, or rows of worlds 2048 pixels
// wide and wider would come out short.
std::int32_t GetPixRowBytes(PixMapHandle map) {
  if (!map) return 0;
  win32::DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section and just a BITMAP for other bitmaps,
  // so the returned size tells the two apart.
  int got = win32::GetObjectA(map, sizeof ds, &ds);
  if (got < static_cast<int>(sizeof(win32::BITMAP))) return 0;
  std::int32_t rowBytes = ds.dsBm.bmWidthBytes;
  // Rounds up to the DIB row alignment: 30 becomes 33 & ~3 = 32, and 32 stays 32.
  if (got == static_cast<int>(sizeof ds)) rowBytes = (rowBytes + 3) & ~3;
  return rowBytes;
}

std::int16_t GetPixDepth(PixMapHandle map) {
  win32::BITMAP bm{};
  if (!map || win32::GetObjectA(map, sizeof bm, &bm) < static_cast<int>(sizeof bm))
    return static_cast<std::int16_t>(ScreenDepth());
  return static_cast<std::int16_t>(bm.bmBitsPixel);
}

bool IsDIBSectionWorld(GWorldPtr world) {
  PortLock lock(world);
  return lock.IsWorld() && (lock.data->flags & kWorldDibSection) && lock.data->pixels;
}

// Either output may be null, and on false neither is touched. The pointer holds only until
// UpdateGWorld or DisposeGWorld deletes the bitmap.
bool DIBSectionWorldPixels(GWorldPtr world, std::uint8_t** pixels, std::int32_t* rowBytes) {
  win32::HBITMAP map = nullptr;
  {
    PortLock lock(world);
    if (!lock.IsWorld() || !(lock.data->flags & kWorldDibSection) || !lock.data->pixels) return false;
    if (pixels) *pixels = static_cast<std::uint8_t*>(lock.data->pixels);
    map = lock.data->bitmap;
  }
  win32::GdiFlush();
  if (rowBytes) *rowBytes = GetPixRowBytes(map);
  return true;
}

bool RowCopiesMatchLines() {
  using namespace win32;
  HDC dc = gCurrentPortDC;
  if (!dc || !NormalLineHooksInstalled()) return false;
  {
    PortLock lock(CurrentPort());
    if (!lock.IsWorld() || lock.data->dc != dc) return false;
  }
  const std::int16_t depth = GetPixDepth(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)));
  if (depth != 24 && depth != 32) return false;
  LOGPEN pen{};
  // Pens from ExtCreatePen are described by a different structure, so they fail this size test and
  // count as no match.
  if (GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen) != static_cast<int>(sizeof pen)) return false;
  // Width 0 passes as well, being GDI's one-pixel pen at any scale.
  if ((pen.lopnStyle != PS_SOLID && pen.lopnStyle != PS_INSIDEFRAME) || pen.lopnWidth.x > 1) return false;
  if (GetROP2(dc) != R2_COPYPEN) return false;
  // Comparing the distance between two points cancels the window origin: with origin (10, 20) they
  // map to (-10, -20) and (1014, 1004), still 1024 apart. The long distance also exposes slight
  // scaling that a single unit would round away.
  POINT unit[2] = {{0, 0}, {1024, 1024}};
  return LPtoDP(dc, unit, 2) && unit[1].x - unit[0].x == 1024 && unit[1].y - unit[0].y == 1024;
}

void UnlockPixelCopy(GWorldPtr world) {
  PortLock lock(world);
  if (!lock.IsWorld() || !lock.data->pixelCopy) return;
  while (win32::GlobalFlags(lock.data->pixelCopy) & win32::GMEM_LOCKCOUNT) win32::GlobalUnlock(lock.data->pixelCopy);
}

// Expects a copy taken from the present bitmap, since the bytes are stored in that bitmap's row
// layout. Its own lock and unlock are paired, leaving a caller's lock in place. Without a copy it
// does nothing.
void WriteBackPixelCopy(GWorldPtr world) {
  PortLock lock(world);
  if (!lock.IsWorld() || !lock.data->pixelCopy || !lock.data->bitmap) return;
  win32::HGLOBAL copy = lock.data->pixelCopy;
  void* bytes = win32::GlobalLock(copy);
  if (bytes) {
    win32::SetBitmapBits(lock.data->bitmap, static_cast<win32::DWORD>(win32::GlobalSize(copy)), bytes);
    win32::GlobalUnlock(copy);
  }
}
