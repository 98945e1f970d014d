// Quick Paint: faces painted farthest first, sun-shaded or plain, with edges; which
// objects and faces are painted; the far-depth sort on large ordered tables.
#include "display/quickpaint.h"

#include "base/busy.h"
#include "display/modes.h"
#include "display/quickorder.h"
#include "display/scenememory.h"
#include "display/shadecolor.h"
#include "display/shadows.h"

#include "model/colors.h"
#include "model/layers.h"
#include "model/optblocks.h"
#include "render/kernelstart.h"
#include "shell/startup.h"
#include "tests/display/scene_fixture.h"
#include "toolbox/memory.h"
#include "views/projectpoints.h"

namespace scenetest {
namespace {

class QuickPaintTest : public SceneTest {
 protected:
  // The shadow table outlives a drawing; every case starts without one.
  void SetUp() override {
    SceneTest::SetUp();
    FreeShadowPolygons();
    gShadowTable.window = -1;
  }
  void TearDown() override {
    FreeShadowPolygons();
    SceneTest::TearDown();
  }
  // Paints the window in Quick Paint with the options on a white ground: the compose's result.
  static std::int16_t QuickPaint(std::uint8_t options) {
    WindowRecord& w = window();
    w.displayMode = kDisplayQuickPaint;
    w.quickPaintOptions = options;
    SetPort(w.window);
    RGBColor white{65535, 65535, 65535};
    RGBBackColor(&white);
    EraseRect(&w.drawingRect);
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) ReprojectAndDrawObject(kSlot, i, 0);
    const std::int16_t result = ComposeQuickPaint(kSlot);
    if (result == 0) PaintQuickPaintScene(kSlot);
    return result;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
  }
  static std::uint32_t Packed(const RGBColor& c) {
    return (static_cast<std::uint32_t>(c.red >> 8) << 16) | (static_cast<std::uint32_t>(c.green >> 8) << 8) | (c.blue >> 8);
  }
  // A steep plane (colour 3) over a small flat square (colour 5): the plane's far point is
  // deeper, yet above the square it is nearer.
  static void SteepPlaneOverASquare(std::int32_t* steep, std::int32_t* square) {
    *steep = NewObject(1, 1, 4, 4);
    {
      ObjectRecord& o = object(*steep);
      o.points[0] = {-20, -20, 0}, o.points[1] = {20, -20, 10}, o.points[2] = {-20, 20, 0}, o.points[3] = {20, 20, 10};
      o.lastPoint = 3;
      AddFace(o, {0, 2, 3, 1});
      SetColor(o, 3);
    }
    *square = NewObject(1, 1, 4, 4);
    ObjectRecord& o = object(*square);
    o.points[0] = {10, -5, 1}, o.points[1] = {15, -5, 1}, o.points[2] = {10, 5, 1}, o.points[3] = {15, 5, 1};
    o.lastPoint = 3;
    AddFace(o, {0, 2, 3, 1});
    SetColor(o, 5);
  }
  // A pixel of a world point.
  static Point PixelOf(ModelPoint p) {
    Point out{};
    WorldToWindowPoint(kSlot, &p, &out);
    return Point{static_cast<std::int16_t>(out.h - window().drawingRect.left), static_cast<std::int16_t>(out.v - window().drawingRect.top)};
  }
};

TEST_F(QuickPaintTest, ACubeOnAPlateColouredPlainAndEdged) {
  const std::int32_t plate = Box({-40, -40, -4}, {80, 80, 4}, 5);
  Box({-10, -10, 0}, {20, 20, 20}, 3);
  (void)plate;
  View(60);
  struct Case {
    const char* golden;
    std::uint8_t options;
  };
  const Case cases[] = {{"quickpaint_colour", kQuickShowColor},
                        {"quickpaint_colour_edges", kQuickShowColor | kQuickShowEdges},
                        {"quickpaint_plain", 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(QuickPaint(c.options), 0) << c.golden;
    EXPECT_EQ(gLastFaceDepthRecord, -1) << "the records live for one drawing";
    ExpectGolden(c.golden);
  }
  // The cube's top: ShadeColor of max(N.L, ambient) with N = +z, on the deep screen
  // under the window even when a palette screen was the last one noted.
  double l[3] = {300, -400, 1000};
  const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  const std::uint32_t cubeTop = Packed(ShadeColorAtBrightness(kSlot, std::max(l[2] / len, 0.1), 3));
  const std::uint32_t plateTopColour = Packed(ShadeColorAtBrightness(kSlot, std::max(l[2] / len, 0.1), 5));
  const std::int16_t depth = gWindowScreenDepth;
  gWindowScreenDepth = 8;
  ASSERT_EQ(QuickPaint(kQuickShowColor), 0);
  EXPECT_EQ(gWindowScreenDepth, depth);
  gWindowScreenDepth = depth;
  const std::vector<std::uint32_t> pixels = Pixels();
  const Point top = PixelOf({0, 0, 20});
  EXPECT_EQ(At(pixels, top.h, top.v), cubeTop);
  // The plate's bottom is culled; its top shows beside the cube.
  const Point plateTop = PixelOf({-35, -35, 0});
  EXPECT_EQ(At(pixels, plateTop.h, plateTop.v), plateTopColour);
}

TEST_F(QuickPaintTest, FacesTurnedFromTheSunTakeTheShadowColourWithShadowsOn) {
  Box({-10, -10, -10}, {20, 20, 20}, 3);
  // Sun straight below: every face seen from above is turned from it.
  LightRecord* sun = Sun();
  sun->location[0] = 0, sun->location[1] = 0, sun->location[2] = -1000;
  View(40);
  const Point top = PixelOf({0, 0, 10});
  const float ambient = window().lightSettings->level;
  std::int32_t& flags = *window().project.projectFlags;
  const std::int32_t saved = flags;
  // Project flag 8 clear: the ambient level.
  flags &= ~8;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_EQ(At(Pixels(), top.h, top.v), Packed(ShadeColorAtBrightness(kSlot, ambient, 3)));
  ASSERT_EQ(QuickPaint(kQuickShadows), 0);
  auto grey = static_cast<std::uint16_t>(ambient * 65535);
  EXPECT_EQ(At(Pixels(), top.h, top.v), Packed(RGBColor{grey, grey, grey}));
  // Set: the scene's shadow intensity.
  flags |= 8;
  scene()->shadowIntensity = 0.25;
  ASSERT_EQ(QuickPaint(kQuickShadows), 0);
  grey = static_cast<std::uint16_t>(0.25 * 65535);
  EXPECT_EQ(At(Pixels(), top.h, top.v), Packed(RGBColor{grey, grey, grey}));
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  const RGBColor base = window().colorTable->colors[3 - 1];  // the table's colour number 3
  EXPECT_EQ(At(Pixels(), top.h, top.v),
            Packed(RGBColor{static_cast<std::uint16_t>(base.red * 0.25), static_cast<std::uint16_t>(base.green * 0.25),
                            static_cast<std::uint16_t>(base.blue * 0.25)}));
  flags = saved;
}

TEST_F(QuickPaintTest, WhatIsPaintedByObjectLayerAndSide) {
  View(40);
  // A polyline: an open outline is never painted.
  const std::int32_t line = NewObject(1, 1, 3, 3);
  {
    ObjectRecord& o = object(line);
    o.points[0] = {-30, -30, 0}, o.points[1] = {30, -30, 0}, o.points[2] = {30, 30, 0};
    o.lastPoint = 2;
    AddFace(o, {0, 1, 2});
    o.segments[0].previous = -1;
    o.segments[2].next = -1;
  }
  EXPECT_FALSE(QuickPaintsObject(kSlot, line, false));
  const std::int32_t box = Box({-10, -10, -10}, {20, 20, 20}, 3);
  EXPECT_TRUE(QuickPaintsObject(kSlot, box, false));
  SetObjectAttributeShort(&object(box), kObjectGhosted, kTagObjectFlags);
  EXPECT_FALSE(QuickPaintsObject(kSlot, box, false));
  SetObjectAttributeShort(&object(box), kObjectTransparent, kTagObjectFlags);
  EXPECT_FALSE(QuickPaintsObject(kSlot, box, false));
  EXPECT_TRUE(QuickPaintsObject(kSlot, box, true)) << "Render Transparent Objects Solid";
  SetObjectAttributeShort(&object(box), 0, kTagObjectFlags);
  // Hidden and ghosted layers hide an object; the active layer shows even when hidden.
  LayerList* layers = window().layers;
  const std::int16_t other = AddLayer(layers, 0, "other", kNewLayerFlags);
  ASSERT_GE(other, 0);
  object(box).layer = other;
  layers->layers[other].flags = kLayerSnapable;
  EXPECT_FALSE(QuickPaintsObject(kSlot, box, false));
  layers->layers[other].flags = kLayerVisible | kLayerGhosted;
  EXPECT_FALSE(QuickPaintsObject(kSlot, box, false));
  layers->layers[layers->activeLayer].flags = kLayerSnapable;
  object(box).layer = layers->activeLayer;
  EXPECT_TRUE(QuickPaintsObject(kSlot, box, false));
}

TEST_F(QuickPaintTest, AnOpenSurfaceIsTwoSidedUnlessProjectFlag16) {
  Square(20, 3, true);  // its back turned to a view from above
  View(40);
  ASSERT_EQ(QuickPaint(kQuickShowColor), 0);
  EXPECT_GT(CountNonWhite(Pixels()), 1000u) << "painted from behind";
  *window().project.projectFlags |= kNotDoubleSided;
  ASSERT_EQ(QuickPaint(kQuickShowColor), 0);
  EXPECT_EQ(CountNonWhite(Pixels()), 0u) << "culled like a solid's back face";
  *window().project.projectFlags &= ~kNotDoubleSided;
}

TEST_F(QuickPaintTest, BothSortsFixAPairOrderedWrongByFarDepth) {
  // A steep plane over a small flat square: the plane's far point is deeper, yet above
  // the square it is nearer.
  std::int32_t steep = -1, square = -1;
  SteepPlaneOverASquare(&steep, &square);
  View(30, 0, 0);
  const Point over = PixelOf({12.5, 0, 1});
  const Point plane = PixelOf({-10, 0, 2.5});
  for (const std::uint8_t sort : {std::uint8_t{0}, kQuickBetter}) {
    ASSERT_EQ(QuickPaint(kQuickShowColor | sort), 0);
    const std::vector<std::uint32_t> pixels = Pixels();
    EXPECT_EQ(At(pixels, over.h, over.v), At(pixels, plane.h, plane.v)) << "the plane painted over it, sort " << int(sort);
    EXPECT_EQ(window().displayMode, kDisplayQuickPaint);
  }
}

// In perspective a box far from the eye and one a little farther still: their view
// depths differ only past a float's reach when taken through the wide pair as they are,
// and the farther box was painted over the nearer one. Both orders keep the nearer on top.
TEST_F(QuickPaintTest, PerspectiveFacesFarFromTheEyeKeepTheirOrder) {
  WindowRecord& w = window();
  w.projectionKind = kPerspective;
  w.viewPoint = {600, -800, 500};
  w.centreOfInterest = {0, 0, 0};
  w.viewAngle = 0.05;
  const double rect[4] = {-128, -128, 128, 128};
  std::memcpy(w.viewRect, rect, sizeof rect);
  w.hither = 1, w.yon = 2000;
  BuildViewMatrices(&w);
  // The farther box behind the nearer along the sight line, a little to the side.
  const std::int32_t farther = Box({1 - 36, -5 + 48, -5 - 30}, {10, 10, 10}, 5);
  Box({-5, -5, -5}, {10, 10, 10}, 3);
  const Point centre = PixelOf({0, 0, 0});
  for (std::uint8_t options : {kQuickShowColor, static_cast<std::uint8_t>(kQuickShowColor | kQuickBetter)}) {
    object(farther).lastFace = -1;  // out of the drawing: the nearer box alone
    ASSERT_EQ(QuickPaint(options), 0);
    const std::vector<std::uint32_t> alone = Pixels();
    object(farther).lastFace = 5;
    ASSERT_EQ(QuickPaint(options), 0);
    const std::vector<std::uint32_t> pixels = Pixels();
    EXPECT_EQ(At(pixels, centre.h, centre.v), At(alone, centre.h, centre.v)) << (options & kQuickBetter ? "Better" : "Normal");
    EXPECT_NE(pixels, alone) << "the farther box shows beside";
  }
}

// The sun straight above a steep plane that lies over a small flat square: by far depth
// along the sun the square comes nearer, though the plane covers it from the sun. With
// "Better" the sweep takes the plane first and the square receives its shadow; Esc in
// that refinement leaves the drawing without shadows.
TEST_F(QuickPaintTest, BetterOrdersTheShadowSweepToo) {
  std::int32_t steep = -1, square = -1;
  SteepPlaneOverASquare(&steep, &square);
  LightRecord* sun = Sun();
  sun->location[0] = 0, sun->location[1] = 0, sun->location[2] = 1000;
  View(30, 0, 0);
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_NE(FindShadowEntry(steep, 0), nullptr) << "far depth: the square shadows the plane";
  EXPECT_EQ(FindShadowEntry(square, 0), nullptr);
  FreeShadowPolygons();
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows | kQuickBetter), 0);
  EXPECT_EQ(FindShadowEntry(steep, 0), nullptr);
  EXPECT_NE(FindShadowEntry(square, 0), nullptr) << "Better: the plane shadows the square";
  FreeShadowPolygons();
  gAbortRequested = 1;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows | kQuickBetter), 0);
  gAbortRequested = 0;
  EXPECT_EQ(window().displayMode, kDisplayQuickPaint);
  EXPECT_EQ(gShadowTable.last, -1) << "no shadows after Esc in the refinement";
  // The stopped table is not kept as done: the next drawing computes the shadows.
  EXPECT_FALSE(ShadowPolygonsExist());
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows | kQuickBetter), 0);
  EXPECT_NE(FindShadowEntry(square, 0), nullptr) << "the shadows after the drawing that was not stopped";
}

TEST_F(QuickPaintTest, FarDepthSortHandlesLargeOrderedTables) {
  constexpr std::int32_t kCount = 80000;
  for (int reversed = 0; reversed < 2; ++reversed) {
    ASSERT_EQ(AllocateFaceDepthRecords(kCount, reversed == 1), 0);
    for (std::int32_t i = 0; i < kCount; ++i) {
      gFaceDepthRecords[i] = FaceDepthRecord{0, i, 0, static_cast<float>(reversed ? kCount - i : i)};
      if (gFaceBoundsRecords) gFaceBoundsRecords[i] = FaceBoundsRecord{{0, 0, 0, 0}, 0, 0, 0, 0, static_cast<float>(i), nullptr, -1, -1};
    }
    gLastFaceDepthRecord = kCount - 1;
    SortFaceDepthRecords();
    bool ascending = true;
    for (std::int32_t i = 1; i < kCount; ++i) ascending = ascending && gFaceDepthRecords[i - 1].depth <= gFaceDepthRecords[i].depth;
    EXPECT_TRUE(ascending) << (reversed ? "reverse-sorted" : "presorted");
    if (gFaceBoundsRecords) {
      EXPECT_EQ(static_cast<std::int32_t>(gFaceBoundsRecords[0].maxZ), gFaceDepthRecords[0].object) << "bounds follow";
    }
    FreeQuickPaintRecords(-1);
  }
}

TEST_F(QuickPaintTest, WithoutASunTheAlertShowsOncePerWindow) {
  Box({-10, -10, -10}, {20, 20, 20}, 3);
  View(40);
  NoteSunState(kSlot, true);
  window().lightSettings->sunLight = -1;
  ASSERT_EQ(QuickPaint(kQuickShowColor), 0);
  ASSERT_EQ(QuickPaint(kQuickShowColor), 0);
  EXPECT_EQ(RecordedAlerts().size(), 1u);
}

// A cube on a plate under a low sun: (18, -18, 0) on the plate lies in the cube's
// shadow, (-30, 30, 0) in the sun.
// The "Better" order's exact test on hand-made view outlines (x, y, z; z towards the viewer).
class QuickOrderPairTest : public QuickPaintTest {
 protected:
  void SetUp() override {
    QuickPaintTest::SetUp();
    ASSERT_EQ(AllocateFaceDepthRecords(2, true), 0);
    for (int k = 0; k < 2; ++k) gFaceBoundsRecords[k] = FaceBoundsRecord{{0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr, -1, -1};
    gLastFaceDepthRecord = 1;
  }
  void TearDown() override {
    FreeQuickPaintRecords(-1);
    QuickPaintTest::TearDown();
  }
  // Face k: a polygon in a plane z = a x + b y + c.
  static void SetFace(std::int32_t k, const std::vector<std::pair<double, double>>& xy, const double plane[3]) {
    const double a = plane[0], b = plane[1], c = plane[2];
    delete[] gFaceBoundsRecords[k].polygon;
    FaceBoundsRecord& r = gFaceBoundsRecords[k];
    r.polygon = new float[3 * xy.size()];
    r.lastVertex = static_cast<std::int32_t>(xy.size()) - 1;
    int i = 0;
    for (auto [x, y] : xy) {
      r.polygon[3 * i] = static_cast<float>(x), r.polygon[3 * i + 1] = static_cast<float>(y);
      r.polygon[3 * i + 2] = static_cast<float>(a * x + b * y + c);
      ++i;
    }
    // a x + b y - z + c = 0, normalised.
    const double n = std::sqrt(a * a + b * b + 1);
    r.plane[0] = static_cast<float>(a / n), r.plane[1] = static_cast<float>(b / n), r.plane[2] = static_cast<float>(-1 / n);
    r.plane[3] = static_cast<float>(c / n);
  }
};

TEST_F(QuickOrderPairTest, SharedEdgeContainedFaceAndCrossingEdges) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> first, second;
    double firstPlane[3], secondPlane[3];
    std::int16_t firstBeforeSecond, secondBeforeFirst;
  };
  const Case cases[] = {
      // Neighbours folded along a shared edge: neither hides the other, so neither order is forced.
      {"shared edge", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, {0, 0, 5}, {0.5, 0, 0}, 1, 1},
      // A small square over a large one, wholly inside it on screen: the large one goes first.
      {"contained face", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 5}, {8, 5}, {8, 8}, {5, 8}}, {0, 0, 0}, {0, 0, 3}, 1, 0},
      // Two strips crossing: at the crossing the tilted one is nearer.
      {"crossing edges", {{0, 4}, {20, 4}, {20, 6}, {0, 6}}, {{9, 0}, {11, 0}, {11, 10}, {9, 10}}, {0, 0, 0}, {0, 0.1, 0.5}, 1, 0},
  };
  for (const Case& c : cases) {
    SetFace(0, c.first, c.firstPlane);
    SetFace(1, c.second, c.secondPlane);
    EXPECT_EQ(FacePaintsBefore(0, 1), c.firstBeforeSecond) << c.what;
    EXPECT_EQ(FacePaintsBefore(1, 0), c.secondBeforeFirst) << c.what;
  }
}

// Three strips each nearer than the next around a cycle: the refinement settles it and
// ends, and every face is painted.
TEST_F(QuickPaintTest, BetterEndsOnAThreeFaceCycle) {
  const auto strip = [&](std::initializer_list<ModelPoint> corners, double a, double b, double c, std::int16_t colour) {
    const std::int32_t i = NewObject(1, 1, 4, 4);
    ObjectRecord& o = object(i);
    int k = 0;
    for (ModelPoint p : corners) o.points[k++] = {p.x, p.y, a * p.x + b * p.y + c};
    o.lastPoint = 3;
    AddFace(o, {0, 1, 2, 3});
    SetColor(o, colour);
    return i;
  };
  // A over C near the origin, B over A near (9, 1), C over B near (9, 9).
  strip({{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}}, -0.2, 0, 3, 3);
  strip({{8, 0, 0}, {10, 0, 0}, {10, 10, 0}, {8, 10, 0}}, 0, -0.2, 3, 5);
  strip({{-1, 1, 0}, {1, -1, 0}, {11, 9, 0}, {9, 11, 0}}, 0.05, 0.05, 1, 7);
  View(14, 0, 0);
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickBetter), 0);
  EXPECT_EQ(window().displayMode, kDisplayQuickPaint);
  const std::vector<std::uint32_t> pixels = Pixels();
  // Each strip shows where no other lies over it.
  for (ModelPoint p : {ModelPoint{5, 1, 2}, ModelPoint{9, 5, 1}, ModelPoint{5, 5, 1.5}}) {
    const Point at = PixelOf(p);
    EXPECT_NE(At(pixels, at.h, at.v), 0xFFFFFFu);
  }
}

// Esc during "Better": in the projection the plain order is still painted; in the
// reordering the window falls back to wire frame.
TEST_F(QuickPaintTest, EscInBetterProjectionPaintsEscInReorderingLeavesWireFrame) {
  Box({-10, -10, -10}, {20, 20, 20}, 3);
  Box({5, 5, 5}, {10, 10, 10}, 5);
  View(40);
  static int spins = 0, abortAt = 0;
  for (int inReordering = 0; inReordering < 2; ++inReordering) {
    WindowRecord& w = window();
    w.displayMode = kDisplayQuickPaint;
    w.quickPaintOptions = kQuickShowColor | kQuickBetter;
    SetPort(w.window);
    RGBColor white{65535, 65535, 65535};
    RGBBackColor(&white);
    EraseRect(&w.drawingRect);
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) ReprojectAndDrawObject(kSlot, i, 0);
    ASSERT_EQ(ComposeQuickPaint(kSlot), 0);
    // Spin 1 is the sort's; the projection spins once per record, the reordering after it.
    spins = 0;
    abortAt = inReordering ? gLastFaceDepthRecord + 3 : 1;
    const SpinHook saved = SetSpinHook([] {
      if (++spins == abortAt) gAbortRequested = 1;
    });
    PaintQuickPaintScene(kSlot);
    SetSpinHook(saved);
    gAbortRequested = 0;
    if (inReordering) {
      EXPECT_EQ(window().displayMode, kDisplayWireFrame);
      EXPECT_EQ(CountNonWhite(Pixels()), 0u);
    } else {
      EXPECT_EQ(window().displayMode, kDisplayQuickPaint);
      EXPECT_GT(CountNonWhite(Pixels()), 1000u);
    }
    EXPECT_EQ(gLastFaceDepthRecord, -1);
  }
}

class QuickPaintShadowTest : public QuickPaintTest {
 protected:
  static constexpr std::int32_t kTop = 1;  // a box's top face
  void SetUp() override {
    QuickPaintTest::SetUp();
    InstallHooks();
    // The hooks reach the render kernel (Clear Rendering Memory starts it again): it is
    // started as the program starts it, once.
    static const std::int16_t kernel = InitRenderKernel();
    ASSERT_EQ(kernel, 0);
    plate_ = Box({-40, -40, -4}, {80, 80, 4}, 5);
    cube_ = Box({-10, -10, 0}, {20, 20, 20}, 3);
    LightRecord* sun = Sun();
    sun->location[0] = -500, sun->location[1] = 500, sun->location[2] = 700;
    View(60);
  }
  std::int32_t plate_ = -1, cube_ = -1;
  // Whether the window's scene holds shadow polygons.
  static bool HasShadowEntry() {
    const HiddenScene* s = scene();
    for (std::int32_t i = 0; s && i <= s->lastObject; ++i)
      if (s->object(i)->key == kShadowEntryKey && s->object(i)->lastPolygon >= 0) return true;
    return false;
  }
};

TEST_F(QuickPaintShadowTest, TheCubeShadowsThePlate) {
  std::int32_t& flags = *window().project.projectFlags;
  const std::int32_t saved = flags;
  flags &= ~8;  // shadows at the ambient level
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  ExpectGolden("quickpaint_shadows");
  EXPECT_TRUE(ShadowPolygonsExist()) << "the table outlives the drawing";
  EXPECT_NE(FindShadowEntry(plate_, kTop), nullptr);
  EXPECT_EQ(FindShadowEntry(cube_, kTop), nullptr) << "the face nearest the sun starts the outline";
  const std::vector<std::uint32_t> pixels = Pixels();
  const float ambient = window().lightSettings->level;
  const Point shaded = PixelOf({18, -18, 0});
  EXPECT_EQ(At(pixels, shaded.h, shaded.v), Packed(ShadeColorAtBrightness(kSlot, ambient, 5)));
  const Point lit = PixelOf({-30, 30, 0});
  EXPECT_NE(At(pixels, lit.h, lit.v), At(pixels, shaded.h, shaded.v));
  // Plain: the shadow grey.
  ASSERT_EQ(QuickPaint(kQuickShadows), 0);
  const auto grey = static_cast<std::uint16_t>(ambient * 65535);
  EXPECT_EQ(At(Pixels(), shaded.h, shaded.v), Packed(RGBColor{grey, grey, grey}));
  // With the shadow intensity: the plate's lit colour scaled by it.
  flags |= 8;
  scene()->shadowIntensity = 0.5;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  double l[3] = {-500, 500, 700};
  const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  const RGBColor litColour = ShadeColorAtBrightness(kSlot, std::max(l[2] / len, double{ambient}), 5);
  EXPECT_EQ(At(Pixels(), shaded.h, shaded.v),
            Packed(RGBColor{static_cast<std::uint16_t>(litColour.red * 0.5), static_cast<std::uint16_t>(litColour.green * 0.5),
                            static_cast<std::uint16_t>(litColour.blue * 0.5)}));
  flags = saved;
}

TEST_F(QuickPaintShadowTest, SurfaceRenderShowsTheSameShadows) {
  std::int32_t& flags = *window().project.projectFlags;
  const std::int32_t saved = flags;
  flags &= ~8;
  window().surfaceRenderOptions |= kSurfaceShadows;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  ExpectGolden("surfacerender_shadows");
  EXPECT_TRUE(HasShadowEntry()) << "the scene keeps its own shadows";
  EXPECT_FALSE(ShadowPolygonsExist()) << "Quick Paint's table is Quick Paint's";
  const std::vector<std::uint32_t> pixels = Pixels();
  const Point shaded = PixelOf({18, -18, 0});
  const Point sunny = PixelOf({-30, 30, 0});
  EXPECT_NE(At(pixels, shaded.h, shaded.v), At(pixels, sunny.h, sunny.v));
  // The plate's colour at the ambient level, as Quick Paint shows it and as faces turned
  // from the sun show.
  const double ambient = window().lightSettings->level;
  EXPECT_EQ(At(pixels, shaded.h, shaded.v), Packed(ShadeColorAtBrightness(kSlot, ambient, 5)));
  const Point turned = PixelOf({40, -20, -2});  // the plate's side turned from the sun
  EXPECT_EQ(At(pixels, turned.h, turned.v), Packed(ShadeColorAtBrightness(kSlot, ambient, 5)));
  window().surfaceRenderOptions &= ~kSurfaceShadows;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_EQ(At(Pixels(), shaded.h, shaded.v), At(Pixels(), sunny.h, sunny.v)) << "without shadows the plate is lit alike";
  flags = saved;
}

// "Clear Quick/Surface Render Shadows" of the question asked when shadows exist drops the
// shadows and keeps the scene and the mode; the next Surface Render with shadows computes
// them again.
TEST_F(QuickPaintShadowTest, ClearingOnlyTheShadowsKeepsTheScene) {
  window().surfaceRenderOptions |= kSurfaceShadows;
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  ASSERT_TRUE(HasShadowEntry());
  ASSERT_EQ(scene()->hasShadows, 1);
  const std::int32_t objects = scene()->lastObject;
  const Point shaded = PixelOf({18, -18, 0});
  const Point sunny = PixelOf({-30, 30, 0});
  const std::uint32_t shadow = At(Pixels(), shaded.h, shaded.v);
  ASSERT_NE(shadow, At(Pixels(), sunny.h, sunny.v));
  RecordedAlerts().clear();
  ScriptedAlertItems().push_back(3);
  ClearRenderingMemory(kSlot, 1, 1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, kClearShadowsAlert);
  EXPECT_FALSE(HasShadowEntry());
  EXPECT_EQ(scene()->hasShadows, 0);
  EXPECT_EQ(scene()->lastObject, objects) << "the scene stays";
  EXPECT_EQ(window().displayMode, kDisplaySurfaceRender);
  ASSERT_EQ(Draw(kDisplaySurfaceRender), 0);
  EXPECT_TRUE(HasShadowEntry());
  EXPECT_EQ(At(Pixels(), shaded.h, shaded.v), shadow);
  window().surfaceRenderOptions &= ~kSurfaceShadows;
}

TEST_F(QuickPaintShadowTest, ObjectsThatCastNoShadowsStillReceiveThem) {
  SetObjectAttributeShort(&object(plate_), kObjectCastsNoShadows, kTagObjectFlags);
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_NE(FindShadowEntry(plate_, kTop), nullptr) << "the plate receives the cube's shadow";
  FreeShadowPolygons();
  SetObjectAttributeShort(&object(plate_), 0, kTagObjectFlags);
  SetObjectAttributeShort(&object(cube_), kObjectCastsNoShadows, kTagObjectFlags);
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_TRUE(ShadowPolygonsExist());
  EXPECT_EQ(gShadowTable.last, -1) << "nothing casts";
  const Point shaded = PixelOf({18, -18, 0});
  const Point lit = PixelOf({-30, 30, 0});
  const std::vector<std::uint32_t> pixels = Pixels();
  EXPECT_EQ(At(pixels, shaded.h, shaded.v), At(pixels, lit.h, lit.v));
}

TEST_F(QuickPaintShadowTest, TheTableIsKeptUntilTheSunMoves) {
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  ASSERT_NE(FindShadowEntry(plate_, kTop), nullptr);
  // The cube goes off the plate behind the table's back: only a recalculation notices.
  for (std::int32_t i = 0; i <= object(cube_).lastPoint; ++i) object(cube_).points[i].x += 200;
  LightRecord* sun = Sun();
  sun->location[0] += 0.00005;
  sun->centreOfInterest[2] -= 0.00005;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_NE(FindShadowEntry(plate_, kTop), nullptr) << "moved less than 0.0001: kept";
  // A window of another project under the same sun does not take it, and closing the
  // window it was computed for drops it.
  constexpr std::int16_t kOther = 3;
  ASSERT_EQ(InitWindowRecord(kOther, kModelWindowKind), 0);
  CheckQuickPaintShadowCache(kOther, gShadowTable.sunPosition, gShadowTable.sunTarget, false);
  EXPECT_FALSE(ShadowPolygonsExist()) << "not in this window's project ring";
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_EQ(FindShadowEntry(plate_, kTop), nullptr) << "computed again for the moved cube";
  ASSERT_TRUE(ShadowPolygonsExist());
  gShadowTable.window = kOther;
  FreeWindowRecord(kOther);
  EXPECT_FALSE(ShadowPolygonsExist());
  for (std::int32_t i = 0; i <= object(cube_).lastPoint; ++i) object(cube_).points[i].x -= 200;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  ASSERT_NE(FindShadowEntry(plate_, kTop), nullptr);
  for (std::int32_t i = 0; i <= object(cube_).lastPoint; ++i) object(cube_).points[i].x += 200;
  sun->location[1] += 0.001;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_EQ(FindShadowEntry(plate_, kTop), nullptr) << "moved: computed again";
  // A sun on its target has no direction: no shadows, and still Quick Paint.
  for (int k = 0; k < 3; ++k) sun->location[k] = sun->centreOfInterest[k];
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  EXPECT_EQ(window().displayMode, kDisplayQuickPaint);
  EXPECT_EQ(gShadowTable.last, -1);
}

TEST_F(QuickPaintShadowTest, SymbolInstancesPaintAndCastAsTheirBoxes) {
  // The cube's place taken by two instances of no loaded definition, one mirrored in x:
  // each shows as its box, lit from outside, and shadows the plate like the cube.
  object(cube_).lastFace = -1;  // dropped from the drawing: no closed outlines left to paint
  object(cube_).lastSegment = -1;
  const auto instance = [&](ModelPoint offset, ModelPoint scale) {
    const std::int32_t i = NewObject(0, 0, 0, 0);
    ObjectRecord& o = object(i);
    o.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
    InitSymbolInstanceRecord(o.symbol);
    o.symbol->offset = offset;
    o.symbol->scale = scale;
    o.symbol->boxMinimum = {0, 0, 0};
    o.symbol->boxMaximum = {1, 1, 1};
    SetColor(o, 3);
    return i;
  };
  const std::int32_t plain = instance({-10, -10, 0}, {10, 20, 20});
  const std::int32_t mirrored = instance({10, -10, 0}, {-10, 20, 20});
  const ObjectRecord before = object(mirrored);
  std::int32_t& flags = *window().project.projectFlags;
  const std::int32_t saved = flags;
  flags &= ~8;
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  const std::vector<std::uint32_t> pixels = Pixels();
  double l[3] = {-500, 500, 700};
  const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  const float ambient = window().lightSettings->level;
  const std::uint32_t lit = Packed(ShadeColorAtBrightness(kSlot, std::max(l[2] / len, double{ambient}), 3));
  const Point plainTop = PixelOf({-5, 0, 20}), mirroredTop = PixelOf({5, 0, 20});
  EXPECT_EQ(At(pixels, plainTop.h, plainTop.v), lit);
  EXPECT_EQ(At(pixels, mirroredTop.h, mirroredTop.v), lit) << "a mirrored box still faces outward";
  const Point shaded = PixelOf({18, -18, 0});
  EXPECT_EQ(At(pixels, shaded.h, shaded.v), Packed(ShadeColorAtBrightness(kSlot, ambient, 5)));
  EXPECT_NE(FindShadowEntry(plate_, kTop), nullptr);
  // After the drawing the instances are empty records again.
  for (std::int32_t i : {plain, mirrored}) {
    EXPECT_EQ(object(i).lastFace, -1);
    EXPECT_EQ(object(i).lastPoint, -1);
  }
  EXPECT_EQ(object(mirrored).points, before.points);
  EXPECT_EQ(object(mirrored).segments, before.segments);
  flags = saved;
}

// Deleting the cube (as undoing its creation does) takes its shadow off the plate.
TEST_F(QuickPaintShadowTest, ADeletedObjectTakesItsShadowsAlong) {
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  const Point shaded = PixelOf({18, -18, 0});
  const Point lit = PixelOf({-30, 30, 0});
  ASSERT_NE(At(Pixels(), shaded.h, shaded.v), At(Pixels(), lit.h, lit.v));
  DeleteObject(kSlot, cube_, 1);
  EXPECT_FALSE(ShadowPolygonsExist());
  ASSERT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), 0);
  const std::vector<std::uint32_t> pixels = Pixels();
  EXPECT_EQ(At(pixels, shaded.h, shaded.v), At(pixels, lit.h, lit.v));
}

TEST_F(QuickPaintShadowTest, EscInTheSweepLeavesWireFrameAndNoShadows) {
  gAbortRequested = 1;
  EXPECT_EQ(QuickPaint(kQuickShowColor | kQuickShadows), -1);
  EXPECT_EQ(window().displayMode, kDisplayWireFrame);
  EXPECT_FALSE(ShadowPolygonsExist());
  EXPECT_EQ(gAbortRequested, 0) << "the sweep took the abort";
}

}  // namespace
}  // namespace scenetest
