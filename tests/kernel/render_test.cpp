// Whole renders through LiRenderImage and the in-memory display driver:
// golden images of one small scene in the scan modes, the pixel types, the
// driver's interruption, the vector modes, the scan units (masks, clipping,
// edge rows) and shadow maps.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <array>
#include <bit>
#include <vector>

#include "harness.h"
#include "scene_fixture.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/render/lights.h"
#include "kernel/render/abuffer.h"
#include "kernel/render/scan.h"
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

// ---- The driver ----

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
