/*
 * Keeps one pending error in a state shared by the whole file until a report shows it and clears
 * it. Loading results pass through ReportImageFileError: -1 and -2 are latched and reported at
 * once, while other failures go directly to the file error alerts. The subject must be given
 * before the report, which ends by clearing it.
 */
#include "base/errorlatch.h"

#include <string>

#include "base/errors.h"
#include "base/filetypes.h"

namespace {

struct RenderErrorState {
  std::int16_t code;
  std::int16_t fatal;
  std::int16_t fileError;
  std::int16_t fileOperation;
};

RenderErrorState gLatch{};
std::string gLatchSubject;

constexpr std::int16_t kTargaFileKind = 15;
constexpr std::int16_t kBmpFileKind = 19;
constexpr std::int16_t kImageReadError = 1001;
constexpr std::int16_t kTargaUnsupported = 1015;

}  // namespace

std::int16_t RenderErrorLatch(std::int16_t operation, std::int16_t a, std::int16_t b) {
  switch (operation) {
    case kLatchClear:
      // The operation index may stay behind, because it is read only while fileError is set, and
      // the two are written together.
      gLatch.code = gLatch.fatal = gLatch.fileError = 0;
      gLatchSubject.clear();
      return 0;
    case kLatchSet:
      // The memory alert shows once, when the shortage is first latched.
      if (a == kRenderNoMemory && gLatch.code != kRenderNoMemory) ReportMemoryError(7000, -1);
      gLatch.code = a;
      gLatch.fatal = b;
      return 0;
    case kLatchQuery:
      // The query puts the code first, whereas the report puts the file error first.
      return gLatch.code ? gLatch.code : gLatch.fileError;
    case kLatchFatal:
      return gLatch.fatal;
    case kLatchReport:
      // Codes such as -999, -1 and -2 match no branch and are cleared without a message; 1015
      // shows entry 15 of the warning list.
      if (gLatch.fileError)
        ReportFileError(gLatch.fileOperation, gLatch.fileError);
      else if (gLatch.code > 1000)
        ShowErrorAbout(kRenderWarningList, static_cast<std::int16_t>(gLatch.code - 1000), gLatchSubject);
      else if (gLatch.code > 0)
        ShowErrorAbout(kRenderErrorList, gLatch.code, gLatchSubject);
      return RenderErrorLatch(kLatchClear, 0, 0);
    case kLatchFileError:
      gLatch.fileError = a;
      gLatch.fileOperation = b;
      return 0;
    default:
      return 0;
  }
}

void RenderErrorLatchSubject(const char* subject) { gLatchSubject = subject ? subject : ""; }

void ReportImageFileError(std::uint32_t fileType, std::int16_t result, const char* name) {
  if (result == 0) return;
  if (name) RenderErrorLatchSubject(name);
  if (result == -1 || result == -2) {
    // Latching -1 already shows the memory alert, so the report then has no message for that code.
    // For -2, a latched 1015 is kept, since it says more than the general read error.
    if (result == -1)
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 0);
    else if (RenderErrorLatch(kLatchQuery, 0, 0) != kTargaUnsupported)
      RenderErrorLatch(kLatchSet, kImageReadError, 0);
    RenderErrorLatch(kLatchReport, 0, 0);
    return;
  }
  // A file the reader found damaged is named in the alert, as the render's own messages name it.
  const std::int16_t kind = fileType == kTargaFileType ? kTargaFileKind : kBmpFileKind;
  if (name && *name) {
    const FileTypeRow* row = GetFileTypeRow(-1, kind);
    const std::string named = "\"" + std::string(name) + "\" " + (row ? row->label : "");
    ReportFileErrorNamed(kind, named.c_str(), 0, result);
    return;
  }
  ReportFileErrorForFile(kind, 0, result);
}
