// The roads swept with their allocations refused one by one: one row each. A row says
// the scene (made once), what is ready before each run (picks, the tool chosen), the
// road a user takes (posted clicks and keys), how to go back after a run when undoing
// does not, what else a failed road must keep, and the partial result its Part states.
#include <string>
#include <vector>

#include "model/picklist.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "tests/outofmemory/sweep_fixture.h"

namespace sweep {
namespace {

// Two boxes side by side, typed as a user types them, in a plan view.
void TwoBoxes(Sweep& s) {
  apptest::ShowPlanView(s.Window(), -20, 80, 40);
  apptest::ShellTest::Pump();
  s.Popout(6, 1);  // extruded objects
  s.Popout(7, 0);  // the rectangle
  s.Give({Sweep::Typed("0,0,0"), Sweep::Typed("20,20,0"), Sweep::Typed("10")});
  s.Give({Sweep::Typed("10,10,0"), Sweep::Typed("30,30,0"), Sweep::Typed("10")});
}

// Every step undone and the redo journal emptied: the project as the window opened.
void UndoAll(Sweep& s) {
  WindowRecord& w = s.Window();
  while (*w.journalNewest >= 0 && UndoLastStep(s.slot(), w.journal, w.journalEnd, w.journalNewest, 1)) {
  }
  ClearRedoJournal();
  RefreshUndoMenuText(s.slot());
  ClearPickList(s.slot(), w.pickList, 1);
}

const Road kRoads[] = {
    {.name = "Edit > Undo of a box",
     .ready = TwoBoxes,
     .road = [](Sweep& s) { s.Ctrl('Z'); },
     .back = UndoAll},
    {.name = "Extrude a typed rectangle",
     .ready = [](Sweep& s) {
       s.Popout(6, 1);
       s.Popout(7, 0);
     },
     .road = [](Sweep& s) { s.Give({Sweep::Typed("0,0,0"), Sweep::Typed("20,20,0"), Sweep::Typed("10")}); }},
    {.name = "Union of two boxes",
     .scene = TwoBoxes,
     .ready = [](Sweep& s) { s.Popout(11, 0); },
     .road = [](Sweep& s) { s.Give({Sweep::At({0, 10, 10}), Sweep::At({30, 20, 10})}); }},
};

class Roads : public Sweep, public ::testing::WithParamInterface<Road> {};

TEST_P(Roads, EachAllocationRefusedInTurn) {
  const Tally t = SweepRoad(GetParam());
  EXPECT_GT(t.seen, 0);
  EXPECT_EQ(t.faults, 0);
}

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sweep, Roads, ::testing::ValuesIn(kRoads), RoadName);

}  // namespace
}  // namespace sweep
