// The octree: gathering the scene's polygons (decomposing what is not a
// polygon), the split planes, lazily refined cells within a 4 MB budget,
// front-to-back ray queries and the vertex weights of a hit.
#include "kernel/render/octtree.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "kernel/base.h"
#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/render/scan.h"
#include "kernel/render/vectorunit.h"
#include "kernel/scene.h"
#include "kernel/shading.h"

namespace {

void* const kUnbuilt = reinterpret_cast<void*>(~uintptr_t(0));
LwRayPolygon** const kEmptyMarker = reinterpret_cast<LwRayPolygon**>(~uintptr_t(0));

LwFreeList* gOccupancyRecords = nullptr;
LwFreeList* gNodeRecords = nullptr;
LwFreeList* gLinkRecords = nullptr;
LwFreeList* gLeafRecords = nullptr;
// Set when a node's links were refused: until the cells are freed, rays walk
// down from the root.
bool gLinksRefused = false;
int gLinksGranted = -1;  // link records still granted before one is refused; -1: all
// The budget counts records at their stored sizes (four-byte pointers), so
// that a scene fits it whatever the host's pointers; a node's links are not
// counted, so that they leave the refinement as it was.
constexpr int64_t kListBytes = 12;
constexpr int64_t kNodeBytes = 36;
constexpr int64_t kEntryBytes = 4;
LwOccupancy gEmpty = {kEmptyMarker, 0, 0};

int gCellLimit = 8;
int64_t gUsed = 0;
int gN = 1;
// Cells by depth below the root: their edges in grid units per axis, and the
// axes on which a cell of that depth is halved (none: it is never subdivided).
// An axis is halved while its cell edge is at least half the cell's longest,
// so that the cells of a flat scene are not slabs that rays cross by the
// hundred; the longest edges are halved down to one grid unit.
constexpr int kMaxDepth = 48;
int gEdge[kMaxDepth + 2][3];
int gSplit[kMaxDepth + 2];
float gMin[3] = {0, 0, 0}, gMax[3] = {0, 0, 0};
float* gPlanes[3] = {nullptr, nullptr, nullptr};
void* gRoot = kUnbuilt;
int gGathered = 0;
int gBuilds = 0;
// The gathered polygons' ray-test records and their coordinates, in one
// block for the build (not counted: what is counted is the stored octree):
// one record a polygon however often it was gathered, and a table from
// polygon to record.
void* gRecords = nullptr;
LwRayPolygon* gRecordBase = nullptr;
int gRecordCount = 0;
LwRayPolygon** gRecordTable = nullptr;
uint32_t gRecordTableMask = 0;
// Primitives made for the octree, and those of builds given up during the
// render: a polygon being shaded may belong to one, so they live until the
// render ends.
LwLinkList gTemporary = {nullptr, nullptr, 0};
LwLinkList gRetired = {nullptr, nullptr, 0};
bool gBuildFailed = false;

// ---- Query state ----
double gO[3], gD[3];
bool gFlat[3];  // direction component 0
double gInv[3];
int gMask = 0;
float gTmin = 0.0f, gTmax = 0.0f;
LwPolygon* gNearest = nullptr;
// The records of the nearest polygon and of the excluded one, so that lists
// are looked through by address, without reading the records they skip.
const LwRayPolygon* gNearestRecord = nullptr;
const LwRayPolygon* gExcludedRecord = nullptr;
const void* gExcluded = nullptr;
const LwRayPolygon* gLastTested = nullptr;
double gTieBreak = 2.0;
float gHit[3] = {0, 0, 0};
// A blocking query wants any hit, not the nearest: the walk stops at the first.
bool gAnyHit = false;
bool gStop = false;

inline bool IsNode(const void* slot) {
    return *static_cast<void* const*>(slot) == nullptr;
}

inline const float* VertexOf(const void* link) {
    return static_cast<const LwVertexInstance*>(link)->vertex->P;
}

// Counts bytes before they are taken; false past the budget.
bool Take(int64_t bytes) {
    gUsed += bytes;
    return gUsed <= kLwOctreeBudget;
}

void FreeArray(LwOccupancy* list) {
    gUsed -= int64_t(list->count) * kEntryBytes;
    LwFreeRenderMemory(list->polygons);
    list->polygons = nullptr;
}

// Drops one reference of a list; the last one frees it.
void DropList(LwOccupancy* list) {
    if (list == &gEmpty) return;
    if (--list->references > 0) return;
    FreeArray(list);
    gUsed -= kListBytes;
    LwFreeListPut(gOccupancyRecords, list);
}

void CellBox(int x, int y, int z, const int edge[3], float box[6]) {
    box[0] = gPlanes[0][x];
    box[1] = gPlanes[0][x + edge[0]];
    box[2] = gPlanes[1][y];
    box[3] = gPlanes[1][y + edge[1]];
    box[4] = gPlanes[2][z];
    box[5] = gPlanes[2][z + edge[2]];
}

// The edges and halved axes of each depth, from the bound and the grid.
void ComputeDepths() {
    double unit[3];
    for (int k = 0; k < 3; ++k) unit[k] = (double(gMax[k]) - gMin[k]) / gN;
    int edge[3] = {gN, gN, gN};
    for (int d = 0;; ++d) {
        double longest = 0.0;
        for (int k = 0; k < 3; ++k)
            if (edge[k] * unit[k] > longest) longest = edge[k] * unit[k];
        int split = 0;
        for (int k = 0; k < 3; ++k)
            if (edge[k] > 1 && 2.0 * edge[k] * unit[k] >= longest) split |= 1 << k;
        for (int k = 0; k < 3; ++k) gEdge[d][k] = edge[k];
        if (d == kMaxDepth) split = 0;
        gSplit[d] = split;
        if (!split) {
            gSplit[d + 1] = 0;
            for (int k = 0; k < 3; ++k) gEdge[d + 1][k] = edge[k];
            return;
        }
        for (int k = 0; k < 3; ++k)
            if (split & (1 << k)) edge[k] /= 2;
    }
}

LwOccupancy* RefineCell(LwOccupancy* parent, int x, int y, int z, const int edge[3]);

void FillPlanes(float* table, int lo, int hi) {
    if (hi - lo < 2) return;
    const int mid = (lo + hi) / 2;
    table[mid] = (table[lo] + table[hi]) * 0.5f;
    FillPlanes(table, lo, mid);
    FillPlanes(table, mid, hi);
}

int Outcode(const float* v, const float box[6]) {
    int code = 0;
    if (v[0] < box[0]) code |= 1;
    if (v[0] > box[1]) code |= 2;
    if (v[1] < box[2]) code |= 4;
    if (v[1] > box[3]) code |= 8;
    if (v[2] < box[4]) code |= 16;
    if (v[2] > box[5]) code |= 32;
    return code;
}

// The two axes a polygon is projected on (its dominant normal axis dropped).
void ProjectionAxes(const float* n, int* a, int* b) {
    const float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    if (y <= x) {
        if (x < z) {
            *a = 1, *b = 0;
        } else if (y < z) {
            *a = 1, *b = 2;
        } else {
            *a = 2, *b = 1;
        }
    } else if (z <= y) {
        if (z <= x)
            *a = 2, *b = 0;
        else
            *a = 0, *b = 2;
    } else {
        *a = 0, *b = 1;
    }
}

// ---- Gathering ----

bool HasOwnTransform(LiPrimitive* p) {
    return p->origin == kOriginCaller && !LwPrimitiveHasIdentityTransform(p);
}

bool Decomposable(int type) {
    return (type >= 10 && type <= 13) || (type >= 20 && type <= 25) || type == 27 ||
           (type >= 41 && type <= 44);
}

// Puts the polygons of a primitive that is not a polygon into the temporary
// list; true when it was decomposed.
bool DecomposeForOctree(LiPrimitive* p) {
    const int type = p->type;
    if (type == kPrimPolygon || type == kPrimPolygonMesh) {
        LwLinkListAppend(&gTemporary, p);
        return false;
    }
    if (!Decomposable(type)) return false;
    const LiState* state = p->state;
    const LiTextureSpace* space = p->textureSpace;
    const int uv = (state && state->needs_uv) || (space && space->needs_uv);
    const int derivatives =
        (state && state->needs_uv_derivatives) || (space && space->needs_uv_derivatives);
    LwSetDecompositionData(1, uv, derivatives);
    LwLinkList local;
    LwLinkListClear(&local);
    LwExpandPrimitive(p, &local);
    while (auto* q = static_cast<LiPrimitive*>(LwLinkListPop(&local))) {
        const int qt = q->type;
        const bool kept = qt == kPrimPolygon || qt == kPrimPolygonMesh;
        const bool decomposed = DecomposeForOctree(q);
        // What the octree neither keeps nor decomposes would be lost.
        if ((decomposed || !kept) && q->origin != kOriginCaller) LiDeletePrimitive(q);
    }
    return true;
}

int CountPolygons(LiPrimitive* p) {
    const int type = p->type;
    if (type == kPrimPolygon || type == kPrimPolygonMesh) {
        if (HasOwnTransform(p)) {
            LiPrimitive* copy = type == kPrimPolygon ? LwTransformedPolygonCopy(p)
                                                     : LwTransformedPolygonMeshCopy(p);
            if (copy) LwLinkListAppend(&gTemporary, copy);
            return 0;
        }
        if (type == kPrimPolygon) return 1;
        return static_cast<LwMeshRecord*>(p->data)->polygons.count;
    }
    if (Decomposable(type)) {
        DecomposeForOctree(p);
        return 0;
    }
    LwReportInt(kLwMsgGeneral, kLwError, "invalid primitive type %d encountered", type);
    return 0;
}

void AppendPolygons(LiPrimitive* p, LwPolygon** array, int capacity, int* n) {
    if (HasOwnTransform(p)) return;
    if (p->type == kPrimPolygon) {
        if (*n < capacity) array[(*n)++] = static_cast<LwPolygon*>(p->data);
    } else if (p->type == kPrimPolygonMesh) {
        auto* mesh = static_cast<LwMeshRecord*>(p->data);
        for (auto* q = static_cast<LwPolygon*>(mesh->polygons.first); q && *n < capacity;
             q = q->next)
            array[(*n)++] = q;
    }
}

// The scene's polygons in one array (null with count 0 when there are none
// or memory was refused).
bool GatherPolygons(LwPolygon*** out, int* count) {
    const LwEnvironment& e = gLwEnvironment;
    const int selector = LwGetRayTracedScene();
    LwSetRayTracedScene(1);
    int64_t total = 0;
    for (int i = 0; i < e.primitive_count; ++i)
        if (e.primitives[i]) total += CountPolygons(e.primitives[i]);
    for (auto* p = static_cast<LiPrimitive*>(gTemporary.first); p; p = p->next)
        total += CountPolygons(p);
    LwSetRayTracedScene(selector);
    *out = nullptr;
    *count = 0;
    if (total > 0x7fffffff / int64_t(sizeof(LwPolygon*))) return false;
    const int64_t bytes = total * int64_t(sizeof(LwPolygon*));
    gUsed += kListBytes + total * kEntryBytes;
    if (gUsed > kLwOctreeBudget) return false;
    auto* array = static_cast<LwPolygon**>(LwAllocateRenderMemory(bytes > 0 ? bytes : 1));
    if (!array) return false;
    int n = 0;
    const int capacity = static_cast<int>(total);
    for (int i = 0; i < e.primitive_count; ++i) {
        LiPrimitive* p = e.primitives[i];
        if (!p) continue;
        LwPreparePrimitiveShading(p);
        AppendPolygons(p, array, capacity, &n);
    }
    for (auto* p = static_cast<LiPrimitive*>(gTemporary.first); p; p = p->next) {
        AppendPolygons(p, array, capacity, &n);
        LwPreparePrimitiveShading(p);
    }
    *out = array;
    *count = n;
    return true;
}

int VertexCount(const LwPolygon* polygon) {
    int n = 0;
    for (auto* v = static_cast<const LwVertexInstance*>(polygon->vertices.first); v; v = v->next) ++n;
    return n;
}

void FreeRecords() {
    LwFreeRenderMemory(gRecords);
    gRecords = nullptr;
    gRecordBase = nullptr;
    gRecordCount = 0;
    gRecordTable = nullptr;
    gRecordTableMask = 0;
    gNearestRecord = nullptr;
    gExcludedRecord = nullptr;
}

inline uint32_t RecordSlot(const void* polygon) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(polygon) >> 4) * 2654435761u) >> 8;
}

// The record of a gathered polygon; null for any other.
const LwRayPolygon* RecordOf(const void* polygon) {
    if (!polygon || !gRecordTable) return nullptr;
    for (uint32_t at = RecordSlot(polygon) & gRecordTableMask;; at = (at + 1) & gRecordTableMask) {
        const LwRayPolygon* r = gRecordTable[at];
        if (!r) return nullptr;
        if (r->polygon == polygon) return r;
    }
}

// The ray-test records of the gathered polygons, in their order; the list
// of them in `*out`. False when memory is refused.
bool BuildRecords(LwPolygon** polygons, int count, LwRayPolygon*** out) {
    FreeRecords();
    *out = nullptr;
    int64_t vertices = 0;
    for (int i = 0; i < count; ++i) vertices += VertexCount(polygons[i]);
    // A vector may read 16 coordinates beyond the last outline.
    const int64_t records = int64_t(count) * int64_t(sizeof(LwRayPolygon));
    const int64_t floats = (5 * vertices + 16) * int64_t(sizeof(float));
    const int64_t list = int64_t(count > 0 ? count : 1) * int64_t(sizeof(LwRayPolygon*));
    int64_t slots = 16;
    while (slots < 2 * int64_t(count)) slots *= 2;
    const int64_t table = slots * int64_t(sizeof(LwRayPolygon*));
    if (records + table + floats > 0x7fffffff) return false;
    gRecords = LwAllocateRenderMemory(records + table + floats + alignof(LwRayPolygon));
    auto** array = static_cast<LwRayPolygon**>(LwAllocateRenderMemory(list));
    if (!gRecords || !array) {
        FreeRecords();
        LwFreeRenderMemory(array);
        return false;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(gRecords);
    const uintptr_t aligned = (at + alignof(LwRayPolygon) - 1) & ~uintptr_t(alignof(LwRayPolygon) - 1);
    auto* record = reinterpret_cast<LwRayPolygon*>(aligned);
    gRecordBase = record;
    gRecordTable = reinterpret_cast<LwRayPolygon**>(aligned + uintptr_t(records));
    gRecordTableMask = static_cast<uint32_t>(slots - 1);
    for (int64_t k = 0; k < slots; ++k) gRecordTable[k] = nullptr;
    auto* coordinates = reinterpret_cast<float*>(aligned + uintptr_t(records + table));
    for (int i = 0; i < count; ++i) {
        LwPolygon* polygon = polygons[i];
        // A polygon gathered twice has one record.
        uint32_t at = RecordSlot(polygon) & gRecordTableMask;
        while (gRecordTable[at] && gRecordTable[at]->polygon != polygon) at = (at + 1) & gRecordTableMask;
        if (gRecordTable[at]) {
            array[i] = gRecordTable[at];
            continue;
        }
        gRecordTable[at] = record;
        record->stamp = 0;
        ++gRecordCount;
        const LiPrimitive* owner = polygon->owner;
        int A, B;
        ProjectionAxes(polygon->plane, &A, &B);
        const int n = VertexCount(polygon);
        float* a = coordinates;
        float* b = a + n;
        float* xyz = b + n;
        coordinates = xyz + 3 * n;
        int k = 0;
        for (auto* v = static_cast<LwVertexInstance*>(polygon->vertices.first); v && k < n;
             v = v->next, ++k) {
            const float* p = v->vertex->P;
            a[k] = p[A];
            b[k] = p[B];
            for (int j = 0; j < 3; ++j) xyz[3 * k + j] = p[j];
        }
        record->polygon = polygon;
        for (int j = 0; j < 4; ++j) record->plane[j] = polygon->plane[j];
        record->count = k;
        record->axis_a = static_cast<int8_t>(A);
        record->axis_b = static_cast<int8_t>(B);
        record->two_sided = owner && owner->twoSided ? 1 : 0;
        record->no_shadow = owner && (owner->flags & kPrimFlagNoShadow) ? 1 : 0;
        record->coordinates = a;
        record->lo_a = record->hi_a = k > 0 ? a[0] : 0.0f;
        record->lo_b = record->hi_b = k > 0 ? b[0] : 0.0f;
        for (int j = 1; j < k; ++j) {
            if (a[j] < record->lo_a) record->lo_a = a[j];
            if (a[j] > record->hi_a) record->hi_a = a[j];
            if (b[j] < record->lo_b) record->lo_b = b[j];
            if (b[j] > record->hi_b) record->hi_b = b[j];
        }
        array[i] = record;
        ++record;
    }
    for (int j = 0; j < 16; ++j) coordinates[j] = 0.0f;
    *out = array;
    return true;
}

// The octree bound: the scene's bound, at least 2e-6 across on each axis,
// widened on each axis by half a finest cell of its own extent.
void ComputeBound() {
    double box[6];
    LiGetSceneBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    const double h = 0.5 / gN;
    for (int k = 0; k < 3; ++k) {
        double lo = box[k], hi = box[3 + k];
        if (hi - lo < 2e-6) {
            lo -= 1e-6;
            hi += 1e-6;
        }
        const double extent = hi - lo;
        gMin[k] = static_cast<float>(lo - h * extent);
        gMax[k] = static_cast<float>(hi + h * extent);
    }
}

// ---- Subdivision ----

// Gives a new node its links and makes it the neighbour of the nodes of its
// size beside it; those lie in its parent or in the parent's neighbours.
void LinkNode(LwOctreeNode* node, LwOctreeNode* parent, int x, int y, int z, int depth) {
    node->links = nullptr;
    if (gLinksRefused) return;
    auto* links = gLinksGranted == 0 ? nullptr : static_cast<LwOctreeLinks*>(LwFreeListGet(gLinkRecords));
    if (gLinksGranted > 0) --gLinksGranted;
    if (!links) {
        gLinksRefused = true;
        return;
    }
    node->links = links;
    links->parent = parent;
    for (LwLeafCell*& leaf : links->leaf) leaf = nullptr;
    const int at[3] = {x, y, z};
    int index = 0;
    for (int k = 0; k < 3; ++k) {
        links->corner[k] = at[k];
        if (parent && at[k] != parent->links->corner[k]) index |= 1 << k;
    }
    links->depth = depth;
    const int halved = parent ? gSplit[depth - 1] : 0;
    for (int face = 0; face < 6; ++face) {
        const int k = face >> 1, bit = 1 << k;
        void* cell = nullptr;
        if (parent) {
            // Across an axis the parent does not halve, the neighbour lies
            // in the parent's neighbour, in the same slot.
            const int across = (halved & bit) ? index ^ bit : index;
            if ((halved & bit) && ((index >> k) & 1) != (face & 1))
                cell = parent->children[index ^ bit];
            else if (LwOctreeNode* beside = parent->links->next[face])
                cell = beside->children[across];
        }
        LwOctreeNode* neighbour = cell && IsNode(cell) ? static_cast<LwOctreeNode*>(cell) : nullptr;
        links->next[face] = neighbour;
        if (neighbour) neighbour->links->next[face ^ 1] = node;
    }
}

// Subdivides the list in `slot` (a child of `parent`, null for the root)
// when it holds too many polygons; false on a budget or memory failure (the
// slot stays consistent).
bool Subdivide(void** slot, LwOctreeNode* parent, int x, int y, int z, int depth) {
    auto* list = static_cast<LwOccupancy*>(*slot);
    LwOccupancy* refined = RefineCell(list, x, y, z, gEdge[depth]);
    if (!refined) return false;
    *slot = refined;
    if (refined == &gEmpty || refined->count <= gCellLimit) return true;
    if (!Take(kNodeBytes)) return false;
    auto* node = static_cast<LwOctreeNode*>(LwFreeListGet(gNodeRecords));
    if (!node) return false;
    node->marker = nullptr;
    for (void*& child : node->children) child = refined;
    refined->references += 7;
    *slot = node;
    LinkNode(node, parent, x, y, z, depth);
    // Slots a walk never enters (their bit on an axis not halved) hold the
    // empty list; children that are never subdivided are refined at once.
    const int halved = gSplit[depth];
    for (int i = 0; i < 8; ++i)
        if (i & ~halved) {
            node->children[i] = &gEmpty;
            --refined->references;
            ++gEmpty.references;
        }
    if (gSplit[depth + 1] == 0) {
        const int* edge = gEdge[depth + 1];
        for (int i = 0; i < 8; ++i) {
            if (i & ~halved) continue;
            LwOccupancy* child = RefineCell(refined, x + ((i & 1) ? edge[0] : 0),
                                            y + ((i & 2) ? edge[1] : 0), z + ((i & 4) ? edge[2] : 0), edge);
            if (!child) return false;
            node->children[i] = child;
        }
    }
    return true;
}

// ---- Queries ----

// The walk's loops over the three axes are unrolled (`GCC unroll`): at -O2
// they stay loops, and they run at every step of every ray.

// Polygons the current walk found the ray to miss whatever it finds later
// (culled, edge on, before the segment, or its plane point outside): their
// records hold the walk's number, so that the cells after do not test them
// again.
uint32_t gWalkNumber = 0;

inline bool MissedThisWalk(const LwRayPolygon* record) {
    return record->stamp == gWalkNumber;
}

inline int MissesForGood(const LwRayPolygon* record) {
    const_cast<LwRayPolygon*>(record)->stamp = gWalkNumber;
    return 1;
}

void NextWalk() {
    if (++gWalkNumber == 0) {
        for (int i = 0; i < gRecordCount; ++i) gRecordBase[i].stamp = 0;
        gWalkNumber = 1;
    }
}

int PointInRecord(const float point[3], const LwRayPolygon* r);
int RecordMissesBox(const float box[6], const LwRayPolygon* r);

// 0 on a hit, with its distance and point. The nearest hit's record and
// the excluded one are skipped by the caller.
int IntersectRayPolygon(const LwRayPolygon* record, float* t_out, float point[3]) {
    // Conditions with the same outcome are joined without branching between
    // them: which of them holds varies from record to record.
    const bool again = record == gLastTested;
    gLastTested = record;
    if (again | MissedThisWalk(record)) return 1;
    const bool shadow = gLwShadowRay != 0;
    const float* n = record->plane;
    const double dn = n[0] * gD[0] + n[1] * gD[1] + n[2] * gD[2];
    if ((shadow & (record->no_shadow != 0)) | (!shadow & (dn > 0.0) & !record->two_sided) |
        (std::fabs(dn) <= 1e-6))
        return MissesForGood(record);
    const double t = -(n[0] * gO[0] + n[1] * gO[1] + n[2] * gO[2] + n[3]) / dn;
    if (t < gTmin) return MissesForGood(record);
    // Not for good: a hit that wins a tie may lie just beyond the last one.
    if (t > gTmax + 1e-5) return 1;
    if (t > gTmax - 1e-5 && dn > gTieBreak) return 1;
    float h[3];
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) h[k] = static_cast<float>(gO[k] + t * gD[k]);
    const float s = -(n[0] * h[0] + n[1] * h[1] + n[2] * h[2] + n[3]);
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) h[k] += s * n[k];
    // Well outside the outline's box, the point is outside the outline; the
    // margin is wider than any the point test allows for a point on an edge.
    const float pa = h[record->axis_a], pb = h[record->axis_b];
    const float margin_a = 1e-5f * (1.0f + std::fabs(pa)), margin_b = 1e-5f * (1.0f + std::fabs(pb));
    if ((pa < record->lo_a - margin_a) | (pa > record->hi_a + margin_a) |
        (pb < record->lo_b - margin_b) | (pb > record->hi_b + margin_b) ||
        !PointInRecord(h, record))
        return MissesForGood(record);
    *t_out = static_cast<float>(t);
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) point[k] = h[k];
    gTieBreak = dn;
    return 0;
}

void IntersectRecords(LwRayPolygon* const* polygons, int count) {
    for (int i = 0; i < count; ++i) {
        const LwRayPolygon* r = polygons[i];
        if ((r == gNearestRecord) | (r == gExcludedRecord)) continue;
        float t, h[3];
        if (IntersectRayPolygon(r, &t, h) == 0) {
            gTmax = t;
            gNearest = r->polygon;
            gNearestRecord = r;
            #pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) gHit[k] = h[k];
            if (gAnyHit) {
                gStop = true;
                return;
            }
        }
    }
}

inline void IntersectOccupancy(const LwOccupancy* list) {
    IntersectRecords(list->polygons, list->count);
}

// The ray distance at which it crosses the plane `at` of axis k.
inline double PlaneT(int k, float at) {
    if (gFlat[k]) return at > gO[k] ? std::numeric_limits<double>::infinity()
                                    : -std::numeric_limits<double>::infinity();
    return (at - gO[k]) * gInv[k];
}

// The largest of three in two selects, the same value as a nested choice,
// whose branches the rays' mixed directions mispredict.
inline double Max3(const double v[3]) {
    const double m = v[0] > v[1] ? v[0] : v[1];
    return m > v[2] ? m : v[2];
}

// The axis whose exit distance is least, the lowest one on a tie.
inline int ExitAxis(const double t1[3]) {
    const int k = t1[1] < t1[0] ? 1 : 0;
    const double m = t1[1] < t1[0] ? t1[1] : t1[0];
    const int last = t1[2] < m ? 1 : 0;
    return k + last * (2 - k);
}

// One node on the walk's path: its corner in grid units and depth, the
// distances at which the ray crosses its mid planes (on an axis it does not
// halve, where it enters the node, so that the ray is in the far half from
// the start and leaves the node across that axis), the child being
// visited (mirrored index: a set bit is the half farther along the ray) with
// its entry and exit distances per axis, and the axis the ray leaves it by.
// The node's own exit distances are those of its parent's child (or the
// root's), which stay put while the node is on the path.
struct WalkFrame {
    LwOctreeNode* node;
    const double* t1;
    int corner[3];
    int depth;
    int m;
    int exit_axis;
    double tm[3];
    double c0[3], c1[3];
};

WalkFrame gPath[kMaxDepth + 1];

// Puts a node on the path and picks its first child: the one holding the
// ray where it enters the node or, when the segment starts inside the node,
// where the segment starts. Children the ray leaves before the segment
// starts are never looked at.
inline void EnterNode(WalkFrame& f, LwOctreeNode* node, int x, int y, int z, int depth,
                      const double t0[3], const double* t1) {
    f.node = node;
    f.t1 = t1;
    f.corner[0] = x;
    f.corner[1] = y;
    f.corner[2] = z;
    f.depth = depth;
    const int halved = gSplit[depth];
    const int* half = gEdge[depth + 1];
    double start = Max3(t0);
    if (start < gTmin) start = gTmin;
    int m = 0;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const double tm = (halved >> k) & 1 ? PlaneT(k, gPlanes[k][f.corner[k] + half[k]]) : t0[k];
        f.tm[k] = tm;
        const bool far = tm <= start;
        m |= far ? 1 << k : 0;
        f.c0[k] = far ? tm : t0[k];
        f.c1[k] = far ? t1[k] : tm;
    }
    f.m = m;
}

enum WalkEnd { kWalkDone, kWalkFailed, kWalkWithoutLinks };

// A root that is no node is tested whole (or subdivided first): kWalkDone
// when that was the walk, kWalkFailed on failure, kWalkWithoutLinks (here:
// walk on) when the root is a node.
WalkEnd StartAtRoot() {
    if (IsNode(gRoot)) return kWalkWithoutLinks;
    auto* list = static_cast<LwOccupancy*>(gRoot);
    if (list == &gEmpty) return kWalkDone;
    if (list->count <= gCellLimit || gSplit[0] == 0) {
        IntersectOccupancy(list);
        return kWalkDone;
    }
    if (!Subdivide(&gRoot, nullptr, 0, 0, 0, 0)) return kWalkFailed;
    if (!IsNode(gRoot)) {
        list = static_cast<LwOccupancy*>(gRoot);
        if (list != &gEmpty) IntersectOccupancy(list);
        return kWalkDone;
    }
    return kWalkWithoutLinks;
}

// Visits the cells along the ray front to back, from the cell where the
// segment starts to the one where it ends or meets its nearest hit (a
// blocking query stops at its first hit), stepping from each cell to its
// neighbour through the nodes on the path. False on failure.
bool Walk(const double root0[3], const double root1[3]) {
    const WalkEnd start = StartAtRoot();
    if (start != kWalkWithoutLinks) return start == kWalkDone;
    int depth = 0;
    EnterNode(gPath[0], static_cast<LwOctreeNode*>(gRoot), 0, 0, 0, 0, root0, root1);
    for (;;) {
        WalkFrame& f = gPath[depth];
        const double* c1 = f.c1;
        // A cell beyond the segment or the nearest hit: every cell after it
        // along the ray lies beyond as well.
        const double enter = Max3(f.c0);
        if (enter > gTmax) return true;
        const int exit_axis = ExitAxis(c1);
        f.exit_axis = exit_axis;
        // A cell the ray leaves where it enters it is one it only touches, at
        // an edge or corner: the ray goes on into the cell diagonally beyond.
        if (c1[exit_axis] >= gTmin && c1[exit_axis] > enter) {
            const int a = (f.m ^ gMask) & gSplit[f.depth];
            void** child = &f.node->children[a];
            const int* half = gEdge[f.depth + 1];
            // Most cells a ray crosses are empty or leaves.
            if (*child == &gEmpty) {
            } else if (!IsNode(*child) &&
                       (gSplit[f.depth + 1] == 0 || static_cast<LwOccupancy*>(*child)->count <= gCellLimit)) {
                IntersectOccupancy(static_cast<LwOccupancy*>(*child));
                if (gStop) return true;
            } else {
                const int x = f.corner[0] + ((a & 1) ? half[0] : 0);
                const int y = f.corner[1] + ((a & 2) ? half[1] : 0);
                const int z = f.corner[2] + ((a & 4) ? half[2] : 0);
                if (!IsNode(*child)) {
                    if (!Subdivide(child, f.node, x, y, z, f.depth + 1)) return false;
                    if (!IsNode(*child)) {
                        auto* list = static_cast<LwOccupancy*>(*child);
                        if (list != &gEmpty) IntersectOccupancy(list);
                        if (gStop) return true;
                    }
                }
                if (IsNode(*child)) {
                    ++depth;
                    EnterNode(gPath[depth], static_cast<LwOctreeNode*>(*child), x, y, z, f.depth + 1,
                              f.c0, f.c1);
                    continue;
                }
            }
        }
        // On to the neighbouring child, or up while the ray leaves the node.
        for (;;) {
            WalkFrame& g = gPath[depth];
            const int k = g.exit_axis;
            if (!((g.m >> k) & 1)) {
                g.m |= 1 << k;
                g.c0[k] = g.tm[k];
                g.c1[k] = g.t1[k];
                break;
            }
            if (depth == 0) return true;
            --depth;
        }
    }
}

// The linked walk's current node: as WalkFrame, with the node's own entry
// and exit distances held, so that the frame of any node can be made from
// its links and no path is kept.
struct LinkFrame {
    LwOctreeNode* node;
    int corner[3];
    int depth;
    int m;
    double t0[3], t1[3];
    double tm[3];
    double c0[3], c1[3];
};

// PlaneT for the linked walk: a ray with no zero component needs no test
// for one.
template <bool kAnyFlat>
inline double LinkPlaneT(int k, float at) {
    if constexpr (kAnyFlat) return PlaneT(k, at);
    return (at - gO[k]) * gInv[k];
}

// The distances at which the ray enters and leaves a cell on axis k; a ray flat
// on that axis lies between the cell's planes all along.
template <bool kAnyFlat>
inline void SetAxisSpan(int k, double t_near, double t_far, double* t0, double* t1) {
    const bool flat = kAnyFlat && gFlat[k];
    t0[k] = flat ? -std::numeric_limits<double>::infinity() : t_near;
    t1[k] = flat ? std::numeric_limits<double>::infinity() : t_far;
}

// The node's mid-plane distances, as EnterNode takes them, from its corner,
// depth and entry distances.
template <bool kAnyFlat>
inline void SetMids(LinkFrame& f) {
    const int halved = gSplit[f.depth];
    const int* half = gEdge[f.depth + 1];
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
        f.tm[k] = (halved >> k) & 1 ? LinkPlaneT<kAnyFlat>(k, gPlanes[k][f.corner[k] + half[k]]) : f.t0[k];
}

// The first child, as EnterNode picks it.
inline void PickChild(LinkFrame& f) {
    double start = Max3(f.t0);
    if (start < gTmin) start = gTmin;
    int m = 0;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const double tm = f.tm[k];
        const bool far = tm <= start;
        m |= far ? 1 << k : 0;
        f.c0[k] = far ? tm : f.t0[k];
        f.c1[k] = far ? f.t1[k] : tm;
    }
    f.m = m;
}

template <bool kAnyFlat>
inline void EnterLinked(LinkFrame& f, LwOctreeNode* node, int x, int y, int z, int depth,
                        const double t0[3], const double t1[3]) {
    f.node = node;
    f.corner[0] = x;
    f.corner[1] = y;
    f.corner[2] = z;
    f.depth = depth;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        f.t0[k] = t0[k];
        f.t1[k] = t1[k];
    }
    SetMids<kAnyFlat>(f);
    PickChild(f);
}

// Down into the current child, a node with corner (x, y, z).
template <bool kAnyFlat>
inline void Descend(LinkFrame& f, LwOctreeNode* node, int x, int y, int z) {
    f.node = node;
    f.corner[0] = x;
    f.corner[1] = y;
    f.corner[2] = z;
    ++f.depth;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        f.t0[k] = f.c0[k];
        f.t1[k] = f.c1[k];
    }
    SetMids<kAnyFlat>(f);
    PickChild(f);
}

// The frame of the parent of the current node, that node becoming the
// current child: the distances the path would hold. The child's own bounds
// give the parent's mid plane and one of its sides.
template <bool kAnyFlat>
void ClimbTo(LinkFrame& f, LwOctreeNode* node) {
    const LwOctreeLinks* links = node->links;
    const int depth = links->depth;
    const int halved = gSplit[depth];
    f.node = node;
    f.depth = depth;
    int m = 0;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const int c = links->corner[k];
        if (!((halved >> k) & 1)) {
            // The child spans the parent on this axis.
            m |= 1 << k;
            f.tm[k] = f.t0[k];
            f.c0[k] = f.t0[k];
            f.c1[k] = f.t1[k];
            continue;
        }
        const int size = gEdge[depth][k], half = gEdge[depth + 1][k];
        const bool upper = f.corner[k] != c;
        const bool far = upper != (((gMask >> k) & 1) != 0);
        f.corner[k] = c;
        m |= far ? 1 << k : 0;
        const double t0 = f.t0[k], t1 = f.t1[k];
        // The parent's side away from the child.
        const float side = gPlanes[k][upper ? c : c + size];
        if (kAnyFlat && gFlat[k]) {
            f.tm[k] = LinkPlaneT<kAnyFlat>(k, gPlanes[k][c + half]);
        } else if (far) {
            f.tm[k] = t0;
            f.t0[k] = LinkPlaneT<kAnyFlat>(k, side);
        } else {
            f.tm[k] = t1;
            f.t1[k] = LinkPlaneT<kAnyFlat>(k, side);
        }
        f.c0[k] = t0;
        f.c1[k] = t1;
    }
    f.m = m;
}

// Leaves the current child across axis k: to the sibling, or along the
// node's link to the neighbour of its size, or up. The path would climb to
// the node where the ray turns to the far half and come down again, choosing
// at each level the same halves as before but along k, which is the
// neighbour: unless the ray leaves the child exactly where it entered it
// across another axis, where the way down may turn; then it climbs as the
// path does. False when the ray leaves the octree.
template <bool kAnyFlat>
bool Advance(LinkFrame& f, int k) {
    const int bit = 1 << k;
    if (!(f.m & bit)) {
        f.m |= bit;
        f.c0[k] = f.tm[k];
        f.c1[k] = f.t1[k];
        return true;
    }
    const int face = 2 * k + (((gMask >> k) & 1) ? 0 : 1);
    // Across a face of the bound the ray leaves the octree: every node above
    // has its far half on that side, and no neighbour there.
    if ((face & 1) ? f.corner[k] + gEdge[f.depth][k] == gN : f.corner[k] == 0) return false;
    const double out = f.c1[k];
    const bool turns = (k != 0 && f.c0[0] == out) || (k != 1 && f.c0[1] == out) ||
                       (k != 2 && f.c0[2] == out);
    for (;;) {
        if (!(f.m & bit)) {
            f.m |= bit;
            f.c0[k] = f.tm[k];
            f.c1[k] = f.t1[k];
            return true;
        }
        const LwOctreeLinks* links = f.node->links;
        if (LwOctreeNode* next = turns ? nullptr : links->next[face]) {
            const int size = gEdge[f.depth][k];
            f.node = next;
            f.corner[k] += (face & 1) ? size : -size;
            f.t0[k] = f.t1[k];
            f.t1[k] = LinkPlaneT<kAnyFlat>(k, gPlanes[k][(face & 1) ? f.corner[k] + size : f.corner[k]]);
            f.tm[k] = (gSplit[f.depth] >> k) & 1
                          ? LinkPlaneT<kAnyFlat>(k, gPlanes[k][f.corner[k] + gEdge[f.depth + 1][k]])
                          : f.t0[k];
            PickChild(f);
            return true;
        }
        if (!links->parent) return false;
        ClimbTo<kAnyFlat>(f, links->parent);
    }
}

// Where walks may start below the root: the node of the first cell the last
// walk of each kind (nearest hit, blocking) tested, and the node of the cell
// where the last hit was found, from which shadow rays leave; and those cells
// themselves where they have leaf records. Null when the cells are freed.
LwOctreeNode* gStartNode[2] = {nullptr, nullptr};
LwOctreeNode* gHitNode = nullptr;
LwLeafCell* gStartLeaf[2] = {nullptr, nullptr};
LwLeafCell* gHitLeaf = nullptr;
int gLeavesGranted = -1;  // leaf records still granted before one is refused; -1: all

// Puts a node on the walk when the way down from the root, choosing halves
// by `start` as EnterNode does, passes through it: on each axis the node's
// near side (unless it is the root's) comes before the start and its far side
// (unless the root's) does not. False otherwise, the frame left unfinished.
template <bool kAnyFlat>
bool EnterOnTheWayDown(LinkFrame& f, LwOctreeNode* node, double start) {
    const LwOctreeLinks* links = node->links;
    const int* edge = gEdge[links->depth];
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const int lo = links->corner[k], hi = lo + edge[k];
        const bool down = (gMask >> k) & 1;
        const double t_lo = LinkPlaneT<kAnyFlat>(k, gPlanes[k][lo]);
        const double t_hi = LinkPlaneT<kAnyFlat>(k, gPlanes[k][hi]);
        const double t_near = down ? t_hi : t_lo, t_far = down ? t_lo : t_hi;
        if ((down ? hi != gN : lo != 0) && !(t_near <= start)) return false;
        if ((down ? lo != 0 : hi != gN) && t_far <= start) return false;
        f.corner[k] = lo;
        SetAxisSpan<kAnyFlat>(k, t_near, t_far, f.t0, f.t1);
    }
    f.node = node;
    f.depth = links->depth;
    SetMids<kAnyFlat>(f);
    PickChild(f);
    return true;
}

// The linked walk inside a leaf: the leaf, and the distances at which the ray
// enters and leaves it on each axis (what the node walk holds for the child).
struct LeafFrame {
    LwLeafCell* cell;
    double t0[3], t1[3];
};

// EnterOnTheWayDown for a leaf: the walk starts in it.
template <bool kAnyFlat>
bool EnterLeafOnTheWayDown(LeafFrame& s, LwLeafCell* cell, double start) {
    // Every axis is weighed without branching: which way the ray runs on
    // each changes from one query to the next.
    bool on_the_way = true;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const int down = (gMask >> k) & 1;
        const int near_face = 2 * k + down;
        const double t_near = LinkPlaneT<kAnyFlat>(k, cell->plane[near_face]);
        const double t_far = LinkPlaneT<kAnyFlat>(k, cell->plane[near_face ^ 1]);
        const int bound_near = gN & -down, bound_far = gN & (down - 1);
        on_the_way &= (cell->line[near_face] == bound_near) | (t_near <= start);
        on_the_way &= (cell->line[near_face ^ 1] == bound_far) | !(t_far <= start);
        SetAxisSpan<kAnyFlat>(k, t_near, t_far, s.t0, s.t1);
    }
    if (!on_the_way) return false;
    s.cell = cell;
    return true;
}

// The leaf record of the current child of a node frame, a leaf: made on the
// first pass. Null when memory for it is refused (the walk goes on by nodes).
LwLeafCell* LeafOf(const LinkFrame& f, int a) {
    LwLeafCell*& held = f.node->links->leaf[a];
    if (held) return held;
    if (gLeavesGranted == 0) return nullptr;
    auto* cell = static_cast<LwLeafCell*>(LwFreeListGet(gLeafRecords));
    if (!cell) return nullptr;
    if (gLeavesGranted > 0) --gLeavesGranted;
    const auto* list = static_cast<const LwOccupancy*>(f.node->children[a]);
    cell->polygons = list->polygons;
    cell->count = list->count;
    cell->slot = a;
    cell->node = f.node;
    for (LwLeafCell*& next : cell->next) next = nullptr;
    const int* half = gEdge[f.depth + 1];
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const int lo = f.corner[k] + ((a >> k) & 1 ? half[k] : 0);
        cell->line[2 * k] = lo;
        cell->line[2 * k + 1] = lo + half[k];
        cell->plane[2 * k] = gPlanes[k][lo];
        cell->plane[2 * k + 1] = gPlanes[k][lo + half[k]];
    }
    held = cell;
    return cell;
}

// True when `cell` covers the whole face of `from` on the side `face`: it
// lies against that face and spans it on the other two axes.
bool CoversFace(const LwLeafCell* cell, const LwLeafCell* from, int face) {
    if (cell->line[face ^ 1] != from->line[face]) return false;
    const int k = face >> 1;
    #pragma GCC unroll 3
    for (int j = 0; j < 3; ++j)
        if (j != k && (cell->line[2 * j] > from->line[2 * j] || cell->line[2 * j + 1] < from->line[2 * j + 1]))
            return false;
    return true;
}

// The node frame whose current child is the leaf, as the walk by nodes would
// hold it there.
template <bool kAnyFlat>
void FrameOfLeaf(LinkFrame& f, const LwLeafCell* cell) {
    LwOctreeNode* node = cell->node;
    const LwOctreeLinks* links = node->links;
    const int depth = links->depth;
    const int* edge = gEdge[depth];
    f.node = node;
    f.depth = depth;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const int c = links->corner[k];
        f.corner[k] = c;
        if (kAnyFlat && gFlat[k]) {
            f.t0[k] = -std::numeric_limits<double>::infinity();
            f.t1[k] = std::numeric_limits<double>::infinity();
            continue;
        }
        const double t_lo = LinkPlaneT<kAnyFlat>(k, gPlanes[k][c]);
        const double t_hi = LinkPlaneT<kAnyFlat>(k, gPlanes[k][c + edge[k]]);
        const bool down = (gMask >> k) & 1;
        f.t0[k] = down ? t_hi : t_lo;
        f.t1[k] = down ? t_lo : t_hi;
    }
    SetMids<kAnyFlat>(f);
    const int halved = gSplit[depth];
    const int m = ((cell->slot ^ gMask) & halved) | (7 & ~halved);
    f.m = m;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        const bool far = (m >> k) & 1;
        f.c0[k] = far ? f.tm[k] : f.t0[k];
        f.c1[k] = far ? f.t1[k] : f.tm[k];
    }
}

// The walk of Walk, stepping between neighbouring nodes along their links,
// and between neighbouring leaves along theirs where a walk has found them.
// kWalkWithoutLinks when links were refused on the way: the caller walks
// again without them.
template <bool kAnyFlat>
WalkEnd LinkedWalk(const double root0[3], const double root1[3]) {
    const WalkEnd at_root = StartAtRoot();
    if (at_root != kWalkWithoutLinks) return at_root;
    if (gLinksRefused) return kWalkWithoutLinks;
    LinkFrame f;
    LeafFrame s;
    // The way down from the root meets the same cell from a cell or node
    // known to lie on it.
    double start = Max3(root0);
    if (start < gTmin) start = gTmin;
    const int kind = gAnyHit ? 1 : 0;
    LwOctreeNode*& first = gStartNode[kind];
    LwLeafCell*& first_leaf = gStartLeaf[kind];
    bool in_leaf = (first_leaf && EnterLeafOnTheWayDown<kAnyFlat>(s, first_leaf, start)) ||
                   (gHitLeaf && gHitLeaf != first_leaf && EnterLeafOnTheWayDown<kAnyFlat>(s, gHitLeaf, start));
    if (!in_leaf && !(first && EnterOnTheWayDown<kAnyFlat>(f, first, start)) &&
        !(gHitNode && gHitNode != first && EnterOnTheWayDown<kAnyFlat>(f, gHitNode, start)))
        EnterLinked<kAnyFlat>(f, static_cast<LwOctreeNode*>(gRoot), 0, 0, 0, 0, root0, root1);
    bool started = false;
    // A leaf the walk left by a face with no leaf linked across it: the next
    // leaf it comes to is linked there if it covers that face.
    LwLeafCell* from = nullptr;
    int from_face = 0;
    for (;;) {
        if (in_leaf) {
            LwLeafCell* cell = s.cell;
            const double enter = Max3(s.t0);
            if (enter > gTmax) return kWalkDone;
            const int k = ExitAxis(s.t1);
            const double out = s.t1[k];
            if (out >= gTmin && out > enter) {
                first = started ? first : cell->node;
                first_leaf = started ? first_leaf : cell;
                started = true;
                if (cell->count) {
                    const LwPolygon* nearest = gNearest;
                    IntersectRecords(cell->polygons, cell->count);
                    if (gNearest != nearest) {
                        gHitNode = cell->node;
                        gHitLeaf = cell;
                    }
                    if (gStop) return kWalkDone;
                }
            }
            const int face = 2 * k + (((gMask >> k) & 1) ? 0 : 1);
            // Across a face of the bound the ray leaves the octree.
            if (cell->line[face] == ((face & 1) ? gN : 0)) return kWalkDone;
            // Leaving where it entered across another axis, the way on may
            // turn: the walk by nodes finds it.
            const bool turns = ((k != 0) & (s.t0[0] == out)) | ((k != 1) & (s.t0[1] == out)) |
                               ((k != 2) & (s.t0[2] == out));
            if (LwLeafCell* next = turns ? nullptr : cell->next[face]) {
                s.cell = next;
                // Every distance of a walk is worked out from the plane it
                // belongs to, so the leaf's are worked out afresh on every
                // axis (across k its near side gives `out` again): no branch
                // on which of its sides it shares with the last leaf, which
                // the steps make unpredictable. A flat axis keeps its span.
                #pragma GCC unroll 3
                for (int j = 0; j < 3; ++j) {
                    if (kAnyFlat && gFlat[j]) continue;
                    const int down = (gMask >> j) & 1;
                    s.t0[j] = LinkPlaneT<false>(j, next->plane[2 * j + down]);
                    s.t1[j] = LinkPlaneT<false>(j, next->plane[2 * j + 1 - down]);
                }
                continue;
            }
            FrameOfLeaf<kAnyFlat>(f, cell);
            in_leaf = false;
            from = turns ? nullptr : cell;
            from_face = face;
            if (!Advance<kAnyFlat>(f, k)) return kWalkDone;
            continue;
        }
        const double enter = Max3(f.c0);
        if (enter > gTmax) return kWalkDone;
        const double* c1 = f.c1;
        const int exit_axis = ExitAxis(c1);
        const int a = (f.m ^ gMask) & gSplit[f.depth];
        void** child = &f.node->children[a];
        const bool leaf = *child == &gEmpty ||
                          (!IsNode(*child) && (gSplit[f.depth + 1] == 0 ||
                                               static_cast<LwOccupancy*>(*child)->count <= gCellLimit));
        if (leaf) {
            // A leaf never changes: the walk goes on from leaf to leaf.
            if (LwLeafCell* cell = LeafOf(f, a)) {
                if (from && CoversFace(cell, from, from_face)) {
                    from->next[from_face] = cell;
                    if (CoversFace(from, cell, from_face ^ 1)) cell->next[from_face ^ 1] = from;
                }
                from = nullptr;
                s.cell = cell;
                #pragma GCC unroll 3
                for (int k = 0; k < 3; ++k) {
                    s.t0[k] = f.c0[k];
                    s.t1[k] = f.c1[k];
                }
                in_leaf = true;
                continue;
            }
            from = nullptr;
        }
        if (c1[exit_axis] >= gTmin && c1[exit_axis] > enter) {
            const int* half = gEdge[f.depth + 1];
            if (*child == &gEmpty) {
            } else if (leaf) {
                if (!started) {
                    started = true;
                    first = f.node;
                }
                const LwPolygon* nearest = gNearest;
                IntersectOccupancy(static_cast<LwOccupancy*>(*child));
                if (gNearest != nearest) gHitNode = f.node;
                if (gStop) return kWalkDone;
            } else {
                const int x = f.corner[0] + ((a & 1) ? half[0] : 0);
                const int y = f.corner[1] + ((a & 2) ? half[1] : 0);
                const int z = f.corner[2] + ((a & 4) ? half[2] : 0);
                if (!IsNode(*child)) {
                    if (!Subdivide(child, f.node, x, y, z, f.depth + 1)) return kWalkFailed;
                    if (gLinksRefused) return kWalkWithoutLinks;
                    if (!IsNode(*child)) {
                        from = nullptr;
                        auto* list = static_cast<LwOccupancy*>(*child);
                        if (list != &gEmpty) IntersectOccupancy(list);
                        if (gStop) return kWalkDone;
                    }
                }
                if (IsNode(*child)) {
                    Descend<kAnyFlat>(f, static_cast<LwOctreeNode*>(*child), x, y, z);
                    continue;
                }
            }
        }
        if (!Advance<kAnyFlat>(f, exit_axis)) return kWalkDone;
    }
}

// One walk along the ray; false when the octree ran out of memory. A ray
// with no direction keeps to the path (no axis to step along).
bool Query(const double root0[3], const double root1[3]) {
    gLastTested = nullptr;
    gStop = false;
    NextWalk();
    if (!gLinksRefused && !(gFlat[0] && gFlat[1] && gFlat[2])) {
        const float tmax = gTmax;
        const WalkEnd end = gFlat[0] || gFlat[1] || gFlat[2] ? LinkedWalk<true>(root0, root1)
                                                             : LinkedWalk<false>(root0, root1);
        if (end != kWalkWithoutLinks) return end == kWalkDone;
        // Start over: what the linked walk found is found again.
        gNearest = nullptr;
        gNearestRecord = nullptr;
        gTmax = tmax;
        gTieBreak = 2.0;
        gLastTested = nullptr;
        gStop = false;
        NextWalk();
    }
    return Walk(root0, root1);
}

// Gives the cells and planes back and keeps the temporary primitives until
// the render ends.
void RetireOctree() {
    LwFreeOctreeCells();
    FreeRecords();
    for (float*& table : gPlanes) {
        LwFreeRenderMemory(table);
        table = nullptr;
    }
    LwLinkListJoin(&gRetired, &gTemporary);
    LwLinkListClear(&gTemporary);
    gUsed = 0;
}

void DeleteTemporaries(LwLinkList* list) {
    while (auto* p = static_cast<LiPrimitive*>(LwLinkListPop(list)))
        if (p->origin != kOriginCaller) LiDeletePrimitive(p);
}

}  // namespace

// ---- Build and free ----

int LwBuildOctree() {
    if (gRoot != kUnbuilt) return 1;
    int levels = LwGetOctreeDepth();
    levels = levels < 0 ? 0 : (levels > 16 ? 16 : levels);
    gN = 1 << levels;
    gCellLimit = LwGetOctreeCellLimit();
    gUsed = 0;
    LwPolygon** gathered = nullptr;
    int count = 0;
    LwRayPolygon** array = nullptr;
    const bool made = GatherPolygons(&gathered, &count) && BuildRecords(gathered, count, &array);
    LwFreeRenderMemory(gathered);
    if (!made) {
        FreeRecords();
        gUsed = 0;
        return 0;
    }
    ComputeBound();
    ComputeDepths();
    for (float*& table : gPlanes) {
        LwFreeRenderMemory(table);
        table = nullptr;
    }
    const int64_t table_bytes = int64_t(gN + 1) * int64_t(sizeof(float));
    for (int k = 0; k < 3; ++k) {
        if (!Take(table_bytes)) break;
        gPlanes[k] = static_cast<float*>(LwAllocateRenderMemory(table_bytes));
        if (!gPlanes[k]) break;
        gPlanes[k][0] = gMin[k];
        gPlanes[k][gN] = gMax[k];
        FillPlanes(gPlanes[k], 0, gN);
    }
    auto* root = gPlanes[2] ? static_cast<LwOccupancy*>(LwFreeListGet(gOccupancyRecords)) : nullptr;
    if (!root) {
        LwFreeRenderMemory(array);
        FreeRecords();
        for (float*& table : gPlanes) {
            LwFreeRenderMemory(table);
            table = nullptr;
        }
        gUsed = 0;
        return 0;
    }
    root->polygons = array;
    root->count = count;
    root->references = 1;
    gGathered = count;
    gRoot = root;
    ++gBuilds;
    return 1;
}

void LwReleaseOctreeSlot(void* slot) {
    if (!slot || slot == kUnbuilt) return;
    if (IsNode(slot)) {
        auto* node = static_cast<LwOctreeNode*>(slot);
        for (void* child : node->children) LwReleaseOctreeSlot(child);
        gUsed -= kNodeBytes;
        if (node->links) {
            for (LwLeafCell* leaf : node->links->leaf)
                if (leaf) LwFreeListPut(gLeafRecords, leaf);
            LwFreeListPut(gLinkRecords, node->links);
        }
        LwFreeListPut(gNodeRecords, node);
        return;
    }
    DropList(static_cast<LwOccupancy*>(slot));
}

void LwFreeOctreeCells() {
    if (gRoot == kUnbuilt) return;
    LwReleaseOctreeSlot(gRoot);
    LwReleaseFreeLists();
    gRoot = kUnbuilt;
    gEmpty.references = 0;
    gLinksRefused = false;
    gLinksGranted = -1;
    gStartNode[0] = gStartNode[1] = nullptr;
    gHitNode = nullptr;
    gStartLeaf[0] = gStartLeaf[1] = nullptr;
    gHitLeaf = nullptr;
    gLeavesGranted = -1;
}

void LwFreeOctree() {
    LwFreeOctreeCells();
    FreeRecords();
    for (float*& table : gPlanes) {
        LwFreeRenderMemory(table);
        table = nullptr;
    }
    DeleteTemporaries(&gTemporary);
    DeleteTemporaries(&gRetired);
    LwReleaseFreeLists();
    gUsed = 0;
    gGathered = 0;
    gBuildFailed = false;
    gNearest = nullptr;
    gNearestRecord = nullptr;
    gLastTested = nullptr;
}

LwOccupancy* LwRefineOccupancy(LwOccupancy* parent, int x, int y, int z, int size) {
    const int edge[3] = {size, size, size};
    return RefineCell(parent, x, y, z, edge);
}

namespace {

LwOccupancy* RefineCell(LwOccupancy* parent, int x, int y, int z, const int edge[3]) {
    if (parent->count == 0) return parent;
    float box[6];
    CellBox(x, y, z, edge, box);
    if (parent->count == 1) {
        if (!RecordMissesBox(box, parent->polygons[0])) return parent;
        DropList(parent);
        gEmpty.references++;
        return &gEmpty;
    }
    const int64_t counted = int64_t(parent->count) * kEntryBytes;
    const int64_t bytes = int64_t(parent->count) * int64_t(sizeof(LwRayPolygon*));
    if (!Take(counted)) {
        gUsed -= counted;
        return nullptr;
    }
    auto* array = static_cast<LwRayPolygon**>(LwAllocateRenderMemory(bytes));
    if (!array) {
        gUsed -= counted;
        return nullptr;
    }
    int kept = 0;
    for (int i = 0; i < parent->count; ++i)
        if (!RecordMissesBox(box, parent->polygons[i])) array[kept++] = parent->polygons[i];
    if (kept == parent->count) {
        LwFreeRenderMemory(array);
        gUsed -= counted;
        return parent;
    }
    if (kept == 0) {
        LwFreeRenderMemory(array);
        gUsed -= counted;
        DropList(parent);
        gEmpty.references++;
        return &gEmpty;
    }
    // Counted at its kept size whether or not the block could shrink.
    const int64_t kept_counted = int64_t(kept) * kEntryBytes;
    gUsed -= counted - kept_counted;
    if (void* smaller = LwResizeRenderMemory(array, int64_t(kept) * int64_t(sizeof(LwRayPolygon*))))
        array = static_cast<LwRayPolygon**>(smaller);
    LwOccupancy* list = nullptr;
    if (Take(kListBytes)) list = static_cast<LwOccupancy*>(LwFreeListGet(gOccupancyRecords));
    if (!list) {
        gUsed -= kept_counted + kListBytes;
        LwFreeRenderMemory(array);
        return nullptr;
    }
    list->polygons = array;
    list->count = kept;
    list->references = 1;
    DropList(parent);
    return list;
}

}  // namespace

// ---- Polygon and box ----

int LwEdgePlaneSeparatesBox(const float box[6], const float n[3], const float p[3],
                            const float q[3]) {
    const double e[3] = {double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]};
    const double m[3] = {e[1] * n[2] - e[2] * n[1], e[2] * n[0] - e[0] * n[2],
                         e[0] * n[1] - e[1] * n[0]};
    const double k = -(m[0] * q[0] + m[1] * q[1] + m[2] * q[2]);
    double high = k, low = k;
    for (int a = 0; a < 3; ++a) {
        const double lo = box[2 * a], hi = box[2 * a + 1];
        high += m[a] * (m[a] >= 0 ? hi : lo);
        low += m[a] * (m[a] >= 0 ? lo : hi);
    }
    return high < -1e-6 || low > 1e-6;
}

namespace {

// Whether a polygon's points miss the box: all outside one face (the common outcode), or
// the plane misses it, or no edge crosses it and the plane's pierce point is outside the
// polygon. `forEach` visits the points in order, stopping when its visitor answers true.
template <class ForEachPoint, class InPolygon>
int PointsMissBox(const float box[6], const float* n, const float* last, ForEachPoint forEach, InPolygon inPolygon) {
    int all = 63;
    bool inside = false;
    forEach([&](const float* p) {
        const int code = Outcode(p, box);
        all &= code;
        return inside = code == 0;
    });
    if (inside) return 0;
    if (all) return all;
    float high[3], low[3];
    for (int a = 0; a < 3; ++a) {
        high[a] = n[a] >= 0 ? box[2 * a + 1] : box[2 * a];
        low[a] = n[a] >= 0 ? box[2 * a] : box[2 * a + 1];
    }
    const double vh = double(n[0]) * high[0] + double(n[1]) * high[1] + double(n[2]) * high[2] + n[3];
    const double vl = double(n[0]) * low[0] + double(n[1]) * low[1] + double(n[2]) * low[2] + n[3];
    if (vh < -1e-6 || vl > 1e-6) return 1;
    const double wl = vh != vl ? vh / (vh - vl) : 0.5;
    const double wh = vh != vl ? -vl / (vh - vl) : 0.5;
    float pierce[3];
    for (int a = 0; a < 3; ++a) pierce[a] = static_cast<float>(low[a] * wl + high[a] * wh);
    if (!last) return 1;
    const float* prev = last;
    int prev_code = Outcode(prev, box);
    bool crosses = false;
    forEach([&](const float* cur) {
        const int code = Outcode(cur, box);
        if ((code & prev_code) == 0 && code != prev_code && !LwEdgePlaneSeparatesBox(box, n, prev, cur))
            return crosses = true;
        prev = cur;
        prev_code = code;
        return false;
    });
    if (crosses) return 0;
    return inPolygon(pierce) ? 0 : 1;
}

}  // namespace

int LwPolygonMissesBox(const float box[6], const LwPolygon* polygon) {
    auto* last = static_cast<LwVertexInstance*>(polygon->vertices.last);
    return PointsMissBox(
        box, polygon->plane, last ? last->vertex->P : nullptr,
        [&](auto&& visit) {
            for (auto* v = static_cast<LwVertexInstance*>(polygon->vertices.first); v; v = v->next)
                if (visit(v->vertex->P)) return;
        },
        [&](const float* pierce) { return LwOctreePointInPolygon(pierce, polygon) != 0; });
}

int LwOctreePointInPolygon(const float point[3], const LwPolygon* polygon) {
    int A, B;
    ProjectionAxes(polygon->plane, &A, &B);
    const float pa = point[A], pb = point[B];
    auto code_of = [&](const float* v) {
        int c = 0;
        if (v[A] < pa) c |= 4;
        if (v[B] < pb - 1e-6f) c |= 1;
        if (v[B] > pb + 1e-6f) c |= 2;
        return c;
    };
    // The edges in turn, the closing one last: the count does not depend on
    // the order, and each vertex is classified once.
    auto* first = static_cast<LwVertexInstance*>(polygon->vertices.first);
    if (!first) return 0;
    const float* start = first->vertex->P;
    const int start_code = code_of(start);
    const float* prev = start;
    int prev_code = start_code;
    int below = 0, above = 0;
    for (auto* v = first->next;; v = v->next) {
        const float* cur = v ? v->vertex->P : start;
        const int code = v ? code_of(cur) : start_code;
        if ((code ^ prev_code) & 4) {
            if ((code & 1) && (prev_code & 1)) {
                ++below;
            } else if ((code & 2) && (prev_code & 2)) {
                ++above;
            } else if (((code ^ prev_code) & 3) == 0 && (code & 3) == 0) {
                return 1;  // on an edge that runs along B through the point
            } else {
                // Where the edge crosses the line through the point along B.
                const double b = prev[B] + (double(pa) - prev[A]) * (double(cur[B]) - prev[B]) /
                                               (double(cur[A]) - prev[A]);
                if (b > pb + 1e-6)
                    ++above;
                else if (b < pb - 1e-6)
                    ++below;
                else
                    return 1;
            }
        } else if (std::fabs(cur[A] - pa) <= 1e-6f && std::fabs(prev[A] - pa) <= 1e-6f) {
            // An edge lying on the line through the point along B.
            const float lo = prev[B] < cur[B] ? prev[B] : cur[B];
            const float hi = prev[B] < cur[B] ? cur[B] : prev[B];
            if (pb >= lo - 1e-6f && pb <= hi + 1e-6f) return 1;
        }
        if (!v) break;
        prev = cur;
        prev_code = code;
    }
    return ((below & 1) || (above & 1)) ? 1 : 0;
}

namespace {

// LwOctreePointInPolygon on a record's packed outline.
int PointInRecord(const float point[3], const LwRayPolygon* r) {
    const int n = r->count;
    if (n <= 0) return 0;
    const float pa = point[r->axis_a], pb = point[r->axis_b];
    const float* a = r->A();
    const float* b = r->B();
    // Long outlines are classified by the vector unit, all vertices at once.
    uint8_t classified[64];
    const bool ahead = n > 4 && n <= 64;
    if (ahead) LwClassifyVertices(a, b, n, pa, pb - 1e-6f, pb + 1e-6f, classified);
    auto code_of = [&](int i) {
        if (ahead) return int(classified[i]);
        int c = 0;
        if (a[i] < pa) c |= 4;
        if (b[i] < pb - 1e-6f) c |= 1;
        if (b[i] > pb + 1e-6f) c |= 2;
        return c;
    };
    int below = 0, above = 0;
    int prev = 0, prev_code = code_of(0);
    for (int i = 1; i <= n; ++i) {
        const int cur = i == n ? 0 : i;
        const int code = i == n ? code_of(0) : code_of(i);
        if ((code ^ prev_code) & 4) {
            if ((code & 1) && (prev_code & 1)) {
                ++below;
            } else if ((code & 2) && (prev_code & 2)) {
                ++above;
            } else if (((code ^ prev_code) & 3) == 0 && (code & 3) == 0) {
                return 1;
            } else {
                const double cross = b[prev] + (double(pa) - a[prev]) * (double(b[cur]) - b[prev]) /
                                                   (double(a[cur]) - a[prev]);
                if (cross > pb + 1e-6)
                    ++above;
                else if (cross < pb - 1e-6)
                    ++below;
                else
                    return 1;
            }
        } else if (std::fabs(a[cur] - pa) <= 1e-6f && std::fabs(a[prev] - pa) <= 1e-6f) {
            const float lo = b[prev] < b[cur] ? b[prev] : b[cur];
            const float hi = b[prev] < b[cur] ? b[cur] : b[prev];
            if (pb >= lo - 1e-6f && pb <= hi + 1e-6f) return 1;
        }
        prev = cur;
        prev_code = code;
    }
    return ((below & 1) || (above & 1)) ? 1 : 0;
}

// LwPolygonMissesBox on a record's packed vertices.
int RecordMissesBox(const float box[6], const LwRayPolygon* r) {
    const int count = r->count;
    const float* xyz = r->Xyz();
    return PointsMissBox(
        box, r->plane, count > 0 ? xyz + 3 * (count - 1) : nullptr,
        [&](auto&& visit) {
            for (int i = 0; i < count; ++i)
                if (visit(xyz + 3 * i)) return;
        },
        [&](const float* pierce) { return PointInRecord(pierce, r) != 0; });
}

}  // namespace

int64_t LwOctreeMemoryUsed() { return gUsed; }
int LwOctreeBuilt() { return gRoot != kUnbuilt ? 1 : 0; }
int LwOctreePolygonCount() { return gRoot != kUnbuilt ? gGathered : 0; }
int LwOctreeBuildCount() { return gBuilds; }
void LwGetOctreeBound(float box[6]) {
    for (int k = 0; k < 3; ++k) {
        box[k] = gMin[k];
        box[3 + k] = gMax[k];
    }
}
int LwOctreeLinked() { return gRoot != kUnbuilt && !gLinksRefused ? 1 : 0; }
void LwRefuseOctreeLinks(int after) { gLinksGranted = after < 0 ? -1 : after; }
void LwRefuseOctreeLeaves(int after) { gLeavesGranted = after < 0 ? -1 : after; }
int LwOctreeLeafCount() {
    return gLeafRecords ? gLeafRecords->in_use : 0;
}

// ---- Ray queries ----

LwPolygon* LwIntersectScene(const float origin[3], const float direction[3], double tmin,
                            double tmax, void* excluded) {
    gNearest = nullptr;
    gNearestRecord = nullptr;
    if (!gOccupancyRecords || gBuildFailed) return nullptr;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(origin[k]) || !std::isfinite(direction[k])) return nullptr;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        gO[k] = origin[k];
        gD[k] = direction[k];
        gFlat[k] = direction[k] == 0.0f;
        gInv[k] = gFlat[k] ? 0.0 : 1.0 / gD[k];
    }
    gExcluded = excluded;
    gMask = (direction[0] < 0 ? 1 : 0) | (direction[1] < 0 ? 2 : 0) | (direction[2] < 0 ? 4 : 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (gRoot == kUnbuilt && !LwBuildOctree()) {
            RetireOctree();
            gBuildFailed = true;
            // Every ray would miss: the picture is not the scene's, and the render says why.
            LwReport(kLwMsgMemory, kLwError, "Insufficient memory for the ray tracing octree");
            return nullptr;
        }
        gExcludedRecord = RecordOf(gExcluded);
        // Every attempt starts afresh: a hit of an earlier attempt may be gone.
        gNearest = nullptr;
        gNearestRecord = nullptr;
        gTmin = static_cast<float>(tmin);
        gTmax = static_cast<float>(tmax);
        gTieBreak = 2.0;
        if (!(gTmax >= gTmin)) return nullptr;
        double t0[3], t1[3];
        #pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) {
            const float side[2] = {gMin[k], gMax[k]};
            const int down = (gMask >> k) & 1;
            t0[k] = PlaneT(k, side[down]);
            t1[k] = PlaneT(k, side[down ^ 1]);
            if (gFlat[k] && (gO[k] < gMin[k] || gO[k] > gMax[k])) return nullptr;
            if (gFlat[k]) {
                t0[k] = -std::numeric_limits<double>::infinity();
                t1[k] = std::numeric_limits<double>::infinity();
            }
        }
        const double enter = Max3(t0);
        const double leave = t1[0] < t1[1] ? (t1[0] < t1[2] ? t1[0] : t1[2])
                                           : (t1[1] < t1[2] ? t1[1] : t1[2]);
        if (enter > leave || enter > gTmax || leave < gTmin) return nullptr;
        if (Query(t0, t1)) return gNearest;
        RetireOctree();
    }
    gNearest = nullptr;
    gNearestRecord = nullptr;
    return nullptr;
}

int LwSceneBlocksRay(const float origin[3], const float direction[3], double tmin, double tmax,
                     void* excluded) {
    gAnyHit = true;
    const LwPolygon* hit = LwIntersectScene(origin, direction, tmin, tmax, excluded);
    gAnyHit = false;
    return hit ? 1 : 0;
}

float LwGetHitInterpolation(float point[3], float* w1, LwVertexHeader** l1, float* w2,
                            LwVertexHeader** l2, float* w3, LwVertexHeader** l3, float* w4,
                            LwVertexHeader** l4) {
    if (!gNearest) {
        *l1 = *l2 = *l3 = *l4 = nullptr;
        *w1 = *w2 = *w3 = *w4 = 0.25f;
        return gTmax;
    }
    const LwPolygon* polygon = gNearest;
    const float* h = gHit;
    for (int k = 0; k < 3; ++k) point[k] = h[k];
    const float* n = polygon->plane;
    const float a = std::fabs(n[0]), b = std::fabs(n[1]), c = std::fabs(n[2]);
    const int k = c >= (a > b ? a : b) ? 2 : (a >= b ? 0 : 1);
    const int U = (k + 1) % 3, W = (U + 1) % 3;
    double lo = -1e20, hi = 1e20;
    const LwVertexInstance *low_prev = nullptr, *low_cur = nullptr;
    const LwVertexInstance *high_prev = nullptr, *high_cur = nullptr;
    double low_wp = 0, low_wc = 1, high_wp = 1, high_wc = 0;
    auto* prev = static_cast<const LwVertexInstance*>(polygon->vertices.last);
    for (auto* cur = static_cast<const LwVertexInstance*>(polygon->vertices.first); cur && prev;
         cur = cur->next) {
        const float* p = prev->vertex->P;
        const float* q = cur->vertex->P;
        if ((p[U] <= h[U]) != (q[U] <= h[U])) {
            double wp = 0.5, wc = 0.5;
            if (q[U] != p[U]) {
                wp = (double(q[U]) - h[U]) / (double(q[U]) - p[U]);
                wc = (double(h[U]) - p[U]) / (double(q[U]) - p[U]);
            }
            const double w = wp * p[W] + wc * q[W];
            if (w <= h[W]) {
                if (w > lo) {
                    lo = w;
                    low_prev = prev, low_cur = cur, low_wp = wp, low_wc = wc;
                }
            } else if (w < hi) {
                hi = w;
                high_prev = prev, high_cur = cur, high_wp = wp, high_wc = wc;
            }
        }
        prev = cur;
    }
    double sl = 0.5, su = 0.5;
    if (low_cur && high_cur && hi != lo) {
        sl = (hi - h[W]) / (hi - lo);
        su = (h[W] - lo) / (hi - lo);
    }
    auto* first = static_cast<const LwVertexInstance*>(polygon->vertices.first);
    if (!low_cur) {
        low_prev = low_cur = first;
        low_wp = 0, low_wc = 1;
        sl = 0, su = 1;
    }
    if (!high_cur) {
        high_prev = high_cur = first;
        high_wp = 1, high_wc = 0;
        sl = 1, su = 0;
    }
    *w1 = static_cast<float>(low_wp * sl);
    *w2 = static_cast<float>(low_wc * sl);
    *w3 = static_cast<float>(high_wp * su);
    *w4 = static_cast<float>(high_wc * su);
    *l1 = low_prev ? low_prev->vertex : nullptr;
    *l2 = low_cur ? low_cur->vertex : nullptr;
    *l3 = high_prev ? high_prev->vertex : nullptr;
    *l4 = high_cur ? high_cur->vertex : nullptr;
    return gTmax;
}

// ---- Start and stop ----

void LwInitialiseOctree() {
    gOccupancyRecords = LwNewFreeList("occupancy", sizeof(LwOccupancy));
    gNodeRecords = LwNewFreeList("octtree", sizeof(LwOctreeNode));
    gLinkRecords = LwNewFreeList("octree links", sizeof(LwOctreeLinks));
    gLeafRecords = LwNewFreeList("octree leaves", sizeof(LwLeafCell));
    gLinksRefused = false;
    gEmpty = {kEmptyMarker, 0, 0};
    gRoot = kUnbuilt;
    for (float*& table : gPlanes) table = nullptr;
    LwLinkListClear(&gTemporary);
    LwLinkListClear(&gRetired);
    gUsed = 0;
    gBuildFailed = false;
    gNearest = nullptr;
    gNearestRecord = nullptr;
}

// The render driver frees the octree when a render ends; at shut-down the
// database is already gone, so only the cells and planes are given back.
void LwTerminateOctree() {
    if (gOccupancyRecords) {
        LwFreeOctreeCells();
        FreeRecords();
        for (float*& table : gPlanes) {
            LwFreeRenderMemory(table);
            table = nullptr;
        }
    }
    LwLinkListClear(&gTemporary);
    LwLinkListClear(&gRetired);
    gOccupancyRecords = nullptr;
    gNodeRecords = nullptr;
    gLinkRecords = nullptr;
    gLeafRecords = nullptr;
    gUsed = 0;
}
