// The primitive handle and the per-type dispatch that routes a handle to
// the code of its kind.
#include <cmath>

#include "kernel/geometry/containers.h"
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/polys.h"
#include "kernel/shading.h"

// Routes each operation on a primitive handle to the code for its type: bounding, copying,
// expanding, outlining and freeing. The curved types are tested first and share one set of
// functions, a switch picks among the rest, and the caller-served type goes through a table
// installed at run time. Handles come from a single free list and hold a counted reference to a
// transform. A copy is built by the type's own code and then receives the source's attributes
// here.
LwFreeList* gLwPrimitiveList = nullptr;

namespace {

// The caller-served kind's table; empty until installed.
LwPrimitiveProcs gUserProcs = {};
// Dispatch tests this flag and then the one entry it needs, so an installed table may leave
// functions out. A missing entry means an empty box, no copy, no output, or the ordinary return to
// the free list.
bool gUserProcsInstalled = false;

bool IsCurved(int type) {
    return LwIsCurvedType(type);
}

void Report(const char* text) {
    LwReport(kLwMsgGeneral, kLwError, text);
}

}  // namespace

// Returns null for null data or when the free list gives nothing. The data then still belongs to
// the creator, which has to dispose of it.
LiPrimitive* LwNewPrimitive(int type, void* data) {
    if (!data) return nullptr;
    auto* primitive = static_cast<LiPrimitive*>(LwFreeListGet(gLwPrimitiveList));
    if (!primitive) return nullptr;
    primitive->next = nullptr;
    primitive->data = data;
    primitive->type = static_cast<uint8_t>(type);
    primitive->twoSided = 0;
    primitive->origin = kOriginCaller;
    primitive->flags = 0;
    primitive->textureSpace = nullptr;
    primitive->state = LwGetDefaultState();
    primitive->transform = LwSharedIdentityTransform();
    // The handle counts as one more holder of the shared identity, which balances the release when
    // the transform is later replaced.
    primitive->transform->refCount++;
    return primitive;
}

// The table is copied by value, so the caller's struct need not outlive the call. Null procs
// uninstall the table, and a type other than kPrimUser is reported and changes nothing.
void LwSetPrimitiveProcs(int type, const LwPrimitiveProcs* procs) {
    if (type != kPrimUser) {
        Report("Cannot set primitive procs for primitive type");
        return;
    }
    gUserProcs = procs ? *procs : LwPrimitiveProcs{};
    gUserProcsInstalled = procs != nullptr;
}

void LwCopyPrimitiveAttributes(LiPrimitive* copy, LiPrimitive* source) {
    copy->origin = kOriginKernelCopy;
    copy->twoSided = source->twoSided;
    copy->state = source->state;
    copy->textureSpace = source->textureSpace;
    // The shared-data bit describes the copy's own data, so it stays as the copier set it; the
    // other bits come from the source. A copy with only that bit set and a source with only some
    // other bit give a copy with both.
    copy->flags = static_cast<uint8_t>((copy->flags & kPrimFlagSharedData) |
                                       (source->flags & ~kPrimFlagSharedData));
    LiTransform* transform = source->transform ? source->transform : LwSharedIdentityTransform();
    // The new reference is taken before the old one is dropped. If both handles hold the same
    // transform with a count of 1, it goes to 2 and back to 1 and never touches zero.
    transform->refCount++;
    LwReleaseTransform(copy->transform);
    copy->transform = transform;
}

// Every path leaves the box filled or handed to the type's own code; types without a bound get the
// empty box.
void LwGetPrimitiveBound(LiPrimitive* primitive, float box[6]) {
    const int type = primitive->type;
    if (IsCurved(type)) {
        LwCPrimitiveBound(primitive, box);
        return;
    }
    switch (type) {
    case kPrimUser:
        if (gUserProcsInstalled && gUserProcs.bound)
            gUserProcs.bound(primitive, box);
        else
            LwEmptyBox(box);
        return;
    case kPrimPolygon:
        LwPolygonBound(primitive, box);
        return;
    case kPrimPolygonMesh:
        LwPolygonMeshBound(primitive, box);
        return;
    case kPrimGroup:
        LwGroupBound(primitive, box);
        return;
    case kPrimInstance:
        LwInstanceBound(primitive, box);
        return;
    case kPrimProcedural:
        LwProceduralPrimitiveBound(primitive, box);
        return;
    case kPrimGeneralPolygon:
    case kPrimGeneralPolygon3:
    case kPrimGeneralPolygon50:
        Report("LwGetPrimitiveBound not implemented for General Polygons");
        LwEmptyBox(box);
        return;
    default:
        LwEmptyBox(box);
        return;
    }
}

LiPrimitive* LwCopyPrimitive(LiPrimitive* primitive) {
    const int type = primitive->type;
    LiPrimitive* copy = nullptr;
    if (IsCurved(type)) {
        copy = LwCopyCPrimitive(primitive);
    } else {
        switch (type) {
        case kPrimPolygon:
            copy = LwCopyPolygonPrimitive(primitive);
            break;
        case kPrimPolygonMesh:
            copy = LwCopyPolygonMeshPrimitive(primitive);
            break;
        case kPrimUser:
            if (gUserProcsInstalled && gUserProcs.copy) copy = gUserProcs.copy(primitive);
            break;
        case kPrimInstance:
            copy = LwCopyInstance(primitive);
            break;
        case kPrimGroup:
            copy = LwCopyGroup(primitive);
            break;
        case kPrimProcedural:
            copy = LwCopyProceduralPrimitive(primitive);
            break;
        case kPrimGeneralPolygon:
        case kPrimGeneralPolygon3:
            Report("LwCopyPrimitive not implemented for General Polygons");
            return nullptr;
        default:
            return nullptr;
        }
    }
    if (!copy) return nullptr;
    // Has to come before the group step below, because it gives the copy the source's transform,
    // which a group copy must not keep.
    LwCopyPrimitiveAttributes(copy, primitive);
    // A group pushes its transform into its members; the copy shares them.
    if (copy->type == kPrimGroup) LiSetPrimitiveTransform(copy, nullptr);
    return copy;
}

// Returns 1 when nothing needs doing, whatever the type, so an untransformed sphere succeeds while
// a rotated one is reported and returns 0.
int LwApplyPrimitiveTransform(LiPrimitive* primitive) {
    const LiTransform* transform = primitive->transform;
    if (!transform || transform->kind == 0) return 1;
    switch (primitive->type) {
    case kPrimPolygon:
        return LwTransformPolygon(primitive);
    case kPrimPolygonMesh:
        return LwTransformPolygonMesh(primitive);
    case kPrimGeneralPolygon:
    case kPrimGeneralPolygon3:
        Report("(LwApplyPrimitiveTransform) Can't transform General Polygons etc.");
        return 0;
    default:
        Report("(LwApplyPrimitiveTransform) Can only transform polygons");
        return 0;
    }
}

// Curved and caller-served types are dispatched before the list is tested, so their code can be
// handed a null list. A set interrupt flag stops the work before any type is looked at.
void LwExpandPrimitive(LiPrimitive* primitive, LwLinkList* list) {
    if (gRenderInterrupted) return;
    const int type = primitive->type;
    if (IsCurved(type)) {
        LwDecomposeCPrimitive(primitive, list);
        return;
    }
    if (type == kPrimUser) {
        if (gUserProcsInstalled && gUserProcs.expand) gUserProcs.expand(primitive, list);
        return;
    }
    // The other kinds need a list to put their products in.
    if (!list) return;
    switch (type) {
    case kPrimPolygon:
        // The list receives a transformed copy and the original stays as it was; a null copy adds
        // nothing.
        if (LiPrimitive* copy = LwTransformedPolygonCopy(primitive)) LwLinkListAppend(list, copy);
        return;
    case kPrimPolygonMesh:
        if (LiPrimitive* copy = LwTransformedPolygonMeshCopy(primitive))
            LwLinkListAppend(list, copy);
        return;
    case kPrimGroup:
        LwExpandGroup(primitive, list);
        return;
    case kPrimInstance:
        LwExpandInstance(primitive, list);
        return;
    case kPrimProcedural:
        LwExpandProceduralPrimitive(primitive, list);
        return;
    default:
        return;
    }
}

void LwOutlinePrimitive(LiPrimitive* primitive, int surfaces, LwLinkList* list) {
    const int type = primitive->type;
    if (IsCurved(type)) {
        LwProfileCPrimitive(primitive, surfaces, list);
        return;
    }
    switch (type) {
    case kPrimUser:
        if (gUserProcsInstalled && gUserProcs.outline) gUserProcs.outline(primitive, surfaces, list);
        return;
    case kPrimInstance:
        LwOutlineInstance(primitive, surfaces, list);
        return;
    case kPrimGroup:
        LwOutlineGroup(primitive, surfaces, list);
        return;
    case kPrimProcedural:
        // A procedural primitive has no outline of its own, so its members are produced instead
        // and the surfaces argument plays no part.
        LwExpandProceduralPrimitive(primitive, list);
        return;
    default:
        return;
    }
}

// Gives back the handle alone; the data and the transform reference are not touched here. A
// caller-supplied free function takes over the handle completely, and the free list is then
// bypassed.
void LwFreePrimitiveHandle(LiPrimitive* primitive) {
    if (primitive->type == kPrimUser && gUserProcsInstalled && gUserProcs.free) {
        gUserProcs.free(primitive);
        return;
    }
    LwFreeListPut(gLwPrimitiveList, primitive);
}

// Empties the list whatever it holds, but deletes just the primitives the kernel made. Those with
// a caller origin are unlinked and stay alive.
void LwDeleteKernelPrimitives(LwLinkList* list) {
    while (auto* primitive = static_cast<LiPrimitive*>(LwLinkListPop(list)))
        if (primitive->origin != kOriginCaller) LiDeletePrimitive(primitive);
}

int LwDominantAxis(const float v[3]) {
    const float x = std::fabs(v[0]), y = std::fabs(v[1]), z = std::fabs(v[2]);
    // Ties go to the later axis: (2, 2, 2) gives 2 and (2, 2, 1) gives 1. Signs are ignored, so
    // (1, -3, 2) gives 1, and a zero vector gives 2.
    if (z >= (x > y ? x : y)) return 2;
    return y >= x ? 1 : 0;
}

int LwPrimitiveHasIdentityTransform(LiPrimitive* primitive) {
    LiTransform* transform = nullptr;
    LiGetPrimitiveTransform(primitive, &transform);
    return !transform || transform->kind == 0 ? 1 : 0;
}
