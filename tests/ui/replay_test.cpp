// Edit > Replay in the started program: the model is taken back to its start and built again
// step by step before the user's eyes; Esc stops it and a held mouse button pauses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "base/drawstate.h"
#include "base/streams.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"
#include "shell/menubar.h"
#include "tests/ui/road_fixture.h"

namespace {

// How many objects each window drawn while a replay ran showed, by the after-draw hook.
std::vector<int>& DrawnDuringReplay() {
  static std::vector<int> shown;
  return shown;
}
void RecordDraw(std::int16_t slot, std::int16_t) {
  if (!gReplayRunning) return;
  const ProjectModel& p = gWindowRecords[slot].project;
  int live = 0;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) live += ObjectSlotInUse(&p.objects[i]) ? 1 : 0;
  DrawnDuringReplay().push_back(live);
}

class Replay : public roadtest::RoadWindowTest {
 protected:
  void SetUp() override {
    RoadWindowTest::SetUp();
    first_ = DrawRectangle();
    second_ = DrawRectangle();
    ASSERT_GE(first_, 0);
    ASSERT_GT(second_, first_);
    DrawnDuringReplay().clear();
    savedDrawHook_ = SetAfterDrawHook(RecordDraw);
  }
  void TearDown() override {
    SetAfterDrawHook(savedDrawHook_);
    RoadWindowTest::TearDown();
  }
  bool Present(std::int32_t object) const { return ObjectSlotInUse(&W().project.objects[object]); }
  static bool RedoEnabled() { return IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedo); }

  std::int32_t first_ = -1, second_ = -1;
  AfterDrawHook savedDrawHook_ = nullptr;
};

TEST_F(Replay, TheUndoneModelIsShownBeforeTheStepsAreRedone) {
  ASSERT_TRUE(apptest::QueueMenuChoice("Edit", {4}));
  Pump();
  EXPECT_TRUE(Present(first_));
  EXPECT_TRUE(Present(second_));
  EXPECT_FALSE(RedoEnabled());
  // The window is drawn with everything undone before the steps are redone.
  ASSERT_FALSE(DrawnDuringReplay().empty()) << "nothing was drawn while the replay ran";
  EXPECT_EQ(DrawnDuringReplay().front(), 0);
}

TEST_F(Replay, EscStopsItWithTheRestLeftToRedo) {
  ASSERT_TRUE(apptest::QueueMenuChoice("Edit", {4}));
  host::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  EXPECT_FALSE(Present(first_));
  EXPECT_FALSE(Present(second_));
  EXPECT_TRUE(RedoEnabled());
  DoMenuCommand(kEditMenu, 3);  // Redo All
  Pump();
  EXPECT_TRUE(Present(first_));
  EXPECT_TRUE(Present(second_));
}

TEST_F(Replay, AHeldButtonPausesItAndTheClickDrawsNothing) {
  // The rectangle tool is chosen and the button held in the window: the click must not
  // become the first corner of a rectangle once the replay is over.
  SelectTool(230);
  gActiveToolId = 230;
  const std::int32_t lastBefore = *W().project.lastObject;
  const Rect& r = W().drawingRect;
  const win32::POINT at = apptest::ScreenPoint(W().window, Point{r.left + 40, r.top + 40});
  host::headless::MoveMouse(at.x, at.y);
  host::headless::PressButton();
  int waits = 0;
  host::headless::SetIdleHandler([&] {
    if (!gReplayRunning) return false;
    if (++waits == 3) host::headless::ReleaseButton();
    return true;
  });
  DoMenuCommand(kEditMenu, 4);
  host::headless::SetIdleHandler(nullptr);
  Pump();
  EXPECT_GE(waits, 3);
  EXPECT_TRUE(Present(first_));
  EXPECT_TRUE(Present(second_));
  EXPECT_EQ(*W().project.lastObject, lastBefore);
  EXPECT_FALSE(gToolInputActive);
  SelectTool(190);
  gActiveToolId = 190;
}

// A journal that cannot be read back: the failed undo restarts it and says so, and the
// replay leaves the restarted journal as it is. Undo then has nothing to take back.
TEST_F(Replay, AJournalThatFailsToUndoIsLeftRestarted) {
  FileStreamRecord* journal = W().journal;
  ASSERT_NE(journal, nullptr);
  ASSERT_NE(journal->stream, nullptr);
  std::fflush(journal->stream);
  char folder[512] = {};
  ASSERT_EQ(GetWorkingDirPath(folder, journal->folder), noErr);
  // The file ends where its newest step begins: that step's header cannot be read.
  ASSERT_EQ(truncate(win32::HostPath(std::string(folder) + journal->path).c_str(), *W().journalNewest), 0);
  RecordedAlerts().clear();
  ASSERT_TRUE(apptest::QueueMenuChoice("Edit", {4}));
  Pump();
  EXPECT_EQ(RecordedAlerts().size(), 1u) << "the journal's failure is said";
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditUndo));
  RecordedAlerts().clear();
  DoMenuCommand(kEditMenu, kEditUndo);
  Pump();
  EXPECT_TRUE(Present(first_));
  EXPECT_TRUE(Present(second_));
  EXPECT_TRUE(RecordedAlerts().empty()) << "nothing was read as a step";
}

}  // namespace
