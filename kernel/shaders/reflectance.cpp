// Reflectance shaders: they turn the surface colour "Co" into the lit colour
// from the kernel's light sums, adding an environment, a chrome pattern or
// traced mirror and refraction rays where their model has them. Every one
// lets decal layers cover the surface and never reflects more than the
// surface does not transmit.
#include "kernel/shaders/reflectance.h"

#include <cmath>
#include <cstddef>

#include "kernel/geometry/bspline.h"
#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/render/raytrace.h"
#include "kernel/shaders/fresnel.h"
#include "kernel/shaders/unit.h"

namespace {

// Describes one block field to the unit tables by its byte offset, so a field can move within its
// struct without its table entry changing. The evaluators share one course: sample the lights,
// take the light sums, call BeginLayers and return if it covers the sample, compute the model's
// colour from the surface's Co, and hand it to Finish, which writes Co. The traced models start
// with OpenTraced and shoot their rays between those last two calls. The Prepare functions fill
// the derived fields that the evaluators read.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

// The lists go to registration with each shader. All hold To because Finish reads it; N and unitI
// serve MirrorDirection, and Pw, Ng and reverse serve OpenTraced and the ray functions.
constexpr const char* kLitNeeds[] = {"Co", "To"};
constexpr const char* kMirrorNeeds[] = {"Co", "To", "N", "unitI"};
constexpr const char* kTracedNeeds[] = {"Co", "To",    "Pw",      "Ng",
                                        "N",  "unitI", "reverse", "ray_trace"};

constexpr double kPi = 3.14159265358979323846;
// Both the default of the refraction parameters and the value that RefractionIndex puts in place
// of an index below 1.
constexpr float kDefaultIndex = 1.59144f;

// ---- The frame every reflectance shader shares ----

struct Layers {
    // When this is 0, BeginLayers leaves colour and weight unset, so they may be read only after
    // testing it.
    int32_t active;
    float colour[3];
    // The share of the surface that still shows through: 1 before any layer has covered it, near 0
    // when it is hidden.
    float weight;
};

// Decal layers with reflectance shaders of their own; true when they cover
// the sample, which then takes their colour as it is.
bool BeginLayers(Layers* layers) {
    // Every evaluator has called LwLightSample by now, directly or through TakeLitTerms or
    // OpenTraced, and the reuse flag set below depends on that.
    layers->active = gLayersActive != 0;
    if (!layers->active) return false;
    LwSet3(layers->colour, 0, 0, 0);
    layers->weight = 1.0f;
    // The surface has just sampled the lights for this point.
    const int reuse = gLwReuseLightSample;
    // The old value is put back afterwards rather than 0, so a caller that had already set the
    // flag keeps it.
    gLwReuseLightSample = 1;
    LwEvaluateReflectanceLayers(layers->colour, &layers->weight);
    gLwReuseLightSample = reuse;
    // On this path the caller returns at once and Finish does not run, so the limit by To is not
    // applied to the layers' colour.
    if (layers->weight < 0.0001f) {
        LwCopy3(gShadingSample.Co, layers->colour);
        return true;
    }
    return false;
}

// "Co" = the model's colour, limited to what the surface does not transmit,
// then mixed from the layers' colour by their show-through weight.
void Finish(const Layers* layers, const float colour[3]) {
    // The limit works per channel: with To = 0.7 a colour of 0.5 comes down to 0.3. The layers are
    // mixed in after it, so their own colour is not limited: a layer of 0.8 with weight 0.25 over
    // a limited 0.4 gives 0.7.
    LiShadingSample& s = gShadingSample;
    for (int i = 0; i < 3; i++) {
        float limit = 1.0f - s.To[i];
        s.Co[i] = colour[i] > limit ? limit : colour[i];
    }
    if (layers->active && layers->weight < 1.0f)
        for (int i = 0; i < 3; i++)
            s.Co[i] = layers->colour[i] + (s.Co[i] - layers->colour[i]) * layers->weight;
}

inline void Scale3(float v[3], float f) {
    for (int i = 0; i < 3; i++) v[i] *= f;
}
inline void Multiply3(float v[3], const float by[3]) {
    for (int i = 0; i < 3; i++) v[i] *= by[i];
}
// v += f w
inline void AddScaled3(float v[3], float f, const float w[3]) {
    for (int i = 0; i < 3; i++) v[i] += f * w[i];
}

inline void MirrorDirection(float r[3]) {
    // Uses the normal as it stands in the sample, so the traced models must have called OpenTraced
    // first.
    LwReflect(r, gShadingSample.unitI, gShadingSample.N);
}

// The exponent of "metal2" and "plastic2", and the integer power the
// specular sum may use for it instead.
void LitExponent(float roughness, float* exponent, int32_t* integer) {
    *exponent = std::fabs(roughness) < 0.001f ? 1000.0f : 1.0f / roughness;
    // NaN fails the comparison above and passes through the division, and converting it to an
    // integer would be undefined.
    if (!std::isfinite(*exponent)) {  // a roughness read as NaN
        *integer = 0;
        return;
    }
    // Roughness 0.25 gives exponent 4 and integer 4. Roughness 0.3 gives 3.33, which is too far
    // from a whole number, so the integer is 0 and the float exponent stands. The tolerance of
    // 0.01 on both sides catches reciprocals that rounding left just beside a whole number.
    int32_t n = static_cast<int32_t>(std::trunc(*exponent));  // |exponent| <= 1000
    float f = *exponent - static_cast<float>(n);
    if (f < 0.01f)
        *integer = n;
    else if (1.0f - f < 0.01f)
        *integer = n + 1;
    else
        *integer = 0;
}

// ---- constant2 ----
void ConstantEvaluate(void*) {
    // The model's own colour uses no light, but BeginLayers lets the layers reuse this sample, so
    // it has to be taken.
    LwLightSample();
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3];
    LwCopy3(c, gShadingSample.Co);
    Finish(&layers, c);
}

// ---- matte2 ----
struct MatteBlock {
    // Every block in this file opens with this member at 0; the evaluate and prepare functions
    // here leave it alone.
    int32_t prepared;
    float ambient;
    float diffuse;
};
// The values follow the order of the members, so a field added to the struct needs its default at
// the same place here.
constexpr MatteBlock kMatteDefaults = {0, 1.0f, 1.0f};
constexpr LwUnitParameter kMatteParams[] = {
    PARAM(MatteBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(MatteBlock, diffuse, kLiParamReal, "diffuse factor"),
};
LW_DEFINE_UNIT(Matte, MatteBlock, kMatteDefaults, kMatteParams)

void MatteEvaluate(void* p) {
    auto* b = static_cast<MatteBlock*>(p);
    float a[3], d[3];
    // The sums are taken before BeginLayers, because they belong to the surface and must not
    // depend on what the layers' shaders do to shared state.
    LwLightSample();
    LwAmbient(a);
    LwDiffuse(d);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3];
    for (int i = 0; i < 3; i++)
        c[i] = gShadingSample.Co[i] * (b->ambient * a[i] + b->diffuse * d[i]);
    Finish(&layers, c);
}

// ---- metal2 ----
struct MetalBlock {
    int32_t prepared;
    float ambient;
    float specular;
    float roughness;
    // This and integer_exponent are not parameters; MetalPrepare derives them from roughness and
    // has to run again when roughness changes.
    float exponent;
    int32_t integer_exponent;
};
constexpr MetalBlock kMetalDefaults = {0, 1.0f, 1.0f, 0.25f, 0.0f, 0};
constexpr LwUnitParameter kMetalParams[] = {
    PARAM(MetalBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(MetalBlock, specular, kLiParamReal, "specular factor"),
    PARAM(MetalBlock, roughness, kLiParamReal, "roughness"),
};
LW_DEFINE_UNIT(Metal, MetalBlock, kMetalDefaults, kMetalParams)

void MetalPrepare(void* p) {
    auto* b = static_cast<MetalBlock*>(p);
    LitExponent(b->roughness, &b->exponent, &b->integer_exponent);
}
void MetalEvaluate(void* p) {
    auto* b = static_cast<MetalBlock*>(p);
    float a[3], s[3];
    LwLightSample();
    LwAmbient(a);
    // The integer power travels beside the float exponent in a global, so it has to be set before
    // LwSpecular is called.
    gLwSpecularExponent1 = b->integer_exponent;
    LwSpecular(s, b->exponent);
    Layers layers;
    if (BeginLayers(&layers)) return;
    // The specular sum is inside the product with Co, which gives metal a highlight in its own
    // colour; plastic adds it outside.
    float c[3];
    for (int i = 0; i < 3; i++)
        c[i] = gShadingSample.Co[i] * (b->ambient * a[i] + b->specular * s[i]);
    Finish(&layers, c);
}

// ---- plastic2: the highlight takes the specular colour, not the surface's ----
struct PlasticBlock {
    int32_t prepared;
    float ambient;
    float diffuse;
    float specular;
    float roughness;
    float specular_colour[3];
    float exponent;
    int32_t integer_exponent;
    // The specular factor times the specular colour, worked out once in PlasticPrepare.
    float tint[3];
};
constexpr PlasticBlock kPlasticDefaults = {0,         1.0f, 0.75f, 0.5f,     0.1f,
                                           {1, 1, 1}, 0.0f, 0,     {0, 0, 0}};
constexpr LwUnitParameter kPlasticParams[] = {
    PARAM(PlasticBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(PlasticBlock, diffuse, kLiParamReal, "diffuse factor"),
    PARAM(PlasticBlock, specular, kLiParamReal, "specular factor"),
    PARAM(PlasticBlock, roughness, kLiParamReal, "roughness"),
    PARAM(PlasticBlock, specular_colour, kLiParamColour, "specular colour"),
};
LW_DEFINE_UNIT(Plastic, PlasticBlock, kPlasticDefaults, kPlasticParams)

void PlasticPrepare(void* p) {
    auto* b = static_cast<PlasticBlock*>(p);
    LitExponent(b->roughness, &b->exponent, &b->integer_exponent);
    for (int i = 0; i < 3; i++) b->tint[i] = b->specular * b->specular_colour[i];
}
void PlasticEvaluate(void* p) {
    auto* b = static_cast<PlasticBlock*>(p);
    float a[3], d[3], s[3];
    LwLightSample();
    LwAmbient(a);
    LwDiffuse(d);
    // As for metal, the global must hold this block's power before the sum is taken.
    gLwSpecularExponent1 = b->integer_exponent;
    LwSpecular(s, b->exponent);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3];
    for (int i = 0; i < 3; i++)
        c[i] = gShadingSample.Co[i] * (b->ambient * a[i] + b->diffuse * d[i]) + b->tint[i] * s[i];
    Finish(&layers, c);
}

// ---- environment and chrome 2D: a lit model plus a reflection looked up ----

// The sums of the factors that are set (not 0 or -0), and the lit colour.
struct LitTerms {
    // TakeLitTerms leaves the sum of a zero factor unset. LitColour tests the same factors before
    // reading, so both calls must be given the same values.
    float a[3], d[3], s[3];
};
void TakeLitTerms(LitTerms* t, float ambient, float diffuse, float specular, float exponent) {
    LwLightSample();
    // Negative factors count as set here, unlike in the traced models, which take only factors
    // above 0.
    if (ambient != 0.0f) LwAmbient(t->a);
    if (diffuse != 0.0f) LwDiffuse(t->d);
    if (specular != 0.0f) LwSpecular(t->s, exponent);
}
void LitColour(float c[3], const LitTerms* t, float ambient, float diffuse, float specular) {
    const float* surface = gShadingSample.Co;
    for (int i = 0; i < 3; i++) {
        float v = ambient != 0.0f ? ambient * t->a[i] : 0.0f;
        if (diffuse != 0.0f) v += diffuse * t->d[i];
        // Only the ambient and diffuse parts are tinted; the highlight is added after this
        // product.
        v *= surface[i];
        if (specular != 0.0f) v += specular * t->s[i];  // a white highlight
        c[i] = v;
    }
}

struct EnvironmentBlock {
    int32_t prepared;
    float ambient;
    float diffuse;
    float specular;
    float environment;
    float roughness;
    float angle_scale;
    // Derived from roughness in EnvironmentPrepare and not offered as a parameter.
    float exponent;
};
constexpr EnvironmentBlock kEnvironmentDefaults = {0, 1.0f, 0.5f, 0.5f, 0.3f, 0.1f, 1.0f, 0.0f};
constexpr LwUnitParameter kEnvironmentParams[] = {
    PARAM(EnvironmentBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(EnvironmentBlock, diffuse, kLiParamReal, "diffuse factor"),
    PARAM(EnvironmentBlock, specular, kLiParamReal, "specular factor"),
    PARAM(EnvironmentBlock, environment, kLiParamReal, "environment factor"),
    PARAM(EnvironmentBlock, roughness, kLiParamReal, "roughness"),
    PARAM(EnvironmentBlock, angle_scale, kLiParamReal, "angle scale"),
};
LW_DEFINE_UNIT(Environment, EnvironmentBlock, kEnvironmentDefaults, kEnvironmentParams)

void EnvironmentPrepare(void* p) {
    auto* b = static_cast<EnvironmentBlock*>(p);
    // A roughness of 0.1 gives exponent 10; one too small to invert takes 10000.
    b->exponent = LwSafeReciprocal(b->roughness, 1.0f, 10000.0f);
}
void EnvironmentEvaluate(void* p) {
    auto* b = static_cast<EnvironmentBlock*>(p);
    LitTerms t;
    TakeLitTerms(&t, b->ambient, b->diffuse, b->specular, b->exponent);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3];
    LitColour(c, &t, b->ambient, b->diffuse, b->specular);
    if (b->environment != 0.0f) {
        float r[3], e[3];
        MirrorDirection(r);
        // Facets whose vertex normals spread widely blur what they reflect.
        float spread = 0.0f;
        // An angle scale of 0 or less leaves the spread at 0 and skips measuring the polygon.
        if (b->angle_scale > 0.0f)
            spread = static_cast<float>(LwPolygonNormalDeviation() * b->angle_scale);
        LwEvaluateEnvironmentReflection(e, r, spread);
        // The reflection is added untinted on top of the lit colour; only Finish limits the total.
        AddScaled3(c, b->environment, e);
    }
    Finish(&layers, c);
}

// The chrome pattern: 200 x 200 colours shared by every "chrome 2D" block,
// drawn at random from the palette on a 10-pixel lattice and blended
// between; it tiles in both directions.
constexpr int kChromeSide = 200;
constexpr int kChromeCell = 10;
constexpr float kChromePalette[10][3] = {
    {0.25f, 0.25f, 0.25f}, {0.9f, 0.9f, 0.9f},    {0.4f, 0.4f, 0.5f}, {0.9f, 0.9f, 1.0f},
    {0.5f, 0.6f, 0.6f},    {0.5f, 0.5f, 0.6f},    {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
    {0.5f, 0.5f, 0.7f},    {0.15f, 0.15f, 0.26f},
};
// Null until the first ChromeTake, after the last ChromeRelease, and when memory was short, so
// readers must test it.
float (*gChromePattern)[kChromeSide][3] = nullptr;
// The number of ChromeTake calls not yet matched by ChromeRelease; the pattern lives as long as it
// is above 0.
int32_t gChromeUsers = 0;

void BuildChromePattern() {
    auto* pattern = static_cast<float(*)[kChromeSide][3]>(
        LwAllocateRenderMemory(static_cast<long>(sizeof(float) * kChromeSide * kChromeSide * 3)));
    if (!pattern) {
        LwReport(kLwMsgMemory, kLwError, "Cannot allocate chrome pattern memory");
        // The pointer stays null: chrome blocks then show only their lit colour, and the next
        // ChromeTake tries again.
        return;
    }
    // The first pass sets only the 20 x 20 lattice points. It must finish before the second pass,
    // which reads the neighbours to the right and below.
    for (int r = 0; r < kChromeSide; r += kChromeCell)
        for (int c = 0; c < kChromeSide; c += kChromeCell) {
            // Rounding gives the first and last palette entries half the chance of the others,
            // 1/18 against 1/9.
            int index = static_cast<int>(LwRandom() * 9.0f + 0.5f);  // LwRandom() < 1: 0 .. 9
            LwCopy3(pattern[r][c], kChromePalette[index]);
        }
    for (int r = 0; r < kChromeSide; r += kChromeCell)
        for (int c = 0; c < kChromeSide; c += kChromeCell) {
            // The lattice wraps: the cell at row 190 blends toward row 0, which is what makes the
            // pattern tile.
            const int r2 = (r + kChromeCell) % kChromeSide, c2 = (c + kChromeCell) % kChromeSide;
            const float* a = pattern[r][c];
            const float* b = pattern[r][c2];
            const float* d = pattern[r2][c];
            const float* e = pattern[r2][c2];
            float wr = 0.0f;
            for (int i = 0; i < kChromeCell; i++) {
                float wc = 0.0f;
                for (int j = 0; j < kChromeCell; j++) {
                    // The corner i = j = 0 is the lattice point itself and already holds its
                    // colour.
                    if (i || j)
                        for (int k = 0; k < 3; k++) {
                            // Bilinear blending: along the columns on the upper and lower edge
                            // first, then between the two. At i = j = 5 the pixel is the mean of
                            // the four corners.
                            float top = a[k] + wc * (b[k] - a[k]);
                            float bottom = d[k] + wc * (e[k] - d[k]);
                            pattern[r + i][c + j][k] = top + wr * (bottom - top);
                        }
                    wc += 0.1f;
                }
                wr += 0.1f;
            }
        }
    // Published only when complete, so a reader does not meet a half-filled pattern.
    gChromePattern = pattern;
}

void ChromeTake(void*) {
    // Counted even when the build fails, so that takes and releases stay in pairs.
    gChromeUsers++;
    if (!gChromePattern) BuildChromePattern();
}
void ChromeRelease(void*) {
    // A release without a matching take must not drive the count below 0, which would spoil the
    // next take.
    if (gChromeUsers <= 0) return;
    if (--gChromeUsers > 0) return;
    LwFreeRenderMemory(gChromePattern);
    // Clearing the pointer stops ChromeEvaluate from reading freed memory and makes the next take
    // build again.
    gChromePattern = nullptr;
}

// trunc(v) reduced into 0 .. 199.
int ChromeIndex(double v) {
    // A value that is not finite cannot be converted to an integer and reads index 0.
    if (!std::isfinite(v)) return 0;
    // fmod keeps the sign of its argument, so negative results need the side added: -3.7 becomes
    // -3 and then 197, while 205 becomes 5.
    double m = std::fmod(std::trunc(v), static_cast<double>(kChromeSide));
    return static_cast<int>(m < 0.0 ? m + kChromeSide : m);  // |m| < 200
}

struct ChromeBlock {
    int32_t prepared;
    float ambient;
    float diffuse;
    float specular;
    float chrome;
    float roughness;
    // The two scales are constants set by ChromePrepare, not parameters; with their defaults of 0
    // every lookup would hit one pixel.
    float column_scale;
    float row_scale;
    float exponent;
};
constexpr ChromeBlock kChromeDefaults = {0, 1.0f, 0.5f, 0.5f, 0.3f, 0.1f, 0.0f, 0.0f, 0.0f};
constexpr LwUnitParameter kChromeParams[] = {
    PARAM(ChromeBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(ChromeBlock, diffuse, kLiParamReal, "diffuse factor"),
    PARAM(ChromeBlock, specular, kLiParamReal, "specular factor"),
    PARAM(ChromeBlock, chrome, kLiParamReal, "chrome factor"),
    PARAM(ChromeBlock, roughness, kLiParamReal, "roughness"),
};
LW_DEFINE_UNIT(Chrome, ChromeBlock, kChromeDefaults, kChromeParams)

void ChromePrepare(void* p) {
    auto* b = static_cast<ChromeBlock*>(p);
    b->exponent = LwSafeReciprocal(b->roughness, 1.0f, 10000.0f);
    b->column_scale = static_cast<float>(200.0 / kPi);
    // acos runs over 0 .. pi, so this scale reaches only rows 0 to 100 of the 200.
    b->row_scale = static_cast<float>(100.0 / kPi);
}
void ChromeEvaluate(void* p) {
    auto* b = static_cast<ChromeBlock*>(p);
    LitTerms t;
    TakeLitTerms(&t, b->ambient, b->diffuse, b->specular, b->exponent);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3];
    LitColour(c, &t, b->ambient, b->diffuse, b->specular);
    // A missing pattern drops the reflection and keeps the lit colour.
    if (b->chrome != 0.0f && gChromePattern) {
        float r[3];
        MirrorDirection(r);
        // The azimuth runs over [pi/2, 5 pi/2], wrapping the columns twice.
        double a = std::atan2(static_cast<double>(r[1]), static_cast<double>(r[0])) +
                   (r[1] > 0.0f ? kPi / 2.0 : 3.0 * kPi / 2.0);
        // Rounding can push a unit vector's component just past 1, where acos gives NaN and
        // ChromeIndex would fall back to row 0 even for a direction straight down.
        double z = r[2] > 1.0f ? 1.0 : (r[2] < -1.0f ? -1.0 : static_cast<double>(r[2]));
        // Half a turn covers 200 columns, about 100 to 300 before reduction, so opposite azimuths
        // share a column: +y and -y both have a = pi and land at the seam near 200.
        int column = ChromeIndex(a * b->column_scale);
        int row = ChromeIndex(std::acos(z) * b->row_scale);
        AddScaled3(c, b->chrome, gChromePattern[row][column]);
    }
    Finish(&layers, c);
}

// ---- The ray-traced shaders ----

// Bends the normal so that mirror rays stay above the surface (glass and
// dielectric turn it outward again), then finds the lights.
void OpenTraced(bool outward) {
    LiShadingSample& s = gShadingSample;
    // This changes N in the shared sample, so the mirror and refraction directions taken later use
    // the bent normal. It comes before the lights are sampled so that the sums use it too.
    LwLimitShadingNormal(s.N, s.Ng, s.unitI);
    if (outward) LwRestoreOutwardNormals();
    LwLightSample();
}

// The surface colour, which is also what the background shows a ray that
// leaves this surface.
void KeepSurfaceColour(float c[3]) {
    // Called after BeginLayers and before the first ray, since a background hit by that ray may
    // read the global. The models go on with the copy c, because Finish writes over Co.
    LwCopy3(c, gShadingSample.Co);
    LwCopy3(gReflectingSurfaceColour, c);
}

// A reflection ray from the sample along r: the backgrounds see it as a
// secondary ray one level deeper.
void TraceReflection(float out[3], const float r[3], double weight) {
    LiShadingSample& s = gShadingSample;
    LwCopy3(gSecondaryRayDirection, r);
    // Tracing can shade other surfaces through the same sample, so the side flag is saved and put
    // back.
    int32_t reverse = s.reverse;
    // Raised only for the duration of the trace; the matching decrement must stay on every path
    // out of here.
    gReflectionDepth++;
    LwTraceRay(out, s.Pw, r, weight);
    gReflectionDepth--;
    s.reverse = reverse;
}

void TraceRefraction(float out[3], const float t[3], double weight) {
    LiShadingSample& s = gShadingSample;
    // Saves the side flag like TraceReflection but touches neither the secondary ray direction nor
    // the depth; the dielectric handles the depth itself.
    int32_t reverse = s.reverse;
    LwTraceRay(out, s.Pw, t, weight);
    s.reverse = reverse;
}

// A ray carries a single weight, so a coloured share is represented by its strongest channel.
inline float Largest(const float v[3]) {
    float m = v[0] > v[1] ? v[0] : v[1];
    return m > v[2] ? m : v[2];
}

// ---- mirror ----
struct MirrorBlock {
    int32_t prepared;
    float ambient;
    float diffuse;
    float specular;
    float mirror;
    float roughness;
    float exponent;
};
constexpr MirrorBlock kMirrorDefaults = {0, 0.1f, 0.1f, 0.8f, 0.8f, 0.0625f, 0.0f};
constexpr LwUnitParameter kMirrorParams[] = {
    PARAM(MirrorBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(MirrorBlock, diffuse, kLiParamReal, "diffuse factor"),
    PARAM(MirrorBlock, specular, kLiParamReal, "specular factor"),
    PARAM(MirrorBlock, mirror, kLiParamReal, "mirror factor"),
    PARAM(MirrorBlock, roughness, kLiParamReal, "roughness"),
};
LW_DEFINE_UNIT(Mirror, MirrorBlock, kMirrorDefaults, kMirrorParams)

void MirrorPrepare(void* p) {
    auto* b = static_cast<MirrorBlock*>(p);
    b->exponent = LwSafeReciprocal(b->roughness, 1.0f, 10000.0f);
}

// A lit colour of the factors above 0: (ambient + diffuse) x C + specular.
void TracedLitColour(float out[3], const float c[3], float ambient, const float a[3], float diffuse,
                     const float d[3], float specular, const float s[3]) {
    // The product with c comes before the highlight is added, so the highlight keeps the colour of
    // its own sum: plain for the mirror, coloured by the metal's indices for the conductor.
    for (int i = 0; i < 3; i++) {
        float v = ambient > 0.0f ? ambient * a[i] : 0.0f;
        if (diffuse > 0.0f) v += diffuse * d[i];
        v *= c[i];
        if (specular > 0.0f) v += specular * s[i];
        out[i] = v;
    }
}

void MirrorEvaluate(void* p) {
    auto* b = static_cast<MirrorBlock*>(p);
    // The sums start at 0 because each is taken only when its factor is above 0.
    float a[3] = {0, 0, 0}, d[3] = {0, 0, 0}, s[3] = {0, 0, 0};
    OpenTraced(false);
    if (b->ambient > 0.0f) LwAmbient(a);
    if (b->diffuse > 0.0f) LwDiffuse(d);
    if (b->specular > 0.0f) LwSpecular(s, b->exponent);
    Layers layers;
    // Fully covering layers return here, before any ray is traced.
    if (BeginLayers(&layers)) return;
    float c[3], co[3];
    KeepSurfaceColour(c);
    TracedLitColour(co, c, b->ambient, a, b->diffuse, d, b->specular, s);
    if (gReflectionRaysOn && b->mirror > 0.0f) {
        float r[3], x[3];
        MirrorDirection(r);
        TraceReflection(x, r, b->mirror);
        // The mirrored view is neither tinted by the surface nor taken out of the lit colour; only
        // Finish bounds the sum.
        AddScaled3(co, b->mirror, x);
    }
    Finish(&layers, co);
}

// ---- glass: a thin transparent surface ----
struct GlassBlock {
    int32_t prepared;
    float specular;
    float transmission;
    float mirror;
    float roughness;
    float refraction;
    float exponent;
    // The index in use, set by GlassPrepare from refraction, which keeps the value as entered.
    float index;
};
constexpr GlassBlock kGlassDefaults = {0, 0.5f, 0.9f, 0.1f, 0.1f, kDefaultIndex, 0.0f, 0.0f};
constexpr LwUnitParameter kGlassParams[] = {
    PARAM(GlassBlock, specular, kLiParamReal, "specular factor"),
    PARAM(GlassBlock, transmission, kLiParamReal, "transmission factor"),
    PARAM(GlassBlock, mirror, kLiParamReal, "mirror factor"),
    PARAM(GlassBlock, roughness, kLiParamReal, "roughness"),
    PARAM(GlassBlock, refraction, kLiParamReal, "refraction"),
};
LW_DEFINE_UNIT(Glass, GlassBlock, kGlassDefaults, kGlassParams)

// Indices below 1 (zero and negative ones too) stand for ordinary glass.
inline float RefractionIndex(float refraction) {
    // A NaN fails this comparison as well and takes the default.
    return refraction >= 1.0f ? refraction : kDefaultIndex;
}

void GlassPrepare(void* p) {
    auto* b = static_cast<GlassBlock*>(p);
    b->exponent = LwSafeReciprocal(b->roughness, 1.0f, 10000.0f);
    b->index = RefractionIndex(b->refraction);
}
void GlassEvaluate(void* p) {
    auto* b = static_cast<GlassBlock*>(p);
    LiShadingSample& sample = gShadingSample;
    // The share the glass does not pass on, 0.1 with the default transmission; it scales the
    // ambient and diffuse light.
    const float opacity = 1.0f - b->transmission;
    // Noted before OpenTraced turns the normals outward, after which the normal no longer tells
    // the two sides apart.
    const bool inside = sample.reverse != 0;
    float a[3] = {0, 0, 0}, d[3], s[3];
    OpenTraced(true);
    if (!inside && opacity > 0.0f) LwAmbient(a);
    // Taken whatever the factors are, because it also stands in for the refracted view when
    // refraction rays are off.
    LwDiffuse(d);
    LwTransmissiveSpecular(s, b->index, b->exponent);
    Scale3(s, b->specular);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3], co[3] = {0, 0, 0};
    KeepSurfaceColour(c);
    // Seen from inside, the surface neither lights nor tints.
    if (!inside) {
        if (opacity > 0.0f) {
            Scale3(a, opacity);
            Scale3(d, opacity);
            for (int i = 0; i < 3; i++) co[i] = a[i] + d[i];
        }
        Multiply3(co, c);
        // Seen from outside, the highlight is tinted along with the rest; the dielectric leaves
        // its highlight white.
        Multiply3(s, c);
    }
    for (int i = 0; i < 3; i++) co[i] += s[i];
    // From inside there is no mirror ray unless total internal reflection sets m again below.
    float m = inside ? 0.0f : b->mirror;
    if (b->transmission > 0.0f) {
        float t[3];
        if (LwRefract(t, sample.unitI, sample.N, b->index)) {
            float w[3], x[3];
            // The refracted view passes through the surface colour, so its share differs per
            // channel and the ray gets the largest.
            for (int i = 0; i < 3; i++) w[i] = b->transmission * c[i];
            if (gRefractionRaysOn)
                TraceRefraction(x, t, Largest(w));
            else
                LwCopy3(x, d);  // the light through the glass stands in for the view
            for (int i = 0; i < 3; i++) co[i] += w[i] * x[i];
        } else {
            // With no refracted ray the whole transmission share goes to the mirror ray instead,
            // from inside as well.
            m = b->transmission;  // total internal reflection
        }
    }
    if (gReflectionRaysOn && m > 0.0f) {
        float r[3], x[3];
        MirrorDirection(r);
        TraceReflection(x, r, m);
        AddScaled3(co, m, x);
    }
    Finish(&layers, co);
}

// ---- dielectric: a transparent solid whose shares follow the view ----
struct DielectricBlock {
    int32_t prepared;
    float ambient;
    float diffuse;
    float specular;
    float transmission;
    float mirror;
    float roughness;
    float refraction;
    float exponent;
    float index;
};
constexpr DielectricBlock kDielectricDefaults = {0,    0.0f, 0.0f,          0.9f, 0.9f,
                                                 0.9f, 0.1f, kDefaultIndex, 0.0f, 0.0f};
constexpr LwUnitParameter kDielectricParams[] = {
    PARAM(DielectricBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(DielectricBlock, diffuse, kLiParamReal, "diffuse factor"),
    PARAM(DielectricBlock, specular, kLiParamReal, "specular factor"),
    PARAM(DielectricBlock, transmission, kLiParamReal, "transmission factor"),
    PARAM(DielectricBlock, mirror, kLiParamReal, "mirror factor"),
    PARAM(DielectricBlock, roughness, kLiParamReal, "roughness"),
    PARAM(DielectricBlock, refraction, kLiParamReal, "refraction"),
};
LW_DEFINE_UNIT(Dielectric, DielectricBlock, kDielectricDefaults, kDielectricParams)

void DielectricPrepare(void* p) {
    auto* b = static_cast<DielectricBlock*>(p);
    b->exponent = LwSafeReciprocal(b->roughness, 1.0f, 10000.0f);
    b->index = RefractionIndex(b->refraction);
}
void DielectricEvaluate(void* p) {
    auto* b = static_cast<DielectricBlock*>(p);
    LiShadingSample& sample = gShadingSample;
    // Read before OpenTraced changes the normals, as in the glass.
    const bool inside = sample.reverse != 0;
    float a[3] = {0, 0, 0}, d[3], s[3];
    OpenTraced(true);
    if (!inside && b->ambient > 0.0f) LwAmbient(a);
    LwDiffuse(d);
    LwTransmissiveSpecular(s, b->index, b->exponent);
    // Scaled here but added only at the very end, so that neither the transmitted nor the mirrored
    // share reduces it.
    Scale3(s, b->specular);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3], co[3] = {0, 0, 0};
    KeepSurfaceColour(c);
    if (!inside) {
        if (b->ambient > 0.0f)
            for (int i = 0; i < 3; i++) co[i] = b->ambient * a[i];
        if (b->diffuse > 0.0f) {
            Scale3(d, b->diffuse);
            for (int i = 0; i < 3; i++) co[i] += d[i];
        }
        Multiply3(co, c);
    }
    float m;
    float t[3];
    // LwRefract gives false when no refracted ray exists; t is used only when it succeeds.
    if (LwRefract(t, sample.unitI, sample.N, b->index)) {
        // The transmitted share falls toward a third at grazing views.
        const float cosine = std::fabs(LwDot3(sample.unitI, sample.N));
        const float g = 1.0f - cosine;
        const float f = 1.0f - g * g * g;
        // With transmission 0.9 the share is 0.9 looking straight on, about 0.82 at a cosine of
        // 0.5 and 0.297 at grazing. The cube in f keeps it nearly constant until the view becomes
        // flat.
        const float tf = 0.33f * b->transmission + (b->transmission - 0.33f * b->transmission) * f;
        // The surface's own light keeps only the share that is not transmitted; this must come
        // before the refracted view is added.
        Scale3(co, 1.0f - tf);
        float x[3];
        if (gRefractionRaysOn) {
            int16_t depth = gReflectionDepth;
            // At depth 0 the backgrounds do not treat the refracted ray as a reflection, so what
            // lies behind the solid is seen as in a direct view. The old depth returns afterwards
            // for the mirror ray.
            gReflectionDepth = 0;
            TraceRefraction(x, t, tf);
            gReflectionDepth = depth;
        } else {
            LwCopy3(x, d);
        }
        for (int i = 0; i < 3; i++) co[i] += x[i] * c[i] * tf;
        if (inside) {
            m = 0.0f;
        } else {
            // With mirror and transmission 0.9 this is 0.09 straight on, under the cap of 0.1. At
            // grazing it is 0.9, which the next line cuts to 1 - 0.297 = 0.703, so the transmitted
            // and mirrored shares together do not exceed 1.
            m = b->mirror * (g + (1.0f - b->transmission) * cosine);
            if (m > 1.0f - tf) m = 1.0f - tf;
        }
    } else {
        // Applies inside too, where the refracting case gives no mirror at all.
        m = b->mirror;  // total internal reflection
    }
    if (gReflectionRaysOn && m > 0.0f) {
        float r[3], x[3];
        // Makes room for the reflection: everything gathered so far, the refracted view included,
        // drops to 1 - m.
        Scale3(co, 1.0f - m);
        MirrorDirection(r);
        TraceReflection(x, r, m);
        AddScaled3(co, m, x);
    }
    for (int i = 0; i < 3; i++) co[i] += s[i];  // a white highlight, also inside
    Finish(&layers, co);
}

// ---- conductor: a metal coloured by its complex refraction index ----
struct ConductorBlock {
    int32_t prepared;
    float ambient;
    float diffuse;
    float specular;
    float mirror;
    float roughness;
    // One value each for red, green and blue, offered as three separate real parameters rather
    // than as a colour.
    float refraction[3];
    float absorption[3];
    float exponent;
    // Working copies of refraction and absorption, filled by ConductorPrepare; the evaluator reads
    // only these.
    float n[3];
    float k[3];
};
constexpr ConductorBlock kConductorDefaults = {0,
                                               0.1f,
                                               0.1f,
                                               0.8f,
                                               0.8f,
                                               0.1f,
                                               {0.13764f, 0.128079f, 0.156556f},
                                               {3.75633f, 4.37743f, 2.3437f},
                                               0.0f,
                                               {0, 0, 0},
                                               {0, 0, 0}};
constexpr LwUnitParameter kConductorParams[] = {
    PARAM(ConductorBlock, ambient, kLiParamReal, "ambient factor"),
    PARAM(ConductorBlock, diffuse, kLiParamReal, "diffuse factor"),
    PARAM(ConductorBlock, specular, kLiParamReal, "specular factor"),
    PARAM(ConductorBlock, mirror, kLiParamReal, "mirror factor"),
    PARAM(ConductorBlock, roughness, kLiParamReal, "roughness"),
    PARAM(ConductorBlock, refraction[0], kLiParamReal, "refraction red"),
    PARAM(ConductorBlock, refraction[1], kLiParamReal, "refraction green"),
    PARAM(ConductorBlock, refraction[2], kLiParamReal, "refraction blue"),
    PARAM(ConductorBlock, absorption[0], kLiParamReal, "absorption red"),
    PARAM(ConductorBlock, absorption[1], kLiParamReal, "absorption green"),
    PARAM(ConductorBlock, absorption[2], kLiParamReal, "absorption blue"),
};
LW_DEFINE_UNIT(Conductor, ConductorBlock, kConductorDefaults, kConductorParams)

void ConductorPrepare(void* p) {
    auto* b = static_cast<ConductorBlock*>(p);
    b->exponent = LwSafeReciprocal(b->roughness, 1.0f, 10000.0f);
    LwCopy3(b->n, b->refraction);
    LwCopy3(b->k, b->absorption);
}
void ConductorEvaluate(void* p) {
    auto* b = static_cast<ConductorBlock*>(p);
    float a[3] = {0, 0, 0}, d[3] = {0, 0, 0}, s[3] = {0, 0, 0};
    OpenTraced(false);
    if (b->ambient > 0.0f) LwAmbient(a);
    if (b->diffuse > 0.0f) LwDiffuse(d);
    // This sum takes both indices, so the highlight already has the metal's tint.
    if (b->specular > 0.0f) LwConductorSpecular(s, b->n, b->k, b->exponent);
    Layers layers;
    if (BeginLayers(&layers)) return;
    float c[3], co[3];
    KeepSurfaceColour(c);
    TracedLitColour(co, c, b->ambient, a, b->diffuse, d, b->specular, s);
    if (gReflectionRaysOn && b->mirror > 0.0f) {
        float f[3], r[3], w[3], x[3];
        // Supplies the per-channel reflectance f and also the ray direction r, so MirrorDirection
        // is not called here.
        LwSampleConductorFresnel(f, r, b->n, b->k);
        for (int i = 0; i < 3; i++) w[i] = b->mirror * f[i];
        // One ray serves all three channels; the colour comes from applying w to its result.
        TraceReflection(x, r, Largest(w));
        for (int i = 0; i < 3; i++) co[i] += w[i] * x[i];
    }
    Finish(&layers, co);
}

#undef PARAM

}  // namespace

// Appends the trailing 0 that every reflectance shader shares. The functions below have no return
// statement, so LW_REGISTER_UNIT must supply it. The arguments are the needs, the unit, then
// evaluate, prepare, take and release, with null for a step a shader does not have.
#define REFLECTANCE_UNIT(...) LW_REGISTER_UNIT(LiRegisterReflectanceShader, __VA_ARGS__, 0)

int LwRegisterReflectanceConstant(const char* name) {
    // This model has no parameters, which is why it registers the empty unit and its evaluator
    // ignores the block pointer.
    REFLECTANCE_UNIT(kLitNeeds, LwEmptyUnit, ConstantEvaluate, nullptr, nullptr, nullptr);
}
int LwRegisterReflectanceMatte(const char* name) {
    REFLECTANCE_UNIT(kLitNeeds, Matte, MatteEvaluate, nullptr, nullptr, nullptr);
}
int LwRegisterReflectanceMetal(const char* name) {
    REFLECTANCE_UNIT(kLitNeeds, Metal, MetalEvaluate, MetalPrepare, nullptr, nullptr);
}
int LwRegisterReflectancePlastic(const char* name) {
    REFLECTANCE_UNIT(kLitNeeds, Plastic, PlasticEvaluate, PlasticPrepare, nullptr, nullptr);
}
int LwRegisterReflectanceChrome(const char* name) {
    // The only shader with take and release steps, because its blocks share the counted pattern.
    REFLECTANCE_UNIT(kMirrorNeeds, Chrome, ChromeEvaluate, ChromePrepare, ChromeTake,
                     ChromeRelease);
}
int LwRegisterReflectanceConductor(const char* name) {
    REFLECTANCE_UNIT(kTracedNeeds, Conductor, ConductorEvaluate, ConductorPrepare, nullptr,
                     nullptr);
}
int LwRegisterReflectanceDielectric(const char* name) {
    REFLECTANCE_UNIT(kTracedNeeds, Dielectric, DielectricEvaluate, DielectricPrepare, nullptr,
                     nullptr);
}
int LwRegisterReflectanceGlass(const char* name) {
    REFLECTANCE_UNIT(kTracedNeeds, Glass, GlassEvaluate, GlassPrepare, nullptr, nullptr);
}
int LwRegisterReflectanceMirror(const char* name) {
    REFLECTANCE_UNIT(kTracedNeeds, Mirror, MirrorEvaluate, MirrorPrepare, nullptr, nullptr);
}
int LwRegisterReflectanceEnvironment(const char* name) {
    // Its reflection is looked up and not traced, so the shorter list without the ray fields is
    // enough.
    REFLECTANCE_UNIT(kMirrorNeeds, Environment, EnvironmentEvaluate, EnvironmentPrepare, nullptr,
                     nullptr);
}
