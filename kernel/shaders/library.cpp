// The library table. Each shader type has one row of registration routines
// in kind order; the kinds of the other families are filled in as they are
// built.
#include "kernel/shaders/library.h"

#include <iterator>

#include "kernel/shaders/background.h"
#include "kernel/shaders/colour.h"
#include "kernel/shaders/displacement.h"
#include "kernel/shaders/foreground.h"
#include "kernel/shaders/reflectance.h"
#include "kernel/shaders/texspace.h"
#include "kernel/shaders/transparency.h"

namespace {

const LiShaderRegistration kColourUnits[] = {
    LwRegisterColourPlain,                 // 0 "plain2"
    LwRegisterColourWrappedImage,          // 1 "wrapped image"
    LwRegisterColourBlueMarble,            // 2 "blue marble"
    LwRegisterColourMarble,                // 3 "marble"
    LwRegisterColourSimpleWood,            // 4 "simple wood"
    LwRegisterColourWrappedBrick,          // 5 "wrapped brick"
    LwRegisterColourWrappedTexturedBrick,  // 6 "wrapped textured brick"
    LwRegisterColourChrome,                // 7 "chrome"
    LwRegisterColourCubes,                 // 8 "cubes"
    LwRegisterColourSolidClouds,           // 9 "solid clouds"
    LwRegisterColourSolidPolka,            // 10 "solid polka"
    LwRegisterColourWrappedPolka,          // 11 "wrapped polka"
    LwRegisterColourWrappedChecker,        // 12 "wrapped checker"
    LwRegisterColourWrappedGrid,           // 13 "wrapped grid"
    LwRegisterColourWrappedStripe,         // 14 "wrapped stripe"
};

const LiShaderRegistration kTransparencyUnits[] = {
    LwRegisterTransparencyConeFlare,             // -1 "cone flare"
    LwRegisterTransparencyNoTrans,               // 0 "no trans"
    LwRegisterTransparencyPlain,                 // 1 "plain2"
    LwRegisterTransparencyWrappedImage,          // 2 "wrapped image"
    LwRegisterTransparencyEroded,                // 3 "eroded"
    LwRegisterTransparencyWrappedGrid,           // 4 "wrapped grid"
    LwRegisterTransparencyRadialFlare,           // 5 "radial flare"
    LwRegisterTransparencyEdgeDensity,           // 6 "edge density"
    LwRegisterTransparencySimple,                // 7 "simple"
    LwRegisterTransparencyBlueMarble,            // 8 "blue marble"
    LwRegisterTransparencyMarble,                // 9 "marble"
    LwRegisterTransparencySimpleWood,            // 10 "simple wood"
    LwRegisterTransparencyWrappedBrick,          // 11 "wrapped brick"
    LwRegisterTransparencyWrappedTexturedBrick,  // 12 "wrapped textured brick"
    LwRegisterTransparencyCubes,                 // 13 "cubes"
    LwRegisterTransparencySolidClouds,           // 14 "solid clouds"
    LwRegisterTransparencySolidPolka,            // 15 "solid polka"
    LwRegisterTransparencyWrappedPolka,          // 16 "wrapped polka"
    LwRegisterTransparencyWrappedChecker,        // 17 "wrapped checker"
    LwRegisterTransparencyWrappedStripe,         // 18 "wrapped stripe"
};

const LiShaderRegistration kDisplacementUnits[] = {
    LwRegisterDisplacementNoBumps,               // 0 "no bumps"
    LwRegisterDisplacementWrappedBumpMap,        // 1 "wrapped bump map"
    LwRegisterDisplacementCasting,               // 2 "casting"
    LwRegisterDisplacementRough,                 // 3 "rough"
    LwRegisterDisplacementWrappedRough,          // 4 "wrapped rough"
    LwRegisterDisplacementWrappedDimple,         // 5 "wrapped dimple"
    LwRegisterDisplacementWrappedKnurl,          // 6 "wrapped knurl"
    LwRegisterDisplacementWrappedTreadPlate,     // 7 "wrapped tread plate"
    LwRegisterDisplacementBlueMarble,            // 8 "blue marble"
    LwRegisterDisplacementMarble,                // 9 "marble"
    LwRegisterDisplacementSimpleWood,            // 10 "simple wood"
    LwRegisterDisplacementWrappedBrick,          // 11 "wrapped brick"
    LwRegisterDisplacementWrappedTexturedBrick,  // 12 "wrapped textured brick"
    nullptr,                                     // 13 has no unit
    LwRegisterDisplacementCubes,                 // 14 "cubes"
    LwRegisterDisplacementSolidClouds,           // 15 "solid clouds"
    LwRegisterDisplacementSolidPolka,            // 16 "solid polka"
    LwRegisterDisplacementWrappedPolka,          // 17 "wrapped polka"
    LwRegisterDisplacementWrappedChecker,        // 18 "wrapped checker"
    LwRegisterDisplacementWrappedGrid,           // 19 "wrapped grid"
    LwRegisterDisplacementWrappedStripe,         // 20 "wrapped stripe"
};

const LiShaderRegistration kTextureSpaceUnits[] = {
    LwRegisterTextureSpaceAutoAxis,        // 0 "auto axis"
    LwRegisterTextureSpaceArbitraryPlane,  // 1 "arbitrary plane2"
    LwRegisterTextureSpaceCylindrical,     // 2 "cylindrical2"
    LwRegisterTextureSpaceSpherical,       // 3 "spherical2"
    LwRegisterTextureSpaceUv,              // 4 "uv2"
    LwRegisterTextureSpaceXPlane,          // 5 "x plane2"
    LwRegisterTextureSpaceYPlane,          // 6 "y plane2"
    LwRegisterTextureSpaceZPlane,          // 7 "z plane2"
};

const LiShaderRegistration kReflectanceUnits[] = {
    LwRegisterReflectanceConstant,     // 0 "constant2"
    LwRegisterReflectanceMatte,        // 1 "matte2"
    LwRegisterReflectanceMetal,        // 2 "metal2"
    LwRegisterReflectancePlastic,      // 3 "plastic2"
    LwRegisterReflectanceChrome,       // 4 "chrome 2D"
    LwRegisterReflectanceConductor,    // 5 "conductor"
    LwRegisterReflectanceDielectric,   // 6 "dielectric"
    LwRegisterReflectanceGlass,        // 7 "glass"
    LwRegisterReflectanceMirror,       // 8 "mirror"
    LwRegisterReflectanceEnvironment,  // 9 "environment"
};

const LiShaderRegistration kForegroundUnits[] = {
    LwRegisterForegroundNone,      // 0 "no fore"
    LwRegisterForegroundFog,       // 1 "fog"
    LwRegisterForegroundDepthCue,  // 2 "depth cue"
};

// The second background set asks for the first thirteen again.
constexpr int kSecondBackgroundCount = 13;
const LiShaderRegistration kBackgroundUnits[] = {
    LwRegisterBackgroundPlain,          // 0 "plain2"
    LwRegisterBackgroundGraduated,      // 1 "graduated"
    LwRegisterBackgroundClouds,         // 2 "clouds"
    LwRegisterBackgroundImage,          // 3 "image"
    LwRegisterBackgroundBrick,          // 4 "brick"
    LwRegisterBackgroundPolka,          // 5 "polka"
    LwRegisterBackgroundBlueMarble,     // 6 "blue marble"
    LwRegisterBackgroundTexturedBrick,  // 7 "textured brick"
    LwRegisterBackgroundMarble,         // 8 "marble"
    LwRegisterBackgroundStripe,         // 9 "stripe"
    LwRegisterBackgroundGrid,           // 10 "grid"
    LwRegisterBackgroundChecker,        // 11 "checker"
    LwRegisterBackgroundHorizon,        // 12 "horizon"
    nullptr,                            // 13 has no unit
    LwRegisterBackgroundAlpha,          // 14 "alpha"
};

constexpr LwLibraryKinds kNone = {0, 0, nullptr};

// Types 0 colour, 1 reflectance, 2 transparency (from kind -1, the cone
// flare), 3 displacement, 4 foreground, 5 background, 6 texture space,
// 7 the second background set.
const LwLibraryKinds kTypes[8] = {
    {0, static_cast<int>(std::size(kColourUnits)), kColourUnits},
    {0, static_cast<int>(std::size(kReflectanceUnits)), kReflectanceUnits},
    {-1, static_cast<int>(std::size(kTransparencyUnits)), kTransparencyUnits},
    {0, static_cast<int>(std::size(kDisplacementUnits)), kDisplacementUnits},
    {0, static_cast<int>(std::size(kForegroundUnits)), kForegroundUnits},
    {0, static_cast<int>(std::size(kBackgroundUnits)), kBackgroundUnits},
    {0, static_cast<int>(std::size(kTextureSpaceUnits)), kTextureSpaceUnits},
    {0, kSecondBackgroundCount, kBackgroundUnits},
};

}  // namespace

const LwLibraryKinds* LwLibraryType(int type) {
    if (type < 0 || type > 7) return nullptr;
    return &kTypes[type];
}

LiShaderRegistration LiGetLibraryShader(int type, int kind) {
    const LwLibraryKinds* row = LwLibraryType(type);
    if (!row || kind < row->first || kind >= row->first + row->count) return nullptr;
    return row->units[kind - row->first];
}
