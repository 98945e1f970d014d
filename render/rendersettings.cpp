#include "render/rendersettings.h"

#include <cstring>
#include <vector>

#include "model/windows.h"
#include "shell/leastcalls.h"

namespace {

struct SlotRecords {
  RenderSettings settings{1, 0, 0, {}, 0, {}};
  RenderSceneCache* cache = nullptr;
};

std::vector<SlotRecords>& Records() {
  static std::vector<SlotRecords> records;
  return records;
}

SlotRecords* Slot(std::int16_t slot) {
  if (slot < 0 || slot >= gWindowSlotCount) return nullptr;
  auto& records = Records();
  if (records.size() < static_cast<std::size_t>(gWindowSlotCount)) records.resize(gWindowSlotCount);
  return &records[slot];
}

}  // namespace

void InitRenderSettings(RenderSettings* settings) {
  std::memset(settings->image, 0, sizeof settings->image);
  settings->hasEnvironment = 0;
}

void ConvertOldRenderSettings(const OldRenderFields*, RenderSettings* settings) {
  RecordLeastCall("ConvertOldRenderSettings");
  InitRenderSettings(settings);
}

RenderSettings* WindowRenderSettings(std::int16_t slot) {
  SlotRecords* r = Slot(slot);
  return r ? &r->settings : nullptr;
}

RenderSceneCache*& WindowRenderSceneCache(std::int16_t slot) {
  static RenderSceneCache* none = nullptr;
  SlotRecords* r = Slot(slot);
  if (!r) return none = nullptr;
  return r->cache;
}
