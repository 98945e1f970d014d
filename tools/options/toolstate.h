// The tool options that choose an operation's name for the Edit menu and
// those the generation tools read: plain globals with their defaults, set by
// the tools' option dialogs; the ones lower layers read are model/toolsettings.h's.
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
#include "model/toolsettings.h"


// Generation options. The option dialogs' settings live with their dialogs
// (generationdialogs.h, modelingdialogs.h, sectiondialogs.h, viewdialogs.h,
// heightsdialogs.h, inputdialogs.h); the Heights menu's height is gCurrentHeight,
// dragged instead while gHeightInputMode is 1.

// The object the query dialogs show (-1 none) and its queried entity (querytool.h).
#include "tools/options/querytool.h"
