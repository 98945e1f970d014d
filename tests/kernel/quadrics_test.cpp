// Analytic surfaces and the quadric frames set on them.
#include <cmath>

#include "geometry_fixture.h"
#include "kernel/geometry/quadrics.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const float kOrigin[3] = {0, 0, 0};
const float kZ[3] = {0, 0, 1};

// Sums in double, so that rounding in the check itself stays far below the 1e-6 tolerances used
// with it.
double Dot(const float a[3], const float b[3]) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

void ExpectVector(const float v[3], float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// Asks through the surface's procedure table. The preset of -99 shows up in the result if a kind
// leaves the value unwritten; an index that a kind does not use has to give 0.
float Parameter(LwSurfaceGeometry* s, int index) {
    float value = -99;
    s->procedures->parameter(s, index, &value);
    return value;
}

void Frame(LwSurfaceGeometry* s, float point[3], float axis[3]) {
    s->procedures->frame(s, point, axis);
}

class Quadrics : public GeometryTest {};

// Sizes must reach 1e-5, both of them where a surface has two, and the direction must not be zero.
// The focal parameter of a paraboloid is the exception, as it may be negative.
TEST_F(Quadrics, CreatorsCheckSizesAndDirections) {
    const float zero[3] = {0, 0, 0};
    LwSurfaceGeometry* disk = LwCreateDiskSurface(kOrigin, kZ, 1e-5);
    ASSERT_NE(disk, nullptr) << "the tolerance itself is accepted";
    // A new surface has no holder. Releasing it at 0 gives it back, so a surface that never
    // reached a quadric can be released directly.
    EXPECT_EQ(disk->refCount, 0);
    EXPECT_EQ(LwCreateDiskSurface(kOrigin, kZ, 0.9e-5), nullptr);
    EXPECT_EQ(LwCreateDiskSurface(kOrigin, zero, 1), nullptr);
    EXPECT_EQ(LwCreateSphericalSurface(kOrigin, -1, kZ), nullptr);
    EXPECT_EQ(LwCreateConicalSurface(kOrigin, kZ, 0), nullptr);
    EXPECT_EQ(LwCreateToroidalSurface(kOrigin, kZ, 1, 0), nullptr);
    EXPECT_EQ(LwCreateEllipsoidalSurface(kOrigin, kZ, 1, 1e-6), nullptr);
    LwSurfaceGeometry* paraboloid = LwCreateParaboloidalSurface(kOrigin, kZ, -2);
    ASSERT_NE(paraboloid, nullptr) << "a negative focal parameter is accepted";
    EXPECT_EQ(Parameter(paraboloid, 1), -2.0f);
    EXPECT_EQ(Parameter(paraboloid, 2), 0.0f);
    LwReleaseSurface(disk);
    LwReleaseSurface(paraboloid);
}

// One row for each kind, with its degrees and its parameters as read through the common
// procedures. The axis has length 2, so a creator that normalised it would fail the frame check.
TEST_F(Quadrics, KindsAnswerTheirRows) {
    const float axis[3] = {0, 0, 2};  // stored as given
    struct Case {
        LwSurfaceGeometry* surface;
        const char* name;
        int around, along;
        float p1, p2;
    } cases[] = {
        {LwCreatePlanarSurface(kOrigin, axis), "planar", 1, 1, 0, 0},
        {LwCreateDiskSurface(kOrigin, axis, 2), "disk", 2, 1, 2, 0},
        {LwCreateSphericalSurface(kOrigin, 3, axis), "spherical", 2, 2, 3, 0},
        {LwCreateCylindricalSurface(kOrigin, axis, 4), "cylindrical", 2, 1, 4, 0},
        {LwCreateConicalSurface(kOrigin, axis, 0.5), "conical", 2, 1, 0.5f, 0},
        {LwCreateEllipsoidalSurface(kOrigin, axis, 5, 6), "ellipsoidal", 2, 2, 5, 6},
        {LwCreateParaboloidalSurface(kOrigin, axis, 7), "paraboloidal", 2, 2, 7, 0},
        {LwCreateToroidalSurface(kOrigin, axis, 8, 1), "toroidal", 2, 2, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.surface, nullptr);
        EXPECT_STREQ(c.surface->procedures->name(), c.name);
        int around, along;
        LwGetSurfaceDegrees(c.surface, &around, &along);
        EXPECT_EQ(around, c.around);
        EXPECT_EQ(along, c.along);
        EXPECT_NEAR(Parameter(c.surface, 1), c.p1, 1e-6);
        EXPECT_NEAR(Parameter(c.surface, 2), c.p2, 1e-6);
        EXPECT_EQ(Parameter(c.surface, 3), 0.0f);
        float point[3], a[3];
        Frame(c.surface, point, a);
        ExpectVector(a, 0, 0, 2);

        // The duplicate is the same surface, made anew.
        LwSurfaceGeometry* twin = c.surface->procedures->duplicate(c.surface);
        ASSERT_NE(twin, nullptr);
        EXPECT_NE(twin, c.surface);
        EXPECT_EQ(twin->kind, c.surface->kind);
        EXPECT_NEAR(Parameter(twin, 1), c.p1, 1e-6);
        LwReleaseSurface(twin);

        // Only the first four kinds know their normals.
        const float p[3] = {3, 4, 0};
        float normal[3] = {9, 9, 9};
        c.surface->procedures->normalAtPoint(c.surface, p, normal);
        // The preset nines must survive for the later kinds. The comparison depends on the order
        // of the kind values, so a new kind with a normal of its own has to be placed with that in
        // mind.
        if (c.surface->kind > kLwSurfaceCylindrical) ExpectVector(normal, 9, 9, 9);
        LwReleaseSurface(c.surface);
    }
    int around, along;
    // Both outputs start unset, so the call has to write zeros even when there is no surface.
    LwGetSurfaceDegrees(nullptr, &around, &along);
    EXPECT_EQ(around + along, 0);
}

TEST_F(Quadrics, NormalsAndDistances) {
    const float centre[3] = {1, 1, 1};
    LwSurfaceGeometry* sphere = LwCreateSphericalSurface(centre, 2, kZ);
    LwSurfaceGeometry* cylinder = LwCreateCylindricalSurface(centre, kZ, 2);
    LwSurfaceGeometry* plane = LwCreatePlanarSurface(centre, kZ);
    const float on_side[3] = {3, 1, 7};
    float normal[3], value;
    sphere->procedures->normalAtPoint(sphere, on_side, normal);
    // From the centre the point lies at (2, 0, 6), whose length is the root of 40, about 6.32. The
    // normal's x is 2 divided by that, and the distance is 4.32 once the radius is taken off.
    EXPECT_NEAR(normal[0], 2 / std::sqrt(40.0), 1e-6);
    sphere->procedures->distance(sphere, on_side, &value);
    EXPECT_NEAR(value, std::sqrt(40.0) - 2, 1e-5);
    cylinder->procedures->normalAtPoint(cylinder, on_side, normal);
    // The part along the axis, 6, is dropped, which leaves (2, 0, 0). The point lies on the
    // cylinder, yet the value is 2 and not 0.
    ExpectVector(normal, 1, 0, 0);
    cylinder->procedures->distance(cylinder, on_side, &value);
    EXPECT_NEAR(value, 2.0f, 1e-6) << "the distance from the axis, radius not subtracted";
    plane->procedures->distance(plane, on_side, &value);
    EXPECT_NEAR(value, 6.0f, 1e-6);
    // The centre itself has no normal: the output stays as it was.
    normal[0] = 5;
    sphere->procedures->normalAtPoint(sphere, centre, normal);
    EXPECT_EQ(normal[0], 5);
    LwReleaseSurface(sphere);
    LwReleaseSurface(cylinder);
    LwReleaseSurface(plane);
}

TEST_F(Quadrics, FramesAreRightHandedAndSpanTheSurface) {
    // Covers the three coordinate axes and several tilted ones. Each has unit length, which the
    // comparison of the cross product with the axis needs.
    const float axes[][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.6f, 0, 0.8f}, {0, -0.6f, 0.8f},
                             {0.48f, 0.6f, 0.64f}};
    for (const auto& a : axes) {
        SCOPED_TRACE(testing::Message() << a[0] << "," << a[1] << "," << a[2]);
        const float centre[3] = {1, 2, 3};
        LwSurfaceGeometry* sphere = LwCreateSphericalSurface(centre, 2, a);
        LwQuadricSurface* q = LwCreateQuadricOnSurface(sphere);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->surface, sphere);
        // The quadric is the surface's first holder, taking the count from 0 to 1. Releasing the
        // quadric therefore releases the surface too.
        EXPECT_EQ(sphere->refCount, 1);
        EXPECT_EQ(q->orientation, 1.0f);
        EXPECT_NE(q->procedures, nullptr);
        EXPECT_NEAR(Dot(q->xAxis, q->xAxis), 1, 1e-6);
        EXPECT_NEAR(Dot(q->yAxis, q->yAxis), 1, 1e-6);
        EXPECT_NEAR(Dot(q->xAxis, a), 0, 1e-6);
        EXPECT_NEAR(Dot(q->yAxis, a), 0, 1e-6);
        EXPECT_NEAR(Dot(q->xAxis, q->yAxis), 0, 1e-6);
        // x cross y is the surface axis.
        const float z[3] = {q->xAxis[1] * q->yAxis[2] - q->xAxis[2] * q->yAxis[1],
                            q->xAxis[2] * q->yAxis[0] - q->xAxis[0] * q->yAxis[2],
                            q->xAxis[0] * q->yAxis[1] - q->xAxis[1] * q->yAxis[0]};
        ExpectVector(z, a[0], a[1], a[2], 1e-6f);
        // The frame's circle of radius r around the centre lies on the sphere.
        for (double angle = 0; angle < 2 * kPi; angle += kPi / 3) {
            float p[3], distance;
            for (int j = 0; j < 3; ++j)
                p[j] = static_cast<float>(centre[j] + 2 * (std::cos(angle) * q->xAxis[j] +
                                                           std::sin(angle) * q->yAxis[j]));
            sphere->procedures->distance(sphere, p, &distance);
            EXPECT_NEAR(distance, 0.0f, 1e-5f);
        }
        LwReleaseQuadric(q);
        EXPECT_EQ(FreeListInUse("surfgeom"), 0);
    }

    LwSurfaceGeometry* cylinder = LwCreateCylindricalSurface(kOrigin, kZ, 1);
    LwQuadricSurface* q = LwCreateQuadricOnSurface(cylinder);
    // The default frame about +z starts at -y, and (0, -1, 0) cross (1, 0, 0) is still +z.
    // LwCreateQuadricAboutZ uses the plain x and y axes instead, and refuses a surface that faces
    // -z.
    ExpectVector(q->xAxis, 0, -1, 0);
    ExpectVector(q->yAxis, 1, 0, 0);
    LwReleaseQuadric(q);
    LwSurfaceGeometry* disk = LwCreateDiskSurface(kOrigin, kZ, 1);
    q = LwCreateQuadricAboutZ(disk);
    ASSERT_NE(q, nullptr);
    ExpectVector(q->xAxis, 1, 0, 0);
    ExpectVector(q->yAxis, 0, 1, 0);
    LwReleaseQuadric(q);
    const float down[3] = {0, 0, -1};
    disk = LwCreateDiskSurface(kOrigin, down, 1);
    EXPECT_EQ(LwCreateQuadricAboutZ(disk), nullptr);
    EXPECT_EQ(LwCreateQuadric(disk, -1, down), nullptr) << "a reference along the axis";
    // The refused creators took no reference, so the same disk can be used for the next one.
    EXPECT_EQ(disk->refCount, 0);
    const float x[3] = {1, 0, 0};
    q = LwCreateQuadric(disk, -0.5, x);
    ASSERT_NE(q, nullptr);
    // Only the sign of the orientation is kept, so -0.5 becomes -1.
    EXPECT_EQ(q->orientation, -1.0f);
    LwReleaseQuadric(q);
}

TEST_F(Quadrics, TransformsScaleAndMoveWithinTolerance) {
    const float centre[3] = {1, 0, 0};
    const float tilted[3] = {0, 0.6f, 0.8f};
    LwSurfaceGeometry* sphere = LwCreateSphericalSurface(centre, 2, tilted);
    LwQuadricSurface* q = LwCreateQuadricOnSurface(sphere);
    // This pointer stays good through the transforms below because the surface has a single holder
    // and is changed in place. A shared one would be replaced, as the next test shows.
    auto* p = static_cast<LwSphereParameters*>(sphere->parameters);

    LiTransform t;
    LwSetScaleTransform(&t, 3, 3, 3);
    EXPECT_EQ(LwTransformQuadric(q, &t), 1);
    EXPECT_FLOAT_EQ(p->radius, 6.0f);
    ExpectVector(p->centre, 3, 0, 0);
    // Scaling by 3 would leave the axis with length 3, so it is brought back to unit length while
    // the radius and the centre keep the factor.
    ExpectVector(p->axis, 0, 0.6f, 0.8f, 1e-6f);
    EXPECT_NEAR(Dot(q->xAxis, q->xAxis), 1, 1e-6) << "renormalised";

    // A factor within tolerance of 1 neither scales nor renormalises.
    p->axis[2] = 1.6f;
    LwSetScaleTransform(&t, 1.000001, 1.000001, 1.000001);
    EXPECT_EQ(LwTransformQuadric(q, &t), 1);
    EXPECT_FLOAT_EQ(p->radius, 6.0f);
    EXPECT_NEAR(p->axis[2], 1.6f, 1e-5);
    p->axis[2] = 0.8f;

    const float move[3] = {0, 5, 0};
    const float x_before[3] = {q->xAxis[0], q->xAxis[1], q->xAxis[2]};
    LwSetTranslationTransform(&t, move);
    EXPECT_EQ(LwTransformQuadric(q, &t), 1);
    ExpectVector(p->centre, 3, 5, 0);
    ExpectVector(p->axis, 0, 0.6f, 0.8f);
    ExpectVector(q->xAxis, x_before[0], x_before[1], x_before[2]);

    LwSetScaleTransform(&t, 1, 2, 3);
    // Unequal factors would turn the sphere into another shape, so the call returns 0 and must
    // leave the centre and the radius untouched.
    EXPECT_EQ(LwTransformQuadric(q, &t), 0);
    ExpectVector(p->centre, 3, 5, 0);
    EXPECT_FLOAT_EQ(p->radius, 6.0f);
    LwSetScaleTransform(&t, 2, 2, 2);
    t.kind = 4;  // refused before any length changes
    EXPECT_EQ(sphere->procedures->transform(sphere, &t), 0);
    EXPECT_FLOAT_EQ(p->radius, 6.0f);
    LwReleaseQuadric(q);
}

// Copies of a quadric share one surface until one of them is transformed. The moved copy then gets
// a surface of its own, and the count of 2 splits into 1 and 1.
TEST_F(Quadrics, TransformingOneCopyLeavesTheOthersInPlace) {
    LwSurfaceGeometry* sphere = LwCreateSphericalSurface(kOrigin, 1, kZ);
    LwQuadricSurface* q = LwCreateQuadricOnSurface(sphere);
    LwQuadricSurface* copy = LwCopyQuadric(q);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->surface, sphere);
    EXPECT_EQ(sphere->refCount, 2);

    LiTransform t;
    const float move[3] = {0, 0, 4};
    LwSetTranslationTransform(&t, move);
    ASSERT_EQ(LwTransformQuadric(copy, &t), 1);
    EXPECT_NE(copy->surface, sphere) << "the moved copy has its own surface";
    EXPECT_EQ(sphere->refCount, 1);
    EXPECT_EQ(copy->surface->refCount, 1);
    float point[3], axis[3];
    Frame(sphere, point, axis);
    ExpectVector(point, 0, 0, 0);
    Frame(copy->surface, point, axis);
    ExpectVector(point, 0, 0, 4);

    // Held by a quadric and its copy, a surface goes with the last release.
    LwReleaseQuadric(copy);
    LwQuadricSurface* second = LwCopyQuadric(q);
    LwReleaseQuadric(q);
    EXPECT_EQ(FreeListInUse("surfgeom"), 1);
    EXPECT_EQ(sphere->refCount, 1);
    LwReleaseQuadric(second);
    // As with transforms, -1 marks a surface that has been given back. Its parameter block must go
    // too, hence the separate check of the sphere list.
    EXPECT_EQ(sphere->refCount, -1);
    EXPECT_EQ(FreeListInUse("surfgeom"), 0);
    EXPECT_EQ(FreeListInUse("sphere"), 0);
}

// A sphere looks the same about any axis, so its pole can be turned without changing its shape.
// The cylinder's axis is part of its shape, and the call returns 0.
TEST_F(Quadrics, SpherePoleKeepsAFrame) {
    LwSurfaceGeometry* cylinder = LwCreateCylindricalSurface(kOrigin, kZ, 1);
    LwQuadricSurface* c = LwCreateQuadricOnSurface(cylinder);
    const float x[3] = {1, 0, 0};
    EXPECT_EQ(LwSetQuadricPole(c, x), 0);
    LwReleaseQuadric(c);

    LwSurfaceGeometry* sphere = LwCreateSphericalSurface(kOrigin, 1, kZ);
    LwQuadricSurface* q = LwCreateQuadricAboutZ(sphere);
    ASSERT_EQ(LwSetQuadricPole(q, x), 1);
    ExpectVector(static_cast<LwSphereParameters*>(sphere->parameters)->axis, 1, 0, 0);
    // The old y axis is already at right angles to the new pole and stays. The new x axis is y
    // cross pole: (0, 1, 0) cross (1, 0, 0) = (0, 0, -1).
    ExpectVector(q->xAxis, 0, 0, -1);
    ExpectVector(q->yAxis, 0, 1, 0);  // kept

    // The length of 3 has to be taken out: a pole is normalised when set, whereas the creators
    // store an axis as given.
    const float tilted[3] = {0, 0, 3};
    ASSERT_EQ(LwSetQuadricPole(q, tilted), 1);
    ExpectVector(static_cast<LwSphereParameters*>(sphere->parameters)->axis, 0, 0, 1);
    EXPECT_NEAR(Dot(q->xAxis, tilted), 0, 1e-6);
    LwReleaseQuadric(q);
}

}  // namespace
