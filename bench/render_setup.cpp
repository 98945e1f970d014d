// The render set-up's hot paths against memcpy of the same bytes: reading a
// 4096 x 4096 TARGA image (raw and run-length) from memory, and the screen
// (unpremultiplying) and shaded (2x oversampling) scanlines over 4096-wide rows.
// Each benchmark reports "ratio", its best time over the best memcpy time,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/windows.h"
#include "render/displaydriver.h"
#include "render/rendersettings.h"
#include "files/targa.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRows = 512;  // rows per scanline run

using Bytes = std::vector<std::uint8_t>;

template <class F>
double BestSeconds(F&& run, int repeats = 7) {
  // The shortest of the repeats is kept, because interruptions by other work can only lengthen a
  // run.
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    if (d.count() < best) best = d.count();
  }
  return best;
}

void Header(Bytes& b, int type) {
  // Type 2 is raw true colour and 10 its run-length form. Width and height are stored low byte
  // first, so 4096 becomes 0 and 16. The last two bytes give 24 bits per pixel and rows from the
  // top down.
  const std::uint8_t h[18] = {0, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              kSide & 0xFF, kSide >> 8, kSide & 0xFF, kSide >> 8, 24, 0x20};
  b.assign(h, h + 18);
}

// A picture with flat stretches and busy ones, as rendered images have.
std::uint8_t Channel(int x, int y, int c) {
  // Blocks of 64 x 64 pixels whose block column and row add up to a multiple of 3 are flat.
  // Elsewhere each step in x adds 7 to a channel, so neighbouring pixels differ.
  if ((x / 64 + y / 64) % 3 == 0) return static_cast<std::uint8_t>(40 * c + y / 64);
  return static_cast<std::uint8_t>(x * 7 + y * 3 + c * 11);
}

const Bytes& RawFile() {
  static Bytes file = [] {
    Bytes b;
    Header(b, 2);
    // Reserves 18 + 4096 x 4096 x 3 = 50,331,666 bytes at once, so the vector never has to move
    // while it fills.
    b.reserve(18 + static_cast<std::size_t>(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int c = 2; c >= 0; --c) b.push_back(Channel(x, y, c));
    return b;
  }();
  return file;
}

// Runs where pixels repeat, raw packets elsewhere; packets may cross rows.
const Bytes& RunLengthFile() {
  static Bytes file = [] {
    Bytes b;
    Header(b, 10);
    // Treats the image as one long line of pixels, which is how a packet can run on from one row
    // into the next.
    auto pixel = [](long i, int c) { return Channel(static_cast<int>(i % kSide), static_cast<int>(i / kSide), c); };
    const long total = static_cast<long>(kSide) * kSide;
    long i = 0;
    while (i < total) {
      long run = 1;
      while (run < 128 && i + run < total && pixel(i + run, 0) == pixel(i, 0) && pixel(i + run, 1) == pixel(i, 1) &&
             pixel(i + run, 2) == pixel(i, 2))
        ++run;
      if (run > 1) {
        // A packet holds at most 128 pixels. The top bit marks a run and the low seven bits hold
        // the count less one, so a run of 2 is written as 129 and one of 128 as 255.
        b.push_back(static_cast<std::uint8_t>(127 + run));
        for (int c = 2; c >= 0; --c) b.push_back(pixel(i, c));
        i += run;
        continue;
      }
      // Stops before a pixel equal to the one before it. For A B C C C the raw packet takes A B C,
      // and the two remaining C form the next run.
      long raw = 1;
      while (raw < 128 && i + raw < total &&
             !(pixel(i + raw, 0) == pixel(i + raw - 1, 0) && pixel(i + raw, 1) == pixel(i + raw - 1, 1) &&
               pixel(i + raw, 2) == pixel(i + raw - 1, 2)))
        ++raw;
      b.push_back(static_cast<std::uint8_t>(raw - 1));
      for (long k = 0; k < raw; ++k)
        for (int c = 2; c >= 0; --c) b.push_back(pixel(i + k, c));
      i += raw;
    }
    return b;
  }();
  return file;
}

// Target of both the reader's rows and the memcpy it is compared with. RunTarga sizes it before
// either one writes.
Bytes gImage;

void CopyRow(std::int32_t row, const std::uint8_t* bytes, std::int16_t n) {
  // Here n is the bytes per pixel. The image is sized for 3, which is what the 24-bit files give.
  std::memcpy(gImage.data() + static_cast<std::size_t>(row) * kSide * n, bytes, static_cast<std::size_t>(kSide) * n);
}

bool ReadFromMemory(const Bytes& file) {
  // fmemopen takes a non-const pointer, but the stream is opened for reading only, so the cast
  // doesn't lead to a write.
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(file.data()), file.size(), "rb");
  bool ok = f && ReadTargaFile(f, nullptr, nullptr, CopyRow) == 1;
  if (f) std::fclose(f);
  return ok;
}

double MemcpyImageSeconds() {
  static Bytes source(static_cast<std::size_t>(kSide) * kSide * 3, 7);
  return BestSeconds([] {
    std::memcpy(gImage.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  });
}

void RunTarga(benchmark::State& state, const Bytes& file) {
  InitTargaReader();
  // Filling the image touches its pages before the timing, so the first read isn't charged for
  // them.
  gImage.assign(static_cast<std::size_t>(kSide) * kSide * 3, 0);
  for (auto _ : state) {
    if (!ReadFromMemory(file)) state.SkipWithError("the image was not read");
    benchmark::ClobberMemory();
  }
  // Counts decoded bytes, so the raw and the run-length rates can be compared although their files
  // differ in size.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(gImage.size()));
  // Both sides are measured again here as the best of seven, apart from the loop's own timing.
  state.counters["ratio"] = BestSeconds([&] { ReadFromMemory(file); }) / MemcpyImageSeconds();
}

void BM_TargaRaw(benchmark::State& state) { RunTarga(state, RawFile()); }
BENCHMARK(BM_TargaRaw)->Unit(benchmark::kMillisecond);

void BM_TargaRunLength(benchmark::State& state) { RunTarga(state, RunLengthFile()); }
BENCHMARK(BM_TargaRunLength)->Unit(benchmark::kMillisecond);

// ---- Scanlines ----

constexpr std::int16_t kSlot = 2;

void StartWindow(std::int16_t oversampling) {
  if (!gWindowRecords) GrowWindowRecords(4);
  gRenderWindowSlot = kSlot;
  gWindowRecords[kSlot].renderSettings.shadedOversampling = oversampling;
  gRowsToDisplayBuffer = 0;
}

Bytes Rows(int bytesPerPixel) {
  Bytes rows(static_cast<std::size_t>(kRows) * kSide * bytesPerPixel);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  // Three-byte rows stay as plain noise; only four-byte rows carry a cover.
  if (bytesPerPixel == 3) return rows;
  // A rendered row over an empty background: objects opaque, their edges partly
  // covered, colours premultiplied by the cover.
  for (std::size_t p = 0; p < rows.size() / 4; ++p) {
    // The pattern repeats every 96 pixels and shifts by 17 from row to row, so the edges don't
    // line up in columns.
    const int x = static_cast<int>((p + p / kSide * 17) % 96);
    // The cover is 0 up to x = 39, then 96 and 192, 255 from 42 to 93, and 192 and 96 at the far
    // edge. A colour of 200 under a cover of 96 is stored as 75.
    const int alpha = x < 40 ? 0 : x < 42 ? 96 * (x - 39) : x < 94 ? 255 : 96 * (96 - x);
    std::uint8_t* px = rows.data() + p * 4;
    for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(px[c] * alpha / 255);
    px[3] = static_cast<std::uint8_t>(alpha);
  }
  return rows;
}

double MemcpyRowsSeconds(const Bytes& rows) {
  static Bytes out;
  out.resize(rows.size());
  return BestSeconds([&] {
    const std::size_t row = rows.size() / kRows;
    // Copied row by row, as the scanline calls receive their data.
    for (int r = 0; r < kRows; ++r) std::memcpy(out.data() + r * row, rows.data() + r * row, row);
    benchmark::ClobberMemory();
  });
}

void RunScanlines(benchmark::State& state, void (*scanline)(int, const void*), const Bytes& rows) {
  const std::size_t row = rows.size() / kRows;
  // One complete image: begin, the rows in rising order, end. The loop and the ratio time the same
  // pass.
  auto pass = [&] {
    ScreenBeginImage(0, 0, 0, kSide, kRows, 1.0, 0);
    for (int r = 0; r < kRows; ++r) scanline(r, rows.data() + r * row);
    ScreenEndImage(0);
  };
  for (auto _ : state) pass();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
  state.counters["ratio"] = BestSeconds(pass) / MemcpyRowsSeconds(rows);
}

void BM_ScreenScanlineUnpremultiply(benchmark::State& state) {
  StartWindow(1);
  gUnpremultiplyRows = 1;
  static const Bytes rows = Rows(4);
  RunScanlines(state, ScreenScanline, rows);
  // The flag is global and is cleared again, so the benchmark that runs next doesn't inherit it.
  gUnpremultiplyRows = 0;
}
BENCHMARK(BM_ScreenScanlineUnpremultiply)->Unit(benchmark::kMillisecond);

void BM_ShadedScanlineOversampled(benchmark::State& state) {
  StartWindow(2);
  static const Bytes rows = Rows(3);
  RunScanlines(state, ShadedScanline, rows);
  // Back to 1, since the window record outlives this benchmark.
  gWindowRecords[kSlot].renderSettings.shadedOversampling = 1;
}
BENCHMARK(BM_ShadedScanlineOversampled)->Unit(benchmark::kMillisecond);

}  // namespace
