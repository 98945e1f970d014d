// The Ruler Options dialog (5300), scripted.
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/system.h"
#include "tests/ui/dialog_script.h"
#include "tests/views/views_fixture.h"
#include "toolbox/dialogs.h"
#include "tools/views/rulerdialog.h"
#include "views/rulers.h"

namespace viewstest {
namespace {

// Drives the modal ruler dialog from the idle handler, one scripted step for each idle call, and
// then checks the window record the dialog was meant to change or leave alone. Setup gives the
// window one checked ruler and valid increments, and turns on scripted alerts so that messages can
// be answered by steps too. Each step receives the topmost dialog window, so a step that follows a
// rejected entry acts on the alert and the next one on the ruler dialog again. The script has to
// close the dialog with its last step, since the run returns only when the dialog does.
class RulerDialog : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    SetAlertScript(true);
    RecordedAlerts().clear();
    WindowRecord& w = window();
    // Only the left ruler is checked, and mode 2 uses the stored module and divisions set below
    // instead of automatic increments.
    w.rulers.flags = kRulerLeft | kRulerShowText | (2u << kRulerModeShift);
    w.rulers.module[0] = w.rulers.module[1] = 1;
    w.rulers.divisions[0] = w.rulers.divisions[1] = 4;
    w.viewWords[kAxisFlagsWord] |= kShowRulers;
    gCurrentUnitFormat = w.unitFormat;
  }
  void TearDown() override {
    SetAlertScript(false);
    host::headless::SetIdleHandler(nullptr);
    ViewsTest::TearDown();
  }
  // Runs the dialog with the steps in order and returns its result: 1 in the tests that press item
  // 1, 0 in the one that presses item 2. The handler holds next and steps by reference, so it is
  // removed before they go out of scope.
  static std::int32_t Run(std::vector<std::function<void(win32::HWND)>> steps) {
    std::size_t next = 0;
    host::headless::SetIdleHandler([&]() {
      // False tells the caller that there is nothing to do, either because the script has ended or
      // because no dialog is open yet.
      if (next >= steps.size() || gDialogDepth < 0) return false;
      // next moves on before the step's body runs, so an idle call made from within a step would
      // get the following step, not the same one again.
      steps[next++](gDialogWindows[gDialogDepth]);
      return true;
    });
    const std::int32_t result = RunDialog(kRulerOptionsDialog);
    host::headless::SetIdleHandler(nullptr);
    return result;
  }
  // Posting lets the step return before the click is handled. Handling it may open an alert with
  // its own idle calls, which then take the next step.
  static void Press(win32::HWND d, std::int16_t item) { win32::PostMessageA(d, win32::WM_COMMAND, item, 0); }
  static bool Enabled(win32::HWND d, int item) { return win32::IsWindowEnabled(win32::GetDlgItem(d, item)) != 0; }
};

// Item 5 is the left ruler's box and item 6 the top one's. Left starts disabled as the only
// checked box; checking top enables it, which is read one step later, after the posted click was
// handled.
TEST_F(RulerDialog, TheOnlyCheckedRulerCannotBeUnchecked) {
  bool left = true, top = false, leftAfter = false;
  EXPECT_EQ(Run({[&](win32::HWND d) {
                   left = Enabled(d, 5);
                   top = Enabled(d, 6);
                   Press(d, 6);
                 },
                 [&](win32::HWND d) {
                   leftAfter = Enabled(d, 5);
                   Press(d, 2);
                 }}),
            0);
  EXPECT_FALSE(left);
  EXPECT_TRUE(top);
  EXPECT_TRUE(leftAfter) << "with two rulers checked either can go";
  EXPECT_EQ(window().rulers.flags & kRulerTop, 0u) << "Cancel keeps the settings";
}

TEST_F(RulerDialog, AModuleOfZeroGetsTheRangeMessage) {
  int depth = -1;
  char message[256] = {};
  std::int32_t result = Run({[](win32::HWND d) {
                               win32::SetDlgItemTextA(d, 36, "0");
                               Press(d, 1);
                             },
                             [&](win32::HWND alert) {
                               // The depth counts from 0, so 1 means the alert stands on top of
                               // the ruler dialog, which must still be open to take the corrected
                               // value.
                               depth = gDialogDepth;
                               win32::GetDlgItemTextA(alert, 2, message, sizeof message);
                               Press(alert, 1);
                             },
                             [](win32::HWND d) {
                               win32::SetDlgItemTextA(d, 36, "2");
                               Press(d, 1);
                             }});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(depth, 1) << "the range message over the dialog";
  EXPECT_NE(std::string(message).find("Module"), std::string::npos) << message;
  EXPECT_EQ(window().rulers.module[0], 2);
}

// The range message of a module typed too small, or larger than any length, quotes no
// bound a user could not type: a module is only bounded below.
TEST_F(RulerDialog, TheRangeMessageQuotesNoUnreachableBound) {
  struct Case {
    const char* typed;
    const char* says;
  };
  const Case cases[] = {{"0", "Module Must Be Greater Than 0"},
                        {"10000000000000000000000000000000000000000", "Module Must Be Less Than"}};
  std::vector<std::string> messages;
  std::vector<std::function<void(win32::HWND)>> steps;
  for (const Case& c : cases) {
    // Capturing c by reference is sound because cases outlives the run; the lambda is called long
    // after this loop has ended.
    steps.push_back([&c](win32::HWND d) {
      dialogtest::ClickItem(d, 36);
      dialogtest::TypeOverField(c.typed);
      // Leaving the field is enough to have the value checked, so this test covers the message
      // without pressing item 1.
      host::headless::PressKey(win32::VK_TAB);
    });
    steps.push_back([&](win32::HWND alert) {
      messages.push_back(dialogtest::ItemText(alert, 2));
      host::headless::PressKey(win32::VK_RETURN);
    });
  }
  // Both bad values have been refused by now. A valid module lets the dialog close, without which
  // the run would not return.
  steps.push_back([](win32::HWND d) {
    dialogtest::ClickItem(d, 36);
    dialogtest::TypeOverField("2");
    dialogtest::ClickItem(d, 1);
  });
  EXPECT_EQ(Run(steps), 1);
  ASSERT_EQ(messages.size(), 2u);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_NE(messages[i].find(cases[i].says), std::string::npos) << messages[i];
    EXPECT_EQ(messages[i].find("3402823"), std::string::npos) << messages[i];
    EXPECT_EQ(messages[i].find(" And "), std::string::npos) << messages[i];
  }
  EXPECT_EQ(window().rulers.module[0], 2);
}

TEST_F(RulerDialog, ThePlotScaleReadsAsAnArchitecturalScale) {
  WindowRecord& w = window();
  w.unitFormat->unitType = 0;
  w.unitFormat->lengthDisplay = 0;
  char text[256];
  // At a scale of 48 a quarter inch on paper stands for 0.25 * 48 = 12 inches, which is one foot.
  FormatPlotScale(kSlot, 48, text, sizeof text);
  EXPECT_STREQ(text, "1/4\" = 1'-0\"");
  w.unitFormat->unitType = 1;
  FormatPlotScale(kSlot, 50, text, sizeof text);
  EXPECT_STREQ(text, "1 : 50");
}

TEST_F(RulerDialog, AllWindowsReachesTheProjectsOtherWindow) {
  // The second record shares the project of the first and its window is opened before the dialog
  // runs, so the all-windows box, item 54, has another window to act on.
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  OpenWindow(3);
  Drain();
  bool allEnabled = false;
  EXPECT_EQ(Run({[&](win32::HWND d) {
                   allEnabled = Enabled(d, 54);
                   // Each click has its own step so that it is handled before the next: first all
                   // windows, then the bottom ruler, item 8, then item 1 to accept.
                   Press(d, 54);
                 },
                 [](win32::HWND d) { Press(d, 8); }, [](win32::HWND d) { Press(d, 1); }}),
            1);
  EXPECT_TRUE(allEnabled);
  EXPECT_TRUE(window(3).rulers.flags & kRulerBottom);
  EXPECT_TRUE(window(kSlot).rulers.flags & kRulerBottom);
}

}  // namespace
}  // namespace viewstest
