/*
 * Holds drawing state shared between layers, starting with no window in update, no hook and four
 * slots at -1.
 */
#include "base/drawstate.h"

std::int32_t gWindowInUpdate = 0;
ConeOfVisionList gConeOfVisionList = {0, {-1, -1, -1, -1}};

namespace {
AfterDrawHook gAfterDrawHook = nullptr;
}  // namespace

AfterDrawHook SetAfterDrawHook(AfterDrawHook hook) {
  const AfterDrawHook previous = gAfterDrawHook;
  gAfterDrawHook = hook;
  return previous;
}

AfterDrawHook GetAfterDrawHook() { return gAfterDrawHook; }
