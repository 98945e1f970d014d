// Quad trees: splits, balancing ripples, seams, crack-free output and
// reference-counted freeing.
#include "kernel/geometry/quadtree.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

// Drives quad tree subdivision of the unit square through callbacks and checks the resulting tree,
// its shared vertices and the triangles and polygons it emits. A decision callback picks a split
// code per quad, Midpoint makes new vertices, and Triangle and Polygon record output as lists of
// vertex pointers. The callbacks reach their data through function-local statics and globals. The
// fixture resets the points and the output before each test, but not the rule table or the
// decision log, so a test that reads those sets them first. Tests that rebuild the tree free it
// first, then trim the points back to the four corners.
struct P {
    double u, v;
};

// Vertex data made by the tests: points in a deque (stable addresses).
std::deque<P>& Points() {
    static std::deque<P> points;
    return points;
}

// Averages the two ends, so (0, 0) and (1, 0) give (0.5, 0). The new point belongs to Points() and
// not to the tree, which is why most tests free the tree with a null vertex callback.
void* Midpoint(void* a, void* b) {
    auto* p = static_cast<P*>(a);
    auto* q = static_cast<P*>(b);
    Points().push_back({(p->u + q->u) / 2, (p->v + q->v) / 2});
    return &Points().back();
}

struct Rect {
    double u0, v0, u1, v1;
};

// Corners 0 and 2 lie opposite each other, so they fix the whole rectangle; for the root they are
// (0, 0) and (1, 1).
Rect QuadRect(quad* q) {
    void* c[4];
    LwQuadCorners(q, c);
    auto* a = static_cast<P*>(c[0]);
    auto* b = static_cast<P*>(c[2]);
    return {a->u, a->v, b->u, b->v};
}

std::vector<std::vector<const P*>>& Output() {
    static std::vector<std::vector<const P*>> out;
    return out;
}

// Keeps the pointers rather than the coordinates, so tests can tell a shared vertex from a second
// one at the same place.
void Triangle(void* a, void* b, void* c) {
    Output().push_back({static_cast<P*>(a), static_cast<P*>(b), static_cast<P*>(c)});
}

void Polygon(int n, void** d) {
    std::vector<const P*> p;
    for (int i = 0; i < n; i++) p.push_back(static_cast<P*>(d[i]));
    Output().push_back(p);
}

// Shoelace sum, signed: counter-clockwise outlines come out positive. For (0, 0), (1, 0), (1, 1)
// the terms are 0, 1 and 0, giving 0.5.
double Area(const std::vector<const P*>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const P* x = p[i];
        const P* y = p[(i + 1) % p.size()];
        a += x->u * y->v - y->u * x->v;
    }
    return a / 2;
}

class QuadTreeTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        LwInitQuadTrees();
        Points().clear();
        Output().clear();
        // The corners go in counter-clockwise and stay elements 0 to 3, which later tests rely on
        // when they index Points() or resize it to 4.
        Points().push_back({0, 0});
        Points().push_back({1, 0});
        Points().push_back({1, 1});
        Points().push_back({0, 1});
        void* corners[4] = {&Points()[0], &Points()[1], &Points()[2], &Points()[3]};
        root = LwNewQuadTree(corners);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        // The root is null when a test has freed the tree itself. The live counts are read before
        // the quad tree code is shut down, so a quad, edge or vertex left over by a test fails
        // that test.
        if (root) LwFreeQuadTree(root, nullptr, nullptr);
        EXPECT_EQ(LwLiveQuads(), 0);
        EXPECT_EQ(LwLiveQuadEdges(), 0);
        EXPECT_EQ(LwLiveQuadVertices(), 0);
        LwTermQuadTrees();
        KernelTest::TearDown();
    }
    quad* root = nullptr;
};

// A decision table by the quad's rectangle; anything else is a leaf.
struct Rule {
    Rect rect;
    int code;
};
std::vector<Rule>& Rules() {
    static std::vector<Rule> rules;
    return rules;
}
// Grows with each call of DecideByTable until a test clears it.
std::vector<std::pair<Rect, int>>& Decisions() {  // rect, forced flag
    static std::vector<std::pair<Rect, int>> d;
    return d;
}

bool Same(const Rect& a, const Rect& b) {
    return std::fabs(a.u0 - b.u0) < 1e-12 && std::fabs(a.v0 - b.v0) < 1e-12 &&
           std::fabs(a.u1 - b.u1) < 1e-12 && std::fabs(a.v1 - b.v1) < 1e-12;
}

int DecideByTable(quad* q, quad*) {
    Rect r = QuadRect(q);
    // Logged before the lookup, so quads that fall through to the leaf answer are recorded too,
    // together with whether the split was being forced at that moment.
    Decisions().push_back({r, LwQuadForcedSplit()});
    for (const Rule& rule : Rules())
        if (Same(rule.rect, r)) return rule.code;
    return 16;
}

quad* FindLeaf(quad* q, const Rect& r) {
    if (Same(QuadRect(q), r)) return q;
    for (int i = 0; i < q->count; i++)
        if (quad* f = FindLeaf(q->child[i], r)) return f;
    return nullptr;
}

TEST_F(QuadTreeTest, SplitCodesAndLeafOutput) {
    struct Case {
        const char* name;
        std::vector<Rule> rules;
        size_t triangles;
        size_t polygons;
        // Counts calls of Midpoint, since each call appends one point. Splitting in four makes 5:
        // one on each side and one in the centre.
        int midpoints_made;
    } cases[] = {
        {"leaf", {}, 2, 1, 0},
        {"u split", {{{0, 0, 1, 1}, 21}}, 4, 2, 2},
        {"v split", {{{0, 0, 1, 1}, 26}}, 4, 2, 2},
        {"four", {{{0, 0, 1, 1}, 31}}, 8, 4, 5},
        {"three 23", {{{0, 0, 1, 1}, 23}}, 7, 5, 4},
        {"three 27", {{{0, 0, 1, 1}, 27}}, 7, 5, 4},
        {"three 29", {{{0, 0, 1, 1}, 29}}, 7, 5, 4},
        {"three 30", {{{0, 0, 1, 1}, 30}}, 7, 5, 4},
        {"sides only", {{{0, 0, 1, 1}, 2}}, 3, 3, 1},
        {"chosen", {{{0, 0, 1, 1}, 0x10 | 1}}, 4, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules() = c.rules;
        size_t before = Points().size();
        ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideByTable, Midpoint, nullptr), 1);
        EXPECT_EQ(static_cast<int>(Points().size() - before), c.midpoints_made);
        Output().clear();
        LwQuadTreeTriangles(root, Triangle);
        EXPECT_EQ(Output().size(), c.triangles);
        double area = 0;
        for (auto& t : Output()) {
            // Each triangle must wind counter-clockwise. With the total held to 1, a gap would
            // show as too little area and an overlap as too much.
            EXPECT_GT(Area(t), 0);
            area += Area(t);
        }
        EXPECT_NEAR(area, 1, 1e-12);
        Output().clear();
        LwQuadTreePolygons(root, Polygon);
        EXPECT_EQ(Output().size(), c.polygons);
        area = 0;
        for (auto& t : Output()) area += Area(t);
        EXPECT_NEAR(area, 1, 1e-12);
        // Start again from a fresh root for the next case.
        LwFreeQuadTree(root, nullptr, nullptr);
        // Shrinking a deque drops elements from its back and leaves the addresses of the first
        // four valid. It comes after the free because the old tree's vertices point at the
        // midpoints being dropped.
        Points().resize(4);
        void* corners[4] = {&Points()[0], &Points()[1], &Points()[2], &Points()[3]};
        root = LwNewQuadTree(corners);
    }
}

TEST_F(QuadTreeTest, LeafAndUSplitEmitSharedMidpoints) {
    Rules().clear();
    ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideByTable, Midpoint, nullptr), 1);
    LwQuadTreeTriangles(root, Triangle);
    ASSERT_EQ(Output().size(), 2u);
    EXPECT_EQ(Output()[0], (std::vector<const P*>{&Points()[0], &Points()[1], &Points()[2]}));
    EXPECT_EQ(Output()[1], (std::vector<const P*>{&Points()[0], &Points()[2], &Points()[3]}));
    EXPECT_EQ(root->root->state, 0);

    // No resize is needed here: a leaf makes no midpoints, so Points() still holds four entries
    // and the next two are the split's own.
    LwFreeQuadTree(root, nullptr, nullptr);
    void* corners[4] = {&Points()[0], &Points()[1], &Points()[2], &Points()[3]};
    root = LwNewQuadTree(corners);
    Rules() = {{{0, 0, 1, 1}, 21}};
    ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideByTable, Midpoint, nullptr), 1);
    EXPECT_EQ(root->root->state, 2);
    ASSERT_EQ(Points().size(), 6u);  // one midpoint each on sides 0 and 2
    const P* m0 = &Points()[4];
    const P* m2 = &Points()[5];
    EXPECT_EQ(m0->u, 0.5);
    EXPECT_EQ(m0->v, 0);
    EXPECT_EQ(m2->v, 1);
    Output().clear();
    LwQuadTreeTriangles(root, Triangle);
    ASSERT_EQ(Output().size(), 4u);
    // Counted by pointer. In each half the two midpoints are neighbouring corners, so the diagonal
    // ends at one of them: that one is in two triangles and the other in one. That makes 3 per
    // half and 6 in all.
    int uses = 0;
    for (auto& t : Output())
        for (const P* p : t) uses += (p == m0 || p == m2);
    EXPECT_EQ(uses, 6);  // each midpoint in three triangles, never copied
    EXPECT_EQ(LwQuadChildCount(root), 2);
    EXPECT_EQ(LwQuadLevelU(root->child[1]), 1);
    EXPECT_EQ(LwQuadLevelV(root->child[1]), 0);
    void* side[8];
    int n = 8;
    LwQuadSideVertices(root, 0, &n, side);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(side[1], m0);
    // The count goes in as the array's capacity and comes back as the number of vertices, so it
    // has to be set again before each call.
    n = 8;
    LwQuadSideVertices(root, 1, &n, side);
    EXPECT_EQ(n, 2);
}

TEST_F(QuadTreeTest, BalancingRipplesToACoarseNeighbour) {
    // The right half is split twice at its bottom-left corner; the left
    // half, decided a leaf, must follow across the shared side.
    Rules() = {{{0, 0, 1, 1}, 21}, {{0.5, 0, 1, 1}, 31}, {{0.5, 0, 0.75, 0.5}, 31}};
    Decisions().clear();
    ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideByTable, Midpoint, nullptr), 1);
    // The table has no rule for this half, so DecideByTable answers 16 for it. The 26 found below
    // therefore comes from balancing and not from the decision.
    quad* left = root->child[0];
    EXPECT_EQ(LwQuadSplitCode(left), 26);
    EXPECT_EQ(LwQuadChildCount(left), 2);
    // The left half may be decided more than once; summing the flags shows that exactly one of
    // those calls was a forced one.
    int forced = 0;
    for (auto& d : Decisions())
        if (Same(d.first, {0, 0, 0.5, 1})) forced += d.second;
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(LwQuadForcedSplit(), 0);

    // Without balancing the left half stays a leaf; it then fans from the
    // midpoint of its split side.
    LwFreeQuadTree(root, nullptr, nullptr);
    Points().resize(4);
    void* corners[4] = {&Points()[0], &Points()[1], &Points()[2], &Points()[3]};
    root = LwNewQuadTree(corners);
    Rules() = {{{0, 0, 1, 1}, 21}, {{0.5, 0, 1, 1}, 31}};
    ASSERT_EQ(LwSubdivideQuadTree(root, -1, DecideByTable, Midpoint, nullptr), 1);
    left = root->child[0];
    EXPECT_EQ(LwQuadSplitCode(left), 16);
    Output().clear();
    LwQuadTreeTriangles(left, Triangle);
    // The left half has its four corners plus the midpoint (0.5, 0.5) on the shared side, and a
    // fan over five vertices has 5 - 2 = 3 triangles.
    ASSERT_EQ(Output().size(), 3u);
    const P* fan = Output()[0][1];
    EXPECT_EQ(fan->u, 0.5);
    EXPECT_EQ(fan->v, 0.5);
    for (auto& t : Output()) EXPECT_NE(std::find(t.begin(), t.end(), fan), t.end());
}

// Every interior edge of the output must be used once in each direction:
// no cracks and no T-junctions.
void ExpectCrackFree(const std::vector<std::vector<const P*>>& out) {
    // Keyed by directed pointer pairs. If one side emits A to C while its neighbour emits C to B
    // and B to A, no edge finds its reverse and the check fails. Two separate vertices at one
    // position fail in the same way.
    std::map<std::pair<const P*, const P*>, int> edges;
    double area = 0;
    for (auto& poly : out) {
        area += Area(poly);
        for (size_t i = 0; i < poly.size(); i++) edges[{poly[i], poly[(i + 1) % poly.size()]}]++;
    }
    EXPECT_NEAR(area, 1, 1e-9);
    for (auto& [e, n] : edges) {
        EXPECT_EQ(n, 1);
        // Exact comparison works because coordinates on the border are averages of equal values,
        // which stay exactly 0 or 1. Border edges have no neighbour and so need no reverse.
        bool boundary = (e.first->u == e.second->u && (e.first->u == 0 || e.first->u == 1)) ||
                        (e.first->v == e.second->v && (e.first->v == 0 || e.first->v == 1));
        if (!boundary) {
            EXPECT_EQ(edges.count({e.second, e.first}), 1u) << e.first->u << "," << e.first->v;
        }
    }
}

unsigned gSeed = 0;

// The answer depends on just the quad and gSeed, so asking again about the same quad gives the
// same code. The root is always split in four, and quads at level 5 or deeper are leaves, which
// ends the recursion.
int DecideRandomly(quad* q, quad*) {
    Rect r = QuadRect(q);
    if (LwQuadLevel(q) >= 5) return 16;
    if (LwQuadLevel(q) == 0) return 31;
    // The sum is at most 1112682 for coordinates up to 1, so the conversion to unsigned is in
    // range; the multiplication in the next step wraps, as unsigned arithmetic may.
    unsigned h = static_cast<unsigned>(r.u0 * 1000003 + r.v0 * 7919 + r.u1 * 104729 + r.v1 * 31);
    h = (h + gSeed * 977) * 2654435761u;
    static const int codes[] = {16, 16, 21, 26, 31, 23, 27, 29, 30, 16, 0x10 | 4, 16};
    return codes[(h >> 7) % 12];
}

TEST_F(QuadTreeTest, BalancedOutputIsCrackFree) {
    // Stops at the first failing seed, so the trace names the one to reproduce. DecideRandomly
    // reads the loop variable directly.
    for (gSeed = 0; gSeed < 20 && !HasFailure(); gSeed++) {
        SCOPED_TRACE(gSeed);
        ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideRandomly, Midpoint, nullptr), 1);
        Output().clear();
        LwQuadTreeTriangles(root, Triangle);
        // Guards against a pass on a tree that hardly split.
        EXPECT_GT(Output().size(), 20u);
        ExpectCrackFree(Output());
        Output().clear();
        LwQuadTreePolygons(root, Polygon);
        ExpectCrackFree(Output());
        LwFreeQuadTree(root, nullptr, nullptr);
        Points().resize(4);
        void* corners[4] = {&Points()[0], &Points()[1], &Points()[2], &Points()[3]};
        root = LwNewQuadTree(corners);
    }
    // The loop leaves the seed at its last value; the vertex-freeing test also uses DecideRandomly
    // and expects nothing of the seed but that it is repeatable.
    gSeed = 0;
}

TEST_F(QuadTreeTest, ReentrantSubdivisionIsRefused) {
    // Static so that the lambda can use them without a capture, which it needs to convert to a
    // plain function pointer.
    static quad* tree;
    static int inner;
    tree = root;
    // Tells a callback that never ran (-1) from a nested call that was refused (0).
    inner = -1;
    auto decide = [](quad*, quad*) -> int {
        inner = LwSubdivideQuadTree(tree, 1, DecideByTable, Midpoint, nullptr);
        return 16;
    };
    EXPECT_EQ(LwSubdivideQuadTree(root, 1, decide, Midpoint, nullptr), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(LwSubdivideQuadTree(root, 1, nullptr, Midpoint, nullptr), 0);  // no decision
    EXPECT_EQ(LwSubdivideQuadTree(nullptr, 1, DecideByTable, Midpoint, nullptr), 0);
}

TEST_F(QuadTreeTest, FreeingCallsVertexFreeOncePerUnsharedVertex) {
    ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideRandomly, Midpoint, nullptr), 1);
    // A multiset keeps repeats, so a vertex handed back twice shows up as a count of 2. The static
    // pointer lets the captureless callback reach this test's local set.
    static std::multiset<const void*>* freed;
    std::multiset<const void*> set;
    freed = &set;
    // Collapse side 0 onto its start (as at a pole): its later vertices
    // share that data and are not handed back again.
    int side0 = 64;
    void* on_side0[64];
    // Read before the collapse, while the vertices of side 0 still have data of their own.
    LwQuadSideVertices(root, 0, &side0, on_side0);
    LwCollapseQuadSides(root, 1, [](void* a, void*) -> void* { return a; });
    int quads_left = LwFreeQuadTree(
        root, [](void* d) { freed->insert(d); }, nullptr);
    root = nullptr;
    EXPECT_EQ(quads_left, 0);
    // With 5 vertices on side 0, the last 4 take over the first one's data, so 4 points are never
    // handed back. Points() still owns them.
    EXPECT_EQ(static_cast<int>(set.size()), static_cast<int>(Points().size()) - (side0 - 1));
    for (const void* d : set) EXPECT_EQ(set.count(d), 1u);
    EXPECT_EQ(set.count(on_side0[0]), 1u);
}

TEST_F(QuadTreeTest, WrappedSeamsAreMatched) {
    // Closed in u: side 1 ends up split twice near its start, side 3 not
    // at all, and no balancing ripple reaches the left half.
    LwSetQuadWrap(root, 1);
    EXPECT_EQ(LwGetQuadWrap(root), 1);
    Rules() = {{{0, 0, 1, 1}, 21}, {{0.5, 0, 1, 1}, 31}, {{0.75, 0, 1, 0.5}, 26}};
    for (int balance : {1, -1}) {
        SCOPED_TRACE(balance);
        ASSERT_EQ(LwSubdivideQuadTree(root, balance, DecideByTable, Midpoint, nullptr), 1);
        quad_edge* s3 = LwFindQuadSide(root, 3);
        ASSERT_NE(s3->child0, nullptr);
        // Side 1 has vertices at v = 0, 0.25, 0.5 and 1, so on side 3 the first half is split
        // again and the second is not.
        EXPECT_NE(s3->child0->child0, nullptr);
        EXPECT_EQ(s3->child1->child0, nullptr);
        quad* left = root->child[0];
        if (balance > 0)
            EXPECT_EQ(LwQuadSplitCode(left), 26);  // split across the seam
        else
            EXPECT_EQ(LwQuadChildCount(left), 0);  // only its edge was split
        int n = 8;
        void* v[8];
        LwQuadSideVertices(root, 3, &n, v);
        EXPECT_EQ(n, 4);
        static int merges;
        // Reset on every pass, because a static is initialised just once. Each of the four vertex
        // pairs along the seam then counts one merge.
        merges = 0;
        EXPECT_EQ(LwMergeQuadWrapVertices(root,
                                          [](void* a, void*) -> void* {
                                              merges++;
                                              return a;
                                          }),
                  1);
        EXPECT_EQ(merges, 4);
        LwFreeQuadTree(root, nullptr, nullptr);
        Points().resize(4);
        void* corners[4] = {&Points()[0], &Points()[1], &Points()[2], &Points()[3]};
        root = LwNewQuadTree(corners);
        // The wrap setting belongs to the tree, so the new root needs it again before the next
        // pass.
        LwSetQuadWrap(root, 1);
    }
}

TEST_F(QuadTreeTest, QueriesAndBoundaryMasks) {
    EXPECT_EQ(LwQuadChildCount(nullptr), -1);
    EXPECT_EQ(LwQuadLevel(nullptr), -2);
    EXPECT_EQ(LwIsQuadRoot(root), 1);
    EXPECT_EQ(LwIsQuadLeaf(root), 1);
    EXPECT_EQ(LwQuadBoundarySides(root), 15);
    int mask = -1;
    EXPECT_EQ(LwQuadBoundaryMask(root, &mask), 0);
    LwSetQuadBoundaryMask(root, 0x13);
    EXPECT_EQ(LwQuadBoundaryMask(root, &mask), 1);
    // 0x13 comes back as 3: the bits above the four sides are dropped.
    EXPECT_EQ(mask, 3);
    Rules() = {{{0, 0, 1, 1}, 31}};
    ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideByTable, Midpoint, nullptr), 1);
    quad* top_right = root->child[2];
    EXPECT_EQ(LwQuadBoundarySides(top_right), 2 | 4);
    EXPECT_EQ(LwQuadBoundaryMask(top_right, &mask), 1);
    // This quad touches sides 1 and 2, bits 2 | 4 = 6, and the root's mask is 3, so 3 & 6 = 2 is
    // left. The bottom-left child touches sides 0 and 3, and 3 & 9 = 1.
    EXPECT_EQ(mask, 2);
    EXPECT_EQ(LwQuadBoundaryMask(root->child[0], &mask), 1);
    EXPECT_EQ(mask, 1);
    EXPECT_EQ(LwGetQuadRoot(top_right), root);
    EXPECT_EQ(LwIsQuadRoot(top_right), 0);
    void* m[4];
    EXPECT_EQ(LwQuadSideMidpoints(root, m), 4);
    EXPECT_EQ(static_cast<P*>(m[2])->u, 0.5);
    EXPECT_EQ(static_cast<P*>(m[2])->v, 1);
    // Freeing below a quad keeps the quad and its split sides.
    LwFreeQuadTree(root->child[0], nullptr, nullptr);
    EXPECT_EQ(LwFreeQuadTree(root, nullptr, nullptr), 0);
    root = nullptr;
}

TEST_F(QuadTreeTest, NonRootFreeKeepsTheQuad) {
    Rules() = {{{0, 0, 1, 1}, 21}, {{0, 0, 0.5, 1}, 31}};
    ASSERT_EQ(LwSubdivideQuadTree(root, 1, DecideByTable, Midpoint, nullptr), 1);
    int live = LwLiveQuads();
    // The left half's four children go and the half itself stays, so the returned number of
    // remaining quads is four less.
    EXPECT_EQ(LwFreeQuadTree(root->child[0], nullptr, nullptr), live - 4);
    EXPECT_EQ(LwIsQuadLeaf(root->child[0]), 1);
    Output().clear();
    LwQuadTreeTriangles(root, Triangle);
    double area = 0;
    for (auto& t : Output()) area += Area(t);
    // The half is a leaf again beside a side that may still be split, and the output must still
    // cover the whole square.
    EXPECT_NEAR(area, 1, 1e-12);
}

}  // namespace
