// List Manager over the platform's list box.
#include <string>

#include "toolbox/lists.h"
#include "toolbox/quickdraw.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

// Gives each test a list of one column and three empty rows in a document window of its own.
class ListTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    win32::WNDCLASSA wc{};
    // Skipping here ends SetUp before the window and list exist, but TearDown still runs, so it
    // has to accept both members being null.
    if (!win32::GetClassInfoA(nullptr, "ListBox", &wc)) GTEST_SKIP() << "needs the platform's ListBox class";
    window_ = Document(4, R(40, 60, 440, 360));
    SetPort(window_);
    Rect view{10, 10, 150, 130};
    // Right and bottom are exclusive: column 0 and rows 0 to 2.
    Rect data{0, 0, 1, 3};
    // The 16 is the row height that the click positions and the LRect check below count on.
    list_ = LNew(&view, &data, Point{0, 16}, 0, window_, true, false, false, true);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // The list goes before the window it was made in.
    if (list_) LDispose(list_);
    if (window_) DisposeWindow(window_);
    ToolboxTest::TearDown();
  }
  int Rows() {
    Rect r{};
    GetListDataBounds(list_, &r);
    return r.bottom;
  }
  void Name(int row, const char* text) {
    LSetCell(text, static_cast<std::int16_t>(std::string(text).size()), Cell{0, row}, list_);
  }
  // The buffer starts as zeros, so an empty row, or one outside the list, reads as an empty
  // string.
  std::string Row(int row) {
    char buffer[64] = {};
    // Goes in as the room in the buffer and comes back as the number of bytes copied.
    std::int16_t length = sizeof buffer;
    LGetCell(buffer, &length, Cell{0, row}, list_);
    return buffer;
  }
  WindowPtr window_ = nullptr;
  ListHandle list_ = nullptr;
};

TEST_F(ListTest, AddingAndDeletingRows) {
  ASSERT_EQ(Rows(), 3);
  for (int i = 0; i < 3; ++i) Name(i, std::string(1, static_cast<char>('a' + i)).c_str());
  struct Step {
    const char* what;
    std::int16_t count, row;
    bool add;
    // Compared for additions only; the deleting steps carry an unused 0.
    std::int16_t answer;
    const char* rows;  // the rows' first characters, '_' for empty
  } steps[] = {
      {"two before the first", 2, 0, true, 0, "__abc"},
      {"one beyond the end appends", 1, 99, true, 5, "__abc_"},
      {"a negative row appends", 1, -4, true, 6, "__abc__"},
      {"none", 0, 1, true, 7, "__abc__"},
      {"five from row 5 deletes what is there", 5, 5, false, 0, "__abc"},
      {"none deleted", 0, 0, false, 0, "__abc"},
      {"a row beyond the last deletes nothing", 1, 5, false, 0, "__abc"},
      {"two from the first", 2, 0, false, 0, "abc"},
  };
  // The steps share one list, each starting from the rows the one before left, so their order
  // matters. Row 99 lands at 5 because five rows exist by then, and deleting five from row 5
  // removes only rows 5 and 6 of the seven.
  for (const Step& s : steps) {
    if (s.add)
      EXPECT_EQ(LAddRow(s.count, s.row, list_), s.answer) << s.what;
    else
      LDelRow(s.count, s.row, list_);
    std::string got;
    for (int i = 0; i < Rows(); ++i) {
      std::string r = Row(i);
      got += r.empty() ? '_' : r[0];
    }
    EXPECT_EQ(got, s.rows) << s.what;
  }
}

TEST_F(ListTest, SelectionsAreFoundAfterTheGivenCell) {
  // Without next the call tests the given cell itself; with next it looks only at later rows, so a
  // search from the selected row 2 finds nothing and one from row -1 takes in row 0. A failed call
  // leaves the cell as it was.
  struct Case {
    bool next;
    Cell in;
    bool answer;
    Cell out;
  } cases[] = {
      {false, {0, 2}, true, {0, 2}},  {false, {0, 1}, false, {0, 1}}, {false, {1, 2}, false, {1, 2}},
      {true, {0, 2}, false, {0, 2}},  {true, {0, -1}, true, {0, 2}},  {true, {0, 0}, true, {0, 2}},
  };
  LSetSelect(true, Cell{0, 2}, list_);
  LSetSelect(true, Cell{1, 0}, list_);  // column 1 is no cell
  for (const Case& c : cases) {
    Cell cell = c.in;
    EXPECT_EQ(LGetSelect(c.next, &cell, list_), c.answer) << c.next << " " << c.in.v;
    EXPECT_EQ(cell.v, c.out.v);
    EXPECT_EQ(cell.h, c.out.h);
  }
  // A renamed row stays selected.
  Name(2, "renamed");
  Cell cell{0, 2};
  EXPECT_TRUE(LGetSelect(false, &cell, list_));
  LSetSelect(false, Cell{0, 2}, list_);
  // Starting from row -1 covers the whole list, so this shows that no selection is left.
  cell = Cell{0, -1};
  EXPECT_FALSE(LGetSelect(true, &cell, list_));
}

TEST_F(ListTest, CellsAreCopiedWithTheirZeroWithinTheBuffer) {
  Name(1, "abc");
  char buffer[32];
  std::int16_t length = 32;
  LGetCell(buffer, &length, Cell{0, 1}, list_);
  // Three characters and the closing zero.
  EXPECT_EQ(length, 4);
  EXPECT_STREQ(buffer, "abc");
  // Room for two gives one character and the zero. The earlier copy left 'b' in buffer[1], so a
  // zero there must have been written by this call.
  length = 2;
  LGetCell(buffer, &length, Cell{0, 1}, list_);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(buffer[1], 0);
  length = 32;
  buffer[0] = 'q';
  LGetCell(buffer, &length, Cell{0, 9}, list_);
  EXPECT_EQ(buffer[0], 'q') << "a row outside the list leaves the buffer";
}

TEST_F(ListTest, ClicksBelowTheLastRowRecordNoCell) {
  // The view runs from 10 to 130, but three rows of 16 end near 58, so this click is inside the
  // list and below its rows.
  LClick(Point{20, 120}, 0, list_);
  Cell c = LLastClick(list_);
  EXPECT_EQ(c.h, -1);
  EXPECT_EQ(c.v, -1);
  // 28 is 18 below the view's top, and row 1 covers 16 to 31.
  LClick(Point{20, 12 + 16}, 0, list_);
  c = LLastClick(list_);
  EXPECT_EQ(c.v, 1);
  Cell sel{0, 1};
  EXPECT_TRUE(LGetSelect(false, &sel, list_));
}

TEST_F(ListTest, OnlyOneRowAfterTheRebuildAndNothingLost) {
  for (int i = 0; i < 3; ++i) Name(i, std::string(1, static_cast<char>('a' + i)).c_str());
  LSetSelect(true, Cell{0, 1}, list_);
  // The flags change on a list already filled, so the rows, their text and the selection must all
  // carry over.
  SetListSelectionFlags(list_, lOnlyOne);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Row(2), "c");
  Cell sel{0, 1};
  EXPECT_TRUE(LGetSelect(false, &sel, list_));
  LSetSelect(true, Cell{0, 2}, list_);
  sel = Cell{0, 1};
  EXPECT_FALSE(LGetSelect(false, &sel, list_)) << "one row at a time";
  Rect row{};
  LRect(&row, Cell{0, 1}, list_);
  EXPECT_EQ(row.bottom - row.top, 16);
}

TEST_F(ListTest, AnInactiveListIgnoresClicks) {
  LActivate(false, list_);
  LClick(Point{20, 12}, 0, list_);
  Cell sel{0, 0};
  EXPECT_FALSE(LGetSelect(false, &sel, list_));
  LActivate(true, list_);
  // The same click as before now selects, so it was the inactive state and not the position that
  // stopped the first one.
  LClick(Point{20, 12}, 0, list_);
  EXPECT_TRUE(LGetSelect(false, &sel, list_));
}

}  // namespace
