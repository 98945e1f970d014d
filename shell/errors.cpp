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
