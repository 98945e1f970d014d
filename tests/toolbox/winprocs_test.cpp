/*
 * Drives the windows' message handling with simulated mouse input and direct Win32 calls, then
 * checks stacking, moves, clicks, icons, picture items and the way to quit. Input is queued on the
 * headless screen, GetNextEvent turns it into event records that carry a copy of the platform
 * message, and the tests look for a certain message among them. Callbacks and the caption drag
 * switch are global, so each test that sets one puts it back. The log variables are emptied just
 * before they are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/win32/user.h"
#include "platform/win32/userext.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/quickdraw.h"
#include "toolbox/winprocs.h"

namespace toolboxtest {
namespace {

using namespace win32;

// Adds one document to the fixture, with the reference value 7 that Document() gives by default.
// The base SetUp has to run first, since the document is a child of the frame.
class WindowProcsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    doc_ = Document(8, R(100, 120, 300, 220));
    Drain();
  }
  // Takes events until one whose copied message is `message`; false when none comes.
  static bool EventWithMessage(UINT message, EventRecord* e, int tries = 20) {
    // Events passed over are consumed and not put back, so a test that needs several messages must
    // look for them in the order they come.
    for (int i = 0; i < tries; ++i) {
      if (!NextEvent(e)) return false;
      if (e->platformMessage.message == message) return true;
    }
    return false;
  }
  // Not disposed of by the tests: ShutdownToolbox in the base TearDown destroys it with the
  // layer's other windows.
  WindowPtr doc_ = nullptr;
};

// A document window brought forward, or put after a window in front of the palettes,
// stays behind the floating palettes even when another window (a dialog, a progress
// window) stands in front of them.
TEST_F(WindowProcsTest, ADocumentWindowStaysBehindThePalettesHoweverItIsRestacked) {
  const unsigned char title[] = "\x01" "P";
  const Rect bounds = R(320, 120, 400, 200);
  // The reference value above gReferenceThreshold marks this window as a floating palette. `front`
  // gets 3 instead and stands for the dialog.
  WindowPtr palette = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, gReferenceThreshold + 1);
  WindowPtr front = Document(4, R(420, 120, 500, 200), 1, 3);
  ASSERT_TRUE(palette && front);
  // Lists the frame's children from front to back, so a smaller index means nearer to the front.
  // It is read again after each restacking.
  auto order = [] {
    std::vector<HWND> out;
    for (HWND w = GetWindow(gFrameWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
    return out;
  };
  struct Case {
    const char* how;
    std::function<void()> restack;
  };
  // The cases run one after another on the same three windows, so each starts from the order the
  // one before left. The order wanted every time is `front`, `palette`, `doc_`.
  const Case cases[] = {
      {"brought to the front", [&] { BringToFront(doc_); }},
      {"put after the window in front", [&] { SetWindowPos(doc_, front, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
      {"made topmost", [&] { SetWindowPos(doc_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.restack();
    const std::vector<HWND> now = order();
    const auto at = [&](HWND w) { return std::find(now.begin(), now.end(), w) - now.begin(); };
    EXPECT_LT(at(palette), at(doc_));
    EXPECT_LT(at(front), at(palette)) << "the other window stays in front";
  }
  DisposeWindow(front);
  DisposeWindow(palette);
}

TEST_F(WindowProcsTest, DraggingByTheCaptionMovesTheWindowAndPosts2066) {
  POINT caption;
  ASSERT_TRUE(FindHit(doc_, HTCAPTION, &caption));
  RECT before;
  GetWindowRect(doc_, &before);
  host::headless::MoveMouse(caption.x, caption.y);
  host::headless::PressButton();
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  WindowPtr found = nullptr;
  EXPECT_EQ(FindWindow(e.where, &found), inDrag);
  // The test calls no drag routine: taking the next events carries the drag out, and its end is
  // reported as a platformEvt with kMsgWindowMoved. The window moves by just the mouse's offset,
  // 30 across and 20 down.
  host::headless::MoveMouse(caption.x + 30, caption.y + 20);
  host::headless::ReleaseButton();
  ASSERT_TRUE(EventWithMessage(kMsgWindowMoved, &e));
  EXPECT_EQ(e.what, platformEvt);
  RECT after;
  GetWindowRect(doc_, &after);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(WindowProcsTest, ACaptionDoubleClickBecomesAZoomClick) {
  // Two clicks at one point make the double click. The switch is global, so it is turned on again
  // at the end for the tests that drag.
  SetCaptionDragEnabled(0);
  POINT caption;
  ASSERT_TRUE(FindHit(doc_, HTCAPTION, &caption));
  host::headless::Click(caption.x, caption.y);
  host::headless::Click(caption.x, caption.y);
  EventRecord e;
  ASSERT_TRUE(EventWithMessage(kMsgSyntheticClick, &e));
  EXPECT_EQ(e.what, mouseDown);
  // The hit code is left as if the maximise box had been clicked, so FindWindow would answer
  // inZoomOut. The window itself is not zoomed until the application calls ZoomWindow.
  EXPECT_EQ(gLastHitCode, HTMAXBUTTON);
  EXPECT_FALSE(IsZoomed(doc_));
  SetCaptionDragEnabled(1);
}

TEST_F(WindowProcsTest, DocumentWindowsStayBehindThePalettes) {
  WindowPtr palette = Document(4, R(400, 100, 450, 300), 0, 4001);
  WindowPtr other = Document(8, R(50, 50, 150, 150));
  // The newest document window goes to the top of the documents, under the palette.
  EXPECT_EQ(GetWindow(gFrameWindow, GW_CHILD), palette);
  EXPECT_EQ(GetWindow(palette, GW_HWNDNEXT), other);
  // Without SWP_NOACTIVATE this raise may activate the document as well, and the palette must
  // still stay first. `doc_` passes `other` but stops below the palette.
  SetWindowPos(doc_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(gFrameWindow, GW_CHILD), palette);
  EXPECT_EQ(GetWindow(palette, GW_HWNDNEXT), doc_);
}

std::vector<std::int32_t> gIconAsked;
// Logs the value asked for and answers resource number 1 packed into a pointer by
// MAKEINTRESOURCEA. The result is not text and must not be read as a string.
const char* IconFor(std::int32_t refCon) {
  gIconAsked.push_back(refCon);
  return MAKEINTRESOURCEA(1);
}

TEST_F(WindowProcsTest, AMinimisedWindowShowsTheIconNamedForItsReferenceValue) {
  gIconAsked.clear();
  SetIconNameCallback(IconFor);
  win32::ShowWindow(doc_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(doc_));
  // UpdateWindow makes the pending paint happen now, while the callback is still installed. It is
  // removed right after, before the checks, so no later paint can reach it.
  UpdateWindow(doc_);
  SetIconNameCallback(nullptr);
  ASSERT_FALSE(gIconAsked.empty());
  EXPECT_EQ(gIconAsked.back(), 7);
}

TEST_F(WindowProcsTest, DragGrayRgnAnswersTheOffsetMoved) {
  SetPort(doc_);
  HRGN outline = CreateRectRgn(10, 10, 40, 30);
  POINT p{20, 20};
  ClientToScreen(doc_, &p);
  host::headless::MoveMouse(p.x, p.y);
  host::headless::PressButton();
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  ASSERT_EQ(e.what, mouseDown);
  // The rest of the drag is queued beforehand, because DragGrayRgn follows the mouse by itself
  // until the button is released.
  host::headless::MoveMouse(p.x + 25, p.y + 12);
  host::headless::ReleaseButton();
  std::int32_t moved = DragGrayRgn(outline, e.where, nullptr, nullptr, 0, nullptr);
  // The low word is the horizontal offset and the high word the vertical one. Each is cut to 16
  // signed bits, so that a move to the left or up would read as negative.
  EXPECT_EQ(static_cast<std::int16_t>(moved & 0xFFFF), 25);
  EXPECT_EQ(static_cast<std::int16_t>(moved >> 16), 12);
  DeleteObject(outline);
}

std::vector<WPARAM> gCommands;
// Notes each WM_COMMAND and passes everything on to the default procedure, so the parent otherwise
// behaves like a plain window.
LRESULT CommandLog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) gCommands.push_back(wParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowProcsTest, PictureItemsDrawTheirPictureAndReportClicks) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CommandLog;
  wc.lpszClassName = "CommandLog";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND parent = CreateWindowExA(0, "CommandLog", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, gFrameWindow,
                                nullptr, nullptr, nullptr);
  // A child window has no menu, so the menu argument carries its control id, 5, which comes back
  // in WM_COMMAND.
  HWND item = CreateWindowExA(0, kDrawPictureClass, "e200", WS_CHILD | WS_VISIBLE, 20, 20, 30, 20, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(5)), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  // The item has to be painted before its pixels can be read.
  host::headless::RunUntilIdle();
  // The 3 x 2 bitmap stretched over 30 x 20: red, green, red on top, green below.
  POINT topLeft{0, 0};
  ClientToScreen(item, &topLeft);
  // Each bitmap pixel covers 10 x 10 screen pixels: x + 2 falls in the first column, x + 15 in the
  // second, and y + 17 in the lower row.
  EXPECT_EQ(host::headless::Pixel(topLeft.x + 2, topLeft.y + 2), 0xFF0000u);
  EXPECT_EQ(host::headless::Pixel(topLeft.x + 15, topLeft.y + 2), 0x00FF00u);
  EXPECT_EQ(host::headless::Pixel(topLeft.x + 15, topLeft.y + 17), 0x00FF00u);

  gCommands.clear();
  host::headless::Click(topLeft.x + 5, topLeft.y + 5);
  host::headless::RunUntilIdle();
  ASSERT_EQ(gCommands.size(), 1u);
  // The low word of wParam is the control id and the high word the notification code, so exactly 5
  // means item 5 with code 0.
  EXPECT_EQ(gCommands[0], 5u);
  DestroyWindow(parent);
}

// A picture item plays its metafile through the picture record filter: a clip region the
// metafile selects is left out, and its frame is drawn whole.
TEST_F(WindowProcsTest, PictureItemsLeaveTheMetafilesClipRegionOut) {
  HWND parent = CreateWindowExA(0, "CommandLog", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, gFrameWindow,
                                nullptr, nullptr, nullptr);
  // The class exists only if an earlier test in this process registered it. When this test runs
  // alone the first creation fails, so the class is registered and the window made again.
  if (!parent) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CommandLog;
    wc.lpszClassName = "CommandLog";
    ASSERT_NE(RegisterClassA(&wc), 0);
    parent = CreateWindowExA(0, "CommandLog", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, gFrameWindow, nullptr,
                             nullptr, nullptr);
  }
  HWND item = CreateWindowExA(0, kDrawPictureClass, " 203", WS_CHILD | WS_VISIBLE, 20, 20, 30, 20, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(6)), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  host::headless::RunUntilIdle();
  POINT topLeft{0, 0};
  ClientToScreen(item, &topLeft);
  // The frame's top edge, left of the clip region and far right of it.
  EXPECT_EQ(host::headless::Pixel(topLeft.x + 5, topLeft.y + 1), 0x000000u);
  EXPECT_EQ(host::headless::Pixel(topLeft.x + 25, topLeft.y + 1), 0x000000u);
  DestroyWindow(parent);
}

}  // namespace
}  // namespace toolboxtest

namespace toolboxtest {
namespace {

std::int32_t gQuitAsked = 0;
// Counts how often it is asked and answers 1, which lets the session end.
std::int32_t AllowQuit() {
  ++gQuitAsked;
  return 1;
}

TEST_F(ToolboxTest, TheSystemsShutdownQueryAsksTheQuitCallback) {
  using namespace win32;
  // Without a callback the frame refuses (after telling the user).
  EXPECT_EQ(SendMessageA(gFrameWindow, WM_QUERYENDSESSION, 0, 0), 0);
  gQuitAsked = 0;
  SetQuitCallback(AllowQuit);
  EXPECT_EQ(SendMessageA(gFrameWindow, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(gQuitAsked, 1);
  // Taken away so that no later test asks it. The Close that follows also runs without a callback
  // and must arrive as an event, for the application to act on.
  SetQuitCallback(nullptr);
  // The frame's system-menu Close takes the quit road too.
  SendMessageA(gFrameWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.platformMessage.message, kMsgQuit);
}

}  // namespace
}  // namespace toolboxtest
