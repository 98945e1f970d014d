// The pixels of a 24-bit offscreen world as 0xRRGGBB, top row first (empty when
// the world has no pixels to read).
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/gworlds.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

inline std::vector<std::uint32_t> WorldPixelsOf(GWorldPtr world, int* width, int* height) {
  Rect r{};
  GetPortRect(&r, world);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  std::uint8_t* pixels = nullptr;
  std::int32_t rowBytes = 0;
  std::vector<std::uint32_t> out;
  if (!DIBSectionWorldPixels(world, &pixels, &rowBytes)) return out;
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const std::uint8_t* p = pixels + y * rowBytes + x * 3;
      out.push_back((p[2] << 16) | (p[1] << 8) | p[0]);
    }
  return out;
}
