// The plane section engine, the Section tool and openings.
#include "input/holegroups.h"
#include "input/picking.h"
#include "model/arrays.h"
#include "model/matelinks.h"
#include "model/matrix.h"
#include "model/projection.h"
#include "platform/win32/memory.h"
#include "shell/tooldispatch.h"
#include "solids/sectionengine.h"
#include "tests/tools/tools_fixture.h"
#include "tools/edit/holemoves.h"
#include "tools/generate/openings.h"
#include "tools/generate/sectiontool.h"
#include "tools/options/sectiondialogs.h"

namespace {

class SectionTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gSectionMode = 0;
    gContourSpacingMode = 0;
    gContourStartMode = 0;
    gOneObjectPerContour = 0;
    gContoursOnPlane = 0;
    gSectionLengths[0] = 24;
    gSectionLengths[1] = gSectionLengths[2] = gSectionLengths[3] = gSectionLengths[4] = 0;
  }
  const Plane* Cut(double z) {
    cut_ = Plane{0, 0, 1, z};
    return &cut_;
  }
  Plane cut_{};
  static std::int32_t LiveFaces(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) n += o.faces[f].firstOutline >= 0;
    return n;
  }
  static std::int32_t OutlineCount(const ObjectRecord& o, std::int32_t face) {
    std::int32_t n = 0;
    const std::int32_t first = o.faces[face].firstOutline;
    for (std::int32_t k = first; k >= 0;) {
      ++n;
      k = o.outlines[k].next;
      if (k == first || n > 100) break;
    }
    return n;
  }
  // A flat object of nested squares (each its own face), centred on the origin.
  static std::int32_t NestedSquares(std::vector<double> halves, double z = 0) {
    std::vector<ModelPoint> p;
    std::vector<std::vector<std::int32_t>> f;
    for (double h : halves) {
      const std::int32_t b = static_cast<std::int32_t>(p.size());
      p.push_back({-h, -h, z}), p.push_back({-h, h, z}), p.push_back({h, h, z}), p.push_back({h, -h, z});
      f.push_back({b, b + 1, b + 2, b + 3});
    }
    return BuildObject(p, f);
  }
};

TEST_F(SectionTest, PlaneMeetingNothingGivesAnEmptyObject) {
  const std::int32_t box = BuildBox();
  ASSERT_EQ(SectionObjectByPlane(&object(box), Cut(50), 1, 1), 1);
  EXPECT_TRUE(gSectionEdges.empty());
  const std::int32_t before = lastObject();
  const std::int32_t made = BuildSectionObject(kSlot, 0, nullptr, 0, 1, 0, 0);
  ASSERT_EQ(made, before + 1);
  EXPECT_EQ(object(made).lastFace, -1);
  EXPECT_GE(object(made).groupNode, 0);
}

TEST_F(SectionTest, BoxCutAcrossGivesOneClosedSquare) {
  const std::int32_t box = BuildBox();
  ASSERT_EQ(SectionObjectByPlane(&object(box), Cut(5), 1, 1), 1);
  ASSERT_EQ(gSectionChains.size(), 1u);
  EXPECT_EQ(gSectionChains[0].closed, 1);
  EXPECT_EQ(gSectionEdges.size(), 4u);
  // The bottom lying in the plane adds its edges once, from the side faces.
  ASSERT_EQ(SectionObjectByPlane(&object(box), Cut(0), 1, 1), 1);
  EXPECT_EQ(gSectionEdges.size(), 4u);
}

// Nested squares cut by a vertical plane are seen as nested loops when the
// squares stand upright: build them in the xz plane and cut along y = 0... here the
// chains are made directly from the square edges.
TEST_F(SectionTest, NestingMakesHolesAndOuterLoopsInAnyOrder) {
  for (const std::vector<double>& halves : {std::vector<double>{30, 20}, std::vector<double>{30, 20, 10},
                                            std::vector<double>{10, 20, 30}, std::vector<double>{20, 10, 30}}) {
    SCOPED_TRACE(halves.size());
    gSectionEdges.clear();
    for (double h : halves) {
      const ModelPoint c[4] = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
      for (int i = 0; i < 4; ++i) gSectionEdges.push_back({c[i], c[(i + 1) % 4], -1});
    }
    ChainSectionSegments();
    FormSectionLoops(1, 1);
    const std::int32_t made = BuildSectionObject(kSlot, 0, nullptr, 0, 1, 0, 0);
    ASSERT_GE(made, 0);
    const ObjectRecord& o = object(made);
    const std::int32_t expectedFaces = halves.size() == 2 ? 1 : 2;
    EXPECT_EQ(LiveFaces(o), expectedFaces);
    std::int32_t outlines = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) outlines += OutlineCount(o, f);
    EXPECT_EQ(outlines, static_cast<std::int32_t>(halves.size())) << "no loop is dropped";
  }
}

TEST_F(SectionTest, ContourLevelsStartAtMultiplesTowardsZero) {
  struct LevelCase {
    double minimum, maximum;
    std::int16_t ok;
    double start;
  };
  for (const LevelCase& c : {LevelCase{-30, 10, 1, -24}, LevelCase{30, 40, 1, 24}, LevelCase{0, 10, 1, 0},
                             LevelCase{5e6, 5e6 + 10, 1, 5e6 - 8}}) {
    double start = 0, step = 0;
    std::int32_t count = 0;
    EXPECT_EQ(ContourLevels(c.minimum, c.maximum, &start, &step, &count), c.ok);
    EXPECT_NEAR(start, c.start, 1e-9) << c.minimum;
    EXPECT_LE(count, 3);
  }
  gSectionLengths[0] = 0;
  double start = 0, step = 0;
  std::int32_t count = 0;
  EXPECT_EQ(ContourLevels(0, 10, &start, &step, &count), 0) << "an increment of zero gives O.42";
}

TEST_F(SectionTest, ContoursOfABox) {
  gSectionMode = 2;
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), -30 + 60.0 * ((i >> 2) & 1)});
  const std::int32_t box = BuildObject(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
  Prepick(kPickObject, box, -1);
  const std::int32_t before = lastObject();
  SectionTool(kSlot, Nowhere().h, Nowhere().v);
  EXPECT_TRUE(Errors().empty());
  // Levels -24, 0 and 24, each its own object.
  ASSERT_EQ(lastObject(), before + 3);
  for (std::int32_t k = 1; k <= 3; ++k) {
    const ObjectRecord& o = object(before + k);
    ASSERT_EQ(LiveFaces(o), 1);
    EXPECT_NEAR(o.points[0].z, -24 + 24 * (k - 1), 1e-9);
  }
  // A level within 0.1 of a vertex is cut just above it and moved back.
  gSectionLengths[0] = 30;
  Prepick(kPickObject, box, -1);
  SectionTool(kSlot, Nowhere().h, Nowhere().v);
  const ObjectRecord& low = object(before + 4);
  ASSERT_EQ(LiveFaces(low), 1);
  EXPECT_NEAR(low.points[0].z, -30, 1e-9);
}

TEST_F(SectionTest, ContoursOfAnOpenLineGiveO36) {
  gSectionMode = 2;
  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}}, false);
  Prepick(kPickObject, line, -1);
  SectionTool(kSlot, Nowhere().h, Nowhere().v);
  EXPECT_EQ(Errors(), std::vector<int>{133036});
}

TEST_F(SectionTest, TwoDimensionalSectionOfABox) {
  const std::int32_t box = BuildBox();
  // A cutting square standing upright at x = 5.
  BuildObject({{5, -25, -25}, {5, 35, -25}, {5, 35, 35}, {5, -25, 35}}, {{0, 1, 2, 3}});
  // The box is prepicked; the click picks the cutter's face at the face level.
  Prepick(kPickObject, box, -1);
  gCurrentPickLevel = 3;
  const Point at = Pixel({5, -20, -20});
  const std::int32_t made = GenerateSection2D(kSlot, at.h, at.v);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(made);
  ASSERT_EQ(LiveFaces(o), 1);
  EXPECT_EQ(OutlineCount(o, 0), 1);
  EXPECT_EQ(o.lastSegment, 3);
  for (std::int32_t k = 0; k <= o.lastPoint; ++k) EXPECT_NEAR(o.points[k].x, 5, 1e-9);
  EXPECT_EQ(picks()->last, -1);
}

TEST_F(SectionTest, OpeningThroughABox) {
  const std::int32_t box = BuildBox();
  // The arbitrary plane on the top face, shape inside it.
  std::int16_t previous = 0, kind = 0, closed = 0;
  ASSERT_EQ(SetPlaneToPickedFace(kSlot, box, object(box).faces[1].firstOutline, 209, &previous, &kind, &closed), 1);
  EXPECT_EQ(kind, 1);
  std::int32_t opposite = -1;
  const std::vector<ModelPoint> shape = {{3, 3, 10}, {3, 7, 10}, {7, 7, 10}, {7, 3, 10}};
  ASSERT_EQ(InsertOpening(kSlot, &object(box), shape, 1, &opposite), 1);
  EXPECT_EQ(opposite, 0);
  EXPECT_EQ(OutlineCount(object(box), 1), 2);
  EXPECT_EQ(OutlineCount(object(box), 0), 2);
  EXPECT_EQ(LiveFaces(object(box)), 10);
  EXPECT_TRUE(AllMated(object(box)));
  RestoreReferencePlanes(kSlot, previous);
}

TEST_F(SectionTest, OpeningAcrossAnEdgeOrAroundAHoleFails) {
  const std::int32_t box = BuildBox();
  std::int16_t previous = 0, kind = 0, closed = 0;
  ASSERT_EQ(SetPlaneToPickedFace(kSlot, box, object(box).faces[1].firstOutline, 209, &previous, &kind, &closed), 1);
  std::int32_t opposite = -1;
  EXPECT_EQ(InsertOpening(kSlot, &object(box), {{3, 3, 10}, {3, 12, 10}, {7, 12, 10}, {7, 3, 10}}, 1, &opposite), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130033});
  RestoreReferencePlanes(kSlot, previous);
}

TEST_F(SectionTest, SingleLinePlaneThroughAnOffsetPoint) {
  const std::int32_t line = DrawShape({{0, 0, 2}, {10, 5, 2}}, false);
  std::int16_t previous = 0, kind = 0, closed = 0;
  ASSERT_EQ(SetPlaneToPickedFace(kSlot, line, 0, 0, &previous, &kind, &closed), 1);
  EXPECT_EQ(kind, 0);
  // The plane holds the line and (x + 100, y + 133, z): z is 2 everywhere in it.
  const ReferencePlane* plane = WindowReferencePlane(kSlot, 3);
  for (ModelPoint p : {ModelPoint{0, 0, 2}, ModelPoint{10, 5, 2}, ModelPoint{100, 133, 2}}) {
    WorldToPlane(plane, &p, false);
    EXPECT_NEAR(p.z, 0, 1e-6);
  }
  RestoreReferencePlanes(kSlot, previous);
}

}  // namespace

namespace {

class SectionSolidTest : public SectionTest {
 protected:
  // Two boxes side by side cut by an upright square at x = 5 through the first,
  // and 15 through the second: four closed solids, or two when stored as one.
  void CutTwoBoxes() {
    const std::int32_t a = BuildBox();
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({3 + 10.0 * (i & 1), 12 + 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
    const std::int32_t b = BuildObject(p, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
    LinkMateSegments(&object(b));
    BuildObject({{8, -25, -25}, {8, 35, -25}, {8, 35, 35}, {8, -25, 35}}, {{0, 1, 2, 3}});
    Prepick(kPickObject, a, -1);
    Prepick(kPickObject, b, -1);
    gSectionMode = 1;
  }
  static std::int32_t LiveObjectsAfter(std::int32_t before) {
    std::int32_t n = 0;
    for (std::int32_t k = before + 1; k <= lastObject(); ++k) n += ObjectSlotInUse(&object(k));
    return n;
  }
  static bool Closed(const ObjectRecord& o) {
    if (o.lastSegment < 0) return false;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0) return false;
    return true;
  }
};

TEST_F(SectionSolidTest, ThreeDimensionalSectionMakesClosedParts) {
  CutTwoBoxes();
  const std::int32_t before = lastObject();
  const Point at = Pixel({8, -20, -20});
  gCurrentPickLevel = 3;
  ASSERT_EQ(GenerateSection3D(kSlot, at.h, at.v), 1) << ::testing::PrintToString(Errors());
  std::int32_t closed = 0;
  for (std::int32_t k = before + 1; k <= lastObject(); ++k) closed += Closed(object(k));
  EXPECT_EQ(closed, 4);
  EXPECT_EQ(LiveObjectsAfter(before), 4) << "the helper objects are gone";
}

TEST_F(SectionSolidTest, StoredAsOneObjectLeavesTwo) {
  gNewObjectStatusOption = 0;
  CutTwoBoxes();
  const std::int32_t before = lastObject();
  const Point at = Pixel({8, -20, -20});
  gCurrentPickLevel = 3;
  ASSERT_EQ(GenerateSection3D(kSlot, at.h, at.v), 1) << ::testing::PrintToString(Errors());
  EXPECT_EQ(LiveObjectsAfter(before), 2);
  std::int32_t closed = 0, drawn = 0;
  for (std::int32_t k = before + 1; k <= lastObject(); ++k) {
    if (!ObjectSlotInUse(&object(k))) continue;
    closed += Closed(object(k));
    // Drawn: the views hold the joined object's projection.
    const ProjectionRecord* projection = CachedProjection(kSlot, k);
    drawn += projection && projection->lastPoint == object(k).lastPoint;
  }
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(drawn, 2);
}

// A cutting plane beside both boxes: no section, the helpers leave no object and
// no undo step behind.
TEST_F(SectionSolidTest, PlaneBesideTheOperandsFailsQuietly) {
  const std::int32_t a = BuildBox();
  BuildObject({{30, -25, -25}, {30, 35, -25}, {30, 35, 35}, {30, -25, 35}}, {{0, 1, 2, 3}});
  Prepick(kPickObject, a, -1);
  gSectionMode = 1;
  const std::int32_t before = lastObject();
  const std::int32_t end = *window().journalEnd, newest = *window().journalNewest;
  const Point at = Pixel({30, -20, -20});
  gCurrentPickLevel = 3;
  EXPECT_EQ(GenerateSection3D(kSlot, at.h, at.v), 0);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  EXPECT_EQ(LiveObjectsAfter(before), 0);
  EXPECT_EQ(*window().journalEnd, end);
  EXPECT_EQ(*window().journalNewest, newest);
}

}  // namespace

namespace {

class HoleMoveTest : public SectionTest {
 protected:
  void TearDown() override {
    gTransformCopyMode = 0;
    SectionTest::TearDown();
  }
  // A box with an opening through it from the top; its outline group is picked
  // as a hole brings it in.
  std::int32_t BoxWithOpening(std::vector<ModelPoint> shape) {
    const std::int32_t box = BuildBox();
    std::int16_t previous = 0, kind = 0, closed = 0;
    EXPECT_EQ(SetPlaneToPickedFace(kSlot, box, object(box).faces[1].firstOutline, 209, &previous, &kind, &closed), 1);
    std::int32_t opposite = -1;
    EXPECT_EQ(InsertOpening(kSlot, &object(box), shape, 1, &opposite), 1);
    RestoreReferencePlanes(kSlot, previous);
    return box;
  }
  // Picks the outlines of the hole of face 1 (its second outline) and those
  // connected to it; answers the key.
  std::int32_t PickOpening(std::int32_t box) {
    const ObjectRecord& o = object(box);
    const std::int32_t hole = o.outlines[o.faces[1].firstOutline].next;
    ShortList list{-1, 0, nullptr};
    EXPECT_EQ(CollectConnectedOutlines(&list, &o, hole), 1);
    std::int32_t key = hole;
    for (std::int16_t i = 0; i <= list.last; ++i) key = std::min<std::int32_t>(key, list.values[i]);
    for (std::int16_t i = 0; i <= list.last; ++i) {
      EXPECT_EQ(AddToPickList(kSlot, picks(), 0, 0, 0, 0, kPickOutline, box, list.values[i], nullptr), 1);
      picks()->entries[picks()->last].link = static_cast<std::int16_t>(key);
    }
    FreeShortList(&list);
    return key;
  }
  static Matrix4 Shift(double x, double y) {
    Matrix4 m;
    SetIdentityMatrix(&m);
    SetMatrixTranslation(&m, x, y, 0);
    return m;
  }
  void MarkAllPoints(std::int32_t box) { FillScratchBuffer(2 * (object(box).lastPoint + 1), 1); }
};

TEST_F(HoleMoveTest, CornerOutOfTheFaceIsRefused) {
  const std::int32_t box = BoxWithOpening({{3, 3, 10}, {3, 7, 10}, {7, 7, 10}, {7, 3, 10}});
  const std::int32_t key = PickOpening(box);
  const std::vector<ModelPoint> before(object(box).points, object(box).points + object(box).lastPoint + 1);
  MarkAllPoints(box);
  const Matrix4 m = Shift(5, 0);
  EXPECT_EQ(TransformPickedOpening(kSlot, box, key, 0, &m), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130036});
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(object(box).points[i], before[i]));
  RecordedErrors().clear();
  const Matrix4 small = Shift(1, 1);
  MarkAllPoints(box);
  EXPECT_EQ(TransformPickedOpening(kSlot, box, key, 0, &small), 1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(AllMated(object(box)));
}

TEST_F(HoleMoveTest, CopyThroughABoxStaysClosed) {
  const std::int32_t box = BoxWithOpening({{1, 1, 10}, {1, 3, 10}, {3, 3, 10}, {3, 1, 10}});
  const std::int32_t key = PickOpening(box);
  const std::int32_t facesBefore = LiveFaces(object(box));
  // The lining faces carry a colour and a smoothing each; their copies take both.
  std::vector<std::int32_t> lining;
  for (std::int32_t f = 6; f < facesBefore; ++f) {
    lining.push_back(f);
    SetFaceAttributeShort(&object(box), f, static_cast<std::int16_t>(20 + f), kTagColor);
    SetFaceAttributeByte(&object(box), f, 1, kTagFaceSmoothing);
  }
  ASSERT_EQ(lining.size(), 4u);
  gTransformCopyMode = 1;
  MarkAllPoints(box);
  const Matrix4 m = Shift(5, 5);
  ASSERT_EQ(TransformPickedOpening(kSlot, box, key, 0, &m), 1) << ::testing::PrintToString(Errors());
  EXPECT_EQ(LiveFaces(object(box)), facesBefore + 4);
  EXPECT_EQ(OutlineCount(object(box), 1), 3);
  EXPECT_EQ(OutlineCount(object(box), 0), 3);
  EXPECT_TRUE(AllMated(object(box)));
  for (std::size_t k = 0; k < lining.size(); ++k) {
    const std::int32_t copy = facesBefore + static_cast<std::int32_t>(k);
    EXPECT_EQ(GetFaceAttributeShort(&object(box), copy, kTagColor, 0), 20 + lining[k]) << copy;
    EXPECT_EQ(GetFaceAttributeByte(&object(box), copy, kTagFaceSmoothing, 0), 1) << copy;
  }
}

TEST_F(HoleMoveTest, AHoleMovedOverANotchOfTheOuterOutlineContainsIt) {
  // A 20-square face with a notch up from its bottom edge to (10, 8), and a hole above
  // the notch. Moved down by 7 the hole's corners all stay in the face, but it comes to
  // hold the notch's tip: E.39, found before its edges are seen to cross the notch's.
  const std::int32_t plate = BuildObject({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}, {12, 0, 0}, {10, 8, 0},
                                          {8, 0, 0}, {8, 12, 0}, {12, 12, 0}, {12, 16, 0}, {8, 16, 0}},
                                         {{0, 1, 2, 3, 4, 5, 6}});
  ObjectRecord& o = object(plate);
  const std::int32_t hole[] = {7, 8, 9, 10};
  ASSERT_EQ(AddOutline(&o, 4, hole, 0), 1);
  o.outlines[0].next = o.outlines[0].previous = 1;
  o.outlines[1].next = o.outlines[1].previous = 0;
  ASSERT_EQ(AddToPickList(kSlot, picks(), 0, 0, 0, 0, kPickOutline, plate, 1, nullptr), 1);
  picks()->entries[picks()->last].link = 1;
  const std::vector<ModelPoint> before(o.points, o.points + o.lastPoint + 1);
  MarkAllPoints(plate);
  const Matrix4 down = Shift(0, -7);
  EXPECT_EQ(TransformPickedOpening(kSlot, plate, 1, 0, &down), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130039});
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(object(plate).points[i], before[i]));
}

TEST_F(HoleMoveTest, AnOutlineWithoutSegmentsMovesAndCopiesNothing) {
  // A 20-square plate whose hole outline has lost its segments, as a damaged file holds it.
  for (std::int16_t copyMode : {0, 1}) {
    SCOPED_TRACE(copyMode);
    const std::int32_t plate =
        BuildObject({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}, {8, 8, 0}, {8, 12, 0}, {12, 12, 0}, {12, 8, 0}},
                    {{0, 1, 2, 3}});
    ObjectRecord& o = object(plate);
    const std::int32_t hole[] = {4, 5, 6, 7};
    ASSERT_EQ(AddOutline(&o, 4, hole, 0), 1);
    o.outlines[0].next = o.outlines[0].previous = 1;
    o.outlines[1].next = o.outlines[1].previous = 0;
    o.outlines[1].firstSegment = -1;
    ASSERT_EQ(AddToPickList(kSlot, picks(), 0, 0, 0, 0, kPickOutline, plate, 1, nullptr), 1);
    picks()->entries[picks()->last].link = 1;
    const std::vector<ModelPoint> before(o.points, o.points + o.lastPoint + 1);
    const std::int32_t outlines = o.lastOutline;
    gTransformCopyMode = copyMode;
    MarkAllPoints(plate);
    const Matrix4 m = Shift(2, 0);
    EXPECT_EQ(TransformPickedOpening(kSlot, plate, 1, 0, &m), 1);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(object(plate).lastOutline, outlines);
    ASSERT_EQ(object(plate).lastPoint + 1, static_cast<std::int32_t>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(object(plate).points[i], before[i]));
    ClearPickList(kSlot, picks(), 1);
  }
}

TEST_F(HoleMoveTest, MemoryRunningOutInTheChecksShowsNoMessage) {
  // A 200-square plate with two holes: a comb of 40 narrow teeth hanging from a band,
  // and a square beside it moved left until its corners lie on the comb's right edge.
  // The inside tests there cast slanted rays across the teeth, whose crossings outgrow
  // their list. With each allocation of the check refused in turn the result is the
  // memory alert alone, never E.36, and nothing moves.
  std::vector<ModelPoint> p{{0, 0, 0}, {0, 200, 0}, {200, 200, 0}, {200, 0, 0}};
  std::vector<ModelPoint> comb{{50, 110, 0}, {90, 110, 0}, {90, 90, 0}};
  for (int t = 39; t >= 0; --t) {
    comb.push_back({t + 51.0, 90, 0}), comb.push_back({t + 51.0, 50, 0}), comb.push_back({t + 50.5, 50, 0});
    comb.push_back({t + 50.5, 90, 0});
  }
  comb.push_back({50, 90, 0});
  const std::int32_t square = 4;
  for (const ModelPoint& q : std::vector<ModelPoint>{{91, 95, 0}, {91, 105, 0}, {96, 105, 0}, {96, 95, 0}}) p.push_back(q);
  // Run the other way round, the comb's top edge leads back along the ray up from a
  // corner on its right edge, so the two straight rays disagree there.
  const std::int32_t firstComb = static_cast<std::int32_t>(p.size());
  p.insert(p.end(), comb.rbegin(), comb.rend());
  const std::int32_t plate = BuildObject(p, {{0, 1, 2, 3}});
  ObjectRecord& o = object(plate);
  const std::int32_t squareHole[] = {square, square + 1, square + 2, square + 3};
  ASSERT_EQ(AddOutline(&o, 4, squareHole, 0), 1);
  std::vector<std::int32_t> combHole;
  for (std::int32_t i = firstComb; i < static_cast<std::int32_t>(p.size()); ++i) combHole.push_back(i);
  ASSERT_EQ(AddOutline(&o, static_cast<std::int32_t>(combHole.size()), combHole.data(), 0), 1);
  o.outlines[0].next = 1, o.outlines[1].next = 2, o.outlines[2].next = 0;
  o.outlines[0].previous = 2, o.outlines[1].previous = 0, o.outlines[2].previous = 1;
  ASSERT_EQ(AddToPickList(kSlot, picks(), 0, 0, 0, 0, kPickOutline, plate, 1, nullptr), 1);
  picks()->entries[picks()->last].link = 1;
  const std::vector<ModelPoint> before(o.points, o.points + o.lastPoint + 1);
  const Matrix4 m = Shift(-1, 0);
  int refused = 0;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    RecordedErrors().clear();
    RecordedAlerts().clear();
    MarkAllPoints(plate);
    win32::FailGlobalAllocForTesting(n);
    const std::int16_t moved = TransformPickedOpening(kSlot, plate, 1, 0, &m);
    win32::FailGlobalAllocForTesting(0);
    if (MemoryAlerts().empty()) continue;
    ++refused;
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(object(plate).points[i], before[i]));
  }
  EXPECT_GE(refused, 3) << "the buffers' allocations and the crossings' growth";
}

}  // namespace

namespace {

TEST_F(HoleMoveTest, HolesMayNotSurroundOtherHoles) {
  const std::int32_t box = BoxWithOpening({{4, 4, 10}, {4, 6, 10}, {6, 6, 10}, {6, 4, 10}});
  std::int16_t previous = 0, kind = 0, closed = 0;
  ASSERT_EQ(SetPlaneToPickedFace(kSlot, box, object(box).faces[1].firstOutline, 209, &previous, &kind, &closed), 1);
  std::int32_t opposite = -1;
  EXPECT_EQ(InsertOpening(kSlot, &object(box), {{2, 2, 10}, {2, 8, 10}, {8, 8, 10}, {8, 2, 10}}, 1, &opposite), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130038});
  RestoreReferencePlanes(kSlot, previous);
}

}  // namespace
