/*
 * Runs two tools over the window's pick list and asks for unique names for mapping and decal
 * records. Each tool first checks the whole pick and refuses it on the first unsuitable entry,
 * then goes through the objects one by one, recording an undo step before changing or editing
 * each. With nothing picked, the tool picks at the clicked point and clears that pick when done.
 * Dialogs get their object through globals such as gTextureDialogObject, so these must be set
 * before RunDialog. Steps for several objects are closed with one compound step.
 */
#include "tools/materials/texturemaptool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/strings.h"
#include "base/stringlists.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/modelgeometry.h"
#include "symbols/instancedisplay.h"
#include "toolbox/dialogs.h"
#include "tools/options/namedialogs.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kMapToolInappropriate = 6;
constexpr std::int16_t kMapToolSymbolColours = 7;
constexpr std::int16_t kMapToolNotCMesh = 11;
constexpr std::int16_t kNameDialog = 2919;
constexpr std::int16_t kTextureMapControlsDialog = 8008;
constexpr std::int16_t kNameAlert = 172;
constexpr char kMapToolObjectName[] = "Object";
constexpr std::int16_t kDecalsDialog = 8071;
constexpr std::int16_t kDecalToolInappropriate = 13;
constexpr std::int16_t kDecalToolSymbolColours = 14;

// lastObject points to the highest index, not a count, so index == *lastObject is still valid.
// Null covers a missing project, an index out of range and a free slot.
ObjectRecord* MapToolObject(std::int16_t window, std::int32_t index) {
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || index < 0 || index > *p.lastObject || !ObjectSlotInUse(&p.objects[index])) return nullptr;
  return &p.objects[index];
}

// A null string becomes "", because std::string must not be built from a null pointer.
std::string MapToolText(std::int16_t list, std::int16_t index) {
  const char* s = GetIndCString(list, index);
  return s ? s : "";
}

// Any kind other than kNameTextureGroups is read as DecalRecord, so kind must match the real array
// type; i is not checked.
const char* ItemName(const void* items, std::int16_t kind, std::int32_t i) {
  if (kind == kNameTextureGroups) return static_cast<const TextureMapping*>(items)[i].name;
  return static_cast<const DecalRecord*>(items)[i].name;
}

// The comparison stops at kMappingNameSize, so a stored name that fills its field without a
// terminator is not read past its end. Null items count as no names taken.
bool NameTaken(const void* items, std::int32_t count, std::int16_t kind, const char* name) {
  for (std::int32_t i = 0; items && i < count; ++i)
    if (std::strncmp(ItemName(items, kind, i), name, kMappingNameSize) == 0) return true;
  return false;
}

void NameMessage(const std::string& text) {
  SetAlertText(text.c_str());
  ShowAlert(kNameAlert, 2);
  EmptyParamTexts();
}

}  // namespace

void DoTextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t) { TextureMapTool(window, h, v); }

void DoDecalTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t) { RunDecalTool(window, h, v); }

void TextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  PickList* list = gWindowRecords[window].pickList;
  if (!list) return;
  bool pickedHere = false;
  if (list->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    // Any pick level other than object or group falls back to object.
    const std::int16_t level =
        gCurrentPickLevel == kPickObject || gCurrentPickLevel == kPickGroup ? gCurrentPickLevel : kPickObject;
    PickEntityAtPoint(window, level, &local, 0);
    pickedHere = true;
    if (list->last < 0) return;
  }
  const bool adjust = (gTextureMapToolFlags & kTextureToolAdjust) != 0;
  bool notCMesh = false;
  std::int16_t bad = 0;
  // This pass changes no object, so a refusal leaves the whole pick as it was. Group entries are
  // passed over here and in the second loop.
  for (std::int16_t i = 0; i <= list->last && !bad; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kPickGroup) continue;
    const ObjectRecord* o = IsObjectPick(e.kind) ? MapToolObject(window, e.object) : nullptr;
    if (!o) {
      bad = kMapToolInappropriate;
    } else if (o->symbol && (o->symbol->flags & kInstanceColorMask)) {
      // Matters just where a new mapping would be made: an object that already has one, with
      // adjust off, keeps it and raises no warning.
      bad = kMapToolSymbolColours;
    } else if (gTextureMapOptions.kind == kMappingParametric && !IsUniformControlledMesh(o) &&
               (GetTextureMapping(o, o->ring, nullptr) != 0 || adjust)) {
      notCMesh = true;
    }
  }
  if (bad) {
    ShowError(kRenderWarningList, bad);
    if (pickedHere) ClearPickList(window, list, 1);
    return;
  }
  if (notCMesh) ShowError(kRenderWarningList, kMapToolNotCMesh);
  std::int32_t steps = 0;
  TextureMapping work{};
  // The current mapping points at this frame's record only while the frame lasts: memory
  // refused part-way unwinds through here, and the next dialog would read what is gone.
  struct CurrentMapping {
    // Both values are captured when current is constructed, so it has to be declared before
    // gCurrentMapping is pointed at work.
    TextureMapping* saved = gCurrentMapping;
    std::int16_t window = gCurrentWindow;
    ~CurrentMapping() {
      gCurrentMapping = saved;
      gCurrentWindow = window;
      gTextureDialogObject = nullptr;
    }
  } current;
  gCurrentMapping = &work;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    // A copy, not a reference, so the entry stays the same even if the pick list changes while the
    // dialog runs.
    const PickEntry e = list->entries[i];
    if (!IsObjectPick(e.kind)) continue;
    ObjectRecord* o = MapToolObject(window, e.object);
    if (!o) continue;
    DropInvalidParametricMapping(o);
    // Recorded before any mapping is removed, because Cancel brings the old mappings back from
    // this step.
    RecordUndoStep(window, kStepObjectChanged, e.object);
    ++steps;
    // GetTextureMapping returns 0 when the object has a mapping, which is then in work; with
    // adjust on, the tool options overwrite it below.
    const bool has = GetTextureMapping(o, o->ring, &work) == 0;
    const bool removed = has && adjust;
    if (!has || adjust) {
      if (has) {
        for (std::int32_t f = 0; f <= o->lastFace; ++f) SetTextureMapping(o, &o->faces[f].ring, nullptr, 0);
        SetTextureMapping(o, &o->ring, nullptr, 0);
      }
      work = gTextureMapOptions;
      // Decided per object: in a mixed pick a uniform controlled mesh still gets the parametric
      // mapping, while the others fall back to cubic with the default size.
      if (notCMesh) {
        if (IsUniformControlledMesh(o)) {
          work.kind = kMappingParametric;
        } else {
          work.kind = kMappingCubic;
          work.uSize = work.vSize = DefaultMappingSize();
        }
      }
      // lastPoint is the highest index, hence the + 1. On failure the loop ends, but the code
      // after it still groups the steps and clears the pick.
      if (!ReserveMappingPoints(o->lastPoint + 1)) break;
      if (work.flags & kMappingOriginAtCentre) CentreTextureMapping(window, o, &work);
      // Taken after centring, so that the matrix reflects the moved origin.
      Matrix4 inverse;
      CurrentMappingMatrix(&inverse, true);
      // The last argument selects the direction, 1 across and 2 up. With the by-size flag the size
      // is kept and the tiles are fitted; otherwise the size follows from the tile counts.
      if (work.flags & kMappingAcrossBySize)
        FitTilesToSize(o, &inverse, 1);
      else
        FitSizeToTiles(o, &inverse, work.uTiles, work.vTiles, 1);
      if (work.flags & kMappingUpBySize)
        FitTilesToSize(o, &inverse, 2);
      else
        FitSizeToTiles(o, &inverse, work.uTiles, work.vTiles, 2);
      // A parametric mapping is stored with tile counts as its sizes.
      if (work.kind == kMappingParametric) {
        // For example, a fitted size of 0.25 is stored as 4.
        work.uSize = MappingReciprocal(work.uSize);
        work.vSize = MappingReciprocal(work.vSize);
      }
      // With the edit flag on, nothing is stored here; the dialog gets work through
      // gCurrentMapping.
      if (!(gTextureMapToolFlags & kTextureToolEdit)) SetTextureMapping(o, &o->ring, &work, 0);
    }
    gTextureMapObject = e.object;
    gTextureDialogObject = o;
    if (gTextureMapToolFlags & kTextureToolEdit) {
      const std::int16_t savedWindow = gCurrentWindow;
      gCurrentWindow = window;
      const std::int32_t answer = RunDialog(kTextureMapControlsDialog);
      gCurrentWindow = savedWindow;
      gTextureDialogObject = nullptr;
      // Any answer but 1 also ends the loop, so the remaining objects are not visited, while those
      // already confirmed keep their changes.
      if (answer != 1) {
        // Cancel leaves the object as it was: mappings taken away for the new
        // parameters come back from the object's step, which then counts no more.
        if (removed) {
          // Undoing would leave the cancelled change available for redo, so the redo journal is
          // cleared and the menu text refreshed.
          WindowRecord& w = gWindowRecords[window];
          UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
          ClearRedoJournal();
          RefreshUndoMenuText(window);
        } else {
          DiscardLastUndoStep(window);
        }
        --steps;
        break;
      }
    }
    RedrawObjectInViews(window, e.object, 4);
  }
  // Three changed objects give three steps plus a compound step holding 3, so they are undone
  // together. A single step needs no wrapper.
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (pickedHere) ClearPickList(window, list, 1);
  FreeMappingPoints();
}

void RunDecalTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  if (!list) return;
  bool pickedHere = false;
  if (list->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel == kPickGroup ? kPickGroup : kPickObject, &local, 0);
    pickedHere = true;
    if (list->last < 0) return;
  }
  // The second loop indexes objects without checking again, so every object entry has to pass here
  // first.
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kPickGroup) continue;
    // The order matters: lastObject and the index range are tested before the slot is read.
    const bool object = IsObjectPick(e.kind) && w.project.lastObject && e.object >= 0 &&
                        e.object <= *w.project.lastObject && ObjectSlotInUse(&w.project.objects[e.object]);
    std::int16_t bad = 0;
    if (!object)
      bad = kDecalToolInappropriate;
    else if (w.project.objects[e.object].symbol && (w.project.objects[e.object].symbol->flags & kInstanceColorMask))
      bad = kDecalToolSymbolColours;
    if (bad) {
      ShowError(kRenderWarningList, bad);
      if (pickedHere) ClearPickList(window, list, 1);
      return;
    }
  }
  std::int32_t steps = 0;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry e = list->entries[i];
    if (!IsObjectPick(e.kind)) continue;
    gTextureMapObject = e.object;
    gTextureDialogObject = &w.project.objects[e.object];
    RecordUndoStep(window, kStepObjectChanged, e.object);
    if (RunDialog(kDecalsDialog) != 1) {
      // Cancel leaves the object as it was: its step goes.
      DiscardLastUndoStep(window);
      break;
    }
    // Counted after the dialog is confirmed, so a cancelled object needs no correction.
    ++steps;
    RedrawObjectInViews(window, e.object, 4);
  }
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (pickedHere) ClearPickList(window, list, 1);
}

// Proposes a name, runs the dialog, then tests the typed text for emptiness, length and
// duplicates. name is written just on success, so every return of 1 leaves it untouched.
std::int16_t AskUniqueItemName(const void* items, std::int32_t count, std::int16_t kind, char* name,
                               std::int16_t flags) {
  std::string proposal;
  if (flags & kNameRename) {
    // strnlen bounds the read in case the old name fills its field without a terminator.
    proposal.assign(name, strnlen(name, kMappingNameSize));
  } else {
    const std::string pattern = MapToolText(8040, kind == kNameTextureGroups ? 19 : 30);
    // With three items the first try is 4, then 5 if that name exists. The pattern has to take one
    // int.
    for (std::int32_t k = count + 1;; ++k) {
      char candidate[64];
      std::snprintf(candidate, sizeof candidate, pattern.c_str(), k);
      if (!NameTaken(items, count, kind, candidate)) {
        proposal = candidate;
        break;
      }
    }
  }
  char trimmed[256];
  std::snprintf(trimmed, sizeof trimmed, "%s", proposal.c_str());
  TrimBlanks(trimmed);
  unsigned char prompt[256], empty[1] = {0};
  CToPascalString(MapToolText(8043, kind == kNameTextureGroups ? 3 : 7).c_str(), prompt);
  ParamText(prompt, empty, empty, empty);
  // gPromptedName carries the proposal into the dialog and the typed name back out, as a Pascal
  // string both ways.
  CToPascalString(trimmed, gPromptedName);
  const std::int32_t answer = RunDialog(kNameDialog);
  EmptyParamTexts();
  if (answer != ok) return 1;
  char typed[256];
  PascalToCString(gPromptedName, typed);
  TrimBlanks(typed);
  // A name of blanks alone counts as a cancel, without a message.
  if (!typed[0]) return 1;
  // The field includes the terminator: of its 32 bytes, 31 can hold text.
  if (std::strlen(typed) >= static_cast<std::size_t>(kMappingNameSize)) {
    char text[256];
    std::snprintf(text, sizeof text, MapToolText(1041, 36).c_str(), kMappingNameSize - 1);
    NameMessage(text);
    return 1;
  }
  // When renaming, the item's own name is in the list and would count as taken, so an unchanged
  // name is let through.
  const bool keepsOwn = (flags & kNameRename) && proposal == typed;
  // The reserved name is matched exactly, case included, and is refused even when a rename leaves
  // it unchanged.
  if ((!keepsOwn && NameTaken(items, count, kind, typed)) ||
      ((flags & kNameRefuseObject) && std::strcmp(typed, kMapToolObjectName) == 0)) {
    char text[512];
    std::snprintf(text, sizeof text, MapToolText(8041, 3).c_str(), typed);
    NameMessage(text);
    return 1;
  }
  // Clearing the whole field removes the old name's remains and keeps the last byte zero, which
  // strncpy is not given to write.
  std::memset(name, 0, kMappingNameSize);
  std::strncpy(name, typed, kMappingNameSize - 1);
  return 0;
}
