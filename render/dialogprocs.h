// The procedures of the rendering dialogs (ids 8000 to 8999), in their least form
// until the render options dialogs land: no dialog is served yet; the ids asked are recorded
// so that tests can see them.
#pragma once

#include <cstdint>
#include <vector>

#include "toolbox/dialogs.h"

void GetRenderDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter);
std::vector<std::int32_t>& RecordedRenderDialogIds();
