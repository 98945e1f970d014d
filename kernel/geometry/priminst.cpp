// Instances: containers whose members are copied into the instance's space
// when expanded. Also the adoption of members and the box outline that
// every container kind shares.
#include "kernel/geometry/containers.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"

// Expands instances into transformed copies of their members, and provides the container records,
// bounds and box outlines. A record owns its array of handles but not the primitives behind them.
// LwExpandInstance copies each member and hands the copy to LwAdoptMember, which combines the
// transforms and appends it to the caller's list. For an outline no member is copied: the members'
// boxes are merged, transformed once and drawn as a box.
LwFreeList* gLwInstanceList = nullptr;

namespace {

// Corner k of a box: bit 2 picks the x maximum, bit 1 y, bit 0 z.
void BoxCorner(const float box[6], int k, float corner[3]) {
    // For example, k = 6 gives x maximum, y maximum, z minimum.
    corner[0] = box[(k & 4) ? 3 : 0];
    corner[1] = box[(k & 2) ? 4 : 1];
    corner[2] = box[(k & 1) ? 5 : 2];
}

}  // namespace

// A container record over the non-null handles of `handles`.
LwContainerRecord* LwNewContainerRecord(LwFreeList* pool, int count,
                                        LiPrimitive* const* handles) {
    auto* record = static_cast<LwContainerRecord*>(LwFreeListGet(pool));
    if (!record) return nullptr;
    record->members = static_cast<LiPrimitive**>(
        LwAllocateRenderMemory(static_cast<long>(count) * sizeof(LiPrimitive*)));
    if (!record->members) {
        LwFreeListPut(pool, record);
        return nullptr;
    }
    int kept = 0;
    // Nulls leave no gaps and the order is kept: {A, null, B} becomes {A, B} with a count of 2.
    for (int i = 0; i < count; ++i)
        if (handles[i]) record->members[kept++] = handles[i];
    record->count = kept;
    record->refinement = nullptr;
    return record;
}

void LwFreeContainerRecord(LwFreeList* pool, LwContainerRecord* record) {
    LwFreeRenderMemory(record->members);
    LwFreeListPut(pool, record);
}

// Union of the members' bounds.
void LwMembersBound(const LwContainerRecord* record, float box[6]) {
    LwEmptyBox(box);
    for (int i = 0; i < record->count; ++i) {
        float member[6];
        LwGetPrimitiveBound(record->members[i], member);
        // The first box is copied, not merged, so the result doesn't depend on what LwEmptyBox
        // wrote; that value remains only for a record without members.
        if (i == 0) {
            LwCopyBox(box, member);
            continue;
        }
        for (int j = 0; j < 3; ++j) {
            if (member[j] < box[j]) box[j] = member[j];
            if (member[3 + j] > box[3 + j]) box[3 + j] = member[3 + j];
        }
    }
}

// The new record has its own array but the same member handles, so both instances refer to the
// same primitives. The transform is not carried over here.
LiPrimitive* LwCopyInstance(LiPrimitive* instance) {
    auto* source = static_cast<LwContainerRecord*>(instance->data);
    LwContainerRecord* record = LwNewContainerRecord(gLwInstanceList, source->count, source->members);
    if (!record) return nullptr;
    LiPrimitive* copy = LwNewPrimitive(kPrimInstance, record);
    // No primitive holds the record yet, so it has to be released here.
    if (!copy) LwFreeContainerRecord(gLwInstanceList, record);
    return copy;
}

void LwInstanceBound(LiPrimitive* instance, float box[6]) {
    LwMembersBound(static_cast<LwContainerRecord*>(instance->data), box);
    // Transforming the merged box rather than each member can give a looser box when the instance
    // is rotated.
    LwTransformBox(box, instance->transform);
}

// Takes over the member: it ends up on the list or is deleted, so the caller must not use it
// afterwards without finding it there.
void LwAdoptMember(LiPrimitive* member, LiTransform* container, LwLinkList* list) {
    LiTransform* own = member->transform;
    // A transform of kind 0 is treated like none, and the container's is set directly.
    if (own && own->kind != 0) {
        // The member gets a private duplicate, then the container applies
        // after its own transform.
        LiTransform* duplicate = LwDuplicateTransform(own);
        if (!duplicate) {
            LiDeletePrimitive(member);
            return;
        }
        LiSetPrimitiveTransform(member, duplicate);
        // Works on the duplicate, so others sharing the member's former transform see no change.
        LwConcatenateTransform(&member->transform, container);
    } else {
        LiSetPrimitiveTransform(member, container);
    }
    // Mirroring reverses the vertices' apparent order, which would swap front and back.
    if (member->transform && member->transform->mirror) LiSetPrimitiveTwoSided(member, 1);
    // Has to follow the steps above, so that the combined transform is the one applied. Later
    // types keep it attached.
    if (member->type <= kPrimGeneralPolygon3) LwApplyPrimitiveTransform(member);
    LwLinkListAppend(list, member);
}

void LwExpandInstance(LiPrimitive* instance, LwLinkList* list) {
    if (!list) return;
    LwLinkListClear(list);
    auto* record = static_cast<LwContainerRecord*>(instance->data);
    for (int i = 0; i < record->count; ++i) {
        LiPrimitive* copy = LwCopyPrimitive(record->members[i]);
        // A member that can't be copied is skipped, so the list may be shorter than the count.
        if (copy) LwAdoptMember(copy, instance->transform, list);
    }
}

void LwOutlineBox(const float box[6], int surfaces, LwLinkList* list) {
    if (surfaces) {
        if (!list) return;
        LwLinkListClear(list);
        float corners[24];
        for (int k = 0; k < 8; ++k) BoxCorner(box, k, corners + 3 * k);
        static const int kCounts[6] = {4, 4, 4, 4, 4, 4};
        // Each row is one face, counterclockwise seen from outside. In 4, 6, 7, 5 every index has
        // bit 2 set, which makes it the x maximum face.
        static const int kFaces[24] = {4, 6, 7, 5, 6, 2, 3, 7, 7, 3, 1, 5,
                                       2, 0, 1, 3, 0, 4, 5, 1, 0, 2, 6, 4};
        const int types[1] = {kLwVarP};
        const float* values[1] = {corners};
        LiPrimitive* mesh = LiCreatePolygonMesh(6, kCounts, kFaces, 1, types, values);
        if (mesh) {
            // A kernel product: emptying the list deletes it.
            mesh->origin = kOriginKernelCopy;
            LwLinkListPush(list, mesh);
        }
        return;
    }
    if (list) LwLinkListClear(list);
    // Neighbouring corners differ in one bit, so each stroke follows a box edge. This path covers
    // nine of the twelve edges and kEdges the other three, with none drawn twice.
    static const int kPath[] = {4, 6, 7, 5, 4, 0, 2, 3, 1, 5};
    float p[3];
    BoxCorner(box, kPath[0], p);
    LwPenMove(p);
    for (int i = 1; i < 10; ++i) {
        BoxCorner(box, kPath[i], p);
        LwPenDraw(p);
    }
    static const int kEdges[3][2] = {{6, 2}, {7, 3}, {0, 1}};
    for (const auto& edge : kEdges) {
        BoxCorner(box, edge[0], p);
        LwPenMove(p);
        BoxCorner(box, edge[1], p);
        LwPenDraw(p);
    }
}

void LwOutlineInstance(LiPrimitive* instance, int surfaces, LwLinkList* list) {
    float box[6];
    LwInstanceBound(instance, box);
    LwOutlineBox(box, surfaces, list);
}

void LwDeleteInstanceData(LiPrimitive* primitive) {
    // Releases the record and its array; the members themselves are not deleted.
    if (primitive->data)
        LwFreeContainerRecord(gLwInstanceList, static_cast<LwContainerRecord*>(primitive->data));
}
