// Open B-splines of 50 control points and degrees 3, 7 and 15 sampled 1,000 times by
// EvaluateBSplineCurve, against a plain triangular evaluation of the same basis (a zero
// denominator's factor 1) in the same run. The ratio should stay within 3 at every degree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "tools/edit/ccurve.h"

namespace {

// LoadCurveBenchSpline fills the global curve work area that both evaluators read: control points,
// weights and knots. An iteration times EvaluateBSplineCurve, which works on gCurvePolyline, and
// then PlainTriangularSamples, which writes to a vector of its own, so the two are measured side
// by side. Loading has to come before either evaluator, and the work area is freed once the timing
// loop is done.
constexpr int kCurveBenchPoints = 50;
constexpr int kCurveBenchSamples = 1000;

void LoadCurveBenchSpline(int degree) {
  // A last index of -1 means empty, so the increment in the loop stores the points at 0 to 49.
  gCurveControlPoints.last = -1;
  GrowControlPointWork(-1, kCurveBenchPoints + 5);
  for (int i = 0; i < kCurveBenchPoints; ++i)
    gCurveControlPoints[++gCurveControlPoints.last] = {10.0 * i, 10.0 * std::sin(i * 0.7), 0.5 * i};
  gCurveWork.degree = degree;
  PrepareCurveWeights(false, nullptr, 0, 2);
  PrepareCurveKnots(false, nullptr, 0, false, 0, 2);
  gCurvePolyline.last = -1;
  GrowCurvePointWork(-1, kCurveBenchSamples + 5);
  gCurvePolyline.last = kCurveBenchSamples - 1;
}

// The textbook triangle: the p + 1 nonzero functions of the span, then the rational sum.
double PlainTriangularSamples(int p, std::vector<ModelPoint>& out) {
  const double* k = gCurveKnots.items;
  const int n = gCurveControlPoints.last, m = gCurveKnots.last;
  const double uMin = k[p], uMax = k[m - p];
  std::vector<double> N(p + 1), left(p + 1), right(p + 1);
  double check = 0;
  for (int a = 0; a < kCurveBenchSamples; ++a) {
    // The last sample takes uMax itself, so rounding in the interpolation can't move it off the
    // end of the domain.
    const double u = a == kCurveBenchSamples - 1 ? uMax : uMin + (uMax - uMin) * a / (kCurveBenchSamples - 1);
    int span = n;
    // From k[n + 1] on, the span stays n, so the curve's end uses the last basis functions. Below
    // that knot the search from p is sure to stop by n.
    if (u < k[n + 1]) {
      span = p;
      while (!(u < k[span + 1])) ++span;
    }
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
      left[j] = u - k[span + 1 - j];
      right[j] = k[span + j] - u;
      double saved = 0;
      // N is overwritten in place, with saved carrying the left share of one function into the
      // next. For p = 1 and span knots 0 and 1, u = 0.25 gives N[0] = 0.75 and N[1] = 0.25.
      for (int r = 0; r < j; ++r) {
        const double d = right[r + 1] + left[j - r];
        const double t = d == 0 ? 1 : N[r] / d;
        N[r] = saved + right[r + 1] * t;
        saved = left[j - r] * t;
      }
      N[j] = saved;
    }
    ModelPoint s{0, 0, 0};
    double w = 0;
    for (int j = 0; j <= p; ++j) {
      // At degree 3, span 49 blends points 46 to 49.
      const int i = span - p + j;
      const double nw = N[j] * gCurveWeights[i];
      w += nw;
      s.x += nw * gCurveControlPoints[i].x;
      s.y += nw * gCurveControlPoints[i].y;
      s.z += nw * gCurveControlPoints[i].z;
    }
    out[a] = w == 0 ? ModelPoint{0, 0, 0} : ModelPoint{s.x / w, s.y / w, s.z / w};
    check += out[a].x;
  }
  return check;
}

void CurveBSplineAgainstTriangle(benchmark::State& state) {
  const int degree = static_cast<int>(state.range(0));
  LoadCurveBenchSpline(degree);
  std::vector<ModelPoint> plain(kCurveBenchSamples);
  using Clock = std::chrono::steady_clock;
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    EvaluateBSplineCurve(false, 0, kCurveBenchSamples - 1);
    const double a = std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(gCurvePolyline.items);
    t0 = Clock::now();
    benchmark::DoNotOptimize(PlainTriangularSamples(degree, plain));
    const double b = std::chrono::duration<double>(Clock::now() - t0).count();
    ours += a;
    baseline += b;
    // Only our time is reported as the benchmark's; the triangle's shows in the counters alone.
    state.SetIterationTime(a);
  }
  state.counters["ours ms"] = ours / state.iterations() * 1e3;
  state.counters["triangle ms"] = baseline / state.iterations() * 1e3;
  state.counters["ours / triangle"] = ours / baseline;
  FreeCurveWorkArea();
}
BENCHMARK(CurveBSplineAgainstTriangle)->Arg(3)->Arg(7)->Arg(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
