/*
 * Checks the polygon Boolean on the shared global contour tables against answers worked out
 * independently. Operand rings go into lists 0 and 1, an operation code (0 union, 1 intersection,
 * 2 difference) is run, and the outcome is read back from list 2. Fixed cases pin result codes,
 * loop and vertex counts, junction bookkeeping and error reports. Two seeded random tests then
 * compare areas and sampled points with a separate even-odd test and with counts of unit cells.
 * Because a run leaves its state in the tables, they are allocated afresh before another operation
 * in the same test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>

#include "contour_fixture.h"
#include "solids/contours.h"

namespace {

using PolygonBooleanTest = ContourTables;
using Cell = std::pair<int, int>;

// Counter-clockwise from (x0, y0) when x0 < x1 and y0 < y1. The edge from the last corner back to
// the first is implied, as in the other rings here.
Ring Square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Ring Reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}

// Seventeen significant digits bring a double back bit for bit, and the braces follow the ring
// initialisers, so a failing pair can be pasted into a fixed test. One point takes at most 52
// characters, which fits the buffer.
std::string Text(const std::vector<Ring>& rings) {
  std::string text = "{";
  char buffer[64];
  for (const Ring& r : rings) {
    text += "{";
    for (const auto& p : r) {
      std::snprintf(buffer, sizeof buffer, "{%.17g,%.17g},", p.first, p.second);
      text += buffer;
    }
    text += "},";
  }
  return text + "}";
}

// Twice the signed area of triangle abc, positive when c lies left of the line from a to b: (0,0),
// (1,0), (0,1) gives 1. Small whole coordinates make it exact, which is why callers may compare it
// with zero.
double Orient(const std::pair<double, double>& a, const std::pair<double, double>& b,
              const std::pair<double, double>& c) {
  return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

// Ends count as on the segment. The box test is needed because a zero orientation only puts p on
// the endless line through a and b.
bool OnSegment(const std::pair<double, double>& a, const std::pair<double, double>& b,
               const std::pair<double, double>& p) {
  return Orient(a, b, p) == 0 && std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
         std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
}

bool SegmentsTouch(const std::pair<double, double>& a, const std::pair<double, double>& b,
                   const std::pair<double, double>& c, const std::pair<double, double>& d) {
  double o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  // A proper crossing has the ends of each segment strictly on opposite sides of the other. Every
  // other contact, a collinear overlap included, puts an end of one segment on the other, which
  // the next line catches.
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

// Exact on the grid coordinates of the snapped rings.
bool Simple(const Ring& r) {
  std::size_t n = r.size();
  if (n < 3) return false;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (r[i] == r[j]) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto &a = r[i], &b = r[(i + 1) % n], &c = r[(i + 2) % n];
    // Turning back along the same line folds the ring onto itself.
    if (Orient(a, b, c) == 0 &&
        (a.first - b.first) * (c.first - b.first) + (a.second - b.second) * (c.second - b.second) > 0)
      return false;
    // Neighbouring edges always share a corner, so j starts two further on, and the pair of first
    // and last edge is left out because they meet at r[0]. Folding between neighbours is what the
    // test above covers.
    for (std::size_t j = i + 2; j < n; ++j)
      if (!(i == 0 && j == n - 1) && SegmentsTouch(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n])) return false;
  }
  return true;
}

// A star-shaped ring of 3 to 12 vertices, snapped to a unit grid when asked.
Ring RandomRing(std::mt19937& rng, bool snapped, bool clockwise) {
  std::uniform_int_distribution<int> count(3, 12);
  std::uniform_real_distribution<double> unit(0, 1);
  // Draws again until a ring passes the checks, so the number of random values used per ring
  // varies. A change to any check shifts all later trials of a seed.
  for (;;) {
    int n = count(rng);
    double cx = 3 + 1.5 * unit(rng), cy = 3 + 1.5 * unit(rng);
    std::vector<double> angles(n);
    for (double& a : angles) a = unit(rng) * 2 * M_PI;
    std::sort(angles.begin(), angles.end());
    // A gap of half a turn would let an edge pass the centre on the wrong side.
    double gap = angles.front() + 2 * M_PI - angles.back();
    // The gap starts as the one across the wrap from the last angle to the first; the loop widens
    // it to the largest between neighbours.
    for (int i = 1; i < n; ++i) gap = std::max(gap, angles[i] - angles[i - 1]);
    if (gap >= 0.9 * M_PI) continue;
    Ring r;
    for (double a : angles) {
      double radius = 0.8 + 2.7 * unit(rng);
      double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
      if (snapped) x = std::round(x), y = std::round(y);
      // Rounding can put neighbouring vertices on one grid point. Repeats in a row are dropped
      // here, and the loop below drops those that meet across the closing edge.
      if (r.empty() || r.back() != std::make_pair(x, y)) r.push_back({x, y});
    }
    while (r.size() > 1 && r.front() == r.back()) r.pop_back();
    // Rounding can fold a ring or make it cross itself, so snapped rings are checked in full. The
    // smallest triangle on the grid has area 0.5, so that limit turns away only flat rings.
    // Unsnapped rings keep their angular order round the centre and need just a floor on the area.
    if (snapped ? !Simple(r) || std::fabs(ContourTables::RingArea(r)) < 0.5
                : std::fabs(ContourTables::RingArea(r)) < 1e-3)
      continue;
    // A negative area means clockwise, so the ring is turned round only when its sense differs
    // from the one asked for: area -6 with clockwise false gives true != false, hence reversed.
    return (ContourTables::RingArea(r) < 0) != clockwise ? Reversed(r) : r;
  }
}

// kNear means the point is too close to an edge for a verdict, so callers skip it.
enum class Where { kOut, kIn, kNear };

// Even-odd membership; points near a boundary are not judged.
Where Locate(const std::vector<Ring>& rings, double x, double y) {
  bool inside = false;
  for (const Ring& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      auto [ax, ay] = r[i];
      auto [bx, by] = r[(i + 1) % r.size()];
      double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
      // Parameter of the edge's point nearest to (x, y), clamped to the ends. An edge of zero
      // length uses its start instead of dividing by zero.
      double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0;
      if (std::hypot(ax + t * dx - x, ay + t * dy - y) < 1e-4) return Where::kNear;
      // An end level with the point counts as below it, so a ray through a vertex is counted
      // consistently, and horizontal edges drop out before the division by by - ay. The flag is
      // toggled across all rings, so a ring inside another acts as a hole.
      if ((ay > y) != (by > y) && x < ax + (bx - ax) * (y - ay) / (by - ay)) inside = !inside;
    }
  }
  return inside ? Where::kIn : Where::kOut;
}

// Copies the loops of list 2 out of the tables, so it must run before they are allocated again. A
// result code of -1 means there is no result and gives no rings.
std::vector<Ring> ResultRings() {
  std::vector<Ring> rings;
  if (gContourLists[2].code == -1) return rings;
  // The counter k stops the walk after as many steps as there are loops, so a next chain that
  // closes on itself cannot hang the test.
  for (std::int32_t l = gContourLists[2].firstLoop, k = 0; l >= 0 && k <= gContourLoopLast;
       l = gContourLoops[l].next, ++k) {
    Ring r;
    std::int32_t n = gContourLoops[l].firstNode;
    for (std::int32_t i = 0; i < gContourLoops[l].nodeCount; ++i, n = gContourNodes[n].next) {
      // The point index of a result node may carry a minus sign; the magnitude is the index.
      const ContourPoint& p = gContourPoints[std::abs(gContourNodes[n].point)];
      r.push_back({p.u, p.v});
    }
    rings.push_back(r);
  }
  return rings;
}

// The expected membership for an operation code; the difference is the first operand less the
// second.
bool Wanted(std::int32_t operation, bool inA, bool inB) {
  return operation == 0 ? inA || inB : operation == 1 ? inA && inB : inA && !inB;
}

// The boundary of a set of unit cells as rings with the cells on their left.
// Where the region touches itself the rings pass a point twice or meet other
// rings there; straight vertices are kept at random.
std::vector<Ring> CellRings(const std::set<Cell>& cells, std::mt19937& rng) {
  // Directed boundary edges, filed under their start corner. A side is added only where no
  // neighbouring cell shares it, and each cell is run counter-clockwise, which keeps the cells on
  // the left. A corner where two cells touch only diagonally has two edges leaving it.
  std::map<Cell, std::vector<Cell>> out;
  for (auto [x, y] : cells) {
    auto has = [&](int a, int b) { return cells.count({a, b}) > 0; };
    if (!has(x, y - 1)) out[{x, y}].push_back({x + 1, y});
    if (!has(x + 1, y)) out[{x + 1, y}].push_back({x + 1, y + 1});
    if (!has(x, y + 1)) out[{x + 1, y + 1}].push_back({x, y + 1});
    if (!has(x - 1, y)) out[{x, y + 1}].push_back({x, y});
  }
  std::vector<Ring> rings;
  std::uniform_int_distribution<int> coin(0, 2);
  for (;;) {
    auto it = std::find_if(out.begin(), out.end(), [](const auto& kv) { return !kv.second.empty(); });
    if (it == out.end()) break;
    Cell start = it->first, p = start;
    std::vector<Cell> corners;
    for (;;) {
      std::vector<Cell>& next = out[p];
      // There is always an edge to take: as many edges enter a corner as leave it, so a walk can
      // run out only at its start. The random pick decides how rings pass through a touching
      // corner.
      std::size_t k = std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(rng);
      Cell q = next[k];
      next.erase(next.begin() + static_cast<std::ptrdiff_t>(k));
      corners.push_back(p);
      p = q;
      // Back at the start with edges still unused there, the ring closes one time in three and
      // otherwise goes on, passing its start again.
      if (p == start && (out[p].empty() || coin(rng) == 0)) break;
    }
    Ring r;
    std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
      Cell a = corners[(i + n - 1) % n], b = corners[i], c = corners[(i + 1) % n];
      // Neighbours are taken from the full list of corners, not from those kept so far. Only
      // corners in line with both neighbours can be dropped, so the shape and its area never
      // change.
      bool straight = (b.first - a.first) * (c.second - b.second) == (b.second - a.second) * (c.first - b.first);
      if (!straight || coin(rng) == 0) r.push_back({double(b.first), double(b.second)});
    }
    rings.push_back(r);
  }
  return rings;
}

// Two squares of area 4 share one unit cell, so the areas are 4 + 4 - 1 = 7, 1 and 4 - 1 = 3. Code
// 0 goes with a result that has loops of its own, unlike the shared loop of identical contours.
TEST_F(PolygonBooleanTest, OverlappingSquares) {
  struct Case {
    std::int32_t operation;
    double area;
    std::int32_t vertices;
  } cases[] = {{0, 7, 8}, {1, 1, 4}, {2, 3, 6}};
  for (bool clockwise : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "operation " << c.operation << (clockwise ? " clockwise" : ""));
      ASSERT_EQ(AllocContourTables(), 1);
      Ring a = Square(0, 0, 2, 2), b = Square(1, 1, 3, 3);
      if (clockwise) a = Reversed(a), b = Reversed(b);
      ASSERT_EQ(Run({a}, {b}, c.operation), 1);
      EXPECT_EQ(gContourLists[2].code, 0);
      Result r = ResultLoops();
      EXPECT_EQ(r.loops, 1);
      EXPECT_NEAR(std::fabs(r.area), c.area, 1e-9);
      EXPECT_TRUE(r.closed);
      EXPECT_EQ(gContourLoops[gContourLists[2].firstLoop].nodeCount, c.vertices);
      EXPECT_EQ(r.area > 0, !clockwise) << "the result keeps the operands' turning sense";
    }
  }
}

TEST_F(PolygonBooleanTest, IdenticalContoursGiveTheSecondOperandOrNothing) {
  for (std::int32_t operation : {0, 1, 2}) {
    SCOPED_TRACE(operation);
    ASSERT_EQ(AllocContourTables(), 1);
    ASSERT_EQ(Run({Square(0, 0, 2, 2)}, {Square(0, 0, 2, 2)}, operation), 1);
    if (operation == 2) {
      EXPECT_EQ(gContourLists[2].code, -1);
      EXPECT_EQ(gContourLists[2].firstLoop, -1);
    } else {
      EXPECT_EQ(gContourLists[2].code, 2);
      // The result shares the second operand's loop rather than holding a copy, and the loop's
      // listId now names list 2.
      EXPECT_EQ(gContourLists[2].firstLoop, gContourLists[1].firstLoop);
      EXPECT_EQ(gContourLoops[gContourLists[2].firstLoop].listId, 2);
    }
  }
  // The same corners joined in another order are not the same contour.
  ASSERT_EQ(AllocContourTables(), 1);
  // Both rings are the diamond of area 18 with one triangle of 4.5 cut out at the centre, the
  // first at lower left, the second at lower right. The intersection lacks both: 18 - 9 = 9.
  Ring arrow = {{3, 6}, {0, 3}, {3, 3}, {3, 0}, {6, 3}};
  Ring other = {{6, 3}, {3, 6}, {0, 3}, {3, 0}, {3, 3}};
  ASSERT_EQ(Run({arrow}, {other}, 1), 1);
  EXPECT_EQ(gContourLists[2].code, 0);
  EXPECT_NEAR(std::fabs(ResultLoops().area), 9, 1e-9);
}

TEST_F(PolygonBooleanTest, SquaresSharingAnEdge) {
  ASSERT_EQ(Run({Square(0, 0, 1, 1)}, {Square(1, 0, 2, 1)}, 0), 1);
  Result u = ResultLoops();
  EXPECT_EQ(u.loops, 1);
  EXPECT_NEAR(std::fabs(u.area), 2, 1e-9);
  ASSERT_EQ(AllocContourTables(), 1);
  // Contact along an edge encloses no area, so the intersection is empty, not a flat loop.
  ASSERT_EQ(Run({Square(0, 0, 1, 1)}, {Square(1, 0, 2, 1)}, 1), 1);
  EXPECT_EQ(ResultLoops().loops, 0);
  EXPECT_EQ(gContourLists[2].code, -1);
}

TEST_F(PolygonBooleanTest, FigureEightIsCutIntoTwoRings) {
  // The ring passes (1,1) twice and encloses two unit squares that touch there.
  Ring eight = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise);
    ASSERT_EQ(AllocContourTables(), 1);
    Ring a = clockwise ? Reversed(eight) : eight;
    Ring b = Square(5, 5, 6, 6);
    ASSERT_EQ(Run({a}, {clockwise ? Reversed(b) : b}, 0), 1);
    std::int32_t rings = 0;
    // The operand's own list is examined: the run replaces the eight-node loop by two loops of
    // four nodes. With the distant square the union then has three loops and area 3.
    for (std::int32_t l = gContourLists[0].firstLoop; l >= 0; l = gContourLoops[l].next) {
      EXPECT_EQ(gContourLoops[l].nodeCount, 4);
      ++rings;
    }
    EXPECT_EQ(rings, 2);
    Result r = ResultLoops();
    EXPECT_EQ(r.loops, 3);
    EXPECT_NEAR(std::fabs(r.area), 3, 1e-9);
  }
}

// A merge of junctions of both operands moves the later junctions down one
// place; their members must follow.
TEST_F(PolygonBooleanTest, MergedJunctionsKeepTheirMembers) {
  // Each operand has two touching corners: (1,1) and (6,1) in the first, (1,1) and (11,1) in the
  // second. The shared one merges, leaving three junctions, the last at index 2. Four squares meet
  // at (1,1) with two edges each, hence eight entries, the last at index 7.
  Load(0, {Square(0, 0, 1, 1), Square(1, 1, 2, 2), Square(5, 0, 6, 1), Square(6, 1, 7, 2)});
  Load(1, {Square(1, 0, 2, 1), Square(0, 1, 1, 2), Square(10, 0, 11, 1), Square(11, 1, 12, 2)});
  ASSERT_EQ(FindJunctions(0, 1), 1);
  ASSERT_EQ(gJunctionLast, 2);
  EXPECT_EQ(gJunctions[0].operand, 3);
  EXPECT_EQ(gJunctions[0].lastEntry, 7);
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
    const ContourNode& n = gContourNodes[i];
    const ContourPoint& p = gContourPoints[n.point];
    // A junction needs two corners of the same operand, so a point such as (1,0), where one square
    // of each meets, stays at -1. The corners at (11,1) must name junction 2, their place after
    // the merge.
    std::int32_t want = p.u == 1 && p.v == 1 ? 0 : p.u == 6 && p.v == 1 ? 1 : p.u == 11 && p.v == 1 ? 2 : -1;
    EXPECT_EQ(n.partner, want) << "node " << i;
    if (want == 0) {
      EXPECT_EQ(n.state, kContactJunction);
    }
  }
  // The search was called directly rather than through the Boolean, so the test releases the
  // entries itself.
  FreeJunctionEntries();
}

TEST_F(PolygonBooleanTest, JunctionLimitsStopTheOperation) {
  // 22 squares corner to corner: a 21st junction.
  std::vector<Ring> chain;
  for (int i = 0; i < 22; ++i) chain.push_back(Square(i, i, i + 1, i + 1));
  ASSERT_EQ(Run(chain, {Square(50, 50, 51, 51)}, 0), 0);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 132);
  EXPECT_EQ(RecordedErrors()[0].index, 30);
  EXPECT_EQ(gJunctionLast, -1) << "the junction blocks are freed";
  // Eleven wedges meeting at one point: 22 entries at one junction.
  RecordedErrors().clear();
  ASSERT_EQ(AllocContourTables(), 1);
  std::vector<Ring> fan;
  for (int k = 0; k < 11; ++k) {
    // Each wedge spans half of its eleventh of a turn, so no two wedges share an edge and all 22
    // edges at the origin are distinct.
    double a = 2 * M_PI * k / 11, b = a + M_PI / 11;
    fan.push_back({{0, 0}, {10 * std::cos(a), 10 * std::sin(a)}, {10 * std::cos(b), 10 * std::sin(b)}});
  }
  ASSERT_EQ(Run(fan, {Square(50, 50, 51, 51)}, 0), 0);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].index, 31);
}

// Edges that cross at a grazing angle, their slopes closer than a millionth:
// the crossing must still be found, or the sides on either side of it agree
// and the result takes the wrong part of the edge.
TEST_F(PolygonBooleanTest, EdgesCrossingAtAGrazingAngle) {
  // Slopes of 1e-6 and 1.5e-6: b's top edge enters a through its bottom edge at
  // (5, 5e-6) and leaves through its right edge at (10, 1.25e-5).
  const Ring a = {{0, 0}, {10, 1e-5}, {10, 10}, {0, 10}};
  const Ring b = {{-1, -5}, {11, -5}, {11, 1.4e-5}, {-1, -4e-6}};
  const double areaA = std::fabs(RingArea(a)), areaB = std::fabs(RingArea(b));
  // The part of a below b's top edge is a triangle: 5 along u, from the crossing at 5 to the right
  // edge at 10, and 1.25e-5 - 1e-5 = 2.5e-6 high there. That makes 6.25e-6, far above the 1e-12
  // tolerance, so losing it fails the test.
  const double sliver = 0.5 * 5 * 2.5e-6;
  const double want[3] = {areaA + areaB - sliver, sliver, areaA - sliver};
  for (bool clockwise : {false, true}) {
    for (std::int32_t operation : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "operation " << operation << (clockwise ? " clockwise" : ""));
      ASSERT_EQ(AllocContourTables(), 1);
      ASSERT_EQ(Run({clockwise ? Reversed(a) : a}, {clockwise ? Reversed(b) : b}, operation), 1);
      Result r = ResultLoops();
      EXPECT_TRUE(r.closed);
      EXPECT_NEAR(std::fabs(r.area), want[operation], 1e-12);
    }
  }
}

// A ring of the second operand lying whole on the first's boundary keeps the
// sides it was given: the difference does not fail for want of a side to
// start from.
TEST_F(PolygonBooleanTest, RingOnTheOtherBoundaryKeepsItsSides) {
  const std::vector<Ring> a = {Square(0, 4, 2, 5), {{2, 2}, {3, 2}, {3, 0}, {4, 0}, {4, 2}, {4, 3}, {2, 3}}};
  const std::vector<Ring> b = {Square(0, 1, 1, 2), Square(0, 4, 2, 5), Square(2, 2, 3, 3), Square(4, 2, 5, 3),
                               Square(4, 4, 5, 5)};
  // Each operand covers 6. They share the whole 2 by 1 rectangle at (0,4) and the unit square at
  // (2,2), together 3, so the union is 6 + 6 - 3 = 9 and the difference 6 - 3 = 3.
  const double want[3] = {9, 3, 3};
  for (std::int32_t operation : {0, 1, 2}) {
    SCOPED_TRACE(operation);
    ASSERT_EQ(AllocContourTables(), 1);
    ASSERT_EQ(Run(a, b, operation), 1);
    Result r = ResultLoops();
    EXPECT_TRUE(r.closed);
    EXPECT_NEAR(std::fabs(r.area), want[operation], 1e-9);
  }
}

TEST_F(PolygonBooleanTest, SaveFlagKeepsTheClassifiedNodes) {
  ASSERT_EQ(AllocSavedContourNodes(), 1);
  Load(0, {Square(0, 0, 2, 2)});
  Load(1, {Square(1, 1, 3, 3)});
  // The last argument asks for a copy of the nodes, whose tables must be allocated beforehand. The
  // copy must match the node table in length, and every saved node must be marked outside or
  // inside.
  ASSERT_EQ(PolygonBoolean(0, 1, 1, 1, 1), 1);
  ASSERT_EQ(gSavedContourNodeLast, gContourNodeLast);
  EXPECT_GE(gSavedContourLoopLast, 1);
  for (std::int32_t i = 0; i <= gSavedContourNodeLast; ++i) {
    EXPECT_GT(gSavedContourNodes[i].point, 0);
    EXPECT_TRUE(gSavedContourNodes[i].side == kSideOutside || gSavedContourNodes[i].side == kSideInside);
  }
}

TEST_F(PolygonBooleanTest, PointInPolygonBuffer) {
  gPolygonVertexLast = -1;
  EXPECT_EQ(PointInPolygonBuffer(0, 0), 0) << "an empty buffer";
  auto load = [](const Ring& r) {
    gPolygonVertexLast = -1;
    // One step past the end writes the first vertex again, since the buffer holds a closed
    // outline. The third field is 0 on the opening vertex and 1 on those after it.
    for (std::size_t i = 0; i <= r.size(); ++i) {
      ASSERT_EQ(GrowPolygonVertexBuffer(gPolygonVertexLast, 1), 1);
      const auto& p = r[i % r.size()];
      gPolygonVertices[++gPolygonVertexLast] = {p.first, p.second, i == 0 ? 0 : 1};
    }
  };
  // Level with a peak: the +u half-line counts one edge, the +v half-line none.
  load({{1, 0}, {2, 1}, {3, 0}, {3, -1}, {1, -1}});
  EXPECT_EQ(PointInPolygonBuffer(0, 1), 0);
  EXPECT_EQ(PointInPolygonBuffer(2, -0.5), 1);
  // Inside, level with a notch: the half-lines disagree and the rays decide.
  load({{0, 0}, {4, 0}, {4, 2}, {3, 2}, {2, 1}, {1, 2}, {0, 2}});
  EXPECT_EQ(PointInPolygonBuffer(0.5, 1), 1);
  EXPECT_EQ(PointInPolygonBuffer(5, 1), 0);
}

// |A u B| + |A n B| = |A| + |B| and |A - B| = |A| - |A n B|, and every point
// away from the boundaries lies in the result exactly when the operation says
// so; half of the pairs lie on a unit grid, where vertices and edges meet.
TEST_F(PolygonBooleanTest, RandomSimplePolygons) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> spot(0, 8);
  int failures = 0;
  for (int trial = 0; trial < 3000 && failures < 5; ++trial) {
    // Four trials cover the combinations: 0 plain, 1 snapped, 2 plain clockwise, 3 snapped
    // clockwise. Both operands always turn the same way.
    bool snapped = trial % 2 == 1, clockwise = trial / 2 % 2 == 1;
    Ring a = RandomRing(rng, snapped, clockwise), b = RandomRing(rng, snapped, clockwise);
    const std::vector<Ring> ringsA = {a}, ringsB = {b};
    double areaA = std::fabs(RingArea(a)), areaB = std::fabs(RingArea(b)), area[3] = {};
    std::string fault;
    for (std::int32_t operation = 0; operation < 3 && fault.empty(); ++operation) {
      ASSERT_EQ(AllocContourTables(), 1);
      if (Run({a}, {b}, operation) != 1) {
        fault = "operation " + std::to_string(operation) + " failed";
        break;
      }
      Result r = ResultLoops();
      if (!r.closed) fault = "operation " + std::to_string(operation) + " left an open loop";
      area[operation] = std::fabs(r.area);
      std::vector<Ring> result = ResultRings();
      for (int k = 0; k < 20 && fault.empty(); ++k) {
        double x = spot(rng), y = spot(rng);
        Where inA = Locate(ringsA, x, y), inB = Locate(ringsB, x, y), inR = Locate(result, x, y);
        // Near an edge, rounding could decide the verdict, so a point close to either operand or
        // to the result is passed over.
        if (inA == Where::kNear || inB == Where::kNear || inR == Where::kNear) continue;
        if (Wanted(operation, inA == Where::kIn, inB == Where::kIn) != (inR == Where::kIn))
          fault = "operation " + std::to_string(operation) + " misplaces (" + std::to_string(x) + ", " +
                  std::to_string(y) + ")";
      }
    }
    double scale = areaA + areaB;
    // The identities are tested only when all three operations succeeded; otherwise some areas
    // would still be zero and hide the first fault. The tolerance grows with the operands' areas.
    if (fault.empty() && std::fabs(area[0] + area[1] - areaA - areaB) > 1e-6 * scale) fault = "union identity";
    if (fault.empty() && std::fabs(area[2] - (areaA - area[1])) > 1e-6 * scale) fault = "difference identity";
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << "trial " << trial << ": " << fault << "\n" << Text({a}) << " " << Text({b});
    }
  }
}

// Regions of unit cells with holes, islands and rings that touch themselves
// and each other at corners: the areas are the cell counts.
TEST_F(PolygonBooleanTest, RandomRegionsWithTouchingRings) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> coordinate(0, 4), size(1, 12);
  int failures = 0;
  for (int trial = 0; trial < 1500 && failures < 5; ++trial) {
    std::set<Cell> cellsA, cellsB;
    // Repeated draws collapse in the set, so a region may have fewer cells than were drawn, but it
    // has at least one.
    for (int i = size(rng); i > 0; --i) cellsA.insert({coordinate(rng), coordinate(rng)});
    for (int i = size(rng); i > 0; --i) cellsB.insert({coordinate(rng), coordinate(rng)});
    std::vector<Ring> a = CellRings(cellsA, rng), b = CellRings(cellsB, rng);
    if (trial % 2) {
      for (Ring& r : a) r = Reversed(r);
      for (Ring& r : b) r = Reversed(r);
    }
    double want[3] = {};
    // Cells of the first region are sorted into shared and unshared, and the union adds the whole
    // second region to the unshared ones. With 5 and 4 cells, 2 of them shared, this gives 2, 3
    // and 3 + 4 = 7.
    for (const Cell& c : cellsA) want[cellsB.count(c) ? 1 : 2] += 1;
    want[0] = want[2] + static_cast<double>(cellsB.size());
    for (std::int32_t operation = 0; operation < 3; ++operation) {
      ASSERT_EQ(AllocContourTables(), 1);
      RecordedErrors().clear();
      std::int16_t done = Run(a, b, operation);
      Result r = ResultLoops();
      // The summed area is negative for clockwise operands, hence the inner fabs. Cell counts are
      // whole numbers, so a wrong cell is off by far more than the tolerance.
      if (done != 1 || !r.closed || std::fabs(std::fabs(r.area) - want[operation]) > 1e-9) {
        ++failures;
        ADD_FAILURE() << "trial " << trial << " operation " << operation << ": done " << done << " area " << r.area
                      << " want " << want[operation] << "\n"
                      << Text(a) << " " << Text(b);
        break;
      }
    }
  }
}

}  // namespace
