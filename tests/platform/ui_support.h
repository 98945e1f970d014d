// Helpers of the dialog, control and menu tests: the window-manager fixture plus a user-item
// class, feeding input when a modal loop runs dry, and finding windows of a class.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/commdlg.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/menus.h"
#include "tests/platform/wm_support.h"

namespace uitest {

using namespace win32;

inline LRESULT SampleUserItemProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)));
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.bottom);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class UiTest : public wmtest::WindowManagerTest {
 protected:
  void SetUp() override {
    WindowManagerTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = SampleUserItemProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "SampleUserItem";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    steps_.clear();
    WindowManagerTest::TearDown();
  }

  // Steps run one by one whenever a modal loop or the queue runs dry; a step feeds input. After
  // the last one the loop is told that no more input will come.
  void OnIdle(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    host::headless::SetIdleHandler([this]() {
      if (next_ >= steps_.size()) return false;
      steps_[next_++]();
      return true;
    });
  }
  std::size_t StepsRun() const { return next_; }

  static HWND FindTop(const char* cls, const char* title = nullptr) { return FindWindowA(cls, title); }
  static POINT Center(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void ClickAt(POINT p) { host::headless::Click(p.x, p.y); }
  static void ClickItem(HWND dialog, int id) { ClickAt(Center(GetDlgItem(dialog, id))); }
  static std::string Text(HWND hwnd) {
    char buf[512];
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
  }

 private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

}  // namespace uitest
