// Shapes, polygons, CopyBits, regions and pictures on 64 x 64 worlds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/toolbox/qd_fixture.h"
#include "toolbox/pictures.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"

using namespace qdtest;

namespace {

// These tests draw into small off-screen worlds through the toolbox calls and judge the result by
// reading pixels back with PixelAt and CountIn. Rectangles are half-open, so a right edge of 10
// makes column 9 the last one inside, and many expected counts are simply width times height. The
// port, its colours, clip and origin are shared state that stays set between calls, so the order
// of steps inside a test matters. OtherWorld supplies a separate source for copies, and Metafile
// assembles picture data in memory. Regions, bitmaps and metafiles that a test creates are
// released by that test.
Rect R(int left, int top, int right, int bottom) { return Rect{left, top, right, bottom}; }

using QuickDrawShapes = WorldTest;
using QuickDrawPolygons = WorldTest;
using QuickDrawRegions = WorldTest;
using QuickDrawPictures = WorldTest;

// A second world, filled by a callback while it is the current port.
class OtherWorld {
 public:
  // The port current at this moment is the one that Draw and the destructor go back to, so
  // construct the object while the destination world is current.
  OtherWorld(int width, int height, int depth = 32) {
    GetGWorld(&saved_, nullptr);
    Rect b = R(0, 0, width, height);
    EXPECT_EQ(NewGWorld(&world_, static_cast<std::int16_t>(depth), &b, nullptr, nullptr, 0), 0);
  }
  // The saved port is set after the disposal, so the test continues in its own world whatever port
  // the disposal leaves current.
  ~OtherWorld() {
    DisposeGWorld(world_);
    SetGWorld(saved_, nullptr);
  }
  // The callback runs with this world as the current port, so Paint and anything using
  // gCurrentPortDC land here. The destination is current again once it returns, and the copy that
  // follows needs no port switch.
  template <class F>
  void Draw(F&& draw) {
    SetGWorld(world_, nullptr);
    draw();
    SetGWorld(saved_, nullptr);
  }
  GWorldPtr get() const { return world_; }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
};

// The foreground colour is not put back afterwards, so later drawing in the same port continues
// with this colour until another ForeColor.
void Paint(int left, int top, int right, int bottom, std::int32_t color) {
  ForeColor(color);
  Rect r = R(left, top, right, bottom);
  PaintRect(&r);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shapes

TEST_F(QuickDrawShapes, OvalFillStaysOnePixelInsideItsOutline) {
  ForeColor(blackColor);
  Rect r = R(0, 0, 10, 10);
  PaintOval(&r);
  // The two strips are the last column and the last row of the 10 x 10 rectangle. They overlap at
  // (9, 9), which does no harm because the sum has to be zero.
  EXPECT_EQ(CountIn(9, 0, 10, 10, kBlack) + CountIn(0, 9, 10, 10, kBlack), 0);
  EXPECT_EQ(PixelAt(4, 4), kBlack);
  Rect all = R(0, 0, 64, 64);
  PenNormal();
  PaintRect(&all);
  FrameOval(&r);
  // Unlike the fill, the frame does reach column 9, the last inside a right edge of 10, while
  // column 10 stays clear.
  EXPECT_GT(CountIn(9, 0, 10, 10, kBlack), 0);
  EXPECT_EQ(CountIn(10, 0, 11, 10, kBlack), 0);
  EXPECT_EQ(PixelAt(5, 5), kWhite);
  PaintRoundRect(&r, 4, 4);
  FrameRoundRect(&r, 4, 4);
  // Column 10 and row 10 lie just outside the rectangle, so neither the round fill nor its frame
  // may touch them.
  EXPECT_EQ(CountIn(10, 0, 11, 11, kBlack) + CountIn(0, 10, 11, 11, kBlack), 0);
}

TEST_F(QuickDrawShapes, ScrollRectMovesPixelsAndAnswersTheUncoveredPart) {
  Paint(0, 0, 20, 5, blackColor);
  RgnHandle update = NewRgn();
  Rect area = R(0, 0, 20, 40);
  // The shift is 0 across and 10 down, so the black rows 0 to 4 land on rows 10 to 14: 20 x 5 =
  // 100 pixels.
  ScrollRect(&area, 0, 10, update);
  EXPECT_EQ(CountIn(0, 10, 20, 15, kBlack), 100);
  // The uncovered part is neither erased nor lost from the answer.
  EXPECT_EQ(CountIn(0, 0, 20, 5, kBlack), 100);
  // Moving the area down by 10 uncovers its rows 0 to 9 over the full width of 20, and the update
  // region has to report exactly that box.
  Rect box = GetRegionBounds(update);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(box.right, 20);
  // Pixels moved out of the rectangle are lost: nothing below row 40 changes.
  Paint(0, 35, 20, 40, blackColor);
  // Rows 35 to 39 would land on rows 45 to 49, outside the area. The null region shows that a
  // caller may decline the uncovered part.
  ScrollRect(&area, 0, 10, nullptr);
  EXPECT_EQ(CountIn(0, 40, 64, 64, kBlack), 0);
  // A region handle is a GDI object here, so the caller of NewRgn can release it with
  // DeleteObject.
  win32::DeleteObject(update);
}

// ---------------------------------------------------------------------------------------------
// Polygons

TEST_F(QuickDrawPolygons, FramePolyClosesTheOutline) {
  // From here until ClosePoly the MoveTo and LineTo hooks add points to this polygon.
  PolyHandle poly = OpenPoly();
  ASSERT_NE(poly, nullptr);
  DrawingHooks.MoveTo(gCurrentPortDC, 0, 0, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, 10, 0);
  DrawingHooks.LineTo(gCurrentPortDC, 10, 10);
  ClosePoly();
  // polySize counts points: the MoveTo and the two LineTo calls give 3, and the closing edge is
  // not stored as a fourth.
  EXPECT_EQ(poly->polySize, 3);
  FramePoly(poly);
  EXPECT_EQ(PixelAt(5, 0), kBlack);
  EXPECT_EQ(PixelAt(10, 5), kBlack);
  EXPECT_EQ(PixelAt(5, 5), kBlack);  // the closing edge back to (0, 0)
  // The point (3, 6) lies below the diagonal, off all three edges and outside the triangle.
  EXPECT_EQ(PixelAt(3, 6), kWhite);
  Rect all = R(0, 0, 64, 64);
  EraseRect(&all);
  ForeColor(blackColor);
  PaintPoly(poly);
  // The triangle is the half above the diagonal, where the column is larger than the row: (8, 2)
  // is inside and (2, 8) is not.
  EXPECT_EQ(PixelAt(8, 2), kBlack);
  EXPECT_EQ(PixelAt(2, 8), kWhite);
  KillPoly(poly);
  // Killing the polygon must also clear the global, which would otherwise keep pointing at
  // released memory.
  EXPECT_EQ(gRecordingPoly, nullptr);
}

TEST_F(QuickDrawPolygons, RecordingKeepsEveryPointAndRefusesPointsBeyondSixteenBits) {
  PolyHandle poly = OpenPoly();
  ASSERT_NE(poly, nullptr);
  // No MoveTo comes first, so the opening LineTo has to store its own point as well: nine calls,
  // nine points.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(DrawingHooks.LineTo(gCurrentPortDC, i, 2 * i));
  EXPECT_EQ(poly->polySize, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(poly->points[i].h, i);
    EXPECT_EQ(poly->points[i].v, 2 * i);
  }
  // A coordinate must fit a signed 16-bit value, -32768 to 32767. The first two calls miss that
  // range by one, at the upper and at the lower end.
  EXPECT_FALSE(DrawingHooks.LineTo(gCurrentPortDC, 32768, 0));
  EXPECT_FALSE(DrawingHooks.MoveTo(gCurrentPortDC, 0, -32769, nullptr));
  EXPECT_FALSE(DrawingHooks.LineTo(gCurrentPortDC, 70000, 5));
  // A refused call adds nothing, so the points stored before it stay as they were and the count
  // remains 9.
  EXPECT_EQ(poly->polySize, 9);
  // Both extreme values are still accepted, and they go into index 9, the next free entry.
  EXPECT_TRUE(DrawingHooks.LineTo(gCurrentPortDC, 32767, -32768));
  EXPECT_EQ(poly->points[9].h, 32767);
  EXPECT_EQ(poly->points[9].v, -32768);
  ClosePoly();
  KillPoly(poly);
}

TEST_F(QuickDrawPolygons, OpeningAnotherPolygonDisposesOfTheOneStillRecorded) {
  PolyHandle first = OpenPoly();
  ClosePoly();
  // ClosePoly ends the recording but leaves gRecordingPoly set, so this call disposes of the first
  // polygon although it is already closed. A caller that wants to keep a polygon must not open
  // another one meanwhile.
  PolyHandle second = OpenPoly();
  ClosePoly();
  ASSERT_NE(second, nullptr);
  // Only the pointer's value is compared; first must not be dereferenced or killed at this point.
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(gRecordingPoly, second);
  KillPoly(second);  // the first is gone already; the leak checker sees either mistake
}

// ---------------------------------------------------------------------------------------------
// CopyBits

TEST_F(QuickDrawShapes, TransparentModeKeepsTheDestinationUnderBackgroundPixels) {
  OtherWorld source(64, 64);
  // Only the left half is painted, so the right half keeps the white of a new world, which counts
  // as background in the copy.
  source.Draw([] { Paint(0, 0, 32, 64, blackColor); });
  Paint(0, 0, 64, 64, redColor);
  Rect all = R(0, 0, 64, 64);
  // The black half replaces the red, while the white half of the source is skipped and leaves the
  // red of the destination visible.
  CopyBits(source.get(), world_, &all, &all, transparent, nullptr);
  EXPECT_EQ(CountIn(0, 0, 32, 64, kBlack), 32 * 64);
  EXPECT_EQ(CountIn(32, 0, 64, 64, kRed), 32 * 64);
}

TEST_F(QuickDrawShapes, CopyModesCombineSourceAndDestination) {
  OtherWorld source(16, 16);
  source.Draw([] { Paint(0, 0, 8, 16, blueColor); });
  // The whole destination is red first, so each of the next copies meets a fresh red patch. The
  // target rectangles start at columns 0, 20 and 40 and are 16 wide, so no copy disturbs another.
  Paint(0, 0, 64, 64, redColor);
  Rect src = R(0, 0, 16, 16);
  Rect dst = R(0, 0, 16, 16);
  CopyBits(source.get(), world_, &src, &dst, srcCopy, nullptr);
  EXPECT_EQ(PixelAt(0, 0), 0x0000D4u);
  EXPECT_EQ(PixelAt(8, 0), kWhite);
  dst = R(20, 0, 36, 16);
  CopyBits(source.get(), world_, &src, &dst, srcOr, nullptr);
  // The modes work on the bits of the colour values themselves: blue OR red keeps the bits of
  // both, and white OR anything stays white.
  EXPECT_EQ(PixelAt(20, 0), (0x0000D4u | kRed));
  EXPECT_EQ(PixelAt(30, 0), kWhite);
  dst = R(40, 0, 56, 16);
  CopyBits(source.get(), world_, &src, &dst, srcXor, nullptr);
  EXPECT_EQ(PixelAt(40, 0), (0x0000D4u ^ kRed));
  // White has all colour bits set, so XOR with it gives the inverse of the red underneath.
  EXPECT_EQ(PixelAt(50, 0), (kWhite ^ kRed));
  // The pixel map of a world stands for the world.
  dst = R(0, 40, 16, 56);
  CopyBits(GetGWorldPixMap(source.get()), GetPortBitMap(world_), &src, &dst, srcCopy, nullptr);
  EXPECT_EQ(PixelAt(0, 40), 0x0000D4u);
}

TEST_F(QuickDrawShapes, ScaledCopiesRepeatWholePixelsAndDitherCopySmooths) {
  OtherWorld source(10, 10);
  // Odd rows start at column 1, so a source pixel is black exactly when x + y is even.
  source.Draw([] {
    for (int y = 0; y < 10; ++y)
      for (int x = (y & 1); x < 10; x += 2) win32::SetPixel(gCurrentPortDC, x, y, win32::RGB(0, 0, 0));
  });
  Rect src = R(0, 0, 10, 10), dst = R(0, 0, 20, 20);
  CopyBits(source.get(), world_, &src, &dst, srcCopy, nullptr);
  // Doubling means that destination pixel (x, y) comes from (x / 2, y / 2): (3, 0) comes from (1,
  // 0), whose sum is odd, so it is white. ASSERT stops at the first wrong pixel instead of
  // reporting up to 400 of them.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(PixelAt(x, y), ((x / 2 + y / 2) & 1) ? kWhite : kBlack) << x << "," << y;
  dst = R(30, 0, 50, 20);
  CopyBits(source.get(), world_, &src, &dst, ditherCopy, nullptr);
  // The exact blended colours are left open. It is enough that some pixel is neither black nor
  // white, which whole-pixel repetition could not produce from this source.
  int neither = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 30; x < 50; ++x) neither += PixelAt(x, y) != kWhite && PixelAt(x, y) != kBlack;
  EXPECT_GT(neither, 0);
}

TEST_F(QuickDrawShapes, AMaskReplacesTheClipForTheCopyAndLeavesTheClipBoxBehind) {
  OtherWorld source(64, 64);
  source.Draw([] { Paint(0, 0, 64, 64, blackColor); });
  // The clip and the mask below do not overlap, so a copy that intersected the two would draw
  // nothing.
  Rect clip = R(0, 0, 5, 5);
  ClipRect(&clip);
  RgnHandle mask = NewRgn();
  Rect m = R(10, 10, 20, 20);
  RectRgn(mask, &m);
  Rect all = R(0, 0, 64, 64);
  CopyBits(source.get(), world_, &all, &all, srcCopy, mask);
  // The mask covers 10 x 10 pixels, and all 100 arrive although they lie outside the clip.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 100);
  EXPECT_EQ(PixelAt(10, 10), kBlack);
  // GetClip writes into an existing region, so this one has to be created first and released at
  // the end.
  RgnHandle after = NewRgn();
  GetClip(after);
  Rect box = GetRegionBounds(after);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 5);
  win32::DeleteObject(mask);
  win32::DeleteObject(after);
}

TEST_F(QuickDrawShapes, CopyBitsConvertsBetweenDepths) {
  OtherWorld deep(8, 8, 16);
  deep.Draw([] { Paint(0, 0, 4, 8, redColor); });
  Rect src = R(0, 0, 8, 8);
  CopyBits(deep.get(), world_, &src, &src, srcCopy, nullptr);
  // Red is checked by bounds because the 16-bit world cannot hold the exact 32-bit colour. The
  // second bound keeps the green byte under 0x10.
  std::uint32_t red = PixelAt(0, 0);
  EXPECT_GT((red >> 16) & 0xFF, 0xD0u);
  EXPECT_LT(red & 0xFFFF, 0x1000u);
  // The largest five-bit value is 31, and 31 shifted left by 3 is 248, or 0xF8, so white comes
  // back slightly darker than it was painted.
  EXPECT_EQ(PixelAt(5, 0), 0xF8F8F8u);  // five bits widen by a shift of 3
}

// Deep worlds on DIB sections, with bounds away from 0 and an origin moved: the copy
// takes the source rectangle's own pixels, one to one and scaled, and the mode applies.
TEST_F(QuickDrawShapes, CopiesFromDeepWorldsTakeTheSourceRectanglesPixels) {
  for (const int depth : {16, 24}) {
    SCOPED_TRACE(depth);
    GWorldPtr deep = nullptr;
    // The map is 25 - (-7) = 32 pixels wide and 37 - 5 = 32 high, which matches the source array.
    const Rect bounds = R(-7, 5, 25, 37);
    ASSERT_EQ(NewGWorld(&deep, static_cast<std::int16_t>(depth), &bounds, nullptr, nullptr, 0), 0);
    std::uint32_t source[32][32];  // by map pixel
    SetGWorld(deep, nullptr);
    SetOrigin(3, -2);  // local (3, -2) is the map's pixel (0, 0)
    // Red and green encode the column and the row in steps of 8, which survive five bits per
    // channel, so a copy shifted by one pixel shows up as a mismatch. The blue term stays within a
    // byte: x + y is at most 62, which gives 7.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        win32::SetPixel(gCurrentPortDC, x + 3, y - 2,
                        win32::RGB(static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y),
                                   static_cast<std::uint8_t>(255 - 4 * (x + y))));
    // The pixels are read back instead of computed, because a 16-bit world stores rounded colours.
    // The copies are then compared with what the map really holds.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) source[y][x] = PixelAt(x + 3, y - 2);
    // The drawing and the reading below belong to the destination, so it has to be the current
    // port again.
    SetGWorld(world_, nullptr);
    Paint(0, 0, 64, 64, whiteColor);
    // Map pixels (4, 9) .. (20, 25).
    Rect src = R(7, 7, 23, 23);
    Rect dst = R(2, 3, 18, 19);
    CopyBits(deep, world_, &src, &dst, srcCopy, nullptr);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) wrong += PixelAt(2 + x, 3 + y) != source[9 + y][4 + x];
    EXPECT_EQ(wrong, 0) << "one to one";
    // One pixel to the left of the target and one row below it must still be white, so the copy
    // does not spill over its edges.
    EXPECT_EQ(PixelAt(1, 3), kWhite);
    EXPECT_EQ(PixelAt(2, 19), kWhite);
    // Twice as large: each pixel repeated.
    dst = R(30, 30, 62, 62);
    CopyBits(deep, world_, &src, &dst, srcCopy, nullptr);
    wrong = 0;
    // Offset (3, 5) in the target comes from source[9 + 2][4 + 1], since both halves round down.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) wrong += PixelAt(30 + x, 30 + y) != source[9 + y / 2][4 + x / 2];
    EXPECT_EQ(wrong, 0) << "scaled";
    // The mode combines with what is there.
    dst = R(2, 3, 18, 19);
    // XOR of a pixel with itself is zero, so copying the same pixels over the first copy turns all
    // 256 black. This needs the first copy intact, which the scaled one, starting at (30, 30),
    // leaves alone.
    CopyBits(deep, world_, &src, &dst, srcXor, nullptr);
    EXPECT_EQ(CountIn(2, 3, 18, 19, kBlack), 16 * 16);
    DisposeGWorld(deep);
  }
}

// ---------------------------------------------------------------------------------------------
// Regions

TEST_F(QuickDrawRegions, RecordedFramesBecomeTheRegionAndDrawNothing) {
  RgnHandle region = NewRgn();
  // While a region is open, the FrameRect hook records its rectangle instead of drawing it.
  OpenRgn();
  Rect a = R(0, 0, 10, 10), b = R(20, 0, 30, 10);
  DrawingHooks.FrameRect(&a);
  DrawingHooks.FrameRect(&b);
  CloseRgn(region);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kWhite), 64 * 64);
  ForeColor(blackColor);
  win32::PaintRgn(gCurrentPortDC, region);
  // Two separate 10 x 10 squares give 200 pixels; the gap between them, tested at (15, 5), belongs
  // to neither.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 200);
  EXPECT_TRUE(win32::PtInRegion(region, 25, 5));
  EXPECT_FALSE(win32::PtInRegion(region, 15, 5));
  win32::DeleteObject(region);
}

TEST_F(QuickDrawRegions, RecordedLinesBecomeOnePolygon) {
  RgnHandle region = NewRgn();
  OpenRgn();
  DrawingHooks.MoveTo(gCurrentPortDC, 0, 0, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, 10, 0);
  DrawingHooks.LineTo(gCurrentPortDC, 10, 10);
  DrawingHooks.LineTo(gCurrentPortDC, 0, 0);
  CloseRgn(region);
  // The last LineTo repeats the starting point, and it is stored like the others, so the count is
  // 4. The polygon remains in gRecordingPoly after CloseRgn.
  EXPECT_EQ(gRecordingPoly->polySize, 4);
  EXPECT_TRUE(win32::PtInRegion(region, 8, 2));
  EXPECT_FALSE(win32::PtInRegion(region, 2, 8));
  // Two outlines in one recording are joined by an edge between them.
  OpenRgn();
  for (auto [h, v] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) DrawingHooks.LineTo(gCurrentPortDC, h, v);
  // The edge from (0, 0) to (20, 0) is retraced by the closing edge, so it encloses nothing and
  // both squares stay inside the region.
  DrawingHooks.MoveTo(gCurrentPortDC, 20, 0, nullptr);
  for (auto [h, v] : {std::pair{30, 0}, {30, 10}, {20, 10}, {20, 0}}) DrawingHooks.LineTo(gCurrentPortDC, h, v);
  CloseRgn(region);
  EXPECT_TRUE(win32::PtInRegion(region, 5, 5));
  EXPECT_TRUE(win32::PtInRegion(region, 25, 5));
  // CloseRgn does not dispose of the recorded points, so the last recording is released here,
  // apart from the region.
  KillPoly(gRecordingPoly);
  win32::DeleteObject(region);
}

TEST_F(QuickDrawRegions, EmptyAndNullRegions) {
  RgnHandle region = NewRgn();
  // Left equals right, so the rectangle has no width, and its height of 15 does not save it from
  // being empty.
  Rect thin = R(5, 5, 5, 20);
  RectRgn(region, &thin);
  EXPECT_TRUE(EmptyRgn(region));
  EXPECT_TRUE(EmptyRgn(nullptr));
  Rect none = GetRegionBounds(nullptr);
  // The OR of the four edges is zero only if every edge is zero.
  EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
  // These three calls have no result to check; the test is that they return when given no region.
  EraseRgn(nullptr);
  FrameRgn(nullptr);
  FillRgn(nullptr, &qd.gray);
  Rect sq = R(1, 1, 4, 4);
  // RectRgn replaces the former contents, so a region that was empty can be used again.
  RectRgn(region, &sq);
  EXPECT_FALSE(EmptyRgn(region));
  Rect box = GetRegionBounds(region);
  EXPECT_EQ(box.right, 4);
  DisposeDrawingObject(region);
}

TEST_F(QuickDrawRegions, FrameRgnUsesThePenSizeForSidesAndTopAndBottom) {
  RgnHandle region = NewRgn();
  Rect r = R(10, 10, 30, 30);
  RectRgn(region, &r);
  ForeColor(blackColor);
  // The pen is 3 wide and 1 high, so the sides take columns 10 to 12 and 27 to 29, while the top
  // and bottom take only rows 10 and 29.
  PenSize(3, 1);
  FrameRgn(region);
  EXPECT_EQ(PixelAt(10, 20), kBlack);
  EXPECT_EQ(PixelAt(12, 20), kBlack);
  EXPECT_EQ(PixelAt(13, 20), kWhite);
  EXPECT_EQ(PixelAt(27, 20), kBlack);
  EXPECT_EQ(PixelAt(20, 10), kBlack);
  EXPECT_EQ(PixelAt(20, 11), kWhite);
  EXPECT_EQ(PixelAt(20, 29), kBlack);
  EXPECT_EQ(PixelAt(20, 28), kWhite);
  Rect all = R(0, 0, 64, 64);
  // The world is cleared before BackColor changes; in the other order it would all turn red and
  // the count of 20 x 20 = 400 would fail.
  EraseRect(&all);
  BackColor(redColor);
  EraseRgn(region);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kRed), 400);
  win32::DeleteObject(region);
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace {

// Metafile records, as the program's picture resources hold them.
class Metafile {
 public:
  // A record starts with its own length in 16-bit words, low word first. The length includes two
  // words for itself and one for the function, so four parameters give 7 and none give 3.
  void Record(win32::WORD function, std::initializer_list<win32::WORD> params) {
    win32::DWORD size = static_cast<win32::DWORD>(3 + params.size());
    words_.push_back(static_cast<win32::WORD>(size));
    words_.push_back(static_cast<win32::WORD>(size >> 16));
    words_.push_back(function);
    words_.insert(words_.end(), params);
  }
  // Call this once, after the last record, because it appends the end record to the stored words.
  // objects is the number of object slots the picture needs, and the caller has to delete the
  // returned metafile.
  win32::HMETAFILE Make(win32::WORD objects) {
    Record(win32::META_EOF, {});
    std::vector<win32::WORD> all{1, 9, 0x300, 0, 0, objects, 0, 0, 0};
    // The total counts the nine header words as well: with nothing but the end record it is 9 + 3
    // = 12 words, or 24 bytes.
    win32::DWORD total = static_cast<win32::DWORD>(9 + words_.size());
    all[3] = static_cast<win32::WORD>(total);
    all[4] = static_cast<win32::WORD>(total >> 16);
    all.insert(all.end(), words_.begin(), words_.end());
    std::vector<win32::BYTE> bytes(all.size() * 2);
    // Each word is written low byte first by hand, so the result does not depend on the byte order
    // of the host.
    for (std::size_t i = 0; i < all.size(); ++i) {
      bytes[2 * i] = static_cast<win32::BYTE>(all[i]);
      bytes[2 * i + 1] = static_cast<win32::BYTE>(all[i] >> 8);
    }
    return win32::SetMetaFileBitsEx(static_cast<win32::UINT>(bytes.size()), bytes.data());
  }

 private:
  std::vector<win32::WORD> words_;
};

}  // namespace

TEST_F(QuickDrawPictures, MetafilePicturesScaleOntoTheRectangleAndIgnoreTheirClip) {
  // A 10 x 10 unit picture: a black square over all of it, after a clip region of one
  // corner that must not take effect.
  Metafile mf;
  mf.Record(win32::META_SETWINDOWORG, {0, 0});
  mf.Record(win32::META_SETWINDOWEXT, {10, 10});
  mf.Record(win32::META_CREATEREGION, {0, 6, 0, 0, 0, 1, 2, 0, 0, 2, 2, 2, 0, 2, 0, 2, 2});
  // Created objects take the lowest free slot: the region is 0, the brush 1 and the pen 2. The
  // select records rely on that order, and it is why Make is given 3.
  mf.Record(win32::META_SELECTOBJECT, {0});
  mf.Record(win32::META_SELECTCLIPREGION, {0});
  mf.Record(win32::META_CREATEBRUSHINDIRECT, {win32::BS_SOLID, 0, 0, 0});
  mf.Record(win32::META_SELECTOBJECT, {1});
  mf.Record(win32::META_CREATEPENINDIRECT, {win32::PS_SOLID, 0, 0, 0, 0});
  mf.Record(win32::META_SELECTOBJECT, {2});
  // Metafile records hold parameters in reverse order, so this reads bottom, right, top, left.
  mf.Record(win32::META_RECTANGLE, {10, 10, 0, 0});
  Picture pic{kPictureMetafile, R(0, 0, 10, 10), mf.Make(3), nullptr, 1};
  ASSERT_NE(pic.data, nullptr);
  // A picture handle is a pointer to a pointer, so the stack object needs this variable to be
  // passed as &p.
  Picture* p = &pic;
  SetOrigin(100, 100);  // the rectangle is in local coordinates
  // With the origin at (100, 100) this is the pixel rectangle (10, 20) to (30, 40), so the 10 x 10
  // picture is doubled to 400 pixels.
  Rect dest = R(110, 120, 130, 140);
  DrawPicture(&p, &dest);
  // The origin goes back before the checks, which use coordinates counted from 0.
  SetOrigin(0, 0);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 400);
  EXPECT_EQ(PixelAt(10, 20), kBlack);
  EXPECT_EQ(PixelAt(29, 39), kBlack);
  EXPECT_EQ(PixelAt(30, 39), kWhite);
  // The port's own mapping is back.
  win32::POINT viewport{1, 1};
  win32::GetViewportOrgEx(gCurrentPortDC, &viewport);
  EXPECT_EQ(viewport.x, 0);
  EXPECT_EQ(viewport.y, 0);
  EXPECT_EQ(GetPictureFrame(&p).right, 10);
  win32::DeleteMetaFile(static_cast<win32::HMETAFILE>(pic.data));
}

TEST_F(QuickDrawPictures, BitmapPicturesScaleIntoTheRectangle) {
  // Two by two: black, white / white, black.
  const std::uint32_t pixels[4] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  win32::HBITMAP bitmap = win32::CreateBitmap(2, 2, 1, 32, pixels);
  ASSERT_NE(bitmap, nullptr);
  Picture pic{kPictureBitmap, R(0, 0, 2, 2), bitmap, nullptr, 2};
  Picture* p = &pic;
  Rect dest = R(4, 4, 12, 12);
  DrawPicture(&p, &dest);
  // Scaling from 2 x 2 to 8 x 8 makes each source pixel a block of 4 x 4, or 16 pixels; the two
  // black ones give the total of 32.
  EXPECT_EQ(CountIn(4, 4, 8, 8, kBlack), 16);
  EXPECT_EQ(CountIn(8, 4, 12, 8, kWhite), 16);
  EXPECT_EQ(CountIn(8, 8, 12, 12, kBlack), 16);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 32);
  Rect bounds = GetBitmapBounds(bitmap);
  EXPECT_EQ(bounds.right, 2);
  EXPECT_EQ(bounds.bottom, 2);
  // A null picture has to be accepted by both calls, and its frame has a right edge of 0.
  DrawPicture(nullptr, &dest);
  EXPECT_EQ(GetPictureFrame(nullptr).right, 0);
  win32::DeleteObject(bitmap);
}

TEST_F(QuickDrawPictures, PicturesFromTheResourcesDrawIntoARectangle) {
  // Picture 200 of the test resources: a 3 x 2 bitmap, red green red over green.
  PicHandle picture = GetPicture(200);
  ASSERT_NE(picture, nullptr);
  Rect frame = GetPictureFrame(picture);
  EXPECT_EQ(frame.right, 3);
  EXPECT_EQ(frame.bottom, 2);
  // The target is 6 x 4, twice the picture, so (12, 11) falls on column 1 of the first row, which
  // is green, and (10, 12) begins the second row.
  Rect dest = R(10, 10, 16, 14);
  DrawPicture(picture, &dest);
  EXPECT_EQ(PixelAt(10, 10), 0xFF0000u);
  EXPECT_EQ(PixelAt(12, 11), 0x00FF00u);
  EXPECT_EQ(PixelAt(15, 11), 0xFF0000u);
  EXPECT_EQ(PixelAt(10, 12), 0x00FF00u);
  EXPECT_EQ(PixelAt(16, 10), kWhite);
  KillPicture(picture);
  // Picture 201: a metafile with a rectangle, played into its own frame's size.
  PicHandle metafile = GetPicture(201);
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ((*metafile)->kind, kPictureMetafile);
  Rect all = R(0, 0, 64, 64);
  EraseRect(&all);
  Rect box = GetPictureFrame(metafile);
  // The offset moves the box without changing its size, so the metafile is played unscaled.
  OffsetRect(&box, 2, 2);
  DrawPicture(metafile, &box);
  EXPECT_GT(CountIn(0, 0, 64, 64, kBlack), 0);
  KillPicture(metafile);
}
