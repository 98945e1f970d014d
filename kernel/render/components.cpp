// Shader components: per-kind registries sorted by name, the version check,
// requirement flags and the generic parameter-block operations.
#include <cstddef>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/shading.h"

// Keeps the shader kinds in separate registries and runs the life cycle of the parameter blocks
// their shaders use. Each Li registration call forwards to LwRegisterShader with its own registry
// and mask of required callbacks; there a component is checked, copied into a record and filed in
// the list. LwInitialiseShaderComponents must run before anything is registered, because the
// registries start without a record pool and share the one it creates. Blocks are then made,
// prepared, copied, set and freed through the callbacks stored in the component. The array of
// names handed to callers is cached per registry and dropped whenever its list changes.
LwShaderRegistry gLwColourShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "colour"};
LwShaderRegistry gLwTransparencyShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "transparency"};
LwShaderRegistry gLwReflectanceShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "reflectance"};
LwShaderRegistry gLwDisplacementShaders = {{nullptr, nullptr, 0}, nullptr, nullptr, "displacement"};

namespace {

// Colour and reflectance shaders must supply both evaluators as well as the parameter-block
// callbacks.
constexpr int kSurfaceRequired =
    kLwNeedPreview | kLwNeedFull | kLwNeedMake | kLwNeedFree | kLwNeedTable | kLwNeedSet;
// Transparency and displacement shaders may leave either evaluator null, so code that calls one
// must test it first.
constexpr int kOptionalRequired = kLwNeedMake | kLwNeedFree | kLwNeedTable | kLwNeedSet;

// Ties a requirement's spelling to the place of its flag, so that a name given at run time can set
// a field of the struct.
struct RequirementName {
    const char* name;
    size_t offset;
};

// The text and the offset come from the same token, so a listed name cannot drift from its field.
// Each listed field must be a 32-bit integer, since the flag is written through an int32_t
// pointer.
#define REQ(field) {#field, offsetof(LiShaderRequirements, field)}
constexpr RequirementName kRequirementNames[] = {
    REQ(Ci), REQ(Co), REQ(Ti), REQ(To), REQ(Pw), REQ(P), REQ(E), REQ(Ng), REQ(N),
    REQ(I), REQ(s), REQ(t), REQ(ds), REQ(dt), REQ(dPds), REQ(dPdt), REQ(u), REQ(v),
    REQ(du), REQ(dv), REQ(dPdu), REQ(dPdv), REQ(Cb), REQ(xi), REQ(yi), REQ(xp), REQ(yp),
    REQ(unitI), REQ(modI), REQ(reverse), REQ(alpha), REQ(ray_trace),
};
#undef REQ

// Frees only the array of pointers; the strings in it belong to the components. Arrays handed out
// earlier by LwRegistryNames become invalid here.
void FreeNameCache(LwShaderRegistry* registry) {
    if (registry->name_cache) {
        LwFreeRenderMemory(registry->name_cache);
        registry->name_cache = nullptr;
    }
}

// Only callbacks whose bit is in the mask are tested. The prepare, after_make and before_free
// hooks are not passed in, so a shader lacking them is still accepted.
bool HasRequired(int mask, LiShaderEvaluate preview, LiShaderEvaluate full, LiShaderMake make,
                 LiShaderFree free_block, LiShaderTable table, LiShaderSet set) {
    if ((mask & kLwNeedPreview) && !preview) return false;
    if ((mask & kLwNeedFull) && !full) return false;
    if ((mask & kLwNeedMake) && !make) return false;
    if ((mask & kLwNeedFree) && !free_block) return false;
    if ((mask & kLwNeedTable) && !table) return false;
    if ((mask & kLwNeedSet) && !set) return false;
    return true;
}

void InsertByName(LwList* list, LiShaderComponent* component) {
    auto* first = reinterpret_cast<LiShaderComponent*>(list->first);
    // Covers the empty list and a name that sorts before the first, the two cases where there is
    // no component to insert after.
    if (!first || std::strcmp(first->name, component->name) > 0) {
        LwListPushFront(list, component);
        return;
    }
    LiShaderComponent* after = first;
    // Stops at the last component whose name is not greater than the new one. With "brick" and
    // "wood" listed, "marble" stops at "brick" and goes in between; the order is that of strcmp,
    // so capitals sort before small letters.
    while (after->next && std::strcmp(after->next->name, component->name) <= 0)
        after = after->next;
    LwListInsertAfter(list, after, component);
}

}  // namespace

// A version of -1 marks a shader that brings a version text; any other number, or a null text, is
// refused outright.
int LwShaderVersionCompatible(int version, const char* version_text) {
    if (version != -1 || !version_text) return 0;
    const char* kernel = LiGetVersion();
    bool both_vude = LwStringBeginsWith(version_text, "VUDE") && LwStringBeginsWith(kernel, "VUDE");
    // The digits are read only from texts long enough to hold them.
    if (!both_vude || std::strlen(version_text) < 8 || std::strlen(kernel) < 8)
        return std::strcmp(version_text, kernel) == 0 ? 1 : 0;
    // Compares only the characters at 5 and 7, the two digits in a text such as "VUDE 1.4". "VUDE
    // 1.4" and "VUDE 1.4b" therefore agree, while "VUDE 1.3" and "VUDE 1.4" do not.
    return (version_text[5] == kernel[5] && version_text[7] == kernel[7]) ? 1 : 0;
}

void LwReportShaderVersion(const char* name, const char* kind_word, int version,
                           const char* version_text) {
    // A null pointer must not reach a %s conversion, so missing texts are printed as empty.
    if (!name) name = "";
    if (!version_text) version_text = "";
    if (version == -1)
        LwReportFormat(kLwMsgShaderVersion, kLwError, "%s shader \"%s\" for %s is incompatible with %s",
                       kind_word, name, version_text, LiGetVersion());
    else
        LwReportFormat(kLwMsgShaderVersion, kLwError, "Pre-VUDE 1.4 %s shader \"%s\" is incompatible with %s",
                       kind_word, name, LiGetVersion());
}

// Clears all the flags first, then sets one for each name that matches exactly, case included: "n"
// does not select N. Unknown and null names are skipped without a message, and a null array leaves
// every flag zero whatever the count.
void LwSetShaderRequirements(LiShaderRequirements* requirements, int count,
                             const char* const* names) {
    std::memset(requirements, 0, sizeof *requirements);
    for (int i = 0; i < count && names; i++) {
        if (!names[i]) continue;
        for (const auto& entry : kRequirementNames) {
            if (std::strcmp(entry.name, names[i]) == 0) {
                *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(requirements) + entry.offset) = 1;
                break;
            }
        }
    }
    // These summary flags are derived from the single ones, so they have to be worked out after
    // the loop has finished.
    requirements->needs_st = requirements->s || requirements->t;
    requirements->needs_uv = requirements->u || requirements->v;
    requirements->needs_uv_derivatives =
        requirements->du || requirements->dv || requirements->dPdu || requirements->dPdv;
}

// Scans the whole list for an exact match and does not use the sort order to stop early. The
// result is the registry's own record, valid until the registry is cleared.
LiShaderComponent* LwFindShaderComponent(LwList* registry, const char* name) {
    if (!registry || !name) return nullptr;
    for (auto* c = reinterpret_cast<LiShaderComponent*>(registry->first); c; c = c->next)
        if (std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

const char* LwShaderComponentName(const LiShaderComponent* component) {
    return component ? component->name : nullptr;
}

// Returns 1 when the shader is filed and 0 otherwise. A version mismatch or a lack of memory is
// reported; a null name, a duplicate or a missing required callback is refused silently.
int LwRegisterShader(LwShaderRegistry* registry, int required_mask, const char* name,
                     int version, const char* version_text, int requirement_count,
                     const char* const* requirement_names, LiShaderEvaluate evaluate_preview,
                     LiShaderEvaluate evaluate_full, LiShaderEvaluate prepare,
                     LiShaderMake make_parameters, LiShaderFree free_parameters,
                     LiShaderTable parameter_table, LiShaderSet set_parameter,
                     LiShaderEvaluate after_make, LiShaderEvaluate before_free) {
    if (!name) return 0;
    LiShaderComponent* existing = LwFindShaderComponent(&registry->list, name);
    // Tested before the duplicate check, so an incompatible shader is reported even when its name
    // is already taken.
    if (!LwShaderVersionCompatible(version, version_text)) {
        LwReportShaderVersion(name, registry->kind_word, version, version_text);
        return 0;
    }
    if (existing || !HasRequired(required_mask, evaluate_preview, evaluate_full, make_parameters,
                                 free_parameters, parameter_table, set_parameter))
        return 0;
    auto* c = static_cast<LiShaderComponent*>(LwFreeListGet(registry->records));
    // The component keeps its own copy of the name, so the caller's string need not outlive the
    // call.
    char* copy = c ? LwStringCopy(name) : nullptr;
    if (!copy) {
        // Reached with a record when only the name copy failed; the record goes back to the pool
        // so that it is not lost.
        if (c) LwFreeListPut(registry->records, c);
        LwReportFormat(kLwMsgGeneral, kLwError, "Cannot allocate %s shader \"%s\"",
                       registry->kind_word, name);
        return 0;
    }
    c->name = copy;
    c->evaluate_preview = evaluate_preview;
    c->evaluate_full = evaluate_full;
    c->prepare = prepare;
    c->make_parameters = make_parameters;
    c->free_parameters = free_parameters;
    c->parameter_table = parameter_table;
    c->set_parameter = set_parameter;
    c->after_make = after_make;
    c->before_free = before_free;
    LwSetShaderRequirements(&c->requirements, requirement_count, requirement_names);
    // The name must already be set, as the insertion compares it.
    InsertByName(&registry->list, c);
    // A cached array would lack the new name, so it is dropped and rebuilt on the next request.
    FreeNameCache(registry);
    return 1;
}

// The array and its strings stay owned by the registry: callers must not free them, nor keep them
// past the next registration or clearing. Either output pointer may be null.
void LwRegistryNames(LwShaderRegistry* registry, int* count, char*** names) {
    int n = registry->list.count;
    if (!registry->name_cache && n > 0) {
        auto** cache = static_cast<char**>(LwAllocateRenderMemory(static_cast<long>(sizeof(char*)) * n));
        if (cache) {
            int i = 0;
            for (auto* c = reinterpret_cast<LiShaderComponent*>(registry->list.first); c; c = c->next)
                cache[i++] = c->name;
        }
        registry->name_cache = cache;
    }
    // If the array could not be allocated, the count is 0 to match the null array, and the next
    // call tries again.
    if (count) *count = registry->name_cache ? n : 0;
    if (names) *names = registry->name_cache;
}

// Each name is freed before its record returns to the pool, since the record holds the only
// pointer to the copy.
void LwClearRegistry(LwShaderRegistry* registry) {
    while (auto* c = static_cast<LiShaderComponent*>(LwListPopFront(&registry->list))) {
        LwFreeRenderMemory(c->name);
        c->name = nullptr;
        LwFreeListPut(registry->records, c);
    }
    FreeNameCache(registry);
}

void* LwMakeShaderParameters(LiShaderComponent* component) {
    if (!component || !component->make_parameters) return nullptr;
    void* block = component->make_parameters();
    if (!block) return nullptr;
    if (component->after_make) component->after_make(block);
    // Cleared after the after_make hook, so a new block starts unprepared whatever the hook wrote.
    // The cast requires every block to begin with the header.
    static_cast<LiParameterBlockHeader*>(block)->prepared = 0;
    return block;
}

void LwPrepareShaderParameters(LiShaderComponent* component, void* block) {
    if (!component || !block) return;
    auto* header = static_cast<LiParameterBlockHeader*>(block);
    if (header->prepared) return;
    // Set before the callback runs, so prepare is called once per block even if it leads back
    // here.
    header->prepared = 1;
    if (component->prepare) component->prepare(block);
}

void LwFreeShaderParameters(LiShaderComponent* component, void* block) {
    if (!component || !block) return;
    // The hook runs first because it needs the block while it still exists.
    if (component->before_free) component->before_free(block);
    if (component->free_parameters) component->free_parameters(block);
}

// Makes a fresh block, then passes it the source's values one by one through set_parameter. With
// no source block, table or setter, the result is simply a block with the component's defaults.
void* LwCopyShaderParameters(LiShaderComponent* component, void* block) {
    void* copy = LwMakeShaderParameters(component);
    if (!copy || !block || !component->parameter_table || !component->set_parameter) return copy;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    component->parameter_table(block, &count, &names, &types, &values);
    // The index in the source's table serves as the parameter index in the copy, which holds
    // because both blocks come from the same component.
    for (int i = 0; i < count && values; i++) component->set_parameter(copy, i, values[i]);
    // The copy must go through its own prepare, even if the source was already prepared.
    static_cast<LiParameterBlockHeader*>(copy)->prepared = 0;
    return copy;
}

// Looks the name up in the component's table and returns what set_parameter returns for that
// index, or 0 when nothing matches. The first match wins.
int LwSetShaderParameter(LiShaderComponent* component, void* block, const char* name,
                         const void* value) {
    if (!component || !block || !name || !component->parameter_table || !component->set_parameter)
        return 0;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    component->parameter_table(block, &count, &names, &types, &values);
    for (int i = 0; i < count && names; i++)
        if (names[i] && std::strcmp(names[i], name) == 0) return component->set_parameter(block, i, value);
    return 0;
}

// Relies on the parameter names declared by LI_REGISTER_ARGS and must keep the order
// LwRegisterShader expects after its mask.
#define REGISTER_FORWARD                                                                      \
    name, version, version_text, requirement_count, requirement_names, evaluate_preview,      \
        evaluate_full, prepare, make_parameters, free_parameters, parameter_table, set_parameter, \
        after_make, before_free

int LiRegisterColourShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwColourShaders, kSurfaceRequired, REGISTER_FORWARD);
}
int LiRegisterTransparencyShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwTransparencyShaders, kOptionalRequired, REGISTER_FORWARD);
}
int LiRegisterReflectanceShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwReflectanceShaders, kSurfaceRequired, REGISTER_FORWARD);
}
int LiRegisterDisplacementShader(LI_REGISTER_ARGS) {
    return LwRegisterShader(&gLwDisplacementShaders, kOptionalRequired, REGISTER_FORWARD);
}

void LiGetColourShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwColourShaders, count, names);
}
void LiGetTransparencyShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwTransparencyShaders, count, names);
}
void LiGetReflectanceShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwReflectanceShaders, count, names);
}
void LiGetDisplacementShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLwDisplacementShaders, count, names);
}

// Empties the lists without releasing what they hold, so a repeated start must follow
// LwTerminateShaderComponents.
void LwInitialiseShaderComponents() {
    LwShaderRegistry* registries[] = {&gLwColourShaders, &gLwTransparencyShaders,
                                      &gLwReflectanceShaders, &gLwDisplacementShaders};
    LwFreeList* records = LwNewFreeList("shader component", sizeof(LiShaderComponent));
    for (auto* r : registries) {
        LwListInit(&r->list);
        r->name_cache = nullptr;
        r->records = records;
    }
}

void LwTerminateShaderComponents() {
    LwShaderRegistry* registries[] = {&gLwColourShaders, &gLwTransparencyShaders,
                                      &gLwReflectanceShaders, &gLwDisplacementShaders};
    for (auto* r : registries) {
        // Clearing hands the records back through the pool pointer, so it has to come before that
        // pointer is reset.
        LwClearRegistry(r);
        r->records = nullptr;
    }
}
