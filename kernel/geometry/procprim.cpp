// Procedural primitives: a caller's bound and function that produces the
// members only when a renderer asks for them.
#include "kernel/geometry/containers.h"

namespace {
// Stores a caller's box, user pointer and two functions in a pooled record behind a primitive
// handle. Bounding uses the stored box alone, expansion calls the caller's function and passes its
// members on under the primitive's transform, and deletion calls the release function. The pool
// must be set up before the first primitive is created.
LwFreeList* gProceduralList = nullptr;
}  // namespace

void LwInitProceduralPrimitives() {
    gProceduralList = LwNewFreeList("procedural primitive", sizeof(LwProceduralRecord));
}

void LwTermProceduralPrimitives() {
    gProceduralList = nullptr;
}

LiPrimitive* LwNewProceduralPrimitive(double xmin, double ymin, double zmin, double xmax,
                                      double ymax, double zmax, void* user_data,
                                      LwProceduralExpand expand, LwProceduralRelease release) {
    // A box that is flat along an axis is accepted, an inverted one is not. Both functions are
    // required because later calls use them without a test.
    if (xmax < xmin || ymax < ymin || zmax < zmin || !expand || !release) return nullptr;
    auto* record = static_cast<LwProceduralRecord*>(LwFreeListGet(gProceduralList));
    if (!record) return nullptr;
    const double bound[6] = {xmin, ymin, zmin, xmax, ymax, zmax};
    for (int i = 0; i < 6; ++i) record->bound[i] = static_cast<float>(bound[i]);
    record->userData = user_data;
    record->expand = expand;
    record->release = release;
    LiPrimitive* primitive = LwNewPrimitive(kPrimProcedural, record);
    // The record goes back without calling release, so after a failure the user data is still the
    // caller's.
    if (!primitive) LwFreeListPut(gProceduralList, record);
    return primitive;
}

// The copy has its own record but the same user pointer. Release runs once per record, so it must
// expect one call for the original and one for each copy.
LiPrimitive* LwCopyProceduralPrimitive(LiPrimitive* primitive) {
    auto* r = static_cast<LwProceduralRecord*>(primitive->data);
    return LwNewProceduralPrimitive(r->bound[0], r->bound[1], r->bound[2], r->bound[3],
                                    r->bound[4], r->bound[5], r->userData, r->expand, r->release);
}

void LwProceduralPrimitiveBound(LiPrimitive* primitive, float box[6]) {
    LwCopyBox(box, static_cast<LwProceduralRecord*>(primitive->data)->bound);
    LwTransformBox(box, primitive->transform);
}

void LwExpandProceduralPrimitive(LiPrimitive* primitive, LwLinkList* list) {
    if (!list) return;
    // Cleared before the callback runs, so a callback that yields no handles leaves an empty list.
    LwLinkListClear(list);
    auto* record = static_cast<LwProceduralRecord*>(primitive->data);
    int count = 0;
    LiPrimitive** handles = nullptr;
    record->expand(&count, &handles, record->userData);
    if (!handles) return;
    for (int i = 0; i < count; ++i) {
        LiPrimitive* member = handles[i];
        if (!member) continue;
        member->origin = kOriginKernelCopy;  // the kernel deletes it after use
        LwAdoptMember(member, primitive->transform, list);
    }
}

void LwDeleteProceduralData(LiPrimitive* primitive) {
    auto* record = static_cast<LwProceduralRecord*>(primitive->data);
    if (!record) return;
    // Release comes first because it needs the user pointer from the record, which the free list
    // may hand out again afterwards.
    record->release(record->userData);
    LwFreeListPut(gProceduralList, record);
}
