// 2-D point chains, loop classification, monotone splitting and
// triangulation of parameter-space regions.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "harness.h"
#include "kernel/base.h"
#include "kernel/geometry/seg2d.h"

namespace {

class Loops2DTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        LwInitSegments2D();
    }
    void TearDown() override {
        LwTermSegments2D();
        KernelTest::TearDown();
    }
};

struct Pt {
    double u, v;
};

// Builds a loop of the given points in front of `list`; each point's data
// is its index + 1 unless `data` is given.
segment_loop_2d* MakeLoop(const std::vector<Pt>& points, int32_t flags,
                          segment_loop_2d* list = nullptr, std::vector<Pt>* data = nullptr) {
    LwBeginSegmentLoop();
    for (size_t i = 0; i < points.size(); i++) {
        float uv[2] = {static_cast<float>(points[i].u), static_cast<float>(points[i].v)};
        void* d = data ? static_cast<void*>(&(*data)[i]) : reinterpret_cast<void*>(i + 1);
        LwNewSegment(uv, d);
    }
    return LwEndSegmentLoop(flags, list);
}

std::vector<Pt> Points(const segment_loop_2d* loop) {
    std::vector<Pt> out;
    const segment_2d* s = loop->first;
    do {
        out.push_back({s->u, s->v});
        s = s->next;
    } while (s && s != loop->first);
    return out;
}

double SignedArea(const std::vector<Pt>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const Pt& q = p[i];
        const Pt& r = p[(i + 1) % p.size()];
        a += q.u * r.v - r.u * q.v;
    }
    return a / 2;
}

// Triangles collected by the triangulation callback; data points at Pt.
struct Triangles {
    static std::vector<std::array<const Pt*, 3>>& Get() {
        static std::vector<std::array<const Pt*, 3>> t;
        return t;
    }
    static void Out(void* a, void* b, void* c) {
        Get().push_back(
            {static_cast<const Pt*>(a), static_cast<const Pt*>(b), static_cast<const Pt*>(c)});
    }
    static double Area(const std::array<const Pt*, 3>& t) {
        return ((t[1]->u - t[0]->u) * (t[2]->v - t[0]->v) -
                (t[2]->u - t[0]->u) * (t[1]->v - t[0]->v)) /
               2;
    }
};

std::deque<Pt>& Made() {
    static std::deque<Pt> made;
    return made;
}

void* Interpolate(segment_2d* a, segment_2d* b, double t, int) {
    Made().push_back({a->u + t * (b->u - a->u), a->v + t * (b->v - a->v)});
    return &Made().back();
}

const std::vector<Pt> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST_F(Loops2DTest, PointListMergesEqualPointsAndClosesLoops) {
    LwBeginSegmentList();
    float a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {1, 1}, d[2] = {0, 0.000001f};
    segment_2d* first = LwAddSegment(a, nullptr);
    LwAddSegment(b, nullptr);
    LwAddSegment(c, nullptr);
    EXPECT_EQ(LwAddSegment(d, nullptr), first);
    EXPECT_EQ(LwSegmentListCount(), 3);
    segment_loop_2d* loop = LwEndSegmentLoop(1, nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(LwCountLoopSegments(loop), 3);
    EXPECT_EQ(loop->last->next, loop->first);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // With LwNewSegment the repeated start is dropped at the close, unless
    // the loop is an open piece.
    std::vector<Pt> pts = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    loop = MakeLoop(pts, 1);
    EXPECT_EQ(LwCountLoopSegments(loop), 3);
    EXPECT_EQ(loop->last->next, loop->first);
    LwFreeSegmentLoops(&loop, 1, nullptr);
    loop = MakeLoop(pts, 0x20);
    EXPECT_EQ(LwCountLoopSegments(loop), 3);  // four points, three segments
    EXPECT_EQ(loop->last->next, nullptr);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // Single points and an empty list.
    loop = MakeLoop({{0.5, 0.5}}, 1);
    EXPECT_EQ(loop->flags, 0x100);
    LwFreeSegmentLoops(&loop, 1, nullptr);
    loop = MakeLoop({{0.5, 0.5}}, 0x101);
    EXPECT_EQ(loop->flags, 0x101);
    LwFreeSegmentLoops(&loop, 1, nullptr);
    segment_loop_2d* marker = reinterpret_cast<segment_loop_2d*>(0x10);
    LwBeginSegmentLoop();
    EXPECT_EQ(LwEndSegmentLoop(1, marker), marker);
}

TEST_F(Loops2DTest, ReversedListsAndLongListsAndGaps) {
    LwBeginSegmentLoop();
    LwToggleSegmentOrder();
    for (const Pt& p : kSquare) {
        float uv[2] = {static_cast<float>(p.u), static_cast<float>(p.v)};
        LwNewSegment(uv, nullptr);
    }
    segment_loop_2d* loop = LwEndSegmentLoop(1, nullptr);
    std::vector<Pt> got = Points(loop);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].u, 0);  // A, D, C, B
    EXPECT_EQ(got[1].v, 1);
    EXPECT_EQ(got[1].u, 0);
    EXPECT_EQ(got[2].u, 1);
    EXPECT_EQ(got[2].v, 1);
    EXPECT_EQ(got[3].v, 0);
    EXPECT_LT(SignedArea(got), 0);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // 300 points: the array grows and is shrunk back at the close.
    LwBeginSegmentLoop();
    for (int i = 0; i < 300; i++) {
        float uv[2] = {static_cast<float>(i), static_cast<float>(i % 7)};
        LwNewSegment(uv, nullptr);
    }
    loop = LwEndSegmentLoop(0x20, nullptr);
    EXPECT_EQ(LwCountLoopSegments(loop), 299);
    LwFreeSegmentLoops(&loop, 1, nullptr);
    // Back to 256 entries: the next list holds 256 points without memory,
    // and its 257th needs the array to grow again.
    h.fail_after = 0;
    LwBeginSegmentLoop();
    int added = 0;
    for (int i = 0; i < 257; i++) {
        float uv[2] = {static_cast<float>(i), 0.5f};
        added += LwNewSegment(uv, nullptr) != nullptr;
    }
    h.fail_after = -1;
    EXPECT_EQ(added, 256);
    loop = LwEndSegmentLoop(0x20, nullptr);
    EXPECT_EQ(LwCountLoopSegments(loop), 255);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // A numbered list with a gap gives nothing and keeps nothing.
    LwBeginSegmentLoop();
    float uv[2] = {0, 0};
    LwAddNumberedSegment(uv, nullptr, 0);
    LwAddNumberedSegment(uv, nullptr, 2);
    EXPECT_EQ(LwEndSegmentLoop(1, nullptr), nullptr);
}

TEST_F(Loops2DTest, JoinOpenPiecesAndBound) {
    segment_loop_2d* list = MakeLoop({{0, 0}, {1, 0}, {1, 1}}, 0x20);
    list = MakeLoop({{1, 1}, {0, 1}, {0, 0}}, 0x20, list);
    LwJoinOpenLoops(&list, nullptr);
    ASSERT_EQ(LwCountSegmentLoops(list), 1);
    EXPECT_EQ(list->flags, 129);
    EXPECT_EQ(LwCountLoopSegments(list), 4);
    EXPECT_EQ(list->last->next, list->first);
    LiBound2D b;
    LwSegmentLoopsBound(list, &b);
    EXPECT_EQ(b.umin, 0);
    EXPECT_EQ(b.umax, 1);
    EXPECT_EQ(b.vmax, 1);
    LwFreeSegmentLoops(&list, 1, nullptr);
    LwSegmentLoopsBound(nullptr, &b);
    EXPECT_EQ(b.umin, 1);
    EXPECT_EQ(b.umax, 0);
    EXPECT_EQ(b.vmin, 1);
    EXPECT_EQ(b.vmax, 0);
}

TEST_F(Loops2DTest, PointInLoopAndOrientation) {
    segment_loop_2d* loop = MakeLoop(kSquare, 129);
    struct Case {
        double u, v;
        int in, where;
    } cases[] = {{0.5, 0.5, 1, 0}, {0, 0.5, 0, 1}, {0.5, 0, 1, 1}, {2, 0.5, 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(LwPointInLoop(c.u, c.v, loop), c.in) << c.u << "," << c.v;
        EXPECT_EQ(LwClassifyPointInLoop(c.u, c.v, loop), c.where) << c.u << "," << c.v;
    }
    EXPECT_EQ(LwOrientLoop(loop), 11);
    EXPECT_EQ(loop->flags, 11);
    std::vector<Pt> cw(kSquare.rbegin(), kSquare.rend());
    segment_loop_2d* hole = MakeLoop(cw, 129);
    EXPECT_EQ(LwOrientLoop(hole), 17);
    LwFreeSegmentLoops(&loop, 1, nullptr);
    LwFreeSegmentLoops(&hole, 1, nullptr);

    // A two-point closed loop is degenerate.
    loop = MakeLoop({{0, 0}, {1, 0}}, 129);
    LwOrientLoop(loop);
    EXPECT_EQ(loop->flags, (129 & 0x803) | 0x204);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    LwSetClassifyTolerances(0, 0, 0);
    double p, c, a;
    LwGetClassifyTolerances(&p, &c, &a);
    EXPECT_FLOAT_EQ(p, 1e-6f);
    EXPECT_FLOAT_EQ(a, 1e-6f);
    LwSetClassifyTolerances(1e-5, 1e-5, 0.0005);
}

TEST_F(Loops2DTest, AnOrientationCopyCutShortForMemoryDecidesNothing) {
    // A counter-clockwise U whose first three points turn clockwise, with a spike out
    // of its right side (so that it is oriented on a cleaned copy).
    const std::vector<Pt> u = {{2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 1.5}, {4, 1.5}, {3, 1.5000001}, {3, 3}};
    segment_loop_2d* loop = MakeLoop(u, 129);
    EXPECT_EQ(LwOrientLoop(loop), 11);
    LwFreeSegmentLoops(&loop, 1, nullptr);
    loop = MakeLoop(u, 129);
    // A loop record free for the copy; of the points, three, then a new block of them
    // is needed and refused.
    segment_loop_2d* spare = LwMakeSegmentLoop2D(0, nullptr, nullptr);
    LwFreeSegmentLoop2D(spare);
    std::vector<segment_2d*> taken;
    const float uv[2] = {0, 0};
    const long before = h.allocations;
    while (h.allocations == before && taken.size() < 100000) taken.push_back(LwMakeSegment2D(uv, nullptr, nullptr));
    const int perBlock = kLwBlockPayload / static_cast<int>((sizeof(segment_2d) + 7) & ~size_t{7});
    for (int i = 1; i < perBlock; i++) taken.push_back(LwMakeSegment2D(uv, nullptr, nullptr));
    for (int i = 0; i < 3; i++) {
        LwFreeSegment2D(&taken.back(), nullptr);
        taken.pop_back();
    }
    LwClearTilingRefused();
    h.fail_after = 0;
    h.fail_count = 1;
    const int kind = LwOrientLoop(loop);
    h.fail_after = h.fail_count = -1;
    EXPECT_EQ(h.refusals, 1);
    EXPECT_EQ(kind, 0) << "no kind from the first three points";
    EXPECT_EQ(LwTilingRefused(), 1);
    for (segment_2d*& s : taken) LwFreeSegment2D(&s, nullptr);
    LwClearTilingRefused();
    EXPECT_EQ(LwOrientLoop(loop), 11);
    LwFreeSegmentLoops(&loop, 1, nullptr);
}

TEST_F(Loops2DTest, SpikesAndSelfTouchingLoopsAreCleaned) {
    // A square with a spike out of its top edge and straight back.
    segment_loop_2d* loop =
        MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.5, 2}, {0.5, 1.0000001}, {0, 1}}, 129);
    int count = 0;
    double sum = 0;
    EXPECT_EQ(LwCleanLoop(loop, nullptr, nullptr, &count, &sum), 1);
    // The tip goes, then the point equal to its base; the straight vertex
    // left on the top edge stays.
    EXPECT_EQ(count, 5);
    EXPECT_NEAR(sum, 3 * M_PI, 1e-4);
    EXPECT_EQ(LwCountLoopSegments(loop), 5);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // Orientation is still decided with the spike in place (on a copy).
    loop = MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.5, 2}, {0.5, 1.0000001}, {0, 1}}, 129);
    EXPECT_EQ(LwOrientLoop(loop), 11);
    EXPECT_TRUE(loop->flags & LW_LOOP_CLEANED);
    EXPECT_EQ(LwCountLoopSegments(loop), 7);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // A loop that touches itself: a square whose top edge runs out to a
    // point and back along the same line in callback mode.
    loop = MakeLoop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {1, 1}, {0, 1}}, 129);
    EXPECT_EQ(LwCleanLoop(
                  loop, [](segment_2d*, segment_loop_2d*) { return 0; }, nullptr, nullptr, nullptr),
              1);
    std::vector<Pt> got = Points(loop);
    EXPECT_EQ(got.size(), 5u);
    EXPECT_NEAR(SignedArea(got), 2, 1e-6);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // A veto keeps the spike.
    loop = MakeLoop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {1.0000001, 1}, {0, 1}}, 129);
    EXPECT_EQ(LwCleanLoop(
                  loop, [](segment_2d*, segment_loop_2d*) { return 1; }, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(LwCountLoopSegments(loop), 7);
    LwFreeSegmentLoops(&loop, 1, nullptr);
}

TEST_F(Loops2DTest, SquareWithHoleClassifiesAndTriangulates) {
    std::vector<Pt> outer = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    std::vector<Pt> hole = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    // Hand the hole the "wrong" winding: the nesting decides.
    std::vector<Pt> hole_ccw(hole.rbegin(), hole.rend());
    for (const auto* h : {&hole, &hole_ccw}) {
        std::vector<Pt> od = outer, hd = *h;
        segment_loop_2d* list = MakeLoop(hd, 129, nullptr, &hd);
        list = MakeLoop(od, 129, list, &od);  // outer first
        int inverted = -1;
        EXPECT_EQ(LwClassifyLoops(list, &inverted), 1);
        EXPECT_EQ(inverted, 0);
        EXPECT_EQ(list->flags, 11);
        EXPECT_EQ(list->next->flags & 0x18, 0x10);
        EXPECT_EQ(LwLoopNesting(list->next, list), 1);
        if (h == &hole_ccw) {
            LwFreeSegmentLoops(&list, 1, nullptr);
            continue;
        }
        Triangles::Get().clear();
        list = LwSplitMonotone(list, 1, 0, nullptr);
        LwTriangulateMonotone(list, 1, nullptr, Triangles::Out);
        EXPECT_EQ(Triangles::Get().size(), 8u);
        double sum = 0;
        for (auto& t : Triangles::Get()) {
            EXPECT_GT(Triangles::Area(t), 0);
            sum += Triangles::Area(t);
        }
        EXPECT_NEAR(sum, 8, 1e-9);
        LwFreeSegmentLoops(&list, 1, nullptr);
    }
}

// The triangles of one monotone loop as sorted index triples of its points.
std::vector<std::array<long, 3>> TriangulateIndices(const std::vector<Pt>& points, std::vector<double>* areas) {
    std::vector<Pt> data = points;
    segment_loop_2d* list = MakeLoop(points, 11, nullptr, &data);
    Triangles::Get().clear();
    LwTriangulateMonotone(list, 1, nullptr, Triangles::Out);
    std::vector<std::array<long, 3>> out;
    for (auto& t : Triangles::Get()) {
        std::array<long, 3> k = {t[0] - data.data(), t[1] - data.data(), t[2] - data.data()};
        std::sort(k.begin(), k.end());
        out.push_back(k);
        if (areas) areas->push_back(Triangles::Area(t));
    }
    std::sort(out.begin(), out.end());
    LwFreeSegmentLoops(&list, 1, nullptr);
    return out;
}

TEST_F(Loops2DTest, MonotoneTrianglesKeepClearOfNearTurnsAndNearTies) {
    // The left side bends out by 1e-4 at (−1e-4, 2): convex by less than the angle
    // tolerance, so no sliver is cut off there; the bend is fanned from the other side.
    std::vector<double> areas;
    const std::vector<Pt> bend = {{0, 0}, {3, 0.5}, {0, 3}, {-1e-4, 2}, {0, 1}};
    EXPECT_EQ(TriangulateIndices(bend, &areas).size(), 3u);
    double sum = 0;
    for (double a : areas) {
        EXPECT_GT(a, 1e-2) << "no sliver";
        sum += a;
    }
    EXPECT_NEAR(sum, SignedArea(bend), 1e-6);
    // Sweep values that differ by less than the tolerance are a tie: the square whose
    // upper left corner is raised by 5e-7 is cut as the square is.
    const std::vector<Pt> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Pt> raised = {{0, 0}, {1, 0}, {1, 1}, {0, 1.0000005}};
    const std::vector<Pt> lowered = {{0, 0}, {1, -5e-7}, {1, 1}, {0, 1}};
    const auto expected = TriangulateIndices(square, nullptr);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(TriangulateIndices(raised, nullptr), expected);
    EXPECT_EQ(TriangulateIndices(lowered, nullptr), expected);
    // Two vertices on opposite sides at nearly one height: the other side's comes first
    // either way, and the hexagon is cut the same.
    const std::vector<Pt> level = {{0, 0}, {2, 1}, {1, 2}, {0, 3}, {-2, 2}, {-1, 1}};
    const std::vector<Pt> nearly = {{0, 0}, {2, 1}, {1, 2}, {0, 3}, {-2, 2}, {-1, 1.0000005}};
    EXPECT_EQ(TriangulateIndices(nearly, nullptr), TriangulateIndices(level, nullptr));
}

TEST_F(Loops2DTest, NotchGetsAnInterpolatedDiagonal) {
    // A notch in the bottom edge reaching up into the region.
    std::vector<Pt> pts = {{0, 0}, {1, 0}, {1.5, 0.5}, {2, 0}, {3, 0}, {3, 2}, {0, 2}};
    std::vector<Pt> data = pts;
    data.reserve(16);
    static std::vector<Pt>* made;
    made = &data;
    segment_loop_2d* list = MakeLoop(pts, 11, nullptr, &data);
    list = LwSplitMonotone(list, 1, 0, [](segment_2d* a, segment_2d* b, double t, int) -> void* {
        made->push_back({a->u + t * (b->u - a->u), a->v + t * (b->v - a->v)});
        return &made->back();
    });
    ASSERT_EQ(LwCountSegmentLoops(list), 2);
    ASSERT_EQ(data.size(), 8u);
    EXPECT_DOUBLE_EQ(data.back().u, 1.5);
    EXPECT_DOUBLE_EQ(data.back().v, 2);
    Triangles::Get().clear();
    LwTriangulateMonotone(list, 1, nullptr, Triangles::Out);
    double sum = 0;
    for (auto& t : Triangles::Get()) sum += Triangles::Area(t);
    EXPECT_NEAR(sum, 6 - 0.25, 1e-6);
    LwFreeSegmentLoops(&list, 1, nullptr);

    // A loop whose points all share one v gives no triangle.
    list = MakeLoop({{0, 0}, {1, 0}, {2, 0}}, 11);
    Triangles::Get().clear();
    LwTriangulateMonotone(list, 1, nullptr, Triangles::Out);
    EXPECT_TRUE(Triangles::Get().empty());
    LwFreeSegmentLoops(&list, 1, nullptr);
}

// A star-shaped polygon around (cx, cy): counter-clockwise unless `cw`.
// With `spread` the angles are jittered about even steps, so the polygon
// keeps a disc around its centre.
std::vector<Pt> Star(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int n,
                     bool cw, bool spread) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> angles(n);
    for (int i = 0; i < n; i++)
        angles[i] =
            spread ? (i + 0.5 + 0.4 * (unit(rng) - 0.5)) * 2 * M_PI / n : unit(rng) * 2 * M_PI;
    std::sort(angles.begin(), angles.end());
    std::vector<Pt> p;
    for (double a : angles) {
        double r = rmin + (rmax - rmin) * unit(rng);
        p.push_back(
            {static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
    }
    if (cw) std::reverse(p.begin(), p.end());
    // Drop repeated points (float rounding) so the outline stays simple.
    std::vector<Pt> q;
    for (const Pt& x : p)
        if (q.empty() || x.u != q.back().u || x.v != q.back().v) q.push_back(x);
    return q;
}

TEST_F(Loops2DTest, RandomPolygonsWithHolesTriangulateToTheirArea) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> outer_n(8, 40), hole_n(3, 12), holes(0, 4);
    std::uniform_real_distribution<double> unit(0, 1);
    const double offsets[4][2] = {{-0.1, -0.1}, {0.1, -0.1}, {0.1, 0.1}, {-0.1, 0.1}};
    int failures = 0;
    for (int iteration = 0; iteration < 3000 && failures < 5; iteration++) {
        double ox = unit(rng) * 10 - 5, oy = unit(rng) * 10 - 5;
        std::vector<std::vector<Pt>> rings;
        int h = holes(rng);
        rings.push_back(Star(rng, ox + 0.5, oy + 0.5, 0.3, 0.5,
                             h ? outer_n(rng) : 3 + iteration % 30, false, true));
        for (int i = 0; i < h; i++)
            rings.push_back(Star(rng, ox + 0.5 + offsets[i][0], oy + 0.5 + offsets[i][1], 0.01,
                                 0.06, hole_n(rng), true, true));
        if (SignedArea(rings[0]) < 0) std::reverse(rings[0].begin(), rings[0].end());
        double area = 0;
        for (auto& r : rings) area += SignedArea(r);
        segment_loop_2d* list = nullptr;
        for (auto& r : rings) {
            if (r.size() < 3) continue;
            list = MakeLoop(r, 129, list, &r);
        }
        int inverted;
        LwClassifyLoops(list, &inverted);
        Triangles::Get().clear();
        // Every other region is split with new points on the hit edges.
        Made().clear();
        list = LwSplitMonotone(list, 1, 0, (iteration & 1) ? nullptr : Interpolate);
        LwTriangulateMonotone(list, 1, nullptr, Triangles::Out);
        double sum = 0, abs_sum = 0;
        for (auto& t : Triangles::Get()) {
            double a = Triangles::Area(t);
            sum += a;
            abs_sum += std::fabs(a);
        }
        bool ok = std::fabs(sum - area) < 1e-5 * (1 + std::fabs(area)) &&
                  std::fabs(abs_sum - area) < 1e-5 * (1 + std::fabs(area));
        if (!ok) {
            failures++;
            ADD_FAILURE() << "iteration " << iteration << ": area " << area << " sum " << sum
                          << " |sum| " << abs_sum << " holes " << h;
        }
        LwFreeSegmentLoops(&list, 1, nullptr);
    }
}

TEST_F(Loops2DTest, SegmentsClipToARectangle) {
    LiBound2D unit = {0, 1, 0, 1};
    double t0, t1;
    int touch = 0;
    ASSERT_EQ(LwClipSegmentToRect(-1, 0.5, 2, 0.5, &unit, &t0, &t1, &touch), 1);
    EXPECT_NEAR(t0, 1.0 / 3, 1e-9);
    EXPECT_NEAR(t1, 2.0 / 3, 1e-9);
    // Border runs count only counter-clockwise.
    EXPECT_EQ(LwClipSegmentToRect(0.2, 0, 0.8, 0, &unit, &t0, &t1, &touch), 1);
    EXPECT_EQ(LwClipSegmentToRect(0.8, 0, 0.2, 0, &unit, &t0, &t1, &touch), 0);
    EXPECT_EQ(LwClipSegmentToRect(1, 0.2, 1, 0.8, &unit, &t0, &t1, &touch), 1);
    EXPECT_EQ(LwClipSegmentToRect(1, 0.8, 1, 0.2, &unit, &t0, &t1, &touch), 0);
    // Touching the corner (1, 1) only.
    touch = 0;
    EXPECT_EQ(LwClipSegmentToRect(0.5, 1.5, 1.5, 0.5, &unit, &t0, &t1, &touch), 0);
    touch = 1;
    EXPECT_EQ(LwClipSegmentToRect(0.5, 1.5, 1.5, 0.5, &unit, &t0, &t1, &touch), 1);
    EXPECT_EQ(touch, 1);
    EXPECT_EQ(LwRectCentreLeftOf(&unit, 0, 0, 1, 0), 1);
    EXPECT_EQ(LwRectCentreLeftOf(&unit, 1, 0, 0, 0), 0);
}

TEST_F(Loops2DTest, LoopsClipToACell) {
    LiBound2D unit = {0, 1, 0, 1};
    // Wholly inside: one piece with the loop's own flags, no new point.
    segment_loop_2d* loop = MakeLoop({{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}, 11);
    segment_loop_2d* pieces = nullptr;
    Made().clear();
    EXPECT_EQ(LwClipLoopToRect(&unit, loop, Interpolate, &pieces, 1, &unit), 1);
    ASSERT_EQ(LwCountSegmentLoops(pieces), 1);
    EXPECT_EQ(pieces->flags, 11 | LW_LOOP_SHARED);
    EXPECT_EQ(pieces->first, loop->first);
    EXPECT_TRUE(Made().empty());
    LwFreeSegmentLoops(&pieces, 1, nullptr);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // A square over the corner: one open run between two new points.
    loop = MakeLoop({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}, 11);
    EXPECT_EQ(LwClipLoopToRect(&unit, loop, Interpolate, &pieces, 1, &unit), 1);
    ASSERT_EQ(LwCountSegmentLoops(pieces), 1);
    EXPECT_EQ(pieces->flags, 32 | LW_LOOP_SHARED);
    std::vector<Pt> run;
    for (segment_2d* s = pieces->first;; s = s->next) {
        run.push_back({s->u, s->v});
        if (s == pieces->last) break;
    }
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0].u, 0.5);
    EXPECT_EQ(run[0].v, 0);
    EXPECT_EQ(run[1].v, 0.5);
    EXPECT_EQ(run[2].u, 0);
    EXPECT_EQ(run[2].v, 0.5);
    EXPECT_EQ(Made().size(), 2u);
    EXPECT_EQ(pieces->first->data, &Made()[0]);
    LwFreeSegmentLoops(&pieces, 1, nullptr);
    LwFreeSegmentLoops(&loop, 1, nullptr);

    // A triangle touching the cell at one vertex: a point piece only when
    // points are wanted and the cell lies on the triangle's left there.
    for (int cw = 0; cw < 2; cw++) {
        std::vector<Pt> tri = {{1, 0.5}, {2, 0}, {2, 1}};
        if (cw) std::reverse(tri.begin() + 1, tri.end());
        loop = MakeLoop(tri, cw ? 17 : 11);
        for (int want = 0; want < 2; want++) {
            EXPECT_EQ(LwClipLoopToRect(&unit, loop, Interpolate, &pieces, want, &unit), want && cw);
            if (pieces) {
                EXPECT_EQ(pieces->flags, 256 | LW_LOOP_SHARED);
                EXPECT_EQ(pieces->first->u, 1);
            }
            LwFreeSegmentLoops(&pieces, 1, nullptr);
        }
        LwFreeSegmentLoops(&loop, 1, nullptr);
    }
}

TEST_F(Loops2DTest, NeighbouringCellsShareTheirCrossings) {
    LiBound2D left = {0, 1, 0, 1}, right = {1, 2, 0, 1};
    segment_loop_2d* loop = MakeLoop({{0.5, 0.25}, {1.5, 0.25}, {1.5, 0.75}, {0.5, 0.75}}, 11);
    Made().clear();
    segment_loop_2d* a = nullptr;
    segment_loop_2d* b = nullptr;
    EXPECT_EQ(LwClipLoopToRect(&left, loop, Interpolate, &a, 1, &left), 1);
    EXPECT_EQ(Made().size(), 2u);
    EXPECT_EQ(LwCountLoopSegments(loop), 6);
    EXPECT_EQ(LwClipLoopToRect(&right, loop, Interpolate, &b, 1, &right), 1);
    EXPECT_EQ(Made().size(), 2u);  // the crossings were kept and reused
    ASSERT_EQ(LwCountSegmentLoops(a), 1);
    ASSERT_EQ(LwCountSegmentLoops(b), 1);
    // Each run ends where the other starts.
    EXPECT_EQ(a->last, b->first);
    EXPECT_EQ(b->last, a->first);
    EXPECT_EQ(a->first->u, 1);
    EXPECT_EQ(a->last->u, 1);
    LwFreeSegmentLoops(&a, 1, nullptr);
    LwFreeSegmentLoops(&b, 1, nullptr);
    LwFreeSegmentLoops(&loop, 1, nullptr);
}

TEST_F(Loops2DTest, GridAlignedHolesTriangulateToTheirArea) {
    // Many points share their v: the ties of the sweep order.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int iteration = 0; iteration < 300; iteration++) {
        int n = 2 + iteration % 5;
        std::vector<std::vector<Pt>> rings;
        rings.push_back({{0, 0}, {2.0 * n, 0}, {2.0 * n, 2.0 * n}, {0, 2.0 * n}});
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (unit(rng) < 0.5) {
                    double u0 = 2 * i + 0.5, v0 = 2 * j + 0.5;
                    double w = unit(rng) < 0.5 ? 1 : 1.5;
                    rings.push_back({{u0, v0}, {u0, v0 + 1}, {u0 + w, v0 + 1}, {u0 + w, v0}});
                }
        double area = 0;
        for (auto& r : rings) area += SignedArea(r);
        segment_loop_2d* list = nullptr;
        for (auto& r : rings) list = MakeLoop(r, 129, list, &r);
        int inverted;
        LwClassifyLoops(list, &inverted);
        Triangles::Get().clear();
        list = LwSplitMonotone(list, 1, 0, nullptr);
        LwTriangulateMonotone(list, 1, nullptr, Triangles::Out);
        double sum = 0, abs_sum = 0;
        for (auto& t : Triangles::Get()) {
            sum += Triangles::Area(t);
            abs_sum += std::fabs(Triangles::Area(t));
        }
        EXPECT_NEAR(sum, area, 1e-9) << iteration;
        EXPECT_NEAR(abs_sum, area, 1e-9) << iteration;
        LwFreeSegmentLoops(&list, 1, nullptr);
        if (HasFailure()) break;
    }
}

}  // namespace
