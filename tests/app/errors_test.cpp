// Error reporting: the message log, the error, memory, file and disk alerts, and the
// log saved as text.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "model/arrays.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "shell/dialogtable.h"
#include "shell/errors.h"
#include "shell/startup.h"
#include "tests/app/shell_fixture.h"
#include "tests/shell/dialog_hooks.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/options/toolstate.h"
#include "ui/dialogkit.h"

namespace {

class Errors : public ::testing::Test {
 protected:
  void SetUp() override {
    host::headless::Options options;
    options.width = 800;
    options.height = 600;
    host::headless::Start(options);
    InitToolbox("kelvQ_TestFrame");
    InstallHooks();
    CreateMessageLog();
    SetAlertScript(true);
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    gShowErrorsImmediately = 1;
    gDiskWarningThreshold = kDiskWarningReset;
    gInternalLimitFlag = 0;
    gStartupComplete = 1;
  }
  void TearDown() override {
    gShowErrorsImmediately = 1;  // as loaded, for the tests that run after
    SetAlertScript(false);
    DisposeShellTextFields();
    ShutdownToolbox();
    host::headless::Stop();
  }
  static std::string Log() {
    Handle h = nullptr;
    TEGetText(gMessageLog, &h);
    std::string text = h ? *h : "";
    TEReleaseText(&h);
    return text;
  }
  static const AlertCall& LastAlert() { return RecordedAlerts().back(); }
};

TEST_F(Errors, ShowErrorLogsTheTextAndShowsItsMessageAndId) {
  ShowError(128, 1);
  EXPECT_EQ(Log(), "\r\n***S.1: Insufficient memory available for this operation.\r");
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(LastAlert().id, kErrorMessageAlert);
  EXPECT_EQ(LastAlert().texts[0], "Insufficient memory available for this operation.");
  EXPECT_EQ(LastAlert().texts[1], "S.1");

  // A text without ":" has neither message nor id.
  ShowError(131, 11);
  EXPECT_EQ(LastAlert().texts[0], "");
  EXPECT_EQ(LastAlert().texts[1], "");

  // With the preference off the error only beeps for 50 milliseconds and is logged.
  gShowErrorsImmediately = 0;
  std::int32_t beeps = gBeepCount;
  const int heard = host::headless::BeepCount();
  ShowError(128, 1);
  EXPECT_EQ(RecordedAlerts().size(), 2u);
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(gLastBeepUnits, 2);
  // The beep reached the host, which counts it without a sound.
  EXPECT_EQ(host::headless::BeepCount(), heard + 1);
  EXPECT_EQ(Log().size(), 2 * std::string("\r\n***S.1: Insufficient memory available for this operation.\r").size() +
                              std::string("File not found.\r").size());
}

TEST_F(Errors, TheLogDropsItsOldestLinesSoThatANewMessageFits) {
  gShowErrorsImmediately = 0;
  for (int i = 0; i < 600; ++i) ShowError(128, 1);
  std::string log = Log();
  EXPECT_LE(log.size(), static_cast<std::size_t>(kMessageLogLimit));
  EXPECT_GT(log.size(), static_cast<std::size_t>(kMessageLogLimit - 200));
  // Whole messages went, the newest is at the end.
  EXPECT_EQ(log.substr(0, 5), "\r\n***");
  EXPECT_EQ(log.substr(log.size() - 11), "operation.\r");
}

TEST_F(Errors, FileErrorsNameTheOperationAndTheCause) {
  struct Case {
    std::int32_t code;
    const char* cause;
    const char* shown;
  } cases[] = {{-43, "File not found.", "-43  "},
               {-100, "Unknown Error", "-100 "},
               {-20, "", "-20  "},  // no cause: the message alone, with no empty line
               {-62, "Data missing, damaged, or corrupt.", "-62  "},
               {-123456, "Unknown Error", "-123456"}};
  for (const Case& c : cases) {
    ReportFileError(6, c.code);
    ASSERT_FALSE(RecordedAlerts().empty());
    EXPECT_EQ(LastAlert().id, c.cause[0] ? kFileErrorAlert : kFileMessageAlert) << c.code;
    EXPECT_EQ(LastAlert().texts[0],
              "Error occurred reading/writing to undo scrap file.  Undo and Redo commands reset for this project.");
    EXPECT_EQ(LastAlert().texts[1], c.cause) << c.code;
    EXPECT_EQ(LastAlert().texts[2], c.shown) << c.code;
  }
  // Memory full releases the cushion for the alert and takes it again.
  ReportFileError(9, -41);
  EXPECT_EQ(LastAlert().texts[1], "Memory full (open) or file will not fit (load).");
  EXPECT_EQ(gMemoryCushionSize, kMemoryCushionSize);
  // For a kind of file: -1 stands for -41, the text names the operation on that kind (by
  // its row's label once an earlier test in the process registered the file types).
  const FileTypeRow* row = GetFileTypeRow(-1, 5);
  const std::string label = row ? row->label : "";
  ReportFileErrorForFile(5, 1, -1);
  EXPECT_EQ(LastAlert().texts[0], "Unable to save " + label + " file.");
  EXPECT_EQ(LastAlert().texts[2], "-41  ");
  EXPECT_EQ(LastAlert().texts[1], "Unknown Error");
  ReportFileErrorForFile(5, 0, -43);
  EXPECT_EQ(LastAlert().texts[0], "Unable to open " + label + " file.");
  EXPECT_EQ(LastAlert().texts[1], "File not found.");
}

TEST_F(Errors, MemoryAlertsNameBothNumbersAndTheInternalLimit) {
  ReportMemoryError(-100, 1);
  EXPECT_EQ(LastAlert().id, kTooManyWindowsAlert);
  EXPECT_EQ(LastAlert().texts[0], "ID = -100 : 1");
  gInternalLimitFlag = 1;
  ReportMemoryError(4, 7);
  EXPECT_EQ(LastAlert().id, kMemoryAlert);
  EXPECT_EQ(LastAlert().texts[1], "Internal Limit Exceeded");
  EXPECT_EQ(gInternalLimitFlag, 0);
  gStartupComplete = 0;
  ReportMemoryError(-1, -1);
  EXPECT_EQ(LastAlert().id, kLaunchMemoryAlert);
  EXPECT_EQ(LastAlert().texts[1], "");
  EXPECT_EQ(gMemoryCushionSize, kMemoryCushionSize);
}

TEST_F(Errors, TheDiskWarningComesAgainOnlyAtHalfTheSpace) {
  struct Step {
    std::int32_t free;
    bool warns;
  } steps[] = {{300000, false}, {200000, true}, {150000, false}, {99999, true}, {60000, false}, {300000, false}, {262143, true}};
  std::size_t alerts = 0;
  for (const Step& s : steps) {
    WarnIfDiskLow(0, s.free);
    if (s.warns) ++alerts;
    EXPECT_EQ(RecordedAlerts().size(), alerts) << s.free;
  }
  EXPECT_EQ(RecordedAlerts()[0].id, kDiskLowAlert);
  EXPECT_EQ(RecordedAlerts()[0].texts[1], "195 K");
}

TEST_F(Errors, TheLogIsSavedAsTextAndAFailureIsACode) {
  gShowErrorsImmediately = 0;
  ShowError(128, 1);
  ShowError(131, 11);
  apptest::TempFolder folder;
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder.path()) + "\\").c_str(), &number), noErr);
  const unsigned char name[] = "\x08log.text";
  ASSERT_EQ(SaveMessageLog(number, name), 0);
  std::ifstream in(folder.path() + "/log.text");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "\n***S.1: Insufficient memory available for this operation.\nFile not found.\n");
  // A folder that does not exist (any more): nothing is written and the code says so.
  std::filesystem::remove_all(folder.path());
  EXPECT_NE(SaveMessageLog(number, name), 0);
}

TEST_F(Errors, TheMessagesDialogShowsTheLogAndClearsIt) {
  gShowErrorsImmediately = 0;
  for (int i = 0; i < 40; ++i) ShowError(128, 1);
  InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(GetDialogProcs));
  bool shown = false;
  ControlHandle bar = nullptr;
  std::int16_t barMaximum = -1;
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    WindowPtr dialog = gDialogWindows[gDialogDepth];
    if (step == 0) {
      shown = win32::GetParent(TEWindow(gMessageLog)) == dialog;
      void* slot = nullptr;
      if (GetDialogValuePtr(gDialogDepth, 1, &slot) == 0 && slot) std::memcpy(&bar, slot, sizeof bar);
      if (bar) barMaximum = GetControlMaximum(bar);
      win32::PostMessageA(dialog, win32::WM_COMMAND, 6, 0);  // Clear
    } else if (step == 1) {
      win32::PostMessageA(dialog, win32::WM_COMMAND, 1, 0);  // OK
    } else {
      return false;
    }
    ++step;
    return true;
  });
  EXPECT_EQ(RunDialog(kMessagesDialogId), 1);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(shown);
  ASSERT_NE(bar, nullptr);
  // Forty messages take more lines than the log shows: the bar starts at the end.
  EXPECT_GT(barMaximum, 0);
  EXPECT_EQ(Log(), "");
  // Parked under the frame again.
  EXPECT_EQ(win32::GetParent(TEWindow(gMessageLog)), gFrameWindow);
}

TEST_F(Errors, FileSystemCodes) {
  for (std::int32_t code : {-5000, -400, -360, -61, -54, -46, -33, -30, -27}) EXPECT_EQ(IsFileSystemError(code), 1) << code;
  for (std::int32_t code : {0, -26, -31, -32, -47, -108, -999}) EXPECT_EQ(IsFileSystemError(code), 0) << code;
}

}  // namespace
