// Test images as 8-bit RGB PNG files, pixels as 0x00RRGGBB row by row.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testpng {

// Encodes and decodes test images through libpng, one row buffer of three bytes a pixel at a time,
// and counts how many pixels of two images differ. Writing and reading use the same packing, red
// in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so an image written and read back keeps
// its colours; the top byte is dropped on writing and zero on reading. libpng reports errors by
// longjmp, so writer and reader each set a landing point that releases the libpng structures and
// closes the file.
inline bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // A libpng error in a later call comes back here with a nonzero value, so this branch serves
  // both a failed allocation and a failure midway. row is built above it so that the jump cannot
  // pass over its construction.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // pixels must hold at least width * height entries. The cast makes the index arithmetic
      // std::size_t instead of int.
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      row[3 * x] = static_cast<png_byte>(p >> 16), row[3 * x + 1] = static_cast<png_byte>(p >> 8);
      row[3 * x + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// An 8-bit RGB PNG as 0x00RRGGBB; empty when it cannot be read.
inline std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height) {
  std::vector<std::uint32_t> pixels;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return pixels;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  // Other formats are refused, not converted, because the loop below takes three bytes for each
  // pixel. The size is already stored by then, so an empty result can come with a nonzero width
  // and height.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return {};
  }
  std::vector<png_byte> row(static_cast<std::size_t>(*width) * 3);
  for (int y = 0; y < *height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < *width; ++x)
      pixels.push_back(std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return pixels;
}

// The pixels whose red, green or blue differ by more than tolerance.
inline std::size_t CountDifferentPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                        int tolerance) {
  std::size_t differ = 0;
  // Only the common length is compared; a caller that cares about size checks it separately.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int worst = 0;
    // The worst channel decides: 0x102030 against 0x102530 differs by 5 in green, which counts at
    // tolerance 4 but not at 5.
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
      worst = std::max(worst, d < 0 ? -d : d);
    }
    if (worst > tolerance) ++differ;
  }
  return differ;
}

}  // namespace testpng
