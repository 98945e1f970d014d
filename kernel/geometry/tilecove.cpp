// Surface cells of trimmed surfaces: the quad tree of a trimmed primitive
// carries a cell per quad saying whether it is wholly kept, wholly trimmed
// away or crossed by trim curves (with the curves' pieces clipped to it).
// The trim loops are prepared once (cleaned, closed along the domain border,
// classified), cells are classified as they are split, and the leaves are
// emitted: whole cells as polygons, crossed cells through loop merging.
#include "kernel/geometry/tilecove.h"

#include <cmath>

#include "kernel/hooks.h"

namespace {

// Runs the life of a trimmed quad tree: a constructor prepares the loops and the root cell,
// LwSubdivideTrimmedTree splits quads through the LwTrimDecide, LwTrimMidpoint and LwTrimNotify
// callbacks, LwEmitTrimmedTree outputs the leaves, and LwFreeTrimmedTree releases the tree but not
// the given loops. A record attached to the tree carries loops, pieces and region between those
// calls. The callbacks get their settings from the statics below, which the entry points fill in
// first, so two calls must not run at once. A failed allocation raises a refusal flag, which ends
// in a null tree or a result of 0.
LwFreeList* gCellPool = nullptr;
bool gStarted = false;
double gTolerance = 1e-5;

LwQuadDecide gDecide = nullptr;
LwSegmentInterpolate gInterpolate = nullptr;
LwQuadNotify gNotify = nullptr;
LwTrimPolygon gPolygon = nullptr;
LwSegmentDataFree gFreeData = nullptr;
int gMode = 1;
// The loops that LwClassifyCell counts to tell kept from trimmed. Each entry point sets it again
// from the record of the tree it is given.
segment_loop_2d* gRegion = nullptr;
const void* gTrimMode = nullptr;
// The domain's corners while a tree is being built. Once the root exists they belong to the tree
// and are freed through LwTrimFreeVertex.
segment_2d* gBorder[4] = {nullptr, nullptr, nullptr, nullptr};
int gInverted = 0;

// The working copy that decides which spikes of a loop are kept.
const segment_loop_2d* gKeepLoop = nullptr;
const segment_loop_2d* gKeepRegion = nullptr;

bool Equal(double a, double b) {
    return LwSegmentCoordEqual(a, b, gTolerance);
}

// Makes LwCleanLoop drop each spike it finds.
int KeepNever(segment_2d*, segment_loop_2d*) {
    return 0;
}

// A spike stays when its tip lies on the kept side of its loop.
int KeepOnKeptSideOfLoop(segment_2d* p, segment_loop_2d*) {
    // An outer or boundary loop keeps its inside, any other loop its outside. A tip inside an
    // outer loop gives true == true and stays; a tip inside a hole gives true == false and goes.
    bool inside = LwPointInLoop(p->u, p->v, gKeepLoop) == 1;
    bool outer = (gKeepLoop->flags & (LW_LOOP_OUTER | LW_LOOP_BOUNDARY)) != 0;
    return inside == outer ? 1 : 0;
}

int KeepInRegion(segment_2d* p, segment_loop_2d*) {
    return LwPointInRegion(p->u, p->v, gKeepRegion);
}

// A copy of one loop: own points (deep) or the same points (shared).
segment_loop_2d* CopyOne(segment_loop_2d* loop, bool deep) {
    // The loop is cut off from its list for the moment, so that the copy holds this loop alone,
    // and is linked in again at once.
    segment_loop_2d* saved = loop->next;
    loop->next = nullptr;
    segment_loop_2d* copy = LwCopySegmentLoops(loop, deep ? 3 : 1, nullptr);
    loop->next = saved;
    // A deep copy with fewer points than its source would describe another shape, so it is thrown
    // away and treated like a failed copy.
    if (copy && deep && loop->first && LwCountLoopSegments(copy) != LwCountLoopSegments(loop)) {
        LwFreeSegmentLoops(&copy, 1, nullptr);  // cut short: no copy
    }
    if (!copy) LwNoteTilingRefused();
    return copy;
}

// Overwrites loop->next, so a loop still linked in another list must not be passed here.
void Append(segment_loop_2d*** tail, segment_loop_2d* loop) {
    loop->next = nullptr;
    **tail = loop;
    *tail = &loop->next;
}

int32_t WithKind(int32_t flags, int32_t kind_source) {
    // Bits 0x1F8 are replaced by those of kind_source, while its low three bits are only added.
    // Leaving LW_LOOP_SHARED aside, flags 0x00A with source 0x011 give 0x013. Callers that need
    // the shared flag set it again afterwards.
    return (flags & ~0x1F8 & ~LW_LOOP_SHARED) | (kind_source & 0x1F8) | (kind_source & 7);
}

void AddPair(LwTrimRecord* record, segment_loop_2d* given, segment_loop_2d* piece) {
    // Room for one more pair, two pointers each: with two pairs stored, space for six pointers is
    // asked for.
    long bytes = static_cast<long>(record->pair_count + 1) * 2 * sizeof(segment_loop_2d*);
    void* block =
        record->pairs ? LwResizeRenderMemory(record->pairs, bytes) : LwAllocateRenderMemory(bytes);
    if (!block) {
        LwNoteTilingRefused();  // the given loop would never get its cleaned points
        return;
    }
    record->pairs = static_cast<segment_loop_2d**>(block);
    // Pair i sits at 2i (given loop) and 2i + 1 (its cleaned piece), the layout RelinkCleanedLoops
    // reads.
    record->pairs[2 * record->pair_count] = given;
    record->pairs[2 * record->pair_count + 1] = piece;
    record->pair_count++;
}

// Puts the domain rectangle in front of list. Since cells are judged by an odd or even count, this
// extra loop swaps kept and trimmed throughout the domain: with one hole, a point inside it counts
// 2 and is trimmed, and a point beside it counts 1 and is kept.
segment_loop_2d* BoundaryLoop(const LiBound2D* rect, segment_loop_2d* list) {
    LwBeginSegmentLoop();
    const float c[4][2] = {{rect->umin, rect->vmin},
                           {rect->umax, rect->vmin},
                           {rect->umax, rect->vmax},
                           {rect->umin, rect->vmax}};
    bool whole = true;
    // LwNewSegment comes first in the expression so that it still runs for the remaining corners
    // after one has failed.
    for (const auto& p : c) whole = LwNewSegment(p, nullptr) != nullptr && whole;
    segment_loop_2d* loops = LwEndSegmentLoop(kLwLoopRectangle, list);
    // Getting list itself back means that no rectangle was added.
    if (!whole || loops == list) LwNoteTilingRefused();
    return loops;
}

// record->loops is left alone, because those loops belong to the caller.
void FreeRecord(LwTrimRecord* record) {
    if (!record) return;
    LwFreeSegmentLoops(&record->pieces, 1, nullptr);
    LwFreeSegmentLoops(&record->region, 1, nullptr);
    LwFreeRenderMemory(record->pairs);
    LwFreeRenderMemory(record);
}

// Cleans, closes and classifies the trim loops (see the header).
bool PrepareTrimLoops(LiBound2D* rect, segment_loop_2d** loops, int require_region,
                      LwTrimRecord* record, bool* wants_boundary) {
    const bool clean = true;
    // A rect with umax below umin asks for the bound of the loops instead.
    if (rect->umax < rect->umin) LwSegmentLoopsBound(*loops, rect);
    segment_loop_2d* closed = LwSplitLoopsByFlags(loops, LW_LOOP_CLOSED | LW_LOOP_POINT);
    segment_loop_2d* open = *loops;
    *loops = nullptr;

    // Working copies of the closed loops, cleaned of every spike.
    segment_loop_2d* working = nullptr;
    segment_loop_2d** working_tail = &working;
    for (segment_loop_2d* g = closed; g; g = g->next) {
        // Cleaning changes the points, so it runs on a deep copy and the given loop keeps its own.
        segment_loop_2d* w = CopyOne(g, true);
        if (!w) {
            LwFreeSegmentLoops(&working, 1, nullptr);
            *loops = closed;
            // Before failing, the closed and open loops are joined again, so the caller gets back
            // a complete list.
            segment_loop_2d** t = loops;
            while (*t) t = &(*t)->next;
            *t = open;
            return false;
        }
        if (clean && LwCleanLoop(w, KeepNever, nullptr, nullptr, nullptr)) {
            w->flags |= LW_LOOP_CLEANED;
            g->flags |= LW_LOOP_CLEANED;
            if (w->flags & LW_LOOP_REMOVED) g->flags = (g->flags & 0x803) | 0x204;
        }
        Append(&working_tail, w);
    }
    // Open curves, cleaned the same way, closed along the domain border.
    segment_loop_2d* open_work = nullptr;
    segment_loop_2d** open_tail = &open_work;
    for (segment_loop_2d* o = open; o; o = o->next) {
        segment_loop_2d* w = CopyOne(o, true);
        // CopyOne has already noted the refusal, so the tree is given up later even though the
        // loop goes on.
        if (!w) continue;
        if (clean && LwCleanLoop(w, KeepNever, nullptr, nullptr, nullptr)) {
            w->flags |= LW_LOOP_CLEANED;
            o->flags |= LW_LOOP_CLEANED;
        }
        if (w->flags & LW_LOOP_REMOVED) {
            LwFreeSegmentLoops(&w, 1, nullptr);
            continue;
        }
        Append(&open_tail, w);
    }
    segment_loop_2d* merged = nullptr;
    if (open_work) {
        // Uses the corners in gBorder, which therefore have to be made before this function is
        // called.
        merged = LwMergeCellLoops(4, rect, gBorder, open_work, nullptr);
        for (segment_loop_2d* m = merged; m; m = m->next)
            LwCleanLoop(m, KeepNever, nullptr, nullptr, nullptr);
    }
    LwFreeSegmentLoops(&open_work, 1, nullptr);

    // Classify the working closed loops and the merged ones together.
    *working_tail = merged;
    int inverted = 0;
    int classified = LwClassifyLoops(working, &inverted);
    gInverted = inverted;
    // The merged loops follow the closed ones' working copies.
    segment_loop_2d* pieces = nullptr;
    segment_loop_2d** pieces_tail = &pieces;
    segment_loop_2d* merged_region = nullptr;  // the merged loops left after classifying
    // Without a classification there is no region to count. The caller adds the domain rectangle
    // as the only region loop, so a cell that no piece crosses counts 1 and is kept.
    if (!classified) {
        *wants_boundary = true;
        for (segment_loop_2d* g = closed; g; g = g->next) {
            segment_loop_2d* p = CopyOne(g, false);
            if (!p) continue;
            if (p->flags & (LW_LOOP_REMOVED | LW_LOOP_CLEANED))
                p->flags = (p->flags & 0x807) | kLwLoopHole;
            Append(&pieces_tail, p);
        }
        LwFreeSegmentLoops(&working, 1, nullptr);
        // The caller insists on a region, so the pieces are dropped and its list is put together
        // again.
        if (require_region) {
            LwFreeSegmentLoops(&pieces, 0, nullptr);
            segment_loop_2d** t = &closed;
            while (*t) t = &(*t)->next;
            *t = open;
            *loops = closed;
            return false;
        }
    } else {
        *wants_boundary = inverted != 0;
        // Walk the given closed loops with their working copies in step.
        segment_loop_2d* w = working;
        segment_loop_2d** w_link = &working;
        // The two lists match one to one, because a failed copy above ended the function and the
        // working copies were appended in the same order.
        for (segment_loop_2d* g = closed; g && w; g = g->next) {
            // Read now, since w may be freed before the step to the next loop.
            segment_loop_2d* w_next = w->next;
            if (!(g->flags & LW_LOOP_REMOVED)) g->flags = WithKind(g->flags, w->flags);
            bool drop_working = false;
            // Points and vanished loops enclose nothing, so their working copies leave the region
            // in either case. The given loop is marked when it is dropped; otherwise, as for an
            // unmarked point that is neither outer nor boundary, a shared copy stays among the
            // pieces.
            if (w->flags & (LW_LOOP_POINT | LW_LOOP_REMOVED)) {
                bool drop = (w->flags & (LW_LOOP_OUTER | LW_LOOP_BOUNDARY)) ||
                            (w->flags & LW_LOOP_REMOVED) ||
                            ((w->flags & LW_LOOP_POINT) && (w->flags & LW_LOOP_MARKED));
                if (drop) {
                    g->flags |= LW_LOOP_MARKED;
                } else {
                    segment_loop_2d* p = CopyOne(g, false);
                    if (p) {
                        p->flags = WithKind(p->flags, w->flags) | LW_LOOP_SHARED;
                        Append(&pieces_tail, p);
                    }
                }
                drop_working = true;
            } else if (g->flags & LW_LOOP_CLEANED) {
                // Spikes into the kept side stay in the piece (they are cuts).
                segment_loop_2d* p = CopyOne(g, true);
                if (p) {
                    p->flags = WithKind(p->flags, w->flags) | LW_LOOP_CLOSED;
                    // The callback has no argument for the loop to test against, so the fully
                    // cleaned copy is passed through this static for the length of the call.
                    gKeepLoop = w;
                    LwCleanLoop(p, KeepOnKeptSideOfLoop, nullptr, nullptr, nullptr);
                    gKeepLoop = nullptr;
                    if (p->flags & LW_LOOP_REMOVED) {
                        LwFreeSegmentLoops(&p, 1, nullptr);
                    } else {
                        Append(&pieces_tail, p);
                        // The piece now has points of its own. The pair lets the given loop take
                        // them over after output.
                        AddPair(record, g, p);
                    }
                }
            } else {
                // Nothing was cleaned here, so the piece can use the given loop's points directly.
                segment_loop_2d* p = CopyOne(g, false);
                if (p) {
                    p->flags = WithKind(p->flags, w->flags) | LW_LOOP_SHARED;
                    Append(&pieces_tail, p);
                }
            }
            if (drop_working) {
                *w_link = w_next;
                w->next = nullptr;
                LwFreeSegmentLoops(&w, 1, nullptr);
            } else {
                w_link = &w->next;
            }
            w = w_next;
        }
        // Merged loops that came out as points or degenerate go.
        segment_loop_2d** merged_link = w_link;
        while (*w_link) {
            segment_loop_2d* m = *w_link;
            if (m->flags & (LW_LOOP_POINT | LW_LOOP_REMOVED)) {
                *w_link = m->next;
                m->next = nullptr;
                LwFreeSegmentLoops(&m, 1, nullptr);
            } else {
                w_link = &m->next;
            }
        }
        merged_region = *merged_link;
    }
    // Open pieces: shared copies, or cleaned copies keeping the spikes that
    // point into the region. An open loop of one point goes, as closed points
    // do, when it lies on the dropped side of the merged loops.
    for (segment_loop_2d* o = open; o; o = o->next) {
        // When inverted is set, the rectangle added later turns the region's inside into the
        // dropped side, so a result of 1 drops the point. Without it, a result of 0 does.
        if (classified && o->first && o->first == LwLoopLast(o) &&
            LwPointInRegion(o->first->u, o->first->v, merged_region) == (inverted != 0 ? 1 : 0)) {
            o->flags |= LW_LOOP_MARKED;
            continue;
        }
        if (classified && (o->flags & LW_LOOP_CLEANED)) {
            segment_loop_2d* p = CopyOne(o, true);
            if (!p) continue;
            // Spikes of an open curve are judged against the whole region, closed and merged loops
            // together, and not against a single loop.
            gKeepRegion = working;
            LwCleanLoop(p, KeepInRegion, nullptr, nullptr, nullptr);
            gKeepRegion = nullptr;
            if (p->flags & LW_LOOP_REMOVED) {
                LwFreeSegmentLoops(&p, 1, nullptr);
                continue;
            }
            Append(&pieces_tail, p);
            AddPair(record, o, p);
        } else {
            segment_loop_2d* p = CopyOne(o, false);
            if (p) Append(&pieces_tail, p);
        }
    }
    // The given loops again: closed ones first, then the open ones.
    segment_loop_2d** t = &closed;
    while (*t) t = &(*t)->next;
    *t = open;
    *loops = closed;
    // From here on the record owns the pieces and the region, and FreeRecord releases them.
    record->pieces = pieces;
    record->region = classified ? working : nullptr;
    // Tells the later calls that some pieces have their own points, which need their ends found
    // again and must be handed over after output.
    record->cleaned = record->pair_count > 0 ? 1 : 0;
    return true;
}

// After output the given loop runs through its cleaned and clipped points
// and the piece keeps the given loop's old chain, freed with the piece.
void RelinkCleanedLoops(LwTrimRecord* record) {
    for (int i = 0; i < record->pair_count; i++) {
        segment_loop_2d* given = record->pairs[2 * i];
        segment_loop_2d* piece = record->pairs[2 * i + 1];
        // The old chain is saved before given is changed, because LwLoopLast reads the loop as it
        // stands.
        segment_2d* first = given->first;
        segment_2d* last = LwLoopLast(given);
        given->first = piece->first;
        given->last = LwLoopLast(piece);
        piece->first = first;
        piece->last = last;
        piece->flags &= ~LW_LOOP_SHARED;
    }
    // Clearing the count and the flag stops a second output from swapping the chains back.
    record->pair_count = 0;
    record->cleaned = 0;
}

}  // namespace

// Must run before any cell is made; repeated calls do nothing until LwTermSurfaceCells.
void LwInitSurfaceCells() {
    if (gStarted) return;
    gCellPool = LwNewFreeList("surface_cell", sizeof(surface_cell));
    gTolerance = 1e-5;
    LwInitMergeLoops();
    gStarted = true;
}

void LwTermSurfaceCells() {
    LwTermMergeLoops();
    gCellPool = nullptr;
    gStarted = false;
}

// On success the cell takes over pieces. On null they stay with the caller, who has to free them.
surface_cell* LwMakeSurfaceCell(int kind, segment_loop_2d* pieces, int value) {
    auto* cell = static_cast<surface_cell*>(LwFreeListGet(gCellPool));
    if (!cell) return nullptr;
    cell->pieces = pieces;
    cell->value = value;
    cell->kind = static_cast<uint8_t>(kind);
    cell->spare = 0;
    return cell;
}

// Takes a void pointer so that it can serve as the cell callback of LwFreeQuadTree. Null is
// accepted, since a quad may have no cell.
void LwFreeSurfaceCell(void* data) {
    auto* cell = static_cast<surface_cell*>(data);
    if (!cell) return;
    LwFreeSegmentLoops(&cell->pieces, 0, nullptr);
    LwFreeListPut(gCellPool, cell);
}

// Only the pointer is kept, so what it points to has to outlive the clipping that uses it.
void LwSetTrimMode(const void* mode) {
    gTrimMode = mode;
}

// Makes all four corners or none. They run around the rectangle from the minimum corner, so
// points[0] and points[2] are opposite; LwTrimDecide and LwTrimNotify read a quad's extent from
// corners 0 and 2.
int LwRectCorners(const LiBound2D* rect, void* const corner_data[4], int* n,
                  segment_2d* points[4]) {
    const float c[4][2] = {{rect->umin, rect->vmin},
                           {rect->umax, rect->vmin},
                           {rect->umax, rect->vmax},
                           {rect->umin, rect->vmax}};
    bool whole = true;
    for (int i = 0; i < 4; i++) {
        points[i] = LwMakeSegment2D(c[i], corner_data ? corner_data[i] : nullptr, nullptr);
        whole = whole && points[i];
    }
    *n = 4;
    if (whole) return 1;
    // No corner is given without the others (the caller owns no data of them).
    for (int i = 0; i < 4; i++) LwFreeSegment2D(&points[i], nullptr);
    *n = 0;
    LwNoteTilingRefused();
    return 0;
}

// Odd-even rule over the closed loops that were not removed: inside an outer loop counts 1 and
// returns 1, inside its hole counts 2 and returns 0. An empty region returns 0.
int LwPointInRegion(double u, double v, const segment_loop_2d* region) {
    int count = 0;
    for (; region; region = region->next)
        if ((region->flags & LW_LOOP_CLOSED) && !(region->flags & LW_LOOP_REMOVED) &&
            LwPointInLoop(u, v, region))
            count++;
    return count & 1;
}

// Clips each loop to rect; a single surviving piece makes the cell crossed, and the pieces pass to
// the caller. gRegion has to be set beforehand for the other two answers.
int LwClassifyCell(const LiBound2D* rect, segment_loop_2d* loops, segment_loop_2d** pieces) {
    segment_loop_2d* out = nullptr;
    for (segment_loop_2d* l = loops; l; l = l->next)
        LwClipLoopToRect(rect, l, gInterpolate, &out, 1, gTrimMode);
    if (out) {
        *pieces = out;
        return kLwCellCrossed;
    }
    *pieces = nullptr;
    // No trim curve runs through the rectangle, so its centre speaks for the whole cell. For u
    // from 0 to 0.5 it is tested at 0.25; lying in an outer loop and in a hole gives a count of 2,
    // hence trimmed.
    double cu = (static_cast<double>(rect->umin) + rect->umax) / 2;
    double cv = (static_cast<double>(rect->vmin) + rect->vmax) / 2;
    int count = 0;
    for (const segment_loop_2d* r = gRegion; r; r = r->next)
        if (LwPointInLoop(cu, cv, r)) count++;
    return (count & 1) ? kLwCellKept : kLwCellTrimmed;
}

// Works in a fixed order: border corners, cleaned loops, region, root cell. The list in *loops may
// come back reordered, closed loops first. Null means no loops, a domain trimmed away, a missing
// region that was required, or refused memory.
quad* LwNewTrimmedQuadTree(LiBound2D* rect, void* const corner_data[4], segment_loop_2d** loops,
                           int require_region, LwSegmentInterpolate interpolate) {
    if (!loops || !*loops) return nullptr;
    // Cleared before the first allocation, so that the flag speaks for this tree only.
    LwClearTilingRefused();
    gInterpolate = interpolate;
    auto* record = static_cast<LwTrimRecord*>(LwAllocateRenderMemory(sizeof(LwTrimRecord)));
    if (!record) {
        LwNoteTilingRefused();
        return nullptr;
    }
    *record = {0, nullptr, nullptr, nullptr, nullptr, 0};
    int n;
    if (rect->umax < rect->umin) LwSegmentLoopsBound(*loops, rect);
    LwRectCorners(rect, corner_data, &n, gBorder);
    bool boundary = false;
    // The common way out after a failure. It frees the corners and the record but not the root's
    // pieces, which each caller must free first.
    auto give_up = [&]() -> quad* {
        for (int i = 0; i < 4; i++) LwFreeSegment2D(&gBorder[i], nullptr);
        // Clipping may have put points into the given loops: their ends are found again.
        for (segment_loop_2d* l = *loops; l; l = l->next)
            if (l->flags & LW_LOOP_CLOSED) l->last = LwLoopPredecessor(l);
        FreeRecord(record);
        return nullptr;
    };
    if (!gBorder[0] || !gBorder[1] || !gBorder[2] || !gBorder[3]) return give_up();
    if (!PrepareTrimLoops(rect, loops, require_region, record, &boundary)) return give_up();
    // Follows the preparation because only that shows whether the region has to be turned round.
    if (boundary) record->region = BoundaryLoop(rect, record->region);
    record->loops = *loops;
    gRegion = record->region;
    segment_loop_2d* pieces = nullptr;
    int kind = LwClassifyCell(rect, record->pieces, &pieces);
    // A loop, piece or point dropped for memory would tile another region:
    // no tree (the caller reads the refusal apart from a domain trimmed away).
    if (kind == kLwCellTrimmed || LwTilingRefused()) {
        LwFreeSegmentLoops(&pieces, 0, nullptr);
        return give_up();
    }
    void* corners[4] = {gBorder[0], gBorder[1], gBorder[2], gBorder[3]};
    quad* root = LwNewQuadTree(corners);
    surface_cell* cell = root ? LwMakeSurfaceCell(kind, pieces, 0) : nullptr;
    if (!cell) {
        LwNoteTilingRefused();
        LwFreeSegmentLoops(&pieces, 0, nullptr);
        if (root) LwFreeQuadTree(root, nullptr, nullptr);  // the corners go below
        return give_up();
    }
    LwSetQuadTreeData(root, record);
    LwSetQuadData(root, cell);
    return root;
}

// Uses the loops as they are, without cleaning them, so the record has no pieces or pairs and
// cells are clipped from the given loops. holes_only tells that the domain itself is kept and the
// loops cut into it.
quad* LwNewTrimmedQuadTreeDirect(LiBound2D* rect, void* const corner_data[4],
                                 segment_loop_2d* loops, int holes_only,
                                 LwSegmentInterpolate interpolate) {
    if (!loops) return nullptr;
    LwClearTilingRefused();
    gInterpolate = interpolate;
    segment_loop_2d* region = nullptr;
    int kind;
    segment_loop_2d* pieces = nullptr;
    if (LwAllLoopsUnclassified(loops)) {
        // The rectangle becomes part of the region here, so an empty one is not replaced by the
        // bound of the holes.
        if (holes_only && rect->umax < rect->umin) return nullptr;
        if (rect->umax < rect->umin) LwSegmentLoopsBound(loops, rect);
        region = LwCopySegmentLoops(loops, 3, nullptr);
        if (!LwCopyIsWhole(loops, region)) LwNoteTilingRefused();  // a copy cut short
        if (holes_only) region = BoundaryLoop(rect, region);
        kind = kLwCellCrossed;
    } else {
        if (rect->umax < rect->umin) LwSegmentLoopsBound(loops, rect);
        // The given loops stand in as the region for this first test, until the merged one exists.
        gRegion = loops;
        kind = LwClassifyCell(rect, loops, &pieces);
        LwFreeSegmentLoops(&pieces, 0, nullptr);
        // An uncrossed domain that already has the state expected without trimming needs no tree.
        if ((kind == kLwCellKept && holes_only) || (kind == kLwCellTrimmed && !holes_only))
            return nullptr;
        int n;
        // Without its border the region cannot be closed.
        if (!LwRectCorners(rect, nullptr, &n, gBorder)) return nullptr;
        region = LwMergeCellLoops(4, rect, gBorder, loops, nullptr);
        // These corners only served the merge. The ones for the tree are made below with the
        // caller's corner data.
        for (int i = 0; i < 4; i++) LwFreeSegment2D(&gBorder[i], nullptr);
    }
    // An earlier refusal is sent through the same exit as a failed record, which frees the region.
    auto* record = LwTilingRefused()
                       ? nullptr
                       : static_cast<LwTrimRecord*>(LwAllocateRenderMemory(sizeof(LwTrimRecord)));
    if (!record) {
        LwNoteTilingRefused();
        LwFreeSegmentLoops(&region, 1, nullptr);
        return nullptr;
    }
    *record = {0, loops, nullptr, region, nullptr, 0};
    gRegion = region;
    kind = LwClassifyCell(rect, loops, &pieces);
    int n;
    // The corners are made last in this test, so the failure branch has none to free.
    if (kind == kLwCellTrimmed || LwTilingRefused() || !LwRectCorners(rect, corner_data, &n, gBorder)) {
        LwFreeSegmentLoops(&pieces, 0, nullptr);
        FreeRecord(record);
        return nullptr;
    }
    void* corners[4] = {gBorder[0], gBorder[1], gBorder[2], gBorder[3]};
    quad* root = LwNewQuadTree(corners);
    surface_cell* cell = root ? LwMakeSurfaceCell(kind, pieces, 0) : nullptr;
    if (!cell) {
        LwNoteTilingRefused();
        LwFreeSegmentLoops(&pieces, 0, nullptr);
        if (root) LwFreeQuadTree(root, nullptr, nullptr);
        for (int i = 0; i < 4; i++) LwFreeSegment2D(&gBorder[i], nullptr);
        FreeRecord(record);
        return nullptr;
    }
    LwSetQuadTreeData(root, record);
    LwSetQuadData(root, cell);
    return root;
}

// Stops at quads whose opposite corners coincide in u or v, since splitting them gains nothing.
// Trimmed quads are marked empty, and only kept or crossed ones reach the caller's gDecide;
// without one they become leaves.
int LwTrimDecide(quad* q, quad* parent) {
    void* c[4];
    LwQuadCorners(q, c);
    auto* a = static_cast<segment_2d*>(c[0]);
    auto* b = static_cast<segment_2d*>(c[2]);
    if (!a || !b || Equal(a->u, b->u) || Equal(a->v, b->v)) return kLwQuadLeaf;
    auto* cell = static_cast<surface_cell*>(LwGetQuadData(q));
    if (!cell || LwTilingRefused()) return kLwQuadLeaf;  // the tiling is given up
    if (cell->kind == kLwCellTrimmed) return kLwQuadEmpty;
    return gDecide ? gDecide(q, parent) : kLwQuadLeaf;
}

// The new vertex lies halfway in u and v, with data from the interpolation callback if there is
// one. Null is passed on, and LwTrimNotify then leaves the affected children without a cell.
void* LwTrimMidpoint(void* a, void* b) {
    auto* p = static_cast<segment_2d*>(a);
    auto* q = static_cast<segment_2d*>(b);
    if (!p || !q) return nullptr;  // a side whose ends were refused before
    float uv[2];
    LwLerpSegment2DTo(0.5, p, q, uv);
    segment_2d* mid = LwMakeSegment2D(uv, gInterpolate ? gInterpolate(p, q, 0.5, 0) : nullptr, nullptr);
    if (!mid) LwNoteTilingRefused();
    return mid;
}

// Gives each new child its cell. Children of a crossed quad are clipped from the parent's pieces,
// not from all loops, so the work shrinks with depth; children of a kept or trimmed quad take over
// its kind without clipping.
void* LwTrimNotify(quad* q, quad** children, int code) {
    auto* parent = static_cast<surface_cell*>(LwGetQuadData(q));
    surface_cell* last = nullptr;
    for (int i = 0; i < q->count && i < 4; i++) {
        quad* child = children[i];
        if (!child) continue;
        void* c[4];
        LwQuadCorners(child, c);
        auto* a = static_cast<segment_2d*>(c[0]);
        auto* b = static_cast<segment_2d*>(c[2]);
        // Any cell the child already carries is released first, as its data is replaced below.
        LwFreeSurfaceCell(LwGetQuadData(child));
        LwSetQuadData(child, nullptr);
        if (!a || !b || !parent) {
            // A corner refused its memory (or the parent its cell): the child
            // has no cell, and a cell without one is never drawn.
            LwNoteTilingRefused();
            continue;
        }
        // Both u limits come first, then both v limits.
        LiBound2D rect = {a->u, b->u, a->v, b->v};
        int kind = kLwCellKept;
        segment_loop_2d* pieces = nullptr;
        if (parent->kind == kLwCellCrossed)
            kind = LwClassifyCell(&rect, parent->pieces, &pieces);
        else
            kind = parent->kind;
        last = LwMakeSurfaceCell(kind, pieces, 0);
        if (!last) {
            LwNoteTilingRefused();
            LwFreeSegmentLoops(&pieces, 0, nullptr);
        }
        LwSetQuadData(child, last);
    }
    if (gNotify) return gNotify(q, children, code);
    return last;
}

// gFreeData is set only while LwFreeTrimmedTree runs and decides what happens to the vertex's
// data.
void LwTrimFreeVertex(void* data) {
    auto* s = static_cast<segment_2d*>(data);
    LwFreeSegment2D(&s, gFreeData);
}

// The tree's vertices are segments, but the polygon callback expects the data attached to them, so
// each pointer is swapped for its data.
void LwTrimPolygonAdapter(int count, void** data) {
    void* mapped[4];
    for (int i = 0; i < count && i < 4; i++)
        mapped[i] = data[i] ? static_cast<segment_2d*>(data[i])->data : nullptr;
    if (gPolygon) gPolygon(count, mapped, 0);
}

// Only leaves that were not marked empty are output, and nothing more once memory was refused. A
// trimmed cell passes both tests below and draws nothing.
void LwTrimEmitQuad(quad* q) {
    if (!LwIsQuadLeaf(q) || LwQuadSplitCode(q) == kLwQuadEmpty || LwTilingRefused()) return;
    auto* cell = static_cast<surface_cell*>(LwGetQuadData(q));
    if (!cell) {
        // Its record was refused: whether it is kept is not known.
        LwNoteTilingRefused();
        return;
    }
    int kind = static_cast<int>(cell->kind);
    if (kind == kLwCellCrossed)
        LwEmitTrimmedCell(q, gMode, gInterpolate, gPolygon);
    else if (kind == kLwCellKept)
        LwQuadTreePolygons(q, LwTrimPolygonAdapter);
}

int LwSubdivideTrimmedTree(quad* root, LwQuadDecide decide, LwSegmentInterpolate interpolate,
                           LwQuadNotify notify) {
    // A tree without a record was not made by the constructors above and is left alone.
    auto* record = static_cast<LwTrimRecord*>(LwGetQuadTreeData(root));
    if (!record) return 0;
    gDecide = decide;
    gInterpolate = interpolate;
    gNotify = notify;
    // Set again from the record, because another tree may have been built since.
    gRegion = record->region;
    int done = LwSubdivideQuadTree(root, 1, LwTrimDecide, LwTrimMidpoint, LwTrimNotify);
    // Clipping inserted points: every `last` is found again.
    for (segment_loop_2d* l = record->loops; l; l = l->next)
        if (l->flags & LW_LOOP_CLOSED) l->last = LwLoopPredecessor(l);
    // Cleaned pieces have their own point chains, which clipping extended as well.
    if (record->cleaned)
        for (segment_loop_2d* l = record->pieces; l; l = l->next)
            if (l->flags & LW_LOOP_CLOSED) l->last = LwLoopPredecessor(l);
    return done;
}

// Returns 0 when memory was refused during output or earlier, as the flag is not cleared here.
// Some polygons may already have been passed on by then.
int LwEmitTrimmedTree(quad* root, int mode, LwSegmentInterpolate interpolate, int value,
                      LwTrimPolygon polygon) {
    (void)value;
    auto* record = static_cast<LwTrimRecord*>(LwGetQuadTreeData(root));
    if (!record) return 0;
    gMode = mode;
    gInterpolate = interpolate;
    gPolygon = polygon;
    gRegion = record->region;
    LwWalkQuadTree(root, LwTrimEmitQuad);
    // Has to follow the walk, because it gives the pieces' points to the given loops.
    if (record->cleaned) RelinkCleanedLoops(record);
    return LwTilingRefused() ? 0 : 1;
}

// Frees the record before the tree and clears the tree's pointer to it, then frees vertices and
// cells through the callbacks. The given loops stay with the caller.
void LwFreeTrimmedTree(quad* root, LwSegmentDataFree free_data) {
    if (!root) return;
    gFreeData = free_data;
    FreeRecord(static_cast<LwTrimRecord*>(LwGetQuadTreeData(root)));
    LwSetQuadTreeData(root, nullptr);
    LwFreeQuadTree(root, LwTrimFreeVertex, LwFreeSurfaceCell);
    gFreeData = nullptr;
}
