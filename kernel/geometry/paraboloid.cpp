// The paraboloid's evaluators: u around the axis, v the height along it;
// the section at height v has radius sqrt(k v). It has no inverse mapping
// and no bound: those routines leave their outputs as they are.
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

double Root(double x) {
    return x > 0 ? std::sqrt(x) : 0;
}

void ToParameters(LwQuadricSurface*, const float[3], float*, float*) {}

void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    auto* c = Data<LwParaboloidParameters>(q);
    double rho = Root(c->p * v);
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c->vertex[i] + rho * f.d[i] + v * c->axis[i]);
}

void NormalAt(LwQuadricSurface* q, double u, double v, float n[3]) {
    auto* c = Data<LwParaboloidParameters>(q);
    double g = c->p != 0 ? 2 * Root(v / c->p) : 0;
    Frame f = At(q, u);
    double w[3];
    for (int i = 0; i < 3; i++) w[i] = g * f.d[i] - c->axis[i];
    Normal(q, w, n);
}

void DerivativesAt(LwQuadricSurface* q, double u, double v, float p[3], float dPdu[3],
                   float dPdv[3]) {
    auto* c = Data<LwParaboloidParameters>(q);
    double rho = Root(c->p * v);
    // (0.5 / v) rho grows without bound at the vertex.
    double g = v != 0 ? 0.5 / v * rho : HUGE_VAL;
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) {
        p[i] = static_cast<float>(c->vertex[i] + rho * f.d[i] + v * c->axis[i]);
        dPdu[i] = static_cast<float>(kTwoPiF * rho * f.t[i]);
        dPdv[i] = static_cast<float>((f.d[i] != 0 ? g * f.d[i] : 0) + c->axis[i]);
    }
}

void Bound(LwQuadricSurface*, const LiBound2D*, float[6]) {}

const LwQuadricProcedures kTable = {ToParameters,  PointAt, NormalAt,
                                    DerivativesAt, Bound,   nullptr,
                                    nullptr, nullptr};

}  // namespace

const LwQuadricProcedures* LwGetParaboloidProcedures() {
    return &kTable;
}
