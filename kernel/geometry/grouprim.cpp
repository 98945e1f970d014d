// Groups: containers whose members already carry the group's transform
// (the caller's group pushes it into them), except for kernel-made copies,
// which keep their own and apply it when expanded.
#include "kernel/geometry/containers.h"

LwFreeList* gLwGroupList = nullptr;

LiPrimitive* LwCopyGroup(LiPrimitive* group) {
    auto* source = static_cast<LwContainerRecord*>(group->data);
    LwContainerRecord* record = LwNewContainerRecord(gLwGroupList, source->count, source->members);
    if (!record) return nullptr;
    record->refinement = source->refinement;
    LiPrimitive* copy = LwNewPrimitive(kPrimGroup, record);
    if (!copy) LwFreeContainerRecord(gLwGroupList, record);
    return copy;
}

void LwGroupBound(LiPrimitive* group, float box[6]) {
    LwMembersBound(static_cast<LwContainerRecord*>(group->data), box);
    if (group->origin == kOriginKernelCopy) LwTransformBox(box, group->transform);
}

void LwExpandGroup(LiPrimitive* group, LwLinkList* list) {
    if (!list) return;
    if (group->origin == kOriginKernelCopy) {
        LwExpandInstance(group, list);
        return;
    }
    LwLinkListClear(list);
    auto* record = static_cast<LwContainerRecord*>(group->data);
    for (int i = 0; i < record->count; ++i) {
        LiPrimitive* member = record->members[i];
        LiPrimitive* handle = LwNewPrimitive(member->type, member->data);
        if (!handle) continue;
        LwCopyPrimitiveAttributes(handle, member);
        handle->origin = kOriginSharedData;  // never frees the member's data
        LwLinkListAppend(list, handle);
    }
}

void LwOutlineGroup(LiPrimitive* group, int surfaces, LwLinkList* list) {
    float box[6];
    LwGroupBound(group, box);
    LwOutlineBox(box, surfaces, list);
}

void LwDeleteGroupData(LiPrimitive* primitive) {
    if (primitive->data)
        LwFreeContainerRecord(gLwGroupList, static_cast<LwContainerRecord*>(primitive->data));
}
