#include "base/blocks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors with AVX2 are found at run time; their routines are marked so.
#if defined(__GNUC__) && defined(__x86_64__)
#define KELVQ_WIDE_VECTORS 1
#include <immintrin.h>
#endif

#include "base/byteorder.h"
#include "base/streams.h"

namespace {

using Byte = std::uint8_t;

constexpr int kCodeClear = 256;
constexpr int kCodeEnd = 257;
constexpr int kFirstCode = 258;
constexpr int kEncoderTableSize = 2048;
constexpr int kDecoderTableSize = 4096;
constexpr int kMaxCodeWidth = 12;

// ---------------------------------------------------------------------------
// Byte planes

inline std::int64_t PlaneLength(std::int64_t plane, std::int64_t elementSize, std::int64_t length) {
  return plane < length ? (length - plane + elementSize - 1) / elementSize : 0;
}

// Arrays of elements up to this size have their planes gathered before packing.
constexpr std::int64_t kGatherPlanesLimit = 64;

// Packs one plane of m bytes taken every `stride` bytes. Answers the end of the
// output, or null when it would pass `limit`.
Byte* PackPlane(const Byte* src, std::int64_t stride, std::int64_t m, Byte* out, const Byte* limit) {
  auto at = [&](std::int64_t k) { return src[k * stride]; };
  auto runAt = [&](std::int64_t k) { return k + 2 < m && at(k + 1) == at(k) && at(k + 2) == at(k); };
  std::int64_t k = 0;
  while (k < m) {
    if (runAt(k)) {
      const Byte v = at(k);
      std::int64_t run = 3;
      while (k + run < m && run < 128 && at(k + run) == v) ++run;
      if (limit - out < 2) return nullptr;
      out[0] = static_cast<Byte>(-(run - 1));
      out[1] = v;
      out += 2;
      k += run;
      continue;
    }
    const std::int64_t start = k;
    std::int64_t count = 1;
    ++k;
    while (k < m && count < 128 && !runAt(k)) {
      ++count;
      ++k;
    }
    if (limit - out < count + 1) return nullptr;
    *out++ = static_cast<Byte>(count - 1);
    if (stride == 1) {
      std::memcpy(out, src + start, static_cast<std::size_t>(count));
      out += count;
    } else {
      for (std::int64_t i = 0; i < count; ++i) *out++ = at(start + i);
    }
  }
  return out;
}

#if defined(__SSE2__)
// Copies planes [c, c + 8) of the elements [first, first + 16) of `size` bytes
// to their planes: the steps of Interleave8x16 the other way round.
inline void GatherEightPlanes(const Byte* src, std::int64_t size, std::int64_t c, std::int64_t first,
                              Byte* const* planes) {
  const Byte* e = src + first * size + c;
  __m128i a[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i)  // a[i]: planes of elements 2i and 2i + 1, a byte each in turn
    a[i] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + 2 * i * size)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + (2 * i + 1) * size)));
  __m128i b[8];  // planes 0-3 (even) and 4-7 (odd) of four elements
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    b[2 * i] = _mm_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
  }
  const __m128i d[8] = {_mm_unpacklo_epi32(b[0], b[2]), _mm_unpackhi_epi32(b[0], b[2]),
                        _mm_unpacklo_epi32(b[1], b[3]), _mm_unpackhi_epi32(b[1], b[3]),
                        _mm_unpacklo_epi32(b[4], b[6]), _mm_unpackhi_epi32(b[4], b[6]),
                        _mm_unpacklo_epi32(b[5], b[7]), _mm_unpackhi_epi32(b[5], b[7])};
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {  // d[k]: planes 2k and 2k + 1 of elements 0-7; d[k + 4] of 8-15
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c + 2 * k] + first), _mm_unpacklo_epi64(d[k], d[k + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c + 2 * k + 1] + first), _mm_unpackhi_epi64(d[k], d[k + 4]));
  }
}

// Copies each plane's bytes of the elements [0, count) of `size` bytes to
// planes[p] on, in one pass over the array.
void GatherWholeElements(const Byte* src, std::int64_t size, std::int64_t count, Byte* const* planes) {
  std::int64_t first = 0;
  if (size == 1) {
    std::memcpy(planes[0], src, static_cast<std::size_t>(count));
    return;
  }
  if (size >= 8) {
    for (; first + 16 <= count; first += 16) {
      std::int64_t c = 0;
      for (; c + 8 <= size; c += 8) GatherEightPlanes(src, size, c, first, planes);
      // The last planes with some before them again: those get the same bytes twice.
      if (c < size) GatherEightPlanes(src, size, size - 8, first, planes);
    }
  }
  for (; first < count; ++first)
    for (std::int64_t p = 0; p < size; ++p) planes[p][first] = src[first * size + p];
}

// Planes lie this far apart: a plane's length is often a multiple of the
// page, and planes written side by side would share the same few cache sets.
constexpr std::int64_t kPlaneGap = 80;

// Copies each plane of the array (elementSize bytes an element, length bytes)
// to `planes`, one after another, kPlaneGap bytes apart; starts[p] is where
// plane p begins. `planes` holds length + elementSize * kPlaneGap bytes.
void GatherPlanes(const Byte* src, std::int64_t elementSize, std::int64_t length, Byte* planes, Byte** starts) {
  Byte* at = planes;
  for (std::int64_t p = 0; p < elementSize; ++p) {
    starts[p] = at;
    at += PlaneLength(p, elementSize, length) + kPlaneGap;
  }
  const std::int64_t whole = length / elementSize;
  GatherWholeElements(src, elementSize, whole, starts);
  for (std::int64_t p = 0; p < length - whole * elementSize; ++p) starts[p][whole] = src[whole * elementSize + p];
}

// Bytes PackPlaneAhead may read past a plane.
constexpr std::int64_t kPackReadPast = 32;
static_assert(kPlaneGap >= kPackReadPast);

// The first j in [from, to) where a repeated run may start (b[j] equal to the
// next two bytes, j + 2 < m); `to` when none.
inline std::int64_t FindRunStart(const Byte* b, std::int64_t from, std::int64_t to, std::int64_t m) {
  const std::int64_t last = std::min(to, m - 2);
  for (std::int64_t j = from; j < last; j += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j + 1));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j + 2));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, y), _mm_cmpeq_epi8(x, z))));
    if (last - j < 16) mask &= (1u << (last - j)) - 1;
    if (mask) return j + __builtin_ctz(mask);
  }
  return to;
}

// The first j in [from, to) where b[j] is not v; `to` when none.
inline std::int64_t FindRunEnd(const Byte* b, std::int64_t from, std::int64_t to, Byte v) {
  const __m128i value = _mm_set1_epi8(static_cast<char>(v));
  for (std::int64_t j = from; j < to; j += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, value))) ^ 0xFFFF;
    if (to - j < 16) mask &= (1u << (to - j)) - 1;
    if (mask) return j + __builtin_ctz(mask);
  }
  return to;
}

// PackPlane of m bytes in a row, 16 at a time; it reads up to kPackReadPast
// bytes past them. The same runs: a repeated run where three bytes are equal,
// up to 128; a literal run up to the next such place, up to 128.
Byte* PackPlaneAhead(const Byte* b, std::int64_t m, Byte* out, const Byte* limit) {
  std::int64_t k = 0;
  while (k < m) {
    if (k + 2 < m && b[k + 1] == b[k] && b[k + 2] == b[k]) {
      const Byte v = b[k];
      const std::int64_t run = FindRunEnd(b, k + 3, std::min(k + 128, m), v) - k;
      if (limit - out < 2) return nullptr;
      out[0] = static_cast<Byte>(-(run - 1));
      out[1] = v;
      out += 2;
      k += run;
      continue;
    }
    const std::int64_t count = FindRunStart(b, k + 1, std::min(k + 128, m), m) - k;
    if (limit - out < count + 1) return nullptr;
    *out++ = static_cast<Byte>(count - 1);
    std::memcpy(out, b + k, static_cast<std::size_t>(count));
    out += count;
    k += count;
  }
  return out;
}
#endif

// Unpacks one plane of m bytes placed every `stride` bytes. Answers the end of
// the input consumed, or null when the runs are damaged.
const Byte* UnpackPlane(const Byte* in, const Byte* inEnd, Byte* dst, std::int64_t stride, std::int64_t m) {
  std::int64_t k = 0;
  while (k < m) {
    if (in >= inEnd) return nullptr;
    const auto h = static_cast<std::int8_t>(*in++);
    if (h >= 0) {
      const std::int64_t count = h + 1;
      if (count > m - k || count > inEnd - in) return nullptr;
      if (stride == 1) {
        std::memcpy(dst + k, in, static_cast<std::size_t>(count));
      } else {
        Byte* d = dst + k * stride;
        for (std::int64_t i = 0; i < count; ++i, d += stride) *d = in[i];
      }
      in += count;
      k += count;
    } else {
      const std::int64_t count = 1 - static_cast<std::int64_t>(h);
      if (in >= inEnd || count > m - k) return nullptr;
      const Byte v = *in++;
      if (stride == 1) {
        std::memset(dst + k, v, static_cast<std::size_t>(count));
      } else {
        Byte* d = dst + k * stride;
        for (std::int64_t i = 0; i < count; ++i, d += stride) *d = v;
      }
      k += count;
    }
  }
  return in;
}

// Asks for the cache line `ahead` bytes on, which may lie past the input: the
// runs are read in an order the processor does not foresee well enough.
inline void FetchAhead(const Byte* in, std::uintptr_t ahead) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in) + ahead));
}

// Checks a packed block whose planes all hold m bytes and finds where each
// plane's runs begin: false when a plane runs short or a run passes its end.
bool ScanEqualPlanes(const Byte* in, const Byte* inEnd, std::int64_t m, int planes, const Byte** starts) {
  // Runs whose header lies more than 128 bytes before the input's end: their
  // stored bytes, and the next 16 bytes, lie within it.
  const std::uintptr_t away = reinterpret_cast<std::uintptr_t>(inEnd) - 128;
  for (int p = 0; p < planes; ++p) {
    starts[p] = in;
    std::int64_t k = 0;
    // The plane ends at the first run that reaches m: a run passing m is the
    // last one taken, so the plane is checked once at its end.
    while (k < m) {
      if (reinterpret_cast<std::uintptr_t>(in) < away) {
        FetchAhead(in, 1024);
        const std::int32_t h = static_cast<std::int8_t>(*in);
        if (h >= 0) {
          k += h + 1;
          in += h + 2;
          continue;
        }
#if defined(__SSE2__)
        // Eight repeated runs in a row (headers negative at even offsets) are
        // taken at once while they cannot pass the plane's end.
        if (m - k >= 8 * 129) {
          const __m128i runs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
          if ((_mm_movemask_epi8(runs) & 0x5555) == 0x5555) {
            // 1 - h each: the negated headers (1 to 128) summed, plus one a run.
            const __m128i negated = _mm_and_si128(_mm_sub_epi8(_mm_setzero_si128(), runs), _mm_set1_epi16(0xFF));
            const __m128i sums = _mm_sad_epu8(negated, _mm_setzero_si128());
            k += 8 + _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
            in += 16;
            continue;
          }
        }
#endif
        k += 1 - h;
        in += 2;
        continue;
      }
      if (in >= inEnd) return false;
      const auto h = static_cast<std::int8_t>(*in++);
      const std::int64_t count = h >= 0 ? h + 1 : 1 - static_cast<std::int64_t>(h);
      const std::int64_t stored = h >= 0 ? count : 1;
      if (stored > inEnd - in) return false;
      in += stored;
      k += count;
    }
    if (k != m) return false;
  }
  return true;
}

// Runs are written into a tile row whole, in 16- or 32-byte vectors: a row
// holds the tile, the rest of a run that passes the tile's end (at most 128
// bytes, kept for the next tile) and the unused part of the last vector.
constexpr int kTileElements = 256;
constexpr int kTilePitch = kTileElements + 128 + 32;
constexpr int kTiledPlanesLimit = 48;

// Writes one run (its header at `in`) at out in whole 16-byte vectors, up to
// 15 bytes past its end, and moves `in` past it; answers the run's length. A
// literal run reads up to 128 bytes after its header, so the caller keeps `in`
// at least 129 bytes before the end of the input.
inline std::int32_t PutRunWide(const Byte*& in, Byte* out, std::int32_t) {
  const std::int32_t h = static_cast<std::int8_t>(in[0]);
  std::int32_t count;
#if defined(__SSE2__)
  if (h >= 0) {
    count = h + 1;
    std::int32_t i = 0;
    do {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1 + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
      i += 16;
    } while (i < count);
  } else {
    count = 1 - h;
    const __m128i v = _mm_set1_epi8(static_cast<char>(in[1]));
    std::int32_t i = 0;
    do {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
      i += 16;
    } while (i < count);
  }
#else
  if (h >= 0) {
    count = h + 1;
    std::memcpy(out, in + 1, static_cast<std::size_t>(count));
  } else {
    count = 1 - h;
    std::memset(out, in[1], static_cast<std::size_t>(count));
  }
#endif
  in += h >= 0 ? h + 2 : 2;
  return count;
}

// The same near the end of the input: literal bytes are copied exactly.
inline std::int32_t PutRunNearEnd(const Byte*& in, Byte* out) {
  const std::int32_t h = static_cast<std::int8_t>(in[0]);
  if (h >= 0) {
    std::memcpy(out, in + 1, static_cast<std::size_t>(h + 1));
    in += h + 2;
    return h + 1;
  }
  std::memset(out, in[1], static_cast<std::size_t>(1 - h));
  in += 2;
  return 1 - h;
}

// Where one plane's decoding stands: its next run, and how many bytes of the
// previous tile's row, past that tile's end, already belong to the next tile.
struct PlaneCursor {
  const Byte* in;
  std::int32_t carried;
};

// Fills row[0, n) with the next n bytes of a plane already checked by
// ScanEqualPlanes; every tile before holds kTileElements. Put writes a run
// away from the input's end (or several, when they end within its last
// argument's bytes) as PutRunWide does.
template <std::int32_t (*Put)(const Byte*&, Byte*, std::int32_t)>
__attribute__((always_inline)) inline void TakePlaneBytesBy(PlaneCursor& cursor, Byte* row, std::int32_t n,
                                                            const Byte* inEnd) {
  const Byte* in = cursor.in;
  std::int32_t out = cursor.carried;
  if (out > 0) std::memcpy(row, row + kTileElements, 128);
  // Runs whose header lies more than 128 bytes before the input's end.
  const std::uintptr_t away = reinterpret_cast<std::uintptr_t>(inEnd) - 128;
  while (out < n) {
    FetchAhead(in, 512);
    out += reinterpret_cast<std::uintptr_t>(in) < away ? Put(in, row + out, n - out) : PutRunNearEnd(in, row + out);
  }
  cursor = {in, out - n};
}

#if defined(KELVQ_WIDE_VECTORS)
// PutRunWide in 32-byte vectors: 64 bytes, or 128 for a run longer than 64,
// so up to 62 bytes past the run's end and never more than 128 past `out`; it
// reads no further than PutRunWide does. Eight repeated runs of 2 to 4 bytes
// in a row with one header (a field that a few elements in turn share, as the
// segments of a triangle or quad share their outline) are written at once
// when they end within `room` bytes: 32 bytes, read from 16 after `in`.
__attribute__((target("avx2"))) inline std::int32_t PutRunWider(const Byte*& in, Byte* out, std::int32_t room) {
  const std::int32_t h = static_cast<std::int8_t>(in[0]);
  auto* to = reinterpret_cast<__m256i*>(out);
  if (h < 0) {
    if (h >= -3 && 8 * (1 - h) <= room) {
      const __m128i runs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      if ((_mm_movemask_epi8(_mm_cmpeq_epi8(runs, _mm_set1_epi8(static_cast<char>(h)))) & 0x5555) == 0x5555) {
        // Each run's value (at the odd offsets) spread over its bytes; both
        // halves of the vector pick from all 16 bytes.
        alignas(32) static constexpr std::int8_t kSpread[3][32] = {
            {1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15},
            {1, 1, 1, 3, 3, 3, 5, 5, 5, 7, 7, 7, 9, 9, 9, 11, 11, 11, 13, 13, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15},
            {1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7, 9, 9, 9, 9, 11, 11, 11, 11, 13, 13, 13, 13, 15, 15, 15, 15}};
        const __m256i spread = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread[-1 - h]));
        _mm256_storeu_si256(to, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(runs), spread));
        in += 16;
        return 8 * (1 - h);
      }
    }
    const __m256i v = _mm256_set1_epi8(static_cast<char>(in[1]));
    _mm256_storeu_si256(to, v);
    _mm256_storeu_si256(to + 1, v);
    if (h < -63) {
      _mm256_storeu_si256(to + 2, v);
      _mm256_storeu_si256(to + 3, v);
    }
    in += 2;
    return 1 - h;
  }
  const auto* from = reinterpret_cast<const __m256i_u*>(in + 1);
  _mm256_storeu_si256(to, _mm256_loadu_si256(from));
  _mm256_storeu_si256(to + 1, _mm256_loadu_si256(from + 1));
  if (h >= 64) {
    _mm256_storeu_si256(to + 2, _mm256_loadu_si256(from + 2));
    _mm256_storeu_si256(to + 3, _mm256_loadu_si256(from + 3));
  }
  in += h + 2;
  return h + 1;
}

#endif

#if defined(__SSE2__)
// Interleaves 16 elements of planes [p, p + 8) of a tile into dst.
inline void Interleave8x16(const Byte* row, std::int64_t pitch, Byte* out, int size) {
  __m128i a[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) a[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + r * pitch));
  const __m128i b0 = _mm_unpacklo_epi8(a[0], a[1]), b1 = _mm_unpackhi_epi8(a[0], a[1]);
  const __m128i b2 = _mm_unpacklo_epi8(a[2], a[3]), b3 = _mm_unpackhi_epi8(a[2], a[3]);
  const __m128i b4 = _mm_unpacklo_epi8(a[4], a[5]), b5 = _mm_unpackhi_epi8(a[4], a[5]);
  const __m128i b6 = _mm_unpacklo_epi8(a[6], a[7]), b7 = _mm_unpackhi_epi8(a[6], a[7]);
  const __m128i c0 = _mm_unpacklo_epi16(b0, b2), c1 = _mm_unpackhi_epi16(b0, b2);
  const __m128i c2 = _mm_unpacklo_epi16(b1, b3), c3 = _mm_unpackhi_epi16(b1, b3);
  const __m128i c4 = _mm_unpacklo_epi16(b4, b6), c5 = _mm_unpackhi_epi16(b4, b6);
  const __m128i c6 = _mm_unpacklo_epi16(b5, b7), c7 = _mm_unpackhi_epi16(b5, b7);
  const __m128i d[8] = {_mm_unpacklo_epi32(c0, c4), _mm_unpackhi_epi32(c0, c4), _mm_unpacklo_epi32(c1, c5),
                        _mm_unpackhi_epi32(c1, c5), _mm_unpacklo_epi32(c2, c6), _mm_unpackhi_epi32(c2, c6),
                        _mm_unpacklo_epi32(c3, c7), _mm_unpackhi_epi32(c3, c7)};
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * j) * size), d[j]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * j + 1) * size), _mm_unpackhi_epi64(d[j], d[j]));
  }
}

// The same for planes [p, p + 4).
inline void Interleave4x16(const Byte* row, std::int64_t pitch, Byte* out, int size) {
  __m128i a[4];
#pragma GCC unroll 8
  for (int r = 0; r < 4; ++r) a[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + r * pitch));
  const __m128i b0 = _mm_unpacklo_epi8(a[0], a[1]), b1 = _mm_unpackhi_epi8(a[0], a[1]);
  const __m128i b2 = _mm_unpacklo_epi8(a[2], a[3]), b3 = _mm_unpackhi_epi8(a[2], a[3]);
  const __m128i c[4] = {_mm_unpacklo_epi16(b0, b2), _mm_unpackhi_epi16(b0, b2), _mm_unpacklo_epi16(b1, b3),
                        _mm_unpackhi_epi16(b1, b3)};
#pragma GCC unroll 8
  for (int j = 0; j < 4; ++j) {
    __m128i v = c[j];
#pragma GCC unroll 8
    for (int e = 0; e < 4; ++e) {
      const std::int32_t word = _mm_cvtsi128_si32(v);
      std::memcpy(out + (4 * j + e) * size, &word, 4);
      v = _mm_srli_si128(v, 4);
    }
  }
}
#endif

#if defined(KELVQ_WIDE_VECTORS)
// Transposes 32 elements of 4 planes (rows `pitch` bytes apart): c[k] holds
// the 4 bytes of elements 4k to 4k + 3 in its low half and of elements 4k + 16
// to 4k + 19 in its high half. The steps of Interleave4x16, on both 16-element
// halves at once.
__attribute__((target("avx2"), always_inline)) inline void Transpose4x32(const Byte* row, std::int64_t pitch,
                                                                         __m256i* c) {
  __m256i a[4];
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) a[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + r * pitch));
  const __m256i b0 = _mm256_unpacklo_epi8(a[0], a[1]), b1 = _mm256_unpackhi_epi8(a[0], a[1]);
  const __m256i b2 = _mm256_unpacklo_epi8(a[2], a[3]), b3 = _mm256_unpackhi_epi8(a[2], a[3]);
  c[0] = _mm256_unpacklo_epi16(b0, b2);
  c[1] = _mm256_unpackhi_epi16(b0, b2);
  c[2] = _mm256_unpacklo_epi16(b1, b3);
  c[3] = _mm256_unpackhi_epi16(b1, b3);
}

// Transposes 32 elements of 8 planes: d[j] holds the 8 bytes of elements 2j
// and 2j + 1 in its low half and of elements 2j + 16 and 2j + 17 in its high
// half (d[2k] and d[2k + 1] those of Transpose4x32's c[k]). The steps of
// Interleave8x16, on both 16-element halves at once.
__attribute__((target("avx2"), always_inline)) inline void Transpose8x32(const Byte* row, std::int64_t pitch,
                                                                         __m256i* d) {
  __m256i c[8];
  Transpose4x32(row, pitch, c);
  Transpose4x32(row + 4 * pitch, pitch, c + 4);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    d[2 * k] = _mm256_unpacklo_epi32(c[k], c[k + 4]);
    d[2 * k + 1] = _mm256_unpackhi_epi32(c[k], c[k + 4]);
  }
}

// Interleaves 32 elements of planes [p, p + 8) of a tile into dst.
__attribute__((target("avx2"), always_inline)) inline void Interleave8x32(const Byte* row, std::int64_t pitch,
                                                                          Byte* out, int size) {
  __m256i d[8];
  Transpose8x32(row, pitch, d);
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    const __m128i low = _mm256_castsi256_si128(d[j]);
    const __m128i high = _mm256_extracti128_si256(d[j], 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * j) * size), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * j + 1) * size), _mm_unpackhi_epi64(low, low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * j + 16) * size), high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * j + 17) * size), _mm_unpackhi_epi64(high, high));
  }
}

// Stores 16-byte pieces one after another: their low halves from `low`, their
// high halves (elements 16 on) from `high`.
__attribute__((target("avx2"), always_inline)) inline void StoreHalves(const __m256i* pieces, int count, Byte* low,
                                                                       Byte* high) {
#pragma GCC unroll 5
  for (int k = 0; k < count; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low + 16 * k), _mm256_castsi256_si128(pieces[k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high + 16 * k), _mm256_extracti128_si256(pieces[k], 1));
  }
}

// Transposes 32 elements of 16 planes: first[2j] holds the 16 bytes of element
// 2j in its low half and of element 2j + 16 in its high half, first[2j + 1]
// those of elements 2j + 1 and 2j + 17.
__attribute__((target("avx2"), always_inline)) inline void Transpose16x32(const Byte* row, std::int64_t pitch,
                                                                          __m256i* first) {
  __m256i d[8], e[8];
  Transpose8x32(row, pitch, d);
  Transpose8x32(row + 8 * pitch, pitch, e);
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    first[2 * j] = _mm256_unpacklo_epi64(d[j], e[j]);
    first[2 * j + 1] = _mm256_unpackhi_epi64(d[j], e[j]);
  }
}

// The same for 24-byte elements (points, segments) whole: two elements are
// three 16-byte stores instead of six 8-byte ones.
__attribute__((target("avx2"), always_inline)) inline void Interleave24x32(const Byte* row, std::int64_t pitch,
                                                                           Byte* out) {
  __m256i d0[8], d1[8], d2[8];
  Transpose8x32(row, pitch, d0);
  Transpose8x32(row + 8 * pitch, pitch, d1);
  Transpose8x32(row + 16 * pitch, pitch, d2);
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    // Element 2j's 24 bytes, then element 2j + 1's.
    const __m256i pieces[3] = {_mm256_unpacklo_epi64(d0[j], d1[j]), _mm256_blend_epi32(d2[j], d0[j], 0xCC),
                               _mm256_unpackhi_epi64(d1[j], d2[j])};
    StoreHalves(pieces, 3, out + 48 * j, out + 16 * 24 + 48 * j);
  }
}

// The same for 12- and 20-byte elements (faces, outlines) whole: per four
// elements, each one's first 8 or 16 bytes and its last dword c are laid out
// in three or five 16-byte stores.
template <int kSize>
__attribute__((target("avx2"), always_inline)) inline void InterleaveWithLastDword32(const Byte* row,
                                                                                     std::int64_t pitch, Byte* out) {
  static_assert(kSize == 12 || kSize == 20);
  __m256i first[16], c[4];
  if constexpr (kSize == 12)
    Transpose8x32(row, pitch, first);
  else
    Transpose16x32(row, pitch, first);
  Transpose4x32(row + (kSize - 4) * pitch, pitch, c);
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    const __m256i q = c[k];
    __m256i pieces[kSize / 4];
    if constexpr (kSize == 12) {
      const __m256i d0 = first[2 * k], d1 = first[2 * k + 1];  // a0 b0 a1 b1, a2 b2 a3 b3; q: c0 c1 c2 c3
      pieces[0] = _mm256_blend_epi32(_mm256_shuffle_epi32(d0, _MM_SHUFFLE(2, 0, 1, 0)),
                                     _mm256_shuffle_epi32(q, _MM_SHUFFLE(0, 0, 0, 0)), 0x44);  // a0 b0 c0 a1
      pieces[1] = _mm256_blend_epi32(_mm256_blend_epi32(_mm256_shuffle_epi32(d0, _MM_SHUFFLE(3, 3, 3, 3)), q, 0x22),
                                     _mm256_shuffle_epi32(d1, _MM_SHUFFLE(1, 0, 1, 0)), 0xCC);  // b1 c1 a2 b2
      pieces[2] = _mm256_blend_epi32(_mm256_shuffle_epi32(d1, _MM_SHUFFLE(3, 3, 2, 2)),
                                     _mm256_shuffle_epi32(q, _MM_SHUFFLE(3, 3, 2, 2)), 0x99);  // c2 a3 b3 c3
    } else {
      const __m256i f1 = first[4 * k + 1], f2 = first[4 * k + 2], f3 = first[4 * k + 3];
      pieces[0] = first[4 * k];
      pieces[1] = _mm256_blend_epi32(_mm256_shuffle_epi32(f1, _MM_SHUFFLE(2, 1, 0, 0)), q, 0x11);  // c0 f1.0-2
      pieces[2] = _mm256_unpacklo_epi64(
          _mm256_blend_epi32(_mm256_shuffle_epi32(f1, _MM_SHUFFLE(3, 3, 3, 3)), q, 0x22), f2);  // f1.3 c1 f2.0-1
      pieces[3] = _mm256_unpackhi_epi64(
          f2, _mm256_blend_epi32(_mm256_shuffle_epi32(f3, _MM_SHUFFLE(0, 0, 0, 0)), q, 0x44));  // f2.2-3 c2 f3.0
      pieces[4] = _mm256_blend_epi32(_mm256_shuffle_epi32(f3, _MM_SHUFFLE(3, 3, 2, 1)), q, 0x88);  // f3.1-3 c3
    }
    StoreHalves(pieces, kSize / 4, out + 4 * kSize * k, out + 16 * kSize + 4 * kSize * k);
  }
}

// InterleavePlanes for processors with AVX2, 32 elements at a time while the
// planes come in eights.
__attribute__((target("avx2"))) std::int64_t InterleaveWidePlanes(const Byte* tile, std::int64_t pitch, int size,
                                                                  std::int64_t n, Byte* dst) {
  std::int64_t i = 0;
  // Points and segments, faces and outlines whole.
  if (size == 24) {
    for (; i + 32 <= n; i += 32) Interleave24x32(tile + i, pitch, dst + i * 24);
    return i;
  }
  if (size == 12) {
    for (; i + 32 <= n; i += 32) InterleaveWithLastDword32<12>(tile + i, pitch, dst + i * 12);
    return i;
  }
  if (size == 20) {
    for (; i + 32 <= n; i += 32) InterleaveWithLastDword32<20>(tile + i, pitch, dst + i * 20);
    return i;
  }
  for (; i + 32 <= n; i += 32) {
    Byte* out = dst + i * size;
    int p = 0;
    for (; p + 8 <= size; p += 8) Interleave8x32(tile + p * pitch + i, pitch, out + p, size);
    for (; p + 4 <= size; p += 4) {
      Interleave4x16(tile + p * pitch + i, pitch, out + p, size);
      Interleave4x16(tile + p * pitch + i + 16, pitch, out + 16 * size + p, size);
    }
    for (; p < size; ++p)
      for (int e = 0; e < 32; ++e) out[e * size + p] = tile[p * pitch + i + e];
  }
  return i;
}

bool gWideVectorsAllowed = true;

bool HaveWideVectors() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have && gWideVectorsAllowed;
}
#endif

// Interleaves n elements held as planes (row p of the tile, `pitch` bytes
// apart) into elements of `size` bytes, whole elements in order.
void InterleavePlanes(const Byte* tile, std::int64_t pitch, int size, std::int64_t n, Byte* dst) {
  std::int64_t i = 0;
#if defined(KELVQ_WIDE_VECTORS)
  if (size >= 8 && HaveWideVectors()) i = InterleaveWidePlanes(tile, pitch, size, n, dst);
#endif
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    Byte* out = dst + i * size;
    int p = 0;
    for (; p + 8 <= size; p += 8) Interleave8x16(tile + p * pitch + i, pitch, out + p, size);
    for (; p + 4 <= size; p += 4) Interleave4x16(tile + p * pitch + i, pitch, out + p, size);
    for (; p < size; ++p)
      for (int e = 0; e < 16; ++e) out[e * size + p] = tile[p * pitch + i + e];
  }
#endif
  for (; i < n; ++i)
    for (int p = 0; p < size; ++p) dst[i * size + p] = tile[p * pitch + i];
}

// Fills the output tile by tile from the planes' cursors: each tile of
// elements is gathered plane by plane into a small buffer that stays in the
// cache, then interleaved. Put writes a run away from the input's end.
template <std::int32_t (*Put)(const Byte*&, Byte*, std::int32_t)>
__attribute__((always_inline)) inline void UnpackTilesBy(PlaneCursor* cursors, const Byte* inEnd, Byte* dst,
                                                         int planes, std::int64_t m, Byte* tile) {
  for (std::int64_t first = 0; first < m; first += kTileElements) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kTileElements, m - first));
    // Output is fetched into the cache a tile ahead, a share with each plane
    // gathered: stores that miss would stall the interleaving.
    Byte* out = dst + first * planes;
    const std::int64_t bytes = static_cast<std::int64_t>(n) * planes;
    if (first == 0)
      for (std::int64_t line = 0; line < bytes; line += 64) __builtin_prefetch(out + line, 1, 3);
    Byte* next = out + bytes;
    const std::int64_t nextBytes = std::min<std::int64_t>(kTileElements, m - first - n) * planes;
    for (int p = 0; p < planes; ++p) {
      const std::int64_t share = static_cast<std::int64_t>(p) * kTileElements;
      if (share < nextBytes) {
        static_assert(kTileElements == 4 * 64);
        __builtin_prefetch(next + share, 1, 3);
        __builtin_prefetch(next + share + 64, 1, 3);
        __builtin_prefetch(next + share + 128, 1, 3);
        __builtin_prefetch(next + share + 192, 1, 3);
      }
      TakePlaneBytesBy<Put>(cursors[p], tile + p * kTilePitch, n, inEnd);
    }
    InterleavePlanes(tile, kTilePitch, planes, n, out);
  }
}

void UnpackTiles(PlaneCursor* cursors, const Byte* inEnd, Byte* dst, int planes, std::int64_t m, Byte* tile) {
  UnpackTilesBy<PutRunWide>(cursors, inEnd, dst, planes, m, tile);
}

#if defined(KELVQ_WIDE_VECTORS)
// UnpackTiles for processors with AVX2.
__attribute__((target("avx2"))) void UnpackTilesWide(PlaneCursor* cursors, const Byte* inEnd, Byte* dst,
                                                     int planes, std::int64_t m, Byte* tile) {
  UnpackTilesBy<PutRunWider>(cursors, inEnd, dst, planes, m, tile);
}
#endif

// Unpacks planes of m bytes each.
std::int16_t UnpackEqualPlanes(const Byte* in, const Byte* inEnd, Byte* dst, int planes, std::int64_t m) {
  const Byte* starts[kTiledPlanesLimit];
  if (!ScanEqualPlanes(in, inEnd, m, planes, starts)) return kDamagedDataCode;
  PlaneCursor cursors[kTiledPlanesLimit];
  for (int p = 0; p < planes; ++p) cursors[p] = {starts[p], 0};
  alignas(32) Byte tile[kTiledPlanesLimit * kTilePitch];
#if defined(KELVQ_WIDE_VECTORS)
  if (HaveWideVectors()) {
    UnpackTilesWide(cursors, inEnd, dst, planes, m, tile);
    return 0;
  }
#endif
  UnpackTiles(cursors, inEnd, dst, planes, m, tile);
  return 0;
}

// ---------------------------------------------------------------------------
// LZW

class BitWriter {
 public:
  BitWriter(Byte* out, std::int32_t limit) : out_(out), wordLimit_(limit / 2 - 1) {}

  // False when the output is full.
  bool Put(std::uint32_t code, int width) {
    acc_ = (acc_ << width) | code;
    bits_ += width;
    if (bits_ >= 16) {
      bits_ -= 16;
      const auto word = static_cast<std::uint32_t>(acc_ >> bits_) & 0xFFFF;
      out_[2 * words_] = static_cast<Byte>(word >> 8);
      out_[2 * words_ + 1] = static_cast<Byte>(word);
      ++words_;
      acc_ &= (std::uint64_t{1} << bits_) - 1;
      if (words_ >= wordLimit_) return false;
    }
    return true;
  }

  std::int32_t Finish() {
    std::int32_t length = 2 * words_;
    if (bits_ > 0) {
      const auto word = static_cast<std::uint32_t>(acc_ << (16 - bits_)) & 0xFFFF;
      const int bytes = bits_ / 8 + 1;
      out_[length] = static_cast<Byte>(word >> 8);
      if (bytes == 2) out_[length + 1] = static_cast<Byte>(word);
      length += bytes;
    }
    return length;
  }

 private:
  Byte* out_;
  std::int32_t wordLimit_;
  std::int32_t words_ = 0;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
};

// Strings of the encoder, found by (prefix code, byte).
class EncoderTable {
 public:
  void Clear() { std::memset(keys_, 0, sizeof keys_); }

  int Find(std::int32_t prefix, Byte c) const {
    const std::uint32_t key = Key(prefix, c);
    for (std::uint32_t i = Hash(key);; i = (i + 1) & kMask) {
      if (keys_[i] == 0) return -1;
      if (keys_[i] == key) return codes_[i];
    }
  }

  void Add(std::int32_t prefix, Byte c, int code) {
    const std::uint32_t key = Key(prefix, c);
    std::uint32_t i = Hash(key);
    while (keys_[i] != 0) i = (i + 1) & kMask;
    keys_[i] = key;
    codes_[i] = static_cast<std::int16_t>(code);
  }

 private:
  static constexpr std::uint32_t kSlots = 4096;
  static constexpr std::uint32_t kMask = kSlots - 1;
  static std::uint32_t Key(std::int32_t prefix, Byte c) {
    return (static_cast<std::uint32_t>(prefix) << 8 | c) + 1;
  }
  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 20 & kMask; }

  std::uint32_t keys_[kSlots];
  std::int16_t codes_[kSlots];
};

void FreePtr(Ptr p) {
  if (p) DisposePtr(p);
}

// ---------------------------------------------------------------------------
// Scratch buffers of the block reader: two blocks used alternately, each kept at
// the largest size asked of it.

Ptr gScratch[2] = {nullptr, nullptr};
std::int32_t gScratchSize[2] = {0, 0};
int gScratchTurn = 0;

Byte* GetBlockScratch(std::int32_t n) {
  gScratchTurn ^= 1;
  Ptr& block = gScratch[gScratchTurn];
  std::int32_t& size = gScratchSize[gScratchTurn];
  if (n < 1) n = 1;
  if (!block || size < n) {
    if (!block || ResizePtr(&block, n) != noErr) {
      FreePtr(block);
      block = NewPtr(static_cast<std::uint32_t>(n));
      MemError();
    }
    size = block ? n : 0;
  }
  return reinterpret_cast<Byte*>(block);
}

struct BlockHeader {
  std::int16_t method;
  std::int32_t elementSize;
  std::int32_t length;
  std::int32_t storedLength;
};

BlockHeader ParseHeader(const Byte* raw, std::uint8_t byteOrder) {
  Byte bytes[kBlockHeaderSize];
  std::memcpy(bytes, raw, kBlockHeaderSize);
  if (byteOrder != kLittleEndianFile) SwapBlockHeader(bytes);
  BlockHeader h;
  std::memcpy(&h.method, bytes, 2);
  std::memcpy(&h.elementSize, bytes + 2, 4);
  std::memcpy(&h.length, bytes + 6, 4);
  std::memcpy(&h.storedLength, bytes + 10, 4);
  return h;
}

// The most bytes LZW codes in `stored` bytes can produce: after each clear the
// i-th code yields at most i bytes.
std::int64_t LZWExpansionBound(std::int64_t stored) {
  const std::int64_t codes = stored * 8 / 9;
  return std::min(codes * (codes + 1) / 2, codes * (kDecoderTableSize - kFirstCode + 2));
}

// Whether a header read from a file can be right, before anything is allocated.
bool HeaderIsSound(const BlockHeader& h, std::int64_t available) {
  const std::int16_t known = kPackBytePlanes | kPackLZWLate | kPackLZW;
  if (h.method & ~known) return false;
  if (h.storedLength < 0 || h.length < 0 || h.length > kMaxBlockLength) return false;
  if (h.elementSize < 0 || h.elementSize > kMaxBlockElementSize) return false;
  if (available >= 0 && h.storedLength > available) return false;
  if (h.storedLength == 0) return true;
  std::int64_t bound = h.storedLength;
  if (h.method & (kPackLZW | kPackLZWLate)) bound = LZWExpansionBound(bound);
  if (h.method & kPackBytePlanes) {
    if (h.elementSize == 0) return false;
    bound = bound / 2 * 129;
  }
  if (h.method == 0) return true;  // method 0 answers what it holds
  return h.length <= bound;
}

// Decodes src into dst (capacity length) by the block's method: the decoded
// length, or -1 when the block is damaged.
std::int64_t DecodeLZWStage(const BlockHeader& h, const Byte* src, Byte* dst, bool allowLate) {
  std::int32_t out = 0;
  std::int16_t err = 1;
  if ((h.method & kPackLZWLate) && allowLate) {
    err = DecompressLZW(src, h.storedLength, dst, h.length, &out, 0);
    if (err != 0) err = DecompressLZW(src, h.storedLength, dst, h.length, &out, 1);
  } else {
    err = DecompressLZW(src, h.storedLength, dst, h.length, &out, 1);
  }
  return err == 0 ? out : -1;
}

}  // namespace

// ---------------------------------------------------------------------------

std::int32_t PackedPlanesBound(std::int32_t elementSize, std::int32_t length) {
  if (elementSize <= 0 || length <= 0) return std::max(length, 0);
  const std::int64_t perPlane = (static_cast<std::int64_t>(length) + elementSize - 1) / elementSize;
  const std::int64_t bound = length + static_cast<std::int64_t>(elementSize) * ((perPlane + 126) / 127);
  return static_cast<std::int32_t>(std::min<std::int64_t>(bound, 0x7FFFFFFF));
}

std::int32_t PackBytePlanesWithin(const void* src, void* dst, std::int32_t elementSize, std::int32_t length,
                                  std::int32_t capacity) {
  if (elementSize <= 0 || length < 0 || capacity < 0) return -1;
  const Byte* s = static_cast<const Byte*>(src);
  Byte* const begin = static_cast<Byte*>(dst);
  Byte* out = begin;
  const Byte* limit = begin + capacity;
#if defined(__SSE2__)
  // Large arrays are gathered into planes first, and the runs sought 16 bytes
  // at a time.
  if (elementSize <= kGatherPlanesLimit && length >= 4096) {
    const std::int64_t room = length + elementSize * kPlaneGap;
    std::unique_ptr<Byte[]> planes(new (std::nothrow) Byte[static_cast<std::size_t>(room)]);
    if (planes) {
      Byte* starts[kGatherPlanesLimit];
      GatherPlanes(s, elementSize, length, planes.get(), starts);
      for (std::int64_t plane = 0; plane < elementSize; ++plane) {
        const std::int64_t m = PlaneLength(plane, elementSize, length);
        if (m == 0) break;
        std::memset(starts[plane] + m, 0, kPlaneGap);
        out = PackPlaneAhead(starts[plane], m, out, limit);
        if (!out) return -1;
      }
      return static_cast<std::int32_t>(out - begin);
    }
  }
#endif
  for (std::int64_t plane = 0; plane < elementSize; ++plane) {
    const std::int64_t m = PlaneLength(plane, elementSize, length);
    if (m == 0) break;
    out = PackPlane(s + plane, elementSize, m, out, limit);
    if (!out) return -1;
  }
  return static_cast<std::int32_t>(out - begin);
}

void PackBytePlanes(const void* src, void* dst, std::int32_t elementSize, std::int32_t* length) {
  const std::int32_t packed = PackBytePlanesWithin(src, dst, elementSize, *length,
                                                   PackedPlanesBound(elementSize, *length));
  *length = packed < 0 ? 0 : packed;
}

std::int16_t UnpackBytePlanes(const void* src, std::int32_t srcLength, void* dst, std::int32_t elementSize,
                              std::int32_t length) {
  if (length <= 0) return 0;
  if (elementSize <= 0 || srcLength < 0) return kDamagedDataCode;
  const Byte* in = static_cast<const Byte*>(src);
  const Byte* inEnd = in + srcLength;
  Byte* d = static_cast<Byte*>(dst);
  if (length % elementSize == 0 && elementSize <= kTiledPlanesLimit)
    return UnpackEqualPlanes(in, inEnd, d, elementSize, length / elementSize);
  for (std::int64_t plane = 0; plane < elementSize; ++plane) {
    const std::int64_t m = PlaneLength(plane, elementSize, length);
    if (m == 0) break;
    in = UnpackPlane(in, inEnd, d + plane, elementSize, m);
    if (!in) return kDamagedDataCode;
  }
  return 0;
}

void AllowWideVectorsForTesting(bool allowed) {
#if defined(KELVQ_WIDE_VECTORS)
  gWideVectorsAllowed = allowed;
#else
  (void)allowed;
#endif
}

void PackPixelPlanes(const void* src, void* dst, std::int32_t* length) { PackBytePlanes(src, dst, 4, length); }

std::int16_t UnpackPixelPlanes(const void* src, std::int32_t srcLength, void* dst, std::int32_t length) {
  return UnpackBytePlanes(src, srcLength, dst, 4, length);
}

std::int16_t CompressLZW(const void* src, std::int32_t n, void* dst, std::int32_t* outLength, std::int32_t limit) {
  *outLength = 0;
  if (n < 1 || limit < 4) return kLZWOutputFull;
  auto* table = new (std::nothrow) EncoderTable;
  if (!table) return memFullErr;
  table->Clear();
  const Byte* in = static_cast<const Byte*>(src);
  BitWriter writer(static_cast<Byte*>(dst), limit);
  int width = 9;
  int next = kFirstCode;
  // Writes a code; the width grows once the highest code assigned reaches 2^w - 2.
  auto emit = [&](int code) {
    if (!writer.Put(static_cast<std::uint32_t>(code), width)) return false;
    if (next - 1 == (1 << width) - 2) ++width;
    return true;
  };
  bool ok = emit(kCodeClear);
  std::int32_t pending = in[0];
  for (std::int32_t i = 1; ok && i < n; ++i) {
    const Byte c = in[i];
    const int found = table->Find(pending, c);
    if (found >= 0) {
      pending = found;
      continue;
    }
    ok = emit(pending);
    const int assigned = next++;
    table->Add(pending, c, assigned);
    if (ok && assigned == kEncoderTableSize - 3) {
      ok = emit(kCodeClear);
      table->Clear();
      next = kFirstCode;
      width = 9;
    }
    pending = c;
  }
  if (ok) ok = emit(pending) && emit(kCodeEnd);
  delete table;
  if (!ok) return kLZWOutputFull;
  *outLength = writer.Finish();
  return 0;
}

std::int16_t DecompressLZW(const void* src, std::int32_t srcLength, void* dst, std::int32_t dstCapacity,
                           std::int32_t* outLength, std::int16_t early) {
  *outLength = 0;
  if (srcLength < 0 || dstCapacity < 0) return kDamagedDataCode;
  struct Entry {
    std::int16_t prefix;
    Byte suffix;
    Byte first;
    std::int32_t length;
  };
  static Entry table[kDecoderTableSize];
  for (int c = 0; c < 256; ++c) table[c] = {-1, static_cast<Byte>(c), static_cast<Byte>(c), 1};

  const Byte* in = static_cast<const Byte*>(src);
  const std::int64_t totalBits = static_cast<std::int64_t>(srcLength) * 8;
  std::int64_t bitPos = 0;
  Byte* const out = static_cast<Byte*>(dst);
  std::int64_t produced = 0;
  int width = 9;
  int highest = -1;  // nothing is assigned before the first clear
  int previous = -1;

  auto take = [&](int* code) {
    if (bitPos + width > totalBits) return false;
    std::uint32_t v = 0;
    const std::int64_t firstByte = bitPos >> 3;
    const std::int64_t lastByte = (bitPos + width - 1) >> 3;
    for (std::int64_t b = firstByte; b <= lastByte; ++b) v = v << 8 | in[b];
    const int shift = static_cast<int>((lastByte + 1) * 8 - (bitPos + width));
    *code = static_cast<int>(v >> shift) & ((1 << width) - 1);
    bitPos += width;
    return true;
  };
  auto put = [&](int code) {
    const std::int32_t n = table[code].length;
    if (n > dstCapacity - produced) return false;
    Byte* p = out + produced + n - 1;
    int c = code;
    for (; c >= 256; c = table[c].prefix) *p-- = table[c].suffix;
    *p = static_cast<Byte>(c);
    produced += n;
    return true;
  };
  auto add = [&](int prefix, Byte c) -> std::int16_t {
    if (highest >= kDecoderTableSize - 1) return kLZWTableFull;
    ++highest;
    table[highest] = {static_cast<std::int16_t>(prefix), c, table[prefix].first, table[prefix].length + 1};
    return 0;
  };

  for (;;) {
    if (highest == (1 << width) - 1 - early && width < kMaxCodeWidth) ++width;
    int code;
    if (!take(&code)) return kDamagedDataCode;
    if (code == kCodeEnd) break;
    if (code == kCodeClear) {
      highest = kCodeEnd;
      width = 9;
      if (!take(&code)) return kDamagedDataCode;
      if (code == kCodeEnd) break;
      if (code > 255) return kDamagedDataCode;
      if (!put(code)) return kDamagedDataCode;
      previous = code;
      continue;
    }
    if (previous < 0) return kLZWNoClear;
    if (code <= highest) {
      if (!put(code)) return kDamagedDataCode;
      if (std::int16_t err = add(previous, table[code].first)) return err;
    } else if (code == highest + 1) {
      const Byte first = table[previous].first;
      if (std::int16_t err = add(previous, first)) return err;
      if (!put(code)) return kDamagedDataCode;
    } else {
      return kDamagedDataCode;
    }
    previous = code;
  }
  *outLength = static_cast<std::int32_t>(produced);
  return 0;
}

void FreeBlockScratch() {
  for (int i = 0; i < 2; ++i) {
    FreePtr(gScratch[i]);
    gScratch[i] = nullptr;
    gScratchSize[i] = 0;
  }
  gScratchTurn = 0;
}

std::int16_t WriteCompressedBlock(std::int16_t method, std::int32_t elementSize, std::int32_t length,
                                  const void* data, std::FILE* stream) {
  const Byte* stored = static_cast<const Byte*>(data);
  std::int32_t storedLength = length;
  std::int16_t applied = 0;
  Ptr planes = nullptr;
  Ptr compressed = nullptr;
  if (length > 0 && (method & kPackBytePlanes) && elementSize > 0) {
    // Only a packing that makes the block smaller is kept, so length bytes of room suffice.
    planes = NewPtr(static_cast<std::uint32_t>(length));
    MemError();
    if (planes) {
      const std::int32_t packed = PackBytePlanesWithin(data, planes, elementSize, length, length - 1);
      if (packed >= 0) {
        stored = reinterpret_cast<const Byte*>(planes);
        storedLength = packed;
        applied |= kPackBytePlanes;
      }
    }
  }
  if (length > 0 && storedLength > 0 && (method & kPackLZW)) {
    compressed = NewPtr(static_cast<std::uint32_t>(storedLength));
    MemError();
    std::int32_t out = 0;
    if (compressed && CompressLZW(stored, storedLength, compressed, &out, storedLength) == 0) {
      stored = reinterpret_cast<const Byte*>(compressed);
      storedLength = out;
      applied |= kPackLZW;
    }
  }
  Byte header[kBlockHeaderSize];
  std::memcpy(header, &applied, 2);
  std::memcpy(header + 2, &elementSize, 4);
  std::memcpy(header + 6, &length, 4);
  std::memcpy(header + 10, &storedLength, 4);
  std::int16_t result = TransferItems(WriteStream, stream, header, kBlockHeaderSize, 1);
  if (result == 0 && storedLength > 0)
    result = TransferItems(WriteStream, stream, const_cast<Byte*>(stored), 1, static_cast<std::size_t>(storedLength));
  FreePtr(planes);
  FreePtr(compressed);
  return result;
}

std::int16_t ReadCompressedBlock(std::int32_t* elementSize, std::int32_t* length, void** buffer,
                                 std::FILE* stream, std::uint8_t byteOrder) {
  *buffer = nullptr;
  *length = 0;
  Byte raw[kBlockHeaderSize];
  if (std::int16_t err = TransferItems(ReadStream, stream, raw, kBlockHeaderSize, 1)) return err;
  const BlockHeader h = ParseHeader(raw, byteOrder);
  *elementSize = h.elementSize;
  if (h.storedLength == 0) return 0;
  if (!HeaderIsSound(h, StreamBytesRemaining(stream))) return kDamagedDataCode;

  Byte* current = GetBlockScratch(h.storedLength);
  if (!current) return kReadMemoryCode;
  if (std::int16_t err = TransferItems(ReadStream, stream, current, 1, static_cast<std::size_t>(h.storedLength)))
    return err;
  std::int64_t currentLength = h.storedLength;

  if (h.method & (kPackLZW | kPackLZWLate)) {
    Byte* decoded = GetBlockScratch(h.length);
    if (!decoded) return kReadMemoryCode;
    currentLength = DecodeLZWStage(h, current, decoded, true);
    if (currentLength < 0) return kDamagedDataCode;
    current = decoded;
  }
  if (h.method & kPackBytePlanes) {
    Byte* unpacked = GetBlockScratch(h.length);
    if (!unpacked) return kReadMemoryCode;
    if (UnpackBytePlanes(current, static_cast<std::int32_t>(currentLength), unpacked, h.elementSize, h.length))
      return kDamagedDataCode;
    current = unpacked;
    currentLength = h.length;
  }
  if (h.method != 0 && currentLength != h.length) return kDamagedDataCode;
  *buffer = current;
  *length = static_cast<std::int32_t>(currentLength);
  return 0;
}

std::int16_t ReadCompressedBlockInto(std::int32_t length, void* (*room)(void* context), void* context,
                                     std::FILE* stream, std::uint8_t byteOrder) {
  Byte raw[kBlockHeaderSize];
  if (std::int16_t err = TransferItems(ReadStream, stream, raw, kBlockHeaderSize, 1)) return err;
  const BlockHeader h = ParseHeader(raw, byteOrder);
  if (h.storedLength == 0) return length == 0 ? 0 : kDamagedDataCode;
  if (!HeaderIsSound(h, StreamBytesRemaining(stream))) return kDamagedDataCode;
  // Method 0 holds its stored bytes; every other method must unpack to its length.
  if (length != (h.method == 0 ? h.storedLength : h.length)) return kDamagedDataCode;
  auto* dst = static_cast<Byte*>(room(context));
  if (!dst) return kReadMemoryCode;
  if (h.method == 0) return TransferItems(ReadStream, stream, dst, 1, static_cast<std::size_t>(h.storedLength));

  Byte* current = GetBlockScratch(h.storedLength);
  if (!current) return kReadMemoryCode;
  if (std::int16_t err = TransferItems(ReadStream, stream, current, 1, static_cast<std::size_t>(h.storedLength)))
    return err;
  std::int64_t currentLength = h.storedLength;
  if (h.method & (kPackLZW | kPackLZWLate)) {
    Byte* decoded = (h.method & kPackBytePlanes) ? GetBlockScratch(h.length) : dst;
    if (!decoded) return kReadMemoryCode;
    currentLength = DecodeLZWStage(h, current, decoded, true);
    if (currentLength < 0) return kDamagedDataCode;
    current = decoded;
  }
  if (h.method & kPackBytePlanes) {
    if (UnpackBytePlanes(current, static_cast<std::int32_t>(currentLength), dst, h.elementSize, h.length))
      return kDamagedDataCode;
    currentLength = h.length;
  }
  return currentLength == h.length ? 0 : kDamagedDataCode;
}

std::int16_t ExpandBlockImage(std::int32_t* elementSize, std::int32_t* length, const void* image,
                              std::int32_t imageLength, Handle* handle, std::uint8_t byteOrder) {
  *handle = nullptr;
  *length = 0;
  if (!image || imageLength < kBlockHeaderSize) return kDamagedDataCode;
  const Byte* bytes = static_cast<const Byte*>(image);
  const BlockHeader h = ParseHeader(bytes, byteOrder);
  *elementSize = h.elementSize;
  if (h.storedLength == 0) return 0;
  if ((h.method & kPackLZWLate) || !HeaderIsSound(h, imageLength - kBlockHeaderSize)) return kDamagedDataCode;

  Ptr work = NewPtr(static_cast<std::uint32_t>(h.storedLength));
  MemError();
  if (!work) return kReadMemoryCode;
  std::memcpy(work, bytes + kBlockHeaderSize, static_cast<std::size_t>(h.storedLength));
  std::int64_t workLength = h.storedLength;
  if (h.method & kPackLZW) {
    Ptr decoded = NewPtr(static_cast<std::uint32_t>(std::max(h.length, 1)));
    MemError();
    if (!decoded) {
      DisposePtr(work);
      return kReadMemoryCode;
    }
    workLength = DecodeLZWStage(h, reinterpret_cast<Byte*>(work), reinterpret_cast<Byte*>(decoded), false);
    DisposePtr(work);
    work = decoded;
    if (workLength < 0) {
      DisposePtr(work);
      return kDamagedDataCode;
    }
  }
  if (h.method & kPackBytePlanes) {
    Ptr unpacked = NewPtr(static_cast<std::uint32_t>(std::max(h.length, 1)));
    MemError();
    if (!unpacked) {
      DisposePtr(work);
      return kReadMemoryCode;
    }
    std::int16_t err =
        UnpackBytePlanes(work, static_cast<std::int32_t>(workLength), unpacked, h.elementSize, h.length);
    DisposePtr(work);
    work = unpacked;
    if (err) {
      DisposePtr(work);
      return kDamagedDataCode;
    }
    workLength = h.length;
  }
  if (h.method != 0 && workLength != h.length) {
    DisposePtr(work);
    return kDamagedDataCode;
  }
  Handle result = NewHandle(static_cast<std::uint32_t>(workLength));
  MemError();
  if (!result) {
    DisposePtr(work);
    return -1;
  }
  std::memcpy(*result, work, static_cast<std::size_t>(workLength));
  DisposePtr(work);
  *handle = result;
  *length = static_cast<std::int32_t>(workLength);
  return 0;
}
