// Splitting of 2-D regions into pieces monotone in the sweep coordinate by
// diagonals from every reflex turn vertex, and triangulation of monotone
// pieces by the stack method. Both run on flat work arrays kept as module
// state: this is the inner loop of every trimmed tessellation.
#include <cmath>

#include "kernel/geometry/seg2d.h"
#include "kernel/geometry/workarray.h"

namespace {

constexpr int kKeepEntries = 256;

double gTol = 1e-5;          // LwMonotoneTol
double gSweepTol = 0.001;    // LwMonotoneSweepTol
double gAngleTol = 0.0005;   // LwMonotoneAngleTol
// Beyond this band a turn is clearly short of straight and its angle is not needed
// (see StrictlyConvex).
double gTanReversalBand = std::tan(8 * 0.0005);

// A vertex of the region being split: sweep and cross coordinates, its
// record and its neighbours along the (changing) chains.
struct SplitVertex {
    double x;  // cross
    double y;  // sweep
    segment_2d* seg;
    int next;
    int prev;
    int mark;
};

// A vertex of the loop being triangulated (array order is chain order).
struct TriVertex {
    double x, y;  // cross, sweep
    double u, v;
    segment_2d* seg;
};

LwWorkArray<SplitVertex> gSplit = {nullptr, 0};
LwWorkArray<segment_loop_2d*> gLoops = {nullptr, 0};
LwWorkArray<TriVertex> gTri = {nullptr, 0};
LwWorkArray<int> gSequence = {nullptr, 0};
LwWorkArray<int> gStack = {nullptr, 0};

bool Equal(double a, double b, double tolerance) {
    return LwSegmentCoordEqual(a, b, tolerance);
}

// The same test inline, for the triangulation's inner loops.
inline bool SweepTie(double a, double b) {
    return std::fabs(a - b) < gTol * (std::fabs(a) + std::fabs(b) + 1.0);
}

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// A turn of angle A = atan2(c, d) (clockwise negative) is cut off when A < 0, except
// within the angle tolerance of -pi: a chain that runs on almost straight would give a
// sliver there. A sharp turn back (A just below 0) is cut off all the same: left on the
// stack it would hide the vertices behind it from the other side and turn a later
// triangle over. The angle itself is taken only in the narrow band near -pi.
bool StrictlyConvex(double c, double d) {
    if (c >= 0) return false;
    if (d >= 0 || -c > -d * gTanReversalBand) return true;
    const double a = std::atan2(c, d);
    return !(std::fabs(a + 3.14159265358979323846) < gAngleTol * (std::fabs(a) + 4.1416));
}

struct Splitter {
    int sweep, cross;
    LwSegmentInterpolate interpolate;
    int count;
    bool refused = false;  // memory was refused: a vertex or a diagonal is missing

    // u, v of a vertex (the geometric orientation does not depend on
    // which coordinate sweeps).
    double U(int i) const {
        return cross == 0 ? gSplit[i].x : gSplit[i].y;
    }
    double V(int i) const {
        return cross == 0 ? gSplit[i].y : gSplit[i].x;
    }

    bool Reflex(int p, int c, int n) const {
        double ax = U(p) - U(c), ay = V(p) - V(c);
        double bx = U(n) - U(c), by = V(n) - V(c);
        double cr = ax * by - ay * bx;
        if (cr > 0) return true;
        double dot = ax * bx + ay * by;
        return std::atan2(cr, dot) > -gTol;
    }

    int Add(segment_2d* seg, double x, double y) {
        if (!gSplit.Reserve(count + 1)) {
            refused = true;
            return -1;
        }
        SplitVertex& v = gSplit[count];
        v.x = x;
        v.y = y;
        v.seg = seg;
        v.next = v.prev = count;
        v.mark = 0;
        return count++;
    }

    int Duplicate(int i) {
        segment_2d* copy = LwCopySegment2D(gSplit[i].seg, nullptr);
        if (!copy) {
            refused = true;
            return -1;
        }
        int j = Add(copy, gSplit[i].x, gSplit[i].y);
        if (j < 0) {
            LwFreeSegment2D(&copy, nullptr);
            return -1;
        }
        return j;
    }

    // Does the direction from vertex i towards (px, py) lie inside the
    // region's wedge at i (interior on the left of every chain)?
    bool WedgeContains(int i, double px, double py) const {
        double wx = px - gSplit[i].x, wy = py - gSplit[i].y;
        int n = gSplit[i].next, p = gSplit[i].prev;
        double nx = gSplit[n].x - gSplit[i].x, ny = gSplit[n].y - gSplit[i].y;
        double qx = gSplit[p].x - gSplit[i].x, qy = gSplit[p].y - gSplit[i].y;
        // Cross products in (cross, sweep) order; flip them when the
        // coordinates are exchanged so that left stays left.
        double s = cross == 0 ? 1.0 : -1.0;
        double turn = s * Cross(nx, ny, qx, qy);
        double a = s * Cross(nx, ny, wx, wy);
        double b = s * Cross(wx, wy, qx, qy);
        if (turn > 0) return a > 0 && b > 0;
        return a > 0 || b > 0;
    }

    // The end of the diagonal from turn vertex c searching in direction
    // dir (+1 larger sweep values); -1 when the ray meets nothing.
    int FindDiagonalEnd(int c, int dir) {
        const double cx = gSplit[c].x, cy = gSplit[c].y;
        double best = HUGE_VAL;
        int edge = -1;
        double edge_t = 0, hit_y = 0;
        // Exchanged coordinates mirror the plane, turning left into right.
        const int facing = cross == 0 ? dir : -dir;
        for (int s = 0; s < count; s++) {
            const SplitVertex& a = gSplit[s];
            const SplitVertex& b = gSplit[a.next];
            if ((a.x <= cx) == (b.x <= cx)) continue;
            // Only an edge with the region on c's side of it bounds the ray.
            if (facing > 0 ? !(a.x > b.x) : !(a.x < b.x)) continue;
            double t = (cx - a.x) / (b.x - a.x);
            double y = a.y + t * (b.y - a.y);
            double d = (y - cy) * dir;
            if (d <= 0 || d >= best) continue;
            best = d;
            edge = s;
            edge_t = t;
            hit_y = y;
        }
        if (edge < 0) return -1;
        int s = edge, sn = gSplit[edge].next;
        int end = -1;  // the existing vertex the diagonal goes to, if any
        double ex, ey;
        if (std::fabs(edge_t) < gTol) {
            end = s;
        } else if (std::fabs(1 - edge_t) < gTol) {
            end = sn;
        }
        bool make_point = end < 0 && interpolate != nullptr;
        if (end >= 0) {
            ex = gSplit[end].x;
            ey = gSplit[end].y;
        } else if (make_point) {
            ex = cx;
            ey = hit_y;
        } else {
            // The hit edge's end strictly beyond c; of two, the nearer across.
            bool s_beyond = (gSplit[s].y - cy) * dir > 0 && !Equal(gSplit[s].y, cy, gSweepTol);
            bool n_beyond = (gSplit[sn].y - cy) * dir > 0 && !Equal(gSplit[sn].y, cy, gSweepTol);
            if (s_beyond && n_beyond)
                end = std::fabs(gSplit[s].x - cx) < std::fabs(gSplit[sn].x - cx) ? s : sn;
            else if (s_beyond)
                end = s;
            else if (n_beyond)
                end = sn;
            else
                end = (gSplit[s].y - cy) * dir > (gSplit[sn].y - cy) * dir ? s : sn;
            ex = gSplit[end].x;
            ey = gSplit[end].y;
        }
        // Any vertex inside the triangle (c, hit, end) would block the
        // diagonal; the one seen at the smallest angle from the ray is
        // visible from c.
        int chosen = Nearest(c, dir, cx, cy, cx, hit_y, ex, ey, end);
        if (chosen < 0 && make_point) {
            segment_2d* a = gSplit[s].seg;
            segment_2d* b = gSplit[sn].seg;
            float uv[2];
            uv[cross] = static_cast<float>(cx);
            uv[sweep] = static_cast<float>(hit_y);
            segment_2d* seg = LwMakeSegment2D(uv, interpolate(a, b, edge_t, 0), nullptr);
            if (!seg) {
                refused = true;
                return -1;
            }
            int h = Add(seg, cx, hit_y);
            if (h < 0) {
                LwFreeSegment2D(&seg, nullptr);
                return -1;
            }
            gSplit[h].prev = s;
            gSplit[h].next = sn;
            gSplit[s].next = h;
            gSplit[sn].prev = h;
            return h;
        }
        if (chosen < 0) chosen = end;
        return PickCopy(chosen, cx, cy);
    }

    // The vertex of the closed triangle (c, h, e) with the smallest angle to
    // the ray (nearest on ties), or `fallback`.
    int Nearest(int c, int dir, double cx, double cy, double hx, double hy, double ex, double ey,
                int fallback) {
        double minx = cx < ex ? cx : ex, maxx = cx < ex ? ex : cx;
        double lo = cy, hi = hy > ey ? hy : ey;
        if (dir < 0) {
            lo = hy < ey ? hy : ey;
            hi = cy;
        }
        double area = Cross(hx - cx, hy - cy, ex - cx, ey - cy);
        int best = fallback;
        double best_dx = 0, best_d = 0;
        if (fallback >= 0) {
            best_dx = std::fabs(gSplit[fallback].x - cx);
            best_d = (gSplit[fallback].y - cy) * dir;
        } else {
            best_dx = 0;
            best_d = (hy - cy) * dir;
        }
        for (int j = 0; j < count; j++) {
            const SplitVertex& p = gSplit[j];
            if (p.x < minx || p.x > maxx || p.y < lo || p.y > hi) continue;
            if (p.x == cx && p.y == cy) continue;
            double d = (p.y - cy) * dir;
            if (d <= 0) continue;
            if (j == c) continue;
            // Inside the closed triangle (or on the segment c-h when flat).
            double dx = std::fabs(p.x - cx);
            if (area != 0) {
                double a1 = Cross(hx - cx, hy - cy, p.x - cx, p.y - cy);
                double a2 = Cross(ex - hx, ey - hy, p.x - hx, p.y - hy);
                double a3 = Cross(cx - ex, cy - ey, p.x - ex, p.y - ey);
                if (area > 0 ? (a1 < 0 || a2 < 0 || a3 < 0) : (a1 > 0 || a2 > 0 || a3 > 0))
                    continue;
            } else {
                if (dx != 0 || d > (hy - cy) * dir) continue;
            }
            // Compare dx / d with best_dx / best_d.
            double lhs = dx * best_d, rhs = best_dx * d;
            double scale = 1e-12 * (std::fabs(lhs) + std::fabs(rhs));
            if (best < 0 || lhs < rhs - scale || (std::fabs(lhs - rhs) <= scale && d < best_d)) {
                best = j;
                best_dx = dx;
                best_d = d;
            }
        }
        return best;
    }

    // Of the vertices lying on i's point, the one whose wedge opens
    // towards (px, py).
    int PickCopy(int i, double px, double py) {
        if (i < 0) return i;
        const double x = gSplit[i].x, y = gSplit[i].y;
        int copies = 0;
        for (int j = 0; j < count && copies < 2; j++)
            if (gSplit[j].x == x && gSplit[j].y == y) copies++;
        if (copies < 2 || WedgeContains(i, px, py)) return i;
        for (int j = 0; j < count; j++)
            if (j != i && gSplit[j].x == x && gSplit[j].y == y && WedgeContains(j, px, py))
                return j;
        return i;
    }

    // Joins c to e: c -> e -> ... and ... -> e' -> c' -> ...
    bool InsertDiagonal(int c, int e) {
        int c2 = Duplicate(c);
        if (c2 < 0) return false;
        int e2 = Duplicate(e);
        if (e2 < 0) {
            LwFreeSegment2D(&gSplit[c2].seg, nullptr);
            count--;
            return false;
        }
        int cn = gSplit[c].next, ep = gSplit[e].prev;
        gSplit[c].next = e;
        gSplit[e].prev = c;
        gSplit[ep].next = e2;
        gSplit[e2].prev = ep;
        gSplit[e2].next = c2;
        gSplit[c2].prev = e2;
        gSplit[c2].next = cn;
        gSplit[cn].prev = c2;
        return true;
    }

    void Process(int c) {
        int p = gSplit[c].prev, n = gSplit[c].next;
        if (p == c || n == c || p == n) return;
        int pc = LwCompareCoord(gSplit[p].y, gSplit[c].y);
        int nc = LwCompareCoord(gSplit[n].y, gSplit[c].y);
        bool minimum = (pc == 0 && nc != 2) || (pc == 1 && nc == 0);
        bool maximum = (pc == 2 && nc != 0) || (pc == 1 && nc == 2);
        if (!minimum && !maximum) return;
        if (!Reflex(p, c, n)) return;
        int e = FindDiagonalEnd(c, minimum ? -1 : 1);
        if (e < 0 || e == c) return;
        InsertDiagonal(c, e);
    }
};

}  // namespace

void LwInitMonotone() {
    gTol = 1e-5;
    gSweepTol = 0.001;
    gAngleTol = 0.0005;
    gTanReversalBand = std::tan(8 * gAngleTol);
}

void LwTermMonotone() {
    gSplit.Release();
    gLoops.Release();
    gTri.Release();
    gSequence.Release();
    gStack.Release();
}

int LwCompareCoord(double x, double y) {
    if (x == y) return 1;
    return x > y ? 0 : 2;
}

int LwMergeLoopKinds(int32_t a, int32_t b) {
    if ((a | b) & LW_LOOP_OPEN) return kLwLoopOpenPiece;
    if ((a | b) & (LW_LOOP_OUTER | LW_LOOP_BOUNDARY)) return kLwLoopOuter;
    if ((a | b) & LW_LOOP_HOLE) return kLwLoopHole;
    return kLwLoopUnclassified;
}

segment_2d* LwLoopPredecessor(const segment_loop_2d* loop) {
    if (!loop || !loop->first) return nullptr;
    segment_2d* s = loop->first;
    while (s->next && s->next != loop->first) s = s->next;
    return s;
}

void LwSetLoopLasts(segment_loop_2d* list) {
    for (; list; list = list->next) list->last = LwLoopPredecessor(list);
}

int LwTurnIsReflex(const segment_2d* p, const segment_2d* q, const segment_2d* r) {
    double a = LwSegmentAngle2D(p, q, r);
    return (a > 0 || std::fabs(a) < gTol) ? 1 : 0;
}

int LwPointRightOf(const segment_2d* p, const segment_2d* q, const segment_2d* r) {
    double ax = static_cast<double>(p->u) - q->u, ay = static_cast<double>(p->v) - q->v;
    double bx = static_cast<double>(r->u) - q->u, by = static_cast<double>(r->v) - q->v;
    return ax * by - ay * bx < 0 ? 1 : 0;
}

segment_loop_2d* LwSplitMonotone(segment_loop_2d* list, int sweep, int cross,
                                 LwSegmentInterpolate interpolate, int* refused) {
    if (refused) *refused = 0;
    if (!list) return list;
    sweep = sweep ? 1 : 0;
    cross = cross ? 1 : 0;
    if (sweep == cross) cross = 1 - sweep;
    Splitter sp{sweep, cross, interpolate, 0};
    // Gather the closed loops; others pass through unchanged.
    segment_loop_2d* others = nullptr;
    segment_loop_2d** others_tail = &others;
    int loops = 0;
    bool ok = true;
    for (segment_loop_2d* loop = list; loop;) {
        segment_loop_2d* next = loop->next;
        loop->next = nullptr;
        const bool room =
            ok && (!(loop->flags & LW_LOOP_CLOSED) || !loop->first || gLoops.Reserve(loops + 1));
        if (!room) sp.refused = true;
        if (!(loop->flags & LW_LOOP_CLOSED) || !loop->first || !room) {
            *others_tail = loop;
            others_tail = &loop->next;
            loop = next;
            continue;
        }
        int start = sp.count;
        segment_2d* s = loop->first;
        do {
            float uv[2] = {s->u, s->v};
            if (sp.Add(s, uv[cross], uv[sweep]) < 0) {
                ok = false;
                break;
            }
            s = s->next;
        } while (s && s != loop->first);
        if (!ok) {
            sp.count = start;
            *others_tail = loop;
            others_tail = &loop->next;
            loop = next;
            continue;
        }
        gLoops[loops++] = loop;
        int end = sp.count;
        for (int i = start; i < end; i++) {
            gSplit[i].next = i + 1 < end ? i + 1 : start;
            gSplit[i].prev = i > start ? i - 1 : end - 1;
        }
        loop = next;
    }
    if (ok) {
        for (int i = 0; i < sp.count && !sp.refused; i++) sp.Process(i);
    }
    // Rebuild one loop per cycle, reusing the given loop records.
    segment_loop_2d* result = nullptr;
    segment_loop_2d** tail = &result;
    int reused = 0;
    for (int i = 0; i < sp.count; i++) gSplit[i].mark = 0;
    for (int i = 0; i < sp.count; i++) {
        if (gSplit[i].mark) continue;
        double area = 0;
        int j = i;
        do {
            gSplit[j].mark = 1;
            int n = gSplit[j].next;
            gSplit[j].seg->next = gSplit[n].seg;
            area += gSplit[j].x * gSplit[n].y - gSplit[n].x * gSplit[j].y;
            j = n;
        } while (j != i);
        if (cross == 1) area = -area;
        segment_loop_2d* loop =
            reused < loops ? gLoops[reused++] : LwMakeSegmentLoop2D(0, nullptr, nullptr);
        if (!loop) {
            sp.refused = true;  // the cycle's points stay linked but unlisted
            continue;
        }
        loop->flags = area >= 0 ? kLwLoopOuter : kLwLoopHole;
        loop->first = gSplit[i].seg;
        loop->last = gSplit[gSplit[i].prev].seg;
        loop->next = nullptr;
        *tail = loop;
        tail = &loop->next;
    }
    for (; reused < loops; reused++) LwFreeSegmentLoop2D(gLoops[reused]);
    *tail = others;
    gSplit.Shrink(kKeepEntries);
    gLoops.Shrink(kKeepEntries);
    if (sp.refused) {
        LwNoteTilingRefused();
        if (refused) *refused = 1;
    }
    return result;
}

namespace {

enum class Triangulated { kDone, kNotMonotone, kNoMemory };

// Triangulates one monotone loop.
Triangulated TriangulateLoop(segment_loop_2d* loop, int sweep, LwDiagonalAllowed allow_diagonal,
                             LwTriangleOut triangle) {
    int m = 0;
    segment_2d* s = loop->first;
    double low = HUGE_VAL, high = -HUGE_VAL;
    do {
        if (!gTri.Reserve(m + 1)) return Triangulated::kNoMemory;
        TriVertex& t = gTri[m++];
        t.u = s->u;
        t.v = s->v;
        t.y = sweep ? s->v : s->u;
        t.x = sweep ? s->u : s->v;
        t.seg = s;
        low = t.y < low ? t.y : low;
        high = t.y > high ? t.y : high;
        s = s->next;
    } while (s && s != loop->first);
    if (m < 3) return Triangulated::kDone;
    // Lowest and highest vertices; sweep values within the tolerance are a tie,
    // broken by the cross coordinate, so that a difference below the tolerance
    // does not change the triangles. Only values this close to an extreme can tie.
    const double nearLow = 2 * gTol * (2 * std::fabs(low) + 1), nearHigh = 2 * gTol * (2 * std::fabs(high) + 1);
    int a = -1, b = -1;
    for (int i = 0; i < m; i++) {
        const double y = gTri[i].y;
        if (y - low < nearLow && SweepTie(y, low) && (a < 0 || gTri[i].x < gTri[a].x)) a = i;
        if (high - y < nearHigh && SweepTie(y, high) && (b < 0 || gTri[i].x > gTri[b].x)) b = i;
    }
    if (a == b || Equal(gTri[a].y, gTri[b].y, gTol)) return Triangulated::kDone;  // flat
    if (!gSequence.Reserve(m) || !gStack.Reserve(m)) return Triangulated::kNoMemory;
    // Merge chain 1 (b along next to a) and chain 2 (a's successor along
    // next to b, taken backwards) from b down to a.
    int n = 0;
    gSequence[n++] = b;
    int i1 = (b + 1) % m;
    int i2 = (b + m - 1) % m;
    while (i1 != a || i2 != a) {
        bool take1;
        if (i1 == a)
            take1 = false;
        else if (i2 == a)
            take1 = true;
        else if (SweepTie(gTri[i1].y, gTri[i2].y))
            take1 = false;
        else
            take1 = gTri[i1].y > gTri[i2].y;
        if (take1) {
            gSequence[n++] = i1;
            i1 = (i1 + 1) % m;
        } else {
            gSequence[n++] = i2;
            i2 = (i2 + m - 1) % m;
        }
    }
    gSequence[n++] = a;
    auto follows = [m](int x, int y) { return (y + 1) % m == x; };  // x follows y
    auto adjacent = [&](int x, int y) { return follows(x, y) || follows(y, x); };
    auto emit = [&](int p, int q, int r) {
        if (allow_diagonal && !allow_diagonal(gTri[p].seg->data, gTri[r].seg->data)) return;
        triangle(gTri[p].seg->data, gTri[q].seg->data, gTri[r].seg->data);
    };
    int k = 0;
    gStack[k++] = gSequence[0];
    gStack[k++] = gSequence[1];
    for (int j = 2; j < n; j++) {
        int t = gSequence[j];
        int bottom = gStack[0], top = gStack[k - 1];
        if (adjacent(t, bottom)) {
            bool after = follows(t, bottom);
            for (int i = 0; i + 1 < k; i++) {
                if (after)
                    emit(t, gStack[i + 1], gStack[i]);
                else
                    emit(t, gStack[i], gStack[i + 1]);
            }
            if (adjacent(t, top)) break;
            gStack[0] = top;
            gStack[1] = t;
            k = 2;
        } else if (adjacent(t, top)) {
            bool after = follows(t, top);
            while (k > 1) {
                int s1 = gStack[k - 2], s2 = gStack[k - 1];
                // The turn at the top, taken in u and v whichever coordinate
                // sweeps: from s[k-1] to t when t follows the top, else from t.
                const int p = after ? s1 : t, q = after ? t : s1;
                const double pu = gTri[p].u - gTri[s2].u, pv = gTri[p].v - gTri[s2].v;
                const double qu = gTri[q].u - gTri[s2].u, qv = gTri[q].v - gTri[s2].v;
                if (!StrictlyConvex(Cross(pu, pv, qu, qv), pu * qu + pv * qv)) break;
                if (after)
                    emit(t, s1, s2);
                else
                    emit(t, s2, s1);
                k--;
            }
            gStack[k++] = t;
        } else {
            return Triangulated::kNotMonotone;
        }
    }
    loop->first = gTri[b].seg;
    return Triangulated::kDone;
}

}  // namespace

int LwTriangulateMonotone(segment_loop_2d* list, int sweep, LwDiagonalAllowed allow_diagonal,
                          LwTriangleOut triangle) {
    if (!triangle) return 1;
    sweep = sweep ? 1 : 0;
    int whole = 1;
    for (segment_loop_2d* loop = list; loop && whole; loop = loop->next) {
        if (!loop->first || (loop->flags & (LW_LOOP_OPEN | LW_LOOP_POINT))) continue;
        // A loop that is not monotone stops where it turns; memory refused
        // leaves the region with triangles missing, which the caller must know.
        if (TriangulateLoop(loop, sweep, allow_diagonal, triangle) == Triangulated::kNoMemory) {
            LwNoteTilingRefused();
            whole = 0;
        }
    }
    gTri.Shrink(kKeepEntries);
    gSequence.Shrink(kKeepEntries);
    gStack.Shrink(kKeepEntries);
    return whole;
}
