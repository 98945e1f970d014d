// Quadrics: an orientation sign and two frame axes perpendicular to the
// axis of a shared analytic surface.
#include <cmath>

#include "kernel/geometry/quadrics.h"
#include "kernel/shading.h"

namespace {

// Manages pooled quadric records, each holding a counted reference to a surface plus two axes that
// fix where the angle around the surface axis starts. Creation takes the axis from the surface,
// derives both frame axes from a reference direction and picks evaluators by surface kind. Moving
// a quadric moves its surface, so a shared surface is duplicated first. LwInitQuadrics must run
// before any record is created.
constexpr double kTol = 1e-5;

bool gInitialised = false;
LwFreeList* gQuadricList = nullptr;
// Evaluators by surface kind; planar, ellipsoidal and kind 7 have none.
const LwQuadricProcedures* gProcedures[9] = {};
bool gProceduresFilled = false;

// Filled on first use, from LwSetQuadricFrame, and left alone afterwards.
void FillProcedures() {
    if (gProceduresFilled) return;
    gProcedures[kLwSurfaceDisk] = LwGetDiskProcedures();
    gProcedures[kLwSurfaceSpherical] = LwGetSphereProcedures();
    gProcedures[kLwSurfaceCylindrical] = LwGetCylinderProcedures();
    gProcedures[kLwSurfaceConical] = LwGetConeProcedures();
    gProcedures[kLwSurfaceParaboloidal] = LwGetParaboloidProcedures();
    gProcedures[kLwSurfaceToroidal] = LwGetTorusProcedures();
    gProceduresFilled = true;
}

void Cross(const float a[3], const float b[3], double out[3]) {
    out[0] = double(a[1]) * b[2] - double(a[2]) * b[1];
    out[1] = double(a[2]) * b[0] - double(a[0]) * b[2];
    out[2] = double(a[0]) * b[1] - double(a[1]) * b[0];
}

double Length(const float v[3]) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// Both axes from the surface axis `n` and a reference; false (nothing
// changed) when the reference runs along the axis.
bool ComputeAxes(LwQuadricSurface* quadric, const float n[3], const float reference[3]) {
    double y[3];
    Cross(n, reference, y);
    const double length = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    if (length < kTol) return false;
    float yf[3];
    for (int j = 0; j < 3; ++j) yf[j] = static_cast<float>(y[j] / length);
    double x[3];
    // Not normalised: the result has unit length because yf and n are perpendicular and n is
    // expected to be a unit vector.
    Cross(yf, n, x);
    for (int j = 0; j < 3; ++j) {
        quadric->yAxis[j] = yf[j];
        quadric->xAxis[j] = static_cast<float>(x[j]);
    }
    return true;
}

LwQuadricSurface* NewRecord() {
    auto* quadric = static_cast<LwQuadricSurface*>(LwFreeListGet(gQuadricList));
    if (!quadric) return nullptr;
    quadric->orientation = 1.0f;
    for (int j = 0; j < 3; ++j) quadric->xAxis[j] = quadric->yAxis[j] = 0.0f;
    quadric->surface = nullptr;
    quadric->procedures = nullptr;
    // The count starts at zero, so whoever keeps the quadric adds its own reference.
    quadric->refCount = 0;
    return quadric;
}

// Sends an axis through the linear part of a similarity.
void TransformAxis(float axis[3], const LiTransform* transform) {
    float d[3];
    LwTransformDirection(d, axis, transform->forward);
    const double s = transform->scale;
    // The direction comes back stretched by the scale, so with scale 2 a unit axis has length 2
    // and is divided back to 1. Scales within 1e-5 of 1 skip the division.
    if (s > 0.0 && std::fabs(1.0 - s) > kTol) {
        const double length = Length(d);
        if (length > 0.0)
            for (float& x : d) x = static_cast<float>(x / length);
    }
    for (int j = 0; j < 3; ++j) axis[j] = d[j];
}

}  // namespace

void LwInitQuadrics() {
    if (gInitialised) return;
    gQuadricList = LwNewFreeList("quadrics", sizeof(LwQuadricSurface));
    LwInitSurfaces();
    gInitialised = true;
}

void LwTermQuadrics() {
    gQuadricList = nullptr;
    LwTermSurfaces();
    gInitialised = false;
}

// Takes a reference on the surface even when it returns 0 for an unusable reference direction, so
// a caller that gives up must drop it. The record should hold no surface yet, since an earlier one
// is overwritten without a release.
int LwSetQuadricFrame(LwQuadricSurface* quadric, LwSurfaceGeometry* surface, double orientation,
                      const float reference[3]) {
    FillProcedures();
    quadric->surface = surface;
    surface->refCount++;
    // The table has nine slots; other kinds, and kinds without evaluators, get null.
    quadric->procedures = surface->kind < 9 ? gProcedures[surface->kind] : nullptr;
    quadric->orientation = orientation < 0.0 ? -1.0f : 1.0f;
    float point[3], axis[3];
    surface->procedures->frame(surface, point, axis);
    return ComputeAxes(quadric, axis, reference) ? 1 : 0;
}

// For callers with no preferred starting direction: the reference is derived from the surface's
// own axis.
LwQuadricSurface* LwCreateQuadricOnSurface(LwSurfaceGeometry* surface) {
    if (!surface) return nullptr;
    LwQuadricSurface* quadric = NewRecord();
    if (!quadric) return nullptr;
    float point[3], axis[3], reference[3];
    surface->procedures->frame(surface, point, axis);
    LwPerpendicular(axis, reference);
    LwSetQuadricFrame(quadric, surface, 1.0, reference);
    return quadric;
}

LwQuadricSurface* LwCreateQuadric(LwSurfaceGeometry* surface, double orientation,
                                  const float reference[3]) {
    if (!surface) return nullptr;
    LwQuadricSurface* quadric = NewRecord();
    if (!quadric) return nullptr;
    if (!LwSetQuadricFrame(quadric, surface, orientation, reference)) {
        // No frame: refused, and the surface is as the caller gave it.
        surface->refCount--;
        // The count was lowered directly, not through LwReleaseSurface, so a surface that came in
        // with a count of 0 survives the refusal.
        LwFreeListPut(gQuadricList, quadric);
        return nullptr;
    }
    return quadric;
}

LwQuadricSurface* LwCreateQuadricAboutZ(LwSurfaceGeometry* surface) {
    if (!surface) return nullptr;
    float point[3], axis[3];
    surface->procedures->frame(surface, point, axis);
    // Only an axis within 1e-5 of +Z passes. An axis of (0, 0, -1) is off by 2 and is refused.
    const float off[3] = {axis[0], axis[1], axis[2] - 1.0f};
    if (Length(off) >= kTol) return nullptr;
    const float reference[3] = {1.0f, 0.0f, 0.0f};
    return LwCreateQuadric(surface, 1.0, reference);
}

LwQuadricSurface* LwCopyQuadric(LwQuadricSurface* quadric) {
    if (!quadric) return nullptr;
    LwQuadricSurface* copy = NewRecord();
    if (!copy) return nullptr;
    copy->orientation = quadric->orientation;
    for (int j = 0; j < 3; ++j) {
        copy->xAxis[j] = quadric->xAxis[j];
        copy->yAxis[j] = quadric->yAxis[j];
    }
    copy->surface = quadric->surface;
    copy->procedures = quadric->procedures;
    // Both quadrics now use one surface, which is why LwTransformQuadric looks at the count before
    // moving it.
    if (copy->surface) copy->surface->refCount++;
    return copy;
}

void LwReleaseQuadric(LwQuadricSurface* quadric) {
    // A negative count marks a record already given back. Counts of 0 and 1 both free it, so a
    // quadric nobody has claimed can be released directly.
    if (!quadric || quadric->refCount < 0) return;
    if (quadric->refCount > 1) {
        quadric->refCount--;
        return;
    }
    LwReleaseSurface(quadric->surface);
    quadric->refCount = -1;
    LwFreeListPut(gQuadricList, quadric);
}

int LwResetQuadricFrame(LwQuadricSurface* quadric, const float reference[3]) {
    if (!quadric || !quadric->surface) return 0;
    float point[3], axis[3];
    quadric->surface->procedures->frame(quadric->surface, point, axis);
    return ComputeAxes(quadric, axis, reference) ? 1 : 0;
}

int LwSetQuadricPole(LwQuadricSurface* quadric, const float vector[3]) {
    if (!quadric || !quadric->surface || quadric->surface->kind != kLwSurfaceSpherical) return 0;
    LwSurfaceGeometry* surface = quadric->surface;
    float point[3], old_axis[3];
    surface->procedures->frame(surface, point, old_axis);
    // The old axes are saved before the surface changes, because the fallback below needs them.
    const float old_first[3] = {quadric->xAxis[0], quadric->xAxis[1], quadric->xAxis[2]};
    const double d = double(vector[0]) * old_first[0] + double(vector[1]) * old_first[1] +
                     double(vector[2]) * old_first[2];
    LwSetSphereAxis(surface, vector);
    if (!LwResetQuadricFrame(quadric, old_first)) {
        // The new pole lies along the old first axis.
        const float sign = d > 0.0 ? -1.0f : 1.0f;
        // The y axis is already perpendicular to the new pole and stays. With old pole (0, 0, 1)
        // and first axis (1, 0, 0), a new pole of (1, 0, 0) makes d positive and the first axis
        // (0, 0, -1), which equals y x pole, as ComputeAxes would build it.
        for (int j = 0; j < 3; ++j) quadric->xAxis[j] = sign * old_axis[j];
    }
    return 1;
}

int LwTransformQuadric(LwQuadricSurface* quadric, const LiTransform* transform) {
    if (!transform || transform->kind == 0) return 1;
    // Kind 0 is a no-op that succeeds. Kinds other than 1 and 2 are refused before anything has
    // changed.
    if (transform->kind != 1 && transform->kind != 2) return 0;
    LwSurfaceGeometry* surface = quadric->surface;
    if (!surface) return 0;
    if (surface->refCount > 1) {
        // Other quadrics share the surface: move a private duplicate so that
        // they stay where they are.
        LwSurfaceGeometry* duplicate = surface->procedures->duplicate(surface);
        if (!duplicate) return 0;
        // The old surface is let go only once the duplicate exists, so a failed duplication leaves
        // the quadric as it was.
        LwReleaseSurface(surface);
        duplicate->refCount = 1;
        quadric->surface = surface = duplicate;
    }
    // Kind 1 leaves the frame axes as they are; just the surface moves.
    if (transform->kind == 2) {
        TransformAxis(quadric->xAxis, transform);
        TransformAxis(quadric->yAxis, transform);
    }
    return surface->procedures->transform(surface, transform);
}
