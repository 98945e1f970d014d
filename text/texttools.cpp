/*
 * Records each tool call by name, with the object number added for editing, as in "DoEditTextTool
 * 5"; window and click are ignored.
 */
#include "text/texttools.h"

#include <string>

#include "shell/leastcalls.h"

void DoPlaceTextTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPlaceTextTool"); }
void DoEditTextTool(std::int16_t, std::int32_t, std::int32_t, std::int32_t object) {
  RecordLeastCall(("DoEditTextTool " + std::to_string(object)).c_str());
}
void DoEditTextControlsTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoEditTextControlsTool"); }
