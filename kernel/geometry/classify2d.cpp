// Classification of 2-D loops: inside tests, nesting, winding, spike
// removal, and the outer/hole decision for a whole set of trim loops.
#include <cmath>

#include "kernel/geometry/seg2d.h"

// Shared by the whole process and read at the time of each test, so a change through
// LwSetClassifyTolerances affects later calls. The ray and spike tests use the coordinate
// tolerance, the angle mode of LwCleanLoop and LwOrientLoop the angle one; the parameter one is
// only stored and handed back here.
float LwClassifyParamTol = 1e-5f;
float LwClassifyCoordTol = 1e-5f;
float LwClassifyAngleTol = 0.0005f;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Equal(double a, double b, double tolerance) {
    return LwSegmentCoordEqual(a, b, tolerance);
}

// Walks the closed chain's edges (prev -> cur), closing from the last point
// back to the first; `visit` returns non-zero to stop with that value.
template <class Visit>
int WalkEdges(const segment_loop_2d* loop, Visit visit) {
    const segment_2d* first = loop->first;
    if (!first) return 0;
    const segment_2d* last = LwLoopLast(loop);
    const segment_2d* prev = last;
    for (const segment_2d* cur = first; cur;) {
        int r = visit(prev, cur);
        if (r) return r;
        // Stopping at the last point by identity, as well as on null, lets the walk end on a ring
        // as well as on a null-terminated chain. A single point gives one edge from itself to
        // itself, which crosses nothing.
        if (cur == last) break;
        prev = cur;
        cur = cur->next;
    }
    return 0;
}

// Angle-mode contribution of a kept vertex to the angle sum.
double AngleTerm(double a) {
    // Folds a signed turn into one positive angle: -pi/2 gives pi/2 and +pi/2 gives 3pi/2. Near
    // zero the result jumps, as -0.0001 gives 0.0001 but +0.0001 gives almost 2 pi, so spikes have
    // to go before the sum can be relied on.
    return a <= 0 ? -a : 2 * kPi - a;
}

// Unlinks `victim` (whose predecessor is `before`) and moves the loop's
// ends off it.
void Unlink(segment_loop_2d* loop, segment_2d* before, segment_2d* victim,
            LwSegmentDataFree free_data) {
    before->next = victim->next;
    // The loop's ends must move before the segment is freed, or first and last would point at
    // released memory.
    if (loop->first == victim) loop->first = victim->next ? victim->next : before;
    if (loop->last == victim) loop->last = before;
    if (free_data && victim->data) free_data(victim->data);
    segment_2d* v = victim;
    LwFreeSegment2D(&v, nullptr);
}

void MarkDegenerate(segment_loop_2d* loop) {
    // Flags outside 0x803 are dropped, including any 0x18 kind bits from an earlier
    // classification.
    loop->flags = (loop->flags & 0x803) | LW_LOOP_REMOVED | LW_LOOP_CLEANED;
}

}  // namespace

void LwSetClassifyTolerances(double param, double coord, double angle) {
    // Values below the floor, zero and NaN included, become 1e-6, so exact matching cannot be
    // requested.
    LwClassifyParamTol = static_cast<float>(param > 1e-6 ? param : 1e-6);
    LwClassifyCoordTol = static_cast<float>(coord > 1e-6 ? coord : 1e-6);
    LwClassifyAngleTol = static_cast<float>(angle > 1e-6 ? angle : 1e-6);
}

void LwGetClassifyTolerances(double* param, double* coord, double* angle) {
    if (param) *param = LwClassifyParamTol;
    if (coord) *coord = LwClassifyCoordTol;
    if (angle) *angle = LwClassifyAngleTol;
}

namespace {

// Counts the edges of the loop crossed by the ray from (u, v) towards -u.
// Answers true, with the count unfinished, for a point on a crossing edge, or
// (with level) on an edge that does not cross but ends at the point's v.
bool RayCrossings(double u, double v, const segment_loop_2d* loop, bool level, int* count) {
    *count = 0;
    return WalkEdges(loop, [&](const segment_2d* p, const segment_2d* c) {
        // An end exactly at v counts as below it, so a chain passing through a vertex is counted
        // once, and one that only touches it zero or two times. Level edges never enter this
        // branch, which keeps the division from being by zero.
        if ((p->v > v) != (c->v > v)) {
            double x = p->u - (p->v - v) / (static_cast<double>(p->v) - c->v) *
                                  (static_cast<double>(p->u) - c->u);
            if (Equal(x, u, LwClassifyCoordTol)) return 1;
            // For the triangle (0,0), (4,0), (0,4) and the point (1,1), the slanted edge is met at
            // x = 3 and not counted, the edge at x = 0 is counted, and the odd total means inside.
            if (u > x) ++*count;
        } else if (level && (v == p->v || v == c->v)) {
            double lo = p->u < c->u ? p->u : c->u;
            double hi = p->u < c->u ? c->u : p->u;
            if (u >= lo && u <= hi) return 1;
        }
        return 0;
    }) != 0;
}

}  // namespace

// Returns 1 only for a point strictly inside; a point on a crossing edge answers 0, like one
// outside.
int LwPointInLoop(double u, double v, const segment_loop_2d* loop) {
    if (!loop) return 0;
    int count = 0;
    if (RayCrossings(u, v, loop, false, &count)) return 0;
    return count & 1;
}

// Returns 0 inside, 1 on an edge and 2 outside, so inside is the zero value here, unlike in
// LwPointInLoop. A null or empty loop leaves every point outside.
int LwClassifyPointInLoop(double u, double v, const segment_loop_2d* loop) {
    if (!loop) return 2;
    int count = 0;
    if (RayCrossings(u, v, loop, true, &count)) return 1;
    return (count & 1) ? 0 : 2;
}

int LwLoopNesting(const segment_loop_2d* loop, const segment_loop_2d* list) {
    if (!loop || !loop->first) return 0;
    int depth = 0;
    const segment_2d* last = LwLoopLast(loop);
    for (const segment_loop_2d* q = list; q; q = q->next) {
        if (q == loop || !q->first) continue;
        int where = 1;
        // The first point that is not on q's edges decides for the whole loop, which presumes that
        // loops do not cross each other.
        for (const segment_2d* s = loop->first; s; s = s->next) {
            where = LwClassifyPointInLoop(s->u, s->v, q);
            if (where != 1 || s == last) break;
        }
        // Every point lies on q, so no depth can be given. Callers that test depth & 1 see -1 as
        // odd.
        if (where == 1) return -1;
        if (where == 0) depth++;
    }
    return depth;
}

// Tells whether the chain folds back on itself at p. With p at (0,0), prev at (4,0) and next at
// (2,0), t is 0.5 and the projection falls on next, so it is a spike; with next at (2,1) the
// projection misses by 1 and it is not.
int LwIsSpike(const segment_2d* prev, const segment_2d* p, const segment_2d* next) {
    double ax = static_cast<double>(prev->u) - p->u, ay = static_cast<double>(prev->v) - p->v;
    double bx = static_cast<double>(next->u) - p->u, by = static_cast<double>(next->v) - p->v;
    if (ax * bx + ay * by < LwClassifyCoordTol) return 0;
    double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    // Project the nearer leg onto the farther one.
    double fx = ax, fy = ay, nx = bx, ny = by, lf = la;
    if (lb > la) {
        fx = bx;
        fy = by;
        nx = ax;
        ny = ay;
        lf = lb;
    }
    if (lf <= 0) return 1;
    double t = (nx * fx + ny * fy) / lf;
    double px = p->u + t * fx, py = p->v + t * fy;
    double qx = p->u + nx, qy = p->v + ny;
    return Equal(px, qx, LwClassifyCoordTol) && Equal(py, qy, LwClassifyCoordTol) ? 1 : 0;
}

// Without `keep`, a vertex is a spike when its angle is near zero; with it, LwIsSpike decides and
// `keep` can veto. Returns 1 if points were removed or the loop was marked degenerate. The count
// and angle sum are written only without `keep`, and not on the early returns.
int LwCleanLoop(segment_loop_2d* loop, LwSpikeKeep keep, LwSegmentDataFree free_data, int* count,
                double* angle_sum) {
    if (!loop || (loop->flags & LW_LOOP_POINT)) return 0;
    bool closed = (loop->flags & LW_LOOP_CLOSED) != 0;
    int removed = 0;
    for (;;) {
        segment_2d* first = loop->first;
        if (!first) return removed;
        segment_2d* second = first->next;
        if (!second || second == first) {
            MarkDegenerate(loop);
            return 1;
        }
        segment_2d* third = second->next;
        if (!third || third == first) {
            if (!closed) return removed;
            MarkDegenerate(loop);
            return 1;
        }
        int kept = 0;
        double sum = 0;
        bool restart = false;
        segment_2d* last = LwLoopLast(loop);
        // For a closed chain start at the first point with the last as its
        // predecessor; an open chain's ends are never tested.
        segment_2d* s = closed ? last : first;
        segment_2d* p = closed ? first : second;
        for (;;) {
            segment_2d* n = p->next;
            if (!n) break;
            bool spike;
            double a = 0;
            if (!keep) {
                a = LwSegmentAngle2D(s, p, n);
                spike = std::fabs(a) < LwClassifyAngleTol;
            } else {
                spike = LwIsSpike(s, p, n) && !keep(p, loop);
            }
            if (spike) {
                Unlink(loop, s, p, free_data);
                // Once the tip is gone its neighbours may coincide: for (0,0), (4,0), (0,0),
                // removing the middle point leaves the same point twice, so the second is dropped
                // too.
                if (n != s && LwSegmentPointsEqual(s, n)) Unlink(loop, s, n, free_data);
                removed = 1;
                restart = true;
                break;
            }
            kept++;
            if (!keep) sum += AngleTerm(a);
            if (p == last) break;
            s = p;
            p = n;
        }
        // A removal may have moved the loop's ends or left too few points, so the scan begins
        // again with fresh size checks, count and sum.
        if (restart) continue;
        if (!keep) {
            if (count) *count = kept;
            if (angle_sum) *angle_sum = sum;
        }
        return removed;
    }
}

// Sets the kind from the winding alone, ignoring nesting. Returns the kind, the flags of a
// degenerate loop, or 0 when the loop is null, open or empty or the copy failed.
int LwOrientLoop(segment_loop_2d* loop) {
    if (!loop || !(loop->flags & LW_LOOP_CLOSED) || !loop->first) return 0;
    if (LwCountLoopSegments(loop) < 3) {
        MarkDegenerate(loop);
        return loop->flags;
    }
    int n = 0;
    double sum = 0;
    bool spike = false;
    segment_2d* last = LwLoopLast(loop);
    segment_2d* prev = last;
    for (segment_2d* p = loop->first; p;) {
        segment_2d* next = p == last ? loop->first : p->next;
        double a = LwSegmentAngle2D(prev, p, next);
        if (std::fabs(a) < LwClassifyAngleTol) spike = true;
        n++;
        sum += AngleTerm(a);
        if (p == last) break;
        prev = p;
        p = next;
    }
    if (spike) {
        segment_loop_2d* saved_next = loop->next;
        // Detached so that the copy takes this loop and not the ones linked after it; the link has
        // to be back before any return.
        loop->next = nullptr;
        segment_loop_2d* copy = LwCopySegmentLoops(loop, 3, nullptr);
        loop->next = saved_next;
        if (!copy || LwCountLoopSegments(copy) != LwCountLoopSegments(loop)) {
            // A copy cut short for memory would orient only its first points.
            LwFreeSegmentLoops(&copy, 1, nullptr);
            LwNoteTilingRefused();
            return 0;
        }
        // LwCleanLoop tests the end points only on a loop flagged closed. Cleaning the copy leaves
        // the caller's points alone: only the flags, count and sum come back.
        copy->flags |= LW_LOOP_CLOSED;
        if (LwCleanLoop(copy, nullptr, nullptr, &n, &sum)) copy->flags |= LW_LOOP_CLEANED;
        loop->flags = (copy->flags & ~LW_LOOP_SHARED) | (loop->flags & LW_LOOP_SHARED);
        LwFreeSegmentLoops(&copy, 1, nullptr);
        if (loop->flags & LW_LOOP_REMOVED) return loop->flags;
    }
    // A square with turns of -pi/2 sums to 2 pi, below 4 pi, and is outer; traversed the other way
    // it sums to 6 pi and is a hole. A tie counts as outer.
    int32_t kind =
        (n * kPi > sum || Equal(sum, n * kPi, LwClassifyAngleTol)) ? kLwLoopOuter : kLwLoopHole;
    loop->flags = (loop->flags & 0x807) | kind;
    return kind;
}

// Adds to *boundaries without clearing it, so the caller must set the starting value.
segment_loop_2d* LwFirstUnclassifiedLoop(segment_loop_2d* list, int* boundaries) {
    for (segment_loop_2d* loop = list; loop; loop = loop->next) {
        if (loop->flags & LW_LOOP_UNCLASSIFIED) return loop;
        if ((loop->flags & LW_LOOP_BOUNDARY) && boundaries) (*boundaries)++;
    }
    return nullptr;
}

int LwClassifyLoops(segment_loop_2d* list, int* inverted) {
    int inv = 0;
    int boundaries = 0;
    bool decided = false;
    // The first loop that orients decides whether the set is inverted; the
    // boundary loops before each loop taken are counted, as from the head.
    int preceding = 0;
    for (segment_loop_2d* loop = list; loop && !decided; loop = loop->next) {
        if (!(loop->flags & LW_LOOP_UNCLASSIFIED)) {
            if (loop->flags & LW_LOOP_BOUNDARY) preceding++;
            continue;
        }
        boundaries += preceding;
        int depth = LwLoopNesting(loop, list);
        LwOrientLoop(loop);
        // A degenerate loop has no winding, and one that could not be oriented is still
        // unclassified; either way the next loop is tried.
        if (loop->flags & (LW_LOOP_REMOVED | LW_LOOP_UNCLASSIFIED)) continue;
        int32_t wanted = (depth & 1) ? kLwLoopHole : kLwLoopOuter;
        // Even depth calls for an outer loop. If one at depth 0 winds as a hole, the whole set is
        // taken as inverted.
        inv = ((loop->flags & 0x18) != (wanted & 0x18)) ? 1 : 0;
        decided = true;
    }
    if (!decided) {
        // No unclassified loop could decide, so the first loop that already has a kind does, with
        // a boundary loop taken as outer.
        segment_loop_2d* found = nullptr;
        int32_t kind = 0;
        for (segment_loop_2d* loop = list; loop; loop = loop->next) {
            if (loop->flags & (LW_LOOP_OUTER | LW_LOOP_BOUNDARY)) {
                found = loop;
                kind = kLwLoopOuter;
                break;
            }
            if (loop->flags & LW_LOOP_HOLE) {
                found = loop;
                kind = kLwLoopHole;
                break;
            }
        }
        if (!found) {
            if (inverted) *inverted = 0;
            return 0;
        }
        int depth = LwLoopNesting(found, list);
        int32_t wanted = (depth & 1) ? kLwLoopHole : kLwLoopOuter;
        inv = kind != wanted ? 1 : 0;
    }
    for (segment_loop_2d* loop = list; loop; loop = loop->next) {
        if (loop->flags & LW_LOOP_BOUNDARY) boundaries++;
        if (loop->flags & LW_LOOP_UNCLASSIFIED) {
            int depth = LwLoopNesting(loop, list);
            // Inversion swaps the parity rule: with inv = 1, depth 0 gives a hole and depth 1 an
            // outer loop.
            int32_t kind = ((depth & 1) != inv) ? kLwLoopHole : kLwLoopOuter;
            loop->flags = kind | (loop->flags & 0x807 & ~LW_LOOP_UNCLASSIFIED);
        } else if (loop->flags & LW_LOOP_POINT) {
            int depth = LwLoopNesting(loop, list);
            // Point loops are marked at exactly the depths where an ordinary loop would be classed
            // as outer.
            if ((depth & 1) == inv) loop->flags |= LW_LOOP_MARKED;
        }
    }
    if ((boundaries & 1) && inv) {
        for (segment_loop_2d* loop = list; loop; loop = loop->next) {
            // Each loop takes at most one branch, so a kind just rewritten is not rewritten again.
            // The reported inversion stays 1.
            if ((loop->flags & LW_LOOP_OUTER) && !(loop->flags & LW_LOOP_BOUNDARY))
                loop->flags = (loop->flags & 0x806) | 0x11;
            else if (loop->flags & LW_LOOP_HOLE)
                loop->flags = (loop->flags & 0x804) | 0x0B;
        }
    }
    if (inverted) *inverted = inv;
    return 1;
}
