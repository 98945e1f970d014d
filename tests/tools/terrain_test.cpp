// The Terrain Model tool: picking the site, preparing the contours, and the
// stepped, triangulated and mesh landforms.
#include "base/busy.h"
#include "model/contours.h"
#include "model/matelinks.h"
#include "shell/tooldispatch.h"
#include "solids/worktables.h"
#include "tests/tools/tools_fixture.h"
#include "tools/edit/objectcopy.h"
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

  // An open line through the points as they are, unchecked.
  static std::int32_t OpenLine(const std::vector<ModelPoint>& points) {
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < points.size(); ++i) indices.push_back(static_cast<std::int32_t>(i));
    const std::int32_t index = BuildObject(points, {indices});
    ObjectRecord& o = object(index);
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
    return index;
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
  // Through the dispatcher's entry the answer is whether a new object stands.
  static std::int16_t Run(const std::vector<std::int32_t>& contours, ModelPoint at, std::int16_t level = 4,
                          bool dispatcher = false) {
    ViewSite();
    for (std::int32_t c : contours) Prepick(kPickObject, c, -1);
    const Point click = Pixel(at);
    gCurrentPickLevel = level;
    const std::size_t before = LiveObjects().size();
    std::int16_t made = 0;
    if (dispatcher) {
      DoTerrainModelTool(kSlot, click.h, click.v);
      made = LiveObjects().size() > before ? 1 : 0;
    } else {
      made = GenerateTerrainModel(kSlot, click.h, click.v);
    }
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
  ASSERT_EQ(Run({c50, c10, c30}, {0, 100, 0}, 4, true), 1) << ::testing::PrintToString(Errors());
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

// The heights of the block's upward faces, each face flat, in ascending order.
std::vector<double> TerraceHeights(const ObjectRecord& b) {
  std::vector<double> heights;
  for (std::int32_t f = 0; f <= b.lastFace; ++f) {
    const std::int32_t k = b.faces[f].firstOutline;
    if (k < 0 || OutlineOrientation(&b, k, 1) <= 0) continue;
    const std::int32_t s = b.outlines[k].firstSegment;
    const double z = b.points[b.segments[s].startPoint].z;
    bool flat = true;
    ForEachOutlineSegment(b, k, [&](std::int32_t t) { return flat = std::fabs(b.points[b.segments[t].startPoint].z - z) < 1e-6; });
    EXPECT_TRUE(flat) << "face " << f;
    if (std::find_if(heights.begin(), heights.end(), [&](double h) { return std::fabs(h - z) < 1e-6; }) == heights.end())
      heights.push_back(z);
  }
  std::sort(heights.begin(), heights.end());
  return heights;
}

TEST_F(TerrainTest, SteppedModelGivesATerracePerRegion) {
  Site();
  const std::int32_t c10 = Across(50, 10), c30 = Across(100, 30), c50 = Across(150, 50);
  const std::int32_t loop = Loop(100, 175, 10, 60);
  const std::int32_t outside = Across(300, 70);
  gTerrainModelType = 1;
  gTerrainContourHeights = 1;
  ASSERT_EQ(Run({c10, c30, c50, loop, outside}, {0, 25, 0}), 1) << ::testing::PrintToString(Errors());
  const ObjectRecord& b = object(LiveObjects().back());
  EXPECT_TRUE(AllMated(b));
  // Levels 48 apart in pick order, all raised by the site height of 12; the
  // contour outside the site adds nothing. Below the first contour the
  // region lies at the height below 48, the site's own.
  EXPECT_EQ(TerraceHeights(b), (std::vector<double>{12, 60, 108, 156, 204}));
  EXPECT_EQ(b.lastFace, 16);

  // One contour at 96 (the second level) and the site boundary bound a region: it stands at 48.
  const std::int32_t site2 = DrawShape({{0, 300, 0}, {0, 500, 0}, {200, 500, 0}, {200, 300, 0}}, true);
  const std::int32_t low = DrawShape({{-20, 350, 5}, {220, 350, 5}}, false);
  const std::int32_t high = DrawShape({{-20, 450, 5}, {0, 475, 5}, {220, 475, 5}}, false);
  gTerrainHeights[0] = 1;
  ASSERT_EQ(Run({low, high}, {0, 325, 0}), 1) << ::testing::PrintToString(Errors());
  (void)site2;
  const std::vector<double> heights = TerraceHeights(object(LiveObjects().back()));
  EXPECT_NE(std::find(heights.begin(), heights.end(), 49.0), heights.end());
}

TEST_F(TerrainTest, SteppedContoursMayEndAtCornersOfTheSite) {
  // A contour from corner to corner of the site, and one from a corner to the middle of
  // the far edge: each splits the site into two terraces joined by a wall.
  gTerrainModelType = 1;
  gTerrainContourHeights = 1;
  for (const std::vector<ModelPoint>& line : {std::vector<ModelPoint>{{-20, -20, 10}, {220, 220, 10}},
                                               std::vector<ModelPoint>{{-20, -10, 10}, {200, 100, 10}}}) {
    SCOPED_TRACE(line[1].y);
    Site();
    const std::int32_t contour = DrawShape(line, false);
    ASSERT_EQ(Run({contour}, {0, 25, 0}), 1) << ::testing::PrintToString(Errors());
    const ObjectRecord& b = object(LiveObjects().back());
    EXPECT_TRUE(AllMated(b));
    EXPECT_EQ(TerraceHeights(b), (std::vector<double>{12, 60}));
    RecordedErrors().clear();
  }
}

TEST_F(TerrainTest, ContourModelFailures) {
  const std::int32_t site = Site();
  const std::int32_t a = Loop(100, 100, 20, 10), b = Loop(100, 100, 40, 5);
  // A contour leaving and entering the site at one corner.
  const std::int32_t corner =
      OpenLine({{-10, -10, 20}, {0, 0, 20}, {50, 20, 20}, {20, 50, 20}, {0, 0, 20}, {-10, -5, 20}});
  const std::int32_t newestBefore = *window().journalNewest;
  const std::vector<std::int32_t> live = LiveObjects();
  struct Case {
    std::uint8_t type;
    std::vector<std::int32_t> contours;
    int message;
  } cases[] = {
      {0, {b, a}, 139017},  // closed loops alone give no boundary heights
      {1, {corner}, 139017},
      {0, {corner}, 139017},
  };
  for (const Case& c : cases) {
    RecordedErrors().clear();
    gTerrainModelType = c.type;
    EXPECT_EQ(Run(c.contours, {0, 100, 0}), 0);
    EXPECT_EQ(Errors(), std::vector<int>{c.message});
    EXPECT_EQ(LiveObjects(), live);
    EXPECT_EQ(*window().journalNewest, newestBefore) << "no step is left";
  }
  // The same loops make a stepped model.
  RecordedErrors().clear();
  gTerrainModelType = 1;
  gTerrainContourHeights = 1;
  EXPECT_EQ(Run({b, a}, {0, 100, 0}), 1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(TerraceHeights(object(LiveObjects().back())), (std::vector<double>{12, 60, 108}));
  (void)site;
}

TEST_F(TerrainTest, TriangulatedModelInterpolatesTheBoundary) {
  // A site with a vertex on its left side between the first two contours.
  const std::int32_t site = BuildObject({{0, 0, 0}, {0, 75, 0}, {0, 200, 0}, {200, 200, 0}, {200, 0, 0}}, {{0, 1, 2, 3, 4}});
  const std::int32_t c10 = Across(50, 10), c30 = Across(100, 30), c50 = Across(150, 50);
  const std::int32_t loop = Loop(100, 175, 10, 60);
  gTerrainModelType = 0;
  gTerrainHeights[0] = 0.5;
  ASSERT_EQ(Run({c10, c30, c50, loop}, {0, 25, 0}), 1) << ::testing::PrintToString(Errors());
  (void)site;
  const ObjectRecord& b = object(LiveObjects().back());
  EXPECT_TRUE(AllMated(b));
  EXPECT_NEAR(TopAt(b, 0, 75), 20, 1e-6) << "halfway between the crossings at 10 and 30";
  EXPECT_NEAR(TopAt(b, 0, 200), 50, 1e-6);
  EXPECT_NEAR(TopAt(b, 0, 0), 0.5, 1e-6) << "between two crossings of the lowest contour it keeps the site's height";
  std::int32_t tops = 0;
  for (std::int32_t f = 0; f <= b.lastFace; ++f) {
    const std::int32_t k = b.faces[f].firstOutline;
    if (k < 0 || OutlineOrientation(&b, k, 1) <= 0) continue;
    ++tops;
    EXPECT_EQ(OutlinePoints(b, k).size(), 3u) << "face " << f;
  }
  EXPECT_GE(tops, 10);
}

TEST_F(TerrainTest, FaceOfASolidAsSite) {
  const std::int32_t box = BuildBox(200);
  const std::int32_t c10 = Across(50, 210), c30 = Across(100, 230);
  gCurrentPickLevel = 3;
  ASSERT_EQ(Run({c10, c30}, {100, 180, 200}, 3), 1) << ::testing::PrintToString(Errors());
  const std::int32_t block = LiveObjects().back();
  ASSERT_NE(block, box);
  const ObjectRecord& b = object(block);
  EXPECT_TRUE(AllMated(b));
  // Heights above the face, on the box's copy; the box itself is unchanged.
  EXPECT_NEAR(TopAt(b, 100, 75), 220, 1e-6);
  EXPECT_NEAR(TopAt(b, 100, 100), 230, 1e-6);
  EXPECT_NEAR(TopAt(object(box), 200, 200), 200, 1e-9);
}

TEST_F(TerrainTest, TriangulatedSiteWithAHoleAndLevelTriangles) {
  const std::int32_t site = BuildObject({{0, 0, 0}, {0, 200, 0}, {200, 200, 0}, {200, 0, 0}}, {{0, 1, 2, 3}});
  {
    ObjectRecord& o = object(site);
    const ModelPoint hole[] = {{80, 80, 0}, {120, 80, 0}, {120, 120, 0}, {80, 120, 0}};
    std::int32_t points[4];
    for (int i = 0; i < 4; ++i) points[i] = AddObjectPoint(&o, &hole[i]);
    ASSERT_EQ(AddOutline(&o, 4, points, 0), 1);
    const std::int32_t k = o.lastOutline;
    o.outlines[0].next = o.outlines[0].previous = k;
    o.outlines[k].next = o.outlines[k].previous = 0;
  }
  const std::int32_t c10 = Across(50, 10), c30 = Across(150, 30);
  gTerrainModelType = 0;
  gTerrainHeights[0] = 0.5;
  gTerrainTriangulateFlat = 1;
  ASSERT_EQ(Run({c10, c30}, {0, 25, 0}), 1) << ::testing::PrintToString(Errors());
  const ObjectRecord& b = object(LiveObjects().back());
  EXPECT_TRUE(AllMated(b));
  // The hole's corners lie between the two contours.
  for (const ModelPoint& corner : {ModelPoint{80, 80, 0}, ModelPoint{120, 120, 0}}) {
    const double z = TopAt(b, corner.x, corner.y);
    EXPECT_GT(z, 10) << corner.x;
    EXPECT_LT(z, 30) << corner.x;
  }
}

TEST_F(TerrainTest, MeshInterpolationChoices) {
  gTerrainHeights[0] = 0.5;
  // Contours across x + y = 100 and down x = 150: on the point (100, 50) the
  // x line meets neither, the y line meets both.
  auto heightAt = [&](std::uint8_t interpolation, double x, double y) {
    const std::int32_t site = Site();
    const std::int32_t diagonal = DrawShape({{-20, 120, 10}, {120, -20, 10}}, false);
    const std::int32_t down = DrawShape({{150, -20, 30}, {150, 220, 30}}, false);
    gTerrainInterpolation = interpolation;
    EXPECT_EQ(Run({diagonal, down}, {100, 0, 0}), 1) << ::testing::PrintToString(Errors());
    const double z = TopAt(object(LiveObjects().back()), x, y);
    for (std::int32_t o : {site, diagonal, down, LiveObjects().back()}) RemoveTerrainObject(kSlot, o);
    return z;
  };
  const double alongX = heightAt(0, 100, 50), alongY = heightAt(1, 100, 50);
  EXPECT_NEAR(alongY, 20, 1e-6);
  EXPECT_GT(std::fabs(alongX - alongY), 1);
  EXPECT_NEAR(heightAt(2, 100, 50), (alongX + alongY) / 2, 1e-6);
  const double fall = heightAt(3, 100, 50);
  EXPECT_GT(fall, 10);
  EXPECT_LT(fall, 30);
}

TEST_F(TerrainTest, MeshModelWithoutBoundaryCrossingsAndRefusedEnds) {
  Site();
  const std::int32_t loop = Loop(100, 100, 40, 20);
  ASSERT_EQ(Run({loop}, {0, 25, 0}), 1) << ::testing::PrintToString(Errors());
  const ObjectRecord& b = object(LiveObjects().back());
  EXPECT_NEAR(TopAt(b, 0, 0), 0.0 + 12 - 12 + 12, 1e-6) << "the boundary keeps the site's height";
  // An end inside the site refuses the mesh.
  RemoveTerrainObject(kSlot, LiveObjects().back());
  RecordedErrors().clear();
  const std::int32_t stub = DrawShape({{-20, 150, 30}, {100, 150, 30}}, false);
  const std::int32_t newestBefore = *window().journalNewest;
  EXPECT_EQ(Run({stub}, {0, 25, 0}), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139019});
  EXPECT_EQ(*window().journalNewest, newestBefore);
}

TEST_F(TerrainTest, AbortEndsQuietly) {
  Site();
  const std::int32_t c30 = Across(100, 30);
  const std::vector<std::int32_t> live = LiveObjects();
  const std::int32_t newestBefore = *window().journalNewest;
  gAbortRequested = 1;
  EXPECT_EQ(Run({c30}, {0, 25, 0}), 0);
  gAbortRequested = 0;
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(LiveObjects(), live);
  EXPECT_EQ(*window().journalNewest, newestBefore);
  EXPECT_EQ(picks()->last, -1);
}

// Stepping the block's top: a face between two levels keeps the lower one, even where
// its neighbour has collapsed (an edge of no length once every face stands on its level);
// only faces on one level move for such a neighbour.
TEST_F(TerrainTest, AFaceBetweenTwoLevelsKeepsTheLowerBesideACollapsedFace) {
  // Face 0 runs from level 48 (x = 0) up to 96 (x = 10); face 1 shares its edge at x = 0
  // and has a second point on that edge's start, so it collapses there.
  const std::int32_t block = BuildObject(
      {{0, 0, 48}, {0, 10, 48}, {10, 10, 96}, {10, 0, 96}, {0, 0, 48}, {-10, 5, 48}}, {{0, 1, 2, 3}, {1, 0, 4, 5}});
  ObjectRecord& o = object(block);
  PairMatesByPoints(o);
  ASSERT_GE(o.segments[0].mate, 0);
  o.faces[0].faceWord = o.faces[1].faceWord = 1;  // both belong to the top
  double levels[] = {0, 48, 96};
  double* const savedList = gTerrainHeightList;
  const std::int32_t savedLast = gTerrainHeightLast;
  gTerrainHeightList = levels, gTerrainHeightLast = 2;
  SetStepHeights(kSlot, block);
  gTerrainHeightList = savedList, gTerrainHeightLast = savedLast;
  for (const ModelPoint& p : OutlinePoints(o, o.faces[0].firstOutline)) EXPECT_EQ(p.z, 48) << p.x << ", " << p.y;
  for (const ModelPoint& p : OutlinePoints(o, o.faces[1].firstOutline)) EXPECT_EQ(p.z, 48) << p.x << ", " << p.y;
}

class TerrainPreparation : public TerrainTest {
 protected:
  // Prepares the contours picked (with their group links) over the site, in its plane.
  std::vector<ContourListEntry> Prepare(const std::vector<std::int32_t>& contours, std::vector<std::int16_t> links = {}) {
    const std::int32_t site = Site();
    for (std::size_t i = 0; i < contours.size(); ++i) {
      Prepick(kPickObject, contours[i], -1);
      picks()->entries[i].link = i < links.size() ? links[i] : -1;
    }
    Prepick(kPickObject, site, -1);
    std::int16_t code = 0;
    SetTempPlaneOnFace(kSlot, &object(site), 0, &code);
    EXPECT_EQ(PrepareTerrainContours(kSlot, 0), 1);
    std::vector<ContourListEntry> out(gContourList, gContourList + gContourListLast + 1);
    heights_.assign(gTerrainHeightList, gTerrainHeightList + gTerrainHeightLast + 1);
    for (const ContourListEntry& e : out) {
      const ObjectRecord& o = object(e.object);
      for (std::int32_t p = 0; p <= o.lastPoint; ++p) EXPECT_NEAR(o.points[p].z, e.height, 1e-9);
    }
    FreeTerrainContours(kSlot);
    RestoreReferencePlanes(kSlot, code);
    ClearPickList(kSlot, picks(), 0);
    return out;
  }
  std::vector<double> heights_;
};

TEST_F(TerrainPreparation, HeightsAndLevels) {
  const std::int32_t a = Across(50, 30), b = Across(100, 10), c = Across(150, 50);
  gTerrainContourHeights = 1;
  auto adjusted = Prepare({a, b, c});
  ASSERT_EQ(adjusted.size(), 3u);
  EXPECT_EQ(adjusted[0].height, 48);
  EXPECT_EQ(adjusted[1].height, 96);
  EXPECT_EQ(adjusted[2].height, 144);
  EXPECT_EQ(heights_, (std::vector<double>{0, 48, 96, 144}));
  auto grouped = Prepare({a, b, c}, {7, 7, 7});
  for (const ContourListEntry& e : grouped) EXPECT_EQ(e.height, 48);
  EXPECT_EQ(heights_, (std::vector<double>{0, 48}));

  gTerrainContourHeights = 0;
  const std::int32_t tilted = DrawShape({{-20, 20, 40}, {100, 30, 40.5}, {220, 20, 41}}, false);
  const std::int32_t close = Across(120, 10 + 5e-7);
  auto used = Prepare({c, tilted, a, b, close});
  ASSERT_EQ(used.size(), 5u);
  const double expected[] = {10, 10 + 5e-7, 30, 40, 50};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(used[i].height, expected[i], 1e-9);
  EXPECT_EQ(used[0].level, used[1].level) << "heights within 1e-6 share a level";
  EXPECT_EQ(used[4].level, 4);
  ASSERT_EQ(heights_.size(), 5u);
  EXPECT_NEAR(heights_[1], 10 + 5e-7, 1e-9);

  // Heights of 10^9 and more are ordered as well.
  const std::int32_t huge = Across(60, 3e9), big = Across(70, 2e9);
  auto large = Prepare({huge, big});
  ASSERT_EQ(large.size(), 2u);
  EXPECT_EQ(large[0].height, 2e9);
  EXPECT_EQ(large[1].height, 3e9);
}

// The levels a height is looked for between, in the contour list the tool makes (by
// height): for two contours their places; for one contour from the first level below the
// level below it (the place after it) to the place before the first level above the level
// above it. A scan that comes to either end of the list stops there without comparing.
TEST_F(TerrainPreparation, LevelRangesAroundAContour) {
  struct Case {
    int a, b;  // places in the list
    std::int32_t low, high;
  };
  auto ranges = [&](const std::vector<double>& heights, const std::vector<Case>& cases) {
    std::vector<std::int32_t> contours;
    for (std::size_t i = 0; i < heights.size(); ++i) contours.push_back(Across(20 + 25.0 * i, heights[i]));
    std::vector<ContourListEntry> list = Prepare(contours);
    ASSERT_EQ(list.size(), heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) ASSERT_EQ(list[i].height, heights[i]);
    ContourListEntry* const savedList = gContourList;
    const std::int32_t savedLast = gContourListLast;
    gContourList = list.data(), gContourListLast = static_cast<std::int32_t>(list.size()) - 1;
    for (const Case& c : cases) {
      std::int32_t low = -9, high = -9;
      EXPECT_EQ(ContourLevelRange(list[c.a].object, list[c.b].object, &low, &high), 1);
      EXPECT_EQ(low, c.low) << "contours at " << c.a << " and " << c.b;
      EXPECT_EQ(high, c.high) << "contours at " << c.a << " and " << c.b;
    }
    std::int32_t low = -9, high = -9;
    EXPECT_EQ(ContourLevelRange(list[0].object, -5, &low, &high), 0) << "a contour not in the list";
    gContourList = savedList, gContourListLast = savedLast;
  };
  // Two at 30. The ends of the list are taken as they come, whatever their heights.
  ranges({10, 20, 30, 30, 40, 50, 60}, {{0, 0, 0, 1},
                                        {1, 1, 0, 3},
                                        {2, 2, 0, 4},
                                        {3, 3, 0, 4},
                                        {4, 4, 2, 6},
                                        {5, 5, 4, 6},
                                        {6, 6, 5, 6},
                                        {5, 1, 1, 5},
                                        {2, 3, 2, 3}});
  // A single level; every level equal.
  ranges({25}, {{0, 0, 0, 0}});
  ranges({20, 20, 20}, {{0, 0, 0, 2}, {1, 1, 0, 2}, {2, 2, 0, 2}});
}

TEST_F(TerrainPreparation, SmoothingACornerToOnePoint) {
  const std::int32_t square = Loop(0, 0, 5, 0);
  const std::int32_t copy = DuplicateObject(kSlot, square);
  ASSERT_EQ(SmoothContourOutlines(kSlot, square, copy, 20), 1);
  const std::vector<ModelPoint> source = OutlinePoints(object(square), object(square).faces[0].firstOutline);
  const std::vector<ModelPoint> smooth = OutlinePoints(object(copy), object(copy).faces[0].firstOutline);
  ASSERT_EQ(smooth.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    const ModelPoint &v = source[i], &n = source[(i + 1) % source.size()];
    EXPECT_TRUE(Near(smooth[i], {(v.x + n.x) / 2, (v.y + n.y) / 2, 0})) << i;
  }
  // A shorter distance halves the curves.
  ASSERT_EQ(SmoothContourOutlines(kSlot, square, copy, 3), 1);
  EXPECT_EQ(OutlinePoints(object(copy), object(copy).faces[0].firstOutline).size(), 4u * 4u);
}

}  // namespace
