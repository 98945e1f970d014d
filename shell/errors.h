// Error reporting. For now only the memory alert, in its least form: it runs
// the cushion sequence and records each call (with whether the internal limit
// was what failed) instead of showing an alert, until the alerts exist.
// ShowError is in its least form until the application shell lands: each call
// is recorded instead of logged and shown.
#pragma once

#include <cstdint>
#include <vector>

struct MemoryErrorReport {
  std::int32_t a;
  std::int32_t b;
  bool internalLimit;  // "Internal Limit Exceeded" would have been shown
};

void ReportMemoryError(std::int32_t a, std::int32_t b);

// The calls made so far, oldest first; tests read and clear them.
std::vector<MemoryErrorReport>& RecordedMemoryErrors();

// File errors and the low-disk warning, in their least form until the alerts
// exist: each call is recorded.
struct FileErrorReport {
  std::int16_t operation;  // index into the operation texts
  std::int32_t code;
};
void ReportFileError(std::int16_t operation, std::int32_t code);
std::vector<FileErrorReport>& RecordedFileErrors();

struct DiskWarning {
  std::int16_t folder;
  std::int32_t freeBytes;
};
void WarnIfDiskLow(std::int16_t folder, std::int32_t freeBytes);
std::vector<DiskWarning>& RecordedDiskWarnings();

// An entry of a numbered string list reported to the user (its text begins
// with its id, such as "O.5").
struct ErrorReport {
  std::int16_t list;
  std::int16_t index;
};
void ShowError(std::int16_t list, std::int16_t index);
std::vector<ErrorReport>& RecordedErrors();

// The file-error alert naming a file-type table entry (15 TARGA, 19 BMP), in its
// least form until the alerts exist: each call is recorded.
struct FileKindErrorReport {
  std::int16_t fileKind;
  std::int32_t code;
};
void ReportFileErrorForFile(std::int16_t fileKind, std::int16_t unused, std::int32_t code);
std::vector<FileKindErrorReport>& RecordedFileKindErrors();
