// Lengths and angles as the user sees and types them. Model lengths are doubles in
// the project's model unit (the inch in English projects, the centimetre in metric
// ones) and angles are radians; the current window's UnitFormat says how they read.
// Every text made here is bounded by kUnitTextSize.
#pragma once

#include <cstdint>

// UnitFormat's unit types.
constexpr std::uint8_t kEnglishUnits = 0;
constexpr std::uint8_t kMetricUnits = 1;

// The unit and number format of a window (shared by the windows of a project).
struct UnitFormat {
  std::uint8_t unitType;           // 0 English (inch), 1 metric (centimetre)
  std::uint8_t englishBase;        // 0 inches, 1 feet: numbers typed without a mark
  std::uint8_t metricBase;         // 0 mm, 1 cm, 2 dm, 3 m
  std::uint8_t lengthDisplay;      // 0 Architectural, 1 Engineering, 2 Fractional, 3 Decimal
  std::uint8_t coordinateDisplay;  // bits: 1 absolute, 2 plane, 4 polar
  double accuracy;                 // rounding step of lengths, model units
  std::int16_t lengthDecimals;     // 0-16
  std::int16_t angleDecimals;      // 0-16
  std::uint8_t lengthTrailingZeros;
  std::uint8_t angleTrailingZeros;
  std::uint8_t angleDisplay;    // 1 decimal degrees, 2 deg min sec, 3 surveyor, 4 radians
  std::int8_t angleDirection;   // positive counterclockwise, negative clockwise
  std::uint8_t zeroAngle;       // 0 east, 1 north, 2 west, 3 south
  std::uint8_t measurement;     // 0 small, 1 large, 2 positive, 3 negative angle
  double angleAccuracy;         // rounding step of angles, radians
};

// The stored form: 32 bytes, little-endian, doubles at 6 and 24, 16-bit values at 14 and 16.
constexpr int kUnitFormatBytes = 32;
void PackUnitFormat(const UnitFormat& format, std::uint8_t* out);
// Values outside their ranges are kept; the formatters clamp what they use.
void UnpackUnitFormat(const std::uint8_t* in, UnitFormat* format);

// The global default (English until start-up says otherwise) and the current
// window's format (the default while no window is current).
extern UnitFormat gDefaultUnitFormat;
extern UnitFormat* gCurrentUnitFormat;
// The characters a coordinate field accepts in the current window's unit system; the
// document windows point it at the English or the metric set (none before start-up).
extern const char* gCurrentUnitTable;
// Lengths and angles are rounded to their accuracy before they are shown while set.
extern std::uint8_t gRoundToAccuracy;
// While it lives, lengths are neither shown nor read rounded to the working accuracy: a
// scale's length, a fraction of the accuracy, would read as nothing.
struct ExactLengths {
  ExactLengths() : saved(gRoundToAccuracy) { gRoundToAccuracy = 0; }
  ~ExactLengths() { gRoundToAccuracy = saved; }
  ExactLengths(const ExactLengths&) = delete;
  ExactLengths& operator=(const ExactLengths&) = delete;
  std::uint8_t saved;
};
// Fills gDefaultUnitFormat with the defaults of an English (0) or metric (1) installation.
void SetDefaultUnitFormat(std::uint8_t unitType);

constexpr int kUnitTextSize = 256;

// FormatLength flags.
constexpr std::int16_t kLengthAligned = 1;  // fixed-width integer part, for columns
constexpr std::int16_t kLengthNoMarks = 2;  // no ' or " and no metric unit name

// FormatAngle suppress bits and kinds.
constexpr std::int16_t kSuppressZeroAngle = 1;
constexpr std::int16_t kSuppressDirection = 2;
constexpr std::int16_t kSuppressMeasurement = 4;
constexpr std::int16_t kAngleWindowDms = -2;  // the window's display, bearings as deg min sec

// Each text holds at least kUnitTextSize bytes.
void FormatLength(double value, char* text, std::int16_t flags);
void FormatPlainNumber(double value, char* text, std::int16_t aligned);
void FormatAngle(double radians, char* text, std::int16_t aligned, std::int16_t kind, std::int16_t suppress);
// Both trim the text in place first; an empty text reads 0. A text whose value is not a
// finite number (too many digits, an overflowing unit) is refused: false, and the value 0.
bool ParseLength(char* text, double* value);
bool ParseAngle(char* text, double* value, std::int16_t suppress);
// A plain number as strtod reads it. A text with no number leaves the value as it was; one
// whose number is not finite ("inf", "nan", "1e999") is refused: false, the value untouched.
bool ParseNumber(const char* text, double* value);

void ReduceFraction(std::int32_t* numerator, std::int32_t* denominator);
// Whole degrees (carrying the sign), minutes and seconds of an angle in degrees.
void SplitDegrees(double degrees, std::int32_t* d, std::int32_t* m, std::int32_t* s);
