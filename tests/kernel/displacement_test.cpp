/*
 * Checks the displacement units, which bend a sample's normal, against heights worked out here by
 * hand. A test picks a unit through the fixture, sets its parameters, places the global shading
 * sample and shades it; the unit leaves the bent normal in that same sample, so the sample has to
 * be placed again before the next shading. The reference side evaluates a height formula at a
 * point and at two steps of 0.01, crosses the differences and compares the result with the shaded
 * normal. Other tests cover registration, default tables, layers, image bumps, memory use and
 * stored swatch images. The ramps, noise and splines in the formulas come from the kernel itself,
 * so these tests check how units combine them, not those routines.
 */
#include "kernel/shaders/displacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/calcnorm.h"
#include "kernel/shaders/noise.h"

namespace {

// Short tags for the tables below. The dimple formula declares a local float R of its own, which
// hides this one inside that lambda.
constexpr int R = kLiParamReal, I = kLiParamInteger;

// One parameter with its value. Integers are kept in the float as well and converted on use, which
// is exact for the small numbers in these tables.
struct Value {
    const char* name;
    int type;
    float v;
};

// The argument is evaluated once, into v_, because it is often a call to Shade, and a second
// evaluation would bend an already bent normal. The streamed 0, 1 or 2 names the failing
// component, and a tolerance of 0 asks for equality.
#define EXPECT_VECTOR(actual, x, y, z, tolerance)  \
    do {                                           \
        const float* v_ = (actual);                \
        EXPECT_NEAR(v_[0], (x), (tolerance)) << 0; \
        EXPECT_NEAR(v_[1], (y), (tolerance)) << 1; \
        EXPECT_NEAR(v_[2], (z), (tolerance)) << 2; \
    } while (0)

void Copy(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Scales v to length one in place. A zero vector would divide by zero and become NaN, so the
// caller must pass one with some length.
void Unit(float v[3]) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; i++) v[i] /= l;
}

// Fixture that owns what the tests create. The helpers enter each object in a list and TearDown
// releases the lists, so a test that creates something directly must add it to the list itself.
class DisplacementTest : public KernelTest {
protected:
    std::vector<LiState*> states;
    std::vector<LiTextureSpace*> spaces;
    std::vector<LiTexture*> textures;
    // Ids that name the entries of textures, kept apart because the id and the image are released
    // by separate calls.
    std::vector<int32_t> handles;

    void SetUp() override {
        // The base fixture comes first; the library units must then be registered before Shader
        // can find them by name.
        KernelTest::SetUp();
        RegisterLibraryShaders();
    }
    void TearDown() override {
        // States go before the texture spaces, and ids before the images they name, so that no id
        // is left pointing at a deleted image. The layer switch is a global that some tests leave
        // on, so it is cleared here for the next test.
        for (LiState* s : states) LiDeleteState(s);
        for (LiTextureSpace* s : spaces) LiDeleteTextureSpace(s);
        for (int32_t id : handles) LiFreeHandle(id);
        for (LiTexture* t : textures) LiDeleteImageTexture(t);
        gLayersActive = 0;
        KernelTest::TearDown();
    }

    // Creates a state with the named unit at its default parameters. The name is read back from
    // the component, so a misspelt or unregistered unit is reported here and not later as a
    // puzzling normal.
    LiState* Shader(const char* name) {
        LiState* state = LiCreateState();
        LiSetDisplacementShader(state, name);
        EXPECT_STREQ(LwShaderComponentName(state->displacement_shader), name);
        states.push_back(state);
        return state;
    }
    static void SetInt(LiState* s, const char* name, int32_t v) {
        LiSetDisplacementParameter(s, name, &v);
    }
    // The setter takes an untyped pointer, so the value must first be put in a variable of the
    // parameter's real type. Passing the float's address for an integer parameter would hand over
    // the float's bits.
    static void Set(LiState* s, const Value& v) {
        if (v.type == I) {
            int32_t n = static_cast<int32_t>(v.v);
            LiSetDisplacementParameter(s, v.name, &n);
        } else {
            LiSetDisplacementParameter(s, v.name, &v.v);
        }
    }
    // The flat sample of "z plane2" at (s, t): P = (s, -t, 0), N = (0, 0, 1).
    static void At(float s, float t, const float n[3] = nullptr) {
        LiShadingSample& sample = gShadingSample;
        sample.s = s;
        sample.t = t;
        // P runs against t, and dPdt below is (0, -1, 0) to match. With dPds = (1, 0, 0) the
        // product dPdt x dPds is then (0, 0, 1), so flat heights give back the upright normal.
        const float p[3] = {s, -t, 0}, up[3] = {0, 0, 1}, in[3] = {0, 0, -1};
        std::memcpy(sample.P, p, sizeof p);
        std::memcpy(sample.Pw, p, sizeof p);
        // An n given by the caller replaces N alone; Ng stays upright.
        std::memcpy(sample.N, n ? n : up, sizeof sample.N);
        std::memcpy(sample.Ng, up, sizeof sample.Ng);
        std::memcpy(sample.unitI, in, sizeof in);
        const float ds[3] = {1, 0, 0}, dt[3] = {0, -1, 0};
        std::memcpy(sample.dPds, ds, sizeof ds);
        std::memcpy(sample.dPdt, dt, sizeof dt);
        // The texture frame is global too and is reset with the sample. A test that evaluates a
        // texture space must therefore do so after this call and before Shade.
        gTextureFrame = LwTextureFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f, {0, 0, 1}};
    }
    // For the solid units, which read P. It leaves s and t at 0, so a test that needs both sets s
    // and t afterwards.
    static void AtPoint(float x, float y, float z, const float n[3] = nullptr) {
        At(0, 0, n);
        const float p[3] = {x, y, z};
        std::memcpy(gShadingSample.P, p, sizeof p);
        std::memcpy(gShadingSample.Pw, p, sizeof p);
    }
    // Shades the sample; the bent normal.
    static const float* Shade(LiState* s) {
        // Parameters are prepared on each call, so changes made by Set since the last shading take
        // effect. The returned pointer leads into the global sample: the next At, AtPoint or Shade
        // overwrites it, and a caller that needs the normal longer has to copy it.
        LwPrepareShaderParameters(s->displacement_shader, s->displacement_parameters);
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(s, 0, 0);
        LwShadeSample();
        return gShadingSample.N;
    }
    // Wraps raw pixels in an image and returns the id that a bump unit's "texture" parameter
    // takes. The id is registered with the image's size in bytes, width * height * bytes per
    // pixel.
    int32_t Texture(const unsigned char* pixels, int bytes, int width, int height) {
        LiTexture* texture = LiCreateImageTexture(pixels, bytes, width, height, nullptr);
        EXPECT_NE(texture, nullptr);
        textures.push_back(texture);
        int32_t id = LiNewHandle(texture, width * height * bytes);
        handles.push_back(id);
        return id;
    }
};

// Copies the listed names into strings in the order the list gives them, so a comparison with a
// sorted vector also checks that the list is sorted.
std::vector<std::string> Names(void (*list)(int*, char***)) {
    int count = 0;
    char** names = nullptr;
    list(&count, &names);
    return std::vector<std::string>(names, names + count);
}

// ---- The normal routines ----

std::vector<std::vector<double>> gCalls;
// The slopes of the two linear test heights along each coordinate. Zero slopes give a flat relief,
// with every height 0.
float gSlope[3] = {0, 0, 0};

// Records where it is asked for a height. The arguments are kept as doubles, which lets the test
// compare the step 0.3 + 0.01 exactly.
float LinearST(double u, double v, const void*) {
    gCalls.push_back({u, v});
    return static_cast<float>(gSlope[0] * u + gSlope[1] * v);
}
float LinearSolid(const float q[3], const void*) {
    gCalls.push_back({q[0], q[1], q[2]});
    return gSlope[0] * q[0] + gSlope[1] * q[1] + gSlope[2] * q[2];
}
// Stands for a height that cannot be used, to reach the path on which the routine finds no
// direction.
float NotANumber(const float*, const void*) {
    return std::nanf("");
}

TEST_F(DisplacementTest, NormalRoutinesStepAndDifference) {
    // Wrapped: (u, v), (u + 0.01, v), (u, v + 0.01); B x A from the differences.
    gCalls.clear();
    // Flat first, so the result depends on the surface directions alone. n starts as (9, 9, 9),
    // which shows that the routine writes its result and does not rely on what was there.
    Copy(gSlope, 0, 0, 0);
    At(0.3f, 0.4f);
    float n[3] = {9, 9, 9};
    EXPECT_EQ(LwBumpNormalST(n, 0.3, 0.4, LinearST, nullptr), 1);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[1][0], 0.3 + 0.01);
    EXPECT_EQ(gCalls[2][1], 0.4 + 0.01);
    EXPECT_VECTOR(n, 0, 0, 1, 1e-6f);  // dPdt x dPds
    // Over a step of 0.01 the slopes 2 and -1 raise the height by 0.02 and lower it by 0.01; these
    // are the last components of A and B below.
    Copy(gSlope, 2, -1, 0);
    EXPECT_EQ(LwBumpNormalST(n, 0.3, 0.4, LinearST, nullptr), 1);
    // A = (0.01, 0, 0.02), B = (0, -0.01, -0.01): B x A = (-2, -1, 1) / 10000.
    float expected[3] = {-2, -1, 1};
    Unit(expected);
    EXPECT_VECTOR(n, expected[0], expected[1], expected[2], 1e-4f);

    // Solid: with N (0, 0, 1) the steps run along (-1, 0, 0) and (0, -1, 0).
    gCalls.clear();
    const float q[3] = {1, 2, 3};
    Copy(gSlope, 0, 0, 0);
    EXPECT_EQ(LwBumpNormalSolid(n, q, LinearSolid, nullptr), 1);
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0], (std::vector<double>{1, 2, 3}));
    EXPECT_NEAR(gCalls[1][0], 0.99, 1e-6);
    EXPECT_EQ(gCalls[1][1], 2);
    EXPECT_EQ(gCalls[2][0], 1);
    EXPECT_NEAR(gCalls[2][1], 1.99, 1e-6);
    EXPECT_VECTOR(n, 0, 0, 1, 0);
    // Along a tilted normal the steps stay across it and flat heights give N.
    float tilted[3] = {0.36f, 0.48f, 0.8f};
    std::memcpy(gShadingSample.N, tilted, sizeof tilted);
    gCalls.clear();
    EXPECT_EQ(LwBumpNormalSolid(n, q, LinearSolid, nullptr), 1);
    // Calls 1 and 2 are the stepped ones. Their offsets from q must be 0.01 long and at right
    // angles to the normal, whichever two directions the routine picks.
    for (int k = 1; k < 3; k++) {
        double d[3] = {gCalls[k][0] - 1, gCalls[k][1] - 2, gCalls[k][2] - 3};
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.01, 1e-6);
        EXPECT_NEAR(d[0] * tilted[0] + d[1] * tilted[1] + d[2] * tilted[2], 0, 1e-7);
    }
    EXPECT_VECTOR(n, 0.36f, 0.48f, 0.8f, 1e-6f);
    // A slope along x tilts the normal against it: (100 dh1, 100 dh2, 1) for N = z.
    Copy(gShadingSample.N, 0, 0, 1);
    // The first step goes along -x, so the height falls by 0.01 and 100 dh1 is -1. The direction
    // is (-1, 0, 1) before scaling, hence the square root of one half.
    Copy(gSlope, 1, 0, 0);
    EXPECT_EQ(LwBumpNormalSolid(n, q, LinearSolid, nullptr), 1);
    EXPECT_VECTOR(n, -std::sqrt(0.5f), 0, std::sqrt(0.5f), 1e-4f);

    // No direction: N is left as it was.
    const float keep[3] = {0.6f, 0, 0.8f};
    // n now holds a value that none of the four failing calls below may touch; it is compared
    // once, after the last of them.
    std::memcpy(n, keep, sizeof n);
    // Without surface directions both difference vectors have nothing but a height part along N,
    // so they are parallel and their product is zero.
    Copy(gShadingSample.dPds, 0, 0, 0);
    Copy(gShadingSample.dPdt, 0, 0, 0);
    EXPECT_EQ(LwBumpNormalST(n, 0.3, 0.4, LinearST, nullptr), 0);
    // The next pair of directions is equal. The slopes have to be zero for this case, as different
    // height steps would tilt the two vectors apart and give a direction after all.
    Copy(gSlope, 0, 0, 0);
    Copy(gShadingSample.dPds, 1, 0, 0);
    Copy(gShadingSample.dPdt, 1, 0, 0);
    EXPECT_EQ(LwBumpNormalST(n, 0.3, 0.4, LinearST, nullptr), 0);
    EXPECT_EQ(LwBumpNormalSolid(n, q, NotANumber, nullptr), 0);
    // A zero normal gives no plane to step in, so the solid routine must refuse even though the
    // heights themselves are usable.
    Copy(gShadingSample.N, 0, 0, 0);
    EXPECT_EQ(LwBumpNormalSolid(n, q, LinearSolid, nullptr), 0);
    EXPECT_VECTOR(n, keep[0], keep[1], keep[2], 0);
}

// A steep slope along a skew normal loses the normal's own component to
// rounding; the solid frame turns such a bump back unless told not to.
float gSteep = 3162.28f;
float SteepHeight(const float q[3], const void*) {
    return gSteep * (q[0] * 3.1f - q[1] * 7.3f + q[2] * 1.7f);
}

TEST_F(DisplacementTest, SolidFrameTurnsBackwardBumps) {
    const float n[3] = {0.422505707f, -0.489595383f, -0.76274848f};
    const float q[3] = {0.3f, 0.2f, 0.1f};
    std::memcpy(gShadingSample.N, n, sizeof n);
    float raw[3];
    ASSERT_EQ(LwBumpNormalSolid(raw, q, SteepHeight, nullptr), 1);
    // A precondition of the test: the raw bump must really point backward here, otherwise the two
    // calls below could not be told apart.
    ASSERT_LE(raw[0] * n[0] + raw[1] * n[1] + raw[2] * n[2], 0.0f);
    // The last argument switches the turning on. The result must be the raw bump with its sign
    // changed and nothing else, hence the tolerance of 0.
    LwSolidDisplacement(SteepHeight, nullptr, q, 1);
    EXPECT_VECTOR(gShadingSample.N, -raw[0], -raw[1], -raw[2], 0);
    // The call above has overwritten N, so the starting normal is restored before the second
    // variant runs.
    std::memcpy(gShadingSample.N, n, sizeof n);
    LwSolidDisplacement(SteepHeight, nullptr, q, 0);
    EXPECT_VECTOR(gShadingSample.N, raw[0], raw[1], raw[2], 0);

    // The units: "rough" keeps what the bump gives, "casting" turns it back.
    LiState* rough = Shader("rough");
    LiState* casting = Shader("casting");
    // Steep enough that rounding turns some of the bumps backward, as in the hand-made case above.
    const float big = 15000.0f;
    LiSetDisplacementParameter(rough, "amplitude", &big);
    LiSetDisplacementParameter(casting, "casting amplitude", &big);
    int rough_back = 0, casting_back = 0;
    // Shades both units at the same 400 points and normals and counts the results that do not face
    // the side of m. The sample is placed again between the two because the first shading has bent
    // N.
    for (int k = 0; k < 400; k++) {
        float m[3] = {std::sin(k * 0.7f), std::cos(k * 1.3f), std::sin(k * 0.31f) + 0.2f};
        Unit(m);
        AtPoint(0.01f * k, 0.3f, 0.2f, m);
        const float* r = Shade(rough);
        if (r[0] * m[0] + r[1] * m[1] + r[2] * m[2] <= 0) rough_back++;
        AtPoint(0.01f * k, 0.3f, 0.2f, m);
        const float* c = Shade(casting);
        if (c[0] * m[0] + c[1] * m[1] + c[2] * m[2] <= 0) casting_back++;
    }
    // The first count shows that backward bumps occur with these inputs; without it the zero for
    // "casting" would prove little.
    EXPECT_GT(rough_back, 0);
    EXPECT_EQ(casting_back, 0);
}

// ---- Registration and the stored format ----

TEST_F(DisplacementTest, EveryUnitRegistersUnderItsName) {
    std::vector<std::string> expected;
    // Kinds run from 0 to 20 with a gap at 13, which leaves 20 units. The same gap is skipped in
    // the later loops over kinds.
    for (int kind = 0; kind <= 20; kind++)
        if (kind != 13) expected.push_back(LibraryShaderName(3, kind));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(LiGetDisplacementShaderNames), expected);
    EXPECT_EQ(expected.size(), 20u);
    // The gap and the numbers on either side of the range must be refused with a null or -1, not
    // answered with a neighbouring unit.
    EXPECT_EQ(LibraryShaderName(3, 13), nullptr);
    EXPECT_EQ(LiGetLibraryShader(3, 13), nullptr);
    EXPECT_EQ(RegisterLibraryShader(3, 13), -1);
    EXPECT_EQ(LiGetLibraryShader(3, 21), nullptr);
    EXPECT_EQ(LiGetLibraryShader(3, -1), nullptr);
    for (int kind = 0; kind <= 20; kind++) {
        if (kind == 13) continue;
        SCOPED_TRACE(kind);
        LiShaderComponent* c =
            LwFindShaderComponent(&gLwDisplacementShaders.list, LibraryShaderName(3, kind));
        ASSERT_NE(c, nullptr);
        // Registering a unit again must succeed. It also leaves the unit's functions in the
        // gCurrentShader globals, which are then compared with the component found by name.
        EXPECT_EQ(RegisterLibraryShader(3, kind), 0);
        EXPECT_EQ(gCurrentShaderEvaluate, c->evaluate_full);
        EXPECT_EQ(gCurrentShaderPrepare, c->prepare);
        // Kind 0 alone has neither a prepare nor an after_make step; each of the others must have
        // both.
        EXPECT_EQ(gCurrentShaderPrepare == nullptr, kind == 0);
        EXPECT_EQ(c->after_make == nullptr, kind == 0);
    }
    EXPECT_TRUE(h.messages.empty());
}

// The expected table of one unit: its parameters in stored order with their defaults, and the
// sample fields it asks for.
struct UnitTable {
    const char* shader;
    std::vector<Value> entries;
    std::vector<const char*> requirements;
};

TEST_F(DisplacementTest, ParameterTablesAndRequirementsAreTheStoredFormat) {
    const std::vector<const char*> wrapped = {"N", "s", "t"};
    const std::vector<const char*> solid = {"P", "N", "s"};
    // Shared by the wrapped and the solid polka units. The rough and checker lists below serve two
    // units each in the same way.
    const std::vector<Value> polka = {{"scale", R, 1},
                                      {"separation", R, 1},
                                      {"radius", R, 0.4f},
                                      {"edge softness", R, 0.1f},
                                      {"background colour", R, 0},
                                      {"spot colour", R, 0.5f}};
    const std::vector<Value> rough = {
        {"scale", R, 1}, {"amplitude", R, 0.1f}, {"detail", I, 3}, {"sharpness", I, 1}};
    const std::vector<Value> checker = {
        {"size", R, 1}, {"odd colour", R, 0.5f}, {"even colour", R, 0}};
    const std::vector<Value> brick = {{"scale", R, 1},
                                      {"brick width", R, 0.9f},
                                      {"brick height", R, 0.4f},
                                      {"mortar size", R, 0.1f}};
    // Takes the first list by value, so the shared brick list stays as it is and the extra entries
    // follow it. The order matters, because entries are compared by position.
    auto with = [](std::vector<Value> a, const std::vector<Value>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Names are compared character by character, including the two blanks in "dark  amplitude".
    // Changing a name, its place or its type changes the stored format.
    const UnitTable tables[] = {
        {"no bumps", {}, {"N"}},
        {"wrapped bump map",
         {{"texture", I, 0},
          {"width", I, 0},
          {"height", I, 0},
          {"scale", R, 1},
          {"amplitude", R, 0.1f},
          {"flags", I, 14},
          {"repeat s", I, 1},
          {"repeat t", I, 1}},
         {"Ng", "N", "s", "t", "dPds", "dPdt"}},
        {"casting",
         {{"scale", R, 1},
          {"casting amplitude", R, 0.05f},
          {"dented amplitude", R, 0.5f},
          {"dented scale", R, 1},
          {"dented threshold", R, 0.8f},
          {"detail", I, 2}},
         solid},
        {"rough", rough, solid},
        {"wrapped rough", rough, wrapped},
        {"wrapped dimple",
         {{"scale", R, 1},
          {"separation", R, 1},
          {"radius", R, 0.5f},
          {"centre depth", R, 0.25f},
          {"blend", R, 0.1f}},
         wrapped},
        {"wrapped knurl", {{"scale", R, 1}, {"blend", R, 0.1f}, {"amplitude", R, 1}}, wrapped},
        {"wrapped tread plate",
         {{"scale", R, 1}, {"radius", R, 0.4f}, {"amplitude", R, 1}, {"blend", R, 0.2f}},
         wrapped},
        {"blue marble", {{"scale", R, 1}, {"detail", I, 3}, {"height", R, 0.2f}}, solid},
        {"marble",
         {{"scale", R, 1},
          {"detail", I, 4},
          {"ground height", R, 0.2f},
          {"vein height", R, 0},
          {"vein contrast", R, 1},
          {"grain", R, 1},
          {"grain scale", R, 1}},
         solid},
        {"simple wood",
         {{"scale", R, 1},
          {"light amplitude", R, 0.2f},
          {"dark  amplitude", R, 0},
          {"noise", R, 0.5f}},
         solid},
        {"wrapped brick", with(brick, {{"brick colour", R, 0.2f}, {"mortar colour", R, 0}}),
         wrapped},
        {"wrapped textured brick",
         with(brick, {{"brick colour 1", R, 0.2f},
                      {"brick colour 2", R, 0.3f},
                      {"mortar colour", R, 0},
                      {"rough scale", R, 1},
                      {"rough amplitude", R, 1}}),
         wrapped},
        {"cubes", checker, solid},
        {"solid clouds",
         {{"scale", R, 1},
          {"background colour", R, 0},
          {"clouds colour", R, 0.5f},
          {"detail", I, 2}},
         solid},
        {"solid polka", polka, solid},
        {"wrapped polka", polka, wrapped},
        {"wrapped checker", checker, wrapped},
        {"wrapped grid",
         {{"scale", R, 1},
          {"width", R, 0.8f},
          {"height", R, 0.8f},
          {"grid size", R, 0.2f},
          {"grid colour", R, 0.5f},
          {"background colour", R, 0}},
         wrapped},
        {"wrapped stripe",
         {{"size", R, 1},
          {"width", R, 0.2f},
          {"background colour", R, 0},
          {"stripe colour", R, 0.5f},
          {"fuzz", R, 0.1f},
          {"angle", R, 0}},
         wrapped},
    };
    EXPECT_EQ(std::size(tables), 20u);
    for (const UnitTable& unit : tables) {
        SCOPED_TRACE(unit.shader);
        // A new state on which nothing has been set, so the values read below are the defaults.
        LiState* state = Shader(unit.shader);
        const char* component_name = nullptr;
        int count = -1;
        const char** names = nullptr;
        int* types = nullptr;
        void** values = nullptr;
        LiGetDisplacementParameterTable(state, &component_name, &count, &names, &types, &values);
        // These two checks stop the test on failure, since the loop indexes the expected entries
        // with the unit's own count.
        ASSERT_STREQ(component_name, unit.shader);
        ASSERT_EQ(count, static_cast<int>(unit.entries.size()));
        for (int i = 0; i < count; i++) {
            const Value& e = unit.entries[i];
            EXPECT_STREQ(names[i], e.name) << i;
            EXPECT_EQ(types[i], e.type) << e.name;
            // The values come as untyped pointers, so each is read through the type just checked.
            if (e.type == I)
                EXPECT_EQ(*static_cast<int32_t*>(values[i]), static_cast<int32_t>(e.v)) << e.name;
            else
                EXPECT_EQ(*static_cast<float*>(values[i]), e.v) << e.name;
        }
        // The expected set is built by the kernel's own routine and compared as a whole, so a
        // requirement too many fails just like a missing one.
        LiShaderRequirements expected;
        LwSetShaderRequirements(&expected, static_cast<int>(unit.requirements.size()),
                                unit.requirements.data());
        EXPECT_EQ(
            std::memcmp(&expected, &state->displacement_shader->requirements, sizeof expected), 0);
    }
}

// ---- Reliefs from the formulas ----

float S(float a, float b, float x) {
    return static_cast<float>(LwSmoothStep(a, b, x));
}
// Brings x into one period: 1.25 becomes 0.25 and -0.25 becomes 0.75. A negative whole number
// gives 1, not 0, because the remainder is 0 and the period is still added.
float Wrap(float x) {
    float r = std::fmod(x, 1.0f);
    return x < 0 ? r + 1.0f : r;
}
// The same for a period p: with p = 4, 5 becomes 1 and -1 becomes 3.
float Mod(float x, float p) {
    float r = std::fmod(x, p);
    return x < 0 ? r + p : r;
}

// The bent normal of a relief over (k s, k t) on the flat "z plane2" frame.
void ExpectedST(float out[3], const std::function<float(double, double)>& height, float s, float t,
                float k) {
    // The scaling by k comes before the step, so the heights are 0.01 apart in scaled coordinates
    // while the surface directions below keep their length. A higher k therefore does not multiply
    // the slope by k.
    double u = k * s, v = k * t;
    float h0 = height(u, v);
    float hu = height(u + 0.01, v) - h0;
    float hv = height(u, v + 0.01) - h0;
    // A = (0.01, 0, hu), B = (0, -0.01, hv): B x A.
    Copy(out, -0.01f * hu, 0.01f * hv, 0.0001f);
    Unit(out);
}
// ... and of a solid relief at q with N (0, 0, 1).
void ExpectedSolid(float out[3], const std::function<float(const float*)>& height,
                   const float q[3]) {
    // With N along z the solid routine steps along -x and -y, so the reference does the same. The
    // factor 100 below is 1 / 0.01 and turns height differences into slopes.
    const float q1[3] = {q[0] - 0.01f, q[1], q[2]}, q2[3] = {q[0], q[1] - 0.01f, q[2]};
    float h0 = height(q);
    Copy(out, 100 * (height(q1) - h0), 100 * (height(q2) - h0), 1);
    Unit(out);
}

// A unit, the parameters that differ from its defaults, the sample position, the factor k from (s,
// t) to the relief's coordinates, and the height formula there.
struct WrappedCase {
    const char* shader;
    std::vector<Value> params;
    float s, t, k;
    std::function<float(double, double)> height;
};

TEST_F(DisplacementTest, WrappedReliefsFollowTheirFormulas) {
    // A raised bar with a rounded end, laid in 16 cells in different directions. With radius 0.4
    // and blend 0.2, c0 is 0.6, c1 is 0.32 and c4 is 0.08. At (0.1, 0.05) with k = 4 the cell is
    // 0, x is 0.4 and y is 0.2, so the height is sqrt(0.1024 - 0.04) + 0.08, about 0.33.
    auto tread = [](float radius, float blend) {
        return [=](double u, double v) {
            float r = std::min(std::max(radius, 0.0f), 1.0f);
            float b = std::min(std::max(blend, 0.0f), 1.0f);
            float c0 = 1 - r, c1 = (1 - b) * r, c4 = b * r;
            float U = Mod(static_cast<float>(u), 4), V = Mod(static_cast<float>(v), 4);
            float fu = std::fmod(U, 1.0f), fv = std::fmod(V, 1.0f);
            // Columns count by four and rows by one, and the pattern repeats after four cells each
            // way. Cells not named below keep x and y unturned; the others mirror or swap them so
            // that one formula serves all directions.
            int cell = 4 * static_cast<int>(U) + static_cast<int>(V);
            float x = fu, y = fv;  // cells 0 and 10
            if (cell == 1 || cell == 11) x = 1 - fv, y = fu;
            if (cell == 2 || cell == 8) x = fv, y = fu;
            if (cell == 3 || cell == 9) x = fu, y = 1 - fv;
            if (cell == 4 || cell == 14) x = fv, y = 1 - fu;
            if (cell == 5 || cell == 15) x = 1 - fu, y = 1 - fv;
            if (cell == 6 || cell == 12) x = 1 - fu, y = fv;
            if (cell == 7 || cell == 13) x = 1 - fv, y = 1 - fu;
            if (y >= r) return 0.0f;
            // Distance from the bar's axis, or from the centre of its rounded end once x passes
            // c0. At (0.325, 0.4375) in cell 5, x is 0.7 and y is 0.25, so e is sqrt(0.01 +
            // 0.0625), about 0.27.
            float e = x < c0 ? y : std::sqrt((x - c0) * (x - c0) + y * y);
            if (e > r) return 0.0f;
            // The dome and the fillet meet at e = c1, where both give the height c4, and the
            // fillet reaches 0 at e = r. With blend 0 the fillet has no width and the dome runs
            // down to the edge.
            if (e < c1) return std::sqrt(c1 * c1 - e * e) + c4;
            return c4 - std::sqrt(c4 * c4 - (r - e) * (r - e));
        };
    };
    // Four-sided pyramids whose ridges along the diagonals are rounded by the blend. M and m are
    // the larger and smaller distance from the cell's centre, doubled so that the edge lies at 1.
    auto knurl = [](float blend) {
        return [=](double u, double v) {
            float a = std::fabs(Wrap(static_cast<float>(u)) - 0.5f);
            float b = std::fabs(Wrap(static_cast<float>(v)) - 0.5f);
            float M = 2 * std::max(a, b), m = 2 * std::min(a, b);
            // Clamped so that the division by q below stays finite: a blend above 0.999 counts as
            // 0.999. Blend 0 gives q = 1, and as M is at least m the rounding branch is then not
            // entered.
            float q = blend < 0 ? 1 : (blend > 0.999f ? 0.001f : 1 - blend);
            float c1 = (1 / q - 1) * 0.70710678f, c2 = 1 - c1 * c1, X = M;
            // True near a diagonal. At (0.3, 0.29) M is 0.42 and m is 0.4, and 0.9 x 0.42 = 0.378
            // lies below m, so X comes from the rounding arc, about 0.424. At (0.3, 0.2) M is 0.6
            // and m is 0.4, and X stays 0.6.
            if (q * M < m) {
                float s = m + M;
                X = 0.70710678f * (c1 + 0.70710678f) *
                    (s - std::sqrt(s * s - 2 * c2 * (m * m + M * M))) / c2;
                X = std::min(X, 1.0f);
            }
            return 0.5f * (1 - X) * (1 - X);
        };
    };
    // A spherical bowl with a fillet at its rim. For depth 0.25, D is 0.25 and f is 0.025; the
    // bowl ends at c4, about 0.181, and the fillet at c6 = 0.2, both squared distances from the
    // centre.
    auto dimple = [](float depth) {
        return [=](double u, double v) {
            float R = 0.5f, D = std::min(R, std::fabs(depth)), f = (R - D) * 0.1f;
            float o = R + f, w = f + D, kx = R * w / o;
            float c4 = R * R - kx * kx, c6 = o * o - w * w, c5 = std::sqrt(c6);
            float dx = 0.5f - Mod(static_cast<float>(u), 1),
                  dy = 0.5f - Mod(static_cast<float>(v), 1);
            float e2 = dx * dx + dy * dy, h = 0;
            if (e2 <= c6) {
                float e = c5 - std::sqrt(e2);
                // At s = 0.6 e2 is 0.01 and the bowl applies, with height sqrt(0.24) - 0.25, about
                // 0.24. At s = 0.935 e2 is about 0.189, between c4 and c6, so the fillet applies,
                // with height about 0.003.
                h = e2 < c4 ? std::sqrt(R * R - e2) - D : f - std::sqrt(f * f - e * e);
            }
            return depth < 0 ? -h : h;
        };
    };
    // Three octaves at 5 x "amplitude" 0.1, times the sum once more for each
    // step of sharpness above 1.
    auto rough = [](int sharpness) {
        return [=](double u, double v) {
            float sum = 0;
            for (int i = 0; i < 3; i++)
                sum += std::fabs(0.5f - LwNoise2(std::ldexp(u, i), std::ldexp(v, i))) *
                       std::ldexp(1.0f, -i);
            float h = 0.5f * sum;
            // Sharpness 1 skips this loop and leaves 0.5 sum; sharpness 3 runs it twice and gives
            // 0.5 sum to the third power.
            for (int i = 1; i < sharpness; i++) h *= sum;
            return h;
        };
    };
    // The positions are chosen on ramps or curved parts, since a flat spot would give the upright
    // normal for nearly any formula. Where a unit appears more than once, the rows reach different
    // branches of it.
    const WrappedCase cases[] = {
        {"wrapped stripe",
         {},
         0.3f,
         0.79f,
         1,
         [](double u, double v) {
             // The factor -0 is the slope of the stripe at "angle" 0, so fx is 0. With t = 0.79 d
             // is 0.21, just inside the falling ramp from 0.2 to 0.3, and the height is about
             // 0.049.
             float fx = Wrap(-0.0f * static_cast<float>(u)), fy = Wrap(static_cast<float>(v));
             float d = fx > fy ? fx - fy : fx - fy + 1;
             return 0.1f * 0.5f * S(0, 0.1f, d) * (1 - S(0.2f, 0.3f, d));
         }},
        {"wrapped grid",
         {},
         0.1f,
         0.5f,
         1,
         [](double u, double v) {
             // At (0.1, 0.5) x is in the middle of the first ramp and y on the plateau, so m is
             // 0.5 and the height 0.475. The leading 0.5 is the same at all three points and drops
             // out of the differences.
             float x = Mod(static_cast<float>(u), 1), y = Mod(static_cast<float>(v), 1);
             float m = S(0.05f, 0.15f, x) * (1 - S(0.85f, 0.95f, x)) * S(0.05f, 0.15f, y) *
                       (1 - S(0.85f, 0.95f, y));
             return 0.5f + 0.1f * m * (0 - 0.5f);
         }},
        {"wrapped checker",
         {},
         0.48f,
         0.26f,
         1,
         [](double u, double v) {
             // At (0.48, 0.26) both halves agree and the nearest edge is the one in s, at tx =
             // 0.04. E gives 0.972, which "same" turns into 0.028, so the height is about 0.049.
             float fx = Wrap(static_cast<float>(u)), fy = Wrap(static_cast<float>(v));
             bool same = (fx > 0.5f) == (fy > 0.5f);
             auto edge = [](float f) {
                 float g = 2 * f;
                 if (g > 1) g -= 1;
                 return g > 0.5f ? 1 - g : g;
             };
             float tx = edge(fx), ty = edge(fy), w = 1;
             auto E = [](float x) { return S(-0.05f, 0.05f, x); };
             // Near a corner both ramps act. The product joins the one-edge cases without a jump:
             // at tx = 0.05 E(tx) is 1 and the line reduces to E(ty), while in the corner itself w
             // is 0.5.
             if (tx <= 0.05f && ty <= 0.05f)
                 w = (0.5f - E(ty)) * (1 - 2 * E(tx)) + 0.5f;
             else if (ty <= 0.05f)
                 w = E(ty);
             else if (tx <= 0.05f)
                 w = E(tx);
             if (same) w = 1 - w;
             return 0.1f * (0.5f + (0 - 0.5f) * w);
         }},
        {"wrapped polka",
         {},
         0.05f,
         0.5f,
         1,
         [](double u, double v) {
             float dx = 0.5f - Mod(static_cast<float>(u), 1),
                   dy = 0.5f - Mod(static_cast<float>(v), 1);
             // The limits are the squares of the radius 0.4 and of radius plus softness 0.5,
             // because the squared distance is compared. At s = 0.05 that distance is 0.2025, on
             // the ramp. The wrapped dots count as negative height, unlike the solid ones further
             // down.
             float c = S(0.16f, 0.25f, dx * dx + dy * dy);
             return -0.1f * (0 + 0.5f * c);
         }},
        {"wrapped brick",
         {},
         0.43f,
         0.625f,
         1,  // the second course: read at 0.93
         [](double u, double v) {
             float x = Mod(static_cast<float>(u), 1),
                   y = Mod(static_cast<float>(v), 1) * 0.5f / 0.5f;
             float y2 = 2 * y;
             // The second course is shifted by half a brick: s = 0.43 is read at 0.93, on the
             // joint's ramp from 0.925 to 0.975, while y2 is 0.25 and lies on the brick's plateau.
             if (y >= 0.5f) {
                 y2 = 2 * (y - 0.5f);
                 x = x > 0.5f ? x - 0.5f : x + 0.5f;
             }
             float M = (1 - S(0.85f, 0.95f, y2)) * (1 - S(0.925f, 0.975f, x)) *
                       S(0.05f, 0.15f, y2) * S(0.025f, 0.075f, x);
             return 0 + 0.1f * M * 0.2f;
         }},
        {"wrapped tread plate", {}, 0.1f, 0.05f, 4, tread(0.4f, 0.2f)},
        {"wrapped tread plate", {}, 0.325f, 0.4375f, 4, tread(0.4f, 0.2f)},  // cell 5
        {"wrapped tread plate", {{"blend", R, 0}}, 0.1f, 0.05f, 4, tread(0.4f, 0)},
        {"wrapped knurl", {}, 0.3f, 0.2f, 1, knurl(0.1f)},
        {"wrapped knurl", {}, 0.3f, 0.29f, 1, knurl(0.1f)},  // near a ridge
        {"wrapped knurl", {{"blend", R, 0}}, 0.3f, 0.29f, 1, knurl(0)},
        {"wrapped dimple", {}, 0.6f, 0.5f, 1, dimple(0.25f)},
        {"wrapped dimple", {}, 0.5f + 0.435f, 0.5f, 1, dimple(0.25f)},  // the fillet
        {"wrapped dimple", {{"centre depth", R, -0.25f}}, 0.6f, 0.45f, 1, dimple(-0.25f)},
        {"wrapped rough", {}, 0.3f, 0.7f, 5, rough(1)},
        {"wrapped rough", {{"sharpness", I, 3}}, 0.3f, 0.7f, 5, rough(3)},
    };
    for (const WrappedCase& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " at " + std::to_string(c.s));
        LiState* s = Shader(c.shader);
        for (const Value& v : c.params) Set(s, v);
        float expected[3];
        ExpectedST(expected, c.height, c.s, c.t, c.k);
        At(c.s, c.t);
        const float* n = Shade(s);
        EXPECT_VECTOR(n, expected[0], expected[1], expected[2], 2e-4f);
        // Guards the case itself. If a formula and a unit were both flat at the chosen point, the
        // comparison above would pass without testing anything.
        EXPECT_GT(std::fabs(expected[0]) + std::fabs(expected[1]), 0.01f) << "a slope";
    }
}

TEST_F(DisplacementTest, ReliefLimitsAndMirrors) {
    // "radius" 1.5 acts as 1; -1 is flat.
    LiState* wide = Shader("wrapped tread plate");
    LiState* one = Shader("wrapped tread plate");
    LiState* none = Shader("wrapped tread plate");
    // Both out-of-range radii must act as the nearest limit. At 0 no point lies below the bar's
    // edge, so the plate is flat.
    Set(wide, {"radius", R, 1.5f});
    Set(one, {"radius", R, 1.0f});
    Set(none, {"radius", R, -1.0f});
    // "centre depth" -0.25 mirrors 0.25: the slopes change sign.
    LiState* up = Shader("wrapped dimple");
    LiState* down = Shader("wrapped dimple");
    Set(down, {"centre depth", R, -0.25f});
    for (int i = 0; i < 40; i++) {
        SCOPED_TRACE(i);
        // The uneven steps take s to about 1.44 and t to about 2.38, which spreads the samples
        // over different cells and branches.
        float s = 0.037f * i, t = 0.061f * i;
        At(s, t);
        float a[3];
        // Copied out because the next At and Shade write over the sample this points into. The
        // tolerance of 0 below asks for the very same result, not a close one.
        std::memcpy(a, Shade(wide), sizeof a);
        At(s, t);
        EXPECT_VECTOR(Shade(one), a[0], a[1], a[2], 0);
        At(s, t);
        EXPECT_VECTOR(Shade(none), 0, 0, 1, 0);
        At(s, t);
        std::memcpy(a, Shade(up), sizeof a);
        At(s, t);
        // Changing the sign of the height reverses the slopes in x and y but leaves the upright
        // part.
        EXPECT_VECTOR(Shade(down), -a[0], -a[1], a[2], 1e-5f);
    }
    // The dimple's radius parameter is kept as its magnitude.
    Set(up, {"radius", R, -0.5f});
    At(0.6f, 0.5f);
    Shade(up);
    const char* name;
    int count;
    const char** names;
    int* types;
    void** values;
    LiGetDisplacementParameterTable(up, &name, &count, &names, &types, &values);
    // Entry 2 is "radius", after "scale" and "separation". The stored value itself has lost its
    // sign, not just a copy used while shading.
    EXPECT_EQ(*static_cast<float*>(values[2]), 0.5f);
}

// Like the wrapped case, but with a point in space; frequency scales that point to the coordinates
// the height formula takes.
struct SolidCase {
    const char* shader;
    std::vector<Value> params;
    float p[3];
    float frequency;
    std::function<float(const float*)> height;
};

TEST_F(DisplacementTest, SolidReliefsFollowTheirFormulas) {
    // Sums n octaves of folded noise, doubling the frequency and halving the weight each time, so
    // three octaves weigh 1, 0.5 and 0.25.
    auto octaves = [](const float* q, int n) {
        float p[3] = {q[0], q[1], q[2]}, w = 1, sum = 0;
        for (int i = 0; i < n; i++) {
            sum += std::fabs(0.5f - LwNoise3(p)) * w;
            for (float& c : p) c *= 2;
            w *= 0.5f;
        }
        return sum;
    };
    float knots[13];
    const float d = 0.8f;
    const float marble[13] = {0.2f,      0.2f,      0.5f * d, 0.3f * d,  0.2f * d,
                              0.1f * d,  0.06f * d, 0.1f * d, -0.2f * d, -0.5f * d,
                              -0.3f * d, 0.2f,      -0.1f * d};
    std::memcpy(knots, marble, sizeof knots);
    // Turns an offset turbulence value into a height through 13 knots. The spline is used for e
    // from 0 to 0.25, stretched by 4 to the range 0 to 1, so e = 0.1 is looked up at 0.4. Outside
    // that range a fixed knot stands in, and in both tables here knots 0 and 11 hold the same
    // value.
    auto marble_value = [](float e, const float* k) {
        if (e < 0) return k[0];
        if (4 * e > 1) return k[11];
        float v;
        LwSplineLookup(&v, 4 * e, 13, k);
        return v;
    };
    const float f[13] = {1.25f, 1.25f, 1,    1,    1,     1.25f, 1.25f,
                         0.75f, 0.75f, 0.5f, 0.5f, 1.25f, 0.5f};
    float blue[13];
    for (int k = 0; k < 13; k++) blue[k] = 0.2f * f[k];

    // Several formulas hold references to octaves, knots, blue and marble_value, which must
    // therefore outlive this list. The points added in the loop below are copied into their cases.
    std::vector<SolidCase> cases = {
        {"solid polka",
         {},
         {0.95f, 0.5f, 0.5f},
         1,
         [](const float* q) {
             float c2 = 0;
             for (int i = 0; i < 3; i++) c2 += (0.5f - Mod(q[i], 1)) * (0.5f - Mod(q[i], 1));
             return 0.1f * (0.5f * S(0.16f, 0.25f, c2));
         }},
        {"cubes",
         {},
         {0.52f, 0.3f, 0.7f},
         1,
         [](const float* q) {
             // At (0.52, 0.3, 0.7) the signs multiply to -1, and only the first coordinate is near
             // a face, at t = 0.04. So g is 0.972 and the height 0.1 x (0.5 - 0.486) = 0.0014.
             float g = 1;
             int sign = 1;
             for (int i = 0; i < 3; i++) {
                 float fi = Wrap(q[i]);
                 sign *= fi > 0.5f ? 1 : -1;
                 float t = 2 * fi;
                 if (t > 1) t -= 1;
                 if (t > 0.5f) t = 1 - t;
                 g *= t > 0.05f ? 1 : S(-0.05f, 0.05f, t);
             }
             float w = sign == -1 ? g : 1 - g;
             return 0.1f * (0.5f + (0 - 0.5f) * w);
         }},
        {"casting",
         {{"dented threshold", R, 1.5f}},
         {0.3f, 0.1f, 0.7f},
         5,
         [&](const float* q) {
             float h = 0.05f * octaves(q, 2);
             // The dents read the noise at a shifted place, so they do not follow the pattern of
             // the fine roughness under them.
             const float dent[3] = {q[0] + 100, q[1] + 200, q[2] + 300};
             float c = LwNoise3(dent);
             return c > 0 ? h + c * 0.5f : h;  // threshold 0, gain the amplitude
         }},
        {"rough",
         {{"sharpness", I, 2}},
         {0.3f, 0.1f, 0.7f},
         5,
         [&](const float* q) {
             float sum = octaves(q, 3);
             return 0.5f * sum * sum;
         }},
    };
    // The noise reliefs at a few points each.
    for (int i = 0; i < 6; i++) {
        // Six points spread over both signs of x and four levels of z, so that the noise formulas
        // are not judged by one lucky spot.
        const float p[3] = {i * 0.173f - 0.4f, i * 0.091f + 0.05f, 0.37f * (i % 4) + 0.02f};
        // The division by 0.75 is by half the weight of the two octaves, 0.5 x (1 + 0.5).
        cases.push_back({"solid clouds", {}, {p[0], p[1], p[2]}, 5, [&](const float* q) {
                             return 0.25f * 0.5f * (octaves(q, 2) * (1 / 0.75f));
                         }});
        cases.push_back(
            {"marble", {}, {p[0], p[1], p[2]}, 2, [&](const float* q) {
                 float v = marble_value(LwTurbulence3(q, 4) - 0.4f, knots);
                 const float g[3] = {q[0] * (2 / 0.03f), q[1] * (2 / 0.03f), q[2] * (2 / 0.03f)};
                 return 0.1f * v * (1 + (0.5f - LwNoise3(g)) * 0.5f);
             }});
        cases.push_back({"blue marble", {}, {p[0], p[1], p[2]}, 2, [&](const float* q) {
                             return 0.1f * marble_value(LwTurbulence3(q, 3) - 0.375f, blue);
                         }});
        cases.push_back({"simple wood", {}, {p[0], p[1], p[2]}, 1, [](const float* q) {
                             // Rings around the z axis, two to a unit of radius, moved in and out
                             // by noise. Within a ring the height rises until t = 0.8 and falls
                             // between 0.83 and 0.9.
                             float r2 = q[0] * q[0] + q[1] * q[1];
                             const float ten[3] = {10 * q[0], 10 * q[1], 10 * q[2]};
                             float t = Wrap(2 * std::sqrt(r2) + 0.5f * LwNoise3(ten));
                             return 0 + 0.1f * S(0, 0.8f, t) * (1 - S(0.83f, 0.9f, t)) * 0.2f;
                         }});
    }
    for (const SolidCase& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " at " + std::to_string(c.p[0]));
        LiState* s = Shader(c.shader);
        for (const Value& v : c.params) Set(s, v);
        // The unit is given the unscaled point and applies its frequency itself; the reference
        // needs the scaled one, and its steps of 0.01 are taken there.
        const float q[3] = {c.p[0] * c.frequency, c.p[1] * c.frequency, c.p[2] * c.frequency};
        float expected[3];
        ExpectedSolid(expected, c.height, q);
        AtPoint(c.p[0], c.p[1], c.p[2]);
        EXPECT_VECTOR(Shade(s), expected[0], expected[1], expected[2], 2e-4f);
    }
}

// ---- Flat reliefs, layers and image bumps ----

TEST_F(DisplacementTest, FlatReliefsLeaveTheNormal) {
    // Wrapped, under "z plane2", whatever the normal: inside a checker square.
    LiTextureSpace* plane = LiCreateTextureSpace("z plane2");
    spaces.push_back(plane);
    // The plane is evaluated by hand in this test, so its parameters have to be prepared here and
    // not by Shade, which deals with the displacement unit alone.
    LwPrepareShaderParameters(plane->component, plane->parameters);
    LiState* checker = Shader("wrapped checker");
    float tilted[3] = {0.6f, 0, 0.8f};
    At(0.25f, 0.25f, tilted);
    // Must follow At, which resets the texture frame, and come before Shade.
    plane->component->evaluate_full(plane->parameters);
    EXPECT_VECTOR(Shade(checker), 0.6f, 0, 0.8f, 1e-6f);
    // Solid, for any normal: inside a cube, away from its faces.
    LiState* cubes = Shader("cubes");
    // Includes normals along an axis and one pointing down, where a frame built around the normal
    // has to choose its directions differently or could degenerate.
    float normals[][3] = {{0, 0, 1}, {0.36f, 0.48f, 0.8f}, {0, 0, -1}, {1, 0, 0}};
    for (auto& n : normals) {
        AtPoint(0.25f, 0.25f, 0.25f, n);
        EXPECT_VECTOR(Shade(cubes), n[0], n[1], n[2], 1e-6f);
    }
    // A zero polka cell has no dots, wrapped or solid.
    for (const char* name : {"wrapped polka", "solid polka"}) {
        SCOPED_TRACE(name);
        LiState* s = Shader(name);
        Set(s, {"separation", R, 0});
        At(0.45f, 0.3f);
        EXPECT_VECTOR(Shade(s), 0, 0, 1, 0);
    }
    // At a pole of "uv2" the surface directions vanish: N stays, finite.
    for (int kind = 0; kind <= 20; kind++) {
        if (kind == 13) continue;
        SCOPED_TRACE(LibraryShaderName(3, kind));
        LiState* s = Shader(LibraryShaderName(3, kind));
        At(0.3f, 0.2f, tilted);
        Copy(gShadingSample.dPds, 0, 0, 0);
        Copy(gShadingSample.dPdt, 0, 0, 0);
        const float* n = Shade(s);
        // Just finiteness is asked for, since the solid units do not depend on the two directions
        // and may still bend the normal.
        for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(n[i]));
    }
}

TEST_F(DisplacementTest, LayersBlendTheirNormal) {
    LiState* plain = Shader("no bumps");
    LiState* stripe = Shader("wrapped stripe");
    // Switch off: the layers are not asked.
    At(0.3f, 0.5f);
    EXPECT_VECTOR(Shade(plain), 0, 0, 1, 0);
    EXPECT_EQ(h.displacement_layer_calls, 0);

    gLayersActive = 1;
    // The test harness hands this vector and the weight to the unit in place of real layers. With
    // weight 1 the vector must have no effect.
    Copy(h.layer_vector, 0.5f, 0, 0);
    h.layer_normal_weight = 1.0f;
    At(0.3f, 0.5f);
    EXPECT_VECTOR(Shade(plain), 0, 0, 1, 0);
    h.layer_normal_weight = 0.5f;
    At(0.3f, 0.5f);
    // The vector is added as it is, not scaled by the weight: (0, 0, 1) + (0.5, 0, 0), then made a
    // unit vector.
    float half[3] = {0.5f, 0, 1};
    Unit(half);
    EXPECT_VECTOR(Shade(plain), half[0], half[1], half[2], 1e-6f);
    // A bumped unit adds the layers' vector to its own normal.
    At(0.3f, 0.79f);
    float bumped[3];
    // The switch goes off to get the unit's own normal at this point, then on again to compare
    // with the sum.
    gLayersActive = 0;
    std::memcpy(bumped, Shade(stripe), sizeof bumped);
    gLayersActive = 1;
    At(0.3f, 0.79f);
    float sum[3] = {bumped[0] + 0.5f, bumped[1], bumped[2]};
    Unit(sum);
    EXPECT_VECTOR(Shade(stripe), sum[0], sum[1], sum[2], 1e-6f);

    // Covering layers: every unit but "no bumps" takes their direction alone.
    Copy(h.layer_vector, 0.6f, 0, 0.8f);
    // A weight this small counts as full cover. "no bumps" still adds the vector to its normal,
    // which gives (0.6, 0, 1.8) before scaling.
    h.layer_normal_weight = 0.00005f;
    At(0.3f, 0.5f);
    float mixed[3] = {0.6f, 0, 1.8f};
    Unit(mixed);
    EXPECT_VECTOR(Shade(plain), mixed[0], mixed[1], mixed[2], 1e-6f);
    for (int kind = 1; kind <= 20; kind++) {
        if (kind == 13) continue;
        SCOPED_TRACE(LibraryShaderName(3, kind));
        LiState* s = Shader(LibraryShaderName(3, kind));
        At(0.3f, 0.5f);
        // Each shading must ask the layers once. The tolerance of 0 above shows that the unit's
        // own relief leaves no trace.
        int calls = h.displacement_layer_calls;
        EXPECT_VECTOR(Shade(s), 0.6f, 0, 0.8f, 0);
        EXPECT_EQ(h.displacement_layer_calls, calls + 1);
    }
}

TEST_F(DisplacementTest, BumpMapsDifferenceNeighbouringTexels) {
    // A 4 x 4 grey image: value 16 x (column + 4 row).
    static unsigned char grey[16];
    for (int i = 0; i < 16; i++) grey[i] = static_cast<unsigned char>(16 * i);
    int32_t id = Texture(grey, 1, 4, 4);
    LiState* bump = Shader("wrapped bump map");
    SetInt(bump, "texture", id);
    Set(bump, {"width", I, 4});
    Set(bump, {"height", I, 4});
    // The expected lookup without filtering. At (0.3, -0.3) the column is 1 and t wraps to 0.7,
    // row 2, so the value is 144; the neighbours read are 160 and 80.
    auto texel = [](float s, float t) {
        int column = static_cast<int>(Wrap(s) * 4), row = static_cast<int>(Wrap(t) * 4);
        return grey[row * 4 + column] / 255.0f;
    };
    // At (0.3, -0.3): (s, t), (s + 1/4, t) and (s, t - 1/4), as if 0.01 apart.
    const float s = 0.3f, t = -0.3f;
    // With the default "amplitude" of 0.1 the height is 0.01 times the grey value, with 255
    // counting as 1.
    float h0 = 0.01f * texel(s, t);
    float hu = 0.01f * texel(s + 0.25f, t) - h0;
    float hv = 0.01f * texel(s, t - 0.25f) - h0;
    float expected[3] = {-0.01f * hu, 0.01f * hv, 0.0001f};
    Unit(expected);
    At(s, t);
    EXPECT_VECTOR(Shade(bump), expected[0], expected[1], expected[2], 1e-5f);
    // One lookup for each of the three heights. The next four checks make sure that s, t and the
    // surface directions are as before once the unit has finished.
    EXPECT_EQ(LwBumpMapCallCount(), 3);
    EXPECT_EQ(gShadingSample.s, s);
    EXPECT_EQ(gShadingSample.t, t);
    EXPECT_EQ(gShadingSample.dPds[0], 1.0f);
    EXPECT_EQ(gShadingSample.dPdt[1], -1.0f);
    // The fall from 144 to 80 must tilt the normal clearly, so that a bump which did nothing could
    // not pass.
    EXPECT_GT(std::fabs(expected[1]), 0.1f);

    // "scale" moves the repeat limits only; the image is read at s and t.
    Set(bump, {"scale", R, 0.5f});
    Set(bump, {"flags", I, 0});  // limited, clamped outside: still read
    At(s, t);
    EXPECT_VECTOR(Shade(bump), expected[0], expected[1], expected[2], 1e-5f);
    // Flat outside the limits with bit 8.
    Set(bump, {"flags", I, 8});
    At(s, t);  // 2 s = 0.6 inside [0, 1], 2 t = -0.6 inside [-1, 0]
    EXPECT_VECTOR(Shade(bump), expected[0], expected[1], expected[2], 1e-5f);
    At(0.7f, t);  // 1.4 lies beyond the one repeat
    EXPECT_VECTOR(Shade(bump), 0, 0, 1, 0);
    EXPECT_EQ(LwBumpMapCallCount(), 0);
    // Just left of the range: the first and third calls are flat and count
    // nothing, so the second one, the only lookup, reads the sample's own texel.
    Set(bump, {"scale", R, 1.0f});
    const float edge = -0.005f;
    At(edge, t);
    // The first and third heights are 0 and the second is 0.01 times the value in column 3, so
    // only the x slope is left.
    float left[3] = {-0.01f * 0.01f * texel(edge, t), 0, 0.0001f};
    Unit(left);
    EXPECT_VECTOR(Shade(bump), left[0], left[1], left[2], 1e-5f);
    EXPECT_EQ(LwBumpMapCallCount(), 1);
    // Makes the case meaningful: the sample's own texel and the one a quarter further on differ,
    // so reading the wrong one would show above.
    EXPECT_NE(texel(edge, t), texel(edge + 0.25f, t));

    // No image, an id naming nothing, or no size: flat.
    struct Flat {
        int32_t texture;
        int32_t width, height;
    };
    // The id after the one valid image has not been handed out in this test. The last two rows
    // keep the valid image and spoil one dimension.
    const Flat flat[] = {{0, 4, 4}, {id + 1, 4, 4}, {id, 0, 4}, {id, 4, -3}};
    // Back to the default flags, so that a flat result comes from the missing image and not from
    // the repeat limits.
    Set(bump, {"flags", I, 14});
    for (const Flat& f : flat) {
        SCOPED_TRACE(f.texture);
        SetInt(bump, "texture", f.texture);
        SetInt(bump, "width", f.width);
        SetInt(bump, "height", f.height);
        At(s, t);
        EXPECT_VECTOR(Shade(bump), 0, 0, 1, 0);
    }
}

// ---- Memory ----

TEST_F(DisplacementTest, UnitsWithoutDerivedBlocksAreFlat) {
    for (const char* name : {"wrapped stripe", "cubes", "rough", "wrapped bump map"}) {
        SCOPED_TRACE(name);
        // Built by hand and not with Shader, because the failure must be armed between creating
        // the state and setting its unit.
        LiState* state = LiCreateState();
        states.push_back(state);
        h.messages.clear();
        h.fail_after = 1;  // the block comes, its derived block does not
        LiSetDisplacementShader(state, name);
        // Switched off again before anything else allocates; the unit then has to shade without
        // its derived block and leave N exactly as it was.
        h.fail_after = -1;
        EXPECT_TRUE(h.HasMessage(7, 1, "Cannot allocate shader tables"));
        At(0.3f, 0.79f);
        EXPECT_VECTOR(Shade(state), 0, 0, 1, 0);
    }
}

TEST_F(DisplacementTest, TexturedBricksShareOneTable) {
    LiState* a = Shader("no bumps");
    LiState* b = Shader("no bumps");
    // The baseline holds one block for each "no bumps" unit, and each later change frees the block
    // of the unit it replaces.
    const long before = h.live_blocks;
    LiSetDisplacementShader(a, "wrapped textured brick");
    EXPECT_EQ(h.live_blocks, before + 2);  // block, derived block and table for one block
    LiSetDisplacementShader(b, "wrapped textured brick");
    // The second unit adds its block and derived block and frees one, which is one more; a second
    // table would make it two.
    EXPECT_EQ(h.live_blocks, before + 3);
    LiSetDisplacementShader(a, "no bumps");
    EXPECT_EQ(h.live_blocks, before + 2);  // the table stays with b
    LiSetDisplacementShader(b, "no bumps");
    // The table must go with its last user, otherwise one block would remain here.
    EXPECT_EQ(h.live_blocks, before);
}

TEST_F(DisplacementTest, ShadingAllocatesNothingAndStaysFinite) {
    static unsigned char grey[16];
    for (int i = 0; i < 16; i++) grey[i] = static_cast<unsigned char>(i * 13);
    std::vector<LiState*> all;
    for (int kind = 0; kind <= 20; kind++)
        if (kind != 13) all.push_back(Shader(LibraryShaderName(3, kind)));
    // Index 1 is the bump map. Indices match the kinds just below 13, as that kind is left out of
    // the list.
    SetInt(all[1], "texture", Texture(grey, 1, 4, 4));
    Set(all[1], {"width", I, 4});
    Set(all[1], {"height", I, 4});
    gLayersActive = 1;
    h.layer_normal_weight = 0.5f;
    At(0.3f, 0.7f);
    // One round before counting, so that whatever a first shading may set up is not charged to the
    // loop below.
    for (LiState* s : all) Shade(s);
    const long before = h.allocations;
    for (int i = 0; i < 50; i++)
        for (LiState* s : all) {
            AtPoint(i * 0.13f, 0.5f - i * 0.07f, 0.2f);
            // Set after AtPoint, which puts s and t back to 0.
            gShadingSample.s = i * 0.37f;
            gShadingSample.t = i * -0.11f;
            Shade(s);
        }
    EXPECT_EQ(h.allocations, before);
    gLayersActive = 0;

    // Each row holds s, t and then the three coordinates of P. The values exceed the range of
    // 32-bit integers, and 3e38 is so near the float limit of about 3.4e38 that multiplying it by
    // 2 overflows to infinity.
    const float far[][5] = {{1e12f, 1e12f, 1e12f, -1e12f, 3e11f},
                            {-3e9f, 7e10f, -2.5e9f, 4e9f, -1e10f},
                            {3e38f, -3e38f, 3e38f, 3e38f, -3e38f}};
    for (LiState* s : all) {
        SCOPED_TRACE(LwShaderComponentName(s->displacement_shader));
        for (const auto& f : far) {
            AtPoint(f[2], f[3], f[4]);
            gShadingSample.s = f[0];
            gShadingSample.t = f[1];
            const float* n = Shade(s);
            for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(n[i]));
        }
    }
}

// ---- Golden swatches: normal maps ----

TEST_F(DisplacementTest, WrappedReliefSwatches) {
    LiTextureSpace* plane = LiCreateTextureSpace("z plane2");
    spaces.push_back(plane);
    // Grey rises with the squared distance from the centre, which shows up as rings once bumped.
    // The largest value is 128 x 3 / 2 = 192, so the byte does not overflow.
    static unsigned char rings[16 * 16];
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            rings[y * 16 + x] =
                static_cast<unsigned char>(((x - 8) * (x - 8) + (y - 8) * (y - 8)) * 3 / 2);
    std::vector<Swatch> swatches;
    for (const char* name :
         {"wrapped stripe", "wrapped grid", "wrapped checker", "wrapped polka", "wrapped brick",
          "wrapped textured brick", "wrapped tread plate", "wrapped knurl", "wrapped dimple",
          "wrapped rough", "wrapped bump map"})
        swatches.push_back({Shader(name), plane, SwatchPlace::kFlat, SwatchShow::kNormal});
    // The indices follow the order of the names above; inserting a name would move these settings
    // to other units. The smaller scales and sizes are part of the stored images.
    Set(swatches[0].state, {"angle", R, 0.5f});
    Set(swatches[2].state, {"size", R, 0.5f});
    Set(swatches[3].state, {"scale", R, 0.5f});
    Set(swatches[5].state, {"scale", R, 0.5f});
    Set(swatches[7].state, {"scale", R, 0.5f});
    Set(swatches[8].state, {"scale", R, 0.5f});
    LiState* bump = swatches[10].state;
    SetInt(bump, "texture", Texture(rings, 1, 16, 16));
    Set(bump, {"width", I, 16});
    Set(bump, {"height", I, 16});
    Set(bump, {"amplitude", R, 2.0f});
    EXPECT_EQ(CheckSwatches("swatch_displacement_wrapped", swatches), "");
}

TEST_F(DisplacementTest, SolidReliefSwatches) {
    std::vector<Swatch> swatches;
    // The solid units read the point and not s and t, so they are shown on a hemisphere without a
    // texture space.
    for (const char* name : {"solid polka", "solid clouds", "cubes", "simple wood", "marble",
                             "blue marble", "rough", "casting"})
        swatches.push_back({Shader(name), nullptr, SwatchPlace::kHemisphere, SwatchShow::kNormal});
    Set(swatches[0].state, {"scale", R, 0.5f});
    Set(swatches[2].state, {"size", R, 0.5f});
    EXPECT_EQ(CheckSwatches("swatch_displacement_solid", swatches), "");
}

}  // namespace
