// Texture spaces: their registry, instances attached to primitives, and
// the screen footprint of one texture step.
#include <algorithm>
#include <cmath>

#include "kernel/geometry.h"
#include "kernel/scene.h"
#include "kernel/shading.h"

// Looks up a shader component by name in one registry and builds texture space instances around
// it, each a free-list record holding the component, its parameter block and two flags copied from
// the component's requirements. Later calls go through that component to set, list, copy or free
// the block. Primitives hold a plain pointer to an instance, which several may share. The
// initialise call must come before any registration or creation, since it sets up both free lists
// and the component list. The footprint routine stands apart: it reads the current shading sample
// and the viewing globals.
LwShaderRegistry gLwTextureSpaceShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "texture space"};

namespace {

constexpr int kRequired = kLwNeedPreview | kLwNeedFull | kLwNeedFree | kLwNeedTable | kLwNeedSet;
LwFreeList* gInstances = nullptr;

// Takes over the parameter block: on success the instance holds it, and when no record can be had
// it is freed here, so neither caller has to clean up.
LiTextureSpace* NewInstance(LiShaderComponent* component, void* block) {
    // A null block counts as a failure only where the component has a make_parameters routine;
    // without one, having no block is normal.
    if (!block && component->make_parameters) {
        LwReport(kLwMsgMemory, kLwError, "LiCreateTextureSpace: cannot allocate texture space");
        return nullptr;
    }
    auto* space = static_cast<LiTextureSpace*>(LwFreeListGet(gInstances));
    if (!space) {
        LwFreeShaderParameters(component, block);
        LwReport(kLwMsgMemory, kLwError, "LiCreateTextureSpace: cannot allocate texture space");
        return nullptr;
    }
    space->component = component;
    space->parameters = block;
    space->needs_uv = component->requirements.needs_uv;
    space->needs_uv_derivatives = component->requirements.needs_uv_derivatives;
    return space;
}

// Sets the pointer on the group itself and then on its non-null members, to any depth, overwriting
// what they had. A null space clears the whole tree.
void SetSpaceRecursive(LiPrimitive* primitive, LiTextureSpace* space) {
    primitive->textureSpace = space;
    if (primitive->type != kPrimGroup || !primitive->data) return;
    auto* group = static_cast<LwContainerRecord*>(primitive->data);
    for (int i = 0; i < group->count; i++)
        if (group->members[i]) SetSpaceRecursive(group->members[i], space);
}

}  // namespace

int LiRegisterTextureSpaceShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwTextureSpaceShaders, kRequired, name, version, version_text,
                            requirement_count, requirement_names, evaluate_preview, evaluate_full,
                            prepare, make_parameters, free_parameters, parameter_table,
                            set_parameter, after_make, before_free);
}

void LiGetTextureSpaceShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwTextureSpaceShaders, count, names);
}

LiShaderComponent* LwFindTextureSpaceComponent(const char* name) {
    return LwFindShaderComponent(&gLwTextureSpaceShaders.list, name);
}

LiTextureSpace* LiCreateTextureSpace(const char* name) {
    LiShaderComponent* component = LwFindTextureSpaceComponent(name);
    if (!component) return nullptr;
    return NewInstance(component, LwMakeShaderParameters(component));
}

LiTextureSpace* LiCopyTextureSpace(LiTextureSpace* source) {
    if (!source) return nullptr;
    return NewInstance(source->component,
                       LwCopyShaderParameters(source->component, source->parameters));
}

// Primitives that still point at the space are not updated here, so detach it from them first.
void LiDeleteTextureSpace(LiTextureSpace* space) {
    if (!space) return;
    if (space->parameters) LwFreeShaderParameters(space->component, space->parameters);
    LwFreeListPut(gInstances, space);
}

int LiSetTextureSpaceParameter(LiTextureSpace* space, const char* name, const void* value) {
    if (!space) return 0;
    return LwSetShaderParameter(space->component, space->parameters, name, value);
}

// The outputs are cleared before anything else, so a null space or a component without a table
// routine still yields a count of zero and null arrays.
void LiGetTextureSpaceParameterTable(LiTextureSpace* space, LI_TABLE_OUTS) {
    *component_name = nullptr;
    *count = 0;
    *names = nullptr;
    *types = nullptr;
    *values = nullptr;
    if (!space || !space->component) return;
    *component_name = space->component->name;
    if (space->component->parameter_table)
        space->component->parameter_table(space->parameters, count, names, types, values);
}

void LiSetPrimitiveTextureSpace(LiPrimitive* primitive, LiTextureSpace* space) {
    if (primitive) SetSpaceRecursive(primitive, space);
}

void LiGetPrimitiveTextureSpace(LiPrimitive* primitive, LiTextureSpace** space) {
    *space = primitive ? primitive->textureSpace : nullptr;
}

// Projects the points one texture step away along s and along t, and measures in pixels how far
// each lands from the current pixel. Each size is the smaller of that step's length and the height
// of the steps' parallelogram over the other step, so a skewed mapping gives less than the raw
// lengths.
void LwTextureFootprint(float* size_s, float* size_t) {
    const LiShadingSample& s = gShadingSample;
    float ends[2][3];
    for (int i = 0; i < 3; i++) {
        ends[0][i] = s.Pw[i] + s.ds * s.dPds[i];
        ends[1][i] = s.Pw[i] + s.dt * s.dPdt[i];
    }
    float px[2], py[2];
    for (int k = 0; k < 2; k++) {
        // Row vector times matrix, with the translation in elements 12 to 14.
        double h[4];
        for (int j = 0; j < 4; j++)
            h[j] = ends[k][0] * gViewingMatrix[j] + ends[k][1] * gViewingMatrix[4 + j] +
                   ends[k][2] * gViewingMatrix[8 + j] + gViewingMatrix[12 + j];
        // There is no dividing by a zero w, so both sizes fall back to one pixel.
        if (h[3] == 0.0) {
            *size_s = *size_t = 1.0f;
            return;
        }
        // Maps -1 .. 1 to pixel columns: with a half width of 320, x / w = 0.25 gives 400, and a
        // pixel_x of 398 leaves an offset of 2. Rows run the other way, hence the subtraction on
        // the next line.
        px[k] = static_cast<float>((h[0] / h[3] + 1.0) * gImageHalfWidth - s.pixel_x);
        py[k] = static_cast<float>((1.0 - h[1] / h[3]) * gImageHalfHeight - s.pixel_y);
    }
    float la = std::hypot(px[0], py[0]);
    float lb = std::hypot(px[1], py[1]);
    // Area of the parallelogram of the two offsets. For (3, 4) and (5, 0) both lengths are 5 and
    // the area is 20, so each size is min(5, 20 / 5) = 4.
    float area = std::fabs(px[0] * py[1] - py[0] * px[1]);
    // A step that maps to one point leaves the other length as it is.
    *size_s = lb > 0.0f ? std::min(la, area / lb) : la;
    *size_t = la > 0.0f ? std::min(lb, area / la) : lb;
}

void LwTextureSpaceInitialise() {
    gLwTextureSpaceShaders.records = LwNewFreeList("texture spaces", sizeof(LiShaderComponent));
    LwListInit(&gLwTextureSpaceShaders.list);
    gLwTextureSpaceShaders.name_cache = nullptr;
    gInstances = LwNewFreeList("texture space instances", sizeof(LiTextureSpace));
}

void LwTextureSpaceTerminate() {
    LwClearRegistry(&gLwTextureSpaceShaders);
    gLwTextureSpaceShaders.records = nullptr;
    gInstances = nullptr;
}
