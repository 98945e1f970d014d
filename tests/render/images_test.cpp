// The TARGA and BMP readers on files made by a small writer: the kinds read,
// the kinds refused with their reports, broken and truncated files, and
// thousands of mutated files read under the sanitizers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "kernel/hooks.h"
#include "platform/win32/memory.h"
#include "files/bmpfile.h"
#include "base/errorlatch.h"
#include "render/hooks.h"
#include "files/targa.h"
#include "render_fixture.h"
#include "tests/mutation.h"
#include "toolbox/files.h"
#include "toolbox/gworlds.h"
#include "toolbox/windows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, so 0x1234 becomes 34 12. The masks keep the low 16 bits, which also
// makes negative values come out in two's complement: -2 becomes FE FF.
void Put16(Bytes& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Two Put16 calls, low half first: 0x00012345 is stored as 45 23 01 00.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>(v >> 16));
}

// The defaults describe a 2 x 2 uncompressed 24-bit image without id or colour map, so a test sets
// just the fields it is about.
struct TgaSpec {
  int type = 2;
  int depth = 24;
  int width = 2;
  int height = 2;
  int descriptor = 0;
  Bytes id;
  int mapType = 0;
  int mapLength = 0;
  int mapEntryBits = 0;
};

// The header, image id and colour map of a TARGA file, then the given pixel bytes.
Bytes Tga(const TgaSpec& s, const Bytes& pixels) {
  Bytes b;
  // The id length is a single byte, so an id of more than 255 bytes would no longer match the
  // length given here.
  b.push_back(static_cast<std::uint8_t>(s.id.size()));
  b.push_back(static_cast<std::uint8_t>(s.mapType));
  b.push_back(static_cast<std::uint8_t>(s.type));
  Put16(b, 0);
  Put16(b, s.mapLength);
  b.push_back(static_cast<std::uint8_t>(s.mapEntryBits));
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, s.width);
  Put16(b, s.height);
  b.push_back(static_cast<std::uint8_t>(s.depth));
  b.push_back(static_cast<std::uint8_t>(s.descriptor));
  b.insert(b.end(), s.id.begin(), s.id.end());
  // Map entries take whole bytes: three entries of 15 bits are 3 * ((15 + 7) / 8) = 6 bytes. The
  // filler 0xEE would show up in the rows if a reader failed to step over the map.
  if (s.mapType) b.insert(b.end(), static_cast<std::size_t>(s.mapLength) * ((s.mapEntryBits + 7) / 8), 0xEE);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// A stream over bytes held by the caller.
struct MemoryStream {
  Bytes data;
  std::FILE* f;
  // The stream reads straight from data, which therefore has to live as long as f and must not be
  // resized. Opening a buffer of no bytes can fail, and an empty temporary file then takes its
  // place.
  explicit MemoryStream(Bytes bytes) : data(std::move(bytes)) {
    f = fmemopen(data.empty() ? nullptr : data.data(), data.size(), "rb");
    if (!f) f = std::tmpfile();
  }
  ~MemoryStream() {
    if (f) std::fclose(f);
  }
};

// What a read handed to its callbacks.
struct Read {
  // The reader's callbacks are plain functions without a context argument, so they leave their
  // results in this global. A width of -1 afterwards means that the size callback did not run.
  int width = -1, height = -1, ends = 0;
  std::vector<int> order;
  std::vector<Bytes> rows;  // by row number
  int bytesPerPixel = 0;
  bool rowOutOfRange = false;
} gRead;

void OnSize(std::int32_t w, std::int32_t h) {
  gRead.width = w;
  gRead.height = h;
  gRead.rows.assign(h > 0 ? h : 0, Bytes());
}
void OnEnd() { ++gRead.ends; }
// The row number is noted before it is checked, so order also shows a bad one. A row or pixel size
// out of range sets the flag and returns before rows is indexed. Otherwise width * n bytes are
// copied, such as 2 * 3 = 6 for a row of two 24-bit pixels.
void OnRow(std::int32_t row, const std::uint8_t* bytes, std::int16_t n) {
  gRead.order.push_back(row);
  gRead.bytesPerPixel = n;
  if (row < 0 || row >= gRead.height || (n != 3 && n != 4)) {
    gRead.rowOutOfRange = true;
    return;
  }
  gRead.rows[row].assign(bytes, bytes + static_cast<std::size_t>(gRead.width) * n);
}

// The texts the reader reported, through a hook installed for the test.
std::vector<std::pair<int, std::string>> gMessages;
// The message is recorded and then passed on to the renderer's own reporter, so the hook does not
// cut off whatever that reporter does with it. A null text is kept as an empty string.
int RecordMessage(int type, int severity, const char* text) {
  gMessages.emplace_back(type, text ? text : "");
  return ReportRenderMessage(type, severity, text);
}

class ImagesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    gRead = Read{};
    gMessages.clear();
    // The installed table is copied and one entry replaced, which leaves the other hooks as the
    // base SetUp set them.
    LiHooks hooks = *LiGetHooks();
    hooks.ReportRenderMessage = RecordMessage;
    LiInstallHooks(&hooks);
  }
  void TearDown() override {
    // The renderer's own hooks go back in before the base class tears down, so RecordMessage is
    // not left installed for other tests.
    InstallRenderHooks();
    RenderTest::TearDown();
  }
  static int ReadTga(const Bytes& file) {
    // The results start afresh for this read, but gMessages is left alone. A test that looks for a
    // text from one particular read has to clear the messages itself.
    gRead = Read{};
    MemoryStream s(file);
    return ReadTargaFile(s.f, OnSize, OnEnd, OnRow);
  }
  static bool Reported(int type, const std::string& text) {
    for (const auto& m : gMessages)
      if (m.first == type && m.second == text) return true;
    return false;
  }
};

TEST_F(ImagesTest, TargaRowsArriveInFileOrderAsTheDescriptorSays) {
  // Two rows of two pixels, blue green red in the file.
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TgaSpec s;
  // The file's first pixel 1, 2, 3 is handed over as 3, 2, 1, red first. With descriptor 0 the
  // first six bytes belong to row 1.
  ASSERT_EQ(ReadTga(Tga(s, pixels)), 1);
  EXPECT_EQ(gRead.width, 2);
  EXPECT_EQ(gRead.ends, 1);
  EXPECT_EQ(gRead.order, (std::vector<int>{1, 0}));  // bottom-up: the first file row is the last
  EXPECT_EQ(gRead.rows[1], (Bytes{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(gRead.rows[0], (Bytes{9, 8, 7, 12, 11, 10}));

  // This descriptor bit says that the rows are stored top first, so the same bytes now fill row 0
  // before row 1.
  s.descriptor = 0x20;
  ASSERT_EQ(ReadTga(Tga(s, pixels)), 1);
  EXPECT_EQ(gRead.order, (std::vector<int>{0, 1}));
  EXPECT_EQ(gRead.rows[0], (Bytes{3, 2, 1, 6, 5, 4}));

  // 32 bits: alpha, red, green, blue; an image id and a colour map are stepped over.
  TgaSpec a;
  a.depth = 32;
  a.width = 1;
  a.height = 1;
  a.id = {'i', 'd', '!'};
  a.mapType = 1;
  a.mapLength = 3;
  a.mapEntryBits = 15;
  ASSERT_EQ(ReadTga(Tga(a, {10, 20, 30, 40})), 1);
  EXPECT_EQ(gRead.bytesPerPixel, 4);
  EXPECT_EQ(gRead.rows[0], (Bytes{40, 30, 20, 10}));

  // The probe answers the size from the header alone.
  MemoryStream probe(Tga(s, {}));
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(ProbeTargaFile(probe.f, &w, &h), 1);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  // Five bytes cannot fill the 18-byte TARGA header, so the probe fails on the header itself.
  MemoryStream shortHeader(Bytes{0, 0, 2, 0, 0});
  EXPECT_EQ(ProbeTargaFile(shortHeader.f, &w, &h), 0);
  EXPECT_TRUE(Reported(3, "LwTargaReadShort: Read error\n"));
}

TEST_F(ImagesTest, RunLengthPacketsRepeatAndGoOnIntoTheNextRow) {
  TgaSpec s;
  // In type 10 a packet's top bit marks a run and its low seven bits hold the pixel count less
  // one, so 0x83 is a run of 3 + 1 = 4 and 0x02 is three raw pixels.
  s.type = 10;
  s.width = 4;
  s.height = 1;
  s.descriptor = 0x20;
  // 0x83: one pixel four times.
  ASSERT_EQ(ReadTga(Tga(s, {0x83, 1, 2, 3})), 1);
  EXPECT_EQ(gRead.rows[0], (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));
  // Raw packets: 0x00 one pixel, 0x02 three.
  ASSERT_EQ(ReadTga(Tga(s, {0x00, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12})), 1);
  EXPECT_EQ(gRead.rows[0], (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

  // A run of five and a raw pair over two rows of three: the packets cross the row end.
  s.width = 3;
  s.height = 2;
  // 0x84 repeats a pixel five times: three fill row 0 and two begin row 1. The 0x00 packet
  // supplies the sixth and last pixel of the 3 x 2 image.
  ASSERT_EQ(ReadTga(Tga(s, {0x84, 1, 1, 1, 0x00, 2, 2, 2})), 1);
  EXPECT_EQ(gRead.rows[0], (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(gRead.rows[1], (Bytes{1, 1, 1, 1, 1, 1, 2, 2, 2}));
  // Two raw pixels and then four more: the second packet gives one pixel to row 0 and the other
  // three to row 1.
  ASSERT_EQ(ReadTga(Tga(s, {0x01, 1, 1, 1, 2, 2, 2, 0x03, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6})), 1);
  EXPECT_EQ(gRead.rows[1], (Bytes{4, 4, 4, 5, 5, 5, 6, 6, 6}));

  // 32-bit runs.
  TgaSpec a = s;
  a.depth = 32;
  a.width = 2;
  a.height = 1;
  ASSERT_EQ(ReadTga(Tga(a, {0x81, 1, 2, 3, 4})), 1);
  EXPECT_EQ(gRead.rows[0], (Bytes{4, 3, 2, 1, 4, 3, 2, 1}));

  // A packet beyond the image's last pixel fails the read; nothing is latched.
  ASSERT_EQ(ReadTga(Tga(a, {0x82, 1, 2, 3, 4})), 0);
  // The end callback does not run for a failed read, so gRead.ends tells a whole image from a
  // broken one.
  EXPECT_EQ(gRead.ends, 0);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  EXPECT_FALSE(gMessages.empty());
  EXPECT_EQ(gMessages.back().first, 3);
  // Here the first packet fits and the second overshoots: one pixel and then two make three, where
  // the row and image hold two.
  ASSERT_EQ(ReadTga(Tga(a, {0x00, 1, 2, 3, 4, 0x01, 1, 2, 3, 4, 5, 6, 7, 8})), 0);
}

TEST_F(ImagesTest, UnsupportedKindsAreRefusedWithTheirTexts) {
  struct Case {
    int type;
    int depth;
    const char* text;
  } cases[] = {
      {1, 24, "Can't read uncompressed colour mapped images"},
      {3, 8, "Can't read uncompressed black and white images"},
      {9, 24, "Can't read rle colour mapped images"},
      {11, 8, "Can't read rle black and white images"},
      {0, 24, "The file does not conform to the TARGA format"},
      {12, 24, "The file does not conform to the TARGA format"},
      {2, 16, "Can't read images with a PixelDepth less than 24 or 32"},
      {10, 8, "Can't read images with a pixel depth lesss than 24 or 32"},
  };
  // The type is judged before the depth: types 3 and 11 come with 8 bits and still get the text
  // about their type. The texts are compared letter for letter, so a changed spelling in the
  // reader fails here.
  for (const Case& c : cases) {
    RenderErrorLatch(kLatchClear, 0, 0);
    // Without this, a text reported for an earlier case could satisfy a later one.
    gMessages.clear();
    TgaSpec s;
    s.type = c.type;
    s.depth = c.depth;
    // A 2 x 2 image needs at most 16 bytes at these depths, so 64 bytes of pixels rule out a short
    // file as the cause of the refusal.
    EXPECT_EQ(ReadTga(Tga(s, Bytes(64, 7))), 0) << c.text;
    EXPECT_TRUE(Reported(5, c.text)) << c.text;
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 1015) << c.text;
    EXPECT_TRUE(gRead.order.empty());
  }
  // Reported after the read, the user sees RW.15.
  ReportImageFileError(kTargaFileType, -2);
  // The eight refusals above recorded no error for the user; the single record comes from the
  // ReportImageFileError call.
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 8099);
  EXPECT_EQ(RecordedErrors()[0].index, 15);
}

TEST_F(ImagesTest, TruncatedAndEmptyFilesFailAndTheRowBufferGoesBack) {
  TgaSpec s;
  s.width = 3;
  s.height = 3;
  // The image needs 27 bytes and gets 26: two whole rows of nine and then eight bytes of the
  // third, where the read stops.
  EXPECT_EQ(ReadTga(Tga(s, Bytes(3 * 3 * 3 - 1, 1))), 0);
  EXPECT_TRUE(Reported(3, "Can't read byte"));
  EXPECT_EQ(gRead.order.size(), 2u);  // the rows read whole were handed on
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  // An image id longer than the file.
  s.id = Bytes(10, 'x');
  Bytes cut = Tga(s, {});
  // The cut leaves the 18-byte header and four of the ten id bytes.
  cut.resize(22);
  EXPECT_EQ(ReadTga(cut), 0);
  EXPECT_EQ(gRead.width, -1);  // the size is not called
  // A side of 0.
  s.id.clear();
  s.height = 0;
  EXPECT_EQ(ReadTga(Tga(s, {})), 0);

  // No row buffer: a fatal memory report (R.3).
  s.width = 3000;
  s.height = 1;
  win32::SetGlobalAllocLimitForTesting(4096);
  EXPECT_EQ(ReadTga(Tga(s, Bytes(9000, 1))), 0);
  // The limit is lifted before the checks, so it does not outlast the one read it is meant for.
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_TRUE(Reported(7, "Could not allocate scanline"));
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 3);
  EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), 1);
}

TEST_F(ImagesTest, WideImagesReadWhole) {
  // Rows long enough to be read straight into place, over several read-ahead blocks.
  constexpr int kWidth = 1501, kHeight = 60;
  // The value depends on column, row and channel and wraps at 256, so shifted or swapped data
  // shows up: x 0, y 1, c 2 gives 7 + 182 = 189.
  auto channel = [](int x, int y, int c) { return static_cast<std::uint8_t>(x * 3 + y * 7 + c * 91 + (x / 5) * 13); };
  for (int depth : {24, 32}) {
    const int n = depth / 8;
    TgaSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.depth = depth;
    s.descriptor = 0x20;
    Bytes raw;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < n; ++c) raw.push_back(channel(x, y, c));
    // The same pixels as run-length packets of at most 128 raw pixels.
    Bytes packed;
    // The 1501 * 60 = 90060 pixels make 703 packets of 128 and a last one of 76. The stored count
    // is at most 127, which keeps the top bit clear and marks the packet as raw. As 1501 is no
    // multiple of 128, packets also run across row ends.
    for (std::size_t p = 0; p < raw.size() / n; p += 128) {
      const std::size_t count = std::min<std::size_t>(128, raw.size() / n - p);
      packed.push_back(static_cast<std::uint8_t>(count - 1));
      packed.insert(packed.end(), raw.begin() + p * n, raw.begin() + (p + count) * n);
    }
    for (int type : {2, 10}) {
      SCOPED_TRACE(std::to_string(depth) + " bits, type " + std::to_string(type));
      s.type = type;
      ASSERT_EQ(ReadTga(Tga(s, type == 2 ? raw : packed)), 1);
      ASSERT_EQ(static_cast<int>(gRead.order.size()), kHeight);
      // A sample of the pixels is compared, every seventh row and every 97th column, which still
      // reaches column 1455 near the row's end.
      for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 97) {
          const std::uint8_t* px = gRead.rows[y].data() + x * n;
          // The reader reverses the channels, so the file's last channel comes first: c 2 for
          // three bytes a pixel, and c 3, the alpha, for four.
          if (n == 3) {
            ASSERT_EQ(px[0], channel(x, y, 2));
            ASSERT_EQ(px[2], channel(x, y, 0));
          } else {
            ASSERT_EQ(px[0], channel(x, y, 3));
            ASSERT_EQ(px[1], channel(x, y, 2));
            ASSERT_EQ(px[3], channel(x, y, 0));
          }
        }
    }
  }
}

TEST_F(ImagesTest, TheStreamStandsBehindTheImageAfterARead) {
  TgaSpec s;
  Bytes file = Tga(s, Bytes(12, 5));
  // The image takes exactly 12 bytes, so this marker is the next byte. A reader that left its
  // read-ahead unreturned would have moved the stream past it.
  file.push_back(0xAB);
  MemoryStream m(file);
  ASSERT_EQ(ReadTargaFile(m.f, OnSize, OnEnd, OnRow), 1);
  EXPECT_EQ(std::fgetc(m.f), 0xAB);
}

// ---- BMP ----

// A 24-bit BMP of the size, rows bottom-up, each pixel (x * 40, y * 40, 200).
Bytes Bmp(int width, int height, int headerSize = 40) {
  Bytes b = {'B', 'M'};
  // BMP rows are padded to a multiple of four bytes: width 3 gives 9, rounded up to 12, and width
  // 5 gives 15, rounded up to 16.
  const int rowBytes = (width * 3 + 3) & ~3;
  const int absHeight = height < 0 ? -height : height;
  const int offset = 14 + headerSize;
  Put32(b, static_cast<std::uint32_t>(offset + rowBytes * absHeight));
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(offset));
  Put32(b, static_cast<std::uint32_t>(headerSize));
  // The 12-byte header holds its sides in 16 bits, the longer one in 32, so the fields after the
  // sides sit at different offsets in the two kinds.
  if (headerSize == 12) {
    Put16(b, width);
    Put16(b, height);
    Put16(b, 1);
    Put16(b, 24);
  } else {
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, 24);
    // Six zero fields complete the 40 bytes: 4 for the size, 8 for the sides, 4 for planes and
    // depth, and 24 here. The first of them, zero, says that the pixels are uncompressed.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
  }
  for (int r = 0; r < absHeight; ++r) {
    // A negative height means that the rows are stored top first. Otherwise the first stored row
    // is the bottom one, y = 1 for a height of 2.
    const int y = height < 0 ? r : absHeight - 1 - r;
    for (int x = 0; x < width; ++x) {
      b.push_back(200);
      b.push_back(static_cast<std::uint8_t>(y * 40));
      b.push_back(static_cast<std::uint8_t>(x * 40));
    }
    b.insert(b.end(), rowBytes - width * 3, 0);
  }
  return b;
}

using BmpTest = ImagesTest;

TEST_F(BmpTest, TheProbeChecksTheHeadersAndAnswersTheSize) {
  struct Case {
    const char* what;
    Bytes file;
    std::int16_t result, width, height;
  } cases[] = {
      {"info header", Bmp(3, 2), 0, 3, 2},
      {"top-down", Bmp(3, -2), 0, 3, 2},
      {"OS/2 header", Bmp(5, 4, 12), 0, 5, 4},
      {"under 54 bytes", [] { Bytes b = Bmp(3, 2); b.resize(40); return b; }(), -36, 0, 0},
      {"empty", Bytes{}, -4, 0, 0},  // not a BMP file
      {"not BM", [] { Bytes b = Bmp(3, 2); b[1] = 'A'; return b; }(), -4, 0, 0},
      {"header 56, a later kind: its first 40 bytes", [] { Bytes b = Bmp(3, 2); b[14] = 56; return b; }(), 0, 3, 2},
      {"header 124", [] { Bytes b = Bmp(3, 2); b[14] = 124; return b; }(), 0, 3, 2},
      {"header 30", [] { Bytes b = Bmp(3, 2); b[14] = 30; return b; }(), -36, 0, 0},
      {"pixels packed as a PNG image", [] { Bytes b = Bmp(3, 2); b[14 + 16] = 5; return b; }(), -3, 0, 0},
      {"width 0", Bmp(0, 2), -36, 0, 0},
      {"negative width", Bmp(-3, 2), -36, 0, 0},
      {"height 0", Bmp(3, 0), -36, 0, 0},
      {"side over 32767", [] { Bytes b = Bmp(1, 1); b[18] = 0x00; b[19] = 0x80; return b; }(), -36, 0, 0},
      {"OS/2 side over 32767", [] { Bytes b = Bmp(1, 1, 12); b[20] = 0xFF; b[21] = 0xFF; return b; }(), -36, 0, 0},
  };
  // The altered cases patch single header bytes: 14 is the header's size, 30 the compression, and
  // 18 and 19 the width, where 00 80 makes 32768, one more than a 16-bit signed side can hold. In
  // a refused case the sides keep the zeros they were given.
  for (const Case& c : cases) {
    MemoryStream m(c.file);
    std::fseek(m.f, 0, SEEK_SET);
    std::int16_t w = 0, h = 0;
    EXPECT_EQ(ProbeBmpFile(m.f, nullptr, 0, &w, &h), c.result) << c.what;
    EXPECT_EQ(w, c.width) << c.what;
    EXPECT_EQ(h, c.height) << c.what;
    EXPECT_EQ(std::ftell(m.f), 0) << c.what;  // the position is kept
  }
}

TEST_F(BmpTest, FilesAreFoundByNameInTheirFolder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvq_render_bmp";
  std::filesystem::create_directories(dir);
  {
    Bytes file = Bmp(4, 3);
    std::FILE* f = std::fopen((dir / "picture.bmp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  // The folder is passed as a working directory number. The default volume is read before and
  // after, to show that finding a file by name in another folder does not leave the default
  // changed.
  std::int16_t folder = 0, before = 0, after = 0;
  ASSERT_EQ(GetWorkingDirNumber(dir.c_str(), &folder), 0);
  GetVol(nullptr, &before);
  std::int16_t w = 0, h = 0;
  EXPECT_EQ(ProbeBmpFile(nullptr, "picture.bmp", folder, &w, &h), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(ProbeBmpFile(nullptr, "missing.bmp", folder, &w, &h), -43);
  // A null world asks the reader to make one. The caller then owns it and disposes of it below.
  GWorldPtr world = nullptr;
  Rect rect{};
  EXPECT_EQ(ReadBmpFile(nullptr, "picture.bmp", folder, &world, &rect), 0);
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 3);
  GetVol(nullptr, &after);
  EXPECT_EQ(after, before);
  if (world) DisposeGWorld(world);
  std::filesystem::remove_all(dir);
}

TEST_F(BmpTest, TheBitmapIsDrawnIntoAWorldMadeForIt) {
  MemoryStream m(Bmp(3, 2));
  GWorldPtr world = nullptr;
  Rect rect{};
  ASSERT_EQ(ReadBmpFile(m.f, nullptr, 0, &world, &rect), 0);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(rect.bottom, 2);
  EXPECT_EQ(std::ftell(m.f), 0);
  // A world made for a 24-bit bitmap holds its pixels: (x * 40, y * 40, 200), top row first.
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels = WorldPixels(world, &w, &h);
  ASSERT_EQ(pixels.size(), 6u);
  // The top left pixel is (0, 0, 200), and 200 is 0xC8. The pixel checked next, at x 2 and y 1, is
  // (80, 40, 200), or 0x5028C8.
  EXPECT_EQ(pixels[0], 0x0000C8u);
  EXPECT_EQ(pixels[1 * 3 + 2], 0x5028C8u);

  // An unreadable bitmap answers -36 and draws nothing.
  Bytes broken = Bmp(3, 2);
  // Sixty bytes keep the 54 bytes of headers and six of the 24 pixel bytes.
  broken.resize(60);
  MemoryStream b(broken);
  // The rectangle starts out with ones, so a right side of 0 shows that the failed read has reset
  // it. The world from the first read is passed in again to show that its pixels are left as they
  // were.
  Rect none{1, 1, 1, 1};
  EXPECT_EQ(ReadBmpFile(b.f, nullptr, 0, &world, &none), -36);
  EXPECT_EQ(none.right, 0);
  EXPECT_EQ(WorldPixels(world, &w, &h), pixels);
  DisposeGWorld(world);
}

// ---- Mutated files ----

TEST_F(ImagesTest, MutatedTargaFilesReadClean) {
  std::vector<Bytes> bases;
  TgaSpec s;
  s.width = 5;
  s.height = 4;
  bases.push_back(Tga(s, Bytes(5 * 4 * 3, 0x33)));
  s.type = 10;
  s.depth = 32;
  s.descriptor = 0x20;
  s.id = {1, 2};
  s.mapType = 1;
  s.mapLength = 2;
  s.mapEntryBits = 24;
  // The packets fill the 5 x 4 image exactly: a run of seven, three raw pixels and a run of ten
  // make twenty. Runs and raw pixels both cross row ends.
  bases.push_back(Tga(s, {0x86, 1, 2, 3, 4, 0x02, 5, 6, 7, 8, 9, 9, 9, 9, 1, 1, 1, 1, 0x89, 7, 7, 7, 7}));
  // The fixed seed gives the same files on each run, so the index printed by a failed check leads
  // back to one file.
  mutation::Mutator mutate(1234);
  int read = 0;
  for (int i = 0; i < 4000; ++i) {
    Bytes file = mutate(bases[i % bases.size()]);
    {
      MemoryStream m(file);
      std::int32_t w = 0, h = 0;
      ProbeTargaFile(m.f, &w, &h);
    }
    if (ReadTga(file)) {
      ++read;
      ASSERT_FALSE(gRead.rowOutOfRange) << i;
      // A read that answers success must have handed over as many rows as the size callback
      // announced. One that fails may have handed over some, so the range flag is also checked
      // outside this branch.
      ASSERT_EQ(static_cast<int>(gRead.order.size()), gRead.height) << i;
    }
    ASSERT_FALSE(gRead.rowOutOfRange) << i;
  }
  // If no mutated file could still be read, the checks inside the loop would not have run at all.
  EXPECT_GT(read, 0);
}

TEST_F(ImagesTest, MutatedBmpFilesReadClean) {
  std::vector<Bytes> bases = {Bmp(5, 3), Bmp(4, -2), Bmp(3, 3, 12)};
  GWorldPtr world = nullptr;
  Rect bounds{0, 0, 8, 8};
  // One 8 x 8 world is made here and handed to the reads in the loop, so they start with a world
  // that is not null.
  ASSERT_EQ(NewGWorld(&world, 24, &bounds, nullptr, nullptr, 0), 0);
  mutation::Mutator mutate(99);
  int read = 0;
  for (int i = 0; i < 2500; ++i) {
    Bytes file = mutate(bases[i % bases.size()]);
    MemoryStream m(file);
    std::int16_t w = 0, h = 0;
    std::int16_t probed = ProbeBmpFile(m.f, nullptr, 0, &w, &h);
    // An accepted file must have positive sides. Refused files are not judged by their sides, only
    // by getting through the probe and the read.
    if (probed == 0) {
      ASSERT_TRUE(w > 0 && h > 0) << i;
    }
    Rect rect{};
    if (ReadBmpFile(m.f, nullptr, 0, &world, &rect) == 0) {
      ++read;
      ASSERT_GT(rect.right, 0) << i;
    }
  }
  EXPECT_GT(read, 0);
  DisposeGWorld(world);
}

}  // namespace
