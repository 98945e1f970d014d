/*
 * Projects a symbol instance as one run of points and face bytes in its projection record, and
 * later hands that run back piece by piece for drawing. ProjectInstance walks the definition's
 * objects, appends each projection and notes its place in gInstanceSpans; VisitInstanceProjection
 * repeats the walk and pairs each object with its span, which DrawInstanceWireframe uses to draw.
 * The projecting and drawing routines work by object index, so each part is lent the instance's
 * own slot in the project for the call, and the slot must be restored afterwards. An instance
 * shown as a box leaves no spans.
 */
#include "views/instanceprojection.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/objectdirection.h"
#include "model/projection.h"
#include "model/windows.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/instancewalk.h"
#include "toolbox/memory.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace {

using InstanceSpanKey = std::pair<std::int16_t, std::int32_t>;
// Keyed by window and object index. An empty list means the same as no entry: the instance is not
// projected object by object.
std::map<InstanceSpanKey, std::vector<InstanceObjectSpan>> gInstanceSpans;

// The first rectangle replaces the record's zero bounds; joining with them would stretch the
// result to the window's origin.
void GrowInstanceBounds(ProjectionRecord* record, const win32::RECT& r, bool first) {
  if (first) {
    record->bounds = r;
    return;
  }
  record->bounds.left = std::min(record->bounds.left, r.left);
  record->bounds.top = std::min(record->bounds.top, r.top);
  record->bounds.right = std::max(record->bounds.right, r.right);
  record->bounds.bottom = std::max(record->bounds.bottom, r.bottom);
}

// Projects the instance's box into the record (the window slot lends its record).
std::int16_t ProjectInstanceBox(std::int16_t window, std::int32_t object, ProjectionRecord* record) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord saved = w.project.objects[object];
  ObjectRecord box = saved;
  MakeInstanceBoxObject(window, saved.symbol, &box);
  box.symbol = nullptr;
  const bool mirrored = InstanceIsMirrored(saved.symbol);
  if (mirrored) ReverseObjectDirection(object, &box);
  // ProjectObjectPoints finds its object by index, so the box takes the instance's slot for this
  // one call.
  w.project.objects[object] = box;
  const std::int16_t result = ProjectObjectPoints(window, object, record);
  w.project.objects[object] = saved;
  // Undoes the first reversal on the data the box refers to; the two calls must stay paired under
  // the same condition.
  if (mirrored) ReverseObjectDirection(object, &box);
  return result;
}

}  // namespace

// The pointer leads into the stored list, so it holds only until this object is projected again or
// the window's spans are forgotten.
const InstanceObjectSpan* InstanceProjectionSpans(std::int16_t window, std::int32_t object, std::int32_t* count) {
  *count = 0;
  auto it = gInstanceSpans.find({window, object});
  if (it == gInstanceSpans.end() || it->second.empty()) return nullptr;
  *count = static_cast<std::int32_t>(it->second.size());
  return it->second.data();
}

void ForgetInstanceProjections(std::int16_t window) {
  for (auto it = gInstanceSpans.begin(); it != gInstanceSpans.end();)
    it = it->first.first == window ? gInstanceSpans.erase(it) : std::next(it);
}

std::int16_t ProjectInstance(std::int16_t window, std::int32_t object, ProjectionRecord* record, const Matrix4*) {
  if (FreeMem() < 128) {
    ReportMemoryError(1606, FreeMem());
    return 0;
  }
  WindowRecord& w = gWindowRecords[window];
  ObjectRecord outer = w.project.objects[object];
  if (!outer.symbol) return -3;
  std::vector<InstanceObjectSpan>& spans = gInstanceSpans[{window, object}];
  // Cleared before anything can fail, so that an early return or the box case leaves no spans from
  // an earlier projection.
  spans.clear();
  record->lastPoint = -1;
  record->lastFaceBit = -1;
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
  const bool boxes = WindowShowsInstanceBoxes(window);
  SymbolDefinition* definition = nullptr;
  const std::int16_t lookup = boxes ? 0 : GetInstanceDefinition(window, outer.symbol, 1, &definition, 1);
  if (boxes || InstanceLookupBoxes(lookup)) {
    ProjectInstanceBox(window, object, record);
    return lookup;
  }
  if (lookup != 0) return lookup;
  // A scratch record reused for every object in the walk: its counts are reset each time, and it
  // is freed once after the walk, whether or not the walk succeeded.
  ProjectionRecord own;
  InitProjectionRecord(&own);
  bool first = true;
  InstanceWalkOptions options;
  options.load = 1;
  options.progress = 1;
  options.transform = true;
  options.boxes = true;
  auto visit = [&](const InstanceWalkItem& item) -> std::int16_t {
    ObjectRecord shown = *item.object;
    // Without its symbol block the lent object is projected from its own points, not as an
    // instance.
    shown.symbol = nullptr;
    w.project.objects[object] = shown;
    own.lastPoint = -1;
    own.lastFaceBit = -1;
    own.clipState = 0;
    const bool empty = shown.lastPoint < 0 && !shown.text;
    if (!empty) ProjectObjectPoints(window, object, &own);
    // The slot is given back before the walk goes on and before the memory failure below can
    // return.
    w.project.objects[object] = outer;
    const std::int32_t points = empty ? 0 : own.lastPoint + 1;
    const std::int32_t faceBytes = empty ? 0 : own.lastFaceBit + 1;
    // Room is made before the copying below, which must read the record's array pointers afresh
    // because growing may move them.
    if ((points > 0 && GrowProjectedPoints(record, points) != 0) ||
        (faceBytes > 0 && GrowProjectedFaceBits(record, faceBytes) != 0)) {
      ReportDisplayListMemory(2);
      return -1;
    }
    // Mirroring turns faces the other way round, so every face bit of a mirrored object is
    // inverted. Boxes keep the bits as projected.
    if (item.mirrored && !item.box)
      for (std::int32_t b = 0; b < faceBytes; ++b) own.faceBits[b] = static_cast<std::uint8_t>(~own.faceBits[b]);
    // Firsts are absolute and lasts relative. After an object of 4 points, one of 6 gets
    // firstPoint 4 and lastPoint 5, and the record then ends at point 9. An empty object gets a
    // span too, with lastPoint -1, because VisitInstanceProjection matches spans to objects by
    // order alone.
    spans.push_back(InstanceObjectSpan{record->lastPoint + 1, points - 1, record->lastFaceBit + 1, faceBytes - 1});
    if (points > 0) {
      std::copy(own.points, own.points + 2 * points, record->points + 2 * (record->lastPoint + 1));
      GrowInstanceBounds(record, own.bounds, first);
      first = false;
    }
    if (faceBytes > 0) std::copy(own.faceBits, own.faceBits + faceBytes, record->faceBits + record->lastFaceBit + 1);
    record->lastPoint += points;
    record->lastFaceBit += faceBytes;
    // One clipped object marks the whole instance, which makes DrawInstanceWireframe ask for
    // transformed points for all its parts.
    record->clipState = static_cast<std::int16_t>(record->clipState | own.clipState);
    return 0;
  };
  const std::int16_t result = WalkInstanceObjects(window, &outer, options, visit);
  w.project.objects[object] = outer;
  FreeProjectionRecord(&own);
  // A walk that broke off has spans for only some objects; without any, the instance counts as not
  // projected.
  if (result != 0) spans.clear();
  return result;
}

std::int16_t DrawInstanceWireframe(std::int16_t window, std::int32_t object, const SymbolInstanceRecord* instance,
                                   std::int16_t color, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord outer = w.project.objects[object];
  if (!instance) return 0;
  if (w.hideGhosted && color == kSlotGhosted && (GetObjectAttributeShort(&outer, kTagObjectFlags) & 1)) return 0;
  if (FreeMem() < 128) {
    ReportMemoryError(1606, FreeMem());
    return -1;
  }
  if (!w.projections || object >= w.projectionCapacity) return 0;
  const ProjectionRecord projection = w.projections[object];
  const bool boxes = WindowShowsInstanceBoxes(window);
  SymbolDefinition* definition = nullptr;
  const std::int16_t lookup = boxes ? 0 : GetInstanceDefinition(window, instance, 1, &definition, 1);
  // -2 draws nothing, a value from 0 up draws only that layer, and other negative values let every
  // layer through. A box is tested by the instance's layer, definition objects by their mapped
  // layer.
  const std::int16_t filter = gSymbolLayerFilter;
  if (boxes || InstanceLookupBoxes(lookup)) {
    // A box has eight points, so a last point other than 7 means the cached projection was made in
    // another form and does not fit it.
    if (filter == -2 || (filter >= 0 && filter != outer.layer) || projection.lastPoint != 7) return 0;
    ObjectRecord box = outer;
    MakeInstanceBoxObject(window, nullptr, &box);
    const bool mirrored = InstanceIsMirrored(instance);
    if (mirrored) ReverseObjectDirection(object, &box);
    w.project.objects[object] = box;
    DrawObjectWireframe(window, object, color, mode);
    w.project.objects[object] = outer;
    if (mirrored) ReverseObjectDirection(object, &box);
    return 0;
  }
  if (lookup != 0) return 0;
  // Nested instances show with the outermost instance's choices.
  const std::int16_t layerDisplay = InstanceShowsDefinitionLayers(instance) ? 1 : 0;
  const std::int16_t colorDisplay = static_cast<std::int16_t>((instance->flags & kInstanceColorMask) >> 8);
  // A clipped projection is drawn again from the points themselves (perspective through
  // the instance, or past the pixel range): they must stand where the instance stands.
  const bool transform = projection.clipState != 0;
  VisitInstanceProjection(window, object, transform, [&](const InstanceWalkItem& item, const ProjectionRecord& part) {
    const std::int16_t layer = MapDefinitionLayer(window, outer.layer, layerDisplay, item.level, item.object->layer);
    if (filter == -2 || (filter >= 0 && filter != layer)) return std::int16_t{0};
    ObjectRecord shown = *item.object;
    shown.symbol = nullptr;
    shown.layer = layer;
    // The stored colour number counts from 1 and the mapping takes an index from 0, so 1 becomes
    // 0.
    const std::int16_t index = static_cast<std::int16_t>(GetObjectAttributeShort(item.object, kTagColor) - 1);
    const std::int16_t drawn = item.box ? color : MapDefinitionColor(window, color, colorDisplay, item.level, index);
    // DrawObjectWireframe reads both object and projection by index, so both are exchanged for
    // this part and both restored before the walk continues.
    w.project.objects[object] = shown;
    w.projections[object] = part;
    DrawObjectWireframe(window, object, drawn, mode);
    w.project.objects[object] = outer;
    w.projections[object] = projection;
    return std::int16_t{0};
  });
  w.project.objects[object] = outer;
  w.projections[object] = projection;
  return 0;
}

std::int16_t VisitInstanceProjection(std::int16_t window, std::int32_t object, bool transform,
                                     const InstancePartVisitor& visit) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.projections || object < 0 || object >= w.projectionCapacity) return -2;
  // Walks a copy, as the visitor may overwrite the project's slot, which DrawInstanceWireframe
  // does. The projection below is copied for the same reason.
  ObjectRecord walked = w.project.objects[object];
  if (!walked.symbol || WindowShowsInstanceBoxes(window)) return -2;
  std::int32_t count = 0;
  const InstanceObjectSpan* spans = InstanceProjectionSpans(window, object, &count);
  if (!spans) return -2;
  const ProjectionRecord projection = w.projections[object];
  std::int32_t cursor = 0;
  InstanceWalkOptions options;
  options.transform = transform;
  // Must agree with ProjectInstance, because a walk that treated boxes differently would visit
  // other objects and pair them with the wrong spans.
  options.boxes = true;
  auto step = [&](const InstanceWalkItem& item) -> std::int16_t {
    // More objects than spans means the definition no longer matches what was projected, so the
    // walk stops.
    if (cursor >= count) return -2;
    const InstanceObjectSpan span = spans[cursor++];
    // An object without points has nothing to draw unless it carries text; that one is visited
    // with a null point array.
    if (span.lastPoint < 0 && !item.object->text) return 0;
    // The span must lie inside what this window projected.
    if (span.firstPoint + span.lastPoint > projection.lastPoint ||
        span.firstFaceByte + span.lastFaceByte > projection.lastFaceBit)
      return 0;
    // The part only points into the instance's arrays, two numbers per point, so a span starting
    // at point 4 begins at element 8. The visitor must not free or grow it; its capacities cover
    // just the span.
    ProjectionRecord part = projection;
    part.points = span.lastPoint >= 0 ? projection.points + 2 * span.firstPoint : nullptr;
    part.lastPoint = span.lastPoint;
    part.pointCapacity = span.lastPoint + 1;
    part.faceBits = span.lastFaceByte >= 0 ? projection.faceBits + span.firstFaceByte : nullptr;
    part.lastFaceBit = span.lastFaceByte;
    part.faceBitCapacity = span.lastFaceByte + 1;
    return visit(item, part);
  };
  const std::int16_t result = WalkInstanceObjects(window, &walked, options, step);
  // A definition that now calls for a box or has a bad reference is reported like an instance that
  // was not projected.
  return InstanceLookupBoxes(result) || result == kInstanceBadReference ? -2 : result;
}
