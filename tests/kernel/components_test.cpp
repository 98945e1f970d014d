/*
 * Checks how shader components are registered and how their parameter blocks live, using mock
 * shaders whose calls are counted. Registration passes a version check, a check for required
 * routines and one for a known name before a component joins its list, and the tests tell silent
 * refusals from reported ones through the harness messages. Later tests cover requirement flags,
 * and the making, preparing, changing, copying and freeing of a block. The call counts are global,
 * so they are cleared before each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "mockshader.h"

namespace {

class ComponentTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        gMock = MockCounts{};
    }
};

// Copies the names into strings, because the kernel rebuilds its own list after a registration and
// pointers kept from an earlier call could go stale.
std::vector<std::string> ColourNames() {
    int count = 0;
    char** names = nullptr;
    LiGetColourShaderNames(&count, &names);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) out.push_back(names[i]);
    return out;
}

TEST_F(ComponentTest, RegistryKeepsNameOrderAndTheFirstOfTwins) {
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "b"), 1);
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "a"), 1);
    EXPECT_EQ(ColourNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "c"), 1);
    // The name list is rebuilt after a registration.
    EXPECT_EQ(ColourNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "B"), 1);  // byte order: capitals first
    EXPECT_EQ(ColourNames(), (std::vector<std::string>{"B", "a", "b", "c"}));

    LiShaderComponent* a = LwFindShaderComponent(&gLwColourShaders.list, "a");
    ASSERT_NE(a, nullptr);
    // A twin with a different routine: the call must return 0 and leave the first record, its
    // routine and the count as they were, without a message.
    auto other = [](void*) {};
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "a", other), 0);
    EXPECT_EQ(LwFindShaderComponent(&gLwColourShaders.list, "a"), a);
    EXPECT_EQ(a->evaluate_full, MockEvaluate);
    EXPECT_EQ(gLwColourShaders.list.count, 4);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(LwFindShaderComponent(&gLwColourShaders.list, "A"), nullptr);
    EXPECT_STREQ(LwShaderComponentName(a), "a");
    EXPECT_EQ(LwShaderComponentName(nullptr), nullptr);
}

TEST_F(ComponentTest, VersionCheckTable) {
    struct Case {
        int version;
        const char* text;
        bool registered;
        const char* message;
    };
    // Version -1 means that the text decides: "VUDE" and both digits must match exactly, while the
    // date after them is ignored. The other version numbers tested, 0 and 3, are refused whatever
    // the text says, with the wording for older shaders.
    const Case cases[] = {
        {-1, "VUDE 1.5 12 Oct 1993", true, nullptr},
        {-1, "VUDE 1.5 1 Jan 2001", true, nullptr},
        {-1, "VUDE 1.4 12 Oct 1993", false,
         "colour shader \"s\" for VUDE 1.4 12 Oct 1993 is incompatible with VUDE 1.5 12 Oct 1993"},
        {-1, "VUDE 2.5 12 Oct 1993", false,
         "colour shader \"s\" for VUDE 2.5 12 Oct 1993 is incompatible with VUDE 1.5 12 Oct 1993"},
        {3, "VUDE 1.5 12 Oct 1993", false,
         "Pre-VUDE 1.4 colour shader \"s\" is incompatible with VUDE 1.5 12 Oct 1993"},
        {0, "anything", false, "Pre-VUDE 1.4 colour shader \"s\" is incompatible with VUDE 1.5 12 Oct 1993"},
        {-1, "vude 1.5 12 Oct 1993", false,
         "colour shader \"s\" for vude 1.5 12 Oct 1993 is incompatible with VUDE 1.5 12 Oct 1993"},
        // Too short to hold both digits: only the exact text would do.
        {-1, "VUDE 1", false, "colour shader \"s\" for VUDE 1 is incompatible with VUDE 1.5 12 Oct 1993"},
        {-1, "VUDE", false, "colour shader \"s\" for VUDE is incompatible with VUDE 1.5 12 Oct 1993"},
    };
    for (const Case& c : cases) {
        // Each case starts from a stopped and restarted core with a fresh harness. Otherwise the
        // second "s" would be refused as a twin, and messages from earlier cases would upset the
        // count.
        StopKernelCore();
        h.Reset();
        h.Install();
        StartKernelCore();
        EXPECT_EQ(RegisterMock(LiRegisterColourShader, "s", MockEvaluate, 0, nullptr, c.text, c.version),
                  c.registered ? 1 : 0)
            << c.text;
        EXPECT_EQ(gLwColourShaders.list.count, c.registered ? 1 : 0) << c.text;
        if (c.message) {
            // An assertion, because messages[0] is read next and would not exist in an empty list.
            ASSERT_EQ(h.messages.size(), 1u) << c.text;
            EXPECT_EQ(h.messages[0].type, 19);
            EXPECT_EQ(h.messages[0].severity, 1);
            EXPECT_EQ(h.messages[0].text, c.message);
        } else {
            EXPECT_TRUE(h.messages.empty()) << c.text;
        }
    }
    EXPECT_EQ(LwShaderVersionCompatible(-1, nullptr), 0);
}

TEST_F(ComponentTest, VersionMismatchIsReportedEvenForAKnownName) {
    RegisterMock(LiRegisterReflectanceShader, "matte");
    // The name is already taken, which alone would be refused silently. The message shows that the
    // version is checked before the name is looked up.
    RegisterMock(LiRegisterReflectanceShader, "matte", MockEvaluate, 0, nullptr, "VUDE 1.3 x");
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              "reflectance shader \"matte\" for VUDE 1.3 x is incompatible with VUDE 1.5 12 Oct 1993");
}

TEST_F(ComponentTest, RequiredRoutinesByKind) {
    // Transparency and displacement may have no evaluate routines ("none").
    EXPECT_EQ(RegisterMock(LiRegisterTransparencyShader, "none", nullptr), 1);
    EXPECT_EQ(RegisterMock(LiRegisterDisplacementShader, "none", nullptr), 1);
    // A colour shader, unlike the two kinds above, is refused without its evaluate routines.
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "half", nullptr), 0);
    // Here one evaluate routine is given and the others are null, which is still not enough for a
    // reflectance shader.
    EXPECT_EQ(LiRegisterReflectanceShader("r", -1, kLwVersionText, 0, nullptr, MockEvaluate, nullptr,
                                          nullptr, MockMake, MockFree, MockTable, MockSet, nullptr,
                                          nullptr),
              0);
    // Leaving out the evaluate routines is allowed for transparency, so the missing maker is what
    // refuses this one.
    EXPECT_EQ(LiRegisterTransparencyShader("t", -1, kLwVersionText, 0, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, MockFree, MockTable, MockSet, nullptr,
                                           nullptr),
              0);
    // Backgrounds need no maker.
    EXPECT_EQ(LiRegisterBackgroundShader("b", -1, kLwVersionText, 0, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, MockFree, MockTable, MockSet, nullptr,
                                         nullptr),
              1);
    // A missing routine is refused by the return value alone, unlike a version mismatch, which
    // also leaves a message.
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(ComponentTest, RegistrationWithoutMemoryIsRefusedWithAMessage) {
    // Taking a record and putting it back leaves a spare on the free list, and the release that
    // follows returns spares, so that registration depends on new memory as far as possible.
    LwFreeListPut(gLwColourShaders.records, LwFreeListGet(gLwColourShaders.records));
    LwReleaseFreeLists();
    h.fail_after = 0;
    // Spare blocks may serve the record; the name copy then fails.
    EXPECT_EQ(RegisterMock(LiRegisterColourShader, "plain"), 0);
    // Memory is allowed again before the checks. Whichever allocation failed, the list must be
    // empty and the refusal reported.
    h.fail_after = -1;
    EXPECT_EQ(gLwColourShaders.list.count, 0);
    EXPECT_TRUE(h.HasMessage(10, 1, "Cannot allocate colour shader \"plain\""));
}

TEST_F(ComponentTest, RequirementNamesMatchExactly) {
    // Asking for "s" also raises needs_st, and "dPdv" raises needs_uv_derivatives but not
    // needs_uv. Matching is by exact case and length, so "n" and "Normal" set nothing.
    const char* names[] = {"N", "s", "dPdv", "ray_trace", "n", "Normal", "Cb"};
    LiShaderRequirements r;
    LwSetShaderRequirements(&r, 7, names);
    EXPECT_EQ(r.N, 1);
    EXPECT_EQ(r.s, 1);
    EXPECT_EQ(r.t, 0);
    EXPECT_EQ(r.needs_st, 1);
    EXPECT_EQ(r.needs_uv, 0);
    EXPECT_EQ(r.needs_uv_derivatives, 1);
    EXPECT_EQ(r.ray_trace, 1);
    EXPECT_EQ(r.Cb, 1);
    EXPECT_EQ(r.Ng, 0);
    const char* odd[] = {"n", "Normal"};
    // r still holds the flags of the first call. Finding it all zero shows that each call clears
    // the record before setting flags.
    LwSetShaderRequirements(&r, 2, odd);
    LiShaderRequirements zero{};
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
}

TEST_F(ComponentTest, ParameterBlocksPrepareOnceAfterEachChange) {
    RegisterMock(LiRegisterColourShader, "mock");
    LiShaderComponent* c = LwFindShaderComponent(&gLwColourShaders.list, "mock");
    auto* block = static_cast<MockBlock*>(LwMakeShaderParameters(c));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->prepared, 0);
    LwPrepareShaderParameters(c, block);
    LwPrepareShaderParameters(c, block);
    // The second call finds the block already prepared and does nothing, so the routine has run
    // once.
    EXPECT_EQ(gMock.prepare, 1);
    float value = 2.0f;
    LwSetShaderParameter(c, block, "value", &value);
    EXPECT_EQ(block->prepared, 0);
    EXPECT_FLOAT_EQ(block->value, 2.0f);
    LwPrepareShaderParameters(c, block);
    EXPECT_EQ(gMock.prepare, 2);
    // An unknown name, here one that differs only in its capital, must leave the block prepared;
    // otherwise the next shading would prepare it again for nothing.
    LwSetShaderParameter(c, block, "Value", &value);  // unknown: no change
    EXPECT_EQ(block->prepared, 1);
    // A null component or a null block is ignored, so the count stays at 2.
    LwPrepareShaderParameters(nullptr, block);
    LwPrepareShaderParameters(c, nullptr);
    EXPECT_EQ(gMock.prepare, 2);

    const float colour[3] = {0.1f, 0.2f, 0.3f};
    LwSetShaderParameter(c, block, "colour", colour);
    auto* copy = static_cast<MockBlock*>(LwCopyShaderParameters(c, block));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, block);
    // A copy carries the values but starts unprepared, so it must be prepared before use.
    EXPECT_EQ(copy->prepared, 0);
    EXPECT_FLOAT_EQ(copy->value, 2.0f);
    EXPECT_FLOAT_EQ(copy->colour[2], 0.3f);
    LwFreeShaderParameters(c, copy);
    LwFreeShaderParameters(c, block);
    // The copy is a block of its own: both must be freed, each by its own call.
    EXPECT_EQ(gMock.freed, 2);
}

}  // namespace
