/*
 * Runs the move, rotate, scale and mirror drags and builds the wire figure shown while they go on.
 * The builders turn picked entities into points, flagged 1 when they follow the drag and 0 when
 * they stay, and entries that move the pen (0) or draw a line (1) to a point. TrackTransformDrag
 * counts the inputs, turns the cursor into gDragMatrix, applies that matrix to the untouched
 * figure and swaps the result with the frame on screen by exclusive-or. The scratch buffer holds
 * one flag per segment and has to be filled with 1 before an object's edges are added.
 */
#include "input/transformdrag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/errors.h"
#include "base/eventstate.h"
#include "base/units.h"
#include "display/lights.h"
#include "input/mirrorinput.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/preview.h"
#include "input/shapeinput.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "symbols/instancewalk.h"
#include "text/plaintext.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

// Written by the SetDrag functions and the translations of TrackTransformDrag, read by
// TransformPreviewPoints. With plane code 3 it works in the coordinates of the arbitrary plane,
// otherwise in world coordinates, so it must be applied with the same active plane it was made
// for.
Matrix4 gDragMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Index of the active plane's first axis (0 x, 1 y, 2 z), set by SetDragMirror.
std::int16_t gMirrorAxis = 0;
// Half the distance between the two mirror points, not the half length of the line drawn on
// screen.
double gMirrorHalfLength = 0;

namespace {

// Points and entries are indexed by signed 16-bit numbers, so neither list may grow past this.
constexpr std::int32_t kTransformPreviewLimit = 32767;
constexpr std::int32_t kTransformMouseSlack = 15;

bool TransformSlotValid(std::int16_t w) { return gWindowRecords && w >= 0 && w < gWindowSlotCount; }

// Null for an index out of range as well as for an unused slot, so the builders can take entries
// of the pick list that no longer name an object. The window itself is not checked here.
ObjectRecord* TransformObjectAt(std::int16_t window, std::int32_t object) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return nullptr;
  ObjectRecord* o = &w.project.objects[object];
  return ObjectSlotInUse(o) ? o : nullptr;
}

// A thousandth of the window's unit accuracy: an accuracy of 0.01 gives 0.00001, and a missing or
// non-positive one counts as 0.001 and gives 0.000001.
double TransformPointTolerance(std::int16_t window) {
  const UnitFormat* u = TransformSlotValid(window) ? gWindowRecords[window].unitFormat : nullptr;
  const double accuracy = u && u->accuracy > 0 ? u->accuracy : 0.001;
  return 0.001 * accuracy;
}

// Room for n more points and entries; false past the 16-bit limits or without memory.
bool TransformPreviewRoom(PreviewBuffer* b, std::int32_t n) {
  if (!b->lastPoint || n < 0) return false;
  if (n == 0) return true;
  // The sums are made in 32 bits, as n may itself pass the limit. With an empty buffer (last index
  // -1) the largest n let through is 32766 + 1 = 32767, which still fits the 16-bit cast below.
  if (std::int32_t(*b->lastPoint) + n >= kTransformPreviewLimit ||
      std::int32_t(*b->lastSegment) + n >= kTransformPreviewLimit)
    return false;
  // The last index after appending must stay below the capacity, for both lists, because one n
  // stands for points and entries alike.
  if (*b->lastPoint + n < *b->pointCapacity && *b->lastSegment + n < *b->segmentCapacity) return true;
  return GrowPreviewBuffer(b, static_cast<std::int16_t>(n)) == 0;
}

// Checks no capacity: the caller must have had TransformPreviewRoom grant the room. The link value
// 1 makes the point follow the drag, 0 leaves it where it is.
std::int16_t AppendTransformPoint(PreviewBuffer* b, const ModelPoint& p, std::int16_t moves) {
  const std::int16_t i = ++*b->lastPoint;
  b->worldPoints[i] = p;
  b->pointLinks[i] = moves;
  return i;
}

// An entry is a pen step to a point: command 0 moves there, 1 draws a line from the point of the
// entry before. The order of the entries is therefore the drawing itself. Room must have been
// granted here too.
void AppendTransformEntry(PreviewBuffer* b, std::int32_t point, std::int16_t command) {
  const std::int16_t e = ++*b->lastSegment;
  b->segmentStarts[e] = static_cast<std::int16_t>(point);
  b->segmentEnds[e] = command;
}

// A point found keeps its link value; moves counts only for a new one. So a neighbour asked for as
// fixed (0) does not stop a point that was already made to follow the drag.
std::int32_t FindOrAppendTransformPoint(std::int16_t window, PreviewBuffer* b, const ModelPoint& p,
                                        std::int16_t moves) {
  const std::int32_t found = FindPreviewPoint(window, b, &p);
  if (found >= 0) return found;
  return AppendTransformPoint(b, p, moves);
}

// A flag of 1 means the edge is still to be drawn. Indexes outside the buffer, or no buffer at
// all, count as drawn, so callers may pass a negative neighbour.
bool TransformScratchSet(std::int32_t segment) {
  return segment >= 0 && gScratchBuffer && segment < gScratchBufferSize && gScratchBuffer[segment] == 1;
}
// The mate is cleared along with the segment so that an edge shared by two faces is entered once;
// drawn twice in exclusive-or it would vanish.
void ClearTransformScratch(const ObjectRecord* o, std::int32_t segment) {
  if (!gScratchBuffer || segment < 0 || segment >= gScratchBufferSize) return;
  gScratchBuffer[segment] = 0;
  const std::int32_t mate = o->segments[segment].mate;
  if (mate >= 0 && mate < gScratchBufferSize) gScratchBuffer[mate] = 0;
}

// Whether the mouse (global) left the start by more than 15 pixels in x or y.
bool TransformMouseMoved(const Point& start) {
  Point now{};
  GetMouse(&now);
  GrafPtr port = CurrentPort();
  if (port) LocalToGlobal(&now);
  return std::abs(now.h - start.h) > kTransformMouseSlack || std::abs(now.v - start.v) > kTransformMouseSlack;
}

// Only looks at the queue: the click stays there and becomes the next input of the drag.
bool TransformClickWaits() {
  EventRecord e{};
  return EventAvail(mDownMask, &e) != 0;
}

Point TransformMouseNow() {
  Point now{};
  GetMouse(&now);
  if (CurrentPort()) LocalToGlobal(&now);
  return now;
}

// Such an object is previewed by its frame, so the text test has to come before the one for
// symbols and the plain walk over segments.
bool TextShownAsText(const ObjectRecord* o) { return o->lastFace == -1 && o->text && !o->symbol; }

// The box preview's eight corners in the SetBoxPreview order.
void TransformBoxCorner(int i, const ModelPoint& mn, const ModelPoint& mx, ModelPoint* out) {
  // Within each ring the corners run (min, min), (min, max), (max, max), (max, min) in x and y,
  // and the second ring lies at the maximum z. Corner 6 gives j = 2 and so the maximum on every
  // axis.
  const int j = i % 4;
  *out = ModelPoint{j >= 2 ? mx.x : mn.x, (j == 1 || j == 2) ? mx.y : mn.y, i >= 4 ? mx.z : mn.z};
}

// The plane the drag works in: the code (0-3) and its record.
std::int16_t TransformPlaneCode(std::int16_t window) { return gWindowRecords[window].activePlane & 3; }

// The two coordinates of a point in the plane's axes: XY (x, y), YZ (y, z), ZX (z, x),
// the arbitrary plane its own x, y.
void TransformPlaneAxes(std::int16_t window, ModelPoint p, double* u, double* v) {
  // The order of the two axes matters: ZX takes z first, so that angles in each plane turn the
  // same way about its normal.
  switch (TransformPlaneCode(window)) {
    case 1:
      *u = p.y, *v = p.z;
      return;
    case 2:
      *u = p.z, *v = p.x;
      return;
    case 3:
      // p is the function's own copy, so the change to plane coordinates does not reach the
      // caller's point.
      WorldToPlane(GetInputPlane(window), &p, true);
      [[fallthrough]];
    default:
      *u = p.x, *v = p.y;
  }
}

// Angle of the line between two points as seen in the active plane; the distance along the plane's
// normal has no effect. The rotation drag subtracts two of these.
double TransformPlaneAngle(std::int16_t window, const ModelPoint& from, const ModelPoint& to) {
  double x1, y1, x2, y2;
  TransformPlaneAxes(window, from, &x1, &y1);
  TransformPlaneAxes(window, to, &x2, &y2);
  return LineAngle2D(x1, y1, x2, y2);
}

void TransformReadout(const ModelPoint& values) { ShowCursorCoordinates(&values, nullptr, 1); }

}  // namespace

// ---------------------------------------------------------------- finding points

std::int32_t FindPreviewPoint(std::int16_t window, const PreviewBuffer* buffer, const ModelPoint* point) {
  // Searches from the start and gives the first point closer than the tolerance on each axis, or
  // -1. The cost grows with the figure, which is why whole objects copy their points by index
  // instead.
  if (!buffer || !buffer->lastPoint) return -1;
  const double t = TransformPointTolerance(window);
  for (std::int32_t i = 0; i <= *buffer->lastPoint; ++i) {
    const ModelPoint& q = buffer->worldPoints[i];
    if (std::fabs(q.x - point->x) < t && std::fabs(q.y - point->y) < t && std::fabs(q.z - point->z) < t) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- entity previews

std::int16_t AddPointPreview(std::int16_t window, std::int32_t object, std::int32_t point, PreviewBuffer* buffer) {
  // Shows a picked point with the edges that meet there, so that they stretch while the neighbours
  // stay. In a triangle of points 0, 1, 2 with no edge drawn yet, picking point 1 gives a move to
  // 0, a line to 1 and a line to 2, with only point 1 flagged to follow. An entity that does not
  // exist adds nothing and is no failure.
  const ObjectRecord* o = TransformObjectAt(window, object);
  if (!o || point < 0 || point > o->lastPoint) return kPreviewBuilt;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const SegmentRecord& seg = o->segments[s];
    if (seg.startPoint != point) continue;
    // The edge arriving at the point (P) and the edge leaving it (S itself), each drawn
    // once: a drawn edge clears its own and its mate's flag.
    const std::int32_t prev = seg.previous, next = seg.next;
    const bool prevUsable = prev <= o->lastSegment && TransformScratchSet(prev);
    const bool selfUsable = next >= 0 && next <= o->lastSegment && TransformScratchSet(s);
    // Three is the most one pass can add: the neighbour before, the point itself and the neighbour
    // after, each with one entry.
    if (!TransformPreviewRoom(buffer, 3)) return kPreviewNoMemory;
    if (prevUsable) {
      const std::int32_t p = FindOrAppendTransformPoint(window, buffer, o->points[o->segments[prev].startPoint], 0);
      AppendTransformEntry(buffer, p, 0);
      ClearTransformScratch(o, prev);
    }
    // Both edges were drawn for points picked earlier, which entered this one as a fixed
    // neighbour. It is now picked itself, so its copy is only switched to follow the drag.
    if (!prevUsable && !selfUsable) {
      const std::int32_t copy = FindPreviewPoint(window, buffer, &o->points[point]);
      if (copy >= 0) buffer->pointLinks[copy] = 1;
      continue;
    }
    const std::int32_t me = FindOrAppendTransformPoint(window, buffer, o->points[point], 1);
    // Set again because the point may have been found rather than appended, with a 0 left from a
    // neighbour's turn.
    buffer->pointLinks[me] = 1;
    // When the arriving edge was just begun, the pen rests on its start and this entry draws it;
    // otherwise it only brings the pen here.
    AppendTransformEntry(buffer, me, prevUsable ? 1 : 0);
    if (selfUsable) {
      const std::int32_t n = FindOrAppendTransformPoint(window, buffer, o->points[o->segments[next].startPoint], 0);
      AppendTransformEntry(buffer, n, 1);
      ClearTransformScratch(o, s);
    }
  }
  return kPreviewBuilt;
}

// Both ends are added as picked points. The first call draws the edge with its far end fixed, and
// the second makes that end follow as well, so the edge moves as a whole while its neighbours
// stretch.
std::int16_t AddSegmentPreview(std::int16_t window, std::int32_t object, std::int32_t segment, PreviewBuffer* buffer) {
  const ObjectRecord* o = TransformObjectAt(window, object);
  if (!o || segment < 0 || segment > o->lastSegment) return kPreviewBuilt;
  const std::int32_t start = o->segments[segment].startPoint, next = o->segments[segment].next;
  std::int16_t r = AddPointPreview(window, object, start, buffer);
  if (r == kPreviewBuilt && next >= 0) r = AddPointPreview(window, object, o->segments[next].startPoint, buffer);
  return r;
}

// Adds each corner of the ring as a picked point. The edges between corners end up with both ends
// following, and edges leading out of the ring stretch.
std::int16_t AddOutlinePreview(std::int16_t window, std::int32_t object, std::int32_t outline, PreviewBuffer* buffer) {
  const ObjectRecord* o = TransformObjectAt(window, object);
  if (!o || outline < 0 || outline > o->lastOutline) return kPreviewBuilt;
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t s = first;
  // A broken ring is walked at most once per segment.
  for (std::int32_t n = 0; s >= 0 && s <= o->lastSegment && n <= o->lastSegment; ++n) {
    const std::int16_t r = AddPointPreview(window, object, o->segments[s].startPoint, buffer);
    if (r != kPreviewBuilt) return r;
    s = o->segments[s].next;
    if (s == first) break;
  }
  return kPreviewBuilt;
}

// Takes each outline that carries this face number, so a face with several rings is shown with
// them all. The first failure ends the walk and is handed on.
std::int16_t AddFacePreview(std::int16_t window, std::int32_t object, std::int32_t face, PreviewBuffer* buffer) {
  const ObjectRecord* o = TransformObjectAt(window, object);
  if (!o) return kPreviewBuilt;
  for (std::int32_t k = 0; k <= o->lastOutline; ++k) {
    if (o->outlines[k].face != face) continue;
    const std::int16_t r = AddOutlinePreview(window, object, k, buffer);
    if (r != kPreviewBuilt) return r;
  }
  return kPreviewBuilt;
}

namespace {

// Declared ahead because objects and instances call each other: an instance's figure is made of
// the figures of its definition's objects.
std::int16_t AddObjectFigure(std::int16_t window, const ObjectRecord* o, PreviewBuffer* buffer,
                             const Point* mouseStart, std::int16_t mode);

// The twelve edges of an instance's box.
std::int16_t AddInstanceBoxFigure(std::int16_t window, const SymbolInstanceRecord* instance, PreviewBuffer* buffer) {
  // The request for 18 covers the 8 points and 16 entries below.
  ModelPoint c[8];
  InstanceBoxCorners(window, instance, c);
  if (!TransformPreviewRoom(buffer, 18)) return kPreviewNoMemory;
  const std::int32_t base = *buffer->lastPoint + 1;
  // Every corner follows the drag, as an instance moves as a whole.
  for (const ModelPoint& p : c) AppendTransformPoint(buffer, p, 1);
  // Corners as the box table numbers them (the bottom ring, then the top one): both
  // rings, then the uprights.
  const int order[16][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 1}, {4, 1}, {5, 1}, {6, 1},
                            {7, 1}, {4, 1}, {1, 0}, {5, 1}, {2, 0}, {6, 1}, {3, 0}, {7, 1}};
  // The pen goes from corner 0 straight up to 4 between the rings, so only three uprights are left
  // to be drawn with a move each: 4 + 1 + 4 + 3 = 12 edges.
  for (const auto& e : order) AppendTransformEntry(buffer, base + e[0], static_cast<std::int16_t>(e[1]));
  return kPreviewBuilt;
}

// An instance as its definition's objects placed by it (nested instances inside), or as
// its box when the window shows instances so or its level holds nothing to show.
std::int16_t AddInstanceFigure(std::int16_t window, const ObjectRecord* o, PreviewBuffer* buffer,
                               const Point* mouseStart, std::int16_t mode) {
  if (WindowShowsInstanceBoxes(window)) return AddInstanceBoxFigure(window, o->symbol, buffer);
  // The walk is given a copy, so that the caller's constant record is not handed out for writing.
  ObjectRecord instance = *o;
  InstanceWalkOptions options;
  options.transform = true;
  options.boxes = true;
  std::int16_t result = kPreviewBuilt;
  bool any = false;
  // The walk's own return value is not used: the callback answers 1 on trouble and leaves the
  // reason in result, which is read afterwards.
  WalkInstanceObjects(window, &instance, options, [&](const InstanceWalkItem& item) -> std::int16_t {
    any = true;
    // Each definition object has its own segments to flag.
    if (FillScratchBuffer(item.object->lastSegment + 1, 1) != 0) {
      result = kPreviewNoMemory;
      return 1;
    }
    result = AddObjectFigure(window, item.object, buffer, mouseStart, mode);
    return result == kPreviewBuilt ? 0 : 1;
  });
  // The box stands in only when the walk brought no object. After a failure nothing is added here,
  // since the caller replaces the whole figure by a box anyway.
  if (result != kPreviewBuilt || any) return result;
  return AddInstanceBoxFigure(window, o->symbol, buffer);
}

// Adds one whole object with every point following the drag. A null mouseStart switches the
// interrupt checks off. For a plain object the caller must have filled the scratch flags: without
// them the points are copied but no line is entered.
std::int16_t AddObjectFigure(std::int16_t window, const ObjectRecord* o, PreviewBuffer* buffer,
                             const Point* mouseStart, std::int16_t mode) {
  if (TextShownAsText(o)) {
    ModelPoint c[4];
    // Text without a frame adds nothing and still counts as built.
    if (!TextFrameCorners(o, c, 1)) return kPreviewBuilt;
    if (!TransformPreviewRoom(buffer, 8)) return kPreviewNoMemory;
    const std::int32_t base = *buffer->lastPoint + 1;
    for (const ModelPoint& p : c) AppendTransformPoint(buffer, p, 1);
    // The frame's four sides and then both diagonals: the line from corner 0 to 2 goes on from the
    // closed ring, the one from 1 to 3 needs a move.
    const int order[8][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 1}, {2, 1}, {1, 0}, {3, 1}};
    for (const auto& e : order) AppendTransformEntry(buffer, base + e[0], static_cast<std::int16_t>(e[1]));
    return kPreviewBuilt;
  }
  if (o->symbol) return AddInstanceFigure(window, o, buffer, mouseStart, mode);
  // Every point and up to a move and a line per edge; a figure past the 16-bit limits
  // is refused here so that the caller falls back on the box.
  const std::int32_t points = o->lastPoint + 1, segments = o->lastSegment + 1;
  // The larger of the two counts, because one number has to cover both lists. In an empty buffer
  // 16383 segments ask for 32766 and pass, while 16384 ask for 32768 and are refused.
  const std::int32_t needed = std::max(points, 2 * segments);
  if (!TransformPreviewRoom(buffer, needed)) return kPreviewNoMemory;
  const std::int32_t base = *buffer->lastPoint + 1;
  // The points are copied in their own order, so base plus an object's point index is its place in
  // the figure and no search is needed.
  for (std::int32_t p = 0; p < points; ++p) AppendTransformPoint(buffer, o->points[p], 1);
  for (std::int32_t s = 0; s < segments; ++s) {
    // Looks at the mouse and the queue every 50 segments only, so that a large object can be
    // broken off without slowing the rest.
    if (mouseStart && s > 0 && s % 50 == 0) {
      if (mode != 0 && TransformClickWaits()) return kPreviewInterrupted;
      if ((mode == 0 || gTransformCopyMode == 1) && TransformMouseMoved(*mouseStart)) return kPreviewInterrupted;
    }
    if (!TransformScratchSet(s)) continue;
    const SegmentRecord& seg = o->segments[s];
    if (seg.next < 0 || seg.startPoint < 0) continue;
    const std::int32_t a = base + seg.startPoint, b = base + o->segments[seg.next].startPoint;
    const std::int16_t last = *buffer->lastSegment;
    // No move is needed when the last entry already left the pen at this edge's start. A ring of
    // four edges in a row takes one move and four lines, 5 entries instead of 8.
    if (!(last >= 0 && buffer->segmentStarts[last] == a)) AppendTransformEntry(buffer, a, 0);
    AppendTransformEntry(buffer, b, 1);
    ClearTransformScratch(o, s);
  }
  return kPreviewBuilt;
}

}  // namespace

// Expects the scratch flags of this object to be filled by the caller, as BuildPickListPreview
// does before each new object.
std::int16_t AddObjectPreview(std::int16_t window, std::int32_t object, PreviewBuffer* buffer, const Point* mouseStart,
                              std::int16_t mode) {
  const ObjectRecord* o = TransformObjectAt(window, object);
  if (!o || !buffer->lastPoint) return kPreviewBuilt;
  return AddObjectFigure(window, o, buffer, mouseStart, mode);
}

// ---------------------------------------------------------------- boxes

void ExtendBox(std::int16_t* state, ModelPoint* min, ModelPoint* max, const ModelPoint* point) {
  // state tells whether min and max hold anything yet. The first point sets both, so their earlier
  // values do not matter and no starting extremes are needed.
  if (*state == 0) {
    *min = *max = *point;
    *state = 1;
    return;
  }
  // The three coordinates are reached as an array from x, which relies on ModelPoint holding x, y
  // and z as doubles in a row.
  double* lo = &min->x;
  double* hi = &max->x;
  const double* p = &point->x;
  for (int i = 0; i < 3; ++i) {
    // Since the minimum never exceeds the maximum, a value below the one cannot be above the
    // other, and one test settles the coordinate.
    if (p[i] < lo[i])
      lo[i] = p[i];
    else if (p[i] > hi[i])
      hi[i] = p[i];
  }
}

// Walks the ring as AddOutlinePreview does, with the same bound on the number of steps, so a ring
// that does not close ends too.
void ExtendBoxByOutline(std::int16_t* state, ModelPoint* min, ModelPoint* max, const ObjectRecord* o,
                        std::int32_t outline) {
  if (!o || outline < 0 || outline > o->lastOutline) return;
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t n = 0; s >= 0 && s <= o->lastSegment && n <= o->lastSegment; ++n) {
    ExtendBox(state, min, max, &o->points[o->segments[s].startPoint]);
    s = o->segments[s].next;
    if (s == first) break;
  }
}

// Appends a box to what the buffer already holds, despite its name: BuildModelBoxesPreview calls
// it once per object. It needs room for 8 points and 18 entries.
std::int16_t SetBoxPreview(PreviewBuffer* buffer, const ModelPoint* min, const ModelPoint* max) {
  if (!TransformPreviewRoom(buffer, 18)) return kPreviewNoMemory;
  const std::int32_t base = *buffer->lastPoint + 1;
  for (int i = 0; i < 8; ++i) {
    ModelPoint c;
    TransformBoxCorner(i, *min, *max, &c);
    AppendTransformPoint(buffer, c, 1);
  }
  // Two closed rings of five entries each, then four uprights of a move and a line: 5 + 5 + 8 =
  // 18.
  const int order[18][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 1}, {4, 0}, {5, 1}, {6, 1}, {7, 1},
                            {4, 1}, {0, 0}, {4, 1}, {1, 0}, {5, 1}, {2, 0}, {6, 1}, {3, 0}, {7, 1}};
  for (const auto& e : order) AppendTransformEntry(buffer, base + e[0], static_cast<std::int16_t>(e[1]));
  return kPreviewBuilt;
}

namespace {

// The box of one object's figure: text frame, instance box or points.
void ExtendBoxByObject(std::int16_t window, std::int16_t* state, ModelPoint* min, ModelPoint* max,
                       const ObjectRecord* o) {
  if (TextShownAsText(o)) {
    ModelPoint c[4];
    if (TextFrameCorners(o, c, 1))
      for (const ModelPoint& p : c) ExtendBox(state, min, max, &p);
    return;
  }
  if (o->symbol) {
    ModelPoint c[8];
    InstanceBoxCorners(window, o->symbol, c);
    for (const ModelPoint& p : c) ExtendBox(state, min, max, &p);
    return;
  }
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) ExtendBox(state, min, max, &o->points[p]);
}

}  // namespace

// One box around whatever the pick list names, used when the detailed figure was broken off or did
// not fit. The box follows the drag as a whole, even where only points or edges were picked.
std::int16_t BuildPickListBoxPreview(std::int16_t window, PreviewBuffer* buffer) {
  // Asked before the list is walked, so that a buffer that cannot take the box fails at once; this
  // also catches a buffer that was not set up.
  if (!TransformPreviewRoom(buffer, 18)) return kPreviewNoMemory;
  const PickList* list = gWindowRecords[window].pickList;
  std::int16_t state = 0;
  ModelPoint mn{0, 0, 0}, mx{0, 0, 0};
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    const ObjectRecord* o = TransformObjectAt(window, e.object);
    if (!o) continue;
    switch (e.kind) {
      case 0:
        if (e.subEntity >= 0 && e.subEntity <= o->lastPoint) ExtendBox(&state, &mn, &mx, &o->points[e.subEntity]);
        break;
      case 1:
        if (e.subEntity >= 0 && e.subEntity <= o->lastSegment) {
          const SegmentRecord& s = o->segments[e.subEntity];
          ExtendBox(&state, &mn, &mx, &o->points[s.startPoint]);
          // The edge's far end is the start point of the next segment; without one only the near
          // end counts.
          if (s.next >= 0) ExtendBox(&state, &mn, &mx, &o->points[o->segments[s.next].startPoint]);
        }
        break;
      case 2:
        ExtendBoxByOutline(&state, &mn, &mx, o, e.subEntity);
        break;
      case 3:
        for (std::int32_t k = 0; k <= o->lastOutline; ++k)
          if (o->outlines[k].face == e.subEntity) ExtendBoxByOutline(&state, &mn, &mx, o, k);
        break;
      case kPickObject:
      case kPickAreaObject:
        ExtendBoxByObject(window, &state, &mn, &mx, o);
        break;
      default:
        break;
    }
  }
  // Nothing to enclose leaves the buffer empty and still counts as built.
  if (state == 0) return kPreviewBuilt;
  return SetBoxPreview(buffer, &mn, &mx);
}

// A box for every shown object of the model. When the mouse moves on, or the room runs out, the
// single boxes give way to one around them all, and the result is kPreviewInterrupted with that
// box in the buffer.
std::int16_t BuildModelBoxesPreview(std::int16_t window, PreviewBuffer* buffer) {
  WindowRecord& w = gWindowRecords[window];
  if (!buffer->lastPoint) return kPreviewNoMemory;
  // Kept so that the single boxes can be dropped again without touching entries that were there
  // before.
  const std::int16_t lastPoint = *buffer->lastPoint, lastEntry = *buffer->lastSegment;
  const Point start = TransformMouseNow();
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  // Leaves out objects with nothing to enclose, those with bit 0 of their flags set, and those
  // whose layer state is not 1.
  auto shown = [&](std::int32_t i) {
    const ObjectRecord* o = TransformObjectAt(window, i);
    if (!o || (o->lastPoint < 0 && !o->symbol && !o->text)) return false;
    if (GetObjectAttributeShort(o, kTagObjectFlags) & 1) return false;
    return ObjectLayerState(window, i) == 1;
  };
  std::int16_t allState = 0;
  ModelPoint allMin{0, 0, 0}, allMax{0, 0, 0};
  bool cut = false;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (!shown(i)) continue;
    const ObjectRecord* o = TransformObjectAt(window, i);
    std::int16_t state = 0;
    ModelPoint mn{0, 0, 0}, mx{0, 0, 0};
    ExtendBoxByObject(window, &state, &mn, &mx, o);
    if (state == 0) continue;
    // The two corners of the object's box are enough to extend the common one.
    ExtendBox(&allState, &allMin, &allMax, &mn);
    ExtendBox(&allState, &allMin, &allMax, &mx);
    // After the cut the loop goes on without adding boxes, because the common box still needs the
    // remaining objects.
    if (cut) continue;
    // Entries set the limit: at 18 a box, an empty buffer takes 1820 boxes (32760 entries) and
    // refuses the next.
    if (TransformMouseMoved(start) || SetBoxPreview(buffer, &mn, &mx) != kPreviewBuilt) cut = true;
  }
  if (!cut) return kPreviewBuilt;
  *buffer->lastPoint = lastPoint;
  *buffer->lastSegment = lastEntry;
  if (allState) SetBoxPreview(buffer, &allMin, &allMax);
  return kPreviewInterrupted;
}

// ---------------------------------------------------------------- the pick list

std::int16_t BuildPickListPreview(std::int16_t window, std::int16_t mode, PreviewBuffer* buffer) {
  // In the other modes a moving mouse does not break the preview off, but a waiting click does.
  const bool watchMouse = mode == 0 || mode == 4 || gTransformCopyMode == 1;
  const Point start = TransformMouseNow();
  const PickList* list = gWindowRecords[window].pickList;
  std::int16_t result = kPreviewBuilt;
  std::int32_t previous = -1;
  // The selection's weight, over every entry: a small selection is shown whole however
  // far its preview has come when the mouse moves.
  std::int32_t weight = 1;
  for (std::int16_t i = 0; list && i <= list->last && weight < 16; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.object < 0) continue;
    const bool whole = e.kind == kPickObject || e.kind == kPickAreaObject;
    // A point counts 1, an edge 2, an outline or face 4 and a whole object 16. Three faces and an
    // edge give 1 + 12 + 2 = 15 and are small; one whole object gives 17 and is not.
    weight += e.kind == 0 ? 1 : e.kind == 1 ? 2 : whole ? 16 : 4;
  }
  for (std::int16_t i = 0; list && i <= list->last && result == kPreviewBuilt; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.object < 0) continue;
    const ObjectRecord* o = TransformObjectAt(window, e.object);
    if (!o) continue;
    // The flags are set anew only when the object changes, so picks of the same object share them
    // and an edge between two picked points is entered once. This holds as long as the entries of
    // one object follow each other in the list.
    if (e.object != previous && FillScratchBuffer(o->lastSegment + 1, 1) != 0) {
      result = kPreviewNoMemory;
      break;
    }
    previous = e.object;
    switch (e.kind) {
      case 0:
        result = AddPointPreview(window, e.object, e.subEntity, buffer);
        break;
      case 1:
        result = AddSegmentPreview(window, e.object, e.subEntity, buffer);
        break;
      case 2:
        result = AddOutlinePreview(window, e.object, e.subEntity, buffer);
        break;
      case 3:
        result = AddFacePreview(window, e.object, e.subEntity, buffer);
        break;
      case kPickObject:
      case kPickAreaObject:
        result = AddObjectPreview(window, e.object, buffer, &start, mode);
        break;
      default:
        break;
    }
    if (result == kPreviewBuilt) {
      const bool interrupted =
          (mode != 0 && TransformClickWaits()) || (watchMouse && TransformMouseMoved(start));
      if (interrupted) result = kPreviewInterrupted;
    }
    // A small selection is always shown whole.
    if (result == kPreviewInterrupted && weight < 16) result = kPreviewBuilt;
  }
  // An interrupt and a lack of room end the same way: the half-made figure is thrown away and one
  // box takes its place, reported as built. Only when the box fails as well does the caller get
  // kPreviewNoMemory.
  if (result != kPreviewBuilt) {
    FreePreviewBuffer(buffer);
    if (InitPreviewBuffer(buffer) != 0) return kPreviewNoMemory;
    if (BuildPickListBoxPreview(window, buffer) != kPreviewBuilt) return kPreviewNoMemory;
  }
  // The selected lights come last, as starting the buffer over for the box would lose them.
  return AddSelectedLightsToPreview(window, buffer) != 0 ? kPreviewNoMemory : kPreviewBuilt;
}

// ---------------------------------------------------------------- point transformations

void RotatePreviewPoints(std::int16_t window, double angle, const ModelPoint* centre, const PreviewBuffer* source,
                         PreviewBuffer* destination) {
  if (!source || !destination || !source->lastPoint || !destination->pointCapacity) return;
  const std::int32_t last = *source->lastPoint;
  // The last index must lie below the capacity; otherwise nothing is written rather than a part.
  if (last >= *destination->pointCapacity) return;
  const std::int16_t code = TransformPlaneCode(window);
  const ReferencePlane* plane = code == 3 ? GetInputPlane(window) : nullptr;
  ModelPoint c = *centre;
  if (plane) WorldToPlane(plane, &c, true);
  const double co = std::cos(angle), si = std::sin(angle);
  // (u, v) index pairs of the plane's two axes.
  const int axes[4][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 1}};
  const int a = axes[code][0], b = axes[code][1];
  for (std::int32_t i = 0; i <= last; ++i) {
    if (source->pointLinks[i] != 1) continue;
    ModelPoint p = source->worldPoints[i];
    if (plane) WorldToPlane(plane, &p, false);
    double* q = &p.x;
    const double* cc = &c.x;
    const double u = q[a] - cc[a], v = q[b] - cc[b];
    // A positive angle turns from the second axis toward the first: at a quarter turn a point at
    // (1, 0) from the centre goes to (0, -1).
    q[a] = cc[a] + si * v + co * u;
    q[b] = cc[b] + co * v - si * u;
    if (plane) PlaneToWorld(plane, &p);
    destination->worldPoints[i] = p;
  }
}

// Applies gDragMatrix to the following points. The drag passes the figure as first built each
// time, not the last frame, so rounding errors do not add up over a long drag.
void TransformPreviewPoints(std::int16_t window, std::int16_t, const PreviewBuffer* source,
                            PreviewBuffer* destination) {
  if (!source || !destination || !source->lastPoint || !destination->pointCapacity) return;
  const std::int32_t last = *source->lastPoint;
  if (last >= *destination->pointCapacity) return;
  const ReferencePlane* plane = TransformPlaneCode(window) == 3 ? GetInputPlane(window) : nullptr;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (source->pointLinks[i] != 1) continue;
    ModelPoint p = source->worldPoints[i];
    // With the arbitrary plane the matrix was made from plane coordinates, so the point has to go
    // there and back around it.
    if (plane) WorldToPlane(plane, &p, false);
    TransformPoint(&gDragMatrix, &p);
    if (plane) PlaneToWorld(plane, &p);
    destination->worldPoints[i] = p;
  }
}

void SetDragRotation(std::int16_t window, double angle, const ModelPoint* centre) {
  const std::int16_t code = TransformPlaneCode(window);
  ModelPoint c = *centre;
  if (code == 3) WorldToPlane(GetInputPlane(window), &c, true);
  // The axis across the plane: x for YZ, y for ZX, otherwise z, which for the arbitrary plane is
  // its own normal.
  const std::int16_t axis = code == 1 ? 0 : code == 2 ? 1 : 2;
  MakeRotationAboutPoint(&gDragMatrix, &c, angle, axis);
}

// The factors lie along the world axes, or with the arbitrary plane along that plane's axes,
// because the centre is taken into its coordinates first.
void SetDragScale(std::int16_t window, const ModelPoint* factors, const ModelPoint* centre) {
  ModelPoint c = *centre;
  if (TransformPlaneCode(window) == 3) WorldToPlane(GetInputPlane(window), &c, false);
  MakeScaleAboutPoint(&gDragMatrix, &c, factors);
}

// Mirrors about the line halfway between the two points and at right angles to the line joining
// them, so that first lands on second. For (0, 0) and (2, 0) in XY this is the line x = 1, and x
// becomes 2 - x. The ends returned, in world coordinates, lie length away from the middle on
// either side; either may be null.
void SetDragMirror(std::int16_t window, const ModelPoint* first, const ModelPoint* second, ModelPoint* end1,
                   ModelPoint* end2, double length) {
  const std::int16_t code = TransformPlaneCode(window);
  const ReferencePlane* plane = code == 3 ? GetInputPlane(window) : nullptr;
  ModelPoint a = *first, b = *second;
  if (plane) {
    WorldToPlane(plane, &a, true);
    WorldToPlane(plane, &b, true);
  }
  // The plane's two axes and its normal: XY (x, y | z), YZ (y, z | x), ZX (z, x | y).
  const int axes[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
  const int u = axes[code][0], v = axes[code][1], n = axes[code][2];
  const double* pa = &a.x;
  const double* pb = &b.x;
  const double mu = (pa[u] + pb[u]) / 2, mv = (pa[v] + pb[v]) / 2;
  // The bisector runs perpendicular to AB; its direction is AB turned a quarter.
  const double du = pb[u] - pa[u], dv = pb[v] - pa[v];
  // The direction (-dv, du) as an angle from the plane's first axis; for the points (0, 0) and (2,
  // 0) it is a quarter turn.
  const double theta = std::atan2(du, -dv);
  ModelPoint m{0, 0, 0};
  double* pm = &m.x;
  pm[u] = mu, pm[v] = mv, pm[n] = (pa[n] + pb[n]) / 2;
  // Rotate the bisector onto the plane's first axis, mirror the second axis, turn back.
  Matrix4 toAxis, reflect, back, temp;
  MakeRotationAboutPoint(&toAxis, &m, theta, static_cast<std::int16_t>(n));
  SetIdentityMatrix(&reflect);
  reflect.m[v][v] = -1;
  // With -1 on the diagonal this makes the second coordinate v into 2 * mv - v, a mirroring about
  // the middle, which the turn before has left in place. The shift sits in row 3, so the matrices
  // are multiplied in the order in which they act.
  reflect.m[3][v] = 2 * mv;
  MakeRotationAboutPoint(&back, &m, -theta, static_cast<std::int16_t>(n));
  MultiplyMatrices(&toAxis, &reflect, &temp);
  MultiplyMatrices(&temp, &back, &gDragMatrix);
  const double ab = std::hypot(du, dv);
  // When both points coincide there is no direction to turn, so the line runs along the plane's
  // first axis through the point and nothing is divided by zero.
  const double eu = ab > 0 ? -dv / ab : 1, ev = ab > 0 ? du / ab : 0;
  ModelPoint e1 = m, e2 = m;
  (&e1.x)[u] = mu + eu * length, (&e1.x)[v] = mv + ev * length;
  (&e2.x)[u] = mu - eu * length, (&e2.x)[v] = mv - ev * length;
  if (plane) {
    PlaneToWorld(plane, &e1);
    PlaneToWorld(plane, &e2);
  }
  if (end1) *end1 = e1;
  if (end2) *end2 = e2;
  gMirrorAngle = theta;
  // Gives the index of the first axis from that of the normal: 2 to 0, 0 to 1 and 1 to 2. The
  // added 3 is needed because the remainder of a negative number is negative.
  gMirrorAxis = static_cast<std::int16_t>(((n - 2) % 3 + 3) % 3);
  gMirrorHalfLength = ab / 2;
}

// ---------------------------------------------------------------- the drag

namespace {

// The figure's interrupt checks read the mouse in the port current at the draw: the
// window's, in which the caller's mouse position is given.
struct DragFigurePort {
  GrafPtr saved;
  // The port is set back when the object goes out of scope, so it has to outlive the drawing calls
  // of its function.
  explicit DragFigurePort(std::int16_t window) : saved(CurrentPort()) {
    if (gWindowRecords[window].window) SetPort(gWindowRecords[window].window);
  }
  ~DragFigurePort() {
    if (saved) SetPort(saved);
  }
};

}  // namespace

std::int16_t FigureCapacity(const PreviewBuffer* figure) {
  // A figure's entries can outnumber its points: the drag buffers hold both.
  return std::max(*figure->pointCapacity, *figure->segmentCapacity);
}

// Puts the first frame on screen from buffer 0. Returns 1 with everything already released when
// the buffers cannot be had, so EndDragFigure is to be called only after a 0.
std::int16_t BeginDragFigure(std::int16_t window, const PreviewBuffer* figure, std::int32_t h, std::int32_t v) {
  if (BeginDynamicPreview(window, FigureCapacity(figure), 1) != 0) {
    EndDynamicPreview(window);
    return 1;
  }
  WindowRecord& w = gWindowRecords[window];
  // The geometry has to be in the window's buffers before the preview is marked active and drawn.
  StorePreviewGeometry(window, figure);
  *w.dragPreview.active = 1;
  DragFigurePort port(window);
  DrawDynamicPreview(window, 0, srcXor, 1, h, v);
  return 0;
}

// Changes the frame: the shown buffer is drawn again, which in exclusive-or takes it off, and then
// the other one is drawn. The new points must have gone into the hidden buffer, as a change to the
// shown one would leave traces behind. Returns the index now on screen, which the caller has to
// keep for the next call.
std::int16_t SwapDragFigure(std::int16_t window, std::int16_t shown, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t next = static_cast<std::int16_t>(1 - shown);
  DragFigurePort port(window);
  *w.dragPreview.active = 0;
  DrawDynamicPreview(window, shown, srcXor);
  *w.dragPreview.active = 1;
  DrawDynamicPreview(window, next, srcXor, 1, h, v);
  gPreviewInput.bufferIndex = next;
  return next;
}

// The frame has to be taken off while its buffer still exists, so the drawing comes before the
// release. shown must be the index SwapDragFigure returned last, or 0 if there was no swap.
void EndDragFigure(std::int16_t window, std::int16_t shown) {
  *gWindowRecords[window].dragPreview.active = 0;
  DrawDynamicPreview(window, shown, srcXor);
  EndDynamicPreview(window);
}

std::int16_t TrackTransformDrag(std::int16_t window, std::int16_t mode, std::int32_t clickX, std::int32_t clickY,
                                Point* windowPointOut, double* basePoint, double* resultOut, std::int16_t clickWait,
                                std::int16_t firstStep, TransformPreviewBuilder previewBuilder) {
  if (!TransformSlotValid(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  // q is the step at which the figure first appears and r the one that ends the drag. A move
  // started at step 0 takes its base at 1, is shown and goes on at 2, and ends with the click that
  // makes 3. A rotation started at 1 takes its centre at 2 and its start direction at 3, is
  // dragged at 4 and ends at 5.
  const std::int16_t q = mode == kDragMove ? 1 : mode == kDragMirror ? 2 : 3;
  const std::int16_t r = static_cast<std::int16_t>(q + 2);
  std::int16_t step = firstStep;
  ModelPoint factors{1, 1, 1}, translation{0, 0, 0};
  const UnitFormat* units = w.unitFormat;
  // A tenth of the unit accuracy: shorter distances along an axis give no scale factor.
  const double minimum = 0.1 * (units && units->accuracy > 0 ? units->accuracy : 0.001);
  double mirrorLength = 0;
  // The larger side of the view, laid off to both sides of the middle so that the mirror line
  // spans the view.
  if (mode == kDragMirror) mirrorLength = std::max(w.viewRect[2] - w.viewRect[0], w.viewRect[3] - w.viewRect[1]);
  // Done before the return below, so the matrix of an earlier drag is gone even when nothing is
  // selected.
  SetIdentityMatrix(&gDragMatrix);
  if (w.kind == kModelWindowKind && (!w.pickList || w.pickList->last < 0) && !AnyLightSelected(window)) return 0;

  PreviewBuffer figure{};
  // The figure is an aid only: if it cannot be built the drag goes on without it, and the points
  // and the result are taken as usual. A lack of memory is reported, an interrupt is not.
  bool previewing = InitPreviewBuffer(&figure) == 0;
  if (previewing) {
    const std::int16_t built = previewBuilder ? previewBuilder(window, mode, &figure) : kPreviewBuilt;
    if (built == kPreviewNoMemory) {
      ShowError(128, 2);
      previewing = false;
    } else if (built == kPreviewInterrupted) {
      previewing = false;
    }
  } else {
    ShowError(128, 2);
  }
  std::int32_t mirrorPoint = -1;
  if (previewing && mode == kDragMirror) {
    if (TransformPreviewRoom(&figure, 2)) {
      // The mirror line is two more points of the figure, linked 0 so that the matrix leaves them
      // alone; draw writes their ends directly. Until then they hold far-off coordinates.
      mirrorPoint = AppendTransformPoint(&figure, ModelPoint{100000, 100000, 100000}, 0);
      AppendTransformPoint(&figure, ModelPoint{101000, 101000, 101000}, 0);
      AppendTransformEntry(&figure, mirrorPoint, 0);
      AppendTransformEntry(&figure, mirrorPoint + 1, 1);
    } else {
      ShowError(128, 2);
      previewing = false;
    }
  }
  const std::int16_t savedDirection = w.directionSnap;
  // Only a move is held to the snap directions from the start. For the others the constraint comes
  // back once the figure appears, in draw.
  if (mode != kDragMove) w.directionSnap = 0;
  // One pixel beside the click, so that TrackCursorPoint does not take the first position for an
  // unchanged one.
  gLastCursorPoint = Point{static_cast<std::int16_t>(clickX + 1), static_cast<std::int16_t>(clickY)};
  InstallPreviewRedrawHook(window, 0, nullptr);
  const std::int32_t savedQueue = gMarkerQueue.on;
  gMarkerQueue.on = 1;

  ModelPoint base{basePoint ? basePoint[0] : 0, basePoint ? basePoint[1] : 0, basePoint ? basePoint[2] : 0};
  ModelPoint reference{0, 0, 0}, cursor{0, 0, 0};
  // shownAngle starts at a value no angle comes near, so the first one always counts as changed.
  double startAngle = 0, angle = 0, shownAngle = 1e300, referenceLength = 0;
  bool begun = false, pastFirstFrame = false, cancelled = false, first = true, finished = false;
  std::int16_t shown = 0;
  // The first frame's interrupt check measures the mouse from the click.
  Point where = WindowLocalPoint(window, clickX, clickY);
  auto draw = [&](bool changed) {
    if (!pastFirstFrame) {
      if (step < q) return;
      // The step advances and the constraint comes back whether or not a figure shows.
      pastFirstFrame = true;
      if (previewing && BeginDragFigure(window, &figure, where.h, where.v) != 0) {
        ShowError(128, 2);
        previewing = false;
      }
      begun = previewing;
      shown = 0;
      if (step == q) ++step;
      w.directionSnap = savedDirection;
      return;
    }
    if (!begun || !changed) return;
    const std::int16_t next = static_cast<std::int16_t>(1 - shown);
    // The hidden one of the window's two buffers: index 0 is dragPreview, 1 is sharedPreview.
    PreviewBuffer& target = next == 0 ? w.dragPreview : w.sharedPreview;
    if (mirrorPoint >= 0) {
      ModelPoint e1, e2;
      // Also sets gDragMatrix, so it must come before the points are transformed.
      SetDragMirror(window, &base, &cursor, &e1, &e2, mirrorLength);
      target.worldPoints[mirrorPoint] = e1;
      target.worldPoints[mirrorPoint + 1] = e2;
    }
    TransformPreviewPoints(window, mode, &figure, &target);
    shown = SwapDragFigure(window, shown, where.h, where.v);
  };

  const std::uint8_t savedReadout = gCoordinateReadout;
  gCoordinateReadout = 1;
  while (step < r && !cancelled && !finished) {
    std::int16_t result = kInputPoint;
    bool clicked = false;
    if (first) {
      first = false;
      // Read before FirstInputPoint, which may use the typed entry up.
      const bool typedFirst = gCoordinatesTyped != 0 || HasTypedInput() != 0;
      // A relative entry is a distance from the origin it was read against: the last click
      // point has already become the typed point, and objects picked beforehand have no click.
      const ModelPoint previousInput = gRelativeOrigin;
      cursor = FirstInputPoint(window, clickX, clickY);
      clicked = true;
      if (typedFirst && mode == kDragMove && !(gPromptCoordinateFormat & 1)) {
        // One relative entry is a complete move: with the origin at (10, 0, 0) and the typed point
        // at (15, 0, 0) the translation is (5, 0, 0), and no second point is asked for.
        translation = ModelPoint{cursor.x - previousInput.x, cursor.y - previousInput.y, cursor.z - previousInput.z};
        MakeTranslationMatrix(&gDragMatrix, &translation);
        finished = true;
        break;
      }
    } else {
      result = TrackToolInput(window, clickWait, 1, gToolInputKind, &where, nullptr, &cursor);
      clicked = result == kInputPoint && gClickCount >= 1;
    }
    // A relative entry typed next is measured from the last click.
    SetRelativeOrigin(&gLastClickPoint);
    if (result == kInputCancelled || result == 2 || result == kInputOtherShape) {
      SysBeep(2);
      cancelled = true;
      break;
    }
    // Neither step nor points change: the same input is simply asked for again.
    if (result == kInputViewChanged || result == kInputTakeBack) continue;
    if (result == kInputTyped) {
      double values[3] = {cursor.x, cursor.y, cursor.z};
      const bool have = TakeTypedCoordinates(values) != 0;
      if (mode == kDragMove) {
        // An absolute entry names the target, so the move runs from the base; a relative one runs
        // from the click point before it.
        const ModelPoint from = (gPromptCoordinateFormat & 1) ? base : gPreviousClickPoint;
        translation = ModelPoint{cursor.x - from.x, cursor.y - from.y, cursor.z - from.z};
        MakeTranslationMatrix(&gDragMatrix, &translation);
        finished = true;
        break;
      }
      if (step > 1 && mode == kDragRotate && have) {
        // The drag's angle has the opposite sign to the one shown, here as in the readout below:
        // typing 0.5 gives -0.5, the same as dragging until 0.5 is displayed.
        angle = -values[0];
        SetDragRotation(window, angle, &base);
        finished = true;
        break;
      }
      if (step > 1 && (mode == kDragScale || mode == kDragUniformScale) && have) {
        // A factor of 0 would flatten the object and counts as 1: typed 2, 0, 3 scales by (2, 1,
        // 3). The uniform scale uses the first value for all three axes.
        const double x = values[0] == 0 ? 1 : values[0];
        if (mode == kDragScale)
          factors = ModelPoint{x, values[1] == 0 ? 1 : values[1], values[2] == 0 ? 1 : values[2]};
        else
          factors = ModelPoint{x, x, x};
        SetDragScale(window, &factors, &base);
        finished = true;
        break;
      }
      // Before the base is given, or without values to take, typed coordinates stand for a click
      // at that point.
      clicked = true;
    }
    // Advanced before the switch, so each case sees the number of the click it is handling.
    if (clicked) ++step;
    if (windowPointOut) *windowPointOut = where;
    bool changed = true;
    switch (mode) {
      case kDragMove:
        if (step == 1) {
          base = cursor;
        } else if (step >= 2) {
          const std::int16_t code = w.activePlane & 3;
          const ReferencePlane* plane = WindowReferencePlane(window, code);
          ModelPoint c = cursor, b = base;
          WorldToPlane(plane, &c, false);
          WorldToPlane(plane, &b, false);
          ModelPoint d{c.x - b.x, c.y - b.y, c.z - b.z};
          // The plane's origin is taken off again, since d is a distance and not a point: on a
          // plane at height 5, (2, 1, 0) becomes (2, 1, 5) and less (0, 0, 5) is (2, 1, 0) again.
          // For the arbitrary plane d stays in plane coordinates, as TransformPreviewPoints needs
          // it.
          if (code != 3) {
            ModelPoint o{0, 0, 0};
            PlaneToWorld(plane, &d);
            PlaneToWorld(plane, &o);
            d = ModelPoint{d.x - o.x, d.y - o.y, d.z - o.z};
          }
          translation = d;
          // The cursor against the base: the distance moved, or in absolute coordinates the
          // point moved to.
          ShowCursorCoordinates(&cursor, &base, 1);
          MakeTranslationMatrix(&gDragMatrix, &translation);
        }
        break;
      case kDragRotate:
        if (clicked && step == 2) {
          base = cursor;
          DrawPointMarker(window, nullptr, &cursor, 5, 4, 2, 0);
          ShowToolPrompt(3, 2);
          gCoordinateReadout = 2;
        } else if (clicked && step == 3) {
          DrawPointMarker(window, nullptr, &cursor, 5, 4, 2, 0);
          startAngle = TransformPlaneAngle(window, base, cursor);
        } else if (step > 3) {
          angle = startAngle - TransformPlaneAngle(window, base, cursor);
          // Tiny turns are not redrawn, but the closing click always sets the matrix, so the
          // result matches the final point.
          changed = std::fabs(angle - shownAngle) > 0.0001 || step >= r;
          if (changed) {
            shownAngle = angle;
            SetDragRotation(window, angle, &base);
            TransformReadout(ModelPoint{-angle, 0, 0});
          }
        }
        break;
      case kDragScale:
      case kDragUniformScale:
        if (clicked && step == 2) {
          base = cursor;
          DrawPointMarker(window, nullptr, &cursor, 5, 4, 2, 0);
          ShowToolPrompt(3, 2);
          gCoordinateReadout = mode == kDragScale ? 9 : 7;
        } else if (clicked && step == 3) {
          DrawPointMarker(window, nullptr, &cursor, 5, 4, 2, 0);
          ModelPoint rr = cursor, cc = base;
          const bool arbitrary = (w.activePlane & 3) == 3;
          if (arbitrary) {
            WorldToPlane(GetInputPlane(window), &rr, false);
            WorldToPlane(GetInputPlane(window), &cc, false);
          }
          // With the arbitrary plane the distance along the normal is set to 1 here and again in
          // the drag, so that factor comes out as 1. The other distances are kept off zero, as
          // they are divided by later.
          reference = ModelPoint{rr.x - cc.x, rr.y - cc.y, arbitrary ? 1 : rr.z - cc.z};
          for (double* v : {&reference.x, &reference.y, &reference.z})
            if (std::fabs(*v) < 0.001) *v = 0.001;
          referenceLength = arbitrary ? std::hypot(rr.x - cc.x, rr.y - cc.y)
                                      : std::hypot(rr.x - cc.x, rr.y - cc.y, rr.z - cc.z);
        } else if (step > 3) {
          ModelPoint c = cursor, cc = base;
          const bool arbitrary = (w.activePlane & 3) == 3;
          if (arbitrary) {
            WorldToPlane(GetInputPlane(window), &c, false);
            WorldToPlane(GetInputPlane(window), &cc, false);
          }
          // Each axis has its own factor: a reference of (4, 2) and a cursor at (6, -1) from the
          // base give (1.5, -0.5), the minus sign turning the object over. The uniform scale
          // compares lengths, so it is never negative, and a reference of almost no length leaves
          // it at 1.
          if (mode == kDragScale) {
            const double d[3] = {c.x - cc.x, c.y - cc.y, arbitrary ? 1 : c.z - cc.z};
            const double* ref = &reference.x;
            double* f = &factors.x;
            for (int k = 0; k < 3; ++k)
              f[k] = std::fabs(d[k]) >= minimum && std::fabs(ref[k]) >= minimum ? d[k] / ref[k] : 1;
          } else if (referenceLength > 0.00001) {
            const double len =
                arbitrary ? std::hypot(c.x - cc.x, c.y - cc.y) : std::hypot(c.x - cc.x, c.y - cc.y, c.z - cc.z);
            const double f = len / referenceLength;
            factors = ModelPoint{f, f, f};
          }
          SetDragScale(window, &factors, &base);
          TransformReadout(factors);
        }
        break;
      case kDragMirror:
        if (clicked && step == 2) {
          base = cursor;
          DrawPointMarker(window, nullptr, &cursor, 5, 4, 2, 0);
          TransformReadout(cursor);
          // A further copy's base is the last end point, already answered above: the prompt
          // that asks for the next end stands on its own line.
          ShowToolPrompt(3, gPromptStep == 3 ? -2 : 2);
        } else if (step > 2) {
          // Called here without the ends so that the matrix is also right when no figure is shown
          // and after the closing click, for which draw is not called.
          SetDragMirror(window, &base, &cursor, nullptr, nullptr, mirrorLength);
          TransformReadout(cursor);
        }
        break;
      default:
        break;
    }
    // The closing click draws no frame, as the figure is taken off right below.
    if (step < r) draw(changed);
  }

  // End: the figure off, the buffers and markers released, the window as it was.
  if (begun) EndDragFigure(window, shown);
  FreePreviewBuffer(&figure);
  FreeLightPreviewRecords();
  EndDragReadout(savedReadout);
  DrawQueuedMarkers(5, 4, 2);
  gMarkerQueue.on = savedQueue;
  w.directionSnap = savedDirection;
  RemovePreviewRedrawHook();
  // Handed back even when the drag was cancelled, and before the results, which a cancel leaves
  // untouched.
  if (basePoint) basePoint[0] = base.x, basePoint[1] = base.y, basePoint[2] = base.z;
  if (cancelled) return 0;
  // A mirror has no three numbers to return: its result is gDragMatrix and the mirror globals.
  if (mode == kDragMirror) return 1;
  if (resultOut) {
    if (mode == kDragRotate) {
      resultOut[0] = resultOut[1] = resultOut[2] = 0;
      const std::int16_t code = w.activePlane & 3;
      // The angle goes into the slot of the axis turned about, x for YZ, y for ZX and z otherwise,
      // and the other two stay 0.
      resultOut[code == 1 ? 0 : code == 2 ? 1 : 2] = angle;
    } else if (mode == kDragMove) {
      resultOut[0] = translation.x, resultOut[1] = translation.y, resultOut[2] = translation.z;
    } else {
      resultOut[0] = factors.x, resultOut[1] = factors.y, resultOut[2] = factors.z;
    }
  }
  return 1;
}
