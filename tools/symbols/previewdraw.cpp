/*
 * Draws wire-frame previews of objects and symbol instances into a dialog pane, plus the origin
 * and handle markers laid over them. An object's points are projected into a shared point cache,
 * and its edges then go as pairs of cache indices to the current segment procedure, which either
 * draws lines or does something else with the pairs. The cache, the base index and that procedure
 * are shared state, so a new pass begins with ResetPreviewGeometry, and FreePreviewGeometry gives
 * the memory back. Instances are walked down to their nested objects, each coloured and
 * layer-tested before it is drawn. Preview instances can also be appended to and dropped from a
 * window's object array.
 */
#include "tools/symbols/previewdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/errors.h"
#include "base/stringlists.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/project.h"
#include "model/windows.h"
#include "symbols/instancewalk.h"
#include "text/plaintext.h"
#include "toolbox/events.h"
#include "toolbox/fonts.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "ui/dialogkit.h"
#include "views/previewpanes.h"

std::vector<PreviewCachePoint> gPreviewPointCache;
// Cache index of the next object's first point. After an object of 8 points it is 8, so point 0 of
// the following object is cache entry 8.
std::int32_t gPreviewPointBase = 0;
std::vector<std::int32_t> gPreviewEdgeList;
// A value of 0 or more replaces whatever colour the caller set, for the edges of each object; -1
// leaves the caller's colour alone.
std::int16_t gPreviewEdgeColour = -1;
PreviewFaceFilter gPreviewFaceFilter;
// Indexed by level. While null, a level's current origin serves as its own base, so its origin
// marker falls at 0.
ModelPoint* gLevelOrigins = nullptr;

namespace {

// Never null, because SetPreviewSegmentProc turns null into DrawPreviewSegment.
PreviewSegmentProc gPreviewSegmentProc = DrawPreviewSegment;

constexpr std::int16_t kMarkerLabels = 2048;
constexpr std::int16_t kOriginEntry = 5;
constexpr std::int16_t kHandleEntry = 15;
constexpr std::int16_t kPreviewTextEntry = 1;
constexpr double kMarkerShare = 0.05;

// False while another segment procedure is installed; text frames, instance boxes and face
// filtering are then skipped, since they apply only to drawn lines.
bool PreviewDrawsLines() { return gPreviewSegmentProc == DrawPreviewSegment; }

// A face filter's verdict on the segment's face.
bool PreviewFaceFiltered(const ObjectRecord* object, const SegmentRecord& segment) {
  // True means the edge is left out. Mode 1 hides faces whose value equals the reference, and any
  // other non-zero mode hides those that differ. A segment whose outline or face is out of range
  // is kept.
  const PreviewFaceFilter& f = gPreviewFaceFilter;
  if (!f.mode || !f.values || !PreviewDrawsLines() || !object->outlines) return false;
  if (segment.outline < 0 || segment.outline > object->lastOutline) return false;
  const std::int32_t face = object->outlines[segment.outline].face;
  if (face < 0 || face >= f.count) return false;
  return f.mode == 1 ? f.values[face] == f.reference : f.values[face] != f.reference;
}

void PreviewLine(const ModelPoint& a, const ModelPoint& b) {
  std::int32_t h0 = 0, v0 = 0, h1 = 0, v1 = 0;
  PreviewPixelOf(a, &h0, &v0);
  PreviewPixelOf(b, &h1, &v1);
  HookMoveTo(h0, v0);
  HookLineTo(h1, v1);
}

void PreviewLabel(const ModelPoint& at, const char* text) {
  std::int32_t h = 0, v = 0;
  PreviewPixelOf(at, &h, &v);
  // DrawString takes a Pascal string: a length byte and then the characters, so anything past 255
  // is cut off.
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  HookMoveTo(h + 2, v - 2);
  DrawString(p);
}

// The level an instance object shows, without loading it; null when not available.
const SymbolLevel* PreviewLevelOf(std::int16_t window, const ObjectRecord* object) {
  if (!object || !object->symbol) return nullptr;
  SymbolDefinition* d = nullptr;
  if (GetInstanceDefinition(window, object->symbol, 0, &d, 0) != 0 || !d) return nullptr;
  // The low flag bits of the instance choose the level. The pointer leads into the definition's
  // own record, so it is borrowed and must not be freed.
  return &d->levels[object->symbol->flags & kInstanceLevelMask];
}

struct PreviewChoices {
  std::int16_t colorDisplay = 0;
  std::int16_t layerDisplay = 0;
  std::int16_t colorSlot = 1;
  std::int16_t layer = 0;
};

}  // namespace

void PreviewPixelOf(const ModelPoint& world, std::int32_t* h, std::int32_t* v) {
  // The projection takes a non-const pointer, so it works on a copy and the caller's point stays
  // as it was.
  ModelPoint q = world;
  PreviewPointToPane(&q, h, v, 0);
}

void SetPreviewSegmentProc(PreviewSegmentProc proc) { gPreviewSegmentProc = proc ? proc : DrawPreviewSegment; }
PreviewSegmentProc CurrentPreviewSegmentProc() { return gPreviewSegmentProc; }

void ResetPreviewGeometry(PreviewSegmentProc proc) {
  SetPreviewSegmentProc(proc);
  // clear() empties the lists but keeps their capacity for the next pass. The base must return to
  // 0 with them, or the indices would no longer match the cache.
  gPreviewPointCache.clear();
  gPreviewEdgeList.clear();
  gPreviewPointBase = 0;
}

void FreePreviewGeometry() {
  // Swapping with an empty temporary releases the storage, which clear() would not do.
  std::vector<PreviewCachePoint>().swap(gPreviewPointCache);
  std::vector<std::int32_t>().swap(gPreviewEdgeList);
  gPreviewPointBase = 0;
  gPreviewSegmentProc = DrawPreviewSegment;
}

std::int16_t DrawPreviewSegment(std::int32_t a, std::int32_t b) {
  const std::int32_t n = static_cast<std::int32_t>(gPreviewPointCache.size());
  // Indices refer to the whole cache, not to one object; a pair outside it is ignored.
  if (a < 0 || b < 0 || a >= n || b >= n) return 0;
  HookMoveTo(gPreviewPointCache[static_cast<std::size_t>(a)].h, gPreviewPointCache[static_cast<std::size_t>(a)].v);
  HookLineTo(gPreviewPointCache[static_cast<std::size_t>(b)].h, gPreviewPointCache[static_cast<std::size_t>(b)].v);
  return 0;
}

std::int16_t DrawPreviewObject(GrafPtr, ObjectRecord* object) {
  if (!object) return 0;
  // Text of these kinds shows as its frame with both diagonals. It adds nothing to the point
  // cache, so the base does not move.
  if (object->text && (object->text->kind & 0x3F) <= 1) {
    if (!PreviewDrawsLines()) return 0;
    ModelPoint c[4];
    if (!TextFrameCorners(object, c, 1)) return 0;
    for (int i = 0; i < 4; ++i) PreviewLine(c[i], c[(i + 1) % 4]);
    PreviewLine(c[0], c[2]);
    PreviewLine(c[1], c[3]);
    return 0;
  }
  // lastPoint is the index of the last point, so the count is one more.
  const std::int32_t count = object->points ? object->lastPoint + 1 : 0;
  if (count <= 0) return 0;
  const bool segments = gPreviewSegmentProc && object->segments && object->lastSegment >= 0;
  std::vector<std::uint8_t> drawn;
  // Every block the object needs is had before anything is drawn: an edge recorder finds
  // its room made, and a refusal ends the object with the alert, not with a throw out of
  // the dialog's paint.
  try {
    // Brings the cache to exactly the base length, so that the points pushed below land at the
    // indices the segments are given.
    gPreviewPointCache.resize(static_cast<std::size_t>(gPreviewPointBase));
    gPreviewPointCache.reserve(gPreviewPointCache.size() + static_cast<std::size_t>(count));
    if (segments) {
      drawn.assign(static_cast<std::size_t>(object->lastSegment + 1), 0);
      // Room for two indices per segment, the most this object can produce when each segment
      // reports one pair.
      if (!PreviewDrawsLines())
        gPreviewEdgeList.reserve(gPreviewEdgeList.size() + 2 * static_cast<std::size_t>(object->lastSegment + 1));
    }
  } catch (const std::bad_alloc&) {
    // The base has not moved yet, so indices already handed out for earlier objects still hold.
    ReportMemoryError(1605, count);
    return -1;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    PreviewCachePoint p{};
    p.world = object->points[i];
    PreviewPixelOf(p.world, &p.h, &p.v);
    gPreviewPointCache.push_back(p);
  }
  if (segments) {
    if (gPreviewEdgeColour >= 0) PmForeColor(gPreviewEdgeColour);
    // A shared edge is drawn from one of its two faces only.
    for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
      const SegmentRecord& seg = object->segments[s];
      if (seg.startPoint < 0 || seg.next < 0 || seg.next > object->lastSegment) continue;
      // A filtered segment does not mark its mate, so a shared edge still shows when the face on
      // its other side passes the filter.
      if (drawn[static_cast<std::size_t>(s)] || PreviewFaceFiltered(object, seg)) continue;
      // A segment stores only its start; its end is the start of the next segment in the outline.
      const std::int32_t end = object->segments[seg.next].startPoint;
      if (end < 0 || end >= count || seg.startPoint >= count) continue;
      gPreviewSegmentProc(gPreviewPointBase + seg.startPoint, gPreviewPointBase + end);
      if (seg.mate >= 0 && seg.mate <= object->lastSegment) drawn[static_cast<std::size_t>(seg.mate)] = 1;
    }
  }
  // Done even for an object without segments, because its points stay in the cache.
  gPreviewPointBase += count;
  return 0;
}

void DrawPreviewInstanceBox(GrafPtr, std::int16_t window, const SymbolInstanceRecord* instance) {
  if (!instance || !PreviewDrawsLines()) return;
  ModelPoint c[8];
  InstanceBoxCorners(window, instance, c);
  // Corners 0 to 3 form one face and 4 to 7 the opposite one, with corner i joined to i + 4. A
  // window of another kind gets just the first 4 lines, a model window all 12.
  for (int i = 0; i < 4; ++i) PreviewLine(c[i], c[(i + 1) % 4]);
  if (gWindowRecords[window].kind != kModelWindowKind) return;
  for (int i = 0; i < 4; ++i) PreviewLine(c[4 + i], c[4 + (i + 1) % 4]);
  for (int i = 0; i < 4; ++i) PreviewLine(c[i], c[i + 4]);
}

// Returns 0, or -1 when memory ran out. Past the null check, each exit leaves the text entry as
// the foreground colour.
std::int16_t DrawInstancePreview(std::int16_t window, ObjectRecord* object, GrafPtr port) {
  if (!object) return 0;
  WindowRecord& w = gWindowRecords[window];
  const WindowColorTable* table = w.colorTable;
  if (!object->symbol) {
    const std::int16_t drawn = DrawPreviewObject(port, object);
    PmForeColor(kPreviewTextEntry);
    return drawn;
  }
  const std::int16_t ownSlot = table ? ObjectColorSlot(table, object, -1) : 1;
  SymbolDefinition* definition = nullptr;
  // Without an available definition, the instance's box stands in for its contents.
  if (GetInstanceDefinition(window, object->symbol, 0, &definition, 0) != 0 || !definition) {
    PmForeColor(ownSlot);
    DrawPreviewInstanceBox(port, window, object->symbol);
    PmForeColor(kPreviewTextEntry);
    return 0;
  }
  if (w.kind != kModelWindowKind) {
    PmForeColor(kPreviewTextEntry);
    return 0;
  }
  // Nested objects show with the outermost instance's choices.
  PreviewChoices top;
  top.colorDisplay = static_cast<std::int16_t>((object->symbol->flags & kInstanceColorMask) >> 8);
  top.layerDisplay = InstanceShowsDefinitionLayers(object->symbol) ? 1 : 0;
  top.colorSlot = ownSlot;
  top.layer = object->layer;
  InstanceWalkOptions options;
  options.transform = true;
  options.boxes = true;
  std::int16_t result = 0;
  auto visit = [&](const InstanceWalkItem& item) -> std::int16_t {
    std::int16_t slot = top.colorSlot;
    if (!item.box) {
      // The attribute counts colours from 1 and the mapping from 0, so a stored 3 becomes 2. Boxes
      // have no colour of their own and keep the outermost instance's slot.
      const std::int16_t index = static_cast<std::int16_t>(GetObjectAttributeShort(item.object, kTagColor) - 1);
      slot = MapDefinitionColor(window, top.colorSlot, top.colorDisplay, item.level, index);
    }
    const std::int16_t layer = MapDefinitionLayer(window, top.layer, top.layerDisplay, item.level, item.object->layer);
    // Objects on the active layer skip the state test and are shown. Elsewhere state 0 hides the
    // object, which is no error, so the walk goes on; state 2 draws it ghosted.
    if (layer >= 0 && w.layers && layer != w.layers->activeLayer) {
      const std::int16_t state = LayerDisplayState(w.layers, layer);
      if (state == 0) return 0;
      if (state == 2) slot = kSlotGhosted;
    }
    PmForeColor(slot);
    // A refusal ends the whole drawing: the walk stops at the first error.
    return DrawPreviewObject(port, item.object);
  };
  const std::int16_t walked = WalkInstanceObjects(window, object, options, visit);
  if (walked < 0) result = -1;
  PmForeColor(kPreviewTextEntry);
  return result;
}

void DrawOriginAndHandle(std::int16_t window, const ObjectRecord* object, GrafPtr, std::int16_t flags) {
  const SymbolLevel* level = PreviewLevelOf(window, object);
  if (!level) return;
  const SymbolInstanceRecord* instance = object->symbol;
  const std::int16_t levelIndex = static_cast<std::int16_t>(instance->flags & kInstanceLevelMask);
  const ModelPoint lo = level->boxMinimum, hi = level->boxMaximum;
  const double extents[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  // Marker arms are 5% of the longest side: a box of 200 by 80 by 40 gives 10.
  const double d = kMarkerShare * std::max({extents[0], extents[1], extents[2]});
  // Measured from the origin the level had when the dialog opened, so an unmoved
  // origin is at 0.
  const ModelPoint base = gLevelOrigins ? gLevelOrigins[levelIndex] : level->origin;
  // If the origin was at x = 5 when the dialog opened and is now at 7, the marker stands at x = 2.
  const ModelPoint reference{level->origin.x - base.x, level->origin.y - base.y, level->origin.z - base.z};
  // Bit 7 keeps the colour the caller has set, both for the markers and on return.
  const bool keep = (flags & 0x80) != 0;
  const bool modeling = gWindowRecords[window].kind == kModelWindowKind;
  if (flags & 1) {
    if (!keep) PmForeColor(kOriginEntry);
    SetTextStyle(GetAppFont(), 0, 9);
    const double los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    const double ref[3] = {reference.x, reference.y, reference.z};
    for (int axis = 0; axis < (modeling ? 3 : 2); ++axis) {
      // Towards the box face farther from the reference point.
      const double toLow = los[axis] - ref[axis], toHigh = his[axis] - ref[axis];
      // With the reference at 2 and a box from -1 to 9, the distances are -3 and 7, so the axis
      // runs to 9. A tie goes to the high face.
      double reach = std::fabs(toHigh) >= std::fabs(toLow) ? toHigh : toLow;
      // A flat axis has no farther face, so it gets a short positive arm to stay visible.
      if (extents[axis] <= 0) reach = d;
      double endCoords[3] = {ref[0], ref[1], ref[2]};
      endCoords[axis] += reach;
      const ModelPoint end{endCoords[0], endCoords[1], endCoords[2]};
      PreviewLine(reference, end);
      // Labels come in pairs per axis, positive first: x uses 1 and 2, y 3 and 4, z 5 and 6.
      PreviewLabel(end, GetIndCString(kMarkerLabels, static_cast<std::int16_t>(2 * axis + (reach < 0 ? 2 : 1))));
    }
  }
  if (flags & 2) {
    if (!keep) PmForeColor(kHandleEntry);
    const ModelPoint handle{level->scalePoint.x - base.x, level->scalePoint.y - base.y,
                            level->scalePoint.z - base.z};
    PreviewLine({handle.x - d, handle.y, handle.z}, {handle.x + d, handle.y, handle.z});
    PreviewLine({handle.x, handle.y - d, handle.z}, {handle.x, handle.y + d, handle.z});
    PreviewLine({handle.x, handle.y, handle.z - d}, {handle.x, handle.y, handle.z + d});
  }
  // The labels switched to a small plain font, so the dialog's font is put back for whatever is
  // drawn next.
  UseBoldDialogFont();
  if (!keep) PmForeColor(kPreviewTextEntry);
}

void DrawInstanceOriginCross(std::int16_t, const ObjectRecord* object, GrafPtr) {
  if (!object || !object->symbol) return;
  const SymbolInstanceRecord& r = *object->symbol;
  const double e = std::max({std::fabs((r.boxMaximum.x - r.boxMinimum.x) * r.scale.x),
                             std::fabs((r.boxMaximum.y - r.boxMinimum.y) * r.scale.y),
                             std::fabs((r.boxMaximum.z - r.boxMinimum.z) * r.scale.z)});
  // The sides are scaled first, so the cross follows the instance's size as placed. A negative
  // scale counts by its absolute value.
  const double d = kMarkerShare * e;
  const ModelPoint o = r.offset;
  PmForeColor(kOriginEntry);
  PreviewLine({o.x - d, o.y, o.z}, {o.x + d, o.y, o.z});
  PreviewLine({o.x, o.y - d, o.z}, {o.x, o.y + d, o.z});
  PreviewLine({o.x, o.y, o.z - d}, {o.x, o.y, o.z + d});
  PmForeColor(kPreviewTextEntry);
}

// Returns the new object's index, or -1 on failure. DropPreviewInstance undoes it.
std::int32_t AppendPreviewInstance(std::int16_t window, const SymbolInstanceRecord* record) {
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || GrowObjectArray(window, 1) != 0) return -1;
  const std::int32_t index = *p.lastObject + 1;
  // Taken only after the array has grown, since growing may move the objects.
  ObjectRecord& o = p.objects[index];
  InitObjectRecord(&o);
  o.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  if (!o.symbol) {
    ReportMemoryError(kPartTextOrSymbol, static_cast<std::int32_t>(sizeof(SymbolInstanceRecord)));
    return -1;
  }
  InitSymbolInstanceRecord(o.symbol);
  if (record) {
    *o.symbol = *record;
    // The struct copy also brought over the source's text pointer. It is cleared before the texts
    // are copied, so that the two records do not share one block.
    o.symbol->texts = nullptr;
    o.symbol->lastText = -1;
    o.symbol->textCapacity = 0;
    CopyInstanceTexts(record, o.symbol);
  }
  SetToActiveLayer(window, index);
  *p.lastObject = index;
  // The last index is raised only once the record is filled in; a failed allocation leaves the
  // object count as it was.
  return index;
}

void DropPreviewInstance(std::int16_t window, std::int32_t object) {
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || object < 0 || object > *p.lastObject) return;
  ObjectRecord& o = p.objects[object];
  FreeObjectBlocks(&o, kBlockAll);
  FreeObjectData(&o);
  InitObjectRecord(&o);
  // Only dropping the last object shortens the array. One in the middle stays as a blank record,
  // so the indices of those after it do not shift.
  if (object == *p.lastObject) --*p.lastObject;
}

void DrawSymbolPreviewPane(DialogPtr dialog, const Rect& pane, std::int16_t buttons, std::int16_t window,
                           void (*draw)(DialogPtr dialog, std::int16_t window, std::int16_t unused)) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  DrawPreviewViewButtons(dialog, &pane, buttons);
  // Inset by one pixel, so neither the erase nor the drawing touches the frame line.
  const Rect inner{pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1};
  PmBackColor(4);
  EraseRect(&inner);
  BackColor(whiteColor);
  ClipRect(&inner);
  if (draw) draw(dialog, window, 0);
  // Opens the clip wide again before the frame, which lies outside the inner rectangle and would
  // otherwise be cut away.
  const Rect all{-32000, -32000, 32000, 32000};
  ClipRect(&all);
  ForeColor(blackColor);
  FrameRect(&pane);
  ClearPreviewViewButton(&pane);
  SetPort(saved);
}

bool SymbolPreviewPaneHit(const Rect& pane, Point p) {
  const std::int32_t buttonRowBottom = pane.bottom + 18;
  // The button row below the pane can be wider than the pane itself, so the hit area takes the
  // larger right edge. Left and top are inside, right and bottom outside.
  const std::int32_t right = std::max<std::int32_t>(pane.right, pane.left + kPreviewButtonCount * kPreviewButtonPitch);
  return p.h >= pane.left && p.h < right && p.v >= pane.top && p.v < buttonRowBottom;
}

