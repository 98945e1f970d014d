// Symbol library tests: a project in slot 2, the scratch window in slot 1, a
// scratch folder holding the library files, and helpers that write levels the way
// definition creation does.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/units.h"
#include "model/optblocks.h"
#include "platform/win32/paths.h"
#include "symbols/instances.h"
#include "symbols/libraries.h"
#include "symbols/library/libraryformat.h"
#include "tests/model/project_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"

namespace symboltest {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadLibraryBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteLibraryBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes with the header's stamp zeroed (stamps differ between writes).
inline Bytes WithoutStamp(Bytes bytes) {
  if (bytes.size() >= 136) std::memset(bytes.data() + 132, 0, 4);
  return bytes;
}

// A thumbnail whose size agrees with its two-entry colour table.
inline Bytes SampleThumbnail() {
  Bytes t(8 + 16 + 4096, 0);
  t[0] = 1;
  t[6] = 1;  // entries - 1, little-endian in memory
  for (std::size_t i = 8; i < t.size(); ++i) t[i] = static_cast<unsigned char>(i * 31);
  return t;
}

class SymbolLibraryTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    char pattern[] = "/tmp/kelvq-symbols-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folderPath_ = pattern;
    ASSERT_EQ(InitWorkingDirectories(), 0);
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folderPath_) + "\\").c_str(), &folder_), noErr);
    if (!gWindowRecords[kScratchProjectSlot].project.lastObject) {
      ASSERT_EQ(InitWindowRecord(kScratchProjectSlot, kModelWindowKind), 0);
    }
    gSymbolAlertsSuppressed = false;
    ScriptedAlertItems().clear();
  }

  void TearDown() override {
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
      if (gWindowRecords[s].project.lastObject && gWindowRecords[s].kind == kModelWindowKind)
        CloseAllSymbolLibraries(s, -1);
    gLibraryWriteBudget = -1;
    ProjectTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(folderPath_, ec);
  }

  std::string PathOf(const char* name) const { return folderPath_ + "/" + name; }

  // A new library in the slot's project: its index.
  std::int16_t NewLibrary(const char* name, std::int16_t slot = kSlot) {
    EXPECT_EQ(WriteSymbolLibraryHeader(slot, folder_, name), 0);
    return LibraryTableOf(slot)->currentLibrary;
  }

  // A fresh modeling project in another slot.
  std::int16_t FreshProject(std::int16_t slot, bool metric = false) {
    EXPECT_EQ(InitWindowRecord(slot, kModelWindowKind), 0);
    gWindowRecords[slot].unitFormat->unitType = metric ? 1 : 0;
    return slot;
  }

  // Writes the scratch window's objects as a level of the definition (-1 new), enters
  // it in memory and writes the display order: the definition's index.
  std::int16_t WriteLevel(std::int16_t library, std::int16_t definition, std::int16_t level, const char* name,
                          ModelPoint origin = {0, 0, 0}, std::int32_t levelFlags = 0, bool replaces = false,
                          std::int16_t slot = kSlot, std::int16_t* result = nullptr) {
    std::FILE* f = nullptr;
    EXPECT_EQ(OpenSymbolLibraryStream(slot, library, "rb+", &f), 0);
    Bytes thumbnail = SampleThumbnail();
    SymbolLevelWriteRequest r{};
    r.window = slot;
    r.source = kScratchProjectSlot;
    r.stream = f;
    r.library = library;
    r.definition = definition;
    r.replaces = replaces;
    r.level = level;
    r.name = name;
    r.definitionFlags = kDefinitionModeling | (1 << level);
    r.description = "made by the tests";
    r.thumbnail = thumbnail.data();
    r.thumbnailSize = static_cast<std::int16_t>(thumbnail.size());
    const double box[6] = {-1, -2, -3, 4, 5, 6};
    std::memcpy(r.box, box, sizeof box);
    r.origin = origin;
    r.scalePoint = {origin.x + 1, origin.y, origin.z};
    r.levelFlags = levelFlags;
    r.stamp = LibraryClock();
    r.position = definition >= 0 ? LiveDefinition(slot, library, definition)->position : 0;
    r.copyLibrary = copyFrom_[0], r.copyDefinition = copyFrom_[1], r.copyLevel = copyFrom_[2];
    r.progress = writeProgress_;
    const std::int16_t err = WriteSymbolDefinitionLevel(&r);
    std::fclose(f);
    if (result) *result = err;
    if (err) return -1;
    std::int16_t index = definition;
    if (index < 0) {
      EXPECT_EQ(StoreDefinitionRecord(slot, library, name, r.description, r.definitionFlags, r.position, &index), 0);
    }
    EXPECT_EQ(SetSymbolLevel(slot, library, index, level, r.thumbnailSize, r.thumbnail, &r.origin, &r.scalePoint, box,
                             levelFlags),
              0);
    EXPECT_EQ(WriteDefinitionIndex(slot, library), 0);
    return index;
  }

  // An instance object of the reference entry showing the level, in the slot.
  std::int32_t AddInstance(std::int16_t slot, std::int16_t reference, std::int32_t level = 0) {
    const std::int32_t i = NewObject(slot);
    ObjectRecord& o = object(i, slot);
    o.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
    InitSymbolInstanceRecord(o.symbol);
    o.symbol->reference = reference;
    o.symbol->flags = level;
    return i;
  }

  // Empties the scratch window and gives it one unit cube at the point.
  void ScratchCube(ModelPoint at = {0, 0, 0}) {
    ClearWindowModel(kScratchProjectSlot);
    const std::int32_t i = BuildUnitCube(kScratchProjectSlot);
    for (std::int32_t k = 0; k <= object(i, kScratchProjectSlot).lastPoint; ++k) {
      ModelPoint& p = object(i, kScratchProjectSlot).points[k];
      p.x += at.x, p.y += at.y, p.z += at.z;
    }
  }

  std::string folderPath_;
  std::int16_t folder_ = 0;
  bool writeProgress_ = false;  // levels are written with progress phases
  // The level whose decomposed objects a written level takes (library, definition, level;
  // -1 none: decomposed from the scratch window).
  std::int16_t copyFrom_[3] = {-1, -1, -1};
};

}  // namespace symboltest
