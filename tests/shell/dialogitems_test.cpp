// Dialog Manager routines on a running dialog: item kinds and rectangles, texts,
// selections and the disabled state, and alerts.
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "base/dialogrunner.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/events.h"
#include "toolbox/winprocs.h"
#include "ui/dialogkit.h"

namespace {

using toolboxtest::ToolboxTest;

// A dialog template is opened through the real runner with a procedure that ends it again from its
// own initialisation, so the Dialog Manager calls under test run on live windows without any
// input. A test hands its checks to WithDialog, which parks them in gOnInit; RunDialog finds
// ItemsDialogProc through Dispatch, and that procedure calls gOnInit before it closes the dialog.
// The alert test does not use this path: it reads and dismisses its window from the idle handler.
constexpr std::int32_t kItemsDialog = 5101;
constexpr std::int16_t kAlert = 5102;

// What the running dialog is asked to do at its initialisation.
std::function<void(DialogPtr)> gOnInit;

// Initialisation ends the dialog with cancel as soon as the checks have run. The command branch
// ends it on whatever item is pressed, should a command arrive.
win32::INT_PTR ItemsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  if (message == win32::WM_INITDIALOG) {
    if (gOnInit) gOnInit(dialog);
    EndDialogOnItem(dialog, cancel);
    return win32::TRUE;
  }
  if (message == win32::WM_COMMAND) {
    EndDialogOnItem(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
    return win32::TRUE;
  }
  return win32::FALSE;
}

// An id that is not served leaves *proc as the caller set it; the filter is not touched either.
void Dispatch(std::int32_t id, DialogProcPtr* proc, DialogFilterProc*) {
  if (id == kItemsDialog) *proc = ItemsDialogProc;
}

bool PlatformDialogsExist() {
  win32::WNDCLASSA wc{};
  return win32::GetClassInfoA(nullptr, "Edit", &wc) && win32::GetClassInfoA(nullptr, "Static", &wc) &&
         win32::GetClassInfoA(nullptr, "Button", &wc) && win32::GetClassInfoA(nullptr, "ScrollBar", &wc);
}

class DialogItemsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    // A skip returns from SetUp before dialogs_ is filled. TearDown still runs then, and resetting
    // an empty optional does nothing.
    if (!PlatformDialogsExist())
      GTEST_SKIP() << "needs DialogBoxParamA with the Edit, Static, Button and ScrollBar classes of the platform";
    dialogs_.emplace(gDialogKit, DialogKitWith(Dispatch));
  }
  void TearDown() override {
    // The stored function refers to locals of a WithDialog call that has returned, so it must not
    // outlive the test.
    gOnInit = nullptr;
    host::headless::SetIdleHandler(nullptr);
    dialogs_.reset();
    ToolboxTest::TearDown();
  }
  std::optional<InterfaceOverride<DialogKit>> dialogs_;
  // Runs the test dialog with f at its initialisation.
  void WithDialog(std::function<void(DialogPtr)> f) {
    bool ran = false;
    // Capturing ran and f by reference works because RunDialog is modal: it returns before either
    // goes out of scope. The flag catches a dialog that never opened, whose checks would otherwise
    // be passed over in silence.
    gOnInit = [&](DialogPtr d) {
      ran = true;
      f(d);
    };
    RunDialog(kItemsDialog);
    EXPECT_TRUE(ran);
  }
};

TEST_F(DialogItemsTest, ItemKindsHandlesAndRectangles) {
  WithDialog([](DialogPtr d) {
    struct Case {
      std::int16_t item;
      std::int16_t kind;
    } cases[] = {{1, btnCtrl}, {2, btnCtrl}, {3, editText}, {4, statText},
                 {5, static_cast<std::int16_t>(chkCtrl + itemDisable)}, {6, radCtrl}, {7, btnCtrl}, {8, userItem}};
    for (const Case& c : cases) {
      std::int16_t kind = -1;
      ItemHandle h = nullptr;
      Rect box{};
      GetDItem(d, c.item, &kind, &h, &box);
      EXPECT_EQ(kind, c.kind) << c.item;
      EXPECT_GT(box.right, box.left) << c.item;
      // Item 8 is the user item, whose handle is no window, so it is checked separately below.
      if (c.item != 8) {
        EXPECT_EQ(h, win32::GetDlgItem(d, c.item)) << c.item;
      }
    }
    // A user item's handle is its drawing procedure, none until one is given.
    std::int16_t kind = -1;
    // The handle starts as a non-null value, so that reading null proves GetDItem wrote it.
    ItemHandle h = reinterpret_cast<ItemHandle>(1);
    Rect box{1, 2, 3, 4};
    GetDItem(d, 8, &kind, &h, &box);
    EXPECT_EQ(h, nullptr);
    UserItemProcPtr draw = [](DialogPtr, std::int16_t) {};
    Rect target{1, 2, 31, 22};
    SetDItem(d, 8, userItem, reinterpret_cast<ItemHandle>(draw), &target);
    GetDItem(d, 8, &kind, &h, &box);
    EXPECT_EQ(h, reinterpret_cast<ItemHandle>(draw));
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 31);
    // Events of the dialog and of its items are dialog events; the frame's are not.
    EventRecord e{};
    e.what = mouseDown;
    e.message = reinterpret_cast<std::intptr_t>(d);
    EXPECT_TRUE(IsDialogEvent(&e));
    e.message = reinterpret_cast<std::intptr_t>(win32::GetDlgItem(d, 8));
    EXPECT_TRUE(IsDialogEvent(&e));
    e.message = reinterpret_cast<std::intptr_t>(gFrameWindow);
    EXPECT_FALSE(IsDialogEvent(&e));
    // A missing item leaves kind and box and gives no handle.
    kind = 77;
    GetDItem(d, 40, &kind, &h, &box);
    EXPECT_EQ(kind, 77);
    EXPECT_EQ(h, nullptr);
  });
}

TEST_F(DialogItemsTest, TextsSelectionsAndTheDisabledEditItem) {
  WithDialog([](DialogPtr d) {
    std::int16_t kind = 0;
    ItemHandle edit = nullptr;
    Rect box{};
    GetDItem(d, 3, &kind, &edit, &box);
    // The first byte is the length of the Pascal string. The literal is split because 1 and 2 are
    // hexadecimal digits and would be read as part of the escape.
    const unsigned char text[] = "\x05" "12.50";
    SetIText(edit, text);
    Str255 back{};
    GetIText(edit, back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]), "12.50");
    // An end far past the text selects up to its last character: for the five characters of 12.50
    // the edit control reports 0 to 5.
    SelIText(d, 3, 0, 32767);
    EXPECT_EQ(win32::GetFocus(), static_cast<win32::HWND>(edit));
    win32::DWORD start = 9;
    win32::DWORD end = 9;
    win32::SendMessageA(static_cast<win32::HWND>(edit), win32::EM_GETSEL, reinterpret_cast<win32::WPARAM>(&start),
                        reinterpret_cast<win32::LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
    // Giving an edit item the static kind does not turn it into static text: it reads back as a
    // disabled edit item, and setting editText enables it again.
    SetDItem(d, 3, statText, edit, &box);
    GetDItem(d, 3, &kind, &edit, &box);
    EXPECT_EQ(kind, editText + itemDisable);
    SetDItem(d, 3, editText, edit, &box);
    GetDItem(d, 3, &kind, &edit, &box);
    EXPECT_EQ(kind, editText);
    GetIText(nullptr, back);
    EXPECT_EQ(back[0], 0);
  });
}

TEST_F(DialogItemsTest, AnAlertEndsWithTheItemPressedAndShowsItsPlaceholder) {
  const unsigned char t0[] = "\x0d" "File is gone.";
  const unsigned char empty[] = "\x00";
  ParamText(t0, empty, empty, empty);
  std::string shown;
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    // The first call does the work; later calls return false, as there is nothing more to feed the
    // dialog.
    if (step++ > 0) return false;
    if (gDialogDepth >= 0 && gDialogWindows[gDialogDepth]) {
      char text[128] = {};
      // The text is read while the alert is open, before Escape is pressed, because its window is
      // gone once RunAlert returns.
      win32::GetWindowTextA(win32::GetDlgItem(gDialogWindows[gDialogDepth], 3), text, sizeof text);
      shown = text;
    }
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  EXPECT_EQ(RunAlert(kAlert, nullptr, 2), cancel);
  EXPECT_EQ(shown, "File is gone.");
  EXPECT_EQ(gDialogDepth, -1);
  EXPECT_FALSE(DialogHookInstalled());
}

}  // namespace
