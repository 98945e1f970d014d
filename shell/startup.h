// Start-up and shutdown: the single-instance check, the fixed sequence of start-up
// steps (most of them under the splash window, which reports their progress), the
// first document, and the two ways out: the Quit road and the emergency shutdown
// after an exception escapes the main loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/appsettings.h"
#include "base/errors.h"
#include "toolbox/types.h"

struct EventRecord;

// Exit codes of the program.
constexpr int kExitNormal = 0;
constexpr int kExitHiddenWindowFailed = 1;
constexpr int kExitFatal = kFatalErrorExitCode;
constexpr int kExitEmergency = 3;

// How the program ends once Quit or a fatal error has done its work: thrown, and
// caught by WinMain, which answers the code.
struct ProgramExit {
  int code;
};

extern std::int16_t gStartupFolder;
extern std::int16_t gQuitting;
extern std::int16_t gUntitledCounter;
extern char gLastException[80];
// 15 bytes: palettes hidden by Palettes > Hide Palettes.
extern std::uint8_t* gPaletteVisibility;
// The characters a coordinate field accepts in each unit system.
extern char gEnglishCoordinateChars[32];
extern char gMetricCoordinateChars[32];
// The version texts.
extern char gProgramVersionText[16];
extern char gFileVersionText[16];

// The whole program: start-up, then the main loop; answers the exit code.
int WinMain();
// Steps before the main loop (the instance check excepted); throws ProgramExit when
// the program must end.
void StartApplication();
// The main loop under the exception guard; answers the exit code.
int RunApplication();

// Its result: 1 handle (end through EmergencyShutdown), -1 continue, 0 pass on.
std::int16_t HandleAppException(std::uint32_t code, const char* description);
constexpr std::uint32_t kQuitException = 0x60000001;
constexpr std::uint32_t kLanguageException = 0xE06D7363;  // an escaping C++ exception
void EmergencyShutdown();
// Ends the program with the exit code (the main routine's catch).
void EndProgram(int code);

void BuildFrameClassName(char* buffer);
void InitToolboxAndApplication();
// Fills every hook through which a lower layer reaches the views, the display, the
// palettes and the tools. The start-up calls it; so may a test that drives the model
// or an engine without starting the program.
void InstallHooks();
void PreloadErrorAlerts();
void InitDefaultFonts();
void LoadVersionResource();
void FormatVersionString(char* buffer);
void PlatformName(char* buffer);
// The per-user cache folder, made when missing; else alert 156 and folder 0 or the system folder.
void ChooseScratchFolder();
void RunSplash();
void ShowStartupProgress(std::int16_t step);
void CloseSplash();
void InitApplication();
void InitGlobalDefaults();
std::int16_t CreateGlobalUnderlay();
// The underlay new windows start with, back to its built-in values (made when there is
// none): a start of the program, and the project options' Defaults.
std::int16_t ResetGlobalUnderlay();
void AllocateHeightLists();
void InitScratchObject();
void FinishStartup();
void OpenCommandLineDocuments();
void OpenStartupDocument();
std::int16_t OpenDroppedFiles(const EventRecord* event);
void InstallQuitCallback();
std::int32_t QuitFromSystem();
// File > Quit: returns only when a project refused to close.
void QuitApplication();
void DisposeShellTextFields();
void DisposeShellDrawingObjects();

// Progress texts the splash showed since start, for tests.
std::vector<std::string>& RecordedStartupProgress();
// Whether the splash is waiting to be dismissed.
bool SplashWaiting();
// An alert of the toolbox layer came up: while the splash is up it is drawn again
// once start-up has run (the alert lay over it). Reached from ui through
// DialogKit (base/dialogrunner.h).
void NoteAlertDuringStartup();
// Whether an alert came up while the splash was up, in this start.
bool AlertShownDuringStartup();
