// Reading a project of 200,704 faces (one 448 x 448 grid of quads) from a file in
// the page cache, against memcpy of the same file's bytes in the same run. The
// "of memcpy" counter is memcpy's time over the reader's: the share of memcpy's
// speed the reader reaches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/grid_project.h"
#include "files/projectfile.h"
#include "base/streams.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"

namespace {

// The grid is built in the source slot and written from there. Reads of the file go into the
// target slot, so a read never finds the original model in its window.
constexpr std::int16_t kSource = 2;
constexpr std::int16_t kTarget = 3;
// 448 x 448 gives 200,704 quads, so a correct read leaves the object's last face index at 200,703.
constexpr int kGrid = 448;

// Writes the project once; the file's name.
const std::string& ProjectFile() {
  // The name doubles as the mark that the file exists: it stays empty until the first call has
  // made the file, and later calls return at once. The window records and template are also set up
  // on that first call, so a benchmark must call this before it initialises the target slot.
  static std::string name;
  if (!name.empty()) return name;
  GrowWindowRecords(6);
  InitWindowTemplate();
  InitWindowRecord(kSource, kModelWindowKind);
  AddGridObject(kSource, kGrid);
  // mkstemp writes the unique suffix over the six X characters, so this must be a writable array.
  // It also creates and opens the file; the descriptor is closed because the writer takes a FILE
  // opened by name.
  char path[] = "/tmp/kelvq_projectXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  close(fd);
  name = path;
  // Static objects are destroyed in reverse order of construction. The remover is constructed
  // after the name, so the string is still alive when the destructor deletes the file at exit.
  static const struct Remover {
    ~Remover() { std::remove(name.c_str()); }
  } remover;
  std::FILE* f = std::fopen(name.c_str(), "wb");
  // The section mask is a global that the model reader and writer don't take as an argument, so it
  // is set again before each read or write.
  gProjectSectionMask = kOpenProjectMask;
  if (!f || WriteProjectModel(kSource, f, 1, 1) != 1) std::abort();
  std::fclose(f);
  FreeWindowRecord(kSource);
  return name;
}

// The size is the position after seeking to the end. Reading the whole file here also brings its
// pages into the page cache before the timed loop starts.
std::vector<char> FileBytes(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  std::vector<char> bytes(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return bytes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ReadProjectFromPageCache(benchmark::State& state) {
  const std::string& name = ProjectFile();
  const std::vector<char> bytes = FileBytes(name);
  std::vector<char> copy(bytes.size());
  double readTime = 0, copyTime = 0;
  for (auto _ : state) {
    // Each iteration reads into a freshly initialised window and frees it afterwards, so no model
    // is left over for the next read.
    InitWindowRecord(kTarget, kModelWindowKind);
    WindowRecord& w = gWindowRecords[kTarget];
    *w.project.lastGroupNode = -1;
    // Last indexes count from -1 for empty. The group list has just been emptied that way, and the
    // group attributes are released with it before the read.
    FreeAttributeStore(w.groupAttributes);
    FileStreamRecord record{};
    record.stream = std::fopen(name.c_str(), "rb");
    // setvbuf has to come before the first read on the stream. The buffer size is the same in all
    // three benchmarks, so their stdio costs compare.
    std::setvbuf(record.stream, nullptr, _IOFBF, 32768);
    gProjectSectionMask = kOpenProjectMask;
    auto start = std::chrono::steady_clock::now();
    if (ReadProjectModel(kTarget, &record, 1, 0) != 1) state.SkipWithError("read failed");
    // Taken before fclose, so the read time holds neither the opening nor the closing of the file.
    const double read = Seconds(start);
    std::fclose(record.stream);
    if (*w.project.lastObject != 0 || w.project.objects[0].lastFace != kGrid * kGrid - 1)
      state.SkipWithError("wrong model");
    FreeWindowRecord(kTarget);
    start = std::chrono::steady_clock::now();
    // The copy runs in the same iteration as the read, so both meet the same clock speed and
    // machine load.
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    // Nothing reads the copy, so without these two barriers the compiler could drop the memcpy and
    // its time would fall to nothing.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copyTime += Seconds(start);
    readTime += read;
    state.SetIterationTime(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file MB"] = static_cast<double>(bytes.size()) / 1e6;
  // The ratio is formed from the sums over the iterations: 2 ms of memcpy against 8 ms of reading
  // gives 0.25.
  state.counters["of memcpy"] = readTime > 0 ? copyTime / readTime : 0;
}
BENCHMARK(ReadProjectFromPageCache)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bytes of the arrays a read of the project fills.
std::size_t UnpackedBytes(const std::string& name) {
  InitWindowRecord(kTarget, kModelWindowKind);
  WindowRecord& w = gWindowRecords[kTarget];
  *w.project.lastGroupNode = -1;
  FreeAttributeStore(w.groupAttributes);
  FileStreamRecord record{};
  record.stream = std::fopen(name.c_str(), "rb");
  gProjectSectionMask = kOpenProjectMask;
  // Stays 0 when the file can't be opened or read, which the caller takes as failure.
  std::size_t bytes = 0;
  if (record.stream && ReadProjectModel(kTarget, &record, 1, 0) == 1) {
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
      const ObjectRecord& o = w.project.objects[i];
      // The counters are last indexes, so the number of records is one more, and an empty array at
      // -1 adds nothing.
      bytes += static_cast<std::size_t>(o.lastFace + 1) * sizeof(FaceRecord) +
               static_cast<std::size_t>(o.lastOutline + 1) * sizeof(OutlineRecord) +
               static_cast<std::size_t>(o.lastSegment + 1) * sizeof(SegmentRecord) +
               static_cast<std::size_t>(o.lastPoint + 1) * sizeof(ModelPoint);
    }
  }
  if (record.stream) std::fclose(record.stream);
  FreeWindowRecord(kTarget);
  return bytes;
}

// What any reader that copies the file out of the kernel must spend: the file's
// bytes read into a kept buffer and the arrays' bytes written once, nothing decoded. Its "of
// memcpy" is the most the read above can reach without mapping the file.
void CopyBoundOfProjectRead(benchmark::State& state) {
  const std::string& name = ProjectFile();
  const std::vector<char> bytes = FileBytes(name);
  const std::size_t unpacked = UnpackedBytes(name);
  if (unpacked == 0) {
    state.SkipWithError("read failed");
    return;
  }
  // The vectors are filled when constructed, so their pages are already in memory and the timed
  // part doesn't pay for first touches.
  std::vector<char> copy(bytes.size()), fileBuffer(bytes.size()), arrays(unpacked, 1);
  double boundTime = 0, copyTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(name.c_str(), "rb");
    std::setvbuf(f, nullptr, _IOFBF, 32768);
    if (std::fread(fileBuffer.data(), 1, fileBuffer.size(), f) != fileBuffer.size()) state.SkipWithError("short read");
    std::fclose(f);
    // The fill value comes from the bytes just read, which ties the writing of the arrays to the
    // read. The modulo keeps the index inside the buffer.
    std::memset(arrays.data(), static_cast<int>(fileBuffer[state.iterations() % fileBuffer.size()]), unpacked);
    benchmark::DoNotOptimize(arrays.data());
    benchmark::ClobberMemory();
    const double bound = Seconds(start);
    start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copyTime += Seconds(start);
    boundTime += bound;
    state.SetIterationTime(bound);
  }
  state.counters["arrays MB"] = static_cast<double>(unpacked) / 1e6;
  state.counters["of memcpy"] = boundTime > 0 ? copyTime / boundTime : 0;
}
BENCHMARK(CopyBoundOfProjectRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writing the project read from that file into the page cache, against memcpy of
// the file's bytes.
void WriteProjectToPageCache(benchmark::State& state) {
  const std::string& name = ProjectFile();
  const std::vector<char> bytes = FileBytes(name);
  InitWindowRecord(kTarget, kModelWindowKind);
  WindowRecord& w = gWindowRecords[kTarget];
  *w.project.lastGroupNode = -1;
  FreeAttributeStore(w.groupAttributes);
  FileStreamRecord record{};
  record.stream = std::fopen(name.c_str(), "rb");
  gProjectSectionMask = kOpenProjectMask;
  // The stream is tested first, so the reader is never called with a null one. This read is
  // preparation and isn't timed.
  const bool read = record.stream && ReadProjectModel(kTarget, &record, 1, 0) == 1;
  if (record.stream) std::fclose(record.stream);
  if (!read) {
    state.SkipWithError("read failed");
    FreeWindowRecord(kTarget);
    return;
  }
  // A name of its own keeps the writes away from the file that the other benchmarks read.
  const std::string copyName = name + ".written";
  std::vector<char> copy(bytes.size());
  double writeTime = 0, copyTime = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(copyName.c_str(), "wb");
    std::setvbuf(f, nullptr, _IOFBF, 32768);
    gProjectSectionMask = kOpenProjectMask;
    auto start = std::chrono::steady_clock::now();
    if (WriteProjectModel(kTarget, f, 1, 1) != 1) state.SkipWithError("write failed");
    // The close belongs to the timed part: up to 32,768 bytes can still sit in the stdio buffer
    // and reach the kernel only here.
    std::fclose(f);
    const double written = Seconds(start);
    start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copyTime += Seconds(start);
    writeTime += written;
    state.SetIterationTime(written);
  }
  std::remove(copyName.c_str());
  FreeWindowRecord(kTarget);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["of memcpy"] = writeTime > 0 ? copyTime / writeTime : 0;
}
BENCHMARK(WriteProjectToPageCache)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
