// Mouse and keyboard input, activation, focus and capture.
#include "tests/platform/wm_support.h"

namespace wmtest {
namespace {

using Input = WindowManagerTest;

// A client rectangle starts at 0, 0, so half of right and bottom is its middle. The result is in
// screen coordinates, as the mouse helpers need, and holds until the window moves.
POINT ClientCenter(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  POINT p{r.right / 2, r.bottom / 2};
  ClientToScreen(h, &p);
  return p;
}

// Clicks 7, 9 pixels from the child's client origin with Shift held, and expects the same two
// numbers back in lParam whatever the child's place on the screen.
TEST_F(Input, ClientClicksCarryClientCoordinatesAndKeyFlags) {
  HWND frame = Frame();
  HWND c = Child(frame, 50, 50, 200, 100, WS_CHILD | WS_VISIBLE);
  Settle();
  POINT origin{0, 0};
  ClientToScreen(c, &origin);
  host::headless::KeyDown(VK_SHIFT);
  host::headless::Click(origin.x + 7, origin.y + 9);
  host::headless::KeyUp(VK_SHIFT);
  host::headless::RunUntilIdle();
  auto downs = Of(c, WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(LOWORD(downs[0].lParam), 7);
  EXPECT_EQ(HIWORD(downs[0].lParam), 9);
  EXPECT_EQ(downs[0].wParam, MK_LBUTTON | MK_SHIFT);
  auto ups = Of(c, WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  // The button is already up when this message is made, so MK_LBUTTON is gone while Shift,
  // released later, is still reported.
  EXPECT_EQ(ups[0].wParam, MK_SHIFT);
  auto cursors = Of(c, WM_SETCURSOR);
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(LOWORD(cursors[0].lParam), HTCLIENT);
  EXPECT_EQ(host::headless::ShownCursor(), LoadCursorA(nullptr, IDC_ARROW));  // the class cursor
  POINT pos;
  GetCursorPos(&pos);
  EXPECT_EQ(pos.x, origin.x + 7);
  // Unlike the lParam of the click, the message position is in screen coordinates, so it includes
  // the child's origin.
  DWORD where = GetMessagePos();
  EXPECT_EQ(static_cast<SHORT>(LOWORD(where)), origin.x + 7);
}

// Double clicks are made from pairs of presses, and the test breaks one condition at a time: the
// count, the time, and the class style.
TEST_F(Input, DoubleClicksNeedTheClassStyleTheTimeAndThePlace) {
  // The zeroed class has no CS_DBLCLKS, so two quick clicks on its window arrive as two plain
  // presses.
  WNDCLASSA wc{};
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = "NoDouble";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND frame = Frame();
  HWND dbl = Child(frame, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE);
  HWND single = CreateWindowExA(0, "NoDouble", "", WS_CHILD | WS_VISIBLE, 200, 0, 100, 100, frame, nullptr, nullptr, nullptr);
  Settle();
  POINT a = ClientCenter(dbl), b = ClientCenter(single);
  // The presses come at 0, 100, 200 and 800 ms. The second pairs with the first despite the
  // one-pixel shift, the third starts over, and the fourth comes 600 ms later, past the limit of
  // 500. That gives three WM_LBUTTONDOWN and one WM_LBUTTONDBLCLK.
  host::headless::Click(a.x, a.y);
  host::headless::AdvanceClock(100);
  host::headless::Click(a.x + 1, a.y);
  host::headless::AdvanceClock(100);
  host::headless::Click(a.x + 1, a.y);  // a third click starts over
  host::headless::AdvanceClock(600);
  host::headless::Click(a.x + 1, a.y);  // too late to pair
  host::headless::Click(b.x, b.y);
  host::headless::Click(b.x, b.y);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(dbl, WM_LBUTTONDOWN).size(), 3u);
  EXPECT_EQ(Of(dbl, WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(Of(single, WM_LBUTTONDOWN).size(), 2u);
  EXPECT_TRUE(Of(single, WM_LBUTTONDBLCLK).empty());
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

// After the swap, messages and GetKeyState speak of the logical button while GetAsyncKeyState
// speaks of the physical one: pressing button 1 gives VK_RBUTTON there but WM_LBUTTONDOWN in the
// window.
TEST_F(Input, SwappedButtonsMakeTheRightButtonThePrimaryOne) {
  HWND frame = Frame();
  HWND c = Child(frame, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE);
  Settle();
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
  SwapMouseButton(TRUE);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
  POINT p = ClientCenter(c);
  host::headless::MoveMouse(p.x, p.y);
  host::headless::PressButton(1);
  EXPECT_NE(GetAsyncKeyState(VK_RBUTTON) & 0x8000, 0);  // the device's button
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);       // not taken from the queue yet
  host::headless::RunUntilIdle();
  EXPECT_NE(GetKeyState(VK_LBUTTON) & 0x8000, 0);
  host::headless::ReleaseButton(1);
  // The physical left button now acts as the secondary one and supplies the single WM_RBUTTONDOWN
  // counted below.
  host::headless::Click(p.x, p.y, 0);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(c, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(c, WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(Of(c, WM_RBUTTONDOWN).size(), 1u);
}

// GetAsyncKeyState changes as soon as the key goes down, GetKeyState only once the message has
// been taken from the queue. The checks before and after RunUntilIdle depend on that gap.
TEST_F(Input, KeyStateFollowsTheQueueAndTheDeviceSeparately) {
  HWND frame = Frame();
  SetFocus(frame);
  Settle();
  host::headless::KeyDown(VK_SHIFT);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  host::headless::RunUntilIdle();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  // A press given as plain VK_SHIFT counts as the left key, so the right one stays up.
  EXPECT_NE(GetKeyState(VK_LSHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_RSHIFT) & 0x8000, 0);
  host::headless::PressKey('B');
  host::headless::KeyUp(VK_SHIFT);
  // Shift is up from here on, so the capital C is due to Caps Lock alone; the digit stays 2
  // because Caps Lock affects letters only.
  host::headless::PressKey(VK_CAPITAL);
  host::headless::PressKey('C');
  host::headless::PressKey('2');
  host::headless::RunUntilIdle();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  BYTE state[256];
  GetKeyboardState(state);
  // The low bit of a state byte is the toggle and the high bit tells whether the key is down, so
  // Caps Lock can be on while its key is up.
  EXPECT_EQ(state[VK_CAPITAL] & 1, 1);
  EXPECT_EQ(state[VK_SHIFT] & 0x80, 0);
  std::string typed;
  for (const Logged& l : Of(frame, WM_CHAR)) typed += static_cast<char>(l.wParam);
  EXPECT_EQ(typed, "BC2");
  // Repeats carry the previous-state bit.
  gLog.clear();
  host::headless::KeyDown(VK_LEFT);
  // A second press without a release stands for auto-repeat: bit 30 of lParam, the previous state,
  // is 0 for the first and 1 for this one.
  host::headless::KeyDown(VK_LEFT);
  host::headless::KeyUp(VK_LEFT);
  host::headless::RunUntilIdle();
  auto downs = Of(frame, WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ((downs[0].lParam >> 30) & 1, 0);
  EXPECT_EQ((downs[1].lParam >> 30) & 1, 1);
  EXPECT_EQ((downs[0].lParam >> 24) & 1, 1);  // an extended key
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 0x4B);
  auto ups = Of(frame, WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  // Bit 31 marks a release. The cast to an unsigned 32-bit value keeps the shift from dragging
  // sign bits along.
  EXPECT_EQ(static_cast<DWORD>(ups[0].lParam) >> 31, 1u);
}

// Covers characters that need Shift, ones that don't, and Enter, then the mapping tables behind
// them. The byte 0xB0 has no key in this layout and still has to reach WM_CHAR unchanged.
TEST_F(Input, TypedTextTranslatesThroughTheUsLayout) {
  HWND frame = Frame();
  SetFocus(frame);
  Settle();
  host::headless::Type("Ab1!;\r");
  host::headless::Type("\xB0");  // no key: arrives as typed text
  host::headless::RunUntilIdle();
  std::string typed;
  for (const Logged& l : Of(frame, WM_CHAR)) typed += static_cast<char>(l.wParam);
  EXPECT_EQ(typed, "Ab1!;\r\xB0");

  struct Case {
    UINT vk;
    UINT mapped;
  } table[] = {{'A', 'A'}, {'7', '7'}, {VK_OEM_1, ';'}, {VK_SPACE, ' '}, {VK_F1, 0}, {VK_NUMPAD3, '3'}};
  for (const Case& c : table) EXPECT_EQ(MapVirtualKeyA(c.vk, MAPVK_VK_TO_CHAR), c.mapped) << c.vk;
  EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
  EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
  EXPECT_EQ(MapVirtualKeyA(VK_RSHIFT, MAPVK_VK_TO_VSC), 0x36u);
  // The extended mapping tells right from left; the plain one would report just VK_SHIFT for this
  // scan code.
  EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), VK_RSHIFT);
}

// With no focus window, keyboard input falls to the active window and X becomes WM_SYSKEYDOWN and
// WM_SYSCHAR, although Alt is not held.
TEST_F(Input, KeysWithoutFocusGoToTheActiveWindowAsSystemKeys) {
  HWND frame = Frame();
  SetFocus(nullptr);
  Settle();
  host::headless::PressKey('X');
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(frame, WM_SYSKEYDOWN).size(), 1u);
  EXPECT_EQ(Of(frame, WM_SYSCHAR).size(), 1u);
  // Alt+F4 asks to close.
  SetFocus(frame);
  Settle();
  host::headless::KeyDown(VK_MENU);
  host::headless::PressKey(VK_F4);
  host::headless::KeyUp(VK_MENU);
  host::headless::RunUntilIdle();
  // Alt and F4 each count once. The press of X is no longer in the log after Settle.
  EXPECT_EQ(Of(frame, WM_SYSKEYDOWN).size(), 2u);
  auto commands = Of(frame, WM_SYSCOMMAND);
  ASSERT_FALSE(commands.empty());
  // The system uses the low four bits of wParam for itself, so they are masked off before
  // comparing with SC_CLOSE.
  EXPECT_EQ(commands[0].wParam & 0xFFF0, SC_CLOSE);
  EXPECT_FALSE(IsWindow(frame));  // the default procedure destroyed it
  // keybd_event goes the same way as the device.
  HWND other = Frame("Other");
  SetFocus(other);
  Settle();
  keybd_event(VK_NUMLOCK, 0, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_NUMLOCK, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  host::headless::RunUntilIdle();
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);  // it was on at start
  EXPECT_EQ(Of(other, WM_KEYDOWN).size(), 1u);
}

// One chain of steps in which each part starts from the activation state the previous one left, so
// their order matters.
TEST_F(Input, ActivationFocusAndTheProgramsOwnActivation) {
  HWND frame = Frame();
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_EQ(GetFocus(), frame);
  // Created without WS_VISIBLE, so the pop-up is not activated until ShowWindow. Settle comes
  // between the two and the recorded order holds that one change of activation.
  HWND popup = CreateWindowExA(0, kClass, "Pop", WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 200, 200, 150, frame,
                               nullptr, nullptr, nullptr);
  Settle();
  ShowWindow(popup, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), popup);
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& l : gLog)
    if (l.msg == WM_NCACTIVATE || l.msg == WM_ACTIVATE || l.msg == WM_SETFOCUS || l.msg == WM_KILLFOCUS)
      order.emplace_back(l.hwnd, l.msg);
  // The old window is deactivated before the new one is activated, and the focus follows last.
  std::vector<std::pair<HWND, UINT>> expected{{frame, WM_NCACTIVATE}, {frame, WM_ACTIVATE}, {popup, WM_NCACTIVATE},
                                              {popup, WM_ACTIVATE},   {frame, WM_KILLFOCUS}, {popup, WM_SETFOCUS}};
  EXPECT_EQ(order, expected);
  // The high word of wParam carries the minimised state, so only the low word is compared.
  EXPECT_EQ(LOWORD(Of(frame, WM_ACTIVATE)[0].wParam), WA_INACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(Of(popup, WM_ACTIVATE)[0].lParam), frame);

  // A click on the frame activates it through WM_MOUSEACTIVATE; the popup stays above its owner.
  Settle();
  // The pop-up covers x 300 to 500 and y 200 to 350, so a click at x 50 misses it and lands on the
  // frame.
  host::headless::Click(50, 300);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(frame, WM_MOUSEACTIVATE).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_EQ(LOWORD(Of(frame, WM_ACTIVATE)[0].wParam), WA_CLICKACTIVE);
  EXPECT_EQ(GetTopWindow(nullptr), popup);

  // The program losing and regaining the desktop's focus.
  Settle();
  // The messages are checked without running the queue, so they have to be sent directly. Both
  // top-level windows hear of it, not just the active one.
  host::headless::SetAppActive(false);
  EXPECT_EQ(Of(frame, WM_ACTIVATEAPP).size(), 1u);
  EXPECT_EQ(Of(popup, WM_ACTIVATEAPP).size(), 1u);
  EXPECT_EQ(Of(frame, WM_ACTIVATEAPP)[0].wParam, 0u);
  EXPECT_EQ(LOWORD(Of(frame, WM_ACTIVATE)[0].wParam), WA_INACTIVE);
  host::headless::SetAppActive(true);
  // Index 1 is the second WM_ACTIVATEAPP, as the log was not cleared between losing and regaining
  // the focus.
  EXPECT_EQ(Of(frame, WM_ACTIVATEAPP)[1].wParam, 1u);
  EXPECT_EQ(GetActiveWindow(), frame);

  // A window disabled for a modal pop-up refuses the click, beeps and brings the pop-up forward.
  EnableWindow(frame, FALSE);
  Settle();
  // Beeps are compared with the count before the click, so earlier ones do not matter.
  int beeps = host::headless::BeepCount();
  host::headless::Click(50, 300);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Of(frame, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(frame, WM_NCHITTEST).empty());
  EXPECT_EQ(host::headless::BeepCount(), beeps + 1);
  EXPECT_EQ(GetActiveWindow(), popup);
}

// The pointer is over b while a holds the capture, so the move must go to a, with coordinates
// counted from a's client origin even though they lie outside it.
TEST_F(Input, CaptureTakesAllMouseMessagesAsClientMessages) {
  HWND frame = Frame();
  HWND a = Child(frame, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE);
  HWND b = Child(frame, 300, 300, 100, 100, WS_CHILD | WS_VISIBLE);
  Settle();
  EXPECT_EQ(SetCapture(a), nullptr);
  POINT p = ClientCenter(b);
  host::headless::MoveMouse(p.x, p.y);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(Of(b, WM_MOUSEMOVE).empty());
  auto moves = Of(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  POINT local = p;
  ScreenToClient(a, &local);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(moves[0].lParam)), local.x);
  // SetCapture returns the previous holder, which is told of its loss by WM_CAPTURECHANGED;
  // releasing tells the last holder in the same way.
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(Of(a, WM_CAPTURECHANGED).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Of(b, WM_CAPTURECHANGED).size(), 1u);
  host::headless::MoveMouse(p.x + 1, p.y);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(b, WM_MOUSEMOVE).size(), 1u);
  // Several moves not yet read become one.
  gLog.clear();
  // The five positions are queued without being read in between, so the window gets a single move.
  for (int i = 0; i < 5; ++i) host::headless::MoveMouse(p.x + i, p.y + 2);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(b, WM_MOUSEMOVE).size(), 1u);
}

// The focus has moved when the window losing it hears of it: a window that takes the focus
// back then (a field that finds its text wrong) keeps it, and the other one is not told it
// has it.
TEST_F(Input, AWindowTakingTheFocusBackWhileLosingItKeepsIt) {
  HWND frame = Frame();
  HWND field = Child(frame, 10, 10, 100, 20);
  HWND next = Child(frame, 10, 40, 100, 20);
  SetFocus(field);
  HWND focusWhenLeaving = nullptr;
  // Limits the handler to the first loss of focus. It is cleared before the nested SetFocus, so
  // messages arriving during that call get the default treatment.
  bool takeBack = true;
  gAnswer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == field && msg == WM_KILLFOCUS && takeBack) {
      takeBack = false;
      focusWhenLeaving = GetFocus();
      SetFocus(field);
      return 0;
    }
    return std::nullopt;
  };
  // Drops the WM_SETFOCUS of the first SetFocus(field) from the log, so the one counted at the end
  // comes from taking the focus back.
  Settle();
  SetFocus(next);
  // The lambda holds references to locals of this test and has to go before they do.
  gAnswer = nullptr;
  EXPECT_EQ(focusWhenLeaving, next);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_TRUE(Of(next, WM_SETFOCUS).empty());
  EXPECT_EQ(Of(field, WM_SETFOCUS).size(), 1u);
}

// The child logs the wheel message and then leaves it to the default procedure, which forwards it
// to the parent; hence one entry in each window.
TEST_F(Input, WheelGoesToTheFocusAndChildrenPassItUp) {
  HWND frame = Frame();
  HWND c = Child(frame, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE);
  SetFocus(c);
  Settle();
  host::headless::Wheel(-WHEEL_DELTA);
  host::headless::RunUntilIdle();
  auto wheels = Of(c, WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  // The distance is a signed value in the high word; without the SHORT cast, -120 would read as
  // 65416.
  EXPECT_EQ(static_cast<SHORT>(HIWORD(wheels[0].wParam)), -WHEEL_DELTA);
  EXPECT_EQ(Of(frame, WM_MOUSEWHEEL).size(), 1u);
}

TEST_F(Input, DroppedFilesGoToTheHandlerWithTheWindowUnderThePoint) {
  // Static storage lets the handler reach both variables without a capture and keeps them valid
  // after the test body ends.
  static HWND target = nullptr;
  static std::vector<std::string> got;
  user::SetDropFilesHandler([](HWND h, POINT, const std::vector<std::string>& paths) {
    target = h;
    got = paths;
  });
  HWND frame = Frame();
  HWND c = Child(frame, 10, 10, 100, 100, WS_CHILD | WS_VISIBLE);
  POINT p = ClientCenter(c);
  // The handler has run by the time this returns, with no turn of the message queue. The second
  // path contains a blank and must stay one entry.
  host::headless::DropFiles(p, {"/tmp/a.kvq", "/tmp/b c.kvq"});
  EXPECT_EQ(target, c);
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a.kvq", "/tmp/b c.kvq"}));
}

}  // namespace
}  // namespace wmtest
