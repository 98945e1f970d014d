// The font engine's cached paths, which every text redraw and 3D text build goes through.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/win32/fontengine.h"

using namespace win32;
using namespace win32::fonts;

namespace {

FacePtr Open(const char* name, int height) {
  FontRequest request;
  request.faceName = name;
  request.height = height;
  return OpenFace(request);
}

// The space after \xB7 is needed: a hex escape takes in every hex digit that follows, so the A, B
// and C would otherwise become part of it.
const char kRun[] = "The quick brown fox jumps over the lazy dog: 0123456789 \xB0\xB7 ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void BM_GlyphMaskLookup(benchmark::State& state) {
  FacePtr face = Open("Arial", -12);
  // Asks for every code once before timing, so the loop below measures repeated lookups only.
  for (int ch = 0; ch < 256; ++ch) Glyph(*face, static_cast<unsigned char>(ch));
  unsigned char ch = 32;
  for (auto _ : state) {
    const GlyphMask& mask = Glyph(*face, ch);
    benchmark::DoNotOptimize(&mask);
    // Walks codes 32 to 255 and wraps, so successive lookups ask for different glyphs.
    ch = ch == 255 ? 32 : static_cast<unsigned char>(ch + 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphMaskLookup);

void BM_TextWidthOfRun(benchmark::State& state) {
  FacePtr face = Open("Arial", -12);
  int count = static_cast<int>(std::strlen(kRun));
  // An untimed first call takes whatever work only the first measurement of the run needs.
  TextWidth(*face, kRun, count);
  for (auto _ : state) benchmark::DoNotOptimize(TextWidth(*face, kRun, count));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TextWidthOfRun);

void BM_OpenFaceCached(benchmark::State& state) {
  // Held through the loop, so the timed calls ask for a face that is already open.
  FacePtr keep = Open("Times New Roman", -13);
  for (auto _ : state) benchmark::DoNotOptimize(Open("Times New Roman", -13));
}
BENCHMARK(BM_OpenFaceCached);

void BM_GlyphOutlineCached(benchmark::State& state) {
  FacePtr face = Open("Arial", -1000);
  std::vector<unsigned char> buffer(1 << 16);
  GLYPHMETRICS gm;
  for (unsigned char ch : std::string_view("AgO&8")) GlyphOutline(*face, ch, GGO_NATIVE, &gm, 0, nullptr);
  const char* text = "AgO&8";
  int i = 0;
  for (auto _ : state) {
    UINT ch = static_cast<unsigned char>(text[i]);
    i = i == 4 ? 0 : i + 1;
    // With no buffer the call gives the size needed; the second call then fetches the outline, so
    // one iteration counts both.
    DWORD size = GlyphOutline(*face, ch, GGO_NATIVE, &gm, 0, nullptr);
    benchmark::DoNotOptimize(GlyphOutline(*face, ch, GGO_NATIVE, &gm, size, buffer.data()));
  }
}
BENCHMARK(BM_GlyphOutlineCached);

}  // namespace
