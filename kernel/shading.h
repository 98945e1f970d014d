// Shader components and their registries, the shading sample and shader
// stack, attribute states, backgrounds and foregrounds, texture spaces,
// render options, random numbers, interrupt pacing and the fast root.
#pragma once

#include <cstdint>

#include "kernel/base.h"

// Declares the kernel's shading interface, in which a shader is a record of plain function
// pointers and its parameters are an untyped block that the record's own routines make, set and
// free. Components are kept in one registry per kind; states, backgrounds, foregrounds and texture
// spaces each pair a component with a block. The routines chosen for shading stand in one global
// stage record and work on one global sample, which can be pushed and popped. Much of the data
// therefore passes through shared globals rather than through arguments.
struct LiPrimitive;

// ---- Shader components ----
typedef void (*LiShaderEvaluate)(void* block);
typedef void* (*LiShaderMake)();
typedef void (*LiShaderFree)(void* block);
// Hands the parameters back as parallel arrays: entry i of names, types and values belongs to one
// parameter, and types holds the negative codes of LiParameterType.
typedef void (*LiShaderTable)(void* block, int* count, const char*** names, int** types,
                              void*** values);
typedef int (*LiShaderSet)(void* block, int index, const void* value);

// Parameter type codes of the parameter tables.
enum LiParameterType {
    kLiParamInteger = -1,
    kLiParamReal = -2,
    kLiParamReference = -3,
    kLiParamColour = -4,
    kLiParamPoint = -5,
    kLiParamSwitch = -6,
};

// One int per quantity, not a bit mask. Up to `alpha` the names match fields of LiShadingSample,
// so a shader states what it uses by listing names at registration. A new sample field that
// shaders may ask for needs a flag here too.
struct LiShaderRequirements {
    int32_t Ci, Co, Ti, To, Pw, P, E, Ng, N, I, s, t, ds, dt, dPds, dPdt, u, v, du, dv, dPdu,
        dPdv, Cb, xi, yi, xp, yp, unitI, modI, reverse, alpha;
    int32_t needs_st, needs_uv, needs_uv_derivatives;
    int32_t ray_trace;
};

// Holds no parameter values itself, so many blocks can exist for one component. A block is untyped
// and must go back to the component that made it; the component has to outlive its blocks, because
// copying and freeing them goes through it.
struct LiShaderComponent {
    LiShaderComponent* prev;
    LiShaderComponent* next;
    char* name;
    LiShaderRequirements requirements;
    LiShaderEvaluate evaluate_preview;
    LiShaderEvaluate evaluate_full;
    LiShaderEvaluate prepare;
    LiShaderMake make_parameters;
    LiShaderFree free_parameters;
    LiShaderTable parameter_table;
    LiShaderSet set_parameter;
    LiShaderEvaluate after_make;
    LiShaderEvaluate before_free;
};

// Every parameter block begins with this word.
struct LiParameterBlockHeader {
    // As the first word of a block, it can be reached through a void pointer without knowing the
    // shader's own block type. A block type that began with something else would have its first
    // parameter taken for this flag.
    int32_t prepared;
};

// Backgrounds and foregrounds are aliases of this one type, so the compiler accepts either where
// the other is meant. Passing a background to LiSetForeground compiles; callers must keep them
// apart.
struct LiShaderInstance {
    LiShaderComponent* component;
    void* parameters;
};
using LiBackground = LiShaderInstance;
using LiForeground = LiShaderInstance;

// Registration: the same arguments for every kind. Returns 1 when the
// component was registered, else 0 (callers rely on no result).
#define LI_REGISTER_ARGS                                                                   \
    const char *name, int version, const char *version_text, int requirement_count,        \
        const char *const *requirement_names, LiShaderEvaluate evaluate_preview,           \
        LiShaderEvaluate evaluate_full, LiShaderEvaluate prepare,                          \
        LiShaderMake make_parameters, LiShaderFree free_parameters,                        \
        LiShaderTable parameter_table, LiShaderSet set_parameter, LiShaderEvaluate after_make, \
        LiShaderEvaluate before_free
// The eight routines share one signature. Several arguments have the same function type, such as
// the two evaluations and prepare, so swapped ones still compile; their order is that of the
// fields in LiShaderComponent.
int LiRegisterColourShader(LI_REGISTER_ARGS);
int LiRegisterTransparencyShader(LI_REGISTER_ARGS);
int LiRegisterReflectanceShader(LI_REGISTER_ARGS);
int LiRegisterDisplacementShader(LI_REGISTER_ARGS);
int LiRegisterBackgroundShader(LI_REGISTER_ARGS);
int LiRegisterForegroundShader(LI_REGISTER_ARGS);
int LiRegisterTextureSpaceShader(LI_REGISTER_ARGS);
int LiRegisterLightShader(LI_REGISTER_ARGS);

void LiGetColourShaderNames(int* count, char*** names);
void LiGetTransparencyShaderNames(int* count, char*** names);
void LiGetReflectanceShaderNames(int* count, char*** names);
void LiGetDisplacementShaderNames(int* count, char*** names);
void LiGetBackgroundShaderNames(int* count, char*** names);
void LiGetForegroundShaderNames(int* count, char*** names);
void LiGetTextureSpaceShaderNames(int* count, char*** names);
void LiGetLightShaderNames(int* count, char*** names);

// One registry of one kind (kept by the module of that kind).
struct LwShaderRegistry {
    LwList list;
    char** name_cache;
    LwFreeList* records;
    const char* kind_word;
};

// The mask adds up the kLwNeed bits: 2 + 4 + 8 = 14 asks for the full evaluation, make and free
// routines. No bit exists for prepare, after_make or before_free, so the mask cannot demand those.
int LwRegisterShader(LwShaderRegistry* registry, int required_mask, LI_REGISTER_ARGS);
void LwRegistryNames(LwShaderRegistry* registry, int* count, char*** names);
void LwClearRegistry(LwShaderRegistry* registry);

// Bits of `required_mask`: which routines must not be null.
enum {
    kLwNeedPreview = 1,
    kLwNeedFull = 2,
    kLwNeedMake = 4,
    kLwNeedFree = 8,
    kLwNeedTable = 16,
    kLwNeedSet = 32,
};

extern LwShaderRegistry gLwColourShaders;
extern LwShaderRegistry gLwTransparencyShaders;
extern LwShaderRegistry gLwReflectanceShaders;
extern LwShaderRegistry gLwDisplacementShaders;

LiShaderComponent* LwFindShaderComponent(LwList* registry, const char* name);
const char* LwShaderComponentName(const LiShaderComponent* component);
void* LwMakeShaderParameters(LiShaderComponent* component);
void LwPrepareShaderParameters(LiShaderComponent* component, void* block);
void LwFreeShaderParameters(LiShaderComponent* component, void* block);
void* LwCopyShaderParameters(LiShaderComponent* component, void* block);
// Works by name, while the component's set_parameter takes an index, so the name has to be matched
// first. The value is untyped: it must point at data of the type the parameter table gives for
// that name.
int LwSetShaderParameter(LiShaderComponent* component, void* block, const char* name,
                         const void* value);
int LwShaderVersionCompatible(int version, const char* version_text);
void LwReportShaderVersion(const char* name, const char* kind_word, int version,
                           const char* version_text);
void LwSetShaderRequirements(LiShaderRequirements* requirements, int count,
                             const char* const* names);
void LwInitialiseShaderComponents();
void LwTerminateShaderComponents();

// ---- Shading sample ----
struct LiState;
struct LwLight;

struct LiShadingSample {
    float P[3], Pw[3], E[3], I[3], unitI[3];
    float modI;
    float N[3], Ng[3];
    float s, t, ds, dt;
    float dPds[3], dPdt[3];
    float u, v, du, dv;
    float dPdu[3], dPdv[3];
    float Ci[3], Ti[3], Co[3], To[3];
    float alpha;
    float Cb[3];
    float xi, yi;
    int32_t xp, yp;
    // Kernel fields.
    float pixel_x, pixel_y;
    // Apart from `reverse`, the fields from pixel_x on have no flag in LiShaderRequirements, so a
    // shader cannot request them at registration.
    int32_t two_sided;
    int32_t perspective;
    int32_t reverse;
    LiPrimitive* primitive;
    void* surface;
    float Cl[3], L[3];
};

// An evaluate routine receives only its parameter block, so geometry and colours reach it through
// this global. Shading a second point before the first is finished would overwrite it, hence the
// push and pop below.
extern LiShadingSample gShadingSample;

// The stage set-up (routines with their blocks, lights, ambient colour).
struct LwShadingStages {
    // Each routine stands next to the block it must be called with. Change the two together, or a
    // routine would read a block laid out for another shader.
    LiShaderEvaluate displacement;
    void* displacement_block;
    LiShaderEvaluate transparency;
    void* transparency_block;
    LiShaderEvaluate colour;  // null with `flat_state` set: the flat colour
    void* colour_block;
    LiState* flat_state;
    LiShaderEvaluate reflectance;
    void* reflectance_block;
    LiShaderEvaluate foreground;
    void* foreground_block;
    void* lights;
    float ambient[3];
};
extern LwShadingStages gShadingStages;
extern int gLwSpecularExponent1, gLwSpecularExponent2;

void LwSetShadingContext(void* lights, const float ambient[3], int preview, int flat);
void LwSelectShaders(LiState* state, int preview, int flat);
void LwFlatColour(LiState* state);
void LwShadeSample();
int LwPushShadingSample();  // 0 when refused (no memory)
// Undoes one successful push. As a push can be refused, pop only after your own push returned
// nonzero, or a level belonging to an outer caller is taken off.
void LwPopShadingSample();
void LwClearShadingStack();
void LwInitialiseShadingStack();
void LwTerminateShadingStack();
void LwRestoreOutwardNormals();
int LwShadingStackDepth();

// ---- Attribute states ----
struct LiState {
    int32_t prepared;
    LiShaderComponent* colour_shader;
    LiShaderComponent* transparency_shader;
    LiShaderComponent* reflectance_shader;
    LiShaderComponent* displacement_shader;
    void* colour_parameters;
    void* transparency_parameters;
    void* reflectance_parameters;
    void* displacement_parameters;
    // Only transparency and displacement can be switched off while their shaders stay set; the
    // state has no such switch for colour or reflectance.
    int32_t transparency_enabled;
    int32_t displacement_enabled;
    int32_t needs_st;
    int32_t needs_uv;
    int32_t needs_uv_derivatives;
    int32_t needs_Ci;
    int32_t needs_Ti;
    int32_t needs_ray_trace;
    int32_t tag;
    float representative_colour[3];
};

LiState* LiCreateState();
LiState* LiCopyState(LiState* state);
void LiDeleteState(LiState* state);
void LiSetColourShader(LiState* state, const char* name);
void LiSetTransparencyShader(LiState* state, const char* name);
void LiSetReflectanceShader(LiState* state, const char* name);
void LiSetDisplacementShader(LiState* state, const char* name);
int LiSetColourParameter(LiState* state, const char* name, const void* value);
int LiSetTransparencyParameter(LiState* state, const char* name, const void* value);
// Unlike the colour and transparency versions, this and the displacement one return nothing, so
// the caller cannot learn from the call whether the name was accepted.
void LiSetReflectanceParameter(LiState* state, const char* name, const void* value);
void LiSetDisplacementParameter(LiState* state, const char* name, const void* value);
#define LI_TABLE_OUTS                                                                     \
    const char **component_name, int *count, const char ***names, int **types, void ***values
void LiGetColourParameterTable(LiState* state, LI_TABLE_OUTS);
void LiGetTransparencyParameterTable(LiState* state, LI_TABLE_OUTS);
void LiGetReflectanceParameterTable(LiState* state, LI_TABLE_OUTS);
void LiGetDisplacementParameterTable(LiState* state, LI_TABLE_OUTS);
void LiSetStateTransparencyEnabled(LiState* state, int on);
void LiGetStateTransparencyEnabled(LiState* state, int* on);
void LiSetStateDisplacementEnabled(LiState* state, int on);
void LiGetStateDisplacementEnabled(LiState* state, int* on);
void LiSetStateTag(LiState* state, int value);
void LiGetStateTag(LiState* state, int* value);
void* LiSetDefaultColourShader(const char* name);
void* LiSetDefaultTransparencyShader(const char* name);
void* LiSetDefaultReflectanceShader(const char* name);
void* LiSetDefaultDisplacementShader(const char* name);
void LiSetPrimitiveState(LiPrimitive* primitive, LiState* state);
void LiGetPrimitiveState(LiPrimitive* primitive, LiState** state);
LiState* LwGetDefaultState();
void LwUpdateStateRequirements(LiState* state);
void LwPrepareState(LiState* state, float colour[3]);
void LwStateInitialise();
void LwStateTerminate();

// ---- Backgrounds and foregrounds ----
extern LwShaderRegistry gLwBackgroundShaders;
extern LwShaderRegistry gLwForegroundShaders;

LiBackground* LiCreateBackground(const char* name);
LiBackground* LiCopyBackground(LiBackground* instance);
void LiDeleteBackground(LiBackground* instance);
void LiSetBackground(LiBackground* instance);
void LiGetBackground(LiBackground** instance);
void LiGetBackgroundParameterTable(LiBackground* instance, LI_TABLE_OUTS);
int LiSetBackgroundParameter(LiBackground* instance, const char* name, const void* value);
void LiGetBackgroundColour(LiBackground* instance, float colour[3]);
void LwGetCurrentBackground(LiShaderComponent** component, void** block);
LiShaderComponent* LwFindBackgroundComponent(const char* name);
void LwEvaluateBackgroundOnce(LiShaderComponent* component, void* block);
void LwInitialiseBackgrounds();
void LwTerminateBackgrounds();

LiForeground* LiCreateForeground(const char* name);
LiForeground* LiCopyForeground(LiForeground* instance);
void LiDeleteForeground(LiForeground* instance);
void LiSetForeground(LiForeground* instance);
void LiGetForeground(LiForeground** instance);
void LiGetForegroundParameterTable(LiForeground* instance, LI_TABLE_OUTS);
int LiSetForegroundParameter(LiForeground* instance, const char* name, const void* value);
void LwGetCurrentForeground(LiShaderComponent** component, void** block);
LiShaderComponent* LwFindForegroundComponent(const char* name);
void LwInitialiseForegrounds();
void LwTerminateForegrounds();

// ---- Render options 0-10 ----
void LiSetRenderOption(int id, const void* value);
// The pointer is untyped because the options differ: octree depth is an int, the ray weight
// threshold a float. The caller must match the type to the id. With 5 to 10 taken by the
// visible-line settings, ids 0 to 4 are left for the five typed pairs below.
void LiGetRenderOption(int id, void* value);
void LwSetOctreeDepth(int value);
int LwGetOctreeDepth();
void LwSetOctreeCellLimit(int value);
int LwGetOctreeCellLimit();
void LwSetMaxRayDepth(int value);
int LwGetMaxRayDepth();
void LwSetRayWeightThreshold(float value);
float LwGetRayWeightThreshold();
void LwSetAntiAliasThreshold(float value);
float LwGetAntiAliasThreshold();
// Visible-line settings (options 5-10), stored as given.
void LwSetVisibleLineOption(int id, int value);
int LwGetVisibleLineOption(int id);
void LwResetRenderOptions();

// ---- Texture spaces ----
struct LiTextureSpace {
    // Starts with the same two fields as LiShaderInstance but is a separate type, so here the
    // compiler does catch a mix-up with a background or foreground.
    LiShaderComponent* component;
    void* parameters;
    int32_t needs_uv;
    int32_t needs_uv_derivatives;
};

extern LwShaderRegistry gLwTextureSpaceShaders;

LiTextureSpace* LiCreateTextureSpace(const char* name);
LiTextureSpace* LiCopyTextureSpace(LiTextureSpace* texture_space);
void LiDeleteTextureSpace(LiTextureSpace* texture_space);
int LiSetTextureSpaceParameter(LiTextureSpace* texture_space, const char* name,
                               const void* value);
void LiGetTextureSpaceParameterTable(LiTextureSpace* texture_space, LI_TABLE_OUTS);
void LiSetPrimitiveTextureSpace(LiPrimitive* primitive, LiTextureSpace* texture_space);
void LiGetPrimitiveTextureSpace(LiPrimitive* primitive, LiTextureSpace** texture_space);
LiShaderComponent* LwFindTextureSpaceComponent(const char* name);
void LwTextureFootprint(float* size_s, float* size_t);
void LwTextureSpaceInitialise();
void LwTextureSpaceTerminate();

// Standard components (registered at start-up by the render set-up).
void LiCreateStandardBackgrounds();
void LiCreateStandardForegrounds();
void LiCreateStandardTextureSpaces();
void LiCreateStandardSurfaceShaders();
void LiCreateStandardLights();

// ---- Random numbers and the shading module ----
void LwSeedRandom(int seed);
void LwNextRandomState();
int32_t LwRandomInteger();
float LwRandom();
double LwRandomDouble();
void LwMakeRandomTable(int count);
void LwFreeRandomTable();
void LwStartRandomTable();
// With the batch form below, read through the pointer it returns and not through `scratch`, which
// need not be filled when the values lie in the table. `scratch` still needs room for `count`
// floats, as the caller cannot tell beforehand which case applies.
float LwNextTableRandom();
// The next `count` values of LwNextTableRandom at once (0 without a
// table): in the table itself when they follow on, else copied to `scratch`.
const float* LwNextTableRandoms(float* scratch, int count);
int LwRandomTableCount();
// The exponent is an int, so a fractional one is cut off on the way in: 2.9 arrives as 2.
float LwPower(double x, int n);
void LwInitialiseShading();
void LwTerminateShading();
void LwTerminateNoise();
void LwInitialiseImageTextures();
void LwTerminateImageTextures();

// ---- Interrupt pacing, fast root, perpendicular ----
extern int gRenderInterrupted;
void LiSetCheckInterval(int mode, int first, int every);
void LiGetCheckInterval(int mode, int* first, int* every);
void LwStartRowChecks(int mode);
// Pass the mode given to LwStartRowChecks. LwRowCheckDue takes no mode, so there is one row
// countdown, shared by whichever mode is running.
void LwNextRowCheck(int mode);
void LwStartVectorChecks();
void LwNextVectorCheck();
// One step of the check protocol: 1 when the driver asked to stop (the
// interrupted flag is then set).
int LwCheckRowInterrupt(int mode);
// Counts one row down; 1 when the countdown had already reached 0 (the
// caller then polls and reloads it).
int LwRowCheckDue();
int LwCheckVectorInterrupt();
void LwResetCheckIntervals();
int LwInitFastRoot(int bits);
// Takes no handle, so what LwInitFastRoot prepares is shared by all callers. Use it between
// LwInitFastRoot and LwFreeFastRoot.
float LwFastRoot(float x);
void LwFreeFastRoot();
// The array sizes are not checked by the compiler, so `out` must have room for three floats. Many
// directions are perpendicular to one vector; do not rely on which of them comes back.
void LwPerpendicular(const float v[3], float out[3]);
