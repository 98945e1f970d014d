// The insert tools in the started program, chosen from the tools palette and used with
// posted clicks on a plan view whose mapping the test reads: a face raised from a cut
// whose ends lie on one edge, a wire extended from empty space, a closed line on a
// surface refused, and a segment end on a vertex beside another object's edge.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "model/groups.h"
#include "model/heights.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/topology.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tools/generate/insertshape.h"
#include "tools/generate/shapegeneration.h"
#include "tools/options/toolstate.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

class InsertRoads : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    ShowGridSnappedPlanView(W(), -10, 50, 30);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    gCurrentPickLevel = 4;
    gShapeGenerationMode = 201;
    gPickFaceMethod = 0;
    gHeightInputMode = 1;  // the Heights menu's choice goes back to a fresh program's
    ShellWindowTest::TearDown();
  }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  // A new object of the faces through the points, its segments paired, drawn.
  std::int32_t Build(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces,
                     bool open = false) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = Object(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()), 1);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].mate = -1;
    if (open) {
      o.segments[0].previous = -1;
      o.segments[o.lastSegment].next = -1;
    }
    LinkMateSegments(&o);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  // A closed box of side 10 from the corner, its faces clockwise seen from outside
  // (bottom, top, then the sides).
  std::int32_t Box(ModelPoint c) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({c.x + 10 * (i & 1), c.y + 10 * ((i >> 1) & 1), c.z + 10 * ((i >> 2) & 1)});
    return Build(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
  }
  void Reproject() {
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
  }
  // A posted click on the world point with the tool chosen, the loop run until idle.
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
  // The face level and the pick tool from the palette, faces picked inside their
  // boundaries, then a click at the point.
  void PickFaceAt(ModelPoint p) {
    gPickFaceMethod = 1;
    ASSERT_TRUE(ChooseToolFromPalette(263));
    ASSERT_EQ(gCurrentPickLevel, kPickFace);
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    ClickAt(p);
    ASSERT_EQ(W().pickList->last, 0);
  }
  // A height of the Heights menu, chosen by its text: the keyed height the tools use.
  void ChooseHeight(const std::string& text) {
    win32::HMENU bar = win32::GetMenu(gFrameWindow);
    for (int i = 0; bar && i < win32::GetMenuItemCount(bar); ++i) {
      char title[64] = {};
      win32::GetMenuStringA(bar, static_cast<win32::UINT>(i), title, sizeof title, win32::MF_BYPOSITION);
      if (std::string(title) != "&Heights") continue;
      win32::HMENU menu = win32::GetSubMenu(bar, i);
      for (int k = 0; k < win32::GetMenuItemCount(menu); ++k) {
        char item[64] = {};
        win32::GetMenuStringA(menu, static_cast<win32::UINT>(k), item, sizeof item, win32::MF_BYPOSITION);
        std::string shown(item);
        shown.erase(0, shown.find_first_not_of(' '));
        if (shown != text) continue;
        ASSERT_TRUE(QueueMenuChoice("Heights", {k + 1}));
        Pump();
        return;
      }
    }
    FAIL() << "no height " << text;
  }
  // The points of the object's first outline in walk order.
  static std::vector<ModelPoint> OutlinePointsOf(const ObjectRecord& o) {
    std::vector<ModelPoint> out;
    const std::int32_t first = o.outlines[o.faces[0].firstOutline].firstSegment;
    for (std::int32_t s = first, g = 0; s >= 0 && g <= o.lastSegment; ++g) {
      out.push_back(o.points[o.segments[s].startPoint]);
      s = o.segments[s].next;
      if (s == first) break;
    }
    return out;
  }
  static bool Same(const ModelPoint& a, const ModelPoint& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
};

TEST_F(InsertRoads, AFaceCutWithBothEndsOnOneEdgeIsRaised) {
  // The top face picked, a height of 1' from the Heights menu, Insert Face and the line
  // tool from the palette: a line from the front edge into the face and back to the same
  // edge raises the triangle it cuts off, on walls along the line.
  const std::int32_t box = Box({0, 0, 0});
  ASSERT_NO_FATAL_FAILURE(PickFaceAt({5, 5, 10}));
  ASSERT_EQ(W().pickList->entries[0].subEntity, 1) << "the top face";
  ASSERT_NO_FATAL_FAILURE(ChooseHeight("1'-0\""));
  ASSERT_TRUE(ChooseToolFromPalette(204));
  ASSERT_EQ(gShapeGenerationMode, 204);
  ASSERT_TRUE(ChooseToolFromPalette(250));
  // Either way round along the edge: the same bump.
  // Either way along the edge's direction (the front edge runs from x 10 to 0, the back
  // edge from 0 to 10): the same kind of bump.
  struct Case {
    ModelPoint from, via, to;
  } cases[] = {{{2, 0, 10}, {5, 4, 10}, {8, 0, 10}}, {{2, 10, 10}, {5, 6, 10}, {8, 10, 10}}};
  double expected = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.y);
    RunStepsWhileToolWaits({ClickStep(c.via), ClickStep(c.to, 2)}, [&] { ClickAt(c.from); });
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    const ObjectRecord& o = Object(box);
    EXPECT_TRUE(ObjectClosed(o));
    expected += 12 * (6 * 4 / 2.0);
    EXPECT_NEAR(std::fabs(ObjectVolume(&o, nullptr)), expected, 1e-6) << "the triangle raised by 12";
    // The next cut goes into the top face again.
    ClearPickList(slot_, W().pickList, 1);
    gActiveToolId = kPickToolId;
    ASSERT_NO_FATAL_FAILURE(PickFaceAt({5, 5, 10}));
    ASSERT_TRUE(ChooseToolFromPalette(250));
  }
  EXPECT_EQ(LiveFaceCount(Object(box)), 6 + 2 * 3);
}

TEST_F(InsertRoads, AWireGrowsFromEmptySpaceToItsFirstPoint) {
  // A wire's face picked by two of its edges; Insert Outline and the line tool: a line
  // from empty space to the wire's first point becomes the wire's new beginning.
  const std::int32_t wire = Build({{20, 5, 0}, {30, 5, 0}, {40, 10, 0}}, {{0, 1, 2}}, true);
  gPickFaceMethod = 0;
  ASSERT_TRUE(ChooseToolFromPalette(263));
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  Reproject();
  RunStepsWhileToolWaits({ClickStep({35, 7.5, 0})}, [&] { ClickAt({25, 5, 0}); });
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_TRUE(ChooseToolFromPalette(203));
  ASSERT_EQ(gShapeGenerationMode, 203);
  ASSERT_TRUE(ChooseToolFromPalette(250));
  // The wire's own plane is the input plane: its grid does not fall on the world's.
  W().gridSnap = 0;
  RunStepsWhileToolWaits({ClickStep({20, 5, 0}, 2)}, [&] { ClickAt({15, 0, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = Object(wire);
  ASSERT_EQ(LiveFaceCount(o), 1);
  const std::vector<ModelPoint> points = OutlinePointsOf(o);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_NEAR(points.front().x, 15, 0.1);
  EXPECT_NEAR(points.front().y, 0, 0.1);
  EXPECT_TRUE(Same(points[1], {20, 5, 0})) << "the old first point, where the line ended";
  EXPECT_TRUE(Same(points.back(), {40, 10, 0}));
}

TEST_F(InsertRoads, AClosedLineOnASurfaceFaceIsRefused) {
  // A square surface's face picked; Insert Outline and the rectangle tool: a closed line
  // on an open surface is refused with E.10 and the face stays as it was.
  const std::int32_t square = Build({{30, 0, 0}, {30, 10, 0}, {40, 10, 0}, {40, 0, 0}}, {{0, 1, 2, 3}});
  ASSERT_NO_FATAL_FAILURE(PickFaceAt({35, 5, 0}));
  ASSERT_TRUE(ChooseToolFromPalette(203));
  ASSERT_TRUE(ChooseToolFromPalette(230));
  ASSERT_EQ(gActiveToolId, 230);
  RunStepsWhileToolWaits({ClickStep({38, 8, 0})}, [&] { ClickAt({32, 2, 0}); });
  EXPECT_EQ(Errors(), std::vector<int>{130010});
  const ObjectRecord& o = Object(square);
  EXPECT_EQ(o.lastFace, 0);
  EXPECT_EQ(o.lastOutline, 0);
  EXPECT_EQ(o.lastPoint, 3);
}

TEST_F(InsertRoads, ASegmentFromAVertexOnAnotherObjectsEdgeStaysOnItsOwnObject) {
  // Two squares touching: the right one's edge runs through the left one's corner. Insert
  // Segment from that corner to the opposite one: the corner is a vertex of the left
  // square (the edge under it is no nearer), and the face is cut in two.
  const std::int32_t left = Build({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  const std::int32_t right = Build({{10, -5, 0}, {10, 5, 0}, {20, 5, 0}, {20, -5, 0}}, {{0, 1, 2, 3}});
  ASSERT_TRUE(ChooseToolFromPalette(208));
  ASSERT_EQ(gShapeGenerationMode, 208);
  ASSERT_TRUE(ChooseToolFromPalette(250));
  RunStepsWhileToolWaits({ClickStep({0, 10, 0}, 2)}, [&] { ClickAt({10, 0, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_EQ(LiveFaceCount(Object(left)), 2);
  EXPECT_EQ(Object(left).lastPoint, 3) << "no point added";
  EXPECT_EQ(LiveFaceCount(Object(right)), 1);
  EXPECT_EQ(Object(right).lastPoint, 3);
}

TEST_F(InsertRoads, AWireCutWhosePieceIsOneSegmentStillSetsTheOtherFace) {
  // Insert Face on a box leaves its starting face as the other face of the insertion.
  const std::int32_t box = Box({-8, -8, 0});
  ASSERT_NO_FATAL_FAILURE(PickFaceAt({-3, -3, 10}));
  ASSERT_NO_FATAL_FAILURE(ChooseHeight("1'-0\""));
  ASSERT_TRUE(ChooseToolFromPalette(204));
  ASSERT_TRUE(ChooseToolFromPalette(250));
  RunStepsWhileToolWaits({ClickStep({-3, -4, 10}), ClickStep({0, -8, 10}, 2)}, [&] { ClickAt({-6, -8, 10}); });
  ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_GE(LiveFaceCount(Object(box)), 9);

  // A wire picked by two edges; Insert Outline from its middle vertex round to its first
  // point closes a loop there, and the wire's last segment comes off as a face of its
  // own, which is never the one left picked.
  const std::int32_t wire = Build({{20, 5, 0}, {30, 5, 0}, {40, 10, 0}}, {{0, 1, 2}}, true);
  gActiveToolId = kPickToolId;
  gPickFaceMethod = 0;
  ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
  ClickAt({10, 20, 0});  // nothing there: the box's face is no longer picked
  ASSERT_EQ(W().pickList->last, -1);
  Reproject();
  RunStepsWhileToolWaits({ClickStep({35, 7.5, 0})}, [&] { ClickAt({25, 5, 0}); });
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].object, wire);
  ASSERT_TRUE(ChooseToolFromPalette(203));
  ASSERT_TRUE(ChooseToolFromPalette(250));
  W().gridSnap = 0;
  RunStepsWhileToolWaits({ClickStep({25, 0, 0}), ClickStep({20, 5, 0}, 2)}, [&] { ClickAt({30, 5, 0}); });
  ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_EQ(LiveFaceCount(Object(wire)), 2);
  ASSERT_EQ(W().pickList->entries[0].subEntity, 0);

  // A click without a drag toggles between the faces of this insertion: there is no
  // other one, so the pick stays, whatever the box's insertion left.
  RunStepsWhileToolWaits({ClickStep({25, 15, 0}, 2)}, [&] { ClickAt({25, 15, 0}); });
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_EQ(W().pickList->last, 0);
  EXPECT_EQ(W().pickList->entries[0].object, wire);
  EXPECT_EQ(W().pickList->entries[0].subEntity, 0);
}

}  // namespace
}  // namespace apptest
