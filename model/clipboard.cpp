/*
 * Moves picked objects and groups between projects and empties the project that serves as the
 * clipboard. A copy first reduces the pick list to distinct group nodes, then hands each to
 * CopyGroupSubtree with the target's current group as parent. The two mapping functions turn a
 * source layer or symbol reference into one that is valid in the target, adding an entry by name
 * where it has none. Both return 0 on success, whereas the selection copy returns 1.
 * ReverseClosedOutlines stands apart and works on a single object's segment links.
 */
#include "model/clipboard.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/paletterefreshes.h"
#include "model/picks.h"
#include "model/projection.h"
#include "model/windows.h"
#include "model/symboltables.h"
#include "model/projectfonts.h"

std::int32_t gClipboardSource = -1;
std::uint8_t gClipboardMetric = 0;
std::int16_t gPasteColorChoice = 2;
std::uint8_t gClipboardSymbolDetail = 0;

namespace {

constexpr std::int16_t kLayersMemoryPart = 1001;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Copies each picked entry into the target under its parent: an object entry
// through its node unless its top-level group is picked too, a group entry with
// its whole subtree. 1, or 0 at the first failure.
std::int16_t CopyPickedEntries(std::int16_t source, std::int16_t target, std::int32_t parent, std::int16_t style) {
  // The entries are read first: copies within one project add no entries, but the
  // node array may move.
  std::vector<std::int32_t> nodes;
  const WindowRecord& w = gWindowRecords[source];
  const PickList* list = w.pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    std::int32_t node = -1;
    if (IsObjectPick(e.kind)) {
      // A pick whose object index is out of range or whose slot has been freed is skipped without
      // failing the copy.
      if (e.object < 0 || e.object > *w.project.lastObject || !ObjectSlotInUse(&w.project.objects[e.object]))
        continue;
      // The picked group's subtree already brings this object, so adding its node too would copy
      // it twice.
      if (PickedGroupEntryOfObject(source, e.object) >= 0) continue;
      node = w.project.objects[e.object].groupNode;
    } else if (e.kind == kPickGroup) {
      node = e.subEntity;
    }
    if (node < 0 || node > *w.project.lastGroupNode || w.project.groupNodes[node].kind == kNodeFree) continue;
    // Several picks can lead to the same node; it is kept once, at the place of its first pick.
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  for (std::int32_t node : nodes)
    if (!CopyGroupSubtree(source, node, target, target, parent, style)) return 0;
  return 1;
}

}  // namespace

// True at the first slot in use. Deleted objects leave free slots below lastObject, so a
// nonnegative lastObject alone proves nothing. The slot must be valid, since it is not checked
// here.
bool ProjectHasObjects(std::int16_t slot) {
  const ProjectModel& p = gWindowRecords[slot].project;
  if (!p.lastObject || !p.objects) return false;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i)
    if (ObjectSlotInUse(&p.objects[i])) return true;
  return false;
}

// Climbs from the object's node to its top-level group and searches the pick list for that group.
// Invalid indices give -1, the same answer as no enclosing picked group.
std::int16_t PickedGroupEntryOfObject(std::int16_t window, std::int32_t object) {
  if (!ValidSlot(window)) return -1;
  const WindowRecord& w = gWindowRecords[window];
  if (object < 0 || object > *w.project.lastObject) return -1;
  std::int32_t node = w.project.objects[object].groupNode;
  if (node < 0 || node > *w.project.lastGroupNode) return -1;
  std::int32_t top = TopLevelGroupOf(w.project.groupNodes, node);
  // The object's node is itself at the top level, so no group encloses it.
  if (top == node) return -1;
  const PickList* list = w.pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (list->entries[i].kind == kPickGroup && list->entries[i].subEntity == top) return i;
  return -1;
}

std::int16_t MapLayerToProject(const LayerList* sourceLayers, std::int16_t layer, LayerList* targetLayers,
                               std::int16_t* targetLayer) {
  if (!targetLayers) {
    *targetLayer = 0;
    return 0;
  }
  // Tested before the same-list case, so this flag redirects layers even for copies within one
  // project.
  if (targetLayers->flags & kLayersPasteOnActive) {
    *targetLayer = targetLayers->activeLayer;
    return 0;
  }
  if (sourceLayers == targetLayers) {
    *targetLayer = layer;
    return 0;
  }
  // A dead or invalid source layer has no usable name to match, so the object falls back to the
  // active layer.
  if (!IsLiveLayer(sourceLayers, layer)) {
    *targetLayer = targetLayers->activeLayer;
    return 0;
  }
  char name[kLayerNameSize];
  std::memcpy(name, sourceLayers->layers[layer].name, sizeof name);
  // Guarantees a terminated string for the name search, even if the stored name fills its whole
  // field.
  name[kLayerNameSize - 1] = 0;
  std::int16_t found = FindLayerByName(targetLayers, name);
  if (found >= 0) {
    *targetLayer = found;
    return 0;
  }
  std::int16_t added = AddLayer(targetLayers, 0, name, sourceLayers->layers[layer].flags);
  if (added < 0) {
    ReportMemoryError(kLayersMemoryPart, targetLayers->lastLayer);
    return 1;
  }
  *targetLayer = added;
  // Only a document's own list has a palette row.
  if (targetLayers != gWindowRecords[kClipboardSlot].layers && targetLayers != gWindowRecords[kScratchProjectSlot].layers)
    if (auto f = gModelPaletteRefreshes->redrawLayersPalette) f();
  return 0;
}

std::int16_t MapSymbolToProject(std::int16_t sourceWindow, std::int16_t symbolReference, std::int16_t targetWindow,
                                std::int16_t, SymbolInstanceRecord* instance) {
  const SymbolReferenceTable* from = ReferenceTableOf(sourceWindow);
  const SymbolReferenceTable* to = ReferenceTableOf(targetWindow);
  // With a shared table the instance's reference is already right, and without tables it cannot be
  // mapped; either way it stays untouched.
  if (!from || !to || from == to) return 0;
  if (symbolReference < 0 || symbolReference > from->lastEntry) {
    // An invalid reference becomes -1 and still counts as success, so one unbound instance does
    // not stop the copy.
    instance->reference = -1;
    return 0;
  }
  // The names travel; the target binds them to its own libraries.
  const SymbolReference r = from->entries[symbolReference];
  std::int16_t entry = -1;
  if (FindOrAddSymbolReference(targetWindow, r.libraryName, r.definitionName, &entry)) return 1;
  instance->reference = entry;
  return 0;
}

void ClearClipboardWindow(std::int16_t clip, std::int16_t) {
  if (!ValidSlot(clip)) return;
  WindowRecord& w = gWindowRecords[clip];
  ProjectModel& p = w.project;
  if (p.lastObject && p.objects && ProjectHasObjects(clip)) {
    for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
      if (!ObjectSlotInUse(&p.objects[i])) continue;
      std::int32_t node = p.objects[i].groupNode;
      if (node >= 0 && node <= *p.lastGroupNode) RemoveGroupNode(p.groupNodes, node);
      // The node was just removed, so the object must not name it any more when DeleteObject runs.
      p.objects[i].groupNode = -1;
      DeleteObject(clip, i, 1);
    }
  }
  if (p.lastGroupNode && p.groupNodes) {
    *p.lastGroupNode = 0;
    // Rebuilds the tree as a single group at index 0. The current and working group are then set
    // to it, because their former nodes are gone.
    InsertGroupNode(clip, p.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
    if (p.currentGroup) *p.currentGroup = 0;
    if (p.workingGroup) *p.workingGroup = 0;
  }
  FreeProjectionCache(clip);
  if (p.lastObject) *p.lastObject = -1;
  if (w.layers) w.layers->lastLayer = -1;
  if (auto f = gModelPaletteRefreshes->removeUnusedColors) f(clip);
  if (w.lights) DisposeNamedList(w.lights);
  if (w.surfaceStyles) DisposeNamedList(w.surfaceStyles);
  if (w.groupAttributes) FreeAttributeStore(w.groupAttributes);
  FreeProjectFontTable(clip, 1);
  CloseAllSymbolLibraries(clip, -1);
}

std::int16_t CopySelectionToProject(std::int16_t sourceSlot, std::int16_t targetSlot) {
  if (!ValidSlot(sourceSlot) || !ValidSlot(targetSlot)) return 0;
  // The fixed 2 transfers original colours whatever gPasteColorChoice says.
  return CopyPickedEntries(sourceSlot, targetSlot, CurrentGroupOf(targetSlot), 2);
}

void ReverseClosedOutlines(ObjectRecord* object) {
  if (!object || !object->segments) return;
  for (std::int32_t outline = 0; outline <= object->lastOutline; ++outline) {
    std::int32_t first = object->outlines[outline].firstSegment;
    // A first segment without a predecessor marks an open outline, which is left as it is.
    if (first < 0 || first > object->lastSegment || object->segments[first].previous < 0) continue;
    std::vector<std::int32_t> ring;
    for (std::int32_t s = first; s >= 0 && s <= object->lastSegment;) {
      ring.push_back(s);
      s = object->segments[s].next;
      // Stops on closing the ring; the size test ends the walk if damaged links loop without
      // returning to the first segment.
      if (s == first || ring.size() > static_cast<std::size_t>(object->lastSegment + 1)) break;
    }
    // A segment's attributes belong to its edge, which after the reversal is the one
    // the segment before it ran along.
    std::vector<AttributeRing> rings;
    for (std::int32_t s : ring) rings.push_back(object->segments[s].ring);
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
      SegmentRecord& seg = object->segments[ring[k]];
      std::swap(seg.previous, seg.next);
      // For the ring 0, 1, 2 with attributes A on edge 0-1, B on 1-2 and C on 2-0, segment 0 now
      // runs to 2 and takes rings[(0 + 3 - 1) % 3], which is C. The values come from the saved
      // list because earlier passes have already overwritten some segments.
      seg.ring = rings[(k + n - 1) % n];
    }
  }
}
