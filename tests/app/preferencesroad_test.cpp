// Preferences saved from the Preferences dialog and read back, as a user goes: settings
// made in their dialogs, Edit > Preferences > Save..., then the next run of the program,
// whose new windows show in the same dialogs what was saved.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"

namespace apptest {
namespace {

constexpr std::int16_t kOptionsMenuId = 139;
constexpr std::int16_t kDisplayMenuId = 131;
constexpr int kPreferencesDialog = 2940, kUnderlayDialog = 2926, kDisplayOptionsDialog = 5021, kRedrawDialog = 2999;
constexpr int kProjectFromFile = 20, kSavePreferences = 4, kPreferencesFileText = 7;

// A 2 x 2 picture in 24-bit BMP form.
void WriteSmallBmp(const std::string& path) {
  const unsigned char bytes[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
                                 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 255, 0, 0, 0, 255, 0, 0, 0,  // bottom row, padded to 8
                                 0, 0, 255, 255, 255, 255, 0, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class PreferencesRoad : public ShellTest {
 protected:
  // Quits and starts again; a dialog the start-up runs is answered as cancelled and fails.
  void Restart() {
    ShutDown();
    RecordedDialogs().clear();
    SetDialogScript(true);
    StartUp();
    SetDialogScript(false);
    EXPECT_TRUE(RecordedDialogs().empty()) << "the start-up asked, as for a missing preferences file";
  }
  using FileStep = std::function<void(win32::HWND)>;
  // Chooses the menu item while the script answers the dialogs; each file dialog that opens
  // meanwhile takes the next file step.
  void Choose(std::int16_t menu, std::int16_t item, dialogtest::Script& script, std::deque<FileStep> files = {}) {
    host::headless::SetIdleHandler([&] {
      win32::HWND active = win32::GetActiveWindow();
      if (active && win32::GetDlgItem(active, win32::edt1) && !files.empty()) {
        const FileStep step = files.front();
        files.pop_front();
        step(active);
        return true;
      }
      return script.Idle();
    });
    win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, static_cast<win32::WPARAM>(menu * 64 + item), 0);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
    EXPECT_TRUE(files.empty()) << "a file dialog did not open";
  }
  // A file dialog answered with the path typed (in the program's own path form) and OK.
  static FileStep Answer(const std::string& path) {
    return [path](win32::HWND d) {
      win32::SetFocus(win32::GetDlgItem(d, win32::edt1));
      win32::SetDlgItemTextA(d, win32::edt1, path.c_str());
      win32::PostMessageA(d, win32::WM_COMMAND, win32::IDOK, 0);
    };
  }
  // A file dialog whose folder label and file list are read, then cancelled.
  static FileStep Look(std::string* folder, std::vector<std::string>* files) {
    return [folder, files](win32::HWND d) {
      *folder = dialogtest::ItemText(d, win32::stc1);
      win32::HWND list = win32::GetDlgItem(d, win32::lst1);
      const int count = list ? static_cast<int>(win32::SendMessageA(list, win32::LB_GETCOUNT, 0, 0)) : 0;
      for (int i = 0; i < count; ++i) {
        char text[256] = {};
        win32::SendMessageA(list, win32::LB_GETTEXT, static_cast<win32::WPARAM>(i), reinterpret_cast<win32::LPARAM>(text));
        files->push_back(text);
      }
      win32::PostMessageA(d, win32::WM_COMMAND, win32::IDCANCEL, 0);
    };
  }
  std::string Typed(const std::string& name) const { return win32::WindowsPath(files_.path() + "/" + name); }
  std::string Elsewhere(const std::string& name) const { return win32::WindowsPath(other_.path() + "/" + name); }
  // Edit > Preferences: the project options from the file, Save... under the path, OK.
  std::string SavePreferences(const std::string& path) {
    std::string shown;
    dialogtest::Script script;
    script.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kProjectFromFile); });
    script.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kSavePreferences); });
    script.Add(kPreferencesDialog, [&](win32::HWND d) {
      shown = dialogtest::ItemText(d, kPreferencesFileText);
      dialogtest::ClickItem(d, ok);
    });
    Choose(kEditMenuId, 26, script, {Answer(path)});
    return shown;
  }
  void NewWindow() {
    win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 1, 0);
    Pump();
  }

  TempFolder files_, other_;
};

// The shadow intensity and the redraw buffers' interval a window was given in their
// dialogs reach the new windows of the next run through the saved preferences; a save
// that cannot be written says so once.
TEST_F(PreferencesRoad, ShadowIntensityAndRedrawIntervalReachTheNextRunsNewWindows) {
  dialogtest::Script display;
  display.Add(kDisplayOptionsDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 14); });  // Intensity
  display.Fill(kDisplayOptionsDialog, 15, "35");
  display.Add(kDisplayOptionsDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  Choose(kOptionsMenuId, 10, display);
  dialogtest::Script redraw;
  redraw.Add(kRedrawDialog, [](win32::HWND d) {
    if (!dialogtest::ItemChecked(d, 4)) dialogtest::ClickItem(d, 4);  // buffers on
  });
  redraw.Fill(kRedrawDialog, 10, "7");
  redraw.Add(kRedrawDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  Choose(kDisplayMenuId, 17, redraw);

  // A file that cannot be written (a folder stands where its new copy goes): one alert
  // says so.
  std::filesystem::create_directory(files_.path() + "/Taken.qpf.saving");
  RecordedAlerts().clear();
  dialogtest::Script refused;
  refused.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kSavePreferences); });
  refused.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  Choose(kEditMenuId, 26, refused, {Answer(Typed("Taken.qpf"))});
  EXPECT_EQ(RecordedAlerts().size(), 1u);
  RecordedAlerts().clear();
  const std::string shown = SavePreferences(Typed("Studio.qpf"));
  EXPECT_TRUE(RecordedAlerts().empty());
  EXPECT_EQ(shown, Typed("Studio.qpf")) << "the file is shown by its whole path";

  Restart();
  NewWindow();
  std::string intensity, interval;
  dialogtest::Script look;
  look.Add(kDisplayOptionsDialog, [&](win32::HWND d) {
    intensity = dialogtest::ItemText(d, 15);
    dialogtest::ClickItem(d, cancel);
  });
  Choose(kOptionsMenuId, 10, look);
  dialogtest::Script lookRedraw;
  lookRedraw.Add(kRedrawDialog, [&](win32::HWND d) {
    interval = dialogtest::ItemText(d, 10);
    dialogtest::ClickItem(d, cancel);
  });
  Choose(kDisplayMenuId, 17, lookRedraw);
  EXPECT_EQ(std::atof(intensity.c_str()), 35.0) << intensity;
  EXPECT_EQ(std::atof(interval.c_str()), 7.0) << interval;
}

// Preferences saved into a folder the user may not write: one alert, the denial's own cause
// (-61) with the folder named, as a project or a library saved there says it.
TEST_F(PreferencesRoad, ASaveIntoAFolderTheUserMayNotWriteNamesTheFolder) {
  const std::string leaf = files_.path().substr(files_.path().find_last_of('/') + 1);
  ASSERT_EQ(chmod(files_.path().c_str(), 0555), 0);
  // Run as a user who is not the folder's owner: the owner (root here) may write anywhere.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    RecordedAlerts().clear();
    dialogtest::Script refused;
    refused.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kSavePreferences); });
    refused.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
    Choose(kEditMenuId, 26, refused, {Answer(Typed("Studio.qpf"))});
    for (const AlertCall& a : RecordedAlerts())
      std::fprintf(stderr, "alert %d: %s | %s | %s\n", a.id, a.texts[0].c_str(), a.texts[1].c_str(), a.texts[2].c_str());
    if (RecordedAlerts().size() != 1) _exit(11);
    const AlertCall& alert = RecordedAlerts()[0];
    if (alert.texts[2].rfind("-61", 0) != 0) _exit(12);
    if (alert.texts[1].find("(folder \"") == std::string::npos || alert.texts[1].find(leaf) == std::string::npos)
      _exit(13);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(files_.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 11 not one alert, 12 not -61, 13 no folder named";
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "/Studio.qpf"));
}

// The underlay a window was given in the Underlay dialog becomes the defaults the next
// run's new windows show there: its scale, both origins, the views it is shown in.
TEST_F(PreferencesRoad, TheUnderlaySavedWithThePreferencesIsTheNextRunsDefault) {
  WriteSmallBmp(files_.path() + "/plan.bmp");
  auto read = [](win32::HWND d) {
    return std::vector<std::string>{dialogtest::ItemText(d, 10), dialogtest::ItemText(d, 14),
                                    dialogtest::ItemText(d, 17), dialogtest::ItemChecked(d, 4) ? "shown" : "hidden",
                                    dialogtest::ItemChecked(d, 5) ? "projection" : "3D",
                                    dialogtest::ItemChecked(d, 19) ? "centred" : "corner"};
  };
  std::vector<std::string> fresh, given;
  dialogtest::Script underlay;
  underlay.Add(kUnderlayDialog, [&](win32::HWND d) {
    fresh = read(d);
    dialogtest::ClickItem(d, 4);  // Show Underlay
  });
  underlay.Add(kUnderlayDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 21); });  // Select Underlay File...
  underlay.Add(kUnderlayDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });   // In Projection Views
  underlay.Add(kUnderlayDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 19); });  // not centred
  underlay.Fill(kUnderlayDialog, 10, "2\"");
  underlay.Fill(kUnderlayDialog, 14, "10'");
  underlay.Fill(kUnderlayDialog, 17, "-3'");
  underlay.Add(kUnderlayDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 14); });
  underlay.Add(kUnderlayDialog, [&](win32::HWND d) {
    given = read(d);
    dialogtest::ClickItem(d, ok);
  });
  Choose(kEditMenuId, 25, underlay, {Answer(Typed("plan.bmp"))});
  ASSERT_NE(given, fresh);
  SavePreferences(Elsewhere("Underlay.qpf"));

  // The file dialogs went on in another folder; Select Underlay File... starts in the
  // underlay's own.
  std::string folder;
  std::vector<std::string> listed;
  dialogtest::Script select;
  select.Add(kUnderlayDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 21); });
  select.Add(kUnderlayDialog, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  Choose(kEditMenuId, 25, select, {Look(&folder, &listed)});
  EXPECT_EQ(listed, std::vector<std::string>{"plan.bmp"}) << folder;

  Restart();
  NewWindow();
  std::vector<std::string> defaults;
  dialogtest::Script look;
  look.Add(kUnderlayDialog, [&](win32::HWND d) {
    defaults = read(d);
    dialogtest::ClickItem(d, cancel);
  });
  Choose(kEditMenuId, 25, look);
  EXPECT_EQ(defaults, given);
}

// Project options from a preferences file read at start, then back to Defaults in the
// Preferences dialog: the next new window shows the built-in shadow intensity and redraw buffers
// again, not those the file gave.
TEST_F(PreferencesRoad, ProjectOptionsBackToDefaultsGiveNewWindowsTheBuiltInSetUp) {
  // The shadow intensity, the buffers' check and interval.
  const auto look = [this] {
    std::vector<std::string> seen;
    dialogtest::Script display;
    display.Add(kDisplayOptionsDialog, [&](win32::HWND d) {
      seen.push_back(dialogtest::ItemText(d, 15));
      dialogtest::ClickItem(d, cancel);
    });
    Choose(kOptionsMenuId, 10, display);
    dialogtest::Script redraw;
    redraw.Add(kRedrawDialog, [&](win32::HWND d) {
      seen.push_back(dialogtest::ItemChecked(d, 4) ? "buffers" : "no buffers");
      seen.push_back(dialogtest::ItemText(d, 10));
      dialogtest::ClickItem(d, cancel);
    });
    Choose(kDisplayMenuId, 17, redraw);
    return seen;
  };
  const std::vector<std::string> builtIn = look();

  dialogtest::Script display;
  display.Add(kDisplayOptionsDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 14); });
  display.Fill(kDisplayOptionsDialog, 15, "35");
  display.Add(kDisplayOptionsDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  Choose(kOptionsMenuId, 10, display);
  dialogtest::Script redraw;
  redraw.Add(kRedrawDialog, [](win32::HWND d) {
    if (!dialogtest::ItemChecked(d, 4)) dialogtest::ClickItem(d, 4);
  });
  redraw.Fill(kRedrawDialog, 10, "7");
  redraw.Add(kRedrawDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  Choose(kDisplayMenuId, 17, redraw);
  SavePreferences(Typed("Studio.qpf"));
  Restart();
  NewWindow();
  const std::vector<std::string> fromFile = look();
  ASSERT_EQ(fromFile.size(), builtIn.size());
  for (std::size_t i = 0; i < builtIn.size(); ++i) EXPECT_NE(fromFile[i], builtIn[i]) << i << " from the file";

  dialogtest::Script defaults;
  defaults.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, 21); });
  defaults.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  Choose(kEditMenuId, 26, defaults);
  NewWindow();
  EXPECT_EQ(look(), builtIn);
}

// The preferences file the program proposes has its type's extension, and the folder
// chooser the Fonts dialog opens starts in the folder it is given (the program's own).
TEST_F(PreferencesRoad, TheDefaultPreferencesFileHasItsExtensionAndTheFolderChooserItsFolder) {
  std::string shown, folder;
  std::vector<std::string> unused;
  dialogtest::Script script;
  script.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kProjectFromFile); });
  script.Add(kPreferencesDialog, [&](win32::HWND d) {
    shown = dialogtest::ItemText(d, kPreferencesFileText);
    dialogtest::ClickItem(d, 29);  // Fonts...
  });
  script.Add(3010, [](win32::HWND d) { dialogtest::ClickItem(d, 6); });  // Add...
  script.Add(3010, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Add(kPreferencesDialog, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  Choose(kEditMenuId, 26, script, {Look(&folder, &unused)});
  ASSERT_GT(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), ".qpf") << shown;
  // The label shows as much of the folder's end as fits.
  const std::string program = win32::WindowsPath(BuildFolder());
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(program.find(folder.substr(folder.find_first_not_of('.'))), std::string::npos) << folder << " in " << program;
}

}  // namespace
}  // namespace apptest
