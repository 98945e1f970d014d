// The city database: countries and cities read from the support file (item 3 of the
// support-file names) while the Geographic Position dialog is open, and written back
// through a scratch file renamed over it when they were changed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/types.h"

struct CountryRecord {
  std::int16_t id;
  char* name;  // at most 255 characters and a zero
};

// The first five fields (16 bytes) are also the stored form.
struct CityRecord {
  std::int16_t id;
  std::int16_t countryId;
  float latitude;   // degrees, north positive
  float longitude;  // degrees, east positive
  float timeZone;   // hours ahead of Greenwich
  char* name;
};

template <class T>
struct CityDatabaseList {
  T* items = nullptr;
  std::int16_t last = -1;
  std::int16_t capacity = 0;
  std::int16_t idCounter = 0;  // the last id given out
};

extern CityDatabaseList<CountryRecord> gCountries;
extern CityDatabaseList<CityRecord> gCities;
extern std::uint8_t gCityListBy;  // 0 by city name, 1 by country

struct CurrentCity {
  std::int16_t id;  // -1 none
  std::int16_t countryId;
  float latitude;
  float longitude;
  float timeZone;
  char name[256];
};
extern CurrentCity gCurrentCity;

constexpr std::int16_t kCityDatabaseNameIndex = 3;
// Its row in the file-type table: the type a located file must have.
constexpr std::int16_t kCityDatabaseRow = -2;
constexpr char kCityScratchName[] = "$$$kvq$$.qsr";

// 0 or an error; with no file found (and none located) 0 with both lists empty.
std::int16_t ReadCityDatabase(DialogPtr dialog);
// The reading itself from an open file: 0, or the error after the alert (operation 30),
// the lists then freed.
std::int16_t ReadCityDatabaseStream(std::FILE* stream);
// 0 or the error (reported, operation 29); the old file stays on failure.
std::int16_t WriteCityDatabase();
// Writes to the named file (a host path) through the scratch file beside it.
std::int16_t WriteCityDatabaseAt(const char* path);
void FreeCityDatabase();
std::int16_t GrowCountryList(std::int16_t n);
std::int16_t GrowCityList(std::int16_t n);
std::int16_t FindCountry(std::int16_t id, const char* name);
std::int16_t FindCity(std::int16_t id, const char* name, std::int16_t countryId);
void SortCountries();
void SortCities(std::int16_t byCountry);
void LoadCurrentCity(std::int16_t index);
// Always zero-terminated within maxLength bytes (256 when 0).
void CityDisplayName(char* buffer, std::int16_t index, std::int16_t byCountry, std::int16_t maxLength);
// row >= 0 that country's name; otherwise the country of the id (the current city's
// when there is one); "<None>" when none.
void CountryDisplayName(std::int16_t row, char* buffer, std::int16_t countryId);
// The row a typed character chooses in the city list (by the list-by setting), or in
// the country list.
std::int16_t TypeSelectCityRow(char character);
std::int16_t TypeSelectCountryRow(char character);
