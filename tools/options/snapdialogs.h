// How the cursor snaps in a model window (Grid Snap Options 5015, Angle Snap Options
// 5017, Radial Snap Options 5059, Object Snap 5032), how the zoom commands behave (Zoom
// Options 5030, its settings in views/zoomsettings.h) and a window's display scale
// (Custom Display Scale 2946). The snap settings and the display scale belong to the
// current window; with the project's All Windows bit, OK copies what a snap dialog
// changed to the project's other windows of the same kind.
#pragma once

#include <cstdint>

#include "model/snapsettings.h"
#include "model/windows.h"
#include "platform/win32/userext.h"
#include "tools/options/optiondialogs.h"
#include "toolbox/types.h"

// The project's option word: bit 1 makes snap and grid changes reach all its windows.
constexpr std::int32_t kAllProjectWindows = 2;

// Snap settings read from a settings file outside their dialogs' ranges take the
// fallback window's values.
void KeepSnapSettingsInRange(WindowRecord& window, WindowRecord& fallback);

// The item handlers of the three snap groups, shared with the Snap Options dialog:
// each answers 1 when a field check failed. first is the group's offset added to the
// item numbers of the dialogs here (0 in them).
std::int16_t CheckGridSnapField(DialogPtr dialog, std::int16_t window, std::int16_t item, std::int16_t* focused,
                                double* module);
std::int16_t CheckAngleSnapField(DialogPtr dialog, std::int16_t window, std::int16_t field, std::int16_t first);
std::int16_t CheckRadialSnapField(DialogPtr dialog, std::int16_t window, std::int16_t item, std::int16_t* focused,
                                  std::int16_t first);
// The angle snap's slope from an angle in degrees (-180..180), as the dialog shows it.
void AngleSnapSlope(double degrees, double* rise, double* run);
// Checks and stores one field of Zoom Options; 1 on failure.
std::int16_t CheckZoomField(DialogPtr dialog, std::int16_t field);

extern const OptionDialog kGridSnapDialog;
inline constexpr DialogProcPtr GridSnapDialogProc = OptionDialogProc<kGridSnapDialog>;
extern const OptionDialog kAngleSnapDialog;
inline constexpr DialogProcPtr AngleSnapDialogProc = OptionDialogProc<kAngleSnapDialog>;
extern const OptionDialog kRadialSnapDialog;
inline constexpr DialogProcPtr RadialSnapDialogProc = OptionDialogProc<kRadialSnapDialog>;
extern const OptionDialog kObjectSnapDialog;
inline constexpr DialogProcPtr ObjectSnapDialogProc = OptionDialogProc<kObjectSnapDialog>;
extern const OptionDialog kZoomOptionsDialog;
inline constexpr DialogProcPtr ZoomOptionsDialogProc = OptionDialogProc<kZoomOptionsDialog>;
extern const OptionDialog kDisplayScaleDialog;
inline constexpr DialogProcPtr DisplayScaleDialogProc = OptionDialogProc<kDisplayScaleDialog>;
