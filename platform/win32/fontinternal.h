// Pieces of the font engine shared by its source files and its tests; not for the GDI.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/fontengine.h"

namespace win32::fonts::detail {

// The FreeType library, shared by every open face so that it outlives the last of them
// whatever the order of static destruction.
struct Library {
  FT_Library ft = nullptr;
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};
const std::shared_ptr<Library>& SharedLibrary();

// One installed scalable font file as fontconfig lists it.
struct FontFile {
  std::string path;
  int index = 0;
  int weight = 400;  // Windows weight
  bool italic = false;
  int width = 100;   // fontconfig width, 100 normal
  int formatRank = 0;  // TrueType, then CFF, then Type 1, then the rest
  bool fixedPitch = false;
  std::string style;  // Windows-1252
};

// What a request resolved to: the file to open (null when no font is installed at all),
// the face name to report, and the styles to synthesise.
struct Resolution {
  const FontFile* file = nullptr;
  std::string reportedName;
  bool fakeBold = false;
  bool fakeItalic = false;
};
Resolution Resolve(const FontRequest& request);

// Case-insensitive key of a Windows-1252 family name.
std::string FamilyKey(const std::string& name);

// TMPF/LOGFONT family bits (FF_SWISS, FF_ROMAN, ...) of an open face.
BYTE FamilyClass(FT_Face face, const std::string& familyName, bool fixedPitch);
// A face whose bytes select glyphs through its own symbol encoding rather than through
// Windows-1252 and Unicode.
bool IsSymbolFont(FT_Face face);

// Appends the native records (TTPOLYGONHEADER/TTPOLYCURVE) of an outline in 26.6 pixels.
// Quadratic contours keep their implied on-curve points; cubic pieces become quadratic
// pieces within kCubicTolerance. False when a point does not fit a FIXED value or the
// outline is malformed.
constexpr double kCubicTolerance = 1.0 / 16;  // pixels
bool AppendNativeOutline(const FT_Outline& outline, std::vector<std::uint8_t>& out);

}  // namespace win32::fonts::detail
