// Icons: an XOR colour image over an AND mask, drawn by combining them with what is on the
// destination. The system icons are drawn once with the GDI.
#include "platform/win32/icons.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/restemplates.h"
#include "platform/win32/user_internal.h"

namespace win32 {
namespace {

// Keeps icons as heap objects whose addresses serve as their HICON handles, and draws them by
// combining a colour image with a mask. An icon enters the list through LoadIconA, which draws a
// system icon or parses a resource once and remembers the handle, or through CreateIcon, which
// unpacks the caller's bit arrays. DrawIcon looks the handle up, reads the destination into a
// temporary bitmap, combines the pixels there and copies the result back; a handle not in the list
// is tried as a cursor. DestroyIcon removes only icons that are not shared. The list and the cache
// of loaded handles are static and unlocked, so callers must not use them from several threads at
// once.
struct IconObject {
  int width = 32;
  int height = 32;
  std::vector<std::uint32_t> color;  // 0x00RRGGBB
  std::vector<std::uint8_t> mask;    // 1: the destination shows through (XORed with the colour)
  bool shared = false;               // system and resource icons are never destroyed
};

// The list is allocated once and never freed, so handles stay usable even while other static
// objects are torn down at exit. It holds pointers, so growing it doesn't move the icons and
// handles keep their value.
std::vector<std::unique_ptr<IconObject>>& Icons() {
  static auto* icons = new std::vector<std::unique_ptr<IconObject>>;
  return *icons;
}

// Compares addresses without dereferencing the handle, so null, a destroyed icon or a cursor
// handle simply gives null.
IconObject* Find(HICON h) {
  for (auto& i : Icons())
    if (reinterpret_cast<HICON>(i.get()) == h) return i.get();
  return nullptr;
}

HICON Add(std::unique_ptr<IconObject> icon) {
  HICON h = reinterpret_cast<HICON>(icon.get());
  Icons().push_back(std::move(icon));
  return h;
}

constexpr std::uint32_t kKey = 0x00FF00FF;  // never drawn by the system icons: marks transparency

HGDIOBJ SolidPen(COLORREF c) { return CreatePen(PS_SOLID, 1, c); }

// A top-down 32-bit section whose pixels the caller reads and writes directly.
HBITMAP TopDownDib(HDC dc, int w, int h, void** bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height makes row 0 the top row, so pixel (x, y) is at index y * w + x, the same
  // order as the icon arrays.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Draws a system icon into 32 x 32 pixels; pixels left at kKey are transparent.
std::unique_ptr<IconObject> MakeSystemIcon(int id) {
  auto icon = std::make_unique<IconObject>();
  icon->shared = true;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = TopDownDib(dc, 32, 32, &bits);
  // Without a bitmap the icon becomes fully transparent: mask 1 and colour 0 leave the destination
  // as it is. LoadIconA still gets a valid handle.
  if (!dc || !dib || !bits) {
    if (dib) DeleteObject(dib);
    if (dc) DeleteDC(dc);
    icon->color.assign(32 * 32, 0);
    icon->mask.assign(32 * 32, 1);
    return icon;
  }
  HGDIOBJ oldBmp = SelectObject(dc, dib);
  auto* px = static_cast<std::uint32_t*>(bits);
  // Fills everything with the key before drawing, so whatever the shapes leave uncovered can be
  // told apart afterwards.
  for (int i = 0; i < 32 * 32; ++i) px[i] = kKey;
  auto brush = [&](COLORREF c) { return CreateSolidBrush(c); };
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  // The first call saves the context's original pen and brush; release puts these back before
  // deleting the new pair, since a GDI object must not be deleted while selected.
  auto shape = [&](COLORREF edge, COLORREF fill) {
    HGDIOBJ p = SolidPen(edge), b = brush(fill);
    HGDIOBJ op = SelectObject(dc, p), ob = SelectObject(dc, b);
    if (!oldPen) oldPen = op;
    if (!oldBrush) oldBrush = ob;
    return std::pair<HGDIOBJ, HGDIOBJ>{p, b};
  };
  auto release = [&](std::pair<HGDIOBJ, HGDIOBJ> objs) {
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(objs.first);
    DeleteObject(objs.second);
  };
  auto glyph = [&](const char* text, COLORREF color, int height, int dy) {
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading; a positive one
    // would mean the whole cell.
    lf.lfHeight = -height;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ of = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    // Shifting the whole 32-pixel box by dy moves the centred text down by that many pixels.
    RECT r{0, dy, 32, 32 + dy};
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, of);
    DeleteObject(f);
  };
  switch (id) {
    case 32513: {  // error: a red disc with a white cross
      auto o = shape(RGB(128, 0, 0), RGB(255, 0, 0));
      Ellipse(dc, 2, 2, 30, 30);
      release(o);
      HGDIOBJ pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
      HGDIOBJ op = SelectObject(dc, pen);
      MoveToEx(dc, 10, 10, nullptr);
      LineTo(dc, 22, 22);
      MoveToEx(dc, 22, 10, nullptr);
      LineTo(dc, 10, 22);
      SelectObject(dc, op);
      DeleteObject(pen);
      break;
    }
    case 32514: {  // question: a white disc with a blue question mark
      auto o = shape(RGB(0, 0, 128), RGB(255, 255, 255));
      Ellipse(dc, 2, 2, 30, 30);
      release(o);
      glyph("?", RGB(0, 0, 255), 22, 1);
      break;
    }
    case 32515: {  // warning: a yellow triangle with an exclamation mark
      auto o = shape(RGB(0, 0, 0), RGB(255, 255, 0));
      POINT tri[3] = {{16, 2}, {30, 29}, {2, 29}};
      Polygon(dc, tri, 3);
      release(o);
      glyph("!", RGB(0, 0, 0), 20, 3);
      break;
    }
    case 32516: {  // information: a white disc with a blue "i"
      auto o = shape(RGB(0, 0, 128), RGB(255, 255, 255));
      Ellipse(dc, 2, 2, 30, 30);
      release(o);
      glyph("i", RGB(0, 0, 255), 22, 1);
      break;
    }
    default: {  // application: a window with a blue title bar
      auto o = shape(RGB(0, 0, 0), RGB(255, 255, 255));
      Rectangle(dc, 2, 4, 30, 28);
      release(o);
      HBRUSH title = CreateSolidBrush(RGB(0, 0, 128));
      // Rectangle excludes its right and bottom edges, so its border lies on columns 2 and 29 and
      // rows 4 and 27. This bar covers columns 3 to 28 and rows 5 to 9, leaving the border intact.
      RECT r{3, 5, 29, 10};
      FillRect(dc, &r, title);
      DeleteObject(title);
      break;
    }
  }
  // GDI calls may be batched; the flush completes them before the pixels are read directly.
  GdiFlush();
  icon->color.resize(32 * 32);
  icon->mask.resize(32 * 32);
  for (int i = 0; i < 32 * 32; ++i) {
    // The top byte has no meaning in these pixels, so it is dropped before comparing with the key.
    std::uint32_t p = px[i] & 0x00FFFFFF;
    icon->mask[static_cast<std::size_t>(i)] = p == kKey ? 1 : 0;
    icon->color[static_cast<std::size_t>(i)] = p == kKey ? 0 : p;
  }
  SelectObject(dc, oldBmp);
  DeleteObject(dib);
  DeleteDC(dc);
  return icon;
}

// Expands palette indices to colours. Pixels beyond the end of the image data keep mask 0 and
// colour 0, which draws opaque black; an index outside the palette is black too.
std::unique_ptr<IconObject> FromImage(const IconImage& img) {
  auto icon = std::make_unique<IconObject>();
  icon->shared = true;
  icon->width = img.width;
  icon->height = img.height;
  std::size_t n = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
  icon->color.assign(n, 0);
  icon->mask.assign(n, 0);
  for (std::size_t i = 0; i < n && i < img.pixels.size(); ++i) {
    BYTE index = img.pixels[i];
    COLORREF c = index < img.colors.size() ? img.colors[index] : 0;
    // COLORREF holds red in the low byte, the pixels hold it in the third: RGB(0, 0, 128) is
    // 0x00800000 and becomes 0x00000080.
    icon->color[i] = (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    icon->mask[i] = i < img.mask.size() ? img.mask[i] : 0;
    // Under a set mask the colour is XORed with the destination, so index 0 is forced to zero to
    // be plainly transparent whatever its palette entry. Other indices keep their colour and alter
    // the destination.
    if (icon->mask[i] && index == 0) icon->color[i] = 0;
  }
  return icon;
}

// Number and string names share one map, numbers marked with '#': id 32513 with a null instance
// gives "0:#32513". String names are compared with case.
std::string NameKey(HINSTANCE instance, LPCSTR name) {
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(instance)) + ':';
  if (IS_INTRESOURCE(name))
    key += '#' + std::to_string(reinterpret_cast<std::uintptr_t>(name));
  else
    key += name;
  return key;
}

}  // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  static auto* loaded = new std::map<std::string, HICON>;
  if (!instance) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    // MakeSystemIcon has no case of its own for 32512 and 32517, so both get the application
    // drawing, as two separate icons.
    if (id < 32512 || id > 32517) return nullptr;
    std::string key = NameKey(nullptr, name);
    auto it = loaded->find(key);
    if (it != loaded->end() && Find(it->second)) return it->second;
    HICON h = Add(MakeSystemIcon(id));
    (*loaded)[key] = h;
    return h;
  }
  std::string key = NameKey(instance, name);
  auto it = loaded->find(key);
  if (it != loaded->end() && Find(it->second)) return it->second;
  IconImage img;
  bool ok = false;
  // The second resource type is tried only when no RT_ICON is found; an RT_ICON that fails to
  // parse ends in null. Failures are not cached, so the next call searches again.
  if (HRSRC r = FindResourceA(instance, name, RT_ICON)) {
    HGLOBAL g = LoadResource(instance, r);
    const void* p = g ? LockResource(g) : nullptr;
    ok = p && ParseIconImage(p, SizeofResource(instance, r), img);
  } else if (HRSRC f = FindResourceA(instance, name, "KELVQICON")) {
    HGLOBAL g = LoadResource(instance, f);
    const void* p = g ? LockResource(g) : nullptr;
    ok = p && ParseIconFile(p, SizeofResource(instance, f), img);
  }
  if (!ok || img.width <= 0 || img.height <= 0) return nullptr;
  HICON h = Add(FromImage(img));
  (*loaded)[key] = h;
  return h;
}

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPerPixel, const BYTE* andBits, const BYTE* xorBits) {
  // Bounds are checked before any size is computed; other depths and multi-plane images are
  // refused.
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andBits || !xorBits || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 32))
    return nullptr;
  auto icon = std::make_unique<IconObject>();
  icon->width = width;
  icon->height = height;
  std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  icon->color.assign(n, 0);
  icon->mask.assign(n, 0);
  // Mask rows are padded to 16 bits: width 17 gives 32 / 16 * 2 = 4 bytes. One-bit colour rows use
  // the same stride, 32-bit rows need no padding.
  std::size_t maskStride = static_cast<std::size_t>((width + 15) / 16 * 2);
  std::size_t colorStride = bitsPerPixel == 1 ? maskStride : static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const BYTE* mrow = andBits + static_cast<std::size_t>(y) * maskStride;
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      icon->mask[i] = (mrow[x / 8] >> (7 - x % 8)) & 1;
      const BYTE* crow = xorBits + static_cast<std::size_t>(y) * colorStride;
      if (bitsPerPixel == 1) {
        icon->color[i] = ((crow[x / 8] >> (7 - x % 8)) & 1) ? 0x00FFFFFF : 0;
      } else {
        std::uint32_t v;
        // Copied bytewise because the caller's array need not be aligned for 32-bit reads.
        std::memcpy(&v, crow + static_cast<std::size_t>(x) * 4, 4);
        icon->color[i] = v & 0x00FFFFFF;
      }
    }
  }
  return Add(std::move(icon));
}

BOOL DestroyIcon(HICON h) {
  auto& icons = Icons();
  for (auto it = icons.begin(); it != icons.end(); ++it) {
    if (reinterpret_cast<HICON>(it->get()) != h) continue;
    // A shared icon reports success but stays, since the cache in LoadIconA hands the same handle
    // to other callers.
    if ((*it)->shared) return TRUE;
    icons.erase(it);
    return TRUE;
  }
  return FALSE;
}

namespace {

// A cursor drawn where DrawIcon is given one: its opaque pixels over the destination.
BOOL DrawCursorImage(HDC dc, int x, int y, HCURSOR h) {
  user::CursorInfo info{};
  if (!dc || !user::GetCursorInfo(h, &info) || !info.pixels || info.width <= 0 || info.height <= 0) return FALSE;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP dib = TopDownDib(mem, info.width, info.height, &bits);
  if (!mem || !dib || !bits) {
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(mem, dib);
  // Starts from the destination's own pixels, so those the cursor leaves out are written back
  // unchanged.
  BitBlt(mem, 0, 0, info.width, info.height, dc, x, y, SRCCOPY);
  GdiFlush();
  auto* px = static_cast<std::uint32_t*>(bits);
  // A nonzero top byte replaces the pixel completely; there is no blending by degree.
  for (std::size_t i = 0; i < static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height); ++i)
    if (info.pixels[i] >> 24) px[i] = info.pixels[i] & 0x00FFFFFF;
  BitBlt(dc, x, y, info.width, info.height, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return TRUE;
}

}  // namespace

BOOL DrawIcon(HDC dc, int x, int y, HICON h) {
  IconObject* icon = Find(h);
  if (dc && !icon) return DrawCursorImage(dc, x, y, h);
  if (!dc || !icon) return FALSE;
  int w = icon->width, ht = icon->height;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP dib = TopDownDib(mem, w, ht, &bits);
  if (!mem || !dib || !bits) {
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, ht, dc, x, y, SRCCOPY);
  GdiFlush();
  auto* px = static_cast<std::uint32_t*>(bits);
  // Mask 0 replaces the destination with the colour. Mask 1 XORs them: colour 0 keeps the
  // destination, white inverts it, so 0x00123456 becomes 0x00EDCBA9.
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(ht); ++i)
    px[i] = ((icon->mask[i] ? px[i] : 0) ^ icon->color[i]) & 0x00FFFFFF;
  BitBlt(dc, x, y, w, ht, mem, 0, 0, SRCCOPY);
  // The bitmap must be out of the context before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return TRUE;
}

}  // namespace win32
