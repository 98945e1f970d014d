// Trimmed parameter regions: merging a cell's pieces with its border,
// surface cells, and whole trimmed tessellations checked by their area.
#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "harness.h"
#include "kernel/geometry/tilecove.h"

namespace {

struct V {
    double u, v;
};

std::deque<V>& Vertices() {
    static std::deque<V> v;
    return v;
}

V* NewVertex(double u, double v) {
    Vertices().push_back({u, v});
    return &Vertices().back();
}

void* Interpolate(segment_2d* a, segment_2d* b, double t, int) {
    if (!b) return NewVertex(a->u, a->v);
    return NewVertex(a->u + t * (double(b->u) - a->u), a->v + t * (double(b->v) - a->v));
}

struct Output {
    std::vector<std::vector<const V*>> polygons;
    std::vector<int> flags;
};
Output& Out() {
    static Output o;
    return o;
}

void Polygon(int n, void** data, int flag) {
    std::vector<const V*> p;
    for (int i = 0; i < n; i++) p.push_back(static_cast<const V*>(data[i]));
    Out().polygons.push_back(p);
    Out().flags.push_back(flag);
}

double Area(const std::vector<const V*>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const V* x = p[i];
        const V* y = p[(i + 1) % p.size()];
        a += x->u * y->v - y->u * x->v;
    }
    return a / 2;
}

double TotalArea(bool absolute = false) {
    double a = 0;
    for (auto& p : Out().polygons) a += absolute ? std::fabs(Area(p)) : Area(p);
    return a;
}

class TrimCellsTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        LwInitSegments2D();
        LwInitQuadTrees();
        LwInitSurfaceCells();
        Vertices().clear();
        Out() = {};
    }
    void TearDown() override {
        EXPECT_EQ(LwLiveQuads(), 0);
        LwTermSurfaceCells();
        LwTermQuadTrees();
        LwTermSegments2D();
        KernelTest::TearDown();
    }

    // A loop of new vertices through the given points.
    segment_loop_2d* Loop(const std::vector<V>& points, int32_t flags,
                          segment_loop_2d* list = nullptr) {
        LwBeginSegmentLoop();
        for (const V& p : points) {
            float uv[2] = {float(p.u), float(p.v)};
            LwNewSegment(uv, NewVertex(p.u, p.v));
        }
        return LwEndSegmentLoop(flags, list);
    }

    // Unit-square border points B0..B3 with their vertices.
    void UnitBorder(segment_2d* b[4], LiBound2D* rect) {
        *rect = {0, 1, 0, 1};
        void* data[4] = {NewVertex(0, 0), NewVertex(1, 0), NewVertex(1, 1), NewVertex(0, 1)};
        int n;
        LwRectCorners(rect, data, &n, b);
    }
};

std::vector<V> Points(const segment_loop_2d* loop) {
    std::vector<V> out;
    const segment_2d* s = loop->first;
    do {
        out.push_back({s->u, s->v});
        s = s->next;
    } while (s && s != loop->first);
    return out;
}

TEST_F(TrimCellsTest, ARunAcrossACellClosesAlongItsBorder) {
    segment_2d* b[4];
    LiBound2D rect;
    UnitBorder(b, &rect);
    // A straight run up the middle: the region on its left is the left half.
    segment_loop_2d* run = Loop({{0.5, 0}, {0.5, 1}}, kLwLoopOpenPiece);
    merge_loop* records = nullptr;
    segment_loop_2d* loops = LwMergeCellLoops(4, &rect, b, run, &records);
    EXPECT_EQ(loops, nullptr);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->next, nullptr);
    EXPECT_EQ(records->type, 2);
    EXPECT_EQ(records->inner_count, 0);
    std::vector<V> p = Points(records->loop);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].u, 0.5);
    EXPECT_EQ(p[0].v, 0);
    EXPECT_EQ(p[1].v, 1);
    EXPECT_EQ(p[2].u, 0);  // the top-left corner
    EXPECT_EQ(p[2].v, 1);
    EXPECT_EQ(p[3].u, 0);
    EXPECT_EQ(p[3].v, 0);
    LwFreeMergeRecords(&records);
    LwFreeSegmentLoops(&run, 1, nullptr);

    // Two runs that meet at one border point: joined with no border point
    // between them (a notch cut out of the bottom edge).
    segment_loop_2d* runs = Loop({{0.2, 0}, {0.5, 0.4}, {0.8, 0}}, kLwLoopOpenPiece);
    runs = Loop({{0.8, 0}, {1, 0.3}}, kLwLoopOpenPiece, runs);
    loops = LwMergeCellLoops(4, &rect, b, runs, &records);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->next, nullptr);
    EXPECT_EQ(records->type, 8);
    p = Points(records->loop);
    int at_joint = 0;
    for (const V& x : p) at_joint += (std::fabs(x.u - 0.8) < 1e-6 && x.v == 0);
    EXPECT_EQ(at_joint, 1);
    EXPECT_EQ(p.size(), 7u);  // the notch, the corner cut, then (1, 1), (0, 1), (0, 0)
    LwFreeMergeRecords(&records);
    LwFreeSegmentLoops(&runs, 1, nullptr);
    for (auto*& x : b) LwFreeSegment2D(&x, nullptr);
}

TEST_F(TrimCellsTest, ClosedHoleGetsTheBorderAndPointsBecomeSlits) {
    segment_2d* b[4];
    LiBound2D rect;
    UnitBorder(b, &rect);
    segment_loop_2d* hole = Loop({{0.3, 0.3}, {0.3, 0.6}, {0.6, 0.6}, {0.6, 0.3}}, kLwLoopHole);
    segment_loop_2d* loops = LwMergeCellLoops(4, &rect, b, hole, nullptr);
    ASSERT_EQ(LwCountSegmentLoops(loops), 2);
    EXPECT_EQ(loops->flags, kLwLoopOuter);
    EXPECT_EQ(LwCountLoopSegments(loops), 4);
    EXPECT_EQ(loops->next->flags & LW_LOOP_HOLE, LW_LOOP_HOLE);
    // Output in triangles covers the cell less the hole.
    LwSetRegionOutput(1, nullptr, Polygon);
    loops = LwEmitRegion(loops, 0);
    EXPECT_NEAR(TotalArea(), 1 - 0.09, 1e-6);
    EXPECT_NEAR(TotalArea(true), 1 - 0.09, 1e-6);
    LwFreeSegmentLoops(&loops, 1, nullptr);
    LwFreeSegmentLoops(&hole, 1, nullptr);

    // An isolated point inside a square is spliced into it as a slit.
    segment_loop_2d* list = Loop({{0.5, 0.6}}, kLwLoopSinglePoint);
    list = Loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, kLwLoopOuter, list);
    LwAttachIsolatedPoints(&list);
    ASSERT_EQ(LwCountSegmentLoops(list), 1);
    std::vector<V> p = Points(list);
    ASSERT_EQ(p.size(), 6u);
    // Nearest corner (0, 1) or (1, 1) is repeated around the point.
    int repeats = 0;
    for (size_t i = 0; i < p.size(); i++)
        if (p[i].u == 0.5f && p[i].v == 0.6f) {
            const V& before = p[(i + p.size() - 1) % p.size()];
            const V& after = p[(i + 1) % p.size()];
            repeats += before.u == after.u && before.v == after.v;
        }
    EXPECT_EQ(repeats, 1);
    LwFreeSegmentLoops(&list, 1, nullptr);
    for (auto*& x : b) LwFreeSegment2D(&x, nullptr);
}

// A cell on a pole: every point of a loop moves towards the collapsed
// corner and the points on the collapsing side go, also when the loop
// starts (and ends) there, as merged loops do. Points are given as
// fractions (h, l) of the cell [2, 4] x [1, 2].
TEST_F(TrimCellsTest, CollapsingASideMovesEveryPointOfTheLoop) {
    struct Case {
        int mask;
        std::vector<V> loop, expected;
    };
    const Case cases[] = {
        // vmin to (umin, vmin): h' = l h
        {1, {{0.5, 0}, {1, 0.5}, {1, 1}, {0, 1}, {0, 0.5}}, {{0.5, 0.5}, {1, 1}, {0, 1}, {0, 0.5}}},
        {1 | 8, {{0.5, 0}, {1, 0.5}, {0, 0.5}, {0.25, 0}}, {{0.5, 0.5}, {0, 0.5}}},
        // umax to (umax, vmax): l' = l + h (1 - l)
        {2, {{1, 0.5}, {0.5, 1}, {0, 1}, {0, 0}, {0.5, 0}}, {{0.5, 1}, {0, 1}, {0, 0}, {0.5, 0.5}}},
        // vmax to (umax, vmax): h' = l + h (1 - l)
        {4, {{0.5, 1}, {0, 0.5}, {0, 0}, {1, 0}, {1, 0.5}}, {{0.5, 0.5}, {0, 0}, {1, 0}, {1, 0.5}}},
        // umin to (umin, vmin): l' = l h
        {8, {{0, 0.5}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}}, {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 0.5}}},
    };
    const LiBound2D rect = {2, 4, 1, 2};
    auto in_cell = [](std::vector<V> points) {
        for (V& p : points) p = {2 + 2 * p.u, 1 + p.v};
        return points;
    };
    for (const Case& c : cases) {
        segment_loop_2d* loops = Loop(in_cell(c.loop), kLwLoopOuter);
        LwCollapseCellSide(loops, &rect, c.mask);
        const std::vector<V> got = Points(loops), want = in_cell(c.expected);
        EXPECT_EQ(got.size(), want.size()) << "mask " << c.mask;
        for (size_t i = 0; i < want.size() && i < got.size(); i++) {
            EXPECT_NEAR(got[i].u, want[i].u, 1e-6) << "mask " << c.mask << " point " << i;
            EXPECT_NEAR(got[i].v, want[i].v, 1e-6) << "mask " << c.mask << " point " << i;
        }
        EXPECT_EQ(LwLoopLast(loops)->next, loops->first) << "mask " << c.mask;
        LwFreeSegmentLoops(&loops, 1, nullptr);
    }
}

// Splits every quad four ways down to `gLevels`.
int gLevels = 3;
int SplitToLevel(quad* q, quad*) {
    return LwQuadLevel(q) < gLevels ? kLwQuadSplitFour : kLwQuadLeaf;
}

// A trimmed tree over the unit domain with a vertex at each corner.
quad* UnitDomainTree(segment_loop_2d** loops, int open) {
    LiBound2D rect = {0, 1, 0, 1};
    void* corners[4] = {NewVertex(0, 0), NewVertex(1, 0), NewVertex(1, 1), NewVertex(0, 1)};
    return LwNewTrimmedQuadTree(&rect, corners, loops, open, Interpolate);
}

struct Tree {
    quad* root = nullptr;
    segment_loop_2d* loops = nullptr;
};

TEST_F(TrimCellsTest, TrimLoopOnTheUnitDomain) {
    std::vector<V> square = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
    for (int clockwise = 0; clockwise < 2; clockwise++) {
        SCOPED_TRACE(clockwise);
        std::vector<V> pts = square;
        if (clockwise) std::reverse(pts.begin(), pts.end());
        segment_loop_2d* loops = Loop(pts, kLwLoopUnclassified);
        quad* root = UnitDomainTree(&loops, 0);
        ASSERT_NE(root, nullptr);
        auto* cell = static_cast<surface_cell*>(LwGetQuadData(root));
        EXPECT_EQ(cell->kind, kLwCellCrossed);
        auto* record = static_cast<LwTrimRecord*>(LwGetQuadTreeData(root));
        EXPECT_EQ(record->region->flags == kLwLoopRectangle, clockwise == 1);
        gLevels = 3;
        ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
        // The four children of the root are all crossed.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(static_cast<surface_cell*>(LwGetQuadData(root->child[i]))->kind,
                      kLwCellCrossed);
        // A finer cell wholly inside the loop: kept, or trimmed away.
        quad* inside = root->child[0]->child[2];  // (0.25..0.5)^2
        if (clockwise) {
            // Trimmed away: never split further.
            EXPECT_EQ(static_cast<surface_cell*>(LwGetQuadData(inside))->kind, kLwCellTrimmed);
            EXPECT_EQ(LwQuadChildCount(inside), 0);
            EXPECT_EQ(LwQuadSplitCode(inside), kLwQuadEmpty);
        } else {
            EXPECT_EQ(static_cast<surface_cell*>(LwGetQuadData(inside->child[2]))->kind,
                      kLwCellKept);
        }
        for (int mode = 0; mode < 2; mode++) {
            Out() = {};
            LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon);
            double expect = clockwise ? 1 - 0.25 : 0.25;
            EXPECT_NEAR(TotalArea(), expect, 1e-5) << mode;
            EXPECT_NEAR(TotalArea(true), expect, 1e-5) << mode;
            bool quads = false;
            for (auto& p : Out().polygons) quads |= p.size() == 4;
            EXPECT_TRUE(quads);  // whole cells go out as 4-gons
        }
        LwFreeTrimmedTree(root, nullptr);
        LwFreeSegmentLoops(&loops, 1, nullptr);
    }
}

TEST_F(TrimCellsTest, DegenerateCellsAreNeverSplit) {
    segment_loop_2d* loops = Loop({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}}, kLwLoopUnclassified);
    LiBound2D rect = {0.5, 0.5, 0, 1};  // no width in u
    void* corners[4] = {NewVertex(0.5, 0), NewVertex(0.5, 0), NewVertex(0.5, 1), NewVertex(0.5, 1)};
    quad* root = LwNewTrimmedQuadTree(&rect, corners, &loops, 0, Interpolate);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(LwTrimDecide(root, nullptr), kLwQuadLeaf);
    gLevels = 3;
    LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr);
    EXPECT_EQ(LwQuadChildCount(root), 0);
    LwFreeTrimmedTree(root, nullptr);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

TEST_F(TrimCellsTest, OpenCurveIsClosedAlongTheDomainBorder) {
    // A curve from the bottom border to the top: the region on its left.
    segment_loop_2d* loops = Loop({{0.6, 0}, {0.4, 0.5}, {0.6, 1}}, kLwLoopOpenPiece);
    quad* root = UnitDomainTree(&loops, 1);
    ASSERT_NE(root, nullptr);
    auto* record = static_cast<LwTrimRecord*>(LwGetQuadTreeData(root));
    ASSERT_NE(record->region, nullptr);
    EXPECT_EQ(record->region->flags & LW_LOOP_OUTER, LW_LOOP_OUTER);
    gLevels = 2;
    ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
    for (int mode = 0; mode < 2; mode++) {
        Out() = {};
        LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon);
        // The left part: 0.6 - 0.5 * 0.2 = 0.5.
        EXPECT_NEAR(TotalArea(), 0.5, 1e-5);
        EXPECT_NEAR(TotalArea(true), 0.5, 1e-5);
    }
    LwFreeTrimmedTree(root, nullptr);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

// Open trim loops of a single point: one on the side the curve trims away is dropped
// (marked, no piece); one on the kept side is not. The kept area is the curve's.
TEST_F(TrimCellsTest, AnOpenPointOnTheTrimmedSideIsDropped) {
    segment_loop_2d* loops = Loop({{0.6, 0}, {0.4, 0.5}, {0.6, 1}}, kLwLoopOpenPiece);
    // The chain builder makes every one-point chain a point; a caller's own loop need not be.
    for (const float u : {0.8f, 0.2f}) {
        const float uv[2] = {u, 0.5f};
        segment_2d* point = LwMakeSegment2D(uv, NewVertex(u, 0.5), nullptr);
        ASSERT_NE(point, nullptr);
        loops = LwMakeSegmentLoop2D(LW_LOOP_UNCLASSIFIED, point, loops);
        ASSERT_NE(loops, nullptr);
        loops->last = point;
    }
    quad* root = UnitDomainTree(&loops, 1);
    ASSERT_NE(root, nullptr);
    auto* record = static_cast<LwTrimRecord*>(LwGetQuadTreeData(root));
    int marked = 0, points = 0;
    for (segment_loop_2d* l = loops; l; l = l->next)
        if (l->first && l->first == LwLoopLast(l)) {
            const bool right = l->first->u > 0.5f;
            EXPECT_EQ((l->flags & LW_LOOP_MARKED) != 0, right) << l->first->u;
            marked += (l->flags & LW_LOOP_MARKED) != 0;
        }
    for (segment_loop_2d* p = record->pieces; p; p = p->next)
        if (p->first && p->first == LwLoopLast(p)) {
            ++points;
            EXPECT_LT(p->first->u, 0.5f) << "only the point on the kept side is a piece";
        }
    EXPECT_EQ(marked, 1);
    EXPECT_LE(points, 1);
    gLevels = 2;
    ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
    Out() = {};
    LwEmitTrimmedTree(root, 0, nullptr, 0, Polygon);
    EXPECT_NEAR(TotalArea(true), 0.5, 1e-5);
    LwFreeTrimmedTree(root, nullptr);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

TEST_F(TrimCellsTest, CircularHoleWithSpikeTessellatesToItsArea) {
    // A polygonal circle hole (clockwise) with a spike, and an island
    // inside it; the tessellation covers the domain less the ring.
    std::vector<V> hole, island;
    const int n = 40;
    for (int i = 0; i < n; i++) {
        double a = -2 * M_PI * i / n;
        hole.push_back({0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a)});
        island.push_back({0.5 + 0.1 * std::cos(-a), 0.5 + 0.1 * std::sin(-a)});
    }
    double ring = 0, island_area = 0;
    for (int i = 0; i < n; i++) {
        const V& p = hole[i];
        const V& q = hole[(i + 1) % n];
        ring -= (p.u * q.v - q.u * p.v) / 2;
        const V& r = island[i];
        const V& s = island[(i + 1) % n];
        island_area += (r.u * s.v - s.u * r.v) / 2;
    }
    ring -= island_area;
    // A spike out of the hole into the trimmed side goes away.
    std::vector<V> spiky = hole;
    spiky.insert(spiky.begin() + 6, {{0.55, 0.5}, spiky[5]});
    segment_loop_2d* loops = Loop(island, kLwLoopUnclassified);
    loops = Loop(spiky, kLwLoopUnclassified, loops);
    quad* root = UnitDomainTree(&loops, 0);
    ASSERT_NE(root, nullptr);
    gLevels = 4;
    ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
    for (int mode = 0; mode < 2; mode++) {
        Out() = {};
        LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon);
        EXPECT_NEAR(TotalArea(), 1 - ring, 1e-4) << mode;
        EXPECT_NEAR(TotalArea(true), 1 - ring, 1e-4) << mode;
    }
    LwFreeTrimmedTree(root, nullptr);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

TEST_F(TrimCellsTest, LoopsThroughCellCornersAndAlongBorders) {
    // Holes whose vertices and edges lie on cell corners and cell sides,
    // and a hole touching the domain border at one point.
    const std::vector<std::vector<V>> holes = {
        {{0.5, 0.25}, {0.25, 0.5}, {0.5, 0.75}, {0.75, 0.5}},
        {{0.25, 0.25}, {0.25, 0.5}, {0.5, 0.5}, {0.5, 0.25}},
        {{0.5, 0}, {0.3, 0.3}, {0.7, 0.3}},
        {{0, 0}, {0, 0.5}, {0.5, 0.5}, {0.5, 0}},
    };
    const double areas[] = {0.125, 0.0625, 0.06, 0.25};
    for (size_t k = 0; k < holes.size(); k++) {
        for (int levels = 1; levels <= 4; levels++) {
            SCOPED_TRACE(k * 10 + levels);
            segment_loop_2d* loops = Loop(holes[k], kLwLoopUnclassified);
            quad* root = UnitDomainTree(&loops, 0);
            ASSERT_NE(root, nullptr);
            gLevels = levels;
            ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
            for (int mode = 0; mode < 2; mode++) {
                Out() = {};
                LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon);
                EXPECT_NEAR(TotalArea(), 1 - areas[k], 1e-5) << mode;
                EXPECT_NEAR(TotalArea(true), 1 - areas[k], 1e-5) << mode;
            }
            LwFreeTrimmedTree(root, nullptr);
            LwFreeSegmentLoops(&loops, 1, nullptr);
        }
    }
}

// Area of a polygon clipped to the unit square (Sutherland-Hodgman).
double ClippedArea(std::vector<V> poly) {
    for (int side = 0; side < 4; side++) {
        auto inside = [side](const V& p) {
            switch (side) {
                case 0: return p.u >= 0;
                case 1: return p.u <= 1;
                case 2: return p.v >= 0;
                default: return p.v <= 1;
            }
        };
        auto cut = [side](const V& a, const V& b) {
            double t;
            switch (side) {
                case 0: t = (0 - a.u) / (b.u - a.u); break;
                case 1: t = (1 - a.u) / (b.u - a.u); break;
                case 2: t = (0 - a.v) / (b.v - a.v); break;
                default: t = (1 - a.v) / (b.v - a.v); break;
            }
            return V{a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
        };
        std::vector<V> out;
        for (size_t i = 0; i < poly.size(); i++) {
            const V& a = poly[i];
            const V& b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cut(a, b));
        }
        poly = out;
    }
    double area = 0;
    for (size_t i = 0; i < poly.size(); i++) {
        const V& a = poly[i];
        const V& b = poly[(i + 1) % poly.size()];
        area += (a.u * b.v - b.u * a.v) / 2;
    }
    return area;
}

TEST_F(TrimCellsTest, RandomTrimLoopsTessellateToTheirArea) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int iteration = 0; iteration < 40 && !HasFailure(); iteration++) {
        double cx = 0.3 + 0.4 * unit(rng), cy = 0.3 + 0.4 * unit(rng);
        int n = 8 + iteration % 17, m = 3 + iteration % 9;
        std::vector<V> outer, hole;
        for (int i = 0; i < n; i++) {
            double a = (i + 0.5 + 0.3 * (unit(rng) - 0.5)) * 2 * M_PI / n;
            double r = 0.3 + 0.3 * unit(rng);
            outer.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
        }
        for (int i = 0; i < m; i++) {
            double a = -(i + 0.5 + 0.3 * (unit(rng) - 0.5)) * 2 * M_PI / m;
            double r = 0.05 + 0.1 * unit(rng);
            hole.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
        }
        double expect = ClippedArea(outer) + ClippedArea(hole);  // the hole's is negative
        segment_loop_2d* loops = Loop(hole, kLwLoopUnclassified);
        loops = Loop(outer, kLwLoopUnclassified, loops);
        quad* root = UnitDomainTree(&loops, 0);
        ASSERT_NE(root, nullptr);
        gLevels = 2 + iteration % 3;
        ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
        for (int mode = 0; mode < 2; mode++) {
            Out() = {};
            LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon);
            EXPECT_NEAR(TotalArea(), expect, 1e-4) << iteration << " mode " << mode;
            EXPECT_NEAR(TotalArea(true), expect, 1e-4) << iteration << " mode " << mode;
        }
        LwFreeTrimmedTree(root, nullptr);
        LwFreeSegmentLoops(&loops, 1, nullptr);
    }
}


// ---- Memory refused while a trimmed domain is tiled ----

// Points taken from their free list until the next one needs a new block of
// memory: a refusal then falls on the next point any routine makes.
std::vector<segment_2d*> DrainPoints() {
    KernelHarness& h = KernelHarness::Get();
    std::vector<segment_2d*> taken;
    const float uv[2] = {0, 0};
    const long before = h.allocations;
    while (h.allocations == before && taken.size() < 100000)
        taken.push_back(LwMakeSegment2D(uv, nullptr, nullptr));
    // That one came from a new block: its other records go too.
    const int per_block = kLwBlockPayload / static_cast<int>((sizeof(segment_2d) + 7) & ~size_t{7});
    for (int i = 1; i < per_block; i++) taken.push_back(LwMakeSegment2D(uv, nullptr, nullptr));
    return taken;
}

void GiveBack(std::vector<segment_2d*>& points) {
    for (segment_2d*& s : points) LwFreeSegment2D(&s, nullptr);
    points.clear();
}

// The next allocation of memory refused, that one only, while `run` runs.
template <class F>
void RefuseNext(F run) {
    KernelHarness& h = KernelHarness::Get();
    h.fail_after = 0;
    h.fail_count = 1;
    run();
    h.fail_after = -1;
    h.fail_count = -1;
}

TEST_F(TrimCellsTest, ARefusedTriangulationIsToldNotCutShortInSilence) {
    // A square of the triangle mode: the first allocation is the work array of
    // its triangulation.
    LwSetRegionOutput(1, nullptr, Polygon);
    segment_loop_2d* loops = Loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, kLwLoopOuter);
    int whole = -1;
    RefuseNext([&] { whole = LwTriangulateMonotone(loops, 1, nullptr, [](void* a, void* b, void* c) {
                         void* d[3] = {a, b, c};
                         Polygon(3, d, 1);
                     }); });
    EXPECT_EQ(h.refusals, 1);
    EXPECT_EQ(whole, 0) << "triangles are missing: the caller must know";
    EXPECT_TRUE(Out().polygons.empty());
    // Through the region output the tiling is marked incomplete.
    LwClearTilingRefused();
    LwTermMonotone();  // its work arrays freed: the next use allocates them again
    h.refusals = 0;
    RefuseNext([&] { loops = LwEmitRegion(loops, 1); });
    EXPECT_EQ(h.refusals, 1);
    EXPECT_EQ(LwTilingRefused(), 1);
    EXPECT_TRUE(Out().polygons.empty());
    // With memory the square is two triangles.
    LwClearTilingRefused();
    loops = LwEmitRegion(loops, 1);
    EXPECT_EQ(LwTilingRefused(), 0);
    EXPECT_NEAR(TotalArea(), 1, 1e-6);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

TEST_F(TrimCellsTest, ARefusedBorderPointEndsTheTilingWithoutReadingIt) {
    // A loop off the cells' lines: the leaves along it are crossed.
    segment_loop_2d* loops = Loop({{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}, kLwLoopUnclassified);
    quad* root = UnitDomainTree(&loops, 0);
    ASSERT_NE(root, nullptr);
    gLevels = 2;
    ASSERT_EQ(LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr), 1);
    ASSERT_EQ(LwTilingRefused(), 0);
    for (int mode = 0; mode < 2; mode++) {
        SCOPED_TRACE(mode);
        Out() = {};
        h.refusals = 0;
        // The first point made is a copy of the first crossed cell's corner.
        std::vector<segment_2d*> drained = DrainPoints();
        int whole = -1;
        RefuseNext([&] { whole = LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon); });
        GiveBack(drained);
        EXPECT_EQ(h.refusals, 1);
        EXPECT_EQ(whole, 0) << "the tiling told as incomplete";
        EXPECT_EQ(LwTilingRefused(), 1);
        // With memory again (the tree is the same) it is whole.
        LwClearTilingRefused();
        Out() = {};
        EXPECT_EQ(LwEmitTrimmedTree(root, mode, nullptr, 0, Polygon), 1);
        EXPECT_NEAR(TotalArea(), 0.16, 1e-5);
    }
    LwFreeTrimmedTree(root, nullptr);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

// Leaves of the last tree walked without a cell record, or without a corner.
int gLeavesWithoutCell = 0, gLeavesWithoutCorner = 0;
void CountLeaves(quad* q) {
    if (!LwIsQuadLeaf(q)) return;
    void* c[4];
    LwQuadCorners(q, c);
    gLeavesWithoutCell += LwGetQuadData(q) == nullptr;
    gLeavesWithoutCorner += !c[0] || !c[2];
}

TEST_F(TrimCellsTest, ARefusedCellOrCornerIsNeverDrawnAsKept) {
    segment_loop_2d* loops = Loop({{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}, kLwLoopUnclassified);
    // The domain's corners: the tree is not made, and says why.
    {
        std::vector<segment_2d*> drained = DrainPoints();
        h.fail_after = 1;  // (the trim record comes first)
        h.fail_count = 1;
        quad* root = UnitDomainTree(&loops, 0);
        h.fail_after = h.fail_count = -1;
        GiveBack(drained);
        EXPECT_EQ(h.refusals, 1);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(LwTilingRefused(), 1) << "no tree for memory, not a domain trimmed away";
        if (root) LwFreeTrimmedTree(root, nullptr);
    }
    // While the tree is split, the records of the cells (or the points of the
    // corners) need new memory; each allocation of the split refused in turn:
    // a leaf without its record or corner is never drawn, and the tiling
    // says it is incomplete.
    for (int pool = 0; pool < 2; pool++) {
        SCOPED_TRACE(pool == 0 ? "cells" : "corners");
        int missing = 0;
        for (long n = 0; n < 200; n++) {
            SCOPED_TRACE(n);
            quad* root = UnitDomainTree(&loops, 0);
            ASSERT_NE(root, nullptr);
            std::vector<surface_cell*> cells;
            std::vector<segment_2d*> points;
            if (pool == 0) {
                const long before = h.allocations;
                while (h.allocations == before && cells.size() < 100000) cells.push_back(LwMakeSurfaceCell(0, nullptr, 0));
                const int per_block = kLwBlockPayload / static_cast<int>((sizeof(surface_cell) + 7) & ~size_t{7});
                for (int i = 1; i < per_block; i++) cells.push_back(LwMakeSurfaceCell(0, nullptr, 0));
            } else {
                points = DrainPoints();
            }
            gLevels = 2;
            h.refusals = 0;
            h.fail_after = n;
            h.fail_count = 1;
            LwSubdivideTrimmedTree(root, SplitToLevel, Interpolate, nullptr);
            h.fail_after = h.fail_count = -1;
            for (surface_cell* c : cells) LwFreeSurfaceCell(c);
            GiveBack(points);
            const bool refused = h.refusals > 0;
            gLeavesWithoutCell = gLeavesWithoutCorner = 0;
            LwWalkQuadTree(root, CountLeaves);
            const bool lacking = (pool == 0 ? gLeavesWithoutCell : gLeavesWithoutCorner) > 0;
            missing += lacking;
            Out() = {};
            const int whole = LwEmitTrimmedTree(root, 1, nullptr, 0, Polygon);
            LwFreeTrimmedTree(root, nullptr);
            if (!refused) break;
            if (lacking) {
                EXPECT_EQ(whole, 0) << "a leaf drawn without its record";
            }
            if (whole) {
                EXPECT_NEAR(TotalArea(), 0.16, 1e-5) << "a refusal the tiling did without";
            } else {
                EXPECT_EQ(LwTilingRefused(), 1);
            }
        }
        EXPECT_GE(missing, 1) << "a refusal that left a leaf without its record";
    }
    LwFreeSegmentLoops(&loops, 1, nullptr);
}

}  // namespace
