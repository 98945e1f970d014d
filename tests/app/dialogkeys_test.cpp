// Keys that close a dialog in the started program leave the menu bar as the dialog found it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/modes.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

// The frame's menu bar on the screen.
std::vector<std::uint32_t> MenuBarPixels() {
  // The bar stands right above the frame's client area.
  win32::POINT client{0, 0};
  win32::ClientToScreen(gFrameWindow, &client);
  std::vector<std::uint32_t> out;
  const int height = win32::GetSystemMetrics(win32::SM_CYMENU);
  for (int y = client.y - height + 1; y < client.y - 1; ++y)
    for (int x = client.x + 2; x < client.x + 400; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
  return out;
}

class DialogKeys : public SessionTest {
 protected:
  // Heights > Custom...'s position in its menu, separators counted.
  static int HeightsCustomItem() {
    win32::HMENU heights = win32::GetSubMenu(win32::GetMenu(gFrameWindow), 3);
    for (int i = 0; heights && i < win32::GetMenuItemCount(heights); ++i) {
      char text[64] = {};
      win32::GetMenuStringA(heights, static_cast<win32::UINT>(i), text, sizeof text, win32::MF_BYPOSITION);
      if (std::string(text).rfind("Custom", 0) == 0) return i + 1;
    }
    return -1;
  }
};

// Heights > Custom... closed with Alt+F4: the dialog goes, and the menu bar is not left
// waiting for keys: its first title is not highlighted, and Down and Return choose nothing.
TEST_F(DialogKeys, AltF4ClosesADialogAndLeavesTheMenuBarAlone) {
  win32::HMENU heights = win32::GetSubMenu(win32::GetMenu(gFrameWindow), 3);
  int custom = -1;
  for (int i = 0; heights && i < win32::GetMenuItemCount(heights); ++i) {
    char text[64] = {};
    win32::GetMenuStringA(heights, static_cast<win32::UINT>(i), text, sizeof text, win32::MF_BYPOSITION);
    if (std::string(text).rfind("Custom", 0) == 0) custom = i + 1;
  }
  ASSERT_GT(custom, 0);
  Pump();
  const std::vector<std::uint32_t> bar = MenuBarPixels();
  // The keys one at a time, as a user presses them: Alt, F4, and Alt let go last.
  int step = 0;
  host::headless::SetIdleHandler([&] {
    if (step > 1 || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    host::headless::KeyDown(step++ == 0 ? win32::VK_MENU : win32::VK_F4);
    return true;
  });
  ASSERT_TRUE(QueueMenuChoice("Heights", {custom}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_EQ(step, 2);
  host::headless::KeyUp(win32::VK_F4);
  Pump();
  // Alt let go: then Down and Return, which choose File's first item when the menu bar
  // waits for keys.
  const std::int16_t windows = gHighestWindowSlot;
  int keys = 0;
  host::headless::SetIdleHandler([&] {
    if (keys++ > 0) return false;
    host::headless::PressKey(win32::VK_DOWN);
    host::headless::PressKey(win32::VK_RETURN);
    return true;
  });
  host::headless::KeyUp(win32::VK_MENU);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_LT(gDialogDepth, 0) << "the dialog closed";
  EXPECT_EQ(MenuBarPixels(), bar) << "a menu title is highlighted";
  EXPECT_EQ(gHighestWindowSlot, windows) << "the keys chose a menu item";
}

// Ctrl+A in a dialog's field selects the field's whole text.
TEST_F(DialogKeys, CtrlAInADialogFieldSelectsItsText) {
  win32::DWORD start = 1, end = 0;
  std::size_t length = 0;
  AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Heights", {HeightsCustomItem()})); },
               {[] { host::headless::PressKey(win32::VK_END); },
                [] {
                  host::headless::KeyDown(win32::VK_CONTROL);
                  host::headless::PressKey('A');
                  host::headless::KeyUp(win32::VK_CONTROL);
                },
                [&] {
                  const win32::HWND field = win32::GetFocus();
                  char text[64] = {};
                  win32::GetWindowTextA(field, text, sizeof text);
                  length = std::strlen(text);
                  win32::SendMessageA(field, win32::EM_GETSEL, reinterpret_cast<win32::WPARAM>(&start),
                                      reinterpret_cast<win32::LPARAM>(&end));
                  host::headless::PressKey(win32::VK_ESCAPE);
                }});
  ASSERT_GT(length, 0u);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, length);
}

// A menu opened by a click on its title and closed by Escape leaves the menu bar alone:
// the next command key acts, and the next press on the Tools palette chooses its tool.
// A menu bar entered by F10 lets a press on the palette through too.
TEST_F(DialogKeys, EscapeFromAMenuLeavesTheKeysAndTheToolsPaletteAnswering) {
  const std::vector<std::uint32_t> bar = MenuBarPixels();
  win32::POINT client{0, 0};
  win32::ClientToScreen(gFrameWindow, &client);
  const auto openFileMenu = [&] {
    host::headless::AdvanceClock(2000);
    host::headless::Click(client.x + 12, client.y - 8);  // File
  };
  int presses = 0;
  const auto escapeOnce = [&presses] {
    presses = 0;
    host::headless::SetIdleHandler([&presses] {
      if (presses > 0 || !win32::FindWindowA("#32768", nullptr)) return false;
      ++presses;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    });
  };
  escapeOnce();
  openFileMenu();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_EQ(presses, 1) << "the File menu opened";
  EXPECT_EQ(MenuBarPixels(), bar) << "a menu title is still highlighted";
  CtrlKey('T');  // Display > Quick Paint
  EXPECT_EQ(W().displayMode, kDisplayQuickPaint);
  CtrlKey('W');  // back to the wire frame

  escapeOnce();
  openFileMenu();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  const std::int16_t rectangle = 230;
  EXPECT_TRUE(ChooseTool(rectangle)) << "after a click on a title";
  EXPECT_EQ(gActiveToolId, rectangle);

  ASSERT_TRUE(ChooseTool(kPickToolId));
  host::headless::PressKey(win32::VK_F10);
  Pump();
  EXPECT_TRUE(ChooseTool(rectangle)) << "after F10";
  EXPECT_EQ(gActiveToolId, rectangle);
  EXPECT_EQ(MenuBarPixels(), bar) << "the bar went back";
}

}  // namespace
}  // namespace apptest
