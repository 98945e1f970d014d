// FILETIME <-> SYSTEMTIME and UTC <-> local time conversions.
#include "platform/win32/files.h"

#include <cerrno>
#include <ctime>

namespace win32 {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * 86400;
// Both epoch offsets must describe the same span: 134774 days of 86400 seconds are 11644473600
// seconds.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

std::uint64_t Ticks(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t v) { return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// Proleptic Gregorian calendar, days counted from 1970-01-01.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // year's end and shifts no other month.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Months run from March as 0, and (153 * month + 2) / 5 gives the days before each: 0 for March,
  // 31 for April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so that date gives 4 * 146097
  // + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years and 400-year eras.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. The last day of an era, 146096, becomes 145999
  // and gives year 399; undivided by this correction it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool LeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime) return Invalid();
  std::uint64_t v = Ticks(*fileTime);
  // Values with the top bit set are refused, which also keeps the later signed casts from going
  // negative.
  if (v >> 63) return Invalid();
  std::uint64_t days = v / kTicksPerDay;
  std::uint64_t rest = v % kTicksPerDay;
  std::int64_t year;
  unsigned month, day;
  CivilFromDays(static_cast<std::int64_t>(days) - kDaysFrom1601To1970, year, month, day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  // 10000 ticks make a millisecond. Any smaller remainder is dropped, so a round trip through
  // SYSTEMTIME loses it.
  std::uint64_t ms = rest / 10000;
  systemTime->wHour = static_cast<WORD>(ms / 3600000);
  systemTime->wMinute = static_cast<WORD>(ms / 60000 % 60);
  systemTime->wSecond = static_cast<WORD>(ms / 1000 % 60);
  systemTime->wMilliseconds = static_cast<WORD>(ms % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
  if (!st || !fileTime) return Invalid();
  // The month is checked before DaysInMonth uses it as an index. The upper year keeps the result
  // below 2^63 ticks, the limit FileTimeToSystemTime accepts. wDayOfWeek is ignored.
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999)
    return Invalid();
  std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysFrom1601To1970;
  std::uint64_t ms = ((st->wHour * 60u + st->wMinute) * 60u + st->wSecond) * 1000u + st->wMilliseconds;
  *fileTime = FromTicks(static_cast<std::uint64_t>(days) * kTicksPerDay + ms * 10000);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) return Invalid();
  std::uint64_t v = Ticks(*fileTime);
  if (v >> 63) return Invalid();
  time_t seconds = static_cast<time_t>(static_cast<std::int64_t>(v / kTicksPerSecond) - kSecondsFrom1601To1970);
  tm local{};
  if (!localtime_r(&seconds, &local)) return Invalid();
  // The offset is added to the full tick count, so fractions of a second survive.
  std::int64_t result = static_cast<std::int64_t>(v) + static_cast<std::int64_t>(local.tm_gmtoff) *
                                                           static_cast<std::int64_t>(kTicksPerSecond);
  // A time in the first hours of 1601 falls before the epoch in a zone west of UTC and has no
  // FILETIME.
  if (result < 0) return Invalid();
  *localFileTime = FromTicks(static_cast<std::uint64_t>(result));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!localFileTime || !fileTime) return Invalid();
  std::uint64_t v = Ticks(*localFileTime);
  if (v >> 63) return Invalid();
  time_t wall = static_cast<time_t>(static_cast<std::int64_t>(v / kTicksPerSecond) - kSecondsFrom1601To1970);
  tm fields{};
  // gmtime_r only splits the wall-clock reading into fields here; mktime below applies the zone.
  if (!gmtime_r(&wall, &fields)) return Invalid();
  fields.tm_isdst = -1;  // let the zone rules say whether daylight saving applies
  // -1 is also the valid answer for one second before 1970, so errno is cleared first to tell that
  // instant from a failure.
  errno = 0;
  time_t utc = mktime(&fields);
  if (utc == static_cast<time_t>(-1) && errno != 0) return Invalid();
  std::int64_t seconds = static_cast<std::int64_t>(utc) + kSecondsFrom1601To1970;
  // mktime works in whole seconds; the fraction is taken from the input and added back below.
  if (seconds < 0) return Invalid();
  *fileTime = FromTicks(static_cast<std::uint64_t>(seconds) * kTicksPerSecond + v % kTicksPerSecond);
  return TRUE;
}

}  // namespace win32
