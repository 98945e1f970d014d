// The heights dialogs and the input option dialogs: adding, replacing and removing
// heights, the 100-height limit, the nearest current height; segment counts and their
// bounds, the polygon icons, the enclosure ends and picture, the multi-copy, duplication
// lock, placement and terrain dialogs' enabled states.
#include "platform/win32/controls.h"
#include "tests/options/options_fixture.h"
#include "tools/edit/macros.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/inputdialogs.h"

namespace optionstest {
namespace {

// Plays scripted steps into the heights and input dialogs and compares the globals they write. The
// fixture resets the input settings and empties the first height list around each test; the test
// then sets its starting values, runs a dialog and reads the results. Heights stand in descending
// order, and the current height is a value, not an index, so removing its entry leaves it without
// a match until OK picks the nearest. Do steps capture what vanishes with the dialog, such as
// enabled states, focus and pixels. Cancel also takes back settings that change during typing.
constexpr std::int32_t kHeights = 2923;
constexpr std::int32_t kCustom = 2981;
constexpr std::int32_t kInput = 2902;

class Input : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    ResetInputSettings();
    // -1 marks an empty list, as last is the index of the final entry and not a count. The old
    // values stay in the array.
    list().last = -1;
    saved_current_ = gCurrentHeight;
  }
  // The base class goes last, after the settings changed here are back, in the reverse order of
  // SetUp.
  void TearDown() override {
    ResetInputSettings();
    gCurrentHeight = saved_current_;
    list().last = -1;
    OptionsTest::TearDown();
  }
  // The list the heights tests fill and read back. The fixture does not allocate its values, which
  // is why the first test asserts that the pointer is not null.
  static HeightList& list() { return gHeightLists[0]; }
  // Writes the heights just as given, without sorting or a limit check: callers pass them largest
  // first, without duplicates, and no more than kHeightListSize of them.
  static void SetHeights(std::initializer_list<double> heights) {
    list().last = -1;
    // last goes up before the write, so from -1 the first height lands at index 0, and three
    // heights leave last at 2.
    for (double h : heights) list().values[++list().last] = h;
  }
  // The range ends at last + 1, so an empty list, with last at -1, gives an empty vector.
  static std::vector<double> Heights() { return {list().values, list().values + list().last + 1}; }
  // A click on a row of a list box.
  static Step SelectRow(std::int32_t dialog, int item, int row) {
    // item and row are captured by value because the step runs later, when SelectRow has returned.
    return Do(dialog, [item, row](win32::HWND d) {
      win32::HWND list = win32::GetDlgItem(d, item);
      win32::RECT r{};
      // The rectangle comes in the list box's own coordinates, with rows counted from 0, so its
      // middle is turned into screen coordinates before the click. The row must be in view, or the
      // point falls outside the box.
      win32::SendMessageA(list, win32::LB_GETITEMRECT, static_cast<win32::WPARAM>(row), reinterpret_cast<win32::LPARAM>(&r));
      win32::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      win32::ClientToScreen(list, &p);
      host::headless::Click(p.x, p.y);
    });
  }
  // The screen pixel just inside the top-left corner of an item's centred square.
  static std::uint32_t SquareCorner(win32::HWND d, int item, int size, int dx = 1, int dy = 1) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
    // For an item from x 100 to 140 and size 32, left is 120 - 16 = 104, and the default offset
    // samples x 105.
    const int left = (r.left + r.right) / 2 - size / 2, top = (r.top + r.bottom) / 2 - size / 2;
    return host::headless::Pixel(left + dx, top + dy) & 0xffffff;
  }
  double saved_current_ = 0;
};

TEST_F(Input, HeightsAreAddedOnceReplacedInOrderAndOkTakesTheNearest) {
  ASSERT_NE(list().values, nullptr);
  SetHeights({120, 96, 48});
  gCurrentHeight = 96;
  // Both start as the opposite of what is expected, so a Do step that never runs fails the test.
  bool addFor96 = true, addFor60 = false;
  // 96 is in the list already, so Add is inactive; 60 is new, so Add is active and files it
  // between 96 and 48.
  Run(kHeights, Steps({Fill(kHeights, 4, "96"),
                       {Do(kHeights, [&](win32::HWND d) { addFor96 = Enabled(d, 5); })},
                       Fill(kHeights, 4, "60"),
                       {Do(kHeights, [&](win32::HWND d) { addFor60 = Enabled(d, 5); }), Click(kHeights, 5),
                        Ok(kHeights)}}));
  EXPECT_FALSE(addFor96);
  EXPECT_TRUE(addFor60);
  EXPECT_EQ(Heights(), (std::vector<double>{120, 96, 60, 48}));
  EXPECT_EQ(gCurrentHeight, 96);

  // Row 96, 100 typed, then a click on 48: 96 becomes 100 in its place.
  SetHeights({120, 96, 48});
  std::string shown;
  Run(kHeights, Steps({{SelectRow(kHeights, 7, 1)}, Fill(kHeights, 4, "100"),
                       {SelectRow(kHeights, 7, 2), Do(kHeights, [&](win32::HWND d) { shown = Text(d, 4); }),
                        Ok(kHeights)}}));
  EXPECT_EQ(Heights(), (std::vector<double>{120, 100, 48}));
  // 48 inches shown as feet and inches: the click stored the typed 100 and then loaded its own row
  // into the field.
  EXPECT_EQ(shown, "4'-0\"") << "the row clicked";

  // Removing the current height: OK moves it to the nearest; Cancel puts the list back.
  SetHeights({120, 96, 48});
  gCurrentHeight = 96;
  bool removeWithOne = true;
  // Row 1 is 96, the current height. 120 is 24 away and 48 is 48 away, so OK makes 120 current.
  Run(kHeights, {SelectRow(kHeights, 7, 1), Click(kHeights, 6), Ok(kHeights)});
  EXPECT_EQ(Heights(), (std::vector<double>{120, 48}));
  EXPECT_EQ(gCurrentHeight, 120);
  // Removing 48 leaves 120 alone and Remove goes inactive, so it cannot empty the list. Cancel
  // then brings 48 back.
  Run(kHeights, {SelectRow(kHeights, 7, 1), Click(kHeights, 6),
                 Do(kHeights, [&](win32::HWND d) { removeWithOne = Enabled(d, 6); }), Cancel(kHeights)});
  EXPECT_FALSE(removeWithOne) << "one height left";
  EXPECT_EQ(Heights(), (std::vector<double>{120, 48}));
}

// After Add the field's height stays, selected: the next height typed replaces it.
TEST_F(Input, HeightsTypedOneAfterAnotherAreAddedEach) {
  SetHeights({120, 48});
  std::string shown;
  // The 60 is typed as bare keys with no Fill before it, so it lands in the field alone only if
  // Add left the old text selected and focused.
  Run(kHeights, Steps({Fill(kHeights, 4, "96"),
                       {Click(kHeights, 5), Do(kHeights, [](win32::HWND) { host::headless::Type("60"); }),
                        Do(kHeights, [&](win32::HWND d) { shown = Text(d, 4); }), Click(kHeights, 5), Ok(kHeights)}}));
  EXPECT_EQ(shown, "60");
  EXPECT_EQ(Heights(), (std::vector<double>{120, 96, 60, 48}));
}

TEST_F(Input, AHundredHeightsRefuseAddAndAddToMenu) {
  list().last = -1;
  for (int i = 0; i < kHeightListSize; ++i) list().values[++list().last] = 1000 - i;
  bool add = true;
  // 7.5 is not among the stored heights, so a duplicate cannot be the reason that Add is inactive.
  Run(kHeights, Steps({Fill(kHeights, 4, "7.5"), {Do(kHeights, [&](win32::HWND d) { add = Enabled(d, 5); }),
                                                  Cancel(kHeights)}}));
  EXPECT_FALSE(add);
  // Add To Menu is checked on the click, whatever its state.
  gCustomHeight = 18;
  // The command is sent straight to the dialog, as a click on an inactive button would not produce
  // it. The handler itself has to turn the height down.
  Run(kCustom, {Do(kCustom, [](win32::HWND d) { win32::SendMessageA(d, win32::WM_COMMAND, 5, 0); }),
                Cancel(kCustom)});
  EXPECT_EQ(list().last, kHeightListSize - 1);
  EXPECT_EQ(gCustomHeight, 18);

  // With room, Add To Menu adds, sorts and makes it current.
  SetHeights({96, 12});
  // No Ok follows: the click alone has to store 30 in the list and in both height settings.
  Run(kCustom, Steps({Fill(kCustom, 4, "30"), {Click(kCustom, 5)}}));
  EXPECT_EQ(Heights(), (std::vector<double>{96, 30, 12}));
  EXPECT_EQ(gCustomHeight, 30);
  EXPECT_EQ(gCurrentHeight, 30);
}

TEST_F(Input, SegmentCountsKeepTheirBounds) {
  const struct {
    std::int32_t dialog;
    int field;
    const char* typed;
    std::int16_t* setting;
    // For a refused entry this is the reset value, such as 6 or 24, which shows that nothing typed
    // was stored.
    std::int16_t expected;
    const char* message;
  } cases[] = {
      {kInput, 12, "2", &gPolygonSegments, 6, "Invalid Value. Segments In User Polygon Must Be Between 3 And 16383."},
      {kInput, 12, "16383", &gPolygonSegments, 16383, nullptr},
      {5001, 5, "2", &gCircleSegments, 24,
       "Invalid Value. # Of Segments In Arcs, Circles and Ellipses Must Be Between 3 And 16383."},
      {5001, 5, "16384", &gCircleSegments, 24,
       "Invalid Value. # Of Segments In Arcs, Circles and Ellipses Must Be Between 3 And 16383."},
      {5001, 5, "48", &gCircleSegments, 48, nullptr},
      {5000, 7, "1", &gMultiCopyCount, 6, "Invalid Value. # Of Copies Must Be Between 2 And 32767."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + c.typed);
    ResetInputSettings();
    std::vector<Step> steps = Steps({Fill(c.dialog, c.field, c.typed), {Ok(c.dialog)}});
    // A message here means that OK refused the value and the dialog is still open.
    if (c.message) steps.push_back(Cancel(c.dialog));
    Run(c.dialog, steps);
    EXPECT_EQ(*c.setting, c.expected);
    EXPECT_EQ(messages_, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(Input, PolygonIconsFollowTheCountAndNegativeCountsWaitForOk) {
  constexpr std::int32_t kPolygon = 5003;
  std::uint32_t sixBefore = 0, sixAfter = 0;
  std::string field;
  bool fieldFocused = false;
  std::int16_t typedSeven = 0, typedNegative = 0;
  Run(kPolygon, Steps({{Do(kPolygon, [&](win32::HWND d) { sixBefore = SquareCorner(d, 15, 32); })},
                       Fill(kPolygon, 9, "7"),
                       {Do(kPolygon,
                           [&](win32::HWND d) {
                             // Read inside the step: a typed count reaches gPolygonSegments at
                             // once, before OK, and the icon click that follows replaces it.
                             typedSeven = gPolygonSegments;
                             sixAfter = SquareCorner(d, 15, 32);
                           }),
                        Click(kPolygon, 16),
                        Do(kPolygon,
                           [&](win32::HWND d) {
                             field = Text(d, 9);
                             fieldFocused = Focused(d, 9);
                           })},
                       Fill(kPolygon, 9, "-5"),
                       {Do(kPolygon, [&](win32::HWND) { typedNegative = gPolygonSegments; }), Ok(kPolygon),
                        Cancel(kPolygon)}}));
  EXPECT_EQ(sixBefore, 0u) << "the 6 icon starts inverted";
  EXPECT_EQ(sixAfter, 0xffffffu) << "7 has no icon";
  EXPECT_EQ(typedSeven, 7);
  EXPECT_EQ(field, "8");
  EXPECT_TRUE(fieldFocused);
  // Even an invalid count is stored as typed; the range is enforced at OK, and Cancel restores 6.
  EXPECT_EQ(typedNegative, -5);
  // Calling back() on an empty vector is undefined, so the test stops here if no message came.
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "Invalid Value. # Of Segments In Polygon Must Be Between 3 And 16383.");
  EXPECT_EQ(gPolygonSegments, 6) << "cancelled";
}

TEST_F(Input, EnclosureEndsCombineTopAndBaseAndShowTheirPicture) {
  // One number holds both choices, 16 or 17 for the top and 19 or 20 for the base. The runs go
  // from 2 (16 and 20) to 4 (17 and 20), then to 1 (16 and 19).
  gEnclosureEnds = 2;
  std::vector<bool> shown;
  std::uint32_t before = 0, after = 0;
  // Samples one point of the picture, placed relative to items 12 and 17. Item rectangles are in
  // dialog coordinates while the pixel is read in screen ones, hence the conversion.
  auto topBand = [](win32::HWND d) {
    Rect field{}, closed{};
    GetDialogItemRect(d, 12, &field);
    GetDialogItemRect(d, 17, &closed);
    win32::POINT p{field.right - 25, closed.top + 8};
    win32::ClientToScreen(d, &p);
    return host::headless::Pixel(p.x, p.y) & 0xffffff;
  };
  Run(5043, {Do(5043,
                [&](win32::HWND d) {
                  shown = {Checked(d, 16), Checked(d, 17), Checked(d, 19), Checked(d, 20)};
                  before = topBand(d);
                }),
             Click(5043, 17), Do(5043, [&](win32::HWND d) { after = topBand(d); }), Ok(5043)});
  EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(gEnclosureEnds, 4);
  EXPECT_EQ(before, 0xffffffu) << "top open";
  EXPECT_EQ(after, 0u) << "picture 3003, top closed";
  // Both clicks are dropped by Cancel, so the next run starts from 4 again and has to repeat them.
  Run(5043, {Click(5043, 19), Click(5043, 16), Cancel(5043)});
  EXPECT_EQ(gEnclosureEnds, 4) << "cancelled";
  Run(5043, {Click(5043, 19), Click(5043, 16), Ok(5043)});
  EXPECT_EQ(gEnclosureEnds, 1);
}

TEST_F(Input, DependentControlsGreyAndKeepTheirValues) {
  // Multi-copy: Even Increment greys Big Angle but keeps it.
  gMultiCopyDivide = 1, gBigAngleRotation = 1;
  bool bigAngle = true;
  Run(5000, {Click(5000, 4), Do(5000, [&](win32::HWND d) { bigAngle = Enabled(d, 8); }), Ok(5000)});
  EXPECT_FALSE(bigAngle);
  EXPECT_EQ(gMultiCopyDivide, 0);
  EXPECT_EQ(gBigAngleRotation, 1);

  // Duplication with the lock: 10 typed in Y reaches X and Z when Z is entered.
  gDuplicationOffsetLock = 1;
  std::string x;
  // X is read after the click has left Y but before OK, which shows that the lock copies on
  // leaving the field.
  Run(5038, Steps({Fill(5038, 8, "10"), {Click(5038, 10), Do(5038, [&](win32::HWND d) { x = Text(d, 6); }),
                                         Ok(5038)}}));
  EXPECT_EQ(x, "10\"");
  for (double v : gDuplicationOffset) EXPECT_EQ(v, 10);

  // Placement without macros: the macro items are inactive and no macro is chosen.
  FreeMacroTable(&gMacroTable);
  // Starts from a chosen macro that the emptied table no longer has; OK must clear both settings,
  // or they would go on naming it.
  gPlaceMacroIndex = 3, gPlaceApplyMacro = 1;
  std::vector<bool> macroItems;
  Run(2953, {Do(2953, [&](win32::HWND d) { macroItems = {Enabled(d, 10), Enabled(d, 23)}; }), Ok(2953)});
  EXPECT_EQ(macroItems, (std::vector<bool>{false, false}));
  EXPECT_EQ(gPlaceMacroIndex, -1);
  EXPECT_EQ(gPlaceApplyMacro, 0);

  // End-To-End with Use Increment makes the count read-only.
  bool countEditable = true;
  Run(2953, {Click(2953, 13), Do(2953, [&](win32::HWND d) { countEditable = Enabled(d, 21); }), Cancel(2953)});
  EXPECT_FALSE(countEditable);
  EXPECT_EQ(gPlaceMultiMode, 0) << "cancelled";

  // Terrain opened with the Stepped Model: triangulation and interpolation are inactive.
  gTerrainModelType = 1;
  // Collects seven entries: six items as opened, then item 23 again after the click on item 8,
  // which makes it active.
  std::vector<bool> active;
  Run(5012, {Do(5012,
                [&](win32::HWND d) {
                  for (int item : {23, 19, 20, 21, 22, 11}) active.push_back(Enabled(d, item));
                }),
             Click(5012, 8), Do(5012, [&](win32::HWND d) { active.push_back(Enabled(d, 23)); }), Cancel(5012)});
  EXPECT_EQ(active, (std::vector<bool>{false, false, false, false, false, false, true}));
  EXPECT_EQ(gTerrainModelType, 1) << "cancelled";
}

}  // namespace
}  // namespace optionstest
