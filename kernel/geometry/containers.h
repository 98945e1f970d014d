// Groups, instances and procedural primitives: the per-kind operations that
// the primitive dispatch calls.
#pragma once

#include "kernel/geometry.h"

LiPrimitive* LwCopyInstance(LiPrimitive* instance);
LiPrimitive* LwCopyGroup(LiPrimitive* group);
void LwInstanceBound(LiPrimitive* instance, float box[6]);
void LwGroupBound(LiPrimitive* group, float box[6]);
void LwExpandInstance(LiPrimitive* instance, LwLinkList* list);
void LwExpandGroup(LiPrimitive* group, LwLinkList* list);
void LwOutlineInstance(LiPrimitive* instance, int surfaces, LwLinkList* list);
void LwOutlineGroup(LiPrimitive* group, int surfaces, LwLinkList* list);

LiPrimitive* LwNewProceduralPrimitive(double xmin, double ymin, double zmin, double xmax,
                                      double ymax, double zmax, void* user_data,
                                      LwProceduralExpand expand, LwProceduralRelease release);
LiPrimitive* LwCopyProceduralPrimitive(LiPrimitive* primitive);
void LwProceduralPrimitiveBound(LiPrimitive* primitive, float box[6]);
void LwExpandProceduralPrimitive(LiPrimitive* primitive, LwLinkList* list);

// Takes a kernel-owned member into a container's space (transform `C`
// after its own) and appends it to `list`; a member that cannot be adopted
// is deleted.
void LwAdoptMember(LiPrimitive* member, LiTransform* container, LwLinkList* list);
// The box outline of a container's bound: a six-sided mesh at the front of
// `list` (surfaces) or the twelve edges drawn as 3-D lines.
void LwOutlineBox(const float box[6], int surfaces, LwLinkList* list);

// Container records (group or instance) over the non-null handles; null
// when the record or its members array cannot be had.
LwContainerRecord* LwNewContainerRecord(LwFreeList* pool, int count, LiPrimitive* const* handles);
void LwFreeContainerRecord(LwFreeList* pool, LwContainerRecord* record);
void LwMembersBound(const LwContainerRecord* record, float box[6]);
