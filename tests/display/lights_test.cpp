// Light symbols in model windows, picking and editing the lights, and the sun's maths.
#include <cmath>
#include <cstring>

#include "display/lights.h"
#include "model/sun.h"
#include "model/matrix.h"
#include "model/sun.h"
#include "shell/tooldispatch.h"
#include "ui/stylepalettes.h"
#include "tests/display/scene_fixture.h"

namespace {

using scenetest::SceneTest;

// Checks light symbols by reading screen pixels back, then picking, selecting, copying and
// deleting lights, and last the sun's calculations, which need no window. A window test adds a
// light to the window's table, projects its position and target to pixels, draws on white and
// compares what it finds there with palette colours. Both sides of that comparison are packed as
// 0xRRGGBB, here from the high byte of each 16-bit component. Lights are referred to by table
// index and looked up again through Light. The fixture hides its own sun so that its symbol does
// not disturb the pixels.
std::uint32_t LightsSlotRgb(std::int16_t slot) {
  const RGBColor c = GetEntryColor(gWindowRecords[scenetest::kSlot].colorTable->palette, slot);
  return (static_cast<std::uint32_t>(c.red >> 8) << 16) | (static_cast<std::uint32_t>(c.green >> 8) << 8) |
         static_cast<std::uint32_t>(c.blue >> 8);
}

class LightsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    View(200, 0, 0);
    // Picking depends on the active tool: with tool 0 PickLightAtPoint finds nothing, as the
    // picking test shows at its end.
    gActiveToolId = 190;
    // The fixture's sun out of the way unless a test shows it.
    Sun()->flags &= ~kLightVisible;
  }
  void TearDown() override {
    gActiveToolId = 0;
    SceneTest::TearDown();
  }

  // Adds a light that is shining, visible and not selected. Assigning the flags outright drops
  // whatever the new record started with, so each test begins from a known state.
  static std::int16_t AddLight(const char* name, std::int16_t type, ModelPoint at, ModelPoint to) {
    const std::int16_t i = AddLightRecord(window().lights, name);
    EXPECT_GE(i, 0);
    LightRecord* l = LightAt(window().lights, i);
    l->type = type;
    l->flags = kLightShining | kLightVisible;
    SetLightPosition(l, at);
    SetLightTarget(l, to);
    return i;
  }
  static LightRecord* Light(std::int16_t i) { return LightAt(window().lights, i); }
  static Point PixelOf(ModelPoint p) {
    Point out{};
    WorldToWindowPoint(scenetest::kSlot, &p, &out);
    return out;
  }
  // Takes window coordinates, as PixelOf gives them, and adds the window's screen origin because
  // the headless screen is read as a whole. The mask drops the top byte so that the value compares
  // with LightsSlotRgb.
  static std::uint32_t At(std::int32_t x, std::int32_t y) {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    return host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF;
  }
  // The ground must be erased on every call: the tests draw the same light repeatedly with other
  // flags, and pixels of the last drawing would otherwise be taken for the new one.
  static void DrawOnWhite() {
    SetPort(window().window);
    RGBColor white{65535, 65535, 65535};
    RGBBackColor(&white);
    EraseRect(&window().drawingRect);
    DrawLightsInWindow(scenetest::kSlot);
  }
  // Whether a pixel within one of (x, y) has the colour.
  static bool NearHas(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy) == rgb) return true;
    return false;
  }
};

TEST_F(LightsTest, DotPlusAndArrowheadLieWhereTheSymbolsSay) {
  const std::int16_t i = AddLight("Key", kDistantLight, {-100, 0, 0}, {100, 0, 0});
  DrawOnWhite();
  const std::uint32_t own = LightsSlotRgb(PickByBackgroundLightness(scenetest::kSlot, 0));
  const Point p = PixelOf(LightPosition(Light(i))), t = PixelOf(LightTarget(Light(i)));
  // The 7-pixel dot and the arms of its plus, 7 pixels out.
  EXPECT_EQ(At(p.h, p.v), own);
  EXPECT_EQ(At(p.h + 2, p.v), own);
  // The plus is turned to follow the line on screen. One arm is checked along the angle toward the
  // target, the other a quarter turn from it, where (cos, sin) becomes (-sin, cos). NearHas
  // absorbs a pixel of rounding.
  const double g = std::atan2(t.v - p.v, t.h - p.h);
  EXPECT_TRUE(NearHas(p.h + static_cast<int>(std::lround(7 * std::cos(g))),
                      p.v + static_cast<int>(std::lround(7 * std::sin(g))), own));
  EXPECT_TRUE(NearHas(p.h - static_cast<int>(std::lround(7 * std::sin(g))),
                      p.v + static_cast<int>(std::lround(7 * std::cos(g))), own));
  // Apex on the target, base 14 pixels back toward the position.
  EXPECT_EQ(At(t.h, t.v), own);
  const double back = std::atan2(p.v - t.v, p.h - t.h);
  EXPECT_TRUE(NearHas(t.h + static_cast<int>(std::lround(14 * std::cos(back))),
                      t.v + static_cast<int>(std::lround(14 * std::sin(back))), own));
  Rect arrow{};
  DrawLightTargetArrow(scenetest::kSlot, p.h, p.v, t.h, t.v, 0, &arrow);
  EXPECT_LE(arrow.left, t.h);
  EXPECT_GE(arrow.right, t.h);
}

TEST_F(LightsTest, EndOnLightShowsUprightAndDiagonalCrosses) {
  // Seen along its direction the target pixel is the position pixel.
  DrawOnWhite();
  SetPort(window().window);
  PenColor(window(), 5);
  // Position and target are the same pixel, so there is no direction to turn the plus by. The
  // upright arms reach 7 pixels out and the diagonals about 4; the falling diagonal passes through
  // (96, 96) and (104, 104), the rising one through (104, 97) and (97, 104), one pixel off centre.
  DrawLightPositionSymbol(scenetest::kSlot, 100, 100, 100, 100, 1, nullptr);
  const std::uint32_t sel = LightsSlotRgb(5);
  for (const Point q : {Point{93, 100}, Point{107, 100}, Point{100, 93}, Point{100, 107}, Point{96, 96},
                        Point{104, 104}, Point{104, 97}, Point{97, 104}})
    EXPECT_EQ(At(q.h, q.v), sel) << q.h << "," << q.v;
  EXPECT_NE(At(97, 93), sel);
}

TEST_F(LightsTest, SelectionGhostingAndVisibilityPickTheColours) {
  const std::int16_t i = AddLight("Key", kDistantLight, {-100, 0, 0}, {100, 0, 0});
  const Point p = PixelOf(LightPosition(Light(i))), t = PixelOf(LightTarget(Light(i)));
  const Point mid{(p.h + t.h) / 2, (p.v + t.v) / 2};
  const std::uint32_t own = LightsSlotRgb(PickByBackgroundLightness(scenetest::kSlot, 0));
  const std::uint32_t sel = LightsSlotRgb(5), ghost = LightsSlotRgb(15);
  // Expected colours of the position dot, the middle of the line and the arrow's apex. Selecting
  // only the target recolours the apex alone; ghosting recolours all three.
  struct Case {
    std::uint32_t flags;
    std::uint32_t dot, line, apex;
  } cases[] = {
      {kLightTargetSelected, own, own, sel},
      {kLightSelectedBits, sel, sel, sel},
      {kLightGhosted, ghost, ghost, ghost},
  };
  for (const Case& c : cases) {
    // The flags are replaced, not added to, so nothing carries over between cases. The shining bit
    // is absent too, which shows that the symbol is drawn without it.
    Light(i)->flags = kLightVisible | c.flags;
    DrawOnWhite();
    EXPECT_EQ(At(p.h, p.v), c.dot);
    EXPECT_TRUE(NearHas(mid.h, mid.v, c.line));
    EXPECT_EQ(At(t.h, t.v), c.apex);
  }
  // The reverse case: shining but not visible, and not one pixel may be drawn.
  Light(i)->flags = kLightShining;
  DrawOnWhite();
  EXPECT_EQ(CountNonWhite(Pixels()), 0u);
}

TEST_F(LightsTest, SymbolRectangleStopsAt32767) {
  const std::int16_t i = AddLight("Key", kPointLight, {0, 0, 0}, {0, 0, 0});
  Rect r{};
  // A start of 1 says that r holds nothing yet, so the first symbol sets it and clears start. With
  // start 0 the symbol is joined to the rectangle already there.
  std::int16_t start = 1;
  LightSymbolRect(scenetest::kSlot, Light(i), &r, &start);
  const Point p = PixelOf({0, 0, 0});
  EXPECT_EQ(start, 0);
  EXPECT_LE(r.left, p.h - 7);
  EXPECT_GE(r.right, p.h + 9);
  // The rectangle already reaches 32767, the largest 16-bit value. Joining another symbol must
  // leave the edges there and not push them beyond.
  r = Rect{0, 0, 32767, 32767};
  start = 0;
  LightSymbolRect(scenetest::kSlot, Light(i), &r, &start);
  EXPECT_EQ(r.right, 32767);
  EXPECT_EQ(r.bottom, 32767);
}

TEST_F(LightsTest, PickingFindsPositionTargetAndLine) {
  const std::int16_t i = AddLight("Key", kDistantLight, {-150, 0, 0}, {150, 0, 0});
  const Point p = PixelOf(LightPosition(Light(i))), t = PixelOf(LightTarget(Light(i)));
  const double len = std::hypot(t.h - p.h, t.v - p.v);
  auto along = [&](double from) {  // a pixel on the line, `from` pixels before the target
    return Point{static_cast<std::int32_t>(std::lround(t.h + (p.h - t.h) * from / len)),
                 static_cast<std::int32_t>(std::lround(t.v + (p.v - t.v) * from / len))};
  };
  // Parts are 1 for the position, 2 for the target, 3 for the line and 0 for a miss. A pixel 10
  // before the target still lies in the 14-pixel arrowhead, so it counts as target. The middle is
  // far from both ends, leaving only the line to hit.
  struct Case {
    Point at;
    std::int16_t light, part;
  } cases[] = {
      {{p.h + 5, p.v - 5}, i, 1},
      {along(10), i, 2},
      {along(len / 2), i, 3},
      {{p.h + 30, p.v + 30}, -1, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that is no part code, so the miss must actually write 0 to pass.
    std::int16_t part = -5;
    double d = -1;
    EXPECT_EQ(PickLightAtPoint(scenetest::kSlot, c.at.h, c.at.v, 0, &part, &d), c.light) << c.at.h << "," << c.at.v;
    EXPECT_EQ(part, c.part);
  }
  // Either flag alone keeps a light from being picked by a click and from being selected by an
  // area covering the whole drawing. It is cleared again so that the next round tests one flag
  // only.
  for (std::uint32_t off : {kLightGhosted, kLightLocked}) {
    Light(i)->flags |= off;
    EXPECT_EQ(PickLightAtPoint(scenetest::kSlot, p.h, p.v, 0, nullptr, nullptr), -1);
    Rect all = window().drawingRect;
    SelectLightsInArea(scenetest::kSlot, &all, nullptr);
    EXPECT_FALSE(AnyLightSelected(scenetest::kSlot));
    Light(i)->flags &= ~off;
  }
  gActiveToolId = 0;
  EXPECT_EQ(PickLightAtPoint(scenetest::kSlot, p.h, p.v, 0, nullptr, nullptr), -1);
}

TEST_F(LightsTest, ClickingTheLineSelectsBothThenNone) {
  const std::int16_t i = AddLight("Key", kDistantLight, {-150, 0, 0}, {150, 0, 0});
  const Point p = PixelOf(LightPosition(Light(i))), t = PixelOf(LightTarget(Light(i)));
  // Only one end is selected at first. Flipping each end by itself would now leave just the target
  // selected; the click has to complete the pair, and only a second click clears both.
  Light(i)->flags |= kLightPositionSelected;
  const Point mid{(p.h + t.h) / 2, (p.v + t.v) / 2};
  PickLightAtPoint(scenetest::kSlot, mid.h, mid.v, 1, nullptr, nullptr);
  EXPECT_EQ(Light(i)->flags & kLightSelectedBits, kLightSelectedBits);
  PickLightAtPoint(scenetest::kSlot, mid.h, mid.v, 1, nullptr, nullptr);
  EXPECT_EQ(Light(i)->flags & kLightSelectedBits, 0u);
  // The line runs into this small frame around the target, yet only the target may become
  // selected: an area selects the ends that lie in it.
  Rect frame{t.h - 3, t.v - 3, t.h + 3, t.v + 3};
  SelectLightsInArea(scenetest::kSlot, &frame, nullptr);
  EXPECT_EQ(Light(i)->flags & kLightSelectedBits, kLightTargetSelected);
}

TEST_F(LightsTest, CopiesTakeTheNamesAndTheSelection) {
  const std::int16_t a = AddLight("Key", kDistantLight, {-150, 0, 0}, {150, 0, 0});
  const std::int16_t b = AddLight("Fill", kPointLight, {10, 10, 10}, {0, 0, 0});
  const std::int16_t c = AddLight("Rim", kConeLight, {0, 100, 50}, {0, 0, 0});
  for (std::int16_t i : {a, b, c}) SetLightSelection(scenetest::kSlot, i, 1);
  // Read before the call, because the copies are appended behind this index in the order of their
  // originals: Key Copy at before + 1, Fill Copy at before + 2, Rim Copy at before + 3.
  const std::int16_t before = window().lights->lastIndex;
  Matrix4 m;
  SetIdentityMatrix(&m);
  SetMatrixTranslation(&m, 5, 0, 0);
  EXPECT_EQ(TransformSelectedLights(scenetest::kSlot, nullptr, &m, 1), 3);
  ASSERT_EQ(window().lights->lastIndex, before + 3);
  const char* names[] = {"Key Copy", "Fill Copy", "Rim Copy"};
  for (int k = 0; k < 3; ++k) {
    const std::int16_t copy = static_cast<std::int16_t>(before + 1 + k);
    EXPECT_STREQ(Light(copy)->header.name, names[k]);
    EXPECT_TRUE(IsLightSelected(scenetest::kSlot, copy));
  }
  // The selection moves from the originals to the copies, so a further move would act on the
  // copies. The originals also keep their place: the copy of Key is at -150 + 5 = -145, Key itself
  // still at -150.
  for (std::int16_t i : {a, b, c}) EXPECT_FALSE(IsLightSelected(scenetest::kSlot, i));
  EXPECT_DOUBLE_EQ(LightPosition(Light(static_cast<std::int16_t>(before + 1))).x, -145);
  EXPECT_DOUBLE_EQ(LightPosition(Light(a)).x, -150);
}

TEST_F(LightsTest, TheSunStaysAndSaysSoOnce) {
  const std::int16_t a = AddLight("Key", kDistantLight, {-150, 0, 0}, {150, 0, 0});
  // The sun is an ordinary record in the same light table, marked only by this index in the light
  // settings. Deleting has to compare against it and skip that record while still removing the
  // others selected.
  const std::int16_t sun = window().lightSettings->sunLight;
  SetLightSelection(scenetest::kSlot, sun, 1);
  SetLightSelection(scenetest::kSlot, a, 1);
  RecordedAlerts().clear();
  DeleteSelectedLights(scenetest::kSlot, 1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 2000);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "The Sun cannot be deleted from the Light table.");
  EXPECT_TRUE(NamedItemIsLive(window().lights, sun));
  EXPECT_TRUE(IsLightSelected(scenetest::kSlot, sun));
  EXPECT_FALSE(NamedItemIsLive(window().lights, a));
}

// The sun's maths.

TEST(SunPositionTest, DaysEquationAndHourAngle) {
  // No year is passed, so February has 28 days: 31 + 28 + 1 = 60.
  EXPECT_EQ(DayOfYear(3, 1), 60);
  EXPECT_EQ(DayOfYear(12, 31), 365);
  EXPECT_EQ(DayOfYear(1, 1), 1);
  for (std::int16_t n : {10, 120, 200, 300}) {
    // Two hours of time zone match 30 degrees of longitude at 15 degrees an hour, so they cancel
    // at clock noon and only the equation of time remains. It is in minutes, and the sky turns one
    // degree in 4 minutes, hence the division.
    const double t = SolarTimeMinutes(n, 12, 0, 0, 2.0, 30.0);
    EXPECT_NEAR(HourAngleDegrees(t), -EquationOfTime(n) / 4.0, 1e-9) << n;
  }
}

// Builds a record for a site at longitude 0 in time zone 0. The initialiser works on raw bytes, so
// the result is copied into a SunRecord. The location must not stay at -1, which means no site and
// makes ComputeSunPosition leave the record alone.
SunRecord SunAt(float latitude, std::int16_t month, std::int16_t day, std::int16_t hour) {
  alignas(8) std::uint8_t bytes[kSunRecordSize] = {};
  InitSunRecord(bytes);
  SunRecord r;
  std::memcpy(&r, bytes, sizeof r);
  r.location = 7;
  r.latitude = latitude;
  r.longitude = 0;
  r.timeZone = 0;
  r.dateTime[1] = month, r.dateTime[2] = day, r.dateTime[3] = hour;
  return r;
}

TEST(SunPositionTest, ReferenceEquatorAndZenith) {
  // Late June the sun stands near 23 degrees north: a site at 10 degrees north lies between.
  SunRecord r = SunAt(10, 6, 21, 9);
  ComputeSunPosition(&r);
  EXPECT_EQ(r.azimuthReference, 1);
  // Here the site lies north of the sun's latitude, the opposite of the case before, and the
  // reference changes from 1 to 2.
  r = SunAt(50, 6, 21, 9);
  ComputeSunPosition(&r);
  EXPECT_EQ(r.azimuthReference, 2);
  // On the equator step 9 never runs: the azimuth is the arcsine's.
  r = SunAt(0, 3, 10, 9);
  ComputeSunPosition(&r);
  const std::int16_t n = DayOfYear(3, 10);
  // The hour angle comes in degrees and is converted; SunDeclination already returns radians.
  const double h = HourAngleDegrees(SolarTimeMinutes(n, 9, 0, 0, 0, 0)) * M_PI / 180;
  const double d = SunDeclination(n);
  EXPECT_NEAR(r.azimuth, std::asin(std::sin(h) * std::cos(d) / std::cos(r.altitude)), 1e-12);
  // A sun straight overhead: finite angles, azimuth 0.
  r = SunAt(static_cast<float>(SunDeclination(DayOfYear(6, 21)) * 180 / M_PI), 6, 21, 12);
  // Solar noon at 12:00 GMT: the longitude makes up the equation of time.
  r.longitude = static_cast<float>(-EquationOfTime(DayOfYear(6, 21)) / 4.0);
  ComputeSunPosition(&r);
  EXPECT_TRUE(std::isfinite(r.altitude));
  EXPECT_TRUE(std::isfinite(r.azimuth));
  EXPECT_NEAR(r.altitude, M_PI / 2, 1e-3);
  // Without a site nothing changes.
  r = SunAt(40, 6, 21, 9);
  // Made-up angles that a calculation would overwrite. Both are exact in binary, so they can be
  // compared for equality.
  r.location = -1, r.altitude = 0.25, r.azimuth = -0.5;
  ComputeSunPosition(&r);
  EXPECT_EQ(r.altitude, 0.25);
  EXPECT_EQ(r.azimuth, -0.5);
}

TEST(SunPositionTest, LightToAnglesAndBackKeepsThePosition) {
  const double centre[3] = {10, -20, 5};
  // Seen from the centre these lie in all four horizontal quadrants and above it: offsets (290,
  // 420), (-260, 50), (2, -880) and (-60, -40). An arcsine alone cannot tell some of these
  // directions apart, so a lost quadrant would show.
  const double positions[][3] = {{300, 400, 500}, {-250, 30, 80}, {12, -900, 40}, {-50, -60, 700}};
  for (std::int16_t reference : {1, 2}) {
    for (double north : {M_PI / 2, 0.3}) {
      for (const auto& p : positions) {
        double altitude = 0, azimuth = 0;
        SunAnglesFromLight(p, centre, &altitude, &azimuth, north, reference);
        double moved[3] = {0, 0, 0};
        moved[0] = centre[0] + 100;  // any point at the same distance
        const double len = std::sqrt((p[0] - centre[0]) * (p[0] - centre[0]) + (p[1] - centre[1]) * (p[1] - centre[1]) +
                                     (p[2] - centre[2]) * (p[2] - centre[2]));
        // PlaceLightFromSunAngles gets only the direction from the angles; the distance comes from
        // the point passed in. That point therefore starts at the right distance but in another
        // direction, and must end on the original position.
        moved[0] = centre[0] + len, moved[1] = centre[1], moved[2] = centre[2];
        PlaceLightFromSunAngles(altitude, azimuth, moved, centre, north, reference);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], p[k], 1e-9) << reference << " " << k;
      }
    }
  }
}

}  // namespace
