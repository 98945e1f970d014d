// The model's side of the English and metric unit systems (base/unitsystems.h): the
// project settings new projects copy, a window's defaults from a system's record, and
// the conversion of a project's objects and views from one system to the other.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/project.h"
#include "model/windows.h"

struct ObjectRecord;

// The project settings every new project copies; its scale is unit field 94.
extern ModelingDefaults gProjectUnitDefaults;

// Calls f(slot, window) for every window of the project's ring, starting with this one.
template <class F>
void ForEachWindowOfRing(std::int16_t window, F f) {
  std::int16_t slot = window;
  for (std::int16_t guard = 0; guard < gWindowSlotCount && gWindowRecords && slot >= 0 && slot < gWindowSlotCount;
       ++guard) {
    f(slot, gWindowRecords[slot]);
    slot = gWindowRecords[slot].nextWindow;
    if (slot == window) break;
  }
}

// The window's snap, grid and ruler modules, radial snap distance, grid divisions and
// display scale from the system's record; the scale is halved in a window wider than
// 800 and taller than 600 pixels.
void ApplyUnitDefaultsToWindow(WindowRecord* window, std::int16_t system);

void ScaleObjectBlocks(ObjectRecord* object, double factor);

// ConvertModelUnits flags.
constexpr std::int16_t kConvertAccuracyAndScale = 1;
constexpr std::int16_t kConvertWindowViews = 2;
constexpr std::int16_t kConvertAxisPlanes = 4;
// The project's whole model is converted (a change of its units, or a file read in whole):
// each window's arbitrary plane and the plane it keeps aside go with it. A paste or an
// import into the project leaves them where they are.
constexpr std::int16_t kConvertWholeModel = 8;
// A first index with this bit skips the styles or lights.
constexpr std::int16_t kConvertSkipList = static_cast<std::int16_t>(0x8000);

void ConvertModelUnits(std::int16_t window, std::int16_t toMetric, std::int32_t firstObject,
                       std::int32_t firstGroupAttribute, std::int16_t firstView, std::int16_t firstColourEntry,
                       std::int16_t firstPlane, std::int16_t firstStyle, std::int16_t firstLight, std::int16_t flags);
