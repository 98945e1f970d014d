// Lengths and angles as text: the worked examples, format-then-parse round trips in
// every display, the guards against values that do not split into whole units, and
// the stored form of a unit format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "base/units.h"

namespace {

// Turns lengths and angles into text and typed text back into numbers, and compares both with
// worked examples. The fixture points the library's current unit format at its own member, so a
// test changes the settings by assigning to that member and calling a small helper that owns the
// text buffer. The round trip feeds the formatter's output to the parser under the same settings
// and allows one accuracy step of error. Fraction reduction, degree splitting and byte packing are
// called directly. Both the unit format pointer and the rounding switch are process-wide, so the
// fixture sets them before a test and resets them after it.
constexpr double kPi = 3.14159265358979323846;
double Degrees(double radians) { return radians * 180.0 / kPi; }
double Radians(double degrees) { return degrees * kPi / 180.0; }

// English, inches as base unit, accuracy 1/16, 2 decimals, trailing zeros off.
UnitFormat English(std::uint8_t display, std::uint8_t base = 0) {
  UnitFormat u{};
  u.unitType = 0;
  // 0 makes a bare number inches and 1 makes it feet: with 1, a value of 18 inches prints as 1
  // 1/2' and a typed 5 reads as 60 inches.
  u.englishBase = base;
  u.metricBase = 1;
  // The length cases use 0 for architectural, 1 for engineering, 2 for fractional and 3 for
  // decimal text.
  u.lengthDisplay = display;
  u.coordinateDisplay = 1;
  u.accuracy = 0.0625;
  u.lengthDecimals = 2;
  u.angleDecimals = 2;
  u.lengthTrailingZeros = 0;
  u.angleTrailingZeros = 0;
  u.angleDisplay = 1;
  u.angleDirection = 1;
  u.zeroAngle = 0;
  u.measurement = 0;
  // Stored in radians although the step is a hundredth of a degree. With rounding on, 13.5625
  // degrees becomes 13.56, which is why the rounded case ends in 36 seconds and not 45.
  u.angleAccuracy = Radians(0.01);
  return u;
}

// Starts from the English settings, so decimals, trailing zeros and angle settings are shared and
// a change there reaches the metric tests too. Bases 0 to 3 are millimetre, centimetre, decimetre
// and metre. Values and accuracy stay in centimetres for every base: 2.54 at accuracy 0.1 becomes
// 2.5, printed as 25 mm.
UnitFormat Metric(std::uint8_t base, std::uint8_t display, double accuracy = 0.01) {
  UnitFormat u = English(display);
  u.unitType = 1;
  u.metricBase = base;
  u.accuracy = accuracy;
  return u;
}

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRoundToAccuracy = 1;
    gCurrentUnitFormat = &format;
  }
  void TearDown() override {
    // The member dies with the fixture, so the global pointer has to leave it here or it would
    // dangle after the test.
    gCurrentUnitFormat = &gDefaultUnitFormat;
    gRoundToAccuracy = 1;
  }
  std::string Length(double value, std::int16_t flags = 0) {
    char text[kUnitTextSize];
    // The filler makes stray characters visible: text that is not ended by its own null would
    // carry # marks into the comparison.
    std::memset(text, '#', sizeof text);
    FormatLength(value, text, flags);
    return text;
  }
  // Takes degrees for readable cases and converts, because the formatter works in radians.
  std::string Angle(double degrees, std::int16_t aligned, std::int16_t kind, std::int16_t suppress = 0) {
    char text[kUnitTextSize];
    FormatAngle(Radians(degrees), text, aligned, kind, suppress);
    return text;
  }
  double ParsedLength(const char* typed) {
    char text[kUnitTextSize];
    std::strcpy(text, typed);
    // Starts at a value that none of the length cases expects, so a parser that returns without
    // writing its result fails even where 0 is expected, as for empty text.
    double v = -1;
    ParseLength(text, &v);
    return v;
  }
  double ParsedDegrees(const char* typed, std::int16_t suppress = 0) {
    char text[kUnitTextSize];
    std::strcpy(text, typed);
    double v = -1;
    ParseAngle(text, &v, suppress);
    return Degrees(v);
  }
  // GoogleTest builds a new fixture for each test, so every test starts from architectural inches
  // whatever the one before assigned.
  UnitFormat format = English(0);
};

// The value is in inches for an English format and in centimetres for a metric one, whatever unit
// the text ends up showing.
struct LengthCase {
  const char* what;
  UnitFormat format;
  bool round;
  double value;
  std::int16_t flags;
  const char* text;
};

// The usual sample, 13.5625 inches, is 12 + 1 + 9/16 and so shows feet, inches and fraction at
// once. The value 11.98 lies nearest to 192 sixteenths, so the carry has to run through the inches
// into a whole foot.
TEST_F(UnitsTest, LengthsReadAsTheWorkedExamplesSay) {
  UnitFormat keepZeros = English(3);
  keepZeros.lengthDecimals = 40;  // clamped to 16
  keepZeros.lengthTrailingZeros = 1;
  UnitFormat noDecimals = English(3);
  noDecimals.lengthDecimals = -5;  // clamped to 0
  UnitFormat noAccuracy = English(0);
  noAccuracy.accuracy = 0;
  const LengthCase cases[] = {
      {"architectural", English(0), true, 13.5625, 0, "1'-1 9/16\""},
      {"engineering", English(1), true, 13.5625, 0, "1'-1.56\""},
      {"fractional", English(2), true, 13.5625, 0, "13 9/16\""},
      {"decimal", English(3), true, 13.5625, 0, "13.56\""},
      {"negative quarter", English(0), true, -0.25, 0, "-1/4\""},
      {"feet as base unit", English(2, 1), true, 18, 0, "1 1/2'"},
      {"zero rounded", English(0), true, 0, 0, "0'-0\""},
      {"zero aligned fractional", English(2), true, 0, kLengthAligned, "   0\""},
      {"small fraction doubles its denominator", English(0), false, 0.01, 0, "1/128\""},
      {"fraction rounding to a whole inch", English(0), false, 11.98, 0, "1'-0\""},
      {"aligned architectural", English(0), true, 13.5625, kLengthAligned, "   1'-1 9/16\""},
      {"aligned negative below a foot", English(0), true, -0.25, kLengthAligned, "  -0'-0 1/4\""},
      {"no marks", English(0), true, 13.5625, kLengthNoMarks, "1-1 9/16"},
      {"exact zero without rounding", English(0), false, 0, 0, "0'-0\""},
      {"engineering zero", English(1), true, 0, 0, "0'-0\""},
      {"centimetres", Metric(1, 0), true, 0.5, 0, "0.5 cm"},
      {"below a metre drops to centimetres", Metric(3, 0), true, 55, 0, "55 cm"},
      {"millimetres", Metric(0, 0), true, 2.54, 0, "25.4 mm"},
      {"millimetres at accuracy 0.1", Metric(0, 0, 0.1), true, 2.54, 0, "25 mm"},
      {"decimal keeps metres", Metric(3, 3), true, 55, 0, "0.55 m"},
      {"decimetres drop two units", Metric(2, 0), true, 0.05, 0, "0.5 mm"},
      {"metric without marks", Metric(1, 0), true, 12.5, kLengthNoMarks, "12.5 "},
      // Guards: values that do not split into feet and inches print as plain decimals.
      {"beyond 1e15", English(0), true, 1e20, 0, "100000000000000000000.00\""},
      {"infinite", English(0), true, INFINITY, 0, "inf\""},
      {"accuracy zero skips rounding and fractions", noAccuracy, true, 13.5625, 0, "1'-1\""},
      {"decimals clamped to 16", keepZeros, true, 1.5, 0, "1.5000000000000000\""},
      {"decimals clamped to 0 carry into the inches", noDecimals, true, 1.75, 0, "2\""},
  };
  for (const LengthCase& c : cases) {
    format = c.format;
    gRoundToAccuracy = c.round ? 1 : 0;
    EXPECT_EQ(Length(c.value, c.flags), c.text) << c.what;
  }
}

struct AngleCase {
  const char* what;
  bool round;
  double degrees;
  // Kinds 1 to 4 are decimal degrees, degrees-minutes-seconds, bearing and radians; 0 takes the
  // display set in the unit format.
  std::int16_t aligned, kind;
  const char* text;
};

TEST_F(UnitsTest, AnglesReadAsTheWorkedExamplesSay) {
  // The degree sign stands in its own literal because a hex escape takes in every hex digit after
  // it. As a trace, 0.5625 degrees is 33.75 minutes, so 33' and 45\"; the bearing counts from
  // north, 90 - 13.5625 = 76.4375, giving 76 degrees 26'15\".
  const AngleCase cases[] = {
      {"decimal degrees", false, 13.5625, 0, 1, "13.56\xB0"},
      {"deg min sec", false, 13.5625, 0, 2, "13\xB0" "33'45\""},
      {"bearing", false, 13.5625, 0, 3, " N 76\xB0" "26'15\"  E"},
      {"radians", false, 13.5625, 0, 4, "0.24r"},
      {"aligned decimal degrees", false, 13.5625, 1, 1, "  13.56\xB0"},
      {"aligned deg min sec", false, 13.5625, 1, 2, " 13\xB0" "33'45\""},
      {"aligned bearing", false, 13.5625, 1, 3, " N 76\xB0" "26'15\" E"},
      {"aligned radians", false, 13.5625, 1, 4, "  0.24r"},
      {"rounded deg min sec", true, 13.5625, 0, 2, "13\xB0" "33'36\""},
      {"rounded bearing", true, 13.5625, 0, 3, " N 76\xB0" "26'24\"  E"},
      {"negative half degree", false, -0.5, 0, 2, "-0\xB0" "30'0\""},
      {"aligned negative half degree", false, -0.5, 1, 2, "  -0\xB0" "30' 0\""},
      {"bearing west", false, 100.25, 0, 3, " N 10\xB0" "15'0\"  W"},
      {"bearing at 90", false, 90, 0, 3, " N 0 \xB0" "0'0\"  E"},
      {"bearing at 0", false, 0, 0, 3, " N 90\xB0" "0'0\"  E"},
      {"window display", false, 13.5625, 0, 0, "13.56\xB0"},
      {"kind outside 1 to 4", false, 13.5625, 0, 5, ""},
      {"degrees too large to split", false, 1e12, 0, 2, "1000000000000\xB0"},
  };
  for (const AngleCase& c : cases) {
    gRoundToAccuracy = c.round ? 1 : 0;
    EXPECT_EQ(Angle(c.degrees, c.aligned, c.kind), c.text) << c.what;
  }
  gRoundToAccuracy = 0;
  // The zero location shifts the printed angle by a quarter turn: 30 reads as 30 - 90 = -60 with 1
  // and as 30 + 90 = 120 with 3. The suppress flag gives the plain 30 although 3 is still set.
  format.zeroAngle = 1;
  EXPECT_EQ(Angle(30, 0, 1), "-60\xB0") << "zero north";
  format.zeroAngle = 3;
  EXPECT_EQ(Angle(30, 0, 1), "120\xB0") << "zero south";
  EXPECT_EQ(Angle(30, 0, 1, kSuppressZeroAngle), "30\xB0");
  EXPECT_EQ(Angle(-1e300, 0, 1).back(), '\xB0') << "a huge angle is wrapped without looping";
  format.zeroAngle = 0;
  // With this set, a positive angle prints as its negative complement: 13.56 - 360 = -346.44.
  format.measurement = 1;
  EXPECT_EQ(Angle(13.56, 0, 1), "-346.44\xB0") << "large-angle method";
  format.measurement = 0;
  format.angleDisplay = 3;
  EXPECT_EQ(Angle(13.5625, 0, kAngleWindowDms), "13\xB0" "33'45\"") << "bearings shown as deg min sec";
}

TEST_F(UnitsTest, TypedLengthsAndAnglesReadAsTheWorkedExamplesSay) {
  // A mark belongs to the number or fraction right before it, so 1 1/2' is 1 inch plus half a
  // foot, 7 inches. Anything after the inch mark is dropped, as in 2' 3\" 5, and a zero
  // denominator gives 0 instead of dividing.
  const struct {
    const char* typed;
    double inches;
  } english[] = {{"3'-6 1/2", 42.5}, {"3'6", 42},  {"1/2", 0.5},     {"5 3/4\"", 5.75}, {"3 '", 3},
                 {"3-6", 42},        {"1 1/2'", 7}, {"3/4'", 9},      {"2' 3\" 5", 27},  {"1/0", 0},
                 {"", 0},            {"  -1'  ", -12}, {"-", 0},      {".", 0}};
  for (const auto& c : english) EXPECT_DOUBLE_EQ(ParsedLength(c.typed), c.inches) << c.typed;
  format = English(2, 1);
  EXPECT_DOUBLE_EQ(ParsedLength("1/2"), 6);
  EXPECT_DOUBLE_EQ(ParsedLength("5"), 60);

  format = Metric(1, 0);
  // An unknown unit such as km makes the whole length 0, and a number after the first unit is
  // ignored, so 2 m 30 is 200. Unit letters match in either case, and a bare number takes the base
  // unit.
  const struct {
    const char* typed;
    double centimetres;
  } metric[] = {{"1.5 m", 150}, {"15mm", 1.5}, {"7 km", 0}, {"2 m 30", 200}, {"3 DM", 30}, {"12", 12}};
  for (const auto& c : metric) EXPECT_DOUBLE_EQ(ParsedLength(c.typed), c.centimetres) << c.typed;
  format = Metric(2, 0);
  EXPECT_DOUBLE_EQ(ParsedLength("7"), 70) << "decimetres as base unit";

  format = English(0);
  // Bearings start at north (90) or south (-90) and turn towards the named side: N 30 W is 90 + 30
  // = 120, S 30 E is -90 + 30 = -60. Unmarked numbers add up as degrees, so 30 15 is 45, while a
  // minute mark divides by 60.
  const struct {
    const char* typed;
    double degrees;
  } angles[] = {{"N 30 E", 60},   {"S 30 W", -120}, {"N 30 W", 120},     {"S 30 E", -60},
                {"30 15", 45},    {"30d15'", 30.25}, {"30 15' 36\"", 30.26}, {"2", 2},
                {"'30", 0.5},     {"-10", -10},     {"N S 30", 30},      {"", 0}};
  for (const auto& c : angles) EXPECT_NEAR(ParsedDegrees(c.typed), c.degrees, 1e-9) << c.typed;
  EXPECT_NEAR(ParsedDegrees("2r"), Degrees(2), 1e-9);
  format.angleDisplay = 4;
  EXPECT_NEAR(ParsedDegrees("2"), Degrees(2), 1e-9) << "a bare number is radians in the radians display";
  EXPECT_NEAR(ParsedDegrees("30\xB0"), Degrees(30), 1e-9) << "the degree sign is no mark";
  EXPECT_NEAR(ParsedDegrees("30d"), 30, 1e-9);
  format.angleDisplay = 1;
  // The two settings together expose their order: 30 is first turned to -30 and then shifted by
  // 90, giving 60. Shifting first would give -120.
  format.zeroAngle = 1;
  format.angleDirection = -1;
  EXPECT_NEAR(ParsedDegrees("30"), 60, 1e-9) << "direction before zero location";
  EXPECT_NEAR(ParsedDegrees("30", kSuppressZeroAngle | kSuppressDirection), 30, 1e-9);
}

TEST_F(UnitsTest, FormattedLengthsReadBackWithinTheRoundingStep) {
  // A fixed seed repeats the same values on each run, so a failing length can be reproduced.
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> spread(-5000.0, 5000.0);
  struct Setup {
    UnitFormat format;
    double step;
  };
  std::vector<Setup> setups;
  for (std::uint8_t display = 0; display <= 3; ++display) {
    UnitFormat u = English(display);
    u.lengthDecimals = 3;
    setups.push_back({u, u.accuracy});
  }
  for (std::uint8_t base = 0; base <= 3; ++base)
    for (std::uint8_t display : {0, 3}) {
      UnitFormat u = Metric(base, display, 0.1);
      // Two decimals of a metre could be off by 0.5 cm, more than the 0.1 step allows; four keep
      // that error to 0.005 cm.
      u.lengthDecimals = 4;
      setups.push_back({u, u.accuracy});
    }
  for (const Setup& s : setups) {
    format = s.format;
    for (int i = 0; i < 300; ++i) {
      // The first five values are -0.06 to 0.06 in steps of 0.03, so each setup meets zero and
      // tiny lengths of both signs before the random ones.
      double value = i < 5 ? (i - 2) * 0.03 : spread(random);
      std::string text = Length(value);
      double back = ParsedLength(text.c_str());
      ASSERT_NEAR(back, value, s.step + 1e-9)
          << text << " (display " << int(s.format.lengthDisplay) << ", unit " << int(s.format.unitType) << ", base "
          << int(s.format.metricBase) << ")";
    }
  }
}

TEST_F(UnitsTest, FractionsReduceAndDegreesSplitWithTheirCarries) {
  const struct {
    std::int32_t n, d, rn, rd;
  } fractions[] = {{9, 16, 9, 16}, {8, 16, 1, 2}, {12, 16, 3, 4}, {1, 1, 1, 1}, {64, 1024, 1, 16}, {4, 2, 4, 2}};
  for (const auto& f : fractions) {
    // Copies, because the reduction writes through its pointers. An improper fraction such as 4/2
    // comes back unchanged.
    std::int32_t n = f.n, d = f.d;
    ReduceFraction(&n, &d);
    EXPECT_EQ(n, f.rn) << f.n << "/" << f.d;
    EXPECT_EQ(d, f.rd) << f.n << "/" << f.d;
  }
  std::int32_t d, m, s;
  SplitDegrees(13.5625, &d, &m, &s);
  EXPECT_EQ((std::vector<int>{d, m, s}), (std::vector<int>{13, 33, 45}));
  // The remainder is 59.9994 minutes, or 59 minutes and 59.96 seconds; rounding makes 60 seconds,
  // which must carry twice.
  SplitDegrees(29.99999, &d, &m, &s);
  EXPECT_EQ((std::vector<int>{d, m, s}), (std::vector<int>{30, 0, 0})) << "60 seconds carry into a degree";
  // The parts come back without a sign, since 0 degrees could not hold one; whoever prints them
  // has to add it.
  SplitDegrees(-0.5, &d, &m, &s);
  EXPECT_EQ((std::vector<int>{d, m, s}), (std::vector<int>{0, 30, 0}));
  SplitDegrees(NAN, &d, &m, &s);
  EXPECT_EQ((std::vector<int>{d, m, s}), (std::vector<int>{0, 0, 0}));
}

TEST_F(UnitsTest, AUnitFormatIsStoredInThirtyTwoLittleEndianBytes) {
  UnitFormat u = Metric(3, 0, 0.25);
  u.lengthDecimals = 0x0102;
  u.angleDecimals = 5;
  u.angleDirection = -1;
  u.zeroAngle = 2;
  u.measurement = 3;
  u.angleAccuracy = 0.5;
  // One byte more than the stored form, preset to a marker, shows whether packing writes past its
  // 32 bytes.
  std::uint8_t bytes[kUnitFormatBytes + 1];
  bytes[kUnitFormatBytes] = 0xEE;
  PackUnitFormat(u, bytes);
  EXPECT_EQ(bytes[kUnitFormatBytes], 0xEE);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[5], 0) << "the pad byte";
  EXPECT_EQ(bytes[13], 0x3F) << "0.25 ends in 0x3FD0, little-endian at 6";
  EXPECT_EQ(bytes[12], 0xD0);
  EXPECT_EQ(bytes[14], 0x02);
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(bytes[21], 0xFF);
  UnitFormat back{};
  UnpackUnitFormat(bytes, &back);
  EXPECT_EQ(std::memcmp(&back.accuracy, &u.accuracy, sizeof u.accuracy), 0);
  EXPECT_EQ(back.lengthDecimals, u.lengthDecimals);
  EXPECT_EQ(back.angleDirection, -1);
  EXPECT_EQ(back.measurement, 3);
  EXPECT_EQ(back.angleAccuracy, 0.5);
  SetDefaultUnitFormat(1);
  EXPECT_EQ(gDefaultUnitFormat.lengthDisplay, 3);
  EXPECT_EQ(gDefaultUnitFormat.accuracy, 0.1);
  // Run last so that the English default is what later tests in the process find.
  SetDefaultUnitFormat(0);
  EXPECT_EQ(gDefaultUnitFormat.lengthDisplay, 0);
  EXPECT_EQ(gDefaultUnitFormat.accuracy, 0.0625);
}

}  // namespace
