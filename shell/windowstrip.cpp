#include "shell/windowstrip.h"

#include "shell/leastcalls.h"

std::int16_t gViewKeyTool = -1;

void DoWindowStripIcon(Point, std::int16_t, std::int16_t) { RecordLeastCall("DoWindowStripIcon"); }
void SetStripIconState(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("SetStripIconState"); }
