// The exact results of the benchmarks' workloads: the star union and the
// quad intersections of the polygon Boolean, and the sphere Booleans of the
// solid engine. The digests were taken from the plain quadratic searches; the
// indexed searches must leave every record, its order and every bit of every
// coordinate as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/result_digest.h"
#include "tests/solids/contour_fixture.h"
#include "tests/solids/solid_fixture.h"

namespace {

using Digest = ResultDigest;

Ring Star(double x, double y, int spikes, double outer, double inner, double turn) {
  Ring s;
  for (int k = 0; k < 2 * spikes; ++k) {
    double a = turn + k * M_PI / spikes, r = k % 2 ? inner : outer;
    s.push_back({x + r * std::cos(a), y + r * std::sin(a)});
  }
  return s;
}

Ring Quad(double x, double y, double size, double turn) {
  Ring q;
  for (int k = 0; k < 4; ++k) {
    double a = turn + k * M_PI / 2;
    q.push_back({x + size * std::cos(a), y + size * std::sin(a)});
  }
  return q;
}

// Every node, loop and point the operation left in the tables, and the result entry.
void AddContourTables(Digest* d) {
  d->Add(gContourLists[2].code);
  d->Add(gContourLists[2].firstLoop);
  d->Add(gContourLoopLast);
  for (std::int32_t l = 0; l <= gContourLoopLast; ++l) {
    const ContourLoop& c = gContourLoops[l];
    for (std::int32_t v : {c.listId, c.firstNode, c.nodeCount, c.kind, c.next}) d->Add(v);
  }
  d->Add(gContourNodeLast);
  for (std::int32_t n = 0; n <= gContourNodeLast; ++n) {
    const ContourNode& c = gContourNodes[n];
    for (std::int32_t v : {c.loop, c.point, c.previous, c.next, c.state, c.partner, c.side}) d->Add(v);
  }
  d->Add(gContourPointLast);
  for (std::int32_t p = 0; p <= gContourPointLast; ++p) {
    d->Add(gContourPoints[p].u);
    d->Add(gContourPoints[p].v);
    d->Add(gContourPoints[p].w);
  }
}

class PolygonResultDigest : public ContourTables {};

TEST_F(PolygonResultDigest, StarUnionAndQuadIntersections) {
  // The benchmark loads each star as one loop of its list, the union with key 0.
  Load(0, {Star(0, 0, 500, 100, 60, 0)});
  Load(1, {Star(3, 2, 500, 100, 60, 0.5)});
  ASSERT_EQ(PolygonBoolean(0, 1, 0, 0, 0), 1);
  Digest star;
  AddContourTables(&star);
  EXPECT_EQ(star.value(), 0x03d12862004aa3dfull) << std::hex << star.value();

  Digest quads;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(AllocContourTables(), 1);
    Load(0, {Quad(10 + i % 8, 10 + i / 8, 3, 0.1 * i)});
    Load(1, {Quad(11.3 + i % 8, 10.6 + i / 8, 2.5, 0.37 + 0.05 * i)});
    ASSERT_EQ(PolygonBoolean(0, 1, 1, 1, 0), 1);
    AddContourTables(&quads);
  }
  EXPECT_EQ(quads.value(), 0x0d4340d07829669cull) << std::hex << quads.value();
}

// The benchmark's spheres at a smaller size (the benchmark checks its own
// results at full size): the second moved by half a radius; turned, no two
// triangles share a plane.
std::vector<ModelPoint> SpherePoints(double cx, double cy, double cz, bool turned, FaceList* faces) {
  constexpr int kStacks = 19, kSlices = 19;
  constexpr double kRadius = 10;
  std::vector<ModelPoint> points;
  points.push_back({cx, cy, cz + kRadius});
  for (int i = 1; i < kStacks; ++i) {
    const double polar = M_PI * i / kStacks;
    for (int j = 0; j < kSlices; ++j) {
      const double turn = 2 * M_PI * (j + (turned ? 0.5 * (i % 2) : 0)) / kSlices;
      points.push_back({cx + kRadius * std::sin(polar) * std::cos(turn),
                        cy + kRadius * std::sin(polar) * std::sin(turn), cz + kRadius * std::cos(polar)});
    }
  }
  points.push_back({cx, cy, cz - kRadius});
  const auto ring = [](int i, int j) { return 1 + (i - 1) * kSlices + (j % kSlices); };
  const std::int32_t bottom = static_cast<std::int32_t>(points.size()) - 1;
  faces->clear();
  for (int j = 0; j < kSlices; ++j) {
    faces->push_back({0, ring(1, j + 1), ring(1, j)});
    for (int i = 1; i + 1 < kStacks; ++i) {
      faces->push_back({ring(i, j), ring(i, j + 1), ring(i + 1, j + 1)});
      faces->push_back({ring(i, j), ring(i + 1, j + 1), ring(i + 1, j)});
    }
    faces->push_back({bottom, ring(kStacks - 1, j), ring(kStacks - 1, j + 1)});
  }
  return points;
}

class SolidResultDigest : public SolidProject, public ::testing::WithParamInterface<int> {};

// Every record of the objects made, in order: what a project file would hold of them.
void AddObject(const ObjectRecord& o, Digest* d) {
  d->Add(o.lastPoint);
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    d->Add(o.points[p].x);
    d->Add(o.points[p].y);
    d->Add(o.points[p].z);
  }
  d->Add(o.lastSegment);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& g = o.segments[s];
    for (std::int32_t v : {g.startPoint, g.mate, g.previous, g.next, g.outline}) d->Add(v);
  }
  d->Add(o.lastOutline);
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    const OutlineRecord& r = o.outlines[k];
    for (std::int32_t v : {r.firstSegment, r.face, r.previous, r.next}) d->Add(v);
  }
  d->Add(o.lastFace);
  for (std::int32_t f = 0; f <= o.lastFace; ++f) d->Add(o.faces[f].firstOutline);
}

TEST_P(SolidResultDigest, SpheresKeepEveryRecord) {
  const bool turned = GetParam() != 0;
  // Per operation (union, intersection, difference): the volume and the digest of the records.
  struct Expected {
    double volume;
    std::uint64_t digest;
  };
  const Expected expected[2][3] = {
      {{5601.992801807, 0xc2fc394f2a75c69eull}, {2567.633035798, 0x0f3380ff44010accull},
       {1517.179883005, 0x95763989d325a520ull}},
      {{5579.924961952, 0xaa90025b787d3c5cull}, {2552.730260665, 0xb76883ce86cdac01ull},
       {1513.597350644, 0x08079969532ebe26ull}}};
  FaceList faces;
  std::vector<ModelPoint> a = SpherePoints(0, 0, 0, turned, &faces);
  const std::int32_t first = Solid(a, faces);
  std::vector<ModelPoint> b = SpherePoints(5, 10 * 0.013, 10 * 0.007, turned, &faces);
  const std::int32_t second = Solid(b, faces);
  for (std::int16_t operation = 0; operation < 3; ++operation) {
    SCOPED_TRACE(operation);
    std::vector<std::int32_t> made = Run(operation, first, second);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Malformed(object(made[0])), "");
    Digest d;
    AddObject(object(made[0]), &d);
    EXPECT_NEAR(Volume(made), expected[turned][operation].volume, 1e-6);
    EXPECT_EQ(d.value(), expected[turned][operation].digest) << std::hex << d.value();
    EXPECT_TRUE(Errors().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Turned, SolidResultDigest, ::testing::Values(0, 1));

}  // namespace
