/*
 * Fills a window's pick list with what can be selected, measures the extent of the visible model
 * and answers questions about what is picked. SelectAllObjects is the one function here that
 * changes a pick list: it adds entries, and clears the list when an entry finds no place. The
 * others read the window records, object tables and lists. Functions that take a window number
 * check it before they touch its record. FindPickedSegment also needs the window's projected
 * points, because it measures from the click to segments in projected coordinates.
 */
#include "input/pickqueries.h"

#include <cfloat>

#include "base/busy.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "text/textstyle.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kGhostedFlag = 1;

// The table pointer is tested before the number, so a slot that passes can index gWindowRecords
// directly.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Tools that take plain text objects, and tools that take symbol instances.
bool TakesPlainText(std::int16_t tool) {
  return tool == 190 || (tool >= 230 && tool <= 238) || (tool >= 240 && tool <= 244) || (tool >= 250 && tool <= 254) ||
         tool == 290 || tool == 291 || (tool >= 293 && tool <= 298) || (tool >= 300 && tool <= 303) ||
         (tool >= 314 && tool <= 316) || tool == 318 || (tool >= 322 && tool <= 327) || tool == 330 || tool == 345 ||
         tool == 360 || tool == 361 || tool == 365 || tool == 366;
}

// This list is nearly the one above, but not the same, so a change to one does not carry over to
// the other. Tools 319, 328, 372 and 373 take symbols but not plain text; tool 361 takes plain
// text but not symbols.
bool TakesSymbols(std::int16_t tool) {
  return tool == 190 || (tool >= 230 && tool <= 238) || (tool >= 240 && tool <= 244) || (tool >= 250 && tool <= 254) ||
         tool == 290 || tool == 291 || (tool >= 293 && tool <= 298) || (tool >= 300 && tool <= 303) ||
         (tool >= 314 && tool <= 316) || tool == 318 || tool == 319 || (tool >= 322 && tool <= 328) || tool == 330 ||
         tool == 345 || tool == 360 || tool == 365 || tool == 366 || tool == 372 || tool == 373;
}

}  // namespace

std::int16_t SelectAllObjects(std::int16_t window, std::int16_t highlight, std::int16_t ghostChoice,
                              std::int16_t kind) {
  if (!ValidSlot(window) || gWindowRecords[window].kind != kModelWindowKind || !gWindowRecords[window].pickList)
    return 1;
  // The list pointer is read from the window record at each use and not kept across calls, so a
  // list replaced during an addition would still be found.
  auto list = [&] { return gWindowRecords[window].pickList; };
  const ProjectModel& p = gWindowRecords[window].project;
  if (kind == kPickGroup) {
    if (p.groupNodes && p.lastGroupNode && *p.lastGroupNode >= 0) {
      const GroupNode* nodes = p.groupNodes;
      const std::int32_t last = *p.lastGroupNode;
      // Node 0 is the root, and its item is the index of its first child. A root that is itself an
      // object node has no children to select, and -1 skips the loop.
      std::int32_t child = nodes[0].kind != kNodeObject ? nodes[0].item : -1;
      // The children are chained through next, and the chain ends at a negative index or back at
      // the first child. Counting k up to the last node stops the walk even if the links form a
      // loop that misses the first child.
      for (std::int32_t k = 0; k <= last && child >= 0 && child <= last; ++k) {
        std::int16_t index = -1;
        const std::int16_t added = AddToPickList(window, list(), 0, 0, 0, 0, kPickGroup, -1, child, &index);
        // A result of 0 has two meanings, told apart by index: 0 or more is the entry that already
        // holds this group, while -1 means that it was neither added nor found. Only the second
        // ends the selection.
        if (added == 0 && index < 0) {
          ClearPickList(window, list(), 1);
          return 0;
        }
        // Members picked already are linked to their group entry rather than taken out: the
        // entry just added, or the group's own entry when it was picked before.
        PickGroupMembers(window, child, 0, 0, 2, added == 1 ? list()->last : index, 0);
        child = nodes[child].next;
        if (child == nodes[0].item) break;
      }
    }
  } else {
    const std::int32_t last = p.lastObject ? *p.lastObject : -1;
    for (std::int32_t i = 0; i <= last; ++i) {
      if (!IsObjectPickable(window, i, ghostChoice, nullptr)) continue;
      std::int16_t index = -1;
      // As with groups, an object that is picked already gives 0 with a valid index and is no
      // failure. Objects selected before the call therefore stay in the list once.
      if (AddToPickList(window, list(), 0, 0, 0, 0, kPickObject, i, 1, &index) == 0 && index < 0) {
        ClearPickList(window, list(), 1);
        return 0;
      }
    }
  }
  if (highlight) DrawPickList(window, list(), kHighlightColor, 0);
  return 1;
}

std::int16_t GetModelBoundingBox(std::int16_t window, std::int16_t skipGhosted, double box[6],
                                 const ReferencePlane* plane) {
  if (!ValidSlot(window)) return 0;
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  bool any = false;
  double b[6] = {0, 0, 0, 0, 0, 0};
  // The point comes in by value, so turning it into plane coordinates leaves the object's own
  // points unchanged.
  auto include = [&](ModelPoint q) {
    if (plane) WorldToPlane(plane, &q, false);
    const double c[3] = {q.x, q.y, q.z};
    for (int k = 0; k < 3; ++k) {
      // The first point sets both minimum and maximum on each axis, so the zeros in b never count.
      // With x values 5, 2 and 9 the range goes from 5..5 to 2..5 and then 2..9.
      if (!any) {
        b[k] = b[k + 3] = c[k];
      } else if (c[k] < b[k]) {
        b[k] = c[k];
      } else if (c[k] > b[k + 3]) {
        b[k + 3] = c[k];
      }
    }
    any = true;
  };
  for (std::int32_t i = 0; i <= last; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    if (skipGhosted && (GetObjectAttributeShort(&o, kTagObjectFlags) & kGhostedFlag)) continue;
    if (ObjectLayerState(window, i) != 1) continue;
    // Only the low six bits of the kind count: 0x41 gives 1 and is plain text, measured by its
    // frame. A plain text whose corners cannot be had adds nothing, while other text kinds go on
    // to the symbol or point branch.
    if (o.text && (o.text->kind & 0x3F) < 2) {
      ModelPoint corners[4];
      if (TextFrameCorners(&o, corners, 1))
        for (const ModelPoint& c : corners) include(c);
    } else if (o.symbol) {
      ModelPoint corners[8];
      InstanceBoxCorners(window, o.symbol, corners);
      for (const ModelPoint& c : corners) include(c);
    } else {
      for (std::int32_t k = 0; k <= o.lastPoint; ++k) include(o.points[k]);
    }
  }
  if (!any) return 0;
  // The result is copied out only now, so a caller's box keeps its old values when the answer is
  // 0.
  for (int k = 0; k < 6; ++k) box[k] = b[k];
  return 1;
}

std::int16_t IsEntityInPickList(std::int16_t window, std::int16_t kind, std::int32_t object, std::int32_t subEntity) {
  if (!ValidSlot(window)) return 0;
  const PickList* list = gWindowRecords[window].pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kind && e.object == object && e.subEntity == subEntity) return 1;
  }
  return 0;
}

// The kind of the entry does not matter here: a picked face or outline of the object counts as
// much as the whole object.
std::int16_t ObjectInPickList(const PickList* list, std::int32_t object) {
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (list->entries[i].object == object) return 1;
  return 0;
}

std::int16_t PickListHasKind(const PickList* list, std::int16_t kind) {
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (list->entries[i].kind == kind && list->entries[i].object >= 0) return 1;
  return 0;
}

std::int32_t FindPickedSegment(std::int16_t window, std::int32_t objectIndex, const ObjectRecord* object,
                               std::int32_t outline) {
  if (!ValidSlot(window) || !object || outline < 0 || outline > object->lastOutline) return -1;
  const WindowRecord& w = gWindowRecords[window];
  const PickList* list = w.pickList;
  const ObjectRecord& o = *object;
  const std::int32_t face = o.outlines[outline].face;
  const PickEntry* entry = nullptr;
  for (std::int16_t i = 0; list && i <= list->last && !entry; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.object != objectIndex) continue;
    // A face entry also matches, provided that it is the face this outline belongs to. The first
    // matching entry in list order wins, and its click is the one measured from.
    if ((e.kind == kPickOutline && e.subEntity == outline) || (e.kind == kPickFace && e.subEntity == face)) entry = &e;
  }
  if (!entry || !w.projections || objectIndex > w.lastProjection || objectIndex >= w.projectionCapacity) return -1;
  const ProjectionRecord& r = w.projections[objectIndex];
  // The projected points are indexed by the object's point numbers, so a record with fewer points
  // than the object cannot be used.
  if (!r.points || r.lastPoint < o.lastPoint) return -1;
  // An outline entry searches that outline alone. A face entry starts at the face's first outline
  // and visits the whole chain, so the segment found may lie on another outline than the one
  // passed in.
  const std::int32_t first = entry->kind == kPickOutline ? outline
                             : face >= 0 && face <= o.lastFace ? o.faces[face].firstOutline
                                                               : -1;
  double best = FLT_MAX;
  std::int32_t found = -1;
  std::int32_t l = first;
  for (std::int32_t n = 0; n <= o.lastOutline && l >= 0 && l <= o.lastOutline; ++n) {
    const std::int32_t start = o.outlines[l].firstSegment;
    std::int32_t s = start;
    for (std::int32_t steps = 0; s >= 0 && s <= o.lastSegment && steps <= o.lastSegment; ++steps) {
      const std::int32_t next = o.segments[s].next;
      if (next < 0 || next > o.lastSegment) break;
      // A segment stores only its start; its end is the start of the next one. In a ring of
      // segments with start points 10, 11 and 12, the last runs from 12 back to 10.
      const std::int32_t a = o.segments[s].startPoint, b = o.segments[next].startPoint;
      if (a >= 0 && a <= o.lastPoint && b >= 0 && b <= o.lastPoint) {
        double fx, fy, d;
        if (ProjectPointOnSegment2D(entry->click1[0], entry->click1[1], r.points[2 * a], r.points[2 * a + 1],
                                    r.points[2 * b], r.points[2 * b + 1], FLT_MAX, &fx, &fy, &d) &&
            d < best) {
          best = d;
          found = s;
        }
      }
      s = next;
      if (s == start) break;
    }
    if (entry->kind == kPickOutline) break;
    l = o.outlines[l].next;
    if (l == first) break;
  }
  return found;
}

std::int16_t PickListSuitsTool(WindowRecord* window) {
  if (!window || window->kind != kModelWindowKind || !window->pickList || !window->project.objects) return 1;
  const PickList* list = window->pickList;
  const std::int32_t count = window->project.lastObject ? *window->project.lastObject + 1 : 0;
  const bool text = TakesPlainText(gActiveToolId);
  const bool symbols = TakesSymbols(gActiveToolId);
  // Pass 0 looks for plain text and pass 1 for symbols, so a list that holds both brings up only
  // the text alert when the tool takes neither.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0 ? text : symbols) continue;
    for (std::int16_t i = 0; i <= list->last; ++i) {
      const PickEntry& e = list->entries[i];
      // Only entries for whole objects are tested; picked faces, outlines and the like never
      // refuse a tool. The index is checked against the object count before the table is read.
      if ((e.kind != kPickObject && e.kind != kPickAreaObject) || e.object < 0 || e.object >= count) continue;
      const ObjectRecord& o = window->project.objects[e.object];
      const bool refused = pass == 0 ? o.text && (o.text->kind & 0x3F) < 2 : o.symbol != nullptr;
      if (!refused) continue;
      SetCursorKind(kArrowCursorKind);
      ShowAlert(pass == 0 ? 167 : 171, 2);
      return 0;
    }
  }
  return 1;
}
