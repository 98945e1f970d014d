// The wire-frame model the view benchmarks draw: meshes of 10 x 10 quads in tilted
// planes, and a recorder of the segments the drawer hands to the device.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_window.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"

namespace benchmesh {

constexpr int kCells = 10;      // a mesh of 10 x 10 quads: 220 edges drawn once each
constexpr int kMeshes = 455;    // about 100,000 edges
constexpr double kCell = 36.0;  // model units: edges of about 24 pixels

struct Segment {
  int x0, y0, x1, y1;
};

inline std::vector<Segment>* gRecording = nullptr;
inline int gPenX = 0, gPenY = 0;

inline win32::BOOL RecordMoveTo(win32::HDC, int h, int v, win32::LPPOINT) {
  gPenX = h, gPenY = v;
  return 1;
}

inline win32::BOOL RecordLineTo(win32::HDC, int h, int v) {
  gRecording->push_back({gPenX, gPenY, h, v});
  gPenX = h, gPenY = v;
  return 1;
}

// A mesh of quads lying in a tilted plane at the given place.
inline void AddMesh(std::int16_t slot, std::mt19937& random, std::uniform_real_distribution<double>& place) {
  GrowObjectArray(slot, 1);
  WindowRecord& w = gWindowRecords[slot];
  std::int32_t index = ++*w.project.lastObject;
  const int points = (kCells + 1) * (kCells + 1), faces = kCells * kCells;
  ReserveNewObjectArrays(slot, index, faces, faces, 4 * faces, points);
  ObjectRecord& o = w.project.objects[index];
  double ox = place(random), oy = place(random), oz = place(random) * 0.3;
  double tilt = place(random) * 0.002;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i)
      o.points[j * (kCells + 1) + i] = {ox + i * kCell, oy + j * kCell, oz + (i + j) * kCell * tilt};
  o.lastPoint = points - 1;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      int p = j * (kCells + 1) + i;
      std::int32_t corners[4] = {p, p + kCells + 1, p + kCells + 2, p + 1};
      std::int32_t face = ++o.lastFace, outline = ++o.lastOutline, first = o.lastSegment + 1;
      o.faces[face] = {outline, 0, 0};
      o.outlines[outline] = {first, 0, outline, outline, face};
      for (int k = 0; k < 4; ++k)
        o.segments[first + k] = {corners[k], 0, -1, first + (k + 3) % 4, first + (k + 1) % 4, outline};
      o.lastSegment += 4;
    }
  // Mates across neighbouring quads, so that shared edges are drawn once.
  auto segmentOf = [](int i, int j, int k) { return 4 * (j * kCells + i) + k; };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      if (i + 1 < kCells) {
        o.segments[segmentOf(i, j, 2)].mate = segmentOf(i + 1, j, 0);
        o.segments[segmentOf(i + 1, j, 0)].mate = segmentOf(i, j, 2);
      }
      if (j + 1 < kCells) {
        o.segments[segmentOf(i, j, 1)].mate = segmentOf(i, j + 1, 3);
        o.segments[segmentOf(i, j + 1, 3)].mate = segmentOf(i, j, 1);
      }
    }
  std::int16_t color = static_cast<std::int16_t>(1 + index % 16);
  SetAttribute(&o.ring, kTagColor, &o.attributes, nullptr, &color);
}

// The segments one drawing hands to the device.
template <class Draw>
std::vector<Segment> RecordSegments(Draw draw) {
  std::vector<Segment> recorded;
  gRecording = &recorded;
  auto move = DrawingHooks.MoveTo;
  auto line = DrawingHooks.LineTo;
  DrawingHooks.MoveTo = RecordMoveTo;
  DrawingHooks.LineTo = RecordLineTo;
  draw();
  DrawingHooks.MoveTo = move;
  DrawingHooks.LineTo = line;
  gRecording = nullptr;
  return recorded;
}

// A 1280 x 1024 screen with the slot's window of the given size holding the meshes
// (the same ones every run), its view rectangle around them; the matrices are not built.
inline WindowRecord& OpenMeshWindow(const char* program, std::int16_t slot, int width, int height) {
  WindowRecord& w = OpenBenchWindow(program, 1280, 1024, slot, width, height);
  SetPalette(w.window, w.colorTable->palette, 0);
  std::mt19937 random(17);
  std::uniform_real_distribution<double> place(-600, 250);
  for (int i = 0; i < kMeshes; ++i) AddMesh(slot, random, place);
  double r[4] = {-760, -570, 760, 570};
  std::memcpy(w.viewRect, r, sizeof r);
  return w;
}

}  // namespace benchmesh
