// Triangulation of faces in the scratch object and the Triangulate tool.
#include <random>
#include <string>

#include "model/matelinks.h"
#include "model/planes.h"
#include "symbols/library/windowdecompose.h"
#include "solids/triangulate.h"
#include "tests/tools/tools_fixture.h"
#include "tools/generate/triangulatetool.h"
#include "tools/options/modelingdialogs.h"

namespace {

class TriangulateTest : public ToolsTest {
 protected:
  void TearDown() override {
    FreeScratchObject();
    ToolsTest::TearDown();
  }
  // The live faces of the scratch object, each as its first outline's point indices.
  static std::vector<std::vector<std::int32_t>> ScratchFaces() {
    std::vector<std::vector<std::int32_t>> out;
    const ObjectRecord& o = gScratchObject;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (o.faces[f].firstOutline < 0) continue;
      std::vector<std::int32_t> ring;
      const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
      for (std::int32_t s = first; s >= 0;) {
        ring.push_back(o.segments[s].startPoint);
        s = o.segments[s].next;
        if (s == first || ring.size() > 100000) break;
      }
      out.push_back(ring);
    }
    return out;
  }
  static double RingArea2D(const std::vector<ModelPoint>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return a / 2;
  }
  static bool InsideRing2D(const std::vector<ModelPoint>& r, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
      if ((r[i].y > y) != (r[j].y > y) && x < r[i].x + (y - r[i].y) * (r[j].x - r[i].x) / (r[j].y - r[i].y)) in = !in;
    return in;
  }
  // The scratch object's triangles tile the face of these rings: each lies outside
  // the holes (and inside the outer ring, when checked), and their areas add up.
  static void ExpectTiled(const std::vector<std::vector<ModelPoint>>& rings, bool checkOuter) {
    double area = 0;
    for (const auto& f : ScratchFaces()) {
      ASSERT_EQ(f.size(), 3u);
      std::vector<ModelPoint> p;
      for (std::int32_t k : f) p.push_back(gScratchObject.points[k]);
      area += std::fabs(RingArea2D(p));
      const double cx = (p[0].x + p[1].x + p[2].x) / 3, cy = (p[0].y + p[1].y + p[2].y) / 3;
      if (checkOuter) { ASSERT_TRUE(InsideRing2D(rings[0], cx, cy)); }
      for (std::size_t h = 1; h < rings.size(); ++h) ASSERT_FALSE(InsideRing2D(rings[h], cx, cy)) << "hole " << h;
    }
    double expected = std::fabs(RingArea2D(rings[0]));
    for (std::size_t h = 1; h < rings.size(); ++h) expected -= std::fabs(RingArea2D(rings[h]));
    ASSERT_NEAR(area, expected, 1e-9 * expected) << "faces=" << ScratchFaces().size();
  }
  // Builds a one-face object of an outer ring and holes (each a separate outline of the face).
  static std::int32_t FaceWithHoles(const std::vector<std::vector<ModelPoint>>& rings) {
    std::vector<ModelPoint> pts;
    for (const auto& r : rings) pts.insert(pts.end(), r.begin(), r.end());
    std::vector<std::int32_t> outer;
    for (std::size_t i = 0; i < rings[0].size(); ++i) outer.push_back(static_cast<std::int32_t>(i));
    const std::int32_t index = BuildObject(pts, {outer});
    ObjectRecord& o = object(index);
    std::int32_t base = static_cast<std::int32_t>(rings[0].size());
    for (std::size_t h = 1; h < rings.size(); ++h) {
      std::vector<std::int32_t> ids;
      for (std::size_t i = 0; i < rings[h].size(); ++i) ids.push_back(base + static_cast<std::int32_t>(i));
      base += static_cast<std::int32_t>(rings[h].size());
      EXPECT_EQ(AddOutline(&o, static_cast<std::int32_t>(ids.size()), ids.data(), 0), 1);
      const std::int32_t k = o.lastOutline, first = o.faces[0].firstOutline;
      const std::int32_t tail = o.outlines[first].previous;
      o.outlines[tail].next = k, o.outlines[k].previous = tail, o.outlines[k].next = first, o.outlines[first].previous = k;
    }
    return index;
  }
  // A random star-shaped ring of n corners at radii 60 to 100 about the origin, or
  // none when a corner is nearly straight: cleaning takes such corners away by
  // design, and the face would tile a smaller area.
  static std::vector<ModelPoint> RandomStarRing(std::mt19937& random, int n) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ModelPoint> ring;
    for (int i = 0; i < n; ++i) {
      const double a = -2 * M_PI * i / n, r = 60 + 40 * unit(random);
      ring.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    for (int i = 0; i < n; ++i)
      if (PointsCollinear(&ring[i], &ring[(i + 1) % n], &ring[(i + 2) % n])) return {};
    return ring;
  }
  // Cuts a face of these rings into triangles (model use, every face) and expects
  // them to tile it; the face is deleted after, the scratch object keeps the cut.
  void ExpectCutTiled(const std::vector<std::vector<ModelPoint>>& rings, std::uint8_t method) {
    const std::int32_t index = FaceWithHoles(rings);
    ObjectRecord* out = nullptr;
    ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 0, &out, -1, 1, method, 1, 0x47, nullptr, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectTiled(rings, true));
    DeleteObject(kSlot, index, 0);
    --*project().lastObject;
  }
};

struct TriangulateCase {
  const char* name;
  std::vector<std::vector<ModelPoint>> rings;
  bool display;
  std::uint8_t allFaces;
  std::uint8_t options;
  std::size_t faces;      // live faces afterwards
  std::size_t corners;    // corners of every face (0: any)
};

TEST_F(TriangulateTest, FacesTable) {
  const std::vector<TriangulateCase> cases = {
      {"mid-edge point goes", {{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}}, false, 0, 0x00, 1, 4},
      {"mid-edge point, triangles", {{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}}, false, 1, 0x47, 2, 3},
      {"spike loses its tip", {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, 20, 0}, {5, 10, 0}, {0, 10, 0}}}, false, 0, 0x00, 1, 4},
      {"triangle unchanged", {{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}}, false, 1, 0x47, 1, 3},
      {"planar square stays whole", {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}}, false, 0, 0x47, 1, 4},
      {"planar square with all faces", {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}}, false, 1, 0x47, 2, 3},
      {"figure eight", {{{0, 0, 0}, {0, 10, 0}, {20, 0, 0}, {25, 5, 0}, {20, 10, 0}}}, true, 0, 0x07, 2, 0},
      {"L in display use", {{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}}}, true, 0, 0x07, 2, 4},
      {"square with a hole", {{{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}, {{10, 10, 0}, {10, 20, 0}, {20, 20, 0}, {20, 10, 0}}}, false, 1, 0x47, 8, 3},
  };
  for (const TriangulateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t index = FaceWithHoles(c.rings);
    ObjectRecord* out = nullptr;
    ASSERT_EQ(TriangulateFaces(kSlot, &object(index), c.display ? 1 : 0, &out, -1, c.allFaces, 0, 1, c.options, nullptr,
                               nullptr), 0);
    ASSERT_EQ(out, &gScratchObject);
    const auto faces = ScratchFaces();
    EXPECT_EQ(faces.size(), c.faces);
    double area = 0;
    for (const auto& f : faces) {
      if (c.corners) {
        EXPECT_EQ(f.size(), c.corners);
      }
      std::vector<ModelPoint> p;
      for (std::int32_t k : f) p.push_back(gScratchObject.points[k]);
      area += std::fabs(RingArea2D(p));
    }
    double expected = std::fabs(RingArea2D(c.rings[0]));
    for (std::size_t h = 1; h < c.rings.size(); ++h) expected -= std::fabs(RingArea2D(c.rings[h]));
    if (std::string(c.name) != "figure eight" && std::string(c.name) != "spike loses its tip") {
      EXPECT_NEAR(area, expected, 1e-9);
    }
  }
}

TEST_F(TriangulateTest, PlanarSquareSplitsAlongFirstAndThirdCorner) {
  const std::int32_t index = FaceWithHoles({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
  ObjectRecord* out = nullptr;
  ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 0, &out, -1, 1, 0, 1, 0x47, nullptr, nullptr), 0);
  const auto faces = ScratchFaces();
  ASSERT_EQ(faces.size(), 2u);
  for (const auto& f : faces) {
    EXPECT_NE(std::find(f.begin(), f.end(), 0), f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), 2), f.end());
  }
}

TEST_F(TriangulateTest, HoleBridgeJoinsNearestCorners) {
  const std::int32_t index =
      FaceWithHoles({{{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}, {{10, 10, 0}, {10, 20, 0}, {20, 20, 0}, {20, 10, 0}}});
  ObjectRecord* out = nullptr;
  ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 1, &out, -1, 0, 0, 1, 0x00, nullptr, nullptr), 0);
  const auto faces = ScratchFaces();
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_EQ(faces[0].size(), 10u);  // 4 + 4 corners and the two bridge ends again
  // The bridge runs from outer corner 0 to the hole's corner 4 (its nearest).
  const auto& r = faces[0];
  bool bridged = false;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i] == 0 && r[(i + 1) % r.size()] == 4) bridged = true;
  EXPECT_TRUE(bridged);
}

// The convex split from the reflex corner (1,1) down to (1,0) leaves (1,1) on a
// straight run of the second piece: it is joined to a corner off that run instead
// of being the tip of a flat triangle, and display use unmarks it.
TEST_F(TriangulateTest, FlatCornersAreJoinedToTheNearestCorner) {
  const std::vector<ModelPoint> ring = {{1, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}, {0, 1.5, 0}};
  const double expected = std::fabs(RingArea2D(ring));
  for (std::uint8_t method = 0; method < 3; ++method) {
    SCOPED_TRACE(static_cast<int>(method));
    const std::int32_t index = FaceWithHoles({ring});
    ObjectRecord* out = nullptr;
    ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 0, &out, -1, 1, method, 1, 0x47, nullptr, nullptr), 0);
    double area = 0;
    bool joined = false;
    for (const auto& f : ScratchFaces()) {
      ASSERT_EQ(f.size(), 3u);
      std::vector<ModelPoint> p;
      for (std::int32_t k : f) p.push_back(gScratchObject.points[k]);
      EXPECT_GT(std::fabs(RingArea2D(p)), 1e-6);
      area += std::fabs(RingArea2D(p));
      joined = joined || (std::find(f.begin(), f.end(), 3) != f.end() && std::find(f.begin(), f.end(), 6) != f.end());
    }
    EXPECT_NEAR(area, expected, 1e-9);
    EXPECT_TRUE(joined);
  }
  const std::int32_t index = FaceWithHoles({ring});
  ObjectRecord* out = nullptr;
  ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 1, &out, -1, 0, 0, 1, 0x07, nullptr, nullptr), 0);
  ASSERT_EQ(ScratchFaces().size(), 2u);
  int unmarked = 0;
  for (std::int32_t s = 0; s <= out->lastSegment; ++s) {
    if (out->segments[s].startPoint < 0 || out->segments[s].outline < 0) continue;
    if (out->segments[s].mate == 0) {
      ++unmarked;
      EXPECT_EQ(out->segments[s].startPoint, 3);
    }
  }
  EXPECT_EQ(unmarked, 1);
}

// Faces paired back to back get points of their own per side; a face without a
// partner leaves everything shared.
TEST_F(TriangulateTest, TwoSidedSurfacesAreSeparated) {
  const std::vector<ModelPoint> pts = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 0, 0}, {20, 10, 0}};
  struct Case {
    const char* name;
    std::vector<std::vector<std::int32_t>> faces;
    std::int32_t lastPoint;
  };
  const std::vector<Case> cases = {
      {"two squares back to back", {{0, 1, 2, 3}, {1, 4, 5, 2}, {3, 2, 1, 0}, {2, 5, 4, 1}}, 11},
      {"one face without a partner", {{0, 1, 2, 3}, {1, 4, 5, 2}, {3, 2, 1, 0}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t index = BuildObject(pts, c.faces);
    // Mates across the shared edge within each side first, then between partners.
    ObjectRecord& o = object(index);
    auto faceOf = [&](std::int32_t s) { return o.outlines[o.segments[s].outline].face; };
    for (int pass = 0; pass < 2; ++pass)
      for (std::int32_t a = 0; a <= o.lastSegment; ++a)
        for (std::int32_t b = 0; b <= o.lastSegment; ++b)
          if (o.segments[a].mate < 0 && o.segments[b].mate < 0 && a != b &&
              o.segments[a].startPoint == o.segments[o.segments[b].next].startPoint &&
              o.segments[b].startPoint == o.segments[o.segments[a].next].startPoint &&
              ((pass == 0) == ((faceOf(a) < 2) == (faceOf(b) < 2))))
            o.segments[a].mate = b, o.segments[b].mate = a;
    ObjectRecord* out = nullptr;
    std::int32_t last = -2;
    ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 0, &out, -1, 0, 0, 1, 0x80, &last, nullptr), 0);
    EXPECT_EQ(last, c.lastPoint);
    const auto faces = ScratchFaces();
    ASSERT_EQ(faces.size(), c.faces.size());
    if (c.lastPoint == 5) continue;
    // The front faces keep the points; the back faces use the copies.
    const bool frontLow = faces[0][0] <= 5;
    for (std::size_t f = 0; f < faces.size(); ++f)
      for (std::int32_t p : faces[f]) {
        EXPECT_EQ(p <= 5, (f < 2) == frontLow) << f;
        const ModelPoint& a = gScratchObject.points[p];
        const ModelPoint& b = pts[static_cast<std::size_t>(p % 6)];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
      }
  }
}

// A prism without its top: the top loop is closed by triangles that tile it and
// run against its free edges, so the solid comes out closed.
TEST_F(TriangulateTest, SolidHolesCloseByNearestCorners) {
  for (int n : {3, 4, 6, 9}) {
    SCOPED_TRACE(n);
    std::vector<ModelPoint> pts;
    for (int z = 0; z < 2; ++z)
      for (int i = 0; i < n; ++i)
        pts.push_back({10 * std::cos(2 * M_PI * i / n), 10 * std::sin(2 * M_PI * i / n), 10.0 * z});
    std::vector<std::vector<std::int32_t>> faces;
    std::vector<std::int32_t> bottom;
    for (int i = n - 1; i >= 0; --i) bottom.push_back(i);
    faces.push_back(bottom);
    for (int i = 0; i < n; ++i) faces.push_back({i, (i + 1) % n, n + (i + 1) % n, n + i});
    const std::int32_t index = BuildObject(pts, faces);
    ObjectRecord& o = object(index);
    ASSERT_EQ(LinkMateSegments(&o), 0);
    const std::int32_t before = o.lastFace;
    std::int16_t closed = -1;
    ASSERT_EQ(CloseSolidHoles(&o, 1, &closed), 0);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(o.lastFace - before, n - 2);
    double area = 0;
    for (std::int32_t f = before + 1; f <= o.lastFace; ++f) {
      std::vector<ModelPoint> p;
      const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
      for (std::int32_t s = first;;) {
        p.push_back(o.points[o.segments[s].startPoint]);
        s = o.segments[s].next;
        if (s == first) break;
      }
      ASSERT_EQ(p.size(), 3u);
      EXPECT_GT(RingArea2D(p), 1e-6);  // counter-clockwise seen from above: outwards
      area += RingArea2D(p);
    }
    EXPECT_NEAR(area, 0.5 * n * 100 * std::sin(2 * M_PI / n), 1e-9);
  }
}

// A triangle cut from another face that gained a point on two of its edges is
// cut again by fans around the first new corner: no triangle is flat, they tile
// it, and with copy the outlines keep the piece's word.
TEST_F(TriangulateTest, GrownPiecesAreCutByFans) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, ModelPoint>> inserts;  // after segment, new point
    std::size_t triangles;
  };
  const std::vector<Case> cases = {
      {"one point", {{0, {5, 0, 0}}}, 2},
      {"two edges", {{0, {5, 0, 0}}, {1, {5, 5, 0}}}, 3},
      {"two on one edge", {{0, {3, 0, 0}}, {3, {6, 0, 0}}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t index = BuildObject({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
    ObjectRecord& o = object(index);
    o.outlines[0].ring = 7;  // cut from face 7
    const std::int32_t first = o.lastSegment + 1;
    for (const auto& [after, p] : c.inserts) {
      const std::int32_t q = AddObjectPoint(&o, &p);
      ASSERT_GE(InsertSegmentAfter(q, &o, after, 1), 0);
    }
    ASSERT_EQ(RetriangulateGrownPieces(&o, 3, first, 1), 0);
    double area = 0;
    std::size_t count = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (o.faces[f].firstOutline < 0) continue;
      ++count;
      const OutlineRecord& ol = o.outlines[o.faces[f].firstOutline];
      EXPECT_EQ(ol.ring, 7);
      std::vector<ModelPoint> p;
      for (std::int32_t s = ol.firstSegment;;) {
        p.push_back(o.points[o.segments[s].startPoint]);
        s = o.segments[s].next;
        if (s == ol.firstSegment) break;
      }
      ASSERT_EQ(p.size(), 3u);
      EXPECT_GT(RingArea2D(p), 1e-6);
      area += RingArea2D(p);
    }
    EXPECT_EQ(count, c.triangles);
    EXPECT_NEAR(area, 50, 1e-9);
  }
}

// A free edge A-B with the corner C of two faces on it (a T-junction): split at C itself,
// and paired with the face whose edge runs C to A; given the faces' normals and a
// crease angle smaller than the fold between them, the split corner is a copy of C.
TEST_F(TriangulateTest, TJunctionsSplitAtTheCornerOrItsCopyAcrossACrease) {
  struct Case {
    bool normals;
    double crease;  // degrees
    bool copy;
  };
  for (const Case& c : {Case{false, 0, false}, Case{true, 60, false}, Case{true, 30, true}}) {
    SCOPED_TRACE(c.crease);
    // S's face in z = 0; below the edge two faces folded down by 45 degrees meet at C.
    const std::int32_t index = BuildObject(
        {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, 0, 0}, {5, -5, -5}, {2, -5, -5}}, {{0, 1, 2}, {1, 3, 4}, {3, 0, 5}});
    ObjectRecord& o = object(index);
    const std::int32_t s = 0, t = 6;  // A to B, and C to A
    ASSERT_EQ(o.segments[t].startPoint, 3);
    std::vector<ModelPoint> normals;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      Plane plane{};
      OutlinePlane(&o, o.faces[f].firstOutline, &plane);
      normals.push_back({plane.a, plane.b, plane.c});
    }
    const double angle = c.crease * M_PI / 180;
    const std::int32_t points = o.lastPoint;
    ASSERT_GE(SplitEdgesAtPoints(&o, c.normals ? normals.data() : nullptr, c.normals ? &angle : nullptr), 0);
    const std::int32_t corner = o.segments[o.segments[s].next].startPoint;
    EXPECT_TRUE(Near(o.points[corner], {5, 0, 0}));
    EXPECT_EQ(corner == 3, !c.copy);
    EXPECT_EQ(o.lastPoint, c.copy ? points + 1 : points);
    EXPECT_EQ(o.segments[s].mate == t, !c.copy);
  }
}

// Random simple star-shaped faces with square holes: the pieces tile the face.
TEST_F(TriangulateTest, RandomFacesAreTiled) {
  std::mt19937 random(53);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uint64_t digest = 0;
  for (int round = 0; round < 200; ++round) {
    const int n = 8 + static_cast<int>(unit(random) * 32);  // holes stay inside
    std::vector<std::vector<ModelPoint>> rings{RandomStarRing(random, n)};
    if (rings[0].empty()) continue;
    const int holes = static_cast<int>(unit(random) * 4);
    for (int h = 0; h < holes; ++h) {
      const double cx = -40 + 20 * h, cy = -5 + 10 * unit(random), s = 3 + 3 * unit(random);
      rings.push_back({{cx - s, cy - s, 0}, {cx - s, cy + s, 0}, {cx + s, cy + s, 0}, {cx + s, cy - s, 0}});
    }
    SCOPED_TRACE(testing::Message() << "round " << round << " n=" << n << " holes=" << holes);
    ASSERT_NO_FATAL_FAILURE(ExpectCutTiled(rings, static_cast<std::uint8_t>(round % 3)));
    digest = digest * 31 + ScratchObjectDigest();
  }
  // Speed work must keep every result: the digest of the plain searches' pieces.
  EXPECT_EQ(digest, 0x049a09ecc21b8b8eull) << std::hex << digest;
}

// Random faces past the splitter's small-ring size, so that finished pieces' edges
// leave its scans, with square holes in a row: the holes' edges and the diagonals
// between them run along the same lines. The pieces still tile the face.
TEST_F(TriangulateTest, LargerFacesWithHolesInARowAreTiled) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0, 1);
  int tried = 0;
  for (int round = 0; round < 30; ++round) {
    const int n = 64 + static_cast<int>(unit(random) * 200);
    std::vector<std::vector<ModelPoint>> rings{RandomStarRing(random, n)};
    if (rings[0].empty()) continue;
    ++tried;
    const int holes = 2 + round % 4;
    for (int h = 0; h < holes; ++h) {
      const double cx = -40 + 20 * h, s = 4;
      rings.push_back({{cx - s, -s, 0}, {cx - s, s, 0}, {cx + s, s, 0}, {cx + s, -s, 0}});
    }
    SCOPED_TRACE(testing::Message() << "round " << round << " n=" << n << " holes=" << holes);
    ASSERT_NO_FATAL_FAILURE(ExpectCutTiled(rings, 0));
  }
  EXPECT_GT(tried, 10);
}

// A large jagged face (as the benchmark's) with holes: big enough for the splitter's
// per-row edge lists, and still tiled.
TEST_F(TriangulateTest, LargeJaggedFaceIsTiled) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> noise(-1, 1);
  std::vector<std::vector<ModelPoint>> rings(1);
  const int n = 2600;
  for (int i = 0; i < n; ++i) {  // in and out by turns: no straight corner to clean away
    const double a = 2 * M_PI * i / n, r = 100 + (i % 2 ? 4 : -4) + noise(random);
    rings[0].push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  for (int h = 0; h < 4; ++h) {
    const double cx = -45 + 30 * h, cy = 10 * (h % 2), s = 4;
    rings.push_back({{cx - s, cy - s, 0}, {cx - s, cy + s, 0}, {cx + s, cy + s, 0}, {cx + s, cy - s, 0}});
  }
  const std::int32_t index = FaceWithHoles(rings);
  ObjectRecord* out = nullptr;
  ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 0, &out, -1, 1, 0, 1, 0x47, nullptr, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectTiled(rings, false));  // the outer ring's test costs n per triangle
  EXPECT_EQ(ScratchObjectDigest(), 0xa1cb72bb2f35e45bull) << std::hex << ScratchObjectDigest();
}

// Spiky faces (corners in and out along a circle by random depths, so that edges and
// diagonals run at every slant across the splitter's grids) with square holes and
// holes turned to diamonds, large enough for the grids' cells, the retiring of
// finished pieces and the row lists: the pieces tile the face and are the ones
// the searches over every corner and every edge chose.
TEST_F(TriangulateTest, LargeSpikyFacesKeepTheirPieces) {
  std::mt19937 random(29);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uint64_t digest = 0;
  for (const int n : {300, 900, 2400}) {
    std::vector<std::vector<ModelPoint>> rings(1);
    const double spike = 2 + 6 * unit(random);
    for (int i = 0; i < n; ++i) {
      // In and out by turns (no straight corner to clean away), by random depths.
      const double a = 2 * M_PI * i / n, r = 100 + (i % 2 ? 1 : -1) * spike * (0.1 + 0.9 * unit(random));
      rings[0].push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    for (int h = 0; h < 9; ++h) {
      const double cx = -50 + 50 * (h % 3) + 10 * unit(random), cy = -50 + 50 * (h / 3) + 10 * unit(random);
      const double s = 4 + 6 * unit(random);
      if (h % 2)
        rings.push_back({{cx, cy - s, 0}, {cx - s, cy, 0}, {cx, cy + s, 0}, {cx + s, cy, 0}});
      else
        rings.push_back({{cx - s, cy - s, 0}, {cx - s, cy + s, 0}, {cx + s, cy + s, 0}, {cx + s, cy - s, 0}});
    }
    SCOPED_TRACE(testing::Message() << "n=" << n);
    const std::int32_t index = FaceWithHoles(rings);
    ObjectRecord* out = nullptr;
    ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 0, &out, -1, 1, 0, 1, 0x47, nullptr, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectTiled(rings, false));
    digest = digest * 31 + ScratchObjectDigest();
    DeleteObject(kSlot, index, 0);
    --*project().lastObject;
  }
  EXPECT_EQ(digest, 0x13d4eb2ba442ea8cull) << std::hex << digest;
}

// A figure eight of many corners, up and down by turns (no straight corner to clean
// away): its crossing is found on the crossing search's grid, a point is added
// there, and each lobe is cut on its own side.
TEST_F(TriangulateTest, LargeFigureEightSplitsAtItsCrossing) {
  const int n = 400;
  std::vector<ModelPoint> ring;
  for (int k = 0; k < n; ++k) {
    const double t = 2 * M_PI * (k + 0.5) / n;
    ring.push_back({100 * std::cos(t), 50 * std::sin(2 * t) + (k % 2 ? 0.5 : -0.5), 0});
  }
  const std::int32_t index = FaceWithHoles({ring});
  const std::int32_t points = object(index).lastPoint;
  ObjectRecord* out = nullptr;
  ASSERT_EQ(TriangulateFaces(kSlot, &object(index), 1, &out, -1, 0, 0, 1, 0x07, nullptr, nullptr), 0);
  ASSERT_EQ(gScratchObject.lastPoint, points + 1);
  const ModelPoint crossing = gScratchObject.points[points + 1];
  EXPECT_NEAR(crossing.x, 0, 1e-9);  // the lobes mirror each other
  EXPECT_LT(std::fabs(crossing.y), 1);
  std::vector<ModelPoint> left{crossing};
  left.insert(left.end(), ring.begin() + n / 4, ring.begin() + 3 * n / 4);
  double area = 0;
  for (const auto& f : ScratchFaces()) {
    std::vector<ModelPoint> p;
    bool leftSide = false, rightSide = false;
    for (std::int32_t k : f) {
      p.push_back(gScratchObject.points[k]);
      leftSide = leftSide || p.back().x < -1e-9, rightSide = rightSide || p.back().x > 1e-9;
    }
    EXPECT_FALSE(leftSide && rightSide);
    area += std::fabs(RingArea2D(p));
  }
  EXPECT_NEAR(area, 2 * std::fabs(RingArea2D(left)), 1e-6);
}

class TriangulateToolTest : public TriangulateTest {
 protected:
  void SetUp() override {
    TriangulateTest::SetUp();
    gTriangulateAllFaces = 1;
    gTriangulationMethod = 0;
    gTriangulateStrictPlanarity = 0;
  }
  std::int16_t UndoTriangulation() {
    return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1);
  }
  static std::size_t LiveFaces(const ObjectRecord& o) {
    std::size_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) n += o.faces[f].firstOutline >= 0;
    return n;
  }
};

TEST_F(TriangulateToolTest, SegmentsReportOnceAndTheRestIsCut) {
  const std::int32_t box = BuildBox();
  Prepick(kPickSegment, box, 0);
  Prepick(kPickSegment, box, 1);
  Prepick(kPickObject, box, -1);
  ASSERT_EQ(TriangulateTool(kSlot, 0, 0), 1);
  EXPECT_EQ(Errors(), std::vector<int>{130041});
  EXPECT_EQ(LiveFaces(object(box)), 12u);
  EXPECT_TRUE(AllMated(object(box)));
  EXPECT_EQ(picks()->last, -1);
}

TEST_F(TriangulateToolTest, PlanarPicksReportOnceAndChangeNothing) {
  gTriangulateAllFaces = 0;
  const std::int32_t a = BuildBox(), b = BuildBox(5);
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  ASSERT_EQ(TriangulateTool(kSlot, 0, 0), 1);
  EXPECT_EQ(Errors(), std::vector<int>{130042});
  RecordedErrors().clear();
  Prepick(kPickFace, a, 0);
  Prepick(kPickFace, b, 1);
  ASSERT_EQ(TriangulateTool(kSlot, 0, 0), 1);
  EXPECT_EQ(Errors(), std::vector<int>{130043});
  EXPECT_EQ(LiveFaces(object(a)), 6u);
  EXPECT_EQ(object(a).lastSegment, 23);
}

TEST_F(TriangulateToolTest, ThreeFacesAreOneStepThatUndoRestores) {
  const std::int32_t box = BuildBox();
  Prepick(kPickFace, box, 0);
  Prepick(kPickFace, box, 2);
  Prepick(kPickFace, box, 4);
  ASSERT_EQ(TriangulateTool(kSlot, 0, 0), 1);
  EXPECT_EQ(LiveFaces(object(box)), 9u);
  EXPECT_TRUE(AllMated(object(box)));
  ASSERT_EQ(UndoTriangulation(), 1);
  EXPECT_EQ(LiveFaces(object(box)), 6u);
  EXPECT_EQ(object(box).lastSegment, 23);
}

// A box whose top carries a point on one edge that the side face lacks: the side's
// edge is split there and its grown triangle cut again, so the solid stays closed.
TEST_F(TriangulateToolTest, TJunctionsAreRepaired) {
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  p.push_back({5, 0, 10});  // 8: on the top's front edge
  const std::int32_t box = BuildObject(p, {{0, 1, 3, 2}, {4, 6, 7, 5, 8}, {0, 4, 5, 1}, {2, 3, 7, 6},
                                           {0, 2, 6, 4}, {1, 5, 7, 3}});
  EXPECT_EQ(LinkMateSegments(&object(box)), 0);
  EXPECT_EQ(TriangulateObject(kSlot, box, 1, 0, nullptr), 1);
  EXPECT_TRUE(AllMated(object(box)));
}

// Decomposing a window triangulates every object in place, keeping its attributes
// and group node; a deleted slot is passed over.
TEST_F(TriangulateToolTest, WindowDecompositionKeepsAttributesAndGroups) {
  const std::int32_t a = BuildBox(), gone = BuildBox(4), b = BuildBox(5);
  ASSERT_EQ(SetObjectAttributeShort(&object(a), 3, kTagColor), 0);
  ASSERT_EQ(GetObjectAttributeShort(&object(a), kTagColor), 3);
  ASSERT_EQ(SetFaceAttributeShort(&object(b), 0, 5, kTagColor), 0);
  const std::int32_t nodeA = object(a).groupNode, nodeB = object(b).groupNode;
  DeleteObject(kSlot, gone, 0);
  ASSERT_FALSE(ObjectSlotInUse(&object(gone)));
  ASSERT_EQ(DecomposeWindowObjects(kSlot), 0);
  for (const std::int32_t i : {a, b}) {
    EXPECT_EQ(LiveFaces(object(i)), 12u);
    EXPECT_TRUE(AllMated(object(i)));
  }
  EXPECT_EQ(GetObjectAttributeShort(&object(a), kTagColor), 3);
  EXPECT_EQ(object(a).groupNode, nodeA);
  EXPECT_EQ(object(b).groupNode, nodeB);
  int coloured = 0;
  for (std::int32_t f = 0; f <= object(b).lastFace; ++f)
    coloured += object(b).faces[f].firstOutline >= 0 && GetFaceAttributeShort(&object(b), f, kTagColor, 0) == 5;
  EXPECT_EQ(coloured, 2);
  EXPECT_FALSE(ObjectSlotInUse(&object(gone)));
}

}  // namespace
