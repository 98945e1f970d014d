// The tool options that choose an operation's name for the Edit menu and
// those the generation tools read: plain globals with their defaults, set by
// the tools' option dialogs.
#pragma once

#include <cstdint>

#include "tools/options/editoptions.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/snappickdialogs.h"
#include "tools/options/prefsdialogs.h"
#include "solids/roundrecord.h"
#include "tools/options/attributedialogs.h"

extern std::int16_t gDeformMode;      // 0 move, 1 disturbance, 2 deformation
extern std::int16_t gDisturbWave;   // 0 random, 1 wave
extern std::int16_t gDeformKind;   // 0 shear .. 6 Bezier bend
// Options the tool dispatcher reads to choose a handler.
extern std::uint8_t gQueryMode;                   // 0 the query, 1-6 the measuring queries
extern std::uint8_t gEditInstancesSimultaneously;  // 0 one instance at a time, 1 all together
// Options that choose a tool's title.
extern std::int16_t gMoveMeshKind;       // 0-2
// Options that choose a tool's prompts.
extern std::uint8_t gMeshMovePush;           // the mesh moves push the profile, else stretch it

// Generation options. The option dialogs' settings live with their dialogs
// (generationdialogs.h, modelingdialogs.h, sectiondialogs.h, viewdialogs.h,
// heightsdialogs.h, inputdialogs.h); the Heights menu's height is gCurrentHeight,
// dragged instead while gHeightInputMode is 1.

// The object the query dialogs show (-1 none) and its queried entity (querytool.h).
#include "tools/options/querytool.h"
