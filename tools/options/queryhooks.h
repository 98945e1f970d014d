// What Query Object asks of the edit tools: rebuilding a queried C-curve or C-mesh with
// the options its dialogs left. The edit tools sit above and install these at start-up
// (InstallEditHooks, tools/edit/edithooks.h); unset, the object keeps its old shape.
// Editing a queried text or rounded object goes to the text and solid tools, set by the
// shell's start-up beside InstallEditHooks.
#pragma once

#include <cstdint>

struct QueryRebuildHooks {
  // BuildControlledCurve (tools/edit/ccurve.h).
  std::int32_t (*buildControlledCurve)(std::int16_t window, std::int32_t object, std::int32_t index,
                                       std::int16_t curveType, bool closed, std::int16_t reserved, double interval,
                                       std::int16_t direction, bool hasControl, bool fromControlRecord, bool edit);
  // RebuildCMesh (tools/edit/cmeshedit.h).
  std::int32_t (*rebuildCMesh)(std::int16_t window, std::int32_t object, bool fromQuery);
  // EditTextObject (tools/text/texttools.h).
  std::int16_t (*editTextObject)(std::int16_t window, std::int32_t object);
  // ControlledRoundObject (tools/solids/rounding.h).
  std::int16_t (*controlledRoundObject)(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t objectIndex);
};
extern QueryRebuildHooks gQueryRebuildHooks;
