// The memory and file alerts the error reporting showed, read back from the scripted
// alerts: which numbers a memory alert named and which operation and code a file
// alert named.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"

struct MemoryErrorReport {
  std::int32_t a;
  std::int32_t b;
  bool internalLimit;  // "Internal Limit Exceeded" was shown
};

struct FileErrorReport {
  std::int16_t operation;  // index into the operation texts, 0 when none matched
  std::int32_t code;
};

inline std::vector<MemoryErrorReport> MemoryAlerts() {
  std::vector<MemoryErrorReport> out;
  for (const AlertCall& call : RecordedAlerts()) {
    if (call.id != kMemoryAlert && call.id != kLaunchMemoryAlert && call.id != kTooManyWindowsAlert) continue;
    long a = 0;
    long b = 0;
    std::sscanf(call.texts[0].c_str(), "ID = %ld : %ld", &a, &b);
    out.push_back({static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), call.texts[1] == "Internal Limit Exceeded"});
  }
  return out;
}

inline std::vector<FileErrorReport> FileAlerts() {
  std::vector<FileErrorReport> out;
  for (const AlertCall& call : RecordedAlerts()) {
    if (call.id != kFileErrorAlert && call.id != kFileMessageAlert) continue;
    std::int16_t operation = 0;
    for (std::int16_t i = 1; i <= 44 && !operation; ++i) {
      unsigned char text[256];
      GetIndString(text, 134, i);
      if (text[0] && call.texts[0] == std::string(reinterpret_cast<const char*>(text + 1), text[0])) operation = i;
    }
    out.push_back({operation, static_cast<std::int32_t>(std::atol(call.texts[2].c_str()))});
  }
  return out;
}
