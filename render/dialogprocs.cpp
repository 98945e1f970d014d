#include "render/dialogprocs.h"

std::vector<std::int32_t>& RecordedRenderDialogIds() {
  static std::vector<std::int32_t> ids;
  return ids;
}

void GetRenderDialogProcs(std::int32_t id, DialogProcPtr*, DialogFilterProc*) { RecordedRenderDialogIds().push_back(id); }
