// The anti-aliased scanline renderer (render mode 4): pixels inside
// polygons are shaded once at their centre, runs of them as spans; pixels
// crossed by edges get a fragment per polygon with a 32-sample coverage
// mask and a depth range, resolved into one colour and alpha with
// transparency and interpenetration.
#include <algorithm>
#include <climits>
#include <cmath>

#include "kernel/hooks.h"
#include "kernel/render/abuffer.h"

namespace {

// Renders an image row by row from the active edge list, between LwBeginFullScan and
// LwEndFullScan. LwFullScanRow walks the columns from left to right: a column touched by edges
// becomes one edge pixel whose fragments are sorted by depth and resolved, and the gap up to the
// next edge goes to Run, which fills it from the polygons in gWhole or the background. A polygon
// enters gWhole after its last edge in the column has ended and leaves when another of its edges
// starts. The shading calls share gShadingSample, so fragment results are copied into the polygon
// before the next is shaded.
typedef void (*RunRoutine)(int a, int b);

uint8_t* gRow = nullptr;
int gPixelSize = 3;
RunRoutine gBackground = nullptr;
bool gBackgroundWantsDirection = false;
int gRowIndex = 0;  // the image row being rendered

LwEdge* gColumnTail = nullptr;
LwList gWhole = {nullptr, nullptr, 0};  // polygons covering the whole current pixel
// The current pixel's fragments, nearest first, chained through fragment_next; a run carries the
// list from one pixel to the next.
LwActivePoly* gFragments = nullptr;
int gFragmentCount = 0;
LwActivePoly gBackgroundFragment = {};

inline uint8_t* Out(int column) {
    return gRow + static_cast<int64_t>(column - gLwEnvironment.x0) * gPixelSize;
}

inline float XiOf(int column) {
    return (column - gLwEnvironment.x0) * gLwXiStep + gLwFirstXi;
}

inline int32_t Sat(int64_t z) {
    return LwSaturateDepth(z);
}

// ---- Background runs ----

void ConstantBackground(int a, int b) {
    LiShadingSample& s = gShadingSample;
    s.alpha = 0.0f;
    gLwBackgroundFiller(Out(a), b - a + 1);
    s.xp = b + 1;
    s.xi = XiOf(b + 1);
}

void PerPixelBackground(int a, int b) { LwShadeBackgroundRun(Out(a), a, b, gBackgroundWantsDirection); }

// ---- Fragment lists ----

inline bool Less(const LwActivePoly* a, const LwActivePoly* b) {
    const int32_t an = a->full_work[kLwNearest], bn = b->full_work[kLwNearest];
    return an < bn || (an == bn && a->full_work[kLwFarthest] < b->full_work[kLwFarthest]);
}

// Keeps the list ordered by nearest depth, ties by farthest: 100 .. 200 goes before 100 .. 300.
// The polygon's old fragment_next is overwritten, so a caller moving a list must read the next
// link first.
void Insert(LwActivePoly* p) {
    ++gFragmentCount;
    if (!gFragments || Less(p, gFragments)) {
        p->fragment_next = gFragments;
        gFragments = p;
        return;
    }
    LwActivePoly* at = gFragments;
    for (;;) {
        LwActivePoly* next = LwNextFragment(at);
        if (!next) break;
        const int32_t nn = next->full_work[kLwNearest], pn = p->full_work[kLwNearest];
        if (nn > pn || (nn == pn && next->full_work[kLwFarthest] >= p->full_work[kLwFarthest]))
            break;
        at = next;
    }
    p->fragment_next = at->fragment_next;
    at->fragment_next = p;
}

// Depth of a whole polygon's plane at the lower-left corner of pixel (x, r).
inline int64_t CornerDepth(const LwActivePoly* p, int x, int r) {
    // Exit points are in 1/256 pixel. The row's lower side is at 256 * (r + 1), hence the + 256,
    // and 64-bit products keep steep slopes from overflowing.
    const LwEdge* l = p->left;
    return int64_t(p->dzdy) * (256 * int64_t(r) - l->exit[2] + 256) / 256 +
           int64_t(p->dzdx) * (256 * int64_t(x) - l->exit[0]) / 256 + l->exit[3];
}

// The plane's extremes over a pixel lie at its corners, so the corner depth plus the two offsets
// from LwFullScanInitPoly bounds it.
void WholeRange(LwActivePoly* p, int x) {
    const int64_t z = CornerDepth(p, x, gRowIndex);
    p->full_work[kLwNearest] = Sat(z + p->full_work[kLwLowOffset]);
    p->full_work[kLwFarthest] = Sat(z + p->full_work[kLwHighOffset]);
}

// ---- Shading ----

inline void Keep(LwActivePoly* p) {
    const LiShadingSample& s = gShadingSample;
    for (int c = 0; c < 3; ++c) {
        p->colour[c] = s.Co[c];
        p->filter[c] = s.To[c];
    }
    p->alpha = s.alpha;
}

void ShadeWhole(LwActivePoly* p, float t) {
    LwShadeSpanSample(p->left->attributes, p->right->attributes, t, p->w_span);
}

// Resolves gFragments, which must not be empty, writes one pixel and moves the sample one column
// on.
uint8_t* Resolve(uint8_t* out, bool edge_pixel) {
    LiShadingSample& s = gShadingSample;
    LwActivePoly* last = gFragments;
    while (LwNextFragment(last)) last = LwNextFragment(last);
    if (gLwBackgroundRoutine) {
        gLwBackgroundRoutine(gLwBackgroundBlock);
        for (int c = 0; c < 3; ++c) gBackgroundFragment.colour[c] = s.Cb[c];
        gBackgroundFragment.fragment_next = nullptr;
        last->fragment_next = &gBackgroundFragment;
    }
    float colour[3], cover = 0.0f, alpha = 0.0f;
    const float c0 = edge_pixel ? LwCoverage(gFragments->coverage) : 1.0f;
    LwResolveFragments(gFragments, kLwAllSamples, colour, &cover, c0, &alpha);
    if (edge_pixel)
        for (float& c : colour) c *= cover;
    // The shared background fragment must not stay in the list, because Run sorts the same list
    // again for the next pixel.
    last->fragment_next = nullptr;
    s.alpha = alpha;
    out = gLwPixelWriter(out, colour);
    s.xp += 1;
    s.xi += gLwXiStep;
    return out;
}

}  // namespace

// Shades each fragment once, then resolves. A whole polygon is sampled at the pixel centre and its
// span_t kept for LwShadeNextFragments; a polygon with an edge here is sampled where that edge's
// piece starts, since the centre may lie outside it.
uint8_t* LwShadeFragments(int x, int edge_pixel, uint8_t* out) {
    LiShadingSample& s = gShadingSample;
    s.xp = x;
    s.xi = XiOf(x);
    for (LwActivePoly* p = gFragments; p; p = LwNextFragment(p)) {
        LwBeginPolygonShading(p, 0);
        if (p->in_list) {
            s.pixel_x = x + 0.5f;
            s.pixel_y = gRowIndex + 0.5f;
            p->span_t = (s.pixel_x - p->left->x_at_centre) * p->span_step;
            ShadeWhole(p, p->span_t);
        } else {
            LwEdge* e = p->left;
            // t is the fraction of the way down the edge, with the remainder of the column step
            // added back; adx is 0 for a vertical edge. A horizontal edge has no height, so its
            // fraction is taken along x.
            if (e->dy != 0)
                e->t = ((e->adx ? float(e->current.y_rem) / e->adx : 0.0f) + e->current.y -
                        e->top[1]) * e->inv_dy;
            else
                e->t = (e->current.x - e->top[0]) * e->inv_dy;
            s.pixel_x = e->current.x / 256.0f;
            s.pixel_y = e->current.y / 256.0f;
            LwShadeSpanSample(e->top_vertex, e->bottom_vertex, e->t, e->w_diff);
        }
        Keep(p);
    }
    return Resolve(out, edge_pixel != 0);
}

// Continues a run of whole polygons one column to the right of the last call. Relies on Resolve
// having advanced s.xp and on the span_t values left by LwShadeFragments.
uint8_t* LwShadeNextFragments(uint8_t* out) {
    LiShadingSample& s = gShadingSample;
    for (LwActivePoly* p = gFragments; p; p = LwNextFragment(p)) {
        LwBeginPolygonShading(p, 0);
        s.pixel_x = s.xp + 0.5f;
        s.pixel_y = gRowIndex + 0.5f;
        p->span_t += p->span_step;
        ShadeWhole(p, p->span_t);
        Keep(p);
    }
    return Resolve(out, false);
}

// Short path for one polygon over columns x0 .. x1: shading is begun once and t steps by span_step
// per pixel, without a fragment list.
uint8_t* LwShadeSpanSingle(LwActivePoly* p, int x0, int x1, uint8_t* out) {
    LiShadingSample& s = gShadingSample;
    LwBeginPolygonShading(p, 0);
    s.xp = x0;
    s.xi = XiOf(x0);
    s.pixel_x = x0 + 0.5f;
    s.pixel_y = gRowIndex + 0.5f;
    float t = (s.pixel_x - p->left->x_at_centre) * p->span_step;
    for (int x = x0; x <= x1; ++x) {
        ShadeWhole(p, t);
        if (p->opaque) {
            s.alpha = 1.0f;
        } else {
            // Blends a see-through sample over the background: with Co 0.2, To 0.5, alpha 1 and cb
            // 0.4 the result is 0.2 + 0.5 * 0.4 = 0.4, and a flat background leaves alpha 0.5.
            const float* cb = gLwFlatBackgroundFloats;
            if (gLwBackgroundRoutine) {
                gLwBackgroundRoutine(gLwBackgroundBlock);
                cb = s.Cb;
            }
            for (int c = 0; c < 3; ++c) {
                float behind = s.To[c] * cb[c];
                if (s.alpha < 1.0f) behind += (1.0f - s.alpha) * cb[c];
                s.Co[c] += behind;
            }
            if (!gLwBackgroundRoutine) s.alpha *= 1.0f - s.To[0];
        }
        out = gLwPixelWriter(out, s.Co);
        t += p->span_step;
        s.pixel_x += 1.0f;
        s.xp += 1;
        s.xi += gLwXiStep;
    }
    p->span_t = t;
    return out;
}

void LwFullScanInitPoly(LwActivePoly* p) {
    // Slopes of a polygon seen almost edge-on come saturated: their sums saturate too.
    const int64_t a = -static_cast<int64_t>(p->dzdy), b = p->dzdx;
    // Depth offsets from the pixel's lower-left corner to its nearest and farthest corners. Going
    // up a row adds -dzdy and going right adds dzdx: with dzdy 40 and dzdx 10 the offsets are -40
    // and 10. low is at most 0 and high at least 0, so one limit each is enough.
    const int64_t low = (a < 0 ? a : 0) + (b < 0 ? b : 0), high = (a > 0 ? a : 0) + (b > 0 ? b : 0);
    p->full_work[kLwLowOffset] = static_cast<int32_t>(std::max<int64_t>(low, INT32_MIN));
    p->full_work[kLwHighOffset] = static_cast<int32_t>(std::min<int64_t>(high, INT32_MAX));
    p->full_work[kLwEdgesInColumn] = 0;
    p->full_work[kLwCountdown] = 0;
    p->fragment_next = nullptr;
    p->coverage = 0;
}

// Returns 0 on failure, with the steps already taken undone in reverse order.
int LwBeginFullScan() {
    const LwEnvironment& e = gLwEnvironment;
    gPixelSize = LwPixelSize(e.pixel_type);
    gRow = static_cast<uint8_t*>(LwAllocateRenderMemory(int64_t(e.region_width) * gPixelSize));
    if (!gRow) return 0;
    if (!LwBeginScanConversion()) {
        LwFreeRenderMemory(gRow);
        gRow = nullptr;
        return 0;
    }
    if (!LwBeginCrossings()) {
        LwEndScanConversion();
        LwFreeRenderMemory(gRow);
        gRow = nullptr;
        return 0;
    }
    gBackground = ConstantBackground;
    gBackgroundWantsDirection = false;
    if (gLwBackgroundRoutine) {
        gBackground = PerPixelBackground;
        gBackgroundWantsDirection = LwBackgroundWantsDirection();
    }
    LwListInit(&gLwActiveEdges);
    LwListInit(&gWhole);
    gLwColumnEdges = gColumnTail = nullptr;
    gFragments = nullptr;
    gFragmentCount = 0;
    LwActivePoly& b = gBackgroundFragment;
    b = LwActivePoly{};
    for (int c = 0; c < 3; ++c) b.colour[c] = gLwFlatBackgroundFloats[c];
    b.coverage = kLwAllSamples;
    b.opaque = 1;
    b.full_work[kLwNearest] = b.full_work[kLwFarthest] = 2147483647;
    b.alpha = 0.0f;
    gLwEnvironment.row_buffer = gRow;
    return 1;
}

void LwEndFullScan() {
    LwListInit(&gWhole);
    gLwColumnEdges = gColumnTail = nullptr;
    gFragments = nullptr;
    LwEndScanConversion();
    LwEndCrossings();
    LwFreeRenderMemory(gRow);
    gRow = nullptr;
    gLwEnvironment.row_buffer = nullptr;
}

namespace {

// The row piece's end other than its start: the exit when the edge runs
// right going down, else the entry.
inline const int32_t* OtherEnd(const LwEdge* e) {
    return e->slope < 0.0f ? e->entry : e->exit;
}

inline void EndAtOtherEnd(LwEdge* e) {
    const int32_t* o = OtherEnd(e);
    e->piece_end = LwEdgePoint{o[0], o[1], o[2], 0, o[3]};
    e->degenerate = e->piece_end.x == e->current.x && e->piece_end.y == e->current.y;
}

// Whether the edge's row piece spans the row centre c.
inline bool Spans(const LwEdge* e, int32_t c) {
    // Half-open: an edge that ends exactly on the row centre does not count and one that starts
    // there does, so a chain of edges passing down through it is counted once.
    return e->entry[2] <= c && c < e->exit[2];
}

// Also leaves the fraction of the way down the edge in e->t.
inline float CentreX(LwEdge* e, int32_t c) {
    e->t = (c - e->top[1]) * e->inv_dy;
    return (e->t * float(e->bottom[0] - e->top[0]) + e->top[0]) / 256.0f;
}

// Makes a polygon whose last edge in the column has just ended a whole-pixel
// polygon, with its span at the row centre; false when the row centre
// crosses none of its edges.
bool PrepareSpan(LwActivePoly* p, LwEdge* from) {
    const int32_t c = 256 * gRowIndex + 128;
    LwEdge* left = nullptr;
    // Searches back from the edge that ended, then forward, for the first of the polygon's edges
    // that crosses the row centre.
    for (LwEdge* e = from; e && !left; e = e->prev)
        if (e->poly == p && Spans(e, c)) left = e;
    for (LwEdge* e = from->next; e && !left; e = e->next)
        if (e->poly == p && Spans(e, c)) left = e;
    if (!left) return false;
    const float lx = CentreX(left, c);
    LwEdge* right = nullptr;
    float rx = 0.0f;
    for (LwEdge* e = left->next; e && !right; e = e->next)
        if (e->poly == p && Spans(e, c)) {
            rx = CentreX(e, c);
            if (rx >= lx) right = e;
        }
    if (!right) return false;
    p->left = left;
    p->right = right;
    LwSelectPolygonAttributes(p);
    left->x_at_centre = lx;
    right->x_at_centre = rx;
    CentreX(left, c);
    LwInterpolateEdge(left);
    CentreX(right, c);
    LwInterpolateEdge(right);
    // t runs from 0 at the left edge to 1 at the right: edges at 10 and 20 give a step of 0.1, and
    // pixel 12 with its centre at 12.5 has t = 0.25. A span without width gets step 0 instead of a
    // division by zero.
    p->span_step = rx - lx > 0.0f ? 1.0f / (rx - lx) : 0.0f;
    p->w_span = right->attributes->clip[3] - left->attributes->clip[3];
    return true;
}

// Moves an edge's piece into column x (it was in column x - 1).
void AdvanceIntoColumn(LwEdge* e, int x) {
    // The old end is the new start, which is why this must run for the columns in turn with none
    // skipped.
    e->current = e->piece_end;
    if (x >= e->last_column) {
        EndAtOtherEnd(e);
        return;
    }
    LwEdgePoint& p = e->piece_end;
    p.x += 256;
    p.y += e->ystep;
    // The remainder is carried so that steps do not drift: with ystep 85, ystep_rem 1 and adx 3,
    // three columns add 85, 85 and 86, or 256 in all.
    p.y_rem += e->ystep_rem;
    if (e->adx > 0) {
        p.y += p.y_rem / e->adx;
        p.y_rem %= e->adx;
    }
    p.z = Sat(int64_t(p.z) + e->zstep_x);
    e->degenerate = 0;
}

// Starts an edge's piece in column x.
void EnterColumn(LwEdge* e, int x) {
    if (x >= e->last_column || e->adx == 0) {
        EndAtOtherEnd(e);
        return;
    }
    // Right side of the column: x = 2660 is in column 10, whose side is at 2816. The crossing is
    // worked out from the edge's top and not from the previous row, so error does not build up;
    // with dy 100, adx 300 and run 256, y lies 85 below the top with remainder 100.
    const int64_t side = 256 * (int64_t(e->current.x >> 8) + 1);
    const int64_t run = side - e->top[0];
    const int64_t along = (run < 0 ? -run : run) * e->dy;
    LwEdgePoint& p = e->piece_end;
    p.x = static_cast<int32_t>(side);
    p.y = static_cast<int32_t>(e->top[1] + along / e->adx);
    p.y_rem = static_cast<int32_t>(along % e->adx);
    p.x_rem = 0;
    p.z = Sat(e->top[2] + int64_t(e->zstep_x) * run / 256);
    e->degenerate = 0;
}

// A polygon with an edge in the column is masked through that edge; left in gWhole it would enter
// the pixel's fragments a second time.
void RemoveWhole(LwActivePoly* p) {
    if (!p->in_list) return;
    LwListRemove(&gWhole, p);
    p->in_list = 0;
}

// A run of columns a .. b with no edge: the whole-pixel polygons decide.
uint8_t* Run(int a, int b, uint8_t* out) {
    if (a > b) return out;
    if (gWhole.count == 0) {
        gBackground(a, b);
        return Out(b + 1);
    }
    auto* first = static_cast<LwActivePoly*>(static_cast<void*>(gWhole.first));
    if (gWhole.count == 1) return LwShadeSpanSingle(first, a, b, out);
    gFragments = nullptr;
    gFragmentCount = 0;
    for (LwActivePoly* p = first; p; p = p->next) {
        WholeRange(p, a);
        p->coverage = kLwAllSamples;
        Insert(p);
    }
    // Drop fragments hidden over the whole run.
    const int64_t steps = b - a;
    // Depth is linear along the row, so a fragment hidden at both ends of the run is hidden
    // throughout. This holds the farthest end depth of the opaque fragments kept so far, -1 while
    // there is none.
    int32_t far_opaque_end = -1;
    LwActivePoly* prev = gFragments;
    if (prev->opaque) far_opaque_end = Sat(prev->full_work[kLwFarthest] + steps * prev->dzdx);
    for (LwActivePoly* p = LwNextFragment(prev); p;) {
        LwActivePoly* next = LwNextFragment(p);
        const int32_t near_end = Sat(p->full_work[kLwNearest] + steps * p->dzdx);
        // Hidden at the start is not enough: an opaque far depth of 1000 rising 10 a pixel is 1050
        // after 5 steps, while a near depth of 1200 falling 50 a pixel is 950 there and must stay.
        if (prev->opaque && p->full_work[kLwNearest] >= prev->full_work[kLwFarthest] &&
            far_opaque_end >= 0 && near_end >= far_opaque_end) {
            prev->fragment_next = next;
            --gFragmentCount;
        } else {
            if (p->opaque) {
                const int32_t far_end = Sat(p->full_work[kLwFarthest] + steps * p->dzdx);
                if (far_end > far_opaque_end) far_opaque_end = far_end;
            }
            prev = p;
        }
        p = next;
    }
    if (gFragmentCount == 1) {
        LwActivePoly* only = gFragments;
        only->fragment_next = nullptr;
        gFragments = nullptr;
        return LwShadeSpanSingle(only, a, b, out);
    }
    out = LwShadeFragments(a, 0, out);
    // Planes may cross inside the run, so the fragments are moved along by dzdx and sorted again
    // at each pixel.
    for (int x = a + 1; x <= b; ++x) {
        LwActivePoly* list = gFragments;
        gFragments = nullptr;
        gFragmentCount = 0;
        while (list) {
            LwActivePoly* next = LwNextFragment(list);
            list->full_work[kLwNearest] = Sat(int64_t(list->full_work[kLwNearest]) + list->dzdx);
            list->full_work[kLwFarthest] = Sat(int64_t(list->full_work[kLwFarthest]) + list->dzdx);
            Insert(list);
            list = next;
        }
        out = LwShadeNextFragments(out);
    }
    for (LwActivePoly* p = gFragments; p;) {
        LwActivePoly* next = LwNextFragment(p);
        p->fragment_next = nullptr;
        p = next;
    }
    gFragments = nullptr;
    return out;
}

}  // namespace

// Renders row r into the row buffer and then prepares the edges for row r + 1. The active edges
// must be in order of first_column, because step (b) stops at the first one beyond x.
void LwFullScanRow(int r) {
    const LwEnvironment& env = gLwEnvironment;
    const int x0 = env.x0, x1 = env.x1;
    LiShadingSample& s = gShadingSample;
    gRowIndex = r;
    s.xp = x0;
    s.xi = gLwFirstXi;
    int x = x0;
    uint8_t* out = Out(x0);
    if (gLwActiveEdges.count > 0) {
        gLwColumnEdges = gColumnTail = nullptr;
        LwListInit(&gWhole);
        auto* q = static_cast<LwEdge*>(static_cast<void*>(gLwActiveEdges.first));
        while ((q || gLwColumnEdges) && x <= x1) {
            // (a) The pieces already in the column list move into column x.
            for (LwEdge* e = gLwColumnEdges; e; e = e->column_next) AdvanceIntoColumn(e, x);
            // (b) Edges starting in column x join it.
            while (q && q->first_column <= x) {
                q->column_next = nullptr;
                if (gColumnTail)
                    gColumnTail->column_next = q;
                else
                    gLwColumnEdges = q;
                gColumnTail = q;
                RemoveWhole(q->poly);
                ++q->poly->full_work[kLwEdgesInColumn];
                EnterColumn(q, x);
                q = q->next;
            }
            if (gLwColumnEdges) {
                // (c) An edge pixel.
                gFragments = nullptr;
                gFragmentCount = 0;
                for (LwEdge* e = gLwColumnEdges; e; e = e->column_next)
                    if (LwPolygonPixelMask(x, r, e) && e->poly->coverage != 0) {
                        // A polygon that covers no sample adds nothing.
                        e->poly->left = e;
                        Insert(e->poly);
                    }
                for (auto* p = static_cast<LwActivePoly*>(static_cast<void*>(gWhole.first)); p;
                     p = p->next) {
                    WholeRange(p, x);
                    p->coverage = kLwAllSamples;
                    Insert(p);
                }
                // Everything behind an opaque polygon covering the pixel goes.
                for (LwActivePoly* p = gFragments; p; p = LwNextFragment(p)) {
                    LwActivePoly* next = LwNextFragment(p);
                    // The list is sorted by nearest depth, so if the next fragment is behind p's
                    // farthest depth, those after it are too. in_list marks a polygon that fills
                    // the pixel; an edge polygon may leave samples open.
                    if (next && p->opaque && p->in_list &&
                        p->full_work[kLwFarthest] <= next->full_work[kLwNearest]) {
                        while (next) {
                            LwActivePoly* after = LwNextFragment(next);
                            next->fragment_next = nullptr;
                            next = after;
                        }
                        p->fragment_next = nullptr;
                        break;
                    }
                }
                if (gFragments) {
                    out = LwShadeFragments(x, 1, out);
                    for (LwActivePoly* p = gFragments; p;) {
                        LwActivePoly* next = LwNextFragment(p);
                        p->fragment_next = nullptr;
                        p = next;
                    }
                    gFragments = nullptr;
                } else {
                    gBackground(x, x);
                    out = Out(x + 1);
                }
                // (d) The column's pieces that end here leave it.
                LwEdge* prev = nullptr;
                for (LwEdge* e = gLwColumnEdges; e;) {
                    LwEdge* next = e->column_next;
                    LwActivePoly* p = e->poly;
                    // outside flips when an edge leaves the row through its lower side in this
                    // column. In row 10 an exit at y = 2816 belongs to row 11 and counts; an edge
                    // that ends inside the row at y = 2700 does not.
                    if ((e->exit[0] >> 8) == x && (e->exit[2] >> 8) > r) p->outside ^= 1;
                    if (x >= e->last_column) {
                        if (prev)
                            prev->column_next = next;
                        else
                            gLwColumnEdges = next;
                        if (gColumnTail == e) gColumnTail = prev;
                        e->column_next = nullptr;
                        // With its last edge gone from the column, a polygon that is inside at the
                        // row's lower side fills the columns that follow, until another of its
                        // edges starts.
                        if (--p->full_work[kLwEdgesInColumn] <= 0) {
                            p->full_work[kLwEdgesInColumn] = 0;
                            if (p->outside == 0 && !p->in_list && PrepareSpan(p, e)) {
                                LwListPushBack(&gWhole, p);
                                p->in_list = 1;
                            }
                        }
                    } else {
                        prev = e;
                    }
                    e = next;
                }
                x += 1;
            }
            if (!gLwColumnEdges) {
                // (e) A run up to the next edge.
                int next_column = q ? q->first_column : x1 + 1;
                if (next_column > x1 + 1) next_column = x1 + 1;
                out = Run(x, next_column - 1, out);
                if (next_column > x) x = next_column;
            }
        }
        // Whole-pixel polygons of a row cut short leave with it.
        while (auto* p = static_cast<LwActivePoly*>(LwListPopFront(&gWhole))) p->in_list = 0;
        // Edges reaching past x1 are still in the column list; their links and counts must not
        // carry over to the next row.
        for (LwEdge* e = gLwColumnEdges; e;) {
            LwEdge* next = e->column_next;
            e->column_next = nullptr;
            e->poly->full_work[kLwEdgesInColumn] = 0;
            e->poly->full_work[kLwCountdown] = 0;
            e = next;
        }
        gLwColumnEdges = gColumnTail = nullptr;
    }
    // Still at x0 when the row has no active edges; otherwise the loop has passed x1 already.
    if (x <= x1) gBackground(x, x1);
    // Every edge to the next row.
    const int32_t next_top = 256 * (r + 1);
    auto* e = static_cast<LwEdge*>(static_cast<void*>(gLwActiveEdges.first));
    while (e) {
        LwEdge* following = e->next;
        LwActivePoly* p = e->poly;
        // Every polygon starts the next row outside.
        p->outside = 1;
        // An edge ending exactly on the row line has nothing in the next row. The polygon's record
        // goes back with its last edge.
        if (e->bottom[1] <= next_top) {
            LwListRemove(&gLwActiveEdges, e);
            LwReleaseEdge(e);
            if (--p->edge_count <= 0) LwFreeListPut(gLwActivePolyRecords, p);
        } else {
            for (int k = 0; k < 4; ++k) e->entry[k] = e->exit[k];
            // The last piece ends at the true bottom point instead of a full step, which would
            // overshoot it.
            if ((e->bottom[1] >> 8) == r + 1) {
                e->exit[0] = e->bottom[0];
                e->exit[1] = 0;
                e->exit[2] = e->bottom[1];
                e->exit[3] = e->bottom[2];
            } else {
                e->exit[0] += e->xstep;
                e->exit[1] += e->xstep_rem;
                if (e->dy > 0 && e->exit[1] >= e->dy) {
                    e->exit[0] += 1;
                    e->exit[1] -= e->dy;
                }
                e->exit[2] += 256;
                e->exit[3] = Sat(int64_t(e->exit[3]) + e->zstep);
            }
            // Pieces run left to right, so an edge leaning left going down is walked from its exit
            // up to its entry. This keeps first_column at or below last_column.
            const int32_t* from = e->slope < 0.0f ? e->exit : e->entry;
            const int32_t* to = e->slope < 0.0f ? e->entry : e->exit;
            e->current = LwEdgePoint{from[0], from[1], from[2], 0, from[3]};
            e->piece_end = LwEdgePoint{to[0], to[1], to[2], 0, to[3]};
            e->first_column = from[0] >> 8;
            e->last_column = to[0] >> 8;
        }
        e = following;
    }
}
