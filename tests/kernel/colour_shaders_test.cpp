/*
 * Shades single samples with colour shaders looked up by name and compares the resulting colour
 * with values worked out by hand, by a formula repeated in the test, or by swatches checked under
 * a name. A test makes a state, sets its parameters, places the sample, then shades, and reads the
 * colour from the global sample. Since that sample and the texture frame are global, what one step
 * writes stays in force for the next, so the sample must be placed before shading. Other tests
 * cover failed allocations, layer blending, very large coordinates and the absence of allocation
 * while shading.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"

namespace {

// Owns what a test creates: states, spaces, textures and handles go into these lists and are
// released in TearDown. A test that deletes one of them early must also take it off its list.
class ColourShaderTest : public KernelTest {
protected:
    std::vector<LiState*> states;
    std::vector<LiTextureSpace*> spaces;
    std::vector<LiTexture*> textures;
    std::vector<int32_t> handles;

    // The library has to be registered before a test makes a state, because Shader finds its
    // colour shader by name.
    void SetUp() override {
        KernelTest::SetUp();
        RegisterLibraryShaders();
    }
    // The states go first, while the handles their "texture" parameters may name still exist. Each
    // handle is freed before the texture it refers to, and the base class shuts down last, since
    // the deletions above still need the kernel.
    void TearDown() override {
        for (LiState* s : states) LiDeleteState(s);
        for (LiTextureSpace* s : spaces) LiDeleteTextureSpace(s);
        for (int32_t id : handles) LiFreeHandle(id);
        for (LiTexture* t : textures) LiDeleteImageTexture(t);
        KernelTest::TearDown();
    }

    // Reading the name back makes a test fail here, and not later with a puzzling colour, if the
    // name did not select the shader asked for. The fixture keeps ownership of the returned state.
    LiState* Shader(const char* name) {
        LiState* state = LiCreateState();
        LiSetColourShader(state, name);
        EXPECT_STREQ(LwShaderComponentName(state->colour_shader), name);
        states.push_back(state);
        return state;
    }
    // The same setter takes a float, an integer or three floats by address, so the caller must
    // choose the helper that fits the parameter. The expected result of 1 turns a misspelt
    // parameter name into a test failure.
    static void Real(LiState* s, const char* name, float v) {
        EXPECT_EQ(LiSetColourParameter(s, name, &v), 1) << name;
    }
    static void Int(LiState* s, const char* name, int32_t v) {
        EXPECT_EQ(LiSetColourParameter(s, name, &v), 1) << name;
    }
    static void Colour(LiState* s, const char* name, float r, float g, float b) {
        const float v[3] = {r, g, b};
        EXPECT_EQ(LiSetColourParameter(s, name, v), 1) << name;
    }
    // The sample at texture coordinates (s, t) and point p.
    static void At(float s, float t, float x = 0, float y = 0, float z = 0) {
        // Only the fields written here are reset. The footprint ds and dt, the surface u and v,
        // and the colour Co keep their earlier values, so a test that depends on them sets them
        // itself after this call.
        LiShadingSample& sample = gShadingSample;
        sample.s = s;
        sample.t = t;
        const float p[3] = {x, y, z};
        std::memcpy(sample.P, p, sizeof p);
        std::memcpy(sample.Pw, p, sizeof p);
        // The view runs along -z straight onto a face whose normal is +z, so N and unitI are
        // exactly opposed.
        const float n[3] = {0, 0, 1}, i[3] = {0, 0, -1};
        std::memcpy(sample.N, n, sizeof n);
        std::memcpy(sample.unitI, i, sizeof i);
        const float ds[3] = {1, 0, 0}, dt[3] = {0, -1, 0};
        std::memcpy(sample.dPds, ds, sizeof ds);
        std::memcpy(sample.dPdt, dt, sizeof dt);
    }
    // A state whose colour shader's after-make hook finds no memory.
    LiState* ShaderWithoutTables(const char* name) {
        // The state is made before the failure count is armed, so the one allocation allowed is
        // left for the parameter block.
        LiState* state = LiCreateState();
        states.push_back(state);
        h.fail_after = 1;  // the block comes, its table does not
        LiSetColourShader(state, name);
        // Turns the failure off again, so that later allocations by the test succeed. The shader
        // is expected to be selected even though its table is absent.
        h.fail_after = -1;
        EXPECT_STREQ(LwShaderComponentName(state->colour_shader), name);
        return state;
    }
    // Prepares the parameters, since a change to them leaves them unprepared, then selects the
    // state's shaders and runs them on the sample At has placed. The result points into the global
    // sample, so the next call overwrites it: compare or copy it first.
    static const float* Shade(LiState* s) {
        LwPrepareShaderParameters(s->colour_shader, s->colour_parameters);
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(s, 0, 0);
        LwShadeSample();
        return gShadingSample.Co;
    }
    // An 8 x 8 RGB texture: red 32 x column, green 32 x row, blue 200.
    int32_t EightByEight() {
        // Static storage keeps the pixels alive after this function returns, as long as a texture
        // may refer to them. Each call writes the same values, so a second texture does not
        // disturb the first.
        static unsigned char pixels[8 * 8 * 3];
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                unsigned char* p = pixels + (y * 8 + x) * 3;
                // The largest value is 32 x 7 = 224, which still fits a byte, so each column and
                // row has its own value and a wrong texel shows in red or green.
                p[0] = static_cast<unsigned char>(32 * x);
                p[1] = static_cast<unsigned char>(32 * y);
                p[2] = 200;
            }
        LiTexture* texture = LiCreateImageTexture(pixels, 3, 8, 8, nullptr);
        EXPECT_NE(texture, nullptr);
        textures.push_back(texture);
        int32_t id = LiNewHandle(texture, sizeof pixels);
        handles.push_back(id);
        return id;
    }
};

// The argument is evaluated once, into c_, so passing Shade(s) shades the sample a single time. A
// tolerance of 0 asks for exact equality.
#define EXPECT_COLOUR(actual, r, g, b, tolerance)        \
    do {                                                 \
        const float* c_ = (actual);                      \
        EXPECT_NEAR(c_[0], (r), (tolerance)) << "red";   \
        EXPECT_NEAR(c_[1], (g), (tolerance)) << "green"; \
        EXPECT_NEAR(c_[2], (b), (tolerance)) << "blue";  \
    } while (0)

// For kinds 0 and 1 only v[0] is read. An integer is stored as a float and cast back when it is
// set.
struct Param {
    const char* name;
    int kind;  // 0 real, 1 integer, 2 colour
    float v[3];
};
// Parameters listed here are set on top of the shader's defaults, and an empty list tests the
// defaults alone. A point left as {} is the origin.
struct PatternCase {
    const char* what;
    const char* shader;
    std::vector<Param> params;
    float s, t;
    float p[3];
    float expected[3];
};

TEST_F(ColourShaderTest, PatternsFollowTheirGeometry) {
    // Turning the stripe by a quarter circle makes s carry the pattern: s = 0.85 at t = 0 is then
    // red, as t = 0.85 is without the turn.
    const float half_pi = 1.5707964f;
    // Points on an edge expect the halfway blend. The polka edge lies sqrt(0.205) from the spot's
    // centre at (0.5, 0.5), so its squared distance is 0.205. Checker size 2 divides the
    // coordinates: (1.5, 0.5) becomes (0.75, 0.25), the even square tested two rows earlier. Cubes
    // are white when no or two coordinates lie in a lower half and black for one; -0.7 has the
    // fraction 0.3 and so counts as one, while 0.00005 above a whole number does not count.
    const PatternCase cases[] = {
        {"stripe at t 0.85", "wrapped stripe", {}, 0.3f, 0.85f, {}, {1, 0, 0}},
        {"stripe at t 0.8", "wrapped stripe", {}, 0.3f, 0.8f, {}, {1, 0, 0}},
        {"stripe at t 0.9", "wrapped stripe", {}, 0.3f, 0.9f, {}, {1, 0, 0}},
        {"below the stripe", "wrapped stripe", {}, 0.3f, 0.5f, {}, {1, 1, 1}},
        {"stripe ramp", "wrapped stripe", {}, 0.3f, 0.75f, {}, {1, 0.5f, 0.5f}},
        {"d exactly 1", "wrapped stripe", {}, 0.3f, 0.0f, {}, {1, 1, 1}},
        {"stripe across s",
         "wrapped stripe",
         {{"angle", 0, {half_pi}}},
         0.85f,
         0.0f,
         {},
         {1, 0, 0}},
        {"grid cell", "wrapped grid", {}, 0.5f, 0.5f, {}, {1, 1, 1}},
        {"grid line", "wrapped grid", {}, 0.0f, 0.5f, {}, {1, 0, 0}},
        {"grid edge", "wrapped grid", {}, 0.1f, 0.5f, {}, {1, 0.5f, 0.5f}},
        {"no grid lines", "wrapped grid", {{"grid size", 0, {0}}}, 0.3f, 0.5f, {}, {1, 1, 1}},
        {"cell boundary", "wrapped grid", {{"grid size", 0, {0}}}, 0.0f, 0.5f, {}, {1, 0, 0}},
        {"checker odd", "wrapped checker", {}, 0.25f, 0.25f, {}, {1, 1, 1}},
        {"checker even", "wrapped checker", {}, 0.75f, 0.25f, {}, {0, 0, 0}},
        {"checker edge", "wrapped checker", {}, 0.5f, 0.25f, {}, {0.5f, 0.5f, 0.5f}},
        {"checker size 2", "wrapped checker", {{"size", 0, {2}}}, 1.5f, 0.5f, {}, {0, 0, 0}},
        {"polka spot", "wrapped polka", {}, 0.5f, 0.5f, {}, {1, 0, 0}},
        {"polka background", "wrapped polka", {}, 0.0f, 0.0f, {}, {1, 1, 1}},
        {"polka edge", "wrapped polka", {}, 0.5f - std::sqrt(0.205f), 0.5f, {}, {1, 0.5f, 0.5f}},
        {"brick", "wrapped brick", {}, 0.5f, 0.125f, {}, {1, 0.58f, 0.19f}},
        {"offset course", "wrapped brick", {}, 0.5f, 0.625f, {}, {0.58f, 0.58f, 0.58f}},
        {"mortar line", "wrapped brick", {}, 0.0f, 0.125f, {}, {0.58f, 0.58f, 0.58f}},
        {"cubes above whole numbers", "cubes", {}, 0, 0, {0.00005f, 1.00005f, 2.00005f}, {1, 1, 1}},
        {"one coordinate at 0.3", "cubes", {}, 0, 0, {0.3f, 1.00005f, 2.00005f}, {0, 0, 0}},
        {"two lower halves", "cubes", {}, 0, 0, {0.3f, 0.3f, 2.5f}, {1, 1, 1}},
        {"negative cubes", "cubes", {}, 0, 0, {-0.7f, 0.6f, 0.6f}, {0, 0, 0}},
        {"solid spot", "solid polka", {}, 0, 0, {0.5f, 0.5f, 0.5f}, {1, 0, 0}},
        {"between balls", "solid polka", {}, 0, 0, {0, 0, 0}, {1, 1, 1}},
        {"wood ring",
         "simple wood",
         {{"noise", 0, {0}}},
         0,
         0,
         {0.2f, 0, 0},
         {0.99f, 0.9075f, 0.665f}},
        {"plain", "plain2", {{"colour", 2, {0.2f, 0.4f, 0.6f}}}, 0, 0, {}, {0.2f, 0.4f, 0.6f}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case keeps the parameters of one case from reaching the next.
        LiState* s = Shader(c.shader);
        for (const Param& p : c.params) {
            if (p.kind == 0) Real(s, p.name, p.v[0]);
            if (p.kind == 1) Int(s, p.name, static_cast<int32_t>(p.v[0]));
            if (p.kind == 2) Colour(s, p.name, p.v[0], p.v[1], p.v[2]);
        }
        At(c.s, c.t, c.p[0], c.p[1], c.p[2]);
        EXPECT_COLOUR(Shade(s), c.expected[0], c.expected[1], c.expected[2], 1e-5f);
    }
}

// The quick scan modes shade with a state's representative colour: its colour shader at the
// canonical sample (P = 0, s = t = 0, N = (0, 0, 1)), whatever sample came before. A brick
// wall is its mortar there, a checker its corner's blend, an image its sample at s = t = 0.
TEST_F(ColourShaderTest, TheRepresentativeColourIsTheShaderAtTheCanonicalSample) {
    struct Case {
        const char* shader;
        float expected[3];
    };
    const Case cases[] = {
        {"wrapped brick", {0.58f, 0.58f, 0.58f}},
        {"wrapped checker", {0.5f, 0.5f, 0.5f}},
        {"solid polka", {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        LiState* s = Shader(c.shader);
        // A sample elsewhere first: in a brick, on a spot, in a checker square.
        At(0.5f, 0.125f, 0.5f, 0.5f, 0.5f);
        // Turns the normal away from the canonical (0, 0, 1) as well, so the result is right only
        // if LwPrepareState sets the sample up itself.
        gShadingSample.N[0] = 1, gShadingSample.N[2] = 0;
        float colour[3];
        LwPrepareState(s, colour);
        EXPECT_COLOUR(colour, c.expected[0], c.expected[1], c.expected[2], 1e-5f);
        EXPECT_EQ(gShadingSample.s, 0.5f) << "the sample before is given back";
    }
    // An image: the shader's own value at s = t = 0 with the canonical footprint.
    const int32_t id = EightByEight();
    LiState* image = Shader("wrapped image");
    Int(image, "texture", id);
    float colour[3];
    At(0.25f, -0.75f);
    LwPrepareState(image, colour);
    At(0, 0);
    // At leaves the footprint alone, so it is set here by hand to match the one used for the
    // representative colour.
    gShadingSample.ds = gShadingSample.dt = 1;
    const float* at = Shade(image);
    EXPECT_COLOUR(colour, at[0], at[1], at[2], 1e-6f);
    // Without its texture the image shader leaves Co: white, as with no colour shader,
    // not the colour of the sample shaded before.
    Int(image, "texture", 0);
    for (const float before : {0.0f, 0.6f}) {
        // Two different leftovers are tried. If the representative colour were taken from the old
        // Co, it would follow these values and not stay white.
        gShadingSample.Co[0] = before, gShadingSample.Co[1] = 0.1f, gShadingSample.Co[2] = before;
        LwPrepareState(image, colour);
        EXPECT_COLOUR(colour, 1, 1, 1, 0);
        Int(image, "texture", 0);  // unprepared again
    }
}

TEST_F(ColourShaderTest, SolidPatternsMapThroughTheTextureFrame) {
    LiState* cubes = Shader("cubes");
    // The fraction 0.3 puts x in a lower half while y and z sit just above 0, so one lower half
    // makes the point black.
    At(0, 0, 1.3f, 0.00005f, 0.00005f);
    EXPECT_COLOUR(Shade(cubes), 0, 0, 0, 0);
    // Shifted by the frame origin and scaled by the solid scale, the same
    // point lands just above whole numbers.
    gTextureFrame.origin[0] = 0.3f;
    EXPECT_COLOUR(Shade(cubes), 1, 1, 1, 0);
    gTextureFrame.solid_scale = 0.5f;
    // Shows that the origin is subtracted before the scale is applied: (2.6 - 0.3) x 0.5 = 1.15.
    // Scaling first would give 1.3 - 0.3, about 1, as in the step before. The other two
    // coordinates are doubled to 0.0001 so that they scale back to 0.00005.
    At(0, 0, 2.6f, 0.0001f, 0.0001f);
    EXPECT_COLOUR(Shade(cubes), 0, 0, 0, 0);  // 1.15 is in a lower half
    // The axes turn the frame: two lower halves become one.
    gTextureFrame.origin[0] = 0;
    gTextureFrame.solid_scale = 1;
    At(0, 0, 0.15f, 0.15f, 0.00005f);
    EXPECT_COLOUR(Shade(cubes), 1, 1, 1, 0);
    // Each texture coordinate is the point's product with an axis, and the axes are not
    // normalised. Along (1, 1, 0) the point gives 0.15 + 0.15 = 0.3, a lower half, and along (0,
    // 0, 1) it gives 0.00005, so one lower half is left and white turns to black.
    const float x[3] = {1, 1, 0}, y[3] = {0, 0, 1};
    std::memcpy(gTextureFrame.axis_x, x, sizeof x);
    std::memcpy(gTextureFrame.axis_y, y, sizeof y);
    EXPECT_COLOUR(Shade(cubes), 0, 0, 0, 0);
}

TEST_F(ColourShaderTest, NoiseTexturesFollowTheirFormulas) {
    LiState* clouds = Shader("solid clouds");
    LiState* wood = Shader("simple wood");
    LiState* marble = Shader("marble");
    LiState* blue = Shader("blue marble");
    const float ground[3] = {1, 0.75f, 0.85f}, vein[3] = {0.775f, 0.63f, 0.875f};
    float knots[13][3], blue_knots[13][3];
    LwMarbleKnots(knots, ground, vein, 1.0f);
    const float b[3] = {0.4f, 0.4f, 0.6f};
    LwBlueMarbleKnots(blue_knots, b);
    // The first blue knot is 1.25 times the base colour and the last is half of it: 0.4 becomes
    // 0.5 and 0.2, and 0.6 becomes 0.75 and 0.3.
    EXPECT_COLOUR(blue_knots[0], 0.5f, 0.5f, 0.75f, 1e-6f);
    EXPECT_COLOUR(blue_knots[12], 0.2f, 0.2f, 0.3f, 1e-6f);
    EXPECT_COLOUR(knots[2], 0.775f + 0.4f, 0.63f + 0.4f, 0.875f + 0.48f, 1e-6f);

    // These count the samples that reach each branch of the marble formulas, so the end of the
    // test can tell whether a branch was exercised at all.
    int below = 0, above = 0, between = 0, blue_below = 0;
    for (int i = 0; i < 300; i++) {
        SCOPED_TRACE(i);
        // x runs from -20 to about 31.7, so negative coordinates are covered too, while z steps
        // through seven values from 0 to 2.22.
        const float p[3] = {i * 0.173f - 20.0f, i * 0.091f, 0.37f * (i % 7)};
        At(0, 0, p[0], p[1], p[2]);

        // Clouds: two octaves at frequency 5 with weights 4/3 and 2/3.
        float q[3] = {p[0] * 5.0f, p[1] * 5.0f, p[2] * 5.0f};
        float weight = static_cast<float>(1.0 / 0.75), sum = 0.0f;
        for (int o = 0; o < 2; o++) {
            // The distance of the noise from 0.5 is added for each octave, then the frequency
            // doubles and the weight halves. The sum drives red and green; blue stays at 1.
            sum += std::fabs(0.5f - LwNoise3(q)) * weight;
            for (float& c : q) c *= 2.0f;
            weight *= 0.5f;
        }
        EXPECT_COLOUR(Shade(clouds), sum, sum, 1.0f, 1e-5f);

        // Wood: rings about the z axis, moved by noise of 10 p.
        const float ten[3] = {10 * p[0], 10 * p[1], 10 * p[2]};
        // The square of z is subtracted from the full squared length. In floating point this can
        // differ from x² + y², so a change of grouping can shift the ring position. Where the
        // difference is not positive the radius is 0, and the root never sees a negative number.
        float r2 = (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - p[2] * p[2];
        float r = r2 > 0 ? std::sqrt(r2) : 0.0f;
        float g = r * 2.0f + LwNoise3(ten) * 0.5f;
        // Only the fraction counts, which repeats the ring each time 2 r plus the noise grows by
        // 1.
        g = g - std::floor(g);
        // w rises from 0 to 1 as g goes from 0 to 0.8 and falls back to 0 between 0.83 and 0.9. In
        // the "wood ring" case above, r = 0.2 without noise gives g = 0.4 and w = 0.5, hence red
        // 0.98 + 0.01 = 0.99 and blue 0.53 + 0.135 = 0.665.
        float w = static_cast<float>((1.0 - LwSmoothStep(0.83, 0.9, g)) * LwSmoothStep(0, 0.8, g));
        const float* c = Shade(wood);
        // The tolerance is wider than elsewhere in this test. Green is compared in the "wood ring"
        // case, not here.
        EXPECT_NEAR(c[0], 0.98f + w * 0.02f, 1e-4f);
        EXPECT_NEAR(c[2], 0.53f + w * 0.27f, 1e-4f);

        // Marble: turbulence at frequency 2, grain at 2 / 0.03.
        const float m[3] = {p[0] * 2.0f, p[1] * 2.0f, p[2] * 2.0f};
        float e = LwTurbulence3(m, 4) - 0.4f;
        // This factor multiplies m, which is already 2 p, so measured on p itself the grain runs
        // at about 133.
        float grain_frequency = 2.0f / 0.03f;
        const float gp[3] = {m[0] * grain_frequency, m[1] * grain_frequency,
                             m[2] * grain_frequency};
        // The grain is a brightness factor around 1: noise of 0.5 leaves the spline colour
        // unchanged.
        float f = (0.5f - LwNoise3(gp)) * 0.5f + 1.0f;
        float expected[3];
        // The spline is looked up only for 4 e from 0 to 1, that is for turbulence from 0.4 to
        // 0.65. Below that the colour holds at knots[0] and above it at knots[11], the last but
        // one of the 13. The assertion stops the test if the lookup fails, since expected would
        // then hold no usable colour.
        if (e < 0) {
            std::memcpy(expected, knots[0], sizeof expected);
            below++;
        } else if (4 * e > 1) {
            std::memcpy(expected, knots[11], sizeof expected);
            above++;
        } else {
            ASSERT_EQ(LwColourSplineLookup(expected, 4 * e, 13, knots), 1);
            between++;
        }
        EXPECT_COLOUR(Shade(marble), f * expected[0], f * expected[1], f * expected[2], 1e-5f);

        // Blue marble uses the same scaled point but passes 3 to the turbulence, where marble
        // passes 4, and starts at 0.375. It has no grain factor, so the knot or spline colour is
        // expected as it is.
        float eb = LwTurbulence3(m, 3) - 0.375f;
        if (eb < 0) {
            blue_below++;
            EXPECT_COLOUR(Shade(blue), 0.5f, 0.5f, 0.75f, 1e-6f);
        } else if (4 * eb <= 1) {
            ASSERT_EQ(LwColourSplineLookup(expected, 4 * eb, 13, blue_knots), 1);
            EXPECT_COLOUR(Shade(blue), expected[0], expected[1], expected[2], 1e-5f);
        }
    }
    // Without a sample in these branches the comparisons above would pass while testing nothing.
    // The count above the range may be 0.
    EXPECT_GT(below, 0);
    EXPECT_GT(between, 0);
    EXPECT_GT(blue_below, 0);
    (void)above;
}

TEST_F(ColourShaderTest, TexturedBricksTakeATonePerBrick) {
    // The brick table holds the 127 draws that follow the noise build.
    LiState* bricks = Shader("wrapped textured brick");
    // Replays the generator from its seed to rebuild the table the shader should hold. The 2560
    // draws are skipped because the noise build takes them first; a change in their number would
    // shift the 127 tones.
    LwSeedRandom(1);
    for (int i = 0; i < 2560; i++) LwRandom();
    std::vector<float> table(127);
    for (float& v : table) v = LwRandom();
    Real(bricks, "rough amplitude", 0.0f);
    struct Case {
        float s, t;
        // The slot of the tone in the table, k modulo 127 and brought to 0 or more. For s = -0.25,
        // t = -0.4 both i and j are -1, in the upper course and past the half brick, so k = -1 -
        // 460 + 230 + 1 = -230, and -230 + 254 = 24.
        int index;
    };
    // Lower course: k = j + 460 i; upper: + 230, + 1 past the half brick.
    const Case cases[] = {{2.5f, 0.1f, 2}, {129.5f, 0.1f, (129 % 127)}, {-0.25f, -0.4f, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        At(c.s, c.t);
        // v mixes two brick colours: 0 gives (0.7, 0.2, 0) and 1 gives (0.5, 0.1, 0). With the
        // rough amplitude at 0, only the noise at 5 times s and t and the brick's own tone remain.
        float v = (LwNoise2(5.0f * c.s, 5.0f * c.t) - 0.5f) * 0.75f + table[c.index];
        EXPECT_COLOUR(Shade(bricks), 0.7f + v * (0.5f - 0.7f), 0.2f + v * (0.1f - 0.2f), 0.0f,
                      1e-5f);
    }
    // At s = 0 the sample lies on a mortar line, where neither noise nor tone enters, so the grey
    // is exact.
    At(0.0f, 0.1f);
    EXPECT_COLOUR(Shade(bricks), 0.3f, 0.3f, 0.3f, 0);

    // The table goes with the unit's last block; one that cannot be made
    // again reads as 0.
    LiDeleteState(bricks);
    // The list held only the state just deleted. Clearing it keeps TearDown from deleting that
    // state a second time.
    states.clear();
    LiState* bare = ShaderWithoutTables("wrapped textured brick");
    Real(bare, "rough amplitude", 0.0f);
    At(2.5f, 0.1f);
    // The same formula as above with the table term at 0; the noise is taken at 5 x 2.5 = 12.5 and
    // 5 x 0.1 = 0.5.
    float v = (LwNoise2(12.5f, 0.5f) - 0.5f) * 0.75f;
    EXPECT_COLOUR(Shade(bare), 0.7f + v * (0.5f - 0.7f), 0.2f + v * (0.1f - 0.2f), 0.0f, 1e-5f);
}

TEST_F(ColourShaderTest, MarbleWithoutKnotTableIsPureRed) {
    LiState* marble = ShaderWithoutTables("marble");
    At(0, 0, 0.3f, 0.2f, 0.1f);
    const float* c = Shade(marble);
    // Only the sign of red is checked, because the grain still scales its brightness at this
    // point. Green and blue stay exactly 0.
    EXPECT_GT(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.0f);
}

TEST_F(ColourShaderTest, ChromeFollowsTheReflectedView) {
    LiState* chrome = Shader("chrome");
    At(0, 0);
    // Seen along -x, a face whose normal is +x reflects the view to (1, 0, 0), straight along the
    // frame's x axis. This is the far end of the lookup's range.
    const float along_x[3] = {-1, 0, 0}, normal_x[3] = {1, 0, 0};
    std::memcpy(gShadingSample.unitI, along_x, sizeof along_x);
    std::memcpy(gShadingSample.N, normal_x, sizeof normal_x);
    EXPECT_COLOUR(Shade(chrome), 0.8f, 0.8f, 0.825f, 1e-6f);
    At(0, 0);  // view along -z onto a face looking up: across axis x
    EXPECT_COLOUR(Shade(chrome), 0.625f, 0.625f, 0.625f, 1e-6f);
    // An axis longer than 1 takes the lookup past its end: pure red.
    std::memcpy(gShadingSample.unitI, along_x, sizeof along_x);
    std::memcpy(gShadingSample.N, normal_x, sizeof normal_x);
    // The reflected view is still (1, 0, 0), but its product with this axis is 2, beyond the range
    // of the lookup.
    gTextureFrame.axis_x[0] = 2.0f;
    EXPECT_COLOUR(Shade(chrome), 1, 0, 0, 0);
}

TEST_F(ColourShaderTest, WrappedImageRanges) {
    int32_t id = EightByEight();
    LiState* image = Shader("wrapped image");
    Int(image, "texture", id);
    // Green is the colour expected where a sample outside the image is painted, not clamped. No
    // texel has it, because the texture's blue is 200 everywhere.
    Colour(image, "colour", 0, 1, 0);
    struct Case {
        const char* what;
        int flags;
        int repeat_s;
        float scale;
        float s, t;
        float expected[3];
    };
    const float blue = 200 / 255.0f;
    // The image covers s from 0 to 1 and t from -1 to 0. At s = 0.25, t = -0.75 the sample falls
    // in column 8 x 0.25 = 2 and row 8 x (-0.75 + 1) = 2, so red and green are both 64 / 255. With
    // scale 2, the point (0.5, -1.5) is halved to the same place. Expected clamped values come
    // from column or row 0 or 7.
    const Case cases[] = {
        {"outside paints colour", 8, 1, 1, 1.5f, -0.5f, {0, 1, 0}},
        {"t outside paints colour", 8, 1, 1, 0.5f, 0.5f, {0, 1, 0}},
        {"clamped to the right column", 0, 1, 1, 1.5f, -0.5f, {224 / 255.0f, 128 / 255.0f, blue}},
        {"clamped to the left column", 0, 1, 1, -0.5f, -0.5f, {0, 128 / 255.0f, blue}},
        {"clamped to the last row", 0, 1, 1, 0.25f, 0.5f, {64 / 255.0f, 224 / 255.0f, blue}},
        {"clamped to the first row", 0, 1, 1, 0.25f, -1.5f, {64 / 255.0f, 0, blue}},
        {"inside", 8, 1, 1, 0.25f, -0.75f, {64 / 255.0f, 64 / 255.0f, blue}},
        {"repeated without limit", 14, 1, 1, 1.5f, 0.5f, {128 / 255.0f, 128 / 255.0f, blue}},
        {"centred range inside", 72, 3, 1, -0.9f, -0.5f, {0, 128 / 255.0f, blue}},
        {"centred range outside", 72, 3, 1, 2.5f, -0.5f, {0, 1, 0}},
        {"scale 0 is natural size", 0, 1, 0, 0.25f, -0.75f, {64 / 255.0f, 64 / 255.0f, blue}},
        {"negative scale too", 0, 1, -2, 0.25f, -0.75f, {64 / 255.0f, 64 / 255.0f, blue}},
        {"scale 2 halves s and t", 0, 1, 2, 0.5f, -1.5f, {64 / 255.0f, 64 / 255.0f, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One state serves all the cases, so each case sets all three parameters and nothing
        // carries over from the one before.
        Int(image, "flags", c.flags);
        Int(image, "repeat s", c.repeat_s);
        Real(image, "scale", c.scale);
        At(c.s, c.t);
        EXPECT_COLOUR(Shade(image), c.expected[0], c.expected[1], c.expected[2], 1e-6f);
        // s and t come back on every path.
        EXPECT_EQ(gShadingSample.s, c.s);
        EXPECT_EQ(gShadingSample.t, c.t);
        // The surface derivatives must also be as At left them, even when the shader scales its
        // coordinates.
        EXPECT_EQ(gShadingSample.dPds[0], 1.0f);
        EXPECT_EQ(gShadingSample.dPdt[1], -1.0f);
    }

    // Texture 0 or an id that names nothing leaves "Co" as it was.
    for (int32_t none : {0, id + 1}) {
        Int(image, "texture", none);
        At(0.25f, -0.75f);
        const float before[3] = {0.1f, 0.2f, 0.3f};
        // At does not touch Co, so a known colour is put there by hand; finding it unchanged shows
        // that the shader wrote nothing.
        std::memcpy(gShadingSample.Co, before, sizeof before);
        EXPECT_COLOUR(Shade(image), 0.1f, 0.2f, 0.3f, 0);
    }
}

TEST_F(ColourShaderTest, LayersBlendWithTheUnitsColour) {
    LiState* plain = Shader("plain2");
    Colour(plain, "colour", 1, 0, 0);
    LiState* checker = Shader("wrapped checker");
    // The harness layers return this blue along with h.layer_weight, the share of the unit's own
    // colour that is kept.
    h.layer_colour[0] = 0;
    h.layer_colour[1] = 0;
    h.layer_colour[2] = 1;
    At(0.25f, 0.25f);

    // Switch off: the layers are not asked.
    EXPECT_COLOUR(Shade(plain), 1, 0, 0, 0);
    EXPECT_EQ(h.colour_layer_calls, 0);

    gLayersActive = 1;
    h.layer_weight = 0.5f;
    // Half of the red and half of the layer's blue are added: 0.5 x (1, 0, 0) + 0.5 x (0, 0, 1) =
    // (0.5, 0, 0.5).
    EXPECT_COLOUR(Shade(plain), 0.5f, 0, 0.5f, 1e-6f);
    EXPECT_EQ(h.colour_layer_calls, 1);
    // A weight this small counts as none: the layer's colour is expected exactly, without a trace
    // of the shader's own.
    h.layer_weight = 0.00005f;
    EXPECT_COLOUR(Shade(plain), 0, 0, 1, 0);
    EXPECT_COLOUR(Shade(checker), 0, 0, 1, 0);
    h.layer_weight = 1.0f;
    EXPECT_COLOUR(Shade(checker), 1, 1, 1, 0);
    // The switch is global, so it is turned off again here.
    gLayersActive = 0;
}

TEST_F(ColourShaderTest, FarCoordinatesAndEmptyCellsRunClean) {
    for (int kind = 0; kind < 15; kind++) {
        const char* name = LibraryShaderName(0, kind);
        SCOPED_TRACE(name);
        LiState* s = Shader(name);
        // The second row goes beyond the range of a 32-bit integer, where a plain cast of a cell
        // number would be undefined. The third is close to the largest float, so squaring or
        // scaling such a value can overflow to infinity.
        const float far[][5] = {{1e12f, 1e12f, 1e12f, -1e12f, 3e11f},
                                {-3e9f, 7e10f, -2.5e9f, 4e9f, -1e10f},
                                {3e38f, -3e38f, 3e38f, 3e38f, -3e38f}};
        for (const auto& f : far) {
            At(f[0], f[1], f[2], f[3], f[4]);
            const float* c = Shade(s);
            for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(c[i])) << f[0];
        }
    }
    // Polka cells of 0 draw the background.
    for (const char* name : {"wrapped polka", "solid polka"}) {
        for (const char* zero : {"separation", "scale"}) {
            SCOPED_TRACE(std::string(name) + " " + zero);
            LiState* s = Shader(name);
            // A cell size of 0 would make a division by it infinite or undefined, so the exact
            // background is expected.
            Real(s, zero, 0.0f);
            At(0.3f, 0.4f, 0.3f, 0.4f, 0.5f);
            EXPECT_COLOUR(Shade(s), 1, 1, 1, 0);
        }
    }
    // Texture spaces at far points give finite coordinates.
    for (int kind = 0; kind < 8; kind++) {
        LiTextureSpace* space = LiCreateTextureSpace(LibraryShaderName(6, kind));
        spaces.push_back(space);
        int32_t mirror = 3;
        LiSetTextureSpaceParameter(space, "mirror", &mirror);
        LwPrepareShaderParameters(space->component, space->parameters);
        At(0, 0, 1e12f, -3e11f, 2e10f);
        // At does not set u and v, so spaces that map from them need their far values set here.
        gShadingSample.u = 1e12f;
        gShadingSample.v = -1e12f;
        space->component->evaluate_full(space->parameters);
        EXPECT_TRUE(std::isfinite(gShadingSample.s)) << kind;
        EXPECT_TRUE(std::isfinite(gShadingSample.t)) << kind;
    }
}

TEST_F(ColourShaderTest, ShadingAllocatesNothing) {
    std::vector<LiState*> all;
    for (int kind = 0; kind < 15; kind++) all.push_back(Shader(LibraryShaderName(0, kind)));
    // Entry 1 must be a shader with a "texture" parameter, so the order of the library's kinds
    // matters here.
    Int(all[1], "texture", EightByEight());
    for (int kind = 0; kind < 8; kind++)
        spaces.push_back(LiCreateTextureSpace(LibraryShaderName(6, kind)));
    for (LiTextureSpace* space : spaces)
        LwPrepareShaderParameters(space->component, space->parameters);
    At(0.3f, 0.7f, 0.3f, 0.2f, 0.9f);
    // A first round outside the count does the preparation, so that the loop measures shading
    // alone.
    for (LiState* s : all) Shade(s);
    const long before = h.allocations;
    for (int i = 0; i < 50; i++) {
        for (LiTextureSpace* space : spaces) {
            At(i * 0.37f, i * -0.11f, i * 0.13f, 0.5f, 0.2f);
            space->component->evaluate_full(space->parameters);
        }
        for (LiState* s : all) Shade(s);
    }
    EXPECT_EQ(h.allocations, before);
}

// ---- Golden swatches ----

TEST_F(ColourShaderTest, WrappedPatternSwatches) {
    std::vector<Swatch> swatches;
    for (const char* name : {"wrapped stripe", "wrapped grid", "wrapped checker", "wrapped polka",
                             "wrapped brick", "wrapped textured brick"})
        swatches.push_back({Shader(name), nullptr, SwatchPlace::kFlat});
    // The indices follow the list of names: 0 is the stripe, 3 the polka dots and 5 the textured
    // brick. The swatches hold pointers to the states, so parameters set after they are stored
    // still take effect.
    Real(swatches[0].state, "angle", 0.5f);
    Real(swatches[3].state, "scale", 0.5f);
    Real(swatches[5].state, "scale", 0.5f);
    EXPECT_EQ(CheckSwatches("swatch_wrapped", swatches), "");
}

TEST_F(ColourShaderTest, SolidTextureSwatches) {
    std::vector<Swatch> swatches;
    for (const char* name :
         {"solid polka", "cubes", "solid clouds", "simple wood", "marble", "blue marble"})
        swatches.push_back({Shader(name), nullptr, SwatchPlace::kHemisphere});
    // Index 0 is the solid polka and 1 the cubes, in the order of the names above.
    Real(swatches[0].state, "scale", 0.5f);
    Real(swatches[1].state, "size", 0.5f);
    EXPECT_EQ(CheckSwatches("swatch_solid", swatches), "");
}

TEST_F(ColourShaderTest, ImageChromeAndPlainSwatches) {
    LiState* plain = Shader("plain2");
    Colour(plain, "colour", 0.2f, 0.5f, 0.8f);
    LiState* image = Shader("wrapped image");
    Int(image, "texture", EightByEight());
    LiState* chrome = Shader("chrome");
    Colour(chrome, "base colour", 1.0f, 0.8f, 0.5f);
    EXPECT_EQ(
        CheckSwatches("swatch_image_chrome_plain", {{plain, nullptr, SwatchPlace::kFlat},
                                                    {image, nullptr, SwatchPlace::kFlat},
                                                    {chrome, nullptr, SwatchPlace::kHemisphere}}),
        "");
}

TEST_F(ColourShaderTest, TextureSpaceSwatches) {
    // One checker state serves all eight swatches, so differences between them come from the
    // texture spaces alone.
    LiState* checker = Shader("wrapped checker");
    Real(checker, "size", 0.5f);
    Colour(checker, "even colour", 0.1f, 0.3f, 0.8f);
    std::vector<Swatch> swatches;
    for (int kind = 0; kind < 8; kind++) {
        LiTextureSpace* space = LiCreateTextureSpace(LibraryShaderName(6, kind));
        // Stops at once on failure, before a null space is stored for TearDown or handed to a
        // swatch.
        ASSERT_NE(space, nullptr);
        spaces.push_back(space);
        swatches.push_back({checker, space, SwatchPlace::kHemisphere});
    }
    // Turned and shifted so that the mappings differ on the hemisphere.
    const float tilted[3] = {0.3f, 0.4f, 1.0f};
    // The indices are the kinds in creation order, because the list was empty before the loop.
    // Spaces 6 and 7 keep their defaults.
    LiSetTextureSpaceParameter(spaces[0], "normal vector", tilted);
    LiSetTextureSpaceParameter(spaces[1], "normal vector", tilted);
    const float y_axis[3] = {0, 1, 0};
    LiSetTextureSpaceParameter(spaces[2], "axis direction", y_axis);
    float quarter = 0.25f;
    LiSetTextureSpaceParameter(spaces[3], "latitude scale", &quarter);
    LiSetTextureSpaceParameter(spaces[4], "u scale", &quarter);
    LiSetTextureSpaceParameter(spaces[4], "v scale", &quarter);
    int32_t mirror = 1;
    LiSetTextureSpaceParameter(spaces[5], "mirror", &mirror);
    EXPECT_EQ(CheckSwatches("swatch_texture_spaces", swatches), "");
}

}  // namespace
