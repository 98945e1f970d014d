// Curved primitives: a quadric or patch surface wrapped as a primitive over
// a parameter rectangle. Decomposition into polygons and profile lines
// comes with the decomposition module; until then both produce nothing.
#include <cmath>

#include "kernel/geometry/cprims.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"

namespace {

bool gInitialised = false;
LwFreeList* gCPrimList = nullptr;
LwFreeList* gRootList = nullptr;
LwFreeList* gMeshList = nullptr;

void Report(const char* text) {
    LwReport(kLwMsgGeneral, kLwError, text);
}

bool IsQuadricType(int type) {
    return type >= kPrimSphere && type <= kPrimTorus;
}

bool IsPatchType(int type) {
    return type >= kPrimPatch && type <= kPrimBSplinePatch && type != kPrimPatchMesh;
}

}  // namespace

void LwInitCPrimitives() {
    if (gInitialised) return;
    gCPrimList = LwNewFreeList("cprim", sizeof(LwCPrimitive));
    gRootList = LwNewFreeList("cprim_root", sizeof(LwCPrimitiveRoot));
    gMeshList = LwNewFreeList("patch_mesh", sizeof(LwPatchMeshRecord));
    LwInitCurveLoops();
    gInitialised = true;
}

void LwTermCPrimitives() {
    if (!gInitialised) return;
    LwTermCurveLoops();
    LwTermCurvedSurfaces();
    LwTerminateGeometryOptions();
    gCPrimList = gRootList = gMeshList = nullptr;
    gInitialised = false;
}

LiPrimitive* LwCreateCPrimitive(int type, void* surface, const LiBound2D* range,
                                const float bound[6]) {
    if (!surface) return nullptr;
    auto* cprim = static_cast<LwCPrimitive*>(LwFreeListGet(gCPrimList));
    if (!cprim) {
        Report("Unable to allocate primitive");
        return nullptr;
    }
    if (!IsQuadricType(type) && !IsPatchType(type)) {
        Report("LwCreateCPrimitive called for non quadric or patch");
        LwFreeListPut(gCPrimList, cprim);
        return nullptr;
    }
    auto* root = static_cast<LwCPrimitiveRoot*>(LwFreeListGet(gRootList));
    if (!root) {
        Report("Unable to allocate primitive");
        LwFreeListPut(gCPrimList, cprim);
        return nullptr;
    }
    LiPrimitive* primitive = LwNewPrimitive(type, cprim);
    if (!primitive) {
        LwFreeListPut(gRootList, root);
        LwFreeListPut(gCPrimList, cprim);
        return nullptr;
    }
    cprim->orientation = 1.0f;
    cprim->surface = surface;
    cprim->methods = nullptr;
    cprim->range[0] = 0.0f;
    cprim->range[1] = 1.0f;
    cprim->range[2] = 0.0f;
    cprim->range[3] = 1.0f;
    LwCopyBox(cprim->bound, bound);
    for (void*& corner : cprim->corners) corner = nullptr;
    cprim->root = root;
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

LiPrimitive* LwCopyCPrimitive(LiPrimitive* primitive) {
    LiPrimitive* copy = LwNewPrimitive(primitive->type, primitive->data);
    if (copy) copy->flags |= kPrimFlagSharedData;
    return copy;
}

void LwFreeCPrimitiveRecord(LiPrimitive* primitive) {
    auto* cprim = static_cast<LwCPrimitive*>(primitive->data);
    if (cprim->root && cprim->root->owner == cprim) {
        LwReleaseRefinement(static_cast<LiRefinement*>(cprim->root->refinement));
        LwReleaseTrimCurveSet(static_cast<LwTrimCurveSet*>(cprim->root->trimCurves));
        LwFreeListPut(gRootList, cprim->root);
    }
    LwFreeListPut(gCPrimList, cprim);
}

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
    auto* cprim = static_cast<LwCPrimitive*>(primitive->data);
    if (IsPatchType(primitive->type))
        LwReleasePatch(static_cast<LwPatchSurface*>(cprim->surface));
    else if (IsQuadricType(primitive->type))
        LwReleaseQuadric(static_cast<LwQuadricSurface*>(cprim->surface));
    else
        return;
    LwFreeCPrimitiveRecord(primitive);
}

void LwCPrimitiveBound(LiPrimitive* primitive, float box[6]) {
    if (primitive->type == kPrimPatchMesh)
        LwCopyBox(box, static_cast<LwPatchMeshRecord*>(primitive->data)->bound);
    else
        LwCopyBox(box, static_cast<LwCPrimitive*>(primitive->data)->bound);
    LwScaleBox(box, 1.01);
    if (!LwIsSharedIdentity(primitive->transform)) LwTransformBox(box, primitive->transform);
}

void LwDecomposeCPrimitive(LiPrimitive*, LwLinkList*) {}

void LwProfileCPrimitive(LiPrimitive*, int, LwLinkList*) {}

namespace {

// The root whose attachments a primitive uses: a patch mesh's first patch's.
LwCPrimitiveRoot* AttachmentRoot(LiPrimitive* primitive) {
    if (!primitive || !primitive->data) return nullptr;
    if (primitive->type == kPrimPatchMesh) {
        auto* first = static_cast<LiPrimitive*>(
            static_cast<LwPatchMeshRecord*>(primitive->data)->patches.first);
        return first ? static_cast<LwCPrimitive*>(first->data)->root : nullptr;
    }
    if (!IsQuadricType(primitive->type) && !IsPatchType(primitive->type)) return nullptr;
    return static_cast<LwCPrimitive*>(primitive->data)->root;
}

}  // namespace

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
    mesh->nu = nu;
    mesh->uOrder = u_order;
    mesh->uStep = u_step;
    mesh->uWrap = u_wrap;
    mesh->nv = nv;
    mesh->vOrder = v_order;
    mesh->vStep = v_step;
    mesh->vWrap = v_wrap;
    mesh->points = points;
    LwLinkListClear(&mesh->patches);
    if (patches) LwLinkListJoin(&mesh->patches, patches);
    LwBoundControlGrid(1, nu, nv, points, mesh->bound);
    return primitive;
}

void LwSetCPrimitiveCorners(LiPrimitive*, int, const int*, const float* const*) {}

void LwGetCPrimitiveRange(LiPrimitive* primitive, LiBound2D* range) {
    LwCPrimitiveRoot* root = AttachmentRoot(primitive);
    if (!root || primitive->type == kPrimPatchMesh) {
        LwSetParameterRect(range, 0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    const float* r = static_cast<LwCPrimitive*>(primitive->data)->range;
    range->umin = root->uStart + r[0] * root->uExtent;
    range->umax = root->uStart + r[1] * root->uExtent;
    range->vmin = root->vStart + r[2] * root->vExtent;
    range->vmax = root->vStart + r[3] * root->vExtent;
}

void LwSetCPrimitiveRange(LiPrimitive* primitive, const LiBound2D* range) {
    if (!primitive || primitive->type == kPrimPatchMesh) return;
    auto* cprim = static_cast<LwCPrimitive*>(primitive->data);
    if (!cprim || !cprim->root || cprim->root->owner != cprim) return;
    cprim->root->uStart = range->umin;
    cprim->root->uExtent = range->umax - range->umin;
    cprim->root->vStart = range->vmin;
    cprim->root->vExtent = range->vmax - range->vmin;
}

void LwSetCPrimitiveRefinement(LiPrimitive* primitive, void* refinement) {
    LwCPrimitiveRoot* root = AttachmentRoot(primitive);
    if (!root) {
        Report("Attempt to set refinement for non patch or quadric");
        return;
    }
    auto* r = static_cast<LiRefinement*>(refinement);
    if (r) r->useCount++;
    LwReleaseRefinement(static_cast<LiRefinement*>(root->refinement));
    root->refinement = r;
}

void LwGetCPrimitiveRefinement(LiPrimitive* primitive, void** refinement) {
    *refinement = nullptr;
    if (!primitive) return;
    LwCPrimitiveRoot* root = AttachmentRoot(primitive);
    if (!root) {
        Report("Attempt to get refinement from non patch or quadric");
        return;
    }
    *refinement = root->refinement;
}

void LwSetCPrimitiveTrimCurves(LiPrimitive* primitive, void* trim) {
    LwCPrimitiveRoot* root = AttachmentRoot(primitive);
    if (!root) return;
    auto* set = static_cast<LwTrimCurveSet*>(trim);
    if (set) set->refCount++;
    LwReleaseTrimCurveSet(static_cast<LwTrimCurveSet*>(root->trimCurves));
    root->trimCurves = set;
}

int LwSetPatchBases(LiPrimitive* primitive, const float* u_basis, const float* v_basis) {
    if (primitive && primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        for (auto* p = static_cast<LiPrimitive*>(mesh->patches.first); p; p = p->next)
            LwSetBicubicBases(static_cast<LwPatchSurface*>(static_cast<LwCPrimitive*>(p->data)->surface),
                              u_basis, v_basis);
        return 1;
    }
    if (!primitive || !IsPatchType(primitive->type)) {
        Report("Attempt to set bases for non-patch primitive");
        return 0;
    }
    auto* patch = static_cast<LwPatchSurface*>(static_cast<LwCPrimitive*>(primitive->data)->surface);
    if (!LwSetBicubicBases(patch, u_basis, v_basis)) {
        Report("Attempt to set bases for bi-linear patch primitive");
        return 0;
    }
    return 1;
}

int LwGetPatchBases(LiPrimitive* primitive, float** u_basis, float** v_basis) {
    *u_basis = *v_basis = nullptr;
    if (!primitive) return 0;
    if (primitive->type == kPrimPatchMesh) {
        auto* first = static_cast<LiPrimitive*>(
            static_cast<LwPatchMeshRecord*>(primitive->data)->patches.first);
        return first ? LwGetPatchBases(first, u_basis, v_basis) : 0;
    }
    if (!IsPatchType(primitive->type)) {
        Report("Attempt to get bases from non-patch primitive");
        return 0;
    }
    auto* patch = static_cast<LwPatchSurface*>(static_cast<LwCPrimitive*>(primitive->data)->surface);
    const float *u = nullptr, *v = nullptr;
    if (!LwGetBicubicBases(patch, &u, &v)) {
        Report("Attempt to get bases from bi-linear patch primitive");
        return 0;
    }
    *u_basis = const_cast<float*>(u);
    *v_basis = const_cast<float*>(v);
    return 1;
}

int LwOrientQuadricTo(LiPrimitive* primitive, const float point[3], int away) {
    if (!primitive || !IsQuadricType(primitive->type)) return 0;
    auto* quadric =
        static_cast<LwQuadricSurface*>(static_cast<LwCPrimitive*>(primitive->data)->surface);
    if (!quadric || !quadric->surface) return 0;
    float origin[3], axis[3];
    quadric->surface->procedures->frame(quadric->surface, origin, axis);
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = away ? origin[i] - point[i] : point[i] - origin[i];
    const double length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    if (length < 1e-5) return 0;
    for (float& x : d) x = static_cast<float>(x / length);
    return LwResetQuadricFrame(quadric, d);
}

namespace {

int RayHitsPolygon(LwPolygon* polygon, const float origin[3], const float direction[3], float* t) {
    const float* p = polygon->plane;
    const double g = double(p[0]) * direction[0] + double(p[1]) * direction[1] + double(p[2]) * direction[2];
    if (std::fabs(g) < 1e-4) return 0;
    const double distance =
        -(double(p[0]) * origin[0] + double(p[1]) * origin[1] + double(p[2]) * origin[2] + p[3]) / g;
    const float hit[3] = {static_cast<float>(origin[0] + distance * direction[0]),
                          static_cast<float>(origin[1] + distance * direction[1]),
                          static_cast<float>(origin[2] + distance * direction[2])};
    if (!LwPointInPolygon(hit, polygon)) return 0;
    *t = static_cast<float>(distance);
    return 1;
}

}  // namespace

int LwRayHitsPrimitive(LiPrimitive* primitive, const float origin[3], const float direction[3],
                       float t_min, float t_max, float* t) {
    const int type = primitive->type;
    float best = 1e20f;
    bool hit = false;
    if (type == kPrimPolygon || type == kPrimPolygonMesh) {
        LiPrimitive* tested = primitive;
        const bool copy = primitive->origin == kOriginCaller && primitive->transform &&
                          primitive->transform->kind != 0;
        if (copy) {
            tested = type == kPrimPolygon ? LwTransformedPolygonCopy(primitive)
                                          : LwTransformedPolygonMeshCopy(primitive);
            if (!tested) return 0;
        }
        LwPolygon* polygon =
            type == kPrimPolygon
                ? static_cast<LwPolygon*>(tested->data)
                : static_cast<LwPolygon*>(static_cast<LwMeshRecord*>(tested->data)->polygons.first);
        for (; polygon; polygon = type == kPrimPolygon ? nullptr : polygon->next) {
            float d;
            if (RayHitsPolygon(polygon, origin, direction, &d) && d >= t_min && d <= t_max &&
                d < best) {
                best = d;
                hit = true;
            }
        }
        if (copy) LiDeletePrimitive(tested);
    } else if (type == kPrimGroup || type == kPrimInstance || type == kPrimProcedural) {
        LwLinkList members;
        LwLinkListClear(&members);
        LwExpandPrimitive(primitive, &members);
        while (auto* member = static_cast<LiPrimitive*>(LwLinkListPop(&members))) {
            float d;
            if (LwRayHitsPrimitive(member, origin, direction, t_min, t_max, &d) && d < best) {
                best = d;
                hit = true;
            }
            if (member->origin != kOriginCaller) LiDeletePrimitive(member);
        }
    }
    if (hit) *t = best;
    return hit ? 1 : 0;
}

// Every primitive starts at the region's first row and has its shading
// prepared; with no buckets, the kernel's own products are deleted.
void LwBucketPrimitives(LwLinkList* list) {
    while (auto* primitive = static_cast<LiPrimitive*>(LwLinkListPop(list))) {
        LwPreparePrimitiveShading(primitive);
        if (gLwRowBuckets.primitive_starts)
            LwLinkListAppend(&gLwRowBuckets.primitive_starts[0], primitive);
        else if (primitive->origin != kOriginCaller)
            LiDeletePrimitive(primitive);
    }
}
