/*
 * Maintains a model window's symbol libraries, their definitions with three levels each, and the
 * reference table through which placed instances find them. An instance holds a reference index,
 * the entry holds names and table indices, and the instance's flags choose the level. Orders are
 * chains of 16-bit indices ending in -1, so sorting never moves a record. Deleted definitions and
 * closed libraries stay as flagged slots that LiveDefinition and OpenLibrary refuse. An entry with
 * definition index -1 waits by name until AttachWaitingReference gives it indices again.
 */
#include "model/symboltables.h"

#include <cstring>

#include "base/errors.h"
#include "base/units.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "platform/win32/strings.h"
#include "toolbox/memory.h"

namespace {

// Grows a 16-bit-counted array to hold index `need`, in chunks, cleared; 0 or -1.
std::int16_t GrowSymbolTableArray(void** array, std::int16_t* capacity, std::size_t itemSize, std::int32_t need,
                                  std::int16_t chunk) {
  // The value need is an index, so one equal to the capacity already calls for growth.
  if (need < *capacity) return 0;
  // With chunk 20, index 20 asks for 40 slots. A full array of 100 would get 120 here and is
  // raised to 150 below.
  std::int32_t wanted = (need / chunk + 1) * chunk;
  // Half again at least: a library read one definition at a time must not copy its table per chunk.
  if (wanted < *capacity + *capacity / 2) wanted = *capacity + *capacity / 2;
  // Capacities are 16-bit, so 32767 slots is the ceiling and index 32767 itself is refused.
  if (wanted > 0x7FFF) wanted = 0x7FFF;
  if (need >= wanted) return -1;
  auto* grown = NewPtrClear(static_cast<std::uint32_t>(itemSize * static_cast<std::size_t>(wanted)));
  // The old array and its capacity are still untouched here, so the table stays usable after a
  // failure.
  if (!grown) return -1;
  if (*array && *capacity > 0) std::memcpy(grown, *array, itemSize * static_cast<std::size_t>(*capacity));
  // Growth moves the array: pointers and references into it taken before the call are dead
  // afterwards and must be fetched again.
  if (*array) DisposePtr(static_cast<Ptr>(*array));
  *array = grown;
  *capacity = static_cast<std::int16_t>(wanted);
  return 0;
}

void FreeSymbolBlock(void* p) {
  if (p) DisposePtr(static_cast<Ptr>(p));
}

// Each object's own data goes before the block that holds the objects. The pointer is taken by
// reference and nulled, so a second call finds nothing to free.
void FreeLevelObjectArray(ObjectRecord*& objects, std::int32_t count) {
  if (!objects) return;
  for (std::int32_t i = 0; i < count; ++i) FreeObjectData(&objects[i]);
  DisposePtr(reinterpret_cast<Ptr>(objects));
  objects = nullptr;
}

}  // namespace

std::int16_t GrowSymbolArray(void** array, std::int16_t* capacity, std::size_t itemSize, std::int32_t need,
                             std::int16_t chunk) {
  return GrowSymbolTableArray(array, capacity, itemSize, need, chunk);
}

SymbolLibraryTable* LibraryTableOf(std::int16_t window) {
  if (window < 0 || window >= gWindowSlotCount || !gWindowRecords) return nullptr;
  WindowRecord& w = gWindowRecords[window];
  // Only model windows give a table; for other kinds the answer is null, as for a bad index.
  if (w.kind != kModelWindowKind) return nullptr;
  return w.symbolLibraries;
}

SymbolReferenceTable* ReferenceTableOf(std::int16_t window) {
  if (window < 0 || window >= gWindowSlotCount || !gWindowRecords) return nullptr;
  WindowRecord& w = gWindowRecords[window];
  if (w.kind != kModelWindowKind) return nullptr;
  return w.symbolReferences;
}

SymbolLibrary* OpenLibrary(std::int16_t window, std::int16_t library) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || !t->libraries || library < 0 || library > t->lastLibrary) return nullptr;
  SymbolLibrary* l = &t->libraries[library];
  // A closed library is still a slot in the table, yet it is treated as absent, so code that must
  // reach it goes through the table itself.
  return (l->flags & kLibraryClosed) ? nullptr : l;
}

// Checks window, library, closed flag, definition range and deleted flag in turn. The pointer
// lasts only until the definition array next grows.
SymbolDefinition* LiveDefinition(std::int16_t window, std::int16_t library, std::int16_t definition) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || !l->definitions || definition < 0 || definition > l->lastDefinition) return nullptr;
  SymbolDefinition* d = &l->definitions[definition];
  return (d->flags & kDefinitionDeleted) ? nullptr : d;
}

bool IsMetricProject(std::int16_t window) {
  if (window < 0 || window >= gWindowSlotCount || !gWindowRecords) return false;
  const UnitFormat* f = gWindowRecords[window].unitFormat;
  return f && f->unitType == 1;
}

// The return value tells only whether the window has a library table. An unknown name, or a closed
// library, returns 0 with *index at -1, so the caller must test the index.
std::int16_t FindSymbolDefinition(std::int16_t window, std::int16_t library, const char* name, std::int16_t level,
                                  std::int16_t* index, std::int16_t* hasLevel) {
  *index = -1;
  if (hasLevel) *hasLevel = 0;
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || !t->libraries) return -3;
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || !l->definitions) return 0;
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i) {
    const SymbolDefinition& d = l->definitions[i];
    if ((d.flags & kDefinitionDeleted) || win32::lstrcmpA(d.name, name) != 0) continue;
    *index = i;
    // Flag bits 0 to 2 tell which levels are filled: flags 5 has levels 0 and 2 but not 1. A
    // negative level asks only for the definition and reports 1.
    if (hasLevel) *hasLevel = level < 0 ? 1 : ((d.flags >> level) & 1);
    return 0;
  }
  return 0;
}

std::int16_t GetLibraryAtListPosition(std::int16_t window, std::int16_t position, std::int16_t* index) {
  *index = -1;
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || position < 0) return -1;
  std::int16_t i = t->firstInNameOrder;
  // The step count n limits the walk to as many steps as there are slots, so a chain that loops
  // back on itself still ends.
  for (std::int16_t n = 0; i >= 0 && i <= t->lastLibrary && n <= t->lastLibrary; ++n) {
    if (n == position) {
      *index = i;
      return 0;
    }
    i = t->libraries[i].nextInNameOrder;
  }
  return -1;
}

// The inverse of GetLibraryAtListPosition. A library that is not in the chain also gives -1.
std::int16_t GetLibraryListPosition(std::int16_t window, std::int16_t library, std::int16_t* position) {
  *position = -1;
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || library < 0) return -1;
  std::int16_t i = t->firstInNameOrder;
  for (std::int16_t n = 0; i >= 0 && i <= t->lastLibrary && n <= t->lastLibrary; ++n) {
    if (i == library) {
      *position = n;
      return 0;
    }
    i = t->libraries[i].nextInNameOrder;
  }
  return -1;
}

// Positions count along the chain, not along the array: the chain 4, 0, 2 has definition 0 at
// position 1.
std::int16_t GetDefinitionAtListPosition(std::int16_t window, std::int16_t library, std::int16_t position,
                                         std::int16_t* index) {
  *index = -1;
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || position < 0) return -1;
  std::int16_t i = l->firstInOrder;
  for (std::int16_t n = 0; i >= 0 && i <= l->lastDefinition && n <= l->lastDefinition; ++n) {
    if (n == position) {
      *index = i;
      return 0;
    }
    i = l->definitions[i].next;
  }
  return -1;
}

// Walks the same chain as GetDefinitionAtListPosition; UnlinkDefinitionFromOrder takes the failure
// for a definition outside the chain as its sign to change nothing.
std::int16_t GetDefinitionListPosition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t* position) {
  *position = -1;
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || definition < 0) return -1;
  std::int16_t i = l->firstInOrder;
  for (std::int16_t n = 0; i >= 0 && i <= l->lastDefinition && n <= l->lastDefinition; ++n) {
    if (i == definition) {
      *position = n;
      return 0;
    }
    i = l->definitions[i].next;
  }
  return -1;
}

void LinkLibraryInNameOrder(std::int16_t window, std::int16_t library, bool unlinkFirst) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || library < 0 || library > t->lastLibrary) return;
  SymbolLibrary* all = t->libraries;
  // Needed when the library is already in the chain, for instance after a new name: linking it
  // twice would overwrite its next index and cut off or loop the rest.
  if (unlinkFirst) {
    std::int16_t position = -1;
    if (GetLibraryListPosition(window, library, &position) == 0) {
      if (position == 0) {
        t->firstInNameOrder = all[library].nextInNameOrder;
      } else {
        std::int16_t previous = -1;
        // The chain runs one way only, so the predecessor is looked up by position.
        GetLibraryAtListPosition(window, static_cast<std::int16_t>(position - 1), &previous);
        if (previous >= 0) all[previous].nextInNameOrder = all[library].nextInNameOrder;
      }
    }
  }
  std::int16_t kept = -1;
  std::int16_t i = t->firstInNameOrder;
  for (std::int16_t n = 0; i >= 0 && i <= t->lastLibrary && n <= t->lastLibrary; ++n) {
    // Stops at the first name that sorts later, leaving kept on the last one that does not.
    // Putting Chair between Bath and Door ends with kept on Bath; equal names go in after the ones
    // already there.
    if (win32::lstrcmpA(all[library].name, all[i].name) < 0) break;
    kept = i;
    i = all[i].nextInNameOrder;
  }
  // No name sorts before this one, or the chain is empty, so the library becomes the new head.
  if (kept < 0) {
    all[library].nextInNameOrder = t->firstInNameOrder;
    t->firstInNameOrder = library;
  } else {
    all[library].nextInNameOrder = all[kept].nextInNameOrder;
    all[kept].nextInNameOrder = library;
  }
}

void UnlinkDefinitionFromOrder(std::int16_t window, std::int16_t library, std::int16_t definition) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return;
  std::int16_t position = -1;
  // A definition outside the chain is left as it is, which lets callers unlink without testing
  // first.
  if (GetDefinitionListPosition(window, library, definition, &position) != 0) return;
  if (position == 0) {
    l->firstInOrder = l->definitions[definition].next;
  } else {
    std::int16_t previous = -1;
    GetDefinitionAtListPosition(window, library, static_cast<std::int16_t>(position - 1), &previous);
    if (previous >= 0) l->definitions[previous].next = l->definitions[definition].next;
  }
  // Cleared only after the neighbour or the head has taken over the old next index.
  l->definitions[definition].next = -1;
}

void InsertDefinitionInNameOrder(std::int16_t window, std::int16_t library, std::int16_t definition,
                                 bool unlinkFirst) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || definition < 0 || definition > l->lastDefinition) return;
  // Must come before the walk, which would otherwise meet the definition itself in the chain.
  if (unlinkFirst) UnlinkDefinitionFromOrder(window, library, definition);
  SymbolDefinition* all = l->definitions;
  std::int16_t kept = -1;
  std::int16_t i = l->firstInOrder;
  for (std::int16_t n = 0; i >= 0 && i <= l->lastDefinition && n <= l->lastDefinition; ++n) {
    // The insertion point is right only if the chain is already sorted by name;
    // RebuildDefinitionOrder restores that from any order.
    if (win32::lstrcmpA(all[definition].name, all[i].name) < 0) break;
    kept = i;
    i = all[i].next;
  }
  if (kept < 0) {
    all[definition].next = l->firstInOrder;
    l->firstInOrder = definition;
  } else {
    all[definition].next = all[kept].next;
    all[kept].next = definition;
  }
}

void RebuildDefinitionOrder(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return;
  l->firstInOrder = -1;
  // The old links are dropped first, so deleted slots end at -1 and the insertions below build on
  // a clean chain.
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i) l->definitions[i].next = -1;
  // Each insertion walks from the head, so the cost grows with the square of the count.
  // Definitions with equal names come out in array order.
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i)
    if (!(l->definitions[i].flags & kDefinitionDeleted)) InsertDefinitionInNameOrder(window, library, i, false);
}

std::int16_t StoreDefinitionRecord(std::int16_t window, std::int16_t library, const char* name,
                                   const char* description, std::int32_t flags, std::int32_t position,
                                   std::int16_t* index) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  // An index within range overwrites that slot: name, position and flags are replaced, while
  // description, levels and chain place stay. Another value, such as -1, appends a definition and
  // returns its index.
  if (*index >= 0 && *index <= l->lastDefinition) {
    SymbolDefinition& d = l->definitions[*index];
    std::memset(d.name, 0, sizeof d.name);
    // Copying one byte less than the field after clearing it keeps the closing zero; longer names
    // are cut.
    std::strncpy(d.name, name, kSymbolNameSize - 1);
    d.position = position;
    d.flags = flags;
  } else {
    const std::int32_t need = l->lastDefinition + 1;
    if (GrowSymbolTableArray(reinterpret_cast<void**>(&l->definitions), &l->capacity, sizeof(SymbolDefinition), need,
                             20)) {
      ReportMemoryError(1601, need + 1);
      return -1;
    }
    const std::int16_t i = static_cast<std::int16_t>(need);
    // Taken after the growth above, which may have moved the array.
    SymbolDefinition& d = l->definitions[i];
    // Slots past lastDefinition can hold old data, since UnloadLibraryDefinitions lowers that
    // index and keeps the array.
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.name, name, kSymbolNameSize - 1);
    if (description) std::strncpy(d.description, description, kSymbolDescriptionSize - 1);
    d.flags = flags;
    d.position = position;
    d.next = -1;
    // Raised before the insertion, because InsertDefinitionInNameOrder refuses an index beyond
    // lastDefinition.
    l->lastDefinition = i;
    *index = i;
    if (l->flags & kLibraryNameOrder) {
      InsertDefinitionInNameOrder(window, library, i, false);
    } else {
      std::int16_t tail = -1;
      // Finds the last linked definition. Both the k < i test and the step count keep the walk
      // within the older slots.
      for (std::int16_t k = l->firstInOrder, n = 0; k >= 0 && k < i && n <= i; k = l->definitions[k].next, ++n)
        tail = k;
      if (tail >= 0)
        l->definitions[tail].next = i;
      else
        l->firstInOrder = i;
    }
  }
  if (ReferenceWaitsFor(window, library, *index)) MarkInstancesOfDefinition(window, library, *index, -1);
  return 0;
}

std::int16_t SetSymbolLevel(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level,
                            std::int16_t thumbnailSize, const std::uint8_t* thumbnail, const ModelPoint* origin,
                            const ModelPoint* scalePoint, const double box[6], std::int32_t levelFlags) {
  if (library < 0 || definition < 0) return -3;
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l || definition > l->lastDefinition || level < 0 || level > 2) return -3;
  SymbolDefinition& d = l->definitions[definition];
  SymbolLevel& v = d.levels[level];
  // Marks the level as filled before the thumbnail is handled, so if that block is refused the
  // caller gets -1 and a level without a thumbnail.
  d.flags |= 1 << level;
  v.origin = *origin;
  v.scalePoint = *scalePoint;
  // The box comes as three minimum coordinates followed by three maximum ones.
  v.boxMinimum = {box[0], box[1], box[2]};
  v.boxMaximum = {box[3], box[4], box[5]};
  v.flags = levelFlags;
  FreeSymbolBlock(v.thumbnail);
  // Pointer and size are emptied right after the free, so neither a missing new thumbnail nor a
  // failed allocation leaves them on the old block.
  v.thumbnail = nullptr;
  v.thumbnailSize = 0;
  if (thumbnailSize > 0 && thumbnail) {
    v.thumbnail = reinterpret_cast<std::uint8_t*>(NewPtr(static_cast<std::uint32_t>(thumbnailSize)));
    if (!v.thumbnail) {
      ReportMemoryError(1602, thumbnailSize);
      return -1;
    }
    std::memcpy(v.thumbnail, thumbnail, static_cast<std::size_t>(thumbnailSize));
    v.thumbnailSize = thumbnailSize;
  }
  return 0;
}

// Frees the objects and the maps but not the thumbnail, origin or box, which the callers deal
// with. The window is not used, so FreeLibraryDefinitionArrays can pass -1.
void FreeSymbolLevel(std::int16_t, SymbolLevel* level) {
  // Both object arrays share this one count; a negative value is taken as none.
  const std::int32_t count = level->objectCount > 0 ? level->objectCount : 0;
  FreeLevelObjectArray(level->objects, count);
  FreeLevelObjectArray(level->decomposed, count);
  FreeSymbolBlock(level->firstOffsets);
  FreeSymbolBlock(level->secondOffsets);
  FreeSymbolBlock(level->colors);
  FreeSymbolBlock(level->colorMap);
  FreeSymbolBlock(level->styleMap);
  FreeSymbolBlock(level->layers);
  FreeSymbolBlock(level->layerMap);
  level->firstOffsets = level->secondOffsets = nullptr;
  level->colors = nullptr;
  level->colorMap = level->styleMap = nullptr;
  level->layers = nullptr;
  level->layerMap = nullptr;
  level->colorCount = level->layerCount = 0;
  level->objectCount = 0;
}

namespace {

void ClearOneSymbolLevel(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level) {
  // Relies on the caller having found the definition with LiveDefinition, as OpenLibrary's result
  // is used without a test.
  SymbolDefinition& d = OpenLibrary(window, library)->definitions[definition];
  SymbolLevel& v = d.levels[level];
  MarkInstancesOfDefinition(window, library, definition, level);
  FreeSymbolLevel(window, &v);
  v.origin = v.scalePoint = v.boxMinimum = v.boxMaximum = ModelPoint{0, 0, 0};
  v.flags = 0;
  FreeSymbolBlock(v.thumbnail);
  v.thumbnail = nullptr;
  v.thumbnailSize = 0;
  // Drops only this level's bit; the other levels stay available.
  d.flags &= ~(1 << level);
}

}  // namespace

void ClearSymbolLevels(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level) {
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!d) return;
  // A single level leaves the definition alive with its name and chain place, even when no other
  // level is filled.
  if (level >= 0 && level <= 2) {
    ClearOneSymbolLevel(window, library, definition, level);
    return;
  }
  if (level != kAllSymbolLevels) return;
  for (std::int16_t k = 0; k < 3; ++k) ClearOneSymbolLevel(window, library, definition, k);
  // Taken out of the chain so that list positions no longer count the slot.
  UnlinkDefinitionFromOrder(window, library, definition);
  std::memset(d->name, 0, sizeof d->name);
  std::memset(d->description, 0, sizeof d->description);
  d->position = 0;
  // The slot stays in the array with only this flag, so the indices of later definitions do not
  // shift.
  d->flags = kDefinitionDeleted;
  // Comes last because the marking done while the levels are cleared finds instances through the
  // very indices this removes.
  DetachDefinitionReferences(window, library, definition);
}

std::int16_t CountLiveDefinitions(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return 0;
  std::int16_t n = 0;
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i)
    if (!(l->definitions[i].flags & kDefinitionDeleted)) ++n;
  return n;
}

// Works on the library record directly, with no check of the closed flag, so closed libraries can
// be freed as well.
void FreeLibraryDefinitionArrays(SymbolLibrary* l) {
  if (l->definitions) {
    // Deleted slots are visited too; their pointers are null by then and freeing skips them.
    for (std::int16_t i = 0; i <= l->lastDefinition; ++i)
      for (SymbolLevel& v : l->definitions[i].levels) {
        FreeSymbolLevel(-1, &v);
        // FreeSymbolLevel leaves thumbnails alone, so they are freed here before the definition
        // array goes.
        FreeSymbolBlock(v.thumbnail);
        v.thumbnail = nullptr;
      }
    DisposePtr(reinterpret_cast<Ptr>(l->definitions));
  }
  FreeSymbolBlock(l->secondDefinitions);
  l->definitions = nullptr;
  l->secondDefinitions = nullptr;
  l->capacity = 0;
  l->lastDefinition = -1;
}

// Frees what the two tables point to but not the table records, which are left empty with last
// index -1. Either argument may be null.
void FreeSymbolTables(SymbolLibraryTable* libraries, SymbolReferenceTable* references) {
  if (libraries && libraries->libraries) {
    for (std::int16_t i = 0; i <= libraries->lastLibrary; ++i) FreeLibraryDefinitionArrays(&libraries->libraries[i]);
    DisposePtr(reinterpret_cast<Ptr>(libraries->libraries));
    libraries->libraries = nullptr;
    libraries->lastLibrary = -1;
    libraries->capacity = 0;
  }
  if (references && references->entries) {
    DisposePtr(reinterpret_cast<Ptr>(references->entries));
    references->entries = nullptr;
    references->capacity = 0;
    references->lastEntry = -1;
  }
}

PendingSymbolLibraries gPendingSymbolLibraries = {0, nullptr};
std::int16_t gSettingsDepth = -1;

void FreePendingSymbolLibraries() {
  if (gPendingSymbolLibraries.entries) DisposePtr(reinterpret_cast<Ptr>(gPendingSymbolLibraries.entries));
  // The null pointer makes a repeated call do nothing.
  gPendingSymbolLibraries = {0, nullptr};
}

namespace {

// Appends without looking for an equal entry; both callers search first. The entry count is raised
// only after the fields are filled, and a refused growth leaves the table as it was.
std::int16_t AppendReferenceEntry(std::int16_t window, const char* libraryName, const char* definitionName,
                                  std::int16_t library, std::int16_t definition, std::int16_t* entry) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  if (!t) return -3;
  const std::int32_t need = t->lastEntry + 1;
  if (GrowSymbolArray(reinterpret_cast<void**>(&t->entries), &t->capacity, sizeof(SymbolReference), need, 50)) {
    ReportMemoryError(1603, need + 1);
    return -1;
  }
  // Fetched after the growth, since the entries may have moved.
  SymbolReference& r = t->entries[need];
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.libraryName, libraryName, kSymbolNameSize - 1);
  std::strncpy(r.definitionName, definitionName, kSymbolNameSize - 1);
  r.libraryIndex = library;
  r.definitionIndex = definition;
  t->lastEntry = static_cast<std::int16_t>(need);
  *entry = t->lastEntry;
  return 0;
}

// Walks the instances of an object array, descending into the loaded levels they show.
template <typename Visit>
void WalkShownLevels(std::int16_t window, ObjectRecord* objects, std::int32_t last, int depth, Visit& visit) {
  // The depth limit ends the descent where definitions contain each other in a circle.
  if (depth >= kSymbolNestingLimit || !objects) return;
  SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!refs) return;
  for (std::int32_t i = 0; i <= last; ++i) {
    const SymbolInstanceRecord* s = objects[i].symbol;
    if (!s || s->reference < 0 || s->reference > refs->lastEntry) continue;
    const SymbolReference& r = refs->entries[s->reference];
    SymbolDefinition* d = LiveDefinition(window, r.libraryIndex, r.definitionIndex);
    // The low byte of the instance flags is the level number. It is read as a number up to 255, so
    // the range test must come before it is used as a shift and an index.
    const int level = s->flags & 0xFF;
    if (!d || level > 2 || !((d->flags >> level) & 1)) continue;
    SymbolLevel& v = d->levels[level];
    // A false answer from the visitor skips what lies inside this level, while the remaining
    // instances of the array are still walked.
    if (!visit(v)) continue;
    if (v.objectCount > 0) WalkShownLevels(window, v.objects, v.objectCount - 1, depth + 1, visit);
  }
}

// A missing counter gives -1, so loops that run up to and including this index do nothing.
std::int32_t LastProjectObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

}  // namespace

std::int16_t FindOrAddSymbolReference(std::int16_t window, const char* libraryName, const char* definitionName,
                                      std::int16_t* entry) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  if (!t) return -3;
  char lib[kSymbolNameSize] = {}, def[kSymbolNameSize] = {};
  // Cuts the names exactly as the stored ones are cut. Compared at full length, an overlong name
  // would never match its own entry and each call would add another.
  std::strncpy(lib, libraryName, kSymbolNameSize - 1);
  std::strncpy(def, definitionName, kSymbolNameSize - 1);
  for (std::int16_t i = 0; i <= t->lastEntry; ++i)
    if (win32::lstrcmpA(t->entries[i].libraryName, lib) == 0 && win32::lstrcmpA(t->entries[i].definitionName, def) == 0) {
      *entry = i;
      return 0;
    }
  std::int16_t index = -1;
  // The entry starts without indices, so it is a valid waiting entry even if the search below
  // finds nothing.
  if (std::int16_t err = AppendReferenceEntry(window, lib, def, -1, -1, &index)) return err;
  *entry = index;
  // The reference is taken only now because appending may have moved the entries.
  SymbolReference& r = t->entries[index];
  SymbolLibraryTable* libs = LibraryTableOf(window);
  for (std::int16_t l = 0; libs && l <= libs->lastLibrary; ++l) {
    // The first open library of that name decides; a second one with the same name is not
    // searched.
    if (!OpenLibrary(window, l) || win32::lstrcmpA(libs->libraries[l].name, lib) != 0) continue;
    // Set even when the definition is missing, which leaves an entry with a library index and
    // definition index -1.
    r.libraryIndex = l;
    std::int16_t d = -1;
    FindSymbolDefinition(window, l, def, -1, &d, nullptr);
    r.definitionIndex = d;
    break;
  }
  return 0;
}

std::int16_t FindOrAddReferenceByIndex(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t* entry) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!t || !d) return -3;
  // Matches by indices, so an entry still waiting under the same names is not found here.
  for (std::int16_t i = 0; i <= t->lastEntry; ++i)
    if (t->entries[i].libraryIndex == library && t->entries[i].definitionIndex == definition) {
      *entry = i;
      return 0;
    }
  // The library cannot be null, because LiveDefinition has already gone through it. The new entry
  // takes its names from both records.
  return AppendReferenceEntry(window, OpenLibrary(window, library)->name, d->name, library, definition, entry);
}

namespace {

std::int16_t FindWaitingReference(std::int16_t window, std::int16_t library, std::int16_t definition) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!t || !d) return -1;
  const char* file = OpenLibrary(window, library)->name;
  for (std::int16_t i = 0; i <= t->lastEntry; ++i) {
    const SymbolReference& r = t->entries[i];
    // The library index plays no part, so entries whose library is closed and entries that lack
    // only the definition both qualify.
    if (r.definitionIndex == -1 && win32::lstrcmpA(r.libraryName, file) == 0 &&
        win32::lstrcmpA(r.definitionName, d->name) == 0)
      return i;
  }
  return -1;
}

}  // namespace

bool ReferenceWaitsFor(std::int16_t window, std::int16_t library, std::int16_t definition) {
  return FindWaitingReference(window, library, definition) >= 0;
}

// Returns 1 when an entry was attached and 0 when none waited. One call attaches only the first
// match. The instances keep their reference index and find the definition again through the entry.
std::int16_t AttachWaitingReference(std::int16_t window, std::int16_t library, std::int16_t definition) {
  const std::int16_t i = FindWaitingReference(window, library, definition);
  if (i < 0) return 0;
  SymbolReference& r = ReferenceTableOf(window)->entries[i];
  r.libraryIndex = library;
  r.definitionIndex = definition;
  return 1;
}

void RenameSymbolReferences(std::int16_t window, std::int16_t library, std::int16_t definition,
                            const char* newLibraryName, const char* newDefinitionName) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!t || !d) return;
  // The old names are read from the library and definition records, so this must run before those
  // records are renamed; afterwards no entry would match.
  const char* file = OpenLibrary(window, library)->name;
  for (std::int16_t i = 0; i <= t->lastEntry; ++i) {
    SymbolReference& r = t->entries[i];
    if (win32::lstrcmpA(r.libraryName, file) != 0 || win32::lstrcmpA(r.definitionName, d->name) != 0) continue;
    std::memset(r.libraryName, 0, kSymbolNameSize);
    std::memset(r.definitionName, 0, kSymbolNameSize);
    std::strncpy(r.libraryName, newLibraryName, kSymbolNameSize - 1);
    std::strncpy(r.definitionName, newDefinitionName, kSymbolNameSize - 1);
    // Only the first entry with both names is changed.
    return;
  }
}

void RenameLibraryReferences(std::int16_t window, const char* oldName, const char* newName) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  if (!t) return;
  for (std::int16_t i = 0; i <= t->lastEntry; ++i) {
    SymbolReference& r = t->entries[i];
    // Unlike RenameSymbolReferences this goes on through the table, since a library can have an
    // entry for each of its definitions. Entries match by name, attached or not.
    if (win32::lstrcmpA(r.libraryName, oldName) != 0) continue;
    std::memset(r.libraryName, 0, kSymbolNameSize);
    std::strncpy(r.libraryName, newName, kSymbolNameSize - 1);
  }
}

// Names and library index stay, so the entries become waiting ones, and a definition stored later
// under the same names can be attached to them.
void DetachDefinitionReferences(std::int16_t window, std::int16_t library, std::int16_t definition) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  if (!t) return;
  for (std::int16_t i = 0; i <= t->lastEntry; ++i)
    if (t->entries[i].libraryIndex == library && t->entries[i].definitionIndex == definition)
      t->entries[i].definitionIndex = -1;
}

// Takes both indices away, for when the library itself is no longer valid; the names remain for a
// later match.
void DetachLibraryReferences(std::int16_t window, std::int16_t library) {
  SymbolReferenceTable* t = ReferenceTableOf(window);
  if (!t) return;
  for (std::int16_t i = 0; i <= t->lastEntry; ++i)
    if (t->entries[i].libraryIndex == library) t->entries[i].libraryIndex = t->entries[i].definitionIndex = -1;
}

void MarkLevelsInUse(std::int16_t window, bool set) {
  if (!ReferenceTableOf(window)) return;
  // Setting descends only into levels not yet marked, clearing only into levels still marked. If
  // three instances show one level, the first visit goes inside and the other two stop there.
  auto visit = [set](SymbolLevel& v) {
    const bool was = (v.flags & kLevelInUse) != 0;
    if (set) {
      v.flags |= kLevelInUse;
      return !was;  // each level's objects are walked once
    }
    v.flags &= ~kLevelInUse;
    return was;
  };
  // The window index needs no further check, as ReferenceTableOf returned a table for it.
  ProjectModel& p = gWindowRecords[window].project;
  if (p.objects && p.lastObject) WalkShownLevels(window, p.objects, *p.lastObject, 0, visit);
  // Sweeps over the loaded levels as well, so a mark goes even where the walk no longer reaches
  // its level.
  if (!set) ForEachLoadedLevel(window, [](SymbolLevel& v) { v.flags &= ~kLevelInUse; });
}

std::int16_t IsLayerUsedBySymbols(std::int16_t window, std::int16_t layer) {
  if (window < 0 || !LibraryTableOf(window)) return 0;
  // A level counts only if placed instances lead to it, directly or through nesting, so the marks
  // must be set before the layer maps are read.
  MarkLevelsInUse(window, true);
  bool used = false;
  ForEachLoadedLevel(window, [&](SymbolLevel& v) {
    if (!(v.flags & kLevelInUse) || !v.layerMap || v.objectCount == 0) return;
    for (std::int16_t i = 0; i < v.layerCount; ++i)
      if (v.layerMap[i] == layer) used = true;
  });
  // The marks are temporary and must be gone before either return below.
  MarkLevelsInUse(window, false);
  if (used) return 1;
  // Reached only when no level in use needs the layer. The remaining maps that name it get -1 in
  // its place, so a result of 0 can change data while a result of 1 does not.
  ForEachLoadedLevel(window, [&](SymbolLevel& v) {
    if (!v.layerMap) return;
    for (std::int16_t i = 0; i < v.layerCount; ++i)
      if (v.layerMap[i] == layer) v.layerMap[i] = -1;
  });
  return 0;
}

// Compares table indices, not names, so a detached entry does not match a real definition.
bool ReferenceNames(std::int16_t window, const SymbolInstanceRecord* instance, std::int16_t library,
                    std::int16_t definition) {
  const SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!refs || instance->reference < 0 || instance->reference > refs->lastEntry) return false;
  const SymbolReference& r = refs->entries[instance->reference];
  return r.libraryIndex == library && r.definitionIndex == definition;
}

std::int16_t DefinitionNestsDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t level, std::int16_t keyLibrary, std::int16_t keyDefinition,
                                       std::int16_t keyLevel) {
  // Detached entries arrive here from the recursion with -1 indices and contain nothing.
  if (library == -1 || definition == -1 || level < 0 || level > 2) return 0;
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  const SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!d || !refs) return 0;
  const SymbolLevel& l = d->levels[level];
  if (l.objectCount <= 0 || !l.objects) return 0;
  SettingsDepth depth;
  // The guard object lives until this call returns; when it is not ok the branch counts as not
  // containing the key.
  if (!depth.ok) return 0;
  for (std::int32_t i = 0; i < l.objectCount; ++i) {
    const SymbolInstanceRecord* nested = l.objects[i].symbol;
    if (!nested || nested->reference < 0 || nested->reference > refs->lastEntry) continue;
    const SymbolReference& r = refs->entries[nested->reference];
    const std::int16_t nestedLevel = static_cast<std::int16_t>(nested->flags & kInstanceLevelMask);
    // Tests the nested instance itself before looking inside it. If a house shows a window and the
    // window shows a handle, asking the house for the handle misses here and hits one call deeper.
    // A key level of -1 accepts each level.
    if (r.libraryIndex == keyLibrary && r.definitionIndex == keyDefinition &&
        (keyLevel == -1 || keyLevel == nestedLevel))
      return 1;
    if (DefinitionNestsDefinition(window, r.libraryIndex, r.definitionIndex, nestedLevel, keyLibrary, keyDefinition,
                                  keyLevel))
      return 1;
  }
  return 0;
}

void MarkInstancesOfDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                               std::int16_t level, std::int16_t mark) {
  // Also vouches for the window index used on the next line.
  if (!ReferenceTableOf(window)) return;
  WindowRecord& w = gWindowRecords[window];
  const SymbolReferenceTable* refs = ReferenceTableOf(window);
  for (std::int32_t i = 0; i <= LastProjectObject(w); ++i) {
    SymbolInstanceRecord* instance = w.project.objects[i].symbol;
    if (!instance) continue;
    // With mark 0 the given definition does not matter: the mark is taken off each project
    // instance.
    if (!mark) {
      instance->flags &= ~kInstanceMarked;
      continue;
    }
    const std::int16_t own = static_cast<std::int16_t>(instance->flags & kInstanceLevelMask);
    if (ReferenceNames(window, instance, library, definition) && (level == -1 || level == own)) {
      instance->flags |= kInstanceMarked;
      // A direct hit needs no search through the nested levels.
      continue;
    }
    if (instance->reference < 0 || instance->reference > refs->lastEntry) continue;
    const SymbolReference& r = refs->entries[instance->reference];
    // An instance is marked too when the definition lies somewhere inside the level it shows,
    // since a change there alters what it draws.
    if (DefinitionNestsDefinition(window, r.libraryIndex, r.definitionIndex, own, library, definition, level))
      instance->flags |= kInstanceMarked;
  }
}

void UnlinkLibraryFromNameOrder(SymbolLibraryTable* t, std::int16_t library) {
  std::int16_t previous = -1;
  // The predecessor is carried along the walk, so one pass is enough; in the step, previous must
  // take the old i before i moves on.
  for (std::int16_t i = t->firstInNameOrder, n = 0; i >= 0 && i <= t->lastLibrary && n <= t->lastLibrary;
       previous = i, i = t->libraries[i].nextInNameOrder, ++n) {
    if (i != library) continue;
    if (previous < 0)
      t->firstInNameOrder = t->libraries[i].nextInNameOrder;
    else
      t->libraries[previous].nextInNameOrder = t->libraries[i].nextInNameOrder;
    t->libraries[i].nextInNameOrder = -1;
    return;
  }
}

void UnloadLibraryDefinitions(std::int16_t window, std::int16_t library, bool unlink, std::int16_t mode) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return;
  // Clears and detaches each live definition; slots already deleted are passed over by
  // LiveDefinition.
  for (std::int16_t d = 0; d <= l->lastDefinition; ++d) ClearSymbolLevels(window, library, d, kAllSymbolLevels);
  DetachLibraryReferences(window, library);
  // Only the indices are reset. The definition array keeps its capacity, and StoreDefinitionRecord
  // fills it again from slot 0.
  l->lastDefinition = l->currentDefinition = l->firstInOrder = -1;
  if (mode == -1) {
    // Set only after the definitions are cleared, because ClearSymbolLevels reaches them through
    // OpenLibrary, which refuses a closed library. With other modes the library stays open but
    // empty.
    l->flags |= kLibraryClosed;
    if (unlink) UnlinkLibraryFromNameOrder(LibraryTableOf(window), library);
  }
}

void CloseAllSymbolLibraries(std::int16_t window, std::int16_t mode) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return;
  // Single unlinking is not needed: for mode -1 the chain head is reset below, and for other modes
  // the libraries stay in the chain.
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i) UnloadLibraryDefinitions(window, i, false, mode);
  if (mode == -1) {
    // Goes to the table slots directly, as the libraries are closed by now. This also frees the
    // arrays of libraries closed earlier.
    for (std::int16_t i = 0; i <= t->lastLibrary; ++i) FreeLibraryDefinitionArrays(&t->libraries[i]);
    t->lastLibrary = -1;
    t->currentLibrary = -1;
    t->firstInNameOrder = -1;
  }
  // Modes -1 and 5 drop the references too. With other modes the detached entries stay and wait by
  // name for their definitions.
  if (mode == -1 || mode == 5)
    if (SymbolReferenceTable* r = ReferenceTableOf(window)) r->lastEntry = -1;
  // Empties the style list for each mode by resetting its indices; no memory is released here.
  if (t->styles) t->styles->lastIndex = -1, t->styles->firstItem = t->styles->lastItem = -1;
}
