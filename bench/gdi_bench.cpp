// The software GDI's hot paths: lines, filled polygons, full-screen copies and text runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"

using namespace win32;

namespace {

// A 32-bit bitmap selected into its own memory DC for as long as the struct lives. It holds raw
// handles that its destructor frees, so it must not be copied.
struct Surface32 {
  Surface32(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, with row 0 first in memory.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    void* bits;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Surface32() {
    // A bitmap cannot be deleted properly while a DC holds it, so the old object goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void BM_Lines(benchmark::State& state) {
  Surface32 s(1024, 768);
  SetROP2(s.dc, static_cast<int>(state.range(0)));
  std::vector<POINT> ends;
  // The ends lie on an ellipse round the centre, so the lines cover all slopes and stay on the
  // surface: i = 64 gives (512, 764), within the 768 rows.
  for (int i = 0; i < 256; ++i) {
    double a = i * 2 * M_PI / 256;
    ends.push_back(POINT{512 + static_cast<LONG>(500 * std::cos(a)), 384 + static_cast<LONG>(380 * std::sin(a))});
  }
  for (auto _ : state) {
    for (const POINT& p : ends) {
      // LineTo moves the current position to its end point, so each ray has to return to the
      // centre first.
      MoveToEx(s.dc, 512, 384, nullptr);
      LineTo(s.dc, p.x, p.y);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(ends.size()));
}
BENCHMARK(BM_Lines)->Arg(R2_COPYPEN)->Arg(R2_XORPEN);

void BM_FilledPolygon(benchmark::State& state) {
  Surface32 s(1024, 768);
  SelectObject(s.dc, GetStockObject(GRAY_BRUSH));
  // The star's edges cross, since each step of 144 degrees skips a corner. WINDING fills the
  // middle pentagon too, which ALTERNATE would leave empty.
  SetPolyFillMode(s.dc, WINDING);
  std::vector<POINT> star;
  for (int i = 0; i < 5; ++i) {
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back(POINT{512 + static_cast<LONG>(370 * std::cos(a)), 384 + static_cast<LONG>(370 * std::sin(a))});
  }
  for (auto _ : state) Polygon(s.dc, star.data(), static_cast<int>(star.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledPolygon);

void BM_BitBltFullScreen(benchmark::State& state) {
  Surface32 src(1024, 768), dst(1024, 768);
  for (auto _ : state) BitBlt(dst.dc, 0, 0, 1024, 768, src.dc, 0, 0, static_cast<DWORD>(state.range(0)));
  // Four bytes for each 32-bit pixel, counting the destination only.
  state.SetBytesProcessed(state.iterations() * 1024LL * 768 * 4);
}
BENCHMARK(BM_BitBltFullScreen)->Arg(SRCCOPY)->Arg(SRCINVERT)->Arg(0x008E1D7C);

void BM_FillRectFullScreen(benchmark::State& state) {
  Surface32 s(1024, 768);
  RECT r{0, 0, 1024, 768};
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  for (auto _ : state) FillRect(s.dc, &r, brush);
  DeleteObject(brush);
  state.SetBytesProcessed(state.iterations() * 1024LL * 768 * 4);
}
BENCHMARK(BM_FillRectFullScreen);

void BM_TextRun(benchmark::State& state) {
  Surface32 s(1024, 200);
  LOGFONTA lf{};
  // A negative height asks for a character height of 12 units instead of a cell height.
  lf.lfHeight = -12;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(s.dc, font);
  SetBkMode(s.dc, TRANSPARENT);
  const char* text = "The quick brown fox jumps over the lazy dog 0123456789";
  const int n = static_cast<int>(std::strlen(text));
  for (auto _ : state) TextOutA(s.dc, 10, 20, text, n);
  // The font has to leave the DC before it can be deleted.
  SelectObject(s.dc, old);
  DeleteObject(font);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TextRun);

}  // namespace
