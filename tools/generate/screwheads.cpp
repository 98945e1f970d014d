/*
 * Builds the head of a screw or bolt as a solid mesh from the shared screw options. BuildScrewHead
 * turns a short profile into rings of points, closes them with faces and makes the mesh face
 * outward. It then has BuildScrewRecessTool make a cutting solid for the slot or cross and
 * subtracts it, and finally lets BuildScrewHeadNeck extend the base. The neck step takes the last
 * face as the base, so the head's base face is added last. Throughout, v is the axial position of
 * the base and the head reaches from there to v - L.
 */
#include "tools/generate/screwheads.h"

#include <cmath>
#include <numbers>
#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/solidbool.h"
#include "solids/sweepcopies.h"
#include "tools/generate/helices.h"
#include "tools/generate/screws.h"
#include "tools/options/generationdialogs.h"

namespace {

constexpr double kHeadPi = std::numbers::pi;

// The index is what gets passed around; the record is looked up again after an object is made or
// its arrays are reserved.
ObjectRecord* headObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// A new object with its node, origin code and colour; -1 after the report.
std::int32_t newHeadObject(std::int16_t window) {
  const std::int32_t index = NewReservedToolObject(window, 1, 1, 1, 1);
  if (index < 0) return -1;
  AddNewObjectToGroupTree(window);
  ObjectRecord* o = headObject(window, index);
  o->flagsWord = 1;
  SetObjectAttributeShort(o, gWindowRecords[window].colorTable->currentColor, kTagColor);
  return index;
}

// The point at (u, w) in the two coordinates that follow the axis, at the axial position.
ModelPoint headRingPoint(std::int16_t axis, double u, double w, double axial) {
  // For axis 1, u goes to z and w goes to x, since the coordinates are counted on from the axis
  // and wrap after z.
  double c[3];
  c[axis] = axial;
  c[(axis + 1) % 3] = u;
  c[(axis + 2) % 3] = w;
  return {c[0], c[1], c[2]};
}

}  // namespace

std::int32_t BuildScrewHead(std::int16_t window, std::int32_t, std::int16_t shape, std::int32_t e, std::int16_t axis,
                            double v) {
  // Fewer than 3 points cannot enclose a ring. Shapes 3 and 4 replace this count with their own 6
  // and 4.
  if (shape < 0 || shape > 4 || e < 3) return -1;
  const ScrewBoltOptions& opt = gScrewBoltOptions;
  const double R = opt.headRadius, L = opt.headLength;
  const bool neck = opt.hasNeck && std::fabs(opt.neckLength) >= 0.0001;
  // Only shape 0 narrows to this radius at its base: the neck's radius if there is a neck,
  // otherwise the body radius plus the thread depth.
  const double f = neck ? opt.neckRadius : opt.bodyRadius + opt.threadDepth;
  // The profile from the top of the head to its base: (radius, axial).
  std::vector<std::pair<double, double>> profile;
  std::int32_t p = e;
  double turn = 0;
  const bool dome = shape == 1;
  switch (shape) {
    case 0:
      // A straight rim over the top quarter of the length, then a cone down to f. With L = 4 and v
      // = 0 the rim runs from -4 to -3 and the cone from -3 to 0.
      profile = {{R, v - L}, {R, v - 0.75 * L}, {f, v}};
      break;
    case 1: {
      // A quarter ellipse from radius 0 at v - L to radius R at v. With e = 12 it has 6 arcs and
      // so 7 profile points.
      const std::int32_t w = std::max<std::int32_t>(1, e / 2);
      for (std::int32_t i = 0; i <= w; ++i)
        profile.push_back({R * std::sin(i * kHeadPi / (2 * w)), v - L * std::cos(i * kHeadPi / (2 * w))});
      break;
    }
    case 2: {
      // The top edge is rounded by a quarter circle of radius L / 4 in four arcs of 22.5 degrees,
      // centred at radius c; a straight side then runs down to the base.
      const double c = R - L / 4;
      for (int i = 0; i <= 4; ++i)
        profile.push_back({c + (L / 4) * std::sin(i * kHeadPi / 8), v - 0.75 * L - (L / 4) * std::cos(i * kHeadPi / 8)});
      profile.push_back({R, v});
      break;
    }
    case 3:
      profile = {{R, v - L}, {R, v}};
      p = 6;
      break;
    default:
      profile = {{R, v - L}, {R, v}};
      p = 4;
      // Puts the four corners at 45, 135, 225 and 315 degrees. R is the distance to a corner, not
      // to a side.
      turn = kHeadPi / 4;
      break;
  }
  const std::int32_t index = newHeadObject(window);
  if (index < 0) return -1;
  const auto k = static_cast<std::int32_t>(profile.size());
  const std::int32_t perRing = dome ? k - 1 : k;
  // One face for each ring step and profile point, and two for the ends. Shape 0 with e = 12 has
  // 12 * 3 = 36, which gives 38 faces, 4 * 36 + 24 = 168 segments and 37 points.
  if (ReserveNewObjectArrays(window, index, p * k + 2, p * k + 2, 4 * p * k + 2 * p, p * k + 1)) return -1;
  ObjectRecord* o = headObject(window, index);
  // Ring r holds the profile turned by r steps; the dome's apex is one point for all.
  std::int32_t apex = -1;
  if (dome) {
    const ModelPoint a = HelixAxisPoint(axis, 0, 0, profile[0].second);
    apex = AddObjectPoint(o, &a);
  }
  const std::int32_t ringBase = o->lastPoint + 1;
  for (std::int32_t r = 0; r < p; ++r)
    for (std::int32_t i = dome ? 1 : 0; i < k; ++i) {
      const ModelPoint q = HelixAxisPoint(axis, turn + r * 2 * kHeadPi / p, profile[i].first, profile[i].second);
      AddObjectPoint(o, &q);
    }
  // Ring p wraps to ring 0, so the last strip closes on the first. In the dome, profile point 0 is
  // the apex and the stored ring points start at 1.
  auto at = [&](std::int32_t ring, std::int32_t i) {
    if (dome && i == 0) return apex;
    return ringBase + (ring % p) * perRing + (dome ? i - 1 : i);
  };
  bool ok = true;
  for (std::int32_t r = 1; r <= p && ok; ++r) {
    for (std::int32_t i = 0; i + 1 < k && ok; ++i) {
      if (dome && i == 0) {
        const std::int32_t tri[3] = {apex, at(r, 1), at(r - 1, 1)};
        ok = AddFace(o, 3, tri) != 0;
      } else {
        const std::int32_t quad[4] = {at(r - 1, i), at(r, i), at(r, i + 1), at(r - 1, i + 1)};
        ok = AddFace(o, 4, quad) != 0;
      }
    }
  }
  if (ok && !dome) {
    std::vector<std::int32_t> top;
    // The top runs against the ring order and the base below runs with it, so the two ends face
    // away from each other. A dome needs no top face, as its triangles already meet at the apex.
    for (std::int32_t r = p - 1; r >= 0; --r) top.push_back(at(r, 0));
    ok = AddFace(o, p, top.data()) != 0;
  }
  if (ok) {
    std::vector<std::int32_t> bottom;
    for (std::int32_t r = 0; r < p; ++r) bottom.push_back(at(r, k - 1));
    ok = AddFace(o, p, bottom.data()) != 0;
  }
  if (!ok) {
    DeleteTemporaryObject(window, index);
    return -1;
  }
  // The rings turn the positive way about the axis: the faces as built look inward.
  for (std::int32_t face = 0; face <= o->lastFace; ++face) ReverseFace(o, face);
  WeldScrewPoints(o, 0.0001, 0);
  LinkMateSegments(o);
  std::int32_t head = index;
  // A negative result stands for no slot as well as for a tool that could not be made; either way
  // the head stays uncut. It also stays uncut when the Boolean gives no result.
  const std::int32_t tool = BuildScrewRecessTool(window, axis, v, L);
  if (tool >= 0) {
    // The flag is raised only around this one operation and lowered before anything else runs.
    gSingleResultObject = 1;
    const std::int32_t result = BooleanSolidObjects(window, 2, head, tool, 1, nullptr, nullptr);
    gSingleResultObject = 0;
    DeleteTemporaryObject(window, tool);
    if (result >= 0) {
      // The cut head is a part of the screw, not an object of its own in the journal.
      DiscardLastUndoStep(window);
      --gUndoStepCount;
      DeleteTemporaryObject(window, head);
      head = result;
    }
  }
  if (neck && BuildScrewHeadNeck(window, head, axis, v) == -2) {
    DeleteTemporaryObject(window, head);
    return -2;
  }
  return head;
}

std::int32_t BuildScrewRecessTool(std::int16_t window, std::int16_t axis, double v, double L) {
  const ScrewBoltOptions& opt = gScrewBoltOptions;
  if (opt.headSlot != 1 && opt.headSlot != 2) return -1;
  const double R = opt.headRadius;
  std::vector<std::pair<double, double>> ring;
  // The slot is a bar 4R long and 0.15R wide, so it passes through the rim on both sides. The
  // cross has 16 corners, with arms reaching 0.6R and the inner corners cut off at a slant.
  if (opt.headSlot == 1) {
    ring = {{-2 * R, -0.075 * R}, {-2 * R, 0.075 * R}, {2 * R, 0.075 * R}, {2 * R, -0.075 * R}};
  } else {
    const double a = 0.6 * R, b = 0.075 * R;
    ring = {{-b, -a}, {-b, -2 * b}, {-2 * b, -b}, {-a, -b}, {-a, b}, {-2 * b, b}, {-b, 2 * b}, {-b, a},
            {b, a},   {b, 2 * b},   {2 * b, b},   {a, b},   {a, -b}, {2 * b, -b}, {b, -2 * b}, {b, -a}};
  }
  const std::int32_t index = newHeadObject(window);
  if (index < 0) return -2;
  const auto n = static_cast<std::int32_t>(ring.size());
  if (ReserveNewObjectArrays(window, index, n + 2, n + 2, 4 * n + 2 * n, 2 * n)) return -1;
  ObjectRecord* o = headObject(window, index);
  // The tool begins half a length above the top of the head and ends halfway down it. With L = 4
  // and v = 0 it spans -6 to -2 while the head spans -4 to 0, so the recess is 2 deep.
  const double levels[2] = {v - 1.5 * L, v - 0.5 * L};
  bool ok = true;
  for (int r = 0; r < 2 && ok; ++r) {
    std::vector<std::int32_t> points;
    for (const auto& [u, w] : ring) {
      const ModelPoint q = headRingPoint(axis, u, w, levels[r]);
      points.push_back(AddObjectPoint(o, &q));
    }
    ok = AddFace(o, n, points.data()) != 0;
  }
  for (std::int32_t i = 0; i < n && ok; ++i) {
    const std::int32_t j = (i + 1) % n;
    // Counts on the object having started empty: the first ring is points 0 to n - 1 and the
    // second n to 2n - 1.
    const std::int32_t quad[4] = {i, j, n + j, n + i};
    ok = AddFace(o, 4, quad) != 0;
  }
  if (!ok) {
    DeleteTemporaryObject(window, index);
    return -1;
  }
  // Both end faces were added in the same ring order. Turning the first makes its edges run
  // against those of the walls, as the second's already do.
  ReverseFace(o, 0);
  LinkMateSegments(o);
  return index;
}

std::int32_t BuildScrewHeadNeck(std::int16_t window, std::int32_t head, std::int16_t axis, double v) {
  const ScrewBoltOptions& opt = gScrewBoltOptions;
  const double length = opt.neckLength;
  ObjectRecord* o = headObject(window, head);
  if (opt.headShape == 0) {
    // The base face goes; the neck runs from its points down to the body.
    const std::int32_t face = o->lastFace;
    const std::int32_t outline = o->faces[face].firstOutline;
    std::vector<std::int32_t> base;
    for (std::int32_t s = o->outlines[outline].firstSegment, k = 0; s >= 0 && k <= o->lastSegment; ++k) {
      base.push_back(o->segments[s].startPoint);
      s = o->segments[s].next;
      if (s == o->outlines[outline].firstSegment) break;
    }
    // The base is removed by lowering the last indices, which works only if its outline and
    // segments are the final records of their arrays. Otherwise nothing has been changed yet and
    // -2 is returned.
    if (outline != o->lastOutline || o->outlines[outline].firstSegment + static_cast<std::int32_t>(base.size()) - 1 !=
                                         o->lastSegment)
      return -2;
    // Mates that point into the segments about to be dropped would otherwise name unused records.
    for (std::int32_t s = 0; s <= o->lastSegment; ++s)
      if (o->segments[s].mate > o->outlines[outline].firstSegment - 1) o->segments[s].mate = -1;
    o->lastSegment = o->outlines[outline].firstSegment - 1;
    o->lastOutline = outline - 1;
    o->lastFace = face - 1;
    const auto n = static_cast<std::int32_t>(base.size());
    if (GrowObjectFaces(o, n) || GrowObjectOutlines(o, n) || GrowObjectSegments(o, 4 * n) || GrowObjectPoints(o, n))
      return -2;
    const std::int32_t copies = o->lastPoint + 1;
    for (std::int32_t i = 0; i < n; ++i) {
      ModelPoint q = o->points[base[i]];
      (&q.x)[axis] = v + length;
      AddObjectPoint(o, &q);
    }
    // No face closes the far ring, so the neck stays open at v + length.
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t j = (i + 1) % n;
      const std::int32_t quad[4] = {base[i], base[j], copies + j, copies + i};
      if (!AddFace(o, 4, quad)) return -2;
    }
  } else {
    const std::int32_t e = opt.pointsPerCycle;
    const double r = opt.neckRadius;
    // One wall for each point. The segments are e for the hole and 4e for the walls, so 12 points
    // need 60; the points are two rings of e.
    if (GrowObjectFaces(o, e) || GrowObjectOutlines(o, e + 1) || GrowObjectSegments(o, 5 * e) ||
        GrowObjectPoints(o, 2 * e))
      return -2;
    // The base face is the last face; the neck's ring is a hole in it.
    const std::int32_t baseFace = o->lastFace;
    const std::int32_t ring0 = o->lastPoint + 1;
    for (std::int32_t ring = 0; ring < 2; ++ring)
      for (std::int32_t i = 0; i < e; ++i) {
        const double a = -i * 2 * kHeadPi / e;
        const ModelPoint q = headRingPoint(axis, std::sin(a) * r, std::cos(a) * r, v + ring * length);
        AddObjectPoint(o, &q);
      }
    std::vector<std::int32_t> hole;
    for (std::int32_t i = 0; i < e; ++i) hole.push_back(ring0 + i);
    // The hole runs against the base face's outline.
    const std::int32_t outer = o->faces[baseFace].firstOutline;
    if (!AddOutline(o, e, hole.data(), baseFace)) return -2;
    // The code of the coordinate plane across the axis: yz for x, zx for y and xy for z.
    const std::int16_t across = axis == 0 ? 2 : axis == 1 ? 3 : 1;
    if (OutlineOrientation(o, outer, across) == OutlineOrientation(o, o->lastOutline, across)) {
      // Made again the other way round.
      o->lastSegment -= e;
      --o->lastOutline;
      std::reverse(hole.begin(), hole.end());
      if (!AddOutline(o, e, hole.data(), baseFace)) return -2;
    }
    const std::int32_t added = o->lastOutline;
    const std::int32_t last = o->outlines[outer].previous;
    // Puts the hole at the end of the face's ring of outlines, so the outer outline stays first.
    o->outlines[added].previous = last;
    o->outlines[added].next = outer;
    o->outlines[last].next = added;
    o->outlines[outer].previous = added;
    // The side walls follow the hole's direction.
    const std::int32_t first = o->outlines[added].firstSegment;
    std::vector<std::int32_t> order;
    for (std::int32_t s = first, k = 0; k < e; ++k) {
      order.push_back(o->segments[s].startPoint - ring0);
      s = o->segments[s].next;
    }
    for (std::int32_t k = 0; k < e; ++k) {
      const std::int32_t i = order[k], j = order[(k + 1) % e];
      // The wall takes the shared edge from j to i while the hole runs from i to j, so the two run
      // opposite ways along it.
      const std::int32_t quad[4] = {ring0 + j, ring0 + i, ring0 + e + i, ring0 + e + j};
      if (!AddFace(o, 4, quad)) return -2;
    }
  }
  // Old links are cleared first, so that the pairing is made afresh with the neck's faces in
  // place.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
  return head;
}
