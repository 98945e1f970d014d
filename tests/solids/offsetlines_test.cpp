// Offset points of a stitch's sides: the meeting of the moved edges inside a face,
// the perpendicular at a nearly straight vertex, the point moved along the edge
// between a side's faces, and the distance that no longer fits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/objects.h"
#include "solids/offsetlines.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/topology.h"

namespace {

struct OffsetLinesObject {
  ObjectRecord o;
  OffsetLinesObject() { InitObjectRecord(&o); }
  ~OffsetLinesObject() { FreeObjectData(&o); }
};

TEST(OffsetLines, OffsetPointsLieTheDistanceInsideTheFace) {
  struct Case {
    const char* what;
    ModelPoint p, v, n;
    ModelPoint expected;
    bool straight;
  };
  const ModelPoint up{0, 0, 1};
  const Case cases[] = {
      {"a square's corner", {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {9, 9, 0}, false},
      {"an obtuse corner", {0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {10 - std::tan(M_PI / 8), 1, 0}, false},
      // Twice the triangle's area is 0.4: the vertex is straight and its point lies on
      // the perpendicular to the next edge through it.
      {"three nearly collinear vertices", {0, 0, 0}, {5, 0.04, 0}, {10, 0, 0}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelPoint out{};
    std::uint8_t straight = 9;
    ASSERT_EQ(ComputeOffsetPoint(c.p, c.v, c.n, up, 1, &out, &straight), 1);
    EXPECT_EQ(straight, c.straight ? 1 : 0);
    if (c.straight) {
      const double ex = c.n.x - c.v.x, ey = c.n.y - c.v.y;
      EXPECT_NEAR((out.x - c.v.x) * ex + (out.y - c.v.y) * ey, 0, 1e-9) << "on the perpendicular";
      EXPECT_NEAR(std::hypot(out.x - c.v.x, out.y - c.v.y), 1, 1e-9);
      EXPECT_GT(out.y, c.v.y) << "into the face, to the left";
    } else {
      EXPECT_NEAR(out.x, c.expected.x, 1e-9);
      EXPECT_NEAR(out.y, c.expected.y, 1e-9);
    }
  }
}

// The rim of an open box: on the walls' side each rim vertex moves down the corner
// edge between two walls; a distance beyond the walls' height does not fit.
TEST(OffsetLines, ARimMovesDownTheWallsAndATooLargeDistanceFails) {
  OffsetLinesObject box;
  ObjectRecord& o = box.o;
  for (int i = 0; i < 8; ++i) {
    const ModelPoint p{10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)};
    AddObjectPoint(&o, &p);
  }
  const std::vector<std::vector<std::int32_t>> faces = {{0, 1, 3, 2}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) ASSERT_EQ(AddFace(&o, 4, f.data()), 1);
  LinkMateSegments(&o);
  // The rim as the walls run it: their free segments run 4 -> 5 -> 7 -> 6 -> 4.
  auto segment = [&](std::int32_t a, std::int32_t b) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint == a && o.segments[o.segments[s].next].startPoint == b) return s;
    return -1;
  };
  const std::int32_t loop[4] = {4, 5, 7, 6};
  std::vector<StitchLoopItem> rows(4);
  for (int i = 0; i < 4; ++i) {
    const std::int32_t v = loop[i], next = loop[(i + 1) % 4], before = loop[(i + 3) % 4];
    rows[i].point = v;
    rows[i].segment = segment(v, next);
    ASSERT_GE(rows[i].segment, 0);
    // The fan: the vertical edge down from the vertex in the wall before, then the rim segment.
    const std::int32_t arriving = segment(before, v);
    rows[i].fan = {o.segments[arriving].next, rows[i].segment};
  }
  ASSERT_EQ(ComputeSideOffsets(&o, &rows, 1, false), 1);
  for (const StitchLoopItem& r : rows) {
    EXPECT_NEAR(r.offset.z, 9, 1e-9);
    EXPECT_NEAR(r.offset.x, o.points[r.point].x, 1e-9);
    EXPECT_NEAR(r.offset.y, o.points[r.point].y, 1e-9);
    EXPECT_EQ(r.turned, 1);
  }
  EXPECT_EQ(ComputeSideOffsets(&o, &rows, 12, false), 0);
  EXPECT_EQ(PointInObjectFace(&o, 0, {5, 5, 0}), 1);
  EXPECT_EQ(PointInObjectFace(&o, 0, {15, 5, 0}), 0);
  EXPECT_EQ(PointInObjectFace(&o, 0, {10, 5, 0}), -1);
}

}  // namespace
