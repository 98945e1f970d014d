// The Views dialog (2958), scripted: the list edits in place, the view changes on OK.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/user.h"
#include "tests/views/views_fixture.h"
#include "toolbox/dialogs.h"
#include "ui/dialogkit.h"
#include "views/namedviews.h"
#include "base/errors.h"
#include "shell/startup.h"

namespace viewstest {
namespace {

// OpenViewsDialog returns only when the dialog has ended, so a test gives its clicks to Run as
// steps, and the saved views and Centre() are read inside a step or after Run.
class ViewsDialog : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The dialog runs through the start-up's hooks, whichever test of the program comes first.
    InstallHooks();
    // Three views a, b, c centred at x = 0, 1000, 2000; the window shows none of them.
    const char* names[] = {"c", "a", "b"};
    const double centres[] = {2000, 0, 1000};
    // The saved order is c, a, b: row 0 is "c" at 2000, row 1 "a" at 0, row 2 "b" at 1000. The
    // tests' row numbers and the unsorted start rest on this.
    for (int i = 0; i < 3; ++i) {
      SetCentre(centres[i]);
      ASSERT_EQ(WriteNamedView(kSlot, List(), -1, names[i]), i);
    }
    // The mark is on "c" but the window looks at -5000, a centre no saved view has, so a change of
    // the view by the dialog shows in Centre().
    List()->currentItem = 0;
    SetCentre(-5000);
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    ViewsTest::TearDown();
  }
  static ViewListHeader* List() { return window().namedViews; }
  static void SetCentre(double x) {
    WindowRecord& w = window();
    // The rectangle is 800 x 600 like the window, so x = 1000 gives 600 to 1400. The matrices are
    // built again because they depend on it.
    const double r[4] = {x - 400, -300, x + 400, 300};
    std::memcpy(w.viewRect, r, sizeof r);
    BuildViewMatrices(&w);
  }
  static double Centre() { return (window().viewRect[0] + window().viewRect[2]) / 2; }
  static std::string Name(std::int16_t i) {
    return reinterpret_cast<const char*>(NamedViewAt(List(), i) + kNamedViewNameOffset);
  }
  static void Run(std::vector<std::function<void(DialogPtr)>> steps) {
    std::size_t next = 0;
    // Each idle call plays at most one step, and only while the Views dialog is the active window.
    // The last step has to end the dialog, since nothing is left to do so after it.
    host::headless::SetIdleHandler([&]() {
      DialogPtr d = win32::GetActiveWindow();
      if (next >= steps.size() || !d || GetWRefCon(d) != kViewsDialog) return false;
      // The index moves on before the step runs, so an idle call from within a step would get the
      // next one, not the same again.
      steps[next++](d);
      return true;
    });
    OpenViewsDialog();
    // The handler refers to locals of this function and must be gone before they are.
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next, steps.size());
  }
  // The global point of a row's cell in the list.
  static win32::POINT RowPoint(DialogPtr d, std::int32_t row, std::int32_t x) {
    Rect r{};
    GetDialogItemRect(d, 3, &r);
    // Rows are 12 apart and the 6 aims at the middle of one: row 0 gives r.top + 19, row 2 gives
    // r.top + 43.
    Point p{r.left + x, r.top - 11 + 24 + 12 * row + 6};
    GrafPtr saved = CurrentPort();
    // LocalToGlobal converts from the current port, so the dialog has to be it for the moment.
    SetPort(d);
    LocalToGlobal(&p);
    SetPort(saved);
    return win32::POINT{p.h + gGlobalOrigin.x, p.v + gGlobalOrigin.y};
  }
  // Posted, not sent: the step returns before the dialog handles the command, so its effect can be
  // seen in the next step at the earliest.
  static void Press(DialogPtr d, std::int16_t item) { win32::PostMessageA(d, win32::WM_COMMAND, item, 0); }
  static bool Enabled(DialogPtr d, int item) { return win32::IsWindowEnabled(win32::GetDlgItem(d, item)) != 0; }
  // A click on a row of the list: x 6 is the check column, 40 the name.
  static void ClickRow(DialogPtr d, std::int32_t row, std::int32_t x, bool twice = false) {
    const win32::POINT p = RowPoint(d, row, x);
    // The clock jump keeps this click from pairing with an earlier one as a double click; the
    // second click below follows without a jump so that it does pair.
    host::headless::AdvanceClock(2000);
    host::headless::Click(p.x, p.y);
    if (twice) host::headless::Click(p.x, p.y);
  }
};

// A view saved when the list's 16-bit count is at its limit is refused and told.
TEST_F(ViewsDialog, AViewBeyondTheListsLimitIsToldNotJustDropped) {
  SetAlertScript(true);
  RecordedAlerts().clear();
  const std::int16_t last = List()->lastIndex;
  // Faking the count spares saving 32768 views. It is put back at once, before other code walks
  // the list by it.
  List()->lastIndex = 32767;
  EXPECT_LT(WriteNamedView(kSlot, List(), -1, "d"), 0);
  List()->lastIndex = last;
  gInternalLimitFlag = 0;
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  bool limit = false;
  for (const std::string& t : RecordedAlerts()[0].texts) limit = limit || t.find("Internal Limit Exceeded") != std::string::npos;
  EXPECT_TRUE(limit) << RecordedAlerts()[0].texts[0];
  SetAlertScript(false);
}

TEST_F(ViewsDialog, TheCheckColumnMovesTheMarkAndOnlyOkChangesTheView) {
  struct Case {
    std::int16_t end;
    std::int16_t current;
    double centre;
  };
  // Row 1 is "a" at 0. Item 2 cancels, so mark 0 and centre -5000 return; item 1 is OK, so mark 1
  // stays and the view goes to 0.
  for (const Case c : {Case{2, 0, -5000}, Case{1, 1, 0}}) {
    List()->currentItem = 0;
    SetCentre(-5000);
    std::int16_t during = -2;
    double centreDuring = 0;
    Run({[](DialogPtr d) { ClickRow(d, 1, 6); },
         [&](DialogPtr d) {
           during = List()->currentItem;
           centreDuring = Centre();
           Press(d, c.end);
         }});
    EXPECT_EQ(during, 1) << "the mark moves at once";
    EXPECT_DOUBLE_EQ(centreDuring, -5000) << "the view waits for OK";
    EXPECT_EQ(List()->currentItem, c.current) << "ended with " << c.end;
    EXPECT_NEAR(Centre(), c.centre, 1e-6) << "ended with " << c.end;
  }
}

TEST_F(ViewsDialog, CommandsEditTheListAndCancelPutsItBack) {
  SetCentre(2000);  // the window shows "c", its marked view
  bool topBefore = true, topAfter = false;
  // Row 2 is "b": Top turns c, a, b into b, c, a, and Sort makes that a, b, c. The mark on "c"
  // goes from 0 to 1 to 2.
  Run({[](DialogPtr d) { ClickRow(d, 2, 40); },
       [&](DialogPtr d) {
         topBefore = Enabled(d, 5);
         Press(d, 5);  // Top: "b" first, the mark stays on "c"
       },
       [&](DialogPtr d) {
         topAfter = Enabled(d, 5);
         Press(d, 10);  // Sort
       },
       [](DialogPtr d) { Press(d, 1); }});
  EXPECT_TRUE(topBefore);
  EXPECT_FALSE(topAfter) << "the selection is on top now";
  ASSERT_EQ(List()->lastIndex, 2);
  EXPECT_EQ(Name(0) + Name(1) + Name(2), "abc");
  EXPECT_EQ(List()->currentItem, 2) << "the mark follows its view";
  EXPECT_NEAR(Centre(), 2000, 1e-6) << "still the marked view";

  // This run starts from the sorted list with the mark on 2, so Cancel must bring back that state
  // and not the one from SetUp.
  Run({[](DialogPtr d) { ClickRow(d, 2, 40); }, [](DialogPtr d) { Press(d, 7); }, [](DialogPtr d) { Press(d, 11); },
       [](DialogPtr d) { Press(d, 2); }});
  ASSERT_EQ(List()->lastIndex, 2) << "Delete and Clear undone by Cancel";
  EXPECT_EQ(Name(0) + Name(1) + Name(2), "abc");
  EXPECT_EQ(List()->currentItem, 2);
}

TEST_F(ViewsDialog, ADragInTheNameColumnMovesTheRowAndCancelPutsItBack) {
  std::string during;
  std::int16_t markDuring = -1;
  auto drag = [&](std::int16_t end) {
    during.clear();
    // Press, moves and release are separate steps, so the dialog can follow the mouse between
    // them.
    Run({[](DialogPtr d) {
           const win32::POINT p = RowPoint(d, 0, 40);
           host::headless::AdvanceClock(2000);
           host::headless::MoveMouse(p.x, p.y);
           host::headless::PressButton();
         },
         [](DialogPtr d) {
           const win32::POINT p = RowPoint(d, 0, 40);
           // Two pixels down is still inside row 0, so the drag begins before the mouse reaches
           // another row.
           host::headless::MoveMouse(p.x, p.y + 2);
         },
         [](DialogPtr d) {
           const win32::POINT p = RowPoint(d, 2, 40);
           host::headless::MoveMouse(p.x, p.y);
         },
         [](DialogPtr) { host::headless::ReleaseButton(); },
         [&, end](DialogPtr d) {
           during = Name(0) + Name(1) + Name(2);
           markDuring = List()->currentItem;
           Press(d, end);
         }});
  };
  drag(2);
  EXPECT_EQ(during, "abc") << "the dragged row went to the end";
  EXPECT_EQ(markDuring, 2) << "the mark follows its view";
  EXPECT_EQ(Name(0) + Name(1) + Name(2), "cab") << "Cancel puts the order back";
  EXPECT_EQ(List()->currentItem, 0);

  // Cancel has restored c, a, b, so the same drag gives a, b, c again, and this time OK keeps it.
  drag(1);
  EXPECT_EQ(Name(0) + Name(1) + Name(2), "abc");
  EXPECT_EQ(List()->currentItem, 2);
}

TEST_F(ViewsDialog, ADoubleClickEndsItAsOkWithThatView) {
  // No step presses a button, so Run comes back only because the double click itself ends the
  // dialog.
  Run({[](DialogPtr d) { ClickRow(d, 2, 40, true); }});
  EXPECT_EQ(List()->currentItem, 2);
  EXPECT_NEAR(Centre(), 1000, 1e-6);
}

}  // namespace
}  // namespace viewstest
