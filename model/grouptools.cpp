#include "model/grouptools.h"

#include <string>

#include "shell/leastcalls.h"

void GroupSelection(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("GroupSelection"); }
void UngroupSelection(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("UngroupSelection"); }
void ExtractFromGroups(std::int16_t, std::int16_t mode, std::int32_t, std::int32_t) {
  RecordLeastCall(("ExtractFromGroups " + std::to_string(mode)).c_str());
}
