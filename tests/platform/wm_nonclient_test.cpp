// The non-client area: hit testing, caption boxes, sizing, maximising and minimising, window
// scroll bars and the frame window the host shows.
#include "tests/platform/wm_support.h"

namespace wmtest {
namespace {

using NonClient = WindowManagerTest;

// Drives child windows and the host's frame window with simulated mouse, keyboard and clock, then
// checks their rectangles, the cursor and the messages logged for them. A test reads the window
// rectangle, works out a screen point on some part of the frame, sends input there and looks up
// the outcome by window and message with Of. Through gAnswer a test can settle a message itself,
// or return nullopt to let normal handling go on. Two quick clicks on one spot make a double
// click, so unrelated presses are kept 1000 ms apart on the virtual clock. The log grows through a
// test and is cleared before messages are counted afresh.
TEST_F(NonClient, HitTestCodesCoverTheWholeFrame) {
  HWND frame = Frame();
  HWND w = Child(frame, 100, 100, 300, 200, kChildStyle | WS_HSCROLL | WS_VSCROLL);
  RECT r;
  GetWindowRect(w, &r);
  int b = GetSystemMetrics(SM_CXFRAME);
  RECT client;
  GetClientRect(w, &client);
  POINT c{0, 0};
  ClientToScreen(w, &c);
  // Points are in screen coordinates: frame parts are measured from the window rectangle, the
  // client area and scroll bars from the client origin c. The corner cases show that a corner
  // reaches along its edge beyond the border's thickness: 10 pixels along the top edge is still
  // HTTOPLEFT.
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {r.left + 150, r.top + b + 5, HTCAPTION},
      {r.left + b + 4, r.top + b + 5, HTSYSMENU},
      {r.right - b - 6, r.top + b + 5, HTCLOSE},
      {r.right - b - 4 - 18 - 4, r.top + b + 5, HTMAXBUTTON},
      {r.right - b - 4 - 2 * 18 - 2, r.top + b + 5, HTMINBUTTON},
      {r.left, r.top + 100, HTLEFT},
      {r.right - 1, r.top + 100, HTRIGHT},
      {r.left + 150, r.top, HTTOP},
      {r.left + 150, r.bottom - 1, HTBOTTOM},
      {r.left, r.top, HTTOPLEFT},
      {r.left + 10, r.top + 1, HTTOPLEFT},
      {r.right - 1, r.bottom - 1, HTBOTTOMRIGHT},
      {r.left + 1, r.bottom - 10, HTBOTTOMLEFT},
      {r.right - 3, r.top + 3, HTTOPRIGHT},
      {c.x + 5, c.y + 5, HTCLIENT},
      {c.x + client.right + 3, c.y + 20, HTVSCROLL},
      {c.x + 20, c.y + client.bottom + 3, HTHSCROLL},
      {c.x + client.right + 3, c.y + client.bottom + 3, HTSIZE},
      {r.right + 5, r.top + 5, HTNOWHERE},
  };
  // The point travels as two 16-bit halves of lParam; the casts to WORD keep a negative coordinate
  // from spilling into the other half.
  for (const Case& k : cases)
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(k.x), static_cast<WORD>(k.y))), k.hit)
        << k.x - r.left << "," << k.y - r.top;
  // Thin frames have borders, not sizing edges; minimised windows are all caption.
  HWND thin = Child(frame, 500, 100, 100, 100, WS_CHILD | WS_VISIBLE | WS_BORDER);
  GetWindowRect(thin, &r);
  EXPECT_EQ(SendMessageA(thin, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(r.left), static_cast<WORD>(r.top + 50))), HTBORDER);
  ShowWindow(w, SW_MINIMIZE);
  // Minimising moves the window, so its rectangle has to be read again. A point 3 pixels in from a
  // corner would size a normal frame, as the HTTOPRIGHT case shows, but here it must be caption.
  GetWindowRect(w, &r);
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(r.left + 3), static_cast<WORD>(r.top + 3))), HTCAPTION);
}

TEST_F(NonClient, CaptionBoxesSendTheirSystemCommandsWhenReleasedOnThem) {
  HWND frame = Frame();
  HWND w = Child(frame, 100, 100, 300, 200);
  Settle();
  RECT r;
  GetWindowRect(w, &r);
  int b = GetSystemMetrics(SM_CXFRAME);
  // Counting from the right: the border, a 4-pixel margin, the 18-pixel close box, then 4 pixels
  // more to land inside the maximise box. The hit test above expects HTMAXBUTTON for the same sum.
  POINT maxBox{r.right - b - 4 - 18 - 4, r.top + b + 5};
  // Pressed and released elsewhere: nothing.
  Drag(maxBox.x, maxBox.y, maxBox.x - 100, maxBox.y);
  EXPECT_TRUE(Of(w, WM_SYSCOMMAND).empty());
  // Tracking a pressed box must let go of the mouse even when the release misses it, or later
  // clicks would still go to this window.
  EXPECT_EQ(GetCapture(), nullptr);

  host::headless::AdvanceClock(1000);
  host::headless::Click(maxBox.x, maxBox.y);
  host::headless::RunUntilIdle();
  auto commands = Of(w, WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, SC_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT client;
  GetClientRect(frame, &client);
  RECT z;
  GetWindowRect(w, &z);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  // A maximised child fills its parent's client area with its sizing border pushed outside. With a
  // border of 4 and a client width of 700 it would start at -4 and be 708 wide.
  EXPECT_EQ(z.left, origin.x - b);
  EXPECT_EQ(z.right - z.left, client.right + 2 * b);
  auto sizes = Of(w, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wParam, SIZE_MAXIMIZED);

  // The same box now restores.
  gLog.clear();
  host::headless::AdvanceClock(1000);
  // The box has moved with the frame, so its place is worked out from the maximised rectangle z
  // and not from r.
  host::headless::Click(z.right - b - 4 - 18 - 4, z.top + b + 5);
  host::headless::RunUntilIdle();
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &z);
  EXPECT_TRUE(Same(z, r));

  // A double click on the caption maximises; the close box closes.
  gLog.clear();
  host::headless::AdvanceClock(1000);
  host::headless::Click(r.left + 100, r.top + b + 5);
  // Only 50 ms pass and the mouse stays put, so the second press arrives as WM_NCLBUTTONDBLCLK.
  host::headless::AdvanceClock(50);
  host::headless::Click(r.left + 100, r.top + b + 5);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(w, WM_NCLBUTTONDBLCLK).size(), 1u);
  EXPECT_TRUE(IsZoomed(w));
  // Puts the window back at r, which the close box position below is computed from.
  ShowWindow(w, SW_RESTORE);
  host::headless::AdvanceClock(1000);
  host::headless::Click(r.right - b - 6, r.top + b + 5);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(w, WM_CLOSE).size(), 1u);
  // WM_CLOSE was left to the default handling, which destroys the window. The log can still be
  // searched by the dead handle.
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClient, SizingFollowsTheBorderWithinTheTrackingLimits) {
  HWND frame = Frame();
  HWND w = Child(frame, 100, 100, 300, 200);
  Settle();
  RECT r;
  GetWindowRect(w, &r);
  // Takes hold of the last pixel inside the bottom right corner. From right - 1 to right + 49 is
  // 50 pixels and from bottom - 1 to bottom + 19 is 20, the growth expected below.
  Drag(r.right - 1, r.bottom - 1, r.right + 49, r.bottom + 19);
  RECT after;
  GetWindowRect(w, &after);
  EXPECT_TRUE(Same(after, R(r.left, r.top, r.right + 50, r.bottom + 20))) << Str(after);
  EXPECT_EQ(Of(w, WM_ENTERSIZEMOVE).size(), 1u);
  EXPECT_EQ(Of(w, WM_EXITSIZEMOVE).size(), 1u);
  auto commands = Of(w, WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The low four bits of the command carry the edge being dragged: SC_SIZE is 0xF000 and
  // WMSZ_BOTTOMRIGHT is 8, which gives 0xF008.
  EXPECT_EQ(commands[0].wParam, SC_SIZE + WMSZ_BOTTOMRIGHT);

  // Dragging the left edge far right stops at the window's minimum width.
  gAnswer = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // Changes the limit in the caller's structure and still returns nullopt, so the message goes
    // on to its normal handling.
    if (h == w && m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize.x = 150;
    return std::nullopt;
  };
  host::headless::AdvanceClock(1000);
  // The window is 350 wide by now, so moving its left edge 300 to the right would leave 50. The
  // limit of 150 holds it, and the right edge must stay where it is.
  Drag(after.left, after.top + 100, after.left + 300, after.top + 100);
  RECT narrow;
  GetWindowRect(w, &narrow);
  EXPECT_EQ(narrow.right, after.right);
  EXPECT_EQ(narrow.right - narrow.left, 150);

  // Escape puts the window back.
  gAnswer = nullptr;
  host::headless::AdvanceClock(1000);
  // The steps are spelled out instead of using Drag because Escape has to arrive while the button
  // is still down. The release that follows must not bring the cancelled size back.
  host::headless::MoveMouse(narrow.right - 1, narrow.top + 100);
  host::headless::PressButton();
  host::headless::MoveMouse(narrow.right + 99, narrow.top + 100);
  host::headless::PressKey(VK_ESCAPE);
  host::headless::ReleaseButton();
  host::headless::RunUntilIdle();
  RECT back;
  GetWindowRect(w, &back);
  EXPECT_TRUE(Same(back, narrow)) << Str(back);
}

TEST_F(NonClient, SystemCommandsTheWindowRefusesDoNothing) {
  HWND frame = Frame();
  HWND w = Child(frame, 100, 100, 300, 200);
  gAnswer = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    // The mask drops the edge in the low four bits, so 0xF008 compares equal to SC_SIZE. Returning
    // a value ends the message here, and the sizing loop is never entered.
    if (h == w && m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_SIZE) return 1;
    return std::nullopt;
  };
  Settle();
  RECT r;
  GetWindowRect(w, &r);
  Drag(r.right - 1, r.bottom - 1, r.right + 49, r.bottom + 19);
  RECT after;
  GetWindowRect(w, &after);
  EXPECT_TRUE(Same(after, r));
  EXPECT_TRUE(Of(w, WM_ENTERSIZEMOVE).empty());
}

TEST_F(NonClient, MinimisedWindowsBecomeIconsAndComeBack) {
  HWND frame = Frame();
  HWND a = Child(frame, 100, 100, 300, 200);
  HWND b = Child(frame, 150, 150, 300, 200);
  Settle();
  RECT normal;
  GetWindowRect(a, &normal);
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(a));
  RECT ia, ib, client;
  GetWindowRect(a, &ia);
  GetWindowRect(b, &ib);
  GetClientRect(a, &client);
  EXPECT_EQ(ia.right - ia.left, GetSystemMetrics(SM_CXMINIMIZED));
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXMINIMIZED));  // all client: the program draws the icon
  // Each icon gets a place of its own, so the second must not land on the first.
  EXPECT_FALSE(ia.left == ib.left && ia.top == ib.top);
  RECT fc;
  GetWindowRect(frame, &fc);
  // Icons are lined up in the lower half of the frame.
  EXPECT_GT(ia.top, (fc.top + fc.bottom) / 2);
  auto sizes = Of(a, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wParam, SIZE_MINIMIZED);
  WINDOWPLACEMENT wp{};
  GetWindowPlacement(a, &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // The normal position is kept in the parent's client coordinates, unlike the screen rectangle in
  // normal: 100 + 300 gives 400 and 100 + 200 gives 300.
  EXPECT_TRUE(Same(wp.rcNormalPosition, R(100, 100, 400, 300)));
  host::headless::RunUntilIdle();
  EXPECT_FALSE(Of(a, WM_PAINT).empty());
  // A double click restores it.
  host::headless::AdvanceClock(1000);
  // The clock stands still between the two clicks, so they pair up. A minimised window is all
  // caption, so any point on the icon will do.
  host::headless::Click(ia.left + 5, ia.top + 5);
  host::headless::Click(ia.left + 5, ia.top + 5);
  host::headless::RunUntilIdle();
  EXPECT_FALSE(IsIconic(a));
  RECT back;
  GetWindowRect(a, &back);
  EXPECT_TRUE(Same(back, normal));
}

TEST_F(NonClient, WindowScrollBarsHideWhenEmptyAndTrackTheMouse) {
  HWND frame = Frame();
  HWND w = Child(frame, 100, 100, 300, 200, kChildStyle | WS_VSCROLL | WS_HSCROLL);
  RECT withBars;
  GetClientRect(w, &withBars);
  ShowScrollBar(w, SB_BOTH, FALSE);
  RECT without;
  GetClientRect(w, &without);
  // Hiding the bars gives exactly their thickness back to the client area.
  EXPECT_EQ(without.right - withBars.right, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(without.bottom - withBars.bottom, GetSystemMetrics(SM_CYHSCROLL));

  SetScrollRange(w, SB_VERT, 0, 10, TRUE);
  // Setting a range that is not empty brings the hidden bar back by itself; the empty range at the
  // end of the test takes it away again.
  EXPECT_NE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL, 0);
  // The return value is the previous position, and the new one is clamped to the range: 25 becomes
  // 10.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 25, TRUE), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 10);
  int lo = -1, hi = -1;
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 10);
  SetScrollPos(w, SB_VERT, 5, TRUE);
  Settle();

  RECT r;
  GetWindowRect(w, &r);
  POINT c{0, 0};
  ClientToScreen(w, &c);
  // Read again because only the vertical bar has come back: the client area is narrower but keeps
  // its full height.
  GetClientRect(w, &withBars);
  int barX = c.x + withBars.right + 8;
  host::headless::Click(barX, c.y + withBars.bottom - 4);  // the down arrow
  host::headless::RunUntilIdle();
  auto scrolls = Of(w, WM_VSCROLL);
  // A click gives one line step and then the end notice. Neither moves the thumb; the position
  // stays 5 until the program sets it, which the thumb arithmetic further down relies on.
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);
  // A zero lParam marks a window's own scroll bar; a scroll bar control would pass its handle
  // here.
  EXPECT_EQ(scrolls[0].lParam, 0);

  // Held down, the arrow repeats as time passes.
  gLog.clear();
  host::headless::AdvanceClock(1000);
  host::headless::MoveMouse(barX, c.y + 4);
  host::headless::PressButton();
  int ticks = 0;
  // The handler runs when nothing is left to process. Its first three calls move the clock 400 ms
  // each, so the held arrow repeats, and the fourth lets the button go. Returning true keeps the
  // wait going.
  host::headless::SetIdleHandler([&] {
    if (++ticks > 3) {
      host::headless::ReleaseButton();
      return true;
    }
    host::headless::AdvanceClock(400);
    return true;
  });
  host::headless::RunUntilIdle();
  // The handler refers to the local ticks, so it must not outlive this test.
  host::headless::SetIdleHandler(nullptr);
  scrolls = Of(w, WM_VSCROLL);
  ASSERT_GE(scrolls.size(), 4u);
  for (std::size_t i = 0; i + 1 < scrolls.size(); ++i) EXPECT_EQ(LOWORD(scrolls[i].wParam), SB_LINEUP);
  EXPECT_EQ(LOWORD(scrolls.back().wParam), SB_ENDSCROLL);

  // The thumb follows the mouse and reports where it is.
  gLog.clear();
  host::headless::AdvanceClock(1000);
  // The thumb's top can travel the bar's height less two 16-pixel arrows and the 16-pixel thumb.
  // In a client area 148 high that leaves 100, so at position 5 of 10 the thumb starts 50 below
  // the arrow.
  int trackTop = c.y + 16, trackLength = withBars.bottom - 32 - 16;
  int thumbTop = trackTop + trackLength * 5 / 10;
  // Grabs the thumb at its middle and pulls it a whole track length. That would take position 5 to
  // 15, so the reported position stops at 10.
  Drag(barX, thumbTop + 8, barX, thumbTop + 8 + trackLength);
  scrolls = Of(w, WM_VSCROLL);
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_THUMBTRACK);
  EXPECT_EQ(HIWORD(scrolls[0].wParam), 10);
  EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_THUMBPOSITION);
  EXPECT_EQ(LOWORD(scrolls[2].wParam), SB_ENDSCROLL);

  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_TRUE(EnableScrollBar(w, SB_HORZ, ESB_DISABLE_BOTH));
  // The call reports whether anything changed, so disabling the bar a second time returns FALSE.
  EXPECT_FALSE(EnableScrollBar(w, SB_HORZ, ESB_DISABLE_BOTH));
}

TEST_F(NonClient, ScrollBarPartsFollowTheThumbArithmetic) {
  // A 100 x 16 bar, 16-pixel arrows and thumb, range 0..10 at 5: the thumb covers 42 to 58.
  RECT bar{0, 0, 100, 16};
  user::ScrollBarLook look{0, 10, 0, 5, 0, true, -1};
  struct Case {
    int x;
    int part;
  } cases[] = {{5, SB_LINEUP}, {90, SB_LINEDOWN}, {50, SB_THUMBTRACK}, {30, SB_PAGEUP}, {70, SB_PAGEDOWN}, {41, SB_PAGEUP}, {42, SB_THUMBTRACK}, {58, SB_PAGEDOWN}};
  // Parts include their first pixel and not their last edge: 41 is still page up, 42 is the thumb
  // and 58 is already page down.
  for (const Case& c : cases) EXPECT_EQ(user::ScrollBarPartAt(bar, false, look, POINT{c.x, 8}), c.part) << c.x;
  RECT thumb = user::ScrollBarThumbRect(bar, false, look);
  // Arrows and thumb leave 100 - 32 - 16 = 52 pixels of travel; half of that after the first arrow
  // is 16 + 26 = 42.
  EXPECT_EQ(thumb.left, 42);
  EXPECT_EQ(thumb.right, 58);
  look.max = 0;  // an empty range has no thumb and no page parts
  EXPECT_EQ(user::ScrollBarPartAt(bar, false, look, POINT{50, 8}), -1);
  EXPECT_EQ(user::ScrollBarPartAt(bar, false, look, POINT{5, 8}), SB_LINEUP);
}

TEST_F(NonClient, TheFrameFillsTheScreenAndHandsItsStatesToTheHost) {
  // The hex escape ends at Q because Q is no hex digit. The byte above 127 must reach the host's
  // title unchanged.
  HWND frame = Frame("kelv\xB7Q");
  EXPECT_EQ(user::GetFrameWindow(), frame);
  EXPECT_EQ(host::headless::Title(), "kelv\xB7Q");
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_TRUE(Same(r, R(0, 0, 800, 600)));
  // Resizing the desktop window has to carry through to the frame, the screen metrics and the work
  // area alike.
  host::headless::Resize(1024, 700);
  GetWindowRect(frame, &r);
  EXPECT_TRUE(Same(r, R(0, 0, 1024, 700)));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(Same(work, R(0, 0, 1024, 700)));
  EXPECT_EQ(SendMessageA(frame, WM_NCHITTEST, 0, MAKELONG(0, 300)), HTBORDER);  // not sized by its borders
  SetWindowTextA(frame, "Renamed");
  EXPECT_EQ(host::headless::Title(), "Renamed");
  Settle();

  // Its caption boxes and the host's desktop window work together.
  SendMessageA(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(host::headless::LastDesktopCommand(), SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(frame));
  GetWindowRect(frame, &r);
  // Unlike a child, the minimised frame keeps its rectangle, as the host's desktop window is the
  // one that gets minimised.
  EXPECT_TRUE(Same(r, R(0, 0, 1024, 700)));
  EXPECT_EQ(Of(frame, WM_SIZE).back().wParam, SIZE_MINIMIZED);
  user::Host* h = user::GetHost();
  ASSERT_NE(h, nullptr);
  // Plays the host reporting that the desktop window was restored; the frame hears of it as
  // SC_RESTORE.
  win32::input::DesktopShown(SW_RESTORE);
  EXPECT_FALSE(IsIconic(frame));
  auto commands = Of(frame, WM_SYSCOMMAND);
  EXPECT_EQ(commands.back().wParam, SC_RESTORE);
  // The desktop window's close request reaches the frame as a system command.
  gAnswer = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (w == frame && m == WM_CLOSE) return 0;  // refused
    return std::nullopt;
  };
  host::headless::CloseDesktopWindow();
  EXPECT_EQ(Of(frame, WM_SYSCOMMAND).back().wParam, SC_CLOSE);
  EXPECT_TRUE(IsWindow(frame));
}

TEST_F(NonClient, CursorFollowsTheHitCode) {
  HWND frame = Frame();
  HWND w = Child(frame, 100, 100, 300, 200);
  Settle();
  RECT r;
  GetWindowRect(w, &r);
  host::headless::MoveMouse(r.right - 1, r.top + 100);
  host::headless::RunUntilIdle();
  EXPECT_EQ(host::headless::ShownCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
  host::headless::MoveMouse(r.right - 1, r.bottom - 1);
  host::headless::RunUntilIdle();
  EXPECT_EQ(host::headless::ShownCursor(), LoadCursorA(nullptr, IDC_SIZENWSE));
  host::headless::MoveMouse(r.left + 100, r.top + 10);
  host::headless::RunUntilIdle();
  EXPECT_EQ(host::headless::ShownCursor(), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(Of(w, WM_NCMOUSEMOVE).back().wParam, static_cast<WPARAM>(HTCAPTION));
  // ShowCursor keeps a count and the cursor shows while it is 0 or more: hiding takes it to -1,
  // showing brings it back to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(host::headless::CursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(host::headless::CursorVisible());
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  EXPECT_EQ(SetCursor(wait), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(GetCursor(), wait);
  // An id that names no system cursor gives null, not a default cursor.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

}  // namespace
}  // namespace wmtest
