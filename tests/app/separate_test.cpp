// The Separate tool in the program started headless: volumes, along a stitch,
// along picked segments and at the boundary of picked faces, with the messages of
// its checks and the objects left well formed.
#include "tests/app/seam_fixture.h"

#include "tools/edit/separate.h"
#include "tools/options/generationdialogs.h"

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
