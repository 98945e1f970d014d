// Logical palettes. The display is true colour: palettes give PALETTEINDEX colours and 8-bit
// conversions their meaning; realizing never limits what is shown.
#include <algorithm>
#include <climits>

#include "platform/win32/gdi/private.h"

namespace win32 {

using namespace gdi;

// The entries are copied, so the caller may drop its LOGPALETTE afterwards, but the trailing array
// must really hold palNumEntries entries. A zero count is refused, so a palette made here has at
// least one entry.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  auto p = std::make_unique<PaletteObj>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return AddObject(std::move(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  PaletteObj* p = FindPalette(palette);
  if (!p) return 0;
  // A null buffer makes this a size query that ignores start and count.
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  // Stops at the palette's end or after count entries, whichever comes first: with 16 entries,
  // start 14 and count 5 copy two and return 2.
  for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n) entries[n] = p->entries[i];
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  PaletteObj* p = FindPalette(palette);
  if (!p || !entries || p->stock) return 0;
  UINT n = 0;
  for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n) p->entries[i] = entries[n];
  return n;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  DC* dc = FindDC(hdc);
  if (!dc || !FindPalette(palette)) return nullptr;
  HPALETTE old = dc->s.palette;
  if (old == palette) return old;
  Retain(palette);
  dc->s.palette = palette;
  // This may free the old palette if its deletion was pending, so the handle returned can already
  // be dead.
  Release(old);
  return old;
}

UINT RealizePalette(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return GDI_ERROR;
  PaletteObj* p = FindPalette(dc->s.palette);
  return p && !p->stock ? static_cast<UINT>(p->entries.size()) : 0;
}

BOOL UpdateColors(HDC hdc) { return FindDC(hdc) ? TRUE : FALSE; }

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  PaletteObj* p = FindPalette(palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  UINT best = 0;
  int bestDist = INT_MAX;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    int dr = p->entries[i].peRed - r, dg = p->entries[i].peGreen - g, db = p->entries[i].peBlue - b;
    int d = dr * dr + dg * dg + db * db;
    // The squared distance is at most 3 * 255 * 255 = 195075, well inside an int. The strict
    // comparison gives a tie to the lowest index.
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

}  // namespace win32
