// The generation tools' options dialogs: Derivative Surface Options (5115), Separate
// Options (5116), Revolution Options (5004), Helix Options (5117), Sweep Along Path
// Options (5005), Spiral Stair Options (5118), Screw/Bolt Options (5119) and Parallel
// Objects (5073). The settings they set are in model/generationsettings.h.
#pragma once

#include <cstdint>

#include "model/generationsettings.h"
#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "tools/options/optiondialogs.h"
#include "toolbox/types.h"

extern const OptionDialog kDerivativeSurfaceDialog;
inline constexpr DialogProcPtr DerivativeSurfaceDialogProc = OptionDialogProc<kDerivativeSurfaceDialog>;
extern const OptionDialog kSeparateOptionsDialog;
inline constexpr DialogProcPtr SeparateOptionsDialogProc = OptionDialogProc<kSeparateOptionsDialog>;
extern const OptionDialog kRevolutionOptionsDialog;
inline constexpr DialogProcPtr RevolutionOptionsDialogProc = OptionDialogProc<kRevolutionOptionsDialog>;
extern const OptionDialog kHelixOptionsDialog;
inline constexpr DialogProcPtr HelixOptionsDialogProc = OptionDialogProc<kHelixOptionsDialog>;
extern const OptionDialog kSweepOptionsDialog;
// Checks the X (xField), Y (xField + 3) or angle (xField + 6) field of a sweep dialog;
// with the lock a new X is copied into Y and a new Y into X. 1 when refused.
std::int16_t CheckSweepScaleFields(DialogPtr dialog, std::int16_t field, std::int16_t xField);
// Toggles the lock and copies X into Y (Y into X when Y has the focus), showing both.
void ToggleSweepScaleLock(DialogPtr dialog, std::int16_t lockItem, std::int16_t xField, std::int16_t focused);
inline constexpr DialogProcPtr SweepOptionsDialogProc = OptionDialogProc<kSweepOptionsDialog>;
extern const OptionDialog kSpiralStairDialog;
inline constexpr DialogProcPtr SpiralStairDialogProc = OptionDialogProc<kSpiralStairDialog>;
extern const OptionDialog kScrewBoltDialog;
inline constexpr DialogProcPtr ScrewBoltDialogProc = OptionDialogProc<kScrewBoltDialog>;
extern const OptionDialog kParallelObjectsDialog;
inline constexpr DialogProcPtr ParallelObjectsDialogProc = OptionDialogProc<kParallelObjectsDialog>;

// The Total Length the Screw/Bolt dialog shows: the body, with the neck and the head
// when the bolt has them.
double ScrewBoltTotalLength(const ScrewBoltOptions& options);
