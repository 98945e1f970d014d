#include "shell/leastcalls.h"

std::vector<std::string>& RecordedLeastCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void RecordLeastCall(const char* name) {
  // A long session must not grow the record without bound.
  std::vector<std::string>& calls = RecordedLeastCalls();
  if (calls.size() >= 100000) calls.erase(calls.begin(), calls.begin() + 50000);
  calls.emplace_back(name);
}
