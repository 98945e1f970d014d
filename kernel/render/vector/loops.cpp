// The hot loops in vector form, written with Highway's operations and
// compiled once for each unit it targets, and the choice of unit at run time.
// Built outside the module's batches: Highway includes this file once per
// target.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kernel/render/vectorunit.h"

#ifdef KELVQ_HAS_HIGHWAY
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must follow the file if
// it is moved.
#define HWY_TARGET_INCLUDE "kernel/render/vector/loops.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

// Tests spans of depths against a depth buffer and classifies vertices against a point, in vector
// form and in plain form. The vector part up to HWY_AFTER_NAMESPACE is compiled once per target,
// each time in a namespace of its own; the rest is compiled once. A pair of function pointers
// holds the loops in use, and the public calls go through it. If no unit has been chosen yet, the
// first such call makes the choice from the environment and the processor.
HWY_BEFORE_NAMESPACE();
namespace kelvq_vector {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

uint64_t DepthSpanPass(int32_t* HWY_RESTRICT depths, int count, int32_t z, int32_t dz) {
    const hn::ScalableTag<int32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    // Depth offsets of the lanes from the block's first pixel: 0, dz, 2 dz and so on. They are the
    // same for every block, so only the base changes in the loop.
    const auto step = hn::Mul(hn::Iota(d, 0), hn::Set(d, dz));
    uint8_t bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint64_t pass = 0;
    for (int i = 0; i < count; i += lanes) {
        // Within the span every depth is in range, so no product wraps.
        const int32_t base = static_cast<int32_t>(int64_t(z) + int64_t(i) * dz);
        // With z = 1000, dz = 10 and four lanes, the block at i = 8 has base 1080 and holds 1080,
        // 1090, 1100 and 1110.
        const auto span = hn::Add(hn::Set(d, base), step);
        const auto held = hn::LoadU(d, depths + i);
        // Marks the lanes that belong to the span. With count = 10 and four lanes the last block
        // has only two, and whatever the other lanes compute is ignored.
        const auto in = hn::FirstN(d, static_cast<size_t>(count - i));
        // Not (held < span) is held >= span, so a tie goes to the new span, as in the plain loop.
        const auto wins = hn::AndNot(hn::Lt(held, span), in);
        // The store covers the whole vector. Lanes that lost or lie past the end get their old
        // value back, which is why the array needs slack after the span.
        hn::StoreU(hn::IfThenElse(wins, span, held), d, depths + i);
        hn::StoreMaskBits(d, wins, bits);
        uint64_t word = 0;
        // Only the bytes that carry mask bits are taken: one for 4 or 8 lanes, two for 16.
        std::memcpy(&word, bits, (lanes + 7) / 8);
        // Bits above the lane count are cleared, or they would be merged into the result as pixels
        // of later blocks. The test avoids a shift by 64.
        if (lanes < 64) word &= (uint64_t(1) << lanes) - 1;
        // The result has 64 bits, which limits count to 64.
        pass |= word << i;
    }
    return pass;
}

void ClassifyVertices(const float* HWY_RESTRICT a, const float* HWY_RESTRICT b, int count,
                      float pa, float below, float above, uint8_t* HWY_RESTRICT codes) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto va = hn::Set(d, pa), vlo = hn::Set(d, below), vhi = hn::Set(d, above);
    const auto four = hn::Set(di, 4), one = hn::Set(di, 1), two = hn::Set(di, 2);
    // Room for 16 lanes, the most a 512-bit vector of floats has.
    int32_t out[16];
    for (int i = 0; i < count; i += lanes) {
        const auto x = hn::LoadU(d, a + i), y = hn::LoadU(d, b + i);
        // The float comparison mask is rebound to integer lanes of the same width, so that it can
        // select the code bits.
        auto c = hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(x, va)), four);
        c = hn::Or(c, hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(y, vlo)), one));
        c = hn::Or(c, hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(y, vhi)), two));
        hn::StoreU(c, di, out);
        // The inputs may be read past the end but codes has no such slack, so the last block
        // writes only its real entries: 2 of 4 when count = 10.
        const int n = count - i < lanes ? count - i : lanes;
        for (int k = 0; k < n; ++k) codes[i + k] = static_cast<uint8_t>(out[k]);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kelvq_vector
HWY_AFTER_NAMESPACE();
#endif

#if !defined(KELVQ_HAS_HIGHWAY) || HWY_ONCE
namespace kelvq_vector {
namespace {

// The plain loops: what every unit must give.
uint64_t PlainDepthSpanPass(int32_t* depths, int count, int32_t z, int32_t dz) {
    uint64_t pass = 0;
    // Kept in 64 bits because the loop steps once more after the last pixel, and that value may no
    // longer fit in 32.
    int64_t at = z;
    for (int i = 0; i < count; ++i, at += dz)
        if (depths[i] >= at) {
            depths[i] = static_cast<int32_t>(at);
            pass |= uint64_t(1) << i;
        }
    return pass;
}

void PlainClassifyVertices(const float* a, const float* b, int count, float pa, float below,
                           float above, uint8_t* codes) {
    for (int i = 0; i < count; ++i)
        codes[i] = static_cast<uint8_t>((a[i] < pa ? 4 : 0) | (b[i] < below ? 1 : 0) |
                                        (b[i] > above ? 2 : 0));
}

// The loops of the unit in use. The choice is made here from the processor's
// own report, so that nothing of Highway's library is linked or started.
struct Loops {
    uint64_t (*depth_span_pass)(int32_t*, int, int32_t, int32_t);
    void (*classify_vertices)(const float*, const float*, int, float, float, float, uint8_t*);
};

// Negative until a unit has been chosen; the public calls test for this.
int gUnit = -1;
Loops gLoops = {PlainDepthSpanPass, PlainClassifyVertices};

bool Has(std::initializer_list<bool> features) {
    for (bool f : features)
        if (!f) return false;
    return true;
}

}  // namespace
}  // namespace kelvq_vector

using namespace kelvq_vector;

// Starts from the plain loops and climbs: each block below that is compiled in, allowed by the cap
// and supported by the processor replaces the choice before it, so the last one to match stands.
// With the cap "avx2" on an AVX-512 machine, the SSE4 and AVX2 blocks match and the third does
// not. Calling it again chooses afresh.
void LwChooseVectorUnit(const char* cap) {
    if (!cap) cap = std::getenv("KELVQ_VECTOR");
    int limit = kLwVectorAVX512;
    if (cap && (std::strcmp(cap, "none") == 0 || std::strcmp(cap, "scalar") == 0)) limit = kLwVectorNone;
    if (cap && std::strcmp(cap, "sse4") == 0) limit = kLwVectorSSE4;
    if (cap && std::strcmp(cap, "avx2") == 0) limit = kLwVectorAVX2;
    gUnit = kLwVectorNone;
    gLoops = {PlainDepthSpanPass, PlainClassifyVertices};
#if defined(KELVQ_HAS_HIGHWAY) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    // What each unit's code was compiled for.
    const bool sse4 = Has({__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("sse4.1") != 0,
                           __builtin_cpu_supports("sse4.2") != 0, __builtin_cpu_supports("pclmul") != 0,
                           __builtin_cpu_supports("aes") != 0});
    // Each level demands the one below it, so the units form a ladder and a single limit can cap
    // them.
    const bool avx2 = sse4 && Has({__builtin_cpu_supports("avx") != 0, __builtin_cpu_supports("avx2") != 0,
                                   __builtin_cpu_supports("bmi") != 0, __builtin_cpu_supports("bmi2") != 0,
                                   __builtin_cpu_supports("fma") != 0, __builtin_cpu_supports("f16c") != 0});
    const bool avx512 =
        avx2 && Has({__builtin_cpu_supports("avx512f") != 0, __builtin_cpu_supports("avx512vl") != 0,
                     __builtin_cpu_supports("avx512dq") != 0, __builtin_cpu_supports("avx512bw") != 0});
#if HWY_TARGETS & HWY_SSE4
    // The namespace N_SSE4 exists only if Highway compiled that target, hence the preprocessor
    // test around the block; the other two work alike.
    if (limit >= kLwVectorSSE4 && sse4) {
        gUnit = kLwVectorSSE4;
        gLoops = {N_SSE4::DepthSpanPass, N_SSE4::ClassifyVertices};
    }
#endif
#if HWY_TARGETS & HWY_AVX2
    if (limit >= kLwVectorAVX2 && avx2) {
        gUnit = kLwVectorAVX2;
        gLoops = {N_AVX2::DepthSpanPass, N_AVX2::ClassifyVertices};
    }
#endif
#if HWY_TARGETS & HWY_AVX3
    if (limit >= kLwVectorAVX512 && avx512) {
        gUnit = kLwVectorAVX512;
        gLoops = {N_AVX3::DepthSpanPass, N_AVX3::ClassifyVertices};
    }
#endif
    (void)sse4, (void)avx2, (void)avx512;
#endif
}

int LwVectorUnitInUse() {
    if (gUnit < 0) LwChooseVectorUnit(nullptr);
    return gUnit;
}

const char* LwVectorUnitName() {
    switch (LwVectorUnitInUse()) {
    case kLwVectorSSE4: return "SSE4";
    case kLwVectorAVX2: return "AVX2";
    case kLwVectorAVX512: return "AVX-512";
    default: return "none";
    }
}

// Count must not exceed 64 and the depths must stay in 32-bit range; neither is checked here.
uint64_t LwDepthSpanPass(int32_t* depths, int count, int32_t z, int32_t dz) {
    if (gUnit < 0) LwChooseVectorUnit(nullptr);
    return gLoops.depth_span_pass(depths, count, z, dz);
}

void LwClassifyVertices(const float* a, const float* b, int count, float pa, float below,
                        float above, uint8_t* codes) {
    if (gUnit < 0) LwChooseVectorUnit(nullptr);
    gLoops.classify_vertices(a, b, count, pa, below, above, codes);
}
#endif
