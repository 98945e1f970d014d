// Gradient noise: 512 lattice values with slopes drawn from the generator
// after reseeding it with 1, a permutation that hashes lattice points to
// them, and a cubic fall-off that blends the corners of a cell.
#include "kernel/shaders/noise.h"

#include <cmath>

#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {

// Must stay a power of two, because the hashes wrap with a mask of kPeriod - 1. Split folds by the
// literal 512, which has to change with it.
constexpr int kPeriod = 512;
// Four floats are stored per generated entry: three slope components and a fourth draw that the
// corner formulas here do not use.
constexpr int kTableFloats = 4 * kPeriod;

float* gTable = nullptr;
int32_t* gPermutation = nullptr;
// Guards the evaluators: while it is 0 they return 0 without touching the tables.
int gBuilt = 0;

// Entry n weighs the first of n octaves so that the n weights add up to 1.
constexpr float kOctaveWeights[11] = {
    1.0f,
    1.0f,
    2.0f / 3.0f,
    4.0f / 7.0f,
    8.0f / 15.0f,
    16.0f / 31.0f,
    32.0f / 63.0f,
    64.0f / 127.0f,
    128.0f / 255.0f,
    256.0f / 511.0f,
    512.0f / 1023.0f,
};

// The fall-off of one offset: 1 at 0, 0 from |t| = 1 on, flat at both ends.
inline double Fall(double t) {
    double a = std::fabs(t);
    if (a >= 1.0) return 0.0;
    // A smooth step down: 0.5 gives (1 - 3) * 0.25 + 1 = 0.5. The weights of two neighbouring
    // corners, at t and t - 1, add up to 1.
    return (2.0 * a - 3.0) * t * t + 1.0;
}

// Folds a coordinate into one period and splits it into its lattice cell
// and the offset inside it. Folding every coordinate (not only negative
// ones) keeps the cell an int for any finite input.
inline bool Split(double x, int* cell, float* offset) {
    // Narrowed first, so every later step sees the float value. Infinities and not-a-number are
    // refused, and the noise functions answer 0 for them.
    float q = static_cast<float>(x);
    if (!std::isfinite(q)) return false;
    if (q < 0.0f)
        q = static_cast<float>(std::fmod(static_cast<double>(q), 512.0) + 512.0);
    else if (q >= 512.0f)  // inside one period the remainder is q itself
        q = static_cast<float>(std::fmod(static_cast<double>(q), 512.0));
    // -0.25 folds to 511.75, giving cell 511 and offset 0.75. A tiny negative value can round up
    // to 512 itself; the hash mask then takes that cell to 0.
    int i = static_cast<int>(std::floor(q));  // 0 <= q <= 512
    *cell = i;
    *offset = q - static_cast<float>(i);
    return true;
}

// A corner's value v (in double) times its three fall-offs, each product
// rounded to float.
inline float Weighted(double v, double fx, double fy, double fz) {
    if (v == 0.0) return 0.0f;
    float r = static_cast<float>(v * fx);
    r = static_cast<float>(r * fy);
    return static_cast<float>(r * fz);
}

// Clearing gBuilt along with the pointers makes the evaluators return 0 again and lets a later
// LwInitialiseNoise rebuild.
void FreeTables() {
    LwFreeRenderMemory(gTable);
    LwFreeRenderMemory(gPermutation);
    gTable = nullptr;
    gPermutation = nullptr;
    gBuilt = 0;
}

}  // namespace

// Repeated calls do nothing until the tables are freed. The first one restarts the kernel's shared
// random sequence, so code that wants its own seed must set it afterwards.
void LwInitialiseNoise() {
    if (gBuilt) return;
    gBuilt = 1;
    // A fixed seed makes the tables the same in every run. The order and number of draws below are
    // part of that: one more or one fewer would change the whole pattern.
    LwSeedRandom(1);
    gTable = static_cast<float*>(LwAllocateRenderMemory(kTableFloats * sizeof(float)));
    gPermutation = static_cast<int32_t*>(LwAllocateRenderMemory(kPeriod * sizeof(int32_t)));
    if (!gTable || !gPermutation) {
        // Frees whichever table was obtained and clears gBuilt, so noise reads as 0 and a later
        // call can try again.
        FreeTables();
        LwReport(kLwMsgMemory, kLwError, "Cannot allocate noise tables");
        return;
    }
    for (int g = 0; g < kPeriod; g++) {
        float a = LwRandom();
        float b = LwRandom();
        float c = LwRandom();
        float d = LwRandom();
        // Only the first three draws are scaled to a unit vector; d keeps its raw value.
        float length = static_cast<float>(std::sqrt(
            static_cast<double>(a) * a + static_cast<double>(b) * b + static_cast<double>(c) * c));
        if (length > 0.0f) {
            a = a / length;
            b = b / length;
            c = c / length;
        }
        gTable[4 * g] = a;
        gTable[4 * g + 1] = b;
        gTable[4 * g + 2] = c;
        gTable[4 * g + 3] = d;
    }
    for (int i = 0; i < kPeriod; i++) gPermutation[i] = i;
    // Starting from the identity and only swapping keeps every value 0 .. 511 in the table exactly
    // once.
    for (int j = 0; j < kPeriod; j++) {
        int k = static_cast<int>(static_cast<double>(LwRandom()) * 511.0);  // LwRandom() < 1: 0 .. 510
        int32_t swap = gPermutation[j];
        gPermutation[j] = gPermutation[k];
        gPermutation[k] = swap;
    }
}

// Pointers handed out by LwNoiseTable and LwNoisePermutation must not be used after this.
void LwTerminateNoise() {
    FreeTables();
}

// Null until LwInitialiseNoise has succeeded; the table stays owned by this module.
const float* LwNoiseTable() {
    return gTable;
}

const int32_t* LwNoisePermutation() {
    return gPermutation;
}

// The mask wraps any integer, so -1 reads entry 511. Unlike the noise functions, the hashes and
// corner functions do not check gBuilt and need the tables to exist.
int LwNoiseHash1(int i) {
    return gPermutation[i & (kPeriod - 1)];
}

int LwNoiseHash2(int i, int j) {
    return gPermutation[(i + gPermutation[j & (kPeriod - 1)]) & (kPeriod - 1)];
}

// Hashes from the last coordinate inward, k then j then i. LwNoise3 repeats this nesting inline,
// so the two must change together.
int LwNoiseHash3(int i, int j, int k) {
    const int32_t* p = gPermutation;
    return p[(i + p[(j + p[k & (kPeriod - 1)]) & (kPeriod - 1)]) & (kPeriod - 1)];
}

// g[0] serves both as the value at the lattice point and as the slope along x, so noise at a
// lattice point is generally not 0.
float LwNoiseCorner1(int position, float dx) {
    const float* g = gTable + position;
    double v = static_cast<double>(g[0]) + static_cast<double>(g[0]) * dx;
    if (v == 0.0) return 0.0f;
    return static_cast<float>(v * Fall(dx));
}

float LwNoiseCorner2(int position, float dx, float dy) {
    const float* g = gTable + position;
    double v =
        static_cast<double>(g[0]) + static_cast<double>(g[0]) * dx + static_cast<double>(g[1]) * dy;
    if (v == 0.0) return 0.0f;
    // Rounding to float after each fall-off is matched step for step in LwNoise2; changing it in
    // one place would make their results differ.
    float r = static_cast<float>(v * Fall(dx));
    return static_cast<float>(r * Fall(dy));
}

float LwNoiseCorner3(int position, float dx, float dy, float dz) {
    const float* g = gTable + position;
    double v = static_cast<double>(g[0]) + static_cast<double>(g[0]) * dx +
               static_cast<double>(g[1]) * dy + static_cast<double>(g[2]) * dz;
    return Weighted(v, Fall(dx), Fall(dy), Fall(dz));
}

float LwNoise1(double x) {
    int ix;
    float tx;
    if (!gBuilt || !Split(x, &ix, &tx)) return 0.0f;
    float sum = 0.0f;
    sum += LwNoiseCorner1(LwNoiseHash1(ix), tx);
    // The right-hand corner sees the offset from its own side, hence tx - 1. In cell 511 the hash
    // wraps ix + 1 to 0, which makes the noise repeat every 512 units.
    sum += LwNoiseCorner1(LwNoiseHash1(ix + 1), tx - 1.0f);
    return sum;
}

float LwNoise2(double x, double y) {
    int ix, iy;
    float tx, ty;
    if (!gBuilt || !Split(x, &ix, &tx) || !Split(y, &iy, &ty)) return 0.0f;
    const int32_t* perm = gPermutation;
    const float dx[2] = {tx, tx - 1.0f};
    const float dy[2] = {ty, ty - 1.0f};
    const double fx[2] = {Fall(dx[0]), Fall(dx[1])};
    const double fy[2] = {Fall(dy[0]), Fall(dy[1])};
    // The inner step of LwNoiseHash2, done once for each y corner and shared by both x corners.
    const int pj[2] = {perm[iy & (kPeriod - 1)], perm[(iy + 1) & (kPeriod - 1)]};
    float sum = 0.0f;
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++) {
            const float* g = gTable + perm[(ix + a + pj[b]) & (kPeriod - 1)];
            double v = static_cast<double>(g[0]) + static_cast<double>(g[0]) * dx[a] +
                       static_cast<double>(g[1]) * dy[b];
            float r = 0.0f;
            if (v != 0.0) r = static_cast<float>(static_cast<float>(v * fx[a]) * fy[b]);
            sum += r;
        }
    return sum;
}

// The eight corners share their hash prefixes and fall-offs; each corner's
// arithmetic is the per-corner formula, so the sum is the same.
float LwNoise3(const float p[3]) {
    int ix, iy, iz;
    float tx, ty, tz;
    if (!gBuilt || !Split(p[0], &ix, &tx) || !Split(p[1], &iy, &ty) || !Split(p[2], &iz, &tz))
        return 0.0f;
    const int32_t* perm = gPermutation;
    const float dx[2] = {tx, tx - 1.0f};
    const float dy[2] = {ty, ty - 1.0f};
    const float dz[2] = {tz, tz - 1.0f};
    const double fx[2] = {Fall(dx[0]), Fall(dx[1])};
    const double fy[2] = {Fall(dy[0]), Fall(dy[1])};
    const double fz[2] = {Fall(dz[0]), Fall(dz[1])};
    // The z step of LwNoiseHash3, shared by the four corners on each z side.
    const int pk[2] = {perm[iz & (kPeriod - 1)], perm[(iz + 1) & (kPeriod - 1)]};
    float sum = 0.0f;
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++)
            for (int e = 0; e < 2; e++) {
                // Adds the y step to the z prefix; the next line finishes the hash with x.
                int pj = perm[(iy + b + pk[e]) & (kPeriod - 1)];
                const float* g = gTable + perm[(ix + a + pj) & (kPeriod - 1)];
                double v = static_cast<double>(g[0]) + static_cast<double>(g[0]) * dx[a] +
                           static_cast<double>(g[1]) * dy[b] + static_cast<double>(g[2]) * dz[e];
                sum += Weighted(v, fx[a], fy[b], fz[e]);
            }
    return sum;
}

// Adds octaves of absolute noise, each at twice the frequency and half the weight of the one
// before. Three octaves weigh 4/7, 2/7 and 1/7.
float LwTurbulence1(double x, int octaves) {
    // Ten is the last entry of kOctaveWeights; a larger request is cut to it, and 0 or less gives
    // 0.
    int n = octaves >= 10 ? 10 : octaves;
    if (n <= 0) return 0.0f;
    float amp = kOctaveWeights[n];
    float sum = 0.0f;
    for (int i = 0; i < n; i++) {
        // Taking the absolute value per octave stops octaves from cancelling and leaves creases
        // where the noise changes sign.
        sum = sum + std::fabs(amp * LwNoise1(x));
        x = x * 2.0;
        amp = amp * 0.5f;
    }
    return sum;
}

float LwTurbulence2(double x, double y, int octaves) {
    int n = octaves >= 10 ? 10 : octaves;
    if (n <= 0) return 0.0f;
    float amp = kOctaveWeights[n];
    float sum = 0.0f;
    for (int i = 0; i < n; i++) {
        sum = sum + std::fabs(amp * LwNoise2(x, y));
        // Both coordinates double together, so the lattice shrinks evenly; they stay in double
        // until Split narrows them.
        x = x * 2.0;
        y = y * 2.0;
        amp = amp * 0.5f;
    }
    return sum;
}

float LwTurbulence3(const float p[3], int octaves) {
    int n = octaves >= 10 ? 10 : octaves;
    if (n <= 0) return 0.0f;
    // Works on a copy because the coordinates are doubled in place and p belongs to the caller.
    float q[3] = {p[0], p[1], p[2]};
    float amp = kOctaveWeights[n];
    float sum = 0.0f;
    for (int i = 0; i < n; i++) {
        sum = sum + std::fabs(amp * LwNoise3(q));
        // Doubling a float is exact unless it overflows; an octave whose coordinate has become
        // infinite adds 0, since Split refuses it.
        q[0] = q[0] * 2.0f;
        q[1] = q[1] * 2.0f;
        q[2] = q[2] * 2.0f;
        amp = amp * 0.5f;
    }
    return sum;
}
