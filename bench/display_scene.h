// The display modes' benchmark scene: 201 x 201 points of z = 10 sin(0.06x) cos(0.06y)
// over [-100, 100]^2, as 16 objects of 50 x 50 cells of two triangles each (80,000
// faces), in a 1024 x 768 headless model window seen from above at about 35 degrees in
// a parallel view, with one sun and "Preresolve".
#pragma once

#include <cmath>
#include <cstdint>

#include "bench/bench_window.h"
#include "display/scene.h"
#include "model/arrays.h"
#include "model/lightlist.h"
#include "model/objects.h"
#include "model/windows.h"
#include "model/lightlist.h"
#include "views/viewstate.h"

namespace displaybench {

constexpr std::int16_t kSlot = 3;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

inline double Height(double x, double y) { return 10 * std::sin(0.06 * x) * std::cos(0.06 * y); }

// One object of cells x cells from point (ix, iy) of the 201 x 201 grid.
inline void AddTerrainObject(std::int16_t slot, int ix, int iy, int cells) {
  WindowRecord& w = gWindowRecords[slot];
  GrowObjectArray(slot, 1);
  const std::int32_t index = ++*w.project.lastObject;
  const int row = cells + 1;
  const int faces = 2 * cells * cells;
  ReserveNewObjectArrays(slot, index, faces, faces, 3 * faces, row * row);
  ObjectRecord& o = w.project.objects[index];
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x) {
      const double px = -100 + (ix + x), py = -100 + (iy + y);
      o.points[y * row + x] = {px, py, Height(px, py)};
    }
  int f = 0;
  auto triangle = [&](int a, int b, int c) {
    const int s = 3 * f;
    o.faces[f] = {f, 0, 0};
    o.outlines[f] = {s, 0, f, f, f};
    const int corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) o.segments[s + k] = {corners[k], 0, -1, s + (k + 2) % 3, s + (k + 1) % 3, f};
    ++f;
  };
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      const int a = y * row + x, b = a + 1, c = a + row, d = c + 1;
      // Clockwise seen from above.
      triangle(a, c, b);
      triangle(b, c, d);
    }
  o.lastPoint = row * row - 1;
  o.lastFace = o.lastOutline = faces - 1;
  o.lastSegment = 3 * faces - 1;
}

inline WindowRecord& OpenTerrainWindow() {
  WindowRecord& w = OpenBenchWindow("kelvQ_DisplayModesBench", kWidth + 40, kHeight + 60, kSlot, kWidth, kHeight);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) AddTerrainObject(kSlot, 50 * i, 50 * j, 50);
  const std::int16_t sun = AddLightRecord(w.lights, "Sun");
  LightRecord* l = LightAt(w.lights, sun);
  l->type = kDistantLight;
  l->location[0] = 300, l->location[1] = -400, l->location[2] = 1000;
  w.lightSettings->sunLight = sun;
  w.surfaceRenderOptions = 1 | 4;
  w.projectionKind = kAxonometric;
  w.standardView = -1;
  w.viewAngles[0] = 0.9599310885968813;  // 55 degrees from the vertical: 35 above the ground
  w.viewAngles[1] = 0;
  w.viewAngles[2] = 0.5;
  const double rect[4] = {-150, -112.5, 150, 112.5};
  for (int i = 0; i < 4; ++i) w.viewRect[i] = rect[i];
  BuildViewMatrices(&w);
  gCurrentWindow = kSlot;
  return w;
}

}  // namespace displaybench
