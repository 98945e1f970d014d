// Surface Style Parameters in the started program, opened from the Styles palette the
// user's way: what its OK changes is seen in the whole model window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/attributes.h"
#include "model/objects.h"
#include "model/picks.h"
#include "tests/ui/road_fixture.h"
#include "ui/palettewindows.h"

namespace {

class StyleRoad : public roadtest::RoadWindowTest {
 protected:
  win32::POINT Screen(Point local) const { return apptest::ScreenPoint(W().window, local); }
  // The pixels of a 7-pixel square about a point: an edge passes through it.
  static std::vector<std::uint32_t> Around(win32::POINT p) {
    std::vector<std::uint32_t> out;
    for (int y = p.y - 3; y <= p.y + 3; ++y)
      for (int x = p.x - 3; x <= p.x + 3; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  }
  // A flat rectangle over most of the window, drawn with two clicks of the rectangle tool.
  std::int32_t DrawWideRectangle() {
    const Rect& r = W().drawingRect;
    // Clear of the palettes over the window's corners.
    const int h = (r.left + r.right) / 2, v = (r.top + r.bottom) / 2;
    return DrawRectangle(Point{h - 230, v - 110}, Point{h + 230, v + 110});
  }
};

// A style given a brick colour layer: its rectangle is drawn in the new colour where the
// dialog lay over it and where it did not alike.
TEST_F(StyleRoad, AChangedStyleRedrawsTheWholeWindow) {
  const std::int32_t object = DrawWideRectangle();
  ASSERT_GE(object, 0);
  // The middles of the four edges: the dialog, placed in the middle of the screen, covers
  // some of them and leaves others in sight.
  const ObjectRecord& o = W().project.objects[object];
  ASSERT_GE(o.lastPoint, 3);
  std::vector<win32::POINT> edges;
  for (int k = 0; k < 4; ++k) {
    const ModelPoint p = o.points[k], q = o.points[(k + 1) % 4];
    edges.push_back(Screen(Local(ModelPoint{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2})));
  }
  // A click on an empty place with the Pick tool: the rectangle is drawn in its colour again.
  const Rect& dr = W().drawingRect;
  ToolClick(Point{dr.right - 60, dr.top + 40});
  Pump();
  ASSERT_EQ(W().pickList->last, -1) << "nothing selected";
  std::vector<std::vector<std::uint32_t>> before;
  for (const win32::POINT& e : edges) before.push_back(Around(e));

  FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
  ASSERT_NE(styles->window, nullptr);
  const Rect& r = styles->contentRect;
  const win32::POINT swatch = apptest::ScreenPoint(styles->window, Point{r.left + 4 + 16, r.top + 16 + 16});
  win32::RECT dialogRect{};
  dialogtest::Script script;
  script.Choose(8010, 1, 3);  // the colour layer: "Brick, Simple"
  script.Add(8010, [&](win32::HWND d) {
    win32::GetWindowRect(d, &dialogRect);
    dialogtest::ClickItem(d, ok);
  });
  RunScript(script, [&] {
    host::headless::Click(swatch.x, swatch.y);
    host::headless::Click(swatch.x, swatch.y);
  });
  Pump();
  auto inside = [&](win32::POINT p) {
    return p.x >= dialogRect.left && p.x < dialogRect.right && p.y >= dialogRect.top && p.y < dialogRect.bottom;
  };
  int covered = 0, open = 0;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const bool under = inside(edges[k]);
    (under ? covered : open) += 1;
    EXPECT_NE(Around(edges[k]), before[k]) << "edge " << k << (under ? ", under the dialog," : ", in sight,")
                                           << " in the new colour";
  }
  ASSERT_GT(covered, 0) << "the dialog lay over the rectangle";
  ASSERT_GT(open, 0) << "a part of the rectangle stayed in sight";
}

}  // namespace
