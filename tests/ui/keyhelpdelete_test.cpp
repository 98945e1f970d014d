// Keyboard Help names the key that deletes as the keyboard labels it: pressed, that key
// deletes the picked object.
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
  // The key a user looks for under that name on the keyboard.
  const struct {
    const char* name;
    win32::UINT vk;
  } keys[] = {{"backspace", win32::VK_BACK}, {"delete", win32::VK_DELETE}, {"del", win32::VK_DELETE}};
  win32::UINT vk = 0;
  for (const auto& k : keys)
    if (named == k.name) vk = k.vk;
  ASSERT_NE(vk, 0u) << "no key is labelled \"" << named << "\"";
  ToolClick(EdgePoint(rectangle));
  Pump();
  host::headless::PressKey(vk);
  Pump();
  EXPECT_TRUE(LiveObjects().empty()) << "\"" << named << "\" deleted nothing";
}

}  // namespace
