// Undo and Redo over the steps a user takes with the tools: a group made, taken back and
// made again; a tool chosen before an Undo and used after it. Afterwards every Redo still
// brings back what it took, no journal alert comes, and the Edit menu names the steps
// Undo and Redo take next.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/streams.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/activetool.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "tests/app/session_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"

namespace apptest {
namespace {

std::string Trimmed(std::string s) {
  const std::size_t tab = s.find('\t');
  if (tab != std::string::npos) s.resize(tab);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class UndoRoads : public SessionTest {
 protected:
  static std::string UndoText() { return Trimmed(EditItem(1)); }
  static std::string RedoText() { return Trimmed(EditItem(2)); }

  // The groups below the root, with their names.
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    const ProjectModel& p = W().project;
    for (std::int32_t i = 1; i <= *p.lastGroupNode; ++i) {
      const GroupNode& n = p.groupNodes[i];
      if (n.kind != kNodeGroup && n.kind != kNodeGroup2) continue;
      char name[64] = {};
      GetGroupName(slot_, i, kTagName, name);
      names.push_back(name);
    }
    return names;
  }

  // Edit > Select All, then the Group tool clicked where nothing lies.
  void GroupEverything() {
    CtrlKey('A');
    ASSERT_TRUE(ChooseTool(kGroupToolId));
    Run({At({-60, -60, 0})});
  }

  void Box(const std::string& from, const std::string& to) { TypeInput({from, to, "10"}); }
};

// Group, Undo, Group again: the new group takes a name of its own, and later steps undo
// and redo with no journal alert, the boxes and the group coming back each time.
TEST_F(UndoRoads, AGroupMadeAgainAfterItsUndoLeavesRedoWorking) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  Box("0,0,0", "20,20,0");
  Box("40,0,0", "60,20,0");
  GroupEverything();
  ASSERT_EQ(GroupNames().size(), 1u);
  ASSERT_EQ(UndoText(), "Undo Group");
  CtrlKey('Z');
  ASSERT_TRUE(GroupNames().empty());

  GroupEverything();
  const std::vector<std::string> names = GroupNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind(std::string(gDefaultGroupName) + " ", 0), 0u) << "named \"" << names[0] << "\"";
  EXPECT_EQ(UndoText(), "Undo Group");

  // A third box, taken back and brought back.
  ChooseFromPopout(7, 0);
  Box("0,40,0", "20,60,0");
  ASSERT_EQ(LiveObjects().size(), 3u);
  CtrlKey('Z');
  ASSERT_EQ(LiveObjects().size(), 2u);
  EXPECT_EQ(RedoText(), "Redo Extruded Object");
  CtrlKey('B');
  EXPECT_TRUE(Errors().empty()) << "an alert: " << Errors().front();
  EXPECT_EQ(LiveObjects().size(), 3u) << "the box redone";
  EXPECT_EQ(UndoText(), "Undo Extruded Object");

  // Back over the box and the group, and forward again.
  CtrlKey('Z');
  CtrlKey('Z');
  EXPECT_TRUE(GroupNames().empty());
  EXPECT_EQ(RedoText(), "Redo Group");
  CtrlKey('B');
  CtrlKey('B');
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(GroupNames(), names) << "the group redone with its name";
  EXPECT_EQ(LiveObjects().size(), 3u);
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  EXPECT_EQ(RedoText(), "Redo");
}

// A tool chosen before an Undo records its next step after the step the Undo left on
// top: the Edit menu names that one once the new step is taken back.
TEST_F(UndoRoads, AToolChosenBeforeAnUndoNamesTheStepBelowItsOwn) {
  ChooseFromPopout(6, 0);  // Surface objects
  ChooseFromPopout(7, 9);  // the circle by centre and radius
  TypeInput({"100,0,0", "8"});
  ASSERT_EQ(UndoText(), "Undo Surface Object");
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  Box("0,0,0", "20,20,0");
  ASSERT_EQ(UndoText(), "Undo Extruded Object");

  ChooseFromPopout(7, 9);  // the circle, chosen before the Undo
  CtrlKey('Z');
  EXPECT_EQ(UndoText(), "Undo Surface Object");
  EXPECT_EQ(RedoText(), "Redo Extruded Object");
  TypeInput({"40,40,0", "5", "10"});
  ASSERT_EQ(LiveObjects().size(), 2u);
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  EXPECT_EQ(RedoText(), "Redo");
  CtrlKey('Z');
  EXPECT_EQ(UndoText(), "Undo Surface Object") << "the circle is the step below";
  EXPECT_EQ(RedoText(), "Redo Extruded Object");
  CtrlKey('B');
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  EXPECT_EQ(RedoText(), "Redo");

  // The same after a Redo: the tool chosen before it, used after it.
  CtrlKey('Z');
  ChooseFromPopout(7, 0);  // the rectangle
  CtrlKey('B');
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  Box("0,40,0", "20,60,0");
  CtrlKey('Z');
  EXPECT_EQ(UndoText(), "Undo Extruded Object") << "the cylinder is the step below";
  CtrlKey('Z');
  EXPECT_EQ(UndoText(), "Undo Surface Object");
  EXPECT_EQ(LiveObjects().size(), 1u);
  EXPECT_TRUE(Errors().empty());
}

// An object picked, another tool chosen, then Undo: the selection goes back with the step
// it joins, which keeps that step's name, and the Edit menu names the steps as they are.
TEST_F(UndoRoads, AnUndoWithAPickAndAnotherToolChosenNamesItsSteps) {
  ChooseFromPopout(6, 0);  // Surface objects
  ChooseFromPopout(7, 9);  // the circle by centre and radius
  TypeInput({"100,0,0", "8"});
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  Box("0,0,0", "20,20,0");
  ASSERT_TRUE(ChooseTool(kPickToolId));
  Run({At({0, 10, 0})});
  ASSERT_GE(W().pickList->last, 0) << "the box picked";
  ChooseFromPopout(10, 2);  // Revolution, chosen and not used
  CtrlKey('Z');
  EXPECT_EQ(LiveObjects().size(), 1u);
  EXPECT_EQ(UndoText(), "Undo Surface Object");
  EXPECT_EQ(RedoText(), "Redo Extruded Object");
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 2u);
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  EXPECT_EQ(RedoText(), "Redo");
  CtrlKey('Z');
  CtrlKey('Z');
  EXPECT_TRUE(LiveObjects().empty());
  EXPECT_EQ(RedoText(), "Redo Surface Object");
  EXPECT_TRUE(Errors().empty());
}

// A shape left with Escape at its height prompt records nothing: Redo names no step for it,
// then or after an Undo and a Redo.
TEST_F(UndoRoads, AShapeLeftAtItsHeightPromptLeavesNoNameToRedo) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 9);  // the circle
  TypeInput({"0,0,0", "8", "10"});
  ASSERT_EQ(UndoText(), "Undo Extruded Object");
  ASSERT_TRUE(ChooseTool(202));  // Converged objects
  ChooseFromPopout(7, 9);
  MoveIntoWindow();
  RunStepsWhileToolWaits({[] { TypeLine("8"); }, [] { host::headless::PressKey(win32::VK_ESCAPE); }},
                         [] {
                           TypeLine("40,0,0");
                           Pump();
                         });
  Pump();
  ASSERT_EQ(LiveObjects().size(), 1u) << "the converged circle left";
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  EXPECT_EQ(RedoText(), "Redo");
  CtrlKey('Z');
  EXPECT_EQ(RedoText(), "Redo Extruded Object");
  CtrlKey('B');
  EXPECT_EQ(UndoText(), "Undo Extruded Object");
  EXPECT_EQ(RedoText(), "Redo") << "nothing left to redo";
}

// Ctrl+Z while a circle waits at its height prompt leaves the circle, as Escape does: the
// steps of the cylinder and the ring made before stay whole, and each Undo and Redo then
// takes one of them.
TEST_F(UndoRoads, UndoAtAHeightPromptLeavesTheShapeAndTheStepsBefore) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 9);  // the circle
  TypeInput({"0,0,0", "8", "10"});
  ASSERT_TRUE(ChooseTool(206));  // 3D enclosures: a ring
  ChooseFromPopout(7, 9);
  TypeInput({"30,0,0", "8", "10"});
  ASSERT_EQ(LiveObjects().size(), 2u);
  ASSERT_EQ(UndoText(), "Undo 3D Enclosure");
  ASSERT_TRUE(ChooseTool(201));  // extruded again
  ChooseFromPopout(7, 9);
  MoveIntoWindow();
  RunStepsWhileToolWaits({[] { TypeLine("8"); }, [] { CtrlKey('Z'); }},
                         [] {
                           TypeLine("60,0,0");
                           Pump();
                         });
  Pump();
  EXPECT_EQ(LiveObjects().size(), 2u) << "the circle left, the cylinder and the ring kept";
  EXPECT_EQ(UndoText(), "Undo 3D Enclosure");
  EXPECT_EQ(RedoText(), "Redo");
  for (const std::size_t left : {1u, 0u}) {
    CtrlKey('Z');
    EXPECT_EQ(LiveObjects().size(), left) << "one object a step";
  }
  EXPECT_EQ(RedoText(), "Redo Extruded Object");
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 1u);
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 2u);
  EXPECT_EQ(UndoText(), "Undo 3D Enclosure");
  EXPECT_TRUE(Errors().empty());
}

// Ctrl+Z while a rectangle waits for its second corner takes back the shape before it;
// the rectangle then left with Escape leaves that shape to be redone.
TEST_F(UndoRoads, AShapeUndoneWhileAToolWaitsCanBeRedoneAfterTheToolIsLeft) {
  ChooseFromPopout(6, 0);  // Surface objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  MoveIntoWindow();
  RunStepsWhileToolWaits({[] { CtrlKey('Z'); }, [] { host::headless::PressKey(win32::VK_ESCAPE); }},
                         [] {
                           TypeLine("36,0,0");
                           Pump();
                         });
  Pump();
  EXPECT_EQ(LiveObjects().size(), 0u) << "undone";
  EXPECT_EQ(RedoText(), "Redo Surface Object");
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 1u) << "redone";
  EXPECT_EQ(UndoText(), "Undo Surface Object");
  EXPECT_TRUE(Errors().empty());
  // A shape finished after such an Undo is a new step: nothing is left to redo.
  CtrlKey('Z');
  RunStepsWhileToolWaits({[] { TypeLine("44,8,0"); }}, [] {
    TypeLine("36,0,0");
    Pump();
  });
  Pump();
  EXPECT_EQ(LiveObjects().size(), 1u) << "the new rectangle";
  EXPECT_EQ(RedoText(), "Redo");
}

// A redo step damaged in the redo file: Redo tells so and starts the redo journal again
// (the steps below it were recorded on top of it and cannot be redone without it), and
// leaves the model, the undo journal and the Edit menu as they were.
TEST_F(UndoRoads, ADamagedRedoStepLeavesTheModelAndTheUndoStepsAsTheyWere) {
  ChooseFromPopout(6, 0);  // Surface objects
  ChooseFromPopout(7, 9);  // the circle by centre and radius
  TypeInput({"100,0,0", "8"});
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  Box("0,0,0", "20,20,0");
  ASSERT_TRUE(ChooseTool(206));  // 3D enclosures: a ring
  ChooseFromPopout(7, 9);
  TypeInput({"30,0,0", "8", "10"});
  ASSERT_EQ(LiveObjects().size(), 3u);
  CtrlKey('Z');
  CtrlKey('Z');
  ASSERT_EQ(LiveObjects().size(), 1u);
  ASSERT_EQ(UndoText(), "Undo Surface Object");
  ASSERT_EQ(RedoText(), "Redo Extruded Object");

  // The box's step, the newest in the redo file, cut short after its header.
  std::FILE* redo = gRedoJournalFile.stream;
  ASSERT_NE(redo, nullptr);
  ASSERT_EQ(std::fflush(redo), 0);
  ASSERT_EQ(ftruncate(fileno(redo), gRedoLastStep + 20), 0);

  const auto redoAlerts = [] {
    int n = 0;
    for (const AlertCall& a : RecordedAlerts())
      for (const std::string& t : a.texts) n += t.find("redo scrap file.  Redo command reset.") != std::string::npos;
    return n;
  };
  RecordedAlerts().clear();
  CtrlKey('B');
  EXPECT_EQ(redoAlerts(), 1) << "the file-error alert";
  EXPECT_EQ(LiveObjects().size(), 1u) << "nothing redone";
  EXPECT_EQ(UndoText(), "Undo Surface Object") << "the step Undo takes is the circle's";
  EXPECT_EQ(RedoText(), "Redo");
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedo));

  CtrlKey('Z');
  EXPECT_TRUE(LiveObjects().empty()) << "the circle taken back";
  EXPECT_EQ(UndoText(), "Undo");
  EXPECT_EQ(RedoText(), "Redo Surface Object");
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 1u) << "and brought back";
  EXPECT_EQ(UndoText(), "Undo Surface Object");
  EXPECT_EQ(redoAlerts(), 1);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace apptest
