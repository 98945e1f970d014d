// Symbol previews in a dialog pane: nested definitions at their composed transform,
// shared edges once, boxes for unavailable definitions, definition layers, and the
// origin and handle markers.
#include <cmath>
#include <cstring>
#include <vector>

#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "platform/host/headless.h"
#include "platform/win32/memory.h"
#include "platform/win32/user.h"
#include "tests/model/reported_errors.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancesettings.h"
#include "tests/symbols/symbols_fixture.h"
#include "tests/symbols/symbols_screen.h"
#include "tests/views/line_recorder.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/symbols/previewdraw.h"
#include "views/previewpanes.h"

namespace symboltest {
namespace {

constexpr double kPreviewPi = 3.14159265358979323846;
constexpr int kPaneSide = 200;

using PreviewLineRecord = linerecorder::RecordedLine;
std::vector<PreviewLineRecord>& gRecordedPreviewLines = linerecorder::gLines;
constexpr auto RecordPreviewMove = linerecorder::RecordMove;
constexpr auto RecordPreviewLine = linerecorder::RecordLine;

std::vector<std::pair<std::int32_t, std::int32_t>> gPreviewCalls;
std::int16_t CountPreviewSegment(std::int32_t a, std::int32_t b) {
  gPreviewCalls.emplace_back(a, b);
  return 0;
}

class PreviewDraw : public SymbolScreenTest {
 protected:
  PreviewDraw() : SymbolScreenTest(kPaneSide, kPaneSide, "kelvQ_PreviewDraw") {}

  void SetUp() override {
    SymbolScreenTest::SetUp();
    gPreviewPaneRects[1] = Rect{0, 0, kPaneSide, kPaneSide};
    ResetPreviewView(&window());
    gRecordedPreviewLines.clear();
    gPreviewCalls.clear();
  }

  void TearDown() override {
    InstallNormalLineHooks();
    FreePreviewGeometry();
    SymbolScreenTest::TearDown();
  }

  // "Pre.qlb": "Cube" (a unit cube on layer "Parts") and "Nest" (a cube at x 3 and the
  // cube nested with scale 2 turned 90 degrees about z).
  std::int16_t BuildNest() {
    const std::int16_t lib = NewLibrary("Pre.qlb");
    ScratchCube();
    object(0, kScratchProjectSlot).layer = ScratchLayer("Parts");
    WriteLevel(lib, -1, 0, "Cube");
    ScratchCube({3, 0, 0});
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Pre.qlb", "Cube", &ref), 0);
    const std::int32_t nested = AddInstance(kScratchProjectSlot, ref, 0);
    SymbolInstanceRecord* n = object(nested, kScratchProjectSlot).symbol;
    n->scale = {2, 2, 2};
    n->rotation = {0, 0, kPreviewPi / 2};
    n->boxMaximum = {1, 1, 1};
    WriteLevel(lib, -1, 0, "Nest");
    ClearWindowModel(kScratchProjectSlot);
    return lib;
  }

  std::int32_t Place(const char* library, const char* name) {
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kSlot, library, name, &ref), 0);
    const std::int32_t i = AddInstance(kSlot, ref, 0);
    object(i).symbol->boxMinimum = {0, 0, 0};
    object(i).symbol->boxMaximum = {1, 1, 1};
    object(i).layer = 0;
    return i;
  }

  static void PaneView(double x0, double y0, double x1, double y1, std::uint8_t type) {
    gPreviewViewType = type;
    gPreviewCenterSet = 0;
    const double v[4] = {x0, y0, x1, y1};
    std::memcpy(gPreviewViewRects[1], v, sizeof v);
    SelectPreviewPane(1);
  }

  // Draws the object into the pane with the plain line drawer.
  void DrawPane(std::int32_t i) {
    SetPort(window().window);
    EraseRect(&window().drawingRect);
    ResetPreviewGeometry(DrawPreviewSegment);
    ASSERT_EQ(DrawInstancePreview(kSlot, &object(i), window().window), 0);
  }

  void ExpectPaneGolden(const std::string& name) const {
    ExpectSymbolsGolden("pane_" + name, ScreenPixels(), kPaneSide, kPaneSide);
  }
};

TEST_F(PreviewDraw, SharedEdgesOnceAndNestedObjectsAtTheComposedTransform) {
  BuildNest();
  const std::int32_t i = Place("Pre.qlb", "Nest");
  // The preview draws only what is in memory: the dialogs load the level first.
  SymbolDefinition* loaded = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &loaded, 0), 0);
  PaneView(-3, -1, 5, 3, 1);
  ResetPreviewGeometry(CountPreviewSegment);
  ASSERT_EQ(DrawInstancePreview(kSlot, &object(i), window().window), 0);
  // Two cubes: 12 edges each, each shared by two faces and called once.
  EXPECT_EQ(gPreviewCalls.size(), 24u);
  ASSERT_EQ(gPreviewPointCache.size(), 16u);
  EXPECT_EQ(gPreviewPointBase, 16);
  // The plain cube at x 3, the nested one scaled 2 and turned: x in [-2, 0], y in [0, 2].
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (std::size_t k = 0; k < 16; ++k) {
    const ModelPoint& p = gPreviewPointCache[k].world;
    if (k < 8) {
      lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
      hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
    }
  }
  // The nested cube is walked where it stands in the level: after the plain one.
  double nlo[3] = {1e9, 1e9, 1e9}, nhi[3] = {-1e9, -1e9, -1e9};
  for (std::size_t k = 8; k < 16; ++k) {
    const ModelPoint& p = gPreviewPointCache[k].world;
    const double c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) nlo[a] = std::min(nlo[a], c[a]), nhi[a] = std::max(nhi[a], c[a]);
  }
  EXPECT_NEAR(lo[0], 3, 1e-9);
  EXPECT_NEAR(hi[0], 4, 1e-9);
  EXPECT_NEAR(nlo[0], -2, 1e-9);
  EXPECT_NEAR(nhi[0], 0, 1e-9);
  EXPECT_NEAR(nlo[1], 0, 1e-9);
  EXPECT_NEAR(nhi[1], 2, 1e-9);
  EXPECT_NEAR(nhi[2], 2, 1e-9);
  // Every call names two cached points of one object.
  for (const auto& [a, b] : gPreviewCalls) EXPECT_EQ(a / 8, b / 8);
  // The objects were put back exactly.
  SymbolDefinition* nest = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 0, &nest, 0), 0);
  EXPECT_EQ(nest->levels[0].objects[0].points[0].x, 3);
  EXPECT_EQ(nest->levels[0].objects[1].symbol->scale.x, 2);
}

TEST_F(PreviewDraw, ClosedLibraryDrawsTheBoxAndLayersDecideTheRest) {
  const std::int32_t closed = Place("Gone.qlb", "Cube");
  PaneView(-1, -1, 2, 2, 0);
  DrawPane(closed);
  ExpectPaneGolden("closed_library_box");

  BuildNest();
  const std::int32_t i = Place("Pre.qlb", "Nest");
  ASSERT_EQ(SetInstanceLayerDisplay(kSlot, object(i).symbol, 1, 0), 0);
  const std::int16_t parts = FindLayerByName(window().layers, "Parts");
  ASSERT_GE(parts, 1);
  window().layers->activeLayer = 0;
  PaneView(-3, -1, 5, 3, 1);
  // Hidden: only the plain cube (on the instance's layer) is drawn.
  window().layers->layers[parts].flags = 0;
  ResetPreviewGeometry(CountPreviewSegment);
  ASSERT_EQ(DrawInstancePreview(kSlot, &object(i), window().window), 0);
  EXPECT_EQ(gPreviewCalls.size(), 12u);
  // Ghosted: drawn, in entry 15.
  window().layers->layers[parts].flags = kLayerVisible | kLayerGhosted;
  DrawPane(i);
  ExpectPaneGolden("ghosted_definition_layer");
}

TEST_F(PreviewDraw, MarkersOfAFlatLevelAndTheOriginCross) {
  const std::int16_t lib = NewLibrary("Flat.qlb");
  ScratchCube();
  const std::int16_t d = WriteLevel(lib, -1, 0, "Flat");
  SymbolLevel& level = LiveDefinition(kSlot, lib, d)->levels[0];
  // A flat level 4 wide, 2 deep, its origin at the box's corner, its handle at (1, 1).
  level.boxMinimum = {0, 0, 0};
  level.boxMaximum = {4, 2, 0};
  level.origin = {0, 0, 0};
  level.scalePoint = {1, 1, 0};
  const std::int32_t i = Place("Flat.qlb", "Flat");
  // A view with x across and z up; 1 unit is 20 pixels.
  PaneView(-5, -5, 5, 5, 5);
  DrawingHooks.MoveTo = RecordPreviewMove;
  DrawingHooks.LineTo = RecordPreviewLine;
  SetPort(window().window);
  DrawOriginAndHandle(kSlot, &object(i), window().window, 1);
  InstallNormalLineHooks();
  // x, y and z axes: z is 5 % of the largest extent (4), so 0.2 units, 4 pixels.
  ASSERT_EQ(gRecordedPreviewLines.size(), 3u);
  const PreviewLineRecord& x = gRecordedPreviewLines[0];
  EXPECT_NEAR(x.h1 - x.h0, 80, 1);
  const PreviewLineRecord& z = gRecordedPreviewLines[2];
  EXPECT_NEAR(z.h1, z.h0, 1);
  EXPECT_NEAR(z.v0 - z.v1, 4, 1);

  // The handle: three lines of 2 D centred on it.
  gRecordedPreviewLines.clear();
  DrawingHooks.MoveTo = RecordPreviewMove;
  DrawingHooks.LineTo = RecordPreviewLine;
  DrawOriginAndHandle(kSlot, &object(i), window().window, 2);
  // The origin cross of the instance, from its box (unit) scaled by 3 in x.
  object(i).symbol->scale = {3, 1, 1};
  object(i).symbol->offset = {1, 0, 0};
  DrawInstanceOriginCross(kSlot, &object(i), window().window);
  InstallNormalLineHooks();
  ASSERT_EQ(gRecordedPreviewLines.size(), 6u);
  EXPECT_NEAR(gRecordedPreviewLines[0].h0, 100 + 20 - 4, 1);
  EXPECT_NEAR(gRecordedPreviewLines[0].h1, 100 + 20 + 4, 1);
  // 5 % of 3: 0.15 each way, 3 pixels.
  EXPECT_NEAR(gRecordedPreviewLines[3].h0, 100 + 20 - 3, 1);
  EXPECT_NEAR(gRecordedPreviewLines[3].h1, 100 + 20 + 3, 1);
}

// A level whose first object has more points than the shared scratch array can be grown
// to: the alert once, and the drawing ends there, not object after object with an alert
// each; the small cube after it is not drawn.
TEST_F(PreviewDraw, AnObjectThatCannotBePlacedEndsTheDrawingWithOneAlert) {
  constexpr std::int32_t kPoints = 150000;  // more than any walk of these tests grew the scratch to
  const std::int16_t lib = NewLibrary("Big.qlb");
  ClearWindowModel(kScratchProjectSlot);
  auto bigCube = [&](double x) {
    const std::int32_t i = NewObject(kScratchProjectSlot);
    EXPECT_EQ(ReserveNewObjectArrays(kScratchProjectSlot, i, 6, 6, 24, kPoints), 0);
    ObjectRecord& o = object(i, kScratchProjectSlot);
    for (std::int32_t k = 0; k < kPoints; ++k) o.points[k] = {x + (k & 1), double((k >> 1) & 1), double((k >> 2) & 1)};
    o.lastPoint = kPoints - 1;
    fixturehelp::AddBoxFaces(o);
  };
  bigCube(0);
  BuildUnitCube(kScratchProjectSlot);
  bigCube(3);
  WriteLevel(lib, -1, 0, "Big");
  ClearWindowModel(kScratchProjectSlot);
  const std::int32_t i = Place("Big.qlb", "Big");
  SymbolDefinition* loaded = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &loaded, 0), 0);
  ASSERT_EQ(loaded->levels[0].objectCount, 3);
  ASSERT_EQ(loaded->levels[0].objects[0].lastPoint, kPoints - 1);
  PaneView(-1, -1, 5, 3, 1);
  RecordedAlerts().clear();
  ResetPreviewGeometry(CountPreviewSegment);
  // Blocks as large as the scratch needs are refused.
  win32::SetGlobalAllocLimitForTesting(sizeof(ModelPoint) * kPoints / 2);
  const std::int16_t drawn = DrawInstancePreview(kSlot, &object(i), window().window);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(drawn, -1);
  EXPECT_EQ(MemoryAlerts().size(), 1u) << "told once";
  EXPECT_TRUE(gPreviewPointCache.empty()) << "nothing drawn after the refusal";
  EXPECT_TRUE(gPreviewCalls.empty());
  // The level's objects are as they were: their own points.
  for (std::int32_t k = 0; k < 3; ++k) EXPECT_EQ(loaded->levels[0].objects[k].points[0].x, k == 0 ? 0.0 : k == 1 ? 0.0 : 3.0);
}

}  // namespace
}  // namespace symboltest
