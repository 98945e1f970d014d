// Offset lines of a stitch's side: the offset points of its rows in a face's plane
// (a nearly straight row takes the perpendicular, a straight row folding back goes),
// the point-in-face test of the face-outline table, and the side line itself: the
// offset polyline when it stays inside one face, built face by face across an edge
// between faces, and none when the distance does not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "solids/offsetlines.h"

namespace {

struct OffsetLinesObject {
  ObjectRecord o;
  OffsetLinesObject() { InitObjectRecord(&o); }
  ~OffsetLinesObject() { FreeObjectData(&o); }
};

std::vector<StitchLoopItem> RowsAt(const std::vector<ModelPoint>& points) {
  std::vector<StitchLoopItem> rows(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) rows[i].at = points[i];
  return rows;
}

bool Near(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
}

// Rows running clockwise round their face (the face on their right, as in a face's plane).
TEST(OffsetLines, OffsetPointsLieTheDistanceInsideAndStraightRowsTakeThePerpendicular) {
  std::vector<StitchLoopItem> square = RowsAt({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
  ASSERT_EQ(ComputeOffsetPoints(&square, 1), 1);
  const ModelPoint inset[4] = {{1, 1, 0}, {1, 9, 0}, {9, 9, 0}, {9, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Near(square[i].offset, inset[i])) << i;
    EXPECT_EQ(square[i].straight, 0);
  }
  // Twice the triangle (0,0) (5,0.04) (10,0) is 0.4: the middle row is straight, its
  // offset point on the perpendicular to its segment through it, 1 into the face.
  std::vector<StitchLoopItem> flat = RowsAt({{0, 0, 0}, {5, 0.04, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}});
  ASSERT_EQ(ComputeOffsetPoints(&flat, 1), 1);
  ASSERT_EQ(flat.size(), 5u);
  EXPECT_EQ(flat[1].straight, 1);
  const double ex = 10 - 5, ey = 0 - 0.04;
  EXPECT_NEAR((flat[1].offset.x - 5) * ex + (flat[1].offset.y - 0.04) * ey, 0, 1e-9) << "on the perpendicular";
  EXPECT_LT(flat[1].offset.y, 0.04) << "into the face, on the right";
  EXPECT_NEAR(std::hypot(flat[1].offset.x - 5, flat[1].offset.y - 0.04), 1, 1e-3);
}

// A stitch seen edge-on in a face's plane runs out and back along one line: its rows
// are all straight, and the one at the turn, whose offset point folds back between its
// neighbours', goes.
TEST(OffsetLines, StraightRowsFoldingBackAreRemoved) {
  std::vector<StitchLoopItem> rows = RowsAt({{0, 0, 0}, {4, 0, 0}, {10, 0, 0}, {3, 0, 0}, {1, 0, 0}});
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].row = static_cast<std::int32_t>(i);
  ASSERT_EQ(ComputeOffsetPoints(&rows, 1), 1);
  ASSERT_LT(rows.size(), 5u);
  bool turnKept = false;
  for (const StitchLoopItem& r : rows) turnKept = turnKept || r.row == 2;
  EXPECT_FALSE(turnKept) << "the row at the turn folds back";
}

TEST(OffsetLines, PointInFaceOutlineCountsBothWaysAndSeesHoles) {
  OffsetLinesObject plate;
  ObjectRecord& o = plate.o;
  for (const ModelPoint& p : std::vector<ModelPoint>{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0},
                                                     {4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}})
    AddObjectPoint(&o, &p);
  const std::int32_t outer[4] = {0, 1, 2, 3}, hole[4] = {4, 5, 6, 7};
  ASSERT_EQ(AddFace(&o, 4, outer), 1);
  ASSERT_EQ(AddOutline(&o, 4, hole, 0), 1);
  const std::int32_t h = o.lastOutline;
  o.outlines[h].next = o.outlines[h].previous = 0;
  o.outlines[0].next = o.outlines[0].previous = h;
  ASSERT_EQ(LoadFaceOutlines(&o, 0), 1);
  EXPECT_EQ(gFaceOutlineTable.size(), 8u);
  EXPECT_EQ(PointInFaceOutline(2, 3), 1);
  EXPECT_EQ(PointInFaceOutline(5, 5), 0) << "in the hole";
  EXPECT_EQ(PointInFaceOutline(12, 5), 0);
  EXPECT_EQ(PointInFaceOutline(0, 5), -1) << "on an edge";
  ASSERT_EQ(LoadFaceOutline(&o, 0), 1);
  EXPECT_EQ(PointInFaceOutline(5, 5), 1) << "the outer outline alone";
  FreeOffsetTables();
}

// The plate [0, 10]^2 in one face or in two faces side by side; its rim is the stitch.
class OffsetLineOfARim : public ::testing::Test {
 protected:
  void Build(bool split) {
    plate_ = std::make_unique<OffsetLinesObject>();
    rows_.clear();
    const std::vector<ModelPoint> points = {{0, 0, 0}, {0, 10, 0}, {5, 10, 0}, {10, 10, 0}, {10, 0, 0}, {5, 0, 0}};
    for (const ModelPoint& p : points) AddObjectPoint(&plate_->o, &p);
    if (split) {
      const std::int32_t left[4] = {0, 1, 2, 5}, right[4] = {5, 2, 3, 4};
      ASSERT_EQ(AddFace(&plate_->o, 4, left), 1);
      ASSERT_EQ(AddFace(&plate_->o, 4, right), 1);
    } else {
      const std::int32_t whole[6] = {0, 1, 2, 3, 4, 5};
      ASSERT_EQ(AddFace(&plate_->o, 6, whole), 1);
    }
    LinkMateSegments(&plate_->o);
    // The rim as its faces run it.
    const std::int32_t rim[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
      StitchLoopItem r;
      r.point = rim[i];
      r.segment = Segment(rim[i], rim[(i + 1) % 6]);
      ASSERT_GE(r.segment, 0);
      r.outline = plate_->o.segments[r.segment].outline;
      r.at = plate_->o.points[r.point];
      rows_.push_back(r);
    }
  }
  std::int32_t Segment(std::int32_t a, std::int32_t b) const {
    const ObjectRecord& o = plate_->o;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint == a && o.segments[o.segments[s].next].startPoint == b) return s;
    return -1;
  }
  bool Has(const RoundingLine& line, const ModelPoint& p, std::int32_t* link = nullptr) const {
    for (std::size_t i = 0; i < line.points.size(); ++i)
      if (Near(line.points[i], p)) {
        if (link) *link = line.links[i];
        return true;
      }
    return false;
  }
  std::unique_ptr<OffsetLinesObject> plate_;
  std::vector<StitchLoopItem> rows_;
};

// In one face the line is the offset polyline itself, each point linked to its row;
// across the edge between two faces it is built face by face, linked to that edge where
// it crosses it. Beyond the middle the polyline turns inside out: no line.
TEST_F(OffsetLineOfARim, InOneFaceOrFaceByFace) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split);
    Build(split);
    RoundingLine line;
    std::int16_t closed = 9;
    ASSERT_EQ(OffsetLineObject(&plate_->o, rows_, 1, &closed, &line), 1);
    EXPECT_EQ(closed, split ? 0 : 1);
    ASSERT_EQ(line.points.size(), 6u);
    for (const ModelPoint& corner : {ModelPoint{1, 1, 0}, {1, 9, 0}, {9, 9, 0}, {9, 1, 0}})
      EXPECT_TRUE(Has(line, corner)) << corner.x << " " << corner.y;
    if (split) {
      const std::int32_t up = Segment(5, 2), down = Segment(2, 5);
      for (const ModelPoint& crossing : {ModelPoint{5, 1, 0}, {5, 9, 0}}) {
        std::int32_t link = -9;
        ASSERT_TRUE(Has(line, crossing, &link)) << crossing.y;
        EXPECT_TRUE(link == up || link == down) << crossing.y;
      }
    } else {
      for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(line.links[i], rows_[i].segment);
      EXPECT_TRUE(Has(line, {5, 9, 0})) << "the straight row's point on its perpendicular";
    }
    EXPECT_EQ(OffsetLineObject(&plate_->o, rows_, 6, &closed, &line), -1);
  }
}

}  // namespace
