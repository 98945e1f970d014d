#include "solids/solidtools.h"

#include <string>

#include "shell/leastcalls.h"

void DoBooleanTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t operation) {
  RecordLeastCall(("DoBooleanTool " + std::to_string(operation)).c_str());
}
void DoRoundingTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoRoundingTool"); }
void DoTrimSplitStitchTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoTrimSplitStitchTool"); }
void DoObjectDirectionTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoObjectDirectionTool"); }
