// The standard file folder chooser on its own layout.
#include <cstring>
#include <string>

#include "platform/win32/files.h"

#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/stdfile.h"

namespace {

using toolboxtest::ToolboxTest;

// The folder chooser is opened through SFPGetFile and confirmed with Return from the idle handler,
// and the reply is then checked against the current directory. What is true only while the chooser
// is open is noted in the handler, since the dialog stack is empty again afterwards.
class FolderChooserTest : public ToolboxTest {
 protected:
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    ToolboxTest::TearDown();
  }
};

TEST_F(FolderChooserTest, ConfirmingGivesTheFoldersNumberAndNoName) {
  bool stacked = false;
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    if (step++ > 0) return false;
    // Recorded before Return is pressed, while the chooser still occupies level 0.
    stacked = gDialogDepth == 0 && gDialogLevels[0].dialogId == kFolderDialogId && gDialogWindows[0] != nullptr;
    host::headless::PressKey(win32::VK_RETURN);
    return true;
  });
  SFReply reply;
  // The reply is filled with a non-zero pattern, so that the empty name proves the call wrote it.
  std::memset(&reply, 0x5A, sizeof reply);
  const unsigned char prompt[] = "\x0c" "Choose a Dir";
  SFPGetFile(Point{0, 0}, prompt, nullptr, -1, nullptr, nullptr, &reply, kFolderChooserId, nullptr);
  EXPECT_TRUE(stacked);
  EXPECT_EQ(reply.good, 1);
  EXPECT_EQ(reply.fName[0], 0);
  EXPECT_EQ(reply.fType, 0x54455854u);
  char path[261] = {};
  ASSERT_EQ(GetWorkingDirPath(path, reply.vRefNum), noErr);
  char current[261] = {};
  win32::GetCurrentDirectoryA(sizeof current, current);
  std::string expected = current;
  if (expected.back() != '\\') expected += '\\';
  EXPECT_EQ(std::string(path), expected);
  EXPECT_EQ(gDialogDepth, -1);
}

}  // namespace
