// Symbol instances in the hidden-line and surface scenes: each plain object of an
// instance's level (nested instances expanded where they stand) handed to the scene
// composer's per-object routines as if it were a model object placed by the
// instance transforms, numbered depth-first within its outermost instance.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct SymbolLevel;

// What the scene composer does with one object; entries are its chain's indices.
struct InstanceSceneRoutines {
  // Builds or refreshes the entry's polygons from the object in world coordinates
  // (level: the one it belongs to): 0, 1 when the user aborted, -1 when no entry could be had.
  std::int16_t (*buildEntry)(std::int16_t window, std::int32_t entry, const ObjectRecord* object,
                             const SymbolLevel* level, void* viewData);
  // A new entry after the last for the outer object's object of that number; -1 none.
  std::int32_t (*appendEntry)(std::int16_t window, std::int32_t outer, std::int32_t number);
  std::int32_t (*nextEntry)(std::int32_t entry);  // -1 at the end
  std::int32_t (*entryNumber)(std::int32_t entry);
  bool (*entryHasPolygons)(std::int32_t entry);
  // Takes the object's data into the entry (full: its polygons and attributes too).
  void (*takeEntryData)(std::int16_t window, std::int32_t entry, const ObjectRecord* object,
                        const SymbolLevel* level, bool full, void* viewData);
  void (*attributeEntry)(std::int16_t window, std::int32_t entry, const ObjectRecord* object,
                         const SymbolLevel* level, void* viewData);
  // Releases the entry's polygons (their size leaves the scene's total).
  void (*releaseEntry)(std::int32_t entry);
  bool (*layerVisible)(std::int16_t window, std::int16_t layer);
  // Turns a decomposed object's faces over (twice puts it back).
  void (*flipObject)(ObjectRecord* object);
  // One segment of an open outline for the line list (the object in world coordinates).
  void (*emitLine)(std::int16_t window, const ObjectRecord* object, const SymbolLevel* level, std::int32_t segment);
};
// The composer's routines for the length of one walk, set by the composer above (the one
// before comes back when the scope ends); the walks do nothing without them.
class ScopedInstanceSceneRoutines {
 public:
  explicit ScopedInstanceSceneRoutines(const InstanceSceneRoutines* routines);
  ~ScopedInstanceSceneRoutines();
  ScopedInstanceSceneRoutines(const ScopedInstanceSceneRoutines&) = delete;
  ScopedInstanceSceneRoutines& operator=(const ScopedInstanceSceneRoutines&) = delete;

 private:
  const InstanceSceneRoutines* saved_;
};

// Builds the entries of the instance object's plain objects: new entries appended
// after *lastEntry (newEntries), or the entries from *entry on refreshed. *number
// counts the plain objects. 0, 1 (abort), -1, or the lookup's or loader's result.
std::int16_t ComposeInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* number, void* viewData,
                                  bool newEntries, std::int32_t* entry, std::int32_t* lastEntry);
// From the cursor entry's number on, each visible object's data into its entry.
std::int16_t RefreshInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* cursor, bool full,
                                  void* viewData);
std::int16_t AttributeInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* cursor,
                                    void* viewData);
// Hidden layers' entries released; shown and hidden counted.
std::int16_t PruneInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* cursor, std::int32_t* shown,
                                std::int32_t* hidden);
// Visible objects whose entries hold no polygons yet.
std::int16_t CountInstanceSceneWork(std::int16_t window, std::int32_t object, std::int32_t* cursor,
                                    std::int32_t* count);
// The segments of open outlines (nested instances included), and their emission.
std::int16_t CountInstanceLines(std::int16_t window, std::int32_t object, std::int32_t* count);
std::int16_t EmitInstanceLines(std::int16_t window, std::int32_t object);
