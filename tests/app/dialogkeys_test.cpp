// Keys that close a dialog in the started program leave the menu bar as the dialog found it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/modes.h"
#include "shell/menubar.h"
#include "tests/app/session_fixture.h"
#include "tests/ui/dialog_script.h"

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
  const win32::POINT pickCell = EntryCentre(EntryOf(kPickToolId, false));
  const std::int16_t rectangle = 230;
  // Opens the menu bar (a click on File, or F10), Escape once when the File menu shows,
  // then `next` while the program waits again.
  const auto escapeThen = [&](bool byMouse, const std::function<void()>& next) {
    int stage = byMouse ? 0 : 1;
    host::headless::SetIdleHandler([&] {
      if (stage == 0) {
        if (!win32::FindWindowA("#32768", nullptr)) return false;
        host::headless::PressKey(win32::VK_ESCAPE);
      } else if (stage == 1) {
        next();
      } else {
        return false;
      }
      ++stage;
      return true;
    });
    host::headless::AdvanceClock(2000);
    if (byMouse)
      host::headless::Click(client.x + 12, client.y - 8);  // File
    else
      host::headless::PressKey(win32::VK_F10);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    // The menu gone, the program waits in its own loop: the next input comes there.
    if (stage == 1) {
      next();
      ++stage;
      Pump();
    }
    EXPECT_EQ(stage, 2) << "the steps ran";
  };
  const auto clickPick = [&] {
    host::headless::AdvanceClock(2000);
    host::headless::Click(pickCell.x, pickCell.y);
  };
  escapeThen(true, [] {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey('T');  // Display > Quick Paint
    host::headless::KeyUp(win32::VK_CONTROL);
  });
  EXPECT_EQ(W().displayMode, kDisplayQuickPaint) << "Ctrl+T after the menu closed";
  EXPECT_EQ(MenuBarPixels(), bar) << "a menu title is still highlighted";
  CtrlKey('W');  // back to the wire frame

  for (bool byMouse : {true, false}) {
    SCOPED_TRACE(byMouse ? "a click on a title" : "F10");
    ASSERT_TRUE(ChooseTool(rectangle));
    escapeThen(byMouse, clickPick);
    EXPECT_EQ(gActiveToolId, kPickToolId) << "the press on the Tools palette chose its tool";
    EXPECT_EQ(MenuBarPixels(), bar) << "the bar went back";
  }
}

// Display > LumenField chosen with the mouse while Ctrl and Shift are held opens LumenField
// Options; while it is up, the window shows again where the Display menu was, in a wire
// frame and in Quick Paint.
TEST_F(DialogKeys, AnOptionsDialogFromAMenuLeavesNoHoleWhereTheMenuWas) {
  constexpr std::int32_t kLumenFieldOptions = 8052;
  constexpr int kLumenField = 11;
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"-40,-40,0", "40,40,0", "30"});
  const auto pixels = [](const win32::RECT& r) {
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  };
  for (const bool quickPaint : {false, true}) {
    SCOPED_TRACE(quickPaint ? "Quick Paint" : "Wire Frame");
    if (quickPaint) {
      CtrlKey('T');  // Display > Quick Paint
      ASSERT_EQ(W().displayMode, kDisplayQuickPaint);
    }
    win32::RECT frame{};
    win32::GetWindowRect(gFrameWindow, &frame);
    win32::RECT title{};
    ASSERT_TRUE(dialogtest::MenuTitleScreenRect(GetMenuHandle(kDisplayMenu), &title));
    Pump();
    const std::vector<std::uint32_t> screen = pixels(frame);
    win32::RECT menu{};
    std::vector<std::uint32_t> under, during;
    int stage = 0;
    host::headless::SetIdleHandler([&] {
      if (stage == 0) {
        win32::HWND popup = win32::FindWindowA("#32768", nullptr);
        win32::RECT item{};
        if (!popup || !dialogtest::MenuItemScreenRect(GetMenuHandle(kDisplayMenu), kLumenField, &item)) return false;
        win32::GetWindowRect(popup, &menu);
        host::headless::KeyDown(win32::VK_CONTROL);
        host::headless::KeyDown(win32::VK_SHIFT);
        host::headless::MoveMouse((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        host::headless::Click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
      } else if (stage == 1) {
        if (gDialogDepth < 0 || gDialogLevels[gDialogDepth].dialogId != kLumenFieldOptions) return false;
        host::headless::KeyUp(win32::VK_SHIFT);
        host::headless::KeyUp(win32::VK_CONTROL);
      } else if (stage == 2) {
        win32::RECT dialog{};
        win32::GetWindowRect(gDialogWindows[gDialogDepth], &dialog);
        // The menu's place less the dialog over it, as the screen showed it before.
        during = pixels(menu);
        for (int y = menu.top; y < menu.bottom; ++y)
          for (int x = menu.left; x < menu.right; ++x) {
            const bool covered = x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom;
            under.push_back(
                covered ? during[static_cast<std::size_t>((y - menu.top) * (menu.right - menu.left) + x - menu.left)]
                        : screen[static_cast<std::size_t>((y - frame.top) * (frame.right - frame.left) + x - frame.left)]);
          }
        host::headless::SavePng(BuildFolder() + (quickPaint ? "/options_over_menu_qp.png" : "/options_over_menu.png"));
        dialogtest::ClickItem(gDialogWindows[gDialogDepth], cancel);
      } else {
        return false;
      }
      ++stage;
      return true;
    });
    host::headless::AdvanceClock(2000);
    host::headless::Click((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    ASSERT_EQ(stage, 3) << "LumenField Options came up";
    ASSERT_EQ(during.size(), under.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < during.size(); ++i) differing += during[i] != under[i];
    EXPECT_EQ(differing, 0u) << "pixels where the menu was that the window did not paint again";
  }
}

}  // namespace
}  // namespace apptest
