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
// The texture map tool's option (bit 2: edit the mapping).
extern std::int16_t gTextureMapOption;
extern std::int16_t gDisturbWave;   // 0 random, 1 wave
extern std::int16_t gDeformKind;   // 0 shear .. 6 Bezier bend
extern std::int16_t gGhostDeleteMode;   // 1 ghost, 2 delete, 3 place symbol
extern std::int16_t gPrimitiveKind;     // 0-7
// The Boolean engines' name for the Status Of New Objects option.
inline std::uint8_t& gNewObjectsStatus = gNewObjectStatusOption;
// Options the tool dispatcher reads to choose a handler.
extern std::uint8_t gQueryMode;                   // 0 the query, 1-6 the measuring queries
extern std::uint8_t gEditInstancesSimultaneously;  // 0 one instance at a time, 1 all together
// Options that choose a tool's title.
extern std::int16_t gMoveMeshKind;       // 0-2
extern std::uint8_t gParallelDouble;     // 1 double, 0 single parallel offset
// Options that choose a tool's prompts.
extern std::uint8_t gPolygonFromFirstPoint;  // the free polygon starts at a corner, else at its centre
extern std::uint8_t gMeshMovePush;           // the mesh moves push the profile, else stretch it
extern std::int16_t gDefinitionMode;         // 0-3 how a symbol definition is made
extern std::int16_t gInstancePlacementMode;  // 0-2 what placing an instance asks for
extern std::int16_t gPrimitiveInputMode;     // 0 centre and radius, 1 origin and corner, 2 two corners

// Generation options. The option dialogs' settings live with their dialogs
// (generationdialogs.h, modelingdialogs.h, sectiondialogs.h, viewdialogs.h,
// heightsdialogs.h, inputdialogs.h).
extern std::int16_t gGraphicHeightMode;          // 1 heights are dragged, 0 the keyed height is used
extern double gKeyedHeight;

// The object the query dialogs show (-1 none) and its queried entity (querytool.h).
#include "tools/options/querytool.h"
