// Visible lines: while polygons come in (already in homogeneous screen
// space), the edges each primitive's polygons share are matched and
// classed; then the outline edges are split where they pass behind other
// outline edges, cut into segments, and the midpoint of every segment is
// tested against the polygons that cover it. Both searches work on a
// recursive subdivision of the screen.
#include "kernel/geometry/vislines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"
#include "kernel/render/listinline.h"
#include "kernel/scene.h"

namespace {

struct PolyData;

struct Vertex {
    LwListLink link;
    float x, y, z;
    float A, B, C;  // screen line of the edge that ends here
};

struct Intersection {
    LwListLink link;
    float t;
};

struct EdgeData {
    float end0[4];
    float end1[4];
    int32_t direction;
    float A, B, C;
    LwList splits;  // Intersection items sorted by t, 0 and 1 included
    uint8_t kind;
    PolyData* poly[2];
};

struct Edge {
    Edge* next;
    EdgeData* data;
};

struct SegmentData {
    float x, y, z;  // midpoint
    EdgeData* edge;
    float t0, t1;
};

struct Segment {
    Segment* next;
    SegmentData* data;
};

struct PolyData {
    LwList vertices;
    float a, b, c, d;
    // Whether the vertices' screen lines are set: only polygons whose edges
    // are searched for crossings of a cell need them.
    bool lined;
};

struct Poly {
    Poly* next;
    PolyData* data;
};

struct Topology {
    Topology* lower;
    Topology* higher;
    const float* key0;  // the lower address
    const float* key1;
    PolyData* first;
    PolyData* second;
};

enum { kHidden = 1, kBoundary = 2, kOutline = 4, kVisible = 8, kTwice = 16, kSamePolygon = 32 };

struct FreeLists {
    LwFreeList* vertex;
    LwFreeList* intersection;
    LwFreeList* edgeData;
    LwFreeList* edge;
    LwFreeList* segmentData;
    LwFreeList* segment;
    LwFreeList* polyData;
    LwFreeList* poly;
    LwFreeList* topology;
};

FreeLists gLists = {};
bool gRegistered = false;

Poly* gPolys = nullptr;
int gPolyCount = 0;
Edge* gEdges = nullptr;
int gEdgeCount = 0;
Segment* gSegments = nullptr;
int gSegmentCount = 0;
PolyData* gOpen = nullptr;
const float* gFirstKey = nullptr;
const float* gLastKey = nullptr;
// Edges seen once, by their two vertex keys, in an open-addressed table
// (linear probing, deletion by shifting back), and in the order they came:
// lower and higher link that list.
Topology** gSlots = nullptr;
std::size_t gSlotMask = 0;  // capacity - 1, when there are slots
std::size_t gSlotsUsed = 0;
Topology* gOldest = nullptr;
Topology* gNewest = nullptr;
bool gMemoryReported = false;

// A polygon as placed in a cell of the segment search: its screen box (all
// of the plane when a coordinate is not a number) kept beside the hints, so
// that most placements and cover tests never touch the polygon's records.
struct PlacedPolygon {
    float xmin, xmax, ymin, ymax;
    PolyData* data;
    Vertex* vertexHint;
    Vertex* crossingHint;
    float hintX, hintY;  // where vertexHint lies, when there is one
};

// The cells' lists, each cell's after its parent's, in two stacks reused
// from pass to pass.
template <class T>
struct CellStack {
    T* items = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // The capacity the last pass reached: the next starts there rather than
    // growing (and copying) its way up again.
    std::size_t reached = 4096;

    // Room for n more; false when memory ran out.
    bool Reserve(std::size_t n) {
        if (size + n <= capacity) return true;
        std::size_t grown = capacity ? 2 * capacity : reached;
        while (grown < size + n) grown *= 2;
        auto* moved = static_cast<T*>(LwAllocateRenderMemory(static_cast<long>(grown * sizeof(T))));
        if (!moved) {
            if (!gMemoryReported) LwReport(kLwMsgMemory, kLwError, "Insufficient memory for visible lines");
            gMemoryReported = true;
            gRenderInterrupted = 1;
            return false;
        }
        if (size) std::memcpy(moved, items, size * sizeof(T));
        LwFreeRenderMemory(items);
        items = moved;
        capacity = grown;
        return true;
    }
    void Free() {
        LwFreeRenderMemory(items);
        if (capacity > reached) reached = capacity;
        items = nullptr;
        size = capacity = 0;
    }
};

CellStack<PlacedPolygon> gPlaced;
CellStack<SegmentData> gCellSegments;

// The polygons in the order they came, each with its screen box (boxed false
// when a coordinate is not a number) grown as its vertices come: the first
// cell of the segment search is made from these without visiting the
// polygons' records again.
struct ArrivedPolygon {
    float xmin, xmax, ymin, ymax;
    PolyData* data;
    Vertex* first;
    bool boxed;
    uint32_t next;  // the next of its cell's sorted polygons (see gBinHead)
};

CellStack<ArrivedPolygon> gArrived;

// Most polygons are small: from the first cell down to the one whose halves
// first part them, a polygon lies wholly inside one half and keeps its
// hints, so it is not copied from cell to cell. Such polygons are sorted
// once to that cell of the first kBinLevels levels (or the last level's), in
// lists through ArrivedPolygon::next from `gBinHead[node]`, the cells
// numbered depth-first (the first cell 0, its first half 1): the cells below
// one are then a run of numbers, and `gBinBelow[node]` counts the polygons
// of the cells before `node`.
constexpr int kBinLevels = 12;
constexpr uint32_t kNoPolygon = UINT32_MAX;
CellStack<uint32_t> gBinHead;
CellStack<uint32_t> gBinBelow;
int gBinDepth = 0;  // levels sorted into

__attribute__((noinline, cold)) void ReportNoRecord() {
    if (!gMemoryReported) LwReport(kLwMsgMemory, kLwError, "Insufficient memory for visible lines");
    gMemoryReported = true;
    gRenderInterrupted = 1;
}

// Inline: it runs per vertex and edge record while polygons come in.
__attribute__((always_inline)) inline void* Take(LwFreeList* list) {
    void* item = LwFreeListTake(list);
    if (!item) ReportNoRecord();
    return item;
}

bool Stop() {
    return gRenderInterrupted != 0;
}

bool Poll() {
    if (LwPollDisplayDriver()) gRenderInterrupted = 1;
    return gRenderInterrupted != 0;
}

int Option(int id) {
    return LwGetVisibleLineOption(id);
}

// ---- Edges ----

void ScreenLine(float x0, float y0, float x1, float y1, float* A, float* B, float* C) {
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double s = length > 0 ? 1 / length : 0;
    *A = static_cast<float>((double(y0) - y1) * s);
    *B = static_cast<float>(dx * s);
    *C = -(*A * x1 + *B * y1);
}

bool AddSplit(EdgeData* e, double t, LwListLink* after) {
    auto* item = static_cast<Intersection*>(Take(gLists.intersection));
    if (!item) return false;
    item->t = static_cast<float>(t);
    if (after)
        LwListInsertAfter(&e->splits, after, item);
    else
        LwListPushBack(&e->splits, item);
    return true;
}

void MakeEdge(const float* p0, const float* p1, int kind, PolyData* a, PolyData* b) {
    auto* e = static_cast<EdgeData*>(Take(gLists.edgeData));
    auto* node = e ? static_cast<Edge*>(Take(gLists.edge)) : nullptr;
    if (!node) {
        if (e) LwFreeListPut(gLists.edgeData, e);
        return;
    }
    float q[2][4];
    const float* p[2] = {p0, p1};
    for (int i = 0; i < 2; ++i) {
        const float f = p[i][3] != 0 ? 1.0f / p[i][3] : 0.0f;
        q[i][0] = p[i][0] * f;
        q[i][1] = p[i][1] * f;
        q[i][2] = p[i][2] * f;
        q[i][3] = 1.0f;
    }
    const bool swap = q[1][0] < q[0][0] ||
                      (q[1][0] == q[0][0] &&
                       (q[1][1] < q[0][1] || (q[1][1] == q[0][1] && q[1][2] < q[0][2])));
    std::memcpy(e->end0, q[swap ? 1 : 0], sizeof e->end0);
    std::memcpy(e->end1, q[swap ? 0 : 1], sizeof e->end1);
    e->direction = (e->end1[0] < e->end0[0] ? 1 : 0) | (e->end1[1] < e->end0[1] ? 2 : 0) |
                   (e->end1[2] < e->end0[2] ? 4 : 0);
    ScreenLine(e->end0[0], e->end0[1], e->end1[0], e->end1[1], &e->A, &e->B, &e->C);
    LwListInit(&e->splits);
    e->kind = static_cast<uint8_t>(kind);
    e->poly[0] = a;
    e->poly[1] = b;
    if (!AddSplit(e, 0.0, nullptr) || !AddSplit(e, 1.0, nullptr)) {
        while (void* s = LwListPopFront(&e->splits)) LwFreeListPut(gLists.intersection, s);
        LwFreeListPut(gLists.edgeData, e);
        LwFreeListPut(gLists.edge, node);
        return;
    }
    node->data = e;
    node->next = gEdges;
    gEdges = node;
    gEdgeCount++;
}

int Classify(const PolyData* a, const PolyData* b) {
    int kind = kTwice;
    if (a == b) kind |= kSamePolygon;
    const float c1 = a->c, c2 = b->c;
    const bool same_way = (c1 >= 0.0001f && c2 >= 0.0001f) || (c1 <= -0.0001f && c2 <= -0.0001f);
    if (!same_way) kind |= kOutline;
    return kind;
}

// ---- Topology table ----

std::size_t SlotOf(const float* k0, const float* k1) {
    const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k0)) * 0x9E3779B97F4A7C15ull) ^
                       (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k1)) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h >> 32) & gSlotMask;
}

// The slot holding the edge, or the empty slot where it would go.
__attribute__((always_inline)) inline std::size_t FindSlot(const float* k0, const float* k1) {
    std::size_t i = SlotOf(k0, k1);
    while (gSlots[i] && (gSlots[i]->key0 != k0 || gSlots[i]->key1 != k1)) i = (i + 1) & gSlotMask;
    return i;
}

// Room for one more edge, the table kept at most half full; false when memory ran out.
bool RoomForEdge() {
    if (gSlots && 2 * (gSlotsUsed + 1) <= gSlotMask + 1) return true;
    const std::size_t capacity = gSlots ? 2 * (gSlotMask + 1) : 1024;
    auto** slots = static_cast<Topology**>(LwAllocateRenderMemory(static_cast<long>(capacity * sizeof(Topology*))));
    if (!slots) {
        if (!gMemoryReported) LwReport(kLwMsgMemory, kLwError, "Insufficient memory for visible lines");
        gMemoryReported = true;
        gRenderInterrupted = 1;
        return false;
    }
    std::memset(slots, 0, capacity * sizeof(Topology*));
    Topology** old = gSlots;
    const std::size_t oldCapacity = gSlots ? gSlotMask + 1 : 0;
    gSlots = slots;
    gSlotMask = capacity - 1;
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (Topology* t = old[i]) gSlots[FindSlot(t->key0, t->key1)] = t;
    LwFreeRenderMemory(old);
    return true;
}

// Takes the edge out of the table and the list; the slots after it that
// would no longer be reached move back.
__attribute__((always_inline)) inline void RemoveEdgeAt(Topology* node, std::size_t i) {
    gSlots[i] = nullptr;
    --gSlotsUsed;
    for (std::size_t j = (i + 1) & gSlotMask; gSlots[j]; j = (j + 1) & gSlotMask) {
        const std::size_t home = SlotOf(gSlots[j]->key0, gSlots[j]->key1);
        // j's entry may stay unless the hole lies between its home and j.
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (stays) continue;
        gSlots[i] = gSlots[j];
        gSlots[j] = nullptr;
        i = j;
    }
    (node->lower ? node->lower->higher : gOldest) = node->higher;
    (node->higher ? node->higher->lower : gNewest) = node->lower;
}

void RemoveEdge(Topology* node) {
    RemoveEdgeAt(node, FindSlot(node->key0, node->key1));
}

void FreeEdgeTable() {
    LwFreeRenderMemory(gSlots);
    gSlots = nullptr;
    gSlotMask = gSlotsUsed = 0;
    gOldest = gNewest = nullptr;
}

void InsertTopologyEdge(const float* a, const float* b, PolyData* poly) {
    if (a == b) return;
    const float* k0 = reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? a : b;
    const float* k1 = k0 == a ? b : a;
    std::size_t slot = 0;
    if (gSlots) {
        slot = FindSlot(k0, k1);
        if (Topology* node = gSlots[slot]) {
            // Seen again: the edge is complete.
            const int kind = Classify(node->first, poly);
            if (kind & Option(5)) MakeEdge(k0, k1, kind, node->first, poly);
            RemoveEdgeAt(node, slot);
            LwFreeListGiveBack(gLists.topology, node);
            return;
        }
    }
    // The empty slot found stays the edge's unless the table grows.
    const std::size_t mask = gSlotMask;
    const bool had = gSlots != nullptr;
    if (!RoomForEdge()) return;
    auto* node = static_cast<Topology*>(Take(gLists.topology));
    if (!node) return;
    *node = {gNewest, nullptr, k0, k1, poly, nullptr};
    (gNewest ? gNewest->higher : gOldest) = node;
    gNewest = node;
    gSlots[had && mask == gSlotMask ? slot : FindSlot(k0, k1)] = node;
    ++gSlotsUsed;
}

// The edges seen once bound the primitive.
void FlushEdges() {
    while (Topology* node = gOldest) {
        int kind;
        if (!node->second) {
            kind = kBoundary | kOutline;
        } else {
            LwReport(kLwMsgGeneral, kLwError, "Warning; residual internal edge in topolgy tree");
            kind = Classify(node->first, node->second);
        }
        if ((kind & Option(5)) && !Stop()) MakeEdge(node->key0, node->key1, kind, node->first, node->second);
        RemoveEdge(node);
        LwFreeListGiveBack(gLists.topology, node);
    }
}

void CloseOpenPolygon() {
    if (gOpen && gFirstKey && gLastKey) InsertTopologyEdge(gLastKey, gFirstKey, gOpen);
    gFirstKey = gLastKey = nullptr;
}

// ---- Cells ----

bool LineMisses(float A, float B, float C, const float xr[2], const float yr[2]) {
    const float v[4] = {A * xr[0] + B * yr[0] + C, A * xr[1] + B * yr[0] + C,
                        A * xr[1] + B * yr[1] + C, A * xr[0] + B * yr[1] + C};
    bool below = true, above = true;
    for (float x : v) {
        if (!(x < -0.0001f)) below = false;
        if (!(x > 0.0001f)) above = false;
    }
    return below || above;
}

// The halves of a cell along `axis` (0 x, 1 y).
void Halves(const float xr[2], const float yr[2], int axis, float h[2][2][2], float* split) {
    for (int i = 0; i < 2; ++i) {
        h[i][0][0] = xr[0];
        h[i][0][1] = xr[1];
        h[i][1][0] = yr[0];
        h[i][1][1] = yr[1];
    }
    const float* r = axis == 0 ? xr : yr;
    *split = 0.5f * (r[0] + r[1]);
    h[0][axis][1] = *split;
    h[1][axis][0] = *split;
}

void FreeEdgeNodes(Edge* e) {
    while (e) {
        Edge* next = e->next;
        LwFreeListPut(gLists.edge, e);
        e = next;
    }
}

bool Outline(const EdgeData* e) {
    return (e->kind & kOutline) && !(e->kind & kHidden);
}

bool SharePolygon(const EdgeData* a, const EdgeData* b) {
    for (PolyData* p : a->poly)
        if (p && (p == b->poly[0] || p == b->poly[1])) return true;
    return false;
}

void AddEdgeIntersection(EdgeData* e, double t) {
    // A split at an end (edges meeting at a vertex) would only make a
    // segment of no length: the first entry counts too.
    for (auto* s = reinterpret_cast<Intersection*>(e->splits.first); s;
         s = reinterpret_cast<Intersection*>(s->link.next)) {
        if (std::fabs(t - s->t) < 0.0001 * (std::fabs(t) + std::fabs(s->t) + 1)) return;
        if (s->t > t) {
            AddSplit(e, t, s->link.prev);
            return;
        }
    }
    LwReport(kLwMsgGeneral, kLwError, "error in vislines");
}

void IntersectPair(EdgeData* e1, EdgeData* e2, const float xr[2], const float yr[2]) {
    if (SharePolygon(e1, e2)) return;
    const bool o1 = Outline(e1), o2 = Outline(e2);
    if (!o1 && !o2) return;
    auto overlap = [](float a0, float a1, float b0, float b1, float c0, float c1, float* lo,
                      float* hi) {
        *lo = std::fmax(std::fmax(std::fmin(a0, a1), std::fmin(b0, b1)), c0) - 0.0001f;
        *hi = std::fmin(std::fmin(std::fmax(a0, a1), std::fmax(b0, b1)), c1) + 0.0001f;
        return *lo < *hi;
    };
    float xlo, xhi, ylo, yhi;
    if (!overlap(e1->end0[0], e1->end1[0], e2->end0[0], e2->end1[0], xr[0], xr[1], &xlo, &xhi))
        return;
    if (!overlap(e1->end0[1], e1->end1[1], e2->end0[1], e2->end1[1], yr[0], yr[1], &ylo, &yhi))
        return;
    const double det = double(e2->B) * e1->A - double(e1->B) * e2->A;
    if (std::fabs(det) <= 0.0001) return;
    const double x = (double(e1->B) * e2->C - double(e2->B) * e1->C) / det;
    const double y = (double(e2->A) * e1->C - double(e1->A) * e2->C) / det;
    if (!(x >= xlo && x < xhi && y >= ylo && y < yhi)) return;
    auto along = [x, y](const EdgeData* e, double* z) {
        const double den = double(e->B) * (double(e->end1[0]) - e->end0[0]) -
                           double(e->A) * (double(e->end1[1]) - e->end0[1]);
        double u = 0.5;
        if (den != 0) {
            u = (double(e->B) * (x - e->end0[0]) - double(e->A) * (y - e->end0[1])) / den;
            u = u < 0 ? 0 : u > 1 ? 1 : u;
        }
        *z = e->end0[2] + u * (double(e->end1[2]) - e->end0[2]);
        return u;
    };
    double z1, z2;
    const double u1 = along(e1, &z1), u2 = along(e2, &z2);
    if (o2 && z1 + 0.000001 > z2) AddEdgeIntersection(e1, u1);
    if (o1 && z1 < z2 + 0.000001) AddEdgeIntersection(e2, u2);
}

void IntersectCell(Edge* edges, int count, const float xr[2], const float yr[2], int depth) {
    if (Stop()) return;
    if (count < Option(8) || depth <= 0) {
        if (Poll()) return;
        for (Edge* a = edges; a && !Stop(); a = a->next)
            for (Edge* b = a->next; b; b = b->next) IntersectPair(a->data, b->data, xr, yr);
        return;
    }
    const int next_depth = depth - 1;
    const int axis = next_depth % 2 ? 1 : 0;
    float h[2][2][2], split;
    Halves(xr, yr, axis, h, &split);
    for (int half = 0; half < 2 && !Stop(); ++half) {
        Edge* list = nullptr;
        int n = 0;
        for (Edge* e = edges; e; e = e->next) {
            const EdgeData* d = e->data;
            const float lo = std::fmin(d->end0[axis], d->end1[axis]);
            const float hi = std::fmax(d->end0[axis], d->end1[axis]);
            bool in;
            if (hi < split) {
                in = half == 0;
            } else if (lo > split) {
                in = half == 1;
            } else {
                const bool meets_first = !LineMisses(d->A, d->B, d->C, h[0][0], h[0][1]);
                in = half == 0 ? meets_first
                               : !(meets_first && LineMisses(d->A, d->B, d->C, h[1][0], h[1][1]));
            }
            if (!in) continue;
            auto* node = static_cast<Edge*>(Take(gLists.edge));
            if (!node) break;
            node->data = e->data;
            node->next = list;
            list = node;
            n++;
        }
        if (!Stop()) IntersectCell(list, n, h[half][0], h[half][1], next_depth);
        FreeEdgeNodes(list);
    }
}

void MakeSegments() {
    if (Poll()) return;
    for (Edge* e = gEdges; e && !Stop(); e = e->next) {
        EdgeData* d = e->data;
        auto* a = reinterpret_cast<Intersection*>(d->splits.first);
        for (auto* b = a ? reinterpret_cast<Intersection*>(a->link.next) : nullptr; b;
             a = b, b = reinterpret_cast<Intersection*>(b->link.next)) {
            auto* s = static_cast<SegmentData*>(Take(gLists.segmentData));
            auto* node = s ? static_cast<Segment*>(Take(gLists.segment)) : nullptr;
            if (!node) {
                if (s) LwFreeListPut(gLists.segmentData, s);
                return;
            }
            const float t = 0.5f * (a->t + b->t);
            s->x = d->end0[0] + t * (d->end1[0] - d->end0[0]);
            s->y = d->end0[1] + t * (d->end1[1] - d->end0[1]);
            s->z = d->end0[2] + t * (d->end1[2] - d->end0[2]);
            s->edge = d;
            s->t0 = a->t;
            s->t1 = b->t;
            node->data = s;
            node->next = gSegments;
            gSegments = node;
            gSegmentCount++;
        }
    }
}

Vertex* FirstVertex(const PolyData* p) {
    return reinterpret_cast<Vertex*>(p->vertices.first);
}

Vertex* NextVertex(const Vertex* v) {
    return reinterpret_cast<Vertex*>(v->link.next);
}

Vertex* PreviousVertex(const PolyData* p, const Vertex* v) {
    return v->link.prev ? reinterpret_cast<Vertex*>(v->link.prev)
                        : reinterpret_cast<Vertex*>(p->vertices.last);
}

bool InsidePolygon(float px, float py, const PolyData* p) {
    int right = 0, left = 0;
    const Vertex* a = reinterpret_cast<const Vertex*>(p->vertices.last);
    for (const Vertex* b = FirstVertex(p); b && a; a = b, b = NextVertex(b)) {
        const bool a_below = a->y < py, b_below = b->y < py;
        if (a_below == b_below) continue;
        const bool a_left = a->x < px, b_left = b->x < px;
        if (a_left && b_left) {
            left++;
        } else if (!a_left && !b_left) {
            right++;
        } else {
            // B the lower end, A the upper.
            const Vertex* lower = a_below ? a : b;
            const Vertex* upper = a_below ? b : a;
            const double s = (double(upper->y) - lower->y) * (double(lower->x) - px) +
                             (double(lower->x) - upper->x) * (double(lower->y) - py);
            if (s > 0)
                right++;
            else
                left++;
        }
    }
    return (right & 1) || (left & 1);
}


// Whether the polygon hides the segment's midpoint; `bounded` when the cell
// may reach out of it (see PlaceInHalf).
template <class Polygon>
bool Covers(const SegmentData* s, const Polygon& p, bool bounded) {
    // A midpoint outside the polygon's box is outside the polygon.
    if (bounded && (s->x < p.xmin || s->x > p.xmax || s->y < p.ymin || s->y > p.ymax)) return false;
    const PolyData* d = p.data;
    const EdgeData* e = s->edge;
    if (d == e->poly[0] || d == e->poly[1]) return false;
    if (std::fabs(d->c) < 1e-12f) return false;  // edge-on: covers nothing
    if (s->z < -(d->a * s->x + d->b * s->y + d->d) / d->c + 0.000001f) return false;
    return !bounded || InsidePolygon(s->x, s->y, d);
}

// The cell's polygons are those placed on the stack and the sorted ones of
// the cells numbered `nodes` to `nodes_end`.
void TestAndDraw(const SegmentData* s, const PlacedPolygon* polys, int poly_count, uint32_t nodes,
                 uint32_t nodes_end) {
    const EdgeData* e = s->edge;
    float from[4], to[4];
    if (s->t0 > 0 || s->t1 < 1) {
        for (int i = 0; i < 3; ++i) {
            from[i] = e->end0[i] + s->t0 * (e->end1[i] - e->end0[i]);
            to[i] = e->end0[i] + s->t1 * (e->end1[i] - e->end0[i]);
        }
        from[3] = to[3] = 1.0f;
    } else {
        std::memcpy(from, e->end0, sizeof from);
        std::memcpy(to, e->end1, sizeof to);
    }
    bool visible = true;
    for (int i = 0; i < poly_count && visible; ++i)
        if (Covers(s, polys[i], polys[i].crossingHint != nullptr)) visible = false;
    for (uint32_t n = nodes; n < nodes_end && visible; ++n)
        for (uint32_t i = gBinHead.items[n]; i != kNoPolygon && visible; i = gArrived.items[i].next)
            if (Covers(s, gArrived.items[i], true)) visible = false;
    const int kind = e->kind + (visible ? kVisible : kHidden);
    if (kind & Option(6)) LwDriverDrawLine3D(from, to, kind);
}

void SetScreenLines(PolyData* p) {
    for (Vertex* v = FirstVertex(p); v; v = NextVertex(v)) {
        const Vertex* a = PreviousVertex(p, v);
        ScreenLine(a->x, a->y, v->x, v->y, &v->A, &v->B, &v->C);
    }
    p->lined = true;
}

bool SearchHalf(const PlacedPolygon* p, const float xr[2], const float yr[2], Vertex** vertex_hint,
                Vertex** crossing_hint);

// A polygon as the first cell holds it (unboxed ones over all the plane).
PlacedPolygon Placed(const ArrivedPolygon& a) {
    constexpr float kAll = std::numeric_limits<float>::infinity();
    const float x = a.first ? a.first->x : 0, y = a.first ? a.first->y : 0;
    return a.boxed ? PlacedPolygon{a.xmin, a.xmax, a.ymin, a.ymax, a.data, a.first, a.first, x, y}
                   : PlacedPolygon{-kAll, kAll, -kAll, kAll, a.data, a.first, a.first, x, y};
}

// Where a polygon goes in one half of a cell (see DrawCell); false when it
// does not reach the half.
inline bool PlaceInHalf(const PlacedPolygon* p, const float xr[2], const float yr[2], Vertex** vertex_hint,
                 Vertex** crossing_hint) {
    if (!p->crossingHint) {
        *vertex_hint = p->vertexHint;
        *crossing_hint = nullptr;
        return true;
    }
    // A polygon wholly to one side of the half has no vertex in it, no edge
    // across it, and the half's centre outside it: the searches below would
    // all fail.
    if (p->xmax < xr[0] || p->xmin > xr[1] || p->ymax < yr[0] || p->ymin > yr[1]) return false;
    // The first vertex searched is mostly in the half already (always when
    // the polygon lies wholly inside it); its position is kept at hand.
    if (p->vertexHint && p->hintX >= xr[0] && p->hintX <= xr[1] && p->hintY >= yr[0] && p->hintY <= yr[1]) {
        *vertex_hint = p->vertexHint;
        *crossing_hint = p->crossingHint;
        return true;
    }
    return SearchHalf(p, xr, yr, vertex_hint, crossing_hint);
}

// PlaceInHalf for a polygon that reaches into the half and out of it: the
// first vertex inside, else the first edge across, else whether the half's
// centre is inside.
bool SearchHalf(const PlacedPolygon* p, const float xr[2], const float yr[2], Vertex** vertex_hint,
                Vertex** crossing_hint) {
    for (Vertex* v = p->vertexHint; v; v = NextVertex(v)) {
        if (v->x >= xr[0] && v->x <= xr[1] && v->y >= yr[0] && v->y <= yr[1]) {
            *vertex_hint = v;
            *crossing_hint = p->crossingHint;
            return true;
        }
    }
    if (!p->data->lined) SetScreenLines(p->data);
    for (Vertex* v = p->crossingHint; v; v = NextVertex(v)) {
        const Vertex* a = PreviousVertex(p->data, v);
        if ((a->x < xr[0] && v->x < xr[0]) || (a->x > xr[1] && v->x > xr[1]) ||
            (a->y < yr[0] && v->y < yr[0]) || (a->y > yr[1] && v->y > yr[1]))
            continue;
        if (LineMisses(v->A, v->B, v->C, xr, yr)) continue;
        *vertex_hint = nullptr;
        *crossing_hint = v;
        return true;
    }
    if (InsidePolygon(0.5f * (xr[0] + xr[1]), 0.5f * (yr[0] + yr[1]), p->data)) {
        *vertex_hint = nullptr;
        *crossing_hint = nullptr;
        return true;
    }
    return false;
}

// The cell's polygons and segments lie on the stacks from `polys` and
// `segments` on, up to their tops; while `level` is within the sorted
// levels, the sorted polygons of the cell numbered `node` and those below it
// are the cell's too. Each half's lists go on top, taken from the last entry
// back (the order the drawing keeps), and come off again once the half is
// drawn.
void DrawCell(std::size_t polys, std::size_t segments, uint32_t node, int level, const float xr[2],
              const float yr[2], int depth) {
    if (Stop()) return;
    const int poly_count = static_cast<int>(gPlaced.size - polys);
    const int segment_count = static_cast<int>(gCellSegments.size - segments);
    const bool sorted = level <= gBinDepth;
    // The cells numbered node up to nodes_end are this one and those below it.
    const uint32_t nodes_end = sorted ? node + (uint32_t{2} << (gBinDepth - level)) - 1 : node;
    const int binned_count = sorted ? static_cast<int>(gBinBelow.items[nodes_end] - gBinBelow.items[node]) : 0;
    if (depth <= 0 || (segment_count < Option(9) && poly_count + binned_count < Option(10))) {
        if (Poll()) return;
        for (int i = 0; i < segment_count && !Stop(); ++i)
            TestAndDraw(&gCellSegments.items[segments + i], gPlaced.items + polys, poly_count, node, nodes_end);
        return;
    }
    const int next_depth = depth - 1;
    const int axis = next_depth % 2 ? 1 : 0;
    float h[2][2][2], split;
    Halves(xr, yr, axis, h, &split);
    // The cell's own sorted polygons (those its halves part, or at the last
    // sorted level all below it) are placed like the stacked ones; the rest
    // lie wholly inside one half and stay sorted.
    const uint32_t own = sorted ? gBinHead.items[node] : kNoPolygon;
    const int own_count = sorted ? static_cast<int>(gBinBelow.items[node + 1] - gBinBelow.items[node]) : 0;
    const uint32_t half_node[2] = {node + 1, sorted ? node + (uint32_t{1} << (gBinDepth - level)) : node};
    for (int half = 0; half < 2 && !Stop(); ++half) {
        const std::size_t s_first = gCellSegments.size;
        if (!gCellSegments.Reserve(static_cast<std::size_t>(segment_count))) return;
        for (std::size_t i = s_first; i-- > segments;) {
            const SegmentData& s = gCellSegments.items[i];
            const float c = axis == 0 ? s.x : s.y;
            if ((c > split) != (half == 1)) continue;
            gCellSegments.items[gCellSegments.size++] = s;
        }
        const std::size_t p_first = gPlaced.size;
        // A half without segments has nothing to draw: its polygons are not
        // sorted.
        if (gCellSegments.size > s_first) {
            if (!gPlaced.Reserve(static_cast<std::size_t>(poly_count + own_count))) return;
            // Inlined in both loops below: called out of line it costs more than it does.
            auto place = [&](const PlacedPolygon& p) __attribute__((always_inline)) {
                Vertex* vertex_hint;
                Vertex* crossing_hint;
                if (level > 0 && p.crossingHint) {
                    // Below the first cell a polygon placed in it reaches into it
                    // and its hint vertex lies in it: PlaceInHalf's tests come
                    // down to the split axis.
                    if (half == 0 ? (axis == 0 ? p.xmin : p.ymin) > split : (axis == 0 ? p.xmax : p.ymax) < split)
                        return;
                    const float hint = axis == 0 ? p.hintX : p.hintY;
                    if (p.vertexHint && (half == 0 ? hint <= split : hint >= split)) {
                        gPlaced.items[gPlaced.size++] = p;
                        return;
                    }
                    if (!SearchHalf(&p, h[half][0], h[half][1], &vertex_hint, &crossing_hint)) return;
                } else if (!PlaceInHalf(&p, h[half][0], h[half][1], &vertex_hint, &crossing_hint)) {
                    return;
                }
                const bool moved = vertex_hint && vertex_hint != p.vertexHint;
                gPlaced.items[gPlaced.size++] = {p.xmin, p.xmax, p.ymin, p.ymax, p.data, vertex_hint, crossing_hint,
                                                 moved ? vertex_hint->x : p.hintX, moved ? vertex_hint->y : p.hintY};
            };
            for (std::size_t i = p_first; i-- > polys;) place(gPlaced.items[i]);
            for (uint32_t i = own; i != kNoPolygon; i = gArrived.items[i].next) place(Placed(gArrived.items[i]));
            if (!Stop())
                DrawCell(p_first, s_first, half_node[half], level + 1, h[half][0], h[half][1], next_depth);
        }
        gCellSegments.size = s_first;
        gPlaced.size = p_first;
    }
}

// The sorted levels' splits on each axis, the axis of the first split
// first: that many levels of it, columns of one grid unit each once an end
// is scaled by `scale` after `+ 1`, the last column, and where the axis's
// path bits go.
struct BinAxis {
    int count;
    double scale;
    int last;
    int shift;
};
BinAxis gBinAxis[2];
bool gBinYFirst = false;

void SetBinLevels(int depth) {
    gBinDepth = depth < 0 ? 0 : depth < kBinLevels ? depth : kBinLevels;
    gBinYFirst = depth > 0 && (depth - 1) % 2 == 1;
    const int count[2] = {(gBinDepth + 1) / 2, gBinDepth / 2};
    for (int i = 0; i < 2; ++i)
        gBinAxis[i] = {count[i], std::ldexp(1.0, count[i] - 1), (1 << count[i]) - 1, gBinDepth - 2 * count[i] + 1 - i};
}

// Bit i of x moved to bit 2i.
uint32_t SpreadBits(uint32_t x) {
    x &= 0xFFFF;
    x = (x | (x << 8)) & 0x00FF00FF;
    x = (x | (x << 4)) & 0x0F0F0F0F;
    x = (x | (x << 2)) & 0x33333333;
    return (x | (x << 1)) & 0x55555555;
}

// The levels the ends lo..hi pass on one axis (where their columns agree),
// and the low end's column. An end on a grid point counts on both sides of
// it; rounding in `+ 1` (only for ends within 2^-29 of zero) can only move an
// end onto a point, which stops the box early: it is then placed as a walk
// down the halves would.
int PassedLevels(const BinAxis& axis, float lo, float hi, uint32_t* column) {
    const double u0 = (lo + 1.0) * axis.scale, u1 = (hi + 1.0) * axis.scale;
    int c0 = static_cast<int>(u0);  // boxes within -1 .. 1 only: 0 .. 2 scale
    c0 -= static_cast<double>(c0) == u0 ? 1 : 0;
    c0 = c0 < 0 ? 0 : c0;
    int c1 = static_cast<int>(u1);  // as c0
    c1 = c1 > axis.last ? axis.last : c1;
    *column = static_cast<uint32_t>(c0);
    // Less the width of the differing bits.
    return axis.count - (31 - __builtin_clz(2 * static_cast<uint32_t>(c0 ^ c1) + 1));
}

// The cell of the sorted levels a polygon's box lies wholly inside and that
// parts it (or the last level's), numbered depth-first, for DrawCell's
// halves. The splits of an axis's first m levels are the inner points of a
// grid of 2^m columns, so the levels a box passes on that axis are those
// where the columns of its two ends agree.
uint32_t BinNode(const ArrivedPolygon& a) {
    const int levels = gBinDepth;
    uint32_t column0, column1;
    const int passed0 = gBinYFirst ? PassedLevels(gBinAxis[0], a.ymin, a.ymax, &column0)
                                   : PassedLevels(gBinAxis[0], a.xmin, a.xmax, &column0);
    const int passed1 = gBinYFirst ? PassedLevels(gBinAxis[1], a.xmin, a.xmax, &column1)
                                   : PassedLevels(gBinAxis[1], a.ymin, a.ymax, &column1);
    // The first axis splits at even levels, the second at odd ones.
    const int stop0 = passed0 == gBinAxis[0].count ? levels : 2 * passed0;
    const int stop1 = passed1 == gBinAxis[1].count ? levels : 2 * passed1 + 1;
    const int level = stop0 < stop1 ? stop0 : stop1;
    // The path's bits, the first level's highest, cut to the levels passed.
    uint32_t path = (SpreadBits(column0) << gBinAxis[0].shift) | (SpreadBits(column1) << gBinAxis[1].shift);
    path = path >> (levels - level) << (levels - level);
    // Each first half adds one to the number, each second half the size of
    // the first half's cells and one: the level, twice the path, less its
    // bits.
    uint32_t bits = path - ((path >> 1) & 0x55555555);
    bits = (bits & 0x33333333) + ((bits >> 2) & 0x33333333);
    bits = (((bits + (bits >> 4)) & 0x0F0F0F0F) * 0x01010101) >> 24;
    return static_cast<uint32_t>(level) + 2 * path - bits;
}

// The segment search's first cell: every segment in list order, the
// polygons with a box inside the first cell sorted (see gBinHead), the rest
// on the stack.
bool PlaceEverything(int depth) {
    gPlaced.size = gCellSegments.size = 0;
    SetBinLevels(depth);
    const std::size_t nodes = (std::size_t{2} << gBinDepth) - 1;
    if (!gBinHead.Reserve(nodes) || !gBinBelow.Reserve(nodes + 1) ||
        !gCellSegments.Reserve(static_cast<std::size_t>(gSegmentCount)))
        return false;
    std::memset(gBinHead.items, 0xFF, nodes * sizeof(uint32_t));
    std::memset(gBinBelow.items, 0, (nodes + 1) * sizeof(uint32_t));
    for (std::size_t i = gArrived.size; i-- > 0;) {
        ArrivedPolygon& a = gArrived.items[i];
        // Polygons without vertices or a box inside the first cell stay on the stack.
        if (a.boxed && a.first && a.xmin >= -1 && a.xmax <= 1 && a.ymin >= -1 && a.ymax <= 1) {
            const uint32_t node = BinNode(a);
            a.next = gBinHead.items[node];
            gBinHead.items[node] = static_cast<uint32_t>(i);
            gBinBelow.items[node + 1]++;
        } else {
            if (!gPlaced.Reserve(1)) return false;
            gPlaced.items[gPlaced.size++] = Placed(a);
        }
    }
    for (std::size_t n = 1; n <= nodes; ++n) gBinBelow.items[n] += gBinBelow.items[n - 1];
    for (Segment* s = gSegments; s; s = s->next) gCellSegments.items[gCellSegments.size++] = *s->data;
    return true;
}

}  // namespace

void LwInitVisibleLines() {
    if (!gRegistered) {
        gLists.vertex = LwNewFreeList("vertex", sizeof(Vertex));
        gLists.intersection = LwNewFreeList("intersection", sizeof(Intersection));
        gLists.edgeData = LwNewFreeList("edge_data", sizeof(EdgeData));
        gLists.edge = LwNewFreeList("edge", sizeof(Edge));
        gLists.segmentData = LwNewFreeList("segment_data", sizeof(SegmentData));
        gLists.segment = LwNewFreeList("segment", sizeof(Segment));
        gLists.polyData = LwNewFreeList("poly_data", sizeof(PolyData));
        gLists.poly = LwNewFreeList("poly", sizeof(Poly));
        gLists.topology = LwNewFreeList("topology", sizeof(Topology));
        gRegistered = true;
    }
    gPolys = nullptr;
    gEdges = nullptr;
    gSegments = nullptr;
    gPolyCount = gEdgeCount = gSegmentCount = 0;
    gArrived.size = 0;
    gOpen = nullptr;
    gMemoryReported = false;
    LwEndVisiblePrimitive();
}

void LwTermVisibleLines() {
    gLists = {};
    gRegistered = false;
    FreeEdgeTable();
}

void LwBeginVisiblePolygon(const float plane[4]) {
    CloseOpenPolygon();
    gOpen = nullptr;
    float p[4];
    LwTransformColumn4(p, plane, gInverseViewingMatrix);
    const double length = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    if (!(length > 0)) {
        LwReport(kLwMsgGeneral, kLwError, "problem creating visible polygon plane equation");
        return;
    }
    if (!gArrived.Reserve(1)) return;
    auto* data = static_cast<PolyData*>(Take(gLists.polyData));
    auto* node = data ? static_cast<Poly*>(Take(gLists.poly)) : nullptr;
    if (!node) {
        if (data) LwFreeListPut(gLists.polyData, data);
        return;
    }
    LwListInit(&data->vertices);
    data->lined = false;
    constexpr float kNone = std::numeric_limits<float>::infinity();
    gArrived.items[gArrived.size++] = {kNone, -kNone, kNone, -kNone, data, nullptr, true, kNoPolygon};
    data->a = static_cast<float>(p[0] / length);
    data->b = static_cast<float>(p[1] / length);
    data->c = static_cast<float>(p[2] / length);
    data->d = static_cast<float>(p[3] / length);
    *node = {gPolys, data};
    gPolys = node;
    gPolyCount++;
    gOpen = data;
}

void LwAddVisibleVertex(const float* position) {
    if (!gOpen) return;
    auto* v = static_cast<Vertex*>(Take(gLists.vertex));
    if (!v) return;
    const float w = position[3];
    const float f = w != 0 ? 1.0f / w : 0.0f;
    v->x = position[0] * f;
    v->y = position[1] * f;
    v->z = position[2] * f;
    v->A = v->B = v->C = 0;
    LwListPushBackInline(&gOpen->vertices, v);
    ArrivedPolygon& a = gArrived.items[gArrived.size - 1];
    if (!a.first) a.first = v;
    if (std::isnan(v->x) || std::isnan(v->y)) a.boxed = false;
    if (v->x < a.xmin) a.xmin = v->x;
    if (v->x > a.xmax) a.xmax = v->x;
    if (v->y < a.ymin) a.ymin = v->y;
    if (v->y > a.ymax) a.ymax = v->y;
    if (gFirstKey)
        InsertTopologyEdge(gLastKey, position, gOpen);
    else
        gFirstKey = position;
    gLastKey = position;
}

void LwEndVisiblePrimitive() {
    CloseOpenPolygon();
    gOpen = nullptr;
    FlushEdges();
}

void LwFinishVisibleLines() {
    LwEndVisiblePrimitive();
    if (gEdgeCount > 0 && !Stop()) {
        const float xr[2] = {-1, 1}, yr[2] = {-1, 1};
        const int depth = Option(7);
        IntersectCell(gEdges, gEdgeCount, xr, yr, depth);
        if (!Stop()) MakeSegments();
        if (!Stop() && PlaceEverything(depth))
            DrawCell(0, 0, 0, 0, xr, yr, depth);
    }
    LwFreeVisibleLines();
}

void LwFreeVisibleLines() {
    // Every record of the visible-line lists belongs to the pass: they go
    // back whole, without a visit to each.
    gPolys = nullptr;
    gEdges = nullptr;
    gSegments = nullptr;
    gPolyCount = gEdgeCount = gSegmentCount = 0;
    gOpen = nullptr;
    gFirstKey = gLastKey = nullptr;
    FreeEdgeTable();
    for (LwFreeList* list : {gLists.vertex, gLists.intersection, gLists.edgeData, gLists.edge, gLists.segmentData,
                             gLists.segment, gLists.polyData, gLists.poly, gLists.topology})
        LwFreeListPutAll(list);
    gPlaced.Free();
    gCellSegments.Free();
    gBinHead.Free();
    gBinBelow.Free();
    gArrived.Free();
}

int LwVisiblePolygonCount() {
    return gPolyCount;
}

int LwVisibleEdgeCount() {
    return gEdgeCount;
}
