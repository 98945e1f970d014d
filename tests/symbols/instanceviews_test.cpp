// Symbol instances in the views: the shared box, projection and wire frame per window,
// snapping, picking and select-by inside instances, and the display settings.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/busy.h"
#include "base/progress.h"
#include "files/projectfile.h"
#include "input/instancesnapping.h"
#include "input/picking.h"
#include "input/snapping.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/viewhooks.h"
#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancesnap.h"
#include "symbols/library/levelloading.h"
#include "symbols/thumbnails.h"
#include "testpaths.h"
#include "tests/symbols/symbols_fixture.h"
#include "tests/symbols/symbols_screen.h"
#include "tests/views/rgb_png.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/camera.h"
#include "views/instanceprojection.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"
#include "views/viewcontrol.h"
#include "views/unproject.h"
#include "views/viewstate.h"

namespace symboltest {
namespace {

constexpr double kViewsPi = 3.14159265358979323846;
constexpr int kViewsWidth = 320;
constexpr int kViewsHeight = 240;

class InstanceViews : public SymbolScreenTest {
 protected:
  InstanceViews() : SymbolScreenTest(kViewsWidth, kViewsHeight, "kelvQ_InstanceViews") {}

  void SetUp() override {
    SymbolScreenTest::SetUp();
    window().viewWords[kAxisFlagsWord] = 0;
  }

  void TearDown() override {
    gSymbolLayerFilter = -1;
    ForgetInstanceProjections(kSlot);
    DisposeThumbnailWorld();
    SymbolScreenTest::TearDown();
  }

  // The "Cube" of BuildNest stretched 40 long from y -20, running from behind the eye of a
  // perspective window to far in front of it.
  std::int32_t LongCubeInPerspective() {
    BuildNest();
    const std::int32_t i = Place("Views.qlb", "Cube", {0, -20, 0});
    object(i).symbol->scale = {1, 40, 1};
    FitWindow(-2, -2, 2, 2);
    WindowRecord& w = window();
    SetEyeAndTargetFromView(kSlot);
    CameraBlock camera;
    GetCameraBlock(&w, &camera);
    camera.viewPoint = {0.5, -5, 3};
    camera.centreOfInterest = {0.5, 10, 0};
    camera.hither = 0.1;
    camera.yon = 1000;
    SetCameraBlock(&w, &camera);
    w.projectionKind = static_cast<std::int16_t>(w.projectionKind | kPerspective);
    SetViewFromEyeAndTarget(kSlot);
    BuildViewMatrices(&w);
    Redraw();
    return i;
  }

  // "Views.qlb": "Cube" (a unit cube on layer "Parts", COLR 4) and "Nest" (a unit cube
  // at x 3 and the cube nested with scale 2 and 90 degrees about z).
  std::int16_t BuildNest() {
    const std::int16_t lib = NewLibrary("Views.qlb");
    ScratchCube();
    ObjectRecord& cube = object(0, kScratchProjectSlot);
    cube.layer = ScratchLayer("Parts");
    fixturehelp::SetColor(cube, 4);
    WriteLevel(lib, -1, 0, "Cube");
    ScratchCube({3, 0, 0});
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Views.qlb", "Cube", &ref), 0);
    const std::int32_t nested = AddInstance(kScratchProjectSlot, ref, 0);
    SymbolInstanceRecord* n = object(nested, kScratchProjectSlot).symbol;
    n->scale = {2, 2, 2};
    n->rotation = {0, 0, kViewsPi / 2};
    n->boxMinimum = {0, 0, 0};
    n->boxMaximum = {1, 1, 1};
    WriteLevel(lib, -1, 0, "Nest");
    ClearWindowModel(kScratchProjectSlot);
    return lib;
  }

  // An instance of the definition in the project, its box the unit cube's.
  std::int32_t Place(const char* library, const char* name, ModelPoint offset = {0, 0, 0}) {
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kSlot, library, name, &ref), 0);
    const std::int32_t i = AddInstance(kSlot, ref, 0);
    object(i).symbol->offset = offset;
    object(i).symbol->boxMinimum = {0, 0, 0};
    object(i).symbol->boxMaximum = {1, 1, 1};
    object(i).layer = 0;
    return i;
  }

  static void FitWindow(double x0, double y0, double x1, double y1) {
    WindowRecord& w = window();
    const double width = x1 - x0, height = y1 - y0;
    const double r[4] = {x0 - width / 4, y0 - height / 4, x1 + width / 4, y1 + height / 4};
    std::memcpy(w.viewRect, r, sizeof r);
    BuildViewMatrices(&w);
  }

  static void Redraw() {
    SetPort(window().window);
    EraseRect(&window().drawingRect);
    ASSERT_EQ(DrawModelWireframe(kSlot), 0);
  }

  std::vector<std::uint32_t> Pixels() const { return ScreenPixels(); }

  static std::size_t Inked(const std::vector<std::uint32_t>& pixels) {
    std::size_t n = 0;
    for (std::uint32_t p : pixels) n += p != 0xFFFFFF;
    return n;
  }

  void ExpectGolden(const std::string& name) const { ExpectSymbolsGolden(name, Pixels(), kViewsWidth, kViewsHeight); }
};

TEST_F(InstanceViews, BoxTablesHaveTheFixedTopologyAndCornersFollowTheInstance) {
  // Start point, previous, next, mate of each segment; outline s / 4.
  const std::int32_t table[24][4] = {
      {0, 1, 3, 20},  {1, 2, 0, 8},   {2, 3, 1, 12},  {3, 0, 2, 16},  {4, 7, 5, 10},  {5, 4, 6, 14},
      {6, 5, 7, 18},  {7, 6, 4, 22},  {0, 11, 9, 1},  {1, 8, 10, 15}, {5, 9, 11, 4},  {4, 10, 8, 21},
      {1, 15, 13, 2}, {2, 12, 14, 19}, {6, 13, 15, 5}, {5, 14, 12, 9}, {2, 19, 17, 3}, {3, 16, 18, 23},
      {7, 17, 19, 6}, {6, 18, 16, 13}, {3, 23, 21, 0}, {0, 20, 22, 11}, {4, 21, 23, 7}, {7, 22, 20, 17},
  };
  for (int s = 0; s < 24; ++s) {
    const SegmentRecord& g = gInstanceBoxSegments[s];
    EXPECT_EQ(g.startPoint, table[s][0]) << s;
    EXPECT_EQ(g.previous, table[s][1]) << s;
    EXPECT_EQ(g.next, table[s][2]) << s;
    EXPECT_EQ(g.mate, table[s][3]) << s;
    EXPECT_EQ(g.outline, s / 4) << s;
  }
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(gInstanceBoxFaces[f].firstOutline, f);
    EXPECT_EQ(gInstanceBoxOutlines[f].firstSegment, 4 * f);
    EXPECT_EQ(gInstanceBoxOutlines[f].face, f);
  }
  // Scale (2, 1, 1), 90 degrees about z, moved by (10, 0, 0): corner 2 (max x, max y,
  // min z) of the unit box lands at (10 - 1, 2, 0).
  SymbolInstanceRecord r;
  InitSymbolInstanceRecord(&r);
  r.scale = {2, 1, 1};
  r.rotation = {0, 0, kViewsPi / 2};
  r.offset = {10, 0, 0};
  r.boxMinimum = {0, 0, 0};
  r.boxMaximum = {1, 1, 1};
  ModelPoint c[8];
  InstanceBoxCorners(kSlot, &r, c);
  const ModelPoint expected[8] = {{10, 0, 0}, {9, 0, 0}, {9, 2, 0}, {10, 2, 0},
                                  {10, 0, 1}, {9, 0, 1}, {9, 2, 1}, {10, 2, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(c[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(c[i].y, expected[i].y, 1e-9) << i;
    EXPECT_NEAR(c[i].z, expected[i].z, 1e-9) << i;
  }
}

TEST_F(InstanceViews, NestedInstanceDrawsWithDefinitionLayersAndBoxesOnlyWhereAsked) {
  BuildNest();
  const std::int32_t i = Place("Views.qlb", "Nest");
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(i).symbol, 1, 0), 0);
  FitWindow(-3, -1, 5, 3);
  Redraw();
  // Two cubes of eight points each, one from the nested instance.
  EXPECT_EQ(window().projections[i].lastPoint, 15);
  std::int32_t spans = 0;
  ASSERT_NE(InstanceProjectionSpans(kSlot, i, &spans), nullptr);
  EXPECT_EQ(spans, 2);
  ExpectGolden("nested_definition_layers");

  // A second window of the project showing instances as boxes.
  constexpr std::int16_t kOther = 3;
  ASSERT_EQ(InitSharedWindowRecord(kSlot, kOther), 0);
  WindowRecord& other = gWindowRecords[kOther];
  other.drawingRect = window().drawingRect;
  std::memcpy(other.viewRect, window().viewRect, sizeof other.viewRect);
  other.modeOptions[0] |= kShowInstancesAsBoxes;
  BuildViewMatrices(&other);
  ASSERT_EQ(GrowProjectionCache(kOther, 0), 0);
  ASSERT_EQ(ProjectInstance(kOther, i, &other.projections[i], nullptr), 0);
  EXPECT_EQ(other.projections[i].lastPoint, 7);
  // The first window keeps its own projection and its spans.
  ASSERT_EQ(ProjectInstance(kSlot, i, &window().projections[i], nullptr), 0);
  EXPECT_EQ(window().projections[i].lastPoint, 15);
  ASSERT_NE(InstanceProjectionSpans(kSlot, i, &spans), nullptr);
  EXPECT_EQ(InstanceProjectionSpans(kOther, i, &spans), nullptr);
  ForgetInstanceProjections(kOther);
  const std::int16_t previous = other.previousWindow, next = other.nextWindow;
  DetachProjectWindow(kOther);
  gWindowRecords[previous].nextWindow = next;
  gWindowRecords[next].previousWindow = previous;
  other.nextWindow = other.previousWindow = kOther;
}

TEST_F(InstanceViews, UnavailableOrMirroredInstancesDrawTheirBox) {
  const std::int32_t closed = Place("Gone.qlb", "Cube");
  fixturehelp::SetColor(object(closed), 3);
  FitWindow(-1, -1, 2, 2);
  ASSERT_EQ(GrowProjectionCache(kSlot, 0), 0);
  EXPECT_EQ(ProjectInstance(kSlot, closed, &window().projections[closed], nullptr), 7);
  EXPECT_EQ(window().projections[closed].lastPoint, 7);
  Redraw();
  ExpectGolden("closed_library_box");

  // Mirrored: the same outline of pixels, and the shared table as it was.
  std::vector<SegmentRecord> before(gInstanceBoxSegments, gInstanceBoxSegments + 24);
  const std::vector<std::uint32_t> plain = Pixels();
  object(closed).symbol->scale = {-1, 1, 1};
  object(closed).symbol->offset = {1, 0, 0};
  Redraw();
  EXPECT_EQ(Pixels(), plain);
  for (int s = 0; s < 24; ++s) {
    EXPECT_EQ(gInstanceBoxSegments[s].next, before[static_cast<std::size_t>(s)].next) << s;
    EXPECT_EQ(gInstanceBoxSegments[s].mate, before[static_cast<std::size_t>(s)].mate) << s;
  }
}

// "Loop" holds a unit cube and an instance of itself two units along x, as a library
// written elsewhere may: its instance draws the cubes of as many levels as the nesting
// limit allows, then the box of the instance standing there; the user is told once, not
// again at the next redraw.
TEST_F(InstanceViews, NestingPastTheLimitDrawsTheBoxAndTellsTheUser) {
  const std::int16_t lib = NewLibrary("Loop.qlb");
  ScratchCube();
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Loop.qlb", "Loop", &ref), 0);
  const std::int32_t nested = AddInstance(kScratchProjectSlot, ref, 0);
  SymbolInstanceRecord* n = object(nested, kScratchProjectSlot).symbol;
  n->offset = {2, 0, 0};
  n->boxMinimum = {0, 0, 0};
  n->boxMaximum = {1, 1, 1};
  WriteLevel(lib, -1, 0, "Loop");
  ClearWindowModel(kScratchProjectSlot);
  const std::int32_t i = Place("Loop.qlb", "Loop");
  SetAlertScript(true);
  RecordedAlerts().clear();
  FitWindow(-1, -1, 2 * kSymbolNestingLimit + 2, 2);
  Redraw();
  SetAlertScript(false);
  std::int32_t spans = 0;
  ASSERT_NE(InstanceProjectionSpans(kSlot, i, &spans), nullptr);
  EXPECT_EQ(spans, kSymbolNestingLimit + 1) << "a cube a level, then the box";
  EXPECT_EQ(window().projections[i].lastPoint, 8 * (kSymbolNestingLimit + 1) - 1);
  int alerts = 0;
  for (const AlertCall& a : RecordedAlerts()) alerts += a.texts[0].find("1606") != std::string::npos;
  EXPECT_EQ(alerts, 1) << "told once";
  RecordedAlerts().clear();
  SetAlertScript(true);
  Redraw();
  SetAlertScript(false);
  EXPECT_TRUE(RecordedAlerts().empty()) << "not again at the next redraw";
}

// The perspective extents that the deformation tools fit count an instance by its box.
TEST_F(InstanceViews, PerspectiveExtentsCountAnInstanceByItsBox) {
  Place("Gone.qlb", "Cube", {0, 0, 0});
  FitWindow(-1, -1, 2, 2);
  WindowRecord& w = window();
  SetEyeAndTargetFromView(kSlot);
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind | kPerspective);
  BuildViewMatrices(&w);
  double rect[4];
  PerspectiveModelExtents(kSlot, rect);
  ASSERT_LT(rect[0], rect[2]) << "the instance's box spans the extents";
  ASSERT_LT(rect[1], rect[3]);
  // The box's corners are where the view shows them, in the view rectangle's units.
  const double slack = 1e-9 * (1 + std::fabs(rect[2] - rect[0]) + std::fabs(rect[3] - rect[1]));
  for (const ModelPoint corner : {ModelPoint{0, 0, 0}, ModelPoint{1, 1, 1}}) {
    ModelPoint c = corner;
    ProjectToView(kSlot, &c);
    EXPECT_GE(c.x, rect[0] - slack);
    EXPECT_LE(c.x, rect[2] + slack);
    EXPECT_GE(c.y, rect[1] - slack);
    EXPECT_LE(c.y, rect[3] + slack);
  }
}

// Fitting the view counts what an instance showing its definition's layers shows, nested
// instances placed where they stand; another instance counts by its box.
TEST_F(InstanceViews, ViewExtentsOfAnInstanceShowingItsLayersCoverItsDefinition) {
  BuildNest();
  const std::int32_t nest = Place("Views.qlb", "Nest");
  FitWindow(-1, -1, 2, 2);
  auto extents = [&] {
    double rect[4] = {0, 0, 0, 0};
    std::int16_t first = 1;
    ObjectViewExtents(kSlot, nest, rect, &first);
    return std::vector<double>(rect, rect + 4);
  };
  auto inside = [&](const std::vector<double>& r, ModelPoint p) {
    ProjectToView(kSlot, &p);
    return p.x >= r[0] - 1e-9 && p.x <= r[2] + 1e-9 && p.y >= r[1] - 1e-9 && p.y <= r[3] + 1e-9;
  };
  const ModelPoint ownCube{3.5, 0.5, 0.5}, nestedCube{-1, 1, 0.5};
  const std::vector<double> boxOnly = extents();
  EXPECT_FALSE(inside(boxOnly, ownCube)) << "without the definition's layers: the box";
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(nest).symbol, 1, 0), 0);
  const std::vector<double> shown = extents();
  EXPECT_TRUE(inside(shown, ownCube));
  EXPECT_TRUE(inside(shown, nestedCube)) << "the nested instance placed by its parent";
}

// Zoomed in so far that the instance's projection passes the pixel range, its objects are
// drawn again from their points: from where the instance stands, so the pixels are those
// of a plain cube at that place.
TEST_F(InstanceViews, AClippedInstanceDrawsWhereItStands) {
  BuildNest();
  const std::int32_t i = Place("Views.qlb", "Cube", {10, 0, 0});
  // A few thousandths around the middle of the cube's lower front edge.
  FitWindow(-1, -1, 12, 2);
  ModelPoint middle{10.5, 0, 0};
  ProjectToView(kSlot, &middle);
  FitWindow(middle.x - 0.002, middle.y - 0.001, middle.x + 0.002, middle.y + 0.001);
  Redraw();
  ASSERT_EQ(window().projections[i].clipState, 2) << "past the pixel range";
  auto inked = [](const std::vector<std::uint32_t>& pixels) {
    std::vector<bool> out;
    for (std::uint32_t p : pixels) out.push_back(p != 0xFFFFFF);
    return out;
  };
  const std::vector<bool> instance = inked(Pixels());
  object(i).symbol->offset = {100, 100, 0};
  const std::int32_t plain = BuildUnitCube(kSlot);
  for (std::int32_t k = 0; k <= object(plain).lastPoint; ++k) object(plain).points[k].x += 10;
  Redraw();
  EXPECT_GT(Inked(Pixels()), 0u) << "the cube's edge crosses the window";
  EXPECT_TRUE(instance == inked(Pixels()));
}

TEST_F(InstanceViews, ADefinitionObjectDrawsOnlyInItsLayersPass) {
  BuildNest();
  window().layers->activeLayer = 0;
  const std::int32_t i = Place("Views.qlb", "Cube");
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(i).symbol, 1, 0), 0);
  const std::int16_t parts = FindLayerByName(window().layers, "Parts");
  ASSERT_GE(parts, 1);
  FitWindow(-1, -1, 2, 2);
  Redraw();
  for (std::int16_t pass : {std::int16_t(-1), parts, std::int16_t(parts + 1), std::int16_t(-2)}) {
    EraseRect(&window().drawingRect);
    gSymbolLayerFilter = pass;
    ASSERT_EQ(DrawInstanceWireframe(kSlot, i, object(i).symbol, kSlotBlack, 1), 0);
    const bool drawn = pass == -1 || pass == parts;
    EXPECT_EQ(Inked(Pixels()) > 0, drawn) << pass;
  }
}

TEST_F(InstanceViews, SnappingAndPickingReachInside) {
  BuildNest();
  const std::int32_t i = Place("Views.qlb", "Nest", {10, 0, 0});
  FitWindow(5, -3, 15, 5);
  Redraw();
  // Vertex numbers run over the plain cube (0-7), then the nested one (8-15). The
  // nested cube's corner (1, 0, 0) is scaled by 2, turned to (0, 2, 0), moved by 10.
  ModelPoint p{};
  std::int32_t counter = 0;
  std::int16_t hidden = -1;
  ASSERT_EQ(GetInstanceSnapPoint(kSlot, i, 9, &counter, &p, &hidden), 1);
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 2, 1e-9);
  EXPECT_NEAR(p.z, 0, 1e-9);
  EXPECT_EQ(hidden, 0);
  counter = 0;
  EXPECT_EQ(GetInstanceSnapPoint(kSlot, i, 16, &counter, &p, &hidden), 0);
  EXPECT_EQ(counter, 16);

  // The snap to the vertex under its own pixel finds that world point.
  const ProjectionRecord& r = window().projections[i];
  std::int32_t limit = 5;
  ModelPoint world{};
  ASSERT_EQ(SnapToInstanceVertex(kSlot, i, r.points[2 * 9], r.points[2 * 9 + 1], &limit, &world), 1);
  EXPECT_NEAR(world.y, 2, 1e-9);

  // A shared edge is offered once: twelve edges for each cube.
  double best = 4;
  InstanceSegmentHit hit{};
  const std::int32_t mx = (r.points[0] + r.points[2]) / 2, my = (r.points[1] + r.points[3]) / 2;
  EXPECT_EQ(SnapToInstanceSegment(kSlot, i, mx, my, false, &best, &hit), 1);
  EXPECT_LT(best, 4);
  int edges = 0;
  ForEachInstanceEdge(kSlot, i, [&](const ModelPoint&, const ModelPoint&) { ++edges; });
  EXPECT_EQ(edges, 24) << "twelve for each of the two cubes";

  // A face under the cursor: the centre of the plain cube's top face, at x 13.5, y 0.5.
  ModelPoint viewPoint{13.5, 0.5, 1};
  ProjectToView(kSlot, &viewPoint);
  std::int32_t fh = 0, fv = 0;
  for (std::int32_t k = 4; k < 8; ++k) fh += r.points[2 * k], fv += r.points[2 * k + 1];
  double depth = -1e300;
  ModelPoint centre{};
  ASSERT_EQ(SnapToInstanceFace(kSlot, i, fh / 4, fv / 4, &viewPoint, &depth, &centre), 1);
  EXPECT_NEAR(centre.x, 13.5, 1e-9);
  EXPECT_NEAR(centre.y, 0.5, 1e-9);

  // With "Eliminate Backfaces" a vertex touching only back faces is hidden: seen from
  // above, the bottom corners of a cube touch only faces turned away... the top ones
  // touch the top face.
  window().modeOptions[2] |= 1;
  Redraw();
  int hiddenCount = 0;
  for (std::int32_t k = 0; k < 8; ++k) {
    counter = 0;
    ASSERT_EQ(GetInstanceSnapPoint(kSlot, i, k, &counter, &p, &hidden), 1);
    hiddenCount += hidden;
  }
  EXPECT_GT(hiddenCount, 0);
  EXPECT_LT(hiddenCount, 8);
  window().modeOptions[2] &= ~1;
}

// A long cube instance runs from behind the eye of a perspective window to far in front
// of it: the cursor on the edge's visible part snaps to that edge, its end behind the eye
// clipped away.
TEST_F(InstanceViews, SnappingInPerspectiveClipsAnEdgeBehindTheEye) {
  const std::int32_t i = LongCubeInPerspective();
  WindowRecord& w = window();
  // A point of the edge along y at x 0, z 0, well in front of the eye.
  ModelPoint on{0, 8, 0};
  Point at{};
  WorldToWindowPoint(kSlot, &on, &at);
  const Rect& d = w.drawingRect;
  ASSERT_TRUE(at.h > d.left && at.h < d.right && at.v > d.top && at.v < d.bottom) << "in the window";
  double best = 4;
  InstanceSegmentHit hit{};
  ASSERT_EQ(SnapToInstanceSegment(kSlot, i, at.h, at.v, false, &best, &hit), 1);
  EXPECT_LT(best, 1.5);
  EXPECT_NEAR(hit.start.x, 0, 1e-9) << "the edge at x 0, z 0";
  EXPECT_NEAR(hit.start.z, 0, 1e-9);
  EXPECT_NEAR(hit.end.x, 0, 1e-9);
  EXPECT_NEAR(hit.end.z, 0, 1e-9);
}

// The same long cube seen from above it, in perspective: its top face runs from behind
// the eye to far in front, so the projection holds no true pixels for its near corners.
// The cursor on the face's visible part still finds the face, at the depth of the point
// under it.
TEST_F(InstanceViews, FaceSnappingInPerspectiveTestsTheFaceInSpace) {
  const std::int32_t i = LongCubeInPerspective();
  WindowRecord& w = window();
  for (const ModelPoint on : {ModelPoint{0.5, 8, 1}, ModelPoint{0.25, 3, 1}, ModelPoint{0.75, 15, 1}}) {
    ModelPoint seen = on;
    Point at{};
    WorldToWindowPoint(kSlot, &seen, &at);
    const Rect& d = w.drawingRect;
    ASSERT_TRUE(at.h > d.left && at.h < d.right && at.v > d.top && at.v < d.bottom) << "in the window";
    ModelPoint view{};
    WindowToViewPoint(kSlot, at.h, at.v, &view);
    double depth = -1e300;
    ModelPoint centre{};
    ASSERT_EQ(SnapToInstanceFace(kSlot, i, at.h, at.v, &view, &depth, &centre), 1) << on.y;
    // The point on the face under the cursor: the top face, near the point aimed at.
    ModelPoint hit{view.x, view.y, depth};
    ViewToWorldAtDepth(kSlot, &hit, 1);
    EXPECT_NEAR(hit.z, 1, 1e-4) << on.y;
    EXPECT_NEAR(hit.y, on.y, 0.5) << on.y;
    EXPECT_NEAR(centre.z, 1, 1e-9) << "the top face's centre";
  }
}

// A 3D text inside a definition has faces as a solid has: the cursor snaps to its corners
// and edges through the instance, as it does to a 3D text standing in the project.
TEST_F(InstanceViews, SnappingReachesA3DTextInsideAnInstance) {
  const std::int16_t lib = NewLibrary("Lettered.qlb");
  ScratchCube();
  ObjectRecord& cube = object(0, kScratchProjectSlot);
  ASSERT_EQ(NewTextObjectRecord(&cube, true), 0);
  cube.text->kind = 2;
  cube.text->characters = NewPtrClear(2);
  cube.text->characters[0] = 'A';
  cube.text->characterCount = 1;
  cube.text->height = 1;
  cube.text->widthPercentage = 100;
  WriteLevel(lib, -1, 0, "Lettered");
  ClearWindowModel(kScratchProjectSlot);
  const std::int32_t i = Place("Lettered.qlb", "Lettered", {10, 0, 0});
  FitWindow(9, -1, 12, 2);
  Redraw();
  const ProjectionRecord& r = window().projections[i];
  ASSERT_GE(r.lastPoint, 7);
  SetPort(window().window);
  struct Case {
    std::int16_t snap;
    Point local;  // a pixel off the corner (1, 0, 0), or off the middle of the edge along x
  } cases[] = {
      {1, Point{static_cast<std::int16_t>(r.points[2] + 1), static_cast<std::int16_t>(r.points[3])}},
      {2, Point{static_cast<std::int16_t>((r.points[0] + r.points[2]) / 2),
                static_cast<std::int16_t>((r.points[1] + r.points[3]) / 2 + 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snap);
    Point global = c.local;
    LocalToGlobal(&global);
    ModelPoint view{}, world{};
    WindowToViewPoint(kSlot, c.local.h, c.local.v, &view);
    view.z = 0;
    world = view;
    window().objectSnap = c.snap;
    SnapToObjects(kSlot, global.h, global.v, &view, &world, nullptr);
    EXPECT_NEAR(world.y, 0, 1e-6);
    EXPECT_NEAR(world.z, 0, 1e-6);
    if (c.snap == 1) {
      EXPECT_NEAR(world.x, 11, 1e-6);
    }
  }
  window().objectSnap = 0;
}

TEST_F(InstanceViews, IntersectionSnapFindsEdgesCrossingInsideInstances) {
  BuildNest();
  const std::int32_t a = Place("Views.qlb", "Cube", {10, 0, 0});
  Place("Views.qlb", "Cube", {10.5, -0.5, 0});
  FitWindow(9, -2, 12, 2);
  Redraw();
  // The first cube's edge along x at y 0 meets the second's along y at x 10.5; the
  // cursor a little off that crossing, on the first edge.
  const ProjectionRecord& r = window().projections[a];
  Point local{static_cast<std::int16_t>((r.points[0] + r.points[2]) / 2 + 2),
              static_cast<std::int16_t>((r.points[1] + r.points[3]) / 2)};
  ModelPoint view{}, world{};
  WindowToViewPoint(kSlot, local.h, local.v, &view);
  view.z = 0;
  world = view;
  SetPort(window().window);
  LocalToGlobal(&local);
  window().objectSnap = 6;
  SnapToObjects(kSlot, local.h, local.v, &view, &world, nullptr);
  EXPECT_NEAR(world.x, 10.5, 1e-6);
  EXPECT_NEAR(world.y, 0, 1e-6);
  EXPECT_TRUE(std::fabs(world.z) < 1e-6 || std::fabs(world.z - 1) < 1e-6) << world.z;
  window().objectSnap = 0;
}

TEST_F(InstanceViews, PickingSelectByAndLayerMarksSeeTheDefinition) {
  BuildNest();
  const std::int32_t layers = Place("Views.qlb", "Cube");
  const std::int32_t active = Place("Views.qlb", "Cube", {4, 0, 0});
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(layers).symbol, 1, 0), 0);
  const std::int16_t parts = FindLayerByName(window().layers, "Parts");
  ASSERT_GE(parts, 1);
  EXPECT_EQ(window().layers->layers[parts].flags & 5, 5) << "added visible and snapable";

  // Locked "Parts": the definition-layers instance is refused with reason 4.
  window().layers->layers[parts].flags |= kLayerLocked;
  std::int16_t reason = 0;
  EXPECT_EQ(IsObjectPickable(kSlot, layers, -1, &reason), 0);
  EXPECT_EQ(reason, 4);
  EXPECT_EQ(IsObjectPickable(kSlot, active, -1, &reason), 1);
  window().layers->layers[parts].flags &= ~kLayerLocked;
  EXPECT_EQ(IsObjectPickable(kSlot, layers, -1, &reason), 1);

  EXPECT_EQ(InstanceShowsLayer(kSlot, layers, parts), 1);
  EXPECT_EQ(InstanceShowsLayer(kSlot, layers, 0), 0);
  EXPECT_EQ(InstanceShowsLayer(kSlot, active, 0), 1);

  // Select-by colour: "Best Matching" maps COLR 4 through the level; "Active Color"
  // answers by the instance's own COLR.
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(layers).symbol, 1, &d, 0), 0);
  SymbolLevel& level = d->levels[0];
  ASSERT_GE(level.colorCount, 4);
  object(layers).symbol->flags |= 0x100;
  level.colorMap[3] = 4;
  EXPECT_EQ(InstanceShowsColor(kSlot, layers, 3), 1);
  EXPECT_EQ(InstanceShowsColor(kSlot, layers, 2), 0);
  fixturehelp::SetColor(object(active), 2);
  EXPECT_EQ(InstanceShowsColor(kSlot, active, 3), 0);
  fixturehelp::SetColor(object(active), 4);
  EXPECT_EQ(InstanceShowsColor(kSlot, active, 3), 1);

  // Showing "Parts" marks exactly the instance with an object on it.
  object(layers).changeWord = object(active).changeWord = 0;
  ASSERT_EQ(MarkInstancesShowingLayer(kSlot, parts, &object(0), *project().lastObject + 1, nullptr), 1);
  EXPECT_NE(object(layers).changeWord & 0xFF00, 0);
  EXPECT_EQ(object(active).changeWord & 0xFF00, 0);
}

}  // namespace
}  // namespace symboltest

namespace symboltest {
namespace {

std::vector<std::int32_t>& RedrawnInstances() {
  static std::vector<std::int32_t> redrawn;
  return redrawn;
}

void RecordInstanceRedraw(std::int16_t, std::int32_t object, std::int16_t) { RedrawnInstances().push_back(object); }

TEST_F(InstanceViews, DefinitionColorsAndLayersComeIntoTheProjectOnce) {
  const std::int16_t lib = BuildNest();
  const std::int32_t i = Place("Views.qlb", "Cube");
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 0);
  SymbolLevel& level = d->levels[0];
  ASSERT_GE(level.colorCount, 3);
  SymbolLibraryTable* table = LibraryTableOf(kSlot);
  if (!table->styles) {
    ASSERT_EQ(CreateSurfaceStyleList(&table->styles), 0);
  }
  const char* names[3] = {"Brass", "Oak", "Slate"};
  for (int k = 0; k < 3; ++k) {
    const std::int16_t s = AddSurfaceStyle(nullptr, table->styles);
    ASSERT_GE(s, 0);
    const RGBColor odd{0x1234, 0x5678, static_cast<std::uint16_t>(0x9ABC + 0x1111 * k)};
    InitStyleFromColor(&odd, StyleAt(table->styles, s));
    StyleAt(table->styles, s)->flags &= ~kStyleFreeSlot;
    std::strcpy(reinterpret_cast<NamedItemHeader*>(StyleAt(table->styles, s))->name, names[k]);
    level.styleMap[k] = s;
  }
  WindowColorTable* colors = window().colorTable;
  colors->colorMode = 16;
  colors->colorCount = 16;
  NamedList* styles = window().surfaceStyles;
  // A project holds a style per colour of its table.
  if (CountNamedItems(styles) == 0) {
    ASSERT_EQ(CreatePaletteSurfaceStyles(colors, styles), 0);
  }
  const std::int16_t before = CountNamedItems(styles);
  ASSERT_EQ(SetInstanceColorDisplay(kSlot, object(i).symbol, 2, 0), 0);
  EXPECT_EQ(CountNamedItems(styles), before + 3);
  for (const char* name : names) EXPECT_TRUE(NamedItemExists(styles, name)) << name;
  EXPECT_EQ(colors->colorMode, kExtendedColorMode);
  const std::vector<std::int16_t> map(level.colorMap, level.colorMap + level.colorCount);
  ASSERT_EQ(SetInstanceColorDisplay(kSlot, object(i).symbol, 2, 0), 0);
  EXPECT_EQ(CountNamedItems(styles), before + 3);
  EXPECT_EQ(std::vector<std::int16_t>(level.colorMap, level.colorMap + level.colorCount), map);
  EXPECT_EQ((object(i).symbol->flags >> 8) & 3, 2);

  // Layers by name: added once, visible and snapable, then reused.
  const std::int16_t layersBefore = window().layers->lastLayer;
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(i).symbol, 1, 0), 0);
  const std::int16_t added = window().layers->lastLayer;
  EXPECT_GT(added, layersBefore);
  const std::int16_t parts = FindLayerByName(window().layers, "Parts");
  EXPECT_EQ(window().layers->layers[parts].flags, 5);
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(i).symbol, 1, 0), 0);
  EXPECT_EQ(window().layers->lastLayer, added);
  (void)lib;
}

TEST_F(InstanceViews, ChangedDefinitionsRedrawTheirInstancesOnceAndBoxesRestoreCounts) {
  const std::int16_t lib = BuildNest();
  const std::int32_t cube = Place("Views.qlb", "Cube");
  const std::int32_t nest = Place("Views.qlb", "Nest");
  const std::int32_t gone = Place("Gone.qlb", "Cube");
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(nest).symbol, 1, &d, 0), 0);
  std::int16_t cubeIndex = -1, has = 0;
  FindSymbolDefinition(kSlot, lib, "Cube", 0, &cubeIndex, &has);
  ASSERT_GE(cubeIndex, 0);
  RedrawnInstances().clear();
  {
    ModelViewNotices notices = gModelViewNotices.Get();
    notices.redrawObject = RecordInstanceRedraw;
    const InterfaceOverride<ModelViewNotices> watch(gModelViewNotices, notices);
    MarkInstancesOfDefinition(kSlot, lib, cubeIndex, -1);
    UpdateMarkedInstances(kSlot);
  }
  EXPECT_EQ(RedrawnInstances(), (std::vector<std::int32_t>{cube, nest}));
  for (std::int32_t k : {cube, nest, gone}) EXPECT_EQ(object(k).symbol->flags & kInstanceMarked, 0) << k;

  // The clipboard's boxes: counts set aside and put back exactly, twice over.
  SymbolLibrary* l = OpenLibrary(kSlot, lib);
  std::vector<std::int32_t> counts;
  for (std::int16_t k = 0; k <= l->lastDefinition; ++k) counts.push_back(l->definitions[k].levels[0].objectCount);
  EXPECT_EQ(SetInstanceLevelsShown(kSlot, 0), 1);
  EXPECT_EQ(SetInstanceLevelsShown(kSlot, 0), 1);
  EXPECT_EQ(GetInstanceDefinition(kSlot, object(cube).symbol, 0, &d, 0), kInstanceLevelMissing);
  EXPECT_EQ(SetInstanceLevelsShown(kSlot, 1), 1);
  for (std::int16_t k = 0; k <= l->lastDefinition; ++k)
    EXPECT_EQ(l->definitions[k].levels[0].objectCount, counts[static_cast<std::size_t>(k)]) << k;
  EXPECT_EQ(GetInstanceDefinition(kSlot, object(cube).symbol, 0, &d, 0), 0);
}

}  // namespace
}  // namespace symboltest

namespace symboltest {
namespace {

TEST_F(InstanceViews, ThumbnailColoursAreTheCubeRampsAndBlack) {
  Handle data = nullptr;
  std::int32_t size = 0;
  ASSERT_EQ(LoadResourceCopy(FourCC("CLUT"), kThumbnailClut, &data, &size), 0);
  ASSERT_EQ(size, CTabBytes(256));
  ColorTable* table = reinterpret_cast<ColorTable*>(*data);
  EXPECT_EQ(table->ctSeed, 0);
  EXPECT_EQ(table->ctFlags, 0);
  EXPECT_EQ(table->ctSize, 255);
  const ColorSpec* e = CTabEntries(table);
  struct Case {
    int index;
    std::uint16_t r, g, b;
  } cases[] = {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {214, 0, 0, 0x3333}, {215, 0xEEEE, 0, 0},
               {254, 0x1111, 0x1111, 0x1111}, {255, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(e[c.index].value, c.index);
    EXPECT_EQ(e[c.index].rgb.red, c.r) << c.index;
    EXPECT_EQ(e[c.index].rgb.green, c.g) << c.index;
    EXPECT_EQ(e[c.index].rgb.blue, c.b) << c.index;
  }
  DisposeHandle(data);
}

TEST_F(InstanceViews, ANestingUpdateDrawsNewThumbnails) {
  const std::int16_t lib = BuildNest();
  std::int16_t cube = -1, nest = -1, has = 0;
  FindSymbolDefinition(kSlot, lib, "Cube", 0, &cube, &has);
  FindSymbolDefinition(kSlot, lib, "Nest", 0, &nest, &has);
  ASSERT_GE(nest, 0);
  const SymbolLevel& level = LiveDefinition(kSlot, lib, nest)->levels[0];
  const std::vector<std::uint8_t> written(level.thumbnail, level.thumbnail + level.thumbnailSize);
  LiveDefinition(kSlot, lib, cube)->levels[0].boxMaximum = {1, 1, 4};
  ASSERT_EQ(UpdateNestingDefinitions(kSlot, lib, cube, 0, 0, nullptr), 0);
  const SymbolLevel& now = LiveDefinition(kSlot, lib, nest)->levels[0];
  ASSERT_EQ(now.thumbnailSize, 6152);
  const std::vector<std::uint8_t> drawn(now.thumbnail, now.thumbnail + now.thumbnailSize);
  EXPECT_NE(drawn, written) << "the sample written with the level is replaced";
  // The picture went into the file with the new box.
  UnloadSymbolLibrary(kSlot, lib, false);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Views.qlb", false, false), 0);
  const std::int16_t again = LibraryTableOf(kSlot)->currentLibrary;
  FindSymbolDefinition(kSlot, again, "Nest", 0, &nest, &has);
  const SymbolLevel& read = LiveDefinition(kSlot, again, nest)->levels[0];
  EXPECT_EQ(std::vector<std::uint8_t>(read.thumbnail, read.thumbnail + read.thumbnailSize), drawn);
}

// "Cube" nested in "Nest": renamed, and then without its level, "Cube" has "Nest" drawn
// again each time, and the file holds the new picture.
TEST_F(InstanceViews, ARenameOrALostLevelDrawsTheNestingLevelAgain) {
  const std::int16_t lib = BuildNest();
  std::int16_t cube = -1, nest = -1, has = 0;
  FindSymbolDefinition(kSlot, lib, "Cube", 0, &cube, &has);
  FindSymbolDefinition(kSlot, lib, "Nest", 0, &nest, &has);
  ASSERT_GE(nest, 0);
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, lib, nest, 0, 0, false, false), 0);
  const auto picture = [&] {
    const SymbolLevel& v = LiveDefinition(kSlot, lib, nest)->levels[0];
    return std::vector<std::uint8_t>(v.thumbnail, v.thumbnail + v.thumbnailSize);
  };
  const std::int16_t other = 3;
  ASSERT_EQ(InitWindowRecord(other, kModelWindowKind), 0);
  const auto inFile = [&] {
    EXPECT_EQ(LoadSymbolLibrary(other, folder_, "Views.qlb", false, false), 0);
    const std::int16_t again = LibraryTableOf(other)->currentLibrary;
    std::int16_t index = -1, found = 0;
    FindSymbolDefinition(other, again, "Nest", 0, &index, &found);
    const SymbolLevel& v = LiveDefinition(other, again, index)->levels[0];
    std::vector<std::uint8_t> bytes(v.thumbnail, v.thumbnail + v.thumbnailSize);
    CloseAllSymbolLibraries(other, -1);
    return bytes;
  };
  const std::vector<std::uint8_t> sample = picture();
  ASSERT_NE(sample.size(), 6152u) << "the sample the tests write";

  // Renamed: the nesting level's picture is drawn (and its instance follows the name).
  ASSERT_EQ(UpdateNestingDefinitions(kSlot, lib, cube, 0, 2, "Crate"), 0);
  const std::vector<std::uint8_t> renamed = picture();
  EXPECT_EQ(renamed.size(), 6152u) << "a picture rendered";
  EXPECT_EQ(inFile(), renamed);

  // Without its level the nested cube is not drawn: another picture.
  SymbolDefinition* d = LiveDefinition(kSlot, lib, cube);
  const std::int32_t flags = d->flags;
  d->flags &= ~1;
  ASSERT_EQ(UpdateNestingDefinitions(kSlot, lib, cube, 0, 1, nullptr), 0);
  LiveDefinition(kSlot, lib, cube)->flags = flags;
  const std::vector<std::uint8_t> lost = picture();
  EXPECT_EQ(lost.size(), 6152u);
  EXPECT_NE(lost, renamed) << "the nested cube is gone from the picture";
  EXPECT_EQ(inFile(), lost);
}

TEST_F(InstanceViews, ALevelRendersIntoAThumbnailThatDrawsAtTwoSizes) {
  const std::int16_t lib = BuildNest();
  std::int16_t nest = -1, has = 0;
  FindSymbolDefinition(kSlot, lib, "Nest", 0, &nest, &has);
  ASSERT_GE(nest, 0);
  const std::int32_t i = Place("Views.qlb", "Nest");
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 0);
  SymbolLevel& level = d->levels[0];
  if (level.thumbnail) DisposePtr(reinterpret_cast<Ptr>(level.thumbnail));
  level.thumbnail = nullptr;
  level.thumbnailSize = 0;
  const double angles[3] = {-kViewsPi / 4, 0, kViewsPi / 6};
  ASSERT_EQ(RenderDefinitionThumbnail(kSlot, lib, nest, 0, 0, angles), 0);
  ASSERT_NE(level.thumbnail, nullptr);
  EXPECT_EQ(level.thumbnailSize, 6152);
  EXPECT_EQ(reinterpret_cast<const ColorTable*>(level.thumbnail)->ctSize, 255);

  SetPort(window().window);
  EraseRect(&window().drawingRect);
  const Rect large{20, 20, 84, 84}, small{120, 20, 152, 52}, empty{200, 20, 232, 52};
  DrawDefinitionThumbnail(level.thumbnail, level.thumbnailSize, &large);
  DrawDefinitionThumbnail(level.thumbnail, level.thumbnailSize, &small);
  // No picture, or one too short for its own table: gray.
  DrawDefinitionThumbnail(nullptr, 0, &empty);
  const Rect shortBlock{20, 120, 52, 152};
  DrawDefinitionThumbnail(level.thumbnail, 2000, &shortBlock);
  const std::vector<std::uint32_t> pixels = Pixels();
  std::size_t grayInk = 0;
  for (int y = 20; y < 52; ++y)
    for (int x = 200; x < 232; ++x) grayInk += pixels[static_cast<std::size_t>(y) * kViewsWidth + x] != 0xFFFFFF;
  EXPECT_EQ(grayInk, 32u * 32u / 2);
  ExpectGolden("thumbnails");
}

// The title the progress window shows now.
std::string LevelProgressTitle() {
  unsigned char title[256] = {};
  GetWTitle(ProgressWindow(), title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

TEST_F(InstanceViews, LevelReadsAndWritesShowTheirPhasesAndAStopEndsAReadWithMinus999) {
  const std::int16_t lib = NewLibrary("Counted.qlb");
  ScratchCube();
  const std::int16_t box = WriteLevel(lib, -1, 0, "Box");
  ScratchCube();
  WriteLevel(lib, box, 2, "Box");
  ClearWindowModel(kScratchProjectSlot);
  // A read under a window already open takes its phase: the byte count follows the stream
  // over the body.
  OpenProgressWindow(1, 0, 1);
  ASSERT_NE(ProgressWindow(), nullptr);
  ASSERT_EQ(ReadSymbolLevel(kSlot, lib, box, 2, kScratchProjectSlot, 2, false, 0x1E146), 0);
  EXPECT_EQ(LevelProgressTitle(), "Loading \"Box\" Level 3");
  const std::int32_t body = GetProgressRangeEnd();
  EXPECT_GT(body, 100);
  EXPECT_GT(SymbolLevelBytesRead(), 0);
  EXPECT_LE(SymbolLevelBytesRead(), body);
  CloseProgressWindow(0);
  ClearWindowModel(kScratchProjectSlot);

  // Progress 1 opens its own window and closes it; a Stop ends the read with -999, the level
  // unloaded, and the next load reads it.
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, lib, box, 0, 1, false, false), 0);
  EXPECT_EQ(ProgressWindow(), nullptr);
  FreeSymbolLevel(kSlot, &LiveDefinition(kSlot, lib, box)->levels[2]);
  gAbortRequested = 1;
  EXPECT_EQ(LoadSymbolLevelObjects(kSlot, lib, box, 2, 1, false, false), -999);
  EXPECT_EQ(gAbortRequested, 0) << "the Stop was taken";
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(LiveDefinition(kSlot, lib, box)->levels[2].objectCount, -1);
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, lib, box, 2, 1, false, false), 0);
  EXPECT_EQ(LiveDefinition(kSlot, lib, box)->levels[2].objectCount, 1);

  // The writer: the display body's phase over objects + 7, the decomposition's over the faces,
  // then the decomposed body's, as far as the window has phases.
  writeProgress_ = true;
  struct WriterPhase {
    const char* title;
    std::int32_t rangeEnd;
  };
  const WriterPhase last[3] = {{"Saving \"One\" Level 1", 1 + 7},
                               {"Decomposing Objects", 6},
                               {"Saving Decomposed Objects", 1 + 7}};
  const char* names[3] = {"One", "Two", "Three"};
  for (std::int16_t phases = 1; phases <= 3; ++phases) {
    OpenProgressWindow(phases, 0, 1);
    ScratchCube();
    ASSERT_GE(WriteLevel(lib, -1, 0, names[phases - 1]), 0);
    EXPECT_EQ(LevelProgressTitle(), last[phases - 1].title);
    EXPECT_EQ(GetProgressRangeEnd(), last[phases - 1].rangeEnd) << phases;
    EXPECT_GT(gFileProgressCount, 0);
    CloseProgressWindow(0);
  }
  writeProgress_ = false;
}


}  // namespace
}  // namespace symboltest
