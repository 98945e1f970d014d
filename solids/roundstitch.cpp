#include "solids/roundstitch.h"

#include "shell/leastcalls.h"

std::int16_t RoundStitch(std::int16_t, std::int32_t, std::int32_t, std::int16_t) {
  RecordLeastCall("RoundStitch");
  return 0;
}
