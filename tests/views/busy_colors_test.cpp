// The busy cursor and the user's abort on the virtual clock, and colour tables.
#include "base/progress.h"
#include "materials/attributes.h"
#include "platform/win32/system.h"
#include "shell/startup.h"
#include "testpaths.h"
#include "tests/views/views_fixture.h"
#include "toolbox/colorpicker.h"
#include "toolbox/gworlds.h"
#include "toolbox/resources.h"
#include "ui/colorpalette.h"

namespace viewstest {
namespace {

// Runs the busy cursor and the abort keys on the headless host's virtual clock, then checks colour
// tables and the free memory figure. The fixtures build on a shared one that supplies a window
// record with its own colour table. The spinner tests advance the clock by hand and count frames
// through a hook. The colour tests fill the window's table, rebuild its ramps, attach colours to
// triangles and look at how lookups, deletions and clean-ups renumber them. The memory tests draw
// into an offscreen world or the window and read pixels back. Several of these settings are
// global, so tests and fixtures reset what they change.
class Busy : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InstallHooks();
    frames_ = 0;
    // Setting a hook hands back the previous one, which is kept so that TearDown can reinstall it.
    savedStep_ = SetSpinStepHook([] { ++frames_; });
    // Argument 2 ends any spin still running, so a test does not inherit a half-finished cycle.
    SpinBusyCursor(2);
    // The arrow, as a start shows it: an earlier test may have left the tool's cursor chosen.
    gCursorId = 0;
  }
  void TearDown() override {
    SetSpinStepHook(savedStep_);
    SpinBusyCursor(2);
    // The style has to be set before the set is selected, because the selection goes by it; the
    // frame cycle test leaves style 0 behind.
    gBusyCursorStyle = 1;
    SelectBusyCursorSet();
    ViewsTest::TearDown();
  }
  // Static, so that the hook's lambda can count without capturing the fixture.
  static int frames_;
  SpinHook savedStep_ = nullptr;
};

int Busy::frames_ = 0;

TEST_F(Busy, AThousandSpinsInAQuarterSecondChangeTheFrameAtMostOnce) {
  for (int i = 0; i < 1000; ++i) {
    SpinBusyCursor(0);
    // Every fourth spin moves the clock by one millisecond, 250 in all for the thousand spins. The
    // frame rate must follow the clock and not the number of calls.
    if (i % 4 == 3) host::headless::AdvanceClock(1);
  }
  EXPECT_LE(frames_, 1);
  EXPECT_EQ(gCursorKind, -1);
}

TEST_F(Busy, TheFramesCycleWithoutTheSetsFirstCursor) {
  gBusyCursorStyle = 0;
  SelectBusyCursorSet();
  EXPECT_EQ(gBusyCursorId, kBusyCursorsFirst);
  SpinBusyCursor(0);  // starts; no frame yet
  std::vector<std::int16_t> shown;
  for (int i = 0; i < 9; ++i) {
    // Each step is long enough for the next frame to be due, so nine spins give exactly nine
    // frames and the ninth shows the wrap from 207 to 200.
    host::headless::AdvanceClock(300);
    SpinBusyCursor(1);
    shown.push_back(gBusyCursorId);
    EXPECT_EQ(host::headless::ShownCursor(), GetCursor(gBusyCursorId));
  }
  const std::vector<std::int16_t> expected = {200, 201, 202, 203, 204, 205, 206, 207, 200};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(frames_, 9);
  SpinBusyCursor(2);
  EXPECT_EQ(gBusySpinning, 0);
  EXPECT_EQ(host::headless::ShownCursor(), GetCursor(0)) << "back to the arrow";
}

TEST_F(Busy, EscAndCtrlPeriodAbortButAPlainPeriodDoesNot) {
  struct Case {
    std::vector<win32::UINT> keys;  // pressed in order, released in reverse
    std::int16_t aborted;
  };
  const Case cases[] = {{{win32::VK_ESCAPE}, 1},
                        {{win32::VK_OEM_PERIOD}, 0},
                        {{win32::VK_CONTROL, win32::VK_OEM_PERIOD}, 1},
                        {{'A'}, 0}};
  for (const Case& c : cases) {
    for (win32::UINT k : c.keys) host::headless::KeyDown(k);
    // Released in reverse, so Ctrl is still down while the period goes up, as when a user types
    // the shortcut.
    for (auto k = c.keys.rbegin(); k != c.keys.rend(); ++k) host::headless::KeyUp(*k);
    // Cleared for each case, so a pressed Stop state can come only from the abort check that
    // follows.
    SetProgressStopState(0);
    EXPECT_EQ(UserAborted(), c.aborted) << c.keys.back();
    EXPECT_EQ(ProgressStopState(), c.aborted) << "Stop shows pressed";
    EXPECT_EQ(UserAborted(), 0) << "the keys were taken";
  }
  // The button's request is a flag of its own beside the keys; reading it clears it, so one press
  // aborts once.
  gAbortRequested = 1;
  EXPECT_EQ(UserAborted(), 1) << "the progress window's Stop button";
  EXPECT_EQ(gAbortRequested, 0);
}

TEST_F(Busy, CursorKinds) {
  gCursorKind = -1;
  EXPECT_EQ(SetCursorKind(kFixedCursorKind), 0);
  EXPECT_EQ(gCursorId, 1);
  SetCursorKind(kToolCursorKind);
  EXPECT_EQ(gCursorId, 2);
  window().objectSnap = 1;
  // The tool kind is already current here. Resetting it to -1 makes the next call a change of
  // kind, so the cursor is chosen again with object snap on.
  gCursorKind = -1;
  SetCursorKind(kToolCursorKind);
  EXPECT_EQ(gCursorId, 210);
  EXPECT_EQ(host::headless::ShownCursor(), GetCursor(210));
  SetCursorKind(kArrowCursorKind);
  EXPECT_EQ(gCursorId, 0);
}

class Colors : public ViewsTest {
 public:
  // Public and static because the free helper that builds coloured objects calls it from outside
  // the fixture.
  static std::int32_t NewTriangle() {
    std::int32_t i = NewObject(1, 1, 3, 3);
    ObjectRecord& o = object(i);
    o.points[0] = {0, 0, 0};
    o.points[1] = {1, 0, 0};
    o.points[2] = {0, 1, 0};
    // An index and not a count: three points end at 2.
    o.lastPoint = 2;
    AddFace(o, {0, 1, 2});
    return i;
  }
};

TEST_F(Colors, TheMiddleShadeOfAColour) {
  struct Case {
    std::int16_t shades, color, slot;
  };
  // Ramps start at slot 16 and follow one another, one per colour. With 15 shades, colour 2 starts
  // at 16 + 15 = 31 and its middle lies 8 further on, at 39; with 60 shades, colour 4 starts at
  // 196 and its middle is 226. A single shade leaves one slot per colour, so colour 7 is slot 22.
  const Case cases[] = {{15, 1, 24}, {15, 2, 39}, {8, 1, 20}, {1, 1, 16}, {1, 7, 22}, {60, 4, 226}};
  WindowColorTable table{};
  for (const Case& c : cases) {
    table.shades = c.shades;
    EXPECT_EQ(ColorSlotOfColor(&table, c.color), c.slot) << c.shades << " " << c.color;
  }
}

TEST_F(Colors, TheDefaultTableOnATrueColourScreen) {
  const WindowColorTable* t = gDefaultColorTable;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->colorMode, kExtendedColorMode);
  EXPECT_EQ(t->colorCount, 16);
  // The 16 colours of 15 shades fill the 240 slots above the 16 fixed ones, 256 in all.
  EXPECT_EQ(t->shades, 15);
  EXPECT_EQ(t->currentColor, 1);
  EXPECT_EQ(t->fixedColors[5].red, 0xFFFF);
  EXPECT_EQ(t->fixedColors[5].green, 0);
  EXPECT_EQ(t->fixedColors[5].blue, 0);
  EXPECT_EQ(t->colors[6].red, 0xFFFF) << "colour 7";
  RGBColor slot5 = GetEntryColor(t->palette, 5);
  EXPECT_EQ(slot5.red >> 8, 0xFF);
  EXPECT_EQ(slot5.green >> 8, 0);
  // A window's table is a copy with its own palette and the same ramps.
  const WindowColorTable* w = window().colorTable;
  // The palettes must be separate objects, or recolouring one window would change the default
  // table as well.
  EXPECT_NE(w->palette, t->palette);
  for (std::int16_t s : {std::int16_t{4}, std::int16_t{24}, std::int16_t{255}})
    EXPECT_EQ(GetEntryColor(w->palette, s).blue, GetEntryColor(t->palette, s).blue) << s;
}

TEST_F(Colors, ARampRunsFromDarkToLightAroundTheColour) {
  WindowColorTable& t = *window().colorTable;
  t.colorMode = 16;
  BuildColorShades(&t);
  HSLColor base;
  // Colour numbers count from 1 and the array from 0, so colour 3 is entry 2.
  RGB2HSL(&t.colors[2], &base);
  double step = t.shadeSpan / 15;
  // Colour 3's ramp occupies slots 46 to 60, L - 8 steps to L + 6 steps.
  for (std::int16_t i = -8; i <= 6; ++i) {
    RGBColor c = GetEntryColor(t.palette, static_cast<std::int16_t>(46 + i + 8));
    HSLColor hsl;
    RGB2HSL(&c, &hsl);
    // Steps that leave the range stop at black or white, so the ends of a ramp may repeat one
    // lightness.
    double expected = std::clamp(base.lightness + std::trunc(i * step), 0.0, 65535.0);
    EXPECT_NEAR(hsl.lightness, expected, 400) << i;
  }
}

TEST_F(Colors, BackgroundLightnessAndObjectSlots) {
  EXPECT_TRUE(IsDarkLightness(16250));
  EXPECT_FALSE(IsDarkLightness(16251));
  EXPECT_EQ(PickByBackgroundLightness(kSlot, 0), 1) << "white background: the black pen";
  // This navy has an HSL lightness of half its blue, 0x2000 or 8192, well below the dark limit of
  // 16250.
  const RGBColor navy{0, 0, 0x4000};
  SetEntryColor(window().colorTable->palette, kSlotBackground, &navy);
  EXPECT_EQ(PickByBackgroundLightness(kSlot, 0), 0) << "dark background: the white pen";
  EXPECT_EQ(PickByBackgroundLightness(kSlot, 1), 1);

  std::int32_t box = NewObject(1, 1, 3, 3);
  ObjectRecord& o = object(box);
  o.lastPoint = 2;
  AddFace(o, {0, 1, 2});
  const WindowColorTable* t = window().colorTable;
  // The last argument names a face, with -1 for the object itself. The lookup takes the face's
  // colour, then the object's, then the first colour.
  EXPECT_EQ(ObjectColorSlot(t, &o, -1), 24) << "no colour: the first";
  SetColor(o, 3);
  EXPECT_EQ(ObjectColorSlot(t, &o, -1), ColorSlotOfColor(t, 3));
  EXPECT_EQ(ObjectColorSlot(t, &o, 0), ColorSlotOfColor(t, 3)) << "a face falls back to its object";
  std::int16_t faceColor = 5;
  ASSERT_EQ(SetAttribute(&o.faces[0].ring, kTagColor, &o.attributes, nullptr, &faceColor), 0);
  EXPECT_EQ(ObjectColorSlot(t, &o, 0), ColorSlotOfColor(t, 5));
  // A ghosted object shows the ghosted slot even though it still carries colour 3.
  std::int16_t ghosted = 1;
  ASSERT_EQ(SetAttribute(&o.ring, kTagObjectFlags, &o.attributes, nullptr, &ghosted), 0);
  EXPECT_EQ(ObjectColorSlot(t, &o, -1), kSlotGhosted);
}

// The window's table in the extended mode holding exactly these colours.
void SetColors(WindowColorTable& t, std::initializer_list<RGBColor> colors) {
  t.colorMode = kExtendedColorMode;
  t.colorCount = 0;
  for (const RGBColor& c : colors) t.colors[t.colorCount++] = c;
  // Rebuilt only once the count is final, because the 240 ramp slots are shared out among the
  // colours: 4 give 60 shades each, 2 give 120 and 1 gives 240.
  BuildColorShades(&t);
}

// One triangle object per colour (0 none) with a face of its own colour (0 none).
std::vector<std::int32_t> ColoredObjects(std::initializer_list<std::pair<std::int16_t, std::int16_t>> colors) {
  std::vector<std::int32_t> made;
  for (auto [own, face] : colors) {
    std::int32_t i = Colors::NewTriangle();
    ObjectRecord& o = gWindowRecords[kSlot].project.objects[i];
    if (own) SetObjectAttributeShort(&o, own, kTagColor);
    if (face) SetFaceAttributeShort(&o, 0, face, kTagColor);
    // Cleared after the attributes are set, so a nonzero word later shows that the call under test
    // touched the object.
    o.changeWord = 0;
    made.push_back(i);
  }
  return made;
}

std::int16_t OwnColor(std::int32_t i) { return GetObjectAttributeShort(&gWindowRecords[kSlot].project.objects[i], kTagColor); }
std::int16_t FaceColor(std::int32_t i) {
  return GetFaceAttributeShort(&gWindowRecords[kSlot].project.objects[i], 0, kTagColor, 0);
}

constexpr RGBColor kRed{0xFFFF, 0, 0}, kDarkRed{0x8000, 0, 0}, kBlue{0, 0, 0xFFFF}, kGreen{0, 0xFFFF, 0},
    kGrey{0x8000, 0x8000, 0x8000}, kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};

TEST_F(Colors, TheNearestColourAndFindingOrAddingOne) {
  WindowColorTable& t = *window().colorTable;
  SetColors(t, {kRed, kDarkRed, kBlue});
  // A colour is never its own nearest: red finds dark red and dark red finds red.
  EXPECT_EQ(FindNearestColor(&t, 1), 2) << "the last colour counts too";
  EXPECT_EQ(FindNearestColor(&t, 2), 1);
  EXPECT_NE(FindNearestColor(&t, 3), 3);

  // Outside a modeling window every colour is a candidate; components compare by their high byte.
  window().kind = 18;
  struct Case {
    RGBColor rgb;
    std::int16_t add, expected, count;
  };
  // The order matters: the third case appends green as colour 4, and the last must find that entry
  // by its high byte 0xFF and leave the count at 4.
  const Case cases[] = {
      {{0x80FF, 0x0012, 0}, 0, 2, 3},        // dark red by its high bytes
      {{0xF000, 0x1000, 0x1000}, 0, 1, 3},  // nearest: red
      {{0, 0xFFFF, 0}, 1, 4, 4},            // green appended
      {{0, 0xFF00, 0}, 1, 4, 4},            // and found again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindOrAddColor(kSlot, c.rgb.red, c.rgb.green, c.rgb.blue, c.add), c.expected) << c.rgb.red;
    EXPECT_EQ(t.colorCount, c.count);
  }
  EXPECT_EQ(t.shades, 60) << "the ramps are rebuilt for four colours";

  // A fixed-mode table becomes extended keeping its colours; a full table adds nothing.
  t.colorMode = 8;
  EXPECT_EQ(FindOrAddColor(kSlot, 0x1234, 0x5678, 0x9ABC, 1), 9);
  EXPECT_EQ(t.colorMode, kExtendedColorMode);
  // Only the count is raised, without filling the entries, so the result is checked against the
  // upper bound and not for one exact colour.
  t.colorCount = kMaxColors;
  EXPECT_LE(FindOrAddColor(kSlot, 0x1200, 0x3400, 0x5600, 1), kMaxColors);
  EXPECT_EQ(t.colorCount, kMaxColors);

  // A modeling window without surface styles has no candidate; adding makes the colour its style.
  window().kind = kModelWindowKind;
  SetColors(t, {kRed, kBlue});
  t.currentColor = 2;
  EXPECT_EQ(FindOrAddColor(kSlot, 0xFFFF, 0, 0, 0), 0);
  EXPECT_EQ(FindOrAddColor(kSlot, 0, 0xFFFF, 0, 1), 3) << "a new colour with its style";
  EXPECT_GE(window().surfaceStyles->lastIndex, 2);
}

TEST_F(Colors, ShadingAColourOnDeepAndPaletteScreens) {
  WindowColorTable& t = *window().colorTable;
  SetColors(t, {kBlack, kGrey, kWhite});
  // Kept and put back at the end, since the depth is global. The checks in between are EXPECTs,
  // which do not return early, so the restore is reached.
  const std::int16_t depth = gWindowScreenDepth;
  for (std::int16_t d : {std::int16_t{32}, std::int16_t{8}}) {
    gWindowScreenDepth = d;
    RGBColor out{};
    ShadeColor(kSlot, 0, 1, &out);
    EXPECT_EQ(out.red >> 8, 0) << d;
    EXPECT_EQ(out.blue >> 8, 0) << d;
    // Exact channels are checked on the deep screen only; at 8 bits just the high bytes are
    // compared. The blue of 1 passes those checks too, because its high byte is 0.
    if (d > 8) {
      EXPECT_EQ(out.red, 0);
      EXPECT_EQ(out.green, 0);
      EXPECT_EQ(out.blue, 1) << "pure black comes back with blue 1";
    }
    ShadeColor(kSlot, 1, 2, &out);
    EXPECT_GT(out.red, 0xA000) << d << ": the light end of grey";
    ShadeColor(kSlot, 0, 2, &out);
    EXPECT_LT(out.red, 0x6000) << d << ": the dark end of grey";
  }
  gWindowScreenDepth = 32;
  RGBColor middle{};
  ShadeColor(kSlot, 0.5, 2, &middle);
  EXPECT_NEAR(middle.red, 0x8000, 0x200) << "the middle of the range is the colour itself";
  gWindowScreenDepth = depth;
}

TEST_F(Colors, DeletedColoursRenumberTheirUses) {
  WindowColorTable& t = *window().colorTable;
  // Colour 3 lies nearest to colour 5, which becomes 4 once 3 is gone.
  SetColors(t, {kRed, kBlue, kGreen, kWhite, RGBColor{0, 0xF000, 0}});
  std::vector<std::int32_t> o = ColoredObjects({{3, 0}, {4, 0}, {5, 0}, {1, 5}, {2, 0}});
  EXPECT_TRUE(IsColorInUse(kSlot, 1, 3));
  EXPECT_FALSE(IsColorInUse(kSlot, 1, 6));
  EXPECT_TRUE(IsColorInUse(kSlot, 0, 4)) << "a colour above 4 is used";
  EXPECT_FALSE(IsColorInUse(kSlot, 0, 5));

  // Mode 1 with -1 removes colour 3 and picks the nearest replacement. Uses of 3 go to colour 5,
  // which moves down to 4; uses of 4 become 3 and uses of 5 become 4, while 1 and 2 stay.
  ReplaceColorUses(kSlot, 1, -1, 3);
  const std::int16_t own[] = {4, 3, 4, 1, 2};
  for (std::size_t i = 0; i < o.size(); ++i) EXPECT_EQ(OwnColor(o[i]), own[i]) << i;
  EXPECT_EQ(FaceColor(o[3]), 4) << "a face's colour follows";
  EXPECT_NE(object(o[0]).changeWord, 0) << "changed objects are redrawn";
  EXPECT_EQ(object(o[4]).changeWord, 0) << "unchanged ones are not";

  // Mode 0: the colours above 2 go to the nearest of what is left, or to the colour given.
  SetColors(t, {kRed, kBlue, kDarkRed, RGBColor{0, 0, 0x9000}});
  std::vector<std::int32_t> p = ColoredObjects({{3, 4}, {4, 0}, {2, 0}});
  // Lowering the count leaves entries 3 and 4 in the array, so their old values can still be
  // matched: dark red goes to red and the dim blue to blue.
  t.colorCount = 2;
  ReplaceColorUses(kSlot, 0, -1, 2);
  EXPECT_EQ(OwnColor(p[0]), 1);
  EXPECT_EQ(FaceColor(p[0]), 2);
  EXPECT_EQ(OwnColor(p[1]), 2);
  EXPECT_EQ(OwnColor(p[2]), 2);
  // The third argument now names the replacement, so whatever lies above colour 1 becomes 1
  // without a search.
  ReplaceColorUses(kSlot, 0, 1, 1);
  EXPECT_EQ(OwnColor(p[1]), 1);
}

TEST_F(Colors, RemovingUnusedColoursKeepsTheUsedOnesAndAtLeastOne) {
  WindowColorTable& t = *window().colorTable;
  SetColors(t, {kRed, kBlue, kGreen, kWhite});
  t.currentColor = 4;
  // Colours 2 and 3 have no use, and the last triangle uses 4 through its face alone, so face
  // colours must count as uses. Colour 4 then moves down to 2.
  std::vector<std::int32_t> o = ColoredObjects({{1, 0}, {4, 0}, {0, 4}});
  RemoveUnusedColors(kSlot);
  EXPECT_EQ(t.colorCount, 2);
  EXPECT_EQ(OwnColor(o[0]), 1);
  EXPECT_EQ(OwnColor(o[1]), 2);
  EXPECT_EQ(FaceColor(o[2]), 2);
  EXPECT_EQ(t.colors[1].red, 0xFFFF) << "white moved down";
  EXPECT_EQ(t.colors[1].blue, 0xFFFF);
  EXPECT_EQ(t.currentColor, 2) << "the current colour follows its definition";
  EXPECT_EQ(t.shades, 120);

  // Nothing in use: one colour stays, so the ramps still divide by a count.
  *window().project.lastObject = -1;
  RemoveUnusedColors(kSlot);
  EXPECT_EQ(t.colorCount, 1);
  EXPECT_EQ(t.shades, 240);
  EXPECT_EQ(t.currentColor, 1);
  // A fixed-mode table is left alone.
  SetColors(t, {kRed, kBlue, kGreen, kWhite});
  // Set after the helper, which switches to the extended mode. There are no objects at this point,
  // so only the fixed mode keeps the four colours from being removed.
  t.colorMode = 4;
  RemoveUnusedColors(kSlot);
  EXPECT_EQ(t.colorCount, 4);
}

}  // namespace
}  // namespace viewstest

namespace viewstest {
namespace {

class FreeMemory : public ViewsTest {
 protected:
  // The display flag and the cushion count are globals that would otherwise change later drawings.
  void TearDown() override {
    gShowFreeMemory = 0;
    gCushionReleased = 0;
    ViewsTest::TearDown();
  }
  // The figure for `bytes` drawn into a 64 x 16 world, 0x00RRGGBB row by row.
  static std::vector<std::uint32_t> Figure(std::int32_t bytes, WindowPtr paletteOf) {
    const Rect bounds{0, 0, 64, 16};
    GWorldPtr world = nullptr;
    // An ASSERT cannot be used in a function that returns a value, so failure is recorded here and
    // the next line leaves with an empty result.
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), 0);
    if (!world) return {};
    GrafPtr saved = CurrentPort();
    SetPort(world);
    if (paletteOf) SetPalette(world, GetPalette(paletteOf), 0);
    DrawFreeMemoryFigure(&bounds, bytes);
    PixMapHandle map = GetGWorldPixMap(world);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(GetPixBaseAddr(map, world));
    const std::int32_t rowBytes = GetPixRowBytes(map);
    std::vector<std::uint32_t> out;
    // At another depth, or without pixels, the result stays empty and the caller's size check
    // reports it.
    if (pixels && GetPixDepth(map) == 32)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
          std::uint32_t p;
          // Copied bytewise, since the pixel rows are plain bytes; the mask then drops the unused
          // top byte.
          std::memcpy(&p, pixels + y * rowBytes + 4 * x, 4);
          out.push_back(p & 0xFFFFFF);
        }
    UnlockPixelCopy(world);
    // The earlier port comes back before the world is disposed of, so the current port never
    // refers to a freed one.
    SetPort(saved);
    DisposeGWorld(world);
    return out;
  }
};

// The figure of a fixed amount as the golden image shows it, in the window's colour 5.
TEST_F(FreeMemory, TheFigureMatchesItsGoldenImage) {
  std::vector<std::uint32_t> pixels = Figure(1234567, window().window);
  ASSERT_EQ(pixels.size(), 64u * 16u);
  // Written before the golden image is read, so the drawing is on disk even when the comparison
  // cannot run.
  ASSERT_TRUE(WritePng("views_free_memory.png", pixels, 64, 16));
  int width = 0, height = 0;
  std::vector<std::uint32_t> golden = ReadPng(std::string(KELVQ_TEST_DATA_DIR) + "/views/free_memory.png", &width, &height);
  ASSERT_FALSE(golden.empty()) << "no golden image; the drawing is in views_free_memory.png";
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 16);
  EXPECT_EQ(pixels, golden);
}

// The figure is the free memory less what the cushion released, never below 0; it is
// drawn in the box at the right of the current window's strip, and another window's
// box is only erased.
TEST_F(FreeMemory, TheCurrentWindowShowsTheCushionAccounting) {
  gCushionReleased = 0;
  const std::int32_t all = FreeMemoryIndicatorBytes();
  EXPECT_GT(all, 0);
  gCushionReleased = 4096;
  EXPECT_LE(FreeMemoryIndicatorBytes(), all);
  // The largest 32-bit value exceeds any amount of free memory the indicator can report, so the
  // subtraction must stop at 0.
  gCushionReleased = 0x7FFFFFFF;
  EXPECT_EQ(FreeMemoryIndicatorBytes(), 0);

  window().stripRect = {0, 100, 300, 115};
  Rect box;
  ASSERT_TRUE(FreeMemoryIndicatorBox(kSlot, &box));
  // The box is the strip's last 51 pixels, 300 - 51 = 249, and starts one pixel below its top
  // edge.
  EXPECT_EQ(box.left, 249);
  EXPECT_EQ(box.top, 101);
  EXPECT_EQ(box.right, 300);
  EXPECT_EQ(box.bottom, 115);
  RGBColor five = GetEntryColor(window().colorTable->palette, 5);
  // Palette channels have 16 bits and screen pixels 8, so each is cut to its high byte before the
  // comparison.
  const std::uint32_t figure = (five.red >> 8) << 16 | (five.green >> 8) << 8 | five.blue >> 8;
  auto figurePixels = [&] {
    // The box is in window coordinates while pixels are read from the screen, so the client origin
    // is added.
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if ((host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF) == figure) ++n;
    return n;
  };
  gShowFreeMemory = 1;
  gCurrentWindow = kSlot;
  DrawFreeMemoryIndicator(kSlot);
  EXPECT_GT(figurePixels(), 10);
  gCurrentWindow = -1;
  DrawFreeMemoryIndicator(kSlot);
  EXPECT_EQ(figurePixels(), 0);
  // Read after the two earlier draws, so the last check sees one call alone: it is counted even
  // with the display switched off.
  const std::int32_t calls = gFreeMemoryDraws;
  gShowFreeMemory = 0;
  DrawFreeMemoryIndicator(kSlot);
  EXPECT_EQ(gFreeMemoryDraws, calls + 1);
}

}  // namespace
}  // namespace viewstest
