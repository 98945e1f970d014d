// What Query Object asks of the tools above it: rebuilding a queried C-curve or C-mesh
// with the options its dialogs left, and editing a queried text or rounded object. The
// shell's start-up installs them (InstallQueryRebuilds, shell/tooldispatch.h); with
// none, the object keeps its old shape.
#pragma once

#include <cstdint>

#include "toolbox/upward.h"

struct QueryRebuilds {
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
extern UpwardInterface<QueryRebuilds> gQueryRebuilds;
