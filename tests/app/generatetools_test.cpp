// Generation tools in the started program, each chosen from the tools palette by posted
// clicks (a group's tool from its pop-out) and used with posted clicks at pixels of a
// plan view whose mapping the test reads: the unfold tool on a box, and a hole inserted
// into a box, picked and copied by the Move tool in Copy mode.
#include <cmath>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/topology.h"
#include "model/undo.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "tools/generate/insertshape.h"
#include "tools/generate/openings.h"
#include "tools/generate/shapegeneration.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

class GenerationTools : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    ShowGridSnappedPlanView(W(), -10, 50, 30);
    Pump();
    gOperandStatusOption = 0;
    gNewObjectStatusOption = 1;
    gOtherInsertFace = -1;
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    gTransformCopyMode = 0;
    gCurrentPickLevel = 4;
    gProjection2DType = 0;
    gShapeGenerationMode = 201;
    gSectionType = 0;
    gTriangulateAllFaces = 0;
    gPickFaceMethod = 0;
    gHeightInputMode = 1;  // tests that key their heights give the dragged heights back
    ShellWindowTest::TearDown();
  }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // A closed box of side 10 from the corner, its faces clockwise seen from outside
  // (bottom, top, then the sides), paired and drawn.
  std::int32_t Box(ModelPoint c) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = Object(index);
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{c.x + 10 * (i & 1), c.y + 10 * ((i >> 1) & 1), c.z + 10 * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    const std::int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, 4, f), 1);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].mate = -1;
    EXPECT_EQ(LinkMateSegments(&o), 1);
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  // The plan view turned 30 degrees about z and tilted 60 degrees about x: the window's
  // axonometric view, in which points of the plane z = 0 and of a raised face part.
  void TiltView() {
    WindowRecord& w = W();
    w.viewAngles[0] = M_PI / 3;
    w.viewAngles[2] = M_PI / 6;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }
  // A posted click on the world point with the tool chosen, the loop run until idle.
  void ClickAt(ModelPoint p) {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
  }
  // A step for a waiting tool: time passes (no double click with what came before), then
  // the mouse moves to the point and clicks there, twice for a double click.
  std::function<void()> ClickStep(ModelPoint p, int count = 1) const {
    const Point at = ScreenPointOf(slot_, p);
    return [at, count] {
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(at.h, at.v);
      for (int i = 0; i < count; ++i) host::headless::Click(at.h, at.v);
    };
  }
  // The face level and the pick tool from the palette, then a click inside the top face of
  // the box at the origin picks it (faces picked inside their boundaries).
  void PickTopFace() {
    gPickFaceMethod = 1;
    ASSERT_TRUE(ChooseToolFromPalette(263));
    ASSERT_EQ(gCurrentPickLevel, kPickFace);
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    ClickAt({5, 5, 10});
    ASSERT_EQ(W().pickList->last, 0);
    ASSERT_EQ(W().pickList->entries[0].subEntity, 1) << "the top face";
  }
  // The Triangulation or Section Options dialog from Options > Modeling Options, its items
  // clicked in turn, then OK.
  void SetOptionsThroughMenu(int dialog, int menuItem, std::initializer_list<int> items) {
    dialogtest::Script script;
    for (int item : items) script.Add(dialog, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
    script.Add(dialog, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, menuItem}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "" : script.failures[0]);
  }
  // The pick tool drags a frame from one world point to the other.
  void FrameWith(ModelPoint from, ModelPoint to) {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
    const Point a = ScreenPointOf(slot_, from), b = ScreenPointOf(slot_, to);
    host::headless::AdvanceClock(2000);
    DragOnScreen({a.h, a.v}, {{(a.h + b.h) / 2, (a.v + b.v) / 2}, {b.h, b.v}});
    Pump();
  }
  std::vector<std::int32_t> LiveAfter(std::int32_t first) const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = first + 1; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) out.push_back(i);
    return out;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
};

TEST_F(GenerationTools, TheUnfoldToolFromItsPopOutUnfoldsTheBoxWhoseEdgeWasClicked) {
  gProjection2DType = 2;
  const std::int32_t box = Box({0, 0, 0});
  ASSERT_TRUE(ChooseToolFromPalette(217));
  ASSERT_EQ(gActiveToolId, 217);

  // A click inside the top face, away from every edge: nothing to start the net from.
  const std::int32_t before = *W().project.lastObject, newest = *W().journalNewest;
  ClickAt({5, 5, 10});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_TRUE(LiveAfter(before).empty());
  EXPECT_EQ(*W().journalNewest, newest);

  // A click on the middle of an edge: the net, 6 faces with 14 free edges, in the plane.
  ClickAt({5, 0, 10});
  const std::vector<std::int32_t> made = LiveAfter(before);
  ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(Errors());
  const ObjectRecord& net = Object(made[0]);
  EXPECT_EQ(LiveFaceCount(net), 6);
  std::int32_t free = 0;
  for (std::int32_t s = 0; s <= net.lastSegment; ++s) free += net.segments[s].mate < 0;
  EXPECT_EQ(free, 14);
  for (std::int32_t p = 0; p <= net.lastPoint; ++p) EXPECT_EQ(net.points[p].z, 0);
  EXPECT_TRUE(ObjectSlotInUse(&Object(box)));
  ASSERT_EQ(UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1), 1);
  EXPECT_FALSE(ObjectSlotInUse(&Object(made[0])));
}

TEST_F(GenerationTools, AnInsertedHoleIsPickedAndCopiedWithItsLiningFacesAttributesByTheMoveToolInCopyMode) {
  // The top face picked, Insert Hole and the rectangle tool from the palette: a 2-square
  // pocket 4 deep (the keyed height) by a Boolean difference.
  const std::int32_t box = Box({0, 0, 0});
  gCurrentHeight = -4;
  gHeightInputMode = 0;
  ASSERT_NO_FATAL_FAILURE(PickTopFace());
  ASSERT_TRUE(ChooseToolFromPalette(207));
  ASSERT_EQ(gShapeGenerationMode, 207);
  ASSERT_TRUE(ChooseToolFromPalette(230));
  ASSERT_EQ(gActiveToolId, 230);
  RunStepsWhileToolWaits({ClickStep({4, 4, 10})}, [&] { ClickAt({2, 2, 10}); });
  ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const std::vector<std::int32_t> made = LiveAfter(box);
  ASSERT_EQ(made.size(), 1u);
  const std::int32_t pocket = made[0];
  EXPECT_FALSE(ObjectSlotInUse(&Object(box)));
  EXPECT_NEAR(std::fabs(ObjectVolume(&Object(pocket), nullptr)), 1000 - 4 * 4, 1e-6);
  ClearPickList(slot_, W().pickList, 1);

  // The hole level, then a click on the hole's rim picks the hole with its lining.
  gPickFaceMethod = 0;
  ASSERT_TRUE(ChooseToolFromPalette(266));
  ASSERT_EQ(gCurrentPickLevel, kPickHole);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  ClickAt({3, 2, 10});
  std::vector<std::int32_t> lining;
  const ObjectRecord& o = Object(pocket);
  for (std::int16_t i = 0; i <= W().pickList->last; ++i) {
    const PickEntry& e = W().pickList->entries[i];
    if (e.kind == kPickOutline && o.faces[o.outlines[e.subEntity].face].firstOutline == e.subEntity)
      lining.push_back(o.outlines[e.subEntity].face);
  }
  ASSERT_EQ(lining.size(), 5u) << "four sides and the floor";
  for (std::int32_t f : lining) {
    SetFaceAttributeShort(&Object(pocket), f, static_cast<std::int16_t>(40 + f), kTagColor);
    SetFaceAttributeByte(&Object(pocket), f, 1, kTagFaceSmoothing);
  }
  const std::int32_t faces = LiveFaceCount(o);

  // Copy mode and the Move tool: from (0, 0) to (4, 4).
  ASSERT_TRUE(ChooseToolFromPalette(281));
  ASSERT_EQ(gTransformCopyMode, 1);
  ASSERT_TRUE(ChooseToolFromPalette(290));
  ASSERT_EQ(gActiveToolId, 290);
  // In Copy mode the tool goes on copying from there until a double click ends it.
  RunStepsWhileToolWaits({ClickStep({4, 4, 10}), ClickStep({4, 4, 10}, 2)}, [&] { ClickAt({0, 0, 10}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const ObjectRecord& after = Object(pocket);
  ASSERT_EQ(LiveFaceCount(after), faces + 5);
  EXPECT_TRUE(ObjectClosed(after));
  EXPECT_NEAR(std::fabs(ObjectVolume(&after, nullptr)), 1000 - 2 * 4 * 4, 1e-6);
  // The copies, in the order of the picked outlines, take their faces' attributes.
  for (std::size_t k = 0; k < lining.size(); ++k) {
    const std::int32_t copy = faces + static_cast<std::int32_t>(k);
    EXPECT_EQ(GetFaceAttributeShort(&after, copy, kTagColor, 0), 40 + lining[k]) << copy;
    EXPECT_EQ(GetFaceAttributeByte(&after, copy, kTagFaceSmoothing, 0), 1) << copy;
  }
}

TEST_F(GenerationTools, InsertFaceFromACornerOfThePickedTopFaceRaisesPartOfIt) {
  // The top face picked; Insert Face and the line tool from the palette; a line from a
  // corner of the face to the middle of the far edge raises the triangle it cuts off (or
  // the rest) by the keyed height, on a wall along the line.
  const std::int32_t box = Box({0, 0, 0});
  TiltView();
  gCurrentHeight = 5;
  gHeightInputMode = 0;
  ASSERT_NO_FATAL_FAILURE(PickTopFace());
  ASSERT_TRUE(ChooseToolFromPalette(204));
  ASSERT_EQ(gShapeGenerationMode, 204);
  ASSERT_TRUE(ChooseToolFromPalette(250));
  ASSERT_EQ(gActiveToolId, 250);
  // The line ends with a double click at its second point.
  RunStepsWhileToolWaits({ClickStep({10, 5, 10}, 2)}, [&] { ClickAt({0, 0, 10}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = Object(box);
  EXPECT_EQ(LiveFaceCount(o), 8);
  EXPECT_TRUE(ObjectClosed(o));
  const double v = std::fabs(ObjectVolume(&o, nullptr));
  EXPECT_TRUE(std::fabs(v - 1125) < 1e-6 || std::fabs(v - 1375) < 1e-6) << v;
}

TEST_F(GenerationTools, TheSectionToolIsTitledByTheTypeChosenInItsOptions) {
  // The Section Options dialog from Options > Modeling Options > Section...: the type's
  // radio button, then OK; the Prompts palette then titles the tool by that type.
  ASSERT_TRUE(ChooseToolFromPalette(216));
  Pump();
  const struct {
    int item;
    std::uint8_t type;
    const char* title;
  } cases[] = {{6, 2, "Contour Section Of Solid"}, {5, 1, "3D Section Of Solid"}, {4, 0, "2D Section Of Solid"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    SetOptionsThroughMenu(5009, 24, {c.item});
    EXPECT_EQ(gSectionType, c.type);
    ASSERT_TRUE(ChooseToolFromPalette(216));
    Pump();
    const std::string text = PromptsTranscriptText();
    const std::size_t at = text.rfind(c.title);
    ASSERT_NE(at, std::string::npos) << text;
    for (const auto& other : cases)
      if (&other != &c) {
        EXPECT_EQ(text.find(other.title, at + 1), std::string::npos) << "no other title after it";
      }
  }
}

TEST_F(GenerationTools, ObjectsFramedAtTheAreaObjectLevelAreTriangulatedAndCutIntoContours) {
  // Objects picked by a frame at the area-object level are whole objects to the tools.
  const std::int32_t box = Box({0, 0, 0});
  SetOptionsThroughMenu(5029, 32, {5});  // Triangulate All Faces
  ASSERT_EQ(gTriangulateAllFaces, 1);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  // The level's cell in the pick-level group of the Tools palette.
  ASSERT_TRUE(ChooseToolFromPalette(274));
  ASSERT_EQ(gCurrentPickLevel, kPickAreaObject);
  {
    const std::string prompts = PromptsTranscriptText();
    EXPECT_EQ(prompts.substr(prompts.rfind("Select"), 13), "Select Object") << "the level picks whole objects";
  }
  FrameWith({-3, -3, 0}, {13, 13, 0});
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].kind, kPickAreaObject);
  ASSERT_TRUE(ChooseToolFromPalette(346));
  ClickAt({30, 0, 0});
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(LiveFaceCount(Object(box)), 12) << "each square face cut in two";
  EXPECT_TRUE(ObjectClosed(Object(box)));
  EXPECT_EQ(W().pickList->last, -1);

  // Contours of the framed box: with the increment of 24 its one level, at its base, is
  // cut just above the base.
  SetOptionsThroughMenu(5009, 24, {6});
  ASSERT_EQ(gSectionType, 2);
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  FrameWith({-3, -3, 0}, {13, 13, 0});
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_TRUE(ChooseToolFromPalette(216));
  ClickAt({30, 0, 0});
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(LiveAfter(box).size(), 1u);
  EXPECT_EQ(Object(LiveAfter(box)[0]).lastFace, 0) << "one square loop";
}

// A pentagon with two corners lifted 0.3: within the planarity tolerance (0.25) of the
// plane its outline fits best, though its last corner lies 0.3 off the plane through its
// first three. The Triangulate tool, non-planar faces only, leaves it whole.
TEST_F(GenerationTools, AFaceWithinTheToleranceOfItsOutlinesPlaneIsNotTriangulated) {
  ASSERT_EQ(gTriangulateAllFaces, 0);
  EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
  const std::int32_t index = ++*W().project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, 5, 5), 0);
  ObjectRecord& o = Object(index);
  std::vector<std::int32_t> ids;
  for (const ModelPoint& p : {ModelPoint{0, 0, 0}, ModelPoint{10, 0, 0}, ModelPoint{10, 10, 0.3}, ModelPoint{5, 15, 0.3},
                              ModelPoint{0, 10, 0}})
    ids.push_back(AddObjectPoint(&o, &p));
  ASSERT_EQ(AddFace(&o, 5, ids.data()), 1);
  EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
  AddNewObjectToGroupTree(slot_);
  DrawNewObjectInViews(slot_, index);
  Pump();
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  ClickAt({5, 0, 0});
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_TRUE(ChooseToolFromPalette(346));
  ClickAt({30, 0, 0});
  EXPECT_EQ(LiveFaceCount(Object(index)), 1) << "planar by its outline's plane: " << ::testing::PrintToString(Errors());
}

TEST_F(GenerationTools, TheTerrainToolsSitePickCancelledEndsWithoutAMessage) {
  // A click on an object takes it as the contour; Escape while the tool waits for the
  // site ends the tool quietly. A click on nothing is no pick: "L.1".
  const std::int32_t box = Box({0, 0, 0});
  ASSERT_TRUE(ChooseToolFromPalette(344));
  RunStepsWhileToolWaits({[] { host::headless::PressKey(win32::VK_ESCAPE); }}, [&] { ClickAt({5, 0, 10}); });
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(W().pickList->last, -1);
  EXPECT_TRUE(LiveAfter(box).empty());
  ClickAt({30, 5, 0});
  EXPECT_EQ(Errors(), std::vector<int>{139001});
  EXPECT_TRUE(LiveAfter(box).empty());
}

}  // namespace
}  // namespace apptest
