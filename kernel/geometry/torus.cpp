// The torus's evaluators: u around the axis, v around the tube. The torus
// has no inverse mapping: its first routine leaves its outputs as they are.
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

void ToParameters(LwQuadricSurface*, const float[3], float*, float*) {}

// The point at v on the tube whose radial direction is d. Inlined and
// unrolled: the decomposition's chord tests evaluate many points.
[[gnu::always_inline]] inline void PointOnRadial(LwQuadricSurface* q, const double d[3], double v,
                                                 float p[3]) {
    auto* c = Data<LwTorusParameters>(q);
    double R = c->majorRadius, r = c->minorRadius, sb, cb;
    SinCos(kTwoPi * v, &sb, &cb);
    double ring = R + r * cb, up = r * sb;
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c->centre[i] + ring * d[i] + up * c->axis[i]);
}

void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    PointOnRadial(q, RadialRemembered(q, u).d, v, p);
}

// The normal at the tube angle whose sine and cosine are sb and cb.
// Inlined so that the plain normal costs what it did.
[[gnu::always_inline]] inline void NormalOnFrame(LwQuadricSurface* q, const Frame& f, double sb,
                                                 double cb, float n[3]) {
    auto* c = Data<LwTorusParameters>(q);
    double R = c->majorRadius, r = c->minorRadius;
    double scale = r * (R + r * cb);
    double w[3];
    for (int i = 0; i < 3; i++) w[i] = scale * (cb * f.d[i] + sb * c->axis[i]);
    Normal(q, w, n);
}

void NormalAt(LwQuadricSurface* q, double u, double v, float n[3]) {
    double b = kTwoPi * v;
    NormalOnFrame(q, At(q, u), std::sin(b), std::cos(b), n);
}

void RememberedNormalAt(LwQuadricSurface* q, double u, double v, float n[3]) {
    double sb, cb;
    SinCos(kTwoPi * v, &sb, &cb);
    NormalOnFrame(q, AtRemembered(q, u), sb, cb, n);
}

void DerivativesAt(LwQuadricSurface* q, double u, double v, float p[3], float dPdu[3],
                   float dPdv[3]) {
    auto* c = Data<LwTorusParameters>(q);
    double R = c->majorRadius, r = c->minorRadius, b = kTwoPi * v;
    double cb = std::cos(b), sb = std::sin(b), ring = R + r * cb;
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) {
        p[i] = static_cast<float>(c->centre[i] + ring * f.d[i] + r * sb * c->axis[i]);
        dPdu[i] = static_cast<float>(kTwoPiF * ring * f.t[i]);
        dPdv[i] = static_cast<float>(kTwoPiF * (-r * sb * f.d[i] + r * cb * c->axis[i]));
    }
}

void BoundKnowingCorners(LwQuadricSurface* q, const LiBound2D* r, const float (*corners)[3],
                         float box[6]) {
    auto* c = Data<LwTorusParameters>(q);
    float list[5], tube[5];
    int n, m;
    LwCircleExtremeParameters(q->xAxis, q->yAxis, r->umin, r->umax, &n, list);
    float p[3];
    for (int i = 0; i < n; i++) {
        Radial f = RadialRemembered(q, list[i]);
        if (i == 0) {
            PointOrCorner<PointOnRadial>(q, f.d, r, corners, list[i], r->vmin, p);
            StartBox(box, p);
        }
        float d[3] = {float(f.d[0]), float(f.d[1]), float(f.d[2])};
        LwCircleExtremeParameters(d, c->axis, r->vmin, r->vmax, &m, tube);
        for (int j = 0; j < m; j++) {
            PointOrCorner<PointOnRadial>(q, f.d, r, corners, list[i], tube[j], p);
            Widen(box, p);
        }
    }
}

void Bound(LwQuadricSurface* q, const LiBound2D* r, float box[6]) {
    BoundKnowingCorners(q, r, nullptr, box);
}

// Linear interpolation over a side of angle h strays by at most h^2 / 8
// times the second derivative: at most R + r around the axis, r around
// the tube.
double BlendReach(LwQuadricSurface* q, double du, double dv) {
    auto* c = Data<LwTorusParameters>(q);
    const double a = kTwoPi * std::fabs(du), b = kTwoPi * std::fabs(dv);
    const double R = std::fabs(double(c->majorRadius)), r = std::fabs(double(c->minorRadius));
    return ((R + r) * a * a + r * b * b) / 8;
}

const LwQuadricProcedures kTable = {ToParameters,  PointAt, NormalAt,
                                    DerivativesAt, Bound,   RememberedNormalAt,
                                    BoundKnowingCorners, BlendReach};

}  // namespace

const LwQuadricProcedures* LwGetTorusProcedures() {
    return &kTable;
}
