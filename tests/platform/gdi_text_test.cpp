// Text through the GDI: placement, measuring, DrawText layout, tabs, font enumeration and
// glyph outlines. The layout tests hold for any engine; the tests of real glyphs skip while the
// test stand-in engine is linked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "tests/platform/gdi_canvas.h"
#include "testpaths.h"

using namespace win32;
using namespace gditest;

namespace {

// A negative height asks for the character height and not the cell height. The zeroed structure
// keeps the face name terminated when strncpy fills all the bytes it is allowed. The caller must
// delete the font.
HFONT MakeFont(const char* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// Bounding box of the pixels that are not white.
RECT InkBox(const Canvas& c) {
  // Starts inside out, so the first inked pixel sets all four edges. A blank canvas leaves right
  // and bottom at -1, which a caller can test for.
  RECT r{c.width(), c.height(), -1, -1};
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.at(x, y) != kWhite) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        // Right and bottom are one past the last inked pixel, like the edges of other RECTs.
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

// Selects the font for the length of a scope and then deletes it. The old object goes back first,
// because a font must not be deleted while it is selected. Declare it after the canvas, so that
// the context still exists when the destructor runs.
struct FontScope {
  FontScope(HDC dc, HFONT f) : dc(dc), font(f), old(SelectObject(dc, f)) {}
  ~FontScope() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

}  // namespace

TEST(GdiText, MetricsAndExtentsAgree) {
  Canvas c(10, 10);
  FontScope f(c.dc(), MakeFont("Arial", -12));
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(c.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  SIZE one, two, none;
  ASSERT_TRUE(GetTextExtentPointA(c.dc(), "Ag", 2, &one));
  ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), "AgAg", 4, &two));
  // Repeating the same pair must exactly double the width: advances are added up with no rounding
  // between them and no extra space at the join.
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(one.cy, tm.tmHeight);
  // An empty string is a valid request with zero width, whereas the negative count below is an
  // error.
  EXPECT_TRUE(GetTextExtentPointA(c.dc(), "", 0, &none));
  EXPECT_EQ(none.cx, 0);
  EXPECT_FALSE(GetTextExtentPointA(c.dc(), "x", -1, &none));
  char face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceA(c.dc(), sizeof face, face), 0);
}

TEST(GdiText, AlignmentPlacesTheText) {
  Canvas c(120, 60);
  FontScope f(c.dc(), MakeFont("Arial", -16));
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc(), &tm);
  SIZE ext;
  GetTextExtentPointA(c.dc(), "HH", 2, &ext);
  // Without a background fill, the ink box shows the glyph pixels alone.
  SetBkMode(c.dc(), TRANSPARENT);
  TextOutA(c.dc(), 10, 5, "HH", 2);
  RECT left = InkBox(c);
  // Stops here if nothing was drawn; the upper-bound checks below would pass on an empty box.
  ASSERT_GE(left.right, 0);
  EXPECT_GE(left.left, 10);
  EXPECT_LE(left.right, 10 + ext.cx);
  EXPECT_GE(left.top, 5);
  EXPECT_LE(left.bottom, 5 + tm.tmAscent);  // capitals sit on the baseline
  // Right and baseline alignment: the same ink, moved.
  c.Fill(kWhite);
  SetTextAlign(c.dc(), TA_RIGHT | TA_BASELINE);
  EXPECT_EQ(GetTextAlign(c.dc()), TA_RIGHT | TA_BASELINE);
  // The reference point is now the right end of the baseline. Adding the width and the ascent to
  // the first point, (10,5), names the same text cell, so the ink must not move.
  TextOutA(c.dc(), 10 + ext.cx, 5 + tm.tmAscent, "HH", 2);
  RECT right = InkBox(c);
  EXPECT_EQ(right.left, left.left);
  EXPECT_EQ(right.top, left.top);
  EXPECT_EQ(right.bottom, left.bottom);
  // Update-position alignment advances the current position.
  SetTextAlign(c.dc(), TA_UPDATECP);
  // TA_UPDATECP replaced the earlier flags, so the text hangs from its top left corner again and
  // starts at the current position. The (0,0) given to TextOutA is ignored.
  MoveToEx(c.dc(), 3, 30, nullptr);
  TextOutA(c.dc(), 0, 0, "HH", 2);
  POINT pos;
  GetCurrentPositionEx(c.dc(), &pos);
  // The position moves on by the advance width and not by the width of the ink; its y stays as it
  // was.
  EXPECT_EQ(pos.x, 3 + ext.cx);
  EXPECT_EQ(pos.y, 30);
}

TEST(GdiText, OpaqueBackgroundAndColours) {
  Canvas c(60, 30);
  FontScope f(c.dc(), MakeFont("Arial", -16));
  SetTextColor(c.dc(), RGB(255, 0, 0));
  SetBkColor(c.dc(), RGB(0, 0, 255));
  SetBkMode(c.dc(), OPAQUE);
  TextOutA(c.dc(), 2, 2, "H", 1);
  SIZE ext;
  GetTextExtentPointA(c.dc(), "H", 1, &ext);
  EXPECT_EQ(c.at(2, 2), kBlue);  // the cell's top-left corner is background
  EXPECT_GT(c.Count(kRed), 0);
  // The two colours together fill the text cell exactly, so no pixel has a blended shade and none
  // of the cell was left unpainted.
  EXPECT_EQ(c.Count(kBlue) + c.Count(kRed), ext.cx * ext.cy);
  // ExtTextOut fills and clips to its rectangle.
  c.Fill(kWhite);
  RECT r{0, 0, 5, 30};
  // The fill starts at column 0 although the text starts at 2, and the four letters would run past
  // column 5 without the clip.
  ExtTextOutA(c.dc(), 2, 2, ETO_OPAQUE | ETO_CLIPPED, &r, "HHHH", 4, nullptr);
  RECT ink = InkBox(c);
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.right, 5);
}

TEST(GdiText, DrawTextBreaksWordsAndMeasures) {
  Canvas c(200, 200);
  FontScope f(c.dc(), MakeFont("Arial", -12));
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc(), &tm);
  SIZE word;
  GetTextExtentPointA(c.dc(), "word", 4, &word);
  // Three words in a rectangle wide enough for two.
  SIZE two;
  GetTextExtentPointA(c.dc(), "word word", 9, &two);
  // One pixel more than two words need, and too little for a third. The bottom may be 0 because
  // DT_CALCRECT works it out.
  RECT r{0, 0, two.cx + 1, 0};
  // A length of -1 means the text ends at its null. The result is the height of the laid-out
  // lines.
  int h = DrawTextA(c.dc(), "word word word", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_EQ(r.bottom, 2 * tm.tmHeight);
  // Measuring shrinks the rectangle to the longest line, and the space at which the line breaks is
  // not counted.
  EXPECT_EQ(r.right, two.cx);
  EXPECT_EQ(c.Count(kWhite), 200 * 200);  // measuring draws nothing
  // Line breaks and a single line.
  RECT lines{0, 0, 200, 0};
  // "\r\n" counts as one break and "\n" as another, which makes three lines.
  EXPECT_EQ(DrawTextA(c.dc(), "a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  RECT single{0, 0, 200, 0};
  EXPECT_EQ(DrawTextA(c.dc(), "a b c", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  // Prefix characters are not drawn: "&&" is one ampersand.
  RECT p1{0, 0, 200, 0}, p2{0, 0, 200, 0};
  // Measures as "Save & go": the first ampersand marks the S and the doubled one leaves a single
  // character. The second call gets that text literally, so the widths must match.
  DrawTextA(c.dc(), "&Save && go", -1, &p1, DT_CALCRECT);
  DrawTextA(c.dc(), "Save & go", -1, &p2, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(p1.right, p2.right);
  RECT p3{0, 0, 200, 0};
  DrawTextA(c.dc(), "&Save && go", -1, &p3, DT_CALCRECT | DT_NOPREFIX);
  // With DT_NOPREFIX all three ampersands are drawn, two more than in the plain text.
  EXPECT_GT(p3.right, p2.right);
}

TEST(GdiText, DrawTextAlignsInsideItsRectangle) {
  Canvas c(100, 40);
  FontScope f(c.dc(), MakeFont("Arial", -12));
  SetBkMode(c.dc(), TRANSPARENT);
  SIZE ext;
  GetTextExtentPointA(c.dc(), "HI", 2, &ext);
  RECT r{10, 5, 90, 35};
  DrawTextA(c.dc(), "HI", 2, &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  RECT ink = InkBox(c);
  EXPECT_LE(ink.right, 90);
  // Right alignment puts the text cell against column 90, so the ink lies between 90 less the text
  // width and 90.
  EXPECT_GE(ink.left, 90 - ext.cx);
  c.Fill(kWhite);
  DrawTextA(c.dc(), "HI", 2, &r, DT_CENTER | DT_SINGLELINE);
  ink = InkBox(c);
  // The rectangle is 80 wide, and half of what the text leaves free goes on the left. A text 12
  // wide would start at 10 + 34 = 44.
  EXPECT_GE(ink.left, 10 + (80 - ext.cx) / 2);
  EXPECT_LE(ink.right, 10 + (80 - ext.cx) / 2 + ext.cx);
  // DT_VCENTER is not given this time, so the line sits at the top and its ink begins within the
  // first line height.
  EXPECT_LT(ink.top, 5 + ext.cy);
  // Drawing is clipped to the rectangle unless asked otherwise.
  c.Fill(kWhite);
  // Far smaller than the text, so any ink at column or row 3 and beyond would show that the clip
  // was missing.
  RECT tiny{0, 0, 3, 3};
  DrawTextA(c.dc(), "HHHH", 4, &tiny, DT_LEFT);
  ink = InkBox(c);
  EXPECT_LE(ink.right, 3);
  EXPECT_LE(ink.bottom, 3);
}

TEST(GdiText, TabbedTextUsesTheTabStops) {
  Canvas c(300, 30);
  FontScope f(c.dc(), MakeFont("Arial", -12));
  SIZE a;
  GetTextExtentPointA(c.dc(), "a", 1, &a);
  // Stops are distances from the tab origin and not from the end of the text before them.
  INT stops[] = {50, 120};
  DWORD ext = GetTabbedTextExtentA(c.dc(), "a\tb\tc", 5, 2, stops);
  SIZE c1;
  GetTextExtentPointA(c.dc(), "c", 1, &c1);
  // The low word of the result is the width and the high word the height. The last letter starts
  // at the second stop, 120.
  EXPECT_EQ(LOWORD(ext), 120 + c1.cx);
  INT every[] = {40};
  // A single stop repeats at its multiples: the first tab goes to 40 and the second to 80. The
  // expected value uses the width of "a" for "b", so the two must be equally wide in this font.
  EXPECT_EQ(LOWORD(GetTabbedTextExtentA(c.dc(), "a\t\tb", 4, 1, every)), 80 + a.cx);
  SetBkMode(c.dc(), TRANSPARENT);
  // The last argument is the tab origin. With 10, the stop at 50 falls on column 60, while the
  // returned width is still counted from the start of the text: 50 plus the width of "b".
  LONG drawn = TabbedTextOutA(c.dc(), 10, 2, "a\tb", 3, 2, stops, 10);
  SIZE b;
  GetTextExtentPointA(c.dc(), "b", 1, &b);
  EXPECT_EQ(LOWORD(drawn), 50 + b.cx);
  RECT ink = InkBox(c);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 60 + b.cx);
  // The ink box alone would pass with just the "a" drawn, so this looks for ink where "b" must
  // stand.
  bool inkAfterStop = false;
  for (int x = 60; x < 60 + b.cx; ++x)
    for (int y = 0; y < 30; ++y) inkAfterStop |= c.at(x, y) != kWhite;
  EXPECT_TRUE(inkAfterStop);
}

TEST(GdiText, EnumFontFamiliesInAFixedOrder) {
  HDC dc = CreateCompatibleDC(nullptr);
  struct Found {
    std::vector<std::string> names;
    std::vector<DWORD> types;
  } first, second;
  // Captures nothing, because only such a lambda converts to the plain callback pointer; the
  // results travel through the LPARAM.
  auto collect = [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) -> int {
    auto* f = reinterpret_cast<Found*>(data);
    f->names.push_back(lf->lfFaceName);
    f->types.push_back(type);
    return 1;
  };
  EnumFontFamiliesA(dc, nullptr, collect, reinterpret_cast<LPARAM>(&first));
  EnumFontFamiliesA(dc, nullptr, collect, reinterpret_cast<LPARAM>(&second));
  ASSERT_FALSE(first.names.empty());
  EXPECT_EQ(first.names, second.names);
  // One family's styles; the callback's zero stops the walk.
  Found styles;
  // When one family is named, the LOGFONT passed in is the first member of an ENUMLOGFONT, so the
  // cast reaches the style name behind it.
  auto styleNames = [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) -> int {
    auto* elf = reinterpret_cast<const ENUMLOGFONTA*>(lf);
    reinterpret_cast<Found*>(data)->names.push_back(reinterpret_cast<const char*>(elf->elfStyle));
    return 1;
  };
  for (std::size_t i = 0; i < first.names.size(); ++i) {
    // Takes the first TrueType family and stops. If there is none, the list stays empty and the
    // size check below fails.
    if (first.types[i] != TRUETYPE_FONTTYPE) continue;
    EnumFontFamiliesA(dc, first.names[i].c_str(), styleNames, reinterpret_cast<LPARAM>(&styles));
    break;
  }
  ASSERT_GE(styles.names.size(), 2u);
  EXPECT_EQ(styles.names[0], "Regular");
  EXPECT_EQ(styles.names[1], "Bold");
  int calls = 0;
  // The function returns what the last callback returned, here 0, and the counter shows that there
  // was no further call.
  EXPECT_EQ(EnumFontFamiliesA(
                dc, nullptr,
                [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) -> int {
                  ++*reinterpret_cast<int*>(data);
                  return 0;
                },
                reinterpret_cast<LPARAM>(&calls)),
            0);
  EXPECT_EQ(calls, 1);
  DeleteDC(dc);
}

namespace {

// Area is the shoelace sum, with the last point joined back to the first. Its sign gives the
// direction: (0,0), (1,0), (1,1), (0,1) gives +1, and the same points in reverse give -1.
struct Contour {
  std::vector<std::pair<double, double>> points;
  double Area() const {
    double a = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      auto [x0, y0] = points[i];
      auto [x1, y1] = points[(i + 1) % points.size()];
      a += x0 * y1 - x1 * y0;
    }
    return a / 2;
  }
};

// The fraction counts 65536ths and is added for negative numbers too: value 1 with fract 32768 is
// 1.5, and value -1 with the same fract is -0.5.
double Fx(FIXED f) { return f.value + f.fract / 65536.0; }

// Contours of a native outline, curve control points included.
std::vector<Contour> Contours(const std::vector<std::uint8_t>& buf) {
  std::vector<Contour> out;
  std::size_t pos = 0;
  // The buffer is a run of contours, each a header followed by curve records. The fields are
  // copied out with memcpy, so no offset has to be aligned.
  while (pos + sizeof(TTPOLYGONHEADER) <= buf.size()) {
    TTPOLYGONHEADER h;
    std::memcpy(&h, buf.data() + pos, sizeof h);
    EXPECT_EQ(h.dwType, TT_POLYGON_TYPE);
    Contour c;
    c.points.emplace_back(Fx(h.pfxStart.x), Fx(h.pfxStart.y));
    std::size_t p = pos + sizeof h;
    // cb is the size of the whole contour, its header included, so it bounds the curve records and
    // also leads to the next header. Four bytes are the type and count that precede the points.
    while (p + 4 <= pos + h.cb) {
      WORD type, count;
      std::memcpy(&type, buf.data() + p, 2);
      std::memcpy(&count, buf.data() + p + 2, 2);
      EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE);
      for (WORD k = 0; k < count; ++k) {
        POINTFX pt;
        std::memcpy(&pt, buf.data() + p + 4 + k * sizeof(POINTFX), sizeof pt);
        c.points.emplace_back(Fx(pt.x), Fx(pt.y));
      }
      // A curve record with 3 points takes 4 + 3 * 8 = 28 bytes.
      p += 4 + count * sizeof(POINTFX);
    }
    out.push_back(c);
    pos += h.cb;
  }
  return out;
}

}  // namespace

TEST(GdiText, GlyphOutlineMatrixScalesTheOutline) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = MakeFont("Arial", -100);
  HGDIOBJ old = SelectObject(dc, font);
  // A FIXED lists its fraction before its value, so {0, 1} is 1.0 and {0, 2} is 2.0.
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  const MAT2 twice{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
  GLYPHMETRICS gm1, gm2;
  // With no buffer the call returns the size needed, which is then used to allocate both outlines.
  DWORD size = GetGlyphOutlineA(dc, 'I', GGO_NATIVE, &gm1, 0, nullptr, &identity);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> a(size), b(size);
  EXPECT_EQ(GetGlyphOutlineA(dc, 'I', GGO_NATIVE, &gm1, size, a.data(), &identity), size);
  // Scaling moves the points but does not change their number, so the size is the same.
  EXPECT_EQ(GetGlyphOutlineA(dc, 'I', GGO_NATIVE, &gm2, size, b.data(), &twice), size);
  auto ca = Contours(a), cb = Contours(b);
  ASSERT_EQ(ca.size(), cb.size());
  for (std::size_t i = 0; i < ca.size(); ++i)
    for (std::size_t k = 0; k < ca[i].points.size(); ++k) {
      EXPECT_NEAR(cb[i].points[k].first, 2 * ca[i].points[k].first, 1e-3);
      EXPECT_NEAR(cb[i].points[k].second, 2 * ca[i].points[k].second, 1e-3);
    }
  EXPECT_EQ(gm2.gmCellIncX, 2 * gm1.gmCellIncX);
  // The black box is in whole pixels, so rounding may put it one off the exact double.
  EXPECT_NEAR(static_cast<double>(gm2.gmBlackBoxX), 2.0 * gm1.gmBlackBoxX, 1.0);
  // 99 is not a known format, so even a size query fails.
  EXPECT_EQ(GetGlyphOutlineA(dc, 'I', 99, &gm1, 0, nullptr, &identity), GDI_ERROR);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

TEST(GdiText, GlyphOutlineOfOHasTwoContoursOfOppositeOrientation) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The large size keeps both contour areas far above the 1000 checked below, so neither sign can
  // come from rounding.
  HFONT font = MakeFont("Arial", -1000);
  HGDIOBJ old = SelectObject(dc, font);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm;
  DWORD size = GetGlyphOutlineA(dc, 'O', GGO_NATIVE, &gm, 0, nullptr, &identity);
  ASSERT_NE(size, GDI_ERROR);
  std::vector<std::uint8_t> buf(size);
  ASSERT_EQ(GetGlyphOutlineA(dc, 'O', GGO_NATIVE, &gm, size, buf.data(), &identity), size);
  auto contours = Contours(buf);
  ASSERT_EQ(contours.size(), 2u);
  double a0 = contours[0].Area(), a1 = contours[1].Area();
  // The product is negative only when the two signs differ, whichever contour comes first.
  EXPECT_LT(a0 * a1, 0);  // one runs each way: the hole
  EXPECT_GT(std::abs(a0), 1000.0);
  EXPECT_GT(std::abs(a1), 1000.0);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

TEST(GdiText, AgDegreeAtNinePointsMatchesTheStoredImage) {
  Canvas c(40, 20);
  // 9 points at 96 dots per inch: a 12-pixel character height.
  FontScope f(c.dc(), MakeFont("Arial", -12));
  SetBkMode(c.dc(), TRANSPARENT);
  // 0xB0 is the degree sign in Windows-1252, one byte, so the count is 3.
  TextOutA(c.dc(), 2, 2, "Ag\xB0", 3);
  // Only exact white and black have a character here; the next check relies on any other colour
  // coming out as '?'.
  std::string grid = c.Grid({{kWhite, '.'}, {kBlack, '#'}});
  EXPECT_EQ(grid.find('?'), std::string::npos) << "text pixels are exact black or white";
  // Three separate glyphs: the degree sign stays above the baseline, the g goes below it.
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc(), &tm);
  RECT ink = InkBox(c);
  // The text starts at row 2, so the baseline is at 2 plus the ascent; only the tail of the g goes
  // below it.
  EXPECT_GT(ink.bottom, 2 + tm.tmAscent);
  const std::string path = std::string(KELVQ_TEST_DATA_DIR) + "/gdi/text_Ag_degree_9pt.txt";
  std::ifstream in(path);
  if (!in) {
    // Without a stored image the test fails and does not pass silently; the message carries the
    // drawn grid for inspection.
    ADD_FAILURE() << "no stored image at " << path << "; this is what the engine drew:\n" << grid;
    return;
  }
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(grid, expected.str());
}
