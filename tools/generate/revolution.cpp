/*
 * Turns a one-face source shape about a coordinate axis into a surface, a solid or a helix.
 * CheckRevolutionProfile has to run first, as it may move end points of the source and gives the
 * reverse flag; RevolutionVariant then chooses the layout and may reorder the source's points.
 * BuildRevolutionFaces takes both results, copies the profile, lays down levels of turned points
 * and joins neighbouring levels with faces. Flat neighbours may then be merged by
 * JoinCoplanarFaces. A helix also needs SolidHelixSteps beforehand, because the rise per step
 * reaches the point calculation through a global.
 */
#include "tools/generate/revolution.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/outlinemeasures.h"
#include "model/planes.h"
#include "model/topology.h"
#include "solids/sweepcopies.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/helices.h"
#include "tools/options/generationdialogs.h"

// Signed rise along the axis from one level to the next. helixPoint multiplies it by the level
// number, so it has to be set before a helix is built.
double gHelixRisePerStep = 0;
// The four scale steps hold the loss per level: level j is scaled by 1 - j * step. A final scale
// of 0.5 over 10 steps gives a step of 0.05, so level 4 has the factor 0.8.
double gHelixScaleXStep = 0;
double gHelixScaleYStep = 0;
double gHelixWidthScaleStep = 0;
double gHelixLengthScaleStep = 0;
// The centre that source scaling and source rotation work about, taken from the unturned profile.
// helixPoint moves only a copy of it, so it stays the same for all levels of one build.
ModelPoint gHelixSourceCentre{0, 0, 0};

namespace {

constexpr double kLatheTwoPi = 2 * std::numbers::pi;

double& lathCoord(ModelPoint& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }
double lathCoord(const ModelPoint& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

// The points of each outline of the face in walk order, with their closed flags.
struct LatheProfile {
  // outlines[i] and closed[i] belong together. Level points are laid down in this order, so a
  // corner's number follows from the level's first point, the outline's offset and the place in
  // the outline.
  std::vector<std::vector<ModelPoint>> outlines;
  std::vector<bool> closed;
  // Points over all outlines, which is also the number of points one level takes in variant 212.
  std::int32_t total = 0;
};

// Copies the points, so later changes to the source do not reach the profile. Outlines and
// segments are followed through their next links until the walk returns to its start or meets an
// index out of range; the counters end the walk even if the links never lead back.
LatheProfile latheProfileOf(const ObjectRecord* o, std::int32_t face) {
  LatheProfile profile;
  const std::int32_t first = o->faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t n = 0; outline >= 0 && outline <= o->lastOutline && n <= o->lastOutline; ++n) {
    std::vector<ModelPoint> pts;
    const std::int32_t s0 = o->outlines[outline].firstSegment;
    std::int32_t s = s0;
    for (std::int32_t k = 0; s >= 0 && s <= o->lastSegment && k <= o->lastSegment; ++k) {
      pts.push_back(o->points[o->segments[s].startPoint]);
      s = o->segments[s].next;
      if (s == s0) break;
    }
    // A first segment with a previous one marks a closed outline. An open outline also has a
    // record for its last point, so m points stand for m edges when closed and m - 1 when open.
    profile.closed.push_back(s0 >= 0 && o->segments[s0].previous >= 0);
    profile.total += static_cast<std::int32_t>(pts.size());
    profile.outlines.push_back(std::move(pts));
    outline = o->outlines[outline].next;
    if (outline == first) break;
  }
  return profile;
}

// The profile walked the other way; a closed outline keeps its first point.
void reverseLatheProfile(LatheProfile* profile) {
  for (std::size_t i = 0; i < profile->outlines.size(); ++i) {
    auto& pts = profile->outlines[i];
    if (profile->closed[i] && pts.size() > 1)
      std::reverse(pts.begin() + 1, pts.end());
    else
      std::reverse(pts.begin(), pts.end());
  }
}

// The radial coordinate lying in the profile's plane, by the plane's dominant code.
int radialInPlane(std::int16_t axis, std::int16_t dominant) {
  // Plane codes 1 xy, 2 yz and 3 zx have the normals z, x and y. The coordinate numbers add up to
  // 3, so axis 0 with code 1 gives 3 - 0 - 2 = 1, which is y. When the plane lies across the axis,
  // both radial coordinates are in it and the one after the axis is taken.
  const int normal = dominant == 1 ? 2 : dominant == 2 ? 0 : 1;
  if (normal == axis) return (axis + 1) % 3;
  return 3 - axis - normal;
}

std::int16_t profileDominantPlane(const ObjectRecord* o, std::int32_t outline) {
  Plane plane{};
  if (o->segments[o->outlines[outline].firstSegment].previous >= 0)
    OutlinePlane(o, outline, &plane);
  else
    OpenOutlinePlane(o, outline, &plane);
  const double n[3] = {plane.a, plane.b, plane.c};
  return DominantAxis(n);
}

// Appends one level of the helix; the point as the helix level turns it.
ModelPoint helixPoint(std::int16_t axis, int radial, const ModelPoint& source, std::int32_t j, double angle) {
  // The order of steps matters. The source is scaled about the unmoved centre, path scaling then
  // shifts point and centre together, and the rotation turns about that shifted centre; only then
  // does the point go round the axis and along it. Each level starts from the untouched source
  // point, so rounding does not pile up from level to level.
  ModelPoint p = source;
  ModelPoint c = gHelixSourceCentre;
  const HelixOptions& h = gHelixOptions;
  if (h.scaleSource) {
    lathCoord(p, axis) = lathCoord(c, axis) + (lathCoord(p, axis) - lathCoord(c, axis)) * (1 - j * gHelixScaleXStep);
    lathCoord(p, radial) =
        lathCoord(c, radial) + (lathCoord(p, radial) - lathCoord(c, radial)) * (1 - j * gHelixScaleYStep);
  }
  if (h.scalePath) {
    // Shifts the level radially without changing its size: a centre at 10 with the factor 0.8 goes
    // to 8, and the point moves by -2.
    const double moved = lathCoord(c, radial) * (1 - j * gHelixWidthScaleStep);
    lathCoord(p, radial) += moved - lathCoord(c, radial);
    lathCoord(c, radial) = moved;
  }
  if (h.rotateSource) {
    const double a = j * h.sourceRotation;
    const double u = lathCoord(p, axis) - lathCoord(c, axis), v = lathCoord(p, radial) - lathCoord(c, radial);
    lathCoord(p, axis) = lathCoord(c, axis) + u * std::cos(a) - v * std::sin(a);
    lathCoord(p, radial) = lathCoord(c, radial) + u * std::sin(a) + v * std::cos(a);
  }
  LatheRotatePoint(axis, angle, &p);
  // The factor shortens the whole rise so far, not just one step: at level 10 with a rise of 2 and
  // a factor of 0.5 the point moves 10 along the axis instead of 20.
  const double lengthFactor = h.scalePath ? 1 - j * gHelixLengthScaleStep : 1;
  lathCoord(p, axis) += lengthFactor * j * gHelixRisePerStep;
  return p;
}

// Faces collected for the back side of an open profile's surface.
using LatheFaceList = std::vector<std::vector<std::int32_t>>;

// Takes at most four corners, the size of the buffer. With a back list the same corners are also
// stored in reverse order, to become the opposite face once the front faces are in; a null list
// means a one-sided surface.
bool addLatheFace(ObjectRecord* target, std::initializer_list<std::int32_t> list, LatheFaceList* back) {
  std::int32_t corners[4];
  std::int32_t n = 0;
  for (std::int32_t c : list) corners[n++] = c;
  if (!AddFace(target, n, corners)) return false;
  if (back) back->emplace_back(std::make_reverse_iterator(corners + n), std::make_reverse_iterator(corners));
  return true;
}

// The point turned by an angle whose cosine and sine are given.
void latheTurn(std::int16_t axis, double c, double s, ModelPoint* p) {
  // Read before anything is written, since both formulas need the old pair. A quarter turn takes y
  // to -z about x, x to z about y, and x to -y about z.
  const double x = p->x, y = p->y, z = p->z;
  switch (axis) {
    case 0:
      p->y = y * c + z * s;
      p->z = z * c - y * s;
      break;
    case 1:
      p->x = x * c - z * s;
      p->z = x * s + z * c;
      break;
    default:
      p->x = x * c + y * s;
      p->y = y * c - x * s;
      break;
  }
}

// Quads between two levels of the whole profile (variant 212).
bool generalSideFaces(const LatheProfile& profile, ObjectRecord* target, std::int32_t a, std::int32_t b,
                      LatheFaceList* back) {
  // a and b are the first point numbers of the two levels, and the offset steps past the outlines
  // already done. A closed outline of 4 points wraps k1 from 3 to 0 and gives 4 quads; an open one
  // gives 3.
  std::int32_t offset = 0;
  for (std::size_t i = 0; i < profile.outlines.size(); ++i) {
    const auto m = static_cast<std::int32_t>(profile.outlines[i].size());
    const std::int32_t edges = profile.closed[i] ? m : m - 1;
    for (std::int32_t k = 0; k < edges; ++k) {
      const std::int32_t k1 = (k + 1) % m;
      if (!addLatheFace(target, {a + offset + k, a + offset + k1, b + offset + k1, b + offset + k}, back))
        return false;
    }
    offset += m;
  }
  return true;
}

}  // namespace

void LatheRotatePoint(std::int16_t axis, double angle, ModelPoint* p) { latheTurn(axis, std::cos(angle), std::sin(angle), p); }

void SlideEndPointOntoAxisPlane(ObjectRecord* object, std::int16_t coordinate, std::int32_t endPoint,
                                std::int32_t neighbour) {
  ModelPoint& e = object->points[endPoint];
  const ModelPoint& q = object->points[neighbour];
  const int c = coordinate - 1;
  const double ec = lathCoord(e, c), qc = lathCoord(q, c);
  // t is where the line from the end to its neighbour reaches zero. An end at -1 and a neighbour
  // at 3 give -1 / -4 = 0.25; an end at 1 and a neighbour at 3 give -0.5, which extends the line
  // beyond the end. If the two differ by less than 0.001 the division is skipped and only the
  // coordinate itself is zeroed.
  if (std::fabs(ec - qc) >= 0.001) {
    const double t = ec / (ec - qc);
    for (int i = 0; i < 3; ++i)
      if (i != c) lathCoord(e, i) += t * (lathCoord(q, i) - lathCoord(e, i));
  }
  lathCoord(e, c) = 0;
}

// The axis argument is a plane code from 1 to 3, as DominantAxis gives it, not the 0 to 2 axis
// code used by the functions that turn points.
double OutlineArea(std::int16_t axis, const ObjectRecord* object, std::int32_t outline) {
  return OutlineSignedArea(object, outline, axis);
}

std::int16_t CheckRevolutionProfile(ObjectRecord* source, std::int32_t face, std::int16_t axis,
                                    std::int16_t* reverse) {
  // reverse may be null. It is cleared before the first refusal, so a return of 1 leaves it at 0.
  if (reverse) *reverse = 0;
  if (face < 0 || face > source->lastFace || source->lastPoint < 0) return 1;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::int32_t i = 0; i <= source->lastPoint; ++i)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], lathCoord(source->points[i], c));
      hi[c] = std::max(hi[c], lathCoord(source->points[i], c));
    }
  const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // An end counts as near the axis within a tenth of the largest extent, held between 1e-5 and 3:
  // an extent of 20 gives 2, one of 50 gives 3. The box covers all points of the source, not only
  // those of this face.
  const double tolerance = std::clamp(extent / 10, 1e-5, 3.0);

  const std::int32_t outline = source->faces[face].firstOutline;
  if (outline < 0) return 1;
  Plane plane{};
  const std::int32_t firstSeg = source->outlines[outline].firstSegment;
  const bool closed = firstSeg >= 0 && source->segments[firstSeg].previous >= 0;
  if (closed)
    OutlinePlane(source, outline, &plane);
  else
    OpenOutlinePlane(source, outline, &plane);
  const double normal[3] = {plane.a, plane.b, plane.c};
  const std::int16_t dominant = DominantAxis(normal);
  // The point 100 along the axis lies on the plane a x + b y + c z = d.
  const bool containsAxis = std::fabs(100 * normal[axis] - plane.d) < 1e-5;
  const int r1 = (axis + 1) % 3, r2 = (axis + 2) % 3;

  // The outline's segments in walk order.
  std::vector<std::int32_t> segs;
  for (std::int32_t s = firstSeg, k = 0; s >= 0 && k <= source->lastSegment; ++k) {
    segs.push_back(s);
    s = source->segments[s].next;
    if (s == firstSeg) break;
  }
  // Gives a reference into the source, so the checks after the slides read the moved points.
  auto pointOf = [&](std::size_t i) -> ModelPoint& { return source->points[source->segments[segs[i]].startPoint]; };
  auto radialDistance = [&](const ModelPoint& p) { return std::hypot(lathCoord(p, r1), lathCoord(p, r2)); };

  if (containsAxis) {
    if (!closed && segs.size() >= 2) {
      const int radial = radialInPlane(axis, dominant);
      auto slide = [&](std::size_t end, std::size_t neighbour) {
        const double e = lathCoord(pointOf(end), radial), q = lathCoord(pointOf(neighbour), radial);
        // An end beyond the axis is cut back to it, and a near end is moved onto it. An end
        // already within 1e-5 is left alone unless its neighbour lies on the other side.
        const bool otherSide = (e > 0 && q < 0) || (e < 0 && q > 0);
        const bool near = std::fabs(e) < tolerance && std::fabs(e) > 1e-5;
        if (otherSide || near)
          SlideEndPointOntoAxisPlane(source, static_cast<std::int16_t>(radial + 1),
                                     source->segments[segs[end]].startPoint,
                                     source->segments[segs[neighbour]].startPoint);
      };
      // On a two-point profile the second slide already sees the moved first point as its
      // neighbour.
      slide(0, 1);
      slide(segs.size() - 1, segs.size() - 2);
    }
    // Three cases are refused: all points on the axis, points on both sides of it in one radial
    // coordinate, and an edge with both ends on the axis, which would sweep no area.
    bool off = false, above[2] = {false, false}, below[2] = {false, false};
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const ModelPoint& p = pointOf(i);
      if (radialDistance(p) > 1e-5) off = true;
      const double r[2] = {lathCoord(p, r1), lathCoord(p, r2)};
      for (int k = 0; k < 2; ++k) {
        if (r[k] > 1e-5) above[k] = true;
        if (r[k] < -1e-5) below[k] = true;
      }
      const std::int32_t next = source->segments[segs[i]].next;
      if (next >= 0 && radialDistance(p) < 1e-7 &&
          radialDistance(source->points[source->segments[next].startPoint]) < 1e-7)
        return 1;
    }
    if (!off || (above[0] && below[0]) || (above[1] && below[1])) return 1;
  }

  const std::int16_t o = OutlineOrientation(source, outline, dominant);
  auto some = [&](int c, int sign) {
    for (std::size_t i = 0; i < segs.size(); ++i)
      if (sign * lathCoord(pointOf(i), c) > 0) return true;
    return false;
  };
  // Which side the profile lies on decides whether its faces would come out inward.
  struct SideRule {
    std::int16_t axis, plane;
    int coordinate, sign;
  };
  static constexpr SideRule kLatheSideRules[] = {{0, 3, 2, -1}, {0, 1, 1, +1}, {1, 1, 0, -1},
                                                 {1, 2, 2, +1}, {2, 2, 1, -1}, {2, 3, 0, +1}};
  // Stays 0 for orientation 0 and for a plane across the axis, which has no row in the table. For
  // axis 0 and plane 1 the row tests y with sign +1: a positive orientation needs some point with
  // y > 0 to give 1, a negative one some point with y < 0.
  std::int16_t flag = 0;
  for (const SideRule& rule : kLatheSideRules)
    if (rule.axis == axis && rule.plane == dominant && o != 0)
      flag = (o > 0 && some(rule.coordinate, rule.sign)) || (o < 0 && some(rule.coordinate, -rule.sign)) ? 1 : 0;
  if (reverse) *reverse = flag;
  return 0;
}

std::int16_t RevolutionVariant(std::int32_t sourceIndex, ObjectRecord* source, std::int32_t face,
                               std::int16_t closed, std::int16_t axis) {
  (void)sourceIndex;
  // Closed profiles and helices take the general layout even where a point touches the axis, so no
  // shared pole is made for them.
  if (closed || gRevolutionType == 1) return 212;
  const LatheProfile profile = latheProfileOf(source, face);
  if (profile.outlines.empty() || profile.outlines[0].size() < 2) return 212;
  const int r1 = (axis + 1) % 3, r2 = (axis + 2) % 3;
  auto onAxis = [&](const ModelPoint& p) {
    return std::fabs(lathCoord(p, r1)) <= 1e-6 && std::fabs(lathCoord(p, r2)) <= 1e-6;
  };
  const bool first = onAxis(profile.outlines[0].front()), last = onAxis(profile.outlines[0].back());
  if (first && last) return 213;
  if (first) return 215;
  if (last) {
    // The end on the axis comes first: the open outline's points are taken the other way.
    const std::int32_t outline = source->faces[face].firstOutline;
    std::vector<std::int32_t> points;
    for (std::int32_t s = source->outlines[outline].firstSegment, k = 0; s >= 0 && k <= source->lastSegment; ++k) {
      points.push_back(source->segments[s].startPoint);
      s = source->segments[s].next;
    }
    std::vector<ModelPoint> copy;
    for (std::int32_t p : points) copy.push_back(source->points[p]);
    // The positions change places while the segments keep their links, so the walk now starts at
    // the pole. This alters the source itself, so a profile copied earlier no longer matches it.
    // Without the copy, points still to be read would be overwritten.
    for (std::size_t i = 0; i < points.size(); ++i) source->points[points[i]] = copy[points.size() - 1 - i];
    return 215;
  }
  return 212;
}

std::int16_t SolidHelixSteps(std::int32_t* steps, double* totalAngle, double* rise) {
  const HelixOptions& h = gHelixOptions;
  std::int32_t n = 0;
  double total = 0;
  // Fewer than one step, or no turn at all, makes nothing.
  if (!HelixStepCount(&n, &total) || !(std::fabs(total) >= 1e-4)) return 0;
  const double cycles = total / kLatheTwoPi;
  // The length is per step unless the angle mode says otherwise: in mode 0 it is the whole rise,
  // in mode 1 the rise per cycle. With length 10, 3 cycles and 36 steps the rise per step is 10 /
  // 36 = 0.28 in mode 0, 30 / 36 = 0.83 in mode 1, and 10 in other modes. In mode 1 a negative
  // total angle also makes the rise negative.
  double r = h.length;
  if (h.angleMode == 0)
    r = h.length / n;
  else if (h.angleMode == 1)
    r = h.length * cycles / n;
  *steps = n;
  *totalAngle = total;
  *rise = r;
  gHelixRisePerStep = r;
  return 1;
}

std::int16_t MarkAxisPerpendicularSegments(const ObjectRecord* source, std::int16_t axis) {
  // Such an edge sweeps a flat ring or disc, so BuildRevolutionFaces uses the answer to decide
  // whether joining is worth trying.
  for (std::int32_t s = 0; s <= source->lastSegment; ++s) {
    const SegmentRecord& seg = source->segments[s];
    if (seg.startPoint < 0 || seg.next < 0) continue;
    const double a = lathCoord(source->points[seg.startPoint], axis);
    const double b = lathCoord(source->points[source->segments[seg.next].startPoint], axis);
    if (std::fabs(a - b) < 1e-7) return 1;
  }
  return 0;
}

std::int16_t JoinCoplanarFaces(ObjectRecord* o) {
  // Planes are taken once and looked up by the original face numbers, so the numbering has to hold
  // until the compaction at the end. A merged face keeps the plane of the face that absorbed the
  // other.
  std::vector<Plane> planes(static_cast<std::size_t>(o->lastFace + 1));
  for (std::int32_t f = 0; f <= o->lastFace; ++f) OutlinePlane(o, o->faces[f].firstOutline, &planes[f]);
  LinkMateSegments(o);
  auto setLoopOutline = [&](std::int32_t start, std::int32_t outline) {
    std::int32_t s = start;
    for (std::int32_t k = 0; s >= 0 && k <= o->lastSegment; ++k) {
      o->segments[s].outline = outline;
      s = o->segments[s].next;
      if (s == start) break;
    }
  };
  auto unlinkOutline = [&](std::int32_t outline) {
    OutlineRecord& r = o->outlines[outline];
    const std::int32_t face = r.face;
    if (r.next != outline) {
      o->outlines[r.previous].next = r.next;
      o->outlines[r.next].previous = r.previous;
      if (face >= 0 && o->faces[face].firstOutline == outline) o->faces[face].firstOutline = r.next;
    } else if (face >= 0 && o->faces[face].firstOutline == outline) {
      o->faces[face].firstOutline = -1;
    }
    DeleteOutlineRecord(o, outline);
  };
  auto linkIntoFace = [&](std::int32_t outline, std::int32_t face) {
    const std::int32_t first = o->faces[face].firstOutline;
    const std::int32_t last = o->outlines[first].previous;
    o->outlines[outline].face = face;
    o->outlines[outline].previous = last;
    o->outlines[outline].next = first;
    o->outlines[last].next = outline;
    o->outlines[first].previous = outline;
  };
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    SegmentRecord* seg = o->segments;
    const std::int32_t m = seg[s].mate;
    // Only a live pair that name each other as mates is joined. Open outlines are passed over
    // further down, because the relinking needs a previous and a next segment on both sides.
    if (seg[s].startPoint < 0 || m < 0 || m == s || seg[m].startPoint < 0 || seg[m].mate != s) continue;
    const std::int32_t A = seg[s].outline, B = seg[m].outline;
    const std::int32_t F = o->outlines[A].face, G = o->outlines[B].face;
    if (F < 0 || G < 0 || ComparePlanes(&planes[F], &planes[G]) != 1) continue;
    if (seg[s].next < 0 || seg[m].next < 0 || seg[s].previous < 0 || seg[m].previous < 0) continue;
    if (F != G) {
      // The other face's outlines all come over; its first outline joins this one.
      std::vector<std::int32_t> others;
      const std::int32_t gFirst = o->faces[G].firstOutline;
      for (std::int32_t q = o->outlines[gFirst].next, k = 0; q != gFirst && k <= o->lastOutline; ++k) {
        others.push_back(q);
        q = o->outlines[q].next;
      }
      // The mate's loop takes outline A's number before the edge is cut, so the spliced loop
      // carries a single outline number.
      setLoopOutline(seg[m].next, A);
      o->outlines[B].previous = o->outlines[B].next = B;
      o->outlines[B].face = -1;
      DeleteOutlineRecord(o, B);
      DeleteFaceRecord(o, G);
      for (std::int32_t q : others) {
        o->outlines[q].previous = o->outlines[q].next = q;
        linkIntoFace(q, F);
      }
    } else if (A != B) {
      setLoopOutline(seg[m].next, A);
      unlinkOutline(B);
    }
    seg = o->segments;
    // Cutting the shared edge links the segment before s to the one after m, and the one before m
    // to the one after s. If s and m follow each other they form a spike, and one link closes the
    // gap; this is how the pole drops out when the last two triangles of a full disc are joined.
    const std::int32_t a = seg[s].previous, b = seg[s].next, c = seg[m].previous, d = seg[m].next;
    std::int32_t keep = -1, split = -1;
    if (b == m && d == s) {
      // The outline was only these two segments.
      unlinkOutline(A);
      if (o->faces[F].firstOutline < 0) DeleteFaceRecord(o, F);
    } else if (d == s) {
      LinkSegments(o, c, b);
      keep = b;
    } else if (b == m) {
      LinkSegments(o, a, d);
      keep = d;
    } else {
      LinkSegments(o, a, d);
      LinkSegments(o, c, b);
      keep = d;
      // An edge with the same face on both sides may cut one loop in two. In a flat ring of 12
      // quads, 11 shared edges merge the faces into one C-shaped outline, and the twelfth splits
      // it into an outer and an inner loop.
      if (A == B || F == G) split = b;
    }
    // The outline must not start at s or m, which are about to be deleted.
    if (keep >= 0) o->outlines[A].firstSegment = keep;
    seg[s].mate = seg[m].mate = -1;
    DeleteSegmentRecord(o, s);
    DeleteSegmentRecord(o, m);
    if (keep >= 0) o->outlines[A].firstSegment = keep;
    if (split >= 0) {
      // Does b's loop still reach d? If not, it is a loop of its own.
      bool same = false;
      for (std::int32_t q = split, k = 0; q >= 0 && k <= o->lastSegment; ++k) {
        if (q == keep) {
          same = true;
          break;
        }
        q = o->segments[q].next;
        if (q == split) break;
      }
      if (!same) {
        const std::int32_t added = AppendOutline(o, split, F, 1);
        if (added < 0) return 0;
        setLoopOutline(split, added);
        o->outlines[added].previous = o->outlines[added].next = added;
        linkIntoFace(added, F);
        const std::int16_t dom = [&] {
          const double n[3] = {planes[F].a, planes[F].b, planes[F].c};
          return DominantAxis(n);
        }();
        // The loop with the larger area becomes the face's first outline, so the outer boundary
        // leads and the hole follows. The area is taken in the plane's dominant projection, where
        // it cannot collapse to zero.
        if (std::fabs(OutlineArea(dom, o, added)) > std::fabs(OutlineArea(dom, o, o->faces[F].firstOutline)))
          o->faces[F].firstOutline = added;
      }
    }
  }
  // Mates name segments by number, so they are linked again only after the compaction has settled
  // the numbering.
  if (!CompactObjectTopology(o)) return 0;
  RelinkAllMateSegments(o);
  return 1;
}

std::int16_t BuildRevolutionFaces(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                                  std::int16_t axis, std::int16_t variant, std::int16_t reverse, double stepAngle,
                                  std::int32_t steps, std::int16_t fullTurn) {
  (void)window;
  LatheProfile profile = latheProfileOf(source, face);
  if (profile.outlines.empty() || steps < 1) return -2;
  const bool helix = gRevolutionType == 1;
  if (helix) fullTurn = 0;
  // A turn the other way turns the faces inside out: the profile is walked the other way.
  if (stepAngle < 0) reverse = static_cast<std::int16_t>(!reverse);
  // The first outline decides for the whole profile whether it is closed, and with it whether
  // there are caps or back faces.
  const bool closed = profile.closed[0];
  // A profile between two poles closes on the axis: a solid, never a doubled surface.
  const bool twoSided = !closed && !gRevolutionOpenSourceSurface && variant != 213;
  LatheFaceList backFaces;
  LatheFaceList* back = twoSided ? &backFaces : nullptr;
  // A full turn shares its first level with its end: 12 steps need 12 levels, while a partial turn
  // of 3 steps needs 4.
  const std::int32_t levels = fullTurn ? steps : steps + 1;
  const int r1 = (axis + 1) % 3, r2 = (axis + 2) % 3;
  {
    // Room for everything at once: the arrays grow in small chunks otherwise.
    const std::int64_t faces = static_cast<std::int64_t>(steps) * (profile.total + 2) * (twoSided ? 2 : 1) + 2;
    const std::int64_t outlines = faces + 2 * static_cast<std::int64_t>(profile.outlines.size());
    const std::int64_t segments = 4 * faces + 2 * static_cast<std::int64_t>(profile.total);
    const std::int64_t points = static_cast<std::int64_t>(levels) * profile.total + 2;
    if (segments > 2000000000 || GrowObjectFaces(target, static_cast<std::int32_t>(faces)) ||
        GrowObjectOutlines(target, static_cast<std::int32_t>(outlines)) ||
        GrowObjectSegments(target, static_cast<std::int32_t>(segments)) ||
        GrowObjectPoints(target, static_cast<std::int32_t>(points))) {
      ReportMemoryError(kPartSegments, static_cast<std::int32_t>(std::min<std::int64_t>(segments, 2000000000)));
      return -2;
    }
  }

  if (helix) {
    const std::int32_t outline = source->faces[face].firstOutline;
    if (gHelixOptions.aroundFirstPoint)
      gHelixSourceCentre = profile.outlines[0].front();
    else
      OutlineCentroid(source, outline, &gHelixSourceCentre);
    // Dividing by the step count makes the last level, j = steps, reach exactly the scale set in
    // the options.
    const double n = steps;
    const HelixOptions& h = gHelixOptions;
    gHelixScaleXStep = (1 - h.sourceScaleX) / n;
    gHelixScaleYStep = (1 - h.sourceScaleY) / n;
    gHelixWidthScaleStep = (1 - h.pathWidthScale) / n;
    gHelixLengthScaleStep = (1 - h.pathLengthScale) / n;
  }
  const int radial = helix ? radialInPlane(axis, profileDominantPlane(source, source->faces[face].firstOutline)) : 0;

  if (variant == 212) {
    if (reverse) reverseLatheProfile(&profile);
    const std::int32_t size = profile.total;
    const std::int32_t base0 = target->lastPoint + 1;
    // The loop below writes points straight into the array, so the room has to be there before it
    // starts.
    if (GrowObjectPoints(target, levels * size)) {
      ReportMemoryError(kPartPoints, levels * size);
      return -2;
    }
    for (std::int32_t j = 0; j < levels; ++j) {
      SpinBusyCursor(1);
      // The angle is a multiple of the level number rather than a running sum, and one sine and
      // cosine serve the whole level.
      const double c = std::cos(j * stepAngle), sn = std::sin(j * stepAngle);
      for (const auto& pts : profile.outlines)
        for (const ModelPoint& q : pts) {
          ModelPoint p = q;
          if (helix)
            p = helixPoint(axis, radial, q, j, j * stepAngle);
          else
            latheTurn(axis, c, sn, &p);
          target->points[++target->lastPoint] = p;
        }
    }
    for (std::int32_t j = 0; j < steps; ++j) {
      const std::int32_t a = base0 + j * size;
      // The last step of a full turn joins back to the first level instead of to a level of its
      // own.
      const std::int32_t b = fullTurn && j == steps - 1 ? base0 : a + size;
      if (!generalSideFaces(profile, target, a, b, back)) return -2;
    }
    if (!fullTurn && closed) {
      // Caps over the first and the last level, made from the level's own order.
      auto cap = [&](std::int32_t base, bool reversed) -> bool {
        // The face is made before its outlines and names the number that the next AddOutline will
        // use.
        const std::int32_t faceIndex = AppendFace(target, target->lastOutline + 1, 0, 1);
        if (faceIndex < 0) return false;
        std::int32_t offset = 0, firstNew = -1, lastNew = -1;
        for (const auto& pts : profile.outlines) {
          std::vector<std::int32_t> corners;
          for (std::size_t k = 0; k < pts.size(); ++k) corners.push_back(base + offset + static_cast<std::int32_t>(k));
          if (reversed) std::reverse(corners.begin(), corners.end());
          offset += static_cast<std::int32_t>(pts.size());
          if (!AddOutline(target, static_cast<std::int32_t>(corners.size()), corners.data(), faceIndex)) return false;
          if (firstNew < 0) firstNew = target->lastOutline;
          lastNew = target->lastOutline;
        }
        // Links the new outlines into a ring: with an outer outline 7 and a hole 8, each is the
        // other's next and previous. A single outline points to itself.
        for (std::int32_t q = firstNew; q <= lastNew; ++q) {
          target->outlines[q].previous = q == firstNew ? lastNew : q - 1;
          target->outlines[q].next = q == lastNew ? firstNew : q + 1;
        }
        return true;
      };
      // The two caps run in opposite orders so that they face away from each other.
      if (!cap(base0, true) || !cap(base0 + steps * size, false)) return -2;
    }
  } else {
    // Poles: the ends of the open profile on the axis.
    std::vector<ModelPoint> pts = profile.outlines[0];
    const bool bothEnds = variant == 213;
    // Only variant 213 can be walked backwards here; in 215 the pole has to stay at the front.
    if (bothEnds && reverse) std::reverse(pts.begin(), pts.end());
    const auto m = static_cast<std::int32_t>(pts.size());
    // The points that are really turned, without the poles: a profile of 5 points has 3 in variant
    // 213 and 4 in 215.
    const std::int32_t inner = bothEnds ? m - 2 : m - 1;
    if (inner < 1) return -2;
    ModelPoint pole1 = pts.front();
    // Clearing both radial coordinates puts the pole exactly on the axis, so a single point can
    // serve all levels.
    lathCoord(pole1, r1) = 0, lathCoord(pole1, r2) = 0;
    const std::int32_t p1 = AddObjectPoint(target, &pole1);
    if (p1 < 0) return -2;
    const std::int32_t base0 = target->lastPoint + 1;
    for (std::int32_t j = 0; j < levels; ++j) {
      for (std::int32_t k = 1; k <= inner; ++k) {
        ModelPoint p = pts[static_cast<std::size_t>(k)];
        LatheRotatePoint(axis, j * stepAngle, &p);
        if (AddObjectPoint(target, &p) < 0) return -2;
      }
    }
    std::int32_t p2 = -1;
    if (bothEnds) {
      ModelPoint pole2 = pts.back();
      lathCoord(pole2, r1) = 0, lathCoord(pole2, r2) = 0;
      p2 = AddObjectPoint(target, &pole2);
      if (p2 < 0) return -2;
    }
    for (std::int32_t j = 0; j < steps; ++j) {
      SpinBusyCursor(1);
      const std::int32_t a = base0 + j * inner;
      const std::int32_t b = fullTurn && j == steps - 1 ? base0 : a + inner;
      // Each step is a triangle at the first pole, quads along the profile and, in variant 213, a
      // triangle at the second pole. With 3 inner points that makes 1 + 2 + 1 = 4 faces.
      if (!addLatheFace(target, {p1, a, b}, back)) return -2;
      for (std::int32_t k = 1; k < inner; ++k)
        if (!addLatheFace(target, {a + k - 1, a + k, b + k, b + k - 1}, back)) return -2;
      if (bothEnds && !addLatheFace(target, {a + inner - 1, p2, b + inner - 1}, back)) return -2;
    }
    if (bothEnds && !fullTurn) {
      // Caps through both poles closing the partial turn.
      auto poleCap = [&](std::int32_t base, bool reversed) {
        std::vector<std::int32_t> corners{p1};
        for (std::int32_t k = 0; k < inner; ++k) corners.push_back(base + k);
        corners.push_back(p2);
        if (reversed) std::reverse(corners.begin(), corners.end());
        return AddFace(target, static_cast<std::int32_t>(corners.size()), corners.data()) != 0;
      };
      if (!poleCap(base0, true) || !poleCap(base0 + steps * inner, false)) return -2;
    }
  }
  if (!backFaces.empty()) {
    // Mates are linked while only the front faces are present, because the back faces run over the
    // same pairs of points.
    LinkMateSegments(target);
    for (const auto& f : backFaces)
      if (!AddFace(target, static_cast<std::int32_t>(f.size()), f.data())) return -2;
  }
  if (!helix && gRevolutionOptions.joinCoplanarFaces && MarkAxisPerpendicularSegments(source, axis))
    if (!JoinCoplanarFaces(target)) return -2;
  return 0;
}
