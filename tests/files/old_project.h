// Whole project files as older versions laid them out, made byte by byte from
// sections the caller gives, for the readers' tests and the open road's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byteorder.h"
#include "files/projectfile.h"
#include "model/windows.h"

namespace oldproject {

using Bytes = std::vector<unsigned char>;

// A section of a made file: its kind, its directory count and its bytes.
struct MadeSection {
  std::int16_t kind;
  std::int16_t count;
  Bytes bytes;
};

// Writes the header of the given version text as that version lays it out
// (the byte order and index width fields from version 70 and 26 on, the real
// format from 43), a directory of the sections and the sections after it.
inline Bytes MakeProjectFile(const char* text, bool bigEndian, std::int32_t realFormat, std::int32_t indexWidth,
                             const std::vector<MadeSection>& sections) {
  Bytes out;
  auto put = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
      out.push_back(static_cast<unsigned char>(v >> shift));
    }
  };
  auto block = [&](const char* s) {
    char chars[16] = {};
    std::memcpy(chars, s, std::min(std::strlen(s), sizeof chars));
    for (char c : chars) {
      const unsigned v = static_cast<unsigned char>(c) + kVersionCharacterOffset;
      out.push_back(static_cast<unsigned char>(v >> 8));
      out.push_back(static_cast<unsigned char>(v));
    }
  };
  block(text);
  block("kelvQ project");
  const std::int16_t version = ProjectVersionNumber(text);
  if (version >= 70) {
    out.push_back(bigEndian ? 0 : kLittleEndianFile);
    out.push_back(1);
  }
  if (version >= 43) put(static_cast<std::uint32_t>(realFormat), 4);
  if (version >= 26) put(static_cast<std::uint32_t>(indexWidth), 4);
  put(static_cast<std::uint32_t>(sections.size()), 2);
  std::size_t offset = out.size() + sections.size() * 8;
  for (const MadeSection& s : sections) {
    put(static_cast<std::uint16_t>(s.kind), 2);
    put(static_cast<std::uint16_t>(s.count), 2);
    put(static_cast<std::uint32_t>(offset), 4);
    offset += s.bytes.size();
  }
  for (const MadeSection& s : sections) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  return out;
}

// Axis lines across a window reach far beyond it; older files kept 16-bit
// window coordinates, so here every axis line's window ends lie within them.
inline void FitWindowPointsIn16Bits(std::int16_t slot) {
  std::int32_t k = 0;
  auto fit = [&k](AxisLineRecord& line) {
    line.windowStart = Point{-300 + k, 200 - 2 * k};
    line.windowEnd = Point{400 - k, -100 + 3 * k};
    ++k;
  };
  for (std::int16_t s = slot, n = 0; n == 0 || s != slot; s = gWindowRecords[s].nextWindow, ++n) {
    for (AxisLineRecord& line : gWindowRecords[s].worldAxes) fit(line);
    for (ReferencePlane& plane : gWindowRecords[s].planes)
      for (AxisLineRecord& line : plane.axes) fit(line);
  }
}

}  // namespace oldproject
