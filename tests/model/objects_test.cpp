/*
 * Takes object records through their life in a project: arrays are grown, filled, copied, deleted
 * and, under an allocation limit, refused. Objects are addressed by index into one array shared by
 * the windows of a ring, so a record's address holds only until the next growth, while its index
 * stays good. Tree nodes refer to objects by that index, and attributes are reached through the
 * ring field of an object or face. Counters such as lastObject hold the last used index, with -1
 * for none; some tests write them directly to imitate a fuller project and put them back before
 * ending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "materials/attributes.h"
#include "model/copyname.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "project_fixture.h"
#include "views/redraw.h"

namespace {

class Objects : public ProjectTest {};

// Returns a std::string, so the text outlives the local buffer. The check is an EXPECT because a
// gtest ASSERT returns without a value, which does not compile in a function that returns one.
std::string NameOf(const ObjectRecord& o) {
  char name[32];
  EXPECT_EQ(GetObjectName(&o, o.ring, kTagName, name), 0);
  return name;
}

TEST_F(Objects, UnitCubeIsBuiltGroupedAttributedAndCopiedWithinTheProject) {
  std::int32_t cube = BuildUnitCube();
  ObjectRecord* o = &object(cube);
  // These fields hold the highest used index, not a count: 6 faces give 5, 6 faces of 4 segments
  // give 23, and 8 shared corners give 7.
  ASSERT_EQ(o->lastFace, 5);
  ASSERT_EQ(o->lastSegment, 23);
  ASSERT_EQ(o->lastPoint, 7);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    std::int32_t mate = o->segments[s].mate;
    // Two faces meet at every edge of a closed cube, so a segment pairs with one of another
    // outline and the link must lead back. This is an ASSERT because a mate of -1 would index
    // outside the array below.
    ASSERT_GE(mate, 0) << "segment " << s << " has no mate";
    EXPECT_EQ(o->segments[mate].mate, s);
    EXPECT_NE(o->segments[mate].outline, o->segments[s].outline);
  }

  // The node goes under "Group Root".
  std::int32_t node = NewNode(kNodeObject, 0, cube);
  EXPECT_EQ(object(cube).groupNode, node);
  char rootName[32];
  ASSERT_EQ(GetGroupName(kSlot, 0, kTagName, rootName), 0);
  EXPECT_STREQ(rootName, "Group Root");
  EXPECT_EQ(nodes()[0].item, node);

  // A colour on the object and one texture mapping shared by two faces.
  o = &object(cube);
  std::int16_t colour = 205;
  ASSERT_EQ(SetAttribute(&o->ring, kTagColor, &o->attributes, nullptr, &colour), 0);
  std::uint8_t mapping[82] = {};
  mapping[0] = 7;
  ASSERT_EQ(SetAttribute(&o->faces[0].ring, kTagTextureMapping, &o->attributes, nullptr, mapping), 0);
  // Face 1 takes over the mapping of face 0 instead of getting a value of its own. The loop below
  // reads it back through face 1 of each object, so a copy that lost the sharing along with the
  // value would fail there.
  ASSERT_EQ(ShareAttribute(o->faces[0].ring, &o->faces[1].ring, kTagTextureMapping, &o->attributes, nullptr), 0);
  EXPECT_EQ(HoldersShareAttribute(o->faces[0].ring, o->faces[1].ring, kTagTextureMapping, &o->attributes, nullptr), 1);
  NameObject(kSlot, cube, "Cube", 0);

  std::int32_t parent = 0;
  ASSERT_EQ(CopyGroupNodeTo(kSlot, node, kSlot, kSlot, &parent, 0), 1);
  // The parent goes in by address, so it is set to the root, 0, again before the second copy.
  parent = 0;
  ASSERT_EQ(CopyGroupNodeTo(kSlot, node, kSlot, kSlot, &parent, 0), 1);
  // Each copy takes one new slot at the end: cube + 1, then cube + 2. Both start from the original
  // node, so the second has to find "Cube Copy" taken and move on to "Cube Copy 2".
  ASSERT_EQ(*project().lastObject, cube + 2);
  EXPECT_EQ(NameOf(object(cube)), "Cube");
  EXPECT_EQ(NameOf(object(cube + 1)), "Cube Copy");
  EXPECT_EQ(NameOf(object(cube + 2)), "Cube Copy 2");

  // Row f is the outward normal of face f, so the table depends on the face order of
  // BuildUnitCube: the z pair, the y pair, then the x pair. A copy with reversed outlines would
  // flip these signs.
  const double outward[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (std::int32_t i = cube; i <= cube + 2; ++i) {
    const ObjectRecord& c = object(i);
    // The sign is dropped, so only the size of the volume is fixed here.
    EXPECT_NEAR(std::fabs(ObjectVolume(&c, nullptr)), 1.0, 1e-12);
    for (std::int32_t f = 0; f <= 5; ++f) {
      Plane plane;
      OutlinePlane(&c, c.faces[f].firstOutline, &plane);
      EXPECT_NEAR(plane.a, outward[f][0], 1e-12);
      EXPECT_NEAR(plane.b, outward[f][1], 1e-12);
      EXPECT_NEAR(plane.c, outward[f][2], 1e-12);
    }
    std::int16_t got = 0;
    EXPECT_EQ(GetAttribute(c.ring, kTagColor, &c.attributes, nullptr, &got), 0);
    EXPECT_EQ(got, 205);
    std::uint8_t map[82];
    ASSERT_EQ(GetAttribute(c.faces[1].ring, kTagTextureMapping, &c.attributes, nullptr, map), 0);
    EXPECT_EQ(map[0], 7);
    // Each copy is a node of its own in the tree, under the root.
    EXPECT_EQ(nodes()[c.groupNode].item, i);
    EXPECT_EQ(nodes()[c.groupNode].parent, 0);
  }
  EXPECT_TRUE(MemoryAlerts().empty());
}

// The normal runs against the right-hand rule: (0,0) to (1,0) to (1,1) is a left turn seen from
// +z, yet c is -1. An outward normal therefore needs points in clockwise order as seen from
// outside. With z = 0 at all four points, d is 0.
TEST_F(Objects, CounterClockwiseOutlineSeenFromAboveHasDownwardNormal) {
  std::int32_t i = NewObject();
  ASSERT_EQ(ReserveNewObjectArrays(kSlot, i, 1, 1, 4, 4), 0);
  ObjectRecord& o = object(i);
  o.points[0] = {0, 0, 0}, o.points[1] = {1, 0, 0}, o.points[2] = {1, 1, 0}, o.points[3] = {0, 1, 0};
  o.lastPoint = 3;
  AddFace(o, {0, 1, 2, 3});
  Plane plane;
  OutlinePlane(&o, 0, &plane);
  EXPECT_DOUBLE_EQ(plane.c, -1);
  EXPECT_DOUBLE_EQ(plane.d, 0);
  EXPECT_EQ(OutlinePlaneChecked(&o, 0, &plane), 1);
}

TEST_F(Objects, GrowersAllocateInChunksAndInitialiseNewRecords) {
  std::int32_t i = NewObject();
  ObjectRecord& o = object(i);
  ASSERT_EQ(GrowObjectFaces(&o, 0), 0);
  EXPECT_EQ(o.faceCapacity, 5);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(o.faces[f].firstOutline, -1);
  EXPECT_EQ(GrowObjectFaces(&o, 4), 0);
  EXPECT_EQ(o.faceCapacity, 5) << "last -1 + 4 is below 5";
  // -1 + 6 gives index 5, which five slots cannot hold, so this request does enlarge the array.
  EXPECT_EQ(GrowObjectFaces(&o, 6), 0);
  EXPECT_EQ(o.faceCapacity, 15);
  EXPECT_EQ(o.lastFace, -1) << "growers never move the last index";
  ASSERT_EQ(GrowObjectSegments(&o, 3), 0);
  // Links start at -1 because 0 would already be a valid segment index.
  EXPECT_EQ(o.segments[2].mate, -1);
  EXPECT_EQ(o.segments[2].previous, -1);
}

// Slot 3 joins the ring of kSlot and the two take turns asking for room, so a reallocation started
// from one window has to reach the objects pointer of the other.
TEST_F(Objects, ObjectArrayGrowsBy128AndMovesInEveryWindowOfTheRing) {
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  EXPECT_EQ(window(3).windowNumber, 2);
  ASSERT_EQ(GrowObjectArray(kSlot, 1), 0);
  EXPECT_EQ(*project().objectCapacity, 128);
  *project().lastObject = 126;
  ASSERT_EQ(GrowObjectArray(3, 1), 0);
  EXPECT_EQ(*project().objectCapacity, 128) << "126 + 1 still fits";
  *project().lastObject = 127;
  // 127 + 1 is index 128, one past the end of 128 slots, so another 128 are added.
  ASSERT_EQ(GrowObjectArray(3, 1), 0);
  EXPECT_EQ(*project().objectCapacity, 256);
  EXPECT_EQ(project(3).objects, project().objects);
  EXPECT_EQ(project(3).lastObject, project().lastObject) << "counters are shared cells";
  // Index 200 lies in the added half, 128 to 255, and must already read as an empty object without
  // a node.
  EXPECT_EQ(object(200).lastFace, -1);
  EXPECT_EQ(object(200).groupNode, -1);
  *project().lastObject = -1;
  DetachProjectWindow(3);
  // With slot 3 gone, kSlot is linked to itself again as a ring of one.
  window(kSlot).nextWindow = window(kSlot).previousWindow = kSlot;
}

TEST_F(Objects, IndicesStayValidWhileTheArrayMoves) {
  std::int32_t cube = BuildUnitCube();
  // Many growths of the array; the object is found again by its index.
  for (int k = 0; k < 8; ++k) ASSERT_EQ(GrowObjectArray(kSlot, 200), 0);
  *project().lastObject = 1500;
  // The request counts from lastObject, so this one asks for room up to index 2500. Afterwards
  // lastObject returns to the cube, so that the slots never filled do not count as objects.
  ASSERT_EQ(GrowObjectArray(kSlot, 1000), 0);
  *project().lastObject = cube;
  EXPECT_EQ(object(cube).lastFace, 5);
  EXPECT_NEAR(std::fabs(ObjectVolume(&object(cube), nullptr)), 1.0, 1e-12);
}

TEST_F(Objects, DeletedObjectKeepsItsSlotAndOutOfRangeIndicesAreIgnored) {
  std::int32_t a = BuildUnitCube();
  std::int32_t b = BuildUnitCube();
  // -1 and b + 1 are the nearest indices outside 0 to lastObject; neither call may touch the two
  // cubes.
  DeleteObject(kSlot, -1, 0);
  DeleteObject(kSlot, b + 1, 0);
  EXPECT_TRUE(ObjectSlotInUse(&object(a)));
  DeleteObject(kSlot, a, 0);
  // The emptied slot stays in the array: closing the gap would change the index of b, by which
  // callers and tree nodes know it.
  EXPECT_EQ(*project().lastObject, b);
  EXPECT_FALSE(ObjectSlotInUse(&object(a)));
  EXPECT_EQ(object(a).lastFace, -1);
  EXPECT_EQ(object(a).faces, nullptr);
  EXPECT_TRUE(ObjectSlotInUse(&object(b)));
}

TEST_F(Objects, DeleteAllObjectsCountsTextOnlyObjectsAndRemovesTheirNodes) {
  std::int32_t text = NewObject();
  ASSERT_EQ(NewTextObjectRecord(&object(text), true), 0);
  std::int32_t textNode = NewNode(kNodeObject, 0, text);
  std::int32_t cube = BuildUnitCube();
  std::int32_t group = NewNode(kNodeGroup2, 0, -1);
  // The cube is the only member of the group, so removing its node leaves the group empty.
  NewNode(kNodeObject, group, cube);
  DeleteAllObjects(kSlot, 0);
  EXPECT_EQ(*project().lastObject, -1);
  EXPECT_EQ(object(text).text, nullptr);
  EXPECT_EQ(nodes()[textNode].kind, kNodeFree);
  EXPECT_EQ(nodes()[group].kind, kNodeFree) << "a group left empty goes too";
  EXPECT_EQ(nodes()[0].kind, kNodeGroup) << "the root stays";
  EXPECT_EQ(nodes()[0].item, -1);
}

TEST_F(Objects, ErasingSkipsSecondKindWindowsAndWindowsThatNeverProjected) {
  std::int32_t cube = BuildUnitCube();
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 4), 0);
  // Window 2 projected the object, window 3 is of the second kind, window 4 never projected it.
  auto giveCache = [&](std::int16_t slot) {
    WindowRecord& w = window(slot);
    // Entry 0 stands for the cube. A lastPoint of 7 says its eight corners are projected; -1 after
    // the deletion says the entry was erased.
    w.projections = new ProjectionRecord[1]{};
    w.projectionCapacity = 1;
    w.lastProjection = 0;
    w.projections[0].lastPoint = 7;
    w.projections[0].bounds = {10, 20, 30, 40};
  };
  giveCache(kSlot);
  giveCache(3);
  window(3).kind = kSecondWindowKind;
  // The current window is the one without a cache, so erasing has to go round the ring to reach
  // kSlot.
  gCurrentWindow = 4;
  // Without a port nothing is drawn or invalidated; the projections say which windows erased.
  DeleteObject(kSlot, cube, 1);
  EXPECT_EQ(window(kSlot).projections[0].lastPoint, -1);
  EXPECT_EQ(window(3).projections[0].lastPoint, 7);
  for (std::int16_t s : {kSlot, std::int16_t{3}}) {
    // The caches came from new[] in this test, so they are released here with delete[], and the
    // fields are cleared before the windows are detached so that no stale pointer remains.
    delete[] window(s).projections;
    window(s).projections = nullptr;
    window(s).projectionCapacity = 0;
  }
  DetachProjectWindow(4);
  DetachProjectWindow(3);
  window(kSlot).nextWindow = window(kSlot).previousWindow = kSlot;
}

TEST_F(Objects, FailedReservationReportsThePartAndTakesTheObjectBack) {
  std::int32_t i = NewObject();
  win32::SetGlobalAllocLimitForTesting(4096);
  // 1000 points of three doubles need 24000 bytes, well over the limit of 4096, while the three
  // arrays of one record are small enough to be grown first.
  EXPECT_EQ(ReserveNewObjectArrays(kSlot, i, 1, 1, 1, 1000), 1);
  // The limit is lifted before the next ASSERT, since a failure there would leave the test with
  // the limit still set.
  win32::SetGlobalAllocLimitForTesting(0);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_EQ(MemoryAlerts()[0].a, kPartPoints);
  EXPECT_EQ(MemoryAlerts()[0].b, 1000);
  EXPECT_EQ(*project().lastObject, i - 1);
  EXPECT_EQ(object(i).faces, nullptr) << "the arrays already grown are freed";
}

TEST_F(Objects, FailedArrayGrowthLeavesArrayCapacityAndPointersAlone) {
  ASSERT_EQ(GrowObjectArray(kSlot, 1), 0);
  ObjectRecord* objects = project().objects;
  *project().lastObject = 127;
  win32::SetGlobalAllocLimitForTesting(1024);
  // With index 127 in use, one more object needs a larger array, which 1024 bytes do not allow.
  // Comparing the pointer below shows that the failed growth neither moved nor dropped the old
  // array.
  EXPECT_EQ(GrowObjectArray(kSlot, 1), 1);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(project().objects, objects);
  EXPECT_EQ(*project().objectCapacity, 128);
  *project().lastObject = -1;
}

}  // namespace
