// The library's backgrounds and foregrounds, and the registration and
// parameter tables of every background, foreground and reflectance unit.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"
#include "kernel/shaders/unit.h"

namespace {

// Checks the shader library's backgrounds and foregrounds by calling them as a renderer would and
// comparing colours with formulas worked out by hand. The fixture registers the library, makes
// instances, sets their parameters by name, and then Cb or Faded fills the global shading sample,
// prepares the instance and evaluates it. Setting a parameter makes the next prepare derive its
// values afresh, and several tests read those derived words straight from the parameter block.
// Image size, fog, reflection and elevation are global state shared by the instances, so a test
// sets them before evaluating. Other tests compare the registered names and parameter tables of
// reflectance units too.
std::vector<std::string> Names(void (*list)(int*, char***)) {
    int count = 0;
    char** names = nullptr;
    list(&count, &names);
    return std::vector<std::string>(names, names + count);
}

// The expression is evaluated once into c_, because it is often a call to Cb or Faded that runs a
// shader. A tolerance of 0 asks for equal values.
#define EXPECT_COLOUR(actual, r, g, b, tolerance)        \
    do {                                                 \
        const float* c_ = (actual);                      \
        EXPECT_NEAR(c_[0], (r), (tolerance)) << "red";   \
        EXPECT_NEAR(c_[1], (g), (tolerance)) << "green"; \
        EXPECT_NEAR(c_[2], (b), (tolerance)) << "blue";  \
    } while (0)

class SceneShaderTest : public KernelTest {
protected:
    // Instances and handles made through the helpers are noted here and released in TearDown, so
    // test bodies do not delete them.
    std::vector<LiShaderInstance*> backgrounds, foregrounds;
    std::vector<int32_t> handles;

    void SetUp() override {
        KernelTest::SetUp();
        RegisterLibraryShaders();
        // A square image gives pattern cells scale 1 both ways and offset 0, so cases can be
        // worked out without the correction for oblong images.
        LiSetImageSize(100, 100, 1.0, 1.0);
    }
    void TearDown() override {
        for (LiShaderInstance* b : backgrounds) LiDeleteBackground(b);
        for (LiShaderInstance* f : foregrounds) LiDeleteForeground(f);
        // The handles are freed after the backgrounds that may name them as textures have been
        // deleted.
        for (int32_t id : handles) LiFreeHandle(id);
        // The image size is global, so the size a test chose is replaced before the next one runs.
        LiSetImageSize(768, 576, 1.0, 1.0);
        KernelTest::TearDown();
    }

    LiShaderInstance* Background(const char* name) {
        LiShaderInstance* b = LiCreateBackground(name);
        EXPECT_NE(b, nullptr) << name;
        backgrounds.push_back(b);
        return b;
    }
    LiShaderInstance* Foreground(const char* name) {
        LiShaderInstance* f = LiCreateForeground(name);
        EXPECT_NE(f, nullptr) << name;
        foregrounds.push_back(f);
        return f;
    }
    static void Set(LiShaderInstance* i, const char* name, const void* value) {
        // The value travels as an untyped pointer, so callers must pick Real, Int or Colour to fit
        // the parameter's stored type. A result other than 1, as for a misspelt name, fails the
        // test.
        EXPECT_EQ(LwSetShaderParameter(i->component, i->parameters, name, value), 1) << name;
    }
    static void Real(LiShaderInstance* i, const char* name, float v) {
        Set(i, name, &v);
    }
    static void Int(LiShaderInstance* i, const char* name, int32_t v) {
        Set(i, name, &v);
    }
    static void Colour(LiShaderInstance* i, const char* name, float r, float g, float b) {
        const float v[3] = {r, g, b};
        Set(i, name, v);
    }
    // The word `offset` words past the start of parameter `index`: derived
    // values follow the parameters in the block.
    static void* Word(LiShaderInstance* i, int index, int offset) {
        int count;
        const char** names;
        int* types;
        void** values;
        // Derived words are current only after a prepare, so this comes before the block is read.
        // Because the set routine marks the block as unprepared, a test can set a value and read
        // its derived words at once.
        LwPrepareShaderParameters(i->component, i->parameters);
        i->component->parameter_table(i->parameters, &count, &names, &types, &values);
        // Offsets count 4-byte words. After a real or an integer the next word is at offset 1,
        // after a colour at offset 3, and offset 0 reads the parameter itself, which prepare may
        // have changed.
        return static_cast<float*>(values[index]) + offset;
    }
    static float DerivedReal(LiShaderInstance* i, int index, int offset) {
        return *static_cast<float*>(Word(i, index, offset));
    }
    // A background as the renderer calls it, at image position (xi, yi).
    static const float* Cb(LiShaderInstance* b, float xi, float yi, int xp = 0, int yp = 0) {
        // The result points into the global sample, and the next call overwrites it. Copy the
        // colour first when two evaluations are to be compared.
        LiShadingSample& s = gShadingSample;
        s.xi = xi;
        s.yi = yi;
        s.xp = xp;
        s.yp = yp;
        LwPrepareShaderParameters(b->component, b->parameters);
        b->component->evaluate_full(b->parameters);
        return s.Cb;
    }
    // A foreground applied to colour `co` at `distance` from the eye.
    static const float* Faded(LiShaderInstance* f, float distance, float r, float g, float b) {
        LiShadingSample& s = gShadingSample;
        LwSet3(s.E, 1, 2, 3);
        // The point lies straight below the eye along z, so the distance between E and Pw is
        // exactly the argument: for 10, E is (1, 2, 3) and Pw is (1, 2, -7).
        LwSet3(s.Pw, 1, 2, 3 - distance);
        LwSet3(s.Co, r, g, b);
        LwPrepareShaderParameters(f->component, f->parameters);
        f->component->evaluate_full(f->parameters);
        // The foreground rewrites Co in place, so this is the faded colour and lasts until the
        // sample is next filled.
        return s.Co;
    }
    // A w x h picture whose red byte is the column and green byte the row.
    int32_t Picture(int w, int h, std::vector<uint8_t>* pixels, long bytes = -1) {
        // The handle is made on this vector's own buffer, so the vector must keep its size and
        // outlive the evaluations that read the picture.
        pixels->resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t* p = &(*pixels)[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                // A constant blue lets a test tell that a pixel really came from the picture,
                // whichever column and row it was.
                p[2] = 200;
            }
        int32_t id =
            LiNewHandle(pixels->data(), bytes < 0 ? static_cast<long>(pixels->size()) : bytes);
        handles.push_back(id);
        return id;
    }
};

// ---- Registration and the stored parameter tables ----

TEST_F(SceneShaderTest, EveryUnitRegistersUnderItsName) {
    // The expected names are in alphabetical order, so a unit that registers twice, is missing or
    // is out of order shows up in the comparison.
    EXPECT_EQ(Names(LiGetReflectanceShaderNames),
              (std::vector<std::string>{"chrome 2D", "conductor", "constant2", "dielectric",
                                        "environment", "glass", "matte2", "metal2", "mirror",
                                        "plastic2"}));
    EXPECT_EQ(Names(LiGetForegroundShaderNames),
              (std::vector<std::string>{"depth cue", "fog", "no fore"}));
    EXPECT_EQ(Names(LiGetBackgroundShaderNames),
              (std::vector<std::string>{"alpha", "blue marble", "brick", "checker", "clouds",
                                        "graduated", "grid", "horizon", "image", "marble", "plain2",
                                        "polka", "stripe", "textured brick"}));
    // No messages means that registration raised no complaint, not even for a repeated name.
    EXPECT_TRUE(h.messages.empty());

    // The second background set names the same units: the kernel keeps the
    // first registration, and the routines are published all the same.
    for (int kind = 0; kind < 13; kind++) {
        SCOPED_TRACE(kind);
        ASSERT_STREQ(LibraryShaderName(7, kind), LibraryShaderName(5, kind));
        LiShaderComponent* c = LwFindBackgroundComponent(LibraryShaderName(5, kind));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(LiGetLibraryShader(7, kind), LiGetLibraryShader(5, kind));
        // The return value 0 reports that nothing new was registered. The component found by name
        // must still be the same object c afterwards.
        EXPECT_EQ(RegisterLibraryShader(7, kind), 0);
        EXPECT_EQ(LwFindBackgroundComponent(LibraryShaderName(5, kind)), c);
        // Even a refused registration leaves the unit's routines in these globals, and they match
        // those of the component registered first.
        EXPECT_EQ(gCurrentShaderEvaluate, c->evaluate_full);
        EXPECT_EQ(gCurrentShaderPrepare, c->prepare);
    }
    EXPECT_TRUE(h.messages.empty());
    // Pairs without a unit register nothing.
    EXPECT_EQ(LiGetLibraryShader(5, 13), nullptr);
    // The kinds of type 5 have a gap at 13 while 14 is a unit, so loops over backgrounds list the
    // kinds instead of counting. The later checks try one past the last kind of types 1 and 4, and
    // a negative kind.
    EXPECT_NE(LiGetLibraryShader(5, 14), nullptr);
    EXPECT_EQ(LiGetLibraryShader(7, 13), nullptr);
    EXPECT_EQ(LiGetLibraryShader(7, 14), nullptr);
    EXPECT_EQ(LiGetLibraryShader(1, 10), nullptr);
    EXPECT_EQ(LiGetLibraryShader(4, 3), nullptr);
    EXPECT_EQ(LiGetLibraryShader(4, -1), nullptr);
}

// One expected row of a parameter table. The value is held as floats for each type; integers and
// switches are converted back when compared, and reals use just value[0].
struct Entry {
    const char* name;
    int type;
    float value[3];
};
constexpr int R = kLiParamReal, I = kLiParamInteger, C = kLiParamColour, S = kLiParamSwitch;
// What one unit must publish: its defaults in table order, the sample fields it asks for, and
// whether it has a prepare routine at all.
struct UnitTable {
    int type;  // 1 reflectance, 4 foreground, 5 background
    const char* shader;
    std::vector<Entry> entries;
    std::vector<const char*> requirements;
    bool prepares;
};

const std::vector<UnitTable>& UnitTables() {
    // These shared lists are declared before `tables` because its initialiser copies them. All are
    // built once, at the first call, and live until the program ends.
    static const std::vector<const char*> pattern = {"Cb", "xi", "yi"};
    static const std::vector<const char*> traced = {"Co", "Pw",    "Ng",      "N",
                                                    "To", "unitI", "reverse", "ray_trace"};
    static const std::vector<Entry> brick = {{"scale", R, {0.1f}},
                                             {"brick width", R, {0.9f}},
                                             {"brick height", R, {0.4f}},
                                             {"mortar size", R, {0.1f}}};
    // The fading foregrounds end alike.
    static const std::vector<Entry> fade = {
        {"from_eye", S, {0}}, {"hither", R, {0}}, {"yon", R, {0}}, {"mix", R, {0.5f}}};
    // Joins two runs of entries, keeping their order, which matters because tables are compared by
    // index. For fog the 3 entries of its own come before the 4 of `fade`, so "mix" has index 6;
    // for the depth cue it is 5 + 4 and index 8. The foreground tests count on those indices.
    auto with = [](std::vector<Entry> a, const std::vector<Entry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    static const std::vector<UnitTable> tables = {
        {1, "constant2", {}, {"Co", "To"}, false},
        {1,
         "matte2",
         {{"ambient factor", R, {1}}, {"diffuse factor", R, {1}}},
         {"Co", "To"},
         false},
        {1,
         "metal2",
         {{"ambient factor", R, {1}}, {"specular factor", R, {1}}, {"roughness", R, {0.25f}}},
         {"Co", "To"},
         true},
        {1,
         "plastic2",
         {{"ambient factor", R, {1}},
          {"diffuse factor", R, {0.75f}},
          {"specular factor", R, {0.5f}},
          {"roughness", R, {0.1f}},
          {"specular colour", C, {1, 1, 1}}},
         {"Co", "To"},
         true},
        {1,
         "chrome 2D",
         {{"ambient factor", R, {1}},
          {"diffuse factor", R, {0.5f}},
          {"specular factor", R, {0.5f}},
          {"chrome factor", R, {0.3f}},
          {"roughness", R, {0.1f}}},
         {"Co", "To", "N", "unitI"},
         true},
        {1,
         "conductor",
         {{"ambient factor", R, {0.1f}},
          {"diffuse factor", R, {0.1f}},
          {"specular factor", R, {0.8f}},
          {"mirror factor", R, {0.8f}},
          {"roughness", R, {0.1f}},
          {"refraction red", R, {0.13764f}},
          {"refraction green", R, {0.128079f}},
          {"refraction blue", R, {0.156556f}},
          {"absorption red", R, {3.75633f}},
          {"absorption green", R, {4.37743f}},
          {"absorption blue", R, {2.3437f}}},
         traced,
         true},
        {1,
         "dielectric",
         {{"ambient factor", R, {0}},
          {"diffuse factor", R, {0}},
          {"specular factor", R, {0.9f}},
          {"transmission factor", R, {0.9f}},
          {"mirror factor", R, {0.9f}},
          {"roughness", R, {0.1f}},
          {"refraction", R, {1.59144f}}},
         traced,
         true},
        {1,
         "glass",
         {{"specular factor", R, {0.5f}},
          {"transmission factor", R, {0.9f}},
          {"mirror factor", R, {0.1f}},
          {"roughness", R, {0.1f}},
          {"refraction", R, {1.59144f}}},
         traced,
         true},
        {1,
         "mirror",
         {{"ambient factor", R, {0.1f}},
          {"diffuse factor", R, {0.1f}},
          {"specular factor", R, {0.8f}},
          {"mirror factor", R, {0.8f}},
          {"roughness", R, {0.0625f}}},
         traced,
         true},
        {1,
         "environment",
         {{"ambient factor", R, {1}},
          {"diffuse factor", R, {0.5f}},
          {"specular factor", R, {0.5f}},
          {"environment factor", R, {0.3f}},
          {"roughness", R, {0.1f}},
          {"angle scale", R, {1}}},
         {"Co", "To", "N", "unitI"},
         true},
        {4, "no fore", {}, {}, false},
        {4,
         "fog",
         with({{"distance_hither", R, {0.5f}},
               {"fog colour", C, {1, 1, 1}},
               {"distance_eye", R, {6000}}},
              fade),
         {"Co", "Pw", "E"},
         true},
        {4,
         "depth cue",
         with({{"near_hither", R, {0}},
               {"far_hither", R, {1}},
               {"background colour", C, {0, 0, 0}},
               {"near_eye", R, {0}},
               {"far_eye", R, {6000}}},
              fade),
         {"Co", "Pw", "E"},
         true},
        {5, "plain2", {{"colour", C, {0, 0, 0}}}, {"Cb"}, true},
        {5,
         "graduated",
         {{"top colour", C, {0, 0, 0}}, {"bottom colour", C, {1, 1, 1}}},
         {"Cb", "yi"},
         true},
        {5,
         "clouds",
         {{"scale", R, {1}},
          {"background colour", C, {0, 0, 1}},
          {"clouds colour", C, {1, 1, 1}},
          {"detail", I, {2}}},
         pattern,
         true},
        {5,
         "image",
         {{"texture", I, {0}},
          {"width", I, {0}},
          {"height", I, {0}},
          {"scale", R, {1}},
          {"flags", I, {0}}},
         {"Cb", "xi", "yi", "xp", "yp"},
         true},
        {5, "brick",
         with(brick, {{"brick colour", C, {1, 0.58f, 0.19f}},
                      {"mortar colour", C, {0.58f, 0.58f, 0.58f}}}),
         pattern, true},
        {5,
         "polka",
         {{"scale", R, {0.1f}},
          {"separation", R, {1}},
          {"radius", R, {0.4f}},
          {"edge softness", R, {0.1f}},
          {"background colour", C, {1, 1, 1}},
          {"spot colour", C, {1, 0, 0}}},
         pattern,
         true},
        {5,
         "blue marble",
         {{"scale", R, {1}}, {"detail", I, {3}}, {"colour", C, {0.4f, 0.4f, 0.6f}}},
         pattern,
         true},
        {5, "textured brick",
         with(brick, {{"brick colour 1", C, {0.5f, 0.1f, 0}},
                      {"brick colour 2", C, {0.7f, 0.2f, 0}},
                      {"mortar colour", C, {0.3f, 0.3f, 0.3f}},
                      {"rough scale", R, {1}},
                      {"rough amplitude", R, {1}}}),
         pattern, true},
        {5,
         "marble",
         {{"scale", R, {1}},
          {"detail", I, {4}},
          {"ground colour", C, {1, 0.75f, 0.85f}},
          {"vein colour", C, {0.775f, 0.63f, 0.875f}},
          {"vein contrast", R, {1}},
          {"grain", R, {1}},
          {"grain scale", R, {1}}},
         pattern,
         true},
        {5,
         "stripe",
         {{"size", R, {0.1f}},
          {"width", R, {0.2f}},
          {"background colour", C, {1, 1, 1}},
          {"stripe colour", C, {1, 0, 0}},
          {"fuzz", R, {0.1f}},
          {"angle", R, {0}}},
         pattern,
         true},
        {5,
         "grid",
         {{"scale", R, {0.1f}},
          {"width", R, {0.8f}},
          {"height", R, {0.8f}},
          {"grid size", R, {0.2f}},
          {"grid colour", C, {1, 0, 0}},
          {"background colour", C, {1, 1, 1}}},
         pattern,
         true},
        {5,
         "checker",
         {{"size", R, {0.1f}}, {"odd colour", C, {1, 1, 1}}, {"even colour", C, {0, 0, 0}}},
         pattern,
         true},
        {5,
         "horizon",
         {{"top sky colour", C, {0.1f, 0.1f, 0.1f}},
          {"bottom sky colour", C, {0.8f, 0.8f, 1}},
          {"top earth colour", C, {0.2f, 0.1f, 0.1f}},
          {"bottom earth colour", C, {0.8f, 0.7f, 0.2f}},
          {"horizon", R, {0.5f}}},
         {"Cb", "yi"},
         true},
        {5, "alpha", {}, {"Cb"}, false},
    };
    return tables;
}

TEST_F(SceneShaderTest, ParameterTablesAndRequirementsAreTheStoredFormat) {
    // 10 reflectance units, 3 foregrounds and 14 backgrounds, as many as the registration test
    // names.
    ASSERT_EQ(UnitTables().size(), 27u);
    LiState* state = LiCreateState();
    for (const UnitTable& unit : UnitTables()) {
        SCOPED_TRACE(unit.shader);
        const char* component_name = nullptr;
        int count = -1;
        const char** names = nullptr;
        int* types = nullptr;
        void** values = nullptr;
        LiShaderInstance* instance = nullptr;
        LiShaderComponent* component;
        void* block;
        // Reflectance units live in a state, and the one state takes each in turn. Foregrounds and
        // backgrounds are instances of their own. Both branches end with a component and a block,
        // so the checks below are shared.
        if (unit.type == 1) {
            LiSetReflectanceShader(state, unit.shader);
            LiGetReflectanceParameterTable(state, &component_name, &count, &names, &types, &values);
            component = state->reflectance_shader;
            block = state->reflectance_parameters;
        } else {
            instance = unit.type == 4 ? Foreground(unit.shader) : Background(unit.shader);
            ASSERT_NE(instance, nullptr);
            if (unit.type == 4)
                LiGetForegroundParameterTable(instance, &component_name, &count, &names, &types,
                                              &values);
            else
                LiGetBackgroundParameterTable(instance, &component_name, &count, &names, &types,
                                              &values);
            component = instance->component;
            block = instance->parameters;
        }
        // The fatal checks matter here: a state still holding the previous unit would make the
        // rest meaningless, and a wrong count would let the loop read past unit.entries.
        ASSERT_STREQ(component_name, unit.shader);
        ASSERT_EQ(count, static_cast<int>(unit.entries.size()));
        for (int i = 0; i < count; i++) {
            const Entry& e = unit.entries[i];
            EXPECT_STREQ(names[i], e.name) << i;
            EXPECT_EQ(types[i], e.type) << e.name;
            // Integers and switches are stored as 32-bit integers, so reading them as floats would
            // compare the wrong bits.
            if (e.type == I || e.type == S) {
                EXPECT_EQ(*static_cast<int32_t*>(values[i]), static_cast<int32_t>(e.value[0]))
                    << e.name;
            } else {
                // A real has one float and a colour three. The comparison is exact, since the
                // defaults are stored constants and not computed.
                for (int c = 0; c < (e.type == R ? 1 : 3); c++)
                    EXPECT_EQ(static_cast<float*>(values[i])[c], e.value[c]) << e.name << " " << c;
            }
        }
        LiShaderRequirements expected;
        // The expected set is built from field names by the kernel's own routine, which spares the
        // test any knowledge of the struct's layout. The comparison covers its whole size, byte
        // for byte.
        LwSetShaderRequirements(&expected, static_cast<int>(unit.requirements.size()),
                                unit.requirements.data());
        EXPECT_EQ(std::memcmp(&expected, &component->requirements, sizeof expected), 0);
        EXPECT_EQ(component->prepare != nullptr, unit.prepares);
        // Previews use the full evaluation: these units have no cheaper routine of their own.
        EXPECT_EQ(component->evaluate_preview, component->evaluate_full);
        if (count == 0) {
            // Setting a value does nothing at all, not even clear `prepared`.
            LwPrepareShaderParameters(component, block);
            const float v = 2.0f;
            EXPECT_EQ(component->set_parameter(block, 0, &v), 0);
            // The units without parameters, "constant2", "no fore" and "alpha", have no prepare
            // routine either, and yet the block counts as prepared once LwPrepareShaderParameters
            // has run.
            EXPECT_EQ(static_cast<LiParameterBlockHeader*>(block)->prepared, 1);
        }
    }
    LiDeleteState(state);
}

// ---- Backgrounds ----

struct Value {
    // The name must be in the unit's table, and `kind` picks the setter. An integer is written as
    // a float in v[0] and converted when it is set.
    const char* name;
    int kind;  // 0 real, 1 integer, 2 colour
    float v[3];
};
// A background with parameters to change from their defaults, an image position, and the colour
// expected there.
struct BackgroundCase {
    const char* what;
    const char* shader;
    std::vector<Value> params;
    float xi, yi;
    float expected[3];
};

// Image y runs from 0 at the top to 1 at the bottom. The graduated default goes from black to
// white, so yi = 0.25 gives 0.25. A horizon at 0.5 puts yi = 0.25 half way through the sky, red
// (0.1 + 0.8) / 2 = 0.45. A negative horizon counts as 0, so the same row is a quarter of the way
// through the earth: 0.2 + 0.25 x 0.6 = 0.35. The checker's size 0.1 covers a pair of squares, so
// they change at 0.05, where both colours mix equally.
TEST_F(SceneShaderTest, BackgroundsFollowTheirFormulas) {
    // On a square image the cells need no correction.
    const BackgroundCase cases[] = {
        {"plain", "plain2", {{"colour", 2, {0.2f, 0.4f, 0.6f}}}, 0.3f, 0.7f, {0.2f, 0.4f, 0.6f}},
        {"graduated", "graduated", {}, 0.9f, 0.25f, {0.25f, 0.25f, 0.25f}},
        {"half way through the sky", "horizon", {}, 0.5f, 0.25f, {0.45f, 0.45f, 0.55f}},
        {"half way through the earth", "horizon", {}, 0.5f, 0.75f, {0.5f, 0.4f, 0.15f}},
        {"negative horizon: all earth",
         "horizon",
         {{"horizon", 0, {-0.2f}}},
         0.5f,
         0.25f,
         {0.35f, 0.25f, 0.125f}},
        {"horizon 1: all sky",
         "horizon",
         {{"horizon", 0, {1}}},
         0.5f,
         0.75f,
         {0.625f, 0.625f, 0.775f}},
        {"alpha", "alpha", {}, 0.5f, 0.5f, {0, 0, 0}},
        {"checker odd", "checker", {}, 0.025f, 0.025f, {1, 1, 1}},
        {"checker even", "checker", {}, 0.075f, 0.025f, {0, 0, 0}},
        {"checker edge", "checker", {}, 0.05f, 0.025f, {0.5f, 0.5f, 0.5f}},
        {"grid cell", "grid", {}, 0.05f, 0.05f, {1, 1, 1}},
        {"grid line", "grid", {}, 0.0f, 0.05f, {1, 0, 0}},
        {"stripe", "stripe", {}, 0.03f, 0.085f, {1, 0, 0}},
        {"below the stripe", "stripe", {}, 0.03f, 0.05f, {1, 1, 1}},
        {"polka spot", "polka", {}, 0.05f, 0.05f, {1, 0, 0}},
        {"polka background", "polka", {}, 0.0f, 0.0f, {1, 1, 1}},
        {"brick", "brick", {}, 0.05f, 0.0125f, {1, 0.58f, 0.19f}},
        {"mortar line", "brick", {}, 0.0f, 0.0125f, {0.58f, 0.58f, 0.58f}},
        {"textured brick mortar",
         "textured brick",
         {{"rough amplitude", 0, {0}}},
         0.0f,
         0.01f,
         {0.3f, 0.3f, 0.3f}},
    };
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new instance, so no parameter or remembered row carries over from the
        // case before.
        LiShaderInstance* b = Background(c.shader);
        for (const Value& p : c.params) {
            if (p.kind == 0) Real(b, p.name, p.v[0]);
            if (p.kind == 1) Int(b, p.name, static_cast<int32_t>(p.v[0]));
            if (p.kind == 2) Colour(b, p.name, p.v[0], p.v[1], p.v[2]);
        }
        EXPECT_COLOUR(Cb(b, c.xi, c.yi), c.expected[0], c.expected[1], c.expected[2], 1e-5f);
    }

    // Prepared, a negative horizon reads 0.
    LiShaderInstance* horizon = Background("horizon");
    Real(horizon, "horizon", -0.2f);
    // Offset 0 is the parameter itself: prepare writes the limited value back into the block. With
    // the horizon at 0 the earth takes the full height, 1.
    EXPECT_EQ(DerivedReal(horizon, 4, 0), 0.0f);
    EXPECT_EQ(DerivedReal(horizon, 4, 5), 1.0f);  // earth height

    // The vertical backgrounds keep the colour of the last row: the same row
    // is not mixed again.
    for (const char* name : {"graduated", "horizon"}) {
        SCOPED_TRACE(name);
        LiShaderInstance* b = Background(name);
        float before[3];
        // A copy is needed, because the calls below write to the same sample.
        LwCopy3(before, Cb(b, 0.1f, 0.3f));
        // Parameter 0 is the top colour in both units. Writing to the block directly leaves it
        // marked as prepared, so the remembered row survives. Going through Colour would force a
        // new prepare and prove nothing.
        static_cast<float*>(Word(b, 0, 0))[0] = 0.9f;  // changed behind the set routine
        EXPECT_COLOUR(Cb(b, 0.7f, 0.3f), before[0], before[1], before[2], 0);
        // A different yi makes the colour be mixed again, and now the changed top colour shows.
        EXPECT_NE(Cb(b, 0.7f, 0.31f)[0], before[0]);
    }
}

TEST_F(SceneShaderTest, ReflectionRaysSeeTheReflectionBackgroundOrTheSurface) {
    // Fog is on with a strong mix to show that reflection rays skip it: fogged, the red of 0.3
    // would become 0.65, but exact equality with the unfogged colours is asked for.
    gBackgroundFogSwitch = 1;
    gBackgroundFogMix = 0.5f;
    LwSet3(gBackgroundFogColour, 1, 1, 1);
    LwSet3(gReflectingSurfaceColour, 0.3f, 0.2f, 0.1f);
    LwSet3(gSecondaryRayDirection, 0.6f, 0.0f, 0.8f);
    LwSet3(h.reflection_colour, 0.7f, 0.8f, 0.9f);
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}) {
        const char* name = LibraryShaderName(5, kind);
        SCOPED_TRACE(name);
        LiShaderInstance* b = Background(name);
        // At a reflection depth above 0 the background's own pattern is not used. With the switch
        // off the ray gets the colour of the reflecting surface; with it on, the reflection
        // background is looked up.
        gReflectionDepth = 1;
        gReflectionBackgroundSwitch = 0;
        EXPECT_COLOUR(Cb(b, 0.3f, 0.6f), 0.3f, 0.2f, 0.1f, 0);
        gReflectionBackgroundSwitch = 1;
        h.reflection_lookups.clear();
        EXPECT_COLOUR(Cb(b, 0.3f, 0.6f), 0.7f, 0.8f, 0.9f, 0);
        // One evaluation makes one lookup, along the secondary ray's direction and not by image
        // position.
        ASSERT_EQ(h.reflection_lookups.size(), 1u);
        EXPECT_COLOUR(h.reflection_lookups[0].direction, 0.6f, 0.0f, 0.8f, 0);
        // Back at depth 0 the switch is still on, but a primary ray must not ask for the
        // reflection background.
        gReflectionDepth = 0;
        h.reflection_lookups.clear();
        Cb(b, 0.3f, 0.6f);
        EXPECT_TRUE(h.reflection_lookups.empty());
    }
}

TEST_F(SceneShaderTest, BackgroundFogFadesAllButAlpha) {
    gBackgroundFogSwitch = 1;
    gBackgroundFogMix = 0.25f;
    LwSet3(gBackgroundFogColour, 1, 0, 1);
    LiShaderInstance* plain = Background("plain2");
    Colour(plain, "colour", 0.2f, 0.4f, 0.6f);
    // Each channel moves a quarter of the way to the fog colour: 0.2 + 0.25 x 0.8 = 0.4, 0.4 -
    // 0.25 x 0.4 = 0.3 and 0.6 + 0.25 x 0.4 = 0.7.
    EXPECT_COLOUR(Cb(plain, 0, 0), 0.4f, 0.3f, 0.7f, 1e-6f);
    // Prepare fogs the first colour too.
    float out[3];
    LiGetBackgroundColour(plain, out);
    EXPECT_COLOUR(out, 0.4f, 0.3f, 0.7f, 1e-6f);
    EXPECT_COLOUR(Cb(Background("alpha"), 0.5f, 0.5f), 0, 0, 0, 0);
    // Without a texture the image background is black, and that black is fogged like any other
    // colour: 0.25 of (1, 0, 1).
    EXPECT_COLOUR(Cb(Background("image"), 0.5f, 0.5f), 0.25f, 0, 0.25f, 1e-6f);
    EXPECT_COLOUR(Cb(Background("graduated"), 0.5f, 0.5f), 0.625f, 0.375f, 0.625f, 1e-6f);
    gBackgroundFogSwitch = 0;
    // The fog does not change the stored parameter: with the switch off, the same instance gives
    // its own colour again, although no parameter was set in between.
    EXPECT_COLOUR(Cb(plain, 0, 0), 0.2f, 0.4f, 0.6f, 0);
}

TEST_F(SceneShaderTest, ImageBackgroundPlacements) {
    std::vector<uint8_t> pixels;
    // 100 columns and 4 rows, few enough for both to fit in a byte, so each pixel can be told from
    // its colour.
    const int32_t id = Picture(100, 4, &pixels);
    LiShaderInstance* image = Background("image");
    Int(image, "texture", id);
    Int(image, "width", 100);
    Int(image, "height", 4);
    // Packs the pixel hit into one number, column x 10 + row: 751 is column 75, row 1. The colours
    // come back as floats, so they are rounded, not cut, to bytes.
    auto column = [&](float xi, float yi, int xp, int yp) {
        const float* c = Cb(image, xi, yi, xp, yp);
        EXPECT_FLOAT_EQ(c[2], 200 / 255.0f);
        return static_cast<int>(std::lround(c[0] * 255.0f)) * 10 +
               static_cast<int>(std::lround(c[1] * 255.0f));
    };

    // Pixel for pixel, centred: a 100-pixel picture on a 250-pixel image
    // starts at picture column 100 - floor(50 / 2) = 75.
    LiSetImageSize(250, 2, 1.0, 1.0);
    // Flags are set after the image size on purpose. The derived offsets depend on the size, and
    // setting a parameter, even to the value it has, makes the next prepare work them out again.
    Int(image, "flags", 1);
    EXPECT_EQ(DerivedReal(image, 4, 7), 75.0f);  // x offset
    EXPECT_EQ(DerivedReal(image, 4, 8), 1.0f);   // (4 - 2) / 2
    EXPECT_EQ(column(0, 0, 0, 0), 751);
    // Column 75 + 30 = 105 wraps to 5, and row 1 + 2 = 3. With xp = -76 below the column is -1,
    // which wraps to 99.
    EXPECT_EQ(column(0, 0, 30, 2), 53);    // wraps to column 5, row 3
    EXPECT_EQ(column(0, 0, -76, 0), 991);  // before the image: still a column
    // A picture wider than the image shows its middle.
    LiSetImageSize(50, 2, 1.0, 1.0);
    Int(image, "flags", 1);
    // (100 - 50) / 2 = 25 columns are cut off at the left, and the row offset is still 1.
    EXPECT_EQ(column(0, 0, 0, 0), 251);

    // Stretched (placement 0 and 3): the picture spans the image.
    for (int flags : {0, 3, 8}) {
        SCOPED_TRACE(flags);
        Int(image, "flags", flags);
        // xp and yp are 7 in this block to show that stretched placement goes by xi and yi alone;
        // pixel placement would give another column.
        EXPECT_EQ(column(0.0f, 0.0f, 7, 7), 0);
        // 0.505 x 100 = 50.5 falls in column 50 and 0.6 x 4 = 2.4 in row 2, so 502. At xi = 1 the
        // next tile begins, and the column is 0 again.
        EXPECT_EQ(column(0.505f, 0.6f, 7, 7), 502);
        EXPECT_EQ(column(0.999f, 0.999f, 7, 7), 993);
        EXPECT_EQ(column(1.0f, 0.5f, 7, 7), 2);
        // A negative whole tile folds to a whole tile: the last column.
        EXPECT_EQ(column(-1.0f, 0.5f, 7, 7), 992);
    }
    Real(image, "scale", 0.5f);
    Int(image, "flags", 0);
    EXPECT_EQ(DerivedReal(image, 3, 0), 1.0f);  // stretching resets the scale

    // Tiled at a scale: a tile is `scale` wide and keeps the picture's
    // proportions in height.
    LiSetImageSize(100, 100, 1.0, 1.0);
    // The scale has to be set again here, because the stretched prepare above wrote 1 over it.
    Real(image, "scale", 0.5f);
    Int(image, "flags", 2);
    EXPECT_EQ(DerivedReal(image, 4, 9), 0.5f);    // tile width
    EXPECT_EQ(DerivedReal(image, 4, 10), 0.02f);  // tile height
    EXPECT_EQ(DerivedReal(image, 4, 6), 0.04f);   // y scale = 4 / 100
    // 0.75 / 0.5 = 1.5 tiles leaves half a tile, column 50. 0.85 / 0.02 = 42.5 tiles leaves half a
    // tile as well, row 2.
    EXPECT_EQ(column(0.75f, 0.85f, 0, 0), 502);
}

TEST_F(SceneShaderTest, ImageBackgroundWithoutAUsablePictureIsBlack) {
    std::vector<uint8_t> pixels;
    const int32_t id = Picture(4, 4, &pixels);
    std::vector<uint8_t> short_pixels;
    // A 4 x 4 picture at 3 bytes a pixel needs 48 bytes, and this handle states 47.
    const int32_t too_short = Picture(4, 4, &short_pixels, 4 * 4 * 3 - 1);
    struct Case {
        const char* what;
        int32_t texture, width, height, flags;
    };
    const Case cases[] = {
        {"texture 0", 0, 4, 4, 0},
        {"an id naming nothing", id + 1, 4, 4, 1},
        {"width 0", id, 0, 4, 1},
        {"negative height", id, 4, -4, 2},
        {"a block shorter than the picture", too_short, 4, 4, 1},
        {"a block shorter than it claims", id, 4, 5, 0},
        {"a size overflowing 32 bits", id, 65536, 65536, 0},
    };
    // Each case must end in black, not in a read outside the block. With height 5 the picture
    // would need 60 bytes of a 48-byte block. 65536 x 65536 is 2 to the power 32, which becomes 0
    // in 32 bits and would pass a size check made in that width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiShaderInstance* image = Background("image");
        Int(image, "texture", c.texture);
        Int(image, "width", c.width);
        Int(image, "height", c.height);
        Int(image, "flags", c.flags);
        EXPECT_COLOUR(Cb(image, 0.3f, 0.3f, 1, 1), 0, 0, 0, 0);
    }
    // The counterpart: with matching sizes the same handle does give a picture, so the black above
    // comes from the checks. 0.3 x 4 = 1.2 is column 1, and 0.6 x 4 = 2.4 is row 2.
    LiShaderInstance* image = Background("image");
    Int(image, "texture", id);
    Int(image, "width", 4);
    Int(image, "height", 4);
    EXPECT_COLOUR(Cb(image, 0.3f, 0.6f), 1 / 255.0f, 2 / 255.0f, 200 / 255.0f, 1e-7f);
}

TEST_F(SceneShaderTest, PatternCellsStaySquareOnOblongImages) {
    // Expected scales and offsets for an image shape and cell size. The longer side keeps scale 1
    // and the shorter gets its share of it, 0.5 for a 2 : 1 image. The offset is what whole
    // repeats leave over on the shorter side: 0.5 = 3 x 0.15 + 0.05.
    struct Case {
        int width, height;
        float size;
        float sx, sy, ox, oy;
    };
    const Case cases[] = {
        {100, 100, 0.1f, 1, 1, 0, 0},
        {200, 100, 0.1f, 1, 0.5f, 0, 0},  // five repeats fit down exactly
        {200, 100, 0.15f, 1, 0.5f, 0, 0.05f},
        {100, 200, 0.15f, 0.5f, 1, 0.05f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        LiSetImageSize(c.width, c.height, 1.0, 1.0);
        LiShaderInstance* checker = Background("checker");
        Real(checker, "size", c.size);
        // After the even colour: the frequency, then sx, sy, ox, oy.
        EXPECT_NEAR(DerivedReal(checker, 2, 3), 1.0f / c.size, 1e-4f);
        EXPECT_NEAR(DerivedReal(checker, 2, 4), c.sx, 1e-6f);
        EXPECT_NEAR(DerivedReal(checker, 2, 5), c.sy, 1e-6f);
        EXPECT_NEAR(DerivedReal(checker, 2, 6), c.ox, 1e-6f);
        EXPECT_NEAR(DerivedReal(checker, 2, 7), c.oy, 1e-6f);
    }
    // On a 2 : 1 image size 0.1 checks twenty squares across and ten down.
    LiSetImageSize(200, 100, 1.0, 1.0);
    LiShaderInstance* checker = Background("checker");
    // Squares are 0.05 wide in xi and 0.1 high in yi here, equal in pixels. One step either way,
    // to xi = 0.0625 or to yi = 0.125, changes the colour.
    EXPECT_COLOUR(Cb(checker, 0.0125f, 0.025f), 1, 1, 1, 0);
    EXPECT_COLOUR(Cb(checker, 0.0625f, 0.025f), 0, 0, 0, 0);
    EXPECT_COLOUR(Cb(checker, 0.0125f, 0.125f), 0, 0, 0, 0);
}

TEST_F(SceneShaderTest, NoiseBackgroundsFollowTheirFormulas) {
    // The 2 : 1 image brings in the y scale of 0.5, so a unit that used one frequency for both
    // axes would fail.
    LiSetImageSize(200, 100, 1.0, 1.0);
    LiShaderInstance* marble = Background("marble");
    LiShaderInstance* blue = Background("blue marble");
    LiShaderInstance* clouds = Background("clouds");
    const float ground[3] = {1, 0.75f, 0.85f}, vein[3] = {0.775f, 0.63f, 0.875f};
    float knots[13][3], blue_knots[13][3];
    // The expected colours use the kernel's own knot and noise routines; what is checked is how
    // the units scale, shift and combine them.
    LwMarbleKnots(knots, ground, vein, 1.0f);
    const float bc[3] = {0.4f, 0.4f, 0.6f};
    LwBlueMarbleKnots(blue_knots, bc);
    // Frequencies along x and y: 10 / scale (2 / scale for clouds) over the
    // square-cell scales 1 and 0.5.
    int below = 0, between = 0;
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE(i);
        // A grid of 20 columns and 10 rows reaching to about 0.98 across and 0.89 down.
        const float xi = (i % 20) * 0.0517f, yi = (i / 20) * 0.0991f;
        for (float elevation : {0.0f, 0.35f}) {
            // The elevation is a global read at evaluation. A value other than 0 adds a third
            // noise coordinate, so both the 2D and the 3D routines are run.
            gElevationOverride = elevation;
            auto turbulence = [&](float f, int detail) {
                const float q[3] = {f * xi, f * 0.5f * yi, f * elevation};
                return elevation != 0.0f ? LwTurbulence3(q, detail)
                                         : LwTurbulence2(q[0], q[1], detail);
            };
            float e = turbulence(10, 4) - 0.4f;
            float expected[3];
            LwMarbleColour(expected, e, knots);
            // The grain is a much finer noise over the marble, 10 / 0.03 or about 333 to a unit of
            // x before the position is scaled. Noise of 0.5 leaves the colour alone, since g is
            // then 1.
            const float grain = 10.0f / (1.0f * 0.03f), x = 10.0f * xi, y = 5.0f * yi;
            float g = (0.5f - LwNoise2(grain * x, grain * y)) * 0.5f + 1;
            (e < 0 ? below : between)++;
            EXPECT_COLOUR(Cb(marble, xi, yi), g * expected[0], g * expected[1], g * expected[2],
                          1e-4f);
            LwMarbleColour(expected, turbulence(10, 3) - 0.375f, blue_knots);
            EXPECT_COLOUR(Cb(blue, xi, yi), expected[0], expected[1], expected[2], 1e-5f);

            // Two octaves, as the default detail is 2. Their weights 4/3 and 2/3 add up to 2, and
            // the frequency doubles from one to the next.
            float sum = 0, weight = 4.0f / 3.0f;
            float q[3] = {2 * xi, 1 * yi, 2 * elevation};
            for (int o = 0; o < 2; o++) {
                sum += std::fabs(0.5f - (elevation != 0.0f ? LwNoise3(q) : LwNoise2(q[0], q[1]))) *
                       weight;
                for (float& v : q) v *= 2;
                weight *= 0.5f;
            }
            // `sum` mixes the default blue (0, 0, 1) with white, so red and green equal the sum
            // and blue stays 1.
            EXPECT_COLOUR(Cb(clouds, xi, yi), sum, sum, 1, 1e-5f);
        }
    }
    gElevationOverride = 0;
    // Both counts must be above 0, or the samples would have tried just one side of the marble's
    // threshold at e = 0.
    EXPECT_GT(below, 0);
    EXPECT_GT(between, 0);

    // The marble knot table belongs to the unit: the last prepare wins.
    LiShaderInstance* red = Background("marble");
    Colour(red, "ground colour", 1, 0, 0);
    LiShaderInstance* green = Background("marble");
    Colour(green, "ground colour", 0, 1, 0);
    // Without grain the factor g is 1, so the ground colour can be compared exactly.
    Real(red, "grain", 0);
    Real(green, "grain", 0);
    float xi = 0, yi = 0;
    // Looks along the top row for a point whose turbulence is under 0.4, where e is negative and
    // the marble shows plain ground colour. The bound of 1000 steps keeps the loop finite.
    for (int i = 0; i < 1000 && LwTurbulence2(10 * xi, 5 * yi, 4) >= 0.4f; i++) xi += 0.013f;
    // Both are prepared before either is evaluated. Cb does not prepare red again, so red draws
    // from the table green filled last and comes out green.
    LwPrepareShaderParameters(red->component, red->parameters);
    LwPrepareShaderParameters(green->component, green->parameters);
    EXPECT_COLOUR(Cb(red, xi, yi), 0, 1, 0, 0);
    EXPECT_COLOUR(Cb(green, xi, yi), 0, 1, 0, 0);
}

// ---- Foregrounds ----

TEST_F(SceneShaderTest, DepthCueFadesLinearly) {
    LiShaderInstance* cue = Foreground("depth cue");
    Colour(cue, "background colour", 0, 0.5f, 1);
    Int(cue, "from_eye", 1);
    Real(cue, "near_eye", 100);
    Real(cue, "far_eye", 50);
    // A far distance nearer than the near one becomes the near one.
    EXPECT_EQ(DerivedReal(cue, 8, 1), 100.0f);
    EXPECT_EQ(DerivedReal(cue, 8, 2), 100.0f);
    EXPECT_EQ(DerivedReal(cue, 8, 3), 1.0f);
    EXPECT_COLOUR(Faded(cue, 99, 1, 1, 0), 1, 1, 0, 0);
    EXPECT_COLOUR(Faded(cue, 100, 1, 1, 0), 1, 1, 0, 0);
    // (100.5 - 100) / 1 = 0.5, so the colour is half way from (1, 1, 0) to (0, 0.5, 1). Short of
    // near it is untouched, and past the span it is wholly the background colour.
    EXPECT_COLOUR(Faded(cue, 100.5f, 1, 1, 0), 0.5f, 0.75f, 0.5f, 1e-5f);
    EXPECT_COLOUR(Faded(cue, 101.5f, 1, 1, 0), 0, 0.5f, 1, 0);

    // As fractions of the span between hither and yon; a negative near is 0.
    Int(cue, "from_eye", 0);
    Real(cue, "hither", 10);
    Real(cue, "yon", 30);
    Real(cue, "near_hither", -1);
    Real(cue, "far_hither", 0.5f);
    // The limit applies to the distance, not to the fraction: 10 + (-1) x 20 = -10 becomes 0,
    // whereas a fraction held at 0 would give 10. Far is 10 + 0.5 x 20 = 20.
    EXPECT_EQ(DerivedReal(cue, 8, 1), 0.0f);
    EXPECT_EQ(DerivedReal(cue, 8, 2), 20.0f);
    EXPECT_EQ(DerivedReal(cue, 8, 3), 20.0f);
    // 5 / 20 = 0.25 of the way to the background colour: red 0.75, green 1 - 0.25 x 0.5 = 0.875,
    // blue 0.25.
    EXPECT_COLOUR(Faded(cue, 5, 1, 1, 0), 0.75f, 0.875f, 0.25f, 1e-5f);
    EXPECT_COLOUR(Faded(cue, 25, 1, 1, 0), 0, 0.5f, 1, 0);
}

TEST_F(SceneShaderTest, FogFadesExponentially) {
    LiShaderInstance* fog = Foreground("fog");
    Colour(fog, "fog colour", 0, 0, 0);
    Int(fog, "from_eye", 1);
    Real(fog, "distance_eye", 10);
    // The share kept at distance d is exp(-d / D). At d = D that is exp(-1), about 0.368, and the
    // fog colour makes up the rest.
    const float kept = std::exp(-1.0f);
    EXPECT_COLOUR(Faded(fog, 10, 1, 0.5f, 0.25f), kept, kept * 0.5f, kept * 0.25f, 1e-6f);
    EXPECT_COLOUR(Faded(fog, 0, 1, 0.5f, 0.25f), 1, 0.5f, 0.25f, 0);
    Colour(fog, "fog colour", 1, 1, 1);
    EXPECT_COLOUR(Faded(fog, 10, 0, 0, 0), 1 - kept, 1 - kept, 1 - kept, 1e-6f);

    // Distances of 0 or below fade as if 1.
    struct Case {
        const char* what;
        int from_eye;
        float distance_eye, hither, yon, fraction;
    };
    const Case cases[] = {
        {"the defaults: hither = yon = 0", 0, 6000, 0, 0, 0.5f},
        {"a negative span", 0, 6000, 10, 0, 2},
        {"distance_eye 0", 1, 0, 0, 0, 0.5f},
        {"distance_eye negative", 1, -3, 0, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiShaderInstance* f = Foreground("fog");
        Int(f, "from_eye", c.from_eye);
        Real(f, "distance_eye", c.distance_eye);
        Real(f, "hither", c.hither);
        Real(f, "yon", c.yon);
        Real(f, "distance_hither", c.fraction);
        // Index 6 is "mix", and the derived fog distance is the word after it.
        EXPECT_EQ(DerivedReal(f, 6, 1), 1.0f);
        EXPECT_COLOUR(Faded(f, 1, 0, 0, 0), 1 - kept, 1 - kept, 1 - kept, 1e-6f);
    }
    // From the span: D = hither + (yon - hither) x distance_hither.
    LiShaderInstance* span = Foreground("fog");
    Real(span, "hither", 2);
    Real(span, "yon", 12);
    // distance_hither keeps its default of 0.5: 2 + (12 - 2) x 0.5 = 7.
    EXPECT_EQ(DerivedReal(span, 6, 1), 7.0f);
}

TEST_F(SceneShaderTest, FadingForegroundsAskTheBackgroundsToFade) {
    for (const char* name : {"fog", "depth cue"}) {
        SCOPED_TRACE(name);
        const char* colour = std::string(name) == "fog" ? "fog colour" : "background colour";
        gBackgroundFogSwitch = 0;
        // Values unlike any set below, so that the checks after the first prepare can tell whether
        // the globals were left alone.
        gBackgroundFogMix = 0.125f;
        LwSet3(gBackgroundFogColour, 0.1f, 0.2f, 0.3f);
        LiShaderInstance* f = Foreground(name);
        Colour(f, colour, 0.4f, 0.5f, 0.6f);
        Real(f, "mix", 0);
        LwPrepareShaderParameters(f->component, f->parameters);
        EXPECT_EQ(gBackgroundFogSwitch, 0);
        EXPECT_EQ(gBackgroundFogMix, 0.125f);
        EXPECT_COLOUR(gBackgroundFogColour, 0.1f, 0.2f, 0.3f, 0);
        Real(f, "mix", 0.75f);
        LwPrepareShaderParameters(f->component, f->parameters);
        // With a mix above 0, prepare itself writes the switch, the mix and the colour, before any
        // sample is shaded. The backgrounds then read these globals.
        EXPECT_EQ(gBackgroundFogSwitch, 1);
        EXPECT_EQ(gBackgroundFogMix, 0.75f);
        EXPECT_COLOUR(gBackgroundFogColour, 0.4f, 0.5f, 0.6f, 0);
        // Nothing here clears the switch again.
        Real(f, "mix", -1);
        LwPrepareShaderParameters(f->component, f->parameters);
        EXPECT_EQ(gBackgroundFogSwitch, 1);
    }
    // Since a mix of 0 or less leaves the switch as it was, the test turns it off by hand.
    gBackgroundFogSwitch = 0;
}

TEST_F(SceneShaderTest, NoForeLeavesTheSampleAlone) {
    LiShaderInstance* none = Foreground("no fore");
    // Even at a distance of 1000 the colour comes back unchanged, bit for bit.
    EXPECT_COLOUR(Faded(none, 1000, 0.1f, 0.2f, 0.3f), 0.1f, 0.2f, 0.3f, 0);
    // It is the last stage of a shaded sample when current.
    LiState* state = LiCreateState();
    LiSetColourShader(state, "plain2");
    LiShaderInstance* fog = Foreground("fog");
    Int(fog, "from_eye", 1);
    Real(fog, "distance_eye", 1);
    Colour(fog, "fog colour", 0, 0, 0);
    LwPrepareShaderParameters(fog->component, fog->parameters);
    // The eye is 1 away from the point and distance_eye is 1, so the fog keeps exp(-1) of the
    // white surface.
    LwSet3(gShadingSample.E, 0, 0, 1);
    LwSet3(gShadingSample.Pw, 0, 0, 0);
    for (LiShaderInstance* f : {none, fog}) {
        // The foreground is made current first, then the context is cleared and the state's
        // shaders are selected, and LwShadeSample runs the stages with the foreground last.
        LiSetForeground(f);
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(state, 0, 0);
        LwShadeSample();
        const float expected = f == none ? 1.0f : std::exp(-1.0f);
        EXPECT_COLOUR(gShadingSample.Co, expected, expected, expected, 1e-6f);
    }
    // TearDown deletes both foregrounds, so neither may stay current.
    LiSetForeground(nullptr);
    LiDeleteState(state);
}

// ---- Allocation and swatches ----

TEST_F(SceneShaderTest, EvaluatingAllocatesNothing) {
    std::vector<uint8_t> pixels;
    const int32_t id = Picture(8, 8, &pixels);
    std::vector<LiShaderInstance*> all;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14})
        all.push_back(Background(LibraryShaderName(5, kind)));
    // Kind 3 is the image background and has the same index in the list. It gets a real picture so
    // that its pixel lookup runs too.
    Int(all[3], "texture", id);
    Int(all[3], "width", 8);
    Int(all[3], "height", 8);
    for (int kind = 0; kind < 3; kind++) all.push_back(Foreground(LibraryShaderName(4, kind)));
    // Preparing is done before the count is taken, so what is measured is evaluation alone, called
    // directly without LwPrepareShaderParameters.
    for (LiShaderInstance* i : all) LwPrepareShaderParameters(i->component, i->parameters);
    const long before = h.allocations;
    for (int n = 0; n < 50; n++)
        for (LiShaderInstance* i : all) {
            // The positions move on each round, so that the backgrounds which remember a row have
            // to mix new colours as well.
            gShadingSample.xi = n * 0.02f;
            gShadingSample.yi = n * 0.013f;
            gShadingSample.xp = n;
            gShadingSample.yp = 2 * n;
            i->component->evaluate_full(i->parameters);
        }
    EXPECT_EQ(h.allocations, before);
}

TEST_F(SceneShaderTest, BackgroundSwatches) {
    // With the image as large as a swatch, x and y can serve directly as pixel positions and the
    // pattern cells stay square.
    LiSetImageSize(kSwatchSize, kSwatchSize, 1.0, 1.0);
    std::vector<uint8_t> pixels;
    const int32_t id = Picture(8, 8, &pixels);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        // Columns and rows run from 0 to 7, too dark to tell apart by eye; times 32 they spread
        // from 0 to 224. The change is made in place, so the buffer behind the handle does not
        // move.
        pixels[i] = static_cast<uint8_t>(pixels[i] * 32);
        pixels[i + 1] = static_cast<uint8_t>(pixels[i + 1] * 32);
    }
    std::vector<LiShaderInstance*> all;
    // The order here is the order of the swatches, not of the kinds: the image background, kind 3,
    // sits at index 4. Changing the list shifts the indices used below.
    for (int kind : {0, 1, 12, 14, 3, 11, 10, 9, 5, 4, 7, 8, 6, 2})
        all.push_back(Background(LibraryShaderName(5, kind)));
    Colour(all[0], "colour", 0.2f, 0.5f, 0.8f);
    Int(all[4], "texture", id);
    Int(all[4], "width", 8);
    Int(all[4], "height", 8);
    Real(all[7], "angle", 0.5f);
    Real(all[8], "scale", 0.2f);
    Real(all[10], "scale", 0.25f);
    EXPECT_EQ(CheckPaintedSwatches("swatch_backgrounds", static_cast<int>(all.size()),
                                   [&](int i, int x, int y, float* colour) {
                                       // Sampling at pixel centres keeps points off the swatch's
                                       // border, while x and y are passed on for placement by
                                       // pixel.
                                       const float* c = Cb(all[i], (x + 0.5f) / kSwatchSize,
                                                           (y + 0.5f) / kSwatchSize, x, y);
                                       // The painter wants the colour in its own array, since the
                                       // sample is overwritten at the next pixel.
                                       LwCopy3(colour, c);
                                       return true;
                                   }),
              "");
}

TEST_F(SceneShaderTest, ForegroundSwatches) {
    // Across: the distance from 0 to 10; down: the surface colour.
    LiShaderInstance* none = Foreground("no fore");
    LiShaderInstance* cue = Foreground("depth cue");
    Int(cue, "from_eye", 1);
    Real(cue, "near_eye", 2);
    Real(cue, "far_eye", 8);
    Colour(cue, "background colour", 0.2f, 0.3f, 0.4f);
    LiShaderInstance* fog = Foreground("fog");
    Int(fog, "from_eye", 1);
    Real(fog, "distance_eye", 3);
    Colour(fog, "fog colour", 0.9f, 0.9f, 0.9f);
    LiShaderInstance* all[] = {none, cue, fog};
    EXPECT_EQ(CheckPaintedSwatches("swatch_foregrounds", 3,
                                   [&](int i, int x, int y, float* colour) {
                                       float v = (y + 0.5f) / kSwatchSize;
                                       // The distance starts at 0 in the first column and ends
                                       // just under 10, so the depth cue's whole range from 2 to 8
                                       // is seen. The surface colour goes from about (0, 0.5, 1)
                                       // at the first row to (1, 0.5, 0) at the last.
                                       LwCopy3(colour, Faded(all[i], 10.0f * x / kSwatchSize, v,
                                                             0.5f, 1 - v));
                                       return true;
                                   }),
              "");
    // Both fading foregrounds were prepared with their default mix of 0.5, which turned the
    // background fog on.
    gBackgroundFogSwitch = 0;
}

}  // namespace
