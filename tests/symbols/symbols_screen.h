// Symbol tests on the headless screen: a project shown in a model window, its pixels
// read back and compared with a golden image in tests/data/symbols
// (KELVQ_UPDATE_GOLDEN=1 writes it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "model/layers.h"
#include "symbols/instancedisplay.h"
#include "tests/symbols/symbols_fixture.h"
#include "toolbox/windows.h"
#include "tests/views/rgb_png.h"
#include "testpaths.h"

namespace symboltest {

inline std::vector<std::uint32_t> WindowClientPixels(win32::HWND window, int width, int height) {
  win32::POINT origin{0, 0};
  win32::ClientToScreen(window, &origin);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
  return pixels;
}

// The drawing is also written beside the test program as symbols_<name>.png.
inline void ExpectSymbolsGolden(const std::string& name, const std::vector<std::uint32_t>& pixels, int width,
                                int height) {
  const std::string written = "symbols_" + name + ".png";
  ASSERT_TRUE(testpng::WritePng(written, pixels, width, height));
  const std::string path = std::string(KELVQ_TEST_DATA_DIR) + "/symbols/" + name + ".png";
  if (std::getenv("KELVQ_UPDATE_GOLDEN")) {
    ASSERT_TRUE(testpng::WritePng(path, pixels, width, height));
  }
  int w = 0, h = 0;
  const std::vector<std::uint32_t> golden = testpng::ReadPng(path, &w, &h);
  ASSERT_FALSE(golden.empty()) << "no golden image; the drawing is in " << written;
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != golden[i];
  EXPECT_EQ(differ, 0u) << name << ": see " << written;
}

// A library test whose project is shown in a window of the given drawing size.
class SymbolScreenTest : public SymbolLibraryTest {
 protected:
  SymbolScreenTest(int width, int height, const char* name) : width_(width), height_(height), name_(name) {}

  void SetUp() override {
    fixturehelp::StartScreen(640, 480, name_);
    SymbolLibraryTest::SetUp();
    fixturehelp::ShowModelWindow(kSlot, Rect{20, 20, 20 + width_, 20 + height_}, Rect{0, 0, width_, height_});
    gCurrentWindow = kSlot;
    ASSERT_EQ(InitInstanceBoxTables(), 0);
  }

  void TearDown() override {
    gCurrentWindow = -1;
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
      if (gWindowRecords[s].window) DisposeWindow(gWindowRecords[s].window);
      gWindowRecords[s].window = nullptr;
    }
    SymbolLibraryTest::TearDown();
    fixturehelp::DisposeDefaultColorTable();
    fixturehelp::StopToolbox();
  }

  // A layer of the scratch window by name (added when missing).
  static std::int16_t ScratchLayer(const char* name) {
    LayerList* list = gWindowRecords[kScratchProjectSlot].layers;
    const std::int16_t found = FindLayerByName(list, name);
    return found >= 0 ? found : AddLayer(list, 0, name, 5);
  }

  std::vector<std::uint32_t> ScreenPixels() const { return WindowClientPixels(window().window, width_, height_); }

  int width_, height_;
  const char* name_;
};

}  // namespace symboltest
