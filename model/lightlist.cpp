/*
 * Keeps the lights of a window as fixed-size records in a named list. New records go into the slot
 * after the last one, get default values and a unique name, and are then linked at the end of the
 * list. Deletion is a flag bit here, so code that reads a record by index has to test that bit.
 * The validation functions repair the current light and the sun index, which can be left pointing
 * at an unusable record.
 */
#include "model/lightlist.h"

#include <cstddef>
#include <cstring>

#include "base/units.h"
#include "model/sun.h"
#include "model/windows.h"
#include "toolbox/memory.h"

namespace {

constexpr std::int16_t kLightChunk = 10;
constexpr std::int16_t kLightLabelList = 3000;
constexpr std::int16_t kLightLabelIndex = 2;
// In the record the flags come just before the type, so comparing starts after them while copying
// takes them along.
constexpr std::size_t kComparedFrom = offsetof(LightRecord, type);
constexpr std::size_t kParametersFrom = offsetof(LightRecord, flags);

const NamedListCallbacks kLightCallbacks{nullptr, MarkLightDeleted, nullptr, LightsEqual, nullptr, nullptr};

// 500 in metric projects, else 120 (also without a current window).
float DefaultRadius() {
  if (gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount) {
    const UnitFormat* format = gWindowRecords[gCurrentWindow].unitFormat;
    if (format && format->unitType == 1) return 500.0f;
  }
  return 120.0f;
}

}  // namespace

// Clearing first means the flags not named here start at 0. The links start at -1, meaning not
// linked, because 0 is a valid index. The cone angles are 45 and 60 degrees in radians.
void InitLightRecord(LightRecord* light) {
  std::memset(light, 0, sizeof *light);
  light->header.previous = light->header.next = -1;
  light->flags = kLightShining | kLightVisible;
  light->type = kDistantLight;
  light->colour[0] = light->colour[1] = light->colour[2] = 1.0f;
  light->intensity = 100.0f;
  light->innerAngle = 0.7853981633974483f;
  light->outerAngle = 1.0471975511965976f;
  light->radius = DefaultRadius();
  light->fallOff = 0;
  light->shadowQuality = 1;
  light->mapResolution = 1.0f;
  light->shadowSoftness = 1.0f;
  light->location[0] = 100, light->location[1] = -200, light->location[2] = 300;
  light->centreOfInterest[0] = light->centreOfInterest[1] = light->centreOfInterest[2] = 0;
  InitSunRecord(light->sun);
  light->glowFallOff = 1;
  light->glowIntensity = 0.5f;
  light->glowRadius = DefaultRadius();
}

std::int16_t NewLightList(NamedList** list) {
  *list = reinterpret_cast<NamedList*>(NewPtrClear(sizeof(NamedList)));
  if (!*list) return -1;
  InitNamedList(*list, sizeof(LightRecord), &kLightCallbacks);
  return 0;
}

void DisposeLightList(NamedList** list) {
  if (!list || !*list) return;
  if ((*list)->items) DisposePtr(reinterpret_cast<Ptr>((*list)->items));
  DisposePtr(reinterpret_cast<Ptr>(*list));
  *list = nullptr;
}

// Slots of deleted lights are not reused: with lastIndex 4 the new light gets index 5. lastIndex
// is raised before the naming and linking calls, so the new slot already counts as part of the
// list when they run.
std::int16_t AddLightRecord(NamedList* list, const char* name) {
  if (!list || GrowNamedListStorage(list, 1, kLightChunk) != 0) return -1;
  const auto index = static_cast<std::int16_t>(list->lastIndex + 1);
  list->lastIndex = index;
  LightRecord* light = LightAt(list, index);
  InitLightRecord(light);
  if (name && name[0]) {
    std::strncpy(light->header.name, name, kNamedItemNameLimit);
    // strncpy writes no terminator when the name fills the limit, so one is set by hand and longer
    // names are cut.
    light->header.name[kNamedItemNameLimit] = 0;
    MakeUniqueName(list, light->header.name, index, 0, 0, 1);
  } else {
    MakeUniqueName(list, light->header.name, index, kLightLabelList, kLightLabelIndex, 2);
  }
  RelinkNamedItem(list, index, list->lastItem, kRelinkAfter);
  list->currentItem = index;
  return index;
}

// Compares raw bytes, which works because the packed record has no padding. Flags, name and links
// do not count, and floats must match bit for bit, so 0.0 and -0.0 differ.
std::int16_t LightsEqual(const void* a, const void* b) {
  const auto* x = static_cast<const LightRecord*>(a);
  const auto* y = static_cast<const LightRecord*>(b);
  if ((x->flags & kLightDeleted) || (y->flags & kLightDeleted)) return 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(x) + kComparedFrom;
  const auto* q = reinterpret_cast<const std::uint8_t*>(y) + kComparedFrom;
  return std::memcmp(p, q, sizeof(LightRecord) - kComparedFrom) == 0 ? 1 : 0;
}

void MarkLightDeleted(void* light) { static_cast<LightRecord*>(light)->flags |= kLightDeleted; }

// The deleted and selection bits travel with the flags. The two records must not overlap.
void CopyLightParameters(const LightRecord* source, LightRecord* destination) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(destination) + kParametersFrom,
              reinterpret_cast<const std::uint8_t*>(source) + kParametersFrom, sizeof(LightRecord) - kParametersFrom);
}

void ValidateSunLight(NamedList* list, LightListSettings* settings) {
  if (!settings) return;
  auto liveDistant = [list](std::int16_t i) {
    if (!list || !list->items || i < 0 || i > list->lastIndex) return false;
    const LightRecord* l = LightAt(list, i);
    return !(l->flags & kLightDeleted) && l->type == kDistantLight;
  };
  if (liveDistant(settings->sunLight)) return;
  settings->sunLight = -1;
  if (!list || !list->items) return;
  // Follows the links, so the first light in list order wins, not the lowest index. The guard ends
  // the walk after lastIndex + 1 steps even if the links form a loop.
  for (std::int16_t i = list->firstItem, guard = 0; i >= 0 && guard <= list->lastIndex; ++guard) {
    if (liveDistant(i)) {
      settings->sunLight = i;
      return;
    }
    i = NamedItemAt(list, i)->next;
  }
}

void AmbientColour(const LightListSettings* settings, float colour[3]) {
  colour[0] = colour[1] = colour[2] = 1.0f;
  if (settings) std::memcpy(colour, settings->values, 3 * sizeof(float));
}

// Repairs the current light, then the sun index of the first window that holds this list and has
// settings.
void ValidateCurrentLight(NamedList* list) {
  if (!list) return;
  if (!(list->currentItem >= 0 && list->currentItem <= list->lastIndex && NamedItemIsLive(list, list->currentItem)))
    list->currentItem = list->firstItem;
  if (!gWindowRecords) return;
  for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
    WindowRecord& w = gWindowRecords[s];
    if (w.lights == list && w.lightSettings) {
      ValidateSunLight(list, w.lightSettings);
      return;
    }
  }
}

void DeselectLight(std::int16_t window, std::int16_t light) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  NamedList* list = gWindowRecords[window].lights;
  if (list && list->items && light >= 0 && light <= list->lastIndex) LightAt(list, light)->flags &= ~kLightSelectedBits;
}
