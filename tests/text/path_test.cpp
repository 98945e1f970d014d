// Text along and between paths: positions on polylines, On Line, Between Parallel
// Lines, Between Lines, the adjusted forms and the path copies in the text object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "tests/text/placement_fixture.h"

namespace texttest {
namespace {

class PathText : public Placement {
 protected:
  // Messages counted by a test are its own: earlier tests of the run may have left some.
  void SetUp() override {
    Placement::SetUp();
    RecordedErrors().clear();
  }
  static void Bounds(const std::vector<ModelPoint>& points, ModelPoint* lo, ModelPoint* hi) {
    *lo = {1e30, 1e30, 1e30};
    *hi = {-1e30, -1e30, -1e30};
    for (const ModelPoint& p : points) {
      lo->x = std::min(lo->x, p.x), lo->y = std::min(lo->y, p.y), lo->z = std::min(lo->z, p.z);
      hi->x = std::max(hi->x, p.x), hi->y = std::max(hi->y, p.y), hi->z = std::max(hi->z, p.z);
    }
  }
  std::int16_t TextErrors(std::int16_t index) const {
    std::int16_t n = 0;
    for (const ErrorReport& e : RecordedErrors())
      if (e.list == 147 && e.index == index) ++n;
    return n;
  }
};

TEST_F(PathText, PositionsAlongPolylines) {
  // Stretched over a closed square: every side, the closing one too.
  const ModelPoint square[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const double quarters[4] = {1, 1, 1, 1};
  ModelPoint positions[5] = {};
  EXPECT_EQ(FitPositionsAlongPolyline(quarters, 4, square, 3, positions, 4, true), 10.0);
  const ModelPoint expect[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(positions[k].x, expect[k].x, 1e-9) << k;
    EXPECT_NEAR(positions[k].y, expect[k].y, 1e-9) << k;
  }
  // Natural size, centred: a line of 4 on a path of 10 starts at 3; 11 does not fit.
  const ModelPoint line[2] = {{0, 0, 0}, {10, 0, 0}};
  const double advances[3] = {1, 1, 2};
  EXPECT_EQ(JustifyPositionsAlongPolyline(advances, 4, line, 1, false, 1, positions, 3), 1);
  EXPECT_NEAR(positions[0].x, 3, 1e-9);
  EXPECT_NEAR(positions[1].x, 4, 1e-9);
  EXPECT_NEAR(positions[3].x, 7, 1e-9);
  EXPECT_EQ(JustifyPositionsAlongPolyline(advances, 11, line, 1, false, 1, positions, 3), 0);
  EXPECT_EQ(TextErrors(14), 1);
  // A line so short that its start and end are taken at one vertex (within 0.0001 of it,
  // the start on the segment after, the end on the one before) places nothing.
  const ModelPoint bent[3] = {{0, 0, 0}, {5, 0, 0}, {5, 5.00012, 0}};
  const double tiny[2] = {0.00002, 0};
  RecordedErrors().clear();
  EXPECT_EQ(JustifyPositionsAlongPolyline(tiny, 0.00002, bent, 2, false, 1, positions, 1), 0);
  EXPECT_EQ(TextErrors(13), 1);
  // Right ends at the path's end.
  EXPECT_EQ(JustifyPositionsAlongPolyline(advances, 4, line, 1, false, 2, positions, 3), 1);
  EXPECT_NEAR(positions[0].x, 6, 1e-9);
  EXPECT_NEAR(positions[3].x, 10, 1e-9);
}

TEST_F(PathText, OnLineScalesEachCharacterToItsChord) {
  const std::int32_t o = MakeText("II", 4);
  Build(o);
  const std::vector<ModelPoint> before = CharacterPoints(o, 0);
  double width = advances_[0] + advances_[1];
  MakePath({{0, 0, 0}, {2 * width, 0, 0}}, false);
  ASSERT_GE(Place(o), 0);
  const std::vector<ModelPoint> after = CharacterPoints(o, 0);
  ModelPoint lo0, hi0, lo1, hi1;
  Bounds(before, &lo0, &hi0);
  Bounds(after, &lo1, &hi1);
  EXPECT_NEAR(hi1.x - lo1.x, 2 * (hi0.x - lo0.x), 1e-9);
  EXPECT_NEAR(hi1.y - lo1.y, 2 * (hi0.y - lo0.y), 1e-9);
  // Top alignment: the characters hang below the path.
  EXPECT_NEAR(hi1.y, 2 * (hi0.y - 10), 1e-9);
  // The path is kept in the text object, plain.
  ASSERT_EQ(object(o).lastControl, 0);
  EXPECT_EQ(object(o).controls[0].curveType, kTextPathPlain);
  EXPECT_EQ(object(o).controls[0].lastControlPoint, 1);
}

TEST_F(PathText, BetweenParallelLinesTakesThePathAsBaseOrTopLine) {
  struct Case {
    std::uint8_t alignment;
    double low, high;
  } cases[] = {{2, 0, 10}, {0, -10, 0}, {1, -5, 5}};
  for (const Case& c : cases) {
    const std::int32_t o = MakeText("HH", 5);
    object(o).text->verticalAlignment = c.alignment;
    Build(o);
    ClearPickList(kSlot, window().pickList, 0);
    MakePath({{0, 0, 0}, {100, 0, 0}}, false);
    ASSERT_GE(Place(o), 0) << int(c.alignment);
    ModelPoint lo, hi;
    Bounds(CharacterPoints(o, 0), &lo, &hi);
    // H spans the whole cap height: from the base line to the top line.
    EXPECT_NEAR(lo.y, c.low, 1e-6) << int(c.alignment);
    EXPECT_NEAR(hi.y, c.high, 1e-6) << int(c.alignment);
  }
}

TEST_F(PathText, CollinearPathsOfMoreThanTwoPointsHaveNoParallel) {
  const std::int32_t o = MakeText("HH", 5);
  Build(o);
  MakePath({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, false);
  EXPECT_LT(Place(o), 0);
  EXPECT_EQ(TextErrors(6), 1);
}

TEST_F(PathText, BetweenLinesFillsTheBandBetweenTwoPaths) {
  const std::int32_t o = MakeText("H", 6);
  Build(o);
  MakePath({{0, 0, 0}, {40, 0, 0}}, false);
  MakePath({{0, 30, 0}, {40, 30, 0}}, false);
  ASSERT_GE(Place(o), 0);
  ASSERT_EQ(object(o).lastControl, 1);
  EXPECT_NEAR(object(o).controls[1].controlPoints[0].y, 30, 1e-12);
  ModelPoint lo, hi;
  Bounds(CharacterPoints(o, 0), &lo, &hi);
  EXPECT_NEAR(lo.y, 0, 1e-6);
  EXPECT_NEAR(hi.y, 30, 1e-6);
}

TEST_F(PathText, AdjustedTextBendsAtTheVerticesInsideCharacters) {
  // One wide character over a path bent in its middle, the same path on top 20 higher.
  const std::int32_t o = MakeText("W", 6);
  object(o).text->adjusted = 1;
  object(o).text->height = 100;
  Build(o);
  const std::int32_t pointsBefore = object(o).lastPoint;
  MakePath({{0, 0, 0}, {500, 0, 0}, {1000, 500, 0}}, false);
  MakePath({{0, 200, 0}, {500, 200, 0}, {1000, 700, 0}}, false);
  ASSERT_GE(Place(o), 0);
  EXPECT_GT(object(o).lastPoint, pointsBefore);
  // Some point now lies on the bend of the base path, at the vertex (50, 0).
  bool onVertex = false;
  for (const ModelPoint& p : CharacterPoints(o, 0))
    if (std::fabs(p.x - 500) < 1e-6 && std::fabs(p.y) < 1e-6) onVertex = true;
  // The glyph's lowest points are the ones on the base; the split ones are on its
  // outline, which need not touch y 0: look for any point on the bend line x = 50.
  bool onBend = false;
  for (const ModelPoint& p : CharacterPoints(o, 0))
    if (std::fabs(p.x - 500) < 1e-6) onBend = true;
  EXPECT_TRUE(onBend || onVertex);
}

TEST_F(PathText, GlyphsWidenTheirAdvancesAndTwoPointPathsStayPlain) {
  // A square glyph from x = -2 to 10.48 with advance 10.
  const std::int32_t o = MakeText("I", 5);
  ObjectRecord* r = &object(o);
  ReserveNewObjectArrays(kSlot, o, 1, 1, 4, 4);
  const ModelPoint corners[4] = {{-2, 0, 0}, {10.48, 0, 0}, {10.48, 5, 0}, {-2, 5, 0}};
  std::int32_t index[4];
  for (int i = 0; i < 4; ++i) index[i] = AddObjectPoint(r, &corners[i]);
  ASSERT_EQ(AddFace(r, 4, index), 1);
  r->faces[0].faceWord = 1;
  double advances[2] = {10, 0};
  std::uint8_t blank[2] = {0, 0};
  gCurrentTextRecord = r->text;
  FitAdvancesToGlyphs(kSlot, o, advances, nullptr, blank);
  EXPECT_NEAR(r->points[0].x, -2 + 2.02, 1e-12);
  EXPECT_NEAR(advances[0], 12.5 * 1.01, 1e-12);

  // Smoothing asked: a two-point path is copied plain.
  r->text->smoothing = 1;
  MakePath({{0, 0, 0}, {10, 0, 0}}, false);
  ASSERT_EQ(CopyPathsToTextControls(kSlot, o, 5), 1);
  EXPECT_EQ(object(o).controls[0].curveType, kTextPathPlain);
}

TEST_F(PathText, ThirdPlanePointsLeaveTheLine) {
  struct Case {
    ModelPoint a, b;
    ModelPoint third;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {0, -100, 0}},   // y and z equal: y, by the turn in xy
      {{0, 0, 0}, {0, 0, 10}, {-100, 0, 0}},   // x and y equal: x, by the turn in zx
      {{0, 0, 0}, {0, 10, 10}, {0, 100, 0}},   // x only: y, by the turn in yz
  };
  for (const Case& c : cases) {
    ModelPoint t;
    ASSERT_EQ(MakeThirdPlanePoint(&c.a, &c.b, &t), 1);
    EXPECT_NEAR(std::fabs(t.x - c.third.x) + std::fabs(t.y - c.third.y) + std::fabs(t.z - c.third.z), 0, 1e-12);
  }
  const ModelPoint p{1, 1, 1};
  ModelPoint t;
  EXPECT_EQ(MakeThirdPlanePoint(&p, &p, &t), 0);
}

}  // namespace
}  // namespace texttest
