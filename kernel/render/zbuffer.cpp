// The z-buffer renderer (render modes 5 flat, 6 Gouraud and 10 Phong):
// polygon by polygon into a one-row depth buffer, every polygon crossing the
// row filled span by span where it is at least as near as what the row
// holds. All three light the state's representative colour with the flat
// shader stack; the background is a constant colour.
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/freelisttake.h"
#include "kernel/render/listinline.h"
#include "kernel/render/scan.h"
#include "kernel/render/vectorunit.h"

namespace {

// Renders an image row by row from the list of active polygons. LwBeginZBuffer picks the span
// routine and allocates one row of pixels and one of depths; it must succeed before LwZBufferRow
// is called, and LwEndZBuffer releases both. For each row the background is laid down, the depths
// are reset, and each polygon's edge pairs are depth tested, with every run of pixels won handed
// to the span routine. The same walk then moves the polygon's edges to the next row, so rows must
// be taken in order, one after another.
typedef void (*SpanRoutine)(LwActivePoly* poly, LwEdge* left, LwEdge* right, int x0, int x1);

// The row's pixels and depths, allocated in LwBeginZBuffer. Both start at the region's left
// column, not at column 0.
uint8_t* gRow = nullptr;
int32_t* gDepths = nullptr;
int gPixelSize = 3;
SpanRoutine gSpan = nullptr;

// With x0 = 100 and 3 bytes a pixel, column 104 starts at byte 12.
inline uint8_t* Out(int column) {
    return gRow + static_cast<long>(column - gLwEnvironment.x0) * gPixelSize;
}

// How far down the edge the current row lies, from 0 at the top vertex; the callers use it as the
// weight of the bottom vertex.
inline float EdgeFraction(const LwEdge* e) {
    return (e->current.y - e->top[1]) * e->inv_dy;
}

// ---- Flat polygons ----

void FlatBegin(LwActivePoly* poly) {
    LwBeginVertexShading(poly);
    poly->colour[0] = poly->colour[1] = poly->colour[2] = 0.0f;
}

// Adds the colour of the edge's first vertex only. Going round a closed polygon each vertex is the
// first of one edge, so each is counted once. The same routine serves both edge slots of the
// handlers, since the edge's direction does not matter here.
void FlatEdge(LwEdge* edge, LwVertexHeader* prev, LwVertexHeader*) {
    LwShadeVertex(prev);
    LwActivePoly* poly = edge->poly;
    for (int i = 0; i < 3; ++i) poly->colour[i] += gShadingSample.Co[i];
}

// Turns the sum into the mean of the vertex colours. It has to run while edge_count still covers
// all the edges, because LwZBufferRow lowers that count as edges end. A quadrilateral with reds
// 0.2, 0.4, 0.4 and 0.6 gets 0.4.
void FlatFinish(LwActivePoly* poly) {
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = poly->colour[i] / poly->edge_count;
    const int type = gLwEnvironment.pixel_type;
    // Byte formats are quantized once here, so their span routines only copy; for other formats
    // the mean goes back into colour as floats.
    if (type == kPixelRGB || type == kPixelRGBA) {
        for (int i = 0; i < 3; ++i) poly->colour_bytes[i] = LwQuantizeByte(c[i]);
    } else {
        for (int i = 0; i < 3; ++i) poly->colour[i] = c[i];
    }
}

void FlatSpanBytes(LwActivePoly* poly, LwEdge*, LwEdge*, int x0, int x1) {
    uint8_t* out = Out(x0);
    const uint8_t r = poly->colour_bytes[0], g = poly->colour_bytes[1], b = poly->colour_bytes[2];
    for (int x = x0; x <= x1; ++x, out += 3) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
}

void FlatSpanBytesAlpha(LwActivePoly* poly, LwEdge*, LwEdge*, int x0, int x1) {
    uint8_t* out = Out(x0);
    const uint8_t r = poly->colour_bytes[0], g = poly->colour_bytes[1], b = poly->colour_bytes[2];
    for (int x = x0; x <= x1; ++x, out += 4) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = 255;
    }
}

// A pixel is three floats, 12 bytes, copied without conversion.
void FlatSpanFloats(LwActivePoly* poly, LwEdge*, LwEdge*, int x0, int x1) {
    uint8_t* out = Out(x0);
    for (int x = x0; x <= x1; ++x, out += 12) std::memcpy(out, poly->colour, 12);
}

// ---- Gouraud polygons ----

void GouraudBegin(LwActivePoly* poly) {
    LwBeginPolygonShading(poly, 1);
    LwShareVertexColours();
    // Empties the one-entry cache, so that the first edge of a polygon fetches both its ends
    // through LwVertexColour.
    gLwHandlers.cached_vertex = nullptr;
}

// Shades the two ends of an edge, the previous one from the cache when it
// was the vertex shaded last.
void GouraudEdge(LwEdge* edge, LwVertexHeader* prev, LwVertexHeader* cur, bool prev_is_top) {
    LwRenderHandlers& h = gLwHandlers;
    float before[3];
    if (prev == h.cached_vertex)
        std::memcpy(before, h.cached_colour, sizeof before);
    else
        LwVertexColour(prev, before);
    // The current vertex is shaded straight into the cache, as the next edge usually starts from
    // it. This must come after the previous colour is copied out, since it overwrites that entry.
    LwVertexColour(cur, h.cached_colour);
    h.cached_vertex = cur;
    // The polygon's outline runs down some edges and up others, so the two colours are stored by
    // height, not by the order of the vertices.
    std::memcpy(prev_is_top ? edge->top_colour : edge->bottom_colour, before, sizeof before);
    std::memcpy(prev_is_top ? edge->bottom_colour : edge->top_colour, h.cached_colour,
                sizeof before);
}

// Either way down: one routine for both, so that the call's target does not
// change from edge to edge.
void GouraudEither(LwEdge* edge, LwVertexHeader* prev, LwVertexHeader* cur) {
    GouraudEdge(edge, prev, cur, edge->top_vertex == prev);
}

// Linear blend down the edge: a quarter of the way from the top, the colour is 0.75 of the top one
// plus 0.25 of the bottom one.
inline void EdgeColour(const LwEdge* e, float c[3]) {
    const float d = EdgeFraction(e), r = 1.0f - d;
    for (int i = 0; i < 3; ++i) c[i] = r * e->top_colour[i] + d * e->bottom_colour[i];
}

// Blends the edge colours across the full width between the edges, not across x0 .. x1. The span
// may be just one visible run of several, and each run must continue the same gradient.
void GouraudSpan(LwActivePoly*, LwEdge* left, LwEdge* right, int x0, int x1) {
    float cl[3], cr[3], c[3], step[3] = {0.0f, 0.0f, 0.0f};
    EdgeColour(left, cl);
    EdgeColour(right, cr);
    const int32_t xl = left->current.x, xr = right->current.x;
    std::memcpy(c, cl, sizeof c);
    // Edges that meet at one x have no width to divide by; the left colour is then used with a
    // zero step.
    if (xr != xl) {
        // Edge positions are in 1/256 pixel, so g is the share of the width that one pixel covers.
        const float g = 256.0f / (xr - xl);
        // Share of the width at the centre of pixel x0. With edges at 2560 and 3584 (columns 10
        // and 14) and x0 = 10, g is 0.25 and at is 128 * 0.25 / 256 = 0.125; the next centres fall
        // at 0.375, 0.625 and 0.875.
        const float at = (256.0f * x0 - xl + 128.0f) * g / 256.0f;
        for (int i = 0; i < 3; ++i) {
            c[i] = cl[i] + (cr[i] - cl[i]) * at;
            step[i] = (cr[i] - cl[i]) * g;
        }
    }
    gShadingSample.alpha = 1.0f;
    uint8_t* out = Out(x0);
    for (int x = x0; x <= x1; ++x) {
        // The writer returns the place of the next pixel, so the loop needs no knowledge of the
        // pixel size.
        out = gLwPixelWriter(out, c);
        c[0] += step[0];
        c[1] += step[1];
        c[2] += step[2];
    }
}

// ---- Phong polygons ----

// Position and normal of an edge at the current row (world space).
void EdgePoint(const LwEdge* e, int normal_offset, float p[3], float n[3]) {
    // The same weights as for colours, applied here to the world positions and normals of the
    // edge's two vertices.
    const float d = EdgeFraction(e), r = 1.0f - d;
    const LwVertexHeader* a = e->top_vertex;
    const LwVertexHeader* b = e->bottom_vertex;
    for (int i = 0; i < 3; ++i) p[i] = r * a->P[i] + d * b->P[i];
    // A negative offset means that the vertices carry no normals. n is then left as the caller set
    // it.
    if (normal_offset < 0) return;
    // The normal lies at a byte offset set by the polygon's vertex format, hence the arithmetic on
    // char pointers.
    const float* na = reinterpret_cast<const float*>(reinterpret_cast<const char*>(a) + normal_offset);
    const float* nb = reinterpret_cast<const float*>(reinterpret_cast<const char*>(b) + normal_offset);
    for (int i = 0; i < 3; ++i) n[i] = r * na[i] + d * nb[i];
    const float k = 1.0f / LwFastRoot(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i) n[i] *= k;
}

// Interpolates position and normal across the span and runs the reflectance stage at every pixel.
// What is constant over the polygon (shaders, plane normal, facing) is set again for each span,
// because spans of different polygons follow one another in a row and share one shading sample.
void PhongSpan(LwActivePoly* poly, LwEdge* left, LwEdge* right, int x0, int x1) {
    LiPrimitive* primitive = poly->primitive;
    // A polygon without a primitive, or a primitive without a state, is drawn with the default
    // state.
    LiState* state = primitive && primitive->state ? primitive->state : LwGetDefaultState();
    LwKeepShaders(state, 1, 1);
    const LwShadingStages& st = gShadingStages;
    LiShadingSample& s = gShadingSample;
    float plane[4];
    LwWorldPlane(poly, plane);
    for (int i = 0; i < 3; ++i) s.Ng[i] = plane[i];
    for (int i = 0; i < 3; ++i) s.P[i] = left->top_vertex->P[i];
    s.primitive = primitive;
    s.surface = poly->polygon;
    s.two_sided = primitive ? primitive->twoSided : 0;
    // Only two-sided primitives are turned to face the viewer; for others the flag stays 0 even
    // when they are seen from behind.
    s.reverse = s.two_sided && LwSeenFromBehind(plane) ? 1 : 0;
    if (s.reverse)
        for (float& x : s.Ng) x = -x;
    const int normal_offset = poly->polygon->format ? poly->polygon->format->offsetN : -1;
    const bool normals = normal_offset >= 0;
    // The plane normal has been flipped above already; this sign does the same for interpolated
    // normals when they are scaled to unit length.
    const float turn = s.reverse ? -1.0f : 1.0f;
    float pl[3], pr[3], nl[3] = {0, 0, 0}, nr[3] = {0, 0, 0};
    EdgePoint(left, normal_offset, pl, nl);
    EdgePoint(right, normal_offset, pr, nr);
    float p[3], n[3], dp[3] = {0, 0, 0}, dn[3] = {0, 0, 0};
    std::memcpy(p, pl, sizeof p);
    std::memcpy(n, nl, sizeof n);
    const int32_t xl = left->current.x, xr = right->current.x;
    if (xr != xl) {
        const float g = 256.0f / (xr - xl);
        // Share of the edge-to-edge width at the first pixel's centre, as in GouraudSpan, so that
        // a run starting in mid-span gets the right position and normal.
        const float at = (256.0f * x0 - xl + 128.0f) * g / 256.0f;
        for (int i = 0; i < 3; ++i) {
            p[i] = pl[i] + (pr[i] - pl[i]) * at;
            dp[i] = (pr[i] - pl[i]) * g;
            if (normals) {
                n[i] = nl[i] + (nr[i] - nl[i]) * at;
                dn[i] = (nr[i] - nl[i]) * g;
            }
        }
    }
    const float* colour = state->representative_colour;
    s.alpha = 1.0f;
    uint8_t* out = Out(x0);
    for (int x = x0; x <= x1; ++x) {
        // Set afresh for each pixel, since the reflectance stage works on the shared sample and
        // its result must not carry over to the next one. Without a reflectance stage this colour
        // is written as it is.
        std::memcpy(s.Co, colour, sizeof s.Co);
        std::memcpy(s.Pw, p, sizeof s.Pw);
        // The view direction changes from pixel to pixel only in perspective; otherwise the
        // sample's own direction is left alone.
        if (s.perspective) {
            for (int i = 0; i < 3; ++i) s.I[i] = p[i] - s.E[i];
            const float k = 1.0f / LwFastRoot(s.I[0] * s.I[0] + s.I[1] * s.I[1] + s.I[2] * s.I[2]);
            for (int i = 0; i < 3; ++i) s.unitI[i] = s.I[i] * k;
        }
        if (normals) {
            // Blending shortens normals, so each pixel scales again: halfway between (1, 0, 0) and
            // (0, 1, 0) lies (0.5, 0.5, 0), of length about 0.71. The sum n itself stays unscaled
            // so that its steps remain linear.
            const float k = turn / LwFastRoot(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int i = 0; i < 3; ++i) s.N[i] = n[i] * k;
        } else {
            // With no vertex normals the plane normal serves for the whole span, already turned to
            // the viewer if need be.
            std::memcpy(s.N, s.Ng, sizeof s.N);
        }
        if (st.reflectance) st.reflectance(st.reflectance_block);
        out = gLwPixelWriter(out, s.Co);
        for (int i = 0; i < 3; ++i) {
            p[i] += dp[i];
            n[i] += dn[i];
        }
    }
}

void BackgroundRow(int x0, int x1) {
    gLwBackgroundFiller(Out(x0), x1 - x0 + 1);
}

// Spans this long or longer are depth tested by the vector unit.
constexpr int kVectorSpan = 8;
// Room a vector may read and write back beyond the row's depths.
constexpr int kDepthSlack = 16;

// The depth test of span [xl, xr] by the vector unit, 64 pixels at a time;
// the runs of pixels won are filled as the plain loop fills them, one call a
// run however many blocks it crosses.
void VectorSpan(LwActivePoly* poly, LwEdge* left, LwEdge* right, int32_t* depths, int xl, int xr,
                int64_t z, int64_t dzdx) {
    // First column of the run being gathered, or -1 when there is none. It lives outside the block
    // loop so that a run can cross from one block into the next.
    int open = -1;
    for (int x = xl; x <= xr;) {
        const int n = xr - x + 1 < 64 ? xr - x + 1 : 64;
        const uint64_t pass = LwDepthSpanPass(depths + x, n, static_cast<int32_t>(z),
                                              static_cast<int32_t>(dzdx));
        // Bits of the pixels in this block. A full block is a case of its own because a 64-bit
        // value must not be shifted by 64.
        const uint64_t within = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
        // Masked so that bits past a short block do not look like lost pixels; a run reaching the
        // block's end therefore stays open.
        const uint64_t lost = ~pass & within;
        int i = 0;
        while (i < n) {
            // Looks for the next pixel won when no run is open, and then for the next one lost.
            // For a span from column 10, columns 70 to 77 won are bits 60 to 63 of the first block
            // and 0 to 3 of the second: open stays 70, the first lost bit is 4 at x = 74, and one
            // call fills 70 to 77.
            if (open < 0) {
                const uint64_t won = i < 64 ? pass >> i : 0;
                if (!won) break;
                i += __builtin_ctzll(won);
                open = x + i;
            }
            const uint64_t ends = lost >> i;
            // No lost pixel remains in the block, so the run goes on into the next one or is
            // closed after the loop.
            if (!ends) break;
            i += __builtin_ctzll(ends);
            poly->left = left;
            poly->right = right;
            gSpan(poly, left, right, open, x + i - 1);
            open = -1;
        }
        x += n;
        z += int64_t(n) * dzdx;
    }
    // A run that reaches the end of the span meets no lost pixel, so it is filled here.
    if (open >= 0) {
        poly->left = left;
        poly->right = right;
        gSpan(poly, left, right, open, xr);
    }
}

}  // namespace

// Both edge slots hold the same routine, here and in the Gouraud table below. Only the flat table
// has a finishing step, because its one colour is known only after all the edges have been
// visited.
const LwRenderHandlers kLwFlatHandlers = {nullptr,  FlatBegin, FlatEdge, FlatEdge, FlatFinish,
                                          LwInsertPendingEdge, 0, 0, 0, 0, nullptr, {0, 0, 0}};
const LwRenderHandlers kLwGouraudHandlers = {nullptr, GouraudBegin, GouraudEither,
                                             GouraudEither, nullptr, LwInsertPendingEdge,
                                             0,       0,            0,
                                             0,       nullptr,     {0, 0, 0}};

// Returns 1 when the rows can be drawn. On failure it gives back what it had obtained, resets the
// pointers and returns 0, leaving the environment's row_buffer as it was.
int LwBeginZBuffer() {
    const LwEnvironment& e = gLwEnvironment;
    gPixelSize = LwPixelSize(e.pixel_type);
    switch (gLwRenderType) {
    case kRenderFlatZ:
        gSpan = e.pixel_type == kPixelFloat || e.pixel_type == kPixelFloatClamped ? FlatSpanFloats
                : e.pixel_type == kPixelRGBA                                        ? FlatSpanBytesAlpha
                                                                                    : FlatSpanBytes;
        break;
    case kRenderGouraudZ: gSpan = GouraudSpan; break;
    default: gSpan = PhongSpan; break;
    }
    gRow = static_cast<uint8_t*>(
        LwAllocateRenderMemory(static_cast<long>(e.region_width) * gPixelSize));
    // The slack past the last column is for the vector loops, which read and write back whole
    // vectors.
    gDepths = static_cast<int32_t*>(LwAllocateRenderMemory(
        static_cast<long>(e.region_width + kDepthSlack) * long(sizeof(int32_t))));
    // Without room for them every vertex is shaded where it is used.
    if (gLwRenderType == kRenderGouraudZ) LwBeginVertexColours();
    if (!gRow || !gDepths || !LwBeginScanConversion()) {
        LwEndVertexColours();
        LwFreeRenderMemory(gRow);
        LwFreeRenderMemory(gDepths);
        gRow = nullptr;
        gDepths = nullptr;
        return 0;
    }
    LwListInit(&gLwActivePolys);
    gLwEnvironment.row_buffer = gRow;
    return 1;
}

void LwEndZBuffer() {
    LwEndScanConversion();
    LwEndVertexColours();
    LwFreeRenderMemory(gRow);
    LwFreeRenderMemory(gDepths);
    gRow = nullptr;
    gDepths = nullptr;
    gLwEnvironment.row_buffer = nullptr;
}

// Draws one row and prepares the active polygons for the next. Nothing here clips a span to the
// region, so edges must already lie within it.
void LwZBufferRow(int row) {
    const LwEnvironment& env = gLwEnvironment;
    const int x0 = env.x0;
    BackgroundRow(x0, env.x1);
    if (gLwActivePolys.count == 0) return;
    // The largest depth there is: as ties go to the newcomer, any polygon wins against an
    // untouched pixel.
    for (int i = 0; i < env.region_width; ++i) gDepths[i] = 2147483647;
    // Shifted so that the array is indexed by image column, not by position in the region.
    int32_t* depths = gDepths - x0;
    const bool vector = LwVectorUnitInUse() != kLwVectorNone;
    // Pending edges are filed by row counted from the top of the region: row 7 with y0 = 5 makes
    // the next one 3.
    const int next_row = row - env.y0 + 1;
    // One walk of the polygons: a polygon's spans read its own edges alone,
    // so each is drawn, stepped to the next row and given the edges that
    // start there before the next polygon is drawn.
    auto* poly = static_cast<LwActivePoly*>(static_cast<void*>(gLwActivePolys.first));
    while (poly) {
        // Taken first, because the polygon's record may be given back before the end of this pass.
        LwActivePoly* following = poly->next;
        const int64_t dzdx = poly->dzdx;
        // Edges are taken in pairs, the first opening a span and the second closing it; the gap
        // between one pair and the next is outside the polygon.
        for (auto* left = static_cast<LwEdge*>(static_cast<void*>(poly->edges.first));
             left && left->next; left = left->next->next) {
            LwEdge* right = left->next;
            const int32_t xl_fixed = left->current.x, xr_fixed = right->current.x;
            // A pixel belongs to the span if its centre lies between the edges or on one. A left
            // edge at 2700 is column 10 plus 140/256, past that centre, so xl is 11; a right edge
            // at 3600 is column 14 plus 16/256, short of the centre, so xr is 13.
            const int xl = (xl_fixed >> 8) + ((xl_fixed & 255) > 128 ? 1 : 0);
            const int xr = (xr_fixed >> 8) - ((xr_fixed & 255) < 128 ? 1 : 0);
            // The edges can pass between two pixel centres, and then nothing is drawn.
            if (xr < xl) continue;
            // Worked in 64 bits and saturated when stored.
            int64_t z = left->current.z + (int64_t(256) * xl - xl_fixed + 128) * dzdx / 256;
            if (vector && xr - xl + 1 >= kVectorSpan) {
                // Depths in range from end to end need no saturating.
                const int64_t last = z + int64_t(xr - xl) * dzdx;
                // Depth is linear along the span, so testing both ends covers every pixel between.
                // The slope is tested too because it is passed on in 32 bits. Spans that fail go
                // through the plain loop.
                if (z >= 0 && z <= 2147483647 && last >= 0 && last <= 2147483647 &&
                    dzdx >= -2147483647 && dzdx <= 2147483647) {
                    VectorSpan(poly, left, right, depths, xl, xr, z, dzdx);
                    continue;
                }
            }
            int x = xl;
            while (x <= xr) {
                // Strictly nearer depths keep their pixel. The depth is stepped for skipped pixels
                // too, so that it stays in line with x.
                if (depths[x] < LwSaturateDepth(z)) {
                    ++x;
                    z += dzdx;
                    continue;
                }
                // Start of a run of won pixels. The inner loop extends it to the first pixel lost,
                // so that the span routine is called once per run and not once per pixel.
                const int from = x;
                depths[x] = LwSaturateDepth(z);
                ++x;
                z += dzdx;
                while (x <= xr && depths[x] >= LwSaturateDepth(z)) {
                    depths[x] = LwSaturateDepth(z);
                    ++x;
                    z += dzdx;
                }
                poly->left = left;
                poly->right = right;
                gSpan(poly, left, right, from, x - 1);
            }
        }
        auto* e = static_cast<LwEdge*>(static_cast<void*>(poly->edges.first));
        while (e) {
            // Read before the edge may be released.
            LwEdge* after = e->next;
            // The next row lies 256 further down. For an edge now at y = 2688, a bottom at 2900 is
            // above 2944, so the edge ends here; one with its bottom at 3000 goes on.
            if (e->bottom[1] < e->current.y + 256) {
                LwListRemoveInline(&poly->edges, e);
                LwReleaseEdge(e);
                --poly->edge_count;
            } else {
                LwAdvanceEdge(e);
            }
            e = after;
        }
        if (poly->pending.first) LwStartPendingEdges(poly, next_row);
        // The count falls by one for each edge released, so the polygon leaves the list after its
        // last edge.
        if (poly->edge_count <= 0) {
            LwListRemoveInline(&gLwActivePolys, poly);
            LwFreeListGiveBack(gLwActivePolyRecords, poly);
        }
        poly = following;
    }
}
