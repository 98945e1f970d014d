// The frame every library shader unit shares: parameter blocks made from a
// default block and described by a static table, registration with the
// kernel, and the small steps the units have in common (safe reciprocal,
// wraps, mixes, the colour-layer blend, the texture-frame mapping and
// tables shared by all blocks of a unit).
#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>

#include "kernel/shaderlib.h"

// ---- Parameter tables ----

// One entry of a unit's parameter table: its name, type code and place in
// the block.
struct LwUnitParameter {
    const char* name;
    int32_t type;
    uint32_t offset;
};

// The static tables of one unit. The table routine refills `names`,
// `types` and `values` (arrays of `count` entries) for the block it is
// given; the pointers stay valid until it is called again.
struct LwUnitTables {
    const void* defaults;
    uint32_t block_bytes;
    const LwUnitParameter* parameters;
    int32_t count;
    const char** names;
    int* types;
    void** values;
};

// A new block holding the defaults (published in gLatestParameterBlock), or
// null when memory is short.
void* LwUnitMake(const LwUnitTables* unit);
void LwUnitFree(void* block);
void LwUnitTable(const LwUnitTables* unit, void* block, int* count, const char*** names,
                 int** types, void*** values);
// Clears `prepared`, then stores the value of an index inside the table.
int LwUnitSet(const LwUnitTables* unit, void* block, int index, const void* value);

// Defines the tables `<prefix>Unit` and the routines `<prefix>Make`,
// `<prefix>Table` and `<prefix>Set` of a unit whose block type is `Block`,
// default block `defaults` and parameter array `params`.
#define LW_DEFINE_UNIT(prefix, Block, defaults, params)                                       \
    const char* prefix##Names[std::size(params)];                                             \
    int prefix##Types[std::size(params)];                                                     \
    void* prefix##Values[std::size(params)];                                                  \
    const LwUnitTables prefix##Unit = {                                                       \
        &(defaults),   sizeof(Block), params,        static_cast<int32_t>(std::size(params)), \
        prefix##Names, prefix##Types, prefix##Values};                                        \
    void* prefix##Make() {                                                                    \
        return LwUnitMake(&prefix##Unit);                                                     \
    }                                                                                         \
    void prefix##Table(void* block, int* count, const char*** names, int** types,             \
                       void*** values) {                                                      \
        LwUnitTable(&prefix##Unit, block, count, names, types, values);                       \
    }                                                                                         \
    int prefix##Set(void* block, int index, const void* value) {                              \
        return LwUnitSet(&prefix##Unit, block, index, value);                                 \
    }

// ---- Registration ----

typedef int (*LwRegisterCall)(LI_REGISTER_ARGS);

// What a unit hands to the kernel when it registers.
struct LwUnitRoutines {
    LwRegisterCall register_call;  // the kind's registration call
    int32_t requirement_count;
    const char* const* requirements;
    LiShaderEvaluate evaluate;  // for both preview and full renders
    LiShaderEvaluate prepare;   // or null
    LiShaderMake make;
    LiShaderFree free_block;
    LiShaderTable table;
    LiShaderSet set;
    LiShaderEvaluate after_make;   // or null
    LiShaderEvaluate before_free;  // or null
    int32_t uses_noise;            // builds the noise tables first
};

// Registers the unit under `name` with the library's version text,
// publishes its evaluate and prepare routines and returns the kernel's answer.
int LwRegisterUnit(const LwUnitRoutines* unit, const char* name);

// The body of a unit's registration routine (its argument is `name`): the
// unit made by LW_DEFINE_UNIT under `prefix` (LwEmptyUnit for one without
// parameters), registered by the kind's `call` with the `count` names in
// `needs` and its evaluate, prepare, after-make and before-free routines (or
// null); `noise` builds the noise tables first.
#define LW_REGISTER_UNIT_NEEDS(call, count, needs, prefix, evaluate, prepare, after, before,       \
                               noise)                                                              \
    static const LwUnitRoutines kRoutines = {call,        count,        needs,      evaluate,      \
                                             prepare,     prefix##Make, LwUnitFree, prefix##Table, \
                                             prefix##Set, after,        before,     noise};        \
    return LwRegisterUnit(&kRoutines, name)
#define LW_REGISTER_UNIT(call, needs, prefix, evaluate, prepare, after, before, noise)            \
    LW_REGISTER_UNIT_NEEDS(call, static_cast<int32_t>(std::size(needs)), needs, prefix, evaluate, \
                           prepare, after, before, noise)

// ---- Shared steps ----

// c / k, or `fixed` when |k| < 0.0001.
inline float LwSafeReciprocal(float k, float c, float fixed) {
    return std::fabs(k) < 0.0001f ? fixed : c / k;
}

// x folded into [0, c); a negative whole multiple of c folds to c.
inline float LwWrapCell(float x, float c) {
    float r = std::fmod(x, c);
    if (x < 0.0f) r += c;
    return r;
}
inline float LwWrap(float x) {
    return LwWrapCell(x, 1.0f);
}

// out = a + w (b - a), per channel.
inline void LwMix(float out[3], const float a[3], const float b[3], float w) {
    for (int i = 0; i < 3; i++) out[i] = a[i] + w * (b[i] - a[i]);
}

inline void LwCopy3(float out[3], const float in[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}
inline void LwSet3(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline float LwDot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float LwLength3(const float a[3]) {
    return std::sqrt(LwDot3(a, a));
}
// out may be a or b.
inline void LwCross3(float out[3], const float a[3], const float b[3]) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    LwSet3(out, x, y, z);
}
// Divides by the length; a zero vector stays as it is.
inline void LwNormalise3(float v[3]) {
    float length = LwLength3(v);
    if (length > 0.0f)
        for (int i = 0; i < 3; i++) v[i] /= length;
}

// The colour-layer blend of the colour units. Begin asks the layer routines
// while the layers-active switch is on and answers true when the layers
// cover the sample (then "Co" is already the layer colour and the unit's
// own pattern is not evaluated); Finish writes the unit's colour into "Co",
// mixed from the layer colour by the show-through weight.
struct LwColourLayers {
    int32_t active;
    float colour[3];
    float weight;
};
bool LwBeginColourLayers(LwColourLayers* layers);
void LwFinishColourLayers(const LwColourLayers* layers, const float colour[3]);

// The frame point of p: the texture-frame coordinates times the solid
// scale, times the unit's frequency k.
inline void LwFramePoint(const float p[3], float k, float q[3]) {
    const LwTextureFrame& f = gTextureFrame;
    const float d[3] = {p[0] - f.origin[0], p[1] - f.origin[1], p[2] - f.origin[2]};
    q[0] = LwDot3(d, f.axis_x) * f.solid_scale * k;
    q[1] = LwDot3(d, f.axis_y) * f.solid_scale * k;
    q[2] = LwDot3(d, f.axis_z) * f.solid_scale * k;
}

// A table of random floats shared by all blocks of a unit, built by the
// first taker and freed by the last releaser. Values stays null when
// memory is short.
struct LwSharedTable {
    float* values;
    int32_t count;
    int32_t uses;
};
void LwTakeSharedTable(LwSharedTable* table);
void LwReleaseSharedTable(LwSharedTable* table);
// The after-make and before-free hooks `<prefix>Take` and `<prefix>Release`
// of a unit whose blocks share `table`.
#define LW_SHARED_TABLE_HOOKS(prefix, table) \
    void prefix##Take(void*) {               \
        LwTakeSharedTable(&(table));         \
    }                                        \
    void prefix##Release(void*) {            \
        LwReleaseSharedTable(&(table));      \
    }

// The after-make and before-free hooks `<prefix>Attach` and `<prefix>Detach`
// of a unit whose blocks own the table in their `knots` slot, made by
// `make()` (null when memory is short) and freed with the block.
#define LW_KNOT_HOOKS(prefix, Block, make)      \
    void prefix##Attach(void* p) {              \
        static_cast<Block*>(p)->knots = make(); \
    }                                           \
    void prefix##Detach(void* p) {              \
        auto* b = static_cast<Block*>(p);       \
        LwFreeRenderMemory(b->knots);           \
        b->knots = nullptr;                     \
    }

// ---- Units without parameters ----

// Their block holds `prepared` alone; the table reports a count of 0 and
// leaves the arrays as they were; setting a value does nothing at all, not
// even clearing `prepared`.
void* LwEmptyUnitMake();
void LwEmptyUnitTable(void* block, int* count, const char*** names, int** types, void*** values);
int LwEmptyUnitSet(void* block, int index, const void* value);
