// Error reporting: every error the user sees passes through here. ShowError logs
// the errors of modeling operations in the message log and shows them at once or
// only beeps; the memory, file, disk-space, display-list and fatal alerts. The
// Messages dialog that shows, saves and clears the log is the shell's (shell/errors.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/types.h"
#include "toolbox/upward.h"

// The log's field holds at most this many characters; the oldest lines give way.
constexpr std::int32_t kMessageLogLimit = 30000;

// Alerts.
constexpr std::int16_t kLaunchMemoryAlert = 129;
constexpr std::int16_t kMemoryAlert = 132;
constexpr std::int16_t kFileErrorAlert = 134;
// The file error alert of a message that needs no code or cause.
constexpr std::int16_t kFileMessageAlert = 135;
constexpr std::int16_t kTooManyWindowsAlert = 138;
constexpr std::int16_t kDiskLowAlert = 140;
constexpr std::int16_t kDisplayListAlert = 146;
constexpr std::int16_t kErrorMessageAlert = 169;
constexpr std::int16_t kFatalAlert = 143;

// The program's exit code after a fatal error.
constexpr int kFatalErrorExitCode = 2;

constexpr std::uint32_t kDiskWarningReset = 262144;

struct TERec;
extern TERec** gMessageLog;
extern std::uint8_t gShowErrorsImmediately;
extern std::uint32_t gDiskWarningThreshold;
extern std::int32_t gLastDisplayListAlert;
// Raised by the 16-bit collections that stop growing at their limit; the memory alert
// names it and lowers it.
extern std::uint8_t gInternalLimitFlag;
// Memory alerts shown so far: a step that gives up can tell whether its failure was told.
extern std::uint32_t gMemoryAlertsShown;
// Set when start-up has finished: the memory alert before it is the launch alert.
extern std::uint8_t gStartupComplete;

// What the reports need of the program above them, installed at start-up
// (InstallProgramServices, shell/errors.h).
struct ProgramServices {
  // ReleaseMemoryCushion and TakeMemoryCushion (model/arrays.h): the cushion is released
  // around an alert for a shortage.
  void (*releaseMemoryCushion)();
  void (*takeMemoryCushion)();
  // UpdatingWindow (shell/errors.h): the window whose update DrawWindow began, null for
  // none; an alert ends that update and begins it again after.
  WindowPtr (*updatingWindow)();
  // DrawCurrentFreeMemoryIndicator (shell/errors.h): the memory alert shows the figure first.
  void (*drawCurrentFreeMemoryIndicator)();
  // RedrawWholeWindow (shell/errors.h): after the display-list alert, the slot's window
  // is erased and invalidated whole.
  void (*redrawWholeWindow)(std::int16_t slot);
  // ResetUndoRedo (model/undo.h): the disk alert's second button frees the undo files.
  std::int16_t (*resetUndoRedo)();
  // EndProgram (shell/startup.h): how FatalError ends the program.
  void (*endProgram)(int code);
};
extern UpwardInterface<ProgramServices> gProgramServices;

// Appends item index of string list `list` and a CR to the log; then beeps, or shows
// alert 169 with the message and its id, by gShowErrorsImmediately.
void ShowError(std::int16_t list, std::int16_t index);
// ShowError with what the error is about (a file's name) quoted in its message, before
// the message's closing full stop.
void ShowErrorAbout(std::int16_t list, std::int16_t index, const std::string& subject);
// The latest errors shown (at most 1000, oldest first), for tests to read and clear.
struct ErrorReport {
  std::int16_t list;
  std::int16_t index;
};
std::vector<ErrorReport>& RecordedErrors();
// Alert 143 with "Id = id : code", then the program ends (exit code 2) through the
// start-up's EndProgram.
[[noreturn]] void FatalError(std::int16_t id, std::int16_t code);
// a = -100: too many windows (alert 138); otherwise the memory alert with "ID = a : b".
void ReportMemoryError(std::int32_t a, std::int32_t b);
// Alert 134 with STR# 134 item `operation` and the cause of the code; a folder, when
// given, is named with a write permission error (-61), as below.
void ReportFileError(std::int16_t operation, std::int32_t code, const char* folder = nullptr);
// Alert 134 naming the file kind of the file-type row; operation 0 open, 1 save;
// a code of -1 stands for -41.
void ReportFileErrorForFile(std::int16_t fileType, std::int16_t operation, std::int32_t code);
// The same, naming the file kind itself (support files have no label in their row).
// A folder, when given, is named with a write permission error (-61): it is the folder
// the user may not write.
void ReportFileErrorNamed(std::int16_t fileType, const char* kind, std::int16_t operation, std::int32_t code,
                          const char* folder = nullptr);
// Alert 134 saying the named file of the file-type row cannot be opened ("Unable to open
// "name" kind file."), whatever part of it failed; the cause is STR# 134 item `cause` when
// given (a format the reader does not know), else the code's.
void ReportUnreadableFile(std::int16_t fileType, const char* fileName, std::int32_t code, std::int16_t cause = 0);
// Alert 140 when the folder's volume runs low; the next warning comes at half the space.
void WarnIfDiskLow(std::int16_t folder, std::int32_t freeBytes);
// Alert 146 at most once in 3 ticks, then the window being drawn is redrawn whole.
void ReportDisplayListMemory(std::int32_t id);
// No display-list alert shown yet: the next one shows, whatever the clock read before.
void ForgetDisplayListAlert();
// 1 for the codes of the file system.
std::int16_t IsFileSystemError(std::int32_t code);
// The file manager's code for a C library error: not found, locked, write-protected,
// disk full, else an I/O error.
std::int16_t CodeOfErrno(int error);
// Writes the log as plain text (lines ended by LF) to the named file of the folder,
// through a temporary file renamed over the old one. 0 or a file-system code.
[[nodiscard]] std::int16_t SaveMessageLog(std::int16_t folder, const unsigned char* name);
