// Matrices and reference-counted transforms.
#include <cmath>

#include "geometry_fixture.h"
#include "kernel/geometry/xforms.h"

namespace {

// Checks the transform builders, concatenation, inversion, classification and reference counting
// against a matrix product written here. Points are row vectors, so a translation sits in the last
// row and a matrix further to the right applies later. The kinds run from 0 to 5: identity,
// translation, similarity, other affine maps including mirrors, projective, singular. Most checks
// multiply forward by inverse, which must give the identity unless the kind is 5. The shared
// identity and the concatenation order are global, so the tests that touch them check or restore
// them.
constexpr double kPi = 3.14159265358979323846;

// Plain row-major 4x4 product, written out independently of the kernel.
void Mul(const double a[16], const double b[16], double out[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            out[4 * i + j] = s;
        }
}

void ExpectMatrixNear(const double a[16], const double b[16], double tolerance = 1e-9) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// Only for transforms with a true inverse: a singular one keeps the identity as its inverse and
// would fail here.
void ExpectIdentityProduct(const LiTransform* t, double tolerance = 1e-9) {
    double product[16], identity[16];
    Mul(t->forward, t->inverse, product);
    LwIdentityMatrix(identity);
    ExpectMatrixNear(product, identity, tolerance);
}

void ExpectPoint(const float p[3], float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(p[0], x, tolerance);
    EXPECT_NEAR(p[1], y, tolerance);
    EXPECT_NEAR(p[2], z, tolerance);
}

class Transforms : public GeometryTest {};

TEST_F(Transforms, ScaleBuildersClassifyByKind) {
    struct Case {
        double sx, sy, sz;
        int result, kind, mirror;
        float scale;
    } cases[] = {
        {2, 2, 2, 1, 2, 0, 2.0f},    // uniform: similarity
        {-1, -1, -1, 1, 3, 1, 1.0f},  // uniform negative: a mirror
        {1, 2, 0, 1, 5, 0, 1.0f},    // a zero factor: singular
        {0, 0, 0, 0, 0, 0, 1.0f},    // refused, reset to identity
        {1, 2, -3, 1, 3, 1, 1.0f},   // general, orientation reversed
        {1, 1.000001, 1, 1, 2, 0, 1.0f},  // equal within tolerance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << "," << c.sz);
        LiTransform t;
        LwResetTransformRecord(&t);
        EXPECT_EQ(LwSetScaleTransform(&t, c.sx, c.sy, c.sz), c.result);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.mirror, c.mirror);
        EXPECT_FLOAT_EQ(t.scale, c.scale);
        // The only singular case is (1, 2, 0). The builder accepts it and leaves the inverse as
        // the identity; element 10 is the z factor on the diagonal, which must stay 0.
        if (t.kind == 5) {
            double identity[16];
            LwIdentityMatrix(identity);
            ExpectMatrixNear(t.inverse, identity);
            EXPECT_EQ(t.forward[10], 0.0);
        } else {
            ExpectIdentityProduct(&t);
        }
    }
}

TEST_F(Transforms, TranslationByZeroIsStillATranslation) {
    LiTransform t;
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(LwSetTranslationTransform(&t, zero), 1);
    // This builder sets the kind without looking at the values, so a zero move is not turned into
    // kind 0.
    EXPECT_EQ(t.kind, 1);
}

TEST_F(Transforms, ConcatenationMatchesPlainMatrixProducts) {
    // Translation, rotation, non-uniform scale and skew, each built alone,
    // then concatenated onto one holder.
    LiTransform steps[4];
    const float move[3] = {1, -2, 3};
    const float axis[3] = {1, 1, 0};
    const float from[3] = {1, 0, 0}, toward[3] = {0, 1, 0};
    LwSetTranslationTransform(&steps[0], move);
    LwSetRotationTransform(&steps[1], 0.7, axis);
    LwSetScaleTransform(&steps[2], 2, 3, -0.5);
    LwSetSkewTransform(&steps[3], 0.3, from, toward);

    // The holder starts out on the shared identity. The first concatenation must move it to a
    // transform of its own, because writing into the shared one would change it for all its users.
    LiTransform* holder = LwSharedIdentityTransform();
    const int identity_count = holder->refCount;
    double expected[16], work[16];
    LwIdentityMatrix(expected);
    for (const LiTransform& step : steps) {
        // The call takes a pointer that is not const, hence the cast.
        LwConcatenateTransform(&holder, const_cast<LiTransform*>(&step));
        // In the default order a new step multiplies from the right, so it applies after the
        // earlier ones.
        Mul(expected, step.forward, work);
        LwCopyMatrix(expected, work);
    }
    ASSERT_FALSE(LwIsSharedIdentity(holder)) << "the holder got its own transform";
    EXPECT_EQ(LwSharedIdentityTransform()->refCount, identity_count);
    double identity[16];
    LwIdentityMatrix(identity);
    // Tolerance 0: the shared matrix must be untouched, not merely close.
    ExpectMatrixNear(LwSharedIdentityTransform()->forward, identity, 0.0);

    ExpectMatrixNear(holder->forward, expected, 1e-9);
    ExpectIdentityProduct(holder);
    // The steps have kinds 1, 2, 3 and 3. The mirror comes from the factor -0.5 in the scale.
    EXPECT_EQ(holder->kind, 3) << "the largest kind";
    EXPECT_EQ(holder->mirror, 1) << "one mirror among the steps";

    // The inverse maps transformed points back.
    LiTransform* inverse = LwInvertTransform(holder);
    ASSERT_NE(inverse, nullptr);
    // Equal to the last bit, so inverting takes over the stored inverse and does not compute it
    // again.
    ExpectMatrixNear(inverse->forward, holder->inverse, 0.0);
    const float p[3] = {0.25f, -1.5f, 4.0f};
    float q[3], back[3];
    LwTransformPoint(q, p, holder);
    LwTransformPoint(back, q, inverse);
    ExpectPoint(back, p[0], p[1], p[2], 1e-4f);
    LwInverseTransformPoint(back, q, holder);
    ExpectPoint(back, p[0], p[1], p[2], 1e-4f);

    LwReleaseTransform(inverse);
    LwReleaseTransform(holder);
}

TEST_F(Transforms, ConcatenationOrderAndKindRules) {
    LiTransform scale, move, turn, mirror1, mirror2;
    const float along_x[3] = {1, 0, 0};
    const float z[3] = {0, 0, 1};
    LwSetScaleTransform(&scale, 2, 2, 2);
    LwSetTranslationTransform(&move, along_x);
    LwSetRotationTransform(&turn, kPi / 2, z);
    LwSetScaleTransform(&mirror1, -1, 1, 1);
    LwSetScaleTransform(&mirror2, 1, -1, 1);

    // Default order: the scale applies first, the translation after it.
    LiTransform* t = LwSharedIdentityTransform();
    LwConcatenateTransform(&t, &scale);
    LwConcatenateTransform(&t, &move);
    const float p[3] = {1, 0, 0};
    float q[3];
    LwTransformPoint(q, p, t);
    // The point at x = 1 is doubled to 2, then moved to 3.
    ExpectPoint(q, 3, 0, 0);
    EXPECT_EQ(t->kind, 2);
    EXPECT_FLOAT_EQ(t->scale, 2.0f);
    LwReleaseTransform(t);

    // Order 0 turns it round.
    LwSetConcatenationOrder(0);
    t = LwSharedIdentityTransform();
    LwConcatenateTransform(&t, &scale);
    LwConcatenateTransform(&t, &move);
    LwTransformPoint(q, p, t);
    // Now the move comes first: 1 + 1 = 2, doubled to 4.
    ExpectPoint(q, 4, 0, 0);
    LwReleaseTransform(t);
    // The order is a global setting, so the default is put back for what follows.
    LwSetConcatenationOrder(1);

    // Translation then rotation gives a similarity; two mirrors cancel.
    t = LwDuplicateTransform(&move);
    LwComposeTransform(t, &turn);
    EXPECT_EQ(t->kind, 2);
    LwReleaseTransform(t);
    t = LwDuplicateTransform(&mirror1);
    LwComposeTransform(t, &mirror2);
    EXPECT_EQ(t->mirror, 0);
    // The product is really a half turn about z, but composing keeps the larger kind and does not
    // classify the result afresh, so it stays 3.
    EXPECT_EQ(t->kind, 3);
    LwReleaseTransform(t);

    // A null holder becomes a duplicate; identity steps change nothing.
    LiTransform* empty = nullptr;
    LwConcatenateTransform(&empty, LwSharedIdentityTransform());
    EXPECT_EQ(empty, nullptr);
    LwConcatenateTransform(&empty, &move);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(LwTransformsEqual(empty, &move, 1e-9));
    LwReleaseTransform(empty);
}

TEST_F(Transforms, SkewMovesAlongTowardAndRefusesItsLimits) {
    const float from[3] = {1, 0, 0}, toward[3] = {0, 1, 0};
    LiTransform t;
    ASSERT_EQ(LwSetSkewTransform(&t, kPi / 4, from, toward), 1);
    EXPECT_EQ(t.kind, 3);
    float q[3];
    LwTransformPoint(q, from, &t);
    // Skewing by 45 degrees adds tan 45 = 1 times the second direction to the first, so (1, 0, 0)
    // goes to (1, 1, 0).
    ExpectPoint(q, 1, 1, 0);
    ExpectIdentityProduct(&t);

    struct Refused {
        double angle;
        float toward[3];
    } refused[] = {
        {100 * kPi / 180, {0, 1, 0}},  // beyond the angle between the directions
        {kPi / 2, {0, 1, 0}},          // exactly at it: `from` would go to infinity
        {-kPi / 2, {0, 1, 0}},         // at the negative limit, e - pi
        {0.1, {2, 0, 0}},              // parallel directions
        {0.1, {0, 0, 0}},              // no direction
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.angle);
        LiTransform s;
        // Starts as a translation, kind 1, so that kind 0 afterwards proves the refused call reset
        // it.
        LwSetTranslationTransform(&s, from);
        EXPECT_EQ(LwSetSkewTransform(&s, r.angle, from, r.toward), 0);
        EXPECT_EQ(s.kind, 0) << "reset to the identity";
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(s.forward[i]));
    }
}

TEST_F(Transforms, RotationMatrixBuilderAcceptsOnlyRotationsAndMirrors) {
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, minus_z[3] = {0, 0, -1}, z[3] = {0, 0, 1};
    LiTransform t;
    EXPECT_EQ(LwSetRotationMatrixTransform(&t, x, y, minus_z), 1);
    EXPECT_EQ(t.kind, 3);
    EXPECT_EQ(t.mirror, 1);
    ExpectIdentityProduct(&t);

    const float x2[3] = {2, 0, 0}, y2[3] = {0, 2, 0}, z2[3] = {0, 0, 2};
    // These axes are perpendicular but have length 2. A uniform scale is not a rotation, so they
    // are refused, and the mirror left in the record by the call before is reset.
    EXPECT_EQ(LwSetRotationMatrixTransform(&t, x2, y2, z2), 0);
    EXPECT_EQ(t.kind, 0);

    // The rows of a quarter turn about z, which keeps orientation.
    const float ry[3] = {0, 1, 0}, rx[3] = {-1, 0, 0};
    EXPECT_EQ(LwSetRotationMatrixTransform(&t, ry, rx, z), 1);
    EXPECT_EQ(t.kind, 2);
    ExpectIdentityProduct(&t);
    EXPECT_EQ(LwSetRotationMatrixTransform(&t, x, y, z), 1);
    // Unit axes in their own order are recognised as the identity, although a rotation builder was
    // asked.
    EXPECT_EQ(t.kind, 0);
}

TEST_F(Transforms, ClassifyLinearInvertsOrthogonalRowsOfUnequalLength) {
    double m[16];
    LwIdentityMatrix(m);
    // The rows are perpendicular with lengths 2, 3 and 1, so the plain transpose is not the
    // inverse: each row must also be divided by its squared length. The first column of the
    // inverse is then (0, 1/2, 0) and the second (-1/3, 0, 0).
    const double rows[9] = {0, 2, 0, -3, 0, 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[4 * i + j] = rows[3 * i + j];
    double inverse3[9], d, s;
    EXPECT_EQ(LwClassifyLinear(m, inverse3, &d, &s), 3);
    EXPECT_DOUBLE_EQ(d, 6.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += inverse3[3 * i + k] * rows[3 * k + j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST_F(Transforms, MatricesAreClassifiedWithTrueInverses) {
    // The matrices hold one row per four numbers. A last column other than (0, 0, 0, 1) makes the
    // kind 4, even when it is only a constant weight: weight 2 divides the coordinates by 2, hence
    // the scale 0.5.
    struct Case {
        const char* what;
        double m[16];
        int kind, mirror;
        double scale;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, 0, 1},
        {"translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, 1, 0, 1},
        {"rotation", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 2, 0, 1},
        // The factor survives a translation: quadrics scale their radii by it.
        {"scaled rotation moved", {0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1}, 2, 0, 3},
        {"mirror moved", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, 3, 1, 1},
        {"shear", {1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 3, 0, 1},
        {"projective", {1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 4, 0, 1},
        {"weight 2", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, 4, 0, 0.5},
        {"singular", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiTransform t;
        // A singular matrix is accepted too; only its kind tells it apart.
        EXPECT_EQ(LwSetTransformMatrix(c.m, &t), 1);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.mirror, c.mirror);
        EXPECT_NEAR(t.scale, c.scale, 1e-6);
        if (t.kind != 5) ExpectIdentityProduct(&t, 1e-9);
    }
}

TEST_F(Transforms, ProjectiveWeightZeroGoesFar) {
    // w = x and x moved by 1: the point (0, 1, -2) has weight 0.
    const double m[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    LiTransform t;
    LwSetTransformMatrix(m, &t);
    ASSERT_EQ(t.kind, 4);
    const float p[3] = {0, 1, -2};
    float q[3];
    // The product is (1, 1, -2) with weight 0. Dividing is not possible, so each coordinate
    // becomes 1e20 with its own sign, and the result 0 reports it.
    EXPECT_EQ(LwTransformPoint(q, p, &t), 0);
    EXPECT_EQ(q[0], 1e20f);
    EXPECT_EQ(q[1], 1e20f);
    EXPECT_EQ(q[2], -1e20f);
    const float r[3] = {2, 4, 6};
    EXPECT_EQ(LwTransformPoint(q, r, &t), 1);
    // The product is (3, 4, 6) with weight 2.
    ExpectPoint(q, 1.5f, 2, 3);

    LiTransform singular;
    LwSetScaleTransform(&singular, 1, 2, 0);
    EXPECT_EQ(LwInvertTransform(&singular), nullptr);
    EXPECT_EQ(LwInverseTransformPoint(q, p, &singular), 0);
}

TEST_F(Transforms, ReleaseGivesBackOnceAndSparesTheSharedIdentity) {
    LiTransform* t = LwNewTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FreeListInUse("transform"), 1);
    // Two holders: the first release only counts down, the second gives the record back.
    t->refCount = 2;
    LwReleaseTransform(t);
    EXPECT_EQ(t->refCount, 1);
    LwReleaseTransform(t);
    // -1 marks a record that is already back on the free list, which lets a further release do
    // nothing.
    EXPECT_EQ(t->refCount, -1);
    EXPECT_EQ(FreeListInUse("transform"), 0);
    LwReleaseTransform(t);  // already given back: nothing
    EXPECT_EQ(FreeListInUse("transform"), 0);

    LiTransform* identity = LwSharedIdentityTransform();
    identity->refCount = 2;
    LwReleaseTransform(identity);
    LwReleaseTransform(identity);
    LwReleaseTransform(identity);
    // The count goes from 2 to 1 and stays there, however often the shared identity is released.
    EXPECT_EQ(identity->refCount, 1);
}

TEST_F(Transforms, BoxesAndPlanesFollowTheTransform) {
    const float z[3] = {0, 0, 1};
    LiTransform turn;
    LwSetRotationTransform(&turn, kPi / 2, z);
    float box[6] = {0, 0, 0, 1, 1, 1};
    LwTransformBox(box, &turn);
    // A box is its lowest corner followed by its highest. The turn takes (x, y) to (-y, x), so x
    // now runs from -1 to 0 and the corners must be sorted again.
    const float expected[6] = {-1, 0, 0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-6) << i;

    // A plane through (1, 1, 0) with normal (1, 1, 0), squeezed in x by 2:
    // the carried normal stays perpendicular to the squeezed plane.
    LiTransform squeeze;
    LwSetScaleTransform(&squeeze, 2, 1, 1);
    const float point[3] = {1, 1, 0}, normal[3] = {1, 1, 0};
    float plane[4];
    // The normal has to go through the inverse scale, which gives the direction (1/2, 1, 0). The
    // carried points are (2, 1, 0) and (4, 0, 5), and both give 2 against it. Scaled like a point,
    // the normal would be (2, 1, 0) and give 5 and 8.
    ASSERT_EQ(LwTransformPlane(plane, point, normal, &squeeze), 1);
    // Two points of the original plane, carried: both satisfy the new plane.
    const float a[3] = {1, 1, 0}, b[3] = {2, 0, 5};
    for (const float* p : {a, b}) {
        float q[3];
        LwTransformPoint(q, p, &squeeze);
        EXPECT_NEAR(plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3], 0.0f, 1e-5f);
    }
    LiTransform singular;
    LwSetScaleTransform(&singular, 1, 0, 2);
    // Without an inverse the normal cannot be carried, so the call reports failure.
    EXPECT_EQ(LwTransformPlane(plane, point, normal, &singular), 0);
}

TEST_F(Transforms, ViewingMatricesMapTheViewVolume) {
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    double world_to_eye[16], eye_to_world[16], to_screen[16], from_screen[16];
    LwSetViewingMatrices(world_to_eye, eye_to_world, to_screen, from_screen, 0, eye, target, up,
                         kPi / 2, 1.0, 1.0, 100.0);
    // Takes a world point to screen space and divides by its weight. The points used must lie in
    // front of the eye, where the weight is not 0.
    auto project = [&](float x, float y, float zz, float out[3]) {
        const float p[3] = {x, y, zz};
        float h[4];
        LwTransformPointHomogeneous(h, p, to_screen);
        for (int i = 0; i < 3; ++i) out[i] = h[i] / h[3];
    };
    float s[3];
    // The eye is at z = 10 and looks towards the origin, so z = 9 is at the near distance 1, and z
    // = -90 is at the far distance 100. Depth runs from 0 to 1 between them.
    project(0, 0, 9, s);  // on the near plane
    ExpectPoint(s, 0, 0, 0);
    project(0, 0, -90, s);  // on the far plane
    EXPECT_NEAR(s[2], 1.0f, 1e-5f);
    project(1, 2, 0, s);  // right and up stay right and up
    // At distance 10 with a view angle of 90 degrees the half-width is 10, so 1 and 2 become 0.1
    // and 0.2.
    EXPECT_NEAR(s[0], 0.1f, 1e-6f);
    EXPECT_NEAR(s[1], 0.2f, 1e-6f);

    double product[16], identity[16];
    Mul(to_screen, from_screen, product);
    LwIdentityMatrix(identity);
    ExpectMatrixNear(product, identity, 1e-9);
    Mul(world_to_eye, eye_to_world, product);
    ExpectMatrixNear(product, identity, 1e-9);
}

}  // namespace
