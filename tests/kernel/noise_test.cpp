/*
 * Checks the lattice noise in one, two and three dimensions, and the turbulence that sums its
 * octaves, against results computed separately in the test. The noise reads two shared tables
 * built from the kernel's seeded generator: 512 groups of four floats and a permutation of 0 to
 * 511. The fixture starts the noise before each test, and a start while the tables exist changes
 * nothing, so a test that wants a rebuild must call LwTerminateNoise first. Comparisons are mostly
 * exact, which makes the order of draws and of float operations part of what is tested.
 */
#include "kernel/shaders/noise.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "harness.h"

namespace {

class NoiseTest : public KernelTest {
protected:
    void SetUp() override {
        // The noise start allocates and reports through the harness, so the base fixture has to be
        // set up before it.
        KernelTest::SetUp();
        LwInitialiseNoise();
    }
};

// The per-corner formula: every corner hashed and weighted on its own.
float CornerSum(const float p[3]) {
    int cell[3];
    float offset[3];
    for (int a = 0; a < 3; a++) {
        float q = p[a];
        // fmod keeps the sign of its first argument, so 512 is added below zero: -2.25 becomes
        // 509.75. A tiny negative such as -1e-10 rounds to 512.0f in the cast, so a cell can be
        // 512 as well as 0 to 511.
        q = static_cast<float>(q < 0 ? std::fmod(static_cast<double>(q), 512.0) + 512.0
                                     : std::fmod(static_cast<double>(q), 512.0));
        cell[a] = static_cast<int>(std::floor(q));
        offset[a] = q - static_cast<float>(cell[a]);
    }
    float sum = 0.0f;
    // Float addition depends on its order, and a later test compares this sum exactly, so a must
    // stay the outer loop and e the inner one. Subtracting the corner index gives the offset from
    // that corner: 0.25 from the lower one is -0.75 from the upper.
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++)
            for (int e = 0; e < 2; e++)
                sum += LwNoiseCorner3(LwNoiseHash3(cell[0] + a, cell[1] + b, cell[2] + e),
                                      offset[0] - a, offset[1] - b, offset[2] - e);
    return sum;
}

// Values worked out apart from this code, by a separate model of the seeded generator,
// the table build and the noise sum: the first and last groups, the first and last
// permutation entries, and the noise at three points.
TEST_F(NoiseTest, TablesAndNoiseMatchIndependentReferenceValues) {
    const float* table = LwNoiseTable();
    const int32_t* permutation = LwNoisePermutation();
    ASSERT_NE(table, nullptr);
    const float groups[2][4] = {{0.04375561699271202f, 0.4776947796344757f, 0.877435564994812f, 0.33598601818084717f},
                                {0.673793613910675f, 0.5861669778823853f, 0.4499005377292633f, 0.40919724106788635f}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(table[k], groups[0][k]) << k;
        // Group 511, the last, starts at 4 * 511 = 2044.
        EXPECT_EQ(table[2044 + k], groups[1][k]) << k;
    }
    const int32_t first[8] = {350, 145, 449, 293, 43, 11, 351, 119}, last[3] = {81, 503, 393};
    for (int i = 0; i < 8; i++) EXPECT_EQ(permutation[i], first[i]) << i;
    for (int i = 0; i < 3; i++) EXPECT_EQ(permutation[509 + i], last[i]) << i;
    struct Case {
        float p[3];
        float noise;
    };
    const Case cases[] = {{{0.5f, 0.25f, 0.75f}, 0.715477466583252f},
                          {{10.125f, 3.5f, -2.25f}, 0.44249293208122253f},
                          {{100.3f, 200.7f, 300.1f}, 0.8870719075202942f}};
    for (const Case& c : cases) EXPECT_NEAR(LwNoise3(c.p), c.noise, 1e-6f) << c.p[0] << " " << c.p[1] << " " << c.p[2];
}

TEST_F(NoiseTest, TablesAreTheSeededDrawsBitForBit) {
    std::vector<float> table(2048);
    std::vector<int32_t> permutation(512);
    // The rebuild matches only from the same seed and in the same order: 2048 draws for the
    // groups, then 512 for the swaps.
    LwSeedRandom(1);
    for (int g = 0; g < 512; g++) {
        float v[4];
        for (float& x : v) x = LwRandom();
        // Only the first three values are normalised; the fourth stays the raw draw. The squares
        // are summed in double and the root cut to float, since another rounding could change the
        // last bit.
        float length = static_cast<float>(std::sqrt(static_cast<double>(v[0]) * v[0] +
                                                    static_cast<double>(v[1]) * v[1] +
                                                    static_cast<double>(v[2]) * v[2]));
        // Three zero draws would otherwise divide by zero.
        if (length > 0.0f)
            for (int i = 0; i < 3; i++) v[i] = v[i] / length;
        std::memcpy(&table[4 * g], v, sizeof v);
    }
    for (int i = 0; i < 512; i++) permutation[i] = i;
    for (int j = 0; j < 512; j++) {
        // A draw can round to 1.0f, and the factor 511 keeps even that inside the table. A draw of
        // 0.5 gives 255. Swapping entries keeps every number from 0 to 511 present exactly once.
        int k = static_cast<int>(static_cast<double>(LwRandom()) * 511.0);
        std::swap(permutation[j], permutation[k]);
    }
    // The draw that follows the build is kept to show later that LwInitialiseNoise consumes
    // exactly as many draws.
    const int32_t after_build = LwRandomInteger();

    ASSERT_NE(LwNoiseTable(), nullptr);
    EXPECT_EQ(std::memcmp(LwNoiseTable(), table.data(), 2048 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(LwNoisePermutation(), permutation.data(), 512 * sizeof(int32_t)), 0);
    for (int i = 0; i < 2048; i++) {
        ASSERT_GE(table[i], 0.0f);
        ASSERT_LE(table[i], 1.0f);
    }

    // Two builds around a shutdown are identical, whatever was drawn between;
    // a second start while built draws nothing.
    LwTerminateNoise();
    EXPECT_EQ(LwNoiseTable(), nullptr);
    // These draws move the generator off its course, so an identical second build shows that the
    // start seeds the generator itself.
    for (int i = 0; i < 37; i++) LwRandom();
    LwInitialiseNoise();
    EXPECT_EQ(LwRandomInteger(), after_build);
    EXPECT_EQ(std::memcmp(LwNoiseTable(), table.data(), 2048 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(LwNoisePermutation(), permutation.data(), 512 * sizeof(int32_t)), 0);
    LwSeedRandom(9);
    LwInitialiseNoise();
    LwSeedRandom(9);
    int32_t first = LwRandomInteger();
    LwSeedRandom(9);
    LwInitialiseNoise();
    // A start that seeded or drew anything here would change this value, the first draw after seed
    // 9.
    EXPECT_EQ(LwRandomInteger(), first);
}

TEST_F(NoiseTest, LatticePointsGiveTheirTableValue) {
    const int points[][3] = {{0, 0, 0}, {1, 2, 3}, {511, 0, 7}, {100, 511, 511}, {37, 480, 5}};
    for (const auto& ijk : points) {
        const float p[3] = {static_cast<float>(ijk[0]), static_cast<float>(ijk[1]),
                            static_cast<float>(ijk[2])};
        // At a lattice point the offsets to its own corner are zero and the other seven corners
        // must add exactly nothing. The hash indexes the floats directly, with no factor of 4
        // applied here.
        EXPECT_EQ(LwNoise3(p), LwNoiseTable()[LwNoiseHash3(ijk[0], ijk[1], ijk[2])])
            << ijk[0] << " " << ijk[1] << " " << ijk[2];
    }
    EXPECT_EQ(LwNoise2(5.0, 9.0), LwNoiseTable()[LwNoiseHash2(5, 9)]);
    EXPECT_EQ(LwNoise1(300.0), LwNoiseTable()[LwNoiseHash1(300)]);
}

TEST_F(NoiseTest, PeriodFiveHundredTwelveOnEveryAxis) {
    EXPECT_EQ(LwNoise1(-0.25), LwNoise1(511.75));
    EXPECT_EQ(LwNoise2(-3.5, 0.25), LwNoise2(508.5, 0.25));
    // The coordinates are multiples of 1/16, so adding or subtracting 512 is exact in float and
    // the results can be compared for equality.
    const float cases[][3] = {
        {0.25f, 1.5f, 2.75f}, {10.125f, 0.5f, 300.25f}, {3.0f, 7.5f, 0.0625f}};
    for (const auto& c : cases) {
        for (int axis = 0; axis < 3; axis++) {
            float shifted[3] = {c[0], c[1], c[2]};
            shifted[axis] += 512.0f;
            EXPECT_EQ(LwNoise3(shifted), LwNoise3(c)) << axis;
            shifted[axis] = c[axis] - 512.0f;
            EXPECT_EQ(LwNoise3(shifted), LwNoise3(c)) << axis;
        }
    }
}

TEST_F(NoiseTest, SharedCornersSumAsThePerCornerFormula) {
    LwSeedRandom(17);
    for (int i = 0; i < 2000; i++) {
        float p[3];
        // This spreads the points from -1000 to 1000, covering both signs and several periods.
        for (float& c : p) c = (LwRandom() - 0.5f) * 2000.0f;
        ASSERT_EQ(LwNoise3(p), CornerSum(p)) << p[0] << " " << p[1] << " " << p[2];
    }
    // Between lattice points the noise blends the corners: it moves away from
    // the corner value and stays finite.
    const float a[3] = {4.0f, 4.0f, 4.0f};
    const float b[3] = {4.5f, 4.25f, 4.75f};
    EXPECT_NE(LwNoise3(a), LwNoise3(b));
}

TEST_F(NoiseTest, TurbulenceOctaves) {
    const float p[3] = {1.3f, 2.6f, 0.7f};
    // Doubling a float changes only its exponent, so these literals equal 2 * p exactly, as the
    // second octave needs.
    const float twice[3] = {2.6f, 5.2f, 1.4f};
    EXPECT_EQ(LwTurbulence3(p, 0), 0.0f);
    EXPECT_EQ(LwTurbulence3(p, -2), 0.0f);
    // Counts above 10 are held at 10.
    EXPECT_EQ(LwTurbulence3(p, 12), LwTurbulence3(p, 10));
    EXPECT_EQ(LwTurbulence3(p, 1), std::fabs(LwNoise3(p)));
    // One octave has weight 1, two have 2/3 and 1/3. The third is formed as half of the float 2/3
    // so that it rounds as the halved weight does.
    const float third = (2.0f / 3.0f) * 0.5f;
    EXPECT_EQ(LwTurbulence3(p, 2),
              std::fabs((2.0f / 3.0f) * LwNoise3(p)) + std::fabs(third * LwNoise3(twice)));
    EXPECT_EQ(LwTurbulence2(1.3, 2.6, 1), std::fabs(LwNoise2(1.3, 2.6)));
    EXPECT_EQ(LwTurbulence1(0.7, 1), std::fabs(LwNoise1(0.7)));
    EXPECT_EQ(LwTurbulence1(0.7, 0), 0.0f);
    // The caller's point is not changed.
    EXPECT_EQ(p[0], 1.3f);
}

TEST_F(NoiseTest, FarAndNonFiniteCoordinates) {
    // Far coordinates fold into the period before their integer part.
    const float far[3] = {1e12f, -3e11f, 2.5e9f};
    float folded[3];
    for (int i = 0; i < 3; i++) {
        // Converting 1e12 to int directly would overflow. Floats this large are widely spaced, so
        // the first two coordinates are whole multiples of 512 and fold to zero, while 2.5e9 folds
        // to 256.
        double r = std::fmod(static_cast<double>(far[i]), 512.0);
        folded[i] = static_cast<float>(r < 0 ? r + 512.0 : r);
    }
    EXPECT_EQ(LwNoise3(far), LwNoise3(folded));
    EXPECT_TRUE(std::isfinite(LwTurbulence3(far, 10)));
    EXPECT_TRUE(std::isfinite(LwNoise2(-1e30, 1e30)));
    const float inf = INFINITY;
    const float bad[3] = {inf, 0.5f, 0.5f};
    const float nan[3] = {0.5f, NAN, 0.5f};
    EXPECT_EQ(LwNoise3(bad), 0.0f);
    EXPECT_EQ(LwNoise3(nan), 0.0f);
    EXPECT_EQ(LwNoise1(-INFINITY), 0.0f);
    EXPECT_EQ(LwNoise2(0.5, NAN), 0.0f);
}

TEST_F(NoiseTest, TablesThatCannotBeMadeGiveZero) {
    // Without this the start would find its tables built and never reach the refused allocation.
    LwTerminateNoise();
    h.fail_after = 1;  // the table comes, the permutation does not
    LwInitialiseNoise();
    h.fail_after = -1;
    EXPECT_TRUE(h.HasMessage(7, 1, "Cannot allocate noise tables"));
    // The first table was obtained but is not kept: both tables exist or neither does.
    EXPECT_EQ(LwNoiseTable(), nullptr);
    const float p[3] = {1.5f, 2.5f, 3.5f};
    EXPECT_EQ(LwNoise3(p), 0.0f);
    EXPECT_EQ(LwTurbulence3(p, 4), 0.0f);
    EXPECT_EQ(LwNoise2(1.5, 2.5), 0.0f);
    // A later start builds them.
    LwInitialiseNoise();
    EXPECT_NE(LwNoiseTable(), nullptr);
}

}  // namespace
