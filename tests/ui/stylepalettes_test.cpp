// Style and light palettes: the grid layout with its guards, scrolling a position into
// view, the light flag columns with and without Option, and the default light.
#include <gtest/gtest.h>

#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/lightlist.h"
#include "shell/mainloop.h"
#include "ui/stylepalettes.h"

namespace {

// The last argument is the last index, not a count: 0 to 16 makes 17 cells, hence the 16 + 1 in
// the scroll range below. Cells are 68 wide in mode 1 and 36 wide in mode 2.
TEST(GridPalettes, LayoutCountsColumnsRowsAndScrollRange) {
  EXPECT_EQ(ComputeGridPaletteLayout(160, 200, 1, 0, 16).columns, 2);
  // Four columns would take 36 * 4 + 21 = 165, as the snapped size below shows, which is more than
  // 160, so three fit.
  EXPECT_EQ(ComputeGridPaletteLayout(160, 200, 2, 0, 16).columns, 3);
  const GridPaletteLayout small = ComputeGridPaletteLayout(160, 27 + 36 * 2, 2, 0, 16);
  EXPECT_EQ(small.rows, 2);
  EXPECT_EQ(small.scrollRange, 4);  // ceil((16 + 1 - 6) / 3)
  // Six rows of three columns hold 18 cells, enough for all 17, so nothing is left to scroll.
  EXPECT_EQ(ComputeGridPaletteLayout(160, 27 + 36 * 6, 2, 0, 16).scrollRange, 0);
  // A palette too small for one cell still lays out one column and one row.
  const GridPaletteLayout tiny = ComputeGridPaletteLayout(10, 10, 1, 0, 16);
  EXPECT_EQ(tiny.columns, 1);
  EXPECT_EQ(tiny.rows, 1);
  EXPECT_EQ(tiny.scrollRange, 16);
  // One row in view out of 40001 would need a range of 40000, more than the 32767 a signed 16-bit
  // value holds; 0 is expected instead.
  EXPECT_EQ(ComputeGridPaletteLayout(10, 10, 0, 0, 40000).scrollRange, 0);

  const GridPaletteLayout grid{3, 2, 4};
  // The value moves no further than needed. With 3 columns and 2 visible rows, position 13 is in
  // row 13 / 3 = 4, and 4 - 2 + 1 = 3 makes that the lower row. Position 1 is in row 0, above a
  // view starting at row 3, so the view goes back to 0.
  EXPECT_EQ(ScrollValueForPosition(4, grid, 0), 0);   // row 1 shows
  EXPECT_EQ(ScrollValueForPosition(13, grid, 0), 3);  // row 4: last visible
  EXPECT_EQ(ScrollValueForPosition(1, grid, 3), 0);
  EXPECT_EQ(ScrollValueForPosition(5, GridPaletteLayout{0, 0, 0}, 0), 5);  // no division by zero

  Rect r{0, 0, 0, 0};
  SizeGridPalette(&r, 1, 0, &gStylePaletteMinimum);
  EXPECT_EQ(r.right, 2 * 68 + 19);
  EXPECT_EQ(r.bottom, 80 + 31);
  r = Rect{0, 0, 180, 150};
  // 180 less 21 holds four cells of 36 and 150 less 33 holds three, so the palette shrinks to 165
  // by 141.
  SnapGridPaletteSize(&r, 0, 2, &gStylePaletteMinimum);
  EXPECT_EQ(r.right, 36 * 4 + 21);
  EXPECT_EQ(r.bottom, 36 * 3 + 33);
  r = Rect{0, 0, 20, 20};
  // A size below the minimum grows: the list mode gets 122 across and four rows of 12.
  SnapGridPaletteSize(&r, 0, 0, &gStylePaletteMinimum);
  EXPECT_EQ(r.right, 122);
  EXPECT_EQ(r.bottom, 29 + 12 * 4);
}

TEST(GridPalettes, StyleHitsByModeAndNothingRightOfTheLastColumn) {
  const Rect r{0, 0, 160, 300};
  const GridPaletteLayout large = ComputeGridPaletteLayout(160, 300, 1, 0, 16);
  std::int16_t column = -1;
  // Column (82 - 4) / 68 = 1 and row (101 - 16) / 80 = 1, so the index is 1 * 2 + 1 = 3.
  EXPECT_EQ(StylePaletteHit(r, Point{4 + 68 + 10, 16 + 80 + 5}, 1, large, 0, 16, &column), 3);
  EXPECT_EQ(column, 1);
  // Without the check on the column, this point would count as index 2, the first cell of the next
  // row.
  EXPECT_EQ(StylePaletteHit(r, Point{4 + 2 * 68 + 5, 20}, 1, large, 0, 16, &column), -1);
  EXPECT_EQ(column, 2);  // still reported
  // Row 2 scrolled by 7 gives (2 + 7) * 2 = 18, beyond the last index 16.
  EXPECT_EQ(StylePaletteHit(r, Point{20, 16 + 80 * 2 + 5}, 1, large, 7, 16, &column), -1);  // past the end
  const GridPaletteLayout list = ComputeGridPaletteLayout(160, 300, 0, 0, 16);
  // List rows start at 12 and are 12 high: row 3 plus a scroll of 2 gives 5.
  EXPECT_EQ(StylePaletteHit(r, Point{30, 12 + 12 * 3 + 2}, 0, list, 2, 16, &column), 5);
  const GridPaletteLayout small = ComputeGridPaletteLayout(160, 300, 2, 0, 16);
  EXPECT_EQ(StylePaletteHit(r, Point{4 + 36 * 2 + 1, 16 + 36 + 1}, 2, small, 0, 16, &column), 5);
}

// Three lights with the first one current and also the sun. The third is a point light, so that a
// test can try a light that may not become the sun.
class LightColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NewLightList(&lights), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(AddLightRecord(lights, nullptr), i);
    LightAt(lights, 2)->type = kPointLight;
    lights->currentItem = 0;
  }
  void TearDown() override { DisposeLightList(&lights); }
  std::uint32_t Flags(std::int16_t i) { return LightAt(lights, i)->flags; }
  NamedList* lights = nullptr;
  std::int16_t sun = 0;
};

TEST_F(LightColumns, RowClicksCycleAndToggle) {
  // Both bits are cleared first, so that the clicks run the full cycle: hidden, visible, visible
  // and ghosted, hidden again.
  LightAt(lights, 1)->flags &= ~(kLightVisible | kLightGhosted);
  const std::uint32_t vis = kLightVisible | kLightGhosted;
  ApplyLightColumnClick(lights, &sun, 1, 3, false);
  EXPECT_EQ(Flags(1) & vis, kLightVisible);
  ApplyLightColumnClick(lights, &sun, 1, 3, false);
  EXPECT_EQ(Flags(1) & vis, vis);
  ApplyLightColumnClick(lights, &sun, 1, 3, false);
  EXPECT_EQ(Flags(1) & vis, 0u);
  const std::uint32_t before = Flags(1);
  ApplyLightColumnClick(lights, &sun, 1, 4, false);
  EXPECT_EQ(Flags(1), before ^ kLightLocked);
  EXPECT_EQ(ApplyLightColumnClick(lights, &sun, 1, 0, false), 0);

  // Only distant lights become the sun; Shift defers the redraw.
  gPendingRedraw = 0;
  ApplyLightColumnClick(lights, &sun, 2, 1, true);
  EXPECT_EQ(sun, 0);
  ApplyLightColumnClick(lights, &sun, 1, 1, true);
  EXPECT_EQ(sun, 1);
  EXPECT_EQ(gPendingRedraw & 1, 1);
  // This global outlives the fixture, so no pending redraw is left for later tests.
  gPendingRedraw = 0;
}

// Lights 1 and 2 are set to disagree about the lock, so the lights are mixed however light 0
// starts. Their other flags differ too, which would reveal one light's flags being copied whole to
// another.
TEST_F(LightColumns, OptionHeaderClickLocksAllThatDisagreeKeepingOtherFlags) {
  LightAt(lights, 1)->flags |= kLightLocked | kLightShadows;
  LightAt(lights, 2)->flags &= ~kLightLocked;
  LightAt(lights, 2)->flags |= kLightShining;
  const std::uint32_t other1 = Flags(1) & ~kLightLocked, other2 = Flags(2) & ~kLightLocked;
  ApplyLightHeaderClick(lights, &sun, 4, true);
  for (std::int16_t i = 0; i < 3; ++i) EXPECT_TRUE(Flags(i) & kLightLocked) << i;
  EXPECT_EQ(Flags(1) & ~kLightLocked, other1);
  EXPECT_EQ(Flags(2) & ~kLightLocked, other2);
  // Now they agree: the same click toggles them all off.
  ApplyLightHeaderClick(lights, &sun, 4, true);
  for (std::int16_t i = 0; i < 3; ++i) EXPECT_FALSE(Flags(i) & kLightLocked) << i;
  // Column 3 leaves the current light alone.
  const std::uint32_t current = Flags(0);
  ApplyLightHeaderClick(lights, &sun, 3, true);
  EXPECT_EQ(Flags(0), current);
}

TEST(DefaultLights, OneDistantSunAtItsPlace) {
  MakeDefaultLights();
  ASSERT_NE(gDefaultLightList, nullptr);
  EXPECT_EQ(CountNamedItems(gDefaultLightList), 1);
  ASSERT_GE(gDefaultLightSettings.sunLight, 0);
  const LightRecord* l = LightAt(gDefaultLightList, gDefaultLightSettings.sunLight);
  // EXPECT_EQ takes its arguments by reference, so the field is copied to a local rather than
  // referred to inside the packed record.
  const std::int16_t type = l->type;
  EXPECT_EQ(type, kDistantLight);
  // The record is packed: read its doubles by value.
  const double where[5] = {l->location[0], l->location[1], l->location[2], l->centreOfInterest[0],
                           l->centreOfInterest[1]};
  EXPECT_EQ(where[0], 472);
  EXPECT_EQ(where[1], -204);
  EXPECT_EQ(where[2], 300);
  EXPECT_EQ(where[3], 64);
  EXPECT_EQ(where[4], -32);
  EXPECT_EQ(LightListColumn(5, 0, 120), 1);
  EXPECT_EQ(LightListColumn(60, 0, 120), 2);
  EXPECT_EQ(LightListColumn(75, 0, 120), 3);
  EXPECT_EQ(LightListColumn(100, 0, 120), 5);
  EXPECT_EQ(LightListColumn(110, 0, 120), 0);
  DisposeLightList(&gDefaultLightList);

  // Clearing the lowest bit turns 121 into 120, so both widths expect the row to end at 119 and
  // the icons at 74, 86 and 98.
  for (const std::int32_t right : {120, 121}) {  // an odd right edge draws one less
    const Rect list{0, 0, right, 100};
    const Rect kind = LightCellRect(list, 1, 1), row = LightCellRect(list, 1, -1);
    EXPECT_EQ(kind.top, 36);
    EXPECT_EQ(kind.right, 12);
    EXPECT_EQ(row.right, (right & ~1) - 1);
    EXPECT_EQ(LightCellRect(list, 7, 1).right, 0);  // below the list
    // Each flag cell holds the icon drawn in it and every pixel a click there hits.
    const std::int32_t icons[] = {(right & ~1) - 46, (right & ~1) - 34, (right & ~1) - 22};
    for (std::int16_t column = 3; column <= 5; ++column) {
      const Rect cell = LightCellRect(list, 1, column);
      const std::int32_t icon = icons[column - 3];
      EXPECT_LE(cell.left, icon - 5) << right << " " << column;
      EXPECT_GE(cell.right, icon + 5) << right << " " << column;
      // Trying each x ties the two functions together: a change to the hit ranges in
      // LightListColumn must keep them within the cells of LightCellRect, whose right edge is
      // exclusive.
      for (std::int32_t x = 0; x < right; ++x) {
        if (LightListColumn(x, 0, right) == column) {
          EXPECT_TRUE(x >= cell.left && x < cell.right) << right << " " << x;
        }
      }
    }
  }
}

}  // namespace
