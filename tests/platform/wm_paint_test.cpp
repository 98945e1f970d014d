// Update regions, WM_PAINT and what window changes uncover.
#include "tests/platform/wm_support.h"

namespace wmtest {
namespace {

using Paint = WindowManagerTest;

// Checks which parts of which windows get repainted after they are created, invalidated, hidden,
// reordered, resized or scrolled. A test lets the first paints finish, makes one change, runs the
// queue until idle and compares the rectangles recorded for each window, which are in that
// window's client coordinates. gLog holds the messages and gPaints the painted rectangles; a test
// with several stages clears whichever it counts from. Tests that need pixels, region handles or
// device contexts skip that part when GdiDraws says there is no drawing.
bool Covers(const std::vector<Painted>& paints, POINT p) {
  for (const Painted& x : paints)
    if (p.x >= x.rect.left && p.x < x.rect.right && p.y >= x.rect.top && p.y < x.rect.bottom) return true;
  return false;
}

TEST_F(Paint, NewWindowsPaintOnceParentsBeforeChildren) {
  HWND frame = CreateWindowExA(0, kClass, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
  HWND child = Child(frame, 10, 10, 100, 100);
  host::headless::RunUntilIdle();
  ASSERT_EQ(PaintsOf(frame).size(), 1u);
  ASSERT_EQ(PaintsOf(child).size(), 1u);
  EXPECT_LT(IndexOf(frame, WM_PAINT), IndexOf(child, WM_PAINT));
  EXPECT_GE(IndexOf(frame, WM_NCPAINT), 0);
  EXPECT_LT(IndexOf(frame, WM_NCPAINT), IndexOf(frame, WM_ERASEBKGND));
  // BeginPaint sends the erase from inside WM_PAINT, so it may be logged after it; the slack lets
  // it come up to two entries later.
  EXPECT_LT(IndexOf(frame, WM_ERASEBKGND), IndexOf(frame, WM_PAINT) + 3);
  RECT client;
  GetClientRect(child, &client);
  EXPECT_TRUE(Same(PaintsOf(child)[0].rect, client));
  gLog.clear();
  host::headless::RunUntilIdle();
  // Painting must leave nothing invalid behind, or the windows would go on painting for ever.
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Paint, InvalidationReachesChildrenUnlessTheParentClipsThem) {
  for (bool clip : {false, true}) {
    SCOPED_TRACE(clip ? "clip children" : "no clip");
    HWND frame = CreateWindowExA(0, kClass, "F", WS_OVERLAPPEDWINDOW | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), 0, 0,
                                 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND child = Child(frame, 100, 100, 100, 100, WS_CHILD | WS_VISIBLE);
    Settle();
    // In the frame's client coordinates. The child has no border and sits at 100, 100, so the same
    // area is 50 to 60 in its own coordinates.
    RECT r{150, 150, 160, 160};
    InvalidateRect(frame, &r, FALSE);
    host::headless::RunUntilIdle();
    // The frame gets its WM_PAINT in both rounds, even though the child covers the whole
    // rectangle.
    EXPECT_EQ(PaintsOf(frame).size(), 1u);
    if (clip) {
      EXPECT_TRUE(PaintsOf(child).empty());
    } else {
      ASSERT_EQ(PaintsOf(child).size(), 1u);
      EXPECT_TRUE(Same(PaintsOf(child)[0].rect, R(50, 50, 60, 60))) << Str(PaintsOf(child)[0].rect);
    }
    DestroyWindow(frame);
    Settle();
  }
}

TEST_F(Paint, ValidationAndUpdateCalls) {
  HWND frame = Frame();
  HWND c = Child(frame, 10, 10, 200, 200, WS_CHILD | WS_VISIBLE);
  Settle();
  RECT all{0, 0, 100, 100};
  InvalidateRect(c, &all, FALSE);
  RECT part{0, 0, 100, 50};
  // Takes the top half out of the pending square, so only rows 50 to 100 are left to paint.
  ValidateRect(c, &part);
  RECT pending;
  ASSERT_TRUE(GetUpdateRect(c, &pending, FALSE));
  EXPECT_TRUE(Same(pending, R(0, 50, 100, 100)));
  // UpdateWindow paints at once, without the queue.
  UpdateWindow(c);
  ASSERT_EQ(PaintsOf(c).size(), 1u);
  EXPECT_TRUE(Same(PaintsOf(c)[0].rect, R(0, 50, 100, 100)));
  EXPECT_FALSE(GetUpdateRect(c, &pending, FALSE));
  // With nothing pending the call still succeeds but sends no WM_PAINT, so the count stays at 1.
  EXPECT_TRUE(UpdateWindow(c));
  EXPECT_EQ(PaintsOf(c).size(), 1u);

  // A procedure that only validates gets no second WM_PAINT.
  gLog.clear();
  gAnswer = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == c && m == WM_PAINT) {
      ValidateRect(h, nullptr);
      return 0;
    }
    return std::nullopt;
  };
  InvalidateRect(c, nullptr, TRUE);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(c, WM_PAINT).size(), 1u);
  // The invalidation asked for an erase, but that is sent by BeginPaint, which this procedure
  // never calls.
  EXPECT_TRUE(Of(c, WM_ERASEBKGND).empty());
  gAnswer = nullptr;

  // RedrawWindow: internal paint without an update region, and painting at once.
  gLog.clear();
  RedrawWindow(c, nullptr, nullptr, RDW_INTERNALPAINT);
  // An internal paint is a request of its own: WM_PAINT comes although the update region is empty.
  EXPECT_FALSE(GetUpdateRect(c, &pending, FALSE));
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(c, WM_PAINT).size(), 1u);
  gLog.clear();
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // No queue run comes before these checks: RDW_UPDATENOW must have painted the frame and its
  // child before the call returned.
  EXPECT_EQ(Of(frame, WM_NCPAINT).size(), 1u);
  EXPECT_EQ(Of(frame, WM_PAINT).size(), 1u);
  EXPECT_EQ(Of(c, WM_PAINT).size(), 1u);
  EXPECT_LT(IndexOf(frame, WM_PAINT), IndexOf(c, WM_PAINT));
  gLog.clear();
  host::headless::RunUntilIdle();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Paint, FrameOnlyInvalidationPaintsTheFrameWithoutWmPaint) {
  HWND frame = Frame();
  HWND c = Child(frame, 10, 10, 200, 200);
  Settle();
  RECT caption{-2, -10, 50, -2};  // above the client area
  RedrawWindow(c, &caption, nullptr, RDW_INVALIDATE | RDW_FRAME);
  host::headless::RunUntilIdle();
  EXPECT_EQ(Of(c, WM_NCPAINT).size(), 1u);
  // The update area touches only the frame, so the client area has nothing to paint.
  EXPECT_TRUE(Of(c, WM_PAINT).empty());
}

TEST_F(Paint, HidingShowingAndLoweringUncoverTheRightAreas) {
  HWND frame = Frame();
  HWND a = Child(frame, 10, 10, 200, 200, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND b = Child(frame, 100, 100, 200, 200, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  Settle();
  ShowWindow(b, SW_HIDE);
  // b was created last and lies above a. In the frame a covers 10 to 210 and b 100 to 300, so they
  // share 100 to 210, which is 90 to 200 in a. The point 250, 250 lies in b alone and falls to the
  // frame.
  host::headless::RunUntilIdle();
  // b's old place is painted by the frame and by a where a lay under b.
  EXPECT_TRUE(Covers(PaintsOf(frame), P(250, 250)));
  ASSERT_EQ(PaintsOf(a).size(), 1u);
  EXPECT_TRUE(Same(PaintsOf(a)[0].rect, R(90, 90, 200, 200))) << Str(PaintsOf(a)[0].rect);
  EXPECT_TRUE(PaintsOf(b).empty());

  gLog.clear();
  gPaints.clear();
  ShowWindow(b, SW_SHOW);
  host::headless::RunUntilIdle();

  ASSERT_EQ(PaintsOf(b).size(), 1u);
  // Showing b covers the others and uncovers nothing, so only b paints.
  EXPECT_TRUE(PaintsOf(a).empty());
  EXPECT_TRUE(PaintsOf(frame).empty());

  // Lowering b under a shows the part of a that b hid.
  gLog.clear();
  gPaints.clear();
  // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the stacking order changes.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  host::headless::RunUntilIdle();
  ASSERT_EQ(PaintsOf(a).size(), 1u);
  EXPECT_TRUE(Same(PaintsOf(a)[0].rect, R(90, 90, 200, 200)));
  EXPECT_TRUE(PaintsOf(b).empty());
  EXPECT_TRUE(PaintsOf(frame).empty());
}

TEST_F(Paint, ResizingRepaintsByTheClassRedrawStyles) {
  WNDCLASSA wc{};
  // These styles make any change of width or height invalidate the whole client area, not just the
  // part that was added.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = "Redraw";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND frame = Frame();
  HWND plain = Child(frame, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE);
  HWND redraw = CreateWindowExA(0, "Redraw", "", WS_CHILD | WS_VISIBLE, 300, 0, 100, 100, frame, nullptr, nullptr, nullptr);
  Settle();
  MoveWindow(plain, 0, 0, 150, 100, TRUE);
  MoveWindow(redraw, 300, 0, 150, 100, TRUE);
  host::headless::RunUntilIdle();
  // Only the new strip of the plain window; all of the other.
  ASSERT_EQ(PaintsOf(plain).size(), 1u);
  EXPECT_TRUE(Same(PaintsOf(plain)[0].rect, R(100, 0, 150, 100))) << Str(PaintsOf(plain)[0].rect);
  ASSERT_EQ(PaintsOf(redraw).size(), 1u);
  EXPECT_TRUE(Same(PaintsOf(redraw)[0].rect, R(0, 0, 150, 100)));
  auto sizes = Of(redraw, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lParam), 150);
  // Shrinking uncovers the parent; the window itself keeps its pixels.
  gLog.clear();
  gPaints.clear();
  MoveWindow(plain, 0, 0, 50, 50, TRUE);
  host::headless::RunUntilIdle();
  EXPECT_TRUE(PaintsOf(plain).empty());
  // The point was inside the old 150 x 100 window and lies outside the new 50 x 50 one.
  EXPECT_TRUE(Covers(PaintsOf(frame), P(100, 50)));
}

TEST_F(Paint, ScrollingMovesPendingUpdatesAndReportsTheUncoveredStrip) {
  HWND frame = Frame();
  HWND c = Child(frame, 10, 10, 200, 100, WS_CHILD | WS_VISIBLE);
  Settle();
  RECT pendingArea{10, 40, 20, 50};
  InvalidateRect(c, &pendingArea, FALSE);
  RECT uncovered;
  // With no flags the uncovered strip is only reported, not invalidated. Moving up by 30 empties
  // rows 70 to 100 and takes the pending area from rows 40 to 50 up to 10 to 20.
  int kind = ScrollWindowEx(c, 0, -30, nullptr, nullptr, nullptr, &uncovered, 0);
  EXPECT_EQ(kind, SIMPLEREGION);
  EXPECT_TRUE(Same(uncovered, R(0, 70, 200, 100))) << Str(uncovered);
  RECT pending;
  ASSERT_TRUE(GetUpdateRect(c, &pending, FALSE));
  EXPECT_TRUE(Same(pending, R(10, 10, 20, 20))) << Str(pending);  // moved with the contents
  // ScrollWindow also invalidates what it uncovers.
  ScrollWindow(c, 40, 0, nullptr, nullptr);
  ASSERT_TRUE(GetUpdateRect(c, &pending, FALSE));
  // The pending square moves to 50 to 60 across, and the uncovered strip adds 0 to 40 over the
  // full height. The rectangle around both is 0, 0, 60, 100.
  EXPECT_TRUE(Same(pending, R(0, 0, 60, 100))) << Str(pending);
  if (!GdiDraws()) return;
  // Finishes the pending paints first, so that none is left to draw over the red mark.
  host::headless::RunUntilIdle();
  MarkRed(c, RECT{100, 50, 110, 60});
  ScrollWindowEx(c, -50, -20, nullptr, nullptr, nullptr, nullptr, 0);
  // The middle of the mark, 105, 55, moves by -50, -20 to 55, 35. Its old place is filled with
  // what was at 155, 75.
  POINT moved{55, 35}, old{105, 55};
  ClientToScreen(c, &moved);
  ClientToScreen(c, &old);
  EXPECT_EQ(host::headless::Pixel(moved.x, moved.y), 0xFF0000u);
  EXPECT_NE(host::headless::Pixel(old.x, old.y), 0xFF0000u);
}

TEST_F(Paint, UpdateRegionsAsRegionHandles) {
  if (!GdiDraws()) GTEST_SKIP() << "region handles need the GDI";
  HWND frame = Frame();
  HWND c = Child(frame, 10, 10, 200, 200, WS_CHILD | WS_VISIBLE);
  Settle();
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(50, 50, 60, 70);
  CombineRgn(a, a, b, RGN_OR);
  InvalidateRgn(c, a, FALSE);
  // GetUpdateRgn writes into a region that already exists, so an empty one is made to receive the
  // result.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(c, got, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(got, a));
  RECT rects[4];
  EXPECT_EQ(GetRegionRects(got, rects, 4), 2);
  ValidateRgn(c, b);
  // Validating b leaves only the first square, so the region is a single rectangle again.
  EXPECT_EQ(GetUpdateRgn(c, got, FALSE), SIMPLEREGION);
  RECT box;
  GetRgnBox(got, &box);
  EXPECT_TRUE(Same(box, R(0, 0, 10, 10)));
  // ScrollWindowEx hands back what it uncovered as a region too.
  ValidateRect(c, nullptr);
  EXPECT_EQ(ScrollWindowEx(c, 0, 20, nullptr, nullptr, got, nullptr, 0), SIMPLEREGION);
  GetRgnBox(got, &box);
  // Moving the contents down by 20 uncovers the top 20 rows, which replace what the region held
  // before.
  EXPECT_TRUE(Same(box, R(0, 0, 200, 20)));
  // The update calls do not take the regions over, so the test deletes all three.
  for (HRGN r : {a, b, got}) DeleteObject(r);
}

TEST_F(Paint, OwnContextsKeepTheirStateAndCommonOnesAreFresh) {
  if (!GdiDraws()) GTEST_SKIP() << "device contexts need the GDI";
  WNDCLASSA wc{};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = "Own";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND frame = Frame();
  HWND own = CreateWindowExA(0, "Own", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, frame, nullptr, nullptr, nullptr);
  HDC dc = GetDC(own);
  ASSERT_NE(dc, nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  ReleaseDC(own, dc);
  HDC again = GetDC(own);
  // A class with CS_OWNDC gives each window one lasting context: the same handle comes back and
  // the text colour survives the release.
  EXPECT_EQ(again, dc);
  EXPECT_EQ(GetTextColor(again), RGB(1, 2, 3));
  EXPECT_EQ(WindowFromDC(again), own);
  HDC common = GetDC(frame);
  EXPECT_NE(common, dc);
  EXPECT_EQ(WindowFromDC(common), frame);
  EXPECT_EQ(ReleaseDC(frame, common), 1);
}

TEST_F(Paint, ClientDrawingShowsOnTheScreenClippedToTheWindow) {
  if (!GdiDraws()) GTEST_SKIP() << "pixels need the GDI";
  HWND frame = Frame();
  HWND a = Child(frame, 20, 20, 100, 100, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND b = Child(frame, 60, 60, 100, 100, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  host::headless::RunUntilIdle();
  // Asks for all of a in red. b covers a from 40, 40 on in a's coordinates, so 70, 70 must keep
  // b's pixels; WS_CLIPSIBLINGS is what holds a's drawing back there.
  MarkRed(a, RECT{0, 0, 100, 100});
  POINT inA{10, 10}, underB{70, 70};
  ClientToScreen(a, &inA);
  ClientToScreen(a, &underB);
  EXPECT_EQ(host::headless::Pixel(inA.x, inA.y), 0xFF0000u);
  EXPECT_NE(host::headless::Pixel(underB.x, underB.y), 0xFF0000u);
  EXPECT_TRUE(IsWindow(b));
}

}  // namespace
}  // namespace wmtest
