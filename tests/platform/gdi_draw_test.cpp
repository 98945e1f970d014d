// Exact-pixel tests of lines, shapes, pens, brushes and raster operations.
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "tests/platform/gdi_canvas.h"

using namespace win32;
using namespace gditest;

namespace {

// Selects an object for the life of the scope and deletes it afterwards.
struct Selected {
  // Declare it after the Canvas it draws on. Locals are destroyed in reverse order, so the context
  // is then still alive when the old object is put back.
  Selected(HDC dc, HGDIOBJ obj) : dc_(dc), obj_(obj), old_(SelectObject(dc, obj)) {}
  ~Selected() {
    // Deselecting comes first, so that the object is no longer in use by the context when it is
    // deleted.
    SelectObject(dc_, old_);
    DeleteObject(obj_);
  }
  HDC dc_;
  HGDIOBJ obj_;
  HGDIOBJ old_;
};

}  // namespace

TEST(GdiDraw, RectangleWithInsideFramePenKeepsTheFrameInside) {
  Canvas c(14, 12);
  Selected pen(c.dc(), CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 0)));
  Selected brush(c.dc(), CreateSolidBrush(RGB(255, 0, 0)));
  // The rectangle covers columns 2 to 11 and rows 2 to 10. Three pixels of frame on each side
  // leave 10 - 6 = 4 by 9 - 6 = 3 for the brush. A solid pen of this width would be centred on the
  // edge and spill outside.
  Rectangle(c.dc(), 2, 2, 12, 11);
  EXPECT_EQ(c.Grid(), Rows({
                          "..............",
                          "..............",
                          "..##########..",
                          "..##########..",
                          "..##########..",
                          "..###rrrr###..",
                          "..###rrrr###..",
                          "..###rrrr###..",
                          "..##########..",
                          "..##########..",
                          "..##########..",
                          "..............",
                      }));
}

TEST(GdiDraw, RectangleEdgesByPen) {
  // A one-pixel pen outlines the rectangle's outer ring; without a pen the fill loses the
  // right column and the bottom row.
  Canvas c(8, 6);
  {
    Selected brush(c.dc(), CreateSolidBrush(RGB(255, 0, 0)));
    // No pen is selected, so the outline comes from the context's default black one-pixel pen.
    // Right and bottom are exclusive: columns 0 to 4, rows 0 to 3.
    Rectangle(c.dc(), 0, 0, 5, 4);
  }
  EXPECT_EQ(c.Grid(), Rows({"#####...", "#rrr#...", "#rrr#...", "#####...", "........", "........"}));
  c.Fill(kWhite);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  // With a pen this would cover columns 1 to 4 and rows 1 to 3. The null pen leaves 3 by 2 pixels.
  Rectangle(c.dc(), 1, 1, 5, 4);
  EXPECT_EQ(c.Grid(), Rows({"........", ".###....", ".###....", "........", "........", "........"}));
}

TEST(GdiDraw, LinesLeaveOutTheirEndPoint) {
  Canvas c(8, 8);
  MoveToEx(c.dc(), 1, 1, nullptr);
  // This draws x = 1 to 5. The corner (6, 1) is filled by the next line, which starts there, while
  // the final end point (2, 5) stays white.
  LineTo(c.dc(), 6, 1);
  LineTo(c.dc(), 6, 5);
  LineTo(c.dc(), 2, 5);
  POINT pos;
  // The current position is the end point itself, even though that pixel was not drawn.
  GetCurrentPositionEx(c.dc(), &pos);
  EXPECT_EQ(pos.x, 2);
  EXPECT_EQ(pos.y, 5);
  EXPECT_EQ(c.Grid(), Rows({"........", ".######.", "......#.", "......#.", "......#.", "...####.", "........",
                            "........"}));
  // Diagonals step one pixel per row.
  c.Fill(kWhite);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 4, 4);
  // Pixels (0, 0) to (3, 3).
  EXPECT_EQ(c.Count(kBlack), 4);
  EXPECT_EQ(c.at(3, 3), kBlack);
  EXPECT_EQ(c.at(4, 4), kWhite);
}

TEST(GdiDraw, StarPolygonAlternateLeavesTheCentreWindingFillsIt) {
  // The tips are listed so that each edge skips one, which makes the edges cross. The outline goes
  // round the centre twice: an even count is outside for ALTERNATE, a non-zero one is inside for
  // WINDING.
  const POINT star[] = {{20, 1}, {32, 38}, {1, 15}, {39, 15}, {8, 38}};
  Canvas alt(40, 40), wind(40, 40);
  for (Canvas* c : {&alt, &wind}) {
    SelectObject(c->dc(), GetStockObject(NULL_PEN));
    SelectObject(c->dc(), GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(c->dc(), c == &alt ? ALTERNATE : WINDING);
    Polygon(c->dc(), star, 5);
  }
  EXPECT_EQ(alt.at(20, 22), kWhite);   // the inner pentagon
  EXPECT_EQ(wind.at(20, 22), kBlack);
  for (Canvas* c : {&alt, &wind}) {
    EXPECT_EQ(c->at(20, 8), kBlack);   // the top arm
    EXPECT_EQ(c->at(6, 16), kBlack);   // the left arm
    EXPECT_EQ(c->at(2, 30), kWhite);   // outside
  }
  // Outside the pentagon the two rules agree pixel for pixel.
  int differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (alt.at(x, y) != wind.at(x, y)) {
        ++differ;
        // Where the two differ, the alternate fill must be the empty one, so winding only ever
        // adds pixels.
        EXPECT_EQ(alt.at(x, y), kWhite);
      }
  EXPECT_GT(differ, 50);
  // Symmetric about the star's vertical axis x = 20, between pixel columns 19 and 20.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(wind.at(x, y), wind.at(39 - x, y)) << x << "," << y;
}

TEST(GdiDraw, XorPenDrawnTwiceRestoresThePixels) {
  Canvas c(32, 32);
  // A varied background makes a pixel that is not restored exactly show up. The mask keeps the top
  // byte zero.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) c.set(x, y, static_cast<std::uint32_t>((x * 37 + y * 91) * 0x010307) & 0xFFFFFF);
  std::vector<std::uint32_t> before;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) before.push_back(c.at(x, y));
  // The mode applies to pen outlines and brush fills alike.
  SetROP2(c.dc(), R2_XORPEN);
  const POINT tri[] = {{3, 3}, {28, 10}, {10, 29}};
  Selected pen(c.dc(), CreatePen(PS_SOLID, 1, RGB(200, 100, 50)));
  Selected brush(c.dc(), CreateSolidBrush(RGB(10, 220, 130)));
  // Both passes draw the same shapes, so each pixel is XORed with the same colours twice. Overlaps
  // do no harm, since the order of XORs does not matter.
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(c.dc(), 0, 31, nullptr);
    LineTo(c.dc(), 31, 0);
    Polygon(c.dc(), tri, 3);
    Rectangle(c.dc(), 5, 5, 20, 14);
    Ellipse(c.dc(), 12, 12, 30, 26);
    if (pass == 0) {
      // Guards against a test that passes because nothing was drawn. The point lies on the
      // diagonal line; the triangle and ellipse fills both cover it and cancel out, so the pen
      // colour alone makes the difference.
      EXPECT_NE(c.at(15, 16), before[16 * 32 + 15]);
    }
  }
  std::size_t i = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(c.at(x, y), before[i++]) << x << "," << y;
}

TEST(GdiDraw, AllBinaryRasterOperations) {
  // Pen colour P over destination D: each of the 16 codes per its truth table.
  const std::uint32_t P = 0x00CC33, D = 0x0055AA;
  for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
    Canvas c(4, 1, D);
    SetROP2(c.dc(), rop2);
    Selected pen(c.dc(), CreatePen(PS_SOLID, 1, RGB(0x00, 0xCC, 0x33)));
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 3, 0);
    std::uint32_t expect = 0;
    for (int bit = 0; bit < 24; ++bit) {
      int p = (P >> bit) & 1, d = (D >> bit) & 1;
      // The code minus one is the truth table, indexed by p * 2 + d. R2_COPYPEN is 13, so 12 or
      // binary 1100: set exactly where p is 1, which gives P.
      if (((rop2 - 1) >> (p * 2 + d)) & 1) expect |= 1u << bit;
    }
    EXPECT_EQ(c.at(0, 0), expect) << "rop2 " << rop2;
    // The end point of the line is left out and must keep the destination colour.
    EXPECT_EQ(c.at(3, 0), D);
  }
}

TEST(GdiDraw, MonochromePatternBrushUsesTextAndBackgroundColours) {
  // Rows of an 8x8 one-bit pattern; a set bit draws the background colour.
  const BYTE rows[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
  WORD words[8];
  // The low byte is stored first, so the pattern lands in the leftmost 8 pixels and the high byte
  // is padding.
  for (int i = 0; i < 8; ++i) words[i] = static_cast<WORD>(rows[i]);  // rows are 2-byte aligned
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, words);
  HBRUSH brush = CreatePatternBrush(bm);
  DeleteObject(bm);  // the brush keeps its own copy
  Canvas c(16, 8);
  SetTextColor(c.dc(), RGB(255, 0, 0));
  SetBkColor(c.dc(), RGB(0, 0, 255));
  RECT r{0, 0, 16, 8};
  FillRect(c.dc(), &r, brush);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // The highest bit is the leftmost pixel, and x % 8 repeats the tile. Row 0 is 0x80, so only
      // x = 0 and x = 8 are blue.
      bool set = (rows[y] >> (7 - (x % 8))) & 1;
      ASSERT_EQ(c.at(x, y), set ? kBlue : kRed) << x << "," << y;
    }
  // The brush origin shifts the pattern.
  SetBrushOrgEx(c.dc(), 3, 0, nullptr);
  FillRect(c.dc(), &r, brush);
  EXPECT_EQ(c.at(3, 0), kBlue);
  EXPECT_EQ(c.at(4, 0), kRed);
  DeleteObject(brush);
}

TEST(GdiDraw, DibPatternBrushTakesTheDibColours) {
  // A packed DIB has its header, colour table and bits in one block, which this layout reproduces.
  // The rows are DWORDs because DIB rows are padded to 4 bytes.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
    DWORD rows[8];
  } dib{};
  dib.h.biSize = sizeof(BITMAPINFOHEADER);
  dib.h.biWidth = 8;
  dib.h.biHeight = 8;  // bottom-up: rows[0] is the bottom row
  dib.h.biPlanes = 1;
  dib.h.biBitCount = 1;
  // RGBQUAD stores blue first, so this is green and the next one is red.
  dib.colors[0] = RGBQUAD{0, 255, 0, 0};
  dib.colors[1] = RGBQUAD{0, 0, 255, 0};
  dib.rows[7] = 0x0F;  // top row: left half colour 0, right half colour 1
  HBRUSH brush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  Canvas c(8, 2);
  RECT r{0, 0, 8, 2};
  FillRect(c.dc(), &r, brush);
  EXPECT_EQ(c.at(0, 0), kGreen);
  EXPECT_EQ(c.at(7, 0), kRed);
  // The second row from the top is rows[6], which is zero and so all colour 0.
  EXPECT_EQ(c.at(7, 1), kGreen);
  DeleteObject(brush);
}

TEST(GdiDraw, EllipseStaysInsideItsRectangle) {
  Canvas c(12, 12);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc(), 0, 0, 10, 10);
  // The starting values lie off the canvas, so if nothing is drawn the checks below fail.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (c.at(x, y) == kBlack) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_EQ(minX, 0);
  // Without a pen the shape loses the last column and row, as a rectangle does, and ends at 8
  // instead of 9.
  EXPECT_EQ(maxX, 8);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 8);
  // With a pen the outline reaches the last column and row inside the rectangle.
  c.Fill(kWhite);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  Ellipse(c.dc(), 0, 0, 10, 10);
  EXPECT_EQ(c.at(9, 5), kBlack);
  EXPECT_EQ(c.at(5, 9), kBlack);
  EXPECT_EQ(c.at(5, 5), kWhite);
  EXPECT_EQ(c.at(10, 5), kWhite);
}

TEST(GdiDraw, RoundRectCutsItsCorners) {
  Canvas c(12, 10);
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  // The corner ellipses are 6 by 6, so each corner is rounded with a radius of 3 and the middle of
  // every side stays straight.
  RoundRect(c.dc(), 0, 0, 12, 10, 6, 6);
  EXPECT_EQ(c.at(0, 0), kWhite);
  EXPECT_EQ(c.at(11, 9), kWhite);
  EXPECT_EQ(c.at(5, 0), kBlack);
  EXPECT_EQ(c.at(0, 5), kBlack);
  EXPECT_EQ(c.at(11, 5), kBlack);
}

TEST(GdiDraw, DottedPenAndOpaqueGaps) {
  Canvas c(12, 1);
  Selected pen(c.dc(), CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
  SetBkMode(c.dc(), TRANSPARENT);
  MoveToEx(c.dc(), 0, 0, nullptr);
  // The end point is left out, so x = 0 to 11 are covered: two periods of three pixels on and
  // three off.
  LineTo(c.dc(), 12, 0);
  EXPECT_EQ(c.Grid(), "###...###...\n");
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), RGB(255, 0, 0));
  // The previous line left the position at (12, 0), so it has to be moved back before drawing
  // again.
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 12, 0);
  EXPECT_EQ(c.Grid(), "###rrr###rrr\n");
}

TEST(GdiDraw, WidePenDrawsThickLines) {
  Canvas c(20, 20);
  Selected pen(c.dc(), CreatePen(PS_SOLID, 5, RGB(0, 0, 0)));
  MoveToEx(c.dc(), 3, 10, nullptr);
  LineTo(c.dc(), 16, 10);
  // Five rows centred on y = 10. Column 10 is well away from the ends, so their shape does not
  // matter.
  for (int y = 8; y <= 12; ++y) EXPECT_EQ(c.at(10, y), kBlack) << y;
  EXPECT_EQ(c.at(10, 7), kWhite);
  EXPECT_EQ(c.at(10, 13), kWhite);
}

TEST(GdiDraw, PatBltRasterOperations) {
  Canvas c(4, 1, 0x123456);
  Selected brush(c.dc(), CreateSolidBrush(RGB(0xFF, 0x00, 0xFF)));
  PatBlt(c.dc(), 0, 0, 1, 1, PATCOPY);
  PatBlt(c.dc(), 1, 0, 1, 1, DSTINVERT);
  PatBlt(c.dc(), 2, 0, 1, 1, PATINVERT);
  PatBlt(c.dc(), 3, 0, 1, 1, 0x00AF0229);  // D OR NOT P
  EXPECT_EQ(c.at(0, 0), 0xFF00FFu);
  EXPECT_EQ(c.at(1, 0), 0xEDCBA9u);
  // PATINVERT is D XOR P for each byte: 12 ^ FF = ED, 34 ^ 00 = 34, 56 ^ FF = A9. The next pixel
  // ORs D with 00FF00, so only its middle byte changes.
  EXPECT_EQ(c.at(2, 0), 0xED34A9u);
  EXPECT_EQ(c.at(3, 0), 0x12FF56u);
  // SRCCOPY needs a source, which PatBlt does not have, so the call must fail.
  EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 1, 1, SRCCOPY));
  PatBlt(c.dc(), 0, 0, 4, 1, WHITENESS);
  EXPECT_EQ(c.Count(kWhite), 4);
  PatBlt(c.dc(), 0, 0, 2, 1, BLACKNESS);
  EXPECT_EQ(c.Grid(), "##..\n");
}

TEST(GdiDraw, FillFrameAndInvertRect) {
  Canvas c(6, 5);
  RECT r{1, 1, 5, 4};
  FrameRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.Grid(), Rows({"......", ".####.", ".#..#.", ".####.", "......"}));
  // The rectangle spans columns 1 to 4 and rows 1 to 3. The black frame turns white and the two
  // white pixels inside turn black.
  InvertRect(c.dc(), &r);
  EXPECT_EQ(c.Grid(), Rows({"......", "......", "..##..", "......", "......"}));
  // A system colour brush is (COLOR_xxx + 1).
  FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOWTEXT + 1)));
  EXPECT_EQ(c.at(2, 2), kBlack);
  EXPECT_EQ(c.at(1, 1), kBlack);
}

TEST(GdiDraw, SetAndGetPixel) {
  Canvas c(4, 4);
  EXPECT_EQ(SetPixel(c.dc(), 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(c.dc(), 1, 2), RGB(10, 20, 30));
  // The COLORREF has red in its low byte, yet the stored pixel has it in the high one: 10, 20, 30
  // becomes 0A, 14, 1E.
  EXPECT_EQ(c.at(1, 2), 0x0A141Eu);
  // Valid columns are 0 to 3, so 4 is the first one outside, and both calls report failure with
  // CLR_INVALID.
  EXPECT_EQ(GetPixel(c.dc(), 4, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(c.dc(), -1, 0, 0), CLR_INVALID);
}
