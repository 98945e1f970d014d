// Polygons and polygon meshes: creation, planes, copies, transforms, bounds.
#include <cmath>

#include "geometry_fixture.h"
#include "kernel/geometry/polys.h"

namespace {

const int kPositionOnly[1] = {kLwVarP};

LwPolygon* PolygonOf(LiPrimitive* p) {
    return static_cast<LwPolygon*>(p->data);
}

LwMeshRecord* MeshOf(LiPrimitive* p) {
    return static_cast<LwMeshRecord*>(p->data);
}

// Follows the list in its own order, so entry k is corner k. The records are not copied: polygons
// that share a vertex return the same pointer, and the tests compare those addresses.
std::vector<LwVertexHeader*> Vertices(LwPolygon* polygon) {
    std::vector<LwVertexHeader*> v;
    for (auto* vi = static_cast<LwVertexInstance*>(polygon->vertices.first); vi; vi = vi->next)
        v.push_back(vi->vertex);
    return v;
}

std::vector<LwPolygon*> Polygons(LiPrimitive* mesh) {
    std::vector<LwPolygon*> v;
    for (auto* p = static_cast<LwPolygon*>(MeshOf(mesh)->polygons.first); p; p = p->next)
        v.push_back(p);
    return v;
}

LiPrimitive* Square() {
    static const float points[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float* values[1] = {points};
    return LiCreatePolygon(4, 1, kPositionOnly, values);
}

// Two triangles sharing the edge 1-2 of the unit square.
LiPrimitive* TwoTriangles() {
    static const float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    static const int counts[2] = {3, 3};
    // The shared edge runs 1 to 2 in the first triangle and 2 to 1 in the second, so both turn the
    // same way and both normals are +z.
    static const int indices[6] = {0, 1, 2, 2, 1, 3};
    const float* values[1] = {points};
    return LiCreatePolygonMesh(2, counts, indices, 1, kPositionOnly, values);
}

LiTransform* Translation(float x, float y, float z) {
    LiTransform* t = LwNewTransform();
    const float v[3] = {x, y, z};
    LwSetTranslationTransform(t, v);
    return t;
}

class PolygonMeshes : public GeometryTest {};

TEST_F(PolygonMeshes, SquareHasItsPlaneAndContainsItsEdges) {
    LiPrimitive* square = Square();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->type, kPrimPolygon);
    EXPECT_EQ(PolygonOf(square)->owner, square);
    const float* plane = PolygonOf(square)->plane;
    EXPECT_FLOAT_EQ(plane[0], 0);
    EXPECT_FLOAT_EQ(plane[1], 0);
    EXPECT_FLOAT_EQ(plane[2], 1);
    EXPECT_FLOAT_EQ(plane[3], 0);
    // Newell's sums without the centroid find the same plane.
    PolygonOf(square)->plane[2] = 0;
    // `plane` points into the polygon, so it shows the new result. The 0 written just before makes
    // sure the 1 is not left over from creation.
    EXPECT_EQ(LwPolygonPlaneNewell(PolygonOf(square)), 1);
    EXPECT_FLOAT_EQ(plane[2], 1);
    EXPECT_FLOAT_EQ(plane[3], 0);

    // The first two points lie on the edges x = 1 and y = 0, and the boundary counts as inside.
    struct Case {
        float p[3];
        int inside;
    } cases[] = {{{1, 0.5f, 0}, 1}, {{0.5f, 0, 0}, 1}, {{0.5f, 0.5f, 0}, 1},
                 {{2, 0.5f, 0}, 0}, {{-0.1f, 0.5f, 0}, 0}, {{0.5f, 1.5f, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LwPointInPolygon(c.p, PolygonOf(square)), c.inside) << c.p[0] << "," << c.p[1];
    LiDeletePrimitive(square);
}

TEST_F(PolygonMeshes, DegeneratePolygonsAreDropped) {
    const float collinear[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const float* values[1] = {collinear};
    EXPECT_EQ(LiCreatePolygon(3, 1, kPositionOnly, values), nullptr);

    // One good triangle and one degenerate: the mesh keeps one polygon.
    const float points[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 2, 2, 3, 3, 3};
    // The second triangle takes the points (0, 0, 0), (2, 2, 2) and (3, 3, 3), which lie on one
    // line and have no plane.
    const int counts[2] = {3, 3}, indices[6] = {0, 1, 2, 0, 3, 4};
    const float* mesh_values[1] = {points};
    LiPrimitive* mesh = LiCreatePolygonMesh(2, counts, indices, 1, kPositionOnly, mesh_values);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(MeshOf(mesh)->polygons.count, 1);
    LiDeletePrimitive(mesh);

    // With the degenerate triangle alone no polygon is left, and the result is null, not an empty
    // mesh.
    const int bad[3] = {0, 3, 4};
    EXPECT_EQ(LiCreatePolygonMesh(1, counts, bad, 1, kPositionOnly, mesh_values), nullptr);
    // Without a position nothing is made.
    const int normals_only[1] = {kLwVarN};
    EXPECT_EQ(LiCreatePolygon(3, 1, normals_only, values), nullptr);
    EXPECT_EQ(LiCreatePolygonMesh(1, counts, indices, 1, normals_only, mesh_values), nullptr);
    // The list holds nothing about the degenerate polygons: they are dropped without a message.
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "encountered polygon with no positional data",
                              "encountered polygon mesh with no positional data"}));
}

TEST_F(PolygonMeshes, MeshCopyKeepsItsVertexSharing) {
    LiPrimitive* mesh = TwoTriangles();
    ASSERT_NE(mesh, nullptr);
    auto source = Polygons(mesh);
    ASSERT_EQ(source.size(), 2u);
    auto a = Vertices(source[0]), b = Vertices(source[1]);
    // The corners are points 0, 1, 2 in `a` and 2, 1, 3 in `b`, so point 1 is a[1] and b[1], and
    // point 2 is a[2] and b[0]. useCount counts the corners that refer to a record, hence 2 for
    // these and 1 for point 0.
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[0]);
    EXPECT_EQ(a[1]->useCount, 2);
    EXPECT_EQ(a[2]->useCount, 2);
    EXPECT_EQ(a[0]->useCount, 1);

    LiPrimitive* copy = LwCopyPrimitive(mesh);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, kPrimPolygonMesh);
    EXPECT_EQ(copy->origin, kOriginKernelCopy);
    auto copied = Polygons(copy);
    ASSERT_EQ(copied.size(), 2u);
    auto ca = Vertices(copied[0]), cb = Vertices(copied[1]);
    EXPECT_EQ(ca[1], cb[1]) << "shared once in the copy too";
    EXPECT_EQ(ca[2], cb[0]);
    EXPECT_NE(ca[0], cb[2]);
    EXPECT_EQ(ca[1]->useCount, 2);
    EXPECT_EQ(ca[2]->useCount, 2);
    EXPECT_EQ(ca[0]->useCount, 1);
    for (LwVertexHeader* v : ca)
        for (LwVertexHeader* s : a) EXPECT_NE(v, s) << "the copy has records of its own";
    EXPECT_EQ(a[1]->useCount, 2) << "source counts restored";
    EXPECT_EQ(a[2]->useCount, 2);
    EXPECT_EQ(copied[0]->owner, copy);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(copied[1]->plane[j], source[1]->plane[j]);
    EXPECT_EQ(ca[2]->P[0], 0);
    EXPECT_EQ(ca[2]->P[1], 1);

    LiDeletePrimitive(copy);
    LiDeletePrimitive(mesh);
}

TEST_F(PolygonMeshes, TranslatingAMeshMovesSharedRecordsOnce) {
    LiPrimitive* mesh = TwoTriangles();
    LiTransform* t = Translation(0, 0, 5);
    LiSetPrimitiveTransform(mesh, t);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_EQ(LwApplyPrimitiveTransform(mesh), 1);
    for (LwPolygon* polygon : Polygons(mesh)) {
        for (LwVertexHeader* v : Vertices(polygon)) {
            // Points 1 and 2 belong to both polygons. Moving the corners polygon by polygon,
            // without regard to sharing, would put them at 10.
            EXPECT_FLOAT_EQ(v->P[2], 5.0f);
            EXPECT_GT(v->useCount, 0);
        }
        // A plane holds n.p + plane[3] = 0, so the normal +z through z = 5 gives -5.
        EXPECT_FLOAT_EQ(polygon->plane[3], -5.0f);
    }
    float box[6];
    // Applying the transform moved the stored points to z = 5 but did not take it off the handle.
    // The bound applies it again, so the lowest z is 5 + 5 = 10.
    LwGetPrimitiveBound(mesh, box);  // the handle keeps its transform
    EXPECT_FLOAT_EQ(box[2], 10.0f);
    LiDeletePrimitive(mesh);
}

TEST_F(PolygonMeshes, NormalsFollowTheInverseTranspose) {
    // A face in the plane x + y = 1 with its unit normal at every vertex.
    const float s = static_cast<float>(1 / std::sqrt(2.0));
    const float points[9] = {1, 0, 0, 0, 1, 0, 0, 1, 1};
    const float normals[9] = {s, s, 0, s, s, 0, s, s, 0};
    const int types[2] = {kLwVarP, kLwVarN};
    const float* values[2] = {points, normals};
    LiPrimitive* face = LiCreatePolygon(3, 2, types, values);
    ASSERT_NE(face, nullptr);
    LiTransform* squeeze = LwNewTransform();
    // The first edge (-1, 1, 0) becomes (-2, 1, 0). Scaling the normal like a point would give
    // (2s, s, 0), whose product with that edge is -3s. The inverse transpose gives (s/2, s, 0),
    // whose product is 0, and it then has to be brought back to unit length.
    LwSetScaleTransform(squeeze, 2, 1, 1);
    LiSetPrimitiveTransform(face, squeeze);

    LiPrimitive* copy = LwTransformedPolygonCopy(face);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->origin, kOriginKernelCopy);
    EXPECT_EQ(copy->transform, squeeze) << "the copy holds the transform it was baked with";
    // One reference is held by the face and one by the copy, so either can be deleted first.
    EXPECT_EQ(squeeze->refCount, 2);
    const int offset = PolygonOf(copy)->format->offsetN;
    auto v = Vertices(PolygonOf(copy));
    // Edges of the squeezed face, and the normal carried to it.
    const float e1[3] = {v[1]->P[0] - v[0]->P[0], v[1]->P[1] - v[0]->P[1], v[1]->P[2] - v[0]->P[2]};
    const float e2[3] = {v[2]->P[0] - v[1]->P[0], v[2]->P[1] - v[1]->P[1], v[2]->P[2] - v[1]->P[2]};
    EXPECT_FLOAT_EQ(v[0]->P[0], 2.0f);
    for (LwVertexHeader* vertex : v) {
        const float* n = LwVertexFloats(vertex, offset);
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
        EXPECT_NEAR(n[0] * e1[0] + n[1] * e1[1] + n[2] * e1[2], 0.0f, 1e-5f);
        EXPECT_NEAR(n[0] * e2[0] + n[1] * e2[1] + n[2] * e2[2], 0.0f, 1e-5f);
    }
    // The source is untouched.
    const float* n0 = LwVertexFloats(Vertices(PolygonOf(face))[0], offset);
    EXPECT_FLOAT_EQ(n0[0], s);
    EXPECT_FLOAT_EQ(Vertices(PolygonOf(face))[0]->P[0], 1.0f);
    LiDeletePrimitive(copy);

    // Through a singular transform the normals cannot be carried.
    LiTransform* flat = LwNewTransform();
    LwSetScaleTransform(flat, 1, 1, 0);
    LiSetPrimitiveTransform(face, flat);
    // The scale of 0 in z leaves the matrix without an inverse, so the whole copy is refused
    // rather than made with wrong normals.
    EXPECT_EQ(LwTransformedPolygonCopy(face), nullptr);
    LiDeletePrimitive(face);
}

TEST_F(PolygonMeshes, CallerIndicesAreChecked) {
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float* values[1] = {points};
    const int counts[1] = {3};
    const int negative[3] = {0, -1, 2};
    EXPECT_EQ(LiCreatePolygonMesh(1, counts, negative, 1, kPositionOnly, values), nullptr);
    const int minus[1] = {-3};
    EXPECT_EQ(LiCreatePolygonMesh(1, minus, negative, 1, kPositionOnly, values), nullptr);
    // Indices may skip records; the skipped ones are not kept.
    const float more[15] = {9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 7, 7, 7};
    const float* more_values[1] = {more};
    // Records 0 and 4 are not named by any corner. If record 0 were kept, the largest x of the box
    // below would be 9 instead of 1.
    const int skipping[3] = {1, 2, 3};
    LiPrimitive* mesh = LiCreatePolygonMesh(1, counts, skipping, 1, kPositionOnly, more_values);
    ASSERT_NE(mesh, nullptr);
    float box[6];
    LwGetPrimitiveBound(mesh, box);
    EXPECT_EQ(box[3], 1.0f);
    LiDeletePrimitive(mesh);
}

TEST_F(PolygonMeshes, RefusedMemoryLeavesNothingBehind) {
    // Each allocation in turn fails; whatever is made is whole, and nothing
    // leaks either way.
    for (int allowed = 0; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        LiPrimitive* mesh = TwoTriangles();
        ASSERT_NE(mesh, nullptr);
        // The limit is set after the mesh is built, so it strikes only the copy: `allowed`
        // requests succeed and the next one fails. It is lifted with -1 before anything is
        // checked.
        h.fail_after = allowed;
        LiPrimitive* copy = LwCopyPrimitive(mesh);
        h.fail_after = -1;
        if (copy) {
            EXPECT_EQ(Polygons(copy).size(), 2u);
            LiDeletePrimitive(copy);
        }
        // The source has to come through a copy that stopped halfway with its use counts positive,
        // since deleting the mesh still relies on its records.
        for (LwPolygon* polygon : Polygons(mesh))
            for (LwVertexHeader* v : Vertices(polygon)) EXPECT_GT(v->useCount, 0);
        LiDeletePrimitive(mesh);
        for (const char* name : {"primitive", "points_polygon", "polygon", "vertex instance",
                                 "vertex block"})
            EXPECT_EQ(FreeListInUse(name), 0) << name;
        // Idle blocks go to the spare pool, so later copies must allocate.
        LwReleaseFreeLists();
    }
    // With a limit of 0 the very first request fails. This works because the loop has just
    // released the free lists, so there are no idle blocks to build the mesh from.
    h.fail_after = 0;
    EXPECT_EQ(TwoTriangles(), nullptr);
    h.fail_after = -1;
}

}  // namespace
