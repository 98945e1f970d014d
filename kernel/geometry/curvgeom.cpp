// Curve geometries: circles, conics, two-cylinder intersections, torus
// silhouettes and curves on surfaces, evaluated by an angle-like parameter.
#include "kernel/geometry/curvgeom.h"

#include <cmath>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/parampr.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/vec3.h"
#include "kernel/shading.h"

namespace {

using lw_vec3::Copy3;
using lw_vec3::Dot;

// Evaluates curves in space by one parameter t and manages their counted records. Each create
// function fills a data record, pairs it with a method table and wraps both in a curve_geom;
// evaluation, transform, copy and release go through that table. Circles and conics hold their own
// frame, while cylinder intersections and torus silhouettes store one vector, take the axis from a
// counted surface and receive the second frame vector from the evaluate caller. Curves on surfaces
// chain a 2-D curve into a quadric or patch. LwInitialiseCurveGeometry must run before a create
// function, as the records come from its free lists.
constexpr double kPi = 3.14159265358979323846;

bool gStarted = false;
LwFreeList* gCurveList = nullptr;
LwFreeList* gCircleList = nullptr;
LwFreeList* gConicList = nullptr;
LwFreeList* gQsicList = nullptr;
LwFreeList* gTorusList = nullptr;
LwFreeList* gSurfaceCurveList = nullptr;

void Normalise(float v[3]) {
    double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // A zero vector is left as it is, which avoids a division by zero.
    if (l <= 0) return;
    for (int i = 0; i < 3; i++) v[i] = static_cast<float>(v[i] / l);
}

void CrossProduct(const float a[3], const float b[3], float out[3]) {
    // The products go into locals first, so out may be the same array as a or b.
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Moves a centre and, for a similarity, turns (and renormalises) two frame
// vectors; *scale gets the factor lengths take (1 when unchanged).
int TransformFrame(float centre[3], float u[3], float v[3], const LiTransform* t, double* scale) {
    *scale = 1;
    if (!t || t->kind == 0) return 1;
    // Other kinds are refused before anything changes, so the frame is still whole when 0 comes
    // back.
    if (t->kind != 1 && t->kind != 2) return 0;
    float moved[3];
    LwTransformPoint(moved, centre, t);
    Copy3(centre, moved);
    if (t->kind == 2) {
        float a[3], b[3];
        LwTransformDirection(a, u, t->forward);
        LwTransformDirection(b, v, t->forward);
        Copy3(u, a);
        Copy3(v, b);
        double f = t->scale;
        // The frame vectors must stay unit vectors, so the change of length goes into *scale and
        // the caller applies it to its radii: factor 2 turns radius 3 into 6. Within 1e-5 of 1 the
        // factor is ignored and *scale stays 1.
        if (f > 0 && std::fabs(1 - f) > 1e-5) {
            Normalise(u);
            Normalise(v);
            *scale = f;
        }
    }
    return 1;
}

// ---- Circle ----

int CircleEvaluate(curve_geom* curve, const float*, double t, float p[3]) {
    auto* d = static_cast<LwCircleData*>(curve->data);
    // t is the angle from u towards v in radians: t 0 gives centre + radius * u, and a quarter
    // turn gives centre + radius * v. The curve's intervals are not checked here.
    double c = std::cos(t), s = std::sin(t);
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(d->centre[i] + d->radius * (c * d->u[i] + s * d->v[i]));
    return 1;
}

int CircleTransform(curve_geom* curve, const LiTransform* t) {
    auto* d = static_cast<LwCircleData*>(curve->data);
    double f;
    if (!TransformFrame(d->centre, d->u, d->v, t, &f)) return 0;
    d->radius = static_cast<float>(d->radius * f);
    return 1;
}

void CircleFree(void* data) {
    LwFreeListPut(gCircleList, data);
}

// ---- Conic ----

int ConicEvaluate(curve_geom* curve, const float*, double t, float p[3]) {
    auto* d = static_cast<LwConicData*>(curve->data);
    // t is not the polar angle unless a equals b: with a 4, b 2 and t 45 degrees the point is
    // (2.83, 1.41) in the frame, which lies at about 27 degrees.
    double c = std::cos(t), s = std::sin(t);
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(d->centre[i] + d->a * c * d->u[i] + d->b * s * d->v[i]);
    return 1;
}

int ConicTransform(curve_geom* curve, const LiTransform* t) {
    auto* d = static_cast<LwConicData*>(curve->data);
    double f;
    if (!TransformFrame(d->centre, d->u, d->v, t, &f)) return 0;
    d->a = static_cast<float>(d->a * f);
    d->b = static_cast<float>(d->b * f);
    return 1;
}

void ConicFree(void* data) {
    LwFreeListPut(gConicList, data);
}

// ---- Two-cylinder intersection ----

const LwCylinderParameters* Cylinder(const LwSurfaceGeometry* s) {
    return static_cast<const LwCylinderParameters*>(s->parameters);
}

// t fixes the point's angle on the first cylinder, and the height z along that cylinder's axis is
// then solved so that the point lies r2 away from the second axis. The argument second must be the
// unit vector that completes the frame, axis cross u; LwCurveFrameVector computes it for index 1.
int QsicEvaluate(curve_geom* curve, const float second[3], double t, float p[3]) {
    auto* d = static_cast<LwCylinderIntersectionData*>(curve->data);
    const LwCylinderParameters* c1 = Cylinder(d->first);
    const LwCylinderParameters* c2 = Cylinder(d->second);
    // The second cylinder in the frame (U, V', A1) about O1.
    const float* U = d->u;
    const float* V = second;
    const float* A1 = c1->axis;
    float rel[3] = {c2->point[0] - c1->point[0], c2->point[1] - c1->point[1],
                    c2->point[2] - c1->point[2]};
    double o[3] = {Dot(rel, U), Dot(rel, V), Dot(rel, A1)};
    double a[3] = {Dot(c2->axis, U), Dot(c2->axis, V), Dot(c2->axis, A1)};
    double r1 = c1->radius, r2 = c2->radius;
    double x = r1 * std::cos(t), y = r1 * std::sin(t);
    // For unit axes q is the squared sine of the angle between them, so it falls to zero as they
    // become parallel, and the division by q below would fail.
    double q = 1 - a[2] * a[2];
    if (std::fabs(q) < 1e-12) return 0;  // parallel axes: no single point
    // The point lies k + z * a[2] along the second axis, measured from that cylinder's point.
    // Putting this into the distance condition gives q z^2 - 2 m z + C = 0, where C is the bracket
    // multiplied by q in D, so z = (m +- sqrt(D)) / q.
    double k = a[0] * x + a[1] * y - (a[0] * o[0] + a[1] * o[1] + a[2] * o[2]);
    double m = o[2] + k * a[2];
    double o2 = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
    double D = m * m - q * (o2 - 2 * (x * o[0] + y * o[1]) - k * k - r2 * r2 + r1 * r1);
    // A D within 1e-5 of zero, even slightly below it, counts as a touch with the single root m /
    // q. Further below zero, the line at angle t misses the second cylinder and evaluation fails.
    if (std::fabs(D) >= 1e-5) {
        if (D <= 0) return 0;
        // The sign picks one of the two branches. Example: axes crossing at right angles, U along
        // the second, r1 1, r2 2 and t a quarter turn give y 1, q 1, m 0 and D 3, so z is +-1.73
        // and y^2 + z^2 = 4 = r2^2.
        m += d->sign * std::sqrt(D);
    }
    double z = m / q;
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(c1->point[i] + z * A1[i] + x * U[i] + y * V[i]);
    return 1;
}

void* QsicCopy(const void* data) {
    auto* source = static_cast<const LwCylinderIntersectionData*>(data);
    auto* d = static_cast<LwCylinderIntersectionData*>(LwFreeListGet(gQsicList));
    if (!d) return nullptr;
    *d = *source;
    // The record was copied whole, so both curves now point at the same surfaces. Each needs its
    // own reference, because QsicFree releases both surfaces for every record.
    if (d->first) d->first->refCount++;
    if (d->second) d->second->refCount++;
    return d;
}

int QsicTransform(curve_geom* curve, const LiTransform* t) {
    auto* d = static_cast<LwCylinderIntersectionData*>(curve->data);
    if (!t || t->kind == 0) return 1;
    if (t->kind != 1 && t->kind != 2) return 0;
    if (t->kind == 2) {
        float turned[3];
        LwTransformDirection(turned, d->u, t->forward);
        Copy3(d->u, turned);
        // QsicEvaluate needs u as a unit vector; the lengths of this curve are the radii kept in
        // the cylinders.
        if (t->scale > 0 && std::fabs(1 - t->scale) > 1e-5) Normalise(d->u);
    }
    return d->first->procedures->transform(d->first, t);
}

void QsicFree(void* data) {
    auto* d = static_cast<LwCylinderIntersectionData*>(data);
    LwReleaseSurface(d->first);
    LwReleaseSurface(d->second);
    LwFreeListPut(gQsicList, data);
}

// ---- Torus silhouette ----

int TorusEvaluate(curve_geom* curve, const float second[3], double t, float p[3]) {
    auto* d = static_cast<LwTorusSilhouetteData*>(curve->data);
    auto* torus = static_cast<const LwTorusParameters*>(d->torus->parameters);
    double R = torus->majorRadius, r = torus->minorRadius;
    double ct = std::cos(t), st = std::sin(t);
    // t picks a half-plane bounded by the torus axis, and c is the reference's component along its
    // outward direction. The component across that plane is left out because the torus normal
    // there has none.
    double c = d->reference[0] * ct + d->reference[1] * st;
    double phi;
    if (d->eye_point) {
        // In the half-plane the tube is a circle of radius r about (R, 0), and (x, y) is the eye
        // relative to its centre. The silhouette point is where a line from the eye touches that
        // circle.
        double x = c - R, y = d->reference[2];
        // An eye at the centre of the tube circle has no direction from it, so no angle can be
        // given.
        if (std::fabs(x) < 1e-5 && std::fabs(y) < 1e-5) return 0;
        double dist = std::sqrt(x * x + y * y);
        phi = std::atan2(y, x);
        // With the eye on the circle, within a tolerance that grows with the lengths, the touching
        // point is at the eye's own angle. From inside the circle there is no tangent, so
        // evaluation fails.
        if (!(std::fabs(dist - r) < (std::fabs(r) + std::fabs(dist) + 1) * 1e-5)) {
            if (dist <= r) return 0;
            // The radius to the touching point and the line to the eye enclose acos(r / dist).
            // With R 5, r 1 and the eye at c 7 and height 0, dist is 2 and phi is +-60 degrees,
            // the sign choosing the side.
            double ratio = r / dist;
            phi += d->sign * std::acos(ratio > 1 ? 1 : ratio < -1 ? -1 : ratio);
        }
    } else {
        // Here the reference is a direction, and the normal (cos phi, sin phi) must be
        // perpendicular to (c, reference[2]). The two answers lie half a turn apart: along the
        // axis, with c 0 and reference[2] 1, sign 1 gives the outer rim R + r and sign -1 the
        // inner rim R - r.
        phi = std::atan2(-c * d->sign, d->sign * d->reference[2]);
    }
    double ring = R + r * std::cos(phi), up = r * std::sin(phi);
    for (int i = 0; i < 3; i++)
        p[i] = static_cast<float>(torus->centre[i] + ring * (ct * d->u[i] + st * second[i]) +
                                  up * torus->axis[i]);
    return 1;
}

void TorusFree(void* data) {
    auto* d = static_cast<LwTorusSilhouetteData*>(data);
    LwReleaseSurface(d->torus);
    LwFreeListPut(gTorusList, data);
}

// ---- Curve on a surface ----

int SurfaceEvaluate(curve_geom* curve, const float*, double t, float p[3]) {
    auto* d = static_cast<LwSurfaceCurveData*>(curve->data);
    if (!d->curve || !d->surface || !d->curve->procedures->pointAt) return 0;
    float u, v;
    // The 2-D curve turns t into surface parameters. When it refuses t, for instance a polyline
    // outside its intervals, the failure is passed on and p is not written.
    if (!d->curve->procedures->pointAt(d->curve, t, &u, &v)) return 0;
    if (d->kind == 0) {
        auto* q = static_cast<LwQuadricSurface*>(d->surface);
        q->procedures->pointAt(q, u, v, p);
    } else {
        auto* patch = static_cast<LwPatchSurface*>(d->surface);
        patch->procedures->pointAt(patch, u, v, p);
    }
    return 1;
}

int SurfaceTransform(curve_geom* curve, const LiTransform* t) {
    auto* d = static_cast<LwSurfaceCurveData*>(curve->data);
    // Only the surface is handed the transform; the 2-D curve lives in the parameter plane and
    // needs no change.
    if (d->kind == 0) return LwTransformQuadric(static_cast<LwQuadricSurface*>(d->surface), t);
    return LwTransformPatch(static_cast<LwPatchSurface*>(d->surface), t);
}

void SurfaceFree(void* data) {
    auto* d = static_cast<LwSurfaceCurveData*>(data);
    if (d->kind == 0)
        LwReleaseQuadric(static_cast<LwQuadricSurface*>(d->surface));
    else
        LwReleasePatch(static_cast<LwPatchSurface*>(d->surface));
    LwFreeListPut(gSurfaceCurveList, data);
}

// The address of each table also identifies the kind of data, which LwCurveFrameVector relies on.
// Only the cylinder intersection fills the copy slot, so LwCopyCurveGeometry returns null for the
// other kinds.
const LwCurveGeometryMethods kCircle = {"circular",     nullptr, CircleTransform, nullptr,
                                        CircleEvaluate, nullptr, CircleFree};
const LwCurveGeometryMethods kConic = {"elliptic",    nullptr, ConicTransform, nullptr,
                                       ConicEvaluate, nullptr, ConicFree};
const LwCurveGeometryMethods kQsic = {"cyl_cyl_curve", QsicCopy, QsicTransform, nullptr,
                                      QsicEvaluate,    nullptr,  QsicFree};
const LwCurveGeometryMethods kTorus = {"torus_profile", nullptr, nullptr,  nullptr,
                                       TorusEvaluate,   nullptr, TorusFree};
const LwCurveGeometryMethods kSurface = {"surface_curve", nullptr, SurfaceTransform, nullptr,
                                         SurfaceEvaluate, nullptr, SurfaceFree};

// The axis of the surface behind a two-cylinder or torus curve.
void SurfaceAxis(LwSurfaceGeometry* s, float axis[3]) {
    float point[3];
    s->procedures->frame(s, point, axis);
}

}  // namespace

void LwInitialiseCurveGeometry() {
    if (gStarted) return;
    gCurveList = LwNewFreeList("curve_geom", sizeof(curve_geom));
    gCircleList = LwNewFreeList("circle", sizeof(LwCircleData));
    gConicList = LwNewFreeList("conic", sizeof(LwConicData));
    gQsicList = LwNewFreeList("qsic", sizeof(LwCylinderIntersectionData));
    gTorusList = LwNewFreeList("torus_profile", sizeof(LwTorusSilhouetteData));
    gSurfaceCurveList = LwNewFreeList("surface_curve", sizeof(LwSurfaceCurveData));
    gStarted = true;
}

void LwTerminateCurveGeometry() {
    // The lists themselves are not freed here, only forgotten, and the next initialisation makes
    // new ones.
    gCurveList = gCircleList = gConicList = gQsicList = gTorusList = gSurfaceCurveList = nullptr;
    gStarted = false;
}

// Takes over data only on success; on null it stays with the caller. The curve starts without
// intervals and with count 0, so a single release frees it unless references is raised above 1.
curve_geom* LwNewCurveGeometry(int type, const LwCurveGeometryMethods* methods, void* data) {
    auto* curve = static_cast<curve_geom*>(LwFreeListGet(gCurveList));
    if (!curve) return nullptr;
    curve->methods = methods;
    curve->data = data;
    LwLinkListClear(&curve->intervals);
    curve->type = static_cast<int16_t>(type);
    curve->references = 0;
    return curve;
}

namespace {

// The centre and unit axes of a plane curve (circle or conic).
template <class T>
void SetPlaneFrame(T* d, const float centre[3], const float u[3], const float v[3]) {
    // Only the lengths of u and v are put right. They must already be perpendicular, or the
    // evaluated curve is skewed.
    Copy3(d->centre, centre);
    Copy3(d->u, u);
    Copy3(d->v, v);
    Normalise(d->u);
    Normalise(d->v);
}

// A curve over data d; when none can be made, release() takes d back.
curve_geom* NewCurveOver(int type, const LwCurveGeometryMethods* methods, void* d,
                         void (*release)(void*)) {
    curve_geom* curve = LwNewCurveGeometry(type, methods, d);
    if (!curve) release(d);
    return curve;
}

}  // namespace

curve_geom* LwCreateCircle(const float centre[3], const float u[3], const float v[3],
                           double radius) {
    auto* d = static_cast<LwCircleData*>(LwFreeListGet(gCircleList));
    if (!d) return nullptr;
    SetPlaneFrame(d, centre, u, v);
    d->radius = static_cast<float>(radius);
    curve_geom* curve = NewCurveOver(kLwCurveCircle, &kCircle, d, CircleFree);
    if (!curve) return nullptr;
    // One full turn, with the seam opposite u, where t is -pi or pi.
    LwAddParameterInterval(&curve->intervals, -kPi, kPi);
    return curve;
}

curve_geom* LwCreateCircleAround(const float centre[3], const float normal[3], double radius) {
    float u[3], v[3];
    // u lies in the circle's plane and normal cross u completes a right-handed frame: normal (0,
    // 0, 1) with u (1, 0, 0) gives v (0, 1, 0). The normal need not have unit length, since
    // LwCreateCircle normalises both axes.
    LwPerpendicular(normal, u);
    CrossProduct(normal, u, v);
    return LwCreateCircle(centre, u, v, radius);
}

curve_geom* LwCreateEllipse(const float centre[3], const float u[3], const float v[3], double a,
                            double b) {
    auto* d = static_cast<LwConicData*>(LwFreeListGet(gConicList));
    if (!d) return nullptr;
    SetPlaneFrame(d, centre, u, v);
    // Neither half-axis has to be the longer one; a goes with u and b with v.
    d->a = static_cast<float>(a);
    d->b = static_cast<float>(b);
    curve_geom* curve = NewCurveOver(kLwCurveEllipse, &kConic, d, ConicFree);
    if (!curve) return nullptr;
    LwAddParameterInterval(&curve->intervals, -kPi, kPi);
    return curve;
}

curve_geom* LwCreateCylinderIntersection(int type, LwSurfaceGeometry* first,
                                         LwSurfaceGeometry* second, const float u[3], double sign) {
    if (!first || !second) return nullptr;
    auto* d = static_cast<LwCylinderIntersectionData*>(LwFreeListGet(gQsicList));
    if (!d) return nullptr;
    // u is stored as given, so it must be a unit vector perpendicular to the first cylinder's
    // axis. Both surfaces must be cylinders, because QsicEvaluate casts their parameters without a
    // check. No interval is added.
    Copy3(d->u, u);
    d->first = first;
    d->second = second;
    d->sign = sign < 0 ? -1.0f : 1.0f;
    // The lambda returns only the record. QsicFree would also release the two surfaces, whose
    // references are not taken until the curve exists.
    curve_geom* curve = NewCurveOver(type, &kQsic, d, [](void* p) { LwFreeListPut(gQsicList, p); });
    if (!curve) return nullptr;
    first->refCount++;
    second->refCount++;
    return curve;
}

curve_geom* LwCreateTorusSilhouette(int eye_point, LwSurfaceGeometry* torus,
                                    const float reference[3], const float u[3], double sign) {
    if (!torus) return nullptr;
    auto* d = static_cast<LwTorusSilhouetteData*>(LwFreeListGet(gTorusList));
    if (!d) return nullptr;
    Copy3(d->u, u);
    d->eye_point = eye_point;
    // The reference is given in the torus's own frame, as components along u, the second vector
    // and the axis. With eye_point set it is the eye's position from the torus centre, otherwise a
    // viewing direction.
    Copy3(d->reference, reference);
    d->torus = torus;
    d->sign = sign < 0 ? -1.0f : 1.0f;
    curve_geom* curve = NewCurveOver(kLwCurveTorusSilhouette, &kTorus, d,
                                     [](void* p) { LwFreeListPut(gTorusList, p); });
    if (!curve) return nullptr;
    // The reference is counted only after the curve was made, so a failed call leaves the torus's
    // count as it was.
    torus->refCount++;
    return curve;
}

curve_geom* LwCreateSurfaceCurve(LwCurve2D* curve2d, int kind, void* surface) {
    if (!surface) return nullptr;
    auto* d = static_cast<LwSurfaceCurveData*>(LwFreeListGet(gSurfaceCurveList));
    if (!d) return nullptr;
    d->curve = curve2d;
    d->kind = kind ? 1 : 0;
    d->surface = surface;
    curve_geom* curve = NewCurveOver(kLwCurveOnSurface, &kSurface, d,
                                     [](void* p) { LwFreeListPut(gSurfaceCurveList, p); });
    if (!curve) return nullptr;
    // The surface pointer is untyped, and kind alone tells which record it is. A wrong kind would
    // change the count through the wrong structure here, and evaluation would misread it too.
    if (d->kind == 0)
        static_cast<LwQuadricSurface*>(surface)->refCount++;
    else
        static_cast<LwPatchSurface*>(surface)->refCount++;
    return curve;
}

curve_geom* LwCopyCurveGeometry(const curve_geom* curve) {
    if (!curve || !curve->methods || !curve->methods->copy) return nullptr;
    void* data = curve->methods->copy(curve->data);
    if (!data) return nullptr;
    curve_geom* copy = LwNewCurveGeometry(curve->type, curve->methods, data);
    if (!copy) {
        // The kind's own free also gives back any references the copy took, which putting the bare
        // record on its list would not.
        if (curve->methods->free) curve->methods->free(data);
        return nullptr;
    }
    // A new curve starts with no intervals, so the source's parameter ranges have to be carried
    // over separately.
    LwCopyParameterPairs(&copy->intervals,
                         static_cast<const LwParameterInterval*>(curve->intervals.first));
    return copy;
}

void LwReleaseCurveGeometry(curve_geom* curve) {
    if (!curve || curve->references < 0) return;
    // References 0 and 1 both mean the last holder, so only a count above 1 is lowered and leaves
    // the curve alive.
    if (curve->references > 1) {
        curve->references--;
        return;
    }
    // The data goes first because its free method is reached through the curve record, which
    // returns to its list last. The -1 set before that marks the record as released.
    if (curve->methods && curve->methods->free && curve->data) curve->methods->free(curve->data);
    curve->data = nullptr;
    LwFreeParameterIntervals(&curve->intervals);
    curve->references = -1;
    LwFreeListPut(gCurveList, curve);
}

void LwCurveFrameVector(const curve_geom* curve, int i, float out[3]) {
    if (!curve || !curve->data) return;
    // The index wraps round in both directions. The remainder keeps the sign of i, so -1 stays -1
    // and the next line makes it 2.
    i %= 3;
    if (i < 0) i += 3;
    const float* u = nullptr;
    float v[3], w[3];
    if (curve->methods == &kCircle || curve->methods == &kConic) {
        const float* cu;
        const float* cv;
        if (curve->methods == &kCircle) {
            cu = static_cast<const LwCircleData*>(curve->data)->u;
            cv = static_cast<const LwCircleData*>(curve->data)->v;
        } else {
            cu = static_cast<const LwConicData*>(curve->data)->u;
            cv = static_cast<const LwConicData*>(curve->data)->v;
        }
        if (i == 0) Copy3(out, cu);
        if (i == 1) Copy3(out, cv);
        // The third vector of a plane curve is its normal, u cross v, computed on demand because
        // only the two axes are stored.
        if (i == 2) CrossProduct(cu, cv, out);
        return;
    }
    if (curve->methods == &kQsic) {
        auto* d = static_cast<const LwCylinderIntersectionData*>(curve->data);
        u = d->u;
        SurfaceAxis(d->first, w);
    } else if (curve->methods == &kTorus) {
        auto* d = static_cast<const LwTorusSilhouetteData*>(curve->data);
        u = d->u;
        SurfaceAxis(d->torus, w);
    } else {
        return;  // a surface curve has no frame
    }
    if (i == 0) Copy3(out, u);
    if (i == 1) {
        // Axis cross u makes u, v and the axis right-handed, the same frame in which QsicEvaluate
        // and TorusEvaluate take their second vector.
        CrossProduct(w, u, v);
        Copy3(out, v);
    }
    if (i == 2) Copy3(out, w);
}
