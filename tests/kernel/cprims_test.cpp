// Curved primitives: records, method tables, corners, attachments, patch
// meshes, the output builder and the quad tree's side walks.
#include <cmath>
#include <cstdint>

#include "curved_fixture.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/geometry/quadtree.h"

using namespace curved;

namespace {

// Adds nothing to CurvedTest but the suite name. The base class sets the camera and expects the
// listed free lists to be empty at the end, so a test here must delete the primitives and
// refinements it makes.
class CPrims : public CurvedTest {};

TEST_F(CPrims, RecordsAndTables) {
    const float c[3] = {1, 2, 3};
    LiPrimitive* sphere = Sphere(c, 2);
    auto* data = static_cast<LwCPrimitive*>(sphere->data);
    EXPECT_STREQ(data->methods->name(sphere), "spherical");
    // The bound is the stored box, 1 % larger about its centre.
    float box[6];
    LwGetPrimitiveBound(sphere, box);
    // The sphere of radius 2 has a half-width of 2, and 1 % more makes 2.02. In x, with the centre
    // at 1, the box runs from -1.02 to 3.02.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box[i], c[i] - 2.02f, 1e-5);
        EXPECT_NEAR(box[3 + i], c[i] + 2.02f, 1e-5);
    }
    // The type follows the surface kind.
    EXPECT_EQ(LwGetCPrimitiveType(sphere), kPrimSphere);
    float value;
    // Index 1 yields the radius given to Sphere. Index 3 is answered with 0, so a caller has to
    // look at the result before using value.
    EXPECT_EQ(LwGetQuadricParameter(sphere, 1, &value), 1);
    EXPECT_FLOAT_EQ(value, 2);
    EXPECT_EQ(LwGetQuadricParameter(sphere, 3, &value), 0);

    // A copy through the table: same range and bound, its own record.
    LiPrimitive* copy = data->methods->copy(sphere);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data, sphere->data);
    LiBound2D a, b;
    LwGetCPrimitiveRange(sphere, &a);
    LwGetCPrimitiveRange(copy, &b);
    // Compares the bytes, so the four floats of the copy must be identical and not merely close.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    LiDeletePrimitive(copy);

    // Range: nothing before the corners exist; afterwards root and corners.
    LwQuadricSurface* q = LwCopyQuadric(static_cast<LwQuadricSurface*>(data->surface));
    LiBound2D unit = {0, 1, 0, 1};
    LiPrimitive* bare = LwCreateCPrimitive(kPrimSphere, q, &unit, data->bound);
    const LiBound2D half = {0, 0.5f, 0.25f, 0.75f};
    LwSetCPrimitiveRange(bare, &half);
    LwGetCPrimitiveRange(bare, &a);
    // The call above had no corners to work on, so umax is still the 1 of the unit range and not
    // 0.5.
    EXPECT_EQ(a.umax, 1);
    // Gives the primitive its corners. The same range call is then repeated and takes effect,
    // which shows the order a builder has to keep: corners first, range second.
    LwSetCPrimitiveCorners(bare, 0, nullptr, nullptr);
    LwSetCPrimitiveRange(bare, &half);
    LwGetCPrimitiveRange(bare, &a);
    EXPECT_EQ(a.umax, 0.5f);
    EXPECT_EQ(a.vmin, 0.25f);
    // Corner 2 sits at the upper end of both parameters, so it must follow vmax = 0.75. A range
    // stored in the root alone would leave it at 1.
    EXPECT_EQ(static_cast<LwCPrimitive*>(bare->data)->corners[2]->v, 0.75f);
    LiDeletePrimitive(bare);
    LiDeletePrimitive(sphere);

    // Creation of a type that is not curved: refused, nothing kept.
    const int in_use = FreeListInUse("cprim");
    LwQuadricSurface* other = LwCopyQuadric(q);
    // A group is neither quadric nor patch, so the answer is null. The surface stays with the
    // caller, which is why other is released at the end of the test.
    EXPECT_EQ(LwCreateCPrimitive(kPrimGroup, other, &unit, box), nullptr);
    EXPECT_EQ(Messages().back(), "LwCreateCPrimitive called for non quadric or patch");
    EXPECT_EQ(FreeListInUse("cprim"), in_use);
    LwReleaseQuadric(other);
}

TEST_F(CPrims, PatchesAndTheirMeshes) {
    // The corners of the unit square with u running fastest: the second point is one step in u,
    // the third one step in v.
    const float quad[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    LiPrimitive* bilinear = Bilinear(quad);
    EXPECT_STREQ(static_cast<LwCPrimitive*>(bilinear->data)->methods->name(bilinear),
                 "bi_linear_patch");
    EXPECT_EQ(LwSetPatchBases(bilinear, kLwBezierBasis, kLwBezierBasis), 0);
    EXPECT_EQ(Messages().back(), "Attempt to set bases for bi-linear patch primitive");
    float* u;
    float* v;
    EXPECT_EQ(LwGetPatchBases(bilinear, &u, &v), 0);
    EXPECT_EQ(Messages().back(), "Attempt to get bases from bi-linear patch primitive");
    // u had no value before the call, so the refused getter must itself have written the null.
    EXPECT_EQ(u, nullptr);
    const float c[3] = {0, 0, 0};
    LiPrimitive* sphere = Sphere(c, 1);
    LwSetPatchBases(sphere, kLwBezierBasis, kLwBezierBasis);
    EXPECT_EQ(Messages().back(), "Attempt to set bases for non-patch primitive");
    const int position[1] = {kLwVarP};
    const float corner_points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float* values[1] = {corner_points};
    LiPrimitive* triangle = LiCreatePolygon(3, 1, position, values);
    // The polygon is refused because of its type; the null refinement plays no part in the
    // message.
    LwSetCPrimitiveRefinement(triangle, nullptr);
    EXPECT_EQ(Messages().back(), "Attempt to set refinement for non patch or quadric");
    LiDeletePrimitive(triangle);

    // Derivatives averaged at u max are sampled inside, both at u - a.
    std::vector<float> g = WavyGrid(4);
    LiPrimitive* bicubic = Bicubic(g.data());
    // One call shows both cases: du has length zero and must be replaced by an average, while dv
    // has length 1 and must come back as it was.
    float du[3] = {0, 0, 0}, dv[3] = {1, 0, 0};
    LwAverageDerivatives(bicubic, 1.0, 0.5, 0, du, dv);
    double expect[3] = {0, 0, 0};
    // The sampling step is 0.01. Around (1.0, 0.5) that gives v = 0.49 and 0.51, both taken at u =
    // 0.99, since 1.01 would lie outside the patch.
    for (const double sv : {0.49, 0.51}) {
        float p[3], a[3], b[3];
        static_cast<LwCPrimitive*>(bicubic->data)->methods->derivativesAt(bicubic, 0.99, sv, p, a, b);
        for (int i = 0; i < 3; ++i) expect[i] += 0.5 * a[i];
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(du[i], expect[i], 1e-4);
    EXPECT_EQ(dv[0], 1) << "a long derivative is kept";

    // A 7 x 7 mesh with steps of 3: four cells tiling the unit square.
    std::vector<float> grid = WavyGrid(7);
    LiPrimitive* mesh = PatchMesh(7, grid.data());
    // Rows hold s min, s max, t min, t max, in the order PatchMesh appends its patches: s runs
    // fastest, so the second tile is the right neighbour of the first.
    const float tiles[4][4] = {{0, 0.5f, 0, 0.5f}, {0.5f, 1, 0, 0.5f}, {0, 0.5f, 0.5f, 1},
                               {0.5f, 1, 0.5f, 1}};
    int cell = 0;
    for (auto* p = static_cast<LiPrimitive*>(static_cast<LwPatchMeshRecord*>(mesh->data)->patches.first);
         p; p = p->next, ++cell) {
        // Stops the test before a fifth patch could index past the table. The check after the loop
        // catches a mesh with too few.
        ASSERT_LT(cell, 4);
        LwCPrimitiveCorner* const* k = static_cast<LwCPrimitive*>(p->data)->corners;
        // Corner 0 carries the lower s and t of the cell and corner 2, diagonally opposite, the
        // upper ones, so two corners are enough to fix the tile.
        EXPECT_EQ(k[0]->s, tiles[cell][0]);
        EXPECT_EQ(k[2]->s, tiles[cell][1]);
        EXPECT_EQ(k[0]->t, tiles[cell][2]);
        EXPECT_EQ(k[2]->t, tiles[cell][3]);
    }
    EXPECT_EQ(cell, 4);
    LiDeletePrimitive(mesh);
    LiDeletePrimitive(bicubic);
    LiDeletePrimitive(sphere);
    LiDeletePrimitive(bilinear);
}

TEST_F(CPrims, AttachmentsAreCountedAndReleased) {
    const float c[3] = {0, 0, 0};
    LiPrimitive* sphere = Sphere(c, 1);
    LiRefinement* r = LiNewRefinement();
    LwSetCPrimitiveRefinement(sphere, r);
    // One use is the test's own from LiNewRefinement, the other is the sphere's.
    EXPECT_EQ(r->useCount, 2);
    void* got;
    LwGetCPrimitiveRefinement(sphere, &got);
    EXPECT_EQ(got, r);
    // Gives up the test's use. The sphere still holds the record, so r may be written through
    // below.
    LiDeleteRefinement(r);
    EXPECT_EQ(LwRefinementFlag(sphere, 1), 0);
    r->retainPolygons = 1;
    EXPECT_EQ(LwRefinementFlag(sphere, 1), 1);

    // Retained halves: both, then one, then none.
    LwLinkList list;
    LwLinkListClear(&list);
    // The decomposition's output belongs to the caller, who deletes the list at once; the retained
    // data below is set by hand.
    LwDecomposeCPrimitive(sphere, &list);
    LwDeleteKernelPrimitives(&list);
    auto* runs = static_cast<uint8_t*>(LwAllocateRenderMemory(8));
    auto* points = static_cast<float*>(LwAllocateRenderMemory(12));
    EXPECT_EQ(LwSetRetainedData(sphere, runs, points), 1);
    EXPECT_EQ(LwHasRetainedGeometry(sphere, 0), 1);
    EXPECT_EQ(LwHasRetainedGeometry(sphere, 1), 1);
    // The second argument picks the half. The first free answers 2 while the other half is still
    // held, a repeat finds nothing and answers 0, and freeing the last half answers 1.
    EXPECT_EQ(LwFreeRetainedGeometry(sphere, 1), 2);
    EXPECT_EQ(LwFreeRetainedGeometry(sphere, 1), 0);
    EXPECT_EQ(LwFreeRetainedGeometry(sphere, 0), 1);
    EXPECT_EQ(LwHasRetainedGeometry(sphere, 0), 0);

    // Trim curves: the set is counted by the primitive.
    const int counts[1] = {4};
    // Three distinct points and the first one again: the loop is closed by repetition, so a
    // triangle takes a count of 4.
    const float loop[8] = {0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f};
    LiSetPolygonTrimCurves(sphere, 1, counts, loop);
    LwTrimCurveSet* set = static_cast<LwCPrimitive*>(sphere->data)->root->trimCurves;
    ASSERT_NE(set, nullptr);
    // The primitive is the sole holder, so deleting the sphere takes the set with it.
    EXPECT_EQ(set->refCount, 1);
    EXPECT_EQ(set->kind, 1);
    EXPECT_EQ(set->loops.count, 1);
    LiDeletePrimitive(sphere);
}

TEST_F(CPrims, TemplatesAndTheOutputBuilder) {
    const int p_n[2] = {kLwVarP, kLwVarN}, bad[1] = {9999};
    // The return value is the template that was current before, and null here means there was
    // none. The new one has to be asked for separately.
    EXPECT_EQ(LwSetVertexTemplate(2, p_n, 0), nullptr);
    LwVertexTemplate* first = LwCurrentVertexTemplate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LwSetVertexTemplate(1, bad, 0), first) << "a failure restores the previous";
    EXPECT_EQ(LwCurrentVertexTemplate(), first);
    const int p[1] = {kLwVarP};
    EXPECT_EQ(LwSetVertexTemplate(1, p, 1), first) << "inverted: success puts it back";
    EXPECT_EQ(LwCurrentVertexTemplate(), first);

    // Takes a vertex from the template's pool and sets its count to -1, the value of a vertex that
    // no polygon uses. The pool must be that of the current template.
    auto block = [first] {
        auto* b = static_cast<LwVertexHeader*>(LwFreeListGet(first->pool));
        b->useCount = -1;
        return b;
    };
    LwVertexHeader* a = block();
    LwVertexHeader* b = block();
    LwVertexHeader* c = block();
    const float pa[3] = {0, 0, 0}, pb[3] = {1, 0, 0}, pc[3] = {0, 1, 0};
    std::memcpy(a->P, pa, sizeof pa);
    std::memcpy(b->P, pb, sizeof pb);
    std::memcpy(c->P, pc, sizeof pc);
    // Two vertices: dropped, the counts as before.
    ASSERT_EQ(LwBeginOutputPolygon(), 1);
    LwAddOutputVertex(a);
    LwAddOutputVertex(b);
    // The first use takes the count from -1 straight to 1, without a 0 in between; dropping the
    // polygon must bring back -1.
    EXPECT_EQ(a->useCount, 1);
    EXPECT_EQ(LwEndOutputPolygon(), nullptr);
    EXPECT_EQ(a->useCount, -1);
    EXPECT_EQ(b->useCount, -1);
    // Three: a polygon primitive of its own.
    ASSERT_EQ(LwBeginOutputPolygon(), 1);
    LwAddOutputVertex(a);
    LwAddOutputVertex(b);
    LwAddOutputVertex(c);
    LiPrimitive* polygon = LwEndOutputPolygon();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(static_cast<LwPolygon*>(polygon->data)->owner, polygon);
    // The edges run along +x and then towards +y, so the normal of this winding is +z.
    EXPECT_FLOAT_EQ(static_cast<LwPolygon*>(polygon->data)->plane[2], 1);
    LiDeletePrimitive(polygon);
    // A mesh without polygons is no primitive.
    ASSERT_EQ(LwBeginOutputMesh(), 1);
    // A mesh is already open, and a second begin is refused without disturbing it: the end call
    // below still closes the first.
    EXPECT_EQ(LwBeginOutputMesh(), 0);
    EXPECT_EQ(LwEndOutputMesh(), nullptr);
    // The current template is global state; clearing it keeps later tests from starting with this
    // one.
    LwClearVertexTemplate();
}

// Vertex data of the quad-tree test below: consecutive numbers.
intptr_t gNextVertex = 0;

// Ignores both neighbours and hands out 5, 6, 7 and so on as pointers. The numbers are distinct
// and not null, and nothing in this test dereferences them.
void* NumberedMidpoint(void*, void*) {
    return reinterpret_cast<void*>(++gNextVertex);
}

// Halves in u down to level 10 and not at all in v, which makes one row of 2^10 = 1024 leaves.
int SplitAlongU(quad* q, quad*) {
    return LwQuadLevelU(q) < 10 && LwQuadLevelV(q) == 0 ? kLwQuadSplitU : kLwQuadLeaf;
}

int gVisited = 0;
// Hands the vertex back unchanged, so the walk counts without altering the side.
void* CountVisit(void* data, int) {
    gVisited++;
    return data;
}

int gMerged = 0;
// Keeps the first vertex of a pair, so collapsing a side should spread its first corner along the
// whole of it.
void* CountMerge(void* a, void*) {
    gMerged++;
    return a;
}

TEST_F(CPrims, QuadSidesSplitTenLevelsDeepAreWalkedWhole) {
    gNextVertex = 4;
    void* corners[4] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(2),
                        reinterpret_cast<void*>(3), reinterpret_cast<void*>(4)};
    quad* root = LwNewQuadTree(corners);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(LwSubdivideQuadTree(root, -1, SplitAlongU, NumberedMidpoint, nullptr), 1);
    std::vector<void*> side(2000);
    // n carries the capacity in and the vertex count out, so it has to be set again before the
    // second call.
    int n = 2000;
    LwQuadSideVertices(root, 0, &n, side.data());
    // 1024 edges in a row have 1025 vertices, both corners included.
    EXPECT_EQ(n, 1025);
    gVisited = 0;
    // The sides form a bit mask here: 1 and 4 are sides 0 and 2, the two that run along u and were
    // split.
    LwMapQuadSideVertices(root, 1 | 4, CountVisit);
    EXPECT_EQ(gVisited, 2 * 1025);
    gMerged = 0;
    LwCollapseQuadSides(root, 1, CountMerge);
    // Bringing 1025 vertices down to one takes 1024 merges.
    EXPECT_EQ(gMerged, 1024);
    n = 2000;
    LwQuadSideVertices(root, 0, &n, side.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(side[i], corners[0]) << i;
    EXPECT_EQ(LwFreeQuadTree(root, nullptr, nullptr), 0);
}

}  // namespace
