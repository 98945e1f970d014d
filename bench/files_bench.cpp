// Packing and unpacking the topology arrays of a large object (about 10 MB of
// faces, outlines, segments and points), and whole object records through a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/blocks.h"
#include "files/objectrecords.h"
#include "model/objects.h"

namespace {

// A terrain-like grid of n x n quads with mated segments and gently varying heights.
struct Grid {
  std::vector<FaceRecord> faces;
  std::vector<OutlineRecord> outlines;
  std::vector<SegmentRecord> segments;
  std::vector<ModelPoint> points;

  // Points go in row by row, n + 1 to a row, so corner (x, y) has index y * (n + 1) + x. The faces
  // follow in the same row order, and the index sums below rely on both.
  explicit Grid(int n) {
    const int row = n + 1;
    for (int y = 0; y <= n; ++y)
      for (int x = 0; x <= n; ++x) points.push_back({x * 12.0, y * 12.0, ((x * 7 + y * 13) % 23) * 0.5});
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const int f = y * n + x;
        // Each face owns four consecutive segments, so face f holds segments 4f to 4f + 3.
        const int s = 4 * f;
        faces.push_back({f, 0, 0});
        outlines.push_back({s, 0, f, f, f});
        // The corners run round the quad, which makes side 0 the edge at y, side 1 the one at x +
        // 1, side 2 the one at y + 1 and side 3 the one at x.
        const int corners[4] = {y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x};
        // A side's mate is the opposite side of the neighbouring quad, or -1 on the border. With n
        // = 263, side 0 of face 264 gets 4 * 1 + 2 = 6, and segment 6, side 2 of face 1, gets 4 *
        // 264 = 1056 back.
        const int mates[4] = {y > 0 ? 4 * (f - n) + 2 : -1, x < n - 1 ? 4 * (f + 1) + 3 : -1,
                              y < n - 1 ? 4 * (f + n) : -1, x > 0 ? 4 * (f - 1) + 1 : -1};
        // Adding 3 modulo 4 steps back one side without going negative, so the previous and next
        // links close into a ring: side 0 has 3 before it and 1 after it.
        for (int k = 0; k < 4; ++k) segments.push_back({corners[k], 0, mates[k], s + (k + 3) % 4, s + (k + 1) % 4, f});
      }
    }
  }

  // These record sizes are repeated in Arrays and must change together with it. For n = 263 the
  // sum is 10,526,336 bytes.
  std::size_t Bytes() const {
    return faces.size() * 12 + outlines.size() * 20 + segments.size() * 24 + points.size() * 24;
  }
};

const Grid& TenMegabytes() {
  // Built on the first call and then shared by all the benchmarks here, so construction stays
  // outside their timed loops.
  static const Grid grid(263);
  return grid;
}

struct Array {
  const void* data;
  std::int32_t elementSize;
  // Counted in bytes, not in elements.
  std::int32_t length;
};

// The entries only point into the grid's vectors, so the grid must outlive them and keep its size.
std::vector<Array> Arrays(const Grid& g) {
  return {{g.faces.data(), 12, static_cast<std::int32_t>(g.faces.size() * 12)},
          {g.outlines.data(), 20, static_cast<std::int32_t>(g.outlines.size() * 20)},
          {g.segments.data(), 24, static_cast<std::int32_t>(g.segments.size() * 24)},
          {g.points.data(), 24, static_cast<std::int32_t>(g.points.size() * 24)}};
}

void PackTopology(benchmark::State& state) {
  const Grid& grid = TenMegabytes();
  const auto arrays = Arrays(grid);
  std::vector<std::vector<std::uint8_t>> out;
  // The buffers get their upper bound before the loop, which keeps allocation out of the timing.
  for (const Array& a : arrays) out.emplace_back(PackedPlanesBound(a.elementSize, a.length));
  std::int64_t packed = 0;
  for (auto _ : state) {
    packed = 0;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
      // The call takes the source length and leaves the packed length in the same variable. A
      // fresh copy for each call keeps the next pass from starting with a packed size.
      std::int32_t length = arrays[i].length;
      PackBytePlanes(arrays[i].data, out[i].data(), arrays[i].elementSize, &length);
      packed += length;
    }
    benchmark::DoNotOptimize(packed);
  }
  // Speed is counted in unpacked bytes, so it does not depend on how well the data packs.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.Bytes()));
  state.counters["packed %"] = 100.0 * static_cast<double>(packed) / static_cast<double>(grid.Bytes());
}
BENCHMARK(PackTopology)->Unit(benchmark::kMillisecond);

void UnpackTopology(benchmark::State& state) {
  const Grid& grid = TenMegabytes();
  const auto arrays = Arrays(grid);
  std::vector<std::vector<std::uint8_t>> packed, back;
  for (const Array& a : arrays) {
    std::vector<std::uint8_t> p(PackedPlanesBound(a.elementSize, a.length));
    std::int32_t length = a.length;
    PackBytePlanes(a.data, p.data(), a.elementSize, &length);
    // The unpacker is told the packed size through size(), so the unused tail of the bound has to
    // go.
    p.resize(length);
    packed.push_back(std::move(p));
    back.emplace_back(a.length);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < arrays.size(); ++i) {
      std::int16_t err = UnpackBytePlanes(packed[i].data(), static_cast<std::int32_t>(packed[i].size()),
                                          back[i].data(), arrays[i].elementSize, arrays[i].length);
      if (err) state.SkipWithError("damaged");
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.Bytes()));
}
BENCHMARK(UnpackTopology)->Unit(benchmark::kMillisecond);

// Each array is grown to its full count before the copy writes into it. The caller owns the result
// and releases it with FreeObjectData.
ObjectRecord GridObject(const Grid& g) {
  ObjectRecord o;
  InitObjectRecord(&o);
  GrowObjectFaces(&o, static_cast<std::int32_t>(g.faces.size()));
  GrowObjectOutlines(&o, static_cast<std::int32_t>(g.outlines.size()));
  GrowObjectSegments(&o, static_cast<std::int32_t>(g.segments.size()));
  GrowObjectPoints(&o, static_cast<std::int32_t>(g.points.size()));
  std::copy(g.faces.begin(), g.faces.end(), o.faces);
  std::copy(g.outlines.begin(), g.outlines.end(), o.outlines);
  std::copy(g.segments.begin(), g.segments.end(), o.segments);
  std::copy(g.points.begin(), g.points.end(), o.points);
  // The record keeps the index of the last element, not a count: 69,169 faces give 69,168.
  o.lastFace = static_cast<std::int32_t>(g.faces.size()) - 1;
  o.lastOutline = static_cast<std::int32_t>(g.outlines.size()) - 1;
  o.lastSegment = static_cast<std::int32_t>(g.segments.size()) - 1;
  o.lastPoint = static_cast<std::int32_t>(g.points.size()) - 1;
  return o;
}

void WriteObjectRecordToFile(benchmark::State& state) {
  const Grid& grid = TenMegabytes();
  ObjectRecord o = GridObject(grid);
  std::FILE* f = std::tmpfile();
  for (auto _ : state) {
    // Each pass overwrites the same bytes, so the file does not grow with the number of
    // iterations.
    std::rewind(f);
    if (WriteObjectRecord(&o, f, kCurrentObjectVersion, 4, 1)) state.SkipWithError("write failed");
    // Pushes what stdio still buffers out to the system, so that this cost falls within the pass.
    std::fflush(f);
  }
  std::fclose(f);
  FreeObjectData(&o);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.Bytes()));
}
BENCHMARK(WriteObjectRecordToFile)->Unit(benchmark::kMillisecond);

void ReadObjectRecordFromFile(benchmark::State& state) {
  const Grid& grid = TenMegabytes();
  ObjectRecord o = GridObject(grid);
  std::FILE* f = std::tmpfile();
  if (WriteObjectRecord(&o, f, kCurrentObjectVersion, 4, 1)) state.SkipWithError("write failed");
  // From here on the file is the only source; the loop builds every record from it, and allocating
  // and freeing the arrays counts as part of a read.
  FreeObjectData(&o);
  for (auto _ : state) {
    std::rewind(f);
    ObjectRecord back;
    InitObjectRecord(&back);
    if (ReadObjectRecord(f, &back, kCurrentObjectVersion, 4)) state.SkipWithError("read failed");
    FreeObjectData(&back);
  }
  FreeBlockScratch();
  std::fclose(f);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.Bytes()));
}
BENCHMARK(ReadObjectRecordFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
