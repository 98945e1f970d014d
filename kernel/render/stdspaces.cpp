// The kernel's standard texture spaces ("z plane", "y plane", "x plane",
// "spherical", "cylindrical", "arbitrary plane"), backgrounds ("plain",
// "none") and foreground ("none").
#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {

// Maps a sample point P to texture coordinates s and t, with directions dPds and dPdt and sizes ds
// and dt, and supplies background colours. A block is copied from defaults and changed through
// SetValue, which clears prepared; prepare then derives scales and, for the spherical, cylindrical
// and arbitrary spaces, a frame of unit vectors. Evaluation reads those derived members, so
// prepare must run after a change and before evaluation. Results go into the shared
// gShadingSample.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

// ---- small vector helpers ----
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float a[3]) { return std::sqrt(Dot(a, a)); }
// Works in temporaries, so out may be the same array as a or b.
void Cross(const float a[3], const float b[3], float out[3]) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
void Set(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
void Copy(float out[3], const float in[3]) { std::memcpy(out, in, 3 * sizeof(float)); }
void Normalize(float v[3]) {
    float l = Length(v);
    // A zero vector is left as it is rather than divided by zero.
    if (l > 0.0f)
        for (int i = 0; i < 3; i++) v[i] /= l;
}
// A direction across the unit vector V, used when a direction degenerates.
void Fallback(const float v[3], float out[3]) {
    // Both results are perpendicular to v. The first would vanish for a v along z, so (0, 0, 1)
    // takes the second branch and gives (-1, 0, 0).
    if (std::fabs(v[0]) >= 0.001f || std::fabs(v[1]) >= 0.001f)
        Set(out, -v[1], v[0], 0.0f);
    else
        Set(out, -v[2], 0.0f, v[0]);
}
// Rounding can push a cosine just past 1 or -1, where acos returns NaN; such values get the end
// angle instead.
float ClampedAcos(float k) {
    if (k >= 1.0f) return 0.0f;
    if (k <= -1.0f) return kPi;
    return std::acos(k);
}

// ---- generic block routines from a per-shader description ----
struct Param {
    const char* name;
    int type;
    size_t offset;
};

// A byte copy, so defaults must be plain data. Returns null when the allocation fails.
void* CopyBlock(const void* defaults, size_t size) {
    void* block = LwAllocateRenderMemory(static_cast<long>(size));
    if (block) std::memcpy(block, defaults, size);
    return block;
}

void StoreValue(void* block, const Param& p, const void* value) {
    static_cast<LiParameterBlockHeader*>(block)->prepared = 0;
    // The listed types take four bytes; the others in these tables, points and colours, are three
    // floats.
    size_t n = (p.type == kLiParamReal || p.type == kLiParamInteger || p.type == kLiParamSwitch)
                   ? 4
                   : 12;
    std::memcpy(static_cast<char*>(block) + p.offset, value, n);
}

template <typename Block, const Param* kParams, int kCount>
struct Generic {
    // Static per instance: a sphere table leaves a cylinder table intact, but a second call for
    // the same instance, which the three planes share, replaces the addresses in values.
    static const char* names[kCount];
    static int types[kCount];
    static void* values[kCount];
    static void Free(void* block) { LwFreeRenderMemory(block); }
    static void Table(void* block, int* count, const char*** out_names, int** out_types,
                      void*** out_values) {
        for (int i = 0; i < kCount; i++) {
            names[i] = kParams[i].name;
            types[i] = kParams[i].type;
            values[i] = static_cast<char*>(block) + kParams[i].offset;
        }
        *count = kCount;
        *out_names = names;
        *out_types = types;
        *out_values = values;
    }
    static int SetValue(void* block, int index, const void* value) {
        // Null is refused before anything is touched, so prepared keeps its state. A bad index
        // also returns 0 but clears prepared first.
        if (!block || !value) return 0;
        if (index < 0 || index >= kCount) {
            static_cast<LiParameterBlockHeader*>(block)->prepared = 0;
            return 0;
        }
        StoreValue(block, kParams[index], value);
        return 1;
    }
};
// Static members declared in a class template need these definitions outside it to get storage.
template <typename Block, const Param* kParams, int kCount>
const char* Generic<Block, kParams, kCount>::names[kCount];
template <typename Block, const Param* kParams, int kCount>
int Generic<Block, kParams, kCount>::types[kCount];
template <typename Block, const Param* kParams, int kCount>
void* Generic<Block, kParams, kCount>::values[kCount];

void EmptyTable(void*, int* count, const char*** names, int** types, void*** values) {
    *count = 0;
    *names = nullptr;
    *types = nullptr;
    *values = nullptr;
}
int IgnoreValue(void*, int, const void*) { return 0; }

// ---- planes ----
struct PlaneBlock {
    int32_t prepared;
    float scale;
    float inverse;
    // The scale in use, which is 1 when the parameter is 0.
    float effective;
};
constexpr PlaneBlock kPlaneDefaults = {0, 1.0f, 1.0f, 1.0f};
constexpr Param kPlaneParams[] = {{"scale", kLiParamReal, offsetof(PlaneBlock, scale)}};
using PlaneGeneric = Generic<PlaneBlock, kPlaneParams, 1>;

void* PlaneMake() { return CopyBlock(&kPlaneDefaults, sizeof kPlaneDefaults); }
void PlanePrepare(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    // Zero has no reciprocal, so it is treated as 1; the scale parameter itself is not altered.
    if (b->scale != 0.0f) {
        b->effective = b->scale;
        b->inverse = 1.0f / b->scale;
    } else {
        b->effective = b->inverse = 1.0f;
    }
}
// Scale 2 and P = (4, 6, z) give s = 2, t = -3 and ds = dt = 2. t grows towards -y, hence dPdt; z
// plays no part.
void ZPlane(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    LiShadingSample& s = gShadingSample;
    s.s = b->inverse * s.P[0];
    s.t = -(b->inverse * s.P[1]);
    Set(s.dPds, 1, 0, 0);
    Set(s.dPdt, 0, -1, 0);
    s.ds = s.dt = b->effective;
}
// Both coordinates run against their axes: scale 2 and P = (4, y, 6) give s = -2 and t = -3.
void YPlane(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    LiShadingSample& s = gShadingSample;
    s.s = -(b->inverse * s.P[0]);
    s.t = -(b->inverse * s.P[2]);
    Set(s.dPds, -1, 0, 0);
    Set(s.dPdt, 0, 0, -1);
    s.ds = s.dt = b->effective;
}
// Scale 2 and P = (x, 4, 6) give s = 2 and t = -3; x plays no part.
void XPlane(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    LiShadingSample& s = gShadingSample;
    s.s = b->inverse * s.P[1];
    s.t = -(b->inverse * s.P[2]);
    Set(s.dPds, 0, 1, 0);
    Set(s.dPdt, 0, 0, -1);
    s.ds = s.dt = b->effective;
}

// ---- spherical ----
struct SphereBlock {
    int32_t prepared;
    // Despite its name this scales the angle around the axis, and so s; longitude_scale acts on
    // the angle from pole to pole, and so t.
    float latitude_scale;
    float longitude_scale;
    float centre[3];
    float origin[3];
    float axis[3];
    // Radians covered by one unit of s (around) and of t (pole), with their reciprocals.
    float around, around_inverse, pole, pole_inverse;
    float C[3], R[3], B[3];
};
constexpr SphereBlock kSphereDefaults = {0, 1.0f, 1.0f, {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                         0, 0, 0, 0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
constexpr Param kSphereParams[] = {
    {"latitude scale", kLiParamReal, offsetof(SphereBlock, latitude_scale)},
    {"longitude scale", kLiParamReal, offsetof(SphereBlock, longitude_scale)},
    {"centre point", kLiParamPoint, offsetof(SphereBlock, centre)},
    {"origin", kLiParamPoint, offsetof(SphereBlock, origin)},
    {"axis direction", kLiParamPoint, offsetof(SphereBlock, axis)},
};
using SphereGeneric = Generic<SphereBlock, kSphereParams, 5>;

void* SphereMake() { return CopyBlock(&kSphereDefaults, sizeof kSphereDefaults); }
void SpherePrepare(void* p) {
    auto* b = static_cast<SphereBlock*>(p);
    // Scale 1 makes a full turn one unit of s; scale 2 makes around 4 pi, so a turn spans half a
    // unit. Zero counts as 1.
    b->around = b->latitude_scale != 0.0f ? kTwoPi * b->latitude_scale : kTwoPi;
    b->pole = b->longitude_scale != 0.0f ? kPi * b->longitude_scale : kPi;
    b->around_inverse = 1.0f / b->around;
    b->pole_inverse = 1.0f / b->pole;
    float A[3];
    Copy(A, b->axis);
    if (Length(A) < 0.001f)
        Set(A, 0, 0, 1);
    else
        Normalize(A);
    for (int i = 0; i < 3; i++) b->R[i] = b->origin[i] - b->centre[i];
    // An origin at the centre gives no direction, so one across the axis is chosen.
    if (Length(b->R) < 0.001f) Fallback(A, b->R);
    Normalize(b->R);
    Cross(A, b->R, b->B);
    // An origin on the axis makes R parallel to A and the product vanish, so B also needs a
    // substitute.
    if (Length(b->B) < 0.001f) Fallback(A, b->B);
    Normalize(b->B);
    // R keeps its direction and the pole gives way: unless B came from the fallback, C is the axis
    // with its part along R removed. It equals A when R is already perpendicular to it.
    Cross(b->R, b->B, b->C);
    Normalize(b->C);
}
void Spherical(void* p) {
    auto* b = static_cast<SphereBlock*>(p);
    LiShadingSample& s = gShadingSample;
    float D[3], E[3];
    for (int i = 0; i < 3; i++) D[i] = s.P[i] - b->centre[i];
    float f = Dot(D, b->C);
    // E is D flattened onto the plane across C, so its length h is the distance from the pole
    // axis.
    for (int i = 0; i < 3; i++) E[i] = D[i] - f * b->C[i];
    float h = Length(E);
    if (h > 0.001f) {
        float k = Dot(E, b->R) / h;
        float m = ClampedAcos(k);
        // acos covers half a turn, so the side of B picks the other half. With defaults, P = (0,
        // -2, 0) has m = pi/2 on the side away from B, giving s = (3 pi/2) / (2 pi) = 0.75.
        // Exactly along R the test fails and s is 1, not 0.
        s.s = (Dot(D, b->B) > 0.0f ? m : kTwoPi - m) / b->around;
        float r = Length(D);
        // Measured from the -C end, so the equator gives pi/2 and, at scale 1, t = -0.5. r is not
        // zero here because it is at least h.
        float polar = ClampedAcos(-f / r);
        s.t = -polar / b->pole;
        Cross(b->C, D, s.dPds);
        Normalize(s.dPds);
        // Perpendicular to both D and dPds, pointing towards -C, the way t grows.
        Cross(s.dPds, D, s.dPdt);
        Normalize(s.dPdt);
        // Arc lengths: one unit of s is around radians on a circle of radius h, one of t is pole
        // radians at radius r. P = (0, -2, 0) gives 4 pi and 2 pi with defaults.
        s.ds = h * b->around;
        s.dt = b->pole * r;
    } else {
        // The angle is undefined on the axis, so fixed coordinates and frame directions are used.
        s.s = s.t = 0.0f;
        Copy(s.dPds, b->B);
        Copy(s.dPdt, b->C);
        s.ds = s.dt = 1.0f;
    }
}

// ---- cylindrical ----
struct CylinderBlock {
    int32_t prepared;
    float around_scale;
    float along_scale;
    float centre[3];
    float axis[3];
    float origin[3];
    float around, around_inverse, along, along_inverse;
    // F is the point on the axis level with the origin; R points from it to the origin and B lies
    // a quarter turn further round A.
    float F[3], A[3], R[3], B[3];
};
constexpr CylinderBlock kCylinderDefaults = {0, 1.0f, 1.0f, {0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                             0, 0, 0, 0, {0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                             {0, 1, 0}};
constexpr Param kCylinderParams[] = {
    {"scale around axis", kLiParamReal, offsetof(CylinderBlock, around_scale)},
    {"scale along axis", kLiParamReal, offsetof(CylinderBlock, along_scale)},
    {"centre point", kLiParamPoint, offsetof(CylinderBlock, centre)},
    {"axis direction", kLiParamPoint, offsetof(CylinderBlock, axis)},
    {"origin", kLiParamPoint, offsetof(CylinderBlock, origin)},
};
using CylinderGeneric = Generic<CylinderBlock, kCylinderParams, 5>;

void* CylinderMake() { return CopyBlock(&kCylinderDefaults, sizeof kCylinderDefaults); }
void CylinderPrepare(void* p) {
    auto* b = static_cast<CylinderBlock*>(p);
    // Any scale smaller than 0.001 in size counts as 1 here, while along_scale is replaced only at
    // exactly 0.
    b->around = std::fabs(b->around_scale) >= 0.001f ? kTwoPi * b->around_scale : kTwoPi;
    b->around_inverse = 1.0f / b->around;
    b->along = b->along_scale != 0.0f ? b->along_scale : 1.0f;
    b->along_inverse = 1.0f / b->along;
    Copy(b->A, b->axis);
    if (Length(b->A) < 0.001f)
        Set(b->A, 0, 0, 1);
    else
        Normalize(b->A);
    float oc[3];
    for (int i = 0; i < 3; i++) oc[i] = b->origin[i] - b->centre[i];
    // Projects the origin onto the axis. Centre (0, 0, 0), axis z and origin (1, 0, 5) give g = 5,
    // F = (0, 0, 5) and R = (1, 0, 0), so t is 0 at height 5. Unlike in the sphere, the axis stays
    // as given.
    float g = Dot(b->A, oc);
    for (int i = 0; i < 3; i++) b->F[i] = b->centre[i] + g * b->A[i];
    for (int i = 0; i < 3; i++) b->R[i] = b->origin[i] - b->F[i];
    if (Length(b->R) < 0.001f) Fallback(b->A, b->R);
    Normalize(b->R);
    // A and R are perpendicular unit vectors, so B cannot vanish and needs no fallback.
    Cross(b->A, b->R, b->B);
    Normalize(b->B);
}
void Cylindrical(void* p) {
    auto* b = static_cast<CylinderBlock*>(p);
    LiShadingSample& s = gShadingSample;
    float D[3], E[3];
    for (int i = 0; i < 3; i++) D[i] = s.P[i] - b->F[i];
    float g = Dot(D, b->A);
    for (int i = 0; i < 3; i++) E[i] = D[i] - g * b->A[i];
    float h = Length(E);
    if (h > 0.001f) {
        float m = ClampedAcos(Dot(E, b->R) / h);
        // With defaults, P = (0, 3, 2) has m = pi/2 on B's side, so s = 0.25 and, further down, t
        // = -2.
        s.s = (Dot(D, b->B) > 0.0f ? m : kTwoPi - m) / b->around;
        Cross(b->A, E, s.dPds);
        Normalize(s.dPds);
        s.ds = h * b->around;
    } else {
        s.s = 0.0f;
        Copy(s.dPds, b->B);
    }
    // Height above F, negated, so t grows against the axis and dPdt is -A. It is well defined on
    // the axis too, so it stays outside the branch.
    s.t = -(g / b->along);
    Set(s.dPdt, -b->A[0], -b->A[1], -b->A[2]);
    s.dt = b->along;
}

// ---- arbitrary plane ----
struct ArbitraryBlock {
    int32_t prepared;
    float scale;
    float aspect_ratio;
    float origin[3];
    float normal[3];
    float up[3];
    float X[3], Y[3];
    float inverse_s, inverse_t, ds, dt;
};
constexpr ArbitraryBlock kArbitraryDefaults = {0, 1.0f, 1.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0},
                                               {1, 0, 0}, {0, -1, 0}, 1, 1, 1, 1};
constexpr Param kArbitraryParams[] = {
    {"scale", kLiParamReal, offsetof(ArbitraryBlock, scale)},
    {"aspect ratio", kLiParamReal, offsetof(ArbitraryBlock, aspect_ratio)},
    {"origin", kLiParamPoint, offsetof(ArbitraryBlock, origin)},
    {"normal vector", kLiParamPoint, offsetof(ArbitraryBlock, normal)},
    {"up vector", kLiParamPoint, offsetof(ArbitraryBlock, up)},
};
using ArbitraryGeneric = Generic<ArbitraryBlock, kArbitraryParams, 5>;

void* ArbitraryMake() { return CopyBlock(&kArbitraryDefaults, sizeof kArbitraryDefaults); }
void ArbitraryPrepare(void* p) {
    auto* b = static_cast<ArbitraryBlock*>(p);
    // An aspect ratio near zero counts as 1. Scale 2 with aspect 0.5 gives inverse_s 0.5,
    // inverse_t 1, ds 2 and dt 1.
    float aspect = std::fabs(b->aspect_ratio) < 0.001f ? 1.0f : b->aspect_ratio;
    if (b->scale != 0.0f) {
        b->inverse_s = 1.0f / b->scale;
        b->inverse_t = 1.0f / (b->scale * aspect);
        b->ds = b->scale;
        b->dt = aspect * b->scale;
    } else {
        b->inverse_s = b->inverse_t = b->ds = b->dt = 1.0f;
    }
    float N[3];
    Copy(N, b->normal);
    // N is not normalised, because X and Y are brought to unit length after their cross products.
    if (Length(N) < 0.001f) Set(N, 0, 0, 1);
    // Up (0, 1, 0) and normal (0, 0, 1) give X = (1, 0, 0) and then Y = (0, -1, 0), the same
    // directions as the z plane.
    Cross(b->up, N, b->X);
    // An up vector that is zero or parallel to the normal gives no X, so a direction within the
    // plane is chosen.
    if (Length(b->X) < 0.001f) Fallback(N, b->X);
    Normalize(b->X);
    Cross(b->X, N, b->Y);
    Normalize(b->Y);
}
void Arbitrary(void* p) {
    auto* b = static_cast<ArbitraryBlock*>(p);
    LiShadingSample& s = gShadingSample;
    float D[3];
    for (int i = 0; i < 3; i++) D[i] = s.P[i] - b->origin[i];
    // X and Y lie in the plane, so any offset along the normal drops out.
    s.s = Dot(b->X, D) * b->inverse_s;
    s.t = Dot(b->Y, D) * b->inverse_t;
    Copy(s.dPds, b->X);
    Copy(s.dPdt, b->Y);
    s.ds = b->ds;
    s.dt = b->dt;
}

// ---- backgrounds and foreground ----
struct PlainBlock {
    int32_t prepared;
    float colour[3];
};
constexpr PlainBlock kPlainDefaults = {0, {0, 0, 0}};
constexpr Param kPlainParams[] = {{"colour", kLiParamColour, offsetof(PlainBlock, colour)}};
using PlainGeneric = Generic<PlainBlock, kPlainParams, 1>;

void* PlainMake() { return CopyBlock(&kPlainDefaults, sizeof kPlainDefaults); }
void PlainBackground(void* p) { Copy(gShadingSample.Cb, static_cast<PlainBlock*>(p)->colour); }

constexpr LiParameterBlockHeader kEmptyDefaults = {0};
void* EmptyMake() { return CopyBlock(&kEmptyDefaults, sizeof kEmptyDefaults); }
void EmptyFree(void* block) { LwFreeRenderMemory(block); }
// The "none" background has no evaluate routine, so black is written at the prepare stage.
void NoneBackgroundPrepare(void*) { Set(gShadingSample.Cb, 0, 0, 0); }

// RegisterSpace passes the length as a literal 7, which must change with this list.
const char* const kSpaceRequirements[] = {"P", "s", "t", "dPds", "dPdt", "ds", "dt"};
const char* const kBackgroundRequirements[] = {"Cb"};

// G must be the Generic instance for the same block type that evaluate, prepare and make use; they
// all work through void pointers, so the compiler cannot catch a mismatch.
template <typename G>
void RegisterSpace(const char* name, LiShaderEvaluate evaluate, LiShaderEvaluate prepare,
                   LiShaderMake make) {
    LiRegisterTextureSpaceShader(name, -1, LiGetVersion(), 7, kSpaceRequirements, evaluate,
                                 evaluate, prepare, make, G::Free, G::Table, G::SetValue,
                                 nullptr, nullptr);
}

}  // namespace

// The three planes share block, defaults and prepare, and differ only in name and evaluate
// routine.
void LiCreateStandardTextureSpaces() {
    RegisterSpace<ArbitraryGeneric>("arbitrary plane", Arbitrary, ArbitraryPrepare, ArbitraryMake);
    RegisterSpace<CylinderGeneric>("cylindrical", Cylindrical, CylinderPrepare, CylinderMake);
    RegisterSpace<SphereGeneric>("spherical", Spherical, SpherePrepare, SphereMake);
    RegisterSpace<PlaneGeneric>("x plane", XPlane, PlanePrepare, PlaneMake);
    RegisterSpace<PlaneGeneric>("y plane", YPlane, PlanePrepare, PlaneMake);
    RegisterSpace<PlaneGeneric>("z plane", ZPlane, PlanePrepare, PlaneMake);
}

void LiCreateStandardBackgrounds() {
    LiRegisterBackgroundShader("none", -1, LiGetVersion(), 1, kBackgroundRequirements, nullptr,
                               nullptr, NoneBackgroundPrepare, EmptyMake, EmptyFree, EmptyTable,
                               IgnoreValue, nullptr, nullptr);
    // PlainBackground reads just the colour parameter and no derived value, so it can fill the
    // prepare slot as well as both evaluate slots.
    LiRegisterBackgroundShader("plain", -1, LiGetVersion(), 1, kBackgroundRequirements,
                               PlainBackground, PlainBackground, PlainBackground, PlainMake,
                               PlainGeneric::Free, PlainGeneric::Table, PlainGeneric::SetValue,
                               nullptr, nullptr);
}

// Needs nothing from the sample and has no evaluate or prepare, yet still gets a block holding
// just the header.
void LiCreateStandardForegrounds() {
    LiRegisterForegroundShader("none", -1, LiGetVersion(), 0, nullptr, nullptr, nullptr, nullptr,
                               EmptyMake, EmptyFree, EmptyTable, IgnoreValue, nullptr, nullptr);
}
