// A 1920 x 1080 24-bit picture (gradients beside flat areas) stored in a headless
// window's display buffer through the render side (BeginDisplayBufferRender, rows
// through AddRowToBand and DeliverRenderRow, EndDisplayBufferRender) and replayed with
// DrawRasterImage, against zlib's compress2 at level 1 and uncompress of the same
// bytes in the same run. The "vs zlib" counter is the store and replay's time as a
// multiple of zlib's (the goal: at most 2).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_window.h"
#include "display/imageoptions.h"
#include "display/images.h"
#include "model/undo.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"

namespace {

// A scene built on first use holds the window, a scratch folder and the source pixels, and both
// benchmarks share it. StoreAndReplay pushes the pixels row by row through the render stream and
// then draws the stored image, while ZlibRoundTrip packs and unpacks the same bytes in memory. The
// zlib time is measured once and kept, and the raster benchmark divides its own mean time by it.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int16_t kSlot = 3;
constexpr std::size_t kRowBytes = static_cast<std::size_t>(kWidth) * 3;

struct Scene {
  std::filesystem::path scratch;
  std::vector<std::uint8_t> pixels;

  Scene() {
    WindowRecord& w = OpenBenchWindow("kelvQ_DisplayImagesBench", kWidth + 40, kHeight + 60, kSlot, kWidth, kHeight);
    // The process id gives runs going on at the same time separate folders.
    scratch = std::filesystem::temp_directory_path() / ("kelvq_display_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    InitWorkingDirectories();
    GetWorkingDirNumber((win32::WindowsPath(scratch.string()) + "\\").c_str(), &gScratchFolder);
    InitImageOptions(&w);
    w.displayMode = kDisplayShadedRender;
    gCurrentWindow = kSlot;
    pixels.resize(kRowBytes * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * kRowBytes + static_cast<std::size_t>(x) * 3];
        // Tiles of 240 x 180 make 8 columns and 6 rows, and every third diagonal of them is a
        // gradient: 16 tiles of 48. Pixel (500, 200) lies in column 2, row 1, and 2 + 1 = 3 makes
        // it a gradient pixel.
        if ((x / 240 + y / 180) % 3 == 0) {
          p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
          p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
          // The largest sum, 1919 + 1079, gives 187, so the byte does not wrap.
          p[2] = static_cast<std::uint8_t>((x + y) / 16);
        } else {
          // Red follows the column's parity and blue the row's, so the flat tiles come in four
          // colours.
          p[0] = (x / 240) % 2 ? 230 : 40;
          p[1] = 180;
          p[2] = (y / 180) % 2 ? 90 : 200;
        }
      }
  }
  ~Scene() { std::filesystem::remove_all(scratch); }
};

Scene& TheScene() {
  // Destroyed at normal program exit, which is when the scratch folder is removed.
  static Scene scene;
  return scene;
}

// 0 when the picture was stored and replayed whole.
std::int16_t StoreAndReplay() {
  Scene& scene = TheScene();
  WindowRecord& w = gWindowRecords[kSlot];
  SetPort(w.window);
  DisplayBufferStream stream{};
  BandCopier copier{};
  std::uint8_t progress = 0;
  const std::int16_t begun = BeginDisplayBufferRender(kSlot, &stream, &copier, nullptr, 0, 0, &progress);
  for (int y = 0; y < kHeight; ++y) {
    AddRowToBand(&stream, &scene.pixels[static_cast<std::size_t>(y) * kRowBytes]);
    DeliverRenderRow(&stream, &copier, 0);
  }
  // The closing call passes 1 instead of 0; it comes after the last row and before
  // EndDisplayBufferRender.
  DeliverRenderRow(&stream, &copier, 1);
  EndDisplayBufferRender(kSlot, &stream, &copier, 0, progress);
  // A nonzero code from the begin call is passed on as it is; -1 stands for a store that left no
  // valid image.
  if (begun || !gWindowRecords[kSlot].imageValid) return begun ? begun : -1;
  gWindowRecords[kSlot].currentImageNumber = 0;
  return DrawRasterImage(kSlot);
}

void ZlibRoundTrip() {
  const std::vector<std::uint8_t>& source = TheScene().pixels;
  // compressBound gives the worst-case packed size. Both buffers are static, so later calls reuse
  // them and allocation stays out of the measured round trips.
  static std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(source.size())));
  static std::vector<std::uint8_t> unpacked(source.size());
  // zlib reads this as the buffer's capacity and writes back the packed length, so it is set anew
  // on every call.
  uLongf packedLength = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &packedLength, source.data(), static_cast<uLong>(source.size()), 1);
  uLongf unpackedLength = static_cast<uLongf>(unpacked.size());
  uncompress(unpacked.data(), &unpackedLength, packed.data(), packedLength);
  benchmark::DoNotOptimize(unpacked.data());
}

// Seconds for one zlib round trip of the picture's bytes.
double ZlibSeconds() {
  static double seconds = [] {
    // An untimed first trip allocates the static buffers and touches their pages; the mean of the
    // next five is the baseline.
    ZlibRoundTrip();
    const int runs = 5;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) ZlibRoundTrip();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  }();
  return seconds;
}

void BM_StoreAndReplayRaster(benchmark::State& state) {
  const double baseline = ZlibSeconds();
  // This trial, outside the timed loop, proves that the picture survives the trip and warms the
  // path up; on failure the benchmark reports an error instead of a time.
  if (StoreAndReplay() != 0) {
    state.SkipWithError("the picture was not stored and replayed");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) StoreAndReplay();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheScene().pixels.size()));
  if (state.iterations() > 0) state.counters["vs zlib"] = seconds / static_cast<double>(state.iterations()) / baseline;
}
BENCHMARK(BM_StoreAndReplayRaster)->Unit(benchmark::kMillisecond);

void BM_ZlibLevel1RoundTrip(benchmark::State& state) {
  // Builds the scene before the loop, so its set-up is not counted in the first iteration.
  TheScene();
  for (auto _ : state) ZlibRoundTrip();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheScene().pixels.size()));
}
BENCHMARK(BM_ZlibLevel1RoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
