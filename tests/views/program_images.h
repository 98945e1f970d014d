// The BMP and TARGA files other image programs wrote (tests/data/images, its README
// says how), and the pictures they hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testpaths.h"

namespace programimages {

constexpr int kWidth = 13;
constexpr int kHeight = 7;

enum class Picture { eight, sixtyFour, blackWhite };

struct File {
  const char* name;
  Picture picture;
  bool targa;
  // The bits a pixel keeps: 5-bit channels come back with their top five bits.
  std::uint32_t kept = 0xFFFFFF;
};

inline const std::vector<File>& Files() {
  static const std::vector<File> files = {
      {"convert_default.bmp", Picture::eight, false}, {"im_32.bmp", Picture::eight, false},
      {"im_16.bmp", Picture::eight, false, 0xF8F8F8},           {"im_8.bmp", Picture::sixtyFour, false},
      {"im_4.bmp", Picture::eight, false},            {"im_1.bmp", Picture::blackWhite, false},
      {"im3_24.bmp", Picture::eight, false},          {"im3_8.bmp", Picture::sixtyFour, false},
      {"im3_4.bmp", Picture::eight, false},           {"im3_1.bmp", Picture::blackWhite, false},
      {"pil_1.bmp", Picture::blackWhite, false},      {"pil_8.bmp", Picture::sixtyFour, false},
      {"pil_24.bmp", Picture::eight, false},          {"pil_32.bmp", Picture::eight, false},
      {"pil_24.tga", Picture::eight, true},           {"pil_top.tga", Picture::eight, true},
      {"pil_rle.tga", Picture::eight, true},          {"pil_rletop.tga", Picture::eight, true},
      {"pil_32.tga", Picture::eight, true},           {"map24.tga", Picture::eight, true},
      {"map15id.tga", Picture::eight, true},
  };
  return files;
}

inline std::string Folder() { return std::string(KELVQ_TEST_DATA_DIR) + "/images"; }
inline std::string PathOf(const char* name) { return Folder() + "/" + name; }

// 0xRRGGBB at (x, y), rows counted from the top.
inline std::uint32_t PixelAt(Picture p, int x, int y) {
  switch (p) {
    case Picture::eight: {
      const int i = (x * 3 + y * 5) % 8;
      return (i & 4 ? 0xFF0000u : 0) | (i & 2 ? 0xFF00u : 0) | (i & 1 ? 0xFFu : 0);
    }
    case Picture::sixtyFour: {
      const int i = (x * 7 + y * 11) % 64;
      constexpr std::uint32_t level[4] = {0, 85, 170, 255};
      return level[i >> 4] << 16 | level[(i >> 2) & 3] << 8 | level[i & 3];
    }
    case Picture::blackWhite: return (x + 2 * y) % 3 == 0 ? 0xFFFFFFu : 0;
  }
  return 0;
}

}  // namespace programimages
