// Whole renders through LiRenderImage and the in-memory display driver:
// golden images of one small scene in the scan modes, the pixel types, the
// driver's interruption, the vector modes, the scan units (masks, clipping,
// edge rows) and shadow maps.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <array>
#include <deque>
#include <bit>
#include <vector>

#include "harness.h"
#include "mockshader.h"
#include "scene_fixture.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/render/lights.h"
#include "kernel/render/abuffer.h"
#include "kernel/render/raytrace.h"
#include "kernel/render/scan.h"
#include "kernel/render/vectorunit.h"
#include "testpaths.h"

namespace {

const int kPositionOnly[1] = {kLwVarP};

LiPrimitive* Polygon(int n, const float* points) {
    const float* values[1] = {points};
    return LiCreatePolygon(n, 1, kPositionOnly, values);
}


class RenderTest : public SceneTest {
protected:
    // Compares the driver's last image with tests/data/kernel/<name>.png:
    // equal, or within 2 levels everywhere but `loose` of the pixels.
    // KELVQ_UPDATE_GOLDEN=1 rewrites the golden image.
    std::string CheckGolden(const std::string& name, double loose = 0.005) {
        const std::string written = name + ".png";
        if (!h.WritePng(written)) return "cannot write " + written;
        const std::string golden = std::string(KELVQ_TEST_DATA_DIR) + "/kernel/" + name + ".png";
        const char* update = std::getenv("KELVQ_UPDATE_GOLDEN");
        if (update && std::strcmp(update, "1") == 0 && !h.WritePng(golden))
            return "cannot write " + golden;
        int width = 0, height = 0, channels = 0;
        std::vector<std::vector<uint8_t>> rows;
        if (!LoadPngRows(golden, &width, &height, &channels, &rows))
            return "no golden image " + golden + "; this run wrote " + written;
        if (width != h.width || height != h.height || channels != h.bytes_per_pixel)
            return "golden image " + golden + " has another size";
        int beyond = 0, worst = 0;
        for (int y = 0; y < height; ++y) {
            const std::vector<uint8_t>& row = h.rows[h.y0 + y];
            if (row.size() != static_cast<size_t>(width * channels)) return "row missing";
            for (int x = 0; x < width; ++x) {
                int d = 0;
                for (int c = 0; c < channels; ++c)
                    d = std::max(d, std::abs(int(rows[y][x * channels + c]) -
                                             int(row[x * channels + c])));
                if (d > 2) ++beyond;
                worst = std::max(worst, d);
            }
        }
        if (beyond <= loose * width * height) return "";
        return std::to_string(beyond) + " pixels differ from " + golden + " by up to " +
               std::to_string(worst) + "; this run wrote " + written;
    }

    // A mesh of triangles with positions and normals, and the same triangles as
    // polygons of their own: the two must draw alike.
    struct MeshAndTriangles {
        LiPrimitive* mesh = nullptr;
        std::vector<LiPrimitive*> triangles;
    };
    MeshAndTriangles MeshWithItsTriangles(const std::vector<float>& points,
                                          const std::vector<float>& normals,
                                          const std::vector<int>& counts,
                                          const std::vector<int>& indices, LiState* state,
                                          bool twoSided) {
        MeshAndTriangles made;
        const float* values[2] = {points.data(), normals.data()};
        made.mesh = Add(LiCreatePolygonMesh(static_cast<int>(counts.size()), counts.data(),
                                            indices.data(), 2, kScenePositionNormal, values),
                        state);
        if (twoSided) LiSetPrimitiveTwoSided(made.mesh, 1);
        for (size_t t = 0; t < counts.size(); ++t) {
            float p[9], n[9];
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i) {
                    p[3 * k + i] = points[3 * indices[3 * t + k] + i];
                    n[3 * k + i] = normals[3 * indices[3 * t + k] + i];
                }
            const float* own[2] = {p, n};
            LiPrimitive* triangle = Add(LiCreatePolygon(3, 2, kScenePositionNormal, own), state);
            if (twoSided) LiSetPrimitiveTwoSided(triangle, 1);
            made.triangles.push_back(triangle);
        }
        return made;
    }

};

TEST_F(RenderTest, GoldenSceneInTheScanModes) {
    GoldenScene();
    const struct {
        int mode;
        const char* name;
    } cases[] = {
        {kRenderPreviewScan, "render_preview"},
        {kRenderFlatZ, "render_flat"},
        {kRenderGouraudZ, "render_gouraud"},
        {kRenderPhongZ, "render_phong"},
        {kRenderFullScan, "render_full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int begun = h.images_begun;
        EXPECT_EQ(Render(c.mode), 0);
        EXPECT_EQ(h.images_begun, begun + 1);
        EXPECT_EQ(h.images_ended, h.images_begun);
        EXPECT_EQ(CheckGolden(c.name), "");
    }
}


// ---- Pixels: one face seen head-on, filling the image's middle ----

class PixelTest : public RenderTest {
protected:
    // A constant-coloured face in the plane y = 0 over x, z in [-1, 1],
    // seen from (0, -5, 0) in a 32 x 32 image.
    void HeadOn(float r, float g, float b) {
        const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
        Camera(eye, target, 40.0, 32, 32);
        const float square[12] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0.5f, -0.5f, 0, 0.5f};
        const float toward[3] = {0, -1, 0};
        Add(Face(4, square, toward), State(r, g, b, "constant"));
        Use();
    }
    const uint8_t* Pixel(int x, int y) { return h.rows[y].data() + x * h.bytes_per_pixel; }
    float Float(int x, int y, int channel) {
        float f;
        std::memcpy(&f, Pixel(x, y) + 4 * channel, sizeof f);
        return f;
    }
};

TEST_F(PixelTest, TypesWriteTheirBytes) {
    HeadOn(0.5f, 1.2f, -0.1f);
    for (int mode : {kRenderPreviewScan, kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Render(mode, kPixelRGB), 0);
        const uint8_t* centre = Pixel(16, 16);
        EXPECT_EQ(centre[0], 128);
        EXPECT_EQ(centre[1], 255);
        EXPECT_EQ(centre[2], 0);
        const uint8_t* corner = Pixel(0, 0);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);

        ASSERT_EQ(Render(mode, kPixelRGBA), 0);
        EXPECT_EQ(Pixel(16, 16)[3], 255);
        EXPECT_EQ(Pixel(16, 16)[1], 255);
        EXPECT_EQ(Pixel(0, 0)[3], 0);
    }
    ASSERT_EQ(Render(kRenderPreviewScan, kPixelDepth), 0);
    float depth;
    std::memcpy(&depth, Pixel(0, 0), sizeof depth);
    EXPECT_EQ(depth, 1e20f);
    std::memcpy(&depth, Pixel(16, 16), sizeof depth);
    EXPECT_NEAR(depth, 5.0f, 0.05f);
}

TEST_F(PixelTest, FloatTypeKeepsTheColourUnclamped) {
    HeadOn(1.5f, -0.2f, 0.5f);
    for (int mode : {kRenderPreviewScan, kRenderFlatZ}) {
        ASSERT_EQ(Render(mode, kPixelFloat), 0);
        EXPECT_FLOAT_EQ(Float(16, 16, 0), 1.5f);
        EXPECT_FLOAT_EQ(Float(16, 16, 1), -0.2f);
        EXPECT_FLOAT_EQ(Float(16, 16, 2), 0.5f);
    }
}

TEST_F(PixelTest, OfTwoCoplanarFacesTheOneDrawnLaterWins) {
    // The red square (z up to 0.5) and a blue one overlapping it: in the
    // z-buffer modes the face whose top row comes later is activated later
    // and wins where both have the same depth, whichever was listed first.
    const struct {
        float z0;
        int x, y;
        int blue;
    } cases[] = {
        {-0.2f, 18, 14, 0},  // blue starts higher: red is drawn later
        {-0.8f, 18, 18, 255},  // blue starts lower: blue is drawn later
    };
    for (const auto& c : cases) {
        for (LiPrimitive* p : primitives_) LiDeletePrimitive(p);
        primitives_.clear();
        HeadOn(1, 0, 0);
        const float z0 = c.z0, z1 = c.z0 + 1.0f;
        const float square[12] = {-0.2f, 0, z0, 0.8f, 0, z0, 0.8f, 0, z1, -0.2f, 0, z1};
        const float toward[3] = {0, -1, 0};
        Add(Face(4, square, toward), State(0, 0, 1, "constant"));
        Use();
        for (int mode : {kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(Render(mode), 0);
            EXPECT_EQ(Pixel(c.x, c.y)[2], c.blue);
            EXPECT_EQ(Pixel(c.x, c.y)[0], 255 - c.blue);
            EXPECT_EQ(Pixel(13, 16)[0], 255);  // the red one alone
        }
    }
}

TEST_F(PixelTest, ThinTriangleBetweenRowCentresDrawsNothing) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 32, 32);
    // Rows are 2 tan 20° x 5 / 32 = 0.114 high; the sliver keeps within a
    // tenth of a row about the line between rows 15 and 16.
    const float sliver[9] = {-1, 0, 0.005f, 1, 0, 0.005f, 0, 0, -0.005f};
    const float toward[3] = {0, -1, 0};
    Add(Face(3, sliver, toward), State(1, 1, 1, "constant"));
    Use();
    for (int mode : {kRenderPreviewScan, kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Render(mode), 0);
        int lit = 0;
        for (const auto& row : h.rows)
            for (uint8_t b : row.second) lit += b != 0;
        EXPECT_EQ(lit, 0);
    }
}

TEST_F(PixelTest, AFaceWithoutNormalsIsShadedByItsPlaneInEveryMode) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 32, 32);
    const float square[12] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0.5f, -0.5f, 0, 0.5f};
    Add(Polygon(4, square), State(0.8f, 0.8f, 0.8f, "matte"));
    LiLight* sun = Light("distant");
    Set(sun, "location", 1, -4, 2);
    Set(sun, "to", 0, 0, 0);
    Use();
    ASSERT_EQ(Render(kRenderFlatZ), 0);
    const std::vector<uint8_t> flat(Pixel(16, 16), Pixel(16, 16) + 3);
    EXPECT_GT(flat[0], 40);
    for (int mode : {kRenderGouraudZ, kRenderPhongZ, kRenderPreviewScan}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Render(mode), 0);
        for (const auto& [x, y] : {std::pair{13, 13}, std::pair{16, 16}, std::pair{19, 18}})
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(Pixel(x, y)[c], flat[c], 1) << x << " " << y;
    }
}

TEST_F(PixelTest, AConcaveFaceFillsTwoSpansOfARowAndLeavesItsNotch) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 32, 32);
    // A U open at the top, about 8.8 pixels a unit: the arms cover columns
    // 10 and 22 of row 11, the notch column 16 of that row, the base row 21.
    const float u[24] = {-1, 0, -1,   1, 0, -1,      1, 0, 1,      0.4f, 0, 1,
                         0.4f, 0, -0.2f, -0.4f, 0, -0.2f, -0.4f, 0, 1, -1, 0, 1};
    const float toward[3] = {0, -1, 0};
    Add(Face(8, u, toward), State(1, 1, 1, "constant"));
    Use();
    for (int mode : {kRenderPreviewScan, kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Render(mode), 0);
        EXPECT_EQ(Pixel(10, 11)[0], 255);
        EXPECT_EQ(Pixel(22, 11)[0], 255);
        EXPECT_EQ(Pixel(16, 11)[0], 0);
        EXPECT_EQ(Pixel(16, 21)[0], 255);
    }
}

// ---- The driver ----

// A vertex shared by several polygons of a mesh is shaded once for all of
// them in Gouraud mode: a folded two-sided strip, half its faces seen from
// behind, draws as its triangles do when each has vertices of its own.
TEST_F(RenderTest, GouraudMeshDrawsAsItsSeparateTriangles) {
    const float eye[3] = {5.0f, -1.5f, 1.5f}, target[3] = {0.0f, 0.4f, 0.0f};
    Camera(eye, target, 50.0, 96, 64);
    std::vector<float> points, normals;
    const int columns = 7;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < 2; ++j) {
            const float p[3] = {-1.8f + 0.6f * i, (i % 2) * 0.8f, -0.8f + 1.6f * j};
            const float n[3] = {std::sin(1.3f * i + j), -1.0f, 0.4f * j - 0.2f};
            points.insert(points.end(), p, p + 3);
            normals.insert(normals.end(), n, n + 3);
        }
    std::vector<int> counts, indices;
    for (int i = 0; i + 1 < columns; ++i) {
        const int a = 2 * i, b = 2 * (i + 1), c = b + 1, d = a + 1;
        indices.insert(indices.end(), {a, b, c, a, c, d});
        counts.insert(counts.end(), {3, 3});
    }
    LiState* state = State(0.8f, 0.6f, 0.3f);
    auto [mesh, triangles] = MeshWithItsTriangles(points, normals, counts, indices, state, true);
    LiLight* distant = Light("distant");
    Set(distant, "location", 1.0f, -3.0f, 2.0f);
    Set(distant, "to", 0.0f, 0.0f, 0.0f);
    LiLight* point = Light("point");
    Set(point, "location", -2.0f, -1.0f, 1.0f);
    Set(point, "intensity", 0.6f);
    LiSetLights(static_cast<int>(lights_.size()), lights_.data());
    LiSetRenderPrimitives(&mesh, 1);
    ASSERT_EQ(Render(kRenderGouraudZ), 0);
    const auto from_mesh = h.rows;
    LiSetRenderPrimitives(triangles.data(), static_cast<int>(triangles.size()));
    ASSERT_EQ(Render(kRenderGouraudZ), 0);
    ASSERT_EQ(h.rows.size(), from_mesh.size());
    int drawn = 0;
    for (const auto& [row, pixels] : from_mesh) {
        EXPECT_EQ(h.rows[row], pixels) << "row " << row;
        for (uint8_t b : pixels) drawn += b != 0;
    }
    EXPECT_GT(drawn, 1000);
}

// A mesh wholly inside the view reaches the z-buffer modes as triangles
// projected with the mesh; one that reaches out of it takes the road of
// clipped outlines. Either way it draws what its triangles draw as separate
// polygons, with and without the vector unit.
TEST_F(RenderTest, MeshTrianglesDrawWhatTheirSeparatePolygonsDraw) {
    const int grid = 13;
    std::vector<float> points, normals;
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            const float x = -1.0f + 2.0f * i / (grid - 1), y = -1.0f + 2.0f * j / (grid - 1);
            const float zx = 0.9f * std::cos(6 * x) * std::cos(5 * y);
            const float zy = -0.75f * std::sin(6 * x) * std::sin(5 * y);
            const float l = std::sqrt(zx * zx + zy * zy + 1);
            points.insert(points.end(), {x, y, 0.15f * std::sin(6 * x) * std::cos(5 * y)});
            normals.insert(normals.end(), {-zx / l, -zy / l, 1 / l});
        }
    std::vector<int> counts, indices;
    for (int j = 0; j + 1 < grid; ++j)
        for (int i = 0; i + 1 < grid; ++i) {
            const int a = j * grid + i, b = a + 1, c = a + grid + 1, d = a + grid;
            indices.insert(indices.end(), {a, b, c, a, c, d});
            counts.insert(counts.end(), {3, 3});
        }
    LiState* state = State(0.8f, 0.6f, 0.3f);
    auto [mesh, triangles] = MeshWithItsTriangles(points, normals, counts, indices, state, false);
    LiLight* distant = Light("distant");
    Set(distant, "location", 1.0f, -2.0f, 3.0f);
    Set(distant, "to", 0.0f, 0.0f, 0.0f);
    LiLight* point = Light("point");
    Set(point, "location", -1.0f, -1.5f, 1.0f);
    Set(point, "intensity", 0.5f);
    LiSetLights(static_cast<int>(lights_.size()), lights_.data());
    struct RestoreUnit {
        ~RestoreUnit() { LwChooseVectorUnit(nullptr); }
    } restore;
    const float target[3] = {0.0f, 0.0f, 0.0f};
    const struct {
        const char* view;
        float eye[3];
        bool inside;
    } views[] = {{"wholly inside", {0.3f, -3.2f, 2.4f}, true},
                 {"partly outside", {0.3f, -1.6f, 1.1f}, false}};
    for (const auto& v : views)
        for (int mode : {kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ})
            for (const char* unit : {"", "none"}) {
                SCOPED_TRACE(std::string(v.view) + ", mode " + std::to_string(mode) + ", unit " +
                             (*unit ? unit : "best"));
                LwChooseVectorUnit(unit);
                Camera(v.eye, target, 40.0, 96, 72);
                LiSetRenderPrimitives(&mesh, 1);
                ASSERT_EQ(Render(mode), 0);
                const long built = LwMeshTriangleCount();
                const auto from_mesh = h.rows;
                LiSetRenderPrimitives(triangles.data(), static_cast<int>(triangles.size()));
                ASSERT_EQ(Render(mode), 0);
                EXPECT_EQ(LwMeshTriangleCount(), 0);
                // Inside, every triangle that faces the eye (a few of the
                // waves' do not) is built as a mesh triangle.
                if (v.inside) {
                    EXPECT_GT(built, static_cast<long>(counts.size()) * 9 / 10);
                    EXPECT_LE(built, static_cast<long>(counts.size()));
                } else {
                    EXPECT_EQ(built, 0);
                }
                ASSERT_EQ(h.rows.size(), from_mesh.size());
                int drawn = 0, differ = 0;
                for (const auto& [row, pixels] : from_mesh) {
                    differ += h.rows[row] != pixels;
                    for (uint8_t b : pixels) drawn += b != 0;
                }
                EXPECT_EQ(differ, 0);
                EXPECT_GT(drawn, 3000);
            }
}

TEST_F(RenderTest, InterruptEndsTheImageAndReleasesEverything) {
    GoldenScene();
    for (int mode : {kRenderPreviewScan, kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ,
                     kRenderFullScan}) {
        SCOPED_TRACE(mode);
        h.messages.clear();
        h.poll_script.assign({0, 0, 0, 0, 1});
        const int ended = h.images_ended;
        EXPECT_EQ(Render(mode), 1);
        EXPECT_TRUE(h.HasMessage(kLwMsgRender, kLwNotice, "The renderer was interrupted"));
        EXPECT_EQ(h.images_ended, ended + 1);
        EXPECT_LT(h.rows.size(), 96u);
        EXPECT_EQ(LwShadingStackDepth(), 0);
        h.poll_script.clear();
        // The next render is whole again.
        EXPECT_EQ(Render(mode), 0);
        EXPECT_EQ(h.rows.size(), 96u);
    }
}

TEST_F(RenderTest, VectorModes) {
    GoldenScene();
    h.pens.clear();
    const int begun = h.images_begun;
    EXPECT_EQ(Render(kRenderWireAndHidden), 0);
    EXPECT_EQ(h.images_begun, begun + 1);
    ASSERT_GE(h.pens.size(), 2u);
    EXPECT_EQ(h.pens.front(), 1);
    EXPECT_EQ(h.pens.back(), 8);
    EXPECT_FALSE(h.lines.empty() && h.polylines.empty());
    EXPECT_EQ(Render(kRenderVectors), 0);
    EXPECT_EQ(h.images_begun, begun + 1);
    EXPECT_EQ(h.images_ended, h.images_begun);
}

// The vector modes draw at the image size times the caller's scale; a scale
// that makes no size in integers draws at the limits, and a bounding box of a
// point that is not a number takes the region's edge, in every mode.
TEST_F(RenderTest, UnreasonableScalesAndPointsRenderToTheEnd) {
    GoldenScene();
    const float nan = std::nanf("");
    const float bad[9] = {0, 0, 0, nan, 0, 0, 0, nan, 1}, centre[3] = {nan, 0, 0};
    Add(Polygon(3, bad), State(1, 1, 1));
    Add(LiCreateSphere(centre, 0.5), State(1, 1, 1));
    Use();
    // The scene round them renders as it does without them.
    EXPECT_EQ(Render(kRenderPreviewScan), 0);
    EXPECT_EQ(CheckGolden("render_preview"), "");
    EXPECT_EQ(Render(kRenderFlatZ), 0);
    EXPECT_EQ(CheckGolden("render_flat"), "");
    EXPECT_EQ(Render(kRenderWireframe), 0);
    for (double scale : {2.0, 1e30, double(nan)}) {
        SCOPED_TRACE(scale);
        LiSetImageSize(128, 96, 1.0, scale);
        const int begun = h.images_begun;
        EXPECT_EQ(Render(kRenderWireframe), 0);
        EXPECT_EQ(h.images_begun, begun + 1);
        EXPECT_EQ(h.images_ended, h.images_begun);
    }
}


// Records handed out by every free list.
long RecordsInUse() {
    long n = 0;
    for (auto* list = static_cast<LwFreeList*>(LwAllFreeLists()->first); list; list = list->next)
        n += list->in_use;
    return n;
}

TEST_F(RenderTest, MemoryRefusedDuringARenderIsReportedOnceAndReleased) {
    GoldenScene();
    for (int mode : {kRenderPreviewScan, kRenderFlatZ, kRenderGouraudZ, kRenderPhongZ}) {
        // After one whole render the free lists' blocks are there to be
        // reused: what a render still asks for are its buffers and buckets.
        ASSERT_EQ(Render(mode), 0);
        const long in_use = RecordsInUse();
        int refused_renders = 0;
        for (long k = 0;; ++k) {
            SCOPED_TRACE(std::to_string(mode) + " refused after " + std::to_string(k));
            h.messages.clear();
            const long before = h.refusals;
            h.fail_after = k + 1;  // the random table Render makes first is granted
            const int result = Render(mode);
            h.fail_after = -1;
            if (h.refusals == before) break;
            ++refused_renders;
            EXPECT_EQ(h.MessagesOf(kLwMsgMemory).size(), 1u);
            if (result == 1) {
                EXPECT_TRUE(h.HasMessage(kLwMsgRender, kLwNotice, "The renderer was interrupted"));
            }
            EXPECT_EQ(LwShadingStackDepth(), 0);
            EXPECT_EQ(RecordsInUse(), in_use);
            EXPECT_EQ(h.images_begun, h.images_ended);
        }
        EXPECT_GE(refused_renders, 3);
        // And the next render is whole again.
        EXPECT_EQ(Render(mode), 0);
        EXPECT_EQ(h.rows.size(), 96u);
        EXPECT_EQ(RecordsInUse(), in_use);
    }
}

TEST(PixelBytes, QuantisationAndItsEdges) {
    const struct {
        float in;
        int out;
    } cases[] = {{0.5f, 128}, {1.2f, 255}, {-0.1f, 0}, {1.0f, 255}, {0.0f, 0},
                 {std::nanf(""), 0}, {-std::nanf(""), 0}, {1e30f, 255}};
    for (const auto& c : cases) EXPECT_EQ(LwQuantizeByte(c.in), c.out) << c.in;
}

// ---- Scan units ----

TEST_F(RenderTest, MaskTables) {
    ASSERT_EQ(LwBuildMaskTables(8, 4, 8, 4), 1);
    EXPECT_EQ(gLwMaskTable.points * gLwMaskTable.points, 2025);
    EXPECT_EQ(LwMaskEntry(4, 0, 4, 4), 0x0F0F0F0Fu);  // the vertical half segment
    EXPECT_EQ(LwMaskEntry(0, 0, 0, 4), 0xFFFFFFFFu);  // the left side
    EXPECT_EQ(LwMaskEntry(8, 0, 8, 4), 0u);           // the right side
    EXPECT_EQ(LwMaskEntry(0, 2, 8, 2), 0u);           // horizontal: no samples
    EXPECT_EQ(LwBuildMaskTables(8, 5, 8, 4), 0);      // 40 samples do not fit
    ASSERT_EQ(LwBuildMaskTables(8, 4, 8, 4), 1);
}

// A region side within 0.001 of the image's keeps the image's plane; one further in
// clips at the region.
TEST_F(RenderTest, RegionSidesNearTheImageBorderKeepThePlainPlanes) {
    const struct {
        float xmin, xmax, ymax, ymin;
        float x, y;  // a point just inside the image's border
        int inside;
    } cases[] = {
        {-1, 0.9995f, 1, -1, 0.9997f, 0, 1},
        {-1, 0.999f, 1, -1, 0.9997f, 0, 0},
        {-0.9995f, 1, 1, -1, -0.9997f, 0, 1},
        {-0.999f, 1, 1, -1, -0.9997f, 0, 0},
        {-1, 1, 0.9995f, -1, 0, 0.9997f, 1},
        {-1, 1, 0.999f, -1, 0, 0.9997f, 0},
        {-1, 1, 1, -0.9995f, 0, -0.9997f, 1},
        {-1, 1, 1, -0.999f, 0, -0.9997f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.xmin << " " << c.xmax << " " << c.ymax << " " << c.ymin);
        LwSetClipRegion(c.xmin, c.xmax, c.ymax, c.ymin);
        const float p[1][4] = {{2 * c.x, 2 * c.y, 1, 2}};
        EXPECT_EQ(LwClipInside(p[0], 0.0f), c.inside == 1);
        EXPECT_EQ(LwClipClass(1, p), c.inside ? 0 : 1);
    }
    LwResetClipPlanes();
}

// A point that is not a number is never inside: with inside points it asks for
// clipping, alone it is outside.
TEST_F(RenderTest, APointThatIsNotANumberIsNotInside) {
    LwResetClipPlanes();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float points[2][4];
        int count;
        int expected;
    } cases[] = {
        {"two inside", {{0, 0, 1, 2}, {0.5f, 0.5f, 1, 2}}, 2, 0},
        {"x not a number", {{0, 0, 1, 2}, {nan, 0, 1, 2}}, 2, 2},
        {"w not a number", {{0, 0, 1, 2}, {0, 0, 1, nan}}, 2, 2},
        {"z not a number", {{0, 0, nan, 2}, {0, 0, 1, 2}}, 2, 2},
        {"alone", {{nan, nan, nan, nan}, {0, 0, 0, 0}}, 1, 1},
        {"none", {{0, 0, 1, 2}, {0, 0, 1, 2}}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LwClipClass(c.count, c.points), c.expected);
    }
}

// The polygon's clip outline set to the given clip-space points.
void SetClipOutline(LiPrimitive* p, const float (*clip)[4]) {
    auto* polygon = static_cast<LwPolygon*>(p->data);
    int i = 0;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        std::memcpy(vi->vertex->clip, clip[i++], sizeof vi->vertex->clip);
        LwVertexInstance* instance = LwNewInstanceOf(vi->vertex);
        vi->vertex->useCount++;
        LwLinkListAppend(&polygon->clipVertices, instance);
    }
}

TEST_F(RenderTest, ClippingDropsAndSharesVertices) {
    LwStartClipping();
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    LiPrimitive* on_hither = Add(Polygon(3, corners), nullptr);
    const float flat[3][4] = {{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}};
    SetClipOutline(on_hither, flat);
    auto* polygon = static_cast<LwPolygon*>(on_hither->data);
    EXPECT_EQ(LwClipPolygon(polygon), 1);
    EXPECT_EQ(polygon->clipVertices.count, 0);

    // Two triangles share the edge (0.5, 0) - (2, 0) that crosses x = w.
    LiPrimitive* a = Add(Polygon(3, corners), nullptr);
    LiPrimitive* b = Add(Polygon(3, corners), nullptr);
    auto* pa = static_cast<LwPolygon*>(a->data);
    auto* pb = static_cast<LwPolygon*>(b->data);
    const float ta[3][4] = {{0.5f, 0, 0.5f, 1}, {2, 0, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
    const float tb[3][4] = {{2, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, {0.5f, -0.5f, 0.5f, 1}};
    SetClipOutline(a, ta);
    SetClipOutline(b, tb);
    // b's copies of the shared corners are a's: one vertex per corner.
    auto* va = static_cast<LwVertexInstance*>(pa->clipVertices.first);
    auto* vb = static_cast<LwVertexInstance*>(pb->clipVertices.first);
    LwVertexHeader* shared[2] = {va->vertex, va->next->vertex};
    vb->vertex->useCount--;
    vb->vertex = shared[1];
    shared[1]->useCount++;
    vb->next->vertex->useCount--;
    vb->next->vertex = shared[0];
    shared[0]->useCount++;
    EXPECT_EQ(LwClipPolygon(pa), 1);
    EXPECT_EQ(LwClipPolygon(pb), 1);
    // Both outlines hold the point where the shared edge meets x = w.
    LwVertexHeader* made = nullptr;
    int holders = 0;
    for (LwPolygon* q : {pa, pb})
        for (auto* vi = static_cast<LwVertexInstance*>(q->clipVertices.first); vi; vi = vi->next)
            if (vi->vertex->clip[0] == 1.0f && vi->vertex->clip[1] == 0.0f) {
                if (made) {
                    EXPECT_EQ(vi->vertex, made);
                }
                made = vi->vertex;
                ++holders;
            }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(holders, 2);
    EXPECT_EQ(made->useCount, 2);
    for (LwPolygon* q : {pa, pb})
        LwFreeVertexInstances(&q->clipVertices, q->format ? q->format->pool : nullptr);
    LwClearClipCache();
}


TEST_F(RenderTest, AVertexOnARowCentreStartsItsEdgesOnTheNextRow) {
    // In a 32-row image a clip-space y of 0.34375 is 24.8 Y 2688, the
    // centre of row 10.
    LiSetImageSize(32, 32, 1.0, 1.0);
    LiSetRenderRegion(0, 31, 0, 31);
    LwUpdateEnvironment();
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float clip[3][4] = {{0, 0.34375f, 0.5f, 1}, {0.5f, -0.5f, 0.5f, 1}, {-0.5f, -0.5f, 0.5f, 1}};
    for (int mode : {kRenderPreviewScan, kRenderPhongZ}) {
        SCOPED_TRACE(mode);
        LiPrimitive* p = Add(Polygon(3, corners), State(1, 1, 1, "constant"));
        auto* polygon = static_cast<LwPolygon*>(p->data);
        SetClipOutline(p, clip);
        gLwRenderType = mode;
        LwSelectPixelWriters();
        ASSERT_EQ(LwBeginScanConversion(), 1);
        int top = 0, bottom = 0;
        LwActivatePolygon(polygon, &top, &bottom);
        EXPECT_EQ(top, 10);
        if (mode == kRenderPreviewScan) {
            LwScanlineUpdate(10);
            EXPECT_EQ(gLwActiveEdges.count, 0);
            EXPECT_EQ(gLwRowBuckets.edge_starts[11].count, 2);
        } else {
            LwZBufferUpdate(10);
            ASSERT_EQ(gLwActivePolys.count, 1);
            auto* poly = static_cast<LwActivePoly*>(static_cast<void*>(gLwActivePolys.first));
            EXPECT_EQ(poly->edges.count, 0);
            ASSERT_EQ(poly->pending.count, 2);
            for (auto* e = static_cast<LwEdge*>(static_cast<void*>(poly->pending.first)); e;
                 e = e->next)
                EXPECT_EQ(e->start_row, 11);
        }
        LwEndScanConversion();
        LwFreeVertexInstances(&polygon->clipVertices, polygon->format ? polygon->format->pool : nullptr);
    }
}

// Two planes crossing along x = 0.3 under a camera looking down: the preview scanline
// shows, on every row, the nearer plane at each pixel centre, the winner changing at the
// crossing's own column.
TEST_F(RenderTest, CrossingPlanesAreResolvedPixelByPixel) {
    const float eye[3] = {0, -0.01f, 6}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 64, 48);
    auto plane = [&](float slope, LiState* state) {
        float corners[12];
        const float xs[4] = {-1.5f, 1.5f, 1.5f, -1.5f}, ys[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            corners[3 * k] = xs[k];
            corners[3 * k + 1] = ys[k];
            corners[3 * k + 2] = slope * (xs[k] - 0.3f);
        }
        const float up[3] = {-slope, 0, 1};
        Add(Face(4, corners, up), state);
    };
    plane(0.5f, State(1, 0, 0, "constant"));   // the nearer right of the crossing
    plane(-0.5f, State(0, 1, 0, "constant"));  // the nearer left of it
    Use();
    ASSERT_EQ(Render(kRenderPreviewScan), 0);
    int checked = 0;
    for (float y = -0.8f; y <= 0.8f; y += 0.1f) {
        // From the left plane's edge to the right one's, where each is the nearer.
        float left[2], crossing[2], right[2];
        const float a[3] = {-1.2f, y, 0.75f}, at[3] = {0.3f, y, 0.0f}, b[3] = {1.2f, y, 0.45f};
        LiWorldToPixel(left, a);
        LiWorldToPixel(crossing, at);
        LiWorldToPixel(right, b);
        const int row = int(crossing[1]);
        for (int x = int(left[0]) + 1; x < int(right[0]); ++x) {
            const float centre = x + 0.5f;
            if (std::fabs(centre - crossing[0]) < 0.75f) continue;
            const uint8_t* p = h.rows[row].data() + 3 * x;
            if (centre < crossing[0])
                EXPECT_GT(p[1], p[0]) << "row " << row << " column " << x;
            else
                EXPECT_GT(p[0], p[1]) << "row " << row << " column " << x;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

// A colour shader that keeps every sample it is given.
std::vector<LiShadingSample> gSeenSamples;
void KeepSample(void*) {
    gSeenSamples.push_back(gShadingSample);
    for (float& c : gShadingSample.Co) c = 0.5f;
}

// A polygon whose vertices hold positions only: the scan renderers and the ray tracer
// shade it with N = Ng, s and t from the point (s = P.x, t = -P.y) in steps of 1, and
// Ti (0, 0, 0) on the scan but (1, 1, 1) at a ray's hit.
TEST_F(RenderTest, SamplesTakeTheDefaultsOfWhatTheVerticesLack) {
    const char* needs[] = {"s", "t", "Ti"};
    RegisterMock(LiRegisterColourShader, "keeps samples", KeepSample, 3, needs);
    LiState* state = LiCreateState();
    states_.push_back(state);
    LiSetColourShader(state, "keeps samples");
    const float corners[12] = {-1, -1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f, -1, 1, 0.5f};
    const int types[1] = {kLwVarP};
    const float* values[1] = {corners};
    Add(LiCreatePolygon(4, 1, types, values), state);
    const float eye[3] = {0, -0.01f, 5}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 16, 16);
    Use();
    auto check = [](const LiShadingSample& s, float ti) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.N[i], s.Ng[i], 1e-6);
            EXPECT_EQ(s.Ti[i], ti);
        }
        EXPECT_NEAR(s.Ng[2], 1, 1e-6);
        EXPECT_EQ(s.s, s.P[0]);
        EXPECT_EQ(s.t, -s.P[1]);
        EXPECT_EQ(s.ds, 1);
        EXPECT_EQ(s.dt, 1);
    };
    // The state's representative colour is shaded first, at the canonical sample,
    // which leaves Ti as it finds it: only the spans' samples are looked at.
    float representative[3];
    LwPrepareState(state, representative);
    gSeenSamples.clear();
    ASSERT_EQ(Render(kRenderPreviewScan), 0);
    ASSERT_GT(gSeenSamples.size(), 20u);
    for (const LiShadingSample& s : gSeenSamples) check(s, 0);

    gSeenSamples.clear();
    float colour[3];
    const float origin[3] = {0.25f, 0.5f, 5}, down[3] = {0, 0, -1};
    ASSERT_EQ(LwCastRay(colour, origin, down, 0.001, 1e20, nullptr), 1);
    ASSERT_EQ(gSeenSamples.size(), 1u);
    check(gSeenSamples[0], 1);
    EXPECT_NEAR(gSeenSamples[0].s, 0.25f, 1e-5);
    EXPECT_NEAR(gSeenSamples[0].t, -0.5f, 1e-5);
    LwEndRayTracing();
}

TEST_F(RenderTest, DistantShadowWithItsLocationOnItsTarget) {
    GoldenScene();
    LiLight* distant = lights_[1];
    Set(distant, "location", 0.0f, 0.0f, 0.0f);
    SetInt(distant, "shadows", 1);
    SetInt(distant, "shadow resolution", 64);
    EXPECT_EQ(LiCreateLightShadow(distant), 0);
    EXPECT_EQ(distant->shadow_valid, 1);
    EXPECT_NE(distant->shadow_maps[0].data, nullptr);
    EXPECT_GT(distant->shadow_extent, 0.0f);
}

// ---- Shadow maps ----

TEST_F(RenderTest, ShadowMapsAreMadeOnceAndDarkenTheirRegion) {
    // A small square above a large one, a spot light straight above both.
    const float eye[3] = {0, -0.01f, 8}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 64, 64);
    const float floor_corners[12] = {-2, -2, 0, 2, -2, 0, 2, 2, 0, -2, 2, 0};
    const float roof[12] = {0.5f, -0.5f, 1, 1.5f, -0.5f, 1, 1.5f, 0.5f, 1, 0.5f, 0.5f, 1};
    const float up[3] = {0, 0, 1};
    Add(Face(4, floor_corners, up), State(0.8f, 0.8f, 0.8f));
    Add(Face(4, roof, up), State(0.8f, 0.8f, 0.8f));
    LiLight* spot = Light("spot");
    Set(spot, "location", -1.0f, 0.0f, 5.0f);
    Set(spot, "to", -1.0f, 0.0f, 0.0f);
    Set(spot, "cone angle", 120.0f);
    SetInt(spot, "shadows", 1);
    SetInt(spot, "shadow resolution", 128);
    Use();
    EXPECT_EQ(LiCreateLightShadow(spot), 0);
    ASSERT_EQ(spot->shadow_valid, 1);
    ASSERT_NE(spot->shadow_maps[0].data, nullptr);
    const LiShadowMap& m = spot->shadow_maps[0];
    EXPECT_LE(m.x1 - m.x0 + 1, 128);
    // Nothing changed: nothing is computed again.
    h.messages.clear();
    EXPECT_EQ(LiCreateLightShadow(spot), 0);
    EXPECT_TRUE(h.messages.empty());

    ASSERT_EQ(Render(kRenderPreviewScan), 0);
    // The roof (x 0.5 to 1.5 at height 1) throws its shadow over x 0.875 to
    // 2.125 of the floor; from above, the roof hides the floor up to x 1.71.
    auto grey = [&](int x, int y) { return int(h.rows[y][3 * x]); };
    float lit[2], shaded[2];
    LiWorldToPixel(lit, std::array<float, 3>{-1.5f, 0.0f, 0.0f}.data());
    LiWorldToPixel(shaded, std::array<float, 3>{1.9f, 0.0f, 0.0f}.data());
    EXPECT_GT(grey(int(lit[0]), int(lit[1])), grey(int(shaded[0]), int(shaded[1])) + 20);

    // Resolution 0: no map, and nothing else goes wrong.
    SetInt(spot, "shadow resolution", 0);
    EXPECT_EQ(LiCreateLightShadow(spot), 0);
    EXPECT_EQ(spot->shadow_valid, 0);
    EXPECT_EQ(spot->shadow_maps[0].data, nullptr);
}

// A shadow render stopped by the user, or refused its memory, leaves the light with
// no map and the kernel's own settings as they were; the next render runs as usual.
TEST_F(RenderTest, AStoppedOrRefusedShadowRenderLeavesNoMap) {
    const float eye[3] = {0, -0.01f, 8}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 64, 48);
    const float floor_corners[12] = {-2, -2, 0, 2, -2, 0, 2, 2, 0, -2, 2, 0};
    const float up[3] = {0, 0, 1};
    Add(Face(4, floor_corners, up), State(0.8f, 0.8f, 0.8f));
    LiLight* point = Light("point");
    Set(point, "location", 0.5f, 0.0f, 3.0f);
    SetInt(point, "shadows", 1);
    SetInt(point, "shadow resolution", 64);
    Use();
    struct Case {
        const char* name;
        std::deque<int> polls;  // the answers before the default 0
        long fail_after;
        int result;
        bool refused;
    };
    std::deque<int> third_map(2 * 64 + 10, 0);  // well into the third of six maps
    third_map.push_back(1);
    const Case cases[] = {
        {"stopped", third_map, -1, 1, false},
        {"refused", {}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.messages.clear();
        h.poll_script = c.polls;
        h.fail_after = c.fail_after;
        EXPECT_EQ(LiCreateLightShadow(point), c.result);
        h.fail_after = -1;
        h.poll_script.clear();
        EXPECT_EQ(point->shadow_valid, 0);
        for (const LiShadowMap& m : point->shadow_maps) EXPECT_EQ(m.data, nullptr);
        EXPECT_EQ(h.HasMessage(kLwMsgShadowMemory, kLwFatal, "Cannot allocate shadow map in LiCreateLightShadow"),
                  c.refused);
        ASSERT_FALSE(h.messages.empty());
        EXPECT_EQ(h.messages.back().text, "Completed shadow computation");
        int width = 0, height = 0;
        double aspect, scale;
        LiGetImageSize(&width, &height, &aspect, &scale);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        ASSERT_EQ(Render(kRenderPreviewScan), 0);
        EXPECT_EQ(h.width, 64);
    }
    // Asked again, the maps are made.
    EXPECT_EQ(LiCreateLightShadow(point), 0);
    EXPECT_EQ(point->shadow_valid, 1);
}

TEST_F(RenderTest, ALitCubeDoesNotShadowItselfOnACoarseMap) {
    // A cube on a floor lit from the front left and above, each kind of light with a
    // 96-texel map: its lit faces look as without shadows, the floor behind it is dark.
    for (const char* kind : {"distant", "spot", "point"}) {
        SCOPED_TRACE(kind);
        const float eye[3] = {3.5f, -5.0f, 3.2f}, target[3] = {0.0f, 0.0f, 0.3f};
        Camera(eye, target, 40.0, 128, 96);
        const float origin[3] = {0, 0, 0}, up[3] = {0, 0, 1}, centre[3] = {0, 0, 0.5f};
        Square(origin, 0, 1, 4, up, State(0.7f, 0.7f, 0.7f));
        Add(Cube(centre, 1.0f), State(0.7f, 0.7f, 0.7f));
        LiLight* light = Light(kind);
        Set(light, "location", -3.0f, -4.0f, 4.0f);
        if (std::strcmp(kind, "point") != 0) Set(light, "to", 0.0f, 0.0f, 0.0f);
        if (std::strcmp(kind, "spot") == 0) Set(light, "cone angle", 100.0f);
        SetInt(light, "shadows", 1);
        SetInt(light, "shadow resolution", 96);
        Use();
        LwEnableShadows(0);
        ASSERT_EQ(Render(kRenderPreviewScan), 0);
        const auto plain = h.rows;
        LwEnableShadows(1);
        ASSERT_EQ(LiCreateLightShadow(light), 0);
        ASSERT_EQ(Render(kRenderPreviewScan), 0);
        auto darker = [&](float x, float y, float z, int by) {
            float pixel[2];
            const float p[3] = {x, y, z};
            LiWorldToPixel(pixel, p);
            const int column = 3 * int(pixel[0]), row = int(pixel[1]);
            return h.rows[row][column] + by < plain.at(row)[column];
        };
        int speckles = 0, shadowed = 0, behind = 0;
        // The top and the two lit sides, away from their edges and the floor.
        for (float s = -0.3f; s <= 0.3f; s += 0.04f)
            for (float t = -0.3f; t <= 0.3f; t += 0.04f)
                speckles += darker(s, t, 1.0f, 3) + darker(s, -0.5f, t + 0.5f, 3) + darker(-0.5f, s, t + 0.5f, 3);
        for (float x = 0.6f; x <= 1.0f; x += 0.1f)
            for (float y = 0.7f; y <= 1.2f; y += 0.1f, ++behind) shadowed += darker(x, y, 0.0f, 10);
        EXPECT_EQ(speckles, 0);
        EXPECT_EQ(shadowed, behind);
        LiSetRenderPrimitives(nullptr, 0);
        LiSetLights(0, nullptr);
        for (LiPrimitive* p : primitives_) LiDeletePrimitive(p);
        for (LiLight* l : lights_) LiDeleteLight(l);
        primitives_.clear();
        lights_.clear();
    }
}

// ---- The anti-aliased scanline renderer ----

TEST_F(PixelTest, AntiAliasedEdgeThroughAPixelsMiddleCoversHalfOfIt) {
    // In a 33-pixel-wide image the line x = 0 runs through column 16's middle.
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 33, 32);
    const float half[12] = {0, 0, -3, 3, 0, -3, 3, 0, 3, 0, 0, 3};
    const float toward[3] = {0, -1, 0};
    Add(Face(4, half, toward), State(1, 1, 1, "constant"));
    Use();
    ASSERT_EQ(Render(kRenderFullScan, kPixelRGBA), 0);
    for (int y : {0, 10, 31}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Pixel(15, y)[0], 0);
        EXPECT_EQ(Pixel(17, y)[0], 255);
        EXPECT_EQ(Pixel(17, y)[3], 255);
        // Colour and alpha both scaled by the half coverage.
        EXPECT_EQ(Pixel(16, y)[0], 128);
        EXPECT_EQ(Pixel(16, y)[3], 128);
    }
    // Over a background the uncovered samples show it and add no alpha.
    LiCreateStandardBackgrounds();
    LiBackground* grey = LiCreateBackground("plain");
    const float half_grey[3] = {0.5f, 0.5f, 0.5f};
    LiSetBackgroundParameter(grey, "colour", half_grey);
    LiSetBackground(grey);
    ASSERT_EQ(Render(kRenderFullScan, kPixelRGBA), 0);
    LiSetBackground(nullptr);
    LiDeleteBackground(grey);
    EXPECT_EQ(Pixel(15, 10)[0], 128);
    EXPECT_EQ(Pixel(15, 10)[3], 0);
    EXPECT_EQ(Pixel(16, 10)[0], 191);
    EXPECT_EQ(Pixel(16, 10)[3], 128);
    EXPECT_EQ(Pixel(17, 10)[0], 255);
}

TEST_F(PixelTest, AntiAliasedSharedEdgeSplitsItsPixelsBetweenTheTwoFaces) {
    const float eye[3] = {0, -5, 0}, target[3] = {0, 0, 0};
    Camera(eye, target, 40.0, 32, 32);
    const float left[12] = {-0.6f, 0, -0.5f, 0.1f, 0, -0.5f, -0.1f, 0, 0.5f, -0.6f, 0, 0.5f};
    const float right[12] = {0.1f, 0, -0.5f, 0.6f, 0, -0.5f, 0.6f, 0, 0.5f, -0.1f, 0, 0.5f};
    const float toward[3] = {0, -1, 0};
    Add(Face(4, left, toward), State(1, 0, 0, "constant"));
    Add(Face(4, right, toward), State(0, 0, 1, "constant"));
    Use();
    ASSERT_EQ(Render(kRenderFullScan), 0);
    int mixed = 0;
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x) {
            const uint8_t* p = Pixel(x, y);
            EXPECT_NEAR(p[0] + p[2], 255, 1) << x << ", " << y;
            mixed += p[0] > 0 && p[2] > 0;
        }
    EXPECT_GE(mixed, 8);
}

// One polygon's edge piece in pixel (2, 3), ends given inside the pixel
// in 24.8 units, with the lower-left corner inside (outside 0) or not.
struct PieceCase {
    int32_t x1, y1, x2, y2;
    int outside;
    int samples;
    uint32_t mask;  // 0: not checked
};

uint32_t PieceMask(const PieceCase& c, LwActivePoly* poly, LwEdge* edge) {
    *poly = LwActivePoly{};
    *edge = LwEdge{};
    LwFullScanInitPoly(poly);
    poly->outside = c.outside;
    poly->full_work[kLwEdgesInColumn] = 1;
    edge->poly = poly;
    const int32_t px = 512, py = 768;
    edge->current = LwEdgePoint{px + c.x1, 0, py + c.y1, 0, 100};
    edge->piece_end = LwEdgePoint{px + c.x2, 0, py + c.y2, 0, 200};
    gLwColumnEdges = edge;
    EXPECT_EQ(LwPolygonPixelMask(2, 3, edge), 1);
    gLwColumnEdges = nullptr;
    EXPECT_EQ(poly->full_work[kLwNearest], 100);
    EXPECT_EQ(poly->full_work[kLwFarthest], 200);
    return poly->coverage;
}

TEST_F(RenderTest, FragmentMasksFromEdgePieces) {
    const PieceCase cases[] = {
        // A vertical edge through the middle: the right half, then the left.
        {128, 0, 128, 256, 1, 16, 0x0F0F0F0Fu},
        {128, 0, 128, 256, 0, 16, 0xF0F0F0F0u},
        // A slanted edge from the top to the bottom side.
        {96, 0, 160, 256, 1, 16, 0},
        // From the left side to the bottom: the left side closes the
        // triangle below the edge.
        {0, 64, 128, 256, 0, 6, 0x0080C0E0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x1 * 1000 + c.outside);
        LwActivePoly poly;
        LwEdge edge;
        const uint32_t mask = PieceMask(c, &poly, &edge);
        EXPECT_EQ(std::popcount(mask), c.samples);
        EXPECT_FLOAT_EQ(LwCoverage(mask), c.samples / 32.0f);
        if (c.mask) {
            EXPECT_EQ(mask, c.mask);
        }
    }
    // Two polygons on either side of one shared piece: disjoint masks
    // covering all 32 samples.
    LwActivePoly a, b;
    LwEdge ea, eb;
    const uint32_t right = PieceMask({96, 0, 160, 256, 1, 0, 0}, &a, &ea);
    const uint32_t left = PieceMask({96, 0, 160, 256, 0, 0, 0}, &b, &eb);
    EXPECT_EQ(right & left, 0u);
    EXPECT_EQ(right | left, 0xFFFFFFFFu);
}

// A polygon that crosses a pixel's left side more often than the crossing buffer holds,
// the buffer's growth refused: the pixel takes nothing of it and the failure is told,
// rather than a mask left half closed being taken for complete.
TEST_F(RenderTest, ACrossingBufferThatCannotGrowLeavesThePixelUncoveredAndSaysSo) {
    constexpr int kPieces = 48;  // more left-side ends than the buffer first holds
    ASSERT_EQ(LwBeginCrossings(), 1);
    LwActivePoly poly{};
    LwFullScanInitPoly(&poly);
    poly.outside = 1;
    poly.full_work[kLwEdgesInColumn] = kPieces;
    LwEdge edges[kPieces]{};
    const int32_t px = 512, py = 768;
    for (int i = 0; i < kPieces; ++i) {
        // Short pieces from the left side into the pixel, each from its own height.
        const int32_t y = py + 3 + 5 * i;
        edges[i].poly = &poly;
        edges[i].current = LwEdgePoint{px, 0, y, 0, 100};
        edges[i].piece_end = LwEdgePoint{px + 100, 0, y + 3, 0, 100};
        edges[i].column_next = i + 1 < kPieces ? &edges[i + 1] : nullptr;
    }
    gLwColumnEdges = &edges[0];
    h.messages.clear();
    const long before = h.refusals;
    h.fail_after = 0;
    int complete = 0;
    for (int i = 0; i < kPieces; ++i) complete = LwPolygonPixelMask(2, 3, &edges[i]);
    h.fail_after = -1;
    gLwColumnEdges = nullptr;
    LwEndCrossings();
    EXPECT_EQ(h.refusals - before, 1);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(poly.coverage, 0u) << "a mask left unclosed";
    EXPECT_EQ(h.MessagesOf(kLwMsgMemory).size(), 1u);
}

TEST_F(RenderTest, FragmentListsResolve) {
    int primitive_a = 0, primitive_b = 0;
    auto fragment = [](LwActivePoly* f, float r, float g, float b, uint32_t mask, int32_t near,
                       int32_t far, void* primitive) {
        *f = LwActivePoly{};
        f->colour[0] = r;
        f->colour[1] = g;
        f->colour[2] = b;
        f->alpha = 1.0f;
        f->opaque = 1;
        f->coverage = mask;
        f->full_work[kLwNearest] = near;
        f->full_work[kLwFarthest] = far;
        f->primitive = static_cast<LiPrimitive*>(primitive);
    };
    const struct {
        const char* what;
        uint32_t f_mask, n_mask;
        int32_t f_near, f_far, n_near, n_far;
        bool same_primitive;
        float filter;  // of the front fragment; 0: opaque
        float colour[3];
        float cover;
    } cases[] = {
        {"opaque in front", ~0u, ~0u, 10, 20, 30, 40, false, 0, {1, 0, 0}, 1},
        {"interpenetrating, equal ranges", ~0u, ~0u, 10, 20, 10, 20, false, 0, {0.5f, 0.5f, 0}, 1},
        {"same primitive: the front entry", ~0u, ~0u, 10, 20, 10, 20, true, 0, {1, 0, 0}, 1},
        {"half each", 0xF0F0F0F0u, 0x0F0F0F0Fu, 10, 20, 30, 40, false, 0, {0.5f, 0.5f, 0}, 1},
        {"nothing covered", 0u, 0u, 10, 20, 30, 40, false, 0, {0, 0, 0}, 0},
        {"a filter in front", ~0u, ~0u, 10, 20, 30, 40, false, 0.5f, {1, 0.5f, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LwActivePoly f, n;
        fragment(&f, 1, 0, 0, c.f_mask, c.f_near, c.f_far, &primitive_a);
        fragment(&n, 0, 1, 0, c.n_mask, c.n_near, c.n_far,
                 c.same_primitive ? &primitive_a : &primitive_b);
        if (c.filter > 0) {
            f.opaque = 0;
            f.filter[0] = f.filter[1] = f.filter[2] = c.filter;
        }
        f.fragment_next = &n;
        float colour[3], cover = -1, alpha = -1;
        LwResolveFragments(&f, ~0u, colour, &cover, LwCoverage(c.f_mask), &alpha);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], c.colour[k], 1e-5f) << k;
        EXPECT_NEAR(cover, c.cover, 1e-6f);
        if (c.filter == 0) {
            EXPECT_NEAR(alpha, c.cover, 1e-6f);
        }
    }
}

}  // namespace
