// Edit > Reset Undo/Redo asks first, in an alert of its own: Cancel keeps what can be undone,
// Reset takes it away.
#include <gtest/gtest.h>

#include "shell/menubar.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/road_fixture.h"

namespace {

constexpr std::int32_t kResetAlert = 152;
constexpr std::int16_t kUndoItem = 1, kResetItem = 5;

class ResetUndo : public roadtest::RoadWindowTest {
 protected:
  void TearDown() override {
    SetAlertScript(true);
    RoadWindowTest::TearDown();
  }
  static bool UndoOffered() { return IsMenuItemEnabled(GetMenuHandle(kEditMenuId), kUndoItem); }
  // Edit > Reset Undo/Redo from the menu bar, the alert answered with a click on `answer`.
  void ChooseReset(int answer, bool* asked) {
    dialogtest::Script script;
    script.ChooseFromMenuBar(kEditMenuId, kResetItem);
    script.Add(kResetAlert, [answer, asked](win32::HWND d) {
      *asked = dialogtest::ItemText(d, 3).find("Undone Or Redone") != std::string::npos;
      dialogtest::ClickItem(d, answer);
    });
    RunScript(script, [] {});
  }
};

TEST_F(ResetUndo, CancelKeepsWhatCanBeUndoneResetTakesItAway) {
  const std::int32_t rectangle = DrawRectangle();
  ASSERT_GE(rectangle, 0);
  ASSERT_TRUE(UndoOffered());
  // The alert is shown as the user sees it, not answered by the tests' alert script.
  SetAlertScript(false);
  bool asked = false;
  ChooseReset(cancel, &asked);
  EXPECT_TRUE(asked) << "the alert says what Reset does";
  EXPECT_TRUE(UndoOffered()) << "Cancel keeps the history";

  asked = false;
  ChooseReset(ok, &asked);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(UndoOffered()) << "Reset takes the history away";
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 2)) << "and Redo";
  EXPECT_EQ(LiveObjects(), std::vector<std::int32_t>{rectangle});
}

}  // namespace
