#include "symbols/libraries.h"

#include <cstring>

#include "model/groups.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/leastcalls.h"
#include "toolbox/memory.h"

void InitSymbolTables() { RecordLeastCall("InitSymbolTables"); }
void RefreshSymbolLibraries(std::int16_t) { RecordLeastCall("RefreshSymbolLibraries"); }
void RedrawSymbolsPalette() { RecordLeastCall("RedrawSymbolsPalette"); }
bool IsStyleUsedBySymbols(std::int16_t, std::int16_t, std::int16_t) { return false; }
void ReplaceSymbolColorUses(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  RecordLeastCall("ReplaceSymbolColorUses");
}
void MarkInstancesShowingLayer(std::int16_t, std::int16_t, ObjectRecord*, std::int32_t, void*) {
  RecordLeastCall("MarkInstancesShowingLayer");
}
std::int16_t LayerUsedBySymbolDefinition(std::int16_t, std::int16_t) { return 0; }
std::int16_t ScrollSymbolPaletteToCurrent(std::int16_t, const Rect*, WindowPtr, ControlHandle) { return 0; }
void ShowSymbolLibrariesDialog(const Rect*) { RecordLeastCall("ShowSymbolLibrariesDialog"); }

PendingSymbolLibraries gPendingSymbolLibraries = {0, nullptr};

void FreePendingSymbolLibraries() {
  if (gPendingSymbolLibraries.entries) DisposePtr(reinterpret_cast<Ptr>(gPendingSymbolLibraries.entries));
  gPendingSymbolLibraries = {0, nullptr};
}

std::int16_t FindOrAddSymbolReference(std::int16_t window, const char* library, const char* definition,
                                      std::int16_t* index) {
  SymbolReferences* refs = gWindowRecords[window].symbolReferences;
  SymbolReference wanted{};
  std::strncpy(wanted.library, library, kSymbolNameSize - 1);
  std::strncpy(wanted.definition, definition, kSymbolNameSize - 1);
  auto* entries = static_cast<SymbolReference*>(refs->entries);
  for (std::int16_t i = 0; i < refs->count; ++i)
    if (std::strcmp(entries[i].library, wanted.library) == 0 &&
        std::strcmp(entries[i].definition, wanted.definition) == 0) {
      *index = i;
      return 0;
    }
  if (refs->count >= 0x7FFF) return -108;
  auto* grown = reinterpret_cast<SymbolReference*>(NewPtr(static_cast<std::uint32_t>((refs->count + 1) * sizeof(SymbolReference))));
  if (!grown) return -108;
  if (refs->count > 0) std::memcpy(grown, entries, refs->count * sizeof(SymbolReference));
  grown[refs->count] = wanted;
  if (entries) DisposePtr(reinterpret_cast<Ptr>(entries));
  refs->entries = grown;
  *index = refs->count++;
  return 0;
}

std::int16_t LoadProjectSymbolLibraries(std::int16_t slot) {
  RecordLeastCall("LoadProjectSymbolLibraries");
  SymbolLibraryTable* table = gWindowRecords[slot].symbolLibraries;
  if (!table || gPendingSymbolLibraries.count <= 0) {
    FreePendingSymbolLibraries();
    return 0;
  }
  if (table->entries) DisposePtr(reinterpret_cast<Ptr>(table->entries));
  table->entries = gPendingSymbolLibraries.entries;
  table->count = gPendingSymbolLibraries.count;
  gPendingSymbolLibraries = {0, nullptr};
  return 0;
}

void ResetWindowModel(std::int16_t slot) {
  RecordLeastCall("ResetWindowModel");
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel& p = w.project;
  DeleteAllObjects(slot, 1);
  *p.lastGroupNode = -1;
  FreeAttributeStore(w.groupAttributes);
  *p.currentGroup = *p.workingGroup = 0;
  if (GrowGroupNodes(slot, 1) != 0) return;
  *p.lastGroupNode = 0;
  InsertGroupNode(slot, p.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
  p.groupNodes[0].ring = 0;
  if (w.objectNameCounter) *w.objectNameCounter = 0;
  if (w.groupNameCounter) *w.groupNameCounter = 0;
}

void ListSymbolLibraryNames(std::int16_t, void (*)(void*, const char*), void*) {}

void ListSymbolDefinitionNames(std::int16_t, const char* const*, std::int16_t, void (*)(void*, const char*), void*) {}
