// File > Open and Save As first show the user's home folder, not the program's own folder
// the build put it in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"

namespace {

class HomeFolder : public apptest::ShellTest {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    setenv("HOME", home_.path().c_str(), 1);
    std::ofstream(home_.path() + "/Drawing.kvq") << "x";
    ShellTest::SetUp();
  }
  void TearDown() override {
    ShellTest::TearDown();
    if (savedHome_.empty())
      unsetenv("HOME");
    else
      setenv("HOME", savedHome_.c_str(), 1);
  }
  // Chooses the File menu's item and, once its file dialog waits, reads the folder it shows
  // and its files, then cancels it.
  void LookAtFileDialog(std::int16_t item, std::string* folder, std::vector<std::string>* files) {
    host::headless::SetIdleHandler([&, done = false]() mutable {
      win32::HWND dialog = win32::GetActiveWindow();
      if (done || !dialog || !win32::GetDlgItem(dialog, win32::edt1)) return false;
      done = true;
      *folder = dialogtest::ItemText(dialog, win32::stc1);
      win32::HWND list = win32::GetDlgItem(dialog, win32::lst1);
      const int count = static_cast<int>(win32::SendMessageA(list, win32::LB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        char text[256] = {};
        win32::SendMessageA(list, win32::LB_GETTEXT, static_cast<win32::WPARAM>(i), reinterpret_cast<win32::LPARAM>(text));
        files->push_back(text);
      }
      win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDCANCEL, 0);
      return true;
    });
    DoMenuCommand(kFileMenu, item);
    Pump();
    host::headless::SetIdleHandler(nullptr);
  }
  apptest::TempFolder home_;
  std::string savedHome_;
};

TEST_F(HomeFolder, OpenAndSaveAsStartInTheHomeFolder) {
  const std::string home = win32::WindowsPath(home_.path());
  for (std::int16_t item : {4, 8}) {  // Open..., Save As...
    SCOPED_TRACE(item);
    std::string folder;
    std::vector<std::string> files;
    LookAtFileDialog(item, &folder, &files);
    ASSERT_FALSE(folder.empty()) << "the dialog came up";
    // The label shows as much of the folder's end as fits.
    EXPECT_NE(home.find(folder.substr(folder.find_first_not_of('.'))), std::string::npos) << folder << " in " << home;
    if (item == 4) {
      EXPECT_EQ(files, std::vector<std::string>{"Drawing.kvq"}) << "the home folder's drawing";
    }
  }
}

}  // namespace
