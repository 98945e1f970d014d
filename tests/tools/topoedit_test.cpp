// Topology compaction and the object backup, the Delete tool and key, Join and the
// Clear commands, and the Object Directions tool, on objects of a scratch project.
#include <cmath>
#include <string>
#include <vector>

#include "model/cmesh.h"
#include "model/compaction.h"
#include "model/layers.h"
#include "model/matelinks.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "solids/directions.h"
#include "tests/tools/tools_fixture.h"
#include "tools/edit/joinclear.h"
#include "tools/edit/topodelete.h"
#include "tools/solids/directionstool.h"

namespace {

// Fixture for the editing tools. Its static helpers run a tool on a preset pick, read the undo
// journal and judge an object by its segment links, so a test can state its result without knowing
// how the records were renumbered.
class TopoEdit : public ToolsTest {
 protected:
  // The options are globals that outlive a test, and several tests change them without putting
  // them back. Setting them here gives each test the same start; a test that needs another mode
  // sets it in its own body.
  void SetUp() override {
    ToolsTest::SetUp();
    gDeleteModes[0] = gDeleteModes[1] = gDeleteModes[2] = 0;
    gObjectDirectionsMode = 1;
    gWarningOptions = 7;
    gUndoStepCount = 0;
  }
  void TearDown() override {
    // The backup hangs on the global gObjectBackup, so one left behind would reach the next test.
    // TheBackupPutsAnObjectBackOnce relies on starting with nothing held.
    DiscardObjectBackup();
    ToolsTest::TearDown();
  }

  // Takes back a single step, the count being the last argument. The callers expect 1 for a step
  // undone.
  static std::int16_t Undo1() {
    return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1);
  }
  // Position of the newest journal step, -1 when there is none. Comparing it before and after a
  // command shows whether the command recorded anything.
  static std::int32_t Newest() { return *window().journalNewest; }

  // Counts faces that still own an outline. A face record can stay in the array with firstOutline
  // -1, so lastFace + 1 may be larger than this count.
  static std::int32_t LiveFaces(const ObjectRecord& o) {
    std::int32_t n = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) n += o.faces[f].firstOutline >= 0;
    return n;
  }
  // An object is closed when each segment has a mate and that mate points back to it. The lower
  // bound is tested first so that a mate of -1 is not used as an index.
  static bool Closed(const ObjectRecord& o) {
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].mate < 0 || o.segments[o.segments[s].mate].mate != s) return false;
    // An object without segments passes the loop untouched; it must not count as closed.
    return o.lastSegment >= 0;
  }
  // Start point indices of an outline in ring order.
  static std::vector<std::int32_t> Ring(const ObjectRecord& o, std::int32_t outline) {
    std::vector<std::int32_t> out;
    // The callback returns true to go on to the next segment, so the whole outline is collected.
    ForEachOutlineSegment(o, outline, [&](std::int32_t s) {
      out.push_back(o.segments[s].startPoint);
      return true;
    });
    return out;
  }
  // Deletions renumber points, so tests look them up by coordinates. The lowest matching index
  // wins, and -1 means no point lies there.
  static std::int32_t FindPoint(const ObjectRecord& o, ModelPoint p) {
    for (std::int32_t i = 0; i <= o.lastPoint; ++i)
      if (Near(o.points[i], p)) return i;
    return -1;
  }
  // The segment from point a to point b.
  static std::int32_t FindSegment(const ObjectRecord& o, std::int32_t a, std::int32_t b) {
    // The last segment of an open outline has next -1. That is checked before next is used as an
    // index, so such a segment matches nothing.
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      if (o.segments[s].startPoint == a && o.segments[s].next >= 0 && o.segments[o.segments[s].next].startPoint == b)
        return s;
    return -1;
  }
  // Puts the entry on the pick list before calling the tool, which then works on that
  // preselection; the click position 0, 0 plays no part in choosing the target.
  static void DeletePicked(std::int16_t kind, std::int32_t object, std::int32_t sub) {
    Prepick(kind, object, sub);
    TopologicalDeleteTool(kSlot, 0, 0);
  }
  // A closed box [0,10]^3 whose top is two coplanar faces meeting along x = 5.
  static std::int32_t SplitTopBox() {
    // Points 4 to 9 run round the top, with 5 and 8 halfway along two opposite sides.
    std::vector<ModelPoint> p = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 10},
                                 {5, 0, 10}, {10, 0, 10}, {10, 10, 10}, {5, 10, 10}, {0, 10, 10}};
    // The two side faces under the split list five points each, so that 5 and 8 are corners there
    // too. Without them the half edges 4-5 and 5-6 of the top would find no partner and the box
    // would not be closed.
    const std::int32_t i = BuildObject(p, {{0, 3, 2, 1},
                                           {4, 5, 8, 9},
                                           {5, 6, 7, 8},
                                           {0, 1, 6, 5, 4},
                                           {2, 3, 9, 8, 7},
                                           {0, 4, 9, 3},
                                           {1, 2, 7, 6}});
    // Closed and the tools work on mates, so the segments have to be paired once the faces stand.
    LinkMateSegments(&object(i));
    return i;
  }
};

// ---- Compaction, closing and the backup ------------------------------------------

TEST_F(TopoEdit, CompactionDropsDegenerateLoopsUnusedPointsAndEmptyRecords) {
  // A square and a two-segment loop, each a face of its own.
  const std::int32_t i = BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 0, 0}, {30, 0, 0}},
                                     {{0, 1, 2, 3}, {4, 5}});
  ObjectRecord& o = object(i);
  // The loop over points 4 and 5 has two segments and encloses nothing. Its face, outline,
  // segments and points go: six segments become four (last index 3) and six points become four.
  ASSERT_EQ(CompactObjectTopology(&o), 1);
  EXPECT_EQ(o.lastFace, 0);
  EXPECT_EQ(o.lastOutline, 0);
  EXPECT_EQ(o.lastSegment, 3);
  EXPECT_EQ(o.lastPoint, 3);
  EXPECT_EQ(Ring(o, 0), (std::vector<std::int32_t>{0, 1, 2, 3}));

  // Marking the square's last segment: it goes with no link renumbered.
  RemoveSegmentFromOutline(&o, 3);
  ASSERT_EQ(CompactObjectTopology(&o), 1);
  EXPECT_EQ(o.lastSegment, 2);
  EXPECT_EQ(o.lastPoint, 2);
  EXPECT_EQ(Ring(o, 0), (std::vector<std::int32_t>{0, 1, 2}));

  // Down to one point (a loop of three segments all at point 0): 0, only the points compacted.
  const std::int32_t j = BuildObject({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}});
  ObjectRecord& q = object(j);
  EXPECT_EQ(CompactObjectTopology(&q), 0);
  EXPECT_EQ(q.lastPoint, 0);
  EXPECT_EQ(q.lastSegment, 2) << "segments keep their count";
  EXPECT_EQ(q.lastFace, 0);
}

TEST_F(TopoEdit, RemovingTheTipOfAFoldBackDropsTheZeroLengthNeighbour) {
  // An open line A -> B -> A -> C: removing B leaves A -> C.
  const std::int32_t i = BuildObject({{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {{0, 1, 0, 2}});
  ObjectRecord& o = object(i);
  // BuildObject makes closed rings. Cutting the link between the last and the first segment on
  // both sides turns this one into an open line.
  const std::int32_t last = o.segments[o.outlines[0].firstSegment].previous;
  o.segments[last].next = -1;
  o.segments[o.outlines[0].firstSegment].previous = -1;
  // With B gone the line reads A, A, C, and its first segment would run from A to A. Compaction
  // must drop one of the two A entries and the unused point 1, which moves C from index 2 to 1.
  RemoveSegmentFromOutline(&o, 1);
  ASSERT_EQ(CompactObjectTopology(&o), 1);
  EXPECT_EQ(Ring(o, 0), (std::vector<std::int32_t>{0, 1})) << "A then C (renumbered)";
  EXPECT_TRUE(Near(o.points[1], {0, 5, 0}));
}

TEST_F(TopoEdit, FreeEdgesCloseLoopByLoop) {
  // One row per arrangement of free edges: either a list of faces to build and link, or a single
  // triangle whose edges are marked by hand.
  struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> faces;
    std::vector<std::int32_t> mated;  // with no faces: a triangle with these segments taken as mated
    std::int16_t result;
    std::int32_t added;
  };
  // Points: a unit cube's corners 0-7 (bit 0 x, bit 1 y, bit 2 z) and a second cube 8-15 at x + 5.
  std::vector<ModelPoint> p;
  // Example: k = 13 is binary 1101, so x = 1 + 5 = 6, y = 0 and z = 1.
  for (int k = 0; k < 16; ++k) p.push_back({(k & 1) + (k >= 8 ? 5.0 : 0.0), double((k >> 1) & 1), double((k >> 2) & 1)});
  // Five sides of the cube, without the one at z = 0. The edges among points 0, 1, 3 and 2 have no
  // partner and form one loop of four.
  const std::vector<std::vector<std::int32_t>> open = {{4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  auto shifted = open;
  for (auto& f : shifted)
    for (auto& k : f) k += 8;
  // Both open cubes go into one object. They share no points, so there are two separate loops and
  // each needs its own face.
  auto both = open;
  both.insert(both.end(), shifted.begin(), shifted.end());
  const Case cases[] = {
      {"one loop of four", open, {}, 1, 1},
      {"two loops", both, {}, 1, 2},
      {"one free edge cannot close", {}, {1, 2}, 0, 0},
      {"two free edges forming no closed chain", {}, {2}, 0, 0},
  };
  for (const Case& c : cases) {
    std::int32_t i;
    if (c.faces.empty()) {
      i = BuildObject(p, {{0, 1, 3}});
      // A segment counts as free while its mate is -1, so any other value will do and its own
      // index is at hand. Marking 1 and 2 leaves the edge 0-1 alone; marking 2 leaves 0-1 and 1-3,
      // which do not lead back to point 0.
      for (std::int32_t s : c.mated) object(i).segments[s].mate = s;
    } else {
      i = BuildObject(p, c.faces);
      LinkMateSegments(&object(i));
    }
    const std::int32_t before = object(i).lastFace;
    EXPECT_EQ(CloseFreeEdgesWithFace(&object(i)), c.result) << c.what;
    EXPECT_EQ(object(i).lastFace - before, c.added) << c.what;
    // The hand-marked triangles have no real pairs, so closure is checked just for objects built
    // from faces.
    if (c.result && !c.faces.empty()) {
      EXPECT_TRUE(Closed(object(i))) << c.what;
    }
  }
}

TEST_F(TopoEdit, TheBackupPutsAnObjectBackOnce) {
  const std::int32_t i = BuildBox();
  ObjectRecord& o = object(i);
  EXPECT_EQ(RestoreObjectBackup(&o), 1) << "nothing held: nothing to do";
  EXPECT_EQ(o.lastFace, 5);
  // An attribute is set before the backup is taken, to show that the copy covers face attributes
  // as well as the topology arrays.
  SetFaceAttributeShort(&o, 2, 9, kTagColor);
  ASSERT_EQ(SaveObjectBackup(&o), 1);
  // Removing a segment and compacting shifts indices and breaks mates, so the restore has to
  // replace the arrays and not merely their counts.
  RemoveSegmentFromOutline(&o, 0);
  ASSERT_EQ(CompactObjectTopology(&o), 1);
  ASSERT_EQ(RestoreObjectBackup(&o), 1);
  // The backup is used up by the restore. A second call would find nothing held and leave the
  // object alone, as the first call of this test does.
  EXPECT_EQ(gObjectBackup, nullptr);
  // Six faces of four segments give 24, last index 23.
  EXPECT_EQ(o.lastSegment, 23);
  EXPECT_TRUE(Closed(o));
  EXPECT_EQ(GetFaceAttributeShort(&o, 2, kTagColor, 0), 9) << "face attributes come back";
}

// ---- The Delete tool ----------------------------------------------------------------

TEST_F(TopoEdit, GeometryDeletionOfACubeCornerClosesTheOpening) {
  const std::int32_t i = BuildBox();
  const std::int32_t steps = Newest();
  DeletePicked(kPickPoint, i, 7);
  const ObjectRecord& o = object(i);
  // The three squares at the corner become triangles and a fourth triangle closes the opening: six
  // faces plus one.
  EXPECT_EQ(LiveFaces(o), 7);
  EXPECT_EQ(o.lastPoint + 1, 7);
  EXPECT_TRUE(Closed(o));
  // The piece cut off is a tetrahedron with three edges of 10 at right angles, 10 * 10 * 10 / 6 =
  // 166.67, which leaves 833.33. The sign of the volume depends on the face direction, hence fabs.
  EXPECT_NEAR(std::fabs(ObjectVolume(&o, nullptr)), 1000 - 1000 / 6.0, 1e-6);
  EXPECT_TRUE(Errors().empty());
  EXPECT_NE(Newest(), steps);
  EXPECT_EQ(picks()->last, -1);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(object(i).lastPoint, 7) << "undo brings the corner back";
  EXPECT_EQ(LiveFaces(object(i)), 6);
}

TEST_F(TopoEdit, RefusedDeletionsLeaveObjectAndJournalAlone) {
  // A face with a bulge over a hole: removing the bulge's tip bridges across the hole.
  const std::int32_t bulge = BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 20, 0}, {0, 10, 0},
                                          {4, 9, 0}, {4, 12, 0}, {6, 12, 0}, {6, 9, 0}},
                                         {{0, 1, 2, 3, 4}});
  {
    ObjectRecord& o = object(bulge);
    ASSERT_EQ(AddOutline(&o, 4, std::vector<std::int32_t>{5, 6, 7, 8}.data(), 0), 1);
    // The outer outline and the hole are linked by hand into a ring of two, which makes the hole
    // part of the same face.
    o.outlines[0].next = o.outlines[0].previous = 1;
    o.outlines[1].next = o.outlines[1].previous = 0;
  }
  const std::int32_t cube = BuildBox(10);
  // Each row is one pick that the tool must refuse, with the delete modes to use and the one error
  // expected.
  struct Case {
    const char* what;
    std::int16_t kind;
    std::int32_t object;
    std::int32_t sub;
    std::uint8_t modes[3];
    int error;
  };
  const Case cases[] = {
      {"a bridge crossing a hole", kPickPoint, bulge, 3, {0, 0, 0}, 130027},
      {"an outer outline picked as outline", kPickOutline, bulge, 0, {0, 0, 0}, 130030},
  };
  for (const Case& c : cases) {
    // Errors pile up across calls, so the list is emptied before each attempt to compare against
    // exactly one.
    RecordedErrors().clear();
    std::copy(c.modes, c.modes + 3, gDeleteModes);
    const std::int32_t steps = Newest();
    const std::int32_t segments = object(c.object).lastSegment;
    DeletePicked(c.kind, c.object, c.sub);
    EXPECT_EQ(Errors(), std::vector<int>{c.error}) << c.what;
    EXPECT_EQ(Newest(), steps) << c.what << ": no step for the attempt";
    EXPECT_EQ(object(c.object).lastSegment, segments) << c.what;
  }
  // Two prepicked segments of one object: E.37 and nothing deleted.
  RecordedErrors().clear();
  Prepick(kPickSegment, cube, 0);
  Prepick(kPickSegment, cube, 5);
  const std::int32_t steps = Newest();
  TopologicalDeleteTool(kSlot, 0, 0);
  EXPECT_EQ(Errors(), std::vector<int>{130037});
  EXPECT_EQ(Newest(), steps);
  EXPECT_EQ(object(cube).lastSegment, 23);
}

TEST_F(TopoEdit, FacesSegmentsAndTheDeleteKey) {
  // Topology mode on a face: the face goes, the cube stays open.
  gDeleteModes[2] = 1;
  const std::int32_t a = BuildBox();
  DeletePicked(kPickFace, a, 0);
  // Five of the six faces remain. The removed face takes its four segments along, so 24 become 20
  // (last index 19), and the edges it shared are left without mates.
  EXPECT_EQ(LiveFaces(object(a)), 5);
  EXPECT_FALSE(Closed(object(a)));
  EXPECT_EQ(object(a).lastSegment, 19);

  // Geometry mode on the edge between two coplanar faces merges them.
  gDeleteModes[0] = 0;
  const std::int32_t b = SplitTopBox();
  ObjectRecord& o = object(b);
  // Finds the run from point 5 to point 8 in the left half of the top. Its mate in the right half
  // runs the other way.
  const std::int32_t edge = FindSegment(o, FindPoint(o, {5, 0, 10}), FindPoint(o, {5, 10, 10}));
  ASSERT_GE(edge, 0);
  DeletePicked(kPickSegment, b, edge);
  EXPECT_TRUE(Errors().empty());
  // Seven faces become six as the halves merge. The shape itself is unchanged, so it stays closed
  // and its volume is still 1000.
  EXPECT_EQ(LiveFaces(object(b)), 6);
  EXPECT_TRUE(Closed(object(b)));
  EXPECT_NEAR(std::fabs(ObjectVolume(&object(b), nullptr)), 1000, 1e-6);

  // The Delete key deletes the picked corner and names the step.
  const std::int32_t c = BuildBox();
  Prepick(kPickPoint, c, 0);
  DeleteKeyCommand(kSlot, Point{0, 0});
  EXPECT_EQ(LiveFaces(object(c)), 7);
  EXPECT_EQ(window().undoNames[kUndoName], 72) << "Delete";
  // An object entry deletes the whole object as one step.
  Prepick(kPickObject, c, -1);
  DeleteKeyCommand(kSlot, Point{0, 0});
  EXPECT_FALSE(ObjectSlotInUse(&object(c)));
  ASSERT_EQ(Undo1(), 1);
  // Seven faces, not six: the undo takes back the object's deletion but leaves the earlier corner
  // deletion, a step of its own, in force.
  EXPECT_EQ(LiveFaces(object(c)), 7);
}

TEST_F(TopoEdit, TopologyDeletionOfALooseLineCutsItIntoTwoObjects) {
  gDeleteModes[0] = 1;
  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}}, false);
  ASSERT_GE(line, 0);
  const ObjectRecord& o = object(line);
  // The middle one of three segments. Deleting it leaves (0, 0)-(10, 0) in the old object and (20,
  // 10)-(30, 10) for a new one, two points each.
  const std::int32_t s = FindSegment(o, FindPoint(o, {10, 0, 0}), FindPoint(o, {20, 10, 0}));
  ASSERT_GE(s, 0);
  const std::int32_t objects = lastObject();
  DeletePicked(kPickSegment, line, s);
  ASSERT_EQ(lastObject(), objects + 1);
  // Records are fetched through object() again after the tool, since adding an object can move the
  // array that an older reference points into.
  EXPECT_EQ(object(line).lastPoint, 1);
  EXPECT_EQ(object(lastObject()).lastPoint, 1);
  EXPECT_TRUE(Near(object(lastObject()).points[0], {20, 10, 0}));
  EXPECT_EQ(object(lastObject()).layer, object(line).layer);
  // One undo takes back the cut, the new object with it.
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(object(line).lastPoint, 3);
  EXPECT_FALSE(ObjectSlotInUse(&object(objects + 1)));
}

// ---- Join and Clear -------------------------------------------------------------------

TEST_F(TopoEdit, JoinMakesOneObjectAndUndoesInOneStep) {
  // Status 2 removes the operands after the join and status 0 keeps them; one undo must lead back
  // to the same state in both cases.
  for (std::uint8_t status : {2, 0}) {
    SCOPED_TRACE(status);
    gOperandStatusOption = status;
    std::vector<std::int32_t> cubes = {BuildBox(), BuildBox(), BuildBox()};
    for (std::int32_t c : cubes) Prepick(kPickObject, c, -1);
    const std::int32_t before = lastObject();
    ASSERT_EQ(JoinTool(kSlot, 0, 0), 1);
    const std::int32_t result = lastObject();
    ASSERT_EQ(result, before + 1);
    // The operands are joined without merging faces: three cubes of six give 18.
    EXPECT_EQ(LiveFaces(object(result)), 18);
    for (std::int32_t c : cubes) EXPECT_EQ(ObjectSlotInUse(&object(c)), status == 0);
    ASSERT_EQ(Undo1(), 1);
    EXPECT_FALSE(ObjectSlotInUse(&object(result)));
    for (std::int32_t c : cubes) EXPECT_EQ(LiveFaces(object(c)), 6) << "the operands are back";
    // With Keep the older steps stay: the cubes were never journalled, so nothing is left.
    EXPECT_EQ(Newest(), -1);
  }
  // Fewer than two operands: O.26.
  Prepick(kPickObject, BuildBox(), -1);
  ScriptedInputs().push_back({kInputCancelled, 0, Point{0, 0}});
  // A face entry does not make up for the second object, so one operand is counted and the join is
  // refused.
  Prepick(kPickFace, 0, 0);
  EXPECT_EQ(JoinTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), std::vector<int>{133026});
}

TEST_F(TopoEdit, ClearingKeepsLockedLayersAndAsksUnlessTheWarningIsOff) {
  const std::int32_t plain = BuildBox(), ghost = BuildBox(), lockedGhost = BuildBox();
  SetObjectFlags(&object(ghost), 1, kObjectGhosted);
  SetObjectFlags(&object(lockedGhost), 1, kObjectGhosted);
  LayerList* layers = window().layers;
  // The last layer gets the lock and the second ghosted box is put on it, so that box differs from
  // the first in its layer alone.
  const std::int16_t locked = static_cast<std::int16_t>(layers->lastLayer);
  layers->layers[locked].flags |= kLayerLocked;
  object(lockedGhost).layer = locked;
  for (std::int32_t i : {plain, ghost}) object(i).layer = -1;  // no layer record: never locked

  // The warning, cancelled: nothing happens.
  ScriptedAlertItems().push_back(3);
  EXPECT_EQ(ClearObjectsByGhosting(kSlot, 1, 1, 1), 0);
  EXPECT_TRUE(ObjectSlotInUse(&object(ghost)));

  // With the warnings off no alert is due, so no answer is scripted for the calls below.
  gWarningOptions = 0;
  const std::int32_t steps = Newest();
  // The third argument chooses the ghosted objects (1) or the unghosted ones (0). The locked box
  // survives although it is ghosted.
  EXPECT_EQ(ClearObjectsByGhosting(kSlot, 1, 1, 1), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(ghost)));
  EXPECT_TRUE(ObjectSlotInUse(&object(lockedGhost)));
  EXPECT_TRUE(ObjectSlotInUse(&object(plain)));
  EXPECT_NE(Newest(), steps);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_TRUE(ObjectSlotInUse(&object(ghost)));

  // Clear of the unghosted ones when none is left to clear records nothing.
  ClearObjectsByGhosting(kSlot, 1, 0, 1);
  const std::int32_t after = Newest();
  EXPECT_EQ(ClearObjectsByGhosting(kSlot, 1, 0, 1), 1);
  EXPECT_EQ(Newest(), after);
  layers->layers[locked].flags &= ~kLayerLocked;
}

// ---- Object directions --------------------------------------------------------------

TEST_F(TopoEdit, ReversingKeepsPointsAndFirstSegments) {
  const std::int32_t square = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  Prepick(kPickObject, square, -1);
  ASSERT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 1);
  // The loop keeps its start at point 0 and runs the others backwards: 0, 1, 2, 3 becomes 0, 3, 2,
  // 1.
  EXPECT_EQ(Ring(object(square), 0), (std::vector<std::int32_t>{0, 3, 2, 1}));

  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}}, false);
  ReverseObjectDirection(line, &object(line));
  const std::vector<std::int32_t> ring = Ring(object(line), 0);
  ASSERT_FALSE(ring.empty());
  // An open line has two distinct ends, so here the start does move: it is now the former last
  // point.
  EXPECT_TRUE(Near(object(line).points[ring.front()], {20, 10, 0}));

  const std::int32_t box = BuildBox();
  const double volume = ObjectVolume(&object(box), nullptr);
  EXPECT_EQ(ReverseObjectDirection(box, &object(box)), 1);
  EXPECT_TRUE(Closed(object(box)));
  // Turning all faces round flips the sign of the volume and keeps its size, while the mates stay
  // paired.
  EXPECT_NEAR(ObjectVolume(&object(box), nullptr), -volume, 1e-9);
}

TEST_F(TopoEdit, TwoSidedAndBack) {
  const std::int32_t face = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  gObjectDirectionsMode = 2;
  Prepick(kPickObject, face, -1);
  ASSERT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 1);
  // The tool leaves a preselected entry in the list. It is cleared by hand here, or the next
  // Prepick would add a second one.
  EXPECT_EQ(picks()->last, 0) << "a preselection stays";
  ClearPickList(kSlot, picks(), 0);
  // Mode 2 gives the face a back side whose segments are mates of the front's, so a single surface
  // becomes closed with two faces.
  EXPECT_EQ(LiveFaces(object(face)), 2);
  EXPECT_TRUE(Closed(object(face)));
  // Already a solid now: M.36, the object and the journal as they were.
  const std::int32_t steps = Newest();
  Prepick(kPickObject, face, -1);
  EXPECT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139036});
  EXPECT_EQ(Newest(), steps);
  EXPECT_EQ(LiveFaces(object(face)), 2);
  ClearPickList(kSlot, picks(), 0);

  // Mode 3 undoes this: the pair of opposite faces goes back to the one front face.
  gObjectDirectionsMode = 3;
  Prepick(kPickObject, face, -1);
  ASSERT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 1);
  ClearPickList(kSlot, picks(), 0);
  EXPECT_EQ(LiveFaces(object(face)), 1);
  EXPECT_EQ(Ring(object(face), 0), (std::vector<std::int32_t>{0, 1, 2, 3})) << "the first face's side stays";
  // A solid is no surface solid: M.31 and the box unchanged.
  RecordedErrors().clear();
  // A box is closed as well, but its faces are not back-to-back pairs, so being closed is not
  // enough for mode 3.
  const std::int32_t box = BuildBox();
  Prepick(kPickObject, box, -1);
  EXPECT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 0);
  EXPECT_EQ(Errors(), std::vector<int>{139031});
  EXPECT_EQ(LiveFaces(object(box)), 6);
  EXPECT_TRUE(Closed(object(box)));
}

TEST_F(TopoEdit, TwoSidedOnAControlledMeshKeepsTheUsersMeshOptions) {
  const std::int32_t face = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  ASSERT_EQ(NewControlParameters(&object(face)), 0);
  // The mesh was made a ring with rounded front end; the user's options are others.
  object(face).controlParameters->packedMeshOptions = 3 | (1 << 5) | 128;
  // The globals are given values that differ from the packed ones, so a tool that unpacked the
  // mesh's options into them and left them there would be noticed.
  gCMeshObjectType = 1, gCMeshTriangulate = 1, gCMeshTwoSided = 0, gCMeshRoundEnds = 2, gCMeshInterpolatedRows = 0;
  auto options = [] {
    return std::vector<int>{gCMeshObjectType, gCMeshTriangulate, gCMeshTwoSided, gCMeshRoundEnds,
                            gCMeshInterpolatedRows};
  };
  const std::vector<int> users = options();
  gObjectDirectionsMode = 2;
  Prepick(kPickObject, face, -1);
  ASSERT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 1);
  ClearPickList(kSlot, picks(), 0);
  EXPECT_EQ(object(face).controlParameters->packedMeshOptions, 3 | 16 | (1 << 5) | 128) << "two-sided, the rest kept";
  EXPECT_EQ(options(), users);
  gObjectDirectionsMode = 3;
  Prepick(kPickObject, face, -1);
  ASSERT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 1);
  ClearPickList(kSlot, picks(), 0);
  EXPECT_EQ(object(face).controlParameters->packedMeshOptions, 3 | (1 << 5) | 128);
  EXPECT_EQ(options(), users);
}

// Objects with nothing to pair: no faces at all, or a face whose outlines are gone.
TEST_F(TopoEdit, SplittingSidesOfAnObjectWithoutFacesIsRefused) {
  gObjectDirectionsMode = 3;
  const std::int32_t points = BuildObject({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {});
  // Two opposite faces would be a proper pair. Taking the outline from the second leaves a face
  // count of two with nothing to pair.
  const std::int32_t hollow = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
  object(hollow).faces[1].firstOutline = -1;
  for (const std::int32_t i : {points, hollow}) {
    RecordedErrors().clear();
    Prepick(kPickObject, i, -1);
    EXPECT_EQ(DoObjectDirectionsTool(kSlot, 0, 0), 0) << i;
    EXPECT_EQ(Errors(), std::vector<int>{139031}) << i;
    ClearPickList(kSlot, picks(), 0);
  }
  // The refusal must leave the object without faces as it was, its three points included.
  EXPECT_EQ(object(points).lastFace, -1);
  EXPECT_EQ(object(points).lastPoint, 2);
}

TEST_F(TopoEdit, MakeFirstPointTakesAPointWithinTenPixels) {
  gObjectDirectionsMode = 0;
  const std::int32_t square = BuildObject({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {{0, 1, 2, 3}});
  // The corner is point 2 of the square, so a hit makes the ring start at 2.
  const Point corner = Pixel({10, 10, 0});
  struct Case {
    int dx, dy;
    std::int16_t result;
    int error;
  };
  // The tolerance applies to each axis by itself: (9, 9) is about 12.7 pixels away and still hits,
  // while (10, 0) misses, so ten itself is outside. The last row runs with point 2 already first
  // and must succeed too.
  for (const Case& c : {Case{9, 9, 1, 0}, Case{10, 0, 0, 139030}, Case{-9, -9, 1, 0}}) {
    RecordedErrors().clear();
    Prepick(kPickObject, square, -1);
    EXPECT_EQ(DoObjectDirectionsTool(kSlot, corner.h + c.dx, corner.v + c.dy), c.result) << c.dx;
    EXPECT_EQ(Errors(), c.error ? std::vector<int>{c.error} : std::vector<int>{}) << c.dx;
    if (c.result) {
      EXPECT_EQ(Ring(object(square), 0).front(), 2);
    }
    ClearPickList(kSlot, picks(), 0);
  }
}

}  // namespace
