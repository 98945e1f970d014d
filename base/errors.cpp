/*
 * Turns error codes into alerts with texts from string lists, and keeps a message log and a
 * bounded record of list errors beside them. The texts travel as Pascal strings through ParamText,
 * and the reports that return put the drawing port back after the alert. The file error reports
 * differ in how they find the cause, then meet in ShowFileErrorAlert. The memory and display-list
 * reports also suspend a window update in progress. Work belonging to higher layers goes through
 * the hooks in gProgramServices, each tested before it is called.
 */
#include "base/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/drawstate.h"
#include "base/filetypes.h"
#include "base/streams.h"
#include "platform/win32/paths.h"
#include "platform/win32/system.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"

TERec** gMessageLog = nullptr;
std::uint8_t gShowErrorsImmediately = 1;
// Free space must fall below this before the next disk warning; WarnIfDiskLow lowers it after a
// warning and raises it again once space returns.
std::uint32_t gDiskWarningThreshold = kDiskWarningReset;
std::int32_t gLastDisplayListAlert = 0;
// Serves for one memory alert: ReportMemoryError adds an extra text while it is set, then clears
// it.
std::uint8_t gInternalLimitFlag = 0;
std::uint32_t gMemoryAlertsShown = 0;
std::uint8_t gStartupComplete = 0;

UpwardInterface<ProgramServices> gProgramServices("ProgramServices");

namespace {

// Milliseconds become sixtieths of a second, so 1000 gives 60. The product is formed in 64 bits
// because it would overflow 32 long before the clock itself wraps.
std::int32_t Ticks() { return static_cast<std::int32_t>(static_cast<std::uint64_t>(win32::GetTickCount()) * 60 / 1000); }

// The first byte holds the length, so text beyond 255 bytes is cut; `out` needs room for 256.
void ToPascal(unsigned char* out, const std::string& text) {
  std::size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// All four texts are replaced together, so an empty argument keeps a text of an earlier alert from
// showing again.
void SetTexts(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  unsigned char t[4][256];
  ToPascal(t[0], a);
  ToPascal(t[1], b);
  ToPascal(t[2], c);
  ToPascal(t[3], d);
  ParamText(t[0], t[1], t[2], t[3]);
}

// The code as alert 134 shows it: left-aligned and padded to five characters (a
// longer code is shown whole).
std::string CodeText(std::int32_t code) {
  char text[32];
  std::snprintf(text, sizeof text, "%-5ld", static_cast<long>(code));
  return text;
}

// The log keeps its newest lines: whole lines are dropped from its start until `adding`
// more characters fit in the field.
void MakeRoomInLog(std::int32_t adding) {
  std::int32_t length = TEGetTextLength(gMessageLog);
  if (length + adding <= kMessageLogLimit) return;
  Handle text = nullptr;
  TEGetText(gMessageLog, &text);
  std::int32_t cut = length;
  if (text && adding < kMessageLogLimit) {
    const char* t = *text;
    // This is the least that must go, and at least 1 here, so t[cut - 1] is valid. The loop then
    // moves on to the next line start: with 40 characters too many and line ends at characters 30
    // and 55, 55 are dropped. If no line end follows, the whole log goes.
    cut = length + adding - kMessageLogLimit;
    while (cut < length && t[cut - 1] != '\r' && t[cut - 1] != '\n') ++cut;
    // A CR LF pair is dropped whole, or the log would begin with a stray LF.
    if (cut < length && t[cut - 1] == '\r' && t[cut] == '\n') ++cut;
  }
  TEReleaseText(&text);
  TESetSelect(0, cut, gMessageLog);
  TEDelete(gMessageLog);
}

void AppendToLog(const unsigned char* text) {
  if (!gMessageLog) return;
  TESetOwnerWindow(gMessageLog, kParkField);
  // The extra character is the CR that ends the line.
  std::int32_t adding = text[0] + 1;
  MakeRoomInLog(adding);
  // The length is read only now, since making room may have shortened the text.
  std::int32_t end = TEGetTextLength(gMessageLog);
  TESetSelect(end, end, gMessageLog);
  // One insertion: the field keeps its selection where it was.
  char line[257];
  std::memcpy(line, text + 1, text[0]);
  line[text[0]] = '\r';
  TEInsert(line, text[0] + 1, gMessageLog);
}

// Alert 134 with the texts made; the cushion released around it for memory causes.
void ShowFileErrorAlert(const std::string& operation, const std::string& cause, std::int32_t shownCode,
                        bool memoryCause) {
  GrafPtr port = CurrentPort();
  if (memoryCause && gProgramServices->releaseMemoryCushion) gProgramServices->releaseMemoryCushion();
  // Without a cause the code means nothing to the user either: the message stands alone,
  // with no empty line under it.
  const bool causeless = cause.find_first_not_of(' ') == std::string::npos;
  SetTexts(operation, causeless ? "" : cause, CodeText(shownCode), "");
  SysBeep(11);
  ShowAlert(causeless ? kFileMessageAlert : kFileErrorAlert, 0);
  SetPort(port);
  if (memoryCause && gProgramServices->takeMemoryCushion) gProgramServices->takeMemoryCushion();
}

}  // namespace

// An unlisted errno, 0 included, becomes ioErr, so a failure whose cause is unknown still answers
// an error. Refused access becomes -61, the code for which the file error reports can also name
// the folder.
std::int16_t CodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EACCES:
    case EPERM:
      return -61;
    case EROFS:
      return wPrErr;
    case ENOSPC:
      return dskFulErr;
    default:
      return ioErr;
  }
}

std::vector<ErrorReport>& RecordedErrors() {
  static std::vector<ErrorReport> reports;
  return reports;
}

void ShowError(std::int16_t list, std::int16_t index) { ShowErrorAbout(list, index, ""); }

void ShowErrorAbout(std::int16_t list, std::int16_t index, const std::string& subject) {
  std::vector<ErrorReport>& recorded = RecordedErrors();
  // The oldest report makes way, which holds the record at 1000 entries.
  if (recorded.size() >= 1000) recorded.erase(recorded.begin());
  recorded.push_back({list, index});
  // With immediate display off, the error is a beep and a log line, and the function returns
  // before any alert.
  if (!gShowErrorsImmediately) SysBeep(2);
  unsigned char text[256];
  GetIndString(text, list, index);
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  if (!subject.empty()) {
    // The subject goes inside the closing full stop: "Cannot read." about a.tga becomes "Cannot
    // read "a.tga"."
    const std::size_t stop = !s.empty() && s.back() == '.' ? s.size() - 1 : s.size();
    s.insert(stop, " \"" + subject + "\"");
    if (s.size() > 255) s.resize(255);
    text[0] = static_cast<unsigned char>(s.size());
    std::memcpy(text + 1, s.data(), s.size());
  }
  AppendToLog(text);
  if (!gShowErrorsImmediately) return;
  std::string message;
  std::string id;
  std::size_t star = s.find('*');
  std::size_t colon = s.find(':');
  if (colon != std::string::npos) {
    std::size_t from = colon + 1;
    if (from < s.size() && s[from] == ' ') ++from;
    message = s.substr(from);
    // The id lies between the colon and the third character after the star: "E*12AB: Text" gives
    // the id "AB" and the message "Text". Without a star the id stays empty.
    std::size_t idStart = star == std::string::npos ? colon : star + 3;
    if (idStart < colon) id = s.substr(idStart, colon - idStart);
  }
  GrafPtr port = CurrentPort();
  SetTexts(message, id, "", "");
  ShowAlert(kErrorMessageAlert, 0);
  SetPort(port);
}

void FatalError(std::int16_t id, std::int16_t code) {
  char text[64];
  std::snprintf(text, sizeof text, "Id = %d : %d", id, code);
  // The text goes to stderr first because the alert depends on a frame window, which may not exist
  // yet.
  std::fprintf(stderr, "kelvQ: %s\n", text);
  if (gFrameWindow) {
    SetTexts(text, "", "", "");
    ShowAlert(kFatalAlert, 0);
  }
  if (auto fn = gProgramServices->endProgram) fn(kFatalErrorExitCode);
  // Before the start-up has set the hook there is no main loop to unwind to.
  std::exit(kFatalErrorExitCode);
}

void ReportMemoryError(std::int32_t a, std::int32_t b) {
  ++gMemoryAlertsShown;
  // The cushion is given up before anything else is done, so that the alert has memory to work
  // with, and is taken back as the last step.
  if (auto fn = gProgramServices->releaseMemoryCushion) fn();
  SysBeep(2);
  GrafPtr port = CurrentPort();
  SetCursorKind(0);
  WindowPtr updated = gProgramServices->updatingWindow ? gProgramServices->updatingWindow() : nullptr;
  // An update in progress is closed while the alert is up and begun again afterwards, so the
  // interrupted drawing code finds it open as before.
  if (updated) EndUpdate(updated);
  if (auto fn = gProgramServices->drawCurrentFreeMemoryIndicator) fn();
  char text[64];
  unsigned char format[256];
  GetIndString(format, 1040, 130);
  std::string f(reinterpret_cast<const char*>(format + 1), format[0]);
  // An empty list entry falls back to a plain format; either format is given two long values.
  if (f.empty()) f = "ID = %ld : %ld";
  std::snprintf(text, sizeof text, f.c_str(), static_cast<long>(a), static_cast<long>(b));
  if (a == -100) {
    SetTexts(text, "", "", "");
    ShowAlert(kTooManyWindowsAlert, 0);
  } else {
    SetTexts(text, gInternalLimitFlag ? ListText(1040, 131) : "", "", "");
    ShowAlert(gStartupComplete ? kMemoryAlert : kLaunchMemoryAlert, 0);
  }
  SetPort(port);
  gInternalLimitFlag = 0;
  if (updated) BeginUpdate(updated);
  if (auto fn = gProgramServices->takeMemoryCushion) fn();
}

void ReportFileError(std::int16_t operation, std::int32_t code, const char* folder) {
  // List 131 starts at code -33, so -33 gives entry 1 and -61 entry 29; the sign does not matter.
  // Codes beyond 62 get a general text. Those up to 32 keep the blank cause, which makes
  // ShowFileErrorAlert choose the alert without a code.
  std::int32_t n = (code < 0 ? -code : code) - 32;
  std::string cause = " ";
  if (n >= 1 && n <= 30)
    cause = ListText(131, static_cast<std::int16_t>(n));
  else if (n > 30)
    cause = ListText(1040, 132);
  if (code == -61 && folder && *folder) cause += " (folder \"" + std::string(folder) + "\").";
  ShowFileErrorAlert(ListText(134, operation), cause, code, code == -41);
}

void ReportFileErrorForFile(std::int16_t fileType, std::int16_t operation, std::int32_t code) {
  ReportFileErrorNamed(fileType, nullptr, operation, code);
}

void ReportFileErrorNamed(std::int16_t fileType, const char* kind, std::int16_t operation, std::int32_t code,
                          const char* folder) {
  // Here -1 also means short memory: it is shown as -41 and has the cushion released, while the
  // cause below is still looked up by the code as passed.
  std::int32_t shown = code == -1 ? -41 : code;
  const FileTypeRow* row = GetFileTypeRow(-1, fileType);
  std::string format = ListText(134, static_cast<std::int16_t>(operation + 38));
  char text[512];
  // The list entry serves as the format and is given a single string: the caller's wording if
  // there is one, otherwise the file type's label.
  std::snprintf(text, sizeof text, format.c_str(), kind ? kind : row ? row->label : "");
  std::string cause;
  // Codes -33 to -62 take the shared system texts even if the file type has its own list. Other
  // negative codes index that list, so -5 shows its entry 5.
  if (code <= -33 && code >= -62)
    cause = ListText(131, static_cast<std::int16_t>(-code - 32));
  else if (row && row->errorList && code < 0 && code >= -32767)
    cause = ListText(row->errorList, static_cast<std::int16_t>(-code));
  else
    cause = ListText(1040, 132);
  if (code == -61 && folder && *folder) cause += " (folder \"" + std::string(folder) + "\").";
  ShowFileErrorAlert(text, cause, shown, shown == -41);
}

void ReportUnreadableFile(std::int16_t fileType, const char* fileName, std::int32_t code, std::int16_t cause) {
  const FileTypeRow* row = GetFileTypeRow(-1, fileType);
  std::string kind = row ? row->label : "";
  if (fileName && *fileName) kind = "\"" + std::string(fileName) + "\" " + kind;
  // Without a cause the code selects the explanation; otherwise `cause` is itself an entry of list
  // 134, and the code is merely displayed.
  if (!cause) {
    ReportFileErrorNamed(fileType, kind.c_str(), 0, code);
    return;
  }
  char text[512];
  std::snprintf(text, sizeof text, ListText(134, 38).c_str(), kind.c_str());
  ShowFileErrorAlert(text, ListText(134, cause), code, false);
}

void WarnIfDiskLow(std::int16_t folder, std::int32_t freeBytes) {
  if (freeBytes >= 0 && static_cast<std::uint32_t>(freeBytes) >= kDiskWarningReset) {
    gDiskWarningThreshold = kDiskWarningReset;
    return;
  }
  // A negative amount counts as no space left.
  std::uint32_t bytes = freeBytes < 0 ? 0 : static_cast<std::uint32_t>(freeBytes);
  if (bytes >= gDiskWarningThreshold) return;
  GrafPtr port = CurrentPort();
  SetCursorKind(0);
  char volume[kFullPathLimit + 1] = {};
  if (GetWorkingDirPath(volume, folder) != noErr) volume[0] = 0;
  char space[32];
  if (bytes < 1024)
    std::snprintf(space, sizeof space, "%ld", static_cast<long>(bytes));
  else
    std::snprintf(space, sizeof space, "%ld K", static_cast<long>(bytes / 1024));
  SetTexts(volume, space, "", "");
  std::int16_t item = ShowAlert(kDiskLowAlert, 0);
  // Item 2 asks for the undo data to be reset, and success restores the full threshold. Otherwise
  // the threshold is halved to avoid nagging: a warning at 40,000 bytes shows "39 K", and the next
  // waits until less than 20,000 are free.
  if (item == 2 && gProgramServices->resetUndoRedo && gProgramServices->resetUndoRedo())
    gDiskWarningThreshold = kDiskWarningReset;
  else
    gDiskWarningThreshold = bytes / 2;
  SetTexts("", "", "", "");
  SetPort(port);
}

void ReportDisplayListMemory(std::int32_t id) {
  std::int32_t now = Ticks();
  // A clock that went back (it wraps after some seven weeks) counts as time passed.
  if (now - gLastDisplayListAlert > 3 || now < gLastDisplayListAlert) {
    GrafPtr port = CurrentPort();
    SetCursorKind(0);
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(id));
    SetTexts(text, "", "", "");
    // The slot is noted before the alert, so that drawing done meanwhile cannot change which
    // window is redrawn.
    std::int16_t slot = static_cast<std::int16_t>(gWindowInUpdate);
    WindowPtr window = gProgramServices->updatingWindow ? gProgramServices->updatingWindow() : nullptr;
    if (window) EndUpdate(window);
    ShowAlert(kDisplayListAlert, 0);
    if (window) {
      if (auto fn = gProgramServices->redrawWholeWindow) fn(slot);
      BeginUpdate(window);
    }
    SetPort(port);
  }
  // The time is stamped even when no alert was shown, so a steady run of failures gives one alert:
  // at ticks 100, 102 and 104 only the first can show. Reading the clock again leaves out the time
  // the alert stood open.
  gLastDisplayListAlert = Ticks();
}

// Four ticks back is just past the limit of three, so the next failure shows its alert at once.
void ForgetDisplayListAlert() { gLastDisplayListAlert = Ticks() - 4; }

std::int16_t IsFileSystemError(std::int32_t code) {
  // The sign matters here, unlike in ReportFileError: a positive code answers 0.
  if (code == -5000 || code == -400 || code == -360 || code == -61 || code == -54) return 1;
  if (code <= -33 && code >= -46) return 1;
  if (code <= -27 && code >= -30) return 1;
  return 0;
}

std::int16_t SaveMessageLog(std::int16_t folder, const unsigned char* name) {
  if (!name || !name[0]) return bdNamErr;
  char folderPath[kFullPathLimit + 1];
  if (GetWorkingDirPath(folderPath, folder) != noErr) return nsvErr;
  std::string target =
      win32::HostPath(std::string(folderPath) + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  // The text is written beside the target and renamed over it at the end, so a failed save leaves
  // the earlier file as it was.
  std::string temporary = target + ".saving";
  std::string text;
  if (gMessageLog) {
    Handle h = nullptr;
    TEGetText(gMessageLog, &h);
    // The text is copied before the handle is released; without a log an empty file is saved.
    if (h) text = *h;
    TEReleaseText(&h);
  }
  // Lines end in LF as plain text does here; the log ends its lines in CR.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // A CR LF pair yields one LF, not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  // Cleared so that an errno left by earlier work is not taken for the cause of a failed write.
  errno = 0;
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return -1;  // could not be created
  KeepReplacedFileMode(fileno(f), target.c_str());
  bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  int error = errno;
  // Closing flushes buffered text, so a full disk may show only here. An earlier write error is
  // kept, as it came first.
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    // A failed rename leaves its cause in errno, which is saved before the removal can overwrite
    // it.
    if (written) error = errno;
    std::remove(temporary.c_str());
    return CodeOfErrno(error);
  }
  return noErr;
}

