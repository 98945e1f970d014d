// Cutting an object's faces along a side line of a stitch rounding and removing the
// strip between the line and the stitch; lining up the three lines of a band.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/compaction.h"
#include "solids/offsetlines.h"
#include "solids/roundrecord.h"
#include "solids/seamcut.h"
#include "solids/seamround.h"
#include "tests/solids/solid_fixture.h"

namespace {

class SeamCut : public SolidProject {
 protected:
  // A 10-box open at the top, its walls cut into bands at the given heights (0 and
  // 10 included). The rim runs 0 -> 1 -> 3 -> 2 over the corners (x bit 0, y bit 1).
  static std::int32_t OpenBox(const std::vector<double>& levels) {
    std::vector<ModelPoint> points;
    for (double z : levels)
      for (int c = 0; c < 4; ++c) points.push_back({10.0 * (c & 1), 10.0 * ((c >> 1) & 1), z});
    FaceList faces = {{0, 1, 3, 2}};
    for (std::int32_t l = 0; l + 1 < static_cast<std::int32_t>(levels.size()); ++l) {
      auto at = [&](std::int32_t corner, std::int32_t up) { return (l + up) * 4 + corner; };
      faces.push_back({at(0, 0), at(0, 1), at(1, 1), at(1, 0)});
      faces.push_back({at(2, 0), at(3, 0), at(3, 1), at(2, 1)});
      faces.push_back({at(0, 0), at(2, 0), at(2, 1), at(0, 1)});
      faces.push_back({at(1, 0), at(1, 1), at(3, 1), at(3, 0)});
    }
    return Solid(points, faces);
  }

  // The side line at height z round the walls, running with the rim, each point linked
  // to the corner edge it lies on.
  static RoundingLine LineAt(const ObjectRecord& o, double z) {
    RoundingLine line;
    for (int c : {0, 1, 3, 2}) {
      const ModelPoint p{10.0 * (c & 1), 10.0 * ((c >> 1) & 1), z};
      std::int32_t link = -1;
      for (std::int32_t s = 0; s <= o.lastSegment && link < 0; ++s) {
        const ModelPoint& a = o.points[o.segments[s].startPoint];
        const ModelPoint& b = o.points[o.segments[o.segments[s].next].startPoint];
        if (a.x == p.x && a.y == p.y && b.x == p.x && b.y == p.y && std::min(a.z, b.z) <= z &&
            std::max(a.z, b.z) >= z && o.segments[s].mate >= 0)
          link = s;
      }
      line.points.push_back(p);
      line.links.push_back(link);
    }
    return line;
  }
};

TEST_F(SeamCut, CutFacesAlongLineSplitsTheFacesAndRemovesTheStrip) {
  struct Case {
    const char* what;
    std::vector<double> levels;
    double line;
    std::int32_t faces;  // left after the cut
    std::int32_t points;
  };
  const Case cases[] = {
      {"one band cut through", {0, 10}, 9, 5, 8},
      // Eleven bands over the line's face: the strip is removed however deep it is.
      {"a strip deeper than ten faces", {0, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 9.75, 10}, 2, 5, 8},
      // The line's points are vertices already and it runs along the bands' edges.
      {"a line along existing edges", {0, 4, 10}, 4, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t box = OpenBox(c.levels);
    RoundingLine line = LineAt(object(box), c.line);
    ASSERT_EQ(CutFacesAlongLine(kSlot, box, &line, false), 1);
    ObjectRecord& o = object(box);
    CompactObjectTopology(&o);
    RelinkAllMateSegments(&o);
    EXPECT_EQ(LiveFaces(o), c.faces);
    EXPECT_EQ(o.lastPoint + 1, c.points);
    std::int32_t free = 0;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const ModelPoint& p = o.points[o.segments[s].startPoint];
      EXPECT_LE(p.z, c.line + 1e-9) << "nothing of the strip is left";
      if (o.segments[s].mate >= 0) continue;
      ++free;
      EXPECT_NEAR(p.z, c.line, 1e-9) << "the free edges run along the line";
    }
    EXPECT_EQ(free, 4);
  }
}

// Each step of the line must have an edge of the object along it to bound the strip: a
// step across a face bounds nothing, and no face is removed.
TEST_F(SeamCut, AStripNotBoundedAlongTheWholeLineIsNotRemoved) {
  const std::int32_t box = OpenBox({0, 5, 10});
  ObjectRecord& o = object(box);
  RoundingLine line = LineAt(o, 5);
  ASSERT_EQ(RemoveStripFaces(&o, line), 1) << "a line along the bands' edges";
  EXPECT_EQ(LiveFaces(o), 5);
  const std::int32_t other = OpenBox({0, 5, 10});
  ObjectRecord& q = object(other);
  RoundingLine slanted = LineAt(q, 5);
  slanted.points[1].z = 6;  // the steps to and from this corner run across the walls
  EXPECT_EQ(RemoveStripFaces(&q, slanted), 0);
  EXPECT_EQ(LiveFaces(q), 9);
}

TEST_F(SeamCut, APointAtAnEndOfItsEdgeIsNotInsertedAgain) {
  const std::int32_t box = OpenBox({0, 10});
  ObjectRecord& o = object(box);
  const RoundingLine line = LineAt(o, 5);
  const std::int32_t points = o.lastPoint;
  const std::int32_t s = line.links[0];
  const ModelPoint start = o.points[o.segments[s].startPoint];
  EXPECT_EQ(InsertPointIntoEdge(&o, s, start), 0);
  EXPECT_EQ(o.lastPoint, points);
  const std::int32_t made = InsertPointIntoEdge(&o, s, line.points[0]);
  ASSERT_GT(made, 0);
  EXPECT_EQ(o.segments[made].startPoint, o.lastPoint);
  EXPECT_EQ(o.segments[o.segments[made].mate].mate, made);
  EXPECT_EQ(o.segments[o.segments[s].mate].mate, s);
  o.segments[s].mate = -1;
  EXPECT_EQ(InsertPointIntoEdge(&o, s, {0, 0, 1}), -1) << "a free edge";
}

// A square side line of 8 points, the stitch a square of 4 and the other side a
// square of 6: after lining up all three have the same count, their corners
// (started at the same corner) at the same positions in their lists.
TEST_F(SeamCut, AlignRoundingLinesPutsTheCornersTogether) {
  auto square = [](double half, double z, int perSide, int startCorner) {
    RoundingLine line;
    const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int k = 0; k < 4; ++k) {
      const double* a = corners[(k + startCorner) % 4];
      const double* b = corners[(k + startCorner + 1) % 4];
      for (int i = 0; i < perSide; ++i) {
        const double t = double(i) / perSide;
        line.points.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), z});
        line.links.push_back(-1);
      }
    }
    return line;
  };
  RoundingLine b = square(4, 0, 2, 1), stitch = square(5, 0, 1, 0), a = square(5, -1, 3, 2);
  ReverseRoundingLine(&a);  // runs the other way: turned round
  ObjectRecord none;
  InitObjectRecord(&none);
  ASSERT_EQ(AlignRoundingLines(&none, &b, &stitch, &a, {0, 0, 1}, false, false, false, false), 1);
  ASSERT_EQ(b.points.size(), stitch.points.size());
  ASSERT_EQ(a.points.size(), stitch.points.size());
  for (std::size_t k = 0; k < stitch.points.size(); ++k) {
    const ModelPoint& s = stitch.points[k];
    if (std::fabs(std::fabs(s.x) - 5) > 1e-9 || std::fabs(std::fabs(s.y) - 5) > 1e-9) continue;
    SCOPED_TRACE(k);
    EXPECT_NEAR(b.points[k].x, 0.8 * s.x, 1e-9);
    EXPECT_NEAR(b.points[k].y, 0.8 * s.y, 1e-9);
    EXPECT_NEAR(a.points[k].x, s.x, 1e-9);
    EXPECT_NEAR(a.points[k].y, s.y, 1e-9);
  }
  EXPECT_NEAR(stitch.points[0].x, -5, 1e-9);
  EXPECT_NEAR(stitch.points[0].y, -5, 1e-9);
}

}  // namespace

namespace {

// A 10-box whose top is cut into a strip x < 2 and four L-shaped faces round the
// foot of a 4 x 4 x 4 block standing on it. At distance 1.5 the side line of the
// top leaves those faces into the strip: it is built face by face and the faces are
// cut along it; the block's walls take the offset points directly.
class SeamAcrossFaces : public SeamCut {
 protected:
  // fanned: each wall of the block is three triangles from its foot's midpoint, so
  // that its side line is found by a section parallel to the foot.
  static std::int32_t BlockOnSplitTop(bool fanned) {
    std::vector<ModelPoint> p;
    auto at = [&](double x, double y, double z) {
      for (std::size_t k = 0; k < p.size(); ++k)
        if (p[k].x == x && p[k].y == y && p[k].z == z) return static_cast<std::int32_t>(k);
      p.push_back({x, y, z});
      return static_cast<std::int32_t>(p.size() - 1);
    };
    using XY = std::vector<std::pair<double, double>>;
    FaceList faces;
    auto face = [&](const XY& ring, double z) {
      std::vector<std::int32_t> f;
      for (const auto& [x, y] : ring) f.push_back(at(x, y, z));
      faces.push_back(f);
    };
    face({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
    face({{0, 0}, {0, 10}, {2, 10}, {2, 5}, {2, 0}}, 10);
    face({{2, 0}, {2, 5}, {3, 5}, {3, 3}, {5, 3}, {5, 0}}, 10);
    face({{2, 5}, {2, 10}, {5, 10}, {5, 7}, {3, 7}, {3, 5}}, 10);
    face({{5, 10}, {10, 10}, {10, 5}, {7, 5}, {7, 7}, {5, 7}}, 10);
    face({{10, 5}, {10, 0}, {5, 0}, {5, 3}, {7, 3}, {7, 5}}, 10);
    face({{3, 3}, {3, 7}, {7, 7}, {7, 3}}, 14);
    // Walls, clockwise seen from outside: the box's with every point of the top's rim,
    // then the block's with the foot's midpoints.
    const std::vector<std::vector<ModelPoint>> walls = {
        {{0, 0, 0}, {0, 0, 10}, {2, 0, 10}, {5, 0, 10}, {10, 0, 10}, {10, 0, 0}},
        {{10, 0, 0}, {10, 0, 10}, {10, 5, 10}, {10, 10, 10}, {10, 10, 0}},
        {{10, 10, 0}, {10, 10, 10}, {5, 10, 10}, {2, 10, 10}, {0, 10, 10}, {0, 10, 0}},
        {{0, 10, 0}, {0, 10, 10}, {0, 0, 10}, {0, 0, 0}}};
    for (const auto& w : walls) {
      std::vector<std::int32_t> f;
      for (const ModelPoint& q : w) f.push_back(at(q.x, q.y, q.z));
      faces.push_back(f);
    }
    const double foot[5][2] = {{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}};
    for (int k = 0; k < 4; ++k) {
      const double mx = (foot[k][0] + foot[k + 1][0]) / 2, my = (foot[k][1] + foot[k + 1][1]) / 2;
      const std::int32_t a10 = at(foot[k][0], foot[k][1], 10), a14 = at(foot[k][0], foot[k][1], 14),
                         b14 = at(foot[k + 1][0], foot[k + 1][1], 14), b10 = at(foot[k + 1][0], foot[k + 1][1], 10),
                         m10 = at(mx, my, 10);
      if (fanned)
        faces.insert(faces.end(), {{a10, a14, m10}, {a14, b14, m10}, {b14, b10, m10}});
      else
        faces.push_back({a10, a14, b14, b10, m10});
    }
    return Solid(p, faces);
  }
  static bool Closed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const SegmentRecord& g = o.segments[s];
      if (g.startPoint < 0) continue;
      if (g.mate < 0 || o.segments[g.mate].mate != s) return false;
      if (o.segments[g.mate].startPoint != o.segments[g.next].startPoint) return false;
      const ModelPoint &a = o.points[g.startPoint], &b = o.points[o.segments[g.next].startPoint];
      if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-9) return false;
    }
    return true;
  }
};

TEST_F(SeamAcrossFaces, SideLinesLeavingTheirFacesAreBuiltFaceByFaceOrBySection) {
  struct Case {
    const char* what;
    bool fanned;
    ModelPoint onWallLine;  // a point the walls' side line must have
  };
  const Case cases[] = {
      {"the walls' offset points found directly", false, {3, 3, 11.5}},
      {"the walls cut along their section", true, {4.25, 3, 11.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t block = BlockOnSplitTop(c.fanned);
    ASSERT_TRUE(Closed(object(block)));
    const double before = ObjectVolume(&object(block), nullptr);
    // The foot as the top's faces run it, marked for rounding.
    ObjectRecord& o = object(block);
    std::int32_t marked = 0;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const ModelPoint& a = o.points[o.segments[s].startPoint];
      const ModelPoint& b = o.points[o.segments[o.segments[s].next].startPoint];
      auto inFoot = [](const ModelPoint& q) { return q.z == 10 && q.x >= 3 && q.x <= 7 && q.y >= 3 && q.y <= 7; };
      const ModelPoint n = OutlineNormal(&o, o.segments[s].outline);
      if (!inFoot(a) || !inFoot(b) || std::fabs(n.z) < 0.5 || o.segments[s].mate < 0) continue;
      o.segments[o.segments[s].mate].mate = -1;
      o.segments[s].mate = kStitchEdgeToRound;
      ++marked;
    }
    ASSERT_EQ(marked, 8);
    const double savedDistance = gStitchDistanceOption;
    const std::int16_t savedPoints = gStitchPointsOption;
    gStitchDistanceOption = 1.5;
    gStitchPointsOption = 4;
    const ModelPoint start{3, 3, 10};
    const std::int32_t result = RoundStitchSeam(kSlot, block, 0, 0, &start);
    gStitchDistanceOption = savedDistance;
    gStitchPointsOption = savedPoints;
    EXPECT_TRUE(RecordedErrors().empty());
    ASSERT_EQ(result, block);
    const ObjectRecord& r = object(block);
    EXPECT_TRUE(Closed(r));
    // The band meets the top on the square 1.5 outside the foot, across the strip's
    // edge too, and the walls 1.5 above the top.
    bool crossing = false, offCorner = false, onWall = false, seamLeft = false;
    for (std::int32_t k = 0; k <= r.lastPoint; ++k) {
      const ModelPoint& q = r.points[k];
      auto near = [&](const ModelPoint& p) {
        return std::fabs(q.x - p.x) < 1e-9 && std::fabs(q.y - p.y) < 1e-9 && std::fabs(q.z - p.z) < 1e-9;
      };
      crossing = crossing || near({2, 1.5, 10});
      offCorner = offCorner || near({1.5, 1.5, 10});
      onWall = onWall || near(c.onWallLine);
      seamLeft = seamLeft || near({3, 3, 10}) || near({5, 3, 10});
    }
    EXPECT_TRUE(crossing);
    EXPECT_TRUE(offCorner);
    EXPECT_TRUE(onWall);
    EXPECT_FALSE(seamLeft) << "the sharp seam is gone";
    // The fillet fills the inner corner: some material is added, less than a 1.5 square ring.
    const double after = ObjectVolume(&r, nullptr);
    EXPECT_GT(std::fabs(after), std::fabs(before));
    EXPECT_LT(std::fabs(after), std::fabs(before) + 16 * 1.5 * 1.5);
    RecordedErrors().clear();
  }
}

}  // namespace

namespace {

// The side line on a box where a plate through it, moved 1 towards the side asked
// for, meets the box: a loop round the walls 1 from the plate, linked to their
// corner edges; nothing made on the way is left.
TEST_F(SeamCut, TheOtherSidesParallelObjectMeetsThisSideOnItsLine) {
  const std::int32_t box = Box(AxisBox(0, 0, 0, 10, 10, 10));
  const std::int32_t plate = Solid({{-5, -5, 5}, {15, -5, 5}, {15, 15, 5}, {-5, 15, 5}}, {{0, 1, 2, 3}});
  const std::int32_t objects = lastObject();
  const double savedWork = gStitchWorkDistance;
  gStitchWorkDistance = 1;
  for (const double side : {2.0, 8.0}) {
    SCOPED_TRACE(side);
    RoundingLine line;
    ASSERT_EQ(MeshEndByParallelObject(kSlot, box, plate, box, {0, 5, 5}, {0, 5, side}, &line), 1);
    EXPECT_TRUE(RecordedErrors().empty());
    EXPECT_EQ(lastObject(), objects);
    ASSERT_GE(line.points.size(), 4u);
    std::int32_t linked = 0;
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      const ModelPoint& p = line.points[i];
      EXPECT_NEAR(p.z, side < 5 ? 4 : 6, 1e-9);
      EXPECT_TRUE(std::fabs(p.x) < 1e-9 || std::fabs(p.x - 10) < 1e-9 || std::fabs(p.y) < 1e-9 ||
                  std::fabs(p.y - 10) < 1e-9)
          << "on a wall";
      linked += line.links[i] >= 0;
    }
    EXPECT_GE(linked, 4);
  }
  gStitchWorkDistance = savedWork;
}

}  // namespace
