// Loading a 4000 x 3000 image into an offscreen world, as a 24-bit BMP and as the same
// image in a run-length TARGA, against copying the same pixel bytes with memcpy in the
// same run. The "vs memcpy" counter is the load's speed as a fraction of memcpy's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/images.h"
#include "platform/host/headless.h"
#include "toolbox/files.h"
#include "toolbox/gworlds.h"
#include "toolbox/windows.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// 36,000,000 bytes. A row takes 12,000, a multiple of four, so the BMP rows need no padding and
// the pixel bytes can be stored as they are.
constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kWidth) * kHeight * 3;

// Low byte first, as both file formats want it: 0x1234 is stored as 34 12.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A plan-like picture: white paper, grey bands and a colour gradient, so that the
// run-length file has both runs and raw stretches.
void PixelAt(int x, int y, std::uint8_t* bgr) {
  // Tiles of 40 x 40 pixels whose column and row numbers add up to a multiple of 5 hold the
  // gradient, for instance the tiles at x = 0 and x = 200 in the top row.
  if ((x / 40 + y / 40) % 5 == 0) {
    bgr[0] = static_cast<std::uint8_t>(x);
    bgr[1] = static_cast<std::uint8_t>(y);
    bgr[2] = static_cast<std::uint8_t>(x ^ y);
  } else {
    const std::uint8_t v = (y % 50 < 2 || x % 50 < 2) ? 96 : 255;
    bgr[0] = bgr[1] = bgr[2] = v;
  }
}

// Sets up the headless host and the toolbox, then writes both pictures into a temporary directory,
// which is removed with the object. The directory must exist before its folder number is asked
// for, and the loads name their files by that number.
struct Files {
  std::filesystem::path dir;
  std::int16_t folder = 0;
  std::vector<std::uint8_t> pixels;  // the BMP's pixel bytes, for the baseline

  Files() {
    host::headless::Options options;
    options.width = 1024;
    options.height = 768;
    options.virtualClock = false;
    host::headless::Start(options);
    InitToolbox("kelvQ_ImagesBench");
    // The process id keeps two runs at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("kelvq_images_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    GetWorkingDirNumber(dir.string().c_str(), &folder);
    WriteBmp();
    WriteTarga();
  }
  ~Files() { std::filesystem::remove_all(dir); }

  void Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // The header is 14 + 40 = 54 bytes, which is also the pixel offset written below.
  void WriteBmp() {
    std::vector<std::uint8_t> b{'B', 'M'};
    Put32(b, static_cast<std::uint32_t>(54 + kPixelBytes));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, kWidth);
    Put32(b, kHeight);
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    pixels.resize(kPixelBytes);
    // A positive height means the bottom row is stored first, so r = 0 holds picture row 2999.
    for (int r = 0; r < kHeight; ++r)
      for (int x = 0; x < kWidth; ++x) PixelAt(x, kHeight - 1 - r, &pixels[(static_cast<std::size_t>(r) * kWidth + x) * 3]);
    b.insert(b.end(), pixels.begin(), pixels.end());
    Write("plan.bmp", b);
  }

  // Image type 10 is run-length true colour. The header takes 18 bytes, and the 0x20 at its end
  // puts the origin at the top left, so rows are written from the top, unlike the BMP's.
  void WriteTarga() {
    std::vector<std::uint8_t> b{0, 0, 10, 0, 0, 0, 0, 0};
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, kWidth);
    Put16(b, kHeight);
    b.push_back(24);
    b.push_back(0x20);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth;) {
        std::uint8_t p[3], q[3];
        PixelAt(x, y, p);
        int run = 1;
        // A packet stores its length less one in seven bits, hence at most 128 pixels. Stopping at
        // the width keeps packets within one row.
        while (x + run < kWidth && run < 128) {
          PixelAt(x + run, y, q);
          if (std::memcmp(p, q, 3) != 0) break;
          ++run;
        }
        if (run > 1) {
          // The high bit marks a run: 40 equal pixels give 0x80 | 39 = 0xA7, followed by the one
          // colour.
          b.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
          b.insert(b.end(), p, p + 3);
          x += run;
          continue;
        }
        // A raw packet up to the next pair of equal pixels.
        int n = 1;
        // For colours A B C C the search stops at n = 2, because the pixel there equals the next
        // one; A and B go out raw and the two Cs become a run.
        while (x + n < kWidth && n < 128) {
          PixelAt(x + n, y, p);
          if (x + n + 1 < kWidth) {
            PixelAt(x + n + 1, y, q);
            if (std::memcmp(p, q, 3) == 0) break;
          }
          ++n;
        }
        // With the high bit clear the packet is raw, and n pixels follow it.
        b.push_back(static_cast<std::uint8_t>(n - 1));
        for (int k = 0; k < n; ++k) {
          PixelAt(x + k, y, p);
          b.insert(b.end(), p, p + 3);
        }
        x += n;
      }
    }
    Write("plan.tga", b);
  }
};

Files& TheFiles() {
  // The first call does the whole setup and writes the files; later calls reuse them until the
  // program ends.
  static Files files;
  return files;
}

// Seconds for one memcpy of the image's pixel bytes.
double MemcpySeconds() {
  static double seconds = [] {
    const std::vector<std::uint8_t>& source = TheFiles().pixels;
    std::vector<std::uint8_t> target(source.size());
    // An untimed copy first, so that the cost of touching the new memory stays out of the
    // baseline.
    std::memcpy(target.data(), source.data(), source.size());
    const int runs = 10;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
      std::memcpy(target.data(), source.data(), source.size());
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  }();
  return seconds;
}

void LoadImage(benchmark::State& state, const char* name, OSType type) {
  Files& files = TheFiles();
  // Measured before the clock below starts, since the first call also times the memcpy itself.
  const double baseline = MemcpySeconds();
  GWorldPtr world = nullptr;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (LoadImageFile(&world, nullptr, name, files.folder, type, 0) != 0) {
      state.SkipWithError("the image did not load");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (world) DisposeGWorld(world);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixelBytes));
  // Baseline over the time of one load: a 4 ms memcpy against a 16 ms load gives 0.25.
  if (state.iterations() > 0) state.counters["vs memcpy"] = baseline / (seconds / static_cast<double>(state.iterations()));
}

void BM_LoadBmp(benchmark::State& state) { LoadImage(state, "plan.bmp", kBmpImageType); }
BENCHMARK(BM_LoadBmp)->Unit(benchmark::kMillisecond);

void BM_LoadRunLengthTarga(benchmark::State& state) { LoadImage(state, "plan.tga", kTargaImageType); }
BENCHMARK(BM_LoadRunLengthTarga)->Unit(benchmark::kMillisecond);

void BM_MemcpyPixels(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = TheFiles().pixels;
  std::vector<std::uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    // This and the next line make the copied bytes count as used, so the compiler cannot drop the
    // memcpy.
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMillisecond);

}  // namespace
