// What the active tool asks for and the coordinate format the tools read; the calls that
// show titles, prompts and readouts and take typed coordinates are the prompts palette's
// (ui/prompts.h).
#pragma once

#include <cstdint>

#include "model/points.h"

constexpr std::int16_t kTitleTextSize = 256;  // a title: 255 characters and the terminator

// What the active tool asks for: 0 nothing, 1 a point, 2 an angle, 3 a number, 4-6 one
// to three lengths, 7-9 one to three numbers.
extern std::uint8_t gCoordinateReadout;
// Ends a drag's own readout, giving back the kind the tool had asked for. An entry that
// typed input closed meanwhile stays closed: its value is echoed already, and reopened it
// would show the cursor's readout, which the next prompt would echo after the value.
inline void EndDragReadout(std::uint8_t saved) {
  if (gCoordinateReadout != 0) gCoordinateReadout = saved;
}
// The palette's format: bit 0 absolute (clear: relative to the relative origin), bit 1
// plane coordinates, bit 2 polar.
extern std::uint8_t gPromptCoordinateFormat;
// The input field follows the cursor; its default comes back with RestoreCoordinateEntryMode.
extern std::uint8_t gPromptTracking;
extern std::uint8_t gPromptTrackingDefault;
extern ModelPoint gRelativeOrigin;
// Set by the curve and control-mesh edit modes while they run; the curve type names
// the curve being edited.
extern std::uint8_t gCurveEditActive;
extern std::uint8_t gControlMeshEditActive;
extern std::int16_t gCurveEditType;
