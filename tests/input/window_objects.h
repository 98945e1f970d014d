// An object built in a started program's window for the input tests: the faces over
// the points with their mates paired, under the current group.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/objectattributes.h"
#include "model/symboltables.h"
#include "model/windowmodel.h"
#include "symbols/libraries.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/symboldata.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"

inline std::int32_t BuildWindowTestObject(std::int16_t slot, const std::vector<ModelPoint>& points,
                                          const std::vector<std::vector<std::int32_t>>& faces) {
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t index = ++*w.project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(slot, index, 1, 1, 1, 1), 0);
  ObjectRecord& o = w.project.objects[index];
  for (const ModelPoint& p : points) AddObjectPoint(&o, &p);
  for (const auto& f : faces) EXPECT_EQ(AddFace(&o, std::int32_t(f.size()), f.data()), 1);
  LinkMateSegments(&o);
  EXPECT_EQ(GrowGroupNodes(slot, 1), 0);
  AddNewObjectToGroupTree(slot);
  return index;
}

// The cube [x0, x0 + s] x [y0, y0 + s] x [0, s], its faces turned outwards.
inline std::int32_t BuildWindowTestCube(std::int16_t slot, double x0, double y0, double s) {
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({x0 + s * (i & 1), y0 + s * ((i >> 1) & 1), s * ((i >> 2) & 1)});
  return BuildWindowTestObject(slot, p, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

// Presses the button at the first screen point, moves through the others while the
// program waits and releases at the last; pump runs the program's loop meanwhile.
inline void PostedDrag(const std::vector<win32::POINT>& path, const std::function<void()>& pump) {
  std::size_t step = 1;
  host::headless::SetIdleHandler([&] {
    if (step < path.size()) {
      host::headless::MoveMouse(path[step].x, path[step].y);
    } else if (step == path.size()) {
      host::headless::ReleaseButton();
    } else {
      return false;
    }
    ++step;
    return true;
  });
  host::headless::AdvanceClock(2000);
  host::headless::MoveMouse(path[0].x, path[0].y);
  host::headless::PressButton();
  pump();
  host::headless::SetIdleHandler(nullptr);
}

// A definition with level 0 (origin, scale point, box) stored in the open library and
// made the window's current one: it, or null.
inline SymbolDefinition* AddCurrentTestDefinition(std::int16_t slot, std::int16_t library, const char* name,
                                                  ModelPoint origin, ModelPoint scalePoint, const double box[6]) {
  std::int16_t definition = -1;
  EXPECT_EQ(StoreDefinitionRecord(slot, library, name, "", 0, 0, &definition), 0);
  EXPECT_EQ(SetSymbolLevel(slot, library, definition, 0, 0, nullptr, &origin, &scalePoint, box, 0), 0);
  LibraryTableOf(slot)->currentLibrary = library;
  OpenLibrary(slot, library)->currentDefinition = definition;
  return LiveDefinition(slot, library, definition);
}

// The object, with the level's own colours, written to the library's file as level 0 of a
// new definition, which becomes the current one (read back from the file when placed).
inline SymbolDefinition* WriteCurrentTestDefinition(std::int16_t slot, std::int16_t library, const char* name,
                                                    const ObjectRecord& object, const std::vector<RGBColor>& colors,
                                                    ModelPoint scalePoint, const double box[6]) {
  const std::int16_t scratch = kScratchProjectSlot;
  ClearWindowModel(scratch);
  WindowColorTable* table = gWindowRecords[scratch].colorTable;
  if (!table) return nullptr;
  const WindowColorTable kept = *table;
  table->colorCount = static_cast<std::int16_t>(colors.size());
  for (std::size_t k = 0; k < colors.size(); ++k) table->colors[k] = colors[k];
  EXPECT_EQ(GrowObjectArray(scratch, 1), 0);
  ObjectRecord& copy = gWindowRecords[scratch].project.objects[++*gWindowRecords[scratch].project.lastObject];
  EXPECT_EQ(CopyObject(&object, &copy), 1);
  EXPECT_EQ(CloneObjectAttributes(&object, &copy), 0);
  std::FILE* f = nullptr;
  EXPECT_EQ(OpenSymbolLibraryStream(slot, library, "rb+", &f), 0);
  SymbolLevelWriteRequest r{};
  r.window = slot;
  r.source = scratch;
  r.stream = f;
  r.library = library;
  r.definition = -1;
  r.level = 0;
  r.name = name;
  r.definitionFlags = kDefinitionModeling | 1;
  r.description = "";
  std::memcpy(r.box, box, sizeof r.box);
  r.origin = {0, 0, 0};
  r.scalePoint = scalePoint;
  r.stamp = LibraryClock();
  r.copyLibrary = r.copyDefinition = r.copyLevel = -1;
  const std::int16_t err = f ? WriteSymbolDefinitionLevel(&r) : -1;
  if (f) std::fclose(f);
  *table = kept;
  ClearWindowModel(scratch);
  EXPECT_EQ(err, 0);
  if (err) return nullptr;
  std::int16_t definition = -1;
  EXPECT_EQ(StoreDefinitionRecord(slot, library, name, r.description, r.definitionFlags, r.position, &definition), 0);
  EXPECT_EQ(SetSymbolLevel(slot, library, definition, 0, 0, nullptr, &r.origin, &r.scalePoint, box, 0), 0);
  EXPECT_EQ(WriteDefinitionIndex(slot, library), 0);
  LibraryTableOf(slot)->currentLibrary = library;
  OpenLibrary(slot, library)->currentDefinition = definition;
  return LiveDefinition(slot, library, definition);
}

// The menu command chosen the keyboard way with the script answering its dialogs: true
// when every step ran.
inline bool RunMenuScript(dialogtest::Script* script, const std::string& title, std::initializer_list<int> path) {
  script->Install();
  const bool queued = apptest::QueueMenuChoice(title, path);
  if (queued) apptest::ShellTest::Pump();
  host::headless::SetIdleHandler(nullptr);
  return queued && script->Done();
}
