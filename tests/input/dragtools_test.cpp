// Transformation drags through the tools of the started program: the selection is made
// with the pick tool by posted clicks and frames, the Move tool is clicked and the
// figure it drags is read back from the window's drag buffers while the tool waits for
// its next point; the model shows where the selection went.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "display/lights.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/preview.h"
#include "input/snapping.h"
#include "model/lightlist.h"
#include "model/matelinks.h"
#include "model/matrix.h"
#include "model/attributerecords.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/picks.h"
#include "model/topology.h"
#include "platform/host/headless.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "shell/windowstrip.h"
#include "symbols/definitions.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/symboldata.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/symboltools.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"
#include "ui/palettewindows.h"
#include "model/objectattributes.h"
#include "model/colors.h"
#include "toolbox/colorpicker.h"

namespace apptest {
namespace {

constexpr std::int16_t kPickTool = 190;
constexpr std::int16_t kMoveTool = 290;
constexpr std::int16_t kAreaObjectLevel = 274;  // the pick level icon of area-picked objects (14)
constexpr std::int16_t kPlaceInstanceTool = 366;

class DragTools : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    gPromptCoordinateFormat = 1;
    gCurrentPickLevel = 4;
    // No light of the new window shows; a test adds its own.
    NamedList* lights = w.lights;
    for (std::int16_t i = 0; lights && i <= lights->lastIndex; ++i) LightAt(lights, i)->flags &= ~kLightVisible;
    TopView();
    RecordedErrors().clear();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    win32::SetGlobalAllocLimitForTesting(0);
    gCurrentPickLevel = 4;
    gActiveToolId = kPickTool;
    ShellWindowTest::TearDown();
  }

  // 10 pixels to the unit, looking down z.
  void TopView() {
    WindowRecord& w = W();
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    w.activePlane = w.inputPlane = 0;
    const double width = w.drawingRect.right - w.drawingRect.left, height = w.drawingRect.bottom - w.drawingRect.top;
    w.viewRect[0] = -width / 40, w.viewRect[2] = width * 3 / 40;
    w.viewRect[1] = -height / 40, w.viewRect[3] = height * 3 / 40;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    Redraw();
  }
  void Redraw() {
    WindowRecord& w = W();
    for (std::int32_t o = 0; w.project.lastObject && o <= *w.project.lastObject; ++o)
      if (ObjectSlotInUse(&w.project.objects[o])) ReprojectAndDrawObject(slot_, o, 0);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }

  ObjectRecord& Obj(std::int32_t i) const { return W().project.objects[i]; }
  // The cube [x0, x0 + s] x [y0, y0 + s] x [0, s], drawn.
  std::int32_t Cube(double x0, double y0, double s) {
    const std::int32_t index = BuildWindowTestCube(slot_, x0, y0, s);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }

  win32::POINT Screen(Point local) const {
    SetPort(W().window);
    LocalToGlobal(&local);
    return {local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  // A posted click of the active tool, the loop run until idle.
  void ClickAt(Point local) {
    const win32::POINT s = Screen(local);
    host::headless::AdvanceClock(2000);
    host::headless::Click(s.x, s.y);
    Pump();
  }
  // A pick-tool frame from one window point to the other.
  void Frame(Point from, Point to) {
    PostedDrag({Screen(from), Screen(Point{(from.h + to.h) / 2, (from.v + to.v) / 2}), Screen(to)}, [] { Pump(); });
  }
  std::function<void()> MoveTo(Point local) const {
    return [this, local] {
      const win32::POINT s = Screen(local);
      host::headless::MoveMouse(s.x, s.y);
    };
  }
  std::function<void()> ClickTo(Point local) const {
    return [this, local] {
      const win32::POINT s = Screen(local);
      host::headless::AdvanceClock(2000);
      host::headless::Click(s.x, s.y);
    };
  }

  // An object snap mode chosen in the window strip: a secondary-button press on the snaps' cell, along its
  // pop-out (24-pixel cells above the strip, the first for mode 0) and let go on the mode.
  void ChooseObjectSnap(std::int16_t mode) {
    // The window's strip and view follow the size the fixture gave it first.
    AdjustViewAfterResize(slot_);
    TopView();
    WindowRecord& w = W();
    const std::int16_t snaps = 4;  // the strip's entry of the object snaps group
    Rect c{};
    LocalCellRect(gWindowStripPaletteIndex, &w.stripRect, PositionOfEntry(gWindowStripPaletteIndex, snaps), 0, &c);
    const win32::POINT press = Screen(Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
    const win32::POINT top = Screen(Point{c.left, w.stripRect.top});
    std::vector<win32::POINT> cells;
    for (int j = 0; j <= mode; ++j) cells.push_back(win32::POINT{press.x, top.y - 1 - j * 24 - 12});
    EXPECT_TRUE(PressAlong(press, cells, 1, [] { Pump(); }));  // the secondary button
  }

  // The figure on the screen: the drag buffer the input shows now.
  const PreviewBuffer& Shown() const { return gPreviewInput.bufferIndex == 0 ? W().dragPreview : W().sharedPreview; }
  static int Lines(const PreviewBuffer& b) {
    int n = 0;
    for (std::int32_t i = 0; b.lastSegment && i <= *b.lastSegment; ++i) n += b.segmentEnds[i] & 1;
    return n;
  }
  static bool HasPoint(const PreviewBuffer& b, ModelPoint p, double tolerance = 1e-6) {
    for (std::int32_t i = 0; b.lastPoint && i <= *b.lastPoint; ++i) {
      const ModelPoint& q = b.worldPoints[i];
      if (std::fabs(q.x - p.x) < tolerance && std::fabs(q.y - p.y) < tolerance && std::fabs(q.z - p.z) < tolerance)
        return true;
    }
    return false;
  }
};

// An object picked by area at the area-object level and a light selected in the same
// frame are both in the figure the Move tool drags, and both are moved.
TEST_F(DragTools, AreaPickedObjectsAndSelectedLightsAreDraggedAsFigures) {
  const std::int32_t cube = Cube(0, 0, 10);
  const std::int16_t light = AddLightRecord(W().lights, "Key");
  ASSERT_GE(light, 0);
  LightRecord* l = LightAt(W().lights, light);
  l->type = kDistantLight;
  l->flags = kLightShining | kLightVisible;
  SetLightPosition(l, {20, 5, 0});
  SetLightTarget(l, {35, 5, 0});
  Redraw();

  SelectTool(kPickTool);
  SelectTool(kAreaObjectLevel);
  ASSERT_EQ(gCurrentPickLevel, 14);
  Frame(Local({-5, 15, 0}), Local({40, -5, 0}));
  ASSERT_EQ(W().pickList->last, 0);
  EXPECT_EQ(W().pickList->entries[0].kind, kPickAreaObject);
  ASSERT_TRUE(AnyLightSelected(slot_));

  SelectTool(kMoveTool);
  bool whole = false, followed = false;
  RunStepsWhileToolWaits({[&] {
                            const PreviewBuffer& b = Shown();
                            whole = b.lastPoint && HasPoint(b, {10, 10, 10}) && HasPoint(b, {0, 0, 0}) &&
                                    HasPoint(b, {20, 5, 0}) && HasPoint(b, {35, 5, 0}) && Lines(b) >= 12;
                            MoveTo(Local({5, 3, 0}))();
                          },
                          [&] {
                            const PreviewBuffer& b = Shown();
                            followed = b.lastPoint && HasPoint(b, {15, 13, 10}) && HasPoint(b, {25, 8, 0}) &&
                                       HasPoint(b, {40, 8, 0});
                            ClickTo(Local({5, 3, 0}))();
                          }},
                         [&] { ClickAt(Local({0, 0, 0})); });
  EXPECT_TRUE(whole) << "the cube's corners and the light's two points are in the figure";
  EXPECT_TRUE(followed) << "the figure follows the mouse";
  EXPECT_NEAR(Obj(cube).points[7].x, 15, 1e-9);
  EXPECT_NEAR(Obj(cube).points[7].y, 13, 1e-9);
  EXPECT_NEAR(LightPosition(LightAt(W().lights, light)).x, 25, 1e-9);
  EXPECT_EQ(W().dragPreview.lastPoint, nullptr) << "the drag buffers are released";
}

// Without memory for its figure the move still takes its second click as the end point,
// and the base point stays where the tool was clicked.
TEST_F(DragTools, AMoveWithoutAFigureStillEndsAtItsSecondClick) {
  const std::int32_t cube = Cube(0, 0, 10);
  SelectTool(kPickTool);
  ClickAt(Local({5, 0, 0}));
  ASSERT_EQ(W().pickList->last, 0);
  SelectTool(kMoveTool);
  // Every figure block is refused; the small cells of the buffers are not.
  win32::SetGlobalAllocLimitForTesting(64);
  RunStepsWhileToolWaits({[&] {
                            win32::SetGlobalAllocLimitForTesting(0);
                            MoveTo(Local({3, 2, 0}))();
                          },
                          MoveTo(Local({6, 4, 0})), ClickTo(Local({6, 4, 0}))},
                         [&] { ClickAt(Local({0, 0, 0})); });
  win32::SetGlobalAllocLimitForTesting(0);
  bool told = false;
  for (const ErrorReport& e : RecordedErrors()) told = told || (e.list == 128 && e.index == 2);
  EXPECT_TRUE(told) << "S.2";
  EXPECT_NEAR(Obj(cube).points[0].x, 6, 1e-9);
  EXPECT_NEAR(Obj(cube).points[0].y, 4, 1e-9);
}

// The first frame of a long figure is drawn whole: its interrupt check measures the mouse
// from the click, where it still is.
TEST_F(DragTools, TheFirstFrameOfALongFigureIsDrawnWhole) {
  // A free view, so that the plain drawing with its interrupt checks draws the figure.
  W().viewAngles[0] = 0.3;
  W().viewAngles[2] = 0.2;
  BuildViewMatrices(&W());
  ASSERT_LT(W().standardView, 0);
  for (int i = 0; i < 12; ++i) Cube(12 * (i % 4), 12 * (i / 4), 10);
  Redraw();
  SelectTool(kPickTool);
  Point lo{100000, 100000}, hi{-100000, -100000};
  for (std::int32_t o = 0; o <= *W().project.lastObject; ++o)
    for (std::int32_t k = 0; k <= Obj(o).lastPoint; ++k) {
      const Point p = Local(Obj(o).points[k]);
      lo = {std::min(lo.h, p.h), std::min(lo.v, p.v)};
      hi = {std::max(hi.h, p.h), std::max(hi.v, p.v)};
    }
  Frame(Point{lo.h - 10, lo.v - 10}, Point{hi.h + 10, hi.v + 10});
  ASSERT_EQ(W().pickList->last, 11);
  SelectTool(kMoveTool);
  std::int32_t entries = -1, drawn = -1;
  RunStepsWhileToolWaits({[&] {
                            const PreviewBuffer& b = W().dragPreview;
                            if (b.lastSegment) entries = *b.lastSegment;
                            if (b.lastCell) drawn = *b.lastCell;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [&] { ClickAt(Local({0, 0, 0})); });
  ASSERT_GT(entries, 160) << "long enough for the interrupt checks";
  EXPECT_EQ(drawn, entries);
}

// Objects framed at the area-object level (Pick tool, that level chosen in the Tools
// palette) are taken out of the selection by Edit > Select By... with "Remove From Pick".
TEST_F(DragTools, RemoveFromPickTakesOutObjectsPickedByArea) {
  Cube(0, 0, 10);
  Cube(20, 0, 5);
  ASSERT_TRUE(ChooseToolInPalette(kPickTool, [] { Pump(); }));
  ASSERT_TRUE(ChooseToolInPalette(kAreaObjectLevel, [] { Pump(); }));
  ASSERT_EQ(gCurrentPickLevel, 14);
  Frame(Local({-5, 15, 0}), Local({30, -5, 0}));
  ASSERT_EQ(W().pickList->last, 1);
  ASSERT_EQ(W().pickList->entries[0].kind, kPickAreaObject);
  dialogtest::Script script;
  script.Add(2991, [](win32::HWND d) { dialogtest::ClickItem(d, 41); });
  script.Add(2991, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  ASSERT_TRUE(RunMenuScript(&script, "Edit", {18}));
  EXPECT_EQ(W().pickList->last, -1) << "nothing stays picked";
}

// A plate with a pocket, picked at the hole level (Pick tool, that level chosen in the
// Tools palette) by a click on the pocket's rim. With the pocket's outlines numbered past
// what a hole pick can list (faces far away first), nothing is picked and nothing is
// written beyond the object's outlines.
TEST_F(DragTools, AHolePickListsOnlyOutlinesItCanNumber) {
  constexpr std::int16_t kHoleLevel = 266;
  for (const std::int32_t filler : {0, 33000}) {
    SCOPED_TRACE(filler);
    ASSERT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    ASSERT_EQ(ReserveNewObjectArrays(slot_, index, filler + 8, filler + 8, 3 * filler + 40, 3 * filler + 12), 0);
    ObjectRecord& o = Obj(index);
    for (std::int32_t k = 0; k < filler; ++k) {
      const double x = 1000 + (k % 200) * 2, y = (k / 200) * 2;
      const ModelPoint tri[3] = {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}};
      const std::int32_t first = o.lastPoint + 1;
      for (const ModelPoint& p : tri) AddObjectPoint(&o, &p);
      const std::int32_t face[3] = {first, first + 1, first + 2};
      ASSERT_EQ(AddFace(&o, 3, face), 1);
    }
    const std::int32_t base = o.lastPoint + 1;
    const ModelPoint points[12] = {{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}, {3, 3, 10}, {7, 3, 10},
                                   {7, 7, 10}, {3, 7, 10},  {3, 3, 5},   {7, 3, 5},   {7, 7, 5},  {3, 7, 5}};
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    const auto at = [base](std::initializer_list<std::int32_t> k) {
      std::vector<std::int32_t> out;
      for (std::int32_t i : k) out.push_back(base + i);
      return out;
    };
    const std::vector<std::int32_t> plate = at({0, 1, 2, 3}), hole = at({4, 7, 6, 5});
    ASSERT_EQ(AddFace(&o, 4, plate.data()), 1);
    ASSERT_GE(AddOutline(&o, 4, hole.data(), o.lastFace), 0);
    for (const auto& f : {at({7, 4, 8, 11}), at({6, 7, 11, 10}), at({5, 6, 10, 9}), at({4, 5, 9, 8}), at({8, 9, 10, 11})})
      ASSERT_EQ(AddFace(&o, 4, f.data()), 1);
    LinkMateSegments(&o);
    ASSERT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();

    ASSERT_TRUE(ChooseToolInPalette(kHoleLevel, [] { Pump(); }));
    ASSERT_TRUE(ChooseToolInPalette(kPickTool, [] { Pump(); }));
    ClearPickList(slot_, W().pickList, 1);
    ClickAt(Local({3, 5, 10}));
    bool picked = false;
    for (std::int16_t i = 0; i <= W().pickList->last; ++i) picked = picked || W().pickList->entries[i].kind == kPickHole;
    EXPECT_EQ(picked, filler == 0) << "the pocket is picked when its outlines can be listed";
    ClearPickList(slot_, W().pickList, 1);
    DeleteObject(slot_, index, 1);
    Pump();
  }
}

// A symbol instance placed with the Place Symbol Instance tool is dragged as the objects
// of its definition (a tetrahedron here), or as its box while the window shows
// instances as boxes.
class InstanceDrag : public DragTools {
 protected:
  void SetUp() override {
    DragTools::SetUp();
    SymbolLibraryTable* table = LibraryTableOf(slot_);
    ASSERT_NE(table, nullptr);
    // A library file of its own, which the tool finds again after placing.
    std::int16_t folder = -1;
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(files_.path()) + "\\").c_str(), &folder), noErr);
    ASSERT_EQ(WriteSymbolLibraryHeader(slot_, folder, "Shapes.qlb"), 0);
    const double box[6] = {0, 0, 0, 10, 10, 10};
    SymbolDefinition* tetra = AddCurrentTestDefinition(slot_, table->currentLibrary, "tetra", {0, 0, 0}, {10, 0, 0}, box);
    ASSERT_NE(tetra, nullptr);
    SymbolLevel& level = tetra->levels[0];
    level.objects = reinterpret_cast<ObjectRecord*>(NewPtrClear(sizeof(ObjectRecord)));
    ASSERT_NE(level.objects, nullptr);
    ObjectRecord& t = level.objects[0];
    InitObjectRecord(&t);
    for (const ModelPoint& p : {ModelPoint{0, 0, 0}, ModelPoint{10, 0, 0}, ModelPoint{0, 10, 0}, ModelPoint{0, 0, 10}})
      AddObjectPoint(&t, &p);
    const std::int32_t faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (const auto& f : faces) ASSERT_EQ(AddFace(&t, 3, f), 1);
    LinkMateSegments(&t);
    level.objectCount = 1;
    gSymbolsDetailLevel = 0;
    saved_ = gInstancePlacementOptions;
    gInstancePlacementOptions.method = 0;
    for (double& s : gInstancePlacementOptions.scale) s = 1;
    for (double& r : gInstancePlacementOptions.rotation) r = 0;
  }
  void TearDown() override {
    gInstancePlacementOptions = saved_;
    DragTools::TearDown();
  }
  // The figure the Move tool drags from the instance's origin, read while it waits; the
  // drag is then given up.
  void DragFigure(std::int32_t* points, std::int32_t* lines) {
    SelectTool(kMoveTool);
    RunStepsWhileToolWaits({[&] {
                              const PreviewBuffer& b = Shown();
                              *points = b.lastPoint ? *b.lastPoint + 1 : -1;
                              *lines = Lines(b);
                              host::headless::PressKey(win32::VK_ESCAPE);
                            }},
                           [&] { ClickAt(Local({20, 20, 0})); });
  }
  InstancePlacementOptions saved_{};
  TempFolder files_;
};

TEST_F(InstanceDrag, AnInstanceIsDraggedAsItsDefinitionsObjectsOrAsItsBox) {
  SelectTool(kPlaceInstanceTool);
  const std::int32_t before = *W().project.lastObject;
  ClickAt(Local({20, 20, 0}));
  ASSERT_EQ(*W().project.lastObject, before + 1);
  const std::int32_t instance = before + 1;
  ASSERT_NE(Obj(instance).symbol, nullptr);
  SelectTool(kPickTool);
  ClickAt(Local({25, 20, 0}));
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].object, instance);

  std::int32_t points = 0, lines = 0;
  DragFigure(&points, &lines);
  EXPECT_EQ(points, 4) << "the tetrahedron's corners";
  EXPECT_EQ(lines, 6) << "its six edges, each once";

  // Options > Display Options..., Wire Frame, "Show As Bounding Volume".
  auto toggleBoxes = [&] {
    dialogtest::Script script;
    script.Add(5021, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });
    script.Add(5020, [](win32::HWND d) { dialogtest::ClickItem(d, 11); });
    script.Add(5020, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Add(5021, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    EXPECT_TRUE(RunMenuScript(&script, "Options", {10}));
  };
  toggleBoxes();
  ASSERT_TRUE(W().modeOptions[0] & kShowInstancesAsBoxes);
  DragFigure(&points, &lines);
  toggleBoxes();
  EXPECT_EQ(points, 8);
  EXPECT_EQ(lines, 12);
}

// Placing with two points (chosen in Options > Symbols > Placement Options...): while the
// second point is dragged the definition's own objects are shown turned and scaled, also
// while the active plane is the XY plane's edge-on orientation.
TEST_F(InstanceDrag, TwoPointPlacementShowsTheDefinitionsObjects) {
  dialogtest::Script script;
  script.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, 6); });
  script.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  ASSERT_TRUE(RunMenuScript(&script, "Options", {14, 3}));
  ASSERT_EQ(gInstancePlacementOptions.method, 1);

  for (std::int16_t plane : {0, 4}) {
    SCOPED_TRACE(plane);
    W().activePlane = plane;
    SelectTool(kPlaceInstanceTool);
    const std::int32_t before = *W().project.lastObject;
    std::int32_t points = -1, lines = -1;
    bool placed = false;
    RunStepsWhileToolWaits({MoveTo(Local({40, 20, 0})),
                            [&] {
                              const PreviewBuffer& b = Shown();
                              points = b.lastPoint ? *b.lastPoint + 1 : -1;
                              lines = Lines(b);
                              placed = b.lastPoint && HasPoint(b, {40, 20, 0}, 0.2) && HasPoint(b, {20, 40, 0}, 0.2);
                              ClickTo(Local({40, 20, 0}))();
                            }},
                           [&] { ClickAt(Local({20, 20, 0})); });
    EXPECT_EQ(points, 4) << "the tetrahedron's corners";
    EXPECT_EQ(lines, 6);
    EXPECT_TRUE(placed) << "doubled about the first point";
    ASSERT_EQ(*W().project.lastObject, before + 1);
    ASSERT_NE(Obj(before + 1).symbol, nullptr);
    EXPECT_NEAR(Obj(before + 1).symbol->scale.x, 2, 0.05);
    EXPECT_EQ(W().activePlane, plane) << "the plane code is put back";
  }

  // A scale point nearer the origin than the box's far side: the preview is scaled as the
  // placed instance is, by the distance over the scale point's offset.
  ActiveSymbolDefinition(slot_)->levels[0].scalePoint = {5, 0, 0};
  SelectTool(kPlaceInstanceTool);
  bool doubled = false;
  RunStepsWhileToolWaits({MoveTo(Local({40, 20, 0})),
                          [&] {
                            doubled = HasPoint(Shown(), {60, 20, 0}, 0.3);
                            ClickTo(Local({40, 20, 0}))();
                          }},
                         [&] { ClickAt(Local({20, 20, 0})); });
  EXPECT_TRUE(doubled) << "the tetrahedron's x corner at 4 x 10 from the first point";
  EXPECT_NEAR(Obj(*W().project.lastObject).symbol->scale.x, 4, 0.1);
}

// In the "On Face" snap mode the instance placed at a picked origin stands on the face
// snapped under the cursor: its z axis along the face's normal, its origin on the face.
TEST_F(InstanceDrag, PickOriginOnAFaceSnapStandsTheInstanceOnTheFace) {
  // A ramp rising along x; its slope faces up and back along -x.
  const std::int32_t ramp = BuildWindowTestObject(
      slot_, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 10}, {10, 10, 10}},
      {{0, 3, 2, 1}, {0, 4, 5, 3}, {1, 2, 5, 4}, {0, 1, 4}, {3, 5, 2}});
  DrawNewObjectInViews(slot_, ramp);
  Pump();
  const Point corner = Local({0, 0, 0});
  DoWindowStripIcon(Screen(corner).x - gGlobalOrigin.x, Screen(corner).y - gGlobalOrigin.y, 'd' + 8, 0);
  ASSERT_EQ(W().objectSnap, 8);
  SelectTool(kPlaceInstanceTool);
  const Point onSlope = Local({4, 5, 0});
  MoveTo(onSlope)();
  Pump();
  ASSERT_EQ(gCurrentSnap.snapped, 1);
  ASSERT_EQ(gCurrentSnap.object, ramp);
  const std::int32_t before = *W().project.lastObject;
  ClickAt(onSlope);
  ASSERT_EQ(*W().project.lastObject, before + 1);
  const SymbolInstanceRecord* placed = Obj(before + 1).symbol;
  ASSERT_NE(placed, nullptr);
  EXPECT_NEAR(placed->offset.z, placed->offset.x, 1e-6) << "on the slope";
  Matrix4 m;
  BuildInstanceMatrix(placed, &m);
  ModelPoint up{0, 0, 1}, origin{0, 0, 0};
  TransformPoint(&m, &up);
  TransformPoint(&m, &origin);
  const double ux = up.x - origin.x, uy = up.y - origin.y, uz = up.z - origin.z;
  EXPECT_NEAR(std::fabs(-ux + uz) / std::sqrt(2.0), 1, 1e-6) << "its z axis along the slope's normal";
  EXPECT_NEAR(uy, 0, 1e-6);
  EXPECT_EQ(W().activePlane, 0) << "the planes are put back";
  EXPECT_EQ(W().objectSnap, 8);
}

// "On Face" snaps search the faces of the objects that may snap: a plate that may not
// (marked unsnapable) lets the floor's face behind it through, and a locked floor, which
// cannot be picked, still snaps.
TEST_F(InstanceDrag, OnFaceSnapsTakeTheDeepestFaceOfTheObjectsThatMaySnap) {
  auto plate = [this](double z) {
    const std::int32_t o = BuildWindowTestObject(slot_, {{0, 0, z}, {0, 10, z}, {10, 10, z}, {10, 0, z}}, {{0, 1, 2, 3}});
    DrawNewObjectInViews(slot_, o);
    return o;
  };
  const std::int32_t floor = plate(0);
  const std::int32_t cover = plate(5);
  Pump();
  const Point corner = Local({0, 0, 0});
  DoWindowStripIcon(Screen(corner).x - gGlobalOrigin.x, Screen(corner).y - gGlobalOrigin.y, 'd' + 8, 0);
  ASSERT_EQ(W().objectSnap, 8);
  SelectTool(kPlaceInstanceTool);
  struct Case {
    const char* what;
    std::int16_t floorFlags, coverFlags;
  };
  const Case cases[] = {
      {"an unsnapable plate over the floor", 0, kObjectNotSnapable},
      {"a locked floor under a ghosted plate", kObjectLocked, kObjectGhosted},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetObjectAttributeShort(&Obj(floor), c.floorFlags, kTagObjectFlags);
    SetObjectAttributeShort(&Obj(cover), c.coverFlags, kTagObjectFlags);
    gCurrentSnap.snapped = 0;
    MoveTo(Local({4.0 + k, 5, 0}))();
    Pump();
    EXPECT_EQ(gCurrentSnap.snapped, 1);
    EXPECT_EQ(gCurrentSnap.object, floor);
    ++k;
  }
  SetObjectAttributeShort(&Obj(floor), 0, kTagObjectFlags);
  SetObjectAttributeShort(&Obj(cover), 0, kTagObjectFlags);
}

// Four points (Options > Symbols > Placement Options..., the third method), clicked in a
// turned view: the instance is placed as the last preview showed it, its x axis from the
// first point to the second, its y side through the third, its height up to the fourth.
TEST_F(InstanceDrag, FourClicksPlaceTheInstanceScaledAndTurnedAsClicked) {
  ActiveSymbolDefinition(slot_)->levels[0].scalePoint = {10, 10, 10};
  dialogtest::Script script;
  script.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });
  script.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  ASSERT_TRUE(RunMenuScript(&script, "Options", {14, 3}));
  ASSERT_EQ(gInstancePlacementOptions.method, 2);
  WindowRecord& w = W();
  w.viewAngles[0] = 1.0, w.viewAngles[1] = 0, w.viewAngles[2] = 0.5;
  BuildViewMatrices(&w);
  Redraw();
  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));

  struct Case {
    const char* what;
    ModelPoint i, x, y, z;
    bool mirrored;
  } cases[] = {
      {"turned a quarter, y to the left, up", {20, 20, 0}, {20, 40, 0}, {5, 40, 0}, {20, 20, 8}, false},
      {"along x, y to the right: mirrored", {10, 10, 0}, {30, 10, 0}, {30, 0, 0}, {10, 10, 5}, true},
  };
  for (const Case& c : cases) {
    const std::int32_t before = *W().project.lastObject;
    RunStepsWhileToolWaits({MoveTo(Local(c.x)), ClickTo(Local(c.x)), MoveTo(Local(c.y)), ClickTo(Local(c.y)),
                            MoveTo(Local(c.z)), ClickTo(Local(c.z))},
                           [&] { ClickAt(Local(c.i)); });
    ASSERT_EQ(*W().project.lastObject, before + 1) << c.what;
    const SymbolInstanceRecord* placed = Obj(before + 1).symbol;
    ASSERT_NE(placed, nullptr) << c.what;
    Matrix4 m;
    BuildInstanceMatrix(placed, &m);
    const struct {
      ModelPoint from, to;
    } corners[] = {{{0, 0, 0}, c.i}, {{10, 0, 0}, c.x}, {{10, 10, 0}, c.y}, {{0, 0, 10}, c.z}};
    for (const auto& k : corners) {
      ModelPoint p = k.from;
      TransformPoint(&m, &p);
      EXPECT_NEAR(p.x, k.to.x, 0.3) << c.what << ": " << k.from.x << "," << k.from.y << "," << k.from.z;
      EXPECT_NEAR(p.y, k.to.y, 0.3) << c.what << ": " << k.from.x << "," << k.from.y << "," << k.from.z;
      EXPECT_NEAR(p.z, k.to.z, 0.3) << c.what << ": " << k.from.x << "," << k.from.y << "," << k.from.z;
    }
    const int negative = (placed->scale.x < 0) + (placed->scale.y < 0) + (placed->scale.z < 0);
    EXPECT_EQ(negative, c.mirrored ? 1 : 0) << c.what;
    EXPECT_EQ(W().activePlane, 0) << "the planes are put back";
  }
  // The first reads as the user gave it: scales 2, 1.5 and 0.8, a quarter turn about z.
  const SymbolInstanceRecord* first = Obj(*W().project.lastObject - 1).symbol;
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->scale.x, 2, 0.03);
  EXPECT_NEAR(first->scale.y, 1.5, 0.03);
  EXPECT_NEAR(first->scale.z, 0.8, 0.03);
  EXPECT_NEAR(first->rotation.x, 0, 0.01);
  EXPECT_NEAR(first->rotation.y, 0, 0.01);
  EXPECT_NEAR(first->rotation.z, std::acos(0.0), 0.01);
}

// Typed values through the Prompts palette after the first click: in the two-point method
// an angle, then the scale (or a click for it); in the four-point method an angle and the
// three scales, or a click for the direction and the three scales.
TEST_F(InstanceDrag, TypedAnglesAndScalesPlaceTheInstance) {
  ActiveSymbolDefinition(slot_)->levels[0].scalePoint = {10, 10, 10};
  const auto type = [](const char* text) {
    return [text] {
      host::headless::Type(text);
      host::headless::PressKey(win32::VK_RETURN);
    };
  };
  struct Case {
    const char* what;
    int radio;  // the method's button in Placement Options
    std::vector<std::function<void()>> after;
    ModelPoint scale, rotation;
  };
  const double quarter = std::acos(0.0);
  const Case cases[] = {
      {"two points: 90 and 2.5 typed", 6, {type("90"), type("2.5")}, {2.5, 2.5, 2.5}, {0, 0, quarter}},
      {"two points: 90 typed, the scale clicked", 6, {type("90"), MoveTo(Local({40, 20, 0})), ClickTo(Local({40, 20, 0}))},
       {2, 2, 2}, {0, 0, quarter}},
      {"four points: 30 and the scales typed end it", 7, {type("30"), type("2,3,4")}, {2, 3, 4}, {0, 0, quarter / 3}},
      {"four points: the direction clicked, the scales typed", 7,
       {MoveTo(Local({20, 40, 0})), ClickTo(Local({20, 40, 0})), type("2,3,4")}, {2, 3, 4}, {0, 0, quarter}},
  };
  for (const Case& c : cases) {
    dialogtest::Script script;
    script.Add(5080, [&c](win32::HWND d) { dialogtest::ClickItem(d, c.radio); });
    script.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    ASSERT_TRUE(RunMenuScript(&script, "Options", {14, 3}));
    ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
    RecordedErrors().clear();
    const std::int32_t before = *W().project.lastObject;
    RunStepsWhileToolWaits(c.after, [&] { ClickAt(Local({20, 20, 0})); });
    EXPECT_TRUE(RecordedErrors().empty()) << c.what << ": message " << RecordedErrors()[0].index;
    const SymbolInstanceRecord* placed = *W().project.lastObject == before + 1 ? Obj(before + 1).symbol : nullptr;
    if (!placed) {
      ADD_FAILURE() << c.what << ": nothing placed";
      continue;
    }
    EXPECT_NEAR(placed->offset.x, 20, 0.05) << c.what;
    EXPECT_NEAR(placed->offset.y, 20, 0.05) << c.what;
    EXPECT_NEAR(placed->scale.x, c.scale.x, 0.02) << c.what;
    EXPECT_NEAR(placed->scale.y, c.scale.y, 0.02) << c.what;
    EXPECT_NEAR(placed->scale.z, c.scale.z, 0.02) << c.what;
    EXPECT_NEAR(placed->rotation.x, c.rotation.x, 1e-6) << c.what;
    EXPECT_NEAR(placed->rotation.y, c.rotation.y, 1e-6) << c.what;
    EXPECT_NEAR(placed->rotation.z, c.rotation.z, 0.01) << c.what;
  }
}

// A colour chosen in the Colors palette is the placed instance's, as for any new object,
// and its lines are drawn in it.
TEST_F(InstanceDrag, APlacedInstanceWearsTheColourChosenInTheColorsPalette) {
  FloatingPalette* f = FloatingPaletteAt(kColorsPalette);
  ShowHidePalette(kColorsPalette, 1, 1);
  BringToFront(f->window);
  Pump();
  const std::int16_t columns = static_cast<std::int16_t>(f->contentIndex & 0xFF);
  const std::int16_t k = 3;
  SetPort(f->window);
  Point cell{static_cast<std::int16_t>(1 + (k - 1) % columns * 20 + 10), static_cast<std::int16_t>(2 + (k - 1) / columns * 20 + 10)};
  LocalToGlobal(&cell);
  host::headless::MoveMouse(cell.h + gGlobalOrigin.x, cell.v + gGlobalOrigin.y);
  host::headless::PressButton();
  host::headless::ReleaseButton();
  Pump();
  ASSERT_EQ(W().colorTable->currentColor, k);

  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  const std::int32_t before = *W().project.lastObject;
  ClickAt(Local({20, 20, 0}));
  ASSERT_EQ(*W().project.lastObject, before + 1);
  EXPECT_EQ(GetObjectAttributeShort(&Obj(before + 1), kTagColor), k);
  // The edge along y, halfway: drawn in colour 3.
  const win32::POINT on = Screen(Local({20, 25, 0}));
  const RGBColor& c = W().colorTable->colors[k - 1];
  const std::uint32_t expected = static_cast<std::uint32_t>(ReduceComponent(c.red)) << 16 |
                                 static_cast<std::uint32_t>(ReduceComponent(c.green)) << 8 | ReduceComponent(c.blue);
  EXPECT_EQ(host::headless::Pixel(on.x, on.y) & 0xFFFFFF, expected) << std::hex << (host::headless::Pixel(on.x, on.y) & 0xFFFFFF);
}

// An instance with a texture mapping edited with the Edit Symbol Instance tool, one at a
// time and together (Options > Symbols > Edit Options...): a new offset and turn typed
// into Symbol Instance Parameters carry the mapping along, so it stays where it was on
// the instance.
TEST_F(InstanceDrag, EditingAMappedInstanceCarriesItsMappingAlong) {
  constexpr std::int16_t kEditInstanceTool = 372;
  for (const int together : {0, 1}) {
    SCOPED_TRACE(together);
    dialogtest::Script options;
    options.Add(5085, [together](win32::HWND d) { dialogtest::ClickItem(d, together ? 5 : 4); });
    options.Add(5085, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    ASSERT_TRUE(RunMenuScript(&options, "Options", {14, 4}));
    ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
    const double x0 = together ? 5 : 20;
    ClickAt(Local({x0, 20, 0}));
    const std::int32_t instance = *W().project.lastObject;
    ASSERT_NE(Obj(instance).symbol, nullptr);
    TextureMapping mapping{};
    mapping.kind = kMappingFlat;
    mapping.uSize = mapping.vSize = 2;
    mapping.origin[0] = Obj(instance).symbol->offset.x + 5;
    mapping.origin[1] = Obj(instance).symbol->offset.y;
    ASSERT_EQ(SetTextureMapping(&Obj(instance), &Obj(instance).ring, &mapping, 0), 0);
    // Where the mapping's origin lies on the instance: the instance's turn and offset undone.
    const auto onInstance = [&] {
      TextureMapping now{};
      EXPECT_EQ(GetTextureMapping(&Obj(instance), Obj(instance).ring, &now), 0);
      SymbolInstanceRecord rigid = *Obj(instance).symbol;
      rigid.scale = {1, 1, 1};
      Matrix4 m, back;
      BuildInstanceMatrix(&rigid, &m);
      EXPECT_EQ(InvertMatrix(&m, &back), 1);
      ModelPoint p{now.origin[0], now.origin[1], now.origin[2]};
      TransformPoint(&back, &p);
      return std::make_pair(p, now.rotation[2] - rigid.rotation.z);
    };
    const auto [where, turn] = onInstance();

    ASSERT_TRUE(ChooseToolInPalette(kEditInstanceTool, [] { Pump(); }));
    const std::int32_t dialog = together ? 5084 : 5083;
    dialogtest::Script script;
    script.Fill(dialog, 4, "12");
    script.Fill(dialog, 9, "90");
    script.Fill(dialog, 10, "2");
    script.Add(dialog, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ClickAt(Local({x0 + 3, 20, 0}));
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    ASSERT_EQ(script.next, script.steps.size());
    ASSERT_NEAR(Obj(instance).symbol->rotation.z, std::acos(0.0), 1e-6) << "the dialog took the turn";
    ASSERT_GT(std::fabs(Obj(instance).symbol->offset.x - x0), 1) << "and the offset";
    const auto [after, afterTurn] = onInstance();
    EXPECT_NEAR(after.x, where.x, 1e-6);
    EXPECT_NEAR(after.y, where.y, 1e-6);
    EXPECT_NEAR(after.z, where.z, 1e-6);
    EXPECT_NEAR(afterTurn, turn, 1e-6) << "turned with the instance";
  }
}

// An instance showing "Best Matching Colors" (chosen in Placement Options) exploded with
// the Explode Symbol Instance tool: the level's decals take the project colours the level's
// colours match, and a decal whose colour the level does not hold takes the instance's.
TEST_F(InstanceDrag, ExplodedDecalsTakeTheColoursTheInstanceShows) {
  constexpr std::int16_t kExplodeTool = 373;
  // The tetrahedron with decals in level colour 2 and in a colour 9 the level does not
  // hold, written as a definition whose two colours are the project's 4th and 6th.
  ObjectRecord dressed{};
  InitObjectRecord(&dressed);
  ASSERT_EQ(CopyObject(&ActiveSymbolDefinition(slot_)->levels[0].objects[0], &dressed), 1);
  auto decals = std::make_unique<DecalList>();
  decals->count = 2;
  decals->decals[0].style = 1;
  decals->decals[1].style = 8;
  ASSERT_EQ(SetObjectDecals(&dressed, &dressed.ring, decals.get()), 0);
  const double box[6] = {0, 0, 0, 10, 10, 10};
  const SymbolDefinition* written = WriteCurrentTestDefinition(
      slot_, LibraryTableOf(slot_)->currentLibrary, "decals", dressed,
      {W().colorTable->colors[3], W().colorTable->colors[5]}, {10, 0, 0}, box);
  FreeObjectData(&dressed);
  ASSERT_NE(written, nullptr);

  dialogtest::Script script;
  script.Choose(5080, 0, 2);
  script.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  ASSERT_TRUE(RunMenuScript(&script, "Options", {14, 3}));
  ASSERT_EQ(gInstancePlacementOptions.colorDisplay, 1);
  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  ClickAt(Local({20, 20, 0}));
  const std::int32_t instance = *W().project.lastObject;
  ASSERT_NE(Obj(instance).symbol, nullptr);
  const std::int16_t instanceColor = GetObjectAttributeShort(&Obj(instance), kTagColor);

  ASSERT_TRUE(ChooseToolInPalette(kExplodeTool, [] { Pump(); }));
  ClickAt(Local({20, 25, 0}));
  ASSERT_FALSE(ObjectSlotInUse(&Obj(instance))) << "exploded";
  const ObjectRecord& piece = Obj(*W().project.lastObject);
  ASSERT_EQ(piece.symbol, nullptr);
  auto got = std::make_unique<DecalList>();
  ASSERT_EQ(GetObjectDecals(&piece, piece.ring, got.get()), 0);
  ASSERT_EQ(got->count, 2);
  EXPECT_EQ(got->decals[0].style, 5) << "level colour 2 is the project's 6th";
  EXPECT_EQ(got->decals[1].style, (instanceColor > 0 ? instanceColor : 1) - 1) << "the instance's colour";
}

// With the "On Face" snap chosen in the window strip, Shift held while the cursor crosses a
// face starts no face cycling of the Pick tool: the tool's next click places the instance,
// on the face.
TEST_F(InstanceDrag, ShiftOverAFaceUnderFaceSnapLeavesTheClickToTheTool) {
  ChooseObjectSnap(8);
  Cube(0, 0, 10);
  ASSERT_EQ(W().objectSnap, 8);
  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  const std::int32_t before = *W().project.lastObject;
  const Point onTop = Local({5, 5, 10});
  // A modal wait for a click while Shift is held gets one, with Shift let go first.
  std::vector<std::function<void()>> swallowed{[] { host::headless::KeyUp(win32::VK_SHIFT); }, ClickTo(onTop)};
  std::size_t waited = 0;
  host::headless::SetIdleHandler([&] {
    if (waited >= swallowed.size()) return false;
    swallowed[waited++]();
    return true;
  });
  host::headless::KeyDown(win32::VK_SHIFT);
  MoveTo(Point{onTop.h - 3, onTop.v})();
  Pump();
  MoveTo(onTop)();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  host::headless::KeyUp(win32::VK_SHIFT);
  EXPECT_EQ(waited, 0u) << "nothing waited for a click";
  ClickAt(onTop);
  ASSERT_EQ(*W().project.lastObject, before + 1) << "the click placed an instance";
  ASSERT_NE(Obj(before + 1).symbol, nullptr);
  EXPECT_NEAR(Obj(before + 1).symbol->offset.z, 10, 1e-6) << "on the cube's top face";
}

// An instance that "Casts Shadows" no more (Query, Edit..., the check box) still attracts
// the cursor: vertex snap finds its corner.
TEST_F(InstanceDrag, AnInstanceCastingNoShadowsStillSnaps) {
  ChooseObjectSnap(1);
  ASSERT_EQ(W().objectSnap, 1);
  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  ClickAt(Local({20, 20, 0}));
  const std::int32_t instance = *W().project.lastObject;
  ASSERT_NE(Obj(instance).symbol, nullptr);
  constexpr std::int16_t kQueryTool = 345;
  ASSERT_TRUE(ChooseToolInPalette(kQueryTool, [] { Pump(); }));
  dialogtest::Script script;
  script.Add(6005, [](win32::HWND d) { dialogtest::ClickItem(d, 19); });
  script.Add(6006, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });
  script.Add(6006, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Add(6005, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Install();
  ClickAt(Local({25, 20, 0}));
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  ASSERT_TRUE(script.Done());
  ASSERT_TRUE(GetObjectAttributeShort(&Obj(instance), kTagObjectFlags) & kObjectCastsNoShadows);
  ClearPickList(slot_, W().pickList, 1);

  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  const Point corner = Local({30, 20, 0});
  MoveTo(Point{corner.h + 2, corner.v + 2})();
  Pump();
  EXPECT_EQ(gCurrentSnap.snapped, 1);
  EXPECT_EQ(gCurrentSnap.object, instance);
}

// Snapping inside an instance shows what it snapped to: the definition's edge in the
// snap colour and the cross at the snap point, and takes them away again.
TEST_F(InstanceDrag, ASnapInsideAnInstanceIsShownWithItsCross) {
  ChooseObjectSnap(3);  // edge midpoints
  ASSERT_EQ(W().objectSnap, 3);
  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  ClickAt(Local({20, 20, 0}));
  const std::int32_t instance = *W().project.lastObject;
  ASSERT_NE(Obj(instance).symbol, nullptr);
  const Point middle = Local({25, 20, 0});
  // The screen around the middle of the edge along x, from (20, 20) to (30, 20).
  const auto around = [&] {
    std::vector<std::uint32_t> px;
    for (int dv = -10; dv <= 10; ++dv)
      for (int dh = -10; dh <= 10; ++dh) {
        const win32::POINT p = Screen(Point{middle.h + dh, middle.v + dv});
        px.push_back(host::headless::Pixel(p.x, p.y));
      }
    return px;
  };
  const auto at = [](const std::vector<std::uint32_t>& px, int dh, int dv) {
    return px[static_cast<std::size_t>((dv + 10) * 21 + (dh + 10))];
  };
  MoveTo(Local({40, 40, 0}))();
  Pump();
  const std::vector<std::uint32_t> before = around();
  MoveTo(Local({24, 20.3, 0}))();
  Pump();
  ASSERT_EQ(gCurrentSnap.snapped, 1);
  ASSERT_EQ(gCurrentSnap.object, instance);
  EXPECT_EQ(W().preHighlight[1], instance);
  EXPECT_EQ(W().preHighlightPoint.h, middle.h);
  EXPECT_EQ(W().preHighlightPoint.v, middle.v);
  const std::vector<std::uint32_t> shown = around();
  // The cross's arms across the edge, 5 to 7 pixels out.
  int arms = 0;
  for (int d = 5; d <= 7; ++d) arms += (at(shown, 0, -d) != at(before, 0, -d)) + (at(shown, 0, d) != at(before, 0, d));
  EXPECT_EQ(arms, 6) << "the cross stands at the snap point";
  EXPECT_NE(at(shown, -10, 0), at(before, -10, 0)) << "the edge is drawn in the snap colour beyond the cross";
  MoveTo(Local({40, 40, 0}))();
  Pump();
  EXPECT_EQ(around(), before) << "and taken away";
}

// Drawing on a face inside an instance: with the "On Face" snap, a rectangle whose first
// corner was clicked on the tetrahedron's slanting face and whose second lies on it too
// is drawn in that face's plane.
TEST_F(InstanceDrag, TwoSnapsOnAFaceInsideAnInstanceDrawOnItsPlane) {
  ChooseObjectSnap(8);
  ASSERT_EQ(W().objectSnap, 8);
  ASSERT_TRUE(ChooseToolInPalette(kPlaceInstanceTool, [] { Pump(); }));
  ClickAt(Local({20, 20, 0}));
  ASSERT_NE(Obj(*W().project.lastObject).symbol, nullptr);
  ASSERT_TRUE(ChooseToolInPalette(200, [] { Pump(); }));  // flat shapes
  ASSERT_TRUE(ChooseToolInPalette(230, [] { Pump(); }));  // the rectangle
  const std::int32_t before = *W().project.lastObject;
  RunStepsWhileToolWaits({MoveTo(Local({24, 22, 0})), MoveTo(Local({25, 23, 0})), ClickTo(Local({25, 23, 0}))},
                         [&] {
                           MoveTo(Local({22, 21, 0}))();
                           Pump();
                           ClickAt(Local({22, 21, 0}));
                         });
  ASSERT_EQ(*W().project.lastObject, before + 1);
  const ObjectRecord& made = Obj(before + 1);
  ASSERT_EQ(made.lastPoint, 3);
  // The slanting face of the tetrahedron: x + y + z = 10 from the instance's origin.
  const ModelPoint at = Obj(before).symbol->offset;
  for (std::int32_t k = 0; k <= made.lastPoint; ++k)
    EXPECT_NEAR(made.points[k].x + made.points[k].y + made.points[k].z, 10 + at.x + at.y + at.z, 1e-6) << k;
}

}  // namespace
}  // namespace apptest
