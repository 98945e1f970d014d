// A headless screen with the toolbox, the default colour table, a scratch folder of
// its own and a model window in slot 3 whose drawing area is 641 x 480, its image
// options at their defaults; alerts are scripted. Helpers make synthetic rows, store
// them through the render side and read the window's pixels back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/busy.h"
#include "display/imageoptions.h"
#include "display/images.h"
#include "display/modes.h"
#include "model/colors.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "render/displaydriver.h"
#include "tests/model/fixture_helpers.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/palettes.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/viewstate.h"

namespace displaytest {

constexpr std::int16_t kSlot = 3;
constexpr int kWidth = 641;
constexpr int kHeight = 480;

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixturehelp::StartScreen(1024, 768, "kelvQ_DisplayTest");
    ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("display", &scratch_));
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(10), 0);
    }
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    OpenWindow(kWidth, kHeight);
    InitImageOptions(&window());
    gCurrentWindow = kSlot;
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    SetAlertScript(true);
    gAbortRequested = 0;
  }

  void TearDown() override {
    SetAlertScript(false);
    ScriptedAlertItems().clear();
    SetBandCopierFailureForTesting(0);
    gAbortRequested = 0;
    gRenderDisplayBuffer = nullptr;
    gRenderBandPlacement = nullptr;
    gRowsToDisplayBuffer = 0;
    gCurrentWindow = -1;
    WindowRecord& w = window();
    if (w.window) DisposeWindow(w.window);
    w.window = nullptr;
    if (w.project.lastObject) FreeWindowRecord(kSlot);
    fixturehelp::DisposeDefaultColorTable();
    ShutdownWorkingDirectories();
    gScratchFolder = -1;
    fixturehelp::StopToolbox();
    std::error_code error;
    std::filesystem::remove_all(scratch_, error);
  }

  static WindowRecord& window() { return gWindowRecords[kSlot]; }

  // A shown window whose drawing area is width x height (the port 15 pixels larger each
  // way for the scroll strips), viewing the view-plane square 0..width, 0..height.
  static void OpenWindow(int width, int height) {
    WindowRecord& w = window();
    Rect bounds{40, 40, 40 + width + kImageFrameExtra, 40 + height + kImageFrameExtra};
    const unsigned char title[] = "\x05" "Model";
    w.window = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, kSlot);
    ASSERT_NE(w.window, nullptr);
    w.slotState = kSlotShown;
    w.drawingRect = Rect{0, 0, width, height};
    const double view[4] = {0, 0, static_cast<double>(width), static_cast<double>(height)};
    for (int i = 0; i < 4; ++i) w.viewRect[i] = view[i];
    UpdateViewScale(&w);
    SetPalette(w.window, w.colorTable->palette, 0);
    SetPort(w.window);
  }

  std::string FilePath(std::int16_t image) const {
    char name[32];
    DisplayBufferFileName(kSlot, image, name);
    return scratch_ + "/" + name;
  }
  std::vector<std::uint8_t> FileBytes(std::int16_t image) const {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(FilePath(image).c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
      std::fclose(f);
    }
    return bytes;
  }
  void WriteFile(std::int16_t image, const std::vector<std::uint8_t>& bytes) const {
    std::FILE* f = std::fopen(FilePath(image).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  bool FileExists(std::int16_t image) const { return std::filesystem::exists(FilePath(image)); }

  // Row y of a synthetic picture: gradients beside flat areas, red, green, blue bytes.
  static std::vector<std::uint8_t> SyntheticRow(int y, int width, int bytesPerPixel = 3) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bytesPerPixel, 255);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &row[static_cast<std::size_t>(x) * bytesPerPixel];
      if (x < width / 3) {
        p[0] = static_cast<std::uint8_t>(x * 255 / width);
        p[1] = static_cast<std::uint8_t>(y * 255 / 480);
        p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
      } else if (x < 2 * width / 3) {
        p[0] = 30, p[1] = 120, p[2] = 200;
      } else {
        p[0] = static_cast<std::uint8_t>(y & 0xF0), p[1] = 60, p[2] = static_cast<std::uint8_t>(x & 0x80);
      }
    }
    return row;
  }

  // Renders rows of the synthetic picture through the display driver's row road into
  // the window's display buffer. rows < 0 delivers the whole image and ends it as a
  // finished render; otherwise that many rows and the render stops there.
  std::int16_t Render(std::uint8_t* progress, int rows = -1, const Rect* region = nullptr) {
    SetPort(window().window);
    *progress = 0;
    const std::int16_t begun = BeginDisplayBufferRender(kSlot, &stream_, &copier_, region, region ? 1 : 0, 0, progress);
    gRenderDisplayBuffer = &stream_;
    gRenderBandPlacement = &copier_;
    gRowsToDisplayBuffer = 1;
    gUnpremultiplyRows = 0;
    const int height = stream_.imageRect.bottom - stream_.imageRect.top;
    const int width = stream_.imageRect.right - stream_.imageRect.left;
    const int count = rows < 0 ? height : rows;
    for (int y = 0; !begun && y < count; ++y) {
      std::vector<std::uint8_t> row = SyntheticRow(y, width);
      ScreenScanline(y, row.data());
    }
    if (rows < 0) DeliverRenderRow(&stream_, &copier_, 1);
    EndDisplayBufferRender(kSlot, &stream_, &copier_, region ? 1 : 0, *progress);
    gRenderDisplayBuffer = nullptr;
    gRenderBandPlacement = nullptr;
    return begun;
  }

  // The window's drawing area on the screen, 0x00RRGGBB row by row.
  static std::vector<std::uint32_t> WindowPixels(int width = kWidth, int height = kHeight) {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    return pixels;
  }

  static void EraseWindow() {
    SetPort(window().window);
    ForeColor(blackColor);
    Rect all{0, 0, kWidth + kImageFrameExtra, kHeight + kImageFrameExtra};
    PaintRect(&all);
  }

  std::string scratch_;
  DisplayBufferStream stream_{};
  BandCopier copier_{};
};

}  // namespace displaytest
