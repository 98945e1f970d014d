#include "platform/win32/userext.h"

#include <map>
#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/user_internal.h"

namespace win32 {
namespace {

// A 0xAARRGGBB image from an icon or cursor image: masked pixels are transparent and
// inverting ones black.
std::vector<std::uint32_t> Pixels(const IconImage& image) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(image.width) * image.height, 0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    bool masked = i < image.mask.size() && image.mask[i];
    std::size_t index = i < image.pixels.size() ? image.pixels[i] : 0;
    COLORREF c = index < image.colors.size() ? image.colors[index] : 0;
    if (masked && index == 0) continue;
    if (masked) c = 0;
    out[i] = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
             (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  }
  return out;
}

std::string NameKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return name;
}

// The program's cursors, loaded once each so that one id always answers one cursor.
HCURSOR LoadProgramCursor(HINSTANCE, LPCSTR name) {
  static std::map<std::string, HCURSOR> loaded;
  std::string key = NameKey(name);
  auto it = loaded.find(key);
  if (it != loaded.end()) return it->second;
  HRSRC found = FindResourceA(nullptr, name, RT_CURSOR);
  CursorImage cursor;
  if (!found || !ParseCursorResource(LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found), cursor))
    return nullptr;
  std::vector<std::uint32_t> pixels = Pixels(cursor.image);
  HCURSOR c = user::CreateCursorFromPixels(cursor.image.width, cursor.image.height,
                                           POINT{cursor.hotX, cursor.hotY}, pixels.data());
  if (c) loaded[key] = c;
  return c;
}

// Installed when the program starts, and again by the toolbox's start-up.
struct InstallCursorLoader {
  InstallCursorLoader() { user::SetCursorResourceLoader(LoadProgramCursor); }
} gInstallCursorLoader;

}  // namespace

void InstallProgramCursorLoader() { user::SetCursorResourceLoader(LoadProgramCursor); }

}  // namespace win32
