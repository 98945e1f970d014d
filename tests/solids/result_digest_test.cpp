// The exact results of the benchmarks' workloads: the star union and the
// quad intersections of the polygon Boolean, and the sphere Booleans of the
// solid engine. The digests were taken from the plain quadratic searches; the
// indexed searches must leave every record, its order and every bit of every
// coordinate as they were. The polygon digests were taken again when the
// crossing of two edges came to be worked out from their slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/result_digest.h"
#include "tests/solids/contour_fixture.h"
#include "tests/solids/solid_fixture.h"

namespace {

using Digest = ResultDigest;

class PolygonResultDigest : public ContourTables {};

TEST_F(PolygonResultDigest, StarUnionAndQuadIntersections) {
  // The benchmark loads each star as one loop of its list, the union with key 0.
  Load(0, {StarContour<Ring>(0, 0, 500, 100, 60, 0)});
  Load(1, {StarContour<Ring>(3, 2, 500, 100, 60, 0.5)});
  ASSERT_EQ(PolygonBoolean(0, 1, 0, 0, 0), 1);
  Digest star;
  DigestContourTables(&star);
  EXPECT_EQ(star.value(), 0x3a372e493b293db5ull) << std::hex << star.value();

  Digest quads;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(AllocContourTables(), 1);
    Load(0, {QuadContour<Ring>(10 + i % 8, 10 + i / 8, 3, 0.1 * i)});
    Load(1, {QuadContour<Ring>(11.3 + i % 8, 10.6 + i / 8, 2.5, 0.37 + 0.05 * i)});
    ASSERT_EQ(PolygonBoolean(0, 1, 1, 1, 0), 1);
    DigestContourTables(&quads);
  }
  EXPECT_EQ(quads.value(), 0x3f16ec75f0cab582ull) << std::hex << quads.value();
}

class SolidResultDigest : public SolidProject, public ::testing::WithParamInterface<int> {};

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
  // The benchmark's spheres at a smaller size (the benchmark checks its own
  // results at full size), the second moved by half a radius.
  FaceList faces;
  std::vector<ModelPoint> points;
  SphereMesh(0, 0, 0, turned, 19, 19, &points, &faces);
  const std::int32_t first = Solid(points, faces);
  SphereMesh(5, 10 * 0.013, 10 * 0.007, turned, 19, 19, &points, &faces);
  const std::int32_t second = Solid(points, faces);
  for (std::int16_t operation = 0; operation < 3; ++operation) {
    SCOPED_TRACE(operation);
    std::vector<std::int32_t> made = Run(operation, first, second);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Malformed(object(made[0])), "");
    Digest d;
    DigestObjectRecords(object(made[0]), &d);
    EXPECT_NEAR(Volume(made), expected[turned][operation].volume, 1e-6);
    EXPECT_EQ(d.value(), expected[turned][operation].digest) << std::hex << d.value();
    EXPECT_TRUE(Errors().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Turned, SolidResultDigest, ::testing::Values(0, 1));

}  // namespace
