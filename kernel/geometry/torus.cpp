// The torus's evaluators: u around the axis, v around the tube. The torus
// has no inverse mapping: its first routine leaves its outputs as they are.
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

void ToParameters(LwQuadricSurface*, const float[3], float*, float*) {}

// The point at v on the tube whose radial frame is f.
void PointOnFrame(LwQuadricSurface* q, const Frame& f, double v, float p[3]) {
    auto* c = Data<LwTorusParameters>(q);
    double R = c->majorRadius, r = c->minorRadius, sb, cb;
    SinCos(kTwoPi * v, &sb, &cb);
    double ring = R + r * cb, up = r * sb;
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c->centre[i] + ring * f.d[i] + up * c->axis[i]);
}

void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    PointOnFrame(q, AtRemembered(q, u), v, p);
}

void NormalAt(LwQuadricSurface* q, double u, double v, float n[3]) {
    auto* c = Data<LwTorusParameters>(q);
    double R = c->majorRadius, r = c->minorRadius, b = kTwoPi * v;
    double scale = r * (R + r * std::cos(b));
    Frame f = At(q, u);
    double w[3];
    for (int i = 0; i < 3; i++) w[i] = scale * (std::cos(b) * f.d[i] + std::sin(b) * c->axis[i]);
    Normal(q, w, n);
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

void Bound(LwQuadricSurface* q, const LiBound2D* r, float box[6]) {
    auto* c = Data<LwTorusParameters>(q);
    float list[5], tube[5];
    int n, m;
    LwCircleExtremeParameters(q->xAxis, q->yAxis, r->umin, r->umax, &n, list);
    float p[3];
    for (int i = 0; i < n; i++) {
        Frame f = AtRemembered(q, list[i]);
        if (i == 0) {
            PointOnFrame(q, f, r->vmin, p);
            StartBox(box, p);
        }
        float d[3] = {float(f.d[0]), float(f.d[1]), float(f.d[2])};
        LwCircleExtremeParameters(d, c->axis, r->vmin, r->vmax, &m, tube);
        for (int j = 0; j < m; j++) {
            PointOnFrame(q, f, tube[j], p);
            Widen(box, p);
        }
    }
}

const LwQuadricProcedures kTable = {ToParameters, PointAt, NormalAt, DerivativesAt, Bound};

}  // namespace

const LwQuadricProcedures* LwGetTorusProcedures() {
    return &kTable;
}
