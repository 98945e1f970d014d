// The Sun dialog and its site dialogs, run in the started program with scripted clicks.
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "display/cities.h"
#include "display/lights.h"
#include "tools/views/sundialogs.h"
#include "model/lightlist.h"
#include "toolbox/resources.h"
#include "tests/options/options_fixture.h"

namespace {

using optionstest::OptionsTest;

class SunDialogsTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    WindowRecord& w = window();
    sun_ = w.lightSettings ? w.lightSettings->sunLight : -1;
    ASSERT_GE(sun_, 0);
    SetLightPosition(Sun(), {300, -400, 800});
    SetLightTarget(Sun(), {0, 0, 0});
  }
  void TearDown() override {
    gSunDialogClockForTesting = 0;
    OptionsTest::TearDown();
  }
  LightRecord* Sun() { return LightAt(window().lights, sun_); }
  SunRecord Record() {
    SunRecord r;
    std::memcpy(&r, Sun()->sun, sizeof r);
    return r;
  }
  void SetRecord(const SunRecord& r) { std::memcpy(Sun()->sun, &r, sizeof r); }
  // A site at the latitude, the date set, at the hour.
  void WithSite(float latitude, std::int16_t hour) {
    SunRecord r = Record();
    r.location = 1;
    std::strcpy(r.locationName, "Somewhere, Far");
    r.latitude = latitude, r.longitude = 10, r.timeZone = 1;
    r.dateSet = 1;
    const std::int16_t date[7] = {2026, 5, 10, hour, 5, 0, 1};
    std::memcpy(r.dateTime, date, sizeof date);
    SetRecord(r);
  }
  std::int32_t RunSun(std::vector<Step> steps) {
    EXPECT_EQ(PrepareSunDialog(gCurrentWindow), 1);
    return Run(2950, std::move(steps));
  }
  std::int16_t sun_ = -1;

  // The Geographic Position dialog's city list: the row whose name holds `city`, -1 none.
  static constexpr int kCityList = 23;
  static int CityRow(win32::HWND d, const std::string& city) {
    const auto count = win32::SendDlgItemMessageA(d, kCityList, win32::LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      char text[256] = {};
      win32::SendDlgItemMessageA(d, kCityList, win32::LB_GETTEXT, static_cast<win32::WPARAM>(i),
                                 reinterpret_cast<win32::LPARAM>(text));
      if (std::string(text).find(city) != std::string::npos) return i;
    }
    return -1;
  }
  // Whether the row lies wholly inside the list's box.
  static bool RowShown(win32::HWND d, int row) {
    win32::RECT r{}, box{};
    if (!dialogtest::ListRowScreenRect(d, kCityList, row, &r)) return false;
    win32::GetWindowRect(win32::GetDlgItem(d, kCityList), &box);
    return r.top >= box.top && r.bottom <= box.bottom;
  }
  // The mouse wheel turned over the list, which has the keys, until the row shows.
  static void ScrollListTo(win32::HWND d, int row) {
    if (row < 0 || RowShown(d, row)) return;
    const int top = static_cast<int>(win32::SendDlgItemMessageA(d, kCityList, win32::LB_GETTOPINDEX, 0, 0));
    // A notch is three rows: the row comes out within the first three shown.
    const int notches = row > top ? (row - top) / 3 : -((top - row + 2) / 3);
    host::headless::Wheel(-120 * notches);
  }
};

TEST_F(SunDialogsTest, TypedTimesFollowTheAmPmButtons) {
  struct Case {
    std::int16_t hour;
    const char* typed;
    std::int16_t storedHour, storedMinute;
  } cases[] = {{9, "12:30", 0, 30}, {15, "3:15", 15, 15}, {15, "20:10", 20, 10}};
  for (const Case& c : cases) {
    WithSite(40, c.hour);
    RunSun(optionstest::Steps({Fill(2950, 10, c.typed), {Ok(2950)}}));
    EXPECT_EQ(Record().dateTime[3], c.storedHour) << c.typed;
    EXPECT_EQ(Record().dateTime[4], c.storedMinute) << c.typed;
  }
}

// A time typed and left by Tab is read at once: the altitude and azimuth shown follow it,
// as they do when the time is left by a click in another field.
TEST_F(SunDialogsTest, TabFromTheTimeShowsTheSunOfThatTime) {
  constexpr int kTime = 10, kAltitude = 16, kAzimuth = 17, kNorth = 25;
  WithSite(40, 9);
  struct Shown {
    std::string altitude, azimuth;
  };
  const auto leaveBy = [&](const Step& leave) {
    Shown s;
    RunWith([] { ASSERT_TRUE(apptest::QueueMenuChoice("View", {22})); Pump(); },
            optionstest::Steps({Fill(2950, kTime, "11:00"),
                                {leave, Read(2950, kAltitude, &s.altitude), Read(2950, kAzimuth, &s.azimuth), Cancel(2950)}}));
    return s;
  };
  std::string altitude;
  RunWith([] { ASSERT_TRUE(apptest::QueueMenuChoice("View", {22})); Pump(); },
          {Read(2950, kAltitude, &altitude), Cancel(2950)});
  const Shown tabbed = leaveBy(Do(2950, [](win32::HWND) { host::headless::PressKey(win32::VK_TAB); }));
  const Shown clicked = leaveBy(Click(2950, kNorth));
  EXPECT_NE(clicked.altitude, altitude) << "11:00 is not 9:05";
  EXPECT_EQ(tabbed.altitude, clicked.altitude);
  EXPECT_EQ(tabbed.azimuth, clicked.azimuth);
}

TEST_F(SunDialogsTest, SeasonsTurnAroundInTheSouth) {
  for (float latitude : {40.0f, -33.0f}) {
    WithSite(latitude, 9);
    RunSun({Click(2950, 21), Ok(2950)});
    EXPECT_EQ(Record().dateTime[1], latitude < 0 ? 12 : 6);
    EXPECT_EQ(Record().dateTime[2], 21);
    EXPECT_EQ(Record().dateTime[3], 12);
  }
}

TEST_F(SunDialogsTest, FirstOpeningTakesTheClockButCancelLeavesLightAndRecordAlone) {
  SunRecord r = Record();
  r.location = 1, r.latitude = 48.8667f, r.longitude = 2.3333f, r.timeZone = 1, r.dateSet = 0;
  std::strcpy(r.locationName, "Paris, France");
  SetRecord(r);
  std::tm noon{};
  noon.tm_year = 2026 - 1900, noon.tm_mon = 5, noon.tm_mday = 21, noon.tm_hour = 12, noon.tm_isdst = -1;
  gSunDialogClockForTesting = static_cast<std::int64_t>(std::mktime(&noon));
  const SunRecord before = Record();
  const ModelPoint position = LightPosition(Sun());
  std::string shownTime;
  RunSun({Read(2950, 10, &shownTime), Cancel(2950)});
  EXPECT_EQ(shownTime, " 12:00") << "the dialog shows the clock's time";
  EXPECT_EQ(std::memcmp(&before, Sun()->sun, sizeof before), 0) << "the record is as it was";
  const ModelPoint after = LightPosition(Sun());
  EXPECT_EQ(after.x, position.x);
  EXPECT_EQ(after.y, position.y);
  EXPECT_EQ(after.z, position.z);
  // OK keeps the date and stands the light where the computed angles put it.
  RunSun({Ok(2950)});
  const SunRecord taken = Record();
  EXPECT_EQ(taken.dateSet, 1);
  EXPECT_EQ(taken.dateTime[0], 2026);
  EXPECT_EQ(taken.dateTime[1], 6);
  EXPECT_EQ(taken.dateTime[2], 21);
  const ModelPoint p = LightPosition(Sun()), c = LightTarget(Sun());
  double altitude = 0, azimuth = 0;
  const double pos[3] = {p.x, p.y, p.z}, centre[3] = {c.x, c.y, c.z};
  SunAnglesFromLight(pos, centre, &altitude, &azimuth, taken.siteNorth, taken.azimuthReference);
  EXPECT_NEAR(altitude, taken.altitude, 1e-9);
  EXPECT_GT(altitude, 1.0);  // near noon at midsummer in Paris
}

TEST_F(SunDialogsTest, TypedAnglesWithoutASitePlaceTheLight) {
  SunRecord r = Record();
  r.location = -1, r.dateSet = 1;
  SetRecord(r);
  RunSun(optionstest::Steps({Fill(2950, 16, "30"), Fill(2950, 17, "0"), {Ok(2950)}}));
  const ModelPoint p = LightPosition(Sun()), c = LightTarget(Sun());
  const double pos[3] = {p.x, p.y, p.z}, centre[3] = {c.x, c.y, c.z};
  double altitude = 0, azimuth = 0;
  SunAnglesFromLight(pos, centre, &altitude, &azimuth, Record().siteNorth, Record().azimuthReference);
  EXPECT_NEAR(altitude, M_PI / 6, 1e-9);
}

TEST_F(SunDialogsTest, ChoosingParisSetsTheSite) {
  // Paris's id in the database the build made; the dialog opens on the record's city.
  const std::string path = apptest::BuildFolder() + "/support/kelv\xC2\xB7Q Geography";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ReadCityDatabaseStream(f), 0);
  std::fclose(f);
  std::int16_t paris = -1;
  for (std::int16_t i = 0; i <= gCities.last && paris < 0; ++i)
    if (std::strcmp(gCities.items[i].name, "Paris") == 0) paris = gCities.items[i].id;
  FreeCityDatabase();
  ASSERT_GE(paris, 0);
  WithSite(40, 9);
  SunRecord r = Record();
  r.location = paris;
  SetRecord(r);
  const ModelPoint before = LightPosition(Sun());
  RunSun({Click(2950, 7), Do(2949, [](win32::HWND d) { EXPECT_EQ(Text(d, 5), "Paris"); }), Ok(2949), Ok(2950)});
  EXPECT_STREQ(Record().locationName, "Paris, France");
  EXPECT_NEAR(Record().latitude, 48.8667f, 1e-3);
  EXPECT_FLOAT_EQ(Record().timeZone, 1.0f);
  EXPECT_NE(LightPosition(Sun()).z, before.z);
  EXPECT_EQ(gCities.last, -1);  // freed when the dialog closed
}

// The sun's direction by the NOAA solar calculator's formulas (Julian century, apparent longitude,
// corrected obliquity, its own equation of time), which share nothing with the program's
// day-of-year approximations: x east, y north, z up, for a UT moment and an east-positive site.
std::array<double, 3> NoaaSunDirection(int year, int month, int day, double utHours, double latitude,
                                       double longitude) {
  const double rad = M_PI / 180;
  const int a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
  const double jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  const double jc = (jdn - 0.5 + utHours / 24 - 2451545.0) / 36525;
  const double l0 = std::fmod(280.46646 + jc * (36000.76983 + jc * 0.0003032), 360);
  const double anomaly = 357.52911 + jc * (35999.05029 - 0.0001537 * jc);
  const double e = 0.016708634 - jc * (0.000042037 + 0.0000001267 * jc);
  const double centre = std::sin(anomaly * rad) * (1.914602 - jc * (0.004817 + 0.000014 * jc)) +
                        std::sin(2 * anomaly * rad) * (0.019993 - 0.000101 * jc) +
                        std::sin(3 * anomaly * rad) * 0.000289;
  const double omega = (125.04 - 1934.136 * jc) * rad;
  const double lambda = (l0 + centre - 0.00569 - 0.00478 * std::sin(omega)) * rad;
  const double eps0 = 23 + (26 + (21.448 - jc * (46.815 + jc * (0.00059 - jc * 0.001813))) / 60) / 60;
  const double eps = (eps0 + 0.00256 * std::cos(omega)) * rad;
  const double decl = std::asin(std::sin(eps) * std::sin(lambda));
  const double v = std::tan(eps / 2) * std::tan(eps / 2), l = l0 * rad, mr = anomaly * rad;
  const double eot = 4 / rad *
                     (v * std::sin(2 * l) - 2 * e * std::sin(mr) + 4 * e * v * std::sin(mr) * std::cos(2 * l) -
                      0.5 * v * v * std::sin(4 * l) - 1.25 * e * e * std::sin(2 * mr));
  const double solarMinutes = utHours * 60 + eot + 4 * longitude;
  const double hourAngle = (solarMinutes / 4 - 180) * rad;  // positive after noon
  const double phi = latitude * rad;
  // East, north and up parts of the unit vector toward the sun.
  return {-std::cos(decl) * std::sin(hourAngle),
          std::cos(phi) * std::sin(decl) - std::sin(phi) * std::cos(decl) * std::cos(hourAngle),
          std::sin(phi) * std::sin(decl) + std::cos(phi) * std::cos(decl) * std::cos(hourAngle)};
}

// Sites well off their zone's meridian, chosen from the list, with the time typed: the light
// stands where the almanac puts the sun, within a degree.
TEST_F(SunDialogsTest, ASiteOffItsZoneMeridianHasTheAlmanacsSun) {
  const std::string path = apptest::BuildFolder() + "/support/kelv\xC2\xB7Q Geography";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ReadCityDatabaseStream(f), 0);
  std::fclose(f);
  struct Case {
    const char* city;
    std::int16_t hour;
    const char* typed;
  } cases[] = {{"Amsterdam", 15, "3:00"}, {"Madrid", 9, "9:30"}, {"Detroit", 15, "4:00"}, {"Buenos Aires", 9, "11:00"}};
  struct Site {
    std::int16_t id;
    float latitude, longitude, zone;
  };
  std::vector<Site> sites;
  for (const Case& c : cases)
    for (std::int16_t i = 0; i <= gCities.last; ++i)
      if (std::strcmp(gCities.items[i].name, c.city) == 0)
        sites.push_back({gCities.items[i].id, gCities.items[i].latitude, gCities.items[i].longitude,
                         gCities.items[i].timeZone});
  FreeCityDatabase();
  ASSERT_EQ(sites.size(), std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // At least half an hour of sun time between the site and its zone's meridian.
    ASSERT_GT(std::fabs(sites[k].longitude - 15 * sites[k].zone), 7.5f) << c.city;
    WithSite(40, c.hour);
    // Choose Site..., a click into the city list, the wheel until the city's row shows, a
    // click on it, OK; Daylight Savings left off.
    int row = -1;
    RunSun(optionstest::Steps(
        {{Click(2950, 7), Do(2949,
                             [&](win32::HWND d) {
                               row = CityRow(d, c.city);
                               const int top =
                                   static_cast<int>(win32::SendDlgItemMessageA(d, kCityList, win32::LB_GETTOPINDEX, 0, 0));
                               EXPECT_TRUE(dialogtest::ClickListRow(d, kCityList, top));
                             }),
          Do(2949, [&](win32::HWND d) { ScrollListTo(d, row); }),
          Do(2949,
             [&](win32::HWND d) {
               EXPECT_TRUE(RowShown(d, row)) << c.city;
               host::headless::AdvanceClock(2000);  // not a double click with the first
               dialogtest::ClickListRow(d, kCityList, row);
             }),
          Ok(2949), Do(2950, [](win32::HWND d) {
            if (dialogtest::ItemChecked(d, 14)) ClickItem(d, 14);
          })},
         Fill(2950, 10, c.typed),
         {Ok(2950)}}));
    const SunRecord taken = Record();
    ASSERT_EQ(taken.location, sites[k].id) << c.city;
    const double ut = taken.dateTime[3] + taken.dateTime[4] / 60.0 - taken.timeZone;
    const auto sun = NoaaSunDirection(taken.dateTime[0], taken.dateTime[1], taken.dateTime[2], ut, taken.latitude,
                                      taken.longitude);
    ASSERT_GT(sun[2], 0.2) << c.city << ": the sun is up";
    // The model's north is siteNorth from +x, counter-clockwise; east is a quarter turn clockwise of it.
    const double n[2] = {std::cos(taken.siteNorth), std::sin(taken.siteNorth)}, east[2] = {n[1], -n[0]};
    const ModelPoint p = LightPosition(Sun()), t = LightTarget(Sun());
    const double d[3] = {p.x - t.x, p.y - t.y, p.z - t.z};
    const double want[3] = {sun[0] * east[0] + sun[1] * n[0], sun[0] * east[1] + sun[1] * n[1], sun[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double dot = (d[0] * want[0] + d[1] * want[1] + d[2] * want[2]) / len;
    EXPECT_LT(std::acos(std::min(1.0, dot)) * 180 / M_PI, 1.0) << c.city << " at " << c.typed;
  }
}

TEST_F(SunDialogsTest, LatitudesNeedTheirLetterAndARange) {
  WithSite(40, 9);
  RunSun(optionstest::Steps({{Click(2950, 7), Click(2949, 13)},
                             Fill(2951, 9, "91 N"),
                             {Click(2951, 10)},
                             {Do(2951,
                                 [](win32::HWND d) {
                                   EXPECT_TRUE(Focused(d, 9));
                                   EXPECT_TRUE(Enabled(d, ok));  // the message leaves OK usable
                                 })},
                             Fill(2951, 9, "45"),
                             {Click(2951, 10)},
                             {Do(2951, [](win32::HWND d) { EXPECT_TRUE(Focused(d, 9)); })},
                             {Cancel(2951), Cancel(2949), Cancel(2950)}}));
  ASSERT_EQ(messages_.size(), 1u) << (messages_.size() > 1 ? messages_[1] : "");
  EXPECT_NE(messages_[0].find("Latitude"), std::string::npos) << messages_[0];
}

}  // namespace

namespace {

// A click on a row of the city list, or a typed letter, shows that city in the fields
// and makes Delete and Edit... usable.
TEST_F(SunDialogsTest, AClickedOrTypedCityShowsInTheFields) {
  SunRecord r = Record();
  r.location = -1, r.dateSet = 1;
  SetRecord(r);
  std::string clicked, typed;
  RunSun({Click(2950, 7), Do(2949, [](win32::HWND d) {
            EXPECT_EQ(Text(d, 5), "<None>");
            EXPECT_FALSE(Enabled(d, 14));
          }),
          Click(2949, 23), Read(2949, 5, &clicked), Do(2949, [](win32::HWND d) {
            EXPECT_TRUE(Enabled(d, 14)) << "Delete";
            EXPECT_TRUE(Enabled(d, 17)) << "Edit...";
            EXPECT_NE(Text(d, 9), "") << "latitude";
            host::headless::Type("p");
          }),
          Read(2949, 5, &typed), Cancel(2949), Cancel(2950)});
  EXPECT_NE(clicked, "<None>");
  EXPECT_FALSE(clicked.empty());
  EXPECT_EQ(typed.substr(0, 1), "P") << typed;
}

// In the Country dialog a clicked country becomes the new city's country.
TEST_F(SunDialogsTest, AClickedCountryBecomesTheCitysCountry) {
  SunRecord r = Record();
  r.location = -1, r.dateSet = 1;
  SetRecord(r);
  std::string before, after, row;
  RunSun({Click(2950, 7), Click(2949, 13), Read(2951, 13, &before), Click(2951, 14), Click(3020, 5),
          Do(3020, [&row](win32::HWND d) {
            const auto at = win32::SendDlgItemMessageA(d, 5, win32::LB_GETCURSEL, 0, 0);
            char text[256] = {};
            if (at >= 0) win32::SendDlgItemMessageA(d, 5, win32::LB_GETTEXT, static_cast<win32::WPARAM>(at),
                                                    reinterpret_cast<win32::LPARAM>(text));
            row = text;
          }),
          Ok(3020), Read(2951, 13, &after), Cancel(2951), Cancel(2949), Cancel(2950)});
  EXPECT_FALSE(row.empty());
  EXPECT_EQ(after, row) << "before: " << before;
}

}  // namespace
