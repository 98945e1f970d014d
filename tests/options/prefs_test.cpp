// Preferences: the sources choose whether a preferences file is named and can be
// loaded, Save writes the options to the chosen file, Cancel puts everything back
// (the file reference and the nested Warnings dialog's changes too), and Unable To Find
// Preferences File falls back to the defaults and the default file name.
#include <filesystem>

#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "shell/defaultsfile.h"
#include "shell/errors.h"
#include "tests/options/options_fixture.h"
#include "tools/options/prefsdialogs.h"

namespace optionstest {
namespace {

using Preferences = OptionsTest;
constexpr std::int32_t kPrefs = 2940;

std::string FileName(const DefaultsRecord& r) {
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&r.preferencesFile, name);
  return name;
}

// The file dialogs' levels.
constexpr std::int32_t kSaveFileDialog = -15361;
constexpr std::int32_t kOpenFileDialog = -15360;

// Answers the file dialog that the click before it opened with a path (empty: Cancel).
OptionsTest::Step AnswerFileDialog(std::int32_t id, const std::string& path) {
  return {id, [path](win32::HWND dialog) {
            ASSERT_TRUE(dialog && win32::GetDlgItem(dialog, win32::edt1));
            if (path.empty()) {
              win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDCANCEL, 0);
              return;
            }
            win32::SetDlgItemTextA(dialog, win32::edt1, path.c_str());
            win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
          }};
}

TEST_F(Preferences, SourcesNameTheFileAndCancelPutsEverythingBack) {
  ASSERT_TRUE(gDefaultsRecord);
  DefaultsRecord& r = *gDefaultsRecord;
  r.systemOptions = r.projectOptions = kOptionsDefaults;
  const std::string name = FileName(r);
  const std::uint32_t warnings = gWarningOptions;
  const std::uint8_t errors = gShowErrorsImmediately;
  std::string shown[2];
  bool loadActive[2] = {true, false};
  Run(kPrefs, {Do(kPrefs, [&](win32::HWND d) { shown[0] = Text(d, 7), loadActive[0] = Enabled(d, 5); }),
               Click(kPrefs, 20),
               Do(kPrefs, [&](win32::HWND d) { shown[1] = Text(d, 7), loadActive[1] = Enabled(d, 5); }),
               Click(kPrefs, 22), Click(kPrefs, 27), Click(3002, 4), Click(3002, 7), Ok(3002),
               Do(kPrefs, [&](win32::HWND) { EXPECT_EQ(gWarningOptions, warnings ^ 4u); }), Cancel(kPrefs)});
  EXPECT_EQ(shown[0], "<None>");
  EXPECT_FALSE(loadActive[0]);
  EXPECT_NE(shown[1].find(name), std::string::npos) << shown[1];
  EXPECT_TRUE(loadActive[1]);
  EXPECT_EQ(r.projectOptions, kOptionsDefaults);
  EXPECT_EQ(gContinuousWindowTools, 1);
  EXPECT_EQ(gWarningOptions, warnings) << "Cancel undoes the nested dialog's changes";
  EXPECT_EQ(gShowErrorsImmediately, errors);
}

TEST_F(Preferences, SaveWritesTheChosenFileAndALoadCancelledKeepsTheOldOne) {
  DefaultsRecord& r = *gDefaultsRecord;
  r.systemOptions = kOptionsPreferenceFile, r.projectOptions = kOptionsDefaults;
  apptest::TempFolder folder;
  const std::string saved = win32::WindowsPath(folder.path()) + "\\test.qpf";
  Run(kPrefs, {Click(kPrefs, 4), AnswerFileDialog(kSaveFileDialog, saved), Ok(kPrefs)});
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.path()) / "test.qpf"));
  EXPECT_EQ(FileName(r), "test.qpf");
  // Load then Cancel: the old reference stays.
  std::filesystem::copy_file(std::filesystem::path(folder.path()) / "test.qpf",
                             std::filesystem::path(folder.path()) / "other.qpf");
  Run(kPrefs, {Click(kPrefs, 5), AnswerFileDialog(kOpenFileDialog, win32::WindowsPath(folder.path()) + "\\other.qpf"),
               Do(kPrefs, [](win32::HWND d) { EXPECT_NE(Text(d, 7).find("other.qpf"), std::string::npos); }),
               Cancel(kPrefs)});
  EXPECT_EQ(FileName(r), "test.qpf");
  r.systemOptions = kOptionsDefaults;
  ResetPreferencesFileName(&r);
}

TEST_F(Preferences, UseSystemDefaultsTurnsFileSourcesToDefaults) {
  DefaultsRecord& r = *gDefaultsRecord;
  const std::string name = FileName(r);
  r.systemOptions = kOptionsPreviousRun, r.projectOptions = kOptionsPreferenceFile;
  SetFileRefName(&r.preferencesFile, "missing.qpf");
  gMissingPreferencesRecord = &r;
  Run(2941, {Ok(2941)});
  gMissingPreferencesRecord = nullptr;
  EXPECT_EQ(r.systemOptions, kOptionsPreviousRun);
  EXPECT_EQ(r.projectOptions, kOptionsDefaults);
  EXPECT_EQ(FileName(r), name);
}

}  // namespace
}  // namespace optionstest
