// Trim curves and boundary loops of curved primitives: trim-curve loops cut
// into polylines of decomposition vertices and handed to the 2-D segment
// module as segment loops, the outline of a planar primitive output
// directly as polygons, and the trim loops drawn as lines.
#include <cmath>
#include <cstring>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/decomp.h"
#include "kernel/geometry/workarray.h"
#include "kernel/hooks.h"

namespace {

// Cuts the trim loops of a curved primitive, or the border of its parameter rectangle, into chains
// of decomposition vertices held as 2-D segment loops. A curve is halved in its parameter until
// Split accepts the pieces, and each accepted piece adds only its start point, so consecutive
// curves join without repeating a vertex. LwDecompMakeLoops returns the chain to its caller;
// LwDecompOutputBoundary turns loops into polygons, and LwDrawCPrimitiveTrimCurves draws them.
// Everything works on the shared context C, which must be set up first, and the long loops stop
// once C.interrupted is set.
LwDecompContext& C = gLwDecomp;

// The vertices of one outline polygon.
LwWorkArray<LwDecompVertex*> gPoints = {nullptr, 0};

// The tolerance grows with the values but never falls below 0.00001: near 0 it is about 0.00001,
// while for two values near 100 it is 201 * 0.00001, about 0.002.
bool Equal(double a, double b) {
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1) * 0.00001;
}

void Message(const char* text) {
    LwReport(kLwMsgGeneral, kLwError, text);
}

// A curve in the parameter rectangle: a trim-curve piece (mapped from the
// surface's own parameters and clamped) or a side of the rectangle.
struct Curve {
    // Null marks a side of the rectangle; only then do `along_u` and `fixed` count.
    const LwCurveLoopElement* element;
    bool along_u;  // a side: t runs in u at `fixed` v, else in v at `fixed` u
    float fixed;
};

// Linear map that takes (uStart, vStart) to (umin, vmin). With uStart 2, uFactor 0.5 and umin 0, x
// = 4 gives u = 1. Nothing is clamped here, so a point outside the rectangle stays outside.
void Map(double x, double y, float uv[2]) {
    uv[0] = static_cast<float>((x - C.uStart) * C.uFactor + C.umin);
    uv[1] = static_cast<float>((y - C.vStart) * C.vFactor + C.vmin);
}

void CurveUv(const Curve& curve, double t, float uv[2]) {
    if (!curve.element) {
        uv[0] = curve.along_u ? static_cast<float>(t) : curve.fixed;
        uv[1] = curve.along_u ? curve.fixed : static_cast<float>(t);
        return;
    }
    float x = 0, y = 0;
    curve.element->evaluate(curve.element->curve, t, &x, &y);
    Map(x, y, uv);
    // A trim curve may leave the rectangle, or miss its edge through rounding; clamping keeps
    // every vertex made from it inside the ranges.
    uv[0] = std::fmin(std::fmax(uv[0], C.umin), C.umax);
    uv[1] = std::fmin(std::fmax(uv[1], C.vmin), C.vmax);
}

// The tests of one curve's subdivision.
struct Tests {
    bool screen, chord, normal, derivative, uniform;
    double screen2, chord2, angle;
    int min_depth, max_depth;
};

// Set by SubdivideCurve for each curve and read by Split all through the recursion, so two curves
// cannot be subdivided at the same time.
Tests gTests;

bool InFront(const LwDecompVertex* v) {
    return !gTests.screen || v->front;
}

double Cosine(const float a[3], const float b[3]) {
    const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    // A derivative of length zero has no direction; 1 makes it count as no turn at all, so a
    // degenerate point does not force splitting.
    if (la <= 0 || lb <= 0) return 1;
    return (double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / (la * lb);
}

// Gives back a vertex made for a test only.
void Discard(LwDecompVertex* v) {
    // Subdivide calls this before it makes another vertex, so the vertex is still the newest.
    // While collecting, it is then the head of C.shared and is unlinked there; otherwise it is
    // popped.
    if (C.collecting && C.shared == v) {
        C.shared = v->next;
        LwFreeDecompVertex(v);
        return;
    }
    LwPopDecompVertex(v);
}

bool Add(LwDecompVertex* v) {
    const float uv[2] = {v->u, v->v};
    if (LwAddSegment(uv, v)) return true;
    LwDecompShortOfMemory();
    return false;
}

// Decides whether the piece from a to b, with m at its middle parameter, must be halved. The depth
// limits come first: below min_depth it always splits, at max_depth it never does, whatever the
// tests say. After that one failed test is enough to split.
bool Split(const LwDecompVertex* a, const LwDecompVertex* m, const LwDecompVertex* b, int depth) {
    if (depth < gTests.min_depth) return true;
    if (depth >= gTests.max_depth) return false;
    if (gTests.uniform) return true;
    // A piece with none of its three vertices in front is not refined for the screen's sake.
    if (gTests.screen && (InFront(a) || InFront(m) || InFront(b))) {
        float chord[4];
        // The average is taken on the homogeneous coordinates, before any division by w, so it
        // stands for the chord's midpoint in space rather than the midpoint on the screen.
        for (int i = 0; i < 4; ++i) chord[i] = 0.5f * (a->clip[i] + b->clip[i]);
        if (LwDecompCurveScreenDistance(m->clip, chord) > gTests.screen2) return true;
    }
    if (gTests.chord) {
        double d = 0;
        for (int i = 0; i < 3; ++i) {
            const double x = m->P[i] - 0.5 * (double(a->P[i]) + b->P[i]);
            d += x * x;
        }
        if (d > gTests.chord2) return true;
    }
    if (gTests.normal) {
        // The dot product is used directly as a cosine, which takes N to be of unit length. The
        // tolerance is thus 1 minus a cosine: 0.01 allows a turn of about 8 degrees.
        const double dot =
            double(a->N[0]) * b->N[0] + double(a->N[1]) * b->N[1] + double(a->N[2]) * b->N[2];
        if (std::fabs(dot - 1) >= gTests.angle) return true;
    }
    if (gTests.derivative && (std::fabs(Cosine(a->dPdu, b->dPdu) - 1) >= gTests.angle ||
                              std::fabs(Cosine(a->dPdv, b->dPdv) - 1) >= gTests.angle))
        return true;
    return false;
}

// Walks the pieces in order of t, so points enter the segment list in curve order. If 0 to 1 is
// split once, the points at 0 and 0.5 are added and the one at 1 is left to whatever follows.
void Subdivide(const Curve& curve, LwDecompVertex* a, LwDecompVertex* b, double ta, double tb,
               int depth) {
    if (C.interrupted) return;
    const double tm = 0.5 * (ta + tb);
    float uv[2];
    CurveUv(curve, tm, uv);
    LwDecompVertex* m = LwDecompMakeVertex(uv[0], uv[1]);
    if (!m) return;
    if (Split(a, m, b, depth)) {
        Subdivide(curve, a, m, ta, tm, depth + 1);
        Subdivide(curve, m, b, tm, tb, depth + 1);
        return;
    }
    // Only the start is added, because b is the start of the next piece or curve. The midpoint
    // served the test alone and goes back.
    Add(a);
    Discard(m);
}

// Adds the points of one curve from t0 up to, not including, t1.
void SubdivideCurve(const Curve& curve, double t0, double t1, int min_depth) {
    const int max_level = C.refinement.maximumLevel;
    Tests& t = gTests;
    t.screen = C.screenTest;
    // The limits are squares, so a quarter of the square is half the distance: a chordTolerance2
    // of 0.04 becomes 0.01, which allows 0.1 instead of 0.2.
    t.screen2 = C.screenTolerance2 / 4;
    t.chord = C.chordTest;
    t.chord2 = C.chordTolerance2 / 4;
    const bool angle = C.angleTest && !C.collecting;
    // The normal of a planar primitive does not change along a curve, so there the turn of the
    // derivatives is measured instead.
    t.normal = angle && !C.planar;
    t.derivative = angle && C.planar;
    t.angle = C.angleTolerance;
    t.uniform = false;
    // Without a maximum level the recursion still ends, at depth 16, which is at most 65536 pieces
    // per call.
    t.max_depth = max_level > 0 ? max_level : 16;
    t.min_depth = min_depth > t.max_depth ? t.max_depth : min_depth;
    // With no test left something must still decide. A maximum level then gives an even cut into
    // 2^level pieces, 8 for level 3; without one, a screen test with a limit of half a unit (0.25
    // squared) is used.
    if (!t.screen && !t.chord && !angle) {
        if (max_level > 0) {
            t.uniform = true;
        } else {
            t.screen = true;
            t.screen2 = 0.25;
        }
    }
    float uv[2];
    CurveUv(curve, t0, uv);
    LwDecompVertex* a = LwDecompMakeVertex(uv[0], uv[1]);
    CurveUv(curve, t1, uv);
    LwDecompVertex* b = a ? LwDecompMakeVertex(uv[0], uv[1]) : nullptr;
    // b only bounds the tests and never enters the list from here; the next curve makes its own
    // vertex at the same place.
    if (!b) return;
    Subdivide(curve, a, b, t0, t1, 0);
}

// A B-spline curve is cut span by span between its knots.
void SubdivideSpans(const LwCurveLoopElement* element, int min_depth) {
    const auto* curve = static_cast<const LwCurve2D*>(element->curve);
    const auto* data = static_cast<const LwBsplineCurve2D*>(curve->kindData);
    const Curve c = {element, false, 0};
    double start = element->tStart;
    const double end = element->tEnd;
    for (int i = 0; i < data->n + data->k && !C.interrupted; ++i) {
        const double knot = data->knots[i];
        // Repeated knots and those up to the current start would give empty pieces. For knots 0 0
        // 0 1 2 2 2 and a curve from 0 to 2, the pieces are 0 to 1 and 1 to 2.
        if (knot <= start || Equal(knot, start)) continue;
        if (knot >= end || Equal(knot, end)) break;
        SubdivideCurve(c, start, knot, min_depth);
        start = knot;
    }
    if (!C.interrupted) SubdivideCurve(c, start, end, min_depth);
}

bool IsBsplineSpanCurve(const LwCurveLoopElement* element) {
    const auto* curve = static_cast<const LwCurve2D*>(element->curve);
    if (!curve || curve->kind != kLwCurveBspline) return false;
    const auto* data = static_cast<const LwBsplineCurve2D*>(curve->kindData);
    // Order 2 means straight spans; with 100 or more control points, one piece per span would give
    // a very long loop, so such a curve is subdivided as a whole.
    return !(data->k == 2 && data->n >= 100);
}

// A loop given as a point list (its first curve's points).
int32_t PointListLoop(const LwCurveLoop* loop) {
    const auto* element = static_cast<const LwCurveLoopElement*>(loop->elements.first);
    const auto* curve = element ? static_cast<const LwCurve2D*>(element->curve) : nullptr;
    int n = 0;
    float* points = nullptr;
    if (curve) LwGetCurve2DPolyline(curve, &n, &points);
    for (int i = 0; i + 1 < n; ++i) {
        float uv[2];
        Map(points[2 * i], points[2 * i + 1], uv);
        LwDecompVertex* v = LwDecompMakeVertex(uv[0], uv[1]);
        // 0 is the failure mark: LwDecompMakeLoops then drops the list begun for this loop and
        // stops.
        if (!v || !Add(v)) return 0;
    }
    if (n < 2) return kLwLoopUnclassified;
    const float* last = points + 2 * (n - 1);
    const float* before = last - 2;
    if (Equal(last[0], before[0]) && Equal(last[1], before[1])) return kLwLoopUnclassified;
    float uv[2];
    Map(last[0], last[1], uv);
    LwDecompVertex* v = LwDecompMakeVertex(uv[0], uv[1]);
    if (!v || !Add(v)) return 0;
    return kLwLoopOpenPiece;
}

// Any of the four edges will do; the two ends of an open loop need not lie on the same one.
bool OnAnEdge(const float uv[2]) {
    return Equal(uv[0], C.umin) || Equal(uv[0], C.umax) || Equal(uv[1], C.vmin) ||
           Equal(uv[1], C.vmax);
}

}  // namespace

// Returns 0 only when the ends differ and both lie on the rectangle's edge. An empty loop counts
// as closed, and so, after a message, does one that ends inside the rectangle. The ends go through
// Map and not CurveUv, since clamping would push an end outside the rectangle onto an edge.
int LwClosedCurveLoop(const LwCurveLoop* loop) {
    const auto* first = static_cast<const LwCurveLoopElement*>(loop->elements.first);
    const auto* last = static_cast<const LwCurveLoopElement*>(loop->elements.last);
    if (!first || !last) return 1;
    float sx = 0, sy = 0, ex = 0, ey = 0;
    first->evaluate(first->curve, first->tStart, &sx, &sy);
    last->evaluate(last->curve, last->tEnd, &ex, &ey);
    if (Equal(sx, ex) && Equal(sy, ey)) return 1;
    float start[2], end[2];
    Map(sx, sy, start);
    Map(ex, ey, end);
    if (OnAnEdge(start) && OnAnEdge(end)) return 0;
    Message("(closed_curve_loop) Open loop off boundary assumed closed");
    return 1;
}

// Null means no loops: a patch mesh, no trim curves, an empty set or an interruption. Otherwise
// the caller owns the chain and releases it with LwFreeSegmentLoops.
segment_loop_2d* LwDecompMakeLoops() {
    if (C.primitive->type == kPrimPatchMesh) return nullptr;
    const LwTrimCurveSet* set = C.cprim->root->trimCurves;
    if (!set || set->loops.count == 0) return nullptr;
    const int mode = set->kind == 0 ? 0 : set->kind == 2 ? 2 : 1;
    segment_loop_2d* chain = nullptr;
    for (auto* loop = static_cast<const LwCurveLoop*>(set->loops.first); loop && !C.interrupted;
         loop = loop->next) {
        if (!LwBeginSegmentList()) {
            LwDecompShortOfMemory();
            break;
        }
        int32_t flags;
        if (mode == 0) {
            flags = PointListLoop(loop);
        } else {
            // A loop made of one curve starts and ends at the same point when closed, so the first
            // chord has no length and the tests could accept it at once. Three forced levels give
            // at least 8 pieces, unless the maximum level is lower.
            const int min_depth = loop->elements.count == 1 ? 3 : 0;
            for (auto* e = static_cast<const LwCurveLoopElement*>(loop->elements.first);
                 e && !C.interrupted; e = e->next) {
                if (Equal(e->tStart, e->tEnd)) continue;
                if (mode == 2 && IsBsplineSpanCurve(e))
                    SubdivideSpans(e, min_depth);
                else
                    SubdivideCurve(Curve{e, false, 0}, e->tStart, e->tEnd, min_depth);
            }
            flags = kLwLoopUnclassified;
            // SubdivideCurve leaves out the end of each curve. In a closed loop the first point
            // stands for it, but an open loop needs its last point added here.
            if (!C.interrupted && !LwClosedCurveLoop(loop)) {
                const auto* last = static_cast<const LwCurveLoopElement*>(loop->elements.last);
                float uv[2];
                CurveUv(Curve{last, false, 0}, last->tEnd, uv);
                LwDecompVertex* v = LwDecompMakeVertex(uv[0], uv[1]);
                if (v) Add(v);
                flags = kLwLoopOpenPiece;
            }
        }
        if (C.interrupted || flags == 0) {
            // The list already begun has to be ended before it can be freed, so it goes into a
            // chain of its own and not into the result.
            segment_loop_2d* dropped = LwEndSegmentLoop(kLwLoopOpenPiece, nullptr);
            LwFreeSegmentLoops(&dropped, 1, nullptr);
            break;
        }
        // Read before LwEndSegmentLoop closes the list: an unchanged chain is a failure only if
        // there were segments to put in it.
        const bool any = LwSegmentListCount() > 0;
        segment_loop_2d* before = chain;
        chain = LwEndSegmentLoop(flags, chain);
        if (any && chain == before) {
            // The loop's record was refused: without the loop the trims cut another region.
            LwDecompShortOfMemory();
            break;
        }
    }
    if (C.interrupted) LwFreeSegmentLoops(&chain, 1, nullptr);
    return chain;
}

// Keeps only whether a loop is open, giving back the two flags that LwDecompMakeLoops assigns; any
// other classification is lost.
void LwDecompResetLoopFlags(segment_loop_2d* loops) {
    for (segment_loop_2d* l = loops; l; l = l->next)
        l->flags = (l->flags & LW_LOOP_OPEN) ? kLwLoopOpenPiece : kLwLoopUnclassified;
}

// Each loop becomes a polygon of its own. Loops taken from C.loops are only read, while the
// rectangle built here when there are none is freed before returning.
void LwDecompOutputBoundary() {
    segment_loop_2d* outline = nullptr;
    segment_loop_2d* loops = C.loops;
    if (!loops) {
        if (!LwBeginSegmentList()) {
            LwDecompShortOfMemory();
            return;
        }
        // The sides run round the rectangle head to tail: along vmin, up umax, back along vmax,
        // down umin. Each omits its end point, which is the next side's start.
        const Curve sides[4] = {{nullptr, true, C.vmin},
                                {nullptr, false, C.umax},
                                {nullptr, true, C.vmax},
                                {nullptr, false, C.umin}};
        const float from[4] = {C.umin, C.vmin, C.umax, C.vmax};
        const float to[4] = {C.umax, C.vmax, C.umin, C.vmin};
        int count = 4;
        if (C.type == kPrimDisk && Equal(C.umin, 0)) count = C.closedU ? 1 : 3;
        for (int i = 0; i < count && !C.interrupted; ++i)
            SubdivideCurve(sides[i], from[i], to[i], sides[i].along_u ? C.minLevelU : C.minLevelV);
        outline = LwEndSegmentLoop(kLwLoopRectangle, nullptr);
        if (C.interrupted) {
            LwFreeSegmentLoops(&outline, 1, nullptr);
            return;
        }
        loops = outline;
    }
    for (segment_loop_2d* l = loops; l && !C.interrupted; l = l->next) {
        // Two segments or fewer enclose no area.
        if (LwCountLoopSegments(l) <= 2) continue;
        int n = 0;
        for (segment_2d* p = l->first; p; p = p->next) {
            if (!gPoints.Reserve(n + 1)) {
                LwDecompShortOfMemory();
                break;
            }
            gPoints[n++] = static_cast<LwDecompVertex*>(p->data);
            // The segments may form a ring, so reaching the first one again ends the walk just as
            // null does.
            if (p->next == l->first) break;
        }
        if (C.interrupted) break;
        if (!LwBeginOutputPolygon()) {
            LwDecompShortOfMemory();
            break;
        }
        for (int i = 0; i < n && !C.interrupted; ++i) {
            // Mirroring turns the polygon's sense round, so the vertices are then put out
            // backwards.
            LwDecompVertex* v = gPoints[C.mirror ? n - 1 - i : i];
            if (!v || !v->vertexData) continue;
            // A use count of zero or less is taken to mean that the vertex data has not been
            // filled in yet.
            if (v->vertexData->useCount <= 0) LwDecompFillBlock(v);
            if (!LwAddOutputVertex(v->vertexData)) LwDecompShortOfMemory();
        }
        if (C.interrupted) break;
        if (LiPrimitive* polygon = LwEndOutputPolygon()) {
            LwCopyPrimitiveAttributes(polygon, C.primitive);
            LwLinkListAppend(C.output, polygon);
        }
    }
    gPoints.Release();
    // An interruption can leave a polygon begun but not ended, so the output is abandoned as a
    // whole.
    if (C.interrupted) LwAbandonOutput();
    LwFreeSegmentLoops(&outline, 1, nullptr);
}

void LwDrawCPrimitiveTrimCurves(LiPrimitive* primitive) {
    if (primitive->type == kPrimPatchMesh) {
        Message("(draw_cprimitive_trimcurves) Not implemented for PatchMesh");
        return;
    }
    segment_loop_2d* loops = LwDecompMakeLoops();
    for (segment_loop_2d* l = loops; l && !C.interrupted; l = l->next) {
        segment_2d* first = l->first;
        if (!first) continue;
        gLwProfileMove(static_cast<LwDecompVertex*>(first->data)->P);
        for (segment_2d* s = first->next; s && s != first; s = s->next)
            gLwProfileDraw(static_cast<LwDecompVertex*>(s->data)->P);
        // The walk stops before it returns to the first vertex, so only a closed loop gets the
        // line back to it.
        if (l->flags & LW_LOOP_CLOSED) gLwProfileDraw(static_cast<LwDecompVertex*>(first->data)->P);
    }
    LwFreeSegmentLoops(&loops, 1, nullptr);
    LwDecompRelease();
}
