// Decomposition of curved primitives: closed meshes on their surfaces for
// every kind, closure and break splits, trims, retained polygons, the
// interrupt, refused memory, and a seeded sweep of random surfaces and
// cameras.
#include <cmath>
#include <cstdint>
#include <random>

#include "curved_fixture.h"
#include "kernel/base.h"
#include "kernel/geometry/quadtree.h"
#include "kernel/geometry/seg2d.h"

using namespace curved;

namespace {

// Output positions and the surface they must lie on.
struct Surface {
    const char* name;
    LiPrimitive* (*make)();
    // Directions in which the surface meets itself, so that its two parameter ends form one seam.
    // CrackReport takes both flags: a sphere closes in s only, a torus in s and t, a patch in
    // neither.
    bool closed_s, closed_t;
    // Distance of a world point from the surface (0 on it), with its scale.
    double (*distance)(const float p[3]);
    // Size of the surface, which turns the relative tolerance 1e-4 into a distance: the torus with
    // 2.6 may be off by 2.6e-4. A null distance above makes CheckMeshes use the patch's own
    // evaluator instead.
    double scale;
};

double Hypot3(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

LiPrimitive* MakeSphere() {
    const float c[3] = {0.5f, -0.25f, 0.3f};
    return Sphere(c, 2);
}
// Repeats the centre and radius of MakeSphere; the two must change together.
double SphereDistance(const float p[3]) {
    return std::fabs(Hypot3(p[0] - 0.5, p[1] + 0.25, p[2] - 0.3) - 2);
}

LiPrimitive* MakeTorus() {
    // The axis has length 1 (0.36 + 0.64), which lets TorusDistance project onto it without
    // normalising.
    const float c[3] = {0, 0, 0}, axis[3] = {0, 0.6f, 0.8f};
    return Torus(c, axis, 2, 0.6f);
}
// Works in the half plane through the axis and p: h is the height along the axis, rho the distance
// from it. The tube's centre lies at rho = 2, h = 0, and its radius 0.6 is taken off the distance
// to it. For p = (2.6, 0, 0), h = 0 and rho = 2.6, so the result is 0.
double TorusDistance(const float p[3]) {
    const double h = 0.6 * p[1] + 0.8 * p[2];
    const double q[3] = {p[0], p[1] - h * 0.6, p[2] - h * 0.8};
    const double rho = Hypot3(q[0], q[1], q[2]);
    return std::fabs(std::hypot(rho - 2, h) - 0.6);
}

LiPrimitive* MakeCone() {
    const float apex[3] = {0, 0, 2}, axis[3] = {0, 0, -1};
    return Cone(apex, axis, 0.5, 0.5f, 3);
}
// At depth `along` below the apex the cone's radius is along * tan(0.5). The horizontal gap to
// that radius, times the cosine of the half angle, is the distance measured at right angles to the
// slanted side.
double ConeDistance(const float p[3]) {
    const double along = 2 - p[2];
    return std::fabs(std::hypot(p[0], p[1]) - along * std::tan(0.5)) * std::cos(0.5);
}

LiPrimitive* MakeCylinder() {
    const float p0[3] = {0, 0, -1.5f}, axis[3] = {0, 0, 1};
    return Cylinder(p0, axis, 1.5f, 3);
}
// Measures the radius only, so a vertex beyond either end of the cylinder would still give 0.
double CylinderDistance(const float p[3]) {
    return std::fabs(std::hypot(p[0], p[1]) - 1.5);
}

// Corners in the order (-2, -2), (2, -2), (-2, 2), (2, 2), x running fastest. The heights keep
// them out of one plane: opposite corners sum to 0 - 0.5 on one diagonal and 0.5 + 1 on the other,
// so the patch is twisted and has to be subdivided.
const float kQuad[12] = {-2, -2, 0, 2, -2, 0.5f, -2, 2, 1, 2, 2, -0.5f};
LiPrimitive* MakeBilinear() {
    return Bilinear(kQuad);
}

LiPrimitive* MakeBicubic() {
    std::vector<float> g = WavyGrid(4);
    return Bicubic(g.data());
}

LiPrimitive* MakeBsplineWithTripleKnot() {
    // Seven control points of order 4 need 7 + 4 = 11 knots. The triple inner knot pins the
    // surface to control column 3, whose three knots average 0.5, so a kink of the control points
    // there becomes a crease at u = 0.5.
    const float u[11] = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
    const float v[11] = {0, 0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1};
    std::vector<float> g = WavyGrid(7, 3);
    return Bspline(7, 4, u, 7, 4, v, g.data());
}

LiPrimitive* MakePatchMesh() {
    std::vector<float> g = WavyGrid(7);
    return PatchMesh(7, g.data());
}

// The order matters: RandomSurfacesAndCamerasStayClosed indexes this table with round % 8 and
// builds its own random B-spline for entry 6. Adding or moving an entry means changing that test
// too.
const Surface kSurfaces[] = {
    {"sphere", MakeSphere, true, false, SphereDistance, 2},
    {"torus", MakeTorus, true, true, TorusDistance, 2.6},
    {"cone", MakeCone, true, false, ConeDistance, 2},
    {"cylinder", MakeCylinder, true, false, CylinderDistance, 1.5},
    {"bilinear", MakeBilinear, false, false, nullptr, 2},
    {"bicubic", MakeBicubic, false, false, nullptr, 2},
    {"bspline", MakeBsplineWithTripleKnot, false, false, nullptr, 2},
    {"patch mesh", MakePatchMesh, false, false, nullptr, 2},
};

// Checks every mesh of the list; the patch evaluation check applies where
// the surface parameters are the patch's own (u, v).
void CheckMeshes(const LwLinkList& list, LiPrimitive* primitive, const Surface& s) {
    const std::vector<Mesh> meshes = Meshes(list);
    // A fatal assertion leaves only this helper, not the test that called it; the caller goes on
    // to free its list and primitive.
    ASSERT_FALSE(meshes.empty()) << s.name;
    for (const Mesh& m : meshes) {
        // An empty report means that no crack was found; otherwise the text itself appears in the
        // failure.
        EXPECT_EQ(CrackReport(m, s.closed_s, s.closed_t), "") << s.name;
        for (const auto& poly : m.polygons)
            for (const OutVertex& v : poly) {
                // Three cases: quadrics are measured by their formula, patches by their evaluator,
                // and a patch mesh, which has neither here, gets the crack check alone.
                if (s.distance) {
                    EXPECT_LE(s.distance(v.record->P), 1e-4 * s.scale) << s.name;
                } else if (primitive->type != kPrimPatchMesh) {
                    float p[3];
                    auto* c = static_cast<LwCPrimitive*>(primitive->data);
                    // Evaluating at the vertex's own s and t tests position and parameters
                    // together: a vertex on the surface but carrying the wrong parameters fails as
                    // well. The comparison needs a primitive without a transform, as in the test
                    // that calls this.
                    c->methods->pointAt(primitive, v.s(), v.t(), p);
                    EXPECT_LE(Hypot3(p[0] - v.record->P[0], p[1] - v.record->P[1],
                                     p[2] - v.record->P[2]),
                              1e-4 * s.scale)
                        << s.name;
                }
            }
    }
}

class Decompose : public CurvedTest {};

TEST_F(Decompose, EveryKindGivesClosedMeshesOnItsSurface) {
    for (const Surface& s : kSurfaces) {
        LiPrimitive* p = s.make();
        ASSERT_NE(p, nullptr) << s.name;
        LwLinkList out;
        // The list is a plain local, so it has to be cleared before the decomposition appends to
        // it.
        LwLinkListClear(&out);
        LwDecomposeCPrimitive(p, &out);
        CheckMeshes(out, p, s);
        for (auto* q = static_cast<LiPrimitive*>(out.first); q; q = q->next) {
            EXPECT_EQ(q->origin, kOriginKernelCopy) << s.name;
            EXPECT_EQ(q->state, p->state) << s.name;
        }
        LwDeleteKernelPrimitives(&out);
        LiDeletePrimitive(p);
    }
    // The streamed front() is evaluated only when the expectation fails, that is when there is at
    // least one message, so an empty list is never read.
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// Where a side shrinks to a point (a pole, an apex), each polygon's vertex
// there keeps the parameters and, at an apex, the normal of its own cell:
// one vertex shared round the point would turn the texture and the shading
// of every cell but the first.
TEST_F(Decompose, PolesKeepTheParametersAndNormalsOfTheirCells) {
    const float centre[3] = {0, 0, 0}, apex[3] = {0, 0, 2}, down[3] = {0, 0, -1};
    struct Case {
        const char* name;
        LiPrimitive* primitive;
        float point[3];  // the pole or apex
    };
    // Both points lie on the z axis: the sphere's upper pole at its radius 1.5, and the cone's
    // apex itself. The lower pole is not looked at.
    const Case cases[] = {
        {"sphere", Sphere(centre, 1.5f), {0, 0, 1.5f}},
        {"cone", Cone(apex, down, 0.5, 0, 3), {0, 0, 2}},
    };
    for (const Case& c : cases) {
        LwLinkList out;
        LwLinkListClear(&out);
        LwDecomposeCPrimitive(c.primitive, &out);
        int at_point = 0;
        for (const Mesh& m : Meshes(out))
            for (const auto& poly : m.polygons)
                for (const OutVertex& v : poly) {
                    if (Hypot3(v.record->P[0] - c.point[0], v.record->P[1] - c.point[1],
                               v.record->P[2] - c.point[2]) > 1e-5)
                        continue;
                    // Counts polygon corners, not distinct records, so a single record shared by
                    // many polygons would count once for each of them.
                    ++at_point;
                    const float* n = LwVertexFloats(v.record, v.format->offsetN);
                    for (const OutVertex& w : poly) {
                        if (w.record == v.record) continue;
                        // A cell spans a small part of the turn, so its other corners lie near the
                        // pole vertex in s. Were one vertex with s = 0 shared by all cells, a cell
                        // around s = 0.5 would show a difference of about 0.5 and fail.
                        EXPECT_LE(std::fabs(w.s() - v.s()), 0.3f) << c.name;
                        const float* m = LwVertexFloats(w.record, w.format->offsetN);
                        // The horizontal parts of the normals point one way
                        // (the sphere's pole normal has none).
                        EXPECT_GE(n[0] * m[0] + n[1] * m[1], -1e-6f) << c.name;
                    }
                }
        // Keeps the test from passing because no vertex was found at the point.
        EXPECT_GT(at_point, 4) << c.name;
        LwDeleteKernelPrimitives(&out);
        LiDeletePrimitive(c.primitive);
    }
}

TEST_F(Decompose, ClosedAndBrokenDirections) {
    // A full cylinder is split in u; a bilinear patch in its own plane is
    // one cell, cut into two triangles.
    LiPrimitive* cylinder = MakeCylinder();
    LwLinkList out;
    LwLinkListClear(&out);
    LwDecomposeCPrimitive(cylinder, &out);
    // The decomposition leaves its statistics in the global gLwDecomp, so the depth is read before
    // the next primitive is decomposed.
    EXPECT_GE(gLwDecomp.deepestU, 1);
    EXPECT_GT(PolygonCount(out), 2);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(cylinder);

    // The unit square in z = 0, with x = u and y = v.
    const float flat[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    LiPrimitive* quad = Bilinear(flat);
    LwDecomposeCPrimitive(quad, &out);
    EXPECT_EQ(PolygonCount(out), 2);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(quad);

    // The triple knot is a tangent break: two meshes meet along u = 0.5.
    LiPrimitive* bspline = MakeBsplineWithTripleKnot();
    LwDecomposeCPrimitive(bspline, &out);
    ASSERT_EQ(out.count, 2);
    for (const Mesh& m : Meshes(out)) {
        // The limits start at the opposite ends of the range, so that the first vertices pull them
        // in.
        float smin = 1, smax = 0;
        for (const auto& poly : m.polygons)
            for (const OutVertex& v : poly) {
                smin = std::min(smin, v.s());
                smax = std::max(smax, v.s());
            }
        // Exact comparison is intended: the cut lies on the knot, and 0, 0.5 and 1 are exact
        // floats. A gap or an overlap at the break would show as another limit.
        EXPECT_TRUE((smin == 0 && smax == 0.5f) || (smin == 0.5f && smax == 1)) << smin << " " << smax;
    }
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(bspline);
    // Without the crease the same knots break nothing.
    const float u[11] = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
    const float v[11] = {0, 0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1};
    std::vector<float> plane;
    // Evenly spaced points in a plane give the same tangent on both sides of the triple knot: 3 *
    // 1 / 0.5 = 6 in x from the left and from the right. So the break must come from the geometry
    // and not from the knot count alone.
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) plane.insert(plane.end(), {float(i), float(j), 0.0f});
    LiPrimitive* smooth = Bspline(7, 4, u, 7, 4, v, plane.data());
    LwDecomposeCPrimitive(smooth, &out);
    EXPECT_EQ(out.count, 1);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(smooth);
}

TEST_F(Decompose, MirroringTransformReversesTheVertexOrder) {
    const float flat[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    LiPrimitive* quad = Bilinear(flat);
    LwLinkList out;
    LwLinkListClear(&out);
    LwDecomposeCPrimitive(quad, &out);
    auto* mesh = static_cast<LwMeshRecord*>(static_cast<LiPrimitive*>(out.first)->data);
    // The plane's z component is kept by value, because the mesh it belongs to is deleted before
    // the second decomposition.
    const float up = static_cast<LwPolygon*>(mesh->polygons.first)->plane[2];
    LwDeleteKernelPrimitives(&out);

    LiTransform* mirror = LwNewTransform();
    // Scaling z by -1 leaves the points of a patch in z = 0 where they are, so the polygon's plane
    // can turn over only through the order of its vertices.
    LwSetScaleTransform(mirror, 1, 1, -1);
    ASSERT_EQ(mirror->mirror, 1);
    LiSetPrimitiveTransform(quad, mirror);
    LwDecomposeCPrimitive(quad, &out);
    mesh = static_cast<LwMeshRecord*>(static_cast<LiPrimitive*>(out.first)->data);
    // The mirror turns the normals over, and the reversed vertex order turns
    // the plane with them.
    auto* polygon = static_cast<LwPolygon*>(mesh->polygons.first);
    EXPECT_EQ(polygon->plane[2], -up);
    const auto* first = static_cast<LwVertexInstance*>(polygon->vertices.first);
    // The shading normal must agree with the plane; if only one of the two turned, the polygon
    // would be lit from the wrong side.
    EXPECT_FLOAT_EQ(LwVertexFloats(first->vertex, polygon->format->offsetN)[2], -up);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(quad);
}

TEST_F(Decompose, SkippedPrimitivesGiveNothing) {
    LwLinkList out;
    LwLinkListClear(&out);
    // Wholly behind the camera.
    const float behind[3] = {0, -30, 20};
    LiPrimitive* far_sphere = Sphere(behind, 1);
    LwDecomposeCPrimitive(far_sphere, &out);
    EXPECT_EQ(out.count, 0);
    // An empty parameter rectangle.
    const float p0[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    // The last argument, 0, leaves the cylinder no extent around its axis.
    LiPrimitive* sliver = Cylinder(p0, axis, 1, 2, 0);
    LwDecomposeCPrimitive(sliver, &out);
    EXPECT_EQ(out.count, 0);
    // With the no-cull flag (a ray-traced scene) the hidden sphere is cut too.
    LiRefinement* r = LiNewRefinement();
    r->flags |= 1;
    LwSetCPrimitiveRefinement(far_sphere, r);
    // The setting still acts in the decomposition below, although the test's own refinement is
    // deleted here.
    LiDeleteRefinement(r);
    LwDecomposeCPrimitive(far_sphere, &out);
    EXPECT_EQ(out.count, 1);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(far_sphere);
    LiDeletePrimitive(sliver);
}

// Sums the signed shoelace area of the polygons in x and y. This equals the area in the parameter
// domain only for the flat unit patch, where x = u and y = v. The triangle (0,0), (1,0), (0,1)
// gives a = 1 and adds 0.5; a clockwise polygon would subtract.
double ParameterArea(const LwLinkList& list) {
    double area = 0;
    for (const Mesh& m : Meshes(list))
        for (const auto& poly : m.polygons) {
            double a = 0;
            for (size_t i = 0; i < poly.size(); ++i) {
                const OutVertex& p = poly[i];
                const OutVertex& q = poly[(i + 1) % poly.size()];
                // The products are formed in double, so that rounding stays well below the 1e-6
                // the areas are compared with.
                a += double(p.record->P[0]) * q.record->P[1] - double(q.record->P[0]) * p.record->P[1];
            }
            area += 0.5 * a;
        }
    return area;
}

TEST_F(Decompose, TrimsCutTheDomain) {
    const float flat[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    struct Case {
        const char* name;
        std::vector<float> points;
        double area;
    };
    // Each loop repeats its first point at the end. The square has sides of 0.5 and so an area of
    // 0.25; the clockwise one leaves 1 - 0.25 = 0.75.
    const Case cases[] = {
        {"counter-clockwise square keeps its inside",
         {0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f, 0.25f, 0.25f}, 0.25},
        {"clockwise square cuts a hole",
         {0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.25f, 0.25f, 0.25f}, 0.75},
    };
    for (const Case& c : cases) {
        LiPrimitive* quad = Bilinear(flat);
        // The count is in points, two floats each: ten floats make 5.
        const int counts[1] = {static_cast<int>(c.points.size() / 2)};
        LiSetPolygonTrimCurves(quad, 1, counts, c.points.data());
        LwLinkList out;
        LwLinkListClear(&out);
        LwDecomposeCPrimitive(quad, &out);
        EXPECT_NEAR(ParameterArea(out), c.area, 1e-6) << c.name;
        LwDeleteKernelPrimitives(&out);
        LiDeletePrimitive(quad);
    }
    // A planar full disk is one polygon cut from its rim.
    const float centre[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    LwSetDecompositionData(1, 0, 0);
    LiPrimitive* disk = Disk(centre, normal, 2);
    // Taken after the disk is made, so that the comparison at the end covers just what the
    // decomposition takes and returns.
    const int points = FreeListInUse("segment_2d");
    LwLinkList out;
    LwLinkListClear(&out);
    LwDecomposeCPrimitive(disk, &out);
    ASSERT_EQ(out.count, 1);
    auto* polygon = static_cast<LiPrimitive*>(out.first);
    EXPECT_EQ(polygon->type, kPrimPolygon);
    EXPECT_GE(static_cast<LwPolygon*>(polygon->data)->vertices.count, 8);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(disk);
    EXPECT_EQ(FreeListInUse("segment_2d"), points) << "the outline's points go back";
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// A trimmed patch (cut into triangles) with one allocation refused, each in
// turn: the patch comes out whole, or not at all with the memory message
// once; it never comes out in part, and never vanishes untold as if its
// domain were trimmed away.
TEST_F(Decompose, ATrimmedPatchShortOfMemoryIsWholeOrToldNeverCut) {
    // A square hole and a spike-free outer boundary (clockwise: a hole).
    const std::vector<float> hole = {0.3f, 0.3f, 0.3f, 0.7f, 0.5f, 0.8f, 0.7f, 0.7f, 0.7f, 0.3f, 0.3f, 0.3f};
    const int counts[1] = {static_cast<int>(hole.size() / 2)};
    // Only the decomposition is refused its memory, not the patch's making. `drain`:
    // the free records of the trims' points (1) or loops (2) taken first, so that the
    // next one made needs a new block (a refusal can fall there).
    int drain = 0;
    // Builds a fresh patch, uses up the chosen free list, then decomposes with allocation number
    // `refuse` failing once; -1 refuses nothing. It reads `drain` by reference, so the loop
    // further down selects the mode. The caller owns what is left in `out`.
    auto decompose = [&](LwLinkList* out, long refuse) {
        LiPrimitive* patch = MakeBilinear();
        LiSetPolygonTrimCurves(patch, 1, counts, hole.data());
        LwLinkListClear(out);
        std::vector<segment_2d*> points;
        std::vector<segment_loop_2d*> loops;
        const float uv[2] = {0, 0};
        const long before = h.allocations;
        // Takes records until the allocation count moves, which shows that the free list ran dry
        // and a new block was fetched. The limit of 100000 stops the loop should that never
        // happen.
        while (drain && h.allocations == before && points.size() + loops.size() < 100000) {
            if (drain == 1)
                points.push_back(LwMakeSegment2D(uv, nullptr, nullptr));
            else
                loops.push_back(LwMakeSegmentLoop2D(0, nullptr, nullptr));
        }
        const int size = drain == 1 ? int(sizeof(segment_2d)) : int(sizeof(segment_loop_2d));
        // Takes the rest of the new block. Record sizes are rounded up to a multiple of 8 (44
        // becomes 48), and i starts at 1 because the loop above already holds one record of this
        // block. The next record made by the decomposition then needs another block.
        for (int i = 1; drain && i < kLwBlockPayload / ((size + 7) & ~7); i++) {
            if (drain == 1)
                points.push_back(LwMakeSegment2D(uv, nullptr, nullptr));
            else
                loops.push_back(LwMakeSegmentLoop2D(0, nullptr, nullptr));
        }
        h.fail_after = refuse;
        h.fail_count = 1;
        LwDecomposeCPrimitive(patch, out);
        // Refusals are switched off before the clean-up. The drained records are given back only
        // now, since earlier they would have refilled the list that the decomposition was meant to
        // find empty.
        h.fail_after = h.fail_count = -1;
        for (segment_2d*& p : points) LwFreeSegment2D(&p, nullptr);
        for (segment_loop_2d* l : loops) LwFreeSegmentLoop2D(l);
        LiDeletePrimitive(patch);
    };
    auto triangles = [](const LwLinkList& out) {
        size_t n = 0;
        for (const Mesh& m : Meshes(out)) n += m.polygons.size();
        return n;
    };
    LwLinkList out;
    // The reference run without a refusal: its triangle count is what every surviving run below
    // has to match.
    decompose(&out, -1);
    const size_t whole = triangles(out);
    ASSERT_GT(whole, 0u);
    LwDeleteKernelPrimitives(&out);
    ASSERT_TRUE(h.MessagesOf(kLwMsgMemory).empty());
    int told = 0;
    for (drain = 0; drain < 3; ++drain) {
        // Moves the refusal one allocation further each time, until a run ends with none refused:
        // n has then passed the last allocation. The limit of 2000 only bounds the loop.
        for (long n = 0; n < 2000; ++n) {
            SCOPED_TRACE(drain);
            SCOPED_TRACE(n);
            h.messages.clear();
            h.refusals = 0;
            decompose(&out, n);
            const auto memory = h.MessagesOf(kLwMsgMemory);
            // A refusal that cannot be survived shows as an interrupted render with an empty list
            // and one message. A refusal may also be survived, and then the full triangle count is
            // required.
            if (gRenderInterrupted) {
                EXPECT_EQ(out.count, 0);
                EXPECT_EQ(memory.size(), 1u);
                ++told;
            } else {
                EXPECT_TRUE(memory.empty());
                EXPECT_EQ(triangles(out), whole) << "cut short in silence";
            }
            // The flag is global and stops later decompositions, so it must be cleared before the
            // next pass.
            gRenderInterrupted = 0;
            LwDeleteKernelPrimitives(&out);
            // Gives the cached blocks back, so that the next pass has to allocate again; with
            // filled lists there would be fewer allocations to refuse.
            LwReleaseFreeLists();
            if (!h.refusals) break;
        }
    }
    // Proves that at least one refusal really reached the error path.
    EXPECT_GE(told, 1);
}

TEST_F(Decompose, RetainedPolygonsAreReusedUnderANewTransform) {
    LiPrimitive* sphere = MakeSphere();
    LiRefinement* r = LiNewRefinement();
    r->retainPolygons = 1;
    LwSetCPrimitiveRefinement(sphere, r);
    LiDeleteRefinement(r);
    LiTransform* first = LwNewTransform();
    const float move[3] = {1, 0, 0};
    LwSetTranslationTransform(first, move);
    LiSetPrimitiveTransform(sphere, first);

    LwLinkList out;
    LwLinkListClear(&out);
    LwDecomposeCPrimitive(sphere, &out);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(LwHasRetainedGeometry(sphere, 1), 1);
    std::vector<float> before;
    for (const Mesh& m : Meshes(out))
        for (const auto& poly : m.polygons)
            for (const OutVertex& v : poly) before.insert(before.end(), v.record->P, v.record->P + 3);
    // Deletes the output alone; the retained geometry stays with the sphere and serves the second
    // decomposition.
    LwDeleteKernelPrimitives(&out);

    LiTransform* second = LwNewTransform();
    const float lift[3] = {0, 0, 0.5f};
    LwSetTranslationTransform(second, lift);
    LiSetPrimitiveTransform(sphere, second);
    // Refinement polls for an interrupt as it decides cells, so an unchanged poll count shows that
    // the kept polygons were used instead of a new subdivision.
    const int polls = h.polls;
    LwDecomposeCPrimitive(sphere, &out);
    EXPECT_EQ(h.polls, polls) << "no cell decided";
    std::vector<float> after;
    for (const Mesh& m : Meshes(out))
        for (const auto& poly : m.polygons)
            for (const OutVertex& v : poly) after.insert(after.end(), v.record->P, v.record->P + 3);
    ASSERT_EQ(after.size(), before.size());
    // Both runs list the vertices in the same order, so they compare one by one. The first
    // transform added 1 in x, the second adds 0.5 in z: a top point (0.5, -0.25, 2.3) was at x =
    // 1.5 and is now at x = 0.5, z = 2.8.
    for (size_t i = 0; i < after.size(); i += 3) {
        EXPECT_NEAR(after[i], before[i] - 1, 1e-5);
        EXPECT_NEAR(after[i + 1], before[i + 1], 1e-5);
        EXPECT_NEAR(after[i + 2], before[i + 2] + 0.5f, 1e-5);
    }
    LwDeleteKernelPrimitives(&out);
    // Switching retention off discards what was kept.
    LiRefinement* plain = LiNewRefinement();
    LwSetCPrimitiveRefinement(sphere, plain);
    LiDeleteRefinement(plain);
    LwDecomposeCPrimitive(sphere, &out);
    EXPECT_EQ(LwHasRetainedGeometry(sphere, 1), 0);
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(sphere);
}

TEST_F(Decompose, RetainingWithoutAnOutputListKeepsTheResultOnly) {
    LiPrimitive* torus = MakeTorus();
    LiRefinement* r = LiNewRefinement();
    r->retainPolygons = 1;
    LwSetCPrimitiveRefinement(torus, r);
    LiDeleteRefinement(r);
    // A null list asks for the retained geometry only.
    LwDecomposeCPrimitive(torus, nullptr);
    EXPECT_EQ(LwHasRetainedGeometry(torus, 1), 1);
    LwLinkList out;
    LwLinkListClear(&out);
    LwDecomposeCPrimitive(torus, &out);
    ASSERT_EQ(out.count, 1);
    // The output refers to the retained data, unlike the kernel copies that a decomposition
    // without retention gives.
    EXPECT_EQ(static_cast<LiPrimitive*>(out.first)->origin, kOriginSharedData);
    EXPECT_EQ(CrackReport(Meshes(out)[0], true, true), "");
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(torus);
}

TEST_F(Decompose, InterruptDuringRefinementOutputsNothingOfThePrimitive) {
    LiPrimitive* first = MakeCylinder();
    LiPrimitive* sphere = MakeSphere();
    LwLinkList out;
    LwLinkListClear(&out);
    LwDecomposeCPrimitive(first, &out);
    const int before = out.count;
    ASSERT_EQ(before, 1);
    // Twenty polls answer 0 and the next one 1, so the interrupt falls in the middle of the
    // sphere's refinement, when cells already exist that have to be thrown away.
    for (int i = 0; i < 20; ++i) h.poll_script.push_back(0);
    h.poll_script.push_back(1);
    LwDecomposeCPrimitive(sphere, &out);
    // The cylinder's mesh from the earlier call must survive: backing out removes only the
    // interrupted primitive's work.
    EXPECT_EQ(out.count, before);
    EXPECT_EQ(gRenderInterrupted, 1);
    // Nothing more once the render is interrupted.
    LwDecomposeCPrimitive(sphere, &out);
    EXPECT_EQ(out.count, before);
    gRenderInterrupted = 0;
    LwDeleteKernelPrimitives(&out);
    LiDeletePrimitive(first);
    LiDeletePrimitive(sphere);
}

TEST_F(Decompose, RefusedMemoryBacksOutOnce) {
    // Every allocation from the n-th on fails; n walks through the whole
    // decomposition of each kind.
    for (const Surface& s : kSurfaces) {
        if (s.make == MakePatchMesh) continue;
        // Steps of 7 sample 58 refusal points, 0 to 399, for each kind, which keeps the run short.
        for (long n = 0; n < 400; n += 7) {
            LiPrimitive* p = s.make();
            ASSERT_NE(p, nullptr);
            // Warm-up: blocks the lists already hold are not refused.
            h.messages.clear();
            // Set only after the primitive is made, so that its own construction is never refused.
            h.fail_after = n;
            LwLinkList out;
            LwLinkListClear(&out);
            LwDecomposeCPrimitive(p, &out);
            h.fail_after = -1;
            const auto memory = h.MessagesOf(kLwMsgMemory);
            if (gRenderInterrupted) {
                EXPECT_EQ(out.count, 0) << s.name << " " << n;
                EXPECT_EQ(memory.size(), 1u) << s.name << " " << n;
            } else {
                EXPECT_TRUE(memory.empty()) << s.name << " " << n;
            }
            gRenderInterrupted = 0;
            LwDeleteKernelPrimitives(&out);
            LiDeletePrimitive(p);
            LwReleaseFreeLists();
            // Whatever the point of failure, no record of these kinds may stay in use. The
            // assertion is fatal because a leaked record would also spoil the counts of every
            // later pass.
            for (const char* list : {"vertex_data", "quad", "quad_edge", "quad_vertex", "vertex block"})
                ASSERT_EQ(FreeListInUse(list), 0) << s.name << " " << n << " " << list;
        }
    }
}

// A seeded sweep: random quadrics and patches under random similarity
// transforms (some mirroring), seen by random cameras, some of them close
// to or inside the surface.
TEST_F(Decompose, RandomSurfacesAndCamerasStayClosed) {
    // The fixed seed repeats the same rounds on each run with a given standard library. Every
    // value comes from this one sequence, so adding or removing a draw changes all the rounds
    // after it.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int round = 0; round < 200; ++round) {
        const int kind = round % 8;
        const Surface& s = kSurfaces[kind];
        LiPrimitive* p;
        if (kind == 6) {
            // Random knots, some repeated up to the degree.
            float knots[2][11];
            for (float(&k)[11] : knots) {
                // Four equal knots at each end (0 to 3 and 7 to 10) clamp the curve to its end
                // points; 4 to 6 are the free inner knots.
                for (int i = 0; i < 4; ++i) k[i] = 0, k[7 + i] = 1;
                float inner[3] = {0.2f + 0.6f * (unit(random) + 1) / 2, 0, 0};
                // Each later knot either copies the one before or is drawn anew from 0.1 to 0.9.
                // Two copies in a row give a triple knot, such as 0.4, 0.4, 0.4.
                inner[1] = random() % 2 ? inner[0] : 0.1f + 0.8f * (unit(random) + 1) / 2;
                inner[2] = random() % 2 ? inner[1] : 0.1f + 0.8f * (unit(random) + 1) / 2;
                // Independent draws can come out in any order, while a knot vector must not
                // decrease.
                std::sort(inner, inner + 3);
                for (int i = 0; i < 3; ++i) k[4 + i] = inner[i];
            }
            std::vector<float> g = WavyGrid(7, random() % 2 ? 3 : -1);
            for (float& x : g) x += 0.1f * unit(random);
            p = Bspline(7, 4, knots[0], 7, 4, knots[1], g.data());
        } else {
            p = s.make();
        }
        ASSERT_NE(p, nullptr);
        LiTransform* t = LwNewTransform();
        // The added 1.5 keeps z at 0.5 or more, so the axis can never be the zero vector.
        const float axis[3] = {unit(random), unit(random), unit(random) + 1.5f};
        LwSetRotationTransform(t, 3 * unit(random), axis);
        LiTransform* more = LwNewTransform();
        const float scale = 0.5f + (unit(random) + 1);
        // Every fifth round mirrors in z. As 5 and 8 have no common factor, the 40 mirrored rounds
        // reach all eight kinds, five times each.
        LwSetScaleTransform(more, scale, scale, round % 5 == 0 ? -scale : scale);
        LwConcatenateTransform(&t, more);
        LwReleaseTransform(more);
        LiTransform* shift = LwNewTransform();
        const float offset[3] = {unit(random), unit(random), unit(random)};
        LwSetTranslationTransform(shift, offset);
        LwConcatenateTransform(&t, shift);
        LwReleaseTransform(shift);
        LiSetPrimitiveTransform(p, t);
        const float distance = 2 + 12 * (unit(random) + 1) / 2;
        // Each coordinate is scaled by its own draw, so the eye can lie far nearer the origin than
        // `distance`, even inside a closed surface.
        const float eye[3] = {distance * unit(random), distance * unit(random),
                              distance * unit(random)};
        const float target[3] = {unit(random), unit(random), unit(random)};
        Camera(eye, target, 20 + 60 * (unit(random) + 1) / 2, round % 7 != 0);
        LiRefinement* r = LiNewRefinement();
        r->screenTolerance = 0.5f + 2 * (unit(random) + 1);
        if (round % 3 == 0) r->chordTolerance = 0.05f;
        if (round % 4 == 0) r->angle = 15;
        LwSetCPrimitiveRefinement(p, r);
        LiDeleteRefinement(r);
        LwLinkList out;
        LwLinkListClear(&out);
        LwDecomposeCPrimitive(p, &out);
        // An empty list passes: a camera that does not see the surface may rightly produce
        // nothing.
        for (const Mesh& m : Meshes(out)) {
            const std::string report = CrackReport(m, s.closed_s, s.closed_t);
            // The round number in the message identifies the failing case, which the fixed seed
            // brings back.
            ASSERT_EQ(report, "") << s.name << " round " << round;
        }
        ASSERT_FALSE(gRenderInterrupted);
        LwDeleteKernelPrimitives(&out);
        LiDeletePrimitive(p);
    }
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

}  // namespace
