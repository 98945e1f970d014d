// A headless screen with the toolbox layer started on it, and helpers to take events.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "tests/shell/dialog_hooks.h"
#include "toolbox/events.h"
#include "toolbox/windows.h"

namespace toolboxtest {

inline constexpr char kFrameClass[] = "kelvQ_TestFrame";

class ToolboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::headless::Options options;
    options.width = 800;
    options.height = 600;
    host::headless::Start(options);
    InitToolbox(kFrameClass);
    SetUpdateCallback(nullptr);
    InstallDialogRunnerHooks();
    Drain();
  }
  void TearDown() override {
    SetUpdateCallback(nullptr);
    ShutdownToolbox();
    host::headless::Stop();
  }

  // Takes events until one that is not a null event comes, at most `tries` calls.
  static bool NextEvent(EventRecord* e, std::int16_t mask = everyEvent, int tries = 50) {
    for (int i = 0; i < tries; ++i)
      if (GetNextEvent(mask, e)) return true;
    return false;
  }
  // Takes every waiting event, answering updates, so that a test starts from a quiet queue.
  static void Drain() {
    EventRecord e;
    for (int i = 0; i < 200; ++i) {
      if (!GetNextEvent(everyEvent, &e)) {
        win32::MSG m;
        if (!win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_NOREMOVE)) return;
        continue;
      }
      if (e.what == updateEvt) {
        BeginUpdate(EventWindow(e));
        EndUpdate(EventWindow(e));
      }
    }
  }
  static Rect R(int l, int t, int r, int b) { return Rect{l, t, r, b}; }
  static WindowPtr Document(std::int16_t procID, const Rect& bounds, std::int16_t goAway = 1, std::int32_t refCon = 7) {
    const unsigned char title[] = "\x03" "Doc";
    return NewWindow(nullptr, &bounds, title, 1, procID, kInFront, goAway, refCon);
  }
  // A screen point of the window's non-client area with that hit code.
  static bool FindHit(WindowPtr w, win32::LRESULT hit, win32::POINT* out) {
    win32::RECT r;
    win32::GetWindowRect(w, &r);
    for (int y = r.top; y < r.bottom && y < r.top + 40; ++y)
      for (int x = r.left; x < r.right; ++x) {
        win32::LPARAM at = static_cast<win32::LPARAM>(win32::MAKELONG(static_cast<win32::WORD>(x), static_cast<win32::WORD>(y)));
        if (win32::SendMessageA(w, win32::WM_NCHITTEST, 0, at) == hit) {
          *out = win32::POINT{x, y};
          return true;
        }
      }
    return false;
  }
  static win32::POINT GlobalToScreen(Point p) { return win32::POINT{p.h + gGlobalOrigin.x, p.v + gGlobalOrigin.y}; }
};

}  // namespace toolboxtest
