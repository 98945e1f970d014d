/*
 * Compares the kernel's number helpers and its interrupt polling with results the test can work
 * out itself: the C library's 48-bit generator, known roots, and the list of rows at which the
 * driver was polled. The generator, the random table with its cursor, the root tables and
 * gRenderInterrupted are state shared between calls, so sequences are reseeded before they are
 * compared and the interrupt flag is cleared around polled loops. Setting h.fail_after to 0
 * refuses the next allocation, and -1 lifts that again.
 */
#include <cmath>
#include <cstdlib>
#include <vector>

#include "harness.h"

namespace {

using MathsTest = KernelTest;

TEST(KernelRandom, MatchesLrand48) {
    srand48(1);
    LwSeedRandom(1);
    for (int i = 0; i < 10000; i++) ASSERT_EQ(LwRandomInteger(), lrand48()) << i;
    // srand48 keeps the low 32 bits of its argument, so a negative seed checks that LwSeedRandom
    // cuts the sign extension the same way.
    srand48(-5);
    LwSeedRandom(-5);
    for (int i = 0; i < 100; i++) ASSERT_EQ(LwRandomInteger(), lrand48()) << i;
}

TEST(KernelRandom, ReadingsOfOneStep) {
    // The readings against the C library's own generator: the top 31 bits scaled by
    // 2^-31, and the whole 48-bit state as drand48 reads it, less its low 17 bits (the
    // double reading scales by a decimal near 2^-31).
    for (long seed : {7L, 1L, -5L}) {
        srand48(seed);
        std::vector<long> k;
        for (int i = 0; i < 200; i++) k.push_back(lrand48());
        // lrand48 and drand48 both advance the same state by one step, so seeding again makes k[i]
        // and whole[i] two readings of step i.
        srand48(seed);
        std::vector<double> whole;
        for (int i = 0; i < 200; i++) whole.push_back(drand48());
        LwSeedRandom(seed);
        for (int i = 0; i < 200; i++) {
            const float f = LwRandom();
            // A float holds 24 significant bits, so the largest 31-bit values round up to exactly
            // 1.0f. The bound below 1 is therefore asserted for the double reading and not here.
            ASSERT_EQ(f, static_cast<float>(std::ldexp(static_cast<double>(k[i]), -31))) << seed << " " << i;
            // Rounding to float costs at most 2^-25 and the 17 dropped bits less than 2^-31, which
            // together stay under 2^-24.
            ASSERT_NEAR(f, whole[i], 0x1p-24) << seed << " " << i;
        }
        LwSeedRandom(seed);
        for (int i = 0; i < 200; i++) {
            const double d = LwRandomDouble();
            ASSERT_NEAR(d, whole[i], 0x1p-30) << seed << " " << i;
            ASSERT_GE(d, 0.0);
            ASSERT_LT(d, 1.0);
        }
    }
}

TEST(KernelRandom, Power) {
    EXPECT_EQ(LwPower(3.0, 0), 1.0f);
    // An exponent below zero gives 1, not the reciprocal 1/27.
    EXPECT_EQ(LwPower(3.0, -3), 1.0f);
    EXPECT_EQ(LwPower(2.0, 10), 1024.0f);
    EXPECT_EQ(LwPower(0.5, 3), 0.125f);
    EXPECT_FLOAT_EQ(LwPower(0.9, 7), std::pow(0.9f, 7.0f));
}

TEST_F(MathsTest, RandomTableIsACycleOfDraws) {
    LwSeedRandom(3);
    std::vector<float> draws;
    for (int i = 0; i < 5; i++) draws.push_back(LwRandom());
    LwSeedRandom(3);
    LwMakeRandomTable(5);
    EXPECT_EQ(LwRandomTableCount(), 5);

    LwSeedRandom(11);
    int32_t k = LwRandomInteger();
    // With k = 2^30 this is 2.5, cut to a start of 2. The cursor moves before each read, so the
    // draws would come from entries 3, 4, 0, 1, 2 and then 3 again.
    int start = static_cast<int>(k * 0x1p-31 * 5);
    LwSeedRandom(11);
    LwStartRandomTable();
    std::vector<float> got;
    for (int i = 0; i < 6; i++) got.push_back(LwNextTableRandom());
    for (int i = 0; i < 5; i++) EXPECT_EQ(got[i], draws[(start + 1 + i) % 5]) << i;
    EXPECT_EQ(got[5], got[0]);

    // A count of 0 or below keeps the table and its cursor.
    LwMakeRandomTable(0);
    LwMakeRandomTable(-2);
    EXPECT_EQ(LwRandomTableCount(), 5);
    // Six reads left the cursor on the entry of got[0], so got[1] comes next only if the two
    // refused counts did not touch it.
    EXPECT_EQ(LwNextTableRandom(), got[1]);
}

TEST_F(MathsTest, RandomTableWithoutMemoryStaysEmpty) {
    LwFreeRandomTable();
    h.fail_after = 0;
    LwMakeRandomTable(100);
    h.fail_after = -1;
    EXPECT_EQ(LwRandomTableCount(), 0);
    EXPECT_TRUE(h.HasMessage(7, 1, "Cannot allocate random table"));
    LwStartRandomTable();
    EXPECT_EQ(LwNextTableRandom(), 0.0f);
}

TEST_F(MathsTest, FastRoot) {
    EXPECT_EQ(LwFastRoot(4.0f), 2.0f);
    EXPECT_EQ(LwFastRoot(2.0f), 1.4142135f);
    EXPECT_EQ(LwFastRoot(10.0f), 3.1622777f);
    // Zero has no exact result: the answer is a tiny positive number, about the root of 2^-127.
    EXPECT_NEAR(LwFastRoot(0.0f), 7.67e-20f, 0.01e-20f);
    EXPECT_EQ(LwFastRoot(-4.0f), 2.0f);
    for (float x : {0.001f, 0.37f, 1.0f, 17.5f, 12345.0f, 3e20f}) {
        float r = LwFastRoot(x);
        // The error is taken relative to the root, so one limit of 2^-12 serves from 0.001 to
        // 3e20.
        EXPECT_LE(std::fabs(r - std::sqrt(x)) / std::sqrt(x), 1.0f / 4096) << x;
    }
    // Rebuilding at another precision resizes the tables.
    ASSERT_EQ(LwInitFastRoot(4), 1);
    EXPECT_EQ(LwFastRoot(4.0f), 2.0f);
    EXPECT_NEAR(LwFastRoot(2.0f), 1.4142135f, 0.1f);
    ASSERT_EQ(LwInitFastRoot(0), 1);
    EXPECT_EQ(LwFastRoot(16.0f), 4.0f);
    h.fail_after = 0;
    EXPECT_EQ(LwInitFastRoot(12), 0);
    h.fail_after = -1;
    EXPECT_FLOAT_EQ(LwFastRoot(9.0f), 3.0f);  // still sound after a failed rebuild
}

TEST_F(MathsTest, Perpendicular) {
    const float cases[][6] = {
        {1, 0, 0, 0, -1, 0},
        {0, 1, 0, 0, 0, -1},
        {0, 0, 2, 0, -2, 0},
        {1, 2, 3, 0, -3, 2},
    };
    for (const auto& c : cases) {
        float out[3];
        // The first three floats of a row are the input and the last three the expected result.
        // The length is not normalised: {1, 2, 3} gives {0, -3, 2}, whose dot product with it is
        // -6 + 6 = 0.
        LwPerpendicular(c, out);
        EXPECT_FLOAT_EQ(out[0], c[3]);
        EXPECT_FLOAT_EQ(out[1], c[4]);
        EXPECT_FLOAT_EQ(out[2], c[5]);
    }
}

// Runs a row loop of `rows` rows with the check protocol and returns the
// rows at which the driver was polled.
std::vector<int> PolledRows(KernelHarness& h, int mode, int rows) {
    h.poll_rows.clear();
    // A flag left at 1 would suppress every poll, so it is cleared before the checks start.
    gRenderInterrupted = 0;
    LwStartRowChecks(mode);
    for (int row = 0; row < rows; row++) {
        h.current_row = row;
        if (LwCheckRowInterrupt(mode)) break;
    }
    return h.poll_rows;
}

TEST_F(MathsTest, RowPacingByMode) {
    EXPECT_EQ(PolledRows(h, 4, 7), (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(PolledRows(h, 3, 5), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(PolledRows(h, 9, 3), (std::vector<int>{0, 2}));
    // Four rows pass before the first poll and four between polls, giving 4, 9 and 14; the next
    // would be 19, beyond the 16 rows.
    for (int mode : {5, 6, 10}) EXPECT_EQ(PolledRows(h, mode, 16), (std::vector<int>{4, 9, 14})) << mode;
}

TEST_F(MathsTest, APollThatAsksToStopEndsTheLoop) {
    // The answers are used in order: row 0 gets 0 and goes on, row 2 gets 1 and stops.
    h.poll_script = {0, 1};
    EXPECT_EQ(PolledRows(h, 4, 10), (std::vector<int>{0, 2}));
    EXPECT_EQ(gRenderInterrupted, 1);
    // Once interrupted no further poll is made.
    EXPECT_EQ(LwCheckRowInterrupt(4), 1);
    EXPECT_EQ(h.poll_rows.size(), 2u);
    gRenderInterrupted = 0;
}

TEST_F(MathsTest, VectorPacing) {
    h.poll_rows.clear();
    LwStartVectorChecks();
    for (int segment = 0; segment < 303; segment++) {
        h.current_row = segment;
        LwCheckVectorInterrupt();
    }
    EXPECT_EQ(h.poll_rows, (std::vector<int>{100, 201, 302}));
}

TEST_F(MathsTest, CheckIntervals) {
    int first = -1, every = -1;
    LiGetCheckInterval(7, &first, &every);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(every, 0);
    LiSetCheckInterval(1, 9, 9);
    LiGetCheckInterval(1, &first, &every);
    // The 9 did not take hold: this entry still reads 0 after the set.
    EXPECT_EQ(first, 0);
    LiGetCheckInterval(0, &first, &every);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(every, 100);
    LiSetCheckInterval(4, 1, 2);
    // The second number counts the checks skipped between polls, so 1 and 2 poll at row 1 and then
    // every third row. By the same rule 100 and 100 give the 100, 201, 302 of the vector test.
    EXPECT_EQ(PolledRows(h, 4, 8), (std::vector<int>{1, 4, 7}));
}

}  // namespace
