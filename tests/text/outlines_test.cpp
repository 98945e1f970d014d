// Glyph outlines from both font technologies, below the font files: the glyph
// store, the TrueType native-outline walker on hand-made buffers, the charstring
// interpreter and the Type 1 flattener on hand-made path records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/arrays.h"
#include "platform/win32/fontengine.h"
#include "tests/text/type1_fonts.h"
#include "text/fonts/charstrings.h"
#include "text/fonts/glyphstore.h"
#include "text/fonts/ttoutline.h"
#include "toolbox/memory.h"

namespace {

using namespace type1fixture;

class Outlines : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with the store a fresh program has: none yet, so its growth from
    // nothing is seen whatever ran before.
    if (gGlyphOutline) DisposePtr(reinterpret_cast<Ptr>(gGlyphOutline));
    gGlyphOutline = nullptr;
    gGlyphOutlineCapacity = 0;
    gGlyphOutlineTop = -1;
    gInternalLimitFlag = 0;
    gGlyphToleranceSquared = 0;
  }
  void TearDown() override {
    gGlyphOutlineTop = -1;
    gInternalLimitFlag = 0;
  }
  static std::vector<GlyphOutlinePoint> Store() {
    return std::vector<GlyphOutlinePoint>(gGlyphOutline, gGlyphOutline + gGlyphOutlineTop + 1);
  }
};

constexpr std::int32_t F(double v) { return static_cast<std::int32_t>(v * 65536); }

// ---------------------------------------------------------------------------
// The store

TEST_F(Outlines, TheStoreGrowsInFiftiesAndStopsBelowItsLimit) {
  ASSERT_EQ(ReserveGlyphOutline(1), 0);
  EXPECT_EQ(gGlyphOutlineCapacity, 50);
  const std::int32_t capacity = gGlyphOutlineCapacity;
  for (std::int32_t i = 0; i < capacity; ++i) GlyphLineTo(F(i), 0);
  EXPECT_EQ(gGlyphOutlineTop, capacity - 1);
  EXPECT_EQ(gGlyphOutlineCapacity, capacity);
  ASSERT_EQ(ReserveGlyphOutline(1), 0);
  EXPECT_EQ(gGlyphOutlineCapacity, capacity + 50);

  // A reservation past the last index 32767 fails whatever memory there is; 32768 records fit.
  gGlyphOutlineTop = -1;
  EXPECT_EQ(ReserveGlyphOutline(32767), 0);
  EXPECT_EQ(gGlyphOutlineCapacity, kGlyphOutlineLimit);
  EXPECT_EQ(gInternalLimitFlag, 0);
  gGlyphOutlineTop = 32766;
  GlyphMoveTo(F(3), F(4));
  EXPECT_EQ(gGlyphOutlineTop, 32767);
  GlyphLineTo(F(5), F(6));  // dropped
  EXPECT_EQ(gGlyphOutlineTop, 32767);
  EXPECT_EQ(gInternalLimitFlag, 1);
  EXPECT_EQ(gGlyphOutline[32767].kind, kGlyphMoveTo);
  EXPECT_EQ(gGlyphOutline[32767].x, 3.0f);
}

TEST_F(Outlines, FixedValuesConvertExactly) {
  EXPECT_EQ(FixedToReal(98304), 1.5);
  EXPECT_EQ(FixedToReal(-32768), -0.5);
  EXPECT_EQ(FixedToReal(-16384), -0.25);
  EXPECT_EQ(FixedToReal(1), 1.0 / 65536);
  EXPECT_EQ(FixedToReal(INT32_MIN), -32768.0);
}

// ---------------------------------------------------------------------------
// TrueType native outlines

// A native outline buffer written record by record.
struct Native {
  std::vector<std::uint8_t> bytes;
  std::size_t header = 0;

  void Put32(std::uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<std::uint8_t*>(&v), reinterpret_cast<std::uint8_t*>(&v) + 4); }
  void Put16(std::uint16_t v) { bytes.insert(bytes.end(), reinterpret_cast<std::uint8_t*>(&v), reinterpret_cast<std::uint8_t*>(&v) + 2); }
  void Point(double x, double y) {
    Put32(static_cast<std::uint32_t>(F(x)));
    Put32(static_cast<std::uint32_t>(F(y)));
  }
  void Polygon(double x, double y) {
    header = bytes.size();
    Put32(0);
    Put32(win32::TT_POLYGON_TYPE);
    Point(x, y);
  }
  void Curve(std::uint16_t type, std::initializer_list<std::pair<double, double>> points, int countSlip = 0) {
    Put16(type);
    Put16(static_cast<std::uint16_t>(points.size() + countSlip));
    for (auto [x, y] : points) Point(x, y);
  }
  void End(int cbSlip = 0) {
    const auto cb = static_cast<std::uint32_t>(bytes.size() - header + cbSlip);
    std::memcpy(bytes.data() + header, &cb, 4);
  }
  void Walk() { WalkNativeGlyphOutline(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())); }
};

TEST_F(Outlines, TheWalkerClosesContoursAndSplitsSplinesAtImpliedPoints) {
  gSplineSubdivisionMode = 1;
  Native n;
  n.Polygon(0, 0);
  n.Curve(win32::TT_PRIM_LINE, {{10, 0}, {10, 10}});
  n.Curve(win32::TT_PRIM_QSPLINE, {{0, 20}, {0, 10}});  // control and end: one piece
  n.End();
  n.Polygon(100, 0);
  n.Curve(win32::TT_PRIM_QSPLINE, {{110, 0}, {120, 10}, {120, 20}});  // two pieces meeting at (115, 5)
  n.End();
  n.Walk();
  const auto s = Store();
  ASSERT_EQ(s.size(), 11u);
  const float expected[11][3] = {{0, 0, 0},   {10, 0, 1},  {10, 10, 1}, {10, 10, 1}, {0, 10, 1},  {0, 0, 1},
                                 {100, 0, 0}, {100, 0, 1}, {115, 5, 1}, {120, 20, 1}, {100, 0, 1}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].x, expected[i][0]) << i;
    EXPECT_EQ(s[i].y, expected[i][1]) << i;
    EXPECT_EQ(s[i].kind, expected[i][2]) << i;
  }
}

TEST_F(Outlines, DamagedBuffersStopTheWalk) {
  struct Case {
    const char* what;
    int cb;         // the polygon's size, -1 as it is
    int countSlip;  // added to the line record's point count
    std::size_t kept;
  } cases[] = {
      {"a sound polygon", -1, 0, 4},
      {"cb = 0", 0, 0, 0},
      {"cb below the header", 8, 0, 0},
      {"cb past the buffer", 1000, 0, 0},
      // The contour in hand is closed and the walk ends.
      {"cpfx past the polygon", -1, 1, 2},
      {"cpfx far past it", -1, 4000, 2},
  };
  for (const Case& c : cases) {
    gGlyphOutlineTop = -1;
    Native n;
    n.Polygon(0, 0);
    n.Curve(win32::TT_PRIM_LINE, {{10, 0}, {10, 10}}, c.countSlip);
    n.End();
    if (c.cb >= 0) std::memcpy(n.bytes.data(), &c.cb, 4);
    n.Walk();
    EXPECT_EQ(Store().size(), c.kept) << c.what;
  }
}

TEST_F(Outlines, SubdivisionByModeAndTolerance) {
  const FixedPoint piece[3] = {{0, 0}, {F(40), F(40)}, {F(80), 0}};
  struct Case {
    std::int16_t mode;
    double tolerance;
    std::int32_t points;
  } cases[] = {
      {1, 0, 1}, {2, 0, 2}, {4, 0, 8},
      {0, 83.3, 1},  // chord 80 is within the tolerance
      {0, 40.5, 4},  // each half's chord of 44.7 is split once more
  };
  for (const Case& c : cases) {
    gGlyphOutlineTop = -1;
    gGlyphToleranceSquared = c.tolerance * c.tolerance;
    SubdivideQuadraticSpline(piece, c.mode);
    const auto s = Store();
    ASSERT_EQ(static_cast<std::int32_t>(s.size()), c.points) << c.mode << " " << c.tolerance;
    EXPECT_EQ(s.back().x, 80.0f);
    EXPECT_EQ(s.back().y, 0.0f);
  }
  // A huge mode stops at 16 levels: 65536 pieces, of which the store keeps what fits.
  gGlyphOutlineTop = -1;
  SubdivideQuadraticSpline(piece, 30);
  EXPECT_EQ(gGlyphOutlineTop, kGlyphOutlineLimit - 1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  EXPECT_EQ(MidpointFixed(-3, 0), -1);
  EXPECT_EQ(MidpointFixed(INT32_MAX, INT32_MAX), INT32_MAX);
}

// ---------------------------------------------------------------------------
// Charstrings

// A font record with one glyph whose records the interpreter appends.
struct OneGlyphFont {
  Type1FontRecord font{};
  Type1GlyphRecord glyph{};
  std::vector<Type1SubrEntry> subrs;
  std::string text;

  OneGlyphFont() {
    font.glyphs = &glyph;
    font.glyphCount = 1;
    font.lastPath = -1;
    glyph.firstPath = -1;
    for (std::int16_t& g : font.codeToGlyph) g = -1;
    font.codeToGlyph['x'] = 0;
  }
  ~OneGlyphFont() {
    if (font.paths) DisposePtr(reinterpret_cast<Ptr>(font.paths));
  }
  void Subroutines(const std::vector<std::string>& plain) {
    text = "....";
    for (const std::string& s : plain) {
      subrs.push_back({static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(s.size())});
      text += s;
    }
    font.subrs = subrs.data();
    font.subrCount = static_cast<std::int16_t>(subrs.size());
  }
  std::int16_t Run(const std::string& cs) {
    ClearOperandStack(&gOperandStack);
    ClearOperandStack(&gAuxiliaryStack);
    CharStringState state{0, 0, 0, 0, 0};
    return RunCharString(&font, text.data(), static_cast<std::int32_t>(text.size()),
                         reinterpret_cast<const std::uint8_t*>(cs.data()), static_cast<std::int32_t>(cs.size()), 0,
                         &state);
  }
  std::vector<std::int16_t> Kinds() const {
    std::vector<std::int16_t> k;
    for (std::int32_t i = 0; i < glyph.pathCount; ++i) k.push_back(font.paths[glyph.firstPath + i].kind);
    return k;
  }
};

TEST_F(Outlines, NumbersAndTheOperandStack) {
  struct Case {
    std::string bytes;
    std::int32_t value;
  } cases[] = {
      {std::string(1, '\x8B'), 0},
      {std::string{'\xF7', '\x00'}, 108},
      {std::string{'\xFB', '\x00'}, -108},
      {std::string{'\xFF', 0, 0, 1, 0}, 256},
      {Nums({7, -2}) + Esc(12), -3},
      {Nums({7, 0}) + Esc(12), 0},
  };
  for (const Case& c : cases) {
    OneGlyphFont f;
    ASSERT_EQ(f.Run(c.bytes), 0);
    ASSERT_EQ(gOperandStack.top, 0);
    EXPECT_EQ(gOperandStack.values[0], c.value);
  }
  OneGlyphFont f;
  std::string full;
  for (int i = 0; i < 24; ++i) full += Num(i);
  EXPECT_EQ(f.Run(full), 0);
  EXPECT_EQ(f.Run(full + Num(24)), kCharStringMalformed);
  // A number or an escape cut by the end, and an operator without its operands.
  for (const std::string& bad : {std::string{'\xF7'}, std::string{'\xFF', 0, 0}, std::string{'\x0C'}, Num(5) + Op(5)})
    EXPECT_EQ(OneGlyphFont().Run(bad), kCharStringMalformed);
}

TEST_F(Outlines, FlexThroughTheStandardSubroutinesRecordsTwoCurves) {
  OneGlyphFont f;
  f.Subroutines(FlexSubrs());
  f.font.standardFlex = 1;
  std::string cs = Nums({50, 600}) + Op(13) + Nums({0, 0}) + Op(21) + Num(1) + Op(10);
  const int moves[7][2] = {{20, 0}, {-20, 10}, {10, 5}, {10, 0}, {10, 0}, {10, -5}, {10, 0}};
  for (auto& m : moves) cs += Nums({m[0], m[1]}) + Op(21) + Num(2) + Op(10);
  cs += Nums({50, 60, 10}) + Num(0) + Op(10) + Op(9) + Op(14);
  ASSERT_EQ(f.Run(cs), 0);
  const std::vector<std::int16_t> expected = {4, 0, 2, 2, 2, 2, 2, 2, 3};
  EXPECT_EQ(f.Kinds(), expected);
  // The first control point is the reference point plus the second move.
  EXPECT_EQ(f.font.paths[f.glyph.firstPath + 2].x, 0);
  EXPECT_EQ(f.font.paths[f.glyph.firstPath + 2].y, 10);
  EXPECT_EQ(gAuxiliaryStack.top, -1);
}

TEST_F(Outlines, NestingDeeperThanTenLevelsFails) {
  OneGlyphFont f;
  f.Subroutines({Num(0) + Op(10)});  // calls itself
  EXPECT_EQ(f.Run(Num(0) + Op(10)), kCharStringTooDeep);
}

TEST_F(Outlines, FlatteningSamplesCurvesToTheirEnd) {
  OneGlyphFont f;
  // A contour: move, line, a curve, closepath.
  ASSERT_EQ(f.Run(Nums({10, 500}) + Op(13) + Nums({0, 0}) + Op(21) + Num(100) + Op(6) + Nums({0, 50, -50, 50, -50, 0}) +
                  Op(8) + Op(9)),
            0);
  for (std::int16_t steps : {0, 8, 9, 11, 25}) {
    ASSERT_EQ(FlattenType1Glyph(&f.font, 'x', steps), 0);
    const auto s = Store();
    const std::size_t curve = steps == 0 ? 1 : static_cast<std::size_t>(steps) + 1;
    ASSERT_EQ(s.size(), 2 + curve + 1) << steps;
    EXPECT_EQ(s[0].kind, kGlyphMoveTo);
    EXPECT_EQ(s[0].x, 10.0f);
    if (steps) {
      EXPECT_EQ(s[2].x, s[1].x) << "the first sample repeats the current point";
      // The last sample is P3 exactly, whatever the rounding of t.
      EXPECT_EQ(s[2 + steps].x, 10.0f) << steps;
      EXPECT_EQ(s[2 + steps].y, 100.0f) << steps;
    } else {
      EXPECT_FLOAT_EQ(s[2].x, 78.75f);  // the curve's midpoint
    }
    // closepath repeats the first point.
    EXPECT_EQ(s.back().x, 10.0f);
    EXPECT_EQ(s.back().y, 0.0f);
    EXPECT_EQ(s.back().kind, kGlyphLineTo);
  }
  // A code without a glyph, and steps clamped to 64.
  EXPECT_EQ(FlattenType1Glyph(&f.font, 'y', 4), -1);
  ASSERT_EQ(FlattenType1Glyph(&f.font, 'x', 1000), 0);
  EXPECT_EQ(Store().size(), 2u + 65 + 1);
}

TEST_F(Outlines, ABrokenCurveEndsItsContour) {
  OneGlyphFont f;
  // Two curve records only, then a line and a new contour.
  ASSERT_EQ(f.Run(Nums({0, 500}) + Op(13) + Nums({0, 0}) + Op(21) + Num(100) + Op(6)), 0);
  ASSERT_EQ(AddType1PathRecord(&f.font, 0, 10, 10, kPathCurve), 0);
  ASSERT_EQ(AddType1PathRecord(&f.font, 0, 10, 10, kPathCurve), 0);
  ASSERT_EQ(AddType1PathRecord(&f.font, 0, 5, 0, kPathLine), 0);
  ASSERT_EQ(AddType1PathRecord(&f.font, 0, 0, 100, kPathMove), 0);
  ASSERT_EQ(AddType1PathRecord(&f.font, 0, 1, 0, kPathLine), 0);
  ASSERT_EQ(FlattenType1Glyph(&f.font, 'x', 4), 0);
  const auto s = Store();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2].kind, kGlyphMoveTo);
  EXPECT_EQ(s[2].x, 125.0f);  // the skipped records still move the current point
  EXPECT_EQ(s[2].y, 120.0f);
}

}  // namespace
