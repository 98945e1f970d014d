// Reference-counted transform objects: a forward matrix with its inverse,
// the kind of mapping (0 identity, 1 translation, 2 similarity, 3 linear,
// 4 projective, 5 singular), a uniform scale and a mirror flag.
#include <cmath>
#include <cstring>

#include "kernel/geometry/xforms.h"

namespace {

// Two kinds of test share this tolerance. Determinants, weights and off-diagonal terms are
// compared with it directly, while comparisons of two values mostly multiply it by their size.
// Changing it therefore moves the borders between the kinds as well as the equality tests.
constexpr double kTol = kLwTransformTolerance;
// Stands in for infinity in projected points and starts off the box search. It is finite in a
// float, but its square (1e40) is not, so squared lengths of such points need double.
constexpr float kFar = 1e20f;

bool gInitialised = false;
// Null before LwInitTransforms and after LwTermTransforms. LwNewTransform and LwDuplicateTransform
// then return null.
LwFreeList* gTransformList = nullptr;
// Module-wide state read by LwComposeTransform: 1 puts the first transform's forward matrix on the
// left, any other value puts it on the right.
int gConcatenationOrder = 1;

// Never freed, never changed: operations that would change it work on a
// duplicate.
LiTransform gIdentity = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    1.0f, 0, 0, 0};

double Determinant3(const double a[9]) {
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

// Transposed cofactors of a 4x4 matrix, each divided by `divisor`; the
// determinant is returned.
double Adjugate4(const double m[16], double out[16], double divisor) {
    // The cofactors are gathered in a local array and `out` is written last. Passing a determinant
    // as `divisor` gives the inverse, and passing 1 gives the plain adjugate, which exists even
    // for a singular matrix.
    double minor[9];
    double cofactor[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            int k = 0;
            for (int i = 0; i < 4; ++i) {
                if (i == r) continue;
                for (int j = 0; j < 4; ++j) {
                    if (j == c) continue;
                    minor[k++] = m[4 * i + j];
                }
            }
            // Cofactor signs alternate like a chessboard: row 0, column 1 gives 1, which is odd,
            // hence minus.
            const double sign = ((r + c) & 1) ? -1.0 : 1.0;
            cofactor[4 * r + c] = sign * Determinant3(minor);
        }
    }
    // Expansion along the first row. It reads `m`, so it has to come before `out` is filled in
    // case both are the same array.
    double determinant = 0.0;
    for (int c = 0; c < 4; ++c) determinant += m[c] * cofactor[c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = cofactor[4 * c + r] / divisor;
    return determinant;
}

// Runs the whole adjugate and keeps only the determinant, so a caller that also needs the inverse
// computes the cofactors twice.
double Determinant4(const double m[16]) {
    double scratch[16];
    return Adjugate4(m, scratch, 1.0);
}

void Upper3(const double m[16], double a[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[3 * i + j] = m[4 * i + j];
}

// Identity whose upper 3x3 is `a`.
void FromUpper3(double m[16], const double a[9]) {
    LwIdentityMatrix(m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[4 * i + j] = a[3 * i + j];
}

// Relative comparison. The slack keeps the bound above zero when both values are 0, where a strict
// "less than" would otherwise fail. For a = b = 4 and slack 1 the bound is 9 * kTol.
bool Near(double a, double b, double slack) {
    return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + slack) * kTol;
}

double Length3(const float v[3]) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// (x, y, z, 1) x m divided by w; far coordinates when w vanishes.
int ProjectPoint(float out[3], const float p[3], const double m[16]) {
    // All four sums are finished before `out` is written, so `out` may be the same array as `p`.
    double h[4];
    for (int j = 0; j < 4; ++j) h[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    // Without a usable weight only the sign of each coordinate is kept, and zero counts as
    // negative: h = (5, 0, -2, 0) gives (1e20, -1e20, -1e20). The 0 returned tells the caller that
    // the point is not a real image.
    if (std::fabs(h[3]) < kTol) {
        for (int j = 0; j < 3; ++j) out[j] = h[j] > 0.0 ? kFar : -kFar;
        return 0;
    }
    for (int j = 0; j < 3; ++j) out[j] = static_cast<float>(h[j] / h[3]);
    return 1;
}

}  // namespace

// ---- Classification ----

int LwClassifyLinear(const double m[16], double inverse3[9], double* determinant, double* scale) {
    // Only the upper 3x3 is read. The returned kind is 0, 2, 3 or 5, since translation and
    // projection are left to LwClassifyMatrix. For kind 5 `inverse3` is not written.
    double a[9];
    Upper3(m, a);
    const double d = Determinant3(a);
    *determinant = d;
    // The test is absolute, so size counts as well as shape: a uniform scale of 0.01 has
    // determinant 1e-6 and is singular if the tolerance lies above that.
    if (std::fabs(d) < kTol) {
        *scale = 1.0;
        return 5;
    }
    // Products of the rows with each other. The diagonal holds squared row lengths and the rest is
    // zero when the rows are perpendicular. The table is symmetric, so entries 1, 2 and 5 cover
    // all three pairs.
    double g[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g[3 * i + j] = a[3 * i] * a[3 * j] + a[3 * i + 1] * a[3 * j + 1] + a[3 * i + 2] * a[3 * j + 2];
    if (std::fabs(g[1]) >= kTol || std::fabs(g[2]) >= kTol || std::fabs(g[5]) >= kTol) {
        // General linear part: adjugate over the determinant.
        inverse3[0] = (a[4] * a[8] - a[5] * a[7]) / d;
        inverse3[1] = (a[2] * a[7] - a[1] * a[8]) / d;
        inverse3[2] = (a[1] * a[5] - a[2] * a[4]) / d;
        inverse3[3] = (a[5] * a[6] - a[3] * a[8]) / d;
        inverse3[4] = (a[0] * a[8] - a[2] * a[6]) / d;
        inverse3[5] = (a[2] * a[3] - a[0] * a[5]) / d;
        inverse3[6] = (a[3] * a[7] - a[4] * a[6]) / d;
        inverse3[7] = (a[1] * a[6] - a[0] * a[7]) / d;
        inverse3[8] = (a[0] * a[4] - a[1] * a[3]) / d;
        *scale = 1.0;
        return 3;
    }
    // With perpendicular rows the inverse is the transpose with each column divided by that row's
    // squared length. For diag(2, 3, 4) the squares are 4, 9 and 16, so the first entry becomes 2
    // / 4 = 0.5.
    if (!Near(g[0], g[4], 1.0) || !Near(g[0], g[8], 1.0)) {
        // Orthogonal rows of different lengths.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inverse3[3 * i + j] = a[3 * j + i] / g[4 * j];
        *scale = 1.0;
        return 3;
    }
    // The common row length, negative when the matrix mirrors. diag(-2, -2, -2) has determinant -8
    // and gives s = -2, so it fails the positive test below and ends as kind 3 with scale 1.
    const double s = (d > 0.0 ? 1.0 : -1.0) * std::sqrt(g[0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inverse3[3 * i + j] = a[3 * j + i] / g[0];
    *scale = s;
    if (std::fabs(s - 1.0) < (std::fabs(s) + 2.0) * kTol) {
        const bool diagonal = std::fabs(a[1]) < kTol && std::fabs(a[2]) < kTol &&
                              std::fabs(a[3]) < kTol && std::fabs(a[5]) < kTol &&
                              std::fabs(a[6]) < kTol && std::fabs(a[7]) < kTol;
        // a[8] needs no test: the rows are perpendicular and of equal length and the determinant
        // is positive, so once the other entries match the identity it must be near 1 too.
        const bool unit = std::fabs(a[0] - 1.0) < (std::fabs(a[0]) + 2.0) * kTol &&
                          std::fabs(a[4] - 1.0) < (std::fabs(a[4]) + 2.0) * kTol;
        return diagonal && unit ? 0 : 2;
    }
    if (s > 0.0) return 2;
    *scale = 1.0;
    return 3;
}

// The first matching case decides: a projective last column, a singular 3x3, a weight other than
// 1, then identity or translation, and last the other linear maps. Each path fills `inverse`, but
// for kind 5 it holds the undivided adjugate, so test the kind before using it as an inverse.
void LwClassifyMatrix(const double m[16], double inverse[16], int* kind, double* scale,
                      int* mirror) {
    // Points are row vectors, so these three entries make the weight depend on the point. With all
    // of them near zero the weight is m[15] for every point.
    if (std::fabs(m[3]) >= kTol || std::fabs(m[7]) >= kTol || std::fabs(m[11]) >= kTol) {
        const double determinant = Determinant4(m);
        *scale = 1.0;
        if (std::fabs(determinant) < kTol) {
            *kind = 5;
            *mirror = 0;
            Adjugate4(m, inverse, 1.0);
        } else {
            *kind = 4;
            *mirror = determinant < 0.0;
            Adjugate4(m, inverse, determinant);
        }
        return;
    }
    const bool translation =
        std::fabs(m[12]) >= kTol || std::fabs(m[13]) >= kTol || std::fabs(m[14]) >= kTol;
    double inverse3[9], d, s;
    const int k = LwClassifyLinear(m, inverse3, &d, &s);
    *kind = k;
    *scale = s;
    if (k == 5) {
        *mirror = 0;
        Adjugate4(m, inverse, 1.0);
        return;
    }
    // A constant weight other than 1 still needs the divide, so the result is kind 4 even when the
    // 3x3 part is the identity.
    const double w = m[15];
    if (std::fabs(w - 1.0) >= (std::fabs(w) + 2.0) * kTol) {
        if (std::fabs(w) < kTol) {
            *kind = 5;
            *mirror = 0;
            *scale = 1.0;
            Adjugate4(m, inverse, 1.0);
            return;
        }
        // Dividing by w scales the 3x3 determinant by 1 / w cubed, so the sign of w * d tells
        // whether the map mirrors. An identity 3x3 with w = 2 halves the points and gets scale
        // 0.5.
        if (w * d >= 0.0) {
            *mirror = 0;
            *scale = k == 0 ? 1.0 / w : 1.0;
        } else {
            *scale = 1.0;
            *mirror = 1;
        }
        *kind = 4;
        if (translation) {
            // With the last column zero above w, the 4x4 determinant is just w * d.
            Adjugate4(m, inverse, w * d);
        } else {
            FromUpper3(inverse, inverse3);
            inverse[15] = 1.0 / w;
        }
        return;
    }
    // Only an identity 3x3 with a translation becomes kind 1. A rotation or scale with a
    // translation keeps kind 2 or 3.
    if (k == 0) {
        *mirror = 0;
        if (translation) {
            *kind = 1;
            LwTranslationMatrix(inverse, -m[12], -m[13], -m[14]);
        } else {
            LwIdentityMatrix(inverse);
        }
        return;
    }
    *mirror = d < 0.0;
    if (translation) {
        // A similarity keeps its factor with a translation too: the quadric
        // transform scales radii by it.
        if (k != 2) *scale = 1.0;
        // The weight is within tolerance of 1 here, so the 3x3 determinant serves as the 4x4 one.
        Adjugate4(m, inverse, d);
    } else {
        FromUpper3(inverse, inverse3);
    }
}

// ---- Module ----

void LwInitTransforms() {
    // Repeated calls change nothing, so a concatenation order set in the meantime survives them.
    // After LwTermTransforms the next call makes a new list and puts the order back to 1.
    if (gInitialised) return;
    gTransformList = LwNewFreeList("transform", sizeof(LiTransform));
    LwResetTransformRecord(&gIdentity);
    gIdentity.refCount = 0;
    gConcatenationOrder = 1;
    gInitialised = true;
}

void LwTermTransforms() {
    gTransformList = nullptr;
    gInitialised = false;
}

LiTransform* LwSharedIdentityTransform() {
    return &gIdentity;
}

int LwIsSharedIdentity(const LiTransform* transform) {
    return transform == &gIdentity;
}

// The new record is an identity with a count of 0. Counts 0 and 1 both end at the next
// LwReleaseTransform, so a holder that shares the record must raise the count itself.
LiTransform* LwNewTransform() {
    if (!gTransformList) return nullptr;
    auto* t = static_cast<LiTransform*>(LwFreeListGet(gTransformList));
    if (!t) return nullptr;
    std::memcpy(t, &gIdentity, sizeof(LiTransform));
    t->refCount = 0;
    return t;
}

// Copies the matrices and classification but starts its own count at 0, so the copy's lifetime is
// separate from the source's.
LiTransform* LwDuplicateTransform(const LiTransform* transform) {
    if (!transform || !gTransformList) return nullptr;
    auto* t = static_cast<LiTransform*>(LwFreeListGet(gTransformList));
    if (!t) return nullptr;
    std::memcpy(t, transform, sizeof(LiTransform));
    t->refCount = 0;
    return t;
}

void LwReleaseTransform(LiTransform* transform) {
    if (!transform) return;
    if (transform == &gIdentity) {
        // The shared record is static storage and must not reach the free list. Its count stops
        // falling at 1.
        if (gIdentity.refCount > 1) gIdentity.refCount--;
        return;
    }
    if (transform->refCount < 0) return;  // already given back
    if (transform->refCount >= 2) {
        transform->refCount--;
        return;
    }
    transform->refCount = -1;
    LwFreeListPut(gTransformList, transform);
}

// Swaps the two matrices instead of computing anything, so the result is as exact as the stored
// inverse. The scale is inverted too: 2 becomes 0.5. Null comes back for a null or singular
// source, or when no record is available.
LiTransform* LwInvertTransform(const LiTransform* transform) {
    if (!transform || transform->kind == 5) return nullptr;
    LiTransform* t = LwNewTransform();
    if (!t) return nullptr;
    LwCopyMatrix(t->forward, transform->inverse);
    LwCopyMatrix(t->inverse, transform->forward);
    t->kind = transform->kind;
    t->mirror = transform->mirror;
    t->scale = 1.0f / transform->scale;
    return t;
}

void LwConcatenateTransform(LiTransform** holder, LiTransform* transform) {
    // An identity adds nothing, so an empty holder stays empty.
    if (!holder || !transform || transform->kind == 0) return;
    if (!*holder) {
        *holder = LwDuplicateTransform(transform);
        return;
    }
    // LwComposeTransform leaves the shared identity untouched, so the holder needs a record of its
    // own first. If none can be had, the holder keeps the identity and the transform is not
    // applied.
    if (*holder == &gIdentity) {
        LiTransform* fresh = LwDuplicateTransform(&gIdentity);
        if (!fresh) return;
        *holder = fresh;
    }
    // Changes the held record in place, so others that point to the same record see the new
    // mapping.
    LwComposeTransform(*holder, transform);
}

void LwComposeTransform(LiTransform* a, const LiTransform* b) {
    if (!a || !b || a == &gIdentity) return;
    // The higher kind wins and the product is not classified again. Scales of 2 and 0.5 cancel out
    // but stay kind 2, and a singular factor keeps the result at kind 5.
    if (b->kind > a->kind) a->kind = b->kind;
    a->scale *= b->scale;
    // Two mirrorings cancel, so the flags combine by exclusive or.
    a->mirror ^= b->mirror;
    // Both products are finished before `a` is overwritten, because each needs the old matrices.
    // This also lets `a` and `b` be the same record.
    double forward[16], inverse[16];
    if (gConcatenationOrder == 1) {
        LwMultiplyMatrices(forward, a->forward, b->forward);
        // The inverse of a product takes its factors in the opposite order. The two calls in each
        // branch must stay reversed against each other, or `inverse` no longer undoes `forward`.
        LwMultiplyMatrices(inverse, b->inverse, a->inverse);
    } else {
        LwMultiplyMatrices(forward, b->forward, a->forward);
        LwMultiplyMatrices(inverse, a->inverse, b->inverse);
    }
    LwCopyMatrix(a->forward, forward);
    LwCopyMatrix(a->inverse, inverse);
}

void LwSetConcatenationOrder(int order) {
    gConcatenationOrder = order;
}

int LwGetConcatenationOrder() {
    return gConcatenationOrder;
}

// Compares kind, mirror, scale and forward matrix, but neither the inverse nor the count. The
// tolerance must be positive: at 0 the test below counts even equal numbers as different. With
// 0.001, the values 100 and 100.1 match, as 0.1 is below 0.2011.
int LwTransformsEqual(const LiTransform* a, const LiTransform* b, double tolerance) {
    if (a == b) return 1;
    if (!a || !b || a->kind != b->kind || a->mirror != b->mirror) return 0;
    auto differ = [tolerance](double x, double y) {
        return std::fabs(x - y) >= tolerance * (std::fabs(x) + std::fabs(y) + 1.0);
    };
    if (differ(a->scale, b->scale)) return 0;
    for (int i = 0; i < 16; ++i)
        if (differ(a->forward[i], b->forward[i])) return 0;
    return 1;
}

// ---- Applying transforms ----

int LwTransformPoint(float out[3], const float p[3], const LiTransform* transform) {
    if (!transform) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        return 1;
    }
    if (transform->kind <= 3) {
        LwTransformPointAffine(out, p, transform->forward);
        return 1;
    }
    // Kinds 4 and 5 both come here, since a singular transform still has a valid forward matrix.
    return ProjectPoint(out, p, transform->forward);
}

int LwInverseTransformPoint(float out[3], const float p[3], const LiTransform* transform) {
    if (!transform) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        return 1;
    }
    // A result of 0 has two meanings: for a singular transform `out` is left as it was, while a
    // vanishing weight further down stores far coordinates in it.
    if (transform->kind == 5) return 0;
    if (transform->kind <= 3) {
        LwTransformPointAffine(out, p, transform->inverse);
        return 1;
    }
    return ProjectPoint(out, p, transform->inverse);
}

int LwInverseTransformPoint4(float out[4], const float v[4], const LiTransform* transform) {
    if (transform->kind == 5) return 0;
    if (transform->kind == 4)
        LwTransformPoint4(out, v, transform->inverse);
    else
        LwTransformPointAffine4(out, v, transform->inverse);
    return 1;
}

int LwTransformPlane(float out[4], const float point[3], const float normal[3],
                     const LiTransform* transform) {
    if (transform->kind == 5) return 0;
    // The plane's last number makes the point satisfy the equation: normal (0, 0, 1) at z = 5
    // gives (0, 0, 1, -5).
    const float plane[4] = {normal[0], normal[1], normal[2],
                            -(normal[0] * point[0] + normal[1] * point[1] + normal[2] * point[2])};
    // Planes are columns while points are rows, so moving points by the forward matrix moves
    // planes by the inverse. A shift of 2 in z turns (0, 0, 1, -5) into (0, 0, 1, -7). The normal
    // is not brought back to unit length here.
    if (transform->kind == 4)
        LwTransformColumn4(out, plane, transform->inverse);
    else
        LwTransformColumnAffine(out, plane, transform->inverse);
    return 1;
}

int LwInverseTransformPlane(float out[4], const float point[3], const float normal[3],
                            const LiTransform* transform) {
    if (transform->kind == 5) return 0;
    const float plane[4] = {normal[0], normal[1], normal[2],
                            -(normal[0] * point[0] + normal[1] * point[1] + normal[2] * point[2])};
    // Going back, the inverse of the inverse is the forward matrix, so that is the one applied to
    // the plane column.
    LwTransformColumn4(out, plane, transform->forward);
    return 1;
}

void LwTransformBox(float box[6], const LiTransform* transform) {
    if (!transform || transform->kind == 0) return;
    // Starts inside out, so the first ordinary corner sets both ends of every axis.
    float result[6] = {kFar, kFar, kFar, -kFar, -kFar, -kFar};
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose the low or high end per axis; k = 5 takes high x, low y and
        // high z. All eight are needed because a rotation or mirroring can make any corner the
        // extreme one.
        const float corner[3] = {box[(k & 4) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 1) ? 5 : 2]};
        float p[3];
        // A corner whose weight vanishes goes far out rather than to infinity.
        ProjectPoint(p, corner, transform->forward);
        for (int j = 0; j < 3; ++j) {
            if (p[j] < result[j]) result[j] = p[j];
            if (p[j] > result[3 + j]) result[3 + j] = p[j];
        }
    }
    LwCopyBox(box, result);
}

// ---- Builders ----

void LwResetTransformRecord(LiTransform* transform) {
    transform->kind = 0;
    transform->scale = 1.0f;
    transform->mirror = 0;
    LwIdentityMatrix(transform->forward);
    LwIdentityMatrix(transform->inverse);
}

int LwSetTranslationTransform(LiTransform* transform, const float v[3]) {
    transform->kind = 1;
    transform->scale = 1.0f;
    transform->mirror = 0;
    LwTranslationMatrix(transform->forward, v[0], v[1], v[2]);
    LwTranslationMatrix(transform->inverse, -double(v[0]), -double(v[1]), -double(v[2]));
    return 1;
}

int LwSetScaleTransform(LiTransform* transform, double sx, double sy, double sz) {
    auto equal = [](double a, double b) {
        return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * kTol;
    };
    if (equal(sx, sy) && equal(sx, sz)) {
        // Three equal factors near zero are refused with an identity, whereas unequal factors with
        // one near zero are accepted as kind 5 further down.
        if (std::fabs(sx) < kTol) {
            LwResetTransformRecord(transform);
            return 0;
        }
        if (sx < 0.0) {
            transform->kind = 3;
            transform->scale = 1.0f;
            transform->mirror = 1;
        } else {
            transform->kind = 2;
            transform->scale = static_cast<float>(sx);
            transform->mirror = 0;
        }
    } else {
        if (std::fabs(sx) < kTol || std::fabs(sy) < kTol || std::fabs(sz) < kTol) {
            transform->kind = 5;
            transform->scale = 1.0f;
            transform->mirror = 0;
            LwScaleMatrix(transform->forward, sx, sy, sz);
            // The reciprocals do not exist, so a placeholder is stored. Kind 5 marks it as
            // unusable.
            LwIdentityMatrix(transform->inverse);
            return 1;
        }
        transform->kind = 3;
        transform->scale = 1.0f;
        // An even number of negative factors is a rotation, not a mirroring: (-1, -1, 1) gives 0.
        transform->mirror = sx * sy * sz < 0.0;
    }
    LwScaleMatrix(transform->forward, sx, sy, sz);
    LwScaleMatrix(transform->inverse, 1.0 / sx, 1.0 / sy, 1.0 / sz);
    return 1;
}

int LwSetRotationTransform(LiTransform* transform, double angle, const float axis[3]) {
    if (Length3(axis) < kTol) {
        LwResetTransformRecord(transform);
        return 0;
    }
    transform->kind = 2;
    transform->scale = 1.0f;
    transform->mirror = 0;
    LwRotationMatrix(transform->forward, axis, angle);
    LwRotationMatrix(transform->inverse, axis, -angle);
    return 1;
}

int LwSetSkewTransform(LiTransform* transform, double angle, const float from[3],
                       const float toward[3]) {
    const double from_length = Length3(from), toward_length = Length3(toward);
    if (from_length < kTol || toward_length < kTol) {
        LwResetTransformRecord(transform);
        return 0;
    }
    const double u[3] = {from[0] / from_length, from[1] / from_length, from[2] / from_length};
    const double w[3] = {toward[0] / toward_length, toward[1] / toward_length,
                         toward[2] / toward_length};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    double cosine = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    // Rounding can push the product of two unit vectors just past 1, and acos would then return
    // NaN.
    cosine = cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine);
    const double e = std::acos(cosine);
    // `from` can turn toward `toward` by less than the angle e between them, or away by less than
    // pi - e. For perpendicular directions that is a quarter turn either way.
    if ((angle > 0.0 && angle > e) || (angle < 0.0 && angle < e - M_PI)) {
        LwResetTransformRecord(transform);
        return 0;
    }
    // The part of `from` perpendicular to `toward`, scaled to unit length below. A point moves
    // along `toward` in proportion to its height along this direction.
    double m[3] = {w[1] * n[2] - w[2] * n[1], w[2] * n[0] - w[0] * n[2],
                   w[0] * n[1] - w[1] * n[0]};
    const double m_length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // Parallel directions define no skew, and an angle at either limit
    // would send `from` to infinity.
    if (m_length < kTol) {
        LwResetTransformRecord(transform);
        return 0;
    }
    for (double& x : m) x /= m_length;
    const double denominator = std::sin(e - angle) * (u[0] * m[0] + u[1] * m[1] + u[2] * m[2]);
    if (std::fabs(denominator) < kTol) {
        LwResetTransformRecord(transform);
        return 0;
    }
    // For perpendicular directions and a 45 degree angle this gives 1, so (1, 0, 0) skewed toward
    // y lands on (1, 1, 0), which is 45 degrees away.
    const double f = std::sin(angle) / denominator;
    transform->kind = 3;
    transform->scale = 1.0f;
    transform->mirror = 0;
    LwIdentityMatrix(transform->forward);
    LwIdentityMatrix(transform->inverse);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            transform->forward[4 * i + j] += f * m[i] * w[j];
            // Because m and w are perpendicular, the added term vanishes when multiplied by
            // itself. Flipping its sign is therefore the exact inverse, and the determinant stays
            // 1, which is why the mirror flag is 0.
            transform->inverse[4 * i + j] -= f * m[i] * w[j];
        }
    return 1;
}

int LwSetRotationMatrixTransform(LiTransform* transform, const float row0[3], const float row1[3],
                                 const float row2[3]) {
    LwIdentityMatrix(transform->forward);
    const float* rows[3] = {row0, row1, row2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform->forward[4 * i + j] = rows[i][j];
    double inverse3[9], d, s;
    const int k = LwClassifyLinear(transform->forward, inverse3, &d, &s);
    transform->scale = static_cast<float>(s);
    if (k == 0) {
        transform->kind = 0;
        transform->mirror = 0;
        LwIdentityMatrix(transform->inverse);
        return 1;
    }
    if (k == 2) {
        // Equal perpendicular rows are not enough, as they must also have unit length: rows of
        // length 2 give s = 2 and are refused.
        if (std::fabs(s - 1.0) >= (std::fabs(s) + 2.0) * kTol) {
            LwResetTransformRecord(transform);
            return 0;
        }
        transform->mirror = 0;
    } else if (k == 3) {
        if (std::fabs(d + 1.0) >= (std::fabs(d) + 2.0) * kTol) {
            LwResetTransformRecord(transform);
            return 0;
        }
        transform->mirror = 1;
    } else {
        LwResetTransformRecord(transform);
        return 0;
    }
    transform->kind = static_cast<uint8_t>(k);
    FromUpper3(transform->inverse, inverse3);
    return 1;
}

// Accepts any matrix and returns 1 even for a singular one, so callers must look at the kind
// before relying on the inverse. The count is not touched.
int LwSetTransformMatrix(const double m[16], LiTransform* transform) {
    LwCopyMatrix(transform->forward, m);
    int kind, mirror;
    double scale;
    LwClassifyMatrix(transform->forward, transform->inverse, &kind, &scale, &mirror);
    transform->kind = static_cast<uint8_t>(kind);
    transform->scale = static_cast<float>(scale);
    transform->mirror = static_cast<uint8_t>(mirror);
    return 1;
}
