/*
 * Turns lengths and angles into text, and typed text back into numbers, by the format that Current
 * selects. Lengths are held in centimetres for metric and in inches for English, angles in
 * radians. The formatters build in a bounded Text, copy it out, and then trim zeros or marks in
 * the caller's buffer. Angles pass through zero angle, direction and measurement on the way out,
 * and the reader undoes direction and zero angle in reverse order. Packing stores a format as
 * little-endian bytes at fixed offsets.
 */
#include "base/units.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>

#include "base/strings.h"
#include "platform/checkedcasts.h"

UnitFormat gDefaultUnitFormat = {0, 0, 1, 0, 1, 0.0625, 3, 2, 1, 0, 1, 1, 0, 0, 0.00017453292519943296};
// Starts at the default, so SetDefaultUnitFormat shows at once while this is unchanged. Null is
// allowed: Current then falls back to the default.
UnitFormat* gCurrentUnitFormat = &gDefaultUnitFormat;
const char* gCurrentUnitTable = nullptr;
// When zero, FormatLength and FormatAngle print the value without rounding it to the format's
// accuracy first.
std::uint8_t gRoundToAccuracy = 1;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Beyond this a length no longer splits into whole feet and inches.
constexpr double kLargestSplitLength = 1e15;
// Beyond this an angle in degrees no longer splits into whole degrees.
constexpr double kLargestSplitDegrees = 1e9;
// Numerators and denominators are kept below this, so the casts to std::int32_t before
// ReduceFraction lose nothing.
constexpr double kLongLimit = 2147483647.0;
// A typed divisor no larger than this counts as zero, and its fraction reads as 0.
constexpr double kSmallestDenominator = 1.1754943508222875e-38;

const UnitFormat& Current() { return gCurrentUnitFormat ? *gCurrentUnitFormat : gDefaultUnitFormat; }

int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

bool UsableStep(double step) { return std::isfinite(step) && step > 0; }

// Rounds to the nearest multiple, halves upward: 2.3 with step 0.0625 is 36.8 steps, so 37 steps
// or 2.3125. An unusable step, or a quotient that overflows, leaves the value as it is.
double RoundToStep(double value, double step) {
  if (!UsableStep(step)) return value;
  double q = value / step;
  if (!std::isfinite(q)) return value;
  return std::floor(q + 0.5) * step;
}

// Appends to a bounded text; what does not fit is dropped.
struct Text {
  char buffer[kUnitTextSize];
  int length = 0;
  Text() { buffer[0] = 0; }
  template <class... A>
  void Add(const char* format, A... args) {
    // Room includes the terminator, so 1 means full. snprintf answers the length it wanted, not
    // what it wrote; after a cut the length is therefore set to the last index, where the
    // terminator stands.
    int room = kUnitTextSize - length;
    if (room <= 1) return;
    int n = std::snprintf(buffer + length, static_cast<std::size_t>(room), format, args...);
    if (n < 0) return;
    length = n >= room ? kUnitTextSize - 1 : length + n;
  }
  void AddText(const char* s) { Add("%s", s); }
  void CopyTo(char* out) const { std::memcpy(out, buffer, static_cast<std::size_t>(length) + 1); }
};

// Compacts in place: out never runs ahead of p, so no character is overwritten before it is read.
void RemoveMarks(char* text) {
  char* out = text;
  for (char* p = text; *p; ++p)
    if (*p != '\'' && *p != '"') *out++ = *p;
  *out = 0;
}

// Shifting instead of copying memory makes the byte order independent of the host. GetLE is the
// inverse and must keep the same order.
void PutLE(std::uint8_t* p, std::uint64_t bits, int size) {
  for (int i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint64_t GetLE(const std::uint8_t* p, int size) {
  std::uint64_t bits = 0;
  for (int i = 0; i < size; ++i) bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return bits;
}

std::uint64_t DoubleBits(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

double BitsDouble(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The run of digits and points at text[*at], as a number; "." alone is 0.
double ReadNumberRun(const char* text, std::size_t* at) {
  std::size_t start = *at;
  std::size_t end = start;
  while (text[end] && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
  *at = end;
  if (end == start) return 0.0;
  std::string run(text + start, end - start);
  char* stop = nullptr;
  // The index has already passed the whole run, so "1.2.3" is consumed entirely but reads as 1.2.
  // Signs and exponents are not part of a run.
  double v = std::strtod(run.c_str(), &stop);
  return stop == run.c_str() ? 0.0 : v;
}

bool IsNumberChar(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }

// English lengths: feet, inches and the fraction, assembled by display.
void FormatEnglishLength(double value, const UnitFormat& u, bool aligned, int decimals, Text& out) {
  const double step = u.accuracy;
  // 0 is feet and inches with a common fraction, 1 the same with decimals, 2 one unit with a
  // common fraction, 3 one unit with decimals. Larger values count as 0. The English base matters
  // to 2 and 3 alone.
  const int display = u.lengthDisplay <= 3 ? u.lengthDisplay : 0;
  const bool negative = value < 0;
  const double a = std::fabs(value);
  const bool feetBase = u.englishBase == 1 && (display == 2 || display == 3);
  const char mark = feetBase ? '\'' : '"';

  // Written as a negation because a comparison with NaN is false, so NaN takes this branch as
  // well.
  if (!(a < kLargestSplitLength)) {
    // Too large (or not a number) to split into whole feet and inches.
    double v = feetBase ? value / 12.0 : value;
    out.Add(aligned ? "%8.*f%c" : "%.*f%c", decimals, v, mark);
    return;
  }

  // For 30.5 this gives F = 2, r = 6.5, I = 6 and f = 0.5. On a feet base f is the part of a foot
  // instead, 6.5 / 12. The tiny addend keeps a quotient just under a whole number from losing a
  // unit.
  long F = ClampToInteger<long>(a / 12.0 + 1e-15);
  double r = a - 12.0 * static_cast<double>(F);
  long I = ClampToInteger<long>(r + 1e-15);
  double f = feetBase ? r / 12.0 : r - static_cast<double>(I);
  long N = 0, D = 0;

  // Common fraction.
  if ((display == 0 || display == 2) && f > 1e-7 && UsableStep(step)) {
    // The step sets the denominator: 0.0625 gives 16, and f = 0.5 becomes 8/16. If the fraction is
    // smaller than one part, the denominator doubles until it shows: f = 0.03125 gives 16 * f =
    // 0.5, so 32 is used and the result is 1/32.
    double d0 = 1.0 / step;
    double Dd = std::floor(d0 + 0.5);
    for (int k = 0; k < 128 && Dd * f < 1.0; ++k) {
      d0 *= 2.0;
      Dd = std::floor(d0 + 0.5);
    }
    double Nd = std::floor(Dd * f + 0.5);
    // A denominator or numerator out of range is worked out again by truncating against the step.
    // If that is out of range too, N and D stay 0 and no fraction is printed.
    if (!(Dd >= 1.0 && Dd < kLongLimit && Nd < kLongLimit)) {
      double s = feetBase ? step / 12.0 : step;
      Nd = std::trunc(f / s + 1e-15);
      Dd = std::trunc(1.0 / s + 1e-15);
    }
    if (Dd >= 1.0 && Dd < kLongLimit && Nd >= 0.0 && Nd < kLongLimit) {
      N = ClampToInteger<long>(Nd);
      D = ClampToInteger<long>(Dd);
    }
    if (N != 0 && N == D) {
      // The fraction rounded to a whole.
      N = D = 0;
      if (feetBase) {
        ++F;
        I = 0;
      } else if (++I > 11) {
        I = 0;
        ++F;
      }
    } else if (N != 0 && D != 0) {
      auto n = static_cast<std::int32_t>(N), d = static_cast<std::int32_t>(D);
      ReduceFraction(&n, &d);
      N = n;
      D = d;
    }
  }
  const bool hasFraction = N != 0 && D != 0;

  // Decimal fraction, its leading zero dropped; a fraction that rounds up to a whole
  // is carried into the inches (or feet).
  char decimal[96] = {};
  bool decimalIsZero = true;
  if (display == 1 || display == 3) {
    std::snprintf(decimal, sizeof decimal, "%.*f%c", decimals, f, mark);
    // f lies below 1, so a leading 1 means that rounding reached the next whole: 0.999 at two
    // decimals prints 1.00. The whole is carried and the text rebuilt from 0.0 to keep its
    // decimals and mark.
    if (decimal[0] == '1') {
      if (feetBase) {
        ++F;
        I = 0;
      } else if (++I > 11) {
        I = 0;
        ++F;
      }
      std::snprintf(decimal, sizeof decimal, "%.*f%c", decimals, 0.0, mark);
    }
    decimalIsZero = std::strtod(decimal, nullptr) == 0.0;
  }
  // Skips the leading digit so the text can follow the whole number: 6 and .50" join into 6.50".
  const char* decimalText = decimal[0] ? decimal + 1 : decimal;
  // A zero F cannot carry a minus sign, which is why the aligned branches below write -0
  // themselves when F is 0.
  const long signedF = negative ? -F : F;
  const long whole = 12 * F + I;
  const long signedWhole = negative ? -whole : whole;
  const bool nothingWhole = F == 0 && I == 0;

  // Unaligned forms drop empty parts. 30.5 prints as 2'-6 1/2" in display 0 and as 30 1/2" in
  // display 2 on an inch base; 0.5 is just 1/2". A result that rounds to zero loses its minus
  // sign.
  if (!aligned) {
    switch (display) {
      case 0:
        if (nothingWhole && !hasFraction) {
          out.AddText("0'-0\"");
          return;
        }
        if (negative) out.AddText("-");
        if (F)
          out.Add("%ld'-%ld", F, I);
        else if (I)
          out.Add("%ld", I);
        if (hasFraction)
          out.Add(nothingWhole ? "%ld/%ld\"" : " %ld/%ld\"", N, D);
        else
          out.AddText("\"");
        return;
      case 1:
        if (nothingWhole && decimalIsZero) {
          out.AddText("0'-0");
        } else {
          if (negative) out.AddText("-");
          if (F)
            out.Add("%ld'-%ld", F, I);
          else if (I)
            out.Add("%ld", I);
        }
        out.AddText(decimalText);
        return;
      case 2:
        if (negative && !(nothingWhole && !hasFraction)) out.AddText("-");
        if (!(nothingWhole && hasFraction)) out.Add("%ld", feetBase ? F : whole);
        if (hasFraction)
          out.Add(nothingWhole ? "%ld/%ld%c" : " %ld/%ld%c", N, D, mark);
        else
          out.Add("%c", mark);
        return;
      default:
        if (negative && !(nothingWhole && decimalIsZero)) out.AddText("-");
        if (!(nothingWhole && !decimalIsZero)) out.Add("%ld", feetBase ? F : whole);
        out.AddText(decimalText);
        return;
    }
  }

  // Aligned forms put the feet or whole number in a four-character field and keep zero feet, so 6
  // prints as 0'-6" after padding.
  switch (display) {
    case 0:
      if (hasFraction) {
        if (negative && F == 0)
          out.Add("  -0'-%ld %ld/%ld\"", I, N, D);
        else
          out.Add("%4ld'-%ld %ld/%ld\"", signedF, I, N, D);
      } else if (negative && F == 0) {
        out.Add("  -0'-%ld\"", I);
      } else {
        out.Add("%4ld'-%ld\"", signedF, I);
      }
      return;
    case 1:
      if (negative && F == 0)
        out.Add("  -0'-%ld", I);
      else
        out.Add("%4ld'-%ld", signedF, I);
      out.AddText(decimalText);
      return;
    default:
      if (feetBase) {
        if (negative && F == 0)
          out.AddText("  -0");
        else
          out.Add("%4ld", signedF);
      } else if (!nothingWhole) {
        out.Add("%4ld", signedWhole);
      } else if (display == 2 && hasFraction) {
        out.AddText(negative ? "  -" : "   ");
      } else {
        out.AddText(negative ? "  -0" : "   0");
      }
      if (display == 3)
        out.AddText(decimalText);
      else if (hasFraction)
        out.Add(feetBase || !nothingWhole ? " %ld/%ld%c" : "%ld/%ld%c", N, D, mark);
      else
        out.Add("%c", mark);
      return;
  }
}

}  // namespace

// The offsets are the stored layout, not the struct's: the double at 6 is unaligned and is written
// byte by byte. Byte 5 holds no field and stays zero. UnpackUnitFormat reads the same offsets, so
// both must change together.
void PackUnitFormat(const UnitFormat& u, std::uint8_t* out) {
  std::memset(out, 0, kUnitFormatBytes);
  out[0] = u.unitType;
  out[1] = u.englishBase;
  out[2] = u.metricBase;
  out[3] = u.lengthDisplay;
  out[4] = u.coordinateDisplay;
  PutLE(out + 6, DoubleBits(u.accuracy), 8);
  PutLE(out + 14, static_cast<std::uint16_t>(u.lengthDecimals), 2);
  PutLE(out + 16, static_cast<std::uint16_t>(u.angleDecimals), 2);
  out[18] = u.lengthTrailingZeros;
  out[19] = u.angleTrailingZeros;
  out[20] = u.angleDisplay;
  out[21] = static_cast<std::uint8_t>(u.angleDirection);
  out[22] = u.zeroAngle;
  out[23] = u.measurement;
  PutLE(out + 24, DoubleBits(u.angleAccuracy), 8);
}

// Values are taken as stored, without a range check. The formatters therefore clamp the decimals
// and test the accuracy steps before using them.
void UnpackUnitFormat(const std::uint8_t* in, UnitFormat* u) {
  u->unitType = in[0];
  u->englishBase = in[1];
  u->metricBase = in[2];
  u->lengthDisplay = in[3];
  u->coordinateDisplay = in[4];
  u->accuracy = BitsDouble(GetLE(in + 6, 8));
  u->lengthDecimals = static_cast<std::int16_t>(GetLE(in + 14, 2));
  u->angleDecimals = static_cast<std::int16_t>(GetLE(in + 16, 2));
  u->lengthTrailingZeros = in[18];
  u->angleTrailingZeros = in[19];
  u->angleDisplay = in[20];
  // Through the signed type a stored 255 becomes -1 again, which the formatter and the reader test
  // as a negative direction.
  u->angleDirection = static_cast<std::int8_t>(in[21]);
  u->zeroAngle = in[22];
  u->measurement = in[23];
  u->angleAccuracy = BitsDouble(GetLE(in + 24, 8));
}

// Type 1 sets metric defaults and any other value the English ones. The object is overwritten in
// place, so a pointer to it stays valid and sees the new values.
void SetDefaultUnitFormat(std::uint8_t unitType) {
  const bool metric = unitType == 1;
  gDefaultUnitFormat = {metric ? std::uint8_t{1} : std::uint8_t{0},
                        0,
                        1,
                        metric ? std::uint8_t{3} : std::uint8_t{0},
                        1,
                        metric ? 0.1 : 0.0625,
                        3,
                        2,
                        1,
                        0,
                        1,
                        1,
                        0,
                        0,
                        0.00017453292519943296};
}

void ReduceFraction(std::int32_t* numerator, std::int32_t* denominator) {
  // Dividing by the greatest common divisor is what repeated division by the largest
  // common factor below the denominator comes to for 0 < numerator < denominator.
  std::int32_t n = *numerator, d = *denominator;
  // Zero, negative and improper fractions stay as they are. 8/16 has the divisor 8 and becomes
  // 1/2.
  if (d <= 1 || n <= 0 || n >= d) return;
  std::int32_t g = std::gcd(n, d);
  if (g > 1) {
    *numerator = n / g;
    *denominator = d / g;
  }
}

// The sign goes on the degrees alone: -12.51 gives -12, 30, 36. For -0.5 the degrees are 0 and the
// sign is lost, so a caller must take it from the input.
void SplitDegrees(double degrees, std::int32_t* d, std::int32_t* m, std::int32_t* s) {
  std::int32_t sign = degrees < 0 ? -1 : 1;
  double a = std::fabs(degrees);
  if (!(a < kLargestSplitDegrees)) {
    *d = *m = *s = 0;
    return;
  }
  double whole = std::floor(a);
  double minutes = (a - whole) * 60.0;
  double wholeMinutes = std::floor(minutes);
  auto dd = ClampToInteger<std::int32_t>(whole);
  auto mm = ClampToInteger<std::int32_t>(wholeMinutes);
  auto ss = ClampToInteger<std::int32_t>(std::floor((minutes - wholeMinutes) * 60.0 + 0.5));
  // Rounded seconds can reach 60 and are carried: 9.99999 first gives 9, 59, 60, then 9, 60, 0,
  // and ends as 10, 0, 0.
  if (ss == 60) {
    ss = 0;
    ++mm;
  }
  if (mm == 60) {
    mm = 0;
    ++dd;
  }
  *d = sign * dd;
  *m = mm;
  *s = ss;
}

// Prints with the length decimals but without a unit or rounding to the accuracy. Trimming runs on
// the caller's copy, after the bounded text is complete.
void FormatPlainNumber(double value, char* text, std::int16_t aligned) {
  const UnitFormat& u = Current();
  int decimals = Clamp(u.lengthDecimals, 0, 16);
  Text out;
  out.Add(aligned ? "%8.*f" : "%.*f", decimals, value);
  out.CopyTo(text);
  if (!u.lengthTrailingZeros) TrimTrailingZeros(text);
}

void FormatLength(double value, char* text, std::int16_t flags) {
  const UnitFormat& u = Current();
  const bool aligned = (flags & kLengthAligned) != 0;
  const bool noMarks = (flags & kLengthNoMarks) != 0;
  const int decimals = Clamp(u.lengthDecimals, 0, 16);
  if (gRoundToAccuracy) value = RoundToStep(value, u.accuracy);
  Text out;
  if (u.unitType == 1) {
    int unit = u.metricBase;
    double v = value;
    const char* name = "cm";
    // Steps down two units while the number shows below 1. With metres as base, 45 becomes 0.45 m,
    // then 45.0 cm; with decimetres, 5 becomes 0.5 dm, then 50 mm. Display 3 stays in the chosen
    // unit. Below centimetres the default case keeps the last value and name.
    for (int pass = 0; pass < 3; ++pass) {
      switch (unit) {
        case 0:
          v = value * 10.0;
          name = "mm";
          break;
        case 1:
          v = value;
          name = "cm";
          break;
        case 2:
          v = value * 0.1;
          name = "dm";
          break;
        case 3:
          v = value * 0.01;
          name = "m";
          break;
        default:
          break;  // below millimetres: the previous unit stays
      }
      if (u.lengthDisplay == 3 || std::fabs(v) >= 1.0) break;
      unit -= 2;
    }
    out.Add(aligned ? "%8.*f %s" : "%.*f %s", decimals, v, noMarks ? "" : name);
    out.CopyTo(text);
    if (!u.lengthTrailingZeros) TrimTrailingZeros(text);
    return;
  }
  FormatEnglishLength(value, u, aligned, decimals, out);
  out.CopyTo(text);
  // Displays 0 and 2 use common fractions, so zero trimming is left to the decimal ones. It passes
  // over the closing mark, which must still be there or not without harm; marks go last.
  if ((u.lengthDisplay == 1 || u.lengthDisplay == 3) && !u.lengthTrailingZeros) TrimTrailingZeros(text);
  if (noMarks) RemoveMarks(text);
}

void FormatAngle(double radians, char* text, std::int16_t aligned, std::int16_t kind, std::int16_t suppress) {
  const UnitFormat& u = Current();
  text[0] = 0;
  int k = kind;
  // The window form never shows a bearing: display 3 becomes degrees, minutes and seconds. A kind
  // below 1 takes the format's own display, and other kinds are used as given.
  if (kind == kAngleWindowDms)
    k = u.angleDisplay == 3 ? 2 : u.angleDisplay;
  else if (kind < 1)
    k = u.angleDisplay;
  // An unknown kind leaves the empty text set above.
  if (k < 1 || k > 4) return;
  if (gRoundToAccuracy) radians = RoundToStep(radians, u.angleAccuracy);
  double a = radians;
  // Degrees, minutes and seconds print the plain angle. The other kinds follow the format's
  // conventions, in the order that ReadAngleText reverses.
  if (k != 2 && std::isfinite(a)) {
    // The zero angle counts quarter turns: with 1, an angle of 30 degrees prints as -60. The fmod
    // first brings the angle within one turn, so a single correction is enough to end within half
    // a turn.
    if (u.zeroAngle && !(suppress & kSuppressZeroAngle)) {
      a = std::fmod(a, kTwoPi);
      if (a < 0) a += kTwoPi;
      a -= u.zeroAngle * (kPi / 2.0);
      if (a > kPi)
        a -= kTwoPi;
      else if (a < -kPi)
        a += kTwoPi;
    }
    if (!(suppress & kSuppressDirection) && u.angleDirection < 0) a = -a;
    if (!(suppress & kSuppressMeasurement)) {
      // Shows the same direction another way round: 1 goes the opposite way, so 30 becomes -330; 2
      // makes negative angles positive, so -60 becomes 300; 3 makes positive angles negative.
      switch (u.measurement) {
        case 1:
          a += a < 0 ? kTwoPi : -kTwoPi;
          break;
        case 2:
          if (a < 0) a += kTwoPi;
          break;
        case 3:
          if (a > 0) a -= kTwoPi;
          break;
        default:
          break;
      }
    }
  }
  const int w = aligned ? 3 : 0;
  const int decimals = Clamp(u.angleDecimals, 0, 16);
  const double degrees = a * kDegreesPerRadian;
  // Deg min sec and bearings need whole degrees; others print as decimal degrees.
  if ((k == 2 || k == 3) && !(std::fabs(degrees) < kLargestSplitDegrees)) k = 1;
  Text out;
  switch (k) {
    case 1:
      out.Add("%*.*f\xB0", decimals + 2 + w, decimals, degrees);
      out.CopyTo(text);
      if (!u.angleTrailingZeros) TrimTrailingZeros(text);
      return;
    case 2: {
      std::int32_t d, m, s;
      SplitDegrees(degrees, &d, &m, &s);
      // SplitDegrees answers 0 degrees for -0.5, so the minus sign is written here by hand.
      if (degrees < 0 && d == 0)
        out.Add(aligned ? "  -0\xB0%2d'%2d\"" : "-0\xB0%d'%d\"", std::abs(m), std::abs(s));
      else
        out.Add(aligned ? "%*d\xB0%2d'%2d\"" : "%*d\xB0%d'%d\"", w, d, std::abs(m), std::abs(s));
      break;
    }
    case 3: {
      std::int32_t d, m, s;
      SplitDegrees(degrees, &d, &m, &s);
      // Bearings are counted from north or south: 30 prints as N 60 E, 120 as N 30 W, -30 as S 60
      // E and -120 as S 30 W. Past 90 the minutes and seconds stay valid and only the degrees
      // shift; otherwise the complement is split afresh.
      if (degrees >= 0) {
        if (d >= 90)
          d -= 90;
        else
          SplitDegrees(90.0 - degrees, &d, &m, &s);
      } else {
        if (d <= -90)
          d += 90;
        else
          SplitDegrees(degrees + 90.0, &d, &m, &s);
      }
      const char* side = std::fabs(degrees) > 90.0 ? " W" : " E";
      out.Add(aligned ? " %c %1d\xB0%2d'%2d\"%s" : " %c %-2d\xB0%d'%d\" %s", degrees >= 0 ? 'N' : 'S', std::abs(d),
              std::abs(m), std::abs(s), side);
      break;
    }
    default:
      out.Add("%*.*fr", decimals + 1 + w, decimals, a);
      out.CopyTo(text);
      if (!u.angleTrailingZeros) TrimTrailingZeros(text);
      return;
  }
  out.CopyTo(text);
}

namespace {
void ReadLengthText(char* text, double* value) {
  const UnitFormat& u = Current();
  TrimBlanks(text);
  *value = 0.0;
  std::size_t at = 0;
  double sign = 1.0;
  // The sign is kept aside and applied to the total, so -2'-6" is -30 and not -24 + 6. A later
  // minus separates feet from inches.
  if (text[0] == '-') {
    sign = -1.0;
    ++at;
    while (text[at] == ' ' || text[at] == '\t') ++at;
  }
  if (!text[at]) return;

  if (u.unitType == 1) {
    double number = ReadNumberRun(text, &at);
    while (text[at] == ' ' || text[at] == '\t') ++at;
    std::size_t wordEnd = at;
    while (std::isalpha(static_cast<unsigned char>(text[wordEnd]))) ++wordEnd;
    std::string word(text + at, wordEnd - at);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    double scale;
    // A bare number takes the format's base unit: 2 with metres as base is 200 cm. An unknown word
    // leaves the value 0.
    if (word.empty()) {
      static constexpr double kBase[4] = {0.1, 1.0, 10.0, 100.0};
      scale = u.metricBase <= 3 ? kBase[u.metricBase] : 1.0;
    } else if (word == "mm") {
      scale = 0.1;
    } else if (word == "cm") {
      scale = 1.0;
    } else if (word == "dm") {
      scale = 10.0;
    } else if (word == "m") {
      scale = 100.0;
    } else {
      return;
    }
    *value = number * scale * sign;
    return;
  }

  const char baseMark = u.englishBase == 1 ? '\'' : '"';
  double total = 0.0;
  double numerator = 0.0;
  char previousMark = 0;
  while (text[at]) {
    double number = ReadNumberRun(text, &at);
    // A number at the end of the text takes the base unit's mark.
    char mark = text[at] ? text[at] : baseMark;
    // The slash only stores the numerator; the next number divides it. 2'-6 1/2" adds 24, then 6,
    // then 0.5, giving 30.5.
    if (previousMark == '/') number = std::fabs(number) > kSmallestDenominator ? numerator / number : 0.0;
    // An inch mark ends the reading, and what follows is ignored.
    if (mark == '"') {
      total += number;
      break;
    }
    if (mark == '\'' || mark == '-')
      total += 12.0 * number;
    else if (mark == '/')
      numerator = number;
    else
      total += number;
    previousMark = mark;
    if (text[at]) ++at;
    while (text[at] && !IsNumberChar(text[at])) ++at;
  }
  *value = total * sign;
}

void ReadAngleText(char* text, double* value, std::int16_t suppress) {
  const UnitFormat& u = Current();
  TrimBlanks(text);
  *value = 0.0;
  std::size_t at = 0;
  double factor = 1.0;
  if (text[0] == '-') {
    factor = -1.0;
    ++at;
  }
  double slots[3] = {0, 0, 0};
  int count = 0;
  char first = 0, second = 0;
  bool marked = false, radians = false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    while (blank(text[at])) ++at;
    if (!text[at]) break;
    if (IsNumberChar(text[at])) {
      double number = ReadNumberRun(text, &at);
      // Up to three numbers are kept, each scaled by the mark after it. 12d30'36" fills the slots
      // with 12, 0.5 and 0.01, which add up to 12.51 degrees.
      if (count < 3) slots[count++] = number;
      continue;
    }
    // The first character of a run decides and the rest is skipped, so "deg" reads as d.
    auto c = static_cast<unsigned char>(text[at]);
    while (text[at] && !IsNumberChar(text[at]) && !blank(text[at])) ++at;
    switch (c) {
      case '"':
        if (count)
          slots[count - 1] /= 3600.0;
        else
          factor /= 3600.0;
        marked = true;
        break;
      case '\'':
        if (count)
          slots[count - 1] /= 60.0;
        else
          factor /= 60.0;
        marked = true;
        break;
      case 'd':
      case 'D':
      case 0xF8:
        marked = true;
        break;
      case 'N':
      case 'n':
      case 'S':
      case 's':
      case 'E':
      case 'e':
      case 'W':
      case 'w':
        // A compass letter before the first number is the north or south side, one after it the
        // east or west side.
        if (count)
          second = static_cast<char>(std::toupper(c));
        else
          first = static_cast<char>(std::toupper(c));
        marked = true;
        break;
      case 'R':
      case 'r':
        radians = true;
        marked = true;
        break;
      default:
        break;
    }
  }
  double v = (slots[0] + slots[1] + slots[2]) * factor;
  // A number without a recognised mark is taken as radians when that is the format's display.
  if (!marked && u.angleDisplay == 4) radians = true;
  // Turns a bearing back into an angle, the inverse of FormatAngle: N 60 E is 90 - 60 = 30, S 30 W
  // is -90 - 30 = -120. A first letter other than S counts as north.
  if (second) {
    if (first == 'S')
      v = second == 'E' ? v - 90.0 : -90.0 - v;
    else
      v = second == 'E' ? 90.0 - v : v + 90.0;
  }
  // Direction is undone before the zero angle, the reverse of FormatAngle: -60 typed with a zero
  // angle of 1 becomes 30. Measurement needs no undoing, since it shifts by a full turn.
  if (!(suppress & kSuppressDirection) && u.angleDirection < 0) v = -v;
  if (!radians) v *= kRadiansPerDegree;
  if (!(suppress & kSuppressZeroAngle) && u.zeroAngle) {
    v += u.zeroAngle * (kPi / 2.0);
    if (v > kPi)
      v -= kTwoPi;
    else if (v < -kPi)
      v += kTwoPi;
  }
  *value = v;
}
}  // namespace

// A value the model cannot hold is refused here, once for every typed length and angle.
bool ParseLength(char* text, double* value) {
  ReadLengthText(text, value);
  // Empty text passes as 0. A run of digits too long for a double reads as infinity and is refused
  // with the value set to 0.
  if (std::isfinite(*value)) return true;
  *value = 0.0;
  return false;
}

bool ParseAngle(char* text, double* value, std::int16_t suppress) {
  ReadAngleText(text, value, suppress);
  if (std::isfinite(*value)) return true;
  *value = 0.0;
  return false;
}

bool ParseNumber(const char* text, double* value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Text without a number succeeds and leaves the caller's value as it was, unlike ParseLength and
  // ParseAngle, which set 0. Infinity and NaN fail, also without touching it.
  if (end == text) return true;
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}
