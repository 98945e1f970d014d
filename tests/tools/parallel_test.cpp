// The Parallel Objects tool and the flat projections of the 2D projection tool.
#include "model/planes.h"
#include "tests/tools/tools_fixture.h"
#include "tools/edit/lineedit.h"
#include "tools/edit/parallel.h"
#include "tools/generate/projection.h"
#include "tools/generate/unfold.h"
#include "tools/options/viewdialogs.h"
#include "tools/options/generationdialogs.h"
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
  static double Volume(const ObjectRecord& o) {
    double v = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      const std::vector<ModelPoint> p = OutlinePoints(o, o.faces[f].firstOutline);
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
  }
  static std::int32_t FreeEdges(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0) ++n;
    return n;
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

TEST_F(UnfoldNet, AnOpenOutlineIsRefused) {
  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
  const std::int32_t before = lastObject();
  Prepick(kPickObject, line, -1);
  UnfoldObjects(kSlot, Nowhere().h, Nowhere().v);
  EXPECT_EQ(Errors(), std::vector<int>{133063});
  EXPECT_EQ(lastObject(), before);
}

}  // namespace
