#include "model/oldgroups.h"

#include "shell/leastcalls.h"

void ConvertOldGroupTree(std::int16_t, std::int32_t, std::int32_t, std::int16_t) {
  RecordLeastCall("ConvertOldGroupTree");
}
