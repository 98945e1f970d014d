// A-buffer fragments: a polygon's 32-sample mask in a pixel from the XOR of
// the table masks of its edge pieces, closed along the pixel's left side
// where the polygon leaves through it; its depth range from the pieces and
// the inside corners; and the resolve of a fragment list, which blends
// transparent fragments and mixes interpenetrating ones by their depth
// ranges.
#include "kernel/render/abuffer.h"

#include <bit>

#include "kernel/base.h"
#include "kernel/hooks.h"

// Builds coverage one edge piece at a time and turns the finished fragments into a colour.
// LwPolygonPixelMask is called once for each edge a polygon has in a column; it gathers state in
// the polygon's LwWork fields, and on the last call the parity of the counted ends tells which
// pixel corners lie inside. That call closes the mask with crossings searched in gLwColumnEdges,
// so the list must hold the column's edges by then. LwBeginCrossings comes before the masks and
// LwEndCrossings after them. LwResolveFragments then works recursively on the stored coverage and
// depth ranges.
LwEdge* gLwColumnEdges = nullptr;

namespace {

// Scratch heights for closing one mask at a time; nothing in them is kept from one polygon to the
// next.
int32_t* gCrossings = nullptr;
int gCrossingCapacity = 0;
bool gCrossingsRefused = false;  // told once an image

// Deeper resolves than this treat the fragment as the last one: a pixel
// with that many interpenetrating fragments is rare and the blend would
// cost exponentially.
constexpr int kResolveDepth = 24;
// Nesting level of LwResolveFragments; each level must take back its own step, or later pixels
// would reach the limit too early.
int gResolveDepth = 0;

inline int32_t Saturate(int64_t z) {
    return LwSaturateDepth(z);
}

// Table position of a point in the pixel whose top-left corner is (px, py).
inline int Position(int32_t x, int32_t y, int32_t px, int32_t py) {
    // A pixel is 256 units each way, so columns lie 32 apart and rows 64 apart, and the added half
    // step rounds to the nearest. An offset of (100, 200) gives i = 116 / 32 = 3 and j = 232 / 64
    // = 3, hence position 30. The clamps keep points outside the pixel within the 45 positions.
    int i = (x - px + 16) / 32, j = (y - py + 32) / 64;
    i = i < 0 ? 0 : (i > 8 ? 8 : i);
    j = j < 0 ? 0 : (j > 4 ? 4 : j);
    return 9 * j + i;
}

inline int RowIndex(int32_t y, int32_t py) {
    const int j = (y - py + 32) / 64;
    return j < 0 ? 0 : (j > 4 ? 4 : j);
}

// Samples right of the left-side segment between sample-row indices a, b.
inline uint32_t Left(int a, int b) {
    // Row j of column 0 is position 9 * j, so this is the table entry of a piece running from (0,
    // a) to (0, b), indexed as 45 * end + start.
    return gLwMaskTable.masks[45 * 9 * b + 9 * a];
}

inline void Widen(LwActivePoly* p, int32_t z) {
    if (z < LwWork(p, kLwNearest)) LwWork(p, kLwNearest) = z;
    if (z > LwWork(p, kLwFarthest)) LwWork(p, kLwFarthest) = z;
}

// A point on a corner of the left side counts for the top or bottom but not for the left; counting
// it for both would upset the parity tests on the corners.
inline void CountEnd(LwActivePoly* p, int32_t x, int32_t y, int32_t px, int r) {
    if (x == px && (y & 255) != 0) ++LwWork(p, kLwLeftEnds);
    if ((y & 255) == 0) ++LwWork(p, (y >> 8) == r ? kLwTopEnds : kLwBottomEnds);
}

// Growing discards the old heights. The old block is freed only once the new one exists, so a
// refusal leaves buffer and capacity usable.
bool GrowCrossings(int n) {
    if (n <= gCrossingCapacity) return true;
    const int capacity = n + 20;
    auto* grown =
        static_cast<int32_t*>(LwAllocateRenderMemory(int64_t(capacity) * int64_t(sizeof(int32_t))));
    if (!grown) return false;
    LwFreeRenderMemory(gCrossings);
    gCrossings = grown;
    gCrossingCapacity = capacity;
    return true;
}

inline float MaxOf(const float v[3]) {
    float m = v[0] > v[1] ? v[0] : v[1];
    return m > v[2] ? m : v[2];
}

// F's colour with B seen through it.
inline void Through(float out[3], const LwActivePoly* f, const float b[3], float scale) {
    // The fragment's own colour is added unscaled, so alpha must already be in it. With colour
    // 0.2, filter 0, alpha 0.5, b 0.8 and scale 1 the result is 0.2 + 0.5 * 0.8 = 0.6.
    for (int c = 0; c < 3; ++c) {
        float behind = f->filter[c] * b[c];
        if (f->alpha < 1.0f) behind += (1.0f - f->alpha) * b[c];
        out[c] = f->colour[c] + behind * scale;
    }
}

}  // namespace

// Drops the old pointer without freeing it, so LwEndCrossings must have run since the last use.
// The margin in GrowCrossings turns the request for 20 into room for 40.
int LwBeginCrossings() {
    gCrossingCapacity = 0;
    gCrossings = nullptr;
    gCrossingsRefused = false;
    return GrowCrossings(20) ? 1 : 0;
}

void LwEndCrossings() {
    LwFreeRenderMemory(gCrossings);
    gCrossings = nullptr;
    gCrossingCapacity = 0;
}

float LwCoverage(uint32_t mask) {
    return std::popcount(mask) * (1.0f / 32.0f);
}

// Insertion sort over both ends of each piece. The test y > py leaves out the top-left corner, and
// equal heights are kept as separate entries.
int LwLeftSideCrossings(int32_t px, int32_t py, LwActivePoly* poly, int n, int32_t* buffer) {
    int count = 0;
    auto insert = [&](int32_t y) {
        if (count >= n) {
            // Keep the n lowest heights (the buffer stays ascending).
            if (y >= buffer[n - 1]) return;
            // Gives up the last slot, the highest height: with n = 2 and {50, 90}, inserting 70
            // leaves {50, 70}.
            --count;
        }
        int k = count;
        while (k > 0 && buffer[k - 1] >= y) {
            buffer[k] = buffer[k - 1];
            --k;
        }
        buffer[k] = y;
        ++count;
    };
    if (n <= 0) return 0;
    for (LwEdge* e = gLwColumnEdges; e; e = e->column_next) {
        if (e->poly != poly || e->degenerate) continue;
        if (e->current.x == px && e->current.y > py) insert(e->current.y);
        if (e->piece_end.x == px && e->piece_end.y > py) insert(e->piece_end.y);
    }
    return count;
}

// Takes the first match, not the lowest, which is enough when there is a single crossing. *y is
// untouched when nothing is found, so the caller sets a default first.
int LwFirstLeftSideCrossing(int32_t px, int32_t py, LwActivePoly* poly, int32_t* y) {
    LwEdge* left = poly->left;
    if (left && !left->degenerate && left->current.x == px && left->current.y > py) {
        *y = left->current.y;
        return 1;
    }
    for (LwEdge* e = gLwColumnEdges; e; e = e->column_next) {
        if (e->poly != poly || e->degenerate) continue;
        if (e->current.x == px && e->current.y > py) {
            *y = e->current.y;
            return 1;
        }
        if (e->piece_end.x == px && e->piece_end.y > py) {
            *y = e->piece_end.y;
            return 1;
        }
    }
    return 0;
}

int LwPolygonPixelMask(int x, int r, LwEdge* edge) {
    LwActivePoly* p = edge->poly;
    const int32_t px = 256 * x, py = 256 * r;
    const LwEdgePoint& a = edge->current;
    const LwEdgePoint& b = edge->piece_end;
    // A countdown at zero means a new column for this polygon: the counts, the mask and the depth
    // range start afresh from this piece.
    if (LwWork(p, kLwCountdown) <= 0) {
        LwWork(p, kLwCountdown) = LwWork(p, kLwEdgesInColumn);
        LwWork(p, kLwTopEnds) = LwWork(p, kLwBottomEnds) = LwWork(p, kLwLeftEnds) = 0;
        p->coverage = 0;
        LwWork(p, kLwNearest) = a.z < b.z ? a.z : b.z;
        LwWork(p, kLwFarthest) = a.z < b.z ? b.z : a.z;
    } else {
        Widen(p, a.z);
        Widen(p, b.z);
    }
    if (edge->degenerate) {
        // A point on the pixel's lower side.
        if (r < (a.y >> 8)) {
            // The point counts for both sides that meet in the lower-left corner. Clearing the
            // flag makes the edge visible to the crossing searches, which skip degenerate edges.
            ++LwWork(p, kLwBottomEnds);
            ++LwWork(p, kLwLeftEnds);
            edge->degenerate = 0;
        }
    } else {
        // XOR lets the pieces come in any order: samples to the right of two pieces cancel out.
        p->coverage ^= gLwMaskTable.masks[45 * Position(b.x, b.y, px, py) + Position(a.x, a.y, px, py)];
        CountEnd(p, a.x, a.y, px, r);
        CountEnd(p, b.x, b.y, px, r);
    }
    if (--LwWork(p, kLwCountdown) > 0) return 0;
    LwWork(p, kLwCountdown) = 0;

    // The corners inside the polygon widen its depth range.
    const bool bl = p->outside == 0;
    // Going round the pixel, each odd number of ends on a side switches between inside and
    // outside. With the lower-left corner inside and one left end, the upper-left is outside; one
    // top end then puts the upper-right inside again.
    const bool br = bl != ((LwWork(p, kLwBottomEnds) & 1) != 0);
    const bool tl = bl != ((LwWork(p, kLwLeftEnds) & 1) != 0);
    const bool tr = tl != ((LwWork(p, kLwTopEnds) & 1) != 0);
    // Plane depth at the lower-left corner, in 64 bits because the products can exceed 32. For a
    // point 64 right of and 128 below the top-left corner it is a.z + dzdy / 2 - dzdx / 4.
    const int64_t z0 = int64_t(a.z) + int64_t(p->dzdy) * (int64_t(py) - a.y + 256) / 256 +
                       int64_t(p->dzdx) * (int64_t(px) - a.x) / 256;
    if (bl) Widen(p, Saturate(z0));
    if (br) Widen(p, Saturate(z0 + p->dzdx));
    if (tl) Widen(p, Saturate(z0 - p->dzdy));
    if (tr) Widen(p, Saturate(z0 - p->dzdy + p->dzdx));

    // The left side closes the mask where the polygon leaves through it.
    const int n = LwWork(p, kLwLeftEnds);
    uint32_t& mask = p->coverage;
    if (n == 0) {
        // No crossing means the left side is wholly inside or wholly outside, and the lower-left
        // corner tells which.
        if (bl) mask ^= kLwAllSamples;
    } else if (n == 1) {
        int32_t y = py + 256;
        LwFirstLeftSideCrossing(px, py, p, &y);
        const int j = RowIndex(y, py);
        // The inside stretch runs from the top down to the crossing, or from the crossing to the
        // bottom (row index 4).
        mask ^= tl ? Left(0, j) : Left(j, 4);
    } else {
        // One slot more than the crossings, for the bottom end that may be appended below.
        if (!GrowCrossings(n + 1)) {
            // A mask that cannot be closed is no mask: the polygon takes nothing of the
            // pixel, and the image is told it lacks memory.
            mask = 0;
            if (!gCrossingsRefused) LwReport(kLwMsgMemory, kLwError, "Insufficient memory for edge crossings");
            gCrossingsRefused = true;
            return 1;
        }
        int count = LwLeftSideCrossings(px, py, p, n, gCrossings);
        int start = 0;
        if (tl) {
            // The first stretch starts at the top corner, which is not in the buffer, so pairing
            // goes on from index 1.
            if (count > 0) mask ^= Left(0, RowIndex(gCrossings[0], py));
            start = 1;
        }
        if (n == 2) {
            if (tl) {
                if (count > 1) mask ^= Left(RowIndex(gCrossings[1], py), 4);
            } else if (count > 1) {
                mask ^= Left(RowIndex(gCrossings[0], py), RowIndex(gCrossings[1], py));
            }
            return 1;
        }
        // An inside lower-left corner ends the last stretch. With three crossings and the top
        // outside, the pairs are (0, 1) and (2, bottom).
        if (bl) gCrossings[count++] = py + 256;
        for (int k = start; k + 1 < count; k += 2)
            mask ^= Left(RowIndex(gCrossings[k], py), RowIndex(gCrossings[k + 1], py));
    }
    return 1;
}

// Resolves the list from f on over the samples m; x must be f's own coverage within m, as the
// recursive calls pass it. The colour comes back as an average over the covered part, so it has to
// be multiplied by *cover before mixing. Links of f are changed for a while and restored, so one
// list cannot be resolved twice at the same time.
void LwResolveFragments(LwActivePoly* f, uint32_t m, float colour[3], float* cover, float x,
                        float* alpha) {
    // Opacity of f: its strongest filter channel decides how much light it lets through.
    const float s_f = (1.0f - MaxOf(f->filter)) * f->alpha;
    LwActivePoly* n = LwNextFragment(f);
    if (!n || gResolveDepth >= kResolveDepth) {
        for (int c = 0; c < 3; ++c) colour[c] = f->colour[c];
        *cover = x;
        *alpha = x * s_f;
        return;
    }
    ++gResolveDepth;
    // Samples F does not cover see the rest of the list.
    float g[3] = {0, 0, 0}, c_u = 0, cover_g = 0, alpha_g = 0;
    const uint32_t u = m & ~f->coverage;
    if (u) {
        c_u = LwCoverage(u);
        LwResolveFragments(n, u, g, &cover_g, LwCoverage(u & n->coverage), &alpha_g);
        // Turns the average over the covered samples into one over all of u, matching the weight
        // c_u used at the end.
        for (float& v : g) v *= cover_g / c_u;
    }
    // Samples F covers.
    const uint32_t a = m & f->coverage;
    float o[3], cover_a = 0, alpha_a = 0;
    const int32_t f_near = LwWork(f, kLwNearest), f_far = LwWork(f, kLwFarthest);
    const int32_t n_near = LwWork(n, kLwNearest), n_far = LwWork(n, kLwFarthest);
    if (!a) {
        for (int c = 0; c < 3; ++c) o[c] = f->colour[c];
    } else if (n_near < f_far) {
        // The depth ranges overlap.
        const uint32_t a1 = a & ~n->coverage;
        const float c1 = LwCoverage(a1);
        float alpha1 = s_f * c1, col1[3];
        // Here n covers nothing, hence its coverage of 0; the call still passes through n to reach
        // the fragments behind it.
        if (a1 && !f->opaque) {
            float b[3], cover_b, alpha_b;
            LwResolveFragments(n, a1, b, &cover_b, 0.0f, &alpha_b);
            Through(col1, f, b, cover_b / c1);
            alpha1 += (1.0f - s_f) * alpha_b;
        } else {
            for (int c = 0; c < 3; ++c) col1[c] = f->colour[c];
        }
        const uint32_t a2 = a & n->coverage;
        const float c2 = LwCoverage(a2);
        float col2[3] = {0, 0, 0}, alpha2 = 0;
        if (a2) {
            void* keep = f->fragment_next;
            // Where two fragments of one primitive share samples, n is skipped by relinking f past
            // it. The link must be back before any other branch walks the list.
            if (f->primitive == n->primitive) {
                float cc[3], cover_c, alpha_c;
                f->fragment_next = n->fragment_next;
                LwResolveFragments(f, a2, cc, &cover_c, c2, &alpha_c);
                f->fragment_next = keep;
                for (int c = 0; c < 3; ++c) col2[c] = cc[c] * cover_c / c2;
                alpha2 = alpha_c + (c2 - alpha_c) * s_f;
            } else {
                float bn[3], cover_bn, alpha_bn, bf[3], cover_bf, alpha_bf;
                // bn is n over the rest without f, and bf is f over the rest without n. Each can
                // then be seen through the other fragment without counting either twice.
                LwResolveFragments(n, a2, bn, &cover_bn, c2, &alpha_bn);
                f->fragment_next = n->fragment_next;
                LwResolveFragments(f, a2, bf, &cover_bf, c2, &alpha_bf);
                f->fragment_next = keep;
                for (int c = 0; c < 3; ++c) {
                    bn[c] *= cover_bn / c2;
                    bf[c] *= cover_bf / c2;
                }
                const double front = double(n_far) - f_near;
                const double total = (double(f_far) - n_near) + front;
                const float w = total > 0.0 ? static_cast<float>(front / total) : 0.5f;
                float tf[3], tn[3];
                Through(tf, f, bn, 1.0f);
                Through(tn, n, bf, 1.0f);
                for (int c = 0; c < 3; ++c) col2[c] = tf[c] + (tn[c] - tf[c]) * w;
                const float s_n = (1.0f - MaxOf(n->filter)) * n->alpha;
                alpha2 = (alpha_bn + s_f * (c2 - alpha_bn)) * (1.0f - w) +
                         (alpha_bf + s_n * (c2 - alpha_bf)) * w;
            }
        }
        // Cannot be zero, because a holds at least one sample and a1 and a2 divide it between
        // them.
        cover_a = c1 + c2;
        for (int c = 0; c < 3; ++c) o[c] = (c2 * col2[c] + c1 * col1[c]) / cover_a;
        alpha_a = alpha1 + alpha2;
    } else if (f->opaque) {
        // An opaque fragment wholly in front hides everything behind its samples, so no recursion
        // is needed.
        for (int c = 0; c < 3; ++c) o[c] = f->colour[c];
        cover_a = x;
        alpha_a = x * s_f;
    } else {
        float b[3], cover_b, alpha_b;
        const float c_a = LwCoverage(a);
        LwResolveFragments(n, a, b, &cover_b, LwCoverage(a & n->coverage), &alpha_b);
        Through(o, f, b, cover_b / c_a);
        cover_a = x;
        // f blocks its share of what was still open: alpha_b = 0.25, x = 0.5 and s_f = 0.5 give
        // 0.25 + 0.25 * 0.5 = 0.375.
        alpha_a = alpha_b + (x - alpha_b) * s_f;
    }
    --gResolveDepth;
    *cover = cover_g + cover_a;
    *alpha = alpha_a + alpha_g;
    // One sample is 0.03125, so the limit only catches empty results and prevents a division by
    // zero.
    if (*cover >= 0.00001f) {
        for (int c = 0; c < 3; ++c) colour[c] = (x * o[c] + c_u * g[c]) / *cover;
    } else {
        *cover = 0.0f;
        colour[0] = colour[1] = colour[2] = 0.0f;
    }
}
