// Helpers of the window-manager tests: a headless screen, a class whose procedure logs every
// message (with the answer it gave) and lets a test answer messages itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/system.h"
#include "platform/win32/user.h"
#include "platform/win32/user_internal.h"

namespace wmtest {

using namespace win32;

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

struct Painted {
  HWND hwnd;
  RECT rect;
  BOOL erase;
};

inline std::vector<Logged> gLog;
inline std::vector<Painted> gPaints;
// Answers a message instead of the default handling when it returns a value.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> gAnswer;

inline LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::size_t at = gLog.size();
  gLog.push_back({hwnd, msg, wParam, lParam, 0});
  LRESULT result;
  std::optional<LRESULT> answer = gAnswer ? gAnswer(hwnd, msg, wParam, lParam) : std::nullopt;
  if (answer) {
    result = *answer;
  } else if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    gPaints.push_back({hwnd, ps.rcPaint, ps.fErase});
    EndPaint(hwnd, &ps);
    result = 0;
  } else {
    result = DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  gLog[at].result = result;
  return result;
}

inline constexpr char kClass[] = "TestWindow";
inline constexpr DWORD kChildStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
inline POINT P(int x, int y) { return POINT{x, y}; }
inline bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Presses the left button at one screen point, moves to another, releases and lets it all run.
inline void Drag(int x0, int y0, int x1, int y1) {
  host::headless::MoveMouse(x0, y0);
  host::headless::PressButton();
  host::headless::MoveMouse(x1, y1);
  host::headless::ReleaseButton();
  host::headless::RunUntilIdle();
}

// Fills a part of a window's client area in red straight through a window DC, outside painting.
inline void MarkRed(HWND hwnd, RECT r) {
  HDC dc = GetDC(hwnd);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  DeleteObject(red);
  ReleaseDC(hwnd, dc);
}

inline void DumpLog() {
  for (const Logged& l : gLog)
    std::printf("%p %04x %lx %lx -> %ld\n", static_cast<void*>(l.hwnd), l.msg, static_cast<unsigned long>(l.wParam),
                static_cast<unsigned long>(l.lParam), static_cast<long>(l.result));
  for (const Painted& p : gPaints) std::printf("paint %p %s\n", static_cast<void*>(p.hwnd), Str(p.rect).c_str());
}

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::headless::Options options;
    options.width = 800;
    options.height = 600;
    host::headless::Start(options);
    gLog.clear();
    gPaints.clear();
    gAnswer = nullptr;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LoggingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    gAnswer = nullptr;
    host::headless::Stop();
  }

  HWND Frame(const char* title = "Frame") {
    HWND h = CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  HWND Child(HWND parent, int x, int y, int w, int h, DWORD style = kChildStyle, const char* title = "Child") {
    HWND c = CreateWindowExA(0, kClass, title, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(c, nullptr);
    return c;
  }
  // Runs the queue and forgets what was logged so far.
  void Settle() {
    host::headless::RunUntilIdle();
    gLog.clear();
    gPaints.clear();
  }
  std::vector<Logged> Of(HWND hwnd, UINT msg) const {
    std::vector<Logged> out;
    for (const Logged& l : gLog)
      if (l.hwnd == hwnd && l.msg == msg) out.push_back(l);
    return out;
  }
  std::vector<Painted> PaintsOf(HWND hwnd) const {
    std::vector<Painted> out;
    for (const Painted& p : gPaints)
      if (p.hwnd == hwnd) out.push_back(p);
    return out;
  }
  int IndexOf(HWND hwnd, UINT msg, std::size_t from = 0) const {
    for (std::size_t i = from; i < gLog.size(); ++i)
      if (gLog[i].hwnd == hwnd && gLog[i].msg == msg) return static_cast<int>(i);
    return -1;
  }
  static POINT CenterOfCaption(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
  }
  // Whether the GDI draws (the real one, not placeholders): pixel checks need it.
  static bool GdiDraws() { return win32::gdi::ScreenSurface().top != nullptr && win32::gdi::ScreenSurface().width > 0; }
};

}  // namespace wmtest
