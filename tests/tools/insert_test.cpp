// The insert tools on a closed 10-unit box and on one-face surfaces: segments and
// points put into faces and edges, outlines, raised faces and holes, and the
// refusals that leave the object and the journal as they were.
#include <cmath>
#include <vector>

#include "model/arrays.h"
#include "model/compaction.h"
#include "model/undo.h"
#include "toolbox/memory.h"
#include "model/matelinks.h"
#include "model/planes.h"
#include "platform/win32/memory.h"
#include "solids/facecuts.h"
#include "solids/worktables.h"
#include "tests/tools/tools_fixture.h"
#include "tools/generate/insertchecks.h"
#include "tools/generate/insertsegment.h"
#include "tools/generate/insertshape.h"
#include "tools/generate/openings.h"
#include "tools/generate/shapegeneration.h"

namespace {

// Fixture for the tests that change an existing object. It keeps the globals and the object backup
// of one test from reaching the next, and gives the tests measures such as live faces, volume and
// ring length, which they compare before and after an insertion.
class InsertTools : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // These are globals and outlive a test, so each test begins with no second face remembered and
    // no undo steps counted.
    gOtherInsertFace = -1;
    gUndoStepCount = 0;
  }
  void TearDown() override {
    DiscardObjectBackup();
    ToolsTest::TearDown();
  }
  // A face slot with a negative firstOutline holds no face, so lastFace + 1 may exceed the number
  // returned here.
  static std::int32_t LiveFaces(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) n += o.faces[f].firstOutline >= 0;
    return n;
  }
  // The sign of the volume is dropped, so the expected figures don't depend on which way the
  // outlines run.
  static double Volume(std::int32_t i) { return std::fabs(ObjectVolume(&object(i), nullptr)); }
  // The face of the box whose first outline lies in the plane z (top 10, bottom 0) or y.
  static std::int32_t FaceAt(const ObjectRecord& o, int axis, double at) {
    // Only the first outline of a face is tested, so holes in it play no part. Where two faces lie
    // in the same plane, as after an outline is inserted in the top, the one with the lower index
    // is returned; -1 means that none lies there.
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (o.faces[f].firstOutline < 0) continue;
      bool all = true;
      for (const ModelPoint& p : OutlinePoints(o, o.faces[f].firstOutline))
        all = all && std::fabs((axis == 2 ? p.z : axis == 1 ? p.y : p.x) - at) < 1e-9;
      if (all) return f;
    }
    return -1;
  }
  static std::int32_t OutlineCount(const ObjectRecord& o, std::int32_t f) {
    std::int32_t n = 0;
    const std::int32_t first = o.faces[f].firstOutline;
    // The walk ends on returning to the first outline or on a negative link. The limit of 100
    // stops it on a ring that never leads back to its start.
    for (std::int32_t k = first; k >= 0 && n < 100;) {
      ++n;
      k = o.outlines[k].next;
      if (k == first) break;
    }
    return n;
  }
  // The top face prepicked and its plane made the input plane, as the shape tools do.
  static std::int32_t PickFaceForInsert(std::int32_t box, std::int32_t face, std::int16_t mode, std::int16_t* kind,
                                        std::int16_t* closed) {
    // Prepick kind 3 goes with a face index here, as kind 1 goes with a segment index in the tests
    // further down. The check below is an EXPECT because an ASSERT can't be used in a function
    // that returns a value. The kind and closed values filled in here must be passed on to Insert
    // as faceKind and wellFormed.
    Prepick(3, box, face);
    std::int16_t code = 0;
    EXPECT_EQ(SetPlaneToPickedFace(kSlot, box, object(box).faces[face].firstOutline, mode, &code, kind, closed), 1);
    return face;
  }
  // The line is taken by value so that the tool gets a writable copy and constants such as
  // kInnerSquare stay unchanged. The tool receives the index of the last point, not the count:
  // four corners give 3. A closed line doesn't repeat its first point; the flag stands for the
  // closing segment.
  static std::int32_t Insert(std::vector<ModelPoint> line, bool closedLine, std::int16_t kind, std::int16_t faceKind,
                             std::int16_t wellFormed) {
    return InsertShapeIntoFace(kSlot, line.data(), static_cast<std::int16_t>(line.size() - 1), closedLine ? 1 : 0,
                               faceKind, wellFormed, kind, 1);
  }
  // Tests keep this value and compare it later: an equal value after a refusal shows that no step
  // was left in the journal, and after an undo that the whole insertion was one step.
  static std::int32_t Newest() { return *window().journalNewest; }
  // A failed ASSERT leaves only this helper, not the test that called it, so the checks after the
  // call still run.
  static void UndoOnce() {
    ASSERT_EQ(UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1), 1);
  }
};

// A 4 by 4 square, area 16, in the plane of the box's top and clear of its edges. A raise or
// sinking by 5 therefore changes the volume by 80, and a hole through the full height of 10 takes
// away 160.
const std::vector<ModelPoint> kInnerSquare = {{3, 3, 10}, {3, 7, 10}, {7, 7, 10}, {7, 3, 10}};

TEST_F(InsertTools, SegmentAcrossTheTopSplitsItAndBothSideFacesGainTheVertex) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  std::vector<ModelPoint> line = {{5, 0, 10}, {5, 10, 10}};
  ASSERT_EQ(InsertPointOrSegment(kSlot, line.data(), 1, 0), box) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(box);
  // The six faces of the box plus one, because the top is now two halves.
  EXPECT_EQ(LiveFaces(o), 7);
  EXPECT_TRUE(AllMated(o));
  EXPECT_NEAR(Volume(box), 1000, 1e-6);
  // The cut ends in the middle of the top edges of the sides y = 0 and y = 10. Each side must take
  // the new end into its own outline, four corners plus one, or its segments would no longer pair
  // with those of the two halves.
  for (double y : {0.0, 10.0}) {
    const std::int32_t side = FaceAt(o, 1, y);
    ASSERT_GE(side, 0);
    EXPECT_EQ(OutlinePoints(o, o.faces[side].firstOutline).size(), 5u) << y;
  }
}

TEST_F(InsertTools, ClickOnSharedEdgeAddsOnePointBothFacesUse) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  const std::int32_t points = object(box).lastPoint;
  // Two equal points stand for a click without a drag, which inserts a single point instead of a
  // segment.
  std::vector<ModelPoint> line = {{5, 0, 10}, {5, 0, 10}};
  ASSERT_EQ(InsertPointOrSegment(kSlot, line.data(), 1, 0), box);
  const ObjectRecord& o = object(box);
  EXPECT_EQ(o.lastPoint, points + 1);
  EXPECT_TRUE(AllMated(o));
  std::int32_t users = 0;
  // Each face has its own segment along a shared edge, running opposite to its neighbour's.
  // Splitting the edge therefore makes one new segment start at the new point in each of the two
  // faces, while the point itself is stored once.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) users += o.segments[s].startPoint == o.lastPoint;
  EXPECT_EQ(users, 2);
  EXPECT_NEAR(o.points[o.lastPoint].x, 5, 1e-6);
}

TEST_F(InsertTools, RefusalsBeforeTheObjectIsTouched) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  const std::int32_t segments = object(box).lastSegment, newest = Newest();
  // One reason for refusal per case, in order: a click that meets nothing, a line of more than two
  // points, a line marked as closed, and a segment lying away from the object. Each has its own
  // error number.
  struct Case {
    std::vector<ModelPoint> line;
    std::int16_t closed;
    int error;
  } cases[] = {
      {{{200, 200, 200}, {200, 200, 200}}, 0, 130023},
      {{{5, 0, 10}, {5, 10, 10}, {0, 5, 10}}, 0, 130022},
      {{{5, 0, 10}, {5, 10, 10}}, 1, 130021},
      {{{200, 200, 200}, {300, 200, 200}}, 0, 130024},
  };
  for (Case& c : cases) {
    RecordedErrors().clear();
    EXPECT_EQ(InsertPointOrSegment(kSlot, c.line.data(), static_cast<std::int16_t>(c.line.size() - 1), c.closed), -1);
    // Comparing the whole list also checks that one refusal reports one error and not several.
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
  }
  EXPECT_EQ(object(box).lastSegment, segments);
  EXPECT_EQ(Newest(), newest);
}

// The cut leaves the edge x = 0 at y = 2 and comes back to it at y = 8, so both ends split the
// same segment. The order of the two splits then depends on the direction of drawing, and the
// pieces must come out alike for both directions.
TEST_F(InsertTools, CutWithBothEndsOnOneEdgeIsTheSameEitherWay) {
  std::vector<std::vector<ModelPoint>> results;
  for (bool reversed : {false, true}) {
    const std::int32_t surface = BuildObject(Square(0), {{0, 1, 2, 3}});
    std::int32_t segments[2] = {0, 0}, kinds[2] = {kSnapSegment, kSnapSegment};
    std::vector<ModelPoint> line = {{0, 2, 0}, {4, 5, 0}, {0, 8, 0}};
    if (reversed) std::swap(line[0], line[2]);
    std::int16_t order = 0;
    ASSERT_EQ(SpliceCutLine(kSlot, surface, segments, kinds, line.data(), 2, 0, &order), 1);
    std::int32_t made = -1;
    ASSERT_EQ(MakeFacesOfLooseLoops(&object(surface), &made), 1);
    const ObjectRecord& o = object(surface);
    EXPECT_EQ(LiveFaces(o), 2);
    // ModelPoint serves as a plain pair here: x holds the number of corners of a piece and y its
    // area.
    std::vector<ModelPoint> sizes;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      const auto pts = OutlinePoints(o, o.faces[f].firstOutline);
      double area = 0;
      // Shoelace sum over the outline, with the modulo joining the last corner to the first. The
      // absolute value below makes the result the same for either direction of the outline.
      for (std::size_t i = 0; i < pts.size(); ++i)
        area += pts[i].x * pts[(i + 1) % pts.size()].y - pts[(i + 1) % pts.size()].x * pts[i].y;
      sizes.push_back({static_cast<double>(pts.size()), std::fabs(area) / 2, 0});
    }
    // The two directions may number the faces differently, so the pieces are ordered by area
    // before they are compared: the small triangle first, the rest of the square second.
    std::sort(sizes.begin(), sizes.end(), [](const ModelPoint& a, const ModelPoint& b) { return a.y < b.y; });
    results.push_back(sizes);
  }
  ASSERT_EQ(results[0].size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[0][i].x, results[1][i].x);
    EXPECT_NEAR(results[0][i].y, results[1][i].y, 1e-9);
  }
  // The triangle cut off has a base of 8 - 2 = 6 on the edge and a height of 4, so its area is 6 *
  // 4 / 2 = 12.
  EXPECT_NEAR(results[0][0].y, 12, 1e-9);
}

TEST_F(InsertTools, OutlineInsideTheTopGivesAHoleAndAnIsland) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  std::int16_t kind = 0, closed = 0;
  const std::int32_t top = PickFaceForInsert(box, FaceAt(object(box), 2, 10), 203, &kind, &closed);
  ASSERT_EQ(Insert(kInnerSquare, true, kInsertOutline, kind, closed), box) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(box);
  // Six faces and the island. The top keeps its index and gains the square as a second outline,
  // and the island fills that hole exactly, so the solid stays closed and its volume unchanged.
  EXPECT_EQ(LiveFaces(o), 7);
  EXPECT_EQ(OutlineCount(o, top), 2);
  EXPECT_TRUE(AllMated(o));
  EXPECT_NEAR(Volume(box), 1000, 1e-6);
  // A click without a drag toggles between the insertion's two faces.
  const std::int32_t picked = picks()->entries[0].subEntity, other = gOtherInsertFace;
  ASSERT_GE(other, 0);
  EXPECT_NE(picked, other);
  std::vector<ModelPoint> click = {{5, 5, 10}, {5, 5, 10}};
  EXPECT_EQ(Insert(click, false, kInsertOutline, kind, closed), box);
  EXPECT_EQ(picks()->entries[0].subEntity, other);
  EXPECT_EQ(gOtherInsertFace, picked);
}

TEST_F(InsertTools, RaisedFaceMakesAClosedSolidAndOneUndoGivesTheBoxBack) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  gCurrentHeight = 5;
  std::int16_t kind = 0, closed = 0;
  PickFaceForInsert(box, FaceAt(object(box), 2, 10), 204, &kind, &closed);
  // Taken after the pick and just before the insertion, so that the comparison after the undo
  // covers the insertion alone.
  const std::int32_t newest = Newest();
  ASSERT_EQ(Insert(kInnerSquare, true, kInsertFace, kind, closed), box) << ::testing::PrintToString(Errors());
  EXPECT_TRUE(AllMated(object(box)));
  // The square of area 16 raised by 5 adds 80 to the 1000 of the box.
  EXPECT_NEAR(Volume(box), 1080, 1e-6);
  // Picking the face made its plane the input plane; the reference planes are put back before the
  // step is undone.
  RestoreReferencePlanes(kSlot, 0);
  UndoOnce();
  EXPECT_EQ(Newest(), newest);
  EXPECT_EQ(LiveFaces(object(box)), 6);
  EXPECT_NEAR(Volume(box), 1000, 1e-6);
}

TEST_F(InsertTools, RaisedHalfOfTheTopKeepsTheSideFacesMatched) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  gCurrentHeight = 5;
  std::int16_t kind = 0, closed = 0;
  PickFaceForInsert(box, FaceAt(object(box), 2, 10), 204, &kind, &closed);
  ASSERT_EQ(Insert({{5, 0, 10}, {5, 10, 10}}, false, kInsertFace, kind, closed), box)
      << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(box);
  EXPECT_TRUE(AllMated(o));
  // The six faces, one more for the split top and one wall along the line at x = 5. The other
  // three sides of the raised half need no walls of their own, because the side faces of the box
  // reach up to it.
  EXPECT_EQ(LiveFaces(o), 8);
  // The raised half measures 5 by 10, and at a height of 5 it adds 250.
  EXPECT_NEAR(Volume(box), 1250, 1e-6);
}

TEST_F(InsertTools, RaisedFacesCutFromACornerKeepTheSolidClosed) {
  // Open lines from a corner of the top to the middle of the far edge, from the middle of
  // an edge to a corner, and from corner to corner: a triangle (area 25) or the rest of
  // the top (75), or half of it (50), raised by 5 on walls along the line, the top split
  // in two.
  struct Case {
    std::vector<ModelPoint> line;
    // Either side of the line may be the one raised, so both areas are listed and either resulting
    // volume passes: 1125 or 1375 for the triangle cases, 1250 for the halves.
    double area[2];
  };
  const Case cases[] = {{{{0, 0, 10}, {10, 5, 10}}, {25, 75}},
                        {{{10, 5, 10}, {0, 0, 10}}, {25, 75}},
                        {{{0, 0, 10}, {10, 10, 10}}, {50, 50}},
                        {{{0, 0, 10}, {5, 5, 10}, {10, 10, 10}}, {50, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line.size()) + " points from " + std::to_string(c.line[0].x));
    const std::int32_t box = BuildBox();
    ProjectAll();
    gCurrentHeight = 5;
    std::int16_t kind = 0, closed = 0;
    PickFaceForInsert(box, FaceAt(object(box), 2, 10), 204, &kind, &closed);
    ASSERT_EQ(Insert(c.line, false, kInsertFace, kind, closed), box) << ::testing::PrintToString(Errors());
    RestoreReferencePlanes(kSlot, 0);
    const ObjectRecord& o = object(box);
    EXPECT_TRUE(AllMated(o));
    // A line of n points has n - 1 edges and so n - 1 walls, and splitting the top adds one face:
    // two points give 8 faces, three give 9.
    EXPECT_EQ(LiveFaces(o), 6 + static_cast<std::int32_t>(c.line.size())) << "one wall per edge of the line";
    const double v = Volume(box);
    EXPECT_TRUE(std::fabs(v - (1000 + 5 * c.area[0])) < 1e-6 || std::fabs(v - (1000 + 5 * c.area[1])) < 1e-6) << v;
    // All cases share one fixture, so the pick and the backup of this case are dropped before the
    // next box is built and picked.
    ClearPickList(kSlot, picks(), 0);
    DiscardObjectBackup();
  }
}

TEST_F(InsertTools, HoleIntoASurfaceRunsAgainstTheOuterOutline) {
  // An object of a single face with no solid behind it: the hole becomes a second outline of that
  // face.
  const std::int32_t surface = BuildObject({{0, 0, 10}, {0, 10, 10}, {10, 10, 10}, {10, 0, 10}}, {{0, 1, 2, 3}});
  ProjectAll();
  std::int16_t kind = 0, closed = 0;
  PickFaceForInsert(surface, 0, 207, &kind, &closed);
  ASSERT_EQ(Insert(kInnerSquare, true, kInsertHole, kind, closed), surface) << ::testing::PrintToString(Errors());
  const ObjectRecord& o = object(surface);
  ASSERT_EQ(OutlineCount(o, 0), 2);
  const std::int32_t hole = o.outlines[o.faces[0].firstOutline].next;
  // Only the opposite sign matters, not which of the two outlines runs clockwise, so the check
  // holds whatever way the surface was built.
  EXPECT_EQ(OutlineOrientation(&o, hole, kPlaneXY), -OutlineOrientation(&o, o.faces[0].firstOutline, kPlaneXY));
}

TEST_F(InsertTools, HoleThroughTheBoxIsOneClosedObjectAndUndoesInOneStep) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  // Negative heights go down into the box. 15 is more than its height of 10, so the hole comes out
  // at the bottom.
  gCurrentHeight = -15;
  std::int16_t kind = 0, closed = 0;
  PickFaceForInsert(box, FaceAt(object(box), 2, 10), 207, &kind, &closed);
  const std::int32_t newest = Newest();
  const std::int32_t made = Insert(kInnerSquare, true, kInsertHole, kind, closed);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  EXPECT_TRUE(AllMated(object(made)));
  // Only the part of the hole inside the box counts: 1000 - 16 * 10 = 840, although the height
  // asked for was 15.
  EXPECT_NEAR(Volume(made), 840, 1e-6);
  // The result takes another slot and the slot of the box is given up; the undo below must bring
  // the box back under its old index.
  EXPECT_FALSE(ObjectSlotInUse(&object(box)));
  RestoreReferencePlanes(kSlot, 0);
  UndoOnce();
  EXPECT_EQ(Newest(), newest);
  EXPECT_TRUE(ObjectSlotInUse(&object(box)));
  EXPECT_NEAR(Volume(box), 1000, 1e-6);
}

TEST_F(InsertTools, AFaceSunkToOrThroughTheFarSideCutsAHoleThrough) {
  // The inner square (area 16) sunk into the 10-high box: a pocket while it stays
  // inside; down to the bottom face or past it, the solid is cut through, never left
  // with the pocket's walls crossing its bottom (760 counted the part below as a hole
  // in the solid) or its floor lying on it.
  struct Case {
    double height;
    double volume;
    // The pocket has the six faces of the box, four walls and a floor, 11 in all. Cut through, it
    // has no floor, which leaves 10.
    std::int32_t faces;
  } cases[] = {{-5, 920, 11}, {-10, 840, 10}, {-15, 840, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const std::int32_t box = BuildBox();
    ProjectAll();
    gCurrentHeight = c.height;
    std::int16_t kind = 0, closed = 0;
    PickFaceForInsert(box, FaceAt(object(box), 2, 10), 204, &kind, &closed);
    const std::int32_t newest = Newest();
    // The result may be an object other than the box, so the checks go by the returned index, and
    // the undo is then checked on the box's own.
    const std::int32_t made = Insert(kInnerSquare, true, kInsertFace, kind, closed);
    ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(AllMated(object(made)));
    EXPECT_NEAR(Volume(made), c.volume, 1e-6);
    EXPECT_EQ(LiveFaces(object(made)), c.faces);
    RestoreReferencePlanes(kSlot, 0);
    UndoOnce();
    EXPECT_EQ(Newest(), newest);
    EXPECT_TRUE(ObjectSlotInUse(&object(box)));
    EXPECT_NEAR(Volume(box), 1000, 1e-6);
    DiscardObjectBackup();
    ClearPickList(kSlot, picks(), 0);
    // The undo has brought the box back, so it is deleted here; otherwise the next height would
    // find it in the same place as its new box.
    DeleteObject(kSlot, box, 0);
  }
}

TEST_F(InsertTools, LinesTheFaceRefuses) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  std::int16_t kind = 0, closed = 0;
  PickFaceForInsert(box, FaceAt(object(box), 2, 10), 203, &kind, &closed);
  const std::int32_t segments = object(box).lastSegment, newest = Newest();
  // Besides the bow-tie, whose closing segment from (7, 7) to (3, 3) meets the segment from (7, 3)
  // to (3, 7) at (5, 5), there is a line that leaves the face at x = 10 and an open line with both
  // ends inside the face, touching no edge and so dividing nothing.
  struct Case {
    std::vector<ModelPoint> line;
    bool closed;
    int error;
  } cases[] = {
      // A bow-tie crossing itself in its closing segment.
      {{{3, 3, 10}, {7, 3, 10}, {3, 7, 10}, {7, 7, 10}}, true, 130011},
      {{{0, 5, 10}, {5, 5, 10}, {15, 5, 10}}, false, 130015},
      {{{3, 3, 10}, {4, 8, 10}}, false, 130007},
  };
  for (Case& c : cases) {
    RecordedErrors().clear();
    EXPECT_EQ(Insert(c.line, c.closed, kInsertOutline, kind, closed), -1);
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
  }
  EXPECT_EQ(object(box).lastSegment, segments);
  EXPECT_EQ(Newest(), newest);
}

TEST_F(InsertTools, LinesClassifyAgainstTheFace) {
  const std::int32_t surface = BuildObject(Square(0), {{0, 1, 2, 3}});
  // firstSnap tells what the first point of the line was caught on; the last point is passed as
  // caught on nothing in every case. In the self-crossing case the last segment, down x = 5,
  // crosses the first, along y = 2, at (5, 2).
  struct Case {
    std::vector<ModelPoint> line;
    std::int16_t closed;
    std::int32_t firstSnap;
    std::int16_t result;
  } cases[] = {
      {{{-5, -5, 0}, {-5, 15, 0}, {15, 15, 0}, {15, -5, 0}}, 1, 0, kLineCrossing},  // surrounds the face
      {{{20, 0, 0}, {20, 5, 0}, {25, 5, 0}}, 1, 0, kLineOutside},
      {{{0, 5, 0}, {5, 5, 0}}, 0, kSnapSegment, kLineInside},  // from the edge into the face
      {{{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {5, 8, 0}, {5, 1, 0}}, 0, 0, kLineSelfCrossing},
  };
  // The polygon buffers are set up before the lines are classified and freed once the last case is
  // done.
  ASSERT_TRUE(AllocPolygonBuffers());
  for (Case& c : cases) {
    const std::int32_t snaps[2] = {c.firstSnap, kSnapNone};
    EXPECT_EQ(ClassifyInputLine(&object(surface), 0, kPlaneXY, c.line.data(),
                                static_cast<std::int32_t>(c.line.size() - 1), snaps, c.closed, 1, 0.1),
              c.result)
        << c.line.size();
  }
  FreePolygonBuffers();
  // A point near a corner snaps onto it before any segment is tried.
  std::int32_t segment = -1, kind = -1;
  ModelPoint at{};
  // The point is 0.05 from two edges and about 0.071 from the corner (0, 10), all within the
  // tolerance of 0.1. The corner wins although the edges are nearer.
  const ModelPoint nearCorner{0.05, 9.95, 0};
  ASSERT_EQ(SnapToFacePoint(&object(surface), 0, &nearCorner, kPlaneXY, &segment, &kind, &at, 0.1), 1);
  EXPECT_EQ(kind, kSnapPoint);
  EXPECT_TRUE(Near(at, {0, 10, 0}));
  // No corner is within 0.1 here, so the point is moved squarely onto the edge x = 0 and keeps its
  // y of 4.
  const ModelPoint nearEdge{0.05, 4, 0};
  ASSERT_EQ(SnapToFaceSegment(&object(surface), 0, &nearEdge, kPlaneXY, &segment, &kind, &at, 0.1), 1);
  EXPECT_EQ(kind, kSnapSegment);
  EXPECT_TRUE(Near(at, {0, 4, 0}, 1e-9));
}

TEST_F(InsertTools, SegmentOnAWireOffItsEndsIsRefusedAndLeavesNothing) {
  const std::int32_t wire = BuildObject({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{0, 1, 2}});
  ObjectRecord& w = object(wire);
  // BuildObject joins the outline into a ring; cutting the link before segment 0 and the one after
  // segment 2 leaves an open line. The last record then only holds the end point (20, 0, 0).
  w.segments[0].previous = -1;
  w.segments[2].next = -1;
  ProjectAll();
  const std::int32_t segments = w.lastSegment, newest = Newest();
  // The ends fall in the middle of the wire's two edges, at x = 5 and x = 15, and not on either
  // end of the wire.
  std::vector<ModelPoint> line = {{5, 0, 0}, {15, 0, 0}};
  EXPECT_EQ(InsertPointOrSegment(kSlot, line.data(), 1, 0), -1);
  EXPECT_EQ(Errors(), std::vector<int>{130026});
  EXPECT_EQ(object(wire).lastSegment, segments);
  EXPECT_EQ(Newest(), newest);
}

TEST_F(InsertTools, SpliceRefusedMemoryLeavesRecordsAndJournal) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  const std::int32_t segments = object(box).lastSegment, points = object(box).lastPoint, newest = Newest();
  std::vector<ModelPoint> line = {{5, 0, 10}, {5, 10, 10}};
  // Room for the journal and backup but not for the grown arrays.
  ObjectRecord& o = object(box);
  // The array is declared full, so the first new segment forces it to grow.
  o.segmentCapacity = o.lastSegment + 1;
  // The box has 24 segments, so the limit is the size of 26 records. The cut needs six more, two
  // at each of the split edges and one for each side of the cut itself, which makes 30.
  win32::SetGlobalAllocLimitForTesting((o.lastSegment + 3) * sizeof(SegmentRecord));
  const std::int32_t result = InsertPointOrSegment(kSlot, line.data(), 1, 0);
  // Zero lifts the limit again, before the checks, so that neither they nor later tests run under
  // it.
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(object(box).lastSegment, segments);
  EXPECT_EQ(object(box).lastPoint, points);
  EXPECT_TRUE(AllMated(object(box)));
  EXPECT_EQ(Newest(), newest);
}

// Memory refused at each allocation in turn while a point or a segment goes into the box
// (the picking scratch buffer made afresh each time): the insert is done whole, or it
// fails with the box and the journal as they were.
TEST_F(InsertTools, EachRefusedAllocationLeavesTheBoxWholeOrAsItWas) {
  const std::int32_t box = BuildBox();
  ProjectAll();
  const std::int32_t segments = object(box).lastSegment, points = object(box).lastPoint, newest = Newest();
  struct Case {
    const char* name;
    std::vector<ModelPoint> line;
  };
  for (const Case& c : {Case{"a point on an edge", {{5, 0, 10}, {5, 0, 10}}},
                        Case{"a segment across the top", {{5, 0, 10}, {5, 10, 10}}}}) {
    SCOPED_TRACE(c.name);
    int failed = 0;
    // Each turn refuses the nth allocation. The loop normally ends by the break below, once an
    // insertion needs fewer than n allocations; 40 is only an upper bound.
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(n);
      // A buffer left from the last turn would be used again and its allocation never refused. The
      // pointer and the size are cleared together so that they agree.
      if (gScratchBuffer) DisposePtr(reinterpret_cast<Ptr>(gScratchBuffer));
      gScratchBuffer = nullptr;
      gScratchBufferSize = 0;
      // The tool gets a fresh copy on each turn, so whatever it does to the points can't change
      // the next attempt.
      std::vector<ModelPoint> at = c.line;
      win32::FailGlobalAllocForTesting(n);
      const std::int32_t result = InsertPointOrSegment(kSlot, at.data(), 1, 0);
      // Calling with 0 switches the refusal off and tells whether it was used up: a result of 0
      // means that the nth allocation was reached and refused. This comes before the clean-up, so
      // that those calls can allocate freely.
      const bool fired = win32::FailGlobalAllocForTesting(0) == 0;
      DiscardObjectBackup();
      // The insertion may succeed although an allocation was refused, if it can do without that
      // memory. It is then undone, so that the next turn starts from the same box.
      if (result == box) {
        EXPECT_GT(object(box).lastSegment, segments);
        ClearPickList(kSlot, picks(), 1);
        while (Newest() > newest) UndoOnce();
        if (!fired) break;
        continue;
      }
      ++failed;
      EXPECT_EQ(result, -1);
      EXPECT_EQ(object(box).lastSegment, segments);
      EXPECT_EQ(object(box).lastPoint, points);
      EXPECT_TRUE(AllMated(object(box)));
      EXPECT_EQ(Newest(), newest);
      ClearPickList(kSlot, picks(), 1);
    }
    // Without at least one failed insertion, the checks on the untouched box would never have run.
    EXPECT_GE(failed, 1);
  }
}

// Generation from a drawn line, as the shape tools hand it over.
std::int32_t GenerateFromPoints(std::int16_t mode, std::vector<ModelPoint> points, std::int16_t* answer) {
  gShapeGenerationMode = mode;
  // The list holds a pointer to this function's own copy of the points, so it is valid only until
  // the function returns. Its first two fields are the last index and the count: 3 and 4 for a
  // rectangle.
  PointPairList line{static_cast<std::int16_t>(points.size() - 1), static_cast<std::int16_t>(points.size()),
                     points.data(), nullptr};
  std::int32_t made = -1;
  *answer = GenerateFromInputLine(2, &line, 1, 50, 50, 1, 0, 1, &made);
  // The mode is a global; it goes back to 201 so that a later call doesn't inherit another one.
  gShapeGenerationMode = 201;
  return made;
}

TEST_F(InsertTools, ExtrudedRectangleIsOneBoxInOneStep) {
  const std::int32_t newest = Newest();
  std::int16_t answer = 0;
  const std::int32_t box = GenerateFromPoints(201, Square(0), &answer);
  EXPECT_EQ(answer, 1);
  ASSERT_GE(box, 0);
  std::int32_t live = 0;
  // The rectangle drawn must not remain as an object of its own, so the slots in use are counted
  // over the whole table and not just the returned one.
  for (std::int32_t i = 0; i <= lastObject(); ++i) live += ObjectSlotInUse(&object(i));
  EXPECT_EQ(live, 1) << "no trace of the rectangle";
  EXPECT_EQ(LiveFaces(object(box)), 6);
  // The base of 100 gives 1000 at a height of 10, a height that this test doesn't set itself.
  EXPECT_NEAR(Volume(box), 1000, 1e-6);
  UndoOnce();
  EXPECT_EQ(Newest(), newest);
  EXPECT_FALSE(ObjectSlotInUse(&object(box)));
}

TEST_F(InsertTools, TrianglePerpendicularToItsSurfaceRisesAlongItsNormal) {
  gExtrusionDirection = 1;
  std::int16_t answer = 0;
  const std::int32_t prism = GenerateFromPoints(201, {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, &answer);
  // Reset before the ASSERT, which would otherwise leave the test with the direction still set.
  gExtrusionDirection = 0;
  ASSERT_GE(prism, 0);
  const ObjectRecord& o = object(prism);
  EXPECT_TRUE(AllMated(o));
  // The normal of the triangle is (1, 1, 1) / sqrt(3), so a height of 10 moves each coordinate by
  // about 5.774. The corner (10, 0, 0) lands at about (15.774, 5.774, 5.774), or at (4.226,
  // -5.774, -5.774) if the normal points the other way; both are accepted.
  const double k = 10 / std::sqrt(3.0);
  bool along = false;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p)
    along = along || Near(o.points[p], {10 + k, k, k}, 1e-6) || Near(o.points[p], {10 - k, -k, -k}, 1e-6);
  EXPECT_TRUE(along);
  EXPECT_EQ(window().activePlane, 0) << "the planes come back";
}

TEST_F(InsertTools, CancelledGraphicHeightLeavesNoObjectAndNoStep) {
  gHeightInputMode = 1;
  ScriptedInputs().push_back({kInputCancelled, 0, Point{50, 50}});
  const std::int32_t newest = Newest();
  // Begins at 1 so that the 0 expected below must come from the call.
  std::int16_t answer = 1;
  EXPECT_EQ(GenerateFromPoints(201, Square(0), &answer), -1);
  EXPECT_EQ(answer, 0);
  // An empty script shows that the height was really asked for and the cancellation read, not that
  // generation stopped earlier.
  EXPECT_TRUE(ScriptedInputs().empty());
  for (std::int32_t i = 0; i <= lastObject(); ++i) EXPECT_FALSE(ObjectSlotInUse(&object(i)));
  EXPECT_EQ(Newest(), newest);
}

TEST_F(InsertTools, InsertOutlineWithNothingPrepickedSaysE1BeforeAnyInput) {
  gPickFaceMethod = 0;
  gShapeGenerationMode = 203;
  // No input is scripted, as the missing face has to be reported before the tool asks for any.
  EXPECT_EQ(GenerateFromShape(kSlot, 0, 0, 230), 0);
  EXPECT_EQ(Errors(), std::vector<int>{130001});
  gShapeGenerationMode = 201;
}

}  // namespace

#include "tools/generate/derivsurfaces.h"
#include "tools/options/generationdialogs.h"

namespace {

// Fixture for making new surfaces from picks on existing objects. A test sets
// gDerivativeSurfaceSource, prepicks segments or faces and calls DeriveSurfaceObjects; the source
// decides which kind of pick is accepted.
class DerivedSurfaces : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gUndoStepCount = 0;
  }
  // Two unit squares side by side sharing the edge x = 10, mated.
  static std::int32_t TwoSquares() {
    // The first face runs from point 2 to point 3 and the second from 3 to 2. The shared edge is
    // thus passed in opposite directions, as the two sides of a mated edge are in a surface whose
    // faces turn the same way.
    const std::int32_t index = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {20, 10, 0}, {20, 0, 0}},
                                           {{0, 1, 2, 3}, {3, 2, 4, 5}});
    LinkMateSegments(&object(index));
    return index;
  }
  // The direction counts: on a shared edge, a to b finds the segment of one face and b to a that
  // of its neighbour. A record without a next segment, such as the end of an open line, is passed
  // over, and -1 means no match.
  static std::int32_t Segment(const ObjectRecord& o, ModelPoint a, ModelPoint b) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t n = o.segments[s].next;
      if (n >= 0 && Near(o.points[o.segments[s].startPoint], a) && Near(o.points[o.segments[n].startPoint], b)) return s;
    }
    return -1;
  }
};

TEST_F(DerivedSurfaces, TwoEndSegmentsOfOneBoundaryGiveOneObject) {
  const std::int32_t squares = TwoSquares();
  gDerivativeSurfaceSource = 1;
  gNewObjectsStatus = 1;
  // The leftmost and rightmost edges belong to different faces but lie on the same outer boundary,
  // so the second pick must not produce a second object.
  Prepick(1, squares, Segment(object(squares), {0, 0, 0}, {0, 10, 0}));
  Prepick(1, squares, Segment(object(squares), {20, 10, 0}, {20, 0, 0}));
  const std::int32_t before = lastObject();
  const std::int32_t made = DeriveSurfaceObjects(kSlot);
  ASSERT_EQ(made, before + 1) << ::testing::PrintToString(Errors());
  EXPECT_EQ(lastObject(), before + 1);
  // The boundary goes once round both squares: the six points of the object, with the shared edge
  // left out.
  EXPECT_EQ(OutlinePoints(object(made), 0).size(), 6u);
  EXPECT_EQ(gUndoStepCount, 1);
}

TEST_F(DerivedSurfaces, WiresAndWrongKindsAreRefused) {
  const std::int32_t wire = BuildObject({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{0, 1, 2}});
  object(wire).segments[0].previous = -1;
  object(wire).segments[2].next = -1;
  const std::int32_t before = lastObject();
  struct Case {
    std::uint8_t source;
    std::int16_t kind;
    std::int32_t sub;
    int error;
  } cases[] = {{1, 1, 0, 133045}, {2, 1, 0, 133046}, {3, 3, 0, 133047}, {4, 1, 0, 133048}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    ClearPickList(kSlot, picks(), 0);
    gDerivativeSurfaceSource = c.source;
    Prepick(c.kind, wire, c.sub);
    EXPECT_EQ(DeriveSurfaceObjects(kSlot), -1);
    EXPECT_EQ(Errors(), std::vector<int>{c.error});
  }
  EXPECT_EQ(lastObject(), before);
}

TEST_F(DerivedSurfaces, PickedSegmentsChainIntoClosedAndOpenOutlines) {
  const std::int32_t squares = TwoSquares();
  const ObjectRecord& o = object(squares);
  gDerivativeSurfaceSource = 3;
  gNewObjectsStatus = 0;
  // The first square's ring in a mixed order, and a segment of the second touching none of them.
  Prepick(1, squares, Segment(o, {10, 10, 0}, {10, 0, 0}));
  Prepick(1, squares, Segment(o, {0, 0, 0}, {0, 10, 0}));
  Prepick(1, squares, Segment(o, {10, 0, 0}, {0, 0, 0}));
  Prepick(1, squares, Segment(o, {0, 10, 0}, {10, 10, 0}));
  Prepick(1, squares, Segment(o, {20, 10, 0}, {20, 0, 0}));
  const std::int32_t made = DeriveSurfaceObjects(kSlot);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& r = object(made);
  ASSERT_EQ(r.lastFace, 1);
  // The faces may come in either order, so each is judged by its own form, and the flags make sure
  // that one of each was found.
  bool closedSeen = false, openSeen = false;
  for (std::int32_t f = 0; f <= 1; ++f) {
    const std::int32_t first = r.outlines[r.faces[f].firstOutline].firstSegment;
    // In a closed outline the first segment has a previous one; in an open line that link is
    // negative.
    const bool closed = r.segments[first].previous >= 0;
    const std::size_t n = OutlinePoints(r, r.faces[f].firstOutline).size();
    (closed ? closedSeen : openSeen) = true;
    // The four ring segments join into an outline of four points, while the single segment keeps
    // its two ends.
    EXPECT_EQ(n, closed ? 4u : 2u);
  }
  EXPECT_TRUE(closedSeen && openSeen);
}

TEST_F(DerivedSurfaces, CopiedFacesShareTheirEdgePoints) {
  const std::int32_t squares = TwoSquares();
  gDerivativeSurfaceSource = 4;
  gNewObjectsStatus = 0;
  Prepick(3, squares, 0);
  Prepick(3, squares, 1);
  const std::int32_t made = DeriveSurfaceObjects(kSlot);
  ASSERT_GE(made, 0) << ::testing::PrintToString(Errors());
  const ObjectRecord& r = object(made);
  EXPECT_EQ(r.lastFace, 1);
  // The two copied squares have eight corners, but the two on the common edge are stored once,
  // which leaves six points, 0 to 5.
  EXPECT_EQ(r.lastPoint, 5);
  std::int32_t mated = 0;
  for (std::int32_t s = 0; s <= r.lastSegment; ++s) mated += r.segments[s].mate >= 0;
  // Only the common edge has a face on both sides, and it counts twice, once for the segment of
  // each face.
  EXPECT_EQ(mated, 2);
}

TEST_F(DerivedSurfaces, AFirstEntryOfARemovedObjectIsPassedOver) {
  const std::int32_t gone = BuildObject(Square(0, 50), {{0, 1, 2, 3}});
  const std::int32_t squares = TwoSquares();
  gDerivativeSurfaceSource = 4;
  Prepick(3, gone, 0);
  Prepick(3, squares, 0);
  // Only the pick entry is marked as having no object; the square itself stays in the model. The
  // valid second entry must still be used, and its one face is all that is copied.
  picks()->entries[0].object = -1;
  const std::int32_t made = DeriveSurfaceObjects(kSlot);
  ASSERT_GE(made, 0);
  EXPECT_EQ(object(made).lastFace, 0);
}

TEST_F(DerivedSurfaces, CuttingAChainEndingInsideLeavesTheMates) {
  // Four squares around (10, 10): the shared edge from (10, 10) to (10, 20) ends inside.
  const std::int32_t grid = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 20, 0}, {10, 20, 0},
                                         {20, 20, 0}, {20, 10, 0}, {20, 0, 0}},
                                        {{0, 1, 2, 3}, {1, 4, 5, 2}, {2, 5, 6, 7}, {3, 2, 7, 8}});
  ObjectRecord& o = object(grid);
  LinkMateSegments(&o);
  std::vector<std::int32_t> mates;
  // The mates are noted before the refused cut, so that every link can be compared afterwards and
  // not just those of the picked edge.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) mates.push_back(o.segments[s].mate);
  const std::int32_t inner = Segment(o, {10, 10, 0}, {10, 20, 0});
  ASSERT_GE(inner, 0);
  Prepick(1, grid, inner);
  EXPECT_EQ(ChainSelectedSegments(kSlot, grid, inner, 0, 1, 1), -1);
  EXPECT_EQ(Errors(), std::vector<int>{133052});
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) EXPECT_EQ(o.segments[s].mate, mates[s]);
  // From edge to edge the cut goes through.
  RecordedErrors().clear();
  ClearPickList(kSlot, picks(), 0);
  // With the edge from (10, 0) added, the chain passes through (10, 10) and has both ends on the
  // rim of the grid, so it can part the surface.
  const std::int32_t a = Segment(o, {10, 0, 0}, {10, 10, 0}), b = Segment(o, {10, 10, 0}, {10, 20, 0});
  Prepick(1, grid, a);
  Prepick(1, grid, b);
  // The segments are handed over one at a time with their position and the total. The first of two
  // gives -1 without being a refusal, because the chain isn't complete; the last one makes the cut
  // and returns the object.
  EXPECT_EQ(ChainSelectedSegments(kSlot, grid, a, 0, 2, 1), -1);
  EXPECT_EQ(ChainSelectedSegments(kSlot, grid, b, 1, 2, 1), grid);
  EXPECT_EQ(o.segments[a].mate, -1);
  EXPECT_EQ(o.segments[b].mate, -1);
}

// A face whose ring of outlines is broken (as a damaged file can bring it): the check
// whether a hole holds another walks the ring once at most and ends where it breaks.
TEST_F(InsertTools, AHoleCheckOnABrokenOutlineRingEnds) {
  const std::int32_t plate = BuildHoledPlate();
  ObjectRecord& o = object(plate);
  // A second hole beside the first.
  for (const ModelPoint& p : {ModelPoint{8, 8, 0}, ModelPoint{9, 8, 0}, ModelPoint{9, 9, 0}, ModelPoint{8, 9, 0}})
    AddObjectPoint(&o, &p);
  // The plate has eight points, 0 to 7, so the four just added are 8 to 11.
  const std::int32_t second[] = {8, 9, 10, 11};
  ASSERT_EQ(AddOutline(&o, 4, second, 0), 1);
  const std::int32_t third = o.lastOutline;
  struct Case {
    const char* what;
    std::int32_t next;
  } cases[] = {{"a ring that runs off its end", -1}, {"a ring that leads out of the object", third + 7},
               {"a ring that turns round short of its first outline", 1}};
  for (const Case& c : cases) {
    // The ring is laid out as 0, 1, third and then the broken link. In the last case it goes on
    // between 1 and third without coming back to 0, so a walk that waits only for the first
    // outline would never end.
    o.outlines[0].next = 1, o.outlines[1].next = third, o.outlines[third].next = c.next;
    EXPECT_EQ(HoleContainsOtherHole(&o, 0, 1, 1), 0) << c.what;
  }
  // The link back to outline 0 closes the ring again before the fixture takes the object down.
  o.outlines[third].next = 0;
}

}  // namespace
