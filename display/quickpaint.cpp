/*
 * Paints a model window as filled faces laid over one another from far to near. ComposeQuickPaint
 * gives symbol instances temporary box geometry, computes shadows if wanted and fills the global
 * face tables; PaintQuickPaintScene then sorts and refines those tables, draws them into the
 * current port and frees them. The tables are shared by all windows, so they hold one window's
 * composition at a time, and composing must come before painting. FreeQuickPaintRecords with the
 * window's slot ends a pass, since it also gives the instances their own geometry back.
 */
#include "display/quickpaint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/quicksort.h"
#include "base/stringlists.h"
#include "display/compose.h"
#include "display/modes.h"
#include "display/quickorder.h"
#include "display/scene.h"
#include "display/shadecolor.h"
#include "display/shadows.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/displaygeom.h"
#include "model/layers.h"
#include "model/lightlist.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "model/lightlist.h"
#include "symbols/instancedisplay.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

// Entry k of both tables describes the same face, so whatever moves one must move the other. The
// bounds table may be null when no bounds were asked for; a last index of -1 means no entries.
FaceDepthRecord* gFaceDepthRecords = nullptr;
FaceBoundsRecord* gFaceBoundsRecords = nullptr;
std::int32_t gLastFaceDepthRecord = -1;

namespace {

constexpr std::int32_t kQuickPaintMemoryPart = 1100;
constexpr std::int32_t kQuickPaintProgressDelay = 1200;  // ticks
constexpr std::int16_t kQuickPaintStrings = 1070;
constexpr std::int16_t kCalculatingShadowsString = 20;
constexpr std::int16_t kComposingSceneString = 21;

win32::COLORREF QuickPaintColourRef(const RGBColor& c) {
  return win32::RGB(static_cast<win32::BYTE>(c.red >> 8), static_cast<win32::BYTE>(c.green >> 8),
                    static_cast<win32::BYTE>(c.blue >> 8));
}

// The colour table's colour number c (1-based, held within the table), as the shading
// takes it.
RGBColor QuickPaintTableColour(std::int16_t window, std::int16_t colour) {
  const WindowColorTable* table = gWindowRecords[window].colorTable;
  if (!table) return RGBColor{0, 0, 0};
  const std::int16_t count = table->colorMode == 240 ? table->colorCount : table->colorMode;
  // The inner clamp keeps the upper bound at 1 or more, as std::clamp needs; a colour of 0 or less
  // then reads entry 0.
  const int c = std::clamp<int>(colour, 1, std::clamp<int>(count, 1, kMaxColors));
  return table->colors[c - 1];
}

RGBColor QuickPaintPaletteEntry(std::int16_t window, std::int16_t slot) {
  const WindowColorTable* table = gWindowRecords[window].colorTable;
  return table ? GetEntryColor(table->palette, slot) : RGBColor{0, 0, 0};
}

// One used segment without a previous one means an open chain, and then the whole object is left
// out. Segments with a negative start point do not count.
bool QuickPaintAllClosed(const ObjectRecord& o) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].previous < 0) return false;
  return true;
}

// Per window, the sun it was last painted with (position, then target).
struct QuickPaintSunRecord {
  bool set = false;
  double position[3] = {0, 0, 1};
  double target[3] = {0, 0, 0};
};
std::vector<QuickPaintSunRecord> gQuickPaintSuns;

// The list grows on demand, so the slot must not be negative, and a reference from an earlier call
// can dangle once a higher slot is asked for.
QuickPaintSunRecord& QuickPaintSunOf(std::int16_t window) {
  if (gQuickPaintSuns.size() <= static_cast<std::size_t>(window)) gQuickPaintSuns.resize(static_cast<std::size_t>(window) + 1);
  return gQuickPaintSuns[static_cast<std::size_t>(window)];
}

// The window's sun from the light list's sun light; without one the window keeps the
// sun it had (first the project's last scene sun).
void QuickPaintSun(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  QuickPaintSunRecord& sun = QuickPaintSunOf(window);
  std::int16_t sunIndex = w.lightSettings ? w.lightSettings->sunLight : -1;
  if (!w.lights || !w.lights->items || sunIndex > w.lights->lastIndex ||
      (sunIndex >= 0 && (LightAt(w.lights, sunIndex)->flags & kLightDeleted)))
    sunIndex = -1;
  NoteSunState(window, sunIndex >= 0);
  if (sunIndex >= 0) {
    const LightRecord* light = LightAt(w.lights, sunIndex);
    std::copy_n(light->location, 3, sun.position);
    std::copy_n(light->centreOfInterest, 3, sun.target);
    sun.set = true;
  } else if (!sun.set && w.sceneState) {
    // The set flag stays false here, so until a sun light has been seen the scene's sun is read
    // afresh at each composition.
    std::copy_n(w.sceneState->sunPosition, 3, sun.position);
    std::copy_n(w.sceneState->sunTarget, 3, sun.target);
  }
}

// The face's outlines in window pixels, one contour each; false when none is left.
bool QuickPaintFaceContours(std::int16_t window, const ObjectRecord& o, const ProjectionRecord& record, std::int32_t face,
                            std::vector<win32::POINT>& points, std::vector<win32::INT>& counts) {
  points.clear();
  counts.clear();
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t n = 0; outline >= 0 && n <= o.lastOutline; ++n) {
    const std::int32_t firstSegment = o.outlines[outline].firstSegment;
    if (firstSegment >= 0) {
      const std::size_t before = points.size();
      // An object whose projection is marked as clipped has its outline cut afresh; otherwise the
      // stored pixel pairs serve, with point p at 2p and 2p + 1.
      if (record.clipState != 0) {
        ModelPoint* polygon = nullptr;
        std::int32_t last = -1;
        const std::int16_t perspective = (w.projectionKind & kPerspective) ? 1 : 0;
        if (ClipOutlineToView(window, &o, firstSegment, perspective, w.viewRect, &polygon, &last) == 1 && polygon) {
          for (std::int32_t k = 0; k <= last; ++k) {
            Point p{};
            ViewToWindowPoint(window, &polygon[k], &p);
            points.push_back({p.h, p.v});
          }
        }
        // The clipper gives its outline from the block allocator: it goes back there.
        if (polygon) DisposePtr(reinterpret_cast<Ptr>(polygon));
      } else {
        std::int32_t s = firstSegment;
        for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
          const std::int32_t point = o.segments[s].startPoint;
          if (point < 0 || point > record.lastPoint) break;
          points.push_back({record.points[2 * point], record.points[2 * point + 1]});
          s = o.segments[s].next;
          if (s == firstSegment) break;
        }
      }
      const std::size_t added = points.size() - before;
      // Fewer than three points enclose nothing. Taking them off again keeps the counts adding up
      // to the number of points, which PolyPolygon relies on.
      if (added >= 3)
        counts.push_back(static_cast<win32::INT>(added));
      else
        points.resize(before);
    }
    outline = o.outlines[outline].next;
    if (outline == first) break;
  }
  return !counts.empty();
}


// Symbol instances carry a box of their own for one drawing: the record as it was and
// the box's point copy, put back by FreeQuickPaintRecords.
struct QuickPaintInstanceBox {
  std::int16_t window;
  std::int32_t object;
  ObjectRecord saved;
  ModelPoint* points;
};
std::vector<QuickPaintInstanceBox> gQuickPaintInstanceBoxes;

bool QuickPaintInstanceShown(std::int16_t window, const ObjectRecord& o) {
  if (!o.symbol || o.lastFace >= 0) return false;
  if (GetObjectAttributeShort(&o, kTagObjectFlags) & kObjectGhosted) return false;
  return LayerDisplayState(gWindowRecords[window].layers, o.layer) == 1;
}

// Gives each shown instance its box geometry and reprojects it; -1 when a point copy
// cannot be had (the caller falls back to wire frame).
std::int16_t GiveInstancesBoxes(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  const std::int32_t lastObject = w.project.lastObject ? *w.project.lastObject : -1;
  for (std::int32_t i = 0; i <= lastObject; ++i) {
    ObjectRecord& o = w.project.objects[i];
    if (!QuickPaintInstanceShown(window, o)) continue;
    ObjectRecord box = o;
    MakeInstanceBoxObject(window, o.symbol, &box);
    auto* points = reinterpret_cast<ModelPoint*>(NewPtr(static_cast<std::uint32_t>(sizeof(ModelPoint)) * 8));
    if (!points) {
      ReportMemoryError(-1, -1);
      return -1;
    }
    // A mirrored placement turns the box inside out; taking its top ring for its bottom
    // mirrors it once more, so its faces point outward without touching the shared tables.
    const bool mirrored = InstanceIsMirrored(o.symbol);
    for (int k = 0; k < 8; ++k) points[k] = box.points[mirrored ? (k + 4) % 8 : k];
    try {
      // The saved record goes into the list before the object is changed, so a failed push leaves
      // the object as it was, with just the point copy to free.
      gQuickPaintInstanceBoxes.push_back({window, i, o, points});
    } catch (const std::bad_alloc&) {
      DisposePtr(reinterpret_cast<Ptr>(points));
      ReportMemoryError(-1, -1);
      return -1;
    }
    o.lastFace = box.lastFace, o.faceCapacity = box.faceCapacity;
    o.lastOutline = box.lastOutline, o.outlineCapacity = box.outlineCapacity;
    o.lastSegment = box.lastSegment, o.segmentCapacity = box.segmentCapacity;
    o.lastPoint = box.lastPoint, o.pointCapacity = box.pointCapacity;
    o.faces = box.faces, o.outlines = box.outlines, o.segments = box.segments;
    o.points = points;
    // The projection record must follow the new points, as the painter reads its pixels and
    // back-face bits.
    ReprojectAndDrawObject(window, i, 0);
  }
  return 0;
}

void TakeBackInstanceBoxes(std::int16_t window) {
  for (auto it = gQuickPaintInstanceBoxes.begin(); it != gQuickPaintInstanceBoxes.end();) {
    if (it->window != window) {
      ++it;
      continue;
    }
    WindowRecord& w = gWindowRecords[window];
    ObjectRecord& o = w.project.objects[it->object];
    const ObjectRecord& s = it->saved;
    // The geometry members go back one by one, not the whole record, so changes made meanwhile to
    // its other members survive.
    o.lastFace = s.lastFace, o.faceCapacity = s.faceCapacity;
    o.lastOutline = s.lastOutline, o.outlineCapacity = s.outlineCapacity;
    o.lastSegment = s.lastSegment, o.segmentCapacity = s.segmentCapacity;
    o.lastPoint = s.lastPoint, o.pointCapacity = s.pointCapacity;
    o.faces = s.faces, o.outlines = s.outlines, o.segments = s.segments, o.points = s.points;
    DisposePtr(reinterpret_cast<Ptr>(it->points));
    const std::int32_t object = it->object;
    it = gQuickPaintInstanceBoxes.erase(it);
    ReprojectAndDrawObject(window, object, 0);
  }
}

}  // namespace

// Returns 1 when the face has a shadow entry and there is a port to draw in, else 0. The shapes
// take the pen that is selected, which during face painting is the null pen, so they get no
// outline there.
std::int16_t PaintShadowsOnFace(std::int16_t window, std::int32_t object, std::int32_t face, std::uint32_t colour) {
  const ShadowEntry* entry = FindShadowEntry(object, face);
  win32::HDC dc = gCurrentPortDC;
  if (!entry || !dc) return 0;
  std::vector<win32::POINT> points;
  std::vector<win32::INT> counts;
  win32::HBRUSH brush = win32::CreateSolidBrush(colour);
  win32::HGDIOBJ previous = win32::SelectObject(dc, brush);
  for (std::int32_t k = 0; k <= entry->lastPolygon; ++k) {
    const ShadowPolygon& polygon = entry->polygons[k];
    points.clear();
    counts.clear();
    for (std::int32_t i = 0; i <= polygon.lastPoint; ++i) {
      const ShadowPoint& sp = polygon.points[i];
      // A contour value of 0 starts a new outline: values 0, 1, 1, 0, 1, 1 give counts 3 and 3.
      // The test for an empty list keeps back() valid when the first point has another value.
      if (sp.contour == 0 || counts.empty()) counts.push_back(0);
      const ModelPoint world{sp.x, sp.y, sp.z};
      Point p{};
      WorldToWindowPoint(window, &world, &p);
      points.push_back({p.h, p.v});
      ++counts.back();
    }
    if (!points.empty()) win32::PolyPolygon(dc, points.data(), counts.data(), static_cast<int>(counts.size()));
  }
  // The caller's brush goes back; the shadow brush is dropped.
  win32::SelectObject(dc, previous);
  win32::DeleteObject(brush);
  return 1;
}

// The shift in perspective is the same one that ProjectOrderOutline adds to clipped points, so
// both kinds compare on one depth scale.
void QuickPaintViewPoint(std::int16_t window, ModelPoint* point) {
  ProjectToView(window, point);
  if (gWindowRecords[window].projectionKind & kPerspective) point->z += kWideYon - kWideHither;
}

// ComposeQuickPaint sizes the face table with this test and CollectQuickPaintFaces fills it with
// the same one, without checking the size. An answer that changed from no to yes between the two
// would overrun the table.
bool QuickPaintsObject(std::int16_t window, std::int32_t object, bool includeTransparent) {
  const WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[object];
  if (o.lastFace < 0 || !o.faces) return false;
  if (!QuickPaintAllClosed(o)) return false;
  const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
  if (flags & kObjectGhosted) return false;
  if ((flags & kObjectTransparent) && !includeTransparent) return false;
  return LayerDisplayState(w.layers, o.layer) == 1;
}

std::int16_t AllocateFaceDepthRecords(std::int32_t count, bool withBounds) {
  // The slot -1 frees old tables but leaves the instance boxes, which ComposeQuickPaint has just
  // put in place.
  FreeQuickPaintRecords(-1);
  // At least one entry is allocated, so an empty model still gets a table.
  const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(count, 1));
  gFaceDepthRecords = new (std::nothrow) FaceDepthRecord[n];
  if (!gFaceDepthRecords) {
    ReportMemoryError(kQuickPaintMemoryPart, 1);
    return -1;
  }
  if (withBounds) {
    gFaceBoundsRecords = new (std::nothrow) FaceBoundsRecord[n];
    if (!gFaceBoundsRecords) {
      delete[] gFaceDepthRecords;
      gFaceDepthRecords = nullptr;
      ReportMemoryError(kQuickPaintMemoryPart, 2);
      return -1;
    }
  }
  gLastFaceDepthRecord = -1;
  return 0;
}

// Each painted object takes one block of lastFace + 1 records starting at base, so face f is at
// base + f. Points are folded in segment by segment, then planes are computed from the first
// outlines. Returns 0, or -2 when the user aborts; the tables must already be large enough.
std::int16_t CollectQuickPaintFaces(std::int16_t window, bool includeTransparent, bool showProgress) {
  gLastFaceDepthRecord = -1;
  WindowRecord& w = gWindowRecords[window];
  const std::int32_t lastObject = w.project.lastObject ? *w.project.lastObject : -1;
  // Static because the progress phase is given its address.
  static std::int32_t collected = 0;
  collected = 0;
  if (showProgress) {
    SetProgressLabel(4, GetIndCString(kQuickPaintStrings, kComposingSceneString));
    BeginProgressPhase(0, lastObject + 1, &collected, nullptr);
  }
  const bool cullAll = w.project.projectFlags && (*w.project.projectFlags & kNotDoubleSided);
  std::vector<ModelPoint> view;
  for (std::int32_t i = 0; i <= lastObject; ++i) {
    if (!QuickPaintsObject(window, i, includeTransparent)) continue;
    SpinBusyCursor(0);
    const ObjectRecord& o = gWindowRecords[window].project.objects[i];
    const ProjectionRecord* record = i <= gWindowRecords[window].lastProjection ? &gWindowRecords[window].projections[i] : nullptr;
    // Without room for the copy each point is projected where it is needed.
    bool copied = true;
    try {
      view.assign(o.points, o.points + (o.lastPoint + 1));
      for (ModelPoint& p : view) QuickPaintViewPoint(window, &p);
    } catch (const std::bad_alloc&) {
      copied = false;
    }
    const auto viewPoint = [&](std::int32_t k) {
      if (copied) return view[static_cast<std::size_t>(k)];
      ModelPoint p = o.points[k];
      QuickPaintViewPoint(window, &p);
      return p;
    };
    // An object with open edges shows its faces from behind too, unless the project flag asks for
    // single-sided surfaces.
    const bool twoSided = !cullAll && ObjectHasOpenEdges(&o);
    const std::int32_t base = gLastFaceDepthRecord + 1;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      FaceDepthRecord& r = gFaceDepthRecords[base + f];
      r.twoSided = twoSided ? 1 : 0;
      r.object = i;
      r.face = f;
      // FLT_MAX is the start for a minimum and also the final value of a culled face, which
      // therefore sorts to the end.
      r.depth = FLT_MAX;
      if (gFaceBoundsRecords) {
        FaceBoundsRecord& b = gFaceBoundsRecords[base + f];
        b = FaceBoundsRecord{{0, 0, 0, 0}, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, nullptr, -1, -1};
      }
    }
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const SegmentRecord& seg = o.segments[s];
      if (seg.startPoint < 0 || seg.outline < 0) continue;
      const std::int32_t f = o.outlines[seg.outline].face;
      if (f < 0 || f > o.lastFace) continue;
      if (!twoSided && record && FaceBitSet(record, f)) continue;
      const ModelPoint p = viewPoint(seg.startPoint);
      FaceDepthRecord& r = gFaceDepthRecords[base + f];
      // Larger z is nearer, so the smallest is the far depth: corners at 3, 7 and 5 give depth 3
      // and maxZ 7.
      r.depth = std::min(r.depth, static_cast<float>(p.z));
      if (gFaceBoundsRecords) {
        FaceBoundsRecord& b = gFaceBoundsRecords[base + f];
        b.maxZ = std::max(b.maxZ, static_cast<float>(p.z));
        b.minX = std::min(b.minX, static_cast<float>(p.x));
        b.maxX = std::max(b.maxX, static_cast<float>(p.x));
        b.minY = std::min(b.minY, static_cast<float>(p.y));
        b.maxY = std::max(b.maxY, static_cast<float>(p.y));
      }
    }
    if (gFaceBoundsRecords) {
      for (std::int32_t f = 0; f <= o.lastFace; ++f) {
        const std::int32_t outline = o.faces[f].firstOutline;
        if (outline < 0) continue;
        const std::int32_t first = o.outlines[outline].firstSegment;
        double n[3] = {0, 0, 0};
        ModelPoint anchor{0, 0, 0};
        std::int32_t s = first;
        for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
          const std::int32_t next = o.segments[s].next;
          if (next < 0) break;
          const ModelPoint p = viewPoint(o.segments[s].startPoint);
          const ModelPoint q = viewPoint(o.segments[next].startPoint);
          anchor = p;
          // The normal is summed edge by edge, which also works for concave outlines. For the unit
          // square (0, 0), (1, 0), (1, 1), (0, 1) at z = 5 the sum is (0, 0, -2), normalised (0,
          // 0, -1), and plane[3] becomes 5. The sign does not matter, since OrderPlaneZ divides by
          // plane[2]: -5 / -1 = 5.
          n[0] += (p.z + q.z) * (q.y - p.y);
          n[1] += (p.x + q.x) * (q.z - p.z);
          n[2] += (p.y + q.y) * (q.x - p.x);
          s = next;
          if (s == first) break;
        }
        NormalizeVectorOrZero(n);
        float* plane = gFaceBoundsRecords[base + f].plane;
        plane[0] = static_cast<float>(n[0]), plane[1] = static_cast<float>(n[1]), plane[2] = static_cast<float>(n[2]);
        plane[3] = static_cast<float>(-(n[0] * anchor.x + n[1] * anchor.y + n[2] * anchor.z));
      }
    }
    gLastFaceDepthRecord += o.lastFace + 1;
    collected = i + 1;
    SpinBusyCursor(0);
    if (UserAborted()) {
      if (showProgress) FinishProgressPhase();
      return -2;
    }
  }
  if (showProgress) FinishProgressPhase();
  return 0;
}

// One quicksort step on the far depth, ascending. Depths 4, 1, 3, 2, 5 become 3, 1, 4, 2, 5 with
// the pivot in front, then 3, 1, 2, 4, 5 after one exchange, and the last swap gives 2, 1, 3, 4, 5
// with split 2.
std::int32_t PartitionByFarDepth(std::int32_t low, std::int32_t high, std::int32_t* split) {
  FaceDepthRecord* r = gFaceDepthRecords;
  FaceBoundsRecord* b = gFaceBoundsRecords;
  auto swapRecords = [&](std::int32_t i, std::int32_t j) {
    std::swap(r[i], r[j]);
    if (b) std::swap(b[i], b[j]);
  };
  // The middle record as pivot keeps ordered tables from degenerating.
  swapRecords(low, low + (high - low) / 2);
  const float pivot = r[low].depth;
  std::int32_t i = low, j = high + 1;
  for (;;) {
    do ++i;
    while (i <= high && r[i].depth < pivot);
    // No lower bound is needed: the pivot at low stops this scan.
    do --j;
    while (r[j].depth > pivot);
    if (i >= j) break;
    swapRecords(i, j);
  }
  swapRecords(low, j);
  if (split) *split = j;
  return j;
}

void SortFaceDepthRecords() {
  if (gLastFaceDepthRecord > 0) QuickSortRange(0, gLastFaceDepthRecord, PartitionByFarDepth);
  SpinBusyCursor(0);
}

// Boxes go back first, and a negative slot leaves them in place. The polygons belong to the bounds
// records, so they are deleted before their table; afterwards the null pointers leave a second
// call no tables to free.
void FreeQuickPaintRecords(std::int16_t window) {
  if (window >= 0) TakeBackInstanceBoxes(window);
  if (gFaceBoundsRecords) {
    for (std::int32_t i = 0; i <= gLastFaceDepthRecord; ++i) {
      delete[] gFaceBoundsRecords[i].polygon;
      gFaceBoundsRecords[i].polygon = nullptr;
    }
  }
  delete[] gFaceDepthRecords;
  delete[] gFaceBoundsRecords;
  gFaceDepthRecords = nullptr;
  gFaceBoundsRecords = nullptr;
  gLastFaceDepthRecord = -1;
}

// Returns 0 with the tables filled for PaintQuickPaintScene, or -1 after setting the window to
// wire frame.
std::int16_t ComposeQuickPaint(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  // The shading takes the depth of the screen under the window.
  NoteScreenDepth(window);
  QuickPaintSun(window);
  const std::uint8_t options = w.quickPaintOptions;
  const bool transparent = (options & kQuickTransparentSolid) != 0;
  const bool shadows = (options & kQuickShadows) != 0;
  if (shadows) {
    const QuickPaintSunRecord& sun = QuickPaintSunOf(window);
    // This check comes before ShadowPolygonsExist is asked, so that the kept shadows are first
    // held against the present sun and transparency.
    CheckQuickPaintShadowCache(window, sun.position, sun.target, transparent);
  }
  const bool computeShadows = shadows && !ShadowPolygonsExist();
  // Without shadows to compute the drawing is usually quick: the window waits longer.
  OpenProgressWindow(computeShadows ? 2 : 1, 0, 1);
  if (!computeShadows) SetProgressShowDelay(kQuickPaintProgressDelay);
  double viewRect[4];
  std::copy_n(w.viewRect, 4, viewRect);
  const auto fail = [&] {
    gWindowRecords[window].displayMode = kDisplayWireFrame;
    CloseProgressWindow(0);
    FreeQuickPaintRecords(window);
    return static_cast<std::int16_t>(-1);
  };
  // Boxes must come before the count below, because QuickPaintsObject rejects an object without
  // faces.
  if (GiveInstancesBoxes(window) != 0) return fail();
  const std::int32_t lastObject = w.project.lastObject ? *w.project.lastObject : -1;
  // lastFace is an index, so two objects with lastFace 5 and 3 need 6 + 4 = 10 records.
  std::int32_t count = 0;
  for (std::int32_t i = 0; i <= lastObject; ++i)
    if (QuickPaintsObject(window, i, transparent)) count += w.project.objects[i].lastFace + 1;
  // Both sorts refine the order: by far depth alone a face inside a closed object
  // (a floor in a house) is painted over the walls in front of it.
  if (AllocateFaceDepthRecords(count, true) != 0) return fail();
  if (computeShadows) {
    gShadowSweepCount = 0;
    SetProgressLabel(4, GetIndCString(kQuickPaintStrings, kCalculatingShadowsString));
    BeginProgressPhase(0, 1, &gShadowSweepCount, nullptr);
    if (CalculateQuickPaintShadows(window, transparent, viewRect) != 0) {
      // A stopped calculation may leave part of the shadows; dropping them keeps a later pass from
      // taking the part for the whole.
      FreeShadowPolygons();
      return fail();
    }
    FinishProgressPhase();
  }
  // The window gets its view rectangle back before the faces are collected.
  std::copy_n(viewRect, 4, gWindowRecords[window].viewRect);
  if (CollectQuickPaintFaces(window, transparent, true) != 0) return fail();
  CloseProgressWindow(0);
  return 0;
}

void PaintQuickPaintScene(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  const QuickPaintSunRecord& sun = QuickPaintSunOf(window);
  double light[3];
  // The direction runs from the target to the sun, so a face turned to the sun has a positive dot
  // product with it.
  for (int k = 0; k < 3; ++k) light[k] = sun.position[k] - sun.target[k];
  NormalizeVectorOrZero(light);
  // With no faces the drawing is skipped, but the records are still freed below, which gives the
  // instances back their geometry.
  if (gFaceDepthRecords && gLastFaceDepthRecord >= 0) {
    SortFaceDepthRecords();
    const std::uint8_t options = w.quickPaintOptions;
    const bool showColor = (options & kQuickShowColor) != 0;
    // The refinement needs the far-depth order as its start, hence the sort above. A non-zero
    // result is an abort, and the window falls back to wire frame.
    if (RefineQuickPaintOrder(window) != 0) {
      gWindowRecords[window].displayMode = kDisplayWireFrame;
      FreeQuickPaintRecords(window);
      return;
    }
    PaintQuickPaintFaces(window, showColor, light, !showColor || (options & kQuickShowEdges), (options & kQuickShadows) != 0);
  }
  FreeQuickPaintRecords(window);
}

std::int16_t RecomposeQuickPaint(std::int16_t window) {
  const std::int16_t result = ComposeQuickPaint(window);
  if (result == 0)
    PaintQuickPaintScene(window);
  else
    FreeQuickPaintRecords(window);
  return result;
}

void PaintQuickPaintFaces(std::int16_t window, bool showColor, const double lightDirection[3], bool drawEdges,
                          bool withShadows) {
  win32::HDC dc = gCurrentPortDC;
  if (!dc) return;
  const WindowRecord& w = gWindowRecords[window];
  const double ambient = w.lightSettings ? w.lightSettings->level : 0.1;
  const bool intensityFlag = w.project.projectFlags && (*w.project.projectFlags & 8);
  // Shadow brightness: the scene's own value when the project flag is set and a scene state
  // exists, else the ambient level.
  const double intensity = intensityFlag && w.sceneState ? w.sceneState->shadowIntensity : ambient;
  const bool dark = PickByBackgroundLightness(window, 1) == 1;
  const RGBColor plainFill = QuickPaintPaletteEntry(window, dark ? 1 : 0);
  const RGBColor edge = QuickPaintPaletteEntry(window, showColor ? 1 : (dark ? 0 : 1));
  // An intensity of 0.25 gives 0.75 of full grey when dark is set and 0.25 when it is not.
  const double greyValue = dark ? 1 - intensity : intensity;
  const auto greyLevel = ClampToInteger<std::uint16_t>(std::clamp(greyValue, 0.0, 1.0) * 65535);
  const RGBColor grey{greyLevel, greyLevel, greyLevel};

  // SaveDC is paired with RestoreDC at the end, which also removes the clipping set here.
  const int saved = win32::SaveDC(dc);
  win32::IntersectClipRect(dc, w.drawingRect.left, w.drawingRect.top, w.drawingRect.right, w.drawingRect.bottom);
  // ALTERNATE leaves inner contours unfilled, so holes stay open.
  win32::SetPolyFillMode(dc, win32::ALTERNATE);
  win32::HPEN edgePen = win32::CreatePen(static_cast<int>(win32::PS_SOLID), 1, QuickPaintColourRef(edge));
  win32::HGDIOBJ oldPen = win32::SelectObject(dc, win32::GetStockObject(win32::NULL_PEN));
  win32::HBRUSH brush = nullptr;
  win32::HGDIOBJ oldBrush = nullptr;
  // No colour built by RGB has its top byte set, so the first face painted is sure to create a
  // brush.
  win32::COLORREF brushColour = 0xFFFFFFFFu;
  std::vector<win32::POINT> points;
  std::vector<win32::INT> counts;
  for (std::int32_t k = 0; k <= gLastFaceDepthRecord; ++k) {
    const FaceDepthRecord& r = gFaceDepthRecords[k];
    const WindowRecord& ww = gWindowRecords[window];
    if (r.object > ww.lastProjection) continue;
    const ProjectionRecord& record = ww.projections[r.object];
    const bool backFace = FaceBitSet(&record, r.face);
    if (!r.twoSided && backFace) continue;
    const ObjectRecord& o = ww.project.objects[r.object];
    if (!QuickPaintFaceContours(window, o, record, r.face, points, counts)) continue;
    // c is the dot product of face normal and sun direction, and stays 1, fully lit, when neither
    // colour nor shadows need it. A two-sided face seen from behind has the sign turned.
    double c = 1;
    if (showColor || withShadows) {
      double n[3];
      FaceNewellNormal(o, r.face, n);
      c = n[0] * lightDirection[0] + n[1] * lightDirection[1] + n[2] * lightDirection[2];
      if (r.twoSided && backFace) c = -c;
    }
    RGBColor fill;
    if (showColor) {
      const std::int16_t index = GetFaceAttributeShort(&o, r.face, kTagColor, 1);
      // A face turned away from the sun lies wholly in its own shadow and takes the shadow tone at
      // once.
      if (withShadows && c <= 0) {
        if (intensityFlag) {
          const RGBColor base = QuickPaintTableColour(window, index);
          fill = RGBColor{ClampToInteger<std::uint16_t>(base.red * intensity), ClampToInteger<std::uint16_t>(base.green * intensity),
                          ClampToInteger<std::uint16_t>(base.blue * intensity)};
        } else {
          fill = ShadeColorAtBrightness(window, ambient, index);
        }
      } else {
        // Ambient light is the floor: c = 0.05 with ambient 0.1 shades at 0.1.
        fill = ShadeColorAtBrightness(window, std::max(c, ambient), index);
      }
    } else {
      fill = withShadows && c <= 0 ? grey : plainFill;
    }
    const win32::COLORREF colour = QuickPaintColourRef(fill);
    // Runs of faces in one colour share a brush. The first brush replaced is the port's own and is
    // kept for the end; later ones are deleted once they are out of the context.
    if (colour != brushColour) {
      win32::HBRUSH next = win32::CreateSolidBrush(colour);
      win32::HGDIOBJ previous = win32::SelectObject(dc, next);
      if (!oldBrush) oldBrush = previous;
      if (brush) win32::DeleteObject(brush);
      brush = next;
      brushColour = colour;
    }
    win32::PolyPolygon(dc, points.data(), counts.data(), static_cast<int>(counts.size()));
    // Cast shadows go on right after their face, so nearer faces painted later cover them. Faces
    // already in shadow tone are left out.
    if (withShadows && !(c <= 0)) {
      RGBColor shade = grey;
      if (showColor) {
        const std::int16_t index = GetFaceAttributeShort(&o, r.face, kTagColor, 1);
        shade = intensityFlag ? RGBColor{ClampToInteger<std::uint16_t>(fill.red * intensity), ClampToInteger<std::uint16_t>(fill.green * intensity),
                                         ClampToInteger<std::uint16_t>(fill.blue * intensity)}
                              : ShadeColorAtBrightness(window, ambient, index);
      }
      PaintShadowsOnFace(window, r.object, r.face, QuickPaintColourRef(shade));
    }
    if (drawEdges) {
      win32::SelectObject(dc, edgePen);
      // The points of all contours lie in one run: with counts 4 and 3 the second contour starts
      // at 4. Each is closed by a line back to its first point.
      std::size_t at = 0;
      for (win32::INT n : counts) {
        win32::MoveToEx(dc, points[at].x, points[at].y, nullptr);
        for (win32::INT i = 1; i < n; ++i) win32::LineTo(dc, points[at + i].x, points[at + i].y);
        win32::LineTo(dc, points[at].x, points[at].y);
        at += static_cast<std::size_t>(n);
      }
      win32::SelectObject(dc, win32::GetStockObject(win32::NULL_PEN));
    }
    SpinBusyCursor(0);
    // An abort keeps what is painted so far and still passes through the cleanup below.
    if (UserAborted()) break;
  }
  win32::SelectObject(dc, oldPen);
  if (oldBrush) win32::SelectObject(dc, oldBrush);
  if (brush) win32::DeleteObject(brush);
  win32::DeleteObject(edgePen);
  win32::RestoreDC(dc, saved);
  SpinBusyCursor(2);
}

// Resets the slot so a later window in it does not inherit the old sun. Slots the list has not
// reached hold nothing, so they are left alone and the list does not grow.
void ForgetQuickPaintSun(std::int16_t window) {
  if (window >= 0 && static_cast<std::size_t>(window) < gQuickPaintSuns.size())
    gQuickPaintSuns[static_cast<std::size_t>(window)] = QuickPaintSunRecord{};
}
