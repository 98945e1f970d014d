// The Views palette in the program started headless: the rows it draws, the check
// column applying a view at once, naming a new view below the rows, reordering by a
// drag and the header opening the Views dialog.
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "shell/menubar.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "toolbox/textedit.h"
#include "ui/palettewindows.h"
#include "views/namedviews.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

class ViewsPalette : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    ShowHidePalette(kViewsPalette, 1, 1);
    palette_ = gFloatingPalettes[kViewsPalette].window;
    ASSERT_NE(palette_, nullptr);
    MoveWindow(palette_, 400, 300, 1);
    GetPortRect(&port_, palette_);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    if (gPaletteNameField) EndPaletteNameEdit(0);
    ShellWindowTest::TearDown();
  }

  ViewListHeader* List() const { return W().namedViews; }
  std::string Name(std::int16_t i) const {
    return reinterpret_cast<const char*>(NamedViewAt(List(), i) + kNamedViewNameOffset);
  }
  // Saves the window's view with its rectangle moved to centre (cx, cy).
  void Add(const char* name, double cx) {
    double* r = W().viewRect;
    const double hw = (r[2] - r[0]) / 2;
    r[0] = cx - hw, r[2] = cx + hw;
    UpdateViewScale(&W());
    ASSERT_GE(WriteNamedView(slot_, List(), -1, name), 0);
    UpdateViewsPaletteScrollBar();
    Pump();
  }
  // The middle of a row's cell: x 5 check, 40 name.
  win32::POINT Cell(std::int32_t row, std::int32_t x) const {
    return ScreenPoint(palette_, Point{static_cast<std::int16_t>(port_.left + x),
                                       static_cast<std::int16_t>(port_.top + 24 + 12 * row + 6)});
  }
  void ClickCell(std::int32_t row, std::int32_t x) {
    host::headless::AdvanceClock(2000);
    const win32::POINT p = Cell(row, x);
    host::headless::Click(p.x, p.y);
    Pump();
  }
  // Dark pixels of the palette between two local rows, over the name column.
  int DarkPixels(std::int32_t top, std::int32_t bottom) const {
    int n = 0;
    for (std::int32_t y = top; y < bottom; ++y)
      for (std::int32_t x = port_.left + 14; x < port_.right - 45; ++x) {
        const win32::POINT p = ScreenPoint(palette_, Point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        const std::uint32_t c = host::headless::Pixel(p.x, p.y);
        if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 96) ++n;
      }
    return n;
  }

  WindowPtr palette_ = nullptr;
  Rect port_{};
};

TEST_F(ViewsPalette, RowsAreDrawnAndTheCheckColumnAppliesTheViewAtOnce) {
  const double centre = (W().viewRect[0] + W().viewRect[2]) / 2;
  Add("left", centre - 40);
  Add("right", centre + 40);
  EXPECT_GT(DarkPixels(port_.top + 24, port_.top + 36), 0) << "the first row's name is drawn";
  EXPECT_GT(DarkPixels(port_.top + 36, port_.top + 48), 0) << "the second row's name is drawn";
  EXPECT_EQ(DarkPixels(port_.top + 50, port_.top + 60), 0) << "nothing below the last row";

  ClickCell(0, 5);
  EXPECT_EQ(List()->currentItem, 0);
  EXPECT_NEAR((W().viewRect[0] + W().viewRect[2]) / 2, centre - 40, 1e-6) << "applied at once";
  EXPECT_EQ(gPaletteNameField, nullptr);

  // Any other change of the view takes the mark away: a zoom, a View menu command.
  ZoomAboutPoint(slot_, centre, (W().viewRect[1] + W().viewRect[3]) / 2, 0.5);
  EXPECT_EQ(List()->currentItem, -1);
  ClickCell(1, 5);
  EXPECT_EQ(List()->currentItem, 1);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('6');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  EXPECT_EQ(W().standardView, 0) << "the top view";
  EXPECT_EQ(List()->currentItem, -1);
}

TEST_F(ViewsPalette, AClickBelowTheRowsNamesANewViewOfTheWindow) {
  const double centre = (W().viewRect[0] + W().viewRect[2]) / 2;
  Add("first", centre);
  const std::int16_t counter = List()->word;
  ClickCell(1, 40);
  ASSERT_NE(gPaletteNameField, nullptr) << "a click below the rows opens the name field";
  EXPECT_EQ(gPaletteEditItem, -2);
  host::headless::Type("plan");
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  EXPECT_EQ(gPaletteNameField, nullptr);
  ASSERT_EQ(List()->lastIndex, 1);
  EXPECT_EQ(Name(1), "plan");
  EXPECT_EQ(List()->currentItem, 1) << "the new view is the current one";
  EXPECT_EQ(List()->word, counter + 1);

  // A name already used stores nothing.
  ClickCell(2, 40);
  ASSERT_NE(gPaletteNameField, nullptr);
  SetDialogScript(true);
  RecordedDialogs().clear();
  host::headless::Type("first");
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  SetDialogScript(false);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{2000});
  EXPECT_EQ(List()->lastIndex, 1);
}

TEST_F(ViewsPalette, ADragMovesTheRowAndTheHeaderOpensTheDialog) {
  const double centre = (W().viewRect[0] + W().viewRect[2]) / 2;
  Add("a", centre);
  Add("b", centre);
  Add("c", centre);
  List()->currentItem = 0;
  const win32::POINT start = Cell(0, 40);
  PostedDrag({start, {start.x, start.y + 2}, {start.x, Cell(2, 40).y}}, [] { Pump(); });
  EXPECT_EQ(gPaletteNameField, nullptr) << "a drag opens no field";
  EXPECT_EQ(Name(0), "b");
  EXPECT_EQ(Name(1), "c");
  EXPECT_EQ(Name(2), "a");
  EXPECT_EQ(List()->currentItem, 2) << "the mark follows its view";

  SetDialogScript(true);
  RecordedDialogs().clear();
  ClickCell(-1, 40);
  SetDialogScript(false);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{kViewsDialog});
}

// A click on a view's name opens its name field; Escape closes it and the name stays as
// it was, with nothing recorded for Undo.
TEST_F(ViewsPalette, EscapeEndsARenameLeavingTheName) {
  const double centre = (W().viewRect[0] + W().viewRect[2]) / 2;
  Add("first", centre);
  std::string undo = MenuText(kEditMenuId, 1);
  ClickCell(0, 40);
  ASSERT_NE(gPaletteNameField, nullptr) << "a click on the name opens its field";
  host::headless::Type("renamed");
  host::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  EXPECT_EQ(gPaletteNameField, nullptr) << "the field closed";
  EXPECT_EQ(Name(0), "first");
  EXPECT_EQ(MenuText(kEditMenuId, 1), undo);
}

}  // namespace
}  // namespace apptest
