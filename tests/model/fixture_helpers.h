// Set-up steps and mesh builders the headless window fixtures share: the screen with
// the toolbox, a scratch folder for the working directories, a shown model window,
// and faces with mated segments for hand-built objects.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "tests/shell/dialog_hooks.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/windows.h"

namespace fixturehelp {

// A headless screen of the given size with the toolbox started on it.
inline void StartToolbox(int width, int height, const char* name) {
  host::headless::Options options;
  options.width = width;
  options.height = height;
  host::headless::Start(options);
  InitToolbox(name);
  SetUpdateCallback(nullptr);
  InstallDialogRunnerHooks();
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

// A closed outline through the points as a hole of the face (its outline ring).
inline void AddHole(ObjectRecord& o, std::int32_t face, std::initializer_list<std::int32_t> points) {
  const std::int32_t outline = ++o.lastOutline;
  const std::int32_t first = o.lastSegment + 1;
  const auto n = static_cast<std::int32_t>(points.size());
  const std::int32_t head = o.faces[face].firstOutline, tail = o.outlines[head].previous;
  o.outlines[outline] = {first, 0, tail, head, face};
  o.outlines[tail].next = outline;
  o.outlines[head].previous = outline;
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

// The six faces of a box over points numbered x + 2y + 4z (0 or 1 each), mated; each
// outline runs clockwise seen from outside, so its normal points out. Without its top
// (z = 1) the box is open and its rim edges are free.
inline void AddBoxFaces(ObjectRecord& o, bool top = true) {
  AddFace(o, {0, 1, 3, 2});  // z = 0, normal -z
  if (top) AddFace(o, {4, 6, 7, 5});  // z = 1, normal +z
  AddFace(o, {0, 4, 5, 1});  // y = 0, normal -y
  AddFace(o, {2, 3, 7, 6});  // y = 1, normal +y
  AddFace(o, {0, 2, 6, 4});  // x = 0, normal -x
  AddFace(o, {1, 5, 7, 3});  // x = 1, normal +x
  MateSegments(o);
}

// A solid from its points and faces: each face an outer ring and its holes, given with
// the face's outward normal. Outer rings run clockwise seen from outside, holes the
// other way; the segments are mated.
struct SolidFace {
  ModelPoint outward;
  std::vector<std::int32_t> outer;
  std::vector<std::vector<std::int32_t>> holes;
};
inline std::int32_t Solid(std::int16_t slot, const std::vector<ModelPoint>& points, const std::vector<SolidFace>& faces,
                          std::int16_t color) {
  std::int32_t outlines = 0, segments = 0;
  for (const SolidFace& f : faces) {
    outlines += 1 + static_cast<std::int32_t>(f.holes.size());
    segments += static_cast<std::int32_t>(f.outer.size());
    for (const auto& h : f.holes) segments += static_cast<std::int32_t>(h.size());
  }
  const std::int32_t index = NewObject(slot, static_cast<std::int32_t>(faces.size()), outlines, segments,
                                       static_cast<std::int32_t>(points.size()));
  ObjectRecord& o = gWindowRecords[slot].project.objects[index];
  for (std::size_t i = 0; i < points.size(); ++i) o.points[i] = points[i];
  o.lastPoint = static_cast<std::int32_t>(points.size()) - 1;
  // A ring whose right-hand (Newell) normal points along want, or reversed.
  auto oriented = [&](std::vector<std::int32_t> ring, const ModelPoint& want) {
    double n[3] = {0, 0, 0};
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const ModelPoint& a = points[static_cast<std::size_t>(ring[i])];
      const ModelPoint& b = points[static_cast<std::size_t>(ring[(i + 1) % ring.size()])];
      n[0] += (a.y - b.y) * (a.z + b.z), n[1] += (a.z - b.z) * (a.x + b.x), n[2] += (a.x - b.x) * (a.y + b.y);
    }
    // Reversed about its first point, which stays first.
    if (n[0] * want.x + n[1] * want.y + n[2] * want.z < 0) std::reverse(ring.begin() + 1, ring.end());
    return ring;
  };
  auto addRing = [&](const std::vector<std::int32_t>& ring, std::int32_t face) {
    const std::int32_t outline = ++o.lastOutline, first = o.lastSegment + 1;
    const auto n = static_cast<std::int32_t>(ring.size());
    for (std::int32_t i = 0; i < n; ++i)
      o.segments[first + i] = {ring[static_cast<std::size_t>(i)], 0, -1, first + (i + n - 1) % n, first + (i + 1) % n, outline};
    o.lastSegment += n;
    const std::int32_t head = o.faces[face].firstOutline;
    if (head < 0) {
      o.faces[face].firstOutline = outline;
      o.outlines[outline] = {first, 0, outline, outline, face};
      return;
    }
    const std::int32_t tail = o.outlines[head].previous;
    o.outlines[outline] = {first, 0, tail, head, face};
    o.outlines[tail].next = outline;
    o.outlines[head].previous = outline;
  };
  for (const SolidFace& f : faces) {
    const std::int32_t face = ++o.lastFace;
    o.faces[face] = {-1, 0, 0};
    const ModelPoint inward{-f.outward.x, -f.outward.y, -f.outward.z};
    addRing(oriented(f.outer, inward), face);
    for (const auto& h : f.holes) addRing(oriented(h, f.outward), face);
  }
  MateSegments(o);
  SetColor(o, color);
  return index;
}

// A box from min to max with a square hole of half-width h through it along y,
// centred on the box in x and z: 10 faces, the two ends with their hole.
inline std::int32_t BoxWithHole(std::int16_t slot, ModelPoint min, ModelPoint max, double h, std::int16_t color) {
  const double cx = (min.x + max.x) / 2, cz = (min.z + max.z) / 2;
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i)
    p.push_back({(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z});
  for (int i = 0; i < 8; ++i) p.push_back({cx + ((i & 1) ? h : -h), (i & 2) ? max.y : min.y, cz + ((i & 4) ? h : -h)});
  return Solid(slot, p,
               {{{0, -1, 0}, {0, 1, 5, 4}, {{8, 9, 13, 12}}},
                {{0, 1, 0}, {2, 3, 7, 6}, {{10, 11, 15, 14}}},
                {{-1, 0, 0}, {0, 2, 6, 4}, {}},
                {{1, 0, 0}, {1, 3, 7, 5}, {}},
                {{0, 0, -1}, {0, 1, 3, 2}, {}},
                {{0, 0, 1}, {4, 5, 7, 6}, {}},
                {{1, 0, 0}, {8, 10, 14, 12}, {}},
                {{-1, 0, 0}, {9, 11, 15, 13}, {}},
                {{0, 0, 1}, {8, 9, 11, 10}, {}},
                {{0, 0, -1}, {12, 13, 15, 14}, {}}},
               color);
}

}  // namespace fixturehelp
