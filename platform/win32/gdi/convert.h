// Pixel value conversion between two surface formats, prepared once per call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi/private.h"

namespace win32::gdi {

class PixelMap {
 public:
  // Plain colour conversion (DIB transfers).
  PixelMap(const Surface& src, const Surface& dst);
  // Copies between contexts: a monochrome device source takes the destination's text and
  // background colours; a monochrome device destination gets 1 where the source shows the
  // source context's background colour.
  PixelMap(const Surface& src, const Surface& dst, DC* srcDC, DC* dstDC);

  bool Identity() const { return mode_ == Mode::Identity; }
  void MapRow(std::uint32_t* values, int n);
  std::uint32_t Map(std::uint32_t v);

 private:
  void Init(const Surface& src, const Surface& dst);
  std::uint32_t Direct(std::uint32_t v);

  enum class Mode { Identity, Lut, Direct, ToMono };
  Mode mode_ = Mode::Identity;
  const Surface* src_;
  const Surface* dst_;
  std::vector<std::uint32_t> lut_;
  std::uint32_t monoBk_ = 0;
  std::vector<std::uint64_t> cache_;  // (key + 1) << 32 | value, for indexed destinations
};

// Converts a w x h block between two surfaces (no clipping: both must hold it).
void ConvertBlock(const Surface& src, int sx, int sy, Surface& dst, int dx, int dy, int w, int h);

}  // namespace win32::gdi
