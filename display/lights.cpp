#include "display/lights.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/namedlists.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

std::int32_t gLightInvalidations = 0;

void InvalidateLightInViews(std::int16_t, const void*, std::int16_t) { ++gLightInvalidations; }

void InvalidateAllLightsInViews(std::int16_t) { ++gLightInvalidations; }

void DeselectLight(std::int16_t, std::int16_t) {}

void DrawLightsInWindow(std::int16_t) {}

void RedrawLights(std::int16_t) { RecordLeastCall("RedrawLights"); }

namespace {

struct SelectedLight {
  const NamedList* list;
  std::int16_t light;
};

std::vector<SelectedLight>& Selection() {
  static std::vector<SelectedLight> selected;
  return selected;
}

const NamedList* ListOf(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return nullptr;
  return gWindowRecords[window].lights;
}

}  // namespace

bool LightSelected(std::int16_t window, std::int16_t light) {
  const NamedList* list = ListOf(window);
  for (const SelectedLight& s : Selection())
    if (list && s.list == list && s.light == light) return true;
  return false;
}

void SetLightSelection(std::int16_t window, std::int16_t light, std::int16_t flags) {
  const NamedList* list = ListOf(window);
  if (!list || light < 0 || light > list->lastIndex) return;
  bool on = flags == -1 ? !LightSelected(window, light) : flags != 0;
  auto& all = Selection();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const SelectedLight& s) { return s.list == list && s.light == light; }),
            all.end());
  if (on) all.push_back({list, light});
}

bool AnyLightSelected(std::int16_t window) {
  const NamedList* list = ListOf(window);
  for (const SelectedLight& s : Selection())
    if (list && s.list == list && s.light <= list->lastIndex && NamedItemIsLive(list, s.light)) return true;
  return false;
}

void DeselectAllLights(std::int16_t window, std::int16_t) {
  RecordLeastCall("DeselectAllLights");
  const NamedList* list = ListOf(window);
  auto& all = Selection();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const SelectedLight& s) { return s.list == list; }),
            all.end());
}

std::int16_t PickLightAtPoint(std::int16_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t* part,
                              double* distance) {
  if (part) *part = 0;
  if (distance) *distance = 0;
  return -1;
}

void TogglePickedLightPart(std::int16_t, std::int16_t, std::int16_t) {}

void SelectLightsInArea(std::int16_t, const Rect*, RgnHandle) {}

void DeleteSelectedLights(std::int16_t, std::int16_t) { RecordLeastCall("DeleteSelectedLights"); }

void DuplicateSelectedLights(std::int16_t, std::int16_t, const Matrix4*, std::int16_t) {
  RecordLeastCall("DuplicateSelectedLights");
}

std::int16_t PrepareSunDialog(std::int16_t) { return 0; }

void ValidateCurrentLight(NamedList* list) {
  if (!list) return;
  if (list->currentItem >= 0 && list->currentItem <= list->lastIndex && NamedItemIsLive(list, list->currentItem))
    return;
  list->currentItem = list->firstItem;
}

void InitSunRecord(void* record) { std::memset(record, 0, kSunRecordSize); }
