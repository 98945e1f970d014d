// Whether a ray meets a primitive: a slab test against bounds with the
// ray's per-axis classes, the plane and point-in-polygon test of polygons,
// and curved and composite primitives through their expansion.
#include <cmath>

#include "kernel/geometry/polygon.h"
#include "kernel/geometry/polys.h"

namespace {

// Per axis: 0 the direction is negative, 1 its size is below 1e-6, 2 positive.
int gClass[3] = {1, 1, 1};
float gReciprocal[3] = {0, 0, 0};

bool Curved(int type) {
    return (type >= 10 && type <= 13) || (type >= 20 && type <= 25) || type == 27;
}

// Whether the geometry still lies in its caller-made owner's own space: the
// caller's primitive itself, or a group's handle sharing its data.
bool InOwnersSpace(const LiPrimitive* primitive) {
    const LwPolygon* polygon =
        primitive->type == kPrimPolygon
            ? static_cast<const LwPolygon*>(primitive->data)
            : static_cast<const LwPolygon*>(
                  static_cast<const LwMeshRecord*>(primitive->data)->polygons.first);
    return polygon && polygon->owner && polygon->owner->origin == kOriginCaller;
}

// The nearest hit of a polygon or mesh in [t_min, t_max], through a
// transformed copy when its geometry is in its own space.
int PolygonsHit(LiPrimitive* primitive, const float origin[3], const float direction[3],
                float t_min, float t_max, float* t) {
    LiPrimitive* copy = nullptr;
    if (InOwnersSpace(primitive) && !LwPrimitiveHasIdentityTransform(primitive)) {
        copy = primitive->type == kPrimPolygon ? LwTransformedPolygonCopy(primitive)
                                               : LwTransformedPolygonMeshCopy(primitive);
        if (!copy) return 0;
        primitive = copy;
    }
    float best = 1e20f;
    bool hit = false;
    if (primitive->type == kPrimPolygon) {
        float here;
        if (LwRayHitsPolygon(static_cast<LwPolygon*>(primitive->data), origin, direction, &here) &&
            here >= t_min && here <= t_max) {
            best = here;
            hit = true;
        }
    } else {
        auto* mesh = static_cast<LwMeshRecord*>(primitive->data);
        for (auto* p = static_cast<LwPolygon*>(mesh->polygons.first); p; p = p->next) {
            float here;
            if (LwRayHitsPolygon(p, origin, direction, &here) && here >= t_min && here <= t_max &&
                here < best) {
                best = here;
                hit = true;
            }
        }
    }
    if (copy) LiDeletePrimitive(copy);
    if (hit) *t = best;
    return hit ? 1 : 0;
}

}  // namespace

void LwPrepareRay(const float direction[3]) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(direction[i]) < 1e-6f) {
            gClass[i] = 1;
            continue;
        }
        gClass[i] = direction[i] < 0 ? 0 : 2;
        gReciprocal[i] = 1.0f / direction[i];
    }
}

int LwRayHitsBox(const float box[6], const float origin[3], float* t_near) {
    float near_t = -1e20f, far_t = 1e20f;
    for (int i = 0; i < 3; ++i) {
        const float lo = box[i], hi = box[3 + i];
        if (gClass[i] == 1) {
            if (origin[i] < lo || origin[i] > hi) return 0;
            continue;
        }
        float t0, t1;
        if (gClass[i] == 2) {
            t0 = (lo - origin[i]) * gReciprocal[i];
            t1 = (hi - origin[i]) * gReciprocal[i];
        } else {
            t0 = (hi - origin[i]) * gReciprocal[i];
            t1 = (lo - origin[i]) * gReciprocal[i];
        }
        if (t0 > near_t) near_t = t0;
        if (t1 < far_t) far_t = t1;
        if (far_t < near_t) return 0;
    }
    *t_near = near_t;
    return 1;
}

int LwRayHitsPolygon(LwPolygon* polygon, const float origin[3], const float direction[3],
                     float* t) {
    const float* n = polygon->plane;
    const double g = double(n[0]) * direction[0] + double(n[1]) * direction[1] +
                     double(n[2]) * direction[2];
    if (std::fabs(g) < 1e-4) return 0;
    const double here =
        -(double(n[0]) * origin[0] + double(n[1]) * origin[1] + double(n[2]) * origin[2] + n[3]) /
        g;
    const float point[3] = {static_cast<float>(origin[0] + here * direction[0]),
                            static_cast<float>(origin[1] + here * direction[1]),
                            static_cast<float>(origin[2] + here * direction[2])};
    if (!LwPointInPolygon(point, polygon)) return 0;
    *t = static_cast<float>(here);
    return 1;
}

int LwRayHitsPrimitive(LiPrimitive* primitive, const float origin[3], const float direction[3],
                       float t_min, float t_max, float* t) {
    const int type = primitive->type;
    if (type == kPrimPolygon || type == kPrimPolygonMesh)
        return PolygonsHit(primitive, origin, direction, t_min, t_max, t);
    if (!Curved(type) && !(type >= kPrimGroup && type <= kPrimProcedural)) return 0;
    // The box test reads this ray's classes, whatever ray was tested last.
    LwPrepareRay(direction);
    float box[6], t_near;
    LwGetPrimitiveBound(primitive, box);
    if (!LwRayHitsBox(box, origin, &t_near)) return 0;
    LwSetDecompositionData(0, 0, 0);
    LwLinkList members;
    LwLinkListClear(&members);
    LwExpandPrimitive(primitive, &members);
    float best = 1e20f;
    bool hit = false;
    while (auto* m = static_cast<LiPrimitive*>(LwLinkListPop(&members))) {
        float here;
        if (LwRayHitsPrimitive(m, origin, direction, t_min, t_max, &here) && here < best) {
            best = here;
            hit = true;
        }
        if (m->origin != kOriginCaller) LiDeletePrimitive(m);
    }
    if (hit) *t = best;
    return hit ? 1 : 0;
}
