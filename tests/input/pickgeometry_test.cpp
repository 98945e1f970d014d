// The geometry picking stands on: normalising, free edges and signed areas, the
// homogeneous and outline clipping, the inside test on projected outlines and the
// depth of a face, and the topology operations of mate linking, sweeps and holes.
#include <cmath>
#include <cstring>
#include <vector>

#include "input/facepick.h"
#include "input/holegroups.h"
#include "model/picklist.h"
#include "model/displaygeom.h"
#include "model/matelinks.h"
#include "model/topology.h"
#include "tests/model/project_fixture.h"
#include "toolbox/memory.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

namespace {

class PickGeometry : public ProjectTest {
 protected:
  // An object of the given faces over the points, each face one closed outline.
  static std::int32_t Build(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces) {
    const std::int32_t index = NewObject();
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = object(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(::AddFace(&o, std::int32_t(f.size()), f.data()), 1);
    return index;
  }
  // A hole outline through the points in the face's ring.
  static void AddHole(ObjectRecord& o, std::int32_t face, const std::vector<std::int32_t>& points) {
    ASSERT_EQ(AddOutline(&o, std::int32_t(points.size()), points.data(), face), 1);
    const std::int32_t outer = o.faces[face].firstOutline, hole = o.lastOutline;
    o.outlines[hole].previous = outer;
    o.outlines[hole].next = outer;
    o.outlines[outer].next = hole;
    o.outlines[outer].previous = hole;
  }
  // Looking down the z axis at the square of side 20 around the origin.
  static void TopView() {
    WindowRecord& w = window();
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    w.viewRect[0] = w.viewRect[1] = -10;
    w.viewRect[2] = w.viewRect[3] = 10;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
  }
  // One face whose single outline is open: n points, n segment records, the last the end.
  static std::int32_t OpenLine(const std::vector<ModelPoint>& points) {
    const std::int32_t index = NewObject();
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, n, n), 0);
    ObjectRecord& o = object(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    o.lastFace = o.lastOutline = 0;
    o.faces[0] = {0, 0, 0};
    o.outlines[0] = {0, 0, 0, 0, 0};
    o.lastSegment = n - 1;
    for (std::int32_t k = 0; k < n; ++k) o.segments[k] = SegmentRecord{k, 0, -1, k - 1, k < n - 1 ? k + 1 : -1, 0};
    return index;
  }
  // A 3 x 3 x 1 box with a 1 x 1 opening through it: 10 faces, two of them with a hole.
  static std::int32_t BoxWithOpening() {
    std::vector<ModelPoint> p;
    for (double z : {0.0, 1.0})
      for (const auto& xy : {std::pair{0.0, 0.0}, {3.0, 0.0}, {3.0, 3.0}, {0.0, 3.0}}) p.push_back({xy.first, xy.second, z});
    for (double z : {0.0, 1.0})
      for (const auto& xy : {std::pair{1.0, 1.0}, {2.0, 1.0}, {2.0, 2.0}, {1.0, 2.0}}) p.push_back({xy.first, xy.second, z});
    // Outer points 0-3 below and 4-7 above, the opening's 8-11 below and 12-15 above.
    const std::int32_t box = Build(p, {{4, 7, 6, 5}, {0, 1, 2, 3}, {0, 4, 5, 1}, {1, 5, 6, 2}, {3, 2, 6, 7},
                                       {0, 3, 7, 4}, {8, 9, 13, 12}, {11, 15, 14, 10}, {8, 12, 15, 11},
                                       {9, 10, 14, 13}});
    AddHole(object(box), 0, {12, 13, 14, 15});
    AddHole(object(box), 1, {8, 11, 10, 9});
    return box;
  }
};

TEST(DisplayGeometry, NormalisingAndSignedAreas) {
  double tiny[3] = {1e-10, 0, 0}, v[3] = {3, 0, 4};
  NormalizeVectorOrZero(tiny);
  NormalizeVectorOrZero(v);
  EXPECT_EQ(tiny[0], 0);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[2], 0.8);

  const ModelPoint square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  SegmentRecord ring[4];
  for (std::int32_t k = 0; k < 4; ++k) ring[k] = SegmentRecord{k, 0, -1, (k + 3) % 4, (k + 1) % 4, 0};
  EXPECT_EQ(OutlineSignedArea2D(ring, 0, square, 3), 2);
  SegmentRecord reversed[4];
  for (std::int32_t k = 0; k < 4; ++k) reversed[k] = SegmentRecord{3 - k, 0, -1, (k + 3) % 4, (k + 1) % 4, 0};
  EXPECT_EQ(OutlineSignedArea2D(reversed, 0, square, 3), -2);
  // A broken ring (a successor of -1, or a cycle that never comes back) ends the walk.
  ring[2].next = -1;
  EXPECT_EQ(OutlineSignedArea2D(ring, 0, square, 3), 1);
  ring[2].next = 1;
  EXPECT_TRUE(std::isfinite(OutlineSignedArea2D(ring, 0, square, 3)));
}

TEST_F(PickGeometry, FreeEdgesAndClosingMates) {
  ObjectRecord empty{};
  InitObjectRecord(&empty);
  EXPECT_FALSE(ObjectHasOpenEdges(&empty));
  EXPECT_EQ(LinkMateSegments(&empty), 1) << "no segments counts as closed";

  const std::int32_t cube = BuildUnitCube();
  for (std::int32_t s = 0; s <= object(cube).lastSegment; ++s) object(cube).segments[s].mate = -1;
  EXPECT_TRUE(ObjectHasOpenEdges(&object(cube)));
  EXPECT_EQ(LinkMateSegments(&object(cube)), 1) << "a cube without mates closes";
  const ObjectRecord& o = object(cube);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) EXPECT_EQ(o.segments[o.segments[s].mate].mate, s);

  // A deleted segment is never paired.
  object(cube).segments[0].mate = object(cube).segments[object(cube).segments[0].mate].mate = -1;
  object(cube).segments[0].startPoint = -1;
  EXPECT_EQ(LinkMateSegments(&object(cube)), 0);
}

TEST_F(PickGeometry, TheFoldBackPassPairsWithTheHighestRunningBack) {
  // A square and its reversed copy, a wall on their edge 1-2 and the wall's reversed
  // copy: the pairing matches the square with its copy, the fold-back pass hands the
  // square's 1 -> 2 to the wall's 2 -> 1 and the copy's partner to the wall's copy.
  const std::int32_t fold = Build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}},
                                  {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 1, 4, 5}, {5, 4, 1, 2}});
  EXPECT_EQ(LinkMateSegments(&object(fold)), 1);
  const ObjectRecord& o = object(fold);
  EXPECT_EQ(o.segments[1].mate, 8);
  EXPECT_EQ(o.segments[8].mate, 1);
  EXPECT_EQ(o.segments[5].mate, 14);
  EXPECT_EQ(o.segments[14].mate, 5);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) EXPECT_EQ(o.segments[o.segments[s].mate].mate, s);
}

TEST_F(PickGeometry, ReversingAnOutlineTwiceRestoresIt) {
  ObjectRecord& o = object(OpenLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  const std::vector<SegmentRecord> before(o.segments, o.segments + 4);
  ReverseOutlineLinks(&o, 0);
  EXPECT_EQ(o.outlines[0].firstSegment, 3) << "the old end record leads";
  EXPECT_EQ(o.segments[3].next, 2);
  EXPECT_EQ(o.segments[0].next, -1);
  ReverseOutlineLinks(&o, 0);
  EXPECT_EQ(o.outlines[0].firstSegment, 0);
  for (std::int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(o.segments[k].next, before[k].next);
    EXPECT_EQ(o.segments[k].previous, before[k].previous);
  }
}

TEST_F(PickGeometry, ASweptOpenProfileGetsItsFacesInOrder) {
  // An open profile of 3 edges (4 segment records) swept in 3 sections: 2 x 3 quads
  // and 3 end faces.
  const std::int32_t profile = OpenLine({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
  const std::int32_t swept = NewObject();
  ASSERT_EQ(ReserveNewObjectArrays(kSlot, swept, 1, 1, 1, 12), 0);
  for (int section = 0; section < 3; ++section)
    for (int k = 0; k < 4; ++k) {
      const ModelPoint p{double(k), double(k % 2), double(section)};
      AddObjectPoint(&object(swept), &p);
    }
  ASSERT_EQ(AddSweepFaces(&object(profile), &object(swept), 0, 3, 0, 1, 4), 1);
  const ObjectRecord& o = object(swept);
  ASSERT_EQ(o.lastFace, 8);
  std::vector<std::int32_t> first;
  const std::int32_t s0 = o.outlines[o.faces[0].firstOutline].firstSegment;
  for (std::int32_t s = s0, n = 0; n < 4; ++n, s = o.segments[s].next) first.push_back(o.segments[s].startPoint);
  EXPECT_EQ(first, (std::vector<std::int32_t>{1, 0, 4, 5}));
}

TEST_F(PickGeometry, HoleGroupsAreTheOutlinesSharingEdgesWithin) {
  const std::int32_t box = BoxWithOpening();
  ASSERT_EQ(LinkMateSegments(&object(box)), 1);
  const ObjectRecord& o = object(box);
  // The rim of the opening in the top face: outline 10 (the top face's hole).
  const std::int32_t rim = o.outlines[10].firstSegment;
  ShortList list{-1, 0, nullptr};
  ASSERT_EQ(CollectHoleOutlineGroup(kSlot, &list, box, rim), 1);
  std::vector<std::int16_t> outlines(list.values, list.values + list.last + 1);
  EXPECT_EQ(outlines, (std::vector<std::int16_t>{10, 6, 7, 8, 9, 11})) << "the start, then in index order";
  FreeShortList(&list);
  // Through the mate: a wall's segment on the rim finds the same group.
  ASSERT_EQ(CollectHoleOutlineGroup(kSlot, &list, box, o.segments[rim].mate), 1);
  EXPECT_EQ(list.values[0], 10);
  FreeShortList(&list);
  // An outer edge (both sides outer outlines) has no hole.
  EXPECT_EQ(CollectHoleOutlineGroup(kSlot, &list, box, o.outlines[0].firstSegment), 0);
  FreeShortList(&list);
  EXPECT_EQ(OutlinesShareEdge(&o, 10, 6), 1);
  EXPECT_EQ(OutlinesShareEdge(&o, 10, 0), 0);
}

TEST(ViewClipping, HomogeneousPlanesCutTheOutsideEnd) {
  struct Case {
    double p[4], q[4];
    std::int16_t mask;
    std::int16_t result;
    double px, qx;
  } cases[] = {
      {{0, 0, 0, 1}, {0.5, 0, 0, 1}, 63, 3, 0, 0.5},    // inside
      {{1, 0, -1, 1}, {-1, 0, -1, 1}, 3, 3, 1, -1},     // both ends on the planes x = +-w
      {{0, 0, -1, 1}, {2, 0, -1, 1}, 1, 2, 0, 1},       // q moved to x = w
      {{-3, 0, -1, 1}, {3, 0, -1, 1}, 3, 1, -1, 1},     // both cut: the last cut moved p
      {{2, 0, -1, 1}, {3, 0, -1, 1}, 1, 0, 2, 3},       // wholly outside
  };
  for (const Case& c : cases) {
    double p[4], q[4];
    std::memcpy(p, c.p, sizeof p);
    std::memcpy(q, c.q, sizeof q);
    EXPECT_EQ(ClipSegmentHomogeneous(2, p, q, c.mask), c.result);
    if (c.result) {
      EXPECT_DOUBLE_EQ(p[0], c.px);
      EXPECT_DOUBLE_EQ(q[0], c.qx);
    }
  }
  ModelPoint a{0, 0, 5}, b{0, 0, -5};
  std::int16_t moved[2];
  EXPECT_EQ(ClipSegmentDepth(1, -1, &a, &b, moved), 1);
  EXPECT_EQ(moved[0], 1);
  EXPECT_EQ(moved[1], 2);
  EXPECT_DOUBLE_EQ(a.z, 1);
  EXPECT_DOUBLE_EQ(b.z, -1);
}

TEST_F(PickGeometry, OutlinesClipToTheViewRectangleAsTheyGrow) {
  TopView();
  // A comb of 20 teeth reaching beyond the rectangle's top and bottom: each tooth is
  // cut twice, so the polygon grows well past its own point count.
  std::vector<ModelPoint> points;
  std::vector<std::int32_t> face;
  for (int k = 0; k < 20; ++k) {
    const double x = -9.5 + k;
    points.push_back({x, -30, 0});
    points.push_back({x + 0.5, 30, 0});
  }
  for (std::int32_t k = 0; k < std::int32_t(points.size()); ++k) face.push_back(k);
  const std::int32_t comb = Build(points, {face});
  ModelPoint probe{0, 0, 0};
  ProjectToView(kSlot, &probe);
  const double rect[4] = {probe.x - 10, probe.y - 10, probe.x + 10, probe.y + 10};
  ModelPoint* polygon = nullptr;
  std::int32_t last = -1;
  ASSERT_EQ(ClipOutlineToView(kSlot, &object(comb), 0, 0, rect, &polygon, &last), 1);
  EXPECT_GT(last, 40);
  for (std::int32_t k = 0; k <= last; ++k) {
    EXPECT_GE(polygon[k].y, rect[1] - 1e-9);
    EXPECT_LE(polygon[k].y, rect[3] + 1e-9);
  }
  DisposePtr(reinterpret_cast<Ptr>(polygon));
  // Wholly outside, or open: nothing.
  const double away[4] = {1000, 1000, 1010, 1010};
  EXPECT_EQ(ClipOutlineToView(kSlot, &object(comb), 0, 0, away, &polygon, &last), 0);
  EXPECT_EQ(polygon, nullptr);
  EXPECT_EQ(last, -1);
}

TEST_F(PickGeometry, InsideTestsCountTouchesTwice) {
  // Window pixels of a notched outline: (0,0) (10,0) (10,10) (5,5) (0,10), y down.
  const std::int32_t notch = Build({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 5, 0}, {0, 10, 0}}, {{0, 1, 2, 3, 4}});
  const std::int32_t px[] = {0, 0, 10, 0, 10, 10, 5, 5, 0, 10};
  struct Case {
    std::int32_t h, v;
    std::int16_t inside;
  } cases[] = {
      {2, 2, 1},  {8, 2, 1},  {1, 8, 1}, {5, 8, 0},  // in the notch
      {1, 5, 1},  {-1, 5, 0}, {11, 5, 0},            // the row through the notch's tip touches it
      {5, -1, 0}, {-1, 0, 0}, {12, 0, 0},            // the row of the top edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointInProjectedOutline(&object(notch), px, 0, c.h, c.v), c.inside) << c.h << "," << c.v;
  // A horizontal run of the outline along the click's row.
  const std::int32_t step = Build({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0}, {6, 5, 0}, {3, 5, 0}, {3, 10, 0},
                                   {0, 10, 0}},
                                  {{0, 1, 2, 3, 4, 5, 6, 7}});
  const std::int32_t spx[] = {0, 0, 10, 0, 10, 10, 6, 10, 6, 5, 3, 5, 3, 10, 0, 10};
  EXPECT_EQ(PointInProjectedOutline(&object(step), spx, 0, 1, 5), 1);
  EXPECT_EQ(PointInProjectedOutline(&object(step), spx, 0, 4, 7), 0);
  EXPECT_EQ(PointInProjectedOutline(&object(step), spx, 0, 8, 7), 1);
  // Every point on the row: outside.
  const std::int32_t flat[] = {0, 5, 10, 5, 10, 5, 5, 5, 0, 5};
  EXPECT_EQ(PointInProjectedOutline(&object(notch), flat, 0, 3, 5), 0);
}

TEST_F(PickGeometry, AFaceSeenEdgeOnHasNoDepth) {
  TopView();
  const std::int32_t faces = Build({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 2}, {4, 0, 2}, {4, 0, 6}},
                                   {{0, 1, 2, 3}, {0, 1, 5, 4}});
  const ObjectRecord& o = object(faces);
  // Whichever face lies flat in this view has a depth at its middle; the one standing
  // on the x axis with a vertical side may be seen edge-on.
  ModelPoint mid{2, 2, 0};
  ProjectToView(kSlot, &mid);
  double depths[2] = {0, 0};
  std::int16_t results[2];
  for (int f = 0; f < 2; ++f) results[f] = FaceDepthAtPoint(kSlot, &o, o.outlines[f].firstSegment, &mid, &depths[f]);
  EXPECT_NE(results[0], results[1]) << "one face flat to the view, the other edge-on";
  EXPECT_TRUE((results[0] == -1) != (results[1] == -1));
  const ModelPoint line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  double d = 0;
  EXPECT_EQ(ClippedFaceDepthAtPoint(line, 2, &mid, &d), -1) << "a degenerate polygon has no plane";
}

}  // namespace
