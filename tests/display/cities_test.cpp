// The city database: reading both versions, writing through the scratch file, sorting
// and display texts, and the file the build makes from tzdata.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testpaths.h"
#include "display/cities.h"
#include "base/errors.h"
#include "base/streams.h"
#include "tests/display/scene_fixture.h"
#include "tests/mutation.h"

namespace {

// A stored database by hand: big-endian version 1 or little-endian version 2.
struct CityFixtureWriter {
  bool little;
  std::string bytes;
  void I16(std::int16_t v) {
    const char b[2] = {static_cast<char>(little ? v & 0xFF : (v >> 8) & 0xFF),
                       static_cast<char>(little ? (v >> 8) & 0xFF : v & 0xFF)};
    bytes.append(b, 2);
  }
  void F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (little ? 8 * i : 24 - 8 * i)) & 0xFF));
  }
  void Name(const std::string& n) {
    bytes.push_back(static_cast<char>(n.size()));
    bytes += n;
  }
};

class CitiesTest : public scenetest::SceneTest {
 protected:
  void TearDown() override {
    FreeCityDatabase();
    SceneTest::TearDown();
  }
  std::string Path(const char* name) const { return scratch_ + "/" + name; }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::int16_t Read(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    const std::int16_t r = ReadCityDatabaseStream(f);
    if (f) std::fclose(f);
    return r;
  }
  // Version 1: two countries, three cities (one of them with a 255-character name).
  static std::string VersionOne() {
    CityFixtureWriter w{false, std::string("\0\0\0\1", 4)};
    w.bytes.push_back(1);  // listed by country
    w.I16(1), w.I16(1), w.I16(2), w.I16(2);
    w.I16(0), w.Name("Norway");
    w.I16(1), w.Name("Chile");
    w.I16(0), w.I16(0), w.F32(59.9f), w.F32(10.75f), w.F32(1), w.Name("Oslo");
    w.I16(1), w.I16(1), w.F32(-33.45f), w.F32(-70.66f), w.F32(-4), w.Name("Santiago");
    w.I16(2), w.I16(1), w.F32(-53.1f), w.F32(-70.9f), w.F32(-3.5f), w.Name(std::string(255, 'P'));
    return w.bytes;
  }
};

TEST_F(CitiesTest, VersionOneReadsAndWritesBackAsVersionTwo) {
  Write(Path("v1"), VersionOne());
  ASSERT_EQ(Read(Path("v1")), 0);
  ASSERT_EQ(gCountries.last, 1);
  ASSERT_EQ(gCities.last, 2);
  EXPECT_EQ(gCityListBy, 1);
  EXPECT_STREQ(gCities.items[1].name, "Santiago");
  EXPECT_FLOAT_EQ(gCities.items[1].latitude, -33.45f);
  EXPECT_FLOAT_EQ(gCities.items[1].timeZone, -4.0f);
  ASSERT_EQ(WriteCityDatabaseAt(Path("db").c_str()), 0);
  const std::string written = Bytes(Path("db"));
  ASSERT_GE(written.size(), 6u);
  EXPECT_EQ(written.substr(0, 5), std::string("\0\0\0\2\1", 5));
  EXPECT_EQ(written[6], 1);  // count of countries - 1, little-endian
  EXPECT_FALSE(std::filesystem::exists(Path(kCityScratchName)));
  ASSERT_EQ(Read(Path("db")), 0);
  EXPECT_EQ(std::string(gCities.items[2].name), std::string(255, 'P'));
  EXPECT_STREQ(gCountries.items[1].name, "Chile");
  EXPECT_FLOAT_EQ(gCities.items[0].longitude, 10.75f);
}

TEST_F(CitiesTest, FaultyFilesAreRefusedAndTheListsFreed) {
  const std::string good = VersionOne();
  std::string badVersion = good;
  badVersion[3] = 3;
  std::string badIndex = good;
  badIndex[11] = static_cast<char>(0xFF), badIndex[12] = static_cast<char>(0xFE);  // last city -2
  const std::string empty = std::string("\0\0\0\2\1\0", 6) + std::string("\0\0\xFF\xFF\0\0\xFF\xFF", 8);
  struct Case {
    std::string bytes;
    bool fails;
  } cases[] = {{badVersion, true}, {badIndex, true}, {good.substr(0, good.size() - 20), true}, {empty, false}};
  for (const Case& c : cases) {
    Write(Path("f"), c.bytes);
    RecordedAlerts().clear();
    EXPECT_EQ(Read(Path("f")) != 0, c.fails);
    EXPECT_EQ(gCities.last, -1);
    EXPECT_EQ(gCountries.last, -1);
    EXPECT_EQ(RecordedAlerts().empty(), !c.fails);
  }
}

TEST_F(CitiesTest, LastIndicesBeyondTheListsLimitAreRefused) {
  // Headers whose last index is 32767 (a count that wraps to -32768 in 16 bits), followed
  // by as many entries as they claim, so that only the limit can refuse them.
  auto file = [](std::int16_t lastCountry, std::int16_t lastCity) {
    CityFixtureWriter w{true, std::string("\0\0\0\2\1\0", 6)};
    w.I16(0), w.I16(lastCountry), w.I16(0), w.I16(lastCity);
    for (std::int32_t i = 0; i <= lastCountry; ++i) w.I16(static_cast<std::int16_t>(i)), w.Name("");
    for (std::int32_t i = 0; i <= lastCity; ++i)
      w.I16(static_cast<std::int16_t>(i)), w.I16(0), w.F32(0), w.F32(0), w.F32(0), w.Name("");
    return w.bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::int16_t result;
  } cases[] = {
      {"32768 countries", file(32767, -1), kDamagedDataCode},
      {"32768 cities", file(-1, 32767), kDamagedDataCode},
      {"32767 of each", file(32766, 32766), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Path("f"), c.bytes);
    RecordedAlerts().clear();
    EXPECT_EQ(Read(Path("f")), c.result);
    ASSERT_EQ(RecordedAlerts().size(), c.result == 0 ? 0u : 1u);
    if (c.result) {
      EXPECT_EQ(RecordedAlerts()[0].texts[1], "Data missing, damaged, or corrupt.");
    }
    if (c.result == 0) {
      EXPECT_EQ(gCountries.last, 32766);
      EXPECT_EQ(gCities.last, 32766);
    } else {
      EXPECT_EQ(gCountries.last, -1);
      EXPECT_EQ(gCities.last, -1);
    }
  }
}

// The database as the program writes it, damaged: every copy reads whole, lists that the
// dialog can sort, show and write back, or is refused with an alert and empty lists.
TEST_F(CitiesTest, MutatedDatabasesReadWholeOrAreRefused) {
  Write(Path("v1"), VersionOne());
  ASSERT_EQ(Read(Path("v1")), 0);
  ASSERT_EQ(WriteCityDatabaseAt(Path("db").c_str()), 0);
  const std::string good = Bytes(Path("db"));
  mutation::Mutator mutate(135, 15);  // the header's counters and last indices
  int read = 0, refused = 0;
  for (int round = 0; round < 800; ++round) {
    SCOPED_TRACE(round);
    Write(Path("m"), mutate(good));
    RecordedAlerts().clear();
    if (Read(Path("m")) != 0) {
      ++refused;
      ASSERT_EQ(gCountries.last, -1);
      ASSERT_EQ(gCities.last, -1);
      ASSERT_EQ(RecordedAlerts().size(), 1u);
      continue;
    }
    ++read;
    ASSERT_TRUE(RecordedAlerts().empty());
    ASSERT_LT(gCountries.last, gCountries.capacity);
    ASSERT_LT(gCities.last, gCities.capacity);
    SortCountries();
    SortCities(1);
    SortCities(0);
    char text[256];
    for (std::int16_t i = 0; i <= gCities.last; ++i) {
      ASSERT_NE(gCities.items[i].name, nullptr);
      CityDisplayName(text, i, 1, 0);
      CityDisplayName(text, i, 0, 40);
      CountryDisplayName(-1, text, gCities.items[i].countryId);
      LoadCurrentCity(i);
    }
    TypeSelectCityRow('s');
    TypeSelectCountryRow('N');
    ASSERT_EQ(WriteCityDatabaseAt(Path("back").c_str()), 0);
    const std::int16_t countries = gCountries.last, cities = gCities.last;
    ASSERT_EQ(Read(Path("back")), 0);
    EXPECT_EQ(gCountries.last, countries);
    EXPECT_EQ(gCities.last, cities);
  }
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

TEST_F(CitiesTest, SortsAndDisplayTexts) {
  Write(Path("v1"), VersionOne());
  ASSERT_EQ(Read(Path("v1")), 0);
  // A second Oslo in Chile and a city without a country.
  ASSERT_EQ(GrowCityList(2), 0);
  char* n1 = new char[5];
  std::strcpy(n1, "Oslo");
  char* n2 = new char[5];
  std::strcpy(n2, "Arca");
  gCities.items[++gCities.last] = CityRecord{3, 1, 0, 0, 0, n1};
  gCities.items[++gCities.last] = CityRecord{4, 9, 0, 0, 0, n2};
  SortCountries();
  EXPECT_STREQ(gCountries.items[0].name, "Chile");
  SortCities(0);
  std::vector<std::string> byCity;
  for (std::int16_t i = 0; i <= gCities.last; ++i) {
    char text[300];
    CityDisplayName(text, i, 0, 0);
    byCity.push_back(text);
  }
  const std::vector<std::string> wantCity = {"Arca, ", "Oslo, Chile", "Oslo, Norway", std::string(255, 'P').substr(0, 255),
                                             "Santiago, Chile"};
  ASSERT_EQ(byCity.size(), 5u);
  EXPECT_EQ(byCity[0], wantCity[0]);
  EXPECT_EQ(byCity[1], wantCity[1]);
  EXPECT_EQ(byCity[2], wantCity[2]);
  EXPECT_EQ(byCity[4], wantCity[4]);
  // Typing selects the first name not below the letter in either case; past the end, the last row.
  gCityListBy = 0;
  EXPECT_EQ(TypeSelectCityRow('o'), 1);
  EXPECT_EQ(TypeSelectCityRow('P'), 3);
  EXPECT_EQ(TypeSelectCityRow('z'), 4);
  gCityListBy = 1;  // listed by country the key is the country: the first city of Norway
  EXPECT_EQ(TypeSelectCityRow('n'), 2);
  EXPECT_EQ(TypeSelectCountryRow('c'), 0);
  EXPECT_EQ(TypeSelectCountryRow('n'), 1);
  SortCities(1);
  std::vector<std::string> byCountry;
  for (std::int16_t i = 0; i <= gCities.last; ++i) {
    char text[300];
    CityDisplayName(text, i, 1, 0);
    byCountry.push_back(text);
  }
  EXPECT_EQ(byCountry[0], "Chile, Oslo");
  EXPECT_EQ(byCountry[2], "Chile, Santiago");
  EXPECT_EQ(byCountry[3], "Norway, Oslo");
  EXPECT_EQ(byCountry[4], "Arca");  // no country: after every country
  // A bounded name always ends within its room.
  char small[8];
  std::memset(small, 'x', sizeof small);
  CityDisplayName(small, 3, 1, 8);
  EXPECT_STREQ(small, "Norway,");
}

TEST_F(CitiesTest, AFailedWriteKeepsTheOldFile) {
  Write(Path("v1"), VersionOne());
  ASSERT_EQ(Read(Path("v1")), 0);
  // The scratch file cannot be made: a folder holds its name.
  const std::string before = "old database";
  Write(Path("db"), before);
  std::filesystem::create_directory(Path(kCityScratchName));
  Write(Path(kCityScratchName) + "/inside", "x");
  RecordedAlerts().clear();
  EXPECT_NE(WriteCityDatabaseAt(Path("db").c_str()), 0);
  EXPECT_EQ(Bytes(Path("db")), before);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 134);
  std::filesystem::remove_all(Path(kCityScratchName));
  // The database cannot be replaced: a folder with something in it holds its name.
  std::filesystem::create_directory(Path("held"));
  Write(Path("held") + "/inside", before);
  RecordedAlerts().clear();
  EXPECT_NE(WriteCityDatabaseAt(Path("held").c_str()), 0);
  EXPECT_EQ(Bytes(Path("held") + "/inside"), before);
  EXPECT_FALSE(std::filesystem::exists(Path(kCityScratchName)));
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 134);
}

// A list holds 32767 entries at most: the one more an Add asks for is refused, and the
// full lists are written so that they read back whole.
TEST_F(CitiesTest, AFullListRefusesOneMoreAndStaysReadable) {
  auto full = [] {
    CityFixtureWriter w{true, std::string("\0\0\0\2\1\0", 6)};
    w.I16(32767), w.I16(32766), w.I16(32767), w.I16(32766);
    for (std::int32_t i = 0; i <= 32766; ++i) w.I16(static_cast<std::int16_t>(i)), w.Name("C");
    for (std::int32_t i = 0; i <= 32766; ++i)
      w.I16(static_cast<std::int16_t>(i)), w.I16(0), w.F32(0), w.F32(0), w.F32(0), w.Name("c");
    return w.bytes;
  };
  Write(Path("full"), full());
  ASSERT_EQ(Read(Path("full")), 0);
  gInternalLimitFlag = 0;
  EXPECT_NE(GrowCityList(1), 0);
  EXPECT_NE(GrowCountryList(1), 0);
  EXPECT_EQ(gInternalLimitFlag, 1);
  gInternalLimitFlag = 0;
  EXPECT_EQ(gCities.last, 32766);
  EXPECT_EQ(gCountries.last, 32766);
  ASSERT_EQ(WriteCityDatabaseAt(Path("again").c_str()), 0);
  ASSERT_EQ(Read(Path("again")), 0);
  EXPECT_EQ(gCities.last, 32766);
  // One short of full still takes one more.
  delete[] gCities.items[gCities.last].name;
  --gCities.last;
  EXPECT_EQ(GrowCityList(1), 0);
}

// Names sort as the program compares names everywhere: by letter first, case second.
TEST_F(CitiesTest, NamesSortByLetterBeforeCase) {
  ASSERT_EQ(GrowCountryList(3), 0);
  ASSERT_EQ(GrowCityList(3), 0);
  const char* countries[] = {"Zambia", "albania", "Belgium"};
  const char* cities[] = {"rome", "Bern", "athens"};
  for (std::int16_t i = 0; i < 3; ++i) {
    char* c = new char[16];
    std::strcpy(c, countries[i]);
    gCountries.items[++gCountries.last] = CountryRecord{i, c};
    char* t = new char[16];
    std::strcpy(t, cities[i]);
    gCities.items[++gCities.last] = CityRecord{i, i, 0, 0, 0, t};
  }
  SortCountries();
  EXPECT_STREQ(gCountries.items[0].name, "albania");
  EXPECT_STREQ(gCountries.items[1].name, "Belgium");
  EXPECT_STREQ(gCountries.items[2].name, "Zambia");
  SortCities(0);
  EXPECT_STREQ(gCities.items[0].name, "athens");
  EXPECT_STREQ(gCities.items[1].name, "Bern");
  EXPECT_STREQ(gCities.items[2].name, "rome");
}

TEST_F(CitiesTest, TheGeneratedDatabaseHoldsTheCities) {
  const std::string path = kelvq_testpaths::BuildDir() + "/support/kelv\xC2\xB7Q Geography";
  ASSERT_EQ(Read(path), 0) << path;
  struct Case {
    const char* city;
    const char* country;
    float latitude, longitude, zone;
  } cases[] = {{"Paris", "France", 48.8667f, 2.3333f, 1},
               {"St Johns", "Canada", 47.5667f, -52.7167f, -3.5f},
               {"Kolkata", "India", 22.5333f, 88.3667f, 5.5f}};
  for (const Case& c : cases) {
    std::int16_t found = -1;
    for (std::int16_t i = 0; i <= gCities.last && found < 0; ++i)
      if (std::strcmp(gCities.items[i].name, c.city) == 0) found = i;
    ASSERT_GE(found, 0) << c.city;
    const CityRecord& r = gCities.items[found];
    EXPECT_NEAR(r.latitude, c.latitude, 1e-3) << c.city;
    EXPECT_NEAR(r.longitude, c.longitude, 1e-3) << c.city;
    EXPECT_FLOAT_EQ(r.timeZone, c.zone) << c.city;
    char text[256];
    CityDisplayName(text, found, 0, 0);
    EXPECT_EQ(std::string(text), std::string(c.city) + ", " + c.country);
  }
}

}  // namespace
