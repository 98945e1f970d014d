// The kernel's own surface shaders: colour "plain"; transparency "none",
// "plain" and "plain alpha"; reflectance "constant", "matte", "metal",
// "phong" and "plastic"; displacement "none"; and their registration.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/scene.h"

namespace {

// Shades a surface sample by writing colour, transparency and alpha into the shared
// gShadingSample. A Make instance copies a default block, the table and set routines expose its
// parameters, prepare derives cached values such as exponents, and evaluate uses them. Setting a
// parameter clears prepared, so derived members are stale until prepare runs again. The lit
// reflectances read the colour already in Co and overwrite it, so Co must be filled first.
// Register binds these routines to a shader name.
struct Plastic {  // also "phong", whose "exponent" sits where "roughness" does
    // Must stay the first member: SetFromTable clears it through a LiParameterBlockHeader pointer
    // to the start of the block.
    int32_t prepared;
    float ambient_factor, diffuse_factor, specular_factor, roughness;
    float specular_colour[3];
    float exponent;
    // 0 means no whole power is close enough and the real exponent has to serve.
    int32_t integer_exponent;
    // specular_factor times specular_colour, stored so that evaluation need not repeat the product
    // for each sample.
    float weighted_specular[3];
};

struct Metal {
    int32_t prepared;
    float ambient_factor, specular_factor, roughness;
    float exponent;
    int32_t integer_exponent;
};

struct Matte {
    int32_t prepared;
    float ambient_factor, diffuse_factor;
};

struct PlainColour {
    int32_t prepared;
    float colour[3];
};

struct PlainTransparency {
    int32_t prepared;
    float colour[3];
    // 1 - colour per channel; evaluation copies this, not colour, into To.
    float complement[3];
};

struct PlainAlpha {
    int32_t prepared;
    float alpha;
};

struct Empty {
    int32_t prepared;
};

// Initialisers follow member order. The derived members start at zero until prepare, which turns
// roughness 0.1 into exponent 10.
const Plastic kPlasticDefaults = {0, 1.0f, 0.75f, 0.5f, 0.1f, {1.0f, 1.0f, 1.0f}, 0.0f, 0, {}};
// The 10.0f lands in roughness, so phong starts from the same exponent as plastic does through 1 /
// 0.1.
const Plastic kPhongDefaults = {0, 1.0f, 0.75f, 0.5f, 10.0f, {1.0f, 1.0f, 1.0f}, 0.0f, 0, {}};
const Metal kMetalDefaults = {0, 1.0f, 1.0f, 0.25f, 0.0f, 0};
const Matte kMatteDefaults = {0, 1.0f, 1.0f};
const PlainColour kPlainColourDefaults = {0, {1.0f, 1.0f, 1.0f}};
const PlainTransparency kPlainTransparencyDefaults = {0, {1.0f, 1.0f, 1.0f}, {}};
const PlainAlpha kPlainAlphaDefaults = {0, 1.0f};
const Empty kEmptyDefaults = {0};

// ---- Parameter tables ----

struct Entry {
    const char* name;
    int type;
    size_t offset;
};

#define P(s, f) offsetof(s, f)
// An entry's position is the index SetFromTable takes, so reordering entries changes which
// parameter an index sets.
constexpr Entry kPlasticTable[] = {
    {"ambient factor", kLiParamReal, P(Plastic, ambient_factor)},
    {"diffuse factor", kLiParamReal, P(Plastic, diffuse_factor)},
    {"specular factor", kLiParamReal, P(Plastic, specular_factor)},
    {"roughness", kLiParamReal, P(Plastic, roughness)},
    {"specular colour", kLiParamColour, P(Plastic, specular_colour)},
};
constexpr Entry kPhongTable[] = {
    {"ambient factor", kLiParamReal, P(Plastic, ambient_factor)},
    {"diffuse factor", kLiParamReal, P(Plastic, diffuse_factor)},
    {"specular factor", kLiParamReal, P(Plastic, specular_factor)},
    {"exponent", kLiParamReal, P(Plastic, roughness)},
    {"specular colour", kLiParamColour, P(Plastic, specular_colour)},
};
constexpr Entry kMetalTable[] = {
    {"ambient factor", kLiParamReal, P(Metal, ambient_factor)},
    {"specular factor", kLiParamReal, P(Metal, specular_factor)},
    {"roughness", kLiParamReal, P(Metal, roughness)},
};
constexpr Entry kMatteTable[] = {
    {"ambient factor", kLiParamReal, P(Matte, ambient_factor)},
    {"diffuse factor", kLiParamReal, P(Matte, diffuse_factor)},
};
constexpr Entry kPlainColourTable[] = {{"colour", kLiParamColour, P(PlainColour, colour)}};
constexpr Entry kPlainTransparencyTable[] = {
    {"colour", kLiParamColour, P(PlainTransparency, colour)}};
constexpr Entry kPlainAlphaTable[] = {{"alpha", kLiParamReal, P(PlainAlpha, alpha)}};
#undef P

// Five slots fit the longest tables, plastic and phong; a longer table needs larger arrays.
struct TableArrays {
    const char* names[5];
    int types[5];
    void* values[5];
};

void FillTable(const Entry* table, int n, void* block, int* count, const char*** names,
               int** types, void*** values) {
    // One set of arrays serves all the shaders that use FillTable, so the returned lists hold only
    // until its next call.
    static TableArrays arrays;
    for (int i = 0; i < n; ++i) {
        arrays.names[i] = table[i].name;
        arrays.types[i] = table[i].type;
        // Points into the block itself, so the caller sees the live parameter, not a copy.
        arrays.values[i] = static_cast<char*>(block) + table[i].offset;
    }
    *count = n;
    *names = arrays.names;
    *types = arrays.types;
    *values = arrays.values;
}

int SetFromTable(const Entry* table, int n, void* block, int index, const void* value) {
    // Cleared before the index test, so even a rejected call, such as index -1, marks the derived
    // members out of date. block must not be null.
    static_cast<LiParameterBlockHeader*>(block)->prepared = 0;
    if (index < 0 || index >= n || !value) return 0;
    const int words = table[index].type == kLiParamColour ? 3 : 1;
    std::memcpy(static_cast<char*>(block) + table[index].offset, value, words * sizeof(float));
    return 1;
}

// The defaults are a template argument because a maker takes no arguments. A failed allocation
// returns null.
template <typename Block, const Block* Defaults>
void* Make() {
    auto* block = static_cast<Block*>(LwAllocateRenderMemory(sizeof(Block)));
    if (block) *block = *Defaults;
    return block;
}

void Free(void* block) {
    if (block) LwFreeRenderMemory(block);
}

// The count comes from sizeof on the array, so a new entry needs no second edit; table must be a
// real array, not a pointer.
#define SHADER_TABLE(Name, table)                                                                 \
    void Name##Table(void* block, int* count, const char*** names, int** types, void*** values) { \
        FillTable(table, int(sizeof table / sizeof table[0]), block, count, names, types, values); \
    }                                                                                             \
    int Name##Set(void* block, int index, const void* value) {                                    \
        return SetFromTable(table, int(sizeof table / sizeof table[0]), block, index, value);     \
    }
SHADER_TABLE(Plastic, kPlasticTable)
SHADER_TABLE(Phong, kPhongTable)
SHADER_TABLE(Metal, kMetalTable)
SHADER_TABLE(Matte, kMatteTable)
SHADER_TABLE(PlainColour, kPlainColourTable)
SHADER_TABLE(PlainTransparency, kPlainTransparencyTable)
SHADER_TABLE(PlainAlpha, kPlainAlphaTable)
#undef SHADER_TABLE

// Shaders without parameters: an empty table, and a set routine that does
// nothing at all.
void EmptyTable(void*, int* count, const char***, int**, void***) {
    *count = 0;
}
int EmptySet(void*, int, const void*) {
    return 0;
}

// ---- Prepare ----

float ExponentFromRoughness(float roughness) {
    // Near zero the quotient would grow without bound, so 1000 is used instead; 0.1 gives 10. NaN
    // fails the comparison and also gets 1000.
    return std::fabs(roughness) >= 0.001f ? 1.0f / roughness : 1000.0f;
}

// The integer power to use instead of the real one, or 0.
int IntegerExponent(float exponent) {
    // The bound also protects the cast below, since converting a float that int cannot hold is
    // undefined.
    if (!(std::fabs(exponent) < 1e9f)) return 0;  // a style's value, NaN too: no power of it
    const int k = static_cast<int>(exponent);  // |exponent| < 1e9
    // Small rounding errors are absorbed on both sides: 3.005 gives 3 and 3.995 gives 4, while 3.5
    // gives 0 and keeps the real exponent.
    const float f = exponent - static_cast<float>(k);
    if (f < 0.01f) return k;
    if (f > 0.99f) return k + 1;
    return 0;
}

// The rest of a plastic or phong block once its exponent is set.
void PrepareHighlight(Plastic* b) {
    b->integer_exponent = IntegerExponent(b->exponent);
    for (int i = 0; i < 3; ++i) b->weighted_specular[i] = b->specular_factor * b->specular_colour[i];
}

void PreparePlastic(void* block) {
    auto* b = static_cast<Plastic*>(block);
    b->exponent = ExponentFromRoughness(b->roughness);
    PrepareHighlight(b);
}

void PreparePhong(void* block) {
    auto* b = static_cast<Plastic*>(block);
    // NaN fails the comparison, so like anything up to 1 it becomes 1.
    b->exponent = b->roughness > 1.0f ? b->roughness : 1.0f;
    PrepareHighlight(b);
}

void PrepareMetal(void* block) {
    auto* b = static_cast<Metal*>(block);
    b->exponent = ExponentFromRoughness(b->roughness);
    b->integer_exponent = IntegerExponent(b->exponent);
}

void PreparePlainTransparency(void* block) {
    auto* b = static_cast<PlainTransparency*>(block);
    for (int i = 0; i < 3; ++i) b->complement[i] = 1.0f - b->colour[i];
}

// Goes with the "none" shaders, whose evaluate pointer is null.
void PrepareNothing(void*) {}

// ---- Evaluate ----

// Plastic and phong differ only in their highlight.
void EvaluateHighlighted(const Plastic* b, bool phong) {
    LiShadingSample& s = gShadingSample;
    float A[3], D[3], S[3];
    LwLightSample();
    LwAmbient(A);
    LwDiffuse(D);
    if (phong) {
        // The whole power travels in a global rather than as an argument, so it is set before each
        // call; otherwise the previous surface's value would remain.
        gLwSpecularExponent2 = b->integer_exponent;
        LwPhongSpecular(S, b->exponent);
    } else {
        gLwSpecularExponent1 = b->integer_exponent;
        LwSpecular(S, b->exponent);
    }
    // Co tints ambient and diffuse light but not the highlight. With plastic defaults, Co 0.5, A
    // 0.2, D 0.8 and S 0.4 give (0.2 + 0.6) * 0.5 + 0.5 * 0.4 = 0.6.
    for (int i = 0; i < 3; ++i)
        s.Co[i] = (b->ambient_factor * A[i] + b->diffuse_factor * D[i]) * s.Co[i] +
                  b->weighted_specular[i] * S[i];
}

void EvaluatePlastic(void* block) {
    EvaluateHighlighted(static_cast<const Plastic*>(block), false);
}

void EvaluatePhong(void* block) {
    EvaluateHighlighted(static_cast<const Plastic*>(block), true);
}

void EvaluateMetal(void* block) {
    const auto* b = static_cast<const Metal*>(block);
    LiShadingSample& s = gShadingSample;
    float A[3], S[3];
    LwLightSample();
    LwAmbient(A);
    gLwSpecularExponent1 = b->integer_exponent;
    LwSpecular(S, b->exponent);
    // Here the highlight is tinted by Co as well: Co 0.5, A 0.2 and S 0.4 give 0.3 with the
    // default factors.
    for (int i = 0; i < 3; ++i)
        s.Co[i] = (b->ambient_factor * A[i] + b->specular_factor * S[i]) * s.Co[i];
}

void EvaluateMatte(void* block) {
    const auto* b = static_cast<const Matte*>(block);
    LiShadingSample& s = gShadingSample;
    float A[3], D[3];
    LwLightSample();
    LwAmbient(A);
    LwDiffuse(D);
    for (int i = 0; i < 3; ++i) s.Co[i] = (b->ambient_factor * A[i] + b->diffuse_factor * D[i]) * s.Co[i];
}

void EvaluateConstant(void*) {
    // Co is left as it was, so the surface shows its colour unlit.
    LwLightSample();
}

void EvaluatePlainColour(void* block) {
    std::memcpy(gShadingSample.Co, static_cast<const PlainColour*>(block)->colour, 3 * sizeof(float));
}

void EvaluatePlainTransparency(void* block) {
    // complement is all zero in the defaults, so prepare must have run for the colour to take
    // effect.
    std::memcpy(gShadingSample.To, static_cast<const PlainTransparency*>(block)->complement,
                3 * sizeof(float));
}

void EvaluatePlainAlpha(void* block) {
    gShadingSample.alpha = static_cast<const PlainAlpha*>(block)->alpha;
}

// Register announces one requirement for any list it is given, so each list must hold exactly one
// name.
const char* const kNeedsCo[] = {"Co"};
const char* const kNeedsTo[] = {"To"};
const char* const kNeedsAlpha[] = {"alpha"};

// One function type covers the four registration calls, which lets a single helper serve every
// shader kind here.
typedef int (*Registrar)(LI_REGISTER_ARGS);

void Register(Registrar registrar, const char* name, const char* const* requirement,
              LiShaderEvaluate evaluate, LiShaderEvaluate prepare, LiShaderMake make,
              LiShaderTable table, LiShaderSet set) {
    registrar(name, -1, kLwVersionText, requirement ? 1 : 0, requirement, evaluate, evaluate,
              prepare, make, Free, table, set, nullptr, nullptr);
}

}  // namespace

// Names such as "plain" and "none" repeat across kinds because each kind has its own registrar.
// Phong and plastic share a struct but need separate defaults, tables and prepare routines, since
// the roughness slot holds different things.
void LiCreateStandardSurfaceShaders() {
    Register(LiRegisterColourShader, "plain", kNeedsCo, EvaluatePlainColour, nullptr,
             Make<PlainColour, &kPlainColourDefaults>, PlainColourTable, PlainColourSet);
    Register(LiRegisterTransparencyShader, "none", nullptr, nullptr, PrepareNothing,
             Make<Empty, &kEmptyDefaults>, EmptyTable, EmptySet);
    Register(LiRegisterTransparencyShader, "plain", kNeedsTo, EvaluatePlainTransparency,
             PreparePlainTransparency, Make<PlainTransparency, &kPlainTransparencyDefaults>,
             PlainTransparencyTable, PlainTransparencySet);
    Register(LiRegisterTransparencyShader, "plain alpha", kNeedsAlpha, EvaluatePlainAlpha, nullptr,
             Make<PlainAlpha, &kPlainAlphaDefaults>, PlainAlphaTable, PlainAlphaSet);
    Register(LiRegisterReflectanceShader, "constant", nullptr, EvaluateConstant, nullptr,
             Make<Empty, &kEmptyDefaults>, EmptyTable, EmptySet);
    Register(LiRegisterReflectanceShader, "matte", kNeedsCo, EvaluateMatte, nullptr,
             Make<Matte, &kMatteDefaults>, MatteTable, MatteSet);
    Register(LiRegisterReflectanceShader, "metal", kNeedsCo, EvaluateMetal, PrepareMetal,
             Make<Metal, &kMetalDefaults>, MetalTable, MetalSet);
    Register(LiRegisterReflectanceShader, "phong", kNeedsCo, EvaluatePhong, PreparePhong,
             Make<Plastic, &kPhongDefaults>, PhongTable, PhongSet);
    Register(LiRegisterReflectanceShader, "plastic", kNeedsCo, EvaluatePlastic, PreparePlastic,
             Make<Plastic, &kPlasticDefaults>, PlasticTable, PlasticSet);
    Register(LiRegisterDisplacementShader, "none", nullptr, nullptr, PrepareNothing,
             Make<Empty, &kEmptyDefaults>, EmptyTable, EmptySet);
}
