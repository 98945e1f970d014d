// What a tool tells the user on the modeling road: its title in the Prompts palette, the
// Edit menu's names of the steps Undo and Redo take, the echo of what was typed, and why
// nothing changed when a tool refuses.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/objects.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

class ToolFeedback : public SessionTest {};

// An icon double-clicked for its options, left as they were, and a tool chosen while
// another waits for a point: the new tool's title and first prompt stand once at the end.
TEST_F(ToolFeedback, ATitleShowsOnceWhenAToolIsChosenTwiceOrMidInput) {
  const std::int16_t query = EntryOf(345, false);
  ASSERT_GE(query, 0);
  const win32::POINT cell = EntryCentre(query);
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(cell.x, cell.y);
        host::headless::Click(cell.x, cell.y);
      },
      {{5215, cancel}});
  EXPECT_EQ(PromptLine(1), "Query");
  EXPECT_NE(PromptLine(3), "Query") << Transcript();

  // The rectangle takes its first corner; the Query icon is clicked while it waits for the second.
  ASSERT_TRUE(ChooseTool(230));
  MoveIntoWindow();
  RunStepsWhileToolWaits({[&] {
                           host::headless::AdvanceClock(2000);
                           host::headless::Click(cell.x, cell.y);
                         }},
                         [] {
                           TypeLine("0,0,0");
                           Pump();
                         });
  Pump();
  EXPECT_EQ(gActiveToolId, 345);
  EXPECT_EQ(PromptLine(1), "Query");
  EXPECT_NE(PromptLine(3), "Query") << Transcript();
  EXPECT_NE(PromptLine(2).find("Second Corner"), std::string::npos) << Transcript();
}

// The Revolution and Sweep tools' titles follow the type chosen in their options dialogs,
// opened by a double click on the icon.
TEST_F(ToolFeedback, TheRevolutionAndSweepTitlesNameTheTypeChosen) {
  struct Case {
    std::int16_t popout;  // the tool's place in the Derivative Objects pop-out
    std::int16_t tool;
    std::int32_t dialog;
    int firstRadio;
    std::vector<const char*> titles;  // by type
  };
  const Case cases[] = {
      {2, 212, 5004, 4,
       {"Lathed Object", "Solid/Surface Helix", "Wire Helix About Axis", "Wire Helix Along Path", "Screw/Bolt",
        "Spiral Stair"}},
      {3, 214, 5005, 10, {"Sweep", "Two Source Sweep", "Two Path Sweep", "Boundary Sweep"}},
  };
  const win32::POINT cell = EntryCentre(EntryOf(10, true));
  for (const Case& c : cases) {
    ChooseFromPopout(10, c.popout);
    ASSERT_EQ(gActiveToolId, c.tool);
    for (std::size_t type = 0; type < c.titles.size(); ++type) {
      SCOPED_TRACE(c.titles[type]);
      RunDialogs(
          [&] {
            host::headless::AdvanceClock(2000);
            host::headless::Click(cell.x, cell.y);
            host::headless::Click(cell.x, cell.y);
          },
          {{c.dialog, c.firstRadio + static_cast<int>(type)}, {c.dialog, ok}});
      EXPECT_EQ(gActiveToolId, c.tool);
      EXPECT_EQ(PromptLine(1), c.titles[type]);
    }
  }
}

}  // namespace
}  // namespace apptest
