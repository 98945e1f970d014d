// The octree and the ray tracer: polygon-box and point tests, queries
// against testing every polygon, culling and shadow rules, the memory
// budget, transparent surfaces, secondary-ray limits and the two
// ray-traced image modes against the preview scanline.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "mockshader.h"
#include "scene_fixture.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/render/lighting.h"
#include "kernel/render/octtree.h"
#include "kernel/render/raytrace.h"
#include "kernel/render/scan.h"

namespace {

// A small deterministic generator.
struct Random {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0f;
    }
    float In(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

class RayTraceTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LiCreateStandardBackgrounds();
    }
    void TearDown() override {
        LwEndRayTracing();
        LiSetBackground(nullptr);
        for (LiBackground* b : backgrounds_) LiDeleteBackground(b);
        SceneTest::TearDown();
    }
    std::vector<std::vector<uint8_t>> Image() const {
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < h.height; ++y) {
            auto it = h.rows.find(h.y0 + y);
            rows.push_back(it == h.rows.end() ? std::vector<uint8_t>() : it->second);
        }
        return rows;
    }
    const uint8_t* Pixel(int x, int y) { return h.rows[y].data() + 3 * x; }
    int Grey(const float world[3]) {
        float pixel[2];
        LiWorldToPixel(pixel, world);
        const uint8_t* p = Pixel(int(pixel[0]), int(pixel[1]));
        return (p[0] + p[1] + p[2]) / 3;
    }
    static void SetLevels(int levels, int limit) {
        LiSetRenderOption(0, &levels);
        LiSetRenderOption(1, &limit);
    }

    // A field of n x n small tilted quads and some loose triangles over
    // [-4, 4]^2, for queries.
    void Field(int n, uint32_t seed) {
        Random r{seed};
        const float step = 8.0f / n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float c[3] = {-4 + (i + 0.5f) * step, -4 + (j + 0.5f) * step,
                                    r.In(-0.5f, 0.5f)};
                const float front[3] = {r.In(-0.3f, 0.3f), r.In(-0.3f, 0.3f), 1.0f};
                float corners[12];
                const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    const float x = su[k] * step * 0.45f, y = sv[k] * step * 0.45f;
                    corners[3 * k] = c[0] + x;
                    corners[3 * k + 1] = c[1] + y;
                    corners[3 * k + 2] = c[2] - (front[0] * x + front[1] * y);
                }
                LiPrimitive* p = Add(Face(4, corners, front));
                if ((i + j) % 3 == 0) LiSetPrimitiveTwoSided(p, 1);
            }
        for (int k = 0; k < 40; ++k) {
            float t[9];
            for (int v = 0; v < 3; ++v) {
                t[3 * v] = r.In(-4, 4);
                t[3 * v + 1] = r.In(-4, 4);
                t[3 * v + 2] = r.In(-1, 2);
            }
            const float front[3] = {r.In(-1, 1), r.In(-1, 1), 1.0f};
            LiSetPrimitiveTwoSided(Add(Face(3, t, front)), 1);
        }
        Use();
    }

    // n large two-sided triangles crossing each other in [-2, 2]^3: cells
    // hold many polygons down to small sizes.
    void Haystack(int n, uint32_t seed) {
        Random r{seed};
        for (int k = 0; k < n; ++k) {
            float t[9];
            for (float& v : t) v = r.In(-2, 2);
            const float front[3] = {r.In(-1, 1), r.In(-1, 1), r.In(-1, 1)};
            LiSetPrimitiveTwoSided(Add(Face(3, t, front)), 1);
        }
        Use();
    }

    std::vector<LiBackground*> backgrounds_;
};

LwPolygon* PolygonOf(LiPrimitive* p) {
    return static_cast<LwPolygon*>(p->data);
}

// ---- Octree geometry ----

TEST_F(RayTraceTest, PolygonBoxAndPointTests) {
    const float tri[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    const float up[3] = {0, 0, 1};
    LwPolygon* p = PolygonOf(Add(Face(3, tri, up)));
    struct BoxCase {
        float box[6];
        bool touches;
        const char* what;
    } boxes[] = {
        {{-1, 0.5f, -1, 0.5f, -0.1f, 0.1f}, true, "holds a corner"},
        {{1, 1.5f, 1, 1.5f, -1, 1}, true, "inside the face, no corner in it"},
        {{-0.5f, 0.5f, 1, 2, -1, 1}, true, "crossed by an edge"},
        {{3, 3.5f, 3, 3.5f, -1, 1}, false, "beyond the long edge, plane through it"},
        {{1, 2, 1, 2, 0.5f, 1}, false, "above the plane"},
        {{5, 6, -1, 1, -1, 1}, false, "beyond every corner"},
    };
    for (const BoxCase& c : boxes)
        EXPECT_EQ(LwPolygonMissesBox(c.box, p) == 0, c.touches) << c.what;
    struct PointCase {
        float x, y;
        int inside;
    } points[] = {{1, 1, 1}, {2, 2, 1}, {4, 0, 1}, {2, 0, 1}, {0, 3, 1},
                  {3, 3, 0}, {2.01f, 2.01f, 0}, {-0.01f, 1, 0}, {5, 0, 0}};
    for (const PointCase& c : points) {
        const float point[3] = {c.x, c.y, 0};
        EXPECT_EQ(LwOctreePointInPolygon(point, p), c.inside) << c.x << ", " << c.y;
    }
    // A concave outline: the notch is outside.
    const float notch[15] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 2, 1, 0, 0, 4, 0};
    LwPolygon* q = PolygonOf(Add(Face(5, notch, up)));
    const float in_notch[3] = {2, 3, 0}, below_notch[3] = {2, 0.5f, 0};
    EXPECT_EQ(LwOctreePointInPolygon(in_notch, q), 0);
    EXPECT_EQ(LwOctreePointInPolygon(below_notch, q), 1);
}

TEST_F(RayTraceTest, HitWeightsInterpolateTheHitPoint) {
    const float quad[12] = {-1, -1, 0, 2, -1, 0, 1.5f, 1, 0, -1, 2, 0};
    const float up[3] = {0, 0, 1};
    Add(Face(4, quad, up));
    Use();
    const float down[3] = {0, 0, -1};
    const float targets[][2] = {{0, 0}, {1.2f, -0.5f}, {-0.9f, 1.8f}, {0.5f, 0.5f}};
    for (const auto& t : targets) {
        const float origin[3] = {t[0], t[1], 3};
        ASSERT_NE(LwIntersectScene(origin, down, 0.001, 10, nullptr), nullptr);
        float point[3], w[4];
        LwVertexHeader* l[4];
        const float d = LwGetHitInterpolation(point, &w[0], &l[0], &w[1], &l[1], &w[2], &l[2],
                                              &w[3], &l[3]);
        EXPECT_NEAR(d, 3.0f, 1e-5);
        float sum = 0, at[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            ASSERT_NE(l[k], nullptr);
            sum += w[k];
            for (int i = 0; i < 3; ++i) at[i] += w[k] * l[k]->P[i];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], point[i], 1e-4) << t[0] << ", " << t[1];
    }
    // A miss leaves no links and quarter weights.
    const float away[3] = {0, 0, 1}, origin[3] = {0, 0, 3};
    EXPECT_EQ(LwIntersectScene(origin, away, 0.001, 10, nullptr), nullptr);
    float point[3], w[4];
    LwVertexHeader* l[4];
    LwGetHitInterpolation(point, &w[0], &l[0], &w[1], &l[1], &w[2], &l[2], &w[3], &l[3]);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(l[k], nullptr);
        EXPECT_EQ(w[k], 0.25f);
    }
}

// ---- Queries ----

// On a field as deep as a sixth of its width, and on the same field with a
// ground eighty wide under it, whose cells are not halved in height until
// they are about as wide as they are high.
TEST_F(RayTraceTest, OctreeQueriesFindWhatTestingEveryPolygonFinds) {
    Field(24, 7);
    const float up[3] = {0, 0, 1}, below[3] = {0, 0, -1.5f};
    Square(below, 0, 1, 40, up);
    struct Ray {
        float o[3], d[3];
    };
    std::vector<Ray> rays;
    Random r{99};
    for (int i = 0; i < 600; ++i) {
        Ray ray;
        for (int k = 0; k < 3; ++k) ray.o[k] = r.In(-6, 6);
        ray.o[2] = r.In(1, 6);
        for (int k = 0; k < 3; ++k) ray.d[k] = r.In(-1, 1);
        if (i % 5 == 0) ray.d[0] = 0;  // parallel to a cell face
        if (i % 7 == 0) ray.d[1] = 0;
        rays.push_back(ray);
    }
    auto run = [&](int levels, int limit, bool shadow) {
        SetLevels(levels, limit);
        LwEndRayTracing();
        gLwShadowRay = shadow ? 1 : 0;
        std::vector<std::pair<LwPolygon*, float>> hits;
        for (const Ray& ray : rays) {
            LwPolygon* p = LwIntersectScene(ray.o, ray.d, 0.001, 40, nullptr);
            float point[3], w[4];
            LwVertexHeader* l[4];
            const float t = p ? LwGetHitInterpolation(point, &w[0], &l[0], &w[1], &l[1], &w[2],
                                                      &l[2], &w[3], &l[3])
                              : 0.0f;
            hits.emplace_back(p, t);
        }
        gLwShadowRay = 0;
        return hits;
    };
    for (bool ground : {false, true}) {
        SCOPED_TRACE(ground ? "with the ground" : "the field alone");
        LiSetRenderPrimitives(primitives_.data(), static_cast<int>(primitives_.size()) - (ground ? 0 : 1));
        for (bool shadow : {false, true}) {
            const auto all = run(0, 8, shadow);
            int hit = 0;
            for (const auto& x : all) hit += x.first != nullptr;
            EXPECT_GT(hit, 50);
            const std::pair<int, int> settings[] = {{8, 8}, {5, 2}, {16, 1}};
            for (const auto& s : settings) {
                const auto tree = run(s.first, s.second, shadow);
                for (size_t i = 0; i < rays.size(); ++i) {
                    EXPECT_EQ(tree[i].first, all[i].first) << "ray " << i << " levels " << s.first;
                    EXPECT_NEAR(tree[i].second, all[i].second, 1e-4) << "ray " << i;
                }
            }
        }
    }
}

// A blocking query finds something exactly when the nearest-hit query
// does: rays through many cells, rays that start on the planes dividing the
// cells, several blockers along one ray, the excluded surface and a surface
// that casts no shadow.
TEST_F(RayTraceTest, BlockingQueriesAgreeWithNearestHits) {
    // Squares at z = -4 and z = 4 make the bound a cube centred on the
    // origin: the coordinate planes divide its cells.
    const float up[3] = {0, 0, 1};
    const float floor_c[3] = {0, 0, -4}, roof_c[3] = {0, 0, 4};
    Square(floor_c, 0, 1, 4, up);
    Square(roof_c, 0, 1, 4, up);
    // Three blockers stacked over (2.5, 2.5); the top one casts no shadow.
    LiPrimitive* stack[3];
    for (int k = 0; k < 3; ++k) {
        const float c[3] = {2.5f, 2.5f, 1.0f + k};
        stack[k] = Square(c, 0, 1, 0.4f, up);
    }
    LiSetPrimitiveCastsShadows(stack[2], 0);
    Haystack(40, 5);
    struct Ray {
        float o[3], d[3];
        double tmin;
    };
    std::vector<Ray> rays;
    Random r{17};
    for (int i = 0; i < 400; ++i) {
        Ray ray{};
        for (int k = 0; k < 3; ++k) {
            ray.o[k] = r.In(-5, 5);
            ray.d[k] = r.In(-1, 1);
        }
        // On one, two or three dividing planes, some running along one.
        if (i % 2 == 0) ray.o[i % 3] = 0;
        if (i % 6 == 0) ray.o[(i + 1) % 3] = 0;
        if (i % 12 == 0) ray.o[(i + 2) % 3] = 0;
        if (i % 5 == 0) ray.d[i % 3] = 0;
        ray.tmin = 0.001;
        rays.push_back(ray);
    }
    // Segments that start where the ray meets a dividing plane.
    for (int i = 0; i < 100; ++i) {
        Ray ray{};
        const float t = r.In(1, 4);
        for (int k = 0; k < 3; ++k) ray.d[k] = r.In(-1, 1);
        ray.d[i % 3] = i % 2 ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k) ray.o[k] = r.In(-3, 3);
        ray.o[i % 3] = -ray.d[i % 3] * t;
        ray.tmin = t;
        rays.push_back(ray);
    }
    auto nearest = [&](int levels, int limit, bool shadow) {
        SetLevels(levels, limit);
        LwEndRayTracing();
        gLwShadowRay = shadow ? 1 : 0;
        std::vector<LwPolygon*> hits;
        for (const Ray& ray : rays) hits.push_back(LwIntersectScene(ray.o, ray.d, ray.tmin, 40, nullptr));
        gLwShadowRay = 0;
        return hits;
    };
    const auto all = nearest(0, 8, false);
    const auto all_shadow = nearest(0, 8, true);
    int hit = 0;
    for (LwPolygon* p : all_shadow) hit += p != nullptr;
    EXPECT_GT(hit, 100);
    EXPECT_LT(hit, int(rays.size()) - 50);
    const std::pair<int, int> settings[] = {{8, 8}, {5, 2}, {16, 1}};
    for (const auto& setting : settings) {
        SCOPED_TRACE("levels " + std::to_string(setting.first));
        EXPECT_EQ(nearest(setting.first, setting.second, false), all);
        EXPECT_EQ(nearest(setting.first, setting.second, true), all_shadow);
        gLwShadowRay = 1;
        for (size_t i = 0; i < rays.size(); ++i) {
            const Ray& ray = rays[i];
            EXPECT_EQ(LwSceneBlocksRay(ray.o, ray.d, ray.tmin, 40, nullptr),
                      all_shadow[i] != nullptr)
                << "ray " << i;
        }
        // Up through the stack: the lower two block, the top one does not.
        const float below[3] = {2.5f, 2.5f, 0.5f}, above_two[3] = {2.5f, 2.5f, 2.5f};
        const float upward[3] = {0, 0, 1};
        EXPECT_EQ(LwSceneBlocksRay(below, upward, 0.001, 3.0, nullptr), 1);
        EXPECT_EQ(LwSceneBlocksRay(below, upward, 0.001, 3.0, PolygonOf(stack[0])), 1);
        EXPECT_EQ(LwSceneBlocksRay(below, upward, 0.001, 0.4, nullptr), 0);
        EXPECT_EQ(LwSceneBlocksRay(above_two, upward, 0.001, 1.0, nullptr), 0);
        gLwShadowRay = 0;
    }
}

TEST_F(RayTraceTest, CullingShadowsExclusionAndLimits) {
    const float c[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LiPrimitive* floor = Square(c, 0, 1, 1, up);
    const float c2[3] = {3, 0, 0};
    LiPrimitive* shadowless = Square(c2, 0, 1, 1, up);
    LiSetPrimitiveCastsShadows(shadowless, 0);
    Use();
    const float above[3] = {0, 0, 2}, below[3] = {0, 0, -2};
    const float above2[3] = {3, 0, 2}, below2[3] = {3, 0, -2};
    const float down[3] = {0, 0, -1}, upward[3] = {0, 0, 1}, along[3] = {1, 0, 0};
    const float on[3] = {0, 0, 0};
    struct Case {
        const float* o;
        const float* d;
        double tmin, tmax;
        int shadow;
        void* excluded;
        LiPrimitive* expected;
        const char* what;
    } cases[] = {
        {above, down, 0.001, 10, 0, nullptr, floor, "front face"},
        {below, upward, 0.001, 10, 0, nullptr, nullptr, "back face culled"},
        {below, upward, 0.001, 10, 1, nullptr, floor, "back face blocks a shadow ray"},
        {below2, upward, 0.001, 10, 1, nullptr, nullptr, "no-shadow primitive, from behind"},
        {above2, down, 0.001, 10, 1, nullptr, nullptr, "no-shadow primitive, from the front"},
        {above2, down, 0.001, 10, 0, nullptr, shadowless, "it is seen all the same"},
        {above, down, 0.001, 10, 0, PolygonOf(floor), nullptr, "excluded"},
        {on, upward, 0.0, 10, 1, PolygonOf(floor), nullptr, "leaving it at t = 0"},
        {above, along, 0.001, 10, 0, nullptr, nullptr, "parallel"},
        {above, down, 0.001, 1.5, 0, nullptr, nullptr, "beyond tmax"},
        {above, down, 5, 1, 0, nullptr, nullptr, "tmax below tmin"},
    };
    for (const Case& k : cases) {
        gLwShadowRay = k.shadow;
        LwPolygon* hit = LwIntersectScene(k.o, k.d, k.tmin, k.tmax, k.excluded);
        gLwShadowRay = 0;
        EXPECT_EQ(hit, k.expected ? PolygonOf(k.expected) : nullptr) << k.what;
    }
    // Two coplanar faces: the one facing the ray more directly wins.
    LiPrimitive* tilted = Square(c, 0, 1, 1, std::vector<float>{0.2f, 0, 1}.data());
    LiSetPrimitiveTwoSided(tilted, 1);
    Use();
    LwEndRayTracing();
    const float slant[3] = {0.6f, 0, -0.8f}, from[3] = {-1.5f, 0, 2};
    LwPolygon* hit = LwIntersectScene(from, slant, 0.001, 10, nullptr);
    ASSERT_NE(hit, nullptr);
    const float* n = hit->plane;
    EXPECT_LT(n[0] * slant[0] + n[1] * slant[1] + n[2] * slant[2], -0.5f);
}

TEST_F(RayTraceTest, UnknownTypesAreReportedAndLeftOut) {
    const float c[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LiPrimitive* odd = Square(c, 0, 1, 5, up);
    LiPrimitive* kept = Square(std::vector<float>{0, 0, -1}.data(), 0, 1, 1, up);
    odd->type = kPrimEllipsoid;
    Use();
    const float above[3] = {0, 0, 2}, down[3] = {0, 0, -1};
    LwPolygon* hit = LwIntersectScene(above, down, 0.001, 10, nullptr);
    odd->type = kPrimPolygon;
    EXPECT_EQ(hit, PolygonOf(kept));
    EXPECT_TRUE(h.HasMessage(kLwMsgGeneral, kLwError, "invalid primitive type 26 encountered"));
    EXPECT_EQ(LwOctreePolygonCount(), 1);
}

// The octree spans the scene's bound on each axis on its own, widened by half
// a finest cell, and counts its records at their stored sizes: 12 bytes a
// list, 36 a node, 4 a polygon entry, 4 a split plane.
TEST_F(RayTraceTest, OctreeBoundIsTheSceneBoundAndCountsStoredSizes) {
    const float up[3] = {0, 0, 1};
    const float a[9] = {-1.0f, -1.0f, -0.25f, -0.8f, -1.0f, -0.25f, -1.0f, -0.8f, -0.25f};
    const float b[9] = {1.0f, 1.0f, 0.25f, 0.8f, 1.0f, 0.25f, 1.0f, 0.8f, 0.25f};
    Add(Face(3, a, up));
    Add(Face(3, b, up));
    const float wide[3] = {0, 0, -0.25f};
    Square(wide, 0, 1, 4, up);  // -4..4 across, flat in z
    Use();
    const float away[3] = {0, 0, 1}, far_off[3] = {50, 50, 50};
    struct Case {
        int levels, limit;
        int64_t built;       // after the build alone
        int64_t subdivided;  // after a ray enters the root (-1: not looked at)
    } cases[] = {
        // Three tables of N + 1 planes, the root list and its three entries.
        {8, 8, 3 * 4 * 257 + 12 + 3 * 4, -1},
        // N = 2, one polygon a cell at most: a node and its children,
        // refined at once. The scene is eight wide and half high, so the
        // children span its height: four cells, each crossed by the square,
        // two of them holding a small triangle too, keep lists of their own;
        // the root's list is gone.
        {1, 1, 3 * 4 * 3 + 12 + 3 * 4, 3 * 4 * 3 + 36 + 2 * (12 + 2 * 4) + 2 * (12 + 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("levels " + std::to_string(c.levels));
        SetLevels(c.levels, c.limit);
        LwEndRayTracing();
        EXPECT_EQ(LwIntersectScene(far_off, away, 0.001, 10, nullptr), nullptr);
        ASSERT_TRUE(LwOctreeBuilt());
        EXPECT_EQ(LwOctreeMemoryUsed(), c.built);
        float box[6];
        LwGetOctreeBound(box);
        // Scene bound (-4, -4, -0.25) to (4, 4, 0.25), each axis widened by
        // half a finest cell of its own extent.
        const double half = 0.5 / (1 << c.levels);
        const double lo[3] = {-4, -4, -0.25}, hi[3] = {4, 4, 0.25};
        for (int k = 0; k < 3; ++k) {
            const double extent = hi[k] - lo[k];
            EXPECT_NEAR(box[k], lo[k] - half * extent, 1e-6) << "axis " << k;
            EXPECT_NEAR(box[3 + k], hi[k] + half * extent, 1e-6) << "axis " << k;
        }
        if (c.subdivided < 0) continue;
        const float over[3] = {-1.9f, -1.9f, 1}, down[3] = {0, 0, -1};
        EXPECT_NE(LwIntersectScene(over, down, 0.001, 10, nullptr), nullptr);
        EXPECT_EQ(LwOctreeMemoryUsed(), c.subdivided);
    }
    // A scene flat on one axis: at least 2e-6 across it before the widening.
    LiSetRenderPrimitives(&primitives_.back(), 1);
    SetLevels(4, 8);
    LwEndRayTracing();
    EXPECT_EQ(LwIntersectScene(far_off, away, 0.001, 10, nullptr), nullptr);
    float box[6];
    LwGetOctreeBound(box);
    const double extent = 2e-6, half = 0.5 / 16;
    EXPECT_NEAR(box[2], -0.25 - 1e-6 - half * extent, 1e-7);
    EXPECT_NEAR(box[5], -0.25 + 1e-6 + half * extent, 1e-7);
    EXPECT_NEAR(box[0], -4 - half * 8, 1e-6);
    LwEndRayTracing();
}

// A ray through the point where cells meet goes on into the cell diagonally
// beyond and leaves alone the cells it only touches there: entering a cell
// refines it, so the octree grows by the cells of the two halves of the ray
// and no more. Eight clusters of triangles, one round each octant's corner
// and mirrored, none on the rays: each of the root's children needs
// subdividing once entered.
TEST_F(RayTraceTest, RaysThroughCellCornersSkipTheCellsTheyTouch) {
    Random r{23};
    std::vector<float> cluster;
    for (int k = 0; k < 10; ++k)
        for (int v = 0; v < 3; ++v) {
            cluster.push_back(2.0f + r.In(-0.3f, 0.3f));
            cluster.push_back(0.8f + r.In(-0.2f, 0.2f));
            cluster.push_back(1.6f + r.In(-0.2f, 0.2f));
        }
    for (int octant = 0; octant < 8; ++octant)
        for (int k = 0; k < 10; ++k) {
            float t[9];
            for (int i = 0; i < 9; ++i) {
                const int axis = i % 3;
                t[i] = cluster[9 * k + i] * ((octant >> axis) & 1 ? -1.0f : 1.0f);
            }
            const float front[3] = {0.3f, -0.4f, 1};
            LiSetPrimitiveTwoSided(Add(Face(3, t, front)), 1);
        }
    Use();
    SetLevels(2, 8);
    struct Ray {
        float o[3], d[3];
        const char* what;
    } corner_rays[] = {
        {{-3, -3, -3}, {1, 1, 1}, "through the point where all eight meet"},
        {{3, -3, 3}, {-1, 1, -1}, "the same, another octant"},
        {{-3, -3, -1}, {1, 1, 0}, "through the line where four meet"},
        {{-1, 3, -3}, {0, -1, 1}, "the same, along x"},
    };
    for (int refuse : {-1, 0}) {
        for (const Ray& ray : corner_rays) {
            SCOPED_TRACE(std::string(ray.what) + (refuse < 0 ? "" : ", links refused"));
            // The two halves of the ray on their own: each enters the cells on
            // its side of the crossing point, 3 along the ray.
            LwEndRayTracing();
            LwRefuseOctreeLinks(refuse);
            const float back[3] = {-ray.d[0], -ray.d[1], -ray.d[2]};
            float end[3];
            for (int k = 0; k < 3; ++k) end[k] = ray.o[k] + 6 * ray.d[k];
            EXPECT_EQ(LwIntersectScene(ray.o, ray.d, 0.001, 2.9, nullptr), nullptr);
            EXPECT_EQ(LwIntersectScene(end, back, 0.001, 2.9, nullptr), nullptr);
            const int64_t halves = LwOctreeMemoryUsed();
            LwEndRayTracing();
            LwRefuseOctreeLinks(refuse);
            EXPECT_EQ(LwIntersectScene(ray.o, ray.d, 0.001, 10, nullptr), nullptr);
            EXPECT_EQ(LwOctreeMemoryUsed(), halves);
            // Starting on the crossing point is the same as passing it.
            LwEndRayTracing();
            LwRefuseOctreeLinks(refuse);
            EXPECT_EQ(LwIntersectScene(ray.o, ray.d, 0.001, 2.9, nullptr), nullptr);
            EXPECT_EQ(LwIntersectScene(ray.o, ray.d, 3.0, 10, nullptr), nullptr);
            EXPECT_EQ(LwOctreeMemoryUsed(), halves);
        }
    }
    LwEndRayTracing();
}

// A dense cluster of small triangles beside sparse quads: leaves of very
// unequal depth side by side. Rays cross from the sparse part through the
// cluster in every octant, some along the dividing planes, some starting
// where the last ones started or hit. Stepping between neighbouring nodes
// and leaves finds exactly what walking down from the root finds: the same
// polygon at the same distance, whether its links were there from the start,
// refused at the first node or refused half-way through a walk (as when
// memory for them runs out: that route is the same), and whether the leaves
// had their records or some were refused. Once in a cube, once flat (without the
// squares that make the cube, and over a wide ground), where cells span
// their parents' height.
TEST_F(RayTraceTest, LinkedWalkFindsWhatThePathFinds) {
    // Squares at z = -4 and 4 make the bound a cube centred on the origin
    // with the same dividing planes on every axis.
    const float up[3] = {0, 0, 1};
    const float floor_c[3] = {0, 0, -4}, roof_c[3] = {0, 0, 4};
    Square(floor_c, 0, 1, 4, up);
    Square(roof_c, 0, 1, 4, up);
    Field(8, 3);
    Random r{41};
    for (int k = 0; k < 300; ++k) {
        float t[9];
        const float c[3] = {r.In(1.5f, 2.5f), r.In(1.5f, 2.5f), r.In(0.0f, 1.0f)};
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) t[3 * v + a] = c[a] + r.In(-0.08f, 0.08f);
        const float front[3] = {r.In(-1, 1), r.In(-1, 1), r.In(-1, 1)};
        LiSetPrimitiveTwoSided(Add(Face(3, t, front)), 1);
    }
    Use();
    struct Ray {
        float o[3], d[3];
    };
    std::vector<Ray> rays;
    // Along a diagonal of the planes x, y (and z): each ray crosses them where
    // they meet, leaving a cell across one where it entered it across another.
    // At levels 8 the planes near 2 lie at -4.015625 + i * 257 / 8192.
    for (int i = 176; i < 208; i += 3) {
        const float plane = -4.015625f + float(i) * 257.0f / 8192.0f;
        for (int sign : {1, -1}) {
            Ray ray{};
            for (int k = 0; k < 3; ++k) ray.d[k] = float(sign);
            ray.d[2] = i % 2 ? float(sign) : r.In(-1, 1);
            for (int k = 0; k < 3; ++k) ray.o[k] = plane - 0.5f * ray.d[k];
            if (i % 2 == 0) ray.o[2] = r.In(0, 1);
            rays.push_back(ray);
        }
    }
    const size_t diagonals = rays.size();
    for (int i = 0; i < 800; ++i) {
        Ray ray{};
        // From anywhere round the scene toward a point in the cluster.
        float aim[3] = {r.In(1.4f, 2.6f), r.In(1.4f, 2.6f), r.In(-0.1f, 1.1f)};
        for (int k = 0; k < 3; ++k) ray.o[k] = r.In(-6, 6);
        if (i % 4 == 1) {
            // From a point in the cluster outward, as a shadow ray leaves.
            for (int k = 0; k < 3; ++k) std::swap(ray.o[k], aim[k]);
        }
        for (int k = 0; k < 3; ++k) ray.d[k] = aim[k] - ray.o[k];
        if (i % 9 == 0) ray.d[i % 3] = 0;
        if (i % 27 == 0) ray.d[(i + 1) % 3] = 0;
        if (i % 10 == 0) ray.o[2] = 0;  // on a dividing plane of the bound
        rays.push_back(ray);
    }
    gLwShadowRay = 0;
    // The hits, and the octree's size once the diagonal rays have passed.
    int64_t cells = 0;
    auto walk = [&](bool blocking) {
        std::vector<std::pair<LwPolygon*, float>> hits;
        for (const Ray& ray : rays) {
            if (hits.size() == diagonals) cells = LwOctreeMemoryUsed();
            if (blocking) {
                hits.emplace_back(nullptr, float(LwSceneBlocksRay(ray.o, ray.d, 0.001, 2.0, nullptr)));
                continue;
            }
            LwPolygon* p = LwIntersectScene(ray.o, ray.d, 0.001, 40, nullptr);
            float point[3], w[4];
            LwVertexHeader* l[4];
            hits.emplace_back(p, p ? LwGetHitInterpolation(point, &w[0], &l[0], &w[1], &l[1],
                                                           &w[2], &l[2], &w[3], &l[3])
                                   : 0.0f);
        }
        return hits;
    };
    const float ground_c[3] = {0, 0, -1.2f};
    Square(ground_c, 0, 1, 40, up);
    const int count = static_cast<int>(primitives_.size());
    for (const std::pair<int, int>& setting : {std::pair<int, int>{8, 2}, {16, 1}, {8, -2}}) {
        const bool flat = setting.second < 0;
        SCOPED_TRACE("levels " + std::to_string(setting.first) + (flat ? ", flat" : ""));
        if (flat)
            LiSetRenderPrimitives(primitives_.data() + 2, count - 2);
        else
            LiSetRenderPrimitives(primitives_.data(), count - 1);
        SetLevels(setting.first, flat ? -setting.second : setting.second);
        for (bool blocking : {false, true}) {
            LwEndRayTracing();
            const auto linked = walk(blocking);
            ASSERT_TRUE(LwOctreeLinked());
            EXPECT_GT(LwOctreeLeafCount(), 100);
            // Both walks subdivide the cells they visit: the same cells.
            const int64_t linked_cells = cells, linked_all = LwOctreeMemoryUsed();
            int hit = 0;
            for (const auto& x : linked) hit += blocking ? x.second != 0 : x.first != nullptr;
            EXPECT_GT(hit, 200);
            // Links refused at the root, and at later nodes: part-way
            // through a walk, which then starts again without them.
            for (int after : {0, 3, 40, 400}) {
                LwEndRayTracing();
                LwRefuseOctreeLinks(after);
                const auto path = walk(blocking);
                EXPECT_TRUE(LwOctreeBuilt());
                EXPECT_FALSE(LwOctreeLinked()) << "after " << after;
                if (after == 0) {
                    EXPECT_EQ(cells, linked_cells);
                    EXPECT_EQ(LwOctreeMemoryUsed(), linked_all);
                }
                for (size_t i = 0; i < rays.size(); ++i) {
                    EXPECT_EQ(path[i].first, linked[i].first) << "ray " << i << " after " << after;
                    EXPECT_EQ(path[i].second, linked[i].second) << "ray " << i << " after " << after;
                }
            }
            // Leaf records refused from the start, and part-way: those walks
            // go on from node to node where a leaf has none, and leave and
            // re-enter the leaves that have.
            for (int after : {0, 5, 60, 600}) {
                LwEndRayTracing();
                LwRefuseOctreeLeaves(after);
                const auto nodes = walk(blocking);
                EXPECT_TRUE(LwOctreeLinked());
                EXPECT_EQ(LwOctreeLeafCount(), after) << "after " << after;
                EXPECT_EQ(LwOctreeMemoryUsed(), linked_all) << "after " << after;
                for (size_t i = 0; i < rays.size(); ++i) {
                    EXPECT_EQ(nodes[i].first, linked[i].first) << "ray " << i << " leaves after " << after;
                    EXPECT_EQ(nodes[i].second, linked[i].second) << "ray " << i << " leaves after " << after;
                }
            }
        }
    }
    LwEndRayTracing();
}

// The octree and its links are made anew for each render and freed with it:
// after rendering a scene without the cluster and one with it moved, the
// first scene renders as it did.
TEST_F(RayTraceTest, ScenesChangedBetweenRendersRenderAsAlone) {
    const float up[3] = {0, 0, 1};
    const float ground_c[3] = {0, 0, 0};
    LiPrimitive* ground = Square(ground_c, 0, 1, 4, up, State(0.7f, 0.7f, 0.7f));
    auto cluster = [&](float x, float y, uint32_t seed) {
        std::vector<LiPrimitive*> out;
        Random r{seed};
        LiState* red = State(0.8f, 0.2f, 0.2f);
        for (int k = 0; k < 120; ++k) {
            float t[9];
            const float c[3] = {x + r.In(-0.6f, 0.6f), y + r.In(-0.6f, 0.6f), r.In(0.1f, 1.2f)};
            for (int v = 0; v < 3; ++v)
                for (int a = 0; a < 3; ++a) t[3 * v + a] = c[a] + r.In(-0.15f, 0.15f);
            const float front[3] = {r.In(-1, 1), r.In(-1, 1), 1.0f};
            LiPrimitive* p = Add(Face(3, t, front), red);
            LiSetPrimitiveTwoSided(p, 1);
            out.push_back(p);
        }
        return out;
    };
    const std::vector<LiPrimitive*> here = cluster(-1, 0.5f, 5), there = cluster(1.5f, -1, 6);
    LiLight* point = Light("point");
    Set(point, "location", -3.0f, -2.0f, 5.0f);
    SetInt(point, "shadows", 1);
    SetInt(point, "shadow resolution", 0);
    const float eye[3] = {0, -6, 4}, target[3] = {0, 0, 0.3f};
    Camera(eye, target, 45.0, 64, 48);
    Use();
    SetLevels(8, 2);
    auto render = [&](std::vector<LiPrimitive*> scene) {
        scene.push_back(ground);
        LiSetRenderPrimitives(scene.data(), static_cast<int>(scene.size()));
        EXPECT_EQ(Render(kRenderFullRay), 0);
        EXPECT_FALSE(LwOctreeBuilt());
        long links = 0;
        for (auto* list = static_cast<const LwFreeList*>(LwAllFreeLists()->first); list;
             list = list->next)
            if (std::string(list->name) == "octree links" || std::string(list->name) == "octree leaves")
                links += list->in_use;
        EXPECT_EQ(links, 0) << "links or leaf records outlive their octree";
        return Image();
    };
    const auto alone = render(here);
    const auto empty = render({});
    const auto moved = render(there);
    EXPECT_NE(moved, alone);
    EXPECT_NE(empty, alone);
    EXPECT_EQ(render(here), alone);
    std::vector<LiPrimitive*> both = here;
    both.insert(both.end(), there.begin(), there.end());
    const auto added = render(both);
    EXPECT_EQ(render(there), moved);
    EXPECT_NE(added, moved);
}

TEST_F(RayTraceTest, BudgetOverrunRebuildsAndTheImageCompletes) {
    Haystack(6000, 5);
    const float eye[3] = {0, -7, 3}, target[3] = {0, 0, 0};
    Camera(eye, target, 45.0, 256, 192);
    LiLight* point = Light("point");
    Set(point, "location", -3.0f, -2.0f, 5.0f);
    SetInt(point, "shadows", 1);
    SetInt(point, "shadow resolution", 0);
    Use();
    SetLevels(8, 8);
    ASSERT_EQ(Render(kRenderPreviewRay), 0);
    const auto reference = Image();
    EXPECT_FALSE(LwOctreeBuilt());  // freed with the render

    // Levels asked beyond 16 are 16.
    SetLevels(31, 1);
    int levels = 0;
    LiGetRenderOption(0, &levels);
    EXPECT_EQ(levels, 16);
    const int builds = LwOctreeBuildCount();
    ASSERT_EQ(Render(kRenderPreviewRay), 0);
    EXPECT_GE(LwOctreeBuildCount() - builds, 2) << "the budget was never exceeded";
    EXPECT_EQ(Image(), reference);
}

// ---- Rays ----

TEST_F(RayTraceTest, OneCameraRayPassesThreeTransparentQuads) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 30.0, 4, 4);
    const float toward[3] = {0, -1, 0};
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        LiState* s = State(colours[i][0], colours[i][1], colours[i][2], "constant");
        LiSetTransparencyShader(s, "plain");
        const float half[3] = {0.5f, 0.5f, 0.5f};
        LiSetTransparencyParameter(s, "colour", half);
        const float c[3] = {0, float(i), 0};
        Square(c, 0, 2, 3, toward, s);
    }
    LiBackground* white = LiCreateBackground("plain");
    backgrounds_.push_back(white);
    const float grey[3] = {0.25f, 0.25f, 0.25f};
    LiSetBackgroundParameter(white, "colour", grey);
    LiSetBackground(white);
    Use();
    std::vector<std::vector<int>> pixels;
    for (int n = 1; n <= 3; ++n) {
        LiSetRenderPrimitives(primitives_.data(), n);
        ASSERT_EQ(Render(kRenderPreviewRay), 0);
        const uint8_t* p = Pixel(2, 2);
        pixels.push_back({p[0], p[1], p[2]});
    }
    // Every quad adds its own colour; what lies behind shows through.
    EXPECT_GT(pixels[0][0], 0);
    EXPECT_EQ(pixels[0][1], pixels[0][2]);
    EXPECT_GT(pixels[1][1], pixels[0][1]);
    EXPECT_GT(pixels[2][2], pixels[1][2]);
    EXPECT_GT(pixels[2][0], 0);
    EXPECT_GT(pixels[2][1], 0);
}

// Surfaces whose colour, transmission and coverage are given: a transparency that
// transmits its block's colour and a reflectance that answers its block's colour with
// its value as the coverage.
void GivenTransmission(void* block) {
    const auto* b = static_cast<const MockBlock*>(block);
    for (int i = 0; i < 3; ++i) gShadingSample.To[i] = b->colour[i];
}
void GivenColourAndCoverage(void* block) {
    const auto* b = static_cast<const MockBlock*>(block);
    for (int i = 0; i < 3; ++i) gShadingSample.Co[i] = b->colour[i];
    gShadingSample.alpha = b->value;
}
float gGivenBackground[3] = {0, 0, 0};
void GivenBackground(void*) {
    for (int i = 0; i < 3; ++i) gShadingSample.Cb[i] = gGivenBackground[i];
}

struct GivenSurface {
    float Co[3], To[3], alpha;
};

// What a ray sees through the surfaces from `first` on, as the recursion puts it:
// behind a surface that lets light through, its own colour plus (1 - alpha) and To of
// what lies behind; the coverage (1 - m) alpha + (1 - (1 - m) alpha) behind.
void SeenThrough(const std::vector<GivenSurface>& surfaces, size_t first, double colour[3], double* alpha) {
    if (first == surfaces.size()) {
        for (int i = 0; i < 3; ++i) colour[i] = gGivenBackground[i];
        *alpha = 0;
        return;
    }
    const GivenSurface& g = surfaces[first];
    const double a = g.alpha, m = std::max({g.To[0], g.To[1], g.To[2]});
    for (int i = 0; i < 3; ++i) colour[i] = g.Co[i];
    *alpha = a;
    if (!(a < 1 || m > 0)) return;
    double behind[3], behind_alpha;
    SeenThrough(surfaces, first + 1, behind, &behind_alpha);
    for (int i = 0; i < 3; ++i) colour[i] += ((a < 1 ? 1 - a : 0) + g.To[i]) * behind[i];
    *alpha = (1 - m) * a + (1 - (1 - m) * a) * behind_alpha;
}

TEST_F(RayTraceTest, ACameraRayBlendsWhatItPassesThrough) {
    gMock = MockCounts{};
    RegisterMock(LiRegisterTransparencyShader, "given transmission", GivenTransmission);
    RegisterMock(LiRegisterReflectanceShader, "given colour", GivenColourAndCoverage);
    const float toward[3] = {0, -1, 0}, origin[3] = {0, -5, 0}, ahead[3] = {0, 1, 0};
    const float sky[3] = {0.2f, 0.4f, 0.6f};
    std::copy(sky, sky + 3, gGivenBackground);
    gLwBackgroundRoutine = GivenBackground;
    struct Case {
        const char* name;
        std::vector<GivenSurface> surfaces;  // nearest first
    };
    const Case cases[] = {
        {"three half-covering", {{{0.3f, 0, 0}, {0, 0, 0}, 0.5f}, {{0, 0.3f, 0}, {0, 0, 0}, 0.5f},
                                 {{0, 0, 0.3f}, {0, 0, 0}, 0.5f}}},
        {"covering but transmitting", {{{0.1f, 0.1f, 0.1f}, {0.5f, 0.25f, 0}, 1}, {{0.4f, 0.6f, 0.8f}, {0, 0, 0}, 1}}},
        {"both at once, then the sky", {{{0.1f, 0.2f, 0.05f}, {0.2f, 0.4f, 0.1f}, 0.6f},
                                        {{0.05f, 0, 0.1f}, {0.3f, 0.1f, 0.5f}, 0.25f}}},
        {"opaque in front", {{{0.5f, 0.25f, 0.125f}, {0, 0, 0}, 1}, {{0, 1, 0}, {0, 0, 0}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LiPrimitive*> quads;
        for (size_t k = 0; k < c.surfaces.size(); ++k) {
            const GivenSurface& g = c.surfaces[k];
            LiState* s = LiCreateState();
            states_.push_back(s);
            LiSetTransparencyShader(s, "given transmission");
            LiSetReflectanceShader(s, "given colour");
            LiSetTransparencyParameter(s, "colour", g.To);
            LiSetReflectanceParameter(s, "colour", g.Co);
            LiSetReflectanceParameter(s, "value", &g.alpha);
            const float centre[3] = {0, float(k), 0};
            quads.push_back(Square(centre, 0, 2, 3, toward, s));
        }
        LiSetRenderPrimitives(quads.data(), static_cast<int>(quads.size()));
        float colour[3] = {-1, -1, -1};
        EXPECT_EQ(LwCastRay(colour, origin, ahead, 0.001, 1e20, nullptr), 1);
        double want[3], want_alpha;
        SeenThrough(c.surfaces, 0, want, &want_alpha);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], want[i], 1e-5) << i;
        EXPECT_NEAR(gShadingSample.alpha, want_alpha, 1e-5);
        LwEndRayTracing();
    }
    gLwBackgroundRoutine = nullptr;
}

// A mirror that sends every ray straight back, counting the rays it traced.
int gBounces = 0;
void StraightBack(void*) {
    ++gBounces;
    const LiShadingSample& s = gShadingSample;
    const float back[3] = {-s.unitI[0], -s.unitI[1], -s.unitI[2]};
    float colour[3];
    LwTraceRay(colour, s.Pw, back, 1.0);
}

// Between two mirrors facing each other a reflection goes in and out until the
// maximum ray depth the user chose (render option 2): as many nested rays as that.
TEST_F(RayTraceTest, NestedReflectionsStopAtTheMaximumDepth) {
    RegisterMock(LiRegisterReflectanceShader, "straight back", StraightBack);
    LiState* mirror = LiCreateState();
    states_.push_back(mirror);
    LiSetReflectanceShader(mirror, "straight back");
    const float low[3] = {0, 0, 0}, high[3] = {0, 0, 2}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    Square(low, 0, 1, 1, up, mirror);
    Square(high, 0, 1, 1, down, mirror);
    Use();
    const float o[3] = {0, 0, 1};
    for (int depth : {1, 3, 7}) {
        LiSetRenderOption(2, &depth);
        LwEnableSecondaryRays();
        LwResetRayWeight();
        gBounces = 0;
        float colour[3];
        EXPECT_EQ(LwTraceRay(colour, o, down, 1.0), 1);
        EXPECT_EQ(gBounces, depth);
    }
    int kept = 16;
    LiSetRenderOption(2, &kept);
}

TEST_F(RayTraceTest, SecondaryRaysStopAtTheDepthAndWeightLimits) {
    const float c[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    Square(c, 0, 1, 1, up);
    Use();
    const float o[3] = {0, 0, 2}, d[3] = {0, 0, -1};
    float colour[3], ambient[3];
    LwAmbient(ambient);
    LwDisableSecondaryRays();
    EXPECT_EQ(LwTraceRay(colour, o, d, 1.0), 0);
    EXPECT_FALSE(LwOctreeBuilt());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(colour[i], ambient[i]);

    LwEnableSecondaryRays();
    LwSetRayWeightThreshold(0.25f);
    LwResetRayWeight();
    EXPECT_EQ(LwTraceRay(colour, o, d, 0.25), 0);  // exactly the threshold
    EXPECT_FALSE(LwOctreeBuilt());
    EXPECT_EQ(LwTraceRay(colour, o, d, 0.5), 1);
    EXPECT_TRUE(LwOctreeBuilt());
    LwSetRayWeightThreshold(0.05f);
}

// ---- Images ----

// Mode 8 against mode 3 closely; mode 9 anti-aliases its edges, so it is
// held to mode 3 more loosely.
TEST_F(RayTraceTest, RayTracedImagesMatchThePreviewScanline) {
    GoldenScene(true);
    ASSERT_EQ(Render(kRenderPreviewScan), 0);
    const auto scan = Image();
    struct Case {
        int mode;
        int level;        // a pixel differs when a channel is off by more
        double fraction;  // of the pixels that may differ
    } cases[] = {{kRenderPreviewRay, 12, 0.01}, {kRenderFullRay, 12, 0.06}};
    for (const Case& c : cases) {
        ASSERT_EQ(Render(c.mode), 0);
        EXPECT_EQ(h.images_ended, h.images_begun);
        const auto traced = Image();
        int differ = 0;
        for (int y = 0; y < h.height; ++y)
            for (int x = 0; x < 3 * h.width; x += 3) {
                int d = 0;
                for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(scan[y][x + k] - traced[y][x + k]));
                differ += d > c.level;
            }
        h.WritePng("raytrace_mode" + std::to_string(c.mode) + ".png");
        EXPECT_LE(differ, c.fraction * h.width * h.height) << "mode " << c.mode;
    }
}

TEST_F(RayTraceTest, UniformFullImageCastsOneRayPerCorner) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 9, 7);
    LiBackground* plain = LiCreateBackground("plain");
    backgrounds_.push_back(plain);
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    LiSetBackgroundParameter(plain, "colour", colour);
    LiSetBackground(plain);
    Use();
    // A region away from column 0 still casts one ray per corner.
    LiSetRenderRegion(2, 7, 1, 5);
    ASSERT_EQ(Render(kRenderFullRay), 0);
    EXPECT_EQ(LwCameraRayCount(), (6 + 1) * (5 + 1));
    for (int y = 1; y <= 5; ++y) {
        ASSERT_EQ(h.rows[y].size(), 6u * 3);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(h.rows[y][3 * x], LwQuantizeByte(0.2f));
            EXPECT_EQ(h.rows[y][3 * x + 2], LwQuantizeByte(0.6f));
        }
    }
}

TEST_F(RayTraceTest, EdgesSubdivideOnlyBeyondTheThreshold) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 2, 2);
    Use();
    ASSERT_EQ(Render(kRenderPreviewRay), 0);  // sets up the camera rays
    const float threshold = 0.25f;
    LiSetRenderOption(4, &threshold);
    const float p[3] = {0, 1, 0}, diff[3] = {0.01f, 0, 0};
    const float black[3] = {0, 0, 0}, quarter[3] = {0.25f, 0, 0}, half[3] = {0.5f, 0, 0};
    float position = 0, sum[3] = {0, 0, 0}, alpha = 0;
    int64_t before = LwCameraRayCount();
    EXPECT_EQ(LwSampleEdgeAdaptive(0, p, black, 0, 1, diff, quarter, 0, 4, &position, sum, &alpha), 0);
    EXPECT_EQ(LwCameraRayCount(), before);
    EXPECT_FLOAT_EQ(sum[0], 0.25f);
    // Every midpoint misses (black): the change is chased down to the last
    // sixteenth, whose two halves reach the depth limit.
    EXPECT_EQ(LwSampleEdgeAdaptive(0, p, black, 0, 1, diff, half, 0, 4, &position, sum, &alpha), 2);
    EXPECT_EQ(LwCameraRayCount(), before + 4);
    EXPECT_FLOAT_EQ(position, 0.90625f + 0.96875f);
    const float standard = 0.1f;
    LiSetRenderOption(4, &standard);
}

TEST_F(RayTraceTest, RayCastShadowsFromASpotLight) {
    const float c[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    Square(c, 0, 1, 4, up, State(0.8f, 0.8f, 0.8f));
    const float centre[3] = {0, 0, 1};
    Add(LiCreateSphere(centre, 0.5), State(0.8f, 0.2f, 0.2f));
    LiLight* spot = Light("spot");
    Set(spot, "location", 0.0f, 0.0f, 5.0f);
    Set(spot, "to", 0.0f, 0.0f, 0.0f);
    Set(spot, "cone angle", 90.0f);
    SetInt(spot, "shadows", 1);
    SetInt(spot, "shadow resolution", 0);
    const float eye[3] = {4, -4, 6}, target[3] = {0, 0, 0};
    Camera(eye, target, 45.0, 64, 64);
    Use();
    ASSERT_EQ(Render(kRenderPreviewRay), 0);
    const float shaded[3] = {0.25f, -0.25f, 0}, lit[3] = {1.0f, -1.0f, 0};
    EXPECT_GT(Grey(lit), Grey(shaded) + 30);
    // Without shadows the same point is lit.
    SetInt(spot, "shadows", 0);
    ASSERT_EQ(Render(kRenderPreviewRay), 0);
    EXPECT_LT(std::abs(Grey(lit) - Grey(shaded)), 20);
}

// A query between renders builds the octree and its polygons of the curved
// primitives; the wire-frame and hidden-line render gives them back first.
TEST_F(RayTraceTest, WireAndHiddenLinesLeaveNoTemporaryPolygons) {
    GoldenScene(true);
    h.lines.clear();
    h.polylines.clear();
    ASSERT_EQ(Render(kRenderWireAndHidden), 0);
    const auto lines = h.lines.size(), polylines = h.polylines.size();
    ASSERT_GT(lines + polylines, 0u);
    const long blocks = h.live_blocks;
    ASSERT_EQ(Render(kRenderFullRay), 0);
    const float origin[3] = {3.5f, -5.0f, 3.2f}, direction[3] = {-3.5f, 5.0f, -2.9f};
    LwIntersectScene(origin, direction, 0, 1e9, nullptr);
    ASSERT_TRUE(LwOctreeBuilt());
    ASSERT_GT(h.live_blocks, blocks);
    h.lines.clear();
    h.polylines.clear();
    ASSERT_EQ(Render(kRenderWireAndHidden), 0);
    EXPECT_FALSE(LwOctreeBuilt());
    EXPECT_EQ(h.live_blocks, blocks);
    EXPECT_EQ(h.lines.size(), lines);
    EXPECT_EQ(h.polylines.size(), polylines);
}

TEST_F(RayTraceTest, InterruptionAndRefusedMemory) {
    GoldenScene(true);
    LiSetCheckInterval(kRenderPreviewRay, 0, 1);
    h.poll_script = {0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(Render(kRenderPreviewRay), 1);
    EXPECT_GT(h.rows.size(), 0u);
    EXPECT_LT(h.rows.size(), size_t(h.height));
    for (const auto& row : h.rows) EXPECT_EQ(row.second.size(), size_t(3 * h.width));
    EXPECT_TRUE(h.HasMessage(kLwMsgRender, kLwNotice, "The renderer was interrupted"));
    EXPECT_FALSE(LwOctreeBuilt());

    // Refusing any one allocation of a full ray trace loses nothing.
    h.poll_script.clear();
    LiSetRenderRegion(0, 15, 0, 11);
    const long before = h.allocations;
    ASSERT_EQ(Render(kRenderFullRay), 0);
    const long needed = h.allocations - before;
    for (long k = 0; k < needed && k < 60; ++k) {
        h.fail_after = k;
        Render(kRenderFullRay);
        h.fail_after = -1;
        EXPECT_FALSE(LwOctreeBuilt()) << k;
        EXPECT_EQ(h.images_ended, h.images_begun) << k;  // a refused start too
    }
    EXPECT_GT(h.refusals, 0);
}

}  // namespace
