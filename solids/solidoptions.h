// The modeling options the Boolean engines read, set by the modeling options
// dialogs (tools/options/modelingdialogs.h) and the Trim/Split/Stitch options
// (tools/options/snappickdialogs.h).
#pragma once

#include <cstdint>

#include "model/operationsettings.h"

// Status Of New Objects: 0 all volumes as one object, 1 one object per volume.
extern std::uint8_t gNewObjectStatusOption;
// The Boolean engines' name for it.
inline std::uint8_t& gNewObjectsStatus = gNewObjectStatusOption;
