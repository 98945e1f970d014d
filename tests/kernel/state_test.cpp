/*
 * Checks how a state ties shader components to parameter blocks and when its prepared colour is
 * computed anew. The fixture registers mock shaders, two of which write a colour into
 * gShadingSample, so LwPrepareState can be followed from the parameter block to the colour it
 * returns. Shader and parameter changes clear `prepared`, and the next LwPrepareState shades
 * again. Further tests cover copying, the default state, null arguments, failed allocation and the
 * spread of a state through nested groups.
 */
#include <cstring>

#include "mockshader.h"

namespace {

// Shades with the block's colour alone, so the prepared colour shows directly which block a state
// was using.
void PlainColour(void* block) {
    auto* b = static_cast<MockBlock*>(block);
    for (int i = 0; i < 3; i++) gShadingSample.Co[i] = b->colour[i];
}

// Records the sample it is evaluated in, and a colour made of it.
LiShadingSample gProbed;
// Starts as true so that the check for false also fails if Probe was not run.
bool gProbedSurface = true;
void Probe(void*) {
    LiShadingSample& s = gShadingSample;
    gProbed = s;
    gProbedSurface = s.primitive || s.surface;
    s.Co[0] = s.N[2] - s.P[0];
    s.Co[1] = -s.I[0] * s.ds;
    s.Co[2] = -s.dPdt[1] + s.s;
}

class StateTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // The counters are global, so they are reset to keep one test's calls out of the next
        // test's counts.
        gMock = MockCounts{};
        RegisterMock(LiRegisterColourShader, "plain", PlainColour);
        RegisterMock(LiRegisterColourShader, "probe", Probe);
        // Requirements declared by the mocks, which the state's needs_ flags are expected to
        // reflect. The counts 2 and 3 passed below have to match these arrays. "matte" declares
        // none.
        const char* st[] = {"s", "t"};
        const char* uv[] = {"u", "Ci", "ray_trace"};
        RegisterMock(LiRegisterReflectanceShader, "textured", MockEvaluate, 2, st);
        RegisterMock(LiRegisterReflectanceShader, "matte");
        RegisterMock(LiRegisterDisplacementShader, "bumps", MockEvaluate, 3, uv);
    }
};

// Reads the first entry of the colour table as a float. It suits the mock shaders, whose first
// parameter is "value"; a shader without parameters would leave nothing to read.
float ColourValue(LiState* state) {
    const char* name;
    int count;
    const char** names;
    int* types;
    void** values;
    LiGetColourParameterTable(state, &name, &count, &names, &types, &values);
    return *static_cast<float*>(values[0]);
}

TEST_F(StateTest, NewStateTakesTheDefaultComponentsWithFreshBlocks) {
    LiState* a = LiCreateState();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->colour_shader->name, "null");
    EXPECT_EQ(a->transparency_enabled, 1);
    EXPECT_EQ(a->displacement_enabled, 1);
    EXPECT_EQ(a->needs_st, 0);
    float colour[3];
    LwPrepareState(a, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    // A null state still writes the colour: black, where the default components gave white.
    LwPrepareState(nullptr, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);

    // With "plain" as the default colour a new state gets plain's defaults.
    auto* block = static_cast<MockBlock*>(LiSetDefaultColourShader("plain"));
    ASSERT_NE(block, nullptr);
    // Changes the default state's own block. The new state must still read 0.5, the component's
    // default, which shows that its block is made afresh and not copied from the default state.
    block->value = 9.0f;
    LiState* b = LiCreateState();
    EXPECT_STREQ(b->colour_shader->name, "plain");
    EXPECT_NE(b->colour_parameters, block);
    EXPECT_FLOAT_EQ(ColourValue(b), 0.5f);
    EXPECT_EQ(LiSetDefaultColourShader("unknown"), nullptr);
    LiDeleteState(a);
    LiDeleteState(b);
}

TEST_F(StateTest, CopiesAreIndependent) {
    LiState* source = LiCreateState();
    LiSetColourShader(source, "plain");
    LiSetStateTag(source, 42);
    LiSetStateDisplacementEnabled(source, 0);
    float v = 0.25f;
    LiSetColourParameter(source, "value", &v);
    LiState* copy = LiCopyState(source);
    ASSERT_NE(copy, nullptr);
    // The component is shared between source and copy, while the parameter block is not.
    EXPECT_EQ(copy->colour_shader, source->colour_shader);
    EXPECT_NE(copy->colour_parameters, source->colour_parameters);
    EXPECT_FLOAT_EQ(ColourValue(copy), 0.25f);
    // Both start at values other than the expected ones, so a getter that wrote nothing would
    // fail.
    int tag = 0, on = 1;
    LiGetStateTag(copy, &tag);
    LiGetStateDisplacementEnabled(copy, &on);
    EXPECT_EQ(tag, 42);
    EXPECT_EQ(on, 0);

    v = 0.75f;
    LiSetColourParameter(source, "value", &v);
    EXPECT_FLOAT_EQ(ColourValue(copy), 0.25f);
    EXPECT_FLOAT_EQ(ColourValue(source), 0.75f);
    LiDeleteState(source);
    // Read after the source is gone, so the copy cannot be leaning on the source's block.
    EXPECT_FLOAT_EQ(ColourValue(copy), 0.25f);
    LiDeleteState(copy);

    EXPECT_EQ(LiCopyState(nullptr), nullptr);
    EXPECT_TRUE(h.HasMessage(9, 1, "LiCopyState: called with invalid handle"));
}

TEST_F(StateTest, DefaultStateCannotBeDeleted) {
    // Deleting the default state must be refused as a whole: one message, its components still in
    // place, and new states still possible afterwards.
    LiState* def = LwGetDefaultState();
    LiShaderComponent* colour = def->colour_shader;
    LiDeleteState(def);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].type, 9);
    EXPECT_EQ(h.messages[0].severity, 1);
    EXPECT_EQ(h.messages[0].text, "LiDeleteState: cannot delete default state");
    EXPECT_EQ(def->colour_shader, colour);
    LiState* after = LiCreateState();
    ASSERT_NE(after, nullptr);
    LiDeleteState(after);
    LiDeleteState(nullptr);
    // The count is still 1, so deleting null is silent, unlike deleting the default state.
    EXPECT_EQ(h.messages.size(), 1u);
}

TEST_F(StateTest, ShaderChangesRecomputeTheSummary) {
    LiState* s = LiCreateState();
    LiSetReflectanceShader(s, "textured");
    EXPECT_EQ(s->needs_st, 1);
    LiSetDisplacementShader(s, "bumps");
    EXPECT_EQ(s->needs_uv, 1);
    EXPECT_EQ(s->needs_Ci, 1);
    EXPECT_EQ(s->needs_ray_trace, 1);
    LiSetReflectanceShader(s, "matte");
    // Dropping "textured" clears needs_st while needs_uv stays for "bumps": the flags are gathered
    // again from the current shaders instead of piling up.
    EXPECT_EQ(s->needs_st, 0);
    EXPECT_EQ(s->needs_uv, 1);

    // An unknown name changes nothing, not even `prepared`.
    float colour[3];
    // Prepared first so that the flag is 1; otherwise a clearing by the unknown name would go
    // unnoticed.
    LwPrepareState(s, colour);
    void* block = s->reflectance_parameters;
    LiSetReflectanceShader(s, "no such shader");
    EXPECT_EQ(s->reflectance_parameters, block);
    EXPECT_EQ(s->prepared, 1);
    // The same component again still gives a fresh block of defaults.
    LiSetReflectanceShader(s, "matte");
    EXPECT_EQ(s->prepared, 0);
    LiDeleteState(s);
}

TEST_F(StateTest, PrepareComputesTheRepresentativeColourOnce) {
    LiState* s = LiCreateState();
    LiSetColourShader(s, "plain");
    const float red[3] = {1.0f, 0.0f, 0.0f};
    LiSetColourParameter(s, "colour", red);
    // Marks in the global sample. Preparing shades through that same sample, so it has to save it
    // and put it back.
    gShadingSample.P[0] = 5.0f;
    gShadingSample.Co[1] = 0.3f;
    float colour[3];
    LwPrepareState(s, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_EQ(s->prepared, 1);
    // The sample is left as it was.
    EXPECT_FLOAT_EQ(gShadingSample.P[0], 5.0f);
    EXPECT_FLOAT_EQ(gShadingSample.Co[1], 0.3f);
    // The mock counts its prepare calls. An unchanged count after the second LwPrepareState shows
    // that the colour came from the state.
    int prepares = gMock.prepare;
    LwPrepareState(s, colour);
    EXPECT_EQ(gMock.prepare, prepares);
    // Switches keep `prepared`; parameters clear it.
    LiSetStateTransparencyEnabled(s, 0);
    EXPECT_EQ(s->prepared, 1);
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    LiSetColourParameter(s, "colour", blue);
    EXPECT_EQ(s->prepared, 0);
    LwPrepareState(s, colour);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    LiDeleteState(s);
}

// The colour a state stands for is its shader's at one fixed sample, whatever
// sample the render was at.
TEST_F(StateTest, TheRepresentativeColourIsShadedAtTheCanonicalSample) {
    LiState* s = LiCreateState();
    LiSetColourShader(s, "probe");
    LiShadingSample& here = gShadingSample;
    // Three unequal, non-zero values, so that any component left over from the render's sample
    // shows up in the table below.
    const float odd[3] = {7, -3, 2};
    std::memcpy(here.P, odd, sizeof odd);
    std::memcpy(here.N, odd, sizeof odd);
    std::memcpy(here.I, odd, sizeof odd);
    here.s = here.t = 0.25f;
    here.ds = here.dt = 0.5f;
    float colour[3];
    LwPrepareState(s, colour);
    // The canonical sample: the point at the origin, the eye at +X and therefore I = P - E = (-1,
    // 0, 0), the normal along +Z, and t running against Y.
    const struct {
        const char* name;
        const float* got;
        float x, y, z;
    } expected[] = {
        {"P", gProbed.P, 0, 0, 0},       {"Pw", gProbed.Pw, 0, 0, 0},    {"E", gProbed.E, 1, 0, 0},
        {"I", gProbed.I, -1, 0, 0},      {"unitI", gProbed.unitI, -1, 0, 0}, {"N", gProbed.N, 0, 0, 1},
        {"Ng", gProbed.Ng, 0, 0, 1},     {"dPds", gProbed.dPds, 1, 0, 0}, {"dPdt", gProbed.dPdt, 0, -1, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_FLOAT_EQ(e.got[0], e.x);
        EXPECT_FLOAT_EQ(e.got[1], e.y);
        EXPECT_FLOAT_EQ(e.got[2], e.z);
    }
    EXPECT_FLOAT_EQ(gProbed.s, 0.0f);
    EXPECT_FLOAT_EQ(gProbed.t, 0.0f);
    EXPECT_FLOAT_EQ(gProbed.ds, 1.0f);
    EXPECT_FLOAT_EQ(gProbed.dt, 1.0f);
    EXPECT_FALSE(gProbedSurface);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 1.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    // The render's own sample is back as it was.
    EXPECT_FLOAT_EQ(here.P[0], 7.0f);
    EXPECT_FLOAT_EQ(here.N[1], -3.0f);
    EXPECT_FLOAT_EQ(here.s, 0.25f);
    LiDeleteState(s);
}

TEST_F(StateTest, NullStatesAreIgnored) {
    // A marker. The switch getter must leave it alone for a null state, whereas the table getter
    // below overwrites "x" and 3 with null and 0.
    int on = 7;
    LiSetColourShader(nullptr, "plain");
    EXPECT_EQ(LiSetColourParameter(nullptr, "value", &on), 0);
    LiGetStateTransparencyEnabled(nullptr, &on);
    EXPECT_EQ(on, 7);
    const char* name = "x";
    int count = 3;
    const char** names;
    int* types;
    void** values;
    LiGetReflectanceParameterTable(nullptr, &name, &count, &names, &types, &values);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(count, 0);
    // Unlike LiCopyState, none of these calls reports a null state.
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(StateTest, MakersWithoutMemoryRefuseWithAMessage) {
    LiState* s = LiCreateState();  // the record list has a block now
    LiSetColourShader(s, "plain");
    h.fail_after = 0;
    // The record comes from the list, but plain's block cannot be made.
    EXPECT_EQ(LiCopyState(s), nullptr);
    EXPECT_TRUE(h.HasMessage(7, 1, "LiCopyState: cannot allocate state"));
    h.fail_after = -1;
    LiDeleteState(s);
    StopKernelCore();  // no block left anywhere to serve a record
    // Restarted while allocation still works. The failure is switched on afterwards, so it falls
    // on the new state's record.
    StartKernelCore();
    h.messages.clear();
    h.fail_after = 0;
    EXPECT_EQ(LiCreateState(), nullptr);
    h.fail_after = -1;
    EXPECT_TRUE(h.HasMessage(7, 1, "LiCreateState: cannot allocate state"));
}

// A shader whose block cannot be made leaves the stage as it was, so the
// next render still shades with a block its component made.
TEST_F(StateTest, ShaderChangesWithoutMemoryKeepTheStage) {
    LiState* s = LiCreateState();
    LiSetColourShader(s, "plain");
    const float red[3] = {1.0f, 0.0f, 0.0f};
    LiSetColourParameter(s, "colour", red);
    LiSetReflectanceShader(s, "textured");
    float colour[3];
    LwPrepareState(s, colour);
    struct Change {
        void (*set)(LiState*, const char*);
        const char* name;
        const char* message;
    };
    // One case per setter. The colour case asks for the shader already set, which still needs a
    // new block and so can still fail.
    const Change changes[] = {
        {LiSetColourShader, "plain", "LiSetColourShader: cannot allocate parameters"},
        {LiSetReflectanceShader, "matte", "LiSetReflectanceShader: cannot allocate parameters"},
    };
    for (const Change& c : changes) {
        h.messages.clear();
        // A member-wise copy used only to compare pointers; it owns nothing.
        LiState before = *s;
        h.fail_after = 0;
        c.set(s, c.name);
        h.fail_after = -1;
        EXPECT_EQ(s->colour_shader, before.colour_shader) << c.name;
        EXPECT_EQ(s->colour_parameters, before.colour_parameters) << c.name;
        EXPECT_EQ(s->reflectance_shader, before.reflectance_shader) << c.name;
        EXPECT_EQ(s->reflectance_parameters, before.reflectance_parameters) << c.name;
        // Still 1 because "textured" is in place. Had "matte" been taken up without its block, the
        // flag would have been cleared.
        EXPECT_EQ(s->needs_st, 1) << c.name;
        EXPECT_TRUE(h.HasMessage(7, 1, c.message)) << c.name;
    }
    // Without this the state would return its stored colour, and the kept block would not be
    // shaded with.
    LiSetColourParameter(s, "colour", red);  // unprepared again
    LwPrepareState(s, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);

    // The default state's setter answers null and keeps its block.
    void* block = LiSetDefaultColourShader("plain");
    ASSERT_NE(block, nullptr);
    h.fail_after = 0;
    EXPECT_EQ(LiSetDefaultColourShader("plain"), nullptr);
    h.fail_after = -1;
    EXPECT_EQ(LwGetDefaultState()->colour_parameters, block);
    LiState* fresh = LiCreateState();
    ASSERT_NE(fresh, nullptr);
    LwPrepareState(fresh, colour);
    // The mock's default colour, reached through a block of the new state's own after the setter
    // had failed.
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    LiDeleteState(fresh);
    LiDeleteState(s);
}

// The outer group holds the inner group and leaf 2, and the inner group holds leaves 0 and 1, so
// reaching leaf 0 takes two levels of descent.
TEST_F(StateTest, PrimitiveStateReachesEveryMemberOfNestedGroups) {
    LiPrimitive leaves[3] = {};
    LiPrimitive* inner_members[2] = {&leaves[0], &leaves[1]};
    LwContainerRecord inner_data = {2, inner_members, nullptr};
    LiPrimitive inner = {};
    inner.type = kPrimGroup;
    inner.data = &inner_data;
    LiPrimitive* outer_members[2] = {&inner, &leaves[2]};
    LwContainerRecord outer_data = {2, outer_members, nullptr};
    LiPrimitive outer = {};
    outer.type = kPrimGroup;
    outer.data = &outer_data;

    LiState* s = LiCreateState();
    LiSetPrimitiveState(&outer, s);
    for (LiPrimitive* p : {&outer, &inner, &leaves[0], &leaves[1], &leaves[2]}) {
        LiState* got = nullptr;
        LiGetPrimitiveState(p, &got);
        EXPECT_EQ(got, s);
    }
    // A null state is ignored and the members keep s. A null texture space, further down, is
    // stored in every member instead.
    LiSetPrimitiveState(&outer, nullptr);
    EXPECT_EQ(leaves[0].state, s);
    // Starts as s, so the null result shows that the getter writes even for a null primitive.
    LiState* got = s;
    LiGetPrimitiveState(nullptr, &got);
    EXPECT_EQ(got, nullptr);

    LiTextureSpace space = {};
    LiSetPrimitiveTextureSpace(&outer, &space);
    EXPECT_EQ(leaves[1].textureSpace, &space);
    LiSetPrimitiveTextureSpace(&outer, nullptr);
    for (LiPrimitive* p : {&outer, &inner, &leaves[0], &leaves[1], &leaves[2]})
        EXPECT_EQ(p->textureSpace, nullptr);
    LiDeleteState(s);
}

}  // namespace
