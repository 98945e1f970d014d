// The shader-unit frame: generic parameter-block routines, registration,
// the colour-layer blend, shared random tables, and the library globals.
#include "kernel/shaders/unit.h"

#include <cstring>

#include "kernel/hooks.h"
#include "kernel/shaders/noise.h"

// Each unit is described by static tables, from which the generic routines make a parameter block,
// list its parameters and store new values. Registration hands the kernel these routines with the
// unit's own evaluate and prepare routines. Colour units bracket their pattern with the layer
// begin and finish steps, and blocks that share a random table count their uses of it. The globals
// carry state between these routines and the shaders.
void* gLatestParameterBlock = nullptr;
LiShaderEvaluate gCurrentShaderEvaluate = nullptr;
LiShaderEvaluate gCurrentShaderPrepare = nullptr;
const char* gShaderLibraryVersion = nullptr;

int16_t gLayersActive = 0;
int16_t gLayerCount = 0;
void* gLayerArray = nullptr;

// An identity frame: until it is changed, LwFramePoint only multiplies by k, so (1, 2, 3) with k =
// 2 gives (2, 4, 6).
LwTextureFrame gTextureFrame = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f, {0, 0, 1}};

uint8_t gReflectionBackgroundSwitch = 0;
uint8_t gBackgroundFogSwitch = 0;
float gBackgroundFogMix = 0.0f;
float gBackgroundFogColour[3] = {0, 0, 0};
float gElevationOverride = 0.0f;
int16_t gReflectionDepth = 0;
float gReflectingSurfaceColour[3] = {0, 0, 0};
float gSecondaryRayDirection[3] = {0, 0, 0};
uint8_t gReflectionRaysOn = 1;
uint8_t gRefractionRaysOn = 1;

namespace {

uint32_t ValueBytes(int32_t type) {
    return (type == kLiParamColour || type == kLiParamPoint) ? 3 * sizeof(float) : 4;
}

}  // namespace

void* LwUnitMake(const LwUnitTables* unit) {
    void* block = LwAllocateRenderMemory(unit->block_bytes);
    if (block) std::memcpy(block, unit->defaults, unit->block_bytes);
    gLatestParameterBlock = block;
    return block;
}

void LwUnitFree(void* block) {
    LwFreeRenderMemory(block);
}

// The arrays belong to the unit, not the block, so a call for a second block overwrites the value
// pointers handed out for the first. With no parameters only the count is written.
void LwUnitTable(const LwUnitTables* unit, void* block, int* count, const char*** names,
                 int** types, void*** values) {
    *count = unit->count;
    if (unit->count <= 0) return;
    for (int i = 0; i < unit->count; i++) {
        unit->names[i] = unit->parameters[i].name;
        unit->types[i] = unit->parameters[i].type;
        unit->values[i] = static_cast<char*>(block) + unit->parameters[i].offset;
    }
    *names = unit->names;
    *types = unit->types;
    *values = unit->values;
}

int LwUnitSet(const LwUnitTables* unit, void* block, int index, const void* value) {
    if (!block) return 0;
    // The cast needs `prepared` at the very start of every block type. It is cleared before the
    // index and value are checked, so even a refused set clears it.
    static_cast<LiParameterBlockHeader*>(block)->prepared = 0;
    if (index < 0 || index >= unit->count || !value) return 0;
    const LwUnitParameter& p = unit->parameters[index];
    std::memcpy(static_cast<char*>(block) + p.offset, value, ValueBytes(p.type));
    return 1;
}

int LwRegisterUnit(const LwUnitRoutines* unit, const char* name) {
    // The noise tables must exist before the kernel learns of a unit that uses them.
    if (unit->uses_noise) LwInitialiseNoise();
    int result = unit->register_call(name, -1, gShaderLibraryVersion, unit->requirement_count,
                                     unit->requirements, unit->evaluate, unit->evaluate,
                                     unit->prepare, unit->make, unit->free_block, unit->table,
                                     unit->set, unit->after_make, unit->before_free);
    gCurrentShaderEvaluate = unit->evaluate;
    gCurrentShaderPrepare = unit->prepare;
    return result;
}

bool LwBeginColourLayers(LwColourLayers* layers) {
    layers->active = gLayersActive != 0;
    if (!layers->active) return false;
    LwEvaluateColourLayers(layers->colour, &layers->weight);
    // The weight is the share of the unit's own colour, so near 0 the layers hide it and the
    // pattern can be skipped.
    if (layers->weight < 0.0001f) {
        LwCopy3(gShadingSample.Co, layers->colour);
        return true;
    }
    return false;
}

void LwFinishColourLayers(const LwColourLayers* layers, const float colour[3]) {
    // `active` is tested first because Begin leaves colour and weight unset when layers are off.
    // Layer 0.8, unit colour 0.4 and weight 0.25 give 0.7.
    if (layers->active && layers->weight < 1.0f)
        LwMix(gShadingSample.Co, layers->colour, colour, layers->weight);
    else
        LwCopy3(gShadingSample.Co, colour);
}

void LwTakeSharedTable(LwSharedTable* table) {
    // Counted even if the allocation below fails, so each take still pairs with one release; a
    // later take tries again.
    table->uses++;
    if (table->values) return;
    table->values = static_cast<float*>(
        LwAllocateRenderMemory(static_cast<long>(table->count) * sizeof(float)));
    if (!table->values) return;
    for (int i = 0; i < table->count; i++) table->values[i] = LwRandom();
}

void LwReleaseSharedTable(LwSharedTable* table) {
    if (table->uses <= 0) return;
    if (--table->uses > 0) return;
    LwFreeRenderMemory(table->values);
    // Null makes the next take build a new table with fresh random values.
    table->values = nullptr;
}

namespace {

constexpr LiParameterBlockHeader kEmptyDefaults = {0};
const LwUnitTables kEmptyUnit = {
    &kEmptyDefaults, sizeof kEmptyDefaults, nullptr, 0, nullptr, nullptr, nullptr};

}  // namespace

void* LwEmptyUnitMake() {
    return LwUnitMake(&kEmptyUnit);
}

void LwEmptyUnitTable(void*, int* count, const char***, int**, void***) {
    *count = 0;
}

int LwEmptyUnitSet(void*, int, const void*) {
    return 0;
}
