// The sphere's evaluators: u around the pole axis, v from the pole
// C - r A (0) to the pole C + r A (1).
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

double Clamp(double x) {
    return x < -1 ? -1 : x > 1 ? 1 : x;
}

void ToParameters(LwQuadricSurface* q, const float p[3], float* u, float* v) {
    auto* c = Data<LwSphereParameters>(q);
    double r = c->radius != 0 ? c->radius : 1;
    double d[3] = {(double(p[0]) - c->centre[0]) / r, (double(p[1]) - c->centre[1]) / r,
                   (double(p[2]) - c->centre[2]) / r};
    double along = d[0] * c->axis[0] + d[1] * c->axis[1] + d[2] * c->axis[2];
    double vv = std::acos(Clamp(-along)) / kPi;
    double x = d[0] * q->xAxis[0] + d[1] * q->xAxis[1] + d[2] * q->xAxis[2];
    double y = d[0] * q->yAxis[0] + d[1] * q->yAxis[1] + d[2] * q->yAxis[2];
    double s = std::sin(kPi * vv);
    // At a pole every u names the point; 0 is taken.
    double w = std::fabs(s) < 1e-12 ? 0 : std::acos(Clamp(x / s)) / kTwoPi;
    *u = static_cast<float>(y > 0 || w == 0 ? w : 1 - w);
    *v = static_cast<float>(vv);
}

// The point at v on the meridian whose radial direction is d. Inlined and
// unrolled: the decomposition's chord tests evaluate many points.
[[gnu::always_inline]] inline void PointOnRadial(LwQuadricSurface* q, const double d[3], double v,
                                                 float p[3]) {
    auto* c = Data<LwSphereParameters>(q);
    double sb, cb;
    SinCos(kPi * v, &sb, &cb);
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c->centre[i] + c->radius * sb * d[i] -
                                  c->radius * cb * c->axis[i]);
}

void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    PointOnRadial(q, RadialRemembered(q, u).d, v, p);
}

// The normal at the meridian angle whose sine and cosine are sb and cb.
// Inlined so that the plain normal costs what it did.
[[gnu::always_inline]] inline void NormalOnFrame(LwQuadricSurface* q, const Frame& f, double sb,
                                                 double cb, float n[3]) {
    auto* c = Data<LwSphereParameters>(q);
    double w[3];
    for (int i = 0; i < 3; i++) w[i] = sb * f.d[i] - cb * c->axis[i];
    Normal(q, w, n);
}

void NormalAt(LwQuadricSurface* q, double u, double v, float n[3]) {
    double b = kPi * v, sb = std::sin(b), cb = std::cos(b);
    NormalOnFrame(q, At(q, u), sb, cb, n);
}

void RememberedNormalAt(LwQuadricSurface* q, double u, double v, float n[3]) {
    double sb, cb;
    SinCos(kPi * v, &sb, &cb);
    NormalOnFrame(q, AtRemembered(q, u), sb, cb, n);
}

void DerivativesAt(LwQuadricSurface* q, double u, double v, float p[3], float dPdu[3],
                   float dPdv[3]) {
    auto* c = Data<LwSphereParameters>(q);
    double r = c->radius, b = kPi * v, sb = std::sin(b), cb = std::cos(b);
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) {
        p[i] = static_cast<float>(c->centre[i] + r * sb * f.d[i] - r * cb * c->axis[i]);
        dPdu[i] = static_cast<float>(kTwoPiF * r * sb * f.t[i]);
        dPdv[i] = static_cast<float>(kPiF * (r * cb * f.d[i] + r * sb * c->axis[i]));
    }
}

void BoundKnowingCorners(LwQuadricSurface* q, const LiBound2D* r, const float (*corners)[3],
                         float box[6]) {
    auto* c = Data<LwSphereParameters>(q);
    float list[5], meridian[5];
    int n, m;
    LwCircleExtremeParameters(q->xAxis, q->yAxis, r->umin, r->umax, &n, list);
    float p[3];
    const float minus_axis[3] = {-c->axis[0], -c->axis[1], -c->axis[2]};
    for (int i = 0; i < n; i++) {
        Radial f = RadialRemembered(q, list[i]);
        if (i == 0) {
            PointOrCorner<PointOnRadial>(q, f.d, r, corners, list[i], r->vmin, p);
            StartBox(box, p);
        }
        float d[3] = {float(f.d[0]), float(f.d[1]), float(f.d[2])};
        // The meridian turns half as fast as v.
        LwCircleExtremeParameters(minus_axis, d, r->vmin / 2.0, r->vmax / 2.0, &m, meridian);
        for (int j = 0; j < m; j++) {
            PointOrCorner<PointOnRadial>(q, f.d, r, corners, list[i], 2.0 * meridian[j], p);
            Widen(box, p);
        }
    }
}

void Bound(LwQuadricSurface* q, const LiBound2D* r, float box[6]) {
    BoundKnowingCorners(q, r, nullptr, box);
}

// Linear interpolation over a side of angle h strays by at most h^2 / 8
// times the second derivative, whose size is the radius along both angles.
double BlendReach(LwQuadricSurface* q, double du, double dv) {
    auto* c = Data<LwSphereParameters>(q);
    const double a = kTwoPi * std::fabs(du), b = kPi * std::fabs(dv);
    return std::fabs(double(c->radius)) * (a * a + b * b) / 8;
}

const LwQuadricProcedures kTable = {ToParameters,  PointAt, NormalAt,
                                    DerivativesAt, Bound,   RememberedNormalAt,
                                    BoundKnowingCorners, BlendReach};

}  // namespace

const LwQuadricProcedures* LwGetSphereProcedures() {
    return &kTable;
}
