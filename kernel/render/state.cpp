// Attribute states: the default state with its two built-in "null"
// components, state records, their shaders, parameters and preparation.
#include <cstring>

#include "kernel/geometry.h"
#include "kernel/shading.h"

namespace {

// The default state's one shared block: its `prepared` word alone.
LiParameterBlockHeader gSharedBlock = {1};

// Gives white, so a state with no other colour shader still has a defined colour.
void NullColourEvaluate(void*) {
    gShadingSample.Co[0] = gShadingSample.Co[1] = gShadingSample.Co[2] = 1.0f;
}
void NullEvaluate(void*) {}
// Hands every caller the same static block, so it cannot fail. NullFree must therefore do nothing,
// and no state owns this block.
void* NullMake() { return &gSharedBlock; }
void NullFree(void*) {}
void NullTable(void*, int* count, const char*** names, int** types, void*** values) {
    *count = 0;
    *names = nullptr;
    *types = nullptr;
    *values = nullptr;
}
// There is nothing to set, so each parameter is refused with 0.
int NullSet(void*, int, const void*) { return 0; }

// Two components are needed because the null colour shader writes a colour, while the other three
// stages leave the sample alone.
LiShaderComponent gNullColour = {};
LiShaderComponent gNullOther = {};
char gNullName[] = "null";

// Serves both as the state of primitives that have none and as the pattern NewStateRecord copies
// into each new state.
LiState gDefaultState = {};
LwFreeList* gStateRecords = nullptr;

void InitNullComponent(LiShaderComponent* c, LiShaderEvaluate evaluate) {
    *c = LiShaderComponent{};
    // Preview and full rendering get the same routine, so the null shaders behave alike in both.
    c->name = gNullName;
    c->evaluate_preview = evaluate;
    c->evaluate_full = evaluate;
    c->make_parameters = NullMake;
    c->free_parameters = NullFree;
    c->parameter_table = NullTable;
    c->set_parameter = NullSet;
    LwSetShaderRequirements(&c->requirements, 0, nullptr);
}

// The four stages in order: colour, transparency, reflectance, displacement.
LiShaderComponent** StageComponent(LiState* state, int stage) {
    switch (stage) {
        case 0: return &state->colour_shader;
        case 1: return &state->transparency_shader;
        case 2: return &state->reflectance_shader;
        // Stage 3, and any other number, falls to displacement; callers here pass 0 to 3.
        default: return &state->displacement_shader;
    }
}

// Returns the address of the field, not the block, so callers can replace the block through it. It
// must pair the stages exactly as StageComponent does, or a block would be handed to the wrong
// component.
void** StageBlock(LiState* state, int stage) {
    switch (stage) {
        case 0: return &state->colour_parameters;
        case 1: return &state->transparency_parameters;
        case 2: return &state->reflectance_parameters;
        default: return &state->displacement_parameters;
    }
}

LwShaderRegistry* StageRegistry(int stage) {
    switch (stage) {
        case 0: return &gLwColourShaders;
        case 1: return &gLwTransparencyShaders;
        case 2: return &gLwReflectanceShaders;
        default: return &gLwDisplacementShaders;
    }
}

LiState* NewStateRecord(const char* caller) {
    // The copy of the default state below brings along its block pointers, which still belong to
    // the default. The caller must overwrite all four before the record can be released, or the
    // default's blocks would be freed with it.
    auto* state = static_cast<LiState*>(LwFreeListGet(gStateRecords));
    if (!state) {
        LwReportFormat(kLwMsgMemory, kLwError, "%s: cannot allocate state", caller);
        return nullptr;
    }
    *state = gDefaultState;
    // The default may already be prepared, but the new state's own blocks are not.
    state->prepared = 0;
    return state;
}

// A state whose blocks could not all be made is given back whole.
LiState* RefuseIncomplete(LiState* state, const char* caller) {
    // One missing block is enough to refuse the state. Blocks of the other stages are released
    // with their own components before the record goes back to the list, and the pointer must not
    // be used after that.
    for (int stage = 0; stage < 4; stage++)
        if (!*StageBlock(state, stage)) {
            for (int other = 0; other < 4; other++)
                LwFreeShaderParameters(*StageComponent(state, other), *StageBlock(state, other));
            LwFreeListPut(gStateRecords, state);
            LwReportFormat(kLwMsgMemory, kLwError, "%s: cannot allocate state", caller);
            return nullptr;
        }
    return state;
}

// The new block is made before the old one goes: without memory the stage
// keeps the shader it had rather than a component with no block.
void SetStageShader(LiState* state, int stage, const char* name, const char* caller) {
    if (!state) return;
    LiShaderComponent* component = LwFindShaderComponent(&StageRegistry(stage)->list, name);
    // A name that finds no component leaves the stage, its parameters and `prepared` untouched,
    // and nothing is reported here.
    if (!component) return;
    void* block = LwMakeShaderParameters(component);
    if (!block) {
        LwReportFormat(kLwMsgMemory, kLwError, "%s: cannot allocate parameters", caller);
        return;
    }
    // The old block goes back to the component that made it, so this has to come before the
    // component is replaced.
    LwFreeShaderParameters(*StageComponent(state, stage), *StageBlock(state, stage));
    *StageBlock(state, stage) = block;
    *StageComponent(state, stage) = component;
    // The new shader may need other attributes than the old one, and the span code chooses what to
    // interpolate from these flags.
    LwUpdateStateRequirements(state);
    state->prepared = 0;
}

int SetStageParameter(LiState* state, int stage, const char* name, const void* value) {
    if (!state) return 0;
    int result = LwSetShaderParameter(*StageComponent(state, stage), *StageBlock(state, stage),
                                      name, value);
    // Cleared whatever the result, so a refused parameter costs one needless preparation but an
    // accepted one cannot leave the old colour in place.
    state->prepared = 0;
    return result;
}

void StageTable(LiState* state, int stage, const char** component_name, int* count,
                const char*** names, int** types, void*** values) {
    *component_name = nullptr;
    *count = 0;
    *names = nullptr;
    *types = nullptr;
    *values = nullptr;
    // The outputs are cleared first, so a null state or a stage without a component gives an empty
    // table rather than leftover values.
    if (!state) return;
    LiShaderComponent* component = *StageComponent(state, stage);
    if (!component) return;
    *component_name = component->name;
    if (component->parameter_table)
        component->parameter_table(*StageBlock(state, stage), count, names, types, values);
}

void* SetDefaultStageShader(int stage, const char* name) {
    LiShaderComponent* component = LwFindShaderComponent(&StageRegistry(stage)->list, name);
    if (!component) return nullptr;
    // Made before the old block is freed, so a failure returns null with the default state as it
    // was.
    void* block = LwMakeShaderParameters(component);
    if (!block) return nullptr;
    LwFreeShaderParameters(*StageComponent(&gDefaultState, stage),
                           *StageBlock(&gDefaultState, stage));
    *StageBlock(&gDefaultState, stage) = block;
    *StageComponent(&gDefaultState, stage) = component;
    // The block stays owned by the default state; the caller gets it to fill in, not to free.
    // States made earlier keep their own shaders, while later ones copy this component and make
    // their own block.
    return block;
}

void SetStateRecursive(LiPrimitive* primitive, LiState* state) {
    // The same pointer is stored in the primitive and, for a group, in everything below it. The
    // state is not copied, so a later change to it shows in all of them.
    primitive->state = state;
    if (primitive->type != kPrimGroup || !primitive->data) return;
    auto* group = static_cast<LwContainerRecord*>(primitive->data);
    for (int i = 0; i < group->count; i++)
        if (group->members[i]) SetStateRecursive(group->members[i], state);
}

}  // namespace

LiState* LwGetDefaultState() {
    return &gDefaultState;
}

void LwUpdateStateRequirements(LiState* state) {
    // Cleared first, because the loop can only add needs; otherwise those of a replaced shader
    // would remain. If only the reflectance shader needs u and v, `needs_uv` still ends up set for
    // the whole state.
    state->needs_st = state->needs_uv = state->needs_uv_derivatives = 0;
    state->needs_Ci = state->needs_Ti = state->needs_ray_trace = 0;
    for (int stage = 0; stage < 4; stage++) {
        const LiShaderComponent* c = *StageComponent(state, stage);
        if (!c) continue;
        const LiShaderRequirements& r = c->requirements;
        state->needs_st |= r.needs_st;
        state->needs_uv |= r.needs_uv;
        state->needs_uv_derivatives |= r.needs_uv_derivatives;
        state->needs_Ci |= r.Ci;
        state->needs_Ti |= r.Ti;
        state->needs_ray_trace |= r.ray_trace;
    }
}

LiState* LiCreateState() {
    LiState* state = NewStateRecord("LiCreateState");
    if (!state) return nullptr;
    // Gives the state a block of its own for each component, in place of the default's pointers.
    // Failures are left null for RefuseIncomplete to find, so the loop needs no exit of its own.
    for (int stage = 0; stage < 4; stage++)
        *StageBlock(state, stage) = LwMakeShaderParameters(*StageComponent(state, stage));
    LwUpdateStateRequirements(state);
    return RefuseIncomplete(state, "LiCreateState");
}

LiState* LiCopyState(LiState* source) {
    if (!source) {
        LwReport(kLwMsgInvalidHandle, kLwError, "LiCopyState: called with invalid handle");
        return nullptr;
    }
    LiState* state = NewStateRecord("LiCopyState");
    if (!state) return nullptr;
    // The record starts as a copy of the default, so settings outside the four stages have to be
    // carried over one by one. A new field in LiState must be added here if copies should keep it.
    state->transparency_enabled = source->transparency_enabled;
    state->displacement_enabled = source->displacement_enabled;
    state->tag = source->tag;
    for (int stage = 0; stage < 4; stage++) {
        LiShaderComponent* component = *StageComponent(source, stage);
        *StageComponent(state, stage) = component;
        *StageBlock(state, stage) = LwCopyShaderParameters(component, *StageBlock(source, stage));
    }
    // Done after the components are in place, as the flags are gathered from them. `prepared`
    // stays 0, so the copy works out its own colour on first use.
    LwUpdateStateRequirements(state);
    return RefuseIncomplete(state, "LiCopyState");
}

void LiDeleteState(LiState* state) {
    if (!state) return;
    // The default state is static storage, not a record from the free list, and primitives without
    // a state depend on it.
    if (state == &gDefaultState) {
        LwReport(kLwMsgInvalidHandle, kLwError, "LiDeleteState: cannot delete default state");
        return;
    }
    // No primitive is told of the deletion, so none should still point to the state when it goes.
    for (int stage = 0; stage < 4; stage++)
        LwFreeShaderParameters(*StageComponent(state, stage), *StageBlock(state, stage));
    LwFreeListPut(gStateRecords, state);
}

// The numbers 0 to 3 in these wrappers are the stage order of StageComponent; the name passed
// along appears in the memory report.
void LiSetColourShader(LiState* state, const char* name) { SetStageShader(state, 0, name, "LiSetColourShader"); }
void LiSetTransparencyShader(LiState* state, const char* name) { SetStageShader(state, 1, name, "LiSetTransparencyShader"); }
void LiSetReflectanceShader(LiState* state, const char* name) { SetStageShader(state, 2, name, "LiSetReflectanceShader"); }
void LiSetDisplacementShader(LiState* state, const char* name) { SetStageShader(state, 3, name, "LiSetDisplacementShader"); }

int LiSetColourParameter(LiState* state, const char* name, const void* value) {
    return SetStageParameter(state, 0, name, value);
}
int LiSetTransparencyParameter(LiState* state, const char* name, const void* value) {
    return SetStageParameter(state, 1, name, value);
}
void LiSetReflectanceParameter(LiState* state, const char* name, const void* value) {
    // The stage's result is dropped here and for displacement, so a refused name goes unnoticed by
    // the caller, unlike with colour and transparency.
    SetStageParameter(state, 2, name, value);
}
void LiSetDisplacementParameter(LiState* state, const char* name, const void* value) {
    SetStageParameter(state, 3, name, value);
}

void LiGetColourParameterTable(LiState* state, LI_TABLE_OUTS) {
    StageTable(state, 0, component_name, count, names, types, values);
}
void LiGetTransparencyParameterTable(LiState* state, LI_TABLE_OUTS) {
    StageTable(state, 1, component_name, count, names, types, values);
}
void LiGetReflectanceParameterTable(LiState* state, LI_TABLE_OUTS) {
    StageTable(state, 2, component_name, count, names, types, values);
}
void LiGetDisplacementParameterTable(LiState* state, LI_TABLE_OUTS) {
    StageTable(state, 3, component_name, count, names, types, values);
}

void LiSetStateTransparencyEnabled(LiState* state, int on) {
    // `prepared` is left alone because LwPrepareState does not read the switch.
    if (state) state->transparency_enabled = on;
}
void LiGetStateTransparencyEnabled(LiState* state, int* on) {
    // With a null state the output is not written, so the caller should give it a value
    // beforehand.
    if (state) *on = state->transparency_enabled;
}
void LiSetStateDisplacementEnabled(LiState* state, int on) {
    if (state) state->displacement_enabled = on;
}
void LiGetStateDisplacementEnabled(LiState* state, int* on) {
    if (state) *on = state->displacement_enabled;
}
void LiSetStateTag(LiState* state, int value) {
    if (state) state->tag = value;
}
void LiGetStateTag(LiState* state, int* value) {
    if (state) *value = state->tag;
}

void* LiSetDefaultColourShader(const char* name) {
    void* block = SetDefaultStageShader(0, name);
    // The representative colour comes from the colour shader, so a new one has to be prepared and
    // evaluated again.
    if (block) gDefaultState.prepared = 0;
    return block;
}
void* LiSetDefaultTransparencyShader(const char* name) { return SetDefaultStageShader(1, name); }
void* LiSetDefaultReflectanceShader(const char* name) { return SetDefaultStageShader(2, name); }
void* LiSetDefaultDisplacementShader(const char* name) { return SetDefaultStageShader(3, name); }

void LiSetPrimitiveState(LiPrimitive* primitive, LiState* state) {
    // A null state is ignored, so this call cannot return a primitive to having none.
    if (primitive && state) SetStateRecursive(primitive, state);
}

void LiGetPrimitiveState(LiPrimitive* primitive, LiState** state) {
    *state = primitive ? primitive->state : nullptr;
}

void LwPrepareState(LiState* state, float colour[3]) {
    if (!state) {
        colour[0] = colour[1] = colour[2] = 0.0f;
        return;
    }
    // The preparation and the evaluation run once; later calls just copy the stored colour until a
    // new shader or parameter clears the flag.
    if (!state->prepared) {
        // Set before any shader code runs, so a nested request for the same state returns the
        // stored colour instead of recursing.
        state->prepared = 1;
        for (int stage = 0; stage < 4; stage++)
            LwPrepareShaderParameters(*StageComponent(state, stage), *StageBlock(state, stage));
        // Without room to save the sample the colour is left as it was.
        if (LwPushShadingSample()) {
            LiShadingSample& s = gShadingSample;
            const float zero[3] = {0, 0, 0};
            std::memcpy(s.P, zero, sizeof zero);
            std::memcpy(s.Pw, zero, sizeof zero);
            s.E[0] = 1; s.E[1] = 0; s.E[2] = 0;
            s.I[0] = -1; s.I[1] = 0; s.I[2] = 0;
            std::memcpy(s.unitI, s.I, sizeof s.I);
            s.N[0] = 0; s.N[1] = 0; s.N[2] = 1;
            std::memcpy(s.Ng, s.N, sizeof s.N);
            s.s = s.t = 0;
            s.ds = s.dt = 1;
            s.dPds[0] = 1; s.dPds[1] = 0; s.dPds[2] = 0;
            // Matches the renderer's default mapping, where t runs against y.
            s.dPdt[0] = 0; s.dPdt[1] = -1; s.dPdt[2] = 0;
            s.primitive = nullptr;
            s.surface = nullptr;
            // A shader that leaves Co (an image without its texture) gives white, as the
            // null shader does, not the colour of whatever was shaded before.
            s.Co[0] = s.Co[1] = s.Co[2] = 1;
            if (state->colour_shader && state->colour_shader->evaluate_full)
                state->colour_shader->evaluate_full(state->colour_parameters);
            // Saved before the pop, which brings back the interrupted sample and its own Co.
            std::memcpy(state->representative_colour, s.Co, sizeof s.Co);
            LwPopShadingSample();
        } else {
            // Lets the next call try again instead of keeping a colour that was not worked out.
            state->prepared = 0;
        }
    }
    std::memcpy(colour, state->representative_colour, sizeof state->representative_colour);
}

void LwStateInitialise() {
    gStateRecords = LwNewFreeList("attribute state", sizeof(LiState));
    // The components come first, since the requirements gathered at the end are read from them.
    InitNullComponent(&gNullColour, NullColourEvaluate);
    InitNullComponent(&gNullOther, NullEvaluate);
    gSharedBlock.prepared = 1;
    gDefaultState = LiState{};
    gDefaultState.colour_shader = &gNullColour;
    gDefaultState.transparency_shader = &gNullOther;
    gDefaultState.reflectance_shader = &gNullOther;
    gDefaultState.displacement_shader = &gNullOther;
    // All four stages share the one block, which works because the null components neither write
    // to it nor free it.
    for (int stage = 0; stage < 4; stage++) *StageBlock(&gDefaultState, stage) = &gSharedBlock;
    // New states start as copies of this record, so both switches are on in them too.
    gDefaultState.transparency_enabled = 1;
    gDefaultState.displacement_enabled = 1;
    LwUpdateStateRequirements(&gDefaultState);
}

void LwStateTerminate() {
    // Blocks of shaders installed as defaults are freed, and each stage returns to its null
    // component. That leaves no pointer to a freed block, and running this again frees nothing, as
    // NullFree does no work.
    for (int stage = 0; stage < 4; stage++) {
        LwFreeShaderParameters(*StageComponent(&gDefaultState, stage),
                               *StageBlock(&gDefaultState, stage));
        *StageComponent(&gDefaultState, stage) = stage == 0 ? &gNullColour : &gNullOther;
        *StageBlock(&gDefaultState, stage) = &gSharedBlock;
    }
    gStateRecords = nullptr;
}
