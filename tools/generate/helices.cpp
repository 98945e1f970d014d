/*
 * Builds helix curves as chains of segments, either point by point about a coordinate axis or by
 * winding round a path object. GenerateHelixObject hands screws and stairs to their own builders;
 * otherwise it turns the options into a step count, an angle and a rise per step, which
 * BuildWireHelix walks. Those points are formed in plane coordinates and converted to world
 * coordinates when a reference plane applies. The path variant sweeps a ring along the path and
 * joins one ring point per sample, moving round the ring as it advances. The width and length
 * scale steps are globals that must be set before BuildWireHelix runs with Scale Path on.
 */
#include "tools/generate/helices.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "base/errors.h"
#include "input/snapping.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/sweepcopies.h"
#include "toolbox/quickdraw.h"
#include "tools/generate/revolution.h"
#include "tools/generate/screws.h"
#include "tools/generate/spiralstair.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr double kHelixTwoPi = 2 * std::numbers::pi;

ObjectRecord* helixObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// Looks the object up again after the group tree call instead of trusting the pointer taken before
// it.
void finishHelixObject(std::int16_t window, std::int32_t index) {
  ObjectRecord* o = helixObject(window, index);
  AddNewObjectToGroupTree(window);
  o = helixObject(window, index);
  o->flagsWord = 1;
  SetObjectAttributeShort(o, gWindowRecords[window].colorTable->currentColor, kTagColor);
}

// Ignores z, so on view coordinates it gives the distance as seen on the screen.
double helixDistance2D(const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// The array is grown before lastObject advances, so the new index has a slot. Callers should fetch
// object pointers again afterwards, because the array may have been reallocated.
std::int32_t NewReservedToolObject(std::int16_t window, std::int32_t faces, std::int32_t outlines,
                                   std::int32_t segments, std::int32_t points) {
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return -1;
  }
  const std::int32_t index = ++*project.lastObject;
  if (ReserveNewObjectArrays(window, index, faces, outlines, segments, points)) return -1;
  return index;
}

// The three cases are one formula with the coordinates rotated cyclically, so a positive angle
// turns the same way about each axis. Angle 0 about z gives (0, -radius, axial), and a quarter
// turn gives (radius, 0, axial).
ModelPoint HelixAxisPoint(std::int16_t axis, double angle, double radius, double axial) {
  const double s = std::sin(angle) * radius, c = std::cos(angle) * radius;
  switch (axis) {
    case 0:
      return {axial, s, -c};
    case 1:
      return {-c, axial, s};
    default:
      return {s, -c, axial};
  }
}

// Method 1 reads steps as steps per cycle: 12 steps and 2.5 cycles give 30 steps over 5 pi. Method
// 2 spreads the given angle over the steps, and otherwise the angle belongs to one step. Angles
// are in radians. The outputs are written only on success.
std::int16_t HelixStepCount(std::int32_t* steps, double* totalAngle) {
  const HelixOptions& h = gHelixOptions;
  double n = h.steps, total = 0;
  switch (h.method) {
    case 1:
      if (!(h.cycles > 0)) return 0;
      // A fractional product is cut down, but the total angle is not: 7 steps by 1.5 cycles gives
      // 10 steps that still cover 3 pi, so each step turns slightly more.
      n = std::trunc(static_cast<double>(h.steps) * h.cycles);
      total = h.cycles * kHelixTwoPi;
      break;
    case 2:
      total = h.angle;
      break;
    default:
      total = n * h.angle;
      break;
  }
  // A step of whole turns puts every point at one angle: a straight line, no helix.
  if (!(n >= 1) || n > 1e8 || !(std::fabs(total) > 0) || HelixStepIsWholeTurns(h)) return 0;
  *steps = ClampToInteger<std::int32_t>(n);
  *totalAngle = total;
  return 1;
}

// The pick is checked completely before the plane is changed, so a return of 0 leaves axis, plane
// and savedPlane untouched. After a return of 1 the caller owes a RestoreReferencePlanes with
// savedPlane.
std::int16_t SetHelixPlaneOnPickedSegment(std::int16_t window, std::int16_t* axis, std::int16_t* plane,
                                          std::int16_t* savedPlane) {
  const PickList* list = gWindowRecords[window].pickList;
  if (!list || list->last < 0) return 0;
  const PickEntry& e = list->entries[list->last];
  const ProjectModel& project = gWindowRecords[window].project;
  if (e.kind != kPickSegment || e.object < 0 || e.object > *project.lastObject) return 0;
  const ObjectRecord* o = helixObject(window, e.object);
  if (!ObjectSlotInUse(o) || e.subEntity < 0 || e.subEntity > o->lastSegment) return 0;
  const SegmentRecord& seg = o->segments[e.subEntity];
  // The last segment of an open chain only marks its end vertex; without a next segment there is
  // no second point to give a direction.
  if (seg.next < 0) return 0;
  const ModelPoint S = o->points[seg.startPoint];
  const ModelPoint E = o->points[o->segments[seg.next].startPoint];
  // A third point off the segment's line, seen in some coordinate plane.
  const ModelPoint candidates[3] = {{0, 0, 0}, {0, 0, 100}, {100, 100, 100}};
  ModelPoint third = candidates[2];
  // The three products are the components of a cross product, all near zero when the candidate
  // lies on the segment's line. For a segment from the origin up the z axis the first two
  // candidates fail and (100, 100, 100) is taken. The candidates are not on one line themselves,
  // so they cannot all lie on the segment's.
  for (const ModelPoint& t : candidates) {
    const double xy = (S.x - E.x) * (t.y - E.y) - (S.y - E.y) * (t.x - E.x);
    const double yz = (S.y - E.y) * (t.z - E.z) - (S.z - E.z) * (t.y - E.y);
    const double zx = (S.z - E.z) * (t.x - E.x) - (S.x - E.x) * (t.z - E.z);
    if (std::fabs(xy) >= 1e-7 || std::fabs(yz) >= 1e-7 || std::fabs(zx) >= 1e-7) {
      third = t;
      break;
    }
  }
  SetTempPlaneThroughPoints(window, &E, &S, &third, savedPlane);
  *axis = 0;
  *plane = 3;
  return 1;
}

// Finds how far along the axis line the click falls on the screen, then applies the same fraction
// to the line's world ends. The fraction may exceed 1, which places the base beyond the far end.
void HelixBasePointFromClick(std::int16_t window, std::int16_t, std::int32_t clickH, std::int32_t clickV,
                             std::int16_t axis, double base[3], std::int16_t plane) {
  WindowRecord& w = gWindowRecords[window];
  Point local{static_cast<std::int16_t>(clickH), static_cast<std::int16_t>(clickV)};
  GlobalToLocal(&local);
  ModelPoint view{0, 0, 0};
  WindowToViewPoint(window, local.h, local.v, &view);
  ModelPoint firstView{}, secondView{}, firstWorld{}, secondWorld{};
  const ReferencePlane* reference = nullptr;
  if (plane < 0) {
    const AxisLineRecord& line = w.worldAxes[axis];
    firstView = line.viewStart, secondView = line.viewEnd;
    firstWorld = line.worldStart, secondWorld = line.worldEnd;
    const bool vertical =
        std::fabs(secondView.x - firstView.x) <= std::fabs(secondView.y - firstView.y);
    // The distance below has no sign, so a click before the start would be mirrored onto the line.
    // For a line from view x 0 to 100 and a click at -20, swapping the ends gives t = 1.2 measured
    // from 100, which lands at -20. View and world ends must be swapped together.
    if ((vertical && view.y < firstView.y && view.y < secondView.y) ||
        (!vertical && view.x < firstView.x && view.x < secondView.x)) {
      std::swap(firstView, secondView);
      std::swap(firstWorld, secondWorld);
    }
  } else {
    reference = WindowReferencePlane(window, static_cast<std::int16_t>(plane & 3));
    firstWorld = reference->axes[axis].worldStart;
    secondWorld = reference->axes[axis].worldEnd;
    firstView = firstWorld, secondView = secondWorld;
    ProjectToView(window, &firstView);
    ProjectToView(window, &secondView);
  }
  // The threshold below, viewWidth / pixelWidth, is the size of one pixel in view units. It also
  // keeps a zero length out of the division.
  const double length = helixDistance2D(firstView, secondView);
  // An axis seen end-on has no length on the screen: its first end is the base.
  const double t = length < w.viewWidth / std::max<double>(1, w.pixelWidth) ? 0 : helixDistance2D(firstView, view) / length;
  ModelPoint p{firstWorld.x + t * (secondWorld.x - firstWorld.x), firstWorld.y + t * (secondWorld.y - firstWorld.y),
               firstWorld.z + t * (secondWorld.z - firstWorld.z)};
  // Grid snapping comes first, and object snapping then starts from the view position of the point
  // it left, so an object snap has the last word.
  if (w.gridSnap) SnapToGrid(window, &p);
  if (w.objectSnap) {
    ModelPoint v = p;
    ProjectToView(window, &v);
    SnapToObjects(window, clickH, clickV, &v, &p, nullptr);
  }
  // BuildWireHelix adds the base to axial values in plane coordinates, so the base has to be in
  // the same frame.
  if (reference) WorldToPlane(reference, &p, false);
  base[0] = p.x, base[1] = p.y, base[2] = p.z;
}

std::int32_t BuildWireHelix(std::int16_t window, std::int16_t* axis, std::int16_t* plane, std::int32_t clickH,
                            std::int32_t clickV, double radius, double anglePerStep, double risePerStep,
                            double axialOffset, std::int32_t steps, std::int16_t mode, std::int16_t variant,
                            double base[3], std::uint8_t* tempPlane, std::int16_t* savedPlane) {
  if (steps < 1) return -1;
  if (mode >= 1) {
    *tempPlane = 0;
    if (*axis == 6) {
      if (!SetHelixPlaneOnPickedSegment(window, axis, plane, savedPlane)) return -1;
      *tempPlane = 1;
      // The temporary plane has its origin at the segment's start, so a zero base starts the helix
      // there.
      base[0] = base[1] = base[2] = 0;
    }
    if (variant == 0 || variant == 1) HelixBasePointFromClick(window, *plane, clickH, clickV, *axis, base, *plane);
  }
  const std::int32_t n = steps;
  std::int32_t index = -1;
  if (mode >= 1) {
    // n steps need n + 1 points, and one segment record per point, since the last record only
    // holds the end vertex.
    index = NewReservedToolObject(window, 1, 1, n + 1, n + 1);
    if (index < 0) {
      if (*tempPlane) RestoreReferencePlanes(window, *savedPlane);
      return -1;
    }
    finishHelixObject(window, index);
  } else {
    index = *gWindowRecords[window].project.lastObject;
    if (index < 0 || ReserveNewObjectArrays(window, index, 1, 1, n + 1, n + 1)) return -1;
  }
  ObjectRecord* o = helixObject(window, index);
  // Fetched only now, because an axis code of 6 has by this time changed *plane to 3 and set up
  // the temporary plane.
  const ReferencePlane* reference = *plane >= 0 ? WindowReferencePlane(window, static_cast<std::int16_t>(*plane & 3))
                                                : nullptr;
  const HelixOptions& h = gHelixOptions;
  const std::int32_t firstSegment = o->lastSegment + 1, outline = o->lastOutline + 1;
  for (std::int32_t i = 0; i <= n; ++i) {
    // The factors fall evenly to the path scales at i = n. With a scale of 0.5 and n = 10 the step
    // is 0.05, so the last radius is halved. The axial factor multiplies the whole rise so far:
    // with a rise of 1, point 5 is at 0.75 * 5 = 3.75 and point 10 at 5, so the pitch tightens.
    const double ri = h.scalePath ? 1 - i * gHelixWidthScaleStep : 1;
    const double ai = h.scalePath ? 1 - i * gHelixLengthScaleStep : 1;
    const double axial = ai * risePerStep * i + base[*axis] + axialOffset;
    ModelPoint p = HelixAxisPoint(*axis, i * anglePerStep, ri * radius, axial);
    // Points-only output skips both the conversion to world coordinates and the segments; the
    // caller has to do the conversion and restore the planes.
    if (variant == 1) {
      AddObjectPoint(o, &p);
      continue;
    }
    if (reference) PlaneToWorld(reference, &p);
    const std::int32_t point = AddObjectPoint(o, &p);
    AppendSegment(o, point, outline, 0);
  }
  if (variant != 1) {
    // -1 at both ends marks the chain as open; BuildWireHelixAlongPath reads the same mark when a
    // helix serves as its path.
    o->segments[firstSegment].previous = -1;
    o->segments[o->lastSegment].next = -1;
    AppendOutline(o, firstSegment, o->lastFace + 1, 0);
    // A single outline forms a ring of one, so it links to itself.
    o->outlines[outline].previous = o->outlines[outline].next = outline;
    AppendFace(o, outline, 0, 0);
    DrawNewObjectInViews(window, index);
    if (*tempPlane) RestoreReferencePlanes(window, *savedPlane);
  }
  if (mode == 2) {
    RecordUndoStep(window, kStepCreated, index);
    ++gUndoStepCount;
  }
  return index;
}

// Screws and stairs leave before HelixStepCount, so its limits do not apply to them here. Of the
// remaining variants, 0 takes its rise from the options and the others take it from the length of
// the picked segment.
std::int32_t GenerateHelixObject(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                                 std::int32_t clickV, std::int16_t variant) {
  if (variant == 1) return BuildScrewBolt(window, axis, plane, clickH, clickV, variant);
  if (variant == 2) return BuildSpiralStair(window, axis, plane, clickH, clickV, nullptr);
  std::int32_t n = 0;
  double total = 0;
  if (!HelixStepCount(&n, &total)) return -1;
  const HelixOptions& h = gHelixOptions;
  const double cycles = total / kHelixTwoPi;
  double rise = h.length;
  double base[3] = {0, 0, 0};
  if (variant == 0) {
    // The length is the whole height in mode 0, the height per turn in mode 1 and otherwise the
    // height per step. With length 30, 60 steps and 5 turns the rise is 0.5, 2.5 or 30.
    if (h.angleMode == 0)
      rise = h.length / n;
    else if (h.angleMode == 1)
      rise = cycles / n * h.length;
  } else {
    const PickList* list = gWindowRecords[window].pickList;
    if (!list || list->last < 0) return -1;
    const PickEntry& e = list->entries[list->last];
    if (e.kind != kPickSegment || e.object < 0 || e.object > *gWindowRecords[window].project.lastObject) return -1;
    const ObjectRecord* o = helixObject(window, e.object);
    if (!ObjectSlotInUse(o) || e.subEntity < 0 || e.subEntity > o->lastSegment || o->segments[e.subEntity].next < 0)
      return -1;
    const ModelPoint& a = o->points[o->segments[e.subEntity].startPoint];
    const ModelPoint& b = o->points[o->segments[o->segments[e.subEntity].next].startPoint];
    // The segment's length is shared among the steps, so without length scaling the helix ends
    // level with the segment's end.
    rise = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) / n;
  }
  gHelixWidthScaleStep = (1 - h.pathWidthScale) / n;
  gHelixLengthScaleStep = (1 - h.pathLengthScale) / n;
  std::uint8_t temp = 0;
  std::int16_t saved = 0;
  return BuildWireHelix(window, &axis, &plane, clickH, clickV, h.radius, total / n, rise, 0, n, 2, variant, base,
                        &temp, &saved);
}

// Works in three stages: a ring of the helix radius is placed at each path vertex, the path is
// divided into equal lengths, and each division takes a point between two neighbouring rings. The
// ring and the placed copies are temporary objects, deleted once the result is built.
std::int32_t BuildWireHelixAlongPath(std::int16_t window) {
  const PickList* list = gWindowRecords[window].pickList;
  if (!list || list->last < 0) return -1;
  const std::int32_t pathIndex = list->entries[list->last].object;
  if (pathIndex < 0 || pathIndex > *gWindowRecords[window].project.lastObject) return -1;
  ObjectRecord* path = helixObject(window, pathIndex);
  if (!ObjectSlotInUse(path) || path->lastOutline < 0 || path->lastPoint < 0) return -1;
  // The path's vertices in walk order, by their segments.
  std::vector<std::int32_t> walk;
  const std::int32_t first = path->outlines[0].firstSegment;
  // The walk ends at a missing next or back at the first segment; the count stops it if the links
  // loop without returning there.
  for (std::int32_t s = first, k = 0; s >= 0 && k <= path->lastSegment; ++k) {
    walk.push_back(s);
    s = path->segments[s].next;
    if (s == first) break;
  }
  const auto k = static_cast<std::int32_t>(walk.size());
  // Three vertices are needed to define the path's plane.
  if (k < 3) return -3;
  const bool closed = path->segments[first].previous >= 0;
  // Goes through the object array on each call, so it stays usable after new objects have made the
  // array grow.
  auto vertex = [&](std::int32_t i) -> ModelPoint& {
    return helixObject(window, pathIndex)->points[helixObject(window, pathIndex)->segments[walk[i]].startPoint];
  };

  std::int32_t n = 0;
  double total = 0;
  if (!HelixStepCount(&n, &total)) return -1;
  const HelixOptions& h = gHelixOptions;
  const double perTurn = kHelixTwoPi / std::fabs(total / n);
  // Points per turn outside what a ring can hold build nothing.
  if (!(perTurn >= 1) || perTurn > 32767) return -1;
  const auto m = ClampToInteger<std::int32_t>(perTurn);
  // A closed helix must come back to the ring point it left, so n is rounded up to whole turns:
  // 100 steps with 36 points per turn become 108.
  if (closed && n % m != 0) n = (n / m + 1) * m;
  const double a = kHelixTwoPi / m;
  gHelixWidthScaleStep = (1 - h.pathWidthScale) / n;

  // The path's own frame, its points in plane coordinates until the end.
  std::int16_t savedPlane = 0;
  {
    // The frame is set at the first vertex of a closed path, between its two neighbours, and at
    // the second vertex of an open one.
    const ModelPoint p0 = closed ? vertex(k - 1) : vertex(0);
    const ModelPoint p1 = closed ? vertex(0) : vertex(1);
    const ModelPoint p2 = closed ? vertex(1) : vertex(2);
    SetTempPlaneThroughPoints(window, &p2, &p1, &p0, &savedPlane);
  }
  // The path's frame is kept: the sweep restores the window's planes before the path
  // points go back through it.
  const ReferencePlane frameCopy = *WindowReferencePlane(window, 3);
  const ReferencePlane* frame = &frameCopy;
  // From here the path object itself is in plane coordinates. A return before the points are
  // converted back must go through cleanUp, or the user's path stays displaced.
  for (std::int32_t i = 0; i <= path->lastPoint; ++i) WorldToPlane(frame, &path->points[i], false);
  std::int32_t section = -1, stations = -1, result = -1;
  auto cleanUp = [&]() {
    if (stations >= 0) DeleteTemporaryObject(window, stations);
    if (section >= 0) DeleteTemporaryObject(window, section);
    ObjectRecord* p = helixObject(window, pathIndex);
    for (std::int32_t i = 0; i <= p->lastPoint; ++i) PlaneToWorld(frame, &p->points[i]);
    RestoreReferencePlanes(window, savedPlane);
  };

  // The cross-section: a ring of m points of the helix radius.
  section = NewReservedToolObject(window, 1, 1, m, m);
  if (section < 0) {
    cleanUp();
    return -1;
  }
  finishHelixObject(window, section);
  {
    ObjectRecord* s = helixObject(window, section);
    std::vector<std::int32_t> ring;
    // The ring starts on the y axis and turns towards x: with m = 4 the points are (0, r), (r, 0),
    // (0, -r) and (-r, 0).
    for (std::int32_t l = 0; l < m; ++l) {
      const ModelPoint p{std::sin(l * a) * h.radius, std::cos(l * a) * h.radius, 0};
      ring.push_back(AddObjectPoint(s, &p));
    }
    if (m >= 3)
      AddFace(s, m, ring.data());
    else {
      // A ring of one or two points still gives the sweep its points.
      const std::int32_t seg0 = s->lastSegment + 1;
      for (std::int32_t l = 0; l < m; ++l) AppendSegment(s, ring[l], 0, 0);
      LinkSegments(s, seg0 + m - 1, seg0);
      AppendOutline(s, seg0, 0, 0);
      s->outlines[0].previous = s->outlines[0].next = 0;
      AppendFace(s, 0, 0, 0);
    }
  }
  // The stations: m copies of each path vertex.
  stations = NewReservedToolObject(window, 1, 1, 1, k * m);
  if (stations < 0) {
    stations = -1;
    cleanUp();
    return -1;
  }
  finishHelixObject(window, stations);
  // Ring j occupies points j * m to j * m + m - 1. The scaling and sampling below rely on this
  // layout.
  for (std::int32_t j = 0; j < k; ++j) {
    const ModelPoint v = vertex(j);
    for (std::int32_t l = 0; l < m; ++l) AddObjectPoint(helixObject(window, stations), &v);
  }
  // The three settings changed for the placement are shared with the sweep tool, so they are put
  // back before the result is tested.
  SweepOptions saved = gSweepOptions;
  gSweepOptions.scaleSource = 0;
  gSweepOptions.rotateSource = 0;
  gSweepOptions.sweepType = 0;
  const ModelPoint offset{0, 0, 0};
  const std::int16_t placed =
      PlaceSectionsAlongPath(window, section, stations, k, m, 1, &offset, closed ? 1 : 0, &savedPlane);
  gSweepOptions.scaleSource = saved.scaleSource;
  gSweepOptions.rotateSource = saved.rotateSource;
  gSweepOptions.sweepType = saved.sweepType;
  if (!placed) {
    // The placement deletes both objects when it refuses.
    if (!ObjectSlotInUse(helixObject(window, stations))) stations = -1;
    if (!ObjectSlotInUse(helixObject(window, section))) section = -1;
    cleanUp();
    return -1;
  }

  // The path's length and the samples every L / n along it.
  std::vector<double> edge;
  double L = 0;
  for (std::int32_t j = 0; j < k; ++j) {
    const std::int32_t s = walk[j];
    const std::int32_t next = helixObject(window, pathIndex)->segments[s].next;
    // An open path has one edge fewer than it has vertices, while a closed one also has the edge
    // from the last vertex to the first.
    if (next < 0) break;
    const ModelPoint& u = vertex(j);
    const ModelPoint& w = vertex((j + 1) % k);
    edge.push_back(std::hypot(u.x - w.x, u.y - w.y, u.z - w.z));
    L += edge.back();
  }
  if (!(L > 0)) {
    cleanUp();
    return -1;
  }
  const double ds = L / n;
  // Each sample: the edge it lies on and the fraction along it. Never more than n + 2 slots.
  std::vector<std::int32_t> sampleEdge;
  std::vector<double> sampleFraction;
  sampleEdge.reserve(static_cast<std::size_t>(n) + 2);
  sampleFraction.reserve(static_cast<std::size_t>(n) + 2);
  sampleEdge.push_back(0);
  sampleFraction.push_back(0);
  // c is the distance from the last sample to the start of the current edge. With edges of 10 and
  // 6 and ds = 4, the first edge takes samples at 4 and 8 and leaves c = 2; the second takes them
  // at 2 and 6, so the spacing runs on across the corner.
  double c = 0;
  for (std::size_t j = 0; j < edge.size(); ++j) {
    const double e = edge[j];
    // Starting at -c makes an edge too short for a sample add its whole length to the carry.
    double last = -c;
    for (std::int32_t z = 1; z <= ClampToInteger<std::int32_t>(e / ds) + 1; ++z) {
      const double p = z * ds - c;
      // The small allowance keeps a sample that rounding has pushed just past the end of the edge.
      if (p > e + 1e-9 * e) break;
      if (sampleEdge.size() >= static_cast<std::size_t>(n) + 2) break;
      sampleEdge.push_back(static_cast<std::int32_t>(j));
      sampleFraction.push_back(e > 0 ? std::min(p / e, 1.0) : 0);
      last = p;
    }
    c = e - last;
  }
  // A closed path's last sample falls back on its first.
  if (closed && sampleEdge.size() > 1 && sampleEdge.back() == static_cast<std::int32_t>(edge.size()) - 1 &&
      sampleFraction.back() > 1 - 1e-9) {
    sampleEdge.pop_back();
    sampleFraction.pop_back();
  }
  for (std::int32_t i = 0; i <= helixObject(window, pathIndex)->lastPoint; ++i)
    PlaneToWorld(frame, &helixObject(window, pathIndex)->points[i]);
  RestoreReferencePlanes(window, savedPlane);

  // Open path with Scale Path: each ring narrows towards the end.
  if (!closed && h.scalePath) {
    double s = 0;
    ObjectRecord* st = helixObject(window, stations);
    for (std::int32_t j = 0; j < k; ++j) {
      if (j > 0) s += edge[static_cast<std::size_t>(j - 1)];
      // s is the path length up to this vertex. With a width scale of 0.5 the factor is 1 at the
      // start, 0.75 halfway and 0.5 at the end.
      const double f = 1 - (1 - h.pathWidthScale) * s / L;
      // Each ring shrinks about its own mean point, so its centre stays where it was.
      ModelPoint mean{0, 0, 0};
      for (std::int32_t l = 0; l < m; ++l) {
        const ModelPoint& p = st->points[j * m + l];
        mean = {mean.x + p.x / m, mean.y + p.y / m, mean.z + p.z / m};
      }
      for (std::int32_t l = 0; l < m; ++l) {
        ModelPoint& p = st->points[j * m + l];
        p = {mean.x + (p.x - mean.x) * f, mean.y + (p.y - mean.y) * f, mean.z + (p.z - mean.z) * f};
      }
    }
  }

  const auto S = static_cast<std::int32_t>(sampleEdge.size()) - 1;
  result = NewReservedToolObject(window, 1, 1, S + 1, S + 1);
  if (result < 0) {
    // The path points are back in world coordinates already.
    if (stations >= 0) DeleteTemporaryObject(window, stations);
    if (section >= 0) DeleteTemporaryObject(window, section);
    return -1;
  }
  RecordUndoStep(window, kStepCreated, result);
  ++gUndoStepCount;
  {
    ObjectRecord* r = helixObject(window, result);
    const ObjectRecord* st = helixObject(window, stations);
    // Moving one ring point per sample makes the winding: with m = 36, sample 40 uses point 4 of
    // its rings. The point is interpolated between the rings at the two ends of the sample's edge.
    for (std::int32_t q = 0; q <= S; ++q) {
      const std::int32_t turn = q % m;
      const std::int32_t ring = sampleEdge[static_cast<std::size_t>(q)];
      // The remainder brings the closing edge of a closed path back to ring 0.
      const std::int32_t nextRing = (ring + 1) % k;
      const ModelPoint& p0 = st->points[ring * m + turn];
      const ModelPoint& p1 = st->points[nextRing * m + turn];
      const double t = sampleFraction[static_cast<std::size_t>(q)];
      const ModelPoint p{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.z + (p1.z - p0.z) * t};
      AppendSegment(r, AddObjectPoint(r, &p), 0, 0);
    }
    if (closed) {
      // Sample n was dropped for a closed path, so the last remaining segment joins the first
      // without a doubled point.
      LinkSegments(r, S, 0);
    } else {
      r->segments[0].previous = -1;
      r->segments[S].next = -1;
    }
    AppendOutline(r, 0, 0, 0);
    r->outlines[0].previous = r->outlines[0].next = 0;
    AppendFace(r, 0, 0, 0);
  }
  finishHelixObject(window, result);
  DrawNewObjectInViews(window, result);
  DeleteTemporaryObject(window, stations);
  DeleteTemporaryObject(window, section);
  return result;
}
