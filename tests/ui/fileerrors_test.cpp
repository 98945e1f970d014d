// What the user is told when a file cannot be read or written, on the user's road: a
// damaged symbol library loaded from the Symbol Libraries dialog names the file and says it
// is damaged, one of another format or version says which; a file of random bytes opened as a project gives a message with no empty
// line; saving over a project the user may not write says so once and leaves it as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "model/symboltables.h"
#include "model/windowupdates.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "shell/menubar.h"
#include "symbols/library/libraryfiles.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/road_fixture.h"
#include "toolbox/files.h"

namespace {

constexpr std::int32_t kSymbolLibrariesDialog = 5081;
constexpr int kLoadButton = 6;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

class FileErrors : public roadtest::RoadWindowTest {
 protected:
  // Types the path into the Open dialog that waits and presses Return.
  // The file loaded through Symbol Libraries > Load...: the one alert it brings.
  void LoadLibrary(const std::string& path, AlertCall* alert) {
    RecordedAlerts().clear();
    dialogtest::Script script;
    script.Add(kSymbolLibrariesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kLoadButton); });
    AnswerOpen(script, path);
    script.Add(kSymbolLibrariesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    RunScript(script, [] { RunDialog(kSymbolLibrariesDialog); });
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    *alert = RecordedAlerts()[0];
  }
  static void AnswerOpen(dialogtest::Script& script, const std::string& path) {
    script.Add(kOpenDialogId, [](win32::HWND d) { dialogtest::ClickItem(d, win32::edt1); });
    script.Add(kOpenDialogId, [path](win32::HWND) {
      dialogtest::TypeOverField(win32::WindowsPath(path));
      host::headless::PressKey(win32::VK_RETURN);
    });
  }
  apptest::TempFolder folder_;
};

TEST_F(FileErrors, ADamagedLibraryIsNamedAndSaidToBeDamaged) {
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber(folder_.path().c_str(), &number), 0);
  // A library whose first record is a level record too short to be one.
  ASSERT_EQ(WriteSymbolLibraryHeader(slot_, number, "Broken.qlb"), 0);
  CloseAllSymbolLibraries(slot_, -1);
  const std::string path = folder_.path() + "/Broken.qlb";
  const std::string made = FileText(path);
  const std::string end = made.substr(made.size() - 6);  // the end record
  WriteText(path, made.substr(0, made.size() - 6) + std::string("\x83\x01\0\0\0\x10\0\0\0\0\0\0\0", 13) +
                      std::string(32, '\0') + end);
  AlertCall a;
  ASSERT_NO_FATAL_FAILURE(LoadLibrary(path, &a));
  EXPECT_EQ(a.id, kFileErrorAlert);
  EXPECT_NE(a.texts[0].find("\"Broken.qlb\""), std::string::npos) << a.texts[0];
  EXPECT_EQ(a.texts[0].find("  "), std::string::npos) << a.texts[0];
  EXPECT_NE(a.texts[1].find("corrupted"), std::string::npos) << a.texts[1];
}

// A file that is no library (its first word no version this program writes) and a library of
// a version no longer read: the alert names the file and gives the library's own cause.
TEST_F(FileErrors, ALibraryOfAnotherFormatOrAnOldVersionIsNamedWithItsCause) {
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber(folder_.path().c_str(), &number), 0);
  struct Case {
    const char* name;
    std::string firstWord;
    const char* cause;
  };
  const Case cases[] = {{"Noise.qlb", std::string("\x5A\x3C\x91\x07", 4), "unknown format"},
                        {"Ancient.qlb", std::string("\0\0\0\x01", 4), "not supported anymore"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.path() + "/" + c.name;
    WriteText(path, c.firstWord + std::string(2044, '\x6B'));
    AlertCall a;
    ASSERT_NO_FATAL_FAILURE(LoadLibrary(path, &a));
    EXPECT_EQ(a.id, kFileErrorAlert);
    EXPECT_NE(a.texts[0].find(std::string("\"") + c.name + "\""), std::string::npos) << a.texts[0];
    EXPECT_NE(a.texts[1].find(c.cause), std::string::npos) << a.texts[1];
  }
}

TEST_F(FileErrors, AFileOfRandomBytesOpenedAsAProjectGetsAMessageWithoutAnEmptyLine) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) ^ (i >> 3));
  const std::string path = folder_.path() + "/Noise.kvq";
  WriteText(path, bytes);
  RecordedAlerts().clear();
  dialogtest::Script script;
  script.ChooseFromMenuBar(kFileMenu, 4);
  AnswerOpen(script, path);
  RunScript(script, [] {});
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  const AlertCall& a = RecordedAlerts()[0];
  EXPECT_EQ(a.texts[0].rfind("Unable to open \"Noise.kvq\"", 0), 0u) << a.texts[0];
  EXPECT_NE(a.texts[1].find("unknown format"), std::string::npos) << a.texts[1];
  // A cause line is shown only with a cause in it.
  EXPECT_TRUE(a.id == kFileMessageAlert || !Blank(a.texts[1])) << "alert " << a.id << " with an empty cause line";
}

// A project damaged in its header, its directory or its body, opened with File > Open...:
// each time one message that names the file, with the cause under it.
TEST_F(FileErrors, ADamagedProjectIsNamedWithItsCauseWhereverTheDamageIs) {
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_.path()) + "\\").c_str(), &number), noErr);
  WindowTitleRecord* title = TitleRecordOf(W());
  title->folder = number;
  const unsigned char name[] = "\x08Good.kvq";
  std::memcpy(title->name, name, sizeof name);
  *W().hasFile = 1;
  SetProjectModified(&W());
  RecordedAlerts().clear();
  DoMenuCommand(kFileMenu, 7);  // Save
  ASSERT_TRUE(RecordedAlerts().empty());
  const std::string good = FileText(folder_.path() + "/Good.kvq");
  ASSERT_GT(good.size(), 200u);
  // The directory's count follows two version blocks, the flags, the real format and the index width.
  constexpr std::size_t kCountAt = 2 * 32 + 2 + 4 + 4;
  std::string countless = good;
  countless[kCountAt] = countless[kCountAt + 1] = '\xFF';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"Cut.kvq", good.substr(0, 40)},
               {"Counted.kvq", countless},
               {"Short.kvq", good.substr(0, good.size() * 3 / 4)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.path() + "/" + c.name;
    WriteText(path, c.bytes);
    RecordedAlerts().clear();
    dialogtest::Script script;
    script.ChooseFromMenuBar(kFileMenu, 4);
    AnswerOpen(script, path);
    RunScript(script, [] {});
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    const AlertCall& a = RecordedAlerts()[0];
    EXPECT_EQ(a.id, kFileErrorAlert);
    EXPECT_EQ(a.texts[0].rfind(std::string("Unable to open \"") + c.name + "\"", 0), 0u) << a.texts[0];
    EXPECT_FALSE(Blank(a.texts[1])) << "a cause";
  }
}

// File > View Image File... on a file that only has the BMP extension: the file is named
// and said not to be a BMP file (not an input/output error).
TEST_F(FileErrors, AFileThatIsNotABmpIsNamedAndSaidNotToBeOne) {
  const std::string path = folder_.path() + "/Notes.bmp";
  WriteText(path, "these are notes, not a picture");
  RecordedAlerts().clear();
  dialogtest::Script script;
  script.ChooseFromMenuBar(kFileMenu, 12);
  AnswerOpen(script, path);
  RunScript(script, [] {});
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  const AlertCall& a = RecordedAlerts()[0];
  EXPECT_EQ(a.texts[0], "Unable to open \"Notes.bmp\" BMP file.");
  EXPECT_EQ(a.texts[1], "This file is not a BMP file.");
}

// Run in a child process as a user who may not write the project file.
TEST_F(FileErrors, SavingOverAProjectTheUserMayNotWriteSaysSoOnceAndKeepsIt) {
  const std::string file = folder_.path() + "/Kept.kvq";
  WriteText(file, "the project as it was");
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_.path()) + "\\").c_str(), &number), noErr);
  WindowTitleRecord* title = TitleRecordOf(W());
  title->folder = number;
  const unsigned char name[] = "\x08Kept.kvq";
  std::memcpy(title->name, name, sizeof name);
  *W().hasFile = 1;
  SetProjectModified(&W());
  // The folder is everyone's; the file is root's and read-only to others.
  chmod(folder_.path().c_str(), 0777);
  chmod(file.c_str(), 0644);
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to save as another user";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    RecordedAlerts().clear();
    DoMenuCommand(kFileMenu, 7);
    const auto& alerts = RecordedAlerts();
    if (alerts.size() != 1) _exit(20 + static_cast<int>(std::min<std::size_t>(alerts.size(), 9)));
    if (alerts[0].id != kFileErrorAlert || alerts[0].texts[0].find("save") == std::string::npos) _exit(12);
    if (alerts[0].texts[1] != "File is locked.") _exit(13);
    _exit(*W().modified != 1 ? 14 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 2x alerts shown, 12 not the save's, 13 another cause, 14 saved";
  EXPECT_TRUE(FileText(file) == "the project as it was") << "the project file was replaced";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()), 1)
      << "no backup and no temporary file";
}

// A folder the user may not write, as the user who may not: saving a project there and
// making a library there say the same thing, naming the folder.
TEST_F(FileErrors, AFolderTheUserMayNotWriteIsToldAlikeForProjectsAndLibraries) {
  const std::string locked = folder_.path() + "/Locked";
  std::filesystem::create_directory(locked);
  chmod(folder_.path().c_str(), 0755);
  chmod(locked.c_str(), 0755);  // root's; others may only read it
  std::int16_t number = 0;
  const std::string folderText = win32::WindowsPath(locked) + "\\";
  ASSERT_EQ(GetWorkingDirNumber(folderText.c_str(), &number), noErr);
  WindowTitleRecord* title = TitleRecordOf(W());
  title->folder = number;
  const unsigned char name[] = "\x08Room.kvq";
  std::memcpy(title->name, name, sizeof name);
  *W().hasFile = 1;
  SetProjectModified(&W());
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to write as another user";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const std::string expected = "Write permission error (folder \"" + folderText + "\").";
    RecordedAlerts().clear();
    DoMenuCommand(kFileMenu, 7);  // Save
    if (RecordedAlerts().size() != 1) _exit(11);
    if (RecordedAlerts()[0].texts[1] != expected) _exit(12);
    RecordedAlerts().clear();
    if (WriteSymbolLibraryHeader(slot_, number, "Chairs.qlb") == 0) _exit(15);
    if (RecordedAlerts().size() != 1) _exit(13);
    if (RecordedAlerts()[0].texts[1] != expected) _exit(14);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 11/13 not one alert, 12 the project's cause, 14 the library's";
}

}  // namespace
