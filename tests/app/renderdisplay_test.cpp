// Shaded Render and LumenField chosen from the Display menu in the started program,
// on the render fixture project opened as a document: the image fills the window,
// Esc during a render stops it with the finished rows kept, and Clear Rendering
// Memory is enabled afterwards.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shell/opendocument.h"
#include "platform/win32/paths.h"
#include "display/bandcopier.h"
#include "display/modes.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "base/errors.h"
#include "render/renderscene.h"
#include "tests/app/session_fixture.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "input/screendrag.h"
#include "render/rendersettings.h"
#include "toolbox/resources.h"
#include "testpaths.h"
#include "toolbox/files.h"

namespace apptest {
namespace {

constexpr int kStripRows = 20;

// What the display driver of the render received.
struct DriverLog {
  int width = 0, height = 0;
  int rows = 0;
  int escapeAfter = -1;  // rows after which Esc is pressed, -1 never
  bool copierFailing = false;  // the band copier fails until the first row comes
};
DriverLog gLog;
void (*gScreenBegin)(int, int, int, int, int, double, int) = nullptr;
void (*gScreenRow)(int, const void*) = nullptr;
void (*gShadedBegin)(int, int, int, int, int, double, int) = nullptr;
void (*gShadedRow)(int, const void*) = nullptr;

void Begin(int frame, int x0, int y0, int width, int height, double scale, int client,
           void (*next)(int, int, int, int, int, double, int)) {
  gLog.width = width;
  gLog.height = height;
  gLog.rows = 0;
  next(frame, x0, y0, width, height, scale, client);
}
void Row(int row, const void* pixels, void (*next)(int, const void*)) {
  if (gLog.copierFailing) SetBandCopierFailureForTesting(0);
  gLog.copierFailing = false;
  next(row, pixels);
  if (++gLog.rows == gLog.escapeAfter) host::headless::PressKey(win32::VK_ESCAPE);
}
void ScreenBegin(int f, int x, int y, int w, int h, double s, int c) { Begin(f, x, y, w, h, s, c, gScreenBegin); }
void ScreenRow(int row, const void* pixels) { Row(row, pixels, gScreenRow); }
void ShadedBegin(int f, int x, int y, int w, int h, double s, int c) { Begin(f, x, y, w, h, s, c, gShadedBegin); }
void ShadedRow(int row, const void* pixels) { Row(row, pixels, gShadedRow); }

class RenderDisplay : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    gLog = DriverLog{};
    gScreenBegin = std::exchange(gScreenDriver.beginImage, ScreenBegin);
    gScreenRow = std::exchange(gScreenDriver.scanline, ScreenRow);
    gShadedBegin = std::exchange(gShadedDriver.beginImage, ShadedBegin);
    gShadedRow = std::exchange(gShadedDriver.scanline, ShadedRow);
    // A copy of the fixture project with its image, opened as the command line opens files.
    for (const char* name : {"scene.kvq", "bricks.bmp"})
      std::filesystem::copy_file(std::string(KELVQ_TEST_DATA_DIR) + "/render/" + name, files_.path() + "/" + name);
    std::int16_t folder = -1;
    ASSERT_EQ(GetWorkingDirNumber(win32::WindowsPath(files_.path()).c_str(), &folder), noErr);
    slot_ = FindFreeWindowSlot();
    const unsigned char name[] = "\x09" "scene.kvq";
    ASSERT_EQ(OpenDocumentByType(folder, name), 0);
    Pump();
    ASSERT_EQ(gCurrentWindow, slot_);
    // Clear of the palettes, so that the screen shows the whole drawing area.
    MoveWindow(W().window, 400, 300, 1);
    Pump();
    RecordedAlerts().clear();
  }
  void TearDown() override {
    gScreenDriver.beginImage = gScreenBegin;
    gScreenDriver.scanline = gScreenRow;
    gShadedDriver.beginImage = gShadedBegin;
    gShadedDriver.scanline = gShadedRow;
    ShellTest::TearDown();
  }

  WindowRecord& W() const { return gWindowRecords[slot_]; }

  // The drawing area's pixels darker than the background (objects, shadows, floor);
  // the window's strip covers its last rows.
  int DarkPixels(int fromRow, int toRow) const {
    toRow = std::min(toRow, W().drawingRect.bottom - W().drawingRect.top - kStripRows);
    win32::POINT origin{W().drawingRect.left, W().drawingRect.top};
    win32::ClientToScreen(W().window, &origin);
    int dark = 0;
    for (int y = fromRow; y < toRow; ++y)
      for (int x = 0; x < W().drawingRect.right - W().drawingRect.left; ++x) {
        const std::uint32_t p = host::headless::Pixel(origin.x + x, origin.y + y);
        if (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 160) ++dark;
      }
    return dark;
  }

  TempFolder files_;
  std::int16_t slot_ = -1;
};

TEST_F(RenderDisplay, TheMenuRendersTheWindowEscStopsAndTheMemoryCanBeCleared) {
  const int width = W().drawingRect.right - W().drawingRect.left;
  const int height = W().drawingRect.bottom - W().drawingRect.top;
  ASSERT_GT(height, 100);
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  struct Case {
    std::int16_t item;
    std::uint8_t mode;
  };
  for (const Case& c : {Case{10, kDisplayShadedRender}, Case{11, kDisplayLumenField}}) {
    SCOPED_TRACE(c.item);
    DoMenuCommand(kDisplayMenu, c.item);
    Pump();
    EXPECT_EQ(W().displayMode, c.mode);
    // Every row of the drawing area came from the renderer, and the scene shows in both halves.
    EXPECT_EQ(gLog.width, width);
    EXPECT_EQ(gLog.height, height);
    EXPECT_EQ(gLog.rows, height);
    EXPECT_GT(DarkPixels(0, height / 2), 500);
    EXPECT_GT(DarkPixels(height / 2, height), 500);
    EXPECT_TRUE(IsMenuItemEnabled(display, 13));
  }
  EXPECT_TRUE(RecordedAlerts().empty());

  // Esc during the render: the rows before it stay, the rest never come, nothing is reported.
  gLog.escapeAfter = height * 2 / 3;
  DoMenuCommand(kDisplayMenu, 10);
  Pump();
  EXPECT_EQ(W().displayMode, kDisplayShadedRender);
  EXPECT_GE(gLog.rows, gLog.escapeAfter);
  EXPECT_LT(gLog.rows, height);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  EXPECT_TRUE(RecordedAlerts().empty());
  EXPECT_GT(DarkPixels(0, height / 2), 500);
  EXPECT_EQ(DarkPixels(gLog.rows, height), 0);
  EXPECT_TRUE(IsMenuItemEnabled(display, 13));
  EXPECT_TRUE(SceneHasRenderData(&W()));
}

// Set Image Size in LumenField Options: choosing LumenField renders at once the
// rectangle the user then gives with two clicks, under the region cursor, as an image
// added over what the window shows (here a shaded render); the rest stays as it was.
TEST_F(RenderDisplay, SetImageSizeRendersTheRectangleTheUserGives) {
  DoMenuCommand(kDisplayMenu, 10);
  Pump();
  ASSERT_EQ(W().displayMode, kDisplayShadedRender);
  gLog = DriverLog{};
  win32::POINT origin{W().drawingRect.left, W().drawingRect.top};
  win32::ClientToScreen(W().window, &origin);
  const int width = W().drawingRect.right - W().drawingRect.left;
  const int height = W().drawingRect.bottom - W().drawingRect.top - kStripRows;
  auto screen = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y));
    return pixels;
  };
  const std::vector<std::uint32_t> before = screen();
  const win32::POINT corners[2] = {{origin.x + 40, origin.y + 30}, {origin.x + 240, origin.y + 180}};
  int step = 0;
  bool regionCursor = false;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth >= 0 && gDialogWindows[gDialogDepth] && gDialogLevels[gDialogDepth].dialogId == 8052 && step < 2) {
      win32::HWND d = gDialogWindows[gDialogDepth];
      if (step == 0) {
        host::headless::KeyUp(win32::VK_SHIFT);
        host::headless::KeyUp(win32::VK_CONTROL);
      }
      dialogtest::ClickItem(d, step == 0 ? 18 : ok);  // Set Image Size, then OK
      ++step;
      return true;
    }
    if (gScreenDragActive && step >= 2 && step < 4) {
      regionCursor = regionCursor || host::headless::ShownCursor() == GetCursor(133);
      host::headless::Click(corners[step - 2].x, corners[step - 2].y);
      ++step;
      return true;
    }
    return false;
  });
  // Ctrl+Shift with the menu item opens the options first.
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  DoMenuCommand(kDisplayMenu, 11);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_EQ(step, 4);
  EXPECT_TRUE(W().renderSettings.flags & kRenderSetImageSize);
  EXPECT_TRUE(regionCursor);
  EXPECT_EQ(gLog.width, 200);
  EXPECT_EQ(gLog.height, 150);
  EXPECT_EQ(gLog.rows, 150);
  EXPECT_EQ(W().addedImageCount, 1);
  EXPECT_EQ(W().displayMode, kDisplayLumenField);
  const std::vector<std::uint32_t> after = screen();
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= 40 && x < 240 && y >= 30 && y < 180;
      const std::size_t at = static_cast<std::size_t>(y * width + x);
      if (after[at] != before[at]) ++(inside ? changedInside : changedOutside);
    }
  EXPECT_GT(changedInside, 200 * 150 / 4);
  EXPECT_EQ(changedOutside, 0);
  EXPECT_TRUE(RecordedAlerts().empty());
}

// In isometric and oblique views LumenField is not offered: its item is disabled and
// its key equivalent leaves the window as it is; the shaded render still runs there.
TEST_F(RenderDisplay, LumenFieldIsNotRenderedInIsometricAndObliqueViews) {
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  for (const std::int16_t viewItem : {18, 17}) {  // Oblique, Isometric
    SCOPED_TRACE(viewItem);
    DoMenuCommand(kViewMenu, viewItem);
    Pump();
    ASSERT_TRUE(W().projectionKind == 4 || W().projectionKind == 1);
    EXPECT_FALSE(IsMenuItemEnabled(display, 11));
    gLog = DriverLog{};
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey('K');
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
    EXPECT_EQ(W().displayMode, kDisplayWireFrame);
    EXPECT_EQ(gLog.rows, 0);
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey('L');
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
    EXPECT_EQ(W().displayMode, kDisplayShadedRender);
    EXPECT_GT(gLog.rows, 0);
    DoMenuCommand(kDisplayMenu, 6);
    Pump();
  }
  EXPECT_TRUE(RecordedAlerts().empty());
}

// A render whose band copier cannot be had is reported and goes on: its rows are stored
// and, once it ends, the window shows them from the image, as it does after a render
// that showed them as they came.
TEST_F(RenderDisplay, WithoutTheBandCopierTheRenderIsStoredAndShownAfterwards) {
  const int height = W().drawingRect.bottom - W().drawingRect.top;
  DoMenuCommand(kDisplayMenu, 10);
  Pump();
  const int shown = DarkPixels(0, height);
  ASSERT_GT(shown, 1000);
  DoMenuCommand(kDisplayMenu, 6);  // wire frame
  Pump();
  ASSERT_LT(DarkPixels(0, height), shown / 2);
  RecordedAlerts().clear();
  SetBandCopierFailureForTesting(-108);
  gLog.copierFailing = true;
  DoMenuCommand(kDisplayMenu, 10);
  Pump();
  ASSERT_EQ(RecordedAlerts().size(), 1u) << "the failure is reported";
  EXPECT_EQ(RecordedAlerts()[0].id, 132);
  EXPECT_EQ(gLog.rows, height);
  EXPECT_EQ(W().imageValid, 1);
  EXPECT_EQ(DarkPixels(0, height), shown);
}

// Writes a w x h 24-bit picture of one colour (blue, green, red bytes).
void WriteSolidBmp(const std::string& path, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const int row = (3 * w + 3) / 4 * 4;
  std::vector<std::uint8_t> bytes{'B', 'M'};
  auto le = [&bytes](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(14 + 40 + row * h, 4), le(0, 4), le(14 + 40, 4);
  le(40, 4), le(w, 4), le(h, 4), le(1, 2), le(24, 2), le(0, 4), le(row * h, 4), le(2835, 4), le(2835, 4), le(0, 4),
      le(0, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bytes.insert(bytes.end(), {b, g, r});
    bytes.resize(bytes.size() + (row - 3 * w), 0);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Display > Clear Rendering Memory gives back everything the renders keep: the next
// LumenField render reads the style's picture again (changed on disk meanwhile), and
// nothing is left to clear.
TEST_F(RenderDisplay, ClearRenderingMemoryReadsThePicturesAgain) {
  auto blue = [this] {
    win32::POINT origin{W().drawingRect.left, W().drawingRect.top};
    win32::ClientToScreen(W().window, &origin);
    int n = 0;
    for (int y = 0; y < W().drawingRect.bottom - W().drawingRect.top - kStripRows; ++y)
      for (int x = 0; x < W().drawingRect.right - W().drawingRect.left; ++x) {
        const std::uint32_t p = host::headless::Pixel(origin.x + x, origin.y + y);
        n += (p & 0xFF) > 150 && (p >> 8 & 0xFF) < 60 && (p >> 16 & 0xFF) < 60;
      }
    return n;
  };
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  ASSERT_TRUE(QueueMenuChoice("Display", {11}));
  Pump();
  ASSERT_EQ(W().displayMode, kDisplayLumenField);
  const int before = blue();
  ASSERT_TRUE(IsMenuItemEnabled(display, 13));
  ASSERT_NO_FATAL_FAILURE(WriteSolidBmp(files_.path() + "/bricks.bmp", 16, 16, 255, 0, 0));

  ScriptedAlertItems().push_back(1);  // Clear Rendering
  ASSERT_TRUE(QueueMenuChoice("Display", {13}));
  Pump();
  EXPECT_FALSE(IsMenuItemEnabled(display, 13)) << "nothing is left to clear";
  ASSERT_TRUE(QueueMenuChoice("Display", {11}));
  Pump();
  EXPECT_EQ(W().displayMode, kDisplayLumenField);
  EXPECT_GT(blue(), before + 500) << "the picture was read again";
  EXPECT_TRUE(RecordedErrors().empty());
}

// A box on a floor rendered in LumenField in Untitled-1, with "Alert Before Regeneration"
// ticked in Options > Display Options....
class RegenerateAlert : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ChooseFromPopout(6, 1);  // extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({"-100,-100,-2", "120,120,-2", "2"});
    TypeInput({"0,0,0", "20,20,0", "10"});
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {10})); },
               *W().project.projectFlags & 1 ? std::vector<DialogClick>{{5021, ok}}
                                               : std::vector<DialogClick>{{5021, 22}, {5021, ok}});
    ASSERT_TRUE(*W().project.projectFlags & 1);
    CtrlKey('K');
    ASSERT_EQ(W().displayMode, kDisplayLumenField);
  }
  // The drawing area less the window's strip, as the screen shows it.
  std::vector<std::uint32_t> Picture() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) {
        const win32::POINT p = ScreenPoint(W().window, Point{W().drawingRect.left + x, W().drawingRect.top + y});
        out.push_back(host::headless::Pixel(p.x, p.y) & 0xFFFFFF);
      }
    return out;
  }
  int Width() const { return W().drawingRect.right - W().drawingRect.left; }
  int Height() const { return W().drawingRect.bottom - W().drawingRect.top - kStripRows; }
};

// The picture scrolled by one click on the vertical bar's lower arrow: while the "Unable
// To Use LumenField Display Buffer" alert asks, no part of the picture shows twice: it is
// the rendered picture, moved up or not yet, and any rows the scroll uncovered are blank.
TEST_F(RegenerateAlert, BehindTheAlertThePictureIsNotDoubled) {
  const std::vector<std::uint32_t> rendered = Picture();
  std::vector<std::uint32_t> asked;
  win32::RECT alert{};
  // The alert as the user meets it: on the screen, answered by a click on WireFrame.
  SetAlertScript(false);
  host::headless::SetIdleHandler([&] {
    if (!asked.empty() || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    host::headless::SavePng(BuildFolder() + "/regenerate_alert.png");
    asked = Picture();
    win32::GetWindowRect(gDialogWindows[gDialogDepth], &alert);
    dialogtest::ClickItem(gDialogWindows[gDialogDepth], 2);
    return true;
  });
  win32::RECT frame{};
  win32::GetWindowRect(W().window, &frame);
  host::headless::AdvanceClock(2000);
  host::headless::Click(frame.right - 8, frame.bottom - 40);  // the vertical bar's lower arrow
  Pump();
  host::headless::SetIdleHandler(nullptr);
  SetAlertScript(true);
  ASSERT_EQ(asked.size(), rendered.size()) << "the alert came";
  EXPECT_EQ(W().displayMode, kDisplayWireFrame);
  const int width = Width(), height = Height();
  // The alert's own pixels say nothing of the picture behind it.
  constexpr std::uint32_t kUnder = 0x123456;
  std::vector<std::uint32_t> before = rendered;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const win32::POINT p = ScreenPoint(W().window, Point{W().drawingRect.left + x, W().drawingRect.top + y});
      if (p.x >= alert.left && p.x < alert.right && p.y >= alert.top && p.y < alert.bottom) {
        asked[static_cast<std::size_t>(y * width + x)] = kUnder;
        before[static_cast<std::size_t>(y * width + x)] = kUnder;
      }
    }
  // By how many rows the picture moved up, if it moved yet.
  int moved = -1;
  for (int d = 0; d < height / 2 && moved < 0; ++d) {
    bool same = true;
    for (int y = 0; y + d < height && same; ++y)
      for (int x = 0; x < width && same; ++x) {
        const std::uint32_t a = asked[static_cast<std::size_t>(y * width + x)];
        const std::uint32_t b = before[static_cast<std::size_t>((y + d) * width + x)];
        same = a == b || a == kUnder || b == kUnder;
      }
    if (same) moved = d;
  }
  ASSERT_GE(moved, 0) << "the picture behind the alert is the rendered one, moved or not";
  const std::uint32_t blank = asked[static_cast<std::size_t>((height - 1) * width + width - 1)];
  int repeated = 0;
  for (int y = height - moved; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = asked[static_cast<std::size_t>(y * width + x)];
      repeated += a != blank && a != kUnder;
    }
  EXPECT_EQ(repeated, 0) << "pixels of the old picture in the " << moved << " rows the scroll uncovered";
}

}  // namespace
}  // namespace apptest
