/*
 * Checks the window routines of the toolbox layer on a headless screen, comparing their answers
 * with the Win32 state underneath. Each test starts from the fixture's fresh frame and quiet queue
 * and makes its documents as children of gFrameWindow. Window bounds are global coordinates,
 * counted from the frame's client origin, while hit tests and mouse input take screen coordinates.
 * The frame, the current port and gLastHitCode are shared state that the routines read and change.
 * Tests that wait for a certain event drain the queue after making their window, so that events of
 * its creation are not taken for the one under test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/memory.h"
#include "platform/win32/rect.h"
#include "platform/win32/user.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

namespace toolboxtest {
namespace {

using namespace win32;

// Takes toolbox Rects and win32 RECTs alike. The comparison is exact on all four edges, so two
// empty rectangles at different places count as different.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The content region is answered in global coordinates, so a document made with given bounds gives
// the same four numbers back, without its caption and borders.
Rect ContentBox(WindowPtr w) {
  Rect box;
  GetRgnBox(GetWindowContentRgn(w), &box);
  return box;
}

TEST_F(ToolboxTest, InitToolboxMakesTheFrame) {
  ASSERT_NE(gFrameWindow, nullptr);
  char name[64] = {};
  GetClassNameA(gFrameWindow, name, sizeof name);
  EXPECT_STREQ(name, kFrameClass);
  char title[64] = {};
  GetWindowTextA(gFrameWindow, title, sizeof title);
  EXPECT_STREQ(title, kFrameClass);
  EXPECT_TRUE(IsWindowVisible(gFrameWindow));
  EXPECT_EQ(GetWRefCon(gFrameWindow), kFrameRefCon);
  EXPECT_EQ(GetWindowKind(gFrameWindow), kKindFrame);
  EXPECT_EQ(qd.thePort, gFrameWindow);
  EXPECT_EQ(gCurrentPortDC, GetWindowDataDC(gFrameWindow));
  EXPECT_NE(gCurrentPortDC, nullptr);
  ASSERT_NE(gScreenPort, nullptr);
  EXPECT_EQ(GetWindowKind(gScreenPort), kKindScreenPort);
  // The search goes by window class: the fixture's own frame is found under its class and answers
  // 1, and a class with no window answers 0.
  EXPECT_EQ(BringRunningInstanceForward(kFrameClass), 1);
  EXPECT_EQ(BringRunningInstanceForward("NoSuchFrame"), 0);

  // Global (0, 0) is the frame's client origin (it has no menu bar yet).
  POINT origin{0, 0};
  ClientToScreen(gFrameWindow, &origin);
  EXPECT_EQ(gGlobalOrigin.x, origin.x);
  EXPECT_EQ(gGlobalOrigin.y, origin.y);
  RECT client;
  GetClientRect(gFrameWindow, &client);
  // The toolbox's screen is the frame's client area, not the whole 800 x 600 display, so its right
  // and bottom edges equal the client width and height.
  EXPECT_EQ(qd.screenBits.bounds.right, client.right);
  EXPECT_EQ(qd.screenBits.bounds.bottom, client.bottom);
  RECT gray;
  GetRgnBox(GetGrayRgn(), &gray);
  EXPECT_TRUE(SameRect(gray, RECT{0, 0, client.right, client.bottom}));
}

TEST_F(ToolboxTest, DocumentWindowsByProcID) {
  WindowPtr plain = Document(0, R(40, 50, 340, 250), 0, 11);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetParent(plain), gFrameWindow);
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_EQ(GetWRefCon(plain), 11);
  // The kind answered for a document is the procID it was made with: 0 here and 8 for the zoomable
  // window below.
  EXPECT_EQ(GetWindowKind(plain), 0);
  auto style = static_cast<DWORD>(GetWindowLongA(plain, GWL_STYLE));
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for nonzero would pass with
  // a border alone, so the masked value is compared with the whole constant.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_SYSMENU);  // goAway 0
  // The scroll bars are hidden: the content is the whole bounds.
  EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_TRUE(SameRect(ContentBox(plain), R(40, 50, 340, 250)));
  // The port rectangle is local to the window and starts at (0, 0): 340 - 40 gives the width 300
  // and 250 - 50 the height 200.
  Rect port;
  GetPortRect(&port, plain);
  EXPECT_TRUE(SameRect(port, R(0, 0, 300, 200)));

  WindowPtr zoomable = Document(8, R(100, 120, 300, 220));
  ASSERT_NE(zoomable, nullptr);
  style = static_cast<DWORD>(GetWindowLongA(zoomable, GWL_STYLE));
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(SameRect(ContentBox(zoomable), R(100, 120, 300, 220)));
  EXPECT_EQ(GetWindowKind(zoomable), 8);

  // In front of all: the newer window is first among the frame's children.
  EXPECT_EQ(GetWindow(gFrameWindow, GW_CHILD), zoomable);
  // GetNextWindow goes from front to back. It answers null after the last document, and null for
  // the frame as well, which is the parent and not one of the documents.
  EXPECT_EQ(GetNextWindow(zoomable), plain);
  EXPECT_EQ(GetNextWindow(plain), nullptr);
  EXPECT_EQ(GetNextWindow(gFrameWindow), nullptr);

  // Titles are Pascal strings: title[0] is the length and the text starts at title + 1. 256 bytes
  // hold the longest possible one, 1 + 255.
  unsigned char title[256];
  GetWTitle(plain, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Doc");
  const unsigned char other[] = "\x05" "Other";
  SetWTitle(plain, other);
  GetWTitle(plain, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Other");
  SetWRefCon(plain, 99);
  EXPECT_EQ(GetWRefCon(plain), 99);

  DisposeWindow(zoomable);
  EXPECT_FALSE(IsWindow(zoomable));
  EXPECT_EQ(GetNewWindow(128, nullptr, kInFront), nullptr);
}

TEST_F(ToolboxTest, MovingAndSizing) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  // The position is that of the content's top left corner, not of the outer frame, and the size
  // stays 200 x 100: 10 + 200 = 210 and 30 + 100 = 130.
  MoveWindow(w, 10, 30, 0);
  EXPECT_TRUE(SameRect(ContentBox(w), R(10, 30, 210, 130)));
  SizeWindow(w, 0, 50, 0);  // a zero size does nothing
  EXPECT_TRUE(SameRect(ContentBox(w), R(10, 30, 210, 130)));
  SizeWindow(w, 150, 60, 0);
  EXPECT_TRUE(SameRect(ContentBox(w), R(10, 30, 160, 90)));
  RECT update;
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));  // nothing left to redraw
  // The last argument asks for a redraw. After the call with 0 no update region is left; with 1
  // the window has something to paint.
  SizeWindow(w, 160, 70, 1);
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));

  HiliteWindow(w, 1);
  // The highlight state is the top bit of the 32-bit value at offset 0 of the window's extra
  // bytes. The cast to unsigned keeps the test free of sign trouble.
  EXPECT_TRUE(static_cast<std::uint32_t>(GetWindowLongA(w, 0)) & 0x80000000u);
  HiliteWindow(w, 0);
  EXPECT_FALSE(static_cast<std::uint32_t>(GetWindowLongA(w, 0)) & 0x80000000u);

  HideWindow(w);
  EXPECT_FALSE(IsWindowVisible(w));
  ShowWindow(w);
  EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(ToolboxTest, FindWindowOverAChildControlAnswersItsWindow) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  // The button covers global x 110 to 150 and y 130 to 150, since its place counts from the
  // document's content at (100, 120). The point (115, 135) asked for below therefore lies on the
  // button.
  HWND button = CreateWindowExA(0, kGenericWindowClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, w, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  // A push button keeps a small record of its own.
  HGLOBAL record = GlobalAlloc(GHND, 12);
  // The first 32 bits of a record hold the kind, which GetWindowKind answers below. GHND gives
  // zeroed, movable memory, so it has to be locked for the write.
  static_cast<std::int32_t*>(GlobalLock(record))[0] = kKindPushButton;
  GlobalUnlock(record);
  SetWindowLongA(button, GWL_USERDATA, reinterpret_cast<LONG_PTR>(record));
  EXPECT_EQ(GetWindowKind(button), kKindPushButton);
  EXPECT_EQ(GetWindowDataDC(button), nullptr);

  WindowPtr found = nullptr;
  EXPECT_EQ(FindWindow(Point{100 + 15, 120 + 15}, &found), inContent);
  EXPECT_EQ(found, w);
  // The button lives on until TearDown, so its link to the record is cleared before the memory is
  // freed; otherwise the window would keep a dangling handle.
  SetWindowLongA(button, GWL_USERDATA, 0);
  GlobalFree(record);
}

// The edges are bits: 1 right, 2 bottom, 4 left, 8 top. Corners add two of them: HTTOPLEFT (13)
// gives 8 + 4 = 12 and HTBOTTOMRIGHT (17) gives 2 + 1 = 3. HTGROWBOX (4) answers inGrow but names
// no edge.
TEST_F(ToolboxTest, GrowEdgesAndParts) {
  struct Case {
    std::int32_t hit, edges;
    std::int16_t part;
  } cases[] = {{1, 0, inContent},  {2, 0, inDrag},     {3, 0, inSystemMenu}, {4, 0, inGrow},
               {5, 0, inMenuBar},  {8, 0, inZoomIn},   {9, 0, inZoomOut},    {10, 4, inGrow},
               {11, 1, inGrow},    {12, 8, inGrow},    {13, 12, inGrow},     {14, 9, inGrow},
               {15, 2, inGrow},    {16, 6, inGrow},    {17, 3, inGrow},      {20, 0, inGoAway},
               {1024, 0, inGoAway}, {18, 0, inContent}};
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  for (const Case& c : cases) {
    // The hit code is set by hand in place of a mouse event. Point (0, 0) lies outside the
    // document, so the part must follow from the code and not from the point, and `in` must still
    // name w afterwards.
    gLastHitCode = c.hit;
    EXPECT_EQ(GetGrowEdges(), c.edges) << c.hit;
    WindowPtr in = w;
    EXPECT_EQ(FindWindow(Point{0, 0}, &in), c.part) << c.hit;
    EXPECT_EQ(in, w);
  }
}

TEST_F(ToolboxTest, RecordsOfForeignWindows) {
  WNDCLASSA wc{};
  // With DefWindowProcA as its procedure this window never gets a toolbox record. The routines
  // must then answer their "none" values: kNoRefCon, kind -1 and a null record.
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Foreign";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND foreign = CreateWindowExA(0, "Foreign", "", WS_CHILD, 0, 0, 10, 10, gFrameWindow, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWRefCon(foreign), kNoRefCon);
  EXPECT_EQ(GetWindowKind(foreign), -1);
  EXPECT_EQ(LockWindowData(foreign), nullptr);
  // With no record there is nowhere to keep the value, so the call drops it and the next read
  // still answers kNoRefCon.
  SetWRefCon(foreign, 5);
  EXPECT_EQ(GetWRefCon(foreign), kNoRefCon);
  DestroyWindow(foreign);
}

TEST_F(ToolboxTest, UpdatesBetweenBeginAndEndUpdate) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  RECT part{10, 10, 30, 20};
  InvalidateRect(w, &part, FALSE);
  Rect box;
  GetWindowUpdateBox(w, &box);
  EXPECT_TRUE(SameRect(box, part));
  // BeginUpdate moves the pending area into the window's record: `updating` becomes 1 and
  // paintRect holds the box (10, 10, 30, 20).
  BeginUpdate(w);
  WindowData* d = LockWindowData(w);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->updating, 1);
  EXPECT_TRUE(SameRect(d->paintRect, part));
  // Each successful LockWindowData needs its UnlockWindowData, and `d` must not be used after it.
  UnlockWindowData(w);
  // While updating, the saved region is the one answered.
  GetWindowUpdateBox(w, &box);
  EXPECT_TRUE(SameRect(box, part));
  EndUpdate(w);
  RECT update;
  // Nothing was drawn in between: the BeginUpdate and EndUpdate pair alone is enough to clear the
  // update region.
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));

  // InvalRect works in the current port's local coordinates.
  SetPort(w);
  Rect local{5, 6, 15, 16};
  InvalRect(&local);
  GetWindowUpdateBox(w, &box);
  EXPECT_TRUE(SameRect(box, local));
  // ValidRect undoes InvalRect for the same local rectangle, so the update region is empty again.
  ValidRect(&local);
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
}

TEST_F(ToolboxTest, DisposingTheCurrentPortMakesAnotherCurrent) {
  WindowPtr back = Document(8, R(10, 20, 110, 120));
  WindowPtr front = Document(8, R(100, 120, 300, 220));
  SetPort(front);
  // The current port must not go on naming a destroyed window. With `front` gone the remaining
  // document takes over, and once `back` is gone too, the frame does.
  DisposeWindow(front);
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(port, back);
  DisposeWindow(back);
  GetPort(&port);
  EXPECT_EQ(port, gFrameWindow);
}

TEST_F(ToolboxTest, SystemCommandsOfDocumentWindows) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  RECT before;
  GetWindowRect(w, &before);
  // Size comes only from GrowWindow.
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_SIZE, 0), 1);
  // Close becomes a click in the close box.
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  // The event looks like a mouse press to the application, but its copied message tells that it
  // was made from a command and not by the mouse.
  EXPECT_EQ(e.platformMessage.message, kMsgSyntheticClick);
  EXPECT_EQ(EventWindow(e), w);
  WindowPtr found = nullptr;
  EXPECT_EQ(FindWindow(e.where, &found), inGoAway);
  // The command neither destroyed nor moved the window: closing is left to the application that
  // takes the click.
  EXPECT_TRUE(IsWindow(w));
  RECT after;
  GetWindowRect(w, &after);
  EXPECT_TRUE(SameRect(before, after));
}

TEST_F(ToolboxTest, MaximiseBoxClickReachesTheApplicationAndZoomWindowMaximises) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  POINT box;
  ASSERT_TRUE(FindHit(w, HTMAXBUTTON, &box));
  RECT before;
  GetWindowRect(w, &before);
  host::headless::Click(box.x, box.y);
  EventRecord e;
  bool seen = false;
  // The click can bring other events along, so up to ten are taken until the synthetic click
  // comes.
  for (int i = 0; i < 10 && !seen; ++i) {
    ASSERT_TRUE(NextEvent(&e));
    seen = e.what == mouseDown && e.platformMessage.message == kMsgSyntheticClick;
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(EventWindow(e), w);
  EXPECT_EQ(e.primaryFlag & 1, 1);
  WindowPtr found = nullptr;
  EXPECT_EQ(FindWindow(e.where, &found), inZoomOut);
  EXPECT_EQ(found, w);
  // The window stays as it was until the application zooms it.
  RECT now;
  GetWindowRect(w, &now);
  EXPECT_TRUE(SameRect(before, now));
  EXPECT_FALSE(IsZoomed(w));

  // inZoomOut is the direction that maximises and inZoomIn the one that restores, here to exactly
  // the rectangle the window had before.
  ZoomWindow(w, inZoomOut, 1);
  EXPECT_TRUE(IsZoomed(w));
  GetWindowRect(w, &now);
  EXPECT_GT(now.right - now.left, before.right - before.left);
  ZoomWindow(w, inZoomIn, 1);
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &now);
  EXPECT_TRUE(SameRect(before, now));
}

TEST_F(ToolboxTest, StandardStateLimitsTheMaximisedWindow) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  // The standard state is the content box in global coordinates that the maximised window takes
  // instead of filling the frame. It has to be set before ZoomWindow.
  SetWindowStandardState(w, 20, 30, 220, 130);
  ZoomWindow(w, inZoomOut, 0);
  EXPECT_TRUE(SameRect(ContentBox(w), R(20, 30, 220, 130)));
}

TEST_F(ToolboxTest, GrowWindowRunsTheSystemSizingWithinTheLimits) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  POINT corner{0, 0};
  bool found = false;
  RECT outer;
  GetWindowRect(w, &outer);
  // The right and bottom of a window rectangle are exclusive, so the last pixel is at right - 1,
  // bottom - 1. The search steps inward along the diagonal, up to eight pixels, until the hit test
  // answers the corner.
  for (int d = 0; d < 8 && !found; ++d) {
    POINT p{outer.right - 1 - d, outer.bottom - 1 - d};
    LPARAM at = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    if (SendMessageA(w, WM_NCHITTEST, 0, at) == HTBOTTOMRIGHT) {
      corner = p;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  host::headless::MoveMouse(corner.x, corner.y);
  host::headless::PressButton();
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  ASSERT_EQ(e.what, mouseDown);
  WindowPtr in = nullptr;
  ASSERT_EQ(FindWindow(e.where, &in), inGrow);
  EXPECT_EQ(in, w);
  // The move and the release are queued before GrowWindow, which follows the mouse itself until
  // the button goes up; the test has no turn to send input while it runs.
  host::headless::MoveMouse(corner.x + 500, corner.y + 20);
  host::headless::ReleaseButton();
  Rect limits{50, 40, 260, 400};
  // The limits give the smallest width and height in left and top, the largest in right and
  // bottom. The drag asks for 200 + 500 = 700 by 100 + 20 = 120, so the width is held at 260. The
  // answer packs the width in the low 16 bits and the height in the high ones.
  std::int32_t size = GrowWindow(w, e.where, &limits);
  EXPECT_EQ(size & 0xFFFF, 260);  // held at the maximum width
  EXPECT_EQ(size >> 16, 120);
  // The window already has the new size when GrowWindow returns; no SizeWindow call was needed.
  Rect box = ContentBox(w);
  EXPECT_EQ(box.right - box.left, 260);
}

TEST_F(ToolboxTest, ShutdownDestroysTheLayersWindows) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  // Kept aside because ShutdownToolbox sets gFrameWindow to null, and IsWindow needs the old
  // handle.
  WindowPtr frame = gFrameWindow;
  ShutdownToolbox();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(gFrameWindow, nullptr);
  EXPECT_EQ(CountWorkingDirEntries(), 0) << "the folder table goes with the layer";
  InitToolbox(kFrameClass);  // for TearDown
  EXPECT_NE(gFrameWindow, nullptr);
}

}  // namespace
}  // namespace toolboxtest
