// Offscreen worlds, palettes and colour tables, and pixel transfers between worlds and
// the application's buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/toolbox/qd_fixture.h"
#include "toolbox/palettes.h"
#include "toolbox/pixels.h"
#include "toolbox/qdprivate.h"
#include "toolbox/shapes.h"

using namespace qdtest;

namespace {

Rect R(int left, int top, int right, int bottom) { return Rect{left, top, right, bottom}; }

// A world of its own for one test, disposed of at the end.
struct World {
  World(int depth, Rect bounds, CTabHandle table = nullptr) {
    // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor. Tests that depend on the world check w themselves.
    EXPECT_EQ(NewGWorld(&w, static_cast<std::int16_t>(depth), &bounds, table, nullptr, 0), 0);
  }
  // Disposes of whatever w holds at the end, so a test may pass &w to UpdateGWorld and let it be
  // replaced.
  ~World() { DisposeGWorld(w); }
  // For a device-format world each call takes a fresh copy of the pixels, so a pointer kept from
  // before some drawing shows the old picture. DIB section worlds give their own memory.
  std::uint8_t* Base() const { return reinterpret_cast<std::uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(w), w)); }
  std::int32_t RowBytes() const { return GetPixRowBytes(GetGWorldPixMap(w)); }
  GWorldPtr w = nullptr;
};

// Puts a pixel together low byte first: the bytes 0x00, 0x7C make 0x7C00.
std::uint16_t At16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Makes a zeroed table, which the caller disposes of. ctSize is the index of the last entry and
// not the count, so 256 entries store 255.
CTabHandle NewTable(int entries) {
  auto table = reinterpret_cast<CTabHandle>(NewHandleClear(static_cast<std::uint32_t>(CTabBytes(entries))));
  (*table)->ctSize = static_cast<std::int16_t>(entries - 1);
  return table;
}

void SetEntry(CTabHandle table, int i, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  CTabEntries(*table)[i] = ColorSpec{static_cast<std::int16_t>(i), RGBColor{r, g, b}};
}

using GWorlds = QuickDrawTest;

using Palettes = GWorlds;
using PixelTransfers = GWorlds;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Worlds

TEST_F(GWorlds, DepthTwelveMakesASixteenBitWorldWhoseBoundsTopLeftIsTheFirstPixel) {
  World world(12, R(100, 50, 164, 114));
  ASSERT_NE(world.w, nullptr);
  PixMapHandle map = GetGWorldPixMap(world.w);
  EXPECT_EQ(GetPixDepth(map), 16);
  EXPECT_TRUE(IsDIBSectionWorld(world.w));
  // 64 pixels of 2 bytes make 128, already a multiple of four.
  EXPECT_EQ(world.RowBytes(), 128);
  SetGWorld(world.w, nullptr);
  RGBColor red{0xFFFF, 0, 0};
  // Drawing uses the bounds' own coordinates, so (100, 50) is byte 0 of the pixels.
  SetCPixel(100, 50, &red);
  RGBColor blue{0, 0, 0xFFFF};
  SetCPixel(163, 113, &blue);
  std::uint8_t* base = world.Base();
  // Five bits a colour: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
  EXPECT_EQ(At16(base), 0x7C00);
  EXPECT_EQ(At16(base + 2), 0x7FFF);  // a new world is white
  // (163, 113) is 63 columns and 63 rows in: 63 * 128 + 126 = 8190, the last two bytes of the
  // 8192.
  EXPECT_EQ(At16(base + 63 * 128 + 63 * 2), 0x001F);
}

TEST_F(GWorlds, WorldsMadeWithoutErasingAreZero) {
  for (int depth : {16, 32}) {
    GWorldPtr world = nullptr;
    Rect bounds = R(0, 0, 5, 3);
    // noErase skips the white fill, and zeroed pixels read as black at both depths; 15 is all of 5
    // x 3.
    ASSERT_EQ(NewGWorld(&world, static_cast<std::int16_t>(depth), &bounds, nullptr, nullptr, noErase), 0);
    SetGWorld(world, nullptr);
    EXPECT_EQ(CountIn(0, 0, 5, 3, kBlack), 15) << depth;
    DisposeGWorld(world);
  }
}

TEST_F(GWorlds, DeviceFormatWorldsAnswerASnapshotCopy) {
  World world(32, R(0, 0, 8, 8));
  EXPECT_FALSE(IsDIBSectionWorld(world.w));
  std::uint8_t* copy = world.Base();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], 0xFF);
  SetGWorld(world.w, nullptr);
  RGBColor black{0, 0, 0};
  SetCPixel(0, 0, &black);
  // The copy was taken before the pixel was drawn and does not follow the world.
  EXPECT_EQ(copy[0], 0xFF);
  std::uint8_t* again = world.Base();
  EXPECT_EQ(again[0], 0x00);
  // Releases the copy that the Base calls made.
  UnlockPixelCopy(world.w);
}

TEST_F(GWorlds, RowBytesRoundToFourAndAreNeverMasked) {
  World narrow(24, R(0, 0, 3, 2));
  // 3 pixels of 3 bytes are 9, rounded up to 12.
  EXPECT_EQ(narrow.RowBytes(), 12);
  // 3000 pixels of 3 bytes: more than 13 bits of row length.
  World wide(24, R(0, 0, 3000, 2));
  ASSERT_NE(wide.w, nullptr);
  EXPECT_EQ(wide.RowBytes(), 9000);
  std::vector<std::uint8_t> row(3000 * 3 * 2, 0);
  // Byte 9000 starts the second row and 2999 * 3 = 8997 leads to its last pixel. A row length cut
  // to 13 bits could not exceed 8191, and the red would land elsewhere.
  row[3000 * 3 + 2999 * 3] = 0xFF;  // red at the far end of the second row
  // The buffer rows are 9000 bytes apart; the 1 near the end sends buffer to world, and a 0 there,
  // as used further down, reads the world back.
  TransferWorldPixels(row.data(), 3000 * 3, wide.Base(), wide.RowBytes(), 2, 3000, 24, wide.w, 1, nullptr);
  SetGWorld(wide.w, nullptr);
  EXPECT_EQ(PixelAt(2999, 1), 0xFF0000u);
  EXPECT_EQ(PixelAt(2999, 0), 0x000000u);
  // A null handle is accepted and answers fixed values.
  EXPECT_EQ(GetPixRowBytes(nullptr), 0);
  EXPECT_EQ(GetPixDepth(nullptr), 32);
}

TEST_F(GWorlds, EightBitWorldsWithATableOwnThePaletteMadeFromIt) {
  CTabHandle table = NewTable(2);
  SetEntry(table, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  SetEntry(table, 1, 0xFFFF, 0, 0);
  // Declared outside the block so that the handle can be examined after the world has been
  // destroyed.
  PaletteHandle owned = nullptr;
  {
    World world(8, R(0, 0, 4, 4), table);
    ASSERT_NE(world.w, nullptr);
    EXPECT_TRUE(IsDIBSectionWorld(world.w));
    owned = GetPalette(world.w);
    ASSERT_NE(owned, nullptr);
    // Palette entries keep eight bits a colour and are read back with 0x7F as the low byte, so
    // 0xFFFF returns as 0xFF7F.
    EXPECT_EQ(GetEntryColor(owned, 1).red, 0xFF7F);
    SetGWorld(world.w, nullptr);
    ForeColor(redColor);
    Rect r = R(0, 0, 2, 1);
    PaintRect(&r);
    EXPECT_EQ(world.Base()[0], 1);  // nearest table colour
    EXPECT_EQ(world.Base()[2], 0);  // white
    CTabHandle colours = GetGWorldCTab(world.w);
    ASSERT_NE(colours, nullptr);
    // The world has 256 entries although the table it was made from held two.
    EXPECT_EQ((*colours)->ctSize, 255);
    EXPECT_EQ(CTabEntries(*colours)[1].rgb.red, 0xFF7F);
    // The table handed out is the caller's to dispose of.
    DisposeHandle(reinterpret_cast<Handle>(colours));
  }
  std::uint16_t entries = 0;
  // GetObjectA answers 0 for a handle that no longer names an object.
  EXPECT_EQ(win32::GetObjectA(owned, sizeof entries, &entries), 0);  // gone with the world
  DisposeHandle(reinterpret_cast<Handle>(table));
}

TEST_F(GWorlds, UpdateGWorldKeepsTheOldPixelsAtTheTopLeft) {
  World world(32, R(0, 0, 16, 16));
  SetGWorld(world.w, nullptr);
  ForeColor(blackColor);
  Rect r = R(0, 0, 4, 4);
  PaintRect(&r);
  Rect bigger = R(0, 0, 32, 24);
  std::int32_t flags = UpdateGWorld(&world.w, 32, &bigger, nullptr, nullptr, clipPix);
  EXPECT_EQ(flags, clipPix);
  // The world was the current port, so the port and its device context must both follow the
  // update; otherwise later drawing would go to the old pixels.
  EXPECT_EQ(CurrentPort(), world.w);
  EXPECT_EQ(gCurrentPortDC, GetWindowDataDC(world.w));
  // The painted square ends before its right and bottom edges: (3, 3) is its last pixel and (4, 4)
  // is white.
  EXPECT_EQ(PixelAt(3, 3), kBlack);
  EXPECT_EQ(PixelAt(4, 4), kWhite);
  EXPECT_EQ(PixelAt(31, 23), kWhite);
  Rect port;
  GetPortRect(&port, world.w);
  EXPECT_EQ(port.right, 32);
  // The drawing state comes along.
  PaintRect(&bigger);
  EXPECT_EQ(PixelAt(31, 23), kBlack);
  CTabHandle table = NewTable(1);
  flags = UpdateGWorld(&world.w, 32, &bigger, table, nullptr, 0);
  // Passing a colour table is reported with mapPix even though the size and depth stay the same.
  EXPECT_EQ(flags & mapPix, mapPix);
  DisposeHandle(reinterpret_cast<Handle>(table));
  // Scaling instead of keeping.
  Rect smaller = R(0, 0, 8, 6);
  // Without clipPix the old picture is stretched to the new bounds, here 32 x 24 down to 8 x 6.
  flags = UpdateGWorld(&world.w, 32, &smaller, nullptr, nullptr, 0);
  EXPECT_EQ(flags, stretchPix);
}

// Rows may be copied into a world instead of drawn as lines only where both land alike:
// never under a recorder, a wide or hidden pen, another pen mode, a scaled mapping, a
// depth whose colours are not exact, or a port that is not a world.
TEST_F(GWorlds, RowCopiesMatchLinesOnlyInPlainDeepWorlds) {
  struct Case {
    const char* what;
    int depth;
    // A plain function pointer with no argument: each change acts on the current port, so it has
    // to run after SetGWorld.
    void (*change)();
    bool matches;
  };
  const Case cases[] = {
      {"32 bits", 32, [] {}, true},
      {"24 bits", 24, [] {}, true},
      {"16 bits", 16, [] {}, false},
      {"8 bits", 8, [] {}, false},
      {"a wide pen", 32, [] { PenSize(2, 2); }, false},
      {"a hidden pen", 32, [] { HidePen(); }, false},
      {"xor mode", 32, [] { PenMode(patXor); }, false},
      {"a polygon recording", 32, [] { KillPoly(OpenPoly()); OpenPoly(); }, false},
      {"a scaled mapping", 32, [] { win32::SetWindowExtEx(gCurrentPortDC, 2, 2, nullptr); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world(c.depth, R(0, 0, 8, 8));
    SetGWorld(world.w, nullptr);
    c.change();
    EXPECT_EQ(RowCopiesMatchLines(), c.matches);
    // Ends the recording that the polygon case leaves open, before the next world is made.
    ClosePoly();
  }
  // The screen's port is not a world.
  DesktopPort desktop{};
  OpenPort(&desktop);
  SetPort(desktop.window);
  EXPECT_FALSE(RowCopiesMatchLines());
  ClosePort(&desktop);
}

// ---------------------------------------------------------------------------------------------
// Palettes and colour tables

TEST_F(Palettes, EntriesRoundOnTheWayInAndWidenOnTheWayOut) {
  PaletteHandle palette = NewPalette(4, nullptr, 0, 0);
  ASSERT_NE(palette, nullptr);
  // With no table the entries start black, and a stored 0 is read back as 0x007F.
  EXPECT_EQ(GetEntryColor(palette, 2).green, 0x007F);
  // Each component is rounded to its nearest high byte: 0x1234 to 0x12, 0x80FF up to 0x81, while
  // 0xFFFF stays at 0xFF and does not overflow. The low byte comes back as 0x7F.
  RGBColor c{0x1234, 0x80FF, 0xFFFF};
  SetEntryColor(palette, 2, &c);
  RGBColor back = GetEntryColor(palette, 2);
  EXPECT_EQ(back.red, 0x127F);
  EXPECT_EQ(back.green, 0x817F);
  EXPECT_EQ(back.blue, 0xFF7F);
  DisposePalette(palette);
}

TEST_F(Palettes, Palette2CTabGrowsTheTable) {
  CTabHandle source = NewTable(256);
  for (int i = 0; i < 256; ++i)
    SetEntry(source, i, static_cast<std::uint16_t>(i << 8), 0, static_cast<std::uint16_t>((255 - i) << 8));
  PaletteHandle palette = NewPalette(256, source, 0, 0);
  // Room for a single entry, so the copy must enlarge the handle before it writes 256.
  CTabHandle small = NewTable(1);
  Palette2CTab(palette, small);
  EXPECT_EQ((*small)->ctSize, 255);
  EXPECT_GE(GetHandleSize(reinterpret_cast<Handle>(small)), CTabBytes(256));
  EXPECT_EQ(CTabEntries(*small)[200].value, 200);
  EXPECT_EQ(CTabEntries(*small)[200].rgb.red, (200 << 8) | 0x7F);
  EXPECT_EQ(CTabEntries(*small)[200].rgb.blue, (55 << 8) | 0x7F);
  win32::RGBQUAD quads[256];
  EXPECT_EQ(FillDIBColors(quads, 256, nullptr, palette), 256);
  // The quads hold eight bits a colour, so the 0x7F low byte is gone again.
  EXPECT_EQ(quads[200].rgbRed, 200);
  EXPECT_EQ(quads[200].rgbBlue, 55);
  EXPECT_EQ(RGBQuadsToCTab(quads, 3, small), 3);
  // Three entries give a ctSize of 2; the table shrinks in count after having held 256.
  EXPECT_EQ((*small)->ctSize, 2);
  DisposePalette(palette);
  DisposeHandle(reinterpret_cast<Handle>(source));
  DisposeHandle(reinterpret_cast<Handle>(small));
}

TEST_F(Palettes, SetGWorldColorsFillsOnlyWhatTheDepthHolds) {
  CTabHandle table = NewTable(256);
  for (int i = 0; i < 256; ++i) SetEntry(table, i, 0, static_cast<std::uint16_t>(i << 8), 0);
  World world(4, R(0, 0, 4, 4));
  SetGWorldColors(world.w, table);
  win32::RGBQUAD quads[256] = {};
  // All 256 entries are asked for, but a 4-bit world has 16. Entry 15 was set to 15 << 8 and so
  // reads back as 15.
  EXPECT_EQ(win32::GetDIBColorTable(GetWindowDataDC(world.w), 0, 256, quads), 16u);
  EXPECT_EQ(quads[15].rgbGreen, 15);
  DisposeHandle(reinterpret_cast<Handle>(table));
}

TEST_F(Palettes, DisposingAPaletteGivesItsWindowsTheDefaultOne) {
  World a(32, R(0, 0, 4, 4)), b(32, R(0, 0, 4, 4));
  PaletteHandle palette = NewPalette(2, nullptr, 0, 0);
  SetPalette(a.w, palette, 0);
  SetPalette(b.w, palette, 0);
  EXPECT_EQ(GetPalette(a.w), palette);
  DisposePalette(palette);
  auto standard = static_cast<PaletteHandle>(win32::GetStockObject(win32::DEFAULT_PALETTE));
  // Both worlds must let go of the deleted palette, not just the last one it was set on; the stock
  // palette takes its place.
  EXPECT_EQ(GetPalette(a.w), standard);
  EXPECT_EQ(GetPalette(b.w), standard);
}

TEST_F(Palettes, ColourTablesOfBitmapsAndDIBs) {
  CTabHandle table = NewTable(1);
  (*table)->ctSize = 7;
  win32::HBITMAP deep = win32::CreateBitmap(2, 2, 1, 24, nullptr);
  // A bitmap of 24 bits has no colour table. The call answers 4 and leaves the ctSize of 7, set
  // above as a marker, alone.
  EXPECT_EQ(BitmapToCTab(deep, nullptr, table), 4);
  EXPECT_EQ((*table)->ctSize, 7);
  EXPECT_EQ(BitmapToCTab(nullptr, nullptr, table), 2);
  // The same deep bitmap now answers 1, so a null table is noticed before the depth is.
  EXPECT_EQ(BitmapToCTab(deep, nullptr, nullptr), 1);
  win32::HBITMAP mono = win32::CreateBitmap(8, 1, 1, 1, nullptr);
  EXPECT_EQ(BitmapToCTab(mono, nullptr, table), 0);
  // One bit a pixel means two colours, hence a last index of 1.
  EXPECT_EQ((*table)->ctSize, 1);
  win32::DeleteObject(deep);
  win32::DeleteObject(mono);
  DisposeHandle(reinterpret_cast<Handle>(table));
}

// ---------------------------------------------------------------------------------------------
// Transfers

TEST_F(PixelTransfers, SixteenBitRedGoesIntoTheWorldAndBack) {
  World world(16, R(0, 0, 64, 64));
  // Buffers keep red in the low five bits while the world keeps it in bits 10 to 14, so 0x001F
  // goes in as 0x7C00 and has to be swapped back on the way out.
  std::uint16_t pixel = 0x001F;
  TransferWorldPixels(&pixel, 2, world.Base(), world.RowBytes(), 1, 1, 16, world.w, 1, nullptr);
  EXPECT_EQ(At16(world.Base()), 0x7C00);
  SetGWorld(world.w, nullptr);
  EXPECT_EQ(PixelAt(0, 0) & 0xF80000u, 0xF80000u);
  std::uint16_t back = 0;
  TransferWorldPixels(world.Base(), world.RowBytes(), &back, 2, 1, 1, 16, world.w, 0, nullptr);
  EXPECT_EQ(back, 0x001F);
  // Through 24 and 32 bits.
  std::uint8_t rgb[4] = {1, 2, 3, 0x55};
  TransferWorldPixels(world.Base(), world.RowBytes(), rgb, 4, 1, 1, 32, world.w, 0, nullptr);
  // Five bits widen by a shift: 31 << 3 is 0xF8, not 0xFF.
  EXPECT_EQ(rgb[0], 0xF8);
  EXPECT_EQ(rgb[1], 0x00);
  EXPECT_EQ(rgb[3], 0x55);
}

TEST_F(PixelTransfers, TwentyFourBitRedIsStoredBlueGreenRed) {
  World world(24, R(0, 0, 64, 64));
  const std::uint8_t red[3] = {0xFF, 0x00, 0x00};
  TransferWorldPixels(red, 3, world.Base(), world.RowBytes(), 1, 1, 24, world.w, 1, nullptr);
  EXPECT_EQ(world.Base()[0], 0x00);
  EXPECT_EQ(world.Base()[2], 0xFF);
  SetGWorld(world.w, nullptr);
  EXPECT_EQ(PixelAt(0, 0), 0xFF0000u);
  // Room for two pixels: the red one and its white neighbour, which shows that the read moves on
  // by three bytes.
  std::uint8_t out[6] = {};
  TransferWorldPixels(world.Base(), world.RowBytes(), out, 6, 1, 2, 24, world.w, 0, nullptr);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[3], 0xFF);  // white
  std::uint16_t packed = 0;
  TransferWorldPixels(world.Base(), world.RowBytes(), &packed, 2, 1, 1, 16, world.w, 0, nullptr);
  EXPECT_EQ(packed, 0x001F);
}

TEST_F(PixelTransfers, ReadingThirtyTwoBitsLeavesTheFourthByte) {
  World world(32, R(0, 0, 4, 4));  // device format: through its pixel copy
  std::uint8_t buffer[16];
  // Marks every byte beforehand so that an overwritten fourth byte would show.
  std::memset(buffer, 0xAB, sizeof buffer);
  TransferWorldPixels(world.Base(), world.RowBytes(), buffer, 16, 1, 4, 32, world.w, 0, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buffer[4 * i], 0xFF);
    EXPECT_EQ(buffer[4 * i + 3], 0xAB);
  }
  // Stores reach the world through the copy.
  const std::uint8_t green[4] = {0x00, 0xFF, 0x00, 0x00};
  TransferWorldPixels(green, 4, world.Base(), world.RowBytes(), 1, 1, 32, world.w, 1, nullptr);
  SetGWorld(world.w, nullptr);
  EXPECT_EQ(PixelAt(0, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(1, 0), kWhite);
}

TEST_F(PixelTransfers, StoresAreCutToWhatTheWorldHolds) {
  World world(24, R(0, 0, 64, 64));
  std::vector<std::uint8_t> buffer(70 * 3 * 80);
  // All three bytes of buffer pixel n hold n modulo 256, so a stored value tells which pixel it
  // came from whatever the byte order.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i / 3);
  // The buffer is 70 x 80 and the world 64 x 64: the extra 6 columns and 16 rows have to be
  // dropped and not wrapped into the next row.
  StoreWorldPixels(buffer.data(), 24, 70 * 3, world.Base(), 24, 0, world.w, 0, 70, 80, nullptr);
  std::uint8_t* base = world.Base();
  EXPECT_EQ(base[63 * 3 + 2], buffer[63 * 3]);
  // World row 1 starts at buffer pixel 70, so the buffer advances by its full width even though
  // each row is cut at 64.
  EXPECT_EQ(base[world.RowBytes() + 2], buffer[70 * 3]);
  EXPECT_EQ(base[63 * world.RowBytes() + 2], buffer[63 * 70 * 3]);
  // Skipped columns count in buffer pixels.
  StoreWorldPixels(buffer.data(), 24, 70 * 3, world.Base(), 24, 0, world.w, 10, 70, 1, nullptr);
  EXPECT_EQ(base[2], buffer[30]);
  // Ten columns skipped leave 60 to copy: world column 59 receives buffer column 69, the last one.
  EXPECT_EQ(base[59 * 3 + 2], buffer[69 * 3]);
}

TEST_F(PixelTransfers, EightBitWorldsFillTheTableOfTheTransfer) {
  CTabHandle colours = NewTable(2);
  SetEntry(colours, 0, 0, 0, 0);
  SetEntry(colours, 1, 0, 0xFFFF, 0);
  World world(8, R(0, 0, 8, 2), colours);
  std::uint8_t indices[16] = {1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  // For an 8-bit world the indices are stored as they are.
  TransferWorldPixels(indices, 8, world.Base(), world.RowBytes(), 2, 8, 8, world.w, 1, colours);
  EXPECT_EQ(world.Base()[0], 1);
  EXPECT_EQ(world.Base()[1], 0);
  CTabHandle read = NewTable(1);
  std::uint8_t back[16] = {};
  TransferWorldPixels(world.Base(), world.RowBytes(), back, 8, 2, 8, 8, world.w, 0, read);
  EXPECT_EQ(std::memcmp(back, indices, 16), 0);
  // On a read the table passed in is an output: it had one entry and now describes all 256.
  EXPECT_EQ((*read)->ctSize, 255);
  EXPECT_EQ(CTabEntries(*read)[1].rgb.green, 0xFF7F);
  // An 8-bit buffer into a deep world goes through the table's colours.
  World deep(32, R(0, 0, 8, 2));
  TransferWorldPixels(indices, 8, deep.Base(), deep.RowBytes(), 2, 8, 8, deep.w, 1, colours);
  SetGWorld(deep.w, nullptr);
  EXPECT_EQ(PixelAt(0, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(1, 0), 0x000000u);
  DisposeHandle(reinterpret_cast<Handle>(read));
  DisposeHandle(reinterpret_cast<Handle>(colours));
}

TEST_F(PixelTransfers, RowsReadAsRedGreenBlue) {
  World world(24, R(0, 0, 4, 4));
  SetGWorld(world.w, nullptr);
  RGBColor blue{0, 0, 0xFFFF};
  SetCPixel(1, 2, &blue);
  // Two rows of 16 bytes: 4 bytes of offset and then 4 pixels of 3 bytes, which fill each row
  // exactly.
  std::uint8_t rows[2 * 16] = {};
  // Reads world rows 2 and 3. Pixel 1 of a row sits at 4 + 3, and its bytes come as red, green,
  // blue although the world stores them the other way round.
  EXPECT_EQ(FetchWorldRowsRGB(2, 2, rows, 4, 16, 4, 24, world.w), 0);
  EXPECT_EQ(rows[4 + 3 + 0], 0x00);
  EXPECT_EQ(rows[4 + 3 + 2], 0xFF);
  EXPECT_EQ(rows[4 + 0], 0xFF);
  EXPECT_EQ(rows[16 + 4 + 3], 0xFF);
  EXPECT_EQ(rows[0], 0x00);  // the offset is kept
  EXPECT_EQ(FetchWorldRowsRGB(0, 1, rows, 0, 16, 4, 32, world.w), 1);
}

TEST_F(PixelTransfers, QuarterTurnCopiesReadUpwards) {
  World source(8, R(0, 0, 8, 8)), dest(8, R(0, 0, 8, 8));
  std::uint8_t* s = source.Base();
  std::int32_t rb = source.RowBytes();
  // A 3 x 2 block at (1, 1): values 1 2 3 / 4 5 6.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) s[(1 + y) * rb + 1 + x] = static_cast<std::uint8_t>(1 + x + 3 * y);
  Rect from = R(1, 1, 4, 3), to = R(2, 0, 4, 6);
  // Source columns become destination rows counted from the bottom: the pixel i columns and j rows
  // into from lands at column 2 + j, row 5 - i. The value 5, at i = 1 and j = 1, ends up at column
  // 3, row 4.
  CopyPixelsRotated(s, rb, dest.Base(), dest.RowBytes(), &from, &to, 4, source.w, dest.w, 1);
  std::uint8_t* d = dest.Base();
  std::int32_t drb = dest.RowBytes();
  EXPECT_EQ(d[5 * drb + 2], 1);  // (left, top) at the bottom-left
  EXPECT_EQ(d[3 * drb + 2], 3);  // (left + 2, top) two rows above it
  EXPECT_EQ(d[5 * drb + 3], 4);
  EXPECT_EQ(d[4 * drb + 3], 5);
  // A copy flag of 0 copies nothing.
  d[5 * drb + 2] = 9;
  CopyPixelsRotated(s, rb, d, drb, &from, &to, 4, source.w, dest.w, 0);
  // The 9 written by hand survives; a copy would have put the 1 back.
  EXPECT_EQ(d[5 * drb + 2], 9);
}

TEST_F(PixelTransfers, QuarterTurnCopiesStayInsideBothWorlds) {
  World source(32, R(0, 0, 8, 8)), dest(32, R(0, 0, 8, 8));
  // A destination rectangle reaching far outside the destination, and a right limit
  // beyond the source: only the pixels that land inside are written.
  Rect from = R(-4, -4, 20, 20), to = R(-6, -10, 30, 40);
  std::uint8_t* s = source.Base();
  CopyPixelsRotated(s, source.RowBytes(), dest.Base(), dest.RowBytes(), &from, &to, 100, source.w, dest.w, 1);
  // A second copy with rectangles that fit exactly, so that each pixel of the destination has a
  // source pixel.
  Rect inside = R(0, 0, 8, 8);
  CopyPixelsRotated(s, source.RowBytes(), dest.Base(), dest.RowBytes(), &inside, &inside, 8, source.w, dest.w, 1);
  SetGWorld(dest.w, nullptr);
  // Both worlds start white, so any other colour among the 64 pixels would have come from outside
  // the source.
  EXPECT_EQ(CountIn(0, 0, 8, 8, kWhite), 64);
}
