// Light instances: the registry of light components, creating, copying,
// deleting and parameterising lights, the active-light list of a render,
// and the filtered lookup in a light's stored shadow maps.
#include <cmath>
#include <cstring>
#include <limits>

#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/render/lights.h"
#include "platform/checkedcasts.h"

namespace {

LwShaderRegistry gLights = {{nullptr, nullptr, 0}, nullptr, nullptr, "light"};
LwFreeList* gLightRecords = nullptr;
// The active list, and the array of the non-null lights last given.
LiLight* gActiveFirst = nullptr;
LiLight* gActiveLast = nullptr;
LiLight** gArray = nullptr;
int gArrayCount = 0;
int gArrayCapacity = 0;

// Filter samples of one lookup: the prepared counts stay within 16 x 16.
constexpr int kMaxFilterSamples = 256;
// Where the jitter values go when they wrap round the random table.
float gJitterScratch[2 * kMaxFilterSamples];

int CeilToInt(double x) {
    const int t = ClampToInteger<int>(x);
    return t + (x > t && t < std::numeric_limits<int>::max() ? 1 : 0);
}

}  // namespace

// ---- Registry ----

int LiRegisterLightShader(const char* name, int version, const char* version_text,
                          int requirement_count, const char* const* requirement_names,
                          LiShaderEvaluate evaluate_preview, LiShaderEvaluate evaluate_full,
                          LiShaderEvaluate prepare, LiShaderMake make_parameters,
                          LiShaderFree free_parameters, LiShaderTable parameter_table,
                          LiShaderSet set_parameter, LiShaderEvaluate after_make,
                          LiShaderEvaluate before_free) {
    if (!LwShaderVersionCompatible(version, version_text)) {
        LwReportShaderVersion(name, "light", version, version_text);
        return 0;
    }
    if (!prepare) return 0;
    return LwRegisterShader(&gLights, kLwNeedTable | kLwNeedSet, name, version, version_text,
                            requirement_count, requirement_names, evaluate_preview, evaluate_full,
                            prepare, make_parameters, free_parameters, parameter_table,
                            set_parameter, after_make, before_free);
}

void LiGetLightShaderNames(int* count, char*** names) {
    LwRegistryNames(&gLights, count, names);
}

LiShaderComponent* LwFindLightComponent(const char* name) {
    return LwFindShaderComponent(&gLights.list, name);
}

// ---- Lights ----

LiLight* LwNewLight(LiShaderComponent* component) {
    auto* light = static_cast<LiLight*>(LwFreeListGet(gLightRecords));
    if (!light) {
        LwReport(kLwMsgMemory, kLwError, "LiCreateLight: cannot allocate light");
        return nullptr;
    }
    std::memset(light, 0, sizeof *light);
    light->component = component;
    light->attenuation = 1.0f;
    if (!LwInitialiseStandardLight(light, component->name)) {
        light->kind = 4;
        light->parameters = LwMakeShaderParameters(component);
        if (!light->parameters && component->make_parameters) {
            LwFreeListPut(gLightRecords, light);
            LwReport(kLwMsgMemory, kLwError, "LiCreateLight: cannot allocate light");
            return nullptr;
        }
    }
    light->prepared = 0;
    return light;
}

LiLight* LiCreateLight(const char* name) {
    LiShaderComponent* component = LwFindLightComponent(name);
    if (!component) {
        LwReport(kLwMsgGeneral, kLwError, "LiCreateLight: Could not find component");
        return nullptr;
    }
    return LwNewLight(component);
}

LiLight* LiCopyLight(LiLight* light) {
    if (!light) return nullptr;
    LiLight* copy = LwNewLight(light->component);
    if (!copy) return nullptr;
    LiShaderComponent* c = light->component;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    c->parameter_table(light->parameters, &count, &names, &types, &values);
    for (int i = 0; i < count && values; ++i) c->set_parameter(copy->parameters, i, values[i]);
    copy->prepared = 0;
    return copy;
}

namespace {

// Links the array's lights into the active list, ambient lights first.
void LinkActiveLights() {
    gActiveFirst = gActiveLast = nullptr;
    for (int i = 0; i < gArrayCount; ++i) {
        LiLight* light = gArray[i];
        if (light->kind == 0) {
            light->next = gActiveFirst;
            gActiveFirst = light;
            if (!gActiveLast) gActiveLast = light;
        } else {
            light->next = nullptr;
            if (gActiveLast)
                gActiveLast->next = light;
            else
                gActiveFirst = light;
            gActiveLast = light;
        }
    }
}

}  // namespace

void LiDeleteLight(LiLight* light) {
    if (!light) return;
    // A deleted light leaves the active list: its record goes back to the free list,
    // whose link would otherwise be prepared and lit as a light by the next render or
    // shadow pass, before that render gives its own lights.
    int kept = 0;
    for (int i = 0; i < gArrayCount; ++i)
        if (gArray[i] != light) gArray[kept++] = gArray[i];
    if (kept != gArrayCount) {
        gArrayCount = kept;
        LinkActiveLights();
    }
    LwForgetLitLights();
    LwFreeLightShadow(light);
    if (light->kind == 4) LwFreeShaderParameters(light->component, light->parameters);
    LwFreeListPut(gLightRecords, light);
}

void LiGetLightParameterTable(LiLight* light, const char** component_name, int* count,
                              const char*** names, int** types, void*** values) {
    if (!light) {
        *component_name = "";
        *count = 0;
        *names = nullptr;
        *types = nullptr;
        *values = nullptr;
        return;
    }
    *component_name = light->component->name;
    light->component->parameter_table(light->parameters, count, names, types, values);
}

int LiSetLightParameter(LiLight* light, const char* name, const void* value) {
    if (!light) return 0;
    return LwSetShaderParameter(light->component, light->parameters, name, value);
}

void LiGetLightColour(LiLight* light, float colour[3]) {
    if (!light) {
        colour[0] = colour[1] = colour[2] = 0.0f;
        return;
    }
    LwPrepareShaderParameters(light->component, light->parameters);
    for (int i = 0; i < 3; ++i) colour[i] = light->light_colour[i];
}

// ---- Active lights ----

void LiSetLights(int count, LiLight* const* lights) {
    if (count > gArrayCapacity) {
        auto* array =
            static_cast<LiLight**>(LwAllocateRenderMemory(static_cast<long>(count) * sizeof(LiLight*)));
        if (!array) {
            LwReport(kLwMsgMemory, kLwError, "LiSetLights: insufficient memory");
            return;
        }
        LwFreeRenderMemory(gArray);
        gArray = array;
        gArrayCapacity = count;
    }
    gArrayCount = 0;
    for (int i = 0; i < count && lights; ++i)
        if (lights[i]) gArray[gArrayCount++] = lights[i];
    LinkActiveLights();
    // The lit list of the last sample belongs to the lights it was made with.
    LwForgetLitLights();
}

void LiGetLights(int* count, LiLight*** lights) {
    *count = gArrayCount;
    *lights = gArray;
}

LiLight* LwSumAmbientLights(float ambient[3]) {
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    LiLight* light = gActiveFirst;
    for (; light && light->kind == 0; light = light->next)
        for (int i = 0; i < 3; ++i) ambient[i] += light->light_colour[i];
    return light;
}

void LwPrepareLights() {
    for (LiLight* light = gActiveFirst; light; light = light->next)
        LwPrepareShaderParameters(light->component, light->parameters);
}

// ---- Shadow maps ----

void LwFreeLightShadow(LiLight* light) {
    if (!light || light->kind < 1 || light->kind > 3 || !light->shadow_maps[0].data) return;
    LwFreeRenderMemory(light->shadow_maps[0].data);
    // The other maps point into the same block.
    for (LiShadowMap& map : light->shadow_maps) map.data = nullptr;
    light->shadow_bytes = 0;
    light->shadow_valid = 0;
}

void LiDeleteLightShadow(LiLight* light) {
    LwFreeLightShadow(light);
}

float LwShadowMapLookup(double u, double v, float depth, LiLight* light, int map) {
    const LiShadowMap& m = light->shadow_maps[map];
    const double U = u * light->map_resolution, V = v * light->map_resolution;
    const double wu = light->filter_width_u, wv = light->filter_width_v;
    // A point projected past the map's plane, or onto nothing, is lit.
    if (!std::isfinite(U) || !std::isfinite(V)) return 0.0f;
    const int xlo = ClampToInteger<int>(U - wu), xhi = CeilToInt(U + wu);
    const int ylo = ClampToInteger<int>(V - wv), yhi = CeilToInt(V + wv);
    if (!m.data || xlo > m.x1 || xhi < m.x0 || ylo > m.y1 || yhi < m.y0) return 0.0f;
    LwStartRandomTable();
    const int nu = light->filter_count_u, nv = light->filter_count_v;
    if (nu <= 0 || nv <= 0 || nu * nv > kMaxFilterSamples) return 0.0f;
    // Two table values per sample, drawn in sample order.
    const float* r = LwNextTableRandoms(gJitterScratch, 2 * nu * nv);
    const float ju = light->filter_jitter_u, jv = light->filter_jitter_v;
    const float step_u = light->filter_step_u, step_v = light->filter_step_v;
    const float first_column = static_cast<float>(U - wu + ju);
    const float first_row = static_cast<float>(V - wv + jv);
    const int row = m.x1 - m.x0 + 1;
    const float* data = m.data - static_cast<long>(m.y0) * row - m.x0;
    int hidden = 0;
    if (nv == 4 && nu <= 16 && xlo >= m.x0 && xhi <= m.x1 && ylo >= m.y0 && yhi <= m.y1) {
        // The usual filter, wholly over stored texels: four rows of samples
        // per column, with no bounds test per sample.
        float rows[4];
        rows[0] = first_row;
        for (int j = 1; j < 4; ++j) rows[j] = rows[j - 1] + step_v;
        int per_row[4] = {0, 0, 0, 0};
        float column = first_column;
        for (int i = 0; i < nu; ++i, column += step_u, r += 8) {
            int at[4];
            for (int j = 0; j < 4; ++j) {
                // Within the stored rectangle: the filter lies over it (tested above).
                const int x = static_cast<int>(r[2 * j] * ju + column);
                const int y = static_cast<int>(r[2 * j + 1] * jv + rows[j]);
                at[j] = y * row + x;
            }
            for (int j = 0; j < 4; ++j) per_row[j] += data[at[j]] < depth;
        }
        hidden = per_row[0] + per_row[1] + per_row[2] + per_row[3];
    } else {
        // Samples outside the stored rectangle count as lit.
        float column = first_column;
        for (int i = 0; i < nu; ++i, column += step_u) {
            float sv = first_row;
            for (int j = 0; j < nv; ++j, sv += step_v, r += 2) {
                // A filter wider than any integer (a softness past reason) samples at the limits.
                const int x = ClampToInteger<int>(r[0] * ju + column);
                const int y = ClampToInteger<int>(r[1] * jv + sv);
                if (x >= m.x0 && x <= m.x1 && y >= m.y0 && y <= m.y1)
                    hidden += data[static_cast<long>(y) * row + x] < depth;
            }
        }
    }
    return static_cast<float>(hidden) / (nu * nv);
}

void LwPrepareShadowFilter(LiLight* light) {
    light->softness_factor = light->shadow_softness > 1.0f ? light->shadow_softness : 1.0f;
    if (light->shadow_quality <= 1) {
        light->filter_min_samples = 1;
        light->filter_max_samples = 1;
    } else {
        light->filter_min_samples = light->shadow_quality < 16 ? light->shadow_quality : 16;
        light->filter_max_samples = 16;
    }
    const float w = light->map_resolution * light->softness_factor / 256.0f;
    light->filter_width_u = light->filter_width_v = w;
    const int low = light->filter_min_samples, high = light->filter_max_samples;
    auto clamp = [low, high](int x) { return x < low ? low : (x > high ? high : x); };
    // The softness is the caller's: w may be past any integer, or not a number.
    if (ClampToInteger<int>(w * w * 4.0f) < high) {
        light->filter_count_u = light->filter_count_v = clamp(ClampToInteger<int>(2.0f * w + 0.5f));
    } else {
        light->filter_count_v = clamp(ClampToInteger<int>(
            std::sqrt(high * double(light->filter_width_v) / light->filter_width_u) + 0.5));
        light->filter_count_u =  // at most high + 1: the count is at least 1
            clamp(static_cast<int>(float(high) / light->filter_count_v + 0.5f));
    }
    light->filter_step_u = 2.0f * w / light->filter_count_u;
    light->filter_step_v = 2.0f * w / light->filter_count_v;
    light->filter_jitter_u = light->filter_step_u / 2.0f;
    light->filter_jitter_v = light->filter_step_v / 2.0f;
}

// ---- Module ----

void LwLightInitialise() {
    gLightRecords = LwNewFreeList("lights", sizeof(LiLight));
    LwListInit(&gLights.list);
    gLights.name_cache = nullptr;
    gLights.records = LwNewFreeList("light instance", sizeof(LiShaderComponent));
    gActiveFirst = gActiveLast = nullptr;
    gArray = nullptr;
    gArrayCount = gArrayCapacity = 0;
}

void LwLightTerminate() {
    LwClearRegistry(&gLights);
    gLights.records = nullptr;
    gLightRecords = nullptr;
    LwFreeRenderMemory(gArray);
    gArray = nullptr;
    gArrayCount = gArrayCapacity = 0;
    gActiveFirst = gActiveLast = nullptr;
    LwForgetLitLights();
}
