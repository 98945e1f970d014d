// The hash the renderer benchmarks keep of a frame, row by row in order, so that a
// faster road can be checked against the picture the plain one drew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// FNV-1a over 8-byte words of one row, then its last bytes, chained on `hash`.
inline std::uint64_t HashFrameRow(std::uint64_t hash, int row, const void* pixels, std::size_t rowBytes) {
  std::uint64_t h = hash ^ std::uint64_t(row);
  const auto* p = static_cast<const unsigned char*>(pixels);
  std::size_t i = 0;
  for (; i + 8 <= rowBytes; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x100000001B3ull;
  }
  for (; i < rowBytes; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
