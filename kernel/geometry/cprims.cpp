// Curved primitives: a quadric or patch surface wrapped as a primitive over
// a parameter rectangle. Decomposition into polygons and profile lines
// comes with the decomposition module; until then both produce nothing.
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/quadrics.h"

namespace {

bool gInitialised = false;
LwFreeList* gCPrimList = nullptr;
LwFreeList* gRootList = nullptr;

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
    LwInitCurveLoops();
    gInitialised = true;
}

void LwTermCPrimitives() {
    if (!gInitialised) return;
    LwTermCurveLoops();
    LwTermCurvedSurfaces();
    gCPrimList = gRootList = nullptr;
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
    if (cprim->root && cprim->root->owner == cprim) LwFreeListPut(gRootList, cprim->root);
    LwFreeListPut(gCPrimList, cprim);
}

void LwDeleteCPrimitiveData(LiPrimitive* primitive) {
    if (!primitive->data || (primitive->flags & kPrimFlagSharedData)) return;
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
    auto* cprim = static_cast<LwCPrimitive*>(primitive->data);
    LwCopyBox(box, cprim->bound);
    LwScaleBox(box, 1.01);
    if (!LwIsSharedIdentity(primitive->transform)) LwTransformBox(box, primitive->transform);
}

void LwDecomposeCPrimitive(LiPrimitive*, LwLinkList*) {}

void LwProfileCPrimitive(LiPrimitive*, int, LwLinkList*) {}
