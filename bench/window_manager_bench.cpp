// The window manager's hot paths: a window dragged over its siblings (moving its pixels and
// repainting what it uncovers), invalidation and repaint, and the region arithmetic below.
#include <benchmark/benchmark.h>

#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "platform/win32/user/region.h"

using namespace win32;

namespace {

// Times window moves, invalidation and region subtraction on a headless 1280 x 1024 screen. Desk
// creates a frame with overlapping children, and the window benchmarks change something and then
// run the message loop until idle, so the repainting done here is part of each iteration.
// BeginPaint and EndPaint must bracket the fill, since they validate the update area; without them
// WM_PAINT would keep coming. The region benchmark needs no windows.
LRESULT PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Desk {
  explicit Desk(int children) {
    host::headless::Options o;
    o.width = 1280;
    o.height = 1024;
    host::headless::Start(o);
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PaintingProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = "Bench";
    RegisterClassA(&wc);
    frame = CreateWindowExA(0, "Bench", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0,
                            nullptr, nullptr, nullptr, nullptr);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    // The remainders scatter the windows: i = 0 sits at (20, 20) and i = 1 at (117, 81), so at 300
    // x 220 they overlap.
    for (int i = 0; i < children; ++i)
      CreateWindowExA(0, "Bench", "Window", style, 20 + (i * 97) % 900, 20 + (i * 61) % 700, 300, 220, frame, nullptr,
                      nullptr, nullptr);
    moving = CreateWindowExA(0, "Bench", "Moving", style, 100, 100, 320, 240, frame, nullptr, nullptr, nullptr);
    // Drains the painting caused by creation, so it does not fall into the first timed iteration.
    host::headless::RunUntilIdle();
  }
  ~Desk() { host::headless::Stop(); }
  HWND frame;
  HWND moving;
};

void BM_DragStep(benchmark::State& state) {
  Desk desk(static_cast<int>(state.range(0)));
  int step = 0;
  for (auto _ : state) {
    // x runs from 100 to 373 and y from 100 to 245 before each wraps; the path repeats after 120
    // steps.
    int x = 100 + (step % 40) * 7, y = 100 + (step % 30) * 5;
    ++step;
    SetWindowPos(desk.moving, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    host::headless::RunUntilIdle();
  }
}
BENCHMARK(BM_DragStep)->Arg(4)->Arg(32);

void BM_InvalidateAndRepaint(benchmark::State& state) {
  Desk desk(static_cast<int>(state.range(0)));
  RECT a{10, 10, 200, 150}, b{150, 100, 400, 300};
  for (auto _ : state) {
    InvalidateRect(desk.frame, &a, TRUE);
    InvalidateRect(desk.moving, &b, TRUE);
    host::headless::RunUntilIdle();
  }
}
BENCHMARK(BM_InvalidateAndRepaint)->Arg(4)->Arg(32);

void BM_RegionCutByWindows(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh region each time, because the cuts accumulate.
    user::Region r(RECT{0, 0, 1280, 1024});
    // Every cut lies inside the region: right is at most 1099 + 180 = 1279 and bottom at most 899
    // + 120 = 1019.
    for (int i = 0; i < state.range(0); ++i) r -= RECT{(i * 97) % 1100, (i * 61) % 900, (i * 97) % 1100 + 180, (i * 61) % 900 + 120};
    benchmark::DoNotOptimize(r.Rects().data());
  }
}
BENCHMARK(BM_RegionCutByWindows)->Arg(8)->Arg(64);

}  // namespace
