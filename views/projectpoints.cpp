/*
 * Keeps the cached pixel outline of objects: point pixels, one facing bit per face, a bounding
 * rectangle and a clip state. UpdateObjectProjection decides whether a cache record is still
 * usable and makes room for it, then ProjectObjectPoints fills it through one Projector for the
 * whole object. Objects without points are handed on to the symbol or plain text projection. A
 * record counts as filled once its lastPoint is no longer negative.
 */
#include "views/projectpoints.h"

#include <algorithm>

#include "base/errors.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "text/textstyle.h"
#include "toolbox/memory.h"
#include "views/instanceprojection.h"
#include "views/plaintextdraw.h"
#include "views/projector.h"

namespace {

constexpr std::uint8_t kMarkOptions = 8 | 16 | 32;  // first point, direction, points
constexpr std::int32_t kMarkMargin = 4;
constexpr std::int32_t kMarkLimit = 16380;
constexpr std::uint8_t kQuickPaint = 4;

void SetFaceBit(ProjectionRecord* record, std::int32_t face, bool on) {
  // Bit 0 stays unused by faces: face 0 is bit 1 of byte 0, and face 7 is bit 0 of byte 1.
  std::int32_t bit = face + 1;
  std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit % 8));
  std::uint8_t& byte = record->faceBits[bit / 8];
  byte = on ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

// Twice the signed area of a face's first outline in view coordinates; false for an
// open or damaged outline. Walks stop at a missing successor and after as many
// steps as the object has segments.
bool OutlineArea(const ObjectRecord& o, std::int32_t face, const ModelPoint* view, const views::Projector* projector,
                 double* area) {
  std::int32_t outline = o.faces[face].firstOutline;
  if (outline < 0 || outline > o.lastOutline) return false;
  std::int32_t first = o.outlines[outline].firstSegment;
  if (first < 0 || first > o.lastSegment) return false;
  double sum = 0;
  std::int32_t s = first;
  for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
    std::int32_t next = o.segments[s].next;
    if (next < 0 || next > o.lastSegment) return false;
    std::int32_t a = o.segments[s].startPoint, b = o.segments[next].startPoint;
    if (a < 0 || a > o.lastPoint || b < 0 || b > o.lastPoint) return false;
    ModelPoint pa, pb;
    // Without the array of view points, as when its allocation failed, both ends are projected
    // again for each segment: slower, but with the same result.
    if (view) {
      pa = view[a], pb = view[b];
    } else {
      pa = o.points[a], pb = o.points[b];
      projector->Project(&pa);
      projector->Project(&pb);
    }
    // Positive for a counterclockwise outline with y up: the unit square sums to 2.
    sum += pa.x * pb.y - pa.y * pb.x;
    s = next;
    if (s == first) {
      *area = sum;
      return true;
    }
  }
  // Reached when the links run in a circle that never comes back to the first segment.
  return false;
}

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

}  // namespace

// Returns 1 when the record was filled or handed on, and -2 when memory ran short. The slot and
// object are not checked here.
std::int16_t ProjectObjectPoints(std::int16_t slot, std::int32_t object, ProjectionRecord* record) {
  const WindowRecord& w = gWindowRecords[slot];
  const ObjectRecord& o = w.project.objects[object];
  if (o.lastPoint < 0) {
    if (o.symbol)
      ProjectInstance(slot, object, record, nullptr);
    else
      ProjectPlainText(slot, object, -1, record);
    return 1;
  }
  // The shift by one bit can cost a byte: eight faces use bits 1 to 8 and so need two bytes.
  std::int32_t faceBytes = o.lastFace >= 0 ? (o.lastFace + 1) / 8 + 1 : 1;
  bool short1 = record->pointCapacity <= o.lastPoint &&
                GrowProjectedPoints(record, o.lastPoint - record->lastPoint + 1) != 0;
  bool short2 = !short1 && record->faceBitCapacity < faceBytes &&
                GrowProjectedFaceBits(record, faceBytes - record->lastFaceBit) != 0;
  if (short1 || short2) {
    ReportDisplayListMemory(2);
    return -2;
  }
  views::Projector projector(w, slot);
  // 0 means the outline fits, 1 that some point lies before the hither plane, 2 that the bounds
  // reach the clip limit.
  record->clipState = 0;
  const std::uint8_t options = w.modeOptions[0];
  bool faceBits = o.lastFace >= 0 && (w.displayMode == kQuickPaint || (w.modeOptions[2] & 1));
  ModelPoint* view = nullptr;
  // Keeps the view points for the facing test, since the record stores only pixels. A null result
  // is allowed for.
  if (faceBits) view = reinterpret_cast<ModelPoint*>(NewPtr(static_cast<std::uint32_t>(sizeof(ModelPoint)) *
                                                           static_cast<std::uint32_t>(o.lastPoint + 1)));
  std::int32_t* out = record->points;
  std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    ModelPoint p = o.points[i];
    if (projector.Project(&p)) record->clipState = 1;
    if (view) view[i] = p;
    Point q = projector.Map(p);
    out[2 * i] = q.h;
    out[2 * i + 1] = q.v;
    left = std::min(left, q.h), right = std::max(right, q.h);
    top = std::min(top, q.v), bottom = std::max(bottom, q.v);
  }
  if (faceBits) {
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      double area = 0;
      // Area is read only after OutlineArea succeeded; a damaged outline clears the bit like a
      // face turned away.
      SetFaceBit(record, f, OutlineArea(o, f, view, &projector, &area) && area > 0);
    }
    record->lastFaceBit = (o.lastFace + 1) / 8;
  }
  if (view) DisposePtr(reinterpret_cast<Ptr>(view));
  // Right and bottom lie one past the last pixel, so a single point still gets a rectangle one
  // pixel wide. The test prevents overflow.
  if (right < INT32_MAX) ++right;
  if (bottom < INT32_MAX) ++bottom;
  if (options & kMarkOptions) {
    // Room for the marks drawn around points, added only while the edge is inside the limit.
    if (left > -kMarkLimit) left -= kMarkMargin;
    if (top > -kMarkLimit) top -= kMarkMargin;
    if (right < kMarkLimit) right += kMarkMargin;
    if (bottom < kMarkLimit) bottom += kMarkMargin;
  }
  // State 1 is kept even when the bounds are also too large; the clamping below serves both
  // states.
  if (record->clipState == 0 &&
      (left <= -kClipLimit || top <= -kClipLimit || right >= kClipLimit || bottom >= kClipLimit))
    record->clipState = 2;
  if (record->clipState != 0) {
    left = std::clamp(left, -kClipLimit, kClipLimit);
    top = std::clamp(top, -kClipLimit, kClipLimit);
    right = std::clamp(right, -kClipLimit, kClipLimit);
    bottom = std::clamp(bottom, -kClipLimit, kClipLimit);
  }
  record->bounds = Rect{left, top, right, bottom};
  // Set at the end, because the growth above is measured from the old value and
  // UpdateObjectProjection takes it as the sign of a filled record.
  record->lastPoint = o.lastPoint;
  return 1;
}

// Returns 0 when the slot, object or memory fails, 1 when the record is current, and 2 otherwise.
// Only point counts are compared, so points moved without a change of count are not noticed.
std::int16_t UpdateObjectProjection(std::int16_t slot, std::int32_t object) {
  if (!ValidSlot(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return 0;
  // Grows to the last object of the project at once, not just to the one asked for.
  if (w.lastProjection < object && GrowProjectionCache(slot, *w.project.lastObject - w.lastProjection) != 0) return 0;
  if (object >= w.projectionCapacity) return 0;
  // Taken after the growth, so that it points into the cache as it now stands.
  ProjectionRecord* record = &w.projections[object];
  const ObjectRecord* o = &w.project.objects[object];
  if (record->lastPoint >= 0) {
    if (record->lastPoint == o->lastPoint) return 1;
    // A symbol has no points of its own, so its count cannot match; a filled record is accepted as
    // it is.
    if (o->symbol) return 2;
  }
  if (GrowProjectedPoints(record, o->lastPoint - record->lastPoint + 1) != 0) return 0;
  ProjectObjectPoints(slot, object, record);
  return 2;
}
