// Texture-mapping previews: the analytic clipper, the glyphs of the mapping kinds and
// the tile boundaries carried onto faces, drawn into an offscreen world.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kernel/geometry.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "platform/host/headless.h"
#include "testpaths.h"
#include "tests/materials/materials_fixture.h"
#include "tests/model/fixture_helpers.h"
#include "tests/render/world_pixels.h"
#include "tests/views/golden_png.h"
#include "tests/views/line_recorder.h"
#include "tests/views/rgb_png.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "tools/materials/mappingglyphs.h"
#include "tools/materials/mappingpreview.h"
#include "tools/materials/previewclip.h"
#include "tools/symbols/previewdraw.h"
#include "views/previewpanes.h"

namespace {

// Draws tile boundaries and mapping glyphs into a 200 by 200 offscreen world and checks them in
// two ways: as pictures against committed PNGs, or as the list of lines a recorder catches in
// place of the drawing. Most of the preview code's input is global (current mapping, options, pane
// rectangle, group table), so SetUp puts all of it into a known state and TearDown undoes what
// could reach the next test. A drawing test makes an object, fits the pane to it, then calls
// DrawTiled or RecordTiles, which first compute the mapping's frame box.
constexpr double kTilePreviewPi = 3.14159265358979323846;
constexpr int kTilePaneSide = 200;

using TileRecordedLine = linerecorder::RecordedLine;
// A reference to the recorder's own list, so clearing it here empties what the recorder has
// caught.
std::vector<TileRecordedLine>& gTileRecorded = linerecorder::gLines;

class MappingPreviewTest : public MaterialsTest {
 protected:
  // The current port is saved before the offscreen world replaces it. gCurrentMapping points to
  // the member mapping_, so a test that changes mapping_ changes what the preview draws without
  // any further call.
  void SetUp() override {
    MaterialsTest::SetUp();
    const Rect bounds{0, 0, kTilePaneSide, kTilePaneSide};
    GetGWorld(&savedPort_, &savedDc_);
    ASSERT_EQ(NewGWorld(&world_, 24, &bounds, nullptr, nullptr, 0), 0);
    SetGWorld(world_, nullptr);
    gPreviewPaneRects[1] = bounds;
    ResetPreviewView(&W());
    InitTextureMapping(&mapping_);
    mapping_.kind = kMappingFlat;
    mapping_.origin[0] = mapping_.origin[1] = mapping_.origin[2] = 0;
    mapping_.uSize = mapping_.vSize = 2.5;
    gCurrentMapping = &mapping_;
    gFaceGroupTable.clear();
    gCurrentGroup = -1;
    gPreviewFacePlanes.clear();
    gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType;
    gPreviewAnalyticClip = false;
    gPreviewAxis = 2;
    gTileRecorded.clear();
    gTileBoundaryLines = 0;
  }

  // The normal line hooks go back first, since a test stopped by an ASSERT may leave the recorder
  // installed. The saved port is made current before the world is disposed of, so that the world
  // is not in use when it goes, and gCurrentMapping is cleared because mapping_ dies with the
  // fixture.
  void TearDown() override {
    InstallNormalLineHooks();
    SetGWorld(savedPort_, nullptr);
    if (world_) DisposeGWorld(world_);
    FreePreviewClipBuffers();
    FreePreviewGeometry();
    gCurrentMapping = nullptr;
    gTextureMapObject = -1;
    gPreviewAnalyticClip = false;
    gFaceGroupTable.clear();
    MaterialsTest::TearDown();
  }

  // An object of its own faces: each a closed outline through the given points.
  static std::int32_t Faces(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces) {
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    std::int32_t segments = 0;
    for (const auto& f : faces) segments += static_cast<std::int32_t>(f.size());
    const auto n = static_cast<std::int32_t>(faces.size());
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, n, n, segments, static_cast<std::int32_t>(points.size())), 0);
    ObjectRecord& o = O(index);
    for (std::size_t i = 0; i < points.size(); ++i) o.points[i] = points[i];
    o.lastPoint = static_cast<std::int32_t>(points.size()) - 1;
    for (const auto& f : faces) {
      const std::int32_t first = o.lastSegment + 1, k = static_cast<std::int32_t>(f.size());
      const std::int32_t face = ++o.lastFace, outline = ++o.lastOutline;
      o.faces[face] = {outline, 0, 0};
      o.outlines[outline] = {first, 0, outline, outline, face};
      for (std::int32_t i = 0; i < k; ++i)
        o.segments[first + i] = {f[static_cast<std::size_t>(i)], 0, -1, first + (i + k - 1) % k, first + (i + 1) % k,
                                 outline};
      o.lastSegment += k;
    }
    return index;
  }

  // A cube of the side at the origin, outlines clockwise seen from outside.
  static std::int32_t Cube(double side) {
    std::vector<ModelPoint> p;
    // Bit 0 of i sets x, bit 1 y and bit 2 z, so point 5 is (side, 0, side). The faces below come
    // as z = 0, z = side, y = 0, y = side, x = 0, x = side; a group table is indexed in that
    // order.
    for (int i = 0; i < 8; ++i) p.push_back({side * (i & 1), side * ((i >> 1) & 1), side * ((i >> 2) & 1)});
    const std::int32_t i = Faces(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
    fixturehelp::MateSegments(O(i));
    return i;
  }

  // The pane shows the object's points (view type 0 axonometric).
  static void FitPane(const ObjectRecord& o, std::uint8_t viewType) {
    gPreviewViewType = viewType;
    gPreviewCenterSet = 0;
    // The bounds start inside out, so that the first point replaces all four values.
    // ProjectPreviewPoint changes the point it is given, which is why the loop hands it a copy and
    // leaves the object alone.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
      ModelPoint p = o.points[k];
      ProjectPreviewPoint(&p);
      lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
      hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
    }
    FitPreviewToBounds(lo, hi);
  }

  // Fills gMappingFrameBox from the mapping and the object as they are at the moment. It has to
  // run again after either has changed; DrawTiled and RecordTiles do so at the start of every
  // drawing.
  void FrameBox(std::int32_t object) {
    Matrix4 inverse;
    CurrentMappingMatrix(&inverse, true);
    ComputeMappingBounds(kSlot, &O(object), &mapping_, &inverse, gMappingFrameBox);
  }

  // The object's wire frame, then its tile boundaries.
  void DrawTiled(std::int32_t object) {
    SetGWorld(world_, nullptr);
    const Rect all{0, 0, kTilePaneSide, kTilePaneSide};
    EraseRect(&all);
    FrameBox(object);
    // The segment routine is set before the object is walked and decides what happens to its
    // edges: DrawPreviewSegment draws them here, while RecordTiles passes SkipPreviewEdge.
    ResetPreviewGeometry(DrawPreviewSegment);
    if (gTextureDialogOptions & kTextureShowObject) DrawPreviewObject(nullptr, &O(object));
    std::size_t plane = 0;
    DrawObjectTileBoundaries(nullptr, kSlot, &O(object), &plane);
  }

  // Tile boundaries only, their lines recorded (analytic road: pieces inside the faces).
  void RecordTiles(std::int32_t object) {
    // The flag stays set after the call, so a test that wants the region road afterwards must
    // clear it itself.
    gPreviewAnalyticClip = true;
    FrameBox(object);
    ResetPreviewGeometry(SkipPreviewEdge);
    DrawPreviewObject(nullptr, &O(object));
    // The recorder goes in only after the object has been walked, so the list holds tile
    // boundaries and no edges. The counter is zeroed here too, so gTileBoundaryLines covers this
    // call alone.
    linerecorder::Install();
    gTileBoundaryLines = 0;
    std::size_t plane = 0;
    DrawObjectTileBoundaries(nullptr, kSlot, &O(object), &plane);
    InstallNormalLineHooks();
  }

  std::vector<std::uint32_t> Pixels() const {
    int w = 0, h = 0;
    return WorldPixelsOf(world_, &w, &h);
  }

  // The picture against the committed one (rewritten first when asked and rewrite is set).
  static void ExpectTileGolden(const std::string& name, const std::vector<std::uint32_t>& pixels, int side,
                               bool rewrite = true, const std::string& road = "") {
    // Up to one pixel in a hundred may differ, 400 of the 40000 in a pane. The road only enters
    // the second file name, so two ways of drawing can be held against one committed picture; the
    // caller passes rewrite as false for the second of them.
    testpng::ExpectGoldenPng("materials", name, "materials_" + name + road + ".png", pixels, side, side,
                             pixels.size() / 100, rewrite);
  }

  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  win32::HDC savedDc_ = nullptr;
  TextureMapping mapping_{};
};

// ---- The analytic clipper ----

struct ClipCase {
  // The expected pieces are listed in the order and direction in which the segment runs from a to
  // b; an empty list means that nothing may be drawn.
  const char* name;
  std::vector<std::vector<PreviewClipPoint>> contours;
  PreviewClipPoint a, b;
  std::vector<TileRecordedLine> drawn;
};

TEST_F(MappingPreviewTest, TheClipperDrawsOnlyInsideOrAlongTheFace) {
  const std::vector<PreviewClipPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The hole runs round the opposite way to the square. A line at y = 5 leaves the face at x = 4
  // and enters it again at x = 6, which gives two pieces.
  const std::vector<PreviewClipPoint> hole{{4, 4}, {4, 6}, {6, 6}, {6, 4}};
  // A notch whose tip touches the line y = 5 from above, inside the face.
  const std::vector<PreviewClipPoint> notched{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}};
  // The topmost corner lies exactly on y = 5 and the rest below it on screen, so that line meets
  // the face in a single point and draws nothing.
  const std::vector<PreviewClipPoint> diamond{{5, 5}, {8, 8}, {5, 11}, {2, 8}};
  const std::vector<ClipCase> cases{
      {"across", {square}, {-5, 3}, {15, 3}, {{0, 3, 10, 3}}},
      {"through a hole", {square, hole}, {-5, 5}, {15, 5}, {{0, 5, 4, 5}, {6, 5, 10, 5}}},
      {"touching vertex outside", {diamond}, {0, 5}, {10, 5}, {}},
      // The touch keeps the line inside: one stroke, no gap at the tip.
      {"touching vertex inside", {notched}, {-5, 5}, {15, 5}, {{0, 5, 5, 5}, {5, 5, 10, 5}}},
      {"along an edge", {square}, {-5, 0}, {15, 0}, {{0, 0, 10, 0}}},
      {"along an edge backwards", {square}, {15, 10}, {-5, 10}, {{10, 10, 0, 10}}},
      {"wholly inside", {square}, {2, 2}, {8, 7}, {{2, 2, 8, 7}}},
      {"wholly outside", {square}, {12, 2}, {18, 7}, {}},
      {"diagonal through corners", {square}, {-2, -2}, {12, 12}, {{0, 0, 10, 10}}},
      {"shorter than the tolerance", {square}, {2, 2}, {2, 2}, {}},
  };
  linerecorder::Install();
  for (const ClipCase& c : cases) {
    // Each case starts a new face; without this the contours of the case before would still take
    // part in the clipping.
    BeginPreviewClipFace();
    for (const auto& contour : c.contours)
      ASSERT_TRUE(AddPreviewClipContour(contour.data(), static_cast<std::int32_t>(contour.size())));
    gTileRecorded.clear();
    DrawClippedSegment(c.a.x, c.a.y, c.b.x, c.b.y);
    // An ASSERT, because the loop below indexes both lists by the expected count. Leaving the test
    // here skips the call that restores the line hooks, but TearDown makes it again.
    ASSERT_EQ(gTileRecorded.size(), c.drawn.size()) << c.name;
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
      const TileRecordedLine& got = gTileRecorded[i];
      const TileRecordedLine& want = c.drawn[i];
      EXPECT_TRUE(got.h0 == want.h0 && got.v0 == want.v0 && got.h1 == want.h1 && got.v1 == want.v1)
          << c.name << " piece " << i << ": " << got.h0 << "," << got.v0 << " - " << got.h1 << "," << got.v1;
    }
  }
  InstallNormalLineHooks();
}

TEST_F(MappingPreviewTest, TheSplitFlagsBoundaryPiecesAndTheBuffersGrow) {
  const std::vector<PreviewClipPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Holds the index of each contour's last point, not its length: 3 for the four corners of the
  // one square.
  const std::int32_t ends[1] = {3};
  double slopes[4], intercepts[4];
  // Every edge needs its line ready before the split. The modulo pairs the last corner with the
  // first, so edge 3 runs from (0, 10) back to (0, 0).
  for (int i = 0; i < 4; ++i) {
    std::int16_t kind = 0;
    const PreviewClipPoint& p = square[static_cast<std::size_t>(i)];
    const PreviewClipPoint& q = square[static_cast<std::size_t>((i + 1) % 4)];
    LineThroughPoints2D(p.x, p.y, q.x, q.y, &slopes[i], &intercepts[i], &kind);
  }
  double distances[8];
  PreviewClipPoint points[8];
  std::int8_t flags[8];
  std::int32_t n = 0;
  SplitSegmentAtContours({-5, 0}, {15, 0}, 0, 0, square.data(), ends, 1, slopes, intercepts, 1e-9, distances, points,
                         &n, flags);
  // The segment from x = -5 to 15 along the lower edge is cut at 0 and 10. Four points bound three
  // pieces, so only the first three flags mean anything: outside, on the boundary, outside.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(flags[0], kClipPieceOutside);
  EXPECT_EQ(flags[1], kClipPieceBoundary);
  EXPECT_EQ(flags[2], kClipPieceOutside);
  EXPECT_EQ(ContourCrossingParity(5, 5, square.data(), 4), 1);
  // A point on the edge y = 10 gives 0, just like one well outside. The parity alone cannot tell
  // the boundary, which is why the split has a separate flag for it.
  EXPECT_EQ(ContourCrossingParity(5, 10, square.data(), 4), 0);
  EXPECT_EQ(ContourCrossingParity(-1, 5, square.data(), 4), 0);

  // Sized from a small object, then a larger face of a later object makes them grow.
  const std::int32_t small = Faces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  ASSERT_EQ(PreparePreviewClipBuffers(&O(small)), 0);
  // The room is the corner count plus 10: 3 + 10 = 13 here, 40 + 10 = 50 for the larger face, and
  // at least 200 + 10 = 210 once the long contour has been added.
  EXPECT_EQ(gPreviewClip.pointRoom, 13);
  std::vector<ModelPoint> ring;
  std::vector<std::int32_t> order;
  for (int k = 0; k < 40; ++k) {
    ring.push_back({std::cos(k * kTilePreviewPi / 20), std::sin(k * kTilePreviewPi / 20), 0});
    order.push_back(k);
  }
  const std::int32_t large = Faces(ring, {order});
  ASSERT_EQ(PreparePreviewClipBuffers(&O(large)), 0);
  EXPECT_EQ(gPreviewClip.pointRoom, 50);
  BeginPreviewClipFace();
  // All 200 points are the same; only their number matters here, as it exceeds the room prepared
  // for 50.
  std::vector<PreviewClipPoint> many(200, PreviewClipPoint{1, 1});
  EXPECT_TRUE(AddPreviewClipContour(many.data(), 200));
  EXPECT_GE(gPreviewClip.pointRoom, 210);
  FreePreviewClipBuffers();
  EXPECT_EQ(gPreviewClip.pointRoom, 0);
  EXPECT_TRUE(gPreviewClip.contour.empty());
}

// ---- Drawing offscreen ----

TEST_F(MappingPreviewTest, ATiledCubeLooksTheSameByRegionsAndByTheAnalyticClipper) {
  const std::int32_t cube = Cube(10);
  FitPane(O(cube), 0);
  DrawTiled(cube);
  EXPECT_GT(gTileBoundaryLines, 0);
  const std::vector<std::uint32_t> regions = Pixels();
  gPreviewAnalyticClip = true;
  DrawTiled(cube);
  const std::vector<std::uint32_t> analytic = Pixels();
  ASSERT_EQ(regions.size(), analytic.size());
  // The two roads need not agree to the pixel, only to within one in a hundred. The analytic
  // picture is then also held against the committed one, which only the region road may rewrite.
  EXPECT_LE(testpng::CountDifferentPixels(regions, analytic, 2), regions.size() / 100);
  ExpectTileGolden("tiled_cube", regions, kTilePaneSide);
  ExpectTileGolden("tiled_cube", analytic, kTilePaneSide, false, "_analytic");
  // The working mapping comes back as it was.
  EXPECT_EQ(mapping_.origin[0], 0);
  EXPECT_EQ(mapping_.rotation[2], 0);
}

TEST_F(MappingPreviewTest, GlyphsOfTheFourKindsWithTheirAxes) {
  const std::int32_t cube = Cube(10);
  // The glyph routines get the slot but no object, so the object goes to them through this global.
  // TearDown sets it back to -1.
  gTextureMapObject = cube;
  mapping_.origin[0] = mapping_.origin[1] = mapping_.origin[2] = 5;
  mapping_.rotation[2] = 0.3;
  FitPane(O(cube), 0);
  // Room around the cube for the cylinder and sphere.
  for (int i = 0; i < 2; ++i) gPreviewViewRects[1][i] -= 6, gPreviewViewRects[1][i + 2] += 6;
  SelectPreviewPane(1);
  const struct {
    std::int16_t kind;
    const char* name;
  } kinds[] = {{kMappingFlat, "glyph_flat"},
               {kMappingCubic, "glyph_cubic"},
               {kMappingCylindrical, "glyph_cylindrical"},
               {kMappingSpherical, "glyph_spherical"}};
  for (const auto& k : kinds) {
    mapping_.kind = k.kind;
    ModelPoint points[kMappingGlyphPointLimit];
    std::int16_t count = 0;
    Matrix4 inverse;
    CurrentMappingMatrix(&inverse, true);
    BuildMappingGlyphPoints(kSlot, points, &count, &inverse);
    // Indexed by the kind itself and not by the position in the table above, so this depends on
    // flat, cubic, cylindrical and spherical being numbered 0 to 3.
    const std::int16_t expected[] = {4, 8, 50, 75};
    EXPECT_EQ(count, expected[k.kind]) << k.name;
    const Rect all{0, 0, kTilePaneSide, kTilePaneSide};
    EraseRect(&all);
    // The kind has changed since the last round, so the frame box is computed anew before the
    // glyph is drawn.
    FrameBox(cube);
    DrawMappingGlyph(nullptr, kSlot);
    MappingAxesGlyph(nullptr, kSlot, Point{0, 0}, 0);
    ExpectTileGolden(k.name, Pixels(), kTilePaneSide);
  }
  // A parametric mapping has no glyph points.
  mapping_.kind = kMappingParametric;
  ModelPoint points[kMappingGlyphPointLimit];
  // Starts at a wrong value, so that the 0 expected below must have been written by the call.
  std::int16_t count = 5;
  BuildMappingGlyphPoints(kSlot, points, &count, nullptr);
  EXPECT_EQ(count, 0);
}

// ---- Tile boundaries on faces ----

TEST_F(MappingPreviewTest, AFaceAlongTheProjectionShowsLinesAlongItUnlessADecalLimitsIt) {
  // The plane x = 0 contains the flat mapping's projection direction (z).
  const std::int32_t face = Faces({{0, 0, 0}, {0, 0, 10}, {0, 10, 10}, {0, 10, 0}}, {{0, 1, 2, 3}});
  FitPane(O(face), 3);
  RecordTiles(face);
  // Columns run parallel to the face and are left out; the five rows show as lines along z.
  std::set<int> columns;
  ASSERT_FALSE(gTileRecorded.empty());
  for (const TileRecordedLine& l : gTileRecorded) {
    // Equal h at both ends means an upright line on screen, so the set gathers one value for each
    // row of tiles.
    EXPECT_EQ(l.h0, l.h1);
    columns.insert(l.h0);
  }
  // The face is 10 wide in y and a tile 2.5, so 4 tiles have 5 boundaries, at 0, 2.5, 5, 7.5 and
  // 10.
  EXPECT_EQ(columns.size(), 5u);
  mapping_.flags |= kDecalLimited;
  gDecalRepeats[0] = gDecalRepeats[1] = 4;
  RecordTiles(face);
  EXPECT_TRUE(gTileRecorded.empty());
  // Drawing must leave the flag on the mapping as it was. The cast gives both sides of the
  // comparison the same type.
  EXPECT_EQ(mapping_.flags & kDecalLimited, static_cast<std::int32_t>(kDecalLimited));
}

TEST_F(MappingPreviewTest, AngularFacesTakeTheirTileRanges) {
  // The expected count is written as columns plus rows. With 45 degree tiles a whole circle has
  // 360 / 45 = 8 tiles and so 9 column lines; full latitude in 30 degree steps has 180 / 30 = 6
  // tiles and so 7 lines.
  struct AngularCase {
    const char* name;
    std::int16_t kind;
    double y0, y1;
    std::int32_t lines;
  };
  // Cylinder, u size 45 degrees, v size 5 over z 0..5: two rows. Sphere, both sizes 30 degrees.
  const AngularCase cases[] = {
      {"cylinder across 0 degrees: the whole circle", kMappingCylindrical, -2, 2, 9 + 2},
      {"cylinder off the seam", kMappingCylindrical, 1, 3, 2 + 2},
      {"sphere wider than 45 degrees: full latitude", kMappingSpherical, 1, 10, 4 + 7},
      {"sphere narrow", kMappingSpherical, 1, 3, 3 + 6},
  };
  for (const AngularCase& c : cases) {
    // The face stands at x = 5, so y sets its angle. From y = 1 to 3 it spans 11.3 to 31 degrees,
    // inside one 45 degree tile with 2 boundaries. From 1 to 10 it reaches 63.4, a span of 52
    // degrees, and the 30 degree columns run at 0, 30, 60 and 90.
    const std::int32_t face = Faces({{5, c.y0, 0}, {5, c.y1, 0}, {5, c.y1, 5}, {5, c.y0, 5}}, {{0, 1, 2, 3}});
    mapping_.kind = c.kind;
    mapping_.uSize = c.kind == kMappingCylindrical ? kTilePreviewPi / 4 : kTilePreviewPi / 6;
    mapping_.vSize = c.kind == kMappingCylindrical ? 5 : kTilePreviewPi / 6;
    FitPane(O(face), 3);
    RecordTiles(face);
    EXPECT_EQ(gTileBoundaryLines, c.lines) << c.name;
    EXPECT_FALSE(gTileRecorded.empty()) << c.name;
  }
}

TEST_F(MappingPreviewTest, ACentredDecalIsSymmetricAboutTheOrigin) {
  const std::int32_t face = Faces({{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}}, {{0, 1, 2, 3}});
  FitPane(O(face), 1);
  ModelPoint o{0, 0, 0};
  std::int32_t oh = 0, ov = 0;
  // The origin's screen column is the axis of symmetry; the line positions are stored below as
  // offsets from it.
  PreviewPixelOf(o, &oh, &ov);
  // An even and an odd count put the lines differently. With tiles of 2.5, two repeats have
  // boundaries at -2.5, 0 and 2.5, three have them at -3.75, -1.25, 1.25 and 3.75; either way
  // there are n + 1.
  for (std::int32_t n : {2, 3}) {
    mapping_.flags = kMappingDefaultFlags | kDecalLimited | kMappingCentreAcross | kMappingCentreUp;
    gDecalRepeats[0] = gDecalRepeats[1] = n;
    RecordTiles(face);
    std::set<int> vertical;
    for (const TileRecordedLine& l : gTileRecorded)
      if (l.h0 == l.h1) vertical.insert(l.h0 - oh);
    EXPECT_EQ(vertical.size(), static_cast<std::size_t>(n + 1)) << n;
    // Every offset needs a partner on the other side of the origin. One pixel either way is
    // allowed, because the positions were rounded to whole pixels.
    for (int h : vertical) EXPECT_TRUE(vertical.count(-h) || vertical.count(-h - 1) || vertical.count(-h + 1)) << n;
    // The Center flags cleared for the drawing are set again.
    EXPECT_EQ(mapping_.flags & (kMappingCentreAcross | kMappingCentreUp), kMappingCentreAcross | kMappingCentreUp);
  }
}

TEST_F(MappingPreviewTest, WhichFacesAreDrawn) {
  const std::int32_t cube = Cube(10);
  FitPane(O(cube), 0);
  // Show Object off: the points are projected without drawing, the boundaries still drawn.
  gTextureDialogOptions = 0;
  // Emptied so that the 8 points found afterwards must come from the tile drawing itself, which
  // here runs without the object having been drawn before.
  gPreviewPointCache.clear();
  gPreviewAnalyticClip = true;
  ResetPreviewGeometry(DrawPreviewSegment);
  linerecorder::Install();
  std::size_t plane = 0;
  FrameBox(cube);
  DrawObjectTileBoundaries(nullptr, kSlot, &O(cube), &plane);
  InstallNormalLineHooks();
  EXPECT_EQ(gPreviewPointCache.size(), 8u);
  // The counter passed in has moved on by one for each of the cube's six faces.
  EXPECT_EQ(plane, 6u);
  const std::int32_t all = gTileBoundaryLines;
  EXPECT_GT(all, 0);
  EXPECT_FALSE(gTileRecorded.empty());
  // The projection without drawing must not leave its own segment routine behind; the one set by
  // ResetPreviewGeometry has to be current again.
  EXPECT_EQ(CurrentPreviewSegmentProc(), DrawPreviewSegment);

  // Only the faces of the current texture group.
  gTextureDialogOptions = kTextureShowObject;
  // One entry for each face, holding its group: only face 1, the cube's z = 10 side, belongs to
  // group 1. No face belongs to group 2, so that choice draws nothing.
  gFaceGroupTable = {0, 1, 0, 0, 0, 0};
  gCurrentGroup = 1;
  RecordTiles(cube);
  const std::int32_t top = gTileBoundaryLines;
  EXPECT_GT(top, 0);
  EXPECT_LT(top, all);
  gCurrentGroup = 2;
  RecordTiles(cube);
  EXPECT_EQ(gTileBoundaryLines, 0);
  // With the table left in place the open face below could be skipped because of its group, and
  // the check would say nothing about open outlines.
  gFaceGroupTable.clear();

  // An open outline is never drawn.
  const std::int32_t open = Faces({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  O(open).segments[0].previous = -1;
  O(open).segments[3].next = -1;
  FitPane(O(open), 1);
  RecordTiles(open);
  EXPECT_EQ(gTileBoundaryLines, 0);
}

TEST_F(MappingPreviewTest, TinyTileSizesDrawAtMost2000LinesEachWay) {
  const std::int32_t face = Faces({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  FitPane(O(face), 1);
  // At this size 10 units hold 100000 tiles each way, far above the limit. Columns and rows are
  // capped separately, hence twice the limit as the exact count.
  mapping_.uSize = mapping_.vSize = 1e-4;
  RecordTiles(face);
  EXPECT_EQ(gTileBoundaryLines, 2 * kTileLinesPerFaceLimit);
}

}  // namespace

namespace {

TEST_F(MappingPreviewTest, AWaitingClickStopsTheDrawingAndStaysQueued) {
  const std::int32_t cube = Cube(10);
  FitPane(O(cube), 0);
  // Makes sure that no click is waiting beforehand, so the one seen later is the one made here.
  EXPECT_EQ(PreviewClickPending(), 0);
  // A click in the model window's drawing area.
  const Rect& r = W().drawingRect;
  win32::POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  win32::ClientToScreen(W().window, &at);
  host::headless::Click(at.x, at.y);
  ASSERT_EQ(PreviewClickPending(), 1);
  RecordTiles(cube);
  // The click was pending before the drawing began, so not even the first boundary may appear.
  EXPECT_EQ(gTileBoundaryLines, 0);
  // Looked at, not taken: the dialog still gets it.
  EXPECT_EQ(PreviewClickPending(), 1);
  EventRecord taken{};
  // Takes events until none is left. The loop needs no body, as GetNextEvent removes each event it
  // returns.
  while (GetNextEvent(everyEvent, &taken)) {
  }
  EXPECT_EQ(PreviewClickPending(), 0);
}

}  // namespace

namespace {

TEST_F(MappingPreviewTest, RenderedPreviewPrimitivesFollowTheObjectsStyles) {
  const std::int32_t cube = Cube(10);
  // Nothing to set without preview primitives.
  SetPreviewPrimitivesTwoSided(&W(), &O(cube));
  const float centre[3] = {0, 0, 0};
  LiPrimitive* sphere = LiCreateSphere(centre, 1);
  ASSERT_NE(sphere, nullptr);
  // Switched on first, so that the 0 read back later must come from the call under test and not
  // from the sphere's initial state.
  LiSetPrimitiveTwoSided(sphere, 1);
  gTexturePreviewPrimitives = {sphere};
  // The cube's plain colour is not see-through: rendered one-sided.
  SetPreviewPrimitivesTwoSided(&W(), &O(cube));
  // Neither 0 nor 1, so a read that leaves the variable untouched is noticed.
  int on = -1;
  LiGetPrimitiveTwoSided(sphere, &on);
  EXPECT_EQ(on, 0);
  // The global list must let go of the sphere before it is deleted, or it would keep a dangling
  // pointer for whatever runs next.
  gTexturePreviewPrimitives.clear();
  LiDeletePrimitive(sphere);
}

}  // namespace
