// A 32-bit top-down DIB section selected into a memory context, for exact-pixel tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/win32/gdi.h"

namespace gditest {

// Pixel values here keep red in the high byte, the reverse of a COLORREF, where RGB(255, 0, 0) is
// 0x0000FF. Compare them with at(), not with GetPixel().
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0xFF0000;    // pixels are 0x00RRGGBB
inline constexpr std::uint32_t kGreen = 0x00FF00;
inline constexpr std::uint32_t kBlue = 0x0000FF;

// GDI calls on dc() write to the same memory that at(), Count() and Grid() read, so a test can
// draw and then check pixels without copying them out.
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill = kWhite) : w_(width), h_(height) {
    win32::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(win32::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height puts row 0 at the top, so pixel (x, y) is simply bits_[y * w_ + x].
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc_ = win32::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = win32::CreateDIBSection(dc_, &bi, win32::DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    old_ = win32::SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Canvas() {
    // Putting the old bitmap back releases ours from the context before it is deleted.
    win32::SelectObject(dc_, old_);
    win32::DeleteObject(bitmap_);
    win32::DeleteDC(dc_);
  }
  // A copy would free the same handles a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  win32::HDC dc() const { return dc_; }
  win32::HBITMAP bitmap() const { return bitmap_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // The mask drops the unused top byte. The point must lie on the canvas: at(2, 1) on an 8-wide
  // one reads bits_[10].
  std::uint32_t at(int x, int y) const { return bits_[y * w_ + x] & 0xFFFFFF; }
  void set(int x, int y, std::uint32_t v) { bits_[y * w_ + x] = v; }
  void Fill(std::uint32_t v) {
    for (int i = 0; i < w_ * h_; ++i) bits_[i] = v;
  }
  int Count(std::uint32_t v) const {
    int n = 0;
    for (int i = 0; i < w_ * h_; ++i) n += (bits_[i] & 0xFFFFFF) == v;
    return n;
  }
  // The pixels as text rows, one character per pixel ('?' for colours not in the key).
  std::string Grid(const std::map<std::uint32_t, char>& key) const {
    std::string out;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        auto it = key.find(at(x, y));
        out += it == key.end() ? '?' : it->second;
      }
      // The last row gets a newline too, which Rows() matches.
      out += '\n';
    }
    return out;
  }
  std::string Grid() const { return Grid({{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}}); }

 private:
  int w_, h_;
  win32::HDC dc_ = nullptr;
  win32::HBITMAP bitmap_ = nullptr;
  win32::HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// Lines joined by newlines, for writing expected grids readably.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) {
    s += r;
    s += '\n';
  }
  return s;
}

}  // namespace gditest
