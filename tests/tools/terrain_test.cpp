// The Terrain Model tool: picking the site, preparing the contours, and the
// stepped, triangulated and mesh landforms.
#include "tests/tools/tools_fixture.h"
#include "shell/tooldispatch.h"
#include "solids/worktables.h"
#include "tools/edit/objectcopy.h"
#include "tools/generate/contours.h"
#include "tools/generate/contourterrain.h"
#include "tools/generate/generationtools.h"
#include "tools/generate/meshterrain.h"
#include "tools/generate/terrain.h"
#include "tools/options/inputdialogs.h"

namespace {

class TerrainTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gTerrainModelType = 2;
    gTerrainContourHeights = 0;
    gTerrainHeights[0] = 12, gTerrainHeights[1] = 48, gTerrainHeights[2] = 48;
    gTerrainSmoothContours = 0;
    gTerrainPrecheck = 0;
    gTerrainInterpolation = 2;
    gTerrainTriangulateFlat = 0;
    gMeshDimensions[0] = gMeshDimensions[1] = gMeshDimensions[2] = 25;
    gMeshAxes[0] = gMeshAxes[1] = 1, gMeshAxes[2] = 0;
    gMeshAlignment = 0;
    gMeshTriangulate = 0;
  }

  // The 200 x 200 site at z = 0, clockwise from above.
  static std::int32_t Site() {
    return DrawShape({{0, 0, 0}, {0, 200, 0}, {200, 200, 0}, {200, 0, 0}}, true);
  }
  // An open contour across the site along y = at, drawn at height z.
  static std::int32_t Across(double at, double z) { return DrawShape({{-20, at, z}, {220, at, z}}, false); }
  // A closed square loop of half size r around (cx, cy) at height z.
  static std::int32_t Loop(double cx, double cy, double r, double z) {
    return DrawShape({{cx - r, cy - r, z}, {cx - r, cy + r, z}, {cx + r, cy + r, z}, {cx + r, cy - r, z}}, true);
  }

  static std::vector<std::int32_t> LiveObjects() {
    std::vector<std::int32_t> live;
    for (std::int32_t i = 0; i <= lastObject(); ++i)
      if (object(i).lastFace >= 0) live.push_back(i);
    return live;
  }
  // A top view of the region around the site.
  static void ViewSite() {
    WindowRecord& w = window();
    const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
    w.viewRect[0] = -460, w.viewRect[2] = 280;
    w.viewRect[1] = -370 * aspect, w.viewRect[3] = 370 * aspect;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
  }
  // Runs the tool on prepicked contours (in pick order), clicking the site at
  // the point given (its object, or with pick level 3 its face).
  static std::int16_t Run(const std::vector<std::int32_t>& contours, ModelPoint at, std::int16_t level = 4) {
    ViewSite();
    for (std::int32_t c : contours) Prepick(kPickObject, c, -1);
    const Point click = Pixel(at);
    gCurrentPickLevel = level;
    const std::int16_t made = GenerateTerrainModel(kSlot, click.h, click.v);
    gCurrentPickLevel = 4;
    return made;
  }
  static void MoveObject(std::int32_t index, double dx, double dy) {
    ObjectRecord& o = object(index);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) o.points[p].x += dx, o.points[p].y += dy;
  }
  // The height of the block's top at plan point (x, y): the highest point there.
  static double TopAt(const ObjectRecord& o, double x, double y) {
    double top = -1e9;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p)
      if (std::fabs(o.points[p].x - x) < 1e-6 && std::fabs(o.points[p].y - y) < 1e-6) top = std::max(top, o.points[p].z);
    return top;
  }
};

TEST_F(TerrainTest, PickingRefusesWhatCannotBeASite) {
  const std::int32_t contour = Across(100, 30);
  const std::int32_t box = BuildBox(50);
  DrawShape({{0, 0, 0}, {0, 200, 0}, {200, 200, 0}}, false);
  // A face of a box with one edge freed.
  const std::int32_t broken = BuildBox(50);
  object(broken).segments[0].mate = -1;
  const std::int32_t bent = DrawShape({{0, 0, 0}, {0, 200, 0}, {200, 200, 40}, {200, 0, 0}}, true);
  struct Case {
    ModelPoint click;
    std::int16_t level;
    int message;
  } cases[] = {
      {{-440, 25, 50}, 4, 139003},
      {{0, 150, 0}, 4, 139004},
      {{-345, 25, 50}, 3, 139002},
      {{0, -150, 0}, 4, 139011},
  };
  MoveObject(box, -440, 0), MoveObject(broken, -370, 0), MoveObject(bent, 0, -250);
  const std::vector<std::int32_t> before = LiveObjects();
  for (const Case& c : cases) {
    RecordedErrors().clear();
    EXPECT_EQ(Run({contour}, c.click, c.level), 0);
    EXPECT_EQ(Errors(), std::vector<int>{c.message});
    EXPECT_EQ(picks()->last, -1);
    EXPECT_EQ(LiveObjects(), before) << "working copies are gone";
  }
  // A single pick is not enough.
  RecordedErrors().clear();
  Prepick(kPickObject, contour, -1);
  EXPECT_EQ(GenerateTerrainModel(kSlot, Nowhere().h, Nowhere().v), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139001});
}

TEST_F(TerrainTest, MeshModelOnASurfaceSite) {
  const std::int32_t site = Site();
  const std::int32_t c10 = Across(50, 10), c30 = Across(100, 30), c50 = Across(150, 50);
  const std::int32_t newestBefore = *window().journalNewest;
  gTerrainHeights[0] = 0.5;
  ASSERT_EQ(Run({c50, c10, c30}, {0, 100, 0}), 1) << ::testing::PrintToString(Errors());
  EXPECT_TRUE(Errors().empty());
  std::vector<std::int32_t> live = LiveObjects();
  ASSERT_EQ(live.size(), 5u) << "the working objects are gone";
  const std::int32_t block = live.back();
  EXPECT_GT(block, c50);
  const ObjectRecord& b = object(block);
  EXPECT_TRUE(AllMated(b));
  // Heights are the drawn ones less the site height, raised again by it.
  EXPECT_NEAR(TopAt(b, 100, 50), 10, 1e-6);
  EXPECT_NEAR(TopAt(b, 100, 100), 30, 1e-6);
  EXPECT_NEAR(TopAt(b, 100, 150), 50, 1e-6);
  EXPECT_NEAR(TopAt(b, 100, 75), 20, 1e-6) << "between 10 and 30 on both grid lines";
  EXPECT_NEAR(TopAt(b, 0, 75), 20, 1e-6) << "the boundary between two crossings";
  EXPECT_EQ(picks()->last, -1);
  // One step: Undo removes the block.
  UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 0);
  EXPECT_EQ(*window().journalNewest, newestBefore);
  EXPECT_EQ(LiveObjects(), (std::vector<std::int32_t>{site, c10, c30, c50}));
}

}  // namespace
