// Windows-1252 <-> Unicode conversions at the boundaries with the outside world
// (file names, clipboard, FreeType).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

// Unicode code point of a Windows-1252 byte (undefined bytes map to themselves).
char32_t Cp1252ToCodePoint(unsigned char byte);
// Windows-1252 byte of a code point, or '?' when it has none.
unsigned char CodePointToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view text);
// Invalid UTF-8 sequences and unmappable code points become '?'.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace win32
