// Preferences: the sources choose whether a preferences file is named and can be
// loaded, Save writes the options to the chosen file, Cancel puts everything back
// (the file reference and the nested Warnings dialog's changes too), and Unable To Find
// Preferences File falls back to the defaults and the default file name.
#include <cstdlib>
#include <filesystem>

#include "base/busy.h"
#include "base/errors.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "shell/defaultsfile.h"
#include "tests/options/options_fixture.h"
#include "tools/options/prefsdialogs.h"
#include "ui/dialogkit.h"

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

// Preferences from the Edit menu: each cursor radio has its set's first busy cursor drawn
// beside it, in a picture made 16 by 16 pixels.
TEST_F(Preferences, CursorPicturesShowTheirSets) {
  int dark[2] = {0, 0}, width[2] = {0, 0};
  RunWith(
      [&] {
        ASSERT_TRUE(apptest::QueueMenuChoice("Edit", {26}));
        Pump();
      },
      {Do(kPrefs,
          [&](win32::HWND d) {
            for (int k = 0; k < 2; ++k) {
              Rect r{};
              GetDialogItemRect(d, static_cast<std::int16_t>(33 + k), &r);
              width[k] = r.right - r.left;
              win32::POINT at{r.left, r.top};
              win32::ClientToScreen(d, &at);
              for (int y = 0; y < r.bottom - r.top; ++y)
                for (int x = 0; x < width[k]; ++x)
                  if ((host::headless::Pixel(at.x + x, at.y + y) & 0xFF) < 0x40) ++dark[k];
            }
          }),
       Cancel(kPrefs)});
  EXPECT_EQ(width[0], 16);
  EXPECT_EQ(width[1], 16);
  EXPECT_GT(dark[0], 8) << "the first set's cursor is drawn";
  EXPECT_GT(dark[1], 8) << "the second set's cursor is drawn";
}

// A click on a busy cursor's picture chooses its set, as a click on its radio button does.
TEST_F(Preferences, AClickOnACursorPictureChoosesItsSet) {
  const std::uint8_t saved = gBusyCursorStyle;
  gBusyCursorStyle = 0;
  bool second = false;
  Run(kPrefs, {Click(kPrefs, 34),
               Do(kPrefs, [&](win32::HWND d) { second = win32::IsDlgButtonChecked(d, 32) == win32::BST_CHECKED; }),
               Ok(kPrefs)});
  EXPECT_TRUE(second) << "the second set's radio button";
  EXPECT_EQ(gBusyCursorStyle, 1);
  gBusyCursorStyle = saved;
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

// A click on a row of a dialog's list box.
OptionsTest::Step ClickFontFolderRow(int row) {
  return {3010, [row](win32::HWND d) {
            win32::HWND list = win32::GetDlgItem(d, 5);
            win32::RECT r{};
            win32::SendMessageA(list, win32::LB_GETITEMRECT, static_cast<win32::WPARAM>(row),
                                reinterpret_cast<win32::LPARAM>(&r));
            win32::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            win32::ClientToScreen(list, &p);
            host::headless::Click(p.x, p.y);
          }};
}

// The folder chooser confirms the folder it opened in.
OptionsTest::Step ConfirmFolder() {
  return {kFolderDialogId, [](win32::HWND) { host::headless::PressKey(win32::VK_RETURN); }};
}

TEST_F(Preferences, FontFoldersAreAddedOnceAndCancelBringsARemovedOneBack) {
  const FontFolderList kept = gFontFolders;
  FontFolderList empty{-1, 0, nullptr};
  gFontFolders = empty;
  const std::uint16_t flags = gPreferenceFlags;
  int rows[2] = {-1, -1};
  bool removeActive[2] = {true, false};
  auto count = [](win32::HWND d) { return static_cast<int>(win32::SendDlgItemMessageA(d, 5, win32::LB_GETCOUNT, 0, 0)); };
  // From Preferences: the same folder chosen twice is listed once.
  Run(kPrefs, {Click(kPrefs, 29), Click(3010, 6), ConfirmFolder(),
               Do(3010, [&](win32::HWND d) { rows[0] = count(d), removeActive[0] = Enabled(d, 7); }), Click(3010, 6),
               ConfirmFolder(), Do(3010, [&](win32::HWND d) { rows[1] = count(d); }), Ok(3010), Ok(kPrefs)});
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[1], 1);
  EXPECT_FALSE(removeActive[0]) << "no row is selected";
  ASSERT_EQ(gFontFolders.lastIndex, 0);
  char path[kFileRefBufferSize + 1] = {};
  GetFileRefFolder(&gFontFolders.entries[0].ref, path);
  const std::string added = path;
  EXPECT_FALSE(added.empty());
  // Remove needs a selected row; Cancel brings the folder and the flag back.
  Run(3010, {ClickFontFolderRow(0), Do(3010, [&](win32::HWND d) { removeActive[1] = Enabled(d, 7); }),
             Click(3010, 7), Do(3010, [&](win32::HWND d) { rows[0] = count(d); }), Click(3010, 4), Cancel(3010)});
  EXPECT_TRUE(removeActive[1]);
  EXPECT_EQ(rows[0], 0);
  ASSERT_EQ(gFontFolders.lastIndex, 0);
  GetFileRefFolder(&gFontFolders.entries[0].ref, path);
  EXPECT_EQ(std::string(path), added);
  EXPECT_EQ(gPreferenceFlags, flags);
  std::free(gFontFolders.entries);
  gFontFolders = kept;
}

TEST_F(Preferences, PreviousSessionAsksAndCancelInTheQuestionKeepsTheOptions) {
  DefaultsRecord& r = *gDefaultsRecord;
  r.systemOptions = r.projectOptions = kOptionsDefaults;
  gZoomInFactor = 0.3, gSeparateMode = 2;
  const std::vector<std::uint8_t> before = OptionBytes();
  RecordedAlerts().clear();
  ScriptedAlertItems() = {2};
  Run(kPrefs, {Click(kPrefs, 10), Ok(kPrefs)});
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 181);
  EXPECT_EQ(r.systemOptions, kOptionsPreviousRun);
  EXPECT_EQ(OptionBytes(), before);
  r.systemOptions = kOptionsDefaults;
}

}  // namespace
}  // namespace optionstest
