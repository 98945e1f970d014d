// Adaptive refinement of a curved primitive's parameter domain: the quad
// tree asks, for every cell, which edges to split and whether to subdivide
// it (minimum and maximum levels, the cell's place in the view, chords on
// the screen with a finer tolerance on silhouettes, a projected-size limit,
// chords in space, normal angles and an aspect control), and for the
// vertex at each new edge point.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "kernel/geometry/decomp.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/tilecove.h"
#include "kernel/hooks.h"

namespace {

LwDecompContext& C = gLwDecomp;

// Corners of each edge: 0 along u low, 1 along v high, 2 along u high,
// 3 along v low; then the two diagonals.
constexpr int kEnds[6][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {0, 2}, {1, 3}};

using Corners = LwDecompVertex* const*;
using Distance = double (*)(Corners c, int position);

int EdgeCount(int mask) {
    static constexpr int kCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kCount[mask & 15];
}

double WorldLength(const LwDecompVertex* a, const LwDecompVertex* b) {
    const double dx = double(a->P[0]) - b->P[0], dy = double(a->P[1]) - b->P[1],
                 dz = double(a->P[2]) - b->P[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int Aspect(Corners c, int r) {
    if (!C.aspectOn) return r;
    const double a = std::fmax(WorldLength(c[0], c[1]), WorldLength(c[3], c[2]));
    const double b = std::fmax(WorldLength(c[1], c[2]), WorldLength(c[0], c[3]));
    if (a < 0.0001) return r | 26;
    if (b < 0.0001) return r | 21;
    if ((r & 5) && b > C.aspectRatio * a) return r | 26;
    if ((r & 10) && a > C.aspectRatio * b) return r | 21;
    return r;
}

int Final(int r) {
    if (EdgeCount(r & 15) == 1 && r <= 16) return r;
    return r | 16;
}

bool SameFacing(Corners c) {
    return c[0]->facing == c[1]->facing && c[1]->facing == c[2]->facing &&
           c[2]->facing == c[3]->facing;
}

// Surface points measured halfway along cell edges are kept in the edge's
// first vertex: a neighbour measures the same edge again, and a split makes
// its vertex there.
struct Measured {
    const float* world;
    const float* clip;
};

// A cell side's first vertex, the slot of it that holds the side, and
// the side's other vertex.
struct Side {
    LwDecompVertex* owner;
    const LwDecompVertex* other;
    int slot;
    // True when the slot holds this side's point.
    bool Measured() const { return owner->towards[slot] == other; }
};

// False for a diagonal.
bool EdgeSlot(const LwDecompVertex* a, const LwDecompVertex* b, Side* side) {
    if (a->v == b->v) {
        side->slot = 0;
        const bool first = a->u < b->u;
        side->owner = const_cast<LwDecompVertex*>(first ? a : b);
        side->other = first ? b : a;
        return true;
    }
    if (a->u == b->u) {
        side->slot = 1;
        const bool first = a->v < b->v;
        side->owner = const_cast<LwDecompVertex*>(first ? a : b);
        side->other = first ? b : a;
        return true;
    }
    return false;
}

bool FindMeasured(const LwDecompVertex* a, const LwDecompVertex* b, Measured* found) {
    Side side;
    if (!EdgeSlot(a, b, &side) || !side.Measured()) return false;
    found->world = side.owner->measured[side.slot];
    found->clip = side.owner->measured[side.slot] + 3;
    return true;
}

// The parameters halfway between two vertices, as a split makes them.
float Half(float a, float b) {
    return 0.5f * (a + b);
}

// The surface point halfway along a measuring position, remembered in the
// side's slot (null for a diagonal).
void MeasuredPoint(Corners c, int position, const Side* side, float world[3]) {
    if (side && side->Measured()) {
        const float* m = side->owner->measured[side->slot];
        std::memcpy(world, m, 3 * sizeof(float));
        std::memcpy(C.lastPoint[position], m + 3, 4 * sizeof(float));
        return;
    }
    const LwDecompVertex* a = c[kEnds[position][0]];
    const LwDecompVertex* b = c[kEnds[position][1]];
    LwDecompSurfacePoint(Half(a->u, b->u), Half(a->v, b->v), world, C.lastPoint[position]);
    if (!side) return;
    side->owner->towards[side->slot] = side->other;
    side->owner->screen[side->slot] = -1;
    float* m = side->owner->measured[side->slot];
    std::memcpy(m, world, 3 * sizeof(float));
    std::memcpy(m + 3, C.lastPoint[position], 4 * sizeof(float));
}

// The side at a measuring position, or null.
[[gnu::always_inline]] inline const Side* SideAt(Corners c, int position, Side* side) {
    return position < 4 && EdgeSlot(c[kEnds[position][0]], c[kEnds[position][1]], side) ? side
                                                                                        : nullptr;
}

void Average(const float a[4], const float b[4], float out[4]) {
    // Made apart from `out` so that the four go together.
    float m[4];
    for (int i = 0; i < 4; ++i) m[i] = 0.5f * (a[i] + b[i]);
    std::memcpy(out, m, sizeof m);
}

// The distance of a side measured before is remembered with its point: it
// depends only on the side's two vertices.
double ScreenDistance(Corners c, int position) {
    Side place;
    const Side* side = SideAt(c, position, &place);
    if (side && side->Measured() && side->owner->screen[side->slot] >= 0) {
        std::memcpy(C.lastPoint[position], side->owner->measured[side->slot] + 3,
                    4 * sizeof(float));
        return side->owner->screen[side->slot];
    }
    float world[3], chord[4];
    MeasuredPoint(c, position, side, world);
    Average(c[kEnds[position][0]]->clip, c[kEnds[position][1]]->clip, chord);
    const double d = LwDecompScreenDistance(C.lastPoint[position], chord);
    if (side) side->owner->screen[side->slot] = d;
    return d;
}

double SpaceDistance(Corners c, int position) {
    float world[3];
    Side place;
    MeasuredPoint(c, position, SideAt(c, position, &place), world);
    const LwDecompVertex* a = c[kEnds[position][0]];
    const LwDecompVertex* b = c[kEnds[position][1]];
    double d = 0;
    for (int i = 0; i < 3; ++i) {
        const double x = world[i] - 0.5 * (double(a->P[i]) + b->P[i]);
        d += x * x;
    }
    return d;
}

// Marks the edges whose chord is off by the tolerance; a decisive answer
// (31) is returned, else 0.
int EdgeTest(Corners c, Distance distance, double tolerance, bool screen, int* marks) {
    if (!C.linearV) {
        if (distance(c, 1) >= tolerance) *marks |= 2;
        if (distance(c, 3) >= tolerance) *marks |= 8;
    }
    if (C.linearU) {
        if (C.linearV && (distance(c, 4) >= tolerance || distance(c, 5) >= tolerance)) return 31;
    } else {
        if (distance(c, 0) >= tolerance) *marks |= 1;
        if (distance(c, 2) >= tolerance) *marks |= 4;
    }
    if (screen && !C.linearV && EdgeCount(*marks) <= 1 && C.needNormals && !SameFacing(c) &&
        (distance(c, 4) >= tolerance || distance(c, 5) >= tolerance))
        return 31;
    return 0;
}

// Two further points on the one marked edge; true when either is off.
bool QuarterTest(Corners c, int edge) {
    const LwDecompVertex* a = c[kEnds[edge][0]];
    const LwDecompVertex* b = c[kEnds[edge][1]];
    float middle[4];
    std::memcpy(middle, C.lastPoint[edge], sizeof middle);
    const double du = double(b->u) - a->u, dv = double(b->v) - a->v;
    float world[3], point[4], chord[4];
    LwDecompSurfacePoint(a->u + 0.25 * du, a->v + 0.25 * dv, world, point);
    Average(a->clip, middle, chord);
    if (LwDecompScreenDistance(point, chord) >= C.screenTolerance2) return true;
    LwDecompSurfacePoint(a->u + 0.75 * du, a->v + 0.75 * dv, world, point);
    Average(middle, b->clip, chord);
    return LwDecompScreenDistance(point, chord) >= C.screenTolerance2;
}

double PixelLength2(const LwDecompVertex* a, const LwDecompVertex* b) {
    if (!a->front || !b->front) return 1e20;
    const double dx = double(a->pixel[0]) - b->pixel[0], dy = double(a->pixel[1]) - b->pixel[1];
    return dx * dx + dy * dy;
}

bool BelowSize(Corners c, double threshold) {
    double e[4];
    for (int k = 0; k < 4; ++k) e[k] = PixelLength2(c[kEnds[k][0]], c[kEnds[k][1]]);
    return std::fmax(e[0], e[2]) * std::fmax(e[1], e[3]) < threshold;
}

// The class of the points as LwDecompTestPoints gives it; a class-1 view
// asks only whether it is 2 (every point outside one plane: LwClipClass's
// test with the limits at hand, left as soon as no plane is left).
int PointsClass(int count, const float (*points)[4]) {
    if (C.viewClass != 1) return LwDecompTestPoints(count, points);
    const float* l = C.clipLimit;
    unsigned all = 0x3F;
    for (int i = 0; i < count && all; ++i) {
        const float* p = points[i];
        all &= (l[0] * p[3] - p[0] <= 0.0f ? 1u : 0u) | (p[0] - l[1] * p[3] <= 0.0f ? 2u : 0u) |
               (l[2] * p[3] - p[1] <= 0.0f ? 4u : 0u) | (p[1] - l[3] * p[3] <= 0.0f ? 8u : 0u) |
               (p[3] - p[2] <= 0.0f ? 16u : 0u) | (p[2] <= 0.0f ? 32u : 0u);
    }
    return all ? 2 : 1;
}

int CellClass(Corners c) {
    float points[8][4];
    if (C.quadric && C.type != kPrimParaboloid) {
        LiBound2D rect = {c[0]->u, c[1]->u, c[0]->v, c[3]->v};
        float box[6];
        // Corner positions in the surface's own space, as its point
        // evaluation gave them, are not evaluated again.
        auto* q = static_cast<LwQuadricSurface*>(C.cprim->surface);
        const bool known = !C.transform && !C.needDerivatives && !C.trimmedRoot &&
                           q->procedures->boundKnowingCorners && c[1]->v == c[0]->v &&
                           c[2]->u == c[1]->u && c[2]->v == c[3]->v && c[3]->u == c[0]->u;
        if (known) {
            const float corners[4][3] = {{c[0]->P[0], c[0]->P[1], c[0]->P[2]},
                                         {c[1]->P[0], c[1]->P[1], c[1]->P[2]},
                                         {c[2]->P[0], c[2]->P[1], c[2]->P[2]},
                                         {c[3]->P[0], c[3]->P[1], c[3]->P[2]}};
            q->procedures->boundKnowingCorners(q, &rect, corners, box);
        } else {
            C.cprim->methods->rectangleBound(C.primitive, &rect, box);
        }
        // Each box corner as ToScreen makes it, the products shared between
        // corners (the same sums in the same order).
        const double* m = C.toScreen;
        double xs[2][4], ys[2][4], zs[2][4];
        for (int e = 0; e < 2; ++e)
            for (int j = 0; j < 4; ++j) {
                xs[e][j] = double(box[3 * e]) * m[j];
                ys[e][j] = double(box[3 * e + 1]) * m[4 + j];
                zs[e][j] = double(box[3 * e + 2]) * m[8 + j];
            }
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                points[i][j] = static_cast<float>(xs[i & 1][j] + ys[(i >> 1) & 1][j] +
                                                  zs[(i >> 2) & 1][j] + m[12 + j]);
        return PointsClass(8, points);
    }
    for (int i = 0; i < 4; ++i) std::memcpy(points[i], c[i]->clip, sizeof points[i]);
    return PointsClass(4, points);
}

// True when a corner lies inside every clip plane by more than rounding can
// move it: the cell's box (sphere, torus) is made of surface points that
// include the corners while each side spans under 0.7 of a turn, so it
// cannot lie wholly outside one plane and its class need not be worked out.
bool CornerClearlyInside(Corners c) {
    if (C.trimmedRoot || (C.type != kPrimSphere && C.type != kPrimTorus)) return false;
    if (!(double(c[1]->u) - c[0]->u < 0.7) || !(double(c[3]->v) - c[0]->v < 0.7)) return false;
    // LwClipInside's test, with the limits at hand.
    const float* l = C.clipLimit;
    const float m = C.clipMargin;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const float* p = c[i]->clip;
        if (l[0] * p[3] - p[0] > m && p[0] - l[1] * p[3] > m && l[2] * p[3] - p[1] > m &&
            p[1] - l[3] * p[3] > m && p[3] - p[2] > m && p[2] > m)
            return true;
    }
    return false;
}

// True when a sphere or torus cell's box lies outside one clip plane by
// more than rounding: the surface strays from the blend of the corner
// points by at most its blend reach, so the box lies within the corners'
// box widened by it.
bool CellClearlyOutside(Corners c) {
    if (!C.quadric || C.transform || C.trimmedRoot || !(C.clipMargin > 0)) return false;
    auto* q = static_cast<LwQuadricSurface*>(C.cprim->surface);
    if (!q->procedures->blendReach || c[1]->v != c[0]->v || c[2]->u != c[1]->u ||
        c[2]->v != c[3]->v || c[3]->u != c[0]->u)
        return false;
    const double reach =
        q->procedures->blendReach(q, double(c[1]->u) - c[0]->u, double(c[3]->v) - c[0]->v);
    double lo[3], hi[3], sum = reach;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        float a = c[0]->P[i], b = a;
#pragma GCC unroll 3
        for (int k = 1; k < 4; ++k) {
            const float x = c[k]->P[i];
            a = x < a ? x : a;
            b = x > b ? x : b;
            sum += x;
        }
        sum += a;
        lo[i] = a - reach;
        hi[i] = b + reach;
    }
    // A corner not finite (skipped by the comparisons) proves nothing.
    if (!std::isfinite(sum)) return false;
#pragma GCC unroll 6
    for (const auto& plane : C.clipPlanes) {
        const double most = plane.constant + plane.high[0] * hi[0] + plane.low[0] * lo[0] +
                            plane.high[1] * hi[1] + plane.low[1] * lo[1] +
                            plane.high[2] * hi[2] + plane.low[2] * lo[2];
        if (most < -C.clipMargin) return true;
    }
    return false;
}

int Measure(Corners c) {
    int result = 0;
    bool screen = C.screenTest;
    if (C.viewClass != 0) {
        // A class-1 view asks of the cell only whether it is wholly outside;
        // a class-2 view asks nothing of it.
        const int cell = C.viewClass == 2                                ? 0
                         : C.viewClass == 1 && CornerClearlyInside(c) ? 1
                         : CellClearlyOutside(c)                        ? 2
                                                                        : CellClass(c);
        if ((C.viewClass == 1 || C.viewClass == 3) && cell == 2) {
            // Outside the view: a leaf. It stays an ordinary leaf (never one
            // marked empty) so that a finer neighbour still splits it and the
            // mesh stays closed.
            if (!C.noCull) return 16;
            screen = false;
        } else if (C.viewClass == 3 && cell == 3) {
            // Each corner behind the eye plane toggles its two edges.
            static const int kCornerEdges[4] = {1 | 8, 1 | 2, 2 | 4, 4 | 8};
            int marks = 0;
            for (int i = 0; i < 4; ++i)
                if (!c[i]->front) marks ^= kCornerEdges[i];
            if (marks) return Aspect(c, marks | 16);
            // Corners all behind measure nothing on the screen.
            screen = !C.noCull && c[0]->front;
        } else if (C.viewClass == 2) {
            screen = false;
        }
    }
    if (screen) {
        if (C.sizeGiven && BelowSize(c, C.sizeThreshold)) return Final(result);
        if (C.screenTest) {
            double tolerance = C.screenTolerance2;
            if (C.needNormals && C.silhouetteGiven && C.screenTolerance2 > C.silhouetteTolerance2 &&
                !SameFacing(c))
                tolerance = C.silhouetteTolerance2;
            if (const int d = EdgeTest(c, ScreenDistance, tolerance, true, &result)) return d;
            if ((result & 15) == 15) return 31;
            if (EdgeCount(result) == 1) {
                const int edge = result & 1 ? 0 : result & 2 ? 1 : result & 4 ? 2 : 3;
                if (QuarterTest(c, edge)) result |= 16;
            }
        }
        if (C.patch && !C.sizeGiven && BelowSize(c, 2.0)) return Final(result);
    }
    if (C.chordTest)
        if (const int d = EdgeTest(c, SpaceDistance, C.chordTolerance2, false, &result)) return d;
    if (C.angleTest) {
        for (int k = 0; k < 4; ++k) {
            if (result & (1 << k)) continue;
            const LwDecompVertex* a = c[kEnds[k][0]];
            const LwDecompVertex* b = c[kEnds[k][1]];
            double cosine;
            if (!C.planar) {
                cosine = double(a->N[0]) * b->N[0] + double(a->N[1]) * b->N[1] +
                         double(a->N[2]) * b->N[2];
            } else {
                const float* da = (k == 0 || k == 2) ? a->dPdu : a->dPdv;
                const float* db = (k == 0 || k == 2) ? b->dPdu : b->dPdv;
                const double la = std::sqrt(double(da[0]) * da[0] + double(da[1]) * da[1] +
                                            double(da[2]) * da[2]);
                const double lb = std::sqrt(double(db[0]) * db[0] + double(db[1]) * db[1] +
                                            double(db[2]) * db[2]);
                if (la <= 0 || lb <= 0) continue;
                cosine = (double(da[0]) * db[0] + double(da[1]) * db[1] + double(da[2]) * db[2]) /
                         (la * lb);
            }
            if (std::fabs(cosine - 1) >= C.angleTolerance) result |= 1 << k;
        }
    }
    if (C.aspectOn && (result & 15) && (result | 16) != 31) result = Aspect(c, result);
    return Final(result);
}

int DecideCell(Corners c, int level_u, int level_v) {
    if (C.interrupted) return 0;
    if (LwPollDisplayDriver()) {
        C.interrupted = true;
        gRenderInterrupted = 1;
        return 0;
    }
    if (!c[0] || !c[1] || !c[2] || !c[3]) return 16;
    if (level_u > C.deepestU) C.deepestU = level_u;
    if (level_v > C.deepestV) C.deepestV = level_v;
    if (level_u == 0 && level_v == 0) {
        if (C.closedU && C.closedV) return 31;
        if (C.closedU) return Aspect(c, 21);
        if (C.closedV) return Aspect(c, 26);
    }
    if (level_u >= C.maxLevel || level_v >= C.maxLevel) return 16;
    if (!C.screenTest && !C.chordTest && !C.angleTest) return Aspect(c, C.defaultMask);
    int r = 0;
    if (level_u < C.minLevelU) r |= 21;
    if (level_v < C.minLevelV) r |= 26;
    if (r) return r == 31 ? 31 : Aspect(c, r);
    return Measure(c);
}

int Decide(quad* q, quad*) {
    void* c[4];
    LwQuadCorners(q, c);
    return DecideCell(reinterpret_cast<LwDecompVertex* const*>(c), LwQuadLevelU(q),
                      LwQuadLevelV(q));
}

int TrimmedDecide(quad* q, quad*) {
    void* s[4];
    LwQuadCorners(q, s);
    LwDecompVertex* c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = s[i] ? static_cast<LwDecompVertex*>(static_cast<segment_2d*>(s[i])->data) : nullptr;
    const auto* cell = static_cast<const surface_cell*>(LwGetQuadData(q));
    const bool crossed = cell && cell->kind == kLwCellCrossed;
    const bool saved_on = C.aspectOn;
    const double saved_ratio = C.aspectRatio;
    if (crossed) {
        C.aspectOn = true;
        C.aspectRatio = 0.75;
    }
    const int answer = DecideCell(c, LwQuadLevelU(q), LwQuadLevelV(q));
    C.aspectOn = saved_on;
    C.aspectRatio = saved_ratio;
    return answer;
}

void* Midpoint(void* a, void* b) {
    auto* p = static_cast<LwDecompVertex*>(a);
    auto* q = static_cast<LwDecompVertex*>(b);
    if (!p || !q || C.interrupted) return nullptr;
    Measured known;
    const bool have = FindMeasured(p, q, &known);
    // Its surface parameters are halfway too.
    const float st[2] = {0.5f * (p->s + q->s), 0.5f * (p->t + q->t)};
    return LwDecompMakeVertexAt(Half(p->u, q->u), Half(p->v, q->v), have ? known.world : nullptr,
                                have ? known.clip : nullptr, st);
}

void* KeepFirst(void* a, void*) {
    return a;
}

bool SamePoint(const float a[3], const float b[3]) {
    const double scale = std::fmax(1.0, std::fmax(std::fabs(a[0]), std::fmax(std::fabs(a[1]), std::fabs(a[2]))));
    const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= 1e-6 * scale;
}

// Vertices of a collapsing side are one only where their normals agree: at
// a pole they do, at an apex each cell keeps the normal of its own u.
void* KeepFirstOfOneNormal(void* a, void* b) {
    if (!(C.switches & kLwDecompNormals)) return a;
    const auto* p = static_cast<const LwDecompVertex*>(a);
    const auto* q = static_cast<const LwDecompVertex*>(b);
    const double along = double(p->N[0]) * q->N[0] + double(p->N[1]) * q->N[1] +
                         double(p->N[2]) * q->N[2];
    return along >= 1 - 1e-6 ? a : nullptr;
}

// A side of the domain that the surface shrinks to a point (a pole, an
// apex, a centre) becomes one vertex, and a closed direction's seam one row
// of vertices, when no vertex data tells them apart; so the mesh is closed
// by its shared vertices, not only by its positions.
void JoinCoincidentVertices() {
    // Surface parameters differ along every such side and seam.
    if (C.switches & (kLwDecompParameters | kLwDecompDerivatives)) return;
    int collapse = 0;
    for (int side = 0; side < 4; ++side) {
        const LwDecompVertex* a = C.corners[kEnds[side][0]];
        const LwDecompVertex* b = C.corners[kEnds[side][1]];
        if (!SamePoint(a->P, b->P)) continue;
        float middle[3], clip[4];
        LwDecompSurfacePoint(0.5 * (double(a->u) + b->u), 0.5 * (double(a->v) + b->v), middle, clip);
        if (SamePoint(a->P, middle)) collapse |= 1 << side;
    }
    if (collapse) LwCollapseQuadSides(C.root, collapse, KeepFirstOfOneNormal);
    const int seams = (C.closedU ? 1 : 0) | (C.closedV && C.type == kPrimTorus ? 2 : 0);
    if (!seams) return;
    const int wrap = LwGetQuadWrap(C.root);
    LwSetQuadWrap(C.root, seams);
    LwMergeQuadWrapVertices(C.root, KeepFirst);
    LwSetQuadWrap(C.root, wrap);
}

}  // namespace

void* LwDecompTrimmedVertex(segment_2d* a, segment_2d* b, double t, int flag) {
    if (!a || C.interrupted) return nullptr;
    if (!b) return LwDecompMakeVertex(a->u, a->v);
    float uv[2];
    LwLerpSegment2DTo(t, a, b, uv);
    auto* va = static_cast<LwDecompVertex*>(a->data);
    auto* vb = static_cast<LwDecompVertex*>(b->data);
    if (!flag || C.collecting || !va || !vb) return LwDecompMakeVertex(uv[0], uv[1]);
    // On a trim segment: the values are interpolated along it.
    LwDecompVertex* v = LwNewDecompVertex(uv[0], uv[1]);
    if (!v) {
        LwDecompShortOfMemory();
        return nullptr;
    }
    const float s = static_cast<float>(1 - t), r = static_cast<float>(t);
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        v->P[i] = s * va->P[i] + r * vb->P[i];
        v->N[i] = s * va->N[i] + r * vb->N[i];
        v->dPdu[i] = s * va->dPdu[i] + r * vb->dPdu[i];
        v->dPdv[i] = s * va->dPdv[i] + r * vb->dPdv[i];
        length += double(v->N[i]) * v->N[i];
    }
    if (length > 0)
        for (float& x : v->N) x = static_cast<float>(x / std::sqrt(length));
    v->s = s * va->s + r * vb->s;
    v->t = s * va->t + r * vb->t;
    LwTransformPointHomogeneous(v->clip, v->P, gViewingMatrix);
    v->front = LwDecompPixel(v->clip, v->pixel) ? 1 : 0;
    v->facing = va->facing == vb->facing ? va->facing : 3;
    return v;
}

bool LwDecompRefine() {
    C.deepestU = C.deepestV = -1;
    const int wrap = (C.closedU ? 1 : 0) | (C.closedV ? 2 : 0);
    void* corners[4] = {C.corners[0], C.corners[1], C.corners[2], C.corners[3]};
    if (!C.loops) {
        quad* root = LwNewQuadTree(corners);
        if (!root) {
            LwDecompShortOfMemory();
            return false;
        }
        C.root = root;
        C.trimmedRoot = false;
        LwSetQuadWrap(root, wrap);
        LwSubdivideQuadTree(root, 1, Decide, Midpoint, nullptr);
    } else {
        LiBound2D rect = {C.umin, C.umax, C.vmin, C.vmax};
        quad* root = LwNewTrimmedQuadTree(&rect, corners, &C.loops, 0, LwDecompTrimmedVertex);
        if (!root) {
            // No tree: the domain wholly trimmed away, or memory refused.
            if (LwTilingRefused()) LwDecompShortOfMemory();
            return false;
        }
        C.root = root;
        C.trimmedRoot = true;
        LwSetQuadWrap(root, wrap);
        LwSubdivideTrimmedTree(root, TrimmedDecide, LwDecompTrimmedVertex, nullptr);
        if (LwTilingRefused()) LwDecompShortOfMemory();
    }
    if (LwQuadTreeRefused()) LwDecompShortOfMemory();
    if (!C.interrupted && !C.trimmedRoot) JoinCoincidentVertices();
    return !C.interrupted;
}
