// The depth-first walk every instance routine shares: the objects of an instance's
// definition level in order, nested instances composed with their parent and walked
// where they stand, each plain object handed to a visitor (its points in world
// coordinates when asked) and put back before the next. Nesting deeper than the
// libraries allow is not entered, so no walk runs away on a cyclic library.
#pragma once

#include <cstdint>

#include "base/errors.h"
#include "model/matrix.h"
#include "model/objectdirection.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"

// What a plain text keeps while it is placed by an instance (its geometry comes from
// its placement points when drawn).
struct InstanceTextSave {
  TextPlacementBlock placement;
  double height;
  std::uint8_t displayFlags;
  bool saved;
};
void PlaceInstanceText(std::int16_t window, ObjectRecord* object, const Matrix4* matrix, InstanceTextSave* save);
void RestoreInstanceText(ObjectRecord* object, const InstanceTextSave* save);

struct InstanceWalkOptions {
  std::int16_t load = 0;      // load levels that are not loaded
  std::int16_t progress = 0;  // passed to the lookup
  bool transform = false;     // plain objects' points moved into world coordinates
  bool decomposed = false;    // the levels' facetted copies instead of their objects
  bool boxes = false;         // a nested instance that cannot be shown gives its box
};

struct InstanceWalkItem {
  ObjectRecord* object;                   // the definition object, or a box object
  const SymbolLevel* level;               // the level it belongs to
  std::int32_t index;                     // its place in the level
  const SymbolInstanceRecord* instance;   // the composed instance whose level it is
  const Matrix4* matrix;                  // that instance's matrix
  std::int16_t depth;                     // 0 for the outermost instance's own level
  bool box;                               // the box of a nested instance
  bool mirrored;                          // that instance mirrors
};

// Lookup of the instance's level: 0 with the level, else the lookup's result.
inline std::int16_t InstanceWalkLevel(std::int16_t window, const SymbolInstanceRecord* instance,
                                      const InstanceWalkOptions& options, SymbolLevel** level) {
  *level = nullptr;
  SymbolDefinition* d = nullptr;
  const std::int16_t r = GetInstanceDefinition(window, instance, options.load, &d, options.progress);
  if (r != 0) return r;
  if (!d) return kInstanceNoDefinition;
  *level = &d->levels[instance->flags & kInstanceLevelMask];
  return 0;
}

// A walk ended because an object could not be placed for want of memory (told).
constexpr std::int16_t kInstanceWalkNoMemory = -1;

inline bool InstanceLookupBoxes(std::int16_t result) {
  return result == kInstanceLevelMissing || result == kInstanceNoLibrary || result == kInstanceNoDefinition;
}

// Walks the level of the instance object (a record whose symbol block may be a
// composed copy). visit(item) answers 0 to go on, anything else ends the walk with
// that value. The lookup's result when it fails, kInstanceWalkNoMemory when an object
// could not be placed, else 0 or the visitor's value.
template <class Visit>
std::int16_t WalkInstanceObjects(std::int16_t window, ObjectRecord* instanceObject, std::int16_t depth,
                                 const InstanceWalkOptions& options, const SymbolLevel* parentLevel,
                                 std::int32_t parentIndex, Visit& visit) {
  const SymbolInstanceRecord* instance = instanceObject->symbol;
  SymbolLevel* level = nullptr;
  // Nesting deeper than the libraries allow (a library that nests a definition in itself)
  // is not entered: the instance there stands as its box. The user is told once, not at
  // every redraw, until a library is opened again.
  const bool tooDeep = depth >= kSymbolNestingLimit;
  std::int16_t r = tooDeep ? kInstanceLevelMissing : InstanceWalkLevel(window, instance, options, &level);
  if (tooDeep && !gInstanceNestingReported) {
    gInstanceNestingReported = true;
    ReportMemoryError(1606, depth);
  }
  const bool mirrored = InstanceIsMirrored(instance);
  Matrix4 m;
  BuildInstanceMatrix(instance, &m);
  if (r != 0) {
    if (depth == 0 || !options.boxes || !InstanceLookupBoxes(r)) return r;
    ObjectRecord box = *instanceObject;
    MakeInstanceBoxObject(window, instance, &box);
    box.symbol = nullptr;
    box.text = nullptr;
    box.rounding = nullptr;
    if (mirrored) ReverseObjectDirection(-1, &box);
    InstanceWalkItem item{&box, parentLevel, parentIndex, instance, &m, static_cast<std::int16_t>(depth - 1), true,
                          mirrored};
    const std::int16_t v = visit(item);
    if (mirrored) ReverseObjectDirection(-1, &box);
    return v;
  }
  if (options.decomposed && !level->decomposed && level->objectCount > 0) {
    // The facetted copy is read on demand, without progress.
    const SymbolReference& ref = ReferenceTableOf(window)->entries[instance->reference];
    const std::int16_t loaded =
        LoadSymbolLevelObjects(window, ref.libraryIndex, ref.definitionIndex,
                               static_cast<std::int16_t>(instance->flags & kInstanceLevelMask), 0, true, false);
    if (loaded != 0) return loaded;
    if (!level->decomposed) return -1;
  }
  ObjectRecord* objects = options.decomposed ? level->decomposed : level->objects;
  if (!objects) return 0;
  for (std::int32_t i = 0; i < level->objectCount; ++i) {
    ObjectRecord* o = &objects[i];
    // The definition object is put back however its visit ends, a throw included: a
    // level left with the scratch points or a composed record would show them for good.
    struct PutBack {
      ObjectRecord* object;
      SymbolInstanceRecord saved{};
      ModelPoint* savedPoints = nullptr;
      InstanceTextSave text{};
      bool nested = false;
      ~PutBack() {
        RestoreDefinitionObject(object, nested ? &saved : nullptr, savedPoints);
        RestoreInstanceText(object, &text);
      }
    } put{o};
    // An object that cannot be placed (its points' scratch refused, the user told) ends
    // the walk: what follows would be told again, object by object.
    if (o->symbol) {
      if (ApplyInstanceToDefinitionObject(o, instance, &m, &put.saved, &put.savedPoints) != 0)
        return kInstanceWalkNoMemory;
      put.nested = true;
      r = WalkInstanceObjects(window, o, static_cast<std::int16_t>(depth + 1), options, level, i, visit);
      // A nested lookup failure only leaves that instance out.
      if (r != 0 && !InstanceLookupBoxes(r) && r != kInstanceBadReference) return r;
      continue;
    }
    if (options.transform) {
      PlaceInstanceText(window, o, &m, &put.text);
      if (ApplyInstanceToDefinitionObject(o, instance, &m, &put.saved, &put.savedPoints) != 0)
        return kInstanceWalkNoMemory;
    }
    InstanceWalkItem item{o, level, i, instance, &m, depth, false, mirrored};
    const std::int16_t v = visit(item);
    if (v != 0) return v;
  }
  return 0;
}

template <class Visit>
std::int16_t WalkInstanceObjects(std::int16_t window, ObjectRecord* instanceObject,
                                 const InstanceWalkOptions& options, Visit visit) {
  return WalkInstanceObjects(window, instanceObject, 0, options, nullptr, -1, visit);
}
