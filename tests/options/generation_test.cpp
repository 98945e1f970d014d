// The generation tools' option dialogs driven by clicks and typing: the revolution
// step range, which items each revolution type makes active, the helix dialog from the
// menu and its scale lock, the spiral stair's radii and the screw's shaft percentage.
#include <cmath>

#include "shell/viewcommands.h"
#include "tests/options/options_fixture.h"
#include "tools/options/sphereoptions.h"

namespace optionstest {
namespace {

using Generation = OptionsTest;

// Runs scripted dialogs and compares the global option records, item states and messages they
// leave. Tests set the globals they depend on, hand Run a list of steps and check afterwards; what
// exists only while a dialog is open is copied into a local by a Do step. A value refused at OK
// leaves the dialog open, so the script then needs a further step to close it. Cancel restores the
// settings, with Triangulate as the exception.
constexpr std::int32_t kRevolution = 5004;
constexpr std::int32_t kHelix = 5117;
constexpr std::int32_t kStair = 5118;
constexpr std::int32_t kScrew = 5119;

TEST_F(Generation, RevolutionStepsTakeOneAndTwoOnlyPerAngle) {
  struct Case {
    int stepsRadio;  // 16 Total, 17 Per Angle
    const char* typed;
    std::int16_t steps;  // 0: refused
  };
  // The lower limit depends on the radio: 1 and 2 pass with Per Angle, while Total needs at least
  // 3. 32767 is the largest number the 16-bit steps setting holds, so 32768 has to be refused
  // instead of wrapping to a negative count.
  const Case cases[] = {{17, "1", 1}, {17, "2", 2}, {16, "2", 0}, {16, "3", 3}, {16, "32767", 32767}, {16, "32768", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.stepsRadio == 17 ? " per angle" : " total"));
    ResetOptionSettings();
    std::vector<Step> steps = Steps({{Click(kRevolution, c.stepsRadio)}, Fill(kRevolution, 14, c.typed), {Ok(kRevolution)}});
    // A refused OK does not close the dialog; without this Cancel the script would end with it
    // still open.
    if (!c.steps) steps.push_back(Cancel(kRevolution));
    Run(kRevolution, steps);
    if (c.steps) {
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(gRevolutionOptions.steps, c.steps);
      EXPECT_EQ(gRevolutionOptions.stepsPerAngle, c.stepsRadio == 17 ? 1 : 0);
    } else {
      EXPECT_EQ(messages_, std::vector<std::string>{"Invalid Value. # Of Revolution Steps Must Be Between 3 And 32767."});
      EXPECT_EQ(gRevolutionOptions.steps, 16);
      EXPECT_EQ(gRevolutionOptions.stepsPerAngle, 0);
    }
  }
}

TEST_F(Generation, EachRevolutionTypeMakesItsItemsActiveAndCancelKeepsTriangulate) {
  // Opened with a wire helix type, Triangulate is active; chosen again, it is not.
  gRevolutionType = 3;
  std::vector<std::vector<bool>> seen;
  // Records the six items in the order of the column heading below. It runs inside the dialog,
  // since the enabled states are gone once Cancel closes it.
  auto look = [&](win32::HWND d) {
    seen.push_back({Enabled(d, 25), Enabled(d, 11), Enabled(d, 20), Enabled(d, 21), Enabled(d, 22), Enabled(d, 27)});
  };
  Run(kRevolution, {Do(kRevolution, look), Click(kRevolution, 4), Do(kRevolution, look), Click(kRevolution, 6),
                    Do(kRevolution, look), Click(kRevolution, 8), Do(kRevolution, look), Cancel(kRevolution)});
  // The indexing below needs all four looks; with fewer it would read past the vector's end.
  ASSERT_EQ(seen.size(), 4u);
  //                   Triangulate, angle, helix, screw, stair, status
  EXPECT_EQ(seen[0], (std::vector<bool>{true, false, true, false, false, false})) << "wire helix along path, opening";
  EXPECT_EQ(seen[1], (std::vector<bool>{true, true, false, false, false, true})) << "lathed object";
  EXPECT_EQ(seen[2], (std::vector<bool>{false, false, true, false, false, false})) << "wire helix about axis";
  EXPECT_EQ(seen[3], (std::vector<bool>{true, false, false, true, false, false})) << "screw/bolt";
  EXPECT_EQ(gRevolutionType, 3) << "Cancel put the type back";

  // Cancel after radios, boxes and fields: everything as it was but Triangulate.
  ResetOptionSettings();
  const std::vector<std::uint8_t> before = OptionBytes();
  Run(kRevolution, Steps({{Click(kRevolution, 25), Click(kRevolution, 26), Click(kRevolution, 17),
                           Click(kRevolution, 18)},
                          Fill(kRevolution, 11, "180"),
                          Fill(kRevolution, 14, "7"),
                          {Click(kRevolution, 5), Cancel(kRevolution)}}));
  EXPECT_EQ(gRevolutionTriangulate, 1);
  // Triangulate has kept the 1 its click gave it, so it is put back by hand; the byte comparison
  // then tests what Cancel did with everything else.
  gRevolutionTriangulate = 0;
  EXPECT_EQ(OptionBytes(), before);
}

TEST_F(Generation, HelixFromTheMenuBelongsToNoTypeAndTheLockKeepsTheScalesEqual) {
  gRevolutionType = 4;
  std::vector<bool> active;
  // The menu route is taken with the revolution type at 4: all four items must be active
  // regardless, and the type must still be 4 after Cancel.
  RunWith([] { DoModelingOptionsMenu(12); },
          {Do(kHelix, [&](win32::HWND d) { active = {Enabled(d, 8), Enabled(d, 31), Enabled(d, 38), Enabled(d, 19)}; }),
           Cancel(kHelix)});
  EXPECT_EQ(active, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(gRevolutionType, 4);

  // A solid helix with Scale Source and the lock on: X 2 gives Y 2 when another field is entered.
  gRevolutionType = 1;
  gHelixOptions.scaleSource = 1;
  std::string y;
  // The click on field 11 moves the focus off X, and Y is read before OK, so the copied 2 cannot
  // be the work of OK.
  Run(kHelix, Steps({Fill(kHelix, 33, "2"), {Click(kHelix, 11)},
                     {Do(kHelix, [&](win32::HWND d) { y = Text(d, 36); }), Ok(kHelix)}}));
  EXPECT_EQ(y, "2");
  EXPECT_EQ(gHelixOptions.sourceScaleX, 2);
  EXPECT_EQ(gHelixOptions.sourceScaleY, 2);
  // The lock turned off by its picture, then X alone changes.
  Run(kHelix, Steps({{Click(kHelix, 46)}, Fill(kHelix, 33, "3"), {Ok(kHelix)}}));
  EXPECT_EQ(gHelixScaleLock, 0);
  EXPECT_EQ(gHelixOptions.sourceScaleX, 3);
  // Y still holds the 2 from the run before, since nothing is reset between the two; with the lock
  // on it would have become 3.
  EXPECT_EQ(gHelixOptions.sourceScaleY, 2);
}

TEST_F(Generation, SpiralStairRadiiKeepTheirOrderWithoutHoldingTheFocus) {
  struct Case {
    const char* inside;
    // The setting after the dialog closes: 24 is the reset value, kept when the typed radius is
    // turned down.
    double stored;
    const char* message;
  };
  const Case cases[] = {{"97", 24, "Inside Radius Must Be Less Than Outside Radius"}, {"96", 96, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inside);
    ResetOptionSettings();
    bool outsideFocused = false;
    // Focus is read after the click on field 7 and before OK. Neither case needs a Cancel: even
    // with 97 typed, OK ends the dialog.
    Run(kStair, Steps({Fill(kStair, 5, c.inside), {Click(kStair, 7)},
                       {Do(kStair, [&](win32::HWND d) { outsideFocused = Focused(d, 7); }), Ok(kStair)}}));
    EXPECT_EQ(gSpiralStairOptions.insideRadius, c.stored);
    EXPECT_TRUE(outsideFocused) << "the message keeps no focus";
    EXPECT_EQ(messages_, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(Generation, ScrewShaftIsEditedAsAPercentOfTheThreadDistance) {
  std::string shown;
  Run(kScrew, {Do(kScrew, [&](win32::HWND d) {
                 shown = Text(d, 41);
                 Snapshot("options_5119_defaults");
               }),
               Cancel(kScrew)});
  EXPECT_EQ(shown, "50");
  EXPECT_EQ(ScrewBoltTotalLength(gScrewBoltOptions), 228) << "120 + 72 + 36";

  struct Case {
    const char* typed;
    double stored;
    // Whether OK closes the dialog. 1 is refused and leaves it open; 100 brings a message too, yet
    // the dialog closes with the old fraction.
    bool ends;
    const char* message;
  };
  // The field is a percentage and the setting a fraction: 25 is stored as 25 / 100 = 0.25. In the
  // first two rows 0.5 is the reset value, so the entry was dropped.
  const Case cases[] = {
      {"1", 0.5, false, "Invalid Value. Shaft Must Be Greater Than 1.000."},
      {"100", 0.5, true, "Shaft(S) Must Be No More Than 99% of Distance(T)"},
      {"25", 0.25, true, nullptr},
      {"50", 0.5, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ResetOptionSettings();
    std::vector<Step> steps = Steps({{Click(kScrew, 35)}, Fill(kScrew, 41, c.typed), {Ok(kScrew)}});
    if (!c.ends) steps.push_back(Cancel(kScrew));
    Run(kScrew, steps);
    EXPECT_EQ(gScrewBoltOptions.shaftFraction, c.stored);
    // The click on item 35 sets the mode to 1, and only an OK that closes the dialog keeps it;
    // after Cancel it is back at 0.
    EXPECT_EQ(gScrewBoltOptions.threadMode, c.ends ? 1 : 0);
    EXPECT_EQ(messages_, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(Generation, SphericalSolidFieldsPictureAndCancel) {
  constexpr std::int32_t kSpheres = 5114;
  gSphericalOptions = kDefaultSphericalSolidOptions;
  gSphericalPlaceMode = 0;
  // An odd Length Resolution is taken one lower, with a word why.
  gSphericalOptions.type = 6;
  // 7 is lowered to 6 and stored by the same OK, so no second OK or Cancel follows, unlike after a
  // refused value.
  Run(kSpheres, Steps({Fill(kSpheres, 19, "7"), {Ok(kSpheres)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Length Resolution Must Be An Even Number"});
  EXPECT_EQ(gSphericalOptions.lengthResolution, 6);

  // Five levels are refused, four taken.
  messages_.clear();
  gSphericalOptions.type = 7;
  // One script covers both: the first OK refuses 5 and keeps the dialog open, so 4 can be typed
  // over it and taken by the second. A single message shows that 4 raised none.
  Run(kSpheres, Steps({Fill(kSpheres, 25, "5"), {Ok(kSpheres)}, Fill(kSpheres, 25, "4"), {Ok(kSpheres)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Invalid Value. Number Of Levels Must Be Between 1 And 4."});
  EXPECT_EQ(gSphericalOptions.levels, 4);

  // A click on the geodesic sphere's picture chooses the tetrahedron and leaves the geodesic fields;
  // Cancel then puts every value back.
  const SphericalSolidOptions before = gSphericalOptions;
  std::vector<bool> seen;
  Run(kSpheres, Steps({{Click(kSpheres, 5), Click(kSpheres, 29),
                        Do(kSpheres, [&](win32::HWND d) {
                          // Items 9 and 5 are checked together: choosing by the picture sets 9 and
                          // leaves the earlier click on 5 in force.
                          seen = {Checked(d, 9), Enabled(d, 23), Enabled(d, 24), Checked(d, 5)};
                        }),
                        Click(kSpheres, 15)},
                       Fill(kSpheres, 21, "9"),
                       {Cancel(kSpheres)}}));
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(gSphericalOptions.type, before.type);
  EXPECT_EQ(gSphericalOptions.depthResolution, before.depthResolution);
  EXPECT_EQ(gSphericalOptions.levels, before.levels);
  EXPECT_EQ(gSphericalPlaceMode, 0);
  // Keeps type 7 from staying behind in the global. The checks above are EXPECTs, so a failed one
  // does not skip this.
  gSphericalOptions = kDefaultSphericalSolidOptions;
}

}  // namespace
}  // namespace optionstest
