// The parametric mapping grid and its tile curves, on controlled meshes built by hand and
// seen from the top in a 200-pixel preview pane (4 pixels a unit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "materials/mapping.h"
#include "tools/materials/parametricgrid.h"
#include "materials/texturedialogstate.h"
#include "materials_fixture.h"
#include "model/optblocks.h"
#include "model/snapsettings.h"
#include "toolbox/quickdraw.h"
#include "tools/materials/tilecurves.h"
#include "views/previewpanes.h"

namespace {

std::vector<std::vector<Point>> gParamPolylines;

win32::BOOL ParamRecordMoveTo(win32::HDC, int h, int v, win32::LPPOINT) {
  gParamPolylines.push_back({Point{h, v}});
  return 1;
}

win32::BOOL ParamRecordLineTo(win32::HDC, int h, int v) {
  if (gParamPolylines.empty()) gParamPolylines.push_back({});
  gParamPolylines.back().push_back(Point{h, v});
  return 1;
}

// A controlled mesh of countV rows of countU control points 10 units apart (z a bump), as
// splines of the given degrees; the u rows closed when asked.
struct ParamMesh {
  std::vector<std::vector<ModelPoint>> points;
  std::vector<ControlRecord> rows;
  ControlParameters parameters{};
  ObjectRecord object{};

  ParamMesh(std::int16_t countU, std::int16_t countV, bool closedU, std::int16_t degree = 3) {
    points.resize(std::size_t(countV));
    rows.resize(std::size_t(countV));
    for (std::int16_t i = 0; i < countV; ++i) {
      for (std::int16_t j = 0; j < countU; ++j) {
        const double a = closedU ? 2 * M_PI * j / countU : 0;
        points[std::size_t(i)].push_back(closedU ? ModelPoint{20 + 10 * std::cos(a), 10.0 * i, 20 + 10 * std::sin(a)}
                                                 : ModelPoint{10.0 * j, 10.0 * i, (i + j) % 2 ? 3.0 : 0.0});
      }
      ControlRecord& r = rows[std::size_t(i)];
      std::memset(&r, 0, sizeof r);
      r.curveType = 2;
      r.degree = degree;
      r.lastKnot = -1;
      r.lastWeight = -1;
      r.lastControlPoint = static_cast<std::int16_t>(countU - 1);
      r.controlPointCapacity = countU;
      r.closedFlag = closedU ? 1 : 0;
      r.controlPoints = points[std::size_t(i)].data();
    }
    parameters.curveOption2 = 2;
    parameters.curveOption3 = static_cast<std::uint8_t>(degree);
    parameters.packedMeshOptions = 0;
    object.lastFace = object.lastOutline = object.lastSegment = object.lastPoint = -1;
    object.controls = rows.data();
    object.controlCapacity = countV;
    object.lastControl = countV - 1;
    object.controlParameters = &parameters;
  }
};

class ParametricMapping : public MaterialsTest {
 protected:
  TextureMapping mapping_{};

  void SetUp() override {
    MaterialsTest::SetUp();
    UseTopPreviewPane();
    InitTextureMapping(&mapping_);
    mapping_.kind = kMappingParametric;
    mapping_.origin[0] = mapping_.origin[1] = 0;
    mapping_.uSize = mapping_.vSize = 1;
    mapping_.flags = 0;
    gCurrentMapping = &mapping_;
    gDecalRepeats[0] = gDecalRepeats[1] = 0;
    gParamPolylines.clear();
    DrawingHooks.MoveTo = ParamRecordMoveTo;
    DrawingHooks.LineTo = ParamRecordLineTo;
  }
  void TearDown() override {
    InstallNormalLineHooks();
    FreeParametricGrid();
    gCurrentMapping = nullptr;
    MaterialsTest::TearDown();
  }

  static Point PixelAt(double u, double v) {
    ModelPoint p{};
    EXPECT_TRUE(ParametricSurfacePoint(u, v, &p));
    std::int32_t h = 0, vv = 0;
    PreviewPointToPane(&p, &h, &vv, 1);
    return Point{h, vv};
  }
  // The curves of constant u drawn by the tile drawing: the first count polylines.
  std::vector<std::vector<Point>> TileCurves() {
    gParamPolylines.clear();
    DrawParametricTileCurves(nullptr, nullptr);
    return gParamPolylines;
  }
};

TEST(ParametricBasis, SumsToOneInsideTheRangeAndSkipsZeroDenominators) {
  struct Case {
    std::vector<double> knots;
    std::int32_t order;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 4},            // clamped cubic, 6 functions
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3},                // uniform quadratic, 6 functions
      {{0, 0, 0, 1, 1, 1, 2, 2, 2}, 3},                // repeated interior knots
      {{0, 0, 1, 2, 3, 3}, 2},                         // linear
  };
  for (const Case& c : cases) {
    const std::int32_t count = std::int32_t(c.knots.size()) - c.order;
    const double start = c.knots[std::size_t(c.order - 1)], end = c.knots[std::size_t(count)];
    std::vector<double> row(static_cast<std::size_t>(count));
    for (int k = 0; k < 20; ++k) {
      const double t = start + (end - start) * k / 20.0;
      FillBSplineBasisRow(c.knots.data(), count, c.order, t, row.data());
      double sum = 0;
      for (const double b : row) {
        EXPECT_TRUE(std::isfinite(b));
        EXPECT_GE(b, -1e-12);
        sum += b;
      }
      EXPECT_NEAR(sum, 1.0, 1e-12) << "order " << c.order << " t " << t;
    }
    // With clamped ends the half-open basis is empty at the range's end: the end rule takes over.
    if (c.knots[std::size_t(count)] != c.knots.back()) continue;
    FillBSplineBasisRow(c.knots.data(), count, c.order, end, row.data());
    for (const double b : row) EXPECT_EQ(b, 0.0);
  }
}

TEST_F(ParametricMapping, GridSamplesSixTimesTheSpansAndEndsOnTheCorners) {
  ParamMesh mesh(4, 5, false);
  ASSERT_EQ(BuildParametricGrid(1, &mesh.object), 0);
  const ParametricGrid& g = gParametricGrid;
  EXPECT_EQ(g.nu, 18);
  EXPECT_EQ(g.nv, 24);
  ASSERT_EQ(g.world.size(), 18u * 24u);
  ASSERT_EQ(g.pane.size(), 18u * 24u);
  // Clamped splines pass through their corner control points; the last sample takes the end rule.
  const auto near = [](const ModelPoint& a, const ModelPoint& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
  };
  EXPECT_TRUE(near(g.world.front(), mesh.points[0][0]));
  EXPECT_TRUE(near(g.world.back(), mesh.points[4][3]));
  EXPECT_TRUE(near(g.world[17 * 24], mesh.points[0][3]));  // u at its end, v at its start
  EXPECT_TRUE(near(g.world[23], mesh.points[4][0]));
  // Pane points are the world points seen from the top.
  const ParametricPanePoint& last = g.pane.back();
  EXPECT_EQ(last.x, 4 * (30 + 5));
  EXPECT_EQ(last.y, 200 - 4 * (40 + 5));
  EXPECT_FLOAT_EQ(last.depth, static_cast<float>(mesh.points[4][3].z));
  // A mesh that cannot be described leaves no grid.
  ParamMesh broken(4, 5, false);
  broken.rows[0].curveType = 11;
  EXPECT_EQ(BuildParametricGrid(1, &broken.object), -1);
  EXPECT_FALSE(gParametricGrid.Built());
}

TEST_F(ParametricMapping, LabelsStandAtTheEndsOfTheCurvesThroughTheOrigin) {
  ParamMesh mesh(4, 5, false);
  ASSERT_EQ(BuildParametricGrid(1, &mesh.object), 0);
  mapping_.origin[0] = 0.25, mapping_.origin[1] = 0.5;
  DrawParametricGrid();
  const ParametricGrid& g = gParametricGrid;
  const char* expected[4] = {"-y", "+y", "-x", "+x"};
  const Point ends[4] = {PixelAt(0.25, 0), PixelAt(0.25, 1), PixelAt(0, 0.5), PixelAt(1, 0.5)};
  for (int k = 0; k < 4; ++k) {
    EXPECT_STREQ(g.labels[k].text, expected[k]);
    EXPECT_EQ(g.labels[k].at.h, ends[k].h) << k;
    EXPECT_EQ(g.labels[k].at.v, ends[k].v) << k;
  }
  // Two polylines of nv - 1 and nu - 1 segments.
  std::size_t segments = 0;
  for (const auto& line : gParamPolylines) segments += line.size() - 1;
  EXPECT_EQ(segments, std::size_t(23 + 17));
}

// Where cells overlap, the one nearer the viewer takes the origin: the smaller depth in the
// axonometric view, where depth grows away from the viewer, the larger in a standard view.
TEST_F(ParametricMapping, OverlappingCellsGiveTheOriginToTheCellNearerTheViewer) {
  // Three rows folded back over one another: cells (0, 0) and (1, 0) cover the same pixels.
  struct Case {
    std::uint8_t view;
    float depths[3];
    double u;
  };
  const Case cases[] = {{0, {5, 5, 1}, 0.75}, {0, {1, 5, 5}, 0.25}, {1, {5, 5, 1}, 0.25}, {1, {1, 5, 5}, 0.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << int(c.view) << " depths " << c.depths[0] << " " << c.depths[2]);
    gPreviewViewType = c.view;
    ParametricGrid& g = gParametricGrid;
    g = ParametricGrid{};
    g.nu = 3, g.nv = 2;
    const std::int16_t xs[3] = {0, 10, 0};
    for (int r = 0; r < 3; ++r)
      for (std::int16_t col = 0; col < 2; ++col)
        g.pane.push_back({xs[r], static_cast<std::int16_t>(10 * col), c.depths[r]});
    double u = -1, v = -1;
    ASSERT_TRUE(FindParametricCell(5, 4, &u, &v));
    EXPECT_NEAR(u, c.u, 1e-9);
    EXPECT_NEAR(v, 0.4, 1e-9);
    EXPECT_FALSE(FindParametricCell(11, 4, &u, &v));
  }
  gPreviewViewType = 1;
}

TEST_F(ParametricMapping, DragStartsOnlyWithinTheHitRadius) {
  ParamMesh mesh(4, 5, false);
  ASSERT_EQ(BuildParametricGrid(1, &mesh.object), 0);
  const auto centre = [this] {
    mapping_.origin[0] = mapping_.origin[1] = 0.5;
    DrawParametricGrid();
  };
  centre();
  const Point o = PixelAt(0.5, 0.5);
  ASSERT_EQ(ParametricHitRadius(), 4);
  const Rect pane = gPreviewPaneRects[1];
  EXPECT_EQ(DragParametricOrigin(&pane, nullptr, Point{o.h + 4, o.v}), 1);
  centre();
  EXPECT_EQ(DragParametricOrigin(&pane, nullptr, Point{o.h, o.v - 4}), 1);
  centre();
  EXPECT_EQ(DragParametricOrigin(&pane, nullptr, Point{o.h + 5, o.v}), 0);
  EXPECT_EQ(DragParametricOrigin(&pane, nullptr, Point{o.h + 3, o.v + 3}), 0);
  EXPECT_EQ(mapping_.origin[0], 0.5);
}

TEST(ParametricTiles, BoundariesOfOneDirection) {
  struct Case {
    TileDirection direction;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {{0, 1, false, false, 1}, {0, 1}},                          // whole range: both ends
      {{0.3, 0.5, false, false, 1}, {-0.2, 0.3, 0.8, 1.3}},       // the first before the range
      {{0.3, 0.2, false, true, 2}, {0.3, 0.5, 0.7}},              // a decal of two repeats
      {{0.5, 0.5, true, false, 1}, {-0.25, 0.25, 0.75, 1.25}},    // centred by half a tile
      {{0.5, 0.2, true, true, 2}, {0.3, 0.5, 0.7}},               // a centred decal
      {{0.2, 0, false, false, 1}, {-0.8, 0.2, 1.2}},              // no size: tiles of the whole range
  };
  for (const Case& c : cases) {
    const std::vector<double> got = ParametricTileFractions(c.direction, nullptr, nullptr);
    ASSERT_EQ(got.size(), c.expected.size()) << c.direction.origin << " " << c.direction.size;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-12);
  }
  // Tiny tiles stop at the cap rather than stalling.
  EXPECT_EQ(ParametricTileFractions({0, 1e-7, false, false, 1}, nullptr, nullptr).size(),
            std::size_t(kMaxParametricTileCurves));
}

TEST_F(ParametricMapping, TileCurvesLieOnTheBoundaries) {
  ParamMesh mesh(4, 5, false);
  ASSERT_EQ(BuildParametricGrid(1, &mesh.object), 0);
  const auto firstPoints = [](const std::vector<std::vector<Point>>& lines, std::size_t count) {
    std::vector<Point> out;
    for (std::size_t k = 0; k < count && k < lines.size(); ++k) out.push_back(lines[k].front());
    return out;
  };
  struct Case {
    double origin, size;
    std::int32_t flags, repeats;
    std::vector<double> uShares;  // where the curves of constant u stand
  };
  const std::vector<Case> cases = {
      {0, 1, 0, 0, {0, 1}},
      {0.3, 0.5, 0, 0, {0, 0.3, 0.8, 1}},               // clamped into the range
      {0.3, 0.2, 0x10000 | 0x40000, 2, {0.3, 0.5, 0.7}},  // limited across only
  };
  for (const Case& c : cases) {
    mapping_.origin[0] = c.origin, mapping_.uSize = c.size, mapping_.flags = c.flags;
    mapping_.origin[1] = 0, mapping_.vSize = 1;
    gDecalRepeats[0] = c.repeats;
    const std::vector<std::vector<Point>> lines = TileCurves();
    ASSERT_EQ(lines.size(), c.uShares.size() + 2) << c.origin;
    const std::vector<Point> starts = firstPoints(lines, c.uShares.size());
    for (std::size_t k = 0; k < c.uShares.size(); ++k) {
      // A limited decal's curves start at the bottom of the range; the others too (v from 0).
      const Point want = PixelAt(c.uShares[k], 0);
      EXPECT_NEAR(starts[k].h, want.h, 1) << c.origin << " curve " << k;
      EXPECT_NEAR(starts[k].v, want.v, 1) << c.origin << " curve " << k;
    }
  }
  // Tiny tiles across draw at most the cap of curves.
  mapping_.origin[0] = 0, mapping_.uSize = 1e-7, mapping_.flags = 0;
  EXPECT_EQ(TileCurves().size(), std::size_t(kMaxParametricTileCurves) + 2);
}

TEST_F(ParametricMapping, ClosedSurfaceEndsItsLastCurveOnTheFirst) {
  ParamMesh mesh(6, 4, true);
  ASSERT_EQ(BuildParametricGrid(1, &mesh.object), 0);
  ASSERT_EQ(gParametricGrid.u.closed, 1);
  mapping_.uSize = 0.25, mapping_.vSize = 1;
  const std::vector<std::vector<Point>> lines = TileCurves();
  ASSERT_EQ(lines.size(), 5u + 2u);
  ASSERT_EQ(lines[0].size(), lines[4].size());
  for (std::size_t k = 0; k < lines[0].size(); ++k) {
    EXPECT_EQ(lines[4][k].h, lines[0][k].h) << k;
    EXPECT_EQ(lines[4][k].v, lines[0][k].v) << k;
  }
  // The grid's last row repeats its first, so the curves of constant v close too.
  const ParametricGrid& g = gParametricGrid;
  for (std::int32_t c = 0; c < g.nv; ++c) {
    EXPECT_EQ(g.pane[std::size_t(g.nu - 1) * g.nv + c].x, g.pane[std::size_t(c)].x);
    EXPECT_EQ(g.pane[std::size_t(g.nu - 1) * g.nv + c].y, g.pane[std::size_t(c)].y);
  }
}

}  // namespace
