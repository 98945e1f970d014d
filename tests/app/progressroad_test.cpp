// The progress window that every Hidden Line and Surface Render drawing opens, with its
// Stop button, is closed again after the drawing: drawing after drawing, nothing it
// made stays behind.
#include "platform/win32/memory.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

class ProgressRoad : public SessionTest {};

TEST_F(ProgressRoad, ClosedProgressWindowsLeaveNoBlockBehind) {
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  for (const char mode : {'H', 'R'}) {  // Display > Hidden Line, Surface Render
    // Drawn afresh each time: the first drawings make what is kept between them.
    for (int k = 0; k < 2; ++k) CtrlKey(mode);
    const win32::SIZE_T before = win32::GlobalBlockCountForTesting();
    for (int k = 0; k < 10; ++k) CtrlKey(mode);
    EXPECT_EQ(win32::GlobalBlockCountForTesting(), before) << "mode key " << mode;
  }
}

// A drawing whose progress window would lie over the composed picture closes it at once:
// that is no long job, however long ago the last one began, and it gives no beep.
TEST_F(ProgressRoad, AProgressWindowClosedAtOnceGivesNoBeep) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  CtrlKey('H');
  CtrlKey('H');
  host::headless::AdvanceClock(10 * 60 * 1000);
  const int beeps = host::headless::BeepCount();
  CtrlKey('H');
  EXPECT_EQ(host::headless::BeepCount(), beeps);
}

}  // namespace
}  // namespace apptest
