/*
 * Makes, resets and frees the selection criteria record with its three arrays. A new record is
 * zeroed, gets its arrays, is reset and then takes the preferences' defaults, so what survives of
 * the reset is the empty lists and the cleared style flags. The caller receives the record only
 * once the allocations have succeeded.
 */
#include "model/selectioncriteria.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/stringlists.h"
#include "model/setupdefaults.h"
#include "toolbox/memory.h"

namespace {

constexpr std::int32_t kRecordMemoryPart = 552;
constexpr std::int16_t kTitles = 2048;
constexpr std::int16_t kDefaultNameText = 90;

// The defaults of new windows: the preferences' selection fields.
void ApplyDefaultCriteria(SelectionCriteria* c) {
  const SetupDefaults& d = gSetupDefaults;
  // Only the low two bits count, and 0 becomes 1 because the field may not be 0: 4 gives 1, 6
  // gives 2.
  c->applyTo = d.selectionByte & 3 ? d.selectionByte & 3 : 1;
  c->criteriaOn = d.selectionWords[0];
  c->objectTypes = d.selectionWords[1];
  c->minimumFaces = std::clamp<std::int16_t>(d.selectionShorts[0], 1, kFacesMaximum);
  // Clamped after the minimum and against it, so the range cannot invert: stored 60 and 50 give 60
  // to 60.
  c->maximumFaces = std::clamp<std::int16_t>(d.selectionShorts[1], c->minimumFaces, kFacesMaximum);
  c->symbol.criteriaOn = d.selectionTail[0];
  c->symbol.wanted = d.selectionTail[1];
  c->add = d.selectionBytes[0] ? 1 : 0;
  c->transparency = d.selectionBytes[1] ? 1 : 0;
  c->shadows = d.selectionBytes[2] ? 1 : 0;
  c->smoothing = d.selectionValue;
  c->matchMode = 0;
  c->nameOptions = 0;
  std::snprintf(c->name, sizeof c->name, "%s", GetIndCString(kTitles, kDefaultNameText));
}

}  // namespace

std::int16_t NewSelectionCriteria(SelectionCriteria** criteria, std::int16_t layerCapacity,
                                  std::int16_t libraryCapacity, std::int16_t definitionCapacity) {
  *criteria = nullptr;
  auto* c = reinterpret_cast<SelectionCriteria*>(NewPtrClear(sizeof(SelectionCriteria)));
  if (!c) {
    ReportMemoryError(-2, kRecordMemoryPart);
    return -2;
  }
  // NewArray shows its own alert on failure. The cleared record holds null pointers for arrays not
  // yet reached, so a half-built record can be disposed.
  if (!NewArray(&c->layers, &c->layerCapacity, layerCapacity, 10) ||
      !NewArray(&c->symbol.libraries, &c->symbol.libraryCapacity, libraryCapacity, 10) ||
      !NewArray(&c->symbol.definitions, &c->symbol.definitionCapacity, definitionCapacity, 20)) {
    DisposeSelectionCriteria(&c);
    return -2;
  }
  ResetSelectionCriteria(c);
  ApplyDefaultCriteria(c);
  *criteria = c;
  return 0;
}

void DisposeSelectionCriteria(SelectionCriteria** criteria) {
  SelectionCriteria* c = *criteria;
  if (!c) return;
  // The arrays go first, since their pointers live in the record.
  FreeArray(&c->layers, &c->layerCapacity);
  FreeArray(&c->symbol.libraries, &c->symbol.libraryCapacity);
  FreeArray(&c->symbol.definitions, &c->symbol.definitionCapacity);
  DisposePtr(reinterpret_cast<Ptr>(c));
  *criteria = nullptr;
}

void ResetSelectionCriteria(SelectionCriteria* c) {
  c->minimumFaces = 4;
  c->maximumFaces = 50;
  c->applyTo = 1;
  c->criteriaOn = 0;
  c->objectTypes = 0;
  c->transparency = 0;
  c->add = 1;
  c->shadows = 0;
  c->smoothing = kSmoothAll | kSmoothByAngle;
  // The layer list is emptied by its last index alone; the array and its capacity stay for reuse.
  c->lastLayer = -1;
  std::memset(c->styleFlags, 0, sizeof c->styleFlags);
  ResetSymbolCriteria(&c->symbol);
}

void ResetSymbolCriteria(SymbolInstanceCriteria* s) {
  s->lastLibrary = -1;
  s->lastDefinition = -1;
  s->criteriaOn = 0;
  s->wanted = 1;
}
