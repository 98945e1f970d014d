#include "files/underlay.h"

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "toolbox/memory.h"

void DrawUnderlay(std::int16_t, std::int16_t) {}

void CreateUnderlayRecord(void** place) {
  if (place) *place = NewPtrClear(kUnderlayRecordSize);
}

void FreeUnderlay(std::int16_t slot) {
  RecordLeastCall("FreeUnderlay");
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  void*& u = gWindowRecords[slot].underlay;
  if (u) DisposePtr(static_cast<Ptr>(u));
  u = nullptr;
}

void LoadUnderlay(WindowRecord*, void*, std::int16_t) { RecordLeastCall("LoadUnderlay"); }
