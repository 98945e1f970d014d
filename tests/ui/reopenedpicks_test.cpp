// A project saved with something picked opens again with nothing picked: the Objects
// palette shows no pick mark in the reopened project.
#include <gtest/gtest.h>

#include <string>

#include "model/groups.h"
#include "model/picklist.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "shell/menubar.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/road_fixture.h"

namespace {

// Drives the File menu as a user would and counts pick marks straight from a project's group
// nodes.
class ReopenedPicks : public roadtest::RoadWindowTest {
 protected:
  // Chooses a File menu item whose file dialog waits for the path, typed with Return.
  void FileCommand(std::int16_t item, std::int32_t fileDialog, const std::string& path) {
    dialogtest::Script script;
    script.ChooseFromMenuBar(kFileMenu, item);
    // The click goes to the name field first, so that the next step's typing and Return land
    // there.
    script.Add(fileDialog, [](win32::HWND d) { dialogtest::ClickItem(d, win32::edt1); });
    script.Add(fileDialog, [path](win32::HWND) {
      dialogtest::TypeOverField(win32::WindowsPath(path));
      host::headless::PressKey(win32::VK_RETURN);
    });
    // The menu choice is the script's own first step, so the action passed here is empty.
    RunScript(script, [] {});
  }
  static int MarkedNodes(std::int16_t slot) {
    const ProjectModel& p = gWindowRecords[slot].project;
    int marked = 0;
    // The bound is the last index, not a count: 0 visits one node, -1 none.
    for (std::int32_t i = 0; i <= *p.lastGroupNode; ++i)
      marked += p.groupNodes[i].kind != kNodeFree && (p.groupNodes[i].flags & kNodePicked);
    return marked;
  }
  apptest::TempFolder folder_;
};

TEST_F(ReopenedPicks, AProjectSavedWithAPickOpensWithNoPickMark) {
  const std::int32_t rectangle = DrawRectangle();
  ASSERT_GE(rectangle, 0);
  ToolClick(EdgePoint(rectangle));
  Pump();
  // One pick in both the list and the node flags before saving; without it the final checks would
  // prove nothing.
  ASSERT_EQ(W().pickList->last, 0) << "the rectangle is picked";
  ASSERT_EQ(MarkedNodes(slot_), 1);
  const std::string path = folder_.path() + "/Picked.kvq";
  FileCommand(8, kSaveDialogId, path);  // Save As...
  dialogtest::Script close;
  close.ChooseFromMenuBar(kFileMenu, 6);
  RunScript(close, [] {});
  FileCommand(4, kOpenDialogId, path);  // Open...
  // Asserted first because the slot indexes the window records next.
  ASSERT_GE(gCurrentWindow, kFirstDocumentSlot);
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  // rfind from position 0 tests only the start, so text after the name is allowed.
  ASSERT_EQ(apptest::WindowTitle(w.window).rfind("Picked.kvq", 0), 0u) << apptest::WindowTitle(w.window);
  // An empty project would also show no picks, so the object must have come back.
  EXPECT_GE(*w.project.lastObject, 0) << "the rectangle is there";
  EXPECT_EQ(w.pickList->last, -1) << "nothing is picked";
  EXPECT_EQ(MarkedNodes(gCurrentWindow), 0) << "and no node carries a pick mark";
}

}  // namespace
