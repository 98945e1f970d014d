// A headless screen with the toolbox, the default colour table and a model window
// in slot 2 shown in a real window whose drawing rectangle is 800 x 600; objects
// for it (a closed cube, an open box), and the PNG helpers of the golden images.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/busy.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "testpaths.h"
#include "tests/model/fixture_helpers.h"
#include "tests/views/rgb_png.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/regions.h"
#include "toolbox/windows.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace viewstest {

constexpr std::int16_t kSlot = 2;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixturehelp::StartScreen(1024, 768, "kelvQ_ViewsTest");
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(10), 0);
    }
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    OpenWindow(kSlot);
    gCurrentWindow = kSlot;
    Drain();
  }

  void TearDown() override {
    gCurrentWindow = -1;
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
      WindowRecord& w = gWindowRecords[s];
      if (w.window) DisposeWindow(w.window);
      w.window = nullptr;
    }
    // Windows that share a project leave it first, then each project goes.
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
      WindowRecord& w = gWindowRecords[s];
      if (!w.project.lastObject || w.nextWindow == s) continue;
      std::int16_t previous = w.previousWindow, next = w.nextWindow;
      DetachProjectWindow(s);
      gWindowRecords[previous].nextWindow = next;
      gWindowRecords[next].previousWindow = previous;
      w.nextWindow = w.previousWindow = s;
    }
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
      if (gWindowRecords[s].project.lastObject) FreeWindowRecord(s);
    fixturehelp::DisposeDefaultColorTable();
    fixturehelp::StopToolbox();
  }

  static WindowRecord& window(std::int16_t slot = kSlot) { return gWindowRecords[slot]; }
  static ObjectRecord& object(std::int32_t i, std::int16_t slot = kSlot) { return window(slot).project.objects[i]; }

  // A shown window for the slot, its drawing rectangle 800 x 600 at (40, 40) global.
  static void OpenWindow(std::int16_t slot) {
    fixturehelp::ShowModelWindow(slot, Rect{40, 40, 40 + kWidth, 40 + kHeight}, Rect{0, 0, kWidth, kHeight});
  }

  static void Drain() {
    EventRecord e;
    for (int i = 0; i < 200; ++i) {
      if (!GetNextEvent(everyEvent, &e)) {
        win32::MSG m;
        if (!win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_NOREMOVE)) return;
        continue;
      }
      if (e.what == updateEvt) {
        BeginUpdate(EventWindow(e));
        EndUpdate(EventWindow(e));
      }
    }
  }

  // A view rectangle of the window's proportions around the given view extent.
  static void FitViewRect(std::int16_t slot, double x0, double y0, double x1, double y1) {
    WindowRecord& w = window(slot);
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double width = (x1 - x0) * 1.25, height = (y1 - y0) * 1.25;
    double aspect = double(kWidth) / kHeight;
    if (width / height < aspect)
      width = height * aspect;
    else
      height = width / aspect;
    double r[4] = {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
    std::memcpy(w.viewRect, r, sizeof r);
  }

  // Builds the view, then fits the view rectangle around the projected points of the
  // project and builds it again.
  static void FitView(std::int16_t slot = kSlot) {
    WindowRecord& w = window(slot);
    if (w.viewRect[2] <= w.viewRect[0]) FitViewRect(slot, -1, -1, 1, 1);
    BuildViewMatrices(&w);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i)
      for (std::int32_t p = 0; p <= object(i, slot).lastPoint; ++p) {
        ModelPoint q = object(i, slot).points[p];
        ProjectToView(slot, &q);
        lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
        hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
      }
    FitViewRect(slot, lo[0], lo[1], hi[0], hi[1]);
    BuildViewMatrices(&w);
  }

  // A new empty object with room for the given counts.
  static std::int32_t NewObject(std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                                std::int32_t points, std::int16_t slot = kSlot) {
    return fixturehelp::NewObject(slot, faces, outlines, segments, points);
  }

  // A closed outline through the points as a face of its own.
  static void AddFace(ObjectRecord& o, std::initializer_list<std::int32_t> points) { fixturehelp::AddFace(o, points); }

  static void MateSegments(ObjectRecord& o) { fixturehelp::MateSegments(o); }

  static void SetColor(ObjectRecord& o, std::int16_t color) { fixturehelp::SetColor(o, color); }

  // A box from `at` of the given size; each outline runs clockwise seen from outside.
  // Without its top it is an open box whose rim edges are free.
  static std::int32_t Box(ModelPoint at, ModelPoint size, bool top, std::int16_t color, std::int16_t slot = kSlot) {
    std::int32_t index = NewObject(6, 6, 24, 8, slot);
    ObjectRecord& o = object(index, slot);
    for (int i = 0; i < 8; ++i)
      o.points[i] = {at.x + size.x * (i & 1), at.y + size.y * ((i >> 1) & 1), at.z + size.z * ((i >> 2) & 1)};
    o.lastPoint = 7;
    fixturehelp::AddBoxFaces(o, top);
    SetColor(o, color);
    return index;
  }

  // The window's drawing area on the screen, 0x00RRGGBB row by row.
  static std::vector<std::uint32_t> WindowPixels(std::int16_t slot = kSlot) {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window(slot).window, &origin);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    return pixels;
  }

  static bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height) {
    return testpng::WritePng(path, pixels, width, height);
  }
  static std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height) {
    return testpng::ReadPng(path, width, height);
  }

  // Writes the window's image into the build folder and compares it with the golden
  // image of that name.
  static void ExpectGolden(const std::string& name) {
    std::vector<std::uint32_t> pixels = WindowPixels();
    std::string written = "views_" + name + ".png";
    ASSERT_TRUE(WritePng(written, pixels, kWidth, kHeight));
    const std::string path = std::string(KELVQ_TEST_DATA_DIR) + "/views/" + name + ".png";
    if (std::getenv("KELVQ_UPDATE_GOLDEN")) {
      ASSERT_TRUE(WritePng(path, pixels, kWidth, kHeight));
    }
    int width = 0, height = 0;
    std::vector<std::uint32_t> golden = ReadPng(path, &width, &height);
    ASSERT_FALSE(golden.empty()) << "no golden image; the drawing is in " << written;
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i] != golden[i]) ++differ;
    EXPECT_EQ(differ, 0u) << name << ": see " << written;
  }
};

}  // namespace viewstest
