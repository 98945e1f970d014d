// The primitive database: creation of quadrics (with sectioning), patches,
// patch meshes, polygons, groups and instances; attributes set through
// groups; picking; deletion; and the database's start-up.
#include <cmath>

#include "kernel/geometry/containers.h"
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"

namespace {

// Absolute tolerance for radii, lengths and angles. Where two larger values are compared, the code
// multiplies it by their size plus a constant, so the test widens with the numbers but never
// shrinks to nothing near zero.
constexpr double kTiny = 0.00001;

LwFreeList* gPickList = nullptr;

struct PickNode {
    PickNode* next;
    LiPrimitive* primitive;
    float distance;
};

bool Tiny(double x) {
    return std::fabs(x) < kTiny;
}

// A negative radius that is not tiny, or a tiny one.
bool BadRadius(double r) {
    return r < 0.0 || Tiny(r);
}

void Report(const char* text) {
    LwReport(kLwMsgGeneral, kLwError, text);
}

double Length3(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The unit axis from p0 to p1 and its length.
double Axis(const float p0[3], const float p1[3], float axis[3]) {
    // The differences are taken in double, so nearby end points keep the precision that the float
    // coordinates have. Coincident points give a zero axis and a zero length, so callers must test
    // the length before they use the axis.
    const double d[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double length = Length3(d);
    for (int i = 0; i < 3; ++i) axis[i] = static_cast<float>(length > 0.0 ? d[i] / length : 0.0);
    return length;
}

// The box of a disc: per coordinate, centre -/+ radius x sqrt(1 - axis^2).
void DiscBounds(const float centre[3], const float unit_axis[3], double radius, float box[6]) {
    for (int i = 0; i < 3; ++i) {
        // Rounding in the float axis can push its square slightly above 1, hence the clamp before
        // the root. With axis (0, 0, 1) and radius 2 the extents are 2, 2 and 0: a disc has no
        // thickness along its own axis.
        double s = 1.0 - double(unit_axis[i]) * unit_axis[i];
        const double extent = radius * std::sqrt(s > 0.0 ? s : 0.0);
        box[i] = static_cast<float>(centre[i] - extent);
        box[3 + i] = static_cast<float>(centre[i] + extent);
    }
}

// Grows `box` in place to cover `other`. Boxes hold the three minima first and the three maxima
// after them.
void JoinBoxes(float box[6], const float other[6]) {
    for (int i = 0; i < 3; ++i) {
        if (other[i] < box[i]) box[i] = other[i];
        if (other[3 + i] > box[3 + i]) box[3 + i] = other[3 + i];
    }
}

void PointAlong(const float from[3], const float axis[3], double t, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(from[i] + t * axis[i]);
}

// Wraps a quadric surface as a primitive of `type` over `range` with its
// box and bare corners; null (with everything given back) on a failure.
LiPrimitive* WrapQuadric(int type, LwSurfaceGeometry* surface, const LiBound2D& range,
                         const float box[6], float orientation = 1.0f) {
    // A null surface is passed on as a null result, so callers can put the surface's creation
    // straight into the argument list without testing it.
    if (!surface) return nullptr;
    LwQuadricSurface* quadric = LwCreateQuadricOnSurface(surface);
    if (!quadric) {
        // Until the quadric exists the surface is still held here and must be released directly.
        // After that only the quadric is released on failure, since it holds the surface.
        LwReleaseSurface(surface);
        return nullptr;
    }
    quadric->orientation = orientation;
    LiPrimitive* primitive = LwCreateCPrimitive(type, quadric, &range, box);
    if (!primitive) {
        LwReleaseQuadric(quadric);
        return nullptr;
    }
    LwSetCPrimitiveCorners(primitive, 0, nullptr, nullptr);
    return primitive;
}

// Wraps a patch surface as a curved primitive over `range`.
LiPrimitive* WrapPatch(int type, LwPatchSurface* patch, const LiBound2D& range) {
    // Takes over the patch in every case: it ends up inside the primitive or is released. Callers
    // therefore must not release it again after a null result.
    if (!patch) return nullptr;
    float box[6];
    LwGetPatchBound(patch, box);
    LiPrimitive* primitive = LwCreateCPrimitive(type, patch, &range, box);
    if (!primitive) {
        LwReleasePatch(patch);
        return nullptr;
    }
    return primitive;
}

LiBound2D UnitRange() {
    LiBound2D range;
    LwSetParameterRect(&range, 0.0f, 0.0f, 1.0f, 1.0f);
    return range;
}

// The casts hold only for primitives made by WrapQuadric, whose `data` is a curved-primitive
// record with a quadric as its surface. Check the type before calling.
LwQuadricSurface* QuadricOf(LiPrimitive* primitive) {
    return static_cast<LwQuadricSurface*>(static_cast<LwCPrimitive*>(primitive->data)->surface);
}

// ---- Sectioning ----

// Subtracts 1 while above 1; fmod first keeps huge values from looping.
double ReduceDownTo1(double b) {
    // The added 1 keeps whole turns at 1 instead of 0: 3.0 becomes 1.0, while 3.25 becomes 1.25
    // and the loop then brings it to 0.25.
    if (b > 2.0) b = std::fmod(b, 1.0) + 1.0;
    while (b > 1.0) b -= 1.0;
    return b;
}

// Adds 1 while below -1.
double ReduceUpToMinus1(double b) {
    // fmod keeps the sign of its first argument, so -2.75 gives -0.75, then -1.75 after the
    // subtraction, and the loop ends at -0.75. Whole negative turns stay at -1.
    if (b < -2.0) b = std::fmod(b, 1.0) - 1.0;
    while (b < -1.0) b += 1.0;
    return b;
}

// The v range of a torus from the two angles around the tube.
void TorusVRange(double start, double end, float* v_lo, float* v_hi) {
    if (std::fabs(start - end) < (std::fabs(start) + std::fabs(end) + 1.0) * kTiny) {
        *v_lo = *v_hi = 0.0f;
        // Equal angles mean an empty section, not a full turn. This has to be settled first,
        // because the steps below would turn 0 and 0 into the full range 0 to 1.
        return;
    }
    // The start is brought into 0 to 1, with a value at the upper seam moved to 0, so that a start
    // of 360 degrees means the same as a start of 0.
    double lo = ReduceDownTo1(start / 360.0);
    if (std::fabs(lo - 1.0) < (std::fabs(lo) + 2.0) * kTiny) lo = 0.0;
    if (lo < -2.0) lo = std::fmod(lo, 1.0) - 1.0;
    while (lo < 0.0) {
        // A start that lies below zero only by rounding is snapped to 0. Adding 1 would place it
        // just under 1, at the other end of the range.
        if (Tiny(lo)) {
            lo = 0.0;
            break;
        }
        lo += 1.0;
    }
    // The end is treated the opposite way to the start: a value at the seam becomes 1, not 0.
    // Angles 0 and 360 thus give 0 to 1, the whole tube.
    double hi = end / 360.0;
    if (hi < -2.0) hi = std::fmod(hi, 1.0) - 1.0;
    while (hi < 0.0) hi += 1.0;
    if (Tiny(hi)) hi = 1.0;
    if (hi > 2.0) hi = std::fmod(hi, 1.0) + 1.0;
    while (hi > 1.0) {
        // An end just above 1 is snapped back to 1, since subtracting another turn would leave
        // almost nothing of the section.
        if (std::fabs(hi - 1.0) < (std::fabs(hi) + 2.0) * kTiny) {
            hi = 1.0;
            break;
        }
        hi -= 1.0;
    }
    // A section that crosses the seam gets a negative lower bound so that the range still ascends.
    // From 270 to 90 degrees, 0.75 and 0.25 become -0.25 and 0.25, which is half the tube.
    if (hi < lo) lo -= 1.0;
    *v_lo = static_cast<float>(lo);
    *v_hi = static_cast<float>(hi);
}

// A sphere's frame, kept to be put back when sectioning is refused.
struct SphereFrame {
    float xAxis[3], yAxis[3], pole[3];
};

// The frame is spread over two records: the x and y axes lie in the quadric, the pole in the
// parameters of its surface. The cast is valid only for a spherical surface, which LiSectionSphere
// checks beforehand.
void SaveSphereFrame(LwQuadricSurface* quadric, SphereFrame* frame) {
    for (int i = 0; i < 3; ++i) {
        frame->xAxis[i] = quadric->xAxis[i];
        frame->yAxis[i] = quadric->yAxis[i];
    }
    const auto* p = static_cast<LwSphereParameters*>(quadric->surface->parameters);
    for (int i = 0; i < 3; ++i) frame->pole[i] = p->axis[i];
}

// Writes back all three directions together. Restoring just some of them would leave the pole and
// the longitude axes at odds with each other.
void RestoreSphereFrame(LwQuadricSurface* quadric, const SphereFrame& frame) {
    for (int i = 0; i < 3; ++i) {
        quadric->xAxis[i] = frame.xAxis[i];
        quadric->yAxis[i] = frame.yAxis[i];
    }
    auto* p = static_cast<LwSphereParameters*>(quadric->surface->parameters);
    for (int i = 0; i < 3; ++i) p->axis[i] = frame.pole[i];
}

// Latitude of a height on a sphere of radius r as a fraction of the v range.
double SphereLatitude(double h, double r) {
    // Heights at or beyond a pole, within a tolerance that grows with the sizes involved, are
    // settled without acos, whose argument must stay within -1 to 1.
    const double t = (std::fabs(h) + r + 1.0) * kTiny;
    if (h < -r || std::fabs(h + r) < t) return 0.0;
    if (h > r || std::fabs(h - r) < t) return 1.0;
    // The fraction is linear in angle, not in height: -r gives 0, the equator 0.5, and a height of
    // r/2 gives acos(-0.5), or 120 degrees of 180, which is 2/3.
    return std::acos(-h / r) / 3.14159265358979323846;
}

int SectionSimple(LiPrimitive* primitive, int type, const float reference_point[3],
                  double sweep_degrees, int opposite, const char* refusal) {
    float u_start, u_end;
    if (!LwSectionRange(primitive, type, reference_point, sweep_degrees, opposite, &u_start,
                        &u_end)) {
        // LwSectionRange has already reported the precise cause; this second message names the
        // operation that was refused. The range is left as it was.
        Report(refusal);
        return 0;
    }
    LiBound2D range;
    // The existing range is read first because only u changes here. The v limits set at creation,
    // such as a cylinder's length, must survive the sectioning.
    LwGetCPrimitiveRange(primitive, &range);
    range.umin = u_start;
    range.umax = u_end;
    LwSetCPrimitiveRange(primitive, &range);
    return 1;
}

// ---- Aggregates ----

LwContainerRecord* Members(LiPrimitive* primitive) {
    return static_cast<LwContainerRecord*>(primitive->data);
}

// Instances do not count as groups, so attributes that are handed down through groups stop at an
// instance and are set on the instance's own handle only.
bool IsGroup(const LiPrimitive* primitive) {
    return primitive->type == kPrimGroup && primitive->data;
}

void SetRefinementInGroup(LiPrimitive* group, LiRefinement* refinement) {
    // The group keeps the refinement too, because LiGetPrimitiveRefinement answers for a group
    // from this field without looking at the members.
    Members(group)->refinement = refinement;
    LwContainerRecord* record = Members(group);
    for (int i = 0; i < record->count; ++i) {
        LiPrimitive* member = record->members[i];
        // Null slots are allowed in a container, so each member is tested before its type is read.
        // Members that are neither groups nor curved have no use for a refinement and are passed
        // over.
        if (!member) continue;
        if (IsGroup(member))
            SetRefinementInGroup(member, refinement);
        else if (LwIsCurvedType(member->type))
            LwSetCPrimitiveRefinement(member, refinement);
    }
}

// ---- Patch meshes ----

// The patch-mesh refusals of one direction; null when the direction is sound.
const char* MeshDirectionFault(int n, int step, int wrap, char direction) {
    if (step > 4 || step < 1)
        return direction == 'u' ? "LiCreatePatchMesh: U-Step size is > 4"
                                : "LiCreatePatchMesh: V-Step size is > 4";
    // Wrapped directions take their points modulo n, so one point is enough. Otherwise four are
    // needed, and the steps must land exactly on the last point: with step 3, n = 7 gives patches
    // at 0 and 3, while n = 8 leaves one point over and is refused.
    const bool bad_count = wrap ? n < 1 : (n < 4 || (step > 1 && (n - 4) % step != 0));
    if (bad_count)
        return direction == 'u' ? "LiCreatePatchMesh: Incorrect number of u control points"
                                : "LiCreatePatchMesh: Incorrect number of v control points";
    return nullptr;
}

// The link to the next member lies inside the primitive itself, so each one is popped before it is
// deleted.
void DeleteMembers(LwLinkList* members) {
    while (auto* p = static_cast<LiPrimitive*>(LwLinkListPop(members))) LiDeletePrimitive(p);
}

// A patch mesh over the grid and its member patches, with bare corners.
LiPrimitive* FinishMesh(int nu, int size, int step_u, int wrap_u, int nv, int step_v, int wrap_v,
                        float* grid, LwLinkList* members) {
    LiPrimitive* mesh =
        LwNewPatchMeshPrimitive(nu, size, step_u, wrap_u, nv, size, step_v, wrap_v, grid, members);
    // The grid and the members pass to the mesh on success. On failure they are disposed of here,
    // so callers return the result directly and clean up nothing.
    if (!mesh) {
        DeleteMembers(members);
        LwFreeRenderMemory(grid);
        return nullptr;
    }
    LwSetCPrimitiveCorners(mesh, 0, nullptr, nullptr);
    return mesh;
}

}  // namespace

// ---- Start-up ----

void LwDatabaseInitialise() {
    // The shared pools must exist before any primitive, instance or group is made. Group and
    // instance records have the same size but separate pools, so a record has to go back to the
    // pool it came from.
    gLwPrimitiveList = LwNewFreeList("primitive", sizeof(LiPrimitive));
    gLwInstanceList = LwNewFreeList("instance", sizeof(LwContainerRecord));
    gLwGroupList = LwNewFreeList("group-primitive", sizeof(LwContainerRecord));
    gPickList = LwNewFreeList("pick_node", sizeof(PickNode));
    LwInitPolygons();
    LwInitProceduralPrimitives();
    LwInitCurvedSurfaces();
    LwInitCPrimitives();
    LwInitialiseGeometryOptions();
}

// The list pointers are cleared after the subsystems have been shut down, and stay null until
// LwDatabaseInitialise sets them again.
void LwDatabaseTerminate() {
    LwTermPolygons();
    LwTermProceduralPrimitives();
    gLwPrimitiveList = gLwInstanceList = gLwGroupList = nullptr;
    gPickList = nullptr;
}

// ---- Quadrics ----

LiPrimitive* LiCreateSphere(const float centre[3], double radius) {
    if (BadRadius(radius)) return nullptr;
    // A new sphere starts with its pole along z; LiSectionSphere can turn it later. The range is
    // the full 0 to 1 in both directions.
    const float pole[3] = {0.0f, 0.0f, 1.0f};
    float box[6];
    for (int i = 0; i < 3; ++i) {
        box[i] = static_cast<float>(centre[i] - radius);
        box[3 + i] = static_cast<float>(centre[i] + radius);
    }
    return WrapQuadric(kPrimSphere, LwCreateSphericalSurface(centre, radius, pole), UnitRange(),
                       box);
}

LiPrimitive* LiCreateCylinder(const float p0[3], const float p1[3], double radius) {
    if (BadRadius(radius)) return nullptr;
    float axis[3];
    const double length = Axis(p0, p1, axis);
    // Coincident end points leave no direction for the axis, so the cylinder is refused before
    // anything is allocated.
    if (Tiny(length)) return nullptr;
    float box[6], end[6];
    DiscBounds(p0, axis, radius, box);
    DiscBounds(p1, axis, radius, end);
    JoinBoxes(box, end);
    LiBound2D range;
    // Here u is a fraction of a turn, but v is a distance along the axis from p0, so it runs up to
    // the length and not up to 1.
    LwSetParameterRect(&range, 0.0f, 0.0f, 1.0f, static_cast<float>(length));
    return WrapQuadric(kPrimCylinder, LwCreateCylindricalSurface(p0, axis, radius), range, box);
}

LiPrimitive* LiCreateCone(const float p0[3], const float p1[3], double r0, double r1) {
    // Nearly equal radii would put the apex extremely far away, since the division below is by
    // their difference. Such a cone is built on a cylindrical surface.
    if (std::fabs(r0 - r1) < (std::fabs(r0) + std::fabs(r1) + 1.0) * kTiny) {
        LiPrimitive* cylinder = LiCreateCylinder(p0, p1, r0);
        // The type is changed after creation so that LiSectionCone, which compares types, accepts
        // the primitive although its surface is a cylinder.
        if (cylinder) cylinder->type = kPrimCone;
        return cylinder;
    }
    if ((r0 < 0.0 && !Tiny(r0)) || (r1 < 0.0 && !Tiny(r1))) return nullptr;
    float axis[3];
    const double length = Axis(p0, p1, axis);
    if (Tiny(length)) return nullptr;
    // Signed distance from the apex to p0 along the axis. For r0 = 1, r1 = 3 and length 4 it is 2,
    // so the apex lies 2 before p0 and v runs from 2 to 6. For r0 = 2, r1 = 1 it is -8: the apex
    // lies 8 beyond p0 and v runs from -8 to -4.
    const double k = r0 * length / (r1 - r0);
    const double half_angle = std::atan2(std::fabs(r1 - r0), length);
    float apex[3];
    PointAlong(p0, axis, -k, apex);
    float box[6], end[6];
    // A radius may be negative by less than the tolerance, hence the absolute value; a negative
    // one would swap the minimum and maximum of the box.
    DiscBounds(p0, axis, std::fabs(r0), box);
    DiscBounds(p1, axis, std::fabs(r1), end);
    JoinBoxes(box, end);
    LiBound2D range;
    LwSetParameterRect(&range, 0.0f, static_cast<float>(k), 1.0f, static_cast<float>(length + k));
    // A cone that narrows towards p1 lies on the negative side of its apex, and its orientation is
    // reversed to go with that.
    return WrapQuadric(kPrimCone, LwCreateConicalSurface(apex, axis, half_angle), range, box,
                       r1 < r0 ? -1.0f : 1.0f);
}

LiPrimitive* LiCreateParaboloid(const float p0[3], const float p1[3], double r0, double r1) {
    if ((r0 < 0.0 && !Tiny(r0)) || (r1 < 0.0 && !Tiny(r1))) return nullptr;
    float axis[3];
    const double length = Axis(p0, p1, axis);
    if (Tiny(length)) return nullptr;
    // Along a paraboloid the squared radius grows linearly with the distance from the vertex, and
    // l is that growth per unit of length.
    const double l = (r1 * r1 - r0 * r0) / length;
    // With no growth there is no vertex to be found, as m would divide by almost zero. A cylinder
    // stands in, retyped so that LiSectionParaboloid accepts it.
    if (Tiny(l)) {
        LiPrimitive* cylinder = LiCreateCylinder(p0, p1, r0);
        if (cylinder) cylinder->type = kPrimParaboloid;
        return cylinder;
    }
    // Distance from the vertex to p0. For r0 = 1, r1 = 2 and length 3, l is 1 and m is 1: v runs
    // from 1 to 4, where the squared radius is 4 as wanted. If r0 is the larger, l and m are both
    // negative and their signs cancel.
    const double m = r0 * r0 / l;
    float vertex[3];
    PointAlong(p0, axis, -m, vertex);
    // Both end discs are given the larger radius, so the box covers the whole surface but may be
    // loose at the narrow end.
    const double widest = r0 > r1 ? r0 : r1;
    float box[6], end[6];
    DiscBounds(p0, axis, widest, box);
    DiscBounds(p1, axis, widest, end);
    JoinBoxes(box, end);
    LiBound2D range;
    LwSetParameterRect(&range, 0.0f, static_cast<float>(m), 1.0f, static_cast<float>(m + length));
    return WrapQuadric(kPrimParaboloid, LwCreateParaboloidalSurface(vertex, axis, l), range, box);
}

LiPrimitive* LiCreateTorus(const float centre[3], const float axis[3], double minor_radius,
                           double major_radius) {
    if (BadRadius(minor_radius) || BadRadius(major_radius)) return nullptr;
    const double a[3] = {axis[0], axis[1], axis[2]};
    const double length = Length3(a);
    if (Tiny(length)) return nullptr;
    float unit[3];
    for (int i = 0; i < 3; ++i) unit[i] = static_cast<float>(a[i] / length);
    // The box is that of the cylinder around the torus: two discs of radius minor plus major, set
    // one minor radius below and above the centre along the axis.
    float low[3], high[3];
    PointAlong(centre, unit, -minor_radius, low);
    PointAlong(centre, unit, minor_radius, high);
    float box[6], end[6];
    DiscBounds(low, unit, minor_radius + major_radius, box);
    DiscBounds(high, unit, minor_radius + major_radius, end);
    JoinBoxes(box, end);
    // Mind the order: this function receives the minor radius first, while the surface's creation
    // takes the major radius first.
    return WrapQuadric(kPrimTorus,
                       LwCreateToroidalSurface(centre, unit, major_radius, minor_radius),
                       UnitRange(), box);
}

LiPrimitive* LiCreateDisk(const float centre[3], const float normal[3], double radius) {
    if (BadRadius(radius)) return nullptr;
    // The normal may have any length that is not tiny. It is made a unit vector here because
    // DiscBounds relies on that.
    const double n[3] = {normal[0], normal[1], normal[2]};
    const double length = Length3(n);
    if (Tiny(length)) return nullptr;
    float unit[3];
    for (int i = 0; i < 3; ++i) unit[i] = static_cast<float>(n[i] / length);
    float box[6];
    DiscBounds(centre, unit, radius, box);
    return WrapQuadric(kPrimDisk, LwCreateDiskSurface(centre, unit, radius), UnitRange(), box);
}

void LwDiscBounds(const float centre[3], const float unit_axis[3], double radius, float box[6]) {
    DiscBounds(centre, unit_axis, radius, box);
}

// ---- Sectioning ----

int LwSectionRange(LiPrimitive* primitive, int type, const float reference_point[3],
                   double sweep_degrees, int opposite, float* u_start, float* u_end) {
    if (!primitive || primitive->type != type) {
        Report("Primitive is of incorrect type for sectioning");
        return 0;
    }
    // This turns the quadric so that u = 0 lies at the reference point, and it changes the
    // primitive itself. A caller that can still refuse afterwards has to save the frame
    // beforehand, as LiSectionSphere does.
    if (!LwOrientQuadricTo(primitive, reference_point, opposite)) {
        Report("Longitudinal reference is invalid");
        return 0;
    }
    // A sweep of zero succeeds with an empty range; it is not read as a full turn.
    if (Tiny(sweep_degrees)) {
        *u_start = *u_end = 0.0f;
        return 1;
    }
    double b = sweep_degrees / 360.0;
    // One whole turn in either direction is settled here, so that rounding cannot reduce a sweep
    // of slightly over 360 degrees to a sliver.
    if (std::fabs(std::fabs(b) - 1.0) < (std::fabs(b) + 2.0) * kTiny) {
        *u_start = 0.0f;
        *u_end = 1.0f;
        return 1;
    }
    // Positive sweeps start at the reference, so 450 degrees gives 1.25 turns, reduced to 0 to
    // 0.25. Negative sweeps end there, so -90 gives 0.75 to 1. The clamps keep the float results
    // within 0 to 1.
    if (b > 0.0) {
        const float f = static_cast<float>(ReduceDownTo1(b));
        *u_start = 0.0f;
        *u_end = f < 1.0f ? f : 1.0f;
    } else {
        const float f = static_cast<float>(ReduceUpToMinus1(b));
        *u_start = f + 1.0f > 0.0f ? f + 1.0f : 0.0f;
        *u_end = 1.0f;
    }
    return 1;
}

int LiSectionSphere(LiPrimitive* sphere, const float pole_axis[3], double lowest, double highest,
                    const float reference_point[3], double sweep_degrees) {
    if (!sphere || sphere->type != kPrimSphere) {
        Report("Primitive is of incorrect type for sectioning");
        Report("Could not section sphere");
        return 0;
    }
    LwQuadricSurface* quadric = QuadricOf(sphere);
    SphereFrame saved;
    // The frame is saved before the pole is changed, since both the pole and the reference point
    // alter the sphere before the request is known to be valid. Each refusal from here on must
    // restore it.
    SaveSphereFrame(quadric, &saved);
    LwSetQuadricPole(quadric, pole_axis);
    float u_start, u_end;
    if (!LwSectionRange(sphere, kPrimSphere, reference_point, sweep_degrees, 0, &u_start,
                        &u_end)) {
        RestoreSphereFrame(quadric, saved);
        Report("Could not section sphere");
        return 0;
    }
    // This is tested only after the sphere has been turned, so the frame has to be put back here
    // as well. Equal heights are accepted and give an empty band.
    if (lowest > highest) {
        RestoreSphereFrame(quadric, saved);
        Report("Could not latitudinally section sphere");
        return 0;
    }
    float r = 0.0f;
    quadric->surface->procedures->parameter(quadric->surface, 1, &r);
    LiBound2D range;
    range.umin = u_start;
    range.umax = u_end;
    // Heights are measured from the centre along the new pole and become fractions of the v range.
    // Values beyond the sphere are cut to 0 or 1, so -2r to 0 selects the lower half.
    range.vmin = static_cast<float>(SphereLatitude(lowest, r));
    range.vmax = static_cast<float>(SphereLatitude(highest, r));
    LwSetCPrimitiveRange(sphere, &range);
    return 1;
}

int LiSectionCone(LiPrimitive* cone, const float reference_point[3], double sweep_degrees) {
    int opposite = 0;
    if (cone && cone->type == kPrimCone) {
        LiBound2D range;
        LwGetCPrimitiveRange(cone, &range);
        // A negative v start means the surface lies on the far side of the apex, as for a cone
        // that narrows towards p1, and the reference is then taken on the opposite side. The type
        // is checked first because the range can be read only from a curved primitive.
        opposite = range.vmin < 0.0f && !Tiny(range.vmin);
    }
    return SectionSimple(cone, kPrimCone, reference_point, sweep_degrees, opposite,
                         "Could not section cone");
}

int LiSectionCylinder(LiPrimitive* cylinder, const float reference_point[3],
                      double sweep_degrees) {
    return SectionSimple(cylinder, kPrimCylinder, reference_point, sweep_degrees, 0,
                         "Could not section cylinder");
}

int LiSectionParaboloid(LiPrimitive* paraboloid, const float reference_point[3],
                        double sweep_degrees) {
    return SectionSimple(paraboloid, kPrimParaboloid, reference_point, sweep_degrees, 0,
                         "Could not section paraboloid");
}

int LiSectionDisk(LiPrimitive* disk, const float reference_point[3], double sweep_degrees) {
    return SectionSimple(disk, kPrimDisk, reference_point, sweep_degrees, 0,
                         "Could not section disk");
}

int LiSectionTorus(LiPrimitive* torus, const float reference_point[3], double sweep_degrees,
                   double start_degrees, double end_degrees) {
    float u_start, u_end;
    if (!LwSectionRange(torus, kPrimTorus, reference_point, sweep_degrees, 0, &u_start, &u_end)) {
        Report("Could not section torus");
        return 0;
    }
    LiBound2D range;
    range.umin = u_start;
    range.umax = u_end;
    // The start and end angles run around the tube and set v, while the sweep runs around the axis
    // and sets u. Both ranges are replaced, unlike in SectionSimple.
    TorusVRange(start_degrees, end_degrees, &range.vmin, &range.vmax);
    LwSetCPrimitiveRange(torus, &range);
    return 1;
}

// ---- Patches ----

LiPrimitive* LiCreateBilinearPatch(int rational, const float* points) {
    void* holder = LwMakeControlBlock(2, 2, points, rational);
    if (!holder) return nullptr;
    // The control block passes to the patch once the patch exists. Only if its creation fails must
    // the block be freed here; later failures are dealt with by WrapPatch.
    LwPatchSurface* patch = LwCreateBilinearPatch(rational, holder);
    if (!patch) {
        LwFreeRenderMemory(holder);
        return nullptr;
    }
    LiPrimitive* primitive = WrapPatch(kPrimPatch, patch, UnitRange());
    if (primitive) LwSetCPrimitiveCorners(primitive, 0, nullptr, nullptr);
    return primitive;
}

LiPrimitive* LiCreateBicubicPatch(int rational, const float* points) {
    void* holder = LwMakeControlBlock(4, 4, points, rational);
    if (!holder) return nullptr;
    // The two null arguments stand where bases could be given; LiSetPatchBases can set bases on
    // the finished primitive.
    LwPatchSurface* patch = LwCreateBicubicPatch(rational, nullptr, nullptr, holder);
    if (!patch) {
        LwFreeRenderMemory(holder);
        return nullptr;
    }
    LiPrimitive* primitive = WrapPatch(kPrimPatch, patch, UnitRange());
    if (primitive) LwSetCPrimitiveCorners(primitive, 0, nullptr, nullptr);
    return primitive;
}

LiPrimitive* LiCreateBezierPatch(int rational, int nu, int nv, const float* points) {
    // The order equals the number of points in each direction, and a B-spline needs an order of at
    // least 2.
    if (nu < 2 || nv < 2) return nullptr;
    // One span of order n in each direction: n zeros, then n ones.
    float* knots = static_cast<float*>(LwAllocateRenderMemory(2L * (nu + nv) * sizeof(float)));
    if (!knots) return nullptr;
    // One allocation holds both knot vectors, u first. Each needs points plus order entries, here
    // 2n: for nu = 4 that is four zeros and four ones, with v starting at entry 8.
    float* knots_u = knots;
    float* knots_v = knots + 2 * nu;
    for (int i = 0; i < 2 * nu; ++i) knots_u[i] = i < nu ? 0.0f : 1.0f;
    for (int i = 0; i < 2 * nv; ++i) knots_v[i] = i < nv ? 0.0f : 1.0f;
    LiPrimitive* primitive = LiCreateBSplinePatch(rational, nu, nu, knots_u, 0.0, 1.0, nv, nv,
                                                  knots_v, 0.0, 1.0, points);
    // The knots live only for the duration of the call above and are freed whether or not it
    // succeeded.
    LwFreeRenderMemory(knots);
    return primitive;
}

LiPrimitive* LiCreateBSplinePatch(int rational, int nu, int order_u, const float* knots_u,
                                  double u_min, double u_max, int nv, int order_v,
                                  const float* knots_v, double v_min, double v_max,
                                  const float* points) {
    // Each direction needs an order of at least 2 and no fewer points than the order. The knot
    // lookups below rely on this to stay within the vector.
    if (nu <= 1 || order_u < 2 || nu < order_u || nv <= 1 || order_v < 2 || nv < order_v ||
        u_min > u_max || v_min > v_max)
        return nullptr;
    // A B-spline is fully defined only between knot order-1 and knot n, so the requested range is
    // cut to that. With 4 points of order 4 and knots 0,0,0,0,1,1,1,1, these are entries 3 and 4,
    // which gives 0 to 1.
    if (u_min < knots_u[order_u - 1]) u_min = knots_u[order_u - 1];
    if (u_max > knots_u[nu]) u_max = knots_u[nu];
    if (v_min < knots_v[order_v - 1]) v_min = knots_v[order_v - 1];
    if (v_max > knots_v[nv]) v_max = knots_v[nv];
    void* holder = LwMakeControlBlock(nu, nv, points, rational);
    if (!holder) return nullptr;
    LwPatchSurface* patch = LwCreateBsplinePatch(rational, nu, order_u, knots_u, u_min, u_max, nv,
                                                 order_v, knots_v, v_min, v_max, holder);
    if (!patch) {
        LwFreeRenderMemory(holder);
        return nullptr;
    }
    LiBound2D range;
    // The primitive covers the clamped range in the units of the knots; it is not rescaled to 0 to
    // 1 as the other patches are.
    LwSetParameterRect(&range, static_cast<float>(u_min), static_cast<float>(v_min),
                       static_cast<float>(u_max), static_cast<float>(v_max));
    LiPrimitive* primitive = WrapPatch(kPrimBSplinePatch, patch, range);
    if (primitive) LwSetCPrimitiveCorners(primitive, 0, nullptr, nullptr);
    return primitive;
}

void LiSetPatchBases(LiPrimitive* patch, const float* basis_u, const float* basis_v) {
    if (patch) LwSetPatchBases(patch, basis_u, basis_v);
}

void LiGetPatchBases(LiPrimitive* patch, float** basis_u, float** basis_v) {
    *basis_u = *basis_v = nullptr;
    // Both outputs have already been set to null, so a null patch still leaves the caller with
    // defined values.
    if (patch) LwGetPatchBases(patch, basis_u, basis_v);
}

LiPrimitive* LiCreatePatchMesh(int rational, int nu, int step_u, int wrap_u, int nv, int step_v,
                               int wrap_v, const float* points) {
    // Only the first fault is reported, with u checked before v. Past this point both loops below
    // run at least once, so the mesh has at least one member.
    const char* fault = MeshDirectionFault(nu, step_u, wrap_u, 'u');
    if (!fault) fault = MeshDirectionFault(nv, step_v, wrap_v, 'v');
    if (fault) {
        Report(fault);
        return nullptr;
    }
    float* grid = LwMakeControlGrid(nu, nv, points, rational);
    if (!grid) return nullptr;
    LwLinkList members;
    LwLinkListClear(&members);
    // Unwrapped, the last patch starts at nv - 4 so that its four rows fit; wrapped, it may start
    // at any row. Six wrapped columns with step 3 give starts 0 and 3, and the second patch uses
    // columns 3, 4, 5 and 0.
    for (int t = 0; t <= nv - (wrap_v ? 1 : 4); t += step_v) {
        for (int s = 0; s <= nu - (wrap_u ? 1 : 4); s += step_u) {
            float cell[64];
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    // Rows follow v and columns follow u, with four floats to a point. The row is
                    // widened to long before the multiplication, so that the product is not formed
                    // in int.
                    const float* p = grid + 4 * (static_cast<long>((t + i) % nv) * nu + (s + j) % nu);
                    for (int c = 0; c < 4; ++c) cell[4 * (4 * i + j) + c] = p[c];
                }
            // The cell already has four floats per point, whatever form the caller's points had,
            // so it is passed as rational here. The caller's own setting goes to the patch's
            // creation instead.
            void* holder = LwMakeControlBlock(4, 4, cell, 1);
            LwPatchSurface* patch =
                holder ? LwCreateBicubicPatch(rational, nullptr, nullptr, holder) : nullptr;
            if (!patch) LwFreeRenderMemory(holder);
            // If the block or the patch could not be made, `patch` is null and WrapPatch returns
            // null, so all failures meet in the one test below.
            LiPrimitive* member = WrapPatch(kPrimPatch, patch, UnitRange());
            if (!member) {
                // Nothing half-built: the patches made so far go too.
                DeleteMembers(&members);
                LwFreeRenderMemory(grid);
                return nullptr;
            }
            LwLinkListAppend(&members, member);
        }
    }
    return FinishMesh(nu, 4, step_u, wrap_u, nv, step_v, wrap_v, grid, &members);
}

LiPrimitive* LiCreateBilinearPatchMesh(int rational, int nu, int wrap_u, int nv, int wrap_v,
                                       const float* points) {
    if (nu < 2 || nv < 2) return nullptr;
    float* grid = LwMakeControlGrid(nu, nv, points, rational);
    if (!grid) return nullptr;
    LwLinkList members;
    LwLinkListClear(&members);
    // Each patch spans two neighbouring rows and columns, so an open direction has one patch fewer
    // than it has points. A wrapped one has as many: three wrapped columns give 0-1, 1-2 and 2-0.
    for (int i = 0; i < nv - (wrap_v ? 0 : 1); ++i) {
        for (int j = 0; j < nu - (wrap_u ? 0 : 1); ++j) {
            const int rows[2] = {i, (i + 1) % nv};
            const int columns[2] = {j, (j + 1) % nu};
            float cell[16];
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const float* p = grid + 4 * (static_cast<long>(rows[a]) * nu + columns[b]);
                    for (int c = 0; c < 4; ++c) cell[4 * (2 * a + b) + c] = p[c];
                }
            void* holder = LwMakeControlBlock(2, 2, cell, 1);
            LwPatchSurface* patch = holder ? LwCreateBilinearPatch(rational, holder) : nullptr;
            if (!patch) LwFreeRenderMemory(holder);
            LiPrimitive* member = WrapPatch(kPrimPatch, patch, UnitRange());
            if (!member) {
                DeleteMembers(&members);
                LwFreeRenderMemory(grid);
                return nullptr;
            }
            LwLinkListAppend(&members, member);
        }
    }
    // Bilinear meshes are recorded with patch size 2 and step 1 in both directions, as adjacent
    // patches share an edge.
    return FinishMesh(nu, 2, 1, wrap_u, nv, 1, wrap_v, grid, &members);
}

// ---- Polygons ----

LiPrimitive* LiCreatePolygon(int vertex_count, int type_count, const int* types,
                             const float* const* values) {
    LiPrimitive* primitive = LwNewPolygonPrimitive(vertex_count, type_count, types, values);
    if (!primitive) return nullptr;
    // A polygon whose plane cannot be computed is refused. By then the primitive owns the data, so
    // deleting the primitive disposes of everything.
    if (!LwComputePolygonPlane(static_cast<LwPolygon*>(primitive->data))) {
        LiDeletePrimitive(primitive);
        return nullptr;
    }
    return primitive;
}

LiPrimitive* LiCreatePolygonMesh(int polygon_count, const int* vertex_counts,
                                 const int* vertex_indices, int type_count, const int* types,
                                 const float* const* values) {
    LiPrimitive* primitive = LwNewPolygonMeshPrimitive(polygon_count, vertex_counts,
                                                       vertex_indices, type_count, types, values);
    if (!primitive) return nullptr;
    auto* mesh = static_cast<LwMeshRecord*>(primitive->data);
    LwLinkList kept;
    LwLinkListClear(&kept);
    // Polygons are popped from the front and appended to `kept`, which preserves their order.
    // Those without a plane are deleted on their own and the rest of the mesh goes on.
    while (auto* polygon = static_cast<LwPolygon*>(LwLinkListPop(&mesh->polygons))) {
        if (LwComputePolygonPlane(polygon))
            LwLinkListAppend(&kept, polygon);
        else
            LwDeletePolygonData(polygon);
    }
    // The filtered list is put back before the empty case is tested, so that the deletion finds a
    // valid list in the mesh. Only the list header is copied; the polygons stay where they are.
    mesh->polygons = kept;
    if (kept.count == 0) {
        LiDeletePrimitive(primitive);
        return nullptr;
    }
    return primitive;
}

// ---- Aggregates ----

LiPrimitive* LwNewContainerPrimitive(int type, int count, LiPrimitive* const* handles) {
    if (count <= 0 || !handles) return nullptr;
    bool any = false;
    // Single null handles are tolerated, but a container with nothing in it is refused. Code that
    // walks the members must therefore expect null entries.
    for (int i = 0; i < count; ++i) any = any || handles[i];
    if (!any) return nullptr;
    LwFreeList* pool = type == kPrimGroup ? gLwGroupList : gLwInstanceList;
    LwContainerRecord* record = LwNewContainerRecord(pool, count, handles);
    if (!record) return nullptr;
    LiPrimitive* primitive = LwNewPrimitive(type, record);
    // The record has no owner until the primitive exists, so it is returned here, to the same pool
    // it was taken from.
    if (!primitive) LwFreeContainerRecord(pool, record);
    return primitive;
}

LiPrimitive* LiCreateGroup(int count, LiPrimitive* const* primitives) {
    return LwNewContainerPrimitive(kPrimGroup, count, primitives);
}

LiPrimitive* LiCreateInstance(int count, LiPrimitive* const* primitives) {
    return LwNewContainerPrimitive(kPrimInstance, count, primitives);
}

// Hands out the container's own member array, not a copy: it must not be freed by the caller, and
// it may contain null entries. Anything that is not a group or instance yields 0, 0 and null.
void LiGetAggregateMembers(LiPrimitive* primitive, int* is_aggregate, int* count,
                           LiPrimitive*** members) {
    if (primitive && (primitive->type == kPrimGroup || primitive->type == kPrimInstance) &&
        primitive->data) {
        *is_aggregate = 1;
        *count = Members(primitive)->count;
        *members = Members(primitive)->members;
        return;
    }
    *is_aggregate = 0;
    *count = 0;
    *members = nullptr;
}

// ---- Attributes through groups ----

void LiSetPrimitiveTwoSided(LiPrimitive* primitive, int on) {
    if (!primitive) return;
    primitive->twoSided = on ? 1 : 0;
    if (!IsGroup(primitive)) return;
    LwContainerRecord* record = Members(primitive);
    // The recursion reaches nested groups, and the null test at the top takes care of empty slots.
    for (int i = 0; i < record->count; ++i) LiSetPrimitiveTwoSided(record->members[i], on);
}

void LiGetPrimitiveTwoSided(LiPrimitive* primitive, int* on) {
    *on = primitive ? primitive->twoSided : 0;
}

// The stored flag has the opposite sense: it is set when the primitive casts no shadow, so
// switching shadows on clears it.
void LiSetPrimitiveCastsShadows(LiPrimitive* primitive, int on) {
    if (!primitive) return;
    if (on)
        primitive->flags &= static_cast<uint8_t>(~kPrimFlagNoShadow);
    else
        primitive->flags |= kPrimFlagNoShadow;
    if (!IsGroup(primitive)) return;
    LwContainerRecord* record = Members(primitive);
    for (int i = 0; i < record->count; ++i) LiSetPrimitiveCastsShadows(record->members[i], on);
}

void LiGetPrimitiveCastsShadows(LiPrimitive* primitive, int* on) {
    *on = primitive && !(primitive->flags & kPrimFlagNoShadow) ? 1 : 0;
}

void LiSetPrimitiveTransform(LiPrimitive* primitive, LiTransform* transform) {
    if (!primitive) return;
    // Only groups with origin kOriginCaller hand the transform down to their members; for other
    // groups just the handle itself changes.
    if (IsGroup(primitive) && primitive->origin == kOriginCaller) {
        LwContainerRecord* record = Members(primitive);
        for (int i = 0; i < record->count; ++i)
            LiSetPrimitiveTransform(record->members[i], transform);
    }
    // Null is stored as the shared identity, so the field holds a transform that can be released
    // like any other.
    LiTransform* held = transform ? transform : LwSharedIdentityTransform();
    // The new reference is counted before the old one is released. If the same transform is set
    // again, releasing first could drop its last reference while it is still wanted.
    held->refCount++;
    LwReleaseTransform(primitive->transform);
    primitive->transform = held;
    LwSceneChanged();
}

void LiGetPrimitiveTransform(LiPrimitive* primitive, LiTransform** transform) {
    // The shared identity is reported as null, which mirrors the setter: a null passed in comes
    // back as null.
    if (!primitive || LwIsSharedIdentity(primitive->transform)) {
        *transform = nullptr;
        return;
    }
    *transform = primitive->transform;
}

void LiSetPrimitiveRefinement(LiPrimitive* primitive, LiRefinement* refinement) {
    if (!primitive) return;
    if (IsGroup(primitive)) {
        // A group returns here because it has a container record, not the curved-primitive data
        // that the call below works on.
        SetRefinementInGroup(primitive, refinement);
        return;
    }
    LwSetCPrimitiveRefinement(primitive, refinement);
}

void LiGetPrimitiveRefinement(LiPrimitive* primitive, LiRefinement** refinement) {
    *refinement = nullptr;
    if (!primitive) return;
    // A group answers with the value last set on the group itself; members that were given another
    // refinement since then are not consulted.
    if (IsGroup(primitive)) {
        *refinement = static_cast<LiRefinement*>(Members(primitive)->refinement);
        return;
    }
    void* r = nullptr;
    LwGetCPrimitiveRefinement(primitive, &r);
    *refinement = static_cast<LiRefinement*>(r);
}

void LiSetPrimitiveVertexData(LiPrimitive* primitive, int type_count, const int* types,
                              const float* const* corner_values) {
    if (primitive) LwSetCPrimitiveCorners(primitive, type_count, types, corner_values);
}

// ---- Picking ----

void LiPickPrimitives(int x, int y, int* count, LiPrimitive*** primitives) {
    *count = 0;
    *primitives = nullptr;
    LwEnvironment& e = gLwEnvironment;
    if (e.primitive_count <= 0) return;
    // The environment is brought up to date before the size, eye and matrices are read from it,
    // since the ray is built from those values.
    LwUpdateEnvironment();
    const double W = e.width * double(e.scale), H = e.height * double(e.scale);
    float origin[3], direction[3];
    double t_near, t_far;
    if (e.perspective) {
        // The half addresses the pixel's centre, and y is flipped because pixel rows run
        // downwards: at width 200, x = 99 gives 99.5 / 200 x 2 - 1 = -0.005.
        const float ndc[4] = {static_cast<float>((x + 0.5) / W * 2.0 - 1.0),
                              static_cast<float>((y + 0.5) / H * -2.0 + 1.0), 1.0f, 1.0f};
        float world[4];
        LwTransformPoint4(world, ndc, gInverseViewingMatrix);
        double d[3];
        for (int i = 0; i < 3; ++i) {
            origin[i] = e.view_eye[i];
            // The inverse matrix yields a homogeneous point, so it is divided by its fourth
            // component before the eye is subtracted.
            d[i] = double(world[i]) / world[3] - e.view_eye[i];
        }
        const double length = Length3(d);
        for (int i = 0; i < 3; ++i) direction[i] = static_cast<float>(d[i] / length);
        // Without a usable far distance, 1 to 1000 is assumed. With one, a missing near distance
        // becomes a thousandth of the far one.
        if (e.yon > 0.001f) {
            t_near = e.hither < 0.001f ? 0.001 * e.yon : e.hither;
            t_far = e.yon;
        } else {
            t_near = 1.0;
            t_far = 1000.0;
        }
        // Measured along the ray rather than along the view direction.
        double to_target[3], along = 0.0;
        for (int i = 0; i < 3; ++i) {
            to_target[i] = double(e.view_target[i]) - e.view_eye[i];
            along += direction[i] * to_target[i];
        }
        // This is 1 / cos of the angle between the ray and the view direction. At 60 degrees off
        // the axis the factor is 2, as the ray travels twice as far to reach the same depth plane.
        const double factor = Length3(to_target) / along;
        t_near *= factor;
        t_far *= factor;
    } else {
        const double w = e.angle;
        double a, b;
        // The view width `w` spans the shorter side of the image, so pixels stay square. With 200
        // by 100 pixels and w = 10, x = 149 gives 10 x 49.5 / 100 = 4.95.
        if (W > H) {
            a = w * (x + 0.5 - W / 2.0) / H;
            b = w * ((y + 0.5) / H - 0.5);
        } else {
            a = w * ((x + 0.5) / W - 0.5);
            b = w * (y + 0.5 - H / 2.0) / W;
        }
        for (int i = 0; i < 3; ++i) {
            origin[i] = static_cast<float>(e.view_eye[i] + a * e.U[i] + b * e.V[i]);
            direction[i] = e.D[i];
        }
        t_near = e.hither;
        t_far = e.yon;
    }
    // Hits in ascending distance; equal distances keep the list's order.
    PickNode* hits = nullptr;
    int n = 0;
    for (int i = 0; i < e.primitive_count; ++i) {
        float t;
        if (!LwRayHitsPrimitive(e.primitives[i], origin, direction, static_cast<float>(t_near),
                                static_cast<float>(t_far), &t))
            continue;
        auto* node = static_cast<PickNode*>(LwFreeListGet(gPickList));
        // If no node can be had the search ends early, and the hits found up to then are still
        // returned.
        if (!node) break;
        // The handle recorded is the one listed in the environment, so a hit within a group
        // reports the group and not the member.
        node->primitive = e.primitives[i];
        node->distance = t;
        PickNode** at = &hits;
        while (*at && (*at)->distance <= t) at = &(*at)->next;
        node->next = *at;
        *at = node;
        ++n;
    }
    // A pick that hits nothing leaves before the scratch buffer is touched, so the array of the
    // previous pick stays as it was.
    if (n == 0) return;
    // The pick array replaces the previous one.
    LwFreeScratchBuffer(1);
    // The array lives in a shared scratch buffer: the caller does not free it, and the next pick
    // that hits something replaces it.
    auto* array = static_cast<LiPrimitive**>(
        LwAllocScratchBuffer(1, static_cast<long>(n) * sizeof(LiPrimitive*)));
    int k = 0;
    while (hits) {
        PickNode* node = hits;
        hits = node->next;
        // The nodes go back to the pool even when the array could not be allocated; in that case
        // the caller sees a count of 0 and a null array.
        if (array) array[k++] = node->primitive;
        LwFreeListPut(gPickList, node);
    }
    if (!array) return;
    *count = n;
    *primitives = array;
}

// ---- Deletion ----

void LiDeletePrimitive(LiPrimitive* primitive) {
    if (!primitive) return;
    const int type = primitive->type;
    // Handles that share their data with another primitive leave it alone and give up only their
    // transform and the handle itself.
    if (primitive->origin != kOriginSharedData) {
        // Curved types are tested first because they share one way of deletion; the switch is left
        // with the types that have data of their own kind.
        if (LwIsCurvedType(type)) {
            LwDeleteCPrimitiveData(primitive);
        } else {
            switch (type) {
            case kPrimPolygon:
                LwDeletePolygonData(static_cast<LwPolygon*>(primitive->data));
                break;
            case kPrimPolygonMesh:
                LwDeleteMeshData(static_cast<LwMeshRecord*>(primitive->data));
                break;
            case kPrimGroup:
                LwDeleteGroupData(primitive);
                break;
            case kPrimInstance:
                LwDeleteInstanceData(primitive);
                break;
            case kPrimProcedural:
                LwDeleteProceduralData(primitive);
                break;
            case kPrimUser:
                // The caller's table frees its data together with the handle.
                LwReleaseTransform(primitive->transform);
                LwFreePrimitiveHandle(primitive);
                // The return is essential: the transform has been released and the handle freed,
                // and the common ending below would do both a second time.
                return;
            case kPrimGeometry:
                // Only the message is particular to this type; control still goes on to release
                // the transform and the handle.
                Report("LiDeletePrimitive not implemented for 'PRIM_GEOMETRY'");
                break;
            default:
                Report("LiDeletePrimitive: Unknown primitive type");
                break;
            }
        }
    }
    // The transform's reference is dropped before the handle returns to the pool, since afterwards
    // the record may be handed out again.
    LwReleaseTransform(primitive->transform);
    LwFreeListPut(gLwPrimitiveList, primitive);
}
