/*
 * Formats values into dialog text items and reads typed ones back. A reader fetches the text,
 * un-presses OK, checks the characters, converts, tests the bounds and stores last, leaving early
 * at the first failure. Before such an exit the message has been shown and InvalidCharacters or
 * OutOfRange has selected the text and enabled OK again. Messages are patterns from string lists,
 * filled by FillIn and shown through RunMessage, which uses the shared alert text. The unit format
 * and the allowed characters are globals read at each call, so the same field can read differently
 * once they change.
 */
#include "ui/numericfields.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/dialogrunner.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "ui/dialogkit.h"

namespace {

// Three separate string lists. The small numbers below are positions within one of them, counted
// from 1 as GetIndString does, so equal values such as kInvalidCharacters and kBetween do not
// clash.
constexpr std::int16_t kNameList = 1040;
constexpr std::int16_t kValueMessages = 1041;
constexpr std::int16_t kCharacterMessages = 1042;
constexpr std::int16_t kTimeHourName = 18;
constexpr std::int16_t kTimeMinuteName = 19;
constexpr std::int16_t kInvalidCharacters = 1;
constexpr std::int16_t kDecimalPointInInteger = 3;
// Positions in kValueMessages: whole message patterns, and the words that are put into the
// one-bound and two-bound patterns.
constexpr std::int16_t kBetween = 1;
constexpr std::int16_t kGreaterThan = 2;
constexpr std::int16_t kLessThan = 3;
constexpr std::int16_t kWordAtLeast = 61;
constexpr std::int16_t kWordAbove = 62;
constexpr std::int16_t kWordAtMost = 63;
constexpr std::int16_t kWordBelow = 64;
constexpr std::int16_t kOneBound = 65;
constexpr std::int16_t kTwoBounds = 66;
constexpr std::int16_t kZeroValue = 68;
// Alert ids, not list positions: one alert for values, the other for characters.
constexpr std::int16_t kMessageAlert = 2000;
constexpr std::int16_t kCharacterAlert = 2922;
// A real that overflows is told as larger than this; a bound at or beyond it is out of
// anyone's reach and is not quoted.
constexpr double kLargestFieldValue = 1e15;

// The limit itself counts as out of reach, on both sides: 1e15 and -1e15 are unreachable, 999999
// is reachable.
bool Reachable(double bound) { return std::fabs(bound) < kLargestFieldValue; }
constexpr char kTimeChars[] = " 0123456789:";

// GetIndString delivers a Pascal string: the length in the first byte, then up to 255 characters
// with no terminator. The buffer is unsigned so that a length above 127 does not turn negative.
std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The message with its %s and %d filled in order; the list texts are never used as formats.
std::string FillIn(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
      // A marker with no value left disappears. Inserted values are not scanned again, so a name
      // containing %s stays as typed. "%s: %d" with Width and 5 gives "Width: 5".
      if (next != values.end()) out += *next++;
      ++i;
      continue;
    }
    out += pattern[i];
  }
  // 255 characters is the most a Pascal string can hold.
  if (out.size() > 255) out.resize(255);
  return out;
}

// The alert text is shared state: it is set just before the alert and emptied after it, so that it
// does not linger for a later one. With a dialog given, the port returns to it; null leaves the
// port alone.
void RunMessage(DialogPtr dialog, std::int16_t alert, const std::string& message) {
  SetAlertText(message.c_str());
  RunDialog(alert);
  EmptyParamTexts();
  if (dialog) SetPort(dialog);
}

// Needs a real dialog, since it un-presses the OK button before the alert comes up; callers
// without one use RunMessage.
void ValueMessage(DialogPtr dialog, const std::string& message) {
  SetDialogControl(dialog, ok, 0, -1);
  RunMessage(dialog, kMessageAlert, message);
}

// Shows the message itself, so callers must not tell the user again. memchr compares bytes as
// unsigned, which lets characters above 127 match whether or not char is signed. The index is 16
// bits, hence the cap on the loop.
std::int16_t FindInvalidIn(const char* text, const std::string& allowed) {
  for (std::int16_t i = 0; text[i] && i < SHRT_MAX; ++i)
    if (!std::memchr(allowed.data(), text[i], allowed.size())) {
      RunMessage(nullptr, kCharacterAlert, ListText(kCharacterMessages, kInvalidCharacters));
      return i;
    }
  return -1;
}

// Building a string from a null pointer is not allowed, so an unset character set needs the
// fallback.
std::string AllowedNumeric() { return gAllowedNumericChars ? gAllowedNumericChars : ""; }

// Selects the invalid run that starts at bad and enables OK again.
std::int16_t InvalidCharacters(DialogPtr dialog, std::int16_t item, const char* text, std::int16_t bad) {
  SelIText(dialog, item, bad, static_cast<std::int16_t>(InvalidRunEnd(text, bad) + 1));
  SetDialogControl(dialog, ok, -1, 0);
  return kFieldInvalidCharacters;
}

std::int16_t OutOfRange(DialogPtr dialog, std::int16_t item) {
  // An end of 32767 lies beyond any field text, which selects all of it.
  SelIText(dialog, item, 0, 32767);
  SetDialogControl(dialog, ok, -1, 0);
  return kFieldOutOfRange;
}

// "%10.3lf" with its blanks trimmed: a bound reads with three decimals ("1.000").
std::string RealText(double value) {
  char text[512];
  // The largest double needs over 300 digits in this format, which fits the buffer; the text is
  // then cut to 255 characters.
  std::snprintf(text, sizeof text, "%10.3f", value);
  text[255] = 0;
  TrimBlanks(text);
  return text;
}

// The run of digits with an optional sign that strtol reads, as a 32-bit value; false
// when there is no number or it does not fit.
bool ReadLong(const char* text, std::int32_t* out, bool* overflow) {
  *overflow = false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // No digits at all: false with overflow still false, which is how callers tell it from a number
  // that is too big. Text after the digits is ignored, so "12N" reads 12.
  if (end == text) return false;
  // long may be 64 bits wide, where strtol accepts values beyond 32 bits without ERANGE; the
  // explicit comparison catches those.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    *overflow = true;
    return false;
  }
  *out = static_cast<std::int32_t>(v);
  return true;
}

// strtod of the text; false when it holds no number. An overflow comes back infinite.
bool ReadReal(const char* text, double* out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // Only a text with no leading number fails; whatever follows the number is ignored.
  if (end == text) return false;
  *out = v;
  return true;
}

// The shared first half of the readers. kFieldStored is 0, so a caller can return any nonzero
// result at once; here it means only that the characters passed. The text buffer belongs to the
// caller, and the last parameter is unused.
std::int16_t CheckNumericText(DialogPtr dialog, std::int16_t item, char* text, const std::string& allowed,
                              const char*) {
  GetDialogText(dialog, item, text);
  SetDialogControl(dialog, ok, 0, -1);
  std::int16_t bad = FindInvalidIn(text, allowed);
  if (bad >= 0) return InvalidCharacters(dialog, item, text, bad);
  // An empty field reads as 0 and is checked against its bounds like any value.
  return kFieldStored;
}

// The bound is exclusive. A text without a number counts as 0, so an empty field is refused when
// low is 0 but stores 0 when low is -1.
std::int16_t ReadRealAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low,
                           const std::string& allowed) {
  char text[256];
  if (std::int16_t r = CheckNumericText(dialog, item, text, allowed, name)) return r;
  double v = 0.0;
  if (!ReadReal(text, &v)) v = 0.0;
  // strtod returns infinity on overflow, and that would pass the test against low, so it has to be
  // caught first.
  if (!std::isfinite(v)) {
    AlertValueTooLarge(dialog, name, kLargestFieldValue);
    return OutOfRange(dialog, item);
  }
  if (!(v > low)) {
    AlertRealTooSmall(dialog, name, low);
    return OutOfRange(dialog, item);
  }
  *value = v;
  return kFieldStored;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void FormatValueByKind(const void* value, char* text, std::int16_t kind) {
  // A null value leaves text as it was, so the caller must have initialized it.
  if (!value || !text) return;
  const UnitFormat& u = gCurrentUnitFormat ? *gCurrentUnitFormat : gDefaultUnitFormat;
  // A negative precision would make printf fall back to its default of 6, so it is raised to 0.
  // The cap of 16 keeps even the largest double within the 512-byte buffer.
  const int decimals = u.lengthDecimals < 0 ? 0 : (u.lengthDecimals > 16 ? 16 : u.lengthDecimals);
  auto real = [&](const char* format, bool trim) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, decimals, *static_cast<const double*>(value));
    // text is promised only 256 bytes, so the result is cut before it is copied there.
    buffer[255] = 0;
    std::strcpy(text, buffer);
    if (trim) {
      TrimBlanks(text);
      TrimTrailingZeros(text);
    }
  };
  // Only the real kinds read a double: a 16- or 32-bit value has no eight bytes to read.
  auto realValue = [value] {
    double v;
    // Copied byte by byte, so the address need not be aligned for a double.
    std::memcpy(&v, value, sizeof v);
    return v;
  };
  switch (kind) {
    case kValueShort:
      std::snprintf(text, 256, "%hd", *static_cast<const std::int16_t*>(value));
      break;
    case kValueReal:
      real("%.*f", !u.lengthTrailingZeros);
      break;
    case kValueLength:
      FormatLength(*static_cast<const double*>(value), text, 0);
      break;
    case kValueLengthAligned:
      FormatLength(*static_cast<const double*>(value), text, kLengthAligned);
      break;
    case kValueAngle:
      FormatAngle(realValue(), text, 0, 0, 0);
      break;
    case kValueAngleAligned:
      FormatAngle(realValue(), text, 1, kAngleWindowDms, 0);
      break;
    case kValueRealTrimmed:
      real("%.*f", true);
      break;
    case kValueDirectedAngle:
      FormatAngle(realValue(), text, 0, kAngleWindowDms, -3);
      break;
    case kValueDirectedAngleAligned:
      FormatAngle(realValue(), text, 1, kAngleWindowDms, -3);
      break;
    case kValuePlainAngle:
      FormatAngle(realValue(), text, 0, kAngleWindowDms, 32767);
      break;
    case kValuePlainAngleAligned:
      FormatAngle(realValue(), text, 1, kAngleWindowDms, 32767);
      break;
    // Here the decimals count significant digits, and large or small values switch to an exponent:
    // 1234.5 with 3 gives "1.23e+03".
    case kValueRealG:
      real("%.*g", !u.lengthTrailingZeros);
      break;
    case kValueLong:
      std::snprintf(text, 256, "%d", static_cast<int>(*static_cast<const std::int32_t*>(value)));
      break;
    default:
      break;
  }
}

std::int16_t SetDialogNumber(DialogPtr dialog, std::int16_t item, const void* value, std::int16_t kind) {
  // Starts out empty, so an unknown kind or a null value clears the item instead of showing stray
  // bytes.
  char text[kUnitTextSize] = {};
  FormatValueByKind(value, text, kind);
  SetDialogText(dialog, item, text);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::int16_t GetDialogInteger(DialogPtr dialog, std::int16_t item, std::int16_t* value, const char* name,
                              std::int16_t low, std::int16_t high) {
  char text[256];
  if (std::int16_t r = CheckNumericText(dialog, item, text, AllowedNumeric(), name)) return r;
  // A point is refused even when the value is whole: "3.0" is turned away with only the point,
  // position 1 to 2, selected.
  if (const char* point = std::strchr(text, '.')) {
    RunMessage(dialog, kCharacterAlert, ListText(kCharacterMessages, kDecimalPointInInteger));
    auto at = static_cast<std::int16_t>(point - text);
    SelIText(dialog, item, at, static_cast<std::int16_t>(at + 1));
    SetDialogControl(dialog, ok, -1, 0);
    return kFieldInvalidCharacters;
  }
  std::int32_t v = 0;
  bool overflow = false;
  char trimmed[256];
  std::strcpy(trimmed, text);
  TrimBlanks(trimmed);
  // A blank field skips the conversion and keeps v at 0, which the bounds then judge. An overflow
  // is let through to the range message below.
  if (trimmed[0] && !ReadLong(trimmed, &v, &overflow) && !overflow) {
    // Allowed characters that make no number (a lone sign, a compass letter).
    RunMessage(dialog, kCharacterAlert, ListText(kCharacterMessages, kInvalidCharacters));
    SelIText(dialog, item, 0, 32767);
    SetDialogControl(dialog, ok, -1, 0);
    return kFieldInvalidCharacters;
  }
  // The comparison is made in 32 bits before narrowing: 40000 would otherwise turn into -25536 and
  // could slip past the upper bound.
  if (overflow || v < low || v > high) {
    AlertIntegerOutOfRange(dialog, name, low, high);
    return OutOfRange(dialog, item);
  }
  *value = static_cast<std::int16_t>(v);
  return kFieldStored;
}

std::int16_t GetDialogTime(DialogPtr dialog, std::int16_t item, std::int16_t* hours, std::int16_t* minutes) {
  char text[256];
  GetDialogText(dialog, item, text);
  SetDialogControl(dialog, ok, 0, -1);
  std::int16_t bad = FindInvalidIn(text, kTimeChars);
  if (bad >= 0) return InvalidCharacters(dialog, item, text, bad);
  TrimBlanks(text);
  // A part that holds no number reads 0.
  auto part = [](const char* from, std::int32_t* out) {
    bool overflow = false;
    // Overflow becomes a value that the range checks are certain to refuse, rather than 0, which
    // they would accept.
    if (!ReadLong(from, out, &overflow)) *out = overflow ? INT32_MAX : 0;
  };
  std::int32_t h = 0, m = 0;
  // Reading stops at the colon, so "12:45" gives 12 here. ":30" has no number before the colon and
  // gives hour 0.
  part(text, &h);
  if (h < 0 || h > 23) {
    AlertIntegerOutOfRange(dialog, ListText(kNameList, kTimeHourName).c_str(), 0, 23);
    return OutOfRange(dialog, item);
  }
  // Without a colon the minutes stay 0, so "9" means 9:00. Only the first colon counts: in
  // "8:15:30" the last part is ignored. Neither result is stored until both parts have passed.
  if (const char* colon = std::strchr(text, ':')) {
    part(colon + 1, &m);
    if (m < 0 || m > 59) {
      AlertIntegerOutOfRange(dialog, ListText(kNameList, kTimeMinuteName).c_str(), 0, 59);
      return OutOfRange(dialog, item);
    }
  }
  *hours = static_cast<std::int16_t>(h);
  *minutes = static_cast<std::int16_t>(m);
  return kFieldStored;
}

std::int16_t GetDialogRealAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low) {
  return ReadRealAbove(dialog, item, value, name, low, AllowedNumeric());
}

// Adds the characters of an exponent, so text in the form that kValueRealG writes, such as
// "1.23e+03", can be read back.
std::int16_t GetDialogRealG(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low) {
  return ReadRealAbove(dialog, item, value, name, low, AllowedNumeric() + "e+-");
}

std::int16_t GetDialogLengthInRange(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low,
                                    double high, std::int16_t kind, std::int16_t flags) {
  char text[256];
  if (std::int16_t r = CheckNumericText(dialog, item, text, AllowedNumeric(), name)) return r;
  double v = 0.0;
  // v is set to 0 beforehand, and what ParseLength returns is not looked at.
  ParseLength(text, &v);
  if (!std::isfinite(v)) {
    AlertValueTooLarge(dialog, name, kLargestFieldValue);
    return OutOfRange(dialog, item);
  }
  bool violated = false;
  // Beyond a bound out of reach the value itself is too large to take.
  auto refuse = [&](double bound) {
    if (Reachable(bound))
      AlertValueOutOfRange(dialog, name, low, high, kind, flags);
    else
      AlertValueTooLarge(dialog, name, kLargestFieldValue);
    violated = true;
  };
  // Without kLowerBoundAllowed the bound itself is refused: with low 0, a typed 0 fails, but
  // passes when the flag is set. The upper bound works the same way.
  if ((flags & kHasLowerBound) && ((flags & kLowerBoundAllowed) ? v < low : v <= low)) refuse(low);
  if ((flags & kHasUpperBound) && ((flags & kUpperBoundAllowed) ? v > high : v >= high)) refuse(high);
  if (violated) return OutOfRange(dialog, item);
  *value = v;
  return kFieldStored;
}

// With kHasLowerBound as the only flag the bound is exclusive and the 0.0 passed as the upper
// bound is never looked at. The kind only decides how the bound is written in a message.
std::int16_t GetDialogLengthAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low) {
  return GetDialogLengthInRange(dialog, item, value, name, low, 0.0, kValueLengthAligned, kHasLowerBound);
}

std::int16_t GetDialogAngleAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low,
                                 std::int16_t suppress) {
  char text[256];
  GetDialogText(dialog, item, text);
  SetDialogControl(dialog, ok, 0, -1);
  // Angles have their own wider character set, so this reader does not go through
  // CheckNumericText. The 0 admits the letters and quote marks too.
  std::int16_t bad = FindInvalidAngleChar(text, 0);
  if (bad >= 0) return InvalidCharacters(dialog, item, text, bad);
  double v = 0.0;
  ParseAngle(text, &v, suppress);
  if (!std::isfinite(v)) {
    AlertValueTooLarge(dialog, name, kLargestFieldValue);
    return OutOfRange(dialog, item);
  }
  if (!(v > low)) {
    // The 1 selects the "greater than" message, which matches the exclusive test above.
    AlertAngleOutOfRange(dialog, name, low, 1);
    return OutOfRange(dialog, item);
  }
  *value = v;
  return kFieldStored;
}

// ---------------------------------------------------------------------------------------------
// Messages

void AlertIntegerOutOfRange(DialogPtr dialog, const char* name, std::int32_t low, std::int32_t high) {
  // The values must stand in the order of the pattern's markers: name, low, high.
  ValueMessage(dialog, FillIn(ListText(kValueMessages, kBetween), {name ? name : "", std::to_string(low),
                                                                   std::to_string(high)}));
}

void AlertValueIsZero(DialogPtr dialog, const char* name) {
  const std::string message = FillIn(ListText(kValueMessages, kZeroValue), {name ? name : ""});
  // ValueMessage works on the dialog's OK button, so without a dialog the alert is run directly.
  if (dialog)
    ValueMessage(dialog, message);
  else
    RunMessage(nullptr, kMessageAlert, message);
}

// The size is compared without its sign: 5e-10 and -5e-10 are refused, while 1e-9 itself passes.
// Nothing is stored here; kFieldStored only says the value may be used.
std::int16_t RefuseZeroLength(DialogPtr dialog, std::int16_t item, double value, const char* name) {
  if (std::fabs(value) >= kSmallestLength) return kFieldStored;
  AlertValueIsZero(dialog, name);
  return OutOfRange(dialog, item);
}

// The bound is written as a plain number with three decimals, so a length or an angle needs its
// own message function, which formats in its unit.
void AlertRealTooSmall(DialogPtr dialog, const char* name, double low) {
  ValueMessage(dialog, FillIn(ListText(kValueMessages, kGreaterThan), {name ? name : "", RealText(low)}));
}

void AlertValueTooLarge(DialogPtr dialog, const char* name, double high) {
  ValueMessage(dialog, FillIn(ListText(kValueMessages, kLessThan), {name ? name : "", RealText(high)}));
}

void AlertLengthTooSmall(DialogPtr dialog, const char* name, double low) {
  char bound[kUnitTextSize];
  FormatLength(low, bound, kLengthAligned);
  TrimBlanks(bound);
  ValueMessage(dialog, FillIn(ListText(kValueMessages, kGreaterThan), {name ? name : "", bound}));
}

// A nonzero greater says the value must lie above the bound, zero that it must lie below.
void AlertAngleOutOfRange(DialogPtr dialog, const char* name, double bound, std::int16_t greater) {
  char text[kUnitTextSize];
  FormatAngle(bound, text, 1, 0, 32767);
  TrimBlanks(text);
  ValueMessage(dialog, FillIn(ListText(kValueMessages, greater ? kGreaterThan : kLessThan), {name ? name : "", text}));
}

void AlertValueOutOfRange(DialogPtr dialog, const char* name, double low, double high, std::int16_t kind,
                          std::int16_t flags) {
  // Passes the address of a double, so kind must be one of the kinds that read a double;
  // kValueShort and kValueLong would read part of its bytes as an integer.
  auto bound = [&](double v) {
    char text[kUnitTextSize] = {};
    FormatValueByKind(&v, text, kind);
    TrimBlanks(text);
    return std::string(text);
  };
  // The words follow the same flags as the test in GetDialogLengthInRange, so the message says
  // whether the bound itself is accepted.
  const std::string lowerWord = ListText(kValueMessages, (flags & kLowerBoundAllowed) ? kWordAtLeast : kWordAbove);
  const std::string upperWord = ListText(kValueMessages, (flags & kUpperBoundAllowed) ? kWordAtMost : kWordBelow);
  const std::string n = name ? name : "";
  // A bound no one can type up to is as good as none; with none left the value was too large.
  const bool bounded = (flags & (kHasLowerBound | kHasUpperBound)) != 0;
  // Drops bounds from the local copy of flags only. With low 0 and high 1e15 just the lower bound
  // is left, and the one-bound message is used.
  if ((flags & kHasLowerBound) && !Reachable(low)) flags = static_cast<std::int16_t>(flags & ~kHasLowerBound);
  if ((flags & kHasUpperBound) && !Reachable(high)) flags = static_cast<std::int16_t>(flags & ~kHasUpperBound);
  // bounded was taken before the flags were cleared: it separates bounds that were all dropped,
  // which still get a message, from a call without bounds, which shows nothing.
  if (bounded && !(flags & (kHasLowerBound | kHasUpperBound))) {
    AlertValueTooLarge(dialog, name, kLargestFieldValue);
    return;
  }
  std::string message;
  if ((flags & kHasLowerBound) && (flags & kHasUpperBound))
    message = FillIn(ListText(kValueMessages, kTwoBounds), {n, lowerWord, bound(low), upperWord, bound(high)});
  else if (flags & kHasLowerBound)
    message = FillIn(ListText(kValueMessages, kOneBound), {n, lowerWord, bound(low)});
  else if (flags & kHasUpperBound)
    message = FillIn(ListText(kValueMessages, kOneBound), {n, upperWord, bound(high)});
  else
    return;
  ValueMessage(dialog, message);
}

// Goes straight to RunMessage, so a null dialog is accepted here.
void ShowMessageAlert(DialogPtr dialog, std::int16_t list, std::int16_t index) {
  RunMessage(dialog, kMessageAlert, ListText(list, index));
}

// ---------------------------------------------------------------------------------------------
// Characters

std::int16_t FindInvalidNumericChar(const char* text) { return FindInvalidIn(text, AllowedNumeric()); }

// A nonzero degreeOnly keeps the set to the numeric characters and the one extra byte; zero adds
// the quote marks and letters.
std::int16_t FindInvalidAngleChar(const char* text, std::int16_t degreeOnly) {
  std::string allowed = AllowedNumeric() + "\xF8";
  if (!degreeOnly) allowed += "'NSWEr\"";
  return FindInvalidIn(text, allowed);
}

std::int16_t FindInvalidTimeChar(const char* text) { return FindInvalidIn(text, kTimeChars); }

// The character at start is taken as invalid without a test, so the result is at least start.
// start must point at a character, not at the terminator, because the loop looks one position
// ahead.
std::int16_t InvalidRunEnd(const char* text, std::int16_t start) {
  const std::string allowed = AllowedNumeric();
  std::int16_t end = start;
  while (text[end + 1] && !std::memchr(allowed.data(), text[end + 1], allowed.size()) && end + 1 < SHRT_MAX) ++end;
  return end;
}
