// The preview scanline renderer (render mode 3, and depth images): one
// sample per pixel at its centre, span by span. Along a row it keeps the
// spans covering the current column, decides the nearest one only where
// spans start or end, shades whole runs with one polygon where the nearest
// cannot have changed, and resolves pixel by pixel only where depths may
// cross.
#include <cmath>
#include <initializer_list>

#include "kernel/hooks.h"
#include "kernel/render/scan.h"

namespace {

// Renders one row at a time from the active edge list into a row buffer. LwBeginPreviewScan
// chooses the span and background routines and allocates the buffer, LwPreviewScanRow runs once
// per row, and LwEndPreviewScan releases everything. Within a row, edges are paired into spans, a
// walk hands each column to one polygon or to the background, and the edges are then advanced.
// Edge x is in 1/256 of a pixel, with column c centred at 256 * c + 128. A polygon record holds
// only its current span, so a span must be primed before it is drawn.
typedef void (*SpanRoutine)(LwActivePoly* poly, int a, int b);
typedef void (*RunRoutine)(int a, int b);

uint8_t* gRow = nullptr;
int gPixelSize = 3;
SpanRoutine gSpan = nullptr;
RunRoutine gBackground = nullptr;
bool gBackgroundWantsDirection = false;
// Spans covering the current column, in ascending last column.
LwList gSpans = {nullptr, nullptr, 0};

// Columns are absolute, while the buffer begins at the region's left column x0.
inline uint8_t* Out(int column) {
    return gRow + static_cast<long>(column - gLwEnvironment.x0) * gPixelSize;
}

inline float XiOf(int column) {
    return (column - gLwEnvironment.x0) * gLwXiStep + gLwFirstXi;
}

// ---- Background runs ----

void ConstantBackground(int a, int b) {
    // The filler does not touch the shading sample, so alpha is cleared here to match the
    // background just written.
    gShadingSample.alpha = 0.0f;
    gLwBackgroundFiller(Out(a), b - a + 1);
}

void PerPixelBackground(int a, int b) { LwShadeBackgroundRun(Out(a), a, b, gBackgroundWantsDirection); }

void DepthBackground(int a, int b) {
    auto* out = reinterpret_cast<float*>(Out(a));
    // Writes a distance far beyond ordinary scene depths, which marks the pixel as having no
    // surface.
    for (int x = a; x <= b; ++x) *out++ = 1e20f;
}

// ---- Spans ----

// Both edges' attribute records at the current row, and the span's
// parameter at column a.
void PrepareEdges(LwActivePoly* poly, int a) {
    LwEdge* left = poly->left;
    LwEdge* right = poly->right;
    for (LwEdge* e : {left, right}) {
        // The fraction of the edge's height covered at this row, from which its attributes are
        // interpolated.
        e->t = (e->current.y - e->top[1]) * e->inv_dy;
        LwInterpolateEdge(e);
    }
    const int32_t xl = left->current.x, xr = right->current.x;
    if (xr != xl) {
        // The parameter runs from 0 at the left edge to 1 at the right and is sampled at column
        // centres. With xl = 1290 and xr = 2314 the step is 256 / 1024 = 0.25, and column 5 starts
        // at (1280 - 1290 + 128) / 1024, about 0.115.
        poly->span_step = 256.0f / (xr - xl);
        poly->span_t = (256.0f * a - xl + 128.0f) * poly->span_step / 256.0f;
    } else {
        // A span of no width would divide by zero, so it takes the left edge's values.
        poly->span_step = 0.0f;
        poly->span_t = 0.0f;
    }
    poly->w_span = right->attributes->clip[3] - left->attributes->clip[3];
}

// Shades every column from a to b at its centre. The sample's xp and xi advance with the output
// pointer and the span parameter, so all four must step together.
void ColourSpan(LwActivePoly* poly, int a, int b) {
    LwBeginPolygonShading(poly, 0);
    PrepareEdges(poly, a);
    LiShadingSample& s = gShadingSample;
    s.xp = a;
    s.xi = XiOf(a);
    LwVertexHeader* la = poly->left->attributes;
    LwVertexHeader* ra = poly->right->attributes;
    uint8_t* out = Out(a);
    float t = poly->span_t;
    for (int x = a; x <= b; ++x) {
        LwShadeSpanSample(la, ra, t, poly->w_span);
        out = gLwPixelWriter(out, s.Co);
        t += poly->span_step;
        s.xi += gLwXiStep;
        s.xp += 1;
    }
    poly->span_t = t;
}

// The world point at span parameter t between the two edge records.
inline void SpanPoint(const LwActivePoly* poly, float t, double p[3]) {
    const LwVertexHeader* l = poly->left->attributes;
    const LwVertexHeader* r = poly->right->attributes;
    double e = 0.0;
    if (t >= 1.0f)
        e = 1.0;
    else if (t > 0.0f)
        e = double(t) * l->clip[3] / (double(r->clip[3]) - double(t) * poly->w_span);
    for (int i = 0; i < 3; ++i) p[i] = (1.0 - e) * l->P[i] + e * r->P[i];
}

void DepthSpanPerspective(LwActivePoly* poly, int a, int b) {
    LwNoAttributes();
    PrepareEdges(poly, a);
    const float* eye = gLwEnvironment.view_eye;
    // Internal renders get the squared distance from the eye, which spares a root per pixel;
    // whoever reads that buffer must compare squares.
    const bool squared = gLwEnvironment.internal_render != 0;
    auto* out = reinterpret_cast<float*>(Out(a));
    float t = poly->span_t;
    for (int x = a; x <= b; ++x, t += poly->span_step) {
        double p[3];
        SpanPoint(poly, t, p);
        const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        *out++ = static_cast<float>(squared ? d2 : std::sqrt(d2));
    }
}

// Depth here is measured along D from the view eye, less the hither distance, so a point at the
// hither distance stores 0.
void DepthSpanParallel(LwActivePoly* poly, int a, int b) {
    LwNoAttributes();
    PrepareEdges(poly, a);
    const LwEnvironment& e = gLwEnvironment;
    auto* out = reinterpret_cast<float*>(Out(a));
    float t = poly->span_t;
    for (int x = a; x <= b; ++x, t += poly->span_step) {
        double p[3];
        SpanPoint(poly, t, p);
        double along = 0.0;
        for (int i = 0; i < 3; ++i) along += double(e.D[i]) * (p[i] - e.view_eye[i]);
        *out++ = static_cast<float>(along - e.effective_hither);
    }
}

// ---- The walk along a row ----

inline LwEdge* Marked(LwEdge* e) {
    while (e && !(e->starts_span && e->span_right)) e = e->next;
    return e;
}

// The depth of the span that `edge` starts, at column c.
inline int64_t StartDepth(const LwEdge* edge, int c) {
    return int64_t(edge->current.z) +
           (int64_t(256) * c + 128 - edge->current.x) * edge->poly->dzdx / 256;
}

// Steps the depth from the column it was last taken at, in either direction: the walk looks ahead
// to an event and may then go back to resolve the columns before it. Only the returned value is
// saturated, so the running depth stays exact.
inline int32_t DepthAt(LwActivePoly* poly, int d) {
    poly->depth += int64_t(d - poly->depth_column) * poly->dzdx;
    poly->depth_column = d;
    return LwSaturateDepth(poly->depth);
}

// Makes `edge`'s span the polygon's current one, at column c.
inline void Prime(LwEdge* edge, int c) {
    LwActivePoly* poly = edge->poly;
    poly->left = edge;
    poly->right = edge->span_right;
    poly->span_last = edge->span_last;
    poly->depth = StartDepth(edge, c);
    poly->depth_column = c;
}

// Keeps the list in ascending last column, which lets the walk read the next ending span off the
// front.
void AddSpan(LwEdge* edge, int c) {
    Prime(edge, c);
    LwActivePoly* poly = edge->poly;
    poly->in_list = 1;
    auto* first = static_cast<LwActivePoly*>(static_cast<void*>(gSpans.first));
    if (!first || poly->span_last <= first->span_last) {
        LwListPushFront(&gSpans, poly);
        return;
    }
    LwActivePoly* at = first;
    while (at->next && at->next->span_last <= poly->span_last) at = at->next;
    LwListInsertAfter(&gSpans, at, poly);
}

// Looks at the front only. That is enough because the walk stops at every column where a listed
// span ends, so no earlier end can be left in the list.
void LeaveAt(int d) {
    for (;;) {
        auto* first = static_cast<LwActivePoly*>(static_cast<void*>(gSpans.first));
        if (!first || first->span_last != d) return;
        LwListPopFront(&gSpans);
        first->in_list = 0;
    }
}

// The nearest listed span at column d (the earliest of equal ones).
LwActivePoly* NearestAt(int d) {
    LwActivePoly* best = nullptr;
    int32_t best_depth = 0;
    for (auto* p = static_cast<LwActivePoly*>(static_cast<void*>(gSpans.first)); p; p = p->next) {
        const int32_t z = DepthAt(p, d);
        if (!best || z < best_depth) {
            best = p;
            best_depth = z;
        }
    }
    return best;
}

inline void Draw(LwActivePoly* poly, int a, int b) {
    if (a <= b) gSpan(poly, a, b);
}

}  // namespace

// Needs at least one listed span, with all of them covering x0 to x1. Columns won by the same
// polygon in succession are gathered and drawn as one piece. Of equal depths the last listed wins,
// unlike in NearestAt.
void LwNearestPerPixel(int x0, int x1) {
    if (x0 > x1) return;
    LwActivePoly* winner = nullptr;
    int32_t best = 0;
    for (auto* p = static_cast<LwActivePoly*>(static_cast<void*>(gSpans.first)); p; p = p->next) {
        const int32_t z = DepthAt(p, x0);
        if (!winner || z <= best) {
            winner = p;
            best = z;
        }
    }
    int from = x0;
    for (int x = x0 + 1; x <= x1; ++x) {
        LwActivePoly* now = nullptr;
        for (auto* p = static_cast<LwActivePoly*>(static_cast<void*>(gSpans.first)); p;
             p = p->next) {
            p->depth += p->dzdx;
            p->depth_column = x;
            const int32_t z = LwSaturateDepth(p->depth);
            // The first span is taken unconditionally because best still holds the previous
            // column's depth.
            if (!now || z <= best) {
                now = p;
                best = z;
            }
        }
        if (now != winner) {
            Draw(winner, from, x - 1);
            winner = now;
            from = x;
        }
    }
    Draw(winner, from, x1);
}

// Returns 0 when the row buffer or the scan conversion cannot be set up, with the buffer already
// freed. The pixel size is set first because the allocation depends on it.
int LwBeginPreviewScan() {
    const LwEnvironment& e = gLwEnvironment;
    gPixelSize = LwPixelSize(e.pixel_type);
    gBackgroundWantsDirection = false;
    if (e.pixel_type == kPixelDepth) {
        gSpan = e.perspective ? DepthSpanPerspective : DepthSpanParallel;
        gBackground = DepthBackground;
    } else {
        gSpan = ColourSpan;
        gBackground = ConstantBackground;
        // A background routine replaces the constant fill for colour images only; depth images
        // always store their far value.
        if (gLwBackgroundRoutine) {
            gBackground = PerPixelBackground;
            gBackgroundWantsDirection = LwBackgroundWantsDirection();
        }
    }
    gRow = static_cast<uint8_t*>(
        LwAllocateRenderMemory(static_cast<long>(e.region_width) * gPixelSize));
    if (!gRow) return 0;
    if (!LwBeginScanConversion()) {
        LwFreeRenderMemory(gRow);
        gRow = nullptr;
        return 0;
    }
    LwListInit(&gLwActiveEdges);
    LwListInit(&gSpans);
    gLwEnvironment.row_buffer = gRow;
    return 1;
}

void LwEndPreviewScan() {
    // The spans list holds no record of its own (its polygons live with their edges).
    LwListInit(&gSpans);
    LwEndScanConversion();
    LwFreeRenderMemory(gRow);
    gRow = nullptr;
    gLwEnvironment.row_buffer = nullptr;
}

// Expects the active edges of this row in ascending x: both the inside test and the walk take them
// in list order.
void LwPreviewScanRow(int) {
    const int x0 = gLwEnvironment.x0, x1 = gLwEnvironment.x1;
    // 1. Where spans start and end on this row.
    for (auto* e = static_cast<LwEdge*>(static_cast<void*>(gLwActiveEdges.first)); e; e = e->next) {
        LwActivePoly* poly = e->poly;
        e->outside_before = poly->outside;
        // Each crossing flips the polygon between outside and inside, so a concave polygon can
        // yield several spans in a row.
        poly->outside ^= 1;
        const int32_t x = e->current.x;
        const int f = x & 255, c = x >> 8;
        if (e->outside_before) {
            // A span starts at the first column whose centre lies right of the edge and ends at
            // the last whose centre is on or left of it. An edge at x = 1408, exactly the centre
            // of column 5, ends one span at column 5 and starts its neighbour at column 6, so
            // shared edges leave neither gap nor overlap.
            e->first_column = f < 128 ? c : c + 1;
            e->starts_span = 1;
            e->span_right = nullptr;
            poly->span_start = e;
        } else {
            e->first_column = f < 128 ? c - 1 : c;
            e->starts_span = 0;
            LwEdge* start = poly->span_start;
            if (start && start->starts_span && !start->span_right) {
                // The span covers no column centre and is dropped. From x = 1290 to 1300 it would
                // start at column 5 and end at column 4.
                if (e->first_column < start->first_column) {
                    start->starts_span = 0;
                } else {
                    start->span_last = e->first_column;
                    start->span_right = e;
                }
            }
        }
    }
    // 2. The walk.
    LwListInit(&gSpans);
    int c = x0;
    LwEdge* next = Marked(static_cast<LwEdge*>(static_cast<void*>(gLwActiveEdges.first)));
    // Each pass begins at column c with everything to its left already written.
    while (next || gSpans.count > 0) {
        // (a) The nearest span at c.
        LwActivePoly* nearest;
        int32_t nearest_depth;
        if (gSpans.count == 0) {
            if (next->first_column > c) gBackground(c, next->first_column - 1);
            c = next->first_column;
            AddSpan(next, c);
            nearest = next->poly;
            nearest_depth = LwSaturateDepth(nearest->depth);
            next = Marked(next->next);
        } else {
            nearest = NearestAt(c);
            nearest_depth = LwSaturateDepth(nearest->depth);
        }
        while (next && next->first_column == c) {
            AddSpan(next, c);
            const int32_t z = LwSaturateDepth(next->poly->depth);
            // The strict test keeps the span found earlier when depths are equal.
            if (z < nearest_depth) {
                nearest = next->poly;
                nearest_depth = z;
            }
            next = Marked(next->next);
        }
        // Spans ending at c leave before the run starts, so every later event lies beyond c. An
        // in_list of 0 then shows that the nearest span was one of them.
        LeaveAt(c);
        // (b) A nearest span that ends here is drawn on its own.
        if (!nearest->in_list) {
            Draw(nearest, c, c);
            c += 1;
            continue;
        }
        // (c) A run.
        LwActivePoly* n = nearest;
        // Over the run, b is the first column not yet drawn, e the last event examined, and n the
        // nearest span from b to e. Depth is linear along a row, so a span nearest at two
        // successive events is nearest between them too, and drawing can wait.
        int b = c, e = c;
        for (bool running = true; running;) {
            auto* first = static_cast<LwActivePoly*>(static_cast<void*>(gSpans.first));
            // The next event is the nearer of the next span start and the first span end; a start
            // wins when both fall on one column. The list cannot be empty here, because the run
            // goes on only while its nearest span reaches past the event.
            const bool start = next && next->first_column <= first->span_last;
            const int d = start ? next->first_column : first->span_last;
            LwActivePoly* m = NearestAt(d);
            const int32_t m_depth = LwSaturateDepth(m->depth);
            if (start) {
                // The nearest of the spans starting at d (the latest of equal ones).
                LwEdge* s_edge = nullptr;
                int64_t s_depth = 0;
                for (LwEdge* x = next; x && x->first_column == d; x = Marked(x->next)) {
                    const int32_t z = LwSaturateDepth(StartDepth(x, d));
                    if (!s_edge || z <= s_depth) {
                        s_edge = x;
                        s_depth = z;
                    }
                }
                bool ends = false;
                // A new span comes in front at d, so what lies before it is finished up to d - 1.
                // If n and m differ, the depths crossed somewhere after e, and only the columns
                // from e on are resolved one by one.
                if (s_depth < m_depth) {
                    if (n == m) {
                        Draw(n, b, d - 1);
                    } else {
                        if (b < e) Draw(n, b, e - 1);
                        LwNearestPerPixel(e, d - 1);
                    }
                    // A new front span one column wide is drawn at once, since LeaveAt below
                    // removes it. It has to be primed first, as AddSpan has not yet run for it.
                    if (s_edge->span_last == d) {
                        Prime(s_edge, d);
                        Draw(s_edge->poly, d, d);
                        c = d + 1;
                        ends = true;
                    } else {
                        n = s_edge->poly;
                        b = c = e = d;
                    }
                } else if (d == m->span_last) {
                    if (n == m) {
                        Draw(n, b, d);
                    } else {
                        if (b < e) Draw(n, b, e - 1);
                        LwNearestPerPixel(e, d);
                    }
                    c = d + 1;
                    ends = true;
                } else if (n != m) {
                    if (b < e) Draw(n, b, e - 1);
                    LwNearestPerPixel(e, d - 1);
                    n = m;
                    b = c = d;
                }
                if (!ends) e = d;
                // The starting spans join only now, because the per-pixel pass above must see just
                // the spans that cover the columns before d.
                while (next && next->first_column == d) {
                    AddSpan(next, d);
                    next = Marked(next->next);
                }
                running = !ends;
            } else if (n == m && d != m->span_last) {
                e = d;
            } else if (n == m) {
                Draw(n, b, d);
                c = d + 1;
                running = false;
            } else {
                if (b < e) Draw(n, b, e - 1);
                LwNearestPerPixel(e, d);
                c = d + 1;
                running = false;
            }
            LeaveAt(d);
        }
    }
    // 3. The rest of the row.
    if (c <= x1) gBackground(c, x1);
    // 4. Every edge to the next row.
    auto* e = static_cast<LwEdge*>(static_cast<void*>(gLwActiveEdges.first));
    while (e) {
        // Taken before the edge may be unlinked and released.
        LwEdge* following = e->next;
        // An edge is dropped once the next row, 256 units further down, lies past its bottom; one
        // that ends exactly on that row is kept.
        if (e->bottom[1] < e->current.y + 256) {
            LwListRemove(&gLwActiveEdges, e);
            LwActivePoly* poly = e->poly;
            LwReleaseEdge(e);
            // The polygon record is shared by its edges and returns to the free list with the last
            // of them.
            if (--poly->edge_count <= 0) LwFreeListPut(gLwActivePolyRecords, poly);
        } else {
            LwAdvanceEdge(e);
        }
        e = following;
    }
}

bool LwBackgroundWantsDirection() {
    LiShaderComponent* component = nullptr;
    void* block = nullptr;
    LwGetCurrentBackground(&component, &block);
    return component && component->requirements.unitI;
}

// The background shaded pixel by pixel over columns a..b of a row, written from out.
void LwShadeBackgroundRun(uint8_t* out, int a, int b, bool wantsDirection) {
    // The caller must have set the sample's yi for this row; only xi and xp are stepped here.
    LiShadingSample& s = gShadingSample;
    s.alpha = 0.0f;
    s.xp = a;
    s.xi = (a - gLwEnvironment.x0) * gLwXiStep + gLwFirstXi;
    for (int x = a; x <= b; ++x) {
        if (wantsDirection) LwEyeRayDirection(s.unitI, s.xi, s.yi);
        gLwBackgroundRoutine(gLwBackgroundBlock);
        // The routine may have changed alpha, and the RGBA writer reads it from the sample, so it
        // is cleared again before each write.
        s.alpha = 0.0f;
        out = gLwPixelWriter(out, s.Cb);
        s.xi += gLwXiStep;
        s.xp += 1;
    }
}
