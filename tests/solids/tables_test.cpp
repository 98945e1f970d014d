/*
 * Checks the growable work tables of the solids code, their allocation in groups, and the geometry
 * and link helpers that read such records. The contour, loop, polygon, hit and cut tables are
 * globals with a capacity beside them, so the fixture frees them after a test to let the next one
 * start from capacity 0. Failures are forced by limiting the size of global allocations, and the
 * recorded alerts then show which routine reported them. The limit has to be lifted before an
 * allocation that is meant to succeed. The later tests fill contour, work copy and object records
 * by hand, with ring links computed by modulo, and run the helpers over them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "platform/win32/memory.h"
#include "shell/startup.h"
#include "solids/contours.h"
#include "solids/worktables.h"
#include "tests/model/project_fixture.h"
#include "tests/model/reported_errors.h"

namespace {

class WorkTables : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAlertScript(true);
    RecordedAlerts().clear();
    gInternalLimitFlag = 0;
  }
  void TearDown() override {
    SetAlertScript(false);
    // A failed ASSERT leaves a test early, possibly with the limit still set, so it is lifted here
    // as well.
    win32::SetGlobalAllocLimitForTesting(0);
    FreeContourTables();
    FreeSavedContourNodes();
    FreeLoopTables();
    FreePolygonBuffers();
    FreeHitRecords();
    FreeCutTables();
    FreeEdgeTriples();
    FreeEnginePairTable();
    // These two last-used indices go back to -1 so that they agree with the tables just freed.
    gEdgeTripleLast = gEnginePairLast = -1;
  }
};

// One row for the growth test. The capacity and the records are reached through pointers to the
// globals, so one loop can check tables of different record types.
struct GrowCase {
  const char* name;
  // Takes the last used index and the number of records wanted after it; returns 1 when there is
  // room and 0 when the growth fails.
  std::int16_t (*grow)(std::int32_t, std::int32_t);
  std::int32_t* capacity;
  // Used just to compare block addresses, so the record type does not matter.
  void** records;
  std::int32_t step;
  // Not unique: nodes and saved nodes both report 2, the polygon and the crossings both 31.
  std::int32_t id;
};

// Every global table: its step, and the id its failure reports.
const GrowCase kGrowCases[] = {
    {"loops", GrowContourLoops, &gContourLoopCapacity, reinterpret_cast<void**>(&gContourLoops), 10, 1},
    {"nodes", GrowContourNodes, &gContourNodeCapacity, reinterpret_cast<void**>(&gContourNodes), 20, 2},
    {"points", GrowContourPoints, &gContourPointCapacity, reinterpret_cast<void**>(&gContourPoints), 20, 3},
    {"saved nodes", GrowSavedContourNodes, &gSavedContourNodeCapacity, reinterpret_cast<void**>(&gSavedContourNodes),
     20, 2},
    {"loop records", GrowLoopRecords, &gLoopRecordCapacity, reinterpret_cast<void**>(&gLoopRecords), 25, 11},
    {"loop index", GrowLoopIndexList, &gLoopIndexCapacity, reinterpret_cast<void**>(&gLoopIndexList), 25, 12},
    {"engine pairs", GrowEnginePairTable, &gEnginePairCapacity, reinterpret_cast<void**>(&gEnginePairTable), 10, 15},
    {"polygon", GrowPolygonVertexBuffer, &gPolygonVertexCapacity, reinterpret_cast<void**>(&gPolygonVertices), 20,
     31},
    {"crossings", GrowCrossingPoints, &gCrossingPointCapacity, reinterpret_cast<void**>(&gCrossingPoints), 10, 31},
    {"hits", GrowHitRecords, &gHitRecordCapacity, reinterpret_cast<void**>(&gHitRecords), 10, 41},
    {"cut records", GrowCutRecords, &gCutRecordCapacity, reinterpret_cast<void**>(&gCutRecords), 10, 51},
    {"cut lines", GrowCutLines, &gCutLineCapacity, reinterpret_cast<void**>(&gCutLines), 20, 52},
    {"cut ranges", GrowCutRanges, &gCutRangeCapacity, reinterpret_cast<void**>(&gCutRanges), 25, 53},
    {"edge triples", GrowEdgeTriples, &gEdgeTripleCapacity, reinterpret_cast<void**>(&gEdgeTriples), 20, 61},
};

TEST_F(WorkTables, GrowthFollowsTheStepAndReportsTheTable) {
  for (const GrowCase& c : kGrowCases) {
    SCOPED_TRACE(c.name);
    RecordedAlerts().clear();
    ASSERT_EQ(*c.capacity, 0);
    ASSERT_EQ(c.grow(-1, 0), 1) << "n of 0 asks for one step";
    EXPECT_EQ(*c.capacity, c.step);
    void* block = *c.records;
    // index + n at capacity - 1 fits; at the capacity one chunk is added.
    ASSERT_EQ(c.grow(c.step - 2, 1), 1);
    // For the loops, with a step of 10, 8 + 1 = 9 still fits, while 9 + 1 = 10 takes the capacity
    // to 20.
    EXPECT_EQ(*c.capacity, c.step);
    EXPECT_EQ(*c.records, block);
    ASSERT_EQ(c.grow(c.step - 1, 1), 1);
    EXPECT_EQ(*c.capacity, 2 * c.step);
    // A refused growth reports the table and leaves it as it was.
    win32::SetGlobalAllocLimitForTesting(1);
    // Read again because the growth above may have moved the records.
    block = *c.records;
    EXPECT_EQ(c.grow(2 * c.step - 1, 1), 0);
    win32::SetGlobalAllocLimitForTesting(0);
    EXPECT_EQ(*c.capacity, 2 * c.step);
    EXPECT_EQ(*c.records, block);
    ASSERT_EQ(MemoryAlerts().size(), 1u);
    EXPECT_EQ(MemoryAlerts()[0].a, 1060);
    EXPECT_EQ(MemoryAlerts()[0].b, c.id);
    ASSERT_EQ(c.grow(2 * c.step - 1, 1), 1) << "the table is still usable";
    EXPECT_EQ(*c.capacity, 3 * c.step);
  }
}

TEST_F(WorkTables, RequestsPastTheCountRangeRaiseTheLimitFlag) {
  // The sum 2147483646 + 2 is one past the largest 32-bit count. The request is turned down
  // through the flag, without a memory alert, and the table stays unallocated.
  EXPECT_EQ(GrowCutLines(std::numeric_limits<std::int32_t>::max() - 1, 2), 0);
  EXPECT_EQ(gInternalLimitFlag, 1);
  EXPECT_TRUE(MemoryAlerts().empty());
  EXPECT_EQ(gCutLineCapacity, 0);
}

TEST_F(WorkTables, AllocationsMakeTheirInitialCapacities) {
  ASSERT_EQ(AllocCutTables(), 1);
  // The capacities in this test are whole multiples of the steps in kGrowCases: 50 loop index
  // entries are two steps of 25, and 100 polygon vertices five steps of 20.
  EXPECT_EQ(gCutRecordCapacity, 20);
  EXPECT_EQ(gCutLineCapacity, 40);
  EXPECT_EQ(gCutRangeCapacity, 25) << "10 asked, rounded up to the step";
  ASSERT_EQ(AllocLoopTables(), 1);
  EXPECT_EQ(gLoopRecordCapacity, 25);
  EXPECT_EQ(gLoopIndexCapacity, 50);
  ASSERT_EQ(AllocPolygonBuffers(), 1);
  EXPECT_EQ(gPolygonVertexCapacity, 100);
  EXPECT_EQ(gCrossingPointCapacity, 20);
  ASSERT_EQ(AllocHitRecords(), 1);
  EXPECT_EQ(gHitRecordCapacity, 20);
  ASSERT_EQ(AllocSavedContourNodes(), 1);
  EXPECT_EQ(gSavedContourNodeCapacity, 200);
  EXPECT_EQ(gSavedContourNodeLast, -1);
  // Allocating again keeps a block that is large enough.
  CutLine* lines = gCutLines;
  ASSERT_EQ(AllocCutTables(), 1);
  EXPECT_EQ(gCutLines, lines);
  EXPECT_EQ(gCutLineCapacity, 40);
  FreeCutTables();
  EXPECT_EQ(gCutLines, nullptr);
  EXPECT_EQ(gCutRangeCapacity, 0);
  FreeCutTables();  // nothing left to free
}

TEST_F(WorkTables, ContourTablesStartEmptyWithTheirInitialRecords) {
  ASSERT_EQ(AllocContourTables(), 1);
  EXPECT_EQ(gContourLoopCapacity, 40);
  EXPECT_EQ(gContourNodeCapacity, 200);
  EXPECT_EQ(gContourPointCapacity, 100);
  for (const ContourListHead& head : gContourLists) {
    EXPECT_EQ(head.code, -1);
    EXPECT_EQ(head.firstLoop, -1);
  }
  // The last point index starts at 0, not at -1 as for the nodes, so the first increment gives 1.
  // A node's point index is negated to mark a visit, which 0 could not show.
  ASSERT_EQ(GrowContourPoints(gContourPointLast, 1), 1);
  EXPECT_EQ(++gContourPointLast, 1) << "index 0 is never a point";
  // Loop 5 and node 7 have not been used yet, so they show the values that allocation gives to
  // fresh records.
  const ContourLoop& loop = gContourLoops[5];
  EXPECT_EQ(loop.kind, 3);
  EXPECT_EQ(loop.firstNode, -1);
  EXPECT_EQ(gContourNodes[7].state, -1);
  EXPECT_EQ(gContourNodes[7].side, -1);
  // A table kept from an earlier run starts its used records over.
  ASSERT_EQ(GrowContourNodes(gContourNodeLast, 1), 1);
  gContourNodes[++gContourNodeLast] = {0, 1, 0, 0, 2, 5, 1};
  // Point 1 is in use since the increment above, so the second allocation has to clear it along
  // with node 0.
  gContourPoints[1] = {4, 5, 6};
  ASSERT_EQ(AllocContourTables(), 1);
  EXPECT_EQ(gContourNodeLast, -1);
  EXPECT_EQ(gContourPointLast, 0);
  EXPECT_EQ(gContourNodes[0].state, -1);
  EXPECT_EQ(gContourNodes[0].partner, -1);
  EXPECT_EQ(gContourPoints[1].u, 0);
}

TEST_F(WorkTables, FailedAllocationsFreeTheirGroup) {
  // The loop records are there already; the index list (50 x 4 bytes) is refused.
  ASSERT_EQ(GrowLoopRecords(-1, 25), 1);
  // The 200 bytes of the index list exceed this limit. The loop records made beforehand are freed
  // too, so a failure leaves no half of the group behind.
  win32::SetGlobalAllocLimitForTesting(100);
  EXPECT_EQ(AllocLoopTables(), 0);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(gLoopRecords, nullptr);
  EXPECT_EQ(gLoopRecordCapacity, 0);
  // One refusal, one alert: the routine's own, not the growth's besides.
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_EQ(MemoryAlerts()[0].b, 85);
  RecordedAlerts().clear();
  win32::SetGlobalAllocLimitForTesting(1);
  EXPECT_EQ(AllocCutTables(), 0);
  EXPECT_EQ(AllocFacePlanes2(12), 0);
  win32::SetGlobalAllocLimitForTesting(0);
  ASSERT_EQ(MemoryAlerts().size(), 2u);
  EXPECT_EQ(MemoryAlerts()[0].b, 42);
  EXPECT_EQ(MemoryAlerts()[1].b, 82);
  // A growth on its own still tells its table.
  RecordedAlerts().clear();
  win32::SetGlobalAllocLimitForTesting(1);
  // The same table reports 52 here, but 42 when AllocCutTables asks for it as part of the group.
  EXPECT_EQ(GrowCutLines(-1, 40), 0);
  win32::SetGlobalAllocLimitForTesting(0);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_EQ(MemoryAlerts()[0].b, 52);
  ASSERT_EQ(AllocFacePlanes2(12), 1);
  gFacePlanes2[11] = {0, 0, 1, 2};
  FreeFacePlanes2();
  EXPECT_EQ(gFacePlanes2, nullptr);
}

TEST_F(WorkTables, WorkCopyKeepsASpareRecordAndSurvivesAFailedGrowth) {
  ObjectWorkCopy* copy = nullptr;
  // The numbers are last indices, not counts, and the capacity leaves 40 beyond them: 10 gives 50
  // faces and 8 gives 48 points.
  ASSERT_EQ(AllocObjectWorkCopy(&copy, 10, 10, 40, 8), 1);
  EXPECT_EQ(copy->faceCapacity, 50);
  EXPECT_EQ(copy->pointCapacity, 48);
  EXPECT_EQ(copy->lastFace, 10);
  copy->lastFace = 48;
  ASSERT_EQ(GrowWorkFaces(copy), 1);
  EXPECT_EQ(copy->faceCapacity, 50) << "one spare record left";
  // With 49 in use as the last of 50 records no spare is left, so this call must grow; at 48,
  // record 49 was still free.
  copy->lastFace = 49;
  WorkFace* faces = copy->faces;
  win32::SetGlobalAllocLimitForTesting(1);
  EXPECT_EQ(GrowWorkFaces(copy), 0);
  copy->lastPoint = 47;
  EXPECT_EQ(GrowWorkPoints(copy), 0);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(copy->faceCapacity, 50) << "the capacity names the block that exists";
  EXPECT_EQ(copy->faces, faces);
  EXPECT_EQ(copy->pointCapacity, 48);
  ASSERT_EQ(MemoryAlerts().size(), 2u);
  EXPECT_EQ(MemoryAlerts()[0].b, 71);
  EXPECT_EQ(MemoryAlerts()[1].b, 74);
  // The same request succeeds once the limit is lifted, because the failed one left the copy
  // intact. Faces grow by 10 and points by 20.
  ASSERT_EQ(GrowWorkFaces(copy), 1);
  EXPECT_EQ(copy->faceCapacity, 60);
  ASSERT_EQ(GrowWorkPoints(copy), 1);
  EXPECT_EQ(copy->pointCapacity, 68);
  // States and partners run parallel to the points, so they must have grown to 68 entries as well.
  copy->pointStates[67] = copy->pointPartners[67] = 1;
  FreeObjectWorkCopy(&copy);
  EXPECT_EQ(copy, nullptr);
  // The first call set the pointer to null, and a second call has to accept that.
  FreeObjectWorkCopy(&copy);
}

TEST_F(WorkTables, WorkFaceIsPlanarWithinAQuarterUnit) {
  ObjectWorkCopy* copy = nullptr;
  ASSERT_EQ(AllocObjectWorkCopy(&copy, 0, 1, 7, 7), 1);
  // One face of two outlines in z = 0.
  copy->faces[0] = {0, -1, 0, -1, 1, {0, 0, 1, 0}};
  copy->outlines[0] = {0, 0, 1, 1, 0};
  copy->outlines[1] = {4, 0, 0, 0, 0};
  const ModelPoint points[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
  for (int i = 0; i < 8; ++i) {
    copy->points[i] = points[i];
    // Rounds down to the start of the outline, 0 or 4, so segment 5 gets 4 as previous and 6 as
    // next.
    int ring = i / 4 * 4;
    copy->segments[i] = {i, 0, -1, ring + (i + 3) % 4, ring + (i + 1) % 4, i / 4};
  }
  EXPECT_EQ(WorkFaceIsPlanar(copy, 0), 1);
  // Point 6 is a corner of the hole. The face's plane is z = 0, so its height is its distance from
  // the plane, and 0.24 and 0.26 bracket the limit of 0.25.
  copy->points[6].z = 0.24;
  EXPECT_EQ(WorkFaceIsPlanar(copy, 0), 1);
  copy->points[6].z = 0.26;
  EXPECT_EQ(WorkFaceIsPlanar(copy, 0), 0) << "a hole's point counts";
  FreeObjectWorkCopy(&copy);
}

TEST_F(WorkTables, CheckSegmentLinks) {
  struct Case {
    const char* name;
    // Indexed by segment, as is previous. In the second case segment 2 also lacks a previous
    // segment, yet 6 is expected, so the missing mate of segment 0 is found first.
    std::int32_t mate[3];
    std::int32_t previous[3];
    std::int16_t want;
  } cases[] = {
      {"well formed", {2, 0, 1}, {2, 0, 1}, 0},
      {"first without a mate", {-1, 0, 1}, {2, 0, -1}, 6},
      {"mate is the next segment", {2, 2, 1}, {2, 0, 1}, 7},
      {"no previous segment", {2, 0, 1}, {2, -1, 1}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectRecord o;
    InitObjectRecord(&o);
    EXPECT_EQ(CheckSegmentLinks(&o), 0) << "no segments";
    // The object arrays return 0 for success, where the work tables return 1.
    ASSERT_EQ(GrowObjectSegments(&o, 3), 0);
    for (std::int32_t s = 0; s < 3; ++s) o.segments[s] = {s, 0, c.mate[s], c.previous[s], (s + 1) % 3, 0};
    o.lastSegment = 2;
    EXPECT_EQ(CheckSegmentLinks(&o), c.want);
    FreeObjectData(&o);
  }
}

TEST(ContourHelpers, VectorAngleAndPerpendicular) {
  // The arguments are y, then x. A negative angle is brought round by 6.2832, giving 6.2831; the
  // exact 2 pi would give about 6.283085 and miss the tolerance.
  EXPECT_NEAR(VectorAngle(-0.0001, 1), 6.2831, 1e-12);
  EXPECT_NEAR(VectorAngle(1, 0), M_PI / 2, 1e-12);
  EXPECT_EQ(VectorAngle(0, 1), 0);
  // A slope of 2 through (2, 3) gives -0.5 and the intercept 3 + 0.5 * 2 = 4. A very steep line
  // gives a horizontal one at y = 3. For a nearly flat line, 1e6 stands for vertical and the
  // intercept holds x = 2.
  struct Case {
    double slope, wantSlope, wantIntercept;
  } cases[] = {{1e6, 0, 3}, {-2e6, 0, 3}, {0, 1e6, 2}, {5e-8, 1e6, 2}, {2, -0.5, 4}};
  for (const Case& c : cases) {
    double slope, intercept;
    PerpendicularLine2D(2, 3, c.slope, &slope, &intercept);
    EXPECT_DOUBLE_EQ(slope, c.wantSlope) << c.slope;
    EXPECT_DOUBLE_EQ(intercept, c.wantIntercept) << c.slope;
  }
}

TEST_F(WorkTables, ContourOrientationAndThePolygonBuffer) {
  ASSERT_EQ(AllocContourTables(), 1);
  ASSERT_EQ(AllocPolygonBuffers(), 1);
  // A counter-clockwise square, then three collinear points.
  const double ring[7][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 1}, {2, 2}};
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(GrowContourPoints(gContourPointLast, 1), 1);
    gContourPoints[++gContourPointLast] = {ring[i][0], ring[i][1], 0};
    ASSERT_EQ(GrowContourNodes(gContourNodeLast, 1), 1);
    // Nodes 0 to 3 form the square and 4 to 6 the straight run: node 3 links to 2 and 0, node 4 to
    // 6 and 5. Point indices are one higher than node indices.
    int first = i < 4 ? 0 : 4, n = i < 4 ? 4 : 3;
    gContourNodes[++gContourNodeLast] = {0, i + 1, first + (i - first + n - 1) % n, first + (i - first + 1) % n, -1,
                                         -1, -1};
  }
  // Counter-clockwise gives -1, and a ring that encloses no area gives 0.
  EXPECT_EQ(ContourOrientation(0), -1);
  EXPECT_EQ(ContourOrientation(4), 0);
  // A ring left open (its last node leads nowhere) closes back to its first node.
  const std::int32_t lastNext = gContourNodes[3].next;
  gContourNodes[3].next = -1;
  EXPECT_EQ(ContourOrientation(0), -1);
  gContourNodes[3].next = lastNext;
  // Point 3 becomes -3, so readers must use the magnitude; the third polygon vertex below still
  // has to come out with u = 2.
  gContourNodes[2].point = -gContourNodes[2].point;  // a node a walk has visited
  EXPECT_EQ(ContourOrientation(1), -1);
  ASSERT_EQ(LoadContourIntoPolygonBuffer(0), 1);
  // Four corners and the first one repeated make five vertices. The closing copy has edge 1 where
  // the start has 0.
  ASSERT_EQ(gPolygonVertexLast, 4);
  EXPECT_EQ(gPolygonVertices[0].edge, 0);
  EXPECT_EQ(gPolygonVertices[4].edge, 1);
  EXPECT_EQ(gPolygonVertices[4].u, 0);
  EXPECT_EQ(gPolygonVertices[2].u, 2);
  // With the buffers freed, loading has to allocate and fails. The limit stays on until TearDown
  // lifts it.
  win32::SetGlobalAllocLimitForTesting(1);
  FreePolygonBuffers();
  EXPECT_EQ(LoadContourIntoPolygonBuffer(0), 0);
}

// The angle is measured in a temporary plane of the window, which the views set.
class AngleAtPointTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    InstallHooks();
  }
};

TEST_F(AngleAtPointTest, AngleBetweenTheEdges) {
  struct Case {
    // The angle is measured at the middle point. Straight lines are expected as 3.14, not pi,
    // which differs by far more than the 1e-9 allowed.
    ModelPoint p1, p2, p3;
    double want;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 3.14},            // collinear
      {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 3.14},            // collinear in space
      {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, M_PI / 2},
      {{1, 0, 0}, {0, 0, 0}, {-1, 0.0000001, 5}, 0},      // checked below
      {{0, 0, 5}, {0, 0, 0}, {0, 3, 3}, M_PI / 4},
      {{2, 2, 2}, {1, 1, 1}, {1, 2, 1}, std::acos(1 / std::sqrt(3))},
  };
  std::int16_t code = window().activePlane;
  for (const Case& c : cases) {
    double angle = AngleAtPoint(kSlot, &c.p1, &c.p2, &c.p3);
    // A want of 0 marks the row that is checked for its range alone; the continue also skips the
    // check of the active plane.
    if (c.want == 0) {
      // Off the x axis by a little in y, far in z: the angle lies between 0 and pi.
      EXPECT_GT(angle, 0);
      EXPECT_LT(angle, M_PI);
      continue;
    }
    EXPECT_NEAR(angle, c.want, 1e-9);
    EXPECT_EQ(window().activePlane, code) << "the planes are put back";
  }
}

}  // namespace
