// Quick Paint drawn again and again on a window whose objects cross its edges, as a
// user redraws: the outlines clipped at each drawing go back to the allocator that
// gave them, so the heap grows no more over ten drawings than it does when nothing
// needs clipping.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/win32/memory.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

class QuickPaintRoad : public SessionTest {
 protected:
  // The block records ten drawings leave behind.
  static win32::SIZE_T BlocksLeftByTenDrawings() {
    for (int k = 0; k < 2; ++k) CtrlKey('T');
    const win32::SIZE_T before = win32::GlobalBlockCountForTesting();
    for (int k = 0; k < 10; ++k) CtrlKey('T');
    return win32::GlobalBlockCountForTesting() - before;
  }
  // The drawing area's pixels clear of the palettes, row by row.
  std::vector<std::uint32_t> DrawingPixels() const {
    const Rect& d = W().drawingRect;
    const win32::POINT topLeft = ScreenPoint(W().window, Point{d.left, d.top});
    const win32::POINT bottomRight = ScreenPoint(W().window, Point{d.right, static_cast<std::int16_t>(d.bottom - 20)});
    const std::vector<win32::RECT> covers = ShownPaletteRects();
    std::vector<std::uint32_t> out;
    for (int y = topLeft.y; y < bottomRight.y; ++y)
      for (int x = topLeft.x; x < bottomRight.x; ++x) {
        bool covered = false;
        for (const win32::RECT& r : covers) covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        out.push_back(covered ? 0 : host::headless::Pixel(x, y) & 0xFFFFFF);
      }
    return out;
  }
};

TEST_F(QuickPaintRoad, ClippedOutlinesLeaveNoBlockBehind) {
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  // Both sorts: the plain one and "Better", which clips the outlines again to order them.
  for (const int sort : {8, 9}) {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {10})); },  // Display Options...
               {{5021, 6}, {5065, sort}, {5065, 1}, {5021, 1}});
    const win32::SIZE_T inside = BlocksLeftByTenDrawings();
    TypeInput({"-50000,-50000,20", "50000,50000,20", "10"});  // far wider than the window every way
    ASSERT_EQ(W().displayMode, 4);
    EXPECT_EQ(BlocksLeftByTenDrawings(), inside) << "sort item " << sort;
    CtrlKey('Z');
  }
}

// A floor slab inside a closed box is hidden by the box's walls whichever sort paints
// them: the picture is the box's alone, though the slab's near faces lie nearer than
// the walls' far corners.
TEST_F(QuickPaintRoad, ASlabInsideABoxIsHiddenByItsWalls) {
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"-20',0,0", "0,30',0", "10'"});
  const std::int32_t objects = *W().project.lastObject;
  constexpr int kNormal = 8, kBetter = 9;
  auto paint = [&](int sort) {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {10})); },  // Display Options...
               {{5021, 6}, {5065, sort}, {5065, 1}, {5021, 1}});
    CtrlKey('T');
    EXPECT_EQ(W().displayMode, 4);
    return DrawingPixels();
  };
  std::map<int, std::vector<std::uint32_t>> box;
  for (const int sort : {kNormal, kBetter}) box[sort] = paint(sort);
  std::map<std::uint32_t, long> counts;
  for (const std::uint32_t p : box[kNormal]) ++counts[p];
  const std::uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  const auto painted =
      std::count_if(box[kNormal].begin(), box[kNormal].end(), [&](std::uint32_t p) { return p != background && p != 0; });
  ASSERT_GT(painted, static_cast<long>(box[kNormal].size() / 20)) << "the box fills part of the window";
  TypeInput({"-19',1',3'", "-1',29',3'", "1'"});
  ASSERT_GT(*W().project.lastObject, objects) << "the slab";
  for (const int sort : {kNormal, kBetter}) {
    SCOPED_TRACE(sort == kNormal ? "Normal" : "Better");
    const std::vector<std::uint32_t> both = paint(sort);
    ASSERT_EQ(both.size(), box[sort].size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < both.size(); ++i) differing += box[sort][i] != both[i];
    EXPECT_EQ(differing, 0u) << "pixels of the slab painted over the walls";
  }
}

}  // namespace
}  // namespace apptest
