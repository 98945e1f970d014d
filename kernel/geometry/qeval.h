// Shared arithmetic of the quadric evaluators: the radial frame at u,
// normalising, and boxes widened point by point.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/geometry/geomutil.h"
#include "kernel/geometry/quadrics.h"

namespace lw_quadric {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// The factors applied to derivatives are single precision.
constexpr float kTwoPiF = 6.28318530717958647692f;
constexpr float kPiF = 3.14159265358979323846f;

// Radial direction D(u) = c X + s Y and its turn T(u) = -s X + c Y.
struct Frame {
    double d[3];
    double t[3];
};

inline Frame At(const LwQuadricSurface* q, double u) {
    double a = kTwoPi * u, c = std::cos(a), s = std::sin(a);
    Frame f;
    for (int i = 0; i < 3; i++) {
        f.d[i] = c * q->xAxis[i] + s * q->yAxis[i];
        f.t[i] = -s * q->xAxis[i] + c * q->yAxis[i];
    }
    return f;
}

// The sine and cosine of an angle, remembered per thread: a decomposition
// evaluates points along shared parameter lines (cell sides, box extremes),
// so the same angles come back again and again. The values are those of
// std::sin and std::cos, bit for bit.
inline void SinCos(double a, double* s, double* c) {
    struct Entry {
        std::uint64_t key = ~std::uint64_t{0};
        double s = 0, c = 0;
    };
    static thread_local Entry cache[512];
    std::uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    if (bits == ~std::uint64_t{0}) {  // the empty key itself
        *s = std::sin(a);
        *c = std::cos(a);
        return;
    }
    Entry& e = cache[(bits * 0x9E3779B97F4A7C15ull) >> 55];
    if (e.key != bits) e = {bits, std::sin(a), std::cos(a)};
    *s = e.s;
    *c = e.c;
}

// At with the angle's sine and cosine remembered.
inline Frame AtRemembered(const LwQuadricSurface* q, double u) {
    double s, c;
    SinCos(kTwoPi * u, &s, &c);
    Frame f;
    for (int i = 0; i < 3; i++) {
        f.d[i] = c * q->xAxis[i] + s * q->yAxis[i];
        f.t[i] = -s * q->xAxis[i] + c * q->yAxis[i];
    }
    return f;
}

// The radial direction alone, as AtRemembered gives it.
struct Radial {
    double d[3];
};

inline Radial RadialRemembered(const LwQuadricSurface* q, double u) {
    double s, c;
    SinCos(kTwoPi * u, &s, &c);
    Radial f;
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++) f.d[i] = c * q->xAxis[i] + s * q->yAxis[i];
    return f;
}

template <class T>
const T* Data(const LwQuadricSurface* q) {
    return static_cast<const T*>(q->surface->parameters);
}

// Unit vector of v (a zero vector stays zero), turned for a negative sign.
inline void Normal(const LwQuadricSurface* q, const double v[3], float out[3]) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double f = l > 0 ? 1 / l : 0;
    if (q->orientation < 0) f = -f;
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(v[i] * f);
}

inline void Store(float out[3], const double v[3]) {
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(v[i]);
}

inline void StartBox(float box[6], const float p[3]) {
    for (int i = 0; i < 3; i++) box[i] = box[i + 3] = p[i];
}

inline void Widen(float box[6], const float p[3]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++) {
        if (p[i] < box[i])
            box[i] = p[i];
        else if (p[i] > box[i + 3])
            box[i + 3] = p[i];
    }
}

// The known corner point (of four, as boundKnowingCorners takes them) at
// (u, v) of the rectangle r; null when there is none there.
inline const float* KnownCorner(const float (*corners)[3], const LiBound2D* r, float u, double v) {
    if (!corners) return nullptr;
    const int column = u == r->umin ? 0 : u == r->umax ? 1 : -1;
    const int row = v == double(r->vmin) ? 0 : v == double(r->vmax) ? 1 : -1;
    if (column < 0 || row < 0) return nullptr;
    return corners[row == 0 ? column : 3 - column];
}

// The point at (u, v) on the parameter line whose radial direction is d,
// or the known corner there.
template <void (*pointOnRadial)(LwQuadricSurface*, const double*, double, float*)>
void PointOrCorner(LwQuadricSurface* q, const double d[3], const LiBound2D* r,
                   const float (*corners)[3], float u, double v, float p[3]) {
    if (const float* known = KnownCorner(corners, r, u, v))
        std::memcpy(p, known, 3 * sizeof(float));
    else
        pointOnRadial(q, d, v, p);
}

// The box of a surface straight in v over a circle in u (cone, cylinder):
// its extremes lie at the circle's extreme parameters, at either end of v.
inline void StraightInVBound(LwQuadricSurface* q, const LiBound2D* r, float box[6],
                             void (*pointAt)(LwQuadricSurface*, double, double, float[3])) {
    float list[5];
    int n;
    LwCircleExtremeParameters(q->xAxis, q->yAxis, r->umin, r->umax, &n, list);
    float p[3];
    pointAt(q, list[0], r->vmin, p);
    StartBox(box, p);
    for (int i = 0; i < n; i++) {
        if (i >= 1) {
            pointAt(q, list[i], r->vmin, p);
            Widen(box, p);
        }
        pointAt(q, list[i], r->vmax, p);
        Widen(box, p);
    }
}

// Parameters of a point about an axis: u from atan2 in the frame, v along
// the axis.
inline void AroundAxis(const LwQuadricSurface* q, const float origin[3], const float axis[3],
                       const float p[3], float* u, float* v) {
    double d[3] = {double(p[0]) - origin[0], double(p[1]) - origin[1], double(p[2]) - origin[2]};
    double x = d[0] * q->xAxis[0] + d[1] * q->xAxis[1] + d[2] * q->xAxis[2];
    double y = d[0] * q->yAxis[0] + d[1] * q->yAxis[1] + d[2] * q->yAxis[2];
    double a = std::atan2(y, x);
    if (a < 0) a += kTwoPi;
    *u = static_cast<float>(a / kTwoPi);
    *v = static_cast<float>(d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]);
}

}  // namespace lw_quadric
