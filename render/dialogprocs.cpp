/*
 * Maps the id of a rendering dialog to its dialog procedure and event filter.
 */
#include "render/dialogprocs.h"

#include "render/optionsdialogs.h"

void GetRenderDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter) {
  DialogProcPtr p = nullptr;
  DialogFilterProc f = nullptr;
  switch (id) {
    case 8045:
      p = RaytraceOptionsDialogProc;
      f = RaytraceOptionsFilter;
      break;
    case 8048:
      p = SmoothingOptionsDialogProc;
      f = SmoothingOptionsFilter;
      break;
    case 8052:
      p = LumenFieldOptionsDialogProc;
      f = LumenFieldOptionsFilter;
      break;
    default:
      break;
  }
  // An unlisted id sets *procedure to null but leaves *filter as the caller had it.
  if (procedure) *procedure = p;
  if (filter && p) *filter = f;
}
