// Curved primitives: a quadric or patch surface wrapped as a primitive over
// a parameter rectangle, with the method tables, corners, attachments and
// patch meshes, the decomposition's vertex chain and its output builder.
#include "kernel/geometry/cprims.h"

#include <cmath>
#include <cstring>

#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/quadtree.h"
#include "kernel/geometry/seg2d.h"
#include "kernel/geometry/vec3.h"
#include "kernel/geometry/vislines.h"
#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"
#include "kernel/render/listinline.h"

namespace {

// Guards that make repeated init and term calls harmless. Init clears the terminated flag and term
// clears the initialised one, so the pair can be run again.
bool gInitialised = false;
bool gTerminated = false;
LwFreeList* gCPrimList = nullptr;
LwFreeList* gRootList = nullptr;
LwFreeList* gCornerList = nullptr;
LwFreeList* gVertexList = nullptr;
LwFreeList* gMeshList = nullptr;

// The current vertex template with the layout of the names it was parsed
// from, for filling vertex data from the caller's arrays.
LwVertexTemplate* gTemplate = nullptr;
// Number of valid entries in the two arrays below; LwFillVertexData goes through exactly this
// many.
int gTemplateCount = 0;
LwVertexVariable* gTemplateDeclarations[kLwMaxTemplateIdentifiers];
int gTemplateOffsets[kLwMaxTemplateIdentifiers];

// The decomposition's vertex chain.
int gChainCount = 0;
// The newest vertex comes first. gChainCount must match the chain's length, since
// LwFreeDecompVertices compares it with the pool's count of records in use.
LwDecompVertex* gChainHead = nullptr;
bool gChainHandedOut = true;

// The output builder.
LiPrimitive* gMeshHandle = nullptr;
// The record behind gMeshHandle. The two are set and cleared together, and a null gMesh means that
// finished polygons are handed out as primitives of their own.
LwMeshRecord* gMesh = nullptr;
// The polygon being built. It is not in the mesh's list until LwEndOutputPolygon accepts it, so
// code that ends or drops the output has to free it separately.
LwPolygon* gPolygon = nullptr;
// When set, it is recorded as owner of output polygons in place of the mesh or polygon handle.
LiPrimitive* gOutputOwner = nullptr;

void Report(const char* text) {
    LwReport(kLwMsgGeneral, kLwError, text);
}

bool IsQuadricType(int type) {
    // A range test, so the quadric kinds must stay contiguous between the sphere and the torus.
    return type >= kPrimSphere && type <= kPrimTorus;
}

bool IsPatchType(int type) {
    return type == kPrimPatch || type == kPrimPatch12 || type == kPrimBSplinePatch;
}

// Valid for quadrics and single patches. A patch mesh keeps an LwPatchMeshRecord in `data`, so its
// type has to be tested first.
LwCPrimitive* CPrimData(LiPrimitive* primitive) {
    return static_cast<LwCPrimitive*>(primitive->data);
}

LwQuadricSurface* Quadric(LiPrimitive* primitive) {
    return static_cast<LwQuadricSurface*>(CPrimData(primitive)->surface);
}

LwPatchSurface* Patch(LiPrimitive* primitive) {
    return static_cast<LwPatchSurface*>(CPrimData(primitive)->surface);
}

// The first patch of a patch mesh.
LiPrimitive* FirstPatch(LiPrimitive* mesh) {
    // Null when the mesh has no patches.
    return static_cast<LiPrimitive*>(static_cast<LwPatchMeshRecord*>(mesh->data)->patches.first);
}

void Zero3(float v[3]) {
    v[0] = v[1] = v[2] = 0.0f;
}

// ---- The quadric table ----

const char* QuadricName(LiPrimitive* p) {
    LwSurfaceGeometry* surface = Quadric(p)->surface;
    return surface && surface->procedures->name ? surface->procedures->name() : "";
}

// A deep copy, unlike LwCopyCPrimitive: the surface is duplicated and the primitive's current
// range becomes the whole range of the copy's new root. Corners and attachments are not carried
// over.
LiPrimitive* QuadricCopy(LiPrimitive* p) {
    LwQuadricSurface* copy = LwCopyQuadric(Quadric(p));
    if (!copy) return nullptr;
    LiBound2D range;
    LwGetCPrimitiveRange(p, &range);
    LiPrimitive* result = LwCreateCPrimitive(p->type, copy, &range, CPrimData(p)->bound);
    // LwCreateCPrimitive leaves the surface with its caller when it fails, so the copy has to be
    // released here.
    if (!result) LwReleaseQuadric(copy);
    return result;
}

int QuadricTransform(LiPrimitive* p, const LiTransform* transform) {
    return LwTransformQuadric(Quadric(p), transform);
}

void QuadricNormalAtPoint(LiPrimitive* p, const float point[3], float normal[3]) {
    LwQuadricSurface* q = Quadric(p);
    Zero3(normal);
    if (!q->surface || !q->surface->procedures->normalAtPoint) return;
    q->surface->procedures->normalAtPoint(q->surface, point, normal);
    // The surface's own normal knows nothing of the primitive's orientation, so the sign changed
    // by LwReverseQuadricOrientation is applied here.
    if (q->orientation < 0)
        for (int i = 0; i < 3; ++i) normal[i] = -normal[i];
}

void QuadricParameters(LiPrimitive* p, const float point[3], float* u, float* v) {
    LwQuadricSurface* q = Quadric(p);
    *u = *v = 0.0f;
    if (q->procedures) q->procedures->toParameters(q, point, u, v);
}

void QuadricPoint(LiPrimitive* p, double u, double v, float point[3]) {
    LwQuadricSurface* q = Quadric(p);
    if (q->procedures)
        q->procedures->pointAt(q, u, v, point);
    else
        Zero3(point);
}

void QuadricNormal(LiPrimitive* p, double u, double v, float normal[3]) {
    LwQuadricSurface* q = Quadric(p);
    if (q->procedures)
        q->procedures->normalAt(q, u, v, normal);
    else
        Zero3(normal);
}

void QuadricDerivatives(LiPrimitive* p, double u, double v, float point[3], float dPdu[3],
                        float dPdv[3]) {
    LwQuadricSurface* q = Quadric(p);
    if (q->procedures) {
        q->procedures->derivativesAt(q, u, v, point, dPdu, dPdv);
        return;
    }
    Zero3(point);
    Zero3(dPdu);
    Zero3(dPdv);
}

void QuadricRectangleBound(LiPrimitive* p, const LiBound2D* rect, float box[6]) {
    LwQuadricSurface* q = Quadric(p);
    // Without procedures the box is left as the caller passed it, unlike the evaluators above,
    // which write zeros.
    if (q->procedures) q->procedures->bound(q, rect, box);
}

void QuadricBound(LiPrimitive* p, float box[6]) {
    LwCopyBox(box, CPrimData(p)->bound);
}

// ---- The patch table ----

const char* PatchName(LiPrimitive* p) {
    return Patch(p)->procedures->name();
}

// Follows QuadricCopy, with the patch kind's own copy procedure supplying the new surface.
LiPrimitive* PatchCopy(LiPrimitive* p) {
    LwPatchSurface* copy = Patch(p)->procedures->copy(Patch(p));
    if (!copy) return nullptr;
    LiBound2D range;
    LwGetCPrimitiveRange(p, &range);
    LiPrimitive* result = LwCreateCPrimitive(p->type, copy, &range, CPrimData(p)->bound);
    if (!result) LwReleasePatch(copy);
    return result;
}

int PatchTransform(LiPrimitive* p, const LiTransform* transform) {
    LwTransformPatch(Patch(p), transform);
    return 1;
}

void PatchNormalAtPoint(LiPrimitive* p, const float point[3], float normal[3]) {
    Patch(p)->procedures->normalAtPoint(Patch(p), point, normal);
}

void PatchParameters(LiPrimitive* p, const float point[3], float* u, float* v) {
    Patch(p)->procedures->pointToParameters(Patch(p), point, u, v);
}

void PatchPoint(LiPrimitive* p, double u, double v, float point[3]) {
    // Some kinds evaluate nothing; the point is then the origin.
    Zero3(point);
    Patch(p)->procedures->pointAt(Patch(p), u, v, point);
}

void PatchNormal(LiPrimitive* p, double u, double v, float normal[3]) {
    Zero3(normal);
    Patch(p)->procedures->normalAt(Patch(p), u, v, normal);
}

void PatchDerivatives(LiPrimitive* p, double u, double v, float point[3], float dPdu[3],
                      float dPdv[3]) {
    Zero3(point);
    Zero3(dPdu);
    Zero3(dPdv);
    Patch(p)->procedures->derivativesAt(Patch(p), u, v, point, dPdu, dPdv);
}

void PatchRectangleBound(LiPrimitive*, const LiBound2D*, float[6]) {}

// Measured afresh from the control points, whereas QuadricBound hands back the box stored when the
// primitive was made.
void PatchBound(LiPrimitive* p, float box[6]) {
    LwGetPatchBound(Patch(p), box);
}

// The initialisers are positional and must follow the member order of LwCPrimMethods; the null
// entries are slots that this kind does not provide.
const LwCPrimMethods kQuadricMethods = {
    QuadricName,          QuadricCopy,    QuadricTransform,   nullptr,
    QuadricNormalAtPoint, QuadricParameters, QuadricPoint,   QuadricNormal,
    QuadricDerivatives,   QuadricRectangleBound, QuadricBound, nullptr};

const LwCPrimMethods kPatchMethods = {
    PatchName,          PatchCopy,       PatchTransform,  nullptr,
    PatchNormalAtPoint, PatchParameters, PatchPoint,      PatchNormal,
    PatchDerivatives,   PatchRectangleBound, PatchBound,  nullptr};

// ---- Output builder ----

// Takes the open polygon's vertex instances off, lowering their blocks'
// counts; a block no polygon holds any more is again one never output.
void EmptyOpenPolygon() {
    while (auto* vi = static_cast<LwVertexInstance*>(LwLinkListPop(&gPolygon->vertices))) {
        // A count falling from 1 to 0 is stored as -1, the value LwRenewVertexData gives a fresh
        // block. The block itself is not freed here: it still belongs to its vertex and goes back
        // to the pool with it.
        if (--vi->vertex->useCount == 0) vi->vertex->useCount = -1;
        LwFreeInstanceRecord(vi);
    }
}

}  // namespace

const LwCPrimMethods* LwQuadricMethods() {
    return &kQuadricMethods;
}

const LwCPrimMethods* LwPatchMethods() {
    return &kPatchMethods;
}

// Has to run before primitives, corners or vertices are made, since their records come from the
// pools created here. The template, chain and output state are reset as well, so nothing is
// carried over from before an earlier term call.
void LwInitCPrimitives() {
    if (gInitialised) return;
    gCPrimList = LwNewFreeList("cprim", sizeof(LwCPrimitive));
    gRootList = LwNewFreeList("cprim_root", sizeof(LwCPrimitiveRoot));
    gCornerList = LwNewFreeList("cprim_corner", sizeof(LwCPrimitiveCorner));
    gVertexList = LwNewFreeList("vertex_data", sizeof(LwDecompVertex));
    gMeshList = LwNewFreeList("patch_mesh", sizeof(LwPatchMeshRecord));
    LwInitCurveLoops();
    LwInitDecomposition();
    gTemplate = nullptr;
    gTemplateCount = 0;
    gChainCount = 0;
    gChainHead = nullptr;
    gChainHandedOut = true;
    gMeshHandle = nullptr;
    gMesh = nullptr;
    gPolygon = nullptr;
    gOutputOwner = nullptr;
    gInitialised = true;
    gTerminated = false;
}

void LwTermCPrimitives() {
    if (gTerminated) return;
    gTerminated = true;
    LwTerminateGeometryOptions();
    LwTermSegments2D();
    LwTermQuadTrees();
    LwTermCurveLoops();
    LwTermCurvedSurfaces();
    LwTermDecomposition();
    LwTermVisibleLines();
    // The pool pointers are dropped so that the next init makes new ones. Records taken from the
    // old pools must not be used or returned after this point.
    gCPrimList = gRootList = gCornerList = gVertexList = gMeshList = nullptr;
    gInitialised = false;
}

// Wraps a surface as a primitive over `range`. On success the primitive owns the surface and
// LwDeleteCPrimitiveData will release it; on failure null is returned and the surface remains the
// caller's.
LiPrimitive* LwCreateCPrimitive(int type, void* surface, const LiBound2D* range,
                                const float bound[6]) {
    if (!surface) return nullptr;
    auto* cprim = static_cast<LwCPrimitive*>(LwFreeListGet(gCPrimList));
    if (!cprim) {
        Report("Unable to allocate primitive");
        return nullptr;
    }
    const LwCPrimMethods* methods = nullptr;
    if (IsQuadricType(type))
        methods = &kQuadricMethods;
    else if (type >= kPrimPatch && type <= kPrimBSplinePatch)
        methods = &kPatchMethods;
    if (!methods) {
        Report("LwCreateCPrimitive called for non quadric or patch");
        LwFreeListPut(gCPrimList, cprim);
        return nullptr;
    }
    LiPrimitive* primitive = LwNewPrimitive(type, cprim);
    if (!primitive) {
        Report("Unable to allocate primitive");
        LwFreeListPut(gCPrimList, cprim);
        return nullptr;
    }
    auto* root = static_cast<LwCPrimitiveRoot*>(LwFreeListGet(gRootList));
    if (!root) {
        Report("Unable to allocate primitive");
        // The record is detached first because most of its fields are not filled yet: with null
        // data, LwDeleteCPrimitiveData returns at once. The record is then put back by hand.
        primitive->data = nullptr;
        LiDeletePrimitive(primitive);
        LwFreeListPut(gCPrimList, cprim);
        return nullptr;
    }
    cprim->orientation = 1.0f;
    cprim->surface = surface;
    cprim->methods = methods;
    // The record's own range is a fraction of the root's, so 0..1 both ways means the whole of it.
    // LwGetCPrimitiveRange turns it into surface parameters.
    cprim->range[0] = 0.0f;
    cprim->range[1] = 1.0f;
    cprim->range[2] = 0.0f;
    cprim->range[3] = 1.0f;
    LwCopyBox(cprim->bound, bound);
    for (auto*& corner : cprim->corners) corner = nullptr;
    cprim->root = root;
    // Marks the record that frees the root. Records that refer to the same root without owning it
    // leave it alone when they are freed.
    root->owner = cprim;
    root->uStart = range->umin;
    root->uExtent = range->umax - range->umin;
    root->vStart = range->vmin;
    root->vExtent = range->vmax - range->vmin;
    root->refinement = nullptr;
    root->trimCurves = nullptr;
    root->retained = nullptr;
    root->format = nullptr;
    return primitive;
}

// A shallow copy: both primitives use one data record. The flag stops LwDeleteCPrimitiveData from
// freeing it through the copy, so the original has to outlive its copies.
LiPrimitive* LwCopyCPrimitive(LiPrimitive* primitive) {
    LiPrimitive* copy = LwNewPrimitive(primitive->type, primitive->data);
    if (copy) copy->flags |= kPrimFlagSharedData;
    return copy;
}

void LwFreeCPrimitiveRecord(LiPrimitive* primitive) {
    LwCPrimitive* cprim = CPrimData(primitive);
    LwCPrimitiveRoot* root = cprim->root;
    // The corners go first because returning their vertex blocks needs root->format. For the same
    // reason a record that merely shares a root has to be freed before the root's owner.
    LwFreeCorners(cprim, root ? root->format : nullptr);
    if (root && root->owner == cprim) {
        LwReleaseRefinement(root->refinement);
        LwReleaseTrimCurveSet(root->trimCurves);
        // Both halves are cleared before the record that holds them is freed.
        if (root->retained) {
            LwClearRetained(root->retained, 1);
            LwClearRetained(root->retained, 0);
            LwFreeRetainedRecord(root->retained);
        }
        LwFreeListPut(gRootList, root);
    }
    LwFreeListPut(gCPrimList, cprim);
}

// Frees what `data` owns, or nothing for a shallow copy. A mesh deletes its patches and then its
// points and record. For a single surface the surface is released before the record, because it is
// reached through the record.
void LwDeleteCPrimitiveData(LiPrimitive* primitive) {
    if (!primitive->data || (primitive->flags & kPrimFlagSharedData)) return;
    if (primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        while (auto* patch = static_cast<LiPrimitive*>(LwLinkListPop(&mesh->patches)))
            LiDeletePrimitive(patch);
        LwFreeRenderMemory(mesh->points);
        LwFreeListPut(gMeshList, mesh);
        return;
    }
    if (IsPatchType(primitive->type))
        LwReleasePatch(Patch(primitive));
    else if (IsQuadricType(primitive->type))
        LwReleaseQuadric(Quadric(primitive));
    else
        return;
    LwFreeCPrimitiveRecord(primitive);
}

void LwCPrimitiveBound(LiPrimitive* primitive, float box[6]) {
    if (primitive->type == kPrimPatchMesh)
        LwCopyBox(box, static_cast<LwPatchMeshRecord*>(primitive->data)->bound);
    else
        LwCopyBox(box, CPrimData(primitive)->bound);
    // The scaling is done in the primitive's own space, before the transform, so the margin is
    // transformed along with the box.
    LwScaleBox(box, 1.01);
    if (!LwIsSharedIdentity(primitive->transform)) LwTransformBox(box, primitive->transform);
}

// Maps the record's fractions onto the root's range. With uStart 0.2, uExtent 0.6 and fractions
// 0.5 to 1, u runs from 0.5 to 0.8. A patch mesh has no single root and reports the unit square.
void LwGetCPrimitiveRange(LiPrimitive* primitive, LiBound2D* rect) {
    if (primitive->type == kPrimPatchMesh) {
        LwSetParameterRect(rect, 0, 0, 1, 1);
        return;
    }
    const LwCPrimitive* c = CPrimData(primitive);
    const LwCPrimitiveRoot* r = c->root;
    rect->umin = r->uStart + c->range[0] * r->uExtent;
    rect->umax = r->uStart + c->range[1] * r->uExtent;
    rect->vmin = r->vStart + c->range[2] * r->vExtent;
    rect->vmax = r->vStart + c->range[3] * r->vExtent;
}

void LwSetCPrimitiveRange(LiPrimitive* primitive, const LiBound2D* rect) {
    if (primitive->type == kPrimPatchMesh) return;
    LwCPrimitive* c = CPrimData(primitive);
    // A primitive without corners is left entirely alone, root included, so the corners must be
    // set before a new range can take effect.
    if (!c->corners[0]) return;
    LwCPrimitiveRoot* r = c->root;
    // Just the owner may rewrite the root, which moves the range of the other records sharing it
    // too. For a record that is not the owner, `rect` is not used and the corners are recomputed
    // from its existing fractions.
    if (r->owner == c) {
        r->uStart = rect->umin;
        r->uExtent = rect->umax - rect->umin;
        r->vStart = rect->vmin;
        r->vExtent = rect->vmax - rect->vmin;
    }
    LiBound2D a;
    LwGetCPrimitiveRange(primitive, &a);
    const float uv[4][2] = {{a.umin, a.vmin}, {a.umax, a.vmin}, {a.umax, a.vmax}, {a.umin, a.vmax}};
    for (int i = 0; i < 4; ++i) {
        c->corners[i]->u = uv[i][0];
        c->corners[i]->v = uv[i][1];
    }
}

// ---- Vertex templates and corners ----

LwVertexTemplate* LwSetVertexTemplate(int count, const int* names, int invert) {
    LwVertexTemplate* previous = gTemplate;
    if (count <= 0) {
        gTemplate = nullptr;
        gTemplateCount = 0;
        return nullptr;
    }
    LwVertexTemplate* made = nullptr;
    int value;
    const bool ok = count <= kLwMaxTemplateIdentifiers &&
                    LwCreateVertexTemplate(count, names, &value, gTemplateDeclarations,
                                           gTemplateOffsets, &made);
    if (ok) {
        gTemplate = made;
        gTemplateCount = count;
    } else {
        gTemplate = previous;
    }
    if (!invert) return ok ? nullptr : previous;
    if (ok) {
        gTemplate = previous;
        return previous;
    }
    return nullptr;
}

void LwClearVertexTemplate() {
    gTemplate = nullptr;
    gTemplateCount = 0;
}

LwVertexTemplate* LwCurrentVertexTemplate() {
    return gTemplate;
}

// Copies one vertex's values from the caller's arrays, one array per template variable in the
// order the names were given. A null array leaves that variable as it was. `data` must have the
// current template's layout, because the offsets come from there.
void LwFillVertexData(LwVertexHeader* data, int index, const float* const* values) {
    if (!data) return;
    for (int k = 0; k < gTemplateCount; ++k) {
        const LwVertexVariable* declaration = gTemplateDeclarations[k];
        int floats;
        if (declaration->type == 0) {
            floats = declaration->count;
        } else if (declaration->type >= 1 && declaration->type <= 3) {
            // Types 1 to 3 take three floats per element. A declaration of type 1 with count 2 has
            // 6 floats, so vertex 3 is read from float 18 on.
            floats = 3 * declaration->count;
        } else {
            Report("Unknown parameter type encountered during vertex block creation");
            continue;
        }
        if (!values || !values[k]) continue;
        std::memcpy(LwVertexFloats(data, gTemplateOffsets[k]),
                    values[k] + static_cast<long>(index) * floats, sizeof(float) * floats);
    }
}

LwCPrimitiveCorner* LwNewCorner(float u, float v) {
    auto* corner = static_cast<LwCPrimitiveCorner*>(LwFreeListGet(gCornerList));
    if (!corner) return nullptr;
    corner->u = u;
    corner->v = v;
    corner->s = corner->t = 0.0f;
    corner->vertexData = nullptr;
    if (gTemplate) {
        corner->vertexData = static_cast<LwVertexHeader*>(LwFreeListGet(gTemplate->pool));
        // A corner is still returned when its block cannot be had, with vertexData null;
        // LwFillVertexData accepts that. Just the header is cleared here, and the variables after
        // it are filled separately.
        if (corner->vertexData) {
            std::memset(corner->vertexData, 0, sizeof(LwVertexHeader));
            corner->vertexData->clip[3] = 1.0f;
        }
    }
    return corner;
}

// `format` must be the template whose pool supplied the blocks, which is why callers pass
// root->format and not the current template. A block still counted by a polygon is not returned.
// The pointers are nulled, so a second call does nothing.
void LwFreeCorners(LwCPrimitive* cprim, LwVertexTemplate* format) {
    for (auto*& corner : cprim->corners) {
        if (!corner) continue;
        if (corner->vertexData && corner->vertexData->useCount <= 0 && format)
            LwFreeListPut(format->pool, corner->vertexData);
        LwFreeListPut(gCornerList, corner);
        corner = nullptr;
    }
}

void LwSetCPrimitiveCorners(LiPrimitive* primitive, int count, const int* names,
                            const float* const* values) {
    if (!primitive || !LwIsCurvedType(primitive->type)) return;
    LwClearVertexTemplate();
    LwSetVertexTemplate(count, names, 0);
    if (primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        // Texture coordinates tile the unit square over the grid.
        const double U = mesh->uWrap ? mesh->nu : mesh->nu - 1;
        const double V = mesh->vWrap ? mesh->nv : mesh->nv - 1;
        const int last_u = mesh->uWrap ? mesh->nu - 1 : mesh->nu - mesh->uOrder;
        const int last_v = mesh->vWrap ? mesh->nv - 1 : mesh->nv - mesh->vOrder;
        auto* patch = static_cast<LiPrimitive*>(mesh->patches.first);
        LwVertexTemplate* saved = gTemplate;
        gTemplate = nullptr;  // a mesh's corners carry no vertex data
        // The patches are taken in list order, u varying fastest, so the list must have been built
        // that way. Testing the steps keeps a zero or negative step from looping for ever.
        for (int j = 0; j <= last_v && mesh->vStep > 0; j += mesh->vStep) {
            for (int i = 0; i <= last_u && mesh->uStep > 0 && patch; i += mesh->uStep) {
                LwCPrimitive* c = CPrimData(patch);
                LwFreeCorners(c, c->root->format);
                const float s0 = U > 0 ? float(i / U) : 0, s1 = U > 0 ? float((i + mesh->uStep) / U) : 1;
                const float t0 = V > 0 ? float(j / V) : 0, t1 = V > 0 ? float((j + mesh->vStep) / V) : 1;
                const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
                for (int k = 0; k < 4; ++k) {
                    c->corners[k] = LwNewCorner(uv[k][0], uv[k][1]);
                    if (!c->corners[k]) continue;
                    c->corners[k]->s = st[k][0];
                    c->corners[k]->t = st[k][1];
                }
                // Cleared once the old corners are gone: the new ones have no blocks, so there is
                // no pool to return them to.
                c->root->format = nullptr;
                patch = patch->next;
            }
        }
        gTemplate = saved;
        return;
    }
    LwCPrimitive* c = CPrimData(primitive);
    // Uses the root's old format, since the new template is already current by now and its pool is
    // not where the old blocks came from.
    LwFreeCorners(c, c->root->format);
    LiBound2D a;
    LwGetCPrimitiveRange(primitive, &a);
    const float uv[4][2] = {{a.umin, a.vmin}, {a.umax, a.vmin}, {a.umax, a.vmax}, {a.umin, a.vmax}};
    const float unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Corner k takes vertex `source[k]` of the caller's arrays.
    const int source[4] = {0, 1, 3, 2};
    // The corners go around the rectangle while the caller's vertices come row by row, so corner 2
    // at (umax, vmax) takes vertex 3 and corner 3 at (umin, vmax) takes vertex 2.
    for (int k = 0; k < 4; ++k) {
        c->corners[k] = LwNewCorner(uv[k][0], uv[k][1]);
        if (!c->corners[k]) continue;
        const bool own = primitive->type == kPrimBSplinePatch;
        // A B-spline patch uses its surface parameters as texture coordinates; the other kinds
        // stretch the unit square over the range.
        c->corners[k]->s = own ? uv[k][0] : unit[k][0];
        c->corners[k]->t = own ? uv[k][1] : unit[k][1];
        if (gTemplate) LwFillVertexData(c->corners[k]->vertexData, source[k], values);
    }
    // Remembers which pool the new blocks came from, for LwFreeCorners to use later.
    c->root->format = gTemplate;
}

// A mesh is represented by its first patch, so refinement and trim curves set on a mesh are kept
// on that patch's root. The answer is null for other kinds of primitive, for missing data and for
// an empty mesh, and callers have to test for it.
LwCPrimitiveRoot* LwCPrimitiveRootOf(LiPrimitive* primitive) {
    if (!primitive || !primitive->data || !LwIsCurvedType(primitive->type)) return nullptr;
    if (primitive->type == kPrimPatchMesh) {
        LiPrimitive* first = FirstPatch(primitive);
        return first ? CPrimData(first)->root : nullptr;
    }
    return CPrimData(primitive)->root;
}

// ---- Refinement, trim curves, retained geometry ----

void LwSetCPrimitiveRefinement(LiPrimitive* primitive, void* refinement) {
    if (!primitive || !LwIsCurvedType(primitive->type)) {
        Report("Attempt to set refinement for non patch or quadric");
        return;
    }
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    if (!root) return;
    LwReleaseRefinement(root->refinement);
    root->refinement = static_cast<LiRefinement*>(refinement);
    // The root holds one use of the refinement, given back when it is replaced or when the owning
    // record is freed. Passing null just removes the current one.
    if (root->refinement) root->refinement->useCount++;
}

void LwGetCPrimitiveRefinement(LiPrimitive* primitive, void** refinement) {
    *refinement = nullptr;
    if (!primitive) return;
    if (!LwIsCurvedType(primitive->type)) {
        Report("Attempt to get refinement from non patch or quadric");
        return;
    }
    // The use count is not raised, so the caller borrows the pointer and must not release it.
    if (LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive)) *refinement = root->refinement;
}

void LwSetCPrimitiveTrimCurves(LiPrimitive* primitive, void* trim) {
    if (!primitive || !LwIsCurvedType(primitive->type)) return;
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    if (!root) return;
    auto* set = static_cast<LwTrimCurveSet*>(trim);
    // The new set is counted before the old one is released, so setting the same set again cannot
    // drop its count to zero in between.
    if (set) set->refCount++;
    LwReleaseTrimCurveSet(root->trimCurves);
    root->trimCurves = set;
}

namespace {

// The two halves of a retained record are chosen by `which`: nonzero for the primitives, zero for
// the points.
bool HasHalf(LwRetainedGeometry* record, int which) {
    if (!record) return false;
    if (which) {
        LwLinkList probe;
        LwLinkListClear(&probe);
        if (!LwGetRetainedPrimitives(record, &probe)) return false;
        // The probe only borrowed the primitives' links; they are unlinked
        // from nothing else, so clearing it is enough.
        for (auto* p = static_cast<LiPrimitive*>(probe.first); p;) {
            LiPrimitive* next = p->next;
            p->next = nullptr;
            p = next;
        }
        return true;
    }
    void* points;
    void* extra;
    return LwGetRetainedPoints(record, &points, &extra) != 0;
}

// Returns 0 when nothing was cleared, 2 when the other half is still held, and 1 when the record
// became empty and was freed too. `which` has to be 0 or 1, since `1 - which` picks the other
// half.
int FreeRetainedHalf(LwCPrimitiveRoot* root, int which) {
    if (!root || !root->retained) return 0;
    if (!LwClearRetained(root->retained, which)) return 0;
    if (HasHalf(root->retained, 1 - which)) return 2;
    LwFreeRetainedRecord(root->retained);
    root->retained = nullptr;
    return 1;
}

LwRetainedGeometry* RetainedRecord(LwCPrimitiveRoot* root) {
    // Made on first use, so a root without retained geometry has no record. The result is null if
    // one cannot be made.
    if (!root->retained) root->retained = LwNewRetainedGeometry();
    return root->retained;
}

}  // namespace

int LwFreeRetainedGeometry(LiPrimitive* primitive, int which) {
    if (!primitive || !LwIsCurvedType(primitive->type)) return 0;
    if (primitive->type == kPrimPatchMesh) {
        int result = 0;
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        for (auto* p = static_cast<LiPrimitive*>(mesh->patches.first); p; p = p->next) {
            const int r = FreeRetainedHalf(CPrimData(p)->root, which);
            // The mesh reports the largest answer among its patches, so 2 means that at least one
            // of them still holds its other half.
            if (r > result) result = r;
        }
        return result;
    }
    return FreeRetainedHalf(CPrimData(primitive)->root, which);
}

// A mesh counts as retained if every patch has the half asked for; one patch without it, or a mesh
// without patches, gives 0.
int LwHasRetainedGeometry(LiPrimitive* primitive, int which) {
    if (!primitive || !LwIsCurvedType(primitive->type)) return 0;
    if (primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        if (!mesh->patches.first) return 0;
        for (auto* p = static_cast<LiPrimitive*>(mesh->patches.first); p; p = p->next)
            if (!HasHalf(CPrimData(p)->root->retained, which)) return 0;
        return 1;
    }
    return HasHalf(CPrimData(primitive)->root->retained, which) ? 1 : 0;
}

int LwRefinementFlag(LiPrimitive* primitive, int which) {
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    // A primitive without a root or refinement still gets an answer, because LwEffectiveRefinement
    // is given null and its result is read directly.
    const LiRefinement* r = LwEffectiveRefinement(root ? root->refinement : nullptr, 1);
    return (which ? r->retainPolygons : r->retainLines) ? 1 : 0;
}

int LwAddRetainedPolygons(LiPrimitive* primitive, LwLinkList* list) {
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    // An empty list is refused before RetainedRecord is called, so no record is created for
    // nothing.
    if (!root || !list || list->count == 0) return 0;
    LwRetainedGeometry* record = RetainedRecord(root);
    return record ? LwSetRetainedPrimitives(record, list) : 0;
}

int LwGetRetainedPolygons(LiPrimitive* primitive, LwLinkList* list) {
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    return root && root->retained ? LwGetRetainedPrimitives(root->retained, list) : 0;
}

int LwSetRetainedData(LiPrimitive* primitive, void* block, void* data) {
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    // `data` is required, while a null `block` is passed through as it is.
    if (!root || !data) return 0;
    LwRetainedGeometry* record = RetainedRecord(root);
    return record ? LwSetRetainedPoints(record, block, data) : 0;
}

int LwGetRetainedData(LiPrimitive* primitive, void** block, void** data) {
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    return root && root->retained ? LwGetRetainedPoints(root->retained, block, data) : 0;
}

// ---- Quadric queries ----

int LwGetQuadricParameter(LiPrimitive* primitive, int which, float* value) {
    *value = 0.0f;
    if (!primitive || !IsQuadricType(primitive->type) || (which != 1 && which != 2)) return 0;
    LwSurfaceGeometry* surface = Quadric(primitive)->surface;
    if (!surface || !surface->procedures->parameter) return 0;
    surface->procedures->parameter(surface, 1, value);
    return 1;
}

void LwGetQuadricFrame(LiPrimitive* primitive, float origin[3], float axis[3]) {
    if (!primitive || !IsQuadricType(primitive->type)) return;
    LwSurfaceGeometry* surface = Quadric(primitive)->surface;
    // With no surface, or for a primitive that is not a quadric, origin and axis are left
    // untouched, so the caller should set them beforehand if it reads them regardless.
    if (surface) surface->procedures->frame(surface, origin, axis);
}

void LwSetQuadricReference(LiPrimitive* primitive, const float direction[3]) {
    if (!primitive || !IsQuadricType(primitive->type)) return;
    LwSetQuadricPole(Quadric(primitive), direction);
}

// Turns the quadric's frame towards a point, or away from it. With the origin at (0,0,0), the
// point (0,0,5) and `away` zero, the direction is (0,0,1). Returns 0 when the point is within 1e-5
// of the origin, where there is no direction to take.
int LwOrientQuadricTo(LiPrimitive* primitive, const float point[3], int away) {
    if (!primitive || !IsQuadricType(primitive->type)) return 0;
    LwQuadricSurface* q = Quadric(primitive);
    if (!q->surface) return 0;
    float origin[3], axis[3];
    q->surface->procedures->frame(q->surface, origin, axis);
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = away ? origin[i] - point[i] : point[i] - origin[i];
    const double length = lw_vec3::Length(d);
    if (length < 1e-5) return 0;
    for (float& x : d) x = static_cast<float>(x / length);
    return LwResetQuadricFrame(q, d);
}

void LwReverseQuadricOrientation(LiPrimitive* primitive) {
    if (!primitive || !IsQuadricType(primitive->type)) return;
    Quadric(primitive)->orientation = -Quadric(primitive)->orientation;
}

// ---- Patch bases and patch meshes ----

int LwSetPatchBases(LiPrimitive* primitive, const float* u_basis, const float* v_basis) {
    // On a mesh, patches that are not bicubic are passed over silently and the result is 1. A
    // single patch has to be bicubic, or an error is reported and 0 returned.
    if (primitive && primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        for (auto* p = static_cast<LiPrimitive*>(mesh->patches.first); p; p = p->next)
            if (Patch(p)->kind == kLwPatchBicubic) LwSetBicubicBases(Patch(p), u_basis, v_basis);
        return 1;
    }
    if (!primitive || primitive->type != kPrimPatch) {
        Report("Attempt to set bases for non-patch primitive");
        return 0;
    }
    if (Patch(primitive)->kind != kLwPatchBicubic) {
        Report("Attempt to set bases for bi-linear patch primitive");
        return 0;
    }
    return LwSetBicubicBases(Patch(primitive), u_basis, v_basis);
}

int LwGetPatchBases(LiPrimitive* primitive, float** u_basis, float** v_basis) {
    *u_basis = *v_basis = nullptr;
    if (!primitive) return 0;
    // A mesh answers with the bases of its first patch; an empty one ends in the error below. The
    // pointers handed out come straight from LwGetBicubicBases, and no copy is made here.
    if (primitive->type == kPrimPatchMesh) primitive = FirstPatch(primitive);
    if (!primitive || primitive->type != kPrimPatch) {
        Report("Attempt to get bases from non-patch primitive");
        return 0;
    }
    if (Patch(primitive)->kind != kLwPatchBicubic) {
        Report("Attempt to get bases from bi-linear patch primitive");
        return 0;
    }
    const float* u;
    const float* v;
    LwGetBicubicBases(Patch(primitive), &u, &v);
    *u_basis = const_cast<float*>(u);
    *v_basis = const_cast<float*>(v);
    return 1;
}

// On success the mesh takes over both the point grid and the patches, and LwDeleteCPrimitiveData
// frees them. On failure the caller still owns both and its list is unchanged.
LiPrimitive* LwNewPatchMeshPrimitive(int nu, int u_order, int u_step, int u_wrap, int nv,
                                     int v_order, int v_step, int v_wrap, float* points,
                                     LwLinkList* patches) {
    auto* mesh = static_cast<LwPatchMeshRecord*>(LwFreeListGet(gMeshList));
    if (!mesh) return nullptr;
    LiPrimitive* primitive = LwNewPrimitive(kPrimPatchMesh, mesh);
    if (!primitive) {
        LwFreeListPut(gMeshList, mesh);
        return nullptr;
    }
    *mesh = {nu, u_order, u_step, u_wrap, nv, v_order, v_step, v_wrap, points, *patches, {}};
    // The list was copied by value into the record, so the caller's is emptied to keep two lists
    // from claiming the same patches. The bound is then taken with the points read as rational,
    // dividing by each weight.
    LwLinkListClear(patches);
    LwBoundControlGrid(1, nu, nv, points, mesh->bound);
    return primitive;
}

// ---- Derivatives ----

void LwDerivativesAt(LiPrimitive* primitive, double u, double v, float point[3], float dPdu[3],
                     float dPdv[3]) {
    // Evaluates at (u, v) and repairs derivatives too short to give a direction, as dPdu is at the
    // apex of a cone. The point itself is left as evaluated.
    CPrimData(primitive)->methods->derivativesAt(primitive, u, v, point, dPdu, dPdv);
    if (lw_vec3::Length(dPdu) < 1e-5 || lw_vec3::Length(dPdv) < 1e-5)
        LwAverageDerivatives(primitive, u, v, 0, dPdu, dPdv);
}

// Replaces derivatives by the mean of four samples, 1% of the range away in u and v. With `force`
// zero just a derivative shorter than 1e-5 is replaced, so dPdu and dPdv must hold values on
// entry; with `force` set both are.
void LwAverageDerivatives(LiPrimitive* primitive, double u, double v, int force, float dPdu[3],
                          float dPdv[3]) {
    LiBound2D r;
    LwGetCPrimitiveRange(primitive, &r);
    const double a = 0.01 * (double(r.umax) - r.umin);
    const double b = 0.01 * (double(r.vmax) - r.vmin);
    // Both samples of a direction fall on one side at the rectangle's edge.
    double left = -a, right = a, down = -b, up = b;
    // With u from 0 to 1 the step is 0.01. At u = 0.5 the samples lie at 0.49 and 0.51; at u = 0
    // the left one moves too, so both lie at 0.01 and stay within the surface.
    if (u - a < r.umin) left = a;
    if (u + a > r.umax) right = -a;
    if (v - b < r.vmin) down = b;
    if (v + b > r.vmax) up = -b;
    const double su[4] = {u + left, u + right, u + right, u + left};
    const double sv[4] = {v + down, v + down, v + up, v + up};
    double mean_u[3] = {0, 0, 0}, mean_v[3] = {0, 0, 0};
    const LwCPrimMethods* m = CPrimData(primitive)->methods;
    for (int i = 0; i < 4; ++i) {
        float p[3], du[3], dv[3];
        m->derivativesAt(primitive, su[i], sv[i], p, du, dv);
        for (int c = 0; c < 3; ++c) {
            mean_u[c] += 0.25 * du[c];
            mean_v[c] += 0.25 * dv[c];
        }
    }
    const bool short_u = force || lw_vec3::Length(dPdu) < 1e-5;
    const bool short_v = force || lw_vec3::Length(dPdv) < 1e-5;
    for (int c = 0; c < 3; ++c) {
        if (short_u) dPdu[c] = static_cast<float>(mean_u[c]);
        if (short_v) dPdv[c] = static_cast<float>(mean_v[c]);
    }
}

// ---- The decomposition's vertex chain ----

void LwResetDecompVertices(int count, LwDecompVertex* head) {
    // Replaces the chain without freeing the vertices on the old one, so they must have been freed
    // or taken over before.
    gChainCount = count;
    gChainHead = head;
    gChainHandedOut = false;
}

// The chain is not detached: the caller sees the same records that LwFreeDecompVertices will free.
void LwGetDecompVertices(int* count, LwDecompVertex** head) {
    *count = gChainCount;
    *head = gChainHead;
    gChainHandedOut = true;
}

// Takes a vertex, with a data block if there is a current template, and puts it at the head of the
// chain. If the block cannot be had, the vertex is put back and the chain is unchanged.
LwDecompVertex* LwNewDecompVertex(float u, float v) {
    auto* vertex = static_cast<LwDecompVertex*>(LwFreeListTake(gVertexList));
    if (!vertex) return nullptr;
    vertex->u = u;
    vertex->v = v;
    vertex->s = vertex->t = 0.0f;
    vertex->vertexData = nullptr;
    vertex->front = 0;
    vertex->facing = 3;
    vertex->towards[0] = vertex->towards[1] = nullptr;
    if (gTemplate && !LwRenewVertexData(vertex)) {
        LwFreeListPut(gVertexList, vertex);
        return nullptr;
    }
    vertex->next = gChainHead;
    gChainHead = vertex;
    gChainCount++;
    return vertex;
}

// Gives the vertex a fresh block, for example when its old one must stay with a polygon. The old
// pointer is overwritten without being freed, so someone else has to hold it. Without a template
// the vertex is left with no data, and that counts as success.
int LwRenewVertexData(LwDecompVertex* vertex) {
    vertex->vertexData = nullptr;
    if (!gTemplate) return 1;
    auto* block = static_cast<LwVertexHeader*>(LwFreeListTake(gTemplate->pool));
    if (!block) return 0;
    block->useCount = -1;
    vertex->vertexData = block;
    return 1;
}

void LwFreeDecompVertex(LwDecompVertex* vertex) {
    LwVertexHeader* block = vertex->vertexData;
    // A block with a positive count belongs to output polygons and outlives the vertex. The others
    // go to the current template's pool, so the template must not change between making vertices
    // and freeing them. The vertex is not unlinked from the chain here.
    if (block && block->useCount <= 0 && gTemplate) LwFreeListGiveBack(gTemplate->pool, block);
    LwFreeListGiveBack(gVertexList, vertex);
}

void LwFreeDecompVertices() {
    LwDecompVertex* head = gChainHead;
    if (gVertexList && gVertexList->in_use == gChainCount) {
        // Every live vertex record is on the chain: only their blocks go back
        // one by one, the records' list empties in one go.
        if (gTemplate)
            for (LwDecompVertex* v = head; v; v = v->next) {
                LwVertexHeader* block = v->vertexData;
                if (block && block->useCount <= 0) LwFreeListGiveBack(gTemplate->pool, block);
            }
        LwFreeListDropAll(gVertexList);
    } else {
        while (head) {
            // Read before the call, since the record is back in the pool afterwards.
            LwDecompVertex* next = head->next;
            LwFreeDecompVertex(head);
            head = next;
        }
    }
    LwResetDecompVertices(0, nullptr);
}

void LwPopDecompVertex(LwDecompVertex* vertex) {
    // Only the newest vertex can be taken back, as the chain is linked one way; another vertex is
    // ignored without a report.
    if (!vertex || vertex != gChainHead) return;
    gChainHead = vertex->next;
    gChainCount--;
    LwFreeDecompVertex(vertex);
}

// Starts a new chain with one vertex for each corner, so the corners must have been set. On
// failure it returns 0, the vertices already made stay on the chain for LwFreeDecompVertices, and
// later entries of `vertices` are not written.
int LwMakeCornerVertices(LwCPrimitive* cprim, void (*visit)(LwDecompVertex* vertex),
                         LwDecompVertex* vertices[4]) {
    LwResetDecompVertices(0, nullptr);
    for (int i = 0; i < 4; ++i) {
        const LwCPrimitiveCorner* corner = cprim->corners[i];
        vertices[i] = corner ? LwNewDecompVertex(corner->u, corner->v) : nullptr;
        if (!vertices[i]) return 0;
        vertices[i]->s = corner->s;
        vertices[i]->t = corner->t;
        // Called after u, v, s and t are in place, so the visitor can use them.
        if (visit) visit(vertices[i]);
    }
    return 1;
}

// ---- Output builder ----

int LwBeginOutputMesh() {
    // One mesh can be open at a time. A failure leaves no mesh open, and polygons ended after it
    // would come out one by one.
    if (gMeshHandle) return 0;
    LwMeshRecord* mesh = LwNewMeshRecord();
    if (!mesh) return 0;
    LiPrimitive* handle = LwNewPrimitive(kPrimPolygonMesh, mesh);
    if (!handle) {
        LwFreeMeshRecord(mesh);
        return 0;
    }
    mesh->format = gTemplate;
    gMesh = mesh;
    gMeshHandle = handle;
    return 1;
}

// Closes the mesh and hands it to the caller. A polygon still open is discarded, not finished. A
// mesh that gathered no polygons is deleted, so null can mean simply that there was no output.
LiPrimitive* LwEndOutputMesh() {
    if (gPolygon) {
        EmptyOpenPolygon();
        LwFreePolygonRecord(gPolygon);
        gPolygon = nullptr;
    }
    gOutputOwner = nullptr;
    LiPrimitive* handle = gMeshHandle;
    gMeshHandle = nullptr;
    gMesh = nullptr;
    if (handle && static_cast<LwMeshRecord*>(handle->data)->polygons.count == 0) {
        LiDeletePrimitive(handle);
        return nullptr;
    }
    return handle;
}

int LwBeginOutputPolygon() {
    // Inside a mesh, a polygon that came out degenerate stays open and empty, and is reused here.
    // One that still has vertices must be ended first, so the answer is then 0.
    if (gPolygon) return gMesh && gPolygon->vertices.count == 0 ? 1 : 0;
    LwPolygon* polygon = LwNewPolygonRecord(gTemplate);
    if (!polygon) return 0;
    // A polygon outside a mesh gets its owner in LwEndOutputPolygon, because its handle does not
    // exist yet.
    if (gMesh) polygon->owner = gOutputOwner ? gOutputOwner : gMeshHandle;
    gPolygon = polygon;
    return 1;
}

int LwAddOutputVertex(LwVertexHeader* block) {
    if (!gPolygon || !block) return 0;
    LwVertexInstance* instance = LwNewInstanceOf(block);
    if (!instance) return 0;
    // An unheld block is marked -1, and adding 1 to that would give 0 and still read as unheld, so
    // counts of zero or less jump to 1. A block shared by two polygons goes from 1 to 2.
    block->useCount = block->useCount <= 0 ? 1 : block->useCount + 1;
    LwLinkListAppendInline(&gPolygon->vertices, instance);
    return 1;
}

void LwDropOutputVertex() {
    if (!gPolygon) return;
    auto* vi = static_cast<LwVertexInstance*>(LwLinkListPop(&gPolygon->vertices));
    if (!vi) return;
    // The same step from 0 to -1 as in EmptyOpenPolygon, so the block can go back to its pool with
    // its vertex.
    if (--vi->vertex->useCount == 0) vi->vertex->useCount = -1;
    LwFreeInstanceRecord(vi);
}

// Finishes the open polygon. Inside a mesh the result is null on success as well, because the
// polygon went into the mesh's list; a handle comes back just for a polygon outside a mesh.
LiPrimitive* LwEndOutputPolygon() {
    if (!gPolygon) return nullptr;
    // Fewer than three vertices, or no plane through them, makes the polygon degenerate, and it is
    // dropped below.
    if (gPolygon->vertices.count > 2 && LwComputePolygonPlane(gPolygon)) {
        if (gMesh) {
            LwLinkListAppendInline(&gMesh->polygons, gPolygon);
            gPolygon = nullptr;
            return nullptr;
        }
        LiPrimitive* handle = LwNewPrimitive(kPrimPolygon, gPolygon);
        if (!handle) {
            EmptyOpenPolygon();
            LwFreePolygonRecord(gPolygon);
            gPolygon = nullptr;
            return nullptr;
        }
        gPolygon->owner = gOutputOwner ? gOutputOwner : handle;
        // The owner applies to a single polygon outside a mesh. Inside a mesh it stays set for the
        // following polygons until the mesh is ended or abandoned.
        gOutputOwner = nullptr;
        gPolygon = nullptr;
        return handle;
    }
    if (gPolygon->vertices.count == 0) return nullptr;
    // The vertices are given back in both cases. Inside a mesh the emptied record stays open for
    // the next LwBeginOutputPolygon; outside it is freed.
    EmptyOpenPolygon();
    if (!gMesh) {
        LwFreePolygonRecord(gPolygon);
        gPolygon = nullptr;
    }
    return nullptr;
}

// Inside a mesh this has to be called before LwBeginOutputPolygon, which reads it there; outside a
// mesh it is read when the polygon ends.
void LwSetOutputOwner(LiPrimitive* primitive) {
    gOutputOwner = primitive;
}

void LwAbandonOutput() {
    // The open polygon is not yet in the mesh's list, so deleting the mesh would not reach it and
    // it is freed first. The vertex counts are lowered on the way, which lets the blocks return to
    // their pool with the chain.
    if (gPolygon) {
        EmptyOpenPolygon();
        LwFreePolygonRecord(gPolygon);
        gPolygon = nullptr;
    }
    gOutputOwner = nullptr;
    if (gMeshHandle) LiDeletePrimitive(gMeshHandle);
    gMeshHandle = nullptr;
    gMesh = nullptr;
}
