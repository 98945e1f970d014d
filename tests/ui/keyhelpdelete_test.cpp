// Keyboard Help lists deleting the picked entities under "delete", the key that the
// keyboards the program was made for label so: Backspace here, and pressed, it deletes.
#include <gtest/gtest.h>

#include <string>

#include "shell/keyhelp.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/road_fixture.h"

namespace {

class KeyHelpDelete : public roadtest::RoadWindowTest {};

TEST_F(KeyHelpDelete, TheKeyNamedForDeletingDeletesThePickedObject) {
  const std::int32_t rectangle = DrawRectangle();
  ASSERT_GE(rectangle, 0);
  LoadKeyHelpTable();
  std::string named;
  for (std::int16_t i = 0; i <= gKeyHelpLast; ++i)
    if (gKeyHelpEntries[i].topicId == -2) named = KeyCommandKeyText(gKeyHelpEntries[i]);
  FreeKeyHelpTable();
  ASSERT_FALSE(named.empty()) << "the delete command is listed";
  EXPECT_EQ(named, "delete");
  ToolClick(EdgePoint(rectangle));
  Pump();
  host::headless::PressKey(win32::VK_BACK);
  Pump();
  EXPECT_TRUE(LiveObjects().empty()) << "Backspace deleted nothing";
}

}  // namespace
