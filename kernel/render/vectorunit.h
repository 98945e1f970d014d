// The vector unit the renderers' hot loops use: chosen once, at start, from
// what the processor has (SSE4, AVX2 or AVX-512), and none where it has
// none of them or the kernel was built without Highway. Every loop keeps its
// plain form beside the vector one; both give the same values.
#pragma once

#include <cstdint>

enum LwVectorUnit { kLwVectorNone = 0, kLwVectorSSE4 = 1, kLwVectorAVX2 = 2, kLwVectorAVX512 = 3 };

// Chooses the unit, capped by `cap` ("none", "sse4", "avx2"; anything else
// or null: no cap). With a null `cap` the environment variable KELVQ_VECTOR
// gives it, so that a test run or a measurement can keep to the plain loops
// or to a smaller machine's unit.
void LwChooseVectorUnit(const char* cap);
// The unit in use (chosen from the environment at first call), and its name.
int LwVectorUnitInUse();
const char* LwVectorUnitName();

// Depth test of `count` pixels (at most 64) of a span whose depth starts at
// z and steps by dz, every one of them within 0 .. 2^31 - 1: where the
// buffer holds a depth not nearer (>=), the span's depth is written. Bit i
// of the result is set for pixel i written. `depths` has room for 16 more
// entries than the span reaches: a vector may read and write them back.
uint64_t LwDepthSpanPass(int32_t* depths, int count, int32_t z, int32_t dz);

// Codes of `count` projected vertices (a[i], b[i]) against the point
// (pa, pb), as the point-in-polygon test makes them: 4 when a < pa, 1 when
// b < below, 2 when b > above. Room for 16 more entries is readable beyond
// both arrays.
void LwClassifyVertices(const float* a, const float* b, int count, float pa, float below,
                        float above, uint8_t* codes);
