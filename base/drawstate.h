// The state of window drawing that tools and views below the shell read or set: the
// window being updated, the after-draw hook, the cone-of-vision windows. DrawWindow (shell) uses them.
#pragma once

#include <cstdint>

// The slot whose update DrawWindow has begun, 0 none.
extern std::int32_t gWindowInUpdate;
// Set by interactive tools while they show feedback, so that it survives a redraw:
// called with the slot and the recompute flag the window had before drawing. The setter
// answers the routine it replaces, for the tool to put back.
using AfterDrawHook = void (*)(std::int16_t slot, std::int16_t recompute);
AfterDrawHook SetAfterDrawHook(AfterDrawHook hook);
AfterDrawHook GetAfterDrawHook();
// The windows the cone-of-vision set-up draws itself.
struct ConeOfVisionList {
  std::int16_t active;
  std::int16_t slots[4];
};
extern ConeOfVisionList gConeOfVisionList;
