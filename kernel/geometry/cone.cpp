// The cone's evaluators: u around the axis, v the distance along it from
// the apex; the slope is the tangent of the half-angle.
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

double Slope(const LwConeParameters* c) {
    // Sine 0.6 and cosine 0.8 give 0.75. A zero cosine yields 0 rather than a division by zero.
    return c->cosine != 0 ? double(c->sine) / c->cosine : 0;
}

void ToParameters(LwQuadricSurface* q, const float p[3], float* u, float* v) {
    auto* c = Data<LwConeParameters>(q);
    AroundAxis(q, c->apex, c->axis, p, u, v);
}

// At distance v along the axis the radius is v times the slope: slope 0.75 and v = 4 give radius
// 3. At v = 0 the result is the apex for whatever u.
void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    auto* c = Data<LwConeParameters>(q);
    double m = Slope(c);
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c->apex[i] + v * (m * f.d[i] + c->axis[i]));
}

void NormalAt(LwQuadricSurface* q, double u, double, float n[3]) {
    auto* c = Data<LwConeParameters>(q);
    double m = Slope(c);
    Frame f = At(q, u);
    double v[3];
    // Perpendicular to the direction m * d + axis when d is a unit vector square to the axis. It
    // does not depend on v, so it is defined at the apex too.
    for (int i = 0; i < 3; i++) v[i] = f.d[i] - m * c->axis[i];
    Normal(q, v, n);
}

void DerivativesAt(LwQuadricSurface* q, double u, double v, float p[3], float dPdu[3],
                   float dPdv[3]) {
    auto* c = Data<LwConeParameters>(q);
    double m = Slope(c);
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) {
        double along = m * f.d[i] + c->axis[i];
        p[i] = static_cast<float>(c->apex[i] + v * along);
        dPdv[i] = static_cast<float>(along);
        // Vanishes at the apex, where v is 0; LwDerivativesAt replaces such short derivatives by
        // averages.
        dPdu[i] = static_cast<float>(kTwoPiF * v * m * f.t[i]);
    }
}

void Bound(LwQuadricSurface* q, const LiBound2D* r, float box[6]) {
    StraightInVBound(q, r, box, PointAt);
}

const LwQuadricProcedures kTable = {ToParameters,  PointAt, NormalAt,
                                    DerivativesAt, Bound,   nullptr,
                                    nullptr, nullptr};

}  // namespace

const LwQuadricProcedures* LwGetConeProcedures() {
    return &kTable;
}
