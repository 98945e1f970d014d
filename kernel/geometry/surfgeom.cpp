// Analytic surfaces of eight kinds with their frames, parameters, normals
// and distances. Surfaces are shared between quadrics and counted.
#include <cmath>
#include <cstring>

#include "kernel/geometry/surfgeom.h"
#include "kernel/geometry/vec3.h"

namespace {

using lw_vec3::Copy3;
using lw_vec3::Dot;
using lw_vec3::Length;

// Builds shape records from fixed-size free lists and answers frame, size, normal and distance
// questions about them by switching on the kind. A creator checks its sizes and direction, fills a
// parameter record on the stack and hands it to MakeSurface, which copies it into list memory and
// attaches the kind's row of kRows. LwReleaseSurface later returns both blocks to their lists.
// LwInitSurfaces has to run before the first creator, because the lists it makes are shared static
// state. The creators do not rescale directions, so the normal and distance formulas expect unit
// vectors from the caller.
constexpr double kTol = 1e-5;
// One more than the highest kind value, because the tables below are indexed by kind. Kind 7 has
// no surface: its name is null, its size 0 and its row empty.
constexpr int kKindCount = 9;

bool gInitialised = false;
LwFreeList* gSurfaceList = nullptr;
// One list per kind, since the records differ in size; entry 7 stays null.
LwFreeList* gParameterLists[kKindCount] = {};

const char* const kListNames[kKindCount] = {"plane",      "disk",       "sphere",
                                            "cylinder",   "cone",       "ellipsoid",
                                            "paraboloid", nullptr,      "torus"};
// Indexed by kind like kListNames. Each size is both the block size of the kind's list and the
// byte count copied by MakeSurface, so an entry must match its record type.
const int kParameterSizes[kKindCount] = {
    sizeof(LwPlaneParameters),     sizeof(LwDiskParameters),      sizeof(LwSphereParameters),
    sizeof(LwCylinderParameters),  sizeof(LwConeParameters),      sizeof(LwEllipsoidParameters),
    sizeof(LwParaboloidParameters), 0,                             sizeof(LwTorusParameters)};

// Unchecked cast: T has to be the record type that belongs to surface->kind, so callers choose it
// in a switch on the kind or after testing it.
template <typename T>
T* Parameters(LwSurfaceGeometry* surface) {
    return static_cast<T*>(surface->parameters);
}

// The frame point and axis fields of a surface's parameter record.
void FrameFields(LwSurfaceGeometry* surface, float** point, float** axis) {
    // The pointers handed back lead into the record itself, so Transform moves the surface by
    // writing through them. They must not be used after the surface is released. A kind without
    // its own case is read as a torus.
    switch (surface->kind) {
    case kLwSurfacePlanar: {
        auto* p = Parameters<LwPlaneParameters>(surface);
        *point = p->origin;
        *axis = p->normal;
        return;
    }
    case kLwSurfaceDisk: {
        auto* p = Parameters<LwDiskParameters>(surface);
        *point = p->centre;
        *axis = p->normal;
        return;
    }
    case kLwSurfaceSpherical: {
        auto* p = Parameters<LwSphereParameters>(surface);
        *point = p->centre;
        *axis = p->axis;
        return;
    }
    case kLwSurfaceCylindrical: {
        auto* p = Parameters<LwCylinderParameters>(surface);
        *point = p->point;
        *axis = p->axis;
        return;
    }
    case kLwSurfaceConical: {
        auto* p = Parameters<LwConeParameters>(surface);
        *point = p->apex;
        *axis = p->axis;
        return;
    }
    case kLwSurfaceEllipsoidal: {
        auto* p = Parameters<LwEllipsoidParameters>(surface);
        *point = p->centre;
        *axis = p->axis;
        return;
    }
    case kLwSurfaceParaboloidal: {
        auto* p = Parameters<LwParaboloidParameters>(surface);
        *point = p->vertex;
        *axis = p->axis;
        return;
    }
    default: {
        auto* p = Parameters<LwTorusParameters>(surface);
        *point = p->centre;
        *axis = p->axis;
        return;
    }
    }
}

// ---- Procedures shared by every kind ----

LwSurfaceGeometry* Duplicate(LwSurfaceGeometry* surface) {
    // Each copy goes through the kind's creator, so it meets the same limits, has its own
    // parameter record and starts with a count of 0. The result is null when a check or a list
    // fails.
    switch (surface->kind) {
    case kLwSurfacePlanar: {
        auto* p = Parameters<LwPlaneParameters>(surface);
        return LwCreatePlanarSurface(p->origin, p->normal);
    }
    case kLwSurfaceDisk: {
        auto* p = Parameters<LwDiskParameters>(surface);
        return LwCreateDiskSurface(p->centre, p->normal, p->radius);
    }
    case kLwSurfaceSpherical: {
        auto* p = Parameters<LwSphereParameters>(surface);
        return LwCreateSphericalSurface(p->centre, p->radius, p->axis);
    }
    case kLwSurfaceCylindrical: {
        auto* p = Parameters<LwCylinderParameters>(surface);
        return LwCreateCylindricalSurface(p->point, p->axis, p->radius);
    }
    case kLwSurfaceConical: {
        auto* p = Parameters<LwConeParameters>(surface);
        // The creator wants the half-angle while the record keeps its sine and cosine. atan2
        // recovers it: 0.5 and 0.866 give about 0.5236 radians, or 30 degrees.
        return LwCreateConicalSurface(p->apex, p->axis, std::atan2(p->sine, p->cosine));
    }
    case kLwSurfaceEllipsoidal: {
        auto* p = Parameters<LwEllipsoidParameters>(surface);
        return LwCreateEllipsoidalSurface(p->centre, p->axis, p->a, p->b);
    }
    case kLwSurfaceParaboloidal: {
        auto* p = Parameters<LwParaboloidParameters>(surface);
        return LwCreateParaboloidalSurface(p->vertex, p->axis, p->p);
    }
    default: {
        auto* p = Parameters<LwTorusParameters>(surface);
        return LwCreateToroidalSurface(p->centre, p->axis, p->majorRadius, p->minorRadius);
    }
    }
}

// Changes the surface in place: the lengths take the scale first, then the frame point and axis
// are moved. A null transform or kind 0 counts as the identity and succeeds.
int Transform(LwSurfaceGeometry* surface, const LiTransform* transform) {
    if (!transform || transform->kind == 0) return 1;
    // Refused before anything changes, so a refusal leaves the surface whole.
    if (transform->kind != 1 && transform->kind != 2) return 0;
    const double s = transform->scale;
    // Only a positive scale that differs from 1 by more than kTol is applied. A scale of 1.000001
    // leaves the sizes exactly as they were, so near-unit transforms add no rounding to them.
    if (s > 0.0 && std::fabs(1.0 - s) > kTol) {
        const auto f = static_cast<float>(s);
        switch (surface->kind) {
        case kLwSurfaceDisk: Parameters<LwDiskParameters>(surface)->radius *= f; break;
        case kLwSurfaceSpherical: Parameters<LwSphereParameters>(surface)->radius *= f; break;
        case kLwSurfaceCylindrical: Parameters<LwCylinderParameters>(surface)->radius *= f; break;
        case kLwSurfaceEllipsoidal:
            Parameters<LwEllipsoidParameters>(surface)->a *= f;
            Parameters<LwEllipsoidParameters>(surface)->b *= f;
            break;
        case kLwSurfaceParaboloidal: Parameters<LwParaboloidParameters>(surface)->p *= f; break;
        case kLwSurfaceToroidal:
            Parameters<LwTorusParameters>(surface)->majorRadius *= f;
            Parameters<LwTorusParameters>(surface)->minorRadius *= f;
            break;
        // A plane has no size, and uniform scaling does not change the half-angle of a cone.
        default: break;
        }
    }
    float *point, *axis;
    FrameFields(surface, &point, &axis);
    // With the kind already limited to 1 or 2 this call cannot return 0, so scaled sizes are never
    // left beside an unmoved frame.
    return LwTransformPointAndDirection(point, axis, transform);
}

// Copies the frame out, so the caller may change the results without touching the surface.
void Frame(LwSurfaceGeometry* surface, float point[3], float axis[3]) {
    float *p, *a;
    FrameFields(surface, &p, &a);
    Copy3(point, p);
    Copy3(axis, a);
}

// Sizes are numbered from 1, and an index the kind does not use gives 0. A torus answers 1 with
// its major and 2 with its minor radius; a plane gives 0 for any index.
void Parameter(LwSurfaceGeometry* surface, int index, float* value) {
    *value = 0.0f;
    switch (surface->kind) {
    case kLwSurfaceDisk:
        if (index == 1) *value = Parameters<LwDiskParameters>(surface)->radius;
        return;
    case kLwSurfaceSpherical:
        if (index == 1) *value = Parameters<LwSphereParameters>(surface)->radius;
        return;
    case kLwSurfaceCylindrical:
        if (index == 1) *value = Parameters<LwCylinderParameters>(surface)->radius;
        return;
    case kLwSurfaceConical:
        // The half-angle, in radians.
        if (index == 1) {
            auto* p = Parameters<LwConeParameters>(surface);
            *value = static_cast<float>(std::atan2(p->sine, p->cosine));
        }
        return;
    case kLwSurfaceEllipsoidal:
        if (index == 1) *value = Parameters<LwEllipsoidParameters>(surface)->a;
        if (index == 2) *value = Parameters<LwEllipsoidParameters>(surface)->b;
        return;
    case kLwSurfaceParaboloidal:
        if (index == 1) *value = Parameters<LwParaboloidParameters>(surface)->p;
        return;
    case kLwSurfaceToroidal:
        if (index == 1) *value = Parameters<LwTorusParameters>(surface)->majorRadius;
        if (index == 2) *value = Parameters<LwTorusParameters>(surface)->minorRadius;
        return;
    default:
        return;
    }
}

// Writes a normal only for planes, disks, spheres and cylinders. For other kinds, at a sphere's
// centre or on a cylinder's axis, normal keeps what the caller put there, so it needs a value
// beforehand.
void NormalAtPoint(LwSurfaceGeometry* surface, const float point[3], float normal[3]) {
    switch (surface->kind) {
    case kLwSurfacePlanar:
        Copy3(normal, Parameters<LwPlaneParameters>(surface)->normal);
        return;
    case kLwSurfaceDisk:
        Copy3(normal, Parameters<LwDiskParameters>(surface)->normal);
        return;
    case kLwSurfaceSpherical: {
        const float* c = Parameters<LwSphereParameters>(surface)->centre;
        const float d[3] = {point[0] - c[0], point[1] - c[1], point[2] - c[2]};
        // The vector from the centre, scaled to length 1, points outward: centre (1, 0, 0) and
        // point (1, 0, 4) give d = (0, 0, 4) and the normal (0, 0, 1).
        const double length = Length(d);
        if (length == 0.0) return;  // the centre has no normal
        for (int j = 0; j < 3; ++j) normal[j] = static_cast<float>(d[j] / length);
        return;
    }
    case kLwSurfaceCylindrical: {
        auto* p = Parameters<LwCylinderParameters>(surface);
        const float d[3] = {point[0] - p->point[0], point[1] - p->point[1], point[2] - p->point[2]};
        // Removing the part of d along the axis leaves the radial part. With the axis (0, 0, 1)
        // through the origin and the point (3, 4, 7), along is 7, r is (3, 4, 0), its length 5 and
        // the normal (0.6, 0.8, 0). The subtraction is exact only for a unit axis.
        const double along = Dot(d, p->axis);
        double r[3];
        for (int j = 0; j < 3; ++j) r[j] = d[j] - along * p->axis[j];
        const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (length == 0.0) return;  // a point on the axis has no normal
        for (int j = 0; j < 3; ++j) normal[j] = static_cast<float>(r[j] / length);
        return;
    }
    default:
        return;
    }
}

void Distance(LwSurfaceGeometry* surface, const float point[3], float* value) {
    float *frame_point, *axis;
    FrameFields(surface, &frame_point, &axis);
    const float d[3] = {point[0] - frame_point[0], point[1] - frame_point[1],
                        point[2] - frame_point[2]};
    switch (surface->kind) {
    // Signed: positive on the side the normal points to. A disk is measured as its whole plane,
    // without regard to its radius.
    case kLwSurfacePlanar:
    case kLwSurfaceDisk:
        *value = static_cast<float>(Dot(axis, d));
        return;
    // Negative inside the sphere: with radius 2, a point 5 away from the centre gives 3 and one
    // 0.5 away gives -1.5.
    case kLwSurfaceSpherical:
        *value = static_cast<float>(Length(d) - Parameters<LwSphereParameters>(surface)->radius);
        return;
    case kLwSurfaceCylindrical: {
        const double along = Dot(d, axis);
        // For a point on or near the axis, rounding can bring this difference slightly below zero.
        // It is clamped before the square root, which would otherwise give NaN.
        const double squared = Dot(d, d) - along * along;
        *value = static_cast<float>(std::sqrt(squared > 0.0 ? squared : 0.0));
        return;
    }
    // Kinds without a formula here report 0, so a 0 alone does not show that the point lies on the
    // surface.
    default:
        *value = 0.0f;
        return;
    }
}

const char* NamePlanar() { return "planar"; }
const char* NameDisk() { return "disk"; }
const char* NameSpherical() { return "spherical"; }
const char* NameCylindrical() { return "cylindrical"; }
const char* NameConical() { return "conical"; }
const char* NameEllipsoidal() { return "ellipsoidal"; }
const char* NameParaboloidal() { return "paraboloidal"; }
const char* NameToroidal() { return "toroidal"; }

// The rows differ only in the name, because the shared procedures look up the kind in the record.
// Slots 6, 8 and 9 are null and must not be called. The order has to follow the fields of
// LwSurfaceProcedures.
#define LW_SURFACE_ROW(name) \
    {name, Duplicate, Transform, Frame, Parameter, NormalAtPoint, nullptr, Distance, nullptr, nullptr}

// Indexed by kind; the empty row at 7 keeps toroidal at 8.
const LwSurfaceProcedures kRows[kKindCount] = {
    LW_SURFACE_ROW(NamePlanar),       LW_SURFACE_ROW(NameDisk),
    LW_SURFACE_ROW(NameSpherical),    LW_SURFACE_ROW(NameCylindrical),
    LW_SURFACE_ROW(NameConical),      LW_SURFACE_ROW(NameEllipsoidal),
    LW_SURFACE_ROW(NameParaboloidal), {},
    LW_SURFACE_ROW(NameToroidal),
};

#undef LW_SURFACE_ROW

// A surface record of `kind` holding a copy of `parameters`.
LwSurfaceGeometry* MakeSurface(int kind, const void* parameters) {
    auto* surface = static_cast<LwSurfaceGeometry*>(LwFreeListGet(gSurfaceList));
    if (!surface) return nullptr;
    surface->kind = static_cast<uint8_t>(kind);
    surface->parameters = LwFreeListGet(gParameterLists[kind]);
    // If the second block cannot be had, the first goes back to its list, so a failed call keeps
    // nothing.
    if (!surface->parameters) {
        LwFreeListPut(gSurfaceList, surface);
        return nullptr;
    }
    // No holder is counted yet. LwReleaseSurface treats 0 like 1, so a surface that nobody took up
    // can still be freed with one call.
    surface->refCount = 0;
    surface->procedures = &kRows[kind];
    // The creators pass a record on their own stack, so its contents must be copied rather than
    // its address kept.
    std::memcpy(surface->parameters, parameters, kParameterSizes[kind]);
    return surface;
}

}  // namespace

// Repeated calls do nothing until LwTermSurfaces clears the flag.
void LwInitSurfaces() {
    if (gInitialised) return;
    gSurfaceList = LwNewFreeList("surfgeom", sizeof(LwSurfaceGeometry));
    for (int kind = 0; kind < kKindCount; ++kind)
        gParameterLists[kind] =
            kListNames[kind] ? LwNewFreeList(kListNames[kind], kParameterSizes[kind]) : nullptr;
    gInitialised = true;
}

// Drops the list pointers and lets a later LwInitSurfaces make new lists. Release surfaces before
// this call, since LwReleaseSurface returns their blocks to whatever lists are current.
void LwTermSurfaces() {
    gSurfaceList = nullptr;
    for (LwFreeList*& list : gParameterLists) list = nullptr;
    gInitialised = false;
}

LwSurfaceGeometry* LwCreatePlanarSurface(const float origin[3], const float normal[3]) {
    // A vector shorter than kTol gives no dependable direction. Null therefore means either a
    // refused argument or a list that had no block to give.
    if (Length(normal) < kTol) return nullptr;
    LwPlaneParameters p;
    Copy3(p.origin, origin);
    Copy3(p.normal, normal);
    return MakeSurface(kLwSurfacePlanar, &p);
}

LwSurfaceGeometry* LwCreateDiskSurface(const float centre[3], const float normal[3], double radius) {
    // A zero or negative radius fails the same test as a tiny one.
    if (radius < kTol || Length(normal) < kTol) return nullptr;
    LwDiskParameters p;
    Copy3(p.centre, centre);
    Copy3(p.normal, normal);
    p.radius = static_cast<float>(radius);
    return MakeSurface(kLwSurfaceDisk, &p);
}

LwSurfaceGeometry* LwCreateSphericalSurface(const float centre[3], double radius,
                                            const float axis[3]) {
    // The axis plays no part in the sphere's normal or distance, but it is checked because Frame
    // reports it.
    if (radius < kTol || Length(axis) < kTol) return nullptr;
    LwSphereParameters p;
    p.radius = static_cast<float>(radius);
    Copy3(p.centre, centre);
    Copy3(p.axis, axis);
    return MakeSurface(kLwSurfaceSpherical, &p);
}

LwSurfaceGeometry* LwCreateCylindricalSurface(const float point[3], const float axis[3],
                                              double radius) {
    if (radius < kTol || Length(axis) < kTol) return nullptr;
    LwCylinderParameters p;
    p.radius = static_cast<float>(radius);
    Copy3(p.point, point);
    Copy3(p.axis, axis);
    return MakeSurface(kLwSurfaceCylindrical, &p);
}

LwSurfaceGeometry* LwCreateConicalSurface(const float apex[3], const float axis[3],
                                          double half_angle) {
    // half_angle is in radians and only its lower limit is tested; an angle of zero would collapse
    // the cone onto its axis.
    if (half_angle < kTol || Length(axis) < kTol) return nullptr;
    LwConeParameters p;
    p.sine = static_cast<float>(std::sin(half_angle));
    p.cosine = static_cast<float>(std::cos(half_angle));
    Copy3(p.apex, apex);
    Copy3(p.axis, axis);
    return MakeSurface(kLwSurfaceConical, &p);
}

LwSurfaceGeometry* LwCreateEllipsoidalSurface(const float centre[3], const float axis[3],
                                              double a, double b) {
    if (a < kTol || b < kTol || Length(axis) < kTol) return nullptr;
    LwEllipsoidParameters p;
    p.a = static_cast<float>(a);
    p.b = static_cast<float>(b);
    Copy3(p.centre, centre);
    Copy3(p.axis, axis);
    return MakeSurface(kLwSurfaceEllipsoidal, &p);
}

LwSurfaceGeometry* LwCreateParaboloidalSurface(const float vertex[3], const float axis[3],
                                               double p_value) {
    // p_value may be negative, so its magnitude is tested: -2 passes and 0 is refused.
    if (std::fabs(p_value) < kTol || Length(axis) < kTol) return nullptr;
    LwParaboloidParameters p;
    p.p = static_cast<float>(p_value);
    Copy3(p.vertex, vertex);
    Copy3(p.axis, axis);
    return MakeSurface(kLwSurfaceParaboloidal, &p);
}

LwSurfaceGeometry* LwCreateToroidalSurface(const float centre[3], const float axis[3],
                                           double major_radius, double minor_radius) {
    // The radii are tested separately, so a minor radius larger than the major one is accepted.
    if (major_radius < kTol || minor_radius < kTol || Length(axis) < kTol) return nullptr;
    LwTorusParameters p;
    p.majorRadius = static_cast<float>(major_radius);
    p.minorRadius = static_cast<float>(minor_radius);
    Copy3(p.centre, centre);
    Copy3(p.axis, axis);
    return MakeSurface(kLwSurfaceToroidal, &p);
}

// Gives up one hold. A count of 3 drops to 2 and the surface lives on; a count of 1, or the 0 of a
// surface never taken up, frees it. Null and records already marked -1 are ignored.
void LwReleaseSurface(LwSurfaceGeometry* surface) {
    if (!surface || surface->refCount < 0) return;
    if (surface->refCount > 1) {
        surface->refCount--;
        return;
    }
    // The parameter block goes first, because its list and its address are both read from the
    // surface record.
    LwFreeListPut(gParameterLists[surface->kind], surface->parameters);
    surface->refCount = -1;
    LwFreeListPut(gSurfaceList, surface);
}

// Stores the vector at unit length, unlike the creator, which keeps the length given. Other kinds
// and vectors shorter than kTol leave the surface unchanged.
void LwSetSphereAxis(LwSurfaceGeometry* surface, const float vector[3]) {
    if (!surface || surface->kind != kLwSurfaceSpherical) return;
    const double length = Length(vector);
    if (length < kTol) return;
    float* axis = Parameters<LwSphereParameters>(surface)->axis;
    for (int j = 0; j < 3; ++j) axis[j] = static_cast<float>(vector[j] / length);
}

// Gives 1 for a direction that runs straight and 2 for one that curves: a plane has 1 and 1, a
// cylinder 2 and 1, a sphere 2 and 2. A null surface gives 0 and 0.
void LwGetSurfaceDegrees(const LwSurfaceGeometry* surface, int* around, int* along) {
    if (!surface) {
        *around = *along = 0;
        return;
    }
    *around = surface->kind == kLwSurfacePlanar ? 1 : 2;
    switch (surface->kind) {
    case kLwSurfacePlanar:
    case kLwSurfaceDisk:
    case kLwSurfaceCylindrical:
    case kLwSurfaceConical:
        *along = 1;
        return;
    default:
        *along = 2;
        return;
    }
}

int LwTransformPointAndDirection(float point[3], float direction[3], const LiTransform* transform) {
    // Null is refused here, and so is kind 0 below, although Transform accepts both as the
    // identity.
    if (!transform) return 0;
    // Kind 1 moves the point alone and leaves the direction as it is.
    if (transform->kind == 1) {
        float p[3];
        LwTransformPoint(p, point, transform);
        Copy3(point, p);
        return 1;
    }
    if (transform->kind != 2) return 0;
    float d[3];
    LwTransformDirection(d, direction, transform->forward);
    const double s = transform->scale;
    // When the transform scales, the direction is brought back to length 1 so that the scale does
    // not end up in the axis. A zero vector is left alone to avoid dividing by zero.
    if (s > 0.0 && std::fabs(1.0 - s) > kTol) {
        const double length = Length(d);
        if (length > 0.0)
            for (float& x : d) x = static_cast<float>(x / length);
    }
    Copy3(direction, d);
    // A separate result keeps the input intact while the new point is worked out.
    float p[3];
    LwTransformPoint(p, point, transform);
    Copy3(point, p);
    return 1;
}
