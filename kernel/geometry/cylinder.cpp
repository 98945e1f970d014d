// The cylinder's evaluators: u around the axis, v the height along it.
#include "kernel/geometry/qeval.h"

using namespace lw_quadric;

namespace {

// Evaluates a cylinder from its axis point, axis and radius, taking the direction around the axis
// from the shared frame at u. The functions are reached through one constant procedure table, and
// the bound is built by calling PointAt.
void ToParameters(LwQuadricSurface* q, const float p[3], float* u, float* v) {
    auto* c = Data<LwCylinderParameters>(q);
    AroundAxis(q, c->point, c->axis, p, u, v);
}

void PointAt(LwQuadricSurface* q, double u, double v, float p[3]) {
    auto* c = Data<LwCylinderParameters>(q);
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c->point[i] + c->radius * f.d[i] + v * c->axis[i]);
}

// The height is ignored, since the normal is the same along a straight line parallel to the axis.
void NormalAt(LwQuadricSurface* q, double u, double, float n[3]) {
    Frame f = At(q, u);
    Normal(q, f.d, n);
}

void DerivativesAt(LwQuadricSurface* q, double u, double v, float p[3], float dPdu[3],
                   float dPdv[3]) {
    auto* c = Data<LwCylinderParameters>(q);
    Frame f = At(q, u);
    for (int i = 0; i < 3; i++) {
        p[i] = static_cast<float>(c->point[i] + c->radius * f.d[i] + v * c->axis[i]);
        // Chain rule for an angle of 2 pi times u: with radius 2 and a unit tangent the length is
        // about 12.57.
        dPdu[i] = static_cast<float>(kTwoPiF * c->radius * f.t[i]);
        dPdv[i] = c->axis[i];
    }
}

void Bound(LwQuadricSurface* q, const LiBound2D* r, float box[6]) {
    StraightInVBound(q, r, box, PointAt);
}

const LwQuadricProcedures kTable = {ToParameters,  PointAt, NormalAt,
                                    DerivativesAt, Bound,   nullptr,
                                    nullptr, nullptr};

}  // namespace

const LwQuadricProcedures* LwGetCylinderProcedures() {
    return &kTable;
}
