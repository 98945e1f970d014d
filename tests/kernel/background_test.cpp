/*
 * Checks backgrounds, foregrounds, texture spaces, render options and the texture footprint
 * through the kernel's own functions. The fixture registers the standard components, and the tests
 * then create instances by name, set parameters by name and delete what they made. Results come
 * back through shared globals as well as return values: texture space tests write a point into
 * gShadingSample, run the component and read the coordinates from the same sample. Values planted
 * in those globals beforehand show whether a call wrote them or left them alone.
 */
#include <cmath>
#include <string>
#include <vector>

#include "mockshader.h"

namespace {

class BackgroundTest : public KernelTest {
protected:
    // Instances are created by component name, so the three registrations must be done before a
    // test body runs, and the base set-up comes before them.
    void SetUp() override {
        KernelTest::SetUp();
        LiCreateStandardBackgrounds();
        LiCreateStandardForegrounds();
        LiCreateStandardTextureSpaces();
    }
};

// Turns a name getter's count and array into strings, so that a comparison looks at the text and
// not at pointers. A count of 0 gives an empty vector and the array is never read.
std::vector<std::string> Names(void (*get)(int*, char***)) {
    int count = 0;
    char** names = nullptr;
    get(&count, &names);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) out.push_back(names[i]);
    return out;
}

TEST_F(BackgroundTest, StandardComponentsAreRegistered) {
    EXPECT_EQ(Names(LiGetBackgroundShaderNames), (std::vector<std::string>{"none", "plain"}));
    EXPECT_EQ(Names(LiGetForegroundShaderNames), std::vector<std::string>{"none"});
    // Vector equality also checks order, so the names must come back in exactly this sequence.
    EXPECT_EQ(Names(LiGetTextureSpaceShaderNames),
              (std::vector<std::string>{"arbitrary plane", "cylindrical", "spherical", "x plane",
                                        "y plane", "z plane"}));
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(BackgroundTest, PlainBackgroundColour) {
    LiBackground* plain = LiCreateBackground("plain");
    ASSERT_NE(plain, nullptr);
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    EXPECT_EQ(LiSetBackgroundParameter(plain, "colour", colour), 1);
    // A nonzero value planted here lets the later check for 0 prove that fetching the colour
    // resets xp.
    gShadingSample.xp = 33;
    float out[3] = {};
    LiGetBackgroundColour(plain, out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
    EXPECT_FLOAT_EQ(out[2], 0.6f);
    EXPECT_EQ(gShadingSample.xp, 0);
    // Nothing here sets the current background explicitly; creating and evaluating plain is enough
    // to make it current.
    LiBackground* current = nullptr;
    LiGetBackground(&current);
    EXPECT_EQ(current, plain);

    LiBackground* none = LiCreateBackground("none");
    // The array still holds plain's 0.4 in this channel, so reading 0 shows that "none" writes
    // black and doesn't leave the output untouched.
    LiGetBackgroundColour(none, out);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    LiGetBackgroundColour(nullptr, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    LiDeleteBackground(plain);
    LiDeleteBackground(none);
    // Deleting null must be harmless, as must asking null for its colour above.
    LiDeleteBackground(nullptr);
}

TEST_F(BackgroundTest, UnknownOrWrongKindNamesAreRefused) {
    // Each kind is looked up separately: "fog" exists as a foreground, yet creating a background
    // of that name gives null and a message. "plain" is the reverse case.
    RegisterMock(LiRegisterForegroundShader, "fog");
    EXPECT_EQ(LiCreateBackground("fog"), nullptr);
    EXPECT_TRUE(h.HasMessage(10, 1, "LiCreateBackground: Could not find component"));
    EXPECT_EQ(LiCreateForeground("plain"), nullptr);
    EXPECT_TRUE(h.HasMessage(10, 1, "LiCreateForeground: Could not find component"));
    // Emptied so that the last check sees only what the texture space call adds: an unknown name
    // there gives null without a message.
    h.messages.clear();
    EXPECT_EQ(LiCreateTextureSpace("w plane"), nullptr);
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(BackgroundTest, CopiedBackgroundIsIndependent) {
    LiBackground* plain = LiCreateBackground("plain");
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    LiSetBackgroundParameter(plain, "colour", grey);
    LiBackground* copy = LiCopyBackground(plain);
    ASSERT_NE(copy, nullptr);
    const char* name;
    int count;
    const char** names;
    int* types;
    void** values;
    LiGetBackgroundParameterTable(copy, &name, &count, &names, &types, &values);
    EXPECT_STREQ(name, "plain");
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "colour");
    EXPECT_EQ(types[0], -4);
    // Each entry of values points to the parameter's own storage, here three floats, so index 1 is
    // the green channel.
    EXPECT_FLOAT_EQ(static_cast<float*>(values[0])[1], 0.5f);
    const float white[3] = {1, 1, 1};
    // The source changes after the copy was taken. The copy must still give 0.5, which it could
    // not if both shared one parameter block.
    LiSetBackgroundParameter(plain, "colour", white);
    float out[3];
    LiGetBackgroundColour(copy, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(LiCopyBackground(nullptr), nullptr);
    // Null is accepted and overwrites name and count, which still hold the copy's values from the
    // call above.
    LiGetBackgroundParameterTable(nullptr, &name, &count, &names, &types, &values);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(count, 0);
    LiDeleteBackground(plain);
    LiDeleteBackground(copy);
}

TEST_F(BackgroundTest, RenderOptions) {
    float f = 0;
    // Options 3 and 4 are floats and the others read below are ints. The option is passed by
    // untyped address, so the variable's type must match the id.
    LiGetRenderOption(3, &f);
    EXPECT_FLOAT_EQ(f, 0.05f);
    LiGetRenderOption(4, &f);
    EXPECT_FLOAT_EQ(f, 0.1f);
    // Indexed by option id. The -1 entries at 3 and 4 mark the float options already checked,
    // which the loop skips.
    const int defaults[] = {8, 8, 16, -1, -1, 6, 8, 14, 4, 4, 2};
    for (int id = 0; id <= 10; id++) {
        if (defaults[id] < 0) continue;
        // No default is -7, so a getter that writes nothing fails the comparison.
        int v = -7;
        LiGetRenderOption(id, &v);
        EXPECT_EQ(v, defaults[id]) << id;
    }
    int five = 5;
    // Option 2 is the maximum ray depth: changing it from 16 to 5 must show both in the option and
    // in LwGetMaxRayDepth.
    LiSetRenderOption(2, &five);
    int v = 0;
    LiGetRenderOption(2, &v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(LwGetMaxRayDepth(), 5);
    // Ids 11 and -1 lie just outside the range 0 to 10. Setting them is ignored and getting them
    // leaves the caller's variable as it was, hence 123 both times.
    int untouched = 123;
    LiSetRenderOption(11, &five);
    LiGetRenderOption(11, &untouched);
    EXPECT_EQ(untouched, 123);
    LiSetRenderOption(-1, &five);
    LiGetRenderOption(-1, &untouched);
    EXPECT_EQ(untouched, 123);
}

TEST_F(BackgroundTest, ForegroundInstancesAndCurrent) {
    LiForeground* none = LiCreateForeground("none");
    ASSERT_NE(none, nullptr);
    LiSetForeground(none);
    LiShaderComponent* c = nullptr;
    void* block = nullptr;
    LwGetCurrentForeground(&c, &block);
    EXPECT_STREQ(c->name, "none");
    // "none" has no evaluate routine: no foreground stage.
    LwSetShadingContext(nullptr, nullptr, 0, 0);
    EXPECT_EQ(gShadingStages.foreground, nullptr);
    // Clearing the current foreground makes both outputs null. It is done before the delete so
    // that the current foreground doesn't refer to a deleted instance.
    LiSetForeground(nullptr);
    LwGetCurrentForeground(&c, &block);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(block, nullptr);
    LiDeleteForeground(none);
}

// ---- texture spaces ----
struct Result {
    // A copy of the sample's outputs, needed because the next evaluation overwrites the global
    // sample.
    float s, t, ds, dt;
    float dPds[3], dPdt[3];
};

// Runs a texture space at one point, calling its component directly. Parameters are prepared again
// on every call, so a test may change one between two calls and see the effect in the second. The
// -5 in ds and dt marks values the component didn't write.
Result Evaluate(LiTextureSpace* space, float x, float y, float z) {
    LiShadingSample& sample = gShadingSample;
    sample.P[0] = x;
    sample.P[1] = y;
    sample.P[2] = z;
    sample.ds = sample.dt = -5.0f;  // the cylinder may keep ds
    LwPrepareShaderParameters(space->component, space->parameters);
    space->component->evaluate_full(space->parameters);
    Result r{sample.s, sample.t, sample.ds, sample.dt, {}, {}};
    for (int i = 0; i < 3; i++) {
        r.dPds[i] = sample.dPds[i];
        r.dPdt[i] = sample.dPdt[i];
    }
    return r;
}

// The tolerance is absolute because many expected components are 0, where a comparison relative to
// the value would reject tiny rounding errors.
void ExpectVector(const float v[3], float x, float y, float z) {
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
}

TEST_F(BackgroundTest, PlaneSpaces) {
    struct Case {
        const char* name;
        // Each coordinate is P projected on its direction and divided by the scale. For the x
        // plane, s = 3 / 2 = 1.5 along +y and t = -4 / 2 = -2 along -z.
        float s, t;
        float dPds[3], dPdt[3];
    };
    // At P = (2, 3, 4) with scale 2.
    const Case cases[] = {
        {"z plane", 1.0f, -1.5f, {1, 0, 0}, {0, -1, 0}},
        {"y plane", -1.0f, -2.0f, {-1, 0, 0}, {0, 0, -1}},
        {"x plane", 1.5f, -2.0f, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        LiTextureSpace* space = LiCreateTextureSpace(c.name);
        ASSERT_NE(space, nullptr) << c.name;
        float two = 2.0f;
        EXPECT_EQ(LiSetTextureSpaceParameter(space, "scale", &two), 1);
        Result r = Evaluate(space, 2, 3, 4);
        EXPECT_FLOAT_EQ(r.s, c.s) << c.name;
        EXPECT_FLOAT_EQ(r.t, c.t) << c.name;
        EXPECT_FLOAT_EQ(r.ds, 2.0f);
        EXPECT_FLOAT_EQ(r.dt, 2.0f);
        ExpectVector(r.dPds, c.dPds[0], c.dPds[1], c.dPds[2]);
        ExpectVector(r.dPdt, c.dPdt[0], c.dPdt[1], c.dPdt[2]);
        float zero = 0.0f;  // scale 0 acts as 1
        LiSetTextureSpaceParameter(space, "scale", &zero);
        r = Evaluate(space, 2, 3, 4);
        EXPECT_FLOAT_EQ(r.ds, 1.0f);
        // The divisor drops from 2 to 1, so coordinates double: s on the x plane goes from 1.5 to
        // 3.
        EXPECT_FLOAT_EQ(std::fabs(r.s), std::fabs(c.s) * 2.0f) << c.name;
        LiDeleteTextureSpace(space);
    }
}

TEST_F(BackgroundTest, ArbitraryPlaneDefaultsEqualTheZPlane) {
    LiTextureSpace* arbitrary = LiCreateTextureSpace("arbitrary plane");
    LiTextureSpace* z = LiCreateTextureSpace("z plane");
    const float points[][3] = {{0, 0, 0}, {1.5f, -2.0f, 3.0f}, {-4.0f, 0.25f, -1.0f}};
    for (const auto& p : points) {
        Result a = Evaluate(arbitrary, p[0], p[1], p[2]);
        Result b = Evaluate(z, p[0], p[1], p[2]);
        EXPECT_FLOAT_EQ(a.s, b.s);
        EXPECT_FLOAT_EQ(a.t, b.t);
        EXPECT_FLOAT_EQ(a.ds, b.ds);
        EXPECT_FLOAT_EQ(a.dt, b.dt);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(a.dPds[i], b.dPds[i]);
            EXPECT_FLOAT_EQ(a.dPdt[i], b.dPdt[i]);
        }
    }
    // An up vector along the normal falls back to X = (-1, 0, 0), Y = (0, 1, 0).
    const float up[3] = {0, 0, 1};
    LiSetTextureSpaceParameter(arbitrary, "up vector", up);
    // With the fallback axes and scale 1, the point (2, 3, 0) gives s = -2 and t = 3.
    Result r = Evaluate(arbitrary, 2, 3, 0);
    ExpectVector(r.dPds, -1, 0, 0);
    ExpectVector(r.dPdt, 0, 1, 0);
    EXPECT_FLOAT_EQ(r.s, -2.0f);
    EXPECT_FLOAT_EQ(r.t, 3.0f);
    // Scale and aspect.
    float scale = 2.0f, aspect = 4.0f;
    LiSetTextureSpaceParameter(arbitrary, "scale", &scale);
    LiSetTextureSpaceParameter(arbitrary, "aspect ratio", &aspect);
    // The fallback axes still apply. The aspect ratio stretches t only: s = -2 / 2 = -1, while t =
    // 8 / (2 * 4) = 1, with ds = 2 and dt = 2 * 4 = 8.
    r = Evaluate(arbitrary, 2, 8, 0);
    EXPECT_FLOAT_EQ(r.s, -1.0f);
    EXPECT_FLOAT_EQ(r.t, 1.0f);
    EXPECT_FLOAT_EQ(r.ds, 2.0f);
    EXPECT_FLOAT_EQ(r.dt, 8.0f);
    LiDeleteTextureSpace(arbitrary);
    LiDeleteTextureSpace(z);
}

TEST_F(BackgroundTest, SphericalSpace) {
    LiTextureSpace* space = LiCreateTextureSpace("spherical");
    // No angle round the axis is defined here, so fixed values are expected: zero coordinates,
    // unit sizes and set tangent directions.
    Result r = Evaluate(space, 0, 0, 2);  // on the axis
    EXPECT_FLOAT_EQ(r.s, 0.0f);
    EXPECT_FLOAT_EQ(r.t, 0.0f);
    EXPECT_FLOAT_EQ(r.ds, 1.0f);
    EXPECT_FLOAT_EQ(r.dt, 1.0f);
    ExpectVector(r.dPds, 0, 1, 0);
    ExpectVector(r.dPdt, 0, 0, 1);
    // On the equator a quarter turn round from the origin direction.
    r = Evaluate(space, 0, 2, 0);
    EXPECT_NEAR(r.s, 0.25f, 1e-6);
    EXPECT_NEAR(r.t, -0.5f, 1e-6);
    // At radius 2, ds is the full circumference, 2 * pi * 2, and dt the half circle from pole to
    // pole, pi * 2.
    EXPECT_NEAR(r.ds, 2.0f * 2.0f * 3.14159265f, 1e-4);
    EXPECT_NEAR(r.dt, 3.14159265f * 2.0f, 1e-4);
    r = Evaluate(space, 0, -2, 0);
    // Three quarters of a turn reads 0.75, not -0.25: s stays in a positive range.
    EXPECT_NEAR(r.s, 0.75f, 1e-6);
    LiDeleteTextureSpace(space);
}

TEST_F(BackgroundTest, CylindricalSpace) {
    LiTextureSpace* space = LiCreateTextureSpace("cylindrical");
    // The radius is 3 and the height 2: s is a quarter turn, t is minus the height, and ds is the
    // circumference 2 * pi * 3.
    Result r = Evaluate(space, 0, 3, 2);
    EXPECT_NEAR(r.s, 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(r.t, -2.0f);
    ExpectVector(r.dPdt, 0, 0, -1);
    ExpectVector(r.dPds, -1, 0, 0);
    EXPECT_NEAR(r.ds, 3.0f * 2.0f * 3.14159265f, 1e-4);
    // A tiny scale around the axis uses a full turn.
    float tiny = 0.0005f;
    LiSetTextureSpaceParameter(space, "scale around axis", &tiny);
    r = Evaluate(space, 0, 3, 2);
    EXPECT_NEAR(r.s, 0.25f, 1e-6);
    // On the axis ds keeps the sample's value.
    r = Evaluate(space, 0, 0, 5);
    EXPECT_FLOAT_EQ(r.s, 0.0f);
    // The -5 is the mark that Evaluate put in the sample before the call.
    EXPECT_FLOAT_EQ(r.ds, -5.0f);
    ExpectVector(r.dPds, 0, 1, 0);
    LiDeleteTextureSpace(space);
}

TEST_F(BackgroundTest, TextureSpaceCopiesAndTables) {
    LiTextureSpace* space = LiCreateTextureSpace("spherical");
    const float centre[3] = {1, 2, 3};
    LiSetTextureSpaceParameter(space, "centre point", centre);
    LiTextureSpace* copy = LiCopyTextureSpace(space);
    ASSERT_NE(copy, nullptr);
    const char* name;
    int count;
    const char** names;
    int* types;
    void** values;
    LiGetTextureSpaceParameterTable(copy, &name, &count, &names, &types, &values);
    EXPECT_STREQ(name, "spherical");
    ASSERT_EQ(count, 5);
    EXPECT_STREQ(names[2], "centre point");
    EXPECT_EQ(types[2], -5);
    EXPECT_FLOAT_EQ(static_cast<float*>(values[2])[2], 3.0f);
    // Creating, setting and copying leave the block unprepared; in these tests preparation happens
    // in Evaluate, which isn't called here.
    EXPECT_EQ(static_cast<MockBlock*>(copy->parameters)->prepared, 0);
    // The setter returns 0 for a null space and for an unknown parameter name, against 1 on
    // success.
    EXPECT_EQ(LiSetTextureSpaceParameter(nullptr, "origin", centre), 0);
    EXPECT_EQ(LiSetTextureSpaceParameter(space, "no such", centre), 0);
    LiDeleteTextureSpace(space);
    LiDeleteTextureSpace(copy);
    LiDeleteTextureSpace(nullptr);
}

TEST_F(BackgroundTest, TextureFootprint) {
    // An identity viewing matrix over a 200 x 100 image: one unit is
    // 100 pixels across and 50 down.
    LwIdentityMatrix(gViewingMatrix);
    gImageHalfWidth = 100.0f;
    gImageHalfHeight = 50.0f;
    LiShadingSample& s = gShadingSample;
    // The world origin projects to the middle of the image, which is pixel (100, 50).
    s.Pw[0] = s.Pw[1] = s.Pw[2] = 0.0f;
    s.pixel_x = 100.0f;
    s.pixel_y = 50.0f;
    s.ds = 0.02f;
    s.dt = 0.04f;
    s.dPds[0] = 1; s.dPds[1] = 0; s.dPds[2] = 0;
    s.dPdt[0] = 0; s.dPdt[1] = 1; s.dPdt[2] = 0;
    float size_s = 0, size_t = 0;
    LwTextureFootprint(&size_s, &size_t);
    // In pixels, ds covers 0.02 * 100 = 2 and dt covers 0.04 * 50 = 2.
    EXPECT_NEAR(size_s, 2.0f, 1e-4);
    EXPECT_NEAR(size_t, 2.0f, 1e-4);
    // With Pw at the origin, w comes from this element alone, so zeroing it leaves nothing to
    // divide by.
    gViewingMatrix[15] = 0.0;  // w = 0: one texel
    LwTextureFootprint(&size_s, &size_t);
    EXPECT_FLOAT_EQ(size_s, 1.0f);
    EXPECT_FLOAT_EQ(size_t, 1.0f);
    // These globals outlive the test, so the changed element and the image size are put back.
    gViewingMatrix[15] = 1.0;
    gImageHalfWidth = gImageHalfHeight = 0.0f;
}

}  // namespace
