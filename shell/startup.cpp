/*
 * Brings the program up, hands it to the main loop and takes it down again. Most of the
 * initialisation runs inside the splash's own event loop, in the first update of its window, so
 * that the picture is on screen while the steps report their progress over it. The splash code
 * shares its state through gSplash, where a null window means that no splash is up. Leaving the
 * program is done by throwing ProgramExit, which WinMain or RunApplication catches and turns into
 * the exit code. The order of the steps matters: hooks come before anything that may fail, the
 * scratch folder before the splash, and the global defaults before the windows and palettes.
 */
#include "base/menuupdates.h"
#include "base/stripicons.h"
#include "base/windowservices.h"
#include "display/displayhooks.h"
#include "model/clipboard.h"
#include "model/grouptools.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "views/previewpanes.h"
#include "shell/startup.h"
#include "solids/seamround.h"
#include "solids/triangulatecore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/listpalettes.h"
#include "base/progress.h"
#include "base/streams.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/lights.h"
#include "display/modes.h"
#include "display/replay.h"
#include "display/scenememory.h"
#include "display/shadows.h"
#include "files/namedlistrecords.h"
#include "files/objectrecords.h"
#include "files/openproject.h"
#include "files/projectfile.h"
#include "files/readchecks.h"
#include "files/supportfiles.h"
#include "files/targa.h"
#include "files/underlay.h"
#include "input/screendrag.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "materials/projectimages.h"
#include "materials/styles.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/coloruses.h"
#include "model/copyname.h"
#include "model/journalrecords.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/snapsettings.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/unitsystems.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "render/hooks.h"
#include "render/kernelstart.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "shell/defaultsfile.h"
#include "shell/dialogtable.h"
#include "shell/docwindows.h"
#include "shell/errors.h"
#include "shell/instance.h"
#include "shell/listpalettes.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "shell/modelinterfaces.h"
#include "shell/opendocument.h"
#include "shell/prefsfile.h"
#include "shell/progress.h"
#include "shell/tooldispatch.h"
#include "shell/toolprompts.h"
#include "shell/tooltitles.h"
#include "shell/windowstrip.h"
#include "symbols/instancesettings.h"
#include "symbols/libraries.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/thumbnails.h"
#include "text/fontlists.h"
#include "text/fonttable.h"
#include "text/textbuilder.h"
#include "toolbox/cmdline.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/fonts.h"
#include "toolbox/menus.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshderive.h"
#include "tools/edit/cmeshedit.h"
#include "tools/edit/macros.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/texturemapdialog.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/queryhooks.h"
#include "tools/options/toolstate.h"
#include "tools/options/unitsystems.h"
#include "tools/solids/rounding.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/text/texteditor.h"
#include "tools/text/texttools.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/layerlist.h"
#include "ui/listpaletteitems.h"
#include "ui/objectslist.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"
#include "views/extcursor.h"
#include "views/feedback.h"
#include "views/namedviews.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/projectpoints.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"
#include "views/plaintextdraw.h"

std::int16_t gStartupFolder = 0;
// Set to 1 by EndProgram, QuitApplication and EmergencyShutdown, and cleared by StartApplication.
// HandleAppException reads it to tell a quit already under way (-1) from an unexpected one (1).
std::int16_t gQuitting = 0;
std::int16_t gUntitledCounter = 0;
char gLastException[80] = {};
// One byte for each fixed palette, allocated zeroed in InitGlobalDefaults and kept when the
// program is started again in the same process.
std::uint8_t* gPaletteVisibility = nullptr;
char gEnglishCoordinateChars[32] = {};
char gMetricCoordinateChars[32] = {};
char gProgramVersionText[16] = {};
char gFileVersionText[16] = {};

namespace {

constexpr std::int16_t kSplashWidth = 487;
constexpr std::int16_t kSplashHeight = 304;
constexpr std::int16_t kSplashPicture = 30617;
constexpr std::int16_t kSplashPictureMonochrome = 30618;
constexpr std::int16_t kReadOnlyFolderAlert = 156;
constexpr std::int16_t kProgressTexts = 155;
// A step is a zero-based index into the progress texts while string lists count from one, so step
// 23 shows string 24.
constexpr std::int16_t kClickToContinueStep = 23;
// The file-error alert's operation "opening".
constexpr std::int16_t kOpenFileOperation = 3;
// Project flag: the colour table has 240 colours.
constexpr std::int32_t kExtendedColorsFlag = 8;

// After every dialog: the updates set aside meanwhile, and the preview panes of a dialog
// that closed give their tool back.
void AfterDialog() {
  EndDeferredUpdatesAll();
  EndPreviewPanesWithTheirDialog();
}

// The splash, while it is up.
struct Splash {
  // Null when no splash is up; ShowStartupProgress, NoteAlertDuringStartup and CloseSplash return
  // early on it.
  WindowPtr window = nullptr;
  PicHandle picture = nullptr;
  // Set when step 1 is shown and used by the later steps to wipe the previous text, so step 1 has
  // to be the first one shown.
  Rect textRect{};
  bool dismissed = false;
  // Set when an alert appeared or the fonts were loaded while the splash was up; RunSplash then
  // paints the picture again after initialisation.
  bool redrawNeeded = false;
  // True from the end of initialisation until the splash loop is left, that is, while only a click
  // or key is awaited.
  bool waiting = false;
};
Splash gSplash;

Handle gVersionResource = nullptr;
Pattern gDrawingPattern{};
// Start-up runs once; FinishStartup's body too.
bool gFinishPending = true;
bool gStartupAlertShown = false;

// The index counts from one. The list gives a Pascal string, whose first byte is the length and
// whose text starts at byte 1.
std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The callers here pass 256 bytes, the most a Pascal string can take: a length byte and 255
// characters.
void SetPascal(unsigned char* out, const std::string& text) { CToPascalString(text.c_str(), out); }

void SetTexts(const std::string& a) {
  unsigned char t[4][256];
  SetPascal(t[0], a);
  // ParamText sets four texts at once; the unused three are made empty so that an alert cannot
  // show what an earlier one left there.
  t[1][0] = t[2][0] = t[3][0] = 0;
  ParamText(t[0], t[1], t[2], t[3]);
}

// The per-user folder for scratch files.
std::string CacheFolderHost() {
  // Only absolute paths are accepted, since a relative one would depend on the current folder.
  // With XDG_CACHE_HOME unset and HOME=/home/u the result is /home/u/.cache/kelvq. With neither
  // usable the result is empty, and ChooseScratchFolder goes on to its fallbacks.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/kelvq";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/kelvq";
  return {};
}

// The bytes 01 2C give 300. Two bytes are read without a check, so each caller tests the size
// first.
std::int16_t BigEndian16(const unsigned char* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

// A QDEF resource: its bytes, empty when missing.
std::string DefaultFontResource(std::int16_t id) {
  Handle data = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("QDEF"), id, &data, &size) != noErr || !data) return {};
  // A negative size counts as empty. The bytes are copied out before the handle is disposed of, so
  // the caller owns nothing but the string.
  std::string bytes(*data, static_cast<std::size_t>(size > 0 ? size : 0));
  DisposeHandle(data);
  return bytes;
}

std::int16_t FontNumberOf(const std::string& name) {
  unsigned char p[256];
  SetPascal(p, name);
  // The application font is the starting value, so it is the answer if GetFNum leaves the number
  // alone.
  std::int16_t number = GetAppFont();
  GetFNum(p, &number);
  return number;
}

// Draws in the current port, in white for the picture's sake, and sets the foreground back to
// black for whatever draws next. The baseline lies 12 above the bottom edge, at 292.
void DrawSplashTexts() {
  char version[64];
  FormatVersionString(version);
  char platform[32];
  PlatformName(platform);
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(gPaletteTextSize);
  TextMode(srcOr);
  RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&white);
  std::string line = std::string(version) + "  " + platform;
  unsigned char text[256];
  SetPascal(text, line);
  DrawingHooks.MoveTo(gCurrentPortDC, 16, kSplashHeight - 12, nullptr);
  DrawString(text);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

// Paints over the whole splash, the progress text included, so a caller that wants the current
// step visible must show it again afterwards. Without a picture only the version line is drawn.
void DrawSplash() {
  Rect port{0, 0, kSplashWidth, kSplashHeight};
  if (gSplash.picture) DrawPicture(gSplash.picture, &port);
  gSplash.redrawNeeded = false;
  DrawSplashTexts();
}

bool CommandLineNamesFiles() {
  std::int16_t print = 0;
  std::int16_t count = 0;
  ParseCommandLine(&print, &count);
  return count > 0;
}

// Makes hidden slot 0 or 1; a failure ends the program.
void MakeHiddenWindow(std::int16_t slot, const char* title) {
  if (InitWindowRecord(slot, kModelWindowKind) != 0) EndProgram(kExitHiddenWindowFailed);
  WindowRecord& w = gWindowRecords[slot];
  CToPascalString(title, TitleRecordOf(w)->name);
  if (OpenDocumentWindow(slot) != 0) EndProgram(kExitHiddenWindowFailed);
  // The record is looked up again after the window is opened, so a reference taken earlier is not
  // relied on if the array moved meanwhile.
  WindowRecord& opened = gWindowRecords[slot];
  opened.slotState = kSlotHidden;
  // The table and the project flag are changed together, because the flag is what says that the
  // table has 240 colours.
  if (opened.colorTable) {
    SwitchToExtendedColors(opened.colorTable, 0);
    if (opened.project.projectFlags) *opened.project.projectFlags |= kExtendedColorsFlag;
  }
  CloseUndoJournal(slot);
  // The highest slot is simply assigned, not compared, so the hidden slots must be made in
  // ascending order.
  gHighestWindowSlot = slot;
}

}  // namespace

// Does not return: the exception unwinds to WinMain during start-up or to RunApplication
// afterwards, and its code becomes the exit code. None of the saving or disposal done by
// QuitApplication takes place on this path.
void EndProgram(int code) {
  gQuitting = 1;
  throw ProgramExit{code};
}

// Gathers each progress text shown, also when no splash is up. The list lives as long as the
// process and start-up does not empty it, so a second start appends to it.
std::vector<std::string>& RecordedStartupProgress() {
  static std::vector<std::string> texts;
  return texts;
}

bool SplashWaiting() { return gSplash.window && gSplash.waiting; }

// An alert may have covered the splash, so a repaint is asked for. Once the splash is closed,
// alerts no longer count as start-up alerts.
void NoteAlertDuringStartup() {
  if (!gSplash.window) return;
  gSplash.redrawNeeded = true;
  gStartupAlertShown = true;
}

bool AlertShownDuringStartup() { return gStartupAlertShown; }

// The same name claims the single instance and goes to InitToolbox, so both must take it from
// here. The hex escape ends at Q, which is no hex digit; a letter from A to F in its place would
// be read as part of the escape.
void BuildFrameClassName(char* buffer) { std::strcpy(buffer, "kelv\xB7Q LumenField"); }

int WinMain() {
  char frameClass[256];
  BuildFrameClassName(frameClass);
  // A second instance leaves before anything is built, so there is nothing to release on this
  // path.
  if (gSingleInstanceEnabled && ClaimSingleInstance(frameClass) == kInstanceRunning) return kExitNormal;
  try {
    StartApplication();
  } catch (const ProgramExit& e) {
    ReleaseSingleInstance();
    return e.code;
  }
  return RunApplication();
}

void StartApplication() {
  gQuitting = 0;
  gFinishPending = true;
  gStartupAlertShown = false;
  // The splash takes its own updates until the update callback is installed.
  SetUpdateCallback(nullptr);
  SetQuitCallback(nullptr);
  SetReferenceThreshold(kPaletteRefBase);
  std::int32_t version = DetectPlatformKind();
  // The kind is the third byte of the version word: 0x00020000 gives 2, which PlatformName shows
  // as "Windows NT".
  gPlatformKind = (version >> 16) & 0xFF;
  gSupportNameList = gPlatformKind == kPlatformWin32s ? kShortSupportNames : kLongSupportNames;
  gStartupComplete = 0;
  InitToolboxAndApplication();
  SetEventHandler(DoEvent);
  LoadVersionResource();
  SetUpMenuBar();
  // Has to precede the splash: InitApplication, which runs inside RunSplash, clears old undo files
  // from the scratch folder and opens the redo journal there.
  ChooseScratchFolder();
  RunSplash();
  FinishStartup();
  RedrawFrameWindow();
  SetUpdateCallback(DoUpdateEvent);
  InstallQuitCallback();
  InstallMinimisedIconCallback();
  OpenCommandLineDocuments();
  ShowActiveToolTitle();
  SpinBusyCursor(2);
}

// A ProgramExit is the ordinary way out and only releases the instance. A standard exception ends
// in an emergency shutdown if HandleAppException answers 1 and is otherwise passed on unchanged;
// an exception of another type always ends in the shutdown, whatever the answer.
int RunApplication() {
  try {
    RunMainLoop();
  } catch (const ProgramExit& e) {
    ReleaseSingleInstance();
    return e.code;
  } catch (const std::exception& e) {
    if (HandleAppException(kLanguageException, e.what()) == 1) {
      EmergencyShutdown();
      return kExitEmergency;
    }
    throw;
  } catch (...) {
    HandleAppException(kLanguageException, "unknown exception");
    EmergencyShutdown();
    return kExitEmergency;
  }
}

// Answers 1 when the program must shut down, 0 when the exception is to be passed on, and -1 for a
// quit exception while already quitting. Codes from 0xC0000000 up are fatal: 0xC0000005 gives 1,
// 0x80000003 gives 0. The text is kept in gLastException, where the eight hex digits and the space
// leave 70 characters for the description; a longer one is cut.
std::int16_t HandleAppException(std::uint32_t code, const char* description) {
  std::memset(gLastException, 0, sizeof gLastException);
  std::snprintf(gLastException, sizeof gLastException, "%08X %s", code, description ? description : "");
  if (code == kQuitException) return gQuitting ? -1 : 1;
  return code >= 0xC0000000u ? 1 : 0;
}

// The way out after a fatal exception. Unlike QuitApplication it asks nothing and saves neither
// the extensions file nor the start-up defaults; it removes the undo files and frees the interface
// objects while the toolbox still runs.
void EmergencyShutdown() {
  if (gScratchFolder >= 0) DeleteAllUndoFiles(gScratchFolder);
  DisposeShellTextFields();
  DisposeShellDrawingObjects();
  gQuitting = 1;
  ShutdownToolbox();
  ReleaseSingleInstance();
}

void InstallHooks() {
  // Each interface the layers below call up through, installed by its owner.
  InstallProgramServices();
  InstallDialogKit();
  InstallTextFieldKeys();
  InstallWindowServices();
  InstallMenuUpdates();
  InstallListPaletteOwners();
  InstallModelViewNotices();
  InstallModelCacheReleases();
  InstallModelPaletteRefreshes();
  InstallObjectAttributeServices();
  InstallSurfaceStyleListRoutines();
  InstallJournalRecordFormats();
  InstallUndoReplayEvents();
  InstallProjectFileMaterials();
  InstallRenderMessages();
  InstallWindowRenderRecords();
  InstallLibraryFileSearch();
  InstallSymbolsPaletteRoutines();
  InstallSymbolLevelDisplay();
  InstallRoundingMeshGenerator();
  InstallTextEditing();
  InstallDisplayHooks();
  InstallObjectSnapping();
  InstallRenderMemoryReleases();
  InstallRenderRegionTracking();
  InstallShaderDialogProcs();
  InstallToolServices();
  InstallQueryRebuilds();
  InstallPreferencesFiles();
}

void InitToolboxAndApplication() {
  char frameClass[256];
  BuildFrameClassName(frameClass);
  InitToolbox(frameClass);
  // The layer's own messages come up as the program's alerts.
  SetAlertCallback(AlertCallback);
  // The program's own folder, where its support files are.
  gStartupFolder = 0;
  SelectBusyCursorSet();
  gInternalLimitFlag = 0;
  ForgetDisplayListAlert();
  gDialogDepth = -1;
  // Before anything that may stop the program: a fatal error ends it through its hook.
  InstallHooks();
  PreloadErrorAlerts();
  InitDisplayGlobals();
  InitSegmentFlags();
  InitDefaultFonts();
  gCurrentWindowKind = kModelWindowKind;
  gWindowStripPaletteIndex = 0;
}

void PreloadErrorAlerts() {
  // The alerts that report a shortage must not need memory of their own later.
  unsigned char text[256];
  // The texts themselves are dropped; the calls are made for the loading they cause.
  for (std::int16_t list : {131, 134, 135, 136, 137}) GetIndString(text, list, 1);
  for (std::int16_t id : {132, 134, 142, 129}) FindDialogTemplate(id);
}

// Values are settled in three layers: the system's defaults, then the QDEF resources where
// present, then the port's font and the fixed-width one. The sizes from resources 128 and 131
// last, while the fonts named by 129, 130 and 132 give way to the final layer. A size resource
// shorter than two bytes leaves the default size.
void InitDefaultFonts() {
  gPaletteTextSize = gFixedTextSize = GetDefFontSize();
  gPaletteFont = gFixedFont = gThirdFont = GetAppFont();
  std::string size = DefaultFontResource(128);
  if (size.size() >= 2) gPaletteTextSize = BigEndian16(reinterpret_cast<const unsigned char*>(size.data()));
  std::string first = DefaultFontResource(129);
  if (!first.empty()) gPaletteFont = FontNumberOf(first.c_str());
  std::string second = DefaultFontResource(130);
  if (!second.empty()) gFixedFont = FontNumberOf(second.c_str());
  std::string secondSize = DefaultFontResource(131);
  if (secondSize.size() >= 2) gFixedTextSize = BigEndian16(reinterpret_cast<const unsigned char*>(secondSize.data()));
  std::string third = DefaultFontResource(132);
  if (!third.empty()) gThirdFont = FontNumberOf(third.c_str());
  // The port's font and a fixed-width one win over the resources' names.
  std::int16_t portFont = GetPortTextFont(CurrentPort());
  gPaletteFont = gThirdFont = portFont;
  gFixedFont = FontNumberOf("Courier New");
}

void LoadVersionResource() {
  gVersionResource = GetResource(FourCC("vers"), 1);
  if (!gVersionResource) FatalError(-1, 9);
}

void FormatVersionString(char* buffer) {
  buffer[0] = 0;
  Handle data = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("vers"), 1, &data, &size) != noErr || !data || size < 4) {
    if (data) DisposeHandle(data);
    return;
  }
  const auto* v = reinterpret_cast<const unsigned char*>(*data);
  std::string text;
  char part[64];
  std::snprintf(part, sizeof part, "v %ld.%ld.%ld", static_cast<long>(v[0]), static_cast<long>(v[1] >> 4),
                static_cast<long>(v[1] & 15));
  text = part;
  unsigned char stage = v[2];
  unsigned char revision = v[3];
  if (stage != 0x80) {
    const char* letter = stage == 0x20 ? "g" : stage == 0x40 ? "a" : stage == 0x60 ? "b" : "";
    if (*letter) {
      std::snprintf(part, sizeof part, "%s%d ", letter, revision);
      text += part;
    }
    // The short version string follows the region code.
    if (size > 6) {
      std::size_t length = v[6];
      // Byte 6 is the string's length and the text starts at byte 7; a length that runs past the
      // resource leaves the string out.
      if (7 + length <= static_cast<std::size_t>(size)) text.append(reinterpret_cast<const char*>(v + 7), length);
    }
  } else if (revision != 0) {
    std::snprintf(part, sizeof part, ".%d", revision);
    text += part;
  }
  DisposeHandle(data);
  std::snprintf(buffer, 64, "%s", text.c_str());
}

void PlatformName(char* buffer) {
  static constexpr const char* kNames[3] = {"Windows", "Windows 95", "Windows NT"};
  // Kinds outside 0 to 2 fall back to the last name. The longest name needs 11 bytes with its
  // terminator.
  std::strcpy(buffer, gPlatformKind >= 0 && gPlatformKind <= 2 ? kNames[gPlatformKind] : "Windows NT");
}

void ChooseScratchFolder() {
  std::string cache = CacheFolderHost();
  std::int16_t folder = -1;
  if (!cache.empty()) {
    std::error_code error;
    // The error_code form keeps a failure from throwing; a folder that could not be made is caught
    // by the two tests that follow.
    std::filesystem::create_directories(cache, error);
    if (GetWorkingDirNumber((win32::WindowsPath(cache) + "\\").c_str(), &folder) != noErr) folder = -1;
  }
  if (folder >= 0 && TestScratchFolderWritable(folder) == 0) {
    gScratchFolder = folder;
    return;
  }
  // The cache folder failed, so the user is told which one it was. After that the startup volume
  // is tried, then the system folder, and 0 stands in if even that is not found.
  SetTexts(cache);
  ShowAlert(kReadOnlyFolderAlert, 1);
  if (TestScratchFolderWritable(GetStartupVolume()) == 0) {
    gScratchFolder = GetStartupVolume();
    return;
  }
  std::int16_t system = 0;
  gScratchFolder = GetSystemFolder(&system) == noErr ? system : 0;
}

void ShowStartupProgress(std::int16_t step) {
  std::string text = ListText(kProgressTexts, static_cast<std::int16_t>(step + 1)) + "...";
  RecordedStartupProgress().push_back(text);
  if (!gSplash.window) return;
  GrafPtr saved = CurrentPort();
  SetPort(gSplash.window);
  Rect port{0, 0, kSplashWidth, kSplashHeight};
  // The text's baseline is at 28, and the rectangle reaches 3 below it for descenders. With a text
  // size of 12 it runs from (287, 16) to (487, 31).
  if (step == 1) gSplash.textRect = Rect{port.right - 200, 28 - gPaletteTextSize, port.right, 31};
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(gPaletteTextSize);
  // Step 1 has no earlier text to wipe. For the others the clip limits the repaint to the text's
  // corner; without it the picture would also cover the version line at the bottom.
  if (step != 1 && gSplash.picture) {
    // The picture under the text rectangle is the saved background.
    ClipRect(&gSplash.textRect);
    DrawPicture(gSplash.picture, &port);
    ClipRect(&port);
  }
  unsigned char p[256];
  SetPascal(p, text);
  TextMode(srcOr);
  RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&white);
  std::int16_t width = StringWidth(p);
  // Right-aligned 11 from the edge: a text 100 wide starts at 487 - 11 - 100 = 376.
  DrawingHooks.MoveTo(gCurrentPortDC, port.right - 11 - width, 28, nullptr);
  DrawString(p);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  // GDI may hold drawing back in a batch. The step that follows can take long without handling
  // events, so the text is pushed out now.
  win32::GdiFlush();
  SetPort(saved);
}

// May be called when the splash is already gone: RunSplash closes it and FinishStartup calls this
// again. Resetting gSplash is what makes the second call return at once.
void CloseSplash() {
  if (!gSplash.window) return;
  if (gSplash.picture) KillPicture(gSplash.picture);
  DisposeWindow(gSplash.window);
  gSplash = Splash{};
  // The desktop is drawn again, where the splash was included: the bits kept under the
  // splash date from before the desktop was painted.
  if (gFrameWindow)
    win32::RedrawWindow(gFrameWindow, nullptr, nullptr, win32::RDW_INVALIDATE | win32::RDW_ERASE | win32::RDW_ALLCHILDREN);
}

// Shows the splash and runs InitApplication exactly once: normally in the first update, after the
// picture is drawn, or after the loop if the user left it sooner. Afterwards it waits for a click,
// Return or Enter, unless the command line names files.
void RunSplash() {
  gSplash = Splash{};
  Rect screen{};
  GetMainScreenRect(&screen);
  // Centred on the main screen: at 1024 by 768 the corner is (268, 232). On a screen 350 high the
  // centred top would be 23, and the limit below raises it to 28.
  std::int32_t left = screen.left + (screen.right - screen.left - kSplashWidth) / 2;
  std::int32_t top = screen.top + (screen.bottom - screen.top - kSplashHeight) / 2;
  if (top < 28) top = 28;
  Rect bounds{left, top, left + kSplashWidth, top + kSplashHeight};
  static const unsigned char kNoTitle[1] = {0};
  gSplash.window = NewWindow(nullptr, &bounds, kNoTitle, 0, 2, kInFront, 0, -1);
  if (!gSplash.window) FatalError(-1, 666);
  std::int16_t depth = GetDevicePixelDepth(GetMainDevice());
  if (depth < 2) gSplash.picture = GetPicture(kSplashPictureMonochrome);
  // Also the fallback when the monochrome picture cannot be loaded. If neither is there, the
  // splash shows only its texts.
  if (!gSplash.picture) gSplash.picture = GetPicture(kSplashPicture);
  ShowWindow(gSplash.window);
  SetPort(gSplash.window);
  bool initialised = false;
  bool quitAsked = false;
  std::int16_t mask = static_cast<std::int16_t>(~(1 << 10));
  for (;;) {
    EventRecord e{};
    if (!GetNextEvent(mask, &e)) {
      IdleWait();
      continue;
    }
    if (e.what == activateEvt && EventWindow(e) == gSplash.window) {
      Rect port{0, 0, kSplashWidth, kSplashHeight};
      SetPort(gSplash.window);
      // Invalidating the window brings an update event, and it is there that the picture is drawn
      // and initialisation starts.
      InvalRect(&port);
      continue;
    }
    if (e.what == updateEvt) {
      if (EventWindow(e) != gSplash.window) {
        // No update callback is installed yet, so other windows that initialisation opens are
        // painted from this loop.
        DoUpdateEvent(EventWindow(e));
        continue;
      }
      BeginUpdate(gSplash.window);
      DrawSplash();
      EndUpdate(gSplash.window);
      // Later updates only repaint; the flag also tells the code after the loop whether
      // initialisation still has to run.
      if (!initialised) {
        initialised = true;
        InitApplication();
        SetCursorKind(0);
        SetMenuBarState(-1, 0);
        if (CommandLineNamesFiles()) break;
        mask = everyEvent;
        gSplash.waiting = true;
        // The repaint wipes the step text, so the last step is shown again over it.
        if (gSplash.redrawNeeded) {
          SetPort(gSplash.window);
          DrawSplash();
          ShowStartupProgress(kClickToContinueStep);
        }
      }
      continue;
    }
    // A request to quit ends the splash and is taken up once the program runs.
    if (e.what == platformEvt && e.platformMessage.message == kMsgQuit) {
      quitAsked = true;
      break;
    }
    // A key event carries its character in the low byte of the message: 3 is Enter and 13 is
    // Return. The event's kind is not tested beyond excluding clicks and null events.
    std::int16_t low = static_cast<std::int16_t>(e.message & 0xFF);
    bool keyOrOther = e.what != mouseDown && e.what != nullEvent && (low == 3 || low == 13);
    if (e.what == mouseDown || (e.what == platformEvt && e.platformMessage.message == kMsgMenuBarBlocked) ||
        keyOrOther) {
      gSplash.dismissed = true;
      break;
    }
  }
  gSplash.waiting = false;
  SetMenuBarState(1, 0);
  // The loop was left by a click, a key or a quit before the first update, so the work that update
  // would have done is done here.
  if (!initialised) {
    SetPort(gSplash.window);
    DrawSplash();
    InitApplication();
    SetCursorKind(0);
  }
  CloseSplash();
  // The request was taken off the queue by the splash loop; it is posted again so that DoEvent
  // meets it with the program fully set up.
  if (quitAsked && gFrameWindow) win32::PostMessageA(gFrameWindow, kMsgQuit, 0, 0);
}

void InitApplication() {
  ShowStartupProgress(1);
  // Code resources do not exist here; nothing is released.
  BuildAttributeTagTable();
  AllocateHeightLists();
  if (std::int16_t r = CreateGlobalUnderlay()) FatalError(r, 911);
  ShowStartupProgress(2);
  InitDefaultTextSettings();
  ShowStartupProgress(3);
  // Must come before InitGlobalDefaults, which ends by installing the English unit defaults.
  BuildUnitDefaults();
  ShowStartupProgress(3);
  InitGlobalDefaults();
  ShowStartupProgress(4);
  RegisterFileTypes();
  SetDialogAnchorToScreen();
  // The step numbers choose a text and are not a running count, so 22 may come before 6.
  ShowStartupProgress(22);
  if (std::int16_t r = InitRenderKernel()) FatalError(r, 911);
  ShowStartupProgress(6);
  InitWindowTemplate();
  InitTemplateRenderRecords();
  ResetGlobalUnderlay();
  ShowStartupProgress(7);
  LoadIconsMenuFile();
  // The dimension tools have no handler.
  DimToolRange(367, 371);
  ShowStartupProgress(8);
  CreateFloatingPalettes();
  InitScratchObject();
  ShowStartupProgress(9);
  SetDialogUpdateHooks(BeginDeferredUpdatesAll, AfterDialog);
  ShowStartupProgress(10);
  ReadExtensionsFile();
  ShowStartupProgress(11);
  LoadDefaultSurfaceStyles();
  ShowStartupProgress(12);
  MakeDefaultLights();
  AllocLightSymbolBuffer();
  ShowStartupProgress(14);
  LoadStartupDefaults();
  ShowStartupProgress(15);
  DeleteStaleUndoFiles(gScratchFolder);
  // Tested only after LoadStartupDefaults has run, so that stored preferences can decide it.
  if (gPreferenceFlags & kLoadFontsAtLaunch) {
    ShowStartupProgress(16);
    LoadFontLists();
    gSplash.redrawNeeded = true;
  }
  InitRulerTextBuffers();
  ShowStartupProgress(18);
  RebuildHeightsMenu();
  SetModelingMenuItems();
  SetMenusForWindowState(0);
  ResetTextureDrawPointers();
  InitInstanceBoxTables();
  gHighestWindowSlot = -1;
  // MakeHiddenWindow indexes the record array directly, so the array has to exist before the first
  // hidden window is made.
  if (GrowWindowRecords(10) != 0) EndProgram(kExitHiddenWindowFailed);
  ShowStartupProgress(19);
  MakeHiddenWindow(kClipboardSlot, "ClipBoard");
  ShowStartupProgress(20);
  MakeHiddenWindow(kScratchProjectSlot, "Temp Ruzeri");
  Handle script = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("SCoc"), 0, &script, &size) == noErr && script) {
    if (size >= 2) gFontScriptCode = BigEndian16(reinterpret_cast<const unsigned char*>(*script));
    DisposeHandle(script);
  }
  ShowStartupProgress(21);
  // The redo journal is set up under a bare file name, so the current folder is made the scratch
  // folder before it is opened.
  SetCurrentFolder(gScratchFolder);
  OpenRedoJournal();
  GivePreviewWorldsPalette(gDefaultColorTable ? gDefaultColorTable->palette : nullptr);
  ShowStartupProgress(kClickToContinueStep);
}

// Puts the globals back to their starting values, also on a second start in one process. The
// window records are freed and made anew later, while the palette array, the drawing region and
// the visibility bytes are reused if they are still there.
void InitGlobalDefaults() {
  NewDefaultColorTable();
  TakeMemoryCushion();
  gActiveToolId = kPickToolId;
  gShapeObjectType = 201;
  gPolygonSegments = 6;
  gCircleSegments = 24;
  gCircleInputMethod = 0;
  gConstructThrough = 0;
  gStreamDistance = 24;
  gTransformCopyMode = 0;
  gToolInputKind = 0;
  gToolInputActive = 0;
  gViewKeyTool = -1;
  // Relative coordinates and direction snaps start from the origin, also when the program
  // is started again in one process.
  gLastClickPoint = gPreviousClickPoint = ModelPoint{0, 0, 0};
  gLastTrackedPoint = gPreviousTrackedPoint = ModelPoint{0, 0, 0};
  if (gWindowRecords) {
    DisposePtr(reinterpret_cast<Ptr>(gWindowRecords));
    gWindowRecords = nullptr;
  }
  gHighestWindowSlot = -1;
  gWindowSlotCount = 0;
  gCurrentWindow = -1;
  gLastCursorPoint.h = -700;
  InitClickTimes();
  ForgetClicks();
  gCurrentCoordinateField = nullptr;
  gCoordinateFieldIndex = 0;
  gSavedCoordinateFieldIndex = -1;
  gCoordinateFieldEdited = 0;
  gLastEntryKey = -1;
  // Both lists hold the space, digits, minus, point, degree sign and compass letters; the English
  // one adds the foot and inch marks and the slash, the metric one the letters M, D and C. Each
  // must stay under 32 bytes with its terminator.
  std::strcpy(gEnglishCoordinateChars, " 1234567890-.\xB0'\"/NnSsEeWw");
  std::strcpy(gMetricCoordinateChars, " 1234567890-.\xB0MmDdCcNnSsEeWw");
  gCurrentUnitTable = gEnglishCoordinateChars;
  if (!gFloatingPalettes)
    gFloatingPalettes = reinterpret_cast<FloatingPalette*>(NewPtrClear(sizeof(FloatingPalette) * kFloatingPaletteCount));
  if (gFloatingPalettes)
    for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i) gFloatingPalettes[i].contentIndex = -1;
  // Runs for a reused array too. Zeroed memory would read as content index 0, so "none" has to be
  // written as -1.
  std::strcpy(gProgramVersionText, "0.9b10");
  std::strcpy(gFileVersionText, "7.3g10");
  double version = 0;
  std::sscanf(gFileVersionText, "%lf", &version);
  // The scan stops at the letter, so "7.3g10" reads as 7.3 and gives 73. Adding a half before the
  // floor keeps a product that lands just under 73 from becoming 72.
  gProjectFileVersion = ClampToInteger<std::int16_t>(std::floor(10 * version + 0.5));
  gUntitledCounter = 0;
  if (!gDrawingAreaRegion) gDrawingAreaRegion = NewRgn();
  if (!gPaletteVisibility) {
    gPaletteVisibility = reinterpret_cast<std::uint8_t*>(NewPtrClear(kFixedPaletteCount));
    if (!gPaletteVisibility) FatalError(MemError(), 1020);
  }
  std::strcpy(gRedoJournalFile.path, "redoscrp.qsr");
  InitConeOfVisionDefaults();
  CreateMessageLog();
  // English unless the installation says otherwise.
  SetDefaultUnitFormat(kEnglishUnits);
  InitNumericCharacters();
  gCurrentUnitFormat = &gDefaultUnitFormat;
  InitViewWorkTable();
  GetIndPattern(&gDrawingPattern, 0, 4);
  InstallUnitDefaults(kEnglishUnits, 1);
}

std::int16_t CreateGlobalUnderlay() {
  // Made anew: a record already there takes its initial values again.
  if (gGlobalUnderlay) UnloadUnderlayImage(WindowUnderlay(gGlobalUnderlay));
  InitUnderlay(&gGlobalUnderlay);
  return gGlobalUnderlay ? 0 : memFullErr;
}

std::int16_t ResetGlobalUnderlay() {
  if (!gGlobalUnderlay) return CreateGlobalUnderlay();
  UnloadUnderlayImage(WindowUnderlay(gGlobalUnderlay));
  return InitUnderlay(&gGlobalUnderlay) ? 0 : memFullErr;
}

void AllocateHeightLists() {
  for (HeightList& list : gHeightLists) {
    // Arrays from an earlier start are kept; setting both indexes to -1 is what empties a list,
    // whatever its values still hold.
    if (!list.values) list.values = reinterpret_cast<double*>(NewPtrClear(kHeightListSize * sizeof(double)));
    if (!list.values) FatalError(MemError(), 12);
    list.last = -1;
    list.current = -1;
  }
}

void InitScratchObject() { InitObjectRecord(&gScratchObject); }

void FinishStartup() {
  // The body runs once for each StartApplication, which sets the flag again.
  if (!gFinishPending) return;
  gFinishPending = false;
  CloseSplash();
  FitToolsPalette();
  RememberStripPalettesShown();
  ShowPalettes();
  SwitchToolSetPalettes(kDraftingToolSet, kModelingToolSet);
  SetActiveToolsFromPalette(gCurrentWindowKind);
  UpdatePaletteClipRegion();
  EventRecord e{};
  while (GetNextEvent(everyEvent, &e)) DoEvent(&e);
  // Set only after the waiting events have been handled, so DoEvent still sees start-up as
  // unfinished while it works through them.
  gStartupComplete = 1;
}

void OpenCommandLineDocuments() {
  std::int16_t print = 0;
  std::int16_t count = 0;
  ParseCommandLine(&print, &count);
  if (count == 0) {
    OpenStartupDocument();
    return;
  }
  if (print != 0 && print != 1) return;
  for (std::int16_t i = 1; i <= count; ++i) {
    std::int16_t remembered = gCurrentWindow;
    CommandLineFile file{};
    GetCommandLineFile(i, &file);
    if (file.name[0] == 0) {
      // A name whose folder cannot be found.
      ReportFileError(kOpenFileOperation, fnfErr);
      continue;
    }
    // Without printing, the document simply stays open. When printing, the menu commands run only
    // if the file opened without error.
    std::int16_t result = OpenDocumentByType(file.folder, file.name);
    if (print == 1) {
      if (result == 0) {
        DoFileMenu(14);
        DoFileMenu(15);
        DoFileMenu(17);
      }
      // Only a window that this file brought up is dealt with here; if the current window did not
      // change, the one that was there before is left alone. The modified flag is cleared before
      // the menu command acts on the window.
      if (gCurrentWindow != remembered && gCurrentWindow >= 0) {
        WindowRecord& w = gWindowRecords[gCurrentWindow];
        if (w.modified) *w.modified = 0;
        DoFileMenu(6);
      }
    }
  }
  ReleaseCommandLine(count);
}

void OpenStartupDocument() {
  if (gHighestWindowSlot >= kFirstDocumentSlot) {
    // Any document slot in use, hidden ones not counted, means there is already something to work
    // on, so the start-up action is skipped.
    for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot; ++s)
      if (gWindowRecords[s].slotState != kSlotFree) return;
  }
  switch (gStartupAction) {
    case 0:
      DoFileMenu(1);
      break;
    case 2:
      DoFileMenu(4);
      if (gCurrentWindow < 0) SetMenusForWindowState(0);
      break;
    default:
      break;
  }
}

// Takes over the memory block passed in lParam and frees it on each path once it is known to
// exist, even if it cannot be locked. The result is always 0, and a file that fails to open does
// not stop the ones after it.
std::int16_t OpenDroppedFiles(const EventRecord* event) {
  if (!event) return 0;
  auto block = reinterpret_cast<win32::HGLOBAL>(event->platformMessage.lParam);
  if (!block) return 0;
  std::size_t size = win32::GlobalSize(block);
  auto* records = static_cast<DroppedFileRecord*>(win32::GlobalLock(block));
  if (records) {
    // The count travels with the block, and never beyond what the block holds.
    std::size_t count = size / sizeof(DroppedFileRecord);
    std::size_t told = static_cast<std::size_t>(event->platformMessage.wParam);
    // With room for three records and a stated count of five, three are opened. The stated count
    // is needed as well, since GlobalSize may report more than was asked for.
    if (told < count) count = told;
    for (std::size_t i = 0; i < count; ++i) {
      DroppedFileRecord& r = records[i];
      // The name may fill its field without a terminator, hence the bounded length; 255 is the
      // most a Pascal length byte can tell.
      std::size_t length = strnlen(r.name, sizeof r.name);
      if (length > 255) length = 255;
      unsigned char name[256];
      name[0] = static_cast<unsigned char>(length);
      std::memcpy(name + 1, r.name, length);
      OpenDocumentByType(r.folder, name);
    }
    win32::GlobalUnlock(block);
  }
  win32::GlobalFree(block);
  return 0;
}

void InstallQuitCallback() { SetQuitCallback(QuitFromSystem); }

std::int32_t QuitFromSystem() {
  DoMenuCommand(kFileMenu, 19);
  return 1;
}

void QuitApplication() {
  // A zero answer means the quit was called off: the palettes are refreshed and the program goes
  // on. Past this point the function never returns normally but ends by throwing ProgramExit.
  if (!DoWindowsMenu(5)) {
    UpdateColorsPalette();
    InvalidateChangedStripPalettes(-1, -1);
    return;
  }
  DisposeShellTextFields();
  if (gWindowRecords) {
    FreeWindowRecord(kClipboardSlot);
    FreeWindowRecord(kScratchProjectSlot);
  }
  // Both files are written while the window records, colour table and fonts still exist; the
  // disposal below must stay after them.
  WriteExtensionsFile();
  SaveStartupDefaults();
  if (gWindowRecords) DisposePtr(reinterpret_cast<Ptr>(gWindowRecords));
  gWindowRecords = nullptr;
  gWindowSlotCount = 0;
  gHighestWindowSlot = -1;
  gCurrentWindow = -1;
  DisposeShellDrawingObjects();
  ReleasePreviewWorlds();
  FreeViewWorkTable();
  FreeFontLists();
  // The redo journal goes with the run.
  if (gScratchFolder >= 0) {
    SetCurrentFolder(gScratchFolder);
    // Closed before it is deleted, since an open file may refuse deletion. The folder noted in the
    // file record is used if there is one, otherwise the scratch folder.
    CloseFileStream(&gRedoJournalFile);
    if (gRedoJournalFile.path[0]) {
      std::string path = HostFolderPath(gRedoJournalFile.folder >= 0 ? gRedoJournalFile.folder : gScratchFolder);
      if (!path.empty()) std::remove((path + "/" + gRedoJournalFile.path).c_str());
    }
  }
  gQuitting = 1;
  DisposeSegmentFlags();
  ShutdownToolbox();
  // The handler that catches the exception below releases the instance once more, so the release
  // has to tolerate a second call.
  ReleaseSingleInstance();
  throw ProgramExit{kExitNormal};
}

// Each pointer is cleared after its field is disposed of, so an emergency shutdown that follows a
// partly completed quit does not dispose of it twice.
void DisposeShellTextFields() {
  for (TEHandle& field : gCoordinateFields) {
    if (field) TEDispose(field);
    field = nullptr;
  }
  if (gMessageLog) TEDispose(gMessageLog);
  gMessageLog = nullptr;
  DisposePromptFields();
}

void DisposeShellDrawingObjects() {
  DisposeDisplayGlobals();
  if (gDrawingAreaRegion) win32::DeleteObject(gDrawingAreaRegion);
  gDrawingAreaRegion = nullptr;
  if (gFloatingPalettes) {
    for (std::int16_t i = 0; i < kFixedPaletteCount; ++i) {
      FloatingPalette& p = gFloatingPalettes[i];
      if (!p.window) continue;
      // The palette belongs to a colour table, not to the window.
      SetPalette(p.window, nullptr, 0);
      p.colorPalette = nullptr;
      DisposeWindow(p.window);
      p.window = nullptr;
    }
  }
  // Comes after the palette windows have given up the colour palette, so no window still refers to
  // it when it is disposed of here.
  if (gDefaultColorTable) {
    if (gDefaultColorTable->palette) DisposePalette(gDefaultColorTable->palette);
    DisposePtr(reinterpret_cast<Ptr>(gDefaultColorTable));
    gDefaultColorTable = nullptr;
  }
  FreeMenuBar();
}
