// The primitive database and the geometry options: quadrics and their
// sectioning, patches and patch meshes, aggregates and attributes through
// groups, picking, deletion, refinements, trim curves, retained geometry
// and the transform interface.
#include <cmath>
#include <string>
#include <vector>

#include "geometry_fixture.h"
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/surfgeom.h"

namespace {

class DatabaseTest : public GeometryTest {
protected:
    void TearDown() override {
        // These records are checked before the base class tears down. A test that leaves a
        // refinement as the default, or a primitive undeleted, is caught here.
        for (const char* name : {"refinement", "trim_curve", "retained_geom", "pick_node",
                                 "patch_mesh"})
            EXPECT_EQ(FreeListInUse(name), 0) << name << " leaked";
        GeometryTest::TearDown();
    }
};

const float kOrigin[3] = {0, 0, 0};

// Returns the present parameter range by value. p must be a curved primitive, not a polygon or a
// group.
LiBound2D Range(LiPrimitive* p) {
    LiBound2D r;
    LwGetCPrimitiveRange(p, &r);
    return r;
}

TEST_F(DatabaseTest, QuadricsAreMadeOrRefused) {
    const float p1[3] = {0, 0, 2}, up[3] = {0, 0, 1};
    // Equal radii: a cylinder under the cone's type code.
    LiPrimitive* cone = LiCreateCone(kOrigin, p1, 1.0, 1.0 + 1e-7);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->type, kPrimCone);
    auto* q = static_cast<LwQuadricSurface*>(static_cast<LwCPrimitive*>(cone->data)->surface);
    EXPECT_EQ(q->surface->kind, kLwSurfaceCylindrical);
    // For the cylinder, v is the distance along the axis, so it ends at the height of 2.
    EXPECT_EQ(Range(cone).vmax, 2.0f);
    // A narrowing cone turns its orientation round; its v range is measured
    // from the apex.
    LiPrimitive* narrowing = LiCreateCone(kOrigin, p1, 2.0, 1.0);
    ASSERT_NE(narrowing, nullptr);
    q = static_cast<LwQuadricSurface*>(static_cast<LwCPrimitive*>(narrowing->data)->surface);
    EXPECT_EQ(q->orientation, -1.0f);
    // The radius falls from 2 to 1 over a height of 2, so the apex would lie at height 4. Measured
    // from there, the base is at -4 and the top at -2.
    EXPECT_FLOAT_EQ(Range(narrowing).vmin, -4.0f);
    EXPECT_FLOAT_EQ(Range(narrowing).vmax, -2.0f);
    LiPrimitive* paraboloid = LiCreateParaboloid(kOrigin, p1, 0.5, 0.5);
    ASSERT_NE(paraboloid, nullptr);
    EXPECT_EQ(paraboloid->type, kPrimParaboloid);
    LiPrimitive* torus = LiCreateTorus(kOrigin, up, 0.5, 2.0);
    ASSERT_NE(torus, nullptr);
    float box[6];
    LwGetPrimitiveBound(torus, box);
    // The minor radius comes first: 2.0 + 0.5 = 2.5 outwards and 0.5 in height, both with the 1 %
    // margin.
    EXPECT_NEAR(box[3], 2.5 * 1.01, 1e-5);
    EXPECT_NEAR(box[5], 0.5 * 1.01, 1e-5);
    LiPrimitive* disk = LiCreateDisk(kOrigin, up, 3.0);
    ASSERT_NE(disk, nullptr);
    LwGetPrimitiveBound(disk, box);
    EXPECT_NEAR(box[1], -3.03, 1e-5);
    // The margin is a share of the extent, so a flat disk stays flat: 1 % of nothing adds nothing.
    EXPECT_NEAR(box[2], 0.0, 1e-6);
    for (LiPrimitive* p : {cone, narrowing, paraboloid, torus, disk}) LiDeletePrimitive(p);

    const float zero[3] = {0, 0, 0};
    // Bad shapes are answered with null: negative or tiny radii, an axis of no length, a zero
    // normal. No message goes with them, as the last check shows.
    EXPECT_EQ(LiCreateSphere(kOrigin, -1.0), nullptr);
    EXPECT_EQ(LiCreateSphere(kOrigin, 1e-6), nullptr);
    EXPECT_EQ(LiCreateCylinder(kOrigin, kOrigin, 1.0), nullptr);
    EXPECT_EQ(LiCreateCone(kOrigin, p1, -1.0, 2.0), nullptr);
    EXPECT_EQ(LiCreateTorus(kOrigin, zero, 1.0, 2.0), nullptr);
    EXPECT_EQ(LiCreateDisk(kOrigin, zero, 1.0), nullptr);
    EXPECT_EQ(LiCreateParaboloid(kOrigin, kOrigin, 1.0, 2.0), nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DatabaseTest, SweepsGiveURanges) {
    // The reference leans along the axis by 0.5 and is still accepted. What matters is the part
    // across the axis, which on_axis below lacks.
    const float p1[3] = {0, 0, 1}, reference[3] = {1, 0, 0.5f};
    LiPrimitive* cylinder = LiCreateCylinder(kOrigin, p1, 1.0);
    struct Case {
        double sweep;
        float u0, u1;
    };
    // The width in u is sweep / 360, counted from 0 for positive sweeps and back from 1 for
    // negative ones: -90 gives 0.75 to 1. Whole turns drop out, so 450 acts as 90, but 720 stays a
    // full turn while 0 is empty. 1e10 leaves 280 degrees, which is 0.7778.
    for (const Case& c : {Case{360, 0, 1}, Case{-360, 0, 1}, Case{90, 0, 0.25f},
                          Case{-90, 0.75f, 1}, Case{450, 0, 0.25f}, Case{-450, 0.75f, 1},
                          Case{0, 0, 0}, Case{720, 0, 1}, Case{1e10, 0, 0.77777779f},
                          Case{-1e10, 0.22222221f, 1}}) {
        // Preset outside the valid range, so an output that was not written fails the comparison.
        float u0 = -1, u1 = -1;
        ASSERT_EQ(LwSectionRange(cylinder, kPrimCylinder, reference, c.sweep, 0, &u0, &u1), 1);
        EXPECT_NEAR(u0, c.u0, 1e-6) << c.sweep;
        EXPECT_NEAR(u1, c.u1, 1e-6) << c.sweep;
    }
    ASSERT_EQ(LiSectionCylinder(cylinder, reference, 90.0), 1);
    // Sectioning narrows u to a quarter turn and leaves the length in v alone.
    EXPECT_EQ(Range(cylinder).umax, 0.25f);
    EXPECT_EQ(Range(cylinder).vmax, 1.0f);

    // Refusals: the wrong type, and a reference along the axis.
    const float on_axis[3] = {0, 0, 5};
    EXPECT_EQ(LiSectionCone(cylinder, reference, 90.0), 0);
    EXPECT_EQ(LiSectionCylinder(cylinder, on_axis, 90.0), 0);
    // Each refusal leaves two messages, first the cause and then the section call that gave up, so
    // the order is part of the check.
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Primitive is of incorrect type for sectioning",
                              "Could not section cone", "Longitudinal reference is invalid",
                              "Could not section cylinder"}));
    LiDeletePrimitive(cylinder);
}

TEST_F(DatabaseTest, SpheresAndToriSectionBothWays) {
    LiPrimitive* sphere = LiCreateSphere(kOrigin, 2.0);
    const float pole[3] = {1, 0, 0}, reference[3] = {0, 1, 0};
    // The latitudes are distances along the pole from the centre. From -2 to 2 is the whole sphere
    // of radius 2, hence v from 0 to 1; 180 degrees makes umax 0.5.
    ASSERT_EQ(LiSectionSphere(sphere, pole, -2.0, 2.0, reference, 180.0), 1);
    LiBound2D r = Range(sphere);
    EXPECT_EQ(r.vmin, 0.0f);
    EXPECT_EQ(r.vmax, 1.0f);
    EXPECT_EQ(r.umax, 0.5f);
    // Latitude 0 is the equator, halfway in v. An upper latitude of 5 lies beyond the radius and
    // is accepted all the same.
    ASSERT_EQ(LiSectionSphere(sphere, pole, 0.0, 5.0, reference, 360.0), 1);
    EXPECT_NEAR(Range(sphere).vmin, 0.5, 1e-6);
    auto* q = static_cast<LwQuadricSurface*>(static_cast<LwCPrimitive*>(sphere->data)->surface);
    // A copy of the values, since a pointer into the quadric would follow any change to it.
    const float before[3] = {q->xAxis[0], q->xAxis[1], q->xAxis[2]};
    // Refused latitudes give the old frame back.
    const float other_pole[3] = {0, 0, 1}, other_reference[3] = {1, 0, 0};
    // The start lies above the end, so the call fails. It was also given a new pole and reference,
    // and the checks below show that neither has stuck.
    EXPECT_EQ(LiSectionSphere(sphere, other_pole, 1.0, -1.0, other_reference, 90.0), 0);
    EXPECT_EQ(q->xAxis[0], before[0]);
    EXPECT_EQ(q->xAxis[1], before[1]);
    EXPECT_EQ(static_cast<LwSphereParameters*>(q->surface->parameters)->axis[0], 1.0f);
    EXPECT_EQ(Messages().back(), "Could not latitudinally section sphere");
    LiDeletePrimitive(sphere);

    const float up[3] = {0, 0, 1};
    LiPrimitive* torus = LiCreateTorus(kOrigin, up, 0.5, 2.0);
    struct Case {
        double start, end;
        float v0, v1;
    };
    // v is the angle divided by 360. From 90 to 0 runs on to the end of the turn, 0.25 to 1, while
    // equal angles give an empty range and 360 to 720 the full ring. A start of -90 keeps its sign
    // as -0.25.
    for (const Case& c : {Case{0, 90, 0, 0.25f}, Case{90, 0, 0.25f, 1}, Case{45, 45, 0, 0},
                          Case{-90, 90, -0.25f, 0.25f}, Case{360, 720, 0, 1},
                          Case{1e12, 1e12 + 90, 0, 0},
                          Case{-1e12, 1e12, 0.22222222f, 0.77777778f}}) {
        ASSERT_EQ(LiSectionTorus(torus, reference, 360.0, c.start, c.end), 1);
        r = Range(torus);
        EXPECT_NEAR(r.vmin, c.v0, 1e-5) << c.start << " " << c.end;
        EXPECT_NEAR(r.vmax, c.v1, 1e-5) << c.start << " " << c.end;
    }
    LiDeletePrimitive(torus);
}

// A 7 x 7 grid of points on the plane z = 0.
std::vector<float> Grid(int nu, int nv) {
    std::vector<float> points;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The coordinates are the grid indices, so a 7 x 7 grid reaches from 0 to 6 in x and
            // y.
            points.push_back(float(i));
            points.push_back(float(j));
            points.push_back(0.0f);
        }
    return points;
}

// The cast is unchecked: the primitive must be a patch mesh.
int MeshPatches(LiPrimitive* mesh) {
    return static_cast<LwPatchMeshRecord*>(mesh->data)->patches.count;
}

TEST_F(DatabaseTest, PatchMeshesCheckTheirStepsAndCounts) {
    std::vector<float> g7 = Grid(7, 7), g8 = Grid(8, 8);
    // With 7 points and a step of 3, patches start at 0 and 3, two each way and four in all.
    LiPrimitive* mesh = LiCreatePatchMesh(0, 7, 3, 0, 7, 3, 0, g7.data());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type, kPrimPatchMesh);
    EXPECT_EQ(MeshPatches(mesh), 4);
    float box[6];
    LwGetPrimitiveBound(mesh, box);
    // The box runs from 0 to 6, so the half-width is 3 and its 1 % is 0.03.
    EXPECT_NEAR(box[3], 6.0 + 0.03, 1e-5);
    LiDeletePrimitive(mesh);
    // Wrapped: the count test is skipped and cells run round.
    mesh = LiCreatePatchMesh(0, 8, 3, 1, 7, 1, 0, g8.data());
    ASSERT_NE(mesh, nullptr);
    // In u the cells start at 0, 3 and 6 and the last one wraps round, which makes three. In v, 7
    // open points with step 1 leave four starts.
    EXPECT_EQ(MeshPatches(mesh), 3 * 4);
    LiDeletePrimitive(mesh);

    // One bad argument set and the single message it must produce.
    struct Refusal {
        int nu, step_u, wrap_u, nv, step_v;
        const char* message;
    };
    // 8 points with step 3 do not come out even: after the first four, the other four are no
    // multiple of 3. A step of 0 gets the same message as 5, and fewer than 4 points are refused
    // even with step 1.
    for (const Refusal& r :
         {Refusal{8, 3, 0, 7, 3, "LiCreatePatchMesh: Incorrect number of u control points"},
          Refusal{7, 5, 0, 7, 3, "LiCreatePatchMesh: U-Step size is > 4"},
          Refusal{7, 0, 0, 7, 3, "LiCreatePatchMesh: U-Step size is > 4"},
          Refusal{7, 3, 1, 7, 0, "LiCreatePatchMesh: V-Step size is > 4"},
          Refusal{3, 1, 0, 7, 1, "LiCreatePatchMesh: Incorrect number of u control points"},
          Refusal{7, 1, 0, 2, 1, "LiCreatePatchMesh: Incorrect number of v control points"}}) {
        // Emptied for each case, because the comparison expects exactly one message.
        h.messages.clear();
        EXPECT_EQ(LiCreatePatchMesh(0, r.nu, r.step_u, r.wrap_u, r.nv, r.step_v, 0, g8.data()),
                  nullptr);
        EXPECT_EQ(Messages(), std::vector<std::string>{r.message});
    }
    // A patch that cannot be made: nothing half-built stays.
    for (long budget = 0; budget < 40; budget += 3) {
        // Lets the build fail at a different depth on each pass. The mesh has 16 patches, so a
        // failure can come after some of them exist.
        h.fail_after = budget;
        LiPrimitive* partial = LiCreatePatchMesh(0, 7, 1, 0, 7, 1, 0, g7.data());
        // Failures are switched off before anything is deleted or checked.
        h.fail_after = -1;
        // A large enough budget lets the mesh succeed, and then it has to be deleted like any
        // other.
        if (partial) LiDeletePrimitive(partial);
    }
    EXPECT_EQ(FreeListInUse("patch"), 0);

    LiPrimitive* bilinear = LiCreateBilinearPatchMesh(0, 3, 1, 3, 0, g7.data());
    ASSERT_NE(bilinear, nullptr);
    // Bilinear cells take two points each way: 3 wrapped points give 3 cells in u, and 3 open ones
    // give 2 in v.
    EXPECT_EQ(MeshPatches(bilinear), 3 * 2);
    LiDeletePrimitive(bilinear);
    // A single point in u spans no cell.
    EXPECT_EQ(LiCreateBilinearPatchMesh(0, 1, 0, 3, 0, g7.data()), nullptr);
}

TEST_F(DatabaseTest, PatchesAndTheirChecks) {
    std::vector<float> g = Grid(4, 4);
    LiPrimitive* bicubic = LiCreateBicubicPatch(0, g.data());
    ASSERT_NE(bicubic, nullptr);
    const float basis[16] = {1};
    LiSetPatchBases(bicubic, basis, basis);
    float *bu, *bv;
    LiGetPatchBases(bicubic, &bu, &bv);
    // Compares addresses, not contents: the patch refers to the caller's array, which therefore
    // has to outlive it.
    EXPECT_EQ(bu, basis);
    LiPrimitive* bilinear = LiCreateBilinearPatch(0, g.data());
    LiSetPatchBases(bilinear, basis, basis);
    EXPECT_EQ(Messages().back(), "Attempt to set bases for bi-linear patch primitive");
    LiSetPatchBases(nullptr, basis, basis);
    LiPrimitive* bezier = LiCreateBezierPatch(0, 4, 3, g.data());
    ASSERT_NE(bezier, nullptr);
    // A Bezier patch is kept as a B-spline and carries that type code, so code that switches on
    // the type finds no separate Bezier case.
    EXPECT_EQ(bezier->type, kPrimBSplinePatch);
    // The first order is 1, below the minimum of 2.
    EXPECT_EQ(LiCreateBezierPatch(0, 1, 3, g.data()), nullptr);

    const float knots[8] = {0, 0, 1, 2, 3, 4, 4, 4};
    // Orders below 2 and counts below the order are refused; the range is
    // kept to the knots' valid span.
    EXPECT_EQ(LiCreateBSplinePatch(0, 4, 1, knots, 0, 1, 4, 2, knots, 0, 1, g.data()), nullptr);
    // Order 5 in v with only 4 points; the call after it gives the u range backwards, from 1 to 0.
    EXPECT_EQ(LiCreateBSplinePatch(0, 4, 2, knots, 0, 1, 4, 5, knots, 0, 1, g.data()), nullptr);
    EXPECT_EQ(LiCreateBSplinePatch(0, 4, 2, knots, 1, 0, 4, 2, knots, 0, 1, g.data()), nullptr);
    // In u, 4 points of order 3 are valid from knot 2 to knot 4, so -5 to 9 is cut to 1 to 3. In
    // v, order 2 is valid from 0 to 3, and 0.5 to 1.5 passes unchanged.
    LiPrimitive* bspline =
        LiCreateBSplinePatch(0, 4, 3, knots, -5, 9, 4, 2, knots, 0.5, 1.5, g.data());
    ASSERT_NE(bspline, nullptr);
    LiBound2D r = Range(bspline);
    EXPECT_EQ(r.umin, 1.0f);
    EXPECT_EQ(r.umax, 3.0f);
    EXPECT_EQ(r.vmin, 0.5f);
    EXPECT_EQ(r.vmax, 1.5f);
    for (LiPrimitive* p : {bicubic, bilinear, bezier, bspline}) LiDeletePrimitive(p);
}

// A unit cube centred at `centre` as one mesh.
LiPrimitive* Cube(float cx, float cy, float cz) {
    float corners[24];
    // The bits of k choose the corner: 4 for x, 2 for y, 1 for z. Corner 6 is therefore at +x, +y,
    // -z.
    for (int k = 0; k < 8; ++k) {
        corners[3 * k] = cx + ((k & 4) ? 0.5f : -0.5f);
        corners[3 * k + 1] = cy + ((k & 2) ? 0.5f : -0.5f);
        corners[3 * k + 2] = cz + ((k & 1) ? 0.5f : -0.5f);
    }
    static const int kCounts[6] = {4, 4, 4, 4, 4, 4};
    // The faces wind anticlockwise seen from outside. The first, 4 6 7 5, is the +x side: it goes
    // along +y, then +z, and the normal points to +x.
    static const int kFaces[24] = {4, 6, 7, 5, 6, 2, 3, 7, 7, 3, 1, 5,
                                   2, 0, 1, 3, 0, 4, 5, 1, 0, 2, 6, 4};
    const int types[1] = {0};
    const float* values[1] = {corners};
    return LiCreatePolygonMesh(6, kCounts, kFaces, 1, types, values);
}

// A square of side 4 in the plane of the given x, centred on the x axis and facing +x. It is
// larger than the cube, so it can be hit behind or beside it.
LiPrimitive* Quad(float x) {
    const float corners[12] = {x, -2, -2, x, 2, -2, x, 2, 2, x, -2, 2};
    const int types[1] = {0};
    const float* values[1] = {corners};
    return LiCreatePolygon(4, 1, types, values);
}

TEST_F(DatabaseTest, PickingAnswersNearestFirst) {
    LiPrimitive* quad = Quad(-3.0f);
    LiPrimitive* cube = Cube(0, 0, 0);
    const float eye[3] = {10, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    // An odd size gives a true middle pixel, so (50, 50) looks straight along the view axis.
    LiSetImageSize(101, 101, 1.0, 1.0);
    LiSetCamera(eye, target, up, 1, 40.0);
    LiSetHitherYon(1.0, 100.0);
    int count = -1;
    LiPrimitive** hits = nullptr;
    LiPickPrimitives(50, 50, &count, &hits);
    EXPECT_EQ(count, 0);  // no render primitives yet
    // The farther primitive stands first, so the order of the hits must come from the distances
    // and not from the list.
    LiPrimitive* list[] = {quad, cube};
    LiSetRenderPrimitives(list, 2);
    LiPickPrimitives(50, 50, &count, &hits);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(hits[0], cube);
    EXPECT_EQ(hits[1], quad);
    // The corner pixel looks past both primitives, and the count must drop back from 2 to 0.
    LiPickPrimitives(0, 0, &count, &hits);
    EXPECT_EQ(count, 0);
    // A far limit before the quad leaves the cube alone.
    LiSetHitherYon(1.0, 12.0);
    // The cube's front face is 9.5 from the eye and the quad is 13 away, so the limit of 12 falls
    // between them.
    LiPickPrimitives(50, 50, &count, &hits);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(hits[0], cube);
    // Parallel views pick along the view direction; a moved quad is tested
    // where its transform puts it.
    LiSetHitherYon(1.0, 100.0);
    LiSetCamera(eye, target, up, 0, 10.0);
    LiTransform* t = LiCreateTransform();
    const float up_move[3] = {0, 0, 3};
    LiTranslationTransform(t, up_move);
    LiSetPrimitiveTransform(quad, t);
    // The quad holds a reference of its own, so the test can drop its one right away.
    LiDeleteTransform(t);
    // Row 20 of 101 is 3 units above the centre with a width of 10.
    LiPickPrimitives(50, 20, &count, &hits);
    // The move puts the quad at z from 1 to 5, around the height of the ray. The cube ends at 0.5
    // and is missed.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(hits[0], quad);
    // In a group the quad is tested where it is drawn, not where its own
    // points lie.
    LiPrimitive* group = LiCreateGroup(1, &quad);
    LiPrimitive* grouped[] = {group};
    LiSetRenderPrimitives(grouped, 1);
    LiPickPrimitives(50, 20, &count, &hits);
    ASSERT_EQ(count, 1);
    // The answer is the entry of the render list, here the group, not the member that was hit.
    EXPECT_EQ(hits[0], group);
    // The centre ray passes at z = 0, below the moved quad; the cube is no longer in the render
    // list.
    LiPickPrimitives(50, 50, &count, &hits);
    EXPECT_EQ(count, 0);
    // Empties the render list before the primitives it names are deleted.
    LiSetRenderPrimitives(nullptr, 0);
    LiDeletePrimitive(group);
    LiDeletePrimitive(quad);
    LiDeletePrimitive(cube);
    // The image size is global, so a size for later tests is set again here.
    LiSetImageSize(768, 576, 1.0, 1.0);
}

TEST_F(DatabaseTest, GroupsCarryAttributesToTheirMembers) {
    LiPrimitive* a = LiCreateSphere(kOrigin, 1.0);
    LiPrimitive* b = Quad(0.0f);
    LiPrimitive* members[] = {a, nullptr, b};
    LiPrimitive* group = LiCreateGroup(3, members);
    ASSERT_NE(group, nullptr);
    int is_aggregate, count;
    LiPrimitive** inside;
    LiGetAggregateMembers(group, &is_aggregate, &count, &inside);
    EXPECT_EQ(is_aggregate, 1);
    // The null entry was skipped: three were given and two remain, with b moved up to index 1.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(inside[1], b);
    LiPrimitive* outer_members[] = {group};
    LiPrimitive* outer = LiCreateGroup(1, outer_members);
    LiPrimitive* nothing[] = {nullptr, nullptr};
    // With all entries null there is nothing to hold and no group is made; an instance with a
    // count of 0 is refused as well.
    EXPECT_EQ(LiCreateGroup(2, nothing), nullptr);
    EXPECT_EQ(LiCreateInstance(0, members), nullptr);

    LiSetPrimitiveTwoSided(outer, 1);
    LiSetPrimitiveCastsShadows(outer, 0);
    int on;
    // Setting the outer group has to reach the inner group and then its members, through two
    // levels.
    for (LiPrimitive* p : {outer, group, a, b}) {
        LiGetPrimitiveTwoSided(p, &on);
        EXPECT_EQ(on, 1);
        LiGetPrimitiveCastsShadows(p, &on);
        EXPECT_EQ(on, 0);
    }
    // The members keep values of their own, so a later call on one of them overrides what the
    // group handed down.
    LiSetPrimitiveCastsShadows(a, 1);
    LiGetPrimitiveCastsShadows(a, &on);
    EXPECT_EQ(on, 1);

    LiTransform* t = LiCreateTransform();
    LiSetPrimitiveTransform(outer, t);
    LiTransform* got;
    LiGetPrimitiveTransform(b, &got);
    EXPECT_EQ(got, t);
    EXPECT_EQ(t->refCount, 5);  // ours and four primitives
    // Null travels the same way as a transform and makes all four primitives drop their reference.
    LiSetPrimitiveTransform(outer, nullptr);
    LiGetPrimitiveTransform(a, &got);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(t->refCount, 1);
    LiDeleteTransform(t);

    // Refinement: groups keep their own; members only when curved.
    LiRefinement* r = LiNewRefinement();
    LiSetPrimitiveRefinement(outer, r);
    LiRefinement* got_r;
    LiGetPrimitiveRefinement(outer, &got_r);
    EXPECT_EQ(got_r, r);
    LiGetPrimitiveRefinement(a, &got_r);
    EXPECT_EQ(got_r, r);
    // Both outer and a answer with r, yet the count is just one above the test's own use, so not
    // every primitive that hands out r has added to it.
    EXPECT_EQ(r->useCount, 2);
    // The quad inside the group was passed over silently. Setting a refinement on it directly, as
    // below, does produce a message.
    EXPECT_TRUE(Messages().empty());
    LiSetPrimitiveRefinement(b, r);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Attempt to set refinement for non patch or quadric"});
    LiDeleteRefinement(r);
    // Deleting a group does not delete its members, so all four primitives are deleted one by one.
    LiDeletePrimitive(outer);
    LiDeletePrimitive(group);
    LiDeletePrimitive(a);
    LiDeletePrimitive(b);
}

TEST_F(DatabaseTest, DeletionOfUnknownKinds) {
    LiPrimitive* p = Quad(0.0f);
    // Saved before the deletion, since the primitive that points to it will be gone afterwards.
    void* data = p->data;
    // Overwrites the type with one that deletion has no case for; the polygon data underneath
    // stays the same.
    p->type = kPrimGeometry;
    LiDeletePrimitive(p);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"LiDeletePrimitive not implemented for 'PRIM_GEOMETRY'"});
    // The data was not the database's to free; give it back here.
    LwDeletePolygonData(static_cast<LwPolygon*>(data));
    LiDeletePrimitive(nullptr);
}

// ---- Transforms ----

TEST_F(DatabaseTest, TransformCallsAndInvalidHandles) {
    LiTransform* t = LiCreateTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->refCount, 1);
    const float v[3] = {1, 2, 3}, z[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    // Sampled before the first change, so that the checks can count how many calls marked the
    // scene.
    int changes = gLwEnvironment.scene_changes;
    LiTranslationTransform(t, v);
    LiRotationAxisTransform(t, 90.0, z);
    float p[3];
    const float x[3] = {1, 0, 0};
    LwTransformPoint(p, x, t);
    // Translate first, then turn about z: (2, 2, 3) goes to (-2, 2, 3).
    EXPECT_NEAR(p[0], -2.0f, 1e-5);
    EXPECT_NEAR(p[1], 2.0f, 1e-5);
    EXPECT_NEAR(p[2], 3.0f, 1e-5);
    EXPECT_EQ(gLwEnvironment.scene_changes, changes + 2);
    // A zero axis concatenates nothing but still marks the scene.
    LiRotationAxisTransform(t, 30.0, zero);
    LwTransformPoint(p, x, t);
    EXPECT_NEAR(p[0], -2.0f, 1e-5);
    EXPECT_EQ(gLwEnvironment.scene_changes, changes + 3);
    LiScaleTransform(t, 2, 2, 2);
    LwTransformPoint(p, x, t);
    EXPECT_NEAR(p[2], 6.0f, 1e-5);
    // Copied before the reset, so the copy keeps the combined transform while t goes back to
    // identity.
    LiTransform* copy = LiCopyTransform(t);
    LiResetTransform(t);
    LwTransformPoint(p, x, t);
    EXPECT_EQ(p[0], 1.0f);
    // t is the identity at this point, so adding the copy must give exactly the earlier result,
    // with z = 3 * 2 = 6.
    LiConcatenateTransforms(t, copy);
    LwTransformPoint(p, x, t);
    EXPECT_NEAR(p[2], 6.0f, 1e-5);
    // An invertible matrix, with determinant 8. The all-zero one below has no inverse and is
    // refused.
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    LiTransform* from_matrix = LiMatrixTransform(m);
    ASSERT_NE(from_matrix, nullptr);
    const float singular[16] = {0};
    EXPECT_EQ(LiMatrixTransform(singular), nullptr);

    // Taken again, because the valid calls above have marked the scene in the meantime.
    changes = gLwEnvironment.scene_changes;
    LiResetTransform(nullptr);
    // The one call with a valid first handle: a null second one is also refused, and t must stay
    // as it is, which the point checked further down confirms.
    LiConcatenateTransforms(t, nullptr);
    LiTranslationTransform(nullptr, v);
    LiRotationAxisTransform(nullptr, 1.0, z);
    LiScaleTransform(nullptr, 1, 1, 1);
    LiSkewTransform(nullptr, 10.0, x, z);
    LiRotationMatrixTransform(nullptr, x, z, v);
    EXPECT_EQ(gLwEnvironment.scene_changes, changes);
    std::vector<std::string> texts;
    // Picks the messages by their code. Their order is the order of the calls, and the names in
    // the texts tell which call complained.
    for (const auto& message : h.MessagesOf(kLwMsgInvalidHandle)) {
        EXPECT_EQ(message.severity, kLwError);
        texts.push_back(message.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "LiResetTransform: called with invalid handle",
                         "LiConcatenateTransforms: called with invalid handle",
                         "LiTranslationTransform: called with invalid handle",
                         "LiRotationAxisTransform: called with invalid handle",
                         "LiScaleTransform: called with invalid handle",
                         "LiSkewTransform: called with invalid handle",
                         "LiRotationMatrixTransform: called with invalid handle"}));
    LwTransformPoint(p, x, t);
    EXPECT_NEAR(p[2], 6.0f, 1e-5);
    for (LiTransform* each : {t, copy, from_matrix}) LiDeleteTransform(each);
    EXPECT_EQ(FreeListInUse("transform"), 0);
}

// ---- Refinements ----

TEST_F(DatabaseTest, RefinementOptionsAndDefaults) {
    LiRefinement* r = LiNewRefinement();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->screenTolerance, 0.5f);
    EXPECT_EQ(r->maximumLevel, 10);
    // Every option id reaches its field and reads back.
    struct Option {
        int id;
        float value;
    };
    // The value travels as an untyped pointer, so the type behind it must match the option: floats
    // for these ids, ints for the next group and a single byte for 23.
    for (const Option& o : {Option{0, 0.0f}, Option{1, 0.0f}, Option{9, 0.0f}, Option{8, 0.0f},
                            Option{7, 0.0f}, Option{21, 0.0f}})
        LiSetRefinementOption(r, o.id, &o.value);
    const int zero = 0, three = 3;
    for (int id : {10, 2, 3, 4, 5, 6}) LiSetRefinementOption(r, id, &zero);
    LiSetRefinementOption(r, 10, &three);
    const uint8_t level = 7;
    LiSetRefinementOption(r, 23, &level);
    LiSetRefinementOption(r, 11, &three);  // ignored
    void* value = nullptr;
    LiGetRefinementOption(r, 23, &value);
    // An assertion, because the pointer is dereferenced next.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<uint8_t*>(value), 7);
    LiGetRefinementOption(r, 10, &value);
    EXPECT_EQ(*static_cast<int32_t*>(value), 3);
    LiGetRefinementOption(r, 11, &value);
    // Set to null by the call; before it, the variable still pointed to the value of option 10.
    EXPECT_EQ(value, nullptr);

    // An all-zero record is completed from the base defaults; its lower
    // bound is kept to its own upper bound.
    LiRefinement* e = LwEffectiveRefinement(r, 1);
    EXPECT_NE(e, r);
    // With no tolerance of its own, the record receives the default of 0.5. The maximum level of 0
    // is kept as it is and not raised to 10.
    EXPECT_EQ(e->screenTolerance, 0.5f);
    EXPECT_EQ(e->maximumLevel, 0);
    EXPECT_EQ(e->minimumLevel, 0);
    EXPECT_EQ(e->angle, 0.0f);
    EXPECT_EQ(e->flags & kLwRefinementRayTraced, 0);
    // With 0 as the second argument nothing is completed, and the caller gets its own record back.
    EXPECT_EQ(LwEffectiveRefinement(r, 0), r);
    // In a ray-traced scene: the 20-degree angle and flag bit 0.
    LwSetRayTracedScene(1);
    e = LwEffectiveRefinement(r, 1);
    EXPECT_EQ(e->angle, 20.0f);
    EXPECT_EQ(e->screenTolerance, 0.5f);
    EXPECT_EQ(e->flags & kLwRefinementRayTraced, 1);
    // The level set through option 23 comes through, so completion adds to the record and does not
    // replace it.
    EXPECT_EQ(e->level, 7);
    // With its own angle only the angle group is completed.
    const float chord = 0.25f;
    LiSetRefinementOption(r, 8, &chord);
    e = LwEffectiveRefinement(r, 1);
    // The chord tolerance of 0.25 counts as a criterion of its own, so the screen tolerance is no
    // longer filled in. The angle is still missing and gets 20.
    EXPECT_EQ(e->screenTolerance, 0.0f);
    EXPECT_EQ(e->chordTolerance, 0.25f);
    EXPECT_EQ(e->angle, 20.0f);
    // This switch is global; left on, it would change the effective refinement in later tests.
    LwSetRayTracedScene(0);

    // Defaults: null is refused; the built-in default is never freed.
    LiRefinement* d;
    LiGetDefaultRefinement(&d);
    // No refinement at all gives the default record itself, not a completed copy.
    EXPECT_EQ(LwEffectiveRefinement(nullptr, 1), d);
    LiSetDefaultRefinement(nullptr);
    LiRefinement* same;
    LiGetDefaultRefinement(&same);
    EXPECT_EQ(same, d);
    // Deleted twice on purpose: the built-in record must still be readable afterwards, as the
    // tolerance check shows.
    LiDeleteRefinement(d);
    LiDeleteRefinement(d);
    EXPECT_EQ(d->screenTolerance, 0.5f);
    LiSetDefaultRefinement(r);
    EXPECT_EQ(r->useCount, 2);
    LiRefinement* copy = LiNewRefinement();
    // New refinements start from whatever is the default at that time, here r with its chord
    // tolerance.
    EXPECT_EQ(copy->chordTolerance, 0.25f);
    LiDeleteRefinement(copy);
    LiDeleteRefinement(r);
    EXPECT_EQ(FreeListInUse("refinement"), 1);  // the default holds it
    EXPECT_EQ(LiCopyRefinement(nullptr), nullptr);
    // Putting the built-in default back gives up the last hold on r. Without it the check in
    // TearDown would find a record in use.
    LiSetDefaultRefinement(d);
    EXPECT_EQ(FreeListInUse("refinement"), 0);
}

// ---- Trim curves and retained geometry ----

int gReleased = 0;
// A user curve along v = 0 with u = t. The first argument is ignored, which allows the null curves
// further down.
int EvaluateLine(void*, double t, float* u, float* v) {
    *u = static_cast<float>(t);
    *v = 0.0f;
    return 1;
}
void ReleaseCounted(void*) {
    gReleased++;
}

TEST_F(DatabaseTest, TrimCurveSetsAttachAndGoWithTheirPrimitive) {
    std::vector<float> g = Grid(2, 2);
    LiPrimitive* patch = LiCreateBilinearPatch(0, g.data());
    // The trim set hangs on the root record. The pointer is kept, and trimCurves is read again
    // after each call because a new set replaces the old one.
    auto* root = static_cast<LwCPrimitive*>(patch->data)->root;
    // Loops of five and four points, each ending on its first point: a square and, inside it, a
    // triangle. The 9 points lie one after another in one array.
    const int counts[2] = {5, 4};
    const float points[18] = {0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.8f, 0.2f, 0.2f,
                              0.4f, 0.4f, 0.6f, 0.4f, 0.5f, 0.6f, 0.4f, 0.4f};
    LiSetPolygonTrimCurves(patch, 2, counts, points);
    auto* set = static_cast<LwTrimCurveSet*>(root->trimCurves);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->kind, kLwTrimPolygons);
    EXPECT_EQ(set->refCount, 1);
    ASSERT_EQ(set->loops.count, 2);
    // Five points with the first repeated make four segments, and four points make three.
    EXPECT_EQ(static_cast<LwCurveLoop*>(set->loops.first)->elements.count, 4);
    EXPECT_EQ(static_cast<LwCurveLoop*>(set->loops.last)->elements.count, 3);
    LiSetPolylineTrimCurves(patch, 2, counts, points);
    set = static_cast<LwTrimCurveSet*>(root->trimCurves);
    EXPECT_EQ(set->kind, kLwTrimPolylines);
    // A single set in use shows that the polyline set did not just replace the polygon set but
    // released it.
    EXPECT_EQ(FreeListInUse("trim_curve"), 1);

    const int per_loop[1] = {1}, orders[1] = {2}, ncontrol[1] = {2};
    // Order 2 with two control points is a straight line from (0, 0) to (1, 1) and needs 2 + 2 = 4
    // knots.
    const float knots[4] = {0, 0, 1, 1}, lo[1] = {0}, hi[1] = {1}, control[4] = {0, 0, 1, 1};
    LiSetBSplineTrimCurves(patch, 0, 1, per_loop, orders, ncontrol, knots, lo, hi, control);
    EXPECT_EQ(static_cast<LwTrimCurveSet*>(root->trimCurves)->kind, kLwTrimBSplines);

    gReleased = 0;
    const float starts[2] = {0, 0}, ends[2] = {1, 1};
    void* curves[2] = {nullptr, nullptr};
    const LiTrimEvaluate evaluate[2] = {EvaluateLine, EvaluateLine};
    const LiTrimRelease release[2] = {ReleaseCounted, ReleaseCounted};
    // Both curves belong to one loop, so starts, ends and the callback arrays hold two entries
    // each.
    const int two[1] = {2};
    LiSetUserTrimCurves(patch, 1, two, starts, ends, curves, evaluate, release);
    EXPECT_EQ(static_cast<LwTrimCurveSet*>(root->trimCurves)->kind, kLwTrimUser);
    LiDeletePrimitive(patch);
    // The release callback ran once for each curve when the patch took its set along.
    EXPECT_EQ(gReleased, 2);
    // On anything but a curved primitive the set goes at once.
    LiPrimitive* quad = Quad(0.0f);
    // The quad cannot hold trim curves. A set left over from this call would show in the
    // trim_curve check of TearDown.
    LiSetPolygonTrimCurves(quad, 2, counts, points);
    LiDeletePrimitive(quad);
}

TEST_F(DatabaseTest, RetainedGeometryKeepsPrimitivesAndPoints) {
    LwRetainedGeometry* record = LwNewRetainedGeometry();
    ASSERT_NE(record, nullptr);
    LwLinkList list;
    LwLinkListClear(&list);
    // An empty list is nothing to retain and is refused.
    EXPECT_EQ(LwSetRetainedPrimitives(record, &list), 0);
    LiPrimitive* a = Quad(0.0f);
    LwLinkListAppend(&list, a);
    ASSERT_EQ(LwSetRetainedPrimitives(record, &list), 1);
    // Retaining marks the primitive as shared. The test does not delete a or b itself; they go
    // when the record lets them go.
    EXPECT_EQ(a->origin, kOriginSharedData);
    LwLinkList back;
    LwLinkListClear(&back);
    ASSERT_EQ(LwGetRetainedPrimitives(record, &back), 1);
    EXPECT_EQ(back.count, 1);
    // The same primitive comes back, not a copy.
    EXPECT_EQ(back.first, a);
    LiPrimitive* b = Quad(1.0f);
    // Cleared before both are appended, since a still stands in the list from the first call.
    LwLinkListClear(&list);
    LwLinkListAppend(&list, a);
    LwLinkListAppend(&list, b);
    LwSetRetainedPrimitives(record, &list);

    void *points, *extra;
    EXPECT_EQ(LwGetRetainedPoints(record, &points, &extra), 0);
    auto* block = static_cast<int32_t*>(LwAllocateRenderMemory(16));
    void* second = LwAllocateRenderMemory(8);
    // Real data starts at index 1, because the first word of the block is overwritten with the
    // count.
    block[1] = 42;
    ASSERT_EQ(LwSetRetainedPoints(record, block, second), 1);
    EXPECT_EQ(block[0], 2);  // the count moves into the block
    ASSERT_EQ(LwGetRetainedPoints(record, &points, &extra), 1);
    // The returned pointer already skips the count word, so the caller sees its data and not the
    // 2.
    EXPECT_EQ(*static_cast<int32_t*>(points), 42);
    EXPECT_EQ(extra, second);
    LwLinkListClear(&back);
    EXPECT_EQ(LwGetRetainedPrimitives(record, &back), 1);
    // The second call replaced the first list and did not add to it: a is there once, together
    // with b.
    EXPECT_EQ(back.count, 2);
    // The point half goes, the primitives stay; then they go too.
    EXPECT_EQ(LwClearRetained(record, 0), 1);
    // Each half can be cleared once; a repeat finds it empty and answers 0. The check after it
    // shows that the primitives are untouched by the loss of the points.
    EXPECT_EQ(LwClearRetained(record, 0), 0);
    EXPECT_EQ(LwGetRetainedPrimitives(record, &back), 1);
    EXPECT_EQ(LwClearRetained(record, 1), 1);
    EXPECT_EQ(LwClearRetained(record, 1), 0);
    EXPECT_EQ(FreeListInUse("polygon"), 0);
    // Clearing both halves leaves the record itself, which has to be freed separately to satisfy
    // the retained_geom check.
    LwFreeRetainedRecord(record);
}

}  // namespace
