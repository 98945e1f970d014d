// The message queue: filters, removal, quitting, waiting, timers and their procedures.
#include "tests/platform/wm_support.h"

namespace wmtest {
namespace {

using Queue = WindowManagerTest;

TEST_F(Queue, PeekHonoursRangesWindowsAndRemoval) {
  HWND frame = Frame();
  HWND child = Child(frame, 0, 0, 50, 50, WS_CHILD);
  HWND other = Frame("Other");
  Settle();
  PostMessageA(other, WM_USER + 1, 0, 0);
  PostMessageA(child, WM_USER + 2, 0, 0);
  PostMessageA(frame, WM_APP, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, frame, 0, 0, PM_NOREMOVE));  // the frame and its children
  EXPECT_EQ(msg.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, frame);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));  // no thread messages
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 5, 0, 0);
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 5u);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId() + 1, WM_USER, 0, 0));
  // Messages of a window that is destroyed go with it.
  DestroyWindow(other);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(other, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Queue, InputComesAfterPostedMessagesAndPaintAfterInput) {
  HWND frame = Frame();
  SetFocus(frame);
  Settle();
  InvalidateRect(frame, nullptr, FALSE);
  host::headless::PressKey('Q');
  PostMessageA(frame, WM_USER, 0, 0);
  SetTimer(frame, 1, 10, nullptr);
  host::headless::AdvanceClock(20);
  std::vector<UINT> order;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    if (msg.message == WM_TIMER) KillTimer(frame, 1);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(GetMessageTime(), 1020);
}

TEST_F(Queue, QuitEndsGetMessageAfterThePostedMessages) {
  HWND frame = Frame();
  Settle();
  PostMessageA(frame, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  // Nothing can come now: the headless host says so instead of waiting for ever.
  EXPECT_THROW(GetMessageA(&msg, nullptr, 0, 0), user::NoMoreInput);
  // A loop that posts itself the quit through RunUntilIdle stops there.
  PostQuitMessage(0);
  PostMessageA(frame, WM_USER + 1, 0, 0);
  EXPECT_EQ(host::headless::RunUntilIdle(), 1);
  EXPECT_TRUE(host::headless::QuitSeen());
}

// A loop that takes only mouse messages (a palette's tracking) waits for new input: what
// it leaves queued and has already looked at (a paint, a key, a due timer) does not end
// the wait, what arrives afterwards does.
TEST_F(Queue, WaitMessageWaitsForWhatArrivesAfterTheLastLook) {
  HWND frame = Frame();
  SetFocus(frame);
  Settle();
  InvalidateRect(frame, nullptr, FALSE);
  host::headless::PressKey('Q');
  SetTimer(frame, 1, 10, nullptr);
  host::headless::AdvanceClock(20);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  RECT r{};
  GetWindowRect(frame, &r);
  int waits = 0;
  host::headless::SetIdleHandler([&] {
    ++waits;
    host::headless::MoveMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
  });
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(waits, 1) << "the queued paint, key and timer were seen: the wait went to the host";
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
  // Something posted after the look ends the wait at once.
  PostMessageA(frame, WM_USER, 0, 0);
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(waits, 1);
  host::headless::SetIdleHandler(nullptr);
  KillTimer(frame, 1);
}

TEST_F(Queue, WaitingMovesTheVirtualClockOnToTheNextTimer) {
  HWND frame = Frame();
  Settle();
  // The idle wait of the main loop: a 50 ms timer and a wait for the next message.
  SetTimer(frame, 1, 50, nullptr);
  DWORD before = GetTickCount();
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(GetTickCount() - before, 50u);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
  KillTimer(frame, 1);
  EXPECT_THROW(WaitMessage(), user::NoMoreInput);
  // A test can feed input while something waits.
  int calls = 0;
  host::headless::SetIdleHandler([&] {
    ++calls;
    PostMessageA(frame, WM_USER, 0, 0);
    return true;
  });
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(calls, 1);
  host::headless::SetIdleHandler(nullptr);
}

int gTimerCalls = 0;
void CountTimer(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++gTimerCalls;
}

TEST_F(Queue, TimerProceduresAndThreadTimers) {
  gTimerCalls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 30, CountTimer);
  ASSERT_NE(id, 0u);
  UINT_PTR second = SetTimer(nullptr, 0, 30, CountTimer);
  EXPECT_NE(second, id);
  KillTimer(nullptr, second);
  host::headless::AdvanceClock(30);
  host::headless::RunUntilIdle();
  EXPECT_EQ(gTimerCalls, 1);
  // A WM_TIMER posted by hand cannot name a procedure of its choice.
  PostMessageA(nullptr, WM_TIMER, 99, reinterpret_cast<LPARAM>(CountTimer));
  host::headless::RunUntilIdle();
  EXPECT_EQ(gTimerCalls, 1);
  // A timer set again replaces the old one; timers of a destroyed window stop.
  HWND frame = Frame();
  SetTimer(frame, 5, 100, nullptr);
  SetTimer(frame, 5, 20, nullptr);
  host::headless::AdvanceClock(20);
  Settle();
  host::headless::AdvanceClock(20);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(frame, WM_TIMER).size(), 1u);
  DestroyWindow(frame);
  host::headless::AdvanceClock(100);
  gLog.clear();
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Of(frame, WM_TIMER).empty());
  EXPECT_FALSE(KillTimer(frame, 5));
  KillTimer(nullptr, id);
}

TEST_F(Queue, RunUntilIdleStopsAWindowThatNeverValidates) {
  HWND frame = Frame();
  gAnswer = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == frame && m == WM_PAINT) return 0;  // never validates
    return std::nullopt;
  };
  EXPECT_THROW(host::headless::RunUntilIdle(1000), std::runtime_error);
  gAnswer = nullptr;
  ValidateRect(frame, nullptr);
}

}  // namespace
}  // namespace wmtest
