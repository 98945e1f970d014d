/*
 * Raises, lowers or drags the points of a closed mesh around one of its points, with a profile
 * giving the height over a polygon or over a band along a path. DoMeshMoveTool settles the
 * operands, sets a temporary movement plane through the base point, collects the footprint and the
 * drag, then applies RadialMeshMove or PathMeshMove in plane coordinates and converts back.
 * BuildMeshMovePreview lays out the footprint and records a plan that LiftMeshMovePreview needs
 * for moving it. Preview and final move share MeshMoveHeight, which reads the size and height
 * globals, so these must be set before either runs.
 */
#include "tools/generate/meshmove.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/lineinput.h"
#include "input/operands.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/shapeinput.h"
#include "model/activetool.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/triangulate.h"
#include "solids/weld.h"
#include "toolbox/memory.h"
#include "tools/generate/meshdeform.h"
#include "tools/generate/meshdrag.h"
#include "tools/options/deformoptions.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "ui/coordinates.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

// The polygon's corner radius or the band's half width, in plane units. A push also derives the
// profile's height from it.
double gMeshMoveSize = 0;
// Added to the vertical displacement when the profile is stretched. It stays 0 for a dragged move,
// where the drag alone gives the height.
double gMeshMoveHeight = 0;

namespace {

constexpr std::int16_t kMeshMoveMessages = 141;
constexpr double kMeshMoveTwoPi = 6.283185307179586;

// The new height of a point at relative distance u, or its height unchanged.
double MeshMoveHeight(const ProfileRecord& profile, double u, double z, double dz, bool* moved) {
  const bool push = gMeshMoveType != 0;
  // A push keeps the profile's proportions: size 60 with aspect 3 gives 20, and aspect 0 gives 0
  // instead of a division by zero. A stretch makes profile value 1 land at the displacement plus
  // the preset height.
  const double amplitude = push ? (profile.aspect != 0 ? gMeshMoveSize / profile.aspect : 0) : dz + gMeshMoveHeight;
  const double g = ProfileHeightAt(profile.points, profile.lastPoint, u, amplitude);
  double v = g;
  if (push) {
    // The rigid profile slides until its value 1 sits at dz, and only what has passed through the
    // plane counts. With amplitude 10 and dz 4, a g of 10 gives 4, 7 gives 1, and 5 is clamped to
    // 0. A negative dz mirrors this below the plane.
    if (dz < 0)
      v = std::min(0.0, dz + amplitude - g);
    else
      v = std::max(0.0, dz + g - amplitude);
  }
  *moved = true;
  // Mode 2 adds the profile to the present height and mode 1 replaces the height with it.
  switch (gMeshMovePoints) {
    case 2:
      return z + v;
    case 1:
      return v;
    default:
      // The profile acts as a limit here: at z 3, a v of 5 or -1 moves the point, while 2 leaves
      // it. A v of 0 moves nothing, and the cleared flag then also matters to MeshMoveRandom.
      if ((v > 0 && v > z) || (v < 0 && v < z)) return v;
      *moved = false;
      return z;
  }
}

// Bit 1 turns the scatter on and bit 2 confines it to points the profile moved. Without bit 2,
// points outside the footprint are scattered too, as the callers run this for each point the mask
// lets through.
void MeshMoveRandom(ModelPoint* p, bool moved) {
  if (!(gMeshMoveRandom & 1)) return;
  if ((gMeshMoveRandom & 2) && !moved) return;
  p->z += RandomBetween(gMeshMoveRandomMin, gMeshMoveRandomMax);
}

// A segment lacking a neighbour on either side marks an open edge. Entries with a negative start
// point are skipped as not in use.
bool MeshMoveClosed(const ObjectRecord& o) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && (o.segments[s].previous < 0 || o.segments[s].next < 0)) return false;
  return true;
}

}  // namespace

double ProfileHeightAt(const ProfilePoint* points, std::int16_t last, double u, double amplitude) {
  if (!points) return 0;
  for (std::int16_t i = 0; i < last; ++i) {
    // The span is open at its right end, so two points with equal x never match and a u exactly on
    // the last x falls through to 0.
    if (!(points[i].x <= u && u < points[i + 1].x)) continue;
    const double span = points[i + 1].x - points[i].x;
    // Too narrow to divide by reliably, so the left point's height stands for the whole span.
    if (span < 0.001) return amplitude * points[i].y;
    return amplitude * (points[i].y + (points[i + 1].y - points[i].y) * (u - points[i].x) / span);
  }
  return 0;
}

// Expects the points already in movement-plane coordinates with the base point at the origin. A
// null mask admits every point; otherwise the mask holds one byte per point.
void RadialMeshMove(ObjectRecord* object, const ModelPoint& second, double turn, double scale, std::int16_t sides,
                    const ProfileRecord& profile, const std::uint8_t* mask) {
  const double R = gMeshMoveSize;
  if (!(R > 0) || sides < 3) return;
  std::vector<ModelPoint> corners;
  for (std::int16_t i = 0; i < sides; ++i) {
    const double t = i * kMeshMoveTwoPi / sides;
    // The stretch across the polygon comes before the turn, so it follows the turned axes.
    // BuildMeshMovePreview uses the same order and signs, which keeps the drawn polygon and the
    // applied one alike.
    const double x = R * std::cos(t), y = -R * scale * std::sin(t);
    corners.push_back({x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn), 0});
  }
  for (std::int32_t k = 0; k <= object->lastPoint; ++k) {
    if (mask && !mask[k]) continue;
    ModelPoint& p = object->points[k];
    const double h = std::hypot(p.x, p.y);
    double local = R;
    // A point on the base axis has no direction, and dividing by its h would fail. It counts as
    // inside, skips the edge search and takes the profile near u 0.
    bool inside = h <= 0.00001;
    for (std::int16_t i = 0; i < sides && !inside; ++i) {
      const ModelPoint& a = corners[static_cast<std::size_t>(i)];
      const ModelPoint& b = corners[static_cast<std::size_t>((i + 1) % sides)];
      // The ray from the base point through the point against the edge.
      const double ex = b.x - a.x, ey = b.y - a.y, dx = p.x / h, dy = p.y / h;
      // Cross products solve t * d = a + s * e for the ray direction d and the edge e. A den near
      // 0 means the two are parallel, and another edge is then the one hit.
      const double den = dx * ey - dy * ex;
      if (std::fabs(den) < 1e-15) continue;
      const double t = (a.x * ey - a.y * ex) / den;       // along the ray
      const double s = (a.x * dy - a.y * dx) / den;       // along the edge
      // Only a hit in front of the base point and within the edge counts. The small slack keeps a
      // ray through a corner from slipping between two edges.
      if (t <= 0 || s < -1e-11 || s > 1 + 1e-11) continue;
      local = t;
      inside = h <= t + 1e-11;
      break;
    }
    bool moved = false;
    if (inside) {
      const double f = (R - h) / R;
      p.x += f * second.x, p.y += f * second.y;
      // The profile is read at the fraction of the way to the polygon's edge. For a square with
      // corner radius 10, the point (3, 3) has h 4.243 and an edge at 7.071, so u is 0.6.
      p.z = MeshMoveHeight(profile, local > 0 ? h / local : 0, p.z, second.z, &moved);
    }
    MeshMoveRandom(&p, moved);
  }
}

// Only the vertical part of the displacement is used, and path heights are ignored. Points and
// path must both be in movement-plane coordinates. A closed path has an extra leg from its last
// vertex back to the first.
void PathMeshMove(ObjectRecord* object, const ModelPoint& second, const ModelPoint* path, std::int32_t count,
                  bool closed, const ProfileRecord& profile, const std::uint8_t* mask) {
  const double R = gMeshMoveSize;
  if (!(R > 0) || count < 2) return;
  const std::int32_t legs = closed ? count : count - 1;
  // The legs' unit normals (left side) and, at each vertex, the direction of the cross line
  // joining the band's two mitred corners there: the sum of the adjacent legs' normals, the
  // leg's own normal at an open end or where the path turns back on itself.
  std::vector<double> nx(static_cast<std::size_t>(legs)), ny(static_cast<std::size_t>(legs));
  std::vector<bool> usable(static_cast<std::size_t>(legs));
  for (std::int32_t i = 0; i < legs; ++i) {
    const ModelPoint& a = path[i];
    const ModelPoint& b = path[(i + 1) % count];
    const double lx = b.x - a.x, ly = b.y - a.y, len = std::hypot(lx, ly);
    // Repeated vertices give a leg without direction. It is marked unusable, since a zero normal
    // would put every point at distance 0 from it.
    usable[static_cast<std::size_t>(i)] = len >= 1e-9;
    nx[static_cast<std::size_t>(i)] = len >= 1e-9 ? -ly / len : 0;
    ny[static_cast<std::size_t>(i)] = len >= 1e-9 ? lx / len : 0;
  }
  auto crossAt = [&](std::int32_t vertex, std::int32_t leg, double* mx, double* my) {
    const std::size_t l = static_cast<std::size_t>(leg);
    *mx = nx[l], *my = ny[l];
    std::int32_t other = vertex == leg ? leg - 1 : leg + 1;  // the other leg at the vertex
    if (closed) other = (other + legs) % legs;
    if (other < 0 || other >= legs || other == leg || !usable[static_cast<std::size_t>(other)]) return;
    const std::size_t o = static_cast<std::size_t>(other);
    // Opposite normals sum to nearly zero and would leave the cross line without a direction.
    if (nx[l] * nx[o] + ny[l] * ny[o] < -1 + 1e-9) return;
    *mx = nx[l] + nx[o], *my = ny[l] + ny[o];
  };
  for (std::int32_t k = 0; k <= object->lastPoint; ++k) {
    if (mask && !mask[k]) continue;
    ModelPoint& p = object->points[k];
    bool moved = false;
    for (std::int32_t i = 0; i < legs; ++i) {
      if (!usable[static_cast<std::size_t>(i)]) continue;
      const std::int32_t j = (i + 1) % count;
      const ModelPoint& a = path[i];
      const ModelPoint& b = path[j];
      // The leg's unit direction, recovered by turning its left normal a quarter turn clockwise.
      const double ux = ny[static_cast<std::size_t>(i)], uy = -nx[static_cast<std::size_t>(i)];
      const double d = std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux);
      if (d > R + 0.001) continue;
      // Ahead of the cross line at the leg's start, behind the one at its end (both
      // measured along the leg's direction).
      double mx, my;
      crossAt(i, i, &mx, &my);
      // The cross product tells the side of the cross line, but its sign depends on which way that
      // line points. The factor turns it so that positive means further along the leg.
      const double start = ((p.y - a.y) * mx - (p.x - a.x) * my) * (uy * mx - ux * my > 0 ? 1 : -1);
      crossAt(j, i, &mx, &my);
      const double end = ((p.y - b.y) * mx - (p.x - b.x) * my) * (uy * mx - ux * my > 0 ? 1 : -1);
      if (start < -1e-9 || end > 1e-9) continue;
      // The clamp absorbs the 0.001 tolerance above. Leaving after the first matching leg keeps a
      // point on a shared cross line, or where bands overlap, from being raised twice.
      p.z = MeshMoveHeight(profile, std::min(d / R, 1.0), p.z, second.z, &moved);
      break;
    }
    MeshMoveRandom(&p, moved);
  }
}

namespace {

// What the last footprint was built from, for lifting it while the user edits.
struct MeshMovePreviewPlan {
  std::int16_t window = -1;
  ModelPoint base{0, 0, 0};  // movement-plane coordinates
  double size = 0;
  bool radial = true;
  std::vector<double> reach;  // per preview point: its relative distance, or 2 outside
};
// Written by BuildMeshMovePreview and read by LiftMeshMovePreview, so one plan serves all windows
// and describes the latest build. A window of -1 means nothing has been built.
MeshMovePreviewPlan gMeshMovePreviewPlan;

// Codes 4 to 7 name the same four planes seen along their normals, so the low two bits pick the
// record.
const ReferencePlane* MeshMovePreviewPlane(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  return &w.planes[w.activePlane & 3];
}

}  // namespace

// Takes the base in world coordinates but the path in plane coordinates. Returns 0 on success and
// 1 when the buffer or window is unusable or the buffer cannot grow; whatever was laid out before
// a failed growth stays in the buffer.
std::int16_t BuildMeshMovePreview(std::int16_t window, std::int32_t, const ModelPoint& base, double turn,
                                  double scale, const ModelPoint* path, std::int16_t pathCount, bool closed,
                                  PreviewBuffer* buffer) {
  if (!buffer || !buffer->lastPoint || !gWindowRecords || window < 0 || window >= gWindowSlotCount) return 1;
  const ReferencePlane* plane = MeshMovePreviewPlane(window);
  ModelPoint centre = base;
  WorldToPlane(plane, &centre, false);
  const double R = gMeshMoveSize * gProfileScale;
  // The profile's x values from the outside in; a lone rim without a selected profile.
  std::vector<double> xs;
  if (gProfileTable.current >= 0 && gProfileTable.current <= gProfileTable.last) {
    const ProfileRecord& pr = gProfileTable.profiles[gProfileTable.current];
    for (std::int16_t k = pr.lastPoint; k >= 0; --k) xs.push_back(pr.points[k].x);
  }
  if (xs.empty()) xs.push_back(1);
  MeshMovePreviewPlan& plan = gMeshMovePreviewPlan;
  plan.window = window, plan.base = centre, plan.size = R, plan.radial = gMeshMoveKind == 0;
  plan.reach.clear();
  *buffer->lastPoint = -1;
  *buffer->lastSegment = -1;
  bool full = false;
  // The plan's reach list must grow in step with the buffer, because the lift pairs them by index.
  // Once full is set it stays set, and later points and strokes are dropped.
  auto point = [&](ModelPoint q, double reach) -> std::int16_t {
    if (full || GrowPreviewBuffer(buffer, 1) != 0) return full = true, -1;
    PlaneToWorld(plane, &q);
    const std::int16_t i = ++*buffer->lastPoint;
    buffer->worldPoints[i] = q;
    buffer->pointLinks[i] = 1;
    plan.reach.push_back(reach);
    return i;
  };
  // An entry names one point: 0 starts a new stroke there and 1 draws to it from the entry before.
  // Closing a ring therefore repeats its first point's index.
  auto entry = [&](std::int16_t p, bool draw) {
    if (full || p < 0 || GrowPreviewBuffer(buffer, 1) != 0) return void(full = true);
    const std::int16_t s = ++*buffer->lastSegment;
    buffer->segmentStarts[s] = p;
    buffer->segmentEnds[s] = draw ? 1 : 0;
  };
  if (plan.radial) {
    const std::int16_t sides = std::max<std::int16_t>(gMeshMoveSides, 3);
    std::vector<std::int16_t> rings;
    for (double x : xs) {
      const std::int16_t first = static_cast<std::int16_t>(*buffer->lastPoint + 1);
      rings.push_back(first);
      for (std::int16_t i = 0; i < sides; ++i) {
        const double t = i * kMeshMoveTwoPi / sides;
        const double px = x * R * std::cos(t), py = -x * R * scale * std::sin(t);
        const ModelPoint q{centre.x + px * std::cos(turn) - py * std::sin(turn),
                           centre.y + px * std::sin(turn) + py * std::cos(turn), centre.z};
        entry(point(q, x), i != 0);
      }
      entry(first, true);
    }
    // Spokes from the centre out through every ring.
    const std::int16_t middle = point(centre, 0);
    for (std::int16_t i = 0; i < sides; ++i) {
      entry(middle, false);
      // Ring starts are kept so that corner i of each ring can be found again. With 4 sides and x
      // values 1, 0.5 and 0 the rings start at 0, 4 and 8, the centre is 12, and spoke 1 runs 12,
      // 9, 5, 1.
      for (std::size_t r = rings.size(); r-- > 0;) entry(static_cast<std::int16_t>(rings[r] + i), true);
    }
  } else if (path && pathCount >= 2) {
    const std::int32_t count = pathCount;
    const std::int32_t legs = closed ? count : count - 1;
    // Each vertex's mitred offset direction (scaled so that r times it is the corner).
    std::vector<ModelPoint> mitre(static_cast<std::size_t>(count), ModelPoint{0, 0, 0});
    auto normal = [&](std::int32_t leg, double* nx, double* ny) {
      const ModelPoint& a = path[leg];
      const ModelPoint& b = path[(leg + 1) % count];
      const double lx = b.x - a.x, ly = b.y - a.y, len = std::hypot(lx, ly);
      *nx = len > 1e-9 ? -ly / len : 0, *ny = len > 1e-9 ? lx / len : 0;
      return len > 1e-9;
    };
    for (std::int32_t k = 0; k < count; ++k) {
      double ax = 0, ay = 0, bx = 0, by = 0;
      const std::int32_t before = closed ? (k + legs - 1) % legs : k - 1;
      const bool hasBefore = before >= 0 && normal(before, &ax, &ay);
      const bool hasAfter = k < legs && normal(k, &bx, &by);
      if (hasBefore && hasAfter && ax * bx + ay * by > -1 + 1e-9) {
        // Dividing the summed normals by 1 plus their dot product keeps both offset edges at
        // distance r. For a right-angled left turn the normals (0, 1) and (-1, 0) give (-1, 1), so
        // r 2 puts the corner at (-2, 2).
        const double f = 1 / (1 + ax * bx + ay * by);
        mitre[static_cast<std::size_t>(k)] = {(ax + bx) * f, (ay + by) * f, 0};
      } else if (hasAfter) {
        mitre[static_cast<std::size_t>(k)] = {bx, by, 0};
      } else if (hasBefore) {
        mitre[static_cast<std::size_t>(k)] = {ax, ay, 0};
      }
    }
    // The innermost x gets no outline of its own, since the path line drawn afterwards stands for
    // it. A single x is the exception and is still drawn.
    for (std::size_t n = 0; n + 1 < xs.size() || (n == 0 && xs.size() == 1); ++n) {
      const double r = xs[n] * R;
      std::vector<std::int16_t> left, right;
      for (std::int32_t k = 0; k < count; ++k) {
        const ModelPoint& m = mitre[static_cast<std::size_t>(k)];
        left.push_back(point({path[k].x + r * m.x, path[k].y + r * m.y, centre.z}, xs[n]));
        right.push_back(point({path[k].x - r * m.x, path[k].y - r * m.y, centre.z}, xs[n]));
      }
      if (closed) {
        for (std::size_t k = 0; k < left.size(); ++k) entry(left[k], k != 0);
        entry(left[0], true);
        for (std::size_t k = 0; k < right.size(); ++k) entry(right[k], k != 0);
        entry(right[0], true);
      } else {
        // Out along one side, square across the far end, back along the other.
        for (std::size_t k = 0; k < left.size(); ++k) entry(left[k], k != 0);
        for (std::size_t k = right.size(); k-- > 0;) entry(right[k], true);
        entry(left[0], true);
      }
    }
    std::int16_t first = -1;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int16_t p = point({path[k].x, path[k].y, centre.z}, 0);
      if (k == 0) first = p;
      entry(p, k != 0);
    }
    if (closed) entry(first, true);
  } else {
    entry(point(centre, 0), false);
  }
  return full ? 1 : 0;
}

// Starts from the unlifted points in source at each call, so repeated calls do not add up. Only
// point positions are written, and the random scatter is not shown. Nothing is written before a
// first build or when destination is too small.
void LiftMeshMovePreview(const ModelPoint& movedCentre, const PreviewBuffer* source, PreviewBuffer* destination) {
  if (!source || !destination || !source->lastPoint || !destination->pointCapacity) return;
  const std::int32_t last = *source->lastPoint;
  if (last >= *destination->pointCapacity) return;
  const MeshMovePreviewPlan& plan = gMeshMovePreviewPlan;
  if (plan.window < 0 || !gWindowRecords || plan.window >= gWindowSlotCount) return;
  const ReferencePlane* plane = MeshMovePreviewPlane(plan.window);
  ModelPoint moved = movedCentre;
  WorldToPlane(plane, &moved, false);
  const ModelPoint second{moved.x - plan.base.x, moved.y - plan.base.y, moved.z - plan.base.z};
  ProfileRecord profile{};
  if (gProfileTable.current >= 0 && gProfileTable.current <= gProfileTable.last)
    profile = gProfileTable.profiles[gProfileTable.current];
  const double saved = gMeshMoveSize;
  // MeshMoveHeight reads this global, and the plan's size already includes gProfileScale. It must
  // be put back: a size of 50 at scale 1.2 is 60 here, and leaving 60 would make the next build
  // use 72.
  gMeshMoveSize = plan.size;
  for (std::int32_t i = 0; i <= last; ++i) {
    ModelPoint p = source->worldPoints[i];
    const double u = static_cast<std::size_t>(i) < plan.reach.size() ? plan.reach[static_cast<std::size_t>(i)] : 2;
    // Points within 0.0001 units of the rim, and those without a recorded reach, are copied as
    // they are, so the outline stays put while the inside moves.
    if (u < 1 - 0.0001 / std::max(plan.size, 0.0001)) {
      WorldToPlane(plane, &p, false);
      if (plan.radial) p.x += (1 - u) * second.x, p.y += (1 - u) * second.y;
      bool lifted = false;
      // Heights are measured from the base point's level, so its z is taken off before the call
      // and added back after.
      p.z = plan.base.z + MeshMoveHeight(profile, u, p.z - plan.base.z, second.z, &lifted);
      PlaneToWorld(plane, &p);
    }
    destination->worldPoints[i] = p;
  }
  gMeshMoveSize = saved;
}

// Returns 1 only when the mesh was changed. gMeshMoveShape chooses the footprint: 0 a dragged
// polygon, 1 a line drawn now, 2 the outline of a second picked object.
std::int16_t DoMeshMoveTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (gProfileTable.current < 0 || gProfileTable.current > gProfileTable.last) {
    ShowError(kMeshMoveMessages, 2);
    return 0;
  }
  const ProfileRecord profile = gProfileTable.profiles[gProfileTable.current];
  bool picked = false;
  // Clears only a selection this tool made itself; one the user had beforehand survives, also
  // after an error.
  auto finish = [&](std::int16_t result) {
    if (picked) ClearPickList(window, w.pickList, 1);
    return result;
  };
  std::int32_t mesh = -1, base = -1, pathObject = -1;
  if (gMeshMoveShape == 2) {
    // The mesh picked first, the path second; picked here when not both were before.
    if (w.pickList->last <= 0) {
      const std::int16_t got = PickTwoOperands(window, h, v, kPickObject);
      picked = true;
      if (got != 1) return finish(0);
    }
    if (w.pickList->last != 1) {
      ShowError(kMeshMoveMessages, 3);
      return finish(0);
    }
    mesh = w.pickList->entries[0].object;
    pathObject = w.pickList->entries[1].object;
    if (mesh < 0 || pathObject < 0) return finish(0);
    if (w.project.objects[mesh].lastFace < 1) {
      ShowError(kMeshMoveMessages, 3);
      return finish(0);
    }
    if (w.project.objects[pathObject].lastFace != 0) {
      ShowError(kMeshMoveMessages, 4);
      return finish(0);
    }
    // The base point: the mesh point nearest the click, by the larger pixel distance.
    const ProjectionRecord* projection = CachedProjection(window, mesh);
    const std::int32_t cx = w.pickList->entries[0].click1[0], cy = w.pickList->entries[0].click1[1];
    // Points 32767 or more pixels away never win, and the first of equally near points is kept.
    // Without a usable projection the base falls back to point 0.
    std::int32_t best = 32767;
    const ObjectRecord& o = w.project.objects[mesh];
    if (projection && projection->points && projection->lastPoint >= o.lastPoint)
      for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
        const std::int32_t d = std::max(std::abs(projection->points[2 * p] - cx), std::abs(projection->points[2 * p + 1] - cy));
        if (d < best) best = d, base = p;
        SpinBusyCursor(1);
      }
    if (base < 0) base = 0;
  } else {
    if (w.pickList->last < 0) {
      Point local = WindowLocalPoint(window, h, v);
      PickEntityAtPoint(window, kPickPoint, &local, 0);
      picked = true;
      if (w.pickList->last < 0) return 0;
    }
    if (w.pickList->last != 0 || w.pickList->entries[0].kind != kPickPoint) {
      ShowError(kMeshMoveMessages, 5);
      return finish(0);
    }
    mesh = w.pickList->entries[0].object;
    base = w.pickList->entries[0].subEntity;
  }
  ObjectRecord* o = &w.project.objects[mesh];
  if (HasObjectBlocks(o, kBlockAll) && AskKeepDubiousResult(14) != 1) return finish(0);
  if (!MeshMoveClosed(*o)) {
    ShowError(kMeshMoveMessages, 6);
    return finish(0);
  }
  // The base point's normal, the reference of the front mask and of the perpendicular plane.
  double* faceNormals = ComputeFaceNormals(o);
  // Failing to get normals is not fatal: the mask then stays empty, so all points take part, and
  // the active plane serves as the reference.
  double* pointNormals = faceNormals ? ComputePointNormals(o, faceNormals) : nullptr;
  const ModelPoint basePoint = o->points[base];
  const std::int16_t previousActive = w.activePlane;
  const ReferencePlane* active = WindowReferencePlane(window, static_cast<std::int16_t>(w.activePlane & 3));
  ModelPoint origin = basePoint, xPoint, third;
  double reference[3];
  if (gMeshMoveRelativeTo == 1 && pointNormals) {
    const double* n = pointNormals + 3 * base;
    reference[0] = n[0], reference[1] = n[1], reference[2] = n[2];
    // The normal turned from z by a about y, then tilted by b toward y: x stays level
    // across it, y completes the frame.
    const double a = std::atan2(n[0], n[2]);
    // With these angles x cross y gives back the normal. For the normal (0, 1, 0), a is 0 and b is
    // 90 degrees, so x is (1, 0, 0) and y is (0, 0, -1).
    const double b = std::atan2(n[1], n[2] * std::cos(a) + n[0] * std::sin(a));
    const double x[3] = {std::cos(a), 0, -std::sin(a)};
    const double y[3] = {-std::sin(a) * std::sin(b), std::cos(b), -std::cos(a) * std::sin(b)};
    xPoint = {origin.x + 1000 * x[0], origin.y + 1000 * x[1], origin.z + 1000 * x[2]};
    third = {origin.x + 1000 * y[0], origin.y + 1000 * y[1], origin.z + 1000 * y[2]};
  } else {
    ModelPoint b = basePoint, zero{0, 0, 0}, up{0, 0, 1};
    WorldToPlane(active, &b, false);
    xPoint = {b.x + 1000, b.y, b.z};
    third = {b.x, b.y + 1000, b.z};
    PlaneToWorld(active, &xPoint);
    PlaneToWorld(active, &third);
    PlaneToWorld(active, &zero);
    PlaneToWorld(active, &up);
    // Subtracting the mapped origin leaves the plane's normal as a pure direction, free of the
    // plane's position.
    reference[0] = up.x - zero.x, reference[1] = up.y - zero.y, reference[2] = up.z - zero.z;
  }
  std::vector<std::uint8_t> mask;
  if (gMeshMoveAllFaces == 0 && pointNormals) {
    mask.assign(static_cast<std::size_t>(o->lastPoint + 1), 0);
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) {
      const double* n = pointNormals + 3 * p;
      // Between unit normals, 0.3 admits points facing up to about 72 degrees away from the
      // reference.
      mask[static_cast<std::size_t>(p)] = n[0] * reference[0] + n[1] * reference[1] + n[2] * reference[2] > 0.3 ? 1 : 0;
    }
  }
  if (faceNormals) DisposePtr(reinterpret_cast<Ptr>(faceNormals));
  if (pointNormals) DisposePtr(reinterpret_cast<Ptr>(pointNormals));

  std::int16_t previousCode = 0;
  // From here until RestoreReferencePlanes the function must not return early, or the temporary
  // plane would stay in place. Failures are therefore carried in flags.
  SetTempPlaneThroughPoints(window, &xPoint, &origin, &third, &previousCode);
  // An active plane seen along its normal (codes 4 to 7) keeps that view of the movement plane.
  if (previousCode >= 4) {
    w.activePlane = 7;
    BuildViewMatrices(&w);
  }
  if (w.activePlane != previousCode) RefreshCoordinatesPalette();
  const ReferencePlane* plane = WindowReferencePlane(window, kPlaneCodeArbitrary);
  std::vector<ModelPoint> path;
  bool closedPath = false;
  // A cancelled line ends the tool with the mesh as it was.
  bool lineCancelled = false;
  if (gMeshMoveShape == 1) {
    PointPairList list{-1, 0, nullptr, nullptr};
    std::int32_t startDouble = 0, closed = 0;
    // The path is a polyline, whatever shape the tools last asked for.
    const std::int16_t savedKind = gToolInputKind, savedCount = gShapePointCount;
    // These globals steer the shape input and belong to the user's other tools, so they are put
    // back straight after the call.
    gToolInputKind = 4, gShapePointCount = 1;
    const std::int16_t drawn = TrackShapeInput(window, h, v, &list, &startDouble, &closed, 0, 1);
    gToolInputKind = savedKind, gShapePointCount = savedCount;
    if (drawn)
      for (std::int32_t i = 0; i <= list.last; ++i) path.push_back(list.points[i]);
    lineCancelled = !drawn;
    FreePointPairArrays(&list);
    closedPath = closed != 0;
    // The line runs from the base point: the click that started it picked that point,
    // though the cursor's own point lies where the pixel meets the plane it was on.
    if (path.empty())
      path.push_back(basePoint);
    else
      path[0] = basePoint;
  } else if (gMeshMoveShape == 2) {
    const ObjectRecord& p = w.project.objects[pathObject];
    const std::int32_t first = p.outlines[p.faces[0].firstOutline].firstSegment;
    // Coming back to the first segment marks the path closed, while a negative next leaves it
    // open. The size limit allows one point per segment, so a chain that never returns to its
    // start still ends.
    for (std::int32_t s = first; s >= 0 && path.size() <= static_cast<std::size_t>(p.lastSegment);) {
      path.push_back(p.points[p.segments[s].startPoint]);
      s = p.segments[s].next;
      if (s == first) {
        closedPath = true;
        break;
      }
    }
  }
  // Drawn lines and picked outlines arrive in world coordinates; from here on the path is in plane
  // coordinates, as the preview and PathMeshMove expect.
  for (ModelPoint& q : path) WorldToPlane(plane, &q, false);
  // Radial: the footprint is drawn as a polygon of the sides asked for; its corner
  // gives the size the edit starts from.
  double footprint = profile.width;
  ModelPoint corner = basePoint;
  bool accepted = !lineCancelled;
  if (gMeshMoveShape == 0) {
    PointPairList polygon{-1, 0, nullptr, nullptr};
    const std::int16_t savedKind = gToolInputKind, savedCount = gShapePointCount, savedMethod = gCircleInputMethod;
    gToolInputKind = 3, gShapePointCount = gMeshMoveSides, gCircleInputMethod = 0;
    ModelPoint centre{};
    accepted = TrackClosedShapeInput(window, h, v, &polygon, &centre, &corner) != 0;
    gToolInputKind = savedKind, gShapePointCount = savedCount, gCircleInputMethod = savedMethod;
    FreePointPairArrays(&polygon);
    ModelPoint b = basePoint, c = corner;
    WorldToPlane(plane, &b, false);
    WorldToPlane(plane, &c, false);
    footprint = std::hypot(c.x - b.x, c.y - b.y);
  }
  ModelPoint second{0, 0, 0};
  double turn = 0, scale = 1;
  gMeshMoveSize = footprint;
  gMeshMoveHeight = 0;
  // The preset interface skips the drag: size and height come from the profile, and the
  // displacement, turn and scale keep their neutral values.
  if (accepted && gMeshMoveInterface == 1) {
    gMeshMoveSize = profile.width;
    gMeshMoveHeight = profile.height;
  } else if (accepted) {
    ModelPoint q = corner;
    gProfileScale = 1;
    // The preview reads the kind and not the shape: 0 builds rings and the others build bands. It
    // has to be set before the tracking starts.
    gMeshMoveKind = static_cast<std::uint8_t>(gMeshMoveShape);
    gMeshMovePathClosed = closedPath;
    // The edit asks for the profile's form, stretched or pushed (From Path after its two picks).
    ShowToolPrompt(gMeshMoveShape == 2 ? 4 : 3, -1);
    // A line's profile is raised across the line: its edit runs on the plane along the normal.
    const std::int16_t editPlane = w.activePlane;
    if (gMeshMoveShape == 1 && editPlane < 4) w.activePlane = static_cast<std::int16_t>(editPlane + 4);
    accepted = TrackMeshMove(window, mesh, &basePoint, &q, path.empty() ? nullptr : path.data(),
                             static_cast<std::int16_t>(path.size()), &turn, &scale) != 0;
    w.activePlane = editPlane;
    // The scale is folded in only after the drag, because the preview multiplies the size by it on
    // each build. A footprint of 40 at scale 1.5 ends as 60.
    gMeshMoveSize = footprint * gProfileScale;
    WorldToPlane(plane, &q, false);
    // The moved centre's plane coordinates serve directly as the displacement, which relies on the
    // base point being the plane's origin.
    second = q;
  }
  std::int16_t result = 0;
  if (accepted && gMeshMoveSize > 0) {
    // A coordinates step is enough only when nothing but point positions will change.
    // Triangulating or dropping blocks needs the step for the whole object, so the blocks must
    // still be there when the kind is chosen.
    o = &w.project.objects[mesh];
    // Without its step the mesh is not moved: a failure could not take it back.
    if (!JournalStep(window, gDeformTriangulate || HasObjectBlocks(o, kBlockAll) ? kStepObjectChanged : kStepCoordinates,
                        mesh))
      accepted = false;
  }
  if (accepted && gMeshMoveSize > 0) {
    FreeObjectBlocks(&w.project.objects[mesh], kBlockAll);
    o = &w.project.objects[mesh];
    // The points are converted in place and the mesh is unusable elsewhere until the loop below
    // converts them back, so no exit may come between the two.
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) WorldToPlane(plane, &o->points[p], false);
    const std::uint8_t* m = mask.empty() ? nullptr : mask.data();
    if (gMeshMoveShape == 0)
      RadialMeshMove(o, second, turn, scale, gMeshMoveSides, profile, m);
    else
      PathMeshMove(o, second, path.data(), static_cast<std::int32_t>(path.size()), closedPath, profile, m);
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) PlaneToWorld(plane, &o->points[p]);
    // The move and the triangulation share one journal step, so a failed triangulation takes the
    // move back as well and the result stays 0. The redraw follows in both cases.
    if (gDeformTriangulate && !TriangulateObject(window, mesh, 1, gTriangulationMethod, nullptr)) {
      UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
      RefreshUndoMenuText(window);
      ClearRedoJournal();
    } else {
      result = 1;
    }
    RedrawObjectInViews(window, mesh, gDeformTriangulate ? 2 : 3);
  }
  // Remembered before the planes are restored, so that the palette is refreshed only when the
  // active plane really changes.
  const std::int16_t movementCode = w.activePlane;
  RestoreReferencePlanes(window, previousCode);
  w.activePlane = previousActive;
  if (movementCode != previousActive) RefreshCoordinatesPalette();
  SpinBusyCursor(2);
  return finish(result);
}
