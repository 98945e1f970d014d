// Welding the corners of a 200,000-triangle soup (600,000 points, arriving
// sorted in x) against std::sort of the same points in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <vector>

#include "model/objects.h"
#include "solids/weld.h"

namespace {

// A slightly turned grid of 400 x 250 quads, two triangles each, every
// triangle with its own copies of its corners; the copies sorted by x.
struct Soup {
  // The records refer to each other by index: triangle t is face t, outline t and segments 3t to
  // 3t + 2, and each segment names its point.
  std::vector<FaceRecord> faces;
  std::vector<OutlineRecord> outlines;
  std::vector<SegmentRecord> segments;
  std::vector<ModelPoint> points;

  Soup() {
    constexpr int kColumns = 400, kRows = 250;
    // Copies of a corner come from the same i and j, so they are equal to the last bit. Row j
    // shifts x by at most 250 * 0.013 = 3.25, less than the column step of 10, so sorting by x
    // keeps the columns apart.
    auto corner = [](int i, int j) { return ModelPoint{i * 10.0 + j * 0.013, j * 10.0 - i * 0.011, (i * 7 + j * 3) % 5 * 0.5}; };
    std::vector<ModelPoint> corners;
    for (int j = 0; j < kRows; ++j) {
      for (int i = 0; i < kColumns; ++i) {
        const ModelPoint a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1), d = corner(i, j + 1);
        // Two triangles share the diagonal a-c, giving six points per quad: 400 * 250 * 6 =
        // 600,000 points for 401 * 251 = 100,651 distinct corners.
        for (const ModelPoint& p : {a, b, c, a, c, d}) corners.push_back(p);
      }
    }
    std::vector<std::int32_t> order(corners.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t l, std::int32_t r) { return corners[l].x < corners[r].x; });
    // The inverse of order: if old corner 5 lands in place 9, order[9] is 5 and position[5] is 9.
    // The segments need it to find their points after the sort.
    std::vector<std::int32_t> position(corners.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      position[order[k]] = static_cast<std::int32_t>(k);
      points.push_back(corners[order[k]]);
    }
    const auto triangles = static_cast<std::int32_t>(corners.size() / 3);
    for (std::int32_t t = 0; t < triangles; ++t) {
      faces.push_back({t, 0, 0});
      // The only outline of its face, so its links to other outlines lead back to itself.
      outlines.push_back({3 * t, 0, t, t, t});
      // The two neighbours close a ring: for k = 0 they are segments 3t + 2 and 3t + 1.
      for (int k = 0; k < 3; ++k)
        segments.push_back({position[3 * t + k], 0, -1, 3 * t + (k + 2) % 3, 3 * t + (k + 1) % 3, t});
    }
  }
};

const Soup& TheSoup() {
  static const Soup soup;
  return soup;
}

// An object holding a fresh copy of the soup.
void Fill(ObjectRecord* o, const Soup& soup) {
  const auto n = [](const auto& v) { return static_cast<std::int32_t>(v.size()); };
  // The last fields hold indices, so -1 means empty; this drops the previous iteration's welded
  // result before refilling.
  o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
  GrowObjectFaces(o, n(soup.faces));
  GrowObjectOutlines(o, n(soup.outlines));
  GrowObjectSegments(o, n(soup.segments));
  GrowObjectPoints(o, n(soup.points));
  std::memcpy(o->faces, soup.faces.data(), soup.faces.size() * sizeof(FaceRecord));
  std::memcpy(o->outlines, soup.outlines.data(), soup.outlines.size() * sizeof(OutlineRecord));
  std::memcpy(o->segments, soup.segments.data(), soup.segments.size() * sizeof(SegmentRecord));
  std::memcpy(o->points, soup.points.data(), soup.points.size() * sizeof(ModelPoint));
  o->lastFace = n(soup.faces) - 1;
  o->lastOutline = n(soup.outlines) - 1;
  o->lastSegment = n(soup.segments) - 1;
  o->lastPoint = n(soup.points) - 1;
}

void WeldSoup(benchmark::State& state) {
  const Soup& soup = TheSoup();
  ObjectRecord o;
  InitObjectRecord(&o);
  std::vector<ModelPoint> sorted;
  double weldSeconds = 0, sortSeconds = 0;
  std::int32_t welded = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Welding changes the object, so each iteration starts from a full copy, made before the clock
    // starts.
    Fill(&o, soup);
    auto start = Clock::now();
    WeldCoincidentPoints(&o);
    const double weld = std::chrono::duration<double>(Clock::now() - start).count();
    welded = o.lastPoint + 1;
    // std::sort works in place, so it gets its own copy, also made off the clock.
    sorted = soup.points;
    start = Clock::now();
    // Ordering by x, then y, then z puts equal points side by side.
    std::sort(sorted.begin(), sorted.end(), [](const ModelPoint& a, const ModelPoint& b) {
      return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z)));
    });
    const double sort = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(sorted.data());
    weldSeconds += weld;
    sortSeconds += sort;
    // Only the weld counts as the iteration's time; the sort is reported through counters.
    state.SetIterationTime(weld);
  }
  FreeObjectData(&o);
  const double n = static_cast<double>(state.iterations());
  state.counters["points after"] = welded;
  state.counters["weld ms"] = weldSeconds / n * 1e3;
  state.counters["sort ms"] = sortSeconds / n * 1e3;
  // The iteration count cancels out of this ratio; below 1 the weld beats the sort.
  state.counters["weld / sort"] = weldSeconds / sortSeconds;
}
BENCHMARK(WeldSoup)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
