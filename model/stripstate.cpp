/*
 * Fills the eight strip slots of a window record from its active plane, grid snap, direction snap
 * and object snap. States and choices are parallel arrays, so one slot number addresses both. A
 * window index without a record is ignored.
 */
#include "model/stripstate.h"

#include "model/windows.h"

namespace {

WindowRecord* WindowAt(std::int16_t window) {
  if (window < 0 || !gWindowRecords || window >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[window];
}

}  // namespace

void InitWindowStripState(std::int16_t window) {
  WindowRecord* w = WindowAt(window);
  if (!w) return;
  std::int16_t plane = w->activePlane;
  // Planes 5 to 7 share the choices of 1 to 3: planes 2 and 6 both give choice 2, but slot 1 gets
  // state 1 for plane 2 and -1 for plane 6. Other planes keep choice 0.
  std::int16_t planeChoice = 0;
  if (plane == 1 || plane == 5) planeChoice = 1;
  else if (plane == 2 || plane == 6) planeChoice = 2;
  else if (plane == 3 || plane == 7) planeChoice = 3;
  const std::int16_t states[kStripSlots] = {-2,
                                            static_cast<std::int16_t>(plane <= 3 ? 1 : -1),
                                            static_cast<std::int16_t>(w->gridSnap == 0 ? 1 : -1),
                                            -2,
                                            -2,
                                            2,
                                            2,
                                            1};
  const std::int16_t choices[kStripSlots] = {planeChoice, 0, 0, w->directionSnap, w->objectSnap, 0, 0, 0};
  for (int i = 0; i < kStripSlots; ++i) {
    w->stripStates[i] = states[i];
    w->stripChoices[i] = choices[i];
  }
}
