// Closing the trim pieces that cross a cell into regions by walking the
// cell's border counter-clockwise from each run's end to the next run's
// start, and emitting the regions as fans, whole polygons or monotone
// pieces cut into triangles.
#include <cmath>

#include "kernel/geometry/tilecove.h"
#include "kernel/geometry/workarray.h"

// Tried first when a point is placed on the border; also decides when two positions there count as
// the same.
float LwMergeTol = 1e-5f;
// Second try for a point that missed at LwMergeTol, ten times looser.
float LwMergeWideTol = 1e-4f;

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

LwFreeList* gRecordPool = nullptr;
bool gStarted = false;

// The cell being merged.
LiBound2D gRect;
// Borrowed from the caller of LwMergeCellLoops and not copied, so it must not be used once that
// caller has freed its border points.
segment_2d* const* gBorder = nullptr;
int gBorderCount = 0;

// Storage for the entries, one per run start. gOrder holds pointers into it, sorted
// counter-clockwise, and gEntryCount bounds the part of gOrder in use after duplicates are
// dropped.
LwWorkArray<LwBorderEntry> gEntries = {nullptr, 0};
LwWorkArray<LwBorderEntry*> gOrder = {nullptr, 0};
int gEntryCount = 0;
// Scratch list of point data for one whole polygon, reused from loop to loop.
LwWorkArray<void*> gOutput = {nullptr, 0};

// Output routines.
LwSegmentInterpolate gInterpolate = nullptr;
LwTrimPolygon gPolygon = nullptr;
// 1 asks for triangles; other values ask for each closed loop as one polygon.
int gMode = 1;

bool Equal(double a, double b, double tol) {
    return LwSegmentCoordEqual(a, b, tol);
}

// Position along the side's direction (larger = further counter-clockwise).
double Along(const LwBorderEntry& e) {
    // Sides 2 and 3 run towards smaller u and v, so negating the coordinate makes "further
    // counter-clockwise" a plain greater-than on each side. On side 2, u = 0.2 gives -0.2, which
    // is past u = 0.8 at -0.8.
    switch (e.side) {
        case 0: return e.u;
        case 1: return e.v;
        case 2: return -e.u;
        default: return -e.v;
    }
}

bool Before(const LwBorderEntry& a, const LwBorderEntry& b) {
    // Edges are numbered counter-clockwise from the first corner, so the edge decides first and
    // the position matters just within one edge.
    if (a.edge != b.edge) return a.edge < b.edge;
    return Along(a) < Along(b);
}

bool SamePlace(const LwBorderEntry& a, const LwBorderEntry& b) {
    // Compares sides and not edges: a side with a midpoint is two edges, and positions on both are
    // on the same scale.
    if (a.side != b.side) return false;
    return Equal(Along(a), Along(b), LwMergeTol);
}

void Locate(float uv[2], segment_loop_2d* piece, LwBorderEntry* e) {
    // The wide tolerance is a fallback, so a point that fits closely is not pulled to another
    // edge. If both tries fail, the entry stands at edge 0, side 0 with the point's own
    // coordinates. On success uv is snapped to the side.
    if (!LwLocateOnBorder(uv, piece, LwMergeTol, e)) LwLocateOnBorder(uv, piece, LwMergeWideTol, e);
}

// The first entry after (edge, point) counter-clockwise, wrapping round. An
// unused entry at the point itself comes first: a run that starts where
// the last one ended continues the loop there.
LwBorderEntry* NextEntry(const LwBorderEntry& from) {
    for (int i = 0; i < gEntryCount; i++) {
        LwBorderEntry* e = gOrder[i];
        if (!e->used && e->edge == from.edge && SamePlace(*e, from)) return e;
    }
    for (int i = 0; i < gEntryCount; i++) {
        LwBorderEntry* e = gOrder[i];
        // May return a used entry; the caller passes over those. The tolerance test below keeps an
        // entry at the starting place from being taken as lying further on.
        if (e->edge > from.edge) return e;
        if (e->edge == from.edge && Along(*e) > Along(from) &&
            !Equal(Along(*e), Along(from), LwMergeTol))
            return e;
    }
    // Nothing lies further on before the numbering ends, so the walk wraps to the first entry in
    // order.
    return gEntryCount ? gOrder[0] : nullptr;
}

bool AnyUnused() {
    for (int i = 0; i < gEntryCount; i++)
        if (!gOrder[i]->used) return true;
    return false;
}

// Side value 4 stands for "no side" until the walk has found one. Returns null when the pool gives
// nothing, and the caller then leaves the loop in the ordinary list.
merge_loop* NewRecord() {
    auto* r = static_cast<merge_loop*>(LwFreeListGet(gRecordPool));
    if (!r) return nullptr;
    r->type = 0;
    r->entry_side = 4;
    r->exit_side = 4;
    r->inner_count = 0;
    r->total_count = 0;
    r->pivot = nullptr;
    r->loop = nullptr;
    r->next = nullptr;
    return r;
}

// Tells how far round the exit side is from the entry side: 2 for opposite sides, 1 for the next
// side counter-clockwise, 3 for the one before. Entry 3 and exit 0 give d = -3, and (-3 + 4) % 4 =
// 1, so the wrap counts as next. Equal sides are sorted out by the caller beforehand.
int TypeFromSides(int entry, int exit) {
    int d = exit - entry;
    if (d == 2 || d == -2) return 2;
    if ((d + 4) % 4 == 1) return 1;
    return 3;
}

void EmitLoopWhole(const segment_loop_2d* loop) {
    int n = 0;
    const segment_2d* s = loop->first;
    if (!s) return;
    // Ends on a null link or on coming back to the first point, so open chains and rings both
    // work. If the list cannot grow, the polygon is dropped entirely rather than sent short.
    do {
        if (!gOutput.Reserve(n + 1)) {
            LwNoteTilingRefused();
            return;
        }
        gOutput[n++] = s->data;
        s = s->next;
    } while (s && s != loop->first);
    if (n >= 3) gPolygon(n, gOutput.items, 1);
}

void TriangleOut(void* a, void* b, void* c) {
    void* d[3] = {a, b, c};
    gPolygon(3, d, 1);
}

// A point of a loop being built; a refusal is noted (the loop is then short).
segment_2d* NewPoint(const float uv[2], void* data) {
    segment_2d* s = LwNewSegment(uv, data);
    if (!s) LwNoteTilingRefused();
    return s;
}

// Tells LwEmitTrimmedCell whether whole polygons would cover a hole, in which case the region has
// to be split first.
bool HasHole(const segment_loop_2d* loops) {
    for (; loops; loops = loops->next)
        if (loops->flags & LW_LOOP_HOLE) return true;
    return false;
}

}  // namespace

void LwInitMergeLoops() {
    // A second call changes nothing, so tolerances altered since the first call survive it. After
    // LwTermMergeLoops the next call makes a new pool and restores the defaults.
    if (gStarted) return;
    gRecordPool = LwNewFreeList("merge-loop", sizeof(merge_loop));
    LwMergeTol = 1e-5f;
    LwMergeWideTol = 1e-4f;
    gStarted = true;
}

void LwTermMergeLoops() {
    gEntries.Release();
    gOrder.Release();
    gOutput.Release();
    gRecordPool = nullptr;
    gStarted = false;
}

void LwSetRegionOutput(int mode, LwSegmentInterpolate interpolate, LwTrimPolygon polygon) {
    gMode = mode;
    gInterpolate = interpolate;
    gPolygon = polygon;
}

// Gives the border as 4 to 8 points, each corner followed by its side's midpoint where there is
// one. With a midpoint on the first side alone, n is 5 and edges 0 and 1 both lie on side 0. The
// points are copies that the caller must free. On failure n is 0 and the result is 0.
int LwCellBorderPoints(quad* q, int* n, LiBound2D* rect, segment_2d* points[8]) {
    void* corners[4];
    void* mids[4];
    LwQuadCorners(q, corners);
    LwQuadSideMidpoints(q, mids);
    // Corners 0 and 2 are diagonally opposite, so these two are enough to give the rectangle.
    auto* c0 = static_cast<segment_2d*>(corners[0]);
    auto* c2 = static_cast<segment_2d*>(corners[2]);
    rect->umin = c0->u;
    rect->vmin = c0->v;
    rect->umax = c2->u;
    rect->vmax = c2->v;
    int k = 0;
    bool whole = true;
    for (int i = 0; i < 4; i++) {
        points[k++] = LwCopySegment2D(static_cast<segment_2d*>(corners[i]), nullptr);
        if (mids[i]) points[k++] = LwCopySegment2D(static_cast<segment_2d*>(mids[i]), nullptr);
    }
    // Each copy is cut loose from any chain, and a failed copy is noticed here, after k is final.
    for (int i = 0; i < k; i++) {
        if (points[i])
            points[i]->next = nullptr;
        else
            whole = false;
    }
    if (!whole) {
        // A border with a point missing is no border: none is given.
        for (int i = 0; i < k; i++) LwFreeSegment2D(&points[i], nullptr);
        LwNoteTilingRefused();
        k = 0;
    }
    *n = k;
    return whole ? 1 : 0;
}

// Finds the directed border edge under uv, snaps uv to the side and fills the entry. It reads the
// rectangle and border set by the latest LwMergeCellLoops, so it has meaning just while those
// border points are alive. Returns 0 if no edge fits, with the entry still filled for edge 0, side
// 0.
int LwLocateOnBorder(float uv[2], segment_loop_2d* piece, double tol, LwBorderEntry* entry) {
    const double u = uv[0], v = uv[1];
    for (int i = 0; i < gBorderCount; i++) {
        const segment_2d* a = gBorder[i];
        const segment_2d* b = gBorder[(i + 1) % gBorderCount];
        bool vertical = Equal(u, a->u, tol) && Equal(u, b->u, tol);
        if (!vertical && Equal(v, a->v, tol) && Equal(v, b->v, tol)) {
            if (Equal(v, gRect.vmin, tol)) {
                // A point must lie before the edge's end, so a corner belongs to the edge that
                // leaves it. With the cell from 0 to 1, the corner (1, 0) fails 1 < 1 here and is
                // found on the right side as 0 < 1. No test against the edge's start is needed,
                // because edges are tried in order and an earlier one would have taken the point.
                if (u < b->u) {
                    uv[1] = gRect.vmin;
                    *entry = {nullptr, uv[0], uv[1], piece, 0, i, 0};
                    return 1;
                }
            } else if (b->u < u) {
                uv[1] = gRect.vmax;
                *entry = {nullptr, uv[0], uv[1], piece, 0, i, 2};
                return 1;
            }
        } else if (vertical) {
            // An upright edge on umin is the left side, running down; otherwise it is the right
            // side, running up. The comparison with the edge's end turns round accordingly.
            if (Equal(u, gRect.umin, tol)) {
                if (b->v < v) {
                    uv[0] = gRect.umin;
                    *entry = {nullptr, uv[0], uv[1], piece, 0, i, 3};
                    return 1;
                }
            } else if (v < b->v) {
                uv[0] = gRect.umax;
                *entry = {nullptr, uv[0], uv[1], piece, 0, i, 1};
                return 1;
            }
        }
    }
    *entry = {nullptr, uv[0], uv[1], piece, 0, 0, 0};
    return 0;
}

// Tells whether a is level with or past b in the counter-clockwise direction. Meaningful for
// entries on the same side, since each position is measured along its own side.
int LwBorderPointReached(const LwBorderEntry* a, const LwBorderEntry* b) {
    double x = Along(*a), y = Along(*b);
    return x >= y || Equal(x, y, LwMergeTol) ? 1 : 0;
}

// Returns the cell's closed loops, new ones in front. If records is given, each merged loop is
// moved out of that list into a record that owns it, so the caller must look at both results. The
// pieces keep their own loop records. A null result can mean an empty region or a refusal, which
// LwTilingRefused tells apart.
segment_loop_2d* LwMergeCellLoops(int n, const LiBound2D* rect, segment_2d* const* points,
                                  segment_loop_2d* pieces, merge_loop** records) {
    if (records) *records = nullptr;
    gRect = *rect;
    gBorder = points;
    gBorderCount = n;
    // Our own loop records over the pieces; closed loops get their own points.
    segment_loop_2d* runs = LwCopySegmentLoops(pieces, 1, nullptr);
    if (LwCountSegmentLoops(runs) != LwCountSegmentLoops(pieces)) {
        LwFreeSegmentLoops(&runs, 0, nullptr);
        LwNoteTilingRefused();
        return nullptr;
    }
    // Takes the closed loops out of runs, leaving there the pieces that have to be joined along
    // the border.
    segment_loop_2d* closed_shared = LwSplitLoopsByFlags(&runs, LW_LOOP_CLOSED);
    segment_loop_2d* loops = LwCopySegmentLoops(closed_shared, 3, nullptr);
    const bool copied = LwCopyIsWhole(closed_shared, loops) != 0;
    LwFreeSegmentLoops(&closed_shared, 0, nullptr);
    if (!copied) {
        LwFreeSegmentLoops(&loops, 1, nullptr);
        LwFreeSegmentLoops(&runs, 0, nullptr);
        LwNoteTilingRefused();
        return nullptr;
    }
    // No run meets the border, so no walk is needed. If an outermost loop bounds material, the
    // loops are already the region; if it is a hole, the cell's border has to be added around it.
    if (!runs) {
        const segment_loop_2d* outermost = nullptr;
        for (const segment_loop_2d* l = loops; l; l = l->next)
            if (LwLoopNesting(l, loops) == 0) {
                outermost = l;
                break;
            }
        if (outermost && ((outermost->flags & (LW_LOOP_OUTER | LW_LOOP_BOUNDARY)) ||
                          !(outermost->flags & LW_LOOP_HOLE)))
            return loops;
        if (!loops) return nullptr;
        // Holes only: the cell's border closes the region around them.
        LwBeginSegmentLoop();
        for (int i = 0; i < n; i++) {
            float uv[2] = {points[i]->u, points[i]->v};
            NewPoint(uv, points[i]->data);
        }
        segment_loop_2d* region = LwEndSegmentLoop(kLwLoopOuter, loops);
        // An unchanged list head means that the new loop was not made.
        if (region == loops) LwNoteTilingRefused();
        return region;
    }
    // Entries of the runs' start points in counter-clockwise order.
    gEntryCount = 0;
    for (segment_loop_2d* r = runs; r; r = r->next) {
        if (!r->first) continue;
        if (!gEntries.Reserve(gEntryCount + 1)) {
            LwNoteTilingRefused();  // a run left out would leave its part of the cell open
            break;
        }
        LwBorderEntry& e = gEntries[gEntryCount];
        // A copy, because Locate snaps it to the side and the run's own point must stay as it was.
        // The snapped position is kept in the entry.
        float uv[2] = {r->first->u, r->first->v};
        Locate(uv, r, &e);
        e.first = r->first;
        gEntryCount++;
    }
    if (!gOrder.Reserve(gEntryCount)) {
        LwNoteTilingRefused();
        gEntryCount = 0;
    }
    // Pointers are taken after the last Reserve on gEntries, since growing the array may move its
    // items.
    for (int i = 0; i < gEntryCount; i++) gOrder[i] = &gEntries[i];
    for (int i = 1; i < gEntryCount; i++) {  // insertion sort: few entries
        LwBorderEntry* e = gOrder[i];
        int j = i - 1;
        // The comparison is strict, so entries at equal positions keep the order of their runs.
        while (j >= 0 && Before(*e, *gOrder[j])) {
            gOrder[j + 1] = gOrder[j];
            j--;
        }
        gOrder[j + 1] = e;
    }
    int kept = 0;
    for (int i = 0; i < gEntryCount; i++) {
        // Of several runs starting at the same place, the first in order is kept and the others
        // get no entry. Without this the walk could stop at a place it had already left.
        if (kept > 0 && SamePlace(*gOrder[i], *gOrder[kept - 1])) continue;
        gOrder[kept++] = gOrder[i];
    }
    if (kept > 1 && SamePlace(*gOrder[kept - 1], *gOrder[0])) kept--;
    gEntryCount = kept;
    for (int i = 0; i < gEntryCount; i++) gOrder[i]->used = 0;

    merge_loop** record_tail = records;
    // Each pass builds one loop, beginning at the first unused entry, and marks at least that
    // entry as used, so the passes come to an end.
    while (AnyUnused()) {
        LwBorderEntry* start = nullptr;
        for (int i = 0; i < gEntryCount && !start; i++)
            if (!gOrder[i]->used) start = gOrder[i];
        if (!LwBeginSegmentList()) {
            LwNoteTilingRefused();
            break;
        }
        LwBorderEntry* e = start;
        int runs_walked = 0, inner = 0;
        bool skipped = false, any_run = false;
        segment_2d* pivot = nullptr;
        int first_side = -1;
        LwBorderEntry last_end = *e;
        int guard = 0;
        for (;;) {
            e->used = 1;
            segment_loop_2d* run = e->piece;
            // A run of a single point adds that point to the border but does not count as a run
            // walked.
            bool point_piece = (run->flags & LW_LOOP_POINT) != 0 || run->first == LwLoopLast(run);
            // The copy takes the snapped position from the entry, so the loop's point lies exactly
            // on the border while the run's own point is untouched.
            segment_2d probe = *e->first;
            probe.u = e->u;
            probe.v = e->v;
            if (!LwAddSegmentCopy(&probe, e->first->data)) LwNoteTilingRefused();
            LwBorderEntry end = *e;
            if (!point_piece) {
                any_run = true;
                runs_walked++;
                // Reset for each run, so inner and pivot describe the last run walked. They can be
                // relied on for the shape just when there was one run.
                inner = 0;
                segment_2d* last = LwLoopLast(run);
                // Adds the points strictly between the run's ends; the start is already in, and
                // the end follows below in its snapped position.
                for (segment_2d* s = run->first->next; s && s != last; s = s->next) {
                    float uv[2] = {s->u, s->v};
                    pivot = NewPoint(uv, s->data);
                    inner++;
                }
                float uv[2] = {last->u, last->v};
                Locate(uv, run, &end);
                NewPoint(uv, last->data);
                if (first_side < 0) first_side = e->side;
                last_end = end;
            }
            // The next entry along the border; used ones other than the
            // start are passed over.
            LwBorderEntry* next = NextEntry(end);
            int passes = 0;
            // Passing over a used entry sets skipped, which later gives the loop type 8. The count
            // of passes keeps this from circling for ever when the start is not met.
            while (next && next->used && next != start && passes++ < gEntryCount) {
                skipped = true;
                next = NextEntry(*next);
            }
            if (!next) break;
            // Border points from the end's edge round to the next entry's.
            int from = end.edge, to = next->edge;
            int steps;
            // Counts the border points to add. With n = 4, an end on edge 1 and the next entry on
            // edge 0 give (0 - 1 + 4) % 4 = 3, adding points 2, 3 and 0.
            if (from != to)
                steps = (to - from + n) % n;
            else if (!next->used && SamePlace(end, *next))
                steps = 0;  // joined where they meet
            else
                steps = LwBorderPointReached(&end, next) ? n : 0;
            for (int k = 1; k <= steps; k++) {
                const segment_2d* b = points[(from + k) % n];
                float uv[2] = {b->u, b->v};
                NewPoint(uv, b->data);
            }
            // A used entry here normally means that the walk is back at its start, so the loop is
            // complete.
            if (next->used || !AnyUnused() || ++guard > gEntryCount) break;
            e = next;
        }
        segment_loop_2d* before = loops;
        loops = LwEndSegmentLoop(kLwLoopOuter, loops);
        if (loops == before) LwNoteTilingRefused();  // the loop's points could not be kept
        // If no record can be had, the loop simply stays in loops, and the caller sends it out
        // along with the rest.
        if (records && loops && loops != before) {
            merge_loop* r = NewRecord();
            if (r) {
                r->loop = loops;
                loops = loops->next;
                r->loop->next = nullptr;
                r->inner_count = inner;
                r->pivot = inner > 0 ? pivot : nullptr;
                r->total_count = LwCountLoopSegments(r->loop);
                r->entry_side = static_cast<uint8_t>(first_side < 0 ? 4 : first_side);
                r->exit_side = static_cast<uint8_t>(any_run ? last_end.side : 4);
                // 5 marks sides that have no single answer because several runs were joined.
                if (runs_walked > 1) r->entry_side = r->exit_side = 5;
                // Type 6 is border with no run, 8 is several runs or a passed-over entry, and 1 to
                // 3 come from the sides. When both ends are on one side, 4 is the pocket between
                // the run and that side, and 5 is the region that goes round the rest of the cell.
                if (!any_run)
                    r->type = 6;
                else if (runs_walked > 1 || skipped)
                    r->type = 8;
                else if (first_side == last_end.side)
                    r->type = LwBorderPointReached(&last_end, start) ? 5 : 4;
                else
                    r->type = static_cast<uint8_t>(TypeFromSides(first_side, last_end.side));
                *record_tail = r;
                record_tail = &r->next;
            }
        }
    }
    // Frees the loop records but not the points, which belong to the caller's pieces.
    LwFreeSegmentLoops(&runs, 0, nullptr);
    return loops;
}

void LwFreeMergeRecords(merge_loop** records) {
    merge_loop* r = *records;
    while (r) {
        merge_loop* next = r->next;
        LwFreeSegmentLoops(&r->loop, 1, nullptr);
        LwFreeListPut(gRecordPool, r);
        r = next;
    }
    *records = nullptr;
}

// Joins each lone point to the nearest vertex of another loop by a slit, so that the point becomes
// part of a boundary. A point already lying on a vertex, within tolerance, is left alone, as is
// one with no other loop to join.
void LwAttachIsolatedPoints(segment_loop_2d** loops) {
    segment_loop_2d** link = loops;
    while (*link) {
        segment_loop_2d* point_loop = *link;
        if (!(point_loop->flags & LW_LOOP_POINT) || !point_loop->first) {
            link = &point_loop->next;
            continue;
        }
        segment_2d* p = point_loop->first;
        segment_2d* best = nullptr;
        segment_loop_2d* best_loop = nullptr;
        double best_d = HUGE_VAL, best_angle = 0;
        for (segment_loop_2d* l = *loops; l; l = l->next) {
            if (l == point_loop || !l->first) continue;
            bool single = (l->flags & LW_LOOP_POINT) != 0;
            segment_2d* s = l->first;
            do {
                double du = double(s->u) - p->u, dv = double(s->v) - p->v;
                double d = du * du + dv * dv;
                segment_2d* succ = s->next ? s->next : l->first;
                double angle = 0;
                if (!single) {
                    angle = LwSegmentAngle2D(succ, s, p);
                    if (angle < 0) angle += kTwoPi;
                }
                // Vertices can coincide, for example the two copies that an earlier slit leaves
                // behind. Distance cannot choose between them, so the smaller angle from the
                // successor to the point does, which picks the corner the point lies in.
                bool tie = !single && best && !(best_loop->flags & LW_LOOP_POINT) &&
                           Equal(d, best_d, LwMergeTol);
                if (!best || (tie ? angle < best_angle : d < best_d)) {
                    best = s;
                    best_loop = l;
                    best_d = d;
                    best_angle = angle;
                }
                s = s->next;
            } while (s && s != l->first && !single);
        }
        // best_d is a squared distance, so the tolerance is squared too.
        if (!best || best_d < double(LwMergeTol) * LwMergeTol) {
            link = &point_loop->next;
            continue;
        }
        if (best_loop->flags & LW_LOOP_POINT) {
            // Two isolated points: a closed two-point loop.
            best->next = p;
            p->next = best;
            best_loop->last = p;
            best_loop->flags = (best_loop->flags & 0x806) | 0x11 | LW_LOOP_CLEANED;
        } else {
            segment_2d* copy = LwCopySegment2D(best, nullptr);
            if (!copy) {
                LwNoteTilingRefused();  // the point stays alone: its slit is missing
                link = &point_loop->next;
                continue;
            }
            // A slit: V -> P -> V' -> (V's old successor).
            copy->next = best->next;
            // copy->next had to be set first, because best->next is about to be overwritten. With
            // V followed by W, the result is V, P, V', W.
            p->next = copy;
            best->next = p;
            // If V ended the loop, its copy now does, so last still leads on to the first point.
            if (best_loop->last == best) best_loop->last = copy;
        }
        *link = point_loop->next;
        LwFreeSegmentLoop2D(point_loop);
    }
}

// Squeezes the cell towards one side's corner and unlinks the points on that side. Just the lowest
// set bit of the mask is handled: 6 gives 2. A mask of 0 or a cell without width or height changes
// nothing.
void LwCollapseCellSide(segment_loop_2d* loops, const LiBound2D* rect, int mask) {
    int bit = mask & -mask;
    if (!bit) return;
    const double umin = rect->umin, umax = rect->umax, vmin = rect->vmin, vmax = rect->vmax;
    const double wu = umax - umin, wv = vmax - vmin;
    if (wu == 0 || wv == 0) return;
    for (segment_loop_2d* l = loops; l; l = l->next) {
        if (!l->first) continue;
        const bool closed = (l->flags & LW_LOOP_CLOSED) != 0;
        segment_2d* removed = nullptr;
        // In a ring the point before the first is the last one, so removing the first point still
        // relinks the ring.
        segment_2d* prev = closed ? LwLoopLast(l) : nullptr;
        segment_2d* s = l->first;
        // Every point is visited once by count: the first may go, so the
        // walk cannot stop on coming back to it.
        const int count = LwCountLoopSegments(l) + ((l->flags & LW_LOOP_OPEN) ? 1 : 0);
        int kept = count;
        for (int k = 0; k < count && s; k++) {
            // Read before anything else, because a removed point's next is reused to chain it for
            // freeing.
            segment_2d* next = s->next;
            double h = (s->u - umin) / wu, lv = (s->v - vmin) / wv;
            bool on_side = false;
            switch (bit) {
                case 1:
                    on_side = Equal(s->v, vmin, LwMergeTol);
                    // u shrinks in proportion to the height: at the top nothing moves, and at the
                    // bottom every u becomes umin. A point halfway across and halfway up goes to
                    // 0.5 * 0.5 = 0.25 of the width. The other cases do the same for their sides,
                    // with sides 2 and 4 drawing towards the maximum.
                    s->u = static_cast<float>(umin + lv * h * wu);
                    break;
                case 2:
                    on_side = Equal(s->u, umax, LwMergeTol);
                    s->v = static_cast<float>(vmin + (lv + h * (1 - lv)) * wv);
                    break;
                case 4:
                    on_side = Equal(s->v, vmax, LwMergeTol);
                    s->u = static_cast<float>(umin + (lv + h * (1 - lv)) * wu);
                    break;
                default:
                    on_side = Equal(s->u, umin, LwMergeTol);
                    s->v = static_cast<float>(vmin + lv * h * wv);
                    break;
            }
            // One point is kept even if the whole loop lies on the side, so the loop does not
            // become empty.
            if (on_side && kept > 1) {
                // Unlinked now, freed when the loop is done.
                if (prev) prev->next = next;
                if (l->first == s) l->first = next;
                if (l->last == s) l->last = prev;
                s->next = removed;
                removed = s;
                kept--;
            } else {
                prev = s;
            }
            s = next;
        }
        LwFreeSegmentChain(removed, nullptr, nullptr);
        if (l->first && l->last == nullptr && !closed) l->last = LwLastSegment(l->first);
    }
}

// Sends the region to the polygon routine and returns the loops, which the caller must use in
// place of its own pointer because splitting may replace the list. A nonzero no_split says that
// the loops can go out as they are. If the split is refused, nothing is sent.
segment_loop_2d* LwEmitRegion(segment_loop_2d* loops, int no_split) {
    // Nothing more goes out once the tiling is known incomplete.
    if (!gPolygon || LwTilingRefused()) return loops;
    if (!no_split) {
        int refused = 0;
        loops = LwSplitMonotone(loops, 1, 0, gInterpolate, &refused);
        if (refused) return loops;
    }
    if (gMode == 1) {
        LwTriangulateMonotone(loops, 1, nullptr, TriangleOut);
    } else {
        for (const segment_loop_2d* l = loops; l; l = l->next)
            if ((l->flags & LW_LOOP_CLOSED) && !(l->flags & LW_LOOP_POINT)) EmitLoopWhole(l);
    }
    gOutput.Shrink(256);
    return loops;
}

// Makes one triangle with the pivot for each loop edge that does not touch it, so a loop of n
// points gives n - 2. A run with one inner point from the bottom to the right side gives a loop of
// 6 points and so 4 triangles.
void LwEmitFan(const segment_loop_2d* loop, const segment_2d* pivot) {
    if (!loop->first || !pivot || !gPolygon) return;
    const segment_2d* a = loop->first;
    do {
        const segment_2d* b = a->next ? a->next : loop->first;
        if (a != pivot && b != pivot) {
            void* d[3] = {a->data, b->data, pivot->data};
            gPolygon(3, d, 1);
        }
        a = b;
    } while (a != loop->first);
}

namespace {

void EmitRecord(merge_loop* r) {
    // The result goes back into the record, so that LwFreeMergeRecords later frees the list as it
    // stands after splitting.
    auto region = [&](int no_split) { r->loop = LwEmitRegion(r->loop, no_split); };
    switch (r->type) {
        case 4:
            if (r->total_count == 3) {
                region(1);
                break;
            }
            [[fallthrough]];
        case 5:
            // The cell is convex, so a run's one inner point sees the whole border part of the
            // loop, and a fan from it stays inside the region.
            if (r->inner_count == 1)
                LwEmitFan(r->loop, r->pivot);
            else
                region(0);
            break;
        case 6: region(1); break;
        case 8:
            // Several runs: the last run's points say nothing of the shape.
            region(0);
            break;
        default:  // 1, 2 and 3
            if (r->inner_count == 1)
                LwEmitFan(r->loop, r->pivot);
            else
                region(r->inner_count == 0 ? 1 : 0);
            break;
    }
}

}  // namespace

// Merges one cell's pieces and sends out the result. Cells without data are passed over, and so is
// each cell once a refusal has been noted.
void LwEmitTrimmedCell(quad* q, int mode, LwSegmentInterpolate interpolate, LwTrimPolygon polygon) {
    gMode = mode;
    gInterpolate = interpolate;
    gPolygon = polygon;
    auto* cell = static_cast<surface_cell*>(LwGetQuadData(q));
    if (!cell || LwTilingRefused()) return;
    int mask = 0;
    LwQuadBoundaryMask(q, &mask);
    int n = 0;
    LiBound2D rect;
    segment_2d* border[8];
    if (!LwCellBorderPoints(q, &n, &rect, border)) return;
    merge_loop* records = nullptr;
    // Records are asked for just when no side is to be collapsed, since collapsing moves points
    // and would make the recorded shapes untrue.
    segment_loop_2d* loops =
        LwMergeCellLoops(n, &rect, border, cell->pieces, mask == 0 ? &records : nullptr);
    // The merged loops hold their own points, so the border can go now.
    for (int i = 0; i < n; i++) LwFreeSegment2D(&border[i], nullptr);
    if (LwTilingRefused()) {
        // The cell's region is not whole: none of it goes out.
        LwFreeMergeRecords(&records);
        LwFreeSegmentLoops(&loops, 1, nullptr);
        return;
    }
    // Either a side is to be collapsed or no run was merged, so the loops are treated as one
    // general region.
    if (!records) {
        LwAttachIsolatedPoints(&loops);
        if (mask) LwCollapseCellSide(loops, &rect, mask);
        loops = LwEmitRegion(loops, 0);
        LwFreeSegmentLoops(&loops, 1, nullptr);
        return;
    }
    // With no closed loops beside them, the merged loops are separate regions, and each can take
    // the cheapest way its type allows.
    if (mode == 1 && !loops) {
        for (merge_loop* r = records; r; r = r->next) EmitRecord(r);
    } else {
        // Closed loops beside the merged ones (holes or islands inside the
        // cell) belong to the same region: it goes out as a whole, cut into
        // monotone pieces when triangles are asked or a hole must not be
        // drawn filled.
        segment_loop_2d* all = loops;
        for (merge_loop* r = records; r; r = r->next) {
            r->loop->next = all;
            all = r->loop;
            // The loop now belongs to the joined list; clearing it here keeps LwFreeMergeRecords
            // from freeing it a second time.
            r->loop = nullptr;
        }
        loops = LwEmitRegion(all, (mode != 1 && !HasHole(all)) ? 1 : 0);
    }
    LwFreeMergeRecords(&records);
    LwFreeSegmentLoops(&loops, 1, nullptr);
}
