/*
 * Checks the library's transparency shaders against expected opacities and passed-through colours.
 * A test makes a state with a named shader, sets its parameters, fills the global gShadingSample
 * through At() or AtPoint(), and calls Shade(), which prepares the block, runs the stages and
 * returns "alpha"; "To" is then read from the same sample. The camera, viewing matrix, reflection
 * depth and layer switch are globals as well, so the fixture and the tests put them back. The
 * harness object h supplies the cone projections and decal layers and counts allocations and
 * calls. Swatch tests at the end compare whole rendered patches.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/noise.h"

namespace {

constexpr int R = kLiParamReal, I = kLiParamInteger, C = kLiParamColour, P = kLiParamPoint;

// One parameter with its expected or wanted value. Integers are kept as floats too, which is exact
// for the small numbers used here; a real uses v[0] alone and the rest is zero filled.
struct Value {
    const char* name;
    int type;
    float v[3];
};

class TransparencyTest : public KernelTest {
protected:
    // These three lists own what the helpers create, so tests do not delete states, handles or
    // textures themselves.
    std::vector<LiState*> states;
    std::vector<LiTexture*> textures;
    std::vector<int32_t> handles;

    void SetUp() override {
        KernelTest::SetUp();
        RegisterLibraryShaders();
        ResetView();
    }
    // States go first, because their parameters may still name a texture handle; then the handles,
    // and last the textures the handles refer to. The globals are restored before the base class
    // closes down.
    void TearDown() override {
        for (LiState* s : states) LiDeleteState(s);
        for (int32_t id : handles) LiFreeHandle(id);
        for (LiTexture* t : textures) LiDeleteImageTexture(t);
        gReflectionDepth = 0;
        ResetView();
        KernelTest::TearDown();
    }
    // A parallel camera, a square image and screen coordinates equal to world ones.
    static void ResetView() {
        // The eye lies on +z and looks along -z, which matches the viewing direction that At()
        // puts into the sample.
        const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        LiSetCamera(eye, target, up, 0, 4.0);
        LiSetImageSize(100, 100, 1.0, 1.0);
        HoldIdentityView();
    }
    // The environment brought up to date, then held with an identity viewing matrix
    // so that screen coordinates equal world ones.
    static void HoldIdentityView() {
        // The order matters: the update may write the viewing matrix, so the identity goes in
        // after it. Call this again after each change of camera or image size.
        LwUpdateEnvironment();
        gLwEnvironment.changed = 0;
        // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
        for (int i = 0; i < 16; i++) gViewingMatrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }

    // Makes a state that uses the named transparency shader and records it for TearDown(). The
    // name is read back from the chosen component, so a misspelt name fails here and not later as
    // a puzzling opacity.
    LiState* Shader(const char* name) {
        LiState* state = LiCreateState();
        LiSetTransparencyShader(state, name);
        EXPECT_STREQ(LwShaderComponentName(state->transparency_shader), name);
        states.push_back(state);
        return state;
    }
    static void Set(LiState* s, const Value& v) {
        if (v.type == I) {
            // The setter reads an integer parameter as int32_t, so handing it the float's bits
            // would store a wildly wrong number.
            int32_t n = static_cast<int32_t>(v.v[0]);
            EXPECT_EQ(LiSetTransparencyParameter(s, v.name, &n), 1) << v.name;
        } else {
            EXPECT_EQ(LiSetTransparencyParameter(s, v.name, v.v), 1) << v.name;
        }
    }
    static void Real(LiState* s, const char* name, float v) {
        Set(s, {name, R, {v}});
    }
    // Passes the integer directly instead of through a float, which could not hold large texture
    // handles exactly.
    static void Int(LiState* s, const char* name, int32_t v) {
        EXPECT_EQ(LiSetTransparencyParameter(s, name, &v), 1) << name;
    }
    // Serves colours as well as points, since Set() treats all types other than integers alike.
    static void Vector(LiState* s, const char* name, float x, float y, float z) {
        Set(s, {name, P, {x, y, z}});
    }
    // The sample at texture coordinates (s, t) and point p, seen along -z
    // onto a face with normal n.
    static void At(float s, float t, const float p[3] = nullptr, const float n[3] = nullptr) {
        // Writes straight into the global sample that Shade() reads. A null point means the origin
        // and a null normal means (0, 0, 1), facing the eye.
        LiShadingSample& sample = gShadingSample;
        sample.s = s;
        sample.t = t;
        const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1}, in[3] = {0, 0, -1};
        std::memcpy(sample.P, p ? p : zero, sizeof sample.P);
        // P and Pw get the same point, so units that read one or the other can be tested with the
        // same numbers.
        std::memcpy(sample.Pw, p ? p : zero, sizeof sample.Pw);
        std::memcpy(sample.N, n ? n : up, sizeof sample.N);
        // The direction is reset on each call, so a test that wants another ray must set unitI
        // after At() or AtPoint().
        std::memcpy(sample.unitI, in, sizeof sample.unitI);
        const float ds[3] = {1, 0, 0}, dt[3] = {0, -1, 0};
        std::memcpy(sample.dPds, ds, sizeof ds);
        std::memcpy(sample.dPdt, dt, sizeof dt);
    }
    static void AtPoint(float x, float y, float z) {
        const float p[3] = {x, y, z};
        At(0, 0, p);
    }
    // Shades the sample; "alpha" and "To" as the stages leave them.
    static float Shade(LiState* s) {
        // Preparation comes first because the units evaluate from prepared values. It is asked for
        // on each call but the work is done only while the block's prepared mark is 0.
        LwPrepareShaderParameters(s->transparency_shader, s->transparency_parameters);
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(s, 0, 0);
        LwShadeSample();
        // This is opacity, the complement of the "transp" parameters: "simple" with transp 0.25
        // returns 0.75.
        return gShadingSample.alpha;
    }
    // The block's prepared values are made afresh (a camera or frame change).
    static void Unprepare(LiState* s) {
        // Works on any unit's block because each begins with the common header. Needed when a test
        // changes something the block cannot notice, such as the projection the harness will
        // return.
        static_cast<LiParameterBlockHeader*>(s->transparency_parameters)->prepared = 0;
    }
    // Wraps RGB bytes, three per pixel and row by row, in a texture and returns the handle that a
    // "texture" parameter takes.
    int32_t Texture(const unsigned char* pixels, int width, int height) {
        LiTexture* texture = LiCreateImageTexture(pixels, 3, width, height, nullptr);
        EXPECT_NE(texture, nullptr);
        textures.push_back(texture);
        int32_t id = LiNewHandle(texture, width * height * 3);
        handles.push_back(id);
        return id;
    }
    // An 8 x 8 RGB texture: red 32 x column, green 32 x row, blue 200.
    int32_t EightByEight() {
        // The array is static, so it outlives the textures made from it, and each call writes the
        // same bytes. Column 7 of row 4, for example, is (224, 128, 200).
        static unsigned char pixels[8 * 8 * 3];
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                unsigned char* p = pixels + (y * 8 + x) * 3;
                p[0] = static_cast<unsigned char>(32 * x);
                p[1] = static_cast<unsigned char>(32 * y);
                p[2] = 200;
            }
        return Texture(pixels, 8, 8);
    }
};

// Checks three components and adds the index of the failing one to the message. The pointer
// expression is evaluated once, and as a macro it reports the line of the caller.
#define EXPECT_VECTOR(actual, x, y, z, tolerance)  \
    do {                                           \
        const float* v_ = (actual);                \
        EXPECT_NEAR(v_[0], (x), (tolerance)) << 0; \
        EXPECT_NEAR(v_[1], (y), (tolerance)) << 1; \
        EXPECT_NEAR(v_[2], (z), (tolerance)) << 2; \
    } while (0)

// Copies the names a list function hands out into strings, so that two lists can be compared by
// content and not by pointer.
std::vector<std::string> Names(void (*list)(int*, char***)) {
    int count = 0;
    char** names = nullptr;
    list(&count, &names);
    return std::vector<std::string>(names, names + count);
}

// ---- Registration and the stored format ----

TEST_F(TransparencyTest, EveryUnitRegistersUnderItsName) {
    std::vector<std::string> expected;
    for (int kind = -1; kind <= 18; kind++) expected.push_back(LibraryShaderName(2, kind));
    // The library is expected to list its names in sorted order, while the kinds are numbered in
    // another one.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(LiGetTransparencyShaderNames), expected);
    EXPECT_EQ(expected.size(), 20u);
    EXPECT_STREQ(LibraryShaderName(2, -1), "cone flare");
    // The first kinds on either side of the range -1 to 18 have no shader.
    EXPECT_EQ(LiGetLibraryShader(2, -2), nullptr);
    EXPECT_EQ(LiGetLibraryShader(2, 19), nullptr);
    for (int kind = -1; kind <= 18; kind++) {
        SCOPED_TRACE(kind);
        LiShaderComponent* c =
            LwFindShaderComponent(&gLwTransparencyShaders.list, LibraryShaderName(2, kind));
        ASSERT_NE(c, nullptr);
        // Registering a unit again returns 0 and leaves its functions in the gCurrentShader
        // globals, where they can be compared with the component found by name. Full and preview
        // quality must share one evaluate function.
        EXPECT_EQ(RegisterLibraryShader(2, kind), 0);
        EXPECT_EQ(gCurrentShaderEvaluate, c->evaluate_full);
        EXPECT_EQ(gCurrentShaderEvaluate, c->evaluate_preview);
        EXPECT_EQ(gCurrentShaderPrepare, c->prepare);
        // Kinds 0 and 6 alone have nothing to prepare.
        EXPECT_EQ(gCurrentShaderPrepare == nullptr, kind == 0 || kind == 6);
    }
    // Neither the repeated registrations nor the lookups outside the range may report a message.
    EXPECT_TRUE(h.messages.empty());
}

// What a freshly made unit must show: its parameters in stored order with their defaults, and the
// sample fields it asks for.
struct UnitTable {
    const char* shader;
    std::vector<Value> entries;
    std::vector<const char*> requirements;
};

// Entries are compared by position, so a parameter that is renamed, moved, retyped or given
// another default fails here. Anything that relies on the stored layout would be hit by the same
// change.
TEST_F(TransparencyTest, ParameterTablesAndRequirementsAreTheStoredFormat) {
    // Shared lists of sample fields. The cone flare is the one unit below that does not ask for
    // "To".
    const std::vector<const char*> wrapped = {"To", "s", "t", "alpha"};
    const std::vector<const char*> solid = {"To", "P", "s", "alpha"};
    const std::vector<const char*> view = {"To", "N", "unitI", "alpha"};
    const std::vector<Value> polka = {{"scale", R, {1}},
                                      {"separation", R, {1}},
                                      {"radius", R, {0.4f}},
                                      {"edge softness", R, {0.1f}},
                                      {"background transp", R, {1}},
                                      {"spot transp", R, {0}}};
    const std::vector<Value> brick = {{"scale", R, {1}},
                                      {"brick width", R, {0.9f}},
                                      {"brick height", R, {0.4f}},
                                      {"mortar size", R, {0.1f}}};
    // Takes the first list by value, so the shared brick entries stay as they are for the next
    // unit.
    auto with = [](std::vector<Value> a, const std::vector<Value>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Value> checker = {
        {"size", R, {1}}, {"odd transp", R, {1}}, {"even transp", R, {0}}};
    const UnitTable tables[] = {
        {"no trans", {}, {"To", "alpha"}},
        {"plain2", {{"colour", C, {0.5f, 0.5f, 0.5f}}}, {"To", "alpha"}},
        {"simple", {{"transp", R, {0.5f}}}, {"To", "alpha"}},
        {"edge density",
         {{"center transp", R, {0.9f}}, {"edge transp", R, {0.5f}}, {"falloff", I, {2}}},
         view},
        {"radial flare", {{"intensity", R, {0.5f}}, {"falloff", I, {2}}}, view},
        {"cone flare",
         {{"intensity", R, {0.5f}},
          {"origin", P, {0, 0, 0}},
          {"coi", P, {0, 0, 1}},
          {"outer radius", R, {1}},
          {"inner radius", R, {0.5f}},
          {"falloff", I, {2}}},
         {"Pw", "unitI", "alpha"}},
        {"wrapped image",
         {{"texture", I, {0}},
          {"flags", I, {14}},
          {"repeat s", I, {1}},
          {"repeat t", I, {1}},
          {"colour", C, {1, 1, 1}},
          {"scale", R, {1}}},
         {"To", "N", "s", "t", "dPds", "dPdt", "alpha"}},
        {"wrapped grid",
         {{"scale", R, {1}},
          {"width", R, {0.8f}},
          {"height", R, {0.8f}},
          {"grid size", R, {0.2f}},
          {"grid transp", R, {0}},
          {"background transp", R, {1}}},
         wrapped},
        {"wrapped brick", with(brick, {{"brick transp", R, {0}}, {"mortar transp", R, {1}}}),
         wrapped},
        {"wrapped textured brick",
         with(brick, {{"brick transp 1", R, {0.25f}},
                      {"brick transp 2", R, {0}},
                      {"mortar transp", R, {1}},
                      {"rough scale", R, {1}},
                      {"rough amplitude", R, {1}}}),
         wrapped},
        {"wrapped polka", polka, wrapped},
        {"wrapped checker", checker, wrapped},
        {"wrapped stripe",
         {{"size", R, {1}},
          {"width", R, {0.2f}},
          {"background transp", R, {1}},
          {"stripe transp", R, {0}},
          {"fuzz", R, {0.1f}},
          {"angle", R, {0}}},
         wrapped},
        {"eroded", {{"scale", R, {1}}, {"coverage", R, {0.5f}}, {"fuzz", R, {0.1f}}}, solid},
        {"blue marble",
         {{"scale", R, {1}}, {"detail", I, {3}}, {"transp1", R, {1}}, {"transp2", R, {0}}},
         solid},
        {"marble",
         {{"scale", R, {1}},
          {"detail", I, {4}},
          {"ground transp", R, {1}},
          {"vein transp", R, {0}},
          {"vein contrast", R, {1}},
          {"grain", R, {1}},
          {"grain scale", R, {1}}},
         solid},
        {"simple wood",
         {{"scale", R, {1}},
          {"light wood transp", R, {0}},
          {"dark wood transp", R, {1}},
          {"noise", R, {0.5f}}},
         {"To", "Pw", "s", "alpha"}},
        {"cubes", checker, solid},
        {"solid clouds",
         {{"scale", R, {1}},
          {"background transp", R, {0}},
          {"clouds transp", R, {1}},
          {"detail", I, {2}}},
         solid},
        {"solid polka", polka, solid},
    };
    // As many tables as there are registered kinds, so a newly added unit must be described here
    // too.
    EXPECT_EQ(std::size(tables), 20u);
    for (const UnitTable& unit : tables) {
        SCOPED_TRACE(unit.shader);
        LiState* state = Shader(unit.shader);
        const char* component_name = nullptr;
        int count = -1;
        const char** names = nullptr;
        int* types = nullptr;
        void** values = nullptr;
        // Hands back parallel arrays: name i, type i and a pointer to value i, to be read as an
        // int32_t or as one or three floats according to the type.
        LiGetTransparencyParameterTable(state, &component_name, &count, &names, &types, &values);
        ASSERT_STREQ(component_name, unit.shader);
        ASSERT_EQ(count, static_cast<int>(unit.entries.size()));
        for (int i = 0; i < count; i++) {
            const Value& e = unit.entries[i];
            EXPECT_STREQ(names[i], e.name) << i;
            EXPECT_EQ(types[i], e.type) << e.name;
            if (e.type == I) {
                EXPECT_EQ(*static_cast<int32_t*>(values[i]), static_cast<int32_t>(e.v[0]));
            } else {
                // Defaults are compared exactly, since both sides come from the same float
                // constants and no arithmetic is involved.
                for (int c = 0; c < (e.type == R ? 1 : 3); c++)
                    EXPECT_EQ(static_cast<float*>(values[i])[c], e.v[c]) << e.name << c;
            }
        }
        LiShaderRequirements expected;
        LwSetShaderRequirements(&expected, static_cast<int>(unit.requirements.size()),
                                unit.requirements.data());
        // The whole structure is compared, so a field requested needlessly fails just as a missing
        // one does.
        EXPECT_EQ(
            std::memcmp(&expected, &state->transparency_shader->requirements, sizeof expected), 0);
    }
    // The units without parameters ignore every set-value call.
    LiState* none = Shader("no trans");
    auto* header = static_cast<LiParameterBlockHeader*>(none->transparency_parameters);
    // The mark is set by hand to see that the ignored call leaves it alone; a cleared mark would
    // ask for a new preparation.
    header->prepared = 1;
    float v = 1;
    EXPECT_EQ(none->transparency_shader->set_parameter(header, 0, &v), 0);
    EXPECT_EQ(header->prepared, 1);
}

// ---- Values from the formulas ----

struct Case {
    // One sample and its expected result. Params holds just the departures from the defaults, and
    // alpha is the opacity after the stages.
    const char* what;
    const char* shader;
    std::vector<Value> params;
    float s, t;
    float p[3];
    float n[3];  // the normal, (0, 0, 1) when all zero
    float alpha;
    float to[3];
};

// Edge density with cosine 0.6: transparency 0.5 + (0.9 - 0.5) x 0.6^2 = 0.644, so opacity 0.356.
// The radial flare at the same normal raises 0.2 to the falloff: 0.2^2 x 0.5 = 0.02, and with
// falloff 3 it is 0.2^3 x 0.5 = 0.004. An edge transparency of -2 would give opacity 3 and is held
// at 1.
TEST_F(TransparencyTest, UnitsFollowTheirFormulas) {
    // In the brick cases a width of 0.6 and mortar of 0.4 repeat after 1.0, and a course is 0.4 +
    // 0.4 = 0.8 high. So t 1.2 lies 0.4 into the second course, which is shifted by half a repeat:
    // s 0.2 is read at 0.7 and gives 1, as 0.7 does in the first course, instead of 0.5.
    const Case cases[] = {
        {"no trans", "no trans", {}, 0, 0, {}, {}, 1, {0, 0, 0}},
        {"plain2 passes the complement",
         "plain2",
         {{"colour", C, {1, 0, 0}}},
         0,
         0,
         {},
         {},
         1,
         {0, 1, 1}},
        {"simple", "simple", {{"transp", R, {0.25f}}}, 0, 0, {}, {}, 0.75f, {0, 0, 0}},
        {"edge density face-on", "edge density", {}, 0, 0, {}, {}, 0.1f, {0, 0, 0}},
        {"edge density at the silhouette", "edge density", {}, 0, 0, {}, {1, 0, 0}, 0.5f, {}},
        {"edge density between", "edge density", {}, 0, 0, {}, {0.8f, 0, 0.6f}, 0.356f, {}},
        {"edge density falloff 0", "edge density", {{"falloff", I, {0}}}, 0, 0, {}, {}, 0.5f, {}},
        {"edge density out of range", "edge density", {}, 0, 0, {}, {0, 0, 1.5f}, 0.1f, {}},
        {"edge density clamped",
         "edge density",
         {{"edge transp", R, {-2}}},
         0,
         0,
         {},
         {1, 0, 0},
         1,
         {}},
        {"radial flare face-on", "radial flare", {}, 0, 0, {}, {}, 0.5f, {}},
        {"radial flare between", "radial flare", {}, 0, 0, {}, {0.8f, 0, 0.6f}, 0.02f, {}},
        {"radial flare falloff -3 as 3",
         "radial flare",
         {{"falloff", I, {-3}}},
         0,
         0,
         {},
         {0.8f, 0, 0.6f},
         0.004f,
         {}},
        {"radial flare back side", "radial flare", {}, 0, 0, {}, {0, 0, -1}, 0, {}},
        {"radial flare beyond face-on",
         "radial flare",
         {{"intensity", R, {0.7f}}},
         0,
         0,
         {},
         {0, 0, 1.5f},
         0.7f,
         {}},
        {"checker odd", "wrapped checker", {}, 0.25f, 0.25f, {}, {}, 0, {}},
        {"checker even", "wrapped checker", {}, 0.75f, 0.25f, {}, {}, 1, {}},
        {"stripe background", "wrapped stripe", {}, 0.3f, 0, {}, {}, 0, {}},
        {"stripe", "wrapped stripe", {}, 0.3f, 0.85f, {}, {}, 1, {}},
        {"grid cell", "wrapped grid", {}, 0.5f, 0.5f, {}, {}, 0, {}},
        {"grid line", "wrapped grid", {}, 0, 0.5f, {}, {}, 1, {}},
        {"polka spot", "wrapped polka", {}, 0.5f, 0.5f, {}, {}, 1, {}},
        {"polka background", "wrapped polka", {}, 0, 0, {}, {}, 0, {}},
        {"polka cell 0", "wrapped polka", {{"separation", R, {0}}}, 0.5f, 0.5f, {}, {}, 0, {}},
        {"polka scale 0", "wrapped polka", {{"scale", R, {0}}}, 0.5f, 0.5f, {}, {}, 0, {}},
        {"brick edge, first course",
         "wrapped brick",
         {{"brick width", R, {0.6f}}, {"mortar size", R, {0.4f}}},
         0.2f,
         0.4f,
         {},
         {},
         0.5f,
         {}},
        {"second course: u 0.2 read at 0.7",
         "wrapped brick",
         {{"brick width", R, {0.6f}}, {"mortar size", R, {0.4f}}},
         0.2f,
         1.2f,
         {},
         {},
         1,
         {}},
        {"0.7 in the first course",
         "wrapped brick",
         {{"brick width", R, {0.6f}}, {"mortar size", R, {0.4f}}},
         0.7f,
         0.4f,
         {},
         {},
         1,
         {}},
        {"cubes even", "cubes", {}, 0, 0, {0.25f, 0.25f, 0.25f}, {}, 1, {}},
        {"cubes odd", "cubes", {}, 0, 0, {0.75f, 0.75f, 0.75f}, {}, 0, {}},
        {"solid spot", "solid polka", {}, 0, 0, {0.5f, 0.5f, 0.5f}, {}, 1, {}},
        {"between balls", "solid polka", {}, 0, 0, {0, 0, 0}, {}, 0, {}},
        {"solid cell 0",
         "solid polka",
         {{"separation", R, {0}}},
         0,
         0,
         {0.5f, 0.5f, 0.5f},
         {},
         0,
         {}},
        {"wood on the axis", "simple wood", {{"noise", R, {0}}}, 0, 0, {0, 0, 0.3f}, {}, 0, {}},
        {"wood ring", "simple wood", {{"noise", R, {0}}}, 0, 0, {0.425f, 0, 0}, {}, 0.83673f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, so parameters set for one case cannot leak into the next.
        LiState* s = Shader(c.shader);
        for (const Value& v : c.params) Set(s, v);
        // A case that leaves the normal out has zeros there, which stand for the default normal.
        bool no_normal = c.n[0] == 0 && c.n[1] == 0 && c.n[2] == 0;
        At(c.s, c.t, c.p, no_normal ? nullptr : c.n);
        EXPECT_NEAR(Shade(s), c.alpha, 2e-5f);
        EXPECT_VECTOR(gShadingSample.To, c.to[0], c.to[1], c.to[2], 1e-6f);
    }
}

// The expected values are rebuilt from the same noise functions the units use. The test therefore
// checks scales, octaves, thresholds and clamping, and not the noise itself.
TEST_F(TransparencyTest, NoiseUnitsFollowTheirFormulas) {
    LiState* clouds = Shader("solid clouds");
    LiState* one_octave = Shader("solid clouds");
    // A detail of 0 is raised to one octave, and 20 below is cut to ten.
    Int(one_octave, "detail", 0);
    LiState* ten_octaves = Shader("solid clouds");
    Int(ten_octaves, "detail", 20);
    LiState* eroded = Shader("eroded");
    LiState* hard = Shader("eroded");
    // With no fuzz the smooth step turns into a hard threshold.
    Real(hard, "fuzz", 0);
    LiState* marble = Shader("marble");
    LiState* blue = Shader("blue marble");
    Real(blue, "transp1", 0);

    auto sum = [](const float p[3], float frequency, int octaves) {
        float q[3] = {p[0] * frequency, p[1] * frequency, p[2] * frequency};
        // The first weight makes all weights add up to 2. With two octaves it is 1 / (1 - 1/4) =
        // 4/3, followed by 2/3. As a term is at most 0.5 for noise between 0 and 1, the total
        // stays within 0 to 1.
        float w = static_cast<float>(1.0 / (1.0 - std::ldexp(1.0, -octaves))), total = 0;
        for (int o = 0; o < octaves; o++) {
            total += std::fabs(0.5f - LwNoise3(q)) * w;
            for (float& c : q) c *= 2.0f;
            w *= 0.5f;
        }
        return total;
    };
    float knots[13];
    const float c = 0.8f;
    // Knots 0, 1 and 11 are a constant 1; the others are scaled by c. The constant ones do not
    // depend on the transparency parameters, which the blue marble check at the end relies on.
    const float vein[13] = {1,         1,         0.5f * c, 0.3f * c,  0.2f * c,
                            0.1f * c,  0.06f * c, 0.1f * c, -0.2f * c, -0.5f * c,
                            -0.3f * c, 1,         -0.1f * c};
    std::memcpy(knots, vein, sizeof knots);
    float highest_blue = 0.0f;
    int opaque = 0, clear = 0;
    for (int i = 0; i < 400; i++) {
        SCOPED_TRACE(i);
        // The points run through negative and positive x, from -20 to about 49, with z taking
        // seven levels, so the noise is sampled in many cells.
        const float p[3] = {i * 0.173f - 20.0f, i * 0.091f, 0.37f * (i % 7)};
        AtPoint(p[0], p[1], p[2]);
        // With a background of 0 and clouds of 1 the sum is itself the transparency.
        EXPECT_NEAR(Shade(clouds), 1.0f - sum(p, 5, 2), 1e-5f);
        EXPECT_NEAR(Shade(one_octave), 1.0f - sum(p, 5, 1), 1e-5f);
        EXPECT_NEAR(Shade(ten_octaves), 1.0f - sum(p, 5, 10), 1e-5f);

        const float ten[3] = {10 * p[0], 10 * p[1], 10 * p[2]};
        float n = LwNoise3(ten);
        // Coverage 0.5 and fuzz 0.1 put the step between 0.45 and 0.55.
        EXPECT_NEAR(Shade(eroded), LwSmoothStep(0.45, 0.55, n), 1e-5f);
        float a = Shade(hard);
        // The comparison is strict: noise of exactly 0.5 counts as clear.
        EXPECT_EQ(a, n > 0.5f ? 1.0f : 0.0f);
        (a == 1.0f ? opaque : clear)++;

        const float m[3] = {2 * p[0], 2 * p[1], 2 * p[2]};
        // Turbulence less 0.4, times 4, is the place on the spline: an e of 0.1 is looked up at
        // 0.4. Below 0 the first knot holds and above 1 knot 11, both of them 1.
        float e = LwTurbulence3(m, 4) - 0.4f;
        float tau = e < 0 ? knots[0] : (4 * e > 1 ? knots[11] : 0.0f);
        if (e >= 0 && 4 * e <= 1) {
            ASSERT_EQ(LwSplineLookup(&tau, 4 * e, 13, knots), 1);
        }
        const float g[3] = {m[0] * (2 / 0.03f), m[1] * (2 / 0.03f), m[2] * (2 / 0.03f)};
        // The grain multiplies the transparency by 1.25 where its noise is 0 and by 0.75 where it
        // is 1, so the result can leave 0 to 1 and is clamped next.
        tau *= (0.5f - LwNoise3(g)) * 0.5f + 1.0f;
        float expected = tau <= 0 ? 1.0f : (tau >= 1 ? 0.0f : 1.0f - tau);
        EXPECT_NEAR(Shade(marble), expected, 1e-5f);

        highest_blue = std::max(highest_blue, 1.0f - Shade(blue));
    }
    // Both sides of the hard threshold must have turned up, otherwise the exact comparison above
    // would have tested one branch only.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
    // Both transparencies 0 still pass through the constant knots.
    EXPECT_GT(highest_blue, 0.95f);
}

// Covers the image unit without an image, inside and outside the image, as a source of opacity and
// as a black mask. "To" is the complement of the colour found.
TEST_F(TransparencyTest, WrappedImageMasks) {
    int32_t ramp = EightByEight();
    // Two rows of two pixels: black and white, then pure red and a dark colour that is not quite
    // black.
    static const unsigned char kFour[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 10, 20, 30};
    int32_t four = Texture(kFour, 2, 2);
    LiState* image = Shader("wrapped image");
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    Vector(image, "colour", colour[0], colour[1], colour[2]);

    // Without an image the flags do nothing.
    for (int32_t none : {0, ramp + 1})
        for (int32_t flags : {14, 16, 8, 32, 255}) {
            SCOPED_TRACE(flags);
            // Both 0 and a number one past a real handle must count as no image, which leaves the
            // sample opaque with nothing passed through.
            Int(image, "texture", none);
            Int(image, "flags", flags);
            At(1.5f, -0.5f);
            EXPECT_EQ(Shade(image), 1.0f);
            EXPECT_VECTOR(gShadingSample.To, 0, 0, 0, 0);
        }

    // Expected result for one texture, set of flags and place; "to" is given before the stages
    // scale it.
    struct ImageCase {
        const char* what;
        int32_t texture;
        int32_t flags;
        float s, t;
        float alpha;
        float to[3];
    };
    const float k = 1.0f / 255.0f;
    // At (1.5, -0.5) the clamped lookup lands in column 7, red 7 x 32 = 224, and row 4, green 128.
    // With flag 16 the mean of the three channels is the opacity: (64 + 64 + 200) / 255 / 3 =
    // 0.429 inside, and (0.2 + 0.4 + 0.6) / 3 = 0.4 from the colour outside.
    const ImageCase cases[] = {
        {"outside shows the colour", ramp, 8, 1.5f, -0.5f, 1, {0.8f, 0.6f, 0.4f}},
        {"clamped to the right edge",
         ramp,
         0,
         1.5f,
         -0.5f,
         1,
         {1 - 224 * k, 1 - 128 * k, 1 - 200 * k}},
        {"inside, filtered", ramp, 14, 0.25f, -0.75f, 1, {1 - 64 * k, 1 - 64 * k, 1 - 200 * k}},
        {"opacity from the image", ramp, 16, 0.25f, -0.75f, (64 + 64 + 200) * k / 3, {0, 0, 0}},
        {"opacity outside", ramp, 8 | 16, 1.5f, -0.5f, 0.4f, {0, 0, 0}},
        {"black under the mask", four, 32 | 14, 0.25f, 0.25f, 1, {1, 1, 1}},
        {"dark is not black", four, 32 | 14, 0.75f, 0.75f, 1, {0, 0, 0}},
        {"white under the mask", four, 32 | 14, 0.75f, 0.25f, 1, {0, 0, 0}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Int(image, "texture", c.texture);
        Int(image, "flags", c.flags);
        At(c.s, c.t);
        EXPECT_NEAR(Shade(image), c.alpha, 1e-6f);
        // The stages scale "To" by a partial opacity.
        float scale = c.alpha < 1 ? c.alpha : 1;
        EXPECT_VECTOR(gShadingSample.To, c.to[0] * scale, c.to[1] * scale, c.to[2] * scale, 1e-6f);
        // Whatever the unit does to look up the image, the coordinates and their derivatives must
        // come out of shading as they went in.
        EXPECT_EQ(gShadingSample.s, c.s);
        EXPECT_EQ(gShadingSample.t, c.t);
        EXPECT_EQ(gShadingSample.dPds[0], 1.0f);
        EXPECT_EQ(gShadingSample.dPdt[1], -1.0f);
    }
}

// The table is built for the first user, shared by later ones and freed with the last. Live block
// counts show this, since switching between two units otherwise swaps one parameter block for
// another.
TEST_F(TransparencyTest, TexturedBricksShareOneTable) {
    LiState* a = Shader("no trans");
    LiState* b = Shader("no trans");
    const long before = h.live_blocks;
    LiSetTransparencyShader(a, "wrapped textured brick");
    EXPECT_EQ(h.live_blocks, before + 1);  // the block and the table for the no-trans block
    // The second user swaps block for block and finds the table already there, so the count stands
    // still.
    LiSetTransparencyShader(b, "wrapped textured brick");
    EXPECT_EQ(h.live_blocks, before + 1);
    LiSetTransparencyShader(a, "no trans");
    EXPECT_EQ(h.live_blocks, before + 1);  // the table stays with b
    Real(b, "rough amplitude", 0);
    At(2.5f, 0.1f);
    float alpha = Shade(b);
    EXPECT_GE(alpha, -0.5f);
    EXPECT_LE(alpha, 1.5f);
    // The mortar has transparency 1, hence opacity 0; s 0 falls in the joint between two bricks.
    At(0, 0.1f);  // mortar
    EXPECT_EQ(Shade(b), 0.0f);
    // With its last user gone the table is freed, and the count is back where it started.
    LiSetTransparencyShader(b, "no trans");
    EXPECT_EQ(h.live_blocks, before);
}

TEST_F(TransparencyTest, MarblesWithoutKnotTablesAreClear) {
    for (const char* name : {"marble", "blue marble"}) {
        SCOPED_TRACE(name);
        // Not made with Shader(), because the allocation failure has to be switched on between
        // creating the state and choosing its unit.
        LiState* state = LiCreateState();
        states.push_back(state);
        h.fail_after = 1;  // the block comes, its knots do not
        LiSetTransparencyShader(state, name);
        // Failures are switched off again before anything else allocates.
        h.fail_after = -1;
        EXPECT_TRUE(h.HasMessage(7, 1, "Cannot allocate shader tables"));
        AtPoint(0.3f, 0.2f, 0.1f);
        // Without knots the unit must fall back to full transparency and not read a missing table.
        EXPECT_EQ(Shade(state), 0.0f);
    }
}

// ---- Decal layers ----

TEST_F(TransparencyTest, LayersBlendLastButNotIntoTheConeFlare) {
    // Alone, this state has opacity 0.75. A layer of opacity 0.5 covers half of the remaining
    // 0.25, giving 0.75 + 0.5 x 0.25 = 0.875.
    LiState* simple = Shader("simple");
    Real(simple, "transp", 0.25f);
    LiState* plain = Shader("plain2");
    // Black passes everything, so "To" starts at (1, 1, 1) and the layer's effect on red stands
    // out.
    Vector(plain, "colour", 0, 0, 0);
    h.decal_alpha = 0.5f;
    h.decal_to[0] = 0.5f;
    At(0.3f, 0.3f);

    // Switch off: the layers are not asked.
    EXPECT_EQ(Shade(simple), 0.75f);
    EXPECT_EQ(h.transparency_layer_calls, 0);

    gLayersActive = 1;
    EXPECT_NEAR(Shade(simple), 0.875f, 1e-6f);
    EXPECT_EQ(Shade(plain), 1.0f);
    EXPECT_VECTOR(gShadingSample.To, 0.5f, 1, 1, 0);
    EXPECT_EQ(h.transparency_layer_calls, 2);

    // Every unit asks once per sample; the cone flare never does.
    for (int kind = -1; kind <= 18; kind++) {
        SCOPED_TRACE(LibraryShaderName(2, kind));
        LiState* s = Shader(LibraryShaderName(2, kind));
        // The harness counter keeps running over the whole test, so the difference is taken for
        // each unit.
        int before = h.transparency_layer_calls;
        AtPoint(0.3f, 0.4f, 0.5f);
        Shade(s);
        EXPECT_EQ(h.transparency_layer_calls - before, kind == -1 ? 0 : 1);
    }
    // The switch is a global and is put back so that later shading runs without layers.
    gLayersActive = 0;
}

// ---- Cone flare ----

class ConeFlareTest : public TransparencyTest {
protected:
    // A flare along +x from the origin to x = 4, with the default intensity 0.5 and falloff 2. The
    // state belongs to the fixture's list, which deletes it.
    LiState* cone = nullptr;
    void SetUp() override {
        TransparencyTest::SetUp();
        cone = Shader("cone flare");
        Vector(cone, "origin", 0, 0, 0);
        Vector(cone, "coi", 4, 0, 0);
    }
    // Shades the point (x, y, 0). With the identity view its x is the distance along the axis, and
    // x and y are also its place in the image.
    float Along(float x, float y = 0) {
        AtPoint(x, y, 0);
        return Shade(cone);
    }
    // A silhouette found: axis angle phi, half-angles inner and outer.
    void Projection(float phi, float inner, float outer, float apex_x = 0, float apex_y = 0) {
        // The harness structure takes the outer angle before the inner one, the reverse of the
        // arguments here. The projection is read during preparation, so the block must be prepared
        // again to see it.
        h.cone_projection = {1, outer, inner, phi, apex_x, apex_y};
        Unprepare(cone);
    }
};

TEST_F(ConeFlareTest, FadesAlongTheAxis) {
    // No silhouette: only the fade from "intensity" at the origin to 0 at the end.
    EXPECT_EQ(Along(0), 0.5f);
    EXPECT_EQ(h.cone_projection_calls, 1);
    EXPECT_EQ(Along(-1), 0.5f);
    // Half way along, the remaining fraction is 1 - 2/4 = 0.5, so the opacity is 0.5^2 x 0.5 =
    // 0.125. Without a silhouette the offset in y makes no difference.
    EXPECT_NEAR(Along(2, 1), 0.125f, 1e-6f);  // base 1 - 0.5^2 x 0.5
    EXPECT_EQ(Along(4), 0.0f);
    EXPECT_EQ(Along(5), 0.0f);
    EXPECT_EQ(h.cone_projection_calls, 1);  // once per prepare
    EXPECT_VECTOR(gShadingSample.To, 0, 0, 0, 0);

    // Behind the eye: invisible.
    h.cone_projection.result = -1;
    Unprepare(cone);
    EXPECT_EQ(Along(2), 0.0f);

    // An end at the origin has no axis: invisible, and nothing is projected.
    Vector(cone, "coi", 0, 0, 0);
    int calls = h.cone_projection_calls;
    EXPECT_EQ(Along(0), 0.0f);
    // A sample behind the origin normally keeps the full intensity, so 0 here shows that the
    // missing axis overrides that rule.
    EXPECT_EQ(Along(-1), 0.0f);
    EXPECT_EQ(h.cone_projection_calls, calls);
}

// The opacity of the flare for a sample a along the axis (L 4, falloff 2,
// intensity 0.5) seen at image angle theta.
float Flare(float a, float theta, float phi, float inner, float outer) {
    const float pi = 3.1415927f;
    // A transparency: 1 less the intensity faded along the axis, so a = 2 gives 0.875.
    float base = 1.0f - (1.0f - a / 4.0f) * (1.0f - a / 4.0f) * 0.5f;
    float delta = theta - phi;
    // When the two angles lie on opposite sides of the half turn, a full turn is added: 3.0 and
    // -3.0 give -6 + 6.283 = 0.283.
    if (theta > pi / 2 && phi < -pi / 2) delta = phi - theta + 2 * pi;
    if (theta < -pi / 2 && phi > pi / 2) delta = theta - phi + 2 * pi;
    float off = std::fabs(delta), tau = base;
    // From the inner to the outer angle a cosine ramp lifts the transparency from base to 1. The
    // ramp divides by the difference of the two angles, so they must differ for a sample beyond
    // the inner one.
    if (off > inner)
        tau = base + (1.0f - (0.5f * std::cos(pi * (off - inner) / (outer - inner)) + 0.5f)) *
                         (1.0f - base);
    return 1.0f - tau;
}

TEST_F(ConeFlareTest, RampsAcrossTheSilhouette) {
    // An angle of 0.4 lies midway between 0.2 and 0.6, where the ramp leaves half of 0.125, that
    // is 0.0625.
    const float t4 = std::tan(0.4f);
    Projection(0, 0.2f, 0.6f);
    EXPECT_NEAR(Along(2, 2 * std::tan(0.1f)), Flare(2, 0.1f, 0, 0.2f, 0.6f), 1e-5f);
    EXPECT_NEAR(Along(2, 2 * std::tan(0.1f)), 0.125f, 1e-6f);  // inside the inner angle
    EXPECT_NEAR(Along(2, 2 * t4), 0.0625f, 1e-5f);             // half way up the ramp
    EXPECT_NEAR(Along(2, -2 * t4), 0.0625f, 1e-5f);
    EXPECT_NEAR(Along(2, 2 * std::tan(0.6f)), 0, 1e-5f);  // the outer angle
    // Beyond the outer angle the ramp is not held.
    EXPECT_NEAR(Along(2, 2 * std::tan(0.7f)), Flare(2, 0.7f, 0, 0.2f, 0.6f), 1e-5f);
    EXPECT_GT(Along(2, 2 * std::tan(0.7f)), 0.01f);

    // Equal silhouette angles skip the ramp.
    Projection(0, 0.3f, 0.3f);
    // The sample lies beyond 0.3 yet keeps the full axial opacity, and no division by a zero width
    // takes place.
    EXPECT_NEAR(Along(2, 2 * std::tan(0.5f)), 0.125f, 1e-6f);

    // The image aspect (height / width) scales y.
    LiSetImageSize(200, 100, 1, 1);
    HoldIdentityView();
    Projection(0, 0.2f, 0.6f);
    // The aspect is 100 / 200 = 0.5, so y is doubled to arrive at the same image angle of 0.4.
    EXPECT_NEAR(Along(2, 4 * t4), 0.0625f, 1e-5f);
    // A perspective camera divides by w: (2, 0.5) is seen at (1, 0.25).
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    LiSetCamera(eye, target, up, 1, 60);
    LiSetImageSize(100, 100, 1, 1);
    HoldIdentityView();
    // Makes w equal to 2 for these points. It has to follow HoldIdentityView(), which writes 1
    // here.
    gViewingMatrix[15] = 2.0;
    Projection(0, 0.2f, 0.6f, 0.5f, 0);
    EXPECT_NEAR(Along(2, 0.5f), Flare(2, std::atan2(0.25f, 0.5f), 0, 0.2f, 0.6f), 1e-5f);
    EXPECT_LT(Along(2, 0.5f), 0.1f);  // undivided it would lie at 18 degrees, inside

    // A sample straight above or below the apex lies at +-90 degrees.
    const float half_pi = 1.5707964f;
    gViewingMatrix[15] = 1.0;
    Projection(half_pi, 0.2f, 0.6f, 2, 0);
    EXPECT_NEAR(Along(2.00001f, 1), Flare(2.00001f, half_pi, half_pi, 0.2f, 0.6f), 1e-5f);
    EXPECT_NEAR(Along(2.00001f, 1), 0.125f, 1e-5f);
    EXPECT_NEAR(Along(2.00001f, -1), Flare(2.00001f, -half_pi, half_pi, 0.2f, 0.6f), 1e-5f);
}

TEST_F(ConeFlareTest, AnglesMeetAcrossTheTurn) {
    // phi near -pi and a sample near +pi are 0.283 apart, not 6.
    Projection(-3.0f, 0.2f, 0.4f, 2, 0);
    // The sample sits at distance 1 from the apex at (2, 0), in the direction of angle 3.0.
    float a = 2 + std::cos(3.0f);
    float expected = Flare(a, 3.0f, -3.0f, 0.2f, 0.4f);
    EXPECT_NEAR(Along(a, std::sin(3.0f)), expected, 1e-4f);
    // Guards the comparison: an expected value near 0 would match an invisible flare as well.
    EXPECT_GT(expected, 0.01f);
    Projection(3.0f, 0.2f, 0.4f, 2, 0);
    EXPECT_NEAR(Along(a, -std::sin(3.0f)), Flare(a, -3.0f, 3.0f, 0.2f, 0.4f), 1e-4f);
}

// The harness moves the end point to x = 2 during the projection. The axis must have been measured
// before that, because with a length of 2 the sample at x = 2 would lie at the end and have
// opacity 0.
TEST_F(ConeFlareTest, PrepareKeepsItsAxisWhenTheEndMoves) {
    h.cone_move_end = 1;
    h.cone_moved_end[0] = 2;
    Projection(0, 0.2f, 0.6f);
    EXPECT_NEAR(Along(2, 0), 0.125f, 1e-6f);  // still measured against L = 4
    const char* name;
    int count;
    const char** names;
    int* types;
    void** values;
    LiGetTransparencyParameterTable(cone, &name, &count, &names, &types, &values);
    // Index 2 is the third entry of the unit's table, after "intensity" and "origin".
    EXPECT_EQ(static_cast<float*>(values[2])[0], 2.0f);  // "coi" was moved
}

// For a reflected ray the silhouette depends on the ray's direction, so it is projected during
// shading and kept until a ray with another direction comes. The projection for camera rays must
// survive this.
TEST_F(ConeFlareTest, ReflectionRaysProjectOncePerDirection) {
    const float base = 1.0f - 0.25f * 0.5f;
    Projection(0, 0.2f, 0.6f);
    // Along the ray the image is y and -x of the world.
    h.cone_ray_projection = {1, 0.6f, 0.2f, 0, 0, 0};
    double swap[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(h.cone_ray_matrix, swap, sizeof swap);
    gReflectionDepth = 1;
    AtPoint(0, 2, 0);
    // The axis now runs along y, still with length 4.
    Vector(cone, "coi", 0, 4, 0);
    LwPrepareShaderParameters(cone->transparency_shader, cone->transparency_parameters);
    const float ray[3] = {0.6f, 0, -0.8f};
    auto along_ray = [&](float x, float y) {
        AtPoint(x, y, 0);
        // Must follow AtPoint(), which sets the direction back to (0, 0, -1).
        std::memcpy(gShadingSample.unitI, ray, sizeof ray);
        return Shade(cone);
    };
    EXPECT_NEAR(along_ray(0, 2), 1 - base, 1e-6f);
    // The matrix takes this point to (2, 2 x tan 0.4) in the image, an angle of 0.4 and so the
    // middle of the ramp.
    EXPECT_NEAR(along_ray(-2 * std::tan(0.4f), 2), 1 - (base + 0.5f * (1 - base)), 1e-5f);
    // Two samples with the same direction cost a single projection.
    EXPECT_EQ(h.cone_ray_calls, 1);
    EXPECT_VECTOR(h.cone_last_ray, 0.6f, 0, -0.8f, 0);
    EXPECT_VECTOR(h.cone_last_axis, 0, 1, 0, 1e-6f);
    // The cosine of the cone's half-angle, from length 4 and outer radius 1: 4 / sqrt(16 + 1).
    EXPECT_NEAR(h.cone_last_cos, 4 / std::sqrt(17.0f), 1e-6f);
    EXPECT_VECTOR(h.cone_last_across1, 1, 0, 0, 1e-6f);  // A x (A + z) for A = y
    EXPECT_VECTOR(h.cone_last_across2, 0, 0, -1, 1e-6f);
    // A ray from another direction asks again.
    AtPoint(0, 2, 0);
    gShadingSample.unitI[0] = 0.5f;
    Shade(cone);
    EXPECT_EQ(h.cone_ray_calls, 2);
    // The primary projection is back for camera rays.
    gReflectionDepth = 0;
    // With the identity view this point is also seen at angle 0.4, and its y of 2 is again half
    // way along the axis.
    EXPECT_NEAR(Along(2 / std::tan(0.4f), 2), 1 - (base + 0.5f * (1 - base)), 1e-5f);
    // A ray inside the cone has no silhouette.
    gReflectionDepth = 1;
    h.cone_ray_projection.result = 0;
    AtPoint(-2 * std::tan(0.4f), 2, 0);
    // Another direction is needed, or the kept result would be used and the changed harness answer
    // would not be asked for.
    gShadingSample.unitI[0] = 0.2f;
    EXPECT_NEAR(Shade(cone), 1 - base, 1e-6f);
    EXPECT_EQ(h.cone_ray_calls, 3);
}

// ---- Robustness ----

TEST_F(TransparencyTest, ShadingAllocatesNothingAndStaysFinite) {
    std::vector<LiState*> all;
    for (int kind = -1; kind <= 18; kind++) all.push_back(Shader(LibraryShaderName(2, kind)));
    // The list begins with kind -1, so element 3 is kind 2, the wrapped image.
    Int(all[3], "texture", EightByEight());
    h.cone_projection = {1, 0.6f, 0.2f, 0.3f, 0, 0};
    h.cone_ray_projection = {1, 0.6f, 0.2f, 0.3f, 0, 0};
    gLayersActive = 1;
    At(0.3f, 0.7f);
    // A first pass lets each unit do its preparation before the allocations are counted.
    for (LiState* s : all) Shade(s);
    const long before = h.allocations;
    for (int i = 0; i < 50; i++) {
        // Odd rounds shade as reflection rays and even ones as camera rays, so both projection
        // paths of the cone flare are covered.
        gReflectionDepth = static_cast<int16_t>(i & 1);
        const float p[3] = {i * 0.13f, 0.5f, 0.2f};
        At(i * 0.37f, i * -0.11f, p);
        for (LiState* s : all) Shade(s);
    }
    EXPECT_EQ(h.allocations, before);
    gReflectionDepth = 0;
    gLayersActive = 0;

    // Each row holds s, t and then the point. The last row is close to the largest float, so
    // scaling it by a mere factor of 2 already overflows to infinity inside a unit.
    const float far[][5] = {{1e12f, 1e12f, 1e12f, -1e12f, 3e11f},
                            {-3e9f, 7e10f, -2.5e9f, 4e9f, -1e10f},
                            {3e38f, -3e38f, 3e38f, 3e38f, -3e38f}};
    for (size_t k = 0; k < all.size(); k++) {
        SCOPED_TRACE(LibraryShaderName(2, static_cast<int>(k) - 1));
        for (const auto& f : far) {
            const float p[3] = {f[2], f[3], f[4]};
            At(f[0], f[1], p);
            EXPECT_TRUE(std::isfinite(Shade(all[k])));
            for (float c : gShadingSample.To) EXPECT_TRUE(std::isfinite(c));
        }
    }
}

// ---- Golden swatches: each transparency over a grey checker ----

class TransparencySwatchTest : public TransparencyTest {
protected:
    // The states to draw, in the order they were added; the fixture's own list still owns them.
    std::vector<Swatch> swatches;
    // Gives each swatch the same warm surface colour, so differences between patches come from the
    // transparency alone. The state is returned so that the caller can still change parameters,
    // which must be done before CheckSwatches().
    LiState* Add(const char* name, SwatchPlace place) {
        LiState* s = Shader(name);
        LiSetColourShader(s, "plain2");
        const float warm[3] = {1.0f, 0.85f, 0.4f};
        LiSetColourParameter(s, "colour", warm);
        swatches.push_back({s, nullptr, place, SwatchShow::kOverChecker});
        return s;
    }
};

TEST_F(TransparencySwatchTest, ViewDependentSwatches) {
    Vector(Add("plain2", SwatchPlace::kFlat), "colour", 0.2f, 0.6f, 1.0f);
    Real(Add("simple", SwatchPlace::kFlat), "transp", 0.6f);
    Add("edge density", SwatchPlace::kHemisphere);
    LiState* radial = Add("radial flare", SwatchPlace::kHemisphere);
    Real(radial, "intensity", 0.9f);
    LiState* cone = Add("cone flare", SwatchPlace::kFlat);
    Vector(cone, "origin", 1, -2, 0);
    Vector(cone, "coi", 1, 0, 0);
    Real(cone, "intensity", 1.0f);
    Int(cone, "falloff", 1);
    // The apex is the flare's origin (1, -2), and the angle of a quarter turn points straight up,
    // like the axis to (1, 0).
    h.cone_projection = {1, 1.6f, 0.3f, 1.5707964f, 1, -2};
    EXPECT_EQ(CheckSwatches("swatch_transparency_view", swatches), "");
}

TEST_F(TransparencySwatchTest, WrappedPatternSwatches) {
    LiState* image = Add("wrapped image", SwatchPlace::kFlat);
    Int(image, "texture", EightByEight());
    // Flag 16 turns the image into opacity, as the mask test shows.
    Int(image, "flags", 14 | 16);
    Add("wrapped grid", SwatchPlace::kFlat);
    Add("wrapped brick", SwatchPlace::kFlat);
    Real(Add("wrapped textured brick", SwatchPlace::kFlat), "scale", 0.5f);
    Real(Add("wrapped polka", SwatchPlace::kFlat), "scale", 0.5f);
    Real(Add("wrapped checker", SwatchPlace::kFlat), "size", 0.5f);
    Real(Add("wrapped stripe", SwatchPlace::kFlat), "angle", 0.5f);
    EXPECT_EQ(CheckSwatches("swatch_transparency_wrapped", swatches), "");
}

TEST_F(TransparencySwatchTest, SolidPatternSwatches) {
    for (const char* name :
         {"eroded", "blue marble", "marble", "simple wood", "cubes", "solid clouds", "solid polka"})
        Add(name, SwatchPlace::kHemisphere);
    // Positions follow the list above: 4 is "cubes" and 6 is "solid polka". A change to that list
    // must be carried over here.
    Real(swatches[4].state, "size", 0.5f);
    Real(swatches[6].state, "scale", 0.5f);
    EXPECT_EQ(CheckSwatches("swatch_transparency_solid", swatches), "");
}

}  // namespace
