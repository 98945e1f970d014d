// Block transfers, scaling, ternary raster operations and pixel formats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "tests/platform/gdi_canvas.h"

using namespace win32;
using namespace gditest;

namespace {

// A DIB section of any depth in its own memory context.
struct Dib {
  Dib(int w, int h, int bits, std::vector<RGBQUAD> colors = {}, bool topDown = true) {
    // Leaves room for a full table of 256 entries after the header, whatever the depth. The vector
    // is zeroed, so header fields not set below are zero.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = w;
    // A negative height makes the first row in memory the top one, so bytes() starts at the top
    // left pixel by default.
    bi->bmiHeader.biHeight = topDown ? -h : h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = static_cast<WORD>(bits);
    // With no colours given this is zero, which in a DIB header means the full table for the
    // depth, not an empty one.
    bi->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
    if (!colors.empty())
      std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), colors.data(), colors.size() * sizeof(RGBQUAD));
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Dib() {
    // The bitmap must leave the context before it is deleted, because GDI does not delete a bitmap
    // that is still selected; the context goes last.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::uint8_t* bytes() { return static_cast<std::uint8_t*>(bits_); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // Points into memory that belongs to the bitmap, so it is valid only until the destructor
  // deletes that.
  void* bits_ = nullptr;
};

}  // namespace

TEST(GdiBlit, BitBltCopiesAndClipsToTheSource) {
  Canvas src(4, 3), dst(8, 6);
  // Gives each pixel its own grey, from 0x010101 to 0x0C0C0C, so a pixel copied from the wrong
  // place cannot pass for the right one.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.set(x, y, static_cast<std::uint32_t>(0x010101 * (x + 4 * y + 1)));
  ASSERT_TRUE(BitBlt(dst.dc(), 2, 1, 4, 3, src.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x + 2, y + 1), src.at(x, y));
  EXPECT_EQ(dst.at(1, 1), kWhite);
  // Reading beyond the source leaves those destination pixels alone.
  dst.Fill(kWhite);
  // Starting at (2, 1) in a 4 x 3 source leaves only 2 x 2 pixels to read, though 8 x 6 are asked
  // for.
  BitBlt(dst.dc(), 0, 0, 8, 6, src.dc(), 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), src.at(2, 1));
  EXPECT_EQ(dst.at(1, 1), src.at(3, 2));
  EXPECT_EQ(dst.at(2, 0), kWhite);
  EXPECT_EQ(dst.at(0, 2), kWhite);
  // And before its first column.
  dst.Fill(kWhite);
  // Destination column 1 stands for source column -2, so the first column that exists, 0, lands at
  // 3. The five columns end at 5, which takes source column 2.
  BitBlt(dst.dc(), 1, 0, 5, 1, src.dc(), -2, 0, SRCCOPY);
  EXPECT_EQ(dst.at(2, 0), kWhite);
  EXPECT_EQ(dst.at(3, 0), src.at(0, 0));
  EXPECT_EQ(dst.at(5, 0), src.at(2, 0));
  EXPECT_EQ(dst.at(6, 0), kWhite);
}

TEST(GdiBlit, OverlappingCopyWithinOneSurface) {
  Canvas c(10, 1);
  for (int x = 0; x < 10; ++x) c.set(x, 0, static_cast<std::uint32_t>(x));
  // Source and destination share columns 2 to 5. A plain left-to-right copy would read column 2
  // after it had been overwritten with 0, and column 4 would get 0 in place of 2.
  BitBlt(c.dc(), 2, 0, 6, 1, c.dc(), 0, 0, SRCCOPY);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(c.at(x + 2, 0), static_cast<std::uint32_t>(x));
  EXPECT_EQ(c.at(0, 0), 0u);
  EXPECT_EQ(c.at(1, 0), 1u);
  // Columns 2 to 7 are written, so 8 is the first one past the rectangle and keeps its value.
  EXPECT_EQ(c.at(8, 0), 8u);
}

TEST(GdiBlit, StretchBltDoublesEveryPixel) {
  Canvas src(3, 2), dst(6, 4);
  const std::uint32_t colours[6] = {kRed, kGreen, kBlue, kBlack, 0x808080, 0x123456};
  for (int i = 0; i < 6; ++i) src.set(i % 3, i / 3, colours[i]);
  SetStretchBltMode(dst.dc(), COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 6, 4, src.dc(), 0, 0, 3, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, y), src.at(x / 2, y / 2)) << x << "," << y;
  // Halving drops every other pixel.
  Canvas small(3, 2);
  // Each source pixel is a 2 x 2 block here, so whichever pixel of a block is kept, the original
  // colours return.
  StretchBlt(small.dc(), 0, 0, 3, 2, dst.dc(), 0, 0, 6, 4, SRCCOPY);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(small.at(i % 3, i / 3), colours[i]);
  // A negative width mirrors: the rectangle runs from x + width to x.
  Canvas mirror(3, 2);
  // From x = 3 with width -3 the rectangle covers columns 0 to 2, and red, green, blue comes out
  // as blue, green, red.
  StretchBlt(mirror.dc(), 3, 0, -3, 2, src.dc(), 0, 0, 3, 2, SRCCOPY);
  EXPECT_EQ(mirror.at(0, 0), kBlue);
  EXPECT_EQ(mirror.at(2, 0), kRed);
}

TEST(GdiBlit, HalftoneSmoothsAnEnlargement) {
  Canvas src(2, 1), dst(8, 1);
  src.set(0, 0, kBlack);
  src.set(1, 0, kWhite);
  SetStretchBltMode(dst.dc(), HALFTONE);
  StretchBlt(dst.dc(), 0, 0, 8, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), kBlack);
  EXPECT_EQ(dst.at(7, 0), kWhite);
  std::uint32_t mid = dst.at(4, 0) & 0xFF;
  EXPECT_GT(mid, 0u);
  EXPECT_LT(mid, 255u);
  // The ramp from black to white may stand still but never step back, which holds for blending
  // whatever its exact weights are.
  for (int x = 1; x < 8; ++x) EXPECT_GE(dst.at(x, 0) & 0xFF, dst.at(x - 1, 0) & 0xFF);
}

TEST(GdiBlit, TransparentRopLeavesBackgroundColouredSourcePixels) {
  // The copy mode that keeps the destination under the source's background-coloured pixels:
  // the pattern is a solid brush of the destination's background colour.
  Canvas src(4, 1), dst(4, 1);
  src.set(0, 0, kWhite);
  src.set(1, 0, kBlack);
  src.set(2, 0, kWhite);
  src.set(3, 0, kRed);
  const std::uint32_t below[4] = {kBlue, kBlue, 0x00FF00, 0x00FF00};
  for (int x = 0; x < 4; ++x) dst.set(x, 0, below[x]);
  SetBkColor(dst.dc(), RGB(255, 255, 255));
  HBRUSH bk = CreateSolidBrush(GetBkColor(dst.dc()));
  HGDIOBJ old = SelectObject(dst.dc(), bk);
  // With a white brush every pattern bit is one, and the operation reduces to source AND
  // destination: a white source keeps the destination, and a black one clears it.
  StretchBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, 4, 1, 0x008E1D7C);
  // The brush leaves the context before it is deleted, since a selected object must not be
  // deleted.
  SelectObject(dst.dc(), old);
  DeleteObject(bk);
  EXPECT_EQ(dst.at(0, 0), kBlue);    // white source: unchanged
  EXPECT_EQ(dst.at(1, 0), kBlack);   // black source over white background: S AND D
  EXPECT_EQ(dst.at(2, 0), kGreen);   // unchanged
  EXPECT_EQ(dst.at(3, 0), 0u);       // red AND green
}

TEST(GdiBlit, TernaryOperationsFromTheirCode) {
  // The lowest bytes 0xCC, 0xAA and 0x3C between them contain all eight combinations of source,
  // destination and pattern bits, so one pixel tests the whole truth table. That table is the
  // third byte of the code: bit 4 * P + 2 * S + D holds the result, and 0xB8 has bits 3, 4, 5 and
  // 7 set.
  const std::uint32_t S = 0x0F33CC, D = 0x5555AA, P = 0x3C3C3C;
  struct Case {
    DWORD rop;
    std::uint32_t expect;
  } cases[] = {
      {SRCCOPY, S},
      {SRCPAINT, S | D},
      {SRCAND, S & D},
      {SRCINVERT, S ^ D},
      {NOTSRCCOPY, ~S & 0xFFFFFF},
      {MERGECOPY, S & P},
      {PATINVERT, P ^ D},
      {0x00B8074A, (S & D) | (~S & P & 0xFFFFFF)},
      {0x00AF0229, (D | ~P) & 0xFFFFFF},
      {0x008E1D7C, (~P & (S | D)) | (P & S & D)},
  };
  Canvas src(1, 1, S);
  for (const Case& c : cases) {
    // A fresh destination for each code, because the operation before has replaced D.
    Canvas dst(1, 1, D);
    HBRUSH brush = CreateSolidBrush(RGB(0x3C, 0x3C, 0x3C));
    HGDIOBJ old = SelectObject(dst.dc(), brush);
    BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop);
    EXPECT_EQ(dst.at(0, 0), c.expect & 0xFFFFFF) << std::hex << c.rop;
    SelectObject(dst.dc(), old);
    DeleteObject(brush);
  }
}

TEST(GdiBlit, MonochromeBitmapsTakeTheContextColours) {
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(mono, 4, 1);  // a memory context starts monochrome
  BITMAP info;
  ASSERT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HGDIOBJ old = SelectObject(mono, bm);
  PatBlt(mono, 0, 0, 4, 1, WHITENESS);
  // Blackens the middle two pixels, leaving white, black, black, white. In the copy below black
  // takes the text colour and white the background colour of the destination, hence blue, red,
  // red, blue.
  PatBlt(mono, 1, 0, 2, 1, BLACKNESS);
  Canvas dst(4, 1);
  SetTextColor(dst.dc(), RGB(255, 0, 0));
  SetBkColor(dst.dc(), RGB(0, 0, 255));
  BitBlt(dst.dc(), 0, 0, 4, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.Grid(), "brrb\n");
  // Colour to monochrome: the source's background colour becomes white, all else black.
  Canvas src(4, 1, kGreen);
  src.set(2, 0, kRed);
  // The background colour that counts is that of the source's context, not the one of the
  // monochrome context.
  SetBkColor(src.dc(), RGB(255, 0, 0));
  BitBlt(mono, 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono, 2, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono, 1, 0), RGB(0, 0, 0));
  SelectObject(mono, old);
  DeleteObject(bm);
  DeleteDC(mono);
}

TEST(GdiBlit, IndexedAndSixteenBitSurfaces) {
  // An RGBQUAD is stored blue, green, red, so the last entry is red and not blue.
  std::vector<RGBQUAD> grey{{0, 0, 0, 0}, {128, 128, 128, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}};
  Dib eight(4, 2, 8, grey);
  SelectObject(eight.dc, GetStockObject(NULL_PEN));
  HBRUSH red = CreateSolidBrush(RGB(250, 10, 0));
  SelectObject(eight.dc, red);
  // The right and bottom edges are excluded, and without a pen the row and column the border would
  // have taken stay unpainted too. That is why 3 x 2 fills only 2 x 1.
  Rectangle(eight.dc, 0, 0, 3, 2);  // 2 x 1 pixels, nearest entry 3
  EXPECT_EQ(eight.bytes()[0], 3);
  EXPECT_EQ(eight.bytes()[1], 3);
  EXPECT_EQ(eight.bytes()[2], 0);
  // Reading back gives the table's entry, not the 250, 10, 0 that was asked for.
  EXPECT_EQ(GetPixel(eight.dc, 0, 0), RGB(255, 0, 0));
  SelectObject(eight.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);

  Dib sixteen(2, 1, 16);
  SetPixel(sixteen.dc, 0, 0, RGB(255, 0, 0));
  std::uint16_t px;
  std::memcpy(&px, sixteen.bytes(), 2);
  // Sixteen bits without masks means five bits per colour with red on top: 31 << 10 is 0x7C00.
  EXPECT_EQ(px, 0x7C00);
  Dib twentyFour(2, 1, 24);
  BitBlt(twentyFour.dc, 0, 0, 2, 1, sixteen.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(twentyFour.bytes()[0], 0x00);  // blue, green, red
  // Five bits widen by a shift, 31 << 3 = 0xF8, without filling the low bits up to 0xFF.
  EXPECT_EQ(twentyFour.bytes()[2], 0xF8);
  // Eight-bit to 32-bit through the colour table.
  Canvas c(4, 2);
  BitBlt(c.dc(), 0, 0, 4, 2, eight.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.at(0, 0), kRed);
  EXPECT_EQ(c.at(2, 0), kBlack);
  // A changed colour table changes what the pixels stand for.
  RGBQUAD green{0, 255, 0, 0};
  // Replaces entry 3 alone. The pixel bytes are still 3, so only the next copy shows the new
  // colour.
  EXPECT_EQ(SetDIBColorTable(eight.dc, 3, 1, &green), 1u);
  BitBlt(c.dc(), 0, 0, 4, 2, eight.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.at(0, 0), kGreen);
  RGBQUAD back[4];
  EXPECT_EQ(GetDIBColorTable(eight.dc, 0, 4, back), 4u);
  EXPECT_EQ(back[1].rgbRed, 128);
}

TEST(GdiBlit, DibTransfersKeepRowOrder) {
  // A bottom-up 24-bit DIB of 2 x 2: first row in memory is the bottom row.
  struct {
    BITMAPINFOHEADER h;
    // Two pixels take 6 bytes, and DIB rows are padded to a multiple of four, which makes 8.
    std::uint8_t rows[2][8];
  } dib{};
  dib.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const std::uint8_t bottom[8] = {255, 0, 0, 0, 255, 0, 0, 0};  // blue, green
  const std::uint8_t top[8] = {0, 0, 255, 0, 0, 0, 0, 0};       // red, black
  std::memcpy(dib.rows[0], bottom, 8);
  std::memcpy(dib.rows[1], top, 8);
  auto* info = reinterpret_cast<BITMAPINFO*>(&dib.h);
  Canvas c(2, 2);
  // The result is the number of scan lines, so 2 means that both rows were used.
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 2, 2, 0, 0, 2, 2, dib.rows, info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.Grid(), Rows({"r#", "bg"}));
  // Into a device bitmap and back out as 32-bit top-down.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &dib.h, CBM_INIT, dib.rows, info, DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD pad[3];
  } out{};
  // The negative height asks for top-down rows: pixels[0] is the top left, and pixels[2] starts
  // the bottom row.
  out.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::uint32_t pixels[4] = {};
  EXPECT_EQ(GetDIBits(screen, bm, 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, kRed);
  EXPECT_EQ(pixels[2] & 0xFFFFFF, kBlue);
  // Asking without bits describes the bitmap.
  BITMAPINFOHEADER q{};
  q.biSize = sizeof q;
  // A zero bit count with no bits buffer is a query: the header is filled in and no pixels are
  // copied.
  EXPECT_NE(GetDIBits(screen, bm, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), 0);
  EXPECT_EQ(q.biWidth, 2);
  EXPECT_EQ(q.biBitCount, 32);
  // Device bitmap bits: rows top-down.
  std::uint32_t raw[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, sizeof raw, raw), 16);
  EXPECT_EQ(raw[0] & 0xFFFFFF, kRed);
  // With two pixels to a row, index 3 is column 1 of row 1, the pixel read back below.
  raw[3] = kGreen;
  EXPECT_EQ(SetBitmapBits(bm, sizeof raw, raw), 16);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 255, 0));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  DeleteDC(screen);
}

TEST(GdiBlit, MalformedDibsAreRefused) {
  // Twelve bits per pixel is not a DIB depth, so no row size can be worked out and zero lines are
  // reported.
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 2, 1, 12, BI_RGB, 0, 0, 0, 0, 0};
  std::uint8_t bits[64] = {};
  Canvas c(2, 2);
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  h.biBitCount = 8;
  // A section needs pixels that can be addressed directly, which run-length encoded rows do not
  // offer.
  h.biCompression = BI_RLE8;
  void* out = nullptr;
  EXPECT_EQ(CreateDIBSection(c.dc(), reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &out, nullptr, 0), nullptr);
  h.biCompression = BI_RGB;
  // Rounded up to four bytes a row is 0x80000000 bytes long, and two rows come to 2^32, which
  // wraps to zero in 32-bit arithmetic. The size must be checked before anything is allocated.
  h.biWidth = 0x7FFFFFFF;
  EXPECT_EQ(CreateDIBSection(c.dc(), reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &out, nullptr, 0), nullptr);
  EXPECT_EQ(out, nullptr);
}

TEST(GdiBlit, ScrollSurfaceMovesPixelsInsideTheArea) {
  gdi::Surface s;
  s.Allocate32(6, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) s.Row32(y)[x] = static_cast<std::uint32_t>(y * 10 + x);
  // The area covers columns 1 to 4 and all four rows, moved down by one. Pixel values are row * 10
  // + column, so each result names where it came from: 24 is row 2, column 4.
  gdi::ScrollSurface(s, RECT{1, 0, 5, 4}, 0, 1, nullptr);
  EXPECT_EQ(s.Row32(1)[1], 1u);   // from row 0
  EXPECT_EQ(s.Row32(3)[4], 24u);  // from row 2
  EXPECT_EQ(s.Row32(0)[1], 1u);   // uncovered: left as it was
  EXPECT_EQ(s.Row32(1)[0], 10u);  // outside the area
  EXPECT_EQ(s.Row32(1)[5], 15u);
}

TEST(GdiBlit, OneAndFourBitSurfacesPackTheirPixels) {
  // A one-bit DIB section uses its own colour table, not the context colours.
  Dib one(10, 2, 1, {{0, 0, 255, 0}, {255, 0, 0, 0}});  // red, blue
  PatBlt(one.dc, 0, 0, 10, 2, BLACKNESS);  // nearest to black: red (index 0)
  SetPixel(one.dc, 9, 0, RGB(0, 0, 250));   // index 1
  EXPECT_EQ(one.bytes()[0], 0x00);
  // The leftmost pixel is the highest bit, so pixel 9 is the second bit of the second byte, 0x40.
  EXPECT_EQ(one.bytes()[1], 0x40);
  Canvas c(10, 1);
  // Green appears in neither table entry, so it would show up at once if the context's text colour
  // were used.
  SetTextColor(c.dc(), RGB(0, 255, 0));
  BitBlt(c.dc(), 0, 0, 10, 1, one.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.at(0, 0), kRed);
  EXPECT_EQ(c.at(9, 0), kBlue);

  std::vector<RGBQUAD> sixteen(16, RGBQUAD{0, 0, 0, 0});
  sixteen[4] = RGBQUAD{128, 0, 0, 0};   // navy
  sixteen[9] = RGBQUAD{0, 0, 255, 0};   // red
  sixteen[15] = RGBQUAD{255, 255, 255, 0};
  Dib four(3, 1, 4, sixteen);
  SetPixel(four.dc, 0, 0, RGB(255, 255, 255));
  SetPixel(four.dc, 1, 0, RGB(250, 0, 0));
  SetPixel(four.dc, 2, 0, RGB(0, 0, 120));
  // The left pixel of a pair takes the high four bits: entries 15 and 9 pack into 0xF9, and the
  // third pixel, entry 4, opens the next byte as 0x40.
  EXPECT_EQ(four.bytes()[0], 0xF9);
  EXPECT_EQ(four.bytes()[1], 0x40);
  // The blue of 120 was stored as the nearest entry and reads back as that entry's 128.
  EXPECT_EQ(GetPixel(four.dc, 2, 0), RGB(0, 0, 128));
  // A bitmap made compatible with a memory context takes its selected bitmap's format.
  HBITMAP same = CreateCompatibleBitmap(four.dc, 5, 5);
  BITMAP bm;
  GetObjectA(same, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 4);
  DeleteObject(same);
}
