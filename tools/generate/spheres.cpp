/*
 * Builds a regular solid or sphere about the origin at unit size, lets the user place it by clicks
 * or typed values, then turns it into a finished object. SphericalSolidTool drives this:
 * BuildUnitSpherical makes the solid, PlaceSphericalSolid drags its wire frame and yields origin,
 * scale and rotation in plane coordinates, and TransformSphericalPoints applies them. The revolved
 * and geodesic spheres are refined between placing and transforming, while their points still lie
 * about the origin. Face direction and normalizing both depend on that centring, so they must come
 * before the transform. Dodecahedron and soccer ball are derived from an icosahedron, which they
 * replace.
 */
#include "tools/generate/spheres.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/preview.h"
#include "input/toolinput.h"
#include "input/transformdrag.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/weld.h"
#include "toolbox/sound.h"
#include "tools/generate/helices.h"
#include "tools/options/sphereoptions.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr double kSpherePi = std::numbers::pi;

// The pointer goes into the window's object array, so callers fetch it again after a step that
// adds an object or reserves arrays.
ObjectRecord* sphereObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// A new object with room for the records: its index, or -2 after the memory report.
std::int32_t newSphereObject(std::int16_t window, std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                             std::int32_t points) {
  const std::int32_t index = NewReservedToolObject(window, faces, outlines, segments, points);
  return index < 0 ? -2 : index;
}

ModelPoint sphereSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Adds the face with its points turned so that its right-hand normal points into
// the solid (towards the origin, about which every unit solid is centred).
bool addInwardFace(ObjectRecord* o, std::vector<std::int32_t> corners) {
  // The normal n is summed over the edges by Newell's method, and c sums the corners, which points
  // outward from the origin. A positive dot product means an outward normal, so the order is
  // reversed. Octahedron corners (1,0,0), (0,-1,0), (0,0,1) give n = (-1,1,-1) and c = (1,-1,1);
  // the product is -3 and the order stays. Every corner must be a valid point index, since it is
  // used here unchecked.
  ModelPoint n{0, 0, 0}, c{0, 0, 0};
  const std::size_t k = corners.size();
  for (std::size_t i = 0; i < k; ++i) {
    const ModelPoint& p = o->points[corners[i]];
    const ModelPoint& q = o->points[corners[(i + 1) % k]];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
    c = {c.x + p.x, c.y + p.y, c.z + p.z};
  }
  if (n.x * c.x + n.y * c.y + n.z * c.z > 0) std::reverse(corners.begin(), corners.end());
  return AddFace(o, static_cast<std::int32_t>(k), corners.data()) != 0;
}

// The object must be empty: the face lists name points by their place in this list, counted from
// 0.
void addSpherePoints(ObjectRecord* o, std::initializer_list<ModelPoint> points) {
  for (const ModelPoint& p : points) AddObjectPoint(o, &p);
}

bool addSphereFaces(ObjectRecord* o, std::initializer_list<std::initializer_list<std::int32_t>> faces) {
  for (const auto& f : faces)
    if (!addInwardFace(o, std::vector<std::int32_t>(f))) return false;
  return true;
}

// The icosahedron's twelve points and twenty faces (every triple at edge length).
bool buildIcosahedron(ObjectRecord* o) {
  // The golden ratio less one, for which g * g = 1 - g. That makes the distance from (1, 0, g) to
  // (g, 1, 0) equal to 2g, the same as from (1, 0, g) to (1, 0, -g).
  constexpr double g = 0.6180339887498949;
  for (int c = 0; c < 3; ++c)
    for (double a : {1.0, -1.0})
      for (double b : {g, -g}) {
        double v[3] = {0, 0, 0};
        v[c] = a;
        v[(c + 2) % 3] = b;
        ModelPoint p{v[0], v[1], v[2]};
        AddObjectPoint(o, &p);
      }
  auto dist = [&](std::int32_t i, std::int32_t j) {
    const ModelPoint d = sphereSub(o->points[i], o->points[j]);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  };
  // This length holds for the points as just laid out, which are about 1.176 from the origin; the
  // faces must therefore be found before the points are normalized.
  const double edge = 2 * g;
  auto isEdge = [&](std::int32_t i, std::int32_t j) { return std::fabs(dist(i, j) - edge) < 1e-9; };
  // With i < j < k each triple is tried once. On an icosahedron three points that are mutually
  // joined by edges always bound a face, so no further test is needed.
  for (std::int32_t i = 0; i < 12; ++i)
    for (std::int32_t j = i + 1; j < 12; ++j)
      for (std::int32_t k = j + 1; k < 12; ++k)
        if (isEdge(i, j) && isEdge(j, k) && isEdge(i, k) && !addInwardFace(o, {i, j, k})) return false;
  NormalizeObjectPoints(o);
  LinkMateSegments(o);
  return o->lastFace == 19;
}

// The points round a centre sorted by their angle about the centre's direction.
void sortAroundDirection(const ObjectRecord* o, const ModelPoint& axis, std::vector<std::int32_t>* ring) {
  // The first ring point, less its part along the axis, gives the zero direction u; w, the axis
  // crossed with u, gives the quarter turn. The axis must have length 1, or the part removed would
  // be wrong, and the ring must not be empty. Where the sorted ring starts does not matter,
  // because it is used as a closed face.
  ModelPoint u{0, 0, 0};
  const ModelPoint& first = o->points[(*ring)[0]];
  u = first;
  const double dot = u.x * axis.x + u.y * axis.y + u.z * axis.z;
  u = {u.x - dot * axis.x, u.y - dot * axis.y, u.z - dot * axis.z};
  const ModelPoint w{axis.y * u.z - axis.z * u.y, axis.z * u.x - axis.x * u.z, axis.x * u.y - axis.y * u.x};
  auto angle = [&](std::int32_t i) {
    const ModelPoint& p = o->points[i];
    return std::atan2(p.x * w.x + p.y * w.y + p.z * w.z, p.x * u.x + p.y * u.y + p.z * u.z);
  };
  std::sort(ring->begin(), ring->end(), [&](std::int32_t a, std::int32_t b) { return angle(a) < angle(b); });
}

// The neighbours of each icosahedron point along its edges.
std::vector<std::vector<std::int32_t>> icosahedronNeighbours(const ObjectRecord* o) {
  // On a closed solid each edge has two segments running opposite ways, so taking just the
  // segment's end point lists every neighbour once. The lists follow segment order, not the angle,
  // and need sorting before they can form a face.
  std::vector<std::vector<std::int32_t>> around(static_cast<std::size_t>(o->lastPoint + 1));
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const std::int32_t a = o->segments[s].startPoint;
    const std::int32_t b = o->segments[o->segments[s].next].startPoint;
    around[a].push_back(b);
  }
  return around;
}

// The object a solid derived from the icosahedron is built in; the icosahedron goes when
// it cannot be made.
std::int32_t newSolidFromIcosahedron(std::int16_t window, std::int32_t icosahedron, std::int32_t faces,
                                     std::int32_t outlines, std::int32_t segments, std::int32_t points) {
  const std::int32_t index = newSphereObject(window, faces, outlines, segments, points);
  if (index < 0) DeleteObject(window, icosahedron, 0);
  return index;
}

// The derived solid takes the icosahedron's place, on the unit sphere, its mates paired.
std::int32_t replaceIcosahedron(std::int16_t window, std::int32_t icosahedron, std::int32_t index, bool ok) {
  // The icosahedron is deleted on success and failure alike, so the caller must not use its index
  // again. The new object's index is still good afterwards.
  DeleteObject(window, icosahedron, 0);
  if (!ok) {
    DeleteObject(window, index, 0);
    return -1;
  }
  ObjectRecord* o = sphereObject(window, index);
  NormalizeObjectPoints(o);
  LinkMateSegments(o);
  return index;
}

void finishSphereObject(std::int16_t window, std::int32_t index) {
  ObjectRecord* o = sphereObject(window, index);
  if (o->lastFace >= 0) o->faces[0].ring = 0;
  SetObjectAttributeShort(o, gWindowRecords[window].colorTable->currentColor, kTagColor);
  o->flagsWord = 1;
}

}  // namespace

// Returns the lowest matching index from first on, or -1. The tolerance of 1e-7 applies to each
// coordinate separately and absorbs the rounding between two ways of computing the same point; a
// negative first starts at 0.
std::int32_t FindPointAt(const ObjectRecord* o, double x, double y, double z, std::int32_t first) {
  for (std::int32_t i = std::max(first, 0); i <= o->lastPoint; ++i) {
    const ModelPoint& p = o->points[i];
    if (std::fabs(p.x - x) <= 1e-7 && std::fabs(p.y - y) <= 1e-7 && std::fabs(p.z - z) <= 1e-7) return i;
  }
  return -1;
}

void NormalizeObjectPoints(ObjectRecord* o) {
  for (std::int32_t i = 0; i <= o->lastPoint; ++i) {
    ModelPoint& p = o->points[i];
    const double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A point at the origin has no direction and is left alone, which also avoids a division by
    // zero.
    if (l > 0) p = {p.x / l, p.y / l, p.z / l};
  }
}

// Splits each triangle into four. All faces must be triangles with their mates linked, and the
// arrays need room for four times the faces and one more point per edge. New points stay on the
// flat edges until the caller normalizes. A return of -1 leaves the object partly changed.
std::int16_t SubdivideTriangles(ObjectRecord* o) {
  // The counts are taken before anything is added, because AddFace appends faces and segments that
  // must not be split again in this pass.
  const std::int32_t segments = o->lastSegment + 1, faces = o->lastFace + 1;
  // One new point per edge, shared by the segment and its mate.
  std::vector<std::int32_t> middle(static_cast<std::size_t>(segments), -1);
  for (std::int32_t s = 0; s < segments; ++s) {
    const std::int32_t m = o->segments[s].mate;
    // The segment's mate has already made the point for this edge; a second one would leave the
    // neighbouring triangles unjoined.
    if (middle[s] >= 0) continue;
    const ModelPoint& a = o->points[o->segments[s].startPoint];
    const ModelPoint& b = o->points[o->segments[o->segments[s].next].startPoint];
    const ModelPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    const std::int32_t p = AddObjectPoint(o, &mid);
    if (p < 0) return -1;
    middle[s] = p;
    if (m >= 0) middle[m] = p;
  }
  for (std::int32_t f = 0; f < faces; ++f) {
    // The three segments and their start points are read before the face is rewritten below, since
    // the corner triangles need the old corners.
    const std::int32_t s0 = o->outlines[o->faces[f].firstOutline].firstSegment;
    const std::int32_t s1 = o->segments[s0].next, s2 = o->segments[s1].next;
    const std::int32_t a = o->segments[s0].startPoint, b = o->segments[s1].startPoint, c = o->segments[s2].startPoint;
    const std::int32_t ab = middle[s0], bc = middle[s1], ca = middle[s2];
    // Each corner triangle runs in the same direction as a, b, c, so the inward normal is kept and
    // AddFace can be called directly.
    const std::int32_t corners[3][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}};
    for (const auto& t : corners)
      if (!AddFace(o, 3, t)) return -1;
    // The face itself becomes the centre triangle.
    o->segments[s0].startPoint = ab;
    o->segments[s1].startPoint = bc;
    o->segments[s2].startPoint = ca;
  }
  // The old links paired whole edges, but the original segments now bound centre triangles, so all
  // pairs are cleared and found again.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
  return 0;
}

// Makes f bands from pole to pole and e sectors around. Point 0 is the north pole, then come e
// meridians of f - 1 points each, then the south pole. The object must be empty; f = 4 and e = 8
// give 26 points, with the south pole at 8 * 3 + 1 = 25. Returns 0 on failure.
std::int16_t BuildRevolvedSphere(ObjectRecord* o, std::int32_t f, std::int32_t e) {
  const std::int32_t south = e * (f - 1) + 1;
  const ModelPoint north{0, 0, 1};
  AddObjectPoint(o, &north);
  for (std::int32_t i = 1; i < f; ++i) {
    const ModelPoint p{0, std::sin(i * kSpherePi / f), std::cos(i * kSpherePi / f)};
    AddObjectPoint(o, &p);
  }
  for (std::int32_t k = 1; k < e; ++k) {
    const double a = k * 2 * kSpherePi / e;
    for (std::int32_t i = 1; i < f; ++i) {
      SpinBusyCursor(1);
      const ModelPoint& m = o->points[i];
      // The first meridian lies in the plane x = 0, so turning it about z by a needs only its y.
      const ModelPoint p{m.y * std::sin(a), m.y * std::cos(a), m.z};
      AddObjectPoint(o, &p);
    }
  }
  const ModelPoint southPole{0, 0, -1};
  // This one comparison also covers the points before it: had the object not been empty, or were a
  // point missing, the index would differ and the face indices below would be wrong.
  if (AddObjectPoint(o, &southPole) != south) return 0;
  // The remainder closes the seam, so that sector e ends on meridian 0. With f = 4 and e = 8,
  // meridian(2, 3) is 1 + 2 * 3 + 2 = 9 and meridian(8, 1) is 1.
  auto meridian = [&](std::int32_t k, std::int32_t i) { return 1 + (k % e) * (f - 1) + (i - 1); };
  for (std::int32_t k = 1; k <= e; ++k) {
    if (!addInwardFace(o, {0, meridian(k - 1, 1), meridian(k, 1)})) return 0;
    // The bands between the polar caps are four-sided; with f = 2 there are none and the two caps
    // meet at the equator.
    for (std::int32_t i = 1; i + 1 < f; ++i)
      if (!addInwardFace(o, {meridian(k, i), meridian(k - 1, i), meridian(k - 1, i + 1), meridian(k, i + 1)})) return 0;
    if (!addInwardFace(o, {south, meridian(k, f - 1), meridian(k - 1, f - 1)})) return 0;
  }
  LinkMateSegments(o);
  return 1;
}

// Uses up the icosahedron whatever the outcome. Returns the new object's index, -2 when it could
// not be made, or -1 when a face failed.
std::int32_t BuildDodecahedronFrom(std::int16_t window, std::int32_t icosahedron) {
  const std::int32_t index = newSolidFromIcosahedron(window, icosahedron, 12, 12, 60, 20);
  if (index < 0) return index;
  // Both pointers are taken after the new object exists, so neither is held across the call that
  // creates it.
  ObjectRecord* ico = sphereObject(window, icosahedron);
  ObjectRecord* o = sphereObject(window, index);
  // One point per face at its centre; each icosahedron point gives a pentagon of them.
  std::vector<std::vector<std::int32_t>> facesAround(static_cast<std::size_t>(ico->lastPoint + 1));
  for (std::int32_t f = 0; f <= ico->lastFace; ++f) {
    ModelPoint c{0, 0, 0};
    const std::int32_t s0 = ico->outlines[ico->faces[f].firstOutline].firstSegment;
    std::int32_t s = s0;
    for (int k = 0; k < 3; ++k) {
      const ModelPoint& p = ico->points[ico->segments[s].startPoint];
      c = {c.x + p.x / 3, c.y + p.y / 3, c.z + p.z / 3};
      facesAround[ico->segments[s].startPoint].push_back(f);
      s = ico->segments[s].next;
    }
    // Points are added in face order, so the centre of face f becomes point f. This is why the
    // face numbers in facesAround serve directly as point indices below.
    AddObjectPoint(o, &c);
  }
  bool ok = true;
  for (std::int32_t v = 0; ok && v <= ico->lastPoint; ++v) {
    std::vector<std::int32_t> ring = facesAround[v];
    // The faces were collected in index order, which would give a crossing outline; sorting them
    // round the icosahedron point makes a proper pentagon.
    sortAroundDirection(o, ico->points[v], &ring);
    ok = addInwardFace(o, ring);
  }
  return replaceIcosahedron(window, icosahedron, index, ok);
}

// Cuts the icosahedron's points off at a third of each edge: 12 pentagons and 20 hexagons, so 12 *
// 5 + 20 * 6 = 180 segments and 12 * 5 = 60 points. The icosahedron is used up, as for the
// dodecahedron.
std::int32_t BuildSoccerBallFrom(std::int16_t window, std::int32_t icosahedron) {
  const std::int32_t index = newSolidFromIcosahedron(window, icosahedron, 32, 32, 180, 60);
  if (index < 0) return index;
  ObjectRecord* ico = sphereObject(window, icosahedron);
  ObjectRecord* o = sphereObject(window, index);
  auto third = [&](std::int32_t a, std::int32_t b, double t) {
    const ModelPoint &p = ico->points[a], &q = ico->points[b];
    return ModelPoint{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
  };
  const auto around = icosahedronNeighbours(ico);
  bool ok = true;
  // A pentagon round each point, a third of the way along each of its edges.
  for (std::int32_t v = 0; ok && v <= ico->lastPoint; ++v) {
    std::vector<std::int32_t> ring;
    for (std::int32_t w : around[v]) {
      // Every edge is visited from both of its ends, so it receives both of its division points
      // here and the hexagons need no new ones.
      const ModelPoint p = third(v, w, 1.0 / 3);
      ring.push_back(AddObjectPoint(o, &p));
    }
    sortAroundDirection(o, ico->points[v], &ring);
    ok = addInwardFace(o, ring);
  }
  // A hexagon for each face through the thirds of its edges.
  for (std::int32_t f = 0; ok && f <= ico->lastFace; ++f) {
    const std::int32_t s0 = ico->outlines[ico->faces[f].firstOutline].firstSegment;
    std::int32_t s = s0;
    std::vector<std::int32_t> hexagon;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t a = ico->segments[s].startPoint, b = ico->segments[ico->segments[s].next].startPoint;
      for (double t : {1.0 / 3, 2.0 / 3}) {
        const ModelPoint p = third(a, b, t);
        // The point two thirds of the way from a to b was added as one third from b to a. The two
        // may differ by rounding, hence the search with a tolerance.
        hexagon.push_back(FindPointAt(o, p.x, p.y, p.z, 0));
      }
      s = ico->segments[s].next;
    }
    // A point that was not found must be caught before addInwardFace, which would use -1 as an
    // index.
    ok = std::find(hexagon.begin(), hexagon.end(), -1) == hexagon.end() && addInwardFace(o, hexagon);
  }
  return replaceIcosahedron(window, icosahedron, index, ok);
}

// Returns the object's index, -1 for an unknown type or a failed build, and -2 when the object
// could not be made. Types 3, 4, 5 and 7 all start from the icosahedron.
std::int32_t BuildUnitSpherical(std::int16_t window, std::int16_t type) {
  // Each row gives the faces, outlines, segments and points to reserve. Types 3 and 5 reserve for
  // the icosahedron they begin with; type 7 has room for one subdivision, 12 + 30 = 42 points.
  static constexpr std::array<std::array<std::int32_t, 4>, 8> kRecords = {{{4, 4, 12, 4},
                                                                           {6, 6, 24, 8},
                                                                           {8, 8, 24, 6},
                                                                           {20, 20, 60, 12},
                                                                           {20, 20, 60, 12},
                                                                           {20, 20, 60, 12},
                                                                           {32, 32, 112, 26},
                                                                           {80, 80, 240, 42}}};
  if (type < 0 || type > 7) return -1;
  const auto& r = kRecords[static_cast<std::size_t>(type)];
  std::int32_t index = newSphereObject(window, r[0], r[1], r[2], r[3]);
  if (index < 0) return -2;
  ObjectRecord* o = sphereObject(window, index);
  // Half the square root of two, which makes all six tetrahedron edges 2 long: from (1, 0, -k) to
  // (0, -1, k) the squares are 1 + 1 + 2 = 4.
  constexpr double k = 0.7071067811865476;
  bool ok = true;
  switch (type) {
    case 0:
      addSpherePoints(o, {{1, 0, -k}, {-1, 0, -k}, {0, -1, k}, {0, 1, k}});
      ok = addSphereFaces(o, {{0, 1, 2}, {2, 3, 0}, {1, 3, 2}, {0, 3, 1}});
      break;
    case 1:
      // The cube's faces, not its corners, lie at distance 1, so a scale is half the side length.
      addSpherePoints(o, {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1},
                          {-1, 1, 1}});
      ok = addSphereFaces(o, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
      break;
    case 2:
      addSpherePoints(o, {{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}});
      ok = addSphereFaces(o, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {1, 0, 5}, {2, 1, 5}, {3, 2, 5}, {0, 3, 5}});
      break;
    case 6:
      ok = BuildRevolvedSphere(o, 4, 8) != 0;
      break;
    default:
      ok = buildIcosahedron(o);
      if (ok && type == 7) {
        // The unit geodesic solid is already subdivided once, and SphericalSolidTool counts its
        // further levels from there.
        ok = SubdivideTriangles(o) == 0;
        NormalizeObjectPoints(o);
      }
      break;
  }
  if (!ok) {
    DeleteObject(window, index, 0);
    return -1;
  }
  if (type == 3 || type == 5) {
    index = type == 3 ? BuildDodecahedronFrom(window, index) : BuildSoccerBallFrom(window, index);
    // On failure the derived build has already deleted what it was given, so there is nothing left
    // to remove here.
    if (index < 0) return index;
  }
  o = sphereObject(window, index);
  // The tetrahedron, cube and octahedron get their mates here for the first time.
  LinkMateSegments(o);
  finishSphereObject(window, index);
  return index;
}

// Scales along the solid's own axes, then turns, then moves, so the stretch turns with the solid.
// A positive rotation is clockwise: a quarter turn takes (1, 0) to (0, -1), which is why callers
// negate measured angles. Without a plane the points stay in plane coordinates.
void TransformSphericalPoints(ModelPoint* points, std::int32_t lastPoint, const ReferencePlane* plane,
                              const double origin[3], const double scale[3], double rotation) {
  const bool turn = std::fabs(rotation) > 1e-7;
  const double c = std::cos(rotation), s = std::sin(rotation);
  for (std::int32_t i = 0; i <= lastPoint; ++i) {
    ModelPoint& p = points[i];
    // Both scaled values are computed first, because p.x is overwritten before p.y is worked out.
    const double X = scale[0] * p.x, Y = scale[1] * p.y;
    if (turn) {
      p.x = origin[0] + X * c + Y * s;
      p.y = origin[1] + Y * c - X * s;
    } else {
      p.x = origin[0] + X;
      p.y = origin[1] + Y;
    }
    p.z = origin[2] + scale[2] * p.z;
    if (plane) PlaneToWorld(plane, &p);
  }
}

// Estimates the level from the first segment alone, stretched by the scale and halved per level.
// Level 1 is the object as it stands: a length of 10 with an edge size of 3 goes to 5, then 2.5,
// and gives 3. An edge size of zero or less ends at the limit of 100.
std::int16_t LevelsForEdgeSize(const ObjectRecord* o, const double scale[3], double edgeSize) {
  const SegmentRecord& s = o->segments[0];
  const ModelPoint d = sphereSub(o->points[o->segments[s.next].startPoint], o->points[s.startPoint]);
  double h = std::sqrt(d.x * scale[0] * d.x * scale[0] + d.y * scale[1] * d.y * scale[1] +
                       d.z * scale[2] * d.z * scale[2]);
  std::int16_t levels = 1;
  // Beyond the deepest level there is no point in counting on.
  while (h > edgeSize && levels < 100) {
    h /= 2;
    ++levels;
  }
  return levels;
}

// Mode 2 takes the two points as opposite corners, other modes as centre and corner. From (2, 2)
// to (6, 10), mode 2 gives origin (4, 6) and scale (2, 4); otherwise they are (2, 2) and (4, 8).
// Scales turn negative when the cursor is left of or below the first point. The third scale is
// left for the height phase.
void SphericalFirstPhase(std::int16_t placeMode, const ModelPoint& first, const ModelPoint& cursor, double origin[3],
                         double scale[3]) {
  if (placeMode == 2) {
    origin[0] = (first.x + cursor.x) / 2;
    origin[1] = (first.y + cursor.y) / 2;
    scale[0] = (cursor.x - first.x) / 2;
    scale[1] = (cursor.y - first.y) / 2;
  } else {
    origin[0] = first.x;
    origin[1] = first.y;
    scale[0] = cursor.x - first.x;
    scale[1] = cursor.y - first.y;
  }
  origin[2] = first.z;
}

// Mode 0 sets a uniform size and the rotation together and ends with one click or two typed
// values. Other modes run three phases: corner, height, angle. Results are in plane coordinates
// and are written even on cancel, which returns -999.
std::int16_t PlaceSphericalSolid(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                 double origin[3], double scale[3], double* rotation, std::int16_t placeMode,
                                 ReferencePlane* planeOut) {
  WindowRecord& w = gWindowRecords[window];
  // Codes from 4 up are brought down to the plane itself, and the height phase adds 4 again. The
  // caller's code and the plane lock are put back at the end.
  const std::int16_t savedCode = w.activePlane;
  if (w.activePlane >= 4) w.activePlane = static_cast<std::int16_t>(w.activePlane - 4);
  const std::int16_t code = w.activePlane;
  w.planeLock = 1;
  ReferencePlane plane{};
  // Working from a copy keeps all phases in one coordinate system while the active plane is
  // switched below.
  CopyReferencePlane(WindowReferencePlane(window, code), &plane);

  // The first point: typed coordinates, else the snapped cursor.
  ModelPoint first{0, 0, 0};
  double typed[3] = {0, 0, 0};
  if (TakeTypedCoordinates(typed)) {
    first = {typed[0], typed[1], typed[2]};
  } else {
    TrackCursorPoint(window, h, v, 1, nullptr, nullptr, &first);
  }
  ShowCoordinatesPalettePoint(nullptr, &first);
  gLastClickPoint = first;
  // A corner typed in relative coordinates is taken from the first point.
  SetRelativeOrigin(&gLastClickPoint);
  // The conversion comes after the palette and the relative origin have been given the point in
  // world coordinates.
  WorldToPlane(&plane, &first, false);

  // The unit solid's wire frame, moved into the alternating drag buffers.
  const ObjectRecord& unit = *sphereObject(window, object);
  PreviewBuffer figure{};
  bool preview = InitPreviewBuffer(&figure) == 0;
  // The figure takes each edge once: the segments still to draw are marked first.
  if (preview && (FillScratchBuffer(unit.lastSegment + 1, 1) != 0 ||
                  AddObjectPreview(window, object, &figure, nullptr, 0) != kPreviewBuilt)) {
    // If the solid's own edges cannot be drawn, a box from -1 to 1 stands in for it, and whatever
    // was already in the figure is discarded.
    const ModelPoint lo{-1, -1, -1}, hi{1, 1, 1};
    *figure.lastPoint = -1, *figure.lastSegment = -1;
    preview = SetBoxPreview(&figure, &lo, &hi) == 0;
  }
  origin[0] = first.x, origin[1] = first.y, origin[2] = first.z;
  scale[0] = scale[1] = scale[2] = 0;
  *rotation = 0;
  if (preview) {
    // The first figure stands where the placement starts, not at the world origin;
    // the unit points stay in the figure for every later move.
    const std::size_t n = static_cast<std::size_t>(*figure.lastPoint + 1);
    const std::vector<ModelPoint> unitPoints(figure.worldPoints, figure.worldPoints + n);
    TransformSphericalPoints(figure.worldPoints, *figure.lastPoint, &plane, origin, scale, 0);
    const bool begun = BeginDragFigure(window, &figure, h, v) == 0;
    // With the unit points restored, each move is computed afresh from them, so scaling and
    // rounding do not build up from one move to the next.
    std::copy(unitPoints.begin(), unitPoints.end(), figure.worldPoints);
    if (!begun) {
      EndDynamicPreview(window);
      preview = false;
    }
  }
  // Placement goes on without a figure; the clicks and typed values still count.
  if (!preview) ShowError(128, 2);
  std::int16_t shown = 0;
  // The first point answered its prompt; the next one asks for the size.
  ShowToolPrompt(-1, -1);
  const std::int16_t clicksNeeded = placeMode == 0 ? 1 : 3;
  const std::uint8_t savedReadout = gCoordinateReadout;
  std::int16_t phase = 0, typedCount = 0;
  bool cancelled = false;
  double phaseStart = 0, rotationStart = 0, uniform = 0;
  bool uniformTyped = false;
  ModelPoint cursor = first, corner = first;
  // In mode 0 the phase stays at 0 and the loop is left by its breaks; in the other modes a click
  // or a typed value moves on to the next phase.
  while (phase < clicksNeeded) {
    if (placeMode != 0) w.activePlane = static_cast<std::int16_t>(phase == 1 ? code + 4 : code);
    // What a typed value means in this phase: a length (uniform) or the corner point,
    // then a height, then an angle.
    if (placeMode == 0)
      gCoordinateReadout = typedCount == 0 ? 4 : 2;
    else
      gCoordinateReadout = phase == 0 ? 1 : phase == 1 ? 4 : 2;
    Point where{};
    ModelPoint world{0, 0, 0};
    const std::int16_t result = TrackToolInput(window, 0, 1, gToolInputKind, &where, nullptr, &world);
    if (result == kInputTakeBack || result == kInputViewChanged) continue;
    bool typedNow = false;
    double values[3] = {0, 0, 0};
    if (result == kInputTyped) {
      // Nothing usable was typed, so the same phase waits for input again.
      if (!TakeTypedCoordinates(values)) continue;
      typedNow = true;
      if (placeMode != 0 && phase == 0) {
        // The corner typed is a point: it places the solid as a click there does.
        world = ModelPoint{values[0], values[1], values[2]};
        cursor = world;
        WorldToPlane(&plane, &cursor, false);
      }
    } else if (result != kInputPoint) {
      // Any other input cancels the placement, but the common ending below still runs and restores
      // the window's state.
      SysBeep(2);
      cancelled = true;
      break;
    } else {
      cursor = world;
      WorldToPlane(&plane, &cursor, false);
    }
    const double dx = cursor.x - first.x, dy = cursor.y - first.y;
    if (placeMode == 0) {
      if (typedNow) {
        if (++typedCount == 1) {
          uniform = values[0];
          uniformTyped = true;
          ShowToolPrompt(-1, -1);
        } else {
          *rotation = -values[0];
          // Set here because the break skips the common assignment further down.
          scale[0] = scale[1] = scale[2] = uniform;
          break;
        }
      } else {
        // Once a length has been typed, the cursor no longer changes the size and just turns the
        // solid.
        if (!uniformTyped) uniform = std::sqrt(dx * dx + dy * dy + (cursor.z - first.z) * (cursor.z - first.z));
        *rotation = -LineAngle2D(first.x, first.y, cursor.x, cursor.y);
      }
      scale[0] = scale[1] = scale[2] = uniform;
    } else if (phase == 0) {
      SphericalFirstPhase(placeMode, first, cursor, origin, scale);
    } else if (phase == 1) {
      if (typedNow)
        scale[2] = values[0];
      else
        scale[2] = cursor.z - phaseStart;
      // The cursor runs up the plane's normal through its origin: the palette shows the
      // corner being raised, as for any height drag.
      if (CoordinatesPaletteLive()) {
        ModelPoint raised{corner.x, corner.y, corner.z + scale[2]};
        PlaneToWorld(&plane, &raised);
        ShowCoordinatesPalettePoint(&gLastClickPoint, &raised);
      }
    } else {
      if (typedNow)
        *rotation = -values[0];
      else
        *rotation = -(LineAngle2D(first.x, first.y, cursor.x, cursor.y) - rotationStart);
    }
    // The readout shows what is being set, as it would be typed.
    if (savedReadout) {
      // The sign is turned back, since the stored rotation is the negative of the angle the user
      // types.
      if (placeMode == 0 ? typedCount > 0 : phase == 2) {
        ShowReadoutAngle(-*rotation);
      } else if (placeMode == 0) {
        ShowReadoutLength(uniform);
      } else if (phase == 1) {
        ShowReadoutLength(scale[2]);
      } else {
        ShowCursorCoordinates(&world, nullptr, 1);
      }
    }
    if (preview) {
      // The new position is written into the buffer not on show, then the two are swapped, so the
      // visible figure is not altered while it is still needed.
      const std::int16_t next = static_cast<std::int16_t>(1 - shown);
      PreviewBuffer& target = next == 0 ? w.dragPreview : w.sharedPreview;
      const std::int32_t n = *figure.lastPoint + 1;
      std::memcpy(target.worldPoints, figure.worldPoints, sizeof(ModelPoint) * static_cast<std::size_t>(n));
      std::memcpy(target.pointLinks, figure.pointLinks, sizeof(std::int16_t) * static_cast<std::size_t>(n));
      TransformSphericalPoints(target.worldPoints, n - 1, &plane, origin, scale, *rotation);
      shown = SwapDragFigure(window, shown, where.h, where.v);
    }
    if (placeMode == 0) {
      // Typing the scale goes on turning the solid; a click ends.
      if (!typedNow && gClickCount >= 1) break;
    } else if (gClickCount >= 1 || typedNow) {
      ++phase;
      if (phase < clicksNeeded) ShowToolPrompt(-1, -1);
      // Height is measured from the cursor's level at the end of the corner phase, so it starts at
      // zero.
      if (phase == 1) phaseStart = cursor.z, corner = cursor;
      // Turning is measured from the cursor's direction at this moment; otherwise the solid would
      // jump to the cursor's angle when the phase starts.
      if (phase == 2) rotationStart = LineAngle2D(first.x, first.y, cursor.x, cursor.y);
    }
  }
  if (preview) EndDragFigure(window, shown);
  FreePreviewBuffer(&figure);
  w.activePlane = savedCode;
  w.planeLock = 0;
  EndDragReadout(savedReadout);
  if (planeOut) *planeOut = plane;
  return cancelled ? -999 : 0;
}

void SphericalSolidTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  SpinBusyCursor(0);
  const SphericalSolidOptions& options = gSphericalOptions;
  // The undo step and the prompts name the solid by this word.
  std::int32_t index = BuildUnitSpherical(window, options.type);
  if (index < 0) {
    SpinBusyCursor(2);
    return;
  }
  double origin[3], scale[3], rotation = 0;
  ReferencePlane plane{};
  if (PlaceSphericalSolid(window, index, h, v, origin, scale, &rotation, gSphericalPlaceMode, &plane) == -999 ||
      (scale[0] == 0 || scale[1] == 0 || scale[2] == 0)) {
    // A placement of no size is as good as a cancel.
    DeleteObject(window, index, 0);
    // When the solid was the last object the list is shortened again, so an abandoned placement
    // leaves no empty entry at its end.
    if (index == *gWindowRecords[window].project.lastObject) --*gWindowRecords[window].project.lastObject;
    SpinBusyCursor(2);
    return;
  }
  ObjectRecord* o = sphereObject(window, index);
  bool ok = true;
  if (options.type == 6) {
    // The length resolution counts a full circle through both poles, so half of it gives the bands
    // from pole to pole.
    const std::int32_t f = options.lengthResolution / 2, e = options.depthResolution;
    // Two caps of e triangles and f - 2 bands of e quadrangles make 2e(2f - 1) segments, 112 for f
    // = 4 and e = 8. The 64-bit product cannot overflow before it is compared. Outside these
    // limits the sphere keeps the 4 by 8 division it was placed with.
    const std::int64_t segments = 2LL * e * (2LL * f - 1);
    if (f >= 2 && e >= 3 && segments <= 32000) {
      // The object is emptied because BuildRevolvedSphere expects its north pole to become point
      // 0.
      o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
      if (ReserveNewObjectArrays(window, index, f * e, f * e, static_cast<std::int32_t>(segments),
                                 e * (f - 1) + 2)) {
        SpinBusyCursor(2);
        return;
      }
      o = sphereObject(window, index);
      ok = BuildRevolvedSphere(o, f, e) != 0;
    }
  } else if (options.type == 7) {
    std::int32_t levels = options.geodesicMode == 1 ? LevelsForEdgeSize(o, scale, options.edgeSize) : options.levels;
    if (levels > 4) {
      SysBeep(1);
      SysBeep(1);
      // Level 4 means 20 * 256 = 5120 faces, 15360 segments and 2562 points. The double beep tells
      // the user that the level was lowered.
      levels = 4;
    }
    if (levels > 1) {
      // The totals are counted up from the plain icosahedron, adding one point per edge and level.
      // Two levels give 12 + 30 + 120 = 162 points and 320 faces.
      std::int32_t faces = 20, points = 12;
      for (std::int32_t l = 0; l < levels; ++l) points += 3 * faces / 2, faces *= 4;
      if (ReserveNewObjectArrays(window, index, faces, faces, 3 * faces, points)) {
        SpinBusyCursor(2);
        return;
      }
      o = sphereObject(window, index);
      // Counting starts at 1 because the unit solid already carries the first subdivision.
      for (std::int32_t l = 1; ok && l < levels; ++l) ok = SubdivideTriangles(o) == 0;
      // This must precede the placement: normalizing afterwards would undo the scale and the move.
      NormalizeObjectPoints(o);
    }
  }
  if (!ok) {
    DeleteObject(window, index, 0);
    SpinBusyCursor(2);
    return;
  }
  // An odd number of negative scales mirrors the solid, while two cancel out as a half turn; the
  // chained comparison below tests for exactly that.
  TransformSphericalPoints(o->points, o->lastPoint, &plane, origin, scale, rotation);
  // A mirrored placement turns the faces inside out: turn them back.
  if ((scale[0] < 0) != ((scale[1] < 0) != (scale[2] < 0))) ReverseAllFaces(o);
  // The step is recorded once the points and face directions are final.
  RecordUndoStep(window, kStepCreated, index);
  DrawNewObjectInViews(window, index);
  AddNewObjectToGroupTree(window);
  SpinBusyCursor(2);
}
