// The style grids of Surface Styles and Select Surface Style, used by clicks at their
// pixels: scrolling, adding after the last style, editing and picking by a double
// click, and the caller's message that makes Surface Styles one line taller.
#include <cstdint>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "dialog_user.h"
#include "model/shaderlayer.h"
#include "materials/styles.h"
#include "materials_fixture.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "tools/materials/stylelistdialogs.h"
#include "ui/dialogkit.h"
#include "ui/stylepalettes.h"

namespace {

constexpr int kStylesGridItem = 12;
constexpr int kSelectGridItem = 4;

class StyleListDialogsTest : public MaterialsTest {
 protected:
  void SetUp() override {
    MaterialsTest::SetUp();
    PrepareDialogRuns();
    savedMode_ = gStylePaletteMode;
    gStylePaletteMode = 0;  // list rows of 12 pixels
  }
  void TearDown() override {
    gStylePaletteMode = savedMode_;
    host::headless::SetIdleHandler(nullptr);
    MaterialsTest::TearDown();
  }
  static NamedList* Styles() { return W().surfaceStyles; }
  std::int32_t Run(MaterialDialogUser& user, std::int32_t id) { return RunDialogWithUser(user, id); }
  // Screen point of list row n of a grid item (rows start 11 pixels below the item's
  // top: the grid's header lies above it), a few pixels in from the left.
  static win32::POINT RowPoint(win32::HWND d, int item, int row) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
    return {r.left + 20, r.top + 1 + 12 * row + 6};
  }
  // Screen point a few pixels above the bottom of the grid's scroll bar (its down arrow).
  static win32::POINT DownArrowPoint(win32::HWND d, int item) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
    return {r.right - 1 - 8, r.bottom - 1 - 5};
  }
  static void ClickAt(win32::POINT p) { host::headless::Click(p.x, p.y); }
  std::uint8_t savedMode_ = 0;
};

TEST_F(StyleListDialogsTest, SurfaceStylesGridScrollsAndEditsOnADoubleClick) {
  AddStyles(40);
  Styles()->currentItem = NamedItemAtPosition(Styles(), 0);
  const std::int16_t count = CountNamedItems(Styles());
  MaterialDialogUser user;
  user.Add(8003, [](win32::HWND d) {
    // The down arrow scrolls a row: the first row shown is now the second style.
    ClickAt(DownArrowPoint(d, kStylesGridItem));
  });
  user.Add(8003, [](win32::HWND d) { ClickAt(RowPoint(d, kStylesGridItem, 0)); });
  user.Add(8003, [&](win32::HWND d) {
    EXPECT_EQ(Styles()->currentItem, NamedItemAtPosition(Styles(), 1)) << "the list scrolled by one row";
    EXPECT_EQ(W().colorTable->currentColor, Styles()->currentItem + 1);
    // A double click on the current style edits it.
    ClickAt(RowPoint(d, kStylesGridItem, 0));
    ClickAt(RowPoint(d, kStylesGridItem, 0));
  });
  user.Add(8010, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  user.Add(8003, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
  EXPECT_EQ(Run(user, 8003), 0);
  EXPECT_EQ(CountNamedItems(Styles()), count);
}

// Below the last style a click adds one and opens its parameters; OK keeps it, last.
TEST_F(StyleListDialogsTest, AClickBelowTheLastStyleAddsOne) {
  AddStyles(3);
  MaterialDialogUser adding;
  adding.Add(8003, [](win32::HWND d) { ClickAt(RowPoint(d, kStylesGridItem, 5)); });
  adding.Add(8010, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, ok, 0); });
  adding.Add(8003, [](win32::HWND d) {
    EXPECT_EQ(CountNamedItems(Styles()), 4);
    EXPECT_EQ(Styles()->currentItem, Styles()->lastItem);
    win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
  });
  EXPECT_EQ(Run(adding, 8003), 1);
  EXPECT_EQ(CountNamedItems(Styles()), 4);
}

// A style added and then Cancel: the window's list is the one the dialog opened on, item
// for item, and the list the dialog edited is freed with it.
TEST_F(StyleListDialogsTest, CancelGivesBackTheListAsItWas) {
  AddStyles(3);
  const std::int16_t last = Styles()->lastIndex, current = Styles()->currentItem;
  std::vector<std::string> names;
  for (std::int16_t i = 0; i <= last; ++i) names.push_back(NamedItemAt(Styles(), i)->name);
  MaterialDialogUser user;
  user.Add(8003, [](win32::HWND d) { ClickAt(RowPoint(d, kStylesGridItem, 5)); });
  user.Add(8010, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, ok, 0); });
  user.Add(8003, [](win32::HWND d) {
    EXPECT_EQ(CountNamedItems(Styles()), 4);
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(Run(user, 8003), 0);
  ASSERT_EQ(Styles()->lastIndex, last);
  EXPECT_EQ(Styles()->currentItem, current);
  EXPECT_EQ(CountNamedItems(Styles()), 3);
  for (std::int16_t i = 0; i <= last; ++i) EXPECT_EQ(NamedItemAt(Styles(), i)->name, names[std::size_t(i)]);
}

// A quit while the dialog is open ends it as Cancel ends it: the window keeps the list and
// the current colour the dialog opened on, and the dialog's copy of the list is freed.
TEST_F(StyleListDialogsTest, AQuitWhileItIsOpenEndsItAsCancel) {
  AddStyles(3);
  const std::int16_t last = Styles()->lastIndex, current = Styles()->currentItem;
  const std::int16_t colour = W().colorTable->currentColor;
  MaterialDialogUser user;
  user.Add(8003, [](win32::HWND d) { ClickAt(RowPoint(d, kStylesGridItem, 5)); });
  user.Add(8010, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, ok, 0); });
  user.Add(8003, [](win32::HWND d) {
    EXPECT_EQ(CountNamedItems(Styles()), 4);
    // The new style is current; the first one is clicked current in its place.
    ClickAt(RowPoint(d, kStylesGridItem, 0));
  });
  user.Add(8003, [](win32::HWND) {
    // The click is taken before the quit: a quit comes ahead of input still queued.
    EXPECT_EQ(Styles()->currentItem, NamedItemAtPosition(Styles(), 0));
    win32::PostQuitMessage(0);
  });
  EXPECT_EQ(Run(user, 8003), 0);
  win32::MSG quit{};
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  EXPECT_LT(gDialogDepth, 0);
  ASSERT_EQ(Styles()->lastIndex, last);
  EXPECT_EQ(Styles()->currentItem, current);
  EXPECT_EQ(CountNamedItems(Styles()), 3);
  EXPECT_EQ(W().colorTable->currentColor, colour);
}

TEST_F(StyleListDialogsTest, ADoubleClickPicksInSelectSurfaceStyle) {
  const std::vector<std::int16_t> styles = AddStyles(3);
  Styles()->currentItem = styles[0];
  MaterialDialogUser user;
  user.Add(8047, [](win32::HWND d) {
    ClickAt(RowPoint(d, kSelectGridItem, 2));
    ClickAt(RowPoint(d, kSelectGridItem, 2));
  });
  EXPECT_EQ(Run(user, 8047), NamedItemAtPosition(Styles(), 2));
  EXPECT_EQ(Styles()->currentItem, styles[0]) << "picking leaves the window's current style";
}

TEST_F(StyleListDialogsTest, ACallersMessageMakesSurfaceStylesALineTaller) {
  AddStyles(2);
  auto itemTops = [&](std::vector<int>* tops, std::string* title) {
    MaterialDialogUser user;
    user.Add(8003, [=](win32::HWND d) {
      for (int item : {1, 3, 4, kStylesGridItem}) {
        Rect r{};
        GetDialogItemRect(d, static_cast<std::int16_t>(item), &r);
        tops->push_back(r.top);
      }
      char text[256] = {};
      GetDialogText(d, 3, text);
      *title = text;
      win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
    });
    Run(user, 8003);
  };
  std::vector<int> plain, told;
  std::string plainTitle, toldTitle;
  itemTops(&plain, &plainTitle);
  SetStyleDialogMessage("Pick A Style.");
  itemTops(&told, &toldTitle);
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(toldTitle, "Pick A Style.");
  EXPECT_EQ(told[0], plain[0] + 16) << "OK";
  EXPECT_EQ(told[1], plain[1]) << "the title stays";
  EXPECT_EQ(told[2], plain[2] + 16) << "New...";
  EXPECT_EQ(told[3], plain[3] + 16) << "the grid";
}

}  // namespace
