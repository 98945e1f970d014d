// The kernel's one pseudo-random sequence (the 48-bit generator of the
// drand48 family), its cyclic table of pre-drawn floats, and integer powers.
#include <cstdint>

#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {
constexpr uint64_t kMask48 = (uint64_t{1} << 48) - 1;
uint64_t gState = 0x1330Eu;  // the value LwSeedRandom(1) gives
float* gTable = nullptr;
int gTableCount = 0;
int gCursor = 0;

uint32_t Draw() {
    LwNextRandomState();
    return static_cast<uint32_t>(gState >> 17);
}
}  // namespace

void LwSeedRandom(int seed) {
    gState = ((static_cast<uint64_t>(static_cast<uint32_t>(seed)) << 16) | 0x330Eu) & kMask48;
}

void LwNextRandomState() {
    gState = (0x5DEECE66Dull * gState + 0xBu) & kMask48;
}

int32_t LwRandomInteger() {
    return static_cast<int32_t>(Draw());
}

float LwRandom() {
    return static_cast<float>(Draw()) * 0x1p-31f;
}

double LwRandomDouble() {
    return Draw() * 4.656612873e-10;
}

void LwMakeRandomTable(int count) {
    if (count <= 0) return;
    LwFreeRandomTable();
    // Twice over, so that any run of up to `count` values lies in one piece.
    auto* table =
        static_cast<float*>(LwAllocateRenderMemory(2L * static_cast<long>(count) * sizeof(float)));
    if (!table) {
        LwReport(kLwMsgMemory, kLwError, "Cannot allocate random table");
        return;
    }
    for (int i = 0; i < count; i++) table[i] = LwRandom();
    for (int i = 0; i < count; i++) table[count + i] = table[i];
    gTable = table;
    gTableCount = count;
    gCursor = 0;
}

void LwFreeRandomTable() {
    LwFreeRenderMemory(gTable);
    gTable = nullptr;
    gTableCount = 0;
}

void LwStartRandomTable() {
    uint32_t k = Draw();
    gCursor = static_cast<int>(k * 0x1p-31 * gTableCount);  // k < 2^32: below twice the count
}

float LwNextTableRandom() {
    if (gTableCount <= 0) return 0.0f;  // no table: no jitter
    gCursor = (gCursor + 1) % gTableCount;
    return gTable[gCursor];
}

const float* LwNextTableRandoms(float* scratch, int count) {
    if (gTableCount <= 0) {
        for (int i = 0; i < count; i++) scratch[i] = 0.0f;
        return scratch;
    }
    int c = gCursor + 1;
    if (c >= gTableCount) c = 0;
    if (count <= gTableCount) {
        const int last = c + count - 1;
        gCursor = last >= gTableCount ? last - gTableCount : last;
        return gTable + c;
    }
    // More values than the table holds: the cycle, run after run.
    for (int i = 0; i < count; i++) {
        scratch[i] = gTable[c];
        if (++c == gTableCount) c = 0;
    }
    gCursor = c == 0 ? gTableCount - 1 : c - 1;
    return scratch;
}

int LwRandomTableCount() {
    return gTableCount;
}

float LwPower(double x, int n) {
    float b = static_cast<float>(x);
    float r = 1.0f;
    while (n > 0) {
        if (n & 1) r = r * b;
        b = b * b;
        n >>= 1;
    }
    return r;
}
