#include "views/awaiting.h"

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "toolbox/memory.h"

namespace {

constexpr std::int32_t kViewWorkTableSize = 256;
Ptr gViewWorkTable = nullptr;

}  // namespace

void InitViewWorkTable() {
  if (!gViewWorkTable) gViewWorkTable = NewPtrClear(kViewWorkTableSize);
}
void FreeViewWorkTable() {
  if (gViewWorkTable) DisposePtr(gViewWorkTable);
  gViewWorkTable = nullptr;
}
void MarkWindowRedraw(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  for (std::int16_t& changed : gWindowRecords[slot].viewChanged) changed = 1;
}
void AlignTileViews(const std::int16_t*) { RecordLeastCall("AlignTileViews"); }
