// Dialogs the File and Edit menus open in the started program, chosen and answered as a
// user does: what the palettes show afterwards, and the titles and lists the dialogs show.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"
#include "toolbox/menus.h"
#include "ui/palettewindows.h"

namespace apptest {
namespace {

// The screen pixels of a palette below its title strip.
std::vector<std::uint32_t> PaletteBody(std::int16_t palette) {
  WindowPtr window = FloatingPaletteAt(palette)->window;
  win32::RECT client{};
  win32::GetClientRect(window, &client);
  win32::POINT origin{0, 0};
  win32::ClientToScreen(window, &origin);
  std::vector<std::uint32_t> pixels;
  for (int y = origin.y + 14; y < origin.y + client.bottom - 16; ++y)
    for (int x = origin.x + 2; x < origin.x + client.right - 18; ++x) pixels.push_back(host::headless::Pixel(x, y));
  return pixels;
}

class MenuDialogs : public ShellTest {
 protected:
  // Opens a menu of the bar with Alt and its letter and chooses the item so many places
  // above its end; the dialogs it opens answer from the script.
  static void ChooseFromMenu(char letter, int fromEnd, dialogtest::Script& script) {
    bool chosen = false;
    host::headless::SetIdleHandler([&] {
      if (!chosen) {
        chosen = true;
        for (int i = 0; i < fromEnd; ++i) host::headless::PressKey(win32::VK_UP);
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      }
      return script.Idle();
    });
    host::headless::KeyDown(win32::VK_MENU);
    host::headless::PressKey(static_cast<win32::UINT>(letter));
    host::headless::KeyUp(win32::VK_MENU);
    Pump();
    host::headless::SetIdleHandler(nullptr);
  }
};

// Looking at the clipboard leaves the Surface Styles palette showing the window's styles.
TEST_F(MenuDialogs, TheStylesPaletteShowsTheWindowsStylesAfterTheClipboard) {
  FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(styles && styles->window && win32::IsWindowVisible(styles->window));
  const std::vector<std::uint32_t> before = PaletteBody(kStylesPalette);
  std::size_t coloured = 0;
  for (std::uint32_t p : before) coloured += p != before.front();
  ASSERT_GT(coloured, 100u) << "the swatches are drawn";

  // Edit > Show Clipboard from the keyboard: the menu opens over the palette and closes as
  // the dialog opens.
  dialogtest::Script script;
  script.Add(2930, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  ChooseFromMenu('E', 3, script);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_EQ(PaletteBody(kStylesPalette), before);
}

// With no window open the frame keeps the desktop it shows at start-up, and the menus
// that need a window are disabled as a whole: their titles are grey and do not open.
TEST_F(MenuDialogs, WithNoWindowTheWindowMenusAreDisabledAsAWhole) {
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 6, 0);  // File > Close
  Pump();
  ASSERT_EQ(gCurrentWindow, -1);
  const win32::COLORREF desktop = win32::GetSysColor(win32::COLOR_BACKGROUND);
  EXPECT_EQ(host::headless::Pixel(500, 400) & 0xFFFFFF,
            std::uint32_t(win32::GetRValue(desktop)) << 16 | std::uint32_t(win32::GetGValue(desktop)) << 8 |
                win32::GetBValue(desktop))
      << "the frame shows the desktop colour";
  // The bar reads File, Edit, Windows, Heights, View, Display, Options, Palettes.
  auto greyTitles = [] {
    std::vector<int> grey;
    win32::HMENU bar = win32::GetMenu(gFrameWindow);
    for (int i = 0; i < win32::GetMenuItemCount(bar); ++i)
      if (win32::GetMenuState(bar, static_cast<win32::UINT>(i), win32::MF_BYPOSITION) & win32::MF_GRAYED) grey.push_back(i);
    return grey;
  };
  EXPECT_EQ(greyTitles(), (std::vector<int>{2, 3, 4, 5, 7}));
  // Alt+W opens nothing.
  bool opened = false;
  host::headless::SetIdleHandler([&] {
    if (!win32::FindWindowA("#32768", nullptr)) return false;
    opened = true;
    host::headless::PressKey(win32::VK_ESCAPE);
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  host::headless::KeyDown(win32::VK_MENU);
  host::headless::PressKey('W');
  host::headless::KeyUp(win32::VK_MENU);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_FALSE(opened) << "the Windows menu opened";

  // A new window enables them again.
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 1, 0);  // File > New [Model]
  Pump();
  ASSERT_GE(gCurrentWindow, 2);
  EXPECT_TRUE(greyTitles().empty());
}

// File > Open: the dialog has its title and offers the project format in its File
// Format pop-up.
TEST_F(MenuDialogs, TheOpenDialogHasItsTitleAndItsFileFormats) {
  std::string title, format;
  int formats = -1;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth] || formats >= 0) return false;
    win32::HWND dialog = gDialogWindows[gDialogDepth];
    char text[256] = "";
    win32::GetWindowTextA(dialog, text, sizeof text);
    title = text;
    win32::HWND combo = win32::GetDlgItem(dialog, 12);
    formats = combo ? static_cast<int>(win32::SendMessageA(combo, win32::CB_GETCOUNT, 0, 0)) : 0;
    format = dialogtest::ItemText(dialog, 12);
    dialogtest::ClickItem(dialog, cancel);
    return true;
  });
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 4, 0);  // File > Open...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(title, "Open");
  EXPECT_GT(formats, 0);
  EXPECT_FALSE(format.empty()) << "a format is shown";
}

// File > Save As lists the project type whatever dialog ran before it; File > Open names it by its extension.
TEST_F(MenuDialogs, SaveAsListsTheProjectTypeEveryTime) {
  // The entries of the type list of the file dialog each command opens; the dialog is cancelled.
  auto typesOf = [](std::int16_t item) {
    std::vector<std::string> types;
    bool seen = false;
    host::headless::SetIdleHandler([&] {
      if (seen || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
      seen = true;
      win32::HWND dialog = gDialogWindows[gDialogDepth];
      win32::HWND list = win32::GetDlgItem(dialog, 0x470);
      const int n = list ? static_cast<int>(win32::SendMessageA(list, win32::CB_GETCOUNT, 0, 0)) : 0;
      for (int i = 0; i < n; ++i) {
        char text[256] = "";
        win32::SendMessageA(list, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(i), reinterpret_cast<win32::LPARAM>(text));
        types.push_back(text);
      }
      dialogtest::ClickItem(dialog, cancel);
      return true;
    });
    win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, static_cast<win32::WPARAM>(kFileMenu * 64 + item), 0);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    return types;
  };
  const std::vector<std::string> first = typesOf(8);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "kelv\xB7Q (*.kvq)");
  // File > Open... installs its own list: its one project row is named by its extension.
  const std::vector<std::string> open = typesOf(4);
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(open.front(), "kvq (*.kvq)");
  EXPECT_EQ(typesOf(8), first);
}

// Edit > Underlay... and Edit > Preferences... open under their titles, their background
// the one their controls are drawn on.
TEST_F(MenuDialogs, TheUnderlayAndPreferencesDialogsHaveTitlesAndOneBackground) {
  struct Case {
    std::int16_t item, dialog;
    const char* title;
    int label;  // an item whose text does not fill its rectangle
  };
  for (const Case& c : {Case{25, 2926, "Underlay", 4}, Case{26, 2940, "Preferences", 9}}) {
    std::string title;
    bool captioned = false;
    std::uint32_t margin = 0, behindLabel = 1;
    dialogtest::Script script;
    script.Add(c.dialog, [&](win32::HWND d) {
      char text[256] = "";
      win32::GetWindowTextA(d, text, sizeof text);
      title = text;
      captioned = (win32::GetWindowLongA(d, win32::GWL_STYLE) & win32::WS_CAPTION) == win32::WS_CAPTION;
      win32::POINT corner{4, 4};
      win32::ClientToScreen(d, &corner);
      margin = host::headless::Pixel(corner.x, corner.y);
      win32::RECT r{};
      win32::GetWindowRect(win32::GetDlgItem(d, c.label), &r);
      behindLabel = host::headless::Pixel(r.right - 2, r.top + 1);
      dialogtest::ClickItem(d, cancel);
    });
    script.Install();
    win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, static_cast<win32::WPARAM>(kEditMenuId * 64 + c.item), 0);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << c.title << ::testing::PrintToString(script.failures);
    EXPECT_TRUE(captioned) << c.title;
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(margin, behindLabel) << c.title << ": the dialog and its labels on one background";
  }
}

// The Underlay dialog frames its settings under the "Show Underlay" check box: the frame's
// left side shows between the dialog's edge and the items.
TEST_F(MenuDialogs, TheUnderlayDialogFramesItsSettings) {
  constexpr int kFrameItem = 23;
  std::uint32_t background = 0;
  int inked = 0;
  bool frameMoved = false;
  dialogtest::Script script;
  script.Add(2926, [&](win32::HWND d) {
    win32::POINT corner{4, 4};
    win32::ClientToScreen(d, &corner);
    background = host::headless::Pixel(corner.x, corner.y);
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(d, kFrameItem), &r);
    for (int y = (r.top + r.bottom) / 2 - 10; y < (r.top + r.bottom) / 2 + 10; ++y)
      for (int x = r.left - 1; x <= r.left + 1; ++x) inked += host::headless::Pixel(x, y) != background;
    // The frame is an item like the others: it can be moved.
    Rect box{}, moved{};
    GetDialogItemRect(d, kFrameItem, &box);
    const Rect wanted{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    SetDialogItemRect(d, kFrameItem, &wanted);
    GetDialogItemRect(d, kFrameItem, &moved);
    frameMoved = moved.left == wanted.left && moved.bottom == wanted.bottom;
    dialogtest::ClickItem(d, cancel);
  });
  script.Install();
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, static_cast<win32::WPARAM>(kEditMenuId * 64 + 25), 0);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_GE(inked, 5) << "the frame's left side";
  EXPECT_TRUE(frameMoved);
}

// A dialog's pop-up box showing a marked item draws the mark's picture, as the menu does:
// a diamond (narrow at its top, widest across its middle), not a character of the font.
TEST_F(MenuDialogs, APopUpBoxDrawsItsItemsMarkAsItsPicture) {
  MenuHandle months = GetMenu(259);
  ASSERT_NE(months, nullptr);
  InsertMenu(months, -1);
  SetItemMark(months, 2, 19);  // the filled diamond
  WindowPtr window = gWindowRecords[gCurrentWindow].window;
  SetPort(window);
  Rect box{400, 450, 540, 468};  // clear of the palettes
  DrawPopupBox(months, &box, 2, 0);
  SetItemMark(months, 2, 0);
  // The dark pixels between the box's frame and its text, row by row.
  std::vector<int> rows;
  for (int v = box.top; v < box.bottom; ++v) {
    const win32::POINT at = ScreenPoint(window, Point{box.left + 1, static_cast<std::int16_t>(v)});
    int dark = 0;
    for (int h = 0; h < 12; ++h) dark += (host::headless::Pixel(at.x + h, at.y) & 0xFF) < 0x80;
    if (dark || !rows.empty()) rows.push_back(dark);
  }
  while (!rows.empty() && rows.back() == 0) rows.pop_back();
  ASSERT_GE(rows.size(), 5u) << "a mark is drawn" << ::testing::PrintToString(rows);
  EXPECT_LE(rows.front(), 3) << "pointed at its top";
  EXPECT_GE(*std::max_element(rows.begin(), rows.end()), 5) << "wide across its middle";
  EXPECT_LE(rows.back(), 3) << "pointed at its bottom";
}

}  // namespace
}  // namespace apptest
