// For tests that go the user's way through windows with frames of their own: the frame
// parts of a caption on the screen, and a small BMP file to open.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace dialogtest {

// The centre of the frame part a window answers for a point of its caption (the close
// box, the system menu box); false when it has none.
inline bool CaptionPart(win32::HWND w, win32::LRESULT part, win32::POINT* out) {
  win32::RECT r{};
  win32::GetWindowRect(w, &r);
  win32::RECT box{r.right, r.bottom, r.left, r.top};
  const int captionEnd = std::min<int>(r.bottom, r.top + 2 * win32::GetSystemMetrics(win32::SM_CYCAPTION));
  for (int y = r.top; y < captionEnd; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (win32::SendMessageA(w, win32::WM_NCHITTEST, 0, win32::MAKELPARAM(x, y)) == part) {
        box.left = std::min<int>(box.left, x), box.right = std::max<int>(box.right, x + 1);
        box.top = std::min<int>(box.top, y), box.bottom = std::max<int>(box.bottom, y + 1);
      }
  if (box.left >= box.right) return false;
  *out = win32::POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  return true;
}

// A BMP of 120 x 90 pixels.
inline void WriteBmp(const std::string& path) {
  const int w = 120, h = 90, row = (w * 3 + 3) & ~3;
  std::vector<unsigned char> b{'B', 'M'};
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(54 + row * h, 4), put(0, 4), put(54, 4), put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) put(static_cast<std::uint32_t>((x * 2) | (y * 3) << 8 | ((x + y) & 0xFF) << 16), 3);
    for (int p = w * 3; p < row; ++p) b.push_back(0);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

}  // namespace dialogtest
