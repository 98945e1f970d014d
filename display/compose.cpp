/*
 * Turns a window's model into a list of polygons ordered by depth for the hidden-line and surface
 * displays. ComposeHiddenScene makes the window's scene current and chooses the options;
 * ComposeScene decides how much of the last compose still holds, has changed objects updated, then
 * projects, clips and orders the polygons. The work shares gScene, whose entries hold either world
 * points or projected ones as inView tells, and a queue of polygons waiting to be linked. Painter
 * splits are undone before view clipping, and both before an entry's points are loaded again.
 * Results are 0 for done, 1 for an abort and -1 for a failure.
 */
#include "display/compose.h"
#include "display/instancesceneentries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/stringlists.h"
#include "display/depthsort.h"
#include "display/intersections.h"
#include "display/sceneclip.h"
#include "display/scenememory.h"
#include "display/shadecolor.h"
#include "display/shadows.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/displaygeom.h"
#include "model/lightlist.h"
#include "model/objects.h"
#include "model/windows.h"
#include "model/lightlist.h"
#include "solids/triangulatecore.h"
#include "symbols/instances.h"
#include "toolbox/dialogs.h"
#include "toolbox/windows.h"
#include "views/camera.h"
#include "views/cone.h"
#include "views/objectdraw.h"
#include "views/projector.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

// The message for an object whose faces (or their pieces) overflow the scene's lists.
constexpr std::int16_t kShellErrorList = 128;
constexpr std::int16_t kTooManyFacesError = 49;
constexpr std::int16_t kSunNamesList = 1053;
constexpr std::int16_t kPhaseTexts = 1070;
constexpr std::int16_t kComposingScene = 21;
constexpr std::int16_t kFormingSurfaces = 19;
constexpr std::int16_t kResolvingIntersections = 22;
constexpr std::int16_t kCalculatingShadows = 20;

// BeginPhase hands its address to the progress phase, so the working loops report progress just by
// adding to it.
std::int32_t gPhaseCounter = 0;
// Polygons queued for the depth list. They belong to their entries, so the queue is emptied on an
// abort, before the entries can change under it.
std::vector<ScenePolygon*> gPendingInsertions;
// Windows that were told there is no sun, until a sun exists again.
std::vector<std::uint8_t> gNoSunShown;

// At least one step, so an empty model still gives the phase a range.
void BeginPhase(std::int32_t steps, std::int16_t text) {
  gPhaseCounter = 0;
  BeginProgressPhase(0, std::max<std::int32_t>(steps, 1), &gPhaseCounter, nullptr);
  SetProgressLabel(4, GetIndCString(kPhaseTexts, text));
}

bool ObjectTransparent(const ObjectRecord& o) { return (GetObjectAttributeShort(&o, MakeAttributeTag("OATR")) & 2) != 0; }
bool ObjectGhosted(const ObjectRecord& o) { return (GetObjectAttributeShort(&o, MakeAttributeTag("OATR")) & kObjectGhosted) != 0; }

// Open also when the face has no outline or the outline no segment. In a closed ring the first
// segment has a predecessor, so one look at it is enough.
bool FirstOutlineOpen(const ObjectRecord& o, std::int32_t face) {
  const std::int32_t outline = o.faces[face].firstOutline;
  if (outline < 0) return true;
  const std::int32_t s = o.outlines[outline].firstSegment;
  return s < 0 || o.segments[s].previous < 0;
}

// Collects what the projection depends on, for ComposeScene to compare with the last compose byte
// by byte. The slots are zeroed first, so those a parallel view leaves unused compare equal.
void ViewSignature(const WindowRecord& w, double out[24]) {
  std::fill(out, out + 24, 0.0);
  out[0] = w.cosX, out[1] = w.cosY, out[2] = w.cosZ, out[3] = w.sinX, out[4] = w.sinY, out[5] = w.sinZ;
  out[6] = w.projectionKind;
  out[7] = w.standardView;
  out[8] = w.negativeSide;
  // The view rectangle counts here only in perspective, where a change means projecting again. In
  // a parallel view ComposeScene compares it on its own and just clips again.
  if (w.projectionKind & kPerspective) {
    out[9] = w.viewPoint.x, out[10] = w.viewPoint.y, out[11] = w.viewPoint.z;
    out[12] = w.centreOfInterest.x, out[13] = w.centreOfInterest.y, out[14] = w.centreOfInterest.z;
    out[15] = w.viewAngle, out[16] = w.spin, out[17] = w.hither, out[18] = w.yon;
    for (int i = 0; i < 4; ++i) out[19 + i] = w.viewRect[i];
  }
  out[23] = w.isoScaleX + 3 * w.isoScaleY + 7 * w.isoScaleZ + 11 * w.obliqueScale;
}

// The z of a point at a distance ahead of the eye along the line of sight.
double DepthAhead(std::int16_t window, double distance) {
  const WindowRecord& w = gWindowRecords[window];
  double d[3] = {w.centreOfInterest.x - w.viewPoint.x, w.centreOfInterest.y - w.viewPoint.y,
                 w.centreOfInterest.z - w.viewPoint.z};
  // Unit length, so the distance is measured in model units along the line of sight.
  NormalizeVectorOrZero(d);
  ModelPoint p{w.viewPoint.x + d[0] * distance, w.viewPoint.y + d[1] * distance, w.viewPoint.z + d[2] * distance};
  ProjectToView(window, &p);
  return p.z;
}

// Projects the entry's points in place (y negated); 1 when a point lies at or behind
// the eye plane, and the projection then stopped: the caller reloads the world points
// and clips in homogeneous space.
std::int16_t ProjectScenePoints(std::int16_t window, SceneObject* entry) {
  const views::Projector projector(gWindowRecords[window], window);
  for (std::vector<ModelPoint>* points : {&entry->points, &entry->extraPoints})
    for (ModelPoint& p : *points) {
      if (projector.Project(&p)) return 1;
      p.y = -p.y;
    }
  return 0;
}

// The entry's points in world coordinates again, when they were projected.
// What a resolution of intersections leaves the compose: a failure is its memory
// failure (90, 3), -1; an abort, 1; else 0.
std::int16_t EndOfResolution(std::int16_t result) {
  if (result < 0) {
    ReportMemoryError(90, 3);
    return -1;
  }
  return result == 1 ? 1 : 0;
}

// An entry still in world space needs just its extra points put back; a projected one goes through
// ReloadScenePoints.
void LoadWorldPoints(std::int16_t window, SceneObject* entry) {
  if (entry->inView)
    ReloadScenePoints(window, entry);
  else
    RestoreExtraPoints(entry);
}

// Links a clipped copy of a shadow polygon into its ring after its source.
void LinkShadowCopy(ScenePolygon* source) {
  // The copy is taken from a global set by the clipping, so this must follow the clip call of the
  // same source directly. No copy, or a source outside a ring, leaves nothing to link.
  ScenePolygon* copy = gLastClipCopy;
  if (!copy || !source->next) return;
  copy->previous = source;
  copy->next = source->next;
  source->next->previous = copy;
  source->next = copy;
}

// The shadow entry in the window's view: its world points projected and its polygons
// clipped to the view volume as the entries' are (no cap edges). 0, or -1 on memory
// failure (reported).
std::int16_t ProjectSceneShadows(std::int16_t window, const ClipBox& box, double nearZ, double farZ,
                                 std::int16_t firstPlane) {
  HiddenScene* s = gScene;
  const std::int32_t index = FindSceneObject(kShadowEntryKey);
  // Cleared before the search, so a scene without a shadow entry counts as done too.
  s->shadowsNeedProjection = 0;
  if (index < 0) return 0;
  SceneObject* e = s->object(index);
  const WindowRecord& w = gWindowRecords[window];
  UndoViewClipping(e);
  RestoreExtraPoints(e);
  // Shadows must lend no edges to the hither cap, so recording is off until the common end below.
  // That is why a failure is carried in result instead of returned on the spot.
  const std::uint8_t recording = gRecordCapEdges;
  gRecordCapEdges = 0;
  std::int16_t result = 0;
  if (ProjectScenePoints(window, e) != 0) {
    // A point at or behind the eye: clipped before the division.
    RestoreExtraPoints(e);
    const bool clip = w.clipHitherYon != 0;
    // Without hither clipping the volume still gets a near distance, kWideHither, because a point
    // at the eye cannot be divided.
    SetHomogeneousVolume(box, w.wideWindowMatrix, clip ? w.hither : kWideHither, clip ? w.yon : 0);
    if (TransformObjectHomogeneous(e, w.wideViewProjection) != 0) result = -1;
    for (std::int32_t j = 0; result == 0 && j <= e->lastPolygon; ++j) {
      ScenePolygon* p = e->polygon(j);
      // Copies that the clipping adds to this entry are already cut and must not be clipped a
      // second time.
      if (p->lastVertex < 0 || !(p->flags & kPolyDrawable) || (p->flags & kPolyClippedCopy)) continue;
      if (ClipPolygonHomogeneous(p, clip ? 0 : 1) < 0) result = -1;
      else LinkShadowCopy(p);
    }
    // Also run after a failed clip, so the entry's points are not left in homogeneous form.
    DivideAndMapObject(e);
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j)
      if (e->polygon(j)->lastVertex >= 0) ComputePolygonBounds(e->polygon(j));
  } else {
    for (std::int32_t j = 0; result == 0 && j <= e->lastPolygon; ++j) {
      ScenePolygon* p = e->polygon(j);
      if (p->lastVertex < 0 || !(p->flags & kPolyDrawable) || (p->flags & kPolyClippedCopy)) continue;
      ComputePolygonBounds(p);
      if (ClipPolygonToViewBox(p, box, nearZ, farZ, firstPlane, 6) < 0) result = -1;
      else LinkShadowCopy(p);
    }
  }
  e->inView = 1;
  gRecordCapEdges = recording;
  if (result != 0) ReportMemoryError(90, 4);
  return result;
}

// A facing of 2 marks a back face of an open object whose ring was turned round so that it can be
// seen from behind. The order of the ring and this mark must change together, or the next view
// misjudges the face.
void SetFacing(ScenePolygon* p, bool twoSided, bool open) {
  if (p->facing == 2 && !(twoSided && open)) {
    // Shown single sided again: the ring turns back first.
    ReversePolygon(p);
    p->facing = -1;
  }
  std::int16_t facing = PolygonFacing(p);
  if (twoSided && open) {
    if (facing < 0) {
      ReversePolygon(p);
      // The ring faces away as it now stands. In its own order it is turned and marked 2; if it
      // was turned already, turning it again restores its own order, which faces the viewer, so
      // the mark becomes 1.
      p->facing = p->facing == 2 ? 1 : 2;
      return;
    }
    // A turned ring that does not face away keeps its 2, so its shading still knows that the back
    // is seen.
    if (p->facing == 2) return;
  }
  p->facing = static_cast<std::int8_t>(facing);
}

}  // namespace

// Takes one normal per face slot from the first usable piece, as the pieces of a face lie in one
// plane. Call it while the entry holds world points: the shading compares these normals with the
// sun's direction in world coordinates.
void ComputeFaceNormals(SceneObject* entry) {
  std::vector<std::uint8_t> done(entry->faceNormals.size(), 0);
  for (std::int32_t j = 0; j <= entry->lastPolygon; ++j) {
    ScenePolygon* p = entry->polygon(j);
    // Face polygons only: copies and pieces may stand on view-space points.
    if (p->lastVertex < 0 || !(p->flags & kPolyFace) || (p->flags & kPolyClippedCopy) || p->faceSlot < 0 || static_cast<std::size_t>(p->faceSlot) >= done.size() ||
        done[static_cast<std::size_t>(p->faceSlot)])
      continue;
    done[static_cast<std::size_t>(p->faceSlot)] = 1;
    // The plane is computed into the polygon itself, so the one it holds is set aside and put
    // back.
    FacePlane saved = p->plane;
    ComputePolygonPlane(p);
    entry->faceNormals[static_cast<std::size_t>(p->faceSlot)] = ModelPoint{p->plane.a, p->plane.b, p->plane.c};
    p->plane = saved;
  }
}

// Shades each face slot once, from its stored colour, its world normal and the unit vector to the
// sun. It needs no object, so it also serves entries whose colours were fetched earlier.
void ShadeSceneFaces(std::int16_t window, SceneObject* entry, const double sun[3]) {
  const HiddenScene* s = gScene;
  const double minimum = s ? s->minimumBrightness : 0;
  std::vector<std::uint8_t> done(entry->faceShades.size(), 0);
  for (std::int32_t j = 0; j <= entry->lastPolygon; ++j) {
    const ScenePolygon* p = entry->polygon(j);
    if (p->lastVertex < 0 || p->faceSlot < 0 || static_cast<std::size_t>(p->faceSlot) >= done.size() ||
        done[static_cast<std::size_t>(p->faceSlot)])
      continue;
    done[static_cast<std::size_t>(p->faceSlot)] = 1;
    FaceShade& shade = entry->faceShades[static_cast<std::size_t>(p->faceSlot)];
    const ModelPoint& n = entry->faceNormals[static_cast<std::size_t>(p->faceSlot)];
    // The cosine of the angle to the sun: normal (0, 0, 1) with sun (0, 0.6, 0.8) gives 0.8. Seen
    // from behind that becomes -0.8, which is raised to the minimum brightness.
    double brightness = n.x * sun[0] + n.y * sun[1] + n.z * sun[2];
    if (p->facing == 2) brightness = -brightness;
    brightness = std::max(brightness, minimum);
    const RGBColor c = ShadeColorAtBrightness(window, brightness, shade.colour);
    // The colour number is kept beside the shaded result, so the next shading starts from it and
    // not from a colour already darkened.
    shade = FaceShade{c.red, c.green, c.blue, shade.colour};
  }
}

// Fetches the face colours from the object again and then shades. Use it when the object's colours
// may have changed; ShadeSceneFaces is enough for a new light or side.
void ComputeFaceShades(std::int16_t window, const ObjectRecord* object, SceneObject* entry, const double sun[3]) {
  for (std::int32_t j = 0; j <= entry->lastPolygon; ++j) {
    const ScenePolygon* p = entry->polygon(j);
    if (p->lastVertex < 0 || p->faceSlot < 0 || static_cast<std::size_t>(p->faceSlot) >= entry->faceShades.size())
      continue;
    entry->faceShades[static_cast<std::size_t>(p->faceSlot)].colour = GetFaceAttributeShort(object, p->face, kTagColor, 1);
  }
  ShadeSceneFaces(window, entry, sun);
}

// False means that the entry's point count no longer suits the object, and nothing has been copied
// then.
bool LoadScenePoints(const ObjectRecord& o, SceneObject* e) {
  const std::size_t own = static_cast<std::size_t>(std::max<std::int32_t>(o.lastPoint + 1, 0));
  const std::size_t held = e->points.size();
  if (held != own && held != 2 * own) return false;
  // An entry shown from both sides holds the points twice, and both halves get the same values:
  // with 8 points and 16 held, the copies start at 0 and 8. An own count of 0 gets here only with
  // nothing held, so the loop does not run.
  for (std::size_t half = 0; half < held; half += own)
    std::copy_n(o.points, own, e->points.begin() + static_cast<std::ptrdiff_t>(half));
  return true;
}

// Makes one polygon from the first outline of each face of f, leaving out open or broken outlines.
// For kFromPoints firstPoint is the last of the object's own points; otherwise it is an offset
// into the clip points. After a failure or an abort the polygons made so far stay in the entry.
std::int16_t BuildScenePolygons(SceneObject* e, const ObjectRecord& f, std::uint8_t pointSource, std::int32_t firstPoint,
                                std::int32_t face, std::int16_t flags, std::vector<ScenePolygon*>* made) {
  std::vector<RingVertex> ring;
  try {
    for (std::int32_t k = 0; k <= f.lastFace; ++k) {
      const std::int32_t outline = f.faces[k].firstOutline;
      if (outline < 0 || outline > f.lastOutline) continue;
      const std::int32_t first = f.outlines[outline].firstSegment;
      if (first < 0 || first > f.lastSegment || f.segments[first].previous < 0) continue;
      ring.clear();
      bool closed = false, corner = false;
      // The step count bounds the walk: a chain that never comes back to its first segment ends
      // here with closed still false, and the face is passed over.
      for (std::int32_t seg = first, steps = 0; steps <= f.lastSegment; ++steps) {
        const SegmentRecord& r = f.segments[seg];
        if (r.startPoint < 0 || r.startPoint > f.lastPoint) break;
        // A ring too long for the scene's lists sets the limit flag, which sets this failure apart
        // from a lack of memory.
        if (ring.size() + 1 >= static_cast<std::size_t>(kSceneListLimit)) {
          gInternalLimitFlag = 1;
          return -1;
        }
        RingVertex v{firstPoint + r.startPoint, 0, 0, kFromClipPoints, static_cast<std::int8_t>(r.ring ? 1 : 0),
                     static_cast<std::uint8_t>(r.mate ? 1 : 0)};
        if (pointSource == kFromPoints) {
          // Points past the object's own are numbered anew among the extra points. With firstPoint
          // 7, point 9 becomes extra point 1 and point 5 stays point 5.
          const bool extra = r.startPoint > firstPoint;
          v.point = extra ? r.startPoint - firstPoint - 1 : r.startPoint;
          v.source = extra ? kFromExtraPoints : kFromPoints;
        }
        ring.push_back(v);
        corner = corner || r.mate;
        seg = r.next;
        if (seg == first) {
          closed = true;
          break;
        }
        if (seg < 0 || seg > f.lastSegment) break;
      }
      ++gPhaseCounter;
      // A ring without a corner has nothing to draw.
      if (!closed || !corner) continue;
      ScenePolygon* p = NewPolygonSlot(e);
      if (!p) return -1;
      SetRingFromOrder(p, ring);
      p->face = pointSource == kFromPoints ? f.outlines[outline].face : face;
      // A face number that does not fit the entry's face arrays falls back to slot 0, so the slot
      // can be used as an index.
      p->faceSlot = pointSource == kFromPoints && p->face >= 0 && p->face <= e->lastFace ? p->face : 0;
      p->flags = flags;
      if (made) made->push_back(p);
      if (k % 64 == 0 && UserAborted()) return 1;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

namespace {
// Set when a scene entry failed where the failure was told already (the triangulation
// tells its own): the composer then does not tell it a second time.
bool gBuildFailureTold = false;
}  // namespace

// Fills one entry from an object: convex pieces, points, polygons, normals, then bounds. The
// entry's old polygons must be gone before the call, and shading is left to the caller. The order
// matters, as the normals need the polygons and points still in world coordinates.
std::int16_t BuildSceneEntry(std::int16_t window, std::int32_t entryIndex, const ObjectRecord& o) {
  if (UserAborted()) return 1;
  // The faces as drawable pieces: non-convex faces and faces with holes cut into convex
  // pieces along edges that are no model edges, a surface shown from both sides with
  // points of its own per side.
  ObjectRecord* faces = nullptr;
  std::int32_t ownLastPoint = o.lastPoint;
  const std::int16_t triangulated = TriangulateFaces(window, &o, 1, &faces, -1, 0, 2, 1, 7, &ownLastPoint, nullptr);
  if (triangulated != 0) {
    gBuildFailureTold = triangulated < 0;
    return triangulated;
  }
  const ObjectRecord& f = *faces;
  // If the reported boundary lies outside the possible range, the points all count as own and none
  // as added.
  if (ownLastPoint < o.lastPoint || ownLastPoint > f.lastPoint) ownLastPoint = f.lastPoint;
  SceneObject* e = gScene->object(entryIndex);
  FreeFaceArrays(e);
  std::vector<ModelPoint>().swap(e->clipPoints);
  if (AllocateFaceArrays(e, o.lastFace, ownLastPoint) != 0) return -1;
  e->transparent = ObjectTransparent(o) ? 1 : 0;
  std::copy_n(f.points, ownLastPoint + 1, e->points.begin());
  // The points the triangulation added (where an outline crosses itself).
  const std::int32_t added = f.lastPoint - ownLastPoint;
  if (added > 0) {
    if (GrowExtraPoints(e, added) != 0) return -1;
    e->extraPoints.assign(f.points + ownLastPoint + 1, f.points + f.lastPoint + 1);
    // The object does not hold these points, so this saved copy is what brings their world
    // positions back after a projection.
    if (SaveExtraPoints(e) != 0) return -1;
  }
  e->savedLastExtraPoint = static_cast<std::int16_t>(added > 0 ? added - 1 : -1);
  // Makes FormSceneSurfaces build the entry anew when the object just moves, because added points
  // cannot be loaded from the object.
  e->pointCountChanged = added > 0 ? 1 : 0;
  e->inView = 0;
  const auto flags = static_cast<std::int16_t>(kPolyDrawable | kPolyFace | (e->transparent ? kPolyTransparent : 0));
  const std::int16_t built = BuildScenePolygons(e, f, kFromPoints, ownLastPoint, 0, flags, nullptr);
  if (built != 0) return built;
  ComputeFaceNormals(e);
  if (UserAborted()) return 1;
  if (!e->openEdges) e->openEdges = ObjectHasOpenEdges(&o) ? 1 : 0;
  // The old bounds are kept before the new ones replace them, so both the place left and the place
  // taken are known.
  std::copy_n(e->bounds, 6, e->previousBounds);
  double* b = e->bounds;
  // Stored as low and high pairs: x in 0 and 1, y in 2 and 3, z in 4 and 5. The first point starts
  // them; an object without points leaves them as they were.
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    const ModelPoint& p = o.points[i];
    if (i == 0) {
      b[0] = b[1] = p.x, b[2] = b[3] = p.y, b[4] = b[5] = p.z;
      continue;
    }
    b[0] = std::min(b[0], p.x), b[1] = std::max(b[1], p.x);
    b[2] = std::min(b[2], p.y), b[3] = std::max(b[3], p.y);
    b[4] = std::min(b[4], p.z), b[5] = std::max(b[5], p.z);
  }
  e->changed = 1;
  return 0;
}

// A negative entryIndex asks for a new entry. Otherwise the entry is emptied and used again, so
// its index stays the same.
std::int16_t BuildSceneObject(std::int16_t window, std::int32_t entryIndex, std::int32_t objectIndex,
                              const double sunDirection[3]) {
  HiddenScene* s = gScene;
  const ObjectRecord& o = gWindowRecords[window].project.objects[objectIndex];
  if (entryIndex < 0) {
    entryIndex = AllocateSceneObject();
    if (entryIndex < 0) return -1;
    // Taken again after the allocation, in case the scene was moved by it.
    s = gScene;
    s->object(entryIndex)->nextPart = -1;
    s->object(entryIndex)->partNumber = -1;
  } else {
    // What the object was before (an instance's parts, its polygons) goes.
    ClearScenePartChain(s->object(entryIndex));
    FreePolygons(s->object(entryIndex));
  }
  SceneObject* e = s->object(entryIndex);
  e->key = objectIndex;
  // An instance goes to its own builder, which is given the sun for its parts. A plain object is
  // shaded here once its entry stands.
  if (o.symbol) return BuildInstanceSceneObjects(window, entryIndex, objectIndex, sunDirection);
  e->partNumber = -1;
  const std::int16_t built = BuildSceneEntry(window, entryIndex, o);
  if (built != 0) return built;
  ComputeFaceShades(window, &o, e, sunDirection);
  return 0;
}

// Queues the polygons to be drawn; nothing is linked until FlushDepthInsertions runs. Their bounds
// must be set by then. A facing of 1 or 2 qualifies, and other faces just when they are
// transparent and their backs are wanted.
void InsertPolygonsByDepth(SceneObject* entry, std::int16_t backFacesOfTransparent) {
  for (std::int32_t j = 0; j <= entry->lastPolygon; ++j) {
    ScenePolygon* p = entry->polygon(j);
    if (p->lastVertex < 0 || !(p->flags & kPolyDrawable)) continue;
    if (p->facing > 0 || (backFacesOfTransparent && (p->flags & kPolyTransparent))) gPendingInsertions.push_back(p);
  }
}

// Links the queue into the depth list in one pass. The list runs from the smallest greatest z to
// the largest, between a head and a tail that are no polygons themselves.
void FlushDepthInsertions() {
  HiddenScene* s = gScene;
  if (!s || !s->head) {
    gPendingInsertions.clear();
    return;
  }
  // Inserting one by one before the first polygon of at least the same greatest depth
  // gives this order: by greatest depth, later insertions first among equals.
  std::vector<ScenePolygon*>& pending = gPendingInsertions;
  // The sequence number settles ties: A, B and C queued with depths 3, 5 and 3 come out as C, A,
  // B.
  for (ScenePolygon* p : pending) p->sequence = s->sequenceCounter++;
  std::stable_sort(pending.begin(), pending.end(), [](const ScenePolygon* a, const ScenePolygon* b) {
    return a->bounds[5] < b->bounds[5] || (a->bounds[5] == b->bounds[5] && a->sequence > b->sequence);
  });
  // The queue is sorted, so the place in the list moves only forward. Depths 3 and 5 going into a
  // list of 1 and 4 give 1, 3, 4, 5; a new polygon stands before an old one of the same depth.
  ScenePolygon* at = s->head;
  for (ScenePolygon* p : pending) {
    while (at->next != s->tail && at->next->bounds[5] < p->bounds[5]) at = at->next;
    ScenePolygon* next = at->next;
    p->previous = at;
    p->next = next;
    at->next = p;
    next->previous = p;
    at = p;
  }
  pending.clear();
}

namespace {

// Brings the scene's entries in line with the window's objects, doing for each object just what
// its change level asks: 1 and 2 build it, 3 loads moved points, 4 shades it, and other values
// leave it alone. The two flags are raised when geometry changed and are not lowered here, so the
// caller must set them to 0 first.
std::int16_t FormSceneSurfaces(std::int16_t window, std::int16_t* reresolve, std::int16_t kind, std::int16_t* rebuild,
                               const double sunDirection[3]) {
  HiddenScene* s = gScene;
  WindowRecord& w = gWindowRecords[window];
  BeginPhase(2 * CountVisibleFaces(window), kFormingSurfaces);
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  // Entries of objects that no longer exist go first.
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (e->key >= 0 && e->key > last) {
      ClearSceneObject(e);
      *reresolve = *rebuild = 1;
    }
  }
  for (std::int32_t i = 0; i <= last; ++i) {
    ObjectRecord& o = w.project.objects[i];
    // An object whose single face is an open outline has no surface to compose.
    if (o.lastFace == 0 && FirstOutlineOpen(o, 0)) continue;
    std::int32_t entry = FindSceneObject(i);
    const bool shown = !ObjectGhosted(o) && ObjectLayerState(window, i) == 1;
    if (entry >= 0 && ((o.lastFace < 0 && !o.symbol) || !shown)) {
      // The parts are reached through the entry, so they go before the entry itself is cleared.
      ClearScenePartChain(s->object(entry));
      ClearSceneObject(s->object(entry));
      *reresolve = *rebuild = 1;
      gPhaseCounter += 2 * (o.lastFace + 1);
      continue;
    }
    if ((o.lastFace < 0 && !o.symbol) || !shown) continue;
    // The level is the low byte of the change word; ComposeScene sets it back to 0 once the
    // entries are up to date.
    std::int16_t level = static_cast<std::int16_t>(o.changeWord & 0xFF);
    // Without an entry there is nothing to move or to shade, so the object is built. The branches
    // for levels 3 and 4 can therefore count on a valid entry.
    if (entry < 0 && level != 1 && level != 2) level = 1;
    if (kind == 1 && entry >= 0 && s->object(entry)->changed) level = 3;
    if (o.symbol && entry >= 0) {
      // A moved instance's parts are placed again in their entries; hidden definition
      // layers release their parts, shown ones want building.
      if (level == 3) {
        ClearDepthList();
        s->sortState = 1;
        if (RefreshInstanceSceneObjects(window, entry, i, sunDirection) == 0) {
          *reresolve = *rebuild = 1;
          gPhaseCounter += 2 * (o.lastFace + 1);
          if (UserAborted()) return 1;
          SpinBusyCursor(0);
          continue;
        }
        // The parts could not be placed again in their old entries, so the instance is built
        // afresh.
        level = 2;
      }
      if (level == 0 || level > 4) {
        // The answer is two flags: 2 asks for a build of the whole instance, 1 says that parts
        // changed and the depth list is out of date.
        const std::int16_t layers = UpdateInstanceSceneLayers(window, entry, i);
        if (layers & 2) level = 2;
        if (layers & 1) {
          *reresolve = *rebuild = 1;
          ClearDepthList();
          s->sortState = 1;
        }
      }
    }
    if (level == 0 || level > 4) {
      gPhaseCounter += 2 * (o.lastFace + 1);
      continue;
    }
    if (level == 3) {
      SceneObject* e = s->object(entry);
      e->changed = 1;
      const std::size_t own = static_cast<std::size_t>(o.lastPoint + 1);
      // Points can be loaded in place only while the count fits the object once or twice. Where
      // triangulation added points at crossings, a move may shift the crossings, so the object is
      // built again.
      if (e->pointCountChanged || (e->points.size() != own && e->points.size() != 2 * own)) {
        level = 2;
      } else {
        // World points first, then the normals made from them, then the shades made from the
        // normals.
        ReloadScenePoints(window, e);
        ComputeFaceNormals(e);
        ComputeFaceShades(window, &o, e, sunDirection);
        std::copy_n(e->bounds, 6, e->previousBounds);
        for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
          const ModelPoint& p = o.points[k];
          double* b = e->bounds;
          if (k == 0) {
            b[0] = b[1] = p.x, b[2] = b[3] = p.y, b[4] = b[5] = p.z;
            continue;
          }
          b[0] = std::min(b[0], p.x), b[1] = std::max(b[1], p.x);
          b[2] = std::min(b[2], p.y), b[3] = std::max(b[3], p.y);
          b[4] = std::min(b[4], p.z), b[5] = std::max(b[5], p.z);
        }
        *reresolve = *rebuild = 1;
        gPhaseCounter += 2 * (o.lastFace + 1);
        if (UserAborted()) return 1;
      }
    }
    if (level == 1 || level == 2) {
      // An object with more faces than the scene holds for one object is named as what
      // it is, before any time goes into it.
      if (o.lastFace >= kSceneListLimit) {
        ShowError(kShellErrorList, kTooManyFacesError);
        return -1;
      }
      // The depth list points at polygons that BuildSceneObject is about to free, so it is emptied
      // first.
      ClearDepthList();
      s->sortState = 1;
      gBuildFailureTold = false;
      const std::int16_t result = BuildSceneObject(window, entry, i, sunDirection);
      if (result < 0 && !gBuildFailureTold) {
        const std::int32_t built = FindSceneObject(i);
        // An entry nearly full of polygons shows that the object itself reached the limit; then
        // the message names the faces, and the flag is lowered because it has been answered. Other
        // failures are told as lack of memory.
        if (gInternalLimitFlag && built >= 0 && s->object(built)->lastPolygon + 2 >= kSceneListLimit) {
          gInternalLimitFlag = 0;
          ShowError(kShellErrorList, kTooManyFacesError);
        } else {
          ReportMemoryError(90, 1);
        }
      }
      if (result != 0) return result;
      *reresolve = *rebuild = 1;
      gPhaseCounter += o.lastFace + 1;
      if (UserAborted()) return 1;
    } else if (level == 4) {
      // Just colour or light changed, so neither flag is raised and the depth order can be kept.
      gPhaseCounter += 2 * (o.lastFace + 1);
      if (o.symbol)
        ShadeInstanceSceneObjects(window, entry, i, sunDirection);
      else
        ComputeFaceShades(window, &o, s->object(entry), sunDirection);
    }
    SpinBusyCursor(0);
  }
  FinishProgressPhase();
  return 0;
}


}  // namespace

// Turns the entries to the sun and fills the depth list with the polygons that face it. The
// entries are left in the sun's coordinates, so they must be projected again before the window's
// view is composed. Returns 1 on an abort.
std::int16_t RebuildSceneForShadows(std::int16_t window, const SunAxes& sun) {
  HiddenScene* s = gScene;
  const WindowRecord& w = gWindowRecords[window];
  const bool twoSided = !(w.project.projectFlags && (*w.project.projectFlags & kNotDoubleSided));
  InitDepthList();
  ResetPolygonSequence();
  s->sequenceCounter = 0;
  gPendingInsertions.clear();
  const auto dot = [](const ModelPoint& p, const double a[3]) { return p.x * a[0] + p.y * a[1] + p.z * a[2]; };
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (e->key < 0 || e->lastPolygon < 0 || (s->skipTransparent && e->transparent)) {
      if (UserAborted()) return 1;
      continue;
    }
    // From the world points, whatever view the entry was last projected for.
    UndoPainterSplits(e);
    UndoViewClipping(e);
    LoadWorldPoints(window, e);
    // The three products are worked out from the old point before it is replaced, so the axes do
    // not mix.
    for (std::vector<ModelPoint>* points : {&e->points, &e->extraPoints})
      for (ModelPoint& p : *points) p = ModelPoint{dot(p, sun.u), -dot(p, sun.v), dot(p, sun.w)};
    e->inView = 1;
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
      ScenePolygon* p = e->polygon(j);
      if (p->lastVertex < 0 || !(p->flags & kPolyDrawable)) continue;
      SetFacing(p, twoSided, e->openEdges != 0);
      // Kept apart because facing itself is overwritten when the window's view is composed.
      p->sunFacing = p->facing;
      if (p->facing > 0) {
        ComputePolygonBounds(p);
        ComputePolygonPlane(p);
      }
    }
    InsertPolygonsByDepth(e, 0);
    SpinBusyCursor(0);
    if (UserAborted()) {
      gPendingInsertions.clear();
      return 1;
    }
  }
  FlushDepthInsertions();
  return 0;
}

// Lets the message about the missing sun appear again for this window. An index outside the list
// is ignored.
void ForgetSunState(std::int16_t window) {
  if (window >= 0 && static_cast<std::size_t>(window) < gNoSunShown.size()) gNoSunShown[static_cast<std::size_t>(window)] = 0;
}

// A sun clears the mark, so the message returns if that sun is later lost. The window must not be
// negative.
void NoteSunState(std::int16_t window, bool sunExists) {
  if (gNoSunShown.size() <= static_cast<std::size_t>(window)) gNoSunShown.resize(static_cast<std::size_t>(window) + 1, 0);
  if (sunExists) {
    gNoSunShown[static_cast<std::size_t>(window)] = 0;
    return;
  }
  // Once per window, and never from a drawing under a dialog or an alert.
  if (gNoSunShown[static_cast<std::size_t>(window)] || gDialogDepth >= 0) return;
  // Marked only when the message is really shown, so a compose under a dialog leaves it for a
  // later one.
  gNoSunShown[static_cast<std::size_t>(window)] = 1;
  SetAlertText(GetIndCString(kSunNamesList, 4));
  ShowAlert(2000, 2);
  EmptyParamTexts();
}

// Three values steer the work. With full 1 the scene is projected and clipped anew, with 2 it is
// just clipped anew; rebuild makes the depth list again, and reresolve finds intersections again.
// Kind 1 resolves them in world coordinates before the projection, kind 0 in the finished depth
// list.
std::int16_t ComposeScene(std::int16_t window, std::int16_t backFacesOfTransparent, std::int16_t kind,
                          std::int16_t withShadows, std::int16_t skipTransparent) {
  HiddenScene* s = gScene;
  WindowRecord& w = gWindowRecords[window];
  // 1. The sun.
  std::int16_t sunIndex = w.lightSettings ? w.lightSettings->sunLight : -1;
  if (!w.lights || !w.lights->items || sunIndex > w.lights->lastIndex ||
      (sunIndex >= 0 && (LightAt(w.lights, sunIndex)->flags & kLightDeleted)))
    sunIndex = -1;
  NoteSunState(window, sunIndex >= 0);
  double sunPosition[3], sunTarget[3];
  // Without a sun in the window, the last one the scene knew goes on lighting it.
  std::copy_n(s->sunPosition, 3, sunPosition);
  std::copy_n(s->sunTarget, 3, sunTarget);
  if (sunIndex >= 0) {
    const LightRecord* light = LightAt(w.lights, sunIndex);
    std::copy_n(light->location, 3, sunPosition);
    std::copy_n(light->centreOfInterest, 3, sunTarget);
  }
  // 2. A compose that did not finish (an abort, a failure) left a list that cannot be
  // kept: everything is composed again.
  std::int16_t full = w.sceneChanged;
  if (!s->composed) full = 1;
  // Set again only at the two successful ends, so any early return below makes the next compose a
  // full one.
  s->composed = 0;
  double signature[24];
  ViewSignature(w, signature);
  const bool viewMoved = !s->viewSignatureSet || std::memcmp(signature, s->viewSignature, sizeof signature) != 0;
  if (viewMoved) full = 1;
  // Only the rectangle of a parallel view changed: the projected points still hold and the
  // polygons just need new clipping.
  if (!full && std::memcmp(w.viewRect, s->lastViewRect, sizeof w.viewRect) != 0) full = 2;
  const bool twoSided = !(w.project.projectFlags && (*w.project.projectFlags & kNotDoubleSided));
  if (s->window != window || s->clipHitherYon != w.clipHitherYon || s->twoSided != (twoSided ? 1 : 0)) full = 1;
  s->twoSided = twoSided ? 1 : 0;
  std::int16_t rebuild = 0, reresolve = 0;
  if (backFacesOfTransparent != s->backFacesOfTransparent || skipTransparent != s->skipTransparent) rebuild = 1;
  const bool kindChanged = kind != s->composeKind;
  if (kindChanged) rebuild = reresolve = 1;
  // 3-4.
  const bool perspective = (w.projectionKind & kPerspective) != 0;
  const bool clip = w.clipHitherYon != 0;
  // Planes 0 and 1 are hither and yon, 2 to 5 the sides of the view, so starting at 2 leaves the
  // depth alone.
  const std::int16_t firstPlane = clip ? 0 : 2;
  gRecordCapEdges = clip ? 1 : 0;
  // 5.
  bool sunChanged = false;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(s->sunPosition[k] - sunPosition[k]) >= 0.0001 || std::fabs(s->sunTarget[k] - sunTarget[k]) >= 0.0001)
      sunChanged = true;
  const float ambient = w.lightSettings ? w.lightSettings->level : 0.1f;
  // Must come before FormSceneSurfaces, which reads the change marks. The small tolerances keep
  // rounding from causing a new shading.
  if (sunChanged || std::fabs(ambient - s->minimumBrightness) > 0.001) MarkAllObjectsShadingChanged(window);
  std::copy_n(sunPosition, 3, s->sunPosition);
  std::copy_n(sunTarget, 3, s->sunTarget);
  s->minimumBrightness = ambient;
  // 6.
  double sun[3] = {sunPosition[0] - sunTarget[0], sunPosition[1] - sunTarget[1], sunPosition[2] - sunTarget[2]};
  NormalizeVectorOrZero(sun);
  // 7.
  bool undone = false;
  if (full) {
    UndoAllPainterSplits();
    UndoAllViewClipping();
    s->capBuilds = 0;
    undone = true;
  }
  // 8.
  std::int16_t result = FormSceneSurfaces(window, &reresolve, kind, &rebuild, sun);
  if (result != 0) return result;
  s = gScene;
  // 9.
  if (rebuild) {
    // The cap is made from edges gathered while the entries are clipped, so with hither and yon
    // on, one changed object means that the whole scene is clipped again.
    if (clip) {
      full = 1;
      UndoAllPainterSplits();
      UndoAllViewClipping();
      s->capBuilds = 0;
    } else {
      UndoAllPainterSplits();
    }
    undone = true;
  }
  // 10. Another way of resolving: the pieces of the old way go from every entry, and
  // "Preresolve" resolves every entry again, in world coordinates.
  if (kindChanged)
    for (std::int32_t i = 0; i <= s->lastObject; ++i) {
      SceneObject* e = s->object(i);
      if (e->key < 0 || e->lastPolygon < 0 || e->changed) continue;
      ReloadScenePoints(window, e);
      e->changed = 1;
    }
  if (reresolve) {
    if (!undone) UndoAllPainterSplits();
    if (kind == 1) MarkNeighboursOfChanged(window);
    UndoChangedAdditions();
    ClearDepthList();
    // Works on the changed entries while they hold world points, so it must stand before the
    // projection in step 17.
    if (kind == 1) {
      result = EndOfResolution(ResolveIntersections());
      if (result != 0) return result;
    }
  } else if (kind == 1) {
    // Begun and ended without work, so the progress window still passes through this phase.
    BeginPhase(1, kResolvingIntersections);
    FinishProgressPhase();
  }
  // 11.
  s->backFacesOfTransparent = static_cast<std::uint8_t>(backFacesOfTransparent);
  s->composeKind = static_cast<std::uint8_t>(kind);
  s->clipHitherYon = w.clipHitherYon;
  s->skipTransparent = static_cast<std::uint8_t>(skipTransparent);
  // The change levels are used up here. From now on the entries carry the change in their own
  // flags, and an abort further down is covered by the composed mark still being 0.
  if (w.project.lastObject)
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) MarkObjectChanged(&w.project.objects[i].changeWord, 0, 255);
  // The view volume the polygons are clipped to.
  const double pw = std::max(1, w.drawingRect.right - w.drawingRect.left);
  const double ph = std::max(1, w.drawingRect.bottom - w.drawingRect.top);
  // The first and last edges are moved out by one pixel: a rectangle from 0 to 100 over 200 pixels
  // starts at -0.5. The sizes above are at least 1, so an empty window does not divide by zero.
  const ClipBox box{w.viewRect[0] - (w.viewRect[2] - w.viewRect[0]) / pw, w.viewRect[1], w.viewRect[2],
                    w.viewRect[3] + (w.viewRect[3] - w.viewRect[1]) / ph};
  // In a parallel view z falls with the distance from the eye, so near is the larger value. These
  // start values cut nothing away.
  double nearZ = 1e300, farZ = -1e300;
  if (firstPlane == 0) {
    if (perspective) {
      nearZ = DepthAhead(window, w.hither);
      farZ = DepthAhead(window, w.yon);
    } else {
      ModelPoint eye = w.viewPoint;
      ProjectToView(window, &eye);
      nearZ = eye.z - w.hither;
      farZ = eye.z - w.yon;
    }
  }
  // 14. Shadows of another sun or of objects built anew go; those that stay are
  // projected again with the polygons.
  if (s->hasShadows && (rebuild || sunChanged)) RemoveSceneShadows();
  if (s->hasShadows && full) s->shadowsNeedProjection = 1;
  // 12. Nothing to recompose: an unsorted list stays unsorted.
  if (!full && !rebuild && !reresolve && s->head && !(withShadows && !s->hasShadows)) {
    if (s->sortState == 2) {
      SortDepthListByDepth(s->head->next);
      s->sortState = 1;
    }
    if (withShadows && s->shadowsNeedProjection) {
      BeginPhase(1, kCalculatingShadows);
      if (ProjectSceneShadows(window, box, nearZ, farZ, firstPlane) != 0) return -1;
      FinishProgressPhase();
    }
    BeginPhase(s->lastObject + 1, kComposingScene);
    FinishProgressPhase();
    // A change of colour alone ends here: the faces were shaded above and the depth order still
    // holds.
    s->composed = 1;
    return 0;
  }
  // 13.
  ClearDepthList();
  s->sortState = 1;
  // 15. The shadows, computed with the scene turned to the sun: everything is projected
  // again afterwards.
  if (withShadows && !s->hasShadows) {
    // The sweep counts the polygons it passes.
    gShadowSweepCount = 0;
    BeginProgressPhase(0, 1, &gShadowSweepCount, nullptr);
    SetProgressLabel(4, GetIndCString(kPhaseTexts, kCalculatingShadows));
    // With full set, the splits and the clipping were undone in step 7 or 9 already.
    if (!full) {
      UndoAllPainterSplits();
      UndoAllViewClipping();
      s->capBuilds = 0;
    }
    if (CalculateSceneShadows(window) != 0) return -1;
    // The shadow calculation turns the points to the sun, so no earlier projection can be kept.
    full = 1;
  } else if (withShadows) {
    BeginPhase(1, kCalculatingShadows);
  }
  if (withShadows) FinishProgressPhase();
  // 16.
  BeginPhase(s->lastObject + 1, kComposingScene);
  InitDepthList();
  ResetPolygonSequence();
  s->window = window;
  s->sequenceCounter = 0;
  gPendingInsertions.clear();
  ClearCapEdges();
  // 0 is not projected in this compose, 1 projected point by point, 2 taken through homogeneous
  // space because of a point at or behind the eye.
  for (std::int32_t i = 0; i <= s->lastObject; ++i) s->object(i)->projection = 0;
  if (perspective) SetHomogeneousVolume(box, w.wideWindowMatrix, clip ? w.hither : kWideHither, clip ? w.yon : 0);
  // Front faces are clipped everywhere; back faces only in depth, for the cap's edges.
  auto clipToView = [&](ScenePolygon* p) -> std::int16_t {
    std::int16_t lastPlane;
    if (p->facing > 0 || (backFacesOfTransparent && (p->flags & kPolyTransparent)))
      lastPlane = 6;
    else if (firstPlane == 2)
      return 0;
    else
      lastPlane = 2;
    if (ClipPolygonToViewBox(p, box, nearZ, farZ, firstPlane, lastPlane) < 0) {
      ReportMemoryError(90, 4);
      return -1;
    }
    return 0;
  };
  // 17.
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (skipTransparent && e->transparent) continue;
    if (e->key < 0 || e->lastPolygon < 0) {
      if (UserAborted()) return 1;
      continue;
    }
    bool reshade = false;
    const bool project = full == 1 || e->changed;
    auto setFacing = [&](ScenePolygon* p) {
      const std::int8_t before = p->facing;
      SetFacing(p, twoSided, e->openEdges != 0);
      // A face that turned from one side to the other needs its brightness with the other sign, so
      // the entry is shaded again.
      if ((before == 2) != (p->facing == 2)) reshade = true;
    };
    if (project) {
      // Projected from world coordinates, whatever the last compose left in the points.
      UndoPainterSplits(e);
      UndoViewClipping(e);
      LoadWorldPoints(window, e);
      const bool eyePlane = ProjectScenePoints(window, e) != 0;
      e->inView = 1;
      e->projection = eyePlane ? 2 : 1;
      if (eyePlane) {
        // A point at or behind the eye: the polygons are clipped before the division.
        ReloadScenePoints(window, e);
        // Edges recorded from this index on are still homogeneous; MapCapEdges turns just those
        // into view coordinates after the division.
        const std::int32_t firstEdge = CapEdgeCount();
        if (TransformObjectHomogeneous(e, w.wideViewProjection) != 0) {
          ReportMemoryError(90, 4);
          return -1;
        }
        for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
          ScenePolygon* p = e->polygon(j);
          if (p->lastVertex < 0 || !(p->flags & kPolyDrawable) || (p->flags & kPolyClippedCopy)) continue;
          if (ClipPolygonHomogeneous(p, clip ? 0 : 1) < 0) {
            // The division is done before leaving, so that the entry does not keep homogeneous
            // points.
            DivideAndMapObject(e);
            ReportMemoryError(90, 4);
            return -1;
          }
        }
        DivideAndMapObject(e);
        e->inView = 1;
        MapCapEdges(firstEdge);
        // Clipped copies are included here, unlike in the loop above: in this path the clipping
        // came first, so their facing and bounds can be found only after the division.
        for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
          ScenePolygon* p = e->polygon(j);
          if (p->lastVertex < 0 || !(p->flags & kPolyDrawable)) continue;
          setFacing(p);
          ComputePolygonBounds(p);
        }
      } else {
        for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
          ScenePolygon* p = e->polygon(j);
          if (p->lastVertex < 0 || !(p->flags & kPolyDrawable) || (p->flags & kPolyClippedCopy)) continue;
          // The facing must be known before the clipping, because clipToView chooses its planes by
          // it.
          setFacing(p);
          ComputePolygonBounds(p);
          if (clipToView(p) < 0) return -1;
        }
      }
    } else if (full == 2) {
      for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
        ScenePolygon* p = e->polygon(j);
        if (p->lastVertex < 0 || !(p->flags & kPolyDrawable) || (p->flags & kPolyClippedCopy)) continue;
        if (clipToView(p) < 0) return -1;
      }
    }
    if (project || full == 2) {
      for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
        ScenePolygon* p = e->polygon(j);
        if (p->lastVertex < 0 || !(p->flags & kPolyDrawable)) continue;
        // Planes are taken from the clipped polygons in view space, and only for those that will
        // go into the depth list.
        if (p->facing > 0 || (backFacesOfTransparent && (p->flags & kPolyTransparent))) ComputePolygonPlane(p);
      }
      const std::int16_t capped = BuildHitherCap(window);
      if (capped == 1) return 1;
      if (capped != 0) {
        ReportMemoryError(90, 5);
        return -1;
      }
      // The cap has an entry of its own in the scene, so both pointers are taken again after it
      // may have been added.
      s = gScene;
      e = s->object(i);
    }
    if (project) {
      e->changed = 0;
      // A part of an instance is shaded from the colours it holds; a plain object has its colours
      // fetched again by its key.
      if (reshade && e->partNumber > 0)
        ShadeSceneFaces(window, e, sun);
      else if (reshade && w.project.lastObject && e->key <= *w.project.lastObject)
        ComputeFaceShades(window, &w.project.objects[e->key], e, sun);
    }
    // Entries that were not projected are queued as well, since the depth list was emptied in step
    // 13.
    InsertPolygonsByDepth(e, backFacesOfTransparent);
    SpinBusyCursor(0);
    ++gPhaseCounter;
    if (UserAborted()) {
      gPendingInsertions.clear();
      return 1;
    }
  }
  // 18. The hither cap.
  const std::int32_t cap = FindSceneObject(-2);
  // The cap's entry has a negative key, so the loop above passed it over and it is queued here,
  // after the edges of the other entries went into it.
  if (cap >= 0 && s->capBuilds > 0) {
    SceneObject* e = s->object(cap);
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j)
      if (e->polygon(j)->lastVertex >= 0) DropCollinearVertices(e->polygon(j));
    InsertPolygonsByDepth(e, 0);
  }
  // 19.
  if (withShadows && s->hasShadows && ProjectSceneShadows(window, box, nearZ, farZ, firstPlane) != 0) {
    gPendingInsertions.clear();
    return -1;
  }
  FlushDepthInsertions();
  // 20.
  FinishProgressPhase();
  // This way of resolving cuts polygons along the depth order, so it needs the finished list.
  if (kind == 0) {
    result = EndOfResolution(ResolveIntersectionsInDepthList());
    if (result != 0) return result;
  }
  // 21.
  w.sceneChanged = 0;
  // The view is remembered only now that the list agrees with it.
  std::copy_n(signature, 24, s->viewSignature);
  s->viewSignatureSet = 1;
  std::copy_n(w.viewRect, 4, s->lastViewRect);
  s->composed = 1;
  return 0;
}

// Prepares the window's scene, has it composed and tidies up after it. A failed compose frees the
// scene; an aborted one keeps it, unfinished, for the next call to compose in full. A shaded
// render needs no scene and returns 0 at once.
std::int16_t ComposeHiddenScene(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return -1;
  WindowRecord& w = gWindowRecords[window];
  if (w.displayMode == kDisplayShadedRender) return 0;
  GrafPtr saved = CurrentPort();
  if (w.window) SetPort(w.window);
  NoteScreenDepth(window);
  SpinBusyCursor(0);
  MakeSceneCurrent(window);
  if (!gScene) {
    if (saved) SetPort(saved);
    return -1;
  }
  // Hither and yon fitted to the model, unless the cone of vision's preview holds the
  // camera it shows.
  if ((w.projectionKind & kPerspective) && w.clipHitherYon && window != gConePreviewSlot) {
    CameraBlock camera;
    GetCameraBlock(&w, &camera);
    FitHitherYon(window, &camera);
    SetCameraBlock(&w, &camera);
    // The fitted distances enter the view matrices, which ComposeScene uses for projecting and
    // clipping, so they are built before it runs.
    BuildViewMatrices(&w);
  }
  OpenSceneProgress(window);
  std::int16_t result;
  const std::uint8_t hidden = w.modeOptions[kHiddenLineOptionsByte];
  const std::uint8_t surface = w.surfaceRenderOptions;
  // The way of resolving comes from the surface options in both displays. Hidden line has no
  // shadows and may show the backs of transparent faces; the surface display may leave transparent
  // objects out.
  const std::int16_t kind = (surface & kSurfacePreresolve) ? 1 : 0;
  try {
    if (w.displayMode == kDisplayHiddenLine)
      result = ComposeScene(window, (hidden & kHiddenTransparentSolid) ? 0 : 1, kind, 0, 0);
    else
      result = ComposeScene(window, 0, kind, (surface & kSurfaceShadows) ? 1 : 0, (surface & kSurfaceTransparentSolid) ? 0 : 1);
  } catch (const std::bad_alloc&) {
    // A working list that could not grow: told as a scene that could not be built, and
    // the half-made scene goes with the progress window and the scratch object.
    ReportMemoryError(90, 1);
    result = -1;
  }
  // Reached after an abort and a caught memory failure too, so the progress window does not stay
  // open.
  CloseProgressWindow(0);
  FreeScratchObject();
  HiddenScene* s = gScene;
  WindowRecord& after = gWindowRecords[window];
  // The head followed directly by the tail means that no polygon is to be drawn. The window then
  // goes back to wire frame and is drawn again, so it does not stay blank.
  if (result == 0 && (!s->head || s->head->next == s->tail)) {
    after.displayMode = kDisplayWireFrame;
    after.recomputeDisplay = 1;
    if (after.window) {
      SetPort(after.window);
      InvalRect(&after.drawingRect);
    }
  }
  if (saved) SetPort(saved);
  if (result == -1) FreeHiddenScene(s);
  return result;
}
