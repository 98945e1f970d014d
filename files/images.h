// BMP and TARGA images read into offscreen worlds, chosen by the file's type; the
// readers themselves are the render set-up's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

constexpr OSType kBmpImageType = FourCC("BMAP");
constexpr OSType kTargaImageType = FourCC("TPIC");
// An image whose size the program will not hold.
constexpr std::int16_t kImageTooLarge = -62;
// The most memory an image takes on any road in (texture, underlay, environment face, image
// viewer): the world it is read into, the reader's own copy of its pixels and what the road
// makes of them after, counted together before anything is asked for.
constexpr std::int64_t kImageMemoryCap = std::int64_t{1} << 30;

// The image's size with the folder current; other types give 0 x 0 and 0. With a
// stream the image is probed there and the stream's position kept. 0, -43 (not
// found), the library's error number, 32 (read error) or -2 (no TARGA header).
// missing, when given, gets how many bytes the file lacks for the pixels its header
// describes (0 when that cannot be told); held, the bytes the reader holds them in.
std::int16_t ProbeImageFile(std::FILE* stream, const char* name, std::int16_t folder, OSType type,
                            std::int32_t* width, std::int32_t* height, std::int64_t* missing = nullptr,
                            std::int64_t* held = nullptr);
// Reads the image into the current port; rowFlag draws TARGA rows from their alpha.
std::int16_t ReadImageFile(std::FILE* stream, const char* name, std::int16_t folder, OSType type,
                           std::int16_t rowFlag);
// A new world of the image's size (freeing the one passed in) with the image read
// into it. 0; -1 no memory; -62 a side outside 1..32767, the world, the reader's copy and
// the caller's later bytes (its conversions after reading) past kImageMemoryCap, or a
// file too short for the pixels its header describes; or the reader's error, with
// *world null.
std::int16_t LoadImageFile(GWorldPtr* world, std::FILE* stream, const char* name, std::int16_t folder, OSType type,
                           std::int16_t rowFlag, std::int64_t laterBytes = 0);
