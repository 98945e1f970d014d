/*
 * Resolves an instance through its window's reference table to a library definition and detail
 * level, loading the level's objects when asked. It also lets a walk place a definition object
 * under a parent instance: apply, use the object, then restore, since the definition's own records
 * are changed in between. Plain objects borrow one scratch buffer for their moved points. The
 * remaining functions keep an instance's keyed texts in a growing array.
 */
#include "symbols/instances.h"

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/symboldata.h"
#include "toolbox/memory.h"

namespace {

// One buffer serves every plain object, so applying to a second one overwrites the first one's
// moved points; restore the first before going on.
ModelPoint* gInstanceScratchPoints = nullptr;
std::int32_t gInstanceScratchCapacity = 0;

}  // namespace

std::int16_t GetInstanceDefinition(std::int16_t window, const SymbolInstanceRecord* instance, std::int16_t load,
                                   SymbolDefinition** definition, std::int16_t progress) {
  if (definition) *definition = nullptr;
  SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!refs || !instance || instance->reference < 0 || instance->reference > refs->lastEntry)
    return kInstanceBadReference;
  const SymbolReference& r = refs->entries[instance->reference];
  if (r.libraryIndex == -1) return kInstanceNoLibrary;
  if (r.definitionIndex == -1) return kInstanceNoDefinition;
  SymbolLibrary* l = OpenLibrary(window, r.libraryIndex);
  if (!l || r.definitionIndex > l->lastDefinition) return kInstanceNoDefinition;
  SymbolDefinition* d = &l->definitions[r.definitionIndex];
  if (definition) *definition = d;
  const int level = instance->flags & 0xFF;
  // The definition's flags hold one bit per level: with low bits 101, levels 0 and 2 exist and
  // level 1 is refused.
  if (level > 2 || !((d->flags >> level) & 1)) return kInstanceLevelMissing;
  const std::int32_t count = d->levels[level].objectCount;
  if (count > 0) return 0;
  if (count < 0) return kInstanceLevelMissing;
  // A count of 0 means the objects are not loaded; without load that still returns 0, so callers
  // must check the count before using objects.
  if (!load) return 0;
  const std::int16_t library = r.libraryIndex, index = r.definitionIndex;
  const std::int16_t err =
      LoadSymbolLevelObjects(window, library, index, static_cast<std::int16_t>(level), progress, false, false);
  // Looked up again by index, because the load may have replaced what d pointed to.
  if (definition) *definition = LiveDefinition(window, library, index);
  return err;
}

std::int16_t ApplyInstanceToDefinitionObject(ObjectRecord* object, const SymbolInstanceRecord* parent,
                                             const Matrix4* parentMatrix, SymbolInstanceRecord* savedRecord,
                                             ModelPoint** savedPoints) {
  *savedPoints = nullptr;
  if (SymbolInstanceRecord* child = object->symbol) {
    *savedRecord = *child;
    Matrix4 own, composed;
    // Must run while the child still holds its own placement; the assignments below overwrite it.
    BuildInstanceMatrix(child, &own);
    MultiplyMatrices(&own, parentMatrix, &composed);
    ModelPoint origin, scales, angles;
    DecomposeMatrix(&composed, &origin, &scales, &angles);
    child->offset = origin;
    child->scale.x *= parent->scale.x, child->scale.y *= parent->scale.y, child->scale.z *= parent->scale.z;
    child->rotation.x += parent->rotation.x, child->rotation.y += parent->rotation.y;
    child->rotation.z += parent->rotation.z;
    return 0;
  }
  if (object->lastPoint < 0 || !object->points) return 0;
  const std::int32_t n = object->lastPoint + 1;
  if (EnsureArrayCapacity(&gInstanceScratchPoints, &gInstanceScratchCapacity, sizeof(ModelPoint), n, 20)) {
    ReportMemoryError(1604, n);
    return -1;
  }
  std::memcpy(gInstanceScratchPoints, object->points, sizeof(ModelPoint) * static_cast<std::size_t>(n));
  *savedPoints = object->points;
  // The definition's array stays as it was; the object merely points at the moved copy until
  // RestoreDefinitionObject swaps the pointer back.
  object->points = gInstanceScratchPoints;
  for (std::int32_t i = 0; i < n; ++i) TransformPoint(parentMatrix, &object->points[i]);
  return 0;
}

void RestoreDefinitionObject(ObjectRecord* object, const SymbolInstanceRecord* savedRecord, ModelPoint* savedPoints) {
  if (object->symbol && savedRecord) {
    *object->symbol = *savedRecord;
    return;
  }
  if (savedPoints) object->points = savedPoints;
}

std::int16_t SetInstanceText(SymbolInstanceRecord* instance, const char* text, std::int16_t key) {
  std::int16_t i = 0;
  for (; i <= instance->lastText; ++i)
    if (!instance->texts[i].text || instance->texts[i].key == key) break;
  if (i > instance->lastText) {
    std::int32_t capacity = instance->textCapacity;
    const std::int32_t before = capacity;
    // The new index is lastText + 1, so lastText + 2 entries are needed: an empty list (-1) asks
    // for 1.
    if (EnsureArrayCapacity(&instance->texts, &capacity, sizeof(InstanceTextEntry), instance->lastText + 2, 5)) {
      ReportMemoryError(1604, instance->lastText + 2);
      return -1;
    }
    // The slots must be empty before use, as their text and capacity are read ahead of the first
    // write.
    for (std::int32_t k = before; k < capacity; ++k) instance->texts[k] = InstanceTextEntry{-1, nullptr, 0};
    instance->textCapacity = static_cast<std::int16_t>(capacity);
    // If the text allocation below fails, this entry stays counted with a null text:
    // FindInstanceText skips it and a later call can fill it.
    i = ++instance->lastText;
  }
  InstanceTextEntry& e = instance->texts[i];
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
  // The extra byte is the terminator: "Door" needs 5.
  if (e.capacity < length + 1) {
    std::int32_t capacity = e.capacity;
    if (EnsureArrayCapacity(&e.text, &capacity, 1, length + 1, 10)) {
      ReportMemoryError(1604, length);
      return -1;
    }
    e.capacity = capacity;
  }
  std::memcpy(e.text, text, static_cast<std::size_t>(length) + 1);
  e.key = key;
  return 0;
}

std::int16_t FindInstanceText(const SymbolInstanceRecord* instance, std::int16_t key, std::int16_t* index) {
  *index = -1;
  for (std::int16_t i = 0; i <= instance->lastText; ++i) {
    const InstanceTextEntry& e = instance->texts[i];
    // An entry with an empty text counts as not found.
    if (e.text && e.text[0] && e.key == key) {
      *index = i;
      return 1;
    }
  }
  return 0;
}
