// CopyBits and the pixel transfers between worlds and buffers: the display modes copy
// redraw buffers with them and the renderer and image files move rows through them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/host/headless.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/pixels.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"

namespace {

// Times the copying of pixels between offscreen worlds, and between a world and a plain byte
// buffer, on 512 x 512 images. The Started object brings the toolbox up before main, then each
// benchmark builds its worlds and buffers ahead of its loop, so that setup stays out of the time.
// World owns a GWorld and hands out the base address and row bytes that the raw transfers need,
// while CopyBits takes the world pointers themselves. Throughput counts destination pixels: 512 *
// 512 = 262,144 items per iteration.
constexpr int kSize = 512;

struct World {
  World(int depth, int width, int height) {
    Rect bounds{0, 0, width, height};
    if (NewGWorld(&w, static_cast<std::int16_t>(depth), &bounds, nullptr, nullptr, 0) != 0) std::abort();
    CGrafPtr saved;
    // The constructor draws, so the current port is saved here and put back at the end; otherwise
    // later drawing would land in this world.
    GetGWorld(&saved, nullptr);
    SetGWorld(w, nullptr);
    // Something other than one flat colour.
    for (int y = 0; y < height; y += 16) {
      // y moves in steps of 16, so this bit flips on each pass: 409 at y = 0, 205 at y = 16, 409
      // again at y = 32.
      ForeColor(y & 16 ? 205 : 409);
      // The order is left, top, right, bottom: the band at y = 16 covers rows 16 to 23, and rows
      // 24 to 31 stay as NewGWorld left them.
      Rect band{0, y, width, y + 8};
      PaintRect(&band);
    }
    SetGWorld(saved, nullptr);
  }
  ~World() { DisposeGWorld(w); }
  Ptr Base() const { return GetPixBaseAddr(GetGWorldPixMap(w), w); }
  std::int32_t RowBytes() const { return GetPixRowBytes(GetGWorldPixMap(w)); }
  GWorldPtr w = nullptr;
};

// Worlds are windows: the layer runs on a headless screen.
struct Started {
  Started() {
    host::headless::Start();
    InitToolbox(nullptr);
  }
};
const Started started;

void BM_CopyBitsOneToOne(benchmark::State& state) {
  World source(static_cast<int>(state.range(0)), kSize, kSize);
  // The destination stays at 32 bits, so of the four source depths only 32 copies without a change
  // of depth.
  World dest(32, kSize, kSize);
  Rect all{0, 0, kSize, kSize};
  for (auto _ : state) CopyBits(source.w, dest.w, &all, &all, srcCopy, nullptr);
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_CopyBitsOneToOne)->Arg(32)->Arg(24)->Arg(16)->Arg(8);

void BM_CopyBitsScaled(benchmark::State& state) {
  World source(32, kSize / 2, kSize / 2);
  World dest(32, kSize, kSize);
  // Each source pixel spreads over 2 x 2 destination pixels.
  Rect from{0, 0, kSize / 2, kSize / 2}, to{0, 0, kSize, kSize};
  auto mode = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) CopyBits(source.w, dest.w, &from, &to, mode, nullptr);
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_CopyBitsScaled)->Arg(srcCopy)->Arg(ditherCopy);

void BM_CopyBitsTransparent(benchmark::State& state) {
  World source(32, kSize, kSize);
  World dest(32, kSize, kSize);
  Rect all{0, 0, kSize, kSize};
  for (auto _ : state) CopyBits(source.w, dest.w, &all, &all, transparent, nullptr);
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_CopyBitsTransparent);

// Buffer rows into a world: range(0) buffer depth, range(1) world depth.
void BM_StoreWorldPixels(benchmark::State& state) {
  int bufferDepth = static_cast<int>(state.range(0));
  World world(static_cast<int>(state.range(1)), kSize, kSize);
  int pixelBytes = bufferDepth / 8;
  // Buffer rows are packed: at 24 bits a row takes 512 * 3 = 1,536 bytes. The world's rows may
  // have another stride, so both row sizes are passed.
  std::int32_t rowBytes = kSize * pixelBytes;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowBytes) * kSize, 0x5A);
  for (auto _ : state)
    TransferWorldPixels(buffer.data(), rowBytes, world.Base(), world.RowBytes(), kSize, kSize,
                        static_cast<std::int16_t>(bufferDepth), world.w, 1, nullptr);
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_StoreWorldPixels)->Args({16, 16})->Args({24, 24})->Args({32, 32})->Args({24, 16})->Args({16, 24});

// World rows into a buffer.
void BM_FetchWorldPixels(benchmark::State& state) {
  int bufferDepth = static_cast<int>(state.range(0));
  World world(static_cast<int>(state.range(1)), kSize, kSize);
  std::int32_t rowBytes = kSize * (bufferDepth / 8);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowBytes) * kSize);
  for (auto _ : state) {
    // The source comes first, so world and buffer trade places against the store and the direction
    // flag is 0 instead of 1. The depth passed is still the buffer's.
    TransferWorldPixels(world.Base(), world.RowBytes(), buffer.data(), rowBytes, kSize, kSize,
                        static_cast<std::int16_t>(bufferDepth), world.w, 0, nullptr);
    // Nothing here reads the buffer, so this keeps the compiler from treating the result as
    // unused.
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_FetchWorldPixels)->Args({16, 16})->Args({24, 24})->Args({32, 32})->Args({16, 24})->Args({8, 8});

void BM_FetchWorldRowsRGB(benchmark::State& state) {
  World world(24, kSize, kSize);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kSize) * 3 * kSize);
  for (auto _ : state) {
    FetchWorldRowsRGB(0, kSize, buffer.data(), 0, kSize * 3, kSize, 24, world.w);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_FetchWorldRowsRGB);

void BM_CopyPixelsRotated(benchmark::State& state) {
  World source(static_cast<int>(state.range(0)), kSize, kSize);
  // Both worlds take the same depth, which keeps depth conversion out of the measurement.
  World dest(static_cast<int>(state.range(0)), kSize, kSize);
  Rect all{0, 0, kSize, kSize};
  for (auto _ : state)
    CopyPixelsRotated(source.Base(), source.RowBytes(), dest.Base(), dest.RowBytes(), &all, &all, kSize, source.w,
                      dest.w, 1);
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_CopyPixelsRotated)->Arg(8)->Arg(24);

}  // namespace
