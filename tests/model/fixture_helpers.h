// Set-up steps and mesh builders the headless window fixtures share: the screen with
// the toolbox, a scratch folder for the working directories, a shown model window,
// and faces with mated segments for hand-built objects.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "model/arrays.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "shell/startup.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/windows.h"
#include "ui/colors.h"

namespace fixturehelp {

// A headless screen of the given size with the toolbox started on it.
inline void StartToolbox(int width, int height, const char* name) {
  host::headless::Options options;
  options.width = width;
  options.height = height;
  host::headless::Start(options);
  InitToolbox(name);
  SetUpdateCallback(nullptr);
}

inline void StopToolbox() {
  ShutdownToolbox();
  host::headless::Stop();
}

// The same with the default colour table.
inline void StartScreen(int width, int height, const char* name) {
  StartToolbox(width, height, name);
  NewDefaultColorTable();
}

// An 800 x 600 headless screen with the toolbox for a whole test program; `start` runs after.
class ToolboxEnvironment : public ::testing::Environment {
 public:
  ToolboxEnvironment(const char* name, void (*start)()) : name_(name), start_(start) {}
  void SetUp() override {
    StartToolbox(800, 600, name_);
    if (start_) start_();
  }
  void TearDown() override { StopToolbox(); }

 private:
  const char* name_;
  void (*start_)();
};

// Undoes NewDefaultColorTable.
inline void DisposeDefaultColorTable() {
  if (gDefaultColorTable) {
    DisposePalette(gDefaultColorTable->palette);
    DisposePtr(reinterpret_cast<Ptr>(gDefaultColorTable));
    gDefaultColorTable = nullptr;
  }
}

// A fresh /tmp/kelvq-<tag>-XXXXXX folder made the scratch folder of the working directories.
inline void MakeScratchFolder(const char* tag, std::string* path) {
  std::string pattern = std::string("/tmp/kelvq-") + tag + "-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  *path = pattern;
  ASSERT_EQ(InitWorkingDirectories(), 0);
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(*path) + "\\").c_str(), &gScratchFolder), noErr);
}

// A shown window for the slot at the global bounds, drawing into the given rectangle.
inline void ShowModelWindow(std::int16_t slot, Rect bounds, Rect drawing) {
  WindowRecord& w = gWindowRecords[slot];
  const unsigned char title[] = "\x05" "Model";
  w.window = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, slot);
  ASSERT_NE(w.window, nullptr);
  w.slotState = kSlotShown;
  w.drawingRect = drawing;
  SetPalette(w.window, w.colorTable->palette, 0);
  SetPort(w.window);
}

// A new object at the end of the slot's project with room for the given counts: its index.
inline std::int32_t NewObject(std::int16_t slot, std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                              std::int32_t points) {
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  std::int32_t index = ++*gWindowRecords[slot].project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(slot, index, faces, outlines, segments, points), 0);
  return index;
}

inline void SetColor(ObjectRecord& o, std::int16_t color) {
  ASSERT_EQ(SetAttribute(&o.ring, kTagColor, &o.attributes, nullptr, &color), 0);
}

// A closed outline through the points as a face of its own.
inline void AddFace(ObjectRecord& o, std::initializer_list<std::int32_t> points) {
  std::int32_t face = ++o.lastFace;
  std::int32_t outline = ++o.lastOutline;
  std::int32_t first = o.lastSegment + 1;
  auto n = static_cast<std::int32_t>(points.size());
  o.faces[face] = {outline, 0, 0};
  o.outlines[outline] = {first, 0, outline, outline, face};
  std::int32_t i = 0;
  for (std::int32_t p : points) {
    o.segments[first + i] = {p, 0, -1, first + (i + n - 1) % n, first + (i + 1) % n, outline};
    ++i;
  }
  o.lastSegment += n;
}

// Links every segment to the one running the other way along its edge.
inline void MateSegments(ObjectRecord& o) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    std::int32_t a = o.segments[s].startPoint, b = o.segments[o.segments[s].next].startPoint;
    for (std::int32_t t = 0; t <= o.lastSegment; ++t)
      if (o.segments[t].startPoint == b && o.segments[o.segments[t].next].startPoint == a) o.segments[s].mate = t;
  }
}

}  // namespace fixturehelp
