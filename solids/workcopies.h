// Work copies of the 3D Boolean engine: the operands' topology copied into an
// ObjectWorkCopy, where points are shared by index (a point is appended only
// when no point lies within 1e-7 in every coordinate), faces carry their
// planes and classes, and segments carry the marks of the intersection.
//
// Record meanings in a work copy:
//   face: group (-1 none; a volume number in the result; a coplanar cluster
//     while faces are united; 2 a coincident pair resolved for a difference),
//     source (+n attribute ring n of the first operand, -n of the second, 0
//     none), class (-1 unclassified, 0 inside the other solid, 1 outside, 2 on
//     its boundary, 3 classified by its own test points), turning (the sense
//     of its first outline on the face's dominant plane).
//   outline: mark 0, or -1 while walked or matched.
//   segment: mark 0, or -1 while walked (the volume while results are made);
//     mate -1 none, -2 an edge of the intersection curve.
//   point: contact state -1 none, 0 coincides with a point of the other copy
//     (partner that point), 1 lies inside a face of the other copy (partner
//     that face).
//
// Projections follow the axis codes of DominantAxis: 1 (x, y), 2 (y, z), 3 (z, x).
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/planes.h"
#include "solids/celltable.h"
#include "solids/worktables.h"

struct ObjectRecord;

// Contact states of work-copy points.
constexpr std::int32_t kPointFree = -1;
constexpr std::int32_t kPointOnPoint = 0;
constexpr std::int32_t kPointInFace = 1;

// Face classes.
constexpr std::int32_t kClassUnknown = -1;
constexpr std::int32_t kClassInside = 0;
constexpr std::int32_t kClassOutside = 1;
constexpr std::int32_t kClassOnBoundary = 2;
constexpr std::int32_t kClassOwnPoints = 3;

// Mate of a segment on the intersection curve.
constexpr std::int32_t kMateCurve = -2;

constexpr double kPointTolerance = 1e-7;

inline void WorkProject(std::int16_t axis, const ModelPoint& p, double* u, double* v) {
  if (axis == kPlaneYZ) {
    *u = p.y, *v = p.z;
  } else if (axis == kPlaneZX) {
    *u = p.z, *v = p.x;
  } else {
    *u = p.x, *v = p.y;
  }
}

inline bool WorkPointsEqual(const ModelPoint& a, const ModelPoint& b, double tolerance = kPointTolerance) {
  return a.x - b.x < tolerance && b.x - a.x < tolerance && a.y - b.y < tolerance && b.y - a.y < tolerance &&
         a.z - b.z < tolerance && b.z - a.z < tolerance;
}

inline bool PlaneDegenerate(const Plane& p) {
  return !(p.a >= 1e-8 || p.a <= -1e-8 || p.b >= 1e-8 || p.b <= -1e-8 || p.c >= 1e-8 || p.c <= -1e-8);
}

// Faces by their plane, so that equal or opposite planes are found without
// comparing every pair: the coefficients are cut into cells 16 tolerances
// wide, and a query looks into a neighbouring cell only along a coefficient
// that lies within the tolerance of the cell's border, so most queries read
// one cell. Answers are in index order.
class PlaneOrder {
 public:
  explicit PlaneOrder(double tolerance) : tolerance_(tolerance), cell_(16 * tolerance) {}
  // Room for count planes added with indices below count.
  void Reserve(std::int32_t count) { cells_.Reserve(static_cast<std::size_t>(std::max(count, 0))); }
  void Add(const Plane& plane, std::int32_t index);
  // Every index whose coefficients each lie within the tolerance of the
  // plane's (or of its negation with opposite), ascending; a few farther ones
  // may come too, so callers compare the planes themselves.
  void Near(const Plane& plane, bool opposite, std::vector<std::int32_t>* out) const;

 private:
  std::uint64_t key(const std::int64_t c[4]) const;
  double tolerance_;
  double cell_;
  CellChains cells_;  // each index is added once
};

// Calls f(segment) along an outline's ring until f answers false; at most once round the array.
template <typename F>
void ForEachRingSegment(const ObjectWorkCopy* copy, std::int32_t outline, F f) {
  std::int32_t first = copy->outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t k = 0; s >= 0 && k <= copy->lastSegment; ++k) {
    if (!f(s)) return;
    s = copy->segments[s].next;
    if (s == first) return;
  }
}

// Calls f(outline) along a face's outline ring until f answers false.
template <typename F>
void ForEachFaceOutline(const ObjectWorkCopy* copy, std::int32_t face, F f) {
  std::int32_t first = copy->faces[face].firstOutline;
  std::int32_t o = first;
  for (std::int32_t k = 0; o >= 0 && k <= copy->lastOutline; ++k) {
    if (!f(o)) return;
    o = copy->outlines[o].next;
    if (o == first) return;
  }
}

std::int16_t WorkFaceAxis(const ObjectWorkCopy* copy, std::int32_t face);
// The start point of the segment after s, -1 when it has none.
std::int32_t WorkSegmentEnd(const ObjectWorkCopy* copy, std::int32_t s);

// Fills copy from the object (sign +1 first operand, -1 second; check 1 unites
// coplanar near faces and checks planarity). Faces marked -2 (far) are left
// out. 1, or 0 after B.8, B.9 or B.28, an abort or lack of memory.
// Closes the chain first..last of a new outline into its ring and keeps the
// outline in outlines.
void CloseWorkOutline(ObjectWorkCopy* copy, std::int32_t outline, std::int32_t first, std::int32_t last,
                      std::vector<std::int32_t>* outlines);
// Links the kept outlines into the new face's ring, or drops the face (the last
// made) when none were kept.
void FinishWorkFace(ObjectWorkCopy* copy, std::int32_t face, const std::vector<std::int32_t>& outlines);
// Copies face f's outlines of object into the work copy's face, dropping repeated
// corners and outlines of fewer than minCorners; a face left without outlines is
// dropped. 0 when memory runs out.
// With pointMap (object point -> copy point, -1 not yet asked, sized to the
// object's points) a point is looked up once per object point.
std::int16_t CopyFaceOutlines(const ObjectRecord* object, std::int32_t f, ObjectWorkCopy* copy, std::int32_t face,
                              std::int32_t minCorners, std::vector<std::int32_t>* pointMap = nullptr);
std::int16_t BuildOperandWorkCopy(const ObjectRecord* object, Plane* planes, ObjectWorkCopy* copy,
                                  std::int32_t* marks, std::int16_t check, std::int16_t sign);
std::int16_t UniteCoplanarFaceGroup(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane* planes,
                                    const std::int32_t* marks, std::int32_t lastFace, std::int32_t group,
                                    std::int16_t sign);
// The same for a group whose faces are listed, ascending (the group is the first).
std::int16_t UniteCoplanarFaceGroup(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane* planes,
                                    const std::int32_t* members, std::int32_t count, std::int16_t sign);
// Appends one face from the live edge records of a coplanar group: 1 or 0.
std::int16_t AddUnitedFace(const ObjectRecord* object, ObjectWorkCopy* copy, const Plane* plane,
                           std::int32_t source);
// The source of an operand face: its attribute ring when it has one, else the object's, times sign.
std::int32_t OperandFaceSource(const ObjectRecord* object, std::int32_t face, std::int16_t sign);

// 1 with the lowest-index point within 1e-7 in every coordinate, 0 none.
std::int16_t FindWorkPoint(ObjectWorkCopy* copy, const ModelPoint* point, std::int32_t* index);
// The lowest-index point within 1e-7 that has no contact yet, or -1.
std::int32_t FindFreeWorkPoint(ObjectWorkCopy* copy, const ModelPoint* point);
// Appends a point without contact; its index, or -1 (reported).
std::int32_t AppendWorkPoint(ObjectWorkCopy* copy, const ModelPoint& point);
// An existing point within 1e-7, else a new one; -1 when memory is short.
std::int32_t FindOrAddWorkPoint(ObjectWorkCopy* copy, const ModelPoint& point);
// FindOrAddWorkPoint for point number source of some other array, remembered in
// map (-1 not yet asked): while the copy's points are only appended, the point
// found or added first stays the lowest one within the tolerance.
inline std::int32_t FindOrAddMappedWorkPoint(ObjectWorkCopy* copy, const ModelPoint& point, std::int32_t source,
                                             std::vector<std::int32_t>* map) {
  if (!map) return FindOrAddWorkPoint(copy, point);
  std::int32_t& mapped = (*map)[static_cast<std::size_t>(source)];
  if (mapped < 0) mapped = FindOrAddWorkPoint(copy, point);
  return mapped;
}
// Drops the point lookup kept for a copy that is freed or emptied.
void ForgetWorkPointIndex(const ObjectWorkCopy* copy);

// Appenders: the new record's index, or -1 (reported).
std::int32_t AppendWorkFace(ObjectWorkCopy* copy, std::int32_t group, std::int32_t source, std::int32_t faceClass,
                            const Plane& plane);
std::int32_t AppendWorkOutline(ObjectWorkCopy* copy, std::int32_t firstSegment, std::int32_t face);
std::int32_t AppendWorkSegment(ObjectWorkCopy* copy, std::int32_t point, std::int32_t mark, std::int32_t outline);

// 1 when every live segment has a mate (curve marks count as paired). edgesOnce,
// if given, gets whether no two segments paired here run along one edge the same
// way: then each segment's mate was its edge's only reverse, the pairing any
// order of the segments would give.
std::int16_t PairWorkMates(ObjectWorkCopy* copy, bool* edgesOnce = nullptr);

std::int16_t RegroupFaceOutlines(ObjectWorkCopy* copy);
std::int16_t RegroupOutlinesOfFace(ObjectWorkCopy* copy, std::int32_t face);
// Orientation and containment of the outlines listed in the loop records.
std::int16_t ClassifyOutlineLoops(ObjectWorkCopy* copy, std::int16_t axis);

std::int16_t WorkOutlineTurning(const ObjectWorkCopy* copy, std::int32_t outline, std::int16_t axis, double* sum);
void WorkOutlinePlane(const ObjectWorkCopy* copy, std::int32_t outline, Plane* plane);
std::int16_t WorkOutlinesAreReverse(const ObjectWorkCopy* copy, std::int32_t o1, std::int32_t o2);
std::int32_t FindWorkSegmentAtPoint(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* point);
// 1 inside, 0 outside, -1 no memory.
std::int16_t PointInWorkOutline(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* point,
                                std::int16_t axis);
std::int16_t PointOnWorkOutline(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* point,
                                std::int16_t axis);
// Loads the outline's ring into the polygon buffer after what it holds (zero-length
// segments skipped when skipShort), closed by its first vertex; 1, or 0 (memory).
std::int16_t LoadWorkOutlineIntoBuffer(const ObjectWorkCopy* copy, std::int32_t outline, std::int16_t axis,
                                       bool skipShort);
