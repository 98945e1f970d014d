#include "model/clipboard.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/units.h"
#include "display/lights.h"
#include "input/picklist.h"
#include "input/screendrag.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "shell/docwindows.h"
#include "shell/listpalettes.h"
#include "shell/menubar.h"
#include "symbols/libraries.h"
#include "text/textstyle.h"
#include "tools/edit/objectcopy.h"
#include "tools/options/toolstate.h"
#include "ui/colorpalette.h"
#include "ui/colors.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "ui/unitsystems.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

std::int32_t gClipboardSource = -1;
std::uint8_t gClipboardMetric = 0;
std::int16_t gPasteColorChoice = 2;
std::uint8_t gClipboardSymbolBoxes = 0;

namespace {

constexpr std::int16_t kLayersMemoryPart = 1001;
// Undo operation names (string list 256).
constexpr std::int16_t kNameCut = 77;
constexpr std::int16_t kNamePaste = 78;
constexpr std::int16_t kNameDuplicate = 80;
// Kind names of the merge questions.
constexpr std::int16_t kStyleKindList = 8040;
constexpr std::int16_t kStyleKindIndex = 22;
constexpr std::int16_t kLightKindList = 3000;
constexpr std::int16_t kLightKindIndex = 2;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

bool IsModel(std::int16_t slot) { return ValidSlot(slot) && gWindowRecords[slot].kind == kModelWindowKind; }

bool HasObjects(std::int16_t slot) {
  const ProjectModel& p = gWindowRecords[slot].project;
  if (!p.lastObject || !p.objects) return false;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i)
    if (ObjectSlotInUse(&p.objects[i])) return true;
  return false;
}

std::uint8_t MetricFlag(std::int16_t slot) {
  const UnitFormat* f = gWindowRecords[slot].unitFormat;
  return f ? f->unitType : 0;
}

std::int32_t JournalEnd(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  return w.journalEnd ? *w.journalEnd : 0;
}

void AfterSteps(std::int16_t slot, std::int32_t steps, std::int32_t endBefore) {
  if (steps > 1) RecordUndoStep(slot, kStepCompound, steps);
  if (JournalEnd(slot) != endBefore) {
    const std::uint8_t* names = gWindowRecords[slot].undoNames;
    if (names) SetUndoMenuText(slot, names[kUndoName]);
    ClearRedoJournal();
  }
}

bool PickHasObjects(const PickList* list) {
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (list->entries[i].kind == kPickObject || list->entries[i].kind == kPickGroup) return true;
  return false;
}

// The objects the pick list names, each once.
std::vector<std::int32_t> PickedObjectList(std::int16_t slot) {
  std::vector<std::int32_t> out;
  const WindowRecord& w = gWindowRecords[slot];
  const PickList* list = w.pickList;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    std::int32_t o = list->entries[i].object;
    if (o < 0 || o > *w.project.lastObject || !ObjectSlotInUse(&w.project.objects[o])) continue;
    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  }
  return out;
}

// Deletes the objects with their group nodes.
void DeleteObjects(std::int16_t slot, const std::vector<std::int32_t>& objects, std::int16_t erase) {
  for (std::int32_t o : objects) {
    ProjectModel& p = gWindowRecords[slot].project;
    if (o < 0 || o > *p.lastObject || !ObjectSlotInUse(&p.objects[o])) continue;
    std::int32_t node = p.objects[o].groupNode;
    if (node >= 0 && node <= *p.lastGroupNode) RemoveGroupNode(p.groupNodes, node);
    p.objects[o].groupNode = -1;
    DeleteObject(slot, o, erase);
  }
}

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
    if (e.kind == kPickObject) {
      if (e.object < 0 || e.object > *w.project.lastObject || !ObjectSlotInUse(&w.project.objects[e.object]))
        continue;
      if (PickedGroupEntryOfObject(source, e.object) >= 0) continue;
      node = w.project.objects[e.object].groupNode;
    } else if (e.kind == kPickGroup) {
      node = e.subEntity;
    }
    if (node < 0 || node > *w.project.lastGroupNode || w.project.groupNodes[node].kind == kNodeFree) continue;
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  for (std::int32_t node : nodes)
    if (!CopyGroupSubtree(source, node, target, target, parent, style)) return 0;
  return 1;
}

std::int32_t CurrentGroup(std::int16_t slot) { return CurrentGroupOf(slot); }

// The source's view becomes the ClipBoard's.
void CopyViewToClipboard(std::int16_t source) {
  WindowRecord& clip = gWindowRecords[kClipboardSlot];
  const WindowRecord& w = gWindowRecords[source];
  clip.kind = w.kind;
  std::memcpy(clip.viewRect, w.viewRect, sizeof clip.viewRect);
  clip.projectionKind = w.projectionKind;
  std::memcpy(clip.viewAngles, w.viewAngles, sizeof clip.viewAngles);
  clip.viewPoint = w.viewPoint;
  clip.centreOfInterest = w.centreOfInterest;
  std::memcpy(clip.perspectivePoints, w.perspectivePoints, sizeof clip.perspectivePoints);
  clip.spin = w.spin;
  clip.viewAngle = w.viewAngle;
  clip.hither = w.hither;
  clip.yon = w.yon;
  clip.displayMode = w.displayMode;
  BuildViewMatrices(&clip);
  clip.modeOptions[2] = w.modeOptions[2];
  gClipboardMetric = MetricFlag(source);
}

}  // namespace

std::int16_t PickedGroupEntryOfObject(std::int16_t window, std::int32_t object) {
  if (!ValidSlot(window)) return -1;
  const WindowRecord& w = gWindowRecords[window];
  if (object < 0 || object > *w.project.lastObject) return -1;
  std::int32_t node = w.project.objects[object].groupNode;
  if (node < 0 || node > *w.project.lastGroupNode) return -1;
  std::int32_t top = TopLevelGroupOf(w.project.groupNodes, node);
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
  if (targetLayers->flags & kLayersPasteOnActive) {
    *targetLayer = targetLayers->activeLayer;
    return 0;
  }
  if (sourceLayers == targetLayers) {
    *targetLayer = layer;
    return 0;
  }
  if (!IsLiveLayer(sourceLayers, layer)) {
    *targetLayer = targetLayers->activeLayer;
    return 0;
  }
  char name[kLayerNameSize];
  std::memcpy(name, sourceLayers->layers[layer].name, sizeof name);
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
    RedrawLayersPalette();
  return 0;
}

std::int16_t MapSymbolToProject(std::int16_t sourceWindow, std::int16_t symbolReference, std::int16_t targetWindow,
                                std::int16_t, SymbolInstanceRecord* instance) {
  const SymbolReferenceTable* from = ReferenceTableOf(sourceWindow);
  const SymbolReferenceTable* to = ReferenceTableOf(targetWindow);
  if (!from || !to || from == to) return 0;
  if (symbolReference < 0 || symbolReference > from->lastEntry) {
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
  if (p.lastObject && p.objects && HasObjects(clip)) {
    for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
      if (!ObjectSlotInUse(&p.objects[i])) continue;
      std::int32_t node = p.objects[i].groupNode;
      if (node >= 0 && node <= *p.lastGroupNode) RemoveGroupNode(p.groupNodes, node);
      p.objects[i].groupNode = -1;
      DeleteObject(clip, i, 1);
    }
  }
  if (p.lastGroupNode && p.groupNodes) {
    *p.lastGroupNode = 0;
    InsertGroupNode(clip, p.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
    if (p.currentGroup) *p.currentGroup = 0;
    if (p.workingGroup) *p.workingGroup = 0;
  }
  FreeProjectionCache(clip);
  if (p.lastObject) *p.lastObject = -1;
  if (w.layers) w.layers->lastLayer = -1;
  if (w.lights) DisposeNamedList(w.lights);
  if (w.surfaceStyles) DisposeNamedList(w.surfaceStyles);
  if (w.groupAttributes) FreeAttributeStore(w.groupAttributes);
  FreeProjectFontTable(clip, 1);
  CloseAllSymbolLibraries(clip, -1);
}

std::int16_t CopySelectionToProject(std::int16_t sourceSlot, std::int16_t targetSlot) {
  if (!ValidSlot(sourceSlot) || !ValidSlot(targetSlot)) return 0;
  return CopyPickedEntries(sourceSlot, targetSlot, CurrentGroup(targetSlot), 2);
}

std::int16_t CopySelectionToClipboard(std::int16_t slot) {
  if (!ValidSlot(slot)) return 0;
  gClipboardSymbolBoxes = 0;
  WindowRecord& clip = gWindowRecords[kClipboardSlot];
  clip.sceneState = gWindowRecords[slot].sceneState;
  clip.kind = gWindowRecords[slot].kind;
  if (!IsModel(slot)) return 0;
  const bool picked = PickHasObjects(gWindowRecords[slot].pickList);
  const bool lights = AnyLightSelected(slot);
  if (!picked && !lights) {
    ClearClipboardWindow(kClipboardSlot, 0);
    UpdatePasteItems();
    return 0;
  }
  if (picked) {
    ClearClipboardWindow(kClipboardSlot, 0);
    if (!CopyPickedEntries(slot, kClipboardSlot, CurrentGroup(kClipboardSlot), 2)) {
      ClearClipboardWindow(kClipboardSlot, 0);
      UpdatePasteItems();
      return 0;
    }
    gClipboardSource = slot;
  } else {
    ClearClipboardWindow(kClipboardSlot, 0);
  }
  if (lights) {
    NamedList* from = gWindowRecords[slot].lights;
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(from->lastIndex + 1), 0);
    for (std::int16_t i = 0; i <= from->lastIndex; ++i) marks[i] = LightSelected(slot, i) ? 1 : 0;
    if (AppendNamedListItems(from, gWindowRecords[kClipboardSlot].lights, marks.data()) != 0) {
      ClearClipboardWindow(kClipboardSlot, 0);
      UpdatePasteItems();
      return 0;
    }
    DeselectAllLights(kClipboardSlot, 0);
  }
  CopyViewToClipboard(slot);
  UpdatePasteItems();
  if (HasObjects(kClipboardSlot)) {
    WindowColorTable* to = gWindowRecords[kClipboardSlot].colorTable;
    const WindowColorTable* from = gWindowRecords[slot].colorTable;
    if (to && from) {
      std::memcpy(to->fixedColors, from->fixedColors, sizeof to->fixedColors);
      LoadBaseColors(to);
    }
    clip.modeOptions[0] = gWindowRecords[slot].modeOptions[0];
    clip.modeOptions[1] = gWindowRecords[slot].modeOptions[1];
  }
  return 1;
}

void CutSelection(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  gClipboardSymbolBoxes = 0;
  const std::int32_t endBefore = JournalEnd(slot);
  if (IsModel(slot)) {
    SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameCut));
    if (PickHasObjects(gWindowRecords[slot].pickList)) {
      if (CopySelectionToClipboard(slot)) {
        std::vector<std::int32_t> objects = PickedObjectList(slot);
        RecordUndoStep(slot, kStepPickedRemoved, 0);
        DeleteObjects(slot, objects, 1);
        gClipboardSource = slot;
      }
    }
    ClearPickList(slot, gWindowRecords[slot].pickList, 1);
    if (JournalEnd(slot) != endBefore) {
      const std::uint8_t* names = gWindowRecords[slot].undoNames;
      if (names) SetUndoMenuText(slot, names[kUndoName]);
      ClearRedoJournal();
    }
    RefreshListPalette(kGroupsListPalette);
  }
  UpdatePasteItems();
  SetProjectModified(&gWindowRecords[slot]);
}

void PasteClipboard(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  WindowRecord& clip = gWindowRecords[kClipboardSlot];
  clip.kind = gWindowRecords[slot].kind;
  std::int16_t oldCount = 0;
  std::int16_t oldExtra = 0;
  if (const WindowColorTable* t = gWindowRecords[slot].colorTable) {
    oldCount = t->colorCount;
    oldExtra = t->colorMode;
  }
  const std::int32_t endBefore = JournalEnd(slot);
  std::int32_t steps = 0;
  if (IsModel(slot) && HasObjects(kClipboardSlot)) {
    SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNamePaste));
    std::vector<std::int32_t> replaced = PickedObjectList(slot);
    if (!replaced.empty()) {
      if (RecordUndoStep(slot, kStepPickedRemoved, 0)) ++steps;
      DeleteObjects(slot, replaced, 1);
    }
    ClearPickList(slot, gWindowRecords[slot].pickList, 0);
    const std::int32_t lastObject = *gWindowRecords[slot].project.lastObject;
    NamedList* styles = gWindowRecords[slot].surfaceStyles;
    const std::int16_t lastStyle = styles ? styles->lastIndex : -1;
    bool copied = !styles || !clip.surfaceStyles || AppendNamedListItems(clip.surfaceStyles, styles, nullptr) == 0;
    if (copied)
      copied = CopyGroupSubtree(kClipboardSlot, CurrentGroup(kClipboardSlot), slot, slot, CurrentGroup(slot),
                                gPasteColorChoice) != 0;
    if (copied) {
      std::uint8_t metric = MetricFlag(slot);
      if (gClipboardMetric != metric)
        ConvertModelUnits(slot, metric, lastObject + 1, -1, kConvertSkipList, kConvertSkipList, kConvertSkipList,
                          static_cast<std::int16_t>(lastStyle + 1), kConvertSkipList, 0);
      if (styles && styles->lastIndex > lastStyle)
        MergeNamedListItems(slot, styles, lastObject, lastStyle, kStyleKindList, kStyleKindIndex, kModelWindowKind);
      WindowRecord& w = gWindowRecords[slot];
      for (std::int32_t o = lastObject + 1; o <= *w.project.lastObject; ++o) {
        if (!ObjectSlotInUse(&w.project.objects[o])) continue;
        if (RecordUndoStep(slot, kStepCreated, o)) ++steps;
        std::int16_t index = -1;
        AddToPickList(slot, w.pickList, -1, -1, -1, -1, kPickObject, o, -1, &index);
        DrawNewObjectInViews(slot, o);
      }
      DrawPickList(slot, gWindowRecords[slot].pickList, kHighlightColor, 0);
      gClipboardSource = slot;
    } else {
      ProjectModel& p = gWindowRecords[slot].project;
      for (std::int32_t o = *p.lastObject; o > lastObject; --o) {
        if (ObjectSlotInUse(&p.objects[o])) DeleteObjects(slot, {o}, 1);
        --*p.lastObject;
      }
    }
  }
  if (IsModel(slot)) {
    if (AnyLightSelected(slot)) DeleteSelectedLights(slot, 0);
    NamedList* lights = gWindowRecords[slot].lights;
    if (clip.lights && lights && CountNamedItems(clip.lights) > 0) {
      SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNamePaste));
      if (RecordUndoStep(slot, kStepLights, 0)) ++steps;
      InvalidateLightsInViews(slot);
      const std::int16_t lastLight = lights->lastIndex;
      if (AppendNamedListItems(clip.lights, lights, nullptr) == 0) {
        if (gClipboardMetric != MetricFlag(slot))
          ConvertModelUnits(slot, MetricFlag(slot), -1, -1, kConvertSkipList, kConvertSkipList, kConvertSkipList,
                            kConvertSkipList, static_cast<std::int16_t>(lastLight + 1), 0);
        if (lights->lastIndex > lastLight)
          MergeNamedListItems(slot, lights, *gWindowRecords[slot].project.lastObject, lastLight, kLightKindList,
                              kLightKindIndex, kModelWindowKind);
        for (std::int16_t i = static_cast<std::int16_t>(lastLight + 1); i <= lights->lastIndex; ++i) {
          if (!NamedItemIsLive(lights, i)) continue;
          SetLightSelection(slot, i, 1);
          InvalidateLightInViews(slot, nullptr, i);
        }
        ValidateCurrentLight(lights);
      }
      RefreshListPalette(kLightsListPalette);
    }
  }
  AfterSteps(slot, steps, endBefore);
  RefreshColorsAfterPaste(slot, oldCount, oldExtra);
  ApplyColorsToPaletteWindows(slot);
  RefreshListPalette(kGroupsListPalette);
  SetProjectModified(&gWindowRecords[slot]);
}

void DuplicateSelection(std::int16_t slot) {
  if (!IsModel(slot)) return;
  const std::int32_t endBefore = JournalEnd(slot);
  SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameDuplicate));
  Matrix4 move;
  SetIdentityMatrix(&move);
  SetMatrixTranslation(&move, gDuplicationOffset[0], gDuplicationOffset[1], gDuplicationOffset[2]);
  std::int32_t steps = 0;
  if (PickHasObjects(gWindowRecords[slot].pickList)) {
    const std::int32_t lastObject = *gWindowRecords[slot].project.lastObject;
    // Each group entry and each object entry without a group link; the first
    // failure ends the copying.
    std::vector<std::int32_t> nodes;
    {
      const WindowRecord& w = gWindowRecords[slot];
      const PickList* list = w.pickList;
      for (std::int16_t i = 0; i <= list->last; ++i) {
        const PickEntry& e = list->entries[i];
        std::int32_t node = -1;
        if (e.kind == kPickGroup)
          node = e.subEntity;
        else if (e.kind == kPickObject && e.link < 0 && e.object >= 0 && e.object <= *w.project.lastObject &&
                 ObjectSlotInUse(&w.project.objects[e.object]))
          node = w.project.objects[e.object].groupNode;
        if (node >= 0 && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
      }
    }
    for (std::int32_t node : nodes)
      if (!CopyGroupSubtree(slot, node, slot, slot, CurrentGroup(slot), -1)) break;
    ClearPickList(slot, gWindowRecords[slot].pickList, 1);
    for (std::int32_t o = lastObject + 1; o <= *gWindowRecords[slot].project.lastObject; ++o) {
      if (!ObjectSlotInUse(&gWindowRecords[slot].project.objects[o])) continue;
      TransformObject(slot, o, &move, 0, 0);
      if (RecordUndoStep(slot, kStepCreated, o)) ++steps;
      std::int16_t index = -1;
      AddToPickList(slot, gWindowRecords[slot].pickList, -1, -1, -1, -1, kPickObject, o, -1, &index);
      DrawNewObjectInViews(slot, o);
    }
    DrawPickList(slot, gWindowRecords[slot].pickList, kHighlightColor, 0);
    gClipboardSource = slot;
  }
  if (AnyLightSelected(slot)) DuplicateSelectedLights(slot, 0, &move, 1);
  AfterSteps(slot, steps, endBefore);
  RefreshListPalette(kGroupsListPalette);
  SetProjectModified(&gWindowRecords[slot]);
}

void GrabWindowImage(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  Rect rect{};
  RubberBandImageInput(slot, &rect, 0);
}

void RefreshColorsAfterPaste(std::int16_t window, std::int16_t oldCount, std::int16_t oldExtra) {
  if (gPasteColorChoice != 2 || !ValidSlot(window)) return;
  WindowColorTable* table = gWindowRecords[window].colorTable;
  if (!table || (table->colorCount == oldCount && table->colorMode == oldExtra)) return;
  if (table->colorCount != oldCount) UpdateColorsPalette();
  BuildColorShades(table);
  InvalidateChangedStripPalettes(-1, -1);
  SetProjectModified(&gWindowRecords[window]);
}

void ReverseClosedOutlines(ObjectRecord* object) {
  if (!object || !object->segments) return;
  for (std::int32_t outline = 0; outline <= object->lastOutline; ++outline) {
    std::int32_t first = object->outlines[outline].firstSegment;
    if (first < 0 || first > object->lastSegment || object->segments[first].previous < 0) continue;
    std::vector<std::int32_t> ring;
    for (std::int32_t s = first; s >= 0 && s <= object->lastSegment;) {
      ring.push_back(s);
      s = object->segments[s].next;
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
      seg.ring = rings[(k + n - 1) % n];
    }
  }
}
