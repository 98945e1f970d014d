// The Texture Map Controls' tiled preview.
//
// Tiled: the wire frame and tile boundaries of a 10,000-face cylinder (100 around x
// 100 up) under a cylindrical mapping of 8 x 8 tiles, into a 300 x 300 world, clipped
// by regions (the platform's road) and by the analytic clipper, against the wire frame
// alone in the same run: "tiled/wireframe" and "analytic/wireframe" (goal at most 8).
//
// Clipper: the analytic clipper splitting the tile lines of a tenth of the faces at
// their outlines, against Boost.Geometry's intersection of each line with the face as
// a polygon with holes, on the same lines and faces: "clipper/boost" (goal at most 2).
// Built only when Boost's headers were found at configure time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/bench_window.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/windows.h"
#include "toolbox/gworlds.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "tools/materials/mappingpreview.h"
#include "tools/materials/previewclip.h"
#include "tools/symbols/previewdraw.h"
#include "views/previewpanes.h"

#if KELVQ_HAS_BOOST_GEOMETRY
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#endif

namespace {

// Thread CPU time: the machine may be shared while the ratios are measured.
struct Clock {
  using time_point = double;
  // The result is in seconds, so differences of two readings need no further scaling: 2 s and
  // 500,000,000 ns give 2.5. Both readings must come from the same thread, since each thread has
  // its own clock.
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  }
};

constexpr std::int16_t kPreviewBenchSlot = 2;
constexpr int kPreviewBenchSide = 300;
constexpr int kAround = 100, kUp = 100;
constexpr double kPreviewBenchPi = 3.14159265358979323846;

double SecondsSince(Clock::time_point since) { return Clock::now() - since; }

// The cylinder is a pointer into the window project's object array, not a copy, so growing or
// deleting the objects of that slot would leave it dangling.
struct PreviewBench {
  ObjectRecord* cylinder = nullptr;
  GWorldPtr world = nullptr;
  TextureMapping mapping{};
};

// The scene is built on the first call and reused; a non-null cylinder marks it as built. Callers
// reach it before starting their clocks, so the set-up stays out of the measured times.
PreviewBench& Bench() {
  static PreviewBench b;
  if (b.cylinder) return b;
  OpenBenchWindow("kelvQ_MappingPreviewBench", 800, 600, kPreviewBenchSlot, 400, 400);
  WindowRecord& w = gWindowRecords[kPreviewBenchSlot];
  GrowObjectArray(kPreviewBenchSlot, 1);
  const std::int32_t index = ++*w.project.lastObject;
  // For 100 x 100 faces this reserves 10,000 faces, 10,000 outlines, 40,000 segments and 10,100
  // points, the points having one ring more than the faces.
  ReserveNewObjectArrays(kPreviewBenchSlot, index, kAround * kUp, kAround * kUp, 4 * kAround * kUp,
                         kAround * (kUp + 1));
  ObjectRecord* o = &w.project.objects[index];
  // Points are stored ring by ring, so ring j, column k has number j * 100 + k. The corner numbers
  // of the faces below rely on this order.
  for (int j = 0; j <= kUp; ++j)
    for (int k = 0; k < kAround; ++k) {
      const double a = 2 * kPreviewBenchPi * k / kAround;
      o->points[++o->lastPoint] = ModelPoint{50 * std::cos(a), 50 * std::sin(a), 1.0 * j};
    }
  for (int j = 0; j < kUp; ++j)
    for (int k = 0; k < kAround; ++k) {
      // The last column wraps to the first: k = 99 gives n = 0, so the seam reuses the points of
      // column 0 and the cylinder closes.
      const int n = (k + 1) % kAround;
      // Clockwise seen from outside.
      const std::int32_t p[4] = {j * kAround + k, (j + 1) * kAround + k, (j + 1) * kAround + n, j * kAround + n};
      const std::int32_t outline = ++o->lastOutline, face = ++o->lastFace, first = o->lastSegment + 1;
      o->faces[face] = {outline, 0, 0};
      o->outlines[outline] = {first, 0, outline, outline, face};
      // The four segments form a ring within the face: for i = 0 the neighbours are first + 3 and
      // first + 1. The value of first is fixed before lastSegment moves on by 4.
      for (int i = 0; i < 4; ++i)
        o->segments[first + i] = {p[i], 0, -1, first + (i + 3) % 4, first + (i + 1) % 4, outline};
      o->lastSegment += 4;
    }
  b.cylinder = o;
  const Rect bounds{0, 0, kPreviewBenchSide, kPreviewBenchSide};
  if (NewGWorld(&b.world, 24, &bounds, nullptr, nullptr, 0) != 0) std::abort();
  SetGWorld(b.world, nullptr);
  gPreviewPaneRects[1] = bounds;
  ResetPreviewView(&w);
  // The limits start inverted, so the first projected point replaces all four of them.
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (std::int32_t k = 0; k <= o->lastPoint; ++k) {
    // A copy is projected because ProjectPreviewPoint writes its result over its argument; the
    // model's own points must keep their coordinates.
    ModelPoint p = o->points[k];
    ProjectPreviewPoint(&p);
    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
    hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
  }
  FitPreviewToBounds(lo, hi);
  InitTextureMapping(&b.mapping);
  b.mapping.kind = kMappingCylindrical;
  b.mapping.origin[0] = b.mapping.origin[1] = b.mapping.origin[2] = 0;
  // The u size is an angle, an eighth of a turn (about 0.785 radian), and the v size a height, 100
  // / 8 = 12.5. Together they give the 8 x 8 tiles.
  b.mapping.uSize = 2 * kPreviewBenchPi / 8;
  b.mapping.vSize = kUp / 8.0;
  // The global keeps a pointer into the static bench, so it stays valid after this function
  // returns.
  gCurrentMapping = &b.mapping;
  gTextureMapObject = index;
  gTextureDialogOptions = kTextureShowObject;
  // The dialog keeps the face planes before it draws.
  gPreviewFacePlanes.resize(static_cast<std::size_t>(o->lastFace + 1));
  for (std::int32_t f = 0; f <= o->lastFace; ++f)
    OutlinePlane(o, o->faces[f].firstOutline, &gPreviewFacePlanes[static_cast<std::size_t>(f)]);
  Matrix4 inverse;
  CurrentMappingMatrix(&inverse, true);
  ComputeMappingBounds(kPreviewBenchSlot, o, &b.mapping, &inverse, gMappingFrameBox);
  return b;
}

// One redraw of the pane: the wire frame, and the tile boundaries unless wire only.
double DrawPreviewSeconds(bool tiles, bool analytic) {
  PreviewBench& b = Bench();
  SetGWorld(b.world, nullptr);
  // The flag outlives the call, so whoever draws next inherits it unless it is set again.
  gPreviewAnalyticClip = analytic;
  const auto start = Clock::now();
  const Rect all{0, 0, kPreviewBenchSide, kPreviewBenchSide};
  // Erasing is inside the timed span for the wire frame and for both tiled variants, so it adds to
  // both sides of each ratio.
  EraseRect(&all);
  ResetPreviewGeometry(DrawPreviewSegment);
  DrawPreviewObject(nullptr, b.cylinder);
  if (tiles) {
    std::size_t plane = 0;
    gTileBoundaryLines = 0;
    DrawObjectTileBoundaries(nullptr, kPreviewBenchSlot, b.cylinder, &plane);
    // A run that drew no tile boundary would time little more than the wire frame and report a
    // flattering ratio, so it ends the program instead.
    if (gTileBoundaryLines == 0) std::abort();
  }
  return SecondsSince(start);
}

// The three variants alternate within each iteration and each keeps its shortest time, which damps
// disturbances. With 2 ms for the wire frame and 12 ms tiled, the ratio is 6.
void TiledPreview(benchmark::State& state) {
  double wire = 1e30, tiled = 1e30, analytic = 1e30;
  for (auto _ : state) {
    wire = std::min(wire, DrawPreviewSeconds(false, false));
    tiled = std::min(tiled, DrawPreviewSeconds(true, false));
    analytic = std::min(analytic, DrawPreviewSeconds(true, true));
  }
  gPreviewAnalyticClip = false;
  state.counters["wireframe ms"] = wire * 1e3;
  state.counters["tiled ms"] = tiled * 1e3;
  state.counters["analytic ms"] = analytic * 1e3;
  state.counters["tiled/wireframe"] = tiled / wire;
  state.counters["analytic/wireframe"] = analytic / wire;
}
// The library's own time per iteration covers all three redraws, and the first also the scene's
// set-up; the counters are the figures to compare.
BENCHMARK(TiledPreview)->Unit(benchmark::kMillisecond)->Iterations(10);

#if KELVQ_HAS_BOOST_GEOMETRY

// One face's outline in pixels and the tile lines drawn on it (as the regions road
// hands them to the port, before clipping).
struct FaceLines {
  std::vector<PreviewClipPoint> outline;
  std::vector<PreviewClipPoint> ends;  // pairs
};

// CaptureLine appends to the last element of this vector, so a face has to be pushed before its
// lines are drawn.
std::vector<FaceLines>* gCapture = nullptr;
int gCaptureH = 0, gCaptureV = 0;

win32::BOOL CaptureMove(win32::HDC, int h, int v, win32::LPPOINT) {
  gCaptureH = h, gCaptureV = v;
  return 1;
}
// Each line starts at the remembered pen position and then moves it, so chained calls work: a move
// to (10, 20) and lines to (30, 20) and (30, 40) store two pairs, the second starting at (30, 20).
win32::BOOL CaptureLine(win32::HDC, int h, int v) {
  gCapture->back().ends.push_back({double(gCaptureH), double(gCaptureV)});
  gCapture->back().ends.push_back({double(h), double(v)});
  gCaptureH = h, gCaptureV = v;
  return 1;
}

const std::vector<FaceLines>& CapturedFaces() {
  static std::vector<FaceLines> faces;
  if (!faces.empty()) return faces;
  PreviewBench& b = Bench();
  ObjectRecord* o = b.cylinder;
  gPreviewAnalyticClip = false;
  // This pass runs before the capturing hooks go in, so nothing it might draw ends up among the
  // tile lines.
  ResetPreviewGeometry(SkipPreviewEdge);
  DrawPreviewObject(nullptr, o);
  gFaceGroupTable.assign(static_cast<std::size_t>(o->lastFace + 1), -1);
  gCapture = &faces;
  DrawingHooks.MoveTo = CaptureMove;
  DrawingHooks.LineTo = CaptureLine;
  // Faces 0, 10, 20 up to 9,990 are tried, at most 1,000 in all.
  for (std::int32_t f = 0; f <= o->lastFace; f += 10) {
    FaceLines face;
    for (std::int32_t s = o->outlines[o->faces[f].firstOutline].firstSegment, k = 0; k < 4;
         ++k, s = o->segments[s].next) {
      std::int32_t h = 0, v = 0;
      PreviewPixelOf(o->points[o->segments[s].startPoint], &h, &v);
      face.outline.push_back({double(h), double(v)});
    }
    faces.push_back(face);
    // Just this face carries the current group's number while the others stay at -1, which ties
    // the captured lines to the outline just pushed. It goes back to -1 before the next face.
    gFaceGroupTable[static_cast<std::size_t>(f)] = 1;
    gCurrentGroup = 1;
    std::size_t plane = 0;
    DrawObjectTileBoundaries(nullptr, kPreviewBenchSlot, o, &plane);
    gFaceGroupTable[static_cast<std::size_t>(f)] = -1;
    if (faces.back().ends.empty()) faces.pop_back();
  }
  // The hooks and the group state are global, so they are put back before any later preview is
  // drawn.
  InstallNormalLineHooks();
  gFaceGroupTable.clear();
  gCurrentGroup = -1;
  return faces;
}

double ClipperSeconds(std::size_t* pieces) {
  // The capture is fetched before the clock starts; loading each contour and computing each line's
  // slope and intercept are part of the measured work.
  const std::vector<FaceLines>& faces = CapturedFaces();
  *pieces = 0;
  const auto start = Clock::now();
  for (const FaceLines& f : faces) {
    BeginPreviewClipFace();
    AddPreviewClipContour(f.outline.data(), static_cast<std::int32_t>(f.outline.size()));
    const PreviewClipBuffers& c = gPreviewClip;
    for (std::size_t i = 0; i + 1 < f.ends.size(); i += 2) {
      double slope = 0, intercept = 0;
      std::int16_t kind = 0;
      LineThroughPoints2D(f.ends[i].x, f.ends[i].y, f.ends[i + 1].x, f.ends[i + 1].y, &slope, &intercept, &kind);
      std::int32_t n = 0;
      SplitSegmentAtContours(f.ends[i], f.ends[i + 1], slope, intercept, c.contour.data(), c.contourEnds.data(),
                             c.contourCount, c.edgeSlopes.data(), c.edgeIntercepts.data(), 1e-9,
                             gPreviewClip.distances.data(), gPreviewClip.points.data(), &n,
                             gPreviewClip.flags.data());
      // The n split points bound n - 1 pieces, and a piece counts when its flag is not negative: n
      // = 4 with flags -1, 0, -1 adds one.
      for (std::int32_t k = 0; k + 1 < n; ++k) *pieces += gPreviewClip.flags[static_cast<std::size_t>(k)] >= 0;
    }
  }
  return SecondsSince(start);
}

double BoostSeconds(std::size_t* pieces) {
  namespace bg = boost::geometry;
  using P = bg::model::d2::point_xy<double>;
  using Polygon = bg::model::polygon<P>;
  using Line = bg::model::linestring<P>;
  const std::vector<FaceLines>& faces = CapturedFaces();
  *pieces = 0;
  const auto start = Clock::now();
  for (const FaceLines& f : faces) {
    Polygon polygon;
    for (const PreviewClipPoint& p : f.outline) bg::append(polygon.outer(), P(p.x, p.y));
    // Boost's default polygon is closed, so the first point is repeated at the end; correct() then
    // reverses the ring if its orientation is not the expected one.
    bg::append(polygon.outer(), P(f.outline[0].x, f.outline[0].y));
    bg::correct(polygon);
    for (std::size_t i = 0; i + 1 < f.ends.size(); i += 2) {
      Line line{P(f.ends[i].x, f.ends[i].y), P(f.ends[i + 1].x, f.ends[i + 1].y)};
      bg::model::multi_linestring<Line> out;
      bg::intersection(line, polygon, out);
      *pieces += out.size();
    }
  }
  return SecondsSince(start);
}

void ClipperAgainstBoost(benchmark::State& state) {
  // Capturing here keeps that work out of the first iteration. The clip buffers must also be
  // prepared before ClipperSeconds, which hands them on as bare pointers.
  CapturedFaces();
  PreparePreviewClipBuffers(Bench().cylinder);
  double clipper = 1e30, boost = 1e30;
  std::size_t ours = 0, theirs = 0;
  for (auto _ : state) {
    clipper = std::min(clipper, ClipperSeconds(&ours));
    boost = std::min(boost, BoostSeconds(&theirs));
  }
  state.counters["faces"] = static_cast<double>(CapturedFaces().size());
  // Both piece counts come from the last iteration and are only reported, so a reader can see
  // whether the two sides found the same amount.
  state.counters["clipper pieces"] = static_cast<double>(ours);
  state.counters["boost pieces"] = static_cast<double>(theirs);
  state.counters["clipper ms"] = clipper * 1e3;
  state.counters["boost ms"] = boost * 1e3;
  state.counters["clipper/boost"] = clipper / boost;
}
BENCHMARK(ClipperAgainstBoost)->Unit(benchmark::kMillisecond)->Iterations(5);

#endif

}  // namespace

BENCHMARK_MAIN();
