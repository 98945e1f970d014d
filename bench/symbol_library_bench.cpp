// Loading a symbol library of 1,000 definitions with three levels each (a box of 12
// triangles and a 64 x 64 thumbnail per level) from a file in the page cache, against
// memcpy of the same file's bytes in the same run; "of memcpy" is memcpy's time over
// the load's. A second benchmark loads the objects of all 3,000 levels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/scratch_window.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"
#include "symbols/libraries.h"
#include "symbols/library/libraryformat.h"
#include "toolbox/files.h"

namespace {

// Builds one library file on disk, then times reading it back in two ways. The first call of
// Library() writes the file through window slot kProject, taking each level's geometry from the
// scratch project slot, and keeps a copy of its bytes. Both benchmarks share that file and load it
// into kReader, which is initialised and freed in each iteration so that nothing carries over.
// Setup, checks and closing stay outside the manually reported time.
constexpr int kDefinitions = 1000;
constexpr std::int16_t kProject = 2;
constexpr std::int16_t kReader = 3;

// A unit box of 12 triangles with mated segments, into the window.
void AddTriangleBox(std::int16_t slot) {
  // The reserved sizes fit the box exactly: 12 faces, 12 outlines, 36 segments (three for each
  // triangle) and 8 points.
  GrowObjectArray(slot, 1);
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t index = ++*w.project.lastObject;
  ReserveNewObjectArrays(slot, index, 12, 12, 36, 8);
  ObjectRecord& o = w.project.objects[index];
  // The bits of i are the x, y and z of the corner, so point 5 is (1, 0, 1).
  for (int i = 0; i < 8; ++i) o.points[i] = {double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)};
  o.lastPoint = 7;
  // Corners run clockwise seen from outside on all six sides, so two triangles that share an edge
  // walk it in opposite directions. The mate search below relies on that.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& q : quads)
    for (int half = 0; half < 2; ++half) {
      // Splits the quad along its first diagonal: {0, 1, 3, 2} becomes 0, 1, 3 and 0, 3, 2.
      const int t[3] = {q[0], q[1 + half], q[2 + half]};
      const std::int32_t face = ++o.lastFace, outline = ++o.lastOutline, first = o.lastSegment + 1;
      o.faces[face] = {outline, 0, 0};
      o.outlines[outline] = {first, 0, outline, outline, face};
      // The links wrap within the triangle: for k = 2 the next segment is first + 0 and the
      // previous one first + 1.
      for (int k = 0; k < 3; ++k) o.segments[first + k] = {t[k], 0, -1, first + (k + 2) % 3, first + (k + 1) % 3, outline};
      o.lastSegment += 3;
    }
  // Two segments are mates when each starts where the other ends. Segment 2 runs from 3 to 0 and
  // segment 3 from 0 to 3, so they pair up along the first quad's diagonal. Trying all 36 x 36
  // pairs sets both directions.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    for (std::int32_t u = 0; u <= o.lastSegment; ++u)
      if (o.segments[s].startPoint == o.segments[o.segments[u].next].startPoint &&
          o.segments[u].startPoint == o.segments[o.segments[s].next].startPoint)
        o.segments[s].mate = u;
}

struct BenchLibrary {
  // Declared first, so it is constructed before the constructor body below runs and destroyed
  // after the other members.
  ScratchWindow scratch;
  std::int16_t folder = 0;
  std::string host;
  std::vector<char> bytes;

  BenchLibrary() {
    InitWindowRecord(kScratchProjectSlot, kModelWindowKind);
    GetCurrentFolderNumber(&folder);
    char path[1024] = {};
    GetWorkingDirPath(path, gScratchFolder);
    folder = gScratchFolder;
    if (WriteSymbolLibraryHeader(kProject, folder, "Bench.qlb") != 0) std::abort();
    const std::int16_t lib = LibraryTableOf(kProject)->currentLibrary;
    // The last 4,096 bytes hold one byte for each of the 64 x 64 pixels. The total of 4,120 fits
    // the 16-bit thumbnailSize.
    std::vector<std::uint8_t> thumbnail(8 + 16 + 4096, 0);
    thumbnail[6] = 1;
    for (int d = 0; d < kDefinitions; ++d) {
      char name[32];
      std::snprintf(name, sizeof name, "Box %04d", d);
      // Stays -1 until the first level has been written and StoreDefinitionRecord fills it in;
      // levels 1 and 2 then add to the same definition.
      std::int16_t index = -1;
      std::FILE* f = nullptr;
      // "rb+" updates an existing file without truncating it, so the header has to be written
      // first.
      if (OpenSymbolLibraryStream(kProject, lib, "rb+", &f)) std::abort();
      for (std::int16_t level = 0; level < 3; ++level) {
        // Without clearing, the second level would hold two boxes and the third three.
        ClearWindowModel(kScratchProjectSlot);
        AddTriangleBox(kScratchProjectSlot);
        SymbolLevelWriteRequest r{};
        r.window = kProject;
        r.source = kScratchProjectSlot;
        r.stream = f;
        r.library = lib;
        r.definition = index;
        r.level = level;
        r.name = name;
        r.definitionFlags = kDefinitionModeling | 7;
        r.description = "";
        r.thumbnail = thumbnail.data();
        r.thumbnailSize = static_cast<std::int16_t>(thumbnail.size());
        const double box[6] = {0, 0, 0, 1, 1, 1};
        std::memcpy(r.box, box, sizeof box);
        r.stamp = LibraryClock();
        // The first level has no record yet and passes 0; later levels pass the position kept in
        // the definition's record.
        r.position = index >= 0 ? LiveDefinition(kProject, lib, index)->position : 0;
        r.copyLibrary = r.copyDefinition = r.copyLevel = -1;
        if (WriteSymbolDefinitionLevel(&r)) std::abort();
        if (index < 0 && StoreDefinitionRecord(kProject, lib, name, "", r.definitionFlags, r.position, &index)) std::abort();
        SetSymbolLevel(kProject, lib, index, level, r.thumbnailSize, r.thumbnail, &r.origin, &r.scalePoint, box, 0);
      }
      std::fclose(f);
    }
    // The index is written after the last definition and before the file is read back, so bytes
    // includes it.
    if (WriteDefinitionIndex(kProject, lib)) std::abort();
    CloseAllSymbolLibraries(kProject, -1);
    ClearWindowModel(kScratchProjectSlot);
    host = std::string(path);
    for (char& c : host)
      if (c == '\\') c = '/';
    std::FILE* f = OpenLibraryHostFile(LibraryHostPath(folder, "Bench.qlb"), "rb");
    std::fseek(f, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
  }
};

BenchLibrary& Library() {
  // Built once, on first use, by whichever benchmark runs first, and before that benchmark's loop
  // starts.
  static BenchLibrary library;
  return library;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void LoadSymbolLibraryFromPageCache(benchmark::State& state) {
  BenchLibrary& b = Library();
  // The vector is zero-filled here, so its pages have been touched before the first timed memcpy.
  std::vector<char> copy(b.bytes.size());
  double loadTime = 0, copyTime = 0;
  for (auto _ : state) {
    InitWindowRecord(kReader, kModelWindowKind);
    auto start = std::chrono::steady_clock::now();
    if (LoadSymbolLibrary(kReader, b.folder, "Bench.qlb", false, false) != 0) state.SkipWithError("load failed");
    const double load = Seconds(start);
    // Checked after the clock has been read, so a load that finds too few definitions is reported
    // as an error at no cost to the timing.
    if (CountLiveDefinitions(kReader, LibraryTableOf(kReader)->currentLibrary) != kDefinitions)
      state.SkipWithError("wrong library");
    CloseAllSymbolLibraries(kReader, -1);
    FreeWindowRecord(kReader);
    start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), b.bytes.data(), b.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Together with DoNotOptimize this makes the compiler treat the copied bytes as used, so the
    // memcpy cannot be dropped.
    benchmark::ClobberMemory();
    copyTime += Seconds(start);
    loadTime += load;
    state.SetIterationTime(load);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.bytes.size()));
  state.counters["file MB"] = static_cast<double>(b.bytes.size()) / 1e6;
  // A load taking four times as long as the copy gives 0.25.
  state.counters["of memcpy"] = loadTime > 0 ? copyTime / loadTime : 0;
}
BENCHMARK(LoadSymbolLibraryFromPageCache)->UseManualTime()->Unit(benchmark::kMillisecond);

void LoadAllLevelObjects(benchmark::State& state) {
  BenchLibrary& b = Library();
  std::int64_t levels = 0;
  for (auto _ : state) {
    // The library is loaded afresh before the clock starts, so the timed part covers only the
    // level objects.
    InitWindowRecord(kReader, kModelWindowKind);
    if (LoadSymbolLibrary(kReader, b.folder, "Bench.qlb", false, false) != 0) state.SkipWithError("load failed");
    const std::int16_t lib = LibraryTableOf(kReader)->currentLibrary;
    auto start = std::chrono::steady_clock::now();
    for (std::int16_t d = 0; d < kDefinitions; ++d)
      for (std::int16_t level = 0; level < 3; ++level)
        if (LoadSymbolLevelObjects(kReader, lib, d, level, 0, false, false) == 0) ++levels;
    state.SetIterationTime(Seconds(start));
    CloseAllSymbolLibraries(kReader, -1);
    FreeWindowRecord(kReader);
  }
  // The count is divided by the manually reported time, which gives levels per second.
  state.counters["levels"] = benchmark::Counter(static_cast<double>(levels), benchmark::Counter::kIsRate);
}
// The count is fixed at two iterations, or 6,000 level loads, instead of being chosen by the
// library.
BENCHMARK(LoadAllLevelObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
