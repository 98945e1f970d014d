// Generation tools in the started program, with their options set in their dialogs from
// Options > Modeling Options and the tools chosen from the tools palette, used with
// posted clicks on a plan view whose mapping the test reads: a profile between two
// poles lathed into a solid, a wire helix along a path that stays where it was, a
// spiral stair too large to count, Move Mesh with its line cancelled, a profile of the
// largest line, and a stepped terrain whose contour cuts off a corner of the site.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/toolinput.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/objectattributes.h"
#include "model/matelinks.h"
#include "model/generationsettings.h"
#include "model/objects.h"
#include "model/operationsettings.h"
#include "model/picklist.h"
#include "model/planes.h"
#include "model/profiletable.h"
#include "model/projection.h"
#include "model/toolsettings.h"
#include "model/topology.h"
#include "model/undo.h"
#include "platform/win32/memory.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "tools/generate/meshmove.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/toolstate.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/inputdialogs.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

class GenerationRoads : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    RecordedAlerts().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -10, 110, 60);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    FreeProfileTable(&gProfileTable);
    // The options the dialogs changed go back to a fresh program's (one program a process).
    gRevolutionType = 0;
    gSpiralStairOptions = kDefaultSpiralStairOptions;
    gMeshMoveShape = 0;
    gMeshMoveInterface = 0;
    gTerrainModelType = 2;
    gTerrainSmoothContours = 0;
    gTerrainHeights[2] = 48;
    gTriangulateAllFaces = 0;
    win32::FailGlobalAllocForTesting(0);
    ShellWindowTest::TearDown();
  }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // A new line object through the points (open unless closed), drawn.
  std::int32_t Line(const std::vector<ModelPoint>& points, bool closed = false) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, n, ids.data()), 1);
    if (!closed) {
      o.segments[0].previous = -1;
      o.segments[o.lastSegment].next = -1;
    }
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  // A closed box from the corner with the sizes, its faces clockwise seen from outside.
  std::int32_t Box(ModelPoint c, double sx, double sy, double sz) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = Object(index);
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{c.x + sx * (i & 1), c.y + sy * ((i >> 1) & 1), c.z + sz * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    const std::int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, 4, f), 1);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].mate = -1;
    LinkMateSegments(&o);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  void Reproject() {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
  }
  // A posted click on the world point with the chosen tool, the loop run until idle.
  void ClickAt(ModelPoint p) {
    Reproject();
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
  }
  std::function<void()> ClickStep(ModelPoint p, int count = 1) const {
    const Point at = ScreenPointOf(slot_, p);
    return [at, count] {
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(at.h, at.v);
      for (int i = 0; i < count; ++i) host::headless::Click(at.h, at.v);
    };
  }
  // An options dialog from Options > Modeling Options (its item, separators counted):
  // the steps the script adds, then OK.
  void SetOptions(int menuItem, std::int32_t dialog, const std::function<void(dialogtest::Script&)>& fill) {
    dialogtest::Script script;
    fill(script);
    script.Add(dialog, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, menuItem}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  }
  std::vector<std::int32_t> LiveAfter(std::int32_t first) const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = first + 1; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) out.push_back(i);
    return out;
  }
  static bool AllMated(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint >= 0 && (o.segments[s].mate < 0 || o.segments[o.segments[s].mate].mate != s))
        return false;
    return o.lastSegment >= 0;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
};

constexpr int kRevolutionItem = 21, kSpiralStairItem = 27, kMeshMovementItem = 15, kTerrainItem = 30,
              kTriangulationItem = 32;

TEST_F(GenerationRoads, AProfileBetweenTwoPolesLathesIntoASolid) {
  // Both ends of the open profile on the y axis: the lathe closes on the axis into a
  // cylinder of radius 15 and height 20, one face per step and side, no doubled faces.
  const std::int32_t profile = Line({{0, 10, 0}, {15, 10, 0}, {15, 30, 0}, {0, 30, 0}});
  ASSERT_TRUE(ChooseToolFromPalette(212));
  ASSERT_EQ(gActiveToolId, 212);
  RunStepsWhileToolWaits({ClickStep({0, -20, 0})}, [&] { ClickAt({15, 20, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const std::vector<std::int32_t> made = LiveAfter(profile);
  ASSERT_EQ(made.size(), 1u);
  const ObjectRecord& o = Object(made[0]);
  EXPECT_TRUE(AllMated(o)) << "one closed object";
  const double volume = ObjectVolume(&o, nullptr);
  const double cylinder = std::numbers::pi * 15 * 15 * 20;
  EXPECT_GT(volume, 0.9 * cylinder) << "outward, and no zero-volume shell";
  EXPECT_LT(volume, cylinder);
  EXPECT_EQ((o.lastFace + 1) % 3, 0) << "a triangle at each pole and a quad between, per step";
}

TEST_F(GenerationRoads, AWireHelixAlongAPathLeavesThePathWhereItWas) {
  // Revolution Options: Wire Helix Along Path; the tool's click picks the path.
  SetOptions(kRevolutionItem, 5004, [](dialogtest::Script& s) {
    s.Add(5004, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });
  });
  const std::int32_t path = Line({{20, 0, 0}, {40, 10, 0}, {60, 0, 0}, {80, 10, 0}});
  const std::vector<ModelPoint> before(Object(path).points, Object(path).points + Object(path).lastPoint + 1);
  const std::int32_t journal = *W().journalNewest;
  ASSERT_TRUE(ChooseToolFromPalette(212));
  ClickAt({30, 5, 0});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const std::vector<std::int32_t> made = LiveAfter(path);
  ASSERT_EQ(made.size(), 1u) << "the helix, and no temporary object left";
  EXPECT_GT(Object(made[0]).lastPoint, 10);
  const ObjectRecord& p = Object(path);
  ASSERT_EQ(p.lastPoint + 1, static_cast<std::int32_t>(before.size()));
  for (std::int32_t i = 0; i <= p.lastPoint; ++i) {
    EXPECT_NEAR(p.points[i].x, before[i].x, 1e-9) << i;
    EXPECT_NEAR(p.points[i].y, before[i].y, 1e-9) << i;
    EXPECT_NEAR(p.points[i].z, before[i].z, 1e-9) << i;
  }
  // Undo takes the helix away and leaves the path.
  ASSERT_GT(*W().journalNewest, journal);
  UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
  EXPECT_FALSE(ObjectSlotInUse(&Object(made[0])));
  EXPECT_TRUE(ObjectSlotInUse(&Object(path)));
}

TEST_F(GenerationRoads, ASpiralStairTooLargeToCountIsRefusedBeforeAnythingIsMade) {
  // Spiral Stair Options: 32767 steps of 1000 segments; Revolution Options: Spiral Stair.
  SetOptions(kSpiralStairItem, 5118, [](dialogtest::Script& s) {
    s.Add(5118, [](win32::HWND d) { dialogtest::ClickItem(d, 13); });
    s.Fill(5118, 14, "32767");
    s.Fill(5118, 29, "1000");
  });
  SetOptions(kRevolutionItem, 5004, [](dialogtest::Script& s) {
    s.Add(5004, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });
  });
  const std::int32_t last = *W().project.lastObject, journal = *W().journalNewest;
  ASSERT_TRUE(ChooseToolFromPalette(212));
  ClickAt({0, -20, 0});  // the y axis
  const std::vector<MemoryErrorReport> alerts = MemoryAlerts();
  ASSERT_EQ(alerts.size(), 1u) << "the count is reported";
  EXPECT_TRUE(alerts[0].internalLimit);
  EXPECT_EQ(*W().project.lastObject, last) << "no slot taken";
  EXPECT_EQ(*W().journalNewest, journal);
}

TEST_F(GenerationRoads, MoveMeshEndsWhenItsLineIsCancelled) {
  // A profile defined from a tent line; Move Mesh Options: Linear, Generate Directly.
  const std::vector<ModelPoint> tent = {{70, -30, 0}, {80, -20, 0}, {90, -30, 0}};
  Line(tent);
  ASSERT_TRUE(ChooseToolFromPalette(341));
  ClickAt({75, -25, 0});
  ASSERT_GE(gProfileTable.current, 0);
  SetOptions(kMeshMovementItem, 5055, [](dialogtest::Script& s) {
    s.Add(5055, [](win32::HWND d) { dialogtest::ClickItem(d, 12); });
    s.Add(5055, [](win32::HWND d) { dialogtest::ClickItem(d, 29); });
  });
  const std::int32_t box = Box({0, 0, 0}, 40, 40, 10);
  const std::vector<ModelPoint> before(Object(box).points, Object(box).points + Object(box).lastPoint + 1);
  const std::int32_t journal = *W().journalNewest;
  // The Deformation tool's click picks the corner; Escape cancels the line from it.
  ASSERT_TRUE(ChooseToolFromPalette(342));
  ASSERT_EQ(gActiveToolId, 342);
  RunStepsWhileToolWaits({[] { host::headless::PressKey(win32::VK_ESCAPE); }}, [&] { ClickAt({40, 40, 10}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = Object(box);
  ASSERT_EQ(o.lastPoint + 1, static_cast<std::int32_t>(before.size()));
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) EXPECT_EQ(o.points[i].z, before[i].z) << i;
  EXPECT_EQ(*W().journalNewest, journal) << "no undo step";
  EXPECT_EQ(W().pickList->last, -1);
}

TEST_F(GenerationRoads, AProfileOfTheLongestLineKeepsAllItsPoints) {
  // A line of 32767 points rising from its first point: the profile adds the foot of its
  // last point and holds 32768 points.
  std::vector<ModelPoint> rising;
  for (int i = 0; i < 32767; ++i) rising.push_back({100.0 * i / 32766, 10.0 * i / 32766, 0});
  Line(rising);
  ASSERT_TRUE(ChooseToolFromPalette(341));
  ClickAt({50, 5, 0});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_GE(gProfileTable.current, 0);
  const ProfileRecord& p = gProfileTable.profiles[gProfileTable.current];
  EXPECT_EQ(p.lastPoint, 32767);
  EXPECT_NEAR(p.width, 100, 1e-9);
  EXPECT_NEAR(p.height, 10, 1e-9);
  EXPECT_NEAR(p.points[32766].x, 1, 1e-12);
  EXPECT_NEAR(p.points[32766].y, 1, 1e-12);
  EXPECT_EQ(p.points[32767].y, 0);
}

TEST_F(GenerationRoads, ThePreviewDrawsEachCopyInItsObjectsColour) {
  // The sweep's preview dialog shows the source and the path in their own colours, not in
  // the window's active colour (which the new object takes).
  const std::int32_t path = Line({{20, 0, 0}, {40, 0, 0}, {40, 20, 0}});
  const std::int32_t source = Line({{60, 10, 0}, {60, 14, 0}, {64, 14, 0}, {64, 10, 0}}, true);
  SetObjectAttributeShort(&Object(path), 5, kTagColor);
  SetObjectAttributeShort(&Object(source), 6, kTagColor);
  ASSERT_NE(W().colorTable->currentColor, 5);
  ASSERT_NE(W().colorTable->currentColor, 6);
  std::int16_t sourceColour = -1, pathColour = -1;
  dialogtest::Script script;
  script.Add(2982, [&](win32::HWND d) {
    sourceColour = GetObjectAttributeShort(&Object(gSweepState.sourceCopy), kTagColor);
    pathColour = GetObjectAttributeShort(&Object(gSweepState.pathCopy), kTagColor);
    dialogtest::ClickItem(d, 1);
  });
  ASSERT_TRUE(ChooseToolFromPalette(214));
  script.Install();
  Reproject();
  const Point onPath = ScreenPointOf(slot_, {30, 0, 0});
  std::size_t next = 0;
  // The source is picked by the tool's click; the path by the click the tool waits for.
  host::headless::SetIdleHandler([&] {
    if (gToolInputActive && next == 0) {
      ++next;
      host::headless::AdvanceClock(2000);
      host::headless::Click(onPath.h, onPath.v);
      return true;
    }
    return script.Idle();
  });
  ClickAt({62, 10, 0});
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_EQ(sourceColour, 6);
  EXPECT_EQ(pathColour, 5);
  const std::vector<std::int32_t> made = LiveAfter(source);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(GetObjectAttributeShort(&Object(made[0]), kTagColor), W().colorTable->currentColor);
}

// Terrain models on a site of 200 by 160.
class TerrainRoads : public GenerationRoads {
 protected:
  void SetUp() override {
    GenerationRoads::SetUp();
    ShowPlanView(W(), -30, 230, 160);
    Pump();
  }
  // The contours picked one by one with the pick tool, then the terrain tool's click on
  // the site's edge.
  void BuildTerrain(const std::vector<std::int32_t>& contours, ModelPoint onSite) {
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    for (std::size_t k = 0; k < contours.size(); ++k) {
      const ObjectRecord& c = Object(contours[k]);
      const ModelPoint& a = c.points[0];
      const ModelPoint& b = c.points[1];
      ClickAt({(a.x + b.x) / 2, (a.y + b.y) / 2, a.z});
    }
    ASSERT_EQ(W().pickList->last + 1, static_cast<std::int32_t>(contours.size()));
    ASSERT_TRUE(ChooseToolFromPalette(344));
    ClickAt(onSite);
  }
};

TEST_F(TerrainRoads, ASteppedModelTakesAContourThatEntersAndLeavesThroughOneSiteEdge) {
  // Terrain Model Options: Stepped Model. The contour comes in through the site's bottom
  // edge and goes out through it again: its step is raised over the part it cuts off.
  SetOptions(kTerrainItem, 5012, [](dialogtest::Script& s) {
    s.Add(5012, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });
  });
  Line({{0, -80, 0}, {0, 80, 0}, {200, 80, 0}, {200, -80, 0}}, true);
  const std::int32_t contour = Line({{50, -100, 20}, {100, -20, 20}, {150, -100, 20}});
  const std::int32_t last = *W().project.lastObject;
  BuildTerrain({contour}, {0, 25, 0});
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const std::vector<std::int32_t> made = LiveAfter(last);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(AllMated(Object(made[0]))) << "a closed block";
  double top = -1e9;
  for (std::int32_t p = 0; p <= Object(made[0]).lastPoint; ++p) top = std::max(top, Object(made[0]).points[p].z);
  EXPECT_GT(top, 0) << "the step stands above the site";
}

// Smoothing cuts each corner of a contour into pieces no longer than its distance.
// Terrain Model Options refuses a distance of 0 or below with the field's range message
// and keeps the dialog open; a distance above 0 but too small for the contour's corners
// ends the click with the memory alert's "Internal Limit Exceeded", and nothing is built;
// a distance the corners can reach builds the stepped model from the same picks.
TEST_F(TerrainRoads, ASmoothingDistanceTheCornersCannotReachIsRefused) {
  std::vector<std::string> messages;
  auto smoothing = [&](std::vector<std::string> refused, std::string kept) {
    SetOptions(kTerrainItem, 5012, [&](dialogtest::Script& s) {
      s.Add(5012, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });  // Stepped Model
      s.Add(5012, [](win32::HWND d) {
        if (!dialogtest::ItemChecked(d, 17)) dialogtest::ClickItem(d, 17);  // Smooth Contour Lines
      });
      for (const std::string& text : refused) {
        s.Fill(5012, 16, text);
        s.Add(5012, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
        // The field's message, read and answered; the options stay open.
        s.Add(2000, [&](win32::HWND d) {
          messages.push_back(dialogtest::ItemText(d, 2));
          dialogtest::ClickItem(d, ok);
        });
      }
      s.Fill(5012, 16, kept);
    });
  };
  smoothing({"0", "-12"}, "0.0001");
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& m : messages)
    EXPECT_EQ(m.rfind("Invalid Value. Height Must Be Greater Than 0", 0), 0u) << m;
  ASSERT_EQ(gTerrainSmoothContours, 1);
  ASSERT_GT(gTerrainHeights[2], 0);
  ASSERT_LT(gTerrainHeights[2], 0.01);

  Line({{0, -80, 0}, {0, 80, 0}, {200, 80, 0}, {200, -80, 0}}, true);
  const std::int32_t contour = Line({{60, -40, 20}, {60, 40, 20}, {140, 40, 20}, {140, -40, 20}}, true);
  const std::int32_t last = *W().project.lastObject;
  RecordedAlerts().clear();
  BuildTerrain({contour}, {0, 25, 0});
  const std::vector<MemoryErrorReport> alerts = MemoryAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].internalLimit);
  EXPECT_TRUE(LiveAfter(last).empty()) << "no block and no working copy";
  EXPECT_EQ(W().pickList->last, -1);

  smoothing({}, "12");
  RecordedAlerts().clear();
  BuildTerrain({contour}, {0, 25, 0});
  EXPECT_TRUE(MemoryAlerts().empty());
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const std::vector<std::int32_t> made = LiveAfter(last);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(AllMated(Object(made[0]))) << "a closed block";
}

// The Triangulate tool on a box, Triangulate All Faces chosen in its options, with each
// allocation of the tool's click failing in turn until the box is cut: each failure is
// told by one alert (a failed copy of the box by the triangulation's own), followed by
// the tool's when the triangulation failed, and the box stays as it was.
TEST_F(GenerationRoads, ATriangulationOutOfMemoryIsToldOncePerFailure) {
  SetOptions(kTriangulationItem, 5029, [](dialogtest::Script& s) {
    s.Add(5029, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });  // Triangulate All Faces
  });
  ASSERT_EQ(gTriangulateAllFaces, 1);
  const std::int32_t box = Box({0, 0, 0}, 40, 40, 10);
  bool cut = false;
  int failures = 0, copyFailures = 0;
  for (int n = 1; n < 400 && !cut; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    ClickAt({20, 0, 0});  // the box's front edge
    ASSERT_EQ(W().pickList->last, 0) << "the box is picked";
    ASSERT_TRUE(ChooseToolFromPalette(346));
    RecordedAlerts().clear();
    win32::FailGlobalAllocForTesting(n);
    ClickAt({60, 20, 0});
    const bool failed = win32::FailGlobalAllocForTesting(0) == 0;
    const std::vector<MemoryErrorReport> alerts = MemoryAlerts();
    if (Object(box).lastFace > 5) {
      cut = !failed;
      continue;
    }
    ASSERT_TRUE(failed) << "all faces cut when nothing fails";
    ++failures;
    EXPECT_EQ(Object(box).lastFace, 5);
    // One alert for the failure, then the tool's when the triangulation itself failed.
    ASSERT_FALSE(alerts.empty());
    const auto tools = std::count_if(alerts.begin(), alerts.end(),
                                     [](const MemoryErrorReport& r) { return r.a == 145 && r.b == 2; });
    EXPECT_EQ(alerts.size() - static_cast<std::size_t>(tools), 1u);
    EXPECT_LE(tools, 1);
    if (alerts.size() == 2) {
      EXPECT_EQ(alerts[1].a, 145);
    }
    copyFailures += alerts[0].a == 260 && alerts[0].b == 1;
  }
  EXPECT_TRUE(cut);
  EXPECT_GT(failures, 0);
  EXPECT_GT(copyFailures, 0) << "the copy's failures";
}

}  // namespace
}  // namespace apptest
