#include "tools/text/solidtext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "tools/edit/cmeshderive.h"
#include "tools/generate/derivatives.h"
#include "views/planes.h"

std::uint8_t gTextPlainObject = 0;
std::uint8_t gTextPerCharacter = 0;

namespace {

constexpr std::int16_t kTextMessages = 147;
// The rounding messages (R.n) an outline that cannot be rounded reports.
constexpr std::int16_t kRoundingMessages = 138;
constexpr std::int16_t kRoundingNoIntersection = 2;
constexpr std::int16_t kRoundingNoMate = 3;
constexpr std::int16_t kRoundingNoArea = 4;
constexpr std::int16_t kRoundingFlatCorner = 7;
constexpr std::int16_t kRoundingFaceTooNarrow = 21;

ProjectModel& ProjectOf(std::int16_t window) { return gWindowRecords[window].project; }
ObjectRecord* ObjectAt(std::int16_t window, std::int32_t i) { return &ProjectOf(window).objects[i]; }

void DropTextData(ObjectRecord* o) {
  FreeControlRecords(o);
  FreeTextObjectRecord(o);
}

void Draw(std::int16_t window, std::int32_t object, std::int16_t editing) {
  if (editing) {
    if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
  } else if (auto f = gModelViewNotices->drawNewObject) {
    f(window, object);
  }
}

std::int16_t ActiveColor(std::int16_t window) {
  const WindowColorTable* colors = gWindowRecords[window].colorTable;
  return colors ? colors->currentColor : 1;
}

// A new empty object with its node, layer and colour: its index, or -1 after the alert.
std::int32_t NewPartObject(std::int16_t window, std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                           std::int32_t points) {
  ProjectModel& p = ProjectOf(window);
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *p.lastObject);
    return -1;
  }
  const std::int32_t n = ++*p.lastObject;
  // A failed reservation has reported and given the slot back.
  if (ReserveNewObjectArrays(window, n, faces, outlines, segments, points)) return -1;
  AddNewObjectToGroupTree(window);
  SetToActiveLayer(window, n);
  SetObjectAttributeShort(ObjectAt(window, n), ActiveColor(window), kTagColor);
  return n;
}

// Removes an object made by the text code, giving its slot back when it is the last.
void RemoveObject(std::int16_t window, std::int32_t index) {
  ProjectModel& p = ProjectOf(window);
  ObjectRecord* o = ObjectAt(window, index);
  if (o->groupNode >= 0) RemoveGroupNode(p.groupNodes, o->groupNode);
  DeleteObject(window, index, 0);
  if (index == *p.lastObject) --*p.lastObject;
}

struct FaceCounts {
  std::int32_t faces = 0, outlines = 0, segments = 0;
};

FaceCounts CountFaces(const ObjectRecord* o, std::int32_t first, std::int32_t last) {
  FaceCounts c;
  for (std::int32_t f = first; f <= last; ++f) {
    ++c.faces;
    std::int32_t outlines = 0;
    c.segments += CountFaceSegments(o, f, &outlines);
    c.outlines += outlines;
  }
  return c;
}

std::int32_t ExtraRings() {
  const TextObjectRecord* r = gCurrentTextRecord;
  std::int32_t b = 0;
  for (const TextRoundingSide* side : {&r->frontRounding, &r->backRounding}) {
    if (side->style == 1) b += side->edges;
    if (side->style == 2) b += 1;
  }
  return b;
}

// The two depth offsets by alignment.
void DepthOffsets(bool perCharacter, double* first, double* second) {
  const double d = gCurrentTextRecord->depth;
  const std::uint8_t a = perCharacter ? 0 : gTextLayout.depthAlignment;
  *first = a == 1 ? -d / 2 : a == 2 ? -d : 0.0;
  *second = a == 1 ? d / 2 : a == 2 ? 0.0 : d;
}

// The character index of the k-th character that has faces.
std::int32_t CharacterOfRange(std::int32_t k) {
  const TextLayoutState& s = gTextLayout;
  if (!s.blank) return k;
  for (std::int32_t i = 0; i < s.characterCount; ++i)
    if (!s.blank[i] && k-- == 0) return i;
  return 0;
}

// The working plane of character k (faces from first): a temporary arbitrary plane.
void SetCharacterPlane(std::int16_t window, const ObjectRecord* o, std::int32_t k, std::int32_t firstFace,
                       std::int16_t* previous) {
  const TextLayoutState& s = gTextLayout;
  if ((s.kind == 5 || s.kind == 6) && s.basePositions && s.topPositions) {
    ModelPoint mid;
    Midpoint3D(&s.topPositions[k], &s.topPositions[k + 1], &mid);
    SetTempPlaneThroughPoints(window, &s.basePositions[k + 1], &s.basePositions[k], &mid, previous);
  } else {
    SetTempPlaneOnFace(window, o, o->faces[firstFace].firstOutline, previous);
  }
}

// The two copies and the side faces of every face of one character into target.
bool ExtrudeCharacter(std::int16_t window, std::int32_t source, std::int32_t target, std::int32_t first,
                      std::int32_t last, double d1, double d2, std::int32_t k, std::vector<std::int32_t>* copies) {
  std::int16_t previous = 0;
  SetCharacterPlane(window, ObjectAt(window, source), k, first, &previous);
  bool ok = true;
  for (std::int32_t f = first; ok && f <= last; ++f) {
    ObjectRecord* src = ObjectAt(window, source);
    ObjectRecord* dst = ObjectAt(window, target);
    const std::int32_t mark = src->faces[f].faceWord;
    const std::int32_t facesBefore = dst->lastFace;
    const std::int32_t firstBefore = dst->lastPoint;
    CopyFaceLevel(window, 3, src, f, dst, d1);
    CapFace(src, f, dst, firstBefore, 0);
    if (dst->lastFace > facesBefore) ReverseFace(dst, dst->lastFace);
    const std::int32_t secondBefore = dst->lastPoint;
    CopyFaceLevel(window, 3, src, f, dst, d2);
    CapFace(src, f, dst, secondBefore, 0);
    ok = dst->lastFace == facesBefore + 2 && SideFaces(src, f, dst, firstBefore, -1, 4, 0) != 0;
    if (ok) copies->push_back(facesBefore + 1);
    for (std::int32_t g = facesBefore + 1; g <= dst->lastFace; ++g) dst->faces[g].faceWord = mark;
  }
  RestoreReferencePlanes(window, previous);
  return ok;
}

// Of a character's faces, the first and the last are rounded.
std::vector<std::int32_t> RoundedCopies(const std::vector<std::int32_t>& copies) {
  if (copies.size() <= 1) return copies;
  return {copies.front(), copies.back()};
}

void ExchangeGeometry(ObjectRecord* a, ObjectRecord* b) {
  std::swap(a->lastFace, b->lastFace);
  std::swap(a->lastOutline, b->lastOutline);
  std::swap(a->lastSegment, b->lastSegment);
  std::swap(a->lastPoint, b->lastPoint);
  std::swap(a->faceCapacity, b->faceCapacity);
  std::swap(a->outlineCapacity, b->outlineCapacity);
  std::swap(a->segmentCapacity, b->segmentCapacity);
  std::swap(a->pointCapacity, b->pointCapacity);
  std::swap(a->faces, b->faces);
  std::swap(a->outlines, b->outlines);
  std::swap(a->segments, b->segments);
  std::swap(a->points, b->points);
}


// Rounding of the end faces. Each outline of an end face gets rings between the
// face and its side faces: ring 0 carries the face, inset by the value, and the
// last ring is the side faces' edge moved back by the value, so the rounded or
// bevelled edge stays inside the unrounded solid.

ModelPoint RoundSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double RoundDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
ModelPoint RoundCross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool RoundUnit(ModelPoint* v) {
  const double l = std::sqrt(RoundDot(*v, *v));
  if (l < 1e-12) return false;
  v->x /= l, v->y /= l, v->z /= l;
  return true;
}

// The unit normal of the face's winding, counter-clockwise around it (Newell over its
// first outline). Outward faces run clockwise seen from outside, so it points into
// the solid and the face lies to the left of each edge around it.
bool RoundFaceNormal(const ObjectRecord* o, std::int32_t face, ModelPoint* n) {
  *n = {0, 0, 0};
  const std::int32_t outline = o->faces[face].firstOutline;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    const std::int32_t next = o->segments[s].next;
    if (next < 0) return false;
    const ModelPoint& a = o->points[o->segments[s].startPoint];
    const ModelPoint& b = o->points[o->segments[next].startPoint];
    n->x += (a.y - b.y) * (a.z + b.z);
    n->y += (a.z - b.z) * (a.x + b.x);
    n->z += (a.x - b.x) * (a.y + b.y);
    return true;
  });
  return RoundUnit(n);
}

std::vector<std::int32_t> RoundFaceOutlines(const ObjectRecord* o, std::int32_t face) {
  std::vector<std::int32_t> outlines;
  const std::int32_t first = o->faces[face].firstOutline;
  for (std::int32_t l = first; l >= 0 && l <= o->lastOutline && outlines.size() <= std::size_t(o->lastOutline);) {
    outlines.push_back(l);
    l = o->outlines[l].next;
    if (l == first) break;
  }
  return outlines;
}

std::vector<std::int32_t> RoundOutlineSegments(const ObjectRecord* o, std::int32_t outline) {
  std::vector<std::int32_t> segments;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    segments.push_back(s);
    return o->segments[s].next >= 0;
  });
  return segments;
}

// Per corner the vector that moves it inward by one unit of inset: both edge lines
// moved by 1 into the face meet there. False when an edge has no length or the
// outline folds back on itself at a corner.
bool RoundCornerInsets(const ObjectRecord* o, const std::vector<std::int32_t>& segments, const ModelPoint& n,
                       std::vector<ModelPoint>* insets) {
  const std::size_t count = segments.size();
  if (count < 3) return false;
  std::vector<ModelPoint> inward(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ModelPoint& a = o->points[o->segments[segments[i]].startPoint];
    const ModelPoint& b = o->points[o->segments[segments[(i + 1) % count]].startPoint];
    ModelPoint e = RoundSub(b, a);
    if (!RoundUnit(&e)) return false;
    inward[i] = RoundCross(n, e);
  }
  insets->resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ModelPoint& a0 = inward[(i + count - 1) % count];
    const ModelPoint& a1 = inward[i];
    const double c = 1 + RoundDot(a0, a1);
    if (c < 1e-3) return false;
    (*insets)[i] = {(a0.x + a1.x) / c, (a0.y + a1.y) / c, (a0.z + a1.z) / c};
  }
  return true;
}

// How far the face reaches across from the middle of one of its edges: along the
// perpendicular into the face, to the first edge of any of its outlines it meets. False
// when it meets none (the edge has no length, or the face no room on that side).
bool RoundDistanceAcrossFace(const ObjectRecord* o, std::int32_t face, std::int32_t segment, const ModelPoint& n,
                             double* distance) {
  const SegmentRecord& g = o->segments[segment];
  if (g.next < 0) return false;
  const ModelPoint& a = o->points[g.startPoint];
  const ModelPoint& b = o->points[o->segments[g.next].startPoint];
  ModelPoint e = RoundSub(b, a);
  if (!RoundUnit(&e)) return false;
  const ModelPoint inward = RoundCross(n, e);
  const ModelPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  double nearest = -1;
  for (std::int32_t outline : RoundFaceOutlines(o, face))
    ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
      const std::int32_t next = o->segments[s].next;
      if (next < 0) return false;
      if (s == segment) return true;
      // In the face's plane, with the edge's middle at the origin: x along the edge, y
      // inward; the ray runs up the y axis.
      const ModelPoint p = RoundSub(o->points[o->segments[s].startPoint], mid);
      const ModelPoint q = RoundSub(o->points[o->segments[next].startPoint], mid);
      const double px = RoundDot(p, e), py = RoundDot(p, inward), qx = RoundDot(q, e), qy = RoundDot(q, inward);
      if ((px > 0 && qx > 0) || (px < 0 && qx < 0) || px == qx) return true;
      const double y = py + (qy - py) * px / (px - qx);
      if (y > 1e-9 && (nearest < 0 || y < nearest)) nearest = y;
      return true;
    });
  if (nearest < 0) return false;
  *distance = nearest;
  return true;
}

// Whether every outline of the face can be inset by v without an edge turning round.
bool RoundFaceTakesInset(const ObjectRecord* o, std::int32_t face, double v) {
  ModelPoint n;
  if (!RoundFaceNormal(o, face, &n)) return false;
  for (std::int32_t outline : RoundFaceOutlines(o, face)) {
    const std::vector<std::int32_t> segments = RoundOutlineSegments(o, outline);
    std::vector<ModelPoint> insets;
    if (!RoundCornerInsets(o, segments, n, &insets)) return false;
    const std::size_t count = segments.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = (i + 1) % count;
      const ModelPoint& a = o->points[o->segments[segments[i]].startPoint];
      const ModelPoint& b = o->points[o->segments[segments[j]].startPoint];
      const ModelPoint qa = {a.x + v * insets[i].x, a.y + v * insets[i].y, a.z + v * insets[i].z};
      const ModelPoint qb = {b.x + v * insets[j].x, b.y + v * insets[j].y, b.z + v * insets[j].z};
      if (RoundDot(RoundSub(qb, qa), RoundSub(b, a)) <= 0) return false;
    }
  }
  return true;
}

// Ring points that coincide within 1e-6 become one, the first of them: every segment
// on a later one is re-pointed to it.
void MergeRingPoints(ObjectRecord* o, std::vector<std::int32_t>* rings) {
  std::vector<std::pair<std::int32_t, std::int32_t>> merged;
  for (std::size_t i = 1; i < rings->size(); ++i)
    for (std::size_t k = 0; k < i; ++k) {
      const std::int32_t a = (*rings)[k], b = (*rings)[i];
      if (a == b) continue;
      const ModelPoint d = RoundSub(o->points[a], o->points[b]);
      if (std::fabs(d.x) <= 1e-6 && std::fabs(d.y) <= 1e-6 && std::fabs(d.z) <= 1e-6) {
        merged.push_back({b, a});
        (*rings)[i] = a;
        break;
      }
    }
  if (merged.empty()) return;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    for (const auto& [from, to] : merged)
      if (o->segments[s].startPoint == from) o->segments[s].startPoint = to;
}

// The settings RoundTextFaceOutlines works with: the side's value, edges and mode
// (2 Rounded, 1 Beveled).
struct RoundingSideState {
  double value = 0;
  std::int16_t edges = 1;
  std::int16_t mode = 0;
} gRoundingSide;

// Character face ranges from the face marks, blanks skipped.
void Characters(const ObjectRecord* o, std::vector<std::pair<std::int32_t, std::int32_t>>* ranges) {
  for (std::int32_t f = 0; f <= o->lastFace;) {
    std::int32_t g = f + 1;
    while (g <= o->lastFace && o->faces[g].faceWord < 0) ++g;
    ranges->push_back({f, g - 1});
    f = g;
  }
}

// Whether rounding can be tried and the sizes for it; reports when it cannot.
struct RoundingPlan {
  bool asked = false;
  bool planar = true;
  bool usable = false;
  double sizes[2] = {0, 0};
};

RoundingPlan PlanRounding(std::int16_t window, std::int32_t object, std::int16_t kind, bool narrow) {
  RoundingPlan plan;
  plan.asked = gTextLayout.roundingStyles != 0;
  if (!plan.asked) return plan;
  const ObjectRecord* o = ObjectAt(window, object);
  if (kind > 4 || narrow) {
    for (std::int32_t f = 0; plan.planar && f <= o->lastFace; ++f) {
      Plane pl{};
      // OutlinePlaneChecked answers 1 when it found the plane.
      if (!OutlinePlaneChecked(o, o->faces[f].firstOutline, &pl)) {
        plan.planar = false;
        break;
      }
      const double normal[3] = {pl.a, pl.b, pl.c};
      plan.planar = narrow ? FaceWithinPlaneNarrow(o, f, &pl) != 0
                           : FaceCornersAlignWithPlane(o, f, normal, 0.9999999848) != 0;
    }
  }
  if (plan.planar) plan.usable = LimitTextRoundingSizes(window, object, plan.sizes) != 0;
  return plan;
}

void ReportRounding(const RoundingPlan& plan, bool incomplete) {
  if (!plan.asked) return;
  if (!plan.planar)
    ShowError(kTextMessages, 11);
  else if (!plan.usable || incomplete)
    ShowError(kTextMessages, gCurrentTextRecord->adjustRounding ? 10 : 7);
}

}  // namespace

double TextRoundingRingAngle(std::int16_t j, std::int16_t q) { return j * 1.57 / q; }

std::int16_t TextFaceRoundingLimit(std::int16_t window, std::int32_t object, std::int32_t face, double* value) {
  const ObjectRecord* o = ObjectAt(window, object);
  const bool adjust = gCurrentTextRecord->adjustRounding != 0;
  for (double factor : {1.0, 0.75, 0.5, 0.25}) {
    if (factor < 1 && !adjust) break;
    if (RoundFaceTakesInset(o, face, *value * factor)) {
      *value *= factor;
      return 1;
    }
  }
  return 0;
}

std::int16_t ComputeOutlineCornerFillets(const ObjectRecord* object, std::int32_t face, std::int32_t outline,
                                         double value, std::int16_t edges, std::vector<TextCornerFillet>* corners) {
  ModelPoint n;
  if (!RoundFaceNormal(object, face, &n)) return kRoundingNoArea;
  const std::vector<std::int32_t> segments = RoundOutlineSegments(object, outline);
  // Each edge must have the side face it rounds into, standing at an angle to the end face
  // and leaving room for the value on both faces.
  for (std::int32_t s : segments) {
    const std::int32_t m = object->segments[s].mate;
    if (m < 0 || m > object->lastSegment) return kRoundingNoMate;
    const std::int32_t side = object->outlines[object->segments[m].outline].face;
    ModelPoint sideNormal;
    if (!RoundFaceNormal(object, side, &sideNormal) || std::fabs(RoundDot(n, sideNormal)) > 1 - 1e-9)
      return kRoundingFlatCorner;
    double own = 0, beside = 0;
    if (!RoundDistanceAcrossFace(object, face, s, n, &own) ||
        !RoundDistanceAcrossFace(object, side, m, sideNormal, &beside))
      return kRoundingNoArea;
    if (own < value || beside < value) return kRoundingFaceTooNarrow;
  }
  std::vector<ModelPoint> insets;
  if (!RoundCornerInsets(object, segments, n, &insets)) return kRoundingNoIntersection;
  corners->clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    TextCornerFillet c;
    c.point = object->segments[segments[i]].startPoint;
    c.segment = segments[i];
    c.inset = insets[i];
    c.depth = n;
    // The side faces stand at right angles to the end face: a quarter turn.
    c.angle = 1.57 / edges;
    c.height = value;
    c.tangent = value;
    corners->push_back(c);
  }
  return 0;
}

std::int16_t RoundTextOutline(std::int16_t window, std::int32_t object, std::int32_t face, std::int32_t outline) {
  ObjectRecord* o = ObjectAt(window, object);
  const std::int16_t q = gRoundingSide.mode == 1 ? 1 : std::max<std::int16_t>(gRoundingSide.edges, 1);
  const double v = gRoundingSide.value;
  std::vector<TextCornerFillet> corners;
  if (const std::int16_t error = ComputeOutlineCornerFillets(o, face, outline, v, q, &corners)) {
    ShowError(kRoundingMessages, error);
    return 0;
  }
  const std::size_t count = corners.size();
  if (GrowObjectPoints(o, static_cast<std::int32_t>(q * count))) {
    ReportMemoryError(0, o->lastPoint);
    return 0;
  }
  // Ring j of corner c; the last ring keeps the corner's own point.
  std::vector<std::int32_t> rings(static_cast<std::size_t>(q + 1) * count);
  for (std::int16_t j = 0; j <= q; ++j) {
    const double angle = j == q ? 1.5707963267948966 : TextRoundingRingAngle(j, q);
    const double inset = j == q ? 0.0 : corners[0].tangent - corners[0].height * std::sin(angle);
    const double shift = j == q ? corners[0].height : corners[0].height * (1 - std::cos(angle));
    for (std::size_t c = 0; c < count; ++c) {
      const TextCornerFillet& k = corners[c];
      const ModelPoint& p = o->points[k.point];
      const ModelPoint moved = {p.x + inset * k.inset.x + shift * k.depth.x,
                                p.y + inset * k.inset.y + shift * k.depth.y,
                                p.z + inset * k.inset.z + shift * k.depth.z};
      if (j == q) {
        o->points[k.point] = moved;
        rings[j * count + c] = k.point;
      } else {
        rings[j * count + c] = AddObjectPoint(o, &moved);
      }
    }
  }
  for (std::size_t c = 0; c < count; ++c) o->segments[corners[c].segment].startPoint = rings[c];
  MergeRingPoints(o, &rings);
  const std::int32_t mark = o->faces[face].faceWord;
  for (std::int16_t j = 0; j < q; ++j)
    for (std::size_t c = 0; c < count; ++c) {
      const std::size_t d = (c + 1) % count;
      const std::int32_t quad[4] = {rings[j * count + d], rings[j * count + c], rings[(j + 1) * count + c],
                                    rings[(j + 1) * count + d]};
      if (!AddFace(o, 4, quad)) return 0;
      o->faces[o->lastFace].faceWord = mark;
    }
  return 1;
}

std::int16_t RoundTextFaceOutlines(std::int16_t window, std::int32_t object, std::int32_t face) {
  std::int16_t ok = 1;
  // The user watches the rounding go: the object is drawn again after every outline.
  for (std::int32_t outline : RoundFaceOutlines(ObjectAt(window, object), face)) {
    if (!RoundTextOutline(window, object, face, outline)) ok = 0;
    if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
    SpinBusyCursor(1);
  }
  return ok;
}

std::int16_t RoundTextCharacterFaces(std::int16_t window, std::int32_t object, std::int32_t face,
                                     const double sizes[2]) {
  const TextObjectRecord* r = gCurrentTextRecord;
  std::int16_t ok = 1;
  // The front settings belong to the second copy, the back settings to the first.
  const struct {
    const TextRoundingSide* side;
    double value;
    std::int32_t face;
  } sides[] = {{&r->frontRounding, sizes[0], face + 1}, {&r->backRounding, sizes[1], face}};
  for (const auto& side : sides) {
    if (side.side->style != 1 && side.side->style != 2) continue;
    if (side.value <= 0) continue;
    gRoundingSide = {side.value, side.side->edges, static_cast<std::int16_t>(side.side->style == 1 ? 2 : 1)};
    if (!RoundTextFaceOutlines(window, object, side.face)) ok = 0;
  }
  return ok;
}

// Rounding re-points the end faces' segments: pair every mate again.
static void RelinkTextMates(ObjectRecord* o) {
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
}

std::int16_t MateSegmentRange(ObjectRecord* o, std::int32_t first, std::int32_t last) {
  SegmentRecord* s = o->segments;
  for (std::int32_t i = first; i < last; ++i) {
    if (s[i].mate >= 0 || s[i].startPoint < 0 || s[i].next < 0) continue;
    const std::int32_t start = s[i].startPoint, end = s[s[i].next].startPoint;
    for (std::int32_t k = i + 1; k <= last; ++k) {
      if (s[k].mate >= 0 || s[k].next < 0) continue;
      if (s[k].startPoint == end && s[s[k].next].startPoint == start) {
        s[i].mate = k;
        s[k].mate = i;
        break;
      }
    }
  }
  for (std::int32_t i = first; i <= last; ++i)
    if (s[i].mate < 0) return 0;
  return 1;
}

std::int16_t LimitTextRoundingSizes(std::int16_t window, std::int32_t object, double sizes[2]) {
  const TextObjectRecord* r = gCurrentTextRecord;
  const double depth = r->depth, half = depth / 2;
  const bool adjust = r->adjustRounding != 0;
  auto value = [](const TextRoundingSide& side) {
    return side.style == 1 ? side.radius : side.style == 2 ? side.offset : 0.0;
  };
  double g = value(r->frontRounding), f = value(r->backRounding);
  const bool front = r->frontRounding.style != 0, back = r->backRounding.style != 0;
  if (front && back) {
    if (f + g > depth) {
      if (!adjust) return 0;
      if (g > half && f < half)
        g = 0.95 * depth - f;
      else if (g < half && f > half)
        f = 0.95 * depth - g;
      else if (g > half && f > half)
        g = f = 0.95 * half;
    }
  } else if (front || back) {
    double& v = front ? g : f;
    if (v > depth) {
      if (!adjust) return 0;
      v = 0.95 * depth;
    }
  }
  const ObjectRecord* o = ObjectAt(window, object);
  for (std::int32_t face = 0; face <= o->lastFace; ++face) {
    for (double* v : {front ? &g : nullptr, back ? &f : nullptr}) {
      if (!v || *v <= 0) continue;
      double limit = *v;
      if (!TextFaceRoundingLimit(window, object, face, &limit)) return 0;
      *v = std::min(*v, limit);
    }
  }
  sizes[0] = g;
  sizes[1] = f;
  return 1;
}

std::int32_t FinishTextObject(std::int16_t window, std::int32_t object, std::int16_t surfaceType,
                              std::int16_t editing) {
  ObjectRecord* o = ObjectAt(window, object);
  if (gTextPlainObject) DropTextData(o);
  if (surfaceType == 1 && AddReversedFaces(ObjectAt(window, object)) < 0) return -1;
  Draw(window, object, editing);
  return object;
}

namespace {

// A split that ran out of memory part way leaves no half of it: the objects made for
// the characters so far go again, the last first, and the text object stands.
std::int32_t RemoveMadeObjects(std::int16_t window, const std::vector<std::int32_t>& made, std::int32_t result) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveObject(window, *it);
  return result;
}

}  // namespace

std::int32_t SplitTextPerCharacter(std::int16_t window, std::int32_t object, std::int16_t surfaceType) {
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  Characters(ObjectAt(window, object), &ranges);
  const std::int32_t t = surfaceType == 1 ? 1 : 0;
  std::vector<std::int32_t> made;
  for (const auto& [first, last] : ranges) {
    const FaceCounts c = CountFaces(ObjectAt(window, object), first, last);
    const std::int32_t n = NewPartObject(window, c.faces * (t + 1), (t + 1) * c.outlines, (t + 1) * c.segments,
                                         c.segments);
    if (n < 0) return RemoveMadeObjects(window, made, -2);
    made.push_back(n);
    for (std::int32_t f = first; f <= last; ++f) {
      ObjectRecord* src = ObjectAt(window, object);
      ObjectRecord* dst = ObjectAt(window, n);
      const std::int32_t before = dst->lastPoint;
      CopyFaceLevel(window, 0, src, f, dst, 0);
      CapFace(src, f, dst, before, 0);
    }
    ObjectRecord* dst = ObjectAt(window, n);
    if (t == 1 && AddReversedFaces(dst) < 0) return RemoveMadeObjects(window, made, -1);
    for (std::int32_t f = 0; f <= dst->lastFace; ++f) dst->faces[f].faceWord = f;
    if (auto f = gModelViewNotices->drawNewObject) f(window, n);
  }
  RemoveObject(window, object);
  return 1;
}

std::int32_t BuildSolidText(std::int16_t window, std::int32_t object, std::int16_t kind, std::int16_t editing) {
  const std::int32_t b = ExtraRings();
  RoundingPlan plan = PlanRounding(window, object, kind, false);
  const ObjectRecord* o = ObjectAt(window, object);
  const std::int32_t F = o->lastFace, O = o->lastOutline, S = o->lastSegment, P = o->lastPoint;
  const std::int32_t n = NewPartObject(window, 2 + (b + 1) * (S + 1) + 2 * F, 2 + (b + 1) * (S + 1) + 2 * O,
                                       (4 * b + 6) * (S + 1), (P + 1) * (b + 2));
  if (n < 0) return -2;
  double d1, d2;
  DepthOffsets(false, &d1, &d2);
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  Characters(ObjectAt(window, object), &ranges);
  bool incomplete = false;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const std::int32_t segmentsBefore = ObjectAt(window, n)->lastSegment;
    const std::int32_t charIndex = CharacterOfRange(static_cast<std::int32_t>(k));
    std::vector<std::int32_t> copies;
    if (!ExtrudeCharacter(window, object, n, ranges[k].first, ranges[k].second, d1, d2, charIndex, &copies)) {
      RemoveObject(window, n);
      return -2;
    }
    ObjectRecord* dst = ObjectAt(window, n);
    // The character's mates are paired whether or not it is rounded.
    const bool closed = MateSegmentRange(dst, segmentsBefore + 1, dst->lastSegment) != 0;
    if (plan.asked && plan.planar && plan.usable) {
      if (!closed) incomplete = true;
      for (std::int32_t face : RoundedCopies(copies))
        if (closed && !RoundTextCharacterFaces(window, n, face, plan.sizes)) incomplete = true;
    }
  }
  if (plan.asked && plan.planar && plan.usable) RelinkTextMates(ObjectAt(window, n));
  ReportRounding(plan, incomplete);
  ExchangeGeometry(ObjectAt(window, object), ObjectAt(window, n));
  Draw(window, object, editing);
  RemoveObject(window, n);
  if (gTextPlainObject) DropTextData(ObjectAt(window, object));
  return object;
}

std::int32_t BuildSolidTextPerCharacter(std::int16_t window, std::int32_t object, std::int16_t kind) {
  RoundingPlan plan = PlanRounding(window, object, kind, true);
  bool incomplete = false;
  double d1, d2;
  DepthOffsets(true, &d1, &d2);
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  Characters(ObjectAt(window, object), &ranges);
  std::vector<std::int32_t> made;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const FaceCounts c = CountFaces(ObjectAt(window, object), ranges[k].first, ranges[k].second);
    const std::int32_t n =
        NewPartObject(window, c.segments + 2 * c.faces, c.segments + 2 * c.outlines, 6 * c.segments, 6 * c.segments);
    if (n < 0) return RemoveMadeObjects(window, made, -2);
    made.push_back(n);
    std::vector<std::int32_t> copies;
    if (!ExtrudeCharacter(window, object, n, ranges[k].first, ranges[k].second, d1, d2,
                          CharacterOfRange(static_cast<std::int32_t>(k)), &copies))
      return RemoveMadeObjects(window, made, -2);
    LinkMateSegments(ObjectAt(window, n));
    if (plan.asked && plan.planar && plan.usable) {
      for (std::int32_t face : RoundedCopies(copies))
        if (!RoundTextCharacterFaces(window, n, face, plan.sizes)) incomplete = true;
      RelinkTextMates(ObjectAt(window, n));
    }
    if (auto f = gModelViewNotices->drawNewObject) f(window, n);
  }
  ReportRounding(plan, incomplete);
  RemoveObject(window, object);
  return 1;
}
