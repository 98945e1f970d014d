// The first parameter of an image shader as stored, and its decoding. Here in files/
// because the stored styles' upgrade rewrites old image headers into it.
#pragma once

#include <cstdint>

#include "base/filerefs.h"

// The first parameter of an image shader as it is stored (538 bytes), decoded.
struct ImageMapReference {
  FileRef file;
  std::int16_t folder;
  std::uint32_t type;
  std::uint32_t date;  // seconds since 1904, 0 unknown
  std::int16_t width;
  std::int16_t height;
  std::int16_t crop[4];  // top, left, bottom, right
};

// Where the stored reference keeps the 4-byte handle of its loaded image.
inline constexpr int kLoadedImageAt = 534;

void ReadImageMapReference(const std::uint8_t* stored, ImageMapReference* reference);
// The loaded-image field is written 0.
void WriteImageMapReference(const ImageMapReference& reference, std::uint8_t* stored);
// Sizes and crop cleared (the image is looked at again on its next load).
void ClearImageMapReferenceSize(std::uint8_t* stored);
