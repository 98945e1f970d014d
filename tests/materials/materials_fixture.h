// The surface-style tests share one start-up: a headless screen with the toolbox
// and the rendering kernel started once (the shader table is the program's), and
// a model window in slot 2 with its palette, style list and objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "model/shaderlayer.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"

class MaterialsTest : public ::testing::Test {
 protected:
  static constexpr std::int16_t kSlot = 2;
  void SetUp() override;
  void TearDown() override;

  static WindowRecord& W() { return gWindowRecords[kSlot]; }
  // A new object with the given number of square faces (one outline each), none sharing points.
  static std::int32_t NewObject(std::int32_t faces);
  static ObjectRecord& O(std::int32_t index) { return W().project.objects[index]; }
  // Preview pane 1 as 200 pixels seen from the top, 4 pixels a unit: x -> 4 (x + 5),
  // y -> 200 - 4 (y + 5); the window's pick aperture 4 pixels.
  static void UseTopPreviewPane();
  // Dialogs run by the program's procedures, alerts scripted, English units.
  static void PrepareDialogRuns();
  // n styles added with the window's palette; their indexes.
  static std::vector<std::int16_t> AddStyles(int n);
};

// The style dialogs run by the program's procedures over n new styles, the first of them
// current, previews drawn in one pass; no style is left edited at the end.
class StyleDialogTest : public MaterialsTest {
 protected:
  std::vector<std::int16_t> StartStyleDialogs(int n);
  void TearDown() override;
};

// A style's preview, colour parameters and sizes filled from the seed (its header kept).
void FillStyle(SurfaceStyle* style, std::uint32_t seed, std::int16_t colourKind);

// While it lives, the preview resume driver's scanline counts every row a render delivers
// by (block size, row), and its poll runs stop once, after the row stopAfterRow of the
// pass of block size stopBlock has been delivered (stop answers the poll: nonzero stops
// the render); otherwise the poll is the driver's own.
// Every second pixel of every second row of the preview pane (pane 1) of the dialog d.
std::vector<win32::COLORREF> PreviewPanePixels(win32::HWND d);

class PreviewRowCounter {
 public:
  PreviewRowCounter();
  ~PreviewRowCounter();
  PreviewRowCounter(const PreviewRowCounter&) = delete;
  PreviewRowCounter& operator=(const PreviewRowCounter&) = delete;
  std::map<std::pair<int, int>, int> rows;
  int stopBlock = 0;
  int stopAfterRow = -1;
  std::function<int()> stop;
  bool stopped = false;  // stop has run

 private:
  int (*poll_)() = nullptr;
  void (*scanline_)(int, const void*) = nullptr;
};
