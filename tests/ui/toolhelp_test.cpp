// Every tool the palettes offer has its help topic: Tool Help names it and says what it does.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "model/activetool.h"
#include "shell/help.h"
#include "shell/tooltitles.h"
#include "tests/app/shell_fixture.h"
#include "ui/toolpalettes.h"

namespace {

// Flattens two palettes into tool ids, looks up a help topic for each, and gathers the failures
// into one string, so a single run lists them all.
class ToolHelp : public apptest::ShellWindowTest {};

// The tools of a tool set, its groups' tools with them.
std::set<std::int16_t> ToolsOf(std::int16_t set) {
  std::set<std::int16_t> tools;
  const ToolPalette* p = PaletteAt(set);
  for (std::int16_t i = 0; p && i < p->entryCount; ++i) {
    const ToolEntry& e = p->entries[i];
    // In a group entry toolId is a palette index, not a tool, so it is followed one level down and
    // never inserted itself.
    if (e.state != kGroupEntry) {
      tools.insert(e.toolId);
      continue;
    }
    const ToolPalette* g = PaletteAt(e.toolId);
    for (std::int16_t j = 0; g && j < g->entryCount; ++j) tools.insert(g->entries[j].toolId);
  }
  return tools;
}

TEST_F(ToolHelp, EveryToolOfThePalettesHasATopicWithItsNameAndWhatItDoes) {
  ASSERT_EQ(PrepareHelp(), 0);
  std::ostringstream missing;
  int count = 0;
  for (std::int16_t set : {kModelingToolSet, gWindowStripPaletteIndex}) {
    for (std::int16_t tool : ToolsOf(set)) {
      ++count;
      const std::int16_t topic = FindHelpTopic(tool);
      const std::int16_t saved = gActiveToolId;
      // ActiveToolName takes no argument, so the tool is made active just for the call and the
      // saved id put back.
      gActiveToolId = tool;
      const std::string name = set == kModelingToolSet ? ActiveToolName() : std::string();
      gActiveToolId = saved;
      // The order matters: a negative topic must stop the test before it indexes gHelpTopics.
      if (topic < 0 || !gHelpTopics[topic].title[0] || !*HelpTopicText(topic))
        missing << "  " << tool << " " << name << "\n";
    }
  }
  EXPECT_EQ(missing.str(), "") << "tools without a topic";
  // Null or empty palettes would leave missing empty too; this keeps the test from passing without
  // checking anything.
  EXPECT_GT(count, 100);
}

}  // namespace
