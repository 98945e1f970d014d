/*
 * Moves the glyph points of a text object from character coordinates, x along the advance and y up
 * to H, onto one path or into the band between two lines. A placement first spreads the character
 * boundaries over the path's polyline into gTextLayout, then maps each character between its two
 * neighbouring boundaries. The adjusted variants also cut glyph edges where a path vertex falls
 * inside a character, so the glyph can bend there. Points are overwritten in place, so each
 * placement needs fresh glyph points, and the records' curvePoints must already be built. The
 * position arrays stay allocated until FreePathPositions or the next placement.
 */
#include "tools/text/pathtext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "toolbox/memory.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kTextMessages = 147;
constexpr std::int32_t kTextPlacementMemory = 2222;

struct Vec {
  double x, y, z;
};
Vec Sub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
// A vector of no length gives the zero vector instead of a division by zero, so coincident points
// yield a zero normal or side.
Vec Unit(const Vec& a) {
  const double l = Length(a);
  return l > 0 ? Vec{a.x / l, a.y / l, a.z / l} : Vec{0, 0, 0};
}
ModelPoint Along(const ModelPoint& a, const ModelPoint& b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}
double Distance(const ModelPoint& a, const ModelPoint& b) { return Length(Sub(b, a)); }

ObjectRecord* ObjectAt(std::int16_t window, std::int32_t i) { return &gWindowRecords[window].project.objects[i]; }

// Cumulative lengths of a polyline, with its closing segment when closed.
std::vector<double> Lengths(const ModelPoint* p, std::int32_t last, bool closed) {
  // Segment j runs from s[j] to s[j + 1]. Three points 30 and 40 apart give 0, 30, 70, and a
  // closed path gets one more entry for the way back to p[0]. The last entry is the total length.
  std::vector<double> s{0.0};
  for (std::int32_t j = 0; j < last; ++j) s.push_back(s.back() + Distance(p[j], p[j + 1]));
  if (closed && last > 0) s.push_back(s.back() + Distance(p[last], p[0]));
  return s;
}

// The segment after the last vertex is the closing one, which ends at p[0].
const ModelPoint& SegmentEnd(const ModelPoint* p, std::int32_t last, std::int32_t j) {
  return j + 1 > last ? p[0] : p[j + 1];
}

// n characters have n + 1 boundaries, so n + 2 entries leave one spare. The block comes from
// NewPtrClear and has to go back through DisposePtr.
ModelPoint* NewPositions(std::int32_t n) {
  return reinterpret_cast<ModelPoint*>(NewPtrClear(static_cast<std::uint32_t>(n + 2) * sizeof(ModelPoint)));
}

// Character face ranges for the text's characters.
struct Ranges {
  // Describes the faces as they are at construction, so it is built again after edges have been
  // split. A negative first marks a character that has no faces to move.
  std::vector<std::int32_t> first, last;
  Ranges(const ObjectRecord* o, const std::uint8_t* blank, std::int32_t n)
      : first(static_cast<std::size_t>(n) + 1), last(static_cast<std::size_t>(n) + 1) {
    CharacterFaceRanges(o, blank, n, first.data(), last.data());
  }
};

// The (u, v) components of a vector in the active plane's own axes.
void PlaneComponents(std::int16_t plane, const Vec& d, double* u, double* v) {
  // Plane 1 reads y and z, plane 2 z and x. Plane 3 shares the xy case because its positions are
  // converted to plane coordinates before they get here.
  switch (plane) {
    case 1:
      *u = d.y, *v = d.z;
      break;
    case 2:
      *u = d.z, *v = d.x;
      break;
    default:
      *u = d.x, *v = d.y;
      break;
  }
}

// Tests the turn in all three coordinate planes, because a corner lying in the yz plane looks
// straight when projected onto xy.
bool Bends(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  for (std::int16_t code = 1; code <= 3; ++code)
    if (OrientationInCoordinatePlane(code, &a, &b, &c) != 0) return true;
  return false;
}

// Works on n + 1 positions. The ends of an open path get 0, having only one neighbour. On a closed
// path position n repeats position 0, so the neighbour before 0 is n - 1.
void SetBendFlags(const ModelPoint* positions, std::uint8_t* bends, std::int32_t n, bool closed) {
  bends[0] = 0;
  bends[n] = 0;
  for (std::int32_t i = closed ? 0 : 1; i <= n - 1; ++i) {
    const std::int32_t before = i == 0 ? n - 1 : i - 1;
    bends[i] = Bends(positions[before], positions[i], positions[i + 1]) ? 1 : 0;
  }
}

// The normal of a corner's plane, turned so that its dominant axis is positive:
// the offset then keeps its side whichever way the corner turns.
Vec CornerNormal(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  Vec n = Unit(Cross(Sub(b, a), Sub(c, b)));
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Equal components prefer z, then y. The clockwise corner (0, 0), (10, 0), (10, -10) has a cross
  // product along -z and is turned to +z, the same normal as its counterclockwise mirror.
  const double dominant = az >= ax && az >= ay ? n.z : ay >= ax ? n.y : n.x;
  if (dominant < 0) n = {-n.x, -n.y, -n.z};
  return n;
}

// Maps the points of one character between a base and a top segment.
void MapBetween(ObjectRecord* o, std::int32_t first, std::int32_t last, double advance, double H,
                const ModelPoint& b0, const ModelPoint& b1, const ModelPoint& t0, const ModelPoint& t1) {
  // The point's fraction of the advance picks a place on both segments, and its fraction of H
  // blends between them. With advance 40 and H 100, the point (10, 50) lands midway between the
  // quarter points of base and top. The point's z is not used.
  ForEachFacePoint(o, first, last, [&](std::int32_t i) {
    ModelPoint& p = o->points[i];
    const double a = advance != 0 ? p.x / advance : 0.0;
    const double b = H != 0 ? p.y / H : 0.0;
    const ModelPoint base = Along(b0, b1, a), top = Along(t0, t1, a);
    p = Along(base, top, b);
  });
}

// position starts as a distance on the scale from 0 to W and becomes relative to its character
// when the boundaries are merged. index is a vertex number, or the character number for a
// boundary, whose point stays zero.
struct BreakEntry {
  std::int16_t kind;  // 0 start and end, 1 and 2 a vertex of the first or second path, 5 of the single path, 3 a boundary
  std::int32_t index;
  double position;
  ModelPoint point;
};

// Merges the character boundaries into the break list and makes every position
// relative to the boundary before it; answers the character starts.
std::vector<std::size_t> MergeTextBreakPositions(std::vector<BreakEntry>* entries, const double* advances,
                                                 std::int32_t n) {
  // Only the n - 1 inner boundaries are added, as the start and end entries close the outer ones.
  // Advances 40 and 60 with a vertex at 30 sort to 0, 30, 40, 100 and become 0, 30, 40, 60. The
  // starts are 0, 2, 3, so the entry at starts[k + 1] holds the width of character k.
  double sum = 0;
  for (std::int32_t k = 0; k < n - 1; ++k) {
    sum += advances[k];
    entries->push_back({3, k, sum, {0, 0, 0}});
  }
  // Stability decides ties: vertices were added before the boundaries, so a vertex lying exactly
  // on a boundary sorts ahead of it and belongs to the character that ends there.
  std::stable_sort(entries->begin(), entries->end(),
                   [](const BreakEntry& a, const BreakEntry& b) { return a.position < b.position; });
  double boundary = 0;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    BreakEntry& e = (*entries)[i];
    const double at = e.position;
    e.position = at - boundary;
    if (e.kind == 0 || e.kind == 3) {
      starts.push_back(i);
      if (e.kind == 3 || i > 0) boundary = at;
    }
  }
  return starts;
}

// Splits the characters' edges at the vertices that fall inside them: 1, or 0.
std::int16_t SplitCharactersAtBreaks(std::int16_t window, std::int32_t object, const std::uint8_t* blank,
                                     std::int32_t n, const std::vector<BreakEntry>& entries,
                                     const std::vector<std::size_t>& starts) {
  // The entries strictly between two starts are the vertices inside character k, and their
  // positions are already in its local x.
  for (std::int32_t k = 0; k < n && static_cast<std::size_t>(k + 1) < starts.size(); ++k) {
    if (blank[k]) continue;
    for (std::size_t e = starts[static_cast<std::size_t>(k)] + 1; e < starts[static_cast<std::size_t>(k + 1)]; ++e) {
      const double p = entries[e].position;
      ObjectRecord* o = ObjectAt(window, object);
      // Ranges and segments are collected again for each break, so edges created by an earlier
      // split are examined too.
      Ranges r(o, blank, n);
      std::vector<std::int32_t> segments;
      for (std::int32_t f = r.first[static_cast<std::size_t>(k)]; f >= 0 && f <= r.last[static_cast<std::size_t>(k)]; ++f) {
        const std::int32_t firstOutline = o->faces[f].firstOutline;
        std::int32_t outline = firstOutline;
        for (std::int32_t c = 0; outline >= 0 && c <= o->lastOutline; ++c) {
          const std::int32_t firstSegment = o->outlines[outline].firstSegment;
          std::int32_t s = firstSegment;
          // The count bounds the walk in case the links do not lead back to the first segment; the
          // outline loop above is bounded in the same way.
          for (std::int32_t q = 0; s >= 0 && q <= o->lastSegment; ++q) {
            segments.push_back(s);
            s = o->segments[s].next;
            if (s == firstSegment) break;
          }
          outline = o->outlines[outline].next;
          if (outline == firstOutline) break;
        }
      }
      // The segments were listed beforehand, so splitting does not disturb the walk round the
      // outline. The end points are read afresh for each one, because an earlier split may have
      // changed them.
      for (const std::int32_t s : segments) {
        o = ObjectAt(window, object);
        const SegmentRecord& seg = o->segments[s];
        if (seg.next < 0) continue;
        const ModelPoint a = o->points[seg.startPoint], b = o->points[o->segments[seg.next].startPoint];
        // A break within 1.0 of an end makes no cut, which avoids tiny edges. The comparison after
        // it then passes only edges that really cross p, so the division below has a nonzero span.
        if (std::fabs(p - a.x) < 1.0 || std::fabs(p - b.x) < 1.0) continue;
        if (!((a.x < p && p < b.x) || (b.x < p && p < a.x))) continue;
        // For an edge from (10, 0) to (50, 20) and p 30, t is 0.5 and the cut lies at (30, 10).
        const double t = (p - a.x) / (b.x - a.x);
        const ModelPoint split{p, a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
        if (!SplitEdgeAtPoint(o, s, &split)) return 0;
      }
    }
  }
  return 1;
}

// The image of local x of character k on one line.
ModelPoint LineImage(double x, const ModelPoint& start, const ModelPoint& end, double width,
                     const std::vector<std::pair<double, ModelPoint>>& vertices) {
  // Interpolates over the pieces from start through the vertices to end. With width 40 and a
  // vertex at 30, x 35 lies halfway between the vertex and the end.
  std::vector<std::pair<double, ModelPoint>> breaks{{0.0, start}};
  for (const auto& v : vertices) {
    // Points cut at the break land exactly on the path vertex, without interpolation error.
    if (std::fabs(x - v.first) < 0.0001) return v.second;
    breaks.push_back(v);
  }
  breaks.push_back({width, end});
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double a = breaks[i].first, b = breaks[i + 1].first;
    // The last piece also takes x beyond the width and the first takes x below 0, so points
    // overhanging the character are extrapolated along the nearest piece.
    if ((x >= a && x <= b) || i + 2 == breaks.size() || (i == 0 && x < a)) {
      const double t = b - a != 0 ? (x - a) / (b - a) : 0.0;
      return Along(breaks[i].second, breaks[i + 1].second, t);
    }
  }
  return start;
}

void MapCharactersThroughBreaks(std::int16_t window, std::int32_t object, const std::uint8_t* blank, std::int32_t n,
                                double H, const std::vector<BreakEntry>& entries,
                                const std::vector<std::size_t>& starts, std::int16_t baseKind,
                                std::int16_t topKind) {
  const TextLayoutState& s = gTextLayout;
  ObjectRecord* o = ObjectAt(window, object);
  Ranges r(o, blank, n);
  for (std::int32_t k = 0; k < n && static_cast<std::size_t>(k + 1) < starts.size(); ++k) {
    if (blank[k] || r.first[static_cast<std::size_t>(k)] < 0) continue;
    const std::size_t from = starts[static_cast<std::size_t>(k)], to = starts[static_cast<std::size_t>(k + 1)];
    // The entry that ends the character is measured from the character's start, so its position is
    // the width.
    const double width = entries[to].position;
    std::vector<std::pair<double, ModelPoint>> base, top;
    for (std::size_t e = from + 1; e < to; ++e) {
      // A vertex of one line bends only that line. The other line is interpolated straight past
      // it, although the glyph edges were cut there.
      if (entries[e].kind == baseKind) base.push_back({entries[e].position, entries[e].point});
      if (entries[e].kind == topKind) top.push_back({entries[e].position, entries[e].point});
    }
    if (baseKind == topKind) top = base;  // one path: the same vertices on both lines
    ForEachFacePoint(o, r.first[static_cast<std::size_t>(k)], r.last[static_cast<std::size_t>(k)],
                     [&](std::int32_t i) {
                       ModelPoint& p = o->points[i];
                       const ModelPoint b = LineImage(p.x, s.basePositions[k], s.basePositions[k + 1], width, base);
                       const ModelPoint t = LineImage(p.x, s.topPositions[k], s.topPositions[k + 1], width,
                                                      baseKind == topKind ? std::vector<std::pair<double, ModelPoint>>{} : top);
                       p = Along(b, t, H != 0 ? p.y / H : 0.0);
                     });
  }
}

// Base and top positions by the vertical alignment, the path as given: 1 or 0.
std::int16_t ParallelLines(std::int16_t window, double H, std::int32_t n, bool closed, bool straight) {
  TextLayoutState& s = gTextLayout;
  std::vector<std::uint8_t> bends(static_cast<std::size_t>(n) + 2);
  SetBendFlags(s.basePositions, bends.data(), n, closed);
  const std::int32_t first = closed ? 0 : 1;
  auto offset = [&](double d, ModelPoint* from, ModelPoint* to) {
    return DeriveOffsetPolyline(window, d, from, to, bends.data(), n, first, n - 1, closed, straight);
  };
  // Alignment 0 keeps the path as the top line, 1 runs it through the middle and other values make
  // it the base. The array holding the path always enters as basePositions, so where the offset
  // line is the lower one the pointers are swapped afterwards.
  switch (s.verticalAlignment) {
    case 0:
      if (!offset(-H, s.basePositions, s.topPositions)) return 0;
      std::swap(s.basePositions, s.topPositions);
      return 1;
    case 1:
      if (!offset(-H / 2, s.basePositions, s.topPositions)) return 0;
      std::swap(s.basePositions, s.topPositions);
      // The base is now the offset line, so the flags are taken again from its own positions. The
      // second offset by the full H then overwrites the copy of the path in topPositions.
      SetBendFlags(s.basePositions, bends.data(), n, closed);
      return offset(H, s.basePositions, s.topPositions);
    default:
      return offset(H, s.basePositions, s.topPositions);
  }
}

// Drops the arrays of an earlier placement first. If either allocation fails both are released, so
// callers find two arrays or none; step tells in the alert which placement asked.
bool AllocatePositions(std::int32_t n, std::int32_t step) {
  TextLayoutState& s = gTextLayout;
  FreePathPositions();
  s.basePositions = NewPositions(n);
  s.topPositions = NewPositions(n);
  if (!s.basePositions || !s.topPositions) {
    FreePathPositions();
    ReportMemoryError(kTextPlacementMemory, step);
    return false;
  }
  return true;
}

}  // namespace

// Clearing the pointers makes a repeated call do nothing, and AllocatePositions relies on this
// when it starts from empty state.
void FreePathPositions() {
  TextLayoutState& s = gTextLayout;
  if (s.basePositions) DisposePtr(reinterpret_cast<Ptr>(s.basePositions));
  if (s.topPositions) DisposePtr(reinterpret_cast<Ptr>(s.topPositions));
  s.basePositions = nullptr;
  s.topPositions = nullptr;
}

double FitPositionsAlongPolyline(const double* advances, double W, const ModelPoint* p, std::int32_t last,
                                 ModelPoint* positions, std::int32_t n, bool closed) {
  const std::vector<double> S = Lengths(p, last, closed);
  const double T = S.back();
  // Stretches or shrinks the boundaries so that advances adding up to W fill the whole path. On a
  // path of 200 with W 100 and advances 40 and 60, f is 2 and the boundaries fall at 0, 80 and
  // 200. positions needs room for n + 1 points.
  const double f = W != 0 ? T / W : 0.0;
  positions[0] = p[0];
  double sum = 0;
  const std::int32_t segments = static_cast<std::int32_t>(S.size()) - 1;
  for (std::int32_t k = 0; k < n; ++k) {
    sum += advances[k];
    // Clamped to the path so that rounding never leaves a position unwritten.
    const double s = std::clamp(f * sum, 0.0, T);
    for (std::int32_t j = 0; j < segments; ++j) {
      const ModelPoint& a = p[j];
      const ModelPoint& b = SegmentEnd(p, last, j);
      // A boundary within 1e-6 of a segment's end takes the vertex itself, so later bend tests see
      // the exact corner.
      if (std::fabs(s - S[j + 1]) < 1e-6) {
        positions[k + 1] = b;
        break;
      }
      if (S[j] <= s && s <= S[j + 1]) {
        const double span = S[j + 1] - S[j];
        positions[k + 1] = span > 0 ? Along(a, b, (s - S[j]) / span) : a;
        break;
      }
    }
  }
  return f;
}

std::int16_t JustifyPositionsAlongPolyline(const double* advances, double W, const ModelPoint* p, std::int32_t last,
                                           bool closed, std::int16_t justification, ModelPoint* positions,
                                           std::int32_t n) {
  const std::vector<double> S = Lengths(p, last, closed);
  const double T = S.back();
  // Here the text keeps its width, so one longer than the path is refused and not squeezed.
  if (W > T) {
    ShowError(kTextMessages, 14);
    return 0;
  }
  // Justification 1 centres the text, 2 moves it to the far end and other values start at 0. With
  // T 200 and W 100, justification 1 gives the stretch from 50 to 150.
  const double u = justification == 1 ? (T - W) / 2 : justification == 2 ? T - W : 0.0;
  const double e = u + W;
  const std::int32_t count = static_cast<std::int32_t>(S.size());
  // v is the segment holding the start, d the vertex closing the segment that holds the end. A
  // start on a vertex belongs to the segment beginning there, an end to the one finishing there.
  // With S 0, 80, 200 and the stretch 50 to 150, v is 0 and d is 2.
  std::int32_t v = -1, d = -1;
  for (std::int32_t j = 1; j < count && v < 0; ++j)
    if (std::fabs(u - S[j - 1]) < 0.0001 || (S[j - 1] < u && u < S[j])) v = j - 1;
  for (std::int32_t j = 1; j < count && d < 0; ++j)
    if (std::fabs(e - S[j]) < 0.0001 || (S[j - 1] < e && e < S[j])) d = j;
  // An end before the start (both found at one vertex) places nothing either.
  if (v < 0 || d < 0 || v == d) {
    ShowError(kTextMessages, 13);
    return 0;
  }
  auto at = [&](std::int32_t j, double s) {
    const double span = S[j + 1] - S[j];
    return span > 0 ? Along(p[j], SegmentEnd(p, last, j), (s - S[j]) / span) : p[j];
  };
  // The stretch becomes an open polyline of its own: start, vertices between, end. Its length is
  // W, so the fit below has a factor of 1 up to rounding and the advances keep their size. On a
  // closed path the index past last stands for p[0].
  std::vector<ModelPoint> q{at(v, u)};
  for (std::int32_t j = v + 1; j <= d - 1; ++j) q.push_back(j > last ? p[0] : p[j]);
  q.push_back(at(d - 1, e));
  FitPositionsAlongPolyline(advances, W, q.data(), static_cast<std::int32_t>(q.size()) - 1, positions, n, false);
  return 1;
}

// Gives a straight line a plane by moving the first point 100 along an axis, chosen by which
// coordinates of the two points differ. Coincident points define no line and answer 0.
std::int16_t MakeThirdPlanePoint(const ModelPoint* a, const ModelPoint* b, ModelPoint* third) {
  const bool ex = std::fabs(a->x - b->x) < 0.0001, ey = std::fabs(a->y - b->y) < 0.0001,
             ez = std::fabs(a->z - b->z) < 0.0001;
  if (ex && ey && ez) return 0;
  std::int16_t axis, code;  // moved axis 0 x, 1 y, 2 z; turn tested in 1 xy, 2 yz, 3 zx
  // The moved axis is one that takes the point off the line. For a line along x, both y and z are
  // equal, so y moves and the turn is tested in xy.
  if (ey && !ex && !ez) axis = 2, code = 3;
  else if (ey && ez) axis = 1, code = 1;
  else if (ex && !ey && !ez) axis = 1, code = 2;
  else if (ex && ez) axis = 2, code = 2;
  else if (ex && ey) axis = 0, code = 3;
  else axis = 0, code = 1;
  auto moved = [&](double by) {
    ModelPoint t = *a;
    (axis == 0 ? t.x : axis == 1 ? t.y : t.z) += by;
    return t;
  };
  *third = moved(100);
  // Going to the other side when the turn is negative keeps the choice of side independent of the
  // line's direction.
  if (OrientationInCoordinatePlane(code, a, b, third) < 0) *third = moved(-100);
  return 1;
}

// Moves each position sideways by distance, in the plane of its corner. pos and offset must be
// separate arrays, because the unmoved neighbour pos[l - 1] is still read after offset[l - 1] has
// been written. A negative distance gives the opposite side.
std::int16_t DeriveOffsetPolyline(std::int16_t, double distance, const ModelPoint* pos, ModelPoint* offset,
                                  std::uint8_t* bends, std::int32_t last, std::int32_t first,
                                  std::int32_t lastInterior, bool closed, bool straight) {
  auto fail = [] {
    ShowError(kTextMessages, 6);
    return static_cast<std::int16_t>(0);
  };
  // Two positions (one character) are a straight piece whatever the path: it has no
  // corner to give the plane, and the corners' loop below would not run.
  if (last == 1) straight = true;
  if (lastInterior < first && last != 1) return fail();
  Vec straightNormal{0, 0, 1};
  if (straight) {
    ModelPoint third;
    if (!MakeThirdPlanePoint(&pos[0], &pos[last], &third)) return fail();
    straightNormal = CornerNormal(third, pos[0], pos[last]);
  }
  // The side of segment (a, b) in the plane of normal n, scaled by the distance.
  auto side = [&](const ModelPoint& a, const ModelPoint& b, const Vec& n) {
    // The normal crossed with the direction of travel points to the left seen against the normal:
    // along +x with normal +z, a distance of 10 gives (0, 10, 0).
    const Vec u = Unit(Cross(n, Sub(b, a)));
    return Vec{u.x * distance, u.y * distance, u.z * distance};
  };
  auto moved = [](const ModelPoint& p, const Vec& v) { return ModelPoint{p.x + v.x, p.y + v.y, p.z + v.z}; };
  if (straight && last == 1) {
    const Vec v = side(pos[0], pos[1], straightNormal);
    offset[0] = moved(pos[0], v);
    offset[1] = moved(pos[1], v);
    return 1;
  }
  // A position on a straight stretch has no plane of its own, so it borrows the nearest corner at
  // or before it, and failing that the next one after it. A path without corners that was not
  // declared straight finds none and is refused.
  auto normalAt = [&](std::int32_t l, Vec* n) {
    if (straight) {
      *n = straightNormal;
      return true;
    }
    auto triple = [&](std::int32_t c) {
      const std::int32_t before = c == 0 ? lastInterior : c - 1;
      *n = CornerNormal(pos[before], pos[c], pos[c + 1]);
      return true;
    };
    if (bends[l]) return triple(l);
    for (std::int32_t c = l; c >= first; --c)
      if (bends[c]) return triple(c);
    for (std::int32_t c = l; c <= lastInterior; ++c)
      if (bends[c]) return triple(c);
    return false;
  };
  for (std::int32_t l = first; l <= lastInterior; ++l) {
    const std::int32_t m = l == 0 ? lastInterior : l - 1;
    Vec n;
    if (!normalAt(l, &n)) return fail();
    const Vec v1 = side(pos[m], pos[l], n);
    // The ends of an open path have one segment each, so they move squarely off it; the far end is
    // handled at the last interior position.
    if (!closed && l == first) offset[m] = moved(pos[m], v1);
    if (bends[l] && !straight) {
      const Vec v2 = side(pos[l], pos[l + 1], n);
      const double d2 = distance * distance;
      // Both side vectors have the length of distance, and their sum times k is the mitred corner,
      // at that distance from both segments. At distance 10, a turn from +x to +y has v1 (0, 10)
      // and v2 (-10, 0); their product is 0, k is 1 and the corner moves by (-10, 10).
      const double denominator = d2 + Dot(v1, v2);
      // Where the path doubles back on itself v2 is the opposite of v1, the denominator goes to 0
      // and no mitre exists.
      if (std::fabs(denominator) < 1e-12 * (d2 + 1)) return fail();
      const double k = d2 / denominator;
      offset[l] = moved(pos[l], {(v1.x + v2.x) * k, (v1.y + v2.y) * k, (v1.z + v2.z) * k});
    } else {
      offset[l] = moved(pos[l], v1);
    }
    if (!closed && l == lastInterior) offset[l + 1] = moved(pos[l + 1], side(pos[l], pos[l + 1], n));
  }
  // The last position of a closed path repeats the first and lies outside the loop, so it takes
  // over the first one's result.
  if (closed) {
    bends[last] = bends[0];
    offset[last] = offset[0];
  }
  return 1;
}

std::int16_t PlaceTextOnPath(std::int16_t window, std::int32_t object, const double* advances,
                             const std::uint8_t* blank, double W, std::int16_t scaleMode, double H) {
  TextLayoutState& s = gTextLayout;
  ObjectRecord* o = ObjectAt(window, object);
  const TextObjectRecord* r = o->text;
  const std::int32_t n = r->characterCount;
  if (!AllocatePositions(n, 4)) return 0;
  const ControlRecord& c = o->controls[0];
  const bool closed = c.closedFlag == 1;
  double f = 1.0;
  // Only this branch keeps f at 1. The fitting branch spreads the text over the whole path and
  // returns the factor that scale modes 0 and 1 apply to the glyphs.
  if (scaleMode == 2 && r->justification <= 2) {
    if (!JustifyPositionsAlongPolyline(advances, W, c.curvePoints, c.lastCurvePoint, closed, r->justification,
                                       s.basePositions, n))
      return 0;
  } else {
    f = FitPositionsAlongPolyline(advances, W, c.curvePoints, c.lastCurvePoint, s.basePositions, n, closed);
  }
  const std::int16_t plane = ActivePlaneIndex(window);
  // In plane 3 the boundaries go to plane coordinates first, so the angles and chord lengths below
  // are measured within that plane.
  if (plane == 3) {
    const ReferencePlane* p = WindowReferencePlane(window, 3);
    for (std::int32_t k = 0; k <= n; ++k) WorldToPlane(p, &s.basePositions[k], false);
  }
  // Lowers the glyphs before they are turned, so the path meets their top for alignment 0 and
  // their middle for 1.
  const double v = s.verticalAlignment == 0 ? -H : s.verticalAlignment == 1 ? -H / 2 : 0.0;
  Ranges ranges(o, blank, n);
  for (std::int32_t k = 0; k < n; ++k) {
    if (blank[k] || ranges.first[static_cast<std::size_t>(k)] < 0) continue;
    // The character is not bent: it turns as a whole to the chord between its two boundaries, even
    // if the path curves between them.
    const Vec d = Sub(s.basePositions[k + 1], s.basePositions[k]);
    double du, dv;
    PlaneComponents(plane, d, &du, &dv);
    double theta = std::atan2(dv, du);
    if (theta < 0) theta += 6.2832;
    double sx = 1, sy = 1, shift = 0;
    // Mode 0 scales the glyph both ways, mode 1 only along the path. Otherwise the size stays and
    // the glyph is centred on its chord: an advance of 40 on a chord of 50 shifts by 5.
    if (scaleMode == 0) sx = sy = f;
    else if (scaleMode == 1) sx = f;
    else shift = (std::sqrt(du * du + dv * dv) - advances[k]) / 2;
    const double cs = std::cos(theta), sn = std::sin(theta);
    ForEachFacePoint(o, ranges.first[static_cast<std::size_t>(k)], ranges.last[static_cast<std::size_t>(k)],
                     [&](std::int32_t i) {
                       ModelPoint& p = o->points[i];
                       const double q = p.x * sx + shift;
                       double g = (p.y + v) * sy, z = p.z;
                       // Standing text trades its height for depth before the rotation, so the
                       // turn in the plane leaves the height alone.
                       if (s.standing) std::swap(g, z);
                       p = {q * cs - g * sn, q * sn + g * cs, z};
                       MapTextPointToPlane(window, &p, plane, 0, &s.basePositions[k], 0);
                     });
  }
  return 1;
}

std::int16_t PlaceTextBetweenParallelLines(std::int16_t window, std::int32_t object, const double* advances,
                                           const std::uint8_t* blank, double W, double H) {
  TextLayoutState& s = gTextLayout;
  ObjectRecord* o = ObjectAt(window, object);
  const std::int32_t n = o->text->characterCount;
  if (!AllocatePositions(n, 5)) return 0;
  const ControlRecord& c = o->controls[0];
  const bool closed = c.closedFlag == 1;
  FitPositionsAlongPolyline(advances, W, c.curvePoints, c.lastCurvePoint, s.basePositions, n, closed);
  // Two vertices make a straight path without a corner to give a plane, so the offset has to be
  // told to find one itself.
  if (!ParallelLines(window, H, n, closed, c.lastControlPoint == 1)) return 0;
  o = ObjectAt(window, object);
  Ranges ranges(o, blank, n);
  for (std::int32_t k = 0; k < n; ++k) {
    if (blank[k] || ranges.first[static_cast<std::size_t>(k)] < 0) continue;
    // Each character fills the four-sided patch between its boundaries on both lines. A path
    // vertex inside the character is passed over here; the adjusted variant follows it.
    MapBetween(o, ranges.first[static_cast<std::size_t>(k)], ranges.last[static_cast<std::size_t>(k)], advances[k],
               H, s.basePositions[k], s.basePositions[k + 1], s.topPositions[k], s.topPositions[k + 1]);
  }
  return 1;
}

std::int16_t PlaceTextBetweenLines(std::int16_t window, std::int32_t object, const double* advances,
                                   const std::uint8_t* blank, double W, double H) {
  TextLayoutState& s = gTextLayout;
  ObjectRecord* o = ObjectAt(window, object);
  const std::int32_t n = o->text->characterCount;
  if (o->lastControl < 1) {
    ShowError(kTextMessages, 2);
    return 0;
  }
  if (!AllocatePositions(n, 7)) return 0;
  const ControlRecord& a = o->controls[0];
  const ControlRecord& b = o->controls[1];
  // Each line is fitted over its own length, so a boundary sits at the same fraction of both lines
  // even when one is longer.
  FitPositionsAlongPolyline(advances, W, a.curvePoints, a.lastCurvePoint, s.basePositions, n, a.closedFlag == 1);
  FitPositionsAlongPolyline(advances, W, b.curvePoints, b.lastCurvePoint, s.topPositions, n, a.closedFlag == 1);
  Ranges ranges(o, blank, n);
  for (std::int32_t k = 0; k < n; ++k) {
    if (blank[k] || ranges.first[static_cast<std::size_t>(k)] < 0) continue;
    MapBetween(o, ranges.first[static_cast<std::size_t>(k)], ranges.last[static_cast<std::size_t>(k)], advances[k],
               H, s.basePositions[k], s.basePositions[k + 1], s.topPositions[k], s.topPositions[k + 1]);
  }
  return 1;
}

namespace {

// Vertex break entries of one polyline, positions scaled to run from 0 to W.
void VertexBreaks(std::vector<BreakEntry>* entries, const ModelPoint* v, std::int32_t last, bool closed, double W,
                  std::int16_t kind, bool endMarker) {
  const std::vector<double> S = Lengths(v, last, closed);
  const double T = S.back();
  // Brings the vertices to the scale of the advances: with W 100 on a polyline of 200, a vertex 50
  // along it gets position 25.
  const double scale = T > 0 ? W / T : 0.0;
  const std::int32_t vertices = closed ? last + 1 : last;  // V[1] .. V[last] (closed: back to V[0])
  for (std::int32_t j = 1; j <= vertices; ++j) {
    const bool end = j == vertices;
    const ModelPoint& p = j > last ? v[0] : v[j];
    if (end) {
      // Of the two lines only one adds the end marker. A kind 0 entry counts as a boundary, so a
      // second marker would make one character start too many.
      if (endMarker) entries->push_back({0, j, S[static_cast<std::size_t>(j)] * scale, p});
      continue;
    }
    entries->push_back({kind, j, S[static_cast<std::size_t>(j)] * scale, p});
  }
}

std::int16_t PlaceAdjusted(std::int16_t window, std::int32_t object, const double* advances,
                           const std::uint8_t* blank, double H, std::vector<BreakEntry> entries,
                           std::int16_t baseKind, std::int16_t topKind) {
  const std::int32_t n = ObjectAt(window, object)->text->characterCount;
  // The order matters: splitting needs positions relative to each character, and it compares them
  // with the glyphs' local x, which the mapping then overwrites.
  const std::vector<std::size_t> starts = MergeTextBreakPositions(&entries, advances, n);
  if (!SplitCharactersAtBreaks(window, object, blank, n, entries, starts)) return 0;
  MapCharactersThroughBreaks(window, object, blank, n, H, entries, starts, baseKind, topKind);
  return 1;
}

}  // namespace

std::int16_t PlaceTextBetweenParallelLinesAdjusted(std::int16_t window, std::int32_t object, const double* advances,
                                                   const std::uint8_t* blank, double W, double H) {
  ObjectRecord* o = ObjectAt(window, object);
  const ControlRecord& c = o->controls[0];
  // A path of two vertices has no corner to bend at, so the plain placement gives the whole
  // result.
  if (c.lastControlPoint == 1) return PlaceTextBetweenParallelLines(window, object, advances, blank, W, H);
  const bool closed = c.closedFlag == 1;
  std::vector<ModelPoint> V(c.curvePoints, c.curvePoints + c.lastCurvePoint + 1);
  // With the first vertex repeated, the ring is an ordinary polyline that includes its closing
  // segment. The fits and breaks below therefore pass closed as false; true would add a closing
  // segment of no length.
  if (closed) V.push_back(V[0]);
  const std::int32_t last = static_cast<std::int32_t>(V.size()) - 1;
  std::vector<ModelPoint> O(V.size() + 1);
  std::vector<std::uint8_t> bends(V.size() + 1);
  SetBendFlags(V.data(), bends.data(), last, closed);
  const std::int32_t first = closed ? 0 : 1;
  const double d = gTextLayout.verticalAlignment == 0 ? -H : gTextLayout.verticalAlignment == 1 ? -H / 2 : H;
  if (!DeriveOffsetPolyline(window, d, V.data(), O.data(), bends.data(), last, first, last - 1, closed, false))
    return 0;
  // Top: the path is the top line; Center: it runs through the middle.
  std::vector<ModelPoint> base = V, top = O;
  if (gTextLayout.verticalAlignment == 0) std::swap(base, top);
  // The offset line is the base at half the height, and the top is its mirror image through the
  // path. For a path at y 0 running along +x with H 100, the base lies at -50 and the top at 50.
  if (gTextLayout.verticalAlignment == 1) {
    base = O;
    top.resize(V.size());
    for (std::size_t i = 0; i < V.size(); ++i)
      top[i] = {2 * V[i].x - O[i].x, 2 * V[i].y - O[i].y, 2 * V[i].z - O[i].z};
  }
  const std::int32_t n = o->text->characterCount;
  if (!AllocatePositions(n, 6)) return 0;
  TextLayoutState& s = gTextLayout;
  FitPositionsAlongPolyline(advances, W, base.data(), last, s.basePositions, n, false);
  FitPositionsAlongPolyline(advances, W, top.data(), last, s.topPositions, n, false);
  std::vector<BreakEntry> entries{{0, 0, 0.0, base[0]}};
  VertexBreaks(&entries, base.data(), last, false, W, 5, true);
  // The top line's vertex points go with the same entries.
  for (BreakEntry& e : entries)
    if (e.kind == 5 && e.index <= last) e.point = base[static_cast<std::size_t>(e.index)];
  std::vector<BreakEntry> topEntries;
  // The top vertices take their positions from the base line and only their points from the top.
  // Vertex j of both lines thus breaks a character at the same local x, and one cut serves both.
  VertexBreaks(&topEntries, base.data(), last, false, W, 2, false);
  for (BreakEntry& e : topEntries) e.point = top[static_cast<std::size_t>(e.index)];
  entries.insert(entries.end(), topEntries.begin(), topEntries.end());
  return PlaceAdjusted(window, object, advances, blank, H, entries, 5, 2);
}

std::int16_t PlaceTextBetweenLinesAdjusted(std::int16_t window, std::int32_t object, const double* advances,
                                           const std::uint8_t* blank, double W, double H) {
  ObjectRecord* o = ObjectAt(window, object);
  if (o->lastControl < 1) {
    ShowError(kTextMessages, 2);
    return 0;
  }
  const std::int32_t n = o->text->characterCount;
  if (!AllocatePositions(n, 8)) return 0;
  TextLayoutState& s = gTextLayout;
  const ControlRecord& a = o->controls[0];
  const ControlRecord& b = o->controls[1];
  const bool closed = a.closedFlag == 1;
  FitPositionsAlongPolyline(advances, W, a.curvePoints, a.lastCurvePoint, s.basePositions, n, closed);
  FitPositionsAlongPolyline(advances, W, b.curvePoints, b.lastCurvePoint, s.topPositions, n, closed);
  // Kind 1 bends only the base and kind 2 only the top, but a vertex of either line cuts the glyph
  // edges. The start entry and the single end marker come from the first line.
  std::vector<BreakEntry> entries{{0, 0, 0.0, a.curvePoints[0]}};
  VertexBreaks(&entries, a.curvePoints, a.lastCurvePoint, closed, W, 1, true);
  VertexBreaks(&entries, b.curvePoints, b.lastCurvePoint, closed, W, 2, false);
  return PlaceAdjusted(window, object, advances, blank, H, entries, 1, 2);
}
