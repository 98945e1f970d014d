// The 3D Line Edit tool: break, close, join, connect, fillet and bevel.
#include "tests/tools/tools_fixture.h"
#include "tools/edit/lineedit.h"
#include "tools/options/editoptions.h"

namespace {

class LineEdit : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gLineEditTolerance = 1;
    gCloseLineOption = 0;
    gCloseLineSequence = 0;
    gBreakLeftOn = gBreakRightOn = 0;
    gBreakLeftOffset = gBreakRightOffset = 12;
    gFilletEdges = 4;
    gFilletRadius = 48;
    gBevelLeftOffset = gBevelRightOffset = 24;
  }
  static std::vector<ModelPoint> Points(std::int32_t index, bool* closed) { return LinePoints(&object(index), closed); }
  static std::size_t PointCount(std::int32_t index) {
    bool closed = false;
    return Points(index, &closed).size();
  }
  static void Run(std::uint8_t mode, Point at = Nowhere()) {
    gLineEditOperation = mode;
    DoLineEditTool(kSlot, at.h, at.v);
  }
};

TEST_F(LineEdit, JoinMeetsWithinTheToleranceOnly) {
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

TEST_F(LineEdit, CloseLineNeedsEnoughSegmentsByMethod) {
  struct Case {
    std::uint8_t method;
    std::size_t points;
    bool closes;
    std::size_t after;
  } cases[] = {{2, 3, true, 3}, {1, 3, false, 3}, {0, 3, false, 3}, {1, 4, true, 3}, {2, 4, true, 4}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    gCloseLineOption = c.method;
    std::vector<ModelPoint> pts = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    pts.resize(c.points);
    const std::int32_t line = DrawShape(pts, false);
    Prepick(kPickObject, line, -1);
    Run(1);
    bool closed = false;
    EXPECT_EQ(Points(line, &closed).size(), c.after) << int(c.method) << " " << c.points;
    EXPECT_EQ(closed, c.closes) << int(c.method) << " " << c.points;
    EXPECT_EQ(Errors(), c.closes ? std::vector<int>{} : std::vector<int>{130050});
    ClearPickList(kSlot, picks(), 0);
  }
}

TEST_F(LineEdit, CloseByTrimMeetsAtTheEndSegmentsCrossingOrReportsParallel) {
  const std::int32_t line = DrawShape({{0, 2, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {2, 0, 0}}, false);
  Prepick(kPickObject, line, -1);
  Run(1);
  bool closed = false;
  std::vector<ModelPoint> pts = Points(line, &closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_TRUE(Near(pts[0], {0, 0, 0}, 1e-9));
  ClearPickList(kSlot, picks(), 0);

  const std::int32_t parallel = DrawShape({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, false);
  Prepick(kPickObject, parallel, -1);
  Run(1);
  EXPECT_EQ(Errors(), std::vector<int>{130051});
  pts = Points(parallel, &closed);
  EXPECT_FALSE(closed);
  EXPECT_EQ(pts.size(), 4u);
}

TEST_F(LineEdit, FilletsAndBevelsCorners) {
  // A fillet of 5 edges makes 6 arc segments; the line's ends are left alone.
  gFilletEdges = 5;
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
  gFilletRadius = 200;
  const std::int32_t big = DrawShape({{0, 100, 0}, {0, 0, 0}, {100, 0, 0}}, false);
  Prepick(kPickObject, big, -1);
  Run(7);
  EXPECT_EQ(Errors(), std::vector<int>{130055});
  EXPECT_EQ(PointCount(big), 3u);

  // Bevel offsets up to the segment lengths are allowed, longer fail.
  struct Case {
    double offset;
    std::size_t after;
  } cases[] = {{24, 4}, {25, 3}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    gBevelLeftOffset = gBevelRightOffset = c.offset;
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

TEST_F(LineEdit, CornerHelpersLeaveEndsAlone) {
  std::vector<ModelPoint> pts = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  EXPECT_EQ(BevelLineCorner(&pts, false, 0, 1, 1), 1);
  EXPECT_EQ(RoundLineCorner(&pts, false, 2, 1, 4), 1);
  EXPECT_EQ(pts.size(), 3u);
  // A closed line's first point is a corner.
  EXPECT_EQ(BevelLineCorner(&pts, true, 0, 1, 1), 1);
  EXPECT_EQ(pts.size(), 4u);
}

TEST_F(LineEdit, BreakSplitsOpenLinesAndOpensClosedOnes) {
  const std::int32_t open = DrawShape({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}}, false);
  const std::int32_t before = lastObject();
  Run(0, Pixel({10, 0, 0}));
  ASSERT_EQ(lastObject(), before + 1);
  bool closed = false;
  std::vector<ModelPoint> first = Points(open, &closed), second = Points(before + 1, &closed);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_NEAR(first[1].x, 10, 0.5);
  EXPECT_TRUE(Near(first[1], second[0]));

  const std::int32_t ring = DrawShape({{40, 0, 0}, {40, 20, 0}, {60, 20, 0}, {60, 0, 0}}, true);
  const std::int32_t last = lastObject();
  Run(0, Pixel({50, 20, 0}));
  EXPECT_EQ(lastObject(), last) << "a closed line stays one object";
  const std::vector<ModelPoint> pts = Points(ring, &closed);
  EXPECT_FALSE(closed);
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_TRUE(Near(pts.front(), pts.back()));
}

TEST_F(LineEdit, LeftGapLongerThanTheLastSegmentRemovesItOnly) {
  gBreakLeftOn = 1;
  gBreakLeftOffset = 100;
  const std::int32_t line = DrawShape({{0, 0, 0}, {20, 5, 0}, {40, 0, 0}, {40, 20, 0}}, false);
  Run(0, Pixel({30, 2.5, 0}));
  bool closed = false;
  const std::vector<ModelPoint> pts = Points(line, &closed);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_TRUE(Near(pts[1], {20, 5, 0}));
}

TEST_F(LineEdit, ConnectLinesJoinsEndsToStartsWithNewEdges) {
  const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
  const std::int32_t b = DrawShape({{20, 0, 0}, {30, 0, 0}}, false);
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  Run(6);
  bool closed = true;
  EXPECT_EQ(Points(lastObject(), &closed).size(), 4u);
  EXPECT_FALSE(closed);
}

TEST_F(LineEdit, TooFewPicksOrClosedLinesAreRefused) {
  const std::int32_t ring = DrawShape(Square(), true);
  const std::int32_t line = DrawShape({{0, 20, 0}, {10, 20, 0}}, false);
  Prepick(kPickObject, ring, -1);
  Prepick(kPickObject, line, -1);
  Run(4);
  EXPECT_EQ(Errors(), std::vector<int>{130049});
  EXPECT_EQ(picks()->last, 1) << "a preselected list stays";
}

}  // namespace

namespace {

class LineConnect : public ToolsTest {};

TEST_F(LineConnect, BothEndSegmentsOfOneLineCloseIt) {
  gLineEditOperation = 9;
  const std::int32_t line = DrawShape({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}}, false);
  const Point start = Pixel({0, 1, 0}), end = Pixel({19, 0, 0});
  ASSERT_EQ(AddToPickList(kSlot, picks(), start.h, start.v, start.h, start.v, kPickSegment, line, 0, nullptr), 1);
  ASSERT_EQ(AddToPickList(kSlot, picks(), end.h, end.v, end.h, end.v, kPickSegment, line, 2, nullptr), 1);
  DoLineEditTool(kSlot, Nowhere().h, Nowhere().v);
  bool closed = false;
  EXPECT_EQ(LinePoints(&object(line), &closed).size(), 4u);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(picks()->last, -1);
}

}  // namespace

namespace {

class LineTrim : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gLineEditTolerance = 1;
    gCloseLineSequence = 0;
    gTrimOption = 0;
    gFilletEdges = 4;
    gFilletRadius = 48;
    gJoinVisibleLayers = 0;
  }
  // A segment picked by a click on the world point.
  static void PickSegmentAt(std::int32_t line, std::int32_t segment, ModelPoint at) {
    const Point p = Pixel(at);
    ASSERT_EQ(AddToPickList(kSlot, picks(), p.h, p.v, p.h, p.v, kPickSegment, line, segment, nullptr), 1);
  }
  static std::vector<ModelPoint> Points(std::int32_t index, bool* closed = nullptr) {
    bool c = false;
    std::vector<ModelPoint> pts = LinePoints(&object(index), &c);
    if (closed) *closed = c;
    return pts;
  }
  static void Run(std::uint8_t mode) {
    gLineEditOperation = mode;
    DoLineEditTool(kSlot, Nowhere().h, Nowhere().v);
  }
};

TEST_F(LineTrim, SegmentsMeetAtTheirCrossingOpenOrJoined) {
  // a's click lies between its start and X: its end moves; b's does not: its start moves.
  for (std::uint8_t option : {0, 1}) {
    gTrimOption = option;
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

TEST_F(LineTrim, RoundCornersOnlyJoinedLineEnds) {
  gTrimOption = 2;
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

TEST_F(LineTrim, ParallelOrSkewSegmentsAreRefused) {
  struct Case {
    ModelPoint b0, b1;
    int error;
  } cases[] = {{{0, 10, 0}, {10, 10, 0}, 130051}, {{20, 5, 0}, {20, 20, 0.001}, 130054}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    const std::int16_t plane = window().activePlane;
    const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
    const std::int32_t b = BuildObject({c.b0, c.b1}, {});
    ASSERT_EQ(SetLinePoints(&object(b), {c.b0, c.b1}, false), 1);
    PickSegmentAt(a, 0, {5, 0, 0});
    PickSegmentAt(b, 0, c.b0);
    Run(2);
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
    EXPECT_EQ(picks()->last, 1) << "a preselected list stays after a failure";
    EXPECT_EQ(window().activePlane, plane);
    EXPECT_EQ(gTempPlaneActive, 0);
    EXPECT_TRUE(Near(Points(a)[1], {10, 0, 0}));
    ClearPickList(kSlot, picks(), 0);
  }
}

TEST_F(LineTrim, SegmentsPickedByAreaCannotBeTrimmed) {
  // Crossing segments that a click would trim, but one entry has no click point.
  for (int byArea : {0, 1}) {
    RecordedErrors().clear();
    const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
    const std::int32_t b = DrawShape({{20, 5, 0}, {20, 20, 0}}, false);
    const std::int32_t before = lastObject();
    if (byArea == 0) {
      PickSegmentAt(a, 0, {5, 0, 0});
      ASSERT_EQ(AddToPickList(kSlot, picks(), -1, -1, -1, -1, kPickSegment, b, 0, nullptr), 1);
    } else {
      ASSERT_EQ(AddToPickList(kSlot, picks(), -1, -1, -1, -1, kPickSegment, a, 0, nullptr), 1);
      PickSegmentAt(b, 0, {20, 12, 0});
    }
    const std::int32_t journal = *window().journalNewest;
    Run(2);
    EXPECT_EQ(Errors(), std::vector<int>{130053}) << byArea;
    EXPECT_EQ(picks()->last, 1) << "a preselected list stays after a failure";
    EXPECT_EQ(lastObject(), before);
    EXPECT_TRUE(Near(Points(a)[1], {10, 0, 0}));
    EXPECT_TRUE(Near(Points(b)[0], {20, 5, 0}));
    EXPECT_EQ(*window().journalNewest, journal) << "nothing journalled";
    ClearPickList(kSlot, picks(), 0);
  }
}

TEST_F(LineTrim, LinesMeetEndToStartAndCloseAsASequence) {
  // Four sides of a square with their corners cut: trimmed and joined into one closed line.
  gTrimOption = 1;
  gCloseLineSequence = 1;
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
  gTrimOption = 0;
  gCloseLineSequence = 0;
  const std::int32_t a = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  const std::int32_t b = BuildObject({}, {});
  ASSERT_EQ(SetLinePoints(&object(b), {{20, 0, 0}, {20, 0, 10}}, false), 1);
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  Run(3);
  EXPECT_EQ(Errors(), std::vector<int>{130054});
}

TEST_F(LineTrim, JoinAllChainsFromAPickOrEveryLineOnTheLayer) {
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
