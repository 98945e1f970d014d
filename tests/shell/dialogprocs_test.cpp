// The dialog windows' procedures on the dialog stack: run states, the filter's events,
// the close box, the focus given back to the dialog below, and centred alerts.
#include <functional>
#include <optional>
#include <vector>

#include "base/dialogrunner.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/events.h"
#include "ui/dialogkit.h"

namespace {

using toolboxtest::ToolboxTest;

// Dialogs run through RunDialog and RunAlert while their procedures and filter write what they
// observe into gSeen, which the tests check after the run. Dispatch gives the outer dialog both a
// procedure and a filter, and the inner one a procedure only. Input comes from an idle handler
// that acts when the dialog loop waits, by sending or posting messages to the topmost dialog.
// SetUp clears gSeen, so each run starts from empty records.
constexpr std::int32_t kOuter = 5101;
constexpr std::int32_t kInner = 5103;
constexpr std::int16_t kAlert = 5102;
// Posted to the outer dialog to make it open the inner one from its running message loop rather
// than from its initialisation.
constexpr win32::UINT kOpenInner = win32::WM_USER + 5;

struct Seen {
  std::vector<std::int32_t> states;  // the level's run state at init, at a command and after ending
  bool windowRecorded = false;
  bool hookInstalled = false;
  int updates = 0;
  int closeClicks = 0;
  bool focusInOuter = false;
  bool innerRan = false;
};
Seen gSeen;

win32::INT_PTR OuterProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  // The level is read before any nested dialog runs, while this dialog is the top of the stack.
  std::int16_t level = gDialogDepth;
  switch (message) {
    case win32::WM_INITDIALOG:
      gSeen.states.push_back(gDialogLevels[level].state);
      gSeen.windowRecorded = gDialogWindows[level] == dialog;
      gSeen.hookInstalled = DialogHookInstalled();
      PositionDialog(dialog);
      return win32::TRUE;
    case kOpenInner:
      // The focus is put on an item first, so that there is a place inside the outer dialog for it
      // to come back to.
      win32::SetFocus(win32::GetDlgItem(dialog, 3));
      // This call returns only when the inner dialog has ended, so the focus test after it sees
      // what the runner restored.
      RunDialog(kInner);
      gSeen.focusInOuter = win32::IsChild(dialog, win32::GetFocus()) != 0;
      EndDialogOnItem(dialog, ok);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      gSeen.states.push_back(gDialogLevels[level].state);
      std::int16_t item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok || item == cancel || item == -2) {
        // The result is stored before the dialog ends, so RunDialog answers the item itself, -2
        // for the close box, although EndDialogOnItem treats that item as cancel.
        SetDialogResult(level, item);
        EndDialogOnItem(dialog, item);
        gSeen.states.push_back(gDialogLevels[level].state);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR InnerProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  if (message == win32::WM_INITDIALOG) {
    // Depth counts from 0, so 1 means this dialog lies directly on the outer one.
    gSeen.innerRan = gDialogDepth == 1;
    PositionDialog(dialog);
    return win32::TRUE;
  }
  if (message == win32::WM_COMMAND) {
    EndDialogOnItem(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
    return win32::TRUE;
  }
  return win32::FALSE;
}

// Counts updates of the dialog and turns a click on the close box into item -2.
std::int16_t OuterFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (event->what == updateEvt && EventWindow(*event) == dialog) ++gSeen.updates;
  // Only the click made up by the runner is tested against the close box; other mouse events go on
  // to the default filter.
  if (event->what == mouseDown && event->platformMessage.message == kMsgSyntheticClick) {
    WindowPtr w = EventWindow(*event);
    if (FindWindow(event->where, &w) == inGoAway) {
      ++gSeen.closeClicks;
      *item = -2;
      // Answering 1 marks the event as handled, with the item to report already set to -2.
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

void Dispatch(std::int32_t id, DialogProcPtr* proc, DialogFilterProc* filter) {
  if (id == kOuter) {
    *proc = OuterProc;
    *filter = OuterFilter;
  }
  if (id == kInner) *proc = InnerProc;
}

bool PlatformDialogsExist() {
  win32::WNDCLASSA wc{};
  return win32::GetClassInfoA(nullptr, "Edit", &wc) && win32::GetClassInfoA(nullptr, "Button", &wc);
}

class DialogProcsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    if (!PlatformDialogsExist()) GTEST_SKIP() << "needs DialogBoxParamA and the Edit and Button classes";
    gSeen = Seen{};
    dialogs_.emplace(gDialogKit, DialogKitWith(Dispatch));
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    dialogs_.reset();
    ToolboxTest::TearDown();
  }
  std::optional<InterfaceOverride<DialogKit>> dialogs_;
  // Runs f once when the dialog loop first waits, then lets the wait end.
  static void Once(std::function<void()> f) {
    // The handler is called after Once has returned, so it holds its own copy of f and its own
    // step counter.
    host::headless::SetIdleHandler([f, step = 0]() mutable {
      if (step++ > 0) return false;
      f();
      return true;
    });
  }
  static win32::HWND Top() { return gDialogDepth >= 0 ? gDialogWindows[gDialogDepth] : nullptr; }
};

TEST_F(DialogProcsTest, ALevelRunsThroughItsStatesAndItsFilterSeesItsUpdates) {
  // The command is posted, not sent, so it is taken from the queue by the dialog's own loop and
  // passes the filter on its way.
  Once([] { win32::PostMessageA(Top(), win32::WM_COMMAND, ok, 0); });
  EXPECT_EQ(RunDialog(kOuter), ok);
  // One state comes from initialisation and two from the single command, before and after ending.
  // A second command would make the count differ.
  ASSERT_EQ(gSeen.states.size(), 3u);
  EXPECT_EQ(gSeen.states[0], kDialogInitialising);
  EXPECT_EQ(gSeen.states[1], kDialogDefaultProcessing);
  EXPECT_EQ(gSeen.states[2], kDialogEnding);
  EXPECT_TRUE(gSeen.windowRecorded);
  EXPECT_TRUE(gSeen.hookInstalled);
  EXPECT_GE(gSeen.updates, 1);
  EXPECT_FALSE(DialogHookInstalled());
}

TEST_F(DialogProcsTest, TheCloseBoxBecomesASyntheticClickAndEndsTheDialogAsCancel) {
  Once([] { win32::SendMessageA(Top(), win32::WM_SYSCOMMAND, win32::SC_CLOSE, 0); });
  EXPECT_EQ(RunDialog(kOuter), -2) << "the dialog procedure saw the close box";
  EXPECT_EQ(gSeen.closeClicks, 1);
}

TEST_F(DialogProcsTest, MinimisingADialogIsRefused) {
  Once([] {
    win32::SendMessageA(Top(), win32::WM_SYSCOMMAND, win32::SC_MINIMIZE, 0);
    // A minimised dialog is recorded as -100 updates, which makes the last check of this test
    // fail.
    gSeen.updates = win32::IsIconic(Top()) ? -100 : gSeen.updates;
    win32::PostMessageA(Top(), win32::WM_COMMAND, cancel, 0);
  });
  EXPECT_EQ(RunDialog(kOuter), cancel);
  EXPECT_GE(gSeen.updates, 0);
}

TEST_F(DialogProcsTest, WhenTheInnerDialogEndsTheFocusComesBackToAnItemOfTheOuter) {
  int step = 0;
  // Step 0 opens the inner dialog. By step 1 the inner one is on top and waiting, so Top() names
  // it and ok ends it. The outer dialog needs no step, as it ends itself after RunDialog(kInner)
  // returns.
  host::headless::SetIdleHandler([&]() {
    switch (step++) {
      case 0:
        win32::PostMessageA(Top(), kOpenInner, 0, 0);
        return true;
      case 1:
        win32::PostMessageA(Top(), win32::WM_COMMAND, ok, 0);  // the inner dialog
        return true;
      default:
        return false;
    }
  });
  RunDialog(kOuter);
  EXPECT_TRUE(gSeen.innerRan);
  EXPECT_TRUE(gSeen.focusInOuter);
  EXPECT_EQ(gDialogDepth, -1);
}

TEST_F(DialogProcsTest, AnAlertIsCentredOverTheFrame) {
  win32::RECT alert{};
  // The rectangle is taken while the alert is open; afterwards there is no window to measure.
  Once([&] {
    win32::GetWindowRect(Top(), &alert);
    win32::PostMessageA(Top(), win32::WM_COMMAND, ok, 0);
  });
  EXPECT_EQ(RunAlert(kAlert, nullptr, 1), ok);
  win32::RECT frame{};
  win32::GetWindowRect(gFrameWindow, &frame);
  // Centres are compared with a tolerance of 1, since halving an odd sum drops half a pixel.
  EXPECT_NEAR((alert.left + alert.right) / 2, (frame.left + frame.right) / 2, 1);
  EXPECT_NEAR((alert.top + alert.bottom) / 2, (frame.top + frame.bottom) / 2, 1);
}

}  // namespace
