// Circle extremes for the bounds of quadric patches, and a small
// trigonometric equation solver.
#include "kernel/geometry/geomutil.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
}

namespace {

float ExtremeTurn(const float x[3], const float y[3]) {
    double t;
    if (std::fabs(x[2]) < 1e-5 && std::fabs(y[2]) < 1e-5)
        t = std::atan2(y[0], x[0]) / kTwoPi;
    else
        t = std::atan2(y[2], x[2]) / kTwoPi;
    // Into one quarter turn: the other extremes lie a quarter turn apart.
    while (t > 0.25 || std::fabs(t - 0.25) < (std::fabs(t) + 1.25) * 1e-5) t -= 0.25;
    while (t < 0 && std::fabs(t) >= 1e-5) t += 0.25;
    return static_cast<float>(t);
}

}  // namespace

// Remembered per thread by the four components it reads: the cells of one
// quadric ask again and again for the circles of the same parameter lines.
float LwCircleExtremeTurn(const float x[3], const float y[3]) {
    struct Entry {
        std::uint32_t key[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        float turn = 0;
    };
    static thread_local Entry cache[64];
    const float parts[4] = {x[0], x[2], y[0], y[2]};
    std::uint32_t key[4];
    std::memcpy(key, parts, sizeof key);
    const std::uint32_t hash =
        (key[0] * 0x9E3779B1u) ^ (key[1] * 0x85EBCA77u) ^ (key[2] * 0xC2B2AE3Du) ^ (key[3] * 0x27D4EB2Fu);
    Entry& e = cache[hash >> 26];
    // A first component of the empty key's pattern (a NaN) is never taken from the cache.
    if (key[0] != 0xFFFFFFFFu && std::memcmp(e.key, key, sizeof key) == 0) return e.turn;
    e.turn = ExtremeTurn(x, y);
    std::memcpy(e.key, key, sizeof key);
    return e.turn;
}

int LwCircleExtremeParameters(const float x[3], const float y[3], double t0, double t1, int* count,
                              float list[5]) {
    double e = LwCircleExtremeTurn(x, y);
    int n = 0;
    bool failed = false;
    for (int k = 0; k < 4; k++) {
        double c = e + k * 0.25;
        bool inside = c > t0 && c < t1 &&
                      !(std::fabs(c - t0) < (std::fabs(t0) + std::fabs(c) + 1) * 1e-5) &&
                      !(std::fabs(c - t1) < (std::fabs(t1) + std::fabs(c) + 1) * 1e-5);
        if (inside) {
            list[n++] = static_cast<float>(c);
        } else if (!failed) {
            list[n++] = static_cast<float>(t0);
            failed = true;
        }
    }
    if (failed) list[n++] = static_cast<float>(t1);
    *count = n;
    return failed ? 1 : 0;
}

int LwSolveTrigEquation(const double coefficients[3], int kind, double angles[2]) {
    if (kind != 1) return -1;
    const double a = coefficients[0], b = coefficients[1], c = coefficients[2];
    // With t = tan(x / 2): (c - a) t^2 + 2 b t + (a + c) = 0.
    double roots[2];
    int n = 0;
    if (std::fabs(c - a) < 1e-5) {
        if (b == 0) return 0;
        roots[n++] = -(a + c) / (2 * b);
    } else {
        double q = b * b - (c - a) * (c + a);
        if (std::fabs(q) < 1e-5) {
            roots[n++] = -b / (c - a);
        } else if (q > 0) {
            double r = std::sqrt(q);
            roots[n++] = (-b - r) / (c - a);
            roots[n++] = (r - b) / (c - a);
        }
    }
    for (int i = 0; i < n; i++) angles[i] = std::atan2(2 * roots[i], 1 - roots[i] * roots[i]);
    return n;
}
