// BMP files: the size from the file's headers, and the whole bitmap read by the
// toolbox's bitmap reader and drawn into an offscreen world.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/quickdraw.h"

// A BMP file whose pixels are packed in a way the reader does not take (a JPEG or PNG
// image inside, or alpha bit fields): its format is not supported, which is told apart
// from a file that cannot be read.
constexpr std::int16_t kBmpFormatUnsupported = -3;
// A file that does not start as a BMP file does ("BM"): not an unreadable one.
constexpr std::int16_t kNotBmpFile = -4;

// With a stream its position is kept; without one the named file of the folder
// is opened. 0; -43 cannot be opened; -52 position unreadable; kNotBmpFile without
// the BMP signature; -36 a BMP file whose size cannot be taken (a side of 0, below 0
// or above 32767);
// kBmpFormatUnsupported for pixels packed in a way not read. missing, when
// given, gets how many bytes the file lacks for the uncompressed pixels its headers
// describe (0 when it holds them, for packed pixels, or when that cannot be told).
// held, when given, gets the bytes the reader holds the pixels in while it draws them
// (0 for uncompressed rows, drawn as they are read).
std::int16_t ProbeBmpFile(std::FILE* stream, const char* name, std::int16_t folder, std::int16_t* width,
                          std::int16_t* height, std::int64_t* missing = nullptr, std::int64_t* held = nullptr);
// Draws the bitmap into *world over (0, 0, width, height), making a world of the
// bitmap's depth when *world is null. 0; -43, -52, -36 (unreadable bitmap),
// kBmpFormatUnsupported, or the code of NewGWorld.
std::int16_t ReadBmpFile(std::FILE* stream, const char* name, std::int16_t folder, GWorldPtr* world, Rect* rect);
