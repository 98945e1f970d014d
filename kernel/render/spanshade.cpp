// Span shading: fills the shading sample for a point of a polygon (between
// two edge records, at a vertex, or at a ray hit), interpolating only the
// attributes the polygon's vertices carry and its state's shaders need,
// with perspective correction, then runs the texture space, the shader
// stack and the colour clamp of the render's pixel type.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/shaderlib.h"
#include "kernel/render/scan.h"

namespace {

// Which attributes are interpolated for the current polygon, and where
// they sit in its vertex records.
struct Switches {
    // `derivatives` and `steps` are set only together with `uv`, so code that runs under either
    // may count on the uv offset as well.
    bool normal, ci, ti, st, uv, derivatives, steps;
    // Byte offsets from the start of a vertex record, negative where the format lacks the
    // attribute. Use one only while its switch is on: in a cleared record they are 0, which would
    // address the start of the vertex.
    int n, cs, ts, stc, uvc, dp, du;
};
Switches gOn = {};

// What the last polygon's shading set-up chose from its mesh alone, and
// the generation it was chosen in: every other writer of the attribute
// switches, the texture space or the sharing of vertex colours starts a
// new one.
struct MeshShading {
    int kind;  // 0 none, 1 vertex shading, 2 polygon shading
    const LiPrimitive* primitive;
    const LwVertexTemplate* format;
    const LiState* state;
    const LiTextureSpace* space;
    int preview, flat;
    // The two counters as they stood when the choice was made; if either has moved on since, the
    // record is stale.
    uint32_t generation, selections;
    int keep;  // LwShareVertexColours' choice, -1 not made
    int layers, shadows;  // what that choice read besides
};
MeshShading gMeshShading = {};
// Starts at 1, so the zeroed record above, with generation 0, cannot match it.
uint32_t gShadingGeneration = 1;

inline void NewGeneration() {
    // A function that wants to record a new choice must do so after this call, or it would store
    // the old number and have its `kind` cleared.
    ++gShadingGeneration;
    gMeshShading.kind = 0;
}

// The polygon context.
const LiTransform* gTransform = nullptr;
// Null when the current polygon runs no texture space; RunTextureSpace then skips the call and
// works on the default derivatives.
LiShaderEvaluate gSpaceRoutine = nullptr;
void* gSpaceBlock = nullptr;

inline bool PreviewRoutines() {
    // These render types take the texture space's `evaluate_preview` and pass the preview flag to
    // LwSelectShaders; other types take the full routines.
    const int m = gLwRenderType;
    return m == kRenderPreviewScan || m == kRenderFlatZ || m == kRenderGouraudZ ||
           m == kRenderPreviewRay || m == kRenderPhongZ;
}

inline const float* At(const LwVertexHeader* v, int offset) {
    // The offset counts bytes, hence the step through char. Adding 3 to the returned pointer moves
    // three floats; the same step added to the offset is 12.
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) + offset);
}

inline float* At(LwVertexHeader* v, int offset) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(v) + offset);
}

inline void Blend(float* out, const float* a, const float* b, float e, int n) {
    const float r = 1.0f - e;
    for (int i = 0; i < n; ++i) out[i] = r * a[i] + e * b[i];
}

inline void Unit(float v[3]) {
    // A zero vector is left as it is, since scaling it by the inverse of its length would turn it
    // into NaNs.
    const float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (l2 > 0.0f) {
        const float k = 1.0f / std::sqrt(l2);
        v[0] *= k;
        v[1] *= k;
        v[2] *= k;
    }
}

inline void Set3(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void Copy3(float out[3], const float in[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// The perspective-correct parameter between two records of w `wa` and `wb`
// at screen parameter t; exactly 0 and 1 at the ends.
inline float Perspective(float t, float wa, float wb, float w_diff) {
    // The early returns also keep the division away from the ends, where at t = 1 the divisor
    // would shrink to wa. With wa = 1, wb = 3 and w_diff = wb - wa = 2, t = 0.5 gives 0.5 / (3 -
    // 1) = 0.25: halfway on screen is a quarter of the way along the edge. Equal w values give
    // back t itself.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return t * wa / (wb - t * w_diff);
}

LiState* StateOf(const LiPrimitive* primitive) {
    // Falls back to the default state for a missing primitive or one without a state, so callers
    // read the result without a null check.
    LiState* state = primitive ? primitive->state : nullptr;
    return state ? state : LwGetDefaultState();
}

bool IsIdentity(const LiTransform* t) {
    // A null transform counts as identity too. SetContext then leaves `gTransform` null, which
    // spares each sample the transforms.
    return !t || t->kind == 0 || LwIsSharedIdentity(t);
}

// Primitive, surface, two-sidedness, the transform and the geometric normal
// (turned when a two-sided polygon is seen from behind).
void SetContext(LiPrimitive* primitive, LwPolygon* polygon, const float plane[4]) {
    LiShadingSample& s = gShadingSample;
    s.primitive = primitive;
    s.surface = polygon;
    s.two_sided = primitive ? primitive->twoSided : 0;
    gTransform = primitive && !IsIdentity(primitive->transform) ? primitive->transform : nullptr;
    Set3(s.Ng, plane[0], plane[1], plane[2]);
    // The side is tested on the plane as given, before Ng is turned. A one-sided primitive keeps
    // `reverse` at 0 whichever side is seen, so its normals are not turned here or in the sample
    // routines.
    s.reverse = s.two_sided && LwSeenFromBehind(plane) ? 1 : 0;
    if (s.reverse)
        for (float& x : s.Ng) x = -x;
}

void SelectSwitches(const LwVertexTemplate* format, const LiState* state,
                    const LiTextureSpace* space) {
    Switches& o = gOn;
    // Cleared before the format is tested, so a polygon without a format interpolates nothing
    // instead of keeping the last polygon's offsets.
    o = Switches{};
    if (!format) return;
    o.n = format->offsetN;
    o.cs = format->offsetCs;
    o.ts = format->offsetTs;
    o.stc = format->offsetSt;
    o.uvc = format->offsetUv;
    o.dp = format->offsetDerivatives;
    o.du = format->offsetDudv;
    // The normal depends on the format alone, while the colours and coordinates below must also be
    // asked for by the state.
    o.normal = o.n >= 0;
    o.ci = state->needs_Ci && o.cs >= 0;
    o.ti = state->needs_Ti && o.ts >= 0;
    o.st = state->needs_st && o.stc >= 0;
    // A texture space may need u and v even when none of the state's shaders does, so either one
    // turns them on.
    o.uv = (state->needs_uv || (space && space->needs_uv)) && o.uvc >= 0;
    o.derivatives = o.uv && o.dp >= 0;
    o.steps = o.uv && o.du >= 0;
}

// I, unitI and modI for a world point (a parallel view keeps I and unitI).
inline void EyeTerms(const float pw[3]) {
    LiShadingSample& s = gShadingSample;
    if (s.perspective) {
        for (int i = 0; i < 3; ++i) s.I[i] = pw[i] - s.E[i];
        s.modI = std::sqrt(s.I[0] * s.I[0] + s.I[1] * s.I[1] + s.I[2] * s.I[2]);
        if (s.modI > 0.0f)
            for (int i = 0; i < 3; ++i) s.unitI[i] = s.I[i] / s.modI;
    } else {
        const float* v = gLwEnvironment.D;
        // In a parallel view `modI` is the distance from E measured along D, so it can be negative
        // for a point behind E.
        s.modI = v[0] * (pw[0] - s.E[0]) + v[1] * (pw[1] - s.E[1]) + v[2] * (pw[2] - s.E[2]);
    }
}

// The shading-space point from the world point.
inline void ShadingPoint() {
    LiShadingSample& s = gShadingSample;
    // Needs `Pw` filled and `gTransform` chosen for the current primitive; the inverse takes the
    // world point back into the primitive's own space.
    if (gTransform)
        LwTransformPointAffine(s.P, s.Pw, gTransform->inverse);
    else
        Copy3(s.P, s.Pw);
}

void DefaultTextureTerms(bool st) {
    LiShadingSample& s = gShadingSample;
    // With `st` true the caller has already set s, t, ds and dt from the vertices, and only the
    // derivatives are filled. Otherwise s and t come from P, so ShadingPoint must have run: P =
    // (2, 3, 0) gives s = 2 and t = -3, which matches the derivative (0, -1, 0) below.
    if (!st) {
        s.s = s.P[0];
        s.t = -s.P[1];
        s.ds = s.dt = 1.0f;
    }
    Set3(s.dPds, 1.0f, 0.0f, 0.0f);
    Set3(s.dPdt, 0.0f, -1.0f, 0.0f);
}

void RunTextureSpace() {
    LiShadingSample& s = gShadingSample;
    if (gSpaceRoutine) gSpaceRoutine(gSpaceBlock);
    // The derivatives are in the primitive's space until here, whether they are the defaults or
    // the routine's, so they go to world space only after the routine has run. The temporary keeps
    // each input intact while its result is written.
    if (gTransform) {
        float d[3];
        LwTransformDirection(d, s.dPds, gTransform->forward);
        Copy3(s.dPds, d);
        LwTransformDirection(d, s.dPdt, gTransform->forward);
        Copy3(s.dPdt, d);
    }
}

}  // namespace

int LwSeenFromBehind(const float plane[4]) {
    const double* e = gLwEnvironment.eye_vector;
    // A result of exactly 0, a polygon seen edge-on, counts as seen from behind.
    return plane[0] * e[0] + plane[1] * e[1] + plane[2] * e[2] + plane[3] * e[3] >= 0.0 ? 1 : 0;
}

void LwForgetMeshShading() {
    NewGeneration();
    LwForgetKeptShaders();
}

void LwSelectPolygonAttributes(LwActivePoly* poly) {
    // The switches are about to be overwritten, so the remembered mesh choice must go first;
    // otherwise the next LwBeginPolygonShading could skip SelectSwitches and use these instead.
    NewGeneration();
    const LiPrimitive* primitive = poly->primitive;
    SelectSwitches(poly->polygon->format, StateOf(primitive),
                   primitive ? primitive->textureSpace : nullptr);
}

void LwBeginPolygonShading(LwActivePoly* poly, int flat) {
    LiPrimitive* primitive = poly->primitive;
    LiState* state = StateOf(primitive);
    LiTextureSpace* space = primitive ? primitive->textureSpace : nullptr;
    const LwVertexTemplate* format = poly->polygon->format;
    const int preview = PreviewRoutines() ? 1 : 0;
    MeshShading& m = gMeshShading;
    // Consecutive polygons of one mesh usually match here, which skips the choice of switches and
    // shaders. Anything new that those two choices come to depend on has to join this comparison.
    const bool same = m.kind == 2 && m.generation == gShadingGeneration &&
                      m.selections == gLwShaderSelections && m.primitive == primitive &&
                      m.format == format && m.state == state && m.space == space &&
                      m.preview == preview && m.flat == flat;
    if (!same) SelectSwitches(format, state, space);
    float plane[4];
    // The plane and the side seen differ from polygon to polygon, so the context is set even when
    // the mesh's choices are reused.
    LwWorldPlane(poly, plane);
    SetContext(primitive, poly->polygon, plane);
    LiShadingSample& s = gShadingSample;
    if (!gOn.normal) Copy3(s.N, s.Ng);
    // LwShadeSpanSample writes Ci and Ti only when their switches are on, so the zeros set here
    // last for the whole polygon.
    if (!gOn.ci) Set3(s.Ci, 0.0f, 0.0f, 0.0f);
    if (!gOn.ti) Set3(s.Ti, 0.0f, 0.0f, 0.0f);
    gSpaceRoutine = nullptr;
    gSpaceBlock = nullptr;
    if (state->needs_st && space && space->component) {
        gSpaceRoutine = preview ? space->component->evaluate_preview : space->component->evaluate_full;
        gSpaceBlock = space->parameters;
    }
    if (same) {
        // What LwSelectShaders would set again, but for the exponents the
        // highlight shaders leave behind.
        gLwSpecularExponent1 = gLwSpecularExponent2 = 0;
        return;
    }
    LwSelectShaders(state, preview, flat);
    // Filled in after LwSelectShaders, so that `gLwShaderSelections` is stored as that call leaves
    // it. The -1 makes LwShareVertexColours decide afresh for this mesh.
    m = MeshShading{2,  primitive,          format, state, space, preview, flat,
                    gShadingGeneration, gLwShaderSelections, -1, 0, 0};
}

void LwBeginVertexShading(LwActivePoly* poly) {
    LiPrimitive* primitive = poly->primitive;
    LiState* state = StateOf(primitive);
    MeshShading& m = gMeshShading;
    // The primitive and format are not compared: the switches are off in this mode, and the shader
    // selection takes only the state and two constants.
    const bool same = m.kind == 1 && m.generation == gShadingGeneration &&
                      m.selections == gLwShaderSelections && m.state == state;
    // The normal and colours are constant over the polygon here, taken from its plane and from
    // zeros, so nothing is read from the vertex records.
    gOn = Switches{};
    float plane[4];
    LwWorldPlane(poly, plane);
    SetContext(primitive, poly->polygon, plane);
    LiShadingSample& s = gShadingSample;
    Copy3(s.N, s.Ng);
    Set3(s.Ci, 0.0f, 0.0f, 0.0f);
    Set3(s.Ti, 0.0f, 0.0f, 0.0f);
    gSpaceRoutine = nullptr;
    gSpaceBlock = nullptr;
    if (same) {
        gLwSpecularExponent1 = gLwSpecularExponent2 = 0;
        return;
    }
    // Comes before the record is filled, because it clears `kind` and the record must hold the new
    // number.
    NewGeneration();
    LwSelectShaders(state, 0, 1);
    m = MeshShading{1,  primitive,          nullptr, state, nullptr, 0, 1,
                    gShadingGeneration, gLwShaderSelections, -1, 0, 0};
}

void LwNoAttributes() {
    NewGeneration();
    gOn = Switches{};
}

void LwInterpolateEdge(LwEdge* edge) {
    LwVertexHeader* out = edge->attributes;
    // An edge without an attribute record needs no interpolation, and this is the way to leave one
    // out.
    if (!out) return;
    const LwVertexHeader* a = edge->top_vertex;
    const LwVertexHeader* b = edge->bottom_vertex;
    // Turns the edge's screen parameter into one along the edge in space; the attributes and w
    // below are then plain linear mixes with it.
    const float e = Perspective(edge->t, a->clip[3], b->clip[3], edge->w_diff);
    Blend(out->P, a->P, b->P, e, 3);
    // LwShadeSpanSample reads this w for its own correction across the span. With w 1 and 3 at the
    // ends and t = 0.5, e is 0.25 and w becomes 1.5.
    out->clip[3] = a->clip[3] + e * edge->w_diff;
    const Switches& o = gOn;
    if (o.normal) {
        // One offset serves all three records, so both vertices and the edge's record must have
        // the layout the switches were selected from.
        Blend(At(out, o.n), At(a, o.n), At(b, o.n), e, 3);
        Unit(At(out, o.n));
    }
    if (o.ci) Blend(At(out, o.cs), At(a, o.cs), At(b, o.cs), e, 3);
    if (o.ti) Blend(At(out, o.ts), At(a, o.ts), At(b, o.ts), e, 3);
    if (o.st) Blend(At(out, o.stc), At(a, o.stc), At(b, o.stc), e, 2);
    if (o.uv) Blend(At(out, o.uvc), At(a, o.uvc), At(b, o.uvc), e, 2);
    if (o.derivatives) {
        // Six floats hold dPdu followed by dPdv; they are mixed together but brought to unit
        // length separately.
        Blend(At(out, o.dp), At(a, o.dp), At(b, o.dp), e, 6);
        Unit(At(out, o.dp));
        Unit(At(out, o.dp) + 3);
    }
    if (o.steps) Blend(At(out, o.du), At(a, o.du), At(b, o.du), e, 2);
}

void LwShadeSpanSample(LwVertexHeader* a, LwVertexHeader* b, float t, float w_diff) {
    LiShadingSample& s = gShadingSample;
    const Switches& o = gOn;
    // `a` and `b` are the span's two end records and `w_diff` is the w of `b` less that of `a`.
    const float e = Perspective(t, a->clip[3], b->clip[3], w_diff);
    Blend(s.Pw, a->P, b->P, e, 3);
    // P must be ready before DefaultTextureTerms, which derives s and t from it when the vertices
    // carry none.
    ShadingPoint();
    EyeTerms(s.Pw);
    if (o.normal) {
        Blend(s.N, At(a, o.n), At(b, o.n), e, 3);
        Unit(s.N);
        // Vertex normals know nothing of the side seen, so they are turned here to agree with Ng,
        // which SetContext has already turned.
        if (s.reverse)
            for (float& x : s.N) x = -x;
    } else {
        Copy3(s.N, s.Ng);
    }
    if (o.ci) Blend(s.Ci, At(a, o.cs), At(b, o.cs), e, 3);
    if (o.ti) Blend(s.Ti, At(a, o.ts), At(b, o.ts), e, 3);
    if (o.st) {
        float st[2];
        Blend(st, At(a, o.stc), At(b, o.stc), e, 2);
        s.s = st[0];
        s.t = st[1];
        // Coordinates from the vertices get zero steps, while those derived from P get steps of 1
        // in DefaultTextureTerms.
        s.ds = s.dt = 0.0f;
    }
    DefaultTextureTerms(o.st);
    if (o.uv) {
        float uv[2];
        Blend(uv, At(a, o.uvc), At(b, o.uvc), e, 2);
        s.u = uv[0];
        s.v = uv[1];
    } else {
        s.u = s.v = 0.0f;
    }
    if (o.steps) {
        float d[2];
        Blend(d, At(a, o.du), At(b, o.du), e, 2);
        s.du = d[0];
        s.dv = d[1];
    } else {
        s.du = s.dv = 1.0f;
    }
    if (o.derivatives) {
        Blend(s.dPdu, At(a, o.dp), At(b, o.dp), e, 3);
        Blend(s.dPdv, At(a, o.dp) + 3, At(b, o.dp) + 3, e, 3);
        Unit(s.dPdu);
        Unit(s.dPdv);
    } else {
        Set3(s.dPdu, 1.0f, 0.0f, 0.0f);
        Set3(s.dPdv, 0.0f, 1.0f, 0.0f);
    }
    // Runs once the point, normal and u, v terms are in place, so the routine can read them, and
    // before the shaders, which use the s and t it leaves.
    RunTextureSpace();
    LwShadeSample();
    gLwColourClamp(s.Co);
}

void LwShadeVertex(LwVertexHeader* vertex) {
    LiShadingSample& s = gShadingSample;
    const Switches& o = gOn;
    // The vertex position serves as both world and shading point: `gTransform` is not applied, and
    // no texture space is run for a vertex.
    Copy3(s.P, vertex->P);
    Copy3(s.Pw, vertex->P);
    EyeTerms(s.Pw);
    if (o.ci) Copy3(s.Ci, At(vertex, o.cs));
    if (o.normal) {
        Copy3(s.N, At(vertex, o.n));
        Unit(s.N);
        if (s.reverse)
            for (float& x : s.N) x = -x;
    } else {
        Copy3(s.N, s.Ng);
    }
    s.s = s.P[0];
    s.t = -s.P[1];
    s.ds = s.dt = 0.0f;
    Set3(s.dPds, 1.0f, 0.0f, 0.0f);
    Set3(s.dPdt, 0.0f, -1.0f, 0.0f);
    s.u = s.v = 0.0f;
    Set3(s.dPdu, 1.0f, 0.0f, 0.0f);
    Set3(s.dPdv, 0.0f, 1.0f, 0.0f);
    s.du = s.dv = 1.0f;
    LwShadeSample();
    gLwColourClamp(s.Co);
}

// ---- Kept vertex colours ----

namespace {

// A vertex colour with what its shading read: the vertex record, its owner,
// the side it was seen from, its position, normal and colour.
struct KeptColour {
    // Null marks an empty slot, which is how the table starts after it is zeroed.
    const LwVertexHeader* vertex;
    const LiPrimitive* primitive;
    int32_t reverse;
    // Copies, not pointers, so a vertex record reused at the same address with other contents is
    // noticed and shaded again.
    float P[3], N[3], Ci[3];
    float colour[3];
};

// Must stay a power of two, because the slot number is cut out with kKeptColours - 1 as a mask.
constexpr int kKeptColours = 4096;
KeptColour* gKept = nullptr;
// Set only while the table exists and the polygon's normals come from its vertices; LwVertexColour
// relies on both without testing them.
bool gKeepColours = false;

// Whether LwShadeVertex reads nothing of the current polygon but its side:
// the normal is the vertex's, no earlier sample's transmission is left in
// the sample, nothing traces shadows or calls out, and neither the
// reflectance shader nor the foreground reads the plane or the pixel.
bool PolygonFreeShading() {
    const Switches& o = gOn;
    if (!o.normal || o.ti || gLwShadowsEnabled || gLayersActive) return false;
    // Reads the stages and the sample's primitive, so the shaders must be selected and the context
    // set before this is asked.
    for (auto* light = static_cast<const LiLight*>(gShadingStages.lights); light;
         light = light->next)
        if (light->kind == 4) return false;
    auto plain = [](const LiShaderComponent* c) {
        if (!c) return true;
        const LiShaderRequirements& r = c->requirements;
        return !(r.Ng || r.xi || r.yi || r.xp || r.yp);
    };
    if (!plain(StateOf(gShadingSample.primitive)->reflectance_shader)) return false;
    if (gShadingStages.foreground) {
        LiShaderComponent* component = nullptr;
        void* block = nullptr;
        LwGetCurrentForeground(&component, &block);
        if (!plain(component)) return false;
    }
    return true;
}

}  // namespace

int LwBeginVertexColours() {
    const long bytes = long(kKeptColours) * long(sizeof(KeptColour));
    gKept = static_cast<KeptColour*>(LwAllocateRenderMemory(bytes));
    if (gKept) std::memset(static_cast<void*>(gKept), 0, static_cast<size_t>(bytes));
    // Without memory the result is 0 and sharing stays off, but LwVertexColour still works by
    // shading each vertex anew.
    gKeepColours = false;
    NewGeneration();
    return gKept ? 1 : 0;
}

void LwEndVertexColours() {
    LwFreeRenderMemory(gKept);
    gKept = nullptr;
    gKeepColours = false;
    // Drops a remembered choice to share, which would otherwise send LwVertexColour to the freed
    // table.
    NewGeneration();
}

void LwShareVertexColours() {
    // Within one mesh's polygon shading the answer stays.
    MeshShading& m = gMeshShading;
    const bool kept = m.kind == 2 && m.generation == gShadingGeneration &&
                      m.selections == gLwShaderSelections && m.primitive == gShadingSample.primitive;
    const int layers = gLayersActive, shadows = gLwShadowsEnabled;
    // Layers and shadows can change without a new generation, so the stored answer holds only
    // while both are as they were.
    if (kept && m.keep >= 0 && m.layers == layers && m.shadows == shadows) {
        gKeepColours = m.keep != 0;
        return;
    }
    gKeepColours = gKept && PolygonFreeShading();
    if (kept) {
        m.keep = gKeepColours ? 1 : 0;
        m.layers = layers;
        m.shadows = shadows;
    }
}

void LwVertexColour(LwVertexHeader* vertex, float colour[3]) {
    LiShadingSample& s = gShadingSample;
    if (!gKeepColours) {
        LwShadeVertex(vertex);
        Copy3(colour, s.Co);
        return;
    }
    const Switches& o = gOn;
    const uintptr_t address = reinterpret_cast<uintptr_t>(vertex);
    // Each vertex has one possible slot, and a vertex that maps to a taken one replaces it, which
    // costs a later shading but not a wrong colour. Records at addresses 16 and 32 give 1 and 2
    // after the shift, and land in slots 887 and 1775.
    KeptColour& k = gKept[((address >> 4) * 2654435761u >> 12) & (kKeptColours - 1)];
    const float* n = At(vertex, o.n);
    const float* ci = o.ci ? At(vertex, o.cs) : nullptr;
    // Floats are compared by their bytes, so 0 and -0 count as different and merely cause the
    // vertex to be shaded again.
    if (k.vertex == vertex && k.primitive == s.primitive && k.reverse == s.reverse &&
        std::memcmp(k.P, vertex->P, sizeof k.P) == 0 && std::memcmp(k.N, n, sizeof k.N) == 0 &&
        (!ci || std::memcmp(k.Ci, ci, sizeof k.Ci) == 0)) {
        Copy3(colour, k.colour);
        return;
    }
    LwShadeVertex(vertex);
    Copy3(colour, s.Co);
    k.vertex = vertex;
    k.primitive = s.primitive;
    k.reverse = s.reverse;
    Copy3(k.P, vertex->P);
    Copy3(k.N, n);
    if (ci) Copy3(k.Ci, ci);
    Copy3(k.colour, s.Co);
}

// ---- Ray hits ----

LiState* LwFillHitSample(LwPolygon* polygon) {
    LiShadingSample& s = gShadingSample;
    float point[3], w[4];
    LwVertexHeader* l[4];
    const float distance = LwGetHitInterpolation(point, &w[0], &l[0], &w[1], &l[1], &w[2], &l[2],
                                                 &w[3], &l[3]);
    LiPrimitive* primitive = polygon ? polygon->owner : nullptr;
    LiState* state = StateOf(primitive);
    LiTextureSpace* space = primitive ? primitive->textureSpace : nullptr;
    const LwVertexTemplate* format = polygon ? polygon->format : nullptr;
    // The hit overwrites the switches and texture space that scan conversion may have chosen, so
    // its next polygon must set them up again.
    NewGeneration();
    SelectSwitches(format, state, space);
    Copy3(s.Pw, point);
    s.modI = distance;
    s.primitive = primitive;
    s.surface = polygon;
    s.two_sided = primitive ? primitive->twoSided : 0;
    gTransform = primitive && !IsIdentity(primitive->transform) ? primitive->transform : nullptr;
    ShadingPoint();
    // Weighted sums over the (up to four) vertices of the hit.
    auto weighted = [&](float* out, int offset, int n) {
        // A null vertex pointer drops its term, which lets a triangle use three of the four slots.
        // `offset` is in bytes and `n` in floats.
        for (int i = 0; i < n; ++i) out[i] = 0.0f;
        for (int k = 0; k < 4; ++k)
            if (l[k])
                for (int i = 0; i < n; ++i) out[i] += w[k] * At(l[k], offset)[i];
    };
    const Switches& o = gOn;
    if (o.normal) {
        weighted(s.N, o.n, 3);
        Unit(s.N);
    } else {
        // Ng must be set before this function is called; it is not written here, and N is not
        // turned here for the side that was hit.
        Copy3(s.N, s.Ng);
    }
    if (o.ci)
        weighted(s.Ci, o.cs, 3);
    else
        Set3(s.Ci, 0.0f, 0.0f, 0.0f);
    if (o.ti)
        weighted(s.Ti, o.ts, 3);
    else
        Set3(s.Ti, 1.0f, 1.0f, 1.0f);
    if (o.uv) {
        float uv[2];
        weighted(uv, o.uvc, 2);
        s.u = uv[0];
        s.v = uv[1];
        if (o.derivatives) {
            weighted(s.dPdu, o.dp, 3);
            // dPdv lies three 4-byte floats after dPdu, hence 12 bytes.
            weighted(s.dPdv, o.dp + 12, 3);
            Unit(s.dPdu);
            Unit(s.dPdv);
        } else {
            Set3(s.dPdu, 1.0f, 0.0f, 0.0f);
            Set3(s.dPdv, 0.0f, 1.0f, 0.0f);
        }
        if (o.steps) {
            float d[2];
            weighted(d, o.du, 2);
            s.du = d[0];
            s.dv = d[1];
        } else {
            s.du = s.dv = 1.0f;
        }
    } else {
        s.u = s.v = 0.0f;
        s.du = s.dv = 1.0f;
        Set3(s.dPdu, 1.0f, 0.0f, 0.0f);
        Set3(s.dPdv, 0.0f, 1.0f, 0.0f);
    }
    // When the state needs no s and t, both keep the values of an earlier sample.
    if (state->needs_st) {
        if (format && format->offsetSt >= 0) {
            float st[2];
            weighted(st, format->offsetSt, 2);
            s.s = st[0];
            s.t = st[1];
            s.ds = s.dt = 0.0f;
        } else {
            s.s = s.P[0];
            s.t = -s.P[1];
            s.ds = s.dt = 1.0f;
        }
    }
    Set3(s.dPds, 1.0f, 0.0f, 0.0f);
    Set3(s.dPdt, 0.0f, -1.0f, 0.0f);
    gSpaceRoutine = nullptr;
    gSpaceBlock = nullptr;
    if (space && space->component) {
        gSpaceRoutine =
            PreviewRoutines() ? space->component->evaluate_preview : space->component->evaluate_full;
        gSpaceBlock = space->parameters;
    }
    RunTextureSpace();
    return state;
}

void LwShadeHit(const float origin[3], const float direction[3], LwPolygon* polygon) {
    LiShadingSample& s = gShadingSample;
    // Goes before LwFillHitSample, which copies Ng into N when the vertices have no normals.
    // Without a polygon the caller must have set Ng.
    if (polygon) Set3(s.Ng, polygon->plane[0], polygon->plane[1], polygon->plane[2]);
    LiState* state = LwFillHitSample(polygon);
    // Replaces the eye by the ray's origin, which for a secondary ray is a different point.
    // `direction` must have unit length, as it becomes `unitI`.
    for (int i = 0; i < 3; ++i) s.I[i] = s.Pw[i] - origin[i];
    Copy3(s.unitI, direction);
    const float dn = direction[0] * s.Ng[0] + direction[1] * s.Ng[1] + direction[2] * s.Ng[2];
    // The ray hits the back when it runs the same way as the normal: direction (0, 0, -1) with Ng
    // (0, 0, -1) gives dn = 1, and both normals are turned to face the ray. Unlike SetContext,
    // this does not depend on `two_sided`.
    s.reverse = dn > 0.0f ? 1 : 0;
    if (s.reverse)
        for (int i = 0; i < 3; ++i) {
            s.Ng[i] = -s.Ng[i];
            s.N[i] = -s.N[i];
        }
    LwSelectShaders(state, PreviewRoutines() ? 1 : 0, 0);
    LwShadeSample();
    gLwColourClamp(s.Co);
}
