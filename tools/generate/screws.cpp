/*
 * Builds a screw as one closed solid out of four helical point rows. BuildScrewBolt reads the
 * options through ScrewSizesFromOptions, lays the rows, spans them with faces and clamps them flat
 * at the body's ends. WeldScrewPoints then joins coinciding points, and the far end is closed by
 * TaperScrewTip before that weld or by a cap after it. The near end gets a head, a neck or a cap,
 * with BridgeBoundaryLoops closing gaps that are still open. The helpers find points by their row
 * position, so they depend on the rows being laid in order, each n + 1 points long.
 */
#include "tools/generate/screws.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "base/busy.h"
#include "model/compaction.h"
#include "model/duplicate.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/outlinemeasures.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/sweepcopies.h"
#include "tools/generate/helices.h"
#include "tools/generate/screwheads.h"
#include "tools/options/generationdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr double kScrewTwoPi = 2 * std::numbers::pi;

ObjectRecord* screwObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

double& screwCoord(ModelPoint& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

// The free segment's end point: the start of its next.
std::int32_t screwEndPoint(const ObjectRecord* o, std::int32_t s) {
  // A segment stores its start alone, so the last one of an open outline has no end and gives -1.
  const std::int32_t next = o->segments[s].next;
  return next >= 0 ? o->segments[next].startPoint : -1;
}

}  // namespace

// Works out cycles and pitch from whichever of the two the options fix. The sizes are filled in
// only after the first checks pass, and a result of 0 can still follow when the step count is too
// large.
std::int16_t ScrewSizesFromOptions(ScrewSizes* z) {
  const ScrewBoltOptions& o = gScrewBoltOptions;
  if (o.pointsPerCycle < 3 || !(o.bodyLength > 0)) return 0;
  double d = 0, T = 0;
  if (o.threadMode == 0) {
    d = o.cycles;
    if (!(d >= 1)) return 0;
    T = o.bodyLength / d;
  } else {
    if (!(o.threadDistance > 0)) return 0;
    T = o.threadDistance;
    // Only whole cycles are cut: a body of 20 with a thread distance of 3 gives 6 cycles, not
    // 6.67.
    d = std::trunc(o.bodyLength / T);
  }
  if (!(d >= 1) || d > 32767) return 0;
  z->pointsPerCycle = o.pointsPerCycle;
  z->cycles = ClampToInteger<std::int32_t>(d);
  z->pitch = T;
  // A length below 0.0001 counts as absent, so later code can test for exactly 0.
  z->tipLength = o.hasTip && std::fabs(o.tipLength) >= 0.0001 ? o.tipLength : 0;
  z->neckLength = o.hasNeck && std::fabs(o.neckLength) >= 0.0001 ? o.neckLength : 0;
  z->headLength = o.hasHead && std::fabs(o.headLength) >= 0.0001 ? o.headLength : 0;
  // Without a tip the rows run one cycle further, because clipping both ends flat uses up a pitch.
  // For 6 cycles of 12 points that is 84 steps, or 72 with a tip. The product is taken in 64 bits
  // so that the limit below sees the true value.
  const std::int64_t n = static_cast<std::int64_t>(z->cycles + (z->tipLength != 0 ? 0 : 1)) * z->pointsPerCycle;
  if (n > 4000000) return 0;
  z->steps = static_cast<std::int32_t>(n);
  return 1;
}

// Redirects segments and leaves the points themselves in the object, so point indices stay valid
// afterwards. The tolerance applies to each coordinate separately and is exclusive.
void WeldScrewPoints(ObjectRecord* o, double tol, std::int32_t first) {
  const std::int32_t count = o->lastPoint + 1;
  if (count <= 1) return;
  // Sorted by x, a point's near neighbours are a short run of the order: each later
  // point goes to the lowest-numbered point within the tolerance.
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // Equal x values are ordered by index, which keeps the order definite.
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return o->points[a].x < o->points[b].x || (o->points[a].x == o->points[b].x && a < b);
  });
  std::vector<std::int32_t> position(static_cast<std::size_t>(count)), target(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) position[order[i]] = i, target[i] = i;
  auto close = [&](std::int32_t a, std::int32_t b) {
    const ModelPoint &p = o->points[a], &q = o->points[b];
    return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol && std::fabs(p.z - q.z) < tol;
  };
  for (std::int32_t I = 0; I < count; ++I) {
    // A point that has already been redirected attracts no others, so welds do not chain. With a
    // tolerance of 0.1 and x at 0, 0.08 and 0.16, the second goes to the first and the third
    // stays.
    if (target[I] != I) continue;
    SpinBusyCursor(1);
    const double x = o->points[I].x;
    for (int dir = -1; dir <= 1; dir += 2)
      for (std::int32_t k = position[I] + dir; k >= 0 && k < count; k += dir) {
        const std::int32_t i = order[k];
        // The order is sorted by x, so nothing further in this direction can be close enough.
        if (std::fabs(o->points[i].x - x) >= tol) break;
        if (i > I && i >= first && target[i] == i && close(I, i)) target[i] = I;
      }
  }
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    std::int32_t& p = o->segments[s].startPoint;
    if (p >= 0) p = target[p];
  }
}

// Closes what is still open after mates are linked. Mates must be up to date on entry, since a
// segment counts as free when its mate is negative. An object with nothing free succeeds
// unchanged.
std::int16_t BridgeBoundaryLoops(std::int16_t window, std::int32_t object, std::int16_t axis) {
  ObjectRecord* o = screwObject(window, object);
  struct FreeEdge {
    std::int32_t segment, start, end;
  };
  std::vector<FreeEdge> free;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].startPoint >= 0 && o->segments[s].mate < 0) {
      const std::int32_t e = screwEndPoint(o, s);
      if (e >= 0) free.push_back({s, o->segments[s].startPoint, e});
    }
  if (free.empty()) return 1;
  // Loops: each entry followed by the one starting where it ends.
  std::vector<std::vector<std::int32_t>> loops;
  std::vector<bool> used(free.size(), false);
  // Each unused edge starts a loop that is followed from end point to start point until no unused
  // edge continues it. Where several edges start at the same point, the first in segment order is
  // taken.
  for (std::size_t i = 0; i < free.size(); ++i) {
    if (used[i]) continue;
    std::vector<std::int32_t> loop;
    std::size_t current = i;
    for (;;) {
      used[current] = true;
      loop.push_back(static_cast<std::int32_t>(current));
      std::size_t next = free.size();
      for (std::size_t j = 0; j < free.size(); ++j)
        if (!used[j] && free[j].start == free[current].end) {
          next = j;
          break;
        }
      if (next == free.size()) break;
      current = next;
    }
    // A chain that does not return to its first point cannot bound a face.
    if (free[static_cast<std::size_t>(loop.back())].end != free[i].start) return 0;
    loops.push_back(std::move(loop));
    if (loops.size() > 2) return 0;
  }
  const auto total = static_cast<std::int32_t>(free.size());
  if (GrowObjectFaces(o, 1) || GrowObjectOutlines(o, static_cast<std::int32_t>(loops.size())) ||
      GrowObjectSegments(o, total * static_cast<std::int32_t>(loops.size())))
    return 0;
  const std::int32_t face = o->lastFace + 1;
  std::vector<std::int32_t> outlines;
  for (const auto& loop : loops) {
    const std::int32_t outline = o->lastOutline + 1, firstSeg = o->lastSegment + 1;
    // The loop is walked backwards so that each new segment runs against its free edge: edges a-b,
    // b-c, c-a give the starts c, b, a. LinkMateSegments can then pair them.
    for (auto it = loop.rbegin(); it != loop.rend(); ++it) AppendSegment(o, free[static_cast<std::size_t>(*it)].start, outline, 0);
    LinkSegments(o, o->lastSegment, firstSeg);
    AppendOutline(o, firstSeg, face, 0);
    outlines.push_back(outline);
  }
  if (outlines.size() == 2) {
    // Picks the plane across the screw's axis, where both loops show their full area.
    const std::int16_t across = axis == 0 ? 2 : axis == 1 ? 3 : 1;
    // The larger loop must come first, because the face is appended with outlines[0] as its first
    // outline. Absolute values are compared since the loops may turn in opposite directions.
    if (std::fabs(OutlineSignedArea(o, outlines[1], across)) > std::fabs(OutlineSignedArea(o, outlines[0], across)))
      std::swap(outlines[0], outlines[1]);
  }
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    // The outlines form a ring; a single one points to itself both ways.
    o->outlines[outlines[k]].previous = outlines[(k + outlines.size() - 1) % outlines.size()];
    o->outlines[outlines[k]].next = outlines[(k + 1) % outlines.size()];
  }
  if (AppendFace(o, outlines[0], 0, 0) < 0) return 0;
  LinkMateSegments(o);
  return 1;
}

// Draws the end of the thread to a point on the axis. It needs the four unwelded rows of n + 1
// points, and n at least e, so that the last turn lies wholly in the fourth row.
std::int16_t TaperScrewTip(std::int16_t window, std::int32_t object, std::int16_t axis, double, std::int32_t n,
                           std::int32_t e) {
  ObjectRecord* o = screwObject(window, object);
  const std::int32_t D = n + 1;
  if (o->lastPoint + 1 < 4 * D || e < 3) return 0;
  const double tipLength = gScrewBoltOptions.tipLength;
  // The two coordinates across the axis, in cyclic order.
  const int r1 = (axis + 1) % 3, r2 = (axis + 2) % 3;
  const std::int32_t tip = 4 * D - 1;
  ModelPoint& t = o->points[tip];
  screwCoord(t, r1) = 0, screwCoord(t, r2) = 0;
  // The taper covers the stretch from s0 up to the tip's height h.
  const double h = screwCoord(t, axis), s0 = h - tipLength;
  // The two root rows end short of the tip, so their last stretch is lengthened to reach it. The
  // stretch starts at factor 1 at s0 and grows to r at the row's end. With s0 = 0, a = 8 and a tip
  // length of 10, r is 1.25: a height of 4 becomes 4.5, and 8 becomes 10.
  for (int row = 1; row <= 2; ++row) {
    const std::int32_t last = row * D + D - 1;
    const double a = screwCoord(o->points[last], axis);
    if (!(a - s0 > 1e-12)) continue;
    const double r = tipLength / (a - s0);
    for (std::int32_t i = row * D; i <= last; ++i) {
      double& z = screwCoord(o->points[i], axis);
      if (z > s0) z = s0 + (z - s0) * ((z - s0) * (r - 1) / (a - s0) + 1);
    }
    // Both row ends take the tip's exact position, so the later weld joins them to it.
    o->points[last] = o->points[tip];
  }
  const ModelPoint tipPoint = o->points[tip];
  const double from = screwCoord(const_cast<ModelPoint&>(tipPoint), axis) - tipLength;
  for (std::int32_t i = 0; i <= o->lastPoint; ++i) {
    if (i == tip) continue;
    ModelPoint& p = o->points[i];
    const double z = screwCoord(p, axis);
    if (z > from && h - s0 > 0) {
      // The radius shrinks evenly from full at s0 to a thousandth near h, with 0.5005 halfway.
      // Because it does not reach 0, points close to the tip stay distinct.
      const double f = 1 - 0.999 * (z - s0) / (h - s0);
      screwCoord(p, r1) *= f;
      screwCoord(p, r2) *= f;
    }
  }
  // A fan of e - 1 triangles joins the last turn of the fourth row to the tip; 12 points per cycle
  // give 11.
  for (std::int32_t i = tip - e; i <= tip - 2; ++i) {
    const std::int32_t corners[3] = {tip, i + 1, i};
    if (!AddFace(o, 3, corners)) return 0;
  }
  return 1;
}

// Mode 0 ignores angleStep, radius, position and length, while mode 1 ignores limit and side. Any
// other mode is returned as it came, with nothing built.
std::int16_t BuildScrewNeckOrCap(std::int16_t window, std::int32_t object, std::int16_t axis, std::int32_t e,
                                 double angleStep, double radius, double position, double length, std::int16_t mode,
                                 std::int32_t limit, std::int16_t side) {
  ObjectRecord* o = screwObject(window, object);
  if (mode == 1) {
    if (GrowObjectFaces(o, e + 1) || GrowObjectOutlines(o, e + 1) || GrowObjectSegments(o, 6 * e) ||
        GrowObjectPoints(o, 2 * e))
      return 0;
    const std::int32_t ring0 = o->lastPoint + 1;
    // The first ring lies at position and faces the thread; the second lies length further on and
    // carries the closing disc. A negative length builds towards the head end.
    for (int ring = 0; ring < 2; ++ring)
      for (std::int32_t i = 0; i < e; ++i) {
        const ModelPoint p = HelixAxisPoint(axis, i * angleStep, radius, position + ring * length);
        AddObjectPoint(o, &p);
      }
    const std::int32_t ring1 = ring0 + e;
    std::vector<std::int32_t> disc;
    for (std::int32_t i = 0; i < e; ++i) disc.push_back(ring1 + i);
    // The far end's disc faces away from the thread.
    if (length > 0) std::reverse(disc.begin(), disc.end());
    if (!AddFace(o, e, disc.data())) return 0;
    for (std::int32_t i = 0; i < e; ++i) {
      const std::int32_t j = (i + 1) % e;
      std::int32_t q[4] = {ring0 + i, ring0 + j, ring1 + j, ring1 + i};
      // Swapping two opposite corners reverses the face, keeping the wall's direction in step with
      // the disc for either sign of length.
      if (length > 0) std::swap(q[1], q[3]);
      if (!AddFace(o, 4, q)) return 0;
    }
    LinkMateSegments(o);
    return BridgeBoundaryLoops(window, object, axis);
  }
  if (mode != 0) return mode;
  // The last free segment on the chosen side of the limit.
  std::int32_t start = -1;
  for (std::int32_t s = o->lastSegment; s >= 0 && start < 0; --s) {
    const SegmentRecord& seg = o->segments[s];
    if (seg.startPoint < 0 || seg.mate >= 0) continue;
    if ((side < 0 && seg.startPoint < limit) || (side > 0 && seg.startPoint > limit)) start = s;
  }
  if (start < 0) return 0;
  std::int32_t free = 0;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) free += o->segments[s].startPoint >= 0 && o->segments[s].mate < 0;
  // The loop never holds more segments than are free: room for them at once.
  if (GrowObjectSegments(o, free + 1)) return 0;
  const std::int32_t outline = o->lastOutline + 1, firstNew = o->lastSegment + 1;
  std::int32_t current = start, guard = 0;
  do {
    // Stops before the segments reserved above run out, should the walk fail to return to its
    // start.
    if (o->lastSegment + 1 - firstNew >= free) return 0;
    const std::int32_t end = screwEndPoint(o, current);
    if (end < 0) return 0;
    // Each cap segment starts where the free edge ends, so it runs the other way, and the two are
    // made mates at once.
    const std::int32_t added = AppendSegment(o, end, outline, 0);
    o->segments[added].mate = current;
    o->segments[current].mate = added;
    // Looks for the free edge that ends where the current one starts. It turns about that point by
    // crossing mated segments into the neighbouring faces. It stops at a free segment or at one
    // this cap has just mated, which is how the start is recognised.
    std::int32_t p = o->segments[current].previous;
    while (p >= 0 && o->segments[p].mate >= 0 && o->segments[p].mate < firstNew && ++guard < 10000000)
      p = o->segments[o->segments[p].mate].previous;
    if (p < 0) return 0;
    current = p;
  } while (current != start && ++guard < 10000000);
  LinkSegments(o, o->lastSegment, firstNew);
  if (GrowObjectOutlines(o, 1) || GrowObjectFaces(o, 1)) return 0;
  AppendOutline(o, firstNew, o->lastFace + 1, 0);
  o->outlines[outline].previous = o->outlines[outline].next = outline;
  AppendFace(o, outline, 0, 0);
  LinkMateSegments(o);
  return 1;
}

std::int32_t BuildScrewBolt(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                            std::int32_t clickV, std::int16_t) {
  ScrewSizes z{};
  if (!ScrewSizesFromOptions(&z)) return -1;
  const ScrewBoltOptions& opt = gScrewBoltOptions;
  const std::int32_t e = z.pointsPerCycle, n = z.steps, D = n + 1;
  // The root's share of the pitch stays below 1, so both flanks keep some width along the axis.
  const double T = z.pitch, S = std::min(opt.shaftFraction, 0.99);
  const double angleStep = kScrewTwoPi / e, rise = T / e;
  const double Ro = opt.bodyRadius + opt.threadDepth, Ri = opt.bodyRadius;
  // The first row starts one pitch before the body does, so that every row reaches the body's flat
  // start.
  const double m = z.headLength + z.neckLength - T;
  double base[3] = {0, 0, 0};
  std::uint8_t temp = 0;
  std::int16_t saved = 0;
  const std::int32_t object =
      BuildWireHelix(window, &axis, &plane, clickH, clickV, Ro, angleStep, rise, m, n, 1, 1, base, &temp, &saved);
  if (object < 0) return -1;
  // Axial starts of the rows after the first. With a pitch of 2, S = 0.5, a head of 3 and a neck
  // of 1, m is 2 and the rows start at 2, 2.5, 3.5 and 4.
  const double offsets[3] = {m + T * (1 - S) / 2, m + T * ((1 - S) / 2 + S), m + T};
  const double radii[3] = {Ri, Ri, Ro};
  for (int row = 0; row < 3; ++row)
    if (BuildWireHelix(window, &axis, &plane, clickH, clickV, radii[row], angleStep, rise, offsets[row], n, 0, 1, base,
                       &temp, &saved) < 0) {
      if (temp) RestoreReferencePlanes(window, saved);
      return -1;
    }
  auto fail = [&]() -> std::int32_t {
    if (temp) RestoreReferencePlanes(window, saved);
    DeleteTemporaryObject(window, object);
    return -1;
  };
  const bool tip = z.tipLength != 0;
  ObjectRecord* o = screwObject(window, object);
  // The thread is kept between Zb, where the body starts, and Zt, one pitch short of the last
  // row's end. Zt matters only without a tip.
  const double Zb = base[axis] + m + T;
  const double Zt = screwCoord(o->points[4 * D - 1], axis) - T;
  if (GrowObjectFaces(o, 3 * D) || GrowObjectOutlines(o, 3 * D) || GrowObjectSegments(o, 12 * D)) return fail();
  for (int k = 0; k < 3; ++k)
    for (std::int32_t j = 0; j + 1 < D; ++j) {
      const std::int32_t q[4] = {k * D + j + 1, k * D + j, (k + 1) * D + j, (k + 1) * D + j + 1};
      bool flag[4];
      int b = 0, t = 0;
      // Counts the corners on or past each limit. The 1e-7 margin keeps rounding from deciding for
      // a corner that lies on it.
      for (int c = 0; c < 4; ++c) {
        const double a = screwCoord(o->points[q[c]], axis);
        const bool below = a < Zb || std::fabs(a - Zb) <= 1e-7;
        const bool above = !tip && (a > Zt || std::fabs(a - Zt) <= 1e-7);
        b += below, t += above;
        flag[c] = below || above;
      }
      // Up to two such corners leave a quad with some extent. Three leave a triangle, and four
      // would be flattened into the end plane, so no face is made.
      if (b <= 2 && t <= 2) {
        if (!AddFace(o, 4, q)) return fail();
      } else if (b == 3 || t == 3) {
        int drop = -1;
        // Drops the middle one of the three corners past the limit: with corners 3, 0 and 1
        // marked, corner 0 goes and 1, 2, 3 remain.
        for (int c = 0; c < 4 && drop < 0; ++c)
          if (flag[(c + 3) % 4] && flag[c] && flag[(c + 1) % 4]) drop = c;
        if (drop < 0) continue;
        std::int32_t tri[3];
        for (int c = 0, k2 = 0; c < 4; ++c)
          if (c != drop) tri[k2++] = q[c];
        if (!AddFace(o, 3, tri)) return fail();
      }
    }
  for (std::int32_t i = 0; i <= o->lastPoint; ++i) {
    double& a = screwCoord(o->points[i], axis);
    if (a < Zb) a = Zb;
    if (!tip && a > Zt) a = Zt;
  }
  // Point e lies one turn after point 0, at the body's start, where point 0 has just been clamped.
  // Both are the same place, so point 0 serves for both.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].startPoint == e) o->segments[s].startPoint = 0;
  // The taper comes before the weld so that the row ends it moves to the tip are joined there.
  if (tip && !TaperScrewTip(window, object, axis, rise, n, e)) return fail();
  o = screwObject(window, object);
  // The last row repeats the first one a turn later, so this weld is what joins each turn to the
  // next.
  WeldScrewPoints(o, 0.0001, 0);
  LinkMateSegments(o);
  // The limit 3 * D - 1 leaves only free segments that start in the last row.
  if (!tip && !BuildScrewNeckOrCap(window, object, axis, e, angleStep, Ri, 0, 0, 0, 3 * D - 1, 1)) return fail();
  std::int32_t head = -1;
  if (z.headLength != 0) {
    head = BuildScrewHead(window, object, opt.headShape, e, axis, Zb - z.neckLength);
  } else if (!BuildScrewNeckOrCap(window, object, axis, e, angleStep, Ri, Zb, -z.neckLength, z.neckLength != 0 ? 1 : 0,
                                  D, -1)) {
    return fail();
  }
  if (head >= 0) {
    o = screwObject(window, object);
    // Points from here on come from the head, so the weld below leaves the thread's points where
    // they are.
    const std::int32_t firstAppended = o->lastPoint + 1;
    if (MergeObjectInto(window, object, head) != 0) {
      DeleteTemporaryObject(window, head);
      return fail();
    }
    o = screwObject(window, object);
    // The head's points that meet the thread's become the thread's.
    WeldScrewPoints(o, 1e-7, firstAppended);
    DeleteTemporaryObject(window, head);
    o = screwObject(window, object);
    LinkMateSegments(o);
    if (!BridgeBoundaryLoops(window, object, axis)) return fail();
  }
  o = screwObject(window, object);
  CompactObjectTopology(o);
  // Everything so far is in the plane's coordinates; the points move to the world once, before the
  // undo step and the drawing. This also comes before the planes are restored, since the plane may
  // be the temporary one.
  if (plane != -1) {
    const ReferencePlane* reference = WindowReferencePlane(window, static_cast<std::int16_t>(plane & 3));
    for (std::int32_t i = 0; i <= o->lastPoint; ++i) PlaneToWorld(reference, &o->points[i]);
  }
  if (temp) RestoreReferencePlanes(window, saved);
  RecordUndoStep(window, kStepCreated, object);
  ++gUndoStepCount;
  DrawNewObjectInViews(window, object);
  return object;
}
