/*
 * Picks, selects, transforms, copies, deletes and edits a window's lights, and supplies their
 * outlines to fits and previews. Lights are found by index in the window's named list and visited
 * through WalkLightOrder, which skips deleted records; the selection is two flag bits, one for the
 * position and one for the target. For a preview, AddSelectedLightsToPreview fills the buffer and
 * notes where lights begin, UpdateLightConesInPreview uses those notes once the points have moved,
 * and FreeLightPreviewRecords drops them.
 */
#include "display/lightpicking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "display/lights.h"
#include "model/activetool.h"
#include "model/lightlist.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/projection.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "views/cone.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kLightNameList = 3000;
constexpr std::uint8_t kUndoLightCopied = 41;
constexpr std::uint8_t kUndoLightChanged = 42;
constexpr std::uint8_t kUndoLightDeleted = 43;

// Null for a window out of range or without a light list; callers then do nothing.
NamedList* PickLightList(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return nullptr;
  NamedList* list = gWindowRecords[window].lights;
  return list && list->items ? list : nullptr;
}

bool PickLightModelWindow(std::int16_t window) {
  return PickLightList(window) && gWindowRecords[window].kind == kModelWindowKind;
}

// Deleted lights keep their place in the list with a flag set, so an index in range is not enough.
LightRecord* PickLightLive(NamedList* list, std::int16_t i) {
  if (!list || i < 0 || i > list->lastIndex) return nullptr;
  LightRecord* l = LightAt(list, i);
  return (l->flags & kLightDeleted) ? nullptr : l;
}

bool PickLightTakesPart(const LightRecord* l) {
  return (l->flags & kLightVisible) && !(l->flags & (kLightGhosted | kLightLocked));
}

// The lights in list order, the next link taken before f runs (f may delete).
template <class F>
void WalkLightOrder(NamedList* list, F f) {
  if (!list) return;
  std::int16_t i = list->firstItem;
  // guard allows lastIndex + 1 steps, so links that form a ring cannot hold the walk for ever.
  // lastIndex is read again at each step because f may add lights; f returns false to stop.
  for (std::int32_t guard = 0; i >= 0 && i <= list->lastIndex && guard <= list->lastIndex; ++guard) {
    const std::int16_t next = LightAt(list, i)->header.next;
    if (!(LightAt(list, i)->flags & kLightDeleted) && !f(i)) return;
    i = next;
  }
}

bool PickToolTakesLights() {
  const std::int16_t t = gActiveToolId;
  return t == 190 || (t >= 290 && t <= 298) || t == 345 || t == 330 || gConeModeActive;
}

std::int16_t SunLightOf(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  return w.lightSettings ? w.lightSettings->sunLight : -1;
}

}  // namespace

// part is 1 for the position, 2 for the target, 3 for both. With 3, a half-selected light becomes
// fully selected and a fully selected one is cleared.
void TogglePickedLightPart(std::int16_t window, std::int16_t light, std::int16_t part) {
  LightRecord* l = PickLightLive(PickLightList(window), light);
  if (!l) return;
  std::uint32_t bits = l->flags & kLightSelectedBits;
  if (part == 3)
    bits = bits == kLightSelectedBits ? 0 : kLightSelectedBits;
  else if (part == 1)
    bits ^= kLightPositionSelected;
  else if (part == 2)
    bits ^= kLightTargetSelected;
  l->flags = (l->flags & ~kLightSelectedBits) | bits;
  DrawLightSymbol(window, -1, l, 1);
}

// parts is a set of bits, 1 position and 2 target; it adds to the selection and takes nothing
// away.
void SelectLightParts(std::int16_t window, std::int16_t light, std::int16_t parts) {
  LightRecord* l = PickLightLive(PickLightList(window), light);
  if (!l) return;
  if (parts & 1) l->flags |= kLightPositionSelected;
  if (parts & 2) l->flags |= kLightTargetSelected;
  DrawLightSymbol(window, -1, l, 1);
}

// Gives the nearest light within 7 pixels and its part: 1 position, 2 target, 3 the line between.
// The result is -1 without a hit, outside model windows and for tools that do not take lights.
std::int16_t PickLightAtPoint(std::int16_t window, std::int32_t x, std::int32_t y, std::int16_t toggle,
                              std::int16_t* part, double* distance) {
  if (part) *part = 0;
  if (distance) *distance = 0;
  if (window < 0 || !PickLightModelWindow(window) || !PickToolTakesLights()) return -1;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t perspective = (w.projectionKind & 2) ? 1 : 0;
  double best = 7;
  std::int16_t found = -1, foundPart = 0;
  WalkLightOrder(w.lights, [&](std::int16_t i) {
    const LightRecord* l = LightAt(w.lights, i);
    if (!PickLightTakesPart(l)) return true;
    Point pp{}, tp{};
    std::int16_t pv = 0, tv = 0;
    if (!ProjectLightLine(&w, window, l, 0, perspective, &pp, &tp, &pv, &tv)) return true;
    double dx = std::abs(x - pp.h), dy = std::abs(y - pp.v);
    // best shrinks with each hit, so on a tie the light earlier in the list wins. The distance to
    // an end is the larger offset: 3 across and 5 down counts as 5.
    if (pv && dx < best && dy < best) {
      best = std::max(dx, dy), found = i, foundPart = 1;
      return true;
    }
    if (l->type == kPointLight) return true;
    dx = std::abs(x - tp.h), dy = std::abs(y - tp.v);
    if (tv && dx < best && dy < best) {
      best = std::max(dx, dy), found = i, foundPart = 2;
      return true;
    }
    double fx = 0, fy = 0, d = 0;
    if (ProjectPointOnSegment2D(x, y, pp.h, pp.v, tp.h, tp.v, 7, &fx, &fy, &d) && d <= 7 && d < best) {
      best = d, found = i, foundPart = 3;
      // A hit on the line near the target counts as the target: 10 pixels from it gives part 2, 20
      // pixels part 3.
      if (std::hypot(fx - tp.h, fy - tp.v) <= 14) foundPart = 2;
    }
    return true;
  });
  if (found < 0) return -1;
  if (toggle) TogglePickedLightPart(window, found, foundPart);
  if (part) *part = foundPart;
  if (distance) *distance = best;
  return found;
}

// Bit value 1 stands for the position symbol, 2 for the target arrow, which a point light lacks.
// Bounds that merely touch the rectangle count.
std::int16_t LightPartsInRect(std::int16_t window, const Rect* rect, std::int16_t light) {
  NamedList* list = PickLightList(window);
  const LightRecord* l = PickLightLive(list, light);
  if (!l || !rect) return 0;
  WindowRecord& w = gWindowRecords[window];
  Point pp{}, tp{};
  std::int16_t pv = 0, tv = 0;
  if (!ProjectLightLine(&w, window, l, 0, (w.projectionKind & 2) ? 1 : 0, &pp, &tp, &pv, &tv)) return 0;
  auto overlaps = [&](const Rect& s) {
    return rect->right >= s.left && rect->left <= s.right && rect->bottom >= s.top && rect->top <= s.bottom;
  };
  std::int16_t bits = 0;
  Rect s{};
  if (pv) {
    DrawLightPositionSymbol(window, pp.h, pp.v, tp.h, tp.v, 0, &s);
    if (overlaps(s)) bits |= 1;
  }
  if (tv && l->type != kPointLight) {
    DrawLightTargetArrow(window, pp.h, pp.v, tp.h, tp.v, 0, &s);
    if (overlaps(s)) bits |= 2;
  }
  return bits;
}

void SelectLightsInArea(std::int16_t window, const Rect* rect, RgnHandle region) {
  if (!rect || !PickLightModelWindow(window)) return;
  WindowRecord& w = gWindowRecords[window];
  WalkLightOrder(w.lights, [&](std::int16_t i) {
    const LightRecord* l = LightAt(w.lights, i);
    if (!PickLightTakesPart(l)) return true;
    // The rectangle has to enclose the region, as parts outside it are dropped before the region
    // is asked.
    std::int16_t bits = LightPartsInRect(window, rect, i);
    if (bits && region) {
      // A lasso takes a part whose pixel lies inside it.
      Point pp{}, tp{};
      std::int16_t pv = 0, tv = 0;
      ProjectLightLine(&w, window, l, 0, (w.projectionKind & 2) ? 1 : 0, &pp, &tp, &pv, &tv);
      if ((bits & 1) && !win32::PtInRegion(region, pp.h, pp.v)) bits &= ~1;
      if ((bits & 2) && !win32::PtInRegion(region, tp.h, tp.v)) bits &= ~2;
    }
    if (bits) SelectLightParts(window, i, bits);
    return true;
  });
}

// Unlike LightSelected this also demands a model window; one selected part is enough.
bool IsLightSelected(std::int16_t window, std::int16_t light) {
  if (!PickLightModelWindow(window)) return false;
  const LightRecord* l = PickLightLive(PickLightList(window), light);
  return l && (l->flags & kLightSelectedBits);
}

bool LightSelected(std::int16_t window, std::int16_t light) {
  const LightRecord* l = PickLightLive(PickLightList(window), light);
  return l && (l->flags & kLightSelectedBits);
}

bool AnyLightSelected(std::int16_t window) {
  if (window < 0 || !PickLightModelWindow(window)) return false;
  bool any = false;
  WalkLightOrder(PickLightList(window), [&](std::int16_t i) {
    any = (LightAt(PickLightList(window), i)->flags & kLightSelectedBits) != 0;
    return !any;
  });
  return any;
}

// -1 toggles, 0 deselects, other values select, both parts together and without redrawing.
// Toggling a half-selected light clears it, where TogglePickedLightPart with part 3 selects the
// rest.
void SetLightSelection(std::int16_t window, std::int16_t light, std::int16_t flags) {
  LightRecord* l = PickLightLive(PickLightList(window), light);
  if (!l) return;
  const bool on = flags == -1 ? !(l->flags & kLightSelectedBits) : flags != 0;
  l->flags = on ? (l->flags | kLightSelectedBits) : (l->flags & ~kLightSelectedBits);
}

void DeselectAllLights(std::int16_t window, std::int16_t redraw) {
  NamedList* list = PickLightList(window);
  WalkLightOrder(list, [&](std::int16_t i) {
    LightRecord* l = LightAt(list, i);
    if (l->flags & kLightSelectedBits) {
      l->flags &= ~kLightSelectedBits;
      if (redraw) DrawLightSymbol(window, -1, l, 1);
    }
    return true;
  });
}

// Moves the selected parts by matrix, in the plane's coordinates if one is given, and returns the
// number of lights handled. Modes 1, 2 and 3 leave the originals in place, deselected, and move
// new copies instead.
std::int16_t TransformSelectedLights(std::int16_t window, const ReferencePlane* plane, const Matrix4* matrix,
                                     std::int16_t mode) {
  if (!matrix || !AnyLightSelected(window)) return 0;
  NamedList* list = PickLightList(window);
  const bool copying = mode == 1 || mode == 2 || mode == 3;
  // The last light before copies are added. The walk stops there, or it would run on into the
  // copies and copy them again.
  const std::int16_t last = list->lastItem;
  std::int16_t handled = 0, copies = 0;
  auto move = [&](ModelPoint q) {
    if (plane) WorldToPlane(plane, &q, false);
    TransformPoint(matrix, &q);
    if (plane) PlaneToWorld(plane, &q);
    return q;
  };
  WalkLightOrder(list, [&](std::int16_t i) {
    const bool atLast = i == last;
    if (LightAt(list, i)->flags & kLightSelectedBits) {
      std::int16_t target = i;
      if (copying) {
        char name[kNamedItemNameSize];
        std::memcpy(name, LightAt(list, i)->header.name, sizeof name);
        name[sizeof name - 1] = 0;
        do MakeCopyName(name);
        while (NamedItemExists(list, name));
        const std::int16_t copy = AddLightRecord(list, name);
        // A copy that cannot be added ends the walk; lights already copied stay and are counted.
        if (copy < 0) return false;
        // The list may have moved its items.
        CopyLightParameters(LightAt(list, i), LightAt(list, copy));
        LightAt(list, i)->flags &= ~kLightSelectedBits;
        RecordUndoStep(window, kUndoLightCopied, copy);
        target = copy;
        ++copies;
      } else {
        RecordUndoStep(window, kUndoLightChanged, i);
      }
      LightRecord* l = LightAt(list, target);
      // Invalidated before and after the move, so that both the old and the new place are covered.
      InvalidateLightInViews(window, l, target);
      if (l->flags & kLightPositionSelected) SetLightPosition(l, move(LightPosition(l)));
      if (l->flags & kLightTargetSelected) SetLightTarget(l, move(LightTarget(l)));
      InvalidateLightInViews(window, l, target);
      ++handled;
    }
    return !atLast;
  });
  if (copies) RefreshListPalette(kLightsListPalette);
  return handled;
}

// Copies in world coordinates; the two unnamed arguments have no effect.
void DuplicateSelectedLights(std::int16_t window, std::int16_t, const Matrix4* matrix, std::int16_t) {
  TransformSelectedLights(window, nullptr, matrix, 1);
}

// Deletes with one undo step per light. The sun light is spared unless mode is 2, and a message
// says so at the end; a refused deletion does not stop the others.
void DeleteSelectedLights(std::int16_t window, std::int16_t mode) {
  NamedList* list = PickLightList(window);
  if (!list) return;
  bool deleted = false, sunKept = false;
  const std::int16_t sun = SunLightOf(window);
  WalkLightOrder(list, [&](std::int16_t i) {
    LightRecord* l = LightAt(list, i);
    if (!(l->flags & kLightSelectedBits)) return true;
    if (i == sun && mode != 2) {
      sunKept = true;
      return true;
    }
    RecordUndoStep(window, kUndoLightDeleted, i);
    if (DeleteNamedItem(window, list, i, kLightNameList, 2, -1) < 0) {
      // Refused: its step goes with it, uncounted.
      DiscardLastUndoStep(window);
      return true;
    }
    ++gUndoStepCount;
    l = LightAt(list, i);
    l->flags &= ~kLightSelectedBits;
    InvalidateLightInViews(window, l, i);
    deleted = true;
    return true;
  });
  if (deleted) {
    // The deleted lights may include the one the settings name as sun.
    if (WindowRecord& w = gWindowRecords[window]; w.lightSettings) ValidateSunLight(list, w.lightSettings);
    RefreshListPalette(kLightsListPalette);
  }
  if (sunKept) ShowNamedListMessage(0, 3041, 2, kLightNameList, 2, nullptr, nullptr);
}

// The dialog works on the list's current item, so that is set to each selected light in turn and
// put back at the end. Any answer but ok skips the remaining lights.
void EditSelectedLights(std::int16_t window) {
  NamedList* list = PickLightList(window);
  if (!list) return;
  const std::int16_t current = list->currentItem;
  bool ran = false;
  WalkLightOrder(list, [&](std::int16_t i) {
    if (!(LightAt(list, i)->flags & kLightSelectedBits)) return true;
    list->currentItem = i;
    if (RunDialog(3005) != ok) return false;
    ran = true;
    return true;
  });
  list->currentItem = current;
  if (ran) RefreshListPalette(kLightsListPalette);
}

// Gives callback three circles for a point light; for other kinds the line from position to
// target, with the inner and outer circles added for a cone. Locked lights are included, hidden
// and ghosted ones not. a, b and startFlag are passed on untouched.
void WalkLightsGeometry(std::int16_t window, void* a, void* b, std::int16_t* startFlag, std::int16_t selectedOnly,
                        LightGeometryFn callback) {
  NamedList* list = PickLightList(window);
  if (!list || !callback) return;
  ModelPoint circle[kLightCirclePoints];
  WalkLightOrder(list, [&](std::int16_t i) {
    const LightRecord* l = LightAt(list, i);
    if (!(l->flags & kLightVisible) || (l->flags & kLightGhosted)) return true;
    if (selectedOnly && !(l->flags & kLightSelectedBits)) return true;
    if (l->type == kPointLight) {
      for (std::int16_t axis = 0; axis < 3; ++axis) {
        const ModelPoint centre = LightPosition(l);
        ComputeAxisCircle(&centre.x, l->radius, circle, axis);
        callback(a, b, 32, circle, startFlag);
      }
      return true;
    }
    const ModelPoint ends[2] = {LightPosition(l), LightTarget(l)};
    callback(a, b, 2, ends, startFlag);
    if (l->type == kConeLight) {
      for (double angle : {static_cast<double>(l->innerAngle), static_cast<double>(l->outerAngle)}) {
        ComputeConeBaseCircle(&ends[0].x, &ends[1].x, angle, circle);
        callback(a, b, 32, circle, startFlag);
      }
    }
    return true;
  });
}

// Counts points, not lights: a point light gives 3 times 32, or 96, a cone light 2 + 64, or 66.
// The Offer travels as the walk's first pointer, because the callback captures nothing.
std::int32_t AddLightExtents(std::int16_t window, std::int16_t selectedOnly, LightExtentPointFn fn, void* data) {
  struct Offer {
    LightExtentPointFn fn;
    void* data;
    std::int32_t count;
  } offer{fn, data, 0};
  std::int16_t start = 1;
  WalkLightsGeometry(window, &offer, nullptr, &start, selectedOnly,
                     [](void* a, void*, std::int32_t count, const ModelPoint* points, std::int16_t*) {
                       Offer& o = *static_cast<Offer*>(a);
                       for (std::int32_t k = 0; k < count; ++k) o.fn(o.data, points[k]);
                       o.count += count;
                     });
  return offer.count;
}

namespace {

// Where a light's points and entries begin in the preview buffer. Distant lights get no record,
// having no circles to find again.
struct LightPreviewRecord {
  std::int16_t light;
  std::int16_t firstPoint;
  std::int16_t firstSegment;
};
std::vector<LightPreviewRecord> gLightPreviewRecords;

// Checks no capacity: GrowPreviewBuffer must have been called first. The same holds for
// AppendLightPreviewEntry.
std::int16_t AppendLightPreviewPoint(PreviewBuffer* b, const ModelPoint& p, std::int16_t flag) {
  const std::int16_t d = static_cast<std::int16_t>(*b->lastPoint + 1);
  b->worldPoints[d] = p;
  b->pointLinks[d] = flag;
  *b->lastPoint = d;
  return d;
}

// An entry is a point index and a code; in a circle 0 begins the run and 1 continues it.
void AppendLightPreviewEntry(PreviewBuffer* b, std::int16_t point, std::int16_t code) {
  const std::int16_t s = static_cast<std::int16_t>(*b->lastSegment + 1);
  b->segmentStarts[s] = point;
  b->segmentEnds[s] = code;
  *b->lastSegment = s;
}

// 33 entries over a circle whose first point is `first`, then its points.
void AppendLightPreviewCircle(PreviewBuffer* b, std::int16_t first) {
  for (int k = 0; k < kLightCirclePoints; ++k)
    AppendLightPreviewEntry(b, static_cast<std::int16_t>(first + k), k == 0 ? 0 : 1);
}

}  // namespace

std::int16_t AddSelectedLightsToPreview(std::int16_t window, PreviewBuffer* buffer) {
  NamedList* list = PickLightList(window);
  if (!list || !buffer || !buffer->lastPoint || !buffer->lastSegment) return 0;
  std::int32_t count = 0;
  WalkLightOrder(list, [&](std::int16_t i) {
    if (LightAt(list, i)->flags & kLightSelectedBits) ++count;
    return true;
  });
  if (!count) return 0;
  gLightPreviewRecords.clear();
  gLightPreviewRecords.reserve(static_cast<std::size_t>(count));
  std::int16_t result = 0;
  ModelPoint circle[kLightCirclePoints];
  WalkLightOrder(list, [&](std::int16_t i) {
    const LightRecord* l = LightAt(list, i);
    if (!(l->flags & kLightSelectedBits)) return true;
    // Noted before anything is appended, so last + 1 is the light's first point and first entry.
    if (l->type != kDistantLight)
      gLightPreviewRecords.push_back({i, static_cast<std::int16_t>(*buffer->lastPoint + 1),
                                      static_cast<std::int16_t>(*buffer->lastSegment + 1)});
    if (GrowPreviewBuffer(buffer, 10)) return (result = 1), false;
    if (l->type == kPointLight) {
      const std::int16_t d = AppendLightPreviewPoint(buffer, LightPosition(l), 1);
      AppendLightPreviewEntry(buffer, d, 0);
      AppendLightPreviewEntry(buffer, d, 3);
      if (GrowPreviewBuffer(buffer, 126)) return (result = 1), false;
      // The circle entries name points appended just after them, so both must keep the same order
      // from d + 1 on.
      const std::int16_t first = static_cast<std::int16_t>(d + 1);
      for (std::int16_t axis = 0; axis < 3; ++axis)
        AppendLightPreviewCircle(buffer, static_cast<std::int16_t>(first + axis * kLightCirclePoints));
      for (std::int16_t axis = 0; axis < 3; ++axis) {
        const ModelPoint centre = LightPosition(l);
        ComputeAxisCircle(&centre.x, l->radius, circle, axis);
        for (const ModelPoint& p : circle) AppendLightPreviewPoint(buffer, p, 1);
      }
      return true;
    }
    // Each end is flagged by its own selection bit. The cone's circle points get 2 below and are
    // later computed again from the two ends.
    const std::int16_t d = AppendLightPreviewPoint(buffer, LightPosition(l), (l->flags & kLightPositionSelected) ? 1 : 0);
    AppendLightPreviewPoint(buffer, LightTarget(l), (l->flags & kLightTargetSelected) ? 1 : 0);
    AppendLightPreviewEntry(buffer, d, 0);
    AppendLightPreviewEntry(buffer, static_cast<std::int16_t>(d + 1), 5);
    if (l->type != kConeLight) return true;
    // Two circles of 33 points make 66 points, and two sets of 36 entries make 72, both below 84.
    if (GrowPreviewBuffer(buffer, 84)) return (result = 1), false;
    const std::int16_t first = static_cast<std::int16_t>(d + 2);
    for (int cone = 0; cone < 2; ++cone) {
      const std::int16_t c0 = static_cast<std::int16_t>(first + cone * kLightCirclePoints);
      AppendLightPreviewCircle(buffer, c0);
      // The cone's sides: from a rim point to the apex d and on to the opposite rim point, 16 of
      // 32 steps away.
      AppendLightPreviewEntry(buffer, c0, 0);
      AppendLightPreviewEntry(buffer, d, 1);
      AppendLightPreviewEntry(buffer, static_cast<std::int16_t>(c0 + 16), 1);
    }
    for (double angle : {static_cast<double>(l->innerAngle), static_cast<double>(l->outerAngle)}) {
      const ModelPoint from = LightPosition(l), to = LightTarget(l);
      ComputeConeBaseCircle(&from.x, &to.x, angle, circle);
      for (const ModelPoint& p : circle) AppendLightPreviewPoint(buffer, p, 2);
    }
    return true;
  });
  return result;
}

// Expects the two ends in the buffer to be moved already; makes the cones' circles anew from them
// and sets the side lines to the silhouette in the window's view. It relies on the layout
// AddSelectedLightsToPreview writes, so the two must change together.
void UpdateLightConesInPreview(std::int16_t window, PreviewBuffer* buffer) {
  NamedList* list = PickLightList(window);
  if (!list || !buffer || !buffer->lastPoint) return;
  for (const LightPreviewRecord& r : gLightPreviewRecords) {
    const LightRecord* l = PickLightLive(list, r.light);
    if (!l || l->type != kConeLight) continue;
    const std::int16_t d = r.firstPoint;
    // This is the index of the cone's last circle point; a record reaching past the buffer's end
    // is skipped.
    if (d + 1 + 2 * kLightCirclePoints > *buffer->lastPoint) continue;
    const ModelPoint position = buffer->worldPoints[d], target = buffer->worldPoints[d + 1];
    const double pos[3] = {position.x, position.y, position.z}, tgt[3] = {target.x, target.y, target.z};
    ModelPoint apex = position;
    ProjectToView(window, &apex);
    double angles[2] = {l->innerAngle, l->outerAngle};
    for (int cone = 0; cone < 2; ++cone) {
      const std::int16_t c0 = static_cast<std::int16_t>(d + 2 + cone * kLightCirclePoints);
      ModelPoint* circle = &buffer->worldPoints[c0];
      ComputeConeBaseCircle(pos, tgt, angles[cone], circle);
      int found = 0, ends[2] = {0, 16};
      double previousF = 0;
      for (int k = 0; k < kLightCirclePoints && found < 2; ++k) {
        // Point 32 closes the circle on point 0, so the one before 0 is 31.
        ModelPoint p = circle[k], q = circle[k == 0 ? 31 : k - 1];
        ProjectToView(window, &p);
        ProjectToView(window, &q);
        // The sign tells on which side of the rim edge from q to p the projected apex lies. Where
        // it flips between two edges, their shared point k - 1 is on the silhouette.
        const double f = (p.y - q.y) * apex.x + (q.x - p.x) * apex.y - p.y * q.x + q.y * p.x;
        if (k >= 1 && previousF * f < 0) ends[found++] = k - 1;
        previousF = f;
      }
      // With the projected apex inside the rim the sign does not flip, and the sides go to the
      // opposite points 0 and 16.
      if (found < 2) ends[0] = 0, ends[1] = 16;
      // The cone's move entry and its last entry follow the silhouette.
      const std::int16_t side = static_cast<std::int16_t>(r.firstSegment + 2 + cone * (kLightCirclePoints + 3) +
                                                          kLightCirclePoints);
      if (side + 2 > *buffer->lastSegment) continue;
      buffer->segmentStarts[side] = static_cast<std::int16_t>(c0 + ends[0]);
      buffer->segmentStarts[side + 2] = static_cast<std::int16_t>(c0 + ends[1]);
    }
  }
}

// clear alone would keep the memory; shrink_to_fit asks for its release.
void FreeLightPreviewRecords() {
  gLightPreviewRecords.clear();
  gLightPreviewRecords.shrink_to_fit();
}
