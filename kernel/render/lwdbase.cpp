// The primitive database calls the geometry modules rely on, in the least
// form they need: start-up of the primitive free lists, polygon, mesh and
// container creation, transforms and the two-sided flag set through
// groups, and deletion. The full database (quadric and patch creation, sectioning,
// picking, refinement) replaces this file.
#include "kernel/geometry/containers.h"
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/polys.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"

void LwDatabaseInitialise() {
    gLwPrimitiveList = LwNewFreeList("primitive", sizeof(LiPrimitive));
    gLwInstanceList = LwNewFreeList("instance", sizeof(LwContainerRecord));
    gLwGroupList = LwNewFreeList("group-primitive", sizeof(LwContainerRecord));
    LwInitPolygons();
    LwInitProceduralPrimitives();
    LwInitCPrimitives();
    LwInitialiseGeometryOptions();
}

void LwDatabaseTerminate() {
    LwTermPolygons();
    gLwPrimitiveList = gLwInstanceList = gLwGroupList = nullptr;
}

LiPrimitive* LiCreatePolygon(int vertex_count, int type_count, const int* types,
                             const float* const* values) {
    LiPrimitive* primitive = LwNewPolygonPrimitive(vertex_count, type_count, types, values);
    if (!primitive) return nullptr;
    if (!LwComputePolygonPlane(static_cast<LwPolygon*>(primitive->data))) {
        LiDeletePrimitive(primitive);
        return nullptr;
    }
    return primitive;
}

LiPrimitive* LiCreatePolygonMesh(int polygon_count, const int* vertex_counts,
                                 const int* vertex_indices, int type_count, const int* types,
                                 const float* const* values) {
    LiPrimitive* primitive = LwNewPolygonMeshPrimitive(polygon_count, vertex_counts,
                                                       vertex_indices, type_count, types, values);
    if (!primitive) return nullptr;
    auto* mesh = static_cast<LwMeshRecord*>(primitive->data);
    LwLinkList kept;
    LwLinkListClear(&kept);
    while (auto* polygon = static_cast<LwPolygon*>(LwLinkListPop(&mesh->polygons))) {
        if (LwComputePolygonPlane(polygon))
            LwLinkListAppend(&kept, polygon);
        else
            LwDeletePolygonData(polygon);
    }
    mesh->polygons = kept;
    if (kept.count == 0) {
        LiDeletePrimitive(primitive);
        return nullptr;
    }
    return primitive;
}

LiPrimitive* LwNewContainerPrimitive(int type, int count, LiPrimitive* const* handles) {
    if (count <= 0 || !handles) return nullptr;
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || handles[i];
    if (!any) return nullptr;
    LwFreeList* pool = type == kPrimGroup ? gLwGroupList : gLwInstanceList;
    LwContainerRecord* record = LwNewContainerRecord(pool, count, handles);
    if (!record) return nullptr;
    LiPrimitive* primitive = LwNewPrimitive(type, record);
    if (!primitive) LwFreeContainerRecord(pool, record);
    return primitive;
}

LiPrimitive* LiCreateGroup(int count, LiPrimitive* const* primitives) {
    return LwNewContainerPrimitive(kPrimGroup, count, primitives);
}

LiPrimitive* LiCreateInstance(int count, LiPrimitive* const* primitives) {
    return LwNewContainerPrimitive(kPrimInstance, count, primitives);
}

void LiGetAggregateMembers(LiPrimitive* primitive, int* is_aggregate, int* count,
                           LiPrimitive*** members) {
    if (primitive && (primitive->type == kPrimGroup || primitive->type == kPrimInstance)) {
        auto* record = static_cast<LwContainerRecord*>(primitive->data);
        *is_aggregate = 1;
        *count = record->count;
        *members = record->members;
        return;
    }
    *is_aggregate = 0;
    *count = 0;
    *members = nullptr;
}

void LiDeletePrimitive(LiPrimitive* primitive) {
    if (!primitive) return;
    const int type = primitive->type;
    if (primitive->origin != kOriginSharedData) {
        if (LwIsCurvedType(type)) {
            LwDeleteCPrimitiveData(primitive);
        } else {
            switch (type) {
            case kPrimPolygon:
                LwDeletePolygonData(static_cast<LwPolygon*>(primitive->data));
                break;
            case kPrimPolygonMesh:
                LwDeleteMeshData(static_cast<LwMeshRecord*>(primitive->data));
                break;
            case kPrimGroup:
                LwDeleteGroupData(primitive);
                break;
            case kPrimInstance:
                LwDeleteInstanceData(primitive);
                break;
            case kPrimProcedural:
                LwDeleteProceduralData(primitive);
                break;
            case kPrimUser:
                // The caller's table frees its data with the handle.
                LwReleaseTransform(primitive->transform);
                LwFreePrimitiveHandle(primitive);
                return;
            case kPrimGeometry:
                LwReport(kLwMsgGeneral, kLwError,
                         "LiDeletePrimitive not implemented for 'PRIM_GEOMETRY'");
                break;
            default:
                LwReport(kLwMsgGeneral, kLwError, "LiDeletePrimitive: Unknown primitive type");
                break;
            }
        }
    }
    LwReleaseTransform(primitive->transform);
    LwFreeListPut(gLwPrimitiveList, primitive);
}

void LiSetPrimitiveTransform(LiPrimitive* primitive, LiTransform* transform) {
    if (!primitive) return;
    if (primitive->type == kPrimGroup && primitive->origin == kOriginCaller) {
        auto* record = static_cast<LwContainerRecord*>(primitive->data);
        for (int i = 0; i < record->count; ++i) LiSetPrimitiveTransform(record->members[i], transform);
    }
    LiTransform* held = transform ? transform : LwSharedIdentityTransform();
    held->refCount++;
    LwReleaseTransform(primitive->transform);
    primitive->transform = held;
}

void LiGetPrimitiveTransform(LiPrimitive* primitive, LiTransform** transform) {
    if (!primitive || LwIsSharedIdentity(primitive->transform)) {
        *transform = nullptr;
        return;
    }
    *transform = primitive->transform;
}

void LiSetPrimitiveTwoSided(LiPrimitive* primitive, int on) {
    if (!primitive) return;
    primitive->twoSided = on ? 1 : 0;
    if (primitive->type == kPrimGroup) {
        auto* record = static_cast<LwContainerRecord*>(primitive->data);
        for (int i = 0; i < record->count; ++i) LiSetPrimitiveTwoSided(record->members[i], on);
    }
}

void LiGetPrimitiveTwoSided(LiPrimitive* primitive, int* on) {
    *on = primitive ? primitive->twoSided : 0;
}
