// The topology kit and the contour helpers of the terrain model.
#include <cstring>
#include <vector>

#include "model/contours.h"
#include "model/matelinks.h"
#include "tests/tools/tools_fixture.h"
#include "tools/generate/insertshape.h"

namespace {

// Fixture for tests that build objects record by record, checking the links each low-level call
// leaves behind.
class Topology : public ToolsTest {
 protected:
  // An empty object with room reserved.
  std::int32_t Empty() {
    // The object array must have room before the last index is advanced, and the slot must exist
    // before its own arrays are reserved; hence this order.
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    const std::int32_t index = ++*project().lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, 1, 1), 0);
    return index;
  }
};

TEST_F(Topology, AppendersChainAndFacesCloseTheirRings) {
  ObjectRecord& o = object(Empty());
  for (int i = 0; i < 3; ++i) {
    const ModelPoint p{double(i), 0, 0};
    EXPECT_EQ(AddObjectPoint(&o, &p), i);
  }
  // An index of -1 means there is no segment to insert after. The call answers -1 and must leave
  // the segment count alone.
  EXPECT_EQ(InsertSegmentAfter(0, &o, -1, 1), -1);
  EXPECT_EQ(o.lastSegment, -1) << "nothing appended for a negative segment";

  const std::int32_t points[] = {0, 1, 2};
  ASSERT_EQ(AddFace(&o, 3, points), 1);
  EXPECT_EQ(o.lastFace, 0);
  EXPECT_EQ(o.faces[0].firstOutline, 0);
  // A lone outline is its own neighbour both ways, as outlines form a ring like segments do.
  EXPECT_EQ(o.outlines[0].previous, 0);
  EXPECT_EQ(o.outlines[0].next, 0);
  EXPECT_EQ(o.outlines[0].firstSegment, 0);
  for (std::int32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(o.segments[s].startPoint, s);
    // For three segments this gives 0 -> 1 -> 2 -> 0 forwards; previous of 0 is (0 + 2) % 3 = 2.
    // New segments start without a mate.
    EXPECT_EQ(o.segments[s].next, (s + 1) % 3);
    EXPECT_EQ(o.segments[s].previous, (s + 2) % 3);
    EXPECT_EQ(o.segments[s].outline, 0);
    EXPECT_EQ(o.segments[s].mate, -1);
  }

  // Appended runs chain by position; the caller closes the ends.
  const std::int32_t outline = AppendOutline(&o, o.lastSegment + 1, 0, 1);
  EXPECT_EQ(o.outlines[outline].previous, outline - 1);
  EXPECT_EQ(o.outlines[outline].next, outline + 1);
  for (int i = 0; i < 3; ++i) {
    const std::int32_t s = AppendSegment(&o, i, outline, 1);
    // Segments 3, 4 and 5 are chained purely by position, so 3 points back to 2, which belongs to
    // the other outline, and 5 points on to 6. Such ends need fixing before the ring is walked.
    EXPECT_EQ(o.segments[s].previous, s - 1);
    EXPECT_EQ(o.segments[s].next, s + 1);
  }

  // A segment spliced in takes the outline and ring of the one before it.
  o.segments[0].mate = 4;
  o.segments[0].ring = 9;
  const std::int32_t added = InsertSegmentAfter(2, &o, 0, 1);
  EXPECT_EQ(o.segments[0].next, added);
  EXPECT_EQ(o.segments[added].previous, 0);
  EXPECT_EQ(o.segments[added].next, 1);
  EXPECT_EQ(o.segments[1].previous, added);
  EXPECT_EQ(o.segments[added].outline, 0);
  EXPECT_EQ(o.segments[added].ring, 9);
  // Segment 0 now ends at the inserted point instead of its former end, so the edge it was paired
  // on no longer exists and the mate is dropped.
  EXPECT_EQ(o.segments[0].mate, -1);
}

TEST_F(Topology, OutlineOrientationAndFaceReversal) {
  struct Case {
    std::vector<ModelPoint> points;
    std::int16_t axis;
    std::int16_t expected;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kPlaneXY, -1},
      {{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, kPlaneXY, 1},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, kPlaneXY, 0},
      {{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, kPlaneYZ, -1},
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, kPlaneZX, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> idx;
    for (std::size_t i = 0; i < c.points.size(); ++i) idx.push_back(static_cast<std::int32_t>(i));
    const std::int32_t index = BuildObject(c.points, {idx});
    EXPECT_EQ(OutlineOrientation(&object(index), 0, c.axis), c.expected);
    // Opened, the outline is still measured as if closed.
    ObjectRecord& o = object(index);
    // Both ends of the closing link are cut, so the walk along next stops at the last segment.
    const std::int32_t last = o.segments[0].previous;
    o.segments[0].previous = -1;
    o.segments[last].next = -1;
    EXPECT_EQ(OutlineOrientation(&o, 0, c.axis), c.expected);
  }

  // Reversing a face twice gives every link back.
  const std::int32_t box = BuildBox();
  ObjectRecord& o = object(box);
  // A copy is needed because ReverseFace changes the records in place.
  std::vector<SegmentRecord> before(o.segments, o.segments + o.lastSegment + 1);
  ReverseFace(&o, 2);
  // Guards the round trip: if the first reversal did nothing, the links would match afterwards
  // without proving anything.
  EXPECT_NE(std::memcmp(before.data(), o.segments, before.size() * sizeof(SegmentRecord)), 0);
  ReverseFace(&o, 2);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    EXPECT_EQ(o.segments[s].previous, before[s].previous);
    EXPECT_EQ(o.segments[s].next, before[s].next);
  }
  // An open outline's first segment becomes its former last, and back.
  const std::int32_t line = DrawShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
  ReverseFace(&object(line), 0);
  // The line has segments 0, 1 and 2, so its start moves to 2 and then back to 0. A closed loop
  // has no ends that would force such a move.
  EXPECT_EQ(object(line).outlines[0].firstSegment, 2);
  ReverseFace(&object(line), 0);
  EXPECT_EQ(object(line).outlines[0].firstSegment, 0);
}

// The mates the plain scan gives: each free segment, in index order, takes the
// first later free segment running the other way.
std::vector<std::int32_t> PlainMateScanForTopologyTest(const ObjectRecord& o) {
  std::vector<std::int32_t> mates(static_cast<std::size_t>(o.lastSegment + 1));
  // A segment stores its start point alone; its end is the start of the next one. This needs
  // closed rings, as a next of -1 would index outside the array.
  auto end = [&](std::int32_t s) { return o.segments[o.segments[s].next].startPoint; };
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) mates[s] = o.segments[s].mate;
  // The last segment has no later one to pair with, so the outer loop stops before it.
  for (std::int32_t p = 0; p < o.lastSegment; ++p) {
    // Taken already, either on entry or as the partner of an earlier segment.
    if (mates[p] != -1) continue;
    for (std::int32_t q = p + 1; q <= o.lastSegment; ++q)
      if (mates[q] == -1 && o.segments[q].startPoint == end(p) && end(q) == o.segments[p].startPoint) {
        mates[p] = q;
        mates[q] = p;
        break;
      }
  }
  return mates;
}

TEST_F(Topology, MateLinksPairAsThePlainScanDoes) {
  // Four triangles on one edge, a face given twice, a face turned the same way
  // as its neighbour and an open fan: edges with several free segments each way.
  const std::vector<std::vector<std::int32_t>> faces = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}, {0, 1, 2},
                                                        {2, 1, 0}, {1, 2, 3}, {3, 2, 1}, {0, 2, 5}, {0, 5, 4},
                                                        {0, 4, 3}, {4, 5, 0}};
  ObjectRecord& o = object(Empty());
  for (int i = 0; i < 6; ++i) {
    // The points stand on a grid of three by two with heights 0, 1, 4, 4, 1, 0, so the faces do
    // not all lie in one plane.
    const ModelPoint p{double(i % 3), double(i / 3), double(i * i % 5)};
    AddObjectPoint(&o, &p);
  }
  for (const auto& f : faces) ASSERT_EQ(AddFace(&o, 3, f.data()), 1);
  // Clears the mates so that the reference scan starts with each segment free.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].mate = -1;
  // The plain pairs, then the fold pass on them, as LinkMateSegments ends.
  std::vector<std::int32_t> plain = PlainMateScanForTopologyTest(o);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].mate = plain[s];
  // The fold pass works on the object, so the plain pairs are written in first. The result is then
  // saved and the mates cleared, which gives LinkMateSegments the same start as the scan had.
  ResolveFoldedMates(&o);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    plain[s] = o.segments[s].mate;
    o.segments[s].mate = -1;
  }
  LinkMateSegments(&o);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) EXPECT_EQ(o.segments[s].mate, plain[s]) << "segment " << s;
}

TEST_F(Topology, PointOrderOffsetsAndTheGroupNode) {
  // A closed outline keeps its first point; the others run backwards.
  const std::int32_t square = DrawShape(Square(), true);
  ReversePointOrder(&object(square), 0);
  std::vector<ModelPoint> pts = OutlinePoints(object(square), 0);
  EXPECT_TRUE(Near(pts[0], {0, 0, 0}));
  EXPECT_TRUE(Near(pts[1], {10, 0, 0}));
  // The square was drawn clockwise; after the reversal it goes (0, 0), (10, 0) and on
  // counterclockwise, hence -1.
  EXPECT_EQ(OutlineOrientation(&object(square), 0, kPlaneXY), -1);

  // Offsets run along the arbitrary plane's z axis, and not at all below 1e-5.
  ModelPoint x{0, 0, 1}, origin{0, 0, 0}, third{0, 1, 0};
  DefineArbitraryPlane(kSlot, &x, &origin, &third);  // z axis along -x
  OffsetFacePoints(kSlot, &object(square), 0, 0.000001);
  EXPECT_TRUE(Near(object(square).points[0], {0, 0, 0}));
  // Two units along (-1, 0, 0) take the first point to x = -2 and the third from x = 10 to 8; y
  // and z stay.
  OffsetFacePoints(kSlot, &object(square), 0, 2);
  EXPECT_TRUE(Near(object(square).points[0], {-2, 0, 0}, 1e-12));
  EXPECT_TRUE(Near(object(square).points[2], {8, 10, 0}, 1e-12));

  // The group node goes under the current group, at the end of its children.
  const std::int32_t node = object(square).groupNode;
  const GroupNode& n = project().groupNodes[node];
  EXPECT_EQ(n.kind, kNodeObject);
  EXPECT_EQ(n.item, square);
  EXPECT_EQ(n.parent, *project().currentGroup);
  // The parent's item leads to its first child, and the children form a ring, so the first child's
  // previous is the last one. That must be the node just added.
  EXPECT_EQ(project().groupNodes[project().groupNodes[n.parent].item].previous, node);
}

// ---- Contours ---------------------------------------------------------------

class Contours : public ToolsTest {
 protected:
  // gContourList points into list_, a member that is destroyed with the test, so it is reset here
  // along with the count. The two working lists are globals as well and are freed for the next
  // test.
  void TearDown() override {
    FreeContourCrossings();
    FreeGridLinePointList();
    gContourList = nullptr;
    gContourListLast = -1;
    ToolsTest::TearDown();
  }

  // An open line through the points, as a contour.
  std::int32_t Line(std::vector<ModelPoint> points) {
    const std::int32_t index = DrawShape(points, false);
    EXPECT_GE(index, 0);
    return index;
  }

  // The global list borrows the storage of list_, so list_ must not grow or be refilled without
  // setting the pointer again. The last index is the size less one, -1 for an empty list.
  void UseContours(std::initializer_list<std::int32_t> objects) {
    list_.clear();
    for (std::int32_t o : objects) list_.push_back({o, 0, 0.0});
    gContourList = list_.data();
    gContourListLast = static_cast<std::int32_t>(list_.size()) - 1;
  }

  std::vector<ContourListEntry> list_;
};

TEST_F(Contours, ChecksRefuseWhatCannotBeASiteContour) {
  // The first three points turn in plan; the last one is 0.005 higher.
  const std::int32_t a = Line({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10.005}});
  const std::int32_t b = Line({{0, 5, 20}, {20, 5, 20}, {20, 20, 20}});
  // The first two points differ in height alone, so in plan they fall together and the first three
  // points show no turn.
  const std::int32_t steep = Line({{0, 0, 0}, {0, 0, 10}, {0, 10, 10}});
  const std::int32_t twoPoints = Line({{0, 30, 5}, {10, 30, 5}});
  // A contour of one segment, built from single records because it needs a face, an outline and a
  // segment with no neighbour on either side.
  const std::int32_t single = BuildObject({{0, 0, 0}}, {});
  {
    ObjectRecord& o = object(single);
    const ModelPoint p{0, 0, 0};
    AddObjectPoint(&o, &p);
    ASSERT_EQ(AppendFace(&o, 0, 0, 1), 0);
    const std::int32_t outline = AppendOutline(&o, 0, 0, 1);
    const std::int32_t s = AppendSegment(&o, 0, outline, 1);
    o.segments[s].previous = o.segments[s].next = -1;
    o.outlines[outline].previous = o.outlines[outline].next = outline;
  }
  // Each row gives a contour list, the check to run and its one message. The pair a and b crosses
  // in plan at (10, 5), yet passes because the plain check does not look for crossings.
  struct Case {
    std::vector<std::int32_t> contours;
    bool precheck;
    int message;  // 0 passes
  } cases[] = {
      {{twoPoints}, false, 0},  {{single}, false, 139018}, {{steep}, false, 139010},   {{a}, false, 0},
      {{a}, true, 139005},      {{a, b}, false, 0},        {{twoPoints, b}, true, 0},
  };
  for (const Case& c : cases) {
    // Same steps as UseContours, which takes an initializer list and so cannot be given the row's
    // vector.
    list_.clear();
    for (std::int32_t o : c.contours) list_.push_back({o, 0, 0.0});
    gContourList = list_.data();
    gContourListLast = static_cast<std::int32_t>(list_.size()) - 1;
    RecordedErrors().clear();
    std::int16_t ok = c.precheck ? CheckContoursWithPrecheck(kSlot) : CheckContours(kSlot);
    EXPECT_EQ(ok, c.message ? 0 : 1);
    EXPECT_EQ(Errors(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
  }
  // The two crossing contours pass without the precheck's plan test.
  object(twoPoints).points[0] = {15, 0, 5};
  object(twoPoints).points[1] = {15, 30, 5};
  UseContours({twoPoints, b});
  EXPECT_EQ(CheckContours(kSlot), 1);
  RecordedErrors().clear();
  EXPECT_EQ(CheckContoursWithPrecheck(kSlot), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139006});
}

TEST_F(Contours, HeightsComeFromTheBracketingContours) {
  const std::int32_t low = Line({{-100, 0, 10}, {100, 0, 10}});
  const std::int32_t high = Line({{-100, 40, 20}, {100, 40, 20}});
  UseContours({low, high});
  // The crossing list must be allocated before heights are estimated, since the estimate collects
  // its crossings there.
  ASSERT_EQ(AllocContourCrossings(), 1);
  double h = 0;
  // The -1 is the default height and 0, 10 the plan position. The contours lie at y = 0 and y =
  // 40, so the height is 10 + 10 / 40 * (20 - 10) = 12.5.
  ASSERT_EQ(EstimateHeightFromContours(kSlot, 0, 1, -1, 0, 10, &h), 1);
  EXPECT_NEAR(h, 12.5, 1e-9) << "a quarter of the way from 10 to 20";
  ASSERT_EQ(EstimateHeightFromContours(kSlot, 0, 1, -1, 0, 60, &h), 1);
  EXPECT_EQ(h, -1) << "outside every pair the default stays";

  // Two crossings at one plan point give the first one's height.
  gContourCrossingLast = -1;
  ASSERT_EQ(GrowContourCrossings(-1, 2), 1);
  gContourCrossings[0] = {5, 5, 3, 0};
  gContourCrossings[1] = {5, 5, 7, 1};
  gContourCrossingLast = 1;
  // Starts at -1 so that the 0 expected below must have been written by the call. With both
  // crossings on one spot there is no gap to interpolate over, so the first height, 3, is taken.
  double distance = -1;
  ASSERT_EQ(InterpolateBetweenCrossings(0, 5, 5, &distance, &h), 1);
  EXPECT_EQ(distance, 0);
  EXPECT_EQ(h, 3);
  // Crossings of one contour never pair.
  gContourCrossings[1].contour = 0;
  EXPECT_EQ(InterpolateBetweenCrossings(0, 5, 5, &distance, &h), 0);
}

TEST_F(Contours, ListsSortAndObjectsAreClassifiedByTheirMates) {
  ASSERT_EQ(AllocGridLinePointList(), 1);
  const double ys[] = {5, 1, 4, 1, 3, 9, 2};
  for (double y : ys) {
    // Room for one more entry is asked for before each write, because the line below advances the
    // last index and stores there at once.
    ASSERT_EQ(GrowGridLinePointList(gGridLinePointLast, 1), 1);
    // x is 10 - y, so the order by x is the reverse of the order by y, and the second sort cannot
    // pass by leaving the list as the first left it.
    gGridLinePoints[++gGridLinePointLast] = {10 - y, y, 0, static_cast<std::int32_t>(y)};
  }
  EXPECT_GE(gGridLinePointCapacity, 20);
  SortGridLinePointList(0);
  // The value 1 occurs twice, so neighbours may be equal.
  for (std::int32_t i = 1; i <= gGridLinePointLast; ++i) EXPECT_LE(gGridLinePoints[i - 1].y, gGridLinePoints[i].y);
  SortGridLinePointList(1);
  for (std::int32_t i = 1; i <= gGridLinePointLast; ++i) EXPECT_LE(gGridLinePoints[i - 1].x, gGridLinePoints[i].x);

  ModelPoint mid;
  const ModelPoint p{0, 2, 4}, q{2, 4, 8};
  EXPECT_EQ(MidpointOfTwoPoints(&mid, &p, &q), &mid);
  EXPECT_TRUE(Near(mid, {1, 3, 6}));

  const std::int32_t wire = DrawShape({{0, 0, 0}, {1, 0, 0}}, false);
  const std::int32_t box = BuildBox();
  const std::int32_t surface = BuildBox();
  // One free segment among paired ones makes the state mixed.
  object(surface).segments[0].mate = -1;
  const std::int32_t empty = BuildObject({}, {});
  // The state is 0 when no segment has a mate, 1 when all have one and -1 for a mixture. An object
  // without segments also gives -1, so it counts neither as wire nor as solid.
  EXPECT_EQ(SegmentMateState(&object(wire)), 0);
  EXPECT_EQ(SegmentMateState(&object(box)), 1);
  EXPECT_EQ(SegmentMateState(&object(surface)), -1);
  EXPECT_EQ(SegmentMateState(&object(empty)), -1);
}

}  // namespace
