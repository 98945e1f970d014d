// The modeling options and their dialogs: Triangulation Options (5029), Split
// Options (5008), Mesh Options (5010), Extrusion/Convergence Options (5045, and 5072
// without its Status Of Objects button) and the two Status Of Objects dialogs (5051,
// and 5071 for the operands only), which say what happens to the operands of an
// operation and how many objects its result makes.
#pragma once

#include <cstdint>

#include "model/toolsettings.h"
#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "solids/solidoptions.h"
#include "toolbox/types.h"
#include "tools/options/optiondialogs.h"

extern const OptionDialog kTriangulationOptionsDialog;
inline constexpr DialogProcPtr TriangulationOptionsDialogProc = OptionDialogProc<kTriangulationOptionsDialog>;
extern const OptionDialog kSplitOptionsDialog;
inline constexpr DialogProcPtr SplitOptionsDialogProc = OptionDialogProc<kSplitOptionsDialog>;
extern const OptionDialog kMeshOptionsDialog;
inline constexpr DialogProcPtr MeshOptionsDialogProc = OptionDialogProc<kMeshOptionsDialog>;
// 5045 and 5072.
extern const OptionDialog kExtrusionOptionsDialog;
inline constexpr DialogProcPtr ExtrusionOptionsDialogProc = OptionDialogProc<kExtrusionOptionsDialog>;
// 5051 and 5071.
extern const OptionDialog kObjectStatusDialog;
inline constexpr DialogProcPtr ObjectStatusDialogProc = OptionDialogProc<kObjectStatusDialog>;
