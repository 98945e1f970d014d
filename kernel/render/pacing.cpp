// Interrupt-check pacing: the driver is polled only every few rows (or
// drawn segments), with a pair of counts per render mode.
#include <cmath>

#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {

// Counts calls down to the next poll of the display driver, so that loops can ask about an
// interrupt at every row or segment cheaply. A start function loads the mode's first count, each
// check takes one off, and the one that finds zero polls and reloads the repeat count. Row modes
// share one countdown, and mode 0 has its own for vectors.
struct Pair {
    int first;
    int every;
};

// Modes 0-10; modes 1, 2 and 7 have no pair of their own.
constexpr Pair kDefaults[11] = {{100, 100}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {4, 4},
                                {4, 4},     {0, 0}, {0, 1}, {0, 1}, {4, 4}};
Pair gPairs[11] = {{100, 100}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {4, 4},
                   {4, 4},     {0, 0}, {0, 1}, {0, 1}, {4, 4}};
int32_t gRowCountdown = 0;
int32_t gVectorCountdown = 0;

// Doubles as the bounds check for gPairs: a mode outside 0 to 10 is turned away before it can
// index the table.
bool HasPair(int mode) {
    return mode == 0 || mode == 3 || mode == 4 || mode == 5 || mode == 6 || mode == 8 ||
           mode == 9 || mode == 10;
}

bool IsRowMode(int mode) {
    return HasPair(mode) && mode != 0;
}

}  // namespace

void LiSetCheckInterval(int mode, int first, int every) {
    if (!HasPair(mode)) return;
    gPairs[mode] = {first, every};
}

void LiGetCheckInterval(int mode, int* first, int* every) {
    if (!HasPair(mode)) {
        *first = 0;
        *every = 0;
        return;
    }
    *first = gPairs[mode].first;
    *every = gPairs[mode].every;
}

void LwResetCheckIntervals() {
    for (int i = 0; i < 11; i++) gPairs[i] = kDefaults[i];
}

void LwStartRowChecks(int mode) {
    if (IsRowMode(mode)) gRowCountdown = gPairs[mode].first;
}

void LwNextRowCheck(int mode) {
    if (IsRowMode(mode)) gRowCountdown = gPairs[mode].every;
}

void LwStartVectorChecks() {
    gVectorCountdown = gPairs[0].first;
}

void LwNextVectorCheck() {
    gVectorCountdown = gPairs[0].every;
}

// With the pair {4, 4} four calls pass and the fifth polls, then every fifth after it; {0, 1}
// polls on the first call and then on every second. Once an interrupt is recorded, calls return 1
// without counting.
int LwCheckRowInterrupt(int mode) {
    if (gRenderInterrupted) return 1;
    int32_t c = gRowCountdown;
    gRowCountdown = c - 1;
    if (c != 0) return 0;
    if (LwPollDisplayDriver()) {
        gRenderInterrupted = 1;
        return 1;
    }
    LwNextRowCheck(mode);
    return 0;
}

// Leaves the poll and the reload to the caller; until LwNextRowCheck the count runs on below zero.
int LwRowCheckDue() {
    int32_t c = gRowCountdown;
    gRowCountdown = c - 1;
    return c == 0 ? 1 : 0;
}

int LwCheckVectorInterrupt() {
    int32_t c = gVectorCountdown;
    gVectorCountdown = c - 1;
    if (c != 0) return 0;
    if (LwPollDisplayDriver()) {
        gRenderInterrupted = 1;
        return 1;
    }
    LwNextVectorCheck();
    return 0;
}

// Crosses v with the x axis, or swaps x and y when v nearly lies along that axis, where the
// product would vanish. The result is not normalised: (0, 0, 2) gives (0, -2, 0).
void LwPerpendicular(const float v[3], float out[3]) {
    float x = v[0], y = v[1], z = v[2];
    if (std::fabs(z) < 0.00001f) {
        if (std::fabs(y) < 0.00001f) {
            out[0] = y;
            out[1] = -x;
            out[2] = 0.0f;
        } else {
            out[0] = 0.0f;
            out[1] = z;
            out[2] = -y;
        }
    } else {
        out[0] = 0.0f;
        out[1] = -z;
        out[2] = y;
    }
}
