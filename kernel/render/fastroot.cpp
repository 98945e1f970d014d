// Table-driven square root for per-pixel renormalisation: an exponent
// table and two mantissa tables (even and odd exponents).
#include <bit>
#include <cmath>
#include <cstdint>

#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {
// Splits a float into its exponent and mantissa fields, looks up what each gives the root, and
// joins the two again. LwInitFastRoot builds the tables for a chosen number of mantissa bits and
// may be called again to resize them; while gBits is negative LwFastRoot falls back to std::sqrt.
uint32_t* gExponents = nullptr;
uint32_t* gMantissaA = nullptr;
uint32_t* gMantissaB = nullptr;
int gBits = -1;  // no tables yet

uint32_t* Resize(uint32_t* table, long entries) {
    long bytes = entries * static_cast<long>(sizeof(uint32_t));
    void* p = table ? LwResizeRenderMemory(table, bytes) : LwAllocateRenderMemory(bytes);
    return static_cast<uint32_t*>(p);
}

void FillMantissas(uint32_t* table, uint32_t exponent_field, int bits) {
    uint32_t step = 1u << (23 - bits);
    for (uint32_t j = 0; j < (1u << bits); j++) {
        float value = std::bit_cast<float>((exponent_field << 23) | (j * step));
        // Keeps just the mantissa of the root; the exponent comes from gExponents.
        table[j] = std::bit_cast<uint32_t>(std::sqrt(value)) & 0x7FFFFFu;
    }
}
}  // namespace

int LwInitFastRoot(int bits) {
    if (bits < 1) bits = 0;
    if (bits > 23) bits = 23;  // a wider table has no more mantissa bits to use
    if (!gExponents) {
        gExponents = static_cast<uint32_t*>(LwAllocateRenderMemory(256 * sizeof(uint32_t)));
        if (!gExponents) return 0;
        // Halves the exponent with its bias of 127: x = 4 has e = 129, giving 128, and table B
        // adds mantissa 0, so the root is 2.
        for (uint32_t e = 0; e < 256; e++) gExponents[e] = ((e + 127) / 2) << 23;
    }
    long entries = 1L << bits;
    gBits = -1;  // until both tables match the new size
    uint32_t* a = Resize(gMantissaA, entries);
    if (!a) return 0;
    gMantissaA = a;
    uint32_t* b = Resize(gMantissaB, entries);
    if (!b) return 0;
    gMantissaB = b;
    FillMantissas(gMantissaA, 126, bits);
    FillMantissas(gMantissaB, 127, bits);
    gBits = bits;
    return 1;
}

float LwFastRoot(float x) {
    uint32_t u = std::bit_cast<uint32_t>(x);
    if (gBits < 0) return std::sqrt(std::fabs(x));
    uint32_t e = (u >> 23) & 0xFFu;
    // Low mantissa bits are cut off, not rounded: with 8 bits 1.003 reads entry 0 and gives 1. The
    // sign bit is masked off too, like fabs in the fallback.
    uint32_t j = (u & 0x7FFFFFu) >> (23 - gBits);
    uint32_t mantissa = (e & 1u) ? gMantissaB[j] : gMantissaA[j];
    return std::bit_cast<float>(gExponents[e] | mantissa);
}

void LwFreeFastRoot() {
    LwFreeRenderMemory(gExponents);
    LwFreeRenderMemory(gMantissaA);
    LwFreeRenderMemory(gMantissaB);
    gExponents = gMantissaA = gMantissaB = nullptr;
    gBits = -1;
}
