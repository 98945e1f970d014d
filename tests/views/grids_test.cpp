// Reference-plane grids: line families, major lines at whole spacings, dots, the grid
// filling a standard view with its axis labels at the border, and the grids that are
// not drawn. Golden images in tests/data/views/.
#include <cstring>

#include "tests/views/views_fixture.h"
#include "toolbox/shapes.h"
#include "views/feedback.h"
#include "views/grids.h"
#include "views/planes.h"

namespace viewstest {
namespace {

class Grids : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    WindowRecord& w = window();
    for (int i = 0; i < 3; ++i) w.gridModule[i] = 1, w.gridDivisions[i] = 2;
    w.viewWords[kAxisFlagsWord] = kShowGrid;
    w.activePlane = 0;
    w.standardView = -1;
    for (std::int16_t& flag : w.planeDisplay) flag = 0;
    w.planeDisplay[0] = 1;
    for (int i = 0; i < 3; ++i) w.viewAngles[i] = 0;  // looking down on the XY plane
    FitViewRect(kSlot, -1, -1, 11, 11);
    BuildViewMatrices(&w);
    UpdateViewScale(&w);
    SetExtents(0, 10);
    SetPort(w.window);
  }
  static void SetExtents(double lo, double hi) {
    const double e[6] = {lo, lo, 0, hi, hi, 0};
    std::memcpy(window().planes[0].gridExtents, e, sizeof e);
    std::memcpy(window().planes[0].workingGridExtents, e, sizeof e);
  }
  static void Draw(std::int16_t style) {
    EraseRect(&window().drawingRect);
    DrawPlaneGrid(kSlot, 0, style, 1);
  }
};

TEST_F(Grids, LinesFromZeroToTenAreMajorAtTheIntegers) {
  GridLineFamily columns{};
  ASSERT_TRUE(SetUpGridLines(kSlot, &window().planes[0], 1, 0, &columns));
  EXPECT_EQ(columns.count, 21);
  EXPECT_EQ(columns.subdivisions, 2);
  EXPECT_EQ(columns.counter, 2) << "the first line is major";
  EXPECT_DOUBLE_EQ(columns.step.x, 0.5);
  Draw(1);
  ExpectGolden("grid_lines");
  Draw(2);
  ExpectGolden("grid_dots");
}

TEST_F(Grids, FromMinusThreeTheFirstLineIsMajorToo) {
  SetExtents(-3, 3);
  FitViewRect(kSlot, -4, -4, 4, 4);
  BuildViewMatrices(&window());
  UpdateViewScale(&window());
  GridLineFamily rows{};
  ASSERT_TRUE(SetUpGridLines(kSlot, &window().planes[0], 0, 1, &rows));
  EXPECT_EQ(rows.count, 13);
  EXPECT_EQ(rows.counter, 2);
  Draw(1);
  ExpectGolden("grid_offset");
}

TEST_F(Grids, AStandardViewFillsTheDrawingAreaWithItsLabelsInsideTheBorder) {
  WindowRecord& w = window();
  w.standardView = 0;
  w.viewWords[kAxisFlagsWord] = kShowGrid | kShowWorldAxes | kShowPlaneAxes;
  for (int axis = 0; axis < 3; ++axis) {
    w.worldAxes[axis].worldStart = w.worldAxes[axis].worldEnd = ModelPoint{0, 0, 0};
    (&w.worldAxes[axis].worldStart.x)[axis] = -4;
    (&w.worldAxes[axis].worldEnd.x)[axis] = 4;
  }
  BuildViewMatrices(&w);
  EraseRect(&w.drawingRect);
  DrawWindowBackground(kSlot);
  // The grid reaches past every side of the drawing area, rounded to whole steps.
  const double* e = w.planes[0].workingGridExtents;
  ModelPoint lo{e[0], e[1], 0}, hi{e[3], e[4], 0};
  Point a{}, b{};
  WorldToWindowPoint(kSlot, &lo, &a);
  WorldToWindowPoint(kSlot, &hi, &b);
  EXPECT_LE(a.h, w.drawingRect.left);
  EXPECT_GE(b.h, w.drawingRect.right);
  EXPECT_GE(a.v, w.drawingRect.bottom);
  EXPECT_LE(b.v, w.drawingRect.top);
  EXPECT_DOUBLE_EQ(e[0] / 0.5, std::round(e[0] / 0.5));
  ExpectGolden("grid_top");
}

TEST_F(Grids, TooManyLinesBecomeTwoAndABadSpacingDrawsNothing) {
  const double e[6] = {0, 0, 0, 10, 8191 * 0.5 + 0.5, 0};
  std::memcpy(window().planes[0].workingGridExtents, e, sizeof e);
  GridLineFamily rows{};
  ASSERT_TRUE(SetUpGridLines(kSlot, &window().planes[0], 0, 1, &rows));
  EXPECT_EQ(rows.count, 2) << "8192 lines";
  EXPECT_EQ(rows.counter, 0);

  const std::vector<std::uint32_t> clean = [] {
    EraseRect(&window().drawingRect);
    return WindowPixels();
  }();
  for (double spacing : {0.0, -1.0, std::nan("")}) {
    window().gridModule[0] = window().gridModule[1] = spacing;
    EXPECT_FALSE(SetUpGridLines(kSlot, &window().planes[0], 0, 1, &rows)) << spacing;
    Draw(1);
    EXPECT_EQ(WindowPixels(), clean) << spacing;
  }
  window().gridModule[0] = window().gridModule[1] = 1;
  window().gridDivisions[1] = 0.4;  // rounds to 0
  EXPECT_FALSE(SetUpGridLines(kSlot, &window().planes[0], 0, 1, &rows));
}

// On a 1-bit screen every grid line, major or minor, is drawn through the grey pattern:
// the major lines look as the minor ones do.
TEST_F(Grids, OnAOneBitScreenMajorAndMinorLinesAreGrey) {
  window().screenDepth = 1;
  Draw(1);
  const std::vector<std::uint32_t> pixels = WindowPixels();
  const std::uint32_t paper = pixels[0];
  // The colours down the line at x between y = 2 and 8 (no crossing lines there but at
  // whole and half steps, which are skipped).
  auto lineColours = [&](double x) {
    std::vector<std::uint32_t> out;
    for (double y = 2.25; y < 8; y += 0.5) {
      ModelPoint at{x, y, 0};
      Point p{};
      WorldToWindowPoint(kSlot, &at, &p);
      out.push_back(pixels[static_cast<std::size_t>(p.v * kWidth + p.h)]);
    }
    return out;
  };
  const std::vector<std::uint32_t> minor = lineColours(0.5);
  ASSERT_NE(minor.front(), paper);
  for (double x : {0.0, 5.0, 10.0, 4.5}) EXPECT_EQ(lineColours(x), minor) << "the line at " << x;
}

}  // namespace
}  // namespace viewstest
