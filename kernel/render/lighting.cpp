// Lighting sums: which lights reach the current sample (with shadows,
// fall-off and spot cones), and the ambient, diffuse and specular sums of
// the reflectance shaders; also the small vector and interpolation maths
// that the library shaders share.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/render/lighting.h"
#include "kernel/render/octtree.h"
#include "kernel/scene.h"
#include "kernel/shaderlib.h"
#include "kernel/shaders/fresnel.h"

// Nonzero only while LwTraceShadowRay has its scene query running.
int gLwShadowRay = 0;
// While nonzero, LwLightSample may keep the previous lit list if its inputs have not changed.
int gLwReuseLightSample = 0;

namespace {

// Head of the chain through next_lit, rebuilt by LwLightSample and read by the diffuse and
// specular sums. The lights belong to the shading stages' list; only the links and the per-sample
// fields are written here.
LiLight* gLitFirst = nullptr;

// What the last light sample read of the sample and the render, and whether
// its lit list may be taken again for the same inputs: not after a component
// light's shader or a light's own shadow routine ran, which may read more of
// the sample or draw random numbers.
struct LightSampleInputs {
    uint32_t words[12];  // Pw, N, Ng, unitI, bit for bit
    const void* surface;
    const void* lights;
    int32_t shadows;
};
LightSampleInputs gLastSampleInputs{};
bool gLastSampleReusable = false;

// Comparing bits rather than values makes 0 and -0 differ, which costs at most a fresh sample, and
// lets identical NaNs match.
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Word by word against the sample itself: a wider copy of the words just
// stored would wait for those stores.
template <typename Visit>
inline void ForEachSampleInput(Visit visit) {
    // Storing and comparing both go through this one visit, so the numbering of the twelve words
    // cannot drift apart between them.
    const LiShadingSample& s = gShadingSample;
    for (int i = 0; i < 3; ++i) {
        visit(i, FloatBits(s.Pw[i]));
        visit(3 + i, FloatBits(s.N[i]));
        visit(6 + i, FloatBits(s.Ng[i]));
        visit(9 + i, FloatBits(s.unitI[i]));
    }
}

// The light list is compared by address, not by content. After changing a light in place, call
// LwForgetLitLights or the old results may be taken again.
bool SameLightSampleInputs() {
    const LightSampleInputs& last = gLastSampleInputs;
    if (last.surface != gShadingSample.surface || last.lights != gShadingStages.lights ||
        last.shadows != gLwShadowsEnabled)
        return false;
    // Differences are gathered with OR, so the result is zero only if all twelve words match.
    uint32_t differ = 0;
    ForEachSampleInput([&](int k, uint32_t word) { differ |= word ^ last.words[k]; });
    return differ == 0;
}

void KeepLightSampleInputs() {
    LightSampleInputs& last = gLastSampleInputs;
    ForEachSampleInput([&](int k, uint32_t word) { last.words[k] = word; });
    last.surface = gShadingSample.surface;
    last.lights = gShadingStages.lights;
    last.shadows = gLwShadowsEnabled;
}

inline float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A component light's colour was copied out of the sample while it was being evaluated, since the
// next component light may overwrite the sample's Cl.
inline const float* ColourOf(const LiLight* light) {
    return light->kind == 4 ? light->component_colour : light->light_colour;
}

// Unit vector from the sample toward a lit light (not for eye lights).
inline void TowardLight(const LiLight* light, float out[3]) {
    // For this kind the stored direction already points toward the light and is used as it stands,
    // without normalising.
    if (light->kind == 1) {
        out[0] = light->direction[0];
        out[1] = light->direction[1];
        out[2] = light->direction[2];
        return;
    }
    // A component light's to_light is already of unit length.
    const float k = light->kind == 4 ? 1.0f : 1.0f / light->distance;
    out[0] = light->to_light[0] * k;
    out[1] = light->to_light[1] * k;
    out[2] = light->to_light[2] * k;
}

// The light's own shadow routine, or the ray-traced test; standard lights
// with hard shadows (no map resolution) always trace.
float ShadowFraction(LiLight* light, const float point[3], const float direction[3],
                     const float normal[3]) {
    const bool standard = light->kind >= 1 && light->kind <= 3;
    if (light->shadow_function && !(standard && light->shadow_resolution == 0)) {
        // A component light's routine receives the light's own parameter block, the same pointer
        // evaluate_full gets, while other kinds receive the light record.
        LiLight* argument = light->kind == 4 ? static_cast<LiLight*>(light->parameters) : light;
        return light->shadow_function(point, direction, normal, argument);
    }
    return LwTraceShadowRay(point, direction, normal, light);
}

// 1 - the shadow fraction, or 1 without shadow testing.
float Unshadowed(LiLight* light, const float direction[3]) {
    // Both the global switch and the light's own must be on for a shadow test.
    if (!gLwShadowsEnabled || !light->shadows) return 1.0f;
    const LiShadingSample& s = gShadingSample;
    return 1.0f - ShadowFraction(light, s.Pw, direction, s.Ng);
}

// Scales what is already in attenuation, so it must follow the shadow test that sets it. At d = 2
// the cases 2 to 5 divide by 2, 4, 3 and 5; other values leave the light undiminished.
void FallOff(LiLight* light, float d) {
    switch (light->fall_off) {
    case 2: light->attenuation /= d; break;
    case 3: light->attenuation /= d * d; break;
    case 4: light->attenuation /= d + 1.0f; break;
    case 5: light->attenuation /= d * d + 1.0f; break;
    default: break;
    }
}

// c to the power of the integer exponent for the first contributing light
// (the exponent is then used up), else to the real exponent.
inline float Power(float c, double exponent, int* integer_exponent) {
    // Because the counter is cleared on first use, whoever wants the integer path must set it
    // again before each sum.
    if (*integer_exponent > 0) {
        const float p = LwPower(c, *integer_exponent);
        *integer_exponent = 0;
        return p;
    }
    return static_cast<float>(std::pow(double(c), exponent));
}

// Whether a point, spot or component light reaches the sample.
bool SampleLocal(LiLight* light) {
    const LiShadingSample& s = gShadingSample;
    if (light->kind == 4) {
        if (!light->component || !light->component->evaluate_full) return false;
        // The component's shader leaves its result in the global sample, and Cl and L are read
        // back through `s` straight afterwards, before anything else can overwrite them.
        light->component->evaluate_full(light->parameters);
        for (int i = 0; i < 3; ++i) light->component_colour[i] = s.Cl[i];
        light->n_dot_l = Dot(s.L, s.N);
        // An L of zero length gives 0 here and is turned away before the division by distance
        // below.
        if (light->n_dot_l <= 0.0f) return false;
        light->distance_squared = Dot(s.L, s.L);
        light->distance = std::sqrt(light->distance_squared);
        for (int i = 0; i < 3; ++i) light->to_light[i] = s.L[i] / light->distance;
        light->attenuation = Unshadowed(light, light->to_light);
        return light->attenuation > 0.0f;
    }
    for (int i = 0; i < 3; ++i) light->to_light[i] = light->location[i] - s.Pw[i];
    // to_light is not normalised, so n_dot_l is the cosine times the distance. LwDiffuse divides
    // the distance out again.
    light->n_dot_l = Dot(light->to_light, s.N);
    light->distance_squared = Dot(light->to_light, light->to_light);
    light->distance = std::sqrt(light->distance_squared);
    const float d = light->distance;
    if (light->kind == 3) {
        // The result is positive inside the beam, so for a spot light `direction` points back from
        // the beam toward its source.
        light->spot_dot = Dot(light->direction, light->to_light);
        light->spot_cos = light->spot_dot / d;
        // The negated comparison also rejects a light exactly at the sample point, where 0 / 0
        // makes spot_cos NaN.
        if (!(light->spot_cos > light->cone_cos_outer)) return false;
    }
    // The cone and facing tests come before the shadow test, so no shadow ray is spent on a light
    // that cannot contribute.
    if (light->n_dot_l <= 0.0f) return false;
    const float direction[3] = {light->to_light[0] / d, light->to_light[1] / d,
                                light->to_light[2] / d};
    // light->distance must be set by now, because LwTraceShadowRay uses it as the limit of the
    // ray.
    light->attenuation = Unshadowed(light, direction);
    if (!(light->attenuation > 0.0f)) return false;
    if (light->kind == 3) {
        // The beam narrows by a power of the cosine and then fades smoothly from 1 at the inner
        // cone to 0 at the outer one, all multiplied onto the unshadowed fraction.
        light->attenuation *=
            static_cast<float>(std::pow(double(light->spot_cos), double(light->beam_distribution)));
        FallOff(light, d);
        light->attenuation *= static_cast<float>(
            LwSmoothStep(light->cone_cos_outer, light->cone_cos_inner, light->spot_cos));
    } else {
        FallOff(light, d);
    }
    return true;
}

}  // namespace

// Walks all lights, records for each whether and how strongly it reaches the sample, and chains
// the lit ones in list order. Run it before LwDiffuse or any of the specular sums, which read only
// the chain and the fields left here.
void LwLightSample() {
    const LiShadingSample& s = gShadingSample;
    // Returning here leaves both the chain and each light's fields from the last sample as they
    // are.
    if (gLwReuseLightSample && gLastSampleReusable && SameLightSampleInputs()) return;
    // Only decal layers take a sample again: without them its inputs are not
    // kept, and a layer that comes after all the same samples the lights anew,
    // to the same lit list.
    const bool keep = gLayersActive != 0 || gLwReuseLightSample;
    if (keep) KeepLightSampleInputs();
    bool reusable = true;
    LiLight* last = nullptr;
    gLitFirst = nullptr;
    for (auto* light = static_cast<LiLight*>(gShadingStages.lights); light; light = light->next) {
        bool lit = false;
        // Judged before the light is tested, so even one that turns out unlit prevents reuse.
        if (light->kind == 4 || (gLwShadowsEnabled && light->shadows && light->shadow_function))
            reusable = false;
        switch (light->kind) {
        case 1:
            light->n_dot_l = Dot(light->direction, s.N);
            if (light->n_dot_l > 0.0f) {
                // A directional light has no position, so the shadow ray gets a practically
                // endless limit. It is set only when a test will follow.
                if (gLwShadowsEnabled && light->shadows) light->distance = 1e20f;
                light->attenuation = Unshadowed(light, light->direction);
                lit = light->attenuation > 0.0f;
            }
            break;
        case 2:
        case 3:
        case 4:
            lit = SampleLocal(light);
            break;
        case 5:
            // An eye light shines along the viewing ray, so the cosine comes from the reversed
            // incident direction and no shadow test is made.
            light->n_dot_l = -Dot(s.unitI, s.N);
            lit = true;
            break;
        default:
            // Lights of other kinds are passed over altogether; even their lit flag keeps its old
            // value.
            continue;
        }
        light->lit = lit ? 1 : 0;
        if (!lit) continue;
        // The link may still hold a neighbour from an earlier sample, so it is cut before the
        // light becomes the new tail.
        light->next_lit = nullptr;
        if (last)
            last->next_lit = light;
        else
            gLitFirst = light;
        last = light;
    }
    // Without kept inputs there would be nothing valid to compare against next time.
    gLastSampleReusable = reusable && keep;
}

// Null when no light reaches the sample; follow next_lit from there. The chain holds until the
// next LwLightSample or LwForgetLitLights.
LiLight* LwLitLights() {
    return gLitFirst;
}

// Clearing the reuse flag as well forces the next LwLightSample to do the full walk, even with
// unchanged inputs.
void LwForgetLitLights() {
    gLitFirst = nullptr;
    gLastSampleReusable = false;
}

void LwAmbient(float colour[3]) {
    for (int i = 0; i < 3; ++i) colour[i] = gShadingStages.ambient[i];
}

// Adds up colour times cosine times attenuation over the lit lights.
void LwDiffuse(float colour[3]) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (const LiLight* light = gLitFirst; light; light = light->next_lit) {
        float w;
        switch (light->kind) {
        case 1: w = light->attenuation * light->n_dot_l; break;
        case 5: w = light->n_dot_l; break;
        // Turns the unnormalised n_dot_l into a cosine: a light 2 units straight above gives 2 / 2
        // = 1.
        default: w = light->n_dot_l * light->attenuation / light->distance; break;
        }
        const float* c = ColourOf(light);
        r += w * c[0];
        g += w * c[1];
        b += w * c[2];
    }
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

// Raises the cosine between the normal and the half vector to the exponent. Directional lights are
// also weighted by n_dot_l; the other kinds only by attenuation.
void LwSpecular(float colour[3], double exponent) {
    const LiShadingSample& s = gShadingSample;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (const LiLight* light = gLitFirst; light; light = light->next_lit) {
        float c, weight;
        if (light->kind == 5) {
            // With the light at the eye, the half vector is the direction back to the viewer, so
            // no H need be built.
            c = -Dot(s.unitI, s.N);
            if (!(c > 0.0f)) continue;
            weight = 1.0f;
        } else {
            float L[3];
            TowardLight(light, L);
            // unitI points away from the viewer, so subtracting it adds the direction to the
            // viewer.
            const float H[3] = {L[0] - s.unitI[0], L[1] - s.unitI[1], L[2] - s.unitI[2]};
            // The sign is tested before normalising, which skips the square root for lights behind
            // and keeps a zero H from being divided by its own length.
            const float hn = Dot(H, s.N);
            if (!(hn > 0.0f)) continue;
            c = hn / std::sqrt(Dot(H, H));
            weight = light->kind == 1 ? light->attenuation * light->n_dot_l : light->attenuation;
        }
        const float w = Power(c, exponent, &gLwSpecularExponent1) * weight;
        const float* lc = ColourOf(light);
        r += w * lc[0];
        g += w * lc[1];
        b += w * lc[2];
    }
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

// Uses the angle between the light and the mirrored viewing ray in place of the half vector. R
// depends only on the view, so it is computed once outside the loop. The integer exponent comes
// from a separate counter, so LwSpecular does not use it up.
void LwPhongSpecular(float colour[3], double exponent) {
    const LiShadingSample& s = gShadingSample;
    float R[3];
    LwReflect(R, s.unitI, s.N);
    const float length = std::sqrt(Dot(R, R));
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (const LiLight* light = gLitFirst; light; light = light->next_lit) {
        float c, weight;
        if (light->kind == 5) {
            c = -Dot(s.unitI, R);
            if (!(c > 0.0f)) continue;
            weight = 1.0f;
        } else {
            float L[3];
            TowardLight(light, L);
            const float d = Dot(L, R);
            if (!(d > 0.0f)) continue;
            c = d / length;
            weight = light->attenuation;
        }
        const float w = Power(c, exponent, &gLwSpecularExponent2) * weight;
        const float* lc = ColourOf(light);
        r += w * lc[0];
        g += w * lc[1];
        b += w * lc[2];
    }
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

namespace {

// Direction from the light toward the sample.
void FromLight(const LiLight* light, float l[3]) {
    // Light from the eye travels along the viewing ray itself.
    if (light->kind == 5) {
        for (int i = 0; i < 3; ++i) l[i] = gShadingSample.unitI[i];
        return;
    }
    TowardLight(light, l);
    for (int i = 0; i < 3; ++i) l[i] = -l[i];
}

}  // namespace

// Like LwSpecular, but each light is coloured by a Fresnel factor worked out from index and
// extinction. `colour` is cleared before those two are read, so it must not share memory with
// either.
void LwConductorSpecular(float colour[3], const float index[3], const float extinction[3],
                         double exponent) {
    const LiShadingSample& s = gShadingSample;
    const float V[3] = {-s.unitI[0], -s.unitI[1], -s.unitI[2]};
    colour[0] = colour[1] = colour[2] = 0.0f;
    for (const LiLight* light = gLitFirst; light; light = light->next_lit) {
        float l[3], H[3], F[3];
        FromLight(light, l);
        // l runs from the light to the sample, so V - l is the usual half vector. It vanishes when
        // the light lies exactly opposite the viewer, and the normal then stands in.
        if (LwUnitDifference(H, l, V) != 0)
            for (int i = 0; i < 3; ++i) H[i] = s.N[i];
        LwConductorFresnel(F, nullptr, index, extinction, l, H);
        const float w = static_cast<float>(LwCosinePower(s.N, H, exponent)) * light->attenuation;
        const float* lc = ColourOf(light);
        for (int i = 0; i < 3; ++i) colour[i] += F[i] * w * lc[i];
    }
}

// Highlights of lights seen through the surface when the sample's reverse flag is set, and the
// ordinary reflected ones otherwise.
void LwTransmissiveSpecular(float colour[3], double index, double exponent) {
    const LiShadingSample& s = gShadingSample;
    const float V[3] = {-s.unitI[0], -s.unitI[1], -s.unitI[2]};
    colour[0] = colour[1] = colour[2] = 0.0f;
    for (const LiLight* light = gLitFirst; light; light = light->next_lit) {
        float l[3], H[3];
        FromLight(light, l);
        if (s.reverse) {
            const int result = LwTransmissionHalfVector(H, l, V, index);
            // Result 1 means no refracted path joins this light and the viewer, so the light adds
            // nothing. Result 2 means a half vector of zero length, replaced by the normal.
            if (result == 1) continue;
            if (result == 2)
                for (int i = 0; i < 3; ++i) H[i] = s.N[i];
        } else if (LwUnitDifference(H, l, V) != 0) {
            for (int i = 0; i < 3; ++i) H[i] = s.N[i];
        }
        const float w = static_cast<float>(LwCosinePower(s.N, H, exponent)) * light->attenuation;
        const float* lc = ColourOf(light);
        for (int i = 0; i < 3; ++i) colour[i] += w * lc[i];
    }
}

// Gives the blocked fraction, 1 or 0 and nothing between. The normal is accepted but plays no
// part.
float LwTraceShadowRay(const float point[3], const float direction[3], const float*,
                       LiLight* light) {
    // Taken before the push, while the sample is still surely the one being shaded.
    void* excluded = gShadingSample.surface;
    // If the sample cannot be saved no ray is traced, and the light counts as unblocked.
    if (!LwPushShadingSample()) return 0.0f;
    gLwShadowRay = 1;
    const int blocked = LwSceneBlocksRay(point, direction, 0.001, light->distance, excluded);
    gLwShadowRay = 0;
    // Each successful push needs this pop, so that the shader that asked for the light gets its
    // own sample back.
    LwPopShadingSample();
    return blocked ? 1.0f : 0.0f;
}

// ---- Shading maths ----

void LwReflect(float out[3], const float incident[3], const float normal[3]) {
    // Mirrors without changing length only if the normal is of unit length: (0, 0, -1) against (0,
    // 0, 1) gives d = -2 and out = (0, 0, 1).
    const float d = 2.0f * Dot(incident, normal);
    for (int i = 0; i < 3; ++i) out[i] = incident[i] - d * normal[i];
}

// Bends a unit vector at a surface with unit normal. The sign of their product tells whether the
// ray leaves or enters, and the index is inverted to suit, so callers pass the same index for both
// sides. Returns 0 and leaves `out` alone on total internal reflection.
int LwRefract(float out[3], const float incident[3], const float normal[3], double index) {
    double c = Dot(normal, incident);
    const bool leaving = c > 0.0;
    const double n = leaving ? 1.0 / index : index;
    const double g = leaving ? index : 1.0 / index;
    c = std::fabs(c);
    // Negative only when leaving the denser side at a slant: for index 1.5, when c is below about
    // 0.745. At c = 1 the root equals n, and the ray goes straight on.
    const double k = c * c + n * n - 1.0;
    if (k < 0.0) return 0;
    const double m = leaving ? std::sqrt(k) - c : c - std::sqrt(k);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(g * (incident[i] + m * normal[i]));
    return 1;
}

// Two parabolas joined at the middle: t = 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
// When low equals high, one of the two early returns catches every ordinary x, so the division by
// zero is not reached.
double LwSmoothStep(double low, double high, double x) {
    if (x <= low) return 0.0;
    if (x >= high) return 1.0;
    const double t = (x - low) / (high - low);
    if (t <= 0.5) return 2.0 * t * t;
    return 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
}

namespace {

// The segment of x: the first knot index i and the fraction f, kept so that
// i + 3 stays a knot (x = 1 ends the last segment rather than starting one
// past it).
void SplineSegment(double x, int count, int* i, double* f) {
    // count knots make count - 3 segments. With 7 knots, x = 0.3 gives s = 1.2, so segment 1 at
    // fraction 0.2; x = 1 gives s = 4, which is moved back to segment 3 at fraction 1.
    const double s = x * (count - 3);
    int k = static_cast<int>(s);  // 0 <= x <= 1: 0 .. count - 3
    double fraction = s - k;
    if (k > count - 4) {
        k = count - 4;
        fraction = s - k;
    }
    *i = k;
    *f = fraction;
}

// Gives k1 at f = 0 and k2 at f = 1. The outer knots only set the slopes there, k2 - k0 and k3 -
// k1, which is what makes neighbouring segments join smoothly. It follows that a spline's very
// first and last knots shape the curve without being reached.
double Hermite(double k0, double k1, double k2, double k3, double f) {
    return k1 + f * (k2 - k0) + f * f * (2.0 * k0 - 2.0 * k1 + k2 - k3) +
           f * f * f * (k1 - k2 - k0 + k3);
}

}  // namespace

int LwSplineLookup(float* out, double x, int count, const float* knots) {
    // Fewer than four knots make no segment. The negated range test refuses NaN too, and on
    // refusal `out` is left unwritten.
    if (count <= 3 || !(x >= 0.0 && x <= 1.0)) return 0;
    int i;
    double f;
    SplineSegment(x, count, &i, &f);
    *out = static_cast<float>(Hermite(knots[i], knots[i + 1], knots[i + 2], knots[i + 3], f));
    return 1;
}

// One segment and fraction serve all three channels, so each component follows its own spline at
// the same place.
int LwColourSplineLookup(float out[3], double x, int count, const float (*knots)[3]) {
    if (count <= 3 || !(x >= 0.0 && x <= 1.0)) return 0;
    int i;
    double f;
    SplineSegment(x, count, &i, &f);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(
            Hermite(knots[i][c], knots[i + 1][c], knots[i + 2][c], knots[i + 3][c], f));
    return 1;
}

// The direction is b - a, in that order. Returns 0 for a unit vector, or 2 with `out` zeroed when
// the points coincide, so callers must put in a vector of their own.
int LwUnitDifference(float out[3], const float a[3], const float b[3]) {
    const double d[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length == 0.0) {
        for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(d[i]);
        return 2;
    }
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(d[i] / length);
    return 0;
}

// Takes the unit direction of incident - index * view, the normal a surface would need to refract
// one into the other. `out` is written only when the result is 0.
int LwTransmissionHalfVector(float out[3], const float incident[3], const float view[3],
                             double index) {
    const double smaller = index < 1.0 / index ? index : 1.0 / index;
    // Past this angle no refraction can link the two directions. For index 1.5, or equally 1 /
    // 1.5, the limit on their cosine is about 0.667.
    if (smaller > Dot(view, incident)) return 1;
    const double d[3] = {incident[0] - index * view[0], incident[1] - index * view[1],
                         incident[2] - index * view[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Happens when both directions agree and the index is 1, as nothing is then bent and no normal
    // is preferred.
    if (length == 0.0) return 2;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(d[i] / length);
    return 0;
}

double LwCosinePower(const float normal[3], const float h[3], double exponent) {
    const double c = Dot(normal, h);
    // A negative base with a fractional exponent would make pow return NaN, so half vectors behind
    // the surface give 0.
    return c >= 0.0 ? std::pow(c, exponent) : 0.0;
}
