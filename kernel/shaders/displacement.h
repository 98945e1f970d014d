// The library's displacement shaders: their registration routines by kind
// index (13 has none), and the evaluate frames they share. Every relief is
// a height function; calcnorm turns its heights into the bent normal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/shaders/calcnorm.h"
#include "kernel/shaders/unit.h"

int LwRegisterDisplacementNoBumps(const char* name);               // 0 "no bumps"
int LwRegisterDisplacementWrappedBumpMap(const char* name);        // 1 "wrapped bump map"
int LwRegisterDisplacementCasting(const char* name);               // 2 "casting"
int LwRegisterDisplacementRough(const char* name);                 // 3 "rough"
int LwRegisterDisplacementWrappedRough(const char* name);          // 4 "wrapped rough"
int LwRegisterDisplacementWrappedDimple(const char* name);         // 5 "wrapped dimple"
int LwRegisterDisplacementWrappedKnurl(const char* name);          // 6 "wrapped knurl"
int LwRegisterDisplacementWrappedTreadPlate(const char* name);     // 7 "wrapped tread plate"
int LwRegisterDisplacementBlueMarble(const char* name);            // 8 "blue marble"
int LwRegisterDisplacementMarble(const char* name);                // 9 "marble"
int LwRegisterDisplacementSimpleWood(const char* name);            // 10 "simple wood"
int LwRegisterDisplacementWrappedBrick(const char* name);          // 11 "wrapped brick"
int LwRegisterDisplacementWrappedTexturedBrick(const char* name);  // 12 "wrapped textured brick"
int LwRegisterDisplacementCubes(const char* name);                 // 14 "cubes"
int LwRegisterDisplacementSolidClouds(const char* name);           // 15 "solid clouds"
int LwRegisterDisplacementSolidPolka(const char* name);            // 16 "solid polka"
int LwRegisterDisplacementWrappedPolka(const char* name);          // 17 "wrapped polka"
int LwRegisterDisplacementWrappedChecker(const char* name);        // 18 "wrapped checker"
int LwRegisterDisplacementWrappedGrid(const char* name);           // 19 "wrapped grid"
int LwRegisterDisplacementWrappedStripe(const char* name);         // 20 "wrapped stripe"

// The evaluate frames: the decal layers' normal around a bump of N by the
// height function over (k s, k t) (wrapped) or over the mapped point q
// (solid; a bump turned against the surface is turned back when
// `face_forward` is set). A null height (a unit without its derived block,
// or a bump map without an image) leaves only the layers to act.
void LwWrappedDisplacement(LwWrappedHeight height, const void* derived, float k);
void LwSolidDisplacement(LwSolidHeight height, const void* derived, const float q[3],
                         int face_forward);

// The derived block of a unit, kept in the last word of its parameter
// block: made by the after-make hook (a block that cannot be had is
// reported and stays null), freed by the before-free hook.
void LwAttachDerived(void** slot, long bytes);
void LwDetachDerived(void** slot);
// The hooks `<prefix>Attach` and `<prefix>Detach` of a unit whose block
// type `Block` keeps a `Derived` record in its `derived` slot.
#define LW_DERIVED_HOOKS(prefix, Block, Derived)                            \
    void prefix##Attach(void* p) {                                          \
        LwAttachDerived(&static_cast<Block*>(p)->derived, sizeof(Derived)); \
    }                                                                       \
    void prefix##Detach(void* p) {                                          \
        LwDetachDerived(&static_cast<Block*>(p)->derived);                  \
    }

// The block of the wrapped and solid rough units; `frequency` scales the
// point each maps.
struct LwRoughDerived {
    int32_t octaves;
    int32_t sharpness;
    float amplitude;  // 5 x "amplitude"
};
struct LwRoughBlock {
    int32_t prepared;
    float scale;
    float amplitude;
    int32_t detail;
    int32_t sharpness;
    float frequency;
    void* derived;
};
inline constexpr LwRoughBlock kLwRoughDefaults = {0, 1.0f, 0.1f, 3, 1, 0.0f, nullptr};
inline constexpr LwUnitParameter kLwRoughParams[] = {
    {"scale", kLiParamReal, offsetof(LwRoughBlock, scale)},
    {"amplitude", kLiParamReal, offsetof(LwRoughBlock, amplitude)},
    {"detail", kLiParamInteger, offsetof(LwRoughBlock, detail)},
    {"sharpness", kLiParamInteger, offsetof(LwRoughBlock, sharpness)},
};
// Stores `frequency`, then fills the derived record when there is one.
void LwPrepareRough(LwRoughBlock* b, float frequency);

// h multiplied by sum another sharpness - 1 times (none below 2).
float LwSharpen(float h, float sum, int sharpness);

// Image lookups of "wrapped bump map" since its last normal began.
int LwBumpMapCallCount();
