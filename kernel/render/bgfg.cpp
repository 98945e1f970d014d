// Backgrounds and foregrounds: two twin registries of components, their
// instances and the current one of each.
#include "kernel/shading.h"

// Keeps one set of helpers for both kinds and lets a Twin select the registry, instance list,
// current instance and messages. The public functions are thin wrappers that pass gBackgrounds or
// gForegrounds. Initialise must run before components are registered or instances created, since
// it sets up the lists both are taken from. An instance ties a component to its own parameter
// block, and evaluating a background leaves its colour in the shared gShadingSample.
LwShaderRegistry gLwBackgroundShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "background"};
LwShaderRegistry gLwForegroundShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "foreground"};

namespace {

// Passed with both registrations, so a component has to meet the same demands in either registry.
constexpr int kRequired = kLwNeedFree | kLwNeedTable | kLwNeedSet;

// The state that differs between the two kinds. `current` only refers to an instance; replacing it
// frees nothing.
struct Twin {
    LwShaderRegistry* registry;
    LwFreeList* instances;
    LiShaderInstance* current;
    const char* not_found;
    const char* no_memory;
};

Twin gBackgrounds = {&gLwBackgroundShaders, nullptr, nullptr,
                     "LiCreateBackground: Could not find component",
                     "LiCreateBackground: cannot allocate background"};
Twin gForegrounds = {&gLwForegroundShaders, nullptr, nullptr,
                     "LiCreateForeground: Could not find component",
                     "LiCreateForeground: cannot allocate foreground"};

// Takes over `block`: it ends up in the new instance or is freed here. A null block is an error
// only if the component has a make_parameters; a component without one may have no parameters at
// all.
LiShaderInstance* NewInstance(Twin& twin, LiShaderComponent* component, void* block) {
    if (!block && component->make_parameters) {
        LwReport(kLwMsgMemory, kLwError, twin.no_memory);
        return nullptr;
    }
    auto* instance = static_cast<LiShaderInstance*>(LwFreeListGet(twin.instances));
    if (!instance) {
        // The instance would have owned the block, so without a record it must be released here.
        LwFreeShaderParameters(component, block);
        LwReport(kLwMsgMemory, kLwError, twin.no_memory);
        return nullptr;
    }
    instance->component = component;
    instance->parameters = block;
    return instance;
}

LiShaderInstance* Create(Twin& twin, const char* name) {
    LiShaderComponent* component = LwFindShaderComponent(&twin.registry->list, name);
    if (!component) {
        LwReport(kLwMsgGeneral, kLwError, twin.not_found);
        return nullptr;
    }
    return NewInstance(twin, component, LwMakeShaderParameters(component));
}

// The copy shares the component but gets its own parameter block, so either instance can be
// changed or deleted without the other.
LiShaderInstance* Copy(Twin& twin, LiShaderInstance* source) {
    if (!source) return nullptr;
    return NewInstance(twin, source->component,
                       LwCopyShaderParameters(source->component, source->parameters));
}

void Delete(Twin& twin, LiShaderInstance* instance) {
    if (!instance) return;
    // The parameters go first, because the component that frees them is reached through the
    // instance record.
    LwFreeShaderParameters(instance->component, instance->parameters);
    LwFreeListPut(twin.instances, instance);
}

// The outputs are cleared before any test, so a null instance or a component without a table still
// gives a count of 0 and null pointers.
void Table(LiShaderInstance* instance, const char** component_name, int* count,
           const char*** names, int** types, void*** values) {
    *component_name = nullptr;
    *count = 0;
    *names = nullptr;
    *types = nullptr;
    *values = nullptr;
    if (!instance || !instance->component) return;
    *component_name = instance->component->name;
    if (instance->component->parameter_table)
        instance->component->parameter_table(instance->parameters, count, names, types, values);
}

// Gives null for both when no instance is current.
void Current(Twin& twin, LiShaderComponent** component, void** block) {
    *component = twin.current ? twin.current->component : nullptr;
    *block = twin.current ? twin.current->parameters : nullptr;
}

// Starts with no current instance; the two names only label the free lists.
void Initialise(Twin& twin, const char* components, const char* instances) {
    twin.registry->records = LwNewFreeList(components, sizeof(LiShaderComponent));
    LwListInit(&twin.registry->list);
    twin.registry->name_cache = nullptr;
    twin.instances = LwNewFreeList(instances, sizeof(LiShaderInstance));
    twin.current = nullptr;
}

// Parameter blocks are released in Delete and not here, so instances are to be deleted before this
// runs.
void Terminate(Twin& twin) {
    LwClearRegistry(twin.registry);
    twin.registry->records = nullptr;
    twin.instances = nullptr;
    twin.current = nullptr;
}

}  // namespace

int LiRegisterBackgroundShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwBackgroundShaders, kRequired, name, version, version_text,
                            requirement_count, requirement_names, evaluate_preview, evaluate_full,
                            prepare, make_parameters, free_parameters, parameter_table,
                            set_parameter, after_make, before_free);
}

int LiRegisterForegroundShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwForegroundShaders, kRequired, name, version, version_text,
                            requirement_count, requirement_names, evaluate_preview, evaluate_full,
                            prepare, make_parameters, free_parameters, parameter_table,
                            set_parameter, after_make, before_free);
}

void LiGetBackgroundShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwBackgroundShaders, count, names);
}
void LiGetForegroundShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwForegroundShaders, count, names);
}

LiBackground* LiCreateBackground(const char* name) { return Create(gBackgrounds, name); }
LiBackground* LiCopyBackground(LiBackground* instance) { return Copy(gBackgrounds, instance); }
void LiDeleteBackground(LiBackground* instance) { Delete(gBackgrounds, instance); }
// Stores the pointer as it is, without a copy. The instance must outlive its time as the current
// one, and null means no background.
void LiSetBackground(LiBackground* instance) { gBackgrounds.current = instance; }
void LiGetBackground(LiBackground** instance) { *instance = gBackgrounds.current; }
void LiGetBackgroundParameterTable(LiBackground* instance, LI_TABLE_OUTS) {
    Table(instance, component_name, count, names, types, values);
}
// Returns 0 for a null instance; otherwise the result is that of LwSetShaderParameter.
int LiSetBackgroundParameter(LiBackground* instance, const char* name, const void* value) {
    if (!instance) return 0;
    return LwSetShaderParameter(instance->component, instance->parameters, name, value);
}

// Evaluates at sample position zero, outside any image. The result is left in gShadingSample; with
// a null component only the position is reset and the old colour stays.
void LwEvaluateBackgroundOnce(LiShaderComponent* component, void* block) {
    LiShadingSample& s = gShadingSample;
    s.xi = s.yi = 0.0f;
    s.xp = s.yp = 0;
    if (!component) return;
    // Has to come before the evaluation, which reads the same block.
    LwPrepareShaderParameters(component, block);
    // The preview evaluation is preferred; `prepare` stands in only for a component that has none.
    if (component->evaluate_preview)
        component->evaluate_preview(block);
    else if (component->prepare)
        component->prepare(block);
}

// Also makes the instance the current background and leaves it so; a caller who needs the former
// one must save it first. Null gives black and clears the current background.
void LiGetBackgroundColour(LiBackground* instance, float colour[3]) {
    LiSetBackground(instance);
    if (!instance) {
        colour[0] = colour[1] = colour[2] = 0.0f;
        return;
    }
    LwEvaluateBackgroundOnce(instance->component, instance->parameters);
    // Copied out at once, since the next evaluation may overwrite the shared sample.
    for (int i = 0; i < 3; i++) colour[i] = gShadingSample.Cb[i];
}

void LwGetCurrentBackground(LiShaderComponent** component, void** block) {
    Current(gBackgrounds, component, block);
}
// Searches the registered components, not the instances; Create treats a null result as an unknown
// name.
LiShaderComponent* LwFindBackgroundComponent(const char* name) {
    return LwFindShaderComponent(&gLwBackgroundShaders.list, name);
}
void LwInitialiseBackgrounds() { Initialise(gBackgrounds, "backgrounds", "background instances"); }
void LwTerminateBackgrounds() { Terminate(gBackgrounds); }

LiForeground* LiCreateForeground(const char* name) { return Create(gForegrounds, name); }
LiForeground* LiCopyForeground(LiForeground* instance) { return Copy(gForegrounds, instance); }
void LiDeleteForeground(LiForeground* instance) { Delete(gForegrounds, instance); }
// As with backgrounds, the caller keeps ownership and must keep the instance alive while it is
// current.
void LiSetForeground(LiForeground* instance) { gForegrounds.current = instance; }
void LiGetForeground(LiForeground** instance) { *instance = gForegrounds.current; }
void LiGetForegroundParameterTable(LiForeground* instance, LI_TABLE_OUTS) {
    Table(instance, component_name, count, names, types, values);
}
int LiSetForegroundParameter(LiForeground* instance, const char* name, const void* value) {
    if (!instance) return 0;
    return LwSetShaderParameter(instance->component, instance->parameters, name, value);
}
// The block still belongs to the instance, so it is valid only until that instance is deleted.
void LwGetCurrentForeground(LiShaderComponent** component, void** block) {
    Current(gForegrounds, component, block);
}
LiShaderComponent* LwFindForegroundComponent(const char* name) {
    return LwFindShaderComponent(&gLwForegroundShaders.list, name);
}
// Independent of the background set-up: the twins share code but no lists, so either can be
// started or ended alone.
void LwInitialiseForegrounds() { Initialise(gForegrounds, "foregrounds", "foreground instances"); }
void LwTerminateForegrounds() { Terminate(gForegrounds); }
