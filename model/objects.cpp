/*
 * Creates, grows and frees the arrays behind a project's objects. The topology growers hand their
 * array, last index and capacity to growTopology, which answers 0 when there is room and 1 when
 * memory is refused; the last index doesn't move, so the caller raises it as it fills records.
 * FreeObjectData empties one object, DeleteObject also drops its cached projections in the linked
 * windows, and DeleteAllObjects repeats that before resetting the list. A deleted object's slot
 * stays in place, so the indices of the others remain valid.
 */
#include "model/objects.h"

#include "base/errors.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/optblocks.h"
#include "model/projectarrays.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "model/symboltables.h"
#include "model/projectfonts.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"

namespace {

// Grows a topology array by n rounded up to the chunk and initialises the new
// records, except the first `filled` after last, which the caller writes itself.
template <class T, class Init>
std::int16_t growTopology(T** array, std::int32_t last, std::int32_t* capacity, std::int32_t n, Init init,
                          std::int32_t filled = 0) {
  if (n <= 0) n = kTopologyChunk;
  // The sum is the last index the caller will use. With last 3 and capacity 5, one more record
  // fits (4 < 5), while two call for a growth of 5. It is taken in 64 bits so that a large n can't
  // wrap.
  if (static_cast<std::int64_t>(last) + n < *capacity) return 0;
  std::int32_t old = *capacity;
  if (GrowArray(array, capacity, sizeof(T), RoundUpToMultiple(n, kTopologyChunk))) return 1;
  // Records last + 1 to last + filled belong to the caller. With last 3, old capacity 5 and filled
  // 4, initialisation starts at 8, and records 5 to 7 stay unset until the caller writes them.
  const std::int64_t skipEnd = static_cast<std::int64_t>(last) + 1 + filled;
  for (std::int64_t i = old < skipEnd ? skipEnd : old; i < *capacity; ++i) init((*array)[i]);
  return 0;
}

void initFace(FaceRecord& f) { f = {-1, 0, 0}; }
void initOutline(OutlineRecord& o) { o = {-1, 0, -1, -1, -1}; }
void initSegment(SegmentRecord& s) { s = {-1, 0, -1, -1, -1, -1}; }
// New points get no default values, so a point must be written before its coordinates are read.
void initPoint(ModelPoint&) {}

// Returns the array to its empty state, so it can be grown again and a second free finds nothing
// to dispose.
template <class T>
void freeArray(T** array, std::int32_t* last, std::int32_t* capacity) {
  if (*array) DisposePtr(reinterpret_cast<Ptr>(*array));
  *array = nullptr;
  *last = -1;
  *capacity = 0;
}

}  // namespace

// Overwrites the pointers without freeing what they held: meant for raw or already emptied
// records, since a live object would lose its arrays.
void InitObjectRecord(ObjectRecord* object) {
  object->lastFace = object->lastOutline = object->lastSegment = object->lastPoint = object->lastControl = -1;
  object->faceCapacity = object->outlineCapacity = object->segmentCapacity = object->pointCapacity =
      object->controlCapacity = 0;
  object->flagsWord = -1;
  object->changeWord = 0;
  object->ring = 0;
  object->groupNode = -1;
  object->layer = 0;
  object->faces = nullptr;
  object->outlines = nullptr;
  object->segments = nullptr;
  object->points = nullptr;
  object->controls = nullptr;
  object->controlParameters = nullptr;
  object->rounding = nullptr;
  object->text = nullptr;
  object->symbol = nullptr;
  InitAttributeStore(&object->attributes);
}

bool ObjectSlotInUse(const ObjectRecord* object) {
  return object->lastFace >= 0 || object->text || object->symbol;
}

std::int16_t GrowObjectFaces(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->faces, object->lastFace, &object->faceCapacity, n, initFace);
}

std::int16_t GrowObjectOutlines(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->outlines, object->lastOutline, &object->outlineCapacity, n, initOutline);
}

std::int16_t GrowObjectSegments(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->segments, object->lastSegment, &object->segmentCapacity, n, initSegment);
}

std::int16_t GrowObjectPoints(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->points, object->lastPoint, &object->pointCapacity, n, initPoint);
}

std::int16_t GrowObjectFacesToFill(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->faces, object->lastFace, &object->faceCapacity, n, initFace, n);
}

std::int16_t GrowObjectOutlinesToFill(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->outlines, object->lastOutline, &object->outlineCapacity, n, initOutline, n);
}

std::int16_t GrowObjectSegmentsToFill(ObjectRecord* object, std::int32_t n) {
  return growTopology(&object->segments, object->lastSegment, &object->segmentCapacity, n, initSegment, n);
}

std::int16_t GrowObjectArray(std::int16_t window, std::int32_t n) {
  ProjectModel& project = gWindowRecords[window].project;
  return GrowSharedProjectArray(window, &ProjectModel::objects, *project.lastObject, project.objectCapacity, n,
                                kObjectChunk, [](ObjectRecord& o) { InitObjectRecord(&o); });
}

// The growers run in turn and stop at the first refusal, so part and count name the one request
// that failed. The count reported is the number asked for, before rounding to a chunk.
std::int16_t ReserveNewObjectArrays(std::int16_t slot, std::int32_t object, std::int32_t faces,
                                    std::int32_t outlines, std::int32_t segments, std::int32_t points) {
  ObjectRecord* o = &gWindowRecords[slot].project.objects[object];
  std::int32_t part = -1, count = 0;
  if (GrowObjectFaces(o, faces)) {
    part = kPartFaces, count = faces;
  } else if (GrowObjectOutlines(o, outlines)) {
    part = kPartOutlines, count = outlines;
  } else if (GrowObjectSegments(o, segments)) {
    part = kPartSegments, count = segments;
  } else if (GrowObjectPoints(o, points)) {
    part = kPartPoints, count = points;
  } else if (GrowGroupNodes(slot, 2)) {
    part = kPartGroupNodes, count = 2;
  }
  if (part < 0) {
    SetToActiveLayer(slot, object);
    return 0;
  }
  ReportMemoryError(part, count);
  std::int32_t* lastObject = gWindowRecords[slot].project.lastObject;
  // The clean-up takes the project's last object, so the new object must already be counted as the
  // last one. DeleteObject refuses an index above the last, which is why the count drops only
  // afterwards.
  DeleteObject(slot, *lastObject, 0);
  --*lastObject;
  return 1;
}

// A rounding record's kept shape is emptied too, through FreeObjectBlocks. The group node index,
// layer and flags are left as they were.
void FreeObjectData(ObjectRecord* object) {
  freeArray(&object->points, &object->lastPoint, &object->pointCapacity);
  freeArray(&object->segments, &object->lastSegment, &object->segmentCapacity);
  freeArray(&object->outlines, &object->lastOutline, &object->outlineCapacity);
  freeArray(&object->faces, &object->lastFace, &object->faceCapacity);
  FreeAttributeStore(&object->attributes);
  object->ring = 0;
  FreeObjectBlocks(object, kBlockAll);
}

// Neither the group node nor the last index is touched; callers see to both. With erase 0 the
// cached projections go without any redraw being requested.
void DeleteObject(std::int16_t slot, std::int32_t index, std::int16_t erase) {
  if (index < 0 || index > *gWindowRecords[slot].project.lastObject) return;
  // The shadows were cast with this object: they go with it.
  if (auto f = gModelCacheReleases->freeShadowPolygons) f();
  GrafPtr savedPort = CurrentPort();
  std::int16_t w = slot;
  for (std::int16_t k = 0; k < gWindowSlotCount; ++k) {
    WindowRecord& win = gWindowRecords[w];
    // Both the last index and the capacity must cover this object before its projection may be
    // read.
    bool cached = win.lastProjection >= index && win.projectionCapacity >= index + 1 && win.projections &&
                  win.projections[index].lastPoint >= 0 && win.kind != kSecondWindowKind;
    if (cached) {
      if (erase) {
        if (auto f = gModelViewNotices->invalidateDisplayImages) f(w, 1);
        if (win.window) {
          SetPort(win.window);
          if (win.displayMode == kDisplayWireFrame || w != gCurrentWindow) {
            // The area is drawn again without the object, from the model and into the buffer.
            win32::RECT r = win.projections[index].bounds;
            r.left -= 1, r.top -= 1, r.right += 1, r.bottom += 1;
            if (auto f = gModelViewNotices->invalidateViewRect) f(win.redrawBuffer, &r);
          } else {
            win.recomputeDisplay = 1;
            bool whole = (win.displayMode == kDisplaySurfaceRender && (win.surfaceRenderOptions & 2)) ||
                         (win.displayMode == kDisplayQuickPaint && (win.quickPaintOptions & 16)) ||
                         win.displayMode == kDisplayShadedRender;
            if (whole) {
              if (auto f = gModelViewNotices->invalidateViewRect) f(win.redrawBuffer, &win.drawingRect);
            } else if (auto f = gModelViewNotices->invalidateObjectArea) {
              f(w, index);
            }
          }
        }
      }
      // Must follow the invalidation above, which still reads the projection's bounds.
      FreeProjectionRecord(w, index);
    }
    // The windows form a ring through nextWindow: the walk ends on returning to slot or on an
    // index out of range, and the loop count bounds it if the links never lead back.
    w = win.nextWindow;
    if (w == slot || w < 0 || w >= gWindowSlotCount) break;
  }
  FreeObjectData(&gWindowRecords[slot].project.objects[index]);
  if (savedPort) SetPort(savedPort);
}

void DeleteAllObjects(std::int16_t slot, std::int16_t keepNodes) {
  ProjectModel& project = gWindowRecords[slot].project;
  for (std::int32_t i = 0; i <= *project.lastObject; ++i) {
    ObjectRecord* o = &project.objects[i];
    if (!ObjectSlotInUse(o)) continue;
    // The node index is read and its node removed before the object is emptied.
    if (!keepNodes && o->groupNode >= 0 && o->groupNode <= *project.lastGroupNode)
      RemoveGroupNode(project.groupNodes, o->groupNode);
    // DeleteObject ignores indices beyond the last one, so the list is reset only after the loop.
    DeleteObject(slot, i, 0);
  }
  *project.lastObject = -1;
  FreeProjectFontTable(slot, 1);
  CloseAllSymbolLibraries(slot, -1);
  if (auto f = gModelCacheReleases->clearWindowRenderScene) f(slot);
}
