// A 64 x 64 offscreen world made the current port, for exact-pixel drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/headless.h"
#include "toolbox/fonts.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

namespace qdtest {

inline constexpr std::uint32_t kWhite = 0xFFFFFF;  // pixels as 0xRRGGBB
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kGrey = 0x808080;
inline constexpr std::uint32_t kRed = 0xDD0907;  // the classic red

// The current port without its clip while pixels are read (GetPixel answers nothing
// outside the clip).
class Unclipped {
 public:
  Unclipped() : saved_(win32::SaveDC(gCurrentPortDC)) { win32::SelectClipRgn(gCurrentPortDC, nullptr); }
  ~Unclipped() { win32::RestoreDC(gCurrentPortDC, saved_); }
  Unclipped(const Unclipped&) = delete;
  Unclipped& operator=(const Unclipped&) = delete;

 private:
  int saved_;
};

inline std::uint32_t RawPixelAt(int h, int v) {
  win32::COLORREF c = win32::GetPixel(gCurrentPortDC, h, v);
  return static_cast<std::uint32_t>(win32::GetRValue(c)) << 16 | win32::GetGValue(c) << 8 | win32::GetBValue(c);
}

// The pixel at a local point of the current port, as 0xRRGGBB.
inline std::uint32_t PixelAt(int h, int v) {
  Unclipped all;
  return RawPixelAt(h, v);
}

// How many pixels of the local rectangle have the colour.
inline int CountIn(int left, int top, int right, int bottom, std::uint32_t color) {
  Unclipped all;
  int n = 0;
  for (int v = top; v < bottom; ++v)
    for (int h = left; h < right; ++h) n += RawPixelAt(h, v) == color;
  return n;
}

// The toolbox layer started on a headless screen, without a frame window.
class QuickDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::headless::Options options;
    options.width = 640;
    options.height = 480;
    host::headless::Start(options);
    InitToolbox(nullptr);
  }
  void TearDown() override {
    ShutdownToolbox();
    host::headless::Stop();
  }
};

class WorldTest : public QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    Rect bounds{0, 0, 64, 64};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), 0);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    QuickDrawTest::TearDown();
  }
  GWorldPtr world_ = nullptr;
};

}  // namespace qdtest
