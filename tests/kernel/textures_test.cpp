// Image textures (resampling, reduction, pyramids, nearest and filtered
// lookups) and environment maps (from images and rendered), with a seeded
// randomized run of sizes, bytes and lookups that all stay inside their
// buffers.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "harness.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/render/envmap.h"
#include "kernel/render/imagetex.h"

namespace {

// Tests textures and environment maps by building them from pixels whose values can be worked out
// again, then comparing texels and lookups with those values. Source, ByteAt and CheckedReader
// supply such pixels and count reads outside the image; Faces supplies six plain-coloured images.
// Lookups take their position and footprint from the global shading sample, so a test fills that
// in before the call. The harness can refuse chosen allocations and script the answers to
// interrupt polls, which lets the tests follow failures partway through a build. RenderedMapTest
// adds a small scene and checks that rendering a map leaves the caller's settings as they were.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What the bounds-checked reader reads: a width x height image whose pixel
// bytes come from their position; any read outside counts as a violation.
struct Source {
    int width, height, bpp;
    int violations;
};

// Mixes position and channel so that neighbouring pixels and channels differ, and keeps the low 8
// bits. For x = 99, y = 59, c = 0: 693 + 767 = 1460, xor 12 gives 1464, stored as 184.
uint8_t ByteAt(int x, int y, int c) {
    return static_cast<uint8_t>((x * 7 + y * 13 + c * 101) ^ (x >> 3));
}

// Stands in for a caller's pixel reader. A read outside the image is counted and leaves the output
// alone, so the test can report it afterwards instead of failing inside the kernel. The cast drops
// const to update that count, so the Source passed in must not itself be a const object.
void CheckedReader(unsigned char* out, const void* source, int x, int y) {
    auto* s = static_cast<Source*>(const_cast<void*>(source));
    if (!s) return;  // a reader may need no source
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) {
        ++s->violations;
        return;
    }
    for (int c = 0; c < s->bpp; ++c) out[c] = ByteAt(x, y, c);
}

void AtST(float s, float t) {
    gShadingSample.s = s;
    gShadingSample.t = t;
}

class TextureTest : public KernelTest {
protected:
    // The current environment map is global, so it is cleared before the base class tears down;
    // otherwise it would carry over into the next test.
    void TearDown() override {
        LiSetEnvironmentMap(nullptr);
        KernelTest::TearDown();
    }
    // Looks through the messages collected so far, so a test that asks about one particular call
    // has to clear them first.
    bool Refused() const {
        return h.HasMessage(kLwMsgTextureMemory, kLwFatal, "Cannot allocate texture map memory");
    }
};

TEST_F(TextureTest, ImagesBecomeSquarePowersOfTwoWithTheirCorners) {
    Source src{100, 60, 3, 0};
    LiTexture* t = LiCreateImageTexture(&src, 3, 100, 60, CheckedReader);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(src.violations, 0);
    EXPECT_EQ(t->size, 128);
    // Levels count up from the single texel at 0 to the full image: 128 is 2 to the power 7, so
    // level 7 is the finest.
    EXPECT_EQ(t->level_count, 7);
    // Each row pairs an image corner with the texel that must hold it: x, y in the 100 x 60 image,
    // then the column and row in the 128 x 128 texture. Stretching must keep the corner pixels
    // exact.
    const int corners[4][4] = {{0, 0, 0, 0}, {99, 0, 127, 0}, {0, 59, 0, 127}, {99, 59, 127, 127}};
    for (const auto& c : corners)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(LwTexel(t, t->level_count, c[2], c[3])[k], ByteAt(c[0], c[1], k));
    // Level 0 is the truncated average of the whole image.
    for (int k = 0; k < 3; ++k) {
        uint64_t sum = 0;
        for (int j = 0; j < 128; ++j)
            for (int i = 0; i < 128; ++i) sum += LwTexel(t, 7, i, j)[k];
        // The finest level has 128 * 128 = 2^14 texels, so the shift divides by their number. The
        // sum is taken there and not from level 1, so rounding lost level by level would show up
        // as a difference.
        EXPECT_EQ(LwTexel(t, 0, 0, 0)[k], sum >> 14);
    }
    EXPECT_TRUE(h.HasMessage(kLwMsgTextureBegin, kLwNotice, "Computing texture map"));
    EXPECT_TRUE(h.HasMessage(kLwMsgTextureEnd, kLwNotice, "Completed texture map computation"));
    LiDeleteImageTexture(t);

    // Too large for the level table: box-reduced by a power of two.
    Source wide{5000, 3, 3, 0};
    t = LiCreateImageTexture(&wide, 3, 5000, 3, CheckedReader);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(wide.violations, 0);
    EXPECT_EQ(t->size, 2048);
    // Halving 5000 gives 2500, still above 2048, so the factor is 4 and the width becomes 1250.
    // The square is then the next power of two, 2048.
    EXPECT_EQ(t->width, 1250);
    for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) sum += ByteAt(x, y, k);
        // A box is 4 pixels wide, but the image has only 3 rows, so the first texel averages 12
        // pixels and not 16.
        EXPECT_EQ(LwTexel(t, t->level_count, 0, 0)[k], sum / 12);
    }
    LiDeleteImageTexture(t);
    EXPECT_FALSE(Refused());
}

// One block refused at each step of building a stretched texture (the
// image, the row that stretches it, the pyramid): either no texture,
// everything given back and the refusal reported, or a whole texture.
TEST_F(TextureTest, MemoryRefusedAtAnyStepGivesNoHalfMadeTexture) {
    Source src{100, 60, 3, 0};
    // Once made, the record list keeps its block: make one first.
    LiDeleteImageTexture(LiCreateImageTexture(&src, 3, 100, 60, CheckedReader));
    int refused = 0;
    // Moves a single refusal one allocation further each round. The loop ends with the first round
    // that builds a texture without meeting a refusal, which means that all the allocations have
    // been tried.
    for (long ok = 0;; ++ok) {
        h.messages.clear();
        // Taken before the refusal is armed: a build that fails must bring the number of live
        // blocks back to exactly this.
        const long live = h.live_blocks;
        h.refusals = 0;
        h.fail_after = ok;
        h.fail_count = 1;
        LiTexture* t = LiCreateImageTexture(&src, 3, 100, 60, CheckedReader);
        h.fail_after = h.fail_count = -1;
        if (!t) {
            EXPECT_TRUE(Refused()) << ok;
            EXPECT_EQ(h.live_blocks, live) << ok;
            ++refused;
            continue;
        }
        // A texture may still come back although a block was refused. It then has to be whole,
        // with its far corner right and no refusal reported.
        EXPECT_FALSE(Refused());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(LwTexel(t, t->level_count, 127, 127)[k], ByteAt(99, 59, k)) << ok;
        LiDeleteImageTexture(t);
        if (h.refusals == 0 || ok > 20) break;
    }
    // At least the image, the stretching row and the pyramid must each have failed once.
    EXPECT_GE(refused, 3);
}

TEST_F(TextureTest, LookupsWrapReadGreyAsColourAndFilter) {
    std::vector<uint8_t> grey(16 * 16);
    // The byte at column i, row j is 16 * j + i, so a looked-up value tells which texel it came
    // from.
    for (int i = 0; i < 256; ++i) grey[i] = static_cast<uint8_t>(i);
    LiTexture* t = LiCreateImageTexture(grey.data(), 1, 16, 16, nullptr);
    ASSERT_NE(t, nullptr);
    LiShadingSample& s = gShadingSample;
    s.pixel_x = -1;
    // Pairs of positions that must read the same texel: -0.25 wraps to 0.75, 1 and -2 wrap to 0,
    // and positions that are not finite read as 0.
    const struct {
        float s1, t1, s2, t2;
    } same[] = {{-0.25f, 0.5f, 0.75f, 0.5f}, {1.0f, 0.3f, 0.0f, 0.3f}, {0.3f, -2.0f, 0.3f, 0.0f},
                {kNaN, kInf, 0.0f, 0.0f}};
    for (const auto& c : same) {
        // Different starting values, so that two lookups which write nothing do not compare equal.
        float a = -1, b = -2;
        AtST(c.s1, c.t1);
        LwTextureSample(&a, 1, t);
        AtST(c.s2, c.t2);
        LwTextureSample(&b, 1, t);
        EXPECT_EQ(a, b) << c.s1 << ", " << c.t1;
    }
    AtST(0.3f, 0.6f);
    float rgb[3];
    LwTextureSample(rgb, 3, t);
    EXPECT_EQ(rgb[0], rgb[1]);
    EXPECT_EQ(rgb[1], rgb[2]);
    // 0.3 * 16 = 4.8 picks column 4 and 0.6 * 16 = 9.6 picks row 9, so the byte is 148. One grey
    // channel fills all three colours.
    EXPECT_FLOAT_EQ(rgb[0], (9 * 16 + 4) / 255.0f);
    // No step: the filtered lookup is the nearest one.
    float nearest = 0, filtered = 1;
    s.pixel_x = 3;
    s.ds = 0;
    LwTextureSample(&nearest, 1, t);
    LwTextureSampleFiltered(&filtered, 1, t);
    EXPECT_EQ(nearest, filtered);
    // A repetition smaller than a pixel, or a footprint that is not a
    // number: the average texel.
    const float average = LwTexel(t, 0, 0, 0)[0] / 255.0f;
    // These are globals that outlive the test, so they are saved here and put back after the loop.
    const float keep_w = gImageHalfWidth, keep_h = gImageHalfHeight;
    gImageHalfWidth = gImageHalfHeight = 0;
    s.pixel_x = s.pixel_y = 0;
    s.ds = s.dt = 1;
    for (float step : {1e-6f, kNaN}) {
        for (int k = 0; k < 3; ++k) s.dPds[k] = s.dPdt[k] = step;
        LwTextureSampleFiltered(&filtered, 1, t);
        EXPECT_FLOAT_EQ(filtered, average);
    }
    gImageHalfWidth = keep_w;
    gImageHalfHeight = keep_h;
    LiDeleteImageTexture(t);
    float zeros[3] = {1, 1, 1};
    // Without a texture the lookup still writes its output, as zeros.
    LwTextureSampleFiltered(zeros, 3, nullptr);
    EXPECT_EQ(zeros[0] + zeros[1] + zeros[2], 0.0f);
}

TEST_F(TextureTest, RandomSizesBytesAndLookupsStayInBounds) {
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 rng(32);
    auto pick = [&](int n) { return static_cast<int>(rng() % unsigned(n)); };
    // One value in four is a special one: not a number, infinite, zero, one, or very large or
    // small. The rest lie between -3 and 3.
    auto any = [&]() {
        const float specials[] = {kNaN, kInf, -kInf, 0.0f, 1.0f, -1.0f, 1e30f, -1e-30f};
        return pick(4) == 0 ? specials[pick(8)] : std::uniform_real_distribution<float>(-3, 3)(rng);
    };
    // The first four widths are forced large: 2049 twice, just past the largest texture side, then
    // 5000 twice. Heights are asked for with i + 7, so they are never forced.
    auto size = [&](int i) {
        // The large ones cost a 2048-texel pyramid each: only a few.
        const int odd[] = {0, -1, -100, 1, 2, 40000, INT_MAX, INT_MIN};
        if (i < 4) return i < 2 ? 2049 : 5000;
        return pick(3) == 0 ? odd[pick(8)] : 1 + pick(150);
    };
    LiShadingSample& s = gShadingSample;
    int made = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        int w = size(i), hgt = size(i + 7);
        // One side at most stays large, so the run stays quick.
        if (w > 300 && hgt > 300) hgt = 1 + pick(4);
        const int bpps[] = {1, 3, 3, 0, 2, 4};
        const int bpp = bpps[pick(6)];
        Source src{w, hgt, bpp, 0};
        const bool fails = pick(20) == 0;
        if (fails) h.fail_after = pick(3);
        h.messages.clear();
        // Mostly the checked reader; now and then plain bytes, or no source.
        const int way = pick(40);
        std::vector<uint8_t> bytes;
        const void* from = &src;
        LiPixelReader reader = CheckedReader;
        if (way == 0) {
            from = nullptr;
            reader = pick(2) ? CheckedReader : nullptr;
        } else if (way == 1 && w > 0 && hgt > 0 && int64_t(w) * hgt <= 100000) {
            bytes.resize(size_t(w) * hgt * 4);
            from = bytes.data();
            reader = nullptr;
        }
        LiTexture* t = LiCreateImageTexture(from, bpp, w, hgt, reader);
        // Turned off before the checks, so that a refusal not yet used up cannot hit a later
        // allocation.
        h.fail_after = -1;
        ASSERT_EQ(src.violations, 0) << w << " x " << hgt;
        // Such input must give no texture. The reverse is not claimed: good sizes may also fail
        // here, through a refused block or a null source.
        const bool bad = w <= 0 || hgt <= 0 || (bpp != 1 && bpp != 3) || w > kLwMaxTextureImage ||
                         hgt > kLwMaxTextureImage;
        if (bad) {
            EXPECT_EQ(t, nullptr) << w << " x " << hgt << " x " << bpp;
        }
        if (!t) {
            // Bad arguments are reported with the same message as a refused allocation, so any
            // null result must come with it.
            EXPECT_TRUE(Refused());
            ++refused;
            continue;
        }
        ++made;
        EXPECT_FALSE(Refused());
        EXPECT_LE(t->size, kLwMaxTextureSize);
        // A power of two shares no bit with the number below it: 128 & 127 is 0.
        EXPECT_EQ(t->size & (t->size - 1), 0);
        for (int k = 0; k < 8; ++k) {
            AtST(any(), any());
            s.ds = s.dt = any();
            s.pixel_x = pick(2) ? -1.0f : float(pick(64));
            s.pixel_y = float(pick(64));
            for (int c = 0; c < 3; ++c) {
                s.Pw[c] = any();
                s.dPds[c] = any();
                s.dPdt[c] = any();
            }
            float out[3] = {-1, -1, -1};
            if (pick(2))
                LwTextureSampleFiltered(out, 3, t);
            else
                LwTextureSample(out, 3, t);
            // Comparisons with a value that is not a number are false, so this catches those as
            // well as values out of range.
            for (float v : out) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        }
        LiDeleteImageTexture(t);
    }
    // Both outcomes must be common, or the run would pass while testing little.
    EXPECT_GT(made, 600);
    EXPECT_GT(refused, 300);

    // Environment maps from six random faces, looked up in random directions.
    for (int i = 0; i < 200; ++i) {
        Source faces[6];
        const void* sources[6];
        int widths[6], heights[6];
        for (int f = 0; f < 6; ++f) {
            const int odd[] = {0, -3, 1, 2, 3, 5, 16, 20};
            widths[f] = pick(10) == 0 ? odd[pick(8)] : 1 + pick(24);
            heights[f] = pick(10) == 0 ? odd[pick(8)] : 1 + pick(24);
            faces[f] = Source{widths[f], heights[f], 3, 0};
            sources[f] = &faces[f];
        }
        if (pick(10) == 0) h.fail_after = pick(12);
        LiEnvironmentMap* map =
            LiMakeEnvironmentMap(sources, pick(20) == 0 ? 1 : 3, widths, heights, CheckedReader);
        h.fail_after = -1;
        for (const Source& f : faces) ASSERT_EQ(f.violations, 0);
        // No map is a legitimate outcome here, from a bad size, one byte per pixel or a refused
        // block. The reads have already been checked above.
        if (!map) continue;
        for (int f = 0; f < 6; ++f) EXPECT_EQ(map->faces[f]->size, map->size);
        for (int k = 0; k < 20; ++k) {
            const float d[3] = {pick(4) ? any() : 0.0f, pick(4) ? any() : 0.0f, any()};
            const double cones[] = {0.0, 1e-4, 0.1, 1.5707963, 10.0, -1.0, double(kNaN), 0.7};
            float colour[3] = {-1, -1, -1};
            LiEnvironmentLookup(colour, map, d, cones[pick(8)]);
            for (float v : colour) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        }
        LiDeleteEnvironmentMap(map);
    }
}

// ---- Environment maps ----

// Six faces of one colour each: face k is (40 k, 255 - 40 k, 7).
struct Faces {
    std::vector<uint8_t> pixels[6];
    const void* sources[6];
    int widths[6], heights[6];
    explicit Faces(int first_size) {
        for (int f = 0; f < 6; ++f) {
            const int n = f == 0 ? first_size : 16;
            widths[f] = heights[f] = n;
            pixels[f].resize(size_t(n) * n * 3);
            for (int i = 0; i < n * n; ++i) {
                pixels[f][3 * i] = static_cast<uint8_t>(40 * f);
                pixels[f][3 * i + 1] = static_cast<uint8_t>(255 - 40 * f);
                pixels[f][3 * i + 2] = 7;
            }
            sources[f] = pixels[f].data();
        }
    }
};

TEST_F(TextureTest, EnvironmentMapsFromImagesPickTheirFaces) {
    Faces faces(4);
    LiEnvironmentMap* map =
        LiMakeEnvironmentMap(faces.sources, 3, faces.widths, faces.heights, nullptr);
    ASSERT_NE(map, nullptr);
    // The smaller face is built at the others' size.
    EXPECT_EQ(map->size, 16);
    for (LiTexture* face : map->faces) EXPECT_EQ(face->size, 16);
    // The largest component picks the face: 0 and 1 are +x and -x, 2 and 3 are y, 4 and 5 are z.
    // On a tie x wins over y and y over z, so (1, 2, 2) gives face 2. A direction that is zero or
    // not a number gives black.
    const struct {
        float d[3];
        double cone;
        int face;  // -1: black
    } cases[] = {
        {{1, 1, 0}, 0.0, 0},  {{1, 2, 2}, 0.0, 2},   {{-3, 1, 2}, 0.0, 1}, {{0, -1, 0}, 0.0, 3},
        {{1, 1, 2}, 0.0, 4},  {{0, 0, -5}, 0.0, 5},  {{0, 0, 0}, 0.0, -1}, {{kNaN, 1, 0}, 0.0, -1},
        {{1, 0, 0}, 2.0, 0},  {{0, 1, 0}, 0.3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d[0] * 100 + c.d[1] * 10 + c.d[2]);
        float colour[3] = {-1, -1, -1};
        LiEnvironmentLookup(colour, map, c.d, c.cone);
        const float expected[3] = {c.face < 0 ? 0.0f : 40.0f * c.face / 255.0f,
                                   c.face < 0 ? 0.0f : (255.0f - 40.0f * c.face) / 255.0f,
                                   c.face < 0 ? 0.0f : 7.0f / 255.0f};
        // The tolerance is one and a half byte steps, which leaves room for rounding but not for
        // another face's colour.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], expected[k], 1.5f / 255) << k;
    }
    // Near an edge a blurred lookup blends in the neighbour's border.
    float edge[3];
    // This direction lies on face 0, whose red is 0. The neighbour towards -y is face 3 with red
    // 120, so any red found must have come across the edge.
    const float near_edge[3] = {1.0f, -0.99f, 0.0f};
    LiEnvironmentLookup(edge, map, near_edge, 1.5707963);
    EXPECT_GT(edge[0], 0.2f / 255);
    // Deleting the current map leaves none.
    LiSetEnvironmentMap(map);
    LiEnvironmentMap* current = nullptr;
    LiGetEnvironmentMap(&current);
    EXPECT_EQ(current, map);
    LiDeleteEnvironmentMap(map);
    // The variable still holds the deleted map's address, so the null below must have been written
    // by this call.
    LiGetEnvironmentMap(&current);
    EXPECT_EQ(current, nullptr);
    float black[3] = {1, 1, 1};
    const float x[3] = {1, 0, 0};
    LiEnvironmentLookupCurrent(black, x, 0.0);
    EXPECT_EQ(black[0] + black[1] + black[2], 0.0f);
    // Only three bytes per pixel make a map.
    EXPECT_EQ(LiMakeEnvironmentMap(faces.sources, 1, faces.widths, faces.heights, nullptr),
              nullptr);
}

class RenderedMapTest : public TextureTest {
protected:
    // Sets up the scene and camera settings that ExpectEnvironmentKept compares afterwards. The
    // wall spans 20 units to each side at distance 5, so it covers the whole +x face as seen from
    // the origin.
    void SetUp() override {
        TextureTest::SetUp();
        LiCreateStandardSurfaceShaders();
        // A red wall facing the centre from +x, a constant shade.
        const int types[1] = {kLwVarP};
        const float wall[12] = {5, -20, -20, 5, -20, 20, 5, 20, 20, 5, 20, -20};
        const float* values[1] = {wall};
        wall_ = LiCreatePolygon(4, 1, types, values);
        LiSetPrimitiveTwoSided(wall_, 1);
        state_ = LiCreateState();
        LiSetColourShader(state_, "plain");
        const float red[3] = {1, 0, 0};
        LiSetColourParameter(state_, "colour", red);
        LiSetReflectanceShader(state_, "constant");
        LiSetPrimitiveState(wall_, state_);
        LiSetRenderPrimitives(&wall_, 1);
        const float eye[3] = {1, 2, 3}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        LiSetImageSize(64, 48, 1.0, 1.0);
        LiSetCamera(eye, target, up, 1, 30.0);
        LiSetRenderMode(kRenderFlatZ);
        LiSetPixelType(kPixelRGBA);
    }
    // Undoes the set-up in reverse: the wall leaves the render list before it is deleted, and the
    // state goes only after the wall that uses it.
    void TearDown() override {
        LiSetRenderPrimitives(nullptr, 0);
        LiDeletePrimitive(wall_);
        LiDeleteState(state_);
        TextureTest::TearDown();
    }
    // Called after a map was rendered or interrupted. Size, camera, render mode and pixel type
    // must be those from SetUp, no output image may have begun, and both the begin and the end
    // message must be there, even when no map was made.
    void ExpectEnvironmentKept() {
        int w = 0, hgt = 0;
        double aspect = 0, scale = 0;
        LiGetImageSize(&w, &hgt, &aspect, &scale);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(hgt, 48);
        float eye[3], target[3], up[3];
        int perspective = 0;
        double angle = 0;
        LiGetCamera(eye, target, up, &perspective, &angle);
        EXPECT_EQ(eye[0], 1.0f);
        EXPECT_EQ(eye[2], 3.0f);
        EXPECT_NEAR(angle, 30.0, 1e-6);
        EXPECT_EQ(gLwEnvironment.render_mode, kRenderFlatZ);
        EXPECT_EQ(gLwEnvironment.pixel_type, kPixelRGBA);
        EXPECT_EQ(h.images_begun, 0);
        EXPECT_TRUE(h.HasMessage(kLwMsgEnvironmentBegin, kLwNotice, "Computing cube environment map"));
        EXPECT_TRUE(
            h.HasMessage(kLwMsgEnvironmentEnd, kLwNotice, "Completed environment map computation"));
    }
    LiPrimitive* wall_ = nullptr;
    LiState* state_ = nullptr;
};

TEST_F(RenderedMapTest, RenderedFacesAndTheEnvironmentTheyKeep) {
    const float centre[3] = {0, 0, 0};
    LiEnvironmentMap* map = LiCreateEnvironmentMap(300, centre);
    ASSERT_NE(map, nullptr);
    // 300 is raised to the next power of two.
    EXPECT_EQ(map->size, 512);
    EXPECT_EQ(map->faces[0]->size, 512);
    ExpectEnvironmentKept();
    // The first direction meets the wall at (5, 1, -0.5); the second looks away from it into empty
    // space.
    const float toward_wall[3] = {1, 0.2f, -0.1f}, away[3] = {-1, 0, 0};
    float colour[3];
    LiEnvironmentLookup(colour, map, toward_wall, 0.0);
    EXPECT_NEAR(colour[0], 1.0f, 1e-6f);
    EXPECT_EQ(colour[1], 0.0f);
    LiEnvironmentLookup(colour, map, away, 0.0);
    EXPECT_EQ(colour[0], 0.0f);
    LiDeleteEnvironmentMap(map);
}

TEST_F(RenderedMapTest, AnInterruptDuringTheThirdFaceGivesNoMap) {
    const float centre[3] = {0, 0, 0};
    // Every face polls alike.
    h.polls = 0;
    LiEnvironmentMap* whole = LiCreateEnvironmentMap(8, centre);
    ASSERT_NE(whole, nullptr);
    // The whole run tells how often one face polls. At least two polls per face are needed, so
    // that the interrupt below falls within the third face.
    const int per_face = h.polls / 6;
    ASSERT_GE(per_face, 2);
    EXPECT_EQ(h.polls, 6 * per_face);
    LiDeleteEnvironmentMap(whole);
    h.polls = 0;
    // Two full faces and one more poll answer 0, then the next answers 1. With 5 polls per face
    // that is 11 zeros and an interrupt at poll 12.
    h.poll_script.assign(size_t(2 * per_face + 1), 0);
    h.poll_script.push_back(1);
    // Drops the messages of the whole run, so that the begin and end found below belong to the
    // interrupted one.
    h.messages.clear();
    EXPECT_EQ(LiCreateEnvironmentMap(8, centre), nullptr);
    // No poll follows the one that interrupts: the remaining faces are not started.
    EXPECT_EQ(h.polls, 2 * per_face + 2);
    ExpectEnvironmentKept();
}

}  // namespace
