#include "platform/win32/userext.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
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

struct InstallCursorLoader {
  InstallCursorLoader() { user::SetCursorResourceLoader(LoadProgramCursor); }
} gInstallCursorLoader;

// A round 32 x 32 system icon in one colour.
HICON SystemIcon(int id) {
  static std::map<int, HICON> made;
  auto it = made.find(id);
  if (it != made.end()) return it->second;
  std::uint32_t color = 0xFF808080u;
  switch (id) {
    case 32513:
      color = 0xFFD00000u;
      break;
    case 32514:
    case 32516:
      color = 0xFF0000D0u;
      break;
    case 32515:
      color = 0xFFE0C000u;
      break;
    default:
      break;
  }
  std::vector<std::uint32_t> pixels(32 * 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15.5 * 15.5) pixels[y * 32 + x] = color;
  HICON icon = user::CreateCursorFromPixels(32, 32, POINT{16, 16}, pixels.data());
  made[id] = icon;
  return icon;
}

// Files the host dropped: WM_DROPFILES goes to the nearest window that accepts them.
void PostDroppedFiles(HWND target, POINT screen, const std::vector<std::string>& paths) {
  HWND w = target;
  while (w && !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) w = GetParent(w);
  if (!w || paths.empty()) return;
  std::string names;
  for (const std::string& p : paths) {
    names += WindowsPath(p);
    names += '\0';
  }
  names += '\0';
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
  if (!block) return;
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->pt = screen;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(block);
  PostMessageA(w, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

}  // namespace

HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongA(child, GWL_ID) == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongA(hwnd, GWL_ID)); }

HMENU GetSystemMenu(HWND, BOOL) { return nullptr; }
LONG GetMenuCheckMarkDimensions() { return static_cast<LONG>(MAKELONG(13, 13)); }

int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  if (!instance) return IS_INTRESOURCE(name) ? SystemIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
  static std::map<std::string, HICON> loaded;
  std::string key = NameKey(name);
  auto it = loaded.find(key);
  if (it != loaded.end()) return it->second;
  HRSRC found = FindResourceA(nullptr, name, RT_ICON);
  IconImage image;
  if (!found || !ParseIconImage(LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found), image))
    return nullptr;
  std::vector<std::uint32_t> pixels = Pixels(image);
  HICON icon = user::CreateCursorFromPixels(image.width, image.height, POINT{0, 0}, pixels.data());
  if (icon) loaded[key] = icon;
  return icon;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  user::CursorInfo info{};
  if (!user::GetCursorInfo(icon, &info) || !info.pixels) return FALSE;
  for (int row = 0; row < info.height; ++row)
    for (int col = 0; col < info.width; ++col) {
      std::uint32_t p = info.pixels[row * info.width + col];
      if (!(p >> 24)) continue;
      SetPixel(dc, x + col, y + row, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  return TRUE;
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  LONG_PTR ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
  SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
  if (accept) user::SetDropFilesHandler(PostDroppedFiles);
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
  auto block = reinterpret_cast<HGLOBAL>(drop);
  SIZE_T total = GlobalSize(block);
  auto* base = static_cast<const char*>(GlobalLock(block));
  if (!base) return 0;
  DROPFILES header;
  std::memcpy(&header, base, total < sizeof header ? total : sizeof header);
  UINT count = 0;
  UINT answer = 0;
  // Every name is bounded by the block.
  for (SIZE_T at = total < sizeof header ? total : header.pFiles; at < total && base[at]; ++count) {
    SIZE_T end = at;
    while (end < total && base[end]) ++end;
    if (count == index) {
      answer = static_cast<UINT>(end - at);
      if (file && size) {
        UINT n = answer < size - 1 ? answer : size - 1;
        std::memcpy(file, base + at, n);
        file[n] = 0;
        answer = n;
      }
      break;
    }
    at = end + 1;
  }
  GlobalUnlock(block);
  return index == 0xFFFFFFFF ? count : answer;
}

void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }

}  // namespace win32
