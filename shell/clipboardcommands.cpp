#include "shell/clipboardcommands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/listpalettes.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/lightpicking.h"
#include "display/lights.h"
#include "input/screendrag.h"
#include "materials/stylecolors.h"
#include "model/clipboard.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/lightlist.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "shell/docwindows.h"
#include "shell/menubar.h"
#include "toolbox/menus.h"
#include "tools/edit/objectcopy.h"
#include "tools/options/toolstate.h"
#include "ui/colorpalette.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace {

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

// The group nodes a paste or a duplicate made, let go when it is given up (the objects'
// own nodes among them: their steps undone find them gone and leave them).
void DropNodesAfter(std::int16_t slot, std::int32_t lastNode) {
  ProjectModel& p = gWindowRecords[slot].project;
  for (std::int32_t n = p.lastGroupNode ? *p.lastGroupNode : -1; n > lastNode; --n) {
    if (p.groupNodes[n].kind != kNodeFree) RemoveGroupNode(p.groupNodes, n);
    if (n == *p.lastGroupNode && p.groupNodes[n].kind == kNodeFree) --*p.lastGroupNode;
  }
}

// A step of a paste or a duplicate: memory refused for it gives the whole command up (the
// step's guard undoes the steps before it); a journal that restarted for another error
// holds none of the steps counted so far.
void CountStep(std::int16_t slot, std::uint8_t type, std::int32_t argument, std::int32_t* steps) {
  if (RecordUndoStepWithinMemory(slot, type, argument))
    ++*steps;
  else if (JournalEnd(slot) == 0)
    *steps = 0;
}

bool PickHasObjects(const PickList* list) {
  for (std::int16_t i = 0; list && i <= list->last; ++i)
    if (IsObjectPick(list->entries[i].kind) || list->entries[i].kind == kPickGroup) return true;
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

std::int16_t CopySelectionToClipboard(std::int16_t slot) {
  if (!ValidSlot(slot)) return 0;
  gClipboardSymbolDetail = 1;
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
    if (!CopySelectionToProject(slot, kClipboardSlot)) {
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
  if (ProjectHasObjects(kClipboardSlot)) {
    WindowColorTable* to = gWindowRecords[kClipboardSlot].colorTable;
    const WindowColorTable* from = gWindowRecords[slot].colorTable;
    // The whole table, not only the fixed colours: emptying the ClipBoard dropped its extra
    // colours, and its objects are drawn in the source's.
    if (to && from) CopyColorTable(from, to);
    clip.modeOptions[0] = gWindowRecords[slot].modeOptions[0];
    clip.modeOptions[1] = gWindowRecords[slot].modeOptions[1];
  }
  return 1;
}

void CutSelection(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  gClipboardSymbolDetail = 1;
  const std::int32_t endBefore = JournalEnd(slot);
  if (IsModel(slot)) {
    // A cut that takes nothing (the sun alone, which stays) leaves no name waiting for
    // the next step.
    std::uint8_t* names = gWindowRecords[slot].undoNames;
    std::uint8_t kept[kUndoNameByteCount] = {};
    if (names) std::memcpy(kept, names, sizeof kept);
    SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNameCut));
    const bool objects = PickHasObjects(gWindowRecords[slot].pickList);
    // Cut is Copy then Delete: the selected lights go to the ClipBoard and leave the
    // project as the objects do (the sun stays, told, as Delete keeps it).
    const bool lights = AnyLightSelected(slot);
    std::int32_t steps = 0;
    if ((objects || lights) && CopySelectionToClipboard(slot)) {
      if (objects) {
        std::vector<std::int32_t> picked = PickedObjectList(slot);
        if (RecordUndoStep(slot, kStepPickedRemoved, 0)) ++steps;
        DeleteObjects(slot, picked, 1);
        gClipboardSource = slot;
      }
      if (lights) {
        gUndoStepCount = 0;
        DeleteSelectedLights(slot, 1);
        steps += gUndoStepCount;
      }
    }
    ClearPickList(slot, gWindowRecords[slot].pickList, 1);
    if (names && JournalEnd(slot) == endBefore) std::memcpy(names, kept, sizeof kept);
    AfterSteps(slot, steps, endBefore);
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
  // Every step of the paste, the selected lights it deletes first among them, carries its
  // name, not that of a tool chosen before and not used.
  if (IsModel(slot)) SetUndoNameForTool(slot, static_cast<std::int16_t>(-kNamePaste));
  // Memory that runs out part-way gives the paste up whole, with one memory alert: the
  // step's guard undoes the journal back to where it stood (the replaced objects, the
  // lights) and takes the objects made without a step away; what the journal does not
  // hold goes here: the groups, styles and colours the paste brought.
  NamedList* styles = gWindowRecords[slot].surfaceStyles;
  const std::int16_t lastStyle = styles ? styles->lastIndex : -1;
  const std::int32_t lastNode = gWindowRecords[slot].project.lastGroupNode ? *gWindowRecords[slot].project.lastGroupNode : -1;
  WindowColorTable* colors = gWindowRecords[slot].colorTable;
  const std::unique_ptr<WindowColorTable> keptColors = colors ? std::make_unique<WindowColorTable>(*colors) : nullptr;
  try {
    if (IsModel(slot) && ProjectHasObjects(kClipboardSlot)) {
      std::vector<std::int32_t> replaced = PickedObjectList(slot);
      if (!replaced.empty()) {
        CountStep(slot, kStepPickedRemoved, 0, &steps);
        DeleteObjects(slot, replaced, 1);
      }
      ClearPickList(slot, gWindowRecords[slot].pickList, 0);
      const std::int32_t lastObject = *gWindowRecords[slot].project.lastObject;
      bool copied = !styles || !clip.surfaceStyles || AppendNamedListItems(clip.surfaceStyles, styles, nullptr) == 0;
      if (copied)
        copied = CopyGroupSubtree(kClipboardSlot, CurrentGroupOf(kClipboardSlot), slot, slot, CurrentGroupOf(slot),
                                  gPasteColorChoice) != 0;
      if (copied) {
        std::uint8_t metric = MetricFlag(slot);
        if (gClipboardMetric != metric)
          ConvertModelUnits(slot, metric, lastObject + 1, -1, kConvertSkipList, kConvertSkipList, kConvertSkipList,
                            static_cast<std::int16_t>(lastStyle + 1), kConvertSkipList, 0);
        if (styles && styles->lastIndex > lastStyle) {
          const std::int16_t merged =
              MergeNamedListItems(slot, styles, lastObject, lastStyle, kStyleKindList, kStyleKindIndex, kModelWindowKind);
          // The palette takes the colours of the styles the paste brought.
          SyncPaletteWithSurfaceStyles(slot, nullptr, 0);
          // A style the paste replaced changes the objects that had it: they show its new colours.
          if (merged & kMergeReplacedExisting) InvalidateProjectWindows(slot, 1, 3, -1);
        }
        WindowRecord& w = gWindowRecords[slot];
        for (std::int32_t o = lastObject + 1; o <= *w.project.lastObject; ++o) {
          if (!ObjectSlotInUse(&w.project.objects[o])) continue;
          CountStep(slot, kStepCreated, o, &steps);
          std::int16_t index = -1;
          AddToPickList(slot, w.pickList, -1, -1, -1, -1, kPickObject, o, -1, &index);
          DrawNewObjectInViews(slot, o);
        }
        DrawPickList(slot, gWindowRecords[slot].pickList, kHighlightColor, 0);
        gClipboardSource = slot;
      } else {
        // Memory ran out part-way: the copies made without steps go, and the paste is given up.
        ProjectModel& p = gWindowRecords[slot].project;
        for (std::int32_t o = *p.lastObject; o > lastObject; --o) {
          if (ObjectSlotInUse(&p.objects[o])) DeleteObjects(slot, {o}, 1);
          --*p.lastObject;
        }
        throw std::bad_alloc();
      }
    }
    if (IsModel(slot)) {
      // The pasted lights take the place of the selected ones, the sun among them;
      // each deleted light is a step of the paste.
      if (AnyLightSelected(slot)) {
        gUndoStepCount = 0;
        DeleteSelectedLights(slot, 2);
        steps += gUndoStepCount;
      }
      NamedList* lights = gWindowRecords[slot].lights;
      if (clip.lights && lights && CountNamedItems(clip.lights) > 0) {
        CountStep(slot, kStepLights, 0, &steps);
        InvalidateLightsInViews(slot);
        const std::int16_t lastLight = lights->lastIndex;
        if (AppendNamedListItems(clip.lights, lights, nullptr) != 0) {
          // The lights' step is journalled: the step's guard puts the list back.
          throw std::bad_alloc();
        }
        {
          if (gClipboardMetric != MetricFlag(slot))
            ConvertModelUnits(slot, MetricFlag(slot), -1, -1, kConvertSkipList, kConvertSkipList, kConvertSkipList,
                              kConvertSkipList, static_cast<std::int16_t>(lastLight + 1), 0);
          if (lights->lastIndex > lastLight)
            MergeNamedListItems(slot, lights, *gWindowRecords[slot].project.lastObject, lastLight, kLightKindList,
                                kLightKindIndex, kModelWindowKind);
          for (std::int16_t i = static_cast<std::int16_t>(lastLight + 1); i <= lights->lastIndex; ++i) {
            if (!NamedItemIsLive(lights, i) || (LightAt(lights, i)->flags & kLightDeleted)) continue;
            SetLightSelection(slot, i, 1);
            InvalidateLightInViews(slot, nullptr, i);
          }
          ValidateCurrentLight(lights);
        }
        RefreshListPalette(kLightsListPalette);
      }
    }
  } catch (const std::bad_alloc&) {
    DropNodesAfter(slot, lastNode);
    DropNamedItemsAfter(styles, lastStyle);
    if (colors && keptColors) {
      *colors = *keptColors;
      BuildColorShades(colors);
    }
    throw;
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
        else if (IsObjectPick(e.kind) && e.link < 0 && e.object >= 0 && e.object <= *w.project.lastObject &&
                 ObjectSlotInUse(&w.project.objects[e.object]))
          node = w.project.objects[e.object].groupNode;
        if (node >= 0 && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
      }
    }
    const std::int32_t lastNode = *gWindowRecords[slot].project.lastGroupNode;
    for (std::int32_t node : nodes) {
      if (CopyGroupSubtree(slot, node, slot, slot, CurrentGroupOf(slot), -1)) continue;
      // Memory ran out part-way: the copies made go, groups with them, and the duplicate is
      // given up whole with one memory alert (the step's guard keeps the selection).
      ProjectModel& p = gWindowRecords[slot].project;
      for (std::int32_t o = *p.lastObject; o > lastObject; --o) {
        if (ObjectSlotInUse(&p.objects[o])) DeleteObjects(slot, {o}, 1);
        --*p.lastObject;
      }
      DropNodesAfter(slot, lastNode);
      throw std::bad_alloc();
    }
    ClearPickList(slot, gWindowRecords[slot].pickList, 1);
    try {
      for (std::int32_t o = lastObject + 1; o <= *gWindowRecords[slot].project.lastObject; ++o) {
        if (!ObjectSlotInUse(&gWindowRecords[slot].project.objects[o])) continue;
        TransformObject(slot, o, &move, 0, 0);
        CountStep(slot, kStepCreated, o, &steps);
        std::int16_t index = -1;
        AddToPickList(slot, gWindowRecords[slot].pickList, -1, -1, -1, -1, kPickObject, o, -1, &index);
        DrawNewObjectInViews(slot, o);
      }
    } catch (const std::bad_alloc&) {
      // Given up whole: the step's guard undoes the copies' steps and takes the rest away.
      DropNodesAfter(slot, lastNode);
      throw;
    }
    DrawPickList(slot, gWindowRecords[slot].pickList, kHighlightColor, 0);
    gClipboardSource = slot;
  }
  // Each light copy is a step of the duplicate.
  if (AnyLightSelected(slot)) steps += TransformSelectedLights(slot, nullptr, &move, 1);
  AfterSteps(slot, steps, endBefore);
  RefreshListPalette(kGroupsListPalette);
  SetProjectModified(&gWindowRecords[slot]);
}

void GrabWindowImage(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  // The rectangle is dragged in the window: the Edit title goes back before it.
  HiliteMenu(0);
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
