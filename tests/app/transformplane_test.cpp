// The transformation tools moving picked holes work in the plane of the holes' face; a
// redraw meanwhile still shows the window's background in the user's own plane.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "input/picking.h"
#include "model/picks.h"
#include "platform/host/headless.h"
#include "shell/windowstrip.h"
#include "tests/app/seam_fixture.h"
#include "ui/palettewindows.h"
#include "views/awaiting.h"
#include "views/planes.h"
#include "views/redraw.h"

namespace apptest {
namespace {

class TransformPlane : public SeamShell {
 protected:
  // The drawing area's pixels, every second one, outside the band of rows [top, bottom)
  // and the palettes over the window (the Coordinates palette follows the cursor).
  static std::vector<std::uint32_t> Background(int top, int bottom) {
    std::vector<win32::RECT> palettes;
    for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i) {
      const FloatingPalette* f = FloatingPaletteAt(i);
      win32::RECT p{};
      if (f && f->window && win32::IsWindowVisible(f->window) && win32::GetWindowRect(f->window, &p))
        palettes.push_back(p);
    }
    std::vector<std::uint32_t> out;
    const Rect& r = W().drawingRect;
    for (int v = r.top; v < r.bottom; v += 2) {
      if (v >= top && v < bottom) continue;
      for (int h = r.left; h < r.right; h += 2) {
        const win32::POINT at = ScreenPoint(W().window, Point{h, v});
        bool covered = false;
        for (const win32::RECT& p : palettes)
          covered = covered || (at.x >= p.left && at.x < p.right && at.y >= p.top && at.y < p.bottom);
        out.push_back(covered ? 0 : host::headless::Pixel(at.x, at.y) & 0xFFFFFF);
      }
    }
    return out;
  }
};

TEST_F(TransformPlane, ARedrawWhileHolesMoveKeepsTheUsersPlaneGrid) {
  // The user works in a tilted arbitrary plane, its grid shown, in a turned view.
  W().viewAngles[0] = 1.0, W().viewAngles[1] = 0, W().viewAngles[2] = 0.5;
  W().standardView = -1;
  BuildViewMatrices(&W());
  const ModelPoint x{60, 0, 30}, origin{0, 0, 0}, third{0, 60, 0};
  DefineArbitraryPlane(kSeamSlot, &x, &origin, &third);
  W().arbitraryPlaneFlag = 1;
  DoWindowStripIcon(-1, -1, 'I', 0);
  ASSERT_EQ(W().activePlane, 3);
  // A slab on the ground with a square pocket in its top.
  const std::int32_t slab = Build({{0, 0, 4}, {20, 0, 4}, {20, 20, 4}, {0, 20, 4},
                                   {5, 5, 4}, {15, 5, 4}, {15, 15, 4}, {5, 15, 4},
                                   {0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0},
                                   {5, 5, 2}, {15, 5, 2}, {15, 15, 2}, {5, 15, 2}},
                                  {{{0, 3, 2, 1}, {4, 5, 6, 7}}, {{8, 9, 10, 11}}, {{12, 15, 14, 13}},
                                   {{8, 0, 1, 9}}, {{9, 1, 2, 10}}, {{11, 10, 2, 3}}, {{8, 11, 3, 0}},
                                   {{13, 5, 4, 12}}, {{14, 6, 5, 13}}, {{7, 6, 14, 15}}, {{4, 7, 15, 12}}});
  ASSERT_TRUE(WellFormed(O(slab)));
  UpdateProjections();
  // The hole picked at the hole level, by a click on its rim.
  Point edge = Local({10, 5, 4});
  PickEntityAtPoint(kSeamSlot, kPickHole, &edge, 0);
  ASSERT_GE(W().pickList->last, 1) << "the hole with its rim and lining";
  bool hole = false;
  for (std::int16_t i = 0; i <= W().pickList->last; ++i) hole = hole || W().pickList->entries[i].kind == kPickHole;
  ASSERT_TRUE(hole);
  SetPort(W().window);
  InvalidateViewRect(W().redrawBuffer, &W().drawingRect);
  Pump();
  // The slab's rows are left out: the hole being carried is drawn over them.
  int top = 1 << 30, bottom = -(1 << 30);
  for (const ModelPoint& p : {ModelPoint{0, 0, 0}, ModelPoint{0, 20, 0}, ModelPoint{20, 20, 0}, ModelPoint{20, 0, 0},
                              ModelPoint{0, 0, 4}, ModelPoint{0, 20, 4}, ModelPoint{20, 20, 4}, ModelPoint{20, 0, 4}}) {
    const Point l = Local(p);
    top = std::min<int>(top, l.v - 6), bottom = std::max<int>(bottom, l.v + 7);
  }
  const std::vector<std::uint32_t> before = Background(top, bottom);
  std::vector<std::uint32_t> during;
  gActiveToolId = 290;  // Move
  const Point corner = Local({5, 5, 4});
  const win32::POINT at = ScreenPoint(W().window, corner);
  // The window drawn afresh while the tool waits, as after a view change.
  RunStepsWhileToolWaits({[] {
                            MarkWindowRedraw(kSeamSlot);
                            W().recomputeDisplay = 1;
                            SetPort(W().window);
                            InvalidateViewRect(W().redrawBuffer, &W().drawingRect);
                          },
                          [&] {
                            during = Background(top, bottom);
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [&] {
                           host::headless::AdvanceClock(2000);
                           host::headless::Click(at.x, at.y);
                           Pump();
                         });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_EQ(W().activePlane, 3);
  ASSERT_EQ(before.size(), during.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != during[i];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace apptest
