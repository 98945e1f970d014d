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

// Named groups of a window's snap and grid settings, copied to the project's other
// windows of the same kind (with redraw, those windows are drawn again).
enum : std::uint32_t {
  kCopySnapModules = 1,   // the snap modules
  kCopySnapFlags = 2,    // SnapFlags with the radial divisions
  kCopyAngleSnap = 4,    // angle, rise, run
  kCopyRadialSnap = 8,   // angle, distance, mode and divisions
  kCopyObjectSnap = 16,  // tolerance, extended intersections, snap preview
  kCopyGrid = 32,        // grid modules and divisions
};
void CopyToProjectWindows(std::int16_t slot, std::uint32_t groups, bool redraw);
// Another window of the slot's project has the slot's window kind.
bool HasProjectSibling(std::int16_t slot);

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
extern const OptionDialog kSnapOptionsDialog;
inline constexpr DialogProcPtr SnapOptionsDialogProc = OptionDialogProc<kSnapOptionsDialog>;
extern const OptionDialog kDisplayScaleDialog;
inline constexpr DialogProcPtr DisplayScaleDialogProc = OptionDialogProc<kDisplayScaleDialog>;
