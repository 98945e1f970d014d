// The hot loops in vector form, compiled once for each unit Highway targets
// and dispatched at run time, and the choice of unit. Built outside the
// module's batches: Highway includes this file once per target.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/render/vectorunit.h"

#ifdef KELVQ_HAS_HIGHWAY
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernel/render/vector/loops.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace kelvq_vector {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

uint64_t DepthSpanPass(int32_t* HWY_RESTRICT depths, int count, int32_t z, int32_t dz) {
    const hn::ScalableTag<int32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto step = hn::Mul(hn::Iota(d, 0), hn::Set(d, dz));
    uint8_t bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint64_t pass = 0;
    for (int i = 0; i < count; i += lanes) {
        // Within the span every depth is in range, so no product wraps.
        const int32_t base = static_cast<int32_t>(int64_t(z) + int64_t(i) * dz);
        const auto span = hn::Add(hn::Set(d, base), step);
        const auto held = hn::LoadU(d, depths + i);
        const auto in = hn::FirstN(d, static_cast<size_t>(count - i));
        const auto wins = hn::AndNot(hn::Lt(held, span), in);
        hn::StoreU(hn::IfThenElse(wins, span, held), d, depths + i);
        hn::StoreMaskBits(d, wins, bits);
        uint64_t word = 0;
        std::memcpy(&word, bits, (lanes + 7) / 8);
        if (lanes < 64) word &= (uint64_t(1) << lanes) - 1;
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
    int32_t out[16];
    for (int i = 0; i < count; i += lanes) {
        const auto x = hn::LoadU(d, a + i), y = hn::LoadU(d, b + i);
        auto c = hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(x, va)), four);
        c = hn::Or(c, hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(y, vlo)), one));
        c = hn::Or(c, hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(y, vhi)), two));
        hn::StoreU(c, di, out);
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
#ifdef KELVQ_HAS_HIGHWAY
HWY_EXPORT(DepthSpanPass);
HWY_EXPORT(ClassifyVertices);
#endif

namespace {

int gUnit = -1;

// The plain loops: what every unit must give.
uint64_t PlainDepthSpanPass(int32_t* depths, int count, int32_t z, int32_t dz) {
    uint64_t pass = 0;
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

}  // namespace
}  // namespace kelvq_vector

using namespace kelvq_vector;

void LwChooseVectorUnit(const char* cap) {
    if (!cap) cap = std::getenv("KELVQ_VECTOR");
    int limit = kLwVectorAVX512;
    if (cap && (std::strcmp(cap, "none") == 0 || std::strcmp(cap, "scalar") == 0)) limit = kLwVectorNone;
    if (cap && std::strcmp(cap, "sse4") == 0) limit = kLwVectorSSE4;
    if (cap && std::strcmp(cap, "avx2") == 0) limit = kLwVectorAVX2;
    gUnit = kLwVectorNone;
#ifdef KELVQ_HAS_HIGHWAY
    hwy::SetSupportedTargetsForTest(0);
    const int64_t have = hwy::SupportedTargets() & HWY_TARGETS;
    int64_t allowed = 0;
    if (limit >= kLwVectorSSE4 && (have & HWY_SSE4)) gUnit = kLwVectorSSE4, allowed |= HWY_SSE4;
    if (limit >= kLwVectorAVX2 && (have & HWY_AVX2)) gUnit = kLwVectorAVX2, allowed |= HWY_AVX2;
    const int64_t wide = have & (HWY_AVX3 | HWY_AVX3_DL);
    if (limit >= kLwVectorAVX512 && wide) gUnit = kLwVectorAVX512, allowed |= wide;
    // The dispatch takes the best unit allowed; the plain loops serve without one.
    if (gUnit != kLwVectorNone) hwy::SetSupportedTargetsForTest(allowed | (have & (HWY_EMU128 | HWY_SCALAR)));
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

uint64_t LwDepthSpanPass(int32_t* depths, int count, int32_t z, int32_t dz) {
#ifdef KELVQ_HAS_HIGHWAY
    if (LwVectorUnitInUse() != kLwVectorNone)
        return HWY_DYNAMIC_DISPATCH(DepthSpanPass)(depths, count, z, dz);
#endif
    return PlainDepthSpanPass(depths, count, z, dz);
}

void LwClassifyVertices(const float* a, const float* b, int count, float pa, float below,
                        float above, uint8_t* codes) {
#ifdef KELVQ_HAS_HIGHWAY
    if (LwVectorUnitInUse() != kLwVectorNone) {
        HWY_DYNAMIC_DISPATCH(ClassifyVertices)(a, b, count, pa, below, above, codes);
        return;
    }
#endif
    PlainClassifyVertices(a, b, count, pa, below, above, codes);
}
#endif
