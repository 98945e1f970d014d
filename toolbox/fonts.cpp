#include "toolbox/fonts.h"

#include <cstring>
#include <string>

#include "platform/win32/strings.h"

void InitFonts() {}

void InitFontTable() {}

const char* GetApplicationFontFace() { return "Arial"; }

// The least font table until the Font Manager lands: a few families, the
// application font first.
namespace {
const char* const kFontTable[] = {"Arial", "Times New Roman", "Courier New", "Symbol"};
}

void GetFNum(ConstStr255Param name, std::int16_t* number) {
  if (!number) return;
  *number = 0;
  if (!name) return;
  std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
  for (std::size_t i = 0; i < sizeof kFontTable / sizeof kFontTable[0]; ++i)
    if (win32::lstrcmpiA(wanted.c_str(), kFontTable[i]) == 0) *number = static_cast<std::int16_t>(i);
}

void GetFontName(std::int16_t number, StringPtr name) {
  if (!name) return;
  name[0] = 0;
  if (number < 0 || static_cast<std::size_t>(number) >= sizeof kFontTable / sizeof kFontTable[0]) return;
  std::size_t n = std::strlen(kFontTable[number]);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, kFontTable[number], n);
}
