// The basic toolbox types every manager shares: rectangles and points in the
// layout the application uses, windows as platform window handles, strings with
// a length byte, and four-character codes.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/memory.h"

// Four 32-bit integers left, top, right, bottom: the platform's own rectangle,
// so that rectangles pass to the platform unchanged.
using Rect = win32::RECT;

// Horizontal, then vertical.
struct Point {
  std::int32_t h;
  std::int32_t v;
};

// A window, a port and a dialog are all the platform window of the layer.
using WindowPtr = win32::HWND;
using WindowRef = WindowPtr;
using GrafPtr = WindowPtr;
using CGrafPtr = WindowPtr;
using DialogPtr = WindowPtr;

// One length byte, then up to 255 characters.
using Str255 = unsigned char[256];
using StringPtr = unsigned char*;
using ConstStr255Param = const unsigned char*;

using ResType = std::uint32_t;
using OSType = std::uint32_t;

// A four-character code, most significant byte first: FourCC("SHDR").
constexpr ResType FourCC(const char (&code)[5]) {
  return (static_cast<ResType>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<ResType>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<ResType>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<ResType>(static_cast<unsigned char>(code[3]));
}

// 8 x 8 pixels, one byte per row from the top, bit 7 the leftmost pixel.
struct Pattern {
  std::uint8_t pat[8];
};
