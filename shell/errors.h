// Error reporting. For now only the memory alert, in its least form: it runs
// the cushion sequence and records each call (with whether the internal limit
// was what failed) instead of showing an alert, until the alerts exist.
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
