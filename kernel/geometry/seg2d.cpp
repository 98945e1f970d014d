// 2-D points and chains in parameter space, and the one shared point list
// that builds a chain point by point and closes it into a loop. Records
// come from free lists so a tessellation's thousands of points cost no heap
// calls; the point array is reused and shrunk back after a long loop.
#include "kernel/geometry/seg2d.h"

#include <cmath>
#include <cstring>

#include "kernel/hooks.h"

namespace {

// Number of slots the point array starts with, grows by and is shrunk back to.
constexpr int kListChunk = 256;

LwFreeList* gSegmentPool = nullptr;
LwFreeList* gLoopPool = nullptr;
bool gStarted = false;
// Relative factor for the coordinate tests, not a fixed distance; LwSegmentCoordEqual scales it by
// the size of the values.
float gTolerance = 1e-5f;

// The point list.
segment_2d** gPoints = nullptr;
// Counts points added, not slots spanned. Numbered points may be written in any order, so slots
// below this count can still be empty until the list is complete.
int gCount = 0;
int gCapacity = 0;
int gUsed = 0;  // entries the previous list may have written
// One past the highest slot written in the current list. Numbered points can push it above gCount,
// so clean-up goes by this mark and not by the count.
int gHighWater = 0;
bool gOpen = false;
bool gReverse = false;
// Loop record taken in advance by LwBeginSegmentLoop and used up by LwEndSegmentLoop, so that
// closing the list needs no new record.
segment_loop_2d* gSpare = nullptr;

// Sets the capacity to exactly the requested number of slots; callers add kListChunk themselves.
// The array and capacity variables change only after the allocation succeeds, so a refusal leaves
// the list as it was.
bool GrowPoints(int needed) {
    if (needed <= gCapacity) return true;
    long bytes = static_cast<long>(needed) * static_cast<long>(sizeof(segment_2d*));
    void* block = gPoints ? LwResizeRenderMemory(gPoints, bytes) : LwAllocateRenderMemory(bytes);
    if (!block) return false;
    gPoints = static_cast<segment_2d**>(block);
    // The new tail must be zero: a null slot means "not written", which LwAddNumberedSegment
    // relies on when it frees the old occupant and LwEndSegmentLoop when it looks for gaps.
    std::memset(gPoints + gCapacity, 0, sizeof(segment_2d*) * (needed - gCapacity));
    gCapacity = needed;
    return true;
}

bool SameUv(const segment_2d* s, const float uv[2]) {
    return LwSegmentCoordEqual(s->u, uv[0], gTolerance) &&
           LwSegmentCoordEqual(s->v, uv[1], gTolerance);
}

// Adds a point without comparing it to others. The 257th point of a list that started with 256
// slots raises the capacity to 512. A null return leaves the count unchanged.
segment_2d* Append(const float uv[2], void* data) {
    if (gCount >= gCapacity && !GrowPoints(gCount + kListChunk)) return nullptr;
    segment_2d* s = LwMakeSegment2D(uv, data, nullptr);
    if (!s) return nullptr;
    gPoints[gCount++] = s;
    if (gCount > gHighWater) gHighWater = gCount;
    return s;
}

void FreeRecord(segment_2d* s) {
    if (s) LwFreeListPut(gSegmentPool, s);
}

// Releases every point still held by the list (a failed close).
void DropListPoints() {
    for (int i = 0; i < gHighWater && i < gCapacity; i++) {
        FreeRecord(gPoints[i]);
        gPoints[i] = nullptr;
    }
}

}  // namespace

namespace {
bool gTilingRefused = false;
}  // namespace

// The flag is sticky: it stays set until LwClearTilingRefused or a fresh LwInitSegments2D resets
// it.
void LwNoteTilingRefused() {
    gTilingRefused = true;
}

int LwTilingRefused() {
    return gTilingRefused ? 1 : 0;
}

void LwClearTilingRefused() {
    gTilingRefused = false;
}

// The allowed gap grows with the values. With a tolerance of 1e-5 it is about 1e-5 near 0, 3e-5
// near 1 and 2e-3 near 100. The added 1.0 keeps it from vanishing at zero, and because the test is
// strict, a tolerance of 0 makes even identical values differ.
bool LwSegmentCoordEqual(double a, double b, double tolerance) {
    return std::fabs(a - b) < tolerance * (std::fabs(a) + std::fabs(b) + 1.0);
}

bool LwSegmentPointsEqual(const segment_2d* a, const segment_2d* b) {
    return LwSegmentCoordEqual(a->u, b->u, gTolerance) &&
           LwSegmentCoordEqual(a->v, b->v, gTolerance);
}

// Repeated calls do nothing until LwTermSegments2D clears gStarted. It must run before any record
// is made, since the pools are created here.
void LwInitSegments2D() {
    if (gStarted) return;
    gSegmentPool = LwNewFreeList("segment_2d", sizeof(segment_2d));
    gLoopPool = LwNewFreeList("segment_loop_2d", sizeof(segment_loop_2d));
    gTolerance = 1e-5f;
    gOpen = false;
    gTilingRefused = false;
    gSpare = nullptr;
    gCount = gUsed = gHighWater = 0;
    LwInitMonotone();
    gStarted = true;
}

void LwTermSegments2D() {
    gSegmentPool = nullptr;
    gLoopPool = nullptr;
    gSpare = nullptr;
    if (gPoints) LwFreeRenderMemory(gPoints);
    gPoints = nullptr;
    gCapacity = gCount = gUsed = gHighWater = 0;
    gOpen = false;
    LwTermMonotone();
    gStarted = false;
}

// The data pointer is stored as given, and the point is not entered in the shared list. Returns
// null when the pool has no record to give.
segment_2d* LwMakeSegment2D(const float uv[2], void* data, segment_2d* next) {
    auto* s = static_cast<segment_2d*>(LwFreeListGet(gSegmentPool));
    if (!s) return nullptr;
    s->u = uv[0];
    s->v = uv[1];
    s->data = data;
    s->next = next;
    return s;
}

segment_loop_2d* LwMakeSegmentLoop2D(int32_t flags, segment_2d* first, segment_loop_2d* next) {
    auto* loop = static_cast<segment_loop_2d*>(LwFreeListGet(gLoopPool));
    if (!loop) return nullptr;
    loop->flags = flags;
    loop->first = first;
    // A null last means "not known"; LwLoopLast then finds it by walking the chain.
    loop->last = nullptr;
    loop->next = next;
    return loop;
}

// The copy keeps the source's next pointer, so it leads into the source's own chain and is not a
// separate chain. Without a map both points hold the same data pointer.
segment_2d* LwCopySegment2D(const segment_2d* segment, LwSegmentDataMap map) {
    if (!segment) return nullptr;
    float uv[2] = {segment->u, segment->v};
    return LwMakeSegment2D(uv, map ? map(segment->data) : segment->data, segment->next);
}

// Clears the caller's pointer as well, but does not mend a neighbour's next, so the point must be
// unlinked from its chain first.
void LwFreeSegment2D(segment_2d** segment, LwSegmentDataFree free_data) {
    if (!segment || !*segment) return;
    if (free_data && (*segment)->data) free_data((*segment)->data);
    FreeRecord(*segment);
    *segment = nullptr;
}

// Frees from first up to, but not including, stop. It also ends at a null next or on coming back
// to first, so it handles both open chains and rings. The first point is freed even when stop
// equals first.
void LwFreeSegmentChain(segment_2d* first, segment_2d* stop, LwSegmentDataFree free_data) {
    segment_2d* s = first;
    while (s) {
        // Read next before the record goes back to the pool, after which its fields may not be
        // used.
        segment_2d* next = s->next;
        if (free_data && s->data) free_data(s->data);
        FreeRecord(s);
        if (next == stop || next == first) break;
        s = next;
    }
}

void LwFreeSegmentLoop2D(segment_loop_2d* loop) {
    if (loop) LwFreeListPut(gLoopPool, loop);
}

static void FreeLoopPoints(segment_loop_2d* loop, LwSegmentDataFree free_data) {
    // Shared and absorbed loops do not own their points; freeing them here would release points
    // that another loop still uses.
    if (!loop->first || (loop->flags & (LW_LOOP_SHARED | LW_LOOP_ABSORBED))) return;
    segment_2d* last = LwLoopLast(loop);
    // Stopping at the point after last limits the release to this loop's piece when its chain runs
    // on. In a ring that point is first, which ends the walk just the same.
    LwFreeSegmentChain(loop->first, last ? last->next : nullptr, free_data);
    loop->first = loop->last = nullptr;
}

// With with_points zero, only the loop records go and the points stay alive for whoever else holds
// them.
void LwFreeSegmentLoops(segment_loop_2d** list, int with_points, LwSegmentDataFree free_data) {
    if (!list) return;
    segment_loop_2d* loop = *list;
    while (loop) {
        segment_loop_2d* next = loop->next;
        if (with_points) FreeLoopPoints(loop, free_data);
        LwFreeSegmentLoop2D(loop);
        loop = next;
    }
    *list = nullptr;
}

int LwRemoveMarkedLoops(segment_loop_2d** list, LwSegmentDataFree free_data) {
    int removed = 0;
    // Walking by the address of the link lets the head be removed in the same way as a later loop.
    segment_loop_2d** link = list;
    while (*link) {
        segment_loop_2d* loop = *link;
        if (loop->flags & LW_LOOP_REMOVED) {
            *link = loop->next;
            FreeLoopPoints(loop, free_data);
            LwFreeSegmentLoop2D(loop);
            removed = 1;
        } else {
            link = &loop->next;
        }
    }
    return removed;
}

// ---- The point list ----

int LwBeginSegmentList() {
    if (gOpen) return 0;
    if (!gPoints && !GrowPoints(kListChunk)) return 0;
    // Old slots still point at records now owned by finished loops. They must be cleared, or
    // LwAddNumberedSegment would free such a record as if it were its slot's earlier occupant.
    int clear = gUsed < gCapacity ? gUsed : gCapacity;
    std::memset(gPoints, 0, sizeof(segment_2d*) * clear);
    gUsed = 0;
    gHighWater = 0;
    gCount = 0;
    gOpen = true;
    gReverse = false;
    return 1;
}

segment_loop_2d* LwBeginSegmentLoop() {
    LwBeginSegmentList();
    if (!gSpare) gSpare = LwMakeSegmentLoop2D(kLwLoopSpare, nullptr, nullptr);
    return gSpare;
}

int LwSegmentListCount() {
    return gCount;
}

// A point equal to the last or the first one is not added; the existing point is returned and the
// data passed in is not stored. Compare gCount before and after to tell a new point from an old
// one.
segment_2d* LwAddSegment(const float uv[2], void* data) {
    if (gCount > 0) {
        if (SameUv(gPoints[gCount - 1], uv)) return gPoints[gCount - 1];
        if (SameUv(gPoints[0], uv)) return gPoints[0];
    }
    return Append(uv, data);
}

// Compares with the last point only, so a chain may return to its start as a separate point.
// LwEndSegmentLoop drops that repeat unless the flags are exactly LW_LOOP_OPEN.
segment_2d* LwNewSegment(const float uv[2], void* data) {
    if (gCount > 0 && SameUv(gPoints[gCount - 1], uv)) return gPoints[gCount - 1];
    return Append(uv, data);
}

segment_2d* LwAddSegmentCopy(const segment_2d* segment, void* data) {
    float uv[2] = {segment->u, segment->v};
    int before = gCount;
    segment_2d* s = LwAddSegment(uv, data);
    // An unchanged count means LwAddSegment returned an existing point, which may be the first of
    // the list as well as the last.
    if (s && gCount == before) {
        // The later point wins.
        s->u = segment->u;
        s->v = segment->v;
        s->data = data;
    }
    return s;
}

// Puts the caller's own record in the list, with no copy. After a return of 1 the list may relink
// it or free it in a failed close; after 0 it was not taken and stays with the caller.
int LwInsertSegment(segment_2d* segment) {
    if (!segment) return 0;
    if (gCount > 0 && LwSegmentPointsEqual(gPoints[gCount - 1], segment)) return 0;
    if (gCount >= gCapacity && !GrowPoints(gCount + kListChunk)) return 0;
    gPoints[gCount++] = segment;
    if (gCount > gHighWater) gHighWater = gCount;
    return 1;
}

// Points may arrive in any order, but the slots must end up filled from 0 without gaps. Indices 2,
// 0, 1 close properly; 0, 1, 3 give a count of 3 with slot 2 empty, and the close gives up.
segment_2d* LwAddNumberedSegment(const float uv[2], void* data, int index) {
    if (index < 0) return nullptr;
    if (index >= gCapacity && !GrowPoints(index + kListChunk)) return nullptr;
    segment_2d* s = LwMakeSegment2D(uv, data, nullptr);
    if (!s) return nullptr;
    FreeRecord(gPoints[index]);  // a slot written twice keeps the newer point
    gPoints[index] = s;
    gCount++;
    if (index + 1 > gHighWater) gHighWater = index + 1;
    return s;
}

// Looks at the two ends only, the last before the first; a match in the middle of the list is not
// reported.
segment_2d* LwFindSegmentEnd(const float uv[2]) {
    if (gCount <= 0) return nullptr;
    if (SameUv(gPoints[gCount - 1], uv)) return gPoints[gCount - 1];
    if (SameUv(gPoints[0], uv)) return gPoints[0];
    return nullptr;
}

// Takes effect when the list is closed, and LwBeginSegmentList resets it, so call it between the
// two. A second call cancels the first.
int LwToggleSegmentOrder() {
    gReverse = !gReverse;
    return gReverse ? 1 : 0;
}

// Links the points, puts the new loop in front of list and returns it. When no list is open, no
// point was added or the close fails, it returns list unchanged, so a caller can tell by comparing
// the result with what it passed.
segment_loop_2d* LwEndSegmentLoop(int32_t flags, segment_loop_2d* list) {
    if (!gOpen) return list;
    gOpen = false;
    // Recorded before any of the early returns, so the next list clears the slots this one wrote.
    gUsed = gHighWater;
    int count = gCount;
    // Frees the points as well as the spare loop record, but not the client data the points refer
    // to.
    auto give_up = [&]() {
        DropListPoints();
        LwFreeSegmentLoop2D(gSpare);
        gSpare = nullptr;
        return list;
    };
    if (count == 0) {
        LwFreeSegmentLoop2D(gSpare);
        gSpare = nullptr;
        return list;
    }
    if (count == 1) {
        // A single point cannot be a closed loop or an open chain, so its flags become
        // LW_LOOP_POINT unless that bit is already there.
        if (!(flags & LW_LOOP_POINT)) flags = LW_LOOP_POINT;
    } else if (flags != LW_LOOP_OPEN && gPoints[count - 1] && gPoints[0] &&
               LwSegmentPointsEqual(gPoints[count - 1], gPoints[0])) {
        // The closing link will lead back to the first point, so a repeated end point would add an
        // edge of zero length.
        FreeRecord(gPoints[count - 1]);
        gPoints[count - 1] = nullptr;
        count--;
    }
    for (int i = 0; i < count; i++)
        if (!gPoints[i]) return give_up();  // a numbered list with a gap
    segment_2d* first;
    segment_2d* last;
    if (count == 1) {
        first = last = gPoints[0];
        first->next = nullptr;
    } else if (!gReverse) {
        for (int i = 0; i + 1 < count; i++) gPoints[i]->next = gPoints[i + 1];
        gPoints[count - 1]->next = nullptr;
        first = gPoints[0];
        last = gPoints[count - 1];
    } else {
        // Points 0, 1, 2, 3 become 3, 2, 1, 0 in an open chain. A closed loop keeps its starting
        // point and runs 0, 3, 2, 1. This loop links the part common to both, down to point 1.
        for (int i = count - 1; i >= 2; i--) gPoints[i]->next = gPoints[i - 1];
        if (flags & LW_LOOP_CLOSED) {
            gPoints[0]->next = gPoints[count - 1];
            first = gPoints[0];
            last = gPoints[1];
        } else {
            gPoints[1]->next = gPoints[0];
            first = gPoints[count - 1];
            last = gPoints[0];
        }
        // The chain stays open until the loop record is certain, even for a closed loop; the ring
        // is made at the very end.
        last->next = nullptr;
    }
    segment_loop_2d* loop = gSpare;
    gSpare = nullptr;
    if (loop) {
        loop->flags = flags;
        loop->first = first;
        loop->next = list;
    } else {
        loop = LwMakeSegmentLoop2D(flags, first, list);
        if (!loop) {
            // The points are freed through the chain, so the slots are only cleared here;
            // DropListPoints would free the same records twice.
            LwFreeSegmentChain(first, nullptr, nullptr);
            for (int i = 0; i < gHighWater && i < gCapacity; i++) gPoints[i] = nullptr;
            return list;
        }
    }
    loop->last = last;
    // A list of 600 points grows the array to 768 slots; this brings it back to 256. If the resize
    // is refused, the large array stays in use.
    if (gCapacity > kListChunk) {
        void* block = LwResizeRenderMemory(gPoints, kListChunk * sizeof(segment_2d*));
        if (block) {
            gPoints = static_cast<segment_2d**>(block);
            gCapacity = kListChunk;
        }
        // Every slot that remains may hold an old pointer, so the next LwBeginSegmentList has to
        // clear the whole array.
        gUsed = gCapacity;
    }
    if (flags & LW_LOOP_CLOSED) last->next = first;
    return loop;
}

// ---- Queries and small operations ----

int LwCountSegmentLoops(const segment_loop_2d* list) {
    int n = 0;
    for (; list; list = list->next) n++;
    return n;
}

// Counts edges: four points make four in a ring but three in an open chain, where no edge leads
// back to the start.
int LwCountLoopSegments(const segment_loop_2d* loop) {
    if (!loop || !loop->first) return 0;
    int n = 0;
    const segment_2d* s = loop->first;
    do {
        n++;
        s = s->next;
    } while (s && s != loop->first);
    if (loop->flags & LW_LOOP_OPEN) n--;
    return n;
}

// Detects a copy cut short by LwCopySegmentLoops, which stops without an error when records run
// out. Both lists must have the same length, and each pair of loops the same segment count; a
// source loop without points is not compared.
int LwCopyIsWhole(const segment_loop_2d* source, const segment_loop_2d* copy) {
    for (; source && copy; source = source->next, copy = copy->next)
        if (source->first && LwCountLoopSegments(source) != LwCountLoopSegments(copy)) return 0;
    return !source && !copy;
}

// An empty list gives 1 here and in the two tests that follow.
int LwAllLoopsUnclassified(const segment_loop_2d* list) {
    for (; list; list = list->next)
        if (!(list->flags & LW_LOOP_UNCLASSIFIED)) return 0;
    return 1;
}

int LwAllLoopsOuterOrBoundary(const segment_loop_2d* list) {
    for (; list; list = list->next)
        if (!(list->flags & (LW_LOOP_OUTER | LW_LOOP_BOUNDARY))) return 0;
    return 1;
}

int LwAllLoopsHoles(const segment_loop_2d* list) {
    for (; list; list = list->next)
        if (!(list->flags & LW_LOOP_HOLE)) return 0;
    return 1;
}

// Handles a null-ended chain and a ring. In a ring, first must itself lie on the ring, or the walk
// does not end.
segment_2d* LwLastSegment(segment_2d* first) {
    if (!first) return nullptr;
    segment_2d* s = first;
    while (s->next && s->next != first) s = s->next;
    return s;
}

segment_2d* LwLoopLast(const segment_loop_2d* loop) {
    if (!loop) return nullptr;
    return loop->last ? loop->last : LwLastSegment(loop->first);
}

void LwSegmentLoopsBound(const segment_loop_2d* list, LiBound2D* bound) {
    bool any = false;
    float umin = 0, umax = 0, vmin = 0, vmax = 0;
    for (; list; list = list->next) {
        const segment_2d* last = LwLoopLast(list);
        for (const segment_2d* s = list->first; s; s = s->next) {
            if (!any) {
                umin = umax = s->u;
                vmin = vmax = s->v;
                any = true;
            } else {
                if (s->u < umin) umin = s->u;
                if (s->u > umax) umax = s->u;
                if (s->v < vmin) vmin = s->v;
                if (s->v > vmax) vmax = s->v;
            }
            // Stopping at last ends the walk in a ring and keeps out points beyond the loop's own
            // piece.
            if (s == last) break;
        }
    }
    // Minimum 1 with maximum 0 is an inverted rectangle, which cannot be mistaken for a single
    // point at the origin.
    if (!any) umin = vmin = 1;  // the empty rectangle
    bound->umin = umin;
    bound->umax = umax;
    bound->vmin = vmin;
    bound->vmax = vmax;
}

// Works in double and rounds once at the end. Values of t outside 0 to 1 are not clamped and
// extrapolate along the line.
void LwLerpSegment2D(const segment_2d* a, const segment_2d* b, double t, float* u, float* v) {
    *u = static_cast<float>(a->u + t * (static_cast<double>(b->u) - a->u));
    *v = static_cast<float>(a->v + t * (static_cast<double>(b->v) - a->v));
}

void LwLerpSegment2DTo(double t, const segment_2d* a, const segment_2d* b, float uv[2]) {
    LwLerpSegment2D(a, b, t, &uv[0], &uv[1]);
}

// Signed angle at q, in radians, from the direction of p to the direction of r, positive
// counter-clockwise. For p (1, 0), q (0, 0) and r (0, 1) the cross product is 1 and the dot
// product 0, giving pi/2.
float LwSegmentAngle2D(const segment_2d* p, const segment_2d* q, const segment_2d* r) {
    double ax = static_cast<double>(p->u) - q->u, ay = static_cast<double>(p->v) - q->v;
    double bx = static_cast<double>(r->u) - q->u, by = static_cast<double>(r->v) - q->v;
    double cross = ax * by - ay * bx;
    double dot = ax * bx + ay * by;
    return static_cast<float>(std::atan2(cross, dot));
}

// Gives 1 when r lies to the left of the ray from q through p, by the cross product used in
// LwSegmentAngle2D. Points exactly in line give 0, as there is no tolerance.
int LwSegmentLeftOf(const segment_2d* p, const segment_2d* q, const segment_2d* r) {
    double ax = static_cast<double>(p->u) - q->u, ay = static_cast<double>(p->v) - q->v;
    double bx = static_cast<double>(r->u) - q->u, by = static_cast<double>(r->v) - q->v;
    return ax * by - ay * bx > 0 ? 1 : 0;
}

// Moves every loop with at least one bit of mask to the returned list. Both lists keep their
// original order, and no record is copied or freed.
segment_loop_2d* LwSplitLoopsByFlags(segment_loop_2d** list, int32_t mask) {
    segment_loop_2d* taken = nullptr;
    segment_loop_2d** taken_tail = &taken;
    segment_loop_2d** link = list;
    while (*link) {
        segment_loop_2d* loop = *link;
        if (loop->flags & mask) {
            *link = loop->next;
            loop->next = nullptr;
            *taken_tail = loop;
            taken_tail = &loop->next;
        } else {
            link = &loop->next;
        }
    }
    return taken;
}

// Bit 1 of mode copies the loop records and bit 2 the points; with neither the result is null.
// Mode 2 alone gives the source loops themselves new points, and mode 1 alone makes new loops on
// the old points. A shortage of records leaves the result short, which LwCopyIsWhole can tell.
segment_loop_2d* LwCopySegmentLoops(segment_loop_2d* list, int mode, LwSegmentDataMap map) {
    if (!(mode & 3)) return nullptr;
    segment_loop_2d* result = nullptr;
    segment_loop_2d** tail = &result;
    for (segment_loop_2d* source = list; source; source = source->next) {
        segment_loop_2d* loop = source;
        if (mode & 1) {
            loop = LwMakeSegmentLoop2D(source->flags, source->first, nullptr);
            if (!loop) break;
            loop->last = source->last;
            *tail = loop;
            tail = &loop->next;
        } else if (!result) {
            result = source;
        }
        // Must be found before loop->first and loop->last are set below, because without bit 1
        // loop and source are the same record.
        segment_2d* last = LwLoopLast(source);
        if (mode & 2) {
            segment_2d* first_copy = nullptr;
            segment_2d* prev = nullptr;
            // An open piece whose last point is its first runs to its chain's end.
            bool to_end = (source->flags & LW_LOOP_OPEN) && last == source->first;
            for (segment_2d* s = source->first; s; s = s->next) {
                float uv[2] = {s->u, s->v};
                segment_2d* c = LwMakeSegment2D(uv, map ? map(s->data) : s->data, nullptr);
                if (!c) break;
                if (prev)
                    prev->next = c;
                else
                    first_copy = c;
                prev = c;
                if (to_end ? (s->next == source->first) : (s == last)) break;
            }
            loop->first = first_copy;
            loop->last = prev;
            if (prev && (source->flags & LW_LOOP_CLOSED)) prev->next = first_copy;
            // The loop now has points of its own, so FreeLoopPoints may release them.
            loop->flags &= ~LW_LOOP_SHARED;
        } else {
            loop->first = source->first;
            loop->last = last;
            // Marks the points as borrowed, so that FreeLoopPoints leaves them alone.
            loop->flags |= LW_LOOP_SHARED;
        }
    }
    return result;
}

// Finds the first open loop that starts at uv. On a match, after is 1 if that loop comes before
// current in the list, or current is not in it, and 0 if it is current itself or comes later.
segment_loop_2d* LwFindOpenLoopAt(const float uv[2], segment_loop_2d* list,
                                  const segment_loop_2d* current, int* after) {
    if (after) *after = 1;
    for (segment_loop_2d* loop = list; loop; loop = loop->next) {
        if (loop == current && after) *after = 0;
        if ((loop->flags & LW_LOOP_OPEN) && loop->first && SameUv(loop->first, uv)) return loop;
    }
    return nullptr;
}

// Extends each open chain with the chain that starts where it ends, until nothing fits or it meets
// its own start and becomes a ring. Chains A to B, B to C and C to A end as one closed loop. Only
// starts are matched, so chains are not turned round.
void LwJoinOpenLoops(segment_loop_2d** list, LwSegmentJoin on_join) {
    bool joined = false;
    for (segment_loop_2d* loop = *list; loop; loop = loop->next) {
        if (!(loop->flags & LW_LOOP_OPEN) || !loop->first) continue;
        for (;;) {
            segment_2d* end = LwLoopLast(loop);
            float uv[2] = {end->u, end->v};
            int after = 1;
            segment_loop_2d* match = LwFindOpenLoopAt(uv, *list, loop, &after);
            if (!match) break;
            if (match == loop) {
                segment_2d* first = loop->first;
                if (first == end || first->next == end) break;  // nothing to close
                // The callback comes before the duplicate record is freed, so it can still merge
                // or move the data of both points.
                if (on_join) on_join(first, end);
                // The end point takes the place of the first, which has the same position, and the
                // link past it closes the ring.
                end->next = first->next;
                loop->first = first->next;
                loop->last = end;
                FreeRecord(first);
                loop->flags = kLwLoopUnclassified;
                joined = true;
                break;
            }
            segment_2d* mfirst = match->first;
            segment_2d* mlast = LwLoopLast(match);
            end->next = mfirst->next;
            if (on_join) on_join(mfirst, end);
            // A match of one point adds nothing beyond the duplicate, so the present end remains
            // the last point.
            if (mfirst != mlast) loop->last = mlast;
            FreeRecord(mfirst);
            // The emptied record stays in the list because the outer loop is still walking it.
            // Without points or the open flag it cannot match again, and the pass at the end
            // removes it.
            match->first = match->last = nullptr;
            match->flags = kLwLoopSpare;
            joined = true;
            // The match stood earlier in the list, so it had already been extended as far as it
            // would go, and another search from its end is not needed.
            if (after) break;
        }
    }
    if (!joined) return;
    segment_loop_2d** link = list;
    while (*link) {
        segment_loop_2d* loop = *link;
        if (loop->flags == kLwLoopSpare) {
            *link = loop->next;
            LwFreeSegmentLoop2D(loop);
        } else {
            link = &loop->next;
        }
    }
}
