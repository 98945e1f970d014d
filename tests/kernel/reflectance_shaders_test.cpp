// The library's reflectance shaders. Traced terms are checked with secondary
// rays disabled: a traced ray then answers the ambient colour.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/render/lighting.h"
#include "kernel/render/raytrace.h"
#include "kernel/shaders/unit.h"

namespace {

// The argument is evaluated once, into c_, so a call that shades, such as Reflect(s), can be
// passed. The expected values are evaluated after it, so light sums they use must already have
// been taken. A tolerance of 0 demands equal values.
#define EXPECT_COLOUR(actual, r, g, b, tolerance)        \
    do {                                                 \
        const float* c_ = (actual);                      \
        EXPECT_NEAR(c_[0], (r), (tolerance)) << "red";   \
        EXPECT_NEAR(c_[1], (g), (tolerance)) << "green"; \
        EXPECT_NEAR(c_[2], (b), (tolerance)) << "blue";  \
    } while (0)

// Wrapping the array lets a triple be passed by value, serve as a default argument and be held in
// a std::vector, none of which a bare float[3] allows.
struct Vec {
    float v[3];
};

// A test makes a state with Shader, sets its factors with Real or Colour, places the global sample
// with At and shades it with Reflect. At has to be repeated before each Reflect, because the
// result replaces the surface colour in the sample.
class ReflectanceTest : public KernelTest {
protected:
    // The fixture owns these and deletes them in TearDown. A test that deletes one itself must
    // also take it out of the list, or it is deleted twice.
    std::vector<LiState*> states;
    // This plays two parts: it is the ambient light handed to the shading context and, with
    // secondary rays disabled, the colour a traced ray brings back. A test may overwrite it before
    // it shades.
    float ambient[3] = {0.5f, 0.6f, 0.7f};

    void SetUp() override {
        KernelTest::SetUp();
        RegisterLibraryShaders();
        LwDisableSecondaryRays();
    }
    void TearDown() override {
        for (LiState* s : states) LiDeleteState(s);
        KernelTest::TearDown();
    }

    // The name is compared after the lookup, so a test cannot go on unnoticed with some other
    // shader in place of the one it asked for. The returned pointer is borrowed, as the fixture
    // deletes the state.
    LiState* Shader(const char* name) {
        LiState* state = LiCreateState();
        LiSetReflectanceShader(state, name);
        EXPECT_STREQ(LwShaderComponentName(state->reflectance_shader), name);
        states.push_back(state);
        return state;
    }
    static void Real(LiState* s, const char* name, float v) {
        LiSetReflectanceParameter(s, name, &v);
    }
    static void Colour(LiState* s, const char* name, float r, float g, float b) {
        const float v[3] = {r, g, b};
        LiSetReflectanceParameter(s, name, v);
    }
    // Word `offset` past parameter `index` of the prepared block.
    static void* Word(LiState* s, int index, int offset) {
        // The block is prepared first so that the words derived from the parameters match the
        // values last set, even when nothing has been shaded yet.
        LwPrepareShaderParameters(s->reflectance_shader, s->reflectance_parameters);
        const char* component;
        int count;
        const char** names;
        int* types;
        void** values;
        LiGetReflectanceParameterTable(s, &component, &count, &names, &types, &values);
        // The offset counts 4-byte words from the start of the parameter, so the parameter's own
        // size comes first: derived words begin at offset 1 after a single float and at offset 3
        // after a colour.
        return static_cast<float*>(values[index]) + offset;
    }
    // The sample: surface colour c seen along i on a face of normal n.
    static void At(Vec c, Vec n = {{0, 0, 1}}, Vec i = {{0, 0, -1}}, Vec to = {{0, 0, 0}},
                   int reverse = 0) {
        LiShadingSample& s = gShadingSample;
        // Co is input and output at once: it holds the surface colour until the shader runs and
        // the shaded colour afterwards.
        LwCopy3(s.Co, c.v);
        LwCopy3(s.N, n.v);
        LwCopy3(s.Ng, n.v);
        LwCopy3(s.unitI, i.v);
        LwCopy3(s.To, to.v);
        LwSet3(s.Pw, 1, 2, 3);
        s.reverse = reverse;
        s.primitive = nullptr;
        s.surface = nullptr;
    }
    // The reflectance stage alone, lit by `ambient`.
    const float* Reflect(LiState* s) {
        // Preparing on each call makes factors changed since the last shading take effect.
        LwPrepareShaderParameters(s->reflectance_shader, s->reflectance_parameters);
        LwSetShadingContext(nullptr, ambient, 0, 0);
        s->reflectance_shader->evaluate_full(s->reflectance_parameters);
        // The pointer leads into the global sample, so the next At or Reflect changes what it
        // shows; compare or copy the colour before then.
        return gShadingSample.Co;
    }
};

// The light sums at the current sample, as a shader takes them.
struct Sums {
    float a[3], d[3], s[3];
    // The sums read the global sample and the shading context, so At and LwSetShadingContext have
    // to come first. The kind picks how s is filled, and n and k are used for kind 2 alone. Any
    // kind outside 0 to 2 would leave s unset.
    Sums(double exponent, int kind = 0, const float* n = nullptr, const float* k = nullptr) {
        LwLightSample();
        LwAmbient(a);
        LwDiffuse(d);
        if (kind == 0) LwSpecular(s, exponent);
        if (kind == 1) LwTransmissiveSpecular(s, 1.59144, exponent);
        if (kind == 2) LwConductorSpecular(s, n, k, exponent);
    }
};

// A case that ends after its formula takes the plain specular sum with exponent 1, which is enough
// where the formula ignores s. One that uses s has to name the sum and exponent its shader works
// with.
struct LitCase {
    const char* what;
    const char* shader;
    std::vector<std::pair<const char*, float>> params;
    // The expected colour from the sums, the surface colour c and the traced
    // colour t (the ambient colour); channel i.
    std::function<float(const Sums&, const float* c, const float* t, int i)> expected;
    int sums = 0;  // 0 specular, 1 transmissive, 2 conductor
    double exponent = 1;
};

TEST_F(ReflectanceTest, LitModelsFollowTheirFormulas) {
    const float n[3] = {0.13764f, 0.128079f, 0.156556f}, k[3] = {3.75633f, 4.37743f, 2.3437f};
    // This is the Fresnel reflectance at normal incidence, ((n - 1)² + k²) / ((n + 1)² + k²). For
    // red, n = 0.13764 and k = 3.75633 give about 14.854 / 15.404 = 0.964.
    auto conductor_f = [&](int i) {
        double k2 = double(k[i]) * k[i];
        return float(((n[i] - 1.0) * (n[i] - 1.0) + k2) / ((n[i] + 1.0) * (n[i] + 1.0) + k2));
    };
    LwSet3(h.environment_colour, 0.1f, 0.2f, 0.3f);
    // Factors a case does not list stay at the shader's defaults, so the constants in the formulas
    // pin those defaults too. One chrome case passes -0.0f, which equals 0 yet has other bits, and
    // must switch its term off just the same.
    const std::vector<LitCase> cases = {
        {"constant2",
         "constant2",
         {},
         [](const Sums&, const float* c, const float*, int i) { return c[i]; }},
        {"matte2",
         "matte2",
         {},
         [](const Sums& s, const float* c, const float*, int i) {
             return c[i] * (s.a[i] + s.d[i]);
         }},
        {"matte2 factors",
         "matte2",
         {{"ambient factor", 0.5f}, {"diffuse factor", 2.0f}},
         [](const Sums& s, const float* c, const float*, int i) {
             return c[i] * (0.5f * s.a[i] + 2.0f * s.d[i]);
         }},
        {"matte2 without light",
         "matte2",
         {{"ambient factor", 0.0f}, {"diffuse factor", 0.0f}},
         [](const Sums&, const float*, const float*, int) { return 0.0f; }},
        {"metal2",
         "metal2",
         {},
         [](const Sums& s, const float* c, const float*, int i) {
             return c[i] * (s.a[i] + s.s[i]);
         },
         0,
         4.0},
        {"plastic2",
         "plastic2",
         {{"diffuse factor", 0.0f}},
         [](const Sums& s, const float* c, const float*, int i) {
             return c[i] * s.a[i] + 0.5f * s.s[i];
         },
         0,
         10.0},
        {"chrome 2D without chrome",
         "chrome 2D",
         {{"chrome factor", 0.0f}},
         [](const Sums& s, const float* c, const float*, int i) {
             return c[i] * (s.a[i] + 0.5f * s.d[i]) + 0.5f * s.s[i];
         },
         0,
         10.0},
        {"chrome 2D with no factor set",
         "chrome 2D",
         {{"ambient factor", 0.0f},
          {"diffuse factor", -0.0f},
          {"specular factor", 0.0f},
          {"chrome factor", 0.0f}},
         [](const Sums&, const float*, const float*, int) { return 0.0f; }},
        {"environment",
         "environment",
         {},
         [](const Sums& s, const float* c, const float*, int i) {
             // These repeat the h.environment_colour set at the top of the test and must change
             // together with it.
             const float e[3] = {0.1f, 0.2f, 0.3f};
             return c[i] * (s.a[i] + 0.5f * s.d[i]) + 0.5f * s.s[i] + 0.3f * e[i];
         },
         0,
         10.0},
        {"environment only lit",
         "environment",
         {{"environment factor", 0.0f}, {"diffuse factor", 0.0f}, {"specular factor", 0.0f}},
         [](const Sums& s, const float* c, const float*, int i) { return c[i] * s.a[i]; }},
        {"environment with every factor 0",
         "environment",
         {{"ambient factor", 0.0f},
          {"diffuse factor", 0.0f},
          {"specular factor", 0.0f},
          {"environment factor", 0.0f}},
         [](const Sums&, const float*, const float*, int) { return 0.0f; }},
        {"mirror",
         "mirror",
         {},
         [](const Sums& s, const float* c, const float* t, int i) {
             return (0.1f * s.a[i] + 0.1f * s.d[i]) * c[i] + 0.8f * s.s[i] + 0.8f * t[i];
         },
         0,
         16.0},
        {"glass",
         "glass",
         {},
         [](const Sums& s, const float* c, const float* t, int i) {
             // The traced colour comes in twice: tinted through the glass at 0.9 and untinted from
             // the mirror at 0.1. For red, with c = 0.8 and t = 0.5, that is 0.36 + 0.05 = 0.41.
             return (0.1f * s.a[i] + 0.1f * s.d[i]) * c[i] + 0.5f * s.s[i] * c[i] +
                    0.9f * c[i] * t[i] + 0.1f * t[i];
         },
         1,
         10.0},
        {"dielectric at normal incidence",
         "dielectric",
         {},
         [](const Sums& s, const float* c, const float* t, int i) {
             // The mirror share m = 0.9 * 0.1 = 0.09 is taken off the transmitted part. For red,
             // with c = 0.8 and t = 0.5, the view through gives 0.36 * 0.91 = 0.3276 and the
             // mirror 0.045.
             const float tf = 0.9f, m = 0.9f * 0.1f;
             return (t[i] * c[i] * tf) * (1 - m) + m * t[i] + 0.9f * s.s[i];
         },
         1,
         10.0},
        {"conductor",
         "conductor",
         {},
         [&](const Sums& s, const float* c, const float* t, int i) {
             return (0.1f * s.a[i] + 0.1f * s.d[i]) * c[i] + 0.8f * s.s[i] +
                    0.8f * conductor_f(i) * t[i];
         },
         2,
         10.0},
    };
    const Vec c = {{0.8f, 0.4f, 0.2f}};
    for (const LitCase& lit : cases) {
        SCOPED_TRACE(lit.what);
        // Each case gets a new state, so factors set for one case cannot leak into the next that
        // uses the same shader.
        LiState* s = Shader(lit.shader);
        for (const auto& p : lit.params) Real(s, p.first, p.second);
        At(c);
        LwSetShadingContext(nullptr, ambient, 0, 0);
        // The sums are taken before Reflect, while the sample still holds the surface as At placed
        // it.
        const Sums sums(lit.exponent, lit.sums, n, k);
        const float* co = Reflect(s);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(co[i], lit.expected(sums, c.v, ambient, i), 1e-6f) << i;
    }
    // The environment was looked up along the mirror direction with no spread
    // (no facet is current).
    ASSERT_FALSE(h.environment_lookups.empty());
    EXPECT_COLOUR(h.environment_lookups[0].direction, 0, 0, 1, 0);
    EXPECT_EQ(h.environment_lookups[0].spread, 0.0f);
}

TEST_F(ReflectanceTest, LimitedByTransmissionAndBlendedWithLayers) {
    // A surface never reflects more than it does not transmit.
    LiState* constant = Shader("constant2");
    // Each channel is held to 1 - To: red falls from 0.9 to 1 - 0.3 = 0.7, green keeps 0.9 under a
    // limit of 1, and blue, fully transmitting, drops to 0.
    At({{0.9f, 0.9f, 0.9f}}, {{0, 0, 1}}, {{0, 0, -1}}, {{0.3f, 0, 1}});
    EXPECT_COLOUR(Reflect(constant), 0.7f, 0.9f, 0.0f, 1e-6f);
    EXPECT_EQ(h.reflectance_layer_calls, 0);

    // Decal layers: covering the sample they give their colour as it is;
    // else the limited colour is mixed from theirs by the show-through weight.
    gLayersActive = 1;
    LwSet3(h.layer_colour, 0.95f, 0.2f, 0.2f);
    for (int kind = 0; kind < 10; kind++) {
        const char* name = LibraryShaderName(1, kind);
        SCOPED_TRACE(name);
        LiState* s = Shader(name);
        // So small a show-through weight counts as full cover. The transmission of 0.5 would hold
        // the surface to 0.5, so a red of exactly 0.95 shows that the layer colour is neither
        // mixed nor limited.
        h.layer_weight = 0.00005f;
        At({{0.9f, 0.9f, 0.9f}}, {{0, 0, 1}}, {{0, 0, -1}}, {{0.5f, 0.5f, 0.5f}});
        const int calls = h.reflectance_layer_calls;
        EXPECT_COLOUR(Reflect(s), 0.95f, 0.2f, 0.2f, 0);
        EXPECT_EQ(h.reflectance_layer_calls, calls + 1);
    }
    h.layer_weight = 0.5f;
    At({{0.9f, 0.9f, 0.9f}}, {{0, 0, 1}}, {{0, 0, -1}}, {{0.3f, 0, 1}});
    // With a weight of 0.5 the result lies halfway between layer and limited colour: red (0.95 +
    // 0.7) / 2 = 0.825, green 0.55, blue 0.1.
    EXPECT_COLOUR(Reflect(constant), 0.95f + (0.7f - 0.95f) * 0.5f, 0.2f + (0.9f - 0.2f) * 0.5f,
                  0.2f + (0.0f - 0.2f) * 0.5f, 1e-6f);
    gLayersActive = 0;
}

TEST_F(ReflectanceTest, SpecularExponents) {
    struct Case {
        float roughness;
        float exponent;
        int32_t integer;
    };
    // The exponent is 1 / roughness, held to 1000 for very small or zero roughness. The integer is
    // set only when the exponent lies close to a whole number: 1 / 0.334 = 2.994 is 0.006 away and
    // becomes 3, while 1 / 0.0999 = 10.01001 is just over 0.01 away and gives 0.
    const Case cases[] = {
        {0.25f, 4.0f, 4},      {0.3f, 3.3333333f, 0},  {0.0005f, 1000.0f, 1000},
        {0.0f, 1000.0f, 1000}, {0.334f, 2.994012f, 3}, {0.0999f, 10.01001f, 0},
        {0.5f, 2.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roughness);
        for (const char* name : {"metal2", "plastic2"}) {
            SCOPED_TRACE(name);
            LiState* s = Shader(name);
            Real(s, "roughness", c.roughness);
            // The derived values follow the last parameter.
            const int last = std::string(name) == "metal2" ? 2 : 4;
            // The last parameter of "metal2" takes one word and that of "plastic2" is a colour of
            // three, so the exponent sits at offset 1 or 3 with the integer power right after it.
            const int skip = std::string(name) == "metal2" ? 1 : 3;
            EXPECT_NEAR(*static_cast<float*>(Word(s, last, skip)), c.exponent, 1e-4f);
            EXPECT_EQ(*static_cast<int32_t*>(Word(s, last, skip + 1)), c.integer);
            // The specular sum is asked for with that integer power.
            At({{1, 1, 1}});
            // No case expects -7, so a shader that never stores its integer power fails the check
            // below.
            gLwSpecularExponent1 = -7;
            Reflect(s);
            EXPECT_TRUE(gLwSpecularExponent1 == c.integer || gLwSpecularExponent1 == 0);
        }
    }
    // A roughness read as NaN asks for no integer power.
    LiState* odd = Shader("metal2");
    Real(odd, "roughness", std::nanf(""));
    EXPECT_EQ(*static_cast<int32_t*>(Word(odd, 2, 2)), 0);
    // The highlight of "plastic2" takes the specular colour.
    LiState* plastic = Shader("plastic2");
    Colour(plastic, "specular colour", 1, 0.5f, 0);
    Real(plastic, "specular factor", 0.4f);
    // Offset 5 follows the colour's three words, the exponent and the integer power. It holds
    // colour times factor: 0.4 * 1, 0.4 * 0.5 and 0.4 * 0.
    EXPECT_COLOUR(static_cast<float*>(Word(plastic, 4, 5)), 0.4f, 0.2f, 0.0f, 1e-7f);
    // The traced shaders' exponents are safe reciprocals (10000 below 0.0001).
    for (const char* name :
         {"mirror", "glass", "dielectric", "conductor", "chrome 2D", "environment"}) {
        SCOPED_TRACE(name);
        LiState* s = Shader(name);
        // The plain reciprocal would be 20000, so the expected 10000 shows the cap at work.
        Real(s, "roughness", 0.00005f);
        int count;
        const char** names;
        int* types;
        void** values;
        const char* component;
        LiGetReflectanceParameterTable(s, &component, &count, &names, &types, &values);
        // In "chrome 2D" two pattern scales come between the last parameter and the exponent,
        // which moves it from offset 1 to 3.
        const int after = std::string(name) == "chrome 2D" ? 3 : 1;
        EXPECT_EQ(*static_cast<float*>(Word(s, count - 1, after)), 10000.0f);
    }
}

// The chrome pattern as its rule builds it from the generator's next 400
// draws: palette colours on a 10-pixel lattice, blended between.
std::vector<Vec> ReferenceChrome() {
    static const float palette[10][3] = {
        {0.25f, 0.25f, 0.25f}, {0.9f, 0.9f, 0.9f},   {0.4f, 0.4f, 0.5f}, {0.9f, 0.9f, 1.0f},
        {0.5f, 0.6f, 0.6f},    {0.5f, 0.5f, 0.6f},   {1, 1, 1},          {1, 1, 1},
        {0.5f, 0.5f, 0.7f},    {0.15f, 0.15f, 0.26f}};
    std::vector<Vec> p(200 * 200);
    // Indices wrap at 200, so the cells in the last row and column blend towards the first ones
    // and the pattern tiles without a seam.
    auto at = [&](int r, int c) -> float* { return p[(r % 200) * 200 + (c % 200)].v; };
    // The draws must be taken row by row, as the shader takes them, or the patterns differ. A draw
    // from 0 to 1 is scaled by 9 and rounded, giving palette entries 0 to 9: 0.04 gives 0.86 and
    // entry 0, 0.06 gives 1.04 and entry 1.
    for (int r = 0; r < 20; r++)
        for (int c = 0; c < 20; c++)
            LwCopy3(at(10 * r, 10 * c), palette[static_cast<int>(LwRandom() * 9.0f + 0.5f)]);
    for (int r = 0; r < 200; r += 10)
        for (int c = 0; c < 200; c += 10)
            for (int i = 0; i < 10; i++)
                for (int j = 0; j < 10; j++) {
                    // The lattice points are the corners that this and the neighbouring cells
                    // blend from, so they keep their drawn colour.
                    if (!i && !j) continue;
                    float wr = 0, wc = 0;
                    // The weight is built by repeated addition because n sums of 0.1f can round
                    // differently from n * 0.1f, and the pattern is later compared with tolerance
                    // 0.
                    for (int n = 0; n < i; n++) wr += 0.1f;
                    for (int n = 0; n < j; n++) wc += 0.1f;
                    for (int k = 0; k < 3; k++) {
                        float top = at(r, c)[k] + wc * (at(r, c + 10)[k] - at(r, c)[k]);
                        float bottom =
                            at(r + 10, c)[k] + wc * (at(r + 10, c + 10)[k] - at(r + 10, c)[k]);
                        at(r + i, c + j)[k] = top + wr * (bottom - top);
                    }
                }
    return p;
}

TEST_F(ReflectanceTest, ChromeLooksTheReflectionUpInItsPattern) {
    LwSeedRandom(11);
    LiState* chrome = Shader("chrome 2D");
    // The pattern is drawn while the shader is being set, so going back to the same seed gives the
    // reference the same 400 draws. This needs the state above to be the first "chrome 2D" block
    // alive, since a later one would reuse the existing pattern.
    LwSeedRandom(11);
    const std::vector<Vec> pattern = ReferenceChrome();
    Real(chrome, "ambient factor", 0);
    Real(chrome, "diffuse factor", 0);
    Real(chrome, "specular factor", 0);
    Real(chrome, "chrome factor", 1);
    // The two scales are 200 / π and 100 / π, which turn an angle into a position in the 200 by
    // 200 pattern.
    EXPECT_FLOAT_EQ(*static_cast<float*>(Word(chrome, 4, 1)), 63.661976f);
    EXPECT_FLOAT_EQ(*static_cast<float*>(Word(chrome, 4, 2)), 31.830988f);
    struct Case {
        const char* what;
        Vec n, i;
        int row, column;
    };
    // With n at right angles to i the reflection leaves i unchanged, which is how "straight down"
    // gets its direction. Opposite directions along x, or along y, share one cell. The last case
    // reflects to a z just above 1, beyond the range of an arc cosine, and must still land in the
    // cell of "straight up".
    const Case cases[] = {
        {"straight up", {{0, 0, 1}}, {{0, 0, -1}}, 0, 99},
        {"straight down", {{1, 0, 0}}, {{0, 0, -1}}, 99, 99},
        {"along x", {{0, 0, 1}}, {{1, 0, 0}}, 49, 99},
        {"along -x", {{0, 0, 1}}, {{-1, 0, 0}}, 49, 99},
        {"along y", {{0, 0, 1}}, {{0, 1, 0}}, 49, 199},
        {"along -y", {{0, 0, 1}}, {{0, -1, 0}}, 49, 199},
        {"a little over z", {{0, 0, 1}}, {{0, 0, -1.0000001f}}, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        At({{0.5f, 0.5f, 0.5f}}, c.n, c.i);
        const float* expected = pattern[c.row * 200 + c.column].v;
        EXPECT_COLOUR(Reflect(chrome), expected[0], expected[1], expected[2], 0);
    }
}

TEST_F(ReflectanceTest, ChromePatternIsSharedByItsBlocks) {
    LwSeedRandom(5);
    for (int i = 0; i < 400; i++) LwRandom();
    // This is draw 401, the one that follows a single pattern of 400. With 399 more skipped,
    // after_two is draw 801, the one that follows two patterns.
    const float after_one = LwRandom();
    for (int i = 0; i < 399; i++) LwRandom();
    const float after_two = LwRandom();

    // Two blocks draw the pattern once.
    LwSeedRandom(5);
    LiState* a = Shader("chrome 2D");
    LiState* b = Shader("chrome 2D");
    const long live = h.live_blocks;
    EXPECT_EQ(LwRandom(), after_one);
    // Freed with the last block; the next one draws a new pattern.
    LwSeedRandom(5);
    // These draws stand for the first pattern. If the next block really draws its own, the
    // generator then yields draw 801; reusing the old pattern would yield draw 401.
    for (int i = 0; i < 400; i++) LwRandom();
    LiDeleteState(a);
    EXPECT_EQ(h.live_blocks, live - 1);
    LiDeleteState(b);
    // The first deletion gives back one block and the second two, its own and the shared pattern.
    EXPECT_EQ(h.live_blocks, live - 3);
    // Both states were deleted by hand, so the list is emptied before TearDown walks it.
    states.clear();
    Shader("chrome 2D");
    EXPECT_EQ(LwRandom(), after_two);

    // Without memory for the pattern the chrome term is skipped.
    LiDeleteState(states.back());
    states.clear();
    // The state is made without Shader so that the refusal set below covers only
    // LiSetReflectanceShader. One allocation is granted and the next, for the pattern, is refused.
    LiState* state = LiCreateState();
    states.push_back(state);
    h.fail_after = 1;
    LiSetReflectanceShader(state, "chrome 2D");
    h.fail_after = -1;
    EXPECT_TRUE(h.HasMessage(7, 1, "Cannot allocate chrome pattern memory"));
    Real(state, "diffuse factor", 0);
    Real(state, "specular factor", 0);
    At({{0.5f, 1, 0.5f}});
    // The chrome factor was not set to 0, yet only the ambient light times the surface colour is
    // left: 0.5 * 0.5, 0.6 * 1 and 0.7 * 0.5.
    EXPECT_COLOUR(Reflect(state), 0.25f, 0.6f, 0.35f, 1e-6f);
}

TEST_F(ReflectanceTest, MirrorTracesAlongTheMirrorDirection) {
    LiState* mirror = Shader("mirror");
    Real(mirror, "ambient factor", 1);
    Real(mirror, "diffuse factor", 0);
    Real(mirror, "specular factor", 0);
    Real(mirror, "mirror factor", 0.5f);
    const float r = std::sqrt(0.5f);
    At({{0.2f, 0.4f, 0.6f}}, {{0, 0, 1}}, {{r, 0, -r}}, {{0, 0, 0}}, 1);
    // Each sum is the lit part plus half the traced colour; for red 0.5 * 0.2 + 0.5 * 0.5 = 0.35.
    EXPECT_COLOUR(Reflect(mirror), 0.1f + 0.25f, 0.24f + 0.3f, 0.42f + 0.35f, 1e-6f);
    EXPECT_COLOUR(gReflectingSurfaceColour, 0.2f, 0.4f, 0.6f, 0);
    EXPECT_COLOUR(gSecondaryRayDirection, r, 0, r, 1e-7f);
    // Tracing must leave the depth count and the sample's reverse flag as it found them.
    EXPECT_EQ(gReflectionDepth, 0);
    EXPECT_EQ(gShadingSample.reverse, 1);

    // With reflection rays off it is the lit model alone.
    gReflectionRaysOn = 0;
    // The direction left by the traced case above is cleared, so that a zero afterwards proves no
    // ray was set up.
    LwSet3(gSecondaryRayDirection, 0, 0, 0);
    At({{0.2f, 0.4f, 0.6f}}, {{0, 0, 1}}, {{r, 0, -r}});
    EXPECT_COLOUR(Reflect(mirror), 0.1f, 0.24f, 0.42f, 1e-6f);
    EXPECT_COLOUR(gSecondaryRayDirection, 0, 0, 0, 0);
    gReflectionRaysOn = 1;
}

TEST_F(ReflectanceTest, GlassRefractsThroughAThinSurface) {
    LiState* glass = Shader("glass");
    // Ratios below 1, zero and negative ones included, give way to the default 1.59144, while 1.0
    // itself is kept.
    for (float refraction : {0.8f, 0.0f, -2.0f}) {
        Real(glass, "refraction", refraction);
        EXPECT_EQ(*static_cast<float*>(Word(glass, 4, 2)), 1.59144f) << refraction;
    }
    Real(glass, "refraction", 1.0f);
    EXPECT_EQ(*static_cast<float*>(Word(glass, 4, 2)), 1.0f);
    Real(glass, "refraction", 1.5f);
    const Vec c = {{0.8f, 0.4f, 0.2f}};

    // From inside beyond the critical angle: one reflection ray weighted by
    // the transmission, no refraction, neither lit nor tinted.
    At(c, {{0, 0, 1}}, {{0.8f, 0, -0.6f}}, {{0, 0, 0}}, 1);
    float s[3];
    LwSetShadingContext(nullptr, ambient, 0, 0);
    // The highlight has to be measured before Reflect. The ratio here is 1.5, and the ray from
    // inside has sine 0.8, so 1.5 * 0.8 = 1.2 exceeds 1 and no refracted ray exists.
    LwTransmissiveSpecular(s, 1.5, 10.0);
    EXPECT_COLOUR(Reflect(glass), 0.5f * s[0] + 0.9f * ambient[0], 0.5f * s[1] + 0.9f * ambient[1],
                  0.5f * s[2] + 0.9f * ambient[2], 1e-6f);
    EXPECT_EQ(gShadingSample.reverse, 1);
    // From inside below it: the refracted view, tinted, and no mirror.
    const float sine = 0.3f;
    // Here 1.5 * 0.3 = 0.45 is below 1, so the ray leaves the glass. Red is 0.9 * 0.8 * 0.5 =
    // 0.36.
    At(c, {{0, 0, 1}}, {{sine, 0, -std::sqrt(1 - sine * sine)}}, {{0, 0, 0}}, 1);
    EXPECT_COLOUR(Reflect(glass), 0.9f * 0.8f * ambient[0], 0.9f * 0.4f * ambient[1],
                  0.9f * 0.2f * ambient[2], 1e-6f);

    // Outside with refraction rays off, the light through the glass (here
    // none) stands in for the view through it.
    gRefractionRaysOn = 0;
    At(c);
    EXPECT_COLOUR(Reflect(glass), 0.1f * 0.5f * 0.8f + 0.1f * 0.5f,
                  0.1f * 0.6f * 0.4f + 0.1f * 0.6f, 0.1f * 0.7f * 0.2f + 0.1f * 0.7f, 1e-6f);
    gRefractionRaysOn = 1;
    // No transmission: the mirror alone besides the lit part.
    Real(glass, "transmission factor", 0);
    At(c);
    // The lit part now counts in full, where it had weight 0.1 at a transmission of 0.9. Red is
    // 0.8 * 0.5 + 0.1 * 0.5 = 0.45.
    EXPECT_COLOUR(Reflect(glass), 0.8f * 0.5f + 0.1f * 0.5f, 0.4f * 0.6f + 0.1f * 0.6f,
                  0.2f * 0.7f + 0.1f * 0.7f, 1e-6f);
}

TEST_F(ReflectanceTest, DielectricSharesFollowTheViewingAngle) {
    LiState* dielectric = Shader("dielectric");
    LwSet3(ambient, 0.6f, 0.6f, 0.6f);
    struct Case {
        const char* what;
        Vec i;
        float tf, m;
    };
    const Case cases[] = {
        {"normal incidence", {{0, 0, -1}}, 0.9f, 0.9f * (1 - 0.9f)},
        {"grazing incidence", {{1, 0, 0}}, 0.33f * 0.9f, 1 - 0.33f * 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Green shows the mirror share alone; red the transmitted one besides.
        At({{1, 0, 0.5f}}, {{0, 0, 1}}, c.i);
        LwSetShadingContext(nullptr, ambient, 0, 0);
        float s[3];
        LwTransmissiveSpecular(s, 1.59144, 10.0);
        const float* co = Reflect(dielectric);
        // The shares are solved back from the colour. Green has surface colour 0, so what remains
        // after the highlight is m times the traced colour. Red has surface colour 1 and adds tf *
        // (1 - m). At normal incidence, without highlight, green is 0.054 and red 0.5454, which
        // gives m = 0.09 and tf = 0.9.
        float m = (co[1] - 0.9f * s[1]) / ambient[1];
        float tf = ((co[0] - 0.9f * s[0]) / ambient[0] - m) / (1 - m);
        EXPECT_NEAR(m, c.m, 1e-5f);
        EXPECT_NEAR(tf, c.tf, 1e-5f);
    }
    // Total internal reflection from inside: the mirror factor, unscaled.
    At({{1, 0, 0.5f}}, {{0, 0, 1}}, {{0.8f, 0, -0.6f}}, {{0, 0, 0}}, 1);
    LwSetShadingContext(nullptr, ambient, 0, 0);
    float s[3];
    LwTransmissiveSpecular(s, 1.59144, 10.0);
    // The ratio times the sine is 1.59144 * 0.8 = 1.27, above 1, so all light is reflected. Each
    // channel gets 0.9 * 0.6 = 0.54 besides the highlight, whatever its surface colour.
    EXPECT_COLOUR(Reflect(dielectric), 0.9f * 0.6f + 0.9f * s[0], 0.9f * 0.6f + 0.9f * s[1],
                  0.9f * 0.6f + 0.9f * s[2], 1e-6f);
}

TEST_F(ReflectanceTest, ConductorReflectsItsFresnelColourAtNormalIncidence) {
    LiState* conductor = Shader("conductor");
    Real(conductor, "ambient factor", 0);
    Real(conductor, "diffuse factor", 0);
    Real(conductor, "specular factor", 0);
    Real(conductor, "mirror factor", 1);
    Real(conductor, "refraction green", 1.5f);
    Real(conductor, "absorption green", 0);
    // With white light, a black surface and a mirror factor of 1, the shaded colour is the Fresnel
    // term itself.
    LwSet3(ambient, 1, 1, 1);
    At({{0, 0, 0}});
    const double n[3] = {0.13764f, 1.5f, 0.156556f}, k[3] = {3.75633f, 0, 2.3437f};
    const float* co = Reflect(conductor);
    for (int i = 0; i < 3; i++) {
        double f =
            ((n[i] - 1) * (n[i] - 1) + k[i] * k[i]) / ((n[i] + 1) * (n[i] + 1) + k[i] * k[i]);
        EXPECT_NEAR(co[i], f, 1e-6) << i;
    }
    // Without absorption the formula reduces to ((1.5 - 1) / (1.5 + 1))² = 0.04.
    EXPECT_NEAR(co[1], 0.04f, 1e-7f);
    EXPECT_COLOUR(gSecondaryRayDirection, 0, 0, 1, 0);
}

TEST_F(ReflectanceTest, ShadingAllocatesNothing) {
    std::vector<LiState*> all;
    for (int kind = 0; kind < 10; kind++) all.push_back(Shader(LibraryShaderName(1, kind)));
    At({{0.5f, 0.5f, 0.5f}});
    // One round of shading comes before the count, so that anything set up on first use is not
    // charged to the loop.
    for (LiState* s : all) Reflect(s);
    const long before = h.allocations;
    for (int n = 0; n < 50; n++)
        for (LiState* s : all) {
            // The view swings from z = -0.3 to -0.79, with x chosen to keep it at unit length. Odd
            // rounds look from the reverse side, so both sides of the traced shaders are run.
            const float z = -0.3f - n * 0.01f;
            At({{0.5f, 0.5f, 0.5f}}, {{0, 0, 1}}, {{std::sqrt(1 - z * z), 0, z}}, {{0, 0, 0}},
               n & 1);
            Reflect(s);
        }
    EXPECT_EQ(h.allocations, before);
}

TEST_F(ReflectanceTest, ReflectanceSwatches) {
    // Lit by the ambient colour alone over a hemisphere of normals.
    LwSet3(ambient, 0.7f, 0.7f, 0.7f);
    LwSet3(h.environment_colour, 0.2f, 0.4f, 0.9f);
    std::vector<LiState*> all;
    for (int kind = 0; kind < 10; kind++) {
        // Kind 4 is the chrome shader, whose pattern is drawn as it is set; a fixed seed just
        // before it makes the swatch repeatable.
        if (kind == 4) LwSeedRandom(3);
        LiState* s = Shader(LibraryShaderName(1, kind));
        LiSetColourShader(s, "plain2");
        const float colour[3] = {0.9f, 0.6f, 0.3f};
        LiSetColourParameter(s, "colour", colour);
        all.push_back(s);
    }
    // The conductor's mirror share varies with the angle once its Fresnel
    // term does: it shows its lit part here.
    Real(all[5], "mirror factor", 0);
    Real(all[5], "ambient factor", 1);
    Real(all[4], "chrome factor", 0.6f);
    for (LiState* s : all) {
        float representative[3];
        // The states are prepared only after the last factor has been set. The representative
        // colour is not used here.
        LwPrepareState(s, representative);
    }
    EXPECT_EQ(CheckPaintedSwatches("swatch_reflectance", 10,
                                   [&](int i, int x, int y, float* colour) {
                                       if (!PlaceSwatchSample(SwatchPlace::kHemisphere, x, y))
                                           return false;
                                       LwSetShadingContext(nullptr, ambient, 0, 0);
                                       LwSelectShaders(all[i], 0, 0);
                                       // Unlike Reflect, this shades through the selected state,
                                       // so the surface colour comes from its "plain2" colour
                                       // shader instead of from At.
                                       LwShadeSample();
                                       LwCopy3(colour, gShadingSample.Co);
                                       return true;
                                   }),
              "");
}

}  // namespace
