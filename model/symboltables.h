// The symbol tables of a project: its open libraries, each library's definitions
// with their three detail levels, and the references through which instances name
// definitions. Both tables hang off the window record and are shared by the windows
// of a project; they exist only in modeling windows.
// They are the model's data, so they and the plain walks over them sit in model/;
// reading and writing library files stays in symbols/ (symbols/library/symboldata.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/filerefs.h"
#include "model/points.h"

struct NamedList;
struct SymbolInstanceRecord;
struct ObjectRecord;
struct LayerRecord;
struct RGBColor;

// Deepest nesting any symbol walk follows; an instance below it counts as unavailable.
constexpr int kSymbolNestingLimit = 32;

// Instance flags.
constexpr std::int32_t kInstanceLevelMask = 0xFF;
constexpr std::int32_t kInstanceColorMask = 0x300;
constexpr std::int32_t kInstanceDefinitionLayers = 0x400;
constexpr std::int32_t kInstanceMarked = 0x10000;

constexpr int kSymbolNameSize = 32;  // at most 31 characters and a zero
constexpr int kSymbolDescriptionSize = 128;
constexpr std::int16_t kAllSymbolLevels = static_cast<std::int16_t>(0xFFFF);

// Library flags.
constexpr std::uint32_t kLibraryClosed = 0x20000;
constexpr std::uint32_t kLibraryDeadRecords = 0x80000;
constexpr std::uint32_t kLibraryLocked = 0x200000;
constexpr std::uint32_t kLibraryNameOrder = 0x400000;
// Definition flags.
constexpr std::int32_t kDefinitionLevelBits = 0x7;
constexpr std::int32_t kDefinitionModeling = 0x10000;
constexpr std::int32_t kDefinitionDeleted = 0x20000;
constexpr std::int32_t kDefinitionNestedMark = 0x100000;
// Level flags.
constexpr std::int32_t kLevelMetric = 0x40000;
constexpr std::int32_t kLevelInUse = 0x100000;
constexpr std::int32_t kLevelClearedOnLoad = 0x3000000;

struct SymbolColor {
  std::uint16_t red, green, blue;
};

struct SymbolLevel {
  std::int32_t flags;
  std::int16_t colorCount;
  SymbolColor* colors;
  std::int16_t* colorMap;  // 1-based project colours
  std::int16_t* styleMap;  // library styles, -1 unmapped
  std::int16_t layerCount;
  LayerRecord* layers;
  std::int16_t* layerMap;  // project layers, -1 none
  ModelPoint origin;
  ModelPoint scalePoint;
  ModelPoint boxMinimum;
  ModelPoint boxMaximum;
  std::int32_t objectCount;  // 0 not loaded, -1 failed
  ObjectRecord* objects;
  ObjectRecord* decomposed;  // same count, null until needed
  std::int32_t* firstOffsets;
  std::int32_t* secondOffsets;
  std::uint8_t* thumbnail;
  std::int32_t reserved[2];
  std::int16_t thumbnailSize;
};

struct SymbolDefinition {
  char name[kSymbolNameSize];
  std::int32_t flags;
  SymbolLevel levels[3];
  std::int32_t position;  // of the definition record's type byte; 0 or less unknown
  std::int16_t next;      // display order, -1 last
  char description[kSymbolDescriptionSize];
};

struct SymbolLibrary {
  FileRef file;
  std::int16_t folder;
  std::int32_t stamp;
  std::int16_t lastDefinition;
  std::int16_t secondLast;  // always -1
  std::int16_t capacity;
  std::int16_t secondCapacity;  // always 0
  std::int16_t currentDefinition;
  std::int16_t secondCurrent;  // always -1
  std::int16_t firstInOrder;
  std::int16_t secondFirst;  // always -1
  std::int16_t nextInNameOrder;
  SymbolDefinition* definitions;
  void* secondDefinitions;  // always null
  std::uint32_t flags;
  std::int32_t endRecord;
  char name[kSymbolNameSize * 8];  // the file name (no folder)
  // Set after a malformed record: the file stays locked this session (Save As repairs).
  std::uint8_t lockedForSession;
};

struct SymbolLibraryTable {
  std::int16_t lastLibrary;  // -1 none
  std::int16_t capacity;
  std::int16_t firstInNameOrder;  // -1 empty
  SymbolLibrary* libraries;
  std::int16_t currentLibrary;  // -1 none
  NamedList* styles;            // the library styles of loaded levels
};

struct SymbolReference {
  std::int16_t libraryIndex;  // -1 not open
  char libraryName[kSymbolNameSize];
  std::int16_t definitionIndex;  // -1 not found
  char definitionName[kSymbolNameSize];
};

struct SymbolReferenceTable {
  std::int16_t lastEntry;  // -1 none
  std::int16_t capacity;
  SymbolReference* entries;
};

// The project's tables (null for a window that is not a modeling window).
SymbolLibraryTable* LibraryTableOf(std::int16_t window);
SymbolReferenceTable* ReferenceTableOf(std::int16_t window);
// The open library slot (null for a closed, negative or absent one) and a live definition.
SymbolLibrary* OpenLibrary(std::int16_t window, std::int16_t library);
SymbolDefinition* LiveDefinition(std::int16_t window, std::int16_t library, std::int16_t definition);
bool IsMetricProject(std::int16_t window);

std::int16_t FindSymbolDefinition(std::int16_t window, std::int16_t library, const char* name, std::int16_t level,
                                  std::int16_t* index, std::int16_t* hasLevel);
std::int16_t GetLibraryAtListPosition(std::int16_t window, std::int16_t position, std::int16_t* index);
std::int16_t GetLibraryListPosition(std::int16_t window, std::int16_t library, std::int16_t* position);
std::int16_t GetDefinitionAtListPosition(std::int16_t window, std::int16_t library, std::int16_t position,
                                         std::int16_t* index);
std::int16_t GetDefinitionListPosition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t* position);
void LinkLibraryInNameOrder(std::int16_t window, std::int16_t library, bool unlinkFirst);
void InsertDefinitionInNameOrder(std::int16_t window, std::int16_t library, std::int16_t definition,
                                 bool unlinkFirst);
void UnlinkDefinitionFromOrder(std::int16_t window, std::int16_t library, std::int16_t definition);
void RebuildDefinitionOrder(std::int16_t window, std::int16_t library);
// index -1 appends a slot: 0, or -1 after the memory alert.
std::int16_t StoreDefinitionRecord(std::int16_t window, std::int16_t library, const char* name,
                                   const char* description, std::int32_t flags, std::int32_t position,
                                   std::int16_t* index);
std::int16_t SetSymbolLevel(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level,
                            std::int16_t thumbnailSize, const std::uint8_t* thumbnail, const ModelPoint* origin,
                            const ModelPoint* scalePoint, const double box[6], std::int32_t levelFlags);
void FreeSymbolLevel(std::int16_t window, SymbolLevel* level);
void ClearSymbolLevels(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level);
std::int16_t CountLiveDefinitions(std::int16_t window, std::int16_t library);
// Frees the definition arrays of every slot and the tables' arrays (the window record goes).
void FreeSymbolTables(SymbolLibraryTable* libraries, SymbolReferenceTable* references);
// Frees every level and the definition array of one slot.
void FreeLibraryDefinitionArrays(SymbolLibrary* library);
// Grows a 16-bit-counted array so that index `need` exists (chunks, cleared): 0 or -1.
std::int16_t GrowSymbolArray(void** array, std::int16_t* capacity, std::size_t itemSize, std::int32_t need,
                             std::int16_t chunk);

// The libraries a project file names, left by the project reader for
// ReopenProjectLibraries.
struct PendingSymbolLibraries {
  std::int16_t count;
  FileRef* entries;  // count references
};
extern PendingSymbolLibraries gPendingSymbolLibraries;
void FreePendingSymbolLibraries();

// The entry naming both (appended and resolved when new): 0, or -1 after the memory alert.
std::int16_t FindOrAddSymbolReference(std::int16_t window, const char* libraryName, const char* definitionName,
                                      std::int16_t* entry);
std::int16_t FindOrAddReferenceByIndex(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t* entry);
// Whether an entry waits for the definition (same file name and name, index -1).
bool ReferenceWaitsFor(std::int16_t window, std::int16_t library, std::int16_t definition);
// Binds the first waiting entry: 1, or 0 when none waits.
std::int16_t AttachWaitingReference(std::int16_t window, std::int16_t library, std::int16_t definition);
void RenameSymbolReferences(std::int16_t window, std::int16_t library, std::int16_t definition,
                            const char* newLibraryName, const char* newDefinitionName);
// Every entry naming the old file name takes the new one.
void RenameLibraryReferences(std::int16_t window, const char* oldName, const char* newName);
void DetachDefinitionReferences(std::int16_t window, std::int16_t library, std::int16_t definition);
void DetachLibraryReferences(std::int16_t window, std::int16_t library);

// Sets or clears the in-use bit of every loaded level an instance shows, nested ones too.
void MarkLevelsInUse(std::int16_t window, bool set);
std::int16_t IsLayerUsedBySymbols(std::int16_t window, std::int16_t layer);

// Nesting depth of the recursive instance settings, -1 when none runs; the nesting
// walks below share it, so a walk inside a setting stops at the same depth.
extern std::int16_t gSettingsDepth;
struct SettingsDepth {
  bool ok;
  SettingsDepth() : ok(gSettingsDepth + 1 < kSymbolNestingLimit) {
    if (ok) ++gSettingsDepth;
  }
  ~SettingsDepth() {
    if (ok) --gSettingsDepth;
  }
};
// Whether the instance's reference names the definition.
bool ReferenceNames(std::int16_t window, const SymbolInstanceRecord* instance, std::int16_t library,
                    std::int16_t definition);
// Whether the level of the definition nests the key definition (key level -1 any).
std::int16_t DefinitionNestsDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t level, std::int16_t keyLibrary, std::int16_t keyDefinition,
                                       std::int16_t keyLevel);
// mark 1 marks the instances showing the definition (level -1 any) or nesting it;
// mark 0 clears every mark.
void MarkInstancesOfDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                               std::int16_t level, std::int16_t mark = 1);

void UnlinkLibraryFromNameOrder(SymbolLibraryTable* t, std::int16_t library);
void UnloadLibraryDefinitions(std::int16_t window, std::int16_t library, bool unlink, std::int16_t mode);
void CloseAllSymbolLibraries(std::int16_t window, std::int16_t mode);

// Every level of the open libraries' live definitions that is loaded.
template <typename Each>
void ForEachLoadedLevel(std::int16_t window, Each each) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || !t->libraries) return;
  for (std::int16_t l = 0; l <= t->lastLibrary; ++l) {
    SymbolLibrary& lib = t->libraries[l];
    if ((lib.flags & kLibraryClosed) || !lib.definitions) continue;
    for (std::int16_t d = 0; d <= lib.lastDefinition; ++d) {
      SymbolDefinition& def = lib.definitions[d];
      if (def.flags & kDefinitionDeleted) continue;
      for (std::int16_t k = 0; k < 3; ++k)
        if ((def.flags >> k) & 1) each(def.levels[k]);
    }
  }
}
