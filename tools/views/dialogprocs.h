// The procedures of the rendering dialogs (ids 8000 to 8999), which the
// shell's dialog dispatch asks for. An id that names no rendering dialog
// answers no procedure, and the runner closes it as cancelled.
#pragma once

#include <cstdint>

#include "toolbox/dialogs.h"

void GetRenderDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter);
