// Texture-space shaders: the planar, parametric, arbitrary-plane, automatic
// axis, cylindrical and spherical mappings. Each writes s, t, their steps
// and surface directions, publishes the texture frame, and (all but the
// planes) makes its decal layers current.
#include "kernel/shaders/texspace.h"

#include <cmath>
#include <cstddef>

#include "kernel/shaders/handles.h"
#include "kernel/shaders/unit.h"

namespace {

// One row of a parameter table: text name, kind, and byte offset of the field inside its block.
// The offset also works for a nested member, which is how ORIENTED_PARAMS can pass o.scale_a as
// the field.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

// Bits of "alignment". The z, y and x planes test just the two shift bits. kTurnBack is read in
// AngleAbout alone, so it matters to the cylindrical and spherical mappings.
enum { kShiftS = 1, kShiftT = 2, kTurnBack = 4, kExchange = 8 };
enum { kMirrorS = 1, kMirrorT = 2 };

// The needs lists name the sample fields a shader writes as well as those it reads, so a mapping
// that starts using another field of gShadingSample has to add it to its list.
constexpr const char* kWorldPlaneNeeds[] = {"Pw", "s", "t", "dPds", "dPdt", "ds", "dt"};
// Differs from the world list in its first entry: XPlaneEvaluate reads P, where the other two
// planes read Pw.
constexpr const char* kShadingPlaneNeeds[] = {"P", "s", "t", "dPds", "dPdt", "ds", "dt"};
constexpr const char* kUvNeeds[] = {"s",    "t",    "dPds", "dPdt", "u",  "v",
                                    "dPdu", "dPdv", "du",   "dv",   "ds", "dt"};
constexpr const char* kOrientedNeeds[] = {"Pw", "s", "t", "dPds", "dPdt", "u", "dPdu", "ds", "dt"};
// Adds N to the oriented list, because AutoAxisEvaluate picks its projection plane from the
// shading normal.
constexpr const char* kAutoAxisNeeds[] = {"Pw",   "N", "s",    "t",  "dPds",
                                          "dPdt", "u", "dPdu", "ds", "dt"};

// Frequency and step of a scale: an exact zero means 1.
void FrequencyAndStep(float k, float* frequency, float* step) {
    // Frequency converts a distance to texture units and step is the distance one unit covers, so
    // their product is 1. A scale of 2 gives frequency 0.5 and step 2. The zero case also keeps
    // the division defined.
    if (k == 0.0f) {
        *frequency = 1.0f;
        *step = 1.0f;
    } else {
        *frequency = 1.0f / k;
        *step = k;
    }
}

float SolidScale(float solid_size) {
    return solid_size == 0.0f ? 1.0f : 1.0f / solid_size;
}

// fmod keeps the sign of n, so an odd negative such as -3 yields -1; comparing with zero rather
// than with 1 makes the test hold on both sides.
bool IsOdd(float n) {
    return std::fmod(n, 2.0f) != 0.0f;
}

// The s rule reflects every cell [2k, 2k + 1] onto itself, the t rule every
// cell [2k + 1, 2k + 2]; 0 is never mirrored.
float MirrorS(float q) {
    // trunc rounds toward zero, so g carries the sign of q and the two signs need separate
    // formulas. 0.3 has n = 0 and becomes 0.7; 1.3 has n = 1 and stays; -1.3 has n = -1, g = -0.3
    // and becomes -1.7; -0.3 stays.
    float n = std::trunc(q);
    float g = q - n;
    if (q > 0.0f && !IsOdd(n)) return n - g + 1.0f;
    if (q < 0.0f && IsOdd(n)) return n - g - 1.0f;
    return q;
}
float MirrorT(float q) {
    // The parity tests are the reverse of those in MirrorS: 0.3 stays, 1.3 becomes 1 - 0.3 + 1 =
    // 1.7, and -0.3 becomes 0 + 0.3 - 1 = -0.7.
    float n = std::trunc(q);
    float g = q - n;
    if (q > 0.0f && IsOdd(n)) return n - g + 1.0f;
    if (q < 0.0f && !IsOdd(n)) return n - g - 1.0f;
    return q;
}

// Mirroring by the mirror bits, then the exchange of s and t (and of their
// steps) by alignment bit 8.
void MirrorAndExchange(int32_t mirror, int32_t alignment) {
    // Works in place on the sample, so a caller must have stored s, t, ds and dt first. Mirroring
    // precedes the exchange, so the mirror bits refer to the coordinates as the mapping computed
    // them, not to the swapped ones.
    LiShadingSample& s = gShadingSample;
    if (mirror & kMirrorS) s.s = MirrorS(s.s);
    if (mirror & kMirrorT) s.t = MirrorT(s.t);
    if (alignment & kExchange) {
        float swap = s.s;
        s.s = s.t;
        s.t = swap;
        swap = s.ds;
        s.ds = s.dt;
        s.dt = swap;
    }
}

void PublishFrame(const float origin[3], const float x[3], const float y[3], const float z[3],
                  float solid_scale, const float normal[3]) {
    // The vectors are copied as given, without normalising; a caller that wants unit axes in the
    // frame has to pass unit axes.
    LwTextureFrame& f = gTextureFrame;
    LwCopy3(f.origin, origin);
    LwCopy3(f.axis_x, x);
    LwCopy3(f.axis_y, y);
    LwCopy3(f.axis_z, z);
    f.solid_scale = solid_scale;
    LwCopy3(f.normal, normal);
}

// Decal layers: "decals" is a handle id; an unknown id counts as no decals.
void PrepareDecals(int32_t count, int32_t decals) {
    // Called from the prepare functions, while EvaluateDecals runs for each sample. Both look the
    // handle up again instead of keeping the pointer in the block.
    void* array = LwHandleTarget(decals);
    if (count > 0 && array) LwPrepareDecalLayers(count, array);
}
void EvaluateDecals(int32_t count, int32_t decals) {
    // A count of zero or less skips the lookup and takes the same path as an unknown handle.
    void* array = count > 0 ? LwHandleTarget(decals) : nullptr;
    if (!array) {
        // Clearing gLayersActive is what marks the sample as having no layers; gLayerCount and
        // gLayerArray keep their previous values on this path.
        gLayersActive = 0;
        return;
    }
    gLayersActive = LwEvaluateDecalLayers(count, array);
    // The global is 16 bits wide, so a count of 40000 is stored as 32767 instead of wrapping to a
    // negative number. The evaluation call above still receives the full count.
    gLayerCount = static_cast<int16_t>(count > 32767 ? 32767 : count);
    gLayerArray = array;
}

// A direction across the unit axis a, for directions that degenerate.
void Fallback(const float a[3], float out[3]) {
    // Both results have a zero dot product with a. The second is built from a[0] and a[1] and
    // would vanish for an axis along z, hence the separate case: (0, 0, 1) gives (-1, 0, 0). The
    // result is not unit length in general, so callers normalise it.
    if (std::fabs(a[0]) < 0.001f && std::fabs(a[1]) < 0.001f)
        LwSet3(out, -a[2], 0.0f, a[0]);
    else
        LwSet3(out, -a[1], a[0], 0.0f);
}

// The unit vector along v, or the z axis when v is shorter than 0.001.
void UnitAxis(const float v[3], float out[3]) {
    LwCopy3(out, v);
    if (LwLength3(out) < 0.001f)
        LwSet3(out, 0, 0, 1);
    else
        LwNormalise3(out);
}

// Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos returns
// NaN; the clamp returns the end angles 0 and pi instead.
float ClampedAcos(float k) {
    if (k >= 1.0f) return 0.0f;
    if (k <= -1.0f) return kPi;
    return std::acos(k);
}

// The angle about an axis of the radial vector r (length rho > 0.001),
// measured from R; on the far side of Q it runs the other way, or on round
// the turn with alignment bit 4. Bit 1 adds half a turn. r1 gets r / rho.
float AngleAbout(const float r[3], float rho, const float R[3], const float Q[3], const float d[3],
                 int32_t alignment, float half_turn, float r1[3]) {
    // The division relies on the caller having checked rho. The unit radial vector is handed back
    // because CylinderEvaluate builds dPds from it.
    for (int i = 0; i < 3; i++) r1[i] = r[i] / rho;
    float theta = ClampedAcos(LwDot3(R, r1));
    // acos alone cannot tell the two sides of R apart, so the sign along Q decides. A quarter turn
    // toward Q gives pi/2; a quarter turn the other way gives -pi/2, or 3pi/2 with kTurnBack. The
    // full offset d serves as well as r here, since Q is perpendicular to the axis and the part of
    // d along the axis drops out.
    if (LwDot3(Q, d) < 0.0f) theta = (alignment & kTurnBack) ? kTwoPi - theta : -theta;
    if (alignment & kShiftS) theta += half_turn;
    return theta;
}

// ---- "z plane2", "y plane2", "x plane2" ----
struct PlaneBlock {
    int32_t prepared;
    float scale;
    int32_t alignment;
    int32_t mirror;
    float solid_size;
    float frequency;
    float half_frequency;
    float step;
    float solid_scale;
};
// Initialised by position, so a field added to the block needs its value at the same place here.
// The trailing zeros are placeholders that PlanePrepare overwrites.
constexpr PlaneBlock kPlaneDefaults = {0, 1.0f, 0, 0, 1.0f, 0, 0, 0, 0};
constexpr LwUnitParameter kPlaneParams[] = {
    PARAM(PlaneBlock, scale, kLiParamReal, "scale"),
    PARAM(PlaneBlock, alignment, kLiParamSwitch, "alignment"),
    PARAM(PlaneBlock, mirror, kLiParamSwitch, "mirror"),
    PARAM(PlaneBlock, solid_size, kLiParamReal, "solid size"),
};
LW_DEFINE_UNIT(ZPlane, PlaneBlock, kPlaneDefaults, kPlaneParams)
LW_DEFINE_UNIT(YPlane, PlaneBlock, kPlaneDefaults, kPlaneParams)
LW_DEFINE_UNIT(XPlane, PlaneBlock, kPlaneDefaults, kPlaneParams)

void PlanePrepare(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    FrequencyAndStep(b->scale, &b->frequency, &b->step);
    // Used as the shift in PlaneMap. Scale 2 gives frequency 0.5 and a shift of 0.25 in s, which
    // is half a unit of the point's own space whatever the scale.
    b->half_frequency = b->frequency * 0.5f;
    b->solid_scale = SolidScale(b->solid_size);
}

// s and t from two coordinates of the point, then shifts, mirrors, steps
// and the frame of the plane.
void PlaneMap(const PlaneBlock* b, float s, float t, const float ds[3], const float dt[3],
              const float x[3], const float y[3], const float z[3]) {
    // The callers pass coordinates already multiplied by the frequency, with the sign matching the
    // directions ds and dt. The shift comes before the mirroring, so the mirrored cells are those
    // of the shifted pattern. One scale serves both directions, hence equal steps.
    LiShadingSample& sample = gShadingSample;
    if (b->alignment & kShiftS) s += b->half_frequency;
    if (b->alignment & kShiftT) t += b->half_frequency;
    sample.s = (b->mirror & kMirrorS) ? MirrorS(s) : s;
    sample.t = (b->mirror & kMirrorT) ? MirrorT(t) : t;
    sample.ds = sample.dt = b->step;
    LwCopy3(sample.dPds, ds);
    LwCopy3(sample.dPdt, dt);
    static const float kOrigin[3] = {0, 0, 0};
    PublishFrame(kOrigin, x, y, z, b->solid_scale, z);
}

// t runs against y, so dPdt is (0, -1, 0) while the published y axis stays (0, 1, 0). With scale 2
// and no alignment or mirror bits, the point (1, 3, 0) gives s = 0.5 and t = -1.5.
void ZPlaneEvaluate(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    static const float ds[3] = {1, 0, 0}, dt[3] = {0, -1, 0};
    static const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    const float* pw = gShadingSample.Pw;
    PlaneMap(b, b->frequency * pw[0], -(b->frequency * pw[1]), ds, dt, x, y, z);
}
// s runs along -x and t along -z. The published axes (-1, 0, 0), (0, 0, 1) and (0, 1, 0) form a
// right-handed frame, which a positive x axis would not.
void YPlaneEvaluate(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    static const float ds[3] = {-1, 0, 0}, dt[3] = {0, 0, -1};
    static const float x[3] = {-1, 0, 0}, y[3] = {0, 0, 1}, z[3] = {0, 1, 0};
    const float* pw = gShadingSample.Pw;
    PlaneMap(b, -(b->frequency * pw[0]), -(b->frequency * pw[2]), ds, dt, x, y, z);
}
void XPlaneEvaluate(void* p) {
    auto* b = static_cast<PlaneBlock*>(p);
    static const float ds[3] = {0, 1, 0}, dt[3] = {0, 0, -1};
    static const float x[3] = {0, 1, 0}, y[3] = {0, 0, 1}, z[3] = {1, 0, 0};
    const float* pt = gShadingSample.P;
    PlaneMap(b, b->frequency * pt[1], -(b->frequency * pt[2]), ds, dt, x, y, z);
}

// ---- "uv2" ----
struct UvBlock {
    int32_t prepared;
    float u_scale;
    float v_scale;
    int32_t alignment;
    int32_t mirror;
    float solid_size;
    int32_t decal_count;
    int32_t decals;
    float u_origin;
    float v_origin;
    float u_frequency, v_frequency;
    float s_half, t_half;
    float u_step, v_step;
    float solid_scale;
    float u_shift, v_shift;
    int32_t mirror_s, mirror_t, shift_s, shift_t, exchange;
};
constexpr UvBlock kUvDefaults = {0, 1.0f, 1.0f, 0, 0, 1.0f, 0, 0, 0.0f, 0.0f, 0, 0,
                                 0, 0,    0,    0, 0, 0,    0, 0, 0,    0,    0, 0};
constexpr LwUnitParameter kUvParams[] = {
    PARAM(UvBlock, u_scale, kLiParamReal, "u scale"),
    PARAM(UvBlock, v_scale, kLiParamReal, "v scale"),
    PARAM(UvBlock, alignment, kLiParamSwitch, "alignment"),
    PARAM(UvBlock, mirror, kLiParamSwitch, "mirror"),
    PARAM(UvBlock, solid_size, kLiParamReal, "solid size"),
    PARAM(UvBlock, decal_count, kLiParamInteger, "decal count"),
    PARAM(UvBlock, decals, kLiParamInteger, "decals"),
    PARAM(UvBlock, u_origin, kLiParamReal, "u origin"),
    PARAM(UvBlock, v_origin, kLiParamReal, "v origin"),
};
LW_DEFINE_UNIT(Uv, UvBlock, kUvDefaults, kUvParams)

void UvPrepare(void* p) {
    auto* b = static_cast<UvBlock*>(p);
    PrepareDecals(b->decal_count, b->decals);
    FrequencyAndStep(b->u_scale, &b->u_frequency, &b->u_step);
    FrequencyAndStep(b->v_scale, &b->v_frequency, &b->v_step);
    b->s_half = b->t_half = 0.5f;
    b->solid_scale = SolidScale(b->solid_size);
    // The origin is scaled in advance so that s = frequency * (u - origin) costs one
    // multiplication. With u scale 0.5 and u origin 0.25, u = 0.75 gives 2 * 0.75 - 0.5 = 1.
    b->u_shift = b->u_origin * b->u_frequency;
    b->v_shift = b->v_origin * b->v_frequency;
    b->mirror_s = (b->mirror & kMirrorS) != 0;
    b->mirror_t = (b->mirror & kMirrorT) != 0;
    b->shift_s = (b->alignment & kShiftS) != 0;
    b->shift_t = (b->alignment & kShiftT) != 0;
    b->exchange = (b->alignment & kExchange) != 0;
}
void UvEvaluate(void* p) {
    auto* b = static_cast<UvBlock*>(p);
    EvaluateDecals(b->decal_count, b->decals);
    LiShadingSample& s = gShadingSample;
    float ss = b->u_frequency * s.u - b->u_shift;
    // t runs against v, which is why the shift below subtracts a half and dPdt is the negated
    // dPdv.
    float tt = -(b->v_frequency * s.v - b->v_shift);
    if (b->shift_s) ss += b->s_half;
    if (b->shift_t) tt -= b->t_half;
    if (b->mirror_s) ss = MirrorS(ss);
    if (b->mirror_t) tt = MirrorT(tt);
    // Each coordinate takes its own step along: s then comes from v and gets the v step, t comes
    // from u and gets the u step.
    if (b->exchange) {
        s.s = tt;
        s.t = ss;
        s.ds = b->v_step * s.dv;
        s.dt = b->u_step * s.du;
    } else {
        s.s = ss;
        s.t = tt;
        // The step is a scale in parameter units, so multiplying by du or dv ties it to the
        // sample's parametric spacing.
        s.ds = b->u_step * s.du;
        s.dt = b->v_step * s.dv;
    }
    LwCopy3(s.dPds, s.dPdu);
    for (int i = 0; i < 3; i++) s.dPdt[i] = -s.dPdv[i];
    float z[3];
    // The cross product serves both as the frame's z axis and as its normal, and is not
    // normalised. It is zero where dPdu and dPdv are parallel or either one is zero.
    LwCross3(z, s.dPdu, s.dPdv);
    static const float kOrigin[3] = {0, 0, 0};
    PublishFrame(kOrigin, s.dPdu, s.dPdv, z, b->solid_scale, z);
}

// ---- the four oriented mappings share the layout of their parameters ----
struct Oriented {
    float scale_a;
    float scale_b;
    float point2[3];
    float point3[3];
    float point4[3];
    int32_t alignment;
    int32_t mirror;
    float solid_size;
    int32_t decal_count;
    int32_t decals;
};

// Requires the block to hold its Oriented member under the name o. The names n0 to n4 are matched
// by position to scale_a, scale_b, point2, point3 and point4, so swapping two of them redirects
// user values.
#define ORIENTED_PARAMS(Block, n0, n1, n2, n3, n4)                                            \
    PARAM(Block, o.scale_a, kLiParamReal, n0), PARAM(Block, o.scale_b, kLiParamReal, n1),     \
        PARAM(Block, o.point2, kLiParamPoint, n2), PARAM(Block, o.point3, kLiParamPoint, n3), \
        PARAM(Block, o.point4, kLiParamPoint, n4),                                            \
        PARAM(Block, o.alignment, kLiParamSwitch, "alignment"),                               \
        PARAM(Block, o.mirror, kLiParamSwitch, "mirror"),                                     \
        PARAM(Block, o.solid_size, kLiParamReal, "solid size"),                               \
        PARAM(Block, o.decal_count, kLiParamInteger, "decal count"),                          \
        PARAM(Block, o.decals, kLiParamInteger, "decals")

// Plane axes from a normal and an up vector: X = up x n (or a fallback),
// then Y = X x n, or n x X with `flip`.
void PlaneAxes(const float normal[3], const float up[3], bool flip, float n[3], float X[3],
               float Y[3]) {
    // X and Y come out with unit length, but n keeps the length of the input unless that is below
    // 0.001, when it becomes the z axis. X degenerates when up is zero or parallel to the normal.
    // For normal (0, 0, 1) and up (0, 1, 0), X is (1, 0, 0) and Y is (0, -1, 0), or (0, 1, 0) with
    // flip.
    LwCopy3(n, normal);
    if (LwLength3(n) < 0.001f) LwSet3(n, 0, 0, 1);
    LwCross3(X, up, n);
    if (LwLength3(X) < 0.001f) Fallback(n, X);
    LwNormalise3(X);
    if (flip)
        LwCross3(Y, n, X);
    else
        LwCross3(Y, X, n);
    LwNormalise3(Y);
}

// ---- "arbitrary plane2" ----
struct ArbitraryBlock {
    int32_t prepared;
    Oriented o;  // scale, aspect ratio, origin, normal vector, up vector
    float X[3], Y[3], n[3];
    float s_frequency, s_step, t_frequency, t_step;
    float shifted_origin[3];
    float solid_scale;
    int32_t mirror_s, mirror_t, exchange;
};
constexpr ArbitraryBlock kArbitraryDefaults = {
    0,  {1.0f, 1.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 0, 1.0f, 0, 0},
    {}, {},
    {}, 0,
    0,  0,
    0,  {},
    0,  0,
    0,  0};
constexpr LwUnitParameter kArbitraryParams[] = {ORIENTED_PARAMS(
    ArbitraryBlock, "scale", "aspect ratio", "origin", "normal vector", "up vector")};
LW_DEFINE_UNIT(Arbitrary, ArbitraryBlock, kArbitraryDefaults, kArbitraryParams)

void ArbitraryPrepare(void* p) {
    auto* b = static_cast<ArbitraryBlock*>(p);
    const Oriented& o = b->o;
    PrepareDecals(o.decal_count, o.decals);
    PlaneAxes(o.point3, o.point4, false, b->n, b->X, b->Y);
    // The aspect ratio stretches t alone: scale 2 with ratio 3 gives steps of 2 and 6 and
    // frequencies of 1/2 and 1/6. A ratio near zero counts as 1, which keeps t_frequency finite.
    float aspect = std::fabs(o.scale_b) < 0.001f ? 1.0f : o.scale_b;
    // With a zero scale both directions fall back to 1 and the aspect ratio has no effect.
    if (o.scale_a == 0.0f) {
        b->s_frequency = b->t_frequency = b->s_step = b->t_step = 1.0f;
    } else {
        b->s_frequency = 1.0f / o.scale_a;
        b->t_frequency = 1.0f / (o.scale_a * aspect);
        b->s_step = o.scale_a;
        b->t_step = o.scale_a * aspect;
    }
    LwCopy3(b->shifted_origin, o.point2);
    for (int i = 0; i < 3; i++) {
        // The shift is built into the origin, so ArbitraryEvaluate needs no test for it. Moving
        // the origin back half a step along X raises s by 0.5; moving it forward along Y lowers t
        // by 0.5.
        if (o.alignment & kShiftS) b->shifted_origin[i] -= 0.5f * b->s_step * b->X[i];
        if (o.alignment & kShiftT) b->shifted_origin[i] += 0.5f * b->t_step * b->Y[i];
    }
    b->solid_scale = SolidScale(o.solid_size);
    b->mirror_s = o.mirror & kMirrorS;
    b->mirror_t = o.mirror & kMirrorT;
    b->exchange = o.alignment & kExchange;
}
void ArbitraryEvaluate(void* p) {
    auto* b = static_cast<ArbitraryBlock*>(p);
    const Oriented& o = b->o;
    EvaluateDecals(o.decal_count, o.decals);
    LiShadingSample& s = gShadingSample;
    const float d[3] = {s.Pw[0] - b->shifted_origin[0], s.Pw[1] - b->shifted_origin[1],
                        s.Pw[2] - b->shifted_origin[2]};
    s.s = LwDot3(d, b->X) * b->s_frequency;
    s.t = LwDot3(d, b->Y) * b->t_frequency;
    s.ds = b->s_step;
    s.dt = b->t_step;
    // Has to follow the assignments of ds and dt, since the exchange swaps those too.
    MirrorAndExchange(o.mirror, o.alignment);
    LwCopy3(s.dPds, b->X);
    LwCopy3(s.dPdt, b->Y);
    // Y was made as X x n, so t grows away from the up vector. The frame gets the opposite
    // direction, which makes X, -Y and n right-handed. Its origin is the user's point, not the
    // shifted one.
    const float minus_y[3] = {-b->Y[0], -b->Y[1], -b->Y[2]};
    PublishFrame(o.point2, b->X, minus_y, b->n, b->solid_scale, b->n);
}

// ---- "auto axis" ----
struct AutoAxisBlock {
    int32_t prepared;
    Oriented o;  // scale s, scale t, origin, normal vector, up vector
    float X[3], Y[3], n[3], m[3], U[3];
    float s_frequency, s_step, t_frequency, t_step;
    float solid_scale;
    int32_t alignment, mirror;
};
constexpr AutoAxisBlock kAutoAxisDefaults = {
    0,  {1.0f, 1.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 0, 1.0f, 0, 0},
    {}, {},
    {}, {},
    {}, 0,
    0,  0,
    0,  0,
    0,  0};
constexpr LwUnitParameter kAutoAxisParams[] = {
    ORIENTED_PARAMS(AutoAxisBlock, "scale s", "scale t", "origin", "normal vector", "up vector")};
LW_DEFINE_UNIT(AutoAxis, AutoAxisBlock, kAutoAxisDefaults, kAutoAxisParams)

void AutoAxisPrepare(void* p) {
    auto* b = static_cast<AutoAxisBlock*>(p);
    const Oriented& o = b->o;
    PrepareDecals(o.decal_count, o.decals);
    PlaneAxes(o.point3, o.point4, true, b->n, b->X, b->Y);
    // With Y = n x X, this product is the unit vector along the normal, and U = X x m then equals
    // -Y. X, U and m are thus three perpendicular unit directions.
    LwCross3(b->m, b->X, b->Y);
    LwCross3(b->U, b->X, b->m);
    FrequencyAndStep(o.scale_a, &b->s_frequency, &b->s_step);
    FrequencyAndStep(o.scale_b, &b->t_frequency, &b->t_step);
    b->solid_scale = SolidScale(o.solid_size);
    b->alignment = o.alignment;
    b->mirror = o.mirror;
}
void AutoAxisEvaluate(void* p) {
    auto* b = static_cast<AutoAxisBlock*>(p);
    const Oriented& o = b->o;
    EvaluateDecals(o.decal_count, o.decals);
    LiShadingSample& s = gShadingSample;
    float a = LwDot3(b->n, s.N);
    float bb = LwDot3(b->X, s.N);
    float c = LwDot3(b->U, s.N);
    const float d[3] = {s.Pw[0] - o.point2[0], s.Pw[1] - o.point2[1], s.Pw[2] - o.point2[2]};
    // The plane the normal faces most: B faces X, C faces U, A faces n.
    const float *s_axis, *t_axis, *facing;
    float g;
    // Ties are settled by the mix of strict and loose comparisons: the U plane wins over an equal
    // X, and the n plane wins when it equals the largest of the others. With the default axes a
    // normal (0.8, 0, 0.6) has bb = 0.8 and a = 0.6, so s follows Y and t follows m.
    if (std::fabs(c) < std::fabs(bb) && std::fabs(bb) > std::fabs(a)) {
        g = bb;
        s_axis = b->Y;
        t_axis = b->m;
        facing = b->X;
    } else if (std::fabs(c) >= std::fabs(bb) && std::fabs(c) > std::fabs(a)) {
        g = c;
        s_axis = b->X;
        t_axis = b->m;
        facing = b->U;
    } else {
        g = a;
        s_axis = b->X;
        t_axis = b->Y;
        facing = b->n;
    }
    // On a face turned away from its axis, s, dPds and the normal flip together while t stays.
    // That keeps dPdt x dPds pointing along the published normal on both sides of a plane.
    float sigma = g >= 0.0f ? 1.0f : -1.0f;
    s.s = sigma * LwDot3(d, s_axis) * b->s_frequency;
    s.t = -(LwDot3(d, t_axis) * b->t_frequency);
    if (b->alignment & kShiftS) s.s += 0.5f;
    if (b->alignment & kShiftT) s.t -= 0.5f;
    s.ds = b->s_step;
    s.dt = b->t_step;
    MirrorAndExchange(b->mirror, b->alignment);
    float normal[3];
    for (int i = 0; i < 3; i++) {
        s.dPds[i] = sigma * s_axis[i];
        s.dPdt[i] = -t_axis[i];
        normal[i] = sigma * facing[i];
    }
    PublishFrame(o.point2, b->X, b->Y, b->n, b->solid_scale, normal);
}

// ---- "cylindrical2" ----
struct CylinderBlock {
    int32_t prepared;
    Oriented o;  // scale around axis, scale along axis, centre point, axis direction, origin
    float k, inverse_k;
    float along_step, along_frequency;
    float A[3], R[3], Q[3], F[3];
    float shifted_centre[3], shifted_origin[3];
    float half_turn;
    float solid_scale;
    int32_t alignment, mirror;
};
constexpr CylinderBlock kCylinderDefaults = {
    0,  {1.0f, 1.0f, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0, 0, 1.0f, 0, 0},
    0,  0,
    0,  0,
    {}, {},
    {}, {},
    {}, {},
    0,  0,
    0,  0};
constexpr LwUnitParameter kCylinderParams[] = {ORIENTED_PARAMS(CylinderBlock, "scale around axis",
                                                               "scale along axis", "centre point",
                                                               "axis direction", "origin")};
LW_DEFINE_UNIT(Cylinder, CylinderBlock, kCylinderDefaults, kCylinderParams)

void CylinderPrepare(void* p) {
    auto* b = static_cast<CylinderBlock*>(p);
    const Oriented& o = b->o;
    PrepareDecals(o.decal_count, o.decals);
    // k is the angle covered by one unit of s. A scale of 0.5 gives k = pi, so s gains 2 over a
    // full turn; a scale within 0.001 of zero counts as 1.
    b->k = std::fabs(o.scale_a) < 0.001f ? kTwoPi : kTwoPi * o.scale_a;
    b->inverse_k = 1.0f / b->k;
    FrequencyAndStep(o.scale_b, &b->along_frequency, &b->along_step);
    UnitAxis(o.point3, b->A);
    LwCopy3(b->shifted_centre, o.point2);
    LwCopy3(b->shifted_origin, o.point4);
    // Centre and origin move together, so the radial direction R is unaffected. Points then lie
    // half a step further along the axis, which lowers t by 0.5.
    if (o.alignment & kShiftT)
        for (int i = 0; i < 3; i++) {
            b->shifted_centre[i] -= 0.5f * b->along_step * b->A[i];
            b->shifted_origin[i] -= 0.5f * b->along_step * b->A[i];
        }
    float to_origin[3];
    for (int i = 0; i < 3; i++) to_origin[i] = b->shifted_origin[i] - b->shifted_centre[i];
    float along = LwDot3(to_origin, b->A);
    // F is the foot of the origin point on the axis. Heights are measured from it, so t is 0 at
    // the origin's level rather than at the centre.
    for (int i = 0; i < 3; i++) b->F[i] = b->shifted_centre[i] + along * b->A[i];
    for (int i = 0; i < 3; i++) b->R[i] = b->shifted_origin[i] - b->F[i];
    // An origin on the axis gives no radial direction, so one across the axis is chosen. R is
    // where the angle is 0, and Q = A x R sets the sense in which it grows.
    if (LwLength3(b->R) < 0.001f) Fallback(b->A, b->R);
    LwNormalise3(b->R);
    LwCross3(b->Q, b->A, b->R);
    LwNormalise3(b->Q);
    // Half of k rather than a fixed pi, so that after the division by k the shift is 0.5 in s for
    // whatever scale.
    b->half_turn = b->k * 0.5f;
    b->solid_scale = SolidScale(o.solid_size);
    b->alignment = o.alignment;
    b->mirror = o.mirror;
}
void CylinderEvaluate(void* p) {
    auto* b = static_cast<CylinderBlock*>(p);
    const Oriented& o = b->o;
    EvaluateDecals(o.decal_count, o.decals);
    LiShadingSample& s = gShadingSample;
    float d[3], r[3];
    for (int i = 0; i < 3; i++) d[i] = s.Pw[i] - b->F[i];
    float h = LwDot3(d, b->A);
    for (int i = 0; i < 3; i++) r[i] = s.Pw[i] - (b->F[i] + h * b->A[i]);
    float rho = LwLength3(r);
    // With the default parameters the point (0, 2, 3) has h = 3, rho = 2 and theta = pi/2, giving
    // s = 0.25 and t = -3.
    if (rho > 0.001f) {
        float r1[3];
        float theta = AngleAbout(r, rho, b->R, b->Q, d, b->alignment, b->half_turn, r1);
        s.s = theta / b->k;
        LwCross3(s.dPds, b->A, r1);
        LwNormalise3(s.dPds);
        // The arc length covered by one unit of s at this radius, so the step grows with the
        // distance from the axis.
        s.ds = b->k * rho;
    } else {
        // Close to the axis the angle is undefined and the division by rho would blow up, so s and
        // its direction take fixed values. t below is still computed from the height.
        s.s = 0.0f;
        LwCopy3(s.dPds, b->Q);
        s.ds = 1.0f;
    }
    s.t = -(h * b->along_frequency);
    for (int i = 0; i < 3; i++) s.dPdt[i] = -b->A[i];
    s.dt = b->along_step;
    MirrorAndExchange(b->mirror, b->alignment);
    float normal[3];
    // Off the axis, -A x (A x r1) reduces to r1, so the normal points outward. The exchange above
    // does not touch dPds and dPdt, so it cannot flip this result.
    LwCross3(normal, s.dPdt, s.dPds);
    PublishFrame(o.point2, b->R, b->Q, b->A, b->solid_scale, normal);
}

// ---- "spherical2" ----
struct SphereBlock {
    int32_t prepared;
    Oriented o;  // latitude scale, longitude scale, centre point, origin, axis direction
    float k1, inverse_k1, k2, inverse_k2;
    float R[3], Q[3], Z[3];
    float half_turn;
    float solid_scale;
    int32_t alignment, mirror;
};
constexpr SphereBlock kSphereDefaults = {
    0,  {1.0f, 1.0f, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0, 0, 1.0f, 0, 0},
    0,  0,
    0,  0,
    {}, {},
    {}, 0,
    0,  0,
    0};
constexpr LwUnitParameter kSphereParams[] = {ORIENTED_PARAMS(
    SphereBlock, "latitude scale", "longitude scale", "centre point", "origin", "axis direction")};
LW_DEFINE_UNIT(Sphere, SphereBlock, kSphereDefaults, kSphereParams)

void SpherePrepare(void* p) {
    auto* b = static_cast<SphereBlock*>(p);
    const Oriented& o = b->o;
    PrepareDecals(o.decal_count, o.decals);
    // One unit of s covers k1 radians around the axis and one unit of t covers k2 radians from
    // pole to pole. At scale 1 these are a full turn and a half turn.
    b->k1 = o.scale_a == 0.0f ? kTwoPi : kTwoPi * o.scale_a;
    b->k2 = o.scale_b == 0.0f ? kPi : kPi * o.scale_b;
    b->inverse_k1 = 1.0f / b->k1;
    b->inverse_k2 = 1.0f / b->k2;
    float A[3];
    UnitAxis(o.point4, A);
    for (int i = 0; i < 3; i++) b->R[i] = o.point3[i] - o.point2[i];
    if (LwLength3(b->R) < 0.001f) Fallback(A, b->R);
    LwNormalise3(b->R);
    LwCross3(b->Q, A, b->R);
    // The cross product vanishes when the origin lies along the axis direction from the centre; a
    // direction across the axis replaces it.
    if (LwLength3(b->Q) < 0.001f) Fallback(A, b->Q);
    LwNormalise3(b->Q);
    // Z is the given axis made perpendicular to R. The direction to the origin therefore lies on
    // the equator, at s = 0 and t = 0, even when the user's axis is not at right angles to it.
    LwCross3(b->Z, b->R, b->Q);
    LwNormalise3(b->Z);
    b->half_turn = b->k1 * 0.5f;
    b->solid_scale = SolidScale(o.solid_size);
    b->alignment = o.alignment;
    b->mirror = o.mirror;
}
void SphereEvaluate(void* p) {
    auto* b = static_cast<SphereBlock*>(p);
    const Oriented& o = b->o;
    EvaluateDecals(o.decal_count, o.decals);
    LiShadingSample& s = gShadingSample;
    float d[3], r[3];
    for (int i = 0; i < 3; i++) d[i] = s.Pw[i] - o.point2[i];
    float h = LwDot3(d, b->Z);
    for (int i = 0; i < 3; i++) r[i] = s.Pw[i] - (o.point2[i] + h * b->Z[i]);
    float rho = LwLength3(r);
    if (rho > 0.001f) {
        float r1[3];
        float theta = AngleAbout(r, rho, b->R, b->Q, d, b->alignment, b->half_turn, r1);
        s.s = theta / b->k1;
        float delta = LwLength3(d);
        // acos(-h / delta) is pi/2 plus the latitude, so phi is pi plus the latitude and t below
        // is minus the latitude over k2. At scale 1, t is 0 on the equator and nears -0.5 toward
        // the Z pole and 0.5 toward the other. delta is at least rho up to rounding, so the
        // division is defined.
        float phi = ClampedAcos(-(h / delta)) + kPi * 0.5f;
        if (b->alignment & kShiftT) phi += b->k2 * 0.5f;
        s.t = (kPi - phi) / b->k2;
        LwCross3(s.dPds, b->Z, d);
        LwNormalise3(s.dPds);
        // dPds runs around the axis and dPdt down the meridian, away from the Z pole, matching the
        // sign of t. Their product dPdt x dPds points outward along d.
        LwCross3(s.dPdt, s.dPds, d);
        LwNormalise3(s.dPdt);
        s.ds = b->k1 * rho;
        // Arc length along the meridian uses the full distance delta, while the step in s uses the
        // smaller circle of radius rho.
        s.dt = b->k2 * delta;
    } else {
        // Within 0.001 of the axis, which includes the poles and the centre, there is no usable
        // longitude; coordinates, directions and steps take fixed values.
        s.s = s.t = 0.0f;
        LwCopy3(s.dPds, b->Q);
        LwCopy3(s.dPdt, b->Z);
        s.ds = s.dt = 1.0f;
    }
    MirrorAndExchange(b->mirror, b->alignment);
    float normal[3];
    LwCross3(normal, s.dPdt, s.dPds);
    PublishFrame(o.point2, b->R, b->Q, o.point4, b->solid_scale, normal);
}

#undef ORIENTED_PARAMS
#undef PARAM

}  // namespace

// Forms the whole body of each registration routine below, so LW_REGISTER_UNIT has to supply the
// return value. The prefix must be the one given to LW_DEFINE_UNIT for the same shader, and the
// evaluate function goes before the prepare function.
#define SPACE_UNIT(needs, prefix, evaluate, prepare)                                          \
    LW_REGISTER_UNIT(LiRegisterTextureSpaceShader, needs, prefix, evaluate, prepare, nullptr, \
                     nullptr, 0)

int LwRegisterTextureSpaceAutoAxis(const char* name) {
    SPACE_UNIT(kAutoAxisNeeds, AutoAxis, AutoAxisEvaluate, AutoAxisPrepare);
}
int LwRegisterTextureSpaceArbitraryPlane(const char* name) {
    SPACE_UNIT(kOrientedNeeds, Arbitrary, ArbitraryEvaluate, ArbitraryPrepare);
}
int LwRegisterTextureSpaceCylindrical(const char* name) {
    SPACE_UNIT(kOrientedNeeds, Cylinder, CylinderEvaluate, CylinderPrepare);
}
int LwRegisterTextureSpaceSpherical(const char* name) {
    SPACE_UNIT(kOrientedNeeds, Sphere, SphereEvaluate, SpherePrepare);
}
int LwRegisterTextureSpaceUv(const char* name) {
    SPACE_UNIT(kUvNeeds, Uv, UvEvaluate, UvPrepare);
}
// The three plane shaders share the block type, defaults, parameters and PlanePrepare, but each
// has its own unit definition and evaluate function.
int LwRegisterTextureSpaceXPlane(const char* name) {
    SPACE_UNIT(kShadingPlaneNeeds, XPlane, XPlaneEvaluate, PlanePrepare);
}
int LwRegisterTextureSpaceYPlane(const char* name) {
    SPACE_UNIT(kWorldPlaneNeeds, YPlane, YPlaneEvaluate, PlanePrepare);
}
int LwRegisterTextureSpaceZPlane(const char* name) {
    SPACE_UNIT(kWorldPlaneNeeds, ZPlane, ZPlaneEvaluate, PlanePrepare);
}
