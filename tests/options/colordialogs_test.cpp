// Color Palette and System Colors on the project's colour table (the default table with
// no window): palette modes with the question about colours in use, the low-depth
// warning, and Cancel putting the whole table back while the paste choice stays.
#include "platform/win32/commdlg.h"
#include "tests/options/query_fixture.h"
#include "tools/options/colordialogs.h"
#include "ui/colorpalette.h"

namespace querytest {
namespace {

// Both colour tables, the paste choice and the screen depth are globals that outlive a test. SetUp
// therefore copies the tables and the choice by value, and TearDown writes them back, so a test
// may leave any mode or colour behind.
class ColorDialogTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // An ASSERT leaves SetUp at once, so neither pointer is dereferenced below unless both tables
    // exist.
    ASSERT_TRUE(window().colorTable && gDefaultColorTable);
    savedTable_ = *window().colorTable;
    savedDefault_ = *gDefaultColorTable;
    savedPaste_ = gPasteColorChoice;
  }
  void TearDown() override {
    Restore(window().colorTable, savedTable_);
    Restore(gDefaultColorTable, savedDefault_);
    gPasteColorChoice = savedPaste_;
    // The depth goes back to a fixed 32, since SetUp keeps no copy of it. The low-depth test
    // leaves it at 8.
    gDesktopScreenDepth = 32;
    QueryTest::TearDown();
  }
  static void Restore(WindowColorTable* table, const WindowColorTable& saved) {
    // The struct copy would also overwrite the palette handle, so the one the table holds now is
    // carried across it. The two calls at the end then refill that palette from the restored
    // fields, which is why they come after the handle is back.
    PaletteHandle palette = table->palette;
    *table = saved;
    table->palette = palette;
    LoadBaseColors(table);
    BuildColorShades(table);
  }
  // Types a colour into the colour picker that the click before opened, then confirms it.
  static std::vector<Step> PickColor(const char* rgb) {
    // The step keeps only the pointer and reads the text when the script runs, so the argument
    // must live until then. String literals do.
    return {Do(kColorDialogId,
               [rgb](win32::HWND d) {
                 win32::SetFocus(win32::GetDlgItem(d, win32::COLOR_RED));
                 // Selecting the whole field makes the typing replace the old number instead of
                 // adding digits to it.
                 win32::SendDlgItemMessageA(d, win32::COLOR_RED, win32::EM_SETSEL, 0, -1);
                 // The tabs in the text move the focus on, so "18\t52\t86" fills red with 18,
                 // green with 52 and blue with 86.
                 host::headless::Type(rgb);
               }),
            Click(kColorDialogId, ok)};
  }
  WindowColorTable savedTable_{}, savedDefault_{};
  std::int16_t savedPaste_ = 2;
};

TEST_F(ColorDialogTest, FewerBaseColorsAskWhatBecomesOfColoursInUse) {
  WindowColorTable& table = *window().colorTable;
  table.colorMode = 30;
  const std::int32_t box = Box(10);
  // Colour 20 exists in a 30 colour palette but not in one of four, so this box is what makes the
  // question appear.
  SetObjectAttributeShort(&O(box), 20, kTagColor);
  std::string heading;
  bool fourChecked = false;
  // Cancel in the question keeps the dialog open with the new mode; Change To Closest Color
  // gives the box one of the four colours left.
  RecordedAlerts().clear();
  // The answers are used in order: the first OK meets 2, which is Cancel, and the second meets 1,
  // which is Change To Closest Color.
  ScriptedAlertItems() = {2, 1};
  // Item 8 chooses four colours. The check between the two OKs runs only because the first one
  // left the dialog open, and it finds the new mode still marked.
  Run(2939, {Read(2939, 3, &heading), Click(2939, 8), Ok(2939),
             Do(2939, [&](win32::HWND d) { fourChecked = Checked(d, 8); }), Ok(2939)});
  ASSERT_EQ(RecordedAlerts().size(), 2u);
  EXPECT_EQ(RecordedAlerts()[0].id, 157);
  EXPECT_EQ(heading, "Modeling Color Palette");
  EXPECT_TRUE(fourChecked);
  EXPECT_EQ(table.colorMode, 4);
  const std::int16_t color = GetObjectAttributeShort(&O(box), kTagColor);
  // Which of the four is closest depends on the palette's contents, so only the range 1 to 4 is
  // fixed here.
  EXPECT_GE(color, 1);
  EXPECT_LE(color, 4);
  EXPECT_LE(table.currentColor, 4);
  // Growing again asks nothing.
  Run(2939, {Click(2939, 6), Ok(2939)});
  EXPECT_EQ(table.colorMode, 16);
  // The list was not cleared after the first run, so a count still at 2 means that going from 4 to
  // 16 colours raised no alert.
  EXPECT_EQ(RecordedAlerts().size(), 2u);
}

TEST_F(ColorDialogTest, WithoutAWindowTheDefaultTableChangesUnasked) {
  const std::int16_t current = gCurrentWindow;
  WindowColorTable& table = *gDefaultColorTable;
  table.colorMode = 30;
  std::string heading;
  bool loadActive = true;
  // An index of -1 stands for no window. The old index is put back straight after the run, before
  // the checks and TearDown call window() again.
  gCurrentWindow = -1;
  // One OK is enough to go from 30 colours to 4, where the test with a window needed two.
  Run(2939, {Read(2939, 3, &heading), Do(2939, [&](win32::HWND d) { loadActive = Enabled(d, 10); }), Click(2939, 8),
             Ok(2939)});
  gCurrentWindow = current;
  EXPECT_EQ(heading, "Color Palette");
  EXPECT_FALSE(loadActive);
  EXPECT_EQ(table.colorMode, 4);
  // The window's own table must not follow the default one, so its mode is compared with the copy
  // from SetUp.
  EXPECT_EQ(window().colorTable->colorMode, savedTable_.colorMode);
}

TEST_F(ColorDialogTest, ExtendedOnALowDepthScreenWarnsAndTakesTheModeCancelKeepsTheOld) {
  WindowColorTable& table = *window().colorTable;
  table.colorMode = 16;
  gDesktopScreenDepth = 8;
  bool extendedChecked = false;
  // Item 4 opens alert 2001 because the depth is 8. The alert is closed with its button 2, yet
  // item 4 is still checked afterwards and OK stores the extended mode.
  Run(2939, {Click(2939, 4), Click(2001, 2), Do(2939, [&](win32::HWND d) { extendedChecked = Checked(d, 4); }),
             Ok(2939)});
  EXPECT_TRUE(extendedChecked) << "whichever button closed the warning";
  EXPECT_EQ(table.colorMode, kExtendedColorMode);
  // The extended mode changes colorMode alone; the number of colours stays as it was.
  EXPECT_EQ(table.colorCount, savedTable_.colorCount);
  Run(2939, {Click(2939, 7), Cancel(2939)});
  EXPECT_EQ(table.colorMode, kExtendedColorMode);
}

TEST_F(ColorDialogTest, SystemColorsCancelRestoresEditsAndKeepsThePasteChoice) {
  WindowColorTable& table = *window().colorTable;
  gPasteColorChoice = 0;
  // Read before any edit, as the value the palette must show again after Cancel.
  const RGBColor highlightEntry = GetEntryColor(table.palette, 5);
  RGBColor highlight{}, background{};
  // Shared by the press and release steps and worked out anew at each press, so the same two steps
  // can serve both runs below.
  win32::POINT at{};
  // The paste pop-up pressed and its second item chosen.
  const std::vector<Step> choosePaste = {Do(3021,
                                            [&](win32::HWND d) {
                                              Rect box{};
                                              ASSERT_TRUE(GetDialogPopupBox(d, 1, &box));
                                              // A point 6 pixels in from the left and halfway down
                                              // the box. It is in the dialog's coordinates, and
                                              // the mouse needs the screen's, hence the
                                              // conversion.
                                              at = win32::POINT{box.left + 6, (box.top + box.bottom) / 2};
                                              win32::ClientToScreen(d, &at);
                                              host::headless::MoveMouse(at.x, at.y);
                                              host::headless::PressButton();
                                            }),
                                         Do(3021, [&](win32::HWND) {
                                           // The button is still down from the step before. Moving
                                           // 18 pixels lower reaches the second item, and letting
                                           // go there chooses it, which sets gPasteColorChoice to
                                           // 1.
                                           host::headless::MoveMouse(at.x, at.y + 18);
                                           host::headless::ReleaseButton();
                                         })};
  auto steps = optionstest::Steps({{Click(3021, 5)},
                                   PickColor("18\t52\t86"),
                                   {Click(3021, 6)},
                                   PickColor("200\t10\t20"),
                                   {Do(3021,
                                       [&](win32::HWND) {
                                         // Read while the dialog is open, because Cancel undoes
                                         // both edits. The numbering crosses over: item 5 edits
                                         // entry 5, but item 6 edits entry 4.
                                         highlight = table.fixedColors[5], background = table.fixedColors[4];
                                       })},
                                   choosePaste,
                                   {Do(3021, [&](win32::HWND) { EXPECT_EQ(gPasteColorChoice, 1); }), Cancel(3021)}});
  Run(3021, steps);
  // Colour components are 16 bits wide with the typed 0 to 255 value in the high byte, so shifting
  // by 8 gives back 18.
  EXPECT_EQ(highlight.red >> 8, 18);
  EXPECT_EQ(highlight.blue >> 8, 86);
  EXPECT_EQ(background.red >> 8, 200);
  EXPECT_EQ(table.fixedColors[5].red, savedTable_.fixedColors[5].red);
  EXPECT_EQ(table.fixedColors[4].red, savedTable_.fixedColors[4].red);
  const RGBColor entry = GetEntryColor(table.palette, 5);
  EXPECT_EQ(entry.red, highlightEntry.red) << "the palette's fixed colours are loaded again";
  EXPECT_EQ(gPasteColorChoice, 1) << "the paste choice is no part of the table Cancel puts back";
  // Back to 0 first, so that finding 1 after the second run proves OK kept the new choice and not
  // the one left by the first run.
  gPasteColorChoice = 0;
  // OK keeps an edit, in the table and its palette, and the paste choice.
  Run(3021, optionstest::Steps({{Click(3021, 13)}, PickColor("10\t20\t30"), choosePaste, {Ok(3021)}}));
  // Item 13 edits entry 8. The middle number typed, 20, is its green, and it must reach the table
  // and the palette alike.
  EXPECT_EQ(table.fixedColors[8].green >> 8, 20);
  EXPECT_EQ(GetEntryColor(table.palette, 8).green >> 8, 20);
  EXPECT_EQ(gPasteColorChoice, 1);
}

}  // namespace
}  // namespace querytest
