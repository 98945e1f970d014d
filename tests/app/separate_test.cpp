// The Separate tool in the program started headless: volumes, along a stitch,
// along picked segments and at the boundary of picked faces, with the messages of
// its checks and the objects left well formed.
#include "tests/app/seam_fixture.h"

#include "solids/separate.h"
#include "tools/options/generationdialogs.h"
#include "toolbox/dialogs.h"
#include "platform/win32/memory.h"

namespace apptest {
namespace {

class Separate : public SeamShell {
 protected:
  void SetUp() override {
    SeamShell::SetUp();
    gActiveToolId = 305;
  }
  void TearDown() override {
    gSeparateMode = 0;
    SeamShell::TearDown();
  }
  // Two disjoint cubes, or a cube with a cavity, in one object.
  static std::int32_t TwoShells(bool nested) {
    std::vector<ModelPoint> p = BoxPoints(0, 0, 0, 10);
    for (const ModelPoint& q : nested ? BoxPoints(3, 3, 3, 4) : BoxPoints(20, 0, 0, 10)) p.push_back(q);
    std::vector<std::vector<std::int32_t>> f = BoxFaces(0);
    for (auto& g : BoxFaces(8, {}, nested)) f.push_back(g);
    return Build(p, Faces(f));
  }
};

TEST_F(Separate, VolumesSplitDisjointShellsAndKeepACavityWithItsShell) {
  struct Case {
    const char* what;
    bool nested;
    std::size_t objects;
    std::int32_t facesEach;
  };
  const Case cases[] = {
      {"two disjoint cubes", false, 2, 6},
      {"a cube with a cavity", true, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedErrors().clear();
    const std::int32_t shells = TwoShells(c.nested);
    const std::int32_t before = Last();
    ClickOn({{0, 0, 5}});
    ASSERT_TRUE(Errors().empty());
    const std::vector<std::int32_t> made = LiveAbove(before);
    ASSERT_EQ(made.size(), c.objects);
    for (std::int32_t m : made) {
      EXPECT_TRUE(WellFormed(O(m)));
      EXPECT_EQ(O(m).lastFace + 1, c.facesEach);
    }
    EXPECT_TRUE(Ghosted(shells));
    Undo();
    EXPECT_TRUE(LiveAbove(before).empty());
    EXPECT_FALSE(Ghosted(shells));
    DeleteObject(kSeamSlot, shells, 0);
  }
  // A connected object: nothing made, no step.
  const std::int32_t box = Box(0, 0, 0);
  const std::int32_t journal = Newest();
  ClickOn({{0, 0, 5}});
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Last(), box);
  EXPECT_EQ(Newest(), journal);
  EXPECT_FALSE(Ghosted(box));
}

TEST_F(Separate, CuttingModesSplitAlongTheirEdges) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::function<void(std::int32_t)> pick;  // picks on the object with the prism
    std::size_t objects;
  };
  const Case cases[] = {
      {"along the stitch of the prism's foot", 1,
       [](std::int32_t) { ClickOn({SeamMid(3)}); }, 2},
      {"along every foot segment, one of them picked on both sides", 2,
       [](std::int32_t o) {
         for (int k = 0; k < kSeamSides; ++k) {
           const double a0 = 2 * M_PI * k / kSeamSides, a1 = 2 * M_PI * (k + 1) / kSeamSides;
           const ModelPoint p0{5 + 3 * std::cos(a0), 5 + 3 * std::sin(a0), 10}, p1{5 + 3 * std::cos(a1), 5 + 3 * std::sin(a1), 10};
           Prepick(kPickSegment, o, SegmentBetween(o, p0, p1));
           if (k == 4) Prepick(kPickSegment, o, SegmentBetween(o, p1, p0));
         }
         ClickOn({{-40, -40, 0}});
       },
       2},
      {"at the boundary of the prism's faces", 3,
       [](std::int32_t o) {
         for (std::int32_t f = 6; f <= O(o).lastFace; ++f) Prepick(kPickFace, o, f);
         ClickOn({{-40, -40, 0}});
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedErrors().clear();
    gSeparateMode = c.mode;
    const std::int32_t prism = BoxWithPrism();
    const std::int32_t before = Last();
    c.pick(prism);
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    const std::vector<std::int32_t> made = LiveAbove(before);
    ASSERT_EQ(made.size(), c.objects);
    std::int32_t faces = 0;
    for (std::int32_t m : made) faces += O(m).lastFace + 1;
    EXPECT_EQ(faces, O(prism).lastFace + 1);
    EXPECT_TRUE(WellFormed(O(prism))) << "the operand's mates are back";
    Undo();
    EXPECT_TRUE(LiveAbove(before).empty());
    DeleteObject(kSeamSlot, prism, 0);
  }
}

TEST_F(Separate, WrongEntitiesAreRefusedAndEveryCutObjectStaysWellFormed) {
  // A free segment in a segment mode: O.50, nothing changes.
  gSeparateMode = 1;
  const std::int32_t plate = Plate(0, 0, 10);
  const std::int32_t journal = Newest();
  Prepick(kPickSegment, plate, 0);
  ClickOn({{-40, -40, 0}});
  EXPECT_EQ(Errors(), std::vector<int>{133050});
  EXPECT_EQ(Newest(), journal);
  EXPECT_EQ(Last(), plate);
  EXPECT_EQ(W().pickList->last, 0) << "a selection made beforehand stays";
  ClearPickList(kSeamSlot, W().pickList, 0);
  DeleteObject(kSeamSlot, plate, 0);

  // Faces of two objects: only the last entry's object is split; the other keeps its mates.
  RecordedErrors().clear();
  gSeparateMode = 3;
  const std::int32_t a = Box(0, 0, 0), b = Box(20, 0, 0);
  Prepick(kPickFace, a, 1);
  Prepick(kPickFace, b, 1);
  ClickOn({{-40, -40, 0}});
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  const std::vector<std::int32_t> made = LiveAbove(b);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(WellFormed(O(a)));
  EXPECT_FALSE(Ghosted(a));
  EXPECT_TRUE(Ghosted(b));
}

// Along Selected Segments with picks on two objects: each object's picks cut that
// object's own edges; the last entry's object is split, the other keeps its mates.
TEST_F(Separate, SegmentsPickedOnTwoObjectsCutEachInItsOwnObject) {
  gSeparateMode = 2;
  const std::int32_t prism = BoxWithPrism();
  // Two squares side by side sharing the edge x = 50 from (50, 0) to (50, 10).
  const std::int32_t pair =
      Build({{40, 0, 0}, {40, 10, 0}, {50, 10, 0}, {50, 0, 0}, {60, 10, 0}, {60, 0, 0}}, Faces({{0, 1, 2, 3}, {3, 2, 4, 5}}));
  std::vector<std::int32_t> prismMates;
  for (std::int32_t s = 0; s <= O(prism).lastSegment; ++s) prismMates.push_back(O(prism).segments[s].mate);
  for (int k = 0; k < kSeamSides; ++k) {
    const double a0 = 2 * M_PI * k / kSeamSides, a1 = 2 * M_PI * (k + 1) / kSeamSides;
    Prepick(kPickSegment, prism,
            SegmentBetween(prism, {5 + 3 * std::cos(a0), 5 + 3 * std::sin(a0), 10}, {5 + 3 * std::cos(a1), 5 + 3 * std::sin(a1), 10}));
  }
  const std::int32_t shared = SegmentBetween(pair, {50, 10, 0}, {50, 0, 0});
  ASSERT_GE(shared, 0);
  ASSERT_GT(O(prism).lastSegment, O(pair).lastSegment) << "the prism's segment numbers lie past the pair's";
  Prepick(kPickSegment, pair, shared);
  const std::int32_t before = Last();
  ClickOn({{-40, -40, 0}});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_EQ(made.size(), 2u) << "the pair split at its shared edge";
  for (std::int32_t m : made) EXPECT_EQ(O(m).lastFace, 0);
  for (std::int32_t s = 0; s <= O(prism).lastSegment; ++s) EXPECT_EQ(O(prism).segments[s].mate, prismMates[s]) << s;
  EXPECT_FALSE(Ghosted(prism));
  EXPECT_TRUE(Ghosted(pair));
}

// The Derivative Surface tool from the whole pick list, in the started program.
class DerivedSurfaceTool : public SeamShell {
 protected:
  void SetUp() override {
    SeamShell::SetUp();
    gActiveToolId = 218;
  }
  void TearDown() override {
    win32::SetGlobalAllocLimitForTesting(0);
    gDerivativeSurfaceSource = 0;
    gNewObjectsStatus = 0;
    SeamShell::TearDown();
  }
};

// An open outline's face copies as an open outline, a closed one as a ring.
TEST_F(DerivedSurfaceTool, SelectedFacesKeepOpenOutlinesOpen) {
  gDerivativeSurfaceSource = 4;
  gNewObjectsStatus = 0;
  const std::int32_t wire = Build({{0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {30, 0, 0}}, Faces({{0, 1, 2, 3}}));
  ObjectRecord& w = O(wire);
  const std::int32_t first = w.outlines[w.faces[0].firstOutline].firstSegment;
  w.segments[w.segments[first].previous].next = -1;
  w.segments[first].previous = -1;
  const std::int32_t plate = Plate(0, 40, 50);
  Prepick(kPickFace, wire, 0);
  Prepick(kPickFace, plate, 0);
  const std::int32_t before = Last();
  ClickOn({{-40, -40, 0}});
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_EQ(made.size(), 1u);
  const ObjectRecord& r = O(made[0]);
  ASSERT_EQ(r.lastFace, 1);
  for (std::int32_t f = 0; f <= 1; ++f) {
    const std::int32_t s0 = r.outlines[r.faces[f].firstOutline].firstSegment;
    std::int32_t n = 1, s = s0;
    while (r.segments[s].next >= 0 && r.segments[s].next != s0 && n < 20) s = r.segments[s].next, ++n;
    if (f == 0) {
      EXPECT_EQ(r.segments[s0].previous, -1) << "the wire stays open";
      EXPECT_EQ(r.segments[s].next, -1);
    } else {
      EXPECT_EQ(r.segments[s0].previous, s) << "the plate stays closed";
      EXPECT_EQ(r.segments[s].next, s0);
    }
    EXPECT_EQ(n, 4);
  }
}

// Nothing picked beforehand: the face is picked by two of its edges and copied.
TEST_F(DerivedSurfaceTool, AClickedFaceIsCopied) {
  gDerivativeSurfaceSource = 4;
  const std::int32_t box = Box(0, 0, 0);
  const std::int32_t before = Last();
  ClickOn({{5, 0, 10}, {0, 5, 10}});
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  const std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(O(made[0]).lastFace, 0);
  EXPECT_TRUE(AllPoints(made[0], [](const ModelPoint& p) { return p.z == 10; })) << "the top face";
  EXPECT_TRUE(ObjectSlotInUse(&O(box)));
}

// Running out of memory while the faces are copied reports it and leaves no half-made object.
TEST_F(DerivedSurfaceTool, AMemoryFailureWhileCopyingFacesLeavesNothing) {
  gDerivativeSurfaceSource = 4;
  gNewObjectsStatus = 0;
  std::vector<ModelPoint> ring;
  std::vector<std::int32_t> corners;
  for (int k = 0; k < 200; ++k) {
    ring.push_back({50 * std::cos(2 * M_PI * k / 200), -50 * std::sin(2 * M_PI * k / 200), 0});
    corners.push_back(k);
  }
  const std::int32_t disc = Build(ring, Faces({corners}));
  Prepick(kPickFace, disc, 0);
  const std::int32_t before = Last();
  const std::int32_t journal = Newest();
  RecordedAlerts().clear();
  // Blocks of 200 points or segments cannot be had; everything smaller can.
  win32::SetGlobalAllocLimitForTesting(200 * sizeof(ModelPoint) - 8);
  ClickOn({{-80, -80, 0}});
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_FALSE(RecordedAlerts().empty()) << "the memory alert";
  EXPECT_TRUE(LiveAbove(before).empty());
  EXPECT_EQ(Last(), before);
  EXPECT_EQ(Newest(), journal);
  EXPECT_EQ(O(disc).lastPoint, 199);
}

// From Selected Segments, the closing point of an open line picked first among good
// segments: it is no segment to chain, so nothing at all is made.
TEST_F(DerivedSurfaceTool, SelectedSegmentsWithAnOpenEndPickedFirstMakeNothing) {
  gDerivativeSurfaceSource = 3;
  gNewObjectsStatus = 0;
  const std::int32_t wire = Build({{0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {30, 0, 0}}, Faces({{0, 1, 2, 3}}));
  ObjectRecord& w = O(wire);
  const std::int32_t first = w.outlines[w.faces[0].firstOutline].firstSegment;
  const std::int32_t end = w.segments[first].previous;
  w.segments[end].next = -1;
  w.segments[first].previous = -1;
  const std::int32_t plate = Plate(0, 40, 50);
  Prepick(kPickSegment, wire, end);
  for (std::int32_t s = 0; s <= O(plate).lastSegment; ++s) Prepick(kPickSegment, plate, s);
  const std::int32_t before = Last();
  const std::int32_t journal = Newest();
  ClickOn({{-40, -40, 0}});
  EXPECT_EQ(Errors(), std::vector<int>{133047});
  EXPECT_TRUE(LiveAbove(before).empty()) << "no surface from the segments after it";
  EXPECT_EQ(Newest(), journal);
}

// Labels come out numbered by their lowest face, whatever the number of parts.
TEST(SeparateLabels, ManyPartsAreLabelledInFaceOrder) {
  ObjectRecord o;
  InitObjectRecord(&o);
  const int parts = 300;
  for (int k = 0; k < parts; ++k) {
    const std::int32_t base = o.lastPoint + 1;
    for (ModelPoint p : {ModelPoint{k * 3.0, 0, 0}, ModelPoint{k * 3.0 + 1, 0, 0}, ModelPoint{k * 3.0, 1, 0}}) AddObjectPoint(&o, &p);
    const std::int32_t f1[] = {base, base + 1, base + 2}, f2[] = {base + 2, base + 1, base};
    AddFace(&o, 3, f1);
    AddFace(&o, 3, f2);
  }
  LinkMateSegments(&o);
  gFaceLabels.assign(static_cast<std::size_t>(o.lastFace + 1), kUnlabelledFace);
  EXPECT_EQ(LabelConnectedFaces(&o), parts - 1);
  for (int k = 0; k < parts; ++k) {
    EXPECT_EQ(gFaceLabels[2 * k], k);
    EXPECT_EQ(gFaceLabels[2 * k + 1], k);
  }
  EXPECT_EQ(FacesAreAdjacent(&o, 0, 1), 1);
  EXPECT_EQ(FacesAreAdjacent(&o, 0, 2), 0);
  std::vector<std::int32_t>().swap(gFaceLabels);
  FreeObjectData(&o);
}

}  // namespace
}  // namespace apptest
