#include "shell/tooldispatch.h"

#include "shell/leastcalls.h"

std::int16_t gActiveToolId = kPickToolId;

void DispatchToolClick(Point) { RecordLeastCall("DispatchToolClick"); }
