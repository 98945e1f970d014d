#include "input/pickcalls.h"

#include <cfloat>

#include "input/picklist.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "views/arbitraryplane.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr double kAxisPixels = 3;
constexpr double kFarAxis = 100;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Tests one projected axis line; a nearer hit becomes the answer.
void TestAxis(const ModelPoint& a, const ModelPoint& b, const ModelPoint& click, double tolerance, double* best,
              bool* hit) {
  double fx = 0, fy = 0, d = 0;
  *hit = ProjectPointOnSegment2D(click.x, click.y, a.x, a.y, b.x, b.y, tolerance, &fx, &fy, &d) && d < *best;
  if (*hit) *best = d;
}

}  // namespace

std::int32_t FindPickedSegment(std::int16_t window, std::int32_t objectIndex, const ObjectRecord* o,
                               std::int32_t outline) {
  if (!ValidSlot(window) || !o || outline < 0 || outline > o->lastOutline) return -1;
  WindowRecord& w = gWindowRecords[window];
  const PickList* list = w.pickList;
  if (!list) return -1;
  const PickEntry* entry = nullptr;
  for (std::int16_t i = 0; i <= list->last && !entry; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.object != objectIndex) continue;
    if ((e.kind == 2 && e.subEntity == outline) || (e.kind == 3 && e.subEntity == o->outlines[outline].face))
      entry = &e;
  }
  if (!entry || UpdateObjectProjection(window, objectIndex) == 0) return -1;
  const ProjectionRecord& record = w.projections[objectIndex];
  if (!record.points || record.lastPoint != o->lastPoint) return -1;
  double best = FLT_MAX;
  std::int32_t found = -1;
  auto search = [&](std::int32_t k) {
    const std::int32_t first = o->outlines[k].firstSegment;
    std::int32_t s = first;
    for (std::int32_t n = 0; n <= o->lastSegment && s >= 0 && s <= o->lastSegment; ++n) {
      const std::int32_t next = o->segments[s].next;
      if (next < 0 || next > o->lastSegment) break;
      const std::int32_t a = o->segments[s].startPoint, b = o->segments[next].startPoint;
      if (a >= 0 && b >= 0 && a <= o->lastPoint && b <= o->lastPoint) {
        double fx = 0, fy = 0, d = 0;
        if (ProjectPointOnSegment2D(entry->click1[0], entry->click1[1], record.points[2 * a], record.points[2 * a + 1],
                                    record.points[2 * b], record.points[2 * b + 1], FLT_MAX, &fx, &fy, &d) &&
            d < best) {
          best = d;
          found = s;
        }
      }
      s = next;
      if (s == first) break;
    }
  };
  if (entry->kind == 2) {
    search(outline);
  } else {
    const std::int32_t face = o->outlines[outline].face;
    if (face < 0 || face > o->lastFace) return -1;
    const std::int32_t first = o->faces[face].firstOutline;
    std::int32_t k = first;
    for (std::int32_t n = 0; n <= o->lastOutline && k >= 0 && k <= o->lastOutline; ++n) {
      search(k);
      k = o->outlines[k].next;
      if (k == first) break;
    }
  }
  return found;
}

std::int16_t GetModelBoundingBox(std::int16_t slot, std::int16_t skipGhosted, double box[6],
                                 const ReferencePlane* plane) {
  if (!ValidSlot(slot) || !box) return 0;
  const WindowRecord& w = gWindowRecords[slot];
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  bool any = false;
  for (std::int32_t i = 0; i <= last; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (o.lastFace < 0) continue;
    if (skipGhosted && (GetObjectAttributeShort(&o, kTagObjectFlags) & kObjectGhosted)) continue;
    if (ObjectLayerState(slot, i) != 1) continue;
    for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
      ModelPoint p = o.points[k];
      if (plane) WorldToPlane(plane, &p, false);
      const double v[3] = {p.x, p.y, p.z};
      for (int c = 0; c < 3; ++c) {
        if (!any) {
          box[c] = box[3 + c] = v[c];
        } else if (v[c] < box[c]) {
          box[c] = v[c];
        } else if (v[c] > box[3 + c]) {
          box[3 + c] = v[c];
        }
      }
      any = true;
    }
  }
  return any ? 1 : 0;
}

void TranslatePreviewPoints(double dx, double dy, double dz, const PreviewBuffer* source, PreviewBuffer* destination) {
  if (!source || !destination || !source->lastPoint || !destination->pointCapacity || !source->pointLinks) return;
  const std::int32_t last = *source->lastPoint;
  if (last >= *destination->pointCapacity) return;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (source->pointLinks[i] != 1) continue;
    const ModelPoint& p = source->worldPoints[i];
    destination->worldPoints[i] = ModelPoint{p.x + dx, p.y + dy, p.z + dz};
  }
}

void DrawDynamicPreview(std::int16_t slot, std::int16_t index, std::int16_t penMode) {
  if (!ValidSlot(slot) || (index != 0 && index != 1)) return;
  const std::int16_t kind = gWindowRecords[slot].kind;
  std::int16_t s = slot;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    PreviewBuffer& buffer = index == 0 ? w.dragPreview : w.sharedPreview;
    if (w.kind == kind && w.window && buffer.lastPoint) DrawPreviewInWindow(s, &buffer, penMode);
    const PreviewBuffer& own = gWindowRecords[slot].dragPreview;
    if (!own.flagCell || !*own.flagCell) break;
    s = w.nextWindow;
    if (s == slot || !ValidSlot(s)) break;
  }
}

std::int16_t FindAxisLineNear(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t* plane,
                              std::int16_t kinds) {
  if (plane) *plane = -1;
  if (!ValidSlot(window)) return -1;
  WindowRecord& w = gWindowRecords[window];
  const double width = w.drawingRect.right - w.drawingRect.left;
  if (!(width > 0)) return -1;
  const double tolerance = (w.viewRect[2] - w.viewRect[0]) / width * kAxisPixels;
  ModelPoint click{0, 0, 0};
  WindowToViewPoint(window, h, v, &click);
  double best = kFarAxis;
  std::int16_t found = -1;
  const bool worldAxes = kinds != 2, planeAxes = kinds != 1;
  if (worldAxes) {
    for (std::int16_t i = 0; i < 3; ++i) {
      bool hit = false;
      TestAxis(w.worldAxes[i].viewStart, w.worldAxes[i].viewEnd, click, tolerance, &best, &hit);
      if (hit) {
        found = i;
        if (plane) *plane = -1;
      }
    }
  }
  if (planeAxes) {
    const std::int16_t q = static_cast<std::int16_t>(w.activePlane > 3 ? w.activePlane - 4 : w.activePlane);
    if (q >= 0 && q <= 3) {
      const ReferencePlane& p = w.planes[q];
      for (std::int16_t i = 0; i < 3; ++i) {
        ModelPoint a{0, 0, 0}, b{0, 0, 0};
        (&a.x)[i] = p.workingGridExtents[i];
        (&b.x)[i] = p.workingGridExtents[3 + i];
        PlaneToWorld(&p, &a);
        PlaneToWorld(&p, &b);
        ProjectToView(window, &a);
        ProjectToView(window, &b);
        bool hit = false;
        TestAxis(a, b, click, tolerance, &best, &hit);
        if (hit) {
          found = i;
          if (plane) *plane = q;
        }
      }
    }
  }
  return found;
}
