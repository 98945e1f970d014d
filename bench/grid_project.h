// The benchmarks' large model: one object of grid x grid quads over a gently
// bumped plane, every segment mated with its neighbour's.
#pragma once

#include <cstdint>

#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"

// Appends the grid object to the slot's project; its index.
inline std::int32_t AddGridObject(std::int16_t slot, int grid) {
  WindowRecord& w = gWindowRecords[slot];
  GrowObjectArray(slot, 1);
  const std::int32_t index = ++*w.project.lastObject;
  const int row = grid + 1;
  const int faces = grid * grid;
  ReserveNewObjectArrays(slot, index, faces, faces, 4 * faces, row * row);
  ObjectRecord& o = w.project.objects[index];
  for (int y = 0; y <= grid; ++y)
    for (int x = 0; x <= grid; ++x) o.points[y * row + x] = {x * 12.0, y * 12.0, ((x * 7 + y * 13) % 23) * 0.5};
  for (int y = 0; y < grid; ++y)
    for (int x = 0; x < grid; ++x) {
      const int f = y * grid + x;
      const int s = 4 * f;
      o.faces[f] = {f, 0, 0};
      o.outlines[f] = {s, 0, f, f, f};
      const int corners[4] = {y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x};
      const int mates[4] = {y > 0 ? 4 * (f - grid) + 2 : -1, x < grid - 1 ? 4 * (f + 1) + 3 : -1,
                            y < grid - 1 ? 4 * (f + grid) : -1, x > 0 ? 4 * (f - 1) + 1 : -1};
      for (int k = 0; k < 4; ++k) o.segments[s + k] = {corners[k], 0, mates[k], s + (k + 3) % 4, s + (k + 1) % 4, f};
    }
  o.lastPoint = row * row - 1;
  o.lastFace = o.lastOutline = faces - 1;
  o.lastSegment = 4 * faces - 1;
  return index;
}
