// The current shading sample, the stage set-up and the shader stack that
// saves both around secondary rays.
#include <cstring>

#include "kernel/shading.h"

// Shading works on one global sample and one global set of stages. LwSetShadingContext fills in
// the lights, ambient and foreground, LwSelectShaders or LwKeepShaders the stages of a state, and
// LwShadeSample then runs those stages, which work on the sample in place. Work that needs a
// second sample must push first and pop afterwards, since there is no other copy of either.
LiShadingSample gShadingSample = {};
LwShadingStages gShadingStages = {};
int gLwSpecularExponent1 = 0;
int gLwSpecularExponent2 = 0;
// Goes up whenever the stages may have been replaced: a new context, a selection or a pop.
// LwKeepShaders compares it to learn whether its last selection still stands.
uint32_t gLwShaderSelections = 0;

namespace {

// Sample and stages are held by value, but the parameter blocks the stages point to are not
// copied, so a change made to a block between push and pop stays.
struct SavedSample {
    SavedSample* next;
    LiShadingSample sample;
    LwShadingStages stages;
};

static_assert(sizeof(SavedSample) <= 1008, "a saved sample must fit a free-list block");

LwFreeList* gStackRecords = nullptr;
SavedSample* gStack = nullptr;
int gStackDepth = 0;

// Gives the flat colour the signature of a stage, so that it can sit in the colour slot with the
// state as its block.
void FlatColourStage(void* state) {
    LwFlatColour(static_cast<LiState*>(state));
}

// The result may be null, either for no component or for a component without the wanted entry;
// there is no fallback to the other entry, and LwShadeSample skips a null stage.
LiShaderEvaluate Chosen(const LiShaderComponent* component, int preview) {
    if (!component) return nullptr;
    return preview ? component->evaluate_preview : component->evaluate_full;
}

// The order matters: the stages share one sample, so each one sees what those before it wrote.
void RunColourReflectanceForeground() {
    LwShadingStages& st = gShadingStages;
    if (st.colour) st.colour(st.colour_block);
    if (st.reflectance) st.reflectance(st.reflectance_block);
    if (st.foreground) st.foreground(st.foreground_block);
}

}  // namespace

void LwSetShadingContext(void* lights, const float ambient[3], int preview, int flat) {
    ++gLwShaderSelections;
    gShadingStages.lights = lights;
    for (int i = 0; i < 3; i++) gShadingStages.ambient[i] = ambient ? ambient[i] : 0.0f;
    // Cleared first, so that a flat context or one without a current foreground does not keep the
    // foreground of the context before.
    gShadingStages.foreground = nullptr;
    gShadingStages.foreground_block = nullptr;
    if (flat) return;
    LiShaderComponent* component = nullptr;
    void* block = nullptr;
    LwGetCurrentForeground(&component, &block);
    if (component) {
        gShadingStages.foreground = Chosen(component, preview);
        gShadingStages.foreground_block = block;
    }
}

void LwSelectShaders(LiState* state, int preview, int flat) {
    if (!state) state = LwGetDefaultState();
    ++gLwShaderSelections;
    LwShadingStages& st = gShadingStages;
    gLwSpecularExponent1 = 0;
    gLwSpecularExponent2 = 0;
    // Displacement and transparency are set below only when the state enables them, so they are
    // emptied here; otherwise those of the last state would run for this one.
    st.displacement = nullptr;
    st.displacement_block = nullptr;
    st.transparency = nullptr;
    st.transparency_block = nullptr;
    st.flat_state = nullptr;
    if (flat) {
        st.colour = FlatColourStage;
        st.colour_block = state;
        st.flat_state = state;
        // Flat shading takes the preview reflectance whatever `preview` says, and returns before
        // transparency and displacement are looked at.
        st.reflectance = Chosen(state->reflectance_shader, 1);
        st.reflectance_block = state->reflectance_parameters;
        return;
    }
    st.colour = Chosen(state->colour_shader, preview);
    st.colour_block = state->colour_parameters;
    st.reflectance = Chosen(state->reflectance_shader, preview);
    st.reflectance_block = state->reflectance_parameters;
    if (state->transparency_enabled) {
        st.transparency = Chosen(state->transparency_shader, preview);
        st.transparency_block = state->transparency_parameters;
    }
    if (state->displacement_enabled) {
        st.displacement = Chosen(state->displacement_shader, preview);
        st.displacement_block = state->displacement_parameters;
    }
}

namespace {

// The last selection LwKeepShaders made, while no other came after it.
struct KeptSelection {
    bool valid;
    LiState* state;
    int preview, flat;
    // The value of gLwShaderSelections just after the kept selection. If it was 8 then and a pop
    // has made it 9, the next LwKeepShaders selects afresh.
    uint32_t selections;
};
KeptSelection gKeptSelection = {};

}  // namespace

// Skips the selection when nothing has changed since the last one. States are compared by address,
// so a state edited in place goes unnoticed until LwForgetKeptShaders is called.
void LwKeepShaders(LiState* state, int preview, int flat) {
    if (!state) state = LwGetDefaultState();
    const KeptSelection& k = gKeptSelection;
    if (k.valid && k.selections == gLwShaderSelections && k.state == state &&
        k.preview == preview && k.flat == flat) {
        // What LwSelectShaders would set again, but for the exponents the
        // highlight shaders leave behind.
        gLwSpecularExponent1 = gLwSpecularExponent2 = 0;
        return;
    }
    LwSelectShaders(state, preview, flat);
    gKeptSelection = KeptSelection{true, state, preview, flat, gLwShaderSelections};
}

void LwForgetKeptShaders() {
    gKeptSelection.valid = false;
}

// Without a state the colour already in the sample stays.
void LwFlatColour(LiState* state) {
    if (!state) return;
    std::memcpy(gShadingSample.Co, state->representative_colour, sizeof gShadingSample.Co);
}

void LwShadeSample() {
    LiShadingSample& s = gShadingSample;
    LwShadingStages& st = gShadingStages;
    if (st.displacement) st.displacement(st.displacement_block);
    // Opaque is the starting point, set before the transparency stage so that a shader that leaves
    // alpha alone gives a fully covered sample.
    s.alpha = 1.0f;
    s.To[0] = s.To[1] = s.To[2] = 0.0f;
    if (!st.transparency) {
        s.Ti[0] = s.Ti[1] = s.Ti[2] = 0.0f;
        RunColourReflectanceForeground();
        return;
    }
    st.transparency(st.transparency_block);
    if (s.alpha >= 1.0f) {
        RunColourReflectanceForeground();
    } else if (s.alpha > 0.0f) {
        RunColourReflectanceForeground();
        // Colours leave here already weighted by coverage: with alpha 0.25 a Co of 0.8 becomes
        // 0.2.
        for (int i = 0; i < 3; i++) {
            s.Co[i] *= s.alpha;
            s.To[i] *= s.alpha;
        }
    } else {
        // Nothing shows, so the colour stages are not run, and Co must be cleared because it may
        // still hold an earlier colour.
        s.Co[0] = s.Co[1] = s.Co[2] = 0.0f;
        s.To[0] = s.To[1] = s.To[2] = 0.0f;
    }
}

// On 0 nothing was stacked, so the caller must not pop. On success the current sample and stages
// stay in place as well as being saved.
int LwPushShadingSample() {
    auto* saved = static_cast<SavedSample*>(LwFreeListGet(gStackRecords));
    if (!saved) {
        LwReport(kLwMsgMemory, kLwError, "Insufficient memory for rendering");
        return 0;
    }
    saved->sample = gShadingSample;
    saved->stages = gShadingStages;
    saved->next = gStack;
    gStack = saved;
    gStackDepth++;
    return 1;
}

void LwPopShadingSample() {
    SavedSample* saved = gStack;
    if (!saved) {
        LwReport(kLwMsgGeneral, kLwError, "Corruption of ray trace stack detected");
        return;
    }
    // What the secondary ray found about the pixel and the background stays
    // (those fields alone are copied aside: a pop follows every shadow ray).
    const LiShadingSample& now = gShadingSample;
    const float xi = now.xi, yi = now.yi, pixel_x = now.pixel_x, pixel_y = now.pixel_y;
    const int32_t xp = now.xp, yp = now.yp, perspective = now.perspective;
    float Cb[3];
    std::memcpy(Cb, now.Cb, sizeof Cb);
    gShadingSample = saved->sample;
    gShadingSample.xi = xi;
    gShadingSample.yi = yi;
    gShadingSample.xp = xp;
    gShadingSample.yp = yp;
    gShadingSample.pixel_x = pixel_x;
    gShadingSample.pixel_y = pixel_y;
    std::memcpy(gShadingSample.Cb, Cb, sizeof Cb);
    gShadingSample.perspective = perspective;
    gShadingStages = saved->stages;
    // The stages have just been replaced, so a selection kept during the secondary ray must no
    // longer match.
    ++gLwShaderSelections;
    gStack = saved->next;
    gStackDepth--;
    LwFreeListPut(gStackRecords, saved);
}

// Gives the records back without restoring anything: the current sample and stages stay as they
// are.
void LwClearShadingStack() {
    while (gStack) {
        SavedSample* saved = gStack;
        gStack = saved->next;
        LwFreeListPut(gStackRecords, saved);
    }
    gStackDepth = 0;
}

// Its records go with every free list at shut-down.
void LwTerminateShadingStack() {
    // Must come before the list pointer is dropped, as the records go back through it.
    LwClearShadingStack();
    gStackRecords = nullptr;
}

// Has to run before the first push, which takes its record from this list.
void LwInitialiseShadingStack() {
    gStackRecords = LwNewFreeList("shader stack", sizeof(SavedSample));
    gStack = nullptr;
    gStackDepth = 0;
    gShadingSample.pixel_x = -1.0f;
    gShadingSample.pixel_y = -1.0f;
}

// `reverse` is left set, so a second call on the same sample would turn the normals round again.
void LwRestoreOutwardNormals() {
    LiShadingSample& s = gShadingSample;
    if (!s.reverse) return;
    for (int i = 0; i < 3; i++) {
        s.N[i] = -s.N[i];
        s.Ng[i] = -s.Ng[i];
    }
}

int LwShadingStackDepth() {
    return gStackDepth;
}
