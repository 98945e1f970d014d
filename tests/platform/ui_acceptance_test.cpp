// The dialog manager, menus, accelerators and dropped files driven by injected input, as a
// user works them.
#include <cstdio>
#include <filesystem>

#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"
#include "tests/platform/ui_support.h"

namespace uitest {
namespace {

// Drives modal dialogs, menus, accelerators and dropped files through the headless host, then
// checks what the windows were told. Keys and clicks are queued before the call that consumes
// them, because DialogBoxParamA returns only after its dialog has ended; work needed while a
// dialog or menu is up goes into OnIdle steps. SettingsProc logs each command and copies the field
// contents into globals that outlive the dialog. Those globals are shared by the tests, so SetUp
// clears them. Messages to the frame are read back through the logged messages of the fixture.
struct Command {
  int id;
  int code;
};

// A dialog procedure gets no pointer to the test, so its results pass through these globals.
std::vector<Command> gCommands;
std::string gEditText;
UINT gChecked = 0;

INT_PTR SettingsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dlg, 5, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Inches"));
      SendDlgItemMessageA(dlg, 5, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Millimetres"));
      // Index 1 is "Millimetres" whether the list keeps insertion order or sorts by name.
      SendDlgItemMessageA(dlg, 5, LB_SETCURSEL, 1, 0);
      CheckDlgButton(dlg, 13, BST_CHECKED);
      // TRUE lets the dialog manager give the focus to the first tab stop, which is where the
      // queued typing lands.
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Logged before the dialog is ended, so the OK or Cancel command is itself part of the
      // record.
      gCommands.push_back({id, HIWORD(wParam)});
      if (id == IDOK || id == IDCANCEL) {
        char buf[64];
        // The controls are gone once DialogBoxParamA returns, so their contents are copied here,
        // for Cancel as well as OK.
        GetDlgItemTextA(dlg, 3, buf, sizeof buf);
        gEditText = buf;
        gChecked = IsDlgButtonChecked(dlg, 4);
        // The id becomes the result of DialogBoxParamA: 1 for IDOK, 2 for IDCANCEL.
        EndDialog(dlg, id);
      }
      return TRUE;
    }
    // FALSE hands the message back to the dialog manager for its default handling.
    default:
      return FALSE;
  }
}

class UiAcceptance : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The globals survive from one test to the next in the same process.
    gCommands.clear();
    gEditText.clear();
    gChecked = 0;
  }
  // The commands of one control, in order.
  static std::vector<int> CodesOf(int id) {
    std::vector<int> codes;
    for (const Command& c : gCommands)
      if (c.id == id) codes.push_back(c.code);
    return codes;
  }
};

TEST_F(UiAcceptance, TypingTabSpaceAndReturnConfirmTheDialog) {
  HWND frame = Frame();
  Settle();
  // Queued before the dialog exists; its modal loop takes the keys once it runs.
  host::headless::Type("abc");
  host::headless::PressKey(VK_TAB);
  host::headless::PressKey(VK_SPACE);
  host::headless::PressKey(VK_RETURN);
  INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), frame, SettingsProc, 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(gEditText, "abc");
  EXPECT_EQ(gChecked, BST_CHECKED);
  // The edit field reported each keystroke, lost the focus to the check box, which was clicked
  // with Space; Return pressed OK.
  std::vector<int> edit = CodesOf(3);
  EXPECT_EQ(std::count(edit.begin(), edit.end(), EN_CHANGE), 3);
  // Guards the back() below, which is undefined on an empty vector.
  ASSERT_FALSE(edit.empty());
  EXPECT_EQ(edit.back(), EN_KILLFOCUS);
  std::vector<Command> clicks;
  // BN_CLICKED is 0, and the notification codes of edit fields and list boxes are not, so this
  // keeps the button clicks.
  for (const Command& c : gCommands)
    if (c.code == BN_CLICKED) clicks.push_back(c);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].id, 4);
  EXPECT_EQ(clicks[1].id, IDOK);
  // The owner is usable again.
  EXPECT_TRUE(IsWindowEnabled(frame));
  EXPECT_EQ(GetActiveWindow(), frame);
}

TEST_F(UiAcceptance, EscapeCancelsTheDialog) {
  HWND frame = Frame();
  Settle();
  host::headless::Type("xyz");
  host::headless::PressKey(VK_ESCAPE);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), frame, SettingsProc, 0), 2);
  // The text is captured on Cancel too, which shows that the letters arrived before Escape.
  EXPECT_EQ(gEditText, "xyz");
  std::vector<int> cancel = CodesOf(IDCANCEL);
  ASSERT_EQ(cancel.size(), 1u);
  EXPECT_EQ(cancel[0], BN_CLICKED);
}

TEST_F(UiAcceptance, AMissingTemplateAnswersMinusOne) {
  HWND frame = Frame();
  // -1 cannot be mistaken for an answer of the dialog, which ends with 1 or 2.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(301), frame, SettingsProc, 0), -1);
}

TEST_F(UiAcceptance, AClickOnTheMenuBarAndAnItemSendsItsCommand) {
  HWND frame = Frame();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_NE(bar, nullptr);
  SetMenu(frame, bar);
  DrawMenuBar(frame);
  Settle();
  // The client origin in screen coordinates anchors the click: 8 pixels above it lies in the menu
  // bar.
  POINT client{0, 0};
  ClientToScreen(frame, &client);
  // The "File" title lies at the left of the bar, just above the client area.
  host::headless::Click(client.x + 12, client.y - 8);
  HWND popup = nullptr;
  // The open menu runs its own loop, so the click on the item has to come from a step inside it.
  OnIdle({[&] {
    popup = FindTop("#32768");
    ASSERT_NE(popup, nullptr);
    RECT r;
    GetWindowRect(popup, &r);
    host::headless::Click(r.left + 30, r.top + 10);  // the first item, "New"
  }});
  host::headless::RunUntilIdle();
  // Without this a step that never ran would go unnoticed, its checks included.
  EXPECT_EQ(StepsRun(), 1u);
  auto commands = Of(frame, WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 8257);
  // The high word tells the source: 0 for a menu, 1 for an accelerator.
  EXPECT_EQ(HIWORD(commands[0].wParam), 0);
  EXPECT_EQ(FindTop("#32768"), nullptr);  // the pop-up is gone
  // The owner heard the menu open and the selection move.
  EXPECT_FALSE(Of(frame, WM_INITMENU).empty());
  EXPECT_FALSE(Of(frame, WM_INITMENUPOPUP).empty());
  EXPECT_FALSE(Of(frame, WM_MENUSELECT).empty());
}

TEST_F(UiAcceptance, AnAcceleratorTurnsCtrlNIntoItsCommand) {
  HWND frame = Frame();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  SetMenu(frame, bar);
  HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_NE(table, nullptr);
  Settle();
  // TranslateAcceleratorA must see a message first. One it turns into a command is not dispatched
  // as well, or the key would be handled twice.
  auto pump = [&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorA(frame, table, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  };
  host::headless::KeyDown(VK_CONTROL);
  host::headless::PressKey('N');
  host::headless::KeyUp(VK_CONTROL);
  pump();
  auto commands = Of(frame, WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 8257);
  EXPECT_EQ(HIWORD(commands[0].wParam), 1);
  // Drops the first command, so the check for none below covers just the keys that follow.
  wmtest::gLog.clear();
  // Other modifiers do not match; a disabled menu item's key sends nothing.
  host::headless::KeyDown(VK_CONTROL);
  host::headless::KeyDown(VK_SHIFT);
  host::headless::PressKey('N');
  host::headless::KeyUp(VK_SHIFT);
  // The three presses are Ctrl+Shift+N, Ctrl+Z and a bare N; none may produce a command.
  host::headless::PressKey('Z');
  host::headless::KeyUp(VK_CONTROL);
  host::headless::PressKey('N');
  pump();
  EXPECT_TRUE(Of(frame, WM_COMMAND).empty());
  EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST_F(UiAcceptance, ADroppedFileArrivesAsDropFiles) {
  HWND frame = Frame();
  HWND child = Child(frame, 40, 40, 200, 150);
  DragAcceptFiles(frame, TRUE);
  Settle();
  std::string name;
  UINT count = 0;
  POINT at{0, 0};
  BOOL inClient = FALSE;
  // The lambda captures locals of this test by reference, so it must not be called after the body
  // ends.
  wmtest::gAnswer = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_DROPFILES || hwnd != frame) return std::nullopt;
    auto drop = reinterpret_cast<HDROP>(wParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    char buf[260];
    // A null buffer asks for the length without the terminator, which is also what the copying
    // call returns.
    UINT len = DragQueryFileA(drop, 0, nullptr, 0);
    EXPECT_EQ(DragQueryFileA(drop, 0, buf, sizeof buf), len);
    name = buf;
    inClient = DragQueryPoint(drop, &at);
    // Frees the drop, so every query has to come before it.
    DragFinish(drop);
    return 0;
  };
  // Dropped on the child, which does not accept files: the frame gets them.
  POINT p{100, 100};
  ClientToScreen(child, &p);
  host::headless::DropFiles(p, {"/tmp/drop here/a.kvq"});
  host::headless::RunUntilIdle();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(name, "C:\\tmp\\drop here\\a.kvq");
  EXPECT_TRUE(inClient);
  POINT expect = p;
  ScreenToClient(frame, &expect);
  EXPECT_EQ(at.x, expect.x);
  EXPECT_EQ(at.y, expect.y);
  // A window that stops accepting files gets none.
  DragAcceptFiles(frame, FALSE);
  // The answer above is still installed; a stale 1 would look like a second drop.
  count = 0;
  host::headless::DropFiles(p, {"/tmp/b.kvq"});
  host::headless::RunUntilIdle();
  EXPECT_EQ(count, 0u);
}

TEST_F(UiAcceptance, ScreenshotsOfADialogAndAnOpenMenu) {
  HWND frame = Frame("kelvQ");
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  SetMenu(frame, bar);
  DrawMenuBar(frame);
  Settle();
  bool dialogSaved = false, menuSaved = false;
  // Registered before the dialog opens; its Escape ends the dialog, hence the result 2 below.
  OnIdle({[&] {
    ASSERT_NE(FindTop(nullptr, "Grid Settings"), nullptr);
    dialogSaved = host::headless::SavePng("ui_dialog.png");
    host::headless::PressKey(VK_ESCAPE);
  }});
  host::headless::Type("Major grid");
  host::headless::PressKey(VK_TAB);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), frame, SettingsProc, 0), 2);
  // The Edit menu open with its Align submenu.
  POINT client{0, 0};
  ClientToScreen(frame, &client);
  host::headless::Click(client.x + 50, client.y - 8);
  // Up wraps to the last item and Right opens its submenu. The picture is taken in a second step,
  // after those keys have been worked off.
  OnIdle({[&] {
            ASSERT_NE(FindTop("#32768"), nullptr);
            host::headless::PressKey(VK_UP);
            host::headless::PressKey(VK_RIGHT);
          },
          [&] {
            menuSaved = host::headless::SavePng("ui_menu.png");
            // Each Escape backs out one level: the submenu, the pop-up, then the bar.
            host::headless::PressKey(VK_ESCAPE);
            host::headless::PressKey(VK_ESCAPE);
            host::headless::PressKey(VK_ESCAPE);
          }});
  host::headless::RunUntilIdle();
  EXPECT_TRUE(dialogSaved);
  EXPECT_TRUE(menuSaved);
  EXPECT_EQ(FindTop("#32768"), nullptr);
}

}  // namespace
}  // namespace uitest
