// Writes the city database from tzdata: a city per line of zone.tab (the zone's last
// part as its name), its country named by iso3166.tab, its standard offset from the
// C library. Version 2 layout, little-endian numbers (byte order 1).
//
//   kelvq_geodata -o "kelv·Q Geography" zone.tab iso3166.tab
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/codepage.h"

namespace {

// A country's id is its position in the countries list, that is, the order of rows in iso3166.tab.
// The code serves to match zone.tab rows; only the name is written out.
struct GeoCountry {
  std::string code;
  std::string name;  // Windows-1252
};

struct GeoCity {
  // Index into the countries list, or -1 when the row's code is not in iso3166.tab.
  std::int16_t country;
  float latitude;
  float longitude;
  // Hours east of UTC without summer time, fractions kept.
  float zone;
  std::string name;
};

// +DDMM[SS] or +DDDMM[SS] at text[at], degrees; at moves past it. false when malformed.
bool ReadGeoAngle(const std::string& text, std::size_t* at, int degreeDigits, double* out) {
  if (*at >= text.size() || (text[*at] != '+' && text[*at] != '-')) return false;
  const double sign = text[*at] == '-' ? -1 : 1;
  // The digit run ends at the next sign, which is what separates latitude from longitude in one
  // field.
  std::size_t end = *at + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const std::string digits = text.substr(*at + 1, end - *at - 1);
  // The number of digits tells the form: with two degree digits, 4 means DDMM and 6 means DDMMSS.
  // "+4230" gives 42 + 30/60 = 42.5. On a false return neither at nor out has been changed.
  if (digits.size() != static_cast<std::size_t>(degreeDigits + 2) &&
      digits.size() != static_cast<std::size_t>(degreeDigits + 4))
    return false;
  const double d = std::stoi(digits.substr(0, degreeDigits));
  const double m = std::stoi(digits.substr(degreeDigits, 2));
  const double s = digits.size() > static_cast<std::size_t>(degreeDigits + 2) ? std::stoi(digits.substr(degreeDigits + 2, 2)) : 0;
  *out = sign * (d + m / 60.0 + s / 3600.0);
  *at = end;
  return true;
}

// The zone's standard offset in hours: the smaller of mid-January's and mid-July's.
float StandardOffsetHours(const std::string& zone) {
  // TZ is process-wide and stays set to the last zone asked for. tzset must follow, since
  // localtime_r need not notice a changed TZ by itself.
  setenv("TZ", zone.c_str(), 1);
  tzset();
  long smallest = 0;
  bool first = true;
  // Summer time falls in January south of the equator and in July north of it, so both are probed:
  // New York gives -5 and -4, hence -5; Sydney gives +11 and +10, hence +10.
  for (int month : {0, 6}) {
    std::tm probe{};
    probe.tm_year = 2021 - 1900, probe.tm_mon = month, probe.tm_mday = 15, probe.tm_hour = 12;
    probe.tm_isdst = -1;
    // timegm reads the probe as UTC, so the instant does not depend on the TZ just set.
    const std::time_t t = timegm(&probe);
    std::tm local{};
    localtime_r(&t, &local);
    // Without first, the initial 0 would win over every zone east of Greenwich.
    if (first || local.tm_gmtoff < smallest) smallest = local.tm_gmtoff;
    first = false;
  }
  // Dividing by a real keeps half hours: 19800 seconds become 5.5.
  return static_cast<float>(smallest / 3600.0);
}

void PutGeo16(std::string& out, std::int16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutGeoFloat(std::string& out, float f) {
  std::uint32_t u = 0;
  static_assert(sizeof u == sizeof f);
  // Copying the bits and shifting them out gives low byte first whatever the host's own byte
  // order.
  std::memcpy(&u, &f, sizeof u);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutGeoName(std::string& out, const std::string& name) {
  // The length goes into one byte, so a longer name is cut to 255 bytes.
  const std::string n = name.substr(0, 255);
  out.push_back(static_cast<char>(n.size()));
  out += n;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, zoneTab, isoTab;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc)
      output = argv[++i];
    else
      inputs.push_back(a);
  }
  if (output.empty() || inputs.size() != 2) {
    std::cerr << "usage: kelvq_geodata -o output zone.tab iso3166.tab\n";
    return 2;
  }
  zoneTab = inputs[0], isoTab = inputs[1];
  std::vector<GeoCountry> countries;
  std::map<std::string, std::int16_t> byCode;
  {
    std::ifstream in(isoTab);
    if (!in) {
      std::cerr << isoTab << ": cannot open\n";
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string code = line.substr(0, tab);
      // Taken before the push, so the size is the new entry's index. A repeated code points to its
      // last row.
      byCode[code] = static_cast<std::int16_t>(countries.size());
      countries.push_back({code, win32::Utf8ToCp1252(line.substr(tab + 1))});
    }
  }
  std::vector<GeoCity> cities;
  {
    std::ifstream in(zoneTab);
    if (!in) {
      std::cerr << zoneTab << ": cannot open\n";
      return 1;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> fields;
      std::stringstream split(line);
      std::string field;
      while (std::getline(split, field, '\t')) fields.push_back(field);
      if (fields.size() < 3) continue;
      double latitude = 0, longitude = 0;
      std::size_t at = 0;
      // Both calls share at, and || runs them in order: for "+4230+00131" the first leaves at on
      // the second sign, at 5.
      if (!ReadGeoAngle(fields[1], &at, 2, &latitude) || !ReadGeoAngle(fields[1], &at, 3, &longitude)) {
        std::cerr << zoneTab << ":" << number << ": bad coordinates\n";
        return 1;
      }
      // Without a slash rfind gives npos, and npos + 1 wraps to 0, keeping the whole name.
      std::string name = fields[2].substr(fields[2].rfind('/') + 1);
      for (char& c : name)
        if (c == '_') c = ' ';
      const auto country = byCode.find(fields[0]);
      cities.push_back({country == byCode.end() ? std::int16_t{-1} : country->second, static_cast<float>(latitude),
                        static_cast<float>(longitude), StandardOffsetHours(fields[2]), win32::Utf8ToCp1252(name)});
    }
  }
  // Ids and counts are stored as signed 16-bit numbers; this stops the run before anything is
  // written.
  if (countries.size() > 32767 || cities.size() > 32767) {
    std::cerr << "too many entries\n";
    return 1;
  }
  // Ids follow the tables' order; the lists are stored sorted by name (countries), and
  // by name then country name (cities), as the program lists them by city.
  std::vector<std::size_t> countryOrder(countries.size()), cityOrder(cities.size());
  // Indices are sorted instead of the records, so ids and each city's country index stay valid.
  for (std::size_t i = 0; i < countryOrder.size(); ++i) countryOrder[i] = i;
  for (std::size_t i = 0; i < cityOrder.size(); ++i) cityOrder[i] = i;
  std::stable_sort(countryOrder.begin(), countryOrder.end(),
                   [&](std::size_t a, std::size_t b) { return countries[a].name < countries[b].name; });
  // Strings compare as unsigned bytes, so "\xFF" puts a city without a country after its
  // namesakes.
  auto countryName = [&](const GeoCity& c) { return c.country < 0 ? std::string("\xFF") : countries[c.country].name; };
  std::stable_sort(cityOrder.begin(), cityOrder.end(), [&](std::size_t a, std::size_t b) {
    if (cities[a].name != cities[b].name) return cities[a].name < cities[b].name;
    return countryName(cities[a]) < countryName(cities[b]);
  });
  std::string out;
  // The explicit length is needed because the literal starts with a zero byte.
  out += std::string("\0\0\0\2", 4);  // version 2, big-endian
  out.push_back(1);                    // byte order: little-endian
  out.push_back(0);                    // listed by city
  // The numbers stored are the last ids, not the counts: 250 countries give 249, and an empty list
  // gives -1.
  PutGeo16(out, static_cast<std::int16_t>(countries.size()) - 1);
  PutGeo16(out, static_cast<std::int16_t>(countries.size()) - 1);
  PutGeo16(out, static_cast<std::int16_t>(cities.size()) - 1);
  PutGeo16(out, static_cast<std::int16_t>(cities.size()) - 1);
  for (std::size_t i : countryOrder) {
    // Records stand in name order, so each carries its id.
    PutGeo16(out, static_cast<std::int16_t>(i));
    PutGeoName(out, countries[i].name);
  }
  for (std::size_t i : cityOrder) {
    const GeoCity& c = cities[i];
    PutGeo16(out, static_cast<std::int16_t>(i));
    PutGeo16(out, c.country);
    PutGeoFloat(out, c.latitude);
    PutGeoFloat(out, c.longitude);
    PutGeoFloat(out, c.zone);
    PutGeoName(out, c.name);
  }
  // Writing under a second name leaves the former output untouched when an error is reported here.
  const std::string scratch = output + ".new";
  {
    // The block closes the stream, flushing its buffer, before the rename.
    std::ofstream file(scratch, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
      std::cerr << scratch << ": cannot write\n";
      return 1;
    }
  }
  if (std::rename(scratch.c_str(), output.c_str()) != 0) {
    std::cerr << output << ": cannot rename\n";
    return 1;
  }
  return 0;
}
