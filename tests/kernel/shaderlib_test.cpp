/*
 * Checks the library's colour shaders and texture spaces from registration to shading, along with
 * the handles that carry decal arrays. A fixture registers the library on top of the harness
 * kernel; tests then reach a component by name, have it make a parameter block, set entries,
 * prepare the block and evaluate it. Results come back through globals, chiefly gShadingSample,
 * gTextureFrame and the layer variables, so a test must fill the inputs before evaluating and read
 * the outputs before the next evaluation. Expected defaults and requirement lists sit in one table
 * that is compared entry by entry.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/shaders/handles.h"

namespace {

// Registration follows the base set-up, so a test starts with the library's components present and
// can look them up by name.
class ShaderLibraryTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        RegisterLibraryShaders();
    }
};

// Copies what a listing function returns into strings, so that EXPECT_EQ compares text and order
// rather than pointers. A count of 0 with a null array gives an empty vector.
std::vector<std::string> Names(void (*list)(int*, char***)) {
    int count = 0;
    char** names = nullptr;
    list(&count, &names);
    return std::vector<std::string>(names, names + count);
}

// ---- Registration ----

TEST_F(ShaderLibraryTest, EveryUnitRegistersUnderItsName) {
    // The lists are expected in alphabetical order, not in order of kind. Since whole vectors are
    // compared, an extra, missing or misplaced name fails: 15 colour shaders here and 8 texture
    // spaces below.
    EXPECT_EQ(Names(LiGetColourShaderNames),
              (std::vector<std::string>{
                  "blue marble", "chrome", "cubes", "marble", "plain2", "simple wood",
                  "solid clouds", "solid polka", "wrapped brick", "wrapped checker", "wrapped grid",
                  "wrapped image", "wrapped polka", "wrapped stripe", "wrapped textured brick"}));
    EXPECT_EQ(Names(LiGetTextureSpaceShaderNames),
              (std::vector<std::string>{"arbitrary plane2", "auto axis", "cylindrical2",
                                        "spherical2", "uv2", "x plane2", "y plane2", "z plane2"}));
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(ShaderLibraryTest, RegistrationPublishesEvaluateAndPrepare) {
    // One family of units: the type number, how many kinds it has (numbered from 0) and the
    // registry its components land in.
    struct Kind {
        int type;
        int count;
        LwList* registry;
    };
    const Kind kinds[] = {{0, 15, &gLwColourShaders.list}, {6, 8, &gLwTextureSpaceShaders.list}};
    for (const Kind& k : kinds)
        for (int kind = 0; kind < k.count; kind++) {
            LiShaderComponent* c =
                LwFindShaderComponent(k.registry, LibraryShaderName(k.type, kind));
            ASSERT_NE(c, nullptr) << kind;
            // A second registration keeps the first and still publishes.
            EXPECT_EQ(RegisterLibraryShader(k.type, kind), 0) << kind;
            EXPECT_EQ(LwFindShaderComponent(k.registry, LibraryShaderName(k.type, kind)), c);
            EXPECT_NE(gCurrentShaderEvaluate, nullptr);
            // The published routine is compared with both the preview and the full pointer, so a
            // unit must use one evaluate routine for the two.
            EXPECT_EQ(gCurrentShaderEvaluate, c->evaluate_preview);
            EXPECT_EQ(gCurrentShaderEvaluate, c->evaluate_full);
            EXPECT_EQ(gCurrentShaderPrepare, c->prepare);
            // Type 0, kind 0 is the one pair expected to publish no prepare routine. Comparing two
            // booleans also demands a non-null routine from the other 22 pairs.
            bool plain = k.type == 0 && kind == 0;
            EXPECT_EQ(gCurrentShaderPrepare == nullptr, plain) << kind;
        }
    // Pairs the library has no unit for register nothing.
    EXPECT_EQ(LiGetLibraryShader(0, 15), nullptr);
    // Kinds run from 0 to count - 1, so -1 lies just below the range as 15 lies just above it for
    // type 0. Type 8 has no units, not even kind 0.
    EXPECT_EQ(LiGetLibraryShader(6, -1), nullptr);
    EXPECT_EQ(LiGetLibraryShader(8, 0), nullptr);
    // A refused pair answers -1 and also clears the published routine, so a caller cannot pick up
    // the one left by the registration before it.
    EXPECT_EQ(RegisterLibraryShader(0, 15), -1);
    EXPECT_EQ(gCurrentShaderEvaluate, nullptr);
}

// Works without the fixture because the version text has to change between starting the core and
// registering. The harness is therefore reset, installed, started and stopped by hand, in that
// order.
TEST(ShaderLibraryVersion, ForeignVersionTextIsRefused) {
    KernelHarness& h = KernelHarness::Get();
    h.Reset();
    h.Install();
    StartKernelCore();
    gShaderLibraryVersion = "VUDE 1.4 12 Oct 1993";
    // The answer is 0, the same as for a repeated registration, so the mismatch shows in the
    // message and not in the return value.
    EXPECT_EQ(RegisterLibraryShader(0, 14), 0);
    EXPECT_TRUE(h.HasMessage(19, 1,
                             "colour shader \"wrapped stripe\" for VUDE 1.4 12 Oct 1993 is "
                             "incompatible with VUDE 1.5 12 Oct 1993"));
    // The routines are published all the same.
    EXPECT_NE(gCurrentShaderEvaluate, nullptr);
    // The version text is a global that outlives this test; without the restore, later
    // registrations would be compared with the foreign text.
    gShaderLibraryVersion = kLwVersionText;
    StopKernelCore();
    EXPECT_EQ(h.live_blocks, 0);
}

// ---- Parameter tables: the stored format, copied from the definitions ----

struct Entry {
    // One expected parameter. Values are written as floats whatever the type: integers and
    // switches use value[0] and are cast back when compared, reals use value[0], colours and
    // points use all three. Omitted elements are zero, so {1} means 1, 0, 0.
    const char* name;
    int type;
    float value[3];
};
constexpr int R = kLiParamReal, I = kLiParamInteger, C = kLiParamColour, P = kLiParamPoint,
              S = kLiParamSwitch;
// The expected definition of one unit. Type 0 is set on a state as a colour shader, other types
// are created as a texture space. The order of entries matters, because an entry's position is the
// parameter index.
struct UnitTable {
    int type;
    const char* shader;
    std::vector<Entry> entries;
    std::vector<const char*> requirements;
};

// Builds the table on the first call and returns the same one afterwards. Lists shared by several
// units are declared first, so a change to one of them alters the expectation for each unit that
// names it.
const std::vector<UnitTable>& UnitTables() {
    static const std::vector<const char*> wrapped = {"Co", "s", "t"};
    static const std::vector<const char*> solid = {"Co", "P", "s"};
    static const std::vector<const char*> oriented = {"Pw", "s",    "t",  "dPds", "dPdt",
                                                      "u",  "dPdu", "ds", "dt"};
    // The oriented list without "u" and "dPdu". "x plane2" uses neither list, as it requires P in
    // place of Pw.
    static const std::vector<const char*> world_plane = {"Pw",   "s",  "t", "dPds",
                                                         "dPdt", "ds", "dt"};
    static const std::vector<Entry> plane = {
        {"scale", R, {1}}, {"alignment", S, {0}}, {"mirror", S, {0}}, {"solid size", R, {1}}};
    // Shared by "solid polka" and "wrapped polka", which differ in their requirements only: P for
    // the solid one, t for the wrapped one. The checker entries serve "cubes" and "wrapped
    // checker" in the same way.
    static const std::vector<Entry> polka = {{"scale", R, {1}},
                                             {"separation", R, {1}},
                                             {"radius", R, {0.4f}},
                                             {"edge softness", R, {0.1f}},
                                             {"background colour", C, {1, 1, 1}},
                                             {"spot colour", C, {1, 0, 0}}};
    static const std::vector<Entry> checker = {
        {"size", R, {1}}, {"odd colour", C, {1, 1, 1}}, {"even colour", C, {0, 0, 0}}};
    // The first four parameters of both brick shaders. Their own colours are appended after these,
    // so they start at index 4.
    static const std::vector<Entry> brick = {{"scale", R, {1}},
                                             {"brick width", R, {0.9f}},
                                             {"brick height", R, {0.4f}},
                                             {"mortar size", R, {0.1f}}};
    // Takes the first list by value, so appending leaves the shared static list unchanged.
    auto with = [](std::vector<Entry> a, const std::vector<Entry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Builds the ten parameters that the four oriented spaces have in common. Only the first five
    // names vary, and only the fifth default: it comes in through e4, while the third and fourth
    // points are fixed at (0, 0, 0) and (0, 0, 1).
    auto oriented_entries = [](const char* n0, const char* n1, const char* n2, const char* n3,
                               const char* n4, Entry e4) {
        std::vector<Entry> e = {{n0, R, {1}},
                                {n1, R, {1}},
                                {n2, P, {0, 0, 0}},
                                {n3, P, {0, 0, 1}},
                                e4,
                                {"alignment", S, {0}},
                                {"mirror", S, {0}},
                                {"solid size", R, {1}},
                                {"decal count", I, {0}},
                                {"decals", I, {0}}};
        // Index 4 is the entry taken from e4; its name is replaced here so that the five names can
        // be passed side by side.
        e[4].name = n4;
        return e;
    };
    static const std::vector<UnitTable> tables = {
        {0, "plain2", {{"colour", C, {1, 1, 1}}}, {"Co", "s"}},
        {0,
         "wrapped image",
         {{"texture", I, {0}},
          {"flags", I, {14}},
          {"repeat s", I, {1}},
          {"repeat t", I, {1}},
          {"colour", C, {1, 1, 1}},
          {"scale", R, {1}}},
         {"Co", "N", "s", "t", "dPds", "dPdt"}},
        {0,
         "blue marble",
         {{"scale", R, {1}}, {"detail", I, {3}}, {"colour", C, {0.4f, 0.4f, 0.6f}}},
         solid},
        {0,
         "marble",
         {{"scale", R, {1}},
          {"detail", I, {4}},
          {"ground colour", C, {1, 0.75f, 0.85f}},
          {"vein colour", C, {0.775f, 0.63f, 0.875f}},
          {"vein contrast", R, {1}},
          {"grain", R, {1}},
          {"grain scale", R, {1}}},
         solid},
        {0,
         "simple wood",
         {{"scale", R, {1}},
          {"light wood colour", C, {1, 0.965f, 0.8f}},
          {"dark wood colour", C, {0.98f, 0.85f, 0.53f}},
          {"noise", R, {0.5f}}},
         {"Co", "Pw", "s"}},
        {0, "wrapped brick",
         with(brick, {{"brick colour", C, {1, 0.58f, 0.19f}},
                      {"mortar colour", C, {0.58f, 0.58f, 0.58f}}}),
         wrapped},
        {0, "wrapped textured brick",
         with(brick, {{"brick colour 1", C, {0.5f, 0.1f, 0}},
                      {"brick colour 2", C, {0.7f, 0.2f, 0}},
                      {"mortar colour", C, {0.3f, 0.3f, 0.3f}},
                      {"rough scale", R, {1}},
                      {"rough amplitude", R, {1}}}),
         wrapped},
        {0,
         "chrome",
         {{"base colour", C, {1, 1, 1}}, {"mix", R, {0.5f}}},
         {"Co", "N", "dPds", "unitI"}},
        {0, "cubes", checker, solid},
        {0,
         "solid clouds",
         {{"scale", R, {1}},
          {"background colour", C, {0, 0, 1}},
          {"clouds colour", C, {1, 1, 1}},
          {"detail", I, {2}}},
         solid},
        {0, "solid polka", polka, solid},
        {0, "wrapped polka", polka, wrapped},
        {0, "wrapped checker", checker, wrapped},
        {0,
         "wrapped grid",
         {{"scale", R, {1}},
          {"width", R, {0.8f}},
          {"height", R, {0.8f}},
          {"grid size", R, {0.2f}},
          {"grid colour", C, {1, 0, 0}},
          {"background colour", C, {1, 1, 1}}},
         wrapped},
        {0,
         "wrapped stripe",
         {{"size", R, {1}},
          {"width", R, {0.2f}},
          {"background colour", C, {1, 1, 1}},
          {"stripe colour", C, {1, 0, 0}},
          {"fuzz", R, {0.1f}},
          {"angle", R, {0}}},
         wrapped},
        {6, "z plane2", plane, world_plane},
        {6, "y plane2", plane, world_plane},
        {6, "x plane2", plane, {"P", "s", "t", "dPds", "dPdt", "ds", "dt"}},
        {6,
         "uv2",
         {{"u scale", R, {1}},
          {"v scale", R, {1}},
          {"alignment", S, {0}},
          {"mirror", S, {0}},
          {"solid size", R, {1}},
          {"decal count", I, {0}},
          {"decals", I, {0}},
          {"u origin", R, {0}},
          {"v origin", R, {0}}},
         {"s", "t", "dPds", "dPdt", "u", "v", "dPdu", "dPdv", "du", "dv", "ds", "dt"}},
        {6, "arbitrary plane2",
         oriented_entries("scale", "aspect ratio", "origin", "normal vector", "up vector",
                          {"", P, {0, 1, 0}}),
         oriented},
        {6,
         "auto axis",
         oriented_entries("scale s", "scale t", "origin", "normal vector", "up vector",
                          {"", P, {0, 1, 0}}),
         {"Pw", "N", "s", "t", "dPds", "dPdt", "u", "dPdu", "ds", "dt"}},
        {6, "cylindrical2",
         oriented_entries("scale around axis", "scale along axis", "centre point", "axis direction",
                          "origin", {"", P, {1, 0, 0}}),
         oriented},
        {6, "spherical2",
         oriented_entries("latitude scale", "longitude scale", "centre point", "origin",
                          "axis direction", {"", P, {1, 0, 0}}),
         oriented},
    };
    return tables;
}

TEST_F(ShaderLibraryTest, ParameterTablesAndRequirementsAreTheStoredFormat) {
    // One state serves all the colour units, each LiSetColourShader call replacing the shader of
    // the unit before.
    LiState* state = LiCreateState();
    for (const UnitTable& unit : UnitTables()) {
        SCOPED_TRACE(unit.shader);
        const char* component_name = nullptr;
        int count = 0;
        const char** names = nullptr;
        int* types = nullptr;
        void** values = nullptr;
        // Stays null for colour units, so the delete at the end of the loop body also has to
        // accept null.
        LiTextureSpace* space = nullptr;
        LiShaderComponent* component;
        if (unit.type == 0) {
            LiSetColourShader(state, unit.shader);
            LiGetColourParameterTable(state, &component_name, &count, &names, &types, &values);
            component = state->colour_shader;
        } else {
            space = LiCreateTextureSpace(unit.shader);
            ASSERT_NE(space, nullptr);
            LiGetTextureSpaceParameterTable(space, &component_name, &count, &names, &types,
                                            &values);
            component = space->component;
        }
        // LiSetColourShader returns nothing to test. If a name were not found, the state would
        // keep the previous unit's shader, and this comparison is what would show it.
        ASSERT_STREQ(component_name, unit.shader);
        // Has to be an ASSERT: the loop below indexes unit.entries by the returned count and would
        // run past the end if the table were longer.
        ASSERT_EQ(count, static_cast<int>(unit.entries.size()));
        for (int i = 0; i < count; i++) {
            const Entry& e = unit.entries[i];
            EXPECT_STREQ(names[i], e.name) << i;
            EXPECT_EQ(types[i], e.type) << e.name;
            if (e.type == kLiParamInteger || e.type == kLiParamSwitch) {
                // Integers and switches are read as int32_t. Reading them as floats would compare
                // bit patterns, so the 14 of "flags" would not match.
                EXPECT_EQ(*static_cast<int32_t*>(values[i]), static_cast<int32_t>(e.value[0]))
                    << e.name;
            } else {
                int n = (e.type == kLiParamReal) ? 1 : 3;
                for (int c = 0; c < n; c++)
                    EXPECT_EQ(static_cast<float*>(values[i])[c], e.value[c]) << e.name << " " << c;
            }
        }
        // The expected requirements are built by the kernel's own routine from the names, then
        // compared as raw bytes. That covers padding too, so the routine has to leave the same
        // bytes for the same names.
        LiShaderRequirements expected;
        LwSetShaderRequirements(&expected, static_cast<int>(unit.requirements.size()),
                                unit.requirements.data());
        EXPECT_EQ(std::memcmp(&expected, &component->requirements, sizeof expected), 0);
        LiDeleteTextureSpace(space);
    }
    LiDeleteState(state);
}

// Follows two blocks of one component to show that each has its own values, then uses the header's
// `prepared` flag to show which calls make derived values stale.
TEST_F(ShaderLibraryTest, BlocksAreIndependentCopiesAndSettingClearsPrepared) {
    LiShaderComponent* c = LwFindShaderComponent(&gLwColourShaders.list, "wrapped stripe");
    ASSERT_NE(c, nullptr);
    void* a = LwMakeShaderParameters(c);
    // The global follows the maker: it names the newest block and moves on when b is made.
    EXPECT_EQ(gLatestParameterBlock, a);
    void* b = LwMakeShaderParameters(c);
    EXPECT_EQ(gLatestParameterBlock, b);
    const float wide = 0.5f;
    EXPECT_EQ(LwSetShaderParameter(c, a, "width", &wide), 1);
    int count;
    const char** names;
    int* types;
    void** values;
    c->parameter_table(b, &count, &names, &types, &values);
    // Index 1 is "width", whose default is 0.2. Block a was set to 0.5 just before, so 0.2 here
    // proves that b shares no storage with it.
    EXPECT_EQ(*static_cast<float*>(values[1]), 0.2f);
    // Fetched again for a, because the value pointers refer to the block the table was asked
    // about. The check after the refused set_parameter still reads through these.
    c->parameter_table(a, &count, &names, &types, &values);
    EXPECT_EQ(*static_cast<float*>(values[1]), 0.5f);

    // An index outside the table changes nothing but still clears `prepared`.
    LwPrepareShaderParameters(c, a);
    EXPECT_EQ(static_cast<LiParameterBlockHeader*>(a)->prepared, 1);
    // "wrapped stripe" has six parameters, indexes 0 to 5, so 6 is the first index past the table.
    // The answer 0 means nothing was stored.
    EXPECT_EQ(c->set_parameter(a, 6, &wide), 0);
    EXPECT_EQ(static_cast<LiParameterBlockHeader*>(a)->prepared, 0);
    EXPECT_EQ(*static_cast<float*>(values[1]), 0.5f);

    // A copy through the table is equal and unprepared.
    void* copy = LwCopyShaderParameters(c, a);
    c->parameter_table(copy, &count, &names, &types, &values);
    EXPECT_EQ(*static_cast<float*>(values[1]), 0.5f);
    EXPECT_EQ(static_cast<LiParameterBlockHeader*>(copy)->prepared, 0);
    for (void* block : {a, b, copy}) LwFreeShaderParameters(c, block);
}

TEST_F(ShaderLibraryTest, MakersWithoutMemoryAnswerNull) {
    LiShaderComponent* c = LwFindShaderComponent(&gLwColourShaders.list, "marble");
    // A fail_after of 0 makes the next allocation fail and -1 turns failures off again. It is
    // switched on only after each lookup, so that the failure falls on the block itself.
    h.fail_after = 0;
    EXPECT_EQ(LwMakeShaderParameters(c), nullptr);
    // A failed maker also clears the global, so it does not go on naming an older block.
    EXPECT_EQ(gLatestParameterBlock, nullptr);
    h.fail_after = -1;
    LiShaderComponent* space = LwFindTextureSpaceComponent("uv2");
    h.fail_after = 0;
    EXPECT_EQ(LwMakeShaderParameters(space), nullptr);
    h.fail_after = -1;
}

// ---- Handles ----

TEST_F(ShaderLibraryTest, HandlesNameObjectsUntilFreed) {
    int objects[40];
    std::vector<int32_t> ids;
    // The loop variable is a reference so that &o is the address of the array element, which the
    // checks below compare with.
    for (int& o : objects) ids.push_back(LiNewHandle(&o, sizeof o));
    for (int i = 0; i < 40; i++) {
        ASSERT_GT(ids[i], 0);
        EXPECT_EQ(LwHandleTarget(ids[i]), &objects[i]);
        EXPECT_EQ(LwHandleBytes(ids[i]), static_cast<long>(sizeof(int)));
    }
    EXPECT_EQ(LwHandleCount(), 40);
    // A null object gets id 0, and 0 resolves to null, so 0 can stand for "no object" wherever an
    // id is stored.
    EXPECT_EQ(LiNewHandle(nullptr, 4), 0);
    EXPECT_EQ(LwHandleTarget(0), nullptr);
    EXPECT_EQ(LwHandleTarget(-5), nullptr);
    // A positive id, 2147419111, that was not handed out. It has to be refused by lookup rather
    // than by a test of its sign.
    EXPECT_EQ(LwHandleTarget(0x7FFF0000 | 999), nullptr);

    // A freed id names nothing, even once its slot holds another object.
    LiFreeHandle(ids[3]);
    EXPECT_EQ(LwHandleTarget(ids[3]), nullptr);
    int other = 0;
    // The new id must differ from ids[3]; otherwise a stale copy of ids[3] would reach the new
    // object.
    int32_t reused = LiNewHandle(&other, 4);
    EXPECT_NE(reused, ids[3]);
    EXPECT_EQ(LwHandleTarget(reused), &other);
    EXPECT_EQ(LwHandleTarget(ids[3]), nullptr);
    LiFreeHandle(ids[3]);  // twice: nothing happens
    // The second free of ids[3] must not release the handle that was made after it.
    EXPECT_EQ(LwHandleTarget(reused), &other);

    LiFreeHandle(reused);
    // ids[3] is skipped because it is already gone. The count comes to 40 - 1 + 1 - 1 - 39 = 0.
    for (int i = 0; i < 40; i++)
        if (i != 3) LiFreeHandle(ids[i]);
    EXPECT_EQ(LwHandleCount(), 0);
    // The table went with the last handle; an old id still names nothing.
    int32_t again = LiNewHandle(&other, 4);
    // Ids do not start over when the table is rebuilt, so ids kept from the earlier table remain
    // unusable.
    EXPECT_NE(again, ids[0]);
    EXPECT_EQ(LwHandleTarget(ids[0]), nullptr);
    LiFreeHandle(again);

    // Freeing `again` dropped the last handle and the table with it, so the next LiNewHandle has
    // to allocate and meets the failure. With a handle still live it might not allocate at all.
    h.fail_after = 0;
    EXPECT_EQ(LiNewHandle(&other, 4), 0);
    h.fail_after = -1;
    EXPECT_TRUE(h.HasMessage(7, 1, "Cannot allocate shader handles"));
}

// ---- Texture spaces ----

class TextureSpaceTest : public ShaderLibraryTest {
protected:
    // Spaces made through Space belong to the fixture and are deleted before the base tear-down
    // runs. A test must not delete them itself.
    std::vector<LiTextureSpace*> spaces;
    void TearDown() override {
        for (LiTextureSpace* s : spaces) LiDeleteTextureSpace(s);
        ShaderLibraryTest::TearDown();
    }
    LiTextureSpace* Space(const char* name) {
        LiTextureSpace* s = LiCreateTextureSpace(name);
        EXPECT_NE(s, nullptr) << name;
        spaces.push_back(s);
        return s;
    }
    // The setters expect the answer 1, so a misspelt parameter name fails at the call rather than
    // in a later coordinate.
    static void SetInt(LiTextureSpace* s, const char* name, int32_t v) {
        EXPECT_EQ(LiSetTextureSpaceParameter(s, name, &v), 1) << name;
    }
    static void SetReal(LiTextureSpace* s, const char* name, float v) {
        EXPECT_EQ(LiSetTextureSpaceParameter(s, name, &v), 1) << name;
    }
    static void SetPoint(LiTextureSpace* s, const char* name, float x, float y, float z) {
        const float v[3] = {x, y, z};
        EXPECT_EQ(LiSetTextureSpaceParameter(s, name, v), 1) << name;
    }
    // Evaluates the space at world point p with shading normal n.
    static void Map(LiTextureSpace* s, float x, float y, float z, const float n[3] = nullptr) {
        // Preparing comes first on every call, because setting a parameter clears `prepared` and
        // evaluation would otherwise use values derived from the old setting.
        LwPrepareShaderParameters(s->component, s->parameters);
        LiShadingSample& sample = gShadingSample;
        // P and Pw receive the same point, so Map cannot tell which of them a space reads. A null
        // n leaves the normal from an earlier call in place.
        sample.Pw[0] = sample.P[0] = x;
        sample.Pw[1] = sample.P[1] = y;
        sample.Pw[2] = sample.P[2] = z;
        if (n) std::memcpy(sample.N, n, sizeof sample.N);
        s->component->evaluate_full(s->parameters);
    }
};

TEST_F(TextureSpaceTest, PlanesShiftScaleAndPublishTheirFrame) {
    LiTextureSpace* z = Space("z plane2");
    SetReal(z, "scale", 2.0f);
    SetInt(z, "alignment", 1);
    SetReal(z, "solid size", 4.0f);
    Map(z, 3.0f, 1.0f, 7.0f);
    // Scale 2 gives a step of 1/2, and the half-unit shift of alignment 1 is scaled with it: 3 *
    // 0.5 + 0.25 = 1.75. t runs against Y, so y = 1 gives -0.5.
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.5f * 3.0f + 0.25f);
    EXPECT_FLOAT_EQ(gShadingSample.t, -0.5f);
    EXPECT_EQ(gShadingSample.ds, 2.0f);
    EXPECT_EQ(gShadingSample.dt, 2.0f);
    // The reciprocal of "solid size": 1 / 4.
    EXPECT_EQ(gTextureFrame.solid_scale, 0.25f);
    EXPECT_EQ(gTextureFrame.axis_z[2], 1.0f);
    EXPECT_EQ(gTextureFrame.normal[2], 1.0f);

    // Scale 0: the raw coordinates with steps 1; solid size 0: scale 1.
    LiTextureSpace* y = Space("y plane2");
    SetReal(y, "scale", 0.0f);
    SetReal(y, "solid size", 0.0f);
    Map(y, 3.0f, 1.0f, 7.0f);
    // This plane runs against both its axes: s is -x and t is -z, so (3, 1, 7) gives -3 and -7.
    EXPECT_EQ(gShadingSample.s, -3.0f);
    EXPECT_EQ(gShadingSample.t, -7.0f);
    EXPECT_EQ(gShadingSample.ds, 1.0f);
    EXPECT_EQ(gShadingSample.dPdt[2], -1.0f);
    EXPECT_EQ(gTextureFrame.solid_scale, 1.0f);
    EXPECT_EQ(gTextureFrame.axis_x[0], -1.0f);
    EXPECT_EQ(gTextureFrame.normal[1], 1.0f);

    // "x plane2" maps the shading point P, not Pw.
    LiTextureSpace* x = Space("x plane2");
    LwPrepareShaderParameters(x->component, x->parameters);
    // Evaluated without Map because P and Pw have to differ. s is P.y and t is -P.z, giving 2 and
    // -5; reading Pw would give zeros.
    const float p[3] = {9, 2, 5}, pw[3] = {0, 0, 0};
    std::memcpy(gShadingSample.P, p, sizeof p);
    std::memcpy(gShadingSample.Pw, pw, sizeof pw);
    x->component->evaluate_full(x->parameters);
    EXPECT_EQ(gShadingSample.s, 2.0f);
    EXPECT_EQ(gShadingSample.t, -5.0f);
}

// Mirror 1 reflects s inside unit cells with an even floor: 0.25 lies in cell 0 and becomes 0.75,
// -1.25 lies in cell -2 and becomes -1.75, while 1.25 and -0.25 are kept. Mirror 2 reflects t in
// the odd cells: 1.25 becomes 1.75 and -0.25 becomes -0.75. Exactly 0 stays 0 under both.
TEST_F(TextureSpaceTest, MirrorRules) {
    struct Case {
        int mirror;
        float in;
        float out;
    };
    // s is read from Pw.x, t from -Pw.y of "z plane2" at scale 1.
    const Case cases[] = {
        {1, 0.25f, 0.75f}, {1, 1.25f, 1.25f}, {1, -0.25f, -0.25f}, {1, -1.25f, -1.75f},
        {1, 0.0f, 0.0f},   {2, 0.25f, 0.25f}, {2, 1.25f, 1.75f},   {2, -0.25f, -0.75f},
        {2, 0.0f, 0.0f},   {0, 0.25f, 0.25f},
    };
    LiTextureSpace* z = Space("z plane2");
    for (const Case& c : cases) {
        SetInt(z, "mirror", c.mirror);
        if (c.mirror == 2) {
            // t is -Pw.y, so the input is negated to make the unmirrored t equal to c.in.
            Map(z, 0.0f, -c.in, 0.0f);
            EXPECT_FLOAT_EQ(gShadingSample.t, c.out) << "t " << c.in;
        } else {
            Map(z, c.in, 0.0f, 0.0f);
            EXPECT_FLOAT_EQ(gShadingSample.s, c.out) << "s " << c.in;
        }
    }
}

// With a u scale of 0.5 and an origin of 0.1, the u-based value is (0.3 - 0.1) / 0.5 = 0.4 and the
// v-based value is -0.6. Alignment 8 swaps these two and their steps, but the direction vectors
// stay with u and v.
TEST_F(TextureSpaceTest, UvExchangesCoordinatesAndStepsButNotDirections) {
    LiTextureSpace* uv = Space("uv2");
    SetInt(uv, "alignment", 8);
    SetReal(uv, "u scale", 0.5f);
    SetReal(uv, "u origin", 0.1f);
    LiShadingSample& s = gShadingSample;
    s.u = 0.3f;
    s.v = 0.6f;
    s.du = 2.0f;
    s.dv = 3.0f;
    const float dPdu[3] = {0, 1, 0}, dPdv[3] = {0, 0, 1};
    std::memcpy(s.dPdu, dPdu, sizeof dPdu);
    std::memcpy(s.dPdv, dPdv, sizeof dPdv);
    // The point is irrelevant here: Map does not touch u, v and their derivatives, so the values
    // set above reach the evaluation.
    Map(uv, 0, 0, 0);
    EXPECT_FLOAT_EQ(s.s, -0.6f);                      // the v-based value
    EXPECT_FLOAT_EQ(s.t, 2.0f * 0.3f - 2.0f * 0.1f);  // the u-based value
    EXPECT_EQ(s.ds, 3.0f);                            // v step x dv
    EXPECT_EQ(s.dt, 0.5f * 2.0f);                     // u step x du
    EXPECT_EQ(s.dPds[1], 1.0f);                       // still dPdu
    EXPECT_EQ(s.dPdt[2], -1.0f);                      // -dPdv
    EXPECT_EQ(gTextureFrame.axis_z[0], 1.0f);         // dPdu x dPdv
    EXPECT_EQ(gTextureFrame.normal[0], 1.0f);

    // Alignment 1 and 2 without the exchange: s + 0.5 and t - 0.5.
    SetInt(uv, "alignment", 3);
    Map(uv, 0, 0, 0);
    EXPECT_FLOAT_EQ(s.s, 2.0f * 0.3f - 2.0f * 0.1f + 0.5f);
    EXPECT_FLOAT_EQ(s.t, -0.6f - 0.5f);
    EXPECT_EQ(s.ds, 1.0f);
}

TEST_F(TextureSpaceTest, DecalLayersReachTheLayerRoutines) {
    int decal_records[4] = {};
    int32_t id = LiNewHandle(decal_records, sizeof decal_records);
    LiTextureSpace* uv = Space("uv2");
    SetInt(uv, "decal count", 3);
    SetInt(uv, "decals", id);
    // What the harness's layer evaluation will answer. The space passes it on to gLayersActive,
    // which is how 1 here and 0 further down become visible.
    h.decal_result = 1;
    Map(uv, 0, 0, 0);
    ASSERT_EQ(h.decals_prepared.size(), 1u);
    EXPECT_EQ(h.decals_prepared[0].count, 3);
    // The parameter holds only the integer id; the layer routines must receive the array it
    // resolves to.
    EXPECT_EQ(h.decals_prepared[0].decals, decal_records);
    ASSERT_EQ(h.decals_evaluated.size(), 1u);
    EXPECT_EQ(h.decals_evaluated[0].decals, decal_records);
    EXPECT_EQ(gLayersActive, 1);
    EXPECT_EQ(gLayerCount, 3);
    EXPECT_EQ(gLayerArray, decal_records);

    // The planes leave the switch as it was.
    LiTextureSpace* z = Space("z plane2");
    Map(z, 1, 1, 1);
    EXPECT_EQ(gLayersActive, 1);

    // Count 0 clears it without calling the layer routines.
    SetInt(uv, "decal count", 0);
    Map(uv, 0, 0, 0);
    EXPECT_EQ(gLayersActive, 0);
    EXPECT_EQ(h.decals_evaluated.size(), 1u);

    // An unknown id is no decals.
    gLayersActive = 1;
    SetInt(uv, "decal count", 3);
    // Only one handle is live, so id + 1 resolves to null. Neither layer routine may then run,
    // although the count is 3.
    SetInt(uv, "decals", id + 1);
    Map(uv, 0, 0, 0);
    EXPECT_EQ(gLayersActive, 0);
    EXPECT_EQ(h.decals_evaluated.size(), 1u);
    EXPECT_EQ(h.decals_prepared.size(), 1u);

    // The oriented spaces carry decals too.
    LiTextureSpace* cylinder = Space("cylindrical2");
    SetInt(cylinder, "decal count", 2);
    SetInt(cylinder, "decals", id);
    h.decal_result = 0;
    Map(cylinder, 0, 1, 0);
    EXPECT_EQ(h.decals_evaluated.size(), 2u);
    // The count is still published when the evaluation answers 0; only the switch goes off.
    EXPECT_EQ(gLayersActive, 0);
    EXPECT_EQ(gLayerCount, 2);
    // Freed after the last evaluation that needs the array. The spaces keep the bare id until
    // tear-down.
    LiFreeHandle(id);
}

// With the default frame, angle 0 is at +X and the axis is Z. (0, 1, 0) is a quarter turn, so s =
// 0.25, and at radius 1 a full turn is 2 pi long, which is the expected ds.
TEST_F(TextureSpaceTest, CylinderAngles) {
    LiTextureSpace* c = Space("cylindrical2");
    Map(c, 0, 1, 0);
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.25f);
    EXPECT_FLOAT_EQ(gShadingSample.t, 0.0f);
    EXPECT_FLOAT_EQ(gShadingSample.ds, 6.2831855f);
    Map(c, 0, -1, 0);
    // Angles are signed, so a quarter turn backwards is -0.25. Alignment 4 then brings the same
    // point to 0.75.
    EXPECT_FLOAT_EQ(gShadingSample.s, -0.25f);
    SetInt(c, "alignment", 4);
    Map(c, 0, -1, 0);
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.75f);
    // Along the axis t falls; on the axis s is 0 with step 1.
    SetInt(c, "alignment", 0);
    Map(c, 1, 0, 2);
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.0f);
    EXPECT_FLOAT_EQ(gShadingSample.t, -2.0f);
    EXPECT_EQ(gShadingSample.dPdt[2], -1.0f);
    Map(c, 0, 0, 3);
    EXPECT_EQ(gShadingSample.s, 0.0f);
    EXPECT_EQ(gShadingSample.ds, 1.0f);
    // A scale around the axis below 0.001 is a full turn.
    SetReal(c, "scale around axis", 0.0005f);
    Map(c, 0, 1, 0);
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.25f);
    EXPECT_EQ(gTextureFrame.axis_x[0], 1.0f);
    EXPECT_EQ(gTextureFrame.axis_y[1], 1.0f);
}

TEST_F(TextureSpaceTest, SphereLatitudeAndAxis) {
    LiTextureSpace* s = Space("spherical2");
    // The spherical defaults put the origin at Z and the axis at X, the reverse of the cylinder.
    // Both are set here so that the points can be read as for the cylinder.
    SetPoint(s, "origin", 1, 0, 0);
    SetPoint(s, "axis direction", 0, 0, 1);
    Map(s, 0, 1, 0);  // on the equator, a quarter turn round
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.25f);
    EXPECT_NEAR(gShadingSample.t, 0.0f, 1e-6f);
    // Kept just off the axis, where the fixed values checked next would apply. t falls by 0.5 from
    // equator to pole; 0.002 radians short of the pole is about 0.0006 in t, inside the 1e-3
    // tolerance.
    Map(s, 0.002f, 0, 1);  // towards +Z
    EXPECT_NEAR(gShadingSample.t, -0.5f, 1e-3f);
    Map(s, 0, 0, -2);  // on the axis
    EXPECT_EQ(gShadingSample.s, 0.0f);
    EXPECT_EQ(gShadingSample.t, 0.0f);
    EXPECT_EQ(gShadingSample.ds, 1.0f);
    EXPECT_EQ(gShadingSample.dt, 1.0f);
    // Alignment 2 shifts t only; mirror 2 mirrors t only.
    SetInt(s, "alignment", 2);
    Map(s, 0, 1, 0);
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.25f);
    EXPECT_NEAR(gShadingSample.t, -0.5f, 1e-6f);
    SetInt(s, "alignment", 0);
    SetInt(s, "mirror", 2);
    Map(s, 0, 1, 1);  // t = -0.25 before mirroring
    EXPECT_FLOAT_EQ(gShadingSample.s, 0.25f);
    // The point lies 45 degrees above the equator. Its cell from -1 to 0 is odd and is reflected,
    // so -0.25 becomes -1 + 0.25 = -0.75, as on the planes.
    EXPECT_NEAR(gShadingSample.t, -0.75f, 1e-6f);
}

TEST_F(TextureSpaceTest, ArbitraryPlaneAndAutoAxis) {
    LiTextureSpace* a = Space("arbitrary plane2");
    SetPoint(a, "normal vector", 0, 0, 0);  // as (0, 0, 1)
    SetPoint(a, "up vector", 0, 0, 1);      // parallel: X = (-1, 0, 0)
    SetReal(a, "aspect ratio", 0.0005f);    // as 1
    Map(a, 2, 3, 0);
    EXPECT_FLOAT_EQ(gShadingSample.s, -2.0f);
    // t is measured against axis_y, which is -Y in this frame, so y = 3 gives +3.
    EXPECT_FLOAT_EQ(gShadingSample.t, 3.0f);
    EXPECT_EQ(gShadingSample.dPds[0], -1.0f);
    EXPECT_EQ(gTextureFrame.axis_y[1], -1.0f);  // -Y
    SetInt(a, "alignment", 1);
    Map(a, 2, 3, 0);
    EXPECT_FLOAT_EQ(gShadingSample.s, -1.5f);

    LiTextureSpace* autoaxis = Space("auto axis");
    // The offset lies along X alone, so it appears in s where s is read from X and drops out where
    // s is read from Y.
    SetPoint(autoaxis, "origin", 0.5f, 0, 0);
    const float down[3] = {0, 0, -1};
    Map(autoaxis, 2, 1, 0, down);
    EXPECT_FLOAT_EQ(gShadingSample.s, -(2.0f - 0.5f));  // case A, sigma -1
    EXPECT_FLOAT_EQ(gShadingSample.t, -1.0f);
    EXPECT_EQ(gTextureFrame.normal[2], -1.0f);
    EXPECT_EQ(gShadingSample.dPds[0], -1.0f);
    // A normal along X picks case B: s from Y, t from the unit normal.
    const float side[3] = {1, 0, 0};
    Map(autoaxis, 2, 1, 4, side);
    EXPECT_FLOAT_EQ(gShadingSample.s, 1.0f);
    EXPECT_FLOAT_EQ(gShadingSample.t, -4.0f);
    EXPECT_EQ(gTextureFrame.normal[0], 1.0f);
    // Along -Y (that is U): case C.
    const float front[3] = {0, -1, 0};
    Map(autoaxis, 2, 1, 4, front);
    // s is read from X again, without the sign change seen for the downward normal: 2 - 0.5 = 1.5.
    EXPECT_FLOAT_EQ(gShadingSample.s, 1.5f);
    EXPECT_EQ(gTextureFrame.normal[1], -1.0f);
}

}  // namespace
