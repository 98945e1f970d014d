// Clipping of 2-D loops to a cell rectangle. Crossing points are inserted
// into the source chain (so a point made for one cell is the same point for
// its neighbour) and the pieces inside share the source's points. Runs along
// the border are kept only when they keep the rectangle on their left, so
// two neighbouring cells never both claim one.
#include <cmath>

#include "kernel/geometry/seg2d.h"

namespace {

bool Equal(double a, double b, double tolerance) {
    return LwSegmentCoordEqual(a, b, tolerance);
}

// Slab test of one coordinate; false rejects the segment.
bool Slab(double a, double b, double lo, double hi, double other_a, double other_b, int lo_bit_dir,
          double* t0, double* t1, bool touch) {
    // Intersects the part kept so far, `t0` to `t1`, with the part between `lo` and `hi`, so the
    // caller has to start with 0 and 1 and pass the same pair for both coordinates. With a = -1, b
    // = 3, lo = 0 and hi = 2, d is 4 and the bounds become 0.25 and 0.75.
    double d = b - a;
    if (std::fabs(d) > LwClassifyParamTol) {
        double t_lo = (lo - a) / d, t_hi = (hi - a) / d;
        // A falling coordinate reaches the high side first, so the two parameters trade places to
        // keep t_lo the entry and t_hi the exit.
        if (d < 0) {
            double t = t_lo;
            t_lo = t_hi;
            t_hi = t;
        }
        if (t_lo > *t0) *t0 = t_lo;
        if (t_hi < *t1) *t1 = t_hi;
        bool degenerate =
            Equal(*t0, *t1, LwClassifyParamTol) ||
            (std::fabs(*t0) < LwClassifyParamTol && std::fabs(*t1) < LwClassifyParamTol);
        // Without `touch` an overlap of no length is refused, so a segment that just grazes a
        // corner does not count as meeting the rectangle. With `touch` the next line refuses a
        // clear gap and lets a single shared point through.
        if (!touch && (*t1 <= *t0 || degenerate)) return false;
        if (touch && !degenerate && *t1 < *t0) return false;
        return true;
    }
    // The segment runs along the other coordinate: it stays when strictly
    // between the sides, or on a side while running counter-clockwise.
    bool on_lo = Equal(a, lo, LwClassifyCoordTol);
    bool on_hi = Equal(a, hi, LwClassifyCoordTol);
    double run = other_b - other_a;
    if (!on_lo && !on_hi) return a > lo && a < hi;
    // With no movement in the other coordinate there is no direction to compare, so a point-like
    // segment lying on a side is refused.
    if (run == 0) return false;
    // lo_bit_dir: the direction a run along the low side must take
    // (u sides: low side runs -v; v sides: low side runs +u).
    if (on_lo && (run > 0 ? 1 : -1) == lo_bit_dir) return true;
    // The high side runs opposite to the low one. For the u sides lo_bit_dir is -1, so a run on
    // umin must go towards -v and a run on umax towards +v, which keeps the rectangle on the left
    // in both cases.
    if (on_hi && (run > 0 ? 1 : -1) == -lo_bit_dir) return true;
    return false;
}

// Lowest set bit of a side mask.
int LowestBit(int mask) {
    return mask & -mask;
}

// Does neighbour n run along a side shared with border point p in the
// counter-clockwise sense (or, without a shared side, lie inside p's sides)?
// `n_first`: the move is n -> p (n is the previous point), else p -> n.
bool NeighbourInside(const segment_2d* n, const segment_2d* p, int on_p, const LiBound2D* rect,
                     bool n_first) {
    int on_n, out_n;
    LwClassifyPointInRect(n->u, n->v, rect, &on_n, &out_n);
    int common = on_n & on_p;
    // The two points share no side, so the move between them leaves the border unless n lies
    // beyond a side that p is on. A neighbour that is inside, or on a different side, passes.
    if (!common) return (out_n & on_p) == 0;
    // When both points lie on the same two sides, the lower bit alone picks the side whose
    // direction is tested.
    int bit = LowestBit(common);
    double du = n_first ? static_cast<double>(p->u) - n->u : static_cast<double>(n->u) - p->u;
    double dv = n_first ? static_cast<double>(p->v) - n->v : static_cast<double>(n->v) - p->v;
    bool along;
    switch (bit) {
        case 1: along = dv < 0; break;   // umin side runs -v
        case 2: along = dv > 0; break;   // umax side runs +v
        case 4: along = du > 0; break;   // vmin side runs +u
        default: along = du < 0; break;  // vmax side runs -u
    }
    int extra = on_p & ~bit;
    // At a corner the run must also stay within p's second side. Take p on umin and vmin (mask 5)
    // and a next point straight below it: the run along umin goes towards -v as required, but the
    // point lies beyond vmin, so the answer is false.
    if (along && extra) along = (out_n & extra) == 0;
    return along;
}

segment_loop_2d* Piece(int32_t flags, segment_2d* first, segment_2d* last,
                       segment_loop_2d** pieces) {
    // The new piece is pushed in front of the list, which lets LwClipLoopToRect detect new pieces
    // by comparing the list head. When the record cannot be made, the list stays as it was.
    segment_loop_2d* piece = LwMakeSegmentLoop2D(flags | LW_LOOP_SHARED, first, *pieces);
    if (!piece) {
        LwNoteTilingRefused();  // the piece is missing: the cell would be misjudged
        return nullptr;
    }
    piece->last = last;
    *pieces = piece;
    return piece;
}

// Inserts the point at t of a -> b after a.
segment_2d* InsertAt(segment_2d* a, segment_2d* b, double t, const segment_loop_2d* loop,
                     const void* mode, LwSegmentInterpolate interpolate) {
    float uv[2];
    LwLerpSegment2DTo(t, a, b, uv);
    // The interpolator gets 0 for a boundary loop or when no `mode` is given, and 1 otherwise.
    int flag = (loop && (loop->flags & LW_LOOP_BOUNDARY)) || !mode ? 0 : 1;
    segment_2d* s = LwMakeSegment2D(uv, interpolate ? interpolate(a, b, t, flag) : nullptr, b);
    if (!s) {
        LwNoteTilingRefused();
        return nullptr;
    }
    // `a` is relinked after the new point exists, so a failed allocation leaves the source chain
    // whole. loop->last is not touched here; callers that split the closing edge must move it
    // themselves.
    a->next = s;
    return s;
}

}  // namespace

// Describes a point by two side masks: 1 for umin, 2 for umax, 4 for vmin, 8 for vmax. A side the
// point is on within tolerance is not also counted as one it is beyond. The result is 1 just for
// points on the border itself: a point level with umin but above vmax has on = 1 and out = 8 and
// gives 0. An inside point also gives 0, with both masks empty.
int LwClassifyPointInRect(double u, double v, const LiBound2D* rect, int* on, int* out) {
    double tol = LwClassifyCoordTol;
    int o = 0, x = 0;
    if (Equal(u, rect->umin, tol)) o |= 1;
    if (Equal(u, rect->umax, tol)) o |= 2;
    if (Equal(v, rect->vmin, tol)) o |= 4;
    if (Equal(v, rect->vmax, tol)) o |= 8;
    if (u < rect->umin && !(o & 1)) x |= 1;
    if (u > rect->umax && !(o & 2)) x |= 2;
    if (v < rect->vmin && !(o & 4)) x |= 4;
    if (v > rect->vmax && !(o & 8)) x |= 8;
    if (on) *on = o;
    if (out) *out = x;
    return (o && !x) ? 1 : 0;
}

// Finds the part of a segment inside the rectangle as parameters t0 to t1. On entry `*touch` asks
// whether a single shared point is acceptable; on success it then tells whether the meeting was
// one. When the result is 0, none of the outputs is written. For the rectangle 0..2 by 0..2, the
// segment (-1,1) to (3,1) gives 0.25 and 0.75.
int LwClipSegmentToRect(double ua, double va, double ub, double vb, const LiBound2D* rect,
                        double* t0, double* t1, int* touch) {
    double tol = LwClassifyCoordTol;
    auto below = [tol](double a, double b, double limit) {
        double m = a > b ? a : b;
        return m < limit && !Equal(m, limit, tol);
    };
    auto above = [tol](double a, double b, double limit) {
        double m = a < b ? a : b;
        return m > limit && !Equal(m, limit, tol);
    };
    // Quick refusal when both ends lie beyond the same side by more than the tolerance. A diagonal
    // passing outside a corner gets past this test and is refused by the second Slab call, where
    // the two parameter ranges do not overlap.
    if (below(ua, ub, rect->umin) || above(ua, ub, rect->umax) || below(va, vb, rect->vmin) ||
        above(va, vb, rect->vmax))
        return 0;
    bool accept_touch = touch && *touch;
    double lo = 0, hi = 1;
    // u sides: the umin side runs towards -v; v sides: the vmin side runs +u.
    if (!Slab(ua, ub, rect->umin, rect->umax, va, vb, -1, &lo, &hi, accept_touch)) return 0;
    if (!Slab(va, vb, rect->vmin, rect->vmax, ua, ub, 1, &lo, &hi, accept_touch)) return 0;
    if (accept_touch) {
        bool degenerate =
            Equal(lo, hi, LwClassifyParamTol) ||
            (std::fabs(lo) < LwClassifyParamTol && std::fabs(hi) < LwClassifyParamTol);
        *touch = degenerate ? 1 : 0;
    }
    *t0 = lo;
    *t1 = hi;
    return 1;
}

// Sign of the cross product of the segment with the vector from its start to the centre. For the
// rectangle 0..2 by 0..2 and the segment (0,0) to (2,0) it is 2 * 1 - 0 * 1 = 2, so the centre is
// on the left. A centre exactly on the line gives 0.
int LwRectCentreLeftOf(const LiBound2D* rect, double ua, double va, double ub, double vb) {
    double cu = (static_cast<double>(rect->umin) + rect->umax) / 2;
    double cv = (static_cast<double>(rect->vmin) + rect->vmax) / 2;
    return (ub - ua) * (cv - va) - (vb - va) * (cu - ua) > 0 ? 1 : 0;
}

// Decides whether vertex p belongs to an inside run. `where` becomes 0 inside, 1 on the border, 2
// outside; `crossing` says that the edge arriving at p may still hold a piece although p is not
// inside; `touch` says that p alone may count as a point piece. A null prev or next stands for the
// end of an open chain, and the three outputs may be null.
int LwClassifyRectVertex(const segment_2d* prev, const segment_2d* p, const segment_2d* next,
                         const LiBound2D* rect, int* crossing, int* touch, int* where) {
    int on, out;
    LwClassifyPointInRect(p->u, p->v, rect, &on, &out);
    int c = 0, t = 0, w, result;
    if (!on && !out) {
        w = 0;
        result = 1;
    } else if (out) {
        w = 2;
        result = 0;
        if (!prev) {
            c = 1;
        } else {
            int on_p, out_p;
            int border = LwClassifyPointInRect(prev->u, prev->v, rect, &on_p, &out_p);
            // The edge can meet the rectangle only if its ends are not both beyond one side. From
            // out = 1 to out = 2 the masks share nothing and crossing is set; from 1 to 5 they
            // share umin and it is not. For a previous point on the border, the sides it lies on
            // take the place of the sides it is beyond.
            c = (out & (border ? on_p : out_p)) == 0 ? 1 : 0;
        }
    } else {
        w = 1;
        result = 0;
        if (!prev && !next) {
            t = 1;
            result = 1;
        } else if (!prev) {
            // An open chain starting on the border does not count as inside even when it heads
            // inwards. The run then begins when the next vertex is found inside, and
            // LwClipLoopToRect uses this vertex itself as the start.
            if (!NeighbourInside(next, p, on, rect, false))
                t = LwRectCentreLeftOf(rect, p->u, p->v, next->u, next->v);
        } else if (!next) {
            if (NeighbourInside(prev, p, on, rect, true))
                c = 1;
            else
                t = LwRectCentreLeftOf(rect, prev->u, prev->v, p->u, p->v);
        } else {
            bool arriving = NeighbourInside(prev, p, on, rect, true);
            bool continuing = NeighbourInside(next, p, on, rect, false);
            // Inside on both edges keeps the run going. Arriving but not continuing ends it here,
            // so the incoming edge is flagged as a crossing. Continuing without arriving sets
            // nothing, because the run starts with the following edge.
            if (arriving) {
                result = continuing ? 1 : 0;
                c = continuing ? 0 : 1;
            } else if (!continuing) {
                int a = LwRectCentreLeftOf(rect, prev->u, prev->v, p->u, p->v);
                int b = LwRectCentreLeftOf(rect, p->u, p->v, next->u, next->v);
                // Neither edge runs inside, so the chain merely touches the border at p. The turn
                // at p decides whether the centre must be left of one of the two edges or of both
                // for the touch to count.
                t = LwSegmentLeftOf(prev, p, next) ? (a || b) : (a && b);
            }
        }
    }
    if (crossing) *crossing = c;
    if (touch) *touch = t;
    if (where) *where = w;
    return result;
}

// Returns the point where the edge enters or leaves the rectangle, making it when neither end will
// do. The result is not null: if no crossing is found or the insertion fails, it falls back to b
// when entering and to a when leaving. The caller has to update loop->last if the edge was the
// closing one.
segment_2d* LwInsertRectCrossing(segment_2d* a, segment_2d* b, const LiBound2D* rect, int entering,
                                 segment_loop_2d* loop, const void* mode,
                                 LwSegmentInterpolate interpolate) {
    double t0 = -1, t1 = -1;
    int touch = 0;
    int met = LwClipSegmentToRect(a->u, a->v, b->u, b->v, rect, &t0, &t1, &touch);
    double tol = LwClassifyParamTol;
    if (entering) {
        // The edge already starts on the border, so reusing `a` avoids a second point at the same
        // place. The test against 1 further down does the same for `b` when leaving.
        if (met && std::fabs(t0) < tol) return a;
        if (!met || Equal(t0, t1, tol)) return b;
        segment_2d* s = InsertAt(a, b, t0, loop, mode, interpolate);
        return s ? s : b;
    }
    if (met && Equal(t1, 1, tol)) return b;
    if (!met || (std::fabs(t0) < tol && std::fabs(t1) < tol)) return a;
    segment_2d* s = InsertAt(a, b, t1, loop, mode, interpolate);
    return s ? s : a;
}

// Walks the chain once, tracking whether the current vertex is inside, and adds a piece for each
// run between an entry and an exit. The result tells whether pieces were added in front of the
// list passed in. Without `interpolate` no points are made, and pieces begin and end at existing
// vertices, outside ones included.
int LwClipLoopToRect(const LiBound2D* rect, segment_loop_2d* loop, LwSegmentInterpolate interpolate,
                     segment_loop_2d** pieces, int want_points, const void* mode) {
    if (!loop || !loop->first || !pieces) return 0;
    segment_loop_2d* before = *pieces;
    const double tol = LwClassifyParamTol;
    if (loop->flags & LW_LOOP_POINT) {
        int touch = 0;
        if (want_points && LwClassifyRectVertex(nullptr, loop->first, nullptr, rect, nullptr,
                                                &touch, nullptr) == 1) {
            // A point on the border loses the closed flag and one strictly inside gains it, so the
            // piece's flags still tell the two apart.
            int32_t flags =
                touch ? (loop->flags & ~LW_LOOP_CLOSED) : (loop->flags | LW_LOOP_CLOSED);
            Piece(flags, loop->first, loop->first, pieces);
            return 1;
        }
        return 0;
    }
    const bool closed = (loop->flags & LW_LOOP_CLOSED) != 0;
    segment_2d* first = loop->first;
    segment_2d* last = LwLoopLast(loop);
    if (first == last) {
        int touch = 0;
        if (LwClassifyRectVertex(nullptr, first, nullptr, rect, nullptr, &touch, nullptr) &&
            want_points)
            Piece(kLwLoopSinglePoint, first, first, pieces);
        return *pieces != before;
    }
    // Compares with the `last` read at the start and not with loop->last, which moves when the
    // closing edge is split. The walk therefore ends at the original last vertex.
    auto successor = [&](segment_2d* s) -> segment_2d* {
        if (s == last) return closed ? first : nullptr;
        return s->next;
    };
    // A degenerate or proper meeting of the edge a -> b whose ends both lie
    // outside (or on the border without counting as inside).
    auto clip_edge = [&](segment_2d* a, int where_a, segment_2d* b, int where_b) {
        double t0 = 0, t1 = 1;
        int touch = want_points ? 1 : 0;
        if (!LwClipSegmentToRect(a->u, a->v, b->u, b->v, rect, &t0, &t1, &touch)) return;
        bool degenerate = want_points && touch;
        if (!degenerate) {
            if (!interpolate) {
                Piece(kLwLoopOpenPiece, a, b, pieces);
                return;
            }
            // Both points are made on the edge a -> b, then linked in order.
            segment_2d* s = a;
            segment_2d* e = b;
            // The far point goes in first. Inserting the near one after a then points it at b, and
            // the `s->next = e` below restores the order. On the closing edge loop->last moves to
            // e at this step, so the later test against `a` fails and e rightly stays last.
            if (where_b != 1 && !Equal(t1, 1, tol)) {
                e = InsertAt(a, b, t1, loop, mode, interpolate);
                if (!e) return;
                if (loop->last == a) loop->last = e;
            }
            if (where_a != 1 && std::fabs(t0) >= tol) {
                s = InsertAt(a, b, t0, loop, mode, interpolate);
                if (!s) return;
                s->next = e;  // a -> s -> e -> b
                if (loop->last == a) loop->last = s;
            }
            Piece(kLwLoopOpenPiece, s, e, pieces);
            return;
        }
        if (!interpolate) {
            Piece(kLwLoopOpenPiece, a, b, pieces);
        } else if (where_a != 1 && where_b != 1 &&
                   LwRectCentreLeftOf(rect, a->u, a->v, b->u, b->v)) {
            segment_2d* s = InsertAt(a, b, t0, loop, mode, interpolate);
            if (!s) return;
            if (loop->last == a) loop->last = s;
            Piece(kLwLoopSinglePoint, s, s, pieces);
        }
    };

    int cross0 = 0, touch0 = 0, where0 = 0;
    const int inside0 = LwClassifyRectVertex(closed ? last : nullptr, first, first->next, rect,
                                             &cross0, &touch0, &where0);
    bool inside = inside0 != 0;
    bool pending = false;  // a closed chain's first run, joined across the start
    segment_2d* start = nullptr;
    segment_2d* recorded = nullptr;
    if (inside) {
        start = first;
        // A closed chain that starts inside may have entered before its first vertex. The end of
        // that first run is held in `recorded` until the closing edge shows where the run really
        // began.
        pending = closed;
    } else if (!closed && touch0 && want_points) {
        Piece(kLwLoopSinglePoint, first, first, pieces);
    }
    segment_2d* a = first;
    int where_a = where0;
    for (;;) {
        if (a == last) break;
        // b is read before anything is inserted after a, and the loop then moves on to b, so newly
        // made crossing points are not walked as vertices.
        segment_2d* b = a->next;
        segment_2d* after = successor(b);
        int cross_b = 0, touch_b = 0, where_b = 0;
        bool inside_b = LwClassifyRectVertex(a, b, after, rect, &cross_b, &touch_b, &where_b) != 0;
        if (inside && !inside_b) {
            segment_2d* end = (interpolate && where_b != 1)
                                  ? LwInsertRectCrossing(a, b, rect, 0, loop, mode, interpolate)
                                  : b;
            if (pending) {
                recorded = end;
                pending = false;
            } else {
                Piece(kLwLoopOpenPiece, start, end, pieces);
            }
        } else if (!inside && inside_b) {
            start = (interpolate && where_a != 1)
                        ? LwInsertRectCrossing(a, b, rect, 1, loop, mode, interpolate)
                        : a;
        } else if (!inside && !inside_b) {
            if (touch_b && want_points)
                Piece(kLwLoopSinglePoint, b, b, pieces);
            else if (cross_b)
                clip_edge(a, where_a, b, where_b);
        }
        inside = inside_b;
        a = b;
        where_a = where_b;
    }
    if (!closed) {
        if (inside) Piece(kLwLoopOpenPiece, start, last, pieces);
    } else if (inside) {
        if (inside0) {
            if (!recorded) {
                // The loop stayed inside all the way round, so the piece keeps the loop's own
                // flags, closed bit included, rather than becoming an open piece.
                Piece(loop->flags, first, last, pieces);  // never left
            } else {
                // The last run continues through the chain's start into the first one, so both
                // become one piece from the latest entry, past `first`, to the recorded exit.
                Piece(kLwLoopOpenPiece, start, recorded, pieces);
            }
        } else {
            segment_2d* end = first;
            if (interpolate && where0 != 1) {
                end = LwInsertRectCrossing(last, first, rect, 0, loop, mode, interpolate);
                // The new point follows the old last vertex and becomes the chain's end. The two
                // comparisons exclude the cases where an existing end was handed back and nothing
                // was inserted.
                if (end != first && end != last) loop->last = end;
            }
            Piece(kLwLoopOpenPiece, start, end, pieces);
        }
    } else if (inside0) {
        // The last vertex is outside and the first inside, so the closing edge is where the first
        // run begins.
        segment_2d* from = last;
        if (interpolate && where_a != 1) {
            from = LwInsertRectCrossing(last, first, rect, 1, loop, mode, interpolate);
            if (from != first && from != last) loop->last = from;
        }
        if (recorded) Piece(kLwLoopOpenPiece, from, recorded, pieces);
    } else if (touch0 && want_points) {
        Piece(kLwLoopSinglePoint, first, first, pieces);
    } else if (cross0) {
        clip_edge(last, where_a, first, where0);
    }
    return *pieces != before ? 1 : 0;
}
