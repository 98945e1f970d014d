// Bump normals: the shading normal bent by the differences of a height
// function over two small steps across the surface.
#include "kernel/shaders/calcnorm.h"

#include <cmath>

#include "kernel/shaders/unit.h"

namespace {

// Writes the unit vector of v to out; false (out untouched) when v has no
// direction or is not finite, so that a degenerate bump never leaves NaN.
bool StoreUnit(float out[3], const float v[3]) {
    float length = LwLength3(v);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    for (int i = 0; i < 3; i++) out[i] = v[i] / length;
    return true;
}

}  // namespace

int LwBumpNormalST(float out[3], double u, double v, LwWrappedHeight height, const void* derived) {
    const LiShadingSample& s = gShadingSample;
    float h0 = height(u, v, derived);
    float hu = height(u + 0.01, v, derived) - h0;
    float hv = height(u, v + 0.01, derived) - h0;
    float a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = hu * s.N[i] + 0.01f * s.dPds[i];
        b[i] = hv * s.N[i] + 0.01f * s.dPdt[i];
    }
    float n[3];
    LwCross3(n, b, a);
    return StoreUnit(out, n);
}

int LwBumpNormalSolid(float out[3], const float q[3], LwSolidHeight height, const void* derived) {
    float n[3];
    LwCopy3(n, gShadingSample.N);
    float t1[3], t2[3];
    if (std::fabs(n[0]) >= 0.001f || std::fabs(n[1]) >= 0.001f)
        LwSet3(t1, -n[1], n[0], 0.0f);
    else
        LwSet3(t1, -n[2], 0.0f, n[0]);
    LwCross3(t2, n, t1);
    float l1 = LwLength3(t1), l2 = LwLength3(t2);
    if (!(l1 > 0.0f) || !(l2 > 0.0f)) return 0;
    for (int i = 0; i < 3; i++) {
        t1[i] *= 0.01f / l1;
        t2[i] *= 0.01f / l2;
    }
    const float q1[3] = {q[0] + t1[0], q[1] + t1[1], q[2] + t1[2]};
    const float q2[3] = {q[0] + t2[0], q[1] + t2[1], q[2] + t2[2]};
    float h0 = height(q, derived);
    float h1 = height(q1, derived);
    float h2 = height(q2, derived);
    float a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = 100.0f * ((h1 - h0) * n[i] + t1[i]);
        b[i] = 100.0f * ((h2 - h0) * n[i] + t2[i]);
    }
    float m[3];
    LwCross3(m, a, b);
    return StoreUnit(out, m);
}
