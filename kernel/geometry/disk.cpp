// The disk's evaluators: u around the centre, v from the rim (0) to the
// centre (1).
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

// Evaluates a flat disk as a quadric patch: points to parameters and back, normals, derivatives
// and bounds. Callers reach the functions through the table that LwGetDiskProcedures returns.
// ToParameters inverts PointAt, and DerivativesAt repeats its formula, so the rule that v lies at
// distance (1 - v) * radius must stay the same in all three.
void ToParameters(LwQuadricSurface* q, const float p[3], float* u, float* v) {
    auto* c = Data<LwDiskParameters>(q);
    double d[3] = {double(p[0]) - c->centre[0], double(p[1]) - c->centre[1],
                   double(p[2]) - c->centre[2]};
    double x = d[0] * q->xAxis[0] + d[1] * q->xAxis[1] + d[2] * q->xAxis[2];
    double y = d[0] * q->yAxis[0] + d[1] * q->yAxis[1] + d[2] * q->yAxis[2];
    double a = std::atan2(y, x);
    // atan2 gives negative angles for half the circle; a full turn is added so that u starts at 0.
    // An angle of -pi/2 becomes u = 0.75.
    if (a < 0) a += kTwoPi;
    *u = static_cast<float>(a / kTwoPi);
    *v = static_cast<float>(c->radius != 0 ? 1 - std::sqrt(x * x + y * y) / c->radius : 0);
}

void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    auto* c = Data<LwDiskParameters>(q);
    double rho = (1 - v) * c->radius;
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) p[i] = static_cast<float>(c->centre[i] + rho * f.d[i]);
}

void NormalAt(LwQuadricSurface* q, double, double, float n[3]) {
    auto* c = Data<LwDiskParameters>(q);
    for (int i = 0; i < 3; i++) n[i] = q->orientation < 0 ? -c->normal[i] : c->normal[i];
}

void DerivativesAt(LwQuadricSurface* q, double u, double v, float p[3], float dPdu[3],
                   float dPdv[3]) {
    auto* c = Data<LwDiskParameters>(q);
    double rho = (1 - v) * c->radius;
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) {
        p[i] = static_cast<float>(c->centre[i] + rho * f.d[i]);
        dPdu[i] = static_cast<float>(kTwoPiF * rho * f.t[i]);
        // The distance from the centre shrinks as v grows, hence the minus sign.
        dPdv[i] = static_cast<float>(-c->radius * f.d[i]);
    }
}

// Lines of constant u are straight radii, so the box round the arcs at vmin and vmax also holds
// what lies between them.
void Bound(LwQuadricSurface* q, const LiBound2D* r, float box[6]) {
    float list[5];
    int n;
    LwCircleExtremeParameters(q->xAxis, q->yAxis, r->umin, r->umax, &n, list);
    float p[3];
    PointAt(q, list[0], r->vmax, p);
    StartBox(box, p);
    for (int i = 1; i < n && std::fabs(r->vmax) >= 1e-5; i++) {
        PointAt(q, list[i], r->vmax, p);
        Widen(box, p);
    }
    for (int i = 0; i < n; i++) {
        PointAt(q, list[i], r->vmin, p);
        Widen(box, p);
    }
}

const LwQuadricProcedures kTable = {ToParameters,  PointAt, NormalAt,
                                    DerivativesAt, Bound,   nullptr,
                                    nullptr, nullptr};

}  // namespace

const LwQuadricProcedures* LwGetDiskProcedures() {
    return &kTable;
}
