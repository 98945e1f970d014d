// Polygons loaded straight into the polygon tables, and the areas of the loops
// a polygon Boolean leaves there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "model/arrays.h"
#include "platform/win32/memory.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"
#include "tests/model/reported_errors.h"

using Ring = std::vector<std::pair<double, double>>;

// Polygon Boolean tests load their operands directly into the global contour tables, run the
// operation there and measure the loops it leaves. Run loads the first operand as list 0 and the
// second as list 1; ResultLoops then walks list 2 and sums the signed areas. The tables are shared
// globals, so they are allocated afresh before each test and freed after it. RingArea measures a
// ring outside the tables, for expected values.
class ContourTables : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAlertScript(true);
    ASSERT_EQ(AllocContourTables(), 1);
    ASSERT_EQ(AllocPolygonBuffers(), 1);
    gContourPlane = {1, 0, 1, 0, 0};  // w = 0
    RecordedErrors().clear();
    RecordedAlerts().clear();
    gInternalLimitFlag = 0;
  }

  void TearDown() override {
    SetAlertScript(false);
    // An allocation limit set by a test is lifted, so that it does not carry over into the next
    // one.
    win32::SetGlobalAllocLimitForTesting(0);
    FreeContourTables();
    FreePolygonBuffers();
    FreeSavedContourNodes();
  }

  // Appends the rings as the loops of list 0 or 1, each point a point of its own.
  static void Load(std::int32_t list, const std::vector<Ring>& rings) {
    // The first loop is taken to be the next free one; with no rings this is replaced by -1 at the
    // end.
    gContourLists[list] = {list, gContourLoopLast + 1};
    for (const Ring& ring : rings) {
      auto n = static_cast<std::int32_t>(ring.size());
      // Room is made before the last index moves on. A failed assertion leaves only Load, and Run
      // carries on after it.
      ASSERT_EQ(GrowContourLoops(gContourLoopLast, 1), 1);
      std::int32_t first = gContourNodeLast + 1;
      for (std::int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(GrowContourPoints(gContourPointLast, 1), 1);
        gContourPoints[++gContourPointLast] = {ring[i].first, ring[i].second, 0};
        ASSERT_EQ(GrowContourNodes(gContourNodeLast, 1), 1);
        std::int32_t k = ++gContourNodeLast;
        // The modulo closes the ring. With first 8 and n 4, node 8 links to 11 and 9, and node 11
        // to 10 and 8. The loop index is one ahead because the loop itself is added after its
        // nodes.
        gContourNodes[k] = {gContourLoopLast + 1, gContourPointLast, first + (i + n - 1) % n, first + (i + 1) % n,
                            -1, -1, -1};
      }
      std::int32_t loop = ++gContourLoopLast;
      // Each loop points to the one after it; the last is set to -1 once all rings are in.
      gContourLoops[loop] = {list, first, n, 3, loop + 1};
    }
    if (!rings.empty())
      gContourLoops[gContourLoopLast].next = -1;
    else
      gContourLists[list].firstLoop = -1;
  }

  // Runs the operation as the surface Boolean does: the second operand reversed for a difference.
  static std::int16_t Run(const std::vector<Ring>& a, const std::vector<Ring>& b, std::int32_t operation) {
    std::vector<Ring> second = b;
    if (operation == 2)
      for (Ring& r : second) std::reverse(r.begin(), r.end());
    Load(0, a);
    Load(1, second);
    return PolygonBoolean(0, 1, operation, operation == 2 ? 0 : operation, 0);
  }

  // Signed area of one result loop (absolute point indices), and whether its ring closes.
  static double LoopArea(std::int32_t loop, bool* closed) {
    // The cross products of neighbouring points are summed along the next links, nodeCount times.
    // The ring closes when that many steps lead back to the first node.
    double s = 0;
    std::int32_t first = gContourLoops[loop].firstNode, n = first;
    for (std::int32_t k = 0; k < gContourLoops[loop].nodeCount; ++k) {
      std::int32_t m = gContourNodes[n].next;
      const ContourPoint& p = gContourPoints[std::abs(gContourNodes[n].point)];
      const ContourPoint& q = gContourPoints[std::abs(gContourNodes[m].point)];
      s += p.u * q.v - q.u * p.v;
      n = m;
    }
    if (closed) *closed = n == first;
    return s / 2;
  }

  struct Result {
    int loops = 0;
    double area = 0;  // signed sum
    bool closed = true;
  };

  static Result ResultLoops() {
    Result r;
    // A code of -1 means there is no result list, which gives no loops, area 0 and closed still
    // true.
    if (gContourLists[2].code == -1) return r;
    std::int32_t l = gContourLists[2].firstLoop;
    // The guard ends the walk even if the next links run in a circle.
    for (int guard = 0; l >= 0 && guard <= gContourLoopLast; ++guard) {
      bool closed = false;
      r.area += LoopArea(l, &closed);
      r.closed = r.closed && closed;
      ++r.loops;
      l = gContourLoops[l].next;
    }
    return r;
  }

 public:
  // Counterclockwise rings are positive: (0,0), (2,0), (2,1), (0,1) sums to 4 and gives 2, and the
  // reverse order gives -2. An empty ring gives 0.
  static double RingArea(const Ring& r) {
    double s = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      const auto& p = r[i];
      const auto& q = r[(i + 1) % r.size()];
      s += p.first * q.second - q.first * p.second;
    }
    return s / 2;
  }
};
