/*
 * Builds GDI logical palettes from Macintosh colour tables and converts colours back, and carries
 * them into and out of DIB colour tables and offscreen worlds. Colour tables hold 16 bits a
 * channel and GDI holds 8, so colours pass through Color16To8 or Color8To16 on the way. A colour
 * table is a resizable handle block, which GrowCTab enlarges before a conversion fills it. A
 * port's palette lives in its window data, where the kWorldOwnsPalette flag tells whether
 * SetPalette must delete the one it replaces.
 */
#include "toolbox/palettes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolbox/dibs.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/qdprivate.h"

namespace {

win32::HPALETTE DefaultPalette() {
  return static_cast<win32::HPALETTE>(win32::GetStockObject(win32::DEFAULT_PALETTE));
}

// For a palette GetObject writes the entry count as a WORD. A null or unreadable palette counts as
// 0, so Entries answers an empty vector for it.
std::int32_t PaletteSize(win32::HPALETTE palette) {
  win32::WORD count = 0;
  if (!palette || !win32::GetObjectA(palette, sizeof count, &count)) return 0;
  return count;
}

std::vector<win32::PALETTEENTRY> Entries(win32::HPALETTE palette) {
  std::vector<win32::PALETTEENTRY> entries(static_cast<std::size_t>(PaletteSize(palette)));
  if (!entries.empty())
    win32::GetPaletteEntries(palette, 0, static_cast<win32::UINT>(entries.size()), entries.data());
  return entries;
}

// A palette of the entries; none when the platform refuses.
win32::HPALETTE MakePalette(const std::vector<win32::PALETTEENTRY>& entries) {
  // palNumEntries is a 16-bit field, so 0xFFFF entries is the most it can state.
  if (entries.empty() || entries.size() > 0xFFFF) return nullptr;
  // LOGPALETTE already contains one PALETTEENTRY, so the buffer is one entry longer than the data
  // copied into it.
  std::vector<std::uint8_t> buffer(sizeof(win32::LOGPALETTE) + sizeof(win32::PALETTEENTRY) * entries.size());
  auto* log = reinterpret_cast<win32::LOGPALETTE*>(buffer.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<win32::WORD>(entries.size());
  std::memcpy(log->palPalEntry, entries.data(), sizeof(win32::PALETTEENTRY) * entries.size());
  return win32::CreatePalette(log);
}

win32::PALETTEENTRY Rounded(const RGBColor& c) {
  return win32::PALETTEENTRY{Color16To8(c.red), Color16To8(c.green), Color16To8(c.blue), 0};
}

// The colour PmForeColor and PmBackColor take: the palette entry as a palette-relative
// colour, or a palette index reference when the port has no palette.
win32::COLORREF PaletteColor(std::int16_t index) {
  win32::HPALETTE palette = GetWindowPalette(CurrentPort());
  win32::PALETTEENTRY e{};
  // An index past the end makes GetPaletteEntries answer 0 instead of 1, and so falls through to
  // the index reference too.
  if (palette && index >= 0 && win32::GetPaletteEntries(palette, static_cast<win32::UINT>(index), 1, &e) == 1)
    return win32::PALETTERGB(e.peRed, e.peGreen, e.peBlue);
  return win32::PALETTEINDEX(static_cast<win32::WORD>(index));
}

}  // namespace

// The block size decides, not ctSize: 256 entries need 8 + 8 * 256 = 2056 bytes. Resizing can move
// the block, so callers dereference the handle again afterwards and keep no earlier pointer into
// it.
bool GrowCTab(CTabHandle table, std::int32_t entries) {
  if (!table) return false;
  Handle h = reinterpret_cast<Handle>(table);
  std::int32_t need = CTabBytes(std::max(entries, 1));
  if (GetHandleSize(h) >= need) return true;
  SetHandleSize(h, need);
  return GetHandleSize(h) >= need;
}

PaletteHandle NewPalette(std::int16_t entries, CTabHandle table, std::int16_t, std::int16_t) {
  if (entries <= 0) return nullptr;
  std::vector<win32::PALETTEENTRY> colors(static_cast<std::size_t>(entries), win32::PALETTEENTRY{0, 0, 0, 0});
  if (table && *table) {
    // The caller gives at least `entries` colours; never read past the block.
    std::int32_t held = (GetHandleSize(reinterpret_cast<Handle>(table)) - 8) / 8;
    const ColorSpec* specs = CTabEntries(*table);
    // The block size limits the copy: 40 bytes hold (40 - 8) / 8 = 4 colours, so a 6-entry palette
    // made from them ends in two black entries.
    for (std::int32_t i = 0; i < entries && i < held; ++i) colors[static_cast<std::size_t>(i)] = Rounded(specs[i].rgb);
  }
  return MakePalette(colors);
}

void DisposePalette(PaletteHandle palette) {
  // The stock default palette belongs to Windows and is what windows fall back to, so it is not
  // deleted.
  if (!palette || palette == DefaultPalette()) return;
  // No context may keep a deleted palette selected.
  EnumLayerWindows(kEnumResetPalette, palette);
  win32::DeleteObject(palette);
}

// Selects and records the palette under the lock, then does the rest after the lock's scope ends,
// since SetGWorldColors takes a lock of its own. Setting the same palette again keeps the world's
// ownership of it.
void SetPalette(WindowPtr window, PaletteHandle palette, std::int16_t) {
  bool dibWorld = false;
  PaletteHandle owned = nullptr;
  {
    PortLock port(window);
    if (!port) return;
    if (port.data->dc) win32::SelectPalette(port.data->dc, palette, win32::TRUE);
    // A world's own palette goes when another takes its place; the new one stays the caller's.
    if ((port.data->flags & kWorldOwnsPalette) && port.data->palette != palette) {
      owned = port.data->palette;
      port.data->flags &= ~kWorldOwnsPalette;
    }
    port.data->palette = palette;
    dibWorld = port.IsWorld() && (port.data->flags & kWorldDibSection);
  }
  if (owned) {
    // By now the port names the new palette, so this reaches the windows still using the old one
    // before it is deleted.
    EnumLayerWindows(kEnumResetPalette, owned);
    win32::DeleteObject(owned);
  }
  if (dibWorld) {
    // A DIB section draws with its own colour table, which selecting a palette does not change, so
    // the colours are written into it through a temporary table. A null palette gives no table and
    // leaves them as they are.
    CTabHandle table = GetPaletteCTab(window);
    if (table) {
      SetGWorldColors(window, table);
      DisposeHandle(reinterpret_cast<Handle>(table));
    }
  }
}

// SetPalette selects without realising; this call maps the selected palette's colours into the
// system palette.
void ActivatePalette(WindowPtr window) {
  win32::HDC dc = GetWindowDataDC(window);
  if (dc) win32::RealizePalette(dc);
}

PaletteHandle GetPalette(WindowPtr window) { return GetWindowPalette(window); }

void PmForeColor(std::int16_t index) { SetForegroundReference(PaletteColor(index)); }

void PmBackColor(std::int16_t index) {
  if (gCurrentPortDC) win32::SetBkColor(gCurrentPortDC, PaletteColor(index));
}

// Changes the palette object itself, for whichever contexts have it selected. Windows brings the
// change to the display when the palette is next realised.
void SetEntryColor(PaletteHandle palette, std::int16_t index, const RGBColor* color) {
  if (!palette || !color || index < 0) return;
  win32::PALETTEENTRY e = Rounded(*color);
  win32::SetPaletteEntries(palette, static_cast<win32::UINT>(index), 1, &e);
}

// Black for a null palette, a negative index or one past the end, because the entry starts zeroed.
RGBColor GetEntryColor(PaletteHandle palette, std::int16_t index) {
  win32::PALETTEENTRY e{};
  if (palette && index >= 0) win32::GetPaletteEntries(palette, static_cast<win32::UINT>(index), 1, &e);
  return RGBColor{Color8To16(e.peRed), Color8To16(e.peGreen), Color8To16(e.peBlue)};
}

// The block grows to fit but does not shrink, so ctSize, not the block size, tells how many
// entries are valid afterwards.
void Palette2CTab(PaletteHandle palette, CTabHandle table) {
  if (!palette || !table) return;
  std::vector<win32::PALETTEENTRY> entries = Entries(palette);
  if (entries.empty() || !GrowCTab(table, static_cast<std::int32_t>(entries.size()))) return;
  (*table)->ctSize = static_cast<std::int16_t>(entries.size() - 1);
  ColorSpec* specs = CTabEntries(*table);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    specs[i].value = static_cast<std::int16_t>(i);
    specs[i].rgb = RGBColor{Color8To16(entries[i].peRed), Color8To16(entries[i].peGreen), Color8To16(entries[i].peBlue)};
  }
}

CTabHandle GetPaletteCTab(WindowPtr port) {
  win32::HPALETTE palette = GetWindowPalette(port);
  if (!palette) return nullptr;
  // Room for one entry is enough to start, as Palette2CTab grows the block. If that fails the
  // cleared table comes back with ctSize 0, one black colour.
  auto table = reinterpret_cast<CTabHandle>(NewHandleClear(static_cast<std::uint32_t>(CTabBytes(1))));
  if (!table) return nullptr;
  Palette2CTab(palette, table);
  return table;
}

// Picks the source by the kind of port: the DIB section's own colour table, the colours of a
// bitmap of up to 8 bits, or the port's palette for everything else.
CTabHandle GetGWorldCTab(WindowPtr port) {
  bool world = false, dib = false;
  win32::HBITMAP bitmap = nullptr;
  win32::HPALETTE palette = nullptr;
  win32::HDC dc = nullptr;
  {
    PortLock lock(port);
    if (!lock) return nullptr;
    world = lock.IsWorld();
    dib = (lock.data->flags & kWorldDibSection) != 0;
    bitmap = lock.data->bitmap;
    palette = lock.data->palette;
    dc = lock.data->dc;
  }
  // Bitmaps deeper than 8 bits have no colour table to read.
  if (!world || GetPixDepth(bitmap) > 8) return GetPaletteCTab(port);
  auto table = reinterpret_cast<CTabHandle>(NewHandleClear(static_cast<std::uint32_t>(CTabBytes(1))));
  if (!table) return nullptr;
  if (dib) {
    win32::RGBQUAD quads[256];
    win32::UINT n = win32::GetDIBColorTable(dc, 0, 256, quads);
    RGBQuadsToCTab(quads, static_cast<std::int32_t>(n), table);
  } else {
    BitmapToCTab(bitmap, palette, table);
  }
  return table;
}

std::int32_t RGBQuadsToCTab(const win32::RGBQUAD* entries, std::int32_t count, CTabHandle table) {
  if (!table || !entries || count <= 0) return 0;
  if (!GrowCTab(table, count)) return 0;
  (*table)->ctSize = static_cast<std::int16_t>(count - 1);
  ColorSpec* specs = CTabEntries(*table);
  for (std::int32_t i = 0; i < count; ++i) {
    specs[i].value = static_cast<std::int16_t>(i);
    specs[i].rgb = RGBColor{Color8To16(entries[i].rgbRed), Color8To16(entries[i].rgbGreen), Color8To16(entries[i].rgbBlue)};
  }
  return count;
}

// A given table wins over the palette, even when it turns out empty. The answer is the source's
// entry count, not the number written: 256 colours with a count of 16 fill 16 slots and answer
// 256, so a caller must clamp it.
std::int32_t FillDIBColors(win32::RGBQUAD* entries, std::int32_t count, CTabHandle table, PaletteHandle palette) {
  if (!entries) return 0;
  if (table && *table) {
    std::int32_t held = (GetHandleSize(reinterpret_cast<Handle>(table)) - 8) / 8;
    // ctSize is cut to what the block can hold, so a wrong size field cannot lead the read past
    // its end.
    std::int32_t visited = std::min<std::int32_t>((*table)->ctSize + 1, held);
    const ColorSpec* specs = CTabEntries(*table);
    for (std::int32_t i = 0; i < visited && i < count; ++i)
      entries[i] = win32::RGBQUAD{Color16To8(specs[i].rgb.blue), Color16To8(specs[i].rgb.green),
                                  Color16To8(specs[i].rgb.red), 0};
    return std::max(visited, 0);
  }
  if (palette) {
    std::vector<win32::PALETTEENTRY> e = Entries(palette);
    for (std::size_t i = 0; i < e.size() && static_cast<std::int32_t>(i) < count; ++i)
      entries[i] = win32::RGBQUAD{e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
    return static_cast<std::int32_t>(e.size());
  }
  return 0;
}

// Makes a palette from the table and gives it to the world. The flag set with it hands ownership
// over, so that SetPalette deletes the palette when another takes its place.
bool CTabToWorldPalette(win32::HDC dc, WindowPtr world, CTabHandle table) {
  if (!table || !*table) return false;
  std::int32_t held = (GetHandleSize(reinterpret_cast<Handle>(table)) - 8) / 8;
  std::int32_t n = std::min<std::int32_t>((*table)->ctSize + 1, held);
  if (n <= 0) return false;
  std::vector<win32::PALETTEENTRY> colors(static_cast<std::size_t>(n));
  const ColorSpec* specs = CTabEntries(*table);
  for (std::int32_t i = 0; i < n; ++i) colors[static_cast<std::size_t>(i)] = Rounded(specs[i].rgb);
  win32::HPALETTE palette = MakePalette(colors);
  if (!palette) return false;
  if (dc) {
    win32::SelectPalette(dc, palette, win32::TRUE);
    win32::RealizePalette(dc);
  }
  PortLock lock(world);
  if (lock) {
    lock.data->palette = palette;
    lock.data->flags |= kWorldOwnsPalette;
  }
  return true;
}

void SetGWorldColors(WindowPtr world, CTabHandle table) {
  if (!table || !*table) return;
  win32::HDC dc = nullptr;
  win32::HBITMAP bitmap = nullptr;
  {
    PortLock lock(world);
    if (!lock.IsWorld() || !(lock.data->flags & kWorldDibSection)) return;
    dc = lock.data->dc;
    bitmap = lock.data->bitmap;
  }
  int depth = GetPixDepth(bitmap);
  if (depth > 8 || !dc) return;
  win32::RGBQUAD quads[256];
  std::int32_t count = 1 << depth;
  std::int32_t visited = FillDIBColors(quads, count, table, nullptr);
  // A 4-bit world has 1 << 4 = 16 slots. Further table colours are dropped, and a shorter table
  // leaves the remaining slots unchanged; only the n filled quads are passed on.
  std::int32_t n = std::min(visited, count);
  if (n > 0) win32::SetDIBColorTable(dc, 0, static_cast<win32::UINT>(n), quads);
}

std::int32_t BitmapToCTab(win32::HBITMAP bitmap, PaletteHandle palette, CTabHandle table) {
  if (!table) return 1;
  if (!bitmap) return 2;
  win32::BITMAP bm{};
  if (win32::GetObjectA(bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return 3;
  if (bm.bmBitsPixel > 8) return 4;
  // Only the header and colour table are needed: a one-row band.
  win32::HGLOBAL dib = BitmapRowsToDIBAtDepth(bitmap, palette, true, 0, 1, static_cast<std::int16_t>(bm.bmBitsPixel));
  if (!dib) return 5;
  auto* header = static_cast<const win32::BITMAPINFOHEADER*>(win32::GlobalLock(dib));
  // The header points into the locked block, so the colours are copied out before the unlock and
  // free.
  std::int32_t result = DIBToCTab(header, table);
  win32::GlobalUnlock(dib);
  win32::GlobalFree(dib);
  return result;
}

std::int32_t DIBToCTab(const win32::BITMAPINFOHEADER* dib, CTabHandle table) {
  if (!table || !dib) return 1;
  std::int32_t colors = DIBColorCount(dib);
  if (colors <= 0 || !GrowCTab(table, colors)) return 1;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize;
  // A 12-byte core header is followed by 3-byte entries, longer headers by 4-byte ones, so entry 5
  // starts 15 or 20 bytes into the table. Both store blue first, then green and red.
  int entry = dib->biSize == 12 ? 3 : 4;
  (*table)->ctSize = static_cast<std::int16_t>(colors - 1);
  ColorSpec* specs = CTabEntries(*table);
  for (std::int32_t i = 0; i < colors; ++i) {
    const std::uint8_t* e = bytes + i * entry;
    specs[i].value = static_cast<std::int16_t>(i);
    specs[i].rgb = RGBColor{Color8To16(e[2]), Color8To16(e[1]), Color8To16(e[0])};
  }
  return 0;
}

void AppActivatedPaletteHook(std::int32_t) {}
