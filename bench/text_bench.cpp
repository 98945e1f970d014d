// Building a 3D text of 1,000 characters (printable ASCII cycled, "Arial", kind 2,
// curve resolution 12, no editor) in a headless model window, against FreeType
// loading the same glyphs from the same file at a 1000-pixel em, unhinted, and
// flattening them with FT_Outline_Decompose at the same chord (83.3 units). The
// FreeType benchmark reports the build's time over its own as the counter "ratio".
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_window.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "text/fontlists.h"
#include "text/fonttable.h"
#include "model/styleruns.h"
#include "text/textbuilder.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "tools/options/toolstate.h"

namespace {

// Measures how long one long text takes to become points, by the program's builder and by
// FreeType. TextObject opens the window and creates the text object on first use, and BuildOurs
// rebuilds that same object on each call. On the other side ArialFile finds the font file,
// FreeTypeSide keeps the face open, and the four callbacks pass each outline to Flattener, which
// collects the points. Both sides take their characters from Text(), and both report a point count
// beside their time.
constexpr std::int16_t kSlot = 2;
constexpr int kCharacters = 1000;
constexpr double kChord = 1000.0 / 12;  // font units at the 1000 em, as the builder's tolerance

std::string Text() {
  std::string s;
  // Codes run from 32 to 126. The 1,000 characters are ten full cycles of 95 and then 50 more,
  // ending at 'Q'.
  for (int i = 0; i < kCharacters; ++i) s += static_cast<char>(32 + i % 95);
  return s;
}

// The text object, made once: one run in "Arial".
std::int32_t TextObject() {
  static std::int32_t object = -1;
  // Later calls return here, so the window, the fonts and the object are set up once for the
  // process.
  if (object >= 0) return object;
  WindowRecord& w = OpenBenchWindow("kelvQ_TextBench", 1024, 768, kSlot, 400, 300);
  SetAlertScript(true);
  InitWorkingDirectories();
  SetPort(w.window);
  InitDefaultTextSettings();
  if (EnsureFontTables(kSlot)) std::abort();
  const std::int16_t arial = FindProjectFontEntry(ProjectFontTableOf(kSlot), kFontKindTrueType, 0, "Arial");
  if (arial < 0) std::abort();
  gTextPlacement = 2;
  if (CreateTextObject(kSlot, &object)) std::abort();
  // The record is looked up only after CreateTextObject has set the index.
  TextObjectRecord* t = w.project.objects[object].text;
  const std::string text = Text();
  // One byte more than characterCount, for the terminating zero that the memcpy takes along from
  // c_str().
  t->characters = NewPtr(kCharacters + 1);
  std::memcpy(t->characters, text.c_str(), kCharacters + 1);
  t->characterCount = kCharacters;
  // The same 12 that divides the em in kChord; change both together or the two sides flatten to
  // different tolerances.
  t->curveResolution = 12;
  NewTextStyleRuns(&t->styleRuns);
  if (!t->styleRuns || SetOneStyleRun(t->styleRuns, kCharacters, arial, kProjectFontStyle, 12)) std::abort();
  return object;
}

std::int64_t BuildOurs() {
  double* advances = nullptr;
  double* bearings = nullptr;
  std::uint8_t* blank = nullptr;
  const std::int32_t object = TextObject();
  // Success is the object's own index coming back. The three arrays are handed to the caller, so
  // they are released after each build, and that release is part of the measured time.
  if (BuildTextObject(kSlot, object, &advances, &bearings, &blank, 0) != object) std::abort();
  DisposePtr(reinterpret_cast<Ptr>(advances));
  DisposePtr(reinterpret_cast<Ptr>(bearings));
  DisposePtr(reinterpret_cast<Ptr>(blank));
  return gWindowRecords[kSlot].project.objects[object].lastPoint + 1;
}

// FreeType's side: the file "Arial" stands for, and a flattener at the same chord.
struct Flattener {
  std::vector<FT_Vector> points;
  FT_Vector current{};
  // At 1,000 pixels to the em one font unit is one pixel, or 64 units of 26.6, so the limit is
  // about 5,333.
  double chord = kChord * 64;  // 26.6 units

  void Line(const FT_Vector& to) {
    points.push_back(to);
    current = to;
  }
  void Conic(FT_Vector p0, FT_Vector p1, FT_Vector p2, int depth) {
    // Compares squared lengths, which avoids a square root. The test looks at the distance between
    // the ends, not at the control point: ends 8,000 apart are split, ends 5,000 apart yield just
    // p2. The depth limit bounds the recursion.
    const double dx = static_cast<double>(p2.x - p0.x), dy = static_cast<double>(p2.y - p0.y);
    if (depth >= 16 || dx * dx + dy * dy <= chord * chord) {
      points.push_back(p2);
      return;
    }
    // Halving at the midpoint gives two curves that meet at m. The first half is flattened first,
    // so points come out in path order, and p0 is not added because the preceding step already
    // stored it.
    const FT_Vector a{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, b{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const FT_Vector m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Conic(p0, a, m, depth + 1);
    Conic(m, b, p2, depth + 1);
  }
  void Cubic(FT_Vector p0, FT_Vector p1, FT_Vector p2, FT_Vector p3, int depth) {
    const double dx = static_cast<double>(p3.x - p0.x), dy = static_cast<double>(p3.y - p0.y);
    if (depth >= 16 || dx * dx + dy * dy <= chord * chord) {
      points.push_back(p3);
      return;
    }
    auto mid = [](FT_Vector u, FT_Vector v) { return FT_Vector{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
    // The same midpoint split for four control points: p0, a, d, m and m, e, c, p3 are the two
    // halves.
    const FT_Vector a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3), d = mid(a, b), e = mid(b, c), m = mid(d, e);
    Cubic(p0, a, d, m, depth + 1);
    Cubic(m, e, c, p3, depth + 1);
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  // The start of a contour counts as a point and becomes current, from which the next segment is
  // drawn. Returning 0 tells FreeType to go on; another value would stop the decomposition.
  f->Line(*to);
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<Flattener*>(user)->Line(*to);
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->Conic(f->current, *control, *to, 0);
  // Conic only adds points, so current has to be moved to the end of the curve here, or the next
  // segment would start from the old place.
  f->current = *to;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->Cubic(f->current, *c1, *c2, *to, 0);
  f->current = *to;
  return 0;
}

std::string ArialFile() {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans:style=Regular"));
  // Both substitutions must be applied to the pattern before FcFontMatch, which returns the
  // closest installed font even if the requested one is absent.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  // The string belongs to match, so it is copied into path before the pattern is destroyed.
  // Without a match path stays empty, and FreeTypeSide aborts.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

struct FreeTypeSide {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Flattener flattener;
  // The two zeros are shift and delta, so coordinates reach the callbacks unscaled in 26.6 units.
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  std::string text = Text();

  FreeTypeSide() {
    const std::string path = ArialFile();
    if (path.empty() || FT_Init_FreeType(&library) || FT_New_Face(library, path.c_str(), 0, &face)) std::abort();
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, 1000);
  }
  std::int64_t Run() {
    std::int64_t total = 0;
    for (char c : text) {
      flattener.points.clear();
      // Each load replaces the face's single glyph slot, so the outline is decomposed before the
      // next character. Skipping embedded bitmaps ensures that the slot holds an outline.
      if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) std::abort();
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &flattener);
      total += static_cast<std::int64_t>(flattener.points.size());
    }
    return total;
  }
};

FreeTypeSide& Theirs() {
  static FreeTypeSide side;
  return side;
}

template <typename F>
double Seconds(F work, int repeats) {
  // The clock is read once around the whole batch, so its own cost is spread over the repeats.
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void BM_BuildTextObject(benchmark::State& state) {
  std::int64_t points = 0;
  for (auto _ : state) points = BuildOurs();
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_BuildTextObject)->Unit(benchmark::kMillisecond);

void BM_FreeTypeFlatten(benchmark::State& state) {
  FreeTypeSide& theirs = Theirs();
  std::int64_t points = 0;
  for (auto _ : state) points = theirs.Run();
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(state.iterations() * kCharacters);
  // An untimed first build, so that creating the window and the text object does not enter the
  // ratio when this benchmark runs alone.
  BuildOurs();
  const double ours = Seconds([] { BuildOurs(); }, 5);
  const double freetype = Seconds([&] { theirs.Run(); }, 20);
  state.counters["ratio"] = ours / freetype;
}
BENCHMARK(BM_FreeTypeFlatten)->Unit(benchmark::kMillisecond);

}  // namespace
