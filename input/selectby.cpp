/*
 * Applies the window's selection criteria to its objects and groups and changes its pick list
 * accordingly. SelectByCriteria runs the dialog, which edits the criteria record in place, then
 * boils the record down to a Prepared and tests the objects one by one with MeetsCriteria. When
 * names of groups count as well, SelectGroupsByName walks the group tree from its root. Adding and
 * removing both go through AddToPickList, since its result also tells where an existing entry
 * sits. The window's records are reached through gWindowRecords, and gCriteriaWindow must be set
 * before the dialog runs.
 */
#include "input/selectby.h"

#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/selectcriteria.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "platform/win32/strings.h"
#include "platform/win32/user.h"
#include "solids/objecttype.h"
#include "symbols/instances.h"
#include "symbols/libraries.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kGhostedFlag = 1;
constexpr std::int16_t kTransparentFlag = 2;
constexpr std::int16_t kNoShadowsFlag = 4;
constexpr std::int16_t kLockedFlag = 8;
constexpr std::int16_t kAddMode = 2;
constexpr std::int16_t kRemoveMode = 1;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Changes A to Z in place and leaves other bytes alone, so accented letters still compare with
// their case even under Ignore Case.
void LowerCase(char* text) {
  for (char* c = text; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

// The pattern is tried at each start where it still fits: 3 bytes in a name of 5 gives starts 0, 1
// and 2. An empty pattern matches at once, because comparing zero bytes succeeds.
bool Contains(const char* name, std::int32_t nameLength, const char* pattern, std::int32_t patternLength) {
  for (std::int32_t i = 0; i + patternLength <= nameLength; ++i)
    if (std::memcmp(name + i, pattern, static_cast<std::size_t>(patternLength)) == 0) return true;
  return false;
}

// The display word of an instance: bits 0-4 detail level, 8-9 colour display, 10
// definition layers.
std::int32_t DisplayWord(const SymbolInstanceRecord* instance) { return instance->flags; }

// lastEntry is the index of the last entry, so it is itself valid. Null stands for an instance
// without a usable reference, and the callers must allow for it.
const SymbolReference* ReferenceOf(const WindowRecord& w, const SymbolInstanceRecord* instance) {
  const SymbolReferenceTable* refs = w.symbolReferences;
  if (!refs || !refs->entries || instance->reference < 0 || instance->reference > refs->lastEntry) return nullptr;
  return refs->entries + instance->reference;
}

// The object's shape type with a text block of an object kind set aside.
std::int16_t ShapeType(const ObjectRecord& o) {
  // The copy is shallow: clearing its text pointer hides the text from GetObjectType while the
  // object in the project keeps it. The low six bits of the kind decide, so 0x42 gives 2 and is
  // set aside, while 0x41 gives 1 and stays.
  ObjectRecord copy = o;
  if (copy.text && (copy.text->kind & 0x3F) >= 2) copy.text = nullptr;
  return GetObjectType(&copy);
}

// What the object loop needs from the criteria, worked out once per run. The name is a copy, so
// lower-casing it for the comparison leaves the user's spelling in the record.
struct Prepared {
  bool solids, surfaces, open, closed, shape;
  char name[kCriteriaNameSize];
  std::int32_t nameLength;
  bool objectNames, groupNames, ignoreCase;
  std::int16_t colors;
};

// The criteria that are on must hold together, and those that are off are passed over. Being
// pickable, unlocked and of a wanted ghosting is required whatever the criteria say.
bool MeetsCriteria(std::int16_t window, std::int32_t i, const SelectionCriteria& c, const Prepared& p) {
  const WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[i];
  if (!IsObjectPickable(window, i, -1, nullptr)) return false;
  const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
  if (flags & kLockedFlag) return false;
  const std::int32_t on = c.criteriaOn;
  // lastFace is an index, so the count is one more: lastFace 5 means 6 faces and passes limits of
  // 6 to 6.
  if ((on & kCriterionFaces) && (o.lastFace + 1 < c.minimumFaces || o.lastFace + 1 > c.maximumFaces)) return false;
  if (!(c.applyTo & ((flags & kGhostedFlag) ? 2 : 1))) return false;
  if ((on & kCriterionTransparency) && ((flags & kTransparentFlag) ? 1 : 0) != c.transparency) return false;
  // The object flag says the opposite of the criterion: when set the object casts no shadows, so
  // it turns into 0 before the comparison.
  if ((on & kCriterionShadows) && ((flags & kNoShadowsFlag) ? 0 : 1) != c.shadows) return false;
  if (on & kCriterionStyle) {
    const std::int32_t display = o.symbol ? (DisplayWord(o.symbol) >> 8) & 3 : 0;
    if (o.symbol && display != 0) {
      // An instance may show several colours, so a single unwanted one rules it out. Colour
      // numbers start at 1 and the flags at 0, hence the -1.
      for (std::int16_t color = 1; color <= p.colors; ++color)
        if (!c.styleFlags[color - 1] && InstanceShowsColor(window, i, static_cast<std::int16_t>(color - 1))) return false;
    } else {
      // Only the colours of the table can be wanted.
      const std::int16_t color = GetObjectAttributeShort(&o, kTagColor);
      if (color < 1 || color > kCriteriaStyleFlags || !c.styleFlags[color - 1]) return false;
    }
  }
  if (on & kCriterionSmoothing) {
    SmoothingRecord smoothing{};
    // An object without a smoothing record counts as not smoothed and so can meet the criterion
    // when smoothing is wanted off.
    const bool has = GetObjectSmoothing(&o, o.ring, &smoothing) == 0;
    const bool smoothed = has && (smoothing.flags & kSmoothingOn);
    if (smoothed != ((c.smoothing & kSmoothingOn) != 0)) return false;
    if (smoothed) {
      const bool all = smoothing.flags & kSmoothAll;
      if (all != ((c.smoothing & kSmoothAll) != 0)) return false;
      // When smoothing is not of the whole object, one method in common is enough: an object
      // smoothed by angle and by face passes if just one of these is wanted.
      if (!all && !(smoothing.flags & c.smoothing & (kSmoothByAngle | kSmoothByFace | kSmoothBySides))) return false;
    }
  }
  if (on & kCriterionLayer) {
    if (o.symbol && InstanceShowsDefinitionLayers(o.symbol)) {
      const std::int16_t lastLayer = w.layers ? w.layers->lastLayer : -1;
      for (std::int16_t layer = 0; layer <= lastLayer; ++layer) {
        bool wanted = false;
        for (std::int16_t k = 0; k <= c.lastLayer && !wanted; ++k) wanted = c.layers[k] == layer;
        if (!wanted && InstanceShowsLayer(window, i, layer)) return false;
      }
      // With no layer wanted nothing passes, not even an instance that shows none of the layers
      // and so got through the loop.
      if (c.lastLayer < 0) return false;
    } else {
      bool wanted = false;
      for (std::int16_t k = 0; k <= c.lastLayer && !wanted; ++k) wanted = c.layers[k] == o.layer;
      if (!wanted) return false;
    }
  }
  // The types are alternatives, unlike the criteria around them: one that fits is enough. The
  // shape type is worked out last, and only if the earlier tests failed and a shape is wanted.
  if (on & kCriterionTypes) {
    const std::int32_t t = c.objectTypes;
    bool pass = false;
    if ((t & kTypeSymbols) && o.symbol && InstanceMatchesCriteria(window, i, &c.symbol)) pass = true;
    if (!pass && (t & kTypeControlMeshes) && o.controlParameters && o.lastControl > 0 && !o.text) pass = true;
    if (!pass && (t & kTypeControlCurves) && o.controlParameters && o.lastControl == 0 && !o.text) pass = true;
    if (!pass && (t & kTypeText) && o.text) pass = true;
    if (!pass && p.shape) {
      const std::int16_t type = ShapeType(o);
      pass = (p.solids && type == 8) || (p.surfaces && (type == 3 || type == 4)) || (p.open && type == 2) ||
             (p.closed && type == 1);
    }
    if (!pass) return false;
  }
  if (on & kCriterionName) {
    // A name criterion aimed at groups alone turns down every object here; SelectGroupsByName then
    // does the selecting.
    if (!p.objectNames) return false;
    char name[kCriteriaNameSize] = {};
    if (GetObjectName(&o, o.ring, kTagName, name) == 0) {
      if (p.ignoreCase) LowerCase(name);
      if (!NameMatches(p.name, name, c.matchMode, p.nameLength, static_cast<std::int32_t>(std::strlen(name))))
        return false;
    }
  }
  return true;
}

}  // namespace

std::int16_t NameMatches(const char* pattern, const char* name, std::int16_t matchMode, std::int32_t patternLength,
                         std::int32_t nameLength) {
  // A name shorter than the pattern can neither equal nor contain it, so the two negative modes
  // succeed and the others fail. This also keeps the offset of mode 2 from going below zero.
  if (nameLength < patternLength) return matchMode == 4 || matchMode == 5 ? 1 : 0;
  switch (matchMode) {
    case 0:
      return Contains(name, nameLength, pattern, patternLength) ? 1 : 0;
    case 1:
      return std::memcmp(name, pattern, static_cast<std::size_t>(patternLength)) == 0 ? 1 : 0;
    case 2:
      return std::memcmp(name + nameLength - patternLength, pattern, static_cast<std::size_t>(patternLength)) == 0 ? 1
                                                                                                                  : 0;
    case 3:
      return win32::lstrcmpA(name, pattern) == 0 ? 1 : 0;
    case 4:
      return win32::lstrcmpA(name, pattern) != 0 ? 1 : 0;
    case 5:
      return Contains(name, nameLength, pattern, patternLength) ? 0 : 1;
    default:
      return 0;
  }
}

std::int16_t InstanceMatchesCriteria(std::int16_t window, std::int32_t instance, const SymbolInstanceCriteria* s) {
  const WindowRecord& w = gWindowRecords[window];
  const SymbolInstanceRecord* block = w.project.objects[instance].symbol;
  if (!block) return 0;
  const std::int32_t display = DisplayWord(block);
  // The two display bits pick one of the wanted bits from bit 3 up: display 0 tests bit 3 (8),
  // display 2 tests bit 5 (32).
  if ((s->criteriaOn & kSymbolColorDisplay) && !(s->wanted & (1 << (3 + ((display >> 8) & 3))))) return 0;
  if ((s->criteriaOn & kSymbolLayerDisplay) &&
      ((display & (1 << 10)) != 0) != ((s->wanted & kWantedDefinitionLayers) != 0))
    return 0;
  if ((s->criteriaOn & kSymbolDetail) && !(s->wanted & (1 << (display & 0x1F)))) return 0;
  const SymbolReference* reference = ReferenceOf(w, block);
  auto among = [](const char* name, const char (*names)[kCriteriaSymbolNameSize], std::int16_t last) {
    // A null name is among no names, so an instance without a reference fails the library and
    // definition criteria when they are on.
    for (std::int16_t k = 0; name && k <= last; ++k)
      if (win32::lstrcmpA(name, names[k]) == 0) return true;
    return false;
  };
  if ((s->criteriaOn & kSymbolLibrary) && !among(reference ? reference->libraryName : nullptr, s->libraries, s->lastLibrary))
    return 0;
  if ((s->criteriaOn & kSymbolDefinition) &&
      !among(reference ? reference->definitionName : nullptr, s->definitions, s->lastDefinition))
    return 0;
  return 1;
}

void SelectGroupsByName(std::int16_t window, std::int32_t node, std::int16_t mode, std::int16_t matched,
                        std::int16_t matchMode, const char* pattern, std::int32_t patternLength,
                        std::int16_t ignoreCase, std::int16_t ghostChoice) {
  const ProjectModel& p = gWindowRecords[window].project;
  if (node < 0 || !p.lastGroupNode || node > *p.lastGroupNode) return;
  const GroupNode& n = p.groupNodes[node];
  if ((n.kind != kNodeGroup && n.kind != kNodeGroup2) || n.item < 0) return;
  const std::int32_t last = *p.lastGroupNode;
  std::int32_t child = n.item;
  // The children form a list linked by next, which may close on its first node. The walk stops
  // there, at an index out of range, or after as many steps as the tree has nodes, so bad links
  // cannot keep it running.
  for (std::int32_t k = 0; k <= last && child >= 0 && child <= last; ++k) {
    const GroupNode c = gWindowRecords[window].project.groupNodes[child];
    if (IsGroupPickable(window, child, ghostChoice, nullptr)) {
      if (c.kind == kNodeGroup || c.kind == kNodeGroup2) {
        bool match = matched != 0;
        if (!match) {
          char name[kCriteriaNameSize] = {};
          if (GetGroupName(window, child, kTagName, name) == 0 && name[0]) {
            if (ignoreCase) LowerCase(name);
            match = NameMatches(pattern, name, matchMode, patternLength, static_cast<std::int32_t>(std::strlen(name)));
          }
        }
        if (match) {
          PickList* list = gWindowRecords[window].pickList;
          std::int16_t index = -1;
          // When the group is already listed, index receives its entry; when it is new, its entry
          // is the last. Removing thus needs no search of its own: the group is added if absent,
          // then taken out.
          const std::int16_t added = AddToPickList(window, list, -1, -1, -1, -1, kPickGroup, -1, child, &index);
          const std::int16_t entry = added == 1 ? list->last : index;
          if (mode == kRemoveMode && entry >= 0) RemoveFromPickList(window, list, entry);
          // Passing 1 carries the match down, so groups nested in a matching group are taken
          // without a look at their own names, and their objects with them.
          SelectGroupsByName(window, child, mode, 1, matchMode, pattern, patternLength, ignoreCase, ghostChoice);
        } else {
          SelectGroupsByName(window, child, mode, 0, matchMode, pattern, patternLength, ignoreCase, ghostChoice);
        }
      } else if (c.kind == kNodeObject && matched && c.item >= 0) {
        // The members link to their group's entry (found again: the list may have moved).
        std::int16_t group = -1;
        const PickList* list = gWindowRecords[window].pickList;
        for (std::int16_t i = 0; i <= list->last && group < 0; ++i)
          if (list->entries[i].kind == kPickGroup && list->entries[i].subEntity == node) group = i;
        PickGroupMemberObject(window, c.item, -1, -1, mode, group, 1);
      }
    }
    child = gWindowRecords[window].project.groupNodes[child].next;
    if (child == n.item) break;
  }
}

std::int16_t SelectByCriteria(std::int16_t window) {
  if (!ValidSlot(window) || !gWindowRecords[window].selectionCriteria || !gWindowRecords[window].pickList) return 0;
  SpinBusyCursor(0);
  // The dialog procedure and its list builders find their window through this global, so it must
  // be set before RunDialog.
  gCriteriaWindow = window;
  const std::int32_t result = RunDialog(kSelectionCriteriaDialog);
  if (result != 1) {
    SpinBusyCursor(2);
    return 0;
  }
  const SelectionCriteria& c = *static_cast<SelectionCriteria*>(gWindowRecords[window].selectionCriteria);
  Prepared p{};
  p.solids = c.objectTypes & kTypeSolids;
  p.surfaces = c.objectTypes & kTypeSurfaces;
  p.open = c.objectTypes & kTypeOpen;
  p.closed = c.objectTypes & kTypeClosed;
  // Surfaces alone means both open and closed, so shape types 1 to 4 pass. With Surfaces and Open
  // but not Closed, the general flag is cleared and just type 2 passes.
  if (p.surfaces && !p.open && !p.closed)
    p.open = p.closed = true;
  else if (p.surfaces)
    p.surfaces = false;
  p.shape = p.solids || p.surfaces || p.open || p.closed;
  std::snprintf(p.name, sizeof p.name, "%s", c.name);
  p.ignoreCase = c.nameOptions & kIgnoreCase;
  if (p.ignoreCase) LowerCase(p.name);
  p.nameLength = static_cast<std::int32_t>(std::strlen(p.name));
  const std::uint16_t which = c.nameOptions & 3;
  p.objectNames = which != kNamesOfGroups;
  p.groupNames = which != kNamesOfObjects;
  const WindowColorTable* table =
      gWindowRecords[window].colorTable ? gWindowRecords[window].colorTable : gDefaultColorTable;
  // Capped at the size of styleFlags, because MeetsCriteria indexes that array with colour numbers
  // up to this count.
  p.colors = table ? std::min<std::int16_t>(table->colorCount, kCriteriaStyleFlags) : 0;

  const std::int32_t last = gWindowRecords[window].project.lastObject ? *gWindowRecords[window].project.lastObject : -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    SpinBusyCursor(1);
    if (!ObjectSlotInUse(&gWindowRecords[window].project.objects[i])) continue;
    if (!MeetsCriteria(window, i, c, p)) continue;
    PickList* list = gWindowRecords[window].pickList;
    // Picked by area, the object is in the list under the area-object kind: removed too.
    bool pickedByArea = false;
    // Runs from the end so that a removal does not shift entries still to be visited.
    for (std::int16_t k = list->last; !c.add && k >= 0; --k)
      if (list->entries[k].kind == kPickAreaObject && list->entries[k].object == i) {
        RemoveFromPickList(window, list, k);
        pickedByArea = true;
      }
    std::int16_t index = -1;
    const std::int16_t added = AddToPickList(window, list, -1, -1, -1, -1, kPickObject, i, 1, &index);
    // Neither added nor found means that the list could not take the entry. The partial selection
    // is dropped rather than left looking complete.
    if (added == 0 && index < 0) {
      ClearPickList(window, list, 1);
      SpinBusyCursor(2);
      return 0;
    }
    if (c.add) continue;
    // The object is in the list by now, whether it was before or not, so the entry can be taken
    // out by its place.
    RemoveFromPickList(window, list, added == 1 ? list->last : index);
    // Just the objects that were picked before the call are redrawn in their own colour; one added
    // a moment ago was not yet highlighted.
    if (added == 0 || pickedByArea) {
      const WindowRecord& w = gWindowRecords[window];
      if (table) DrawObjectWireframe(window, i, ObjectColorSlot(table, &w.project.objects[i], -1), 1);
    }
  }
  if ((c.criteriaOn & kCriterionName) && p.groupNames) {
    // applyTo becomes the group walk's choice: 3 (both) gives -1, 1 (unghosted) gives 0 and 2
    // (ghosted) gives 1.
    const std::int16_t ghostChoice = (c.applyTo & 3) == 3 ? -1 : (c.applyTo & 1) ? 0 : 1;
    SelectGroupsByName(window, 0, c.add ? kAddMode : kRemoveMode, 0, c.matchMode, p.name, p.nameLength,
                       p.ignoreCase ? 1 : 0, ghostChoice);
  }
  DrawPickList(window, gWindowRecords[window].pickList, kHighlightColor, 0);
  SpinBusyCursor(2);
  return 1;
}
