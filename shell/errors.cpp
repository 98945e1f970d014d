#include "shell/errors.h"

#include "model/arrays.h"

std::vector<MemoryErrorReport>& RecordedMemoryErrors() {
  static std::vector<MemoryErrorReport> reports;
  return reports;
}

void ReportMemoryError(std::int32_t a, std::int32_t b) {
  ReleaseMemoryCushion();
  RecordedMemoryErrors().push_back({a, b, gInternalLimitFlag != 0});
  gInternalLimitFlag = 0;
  TakeMemoryCushion();
}

std::vector<FileErrorReport>& RecordedFileErrors() {
  static std::vector<FileErrorReport> reports;
  return reports;
}

void ReportFileError(std::int16_t operation, std::int32_t code) {
  // Memory full releases the cushion for the alert, as the memory alert does.
  if (code == -41) ReleaseMemoryCushion();
  RecordedFileErrors().push_back({operation, code});
  if (code == -41) TakeMemoryCushion();
}

std::vector<DiskWarning>& RecordedDiskWarnings() {
  static std::vector<DiskWarning> warnings;
  return warnings;
}

void WarnIfDiskLow(std::int16_t folder, std::int32_t freeBytes) { RecordedDiskWarnings().push_back({folder, freeBytes}); }

std::vector<ErrorReport>& RecordedErrors() {
  static std::vector<ErrorReport> reports;
  return reports;
}

void ShowError(std::int16_t list, std::int16_t index) { RecordedErrors().push_back({list, index}); }

std::vector<FileKindErrorReport>& RecordedFileKindErrors() {
  static std::vector<FileKindErrorReport> reports;
  return reports;
}

void ReportFileErrorForFile(std::int16_t fileKind, std::int16_t, std::int32_t code) {
  RecordedFileKindErrors().push_back({fileKind, code});
}
