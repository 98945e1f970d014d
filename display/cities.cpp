/*
 * Holds two growable arrays, countries and cities, that are filled from one binary file, searched
 * and sorted in place, and packed back into the same layout. A stored list owns its array and the
 * names in it, and its last index, -1 when empty, is raised only after a record is complete.
 * Cities refer to countries by id, not by position, so sorting either list leaves the references
 * good. Reading empties both lists before it starts and again when it fails; writing packs the
 * lists in memory before it touches the disk. Sort the countries before the cities, because the
 * city sort takes a country's position as its rank.
 */
#include "display/cities.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/errors.h"
#include "base/folders.h"
#include "base/streams.h"
#include "base/stringlists.h"
#include "files/supportfiles.h"
#include "model/arrays.h"
#include "platform/win32/paths.h"
#include "platform/win32/strings.h"
#include "toolbox/files.h"
#include "toolbox/sound.h"

CityDatabaseList<CountryRecord> gCountries;
CityDatabaseList<CityRecord> gCities;
std::uint8_t gCityListBy = 0;
// A copy of one city's fields, not a pointer into the list, so growing, sorting or freeing the
// cities does not disturb it. It starts with id -1, no city.
CurrentCity gCurrentCity{-1, -1, 0, 0, 0, {}};

namespace {

// Given when the stream ends early, and also when the stored counts claim more bytes than are
// left.
constexpr std::int16_t kCityShortRead = -39;
// A file that is not a database, or whose counts it cannot be: "Data missing, damaged,
// or corrupt." in the read error's alert.
constexpr std::int16_t kCityBadFile = kDamagedDataCode;
// The last index and the capacity are signed 16-bit values, so a list can count no further than
// this.
constexpr std::int32_t kCityListLimit = 32767;
// The folder the database was found in, where it is written back.
std::int16_t gCityDatabaseFolder = -1;

// Makes room for n more entries but leaves the last index alone: the caller fills a slot and then
// raises it. Returns 1 at the limit and when memory runs out, and just the limit sets
// gInternalLimitFlag. The old array stays in use on failure.
template <class T>
std::int16_t GrowCityDatabaseList(CityDatabaseList<T>& list, std::int16_t n) {
  // The reader asks for 0 when a stored list is empty; that becomes ten, so such a list still gets
  // an array.
  if (n <= 0) n = 10;
  // At most 32767 entries: their last index, 32766, is the highest a file can hold and
  // a reader take back.
  if (list.last + n >= kCityListLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  // Index last + n must lie inside the array: with last 4 and n 5, index 9 fits a capacity of 10
  // and nothing is allocated.
  if (list.capacity > list.last + n) return 0;
  // Rounded up to tens: 1 gives 10, 23 gives 30. As the last index is below the old capacity,
  // adding this much always reaches last + n.
  const std::int32_t grow = (n + 9) / 10 * 10;
  const std::int32_t capacity = std::min<std::int32_t>(list.capacity + grow, kCityListLimit);
  // The closing () zeroes the new records, so a name that has not been read yet is null.
  T* items = new (std::nothrow) T[static_cast<std::size_t>(capacity)]();
  if (!items) return 1;
  // The name pointers move over with their records, so the old array is deleted without deleting
  // the names.
  if (list.items) std::copy(list.items, list.items + list.last + 1, items);
  delete[] list.items;
  list.items = items;
  list.capacity = static_cast<std::int16_t>(capacity);
  return 0;
}

// The text need not end in a zero; one is added. The caller owns the result and frees it with
// delete[]. Null means no memory.
char* CopyCityName(const char* text, std::size_t length) {
  char* name = new (std::nothrow) char[length + 1];
  if (!name) return nullptr;
  std::memcpy(name, text, length);
  name[length] = 0;
  return name;
}

// Reads with the file's byte order; every count is held against what remains.
struct CityReader {
  std::FILE* stream;
  bool little;
  long remaining;
  // A request beyond what remains fails before the stream is touched, so a false count cannot run
  // past the measured end.
  bool Bytes(void* out, long n) {
    if (n > remaining || std::fread(out, 1, static_cast<std::size_t>(n), stream) != static_cast<std::size_t>(n))
      return false;
    remaining -= n;
    return true;
  }
  bool U8(std::uint8_t* v) { return Bytes(v, 1); }
  // Bytes 01 02 give 513 when little is set and 258 otherwise.
  bool I16(std::int16_t* v) {
    std::uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = static_cast<std::int16_t>(little ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]));
    return true;
  }
  // The bits are put together as an integer and then copied, which keeps the value independent of
  // the machine's own byte order.
  bool F32(float* v) {
    std::uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    const std::uint32_t u = little ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24)
                                   : (static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    std::memcpy(v, &u, sizeof u);
    return true;
  }
  // The length byte is at most 255, so the text fits its buffer. True means the bytes were read;
  // when memory ran out *out is null, and the caller tests for that separately.
  bool Name(char** out) {
    std::uint8_t n = 0;
    char text[256];
    if (!U8(&n) || !Bytes(text, n)) return false;
    *out = CopyCityName(text, n);
    return true;
  }
};

// Low byte first, to match the order byte that WriteCityDatabaseAt stores.
void PutCity16(std::string& out, std::int16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutCityFloat(std::string& out, float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The length is stored in one byte, so a longer name is cut at 255. A null name is stored as
// length 0.
void PutCityName(std::string& out, const char* name) {
  const std::size_t n = name ? std::min<std::size_t>(std::strlen(name), 255) : 0;
  out.push_back(static_cast<char>(n));
  out.append(name ? name : "", n);
}

std::string CityDatabaseFileName() { return GetIndCString(gSupportNameList, kCityDatabaseNameIndex); }

// Null for an unknown id. An id of -1 also ends in null, since FindCountry then compares names and
// is given none. The result points into the list and lasts as long as that record's name.
const char* CountryNameById(std::int16_t id) {
  const std::int16_t i = FindCountry(id, nullptr);
  return i >= 0 ? gCountries.items[i].name : nullptr;
}

// The room must be at least 1, because room - 1 is unsigned and would wrap. The rest of the buffer
// is filled with zeros, not just one byte: in a room of 5, "Paris" becomes "Pari" and a zero.
void CityNameCopy(char* buffer, std::size_t room, const std::string& text) {
  const std::size_t n = std::min(room - 1, text.size());
  std::memcpy(buffer, text.data(), n);
  std::memset(buffer + n, 0, room - n);
}

}  // namespace

// The names go before the arrays, which hold the only pointers to them. Afterwards the lists are
// as at the start, id counters included, so a second call does nothing more.
void FreeCityDatabase() {
  for (std::int16_t i = 0; gCountries.items && i <= gCountries.last; ++i) delete[] gCountries.items[i].name;
  for (std::int16_t i = 0; gCities.items && i <= gCities.last; ++i) delete[] gCities.items[i].name;
  delete[] gCountries.items;
  delete[] gCities.items;
  gCountries = {};
  gCities = {};
  gCountries.last = gCities.last = -1;
}

std::int16_t GrowCountryList(std::int16_t n) { return GrowCityDatabaseList(gCountries, n); }
std::int16_t GrowCityList(std::int16_t n) { return GrowCityDatabaseList(gCities, n); }

// Reads in stored order: version, byte order, list-by setting, id counter and last index of both
// lists, countries, cities. The last index follows record by record, so the cleanup after a
// failure frees just the names that were finished.
std::int16_t ReadCityDatabaseStream(std::FILE* stream) {
  FreeCityDatabase();
  if (!stream) return kCityBadFile;
  // What remains is measured from the current position, which is then set back, so the database
  // may start inside the stream.
  const long start = std::ftell(stream);
  std::fseek(stream, 0, SEEK_END);
  const long end = std::ftell(stream);
  std::fseek(stream, start, SEEK_SET);
  CityReader in{stream, false, end - start};
  std::int16_t error = 0;
  // Sets the code and returns false, so one return statement does both. Memory failures set -1 by
  // hand after their own alert.
  auto fail = [&](std::int16_t code) {
    error = code;
    return false;
  };
  auto read = [&]() {
    std::uint8_t v[4];
    if (!in.Bytes(v, 4)) return fail(kCityShortRead);
    // The version stands before the order byte, so it is high byte first in either kind of file:
    // 00 00 00 02 is 2.
    const std::int32_t version = v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
    if (version != 1 && version != 2) return fail(kCityBadFile);
    // A version 1 file has no order byte; the 0 left here makes its numbers read high byte first.
    std::uint8_t order = 0;
    if (version >= 2 && !in.U8(&order)) return fail(kCityShortRead);
    in.little = order == 1;
    std::uint8_t by = 0;
    std::int16_t countryCounter = 0, lastCountry = 0, cityCounter = 0, lastCity = 0;
    if (!in.U8(&by) || !in.I16(&countryCounter) || !in.I16(&lastCountry) || !in.I16(&cityCounter) ||
        !in.I16(&lastCity))
      return fail(kCityShortRead);
    // A list holds at most 32767 entries: a last index of 32767 would wrap its count.
    if (lastCountry < -1 || lastCity < -1 || lastCountry >= kCityListLimit || lastCity >= kCityListLimit)
      return fail(kCityBadFile);
    // A country takes at least 3 bytes, a city 17.
    if ((lastCountry + 1) * 3L + (lastCity + 1) * 17L > in.remaining) return fail(kCityShortRead);
    // Room for the whole count is taken at once, so the arrays do not move while the loops hold
    // references into them.
    if (GrowCountryList(static_cast<std::int16_t>(lastCountry + 1))) {
      ReportMemoryError(140, 3);
      error = -1;
      return false;
    }
    if (GrowCityList(static_cast<std::int16_t>(lastCity + 1))) {
      ReportMemoryError(140, 4);
      error = -1;
      return false;
    }
    gCityListBy = by;
    gCountries.idCounter = countryCounter;
    gCities.idCounter = cityCounter;
    for (std::int16_t i = 0; i <= lastCountry; ++i) {
      CountryRecord& c = gCountries.items[i];
      if (!in.I16(&c.id) || !in.Name(&c.name)) return fail(kCityShortRead);
      if (!c.name) {
        ReportMemoryError(140, 5);
        error = -1;
        return false;
      }
      gCountries.last = i;
    }
    for (std::int16_t i = 0; i <= lastCity; ++i) {
      CityRecord& c = gCities.items[i];
      if (!in.I16(&c.id) || !in.I16(&c.countryId) || !in.F32(&c.latitude) || !in.F32(&c.longitude) ||
          !in.F32(&c.timeZone) || !in.Name(&c.name))
        return fail(kCityShortRead);
      if (!c.name) {
        ReportMemoryError(140, 6);
        error = -1;
        return false;
      }
      gCities.last = i;
      SpinBusyCursor(0);
    }
    return true;
  };
  if (read()) {
    SpinBusyCursor(2);
    return 0;
  }
  // Code -1 has had its memory alert already, so no file alert follows it.
  if (error != -1) ReportFileError(30, error);
  FreeCityDatabase();
  SpinBusyCursor(2);
  return error;
}

std::int16_t ReadCityDatabase(DialogPtr) {
  FreeCityDatabase();
  std::FILE* stream = nullptr;
  std::int16_t folder = -1;
  const std::int16_t code = OpenSupportFile(kCityDatabaseRow, kCityDatabaseNameIndex, gSupportFolder, 1041, 21, &stream, "rb",
                                            &folder, nullptr, 1);
  // A missing file is no failure: -43 and ENOENT both give 0, and the lists stay empty.
  if (code || !stream) return code == -43 || code == ENOENT ? 0 : code;
  // Kept even when the reading then fails; WriteCityDatabase uses it to write to the same place.
  gCityDatabaseFolder = folder;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  const std::int16_t result = ReadCityDatabaseStream(stream);
  std::fclose(stream);
  SetCurrentFolder(saved);
  return result;
}

// The scratch file goes into the database's own directory, since a rename works only within one
// file system. Without a slash in the path both names are relative to the current directory.
std::int16_t WriteCityDatabaseAt(const char* path) {
  const std::string database = path;
  const std::size_t slash = database.rfind('/');
  const std::string scratch =
      (slash == std::string::npos ? std::string() : database.substr(0, slash + 1)) + kCityScratchName;
  std::string out;
  // The length must be given: the literal begins with zero bytes and would otherwise count as
  // empty. It is version 2, high byte first.
  out += std::string("\0\0\0\2", 4);
  out.push_back(1);
  out.push_back(static_cast<char>(gCityListBy));
  PutCity16(out, gCountries.idCounter);
  // The last index is stored, not the count, so an empty list is written as -1.
  PutCity16(out, gCountries.last);
  PutCity16(out, gCities.idCounter);
  PutCity16(out, gCities.last);
  for (std::int16_t i = 0; i <= gCountries.last; ++i) {
    PutCity16(out, gCountries.items[i].id);
    PutCityName(out, gCountries.items[i].name);
  }
  SpinBusyCursor(0);
  for (std::int16_t i = 0; i <= gCities.last; ++i) {
    const CityRecord& c = gCities.items[i];
    PutCity16(out, c.id);
    PutCity16(out, c.countryId);
    PutCityFloat(out, c.latitude);
    PutCityFloat(out, c.longitude);
    PutCityFloat(out, c.timeZone);
    PutCityName(out, c.name);
  }
  SpinBusyCursor(0);
  std::int16_t error = 0;
  errno = 0;
  std::FILE* file = std::fopen(scratch.c_str(), "wb");
  if (!file) {
    error = CodeOfErrno(errno);
  } else {
    // Done while the old database is still at its path; after the rename that path is the new
    // file.
    KeepReplacedFileMode(fileno(file), database.c_str());
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The close is checked too, since buffered bytes may reach the disk, and fail, only then.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      error = -34;
    } else if (std::rename(scratch.c_str(), database.c_str()) != 0) {
      // The rename replaces the old file in one step, so a failure leaves it whole.
      error = CodeOfErrno(errno);
    }
  }
  SpinBusyCursor(2);
  if (error) {
    ReportFileError(29, error);
    std::remove(scratch.c_str());
  }
  return error;
}

std::int16_t WriteCityDatabase() {
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  // Without a folder from an earlier read, the general support folder serves. The path is formed
  // while that folder is current, and the caller's folder is set again before the writing.
  SetCurrentFolder(gCityDatabaseFolder >= 0 ? gCityDatabaseFolder : gSupportFolder);
  const std::string path = win32::HostPath(CityDatabaseFileName());
  SetCurrentFolder(saved);
  return WriteCityDatabaseAt(path.c_str());
}

// An id of -1 asks for an exact match of the name, in which case matters; with another id the name
// is ignored. The result is a position, which a later sort can change.
std::int16_t FindCountry(std::int16_t id, const char* name) {
  for (std::int16_t i = 0; gCountries.items && i <= gCountries.last; ++i) {
    const CountryRecord& c = gCountries.items[i];
    if (id == -1 ? (name && c.name && std::strcmp(c.name, name) == 0) : c.id == id) return i;
  }
  return -1;
}

// A search by name must also match the country, so cities of the same name in two countries are
// told apart.
std::int16_t FindCity(std::int16_t id, const char* name, std::int16_t countryId) {
  for (std::int16_t i = 0; gCities.items && i <= gCities.last; ++i) {
    const CityRecord& c = gCities.items[i];
    if (id == -1 ? (name && c.name && c.countryId == countryId && std::strcmp(c.name, name) == 0) : c.id == id)
      return i;
  }
  return -1;
}

// Swaps whole records, so names and ids stay together while positions change.
void SortCountries() {
  for (std::int16_t i = 0; i < gCountries.last; ++i)
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= gCountries.last; ++j)
      if (win32::lstrcmpA(gCountries.items[j].name, gCountries.items[i].name) < 0)
        std::swap(gCountries.items[i], gCountries.items[j]);
}

// By country, the country's place decides and then the city name; otherwise the name decides and
// then the place. When memory runs out it beeps and leaves the order as it was.
void SortCities(std::int16_t byCountry) {
  if (gCities.last < 1) return;
  // Country id to its place in the name order; a city without a known country goes last.
  const std::int32_t unknown = gCountries.last + 1;
  std::vector<std::int32_t> place;
  try {
    place.assign(static_cast<std::size_t>(std::max<std::int32_t>(gCountries.last + 1, 0)), unknown);
  } catch (const std::bad_alloc&) {
    SysBeep(1);
    return;
  }
  // Looked up once here instead of at each comparison. Countries with ids 2, 0, 1 in list order
  // give the places 1, 2, 0 for ids 0, 1, 2.
  for (std::int32_t id = 0; id <= gCountries.last; ++id) {
    const std::int16_t i = FindCountry(static_cast<std::int16_t>(id), nullptr);
    place[static_cast<std::size_t>(id)] = i >= 0 ? i : unknown;
  }
  auto placeOf = [&](const CityRecord& c) {
    return c.countryId >= 0 && c.countryId <= gCountries.last ? place[static_cast<std::size_t>(c.countryId)]
                                                              : unknown;
  };
  auto before = [&](const CityRecord& a, const CityRecord& b) {
    const int names = win32::lstrcmpA(a.name, b.name);
    const std::int32_t pa = placeOf(a), pb = placeOf(b);
    if (byCountry) return pa != pb ? pa < pb : names < 0;
    return names != 0 ? names < 0 : pa < pb;
  };
  for (std::int16_t i = 0; i < gCities.last; ++i) {
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= gCities.last; ++j)
      if (before(gCities.items[j], gCities.items[i])) std::swap(gCities.items[i], gCities.items[j]);
    SpinBusyCursor(0);
  }
  SpinBusyCursor(2);
}

// An index outside the list changes just the id; the other fields keep their old values, so test
// the id before using them.
void LoadCurrentCity(std::int16_t index) {
  if (index < 0 || index > gCities.last || !gCities.items) {
    gCurrentCity.id = -1;
    return;
  }
  const CityRecord& c = gCities.items[index];
  gCurrentCity.id = c.id;
  gCurrentCity.countryId = c.countryId;
  gCurrentCity.latitude = c.latitude;
  gCurrentCity.longitude = c.longitude;
  gCurrentCity.timeZone = c.timeZone;
  CityNameCopy(gCurrentCity.name, sizeof gCurrentCity.name, c.name ? c.name : "");
}

// maxLength is the size of the buffer with its closing zero. By country the text is "France,
// Paris", otherwise "Paris, France".
void CityDisplayName(char* buffer, std::int16_t index, std::int16_t byCountry, std::int16_t maxLength) {
  if (!buffer) return;
  const std::size_t room = maxLength > 0 ? static_cast<std::size_t>(maxLength) : 256;
  if (index < 0 || index > gCities.last || !gCities.items) {
    CityNameCopy(buffer, room, "");
    return;
  }
  const CityRecord& c = gCities.items[index];
  const char* country = CountryNameById(c.countryId);
  std::string text;
  if (byCountry)
    text = country ? std::string(country) + ", " + c.name : std::string(c.name);
  else
    text = std::string(c.name) + ", " + (country ? country : "");
  CityNameCopy(buffer, room, text.substr(0, 255));
}

// The buffer must have 256 bytes, as the copy fills them all whatever the length of the name. If
// either list is empty even a valid row gives the text for none.
void CountryDisplayName(std::int16_t row, char* buffer, std::int16_t countryId) {
  if (!buffer) return;
  const std::string none = GetIndCString(1040, 176);
  if (gCities.last < 0 || gCountries.last < 0) {
    CityNameCopy(buffer, 256, none);
    return;
  }
  if (row >= 0 && row <= gCountries.last) {
    CityNameCopy(buffer, 256, gCountries.items[row].name);
    return;
  }
  const std::int16_t id = gCurrentCity.id != -1 ? gCurrentCity.countryId : countryId;
  const char* name = CountryNameById(id);
  CityNameCopy(buffer, 256, name ? name : none);
}

namespace {

// The other case of a letter, else 0.
char CityOtherCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return 0;
}

// Not below both values: a typed letter finds a name in either case.
bool CityNameQualifies(const char* name, char c, char other) {
  // Compared as signed bytes, with 0 for a missing or empty name. Typed "m" accepts a name from
  // "M" (77) up; a first byte of 128 or more is negative and sorts below the letters.
  const auto first = static_cast<signed char>(name && name[0] ? name[0] : 0);
  return first >= static_cast<signed char>(c) || first >= static_cast<signed char>(other);
}

}  // namespace

// Takes the first row at or past the letter, so the cities must be sorted the way gCityListBy
// says. Typing N with Lima and Oslo listed gives Oslo; past the end the last row is given.
std::int16_t TypeSelectCityRow(char character) {
  if (gCities.last < 0) return -1;
  const char other = CityOtherCase(character);
  for (std::int16_t i = 0; i <= gCities.last; ++i) {
    const CityRecord& c = gCities.items[i];
    const char* key = gCityListBy ? CountryNameById(c.countryId) : c.name;
    // By country a city without a country sorts last and is chosen only as the last row.
    if (key && CityNameQualifies(key, character, other)) return i;
  }
  return gCities.last;
}

// Relies on the countries being in name order, and gives -1 when there are none.
std::int16_t TypeSelectCountryRow(char character) {
  if (gCountries.last < 0) return -1;
  const char other = CityOtherCase(character);
  for (std::int16_t i = 0; i <= gCountries.last; ++i)
    if (CityNameQualifies(gCountries.items[i].name, character, other)) return i;
  return gCountries.last;
}
