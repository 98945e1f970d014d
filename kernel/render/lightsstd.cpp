// The five standard light components: "ambient", "eye", "distant", "point"
// and "spot". Their parameter block is the light record itself; prepare
// derives the light colour, spot cone and shadow-map axes; the shadow
// routines project a point into the light's map(s).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/lights.h"

namespace {

constexpr double kDegrees = 0.017453292519943295;

// Kind 0 sorts first in the active list, where the ambient sum stops at the first other kind.
// Kinds 1 to 3 are the ones whose shadow maps get freed. 4 is left out because LwNewLight gives it
// to lights of other components.
enum { kAmbient = 0, kDistant = 1, kPoint = 2, kSpot = 3, kEye = 5 };
// The fall-off selector's type code in the parameter tables.
constexpr int kFallOffType = -7;

// Table entries: name, type and where the value lives in the record.
struct Entry {
    const char* name;
    int type;
    size_t offset;
    // Set for values the shadow map was rendered with: a real change to one makes the stored map
    // stale.
    bool moves_shadow_camera;
};

#define FIELD(f) offsetof(LiLight, f)
// The row number is the index that the set routine takes, and LiCopyLight copies by it. The cone
// angle counts as a camera change because it sets the map's field of view; the delta angle only
// shapes the edge of the light.
constexpr Entry kSpotTable[] = {
    {"intensity", kLiParamReal, FIELD(intensity), false},
    {"colour", kLiParamColour, FIELD(colour), false},
    {"location", kLiParamPoint, FIELD(location), true},
    {"to", kLiParamPoint, FIELD(target), true},
    {"fall off", kFallOffType, FIELD(fall_off), false},
    {"cone angle", kLiParamReal, FIELD(cone_angle), true},
    {"cone delta angle", kLiParamReal, FIELD(cone_delta_angle), false},
    {"beam distribution", kLiParamReal, FIELD(beam_distribution), false},
    {"shadows", kLiParamSwitch, FIELD(shadows), false},
    {"shadow resolution", kLiParamInteger, FIELD(shadow_resolution), true},
    {"shadow quality", kLiParamInteger, FIELD(shadow_quality), false},
    {"shadow softness", kLiParamReal, FIELD(shadow_softness), false},
};
constexpr Entry kPointTable[] = {
    {"intensity", kLiParamReal, FIELD(intensity), false},
    {"colour", kLiParamColour, FIELD(colour), false},
    {"location", kLiParamPoint, FIELD(location), true},
    {"fall off", kFallOffType, FIELD(fall_off), false},
    {"shadows", kLiParamSwitch, FIELD(shadows), false},
    {"shadow resolution", kLiParamInteger, FIELD(shadow_resolution), true},
    {"shadow quality", kLiParamInteger, FIELD(shadow_quality), false},
    {"shadow softness", kLiParamReal, FIELD(shadow_softness), false},
};
// The caller's location goes to distant_location, which yields the direction. LwDistantShadow
// measures from the separate location field, which this table does not reach.
constexpr Entry kDistantTable[] = {
    {"intensity", kLiParamReal, FIELD(intensity), false},
    {"colour", kLiParamColour, FIELD(colour), false},
    {"location", kLiParamPoint, FIELD(distant_location), true},
    {"to", kLiParamPoint, FIELD(target), true},
    {"shadows", kLiParamSwitch, FIELD(shadows), false},
    {"shadow resolution", kLiParamInteger, FIELD(shadow_resolution), true},
    {"shadow quality", kLiParamInteger, FIELD(shadow_quality), false},
    {"shadow softness", kLiParamReal, FIELD(shadow_softness), false},
};
constexpr Entry kColourTable[] = {
    {"intensity", kLiParamReal, FIELD(intensity), false},
    {"colour", kLiParamColour, FIELD(colour), false},
};
#undef FIELD

// The spot table fills all 12 places. FillTable does not check the bound, so a longer table needs
// a larger number here.
constexpr int kMaxEntries = 12;

struct Tables {
    const char* names[kMaxEntries];
    int types[kMaxEntries];
    void* values[kMaxEntries];
};

// The values are pointers into the live record, not copies. Writing through them would bypass
// SetFromTable, leaving both prepared and shadow_valid as they were.
void FillTable(const Entry* table, int n, void* block, int* count, const char*** names,
               int** types, void*** values) {
    // The arrays stay valid until the next call, as the callers expect.
    static Tables tables;
    for (int i = 0; i < n; ++i) {
        tables.names[i] = table[i].name;
        tables.types[i] = table[i].type;
        tables.values[i] = static_cast<char*>(block) + table[i].offset;
    }
    *count = n;
    *names = tables.names;
    *types = tables.types;
    *values = tables.values;
}

int ValueWords(int type) {
    return type == kLiParamColour || type == kLiParamPoint ? 3 : 1;
}

// Returns 1 when the value is accepted, even if unchanged, and 0 for an index outside the table or
// a null value. The prepared flag is cleared in each case.
int SetFromTable(const Entry* table, int n, void* block, int index, const void* value) {
    auto* light = static_cast<LiLight*>(block);
    light->prepared = 0;
    if (index < 0 || index >= n || !value) return 0;
    const Entry& e = table[index];
    void* field = static_cast<char*>(block) + e.offset;
    // Reals, integers, switches and the fall-off selector are taken as 32-bit words: a colour
    // moves 12 bytes, a cone angle 4.
    const size_t bytes = ValueWords(e.type) * sizeof(int32_t);
    if (e.moves_shadow_camera) {
        // Setting the same value again keeps the map. The test is on bits, so changing 0.0 to -0.0
        // counts as a move.
        if (std::memcmp(field, value, bytes) == 0) return 1;
        // Only the flag is cleared here; the map's memory stays with the light until
        // LwFreeLightShadow.
        light->shadow_valid = 0;
    }
    std::memcpy(field, value, bytes);
    return 1;
}

// Both routines of a pair use one table, so an index listed by the first means the same field to
// the second. The argument must be a real array, since sizeof gives the row count.
#define TABLE_ROUTINES(Name, table)                                                              \
    void Name##Table(void* block, int* count, const char*** names, int** types, void*** values) { \
        FillTable(table, int(sizeof table / sizeof table[0]), block, count, names, types, values); \
    }                                                                                             \
    int Name##Set(void* block, int index, const void* value) {                                    \
        return SetFromTable(table, int(sizeof table / sizeof table[0]), block, index, value);     \
    }
TABLE_ROUTINES(Spot, kSpotTable)
TABLE_ROUTINES(Point, kPointTable)
TABLE_ROUTINES(Distant, kDistantTable)
TABLE_ROUTINES(Colour, kColourTable)
#undef TABLE_ROUTINES

void LightColour(LiLight* light) {
    for (int i = 0; i < 3; ++i) light->light_colour[i] = light->intensity * light->colour[i];
}

// The result points from `to` back towards `from`, so a light's direction runs from its target to
// the light: (0,0,5) aimed at the origin gives (0,0,1). Points closer than 0.001 give straight up
// instead of a division by almost nothing.
void UnitOrUp(const float from[3], const float to[3], float out[3]) {
    const double d[3] = {double(from[0]) - to[0], double(from[1]) - to[1], double(from[2]) - to[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length < 0.001) {
        out[0] = out[1] = 0.0f;
        out[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(d[i] / length);
}

// Parallel inputs give a zero vector, not a division by zero.
void CrossUnit(const float a[3], const float b[3], float out[3]) {
    const double c[3] = {double(a[1]) * b[2] - double(a[2]) * b[1],
                         double(a[2]) * b[0] - double(a[0]) * b[2],
                         double(a[0]) * b[1] - double(a[1]) * b[0]};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(length > 0.0 ? c[i] / length : 0.0);
}

// The shadow camera's up vector and the image axes of its map.
void MapAxes(LiLight* light) {
    const float* d = light->direction;
    // Along z the usual up vector would be parallel to the direction and their cross product would
    // vanish, so x serves as up there.
    const bool vertical = std::fabs(d[0]) < 0.001f && std::fabs(d[1]) < 0.001f;
    light->shadow_up[0] = vertical ? 1.0f : 0.0f;
    light->shadow_up[1] = 0.0f;
    light->shadow_up[2] = vertical ? 0.0f : 1.0f;
    // The direction must be set before this, and u before v. For direction (0,0,1), up is (1,0,0),
    // u becomes (0,-1,0) and v (-1,0,0): v runs opposite to up.
    CrossUnit(light->shadow_up, d, light->map_axis_u);
    CrossUnit(light->map_axis_u, d, light->map_axis_v);
}

void PrepareColourOnly(void* block) {
    LightColour(static_cast<LiLight*>(block));
}

void PrepareSpot(void* block) {
    auto* light = static_cast<LiLight*>(block);
    LightColour(light);
    UnitOrUp(light->location, light->target, light->direction);
    double a = light->cone_angle;
    // The clamp works on a local copy, so the caller still reads back the angle it set. Stopping
    // at 179 keeps the half angle below 90 degrees, where the tangent has no finite value.
    a = a < 0.0 ? 0.0 : (a > 179.0 ? 179.0 : a);
    double delta = light->cone_delta_angle;
    delta = delta < 0.0 ? 0.0 : (delta > a ? a : delta);
    light->cone_cos_outer = static_cast<float>(std::cos(a / 2.0 * kDegrees));
    // With the default 60 and 5 degrees, the outer cosine is that of 30 degrees, about 0.866, and
    // the inner that of 25, about 0.906.
    light->cone_cos_inner = static_cast<float>(std::cos((a / 2.0 - delta) * kDegrees));
    MapAxes(light);
    const double half = a / 2.0 * kDegrees;
    // Scales the axes so that the cone's edge falls on the map's edge. At 60 degrees the scale is
    // 0.866; the edge lies 0.577 off the axis per unit of depth, and their product is 0.5, half
    // the map. MapAxes has just rebuilt unit axes, so repeated preparation does not compound the
    // scale.
    const float scale = half < 0.001 ? 0.0f : static_cast<float>(0.5 / std::tan(half));
    for (int i = 0; i < 3; ++i) {
        light->map_axis_u[i] *= scale;
        light->map_axis_v[i] *= scale;
    }
    LwPrepareShadowFilter(light);
}

// The axes stay at unit length here; LwDistantShadow applies the map's extent itself.
void PrepareDistant(void* block) {
    auto* light = static_cast<LiLight*>(block);
    LightColour(light);
    UnitOrUp(light->distant_location, light->target, light->direction);
    MapAxes(light);
    LwPrepareShadowFilter(light);
}

void PreparePoint(void* block) {
    auto* light = static_cast<LiLight*>(block);
    LightColour(light);
    LwPrepareShadowFilter(light);
}

// Lights of this kind have no shadow map, so a call is reported as fatal; the 0 returned means
// unshadowed.
float EyeShadow(const float*, const float*, const float*, LiLight*) {
    LwReportRenderMessage(kLwMsgNoShadowKind, kLwFatal, "eye_shadow_func called!");
    return 0.0f;
}

float AmbientShadow(const float*, const float*, const float*, LiLight*) {
    LwReportRenderMessage(kLwMsgNoShadowKind, kLwFatal, "ambient_shadow_func called!");
    return 0.0f;
}

// How far a point is pushed off its surface before the map is read: the light's bias,
// but at least the reach of the filter (its half-width and the texel the samples round
// into) in world units there. Pushed that far along the normal, the point lies in front
// of its own surface at every texel the filter reads, however steeply the light falls
// on it, so the surface does not shadow itself in speckles.
float SurfaceOffset(const LiLight* light, float bias, float texel) {
    // At resolution 256 and softness 1 the filter's half-width is 1 texel, so the reach is 2
    // texels.
    const float reach = (std::max(light->filter_width_u, light->filter_width_v) + 1.0f) * texel;
    return std::max(bias, reach);
}

// The offset of the point from the light, pushed off the surface; `texels` is the
// number of map texels across a unit of world length at unit distance from the light.
void BiasedOffset(const LiLight* light, const float point[3], const float normal[3], double texels,
                  float V[3]) {
    for (int i = 0; i < 3; ++i) V[i] = point[i] - light->location[i];
    const float distance = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
    // A texel covers more of the world the farther it is from the light. For a 60-degree spot with
    // a 256 map, texels is about 222, so at distance 10 one texel is about 0.045 wide. The default
    // filter then reaches 0.09, more than the default bias gives there.
    const float texel = texels > 0.0 ? static_cast<float>(distance / texels) : 0.0f;
    const float bias = SurfaceOffset(
        light, (std::fabs(V[0]) + std::fabs(V[1]) + std::fabs(V[2])) * light->shadow_bias, texel);
    for (int i = 0; i < 3; ++i) V[i] += bias * normal[i];
}

float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// No make or free routine is passed, because the parameter block is the light record itself.
void Register(const char* name, LiShaderEvaluate prepare, LiShaderTable table, LiShaderSet set) {
    LiRegisterLightShader(name, -1, LiGetVersion(), 0, nullptr, nullptr, nullptr, prepare, nullptr,
                          nullptr, table, set, nullptr, nullptr);
}

// Shadows start switched off. Quality 4 at this resolution and softness gives a filter of 4 by 4
// samples, which suits the four-row path in LwShadowMapLookup.
void SetShadowDefaults(LiLight* light) {
    light->shadows = 0;
    light->shadow_resolution = 256;
    light->shadow_quality = 4;
    light->shadow_softness = 1.0f;
    // The filter and the lookups use this size, not shadow_resolution, which holds the caller's
    // request.
    light->map_resolution = 256;
    light->shadow_bias = 0.005f;
}

}  // namespace

// Returns the hidden share of the light, from 0 for lit to 1 for fully shadowed. The axes must
// already be prepared, as their length carries the cone's scale.
float LwSpotShadow(const float point[3], const float*, const float normal[3], LiLight* light) {
    if (!light->shadow_maps[0].data) return 0.0f;
    float V[3];
    // The map's u runs over 1 across a width of distance / |map_axis_u|.
    const double scale = std::sqrt(double(Dot(light->map_axis_u, light->map_axis_u)));
    BiasedOffset(light, point, normal, scale * light->map_resolution, V);
    // V runs away from the light and direction towards it, so the dot product is negative in front
    // of the light and e is one over the depth. At zero depth u and v are infinite or not numbers,
    // which the negated test below also rejects.
    const double e = -1.0 / Dot(V, light->direction);
    const double u = Dot(V, light->map_axis_u) * e + 0.5;
    const double v = Dot(V, light->map_axis_v) * e + 0.5;
    // Outside the map's square the point is outside the cone's view.
    if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return 1.0f;
    // The depth compared is the squared distance, so the map must hold squared distances too.
    return LwShadowMapLookup(u, v, Dot(V, V), light, 0);
}

float LwDistantShadow(const float point[3], const float*, const float normal[3], LiLight* light) {
    if (!light->shadow_maps[0].data) return 0.0f;
    float V[3];
    // The rays are parallel, so a texel has the same world size at any depth and needs no
    // distance.
    const float texel = light->map_resolution > 0 ? light->shadow_extent / float(light->map_resolution) : 0.0f;
    const float bias = SurfaceOffset(light, light->shadow_extent * light->shadow_bias, texel);
    for (int i = 0; i < 3; ++i) V[i] = point[i] - light->location[i] + bias * normal[i];
    const double u = Dot(V, light->map_axis_u) * double(light->shadow_extent_inverse) + 0.5;
    const double v = Dot(V, light->map_axis_v) * double(light->shadow_extent_inverse) + 0.5;
    // Unlike the spot, a distant light has no cone: a point beyond the map is simply not covered,
    // and counts as lit.
    if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return 0.0f;
    // Depth here is linear, measured along the light's travel from the near plane, not squared as
    // for the spot and point lights.
    return LwShadowMapLookup(u, v, -(Dot(V, light->direction) + light->shadow_hither), light, 0);
}

float LwPointShadow(const float point[3], const float*, const float normal[3], LiLight* light) {
    if (!light->shadow_maps[0].data) return 0.0f;
    // Half-field of the 92-degree cube-face renders: 0.5 / tan 46 degrees.
    constexpr double k = 0.48284439;
    float V[3];
    BiasedOffset(light, point, normal, k * light->map_resolution, V);
    const float d2 = Dot(V, V);
    const double ax = std::fabs(V[0]), ay = std::fabs(V[1]), az = std::fabs(V[2]);
    double u, v;
    int map;
    // The largest component picks the cube face. Ties between y and z go to y, and ties with x to
    // x, so exactly one face is chosen.
    if (az > ax && az > ay) {
        map = V[2] > 0.0f ? 4 : 5;
        // The divisor is the largest component, so u and v stay within 0.5 plus or minus 0.483 and
        // need no square test. For V = (1,0,-2), map 5 is read at u = 0.5 and v = 0.259.
        u = 0.5 + k * V[1] / V[2];
        v = V[2] > 0.0f ? 0.5 - k * V[0] / V[2] : 0.5 + k * V[0] / V[2];
    } else if (ay > ax && ay >= az) {
        map = V[1] > 0.0f ? 2 : 3;
        u = 0.5 + k * V[0] / V[1];
        v = V[1] > 0.0f ? 0.5 - k * V[2] / V[1] : 0.5 + k * V[2] / V[1];
    } else {
        // A point exactly at the light ends here with 0 / 0, which the lookup treats as lit.
        map = V[0] > 0.0f ? 0 : 1;
        u = 0.5 - k * V[1] / V[0];
        v = V[0] > 0.0f ? 0.5 - k * V[2] / V[0] : 0.5 + k * V[2] / V[0];
    }
    return LwShadowMapLookup(u, v, d2, light, map);
}

// Expects a zeroed record, as LwNewLight provides: fields not set here, such as the target, stay
// at zero.
int LwInitialiseStandardLight(LiLight* light, const char* name) {
    const float white[3] = {1.0f, 1.0f, 1.0f};
    std::memcpy(light->colour, white, sizeof white);
    light->intensity = 1.0f;
    // The block points back at its own record, so a bytewise copy would still refer to the first
    // light; LiCopyLight goes through the table instead.
    light->parameters = light;
    if (std::strcmp(name, "ambient") == 0) {
        light->kind = kAmbient;
        light->intensity = 0.1f;
        light->shadow_function = AmbientShadow;
    } else if (std::strcmp(name, "distant") == 0) {
        light->kind = kDistant;
        // With the target at the origin, this default makes the light shine straight down.
        const float up[3] = {0.0f, 0.0f, 1.0f};
        std::memcpy(light->distant_location, up, sizeof up);
        std::memcpy(light->location, up, sizeof up);
        SetShadowDefaults(light);
        light->shadow_function = LwDistantShadow;
    } else if (std::strcmp(name, "point") == 0) {
        light->kind = kPoint;
        SetShadowDefaults(light);
        light->shadow_function = LwPointShadow;
    } else if (std::strcmp(name, "spot") == 0) {
        light->kind = kSpot;
        const float up[3] = {0.0f, 0.0f, 1.0f};
        std::memcpy(light->location, up, sizeof up);
        light->cone_angle = 60.0f;
        light->cone_delta_angle = 5.0f;
        light->beam_distribution = 2.0f;
        SetShadowDefaults(light);
        light->shadow_function = LwSpotShadow;
    } else if (std::strcmp(name, "eye") == 0) {
        light->kind = kEye;
        light->shadow_function = EyeShadow;
    } else {
        // Null tells LwNewLight's path for other components that no block exists yet, so it makes
        // one.
        light->parameters = nullptr;
        return 0;
    }
    return 1;
}

// Must follow LwLightInitialise, which empties the registry. Each name must also be known to
// LwInitialiseStandardLight, or its lights would get kind 4 and lack the record as their block.
void LiCreateStandardLights() {
    Register("ambient", PrepareColourOnly, ColourTable, ColourSet);
    Register("eye", PrepareColourOnly, ColourTable, ColourSet);
    Register("distant", PrepareDistant, DistantTable, DistantSet);
    Register("point", PreparePoint, PointTable, PointSet);
    Register("spot", PrepareSpot, SpotTable, SpotSet);
}
