/*
 * Exercises the win32 font engine from name lookup to glyph masks and outlines, through its public
 * calls and, in places, the detail functions beneath them. Request builds the input for OpenFace
 * and detail::Resolve, and the face that comes back feeds Metrics, Advance, Glyph and
 * GlyphOutline. Outline tests carry raw bytes from NativeOutline through ParseNative into
 * contours, which Flatten and SignedArea reduce to polygons with a direction. Many expected values
 * depend on particular font families being installed. The antialiasing setting outlasts a single
 * call, so the test that turns it on also turns it off.
 */
#include "platform/win32/fontengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/fontinternal.h"

using namespace win32;
using namespace win32::fonts;

namespace {

FontRequest Request(const char* name, int height, int weight = 400, bool italic = false) {
  FontRequest r;
  r.faceName = name;
  r.height = height;
  r.weight = weight;
  r.italic = italic;
  return r;
}

// The integer part is signed and the fraction always adds to it, so value -1 with fract 0x8000 is
// -0.5, not -1.5.
double ToDouble(FIXED f) { return f.value + f.fract / 65536.0; }

struct Pt {
  double x, y;
};

// For a spline the points are its control points followed by one final on-curve point; for a line
// each point is a vertex.
struct Record {
  WORD type;
  std::vector<Pt> points;
};

// The start point stands apart because no record repeats it as a first point: each record
// continues from where the previous one ended.
struct Contour {
  Pt start;
  std::vector<Record> records;
};

// Reads native records as a program walking the buffer would, checking the layout.
std::vector<Contour> ParseNative(const std::vector<std::uint8_t>& data) {
  std::vector<Contour> contours;
  std::size_t at = 0;
  while (at < data.size()) {
    TTPOLYGONHEADER header;
    EXPECT_LE(at + sizeof header, data.size());
    // Copying into a local header avoids reading a structure through a byte pointer that may not
    // be aligned for it.
    std::memcpy(&header, data.data() + at, sizeof header);
    EXPECT_EQ(header.dwType, TT_POLYGON_TYPE);
    EXPECT_EQ(header.cb % 4, 0u);
    EXPECT_LE(at + header.cb, data.size());
    // The EXPECT checks above report but do not stop, so this return is what ends a bad walk. A cb
    // of zero would otherwise leave the position unchanged and loop for ever.
    if (header.cb < sizeof header || at + header.cb > data.size()) return {};
    Contour contour;
    contour.start = {ToDouble(header.pfxStart.x), ToDouble(header.pfxStart.y)};
    std::size_t curve = at + sizeof header;
    while (curve < at + header.cb) {
      WORD head[2];
      std::memcpy(head, data.data() + curve, sizeof head);
      Record record{head[0], {}};
      EXPECT_TRUE(record.type == TT_PRIM_LINE || record.type == TT_PRIM_QSPLINE) << record.type;
      EXPECT_GE(head[1], record.type == TT_PRIM_QSPLINE ? 2 : 1);
      for (WORD i = 0; i < head[1]; ++i) {
        POINTFX p;
        // The 4 skips the type and count words at the head of the record; the points follow them
        // without a gap.
        std::memcpy(&p, data.data() + curve + 4 + i * sizeof p, sizeof p);
        record.points.push_back({ToDouble(p.x), ToDouble(p.y)});
      }
      curve += 4 + head[1] * sizeof(POINTFX);
      contour.records.push_back(std::move(record));
    }
    // The records must fill the contour's byte count exactly, so a wrong point count shows up here
    // even if the walk stayed inside the buffer.
    EXPECT_EQ(curve, at + header.cb);
    contours.push_back(std::move(contour));
    at += header.cb;
  }
  return contours;
}

// Evaluates a quadratic Bezier curve with control point b. It gives a at t = 0 and c at t = 1, and
// at t = 0.5 a quarter of a, half of b and a quarter of c.
Pt Quad(Pt a, Pt b, Pt c, double t) {
  double u = 1 - t;
  return {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y};
}

// The contour as a closed polygon, splines finely subdivided (implied on-curve points
// at the midpoints of consecutive control points).
std::vector<Pt> Flatten(const Contour& contour) {
  std::vector<Pt> poly{contour.start};
  Pt current = contour.start;
  for (const Record& r : contour.records) {
    if (r.type == TT_PRIM_LINE) {
      for (Pt p : r.points) poly.push_back(current = p);
      continue;
    }
    // A record of n points holds n - 1 curves. With controls B0 and B1 and end C, the first curve
    // ends midway between B0 and B1, and the second runs from there through B1 to C.
    for (std::size_t k = 0; k + 1 < r.points.size(); ++k) {
      Pt b = r.points[k];
      Pt c = k + 2 == r.points.size() ? r.points[k + 1]
                                      : Pt{(b.x + r.points[k + 1].x) / 2, (b.y + r.points[k + 1].y) / 2};
      // Counting starts at 1 because the point at t = 0 is already the last one in the polygon.
      for (int i = 1; i <= 16; ++i) poly.push_back(Quad(current, b, c, i / 16.0));
      current = c;
    }
  }
  return poly;
}

// Shoelace formula; the modulo joins the last point to the first, so the polygon need not repeat
// its start. With y up a counter-clockwise outline is positive: (0,0), (1,0), (1,1), (0,1) gives 2
// / 2 = 1.
double SignedArea(const std::vector<Pt>& poly) {
  double area = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Pt& a = poly[i];
    const Pt& b = poly[(i + 1) % poly.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

// Asks for the size with no buffer, then fetches the data with exactly that much room. Both calls
// must report the same size, which makes every outline test check the two-step protocol as well.
std::vector<std::uint8_t> NativeOutline(const Face& face, UINT ch, GLYPHMETRICS* gm = nullptr) {
  GLYPHMETRICS local{};
  DWORD size = GlyphOutline(face, ch, GGO_NATIVE, gm ? gm : &local, 0, nullptr);
  EXPECT_NE(size, GDI_ERROR);
  std::vector<std::uint8_t> data(size);
  EXPECT_EQ(GlyphOutline(face, ch, GGO_NATIVE, gm ? gm : &local, size, data.data()), size);
  return data;
}

// Gives the file a request resolves to, so that tests can compare pointers to tell whether two
// requests end at the same font file.
const detail::FontFile* ResolvedFile(const char* name, int weight = 400, bool italic = false) {
  return detail::Resolve(Request(name, -12, weight, italic)).file;
}

}  // namespace

TEST(FontEngine, WindowsNamesResolveToFixedSubstitutes) {
  struct Case {
    const char* asked;
    const char* reported;
    const char* installed;  // the family whose faces it must use
  } cases[] = {
      {"Arial", "Arial", "Liberation Sans"},
      {"ARIAL", "Arial", "Liberation Sans"},
      {"MS Sans Serif", "MS Sans Serif", "Liberation Sans"},
      {"System", "System", "Liberation Sans"},
      {"Times New Roman", "Times New Roman", "Liberation Serif"},
      {"Courier New", "Courier New", "Liberation Mono"},
      {"Courier", "Courier", "Nimbus Mono PS"},
      {"Helvetica", "Helvetica", "Nimbus Sans"},
      {"Symbol", "Symbol", "Standard Symbols PS"},
      {"dejavu serif", "DejaVu Serif", "DejaVu Serif"},
      {"No Such Family", "DejaVu Sans", "DejaVu Sans"},
      {"", "DejaVu Sans", "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    detail::Resolution r = detail::Resolve(Request(c.asked, -12));
    ASSERT_NE(r.file, nullptr);
    EXPECT_EQ(r.reportedName, c.reported);
    // Pointer equality shows that the substitute is the very file its own name would select, while
    // reportedName still carries the name the program expects.
    EXPECT_EQ(r.file, ResolvedFile(c.installed));
    EXPECT_FALSE(r.fakeBold);
    EXPECT_FALSE(r.fakeItalic);
    EXPECT_EQ(Metrics(*OpenFace(Request(c.asked, -12))).faceName, c.reported);
  }
  // An unknown fixed-pitch or roman request keeps its kind.
  FontRequest fixed = Request("No Such Family", -12);
  // The high digit is the family kind and the low bits the pitch: 0x31 asks for modern and fixed,
  // and 0x12 below for roman and variable.
  fixed.pitchAndFamily = 0x31;
  EXPECT_EQ(detail::Resolve(fixed).reportedName, "DejaVu Sans Mono");
  FontRequest roman = Request("No Such Family", -12);
  roman.pitchAndFamily = 0x12;
  EXPECT_EQ(detail::Resolve(roman).reportedName, "DejaVu Serif");
}

TEST(FontEngine, StylesPickRealFacesOrSynthesiseThem) {
  const detail::FontFile* bold = ResolvedFile("Arial", 700);
  const detail::FontFile* italic = ResolvedFile("Arial", 400, true);
  ASSERT_TRUE(bold && italic);
  EXPECT_EQ(bold->weight, 700);
  EXPECT_FALSE(bold->italic);
  EXPECT_TRUE(italic->italic);
  // The real bold is a separate file from the regular one, so no emboldening is needed for it.
  EXPECT_NE(bold, ResolvedFile("Arial"));
  EXPECT_EQ(Metrics(*OpenFace(Request("Arial", -12, 700))).weight, 700);

  // The symbol family has one upright face: bold and italic are made from it.
  detail::Resolution r = detail::Resolve(Request("Symbol", -12, 700, true));
  // Both flags can be set together, since weight and slant are made up independently.
  EXPECT_TRUE(r.fakeBold);
  EXPECT_TRUE(r.fakeItalic);
  FacePtr plain = OpenFace(Request("Symbol", -24));
  FacePtr heavy = OpenFace(Request("Symbol", -24, 700));
  EXPECT_EQ(Metrics(*heavy).weight, 700);
  EXPECT_EQ(Metrics(*plain).charSet, 2);  // SYMBOL_CHARSET
  // Made-up bold widens the ink, and the advance grows by one pixel with it so that neighbouring
  // letters keep their distance.
  EXPECT_EQ(Advance(*heavy, 'a'), Advance(*plain, 'a') + 1);
  EXPECT_GT(Glyph(*heavy, 'a').width, Glyph(*plain, 'a').width);
}

TEST(FontEngine, MetricsFollowWindowsHeightRules) {
  // Negative heights are the em, positive ones the cell; Liberation Sans has Arial's metrics.
  FacePtr em12 = OpenFace(Request("Arial", -12));
  // The numbers hang together: ascent 11 plus descent 3 is the cell of 14, and 14 less the
  // internal leading of 2 is the requested em of 12.
  const FontMetrics& m = Metrics(*em12);
  EXPECT_EQ(m.ascent, 11);
  EXPECT_EQ(m.descent, 3);
  EXPECT_EQ(m.height, 14);
  EXPECT_EQ(m.internalLeading, 2);
  EXPECT_EQ(m.pitchAndFamily, 0x20 | 0x04 | 0x02 | 0x01);  // swiss, TrueType, vector, variable

  struct Case {
    const char* name;
    int height;
  } cases[] = {{"Arial", -12}, {"Arial", 16},        {"Arial", 0},    {"Times New Roman", -20},
               {"Courier New", 13}, {"Nimbus Sans", -30}, {"Symbol", 40}, {"DejaVu Sans", -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height));
    const FontMetrics& fm = Metrics(*OpenFace(Request(c.name, c.height)));
    EXPECT_EQ(fm.height, fm.ascent + fm.descent);
    EXPECT_GT(fm.descent, 0);
    // A negative height does not fix the cell in advance, so the cell is compared with itself here
    // and the em check below carries that case. Zero stands for the default cell of 16.
    int expected = c.height > 0 ? c.height : c.height == 0 ? 16 : fm.height;
    EXPECT_EQ(fm.height, expected);
    if (c.height < 0) {
      EXPECT_EQ(fm.height - fm.internalLeading, -c.height);
    }
    EXPECT_GT(fm.aveCharWidth, 0);
    EXPECT_GE(fm.maxCharWidth, fm.aveCharWidth);
    EXPECT_GT(fm.underlineThickness, 0);
    EXPECT_GT(fm.strikeOutPosition, 0);
  }

  const FontMetrics& mono = Metrics(*OpenFace(Request("Courier New", -13)));
  EXPECT_EQ(mono.pitchAndFamily & 0x01, 0);  // fixed pitch clears the bit
  EXPECT_EQ(mono.pitchAndFamily & 0xF0, 0x30);
  EXPECT_EQ(Metrics(*OpenFace(Request("Times New Roman", -13))).pitchAndFamily & 0xF0, 0x10);

  // A width stretches the glyphs to that average width.
  FontRequest wide = Request("Arial", -12);
  wide.width = 12;
  FacePtr stretched = OpenFace(wide);
  EXPECT_EQ(Metrics(*stretched).aveCharWidth, 12);
  // The width acts on the horizontal direction alone: the cell height is still the 14 of the
  // unstretched face.
  EXPECT_EQ(Metrics(*stretched).height, 14);
  EXPECT_GT(Advance(*stretched, 'n'), Advance(*em12, 'n'));
}

TEST(FontEngine, AdvancesAddUpToRunWidths) {
  FacePtr arial = OpenFace(Request("Arial", -12));
  // The escape \xB0 ends at the r, which is not a hexadecimal digit. Both bytes lie above 0x7F,
  // hence the cast to unsigned char below: a plain char may be negative there.
  const char* text = "Hello, W\xB0rld \x80";
  int sum = 0;
  for (const char* p = text; *p; ++p) sum += Advance(*arial, static_cast<unsigned char>(*p));
  EXPECT_EQ(TextWidth(*arial, text, static_cast<int>(std::strlen(text))), sum);
  EXPECT_EQ(TextWidth(*arial, text, 0), 0);
  // Null text measures zero even with a count of three, so the pointer must be checked before the
  // first character is read.
  EXPECT_EQ(TextWidth(*arial, nullptr, 3), 0);
  EXPECT_GT(Advance(*arial, 'W'), Advance(*arial, 'i'));
  // Windows-1252 bytes reach their Unicode glyphs: degree sign and euro have ink.
  EXPECT_GT(Glyph(*arial, 0xB0).height, 0);
  EXPECT_GT(Glyph(*arial, 0x80).height, 0);

  FacePtr courier = OpenFace(Request("Courier New", -13));
  int cell = Advance(*courier, 'm');
  // Narrow, wide and punctuation characters must all take one cell in a fixed-pitch face.
  EXPECT_EQ(TextWidth(*courier, "iWm.", 4), 4 * cell);
  EXPECT_EQ(Metrics(*courier).aveCharWidth, cell);

  // Masks, outlines and runs agree on the advance.
  for (unsigned char ch : std::string("aW .1")) {
    GLYPHMETRICS gm{};
    // With GGO_METRICS only failure is ruled out, because the return value may differ between a
    // letter and the space in this string.
    ASSERT_NE(GlyphOutline(*arial, ch, GGO_METRICS, &gm, 0, nullptr), GDI_ERROR);
    EXPECT_EQ(gm.gmCellIncX, Advance(*arial, ch));
    EXPECT_EQ(Glyph(*arial, ch).advance, Advance(*arial, ch));
  }
}

TEST(FontEngine, MonochromeMasksAreExact) {
  FacePtr arial = OpenFace(Request("Arial", -12));
  for (unsigned char ch : {'l', 'I'}) {
    SCOPED_TRACE(ch);
    const GlyphMask& bar = Glyph(*arial, ch);
    EXPECT_GE(bar.width, 1);
    // At this size a stem is one or two pixels wide, and with no antialiasing its mask must be
    // solid, without a grey edge or an empty column.
    EXPECT_LE(bar.width, 2);
    EXPECT_GE(bar.height, 8);
    EXPECT_EQ(bar.top, bar.height);  // stands on the baseline
    EXPECT_EQ(bar.pitch, bar.width);
    // The size is asserted before the contents are looked at, because all_of would also succeed on
    // an empty mask.
    ASSERT_EQ(bar.coverage.size(), static_cast<std::size_t>(bar.width * bar.height));
    EXPECT_TRUE(std::all_of(bar.coverage.begin(), bar.coverage.end(), [](std::uint8_t v) { return v == 255; }));
  }
  const GlyphMask& o = Glyph(*arial, 'O');
  EXPECT_TRUE(std::all_of(o.coverage.begin(), o.coverage.end(), [](std::uint8_t v) { return v == 0 || v == 255; }));
  EXPECT_EQ(&Glyph(*arial, 'O'), &o);  // cached
  EXPECT_EQ(Glyph(*arial, ' ').width, 0);

  // The same face must hold the smooth and the monochrome mask side by side: switching the mode
  // may neither return the cached one nor invalidate the reference o, which is read again below.
  // The setting goes back to false at once so that later tests see monochrome masks.
  SetAntialiasing(true);
  const GlyphMask& smooth = Glyph(*arial, 'O');
  SetAntialiasing(false);
  EXPECT_NE(&smooth, &o);
  EXPECT_TRUE(std::any_of(smooth.coverage.begin(), smooth.coverage.end(), [](std::uint8_t v) { return v > 0 && v < 255; }));
  // Smoothing changes the ink only; a different advance would make text layout depend on the
  // display setting.
  EXPECT_EQ(smooth.advance, o.advance);
}

TEST(FontEngine, OutlineOfOIsTwoOppositeContours) {
  for (const char* name : {"Arial", "Nimbus Sans", "Times"}) {  // TrueType, CFF, CFF
    SCOPED_TRACE(name);
    FacePtr face = OpenFace(Request(name, -100));
    GLYPHMETRICS gm{};
    std::vector<Contour> contours = ParseNative(NativeOutline(*face, 'O', &gm));
    ASSERT_EQ(contours.size(), 2u);
    double a0 = SignedArea(Flatten(contours[0]));
    double a1 = SignedArea(Flatten(contours[1]));
    // The order of the two contours is not fixed, so the one with the larger absolute area is
    // taken as the outer.
    const double outer = std::abs(a0) > std::abs(a1) ? a0 : a1;
    const double inner = std::abs(a0) > std::abs(a1) ? a1 : a0;
    EXPECT_LT(outer, 0);  // clockwise with y up
    EXPECT_GT(inner, 0);
    // The hole must be a real one: more than a quarter of the outer area, not a sliver left by a
    // faulty conversion.
    EXPECT_GT(std::abs(inner), std::abs(outer) / 4);
    // The outline lies in the black box (y up, origin at its top left).
    for (const Contour& c : contours)
      for (Pt p : Flatten(c)) {
        // The 0.01 allows for rounding in the fixed-point values and the subdivision.
        EXPECT_GE(p.x, gm.gmptGlyphOrigin.x - 0.01);
        EXPECT_LE(p.x, gm.gmptGlyphOrigin.x + static_cast<double>(gm.gmBlackBoxX) + 0.01);
        EXPECT_LE(p.y, gm.gmptGlyphOrigin.y + 0.01);
        EXPECT_GE(p.y, gm.gmptGlyphOrigin.y - static_cast<double>(gm.gmBlackBoxY) - 0.01);
      }
    EXPECT_GT(gm.gmBlackBoxY, 60u);
    // TrueType's runs of control points stay whole; converted cubics come one piece each.
    bool longSpline = false;
    // A lone quadratic has two points, its control and its end, so a record with more than two
    // shows that a run was kept together.
    for (const Contour& c : contours)
      for (const Record& r : c.records) longSpline = longSpline || r.points.size() > 2;
    EXPECT_EQ(longSpline, std::string(name) == "Arial");
  }
}

TEST(FontEngine, CubicFontsGiveOnlyLinesAndQuadraticSplines) {
  // The large em gives the curves enough size for the conversion from cubics to need many pieces.
  FacePtr face = OpenFace(Request("Nimbus Sans", -1000));
  std::size_t splines = 0;
  for (unsigned char ch : std::string("SOg&8@")) {
    for (const Contour& c : ParseNative(NativeOutline(*face, ch)))
      for (const Record& r : c.records) {
        EXPECT_TRUE(r.type == TT_PRIM_LINE || r.type == TT_PRIM_QSPLINE);
        if (r.type == TT_PRIM_QSPLINE) ++splines;
      }
  }
  // Without a minimum the loop would also pass on empty outlines, since it would then have nothing
  // to check.
  EXPECT_GT(splines, 20u);
}

TEST(FontEngine, OutlineSizeQueryFollowsGetGlyphOutline) {
  FacePtr face = OpenFace(Request("Arial", -40));
  GLYPHMETRICS gm{};
  DWORD size = GlyphOutline(*face, 'A', GGO_NATIVE, &gm, 0, nullptr);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, sizeof(TTPOLYGONHEADER));
  // The 0xAB filling marks untouched memory: the first byte shows whether a refused call wrote
  // anything, and the 8 spare bytes whether a successful one went too far.
  std::vector<std::uint8_t> buffer(size + 8, 0xAB);
  EXPECT_EQ(GlyphOutline(*face, 'A', GGO_NATIVE, &gm, 0, buffer.data()), size);  // zero size: a query
  EXPECT_EQ(buffer[0], 0xAB);
  // One byte too few is an error, unlike a size of zero, and nothing may be written in part.
  EXPECT_EQ(GlyphOutline(*face, 'A', GGO_NATIVE, &gm, size - 1, buffer.data()), GDI_ERROR);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(GlyphOutline(*face, 'A', GGO_NATIVE, &gm, size + 8, buffer.data()), size);
  EXPECT_EQ(buffer[size], 0xAB);  // nothing written past the data
  // An A has two contours, its outline and the hole above the crossbar.
  EXPECT_EQ(ParseNative(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + size)).size(), 2u);

  GLYPHMETRICS metricsOnly{};
  EXPECT_EQ(GlyphOutline(*face, 'A', GGO_METRICS, &metricsOnly, 0, nullptr), 1u);
  // Comparing raw bytes is sound here because both structures started zeroed, so a field left
  // unset in one of them would show as a difference.
  EXPECT_EQ(std::memcmp(&metricsOnly, &gm, sizeof gm), 0);

  // A blank has no outline and a one-pixel box; bad characters and formats fail.
  GLYPHMETRICS blank{};
  EXPECT_EQ(GlyphOutline(*face, ' ', GGO_NATIVE, &blank, 0, nullptr), 0u);
  EXPECT_EQ(blank.gmBlackBoxX, 1u);
  EXPECT_EQ(blank.gmBlackBoxY, 1u);
  EXPECT_EQ(blank.gmCellIncX, Advance(*face, ' '));
  // 0x141 must be refused and not cut down to its low byte, which is 0x41, the letter A, and would
  // succeed.
  EXPECT_EQ(GlyphOutline(*face, 0x141, GGO_NATIVE, &gm, 0, nullptr), GDI_ERROR);
  EXPECT_EQ(GlyphOutline(*face, 'A', GGO_BITMAP, &gm, 0, nullptr), GDI_ERROR);
}

TEST(FontEngine, NativeRecordsKeepImpliedPointsAndApproximateCubics) {
  // The outline only borrows the three vectors' storage, so they must stay alive and keep their
  // size while it is in use.
  auto make = [](std::vector<FT_Vector>& points, std::vector<char>& tags, std::vector<short>& ends) {
    FT_Outline o{};
    o.n_points = static_cast<short>(points.size());
    o.n_contours = static_cast<short>(ends.size());
    o.points = points.data();
    o.tags = tags.data();
    o.contours = ends.data();
    return o;
  };
  const char on = FT_CURVE_TAG_ON, conic = FT_CURVE_TAG_CONIC, cubic = FT_CURVE_TAG_CUBIC;
  {
    // Square, then a contour starting off-curve with two consecutive control points,
    // then one of control points only.
    std::vector<FT_Vector> pts = {{0, 0}, {0, 640}, {640, 640}, {640, 0},
                                  {64, 0}, {0, 64}, {0, 128}, {64, 192}, {128, 128},
                                  {0, 0}, {0, 128}, {128, 128}, {128, 0}};
    std::vector<char> tags = {on, on, on, on, conic, on, conic, conic, on, conic, conic, conic, conic};
    // Each entry is the index of a contour's last point, so 3, 8, 12 splits the thirteen points
    // into groups of four, five and four.
    std::vector<short> ends = {3, 8, 12};
    FT_Outline o = make(pts, tags, ends);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(detail::AppendNativeOutline(o, data));
    std::vector<Contour> c = ParseNative(data);
    ASSERT_EQ(c.size(), 3u);
    ASSERT_EQ(c[0].records.size(), 1u);  // one line record, closing line implied
    EXPECT_EQ(c[0].records[0].points.size(), 3u);
    // The first point of this contour is a control, so the start moves to the on-curve point after
    // it, and the skipped control is used in the closing spline.
    EXPECT_EQ(c[1].start.x, 0);
    EXPECT_EQ(c[1].start.y, 1);  // (0, 64) in 26.6
    ASSERT_EQ(c[1].records.size(), 2u);
    EXPECT_EQ(c[1].records[0].type, TT_PRIM_QSPLINE);
    EXPECT_EQ(c[1].records[0].points.size(), 3u);  // two controls, then the on-curve point
    EXPECT_EQ(c[1].records[1].points.size(), 2u);  // back to the start through (64, 0)
    EXPECT_EQ(c[1].records[1].points[1].y, 1);
    EXPECT_EQ(c[2].start.x, 1);  // midpoint of the last and first controls
    EXPECT_EQ(c[2].start.y, 0);
    ASSERT_EQ(c[2].records.size(), 1u);
    // Four controls and the return to the start, with the on-curve points between the controls
    // left implied.
    EXPECT_EQ(c[2].records[0].points.size(), 5u);
  }
  {
    // A cubic quarter circle of radius 100 px: each quadratic piece stays within tolerance.
    const double k = 0.5523 * 6400;
    std::vector<FT_Vector> pts = {{6400, 0}, {6400, static_cast<FT_Pos>(k)}, {static_cast<FT_Pos>(k), 6400},
                                  {0, 6400}, {0, 0}};
    std::vector<char> tags = {on, cubic, cubic, on, on};
    std::vector<short> ends = {4};
    FT_Outline o = make(pts, tags, ends);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(detail::AppendNativeOutline(o, data));
    std::vector<Contour> c = ParseNative(data);
    ASSERT_EQ(c.size(), 1u);
    std::size_t pieces = 0;
    Pt current = c[0].start;
    // The reference curve in pixels, y up: k / 64 is about 55.23, the distance of the inner
    // controls along the tangents.
    auto cubicAt = [&](double t) {
      double u = 1 - t;
      double p[4][2] = {{100, 0}, {100, k / 64}, {k / 64, 100}, {0, 100}};
      return Pt{u * u * u * p[0][0] + 3 * u * u * t * p[1][0] + 3 * u * t * t * p[2][0] + t * t * t * p[3][0],
                u * u * u * p[0][1] + 3 * u * u * t * p[1][1] + 3 * u * t * t * p[2][1] + t * t * t * p[3][1]};
    };
    for (const Record& r : c[0].records) {
      if (r.type == TT_PRIM_LINE) {
        // Lines are not measured against the cubic, but the current point must still follow them
        // for the next spline to start in the right place.
        current = r.points.back();
        continue;
      }
      ASSERT_EQ(r.points.size(), 2u);
      ++pieces;
      for (int i = 0; i <= 8; ++i) {
        Pt q = Quad(current, r.points[0], r.points[1], i / 8.0);
        double best = 1e9;
        // The distance to the curve is taken as the smallest over 2001 samples of it, since equal
        // parameters on the piece and on the whole cubic do not mean equal positions.
        for (int j = 0; j <= 2000; ++j) {
          Pt p = cubicAt(j / 2000.0);
          best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        }
        EXPECT_LE(best, detail::kCubicTolerance + 0.01);
      }
      current = r.points[1];
    }
    // One quadratic would mean that the cubic was not split at all.
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(c[0].records.back().type, TT_PRIM_LINE);  // down to (0, 0)
  }
}

TEST(FontEngine, FamiliesComeInAFixedOrder) {
  const std::vector<FamilyInfo>& families = Families();
  const char* fixed[] = {"Arial", "Courier", "Courier New", "MS Sans Serif", "Symbol", "System", "Times New Roman"};
  // There must be more families than the fixed seven, or the loop below would index past the end
  // and the sorted remainder would be empty.
  ASSERT_GT(families.size(), std::size(fixed));
  for (std::size_t i = 0; i < std::size(fixed); ++i) EXPECT_EQ(families[i].name, fixed[i]);
  EXPECT_TRUE(families[0].scalable);
  EXPECT_EQ(families[0].pitchAndFamily, 34);   // variable pitch, swiss
  EXPECT_FALSE(families[3].scalable);          // MS Sans Serif is a bitmap family
  EXPECT_EQ(families[6].pitchAndFamily, 18);   // variable pitch, roman
  EXPECT_EQ(families[2].pitchAndFamily, 49);   // fixed pitch, modern

  std::vector<std::string> rest;
  // The remainder is compared by key, because the order applies to the folded names: DejaVu Sans
  // is found as "dejavu sans".
  for (std::size_t i = std::size(fixed); i < families.size(); ++i) rest.push_back(detail::FamilyKey(families[i].name));
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
  // In a sorted list equal keys are neighbours, so looking at adjacent pairs is enough to rule out
  // duplicates.
  EXPECT_EQ(std::adjacent_find(rest.begin(), rest.end()), rest.end());
  for (const char* installed : {"dejavu sans", "dejavu serif", "liberation sans", "nimbus sans"})
    EXPECT_NE(std::find(rest.begin(), rest.end(), installed), rest.end()) << installed;
  // Positions in rest are offset by the seven fixed names. The key must be present, as a miss
  // would index one past the last family.
  auto info = [&](const char* key) {
    return families[std::size(fixed) + (std::find(rest.begin(), rest.end(), key) - rest.begin())];
  };
  EXPECT_EQ(info("dejavu sans").pitchAndFamily, 34);
  EXPECT_EQ(info("dejavu serif").pitchAndFamily, 18);
  EXPECT_EQ(info("dejavu sans mono").pitchAndFamily, 49);
  // A second call returns the same vector, so callers may keep the reference.
  EXPECT_EQ(&Families(), &families);

  std::vector<StyleInfo> styles = FamilyStyles("arial");
  ASSERT_EQ(styles.size(), 4u);
  EXPECT_EQ(styles[0].name, "Regular");
  EXPECT_EQ(styles[0].weight, 400);
  // Styles come upright before italic, and regular before bold within each.
  EXPECT_EQ(styles[1].weight, 700);
  EXPECT_FALSE(styles[1].italic);
  EXPECT_TRUE(styles[2].italic);
  EXPECT_EQ(styles[3].name, "Bold Italic");
  EXPECT_TRUE(FamilyStyles("No Such Family").empty());
}

TEST(FontEngine, FacesAreSharedByRequest) {
  FacePtr a = OpenFace(Request("Arial", -12));
  // Names are matched without regard to case before a face is shared.
  EXPECT_EQ(OpenFace(Request("arial", -12)), a);
  EXPECT_NE(OpenFace(Request("Arial", -13)), a);
  EXPECT_NE(OpenFace(Request("Arial", -12, 700)), a);
  FontRequest underlined = Request("Arial", -12);
  underlined.underline = true;
  FacePtr u = OpenFace(underlined);
  // The underline is part of a face's metrics, so an underlined request cannot share the plain
  // face although its glyphs look the same.
  EXPECT_NE(u, a);
  EXPECT_TRUE(Metrics(*u).underline);
  EXPECT_GE(Metrics(*u).underlinePosition + Metrics(*u).underlineThickness, 1);
  // A face outlives the cache's hold on it.
  const GlyphMask* kept = &Glyph(*a, 'k');
  // Opens forty other sizes, -101 to -140, to push the first face out of any small cache. The
  // pointer held in a must keep both the face and its glyph masks where they are.
  for (int h = 1; h <= 40; ++h) OpenFace(Request("Arial", -h - 100));
  EXPECT_EQ(&Glyph(*a, 'k'), kept);
}
