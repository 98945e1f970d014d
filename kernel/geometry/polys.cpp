// Polygon records: vertex instances over shared vertex records, the
// polygon's plane, the point-in-polygon test and the database's two
// scratch blocks.
#include <cmath>

#include "kernel/geometry/polys.h"
#include "kernel/geometry/instanceinline.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/render/listinline.h"
#include "kernel/render/freelisttake.h"

// Takes and returns polygon, mesh and vertex instance records through free lists, and derives
// planes and containment from a polygon's vertex list. An instance is a list node pointing at a
// vertex record, whose use count decides when it goes back to its format's pool. LwInitPolygons
// has to run first; until then LwNewPolygonRecord and LwNewMeshRecord return null. Both plane
// functions go through Centroid and StorePlane, and LwPointInPolygon reads the plane they store.
LwFreeList* gLwVertexInstanceRecords = nullptr;

namespace {

bool gInitialised = false;
LwFreeList* gPolygonList = nullptr;
LwFreeList* gMeshList = nullptr;
void* gScratch[2] = {nullptr, nullptr};

// The vertices' mean and count; false for a polygon without vertices.
bool Centroid(LwPolygon* polygon, float c[3]) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        for (int j = 0; j < 3; ++j) sum[j] += vi->vertex->P[j];
        ++count;
    }
    // Leaves before the division by zero, with c unwritten.
    if (count == 0) return false;
    for (int j = 0; j < 3; ++j) c[j] = sum[j] / static_cast<float>(count);
    return true;
}

// Scales n to unit length and picks the fourth term so that c lies on the plane: n = (0, 0, 2) and
// c = (0.5, 0.5, 3) store (0, 0, 1, -3).
int StorePlane(LwPolygon* polygon, const double n[3], const float c[3]) {
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negated comparison so that a NaN length is refused too. The plane already
    // stored then stays as it was.
    if (!(length > kLwPlaneTolerance)) return 0;
    double d = 0.0;
    for (int j = 0; j < 3; ++j) {
        polygon->plane[j] = static_cast<float>(n[j] / length);
        d += n[j] / length * c[j];
    }
    polygon->plane[3] = static_cast<float>(-d);
    return 1;
}

}  // namespace

void LwInitPolygons() {
    if (gInitialised) return;
    gPolygonList = LwNewFreeList("polygon", sizeof(LwPolygon));
    gMeshList = LwNewFreeList("points_polygon", sizeof(LwMeshRecord));
    gLwVertexInstanceRecords = LwNewFreeList("vertex instance", sizeof(LwVertexInstance));
    gInitialised = true;
    LwInitVertexVariables();
    LwInitVertexTemplates();
}

void LwTermPolygons() {
    gPolygonList = gMeshList = gLwVertexInstanceRecords = nullptr;
    gInitialised = false;
}

LwVertexInstance* LwNewVertexInstance(LwVertexTemplate* format) {
    if (!gLwVertexInstanceRecords || !format) return nullptr;
    auto* vertex = static_cast<LwVertexHeader*>(LwFreeListTake(format->pool));
    if (!vertex) return nullptr;
    auto* instance = static_cast<LwVertexInstance*>(LwFreeListTake(gLwVertexInstanceRecords));
    if (!instance) {
        // The vertex record was already taken, so it goes back and a failure leaves nothing held.
        LwFreeListPut(format->pool, vertex);
        return nullptr;
    }
    // Stands for this instance; LwFreeVertexInstances counts it down again.
    vertex->useCount = 1;
    instance->next = nullptr;
    instance->vertex = vertex;
    return instance;
}

LwPolygon* LwNewPolygonRecord(LwVertexTemplate* format) {
    if (!gPolygonList) return nullptr;
    auto* polygon = static_cast<LwPolygon*>(LwFreeListTake(gPolygonList));
    if (!polygon) return nullptr;
    polygon->next = nullptr;
    polygon->owner = nullptr;
    polygon->format = format;
    LwLinkListClear(&polygon->vertices);
    LwLinkListClear(&polygon->clipVertices);
    // Stays zero until one of the plane functions succeeds, as neither writes anything on failure.
    for (float& x : polygon->plane) x = 0.0f;
    return polygon;
}

LwMeshRecord* LwNewMeshRecord() {
    if (!gMeshList) return nullptr;
    auto* mesh = static_cast<LwMeshRecord*>(LwFreeListGet(gMeshList));
    if (!mesh) return nullptr;
    mesh->format = nullptr;
    LwLinkListClear(&mesh->polygons);
    mesh->rows_first = mesh->rows_count = 0;
    mesh->rows_scan = 0;
    mesh->rows_triangles = 0;
    return mesh;
}

// Instances of the kernel's own lists and the records they point at.
LwVertexInstance* LwNewInstanceOf(LwVertexHeader* vertex) {
    return LwNewInstanceOfInline(vertex);
}

void LwFreeInstanceRecord(LwVertexInstance* instance) {
    LwFreeListPut(gLwVertexInstanceRecords, instance);
}

void LwFreeVertexInstances(LwLinkList* list, LwFreeList* pool) {
    while (auto* instance = static_cast<LwVertexInstance*>(LwLinkListPopInline(list))) {
        // Read before the instance is given back, since its fields can't be relied on afterwards.
        LwVertexHeader* vertex = instance->vertex;
        // Compares the count before the decrement: 2 becomes 1 and the record stays for its other
        // holder, 1 becomes 0 and it is pooled. With a null pool the count still drops but the
        // record is not returned.
        if (vertex && vertex->useCount-- == 1 && pool) LwFreeListGiveBack(pool, vertex);
        LwFreeListGiveBack(gLwVertexInstanceRecords, instance);
    }
}

void LwFreePolygonRecord(LwPolygon* polygon) {
    LwFreeListPut(gPolygonList, polygon);
}

void LwFreeMeshRecord(LwMeshRecord* mesh) {
    LwFreeListPut(gMeshList, mesh);
}

void LwDeletePolygonData(LwPolygon* polygon) {
    if (!polygon) return;
    LwFreeList* pool = polygon->format ? polygon->format->pool : nullptr;
    // A record held by both lists with a count of 2 drops to 1 here and is pooled by the next
    // call.
    LwFreeVertexInstances(&polygon->clipVertices, pool);
    LwFreeVertexInstances(&polygon->vertices, pool);
    LwFreePolygonRecord(polygon);
}

void LwDeleteMeshData(LwMeshRecord* mesh) {
    if (!mesh) return;
    while (auto* polygon = static_cast<LwPolygon*>(LwLinkListPop(&mesh->polygons)))
        LwDeletePolygonData(polygon);
    LwFreeMeshRecord(mesh);
}

// Sums the cross products of neighbouring vertices taken relative to the centroid, which keeps the
// products small for a polygon far from the origin. Starting from the last vertex includes the
// closing edge. A unit square in z = 0, listed counterclockwise, adds 0.5 per edge, giving n = (0,
// 0, 2).
int LwComputePolygonPlane(LwPolygon* polygon) {
    float c[3];
    if (!Centroid(polygon, c)) return 0;
    auto* last = static_cast<LwVertexInstance*>(polygon->vertices.last);
    double n[3] = {0.0, 0.0, 0.0};
    double prev[3] = {double(last->vertex->P[0]) - c[0], double(last->vertex->P[1]) - c[1],
                      double(last->vertex->P[2]) - c[2]};
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        const double p[3] = {double(vi->vertex->P[0]) - c[0], double(vi->vertex->P[1]) - c[1],
                             double(vi->vertex->P[2]) - c[2]};
        n[0] += prev[1] * p[2] - prev[2] * p[1];
        n[1] += prev[2] * p[0] - prev[0] * p[2];
        n[2] += prev[0] * p[1] - prev[1] * p[0];
        prev[0] = p[0];
        prev[1] = p[1];
        prev[2] = p[2];
    }
    return StorePlane(polygon, n, c);
}

// Reaches the same normal from differences and sums of the raw coordinates; the centroid serves
// only to place the plane.
int LwPolygonPlaneNewell(LwPolygon* polygon) {
    float c[3];
    if (!Centroid(polygon, c)) return 0;
    auto* last = static_cast<LwVertexInstance*>(polygon->vertices.last);
    double n[3] = {0.0, 0.0, 0.0};
    const float* a = last->vertex->P;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        const float* b = vi->vertex->P;
        n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
        a = b;
    }
    return StorePlane(polygon, n, c);
}

int LwPointInPolygon(const float point[3], LwPolygon* polygon) {
    int h, c;
    // The axis returned is dropped and the test runs in the other two, so the plane must be stored
    // beforehand. The point's distance from the plane is not checked.
    switch (LwDominantAxis(polygon->plane)) {
    case 0: h = 1; c = 2; break;
    case 1: h = 0; c = 2; break;
    default: h = 0; c = 1; break;
    }
    auto* last = static_cast<LwVertexInstance*>(polygon->vertices.last);
    if (!last) return 0;
    const float* a = last->vertex->P;
    bool inside = false;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next) {
        const float* b = vi->vertex->P;
        // Strict comparison at both ends counts a vertex level with the point once: for a level of
        // 1, an edge from 0 to 1 is skipped and one from 1 to 2 is taken. Level edges are skipped
        // as well, so the divisor below is not zero.
        if ((point[c] < a[c]) != (point[c] < b[c])) {
            // Where the edge meets the point's level: from (0, 0) to (4, 2) at level 1, x is 2.
            const double x =
                a[h] - (double(a[c]) - point[c]) * (double(a[h]) - b[h]) / (double(a[c]) - b[c]);
            // A point this close to a crossing counts as inside. The margin grows with the
            // coordinates, about 0.00021 when both are near 10.
            if (std::fabs(x - point[h]) < (std::fabs(x) + std::fabs(point[h]) + 1.0) * 1e-5)
                return 1;
            // Only crossings below the point along h are counted; an odd number means inside.
            if (x < point[h]) inside = !inside;
        }
        a = b;
    }
    return inside ? 1 : 0;
}

// ---- Scratch blocks ----

void LwClearScratchBuffers() {
    // Drops the pointers without releasing the blocks, unlike LwFreeScratchBuffers.
    gScratch[0] = gScratch[1] = nullptr;
}

void LwFreeScratchBuffers() {
    LwFreeScratchBuffer(0);
    LwFreeScratchBuffer(1);
}

void LwFreeScratchBuffer(int slot) {
    if (slot < 0 || slot > 1) return;
    LwFreeRenderMemory(gScratch[slot]);
    // Keeps a second call from releasing the same block again.
    gScratch[slot] = nullptr;
}

void* LwAllocScratchBuffer(int slot, long size) {
    if (slot < 0 || slot > 1) return nullptr;
    gScratch[slot] = LwAllocateRenderMemory(size);
    return gScratch[slot];
}
