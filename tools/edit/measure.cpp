/*
 * Measures picked geometry and reports each result in an alert. The pick-based tools share one
 * course: use the window's pick list or fill it from the click, sort it into pick order, check the
 * kinds of the entries, then pass a length to ShowMeasureResult. MeasurePicks clears the list at
 * the end when the tool has marked the picks as its own. The point to point tool instead runs the
 * line input and discards its points. The small geometry functions work on points and indices
 * alone and return 0 for segments or outlines that are out of range.
 */
#include "tools/edit/measure.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/units.h"
#include "input/lineinput.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/activetool.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/resources.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/toolprompts.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kMeasureErrors = 128;
constexpr std::int16_t kMeasureTexts = 1054;
constexpr std::int16_t kMeasureAlert = 5217;
constexpr std::int16_t kVectorLineInput = 4;

// GetIndString fills a Pascal string: a length byte, then up to 255 characters without a closing
// zero. The length therefore comes from text[0], and 256 bytes are enough.
std::string MeasureSentence(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Neither index is checked here, so the segment must already be known to be valid.
const ModelPoint& MeasurePoint(const ObjectRecord& o, std::int32_t segment) {
  return o.points[o.segments[segment].startPoint];
}

// A next index of -1 fails this test too, which is how the walks below recognise the end of an
// open outline.
bool MeasureSegmentValid(const ObjectRecord& o, std::int32_t s) {
  return s >= 0 && s <= o.lastSegment && o.segments[s].startPoint >= 0 && o.segments[s].startPoint <= o.lastPoint;
}

// The walk of one outline: its segments in order, never more steps than the object has.
double MeasureOutlineLength(const ObjectRecord& o, std::int32_t outline) {
  if (outline < 0 || outline > o.lastOutline) return 0;
  const std::int32_t first = o.outlines[outline].firstSegment;
  double sum = 0;
  std::int32_t s = first;
  // The step limit ends a chain that loops without coming back to first. A closed square of side
  // 10 adds 10 four times and stops at 40; with its last link open, the fourth segment adds 0 and
  // the sum is 30.
  for (std::int32_t steps = 0; MeasureSegmentValid(o, s) && steps <= o.lastSegment; ++steps) {
    sum += SegmentLength(&o, s);
    s = o.segments[s].next;
    if (s == first) break;
  }
  return sum;
}

double Distance3D(const ModelPoint& a, const ModelPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The list as the tool found it: picks of its own are cleared at the end.
struct MeasurePicks {
  std::int16_t window;
  // Stays false when the tool works wholly on picks made beforehand, so that selection survives
  // the measurement.
  bool own = false;
  PickList* list() const { return gWindowRecords[window].pickList; }
  // As a destructor this runs on every return, so refusals and cancelled picks clear the list as
  // well.
  ~MeasurePicks() {
    if (own && list()) ClearPickList(window, list(), 1);
  }
};

void SortByPickOrder(PickList* list) {
  if (!list || list->last < 1) return;
  PickList* saved = gPartitionPickList;
  // The partition function takes its list from this global, not from an argument. It is set for
  // the sort and then put back.
  gPartitionPickList = list;
  QuickSortRange(0, list->last, PartitionPickListByOrder);
  gPartitionPickList = saved;
}

// The outline a surface entry stands for, -1 none.
std::int32_t SurfaceOutline(const ObjectRecord& o, const PickEntry& e) {
  if (e.kind == kPickOutline) return e.subEntity >= 0 && e.subEntity <= o.lastOutline ? e.subEntity : -1;
  // A face is represented by its first outline.
  if (e.kind == kPickFace) return e.subEntity >= 0 && e.subEntity <= o.lastFace ? o.faces[e.subEntity].firstOutline : -1;
  // A whole object counts as a surface only when it has exactly one face and at least three
  // segments and three points.
  if ((e.kind == kPickObject || e.kind == kPickAreaObject) && o.lastFace == 0 && o.lastSegment >= 2 &&
      o.lastPoint >= 2)
    return o.faces[0].firstOutline;
  return -1;
}

// The outline's plane, and whether every point of its face lies within 1.1 of it.
bool MeasureSurfacePlane(const ObjectRecord& o, std::int32_t outline, Plane* plane) {
  if (!OutlinePlaneChecked(&o, outline, plane)) return false;
  const std::int32_t face = o.outlines[outline].face;
  return FaceWithinPlaneWide(&o, face, plane) != 0;
}

}  // namespace

void ShowMeasureResult(double length, std::int16_t list, std::int16_t index) {
  char number[kUnitTextSize];
  FormatLength(length, number, 0);
  char sentence[512];
  // The list sentence itself is the format string, so it must take exactly one string argument,
  // the formatted number.
  std::snprintf(sentence, sizeof sentence, MeasureSentence(list, index).c_str(), number);
  SetAlertText(sentence);
  RunDialog(kMeasureAlert);
  // The alert text is emptied only after the dialog has closed, since the dialog shows it.
  EmptyParamTexts();
}

double SegmentLength(const ObjectRecord* object, std::int32_t segment) {
  const ObjectRecord& o = *object;
  if (!MeasureSegmentValid(o, segment)) return 0;
  // A segment stores just its start point; its end is the start of the next one.
  const std::int32_t next = o.segments[segment].next;
  if (!MeasureSegmentValid(o, next)) return 0;
  return Distance3D(MeasurePoint(o, segment), MeasurePoint(o, next));
}

double BoundaryLength(const ObjectRecord* object, std::int32_t face, std::int32_t outline) {
  const ObjectRecord& o = *object;
  if (face < 0) return MeasureOutlineLength(o, outline);
  if (face > o.lastFace) return 0;
  double sum = 0;
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t k = first;
  // The outlines of a face are linked through next like the segments of an outline, with the same
  // limit against a broken chain. Outlines of 40 and 12 give 52.
  for (std::int32_t steps = 0; k >= 0 && k <= o.lastOutline && steps <= o.lastOutline; ++steps) {
    sum += MeasureOutlineLength(o, k);
    k = o.outlines[k].next;
    if (k == first) break;
  }
  return sum;
}

double DistancePointToLine(const ModelPoint* a, const ModelPoint* b, const ModelPoint* p, ModelPoint* foot) {
  double u[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  ModelPoint f = *a;
  // A segment of no length has no direction: the distance is to its point.
  if (length > 0) {
    for (double& c : u) c /= length;
    // t is the distance along the line from a to the foot. For a (0,0,0), b (10,0,0) and p
    // (3,4,0), t is 3, the foot (3,0,0) and the result 4. t is not limited to the segment: p
    // (14,3,0) has its foot beyond b and gives 3.
    const double t = (p->x - a->x) * u[0] + (p->y - a->y) * u[1] + (p->z - a->z) * u[2];
    f = {a->x + t * u[0], a->y + t * u[1], a->z + t * u[2]};
  }
  if (foot) *foot = f;
  return Distance3D(*p, f);
}

std::int16_t SegmentsParallel(const ModelPoint* a1, const ModelPoint* a2, const ModelPoint* b1, const ModelPoint* b2) {
  const double u[3] = {a2->x - a1->x, a2->y - a1->y, a2->z - a1->z};
  const double w[3] = {b2->x - b1->x, b2->y - b1->y, b2->z - b1->z};
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  // A segment without length has no direction and is parallel to nothing; returning here also
  // avoids a division by zero.
  if (lu <= 0 || lw <= 0) return 0;
  const double dot = (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw);
  // The absolute value makes opposite directions parallel as well: (10,0,0) and (-5,0.05,0) give
  // about -0.99995 and pass.
  return std::fabs(dot) > 0.9999 ? 1 : 0;
}

void MeasureLengthTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  MeasurePicks picks{window};
  if (!picks.list()) return;
  // Existing picks are measured as they are and the click position is ignored; only an empty list
  // is filled from the click.
  if (picks.list()->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
    if (picks.list()->last < 0) return;
    picks.own = true;
  }
  SortByPickOrder(picks.list());
  for (std::int16_t i = 0; i <= picks.list()->last; ++i) {
    const PickEntry e = picks.list()->entries[i];
    // Entries without an object are skipped silently, while an unsuitable kind gets a message and
    // the loop goes on to the next entry.
    if (e.object < 0) continue;
    const ObjectRecord& o = gWindowRecords[window].project.objects[e.object];
    if (e.kind == kPickSegment && e.subEntity >= 0 && e.subEntity <= o.lastSegment) {
      ShowMeasureResult(SegmentLength(&o, e.subEntity), kMeasureTexts, 54);
    } else if (e.kind == kPickOutline && e.subEntity >= 0 && e.subEntity <= o.lastOutline) {
      ShowMeasureResult(BoundaryLength(&o, -1, e.subEntity), kMeasureTexts, 55);
    } else if (e.kind == kPickFace && e.subEntity >= 0 && e.subEntity <= o.lastFace) {
      // The -1 outline is not looked at here, because a face index of 0 or more makes
      // BoundaryLength walk the whole face.
      ShowMeasureResult(BoundaryLength(&o, e.subEntity, -1), kMeasureTexts, 56);
    } else if ((e.kind == kPickObject || e.kind == kPickAreaObject) && o.lastFace == 0 && o.faces[0].firstOutline >= 0 &&
               o.outlines[o.faces[0].firstOutline].next == o.faces[0].firstOutline) {
      ShowMeasureResult(BoundaryLength(&o, 0, -1), kMeasureTexts, 57);
    } else {
      ShowError(kMeasureErrors, 39);
    }
  }
}

void MeasurePointToPointTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  // The tool shows no result of its own, so it refuses to start while the prompts palette is
  // hidden.
  const std::int16_t* shown = PaletteShownFlag(kPromptsPalette);
  if (!shown || !*shown) {
    ShowError(kMeasureErrors, 48);
    return;
  }
  // A vector line, whatever line kind the palette last chose; that choice comes back after.
  const std::int16_t savedKind = gToolInputKind, savedCount = gShapePointCount;
  gToolInputKind = kVectorLineInput;
  gShapePointCount = 1;
  // The list starts empty, with last at -1 and no arrays; whatever the tracking adds is freed
  // unread below.
  PointPairList list{-1, 0, nullptr, nullptr};
  std::int32_t startDouble = 0, closed = 0;
  TrackShapeInput(window, h, v, &list, &startDouble, &closed, 0, 0);
  FreePointPairArrays(&list);
  gToolInputKind = savedKind;
  gShapePointCount = savedCount;
}

void MeasureDistanceTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t kind) {
  MeasurePicks picks{window};
  if (!picks.list()) return;
  // The entity kind handed to the later pick: a face for point to surface, -1 for the other mode.
  const std::int16_t further = kind == 1 ? kPickFace : -1;
  // Set only around the picking and put back to 0 before the first return that follows.
  gPickFallbackDepth = 1;
  std::int16_t picked = 1;
  // With nothing picked, this click gives the first entity and PickMoreEntities asks for the rest.
  // With one picked, the click supplies the second. With two or more, no picking takes place.
  if (picks.list()->last < 0) {
    picks.own = true;
    picked = PickEntitiesFromClick(window, h, v, 0, 0, -1);
    if (picked && picks.list()->last >= 0) {
      ShowToolPrompt(-1, -1);
      picked = PickMoreEntities(window, 1, 0, further);
    }
  } else if (picks.list()->last == 0) {
    // The entry picked beforehand is cleared at the end too, together with the one added now.
    picks.own = true;
    picked = PickEntitiesFromClick(window, h, v, 0, 0, further);
  }
  gPickFallbackDepth = 0;
  if (!picked) return;
  SortByPickOrder(picks.list());
  const WindowRecord& w = gWindowRecords[window];
  // These point into the pick list's entries, so the list must not be sorted or changed after they
  // are filled.
  const PickEntry* taken[2] = {};
  int count = 0;
  for (std::int16_t i = 0; i <= picks.list()->last && count < 2; ++i) {
    const PickEntry& e = picks.list()->entries[i];
    if (e.object < 0) continue;
    const ObjectRecord& o = w.project.objects[e.object];
    bool accepted = e.kind == kPickPoint;
    if (kind == 0 && e.kind == kPickSegment) accepted = true;
    if (kind == 1 && (e.kind == kPickOutline || e.kind == kPickFace)) accepted = true;
    if (kind == 1 && (e.kind == kPickObject || e.kind == kPickAreaObject) && o.lastFace == 0 && o.lastSegment >= 2 &&
        o.lastPoint >= 2)
      accepted = true;
    if (!accepted) {
      // One unsuitable entry among those examined refuses the whole measurement. The message is 40
      // for kind 0 and 41 for kind 1.
      ShowError(kMeasureErrors, static_cast<std::int16_t>(40 + kind));
      return;
    }
    taken[count++] = &e;
  }
  if (count < 2) {
    ShowError(kMeasureErrors, static_cast<std::int16_t>(40 + kind));
    return;
  }
  const PickEntry& a = *taken[0];
  const PickEntry& b = *taken[1];
  const ObjectRecord& oa = w.project.objects[a.object];
  const ObjectRecord& ob = w.project.objects[b.object];
  auto pointOf = [](const ObjectRecord& o, const PickEntry& e) { return o.points[e.subEntity]; };
  auto segmentEnds = [](const ObjectRecord& o, const PickEntry& e, ModelPoint* p, ModelPoint* q) {
    if (!MeasureSegmentValid(o, e.subEntity)) return false;
    *p = MeasurePoint(o, e.subEntity);
    // At an open end both points become the segment's start, so a point is then measured to that
    // point, and a pair of segments is refused as not parallel.
    const std::int32_t next = o.segments[e.subEntity].next;
    *q = MeasureSegmentValid(o, next) ? MeasurePoint(o, next) : *p;
    return true;
  };
  if (kind == 0) {
    if (a.kind == kPickPoint && b.kind == kPickPoint) {
      ShowMeasureResult(Distance3D(pointOf(oa, a), pointOf(ob, b)), kMeasureTexts, 58);
    } else if (a.kind == kPickPoint || b.kind == kPickPoint) {
      // The picks may come in either order; pe becomes the point and se the other entity.
      const PickEntry& pe = a.kind == kPickPoint ? a : b;
      const PickEntry& se = a.kind == kPickPoint ? b : a;
      const ObjectRecord& po = w.project.objects[pe.object];
      const ObjectRecord& so = w.project.objects[se.object];
      ModelPoint s1{}, s2{};
      if (!segmentEnds(so, se, &s1, &s2)) return;
      const ModelPoint p = pointOf(po, pe);
      ShowMeasureResult(DistancePointToLine(&s1, &s2, &p, nullptr), kMeasureTexts, 60);
    } else {
      ModelPoint a1{}, a2{}, b1{}, b2{};
      if (!segmentEnds(oa, a, &a1, &a2) || !segmentEnds(ob, b, &b1, &b2)) return;
      // Only parallel lines have one distance, so a single point of b is enough. The line through
      // a is unbounded, so segments that do not lie side by side still give the gap between their
      // lines.
      if (SegmentsParallel(&a1, &a2, &b1, &b2))
        ShowMeasureResult(DistancePointToLine(&a1, &a2, &b1, nullptr), kMeasureTexts, 59);
      else
        ShowError(kMeasureErrors, 42);
    }
    return;
  }
  // A point and a surface; two of one kind measure nothing.
  if ((a.kind == kPickPoint) == (b.kind == kPickPoint)) return;
  const PickEntry& pe = a.kind == kPickPoint ? a : b;
  const PickEntry& se = a.kind == kPickPoint ? b : a;
  const ObjectRecord& so = w.project.objects[se.object];
  const std::int32_t outline = SurfaceOutline(so, se);
  if (outline < 0) {
    ShowError(kMeasureErrors, 41);
    return;
  }
  Plane plane{};
  if (!MeasureSurfacePlane(so, outline, &plane)) {
    ShowError(kMeasureErrors, 43);
    return;
  }
  const ModelPoint p = pointOf(w.project.objects[pe.object], pe);
  // The plane is the set of points where ax + by + cz equals d, and the absolute value drops the
  // side. For the plane z = 5, with c 1 and d 5, the point (2,3,12) gives 7.
  ShowMeasureResult(std::fabs(plane.a * p.x + plane.b * p.y + plane.c * p.z - plane.d), kMeasureTexts, 61);
}

void MeasurePointToPlaneTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  MeasurePicks picks{window};
  if (!picks.list()) return;
  if (picks.list()->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickPoint, &local, 0);
    if (picks.list()->last < 0) return;
    picks.own = true;
  }
  SortByPickOrder(picks.list());
  const WindowRecord& w = gWindowRecords[window];
  // The mask keeps the index within 0 to 3.
  const ReferencePlane& plane = w.planes[w.activePlane & 3];
  for (std::int16_t i = 0; i <= picks.list()->last; ++i) {
    const PickEntry e = picks.list()->entries[i];
    if (e.object < 0) continue;
    if (e.kind != kPickPoint) {
      ShowError(kMeasureErrors, 44);
      // The first entry that is not a point ends the tool, though points before it in pick order
      // have already been shown.
      return;
    }
    ModelPoint p = w.project.objects[e.object].points[e.subEntity];
    // In plane coordinates z is the height above the plane. It is shown with its sign, unlike the
    // other distances, so points on opposite sides differ in sign.
    WorldToPlane(&plane, &p, false);
    ShowMeasureResult(p.z, kMeasureTexts, 62);
  }
}

void MeasureParallelSurfacesTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  MeasurePicks picks{window};
  if (!picks.list()) return;
  gPickFallbackDepth = 1;
  std::int16_t picked = 1;
  if (picks.list()->last < 0) {
    picks.own = true;
    picked = PickEntitiesFromClick(window, h, v, 0, 0, kPickFace);
    if (picked && picks.list()->last >= 0) {
      ShowToolPrompt(-1, -1);
      picked = PickMoreEntities(window, 1, 0, kPickFace);
    }
  } else if (picks.list()->last == 0) {
    picks.own = true;
    picked = PickEntitiesFromClick(window, h, v, 0, 0, kPickFace);
  }
  gPickFallbackDepth = 0;
  if (!picked) return;
  SortByPickOrder(picks.list());
  const WindowRecord& w = gWindowRecords[window];
  // The object is kept for each pick, so the two surfaces may belong to one object or to two.
  std::int32_t objects[2] = {}, outlines[2] = {};
  int count = 0;
  for (std::int16_t i = 0; i <= picks.list()->last && count < 2; ++i) {
    const PickEntry& e = picks.list()->entries[i];
    if (e.object < 0) continue;
    const std::int32_t outline = SurfaceOutline(w.project.objects[e.object], e);
    if (outline < 0) {
      ShowError(kMeasureErrors, 45);
      return;
    }
    objects[count] = e.object;
    outlines[count++] = outline;
  }
  if (count < 2) {
    ShowError(kMeasureErrors, 45);
    return;
  }
  Plane planes[2]{};
  for (int k = 0; k < 2; ++k) {
    if (!MeasureSurfacePlane(w.project.objects[objects[k]], outlines[k], &planes[k])) {
      ShowError(kMeasureErrors, 46);
      return;
    }
  }
  const double n0[3] = {planes[0].a, planes[0].b, planes[0].c};
  const double n1[3] = {planes[1].a, planes[1].b, planes[1].c};
  // On planes that are not parallel the result would depend on which point is taken, so they are
  // refused.
  if (!NormalsParallel(n0, n1)) {
    ShowError(kMeasureErrors, 47);
    return;
  }
  const ObjectRecord& o = w.project.objects[objects[0]];
  // Any point of the first surface would do; this takes the start of its outline and measures to
  // the second plane. Surfaces at z = 0 and z = 8 give 8, also when the second normal points down,
  // with c -1 and d -8.
  const ModelPoint& p = MeasurePoint(o, o.outlines[outlines[0]].firstSegment);
  ShowMeasureResult(std::fabs(planes[1].a * p.x + planes[1].b * p.y + planes[1].c * p.z - planes[1].d), kMeasureTexts,
                    63);
}
