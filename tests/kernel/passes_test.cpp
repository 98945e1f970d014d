// The rendering passes: profile lines and their retained runs, visible
// lines with their kinds, the dispatch of unknown types in every pass,
// polling, nested groups and the ray test.
#include <cmath>

#include "curved_fixture.h"
#include "kernel/geometry/polygon.h"
#include "kernel/geometry/vislines.h"

using namespace curved;

namespace {

const int kPositionOnly[1] = {kLwVarP};

LiPrimitive* Triangle(const float (&p)[9]) {
    const float* values[1] = {p};
    return LiCreatePolygon(3, 1, kPositionOnly, values);
}

// A unit cube about the origin, faces counter-clockwise seen from outside.
LiPrimitive* Cube() {
    // The first four points lie at z = -0.5 and the last four at 0.5. Faces share them by index,
    // so an edge between two faces names the same two points in both.
    const float points[24] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f,
                              -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f,
                              0.5f,  0.5f,  0.5f,  -0.5f, 0.5f,  0.5f};
    const int counts[6] = {4, 4, 4, 4, 4, 4};
    const int indices[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4,
                             1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
    const float* values[1] = {points};
    return LiCreatePolygonMesh(6, counts, indices, 1, kPositionOnly, values);
}

// Runs of drawn lines, each starting where the one before did not end.
int Chains(const std::vector<KernelHarness::Line3D>& lines) {
    int chains = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The ends are compared byte for byte, so 0.0 and -0.0 count as a break. Lines a-b, b-c,
        // d-e make 2 chains, and an empty list makes 0.
        const bool joined = i > 0 && std::memcmp(lines[i].a, lines[i - 1].b, sizeof lines[i].a) == 0;
        if (!joined) chains++;
    }
    return chains;
}

std::vector<int> Kinds(const std::vector<KernelHarness::Line3D>& lines) {
    std::vector<int> kinds;
    for (const auto& l : lines) kinds.push_back(l.kind);
    // Sorting makes the comparison independent of the order in which the lines were drawn.
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

void WireFrame(LiPrimitive* p) {
    LwLinkList list;
    LwLinkListClear(&list);
    LwLinkListAppend(&list, p);
    LwRenderWireFrame(&list);
    // The list links primitives through their own next field. Clearing it leaves no link from this
    // local list behind when the primitive is rendered again or deleted.
    p->next = nullptr;
}

void HiddenLines(std::initializer_list<LiPrimitive*> primitives) {
    LwLinkList list;
    LwLinkListClear(&list);
    for (LiPrimitive* p : primitives) LwLinkListAppend(&list, p);
    LwRenderHiddenLine(&list);
    for (LiPrimitive* p : primitives) p->next = nullptr;
}

class Passes : public CurvedTest {};

TEST_F(Passes, ProfileLinesByType) {
    const float p0[3] = {0, 0, -1}, z[3] = {0, 0, 1}, centre[3] = {0, 0, 0};
    struct Case {
        const char* name;
        LiPrimitive* primitive;
        int chains;
    };
    // Each profile line arrives as one joined chain of short lines, so chains count profile lines.
    // A full turn closes on itself and has 8 distinct lines across u, while a half turn has two
    // separate ends and so 9; the 2 across v come on top.
    const Case cases[] = {
        {"full cylinder: 8 lines across u and 2 across v", Cylinder(p0, z, 1, 2), 10},
        {"full disk: none across u and 2 across v", Disk(centre, z, 1.5f), 2},
        {"half cylinder: 9 and 2", Cylinder(p0, z, 1, 2, 0.5f), 11},
    };
    for (const Case& c : cases) {
        h.lines.clear();
        WireFrame(c.primitive);
        EXPECT_EQ(Chains(h.lines), c.chains) << c.name;
        for (const auto& l : h.lines) EXPECT_EQ(l.kind, 2) << c.name;
        LiDeletePrimitive(c.primitive);
    }
}

TEST_F(Passes, RetainedLinesAreDrawnFromTheirRuns) {
    const float c[3] = {0, 0, 0}, axis[3] = {0.3f, 0, 1};
    // The second round repeats the check with a transform on the torus, so stored points must also
    // be drawn correctly when the primitive is moved.
    for (int moved = 0; moved < 2; ++moved) {
        LiPrimitive* torus = Torus(c, axis, 2, 0.5f);
        LiRefinement* r = LiNewRefinement();
        r->retainLines = 1;
        // Fine enough that one line needs more than one run of 255 points.
        r->minimumLevel = 9;
        r->maximumLevel = 10;
        LwSetCPrimitiveRefinement(torus, r);
        LiDeleteRefinement(r);
        if (moved) {
            LiTransform* t = LwNewTransform();
            const float shift[3] = {0.5f, 0.25f, 0};
            LwSetTranslationTransform(t, shift);
            LiSetPrimitiveTransform(torus, t);
        }
        h.lines.clear();
        WireFrame(torus);
        const auto first = h.lines;
        ASSERT_EQ(LwHasRetainedGeometry(torus, 0), 1);
        void* runs;
        void* points;
        ASSERT_EQ(LwGetRetainedData(torus, &runs, &points), 1);
        int longest = 0, count = 0;
        // Each byte is the number of points in one run and a zero byte ends the list. A byte
        // cannot exceed 255, so a longer line is split over several runs, and count ends up as the
        // number of runs.
        for (auto* b = static_cast<const uint8_t*>(runs); *b; ++b, ++count)
            longest = std::max(longest, int(*b));
        EXPECT_EQ(longest, 255);
        EXPECT_GT(count, 16) << "16 lines, some in several runs";
        // The second render draws what is stored, not the surface again: a
        // stored point moved by hand moves the one line that starts there.
        static_cast<float*>(points)[0] += 0.05f;
        h.lines.clear();
        WireFrame(torus);
        ASSERT_EQ(h.lines.size(), first.size());
        float moved_by = 0;
        // The change to one stored coordinate may show in several of the four components, so
        // absolute differences are added up and cannot cancel.
        for (int k = 0; k < 4; ++k) moved_by += std::fabs(h.lines[0].a[k] - first[0].a[k]);
        EXPECT_GT(moved_by, 1e-3f) << moved;
        for (size_t i = 0; i < first.size(); ++i)
            for (int k = 0; k < 4; ++k) {
                if (i > 0) {
                    EXPECT_NEAR(h.lines[i].a[k], first[i].a[k], 1e-4) << moved << " " << i;
                }
                EXPECT_NEAR(h.lines[i].b[k], first[i].b[k], 1e-4) << moved << " " << i;
            }
        LiDeletePrimitive(torus);
    }
}

TEST_F(Passes, HiddenLinesOfACube) {
    const float eye[3] = {3, 4, 5}, target[3] = {0, 0, 0};
    Camera(eye, target);
    struct Case {
        const char* name;
        int two_sided;
        int classes;
        std::vector<int> kinds;
    };
    // From (3, 4, 5) three faces of the cube are seen. Of its 12 edges 6 form the outline, 3 lie
    // between visible faces and 3 are hidden. The classes value is a sum of bits: 22 is 6 plus 16,
    // and that 16 adds the three inner edges.
    const Case cases[] = {
        {"one-sided: the outline", 0, 6, {14, 14, 14, 14, 14, 14}},
        {"two-sided: the same edges as silhouettes", 1, 6, {28, 28, 28, 28, 28, 28}},
        {"with internal edges: the three visible ones too", 1, 22,
         {24, 24, 24, 28, 28, 28, 28, 28, 28}},
    };
    for (const Case& c : cases) {
        LiPrimitive* cube = Cube();
        LiSetPrimitiveTwoSided(cube, c.two_sided);
        LiSetRenderOption(5, &c.classes);
        h.lines.clear();
        HiddenLines({cube});
        EXPECT_EQ(Kinds(h.lines), c.kinds) << c.name;
        LiDeletePrimitive(cube);
    }
}

TEST_F(Passes, AnEdgeBehindANearerTriangle) {
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0};
    const float up[3] = {0, 1, 0};
    LiSetCamera(eye, target, up, 1, 45);
    LwUpdateEnvironment();
    const float far_points[9] = {-2, -1, 0, 2, -1, 0, 0, 2, 0};
    // Seen from z = 10, the near triangle at z = 2 covers the bottom edge of the far one, at y =
    // -1, from x = -0.25 to 0.25. Its half width at y = -0.8 is 0.2, and the far plane scales that
    // by 10/8. The edge is therefore cut into three pieces with the middle one hidden.
    const float near_points[9] = {-0.5f, -2, 2, 0.5f, -2, 2, 0, 0, 2};
    // With 9 the hidden piece is drawn as kind 7; with 8 it is left out, which explains the 8 and
    // 7 lines expected below.
    for (const int drawn : {8, 9}) {
        LiPrimitive* far_triangle = Triangle(far_points);
        LiPrimitive* near_triangle = Triangle(near_points);
        LiSetPrimitiveTwoSided(far_triangle, 1);
        LiSetPrimitiveTwoSided(near_triangle, 1);
        LiSetRenderOption(6, &drawn);
        h.lines.clear();
        HiddenLines({far_triangle, near_triangle});
        int hidden = 0;
        for (const auto& l : h.lines) {
            EXPECT_TRUE(l.kind == 14 || l.kind == 7) << l.kind;
            if (l.kind != 7) continue;
            hidden++;
            // The piece of the far bottom edge behind the near triangle.
            EXPECT_NEAR(l.a[1], l.b[1], 1e-5);
            EXPECT_LT(std::fabs(l.a[0]), 0.2);
            EXPECT_LT(std::fabs(l.b[0]), 0.2);
        }
        EXPECT_EQ(hidden, drawn == 9 ? 1 : 0);
        // Bottom edge in three pieces, two more far edges, three near ones.
        EXPECT_EQ(h.lines.size(), drawn == 9 ? 8u : 7u);
        LiDeletePrimitive(far_triangle);
        LiDeletePrimitive(near_triangle);
    }
}

TEST_F(Passes, AnEdgeCrossingAVertexLeavesNoDotThere) {
    // The near triangle's left edge passes over the far triangle's lower
    // left corner, so both far edges from that corner cross it at their
    // start: that adds no split, and no line without length is drawn.
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0};
    const float up[3] = {0, 1, 0};
    LiSetCamera(eye, target, up, 1, 45);
    LwUpdateEnvironment();
    const float far_points[9] = {-2, -1, 0, 2, -1, 0, 0, 2, 0};
    // The left edge at x = -1.6 and z = 2 projects to -1.6 * 10/8 = -2 on the far plane, exactly
    // the x of the far corner.
    const float near_points[9] = {-1.6f, -3, 2, 1, 0, 2, -1.6f, 3, 2};
    for (const int drawn : {8, 9}) {
        SCOPED_TRACE(drawn);
        LiPrimitive* far_triangle = Triangle(far_points);
        LiPrimitive* near_triangle = Triangle(near_points);
        LiSetPrimitiveTwoSided(far_triangle, 1);
        LiSetPrimitiveTwoSided(near_triangle, 1);
        LiSetRenderOption(6, &drawn);
        h.lines.clear();
        HiddenLines({far_triangle, near_triangle});
        for (const auto& l : h.lines) {
            const float length = std::hypot(l.b[0] - l.a[0], l.b[1] - l.a[1]);
            EXPECT_GT(length, 1e-3f) << l.a[0] << "," << l.a[1] << " kind " << l.kind;
        }
        // An empty list would pass the loop above without testing anything.
        EXPECT_FALSE(h.lines.empty());
        LiDeletePrimitive(far_triangle);
        LiDeletePrimitive(near_triangle);
    }
}

TEST_F(Passes, SharedEdgesOfOneMeshAreMatched) {
    const float points[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Both faces name the diagonal by the same points 0 and 2, so the mesh has five distinct
    // edges: four outer and one inner. The separate triangles below repeat the coordinates as
    // primitives of their own, so the diagonal is drawn once for each and 3 + 3 = 6 lines come
    // out.
    const int counts[2] = {3, 3}, indices[6] = {0, 1, 2, 0, 2, 3};
    const float* values[1] = {points};
    const float eye[3] = {0.3f, 0.2f, 5}, target[3] = {0.5f, 0.5f, 0};
    Camera(eye, target);
    struct Case {
        int classes;
        bool mesh;
        size_t edges;
    };
    // One mesh: the diagonal is internal (class 16); two polygons: two
    // boundary edges there.
    for (const Case& c : {Case{6, true, 4}, Case{16, true, 1}, Case{6, false, 6}}) {
        LiSetRenderOption(5, &c.classes);
        h.lines.clear();
        if (c.mesh) {
            LiPrimitive* mesh = LiCreatePolygonMesh(2, counts, indices, 1, kPositionOnly, values);
            LiSetPrimitiveTwoSided(mesh, 1);
            HiddenLines({mesh});
            LiDeletePrimitive(mesh);
        } else {
            const float a[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0}, b[9] = {0, 0, 0, 1, 1, 0, 0, 1, 0};
            LiPrimitive* first = Triangle(a);
            LiPrimitive* second = Triangle(b);
            LiSetPrimitiveTwoSided(first, 1);
            LiSetPrimitiveTwoSided(second, 1);
            HiddenLines({first, second});
            LiDeletePrimitive(first);
            LiDeletePrimitive(second);
        }
        EXPECT_EQ(h.lines.size(), c.edges) << c.classes << " " << c.mesh;
    }
}

TEST_F(Passes, AStopAtTheFirstLeafGivesEverythingBack) {
    const float eye[3] = {3, 4, 5}, target[3] = {0, 0, 0};
    Camera(eye, target);
    LiPrimitive* cube = Cube();
    const float c[3] = {1.5f, 0, 0};
    LiPrimitive* sphere = Sphere(c, 0.7f);
    // The first two polls let the pass go on and the third stops it.
    h.poll_script = {0, 0, 1};
    h.lines.clear();
    HiddenLines({cube, sphere});
    EXPECT_EQ(gRenderInterrupted, 1);
    EXPECT_TRUE(h.lines.empty());
    // Lines are not the only thing to check: a stopped render must also leave no visible polygon
    // records behind.
    EXPECT_EQ(LwVisiblePolygonCount(), 0);
    // The flag is global and would stop the renders of later tests.
    gRenderInterrupted = 0;
    LiDeletePrimitive(cube);
    LiDeletePrimitive(sphere);
}

TEST_F(Passes, RefusedVisibleLineRecordsBackOutOnce) {
    const float eye[3] = {3, 4, 5}, target[3] = {0, 0, 0};
    Camera(eye, target);
    int refused = 0;
    // Each round refuses a later allocation, after n have succeeded. Small n fail inside the
    // render, and once n exceeds what the render asks for it completes.
    for (long n = 0; n < 60; n += 3) {
        LiPrimitive* cube = Cube();
        LiSetPrimitiveTwoSided(cube, 1);
        // Blocks kept from the round before could serve requests without a new allocation, which
        // would shift the point of refusal, so they are released before fail_after is set.
        LwReleaseFreeLists();
        h.messages.clear();
        h.lines.clear();
        h.fail_after = n;
        HiddenLines({cube});
        h.fail_after = -1;
        const auto memory = h.MessagesOf(kLwMsgMemory);
        // The interrupt flag also tells that the render gave up for lack of memory. Then exactly
        // one message is expected, even if several callers see the failure on the way out;
        // otherwise the cube's six outline edges must be there.
        if (gRenderInterrupted) {
            refused++;
            EXPECT_EQ(memory.size(), 1u) << n;
        } else {
            EXPECT_TRUE(memory.empty()) << n;
            EXPECT_EQ(h.lines.size(), 6u) << n;
        }
        gRenderInterrupted = 0;
        LiDeletePrimitive(cube);
        // Whether the render finished or gave up, every record taken from these lists has to be
        // returned.
        for (const char* list : {"vertex", "edge_data", "poly_data", "topology", "segment_data"})
            ASSERT_EQ(FreeListInUse(list), 0) << n << " " << list;
    }
    // This makes sure the sweep refused at least one allocation inside the render; without it,
    // rounds that all complete would pass.
    EXPECT_GT(refused, 0);
}

TEST_F(Passes, HiddenLinesOfCurvedSurfaces) {
    // A sphere in front of a torus: silhouettes only, each drawn visible or
    // not at all.
    const float eye[3] = {0, -8, 3}, target[3] = {0, 0, 0};
    Camera(eye, target);
    const float c0[3] = {0, -1, 0}, c1[3] = {0, 1, 0}, axis[3] = {0, 0, 1};
    LiPrimitive* sphere = Sphere(c0, 0.8f);
    LiPrimitive* torus = Torus(c1, axis, 1.5f, 0.4f);
    LiSetPrimitiveTwoSided(sphere, 1);
    LiSetPrimitiveTwoSided(torus, 1);
    h.lines.clear();
    HiddenLines({sphere, torus});
    // The curved surfaces are drawn by way of polygons, so each silhouette is made of many short
    // edges.
    EXPECT_GT(h.lines.size(), 50u);
    // Kind 28 is also what the two-sided cube gives for its silhouettes. Kind 7, the hidden piece
    // in the triangle test, must not appear.
    for (const auto& l : h.lines) EXPECT_EQ(l.kind, 28);
    LiDeletePrimitive(sphere);
    LiDeletePrimitive(torus);
}

TEST_F(Passes, UnknownTypesAreReportedInEveryPass) {
    const float centre[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    LwQuadricSurface* q = LwCreateQuadricOnSurface(LwCreateEllipsoidalSurface(centre, axis, 1, 2));
    LiBound2D range;
    LwSetParameterRect(&range, 0, 0, 1, 1);
    const float box[6] = {-1, -1, -2, 1, 1, 2};
    LiPrimitive* ellipsoid = LwCreateCPrimitive(kPrimEllipsoid, q, &range, box);
    const float points[9] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
    LiPrimitive* triangle = Triangle(points);
    LiSetPrimitiveTwoSided(triangle, 1);
    LwLinkList list;
    // The list is filled anew for each pass, since LwBucketPrimitives empties it. The triangle
    // beside the ellipsoid shows that an unknown type does not keep the known one from being
    // drawn.
    auto fill = [&] {
        LwLinkListClear(&list);
        LwLinkListAppend(&list, triangle);
        LwLinkListAppend(&list, ellipsoid);
    };
    // The severity is a parameter because the bucketing pass reports a notice where the other
    // three report an error.
    auto reported = [&](int severity) {
        return h.HasMessage(kLwMsgGeneral, severity, "cannot render primitive type 26");
    };
    fill();
    LwRenderWireFrame(&list);
    EXPECT_TRUE(reported(kLwError));
    EXPECT_EQ(h.lines.size(), 3u);
    // Old messages are dropped so that a report from the previous pass cannot satisfy the next
    // check.
    h.messages.clear();
    h.lines.clear();
    fill();
    LwRenderHiddenLine(&list);
    EXPECT_TRUE(reported(kLwError));
    EXPECT_EQ(h.lines.size(), 3u);
    h.messages.clear();
    fill();
    LwRenderRetained(&list);
    EXPECT_TRUE(reported(kLwError));
    h.messages.clear();
    fill();
    // The buckets are used only between this call and LwEndScanConversion, so the test stops here
    // if it fails.
    ASSERT_EQ(LwBeginScanConversion(), 1);
    LwBucketPrimitives(&list);
    EXPECT_TRUE(reported(kLwNotice));
    EXPECT_EQ(list.count, 0);
    int bucketed = 0;
    // The buckets run from row 0 and the first null marks the end. Summing over them shows that
    // the triangle was put in exactly one and the ellipsoid in none.
    for (int row = 0; LwPrimitiveStartBucket(row); ++row) {
        LwLinkList* bucket = LwPrimitiveStartBucket(row);
        for (auto* p = static_cast<LiPrimitive*>(bucket->first); p; p = p->next) {
            EXPECT_EQ(p, triangle);
            bucketed++;
        }
        // The triangle is taken out of its bucket before scan conversion ends, since the test
        // still owns it and deletes it below.
        LwLinkListClear(bucket);
    }
    EXPECT_EQ(bucketed, 1);
    LwEndScanConversion();
    triangle->next = ellipsoid->next = nullptr;
    LiDeletePrimitive(triangle);
    LiDeletePrimitive(ellipsoid);
}

TEST_F(Passes, PollingAndNesting) {
    // The hidden-line pass asks the driver at the 99th and 199th primitive.
    std::vector<LiPrimitive*> triangles;
    LwLinkList list;
    LwLinkListClear(&list);
    // Polls at 99 and 199 are 100 apart, so a third would need a 299th primitive and 250 give
    // exactly 2.
    for (int i = 0; i < 250; ++i) {
        const float x = 0.01f * i;
        const float p[9] = {x, 0, 0, x + 0.01f, 0, 0, x, 0.01f, 0};
        triangles.push_back(Triangle(p));
        LiSetPrimitiveTwoSided(triangles.back(), 1);
        LwLinkListAppend(&list, triangles.back());
    }
    // The pass is called directly here, not through LwRenderHiddenLine, so the test has to set up
    // the visible-line state itself and free it afterwards. The poll count is cleared in between
    // and covers this pass alone.
    LwInitVisibleLines();
    h.polls = 0;
    LwHiddenLinePass(&list);
    EXPECT_EQ(h.polls, 2);
    LwFreeVisibleLines();
    for (LiPrimitive* t : triangles) LiDeletePrimitive(t);

    // A group nested three deep is expanded all the way.
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    LiPrimitive* leaf = Triangle(p);
    LiPrimitive* g1 = LiCreateGroup(1, &leaf);
    LiPrimitive* g2 = LiCreateGroup(1, &g1);
    LiPrimitive* g3 = LiCreateGroup(1, &g2);
    h.lines.clear();
    WireFrame(g3);
    // The three edges of the leaf appear once, so no level of grouping drops or repeats it.
    EXPECT_EQ(h.lines.size(), 3u);
    // Groups are deleted from the outside in, so no group is left holding a member that is already
    // gone.
    LiDeletePrimitive(g3);
    LiDeletePrimitive(g2);
    LiDeletePrimitive(g1);
    LiDeletePrimitive(leaf);
}

TEST_F(Passes, RaysFindTheNearerHit) {
    // Two unit squares lie at z = 0 and z = 1. From z = 5 straight down, the ray meets the upper
    // one at t = 4 and the lower one at t = 5.
    const float points[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                              0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const int counts[2] = {4, 4}, indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const float* values[1] = {points};
    LiPrimitive* layers = LiCreatePolygonMesh(2, counts, indices, 1, kPositionOnly, values);
    const float origin[3] = {0.5f, 0.5f, 5}, down[3] = {0, 0, -1};
    struct Case {
        float t_min, t_max;
        int hit;
        float t;
    };
    // The nearer square is second in the mesh, so taking the first hit found would give 5 instead
    // of 4. A t_min of 4.5 rules the nearer one out and leaves 5, and a t_max of 3 ends before
    // both.
    for (const Case& c : {Case{0, 100, 1, 4}, Case{4.5f, 100, 1, 5}, Case{0, 3, 0, 0}}) {
        float t = -1;
        EXPECT_EQ(LwRayHitsPrimitive(layers, origin, down, c.t_min, c.t_max, &t), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
    // A ray nearly in a polygon's plane misses it.
    const float grazing[3] = {1, 0, 0.00005f};
    float t;
    EXPECT_EQ(LwRayHitsPolygon(static_cast<LwPolygon*>(
                                   static_cast<LwMeshRecord*>(layers->data)->polygons.first),
                               origin, grazing, &t),
              0);
    // A curved primitive: the box test uses this ray's classes, whatever
    // ray was prepared before.
    const float c[3] = {0, 0, 0};
    LiPrimitive* sphere = Sphere(c, 1);
    const float sideways[3] = {1, 0, 0};
    // This leaves the prepared state of another direction behind, so the call below succeeds only
    // if it prepares its own ray. The sphere of radius 1 is met from z = 3 at t = 2.
    LwPrepareRay(sideways);
    const float above[3] = {0, 0, 3};
    ASSERT_EQ(LwRayHitsPrimitive(sphere, above, down, 0, 100, &t), 1);
    EXPECT_NEAR(t, 2, 0.01);
    // A ray along y beside the box's x slab misses, whatever y and z say.
    const float box[6] = {0, 0, 0, 1, 1, 1}, beside[3] = {2, -5, 0.5f}, along_y[3] = {0, 1, 0};
    // LwRayHitsBox takes no direction and relies on the ray prepared last, so this call must come
    // first. The start has x = 2, outside 0 to 1, and x never changes along y.
    LwPrepareRay(along_y);
    float near_t;
    EXPECT_EQ(LwRayHitsBox(box, beside, &near_t), 0);
    LwSetDecompositionData(1, 1, 0);
    LiDeletePrimitive(sphere);
    LiDeletePrimitive(layers);
}

}  // namespace
