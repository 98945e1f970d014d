// Fresnel and refraction helpers of the ray-traced reflectance shaders and
// the kernel's conductor highlights.
#include "kernel/shaders/fresnel.h"

#include <cmath>

#include "kernel/shading.h"

namespace {

// Conductor reflectances at or above 1 have no finite index.
constexpr double kMaxReflectance = 0.9999;

// The upper bound keeps 1 - r at 0.0001 or more, which both inversions below divide by.
double ClampReflectance(double R) {
    return R < 0.0 ? 0.0 : (R > kMaxReflectance ? kMaxReflectance : R);
}

// Multiplies and adds in double, so that differences such as 1 - c * c lose less when the vectors
// are nearly parallel.
double Dot(const float a[3], const float b[3]) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

// Bends the angle scale while holding both ends: 0 stays 0 and a right angle stays a right angle,
// but 45 degrees becomes about 30. Angles outside that range are clamped first.
double Warp(double angle) {
    constexpr double kHalfPi = 1.5707963267948966;
    const double a = angle < 0.0 ? 0.0 : (angle >= kHalfPi ? kHalfPi : angle);
    return std::pow(a, 1.58496250072) * 0.76785147443;
}

}  // namespace

// Solves the normal-incidence formula of LwReflectanceFromIndex for n with k given, taking the
// larger root of the quadratic. For R = 0.04 and k = 0 it gives (1.04 + 0.4) / 0.96 = 1.5.
void LrUzeriFromReflectance(float n[3], const float R[3], const float k[3]) {
    for (int j = 0; j < 3; ++j) {
        const double r = ClampReflectance(R[j]), kk = k[j];
        double radicand = (1.0 + r) * (1.0 + r) - (1.0 - r) * (1.0 - r) * (1.0 + kk * kk);
        // Negative when k is too large for any real n to give this reflectance; the root is then
        // dropped, leaving (1 + r) / (1 - r).
        if (radicand < 0.0) radicand = 0.0;
        n[j] = static_cast<float>((1.0 + r + std::sqrt(radicand)) / (1.0 - r));
    }
}

// The same formula solved for k with n given: R = 0.5 and n = 1 give k = 2.
void LwAbsorptionFromReflectance(float k[3], const float R[3], const float n[3]) {
    for (int j = 0; j < 3; ++j) {
        const double r = ClampReflectance(R[j]), nn = n[j];
        double radicand = ((nn + 1.0) * (nn + 1.0) * r - (nn - 1.0) * (nn - 1.0)) / (1.0 - r);
        // Negative when n alone already reflects more than R; k becomes 0.
        if (radicand < 0.0) radicand = 0.0;
        k[j] = static_cast<float>(std::sqrt(radicand));
    }
}

// Reflectance at normal incidence, the forward direction of the two inversions above: n = 1.5 with
// k = 0 gives 0.25 / 6.25 = 0.04.
void LwReflectanceFromIndex(float R[3], const float n[3], const float k[3]) {
    for (int j = 0; j < 3; ++j) {
        const double nn = n[j], k2 = double(k[j]) * k[j];
        R[j] = static_cast<float>((k2 + (nn - 1.0) * (nn - 1.0)) / (k2 + (nn + 1.0) * (nn + 1.0)));
    }
}

// An angle of 45 degrees warps to about 30, so the result is about 0.25 and its cosine partner
// gives about 0.75. One factor is rounded to float before the product.
float LwWarpedSineSquared(double angle) {
    const double w = Warp(angle);
    return static_cast<float>(std::sin(w) * static_cast<float>(std::sin(w)));
}

float LwWarpedCosineSquared(double angle) {
    const double w = Warp(angle);
    return static_cast<float>(std::cos(w) * static_cast<float>(std::cos(w)));
}

int LwDielectricFresnel(float* F, float reflected[3], float refracted[3], double index,
                        const float I[3], const float N[3]) {
    const float d = static_cast<float>(Dot(N, I));
    if (reflected)
        for (int j = 0; j < 3; ++j) reflected[j] = static_cast<float>(I[j] - 2.0 * d * N[j]);
    const bool leaving = d > 0.0f;
    const double c = leaving ? d : -d;
    // An index of 0 or below (or not a number) has no refracted ray: it is the limit of
    // a vanishing index, which reflects everything either way, not a division by zero.
    if (!(index > 0.0) || !std::isfinite(index)) {
        *F = 1.0f;
        return 0;
    }
    // The index of the far side over that of the near side, hence inverted when leaving.
    const double m = leaving ? 1.0 / index : index;
    const double g2 = c * c + m * m - 1.0;
    // Total reflection, possible only when m is below 1: leaving index 1.5, it starts beyond about
    // 42 degrees from the normal.
    if (g2 < 0.0) {
        *F = 1.0f;
        return 0;
    }
    const double g = std::sqrt(g2);
    if (refracted) {
        // Snell's law in vector form: s scales the sideways part of I, and e corrects the part
        // along N so that the result has unit length.
        const double s = leaving ? index : 1.0 / index;
        const double e = leaving ? g - c : c - g;
        for (int j = 0; j < 3; ++j) refracted[j] = static_cast<float>(s * (I[j] + e * N[j]));
    }
    // Fresnel's formula for unpolarised light. Head on with index 1.5, g = 1.5 and c = 1 give a =
    // 0.2 and b = 1, so F = 0.04.
    const double a = (g - c) / (g + c);
    const double b = (c * (g + c) - 1.0) / (c * (g - c) + 1.0);
    *F = static_cast<float>(0.5 * a * a * (1.0 + b * b));
    return 1;
}

int LwSampleDielectricFresnel(float* F, float reflected[3], float refracted[3], double index) {
    return LwDielectricFresnel(F, reflected, refracted, index, gShadingSample.unitI,
                               gShadingSample.N);
}

void LwConductorFresnel(float F[3], float reflected[3], const float n[3], const float k[3],
                        const float I[3], const float N[3]) {
    const double d = Dot(I, N);
    if (reflected)
        for (int j = 0; j < 3; ++j) reflected[j] = static_cast<float>(I[j] - 2.0 * d * N[j]);
    const double c = std::fabs(d);
    const double s2 = 1.0 - c * c;
    for (int j = 0; j < 3; ++j) {
        const double nn = n[j], kk = k[j];
        // A and B are the real and imaginary parts of (n - ik) squared less the squared sine; a
        // and b below are those of its square root.
        const double A = nn * nn - kk * kk - s2;
        const double B = -2.0 * nn * kk;
        const double a2 = (std::sqrt(A * A + B * B) + A) * 0.5;
        double a, b;
        if (a2 > 0.0) {
            a = std::sqrt(a2);
            b = B / (2.0 * a);
        } else {
            // Reached when A is not positive and B vanishes, so the root is purely imaginary and
            // dividing by a is impossible. With n = 0 and k = 2 head on, b = 2 and F comes out as
            // 1.
            a = 0.0;
            b = std::sqrt(-A);
        }
        // Half the reflectance for one polarisation; the ratio formed from p and q turns it into
        // the other half.
        const double Fs = 0.5 * ((a - c) * (a - c) + b * b) / ((a + c) * (a + c) + b * b);
        const double p = c * (a + c) - 1.0, q = c * (a - c) + 1.0, bc = b * c;
        // Head on with a vanishing index both terms vanish: the ratio's limit, like the
        // ratio at normal incidence for any index, is 1.
        const double below = q * q + bc * bc;
        F[j] = static_cast<float>(Fs + Fs * (below > 0.0 ? (p * p + bc * bc) / below : 1.0));
    }
}

void LwSampleConductorFresnel(float F[3], float reflected[3], const float n[3], const float k[3]) {
    LwConductorFresnel(F, reflected, n, k, gShadingSample.unitI, gShadingSample.N);
}

// Keeps D if it already lies within the cone around N whose half-angle has the given cosine,
// returning 1; otherwise returns 0. D and N must be unit vectors, and sine and cosine must belong
// to the same angle for a bent result to have unit length.
int LwBendTowardNormal(float out[3], const float D[3], const float N[3], double sine,
                       double cosine) {
    const double c = Dot(D, N);
    if (c >= cosine) {
        for (int j = 0; j < 3; ++j) out[j] = D[j];
        return 1;
    }
    const double q = 1.0 - c * c;
    if (q > 0.0) {
        // Scales the sideways part of D to length sine, while the N term brings the normal part to
        // cosine. For c = 0 with sine 0.8 and cosine 0.6, the result is 0.8 D + 0.6 N.
        const double f = sine / std::sqrt(q);
        for (int j = 0; j < 3; ++j) out[j] = static_cast<float>(f * D[j] + (cosine - c * f) * N[j]);
        return 0;
    }
    for (int j = 0; j < 3; ++j) out[j] = -N[j];
    return 0;
}

void LwLimitShadingNormal(float N[3], const float Ng[3], const float I[3]) {
    const double f = Dot(N, Ng);
    // Tilts below about 2.6 degrees are kept whatever the view.
    if (f >= 0.999) return;
    const double ig = Dot(I, Ng);
    const double m2 = 1.0 - ig * ig;
    const double m = m2 > 0.0 ? std::sqrt(m2) : 0.0;
    // v is the squared cosine of the largest tilt allowed, half the view's elevation above the
    // surface, because a mirror ray turns by twice the tilt. Looking straight down gives v = 0.5,
    // or 45 degrees; an elevation of 30 degrees allows 15.
    const double v = (1.0 + m) * 0.5;
    const double t = f * f;
    // Squaring loses the sign of f, so a normal facing away from Ng must be ruled out separately.
    if (f > 0.0 && t >= v) return;
    // N points straight away from Ng here, which leaves no sideways direction to turn through.
    if (1.0 - t <= 0.0) {
        for (int j = 0; j < 3; ++j) N[j] = Ng[j];
        return;
    }
    // u shrinks the part of N across Ng to the sine of the limit and w tops up the part along Ng,
    // so the new N makes exactly the limiting angle, with unit length kept.
    const double u = std::sqrt((1.0 - v) / (1.0 - t));
    const double w = std::sqrt(v) - u * f;
    for (int j = 0; j < 3; ++j) N[j] = static_cast<float>(u * N[j] + w * Ng[j]);
}
