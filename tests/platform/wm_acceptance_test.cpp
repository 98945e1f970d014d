// The window manager's main promises, on a frame with two captioned child windows.
#include "tests/platform/wm_support.h"

namespace wmtest {
namespace {

// Fixture of two overlapping child windows: lower covers x 40 to 340 and y 40 to 240 in the frame,
// upper starts at 200, 120. Tests feed mouse, keys or clock steps through host::headless, let the
// queue run until idle, and then look at the messages logged for one window. A test may set
// gAnswer to answer a message in place of the default procedure.
class TwoChildren : public WindowManagerTest {
 protected:
  void SetUp() override {
    WindowManagerTest::SetUp();
    frame = Frame();
    lower = Child(frame, 40, 40, 300, 200, kChildStyle, "Lower");
    upper = Child(frame, 200, 120, 300, 200, kChildStyle, "Upper");
    // The tests count log entries from zero, so the messages of creating and first painting the
    // windows have to be gone before a test body starts.
    Settle();
  }
  HWND frame = nullptr, lower = nullptr, upper = nullptr;
};

// Runs the same click twice. When gAnswer returns 0 the default procedure never sees
// WM_NCLBUTTONDOWN, so lower is hit but stays below; with nullopt the default procedure raises it.
TEST_F(TwoChildren, ClickOnLowerCaptionHitTestsAndRaisesOnlyThroughTheDefaultProcedure) {
  for (bool passToDefault : {true, false}) {
    SCOPED_TRACE(passToDefault ? "passed to DefWindowProcA" : "swallowed");
    // The second round clicks the same spot. 1000 ms is beyond the 500 ms double-click time, so
    // the press again arrives as WM_NCLBUTTONDOWN.
    host::headless::AdvanceClock(1000);  // not a double click
    // The first round leaves lower on top, so each round has to push it down again for the raise
    // to be visible.
    SetWindowPos(lower, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Settle();
    ASSERT_EQ(GetWindow(frame, GW_CHILD), upper);
    gAnswer = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (h == lower && m == WM_NCLBUTTONDOWN && !passToDefault) return 0;
      return std::nullopt;
    };
    RECT r;
    GetWindowRect(lower, &r);
    // Lower begins at x 40 in the frame, so the click falls at about x 100 there, well short of
    // upper's left edge at 200.
    POINT p{r.left + 60, CenterOfCaption(lower).y};  // left of the upper window
    host::headless::Click(p.x, p.y);
    host::headless::RunUntilIdle();

    auto hits = Of(lower, WM_NCHITTEST);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().result, HTCAPTION);
    auto downs = Of(lower, WM_NCLBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(HTCAPTION));
    // Screen coordinates may be negative on some desktops; going through SHORT keeps the sign that
    // LOWORD drops.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(downs[0].lParam)), p.x);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(downs[0].lParam)), p.y);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), passToDefault ? lower : upper);
    // A click without motion leaves the window where it was.
    RECT after;
    GetWindowRect(lower, &after);
    EXPECT_TRUE(Same(r, after));
    // The lambda refers to the loop variable passToDefault, so it must not outlive this round.
    gAnswer = nullptr;
    gLog.clear();
  }
}

// The update region's bounding box spans both rectangles: left and top 10 come from the first,
// right 70 and bottom 60 from the second.
TEST_F(TwoChildren, TwoInvalidationsGiveOnePaintWithTheirUnion) {
  RECT first{10, 10, 30, 20};
  InvalidateRect(lower, &first, FALSE);
  RECT second{50, 40, 70, 60};
  // One request for erasing is enough: it stays with the pending update even though the first call
  // passed FALSE.
  InvalidateRect(lower, &second, TRUE);
  RECT pending;
  // With FALSE the query neither erases nor validates, so the paint is still due when the queue
  // runs.
  ASSERT_TRUE(GetUpdateRect(lower, &pending, FALSE));
  EXPECT_TRUE(Same(pending, R(10, 10, 70, 60))) << Str(pending);
  host::headless::RunUntilIdle();
  auto paints = PaintsOf(lower);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(Same(paints[0].rect, R(10, 10, 70, 60))) << Str(paints[0].rect);
  EXPECT_EQ(Of(lower, WM_PAINT).size(), 1u);
  EXPECT_EQ(Of(lower, WM_ERASEBKGND).size(), 1u);  // the second call asked for erasing
  EXPECT_FALSE(GetUpdateRect(lower, &pending, FALSE));
  EXPECT_TRUE(PaintsOf(upper).empty());
}

// The send goes straight to the window procedure and is logged first, although three window
// messages and a thread message were posted before it.
TEST_F(TwoChildren, PostedMessagesKeepTheirOrderAndSentOnesRunAtOnce) {
  PostMessageA(lower, WM_USER + 1, 1, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 2, 0);
  PostMessageA(upper, WM_USER + 3, 3, 0);
  PostMessageA(lower, WM_USER + 4, 4, 0);
  EXPECT_EQ(SendMessageA(upper, WM_USER + 9, 9, 0), 0);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_EQ(gLog[0].msg, WM_USER + 9u);

  std::vector<UINT> order;
  MSG msg;
  // The range from WM_USER to WM_USER + 100 keeps paints, timers and input out of the recorded
  // order.
  while (PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 100, PM_REMOVE)) {
    order.push_back(msg.message);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
  // One sent message plus three posted to windows makes four. The thread message has a null
  // window, so dispatching it logs nothing, yet it keeps its place in the order.
  ASSERT_EQ(gLog.size(), 4u);  // the thread message went to no window
  EXPECT_EQ(gLog[1].msg, WM_USER + 1u);
  EXPECT_EQ(gLog[2].msg, WM_USER + 3u);
  EXPECT_EQ(gLog[3].msg, WM_USER + 4u);
}

// Time moves only by AdvanceClock here, which lets the test stand on both sides of the limit: at
// 49 ms nothing has fired, at 50 ms exactly one WM_TIMER has.
TEST_F(TwoChildren, TimerFiresAfterFiftyMillisecondsOfVirtualTime) {
  ASSERT_EQ(SetTimer(lower, 7, 50, nullptr), 7u);
  host::headless::RunUntilIdle();
  host::headless::AdvanceClock(49);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Of(lower, WM_TIMER).empty());
  host::headless::AdvanceClock(1);
  host::headless::RunUntilIdle();
  auto timers = Of(lower, WM_TIMER);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].wParam, 7u);
  // Once delivered it waits a full period again, and stops when killed.
  host::headless::AdvanceClock(49);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(lower, WM_TIMER).size(), 1u);
  // This is 50 ms after the first delivery, 100 ms in all, so the count rises to two.
  host::headless::AdvanceClock(1);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(lower, WM_TIMER).size(), 2u);
  EXPECT_TRUE(KillTimer(lower, 7));
  // Ten periods pass after the kill; a surviving timer would raise the count above two.
  host::headless::AdvanceClock(500);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(lower, WM_TIMER).size(), 2u);
}

// Control's own press is the first WM_KEYDOWN and A the second, hence downs[1]. Holding Control
// turns A into character 1, and Control by itself yields no WM_CHAR.
TEST_F(TwoChildren, CtrlAKeyDownCarriesItsScanCodeAndTranslatesToCharacterOne) {
  SetFocus(lower);
  Settle();
  host::headless::KeyDown(VK_CONTROL);
  host::headless::KeyDown('A');
  host::headless::KeyUp('A');
  host::headless::KeyUp(VK_CONTROL);
  host::headless::RunUntilIdle();
  auto downs = Of(lower, WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>('A'));
  // Bits 16 to 23 of lParam hold the scan code and the low 16 bits the repeat count.
  EXPECT_EQ((static_cast<DWORD>(downs[1].lParam) >> 16) & 0xFF, 0x1Eu);
  EXPECT_EQ(static_cast<DWORD>(downs[1].lParam) & 0xFFFF, 1u);  // repeat count
  auto chars = Of(lower, WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wParam, 1u);
  EXPECT_EQ((static_cast<DWORD>(chars[0].lParam) >> 16) & 0xFF, 0x1Eu);
  EXPECT_GT(IndexOf(lower, WM_CHAR), IndexOf(lower, WM_KEYDOWN));
  EXPECT_LT(IndexOf(lower, WM_CHAR), IndexOf(lower, WM_KEYUP));
}

// Filled by FilterHook in call order with the hook code and the message. The hook is a plain
// function without captures, so its record and its switch live at namespace scope.
std::vector<std::pair<int, UINT>> gFiltered;
UINT gSwallow = 0;

// Returning nonzero takes the message from the loop, zero lets it through. Negative codes must be
// handed on without looking at the message.
LRESULT FilterHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0) return CallNextHookEx(nullptr, code, wParam, lParam);
  auto* msg = reinterpret_cast<MSG*>(lParam);
  gFiltered.emplace_back(code, msg->message);
  return msg->message == gSwallow ? 1 : 0;
}

TEST_F(TwoChildren, MessageFilterHookSeesTheMessagesOfModalLoops) {
  gFiltered.clear();
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);

  // The move loop of a caption drag.
  POINT p = CenterOfCaption(lower);
  p.x -= 100;
  Drag(p.x, p.y, p.x + 5, p.y + 5);
  std::vector<std::pair<int, UINT>> expected{{MSGF_MOVE, WM_MOUSEMOVE}, {MSGF_MOVE, WM_LBUTTONUP}};
  std::vector<std::pair<int, UINT>> seen;
  // The move loop may also pass other messages to the hook; the comparison is limited to the
  // drag's one move and its release.
  for (auto& f : gFiltered)
    if (f.second == WM_MOUSEMOVE || f.second == WM_LBUTTONUP) seen.push_back(f);
  EXPECT_EQ(seen, expected);

  // A loop of the program's own: what the hook takes is not dispatched.
  gFiltered.clear();
  gLog.clear();
  gSwallow = WM_USER + 2;
  PostMessageA(lower, WM_USER + 1, 0, 0);
  PostMessageA(lower, WM_USER + 2, 0, 0);
  PostMessageA(lower, WM_USER + 3, 0, 0);
  MSG msg;
  int handled = 0;
  for (;;) {
    // A negative result ends the loop and zero means there is nothing to dispatch, as for the
    // message the hook took. A positive one goes on to its window.
    int r = user::NextModalMessage(&msg, MSGF_DIALOGBOX);
    if (r < 0) break;
    if (r == 0) continue;
    DispatchMessageA(&msg);
    // Leaving at the last posted message avoids asking the modal loop for input that is not there.
    if (msg.message == WM_USER + 3) break;
    ++handled;
  }
  // The variable outlives this test, so it is cleared before a later use of the hook could swallow
  // the same message.
  gSwallow = 0;
  std::vector<std::pair<int, UINT>> dialog{{MSGF_DIALOGBOX, WM_USER + 1}, {MSGF_DIALOGBOX, WM_USER + 2}, {MSGF_DIALOGBOX, WM_USER + 3}};
  // The hook saw all three messages, the swallowed one included, while the window logs below show
  // only the first and third.
  EXPECT_EQ(gFiltered, dialog);
  EXPECT_EQ(Of(lower, WM_USER + 1).size(), 1u);
  EXPECT_TRUE(Of(lower, WM_USER + 2).empty());
  EXPECT_EQ(Of(lower, WM_USER + 3).size(), 1u);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

// Drags lower by its caption and checks three results: the new place, the repainting of what was
// uncovered, and the absence of leftover update areas.
TEST_F(TwoChildren, DraggedWindowMovesAndItsOldAreaIsRepainted) {
  RECT before;
  GetWindowRect(lower, &before);
  POINT start{before.left + 60, CenterOfCaption(lower).y};
  host::headless::MoveMouse(start.x, start.y);
  host::headless::PressButton();
  // Four steps of 25 and 100 pixels end 100 to the right and 400 down. The moves are queued before
  // any is read and may merge, so just the final offset is checked.
  for (int step = 1; step <= 4; ++step) host::headless::MoveMouse(start.x + 25 * step, start.y + 100 * step);
  host::headless::ReleaseButton();
  host::headless::RunUntilIdle();

  RECT after;
  GetWindowRect(lower, &after);
  EXPECT_TRUE(Same(after, R(before.left + 100, before.top + 400, before.right + 100, before.bottom + 400))) << Str(after);
  EXPECT_FALSE(Of(lower, WM_MOVE).empty());
  EXPECT_EQ(GetCapture(), nullptr);
  // The frame repaints what the window uncovered: its old top-left corner is now bare.
  POINT corner{before.left + 2, before.top + 2};
  ScreenToClient(frame, &corner);
  bool repainted = false;
  for (const Painted& p : PaintsOf(frame))
    if (corner.x >= p.rect.left && corner.x < p.rect.right && corner.y >= p.rect.top && corner.y < p.rect.bottom)
      repainted = true;
  EXPECT_TRUE(repainted);
  // The window that was partly under it is repainted there too; nothing is left waiting.
  EXPECT_FALSE(PaintsOf(upper).empty());
  RECT pending;
  EXPECT_FALSE(GetUpdateRect(frame, &pending, FALSE));
  EXPECT_FALSE(GetUpdateRect(upper, &pending, FALSE));
  EXPECT_FALSE(GetUpdateRect(lower, &pending, FALSE));
  if (!GdiDraws()) return;
  // COLORREF keeps red in the low byte, whereas Pixel is compared with red in the high one:
  // RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
  auto rgb = [](COLORREF c) { return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  EXPECT_EQ(host::headless::Pixel(before.left + 2, before.top + 2), rgb(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(host::headless::Pixel(after.left + 100, after.top + 6), rgb(GetSysColor(COLOR_INACTIVECAPTION)));
}

TEST_F(TwoChildren, AMovedWindowTakesItsPixelsAlong) {
  if (!GdiDraws()) GTEST_SKIP() << "pixels need the GDI";
  // With upper at the bottom lower is fully visible, so its whole surface can be copied when it
  // moves.
  SetWindowPos(upper, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  host::headless::RunUntilIdle();
  MarkRed(lower, RECT{10, 10, 30, 30});
  Settle();
  SetWindowPos(lower, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(PaintsOf(lower).empty());  // nothing of it needed painting: its pixels moved
  // The middle of the red mark, which spans 10 to 30. Client coordinates are converted again after
  // each move because the window's origin has changed.
  POINT p{20, 20};
  ClientToScreen(lower, &p);
  EXPECT_EQ(host::headless::Pixel(p.x, p.y), 0xFF0000u);
  // Without copying, the window paints itself anew (and the mark is gone).
  SetWindowPos(lower, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  host::headless::RunUntilIdle();
  EXPECT_EQ(PaintsOf(lower).size(), 1u);
  p = POINT{20, 20};
  ClientToScreen(lower, &p);
  EXPECT_NE(host::headless::Pixel(p.x, p.y), 0xFF0000u);
}

}  // namespace
}  // namespace wmtest

namespace wmtest {
namespace {

TEST_F(TwoChildren, ScreenshotForAPersonToLookAt) {
  if (!GdiDraws()) GTEST_SKIP() << "pixels need the GDI";
  HWND bars = Child(frame, 420, 330, 300, 180, kChildStyle | WS_HSCROLL | WS_VSCROLL, "Scroll bars");
  SetScrollRange(bars, SB_VERT, 0, 10, FALSE);
  SetScrollPos(bars, SB_VERT, 3, FALSE);
  SetScrollRange(bars, SB_HORZ, 0, 10, FALSE);
  // Flashing inverts the caption without activating the window, which is why upper shows the
  // active colour in the last check while lower keeps the inactive one.
  FlashWindow(upper, TRUE);  // drawn as the active document
  ShowWindow(Child(frame, 0, 0, 200, 100, kChildStyle, "Minimised"), SW_MINIMIZE);
  // A pop-up is placed in screen coordinates even though it has an owner, unlike the children,
  // which are placed in the frame's client area.
  HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, kClass, "Palette", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 600,
                              60, 150, 120, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(tool, nullptr);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(host::headless::SavePng("window_manager.png"));
  // The frame's caption shows the active colour; a document caption the inactive one.
  auto rgb = [](COLORREF c) { return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  RECT r;
  GetWindowRect(lower, &r);
  EXPECT_EQ(host::headless::Pixel(r.left + 100, r.top + 6), rgb(GetSysColor(COLOR_INACTIVECAPTION)));
  GetWindowRect(upper, &r);
  EXPECT_EQ(host::headless::Pixel(r.right - 100, r.top + 6), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
}

}  // namespace
}  // namespace wmtest
