#include "model/windows.h"

#include <cstring>

#include "input/picklist.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "shell/errors.h"
#include "toolbox/memory.h"
#include "views/planes.h"
#include "views/redraw.h"

WindowRecord* gWindowRecords = nullptr;
std::int16_t gWindowSlotCount = 0;
std::int16_t gHighestWindowSlot = -1;
std::int16_t gCurrentWindow = -1;

namespace {

template <class T>
T* allocate() {
  auto* p = reinterpret_cast<T*>(NewPtrClear(sizeof(T)));
  MemError();
  return p;
}

template <class T>
void release(T*& p) {
  if (p) DisposePtr(reinterpret_cast<Ptr>(p));
  p = nullptr;
}

std::int32_t* newCell(std::int32_t value) {
  auto* cell = allocate<std::int32_t>();
  if (cell) *cell = value;
  return cell;
}

void freeProjectionCache(WindowRecord& w, std::int16_t slot) {
  if (w.projections) {
    for (std::int32_t i = 0; i < w.projectionCapacity; ++i) FreeProjectionRecord(slot, i);
  }
  release(gWindowRecords[slot].projections);
  gWindowRecords[slot].lastProjection = -1;
  gWindowRecords[slot].projectionCapacity = 0;
}

ReferencePlane* newIdentityPlane() {
  auto* plane = allocate<ReferencePlane>();
  if (plane) SetIdentityMatrix(&plane->toPlane);
  return plane;
}

}  // namespace

std::int16_t GrowWindowRecords(std::int16_t n) {
  if (n <= 0) return 1;
  std::int32_t count = gWindowSlotCount + n;
  if (!gWindowRecords) {
    gWindowRecords = reinterpret_cast<WindowRecord*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(WindowRecord) * count)));
    if (!gWindowRecords) {
      MemError();
      ReportMemoryError(-1, -1);
      return 1;
    }
  } else {
    auto p = reinterpret_cast<Ptr>(gWindowRecords);
    if (ResizePtr(&p, static_cast<std::int32_t>(sizeof(WindowRecord) * count)) != noErr) {
      MemError();
      return 1;
    }
    gWindowRecords = reinterpret_cast<WindowRecord*>(p);
    std::memset(&gWindowRecords[gWindowSlotCount], 0, sizeof(WindowRecord) * n);
  }
  gWindowSlotCount = static_cast<std::int16_t>(count);
  return 0;
}

std::int16_t InitWindowRecord(std::int16_t slot, std::int16_t kind) {
  std::memset(&gWindowRecords[slot], 0, sizeof(WindowRecord));
  bool ok = true;
  {
    WindowRecord& w = gWindowRecords[slot];
    w.kind = kind;
    w.previousWindow = w.nextWindow = slot;
    w.windowNumber = 1;
    w.lastProjection = -1;
    ProjectModel& p = w.project;
    ok = (p.lastObject = newCell(-1)) && (p.objectCapacity = newCell(0)) && (p.lastGroupNode = newCell(-1)) &&
         (p.groupNodeCapacity = newCell(0)) && (p.workingGroup = newCell(-1)) && (p.currentGroup = newCell(-1)) &&
         (p.projectFlags = newCell(11)) && (w.objectNameCounter = newCell(0)) && (w.groupNameCounter = newCell(0));
    if (ok) {
      p.unitSettings = reinterpret_cast<std::uint8_t*>(NewPtrClear(32));
      p.settingsBlock = NewHandle(148);
      w.layers = allocate<LayerList>();
      w.pickList = allocate<PickList>();
      w.redrawBuffer = allocate<RedrawBuffer>();
      w.groupAttributes = allocate<AttributeStore>();
      w.arbitraryPlane = newIdentityPlane();
      MemError();
      ok = p.unitSettings && p.settingsBlock && w.layers && w.pickList && w.redrawBuffer && w.groupAttributes &&
           w.arbitraryPlane && NewAttributeTagTable(&w.attributeTable) == 0;
    }
    if (ok) {
      w.pickList->last = -1;
      InitAttributeStore(w.groupAttributes);
      LayerList& layers = *w.layers;
      layers.lastLayer = -1;
      ok = GrowLayerList(&layers, 20) == 0;
      if (ok) {
        layers.lastLayer = 0;
        std::memset(layers.layers[0].name, 0, sizeof layers.layers[0].name);
        std::strcpy(layers.layers[0].name, "layer 1");
        layers.layers[0].next = -1;
        layers.firstInOrder = 0;
        layers.activeLayer = 0;
      }
    }
    if (ok) {
      *p.lastGroupNode = 0;
      *p.workingGroup = 0;
      *p.currentGroup = 0;
    }
  }
  if (ok) ok = GrowGroupNodes(slot, 0) == 0;
  if (ok) {
    InsertGroupNode(slot, gWindowRecords[slot].project.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
    ok = SetGroupName(slot, 0, kTagName, "Group Root") == 0;
  }
  if (!ok) {
    ReportMemoryError(-1, -1);
    FreeWindowRecord(slot);
    return -1;
  }
  return 0;
}

std::int16_t InitSharedWindowRecord(std::int16_t source, std::int16_t slot) {
  std::memset(&gWindowRecords[slot], 0, sizeof(WindowRecord));
  RedrawBuffer* buffer = allocate<RedrawBuffer>();
  ReferencePlane* plane = newIdentityPlane();
  if (!buffer || !plane) {
    release(buffer);
    release(plane);
    ReportMemoryError(-11, 1);
    return -1;
  }
  WindowRecord& w = gWindowRecords[slot];
  const WindowRecord& s = gWindowRecords[source];
  std::int16_t highest = 0;
  std::int16_t r = source;
  for (std::int16_t k = 0; k < gWindowSlotCount; ++k) {
    if (gWindowRecords[r].windowNumber > highest) highest = gWindowRecords[r].windowNumber;
    r = gWindowRecords[r].nextWindow;
    if (r == source) break;
  }
  w.kind = s.kind;
  w.windowNumber = static_cast<std::int16_t>(highest + 1);
  w.project = s.project;
  w.layers = s.layers;
  w.pickList = s.pickList;
  w.attributeTable = s.attributeTable;
  w.objectNameCounter = s.objectNameCounter;
  w.groupNameCounter = s.groupNameCounter;
  w.groupAttributes = s.groupAttributes;
  std::memcpy(w.viewRect, s.viewRect, sizeof w.viewRect);
  w.drawingRect = s.drawingRect;
  w.activePlane = s.activePlane;
  w.displayMode = s.displayMode;
  w.viewWidth = s.viewWidth;
  *plane = *s.arbitraryPlane;
  w.arbitraryPlane = plane;
  w.redrawBuffer = buffer;
  w.lastProjection = -1;
  // Linked in right after the source.
  std::int16_t next = s.nextWindow;
  w.previousWindow = source;
  w.nextWindow = next;
  gWindowRecords[next].previousWindow = slot;
  gWindowRecords[source].nextWindow = slot;
  return 0;
}

std::int16_t DetachProjectWindow(std::int16_t slot) {
  freeProjectionCache(gWindowRecords[slot], slot);
  WindowRecord& w = gWindowRecords[slot];
  release(w.redrawBuffer);
  release(w.arbitraryPlane);
  std::memset(&w, 0, sizeof w);
  return 0;
}

void FreeWindowRecord(std::int16_t slot) {
  if (gWindowRecords[slot].project.lastObject && gWindowRecords[slot].project.objects)
    DeleteAllObjects(slot, 1);
  freeProjectionCache(gWindowRecords[slot], slot);
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel& p = w.project;
  release(p.objects);
  release(p.groupNodes);
  release(p.workingGroup);
  release(p.currentGroup);
  release(p.lastGroupNode);
  release(p.groupNodeCapacity);
  release(p.lastObject);
  release(p.objectCapacity);
  release(p.unitSettings);
  if (p.settingsBlock) DisposeHandle(p.settingsBlock);
  p.settingsBlock = nullptr;
  release(p.projectFlags);
  if (w.layers) release(w.layers->layers);
  release(w.layers);
  if (w.pickList) release(w.pickList->entries);
  release(w.pickList);
  release(w.redrawBuffer);
  release(w.arbitraryPlane);
  FreeAttributeTagTable(&w.attributeTable);
  release(w.objectNameCounter);
  release(w.groupNameCounter);
  if (w.groupAttributes) FreeAttributeStore(w.groupAttributes);
  release(w.groupAttributes);
  std::memset(&w, 0, sizeof w);
}
