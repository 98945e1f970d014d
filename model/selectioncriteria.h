// The selection criteria record a model window keeps (what Edit > Select By... selects),
// with its making, freeing and resetting: window records allocate it, so it sits in the model.
#pragma once

#include <cstdint>

#include "base/errors.h"
#include "toolbox/memory.h"

constexpr int kCriteriaStyleFlags = 240;
constexpr int kCriteriaNameSize = 256;
constexpr int kCriteriaSymbolNameSize = 34;

// Bits of the criteria-on word.
constexpr std::int32_t kCriterionTypes = 1 << 0;
constexpr std::int32_t kCriterionStyle = 1 << 1;
constexpr std::int32_t kCriterionLayer = 1 << 2;
constexpr std::int32_t kCriterionTransparency = 1 << 3;
constexpr std::int32_t kCriterionSmoothing = 1 << 4;
constexpr std::int32_t kCriterionFaces = 1 << 5;
constexpr std::int32_t kCriterionShadows = 1 << 6;
constexpr std::int32_t kCriterionName = 1 << 7;
// Object type bits.
constexpr std::int32_t kTypeSolids = 1 << 0;
constexpr std::int32_t kTypeSurfaces = 1 << 1;
constexpr std::int32_t kTypeOpen = 1 << 2;
constexpr std::int32_t kTypeClosed = 1 << 3;
constexpr std::int32_t kTypeControlMeshes = 1 << 4;
constexpr std::int32_t kTypeControlCurves = 1 << 5;
constexpr std::int32_t kTypeText = 1 << 6;
constexpr std::int32_t kTypeSymbols = 1 << 7;
// Smoothing bits.
constexpr std::int32_t kSmoothingOn = 1 << 1;
constexpr std::int32_t kSmoothAll = 1 << 2;
constexpr std::int32_t kSmoothByAngle = 1 << 3;
constexpr std::int32_t kSmoothByFace = 1 << 4;
constexpr std::int32_t kSmoothBySides = 1 << 5;
// Name options: bits 0-1 which names, bit 8 ignore case.
constexpr std::uint16_t kNamesOfObjects = 0;
constexpr std::uint16_t kNamesOfGroups = 1;
constexpr std::uint16_t kNamesOfGroupsOrObjects = 2;
constexpr std::uint16_t kIgnoreCase = 1 << 8;
// Symbol criteria bits.
constexpr std::int32_t kSymbolColorDisplay = 1 << 0;
constexpr std::int32_t kSymbolLayerDisplay = 1 << 1;
constexpr std::int32_t kSymbolDetail = 1 << 2;
constexpr std::int32_t kSymbolLibrary = 1 << 3;
constexpr std::int32_t kSymbolDefinition = 1 << 4;
constexpr std::int32_t kWantedDefinitionLayers = 1 << 6;

// Every bit the symbol criteria and their wanted choices can hold; a stored value with any
// other is damage.
constexpr std::int32_t kSymbolCriteriaBits = 0x1F;
constexpr std::int32_t kSymbolWantedBits = 0x7F;
constexpr std::int32_t kDefaultSymbolWanted = 9;  // detail level 1, the object's colour

struct SymbolInstanceCriteria {
  std::int32_t criteriaOn;
  // Bits 0-2 detail levels 1-3; 3 object colour, 4 best matching, 5 definition colours;
  // 6 definition layers (clear: object layer).
  std::int32_t wanted;
  std::int16_t lastLibrary;  // -1 none
  std::int16_t libraryCapacity;
  char (*libraries)[kCriteriaSymbolNameSize];
  std::int16_t lastDefinition;
  std::int16_t definitionCapacity;
  char (*definitions)[kCriteriaSymbolNameSize];
};

struct SelectionCriteria {
  std::uint8_t applyTo;  // bit 0 unghosted, bit 1 ghosted; never 0
  std::uint8_t add;      // 1 add to the pick, 0 remove from it
  std::int32_t criteriaOn;
  std::int32_t objectTypes;
  std::int16_t minimumFaces;
  std::int16_t maximumFaces;
  std::uint8_t styleFlags[kCriteriaStyleFlags];  // per colour number - 1
  std::int16_t lastLayer;                         // -1 none
  std::int16_t layerCapacity;
  std::int16_t* layers;
  SymbolInstanceCriteria symbol;
  std::uint8_t transparency;  // 1 transparent, 0 opaque
  std::uint8_t shadows;       // 1 casting shadows, 0 not
  std::int32_t smoothing;
  std::int16_t matchMode;  // 0 contains ... 5 does not contain
  std::uint16_t nameOptions;
  char name[kCriteriaNameSize];
};

// The largest face count a criterion takes.
constexpr std::int16_t kFacesMaximum = 32767;

// 0, or -2 after the memory alert (nothing is left allocated).
std::int16_t NewSelectionCriteria(SelectionCriteria** criteria, std::int16_t layerCapacity,
                                  std::int16_t libraryCapacity, std::int16_t definitionCapacity);
void DisposeSelectionCriteria(SelectionCriteria** criteria);
// "None".
void ResetSelectionCriteria(SelectionCriteria* criteria);
void ResetSymbolCriteria(SymbolInstanceCriteria* criteria);

// A criteria array of n entries (none for n <= 0), or false after the memory alert of the part.
template <class T>
bool NewArray(T** array, std::int16_t* capacity, std::int16_t n, std::int32_t part) {
  *array = nullptr;
  *capacity = 0;
  if (n <= 0) return true;
  *array = reinterpret_cast<T*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(T) * n)));
  if (!*array) {
    ReportMemoryError(-2, part);
    return false;
  }
  *capacity = n;
  return true;
}

template <class T>
void FreeArray(T** array, std::int16_t* capacity) {
  if (*array) DisposePtr(reinterpret_cast<Ptr>(*array));
  *array = nullptr;
  *capacity = 0;
}
