/*
 * Checks how the kernel runs the shader stages for one sample and how it saves and restores that
 * sample around nested rays. Small stage functions log their names and write simple values into
 * the global gShadingSample, so a test can compare both the call order and the resulting numbers.
 * The fixture registers them and builds a state with colour and reflectance; tests add
 * transparency, displacement or a foreground as needed. A shading run sets the context, selects
 * the stages from the state and then shades, in that order. Later tests cover the sample stack and
 * the reversal of normals.
 */
#include <string>
#include <vector>

#include "mockshader.h"

namespace {

// Stage shaders that log their calls and write recognisable results.
std::vector<std::string> gCalls;
// Opacity that Transparency will report; a test sets it before shading, and SetUp puts it back to
// 1.
float gAlpha = 1.0f;

void Displace(void*) {
    gCalls.push_back("displacement");
    gShadingSample.N[0] = 0.0f;
    gShadingSample.N[1] = 1.0f;
    gShadingSample.N[2] = 0.0f;
}
void Transparency(void*) {
    gCalls.push_back("transparency");
    gShadingSample.alpha = gAlpha;
    for (float& c : gShadingSample.To) c = 0.4f;
}
void Colour(void*) {
    gCalls.push_back("colour");
    for (float& c : gShadingSample.Co) c = 0.8f;
}
// Multiplies what Colour left, so order shows in the result: 0.8 * 0.5 gives 0.4, while running
// before Colour would leave 0.8.
void Reflectance(void*) {
    gCalls.push_back("reflectance");
    for (float& c : gShadingSample.Co) c *= 0.5f;
}
// Touches only the red channel, so tests that read green or blue see the surface result without
// this addition.
void Foreground(void*) {
    gCalls.push_back("foreground");
    gShadingSample.Co[0] += 0.1f;
}

class ShadeTest : public KernelTest {
protected:
    LiState* state = nullptr;
    void SetUp() override {
        KernelTest::SetUp();
        gCalls.clear();
        gAlpha = 1.0f;
        RegisterMock(LiRegisterColourShader, "colour", Colour);
        RegisterMock(LiRegisterReflectanceShader, "reflectance", Reflectance);
        RegisterMock(LiRegisterTransparencyShader, "transparency", Transparency);
        RegisterMock(LiRegisterDisplacementShader, "displacement", Displace);
        RegisterMock(LiRegisterForegroundShader, "fog", Foreground);
        state = LiCreateState();
        LiSetColourShader(state, "colour");
        LiSetReflectanceShader(state, "reflectance");
    }
    // The state goes first, while the kernel set up by the base class still exists.
    void TearDown() override {
        LiDeleteState(state);
        KernelTest::TearDown();
    }
    void Shade(int preview = 0, int flat = 0) {
        // Incoming transmission starts non-zero so that a test can tell a cleared Ti from one that
        // was never written.
        for (float& c : gShadingSample.Ti) c = 0.9f;
        LwSetShadingContext(nullptr, nullptr, preview, flat);
        LwSelectShaders(state, preview, flat);
        LwShadeSample();
    }
};

TEST_F(ShadeTest, WithoutTransparencyColourIsFullAndTransmissionZero) {
    // A shader registered with a null function counts as no transparency: alpha becomes 1 and both
    // To and the preset Ti of 0.9 end at 0.
    RegisterMock(LiRegisterTransparencyShader, "none", nullptr);
    LiSetTransparencyShader(state, "none");
    Shade();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"colour", "reflectance"}));
    EXPECT_FLOAT_EQ(gShadingSample.Co[1], 0.4f);
    EXPECT_FLOAT_EQ(gShadingSample.alpha, 1.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(gShadingSample.To[i], 0.0f);
        EXPECT_EQ(gShadingSample.Ti[i], 0.0f);
    }
}

TEST_F(ShadeTest, AlphaDecidesTheStagesAfterTransparency) {
    LiSetTransparencyShader(state, "transparency");
    LiSetDisplacementShader(state, "displacement");
    LiForeground* fog = LiCreateForeground("fog");
    LiSetForeground(fog);
    struct Case {
        float alpha;
        std::vector<std::string> calls;
        float co_green;
        float to;
    };
    const std::vector<std::string> all = {"displacement", "transparency", "colour", "reflectance",
                                          "foreground"};
    // Colour and transmission are both scaled by alpha: at 0.5, green is 0.8 * 0.5 * 0.5 = 0.2 and
    // To is 0.4 * 0.5 = 0.2. At zero or below, shading stops after transparency and both results
    // are 0.
    const Case cases[] = {
        {1.0f, all, 0.4f, 0.4f},
        {0.5f, all, 0.2f, 0.2f},
        {0.0f, {"displacement", "transparency"}, 0.0f, 0.0f},
        {-0.5f, {"displacement", "transparency"}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        gAlpha = c.alpha;
        // A stale colour of 7 proves that the early exit for alpha <= 0 writes zero instead of
        // leaving the old value.
        for (float& v : gShadingSample.Co) v = 7.0f;
        Shade();
        EXPECT_EQ(gCalls, c.calls) << c.alpha;
        EXPECT_FLOAT_EQ(gShadingSample.Co[1], c.co_green) << c.alpha;
        EXPECT_FLOAT_EQ(gShadingSample.To[0], c.to) << c.alpha;
        // Displacement runs before the alpha decision, so its normal is expected even for the
        // fully transparent cases.
        EXPECT_FLOAT_EQ(gShadingSample.N[1], 1.0f);
    }
    // Take the foreground out of use before deleting it, so the kernel is not left with a deleted
    // one.
    LiSetForeground(nullptr);
    LiDeleteForeground(fog);
}

TEST_F(ShadeTest, SwitchedOffStagesAreSkipped) {
    LiSetTransparencyShader(state, "transparency");
    LiSetDisplacementShader(state, "displacement");
    LiSetStateTransparencyEnabled(state, 0);
    LiSetStateDisplacementEnabled(state, 0);
    Shade();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"colour", "reflectance"}));
}

TEST_F(ShadeTest, FlatModeUsesTheRepresentativeColourOnly) {
    LiSetTransparencyShader(state, "transparency");
    LiSetDisplacementShader(state, "displacement");
    LiForeground* fog = LiCreateForeground("fog");
    LiSetForeground(fog);
    float colour[3];
    // Preparing the state yields the representative colour, 0.8 here, which flat shading uses in
    // place of calling the colour shader. The log is cleared afterwards so that it holds only
    // calls made by Shade.
    LwPrepareState(state, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.8f);
    gCalls.clear();
    // Zero alpha would black out the result if transparency still ran; the expected 0.8 * 0.5 =
    // 0.4 shows that it does not.
    gAlpha = 0.0f;
    Shade(1, 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"reflectance"}));
    EXPECT_FLOAT_EQ(gShadingSample.Co[2], 0.4f);
    LiSetForeground(nullptr);
    LiDeleteForeground(fog);
}

TEST_F(ShadeTest, PushAndPopRestoreTheSampleButKeepPixelAndBackground) {
    Shade();
    LiShadingSample& s = gShadingSample;
    s.P[0] = 3.0f;
    s.N[2] = 1.0f;
    s.alpha = 0.75f;
    s.xp = 10;
    s.Cb[0] = 0.1f;
    LwShadingStages before = gShadingStages;
    // Serves as a recognisable address only; the test compares the pointer after the pop.
    void* lights = &before;
    LwSetShadingContext(lights, nullptr, 0, 0);
    ASSERT_EQ(LwPushShadingSample(), 1);
    EXPECT_EQ(LwShadingStackDepth(), 1);

    // A secondary ray shades another state.
    LiState* other = LiCreateState();
    s.P[0] = -1.0f;
    s.N[2] = -1.0f;
    s.xp = 20;
    s.Cb[0] = 0.9f;
    LwSetShadingContext(nullptr, nullptr, 0, 0);
    LwSelectShaders(other, 0, 0);
    LwShadeSample();
    EXPECT_FLOAT_EQ(s.Co[0], 1.0f);  // the default colour "null"
    // Popping before the delete brings back the stages of the first state, so those of the deleted
    // one are no longer selected.
    LwPopShadingSample();
    LiDeleteState(other);

    EXPECT_EQ(LwShadingStackDepth(), 0);
    EXPECT_FLOAT_EQ(s.P[0], 3.0f);
    EXPECT_FLOAT_EQ(s.N[2], 1.0f);
    EXPECT_FLOAT_EQ(s.alpha, 0.75f);
    EXPECT_FLOAT_EQ(s.Co[0], 0.4f);
    EXPECT_EQ(gShadingStages.colour, before.colour);
    EXPECT_EQ(gShadingStages.lights, lights);
    // The pixel position and background keep the values written after the push, 20 and 0.9, not
    // the saved 10 and 0.1.
    EXPECT_EQ(s.xp, 20);
    EXPECT_FLOAT_EQ(s.Cb[0], 0.9f);
}

TEST_F(ShadeTest, ExtraPopsReportCorruptionAndChangeNothing) {
    gShadingSample.P[1] = 5.0f;
    ASSERT_EQ(LwPushShadingSample(), 1);
    LwPopShadingSample();
    // Differs from the pushed value of 5, so an extra pop that restored the old record again would
    // show up.
    gShadingSample.P[1] = 6.0f;
    LwPopShadingSample();
    LwPopShadingSample();
    EXPECT_FLOAT_EQ(gShadingSample.P[1], 6.0f);
    EXPECT_EQ(h.MessagesOf(10).size(), 2u);
    EXPECT_TRUE(h.HasMessage(10, 1, "Corruption of ray trace stack detected"));
}

TEST_F(ShadeTest, PushWithoutMemoryIsRefused) {
    // Makes the next allocation fail; -1 below ends the simulated failure.
    h.fail_after = 0;
    EXPECT_EQ(LwPushShadingSample(), 0);
    h.fail_after = -1;
    EXPECT_EQ(LwShadingStackDepth(), 0);
    EXPECT_TRUE(h.HasMessage(7, 1, "Insufficient memory for rendering"));
    // A pop now finds nothing to restore.
    LwPopShadingSample();
    EXPECT_TRUE(h.HasMessage(10, 1, "Corruption of ray trace stack detected"));
}

TEST_F(ShadeTest, ClearingTheStackGivesRecordsBack) {
    for (int i = 0; i < 5; i++) ASSERT_EQ(LwPushShadingSample(), 1);
    LwClearShadingStack();
    EXPECT_EQ(LwShadingStackDepth(), 0);
    LwPopShadingSample();
    // One message means the single pop found an empty stack, though five records had been pushed
    // before the clear.
    EXPECT_EQ(h.MessagesOf(10).size(), 1u);
}

TEST_F(ShadeTest, RestoreOutwardNormalsOnlyWhenReversed) {
    LiShadingSample& s = gShadingSample;
    s.N[2] = -1.0f;
    s.Ng[2] = -1.0f;
    s.reverse = 0;
    LwRestoreOutwardNormals();
    EXPECT_FLOAT_EQ(s.N[2], -1.0f);
    s.reverse = 1;
    LwRestoreOutwardNormals();
    EXPECT_FLOAT_EQ(s.N[2], 1.0f);
    EXPECT_FLOAT_EQ(s.Ng[2], 1.0f);
    // The sample is global, so the flag is not left set for whatever runs next.
    s.reverse = 0;
}

}  // namespace
