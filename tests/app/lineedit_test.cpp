// The 3D Line Edit tool in the started program: its operation and settings chosen in the
// Line Editing Options dialog from Options > Modeling Options, the tool from the tools
// palette, and its click posted on a plan view whose mapping the test reads. Break,
// close, join, connect, fillet, bevel and the trims; a break that runs out of memory,
// a close by trim of a line that leaves its plane, and segments picked by area.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/topology.h"
#include "model/undo.h"
#include "platform/win32/memory.h"
#include "shell/tooldispatch.h"
#include "solids/meshlines.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "tools/edit/lineedit.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/editoptions.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

// Line Editing Options items: the operations (4 + operation), the gaps, the close
// methods, the trim corners, the tolerance, the sequence, the fillet and bevel fields.
constexpr std::int32_t kLineEditOptions = 5074;
constexpr int kLineEditingItem = 13;
constexpr int kLeftGap = 14, kLeftGapField = 15, kCloseFirst = 20, kTrimFirst = 23, kSequence = 30, kEdges = 32,
              kRadius = 35, kBevelLeft = 39, kBevelRight = 42, kVisibleLayers = 45;

class LineEditTool : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    // The settings a fresh program starts with (the program runs once per process): every
    // value a test needs is then set in the dialog.
    ResetEditOptionSettings();
    RecordedErrors().clear();
    RecordedAlerts().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    // A plan view from x = -40 to 260, raised so that y = -35 to 150 shows in the window.
    ShowPlanView(w, -40, 260, 150);
    w.viewRect[1] += 45, w.viewRect[3] += 45;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    win32::FailGlobalAllocForTesting(0);
    gActiveToolId = kPickToolId;
    ResetEditOptionSettings();
    ShellWindowTest::TearDown();
  }
  ObjectRecord& object(std::int32_t i) const { return W().project.objects[i]; }
  PickList* picks() const { return W().pickList; }
  std::int32_t lastObject() const { return *W().project.lastObject; }

  // A line drawn on the active plane through the source-shape builder, then drawn.
  std::int32_t DrawShape(std::vector<ModelPoint> points, bool closed) {
    PointPairList line{static_cast<std::int16_t>(points.size() - 1), static_cast<std::int16_t>(points.size()),
                       points.data(), nullptr};
    const std::int32_t closedFlag = closed ? 1 : 0;
    const std::int32_t made = BuildShapeFromInputLine(slot_, &line, &closedFlag, 0);
    EXPECT_GE(made, 0);
    if (made >= 0) DrawNewObjectInViews(slot_, made);
    Pump();
    return made;
  }
  // A line object whose points the test sets (a segment off the active plane).
  std::int32_t LineOf(const std::vector<ModelPoint>& points) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, 1, 1), 0);
    EXPECT_EQ(SetLinePoints(&object(index), points, false), 1);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  static std::vector<ModelPoint> Square() { return {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}; }
  void Reproject() {
    for (std::int32_t i = 0; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) UpdateObjectProjection(slot_, i);
  }
  // The window pixel of a world point, the objects projected first.
  Point Pixel(ModelPoint p) {
    Reproject();
    Point out{};
    WorldToWindowPoint(slot_, &p, &out);
    return out;
  }
  // A place in the window far from every object and clear of the palettes.
  static ModelPoint Nowhere() { return {190, 20, 0}; }
  void Prepick(std::int16_t kind, std::int32_t index, std::int32_t sub) {
    ASSERT_EQ(AddToPickList(slot_, picks(), 0, 0, 0, 0, kind, index, sub, nullptr), 1);
  }
  // A segment picked by a click on the world point.
  void PickSegmentAt(std::int32_t line, std::int32_t segment, ModelPoint at) {
    const Point p = Pixel(at);
    ASSERT_EQ(AddToPickList(slot_, picks(), p.h, p.v, p.h, p.v, kPickSegment, line, segment, nullptr), 1);
  }
  std::vector<ModelPoint> Points(std::int32_t index, bool* closed = nullptr) const {
    bool c = false;
    std::vector<ModelPoint> pts = LinePoints(&object(index), &c);
    if (closed) *closed = c;
    return pts;
  }
  std::size_t PointCount(std::int32_t index) const { return Points(index).size(); }
  static bool Near(const ModelPoint& a, const ModelPoint& b, double tolerance = 1e-9) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }

  // The Line Editing Options dialog from the menu: the operation's radio, the steps the
  // caller adds, then OK.
  void Options(std::uint8_t mode, const std::function<void(dialogtest::Script&)>& more = nullptr) {
    dialogtest::Script script;
    script.Add(kLineEditOptions, [mode](win32::HWND d) { dialogtest::ClickItem(d, 4 + mode); });
    if (more) more(script);
    script.Add(kLineEditOptions, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, kLineEditingItem}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
    ASSERT_EQ(gLineEditOperation, mode);
  }
  static void Click(dialogtest::Script& s, int item) {
    s.Add(kLineEditOptions, [item](win32::HWND d) { dialogtest::ClickItem(d, item); });
  }
  // The tool from the palette and its click at the world point.
  void Tool(ModelPoint at) {
    if (gActiveToolId != 364) {
      ASSERT_TRUE(ChooseToolFromPalette(364));
    }
    ASSERT_EQ(gActiveToolId, 364);
    Reproject();
    const Point g = ScreenPointOf(slot_, at);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(g.h, g.v);
    host::headless::Click(g.h, g.v);
    Pump();
  }
  // The operation chosen in the dialog, then the tool's click.
  void Run(std::uint8_t mode, ModelPoint at) {
    if (gLineEditOperation != mode) Options(mode);
    Tool(at);
  }
  void Run(std::uint8_t mode) { Run(mode, Nowhere()); }
};

TEST_F(LineEditTool, TheToolIsTitledByTheOperationChosenInItsOptions) {
  // The title in the Prompts palette names the operation the dialog set, each the last
  // title shown when the tool is chosen again.
  const char* titles[] = {"Break Line", "Close Line",    "Trim Segments", "Trim Lines", "Join Lines",
                          "Join All Lines", "Connect Lines", "Fit Fillet", "Bevel",      "Connect Segments"};
  for (std::uint8_t mode = 0; mode < 10; ++mode) {
    SCOPED_TRACE(titles[mode]);
    Options(mode);
    ASSERT_TRUE(ChooseToolFromPalette(364));
    Pump();
    const std::string text = PromptsTranscriptText();
    const std::size_t at = text.rfind("3D Line Edit: ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at, text.find_first_of("\r\n", at) - at), std::string("3D Line Edit: ") + titles[mode]) << text;
  }
}

TEST_F(LineEditTool, JoinMeetsWithinTheToleranceOnly) {
  struct Case {
    double gap;
    bool joins;
  } cases[] = {{0.9, true}, {1.0, false}};
  for (const Case& c : cases) {
    const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    // Drawn the other way round: joined reversed.
    const std::int32_t b = DrawShape({{30, 20, 0}, {20, 10, 0}, {10 + c.gap, 10, 0}}, false);
    const std::int32_t before = lastObject();
    Prepick(kPickObject, a, -1);
    Prepick(kPickObject, b, -1);
    Run(4);
    EXPECT_EQ(picks()->last, -1);
    if (!c.joins) {
      EXPECT_EQ(lastObject(), before) << c.gap;
      continue;
    }
    ASSERT_EQ(lastObject(), before + 1);
    bool closed = true;
    const std::vector<ModelPoint> pts = Points(lastObject(), &closed);
    EXPECT_FALSE(closed);
    ASSERT_EQ(pts.size(), 5u) << "the meeting point is dropped";
    EXPECT_TRUE(Near(pts[2], {10, 10, 0}));
    EXPECT_TRUE(Near(pts[4], {30, 20, 0}));
  }
}

TEST_F(LineEditTool, CloseLineNeedsEnoughSegmentsByMethod) {
  struct Case {
    std::uint8_t method;
    std::size_t points;
    bool closes;
    std::size_t after;
  } cases[] = {{2, 3, true, 3}, {1, 3, false, 3}, {0, 3, false, 3}, {1, 4, true, 3}, {2, 4, true, 4}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    Options(1, [&](dialogtest::Script& s) { Click(s, kCloseFirst + c.method); });
    ASSERT_EQ(gCloseLineOption, c.method);
    std::vector<ModelPoint> pts = Square();
    pts.resize(c.points);
    const std::int32_t line = DrawShape(pts, false);
    Prepick(kPickObject, line, -1);
    Run(1);
    bool closed = false;
    EXPECT_EQ(Points(line, &closed).size(), c.after) << int(c.method) << " " << c.points;
    EXPECT_EQ(closed, c.closes) << int(c.method) << " " << c.points;
    EXPECT_EQ(Errors(), c.closes ? std::vector<int>{} : std::vector<int>{130050});
    ClearPickList(slot_, picks(), 0);
  }
}

TEST_F(LineEditTool, CloseByTrimMeetsAtTheEndSegmentsCrossingOrReportsParallel) {
  const std::int32_t line = DrawShape({{0, 2, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {2, 0, 0}}, false);
  Prepick(kPickObject, line, -1);
  Run(1);
  bool closed = false;
  std::vector<ModelPoint> pts = Points(line, &closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Near(pts[0], {0, 0, 0}, 1e-9));
  ClearPickList(slot_, picks(), 0);

  const std::int32_t parallel = DrawShape(Square(), false);
  Prepick(kPickObject, parallel, -1);
  Run(1);
  EXPECT_EQ(Errors(), std::vector<int>{130051});
  pts = Points(parallel, &closed);
  EXPECT_FALSE(closed);
  EXPECT_EQ(pts.size(), 4u);
}

TEST_F(LineEditTool, CloseByTrimMeetsWhereTheEndSegmentsCrossInTheLinesPlane) {
  // The last segment climbs out of the plane of the line's first corner: its end moves
  // to where the two end segments cross in that plane, not to where they pass nearest
  // in space.
  const std::int32_t line = LineOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 5, 5}});
  Prepick(kPickObject, line, -1);
  Run(1);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  bool closed = false;
  const std::vector<ModelPoint> pts = Points(line, &closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_TRUE(Near(pts[0], {-10, 0, 0}, 1e-9)) << pts[0].x << " " << pts[0].y << " " << pts[0].z;
  EXPECT_EQ(gTempPlaneActive, 0);
}

TEST_F(LineEditTool, FilletsAndBevelsCorners) {
  // A fillet of 5 edges makes 6 arc segments; the line's ends are left alone.
  Options(7, [](dialogtest::Script& s) { s.Fill(kLineEditOptions, kEdges, "5"); });
  ASSERT_EQ(gFilletEdges, 5);
  const std::int32_t l = DrawShape({{0, 100, 0}, {0, 0, 0}, {100, 0, 0}}, false);
  Prepick(kPickObject, l, -1);
  Run(7);
  bool closed = false;
  std::vector<ModelPoint> pts = Points(l, &closed);
  ASSERT_EQ(pts.size(), 9u);
  EXPECT_TRUE(Near(pts.front(), {0, 100, 0}));
  EXPECT_TRUE(Near(pts.back(), {100, 0, 0}));
  EXPECT_TRUE(Near(pts[1], {0, 48, 0}, 1e-9));
  EXPECT_TRUE(Near(pts[7], {48, 0, 0}, 1e-9));
  for (std::size_t k = 1; k <= 7; ++k) {
    const double dx = pts[k].x - 48, dy = pts[k].y - 48;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 48, 1e-9) << k;
  }
  EXPECT_TRUE(Errors().empty());

  // Too large a radius: E.55 and the line unchanged.
  Options(7, [](dialogtest::Script& s) { s.Fill(kLineEditOptions, kRadius, "200"); });
  const std::int32_t big = DrawShape({{0, 100, 0}, {0, 0, 0}, {100, 0, 0}}, false);
  Prepick(kPickObject, big, -1);
  Run(7);
  EXPECT_EQ(Errors(), std::vector<int>{130055});
  EXPECT_EQ(PointCount(big), 3u);

  // Bevel offsets up to the segment lengths are allowed, longer fail.
  struct Case {
    const char* offset;
    std::size_t after;
  } cases[] = {{"24", 4}, {"25", 3}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    Options(8, [&](dialogtest::Script& s) {
      s.Fill(kLineEditOptions, kBevelLeft, c.offset);
      s.Fill(kLineEditOptions, kBevelRight, c.offset);
    });
    const std::int32_t b = DrawShape({{0, 24, 0}, {0, 0, 0}, {24, 0, 0}}, false);
    Prepick(kPickObject, b, -1);
    Run(8);
    pts = Points(b, &closed);
    ASSERT_EQ(pts.size(), c.after) << c.offset;
    if (c.after == 4) {
      EXPECT_TRUE(Near(pts[1], {0, 24, 0}, 1e-12));
      EXPECT_TRUE(Near(pts[2], {24, 0, 0}, 1e-12));
    } else {
      EXPECT_EQ(Errors(), std::vector<int>{130055});
    }
  }
}

TEST_F(LineEditTool, BreakSplitsOpenLinesAndOpensClosedOnes) {
  const std::int32_t open = DrawShape({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}}, false);
  const std::int32_t before = lastObject();
  Run(0, {10, 0, 0});
  ASSERT_EQ(lastObject(), before + 1);
  bool closed = false;
  std::vector<ModelPoint> first = Points(open, &closed), second = Points(before + 1, &closed);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_NEAR(first[1].x, 10, 0.5);
  EXPECT_TRUE(Near(first[1], second[0]));

  const std::int32_t ring = DrawShape({{40, 0, 0}, {40, 20, 0}, {60, 20, 0}, {60, 0, 0}}, true);
  const std::int32_t last = lastObject();
  Run(0, {50, 20, 0});
  EXPECT_EQ(lastObject(), last) << "a closed line stays one object";
  const std::vector<ModelPoint> pts = Points(ring, &closed);
  EXPECT_FALSE(closed);
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_TRUE(Near(pts.front(), pts.back()));
}

TEST_F(LineEditTool, LeftGapLongerThanTheLastSegmentRemovesItOnly) {
  Options(0, [](dialogtest::Script& s) {
    Click(s, kLeftGap);
    s.Fill(kLineEditOptions, kLeftGapField, "100");
  });
  ASSERT_EQ(gBreakLeftOn, 1);
  const std::int32_t line = DrawShape({{0, 0, 0}, {20, 5, 0}, {40, 0, 0}, {40, 20, 0}}, false);
  Run(0, {30, 2.5, 0});
  const std::vector<ModelPoint> pts = Points(line);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_TRUE(Near(pts[1], {20, 5, 0}));
}

TEST_F(LineEditTool, ABreakThatRunsOutOfMemoryLeavesTheLineAsItWas) {
  // Every allocation of the break failing in turn: either the break is whole, or the line
  // is back as it was with no second piece and no undo step.
  const std::vector<ModelPoint> shape = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {40, 20, 0}};
  int failures = 0;
  for (int n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    const std::int32_t line = DrawShape(shape, false);
    const std::int32_t before = lastObject(), journal = *W().journalNewest;
    const ModelPoint at{20, 10, 0};
    if (gLineEditOperation != 0) Options(0);
    ASSERT_TRUE(gActiveToolId == 364 || ChooseToolFromPalette(364));
    win32::FailGlobalAllocForTesting(n);
    Tool(at);
    const bool failed = win32::FailGlobalAllocForTesting(0) == 0;
    // Broken at (20, 10): two pieces of three points each.
    const bool whole = lastObject() == before + 1 && ObjectSlotInUse(&object(before + 1)) &&
                       Points(line).size() == 3 && Points(before + 1).size() == 3;
    if (!failed) {
      // Past the last allocation of the break: it went through.
      EXPECT_TRUE(whole);
      break;
    }
    ++failures;
    if (!whole) {
      EXPECT_TRUE(ObjectSlotInUse(&object(line)));
      const std::vector<ModelPoint> pts = Points(line);
      ASSERT_EQ(pts.size(), shape.size());
      for (std::size_t k = 0; k < shape.size(); ++k) EXPECT_TRUE(Near(pts[k], shape[k]));
      for (std::int32_t i = before + 1; i <= lastObject(); ++i) EXPECT_FALSE(ObjectSlotInUse(&object(i))) << i;
      EXPECT_EQ(*W().journalNewest, journal) << "no undo step";
    }
    // The next turn draws its line on a clear window.
    ClearPickList(slot_, picks(), 0);
    for (std::int32_t i = 0; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) {
        RemoveGroupNode(W().project.groupNodes, object(i).groupNode);
        DeleteObject(slot_, i, 1);
      }
    Pump();
  }
  EXPECT_GT(failures, 0);
}

TEST_F(LineEditTool, ConnectLinesJoinsEndsToStartsWithNewEdges) {
  const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
  const std::int32_t b = DrawShape({{20, 0, 0}, {30, 0, 0}}, false);
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  Run(6);
  bool closed = true;
  EXPECT_EQ(Points(lastObject(), &closed).size(), 4u);
  EXPECT_FALSE(closed);
}

TEST_F(LineEditTool, TooFewPicksOrClosedLinesAreRefused) {
  const std::int32_t ring = DrawShape(Square(), true);
  const std::int32_t line = DrawShape({{0, 20, 0}, {10, 20, 0}}, false);
  Prepick(kPickObject, ring, -1);
  Prepick(kPickObject, line, -1);
  Run(4);
  EXPECT_EQ(Errors(), std::vector<int>{130049});
  EXPECT_EQ(picks()->last, 1) << "a preselected list stays";
}

TEST_F(LineEditTool, BothEndSegmentsOfOneLineCloseIt) {
  const std::int32_t line = DrawShape({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}}, false);
  PickSegmentAt(line, 0, {0, 1, 0});
  PickSegmentAt(line, 2, {19, 0, 0});
  Run(9);
  bool closed = false;
  EXPECT_EQ(Points(line, &closed).size(), 4u);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(picks()->last, -1);
}

TEST_F(LineEditTool, SegmentEndsPickedByAreaCannotBeConnected) {
  // Connect Segments needs each entry's click to tell which end is meant: an entry picked
  // by area has none, E.53, and nothing changes.
  for (int byArea : {0, 1}) {
    SCOPED_TRACE(byArea);
    RecordedErrors().clear();
    const std::int32_t line = DrawShape({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}}, false);
    if (byArea == 0) {
      PickSegmentAt(line, 0, {0, 1, 0});
      ASSERT_EQ(AddToPickList(slot_, picks(), -1, -1, -1, -1, kPickSegment, line, 2, nullptr), 1);
    } else {
      ASSERT_EQ(AddToPickList(slot_, picks(), -1, -1, -1, -1, kPickSegment, line, 0, nullptr), 1);
      PickSegmentAt(line, 2, {19, 0, 0});
    }
    const std::int32_t journal = *W().journalNewest;
    Run(9);
    EXPECT_EQ(Errors(), std::vector<int>{130053});
    bool closed = true;
    EXPECT_EQ(Points(line, &closed).size(), 4u);
    EXPECT_FALSE(closed);
    EXPECT_EQ(*W().journalNewest, journal);
    EXPECT_EQ(picks()->last, 1) << "a preselected list stays after a failure";
    ClearPickList(slot_, picks(), 0);
  }
}

TEST_F(LineEditTool, SegmentsMeetAtTheirCrossingOpenOrJoined) {
  // a's click lies between its start and X: its end moves; b's does not: its start moves.
  for (std::uint8_t option : {0, 1}) {
    Options(2, [&](dialogtest::Script& s) { Click(s, kTrimFirst + option); });
    ASSERT_EQ(gTrimOption, option);
    const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
    const std::int32_t b = DrawShape({{20, 5, 0}, {20, 20, 0}}, false);
    const std::int32_t before = lastObject();
    PickSegmentAt(a, 0, {5, 0, 0});
    PickSegmentAt(b, 0, {20, 12, 0});
    Run(2);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(picks()->last, -1);
    if (option == 0) {
      EXPECT_EQ(lastObject(), before);
      EXPECT_TRUE(Near(Points(a)[1], {20, 0, 0}, 1e-9));
      EXPECT_TRUE(Near(Points(b)[0], {20, 0, 0}, 1e-9));
    } else {
      ASSERT_EQ(lastObject(), before + 1);
      const std::vector<ModelPoint> pts = Points(lastObject());
      ASSERT_EQ(pts.size(), 3u);
      EXPECT_TRUE(Near(pts[0], {0, 0, 0}));
      EXPECT_TRUE(Near(pts[1], {20, 0, 0}, 1e-9));
      EXPECT_TRUE(Near(pts[2], {20, 20, 0}));
    }
  }
}

TEST_F(LineEditTool, RoundCornersOnlyJoinedLineEnds) {
  Options(2, [](dialogtest::Script& s) { Click(s, kTrimFirst + 2); });
  ASSERT_EQ(gTrimOption, 2);
  // A moved point inside its line: a plain trim, no new object.
  const std::int32_t a = DrawShape({{0, -10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  const std::int32_t b = DrawShape({{20, 5, 0}, {20, 20, 0}}, false);
  std::int32_t before = lastObject();
  PickSegmentAt(a, 1, {5, 0, 0});
  PickSegmentAt(b, 0, {20, 12, 0});
  Run(2);
  EXPECT_EQ(lastObject(), before);
  ASSERT_EQ(Points(a).size(), 4u);
  EXPECT_TRUE(Near(Points(a)[2], {20, 0, 0}, 1e-9));

  // Two line ends: joined with an arc of 4 edges, tangent 48 from the corner.
  const std::int32_t c = DrawShape({{0, 40, 0}, {100, 40, 0}}, false);
  const std::int32_t d = DrawShape({{120, 60, 0}, {120, 140, 0}}, false);
  before = lastObject();
  PickSegmentAt(c, 0, {50, 40, 0});
  PickSegmentAt(d, 0, {120, 100, 0});
  Run(2);
  ASSERT_EQ(lastObject(), before + 1);
  const std::vector<ModelPoint> pts = Points(lastObject());
  ASSERT_EQ(pts.size(), 7u);
  EXPECT_TRUE(Near(pts[1], {72, 40, 0}, 1e-9));
  EXPECT_TRUE(Near(pts[5], {120, 88, 0}, 1e-9));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LineEditTool, ParallelOrSkewSegmentsAreRefused) {
  struct Case {
    ModelPoint b0, b1;
    int error;
  } cases[] = {{{0, 10, 0}, {10, 10, 0}, 130051}, {{20, 5, 0}, {20, 20, 0.001}, 130054}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    const std::int16_t plane = W().activePlane;
    const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
    const std::int32_t b = LineOf({c.b0, c.b1});
    PickSegmentAt(a, 0, {5, 0, 0});
    PickSegmentAt(b, 0, c.b0);
    Run(2);
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
    EXPECT_EQ(picks()->last, 1) << "a preselected list stays after a failure";
    EXPECT_EQ(W().activePlane, plane);
    EXPECT_EQ(gTempPlaneActive, 0);
    EXPECT_TRUE(Near(Points(a)[1], {10, 0, 0}));
    ClearPickList(slot_, picks(), 0);
  }
}

TEST_F(LineEditTool, SegmentsPickedByAreaCannotBeTrimmed) {
  // Crossing segments that a click would trim, but one entry has no click point.
  for (int byArea : {0, 1}) {
    RecordedErrors().clear();
    const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
    const std::int32_t b = DrawShape({{20, 5, 0}, {20, 20, 0}}, false);
    const std::int32_t before = lastObject();
    if (byArea == 0) {
      PickSegmentAt(a, 0, {5, 0, 0});
      ASSERT_EQ(AddToPickList(slot_, picks(), -1, -1, -1, -1, kPickSegment, b, 0, nullptr), 1);
    } else {
      ASSERT_EQ(AddToPickList(slot_, picks(), -1, -1, -1, -1, kPickSegment, a, 0, nullptr), 1);
      PickSegmentAt(b, 0, {20, 12, 0});
    }
    const std::int32_t journal = *W().journalNewest;
    Run(2);
    EXPECT_EQ(Errors(), std::vector<int>{130053}) << byArea;
    EXPECT_EQ(picks()->last, 1) << "a preselected list stays after a failure";
    EXPECT_EQ(lastObject(), before);
    EXPECT_TRUE(Near(Points(a)[1], {10, 0, 0}));
    EXPECT_TRUE(Near(Points(b)[0], {20, 5, 0}));
    EXPECT_EQ(*W().journalNewest, journal) << "nothing journalled";
    ClearPickList(slot_, picks(), 0);
  }
}

TEST_F(LineEditTool, LinesMeetEndToStartAndCloseAsASequence) {
  // Four sides of a square with their corners cut: trimmed and joined into one closed line.
  // Close Line Sequence is set where the dialog offers it (Join) and holds for Trim Lines.
  Options(4, [](dialogtest::Script& s) { Click(s, kSequence); });
  Options(3, [](dialogtest::Script& s) { Click(s, kTrimFirst + 1); });
  ASSERT_EQ(gTrimOption, 1);
  ASSERT_EQ(gCloseLineSequence, 1);
  const std::int32_t sides[] = {DrawShape({{1, 0, 0}, {9, 0, 0}}, false), DrawShape({{10, 1, 0}, {10, 9, 0}}, false),
                                DrawShape({{9, 10, 0}, {1, 10, 0}}, false), DrawShape({{0, 9, 0}, {0, 1, 0}}, false)};
  const std::int32_t before = lastObject();
  for (std::int32_t s : sides) Prepick(kPickObject, s, -1);
  Run(3);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Near(Points(sides[0])[0], {0, 0, 0}, 1e-9));
  EXPECT_TRUE(Near(Points(sides[3])[1], {0, 0, 0}, 1e-9));
  ASSERT_EQ(lastObject(), before + 1);
  bool closed = false;
  const std::vector<ModelPoint> pts = Points(lastObject(), &closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Near(pts[2], {10, 10, 0}, 1e-9));

  // A line off the other's plane: E.54.
  RecordedErrors().clear();
  Options(4, [](dialogtest::Script& s) { Click(s, kSequence); });
  Options(3, [](dialogtest::Script& s) { Click(s, kTrimFirst); });
  ASSERT_EQ(gTrimOption, 0);
  ASSERT_EQ(gCloseLineSequence, 0);
  const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  const std::int32_t b = LineOf({{20, 0, 0}, {20, 0, 10}});
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  Run(3);
  EXPECT_EQ(Errors(), std::vector<int>{130054});
}

TEST_F(LineEditTool, JoinAllChainsFromAPickOrEveryLineOnTheLayer) {
  // Visible Layers off: the lines of the picked line's or the active layer only.
  Options(5, [](dialogtest::Script& s) { Click(s, kVisibleLayers); });
  ASSERT_EQ(gJoinVisibleLayers, 0);
  // From a picked line: a reversed line is appended reversed, then the next one.
  const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
  DrawShape({{20, 0, 0}, {10, 0.5, 0}}, false);
  DrawShape({{20, 0.5, 0}, {30, 0, 0}}, false);
  DrawShape({{50, 50, 0}, {60, 50, 0}}, false);
  std::int32_t before = lastObject();
  Prepick(kPickObject, a, -1);
  Run(5);
  ASSERT_EQ(lastObject(), before + 1);
  std::vector<ModelPoint> pts = Points(lastObject());
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Near(pts[2], {20, 0, 0}));
  EXPECT_TRUE(Near(pts[3], {30, 0, 0}));
  EXPECT_EQ(picks()->last, -1);

  // From nothing: every chain on the active layer, each once; other layers are left.
  const std::int16_t layer = object(a).layer, elsewhere = static_cast<std::int16_t>(layer + 1);
  for (std::int32_t i = 0; i <= lastObject(); ++i) object(i).layer = elsewhere;
  DrawShape({{0, 100, 0}, {10, 100, 0}}, false);
  DrawShape({{10, 100, 0}, {10, 110, 0}}, false);
  DrawShape({{50, 100, 0}, {60, 100, 0}}, false);
  DrawShape({{70, 100, 0}, {60, 100, 0}}, false);
  const std::int32_t other = DrawShape({{10, 110, 0}, {0, 120, 0}}, false);
  object(other).layer = elsewhere;
  before = lastObject();
  Run(5);
  ASSERT_EQ(lastObject(), before + 2);
  EXPECT_EQ(Points(before + 1).size(), 3u);
  pts = Points(before + 2);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_TRUE(Near(pts[2], {70, 100, 0}));
}

}  // namespace
}  // namespace apptest
