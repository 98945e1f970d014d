// Polygons and polygon meshes made from the caller's arrays, their copies
// (plain or carried through a transform), transforms and bounds.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"

namespace {

// While set, copies of vertex records are transformed and planes
// recomputed; a failure sets the mark.
bool gTransforming = false;
// Borrowed from the caller for as long as a TransformingMode lives; LwCopyVertexBlock reads it
// only while gTransforming is set.
const LiTransform* gCopyTransform = nullptr;
// A failed transform or plane does not stop a copy under way. It is noted here, and the
// transformed-copy functions then delete the finished copy.
bool gCopyFailed = false;

// Switches the plain copy functions to transforming for one scope. A null transform or one of kind
// 0 leaves them copying as they are. The destructor clears the mode instead of restoring an
// earlier one, so these scopes must not be nested.
struct TransformingMode {
    explicit TransformingMode(const LiTransform* transform) {
        gTransforming = transform && transform->kind != 0;
        gCopyTransform = transform;
        gCopyFailed = false;
    }
    ~TransformingMode() {
        gTransforming = false;
        gCopyTransform = nullptr;
    }
};

LwVertexInstance* FirstVertex(LwPolygon* polygon) {
    return static_cast<LwVertexInstance*>(polygon->vertices.first);
}

LwPolygon* FirstPolygon(LwMeshRecord* mesh) {
    return static_cast<LwPolygon*>(mesh->polygons.first);
}

// Copies one variable between records; false for a type it cannot copy.
bool CopyVariable(const LwVertexVariable* declaration, float* to, const float* from) {
    // Type 0 counts single floats, types 1 to 3 count triples: type 2 with a count of 2 is 6
    // floats.
    int floats;
    if (declaration->type == 0)
        floats = declaration->count;
    else if (declaration->type >= 1 && declaration->type <= 3)
        floats = 3 * declaration->count;
    else
        return false;
    std::memcpy(to, from, sizeof(float) * floats);
    return true;
}

// Vertex `index` of the caller's arrays into one record.
bool FillVertex(LwVertexHeader* record, int index, int n, const float* const* values,
                LwVertexVariable* const* declarations, const int* offsets) {
    for (int c = 0; c < 4; ++c) record->clip[c] = 0.0f;
    for (int k = 0; k < n; ++k) {
        // An offset of -1 means the variable has no place in the record, so its array is not even
        // looked at.
        if (offsets[k] == -1) continue;
        const LwVertexVariable* declaration = declarations[k];
        int floats;
        if (declaration->type == 0) {
            floats = declaration->count;
        } else if (declaration->type >= 1 && declaration->type <= 3) {
            floats = 3 * declaration->count;
        } else {
            LwReport(kLwMsgGeneral, kLwError,
                     "unknown parameter type encountered during vertex block creation");
            // An unknown type is reported and its variable left unset, but the vertex still counts
            // as filled.
            continue;
        }
        if (!values[k]) return false;
        // The caller's arrays are tightly packed, vertex after vertex: with 3 floats each, vertex
        // 4 starts at float 12. The index is widened before the multiplication.
        std::memcpy(LwVertexFloats(record, offsets[k]), values[k] + static_cast<long>(index) * floats,
                    sizeof(float) * floats);
    }
    return true;
}

// Copy of an old record made once per mesh copy, found by the old one.
struct RecordMap {
    struct Pair {
        LwVertexHeader* from;
        LwVertexHeader* to;
    };
    Pair* pairs = nullptr;
    uint32_t mask = 0;

    // The size is a power of two, so the mask can replace a remainder, and it exceeds twice the
    // count: 10 instances give 32 slots. The table therefore stays at most half full, and a probe
    // always meets an empty slot.
    bool Allocate(long count) {
        uint32_t size = 16;
        while (size < 2 * count + 1) size <<= 1;
        pairs = static_cast<Pair*>(LwAllocateRenderMemory(static_cast<long>(size * sizeof(Pair))));
        if (!pairs) return false;
        // A null `from` marks an empty slot, which both Put and Get rely on to stop.
        std::memset(pairs, 0, size * sizeof(Pair));
        mask = size - 1;
        return true;
    }
    ~RecordMap() { LwFreeRenderMemory(pairs); }
    uint32_t Slot(const LwVertexHeader* key) const {
        // The lowest bits of aligned addresses are alike and would only cause collisions, so they
        // are dropped.
        auto bits = reinterpret_cast<uintptr_t>(key) >> 3;
        return static_cast<uint32_t>(bits * 2654435761u) & mask;
    }
    // Does not look for an existing entry, so a key may be put only once; the mesh copy ensures
    // this by marking the old record at the same moment.
    void Put(LwVertexHeader* from, LwVertexHeader* to) {
        uint32_t i = Slot(from);
        while (pairs[i].from) i = (i + 1) & mask;
        pairs[i] = {from, to};
    }
    LwVertexHeader* Get(const LwVertexHeader* from) const {
        for (uint32_t i = Slot(from); pairs[i].from; i = (i + 1) & mask)
            if (pairs[i].from == from) return pairs[i].to;
        return nullptr;
    }
};

// Makes the marked (negated) use counts of a mesh positive again.
void RestoreUseCounts(LwMeshRecord* mesh) {
    // A shared record is reached once for each of its uses, but after the first it is positive and
    // is left alone.
    for (LwPolygon* polygon = FirstPolygon(mesh); polygon; polygon = polygon->next)
        for (LwVertexInstance* vi = FirstVertex(polygon); vi; vi = vi->next)
            if (vi->vertex->useCount < 0) vi->vertex->useCount = -vi->vertex->useCount;
}

void GrowBox(float box[6], const float p[3]) {
    for (int j = 0; j < 3; ++j) {
        // Two separate tests and no else, because the first point put into an empty box has to set
        // both the minimum and the maximum.
        if (p[j] < box[j]) box[j] = p[j];
        if (p[j] > box[3 + j]) box[3 + j] = p[j];
    }
}

// Transforms each point on its way into the box and leaves the records as they are. This gives a
// tighter box than transforming the corners of an untransformed one.
void AddPolygonToBox(LwPolygon* polygon, const LiTransform* transform, float box[6]) {
    const bool moved = transform && transform->kind != 0;
    for (LwVertexInstance* vi = FirstVertex(polygon); vi; vi = vi->next) {
        float p[3];
        if (moved)
            LwTransformPoint(p, vi->vertex->P, transform);
        else
            std::memcpy(p, vi->vertex->P, sizeof p);
        GrowBox(box, p);
    }
}

}  // namespace

// ---- Creation ----

int LwFillVertexBlocks(int count, int n, const float* const* values,
                       LwVertexVariable* const* declarations, const int* offsets,
                       LwVertexTemplate* format, LwVertexHeader** records) {
    for (int i = 0; i < count; ++i) {
        records[i] = static_cast<LwVertexHeader*>(LwFreeListGet(format->pool));
        if (!records[i] || !FillVertex(records[i], i, n, values, declarations, offsets)) {
            // On failure everything taken so far goes back to the pool, including the record being
            // filled, which is null if the pool itself failed. The caller has only its array of
            // pointers left to free.
            for (int j = 0; j <= i; ++j)
                if (records[j]) LwFreeListPut(format->pool, records[j]);
            return 0;
        }
        // Nothing refers to the record yet; whoever makes an instance of it must count that use.
        records[i]->useCount = 0;
    }
    return 1;
}

// Every vertex gets a record of its own, with no sharing between positions. Returns null if there
// is no positional data, no vertex, a missing value array or no memory.
LiPrimitive* LwNewPolygonPrimitive(int count, int n, const int* identifiers,
                                   const float* const* values) {
    LwVertexVariable* declarations[kLwMaxTemplateIdentifiers];
    int offsets[kLwMaxTemplateIdentifiers];
    int value;
    LwVertexTemplate* format = nullptr;
    if (!LwCreateVertexTemplate(n, identifiers, &value, declarations, offsets, &format)) {
        LwReport(kLwMsgGeneral, kLwError, "encountered polygon with no positional data");
        return nullptr;
    }
    if (count < 1) return nullptr;
    LwPolygon* polygon = LwNewPolygonRecord(format);
    if (!polygon) return nullptr;
    for (int i = 0; i < count; ++i) {
        LwVertexInstance* instance = LwNewVertexInstance(format);
        if (!instance) {
            LwDeletePolygonData(polygon);
            return nullptr;
        }
        // Linked in before it is filled, so that deleting the polygon also releases this vertex if
        // filling fails.
        LwLinkListAppend(&polygon->vertices, instance);
        if (!FillVertex(instance->vertex, i, n, values, declarations, offsets)) {
            LwDeletePolygonData(polygon);
            return nullptr;
        }
    }
    LiPrimitive* handle = LwNewPrimitive(kPrimPolygon, polygon);
    if (!handle) {
        LwDeletePolygonData(polygon);
        return nullptr;
    }
    polygon->owner = handle;
    return handle;
}

// Polygons share vertex records: one record is made per index value, and each use of the index
// makes an instance that points to it. The use count of a record is the number of those instances,
// which copying and transforming depend on.
LiPrimitive* LwNewPolygonMeshPrimitive(int count, const int* vertex_counts, const int* indices,
                                       int n, const int* identifiers,
                                       const float* const* values) {
    LwVertexVariable* declarations[kLwMaxTemplateIdentifiers];
    int offsets[kLwMaxTemplateIdentifiers];
    int value;
    LwVertexTemplate* format = nullptr;
    if (!LwCreateVertexTemplate(n, identifiers, &value, declarations, offsets, &format)) {
        LwReport(kLwMsgGeneral, kLwError, "encountered polygon mesh with no positional data");
        return nullptr;
    }
    if (count < 1) return nullptr;
    // The caller's counts and indices decide how far its arrays are read.
    long total = 0;
    for (int k = 0; k < count; ++k) {
        // A polygon with no vertices is accepted; only a negative count is refused.
        if (vertex_counts[k] < 0) return nullptr;
        total += vertex_counts[k];
    }
    int largest = -1;
    for (long i = 0; i < total; ++i) {
        if (indices[i] < 0) return nullptr;
        if (indices[i] > largest) largest = indices[i];
    }
    // Reached when every count is 0, so there is no index and nothing to build.
    if (largest < 0) return nullptr;

    // The highest index sets how many vertices are read from each value array. Indices 0, 1 and 5
    // make six records, and 2, 3 and 4 are given back further down.
    const int record_count = largest + 1;
    auto** records = static_cast<LwVertexHeader**>(
        LwAllocateRenderMemory(static_cast<long>(record_count) * sizeof(LwVertexHeader*)));
    if (!records) return nullptr;
    if (!LwFillVertexBlocks(record_count, n, values, declarations, offsets, format, records)) {
        LwFreeRenderMemory(records);
        return nullptr;
    }
    LwMeshRecord* mesh = LwNewMeshRecord();
    LiPrimitive* handle = mesh ? LwNewPrimitive(kPrimPolygonMesh, mesh) : nullptr;
    bool ok = handle != nullptr;
    if (mesh) mesh->format = format;

    // Runs on through all polygons without being reset, since the indices of one polygon follow
    // directly on those of the last.
    const int* index = indices;
    for (int k = 0; ok && k < count; ++k) {
        LwPolygon* polygon = LwNewPolygonRecord(format);
        if (!polygon) {
            ok = false;
            break;
        }
        polygon->owner = handle;
        LwLinkListAppend(&mesh->polygons, polygon);
        for (int i = 0; i < vertex_counts[k]; ++i) {
            LwVertexHeader* record = records[*index++];
            LwVertexInstance* instance = LwNewInstanceOf(record);
            if (!instance) {
                ok = false;
                break;
            }
            // Counted only once the instance exists. If making it fails, a record without other
            // uses stays at 0 and is given back below.
            record->useCount++;
            LwLinkListAppend(&polygon->vertices, instance);
        }
    }
    // Records that no polygon uses go back rather than leak.
    for (int i = 0; i < record_count; ++i)
        if (records[i]->useCount == 0) LwFreeListPut(format->pool, records[i]);
    // Frees only the array of pointers; the records in use now belong to the polygons' instances.
    LwFreeRenderMemory(records);
    // Must follow the pass over the unused records, because deleting the mesh can release the
    // records whose use counts that pass reads. Deleting the handle takes the mesh with it, so the
    // mesh is deleted by itself only when no handle was made.
    if (!ok) {
        if (handle)
            LiDeletePrimitive(handle);
        else if (mesh)
            LwDeleteMeshData(mesh);
        return nullptr;
    }
    return handle;
}

// ---- Vertex records ----

LwVertexHeader* LwCopyVertexBlock(LwVertexHeader* record, LwVertexTemplate* format) {
    auto* copy = static_cast<LwVertexHeader*>(LwFreeListGet(format->pool));
    if (!copy) {
        gCopyFailed = true;
        return nullptr;
    }
    // Stands for the one instance the caller is about to make; further uses are added by the
    // caller.
    copy->useCount = 1;
    std::memcpy(copy->P, record->P, sizeof copy->P);
    std::memcpy(copy->clip, record->clip, sizeof copy->clip);
    for (int i = 0; i < format->entryCount; ++i) {
        const LwTemplateEntry& entry = format->entries[i];
        if (!CopyVariable(entry.declaration, LwVertexFloats(copy, entry.offset),
                          LwVertexFloats(record, entry.offset)))
            LwReport(kLwMsgGeneral, kLwError, "unknown parameter type encountered in vertex block");
    }
    // Done last, because the transform needs the copied position and normal together. The copy is
    // returned even if this fails, and only the mark tells.
    if (gTransforming && !LwTransformVertexBlock(copy, format, gCopyTransform)) gCopyFailed = true;
    return copy;
}

// Moves the position and, if the format has one, the normal. Returns 0 without changing the record
// when the normal cannot be carried over, so a vertex is never left half transformed.
int LwTransformVertexBlock(LwVertexHeader* record, LwVertexTemplate* format,
                           const LiTransform* transform) {
    if (format->offsetN != -1) {
        float* n = LwVertexFloats(record, format->offsetN);
        float plane[4];
        // A normal does not follow the points under uneven scaling, so it is carried as the plane
        // through P and brought back to unit length. This must come before P is overwritten, since
        // the plane needs the old position.
        if (!LwTransformPlane(plane, record->P, n, transform)) return 0;
        const double length = std::sqrt(double(plane[0]) * plane[0] +
                                        double(plane[1]) * plane[1] + double(plane[2]) * plane[2]);
        // A normal that comes out almost zero has no usable direction, and dividing by its length
        // would blow it up.
        if (length < 1e-5) return 0;
        for (int j = 0; j < 3; ++j) n[j] = static_cast<float>(plane[j] / length);
    }
    float p[3];
    LwTransformPoint(p, record->P, transform);
    std::memcpy(record->P, p, sizeof p);
    return 1;
}

// ---- Copies ----

LiPrimitive* LwCopyPolygonPrimitive(LiPrimitive* primitive) {
    auto* source = static_cast<LwPolygon*>(primitive->data);
    LwPolygon* polygon = LwNewPolygonRecord(source->format);
    if (!polygon) return nullptr;
    for (LwVertexInstance* vi = FirstVertex(source); vi; vi = vi->next) {
        // One copy per instance: a single polygon's records are not looked up for sharing, unlike
        // those of a mesh.
        LwVertexHeader* copy = LwCopyVertexBlock(vi->vertex, source->format);
        if (!copy) {
            LwDeletePolygonData(polygon);
            return nullptr;
        }
        LwVertexInstance* instance = LwNewInstanceOf(copy);
        if (!instance) {
            // The copy is not linked to the polygon yet, so deleting the polygon would not release
            // it.
            LwFreeListPut(source->format->pool, copy);
            LwDeletePolygonData(polygon);
            return nullptr;
        }
        LwLinkListAppend(&polygon->vertices, instance);
    }
    // A plane follows from the moved points, so it is worked out afresh when transforming and
    // simply copied otherwise.
    if (gTransforming) {
        if (!LwComputePolygonPlane(polygon)) gCopyFailed = true;
    } else {
        std::memcpy(polygon->plane, source->plane, sizeof polygon->plane);
    }
    LiPrimitive* handle = LwNewPrimitive(kPrimPolygon, polygon);
    if (!handle) {
        LwDeletePolygonData(polygon);
        return nullptr;
    }
    polygon->owner = handle;
    return handle;
}

// Keeps the sharing of records in the copy. The source is altered meanwhile: a negative use count
// marks a shared record as already copied, and the map tells where its copy is. A record used
// three times goes from 3 to -3 at the first meeting, the next two find the copy and raise its
// count to 3, and the source returns to 3 at the end. Nothing else may use the source's counts
// during the copy.
LiPrimitive* LwCopyPolygonMeshPrimitive(LiPrimitive* primitive) {
    auto* source = static_cast<LwMeshRecord*>(primitive->data);
    long instances = 0;
    for (LwPolygon* polygon = FirstPolygon(source); polygon; polygon = polygon->next)
        instances += polygon->vertices.count;
    RecordMap map;
    if (!map.Allocate(instances)) return nullptr;

    LwMeshRecord* mesh = LwNewMeshRecord();
    if (!mesh) return nullptr;
    mesh->format = source->format;
    LiPrimitive* handle = LwNewPrimitive(kPrimPolygonMesh, mesh);
    if (!handle) {
        LwFreeMeshRecord(mesh);
        return nullptr;
    }
    bool ok = true;
    for (LwPolygon* from = FirstPolygon(source); ok && from; from = from->next) {
        LwPolygon* polygon = LwNewPolygonRecord(from->format);
        if (!polygon) {
            ok = false;
            break;
        }
        polygon->owner = handle;
        LwLinkListAppend(&mesh->polygons, polygon);
        for (LwVertexInstance* vi = FirstVertex(from); vi; vi = vi->next) {
            LwVertexHeader* old = vi->vertex;
            LwVertexHeader* copy = old->useCount < 0 ? map.Get(old) : nullptr;
            if (copy) {
                copy->useCount++;
            } else {
                copy = LwCopyVertexBlock(old, from->format);
                if (!copy) {
                    ok = false;
                    break;
                }
                // A record used once is not met again, so it needs neither a mark nor a place in
                // the map.
                if (old->useCount > 1) {
                    old->useCount = -old->useCount;
                    map.Put(old, copy);
                }
            }
            LwVertexInstance* instance = LwNewInstanceOf(copy);
            if (!instance) {
                // Takes back the use counted for the instance that was not made. A copy still used
                // by earlier polygons stays, to be released with the handle.
                if (--copy->useCount == 0) LwFreeListPut(from->format->pool, copy);
                ok = false;
                break;
            }
            LwLinkListAppend(&polygon->vertices, instance);
        }
        if (!ok) break;
        if (gTransforming) {
            if (!LwComputePolygonPlane(polygon)) gCopyFailed = true;
        } else {
            std::memcpy(polygon->plane, from->plane, sizeof polygon->plane);
        }
    }
    // Has to run after a failure too, or the source mesh would keep negative counts.
    RestoreUseCounts(source);
    if (!ok) {
        LiDeletePrimitive(handle);
        return nullptr;
    }
    return handle;
}

LiPrimitive* LwCopyPolygonTransformed(LiPrimitive* primitive, const LiTransform* transform) {
    TransformingMode mode(transform);
    LiPrimitive* copy = LwCopyPolygonPrimitive(primitive);
    // The copy may be complete and still hold points or planes that could not be transformed, so
    // it is thrown away. A null copy has already been cleaned up by the function that made it.
    if (copy && gCopyFailed) {
        LiDeletePrimitive(copy);
        return nullptr;
    }
    return copy;
}

// A shared record is copied once and so transformed once, however many polygons use it.
LiPrimitive* LwCopyPolygonMeshTransformed(LiPrimitive* primitive, const LiTransform* transform) {
    TransformingMode mode(transform);
    LiPrimitive* copy = LwCopyPolygonMeshPrimitive(primitive);
    if (copy && gCopyFailed) {
        LiDeletePrimitive(copy);
        return nullptr;
    }
    return copy;
}

// Applies the primitive's own transform to the points of the copy; the primitive itself keeps its
// points. Returns null if any vertex or the plane could not be transformed.
LiPrimitive* LwTransformedPolygonCopy(LiPrimitive* primitive) {
    LiPrimitive* copy = LwCopyPolygonTransformed(primitive, primitive->transform);
    if (copy) LwCopyPrimitiveAttributes(copy, primitive);
    return copy;
}

LiPrimitive* LwTransformedPolygonMeshCopy(LiPrimitive* primitive) {
    LiPrimitive* copy = LwCopyPolygonMeshTransformed(primitive, primitive->transform);
    if (copy) LwCopyPrimitiveAttributes(copy, primitive);
    return copy;
}

// ---- Transforms in place ----

int LwTransformPolygon(LiPrimitive* primitive) {
    const LiTransform* transform = primitive->transform;
    if (!transform || transform->kind == 0) return 1;
    auto* polygon = static_cast<LwPolygon*>(primitive->data);
    bool ok = true;
    // Goes on after a failure, so a result of 0 can leave some vertices moved and others not.
    for (LwVertexInstance* vi = FirstVertex(polygon); vi; vi = vi->next)
        if (!LwTransformVertexBlock(vi->vertex, polygon->format, transform)) ok = false;
    if (!LwComputePolygonPlane(polygon)) ok = false;
    return ok ? 1 : 0;
}

// Each shared record must move exactly once, though several polygons reach it. After moving, its
// count is negated, so 2 becomes -2 and the next polygon passes over it; RestoreUseCounts makes it
// 2 again.
int LwTransformPolygonMesh(LiPrimitive* primitive) {
    const LiTransform* transform = primitive->transform;
    if (!transform || transform->kind == 0) return 1;
    auto* mesh = static_cast<LwMeshRecord*>(primitive->data);
    bool ok = true;
    for (LwPolygon* polygon = FirstPolygon(mesh); ok && polygon; polygon = polygon->next) {
        for (LwVertexInstance* vi = FirstVertex(polygon); vi; vi = vi->next) {
            LwVertexHeader* record = vi->vertex;
            if (record->useCount <= 0) continue;  // shared and already moved
            if (!LwTransformVertexBlock(record, polygon->format, transform)) {
                ok = false;
                // Stops at the first failure; vertices moved before it stay moved.
                break;
            }
            if (record->useCount > 1) record->useCount = -record->useCount;
        }
        // By now all of this polygon's vertices are in their new places, including those moved
        // through an earlier polygon.
        if (ok && !LwComputePolygonPlane(polygon)) ok = false;
    }
    RestoreUseCounts(mesh);
    return ok ? 1 : 0;
}

// ---- Bounds ----

void LwPolygonBound(LiPrimitive* primitive, float box[6]) {
    // The box is that of the transformed points, and without vertices it stays as LwEmptyBox left
    // it.
    LwEmptyBox(box);
    AddPolygonToBox(static_cast<LwPolygon*>(primitive->data), primitive->transform, box);
}

// Shared vertices are visited once per use, which costs time but cannot change the box.
void LwPolygonMeshBound(LiPrimitive* primitive, float box[6]) {
    LwEmptyBox(box);
    auto* mesh = static_cast<LwMeshRecord*>(primitive->data);
    for (LwPolygon* polygon = FirstPolygon(mesh); polygon; polygon = polygon->next)
        AddPolygonToBox(polygon, primitive->transform, box);
}
