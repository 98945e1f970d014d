// Window ports on the headless screen: local and global coordinates, clipping a window,
// the visible area while updating, drawing that reaches the screen, and the cursor.
#include <gtest/gtest.h>

#include "platform/win32/user.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/fonts.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"

using namespace toolboxtest;

namespace {

using WindowPorts = ToolboxTest;

// The screen pixel under a local point of the current port.
std::uint32_t ScreenPixelAt(int h, int v) {
  // Reading the finished screen instead of the port's context keeps the port's clip from affecting
  // what is read back.
  Point p{h, v};
  LocalToGlobal(&p);
  // Global coordinates count from the toolbox's own origin, so gGlobalOrigin must be added to
  // reach the headless screen's pixel.
  return host::headless::Pixel(p.h + gGlobalOrigin.x, p.v + gGlobalOrigin.y);
}

}  // namespace

TEST_F(WindowPorts, LocalPointsOfAMovedOriginMapToTheClientArea) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  SetPort(w);
  SetOrigin(100, 50);
  Point p{100, 50};
  // SetOrigin made local (100, 50) the client area's top left corner, which lies at global (100,
  // 120): 100 - 100 + 100 across and 50 - 50 + 120 down.
  LocalToGlobal(&p);
  EXPECT_EQ(p.h, 100);
  EXPECT_EQ(p.v, 120);
  GlobalToLocal(&p);
  EXPECT_EQ(p.h, 100);
  EXPECT_EQ(p.v, 50);
  // The desktop port's local coordinates are global ones.
  DesktopPort desktop{};
  OpenPort(&desktop);
  ASSERT_NE(desktop.window, nullptr);
  Point q{37, 41};
  LocalToGlobal(&q);
  EXPECT_EQ(q.h, 37);
  EXPECT_EQ(q.v, 41);
  ClosePort(&desktop);
  SetPort(w);
  EXPECT_EQ(CurrentPort(), w);
}

TEST_F(WindowPorts, DrawingReachesTheScreenInsideTheClip) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  SetPort(w);
  PenNormal();
  Rect all = R(0, 0, 200, 100);
  // After PenNormal the fill is white, so this lays a known ground for the clipped black paint
  // that follows.
  PaintRect(&all);
  Rect clip = R(10, 10, 20, 20);
  ClipRect(&clip);
  ForeColor(blackColor);
  PaintRect(&all);
  EXPECT_EQ(ScreenPixelAt(10, 10), 0x000000u);
  EXPECT_EQ(ScreenPixelAt(19, 19), 0x000000u);
  // Right and bottom edges are exclusive: a clip from 10 to 20 lets column 19 through and stops
  // column 20.
  EXPECT_EQ(ScreenPixelAt(20, 19), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixelAt(9, 10), 0xFFFFFFu);
}

TEST_F(WindowPorts, HiddenWindowsAnswerTheLastClipRectangle) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  SetPort(w);
  Rect clip = R(4, 5, 60, 70);
  ClipRect(&clip);
  HideWindow(w);
  // Moving the origin by 2 renames the clip's pixels without moving them, so left 4 reads as 6 and
  // right 60 as 62, while top stays 5.
  SetOrigin(2, 0);
  RgnHandle r = NewRgn();
  GetClip(r);
  Rect box = GetRegionBounds(r);
  // Either the clip box or, when the platform reports none, the rectangle kept.
  EXPECT_EQ(box.left, 6);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 62);
  win32::DeleteObject(r);
}

TEST_F(WindowPorts, TheVisibleAreaIsThePaintRectangleWhileUpdating) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  Drain();
  Rect port = GetRegionBounds(GetPortVisRgn(w));
  EXPECT_EQ(port.right, 200);
  EXPECT_EQ(port.bottom, 100);
  win32::RECT part{10, 10, 30, 20};
  // Only this part is invalidated, so the paint rectangle is smaller than the 200 x 100 client
  // area and the two answers can be told apart.
  win32::InvalidateRect(w, &part, win32::FALSE);
  BeginUpdate(w);
  Rect vis = GetRegionBounds(GetPortVisRgn(w));
  EXPECT_EQ(vis.left, 10);
  EXPECT_EQ(vis.right, 30);
  EndUpdate(w);
  EXPECT_EQ(GetPortPixMap(w), nullptr);
}

TEST_F(WindowPorts, WindowsWithoutAPortRecordAreNotPorts) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  // This child gets no window data, so SetPort has to leave w current instead of switching to it.
  WindowPtr bare = win32::CreateWindowExA(0, "GenericWindow", "x", win32::WS_CHILD, 0, 0, 10, 10, w, nullptr,
                                          win32::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(bare, nullptr);
  SetPort(w);
  SetPort(bare);
  EXPECT_EQ(CurrentPort(), w);
  // A control's smaller record is not a port's either.
  ASSERT_EQ(AttachWindowData(bare, 0, 0, kKindPushButton), 1);
  SetPort(bare);
  EXPECT_EQ(CurrentPort(), w);
}

TEST_F(WindowPorts, CursorVisibilityDoesNotNest) {
  SetCursorVisible(0);
  SetCursorVisible(0);
  SetCursorVisible(1);
  // ShowCursor answers its counter after the change. Reaching -1 means the counter was back at 0,
  // so the two hides had lowered it once; nested hides would give -2 here.
  EXPECT_EQ(win32::ShowCursor(win32::FALSE), -1);
  EXPECT_EQ(win32::ShowCursor(win32::TRUE), 0);
  SetCursorVisible(0);
  EXPECT_EQ(win32::ShowCursor(win32::TRUE), 0);
  SetCursorVisible(1);
  win32::HCURSOR arrow = gArrowCursor;
  ASSERT_NE(arrow, nullptr);
  ::SetCursor(arrow);
  // The toolbox's SetCursor also records the cursor in the frame window's data, which stays locked
  // only while it is read.
  WindowData* d = LockWindowData(gFrameWindow);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->cursor, arrow);
  UnlockWindowData(gFrameWindow);
  ::SetCursor(nullptr);
}

TEST_F(WindowPorts, DefaultFontSizeFollowsTheKindOfPort) {
  WindowPtr w = Document(8, R(100, 120, 300, 220));
  SetPort(w);
  EXPECT_EQ(GetDefFontSize(), 10);
  WindowData* d = LockWindowData(w);
  // The dialog flag alone turns the default size from 10 to 9; the window itself is the same.
  d->flags |= kWindowDataDialog;
  UnlockWindowData(w);
  EXPECT_EQ(GetDefFontSize(), 9);
  // The frame window's font never changes through the text routines.
  SetPort(gFrameWindow);
  win32::LOGFONTA before{}, after{};
  win32::GetObjectA(win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_FONT), sizeof before, &before);
  TextSize(30);
  win32::GetObjectA(win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_FONT), sizeof after, &after);
  EXPECT_EQ(before.lfHeight, after.lfHeight);
}
