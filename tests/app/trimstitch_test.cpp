// The Trim/Split/Stitch tool in the program started headless, driven by posted
// clicks: trimming and splitting a box by a plate, trim and stitch, lines of
// intersection, the checks, and stitching open shells.
#include "tests/app/seam_fixture.h"

#include "solids/stitch.h"
#include "solids/trimsplit.h"
#include "model/copyname.h"
#include "tools/options/snappickdialogs.h"

namespace apptest {
namespace {

// Drives tool 349 through its modes by building small solids, setting gTrimSplitStitchMode and
// clicking, then reading back the objects, pick list, errors and journal. A successful run is
// judged by the objects numbered above a mark taken once the operands exist, and by one Undo that
// removes them. A refused run must add no journal step, and where picks were made beforehand the
// tests look at what stays selected. Mode and active tool are globals shared with the program, so
// the fixture sets the tool after the base SetUp and resets the mode before the base TearDown.
class TrimStitch : public SeamShell {
 protected:
  void SetUp() override {
    SeamShell::SetUp();
    gActiveToolId = 349;
  }
  void TearDown() override {
    // The mode outlives a test. The two tests on preselected operands set none of their own and
    // would otherwise run in whatever mode the test before them left.
    gTrimSplitStitchMode = 0;
    SeamShell::TearDown();
  }
};

TEST_F(TrimStitch, ABoxIsTrimmedSplitAndStitchedByAPlateThroughItsMiddle) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    ModelPoint boxPick;
    std::size_t objects;
    std::function<void(const std::vector<std::int32_t>&)> check;
  };
  // Both predicates accept z = 5 within 1e-6, because the points on the cut belong to the upper
  // and the lower half alike.
  auto above = [](const ModelPoint& p) { return p.z >= 5 - 1e-6; };
  auto below = [](const ModelPoint& p) { return p.z <= 5 + 1e-6; };
  const Case cases[] = {
      {"Split keeps both halves", 1, {5, 0, 10}, 2,
       [&](const std::vector<std::int32_t>& made) {
         // The order of the two halves is left open: if made[0] is not wholly above the cut,
         // made[1] has to be.
         const int up = AllPoints(made[0], above) ? 0 : 1;
         EXPECT_TRUE(AllPoints(made[up], above));
         EXPECT_TRUE(AllPoints(made[1 - up], below));
         // lastFace is an index, so 4 means five faces. The cut itself gets no face here; a capped
         // half would have six.
         for (std::int32_t m : made) EXPECT_EQ(O(m).lastFace, 4) << "a bottom or top and four half sides";
       }},
      {"Trim keeps the picked upper side", 0, {5, 0, 10}, 1,
       [&](const std::vector<std::int32_t>& made) { EXPECT_TRUE(AllPoints(made[0], above)); }},
      {"Trim picked low keeps the lower side", 0, {5, 0, 0}, 1,
       [&](const std::vector<std::int32_t>& made) { EXPECT_TRUE(AllPoints(made[0], below)); }},
      {"Trim & Stitch closes the picked half with the plate's inner piece", 2, {5, 0, 10}, 1,
       [&](const std::vector<std::int32_t>& made) {
         EXPECT_TRUE(WellFormed(O(made[0])));
         // The box is 10 on a side and cut at z = 5, so the closed half holds 10 * 10 * 5 = 500.
         EXPECT_NEAR(Volume(made[0]), 500, 1e-6);
         EXPECT_TRUE(AllPoints(made[0], above));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t box = Box(0, 0, 0), plate = Plate(5, -5, 15);
    // Marked after both operands are built, so that LiveAbove(before) leaves them out and lists
    // just what the tool made.
    const std::int32_t before = Last();
    gTrimSplitStitchMode = c.mode;
    RecordedErrors().clear();
    // The first click also chooses the side to keep: z = 10 lies on the top edge, z = 0 on the
    // bottom one. The second meets the plate's edge at x = -5, outside the box.
    ClickOn({c.boxPick, {-5, 5, 5}});
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    const std::vector<std::int32_t> made = LiveAbove(before);
    ASSERT_EQ(made.size(), c.objects);
    c.check(made);
    // The operands are ghosted, not deleted, which is why the Undo below can bring the box back
    // and both still have to be deleted by hand.
    EXPECT_TRUE(Ghosted(box));
    EXPECT_TRUE(Ghosted(plate));
    // last is the index of the last entry, so -1 is an empty pick list.
    EXPECT_EQ(W().pickList->last, -1);
    // One step takes it all back.
    Undo();
    EXPECT_TRUE(LiveAbove(before).empty());
    EXPECT_FALSE(Ghosted(box));
    for (std::int32_t i : {box, plate}) DeleteObject(kSeamSlot, i, 0);
  }
}

// The line runs at y = 4 from x = -5 to 15, past the box on both sides. The box is picked on its
// edge at y = 0, so the part with y up to 4 is kept, and in the split it has to come first.
TEST_F(TrimStitch, ALineInThePlaneTrimsAndSplitsTheBox) {
  struct Case {
    std::uint8_t mode;
    std::size_t objects;
  };
  for (const Case& c : {Case{6, 1}, Case{7, 2}, Case{8, 1}}) {
    SCOPED_TRACE(c.mode);
    RecordedErrors().clear();
    gTrimSplitStitchMode = c.mode;
    const std::int32_t box = Box(0, 0, 0);
    const std::int32_t line = Build({{-5, 4, 0}, {15, 4, 0}}, Faces({{0, 1}}));
    ObjectRecord& l = O(line);
    const std::int32_t first = l.outlines[0].firstSegment;
    // Build closes the outline into a ring; cutting the link between last and first segment makes
    // it an open line. This has to come before the next statement, which overwrites the previous
    // index used here to find the last segment.
    l.segments[l.segments[first].previous].next = -1;
    l.segments[first].previous = -1;
    const std::int32_t before = Last();
    // Picked beforehand at points on their edges: the box on its front top edge, then the line.
    std::int32_t edge = SegmentBetween(box, {0, 0, 10}, {10, 0, 10});
    // Segments have a direction, so the edge is looked up from the other end when the first search
    // finds none.
    if (edge < 0) edge = SegmentBetween(box, {10, 0, 10}, {0, 0, 10});
    const Point boxAt = Local({5, 0, 10}), lineAt = Local({-3, 4, 0});
    std::int16_t at = -1;
    ASSERT_EQ(AddToPickList(kSeamSlot, W().pickList, boxAt.h, boxAt.v, boxAt.h, boxAt.v, kPickObject, box, edge, &at), 1);
    ASSERT_EQ(AddToPickList(kSeamSlot, W().pickList, lineAt.h, lineAt.v, lineAt.h, lineAt.v, kPickObject, line,
                            l.outlines[0].firstSegment, &at),
              1);
    // A click away from both operands picks nothing more and sets the tool to work on the two
    // entries already in the list.
    ClickOn({{-40, -40, 0}});
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    const std::vector<std::int32_t> made = LiveAbove(before);
    ASSERT_EQ(made.size(), c.objects);
    EXPECT_TRUE(AllPoints(made[0], [](const ModelPoint& p) { return p.y <= 4 + 1e-6; }));
    if (c.mode == 8) {
      EXPECT_TRUE(WellFormed(O(made[0])));
      // The kept part is 10 wide, 4 deep and 10 high: 400.
      EXPECT_NEAR(Volume(made[0]), 400, 1e-6);
    }
    Undo();
    for (std::int32_t i : {box, line}) DeleteObject(kSeamSlot, i, 0);
  }
}

TEST_F(TrimStitch, LinesOfIntersectionAndTheChecks) {
  gTrimSplitStitchMode = 9;
  const std::int32_t a = Box(0, 0, 0), b = Box(5, 5, 5);
  std::int32_t before = Last();
  // The boxes fill 0 to 10 and 5 to 15 on each axis, and each click falls on an upright edge
  // belonging to one box alone.
  ClickOn({{0, 0, 5}, {15, 15, 10}});
  ASSERT_TRUE(Errors().empty());
  std::vector<std::int32_t> made = LiveAbove(before);
  ASSERT_FALSE(made.empty());
  for (std::int32_t m : made) {
    const ObjectRecord& o = O(m);
    // An open line has -1 here, as the lines cut open by hand in these tests do.
    EXPECT_GE(o.segments[o.outlines[0].firstSegment].previous, 0) << "a closed line";
    // Drawn, named and listed as every new object is.
    ASSERT_LE(m, W().lastProjection);
    EXPECT_EQ(W().projections[m].lastPoint, o.lastPoint) << "projected for the drawing";
    char name[64] = {};
    EXPECT_EQ(GetObjectName(&o, o.ring, kTagName, name), 0) << "named";
    EXPECT_TRUE(AllPoints(m, [](const ModelPoint& p) {
      return p.x > 5 - 1e-6 && p.x < 10 + 1e-6 && p.y > 5 - 1e-6 && p.y < 10 + 1e-6 && p.z > 5 - 1e-6;
    }));
  }
  Undo();
  DeleteObject(kSeamSlot, a, 0);
  DeleteObject(kSeamSlot, b, 0);

  struct Case {
    const char* what;
    std::uint8_t mode;
    std::function<void()> pick;
    int error;
  };
  const Case cases[] = {
      {"disjoint objects", 9,
       [] {
         const std::int32_t c = Box(0, 0, 0), d = Box(30, 0, 0);
         ClickOn({{0, 0, 5}, {30, 0, 5}});
         (void)c, (void)d;
       },
       132030},
      {"Select All", 1,
       [] {
         Box(0, 0, 0), Plate(5, -5, 15);
         // The box and the plate were built last, so they are the two highest indices. Their
         // entries get zeros for the click position, unlike the picks made at points on an edge.
         for (std::int32_t i = Last() - 1; i <= Last(); ++i) {
           std::int16_t at = -1;
           AddToPickList(kSeamSlot, W().pickList, 0, 0, 0, 0, kPickObject, i, 1, &at);
         }
         ClickOn({{-40, -40, 0}});
       },
       139042},
      {"a line of three collinear points", 6,
       [] {
         Box(0, 0, 0);
         Build({{-6, 5, 0}, {-2, 5, 0}, {15, 5, 0}}, Faces({{0, 1, 2}}));
         ObjectRecord& line = O(Last());
         const std::int32_t first = line.outlines[0].firstSegment;
         line.segments[line.segments[first].previous].next = -1;
         line.segments[first].previous = -1;
         ClickOn({{0, 0, 5}, {-4, 5, 0}});
       },
       139039},
      // A strip across the box's top in its plane: no corner of either face lies inside
      // the other, but their edges cross.
      {"coplanar faces crossing", 0,
       [] {
         Box(0, 0, 0);
         // The strip's edge at y = 3 crosses the top's edges at (0, 3, 10) and (10, 3, 10).
         Build({{-5, 3, 10}, {-5, 7, 10}, {15, 7, 10}, {15, 3, 10}}, Faces({{0, 1, 2, 3}}));
         ClickOn({{0, 0, 5}, {-5, 5, 10}});
       },
       132029},
      {"closed objects to stitch", 10,
       [] {
         Box(0, 0, 0), Box(0, 0, 10);
         ClickOn({{0, 0, 5}, {0, 0, 15}});
       },
       139037},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedErrors().clear();
    gTrimSplitStitchMode = c.mode;
    // Taken before pick() builds the operands, so the loop below covers them together with
    // anything the tool might have added.
    const std::int32_t first = Last() + 1;
    const std::int32_t journal = Newest();
    c.pick();
    const std::int32_t last = Last();
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
    EXPECT_EQ(Newest(), journal) << "no step";
    for (std::int32_t i = first; i <= last; ++i) {
      EXPECT_FALSE(Ghosted(i));
      DeleteObject(kSeamSlot, i, 0);
    }
    // A refusal can leave its picks in the list, where they would become operands of the next
    // case.
    ClearPickList(kSeamSlot, W().pickList, 0);
  }
}

// Two boxes made a group with the Group tool, the group picked at the group level: the
// tool refuses the group as an operand (M.20) and leaves the selection as it was.
TEST_F(TrimStitch, APreselectedGroupIsAnInappropriateEntity) {
  const std::int32_t a = Box(0, 0, 0), b = Box(5, 5, 5);
  gActiveToolId = 300;
  ClickOn({{5, 0, 0}, {10, 5, 5}});
  ASSERT_GE(O(a).groupNode, 0);
  ASSERT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ClearPickList(kSeamSlot, W().pickList, 0);
  SelectTool(265);
  ASSERT_EQ(gCurrentPickLevel, kPickGroup);
  gActiveToolId = kPickToolId;
  ClickOn({{5, 0, 0}});
  ASSERT_GE(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].kind, kPickGroup);
  const std::int16_t picked = W().pickList->last;
  // Back to picking objects, so that the refusal comes from the group entry in the list and not
  // from the current pick level.
  gCurrentPickLevel = kPickObject;
  gActiveToolId = 349;
  const std::int32_t last = Last(), journal = Newest();
  ClickOn({{-30, -30, 0}});
  EXPECT_EQ(Errors(), std::vector<int>{139020});
  EXPECT_EQ(Last(), last);
  EXPECT_EQ(Newest(), journal);
  EXPECT_EQ(W().pickList->last, picked) << "the selection stays";
  // A group entry alone, and a click that picks an object: the group still decides.
  ClearPickList(kSeamSlot, W().pickList, 0);
  RecordedErrors().clear();
  std::int16_t at = -1;
  // A group entry names no object (-1) and carries the group's node instead.
  ASSERT_EQ(AddToPickList(kSeamSlot, W().pickList, 0, 0, 0, 0, kPickGroup, -1, O(a).groupNode, &at), 1);
  ClickOn({{10, 5, 5}});
  EXPECT_EQ(Errors(), std::vector<int>{139020});
  EXPECT_EQ(Last(), last);
  (void)b;
}

// An open line picked first, then a box, before the tool: the tool refuses the combination
// (M.22) and the selection made before stays for another try.
TEST_F(TrimStitch, AnInappropriateCombinationKeepsTheSelectionMadeBefore) {
  const std::int32_t box = Box(0, 0, 0);
  const std::int32_t line = Build({{-6, 5, 0}, {-2, 5, 0}, {15, 5, 0}}, Faces({{0, 1, 2}}));
  ObjectRecord& l = O(line);
  const std::int32_t first = l.outlines[0].firstSegment;
  l.segments[l.segments[first].previous].next = -1;
  l.segments[first].previous = -1;
  // Each entry as the Pick tool's click on an edge leaves it: the edge and the click.
  for (std::int32_t o : {line, box}) {
    std::int16_t at = -1;
    ASSERT_EQ(AddToPickList(kSeamSlot, W().pickList, 10, 10, 0, 0, kPickObject, o, 0, &at), 1);
  }
  ASSERT_EQ(W().pickList->last, 1);
  gActiveToolId = 349;
  const std::int32_t last = Last(), journal = Newest();
  ClickOn({{-30, -30, 0}});
  EXPECT_EQ(Errors(), std::vector<int>{139022});
  EXPECT_EQ(Last(), last);
  EXPECT_EQ(Newest(), journal);
  ASSERT_EQ(W().pickList->last, 1) << "the selection stays";
  // The sum of the two indices checks that both are still there without fixing their order.
  EXPECT_EQ(W().pickList->entries[0].object + W().pickList->entries[1].object, box + line);
  ClearPickList(kSeamSlot, W().pickList, 0);
}

TEST_F(TrimStitch, OpenShellsAreStitchedAlongTheirRims) {
  gTrimSplitStitchMode = 10;
  struct Case {
    const char* what;
    std::function<std::int32_t()> upper;
    std::int32_t points;
  };
  const Case cases[] = {
      {"rims running opposite ways", [] { return Build(BoxPoints(0, 0, 10, 10), Faces(BoxFaces(0, {0}))); }, 12},
      {"rims running the same way (the second part turned)",
       [] { return Build(BoxPoints(0, 0, 10, 10), Faces(BoxFaces(0, {0}, true))); }, 12},
      {"a point in the middle of the other rim's edge",
       [] {
         std::vector<ModelPoint> p = BoxPoints(0, 0, 10, 10);
         p.push_back({5, 0, 10});
         std::vector<std::vector<std::int32_t>> f = BoxFaces(0, {0, 2});
         // Index 8 is the point just added, halfway between corners 1 and 0. The lower shell's rim
         // has no point there, so its straight edge has to be matched against two shorter ones.
         f.push_back({0, 4, 5, 1, 8});  // the front face with a point on its lower edge
         return Build(p, Faces(f));
       },
       13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedErrors().clear();
    const std::int32_t lower = Build(BoxPoints(0, 0, 0, 10), Faces(BoxFaces(0, {1})));
    const std::int32_t upper = c.upper();
    const std::int32_t before = Last();
    ClickOn({{0, 5, 3}, {0, 5, 17}});
    ASSERT_TRUE(Errors().empty());
    const std::vector<std::int32_t> made = LiveAbove(before);
    ASSERT_EQ(made.size(), 1u);
    const ObjectRecord& o = O(made[0]);
    EXPECT_TRUE(WellFormed(o));
    // Two shells of 8 points share 4 rim corners: 8 + 8 - 4 = 12. With the extra point it is 9 + 8
    // - 4 = 13.
    EXPECT_EQ(o.lastPoint + 1, c.points) << "rim points fused";
    // Both shells together make a closed block of 10 * 10 * 20 = 2000.
    EXPECT_NEAR(Volume(made[0]), 2000, 1e-6);
    Undo();
    for (std::int32_t i : {lower, upper}) DeleteObject(kSeamSlot, i, 0);
  }
}

}  // namespace
}  // namespace apptest
