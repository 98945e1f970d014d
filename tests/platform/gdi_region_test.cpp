// Region algebra as rectangle lists, region painting and clipping.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "tests/platform/gdi_canvas.h"

using namespace win32;
using namespace gditest;

namespace {

// Asks twice: a null buffer gives the number of rectangles, then the second call fills a vector of
// that size. An empty region gives an empty vector.
std::vector<RECT> RectsOf(HRGN r) {
  std::vector<RECT> out(static_cast<std::size_t>(GetRegionRects(r, nullptr, 0)));
  GetRegionRects(r, out.data(), static_cast<int>(out.size()));
  return out;
}

// Joins the rectangles without separators, so one string comparison checks their number, edges and
// order together.
std::string Str(const std::vector<RECT>& rs) {
  std::string s;
  for (const RECT& r : rs)
    s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
  return s;
}

// Owns its region handle and deletes it at the end of the scope. Pass it by reference or as an
// HRGN: a copy would delete the same handle a second time.
struct Rgn {
  explicit Rgn(HRGN h) : h(h) {}
  Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
  ~Rgn() { DeleteObject(h); }
  operator HRGN() const { return h; }
  HRGN h;
};

}  // namespace

TEST(GdiRegion, AlgebraAsRectangleLists) {
  Rgn a(0, 0, 10, 10), b(5, 5, 15, 15), d(0, 0, 0, 0);
  // Expected lists run in bands from top to bottom, and from left to right within a band. For XOR,
  // rows 0 to 4 hold only a, rows 5 to 9 lose the shared columns 5 to 9 and so split in two, and
  // rows 10 to 14 hold only b.
  struct Case {
    int mode;
    int result;
    const char* rects;
  } cases[] = {
      {RGN_OR, COMPLEXREGION, "(0,0,10,5)(0,5,15,10)(5,10,15,15)"},
      {RGN_AND, SIMPLEREGION, "(5,5,10,10)"},
      {RGN_DIFF, COMPLEXREGION, "(0,0,10,5)(0,5,5,10)"},
      {RGN_XOR, COMPLEXREGION, "(0,0,10,5)(0,5,5,10)(10,5,15,10)(5,10,15,15)"},
      {RGN_COPY, SIMPLEREGION, "(0,0,10,10)"},
  };
  for (const Case& c : cases) {
    // The destination must be an existing region; its old contents are replaced, so d can serve
    // for all the modes in turn.
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result) << c.mode;
    EXPECT_EQ(Str(RectsOf(d)), c.rects) << c.mode;
  }
  // XOR with itself empties; the difference of disjoint regions is the first.
  EXPECT_EQ(CombineRgn(d, a, a, RGN_XOR), NULLREGION);
  EXPECT_EQ(GetRegionRects(d, nullptr, 0), 0);
  Rgn far(50, 50, 60, 60);
  EXPECT_EQ(CombineRgn(d, a, far, RGN_DIFF), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, a));
  // Adjacent rectangles merge into one.
  Rgn left(0, 0, 5, 5), right(5, 0, 9, 5);
  EXPECT_EQ(CombineRgn(d, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(Str(RectsOf(d)), "(0,0,9,5)");
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_OR), ERROR);
}

TEST(GdiRegion, OffsetBoxAndTests) {
  Rgn r(0, 0, 10, 10), hole(3, 3, 6, 6);
  // The destination is also the first source, which CombineRgn allows.
  CombineRgn(r, r, hole, RGN_DIFF);
  // Moves everything 5 right and 2 up, so the hole now covers (8,1,11,4); the checks below use
  // these moved coordinates.
  EXPECT_EQ(OffsetRgn(r, 5, -2), COMPLEXREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
  EXPECT_EQ(Str({box}), "(5,-2,15,8)");
  EXPECT_TRUE(PtInRegion(r, 5, -2));
  EXPECT_FALSE(PtInRegion(r, 15, 0));   // right edge excluded
  EXPECT_FALSE(PtInRegion(r, 9, 2));    // the hole
  // Column 11 is the right edge of the hole, which is excluded from the hole and so belongs to the
  // region.
  EXPECT_TRUE(PtInRegion(r, 11, 2));
  // The first rectangle is exactly the moved hole, the second begins at column 15 where the region
  // ends, and the third overlaps solid columns 10 to 14.
  RECT inHole{8, 1, 11, 4}, touching{15, 0, 20, 5}, crossing{10, 0, 16, 2};
  EXPECT_FALSE(RectInRegion(r, &inHole));
  EXPECT_FALSE(RectInRegion(r, &touching));
  EXPECT_TRUE(RectInRegion(r, &crossing));
  // Left equals right, so the region becomes empty, yet the call itself succeeds.
  EXPECT_TRUE(SetRectRgn(r, 1, 1, 1, 5));
  EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
}

TEST(GdiRegion, PolygonAndRoundRectRegions) {
  const POINT star[] = {{20, 1}, {32, 38}, {1, 15}, {39, 15}, {8, 38}};
  // The star's edges cross each other and go round the centre twice. An even count is outside for
  // ALTERNATE, while any count other than zero is inside for WINDING.
  Rgn alt(CreatePolygonRgn(star, 5, ALTERNATE)), wind(CreatePolygonRgn(star, 5, WINDING));
  EXPECT_FALSE(PtInRegion(alt, 20, 22));
  EXPECT_TRUE(PtInRegion(wind, 20, 22));
  // The region covers exactly the pixels the polygon fill paints.
  Canvas c(40, 40);
  // A pen would also paint the outline, whose pixels do not all belong to the region.
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  // The context still has its default ALTERNATE fill mode, so the result is compared with alt and
  // not with wind.
  Polygon(c.dc(), star, 5);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(PtInRegion(alt, x, y) != 0, c.at(x, y) == kBlack) << x << "," << y;
  Rgn rr(CreateRoundRectRgn(0, 0, 20, 10, 8, 8));
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  EXPECT_TRUE(PtInRegion(rr, 10, 0));
  EXPECT_TRUE(PtInRegion(rr, 0, 5));
  EXPECT_FALSE(PtInRegion(rr, 20, 5));
}

TEST(GdiRegion, FillFrameInvertAndPaint) {
  Canvas c(8, 6);
  Rgn l(1, 1, 4, 5), foot(4, 3, 7, 5);
  CombineRgn(l, l, foot, RGN_OR);  // an L
  // The frame is drawn inside the region, one pixel thick, which leaves only (2,2), (2,3) and
  // (3,3) white.
  FrameRgn(c.dc(), l, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
  EXPECT_EQ(c.Grid(), Rows({"........", ".###....", ".#.#....", ".#..###.", ".######.", "........"}));
  c.Fill(kWhite);
  FillRgn(c.dc(), l, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The foot was just painted black, so inverting it brings back white and only the 3 x 4 block
  // stays.
  InvertRgn(c.dc(), foot);
  EXPECT_EQ(c.Grid(), Rows({"........", ".###....", ".###....", ".###....", ".###....", "........"}));
  // PaintRgn uses the selected brush and the binary raster operation.
  c.Fill(kWhite);
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  SetROP2(c.dc(), R2_NOT);
  PaintRgn(c.dc(), foot);
  // R2_NOT ignores the brush colour and flips the pixels, so the second call undoes the first and
  // all 8 x 6 = 48 pixels are white again.
  PaintRgn(c.dc(), foot);
  EXPECT_EQ(c.Count(kWhite), 48);
  SetROP2(c.dc(), R2_COPYPEN);
  // Regions given to painting calls are in logical coordinates.
  SetWindowOrgEx(c.dc(), 1, 1, nullptr);
  // With the window origin at (1,1), logical (4,3) lands on device (3,2). The foot moves one pixel
  // up and left, so its former corner (6,4) stays white.
  PaintRgn(c.dc(), foot);
  EXPECT_EQ(c.at(3, 2), kBlack);
  EXPECT_EQ(c.at(6, 4), kWhite);
}

TEST(GdiRegion, ClipRegionsAndClipBox) {
  Canvas c(10, 10);
  Rgn l(0, 0, 3, 10), bottom(0, 7, 10, 10);
  CombineRgn(l, l, bottom, RGN_OR);
  EXPECT_EQ(SelectClipRgn(c.dc(), l), COMPLEXREGION);
  RECT all{0, 0, 10, 10};
  FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.at(1, 1), kBlack);
  EXPECT_EQ(c.at(5, 5), kWhite);
  EXPECT_EQ(c.at(8, 8), kBlack);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(Str({box}), "(0,0,10,10)");
  // The clip stays on the same pixels when the origin moves; the box follows the origin.
  SetWindowOrgEx(c.dc(), 100, 50, nullptr);
  // The box is reported in logical coordinates: device (0,0) reads as (100,50) under the new
  // origin.
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(Str({box}), "(100,50,110,60)");
  SetWindowOrgEx(c.dc(), 0, 0, nullptr);
  // Narrows the current clip instead of replacing it. Row 8 lies in the bottom strip of the L, so
  // all ten columns remain.
  IntersectClipRect(c.dc(), 0, 8, 10, 9);
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(Str({box}), "(0,8,10,9)");
  ExcludeClipRect(c.dc(), 2, 8, 10, 9);
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(Str({box}), "(0,8,2,9)");
  Rgn copy(0, 0, 0, 0);
  // Returns 1 and fills the given region when a clip is set; without one, as checked below, it
  // returns 0.
  EXPECT_EQ(GetClipRgn(c.dc(), copy), 1);
  EXPECT_EQ(Str(RectsOf(copy)), "(0,8,2,9)");
  EXPECT_TRUE(PtVisible(c.dc(), 1, 8));
  EXPECT_FALSE(PtVisible(c.dc(), 3, 8));
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(GetClipRgn(c.dc(), copy), 0);
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(Str({box}), "(0,0,10,10)");
}

TEST(GdiRegion, SurfaceContextsDrawOnlyInTheirVisibleRegion) {
  gdi::Surface screen;
  screen.Allocate32(20, 10, 0xFFFFFF);
  Rgn visible(0, 0, 6, 4);  // client coordinates
  // The context's origin is at screen (5,3), so the 6 x 4 visible region covers columns 5 to 10
  // and rows 3 to 6, which is 24 pixels.
  HDC dc = gdi::CreateSurfaceDC(&screen, POINT{5, 3}, visible);
  ASSERT_NE(dc, nullptr);
  RECT r{0, 0, 20, 20};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  int black = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      if (screen.Row32(y)[x] == 0) {
        ++black;
        EXPECT_TRUE(x >= 5 && x < 11 && y >= 3 && y < 7) << x << "," << y;
      }
  EXPECT_EQ(black, 24);
  RECT dirty = screen.TakeDirty();
  EXPECT_EQ(Str({dirty}), "(0,0,20,10)");  // the allocation marked everything
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 6, 0), CLR_INVALID);
  // Moving the context and changing its visible region.
  gdi::SetDCOrigin(dc, POINT{0, 0});
  // With the origin now at (0,0), client and screen coordinates agree, so this strip is the last
  // row of the surface.
  Rgn strip(0, 9, 20, 10);
  gdi::SetDCVisibleRegion(dc, strip);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(Str({box}), "(0,9,20,10)");
  PatBlt(dc, 0, 0, 20, 20, BLACKNESS);
  EXPECT_EQ(screen.Row32(9)[19], 0u);
  // The earlier TakeDirty also cleared the record, so only the newly painted strip is reported.
  EXPECT_EQ(Str({screen.TakeDirty()}), "(0,9,20,10)");
  // A user clip combines with the visible region.
  Rgn half(0, 0, 10, 10);
  SelectClipRgn(dc, half);
  GetClipBox(dc, &box);
  EXPECT_EQ(Str({box}), "(0,9,10,10)");
  // Drops the user clip but keeps the visible region, so the box widens back to the whole strip.
  gdi::ResetDC(dc);
  GetClipBox(dc, &box);
  EXPECT_EQ(Str({box}), "(0,9,20,10)");
  // The context draws into screen, so it goes before that local surface is destroyed.
  DeleteDC(dc);
}
