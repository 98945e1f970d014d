// A symbol library of one definition written into the scratch folder, and an instance of
// it in a window's project, for tests that need a real instance to render or draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/attributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/symboltables.h"
#include "model/undo.h"
#include "model/windowmodel.h"
#include "model/windows.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/libraryformat.h"
#include "tests/model/fixture_helpers.h"
#include "toolbox/memory.h"

namespace boxlibrary {

// A library in the scratch folder (gScratchFolder) with one definition, "Box", made of the
// scratch window's objects after build() (by default a unit cube at the origin). Answers
// the reference of the definition in the slot's project.
template <class Build>
std::int16_t WriteBoxLibrary(std::int16_t slot, const char* library, Build build) {
  if (!gWindowRecords[kScratchProjectSlot].project.lastObject) {
    EXPECT_EQ(InitWindowRecord(kScratchProjectSlot, kModelWindowKind), 0);
  }
  ClearWindowModel(kScratchProjectSlot);
  build();
  EXPECT_EQ(WriteSymbolLibraryHeader(slot, gScratchFolder, library), 0);
  const std::int16_t lib = LibraryTableOf(slot)->currentLibrary;
  std::FILE* f = nullptr;
  EXPECT_EQ(OpenSymbolLibraryStream(slot, lib, "rb+", &f), 0);
  std::vector<std::uint8_t> thumbnail(8 + 16 + 4096, 0);
  thumbnail[0] = 1;
  thumbnail[6] = 1;
  SymbolLevelWriteRequest r{};
  r.window = slot;
  r.source = kScratchProjectSlot;
  r.stream = f;
  r.library = lib;
  r.definition = -1;
  r.level = 0;
  r.name = "Box";
  r.definitionFlags = kDefinitionModeling | 1;
  r.description = "";
  r.thumbnail = thumbnail.data();
  r.thumbnailSize = static_cast<std::int16_t>(thumbnail.size());
  const double box[6] = {0, 0, 0, 1, 1, 1};
  std::memcpy(r.box, box, sizeof box);
  r.scalePoint = {1, 0, 0};
  r.stamp = LibraryClock();
  r.copyLibrary = r.copyDefinition = r.copyLevel = -1;
  EXPECT_EQ(WriteSymbolDefinitionLevel(&r), 0);
  std::fclose(f);
  std::int16_t index = -1;
  EXPECT_EQ(StoreDefinitionRecord(slot, lib, "Box", r.description, r.definitionFlags, r.position, &index), 0);
  EXPECT_EQ(SetSymbolLevel(slot, lib, index, 0, r.thumbnailSize, r.thumbnail, &r.origin, &r.scalePoint, box, 0), 0);
  EXPECT_EQ(WriteDefinitionIndex(slot, lib), 0);
  ClearWindowModel(kScratchProjectSlot);
  std::int16_t reference = -1;
  EXPECT_EQ(FindOrAddSymbolReference(slot, library, "Box", &reference), 0);
  return reference;
}

inline std::int16_t WriteBoxLibrary(std::int16_t slot, const char* library) {
  return WriteBoxLibrary(slot, library, [] {
    const std::int32_t cube = fixturehelp::NewObject(kScratchProjectSlot, 6, 6, 24, 8);
    ObjectRecord& o = gWindowRecords[kScratchProjectSlot].project.objects[cube];
    for (int k = 0; k < 8; ++k)
      o.points[++o.lastPoint] = ModelPoint{double(k & 1), double((k >> 1) & 1), double((k >> 2) & 1)};
    for (const std::vector<std::int32_t>& face : std::vector<std::vector<std::int32_t>>{
             {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}})
      fixturehelp::AddFace(o, {face[0], face[1], face[2], face[3]});
    fixturehelp::MateSegments(o);
  });
}

// An instance object of the reference (level 0, no other settings) in the window: its index.
inline std::int32_t AddBoxInstance(std::int16_t slot, std::int16_t reference) {
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  const std::int32_t i = ++*gWindowRecords[slot].project.lastObject;
  ObjectRecord& o = gWindowRecords[slot].project.objects[i];
  o = ObjectRecord{};
  o.lastFace = o.lastOutline = o.lastSegment = o.lastPoint = -1;
  InitAttributeStore(&o.attributes);
  o.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  InitSymbolInstanceRecord(o.symbol);
  o.symbol->reference = reference;
  return i;
}

}  // namespace boxlibrary
