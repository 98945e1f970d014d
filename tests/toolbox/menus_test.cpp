// Menu Manager: items appended at run time, marks, submenus, key equivalents and the
// Macintosh text conversion.
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/menus.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

std::string Text(MenuHandle menu, std::int16_t item) {
  Str255 s{};
  GetMenuItemText(menu, item, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

std::string NativeText(MenuHandle menu, int position) {
  char buffer[256] = {};
  win32::GetMenuStringA(MenuItemList(menu), static_cast<win32::UINT>(position), buffer, sizeof buffer,
                        win32::MF_BYPOSITION);
  return buffer;
}

// A length-prefixed copy of a C string.
struct P {
  unsigned char s[256];
  explicit P(const char* text) {
    s[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
  }
  operator const unsigned char*() const { return s; }
};

// Presses one step's keys each time a pop-up waits; then lets the wait end.
void PressKeysWhileWaiting(std::vector<std::vector<win32::UINT>> steps) {
  host::headless::SetIdleHandler([steps = std::move(steps), next = std::size_t{0}]() mutable {
    if (next >= steps.size()) return false;
    for (win32::UINT vk : steps[next]) host::headless::PressKey(vk);
    ++next;
    return true;
  });
}

class MenuTest : public ToolboxTest {
 protected:
  void TearDown() override {
    for (std::int16_t id : {129, 130, 131, 134, 186}) DeleteMenu(id);
    win32::HMENU bar = win32::GetMenu(gFrameWindow);
    win32::SetMenu(gFrameWindow, nullptr);
    while (bar && win32::GetMenuItemCount(bar) > 0) win32::RemoveMenu(bar, 0, win32::MF_BYPOSITION);
    if (bar) win32::DestroyMenu(bar);
    for (std::int16_t id : {129, 130, 131, 134, 186})
      while (MenuHandle m = GetMenuHandle(id)) DisposeMenu(m);
    ToolboxTest::TearDown();
  }
  // Presses a key with modifiers held and answers the first event it gives.
  bool KeyEvent(win32::UINT vk, bool ctrl, bool shift, EventRecord* e) {
    using namespace host::headless;
    if (ctrl) KeyDown(win32::VK_CONTROL);
    if (shift) KeyDown(win32::VK_SHIFT);
    PressKey(vk);
    if (shift) KeyUp(win32::VK_SHIFT);
    if (ctrl) KeyUp(win32::VK_CONTROL);
    for (int i = 0; i < 50; ++i) {
      if (GetNextEvent(everyEvent, e) && e->what != keyUp) return true;
      win32::MSG m;
      if (!win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_NOREMOVE)) return false;
    }
    return false;
  }
};

TEST_F(MenuTest, AppendingToThePlaceholderMenuNumbersItemsFromTheMenuId) {
  MenuHandle heights = GetMenu(134);
  ASSERT_NE(heights, nullptr);
  InsertMenu(heights, 0);
  ASSERT_EQ(CountMItems(heights), 1);
  AppendMenu(heights, P("a;b;-;c"));
  ASSERT_EQ(CountMItems(heights), 4);
  win32::HMENU list = MenuItemList(heights);
  EXPECT_EQ(win32::GetMenuItemID(list, 0), 8577u);
  EXPECT_EQ(win32::GetMenuItemID(list, 1), 8578u);
  EXPECT_TRUE(win32::GetMenuState(list, 2, win32::MF_BYPOSITION) & win32::MF_SEPARATOR);
  EXPECT_EQ(win32::GetMenuItemID(list, 3), 8580u);
  EXPECT_EQ(Text(heights, 1), "a");
  EXPECT_EQ(Text(heights, 3), "-");
  EXPECT_EQ(Text(heights, 4), "c");
  // No character but ';' and a leading '-' means anything: the rest is literal text.
  AppendMenu(heights, P("(x!/^<"));
  EXPECT_EQ(Text(heights, 5), "(x!/^<");
  EXPECT_EQ(win32::GetMenuItemID(list, 4), 8581u);
}

// A long list (the fonts of a Font pop-up) keeps every item. Past the 63rd an item has no
// command id of its own (it would name another menu's item); a pop-up choice of it answers
// its place all the same.
TEST_F(MenuTest, EveryAppendedItemIsKeptAndAPopUpAnswersItsPlace) {
  MenuHandle heights = GetMenu(134);
  InsertMenu(heights, -1);
  for (int i = 1; i <= 70; ++i) AppendMenu(heights, P(("h" + std::to_string(i)).c_str()));
  ASSERT_EQ(CountMItems(heights), 70);
  EXPECT_EQ(Text(heights, 70), "h70");
  win32::HMENU list = MenuItemList(heights);
  EXPECT_EQ(win32::GetMenuItemID(list, 62), static_cast<win32::UINT>((134 << 6) | 63));
  // No item answers for another menu's command.
  for (int i = 0; i < 70; ++i) {
    const win32::UINT id = win32::GetMenuItemID(list, i);
    EXPECT_TRUE(id == 0 || id >> 6 == 134u) << i;
  }
  // Marks are kept for the appended items too.
  SetItemMark(heights, 63, diamondMark);
  std::int16_t mark = 0;
  GetItemMark(heights, 63, &mark);
  EXPECT_EQ(mark, diamondMark);
  for (const int item : {70, 65, 2}) {
    // From no highlight Up goes to the last item.
    std::vector<win32::UINT> keys(static_cast<std::size_t>(70 - item + 1), win32::VK_UP);
    PressKeysWhileWaiting({keys, {win32::VK_RETURN}});
    const std::int32_t chosen = PopUpMenuSelect(heights, 100, 120, 1);
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(chosen >> 16, 134) << item;
    EXPECT_EQ(chosen & 0xFFFF, item);
  }
  EXPECT_EQ(win32::GetMenuItemID(list, 62), static_cast<win32::UINT>((134 << 6) | 63)) << "the ids come back";
}

TEST_F(MenuTest, AmpersandsAreShownAndReadBackSingle) {
  MenuHandle heights = GetMenu(134);
  InsertMenu(heights, 0);
  AppendMenu(heights, P("Align & Scale"));
  EXPECT_EQ(NativeText(heights, 0), "Align && Scale");
  EXPECT_EQ(Text(heights, 1), "Align & Scale");
}

TEST_F(MenuTest, MarksSurviveUncheckingAndChecking) {
  MenuHandle file = GetMenu(129);
  InsertMenu(file, 0);
  SetItemMark(file, 4, diamondMark);
  std::int16_t mark = -1;
  GetItemMark(file, 4, &mark);
  EXPECT_EQ(mark, diamondMark);
  CheckItem(file, 4, false);
  GetItemMark(file, 4, &mark);
  EXPECT_EQ(mark, 0);
  CheckItem(file, 4, true);
  GetItemMark(file, 4, &mark);
  EXPECT_EQ(mark, diamondMark);
  // A checked item without a stored mark shows the check mark.
  CheckItem(file, 5, true);
  GetItemMark(file, 5, &mark);
  EXPECT_EQ(mark, checkMark);
  SetItemMark(file, 5, 0);
  GetItemMark(file, 5, &mark);
  EXPECT_EQ(mark, 0);
}

TEST_F(MenuTest, AMenuThatIsNotInstalledKeepsNoMarks) {
  MenuHandle file = GetMenu(129);
  SetItemMark(file, 4, diamondMark);
  std::int16_t mark = -1;
  GetItemMark(file, 4, &mark);
  EXPECT_EQ(mark, 0);
  GetItemMark(nullptr, 1, &mark);
  EXPECT_EQ(mark, 0);
  DisposeMenu(file);
  EXPECT_EQ(GetMenuHandle(129), nullptr);
}

TEST_F(MenuTest, InstallingGivesTitlesAndKeyItemsTheirMnemonics) {
  MenuHandle file = GetMenu(129);
  MenuHandle edit = GetMenu(130);
  InsertMenu(file, 0);
  InsertMenu(edit, 0);
  win32::HMENU bar = win32::GetMenu(gFrameWindow);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(win32::GetMenuItemCount(bar), 2);
  char title[64];
  win32::GetMenuStringA(bar, 0, title, sizeof title, win32::MF_BYPOSITION);
  EXPECT_STREQ(title, "&File");
  win32::GetMenuStringA(bar, 1, title, sizeof title, win32::MF_BYPOSITION);
  EXPECT_STREQ(title, "&Edit");
  // "New Model" shares its first letter with "New Draft": no mnemonic for it.
  EXPECT_EQ(NativeText(file, 0), "New Model\tCtrl+N");
  EXPECT_EQ(NativeText(file, 3), "&Open...\tCtrl+O");
  EXPECT_EQ(NativeText(file, 6), "&Save\tCtrl+S");
  EXPECT_EQ(Text(file, 4), "Open...");
  EXPECT_EQ(Text(file, 0), "File");
  // Inserting before File puts the title first; a title mnemonic is never taken twice.
  MenuHandle display = GetMenu(131);
  InsertMenu(display, 129);
  win32::GetMenuStringA(bar, 0, title, sizeof title, win32::MF_BYPOSITION);
  EXPECT_STREQ(title, "&Display");
  MenuHandle heights = GetMenu(134);
  InsertMenu(heights, 0);
  win32::GetMenuStringA(bar, 3, title, sizeof title, win32::MF_BYPOSITION);
  EXPECT_STREQ(title, "&Heights");
}

TEST_F(MenuTest, KeyEquivalentsFireOnlyWithTheirExactModifiers) {
  MenuHandle file = GetMenu(129);
  MenuHandle edit = GetMenu(130);
  InsertMenu(file, 0);
  InsertMenu(edit, 0);
  Drain();
  EventRecord e{};
  ASSERT_TRUE(KeyEvent('N', true, false, &e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgMenuCommand);
  EXPECT_EQ(win32::LOWORD(e.platformMessage.wParam), 8257);
  Drain();
  // Ctrl+Shift+N is not New Model, and makes no menu command.
  bool got = KeyEvent('N', true, true, &e);
  EXPECT_FALSE(got && e.what == platformEvt && e.platformMessage.message == kMsgMenuCommand);
  Drain();
  // A Shift entry fires with Shift alone.
  ASSERT_TRUE(KeyEvent('B', false, true, &e));
  EXPECT_EQ(e.platformMessage.message, kMsgMenuCommand);
  EXPECT_EQ(win32::LOWORD(e.platformMessage.wParam), 8322);
  Drain();
  // The key of a greyed item is taken and runs nothing; enabled again, it fires.
  DisableItem(GetMenuHandle(129), 1);
  got = KeyEvent('N', true, false, &e);
  EXPECT_FALSE(got && e.what == platformEvt && e.platformMessage.message == kMsgMenuCommand);
  EXPECT_FALSE(got && (e.what == keyDown || e.what == autoKey)) << "not a typed key either";
  Drain();
  EnableItem(GetMenuHandle(129), 1);
  ASSERT_TRUE(KeyEvent('N', true, false, &e));
  EXPECT_EQ(e.platformMessage.message, kMsgMenuCommand);
  Drain();
  // Suspended key equivalents are plain keys.
  EnableMenuKeys(0);
  got = KeyEvent('N', true, false, &e);
  EXPECT_FALSE(got && e.what == platformEvt);
  EnableMenuKeys(1);
  Drain();
  // A deleted menu's keys no longer fire.
  EXPECT_EQ(DeleteMenu(129), 1);
  EXPECT_EQ(DeleteMenu(129), 0);
  got = KeyEvent('N', true, false, &e);
  EXPECT_FALSE(got && e.what == platformEvt && e.platformMessage.message == kMsgMenuCommand);
  EXPECT_EQ(win32::GetMenuItemCount(win32::GetMenu(gFrameWindow)), 1);
}

TEST_F(MenuTest, SubmenusHangUnderItemsAndSurviveTheirParentsRemoval) {
  MenuHandle display = GetMenu(131);
  MenuHandle projections = GetMenu(186);
  InsertMenu(display, 0);
  InsertMenu(projections, -1);
  EXPECT_EQ(win32::GetMenuItemCount(win32::GetMenu(gFrameWindow)), 1);
  SetItemCmd(display, 2, hMenuCmd);
  SetItemMark(display, 2, static_cast<std::int16_t>(-70));  // 186 as a signed byte
  win32::HMENU list = MenuItemList(display);
  EXPECT_EQ(win32::GetSubMenu(list, 1), MenuItemList(projections));
  EXPECT_EQ(Text(display, 2), "Projections");
  std::int16_t mark = 0;
  GetItemMark(display, 2, &mark);
  EXPECT_EQ(mark, 186);
  // An item beyond the menu's items (but within its records) is appended, carrying the submenu.
  DeleteMenuItem(display, 3);
  ASSERT_EQ(CountMItems(display), 2);
  SetItemCmd(display, 3, hMenuCmd);
  SetItemMark(display, 3, 186);
  ASSERT_EQ(CountMItems(display), 3);
  EXPECT_EQ(Text(display, 3), "Projections");
  EXPECT_EQ(win32::GetSubMenu(list, 2), MenuItemList(projections));
  // Nothing happens for an item beyond the records.
  SetItemCmd(display, 9, hMenuCmd);
  SetItemMark(display, 9, 186);
  EXPECT_EQ(CountMItems(display), 3);
  DeleteMenu(131);
  EXPECT_TRUE(win32::IsMenu(MenuItemList(projections)));
  EXPECT_EQ(CountMItems(projections), 2);
  EXPECT_EQ(win32::GetMenuItemCount(win32::GetMenu(gFrameWindow)), 0);
  // The submenu can be attached again.
  MenuHandle again = GetMenu(131);
  InsertMenu(again, 0);
  SetItemCmd(again, 2, hMenuCmd);
  SetItemMark(again, 2, 186);
  EXPECT_EQ(win32::GetSubMenu(MenuItemList(again), 1), MenuItemList(projections));
}

TEST_F(MenuTest, DisablingItemZeroGreysEveryItemAndEnablingItZeroEnablesThemAll) {
  MenuHandle file = GetMenu(129);
  InsertMenu(file, 0);
  DisableItem(file, 2);
  EXPECT_FALSE(IsMenuItemEnabled(file, 2));
  DisableItem(file, 0);
  for (std::int16_t i = 1; i <= CountMItems(file); ++i) EXPECT_FALSE(IsMenuItemEnabled(file, i));
  EnableItem(file, 0);
  for (std::int16_t i = 1; i <= CountMItems(file); ++i) EXPECT_TRUE(IsMenuItemEnabled(file, i));
}

TEST_F(MenuTest, RenamingKeepsTheCommandAndDeletingMovesLaterItemsUp) {
  MenuHandle file = GetMenu(129);
  InsertMenu(file, 0);
  CheckItem(file, 2, true);
  SetMenuItemText(file, 2, P("Draft & More"));
  EXPECT_EQ(Text(file, 2), "Draft & More");
  win32::HMENU list = MenuItemList(file);
  EXPECT_EQ(win32::GetMenuItemID(list, 1), 8258u);
  EXPECT_TRUE(win32::GetMenuState(list, 1, win32::MF_BYPOSITION) & win32::MF_CHECKED);
  SetMenuItemText(file, 2, P("-"));
  EXPECT_EQ(Text(file, 2), "-");
  SetItemMark(file, 4, diamondMark);
  DeleteMenuItem(file, 3);
  EXPECT_EQ(CountMItems(file), 6);
  EXPECT_EQ(win32::GetMenuItemID(list, 2), 8260u);
  std::int16_t mark = 0;
  GetItemMark(file, 3, &mark);
  EXPECT_EQ(mark, diamondMark);
}

TEST(MacText, ConversionTable) {
  struct Case {
    const char* in;
    std::uint32_t kind;
    int size;
    const char* out;
  } cases[] = {
      {"45\xA1 and 3\xF8", 0, 64, "45\xB0 and 3\xB0"},
      {"a\xA5" "b\xF9" "c", 0, 64, "a\xB7" "b\xB7" "c"},
      {"\xAA", 0, 64, "\xAE"},
      {"Open\xC9", 0, 64, "Open..."},
      {"Open\xC9", 0, 7, "Open.."},
      {"A & B", kMenuTextKind, 64, "A && B"},
      {"A & B", 0, 64, "A & B"},
      {"A&", kMenuTextKind, 3, "A&"},
      {"say \\\"hi\\\"", 0, 64, "say \\x22hi\\x22"},
      {"a\\b", 0, 64, "a\\b"},
      {"abcdef", 0, 4, "abc"},
  };
  for (const Case& c : cases) {
    char out[64];
    std::memset(out, 'z', sizeof out);
    ConvertMacText(out, c.in, c.size, c.kind);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  char text[300] = "x\xC9";
  ConvertMacTextInPlace(text);
  EXPECT_STREQ(text, "x...");
  std::memset(text, 'a', 299);
  text[299] = 0;
  ConvertMacTextInPlace(text);  // longer than 256: left alone
  EXPECT_EQ(std::strlen(text), 299u);
}

TEST_F(MenuTest, APopUpDismissedWithoutAChoiceAnswersZeroAndKeepsItsItems) {
  MenuHandle heights = GetMenu(134);
  InsertMenu(heights, -1);
  // Longer than any menu resource: the draw table follows the menu.
  for (int i = 0; i < 60; ++i) AppendMenu(heights, P(i == 30 ? "-" : "Level && more\tx"));
  CheckItem(heights, 5, true);
  DisableItem(heights, 7);
  PressKeysWhileWaiting({{win32::VK_ESCAPE}});
  EXPECT_EQ(PopUpMenuSelect(heights, 100, 120, 40), 0);
  host::headless::SetIdleHandler(nullptr);
  ASSERT_EQ(CountMItems(heights), 60);
  EXPECT_EQ(NativeText(heights, 0), "Level &&&& more\tx");
  EXPECT_EQ(Text(heights, 31), "-");
  win32::HMENU list = MenuItemList(heights);
  EXPECT_EQ(win32::GetMenuItemID(list, 4), static_cast<win32::UINT>((134 << 6) | 5));
  EXPECT_TRUE(win32::GetMenuState(list, 4, win32::MF_BYPOSITION) & win32::MF_CHECKED);
  EXPECT_FALSE(IsMenuItemEnabled(heights, 7));
  EXPECT_FALSE(win32::GetMenuState(list, 0, win32::MF_BYPOSITION) & win32::MF_OWNERDRAW);
}

TEST_F(MenuTest, APopUpChoiceAnswersTheMenuIdAndTheItem) {
  MenuHandle heights = GetMenu(134);
  InsertMenu(heights, -1);
  AppendMenu(heights, P("one;two;three"));
  PressKeysWhileWaiting({{win32::VK_DOWN, win32::VK_DOWN}, {win32::VK_RETURN}});
  std::int32_t chosen = PopUpMenuSelect(heights, 100, 120, 2);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(chosen >> 16, 134);
  EXPECT_EQ(chosen & 0xFFFF, 2) << "two steps down from no highlight";
  EXPECT_EQ(Text(heights, 2), "two");
}

// The item of a choice is its place in the pop-up, not the number its command id was made
// with: items after a deleted one move up and keep their ids.
TEST_F(MenuTest, APopUpChoiceAfterADeletedItemAnswersItsPlace) {
  MenuHandle heights = GetMenu(134);
  InsertMenu(heights, -1);
  AppendMenu(heights, P("one;two;three;four"));
  DeleteMenuItem(heights, 2);
  ASSERT_EQ(Text(heights, 3), "four");
  PressKeysWhileWaiting({{win32::VK_UP}, {win32::VK_RETURN}});  // from no highlight: the last item
  const std::int32_t chosen = PopUpMenuSelect(heights, 100, 120, 1);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(chosen >> 16, 134);
  EXPECT_EQ(chosen & 0xFFFF, 3);
}

TEST_F(MenuTest, MenuSelectAndMenuKeyAnswerNothing) {
  EXPECT_EQ(MenuSelect(Point{10, 10}), 0);
  EXPECT_EQ(MenuKey('N'), 0);
  EXPECT_EQ(PopUpMenuSelect(nullptr, 10, 10, 1), 0);
  SetMenuBarState(0, 2);
  EXPECT_EQ(GetMenuBarState(), 0);
  SetMenuBarState(1, 0);
  EXPECT_EQ(GetMenuBarState(), 1);
}

}  // namespace
