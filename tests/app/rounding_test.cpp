// The rounding tool in the program started headless on Untitled-1: plain rounding of
// picked edges in place, its corners, the size check and the one undo step.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "model/picklist.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/topology.h"
#include "model/undo.h"
#include "shell/tooldispatch.h"
#include "solids/fillets.h"
#include "solids/roundrecord.h"
#include "tests/app/shell_fixture.h"
#include "tools/solids/rounding.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

constexpr std::int16_t kRoundSlot = 2;

class RoundingTool : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(gCurrentWindow, kRoundSlot);
    SetPort(W().window);
    RecordedErrors().clear();
    gRoundingTypeOption = 0;
    gRoundingMethodOption = 1;
    gRoundingRadiusOption = 10;
    gRoundingPointsOption = 4;
    gRoundingBevelOption = gRoundingAdjustOption = gRoundingUseDistanceOption = 0;
  }
  void TearDown() override {
    gActiveToolId = 190;
    gRoundingTypeOption = 1;
    gRoundingRadiusOption = 48;
    gRoundingBevelOption = gRoundingAdjustOption = 0;
    gRoundingHighDensityOption = 0;
    ShellTest::TearDown();
  }

  static WindowRecord& W() { return gWindowRecords[kRoundSlot]; }
  static ObjectRecord& O(std::int32_t i) { return W().project.objects[i]; }
  static std::int32_t Last() { return *W().project.lastObject; }

  // An object from points and faces (clockwise from outside), mates paired.
  // holes: (face, points) of inner outlines, running against their face.
  static std::int32_t Solid(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces,
                            const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>& holes = {}) {
    EXPECT_EQ(GrowObjectArray(kRoundSlot, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(kRoundSlot, index, 1, 1, 1, 1), 0);
    ObjectRecord& o = O(index);
    for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()), 1);
    for (const auto& [face, h] : holes) {
      EXPECT_EQ(AddOutline(&o, static_cast<std::int32_t>(h.size()), h.data(), face), 1);
      // into the ring of the face's outlines, after its outer one
      const std::int32_t hole = o.lastOutline, outer = o.faces[face].firstOutline;
      o.outlines[hole].previous = outer;
      o.outlines[hole].next = o.outlines[outer].next;
      o.outlines[o.outlines[outer].next].previous = hole;
      o.outlines[outer].next = hole;
    }
    LinkMateSegments(&o);
    AddNewObjectToGroupTree(kRoundSlot);
    DrawNewObjectInViews(kRoundSlot, index);
    return index;
  }
  // The box [x0, x0 + a] x [0, b] x [0, c].
  static std::int32_t Box(double a, double b = -1, double c = -1, double x0 = 0) {
    if (b < 0) b = a;
    if (c < 0) c = a;
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({x0 + a * (i & 1), b * ((i >> 1) & 1), c * ((i >> 2) & 1)});
    return Solid(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
  }
  // The box Box(10) with an unused point first, at its centre.
  static std::int32_t StrayPointBox() {
    std::vector<ModelPoint> p = {{5, 5, 5}};
    for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
    std::vector<std::vector<std::int32_t>> faces = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (auto& f : faces)
      for (auto& k : f) ++k;
    return Solid(p, faces);
  }
  // The L-shaped prism of height 10 over (0,0) (10,0) (10,5) (5,5) (5,10) (0,10): point 3
  // is the inner corner of the bottom face, 9 of the top.
  static std::int32_t LPrism() {
    std::vector<ModelPoint> p = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 6; ++i) p.push_back({p[i].x, p[i].y, 10});
    std::vector<std::vector<std::int32_t>> faces = {{0, 1, 2, 3, 4, 5}, {11, 10, 9, 8, 7, 6}};
    for (int i = 0; i < 6; ++i) faces.push_back({i, i + 6, (i + 1) % 6 + 6, (i + 1) % 6});
    return Solid(p, faces);
  }
  // An object from faces given in either direction round, each turned so that it runs
  // clockwise seen from the outward side given with it.
  struct OutwardFace {
    ModelPoint outward;
    std::vector<std::int32_t> points;
    std::vector<std::int32_t> hole = {};  // none when empty
  };
  static std::int32_t OrientedSolid(const std::vector<ModelPoint>& points, std::vector<OutwardFace> faces) {
    // true when the ring runs anticlockwise seen from outward
    auto anticlockwise = [&points](const ModelPoint& outward, const std::vector<std::int32_t>& ring) {
      double along = 0;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const ModelPoint& p = points[ring[i]];
        const ModelPoint& q = points[ring[(i + 1) % ring.size()]];
        along += outward.x * (p.y - q.y) * (p.z + q.z) + outward.y * (p.z - q.z) * (p.x + q.x) +
                 outward.z * (p.x - q.x) * (p.y + q.y);
      }
      return along > 0;
    };
    std::vector<std::vector<std::int32_t>> turned;
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> holes;
    for (OutwardFace& f : faces) {
      if (anticlockwise(f.outward, f.points)) std::reverse(f.points.begin(), f.points.end());
      if (!f.hole.empty()) {
        if (!anticlockwise(f.outward, f.hole)) std::reverse(f.hole.begin(), f.hole.end());
        holes.push_back({static_cast<std::int32_t>(turned.size()), f.hole});
      }
      turned.push_back(f.points);
    }
    return Solid(points, turned, holes);
  }
  // The sharpest turn between two faces sharing an edge, as the cosine of the angle
  // between their normals: near -1 where a surface folds back over itself.
  static double SharpestFold(const ObjectRecord& o) {
    double least = 1;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t m = o.segments[s].mate;
      if (m < 0) continue;
      double a[3], c[3];
      RoundingFaceNormal(&o, o.outlines[o.segments[s].outline].face, a);
      RoundingFaceNormal(&o, o.outlines[o.segments[m].outline].face, c);
      least = std::min(least, a[0] * c[0] + a[1] * c[1] + a[2] * c[2]);
    }
    return least;
  }
  // The L prism with its inner vertical edge opened into a triangle from (7,5,0) (5,7,0)
  // up to the top's inner corner (5,5,10), point 10, where four edges meet.
  static std::int32_t SlantedInnerCorner() {
    return OrientedSolid({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {7, 5, 0}, {5, 7, 0}, {5, 10, 0}, {0, 10, 0},
                          {0, 0, 10}, {10, 0, 10}, {10, 5, 10}, {5, 5, 10}, {5, 10, 10}, {0, 10, 10}},
                         {{{0, 0, -1}, {0, 1, 2, 3, 4, 5, 6}}, {{0, 0, 1}, {7, 8, 9, 10, 11, 12}},
                          {{0, -1, 0}, {0, 1, 8, 7}}, {{1, 0, 0}, {1, 2, 9, 8}}, {{0, 1, 0}, {2, 3, 10, 9}},
                          {{20, 20, 4}, {3, 4, 10}}, {{1, 0, 0}, {4, 5, 11, 10}}, {{0, 1, 0}, {5, 6, 12, 11}},
                          {{-1, 0, 0}, {6, 0, 7, 12}}});
  }
  static void Pick(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    std::int16_t entry = -1;
    ASSERT_EQ(AddToPickList(kRoundSlot, W().pickList, 0, 0, 0, 0, kind, object, sub, &entry), 1);
  }
  // The segment of the object from point a to point b.
  static std::int32_t SegmentFrom(std::int32_t object, std::int32_t a, std::int32_t b) {
    const ObjectRecord& o = O(object);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint == a && o.segments[o.segments[s].next].startPoint == b) return s;
    return -1;
  }
  // A segment of the edge between points a and b, whichever way it runs.
  static std::int32_t EdgeSegment(std::int32_t object, std::int32_t a, std::int32_t b) {
    const std::int32_t s = SegmentFrom(object, a, b);
    return s >= 0 ? s : SegmentFrom(object, b, a);
  }
  // Runs tool 347 with a click away from every object.
  static std::int16_t RoundNow() {
    gActiveToolId = 347;
    const std::int16_t result = DoRoundingTool(kRoundSlot, -10000, -10000);
    Pump();
    return result;
  }
  static bool WellFormed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t m = o.segments[s].mate;
      if (m < 0 || o.segments[m].mate != s) return false;
      if (o.segments[s].startPoint != o.segments[o.segments[m].next].startPoint) return false;
    }
    return o.lastFace >= 0;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  static double Volume(std::int32_t i) { return std::fabs(ObjectVolume(&O(i), nullptr)); }
  static void Undo() {
    UndoLastStep(kRoundSlot, W().journal, W().journalEnd, W().journalNewest, 1);
    Pump();
  }
};

TEST_F(RoundingTool, PlainEdgesOfAPickedCubeAreRoundedInOneUndoStep) {
  const std::int32_t cube = Box(100);
  Pick(kPickObject, cube, -1);
  const std::int32_t stepsBefore = *W().journalNewest;
  ASSERT_EQ(RoundNow(), 1);
  EXPECT_TRUE(Errors().empty());
  const ObjectRecord& o = O(cube);
  EXPECT_TRUE(WellFormed(o));
  EXPECT_EQ(o.rounding, nullptr) << "plain rounding keeps no record";
  const double rounded = Volume(cube);
  EXPECT_LT(rounded, 975587.0);
  EXPECT_EQ(W().pickList->last, -1);
  EXPECT_EQ(*W().journalNewest, stepsBefore + 1) << "one undo step";
  // The same rounding with bevel gives less.
  const std::int32_t bevelled = Box(100, 100, 100, 300);
  gRoundingBevelOption = 1;
  Pick(kPickObject, bevelled, -1);
  ASSERT_EQ(RoundNow(), 1);
  EXPECT_TRUE(WellFormed(O(bevelled)));
  EXPECT_LT(Volume(bevelled), rounded);
  EXPECT_GT(Volume(bevelled), 1e6 - 12 * 50 * 100);
  Undo();
  Undo();
  EXPECT_NEAR(Volume(cube), 1e6, 1e-6);
  EXPECT_EQ(O(cube).lastPoint, 7);
}

TEST_F(RoundingTool, CornerKindsCloseEveryCorner) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> edges;  // point pairs of the box's edges to mark
    std::uint8_t bevel;
    double volumeBelow;                      // less than the box
  };
  // Points of the box: index bits x, y, z.
  const Case cases[] = {
      {"one edge: both ends take the profile into the side faces", {{0, 1}}, 0, 1000},
      {"two edges of a corner: mitred across the face between", {{0, 1}, {0, 2}}, 0, 1000},
      {"two edges with bevel", {{0, 1}, {0, 2}}, 1, 1000},
      {"one edge with bevel", {{0, 1}}, 1, 1000},
      {"three edges round a corner", {{0, 1}, {0, 2}, {0, 4}}, 0, 1000},
      {"a face's four edges", {{0, 1}, {1, 3}, {3, 2}, {2, 0}}, 0, 1000},
  };
  gRoundingRadiusOption = 2;
  double x0 = 0;
  for (const Case& c : cases) {
    const std::int32_t box = Box(10, 10, 10, x0);
    x0 += 50;
    gRoundingBevelOption = c.bevel;
    for (auto [a, b] : c.edges) {
      const std::int32_t s = SegmentFrom(box, a, b);
      ASSERT_GE(s, 0) << c.what;
      Pick(kPickSegment, box, s);
    }
    ASSERT_EQ(RoundNow(), 1) << c.what;
    EXPECT_TRUE(Errors().empty()) << c.what;
    EXPECT_TRUE(WellFormed(O(box))) << c.what;
    EXPECT_LT(Volume(box), c.volumeBelow) << c.what;
    EXPECT_GT(Volume(box), 1000 - 4.0 * c.edges.size() * 10) << c.what;
    RecordedErrors().clear();
  }
}

TEST_F(RoundingTool, AFilletTapersIntoAVertexOfFourEdges) {
  // A square pyramid: its apex ends four edges; one of them is rounded.
  const std::int32_t pyramid = Solid({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 8}},
                                     {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}});
  ASSERT_TRUE(WellFormed(O(pyramid)));
  gRoundingRadiusOption = 1;
  Pick(kPickSegment, pyramid, EdgeSegment(pyramid, 0, 4));
  ASSERT_EQ(RoundNow(), 1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(WellFormed(O(pyramid)));
  EXPECT_LT(Volume(pyramid), 800.0 / 3);
  EXPECT_GT(Volume(pyramid), 800.0 / 3 - 10);
}

TEST_F(RoundingTool, TwoOppositeFilletsMeetAcrossAVertexOfFourEdges) {
  // Two opposite edges at a square pyramid's apex: the fillets' ends close onto each other.
  for (const std::int32_t n : {2, 4}) {
    SCOPED_TRACE(n);
    const double x0 = 20.0 * n;
    const std::int32_t pyramid =
        Solid({{x0, 0, 0}, {x0 + 10, 0, 0}, {x0 + 10, 10, 0}, {x0, 10, 0}, {x0 + 5, 5, 8}},
              {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}});
    gRoundingRadiusOption = 1;
    gRoundingPointsOption = static_cast<std::int16_t>(n);
    for (auto [a, b] : {std::pair{0, 4}, std::pair{2, 4}}) {
      const std::int32_t s = EdgeSegment(pyramid, a, b);
      ASSERT_GE(s, 0);
      Pick(kPickSegment, pyramid, s);
    }
    ASSERT_EQ(RoundNow(), 1);
    EXPECT_TRUE(Errors().empty());
    const ObjectRecord& o = O(pyramid);
    EXPECT_TRUE(WellFormed(o));
    // The apex is gone: no point stands at it, and every fillet row ends in one merged point.
    int atApex = 0, nearApex = 0;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      const ModelPoint& q = o.points[p];
      const double d = std::hypot(q.x - x0 - 5, q.y - 5, q.z - 8);
      atApex += d < 1e-6 ? 1 : 0;
      nearApex += d < 3 && q.z > 5 ? 1 : 0;
    }
    EXPECT_EQ(atApex, 0);
    EXPECT_EQ(nearApex, n + 1);
    EXPECT_LT(Volume(pyramid), 800.0 / 3);
    EXPECT_GT(Volume(pyramid), 800.0 / 3 - 20);
    RecordedErrors().clear();
  }
}

TEST_F(RoundingTool, MarkedCornersOfABoxGetCurvedPatches) {
  // Edges && Points on a whole box: every corner is kind 1 with its point marked. The
  // corner patches lie close to the sphere of the exact rounding and take less than the
  // mitred corners of Edge, more than the exact rounded box less its fillets' chords.
  gRoundingRadiusOption = 2;
  const double exact = 216 + 6 * 2 * 36 + 3 * 3.14159265358979 * 4 * 6 + 4.0 / 3 * 3.14159265358979 * 8;
  double x0 = 0;
  for (const std::int16_t n : {2, 4, 6}) {
    SCOPED_TRACE(n);
    gRoundingPointsOption = n;
    gRoundingMethodOption = 1;
    const std::int32_t mitred = Box(10, 10, 10, x0);
    Pick(kPickObject, mitred, -1);
    ASSERT_EQ(RoundNow(), 1);
    gRoundingMethodOption = 2;
    const std::int32_t patched = Box(10, 10, 10, x0 + 20);
    Pick(kPickObject, patched, -1);
    ASSERT_EQ(RoundNow(), 1);
    EXPECT_TRUE(Errors().empty());
    const ObjectRecord& o = O(patched);
    EXPECT_TRUE(WellFormed(o));
    // Each corner keeps its fillets' 3 (n - 1) row ends apart and adds (h - 1) points on
    // each of its three spokes and 3 (h - 1)^2 inner points.
    const std::int32_t h = n / 2;
    EXPECT_EQ(O(patched).lastPoint - O(mitred).lastPoint, 8 * (3 * (2 * h - 1) + 3 * (h - 1) * (h - 1)))
        << "a mitred corner merges its rows in pairs and its middles in one centre";
    double nearest = 1e9, farthest = 0;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      const ModelPoint& q = o.points[p];
      const double c[3] = {q.x - x0 - 20, q.y, q.z};
      double d2 = 0;
      bool inCorner = true;
      for (double v : c) {
        const double off = v < 5 ? 2 - v : v - 8;  // beyond the sphere centre's plane
        inCorner = inCorner && off > 1e-9;
        d2 += off > 0 ? off * off : 0;
      }
      if (!inCorner) continue;
      nearest = std::min(nearest, std::sqrt(d2));
      farthest = std::max(farthest, std::sqrt(d2));
    }
    EXPECT_GT(nearest, 2 * 0.97);
    EXPECT_LT(farthest, 2 * 1.03);
    // The fillets' chords lose (pi / 4 - n / 2 sin(pi / 2n)) r^2 of the cross-section.
    const double chords = 12 * 6 * 4 * (3.14159265358979 / 4 - n / 2.0 * std::sin(3.14159265358979 / (2 * n)));
    const double volume = Volume(patched);
    EXPECT_LT(volume, Volume(mitred));
    EXPECT_LT(volume, exact);
    EXPECT_GT(volume, exact - chords - 8);
    RecordedErrors().clear();
    x0 += 50;
  }
}

TEST_F(RoundingTool, AMarkedApexOfFourRoundedEdgesGetsAPatchOfFourSectors) {
  // A square pyramid, Edges && Points: the apex closes with four sectors, each base
  // corner with three; the apex point itself is gone.
  std::int32_t pyramids[2];
  for (const int method : {1, 2}) {
    const double x0 = 20.0 * method;
    pyramids[method - 1] = Solid({{x0, 0, 0}, {x0 + 10, 0, 0}, {x0 + 10, 10, 0}, {x0, 10, 0}, {x0 + 5, 5, 8}},
                                 {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}});
  }
  gRoundingRadiusOption = 1;
  Pick(kPickObject, pyramids[0], -1);
  ASSERT_EQ(RoundNow(), 1);
  const std::int32_t pyramid = pyramids[1];
  gRoundingMethodOption = 2;
  Pick(kPickObject, pyramid, -1);
  ASSERT_EQ(RoundNow(), 1);
  EXPECT_TRUE(Errors().empty());
  const ObjectRecord& o = O(pyramid);
  EXPECT_TRUE(WellFormed(o));
  double top = 0;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) top = std::max(top, o.points[p].z);
  EXPECT_LT(top, 8 - 0.5);
  // Every corner patched: with e edges it keeps its fillets' e (n - 1) row ends apart and
  // adds e spoke and e inner points (n = 4) where Edge merges the rows into e + 1 points.
  EXPECT_EQ(o.lastPoint - O(pyramids[0]).lastPoint, (4 * 3 + 4) + 4 * (3 * 3 + 3));
  EXPECT_NEAR(Volume(pyramid), Volume(pyramids[0]), 2) << "both round the same edges";
  EXPECT_LT(Volume(pyramid), 800.0 / 3);
  EXPECT_GT(Volume(pyramid), 800.0 / 3 - 40);
}

TEST_F(RoundingTool, AConcaveCornerBlendsItsFilletsRoundTheCove) {
  // The inner corner of the L prism's bottom face, its three edges marked: the two
  // bottom fillets sweep round the cove's foot (a torus about the cove's axis x = y = 6,
  // its tube of radius 1 round the circle of radius 2 at z = 1), and the bottom face's
  // corner becomes an arc of radius 2 about the axis.
  gRoundingRadiusOption = 1;
  for (const std::int16_t n : {2, 4, 6}) {
    SCOPED_TRACE(n);
    gRoundingPointsOption = n;
    const std::int32_t l = LPrism();
    ASSERT_TRUE(WellFormed(O(l)));
    for (auto [a, b] : {std::pair{2, 3}, std::pair{3, 4}, std::pair{3, 9}}) {
      const std::int32_t s = EdgeSegment(l, a, b);
      ASSERT_GE(s, 0);
      Pick(kPickSegment, l, s);
    }
    const double before = Volume(l);
    ASSERT_EQ(RoundNow(), 1);
    EXPECT_TRUE(Errors().empty());
    const ObjectRecord& o = O(l);
    EXPECT_TRUE(WellFormed(o));
    int onBlend = 0;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      const ModelPoint& q = o.points[p];
      EXPECT_FALSE(std::hypot(q.x - 4, q.y - 4, q.z) < 1e-6) << "the bottom face's sharp corner is gone";
      if (q.x > 6 - 1e-9 || q.y > 6 - 1e-9 || q.x < 3.9 || q.y < 3.9 || q.z > 1 + 1e-9) continue;
      // Below the cove's foot, between the bottom fillets' ends: on (or just outside,
      // by the quadratic curves' bulge) the torus.
      const double rho = std::hypot(q.x - 6, q.y - 6);
      const double least = 2 - std::sqrt(std::max(0.0, 1 - (1 - q.z) * (1 - q.z)));
      EXPECT_GT(rho, least - 1e-6) << p;
      EXPECT_LT(rho, least * 1.07) << p;
      ++onBlend;
    }
    EXPECT_EQ(onBlend, (n + 1) * (n - 1)) << "the inner points of the blend's n + 1 rows";
    // The smooth rounding adds 0.017 (the cove's 9 (1 - pi / 4) less the bottom fillets'
    // 8 (1 - pi / 4) and the torus's 0.198); the chords of all three lose a little more.
    const double chords = (8 + 9 + 2) * (3.14159265358979 / 4 - n / 2.0 * std::sin(3.14159265358979 / (2 * n)));
    EXPECT_LT(Volume(l), before + 0.017 + 1e-6);
    EXPECT_GT(Volume(l), before + 0.017 - chords);
    RecordedErrors().clear();
  }
}

TEST_F(RoundingTool, EveryEdgeOfAnLPrismRoundsToAClosedSolid) {
  // Both ends of the cove blend (bottom and top inner corners), the convex corners take
  // their centre meet (Edge) or curved patch (Edges && Points).
  gRoundingRadiusOption = 1;
  for (const std::uint8_t method : {1, 2}) {
    SCOPED_TRACE(method);
    gRoundingMethodOption = method;
    const std::int32_t l = LPrism();
    Pick(kPickObject, l, -1);
    ASSERT_EQ(RoundNow(), 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(WellFormed(O(l)));
    // The convex edges (130 long) lose about (1 - pi / 4) per unit, a little more with
    // their chords, less at the corners; the cove adds about 10 (1 - pi / 4).
    const double quarter = 1 - 3.14159265358979 / 4;
    EXPECT_LT(Volume(l), 750 - 110 * quarter);
    EXPECT_GT(Volume(l), 750 - 140 * quarter);
    RecordedErrors().clear();
  }
}

TEST_F(RoundingTool, ConcaveCornersCloseWithBlendedPatches) {
  // Every edge of a solid with concave corners rounded, radius 1. A corner where a face
  // turns concave blends the two fillets beside that face (the first such face round a
  // saddle) round the ends of the others: n rows of (edges - 2) n cells. The convex corners meet in a centre (Edge) or take
  // curved patches of e h^2 cells (Edges && Points).
  struct TorusProbe {  // a blend on a torus about a vertical axis: tube 1 round a circle of 2
    double cx, cy, faceZ;
    ModelPoint lo, hi;  // the blend's inner points lie strictly between
  };
  struct Case {
    const char* what;
    std::function<std::int32_t()> make;
    int faces, edges;
    int blends3, blends4;  // concave corners of three and of four edges
    int convex3;           // corners of three edges that Edges && Points patches
    std::vector<TorusProbe> probes;
  };
  const Case cases[] = {
      {"an L prism: both ends of its cove",
       [] { return LPrism(); }, 8, 18, 2, 0, 10,
       {{6, 6, 0, {3.9, 3.9, 0}, {6, 6, 1}}, {6, 6, 10, {3.9, 3.9, 9}, {6, 6, 10}}}},
      {"a notched block: three inner corners of an L, one of three coves",
       [] {
         return OrientedSolid(
             {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0, 0, 10}, {10, 0, 10}, {0, 10, 10},
              {5, 5, 5}, {10, 5, 5}, {5, 10, 5}, {5, 5, 10}, {10, 10, 5}, {10, 5, 10}, {5, 10, 10}},
             {{{0, 0, -1}, {0, 1, 3, 2}}, {{-1, 0, 0}, {0, 2, 6, 4}}, {{0, -1, 0}, {0, 4, 5, 1}},
              {{0, 0, 1}, {4, 5, 12, 10, 13, 6}}, {{1, 0, 0}, {1, 3, 11, 8, 12, 5}},
              {{0, 1, 0}, {2, 3, 11, 9, 13, 6}}, {{0, 0, 1}, {7, 8, 11, 9}}, {{1, 0, 0}, {7, 9, 13, 10}},
              {{0, 1, 0}, {7, 10, 12, 8}}});
       },
       9, 21, 3, 0, 11, {{6, 6, 10, {3.9, 3.9, 9}, {6, 6, 10}}}},
      {"a boss on a plate: coves meeting a convex edge at its foot",
       [] {
         return OrientedSolid(
             {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 0, 5}, {20, 0, 5}, {20, 10, 5}, {0, 10, 5},
              {5, 0, 5}, {15, 0, 5}, {15, 5, 5}, {5, 5, 5}, {5, 0, 10}, {15, 0, 10}, {15, 5, 10}, {5, 5, 10}},
             {{{0, 0, -1}, {0, 1, 2, 3}}, {{0, 1, 0}, {3, 2, 6, 7}}, {{-1, 0, 0}, {0, 3, 7, 4}},
              {{1, 0, 0}, {1, 2, 6, 5}}, {{0, -1, 0}, {0, 1, 5, 9, 13, 12, 8, 4}},
              {{0, 0, 1}, {4, 8, 11, 10, 9, 5, 6, 7}}, {{0, 0, 1}, {12, 13, 14, 15}},
              {{-1, 0, 0}, {8, 11, 15, 12}}, {{1, 0, 0}, {9, 10, 14, 13}}, {{0, 1, 0}, {11, 10, 14, 15}}});
       },
       10, 24, 4, 0, 12, {{6, 4, 5, {3.9, 4, 5}, {6, 6.1, 6}}, {14, 4, 5, {14, 4, 5}, {16.1, 6.1, 6}}}},
      {"a boss in the middle of a plate: the plate's top face holds the boss's foot as a hole",
       [] {
         return OrientedSolid(
             {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {20, 20, 0}, {0, 0, 5}, {20, 0, 5}, {0, 20, 5}, {20, 20, 5},
              {5, 5, 5}, {15, 5, 5}, {15, 15, 5}, {5, 15, 5}, {5, 5, 10}, {15, 5, 10}, {15, 15, 10}, {5, 15, 10}},
             {{{0, 0, -1}, {0, 1, 3, 2}}, {{-1, 0, 0}, {0, 2, 6, 4}}, {{0, -1, 0}, {0, 4, 5, 1}},
              {{1, 0, 0}, {1, 5, 7, 3}}, {{0, 1, 0}, {2, 3, 7, 6}}, {{0, 0, 1}, {4, 5, 7, 6}, {8, 9, 10, 11}},
              {{0, -1, 0}, {8, 9, 13, 12}}, {{1, 0, 0}, {9, 10, 14, 13}}, {{0, 1, 0}, {10, 11, 15, 14}},
              {{-1, 0, 0}, {11, 8, 12, 15}}, {{0, 0, 1}, {12, 13, 14, 15}}});
       },
       11, 24, 4, 0, 12, {{6, 6, 5, {3.9, 3.9, 5}, {6, 6, 6}}, {14, 14, 5, {14, 14, 5}, {16.1, 16.1, 6}}}},
      {"a saddle: a ledge, a column and an overhang meet where two faces turn concave",
       [] {
         return OrientedSolid({{0, 0, 0}, {-10, -10, -10}, {0, -10, -10}, {0, 10, -10}, {-10, 10, -10},
                               {-10, 0, 10}, {10, 0, 10}, {10, 10, 10}, {-10, 10, 10}, {0, -10, 2}, {-10, -10, 0},
                               {-10, 0, -2}, {10, 0, -2}, {10, 10, 0}, {0, 10, 2}},
                              {{{-0.2, 0.2, 1}, {10, 9, 0, 11}}, {{-0.2, 0.2, -1}, {0, 12, 13, 14}},
                               {{0, 0, -1}, {1, 2, 3, 4}}, {{0, 0, 1}, {5, 6, 7, 8}},
                               {{-1, 0, 0}, {1, 4, 8, 5, 11, 10}}, {{1, 0, 0}, {12, 13, 7, 6}},
                               {{0, 1, 0}, {4, 3, 14, 13, 7, 8}}, {{0, -1, 0}, {1, 2, 9, 10}},
                               {{1, 0, 0}, {2, 3, 14, 0, 9}}, {{0, -1, 0}, {11, 0, 12, 6, 5}}});
       },
       10, 23, 2, 1, 12, {}},
      {"an L's inner corner on a slanted face: two coves across from the concave face",
       [] { return SlantedInnerCorner(); },
       9, 20, 2, 1, 10, {}},
  };
  gRoundingRadiusOption = 1;
  for (const Case& c : cases)
    for (const auto& [method, n] : {std::pair<std::uint8_t, std::int16_t>{1, 2}, {1, 4}, {2, 4}}) {
        SCOPED_TRACE(testing::Message() << c.what << ", method " << int(method) << ", n " << n);
        gRoundingMethodOption = method;
        gRoundingPointsOption = n;
        const std::int32_t solid = c.make();
        ASSERT_TRUE(WellFormed(O(solid)));
        ASSERT_EQ(O(solid).lastFace + 1, c.faces);
        const double before = Volume(solid);
        Pick(kPickObject, solid, -1);
        ASSERT_EQ(RoundNow(), 1);
        EXPECT_TRUE(Errors().empty());
        const ObjectRecord& o = O(solid);
        EXPECT_TRUE(WellFormed(o));
        EXPECT_GT(SharpestFold(o), 0.3) << "no face folds back over its neighbour";
        const int h = n / 2;
        EXPECT_EQ(o.lastFace + 1, c.faces + c.edges * n + (c.blends3 + 2 * c.blends4) * n * n +
                                      (method == 2 ? c.convex3 * 3 * h * h : 0));
        for (const TorusProbe& t : c.probes) {
          int inside = 0;
          for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
            const ModelPoint& q = o.points[p];
            const double e = 1e-9;
            if (q.x < t.lo.x + e || q.y < t.lo.y + e || q.z < t.lo.z - e || q.x > t.hi.x - e || q.y > t.hi.y - e ||
                q.z > t.hi.z + e)
              continue;
            const double rho = std::hypot(q.x - t.cx, q.y - t.cy);
            const double least = 2 - std::sqrt(std::max(0.0, 1 - std::pow(1 - std::fabs(q.z - t.faceZ), 2)));
            EXPECT_GT(rho, least - 1e-6) << p;
            EXPECT_LT(rho, least * 1.07) << p << ": within the quadratic rows' bulge";
            ++inside;
          }
          EXPECT_EQ(inside, (n + 1) * (n - 1)) << "the inner points of the blend's n + 1 rows";
        }
        EXPECT_LT(Volume(solid), before);
        EXPECT_GT(Volume(solid), before * 0.95);
        RecordedErrors().clear();
      }
}

TEST_F(RoundingTool, PartlyMarkedConcaveCornersStayClosed) {
  // Some of the edges at the L's inner corner (point 3: edges to 2 and 4 convex, the cove
  // to 9) or at the slanted inner corner's top (point 10: round it 9, 3, 4, 11; the
  // edges to 3 and 4 concave): the side face takes a fillet's profile (one of three),
  // two fillets mitre (two of three), opposite fillets merge (two of four) or taper into
  // the vertex (the rest of four).
  struct Case {
    const char* what;
    bool lPrism;
    std::vector<std::pair<int, int>> edges;
  };
  const Case cases[] = {
      {"the cove alone", true, {{3, 9}}},
      {"one convex edge", true, {{2, 3}}},
      {"both convex edges", true, {{2, 3}, {3, 4}}},
      {"a convex edge and the cove", true, {{2, 3}, {3, 9}}},
      {"one cove of four edges", false, {{10, 3}}},
      {"two neighbouring edges of four", false, {{10, 9}, {10, 3}}},
      {"two opposite edges of four", false, {{10, 3}, {10, 11}}},
      {"three of four", false, {{10, 9}, {10, 3}, {10, 4}}},
  };
  gRoundingRadiusOption = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t solid = c.lPrism ? LPrism() : SlantedInnerCorner();
    for (auto [a, b] : c.edges) {
      const std::int32_t s = EdgeSegment(solid, a, b);
      ASSERT_GE(s, 0);
      Pick(kPickSegment, solid, s);
    }
    const double before = Volume(solid);
    ASSERT_EQ(RoundNow(), 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(WellFormed(O(solid)));
    EXPECT_NEAR(Volume(solid), before, 0.5 * 10 * c.edges.size());
    RecordedErrors().clear();
  }
}

TEST_F(RoundingTool, RefusalsLeaveTheObjectAsItWas) {
  struct Case {
    const char* what;
    std::function<void(std::int32_t)> setUp;
    int error;
  };
  const Case cases[] = {
      {"a radius too large for the faces", [](std::int32_t) { gRoundingRadiusOption = 6; }, 138024},
      {"adjusting never fits", [](std::int32_t) { gRoundingRadiusOption = 50; gRoundingAdjustOption = 1; }, 138025},
      {"a group", [](std::int32_t) { gRoundingRadiusOption = 1; }, 138008},
      // The corner pass meets a point no segment starts at before any corner.
      {"a stray point", [](std::int32_t) { gRoundingRadiusOption = 1; }, 138001},
  };
  for (const Case& c : cases) {
    RecordedErrors().clear();
    const std::int32_t box = c.error == 138001 ? StrayPointBox() : Box(10);
    c.setUp(box);
    if (c.error == 138008) {
      std::int16_t entry = -1;
      AddToPickList(kRoundSlot, W().pickList, 0, 0, 0, 0, kPickGroup, -1, O(box).groupNode, &entry);
    } else {
      Pick(kPickObject, box, -1);
    }
    const std::int32_t steps = *W().journalNewest;
    EXPECT_EQ(RoundNow(), 0) << c.what;
    EXPECT_EQ(Errors(), std::vector<int>{c.error}) << c.what;
    EXPECT_NEAR(Volume(box), 1000, 1e-9) << c.what;
    EXPECT_EQ(O(box).lastPoint, c.error == 138001 ? 8 : 7) << c.what;
    EXPECT_EQ(*W().journalNewest, steps) << c.what;
    EXPECT_EQ(O(box).rounding, nullptr) << c.what;
    ClearPickList(kRoundSlot, W().pickList, 0);
    gRoundingAdjustOption = 0;
  }
}

TEST_F(RoundingTool, ACubeCornerBecomesACapOfArcsStripsAndATriangle) {
  const std::int32_t cube = Box(10);
  gRoundingMethodOption = 0;
  gRoundingRadiusOption = 1;
  Pick(kPickPoint, cube, 0);
  ASSERT_EQ(RoundNow(), 1);
  EXPECT_TRUE(Errors().empty());
  const ObjectRecord& o = O(cube);
  EXPECT_TRUE(WellFormed(o));
  // Seven corners, three cut points and three arcs of three inner points.
  EXPECT_EQ(o.lastPoint + 1, 7 + 3 + 9);
  // Six faces, a triangle and a quad per pair of faces, and the cap.
  EXPECT_EQ(o.lastFace + 1, 6 + 3 * 2 + 1);
  int cuts = 0;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    const ModelPoint& q = o.points[p];
    if (std::fabs(std::hypot(q.x, q.y, q.z) - 1) < 1e-9 && (q.x == 0) + (q.y == 0) + (q.z == 0) == 2) ++cuts;
  }
  EXPECT_EQ(cuts, 3);
  EXPECT_LT(Volume(cube), 1000);
  EXPECT_GT(Volume(cube), 1000 - 1.0 / 6);
}

TEST_F(RoundingTool, AHighDensityCornerDomesOutOfItsFacesRings) {
  gRoundingMethodOption = 0;
  gRoundingRadiusOption = 1;
  for (const std::int32_t n : {4, 6}) {
    SCOPED_TRACE(n);
    gRoundingPointsOption = static_cast<std::int16_t>(n);
    gRoundingHighDensityOption = 0;
    const std::int32_t plain = Box(10, -1, -1, 40.0 * n);
    Pick(kPickPoint, plain, 0);
    ASSERT_EQ(RoundNow(), 1);
    gRoundingHighDensityOption = 1;
    const std::int32_t cube = Box(10, -1, -1, 40.0 * n + 20);
    Pick(kPickPoint, cube, 0);
    ASSERT_EQ(RoundNow(), 1);
    EXPECT_TRUE(Errors().empty());
    const ObjectRecord& o = O(cube);
    EXPECT_TRUE(WellFormed(o));
    // Each face's arc gains a ring of n - 3 points.
    EXPECT_EQ(o.lastPoint + 1, 7 + 3 + 3 * (n - 1) + 3 * (n - 3));
    // Per face n - 2 band faces between arc and ring.
    EXPECT_EQ(o.lastFace + 1, 6 + 3 * (n / 2) + 1 + 3 * (n - 2));
    // The six faces stay flat: every point of a face outline keeps one coordinate.
    for (std::int32_t f = 0; f < 6; ++f) {
      const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
      const ModelPoint& p0 = o.points[o.segments[first].startPoint];
      bool flat[3] = {true, true, true};
      std::int32_t s = first;
      do {
        const ModelPoint& q = o.points[o.segments[s].startPoint];
        flat[0] = flat[0] && std::fabs(q.x - p0.x) < 1e-9;
        flat[1] = flat[1] && std::fabs(q.y - p0.y) < 1e-9;
        flat[2] = flat[2] && std::fabs(q.z - p0.z) < 1e-9;
        s = o.segments[s].next;
      } while (s != first);
      EXPECT_TRUE(flat[0] || flat[1] || flat[2]) << f;
    }
    // The arcs' inner points but the first and last leave the faces; the plain arcs stay in them.
    const auto offFaces = [](const ObjectRecord& b, double x0) {
      int count = 0;
      for (std::int32_t p = 0; p <= b.lastPoint; ++p) {
        const ModelPoint& q = b.points[p];
        if (std::min({q.x - x0, q.y, q.z}) > 1e-9 && std::hypot(q.x - x0, q.y, q.z) < 2) ++count;
      }
      return count;
    };
    EXPECT_EQ(offFaces(O(plain), 40.0 * n), 0);
    EXPECT_EQ(offFaces(o, 40.0 * n + 20), 3 * (n - 3));
    EXPECT_LT(Volume(cube), 1000);
    EXPECT_GT(Volume(cube), 1000 - 1.0 / 6);
  }
}

TEST_F(RoundingTool, APartlyConcaveCornerIsRefused) {
  // Point 3 of the L prism is the inner corner of its bottom face, convex in its side faces.
  const std::int32_t l = LPrism();
  ASSERT_TRUE(WellFormed(O(l)));
  gRoundingMethodOption = 0;
  gRoundingRadiusOption = 1;
  Pick(kPickPoint, l, 3);
  EXPECT_EQ(RoundNow(), 0);
  // The Corner Point method reports its vertices' failures once, as R.23.
  EXPECT_EQ(Errors(), (std::vector<int>{138023}));
  EXPECT_EQ(O(l).lastPoint, 11);
}

// The corner of a square hole through a block is convex in the hole's walls but
// concave in the top round the hole: partly concave, it is not rounded.
TEST_F(RoundingTool, AHoleCornerIsPartlyConcaveAndIsNotRounded) {
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  for (double z : {0.0, 10.0})
    for (const ModelPoint& q : std::vector<ModelPoint>{{4, 4, z}, {6, 4, z}, {6, 6, z}, {4, 6, z}}) p.push_back(q);
  const std::int32_t block =
      OrientedSolid(p, {{{0, 0, -1}, {0, 1, 3, 2}, {8, 9, 10, 11}}, {{0, 0, 1}, {4, 5, 7, 6}, {12, 13, 14, 15}},
                        {{0, -1, 0}, {0, 1, 5, 4}}, {{0, 1, 0}, {2, 3, 7, 6}}, {{-1, 0, 0}, {0, 2, 6, 4}},
                        {{1, 0, 0}, {1, 3, 7, 5}}, {{0, 1, 0}, {8, 9, 13, 12}}, {{-1, 0, 0}, {9, 10, 14, 13}},
                        {{0, -1, 0}, {10, 11, 15, 14}}, {{1, 0, 0}, {11, 8, 12, 15}}});
  ASSERT_TRUE(WellFormed(O(block)));
  const double volume = Volume(block);
  gRoundingMethodOption = 0;
  gRoundingRadiusOption = 0.5;
  Pick(kPickPoint, block, 12);
  const std::int32_t steps = *W().journalNewest;
  EXPECT_EQ(RoundNow(), 0);
  EXPECT_EQ(Errors(), (std::vector<int>{138023}));
  EXPECT_EQ(O(block).lastPoint, 15);
  EXPECT_NEAR(Volume(block), volume, 1e-9);
  EXPECT_EQ(*W().journalNewest, steps);
}

// At the 45-degree corner of a triangular prism the three faces' arcs sweep unequal
// angles: the strips between them are split into triangles.
TEST_F(RoundingTool, ArcsOfUnequalSweepsAreJoinedByTriangles) {
  const std::int32_t prism = OrientedSolid(
      {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {10, 0, 10}, {0, 10, 10}},
      {{{0, 0, -1}, {0, 1, 2}}, {{0, 0, 1}, {3, 4, 5}}, {{0, -1, 0}, {0, 1, 4, 3}}, {{1, 1, 0}, {1, 2, 5, 4}},
       {{-1, 0, 0}, {0, 2, 5, 3}}});
  ASSERT_TRUE(WellFormed(O(prism)));
  gRoundingMethodOption = 0;
  gRoundingRadiusOption = 1;
  Pick(kPickPoint, prism, 1);
  ASSERT_EQ(RoundNow(), 1);
  EXPECT_TRUE(Errors().empty());
  const ObjectRecord& o = O(prism);
  EXPECT_TRUE(WellFormed(o));
  // Five faces, per pair of faces a triangle and a strip row of two triangles, the cap.
  EXPECT_EQ(o.lastFace + 1, 5 + 3 * 3 + 1);
  std::int32_t triangles = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    std::int32_t n = 0;
    ForEachOutlineSegment(o, o.faces[f].firstOutline, [&](std::int32_t) {
      ++n;
      return true;
    });
    triangles += n == 3;
  }
  // The top, the strips' triangles and the cap (the bottom took its arc).
  EXPECT_EQ(triangles, 1 + 3 * 3 + 1);
}

// A face of no width along the rounded edge (its points on one line): no point across
// it is found, and the size check refuses the edge with R.21.
TEST_F(RoundingTool, AnEdgeOfAFaceWithoutWidthHasNoRoomAcrossIt) {
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  p.push_back({5, 0, 0});
  const std::int32_t box = Solid(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1, 8}, {2, 3, 7, 6}, {0, 2, 6, 4},
                                     {1, 5, 7, 3}, {0, 8, 1}});
  ASSERT_TRUE(WellFormed(O(box)));
  Pick(kPickSegment, box, SegmentFrom(box, 0, 1));
  gRoundingRadiusOption = 1;
  const std::int32_t steps = *W().journalNewest;
  EXPECT_EQ(RoundNow(), 0);
  EXPECT_EQ(Errors(), (std::vector<int>{138021}));
  EXPECT_EQ(O(box).lastPoint, 8);
  EXPECT_EQ(*W().journalNewest, steps);
}

}  // namespace
}  // namespace apptest
