// The display drivers called as the kernel calls them: the screen and shaded
// scanlines into the display buffer, begin image without its rows, the polls,
// the preview world stack, the preview slots and the row painters.
#include <cstring>
#include <functional>
#include <vector>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/errors.h"
#include "display/images.h"
#include "kernel/shaderlib.h"
#include "materials/styles.h"
#include "model/arrays.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/memory.h"
#include "platform/win32/user.h"
#include "render/displaydriver.h"
#include "render/rendersettings.h"
#include "render_fixture.h"
#include "shell/dialogtable.h"
#include "tests/model/reported_errors.h"
#include "tests/shell/dialog_hooks.h"
#include "toolbox/dibs.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/shapes.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "ui/dialogkit.h"

namespace {

constexpr std::int16_t kSlot = 2;

// A display-buffer stream without file or world whose one band holds every row
// delivered, so that the rows passed on can be read back.
struct CapturedRows {
  DisplayBufferStream stream{};
  void Open(int pixels, int bytesPerPixel) {
    Close();
    Rect r{0, 0, pixels, 1};
    EXPECT_EQ(InitImageStream(&stream, &r, 24, static_cast<std::int16_t>(bytesPerPixel), 100, nullptr, 0), 0);
  }
  void Close() {
    ReleaseImageStreamBuffers(&stream);
    ResetImageStream(&stream);
  }
  std::vector<std::vector<std::uint8_t>> rows() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < stream.rowsInBand; ++i) {
      const std::uint8_t* row = stream.bandBuffer + static_cast<std::size_t>(i) * stream.bytesPerRow;
      out.emplace_back(row, row + stream.bytesPerRow);
    }
    return out;
  }
  ~CapturedRows() { Close(); }
};

class DriversTest : public RenderTest {
 protected:
  CapturedRows buffer;

  void SetUp() override {
    RenderTest::SetUp();
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(6), 0);
    }
    gRenderWindowSlot = kSlot;
    buffer.Open(1, 3);
    gRenderDisplayBuffer = &buffer.stream;
    gRowsToDisplayBuffer = 1;
  }
  void TearDown() override {
    buffer.Close();
    gRenderDisplayBuffer = nullptr;
    gWindowRecords[kSlot].renderSettings.shadedOversampling = 1;
    ScreenEndImage(0);
    RenderTest::TearDown();
  }
  void Oversample(std::int16_t f) { gWindowRecords[kSlot].renderSettings.shadedOversampling = f; }
};

// A world to draw into, made current for the test; the previous port comes back after.
struct DrawingWorld {
  GWorldPtr world = nullptr;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  DrawingWorld(int width, int height) {
    Rect r{0, 0, width, height};
    EXPECT_EQ(NewGWorld(&world, 24, &r, nullptr, nullptr, 0), 0);
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    EraseRect(&r);
  }
  ~DrawingWorld() {
    SetGWorld(port, device);
    DisposeGWorld(world);
  }
  std::uint32_t At(int x, int y) {
    int w, h;
    std::vector<std::uint32_t> p = WorldPixels(world, &w, &h);
    return p.empty() ? 0xDEAD : p[y * w + x];
  }
};

TEST_F(DriversTest, OversamplingAveragesColumnsAndOverlappingRows) {
  // Row r, column x, channel c.
  auto value = [](int r, int x, int c) {
    return static_cast<std::uint8_t>(10 * r + 3 * x + c * 50 + (r == 3 ? 7 : 0) + (x % 7) * 29);
  };
  // Output row of the rows from `first` on: pairs of columns, then three rows.
  auto expected = [&](int first, int width) {
    std::vector<std::uint8_t> out;
    for (int j = 0; j < width / 2; ++j)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int r = first; r < first + 3; ++r) sum += (value(r, 2 * j, c) + value(r, 2 * j + 1, c)) / 2;
        out.push_back(static_cast<std::uint8_t>(sum / 3));
      }
    return out;
  };
  // Narrow rows and rows wide enough for the word-at-a-time filter.
  for (int width : {4, 70, 131}) {
    SCOPED_TRACE(width);
    Oversample(2);
    buffer.Open(width / 2, 3);
    ScreenBeginImage(0, 0, 0, width, 5, 1.0, 0);
    std::vector<std::uint8_t> row(width * 3);
    for (int r = 0; r < 5; ++r) {
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = value(r, x, c);
      ShadedScanline(r, row.data());
      if (r == 1) {
        EXPECT_TRUE(buffer.rows().empty());
      }
    }
    ASSERT_EQ(buffer.rows().size(), 2u);
    EXPECT_EQ(buffer.rows()[0], expected(0, width));
    EXPECT_EQ(buffer.rows()[1], expected(2, width));
    ScreenEndImage(0);
  }
  Oversample(2);
  buffer.Open(2, 3);
  ScreenBeginImage(0, 0, 0, 4, 5, 1.0, 0);
  std::vector<std::uint8_t> row(4 * 3);
  auto deliver = [&](int r) {
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = value(r, x, c);
    ShadedScanline(r, row.data());
  };
  deliver(0);
  deliver(1);
  EXPECT_TRUE(buffer.rows().empty());
  deliver(2);
  ASSERT_EQ(buffer.rows().size(), 1u);  // after row 2
  EXPECT_EQ(buffer.rows()[0], expected(0, 4));
  deliver(3);
  EXPECT_EQ(buffer.rows().size(), 1u);
  deliver(4);
  ASSERT_EQ(buffer.rows().size(), 2u);
  EXPECT_EQ(buffer.rows()[1], expected(2, 4));
  EXPECT_EQ(buffer.stream.totalRows, 2);
  ScreenEndImage(0);
  for (std::uint8_t* r : gOversampleRows) EXPECT_EQ(r, nullptr);

  // Without oversampling every row goes on as it came.
  Oversample(1);
  buffer.Open(1, 3);
  ScreenBeginImage(0, 0, 0, 1, 2, 1.0, 0);
  const std::uint8_t pixel[3] = {1, 2, 3};
  ShadedScanline(0, pixel);
  ShadedScanline(1, pixel);
  EXPECT_EQ(buffer.rows().size(), 2u);
}

TEST_F(DriversTest, AlphaRowsAreUnpremultiplied) {
  gUnpremultiplyRows = 1;
  buffer.Open(3, 4);
  ScreenBeginImage(0, 0, 0, 3, 1, 1.0, 0);
  const std::uint8_t row[12] = {200, 100, 50, 128, 10, 20, 30, 0, 64, 255, 1, 255};
  ScreenScanline(0, row);
  ASSERT_EQ(buffer.rows().size(), 1u);
  EXPECT_EQ(buffer.rows()[0], (std::vector<std::uint8_t>{255, 199, 99, 128, 10, 20, 30, 0, 64, 255, 1, 255}));
  // The kernel's own row is not written.
  EXPECT_EQ(row[0], 200);
}

TEST_F(DriversTest, BeginImageWithoutItsRowsStopsTheRender) {
  Oversample(2);
  buffer.Open(2048, 3);
  win32::SetGlobalAllocLimitForTesting(4096);
  ScreenBeginImage(0, 0, 0, 4096, 10, 1.0, 0);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), -1);
  EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), 1);
  EXPECT_EQ(MemoryAlerts().size(), 1u);
  for (std::uint8_t* r : gOversampleRows) EXPECT_EQ(r, nullptr);
  std::vector<std::uint8_t> row(4096 * 3, 9);
  for (int r = 0; r < 6; ++r) ShadedScanline(r, row.data());
  EXPECT_TRUE(buffer.rows().empty());
  EXPECT_EQ(ScreenPoll(), 1);
  EXPECT_EQ(ScreenPoll(), 0);

  // The alpha row alike.
  RenderErrorLatch(kLatchClear, 0, 0);
  Oversample(1);
  gUnpremultiplyRows = 1;
  win32::SetGlobalAllocLimitForTesting(1024);
  ScreenBeginImage(0, 0, 0, 4096, 10, 1.0, 0);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), 1);
  std::vector<std::uint8_t> alpha(4096 * 4, 9);
  ScreenScanline(0, alpha.data());
  EXPECT_TRUE(buffer.rows().empty());
  EXPECT_EQ(ScreenPoll(), 1);
}

TEST_F(DriversTest, TheScreenPollStopsOnAbortTwiceDuringShadows) {
  EXPECT_EQ(ScreenPoll(), 0);
  gAbortRequested = 1;
  EXPECT_EQ(ScreenPoll(), 1);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), -999);
  EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), 0);
  EXPECT_EQ(ScreenPoll(), 0);

  gShadowPassActive = 1;
  gAbortRequested = 1;
  EXPECT_EQ(ScreenPoll(), 1);  // the shadow pass stops
  EXPECT_EQ(ScreenPoll(), 1);  // and then the render
  EXPECT_EQ(ScreenPoll(), 0);
  RenderErrorLatch(kLatchReport, 0, 0);
  EXPECT_TRUE(RecordedErrors().empty());

  // The free-memory figure is redrawn at most once a second.
  const std::int32_t redraws = gFreeMemoryDraws;
  host::headless::AdvanceClock(2000);
  ScreenPoll();
  ScreenPoll();
  EXPECT_EQ(gFreeMemoryDraws, redraws + 1);
  EXPECT_EQ(QuietPreviewPoll(), 0);
}

TEST_F(DriversTest, RowPaintersDrawRunsOfEqualColour) {
  DrawingWorld w(8, 4);
  const std::uint8_t rgb[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  DrawRgbRow(rgb, 3, 5, 1, 2, 0, 7);  // 3 bytes a pixel: the offset is ignored
  EXPECT_EQ(w.At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(w.At(2, 1), 0xFF0000u);
  EXPECT_EQ(w.At(3, 1), 0xFF0000u);
  EXPECT_EQ(w.At(4, 1), 0x0000FFu);
  EXPECT_EQ(w.At(6, 1), 0x0000FFu);
  EXPECT_EQ(w.At(7, 1), 0xFFFFFFu);

  // Alpha, red, green, blue rows: offset 1 skips the alpha byte; the grey painter reads it.
  const std::uint8_t argb[] = {9, 0, 255, 0, 9, 0, 255, 0, 200, 1, 2, 3};
  DrawRgbRow(argb, 4, 3, 2, 0, 0, 1);
  EXPECT_EQ(w.At(0, 2), 0x00FF00u);
  EXPECT_EQ(w.At(2, 2), 0x010203u);
  DrawGreyRow(argb, 4, 3, 3, 0, 0, 0);
  EXPECT_EQ(w.At(1, 3), 0x090909u);
  // Components above 127 come out as they went in (widened as c << 8 | 0x7F).
  EXPECT_EQ(w.At(2, 3), 0xC8C8C8u);
  DrawGreyRow(rgb, 3, 5, 0, 0, 0, 0);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(w.At(x, 0), 0u) << x;
  EXPECT_EQ(w.At(5, 0), 0xFFFFFFu);
}

// A channel offset that puts a pixel's colour bytes outside the pixel draws nothing, and
// reads nothing past the row (the rows are exactly their pixels, for the sanitizer).
TEST_F(DriversTest, RowPaintersRefuseAChannelOffsetOutsideThePixel) {
  DrawingWorld w(8, 4);
  struct Case {
    std::int16_t bytes, channel;
    bool grey;
  };
  for (const Case& c : {Case{4, 2, false}, Case{4, 3, false}, Case{4, -1, false}, Case{5, 3, false},
                        Case{4, 4, true}, Case{4, -1, true}}) {
    const std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * c.bytes), 0x40);
    if (c.grey)
      DrawGreyRow(row.data(), c.bytes, 3, 1, 0, 0, c.channel);
    else
      DrawRgbRow(row.data(), c.bytes, 3, 1, 0, 0, c.channel);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(w.At(x, 1), 0xFFFFFFu) << c.bytes << " " << c.channel << " " << x;
  }
}

namespace {

// Hooks that draw as the drawing routines do but are not them: rows go out as lines.
win32::BOOL LineMoveTo(win32::HDC dc, int h, int v, win32::LPPOINT previous) {
  return win32::MoveToEx(dc, h, v, previous);
}
win32::BOOL LineLineTo(win32::HDC dc, int h, int v) { return win32::LineTo(dc, h, v); }

// The world's pixels as a top-down 32-bit DIB.
std::vector<std::uint8_t> WorldBytes(GWorldPtr world) {
  win32::HGLOBAL dib = BitmapToDIB(GetGWorldPixMap(world), nullptr, true, 32);
  std::vector<std::uint8_t> bytes;
  if (!dib) return bytes;
  const auto* p = static_cast<const std::uint8_t*>(win32::GlobalLock(dib));
  bytes.assign(p, p + win32::GlobalSize(dib));
  win32::GlobalUnlock(dib);
  win32::GlobalFree(dib);
  return bytes;
}

}  // namespace

// Rows copied straight into a world come out as the runs of lines draw them: runs and
// single pixels, 3 and 4 bytes a pixel, each channel offset, rows partly or wholly outside
// the world or its clip, in 24- and 32-bit worlds; the pen is left where the lines leave it.
TEST_F(DriversTest, RowPaintersCopyWhatTheirLinesDraw) {
  constexpr int kWidth = 24, kHeight = 5;
  // Alpha, red, green, blue: runs of 1 to 5 pixels, every byte varying.
  std::vector<std::uint8_t> argb;
  for (int i = 0; i < 40; ++i) {
    const int run = i / 3 % 2 ? i / 2 : i / 5;
    argb.insert(argb.end(), {static_cast<std::uint8_t>(run * 37), static_cast<std::uint8_t>(run * 70),
                             static_cast<std::uint8_t>(200 - run), static_cast<std::uint8_t>(run % 3 * 120)});
  }
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < argb.size(); i += 4) rgb.insert(rgb.end(), argb.begin() + i + 1, argb.begin() + i + 4);
  struct Case {
    bool grey;
    std::int16_t bytes;
    std::int16_t channel;
    std::int32_t width, row, x, y;
  };
  const Case cases[] = {
      {false, 3, 0, 20, 1, 2, 0},   {false, 3, 2, 30, 2, -4, 1},  // the offset is ignored; partly left
      {false, 4, 1, 12, 0, 18, 0},  {false, 4, 0, 7, 4, 0, 0},    // partly right; alpha as red
      {false, 4, 1, 9, -1, 0, 0},   {false, 4, 1, 9, 0, 0, 5},    // wholly above and below
      {true, 4, 0, 30, 1, -2, 0},   {true, 4, 3, 10, 3, 5, 0},    // alpha, then blue as grey
      {true, 4, 9, 8, 2, 0, 2},     {true, 3, 0, 6, 1, 20, 0},    // a channel beyond the pixel; 3 bytes: black
      {false, 4, 1, 1, 0, 23, 0},   {true, 4, 2, 1, 4, 0, 0},     // single pixels
  };
  for (int depth : {24, 32}) {
    for (bool clipped : {false, true}) {
      const Rect bounds{0, 0, kWidth, kHeight};
      GWorldPtr byLines = nullptr, byCopies = nullptr;
      ASSERT_EQ(NewGWorld(&byLines, static_cast<std::int16_t>(depth), &bounds, nullptr, nullptr, 0), 0);
      ASSERT_EQ(NewGWorld(&byCopies, static_cast<std::int16_t>(depth), &bounds, nullptr, nullptr, 0), 0);
      CGrafPtr port = nullptr;
      GDHandle device = nullptr;
      GetGWorld(&port, &device);
      const Rect clip{3, 1, 17, 4};
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << depth << " bits, clipped " << clipped << ", row " << c.row << " x "
                                        << c.x << " width " << c.width << " channel " << c.channel);
        const std::uint8_t* pixels = c.bytes == 3 ? rgb.data() : argb.data();
        Point lines{}, copies{};
        RGBColor lineColour{}, copyColour{};
        for (GWorldPtr world : {byLines, byCopies}) {
          SetGWorld(world, nullptr);
          if (clipped) ClipRect(&clip);
          if (world == byLines) {
            DrawingHooks.MoveTo = LineMoveTo;
            DrawingHooks.LineTo = LineLineTo;
          }
          EXPECT_EQ(RowCopiesMatchLines(), world == byCopies);
          if (c.grey)
            DrawGreyRow(pixels, c.bytes, c.width, c.row, c.x, c.y, c.channel);
          else
            DrawRgbRow(pixels, c.bytes, c.width, c.row, c.x, c.y, c.channel);
          InstallNormalLineHooks();
          PenState pen{};
          GetPenState(&pen);
          (world == byLines ? lines : copies) = pen.pnLoc;
          GetForeColor(world == byLines ? &lineColour : &copyColour);
        }
        EXPECT_EQ(copies.h, lines.h);
        EXPECT_EQ(copies.v, lines.v);
        EXPECT_EQ(std::memcmp(&copyColour, &lineColour, sizeof lineColour), 0);
        SetGWorld(port, device);
        const std::vector<std::uint8_t> a = WorldBytes(byLines), b = WorldBytes(byCopies);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b);
      }
      DisposeGWorld(byLines);
      DisposeGWorld(byCopies);
    }
  }
}

TEST_F(DriversTest, ThePreviewStackHasThreeLevelsAndBalances) {
  GWorldPtr startWorlds[kPreviewLevels] = {gPreviewWorlds[0], gPreviewWorlds[1], gPreviewWorlds[2]};
  ASSERT_EQ(gPreviewWorldTop, -1);
  Rect small{0, 0, 10, 6};
  for (int i = 0; i < 5; ++i) PushPreviewWorld(&small);
  EXPECT_EQ(gPreviewWorldTop, 4);
  EXPECT_EQ(gPreviewWorlds[0], startWorlds[0]);  // made at start-up, reused
  ASSERT_NE(gPreviewWorlds[2], nullptr);
  // Beyond the third level there is no world: rows go to the current port.
  DrawingWorld port(20, 20);
  gImageOriginX = 3;
  gImageOriginY = 4;
  gImageWidth = 2;
  const std::uint8_t red[] = {255, 0, 0, 255, 0, 0};
  PreviewScanline(1, red);
  EXPECT_EQ(port.At(3, 5), 0xFF0000u);
  EXPECT_EQ(gPreviewStopRow, 1);
  PreviewBeginImage(0, 0, 0, 2, 2, 1.0, 1);
  PreviewEndImage(0);
  ShowPreviewWorld(nullptr);
  for (int i = 0; i < 5; ++i) PopPreviewWorld(i < 3 ? 1 : 0);
  EXPECT_EQ(gPreviewWorldTop, -1);
  EXPECT_EQ(gPreviewWorlds[2], nullptr);  // disposed
  EXPECT_EQ(gPreviewWorlds[0], startWorlds[0]);
  PopPreviewWorld(0);
  EXPECT_EQ(gPreviewWorldTop, -1);
  gImageOriginX = gImageOriginY = 0;
}

TEST_F(DriversTest, APreviewRowIsDrawnSmallAndShownMagnified) {
  DrawingWorld port(120, 120);
  PushPreviewWorld(nullptr);  // level 0: the 96 x 96 world of start-up
  ASSERT_NE(gPreviewWorlds[0], nullptr);
  gPreviewBlockSize = 0;  // counts as 1
  gImageOriginX = 10;
  gImageOriginY = 20;
  PreviewBeginImage(0, 0, 0, 3, 3, 1.0, 1);
  gPreviewBlockSize = 2;
  const std::uint8_t row[] = {255, 0, 0, 255, 0, 0, 0, 255, 0};
  PreviewScanline(3, row);
  int w, h;
  std::vector<std::uint32_t> world = WorldPixels(gPreviewWorlds[0], &w, &h);
  ASSERT_FALSE(world.empty());
  EXPECT_EQ(world[3 * w + 0], 0xFF0000u);
  EXPECT_EQ(world[3 * w + 2], 0x00FF00u);
  // Shown twice the size at the origin: rows 26 and 27 of the port.
  EXPECT_EQ(port.At(10, 26), 0xFF0000u);
  EXPECT_EQ(port.At(11, 27), 0xFF0000u);
  EXPECT_EQ(port.At(10, 25), 0xFFFFFFu);
  PopPreviewWorld(0);
  gPreviewBlockSize = 1;
  gImageOriginX = gImageOriginY = 0;
}

TEST_F(DriversTest, AResumedPassStartsFromTheBackdropOrTheLastPicture) {
  DrawingWorld port(120, 120);
  PushPreviewWorld(nullptr);
  GWorldPtr world = gPreviewWorlds[0];
  ASSERT_NE(world, nullptr);
  int w, h;
  std::vector<std::uint32_t> backdrop = WorldPixels(gPreviewBackdrop, &w, &h);
  ASSERT_FALSE(backdrop.empty());
  gPreviewBlockSize = 0;
  gPreviewRestart = 1;
  PreviewResumeBeginImage(0, 0, 0, 96, 96, 1.0, 1);
  EXPECT_EQ(gPreviewStopRow, -1);
  EXPECT_EQ(gPreviewRestart, 0);
  EXPECT_EQ(gImageWidth, 96);
  EXPECT_EQ(WorldPixels(world, &w, &h), backdrop);

  // Without a valid style preview the style dialog's start is the backdrop too.
  gEditedSurfaceStyle = nullptr;
  PreviewResumeBeginImage(0, 0, 0, 96, 96, 1.0, 2);
  EXPECT_EQ(WorldPixels(world, &w, &h), backdrop);

  // A finished pass at block size 4 grows into the area of block size 2.
  {
    CGrafPtr saved;
    GDHandle device;
    GetGWorld(&saved, &device);
    SetGWorld(world, nullptr);
    Rect all{0, 0, 96, 96};
    EraseRect(&all);
    const std::uint8_t red[12 * 3] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0,
                                      255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    for (int r = 0; r < 12; ++r) DrawRgbRow(red, 3, 12, r, 0, 0, 0);
    SetGWorld(saved, device);
  }
  gPreviewBlockSize = 2;
  gPreviewStopRow = -2;
  PreviewResumeBeginImage(0, 0, 0, 48, 48, 1.0, 0);
  std::vector<std::uint32_t> grown = WorldPixels(world, &w, &h);
  EXPECT_EQ(grown[20 * w + 20], 0xFF0000u);
  EXPECT_EQ(grown[40 * w + 40], 0xFFFFFFu);
  gLayersActive = 1;
  gPreviewInterrupt = 0;
  PreviewEndImage(0);
  EXPECT_EQ(gLayersActive, 0);
  PopPreviewWorld(0);
  gPreviewBlockSize = 1;
}

TEST_F(DriversTest, LinesAndPolylinesDrawAtTheImageOrigin) {
  DrawingWorld port(30, 30);
  gImageOriginX = 5;
  gImageOriginY = 6;
  DriverLine2D(0, 0, 4, 0);
  EXPECT_NE(port.At(5, 6), 0xFFFFFFu);
  EXPECT_NE(port.At(8, 6), 0xFFFFFFu);
  EXPECT_EQ(port.At(9, 6), 0xFFFFFFu);  // the end point is not painted
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  DriverPolylineBegin(0, 0);
  DriverPolylineVertex(0, 10);
  DriverPolylineVertex(0, 14);
  DriverPolylineEnd();
  EXPECT_EQ(port.At(5, 16), 0u);
  EXPECT_EQ(port.At(5, 19), 0u);
  EXPECT_EQ(port.At(6, 17), 0xFFFFFFu);
  gImageOriginX = gImageOriginY = 0;
}

// ---- The preview poll runs one step of the dialog that shows the preview ----

std::int16_t gFilterItem = -1;
int gFilterCalls = 0;

std::int16_t PreviewFilter(DialogPtr, EventRecord* event, std::int16_t* item) {
  if (event->what != mouseDown) return 0;
  ++gFilterCalls;
  *item = gFilterItem;
  return 1;
}

std::uint8_t gHookAnswer = 0;
std::uint8_t TestHook(std::int16_t, std::int16_t) { return gHookAnswer; }

win32::INT_PTR PollDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  if (message == win32::WM_INITDIALOG) return win32::TRUE;
  if (message == win32::WM_COMMAND && (win32::LOWORD(wParam) == cancel || win32::LOWORD(wParam) == ok)) {
    SetDialogResult(gDialogDepth, win32::LOWORD(wParam));
    EndDialogOnItem(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
    return win32::TRUE;
  }
  return win32::FALSE;
}

void PollDialogProcs(std::int32_t, DialogProcPtr* procedure, DialogFilterProc* filter) {
  *procedure = PollDialogProc;
  *filter = nullptr;
}

struct PollCase {
  const char* what;
  PreviewPollHook hook;
  std::uint8_t answer;
  std::int16_t item;
  std::int16_t stopRow;
  std::uint8_t shadows;
  bool click;
  int expected;
  std::int16_t stopRowAfter;
  std::uint8_t interruptAfter;
  std::uint8_t stopPendingAfter;
};

TEST_F(DriversTest, ThePreviewPollRunsOneDialogStepAndAsksTheHook) {
  const PollCase cases[] = {
      {"no event waiting", TestHook, 1, 5, 10, 0, false, 0, 10, 0, 0},
      {"the hook goes on", TestHook, 0, 5, 10, 0, true, 0, 10, 0, 0},
      {"stop and start again", TestHook, 1, 5, 10, 0, true, 1, -2, 1, 0},
      {"stop and keep the image", TestHook, 2, 5, 10, 0, true, 1, 10, 2, 0},
      {"stop during shadows", TestHook, 2, 5, 10, 1, true, 1, 10, 2, 1},
      {"no item, no answer", TestHook, 1, -1, 10, 0, true, 0, 10, 0, 0},
      {"OK late in a style pass", StyleDialogItem, 1, 1, 49, 0, true, 0, 49, 3, 0},
      {"OK at row 48 stops", StyleDialogItem, 1, 1, 48, 0, true, 1, -2, 1, 0},
  };
  std::vector<std::string> failures;
  InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(PollDialogProcs));
  bool done = false;
  host::headless::SetIdleHandler([&] {
    if (done || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    win32::RECT client{};
    win32::GetClientRect(top, &client);
    win32::POINT corner{4, client.bottom - 4};
    win32::ClientToScreen(top, &corner);
    host::headless::MoveMouse(corner.x, corner.y);
    // Each case starts from an empty queue: a pending move or release would be the dialog step.
    auto drain = [] {
      win32::MSG m;
      while (win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageA(&m);
    };
    for (const PollCase& c : cases) {
      drain();
      // As the dialogs install it: the style dialog's handler lets a late OK finish the pass.
      InstallRenderDialogHooks(PreviewFilter, c.hook);
      gHookAnswer = c.answer;
      gFilterItem = c.item;
      gPreviewStopRow = c.stopRow;
      gShadowPassActive = c.shadows;
      gRenderStopPending = 0;
      gFilterCalls = 0;
      if (c.click) host::headless::PressButton();
      int answer = PreviewPoll();
      if (c.click) host::headless::ReleaseButton();
      if (answer != c.expected || gPreviewStopRow != c.stopRowAfter || gPreviewInterrupt != c.interruptAfter ||
          gRenderStopPending != c.stopPendingAfter || gFilterCalls != (c.click ? 1 : 0))
        failures.push_back(std::string(c.what) + ": answer " + std::to_string(answer) + ", stop row " +
                           std::to_string(gPreviewStopRow) + ", interrupt " + std::to_string(gPreviewInterrupt) +
                           ", filter calls " + std::to_string(gFilterCalls));
    }
    // A stop answered earlier comes first; a finishing pass looks at nothing.
    drain();
    gRenderStopPending = 1;
    if (PreviewPoll() != 1 || gRenderStopPending) failures.push_back("pending stop");
    gPreviewInterrupt = 3;
    gFilterCalls = 0;
    host::headless::PressButton();
    if (PreviewPoll() != 0 || gFilterCalls != 0) failures.push_back("finishing pass");
    host::headless::ReleaseButton();
    // The press the finishing pass left unread is no step of the dialog's, nor of the next test's.
    win32::MSG press;
    while (win32::PeekMessageA(&press, nullptr, win32::WM_MOUSEFIRST, win32::WM_MOUSELAST, win32::PM_REMOVE)) {
    }
    done = true;
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  });
  RunDialog(2919);
  host::headless::SetIdleHandler(nullptr);
  InstallRenderDialogHooks(nullptr, nullptr);
  gShadowPassActive = 0;
  gRenderStopPending = 0;
  EXPECT_TRUE(done);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
