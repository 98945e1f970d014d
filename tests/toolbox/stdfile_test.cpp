// Standard File: the shared filter and its default extension, file-name checks and
// the replies of the open and save dialogs.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "platform/win32/paths.h"
#include "toolbox/devices.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/stdfile.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

// These tests run the file dialogs without a user: an idle handler feeds one key or one text per
// step while the call under test is blocked in its dialog, and the reply record is checked
// afterwards. The filter and the platform kind are global settings, read by the dialogs and by the
// name check. SetUp therefore initialises Standard File anew, and TearDown removes the handler and
// restores the platform kind. Handlers keep their step counter between calls and answer false when
// they have nothing left to send.
class StandardFileTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    InitStandardFile();
  }
  // The handler goes first, since a test's lambda may refer to locals that no longer exist by now.
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gPlatformKind = kPlatformWindowsNT;
    ToolboxTest::TearDown();
  }
  // The filter in use as "desc|pattern|..." for comparison.
  static std::string Filter() {
    std::string out;
    // The filter is a run of zero-terminated strings ended by an empty one, so each step skips a
    // string and its terminator.
    for (const char* at = FileDialogFilter(); *at; at += std::strlen(at) + 1) out += std::string(at) + "|";
    return out;
  }
};

TEST_F(StandardFileTest, TheFilterChoosesTheDefaultExtension) {
  // Before a filter is set, the defaults from InitStandardFile apply.
  EXPECT_STREQ(FileDialogDefaultExtension(), "kvq");
  EXPECT_EQ(Filter(), "All Files (*.*)|*.*|");
  struct Case {
    const char* filter;
    const char* extension;
    const char* shown;
  } cases[] = {
      {"Projects (*.kvq)|*.kvq|All Files (*.*)|*.*|", "kvq", "Projects (*.kvq)|*.kvq|All Files (*.*)|*.*|"},
      {"Libraries (*.qlb)!*.qlb!All Files (*.*)!*.*!", "qlb", "Libraries (*.qlb)|*.qlb|All Files (*.*)|*.*|"},
      {"Images (*.bmp)|*.bmp|Targa (*.tga)|*.tga|All Files (*.*)|*.*|", "kvq", nullptr},
      {"Images (*.bmp)|*.bmp|", "bmp", nullptr},
      {"A|*.aaa|B|*.bbb|", "kvq", nullptr},
      {"All Files (*.*)|*.*|Images (*.bmp)|*.bmp|", "kvq", nullptr},  // "*.*" first: left as it was
  };
  // The cases share one filter state and run in order: the last one expects kvq because the case
  // before it left kvq. A specific pattern sets the extension only when it is the sole one apart
  // from a later "*.*"; two or more give kvq. A null shown skips the comparison of the text.
  for (const Case& c : cases) {
    SetFileDialogFilter(c.filter);
    EXPECT_STREQ(FileDialogDefaultExtension(), c.extension) << c.filter;
    if (c.shown) {
      EXPECT_EQ(Filter(), c.shown);
    }
  }
  // The extension is first moved away from kvq, so that bmp afterwards proves the old filter was
  // kept and not reset to the default.
  SetFileDialogFilter("Images (*.bmp)|*.bmp|");
  std::string tooLong(1024, 'x');
  SetFileDialogFilter(tooLong.c_str());
  EXPECT_STREQ(FileDialogDefaultExtension(), "bmp") << "a longer text is ignored";
}

TEST_F(StandardFileTest, FileNamesAreCheckedByThePlatformKind) {
  struct Case {
    const char* path;
    bool nt;
    bool win32s;
  } cases[] = {
      {"C:\\work\\model.kvq", true, true},
      {"C:\\work\\longername.kvq", true, false},
      {"C:\\work\\a.b.kvq", true, false},
      {"C:\\work\\model.kvqx", true, false},
      {"C:\\work\\noext", true, true},
      {"C:\\work\\", false, false},
      {"C:\\work\\bad?.kvq", false, false},
  };
  // Each path is checked under both kinds. Win32s accepts at most eight characters, one dot and
  // three more, so "longername", "a.b.kvq" and "kvqx" fail only there.
  for (const Case& c : cases) {
    gPlatformKind = kPlatformWindowsNT;
    EXPECT_EQ(IsValidFileName(c.path), c.nt) << c.path;
    gPlatformKind = kPlatformWin32s;
    EXPECT_EQ(IsValidFileName(c.path), c.win32s) << c.path;
  }
}

TEST_F(StandardFileTest, ACancelledOpenDialogAnswersNotGoodWithTheTextType) {
  host::headless::SetIdleHandler([step = 0]() mutable {
    if (step++ > 0) return false;
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  SFReply reply;
  // The record is filled with a non-zero pattern, so the zeros expected below must have been
  // written by the call.
  std::memset(&reply, 0x5A, sizeof reply);
  // Prompts are Pascal strings: the first byte is the length, here 4.
  const unsigned char prompt[] = "\x04Open";
  SFGetFile(Point{0, 0}, prompt, nullptr, -1, nullptr, nullptr, &reply);
  EXPECT_EQ(reply.good, 0);
  EXPECT_EQ(reply.fType, 0x54455854u);
  EXPECT_EQ(reply.vRefNum, 0);
  EXPECT_EQ(reply.fName[0], 0);
  // The depth is the index of the topmost dialog, so -1 means that none is left open.
  EXPECT_EQ(gDialogDepth, -1);
}

TEST_F(StandardFileTest, AScriptedOpenDialogAnswersTheFoldersNumberAndTheName) {
  namespace fs = std::filesystem;
  // The process number keeps test runs at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("kelvq_sf_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  { std::FILE* f = std::fopen((folder / "a.kvq").c_str(), "wb"); std::fclose(f); }
  std::string windowsPath = win32::WindowsPath((folder / "a.kvq").string());
  // The path is captured by reference, which holds because SFGetFile returns before this
  // function's locals end.
  host::headless::SetIdleHandler([step = 0, &windowsPath]() mutable {
    switch (step++) {
      case 0:
        host::headless::Type(windowsPath);
        return true;
      case 1:
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      default:
        return false;
    }
  });
  SetFileDialogFilter("Projects (*.kvq)|*.kvq|All Files (*.*)|*.*|");
  SFReply reply{};
  const unsigned char prompt[] = "\x04Open";
  SFGetFile(Point{0, 0}, prompt, nullptr, -1, nullptr, nullptr, &reply);
  EXPECT_EQ(reply.good, 1);
  // fName carries its length in byte 0, and the characters start at byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.fName + 1), reply.fName[0]), "a.kvq");
  char path[261] = {};
  ASSERT_EQ(GetWorkingDirPath(path, reply.vRefNum), noErr);
  std::string expected = win32::WindowsPath(folder.string());
  // The path of a working directory ends in a backslash, so the expected one is given the same
  // ending.
  if (expected.back() != '\\') expected += '\\';
  EXPECT_EQ(std::string(path), expected);
  fs::remove_all(folder);
}

TEST_F(StandardFileTest, OnWin32sAnInvalidSaveNameIsRefusedAndTheDialogStaysOpen) {
  gPlatformKind = kPlatformWin32s;
  bool stillOpen = false;
  // The count runs on across tests, so only its growth from here is meaningful.
  int beeps = host::headless::BeepCount();
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    switch (step++) {
      case 0:
        host::headless::PressKey(win32::VK_RETURN);  // "longername.kvq": a base of 10
        return true;
      case 1:
        // The warning is up over the dialog, which is still on the stack.
        stillOpen = gDialogDepth == 0 && gDialogWindows[0] && win32::IsWindow(gDialogWindows[0]);
        // This Return dismisses the warning; the Escape of the next step then cancels the dialog
        // itself.
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      case 2:
        host::headless::PressKey(win32::VK_ESCAPE);
        return true;
      default:
        return false;
    }
  });
  SFReply reply{};
  const unsigned char prompt[] = "\x07Save as";
  // The length byte is 14: ten characters for the base, the dot and three for the extension.
  const unsigned char name[] = "\x0e" "longername.kvq";
  SFPPutFile(Point{0, 0}, prompt, name, nullptr, &reply);
  EXPECT_TRUE(stillOpen);
  EXPECT_GT(host::headless::BeepCount(), beeps);
  EXPECT_EQ(reply.good, 0);
  EXPECT_EQ(reply.fType, 0u);
}

}  // namespace
