// Quad trees for the adaptive tessellation of curved surfaces. Vertices and
// edges are shared and reference counted (an edge counts the side slots and
// parent edges that hold it, a vertex the edge ends that name it), so a
// tessellation keeps one vertex per parameter point and a midpoint once
// made is always reused.
#include "kernel/geometry/quadtree.h"

#include "kernel/base.h"
#include "kernel/render/freelisttake.h"

namespace {

LwFreeList* gVertexPool = nullptr;
LwFreeList* gEdgePool = nullptr;
LwFreeList* gQuadPool = nullptr;
LwFreeList* gRootPool = nullptr;
bool gStarted = false;
// These must move in step with the takes and puts on the pools. LwFreeQuadTree compares them with
// the pools' in_use before it empties everything at once, so a record taken or put back without
// its counter would mislead that test.
int gLiveVertices = 0, gLiveEdges = 0, gLiveQuads = 0;
int gDefaultStyle = 0;
// Set when a record could not be had; the tree is then incomplete.
bool gRefused = false;

// Subdivision state (one subdivision at a time in the whole module).
bool gRunning = false;
// Is 1 only while the client's decide or notify runs for a quad that a neighbour's split has drawn
// in; the client reads it through LwQuadForcedSplit.
int gForced = 0;
// -1 turns neighbour checks off; otherwise 0 or 1, the depth in a leaf's side at which a new split
// obliges that leaf to be decided again. It is not reset after a subdivision, so a later
// LwMatchQuadNeighbours still works with the last value.
int gBalance = -1;
// Borrowed from a root for the length of LwSubdivideQuadTree or LwMatchQuadNeighbours; both put
// the previous pointer back.
LwQuadClient* gClient = nullptr;
// Set for the length of LwFreeQuadTree. While it is null, as during subdivision and stitching,
// ReleaseVertex returns the record but leaves the client's data alone.
LwQuadDataFree gVertexFree = nullptr;

// Output state.
LwQuadTriangle gTriangle = nullptr;
// EmitLeaf tests gTriangle first and otherwise calls this one unchecked, so one of the two must be
// set before a tree is emitted.
LwQuadPolygon gPolygon = nullptr;
// The leaf whose pieces are being handed out, so that an output callback can ask for it through
// LwCurrentOutputQuad.
quad* gOutputQuad = nullptr;

// Sides split at a new midpoint during one split, for the neighbour check.
struct Remembered {
    // One decision splits at most four sides at new midpoints (a three-way split does two and then
    // two more), so eight slots are enough.
    quad* q[8];
    int side[8];
    int n;
};

quad_vertex* NewVertex(void* data) {
    auto* v = static_cast<quad_vertex*>(LwFreeListTake(gVertexPool));
    if (!v) {
        gRefused = true;
        return nullptr;
    }
    v->data = data;
    v->flags = 0;
    // A new vertex starts uncounted, and NewEdge adds one for each end that names it. Code that
    // gives back a vertex no edge took must first raise the count to one.
    v->refs = 0;
    gLiveVertices++;
    return v;
}

void ReleaseVertex(quad_vertex* v) {
    if (!v) return;
    if (--v->refs > 0) return;
    // Flag 1 marks a vertex whose data was merged with another's and is now the same pointer. Only
    // the unmarked one frees it, otherwise the data would be freed twice.
    if (gVertexFree && !(v->flags & 1) && v->data) gVertexFree(v->data);
    LwFreeListPut(gVertexPool, v);
    gLiveVertices--;
}

// The new edge counts its two ends but nothing counts the edge itself until SetSide or SplitEdge
// holds it. A null end is tolerated and simply not counted.
quad_edge* NewEdge(quad_vertex* start, quad_vertex* end, quad* owner0, quad* owner1) {
    auto* e = static_cast<quad_edge*>(LwFreeListTake(gEdgePool));
    if (!e) {
        gRefused = true;
        return nullptr;
    }
    e->owner0 = owner0;
    e->owner1 = owner1;
    e->start = start;
    e->end = end;
    e->child0 = e->child1 = nullptr;
    e->refs = 0;
    if (start) start->refs++;
    if (end) end->refs++;
    gLiveEdges++;
    return e;
}

void HoldEdge(quad_edge* e) {
    if (e) e->refs++;
}

void ReleaseEdge(quad_edge* e) {
    if (!e) return;
    if (--e->refs > 0) return;
    // An edge owns one count on each half, so the last release takes down the whole tree under it.
    // A half that a quad still holds in a side slot survives.
    ReleaseEdge(e->child0);
    ReleaseEdge(e->child1);
    ReleaseVertex(e->start);
    ReleaseVertex(e->end);
    LwFreeListPut(gEdgePool, e);
    gLiveEdges--;
}

// Sides 0 and 1 are owned as owner0, sides 2 and 3 as owner1.
void SetOwner(quad_edge* e, int side, quad* q) {
    for (; e; e = e->child1) {
        if (side < 2)
            e->owner0 = q;
        else
            e->owner1 = q;
        SetOwner(e->child0, side, q);
    }
}

// Edges can outlive a quad when a neighbour still holds them, so a quad has to be wiped from the
// whole edge tree before its record goes back. An owner that is some other quad stays.
void ClearOwner(quad_edge* e, const quad* q) {
    for (; e; e = e->child1) {
        if (e->owner0 == q) e->owner0 = nullptr;
        if (e->owner1 == q) e->owner1 = nullptr;
        ClearOwner(e->child0, q);
    }
}

// Puts edge e into q's side slot.
void SetSide(quad* q, int side, quad_edge* e) {
    HoldEdge(e);
    q->side[side] = e;
    SetOwner(e, side, q);
}

quad* NewQuad(quad_root* root, int level_u, int level_v) {
    auto* q = static_cast<quad*>(LwFreeListTake(gQuadPool));
    if (!q) {
        gRefused = true;
        return nullptr;
    }
    q->data = nullptr;
    q->root = root;
    for (int i = 0; i < 4; i++) {
        q->side[i] = nullptr;
        q->child[i] = nullptr;
    }
    q->level_u = static_cast<uint8_t>(level_u);
    q->level_v = static_cast<uint8_t>(level_v);
    q->code = kLwQuadLeaf;
    q->count = 0;
    // Set here and turned to -1 in FreeQuadRecords; quads are not shared, so the count never rises
    // in between.
    q->refs = 1;
    gLiveQuads++;
    return q;
}

// Gives back a quad that was never given sides.
void DropQuad(quad* q) {
    if (!q) return;
    LwFreeListPut(gQuadPool, q);
    gLiveQuads--;
}

// Gives back an edge that no side slot holds yet.
void DropEdge(quad_edge* e) {
    if (!e) return;
    // The edge is still uncounted, so it is given the one count that ReleaseEdge then takes away.
    // That also gives back its counts on the two end vertices.
    e->refs = 1;
    ReleaseEdge(e);
}

// Both halves run the same way as the whole, start to mid and mid to end, and inherit its owners.
// The midpoint is therefore always child0->end, which the rest of the module relies on.
bool SplitEdge(quad_edge* e, quad_vertex* mid) {
    quad_edge* a = NewEdge(e->start, mid, e->owner0, e->owner1);
    quad_edge* b = a ? NewEdge(mid, e->end, e->owner0, e->owner1) : nullptr;
    if (!b) {
        if (a) {
            a->refs = 1;
            ReleaseEdge(a);
        }
        return false;
    }
    HoldEdge(a);
    HoldEdge(b);
    e->child0 = a;
    e->child1 = b;
    return true;
}

// The midpoint of q's side i, splitting the side when it is not yet split.
quad_vertex* SplitSide(quad* q, int i, Remembered* remember) {
    quad_edge* e = q->side[i];
    if (!e) return nullptr;
    // The neighbour, or an earlier attempt that ran out of records, may already have split this
    // edge. Taking its midpoint keeps one vertex at the point and does not ask the client again.
    if (e->child0) return e->child0->end;
    void* data =
        gClient && gClient->midpoint ? gClient->midpoint(e->start->data, e->end->data) : nullptr;
    quad_vertex* mid = NewVertex(data);
    if (!mid) return nullptr;
    if (!SplitEdge(e, mid)) {
        mid->refs = 1;
        ReleaseVertex(mid);
        return nullptr;
    }
    // Only an edge with a quad on both sides can put a neighbour out of balance. A side found
    // already split never gets here, so it is not checked twice.
    if (gBalance >= 0 && e->owner0 && e->owner1 && remember && remember->n < 8) {
        remember->q[remember->n] = q;
        remember->side[remember->n] = i;
        remember->n++;
    }
    return mid;
}

// Moves q's side i into child c's side j.
void HandSide(quad* q, int i, quad* c, int j) {
    quad_edge* e = q->side[i];
    // The child takes its count before the parent lets go, so the edge never falls to zero and is
    // not freed in the middle of the move.
    SetSide(c, j, e);
    q->side[i] = nullptr;
    ReleaseEdge(e);
}

// Low u becomes child 0 and high u child 1. The quad keeps sides 0 and 2, whose halves go to the
// children, and hands over sides 1 and 3 whole; LwFindQuadSide later finds those through the
// children.
bool SplitU(quad* q, Remembered* r) {
    if (q->count) return false;
    quad_vertex* m0 = SplitSide(q, 0, r);
    quad_vertex* m2 = SplitSide(q, 2, r);
    if (!m0 || !m2) return false;
    quad* c0 = NewQuad(q->root, q->level_u + 1, q->level_v);
    quad* c1 = c0 ? NewQuad(q->root, q->level_u + 1, q->level_v) : nullptr;
    // Runs from side 0 to side 2, the same way as sides 1 and 3, so it can serve as side 1 of the
    // low child and side 3 of the high child. The owners follow the rule of SetOwner: c0 first, c1
    // second.
    quad_edge* middle = c1 ? NewEdge(m0, m2, c0, c1) : nullptr;
    if (!middle) {  // out of records: the quad stays a leaf
        DropQuad(c0);
        DropQuad(c1);
        return false;
    }
    SetSide(c0, 0, q->side[0]->child0);
    SetSide(c0, 1, middle);
    SetSide(c0, 2, q->side[2]->child0);
    HandSide(q, 3, c0, 3);
    SetSide(c1, 0, q->side[0]->child1);
    HandSide(q, 1, c1, 1);
    SetSide(c1, 2, q->side[2]->child1);
    SetSide(c1, 3, middle);
    q->child[0] = c0;
    q->child[1] = c1;
    q->count = 2;
    q->code = kLwQuadSplitU;
    return true;
}

bool SplitV(quad* q, Remembered* r) {
    if (q->count) return false;
    quad_vertex* m1 = SplitSide(q, 1, r);
    quad_vertex* m3 = SplitSide(q, 3, r);
    if (!m1 || !m3) return false;
    quad* c0 = NewQuad(q->root, q->level_u, q->level_v + 1);
    quad* c1 = c0 ? NewQuad(q->root, q->level_u, q->level_v + 1) : nullptr;
    // Runs from side 3 to side 1 like sides 0 and 2. It is side 2 of the low-v child and side 0 of
    // the high-v child, hence c1 as first owner and c0 as second.
    quad_edge* middle = c1 ? NewEdge(m3, m1, c1, c0) : nullptr;
    if (!middle) {
        DropQuad(c0);
        DropQuad(c1);
        return false;
    }
    HandSide(q, 0, c0, 0);
    SetSide(c0, 1, q->side[1]->child0);
    SetSide(c0, 2, middle);
    SetSide(c0, 3, q->side[3]->child0);
    SetSide(c1, 0, middle);
    SetSide(c1, 1, q->side[1]->child1);
    HandSide(q, 2, c1, 2);
    SetSide(c1, 3, q->side[3]->child1);
    q->child[0] = c0;
    q->child[1] = c1;
    q->count = 2;
    q->code = kLwQuadSplitV;
    return true;
}

// The children go round from the low corner: low u and low v, high u, high both, high v. Unlike
// the two-way splits, the quad keeps all four side slots, so LwFindQuadSide never has to descend
// here.
bool SplitFour(quad* q, Remembered* r) {
    if (q->count) return false;
    quad_vertex* m[4];
    for (int i = 0; i < 4; i++) {
        m[i] = SplitSide(q, i, r);
        if (!m[i]) return false;
    }
    // The centre comes from the midpoints of sides 0 and 2 only; those of sides 1 and 3 play no
    // part in its data.
    void* centre_data =
        gClient && gClient->midpoint ? gClient->midpoint(m[0]->data, m[2]->data) : nullptr;
    quad_vertex* centre = NewVertex(centre_data);
    if (!centre) return false;
    quad* c[4] = {nullptr, nullptr, nullptr, nullptr};
    bool made = true;
    for (int i = 0; i < 4 && made; i++) {
        c[i] = NewQuad(q->root, q->level_u + 1, q->level_v + 1);
        made = c[i] != nullptr;
    }
    quad_edge* inner[4] = {nullptr, nullptr, nullptr, nullptr};
    if (made) {
        inner[0] = NewEdge(m[0], centre, c[0], c[1]);
        inner[1] = NewEdge(centre, m[1], c[2], c[1]);
        inner[2] = NewEdge(centre, m[2], c[3], c[2]);
        inner[3] = NewEdge(m[3], centre, c[3], c[0]);
        for (int i = 0; i < 4; i++) made = made && inner[i];
    }
    if (!made) {
        // Out of records: the quad stays a leaf, whatever was made goes back.
        centre->refs++;
        for (quad_edge* e : inner) DropEdge(e);
        for (quad* child : c) DropQuad(child);
        ReleaseVertex(centre);
        return false;
    }
    for (int i = 0; i < 4; i++) {
        // Each inner edge is shared by two children. For i = 0 these two lines give child 0
        // inner[0] as side 1 and inner[3] as side 2; for i = 1 child 1 gets inner[1] as side 2 and
        // inner[0] as side 3.
        SetSide(c[i], (i + 1) % 4, inner[i]);
        SetSide(c[i], (i + 2) % 4, inner[(i + 3) % 4]);
    }
    SetSide(c[0], 0, q->side[0]->child0);
    SetSide(c[1], 0, q->side[0]->child1);
    SetSide(c[1], 1, q->side[1]->child0);
    SetSide(c[2], 1, q->side[1]->child1);
    SetSide(c[3], 2, q->side[2]->child0);
    SetSide(c[2], 2, q->side[2]->child1);
    SetSide(c[0], 3, q->side[3]->child0);
    SetSide(c[3], 3, q->side[3]->child1);
    for (int i = 0; i < 4; i++) q->child[i] = c[i];
    q->count = 4;
    q->code = kLwQuadSplitFour;
    return true;
}

// Splits the quad in two, then one half across, and lifts the two quarters up beside the other
// half. The low four bits of the code name the sides that get a midpoint: 23 is 16 + 7, sides 0, 1
// and 2.
bool SplitThree(quad* q, int code, Remembered* r) {
    if (q->count) return false;
    bool u_first = code == 23 || code == 29;
    if (!(u_first ? SplitU(q, r) : SplitV(q, r))) return false;
    // 23: high-u half split in v; 29: low-u half; 27: low-v half split in
    // u; 30: high-v half.
    int which = (code == 23 || code == 30) ? 1 : 0;
    quad* half = q->child[which];
    quad* other = q->child[1 - which];
    if (!(u_first ? SplitV(half, r) : SplitU(half, r))) return true;  // stays two-way
    quad* d0 = half->child[0];
    quad* d1 = half->child[1];
    // The quarters now belong to the quad. If the half kept its pointers too, FreeQuadRecords
    // would free each of them twice.
    half->child[0] = half->child[1] = nullptr;
    half->count = 0;
    half->code = 0;
    switch (code) {
        case 23:
            q->child[0] = other;
            q->child[1] = d0;
            q->child[2] = d1;
            break;
        case 27:
            q->child[0] = d0;
            q->child[1] = d1;
            q->child[2] = other;
            break;
        case 29:
            q->child[0] = d0;
            q->child[1] = other;
            q->child[2] = d1;
            break;
        default:  // 30
            q->child[0] = other;
            // The quarters are swapped here so that the three children still go round the quad:
            // low v, then high u, then low u of the upper half.
            q->child[1] = d1;
            q->child[2] = d0;
            break;
    }
    // The emptied half stays on as a holder of sides, since one outer side of the quad sits in its
    // slot. Because count is 3, walks and output pass over it, while freeing visits all four slots
    // and reaches it.
    q->child[3] = half;
    q->count = 3;
    q->code = static_cast<uint8_t>(code);
    return true;
}

void SplitEdges(quad* q, int mask, Remembered* r) {
    for (int i = 0; i < 4; i++)
        if ((mask & (1 << i)) && q->side[i] && !q->side[i]->child0) SplitSide(q, i, r);
    // The count stays 0, so the quad is still a leaf, only with midpoints on the sides named in
    // the mask; EmitLeaf joins them up.
    q->code = static_cast<uint8_t>(mask);
}

int DecideQuad(quad* q, quad* parent, int forced_side);

void CheckNeighbour(quad* q, int i) {
    quad_edge* e = LwFindQuadSide(q, i);
    if (!e) return;
    // SetOwner files a quad under owner0 for its sides 0 and 1 and under owner1 for sides 2 and 3,
    // so whoever lies across the edge is in the other field.
    quad* n = i < 2 ? e->owner1 : e->owner0;
    if (!n || n->code == kLwQuadEmpty || n->count) return;
    int opposite = (i + 2) % 4;
    // With balance 1, suppose the newly split edge is already one half of the neighbour's side:
    // its depth is 1, so the neighbour must split too. If the edge is the neighbour's whole side
    // the depth is 0 and one midpoint may remain. With balance 0 either case triggers a decision.
    if (LwEdgeDepth(e, LwFindQuadSide(n, opposite)) >= gBalance) DecideQuad(n, nullptr, opposite);
}

void CheckRemembered(const Remembered& r) {
    for (int k = 0; k < r.n; k++) CheckNeighbour(r.q[k], r.side[k]);
}

bool Split(quad* q, int code, Remembered* r) {
    switch (code) {
        case 21: return SplitU(q, r);
        case 26: return SplitV(q, r);
        case 23:
        case 27:
        case 29:
        case 30: return SplitThree(q, code, r);
        default: return SplitFour(q, r);
    }
}

void Notify(quad* q, int code, bool forced) {
    if (!gClient || !gClient->notify) return;
    int saved = gForced;
    if (forced) gForced = 1;
    gClient->notify(q, q->child, code);
    gForced = saved;
}

// Asks the client what to do with a leaf and carries it out. A negative forced_side is the normal
// walk; otherwise a neighbour's split demands a midpoint on that side. The checks at the end can
// call back in here for neighbours, so a split can spread across the tree.
int DecideQuad(quad* q, quad* parent, int forced_side) {
    bool forced = forced_side >= 0;
    int saved = gForced;
    if (forced) gForced = 1;
    // Bits 0 to 3 name sides and 0x10 asks for the quad itself to be split; anything higher the
    // client returns is dropped.
    int code = gClient->decide(q, parent) & 0x1F;
    gForced = saved;
    // Even a client that would stop here has to split, except with 0, which makes the quad empty.
    // An answer of 16 with forced side 2 becomes 20, and LwChooseQuadSplit in style 0 turns that
    // into 21, a split in u.
    if (forced && code != 0) code |= (1 << forced_side) | 0x10;
    Remembered r;
    r.n = 0;
    if (!(code & 0x10)) {
        if (code == 0) {
            q->count = 0;
            q->code = kLwQuadEmpty;
            return 0;
        }
        SplitEdges(q, code & 15, &r);
        CheckRemembered(r);
        return 1;
    }
    if (code == kLwQuadLeaf) {
        q->count = 0;
        q->code = kLwQuadLeaf;
        return 0;
    }
    switch (code) {
        case 21:
        case 23:
        case 26:
        case 27:
        case 29:
        case 30:
        case 31: break;
        // The listed codes already contain a pair of opposite sides and can be built as they are.
        // Others, such as a single side, are first completed to one of them.
        default: code = LwChooseQuadSplit(q, code); break;
    }
    Split(q, code, &r);
    // Neighbours are settled first, so their own notifications reach the client before the one for
    // this quad.
    CheckRemembered(r);
    Notify(q, code, forced);
    return 1;
}

// A quad that a neighbour has already split is not put to the client again; the walk just goes on
// into its children.
void SubdivideQuad(quad* q, quad* parent) {
    if (!q->count) {
        DecideQuad(q, parent, -1);
        if (!q->count) return;
    }
    for (int i = 0; i < q->count; i++)
        if (q->child[i]) SubdivideQuad(q->child[i], q);
}

int TreeDepth(const quad_edge* e) {
    if (!e || !e->child0) return 0;
    int a = TreeDepth(e->child0), b = TreeDepth(e->child1);
    return 1 + (a > b ? a : b);
}

bool ClientComplete(const quad_root* root) {
    return root && root->client && root->client->decide && root->client->midpoint;
}

void SplitAcross(quad* q, int side) {
    // Sides 0 and 2 get a midpoint from a split in u, sides 1 and 3 from a split in v.
    int code = (side % 2 == 0) ? kLwQuadSplitU : kLwQuadSplitV;
    Remembered r;
    r.n = 0;
    if (!Split(q, code, &r)) return;
    CheckRemembered(r);
    Notify(q, code, false);
}

// Makes two edge trees of one seam split alike.
void MatchEdgeTrees(quad_edge* a, quad_edge* b, int side_a, int side_b) {
    if (!a || !b) return;
    if (!a->child0 != !b->child0) {
        bool a_split = a->child0 != nullptr;
        quad_edge* s = a_split ? a : b;
        quad_edge* u = a_split ? b : a;
        int u_side = a_split ? side_b : side_a;
        // A difference within the balance is met with a midpoint alone. With balance 1, a tree of
        // depth 2 against an unsplit edge makes the owning quad split; the halves then differ by 1
        // and take just a midpoint each.
        if (gBalance >= 0 && TreeDepth(s) > gBalance) {
            quad* owner = u->owner1 ? u->owner1 : u->owner0;
            if (owner && !owner->count) SplitAcross(owner, u_side);
        }
        // Still unsplit when no quad had to split or the split failed; the edge then gets a
        // midpoint of its own. The two seam edges keep separate vertices, which
        // LwMergeQuadWrapVertices can join later.
        if (!u->child0) {
            void* data = gClient && gClient->midpoint
                             ? gClient->midpoint(u->start->data, u->end->data)
                             : nullptr;
            quad_vertex* mid = NewVertex(data);
            if (!mid) return;
            if (!SplitEdge(u, mid)) {
                mid->refs = 1;
                ReleaseVertex(mid);
                return;
            }
        }
    }
    if (!a->child0 || !b->child0) return;
    // Both edges run the same way, so first half answers to first half. Each level is made alike
    // before the next is compared.
    MatchEdgeTrees(a->child0, b->child0, side_a, side_b);
    MatchEdgeTrees(a->child1, b->child1, side_a, side_b);
}

// ---- Output ----

const quad_vertex* Corner(const quad* q, int i) {
    // Sides 0 and 1 start at corners 0 and 1, while sides 2 and 3 run against the round and end at
    // corners 2 and 3.
    quad_edge* e = LwFindQuadSide(q, i);
    if (!e) return nullptr;
    return (i < 2) ? e->start : e->end;
}

// Lays the leaf out as a ring of eight, corners at even places and the midpoint of side i at 2i +
// 1, then cuts it by which sides are split. At most one midpoint per side is used, however deep
// the edge tree goes. With k split sides, triangle output gives k + 2 triangles, all wound the
// same way round.
void EmitLeaf(quad* q) {
    void* ring[8];
    bool has[8];
    int split = 0, mask = 0;
    for (int i = 0; i < 4; i++) {
        quad_edge* e = LwFindQuadSide(q, i);
        const quad_vertex* c = Corner(q, i);
        ring[2 * i] = c ? c->data : nullptr;
        has[2 * i] = true;
        has[2 * i + 1] = e && e->child0;
        ring[2 * i + 1] = has[2 * i + 1] ? e->child0->end->data : nullptr;
        if (has[2 * i + 1]) {
            split++;
            mask |= 1 << i;
        }
    }
    auto R = [&](int k) { return ring[k % 8]; };
    // Emits the listed ring triples as triangles or as 3-gons.
    auto tri = [&](int a, int b, int c) {
        if (gTriangle) {
            gTriangle(R(a), R(b), R(c));
        } else {
            void* d[3] = {R(a), R(b), R(c)};
            gPolygon(3, d);
        }
    };
    auto quad4 = [&](int a, int b, int c, int d) {
        if (gTriangle) {
            gTriangle(R(a), R(b), R(c));
            gTriangle(R(a), R(c), R(d));
        } else {
            void* p[4] = {R(a), R(b), R(c), R(d)};
            gPolygon(4, p);
        }
    };
    if (split == 0) {
        quad4(0, 2, 4, 6);
    } else if (split == 1) {
        // Finds the ring place of the corner where the split side begins. With mask 2 it is j = 2,
        // and the triangles are 2 3 0, 3 4 6 and 3 6 0 once the indices wrap at 8, a fan about the
        // midpoint.
        int j = 0;
        while (!(mask & (1 << (j / 2)))) j += 2;
        tri(j, j + 1, j + 6);
        tri(j + 1, j + 2, j + 4);
        tri(j + 1, j + 4, j + 6);
    } else if (split == 2 && mask == 5) {
        if (gTriangle) {
            tri(0, 1, 6);
            tri(1, 5, 6);
            tri(1, 2, 5);
            tri(2, 4, 5);
        } else {
            quad4(0, 1, 5, 6);
            quad4(1, 2, 4, 5);
        }
    } else if (split == 2 && mask == 10) {
        if (gTriangle) {
            tri(2, 3, 0);
            tri(3, 7, 0);
            tri(3, 4, 7);
            tri(4, 6, 7);
        } else {
            quad4(0, 2, 3, 7);
            quad4(7, 3, 4, 6);
        }
    } else if (split == 2) {
        // Two adjacent sides: j is the corner where the first of them begins. Mask 9, sides 3 and
        // 0, starts at corner 3, so j = 6 and the midpoints sit at 7 and 1.
        int j = mask == 3 ? 0 : mask == 6 ? 2 : mask == 12 ? 4 : 6;
        tri(j, j + 1, j + 6);
        tri(j + 1, j + 2, j + 3);
        tri(j + 1, j + 3, j + 6);
        tri(j + 3, j + 4, j + 6);
    } else if (split == 3) {
        int unsplit = 0;
        while (mask & (1 << unsplit)) unsplit++;
        // The strip along the whole side is cut off first. With side 0 unsplit it is corner 0,
        // corner 1, midpoint 1 and midpoint 3; the rest holds three triangles.
        int j = 2 * unsplit;
        if (gTriangle) {
            tri(j, j + 2, j + 7);
            tri(j + 2, j + 3, j + 7);
        } else {
            void* p[4] = {R(j), R(j + 2), R(j + 3), R(j + 7)};
            gPolygon(4, p);
        }
        tri(j + 3, j + 4, j + 5);
        tri(j + 3, j + 5, j + 7);
        tri(j + 5, j + 6, j + 7);
    } else {
        tri(0, 1, 7);
        tri(1, 2, 3);
        tri(4, 5, 3);
        tri(5, 6, 7);
        if (gTriangle) {
            tri(1, 3, 7);
            tri(5, 7, 3);
        } else {
            void* p[4] = {R(1), R(3), R(5), R(7)};
            gPolygon(4, p);
        }
    }
}

void EmitTree(quad* q) {
    if (!q->count) {
        gOutputQuad = q;
        EmitLeaf(q);
        return;
    }
    // The count bounds the walk, not the filled slots: the fourth slot of a three-way split holds
    // the emptied half, whose area its quarters already cover.
    int n = q->count < 4 ? q->count : 4;
    for (int i = 0; i < n; i++)
        if (q->child[i]) EmitTree(q->child[i]);
}

// ---- Freeing ----

void FreeQuadRecords(quad* q, LwQuadDataFree quad_free) {
    for (int i = 0; i < 4; i++) {
        if (q->child[i]) FreeQuadRecords(q->child[i], quad_free);
        q->child[i] = nullptr;
    }
    for (int i = 0; i < 4; i++) {
        if (!q->side[i]) continue;
        // Has to come before the release, while the slot still guarantees that the edge exists; a
        // neighbour holding the same edge must not be left with a pointer to this record.
        ClearOwner(q->side[i], q);
        ReleaseEdge(q->side[i]);
        q->side[i] = nullptr;
    }
    if (quad_free && q->data) quad_free(q->data);
    q->refs = -1;
    LwFreeListPut(gQuadPool, q);
    gLiveQuads--;
}

}  // namespace

void LwInitQuadTrees() {
    if (gStarted) return;
    gVertexPool = LwNewFreeList("quad_vertex", sizeof(quad_vertex));
    gEdgePool = LwNewFreeList("quad_edge", sizeof(quad_edge));
    gQuadPool = LwNewFreeList("quad", sizeof(quad));
    gRootPool = LwNewFreeList("quad_root", sizeof(quad_root));
    gLiveVertices = gLiveEdges = gLiveQuads = 0;
    gRunning = false;
    gStarted = true;
}

void LwTermQuadTrees() {
    gVertexPool = gEdgePool = gQuadPool = gRootPool = nullptr;
    gStarted = false;
}

int LwLiveQuadVertices() {
    return gLiveVertices;
}
int LwLiveQuadEdges() {
    return gLiveEdges;
}
int LwLiveQuads() {
    return gLiveQuads;
}

quad* LwNewQuadTree(void* const corners[4]) {
    quad* q = NewQuad(nullptr, 0, 0);
    if (!q) return nullptr;
    auto* root = static_cast<quad_root*>(LwFreeListGet(gRootPool));
    if (!root) {
        LwFreeListPut(gQuadPool, q);
        gLiveQuads--;
        return nullptr;
    }
    root->root = q;
    root->wrap = 0;
    root->stitched = 0;
    root->boundary_mask = 0;
    root->split_style = gDefaultStyle;
    root->state = 0;
    root->client = nullptr;
    root->user = nullptr;
    q->root = root;
    quad_vertex* v[4];
    // The four sides name these corners twice each, so every corner ends with two counts.
    for (int i = 0; i < 4; i++) v[i] = NewVertex(corners ? corners[i] : nullptr);
    quad_edge* s[4] = {nullptr, nullptr, nullptr, nullptr};
    if (v[0] && v[1] && v[2] && v[3]) {
        s[0] = NewEdge(v[0], v[1], q, nullptr);
        s[1] = NewEdge(v[1], v[2], q, nullptr);
        // Sides 2 and 3 are laid from corner 3 to 2 and from 0 to 3, so opposite sides run the
        // same way. Splitting, seam matching and stitching pair them half by half without turning
        // either round.
        s[2] = NewEdge(v[3], v[2], nullptr, q);
        s[3] = NewEdge(v[0], v[3], nullptr, q);
    }
    if (!s[0] || !s[1] || !s[2] || !s[3]) {
        // Out of records: nothing is made; the corners' data stay the caller's.
        LwQuadDataFree saved = gVertexFree;
        gVertexFree = nullptr;
        for (quad_vertex* x : v)
            if (x) x->refs++;
        // Each corner got an extra count just above, so dropping the edges cannot free one; the
        // loop below then takes that count away.
        for (quad_edge* e : s) DropEdge(e);
        for (quad_vertex* x : v) ReleaseVertex(x);
        gVertexFree = saved;
        LwFreeListPut(gRootPool, root);
        DropQuad(q);
        return nullptr;
    }
    for (int i = 0; i < 4; i++) {
        q->side[i] = s[i];
        HoldEdge(s[i]);
    }
    return q;
}

void LwSetQuadWrap(quad* root_quad, int bits) {
    if (!root_quad || !root_quad->root || root_quad->root->root != root_quad) return;
    // A direction that has been stitched already shares its edge with another quad, and its wrap
    // bit can no longer be changed.
    if (root_quad->root->stitched & bits) return;
    root_quad->root->wrap = bits & 3;
}

int LwGetQuadWrap(const quad* q) {
    return q && q->root ? q->root->wrap : 0;
}

void LwSetQuadBoundaryMask(quad* root_quad, int mask) {
    if (!root_quad || !root_quad->root || root_quad->root->root != root_quad) return;
    root_quad->root->boundary_mask = static_cast<uint8_t>(mask & 15);
}

int LwQuadBoundaryMask(const quad* q, int* mask) {
    if (mask) *mask = 0;
    if (!q || !q->root || !q->root->boundary_mask) return 0;
    if (q->root->root == q) {
        if (mask) *mask = q->root->boundary_mask;
        return 1;
    }
    // Children number their sides as the root does, so a deeper quad reports those marked sides
    // that have no quad across them.
    int m = q->root->boundary_mask & LwQuadBoundarySides(q);
    if (mask) *mask = m;
    return m ? 1 : 0;
}

void LwSetQuadSplitStyle(quad* q, int style) {
    if (q && q->root) q->root->split_style = style;
}

int LwGetQuadSplitStyle(const quad* q) {
    return q && q->root ? q->root->split_style : gDefaultStyle;
}

void LwSetDefaultQuadSplitStyle(int style) {
    gDefaultStyle = style;
}

int LwSetQuadClient(quad* q, LwQuadClient* client) {
    if (!q || !q->root) return 0;
    if (q->root->stitched && !ClientComplete(q->root)) return 0;
    q->root->client = client;
    return 1;
}

LwQuadClient* LwGetQuadClient(const quad* q) {
    return q && q->root ? q->root->client : nullptr;
}

void LwSetQuadTreeData(quad* q, void* data) {
    if (q && q->root) q->root->user = data;
}

void* LwGetQuadTreeData(const quad* q) {
    return q && q->root ? q->root->user : nullptr;
}

void LwSetQuadData(quad* q, void* data) {
    if (q) q->data = data;
}

void* LwGetQuadData(const quad* q) {
    return q ? q->data : nullptr;
}

quad* LwGetQuadRoot(const quad* q) {
    return q && q->root ? q->root->root : nullptr;
}

int LwSubdivideQuadTree(quad* root_quad, int balance, LwQuadDecide decide, LwQuadMidpoint midpoint,
                        LwQuadNotify notify) {
    // Only one run at a time: a client callback that starts another subdivision gets 0 and changes
    // nothing.
    if (!root_quad || !root_quad->root || gRunning) return 0;
    quad_root* root = root_quad->root;
    gRunning = true;
    gRefused = false;
    root->state = 1;
    gBalance = balance < 0 ? -1 : balance > 0 ? 1 : 0;
    LwQuadClient temporary = {nullptr, nullptr, nullptr};
    LwQuadClient* client = root->client ? root->client : &temporary;
    // Callbacks passed as arguments stand in for the client's own during this run only. They are
    // written into the client itself and undone from this copy at the end.
    LwQuadClient saved = *client;
    if (decide) client->decide = decide;
    if (midpoint) client->midpoint = midpoint;
    if (notify) client->notify = notify;
    root->client = client;
    LwQuadClient* saved_module_client = gClient;
    gClient = client;
    bool ok = client->decide && client->midpoint;
    if (ok) {
        SubdivideQuad(root->root, nullptr);
        if (root->wrap & 1)
            MatchEdgeTrees(LwFindQuadSide(root->root, 1), LwFindQuadSide(root->root, 3), 1, 3);
        if (root->wrap & 2)
            MatchEdgeTrees(LwFindQuadSide(root->root, 0), LwFindQuadSide(root->root, 2), 0, 2);
    }
    *client = saved;
    if (client == &temporary) root->client = nullptr;
    gClient = saved_module_client;
    gRunning = false;
    root->state = (ok && root->root->count) ? 2 : 0;
    return ok ? 1 : 0;
}

int LwQuadForcedSplit() {
    return gForced;
}

int LwQuadTreeRefused() {
    // Cleared only when a subdivision starts, so the answer also covers trees made and edges
    // matched since then.
    return gRefused ? 1 : 0;
}

// Adds sides to the asked-for ones until an opposite pair is among them, so Split can build the
// result. Style 0 adds the side opposite the lowest one: 19, sides 0 and 1, becomes 23.
int LwChooseQuadSplit(quad* q, int code) {
    int sides = code & 15;
    if (!sides) return kLwQuadSplitFour;
    int p = 0;
    while (!(sides & (1 << p))) p++;
    int style = LwGetQuadSplitStyle(q);
    if (style == 0) {
        sides |= 1 << ((p + 2) % 4);
    } else {
        // Sides 3 and 0 are neighbours on the round, so the pair is taken as starting at 3;
        // otherwise side 0 would seem to have no split side after it.
        if (p == 0 && (sides & 8)) p = 3;
        int s1 = (p + 1) % 4, s2 = (p + 2) % 4, s3 = (p + 3) % 4;
        auto both = [q](int s) {
            quad_edge* e = LwFindQuadSide(q, s);
            return e && e->owner0 && e->owner1;
        };
        if (sides & (1 << s1)) {
            if (both(s2))
                sides |= 1 << s2;
            else if (both(s3))
                sides |= 1 << s3;
            else
                sides |= 1 << s2;
        } else {
            // Prefers to put new midpoints on sides shared with another quad. With only side 0
            // asked for, side 2 on the boundary and sides 1 and 3 shared, the result is 27 and
            // side 2 stays whole.
            if (both(s2))
                sides |= 1 << s2;
            else if (both(s3) && both(s1))
                sides |= (1 << s3) | (1 << s1);
            else
                sides |= 1 << s2;
        }
    }
    return 0x10 | sides;
}

// How many levels below f the edge e lies: 0 for f itself, 1 for a half, 2 for a quarter, and -1
// when e is no part of f.
int LwEdgeDepth(const quad_edge* e, const quad_edge* f) {
    if (!e || !f) return -1;
    if (e == f) return 0;
    if (!f->child0) return -1;
    int d = LwEdgeDepth(e, f->child0);
    if (d < 0) d = LwEdgeDepth(e, f->child1);
    return d < 0 ? -1 : d + 1;
}

int LwQuadTreeTriangles(quad* q, LwQuadTriangle triangle) {
    if (!q) return 0;
    gTriangle = triangle;
    gPolygon = nullptr;
    if (triangle) EmitTree(q);
    gOutputQuad = nullptr;
    return 1;
}

int LwQuadTreePolygons(quad* q, LwQuadPolygon polygon) {
    if (!q) return 0;
    gTriangle = nullptr;
    gPolygon = polygon;
    if (polygon) EmitTree(q);
    gOutputQuad = nullptr;
    return 1;
}

quad* LwCurrentOutputQuad() {
    return gOutputQuad;
}

void LwWalkQuadTree(quad* q, LwQuadVisit visit) {
    if (!q || !visit) return;
    visit(q);
    int n = q->count < 4 ? q->count : 4;
    for (int i = 0; i < n; i++) LwWalkQuadTree(q->child[i], visit);
}

int LwQuadChildCount(const quad* q) {
    return q ? q->count : -1;
}

int LwQuadSplitCode(const quad* q) {
    return q ? q->code : -1;
}

int LwQuadLevelU(const quad* q) {
    return q ? q->level_u : -2;
}

int LwQuadLevelV(const quad* q) {
    return q ? q->level_v : -2;
}

int LwQuadLevel(const quad* q) {
    if (!q) return -2;
    return q->level_u > q->level_v ? q->level_u : q->level_v;
}

int LwIsQuadRoot(const quad* q) {
    return q && q->root && q->root->root == q ? 1 : 0;
}

int LwIsQuadLeaf(const quad* q) {
    return q && !q->count ? 1 : 0;
}

void LwQuadCorners(const quad* q, void* corners[4]) {
    for (int i = 0; i < 4; i++) {
        const quad_vertex* v = q ? Corner(q, i) : nullptr;
        corners[i] = v ? v->data : nullptr;
    }
}

int LwQuadSideMidpoints(const quad* q, void* midpoints[4]) {
    int n = 0;
    for (int i = 0; i < 4; i++) {
        quad_edge* e = q ? LwFindQuadSide(q, i) : nullptr;
        midpoints[i] = e && e->child0 ? e->child0->end->data : nullptr;
        if (e && e->child0) n++;
    }
    return n;
}

int LwQuadSideVertices(const quad* q, int side, int* n, void** data) {
    if (!q) return -1;
    if (side < 0 || side > 3) return -2;
    // On entry n holds the room in data, on return the number written. With too little room the
    // first vertices are kept: a side with one midpoint has three, and room for two yields the
    // start and the midpoint.
    int capacity = *n;
    quad_edge* e = LwFindQuadSide(q, side);
    if (!e) {
        *n = 0;
        return 0;
    }
    // Walk the edge tree without allocating: the leaves' starts in order,
    // then the end.
    int count = 0;
    struct Walker {
        static void Go(const quad_edge* e, void** data, int capacity, int* count) {
            if (!e->child0) {
                if (*count < capacity) data[*count] = e->start->data;
                (*count)++;
                return;
            }
            Go(e->child0, data, capacity, count);
            Go(e->child1, data, capacity, count);
        }
    };
    Walker::Go(e, data, capacity, &count);
    if (count < capacity) data[count] = e->end->data;
    count++;
    *n = count < capacity ? count : capacity;
    return *n;
}

int LwQuadBoundarySides(const quad* q) {
    int mask = 0;
    for (int i = 0; i < 4; i++) {
        quad_edge* e = q ? LwFindQuadSide(q, i) : nullptr;
        // An edge with only one owner has no quad across it. A wrapped seam counts as boundary as
        // well until it is stitched.
        if (e && (!e->owner0 || !e->owner1)) mask |= 1 << i;
    }
    return mask;
}

int LwQuadOnBoundary(const quad* q) {
    return LwQuadBoundarySides(q) ? 1 : 0;
}

int LwQuadSideOnBoundary(const quad* q, int side) {
    if (side < 0 || side > 3) return 0;
    return (LwQuadBoundarySides(q) >> side) & 1;
}

// After a split some sides live in the children, so the search goes down to whichever child took
// the side over. It gives null for a side that was never set.
quad_edge* LwFindQuadSide(const quad* q, int side) {
    while (q) {
        if (q->side[side]) return q->side[side];
        const quad* next = nullptr;
        switch (q->count) {
            // One rule serves both two-way splits: a split in u hands on sides 3 and 1, a split in
            // v sides 0 and 2, and in each the lower of the pair went to child 0.
            case 2: next = (side == 0 || side == 3) ? q->child[0] : q->child[1]; break;
            case 3:
                switch (q->code) {
                    // Slot 3 is the emptied half, which kept the outer side that was split a
                    // second time; the opposite side went to the half left whole.
                    case 23: next = side == 1 ? q->child[3] : q->child[0]; break;
                    case 27: next = side == 0 ? q->child[3] : q->child[2]; break;
                    case 29: next = side == 1 ? q->child[1] : q->child[3]; break;
                    case 30: next = side == 0 ? q->child[0] : q->child[3]; break;
                    default: return nullptr;
                }
                break;
            default: return nullptr;
        }
        q = next;
    }
    return nullptr;
}

// Passed as the merge callback, it makes the merging functions treat every pair as separate and
// leave their data as they were.
void* LwQuadNoMerge(void*, void*) {
    return nullptr;
}

namespace {

// Calls visit(vertex) for every vertex along an edge tree in order, each
// once, however deeply the edge was split; the end is left out.
template <class Visit>
void WalkSideVertices(const quad_edge* e, Visit& visit) {
    while (e->child0) {
        WalkSideVertices(e->child0, visit);
        e = e->child1;
    }
    visit(e->start);
}

}  // namespace

void LwMapQuadSideVertices(quad* q, int mask, LwQuadVertexMap map) {
    if (!q || !map) return;
    for (int i = 0; i < 4; i++) {
        if (!(mask & (1 << i))) continue;
        quad_edge* e = LwFindQuadSide(q, i);
        if (!e) continue;
        auto visit = [&](quad_vertex* v) {
            // The callback is told the side as a bit, and null keeps the old data. A corner
            // between two chosen sides is visited once for each, so the second call sees what the
            // first one stored.
            void* r = map(v->data, 1 << i);
            if (r) v->data = r;
        };
        WalkSideVertices(e, visit);
        visit(e->end);
    }
}

void LwCollapseQuadSides(quad* q, int mask, LwQuadMerge merge) {
    if (!q || !merge) return;
    for (int i = 0; i < 4; i++) {
        if (!(mask & (1 << i))) continue;
        quad_edge* e = LwFindQuadSide(q, i);
        if (!e) continue;
        quad_vertex* first = nullptr;
        auto visit = [&](quad_vertex* v) {
            if (!first) {
                first = v;
                return;
            }
            // The side may start and end at the same vertex, which must not be merged with itself
            // and marked, or nobody would free its data.
            if (v == first) return;
            void* r = merge(first->data, v->data);
            if (!r) return;
            first->data = r;
            v->data = r;
            v->flags |= 1;
        };
        WalkSideVertices(e, visit);
        visit(e->end);
    }
}

namespace {

// Joins only the inner vertices, in order along the two sides; the ends are left to the caller.
// False means the trees are split differently, and pairs joined before that was found stay joined.
bool MergePairs(const quad_edge* a, const quad_edge* b, LwQuadMerge merge) {
    if (!a->child0 != !b->child0) return false;
    if (!a->child0) return true;
    if (!MergePairs(a->child0, b->child0, merge)) return false;
    quad_vertex* ma = a->child0->end;
    quad_vertex* mb = b->child0->end;
    if (ma != mb) {
        void* r = merge(ma->data, mb->data);
        if (r) {
            ma->data = mb->data = r;
            mb->flags |= 1;
        }
    }
    return MergePairs(a->child1, b->child1, merge);
}

void MergeVertexPair(quad_vertex* a, quad_vertex* b, LwQuadMerge merge) {
    if (a == b) return;
    void* r = merge(a->data, b->data);
    if (r) {
        a->data = b->data = r;
        b->flags |= 1;
    }
}

}  // namespace

// Needs both sides of a seam split alike, which LwSubdivideQuadTree sees to when the wrap bits are
// set beforehand. Vertices stay separate records with common data, and the ones on sides 1 and 2
// are marked as not owning it.
int LwMergeQuadWrapVertices(quad* root_quad, LwQuadMerge merge) {
    if (!root_quad || !root_quad->root || !merge) return 0;
    int wrap = root_quad->root->wrap;
    const int pairs[2][2] = {{3, 1}, {0, 2}};
    for (int k = 0; k < 2; k++) {
        if (!(wrap & (1 << k))) continue;
        quad_edge* a = LwFindQuadSide(root_quad, pairs[k][0]);
        quad_edge* b = LwFindQuadSide(root_quad, pairs[k][1]);
        if (!a || !b) return 0;
        MergeVertexPair(a->start, b->start, merge);
        if (!MergePairs(a, b, merge)) return 0;
        MergeVertexPair(a->end, b->end, merge);
    }
    return 1;
}

void LwMatchQuadNeighbours(quad* q, quad* below, quad* right, quad* above, quad* left) {
    if (!q || !ClientComplete(q->root)) return;
    quad* n[4] = {below, right, above, left};
    LwQuadClient* saved = gClient;
    // Midpoints made on the neighbours' edges also come from this quad's client, so the data of
    // both trees must be of one kind.
    gClient = q->root->client;
    for (int i = 0; i < 4; i++) {
        if (!n[i] || !ClientComplete(n[i]->root)) continue;
        int j = (i + 2) % 4;
        MatchEdgeTrees(LwFindQuadSide(q, i), LwFindQuadSide(n[i], j), i, j);
    }
    gClient = saved;
}

// Makes two leaves share one edge record, dropping b's own. From then on the edge has an owner on
// both sides, so it is no longer boundary and neighbour checks reach across it.
int LwStitchQuads(quad* a, quad* b, int direction, LwQuadMerge merge) {
    if (!a || !b || a->count || b->count) return 0;
    if (LwIsQuadRoot(a) && LwIsQuadRoot(b)) return 0;
    if (!ClientComplete(a->root) || !ClientComplete(b->root)) return 0;
    if (direction != 1 && direction != 2) return 0;
    if ((a->root->wrap & direction) || (b->root->wrap & direction)) return 0;
    // Direction 1: a's side 1 becomes b's side 3 (a's V1, V2 are b's V0,
    // V3); direction 2: a's side 2 becomes b's side 0 (a's V3, V2 are b's
    // V0, V1).
    int a_side = direction == 1 ? 1 : 2;
    int b_side = direction == 1 ? 3 : 0;
    quad_edge* shared = a->side[a_side];
    quad_edge* old = b->side[b_side];
    if (!shared || !old || shared == old) return 0;
    quad_vertex* keep[2] = {shared->start, shared->end};
    quad_vertex* drop[2] = {old->start, old->end};
    // b's other sides that name the dropped corners.
    for (int k = 0; k < 2; k++) {
        // The two quads may already share this corner; there is then nothing to merge or redirect.
        if (keep[k] == drop[k]) continue;
        void* r = merge ? merge(keep[k]->data, drop[k]->data) : nullptr;
        if (r) keep[k]->data = r;
        for (int s = 0; s < 4; s++) {
            quad_edge* e = b->side[s];
            if (!e || e == old) continue;
            if (e->start == drop[k]) {
                // Counted before the edge is redirected. The dropped vertex cannot vanish yet
                // either, because the old edge still names it until it is released below.
                keep[k]->refs++;
                e->start = keep[k];
                ReleaseVertex(drop[k]);
            }
            if (e->end == drop[k]) {
                keep[k]->refs++;
                e->end = keep[k];
                ReleaseVertex(drop[k]);
            }
        }
    }
    ClearOwner(old, b);
    b->side[b_side] = nullptr;
    ReleaseEdge(old);
    SetSide(b, b_side, shared);
    a->root->stitched |= direction;
    b->root->stitched |= direction;
    return 1;
}

int LwStitchQuadSelf(quad* q, int direction, LwQuadMerge merge) {
    return LwStitchQuads(q, q, direction, merge);
}

int LwFreeQuadTree(quad* q, LwQuadDataFree vertex_free, LwQuadDataFree quad_free) {
    if (!q) return gLiveQuads;
    LwQuadDataFree saved = gVertexFree;
    gVertexFree = vertex_free;
    if (LwIsQuadRoot(q)) {
        quad_root* root = q->root;
        if (!vertex_free && !quad_free && gRootPool->in_use == 1 &&
            gQuadPool->in_use == gLiveQuads && gEdgePool->in_use == gLiveEdges &&
            gVertexPool->in_use == gLiveVertices) {
            // The only tree: every live record is its own (stitching shares only
            // within live trees), so
            // the pools empty in one go instead of record by record.
            LwFreeListDropAll(gVertexPool);
            LwFreeListDropAll(gEdgePool);
            LwFreeListDropAll(gQuadPool);
            LwFreeListDropAll(gRootPool);
            gLiveVertices = gLiveEdges = gLiveQuads = 0;
            gVertexFree = saved;
            return 0;
        }
        FreeQuadRecords(q, quad_free);
        LwFreeListPut(gRootPool, root);
    } else if (q->count) {
        // The quad takes its sides back from its children first.
        for (int i = 0; i < 4; i++) {
            if (q->side[i]) continue;
            quad_edge* e = LwFindQuadSide(q, i);
            if (e) SetSide(q, i, e);
        }
        for (int i = 0; i < 4; i++) {
            if (q->child[i]) FreeQuadRecords(q->child[i], quad_free);
            q->child[i] = nullptr;
        }
        // Freeing the children wiped them as owners of the edge pieces, so this quad is entered
        // again along every side, or its sides would look like boundary.
        for (int i = 0; i < 4; i++)
            if (q->side[i]) SetOwner(q->side[i], i, q);
        q->count = 0;
        q->code = kLwQuadLeaf;
    }
    gVertexFree = saved;
    return gLiveQuads;
}
