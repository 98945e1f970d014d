// The modeling options the Boolean engines read, set by the modeling options
// dialogs (tools/options/modelingdialogs.h) and the Trim/Split/Stitch options
// (tools/options/snappickdialogs.h).
#pragma once

#include <cstdint>

// Status Of New Objects: 0 all volumes as one object, 1 one object per volume.
extern std::uint8_t gNewObjectStatusOption;
// The Boolean engines' name for it.
inline std::uint8_t& gNewObjectsStatus = gNewObjectStatusOption;
// Trim, split and stitch: 0-8 a cell of the trim and split grid (operation + 3 x operands),
// 9 Derive Line Of Intersection, 10 Stitch.
extern std::uint8_t gTrimSplitStitchMode;
