// The Parallel Objects tool and the flat projections of the 2D projection tool.
#include <array>

#include "base/dialogrunner.h"
#include "model/matelinks.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "platform/win32/memory.h"
#include "solids/parallel.h"
#include "shell/tooldispatch.h"
#include "tests/tools/tools_fixture.h"
#include "toolbox/memory.h"
#include "tools/edit/lineedit.h"
#include "tools/edit/paralleltool.h"
#include "tools/generate/connectors.h"
#include "tools/generate/projection.h"
#include "tools/generate/unfold.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/viewdialogs.h"
#include "views/viewstate.h"

namespace {

class ParallelObjects : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gParallelOptions.kind = 0;
    gParallelOptions.singleSide = 0;
    gParallelOptions.doubleSide = 0;
    gParallelOptions.offsets[0] = 12, gParallelOptions.offsets[1] = 18;
    gParallelOptions.offsets[2] = 24, gParallelOptions.offsets[3] = 30;
    gNewObjectStatusOption = 0;
  }
  // A 10 x 10 face through the origin tilted about the x axis by the angle (degrees).
  static std::int32_t TiltedFace(double degrees) {
    const double a = degrees * 3.141592653589793 / 180;
    return BuildObject({{0, 0, 0}, {0, 10 * std::cos(a), 10 * std::sin(a)}, {10, 10 * std::cos(a), 10 * std::sin(a)},
                        {10, 0, 0}},
                       {{0, 1, 2, 3}});
  }
  // The signed distance of the new object's first point from the source face's plane.
  static double Moved(std::int32_t source, std::int32_t made) {
    Plane q{};
    OutlinePlane(&object(source), 0, &q);
    const ModelPoint& p = object(made).points[0];
    return q.a * p.x + q.b * p.y + q.c * p.z - q.d;
  }
  // Over every outline: holes run the other way and take their share off.
  static double Volume(const ObjectRecord& o) {
    double v = 0;
    for (std::int32_t outline = 0; outline <= o.lastOutline; ++outline) {
      const std::vector<ModelPoint> p = OutlinePoints(o, outline);
      for (std::size_t k = 1; k + 1 < p.size(); ++k)
        v += (p[0].x * (p[k].y * p[k + 1].z - p[k].z * p[k + 1].y) - p[0].y * (p[k].x * p[k + 1].z - p[k].z * p[k + 1].x) +
              p[0].z * (p[k].x * p[k + 1].y - p[k].y * p[k + 1].x)) /
             6;
    }
    return std::fabs(v);
  }
  static std::int32_t Run(std::int32_t operand, std::int16_t kind = kPickObject, std::int32_t sub = -1) {
    const std::int32_t before = lastObject();
    Prepick(kind, operand, sub);
    DoParallelObjectsTool(kSlot, Nowhere().h, Nowhere().v);
    return lastObject() > before ? lastObject() : -1;
  }
};

TEST_F(ParallelObjects, SlabsAndWallsMoveByTheirOwnOffsets) {
  struct Case {
    double tilt;
    std::uint8_t side;
    double moved;
  } cases[] = {{0, 0, 24}, {90, 0, 12}, {5, 0, 24}, {6, 0, 12}, {0, 1, -30}, {90, 1, -18}};
  for (const Case& c : cases) {
    gParallelOptions.singleSide = c.side;
    const std::int32_t face = TiltedFace(c.tilt);
    const std::int32_t made = Run(face);
    ASSERT_GE(made, 0) << c.tilt;
    EXPECT_NEAR(Moved(face, made), c.moved, 1e-9) << c.tilt << " " << int(c.side);
    EXPECT_EQ(picks()->last, -1);
  }
}

TEST_F(ParallelObjects, DoubleCenterMakesAClosedShellOfBothOffsets) {
  gParallelOptions.kind = 1;
  gParallelOptions.doubleSide = 1;
  struct Case {
    double tilt;
    double thickness;
  } cases[] = {{0, 54}, {90, 30}};
  for (const Case& c : cases) {
    const std::int32_t face = TiltedFace(c.tilt);
    const std::int32_t made = Run(face);
    ASSERT_GE(made, 0);
    const ObjectRecord& shell = object(made);
    EXPECT_EQ(shell.lastFace, 5);
    EXPECT_TRUE(AllMated(shell));
    EXPECT_NEAR(Volume(shell), 100 * c.thickness, 1e-6) << c.tilt;
  }
}

TEST_F(ParallelObjects, AHoleGoesThroughTheOffsetAndTheShell) {
  // Single Out: the hole moves with the face.
  const std::int32_t single = Run(BuildHoledPlate());
  ASSERT_GE(single, 0);
  EXPECT_EQ(object(single).lastOutline, 1);
  for (const ModelPoint& p : OutlinePoints(object(single), 1)) EXPECT_NEAR(std::fabs(p.z), 24, 1e-9);

  // Double Center: front and back keep their hole, four walls line it.
  gParallelOptions.kind = 1;
  gParallelOptions.doubleSide = 1;
  const std::int32_t source = BuildHoledPlate();
  const std::int32_t made = Run(source);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& shell = object(made);
  EXPECT_EQ(shell.lastFace, 9) << "front, back, 4 outer and 4 inner walls";
  EXPECT_EQ(shell.lastOutline, 11);
  for (std::int32_t f : {0, 1}) {
    const std::int32_t first = shell.faces[f].firstOutline;
    EXPECT_NE(shell.outlines[first].next, first) << "face " << f << " keeps its hole";
  }
  EXPECT_TRUE(AllMated(shell));
  EXPECT_NEAR(Volume(shell), 84 * 54, 1e-6);
  // The inner walls stand on the hole's edges.
  std::int32_t inner = 0;
  for (std::int32_t f = 2; f <= shell.lastFace; ++f) {
    const std::vector<ModelPoint> p = OutlinePoints(shell, shell.faces[f].firstOutline);
    bool onHole = true;
    for (const ModelPoint& q : p) onHole = onHole && q.x >= 3 - 1e-9 && q.x <= 7 + 1e-9 && q.y >= 3 - 1e-9 && q.y <= 7 + 1e-9;
    inner += onHole;
  }
  EXPECT_EQ(inner, 4);
  EXPECT_EQ(object(source).lastOutline, 1) << "the source keeps its hole";
}

TEST_F(ParallelObjects, OpenLineDoubleOutGivesTwoLinesOneOnTheLine) {
  gParallelOptions.kind = 1;
  const std::int32_t line = DrawShape({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}}, false);
  const std::int32_t before = lastObject();
  Run(line);
  ASSERT_EQ(lastObject(), before + 2);
  bool closed = false;
  const std::vector<ModelPoint> offset = LinePoints(&object(before + 1), &closed);
  const std::vector<ModelPoint> same = LinePoints(&object(before + 2), &closed);
  ASSERT_EQ(offset.size(), 3u);
  ASSERT_EQ(same.size(), 3u);
  EXPECT_NEAR(std::fabs(offset[0].y), 12, 1e-9);
  EXPECT_NEAR(std::fabs(offset[1].x - 20), 12, 1e-9);
  EXPECT_TRUE(Near(same[1], {20, 0, 0}));
}

TEST_F(ParallelObjects, AFaceOfASolidIsOffsetAlone) {
  const std::int32_t box = BuildBox(10);
  const std::int32_t made = Run(box, kPickFace, 1);
  ASSERT_GE(made, 0);
  EXPECT_EQ(object(made).lastFace, 0);
  EXPECT_EQ(object(box).lastFace, 5);
  EXPECT_TRUE(AllMated(object(box)));
}

TEST_F(ParallelObjects, APickedPointIsRefused) {
  const std::int32_t face = TiltedFace(0);
  const std::int32_t journal = *window().journalNewest;
  const std::int32_t before = lastObject();
  Prepick(kPickPoint, face, 0);
  EXPECT_EQ(DoParallelObjectsTool(kSlot, Nowhere().h, Nowhere().v), -1);
  EXPECT_EQ(Errors(), std::vector<int>{133004});
  EXPECT_EQ(lastObject(), before);
  (void)journal;
}

TEST_F(ParallelObjects, FacesTurnedOverAreKeptOnlyWhenTheUserSaysSo) {
  // A 10 box offset by 18 and 30 through itself turns inside out.
  gParallelOptions.singleSide = 1;
  struct Case {
    std::int16_t answer;
    bool kept;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    RecordedDialogs().clear();
    ScriptedDialogResults().clear();
    ScriptedDialogResults().push_back(c.answer);
    const std::int32_t box = BuildBox(10);
    const std::int32_t made = Run(box);
    EXPECT_EQ(RecordedDialogs().size(), 1u) << "asked once";
    EXPECT_EQ(made >= 0, c.kept);
    EXPECT_TRUE(Errors().empty());
  }
  // A box large enough for the offsets asks nothing.
  RecordedDialogs().clear();
  EXPECT_GE(Run(BuildBox(100)), 0);
  EXPECT_TRUE(RecordedDialogs().empty());
}

TEST_F(ParallelObjects, TwoSidedSurfacesKeepOneSideAndWarpedFacesBecomeTriangles) {
  // A square and its reversed twin: one side, moved by the slab offset.
  const std::int32_t twoSided = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
  PairMatesByPoints(object(twoSided));
  EXPECT_EQ(ParallelSourceKind(&object(twoSided)), 3);
  std::int32_t made = Run(twoSided);
  ASSERT_GE(made, 0);
  EXPECT_EQ(object(made).lastFace, 0);
  EXPECT_NEAR(std::fabs(Moved(twoSided, made)), 24, 1e-9);
  EXPECT_EQ(object(twoSided).lastFace, 1) << "the picked object keeps both sides";

  // A warped quadrilateral: offset as two triangles.
  const std::int32_t warped = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 3}, {10, 0, 0}}, {{0, 1, 2, 3}});
  made = Run(warped);
  ASSERT_GE(made, 0);
  EXPECT_EQ(object(made).lastFace, 1);
  EXPECT_EQ(object(warped).lastFace, 0);
}

class FlatProjection : public ToolsTest {};

TEST_F(FlatProjection, OrthographicCubeGivesTopAndBottomOrOneObject) {
  struct Case {
    std::uint8_t status;
    std::int32_t objects;
  } cases[] = {{1, 2}, {0, 1}};
  for (const Case& c : cases) {
    gNewObjectStatusOption = c.status;
    const std::int32_t box = BuildBox(10);
    std::int32_t before = lastObject();
    Prepick(kPickObject, box, -1);
    ProjectObjectsFlat(kSlot, Nowhere().h, Nowhere().v, 0);
    std::int32_t made = 0;
    for (std::int32_t i = before + 1; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) {
        ++made;
        for (std::int32_t p = 0; p <= object(i).lastPoint; ++p) EXPECT_EQ(object(i).points[p].z, 0);
        if (c.status == 0) {
          EXPECT_EQ(object(i).lastFace, 5);
        }
      }
    EXPECT_EQ(made, c.objects) << int(c.status);
    EXPECT_EQ(picks()->last, -1) << "a single pick is cleared";
    EXPECT_TRUE(Errors().empty());
  }
}

TEST_F(FlatProjection, ViewProjectionLaysThePictureOnThePlaneAndSeveralPicksStay) {
  gNewObjectStatusOption = 0;
  const std::int32_t a = BuildBox(10);
  const std::int32_t b = BuildBox(4);
  ProjectAll();
  Prepick(kPickObject, a, -1);
  Prepick(kPickObject, b, -1);
  const std::int32_t before = lastObject();
  ProjectObjectsFlat(kSlot, Nowhere().h, Nowhere().v, 1);
  ASSERT_EQ(lastObject(), before + 2);
  EXPECT_EQ(picks()->last, 1);
  for (std::int32_t p = 0; p <= object(a).lastPoint; ++p) {
    ModelPoint view = object(a).points[p];
    ProjectToView(kSlot, &view);
    const ModelPoint& flat = object(before + 1).points[p];
    EXPECT_TRUE(Near(flat, {view.x, view.y, 0}, 1e-9)) << p;
  }
}

}  // namespace

namespace {

class UnfoldNet : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gUnfoldReposition = 1;
    gUnfoldMargin = 5;
    gUnfoldConnectors = 0;
    gUnfoldTriangulate = 0;
    gUnfoldSkipOverlapping = 1;
    gUnfoldConnectorWidth = 1;
  }
  // Live objects from index first on.
  static std::vector<std::int32_t> LiveFrom(std::int32_t first) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = first; i <= lastObject(); ++i)
      if (ObjectSlotInUse(&object(i))) out.push_back(i);
    return out;
  }
  // The tabs: faces from the first beyond the solid's, with the segment each is hinged to.
  static std::vector<std::int32_t> TabEdges(const ObjectRecord& o, std::int32_t firstTab) {
    std::vector<std::int32_t> out;
    for (std::int32_t f = firstTab; f <= o.lastFace; ++f)
      out.push_back(o.segments[o.outlines[o.faces[f].firstOutline].firstSegment].mate);
    return out;
  }
  static std::int32_t FreeEdges(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0) ++n;
    return n;
  }
  // A solid between the polygon (counter-clockwise seen from +z) and its copy above,
  // corner for corner, its faces clockwise seen from outside: bottom, top, then the side
  // over each edge.
  static std::int32_t BuildLoft(const std::vector<ModelPoint>& base, const std::vector<ModelPoint>& top) {
    const std::int32_t n = static_cast<std::int32_t>(base.size());
    std::vector<ModelPoint> p = base;
    p.insert(p.end(), top.begin(), top.end());
    std::vector<std::vector<std::int32_t>> f(2);
    for (std::int32_t i = 0; i < n; ++i) f[0].push_back(i), f[1].push_back(2 * n - 1 - i);
    for (std::int32_t i = 0; i < n; ++i) f.push_back({i, i + n, (i + 1) % n + n, (i + 1) % n});
    const std::int32_t index = BuildObject(p, f);
    PairMatesByPoints(object(index));
    return index;
  }
  // A box [0, sx] x [0, sy] x [0, sz] with the faces of BuildBox.
  static std::int32_t BuildBlock(double sx, double sy, double sz) {
    const std::int32_t index = BuildBox(1);
    for (std::int32_t p = 0; p <= object(index).lastPoint; ++p) {
      ModelPoint& q = object(index).points[p];
      q = {q.x * sx, q.y * sy, q.z * sz};
    }
    return index;
  }
  // Three 10-cubes 30 apart along x in one object (BuildBox's faces for each), mated.
  static std::int32_t BuildThreeCubes() {
    std::vector<ModelPoint> p;
    std::vector<std::vector<std::int32_t>> f;
    for (int b = 0; b < 3; ++b) {
      const std::int32_t base = static_cast<std::int32_t>(p.size());
      for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1) + 30 * b, 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
      for (std::vector<std::int32_t> face : std::vector<std::vector<std::int32_t>>{
               {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}}) {
        for (std::int32_t& k : face) k += base;
        f.push_back(face);
      }
    }
    const std::int32_t index = BuildObject(p, f);
    PairMatesByPoints(object(index));
    return index;
  }
  // The object picked by a click on the middle of one of its edges, as the pick tool leaves it.
  static void PrepickAtEdge(std::int32_t object, std::int32_t segment) {
    const Point at = SegmentPixel(object, segment);
    ASSERT_EQ(AddToPickList(kSlot, picks(), at.h, at.v, at.h, at.v, kPickObject, object, -1, nullptr), 1);
  }
  static std::int32_t Newest() { return *window().journalNewest; }
  // The faces each hinge joins, lower first, in segment order.
  static std::vector<std::pair<std::int32_t, std::int32_t>> Hinges(const ObjectRecord& o) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t m = o.segments[s].mate;
      if (m <= s) continue;
      const std::int32_t a = o.outlines[o.segments[s].outline].face, b = o.outlines[o.segments[m].outline].face;
      out.push_back({std::min(a, b), std::max(a, b)});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // A face's extent in the net: min x, min y, max x, max y.
  static std::array<double, 4> FaceBox(const ObjectRecord& o, std::int32_t f) {
    std::array<double, 4> b{1e30, 1e30, -1e30, -1e30};
    for (const ModelPoint& q : OutlinePoints(o, o.faces[f].firstOutline))
      b = {std::min(b[0], q.x), std::min(b[1], q.y), std::max(b[2], q.x), std::max(b[3], q.y)};
    return b;
  }
};

TEST_F(UnfoldNet, ACubeGivesOneFlatPartWithMatedHinges) {
  const std::int32_t box = BuildBox(10);
  std::int16_t code = 0;
  std::int32_t parts = 0;
  const std::int32_t net = UnfoldObject(kSlot, box, 0, &code, &parts);
  ASSERT_GE(net, 0);
  EXPECT_EQ(parts, 1);
  const ObjectRecord& o = object(net);
  EXPECT_EQ(o.lastFace, 5);
  EXPECT_EQ(FreeEdges(o), 14);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const std::int32_t m = o.segments[s].mate;
    if (m < 0) continue;
    EXPECT_EQ(o.segments[m].mate, s);
    EXPECT_EQ(o.segments[m].startPoint, o.segments[o.segments[s].next].startPoint);
  }
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) EXPECT_EQ(o.points[p].z, 0);
  // Six faces of 100 each, none on another: the net's area is 600.
  double area = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    const std::vector<ModelPoint> p = OutlinePoints(o, o.faces[f].firstOutline);
    for (std::size_t k = 0; k < p.size(); ++k)
      area += p[k].x * p[(k + 1) % p.size()].y - p[(k + 1) % p.size()].x * p[k].y;
  }
  EXPECT_NEAR(std::fabs(area) / 2, 600, 1e-9);
}

TEST_F(UnfoldNet, StripsRunAcrossThePickedFaceThenFromItsQuadrilaterals) {
  // Part 1 starts on the picked edge's face, the picked edge's end at the origin and its
  // start along +x; a strip runs across the edge before the picked one and on through
  // the quadrilaterals opposite; the faces left hinge to the start face.
  using Box = std::array<double, 4>;
  struct Case {
    double sz;
    std::int32_t start;
    std::vector<std::pair<std::int32_t, std::int32_t>> hinges;
    std::array<Box, 6> faces;
  } cases[] = {
      {10, 0, {{0, 2}, {0, 3}, {0, 4}, {1, 4}, {1, 5}},
       {{{0, 0, 10, 10}, {20, 0, 30, 10}, {0, -10, 10, 0}, {0, 10, 10, 20}, {10, 0, 20, 10}, {30, 0, 40, 10}}}},
      {30, 0, {{0, 2}, {0, 3}, {0, 4}, {1, 4}, {1, 5}},
       {{{0, 0, 10, 10}, {40, 0, 50, 10}, {0, -30, 10, 0}, {0, 10, 10, 40}, {10, 0, 40, 10}, {50, 0, 80, 10}}}},
      {30, 1, {{0, 2}, {0, 4}, {0, 5}, {1, 2}, {1, 3}},
       {{{0, 0, 10, 10}, {40, 0, 50, 10}, {10, 0, 40, 10}, {50, 0, 80, 10}, {0, 10, 10, 40}, {0, -30, 10, 0}}}},
  };
  for (const Case& c : cases) {
    const std::int32_t block = BuildBlock(10, 10, c.sz);
    std::int16_t code = 0;
    std::int32_t parts = 0;
    const std::int32_t net = UnfoldObject(kSlot, block, c.start, &code, &parts);
    ASSERT_GE(net, 0) << code;
    EXPECT_EQ(parts, 1);
    const ObjectRecord& o = object(net);
    EXPECT_EQ(Hinges(o), c.hinges) << c.sz << " from " << c.start;
    for (std::int32_t f = 0; f <= 5; ++f) {
      const Box b = FaceBox(o, f);
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(b[k], c.faces[f][k], 1e-9) << c.sz << " from " << c.start << " face " << f;
    }
  }
}

TEST_F(UnfoldNet, FacesThatWouldOverlapStartPartsSetInRows) {
  // A three-pointed star prism unfolded from a bottom edge of a side: the sides make one
  // strip; each star cap, hinged to any side, would lie over the next side at its inner
  // corner, so each is a part of its own, set in a row above the strip with the margin.
  std::vector<ModelPoint> base, top;
  for (int k = 0; k < 6; ++k) {
    const double r = k % 2 ? 2 : 10, a = k * std::acos(-1.0) / 3;
    base.push_back({r * std::cos(a), r * std::sin(a), 0});
    top.push_back({r * std::cos(a), r * std::sin(a), 5});
  }
  const std::int32_t star = BuildLoft(base, top);
  std::int16_t code = 0;
  std::int32_t parts = 0;
  const std::int32_t net = UnfoldObject(kSlot, star, 15, &code, &parts);
  ASSERT_GE(net, 0) << code;
  EXPECT_EQ(parts, 3);
  const ObjectRecord& o = object(net);
  EXPECT_EQ(Hinges(o), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}));
  std::array<double, 4> strip{1e30, 1e30, -1e30, -1e30};
  for (std::int32_t f = 2; f <= 7; ++f) {
    const auto b = FaceBox(o, f);
    strip = {std::min(strip[0], b[0]), std::min(strip[1], b[1]), std::max(strip[2], b[2]), std::max(strip[3], b[3])};
  }
  EXPECT_NEAR(strip[1], 0, 1e-9);
  EXPECT_NEAR(strip[3], 5, 1e-9) << "the sides lie in one row";
  // The bottom cap (part 2) starts the first row at x 0; the top (part 3) follows it
  // or, past twice the strip's right end, starts the next row.
  const auto bottom = FaceBox(o, 0), cap = FaceBox(o, 1);
  EXPECT_NEAR(bottom[0], 0, 1e-9);
  EXPECT_NEAR(bottom[1], strip[3] + 5, 1e-9);
  const double next = bottom[2] - bottom[0] + 5;
  if (next > 2 * strip[2]) {
    EXPECT_NEAR(cap[0], 0, 1e-9);
    EXPECT_NEAR(cap[1], bottom[3] + 5, 1e-9);
  } else {
    EXPECT_NEAR(cap[0], next, 1e-9);
    EXPECT_NEAR(cap[1], bottom[1], 1e-9);
  }
  // With repositioning off the caps stay where they were laid, on their first edges.
  gUnfoldReposition = 0;
  const std::int32_t stacked = UnfoldObject(kSlot, star, 15, &code, &parts);
  ASSERT_GE(stacked, 0) << code;
  EXPECT_EQ(parts, 3);
  for (std::int32_t f : {0, 1}) {
    const ObjectRecord& s = object(stacked);
    const std::int32_t first = s.outlines[s.faces[f].firstOutline].firstSegment;
    const ModelPoint& end = s.points[s.segments[s.segments[first].next].startPoint];
    EXPECT_NEAR(end.x, 0, 1e-9) << f;
    EXPECT_NEAR(end.y, 0, 1e-9) << f;
  }
}

TEST_F(UnfoldNet, LaterPartsStripAcrossTheirStartEdge) {
  // Three cubes in one object: part 1 strips across the edge before the picked one (a
  // net 40 wide), later parts across their start edge and the one opposite (30 wide,
  // 40 high), set in a row above part 1.
  const std::int32_t cubes = BuildThreeCubes();
  std::int16_t code = 0;
  std::int32_t parts = 0;
  const std::int32_t net = UnfoldObject(kSlot, cubes, 0, &code, &parts);
  ASSERT_GE(net, 0) << code;
  EXPECT_EQ(parts, 3);
  const std::array<double, 4> expected[] = {{0, -10, 40, 20}, {0, 25, 30, 65}, {35, 25, 65, 65}};
  for (int part = 0; part < 3; ++part) {
    std::array<double, 4> box{1e30, 1e30, -1e30, -1e30};
    for (std::int32_t face = 6 * part; face < 6 * part + 6; ++face) {
      const auto b = FaceBox(object(net), face);
      box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]), std::max(box[3], b[3])};
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], expected[part][k], 1e-9) << "part " << part + 1;
  }
}

TEST_F(UnfoldNet, ADegenerateFaceIsRefused) {
  // A closed sliver whose two faces run along one line: no plane to lay them in.
  const std::int32_t sliver = BuildObject({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {{0, 1, 2}, {2, 1, 0}});
  PairMatesByPoints(object(sliver));
  const std::int32_t before = lastObject();
  std::int16_t code = 0;
  std::int32_t parts = 0;
  EXPECT_EQ(UnfoldObject(kSlot, sliver, 0, &code, &parts), -1);
  EXPECT_EQ(code, 66);
  EXPECT_EQ(LiveFrom(before + 1), std::vector<std::int32_t>{});
}

TEST_F(UnfoldNet, AnOpenOutlineIsRefused) {
  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  const std::int32_t before = lastObject();
  Prepick(kPickObject, line, -1);
  UnfoldObjects(kSlot, Nowhere().h, Nowhere().v);
  EXPECT_EQ(Errors(), std::vector<int>{133063});
  EXPECT_EQ(lastObject(), before);
}

TEST_F(UnfoldNet, ConnectorsContinuousOnTheLowerOfEachPairOrSplitOnEveryCutEdge) {
  gUnfoldConnectors = 1;
  const std::int32_t box = BuildBox(10);
  struct Case {
    std::uint8_t split;
    double width;
    std::int32_t tabs;
  } cases[] = {{0, 1, 7}, {1, 1, 14}, {0, 20, 0}, {1, 20, 0}};
  for (const Case& c : cases) {
    gUnfoldSplitConnectors = c.split;
    gUnfoldConnectorWidth = c.width;
    std::int16_t code = 0;
    std::int32_t parts = 0;
    const std::int32_t net = UnfoldObject(kSlot, box, 0, &code, &parts);
    ASSERT_GE(net, 0);
    const ObjectRecord& o = object(net);
    ASSERT_EQ(o.lastFace, 5 + c.tabs) << int(c.split) << " " << c.width;
    for (std::int32_t e : TabEdges(o, 6)) {
      ASSERT_TRUE(e >= 0 && e < 24);
      EXPECT_GE(o.outlines[o.segments[o.segments[e].mate].outline].face, 6);
      const std::int32_t m = object(box).segments[e].mate;
      if (!c.split) {
        EXPECT_LT(e, m) << "a pair's tab sits on its lower segment";
      }
      // Split: the tab's far corner is the middle of the cut edge, 5 from its start.
      if (c.split) {
        const ModelPoint& a = o.points[o.segments[e].startPoint];
        const ModelPoint& b = o.points[o.segments[o.segments[e].next].startPoint];
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 5, 1e-9);
      }
    }
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) EXPECT_EQ(o.points[p].z, 0);
  }
}

TEST_F(UnfoldNet, ALaterPartStartsFromTheEdgeAlongTheReference) {
  const std::int32_t box = BuildBox(10);
  const ObjectRecord& o = object(box);
  // Face 1 runs 4, 6, 7, 5: its edge 6 -> 7 runs along x, as segment 0 (0 -> 1) does.
  const std::int32_t chosen = ChoosePartStartSegment(&o, 1, 0);
  ASSERT_GE(chosen, 0);
  const ModelPoint& a = o.points[o.segments[chosen].startPoint];
  const ModelPoint& b = o.points[o.segments[o.segments[chosen].next].startPoint];
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(ChoosePartStartSegment(&o, 9, 0), -1);
}

TEST_F(UnfoldNet, OverlappingConnectorsAreSkippedOnlyWhenAsked) {
  // Two squares of one unfolded piece, half a unit apart, one each way round: the tabs between them
  // would run into the other square.
  gUnfoldConnectorWidth = 2;
  for (std::uint8_t skip : {1, 0}) {
    gUnfoldSkipOverlapping = skip;
    const std::int32_t flat = BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10.5, 0, 0}, {20.5, 0, 0},
                                           {20.5, 10, 0}, {10.5, 10, 0}},
                                          {{0, 1, 2, 3}, {7, 6, 5, 4}});
    ObjectRecord& o = object(flat);
    std::vector<std::int32_t> labels = {1, 1};
    ASSERT_EQ(GenerateConnectors(&o, std::vector<std::int32_t>(8, -1), &labels, true), 1);
    EXPECT_EQ(o.lastFace, skip ? 7 : 9);
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(o.lastFace + 1));
    // Every tab lies off its own square: its outer corners are 2 from the edge, outside.
    for (std::int32_t f = 2; f <= o.lastFace; ++f) {
      const std::vector<ModelPoint> q = OutlinePoints(o, o.faces[f].firstOutline);
      ASSERT_EQ(q.size(), 4u);
      const ModelPoint& corner = q[2];
      const bool inA = corner.x > 0 && corner.x < 10 && corner.y > 0 && corner.y < 10;
      const bool inB = corner.x > 10.5 && corner.x < 20.5 && corner.y > 0 && corner.y < 10;
      EXPECT_FALSE(skip && (inA || inB)) << f;
      const std::int32_t edgeFace = o.outlines[o.segments[o.segments[o.outlines[o.faces[f].firstOutline].firstSegment].mate].outline].face;
      EXPECT_FALSE(edgeFace == 0 ? inA : inB) << f;
    }
  }
}

// The inset at a tab's start follows half the difference between the directions along
// the edge and to the next free edge round the corner (here through a hinge): a quarter
// turn halves to exactly 45 degrees, which asks for twice the height.
TEST_F(UnfoldNet, TheStartInsetFollowsHalfTheDirectionsDifference) {
  gUnfoldConnectorWidth = 1;
  gUnfoldSkipOverlapping = 0;
  // Two triangles hinged along the diagonal of the square (0, 0) - (10, 10).
  const std::int32_t flat =
      BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 1, 2}, {0, 2, 3}});
  ObjectRecord& o = object(flat);
  LinkMateSegments(&o);
  ASSERT_EQ(o.segments[0].next, 1);
  ASSERT_EQ(o.points[o.segments[0].startPoint].x, 0);
  std::vector<std::int32_t> labels = {1, 1};
  ASSERT_EQ(GenerateConnectors(&o, std::vector<std::int32_t>(6, -1), &labels, true), 1);
  ASSERT_GE(o.lastFace, 2);
  // The first tab sits on the edge from (0, 0) to (10, 0): P1' is 2 along it and 1 below.
  const std::vector<ModelPoint> q = OutlinePoints(o, o.faces[2].firstOutline);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_NEAR(q[1].x, 0, 1e-9);
  EXPECT_NEAR(q[2].x, 2, 1e-9);
  EXPECT_NEAR(q[2].y, -1, 1e-9);
}

TEST_F(UnfoldNet, ATabMeetingAFreeEdgeCountsAsCrossingIt) {
  // A square plate: every edge is free.
  const std::int32_t plate = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  const ObjectRecord& o = object(plate);
  struct Case {
    const char* what;
    NetPoint p1, p1o, p2o, p2;
    std::int16_t crosses;
  } cases[] = {
      {"through the bottom edge", {5, -3}, {5, 3}, {7, 3}, {7, -3}, 1},
      {"a corner lying on the bottom edge", {20, -5}, {5, 0}, {5, -3}, {20, -6}, 1},
      {"from the plate's own corner, outwards", {0, 0}, {-1, -1}, {-1, -2}, {0, -3}, 0},
      {"wholly beside the plate", {20, 0}, {21, 1}, {22, 1}, {23, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectorCrossesBoundary(&o, c.p1, c.p1o, c.p2o, c.p2), c.crosses) << c.what;
}

TEST_F(UnfoldNet, NonPlanarFacesAreTriangulatedOnlyWhenAsked) {
  const std::int32_t box = BuildBox(10);
  for (std::int32_t p = 0; p <= object(box).lastPoint; ++p)
    if (object(box).points[p].x == 10 && object(box).points[p].y == 10 && object(box).points[p].z == 10)
      object(box).points[p].z = 13;
  for (std::uint8_t triangulate : {0, 1}) {
    gUnfoldTriangulate = triangulate;
    const std::vector<std::int32_t> before = LiveFrom(0);
    std::int16_t code = 0;
    std::int32_t parts = 0;
    const std::int32_t net = UnfoldObject(kSlot, box, 0, &code, &parts);
    if (!triangulate) {
      EXPECT_EQ(net, -1);
      EXPECT_EQ(code, 64);
      continue;
    }
    ASSERT_GE(net, 0) << code;
    EXPECT_EQ(object(net).lastFace, 6) << "the top face (the only warped one) in two triangles";
    for (std::int32_t p = 0; p <= object(net).lastPoint; ++p) EXPECT_EQ(object(net).points[p].z, 0);
    std::vector<std::int32_t> after = LiveFrom(0);
    std::erase(after, net);
    EXPECT_EQ(after, before) << "the triangulated copy is gone";
  }
}

TEST_F(UnfoldNet, OneObjectPerVolumeMakesAnObjectOfEachPart) {
  // Three separate cubes in one object: three parts.
  for (std::uint8_t perVolume : {1, 0}) {
    gNewObjectStatusOption = perVolume;
    const std::int32_t cubes = BuildThreeCubes();
    PrepickAtEdge(cubes, 0);
    UnfoldObjects(kSlot, Nowhere().h, Nowhere().v);
    EXPECT_TRUE(Errors().empty());
    const std::vector<std::int32_t> made = LiveFrom(cubes + 1);
    ASSERT_EQ(made.size(), perVolume ? 3u : 1u);
    for (std::int32_t m : made) EXPECT_EQ(object(m).lastFace, perVolume ? 5 : 17);
    EXPECT_TRUE(ObjectSlotInUse(&object(cubes))) << "the picked object stays";
  }
}

TEST_F(UnfoldNet, APickWithoutAnEdgeUnderItsClickFailsSilently) {
  // A symbol instance has no faces; a box picked by a click away from its edges has no
  // edge to start from. Neither makes anything, says anything or journals anything.
  const std::int32_t instance = BuildObject({{0, 0, 0}, {1, 1, 1}}, {});
  object(instance).symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
  InitSymbolInstanceRecord(object(instance).symbol);
  const std::int32_t box = BuildBox(10);
  ProjectAll();
  const Point inside = FacePixel(box, 0);
  for (std::int32_t picked : {instance, box}) {
    SCOPED_TRACE(picked);
    const std::int32_t before = lastObject(), newest = Newest();
    ASSERT_EQ(AddToPickList(kSlot, picks(), inside.h, inside.v, inside.h, inside.v, kPickObject, picked, -1, nullptr), 1);
    UnfoldObjects(kSlot, inside.h, inside.v);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(lastObject(), before);
    EXPECT_EQ(Newest(), newest);
    EXPECT_EQ(picks()->last, -1);
  }
  // Clicked on an edge, the box unfolds.
  PrepickAtEdge(box, 0);
  UnfoldObjects(kSlot, Nowhere().h, Nowhere().v);
  EXPECT_EQ(LiveFrom(box + 1).size(), 1u);
}

TEST_F(UnfoldNet, ASplitThatRunsOutOfMemoryLeavesNothingBehind) {
  // The net of three cubes split one object per part, with the n-th allocation refused
  // within the tool's step as a click runs it: either all three part objects come with
  // their steps, or nothing stays of the pick and the journal stands where it stood.
  gNewObjectStatusOption = 1;
  const std::uint8_t status = gOperandStatusOption;
  const std::int32_t cubes = BuildThreeCubes();
  ProjectAll();
  int succeeded = 0, failedLate = 0;
  for (int n = 1; n <= 160; ++n) {
    SCOPED_TRACE(n);
    const std::int32_t before = lastObject(), newest = Newest();
    RecordedErrors().clear();
    PrepickAtEdge(cubes, 0);
    RunStepWithinMemory(kSlot, 0, [&] {
      win32::FailGlobalAllocForTesting(n);
      UnfoldObjects(kSlot, Nowhere().h, Nowhere().v);
    });
    win32::FailGlobalAllocForTesting(0);
    // A step given up leaves the pick as it was.
    ClearPickList(kSlot, picks(), 0);
    const std::vector<std::int32_t> made = LiveFrom(before + 1);
    // The Operand Status the split sets for itself is the user's again, whatever happened.
    EXPECT_EQ(gOperandStatusOption, status);
    if (made.size() == 3) {
      EXPECT_GT(Newest(), newest) << "the parts come with their steps";
      ++succeeded;
      continue;
    }
    // A failure before the net was made says O.65; later ones only show the memory alert.
    if (Errors().empty()) ++failedLate;
    EXPECT_EQ(made, std::vector<std::int32_t>{});
    EXPECT_EQ(lastObject(), before);
    EXPECT_EQ(Newest(), newest);
    EXPECT_TRUE(ObjectSlotInUse(&object(cubes)));
  }
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(failedLate, 0) << "no refusal reached the split";
}

}  // namespace
