/*
 * Keeps one pre-highlight per window and draws or erases it. The target lives in the window
 * record's preHighlight values and point, and the shape for a symbol instance in a list parallel
 * to the window slots. Setting a target erases the old one from that stored state, stores the new
 * and draws it, so nothing may change the state before the erase.
 */
#include "views/prehighlight.h"

#include <vector>

#include "model/colors.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/snapsettings.h"
#include "model/windows.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "views/extcursor.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kGhostColorSlot = 15;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The -1 for a project without a count makes each object index fail the range test in
// DrawPreHighlight.
std::int32_t LastObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

// The shape of each window's pre-highlight inside a symbol instance, none otherwise.
std::vector<std::shared_ptr<const ObjectRecord>>& Shapes() {
  static std::vector<std::shared_ptr<const ObjectRecord>> shapes;
  return shapes;
}

// The list grows on demand, so a reference from here dies when a later call with a higher slot
// resizes it. The slot must not be negative.
std::shared_ptr<const ObjectRecord>& ShapeOf(std::int16_t slot) {
  std::vector<std::shared_ptr<const ObjectRecord>>& shapes = Shapes();
  if (shapes.size() <= static_cast<std::size_t>(slot)) shapes.resize(static_cast<std::size_t>(slot) + 1);
  return shapes[static_cast<std::size_t>(slot)];
}

}  // namespace

void DrawPreHighlight(std::int16_t slot, std::int16_t color) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!ShowSnapPreview(w) || w.kind != kModelWindowKind || !w.window) return;
  const std::int32_t kind = w.preHighlight[0], object = w.preHighlight[1], entity = w.preHighlight[2];
  // A cleared pre-highlight holds -100 in these fields and stops here.
  if (object < 0 || entity < 0 || object > LastObject(w)) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  DrawExtendedCursor(slot);
  const bool erase = color == -1;
  std::int16_t slotColor = erase ? OwnColorSlot(slot, object) : color;
  // Objects on a layer shown ghosted are drawn in the ghost colour.
  const std::int16_t layer = w.project.objects[object].layer;
  if (erase && w.layers && layer >= 0 && layer <= w.layers->lastLayer && w.layers->layers[layer].flags > 0 &&
      (w.layers->layers[layer].flags & kLayerGhosted))
    slotColor = kGhostColorSlot;
  // The cross saves what lies under it after the entity is drawn, so it goes back first.
  if (erase && kind >= 0) EraseSnapCross(&w);
  const std::shared_ptr<const ObjectRecord> shape = ShapeOf(slot);
  // Kind -3 draws the face like kind 3, but being negative it fails the kind >= 0 tests around the
  // cross.
  const bool face = kind == kPreHighlightFace || kind == kPreHighlightFaceNoCross;
  if (shape) {
    if (kind == kPreHighlightSegment) DrawShapeSegmentHighlight(slot, *shape, entity, slotColor);
    if (face) DrawShapeFaceHighlight(slot, *shape, entity, slotColor);
  } else {
    if (kind == kPreHighlightSegment) DrawSegmentHighlight(slot, object, entity, slotColor);
    if (face) DrawFaceHighlight(slot, object, entity, slotColor);
  }
  if (!erase && kind >= 0) DrawSnapCross(&w);
  PenNormal();
  DrawExtendedCursor(slot);
  // Erasing paints the entity in the object's own colour, over any selection colour. If the object
  // is picked, one redraw of the whole list restores that.
  if (erase && w.pickList) {
    const PickList* list = w.pickList;
    for (std::int16_t i = 0; i <= list->last; ++i) {
      if (list->entries[i].object != object) continue;
      DrawPickList(slot, w.pickList, kSlotSelection, 1);
      break;
    }
  }
  if (saved) SetPort(saved);
}

// Shapes are compared by pointer, so an equal shape in a new allocation counts as a change. The
// snap point isn't compared: a new point on the same target needs force.
void SetPreHighlight(std::int16_t slot, std::int32_t kind, std::int32_t object, std::int32_t entity,
                     std::int32_t extra, std::int16_t force, const ModelPoint* snapPoint,
                     std::shared_ptr<const ObjectRecord> shape) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!ShowSnapPreview(w)) return;
  const bool same = w.preHighlight[0] == kind && w.preHighlight[1] == object && w.preHighlight[2] == entity &&
                    w.preHighlight[3] == extra && ShapeOf(slot) == shape;
  if (same && !force) return;
  DrawPreHighlight(slot, -1);
  ShapeOf(slot) = std::move(shape);
  w.preHighlight[0] = kind;
  w.preHighlight[1] = object;
  w.preHighlight[2] = entity;
  w.preHighlight[3] = extra;
  Point p{};
  WorldToWindowPoint(slot, snapPoint, &p);
  w.preHighlightPoint = p;
  DrawPreHighlight(slot, kSlotPreHighlight);
}

void ClearPreHighlight(std::int16_t slot, std::int16_t erase) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.preHighlight[1] == kPreHighlightNone) return;
  if (erase) DrawPreHighlight(slot, -1);
  for (std::int32_t& v : w.preHighlight) v = kPreHighlightNone;
  ShapeOf(slot).reset();
}

// Passes erase 0, so the object's record is never read here.
void ForgetPreHighlightOfObject(std::int16_t slot, std::int32_t object) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.preHighlight[1] == object) ClearPreHighlight(slot, 0);
}

// Only the sign of mode counts, and the stored target stays for the next call.
void PreHighlight(std::int16_t slot, std::int16_t mode) {
  DrawPreHighlight(slot, mode < 0 ? -1 : kSlotPreHighlight);
}
