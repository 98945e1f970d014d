// Packed DIBs, their conversions and drawing, and the BMP reader with files the test
// writes: well-formed ones, each kind of malformed one, and a run of mutated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "tests/toolbox/qd_fixture.h"
#include "toolbox/dibs.h"
#include "platform/win32/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/shapes.h"

using namespace qdtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits, low byte first, whatever the host's byte order. Higher bits are dropped,
// and a negative number passed through a cast keeps its two's complement pattern.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Describes a BMP field by field. Nothing is checked against anything else, so a test can make a
// malformed file by changing one value. The defaults describe a 1 by 1 image but carry no pixel
// bytes; these have to be supplied.
struct BmpSpec {
  // The value 12 selects the short core layout. Any other value writes the 40-byte layout, padded
  // with zeros if the value is larger; a value such as 20 is a false claim before 40 real bytes.
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::uint32_t colorsUsed = 0;
  Bytes table;   // as stored
  Bytes masks;   // bit-field masks, after the header
  Bytes pixels;  // as stored
  // When false, the 14 bytes starting with "BM" are left out and the data begins with the DIB
  // header.
  bool fileHeader = true;
};

// Lays the parts out in the order header, masks, colour table, pixels, and puts the file header in
// front last, when the sizes are known. Rows are not padded here, so the pixels in the spec must
// already include their padding.
Bytes MakeBmp(const BmpSpec& s) {
  Bytes dib;
  Put32(dib, s.headerSize);
  // A core header has 16-bit dimensions and no fields for compression, image size or colours used,
  // so those values of the spec have no effect here.
  if (s.headerSize == 12) {
    Put16(dib, static_cast<std::uint32_t>(s.width));
    Put16(dib, static_cast<std::uint32_t>(s.height));
    Put16(dib, 1);
    Put16(dib, s.bits);
  } else {
    Put32(dib, static_cast<std::uint32_t>(s.width));
    Put32(dib, static_cast<std::uint32_t>(s.height));
    Put16(dib, 1);
    Put16(dib, s.bits);
    Put32(dib, s.compression);
    Put32(dib, s.sizeImage);
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, s.colorsUsed);
    Put32(dib, 0);
    while (dib.size() < s.headerSize) dib.push_back(0);
  }
  dib.insert(dib.end(), s.masks.begin(), s.masks.end());
  dib.insert(dib.end(), s.table.begin(), s.table.end());
  std::uint32_t pixelsAt = static_cast<std::uint32_t>(dib.size());
  dib.insert(dib.end(), s.pixels.begin(), s.pixels.end());
  if (!s.fileHeader) return dib;
  Bytes file{'B', 'M'};
  // For the 3 by 2 sample at 24 bits the file size is 14 + 40 + 24 = 78, and the offset of the
  // pixels written below is 14 + 40 = 54.
  Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(file, 0);
  Put32(file, 14 + pixelsAt);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

// The bytes as a file on disk, read back with the reader.
win32::HGLOBAL ReadFile(const Bytes& bytes, long skip = 0) {
  // The temporary file disappears when it is closed. The reader starts at the offset skip, so an
  // image can be tested in the middle of a stream.
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  // C requires a seek or flush between writing and reading on the same stream, so this is needed
  // even when skip is 0.
  std::fseek(f, skip, SEEK_SET);
  win32::HGLOBAL dib = ReadDIBFile(f);
  std::fclose(f);
  return dib;
}

// The same from memory, for the many reads of the mutation run.
win32::HGLOBAL ReadMemory(Bytes& bytes) {
  // The stream reads straight from the vector's storage, which must not be resized before the
  // close. Some C libraries refuse a length of zero, which would look like a refused file.
  std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return nullptr;
  win32::HGLOBAL dib = ReadDIBFile(f);
  std::fclose(f);
  return dib;
}

// Takes over the handle: it is locked here, then unlocked and freed at the end of the scope. The
// caller must not free it too, must not copy the object, and may not use p or the handle
// afterwards.
struct Locked {
  explicit Locked(win32::HGLOBAL h) : h(h), p(static_cast<std::uint8_t*>(win32::GlobalLock(h))) {}
  ~Locked() {
    win32::GlobalUnlock(h);
    win32::GlobalFree(h);
  }
  // Reads the block as a 40-byte info header, so it suits handles from the reader and from NewDIB,
  // not a block that starts with a core header.
  const win32::BITMAPINFOHEADER& header() const { return *reinterpret_cast<const win32::BITMAPINFOHEADER*>(p); }
  win32::HGLOBAL h;
  std::uint8_t* p;
};

// Entry i has i in all three colours, so a table byte shows which entry it came from. Use 3 bytes
// an entry for core headers and 4 for info headers.
Bytes GreyTable(int entries, int entrySize) {
  Bytes t;
  for (int i = 0; i < entries; ++i) {
    for (int k = 0; k < 3; ++k) t.push_back(static_cast<std::uint8_t>(i));
    if (entrySize == 4) t.push_back(0x77);  // the reader clears the fourth byte
  }
  return t;
}

// Three pixels take 9 bytes and rows are padded to a multiple of 4, so each row is 12 bytes and
// the image 24. Many tests below start from this valid file and change a field.
BmpSpec TwentyFourBitThreeByTwo() {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bits = 24;
  // Bottom row first: blue, green, red / then the top row: white, black, grey.
  s.pixels = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
  return s;
}

using DibDrawing = WorldTest;


// A colour pattern pen (a red and white check, its pen colour green) hidden and shown
// again paints its check, not a plain colour; replaced by a plain pattern it goes cleanly
// (the brush is the port's own).
TEST_F(DibDrawing, AColourPatternPenShownAgainPaintsItsPattern) {
  PixPatHandle pattern = NewPixPat();
  ASSERT_TRUE(pattern && pattern->bitmap);
  {
    win32::HDC dc = win32::CreateCompatibleDC(gCurrentPortDC);
    win32::HGDIOBJ old = win32::SelectObject(dc, pattern->bitmap);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) win32::SetPixel(dc, x, y, (x + y) % 2 ? win32::RGB(255, 0, 0) : win32::RGB(255, 255, 255));
    // The bitmap has to leave this DC before the pen uses it, since GDI lets a bitmap be selected
    // into one DC at a time.
    win32::SelectObject(dc, old);
    win32::DeleteDC(dc);
  }
  // The pen colour is in neither half of the check. A pen that came back as a plain colour would
  // paint green, and both counts below would be 0.
  pattern->color = win32::RGB(0, 255, 0);
  PenPixPat(pattern);
  HidePen();
  ShowPen();
  Rect shown{8, 8, 16, 16};
  PaintRect(&shown);
  // The square has 64 pixels, half of them with x + y odd and so red.
  EXPECT_EQ(CountIn(8, 8, 16, 16, 0xFF0000u), 32);
  EXPECT_EQ(CountIn(8, 8, 16, 16, kWhite), 32);
  // Replaced by a plain pattern and hidden and shown again: the plain pattern.
  PenPat(&qd.black);
  HidePen();
  ShowPen();
  Rect plain{20, 20, 24, 24};
  PaintRect(&plain);
  EXPECT_EQ(CountIn(20, 20, 24, 24, kBlack), 16);
  PenNormal();
  DisposPixPat(pattern);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and inspection

TEST(Dibs, NewDIBRoundsTheDepthAndLeavesRoomForTheRows) {
  // A depth of 12 is raised to 16 bits. Ten pixels then take 20 bytes, already a multiple of 4, so
  // the block is 40 + 4 * 20 = 120 bytes. The last argument asks for top-down rows, which shows as
  // a negative height.
  win32::HGLOBAL dib = NewDIB(10, 4, 12, true);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(win32::GlobalSize(dib), 40u + 4 * 20);
  Locked l(dib);
  EXPECT_EQ(l.header().biBitCount, 16);
  EXPECT_EQ(l.header().biHeight, -4);
  EXPECT_EQ(DIBHeight(l.p), -4);
  EXPECT_EQ(DIBWidth(l.p), 10);
  EXPECT_EQ(DIBPixelPtr(l.p), l.p + 40);
  EXPECT_EQ(NewDIB(0, 4, 8, false), nullptr);
  // The pixels would need 40,000,000,000 bytes, more than 32 bits can count. A size worked out in
  // 32 bits would wrap and could look acceptable.
  EXPECT_EQ(NewDIB(100000, 100000, 32, false), nullptr);
  // A depth of 7 becomes 8, which brings 256 table entries of 4 bytes. Three pixels pad to a
  // 4-byte row, so the block is 40 + 1024 + 12 = 1076 bytes.
  win32::HGLOBAL eight = NewDIB(3, 3, 7, false);
  Locked e(eight);
  EXPECT_EQ(DIBColorCount(e.p), 256);
  EXPECT_EQ(DIBColorTableSize(e.p), 1024);
  EXPECT_EQ(win32::GlobalSize(eight), 40u + 1024 + 12);
}

TEST(Dibs, ColourCountsFollowColoursUsedOrTheBitCount) {
  win32::BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biBitCount = 24;
  EXPECT_EQ(DIBColorCount(&h), 0);
  // Above 8 bits there is no table unless the header names a number of colours; at 4 bits a zero
  // here means all 16.
  h.biClrUsed = 16;
  EXPECT_EQ(DIBColorCount(&h), 16);
  h.biClrUsed = 0;
  h.biBitCount = 4;
  EXPECT_EQ(DIBColorCount(&h), 16);
  // The fields are size 12, width 5, height 6, one plane and 1 bit a pixel. That gives two
  // colours, at 3 bytes each in a core table.
  win32::BITMAPCOREHEADER core{12, 5, 6, 1, 1};
  EXPECT_EQ(DIBColorCount(&core), 2);
  EXPECT_EQ(DIBColorTableSize(&core), 6);
  EXPECT_EQ(DIBWidth(&core), 5);
  EXPECT_EQ(DIBDepth(&core), 1);
  EXPECT_EQ(DIBDepth(nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// The BMP reader

TEST(BmpReader, TwentyFourBitsWithoutAnImageSize) {
  // The spec leaves the image size at 0, as an uncompressed file may. The reader works it out from
  // the dimensions and fills in 24.
  win32::HGLOBAL dib = ReadFile(MakeBmp(TwentyFourBitThreeByTwo()));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(win32::GlobalSize(dib), 40u + 24);
  Locked l(dib);
  EXPECT_EQ(l.header().biSize, 40u);
  EXPECT_EQ(l.header().biSizeImage, 24u);
  EXPECT_EQ(l.header().biHeight, 2);
  EXPECT_EQ(l.p[40], 0xFF);       // rows as stored: bottom row first
  EXPECT_EQ(l.p[40 + 12], 0xFF);  // the top row starts after 12 bytes
}

TEST(BmpReader, EightBitsGetTheirWholeTable) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  s.table = GreyTable(256, 4);
  s.pixels = {5, 200, 0, 0};
  win32::HGLOBAL dib = ReadFile(MakeBmp(s));
  ASSERT_NE(dib, nullptr);
  Locked l(dib);
  // The file says 0 colours used, which at 8 bits means the full table. The reader writes the real
  // count into the header.
  EXPECT_EQ(l.header().biClrUsed, 256u);
  EXPECT_EQ(l.p[40 + 4 * 5], 5);
  // GreyTable put 0x77 in this byte. Entry 5 starts at 40 + 4 * 5 = 60, and its fourth byte is
  // cleared on reading.
  EXPECT_EQ(l.p[40 + 4 * 5 + 3], 0);
  EXPECT_EQ(l.p[40 + 1024 + 1], 200);
  win32::BITMAPINFOHEADER info{};
  GetDIBInfoHeader(l.h, &info);
  EXPECT_EQ(info.biClrUsed, 256u);
  win32::HPALETTE palette = DIBToPalette(l.p, 0);
  ASSERT_NE(palette, nullptr);
  win32::PALETTEENTRY e{};
  win32::GetPaletteEntries(palette, 200, 1, &e);
  EXPECT_EQ(e.peGreen, 200);
  win32::DeleteObject(palette);
}

// The reader widens each 3-byte table entry to 4 bytes, so everything after the header moves. The
// red of entry 7 is at offset 3 * 7 + 2 = 23 of the stored table and at 4 * 7 + 2 = 30 of the new
// one.
TEST(BmpReader, CoreHeadersBecomeInfoHeadersWithFourByteEntries) {
  BmpSpec s;
  s.headerSize = 12;
  s.width = 4;
  s.height = 2;
  s.bits = 8;
  s.table = GreyTable(256, 3);
  s.table[3 * 7 + 2] = 0x99;  // entry 7 red
  s.pixels = {7, 7, 7, 7, 1, 2, 3, 4};
  win32::HGLOBAL dib = ReadFile(MakeBmp(s));
  ASSERT_NE(dib, nullptr);
  Locked l(dib);
  EXPECT_EQ(l.header().biSize, 40u);
  EXPECT_EQ(l.header().biWidth, 4);
  EXPECT_EQ(l.header().biClrUsed, 256u);
  EXPECT_EQ(win32::GlobalSize(l.h), 40u + 1024 + 8);
  EXPECT_EQ(l.p[40 + 4 * 7 + 2], 0x99);
  EXPECT_EQ(l.p[40 + 4 * 7 + 3], 0);
  EXPECT_EQ(l.p[40 + 4 * 255], 255);
  // Both rows are exactly 4 bytes, so pixel byte 5 is the second pixel of the second stored row.
  EXPECT_EQ(l.p[40 + 1024 + 5], 2);
}

TEST(BmpReader, HeaderlessDIBsAndTopDownImages) {
  BmpSpec s = TwentyFourBitThreeByTwo();
  s.fileHeader = false;
  s.height = -2;
  // Five unrelated bytes come before the DIB and the reader starts behind them. It therefore has
  // to work from the current stream position and not from the start of the file.
  Bytes bytes{1, 2, 3, 4, 5};
  Bytes dibBytes = MakeBmp(s);
  bytes.insert(bytes.end(), dibBytes.begin(), dibBytes.end());
  win32::HGLOBAL dib = ReadFile(bytes, 5);
  ASSERT_NE(dib, nullptr);
  Locked l(dib);
  EXPECT_EQ(l.header().biHeight, -2);
  EXPECT_EQ(l.header().biSizeImage, 24u);
  // Top-down rows are kept as stored and the negative height stays. The first pixel is blue, so
  // its green byte is 0; the second is green, so the byte at 40 + 3 + 1 is 0xFF.
  EXPECT_EQ(l.p[40 + 1], 0);
  EXPECT_EQ(l.p[40 + 3 + 1], 0xFF);
}

TEST(BmpReader, MalformedFilesAreRefused) {
  struct Case {
    const char* what;
    BmpSpec spec;
  };
  std::vector<Case> cases;
  // Takes a fresh copy of the valid sample and applies the change to it, so no case inherits
  // anything from the one before.
  auto with = [](auto change) {
    BmpSpec s = TwentyFourBitThreeByTwo();
    change(s);
    return s;
  };
  cases.push_back({"one byte short", with([](BmpSpec& s) { s.pixels.pop_back(); })});
  cases.push_back({"20-byte header", with([](BmpSpec& s) { s.headerSize = 20; })});
  cases.push_back({"2000-byte header", with([](BmpSpec& s) { s.headerSize = 2000; })});
  for (std::uint16_t bits : {0, 2, 3, 7, 12, 15, 31, 64})
    cases.push_back({"bit count", with([bits](BmpSpec& s) { s.bits = bits; })});
  cases.push_back({"zero width", with([](BmpSpec& s) { s.width = 0; })});
  cases.push_back({"negative width", with([](BmpSpec& s) { s.width = -3; })});
  cases.push_back({"zero height", with([](BmpSpec& s) { s.height = 0; })});
  // The lowest 32-bit integer has no positive counterpart, so negating it to get a row count would
  // overflow.
  cases.push_back({"lowest height", with([](BmpSpec& s) { s.height = INT32_MIN; })});
  cases.push_back({"huge", with([](BmpSpec& s) { s.width = s.height = 0x7FFFFFFF; })});
  // At 3 bytes a pixel this needs about 30,000,000,000 bytes, so a 32-bit product would wrap to a
  // smaller, believable size.
  cases.push_back({"huge and square", with([](BmpSpec& s) { s.width = s.height = 100000; })});
  cases.push_back({"huge eight bits", with([](BmpSpec& s) {
                     s.bits = 8;
                     s.width = s.height = 20000;
                   })});
  // The header asks for 4000 * 4000 * 3 = 48,000,000 bytes, a size that fits 32 bits, but 24 bytes
  // follow. What is refused here is the missing data.
  cases.push_back({"large with few bytes", with([](BmpSpec& s) { s.width = s.height = 4000; })});
  // The rows need 24 bytes, so a stated image size of 23 contradicts the dimensions.
  cases.push_back({"image size too small", with([](BmpSpec& s) { s.sizeImage = 23; })});
  // One bit can number two colours, so a table of three is refused.
  cases.push_back({"more colours than bits", with([](BmpSpec& s) {
                     s.bits = 1;
                     s.colorsUsed = 3;
                   })});
  cases.push_back({"more than 256 colours", with([](BmpSpec& s) { s.colorsUsed = 300; })});
  cases.push_back({"unknown compression", with([](BmpSpec& s) { s.compression = 4; })});
  // The run-length forms belong to 8 and 4 bits a pixel, so this pairing has no meaning.
  cases.push_back({"run-length at 24 bits", with([](BmpSpec& s) {
                     s.compression = 1;
                     s.sizeImage = 24;
                   })});
  cases.push_back({"run-length without a size", with([](BmpSpec& s) {
                     s.bits = 8;
                     s.compression = 1;
                   })});
  cases.push_back({"run-length top-down", with([](BmpSpec& s) {
                     s.bits = 8;
                     s.compression = 1;
                     s.sizeImage = 4;
                     s.height = -2;
                   })});
  for (const Case& c : cases) {
    win32::HGLOBAL dib = ReadFile(MakeBmp(c.spec));
    EXPECT_EQ(dib, nullptr) << c.what << " " << c.spec.bits;
    if (dib) win32::GlobalFree(dib);
  }
  EXPECT_EQ(ReadFile(Bytes{'B', 'M', 0, 0}), nullptr);
  EXPECT_EQ(ReadFile(Bytes{}), nullptr);
  EXPECT_EQ(ReadDIBFile(nullptr), nullptr);
}

// The 16 entries take 64 bytes and push the pixels from offset 40 to 104. The first table byte is
// 0 and the first pixel byte 0xFF, so a pixel pointer that ignored the table would be noticed.
TEST(BmpReader, ColoursUsedWithDeepImagesAreKept) {
  BmpSpec s = TwentyFourBitThreeByTwo();
  s.colorsUsed = 16;
  s.table = GreyTable(16, 4);
  win32::HGLOBAL dib = ReadFile(MakeBmp(s));
  ASSERT_NE(dib, nullptr);
  Locked l(dib);
  EXPECT_EQ(DIBColorCount(l.p), 16);
  EXPECT_EQ(static_cast<std::uint8_t*>(DIBPixelPtr(l.p))[0], 0xFF);
}

TEST(BmpReader, RunLengthImagesAreDecoded) {
  BmpSpec s;
  s.width = 4;
  s.height = 2;
  s.bits = 8;
  s.compression = 1;
  s.table = GreyTable(256, 4);
  // Four 7s, end of line, three literal pixels (padded), one 9, end of image.
  s.pixels = {4, 7, 0, 0, 0, 3, 1, 2, 3, 0, 1, 9, 0, 1};
  // This is the size of the coded data, 14 bytes. After decoding, the header must give the plain
  // size instead: two rows of 4 bytes, 8 in all.
  s.sizeImage = static_cast<std::uint32_t>(s.pixels.size());
  win32::HGLOBAL dib = ReadFile(MakeBmp(s));
  ASSERT_NE(dib, nullptr);
  {
    Locked l(dib);
    EXPECT_EQ(l.header().biCompression, 0u);
    EXPECT_EQ(l.header().biSizeImage, 8u);
    const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
    const std::uint8_t expected[8] = {7, 7, 7, 7, 1, 2, 3, 9};
    EXPECT_EQ(std::memcmp(px, expected, 8), 0);
  }
  BmpSpec four;
  four.width = 5;
  four.height = 1;
  four.bits = 4;
  four.compression = 2;
  four.table = GreyTable(16, 4);
  // In the 4-bit form a run repeats the two halves of its byte in turn, so this gives the pixels
  // 1, 2, 1, 2 and then ends the image. The fifth pixel has no code and is expected to be 0, as
  // px[2] shows below.
  four.pixels = {4, 0x12, 0, 1};
  four.sizeImage = 4;
  dib = ReadFile(MakeBmp(four));
  ASSERT_NE(dib, nullptr);
  Locked l(dib);
  const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
  EXPECT_EQ(px[0], 0x12);
  EXPECT_EQ(px[1], 0x12);
  EXPECT_EQ(px[2], 0x00);
}

TEST(BmpReader, BitFieldImagesAreNormalised) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bits = 16;
  s.compression = 3;
  Put32(s.masks, 0xF800);
  Put32(s.masks, 0x07E0);
  Put32(s.masks, 0x001F);
  s.pixels = {0x00, 0xF8, 0xE0, 0x07};  // red, green in 5-6-5
  win32::HGLOBAL dib = ReadFile(MakeBmp(s));
  ASSERT_NE(dib, nullptr);
  Locked l(dib);
  EXPECT_EQ(l.header().biCompression, 0u);
  const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
  // The result is plain 16-bit data, which means 5 bits a channel. Full red moves from 0xF800 to
  // 0x7C00, and the 6-bit green loses its lowest bit, going from 0x07E0 to 0x03E0.
  EXPECT_EQ(px[0] | px[1] << 8, 0x7C00);
  EXPECT_EQ(px[2] | px[3] << 8, 0x03E0);
}

// 32-bit bit fields of any width and order: every channel lands within one level of its exact
// 8-bit value, wide fields included; bits outside the masks (an alpha channel) are ignored.
TEST(BmpReader, WideAndNarrowBitFieldsKeepTheirTopBits) {
  struct Field {
    int shift, width;
  };
  struct Case {
    Field red, green, blue;
    bool alpha;  // the bits no mask names are all set
  };
  const Case cases[] = {
      {{0, 1}, {1, 4}, {5, 5}, false},      {{10, 6}, {16, 8}, {0, 10}, true},
      {{25, 6}, {7, 18}, {0, 7}, false},    {{0, 16}, {16, 8}, {24, 8}, false},
      {{8, 24}, {0, 4}, {4, 4}, false},     {{16, 8}, {8, 8}, {0, 8}, true},
      {{21, 10}, {0, 5}, {5, 16}, true},    {{0, 6}, {6, 18}, {24, 1}, true},
  };
  for (const Case& c : cases) {
    const Field fields[3] = {c.red, c.green, c.blue};
    std::uint32_t all = 0;
    BmpSpec s;
    s.width = 4;
    s.height = 1;
    s.bits = 32;
    s.compression = 3;
    for (const Field& f : fields) {
      // The mask is a run of ones moved into place: a width of 10 at shift 21 gives 0x3FF << 21 =
      // 0x7FE00000.
      std::uint32_t mask = static_cast<std::uint32_t>(((std::uint64_t{1} << f.width) - 1) << f.shift);
      Put32(s.masks, mask);
      all |= mask;
    }
    // Pixel k carries, in every field, 0, the maximum, half the maximum and an odd pattern.
    std::uint32_t values[4][3];
    for (int k = 0; k < 4; ++k) {
      // With alpha, the bits outside the masks are all ones, so a decoder that let them leak into
      // a channel would miss the expected value.
      std::uint32_t p = c.alpha ? ~all : 0;
      for (int i = 0; i < 3; ++i) {
        std::uint64_t top = (std::uint64_t{1} << fields[i].width) - 1;
        std::uint64_t v = k == 0 ? 0 : k == 1 ? top : k == 2 ? top / 2 : (0x5A5A5A5Aull + i) & top;
        values[k][i] = static_cast<std::uint32_t>(v);
        p |= static_cast<std::uint32_t>(v << fields[i].shift);
      }
      Put32(s.pixels, p);
    }
    win32::HGLOBAL dib = ReadFile(MakeBmp(s));
    ASSERT_NE(dib, nullptr);
    Locked l(dib);
    const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 3; ++i) {
        double top = static_cast<double>((std::uint64_t{1} << fields[i].width) - 1);
        // The value is scaled so that the field's maximum becomes 255. In a 5-bit field, half the
        // maximum is 15 and 15 * 255 / 31 is about 123.4, so 123 and 124 both pass.
        double exact = values[k][i] * 255.0 / top;
        int got = px[4 * k + 2 - i];  // stored blue, green, red
        EXPECT_LE(std::abs(got - exact), 1.0)
            << "field " << i << " width " << fields[i].width << " pixel " << k;
      }
    }
  }
}

// Mutated files: every answer is either none or a DIB whose header describes exactly
// the pixels that follow, and drawing it stays inside its block.
TEST_F(DibDrawing, MutatedFilesAreReadSafely) {
  // The seeds cover different paths through the reader: plain 24 bits, 8 bits with a short table,
  // run-length data, and a core header. Mutations of a valid file get further into the reader than
  // random bytes would.
  std::vector<Bytes> seeds;
  seeds.push_back(MakeBmp(TwentyFourBitThreeByTwo()));
  BmpSpec eight;
  eight.width = 5;
  eight.height = 3;
  eight.bits = 8;
  eight.colorsUsed = 6;
  eight.table = GreyTable(6, 4);
  eight.pixels.assign(24, 3);
  seeds.push_back(MakeBmp(eight));
  // Keeps the six-entry table and the size of the image above. The coded data uses the indexes 7
  // and 9, which lie beyond that table, and ends before the image is filled.
  BmpSpec rle = eight;
  rle.compression = 1;
  rle.pixels = {4, 7, 0, 0, 0, 3, 1, 2, 3, 0, 1, 9, 0, 1};
  rle.sizeImage = static_cast<std::uint32_t>(rle.pixels.size());
  seeds.push_back(MakeBmp(rle));
  BmpSpec core;
  core.headerSize = 12;
  core.width = 3;
  core.height = 2;
  core.bits = 4;
  core.table = GreyTable(16, 3);
  core.pixels.assign(8, 0x21);
  seeds.push_back(MakeBmp(core));

  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing round
  // can be repeated.
  std::mt19937 random(20240611);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
        case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
        case 2: bytes[at] = (random() & 1) ? 0xFF : 0x00; break;
        // Cuts the file short but keeps at least one byte, because a later edit takes a remainder
        // by the size and ReadMemory needs something to open.
        default: bytes.resize(std::max<std::size_t>(at, 1)); break;
      }
    }
    win32::HGLOBAL dib = ReadMemory(bytes);
    if (!dib) continue;
    ++accepted;
    Locked l(dib);
    const win32::BITMAPINFOHEADER& h = l.header();
    ASSERT_EQ(h.biSize, 40u);
    ASSERT_EQ(h.biCompression, 0u);
    // The height is widened before it is negated, so even the lowest 32-bit value would have a
    // valid row count.
    std::int64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    // The block must match its header exactly, neither shorter, which would let drawing run past
    // the end, nor longer. Header, table and padded rows are added up in 64 bits so that the check
    // itself cannot overflow.
    std::int64_t need = 40 + DIBColorTableSize(l.p) + DIBRowBytes(h.biWidth, h.biBitCount) * rows;
    ASSERT_EQ(static_cast<std::int64_t>(win32::GlobalSize(l.h)), need);
    // The top-left corner one-to-one and the whole image scaled down.
    std::int32_t w = std::min(h.biWidth, 64), v = static_cast<std::int32_t>(std::min<std::int64_t>(rows, 64));
    Rect corner{0, 0, w, v};
    DrawDIB(gCurrentPortDC, &corner, l.h, &corner, nullptr, win32::SRCCOPY);
    // Wider images get the corner drawing alone; the scaled drawing is limited to 4096 pixels
    // across.
    if (h.biWidth <= 4096) {
      Rect dest{0, 0, 16, 16};
      Rect whole{0, 0, h.biWidth, static_cast<std::int32_t>(rows)};
      DrawDIB(gCurrentPortDC, &dest, l.h, &whole, nullptr, win32::SRCCOPY);
    }
  }
  // Guards the test itself: a reader that refused everything would pass all the checks above
  // without one of them being run.
  EXPECT_GT(accepted, 100);
}

// ---------------------------------------------------------------------------------------------
// Conversions and drawing

TEST_F(DibDrawing, DrawDIBTakesSourceRowsFromTheImageTop) {
  win32::HGLOBAL dib = ReadFile(MakeBmp(TwentyFourBitThreeByTwo()));
  ASSERT_NE(dib, nullptr);
  Rect dest{0, 0, 3, 2}, source{0, 0, 3, 2};
  EXPECT_EQ(DrawDIB(gCurrentPortDC, &dest, dib, &source, nullptr, win32::SRCCOPY), 2);
  EXPECT_EQ(PixelAt(0, 0), kWhite);  // the top row is stored last
  EXPECT_EQ(PixelAt(1, 0), kBlack);
  EXPECT_EQ(PixelAt(2, 0), kGrey);
  EXPECT_EQ(PixelAt(0, 1), 0x0000FFu);
  EXPECT_EQ(PixelAt(2, 1), 0xFF0000u);
  // Source rows count from the top of the image, so this is pixels 1 and 2 of the lower row, which
  // is stored first. They are green and red.
  Rect corner{1, 1, 3, 2};
  Rect at{10, 10, 12, 11};
  DrawDIB(gCurrentPortDC, &at, dib, &corner, nullptr, win32::SRCCOPY);
  EXPECT_EQ(PixelAt(10, 10), 0x00FF00u);
  EXPECT_EQ(PixelAt(11, 10), 0xFF0000u);
  win32::GlobalFree(dib);
}

// Reading a file band by band draws what reading it whole and drawing it draws: images of
// several bands with a short last one, both row orders, padded rows, colour tables, core
// headers. Run-length and bit-field files and refused ones are left to the whole reader,
// with the stream back where it was.
TEST_F(DibDrawing, BandedReadingDrawsWhatTheWholeImageDraws) {
  std::mt19937 random(7);
  auto noise = [&random](std::size_t n) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(random());
    return b;
  };
  // Builds a case from random table and pixel bytes. A core header has no field for the number of
  // colours and its table entries are 3 bytes, so the count goes to the header just for the
  // 40-byte form. The pixel bytes include row padding: 61 pixels at 8 bits take 64 bytes a row.
  auto spec = [&](std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::uint16_t bits, int colours) {
    BmpSpec s;
    s.headerSize = headerSize;
    s.width = width;
    s.height = height;
    s.bits = bits;
    s.colorsUsed = headerSize == 40 ? static_cast<std::uint32_t>(colours) : 0;
    if (colours) s.table = noise(static_cast<std::size_t>(colours) * (headerSize == 12 ? 3 : 4));
    s.pixels = noise(static_cast<std::size_t>(DIBRowBytes(width, bits) * std::abs(height)));
    return s;
  };
  const BmpSpec cases[] = {
      spec(40, 64, 1500, 24, 0),   // 192-byte rows: two bands, the second short
      spec(40, 64, -1500, 24, 0),  // the same top-down
      spec(40, 61, 40, 8, 6),      // padded rows, a short colour table
      spec(40, 45, 1800, 32, 0),   // 32-bit pixels, bottom-up in bands
      spec(40, 33, -7, 1, 2),
      spec(12, 9, 5, 4, 16),
  };
  for (const BmpSpec& s : cases) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << " at " << s.bits);
    const Bytes file = MakeBmp(s);
    const Rect bounds{0, 0, s.width, std::abs(s.height)};
    GWorldPtr banded = nullptr, whole = nullptr;
    ASSERT_EQ(NewGWorld(&banded, 32, &bounds, nullptr, nullptr, 0), 0);
    ASSERT_EQ(NewGWorld(&whole, 32, &bounds, nullptr, nullptr, 0), 0);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fseek(f, 0, SEEK_SET);
    bool isBanded = false;
    // Leaves the stream ready for the row reader. The header handle belongs to the caller and
    // stays alive until the drawing is done; it is freed below with the whole image.
    win32::HGLOBAL header = ReadDIBFileHeader(f, &isBanded);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(isBanded);
    SetGWorld(banded, nullptr);
    EXPECT_TRUE(DrawDIBFileRows(gCurrentPortDC, 0, 0, f, header, nullptr));
    // The rows have to be consumed to the last byte. A position short of the end would mean that a
    // band was skipped.
    EXPECT_EQ(std::ftell(f), static_cast<long>(file.size()));
    // Rewinds the same file for the second reading, so both worlds are drawn from identical bytes.
    std::fseek(f, 0, SEEK_SET);
    win32::HGLOBAL dib = ReadDIBFile(f);
    ASSERT_NE(dib, nullptr);
    SetGWorld(whole, nullptr);
    DrawDIB(gCurrentPortDC, &bounds, dib, &bounds, nullptr, win32::SRCCOPY);
    std::fclose(f);
    win32::GlobalFree(dib);
    win32::GlobalFree(header);
    // Makes the fixture's world current again, so neither of the two test worlds is the current
    // one when it is disposed.
    SetGWorld(world_, nullptr);
    win32::HGLOBAL a = BitmapToDIB(GetGWorldPixMap(banded), nullptr, true, 32);
    win32::HGLOBAL b = BitmapToDIB(GetGWorldPixMap(whole), nullptr, true, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
      Locked la(a), lb(b);
      ASSERT_EQ(win32::GlobalSize(a), win32::GlobalSize(b));
      // Both blocks were made with the same arguments from worlds of the same size, so headers and
      // pixels can be compared together.
      EXPECT_EQ(std::memcmp(la.p, lb.p, win32::GlobalSize(a)), 0);
    }
    DisposeGWorld(banded);
    DisposeGWorld(whole);
  }

  BmpSpec rle;
  rle.width = 2;
  rle.height = 1;
  rle.bits = 8;
  rle.compression = 1;
  rle.table = GreyTable(2, 4);
  rle.pixels = {2, 1, 0, 1};
  rle.sizeImage = 4;
  BmpSpec fields = TwentyFourBitThreeByTwo();
  fields.bits = 32;
  fields.compression = 3;
  // Read low byte first, the masks are 0x00FF0000, 0x0000FF00 and 0x000000FF. This is an ordinary
  // 32-bit layout, yet the compression value alone sends the file to the whole reader.
  fields.masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  fields.pixels.assign(24, 0x40);
  Bytes truncated = MakeBmp(TwentyFourBitThreeByTwo());
  truncated.resize(truncated.size() - 1);
  for (const Bytes& file : {MakeBmp(rle), MakeBmp(fields), truncated}) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Three bytes in front make the starting position differ from the start of the file, so a
    // refusal that merely rewound the stream would fail the position check.
    std::fputs("xyz", f);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fseek(f, 3, SEEK_SET);
    // Starts as true so that the check below proves the call sets it to false when it refuses.
    bool isBanded = true;
    EXPECT_EQ(ReadDIBFileHeader(f, &isBanded), nullptr);
    EXPECT_FALSE(isBanded);
    EXPECT_EQ(std::ftell(f), 3);
    std::fclose(f);
  }
}

TEST_F(DibDrawing, WorldsConvertToDIBsWholeOrByRows) {
  ForeColor(redColor);
  Rect top{0, 0, 64, 1};
  PaintRect(&top);
  win32::HBITMAP map = GetGWorldPixMap(world_);
  win32::HGLOBAL whole = BitmapToDIB(map, nullptr, true, 24);
  ASSERT_NE(whole, nullptr);
  {
    Locked l(whole);
    EXPECT_EQ(l.header().biBitCount, 24);
    EXPECT_EQ(l.header().biHeight, -64);
    const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
    EXPECT_EQ(px[2], 0xDD);
    // A row of 64 pixels takes 192 bytes and needs no padding, so this is the red byte of the
    // first pixel in row 1, which was left white.
    EXPECT_EQ(px[64 * 3 + 2], 0xFF);
  }
  // Takes two rows starting at row 0, bottom-up. The block holds those two rows alone, 40 + 2 *
  // 192 = 424 bytes, although its header gives the full height, so the header must not be used to
  // work out how many rows are present.
  win32::HGLOBAL band = BitmapRowsToDIBAtDepth(map, nullptr, false, 0, 2, 24);
  ASSERT_NE(band, nullptr);
  {
    Locked l(band);
    EXPECT_EQ(l.header().biHeight, 64);  // the header describes the whole map
    EXPECT_EQ(win32::GlobalSize(l.h), 40u + 2 * 192);
    const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
    EXPECT_EQ(px[2], 0xFF);        // bottom-up: row 1 first
    EXPECT_EQ(px[192 + 2], 0xDD);  // then row 0
  }
  GWorldPtr deep = nullptr;
  Rect b{0, 0, 4, 4};
  ASSERT_EQ(NewGWorld(&deep, 16, &b, nullptr, nullptr, 0), 0);
  // Here the rows keep their places in a full-size image, unlike the band above. At 16 bits a row
  // of 4 pixels is 8 bytes, so row 1 begins at offset 8 and row 0 stays zero. White is 0x7FFF,
  // stored as 0xFF and then 0x7F.
  win32::HGLOBAL rows = BitmapRowsToDIB(GetGWorldPixMap(deep), nullptr, true, 1, 2, 0);
  ASSERT_NE(rows, nullptr);
  {
    Locked l(rows);
    const std::uint8_t* px = static_cast<std::uint8_t*>(DIBPixelPtr(l.p));
    EXPECT_EQ(px[0], 0);         // row 0 not taken
    EXPECT_EQ(px[8], 0xFF);      // row 1 white
    EXPECT_EQ(px[8 + 1], 0x7F);
  }
  DisposeGWorld(deep);
}

TEST_F(DibDrawing, ColourPatternDIBsOfDeepBitmapsAreTheirColour) {
  PixPatHandle pattern = NewPixPat();
  ASSERT_NE(pattern, nullptr);
  RGBColor green{0, 0xFFFF, 0};
  MakeRGBPat(pattern, &green);
  EXPECT_EQ(pattern->patType, 0);
  ASSERT_NE(pattern->dib, nullptr);
  {
    const auto* h = static_cast<const win32::BITMAPINFOHEADER*>(win32::GlobalLock(pattern->dib));
    EXPECT_EQ(h->biWidth, 8);
    const std::uint8_t* px = static_cast<const std::uint8_t*>(DIBPixelPtr(h));
    // Pixels are stored blue, green, red, so pure green has 0 in byte 0 and 0xFF in byte 1.
    EXPECT_EQ(px[1], 0xFF);
    EXPECT_EQ(px[0], 0x00);
    win32::GlobalUnlock(pattern->dib);
  }
  Rect r{0, 0, 4, 4};
  FillCRect(&r, pattern);
  EXPECT_EQ(PixelAt(3, 3), 0x00FF00u);
  PixPatHandle copy = NewPixPat();
  CopyPixPat(pattern, copy);
  EXPECT_EQ(copy->color, pattern->color);
  ASSERT_NE(copy->dib, nullptr);
  // The copy must have a DIB of its own, because both patterns are disposed at the end and a
  // shared handle would be freed twice.
  EXPECT_NE(copy->dib, pattern->dib);
  PenPixPat(copy);
  Rect more{10, 10, 12, 12};
  PaintRect(&more);
  EXPECT_EQ(PixelAt(11, 11), 0x00FF00u);
  // Takes the pen off the copied pattern before that pattern is disposed.
  PenNormal();
  DisposPixPat(copy);
  DisposPixPat(pattern);
  DisposPixPat(nullptr);
}
