// Swatch grids and dashed lines: the colour grid's layout by colour mode and its
// shrinking to fit, the style grid, and the dash runs of each line type.
#include <gtest/gtest.h>

#include <vector>

#include "ui/palettewindows.h"
#include "ui/popups.h"

namespace {

using DashRuns = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The extended palette's grid follows the Colors palette: a palette table of its own,
// not yet laid out, whatever an earlier test left.
class SwatchGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gFloatingPalettes;
    gFloatingPalettes = palettes_.data();
  }
  void TearDown() override { gFloatingPalettes = saved_; }
  std::vector<FloatingPalette> palettes_ = std::vector<FloatingPalette>(kFloatingPaletteCount);
  FloatingPalette* saved_ = nullptr;
};

TEST_F(SwatchGrids, ColourModesLayOutTheirOwnColumns) {
  const Rect box{10, 10, 40, 30}, screen{0, 0, 1024, 768};
  const struct {
    std::int16_t mode, columns, rows;
  } cases[] = {{4, 2, 2}, {8, 4, 2}, {16, 8, 2}, {30, 10, 3}, {240, 16, 15}, {12, 12, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    const SwatchGridLayout g = LayoutColorSwatchGrid(c.mode, 240, box, screen);
    EXPECT_EQ(g.columns, c.columns) << c.mode;
    EXPECT_EQ(g.rows, c.rows) << c.mode;
    EXPECT_EQ(g.size, 20) << c.mode;
    EXPECT_EQ(g.grid.left, 39);
    EXPECT_EQ(g.grid.right - g.grid.left, c.columns * 20 + 3);
  }
}

TEST_F(SwatchGrids, TheExtendedPaletteTakesTheColorsPalettesColumns) {
  palettes_[kColorsPalette].contentIndex = 12 + 10 * 256;
  const SwatchGridLayout g = LayoutColorSwatchGrid(240, 240, Rect{10, 10, 40, 30}, Rect{0, 0, 800, 600});
  EXPECT_EQ(g.columns, 12);
  EXPECT_EQ(g.rows, 20);
  EXPECT_EQ(g.size, 20);
}

TEST_F(SwatchGrids, TheExtendedPaletteShrinksToFitOrGivesUp) {
  const Rect box{10, 10, 40, 30};
  const Rect small{0, 0, 250, 260};
  const SwatchGridLayout g = LayoutColorSwatchGrid(240, 240, box, small);
  ASSERT_GT(g.size, 0);
  EXPECT_LT(g.size, 20);
  EXPECT_LE(g.grid.right, small.right - 8);
  EXPECT_LE(g.grid.bottom, small.bottom - 8);
  EXPECT_GE(g.columns * g.rows, 240);
  // No cell size fits: the caller keeps the current colour.
  EXPECT_EQ(LayoutColorSwatchGrid(240, 240, box, Rect{0, 0, 45, 40}).size, 0);

  const SwatchGridLayout styles = LayoutStyleSwatchGrid(16, box, Rect{0, 0, 200, 400});
  EXPECT_EQ(styles.columns, (200 - 15 - 19 - 39) / 36);
  EXPECT_EQ(styles.grid.bottom - styles.grid.top, styles.rows * 36 + 6);
  EXPECT_EQ(LayoutStyleSwatchGrid(3, box, Rect{0, 0, 50, 50}).columns, 1);
}

TEST(DashedLines, RunsOfEachKind) {
  EXPECT_EQ(DashedLineRuns(2, 100), (DashRuns{{0, 6}, {10, 20}, {24, 34}, {38, 48}, {52, 62}, {66, 76}, {80, 90},
                                              {94, 100}}));
  EXPECT_EQ(DashedLineRuns(4, 30), (DashRuns{{0, 6}, {12, 18}, {24, 30}}));  // n reduced once
  EXPECT_EQ(DashedLineRuns(3, 24), (DashRuns{{0, 10}, {15, 24}}));  // 9.5 pixels each, rounded
  EXPECT_EQ(DashedLineRuns(2, 10), (DashRuns{{0, 3}, {7, 10}}));
  EXPECT_EQ(DashedLineRuns(2, 5), (DashRuns{{0, 5}}));  // too short for a gap: solid
  EXPECT_EQ(DashedLineRuns(0, 42), (DashRuns{{0, 42}}));
  EXPECT_TRUE(DashedLineRuns(2, 0.4).empty());
  EXPECT_EQ(DashedLineRuns(9, 21), (DashRuns{{0, 4}, {7, 14}, {18, 21}}));
}

}  // namespace
