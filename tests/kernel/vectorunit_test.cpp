// The vector unit: chosen from what the processor has, capped by a setting
// or the environment, and each unit's loops giving exactly what the plain
// loops give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/render/vectorunit.h"

namespace {

// Checks which vector unit gets chosen, and that the loops of every unit give results identical to
// the plain ones. A choice outlasts the test that makes it, so both tests hold a RestoreUnit that
// hands it back at their end. The second test builds its spans and outlines once from a generator
// with a fixed seed, runs them with the unit "none" as the reference, then runs the same data
// again under each cap and compares exactly.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Both ends are included: In(0, 3) takes Next() modulo 4 and gives 0 to 3. lo must not exceed
    // hi.
    int In(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

// Leaves the unit as the environment chooses it, for the tests after.
struct RestoreUnit {
    ~RestoreUnit() { LwChooseVectorUnit(nullptr); }
};

TEST(VectorUnit, CapsAndTheEnvironmentChooseTheUnit) {
    RestoreUnit restore;
    LwChooseVectorUnit("");
    const int best = LwVectorUnitInUse();
    struct Case {
        const char* cap;
        int unit;
        const char* name;
    } cases[] = {
        {"none", kLwVectorNone, "none"},
        {"scalar", kLwVectorNone, "none"},
        {"sse4", std::min(best, int(kLwVectorSSE4)), nullptr},
        {"avx2", std::min(best, int(kLwVectorAVX2)), nullptr},
        {"", best, nullptr},
    };
    for (const Case& c : cases) {
        LwChooseVectorUnit(c.cap);
        EXPECT_EQ(LwVectorUnitInUse(), c.unit) << c.cap;
        if (c.name) {
            EXPECT_STREQ(LwVectorUnitName(), c.name) << c.cap;
        }
    }
    // Indexed by the unit's number, so the order here must follow the constants.
    const char* names[] = {"none", "SSE4", "AVX2", "AVX-512"};
    LwChooseVectorUnit("");
    EXPECT_STREQ(LwVectorUnitName(), names[best]);
    // The environment's cap, when no cap is given.
    const char* was = std::getenv("KELVQ_VECTOR");
    // Copied, because setenv may overwrite or free the text getenv pointed to.
    const std::string kept = was ? was : "";
    setenv("KELVQ_VECTOR", "none", 1);
    LwChooseVectorUnit(nullptr);
    EXPECT_EQ(LwVectorUnitInUse(), kLwVectorNone);
    // A variable that was not set must be unset again, not left empty. This has to happen before
    // restore is destroyed, since its destructor reads the environment anew.
    if (was)
        setenv("KELVQ_VECTOR", kept.c_str(), 1);
    else
        unsetenv("KELVQ_VECTOR");
}

// Depth spans of every length up to 64 (ties with what the buffer holds among
// them: a tie is won by the span), and vertex outlines with coordinates on the
// point and on the edges of its tolerance band.
TEST(VectorUnit, EveryUnitsLoopsGiveWhatThePlainLoopsGive) {
    RestoreUnit restore;
    struct Span {
        std::vector<int32_t> depths;
        int32_t z, dz;
        int count;
    };
    std::vector<Span> spans;
    Random r{11};
    for (int count = 1; count <= 64; ++count)
        for (int k = 0; k < 4; ++k) {
            Span s;
            s.count = count;
            s.dz = k == 0 ? 0 : r.In(-40000, 40000);
            // lo and hi keep z + i * dz within 0 to 2147483647 for the whole span. With count 64
            // and dz -40000, z must be at least 2520000 for the last depth to stay at 0 or above.
            // The fourth span of each length starts at hi itself, to touch the upper limit.
            const int64_t lo = s.dz < 0 ? -int64_t(s.dz) * (count - 1) : 0;
            const int64_t hi = 2147483647 - (s.dz > 0 ? int64_t(s.dz) * (count - 1) : 0);
            s.z = static_cast<int32_t>(k == 3 ? hi : lo + (hi - lo) / 2 + r.In(-1000, 1000));
            // The 16 spare entries give a wide loop room to touch memory past count.
            s.depths.resize(count + 16);
            for (int i = 0; i < count + 16; ++i) {
                // In 64 bits, because the spare entries run past count and may leave the 32-bit
                // range; the clamp below brings them back.
                const int64_t at = int64_t(s.z) + int64_t(i) * s.dz;
                const int pick = r.In(0, 3);
                // About one entry in four ties with the span; the others lie 5 to 20 below or
                // above it.
                const int64_t held = pick == 0 ? at : at + (pick == 1 ? -5 : 5) * (1 + r.In(0, 3));
                s.depths[i] = static_cast<int32_t>(std::clamp<int64_t>(held, 0, 2147483647));
            }
            spans.push_back(s);
        }
    struct Outline {
        std::vector<float> a, b;
        float pa, pb;
    };
    std::vector<Outline> outlines;
    // Steps of 3 from 1 to 64 reach every remainder modulo 4, 8 and 16, so each possible tail of a
    // vector loop occurs.
    for (int n = 1; n <= 64; n += 3) {
        Outline o;
        o.pa = 1.5f;
        o.pb = -0.25f;
        const float on[5] = {o.pa, o.pb, o.pb - 1e-6f, o.pb + 1e-6f, o.pb + 2e-6f};
        for (int i = 0; i < n + 16; ++i) {
            o.a.push_back(i % 3 == 0 ? on[0] : float(r.In(-100, 100)) / 40.0f);
            o.b.push_back(i % 2 == 0 ? on[1 + i % 4] : float(r.In(-100, 100)) / 40.0f);
        }
        outlines.push_back(o);
    }
    auto run = [&]() {
        std::vector<std::vector<int32_t>> depths;
        std::vector<uint64_t> passes;
        // Taken by value: the pass writes into the depths, and each run must start from the same
        // ones.
        for (Span s : spans) {
            passes.push_back(LwDepthSpanPass(s.depths.data(), s.count, s.z, s.dz));
            // Only the first count depths are compared; what happens in the spare entries is left
            // open.
            s.depths.resize(s.count);
            depths.push_back(s.depths);
        }
        std::vector<std::vector<uint8_t>> codes;
        for (const Outline& o : outlines) {
            const int n = static_cast<int>(o.a.size()) - 16;
            // Exactly n codes, with no spare room: unlike the inputs, the output may not be
            // written past its end.
            std::vector<uint8_t> c(n);
            LwClassifyVertices(o.a.data(), o.b.data(), n, o.pa, o.pb - 1e-6f, o.pb + 1e-6f, c.data());
            codes.push_back(c);
        }
        return std::make_tuple(passes, depths, codes);
    };
    LwChooseVectorUnit("none");
    const auto plain = run();
    int ties = 0;
    for (size_t i = 0; i < spans.size(); ++i)
        for (int k = 0; k < spans[i].count; ++k)
            ties += spans[i].depths[k] == int64_t(spans[i].z) + int64_t(k) * spans[i].dz;
    // Makes sure the data really tests ties. There are 8320 depths in all and about a quarter of
    // them tie, so 100 is a low bar.
    EXPECT_GT(ties, 100);
    // A cap above what the processor has repeats a lower unit, so the loop passes on any machine;
    // the trace names the unit really used.
    for (const char* cap : {"sse4", "avx2", ""}) {
        LwChooseVectorUnit(cap);
        SCOPED_TRACE(LwVectorUnitName());
        const auto vector = run();
        EXPECT_EQ(std::get<0>(vector), std::get<0>(plain));
        EXPECT_EQ(std::get<1>(vector), std::get<1>(plain));
        EXPECT_EQ(std::get<2>(vector), std::get<2>(plain));
    }
}

}  // namespace
