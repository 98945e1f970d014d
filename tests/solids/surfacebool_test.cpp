/*
 * Builds flat surface objects in a scratch project, runs BooleanSurfaceObjects on them and walks
 * the faces, outlines and segments that come out. Operands are appended to the object array, and
 * so are results, so comparing the last object index before and after a call tells how many
 * objects it made. Faces are compared by outline count and area, which leaves the tests
 * independent of where an outline starts. The new-object status, undo count and recorded errors
 * are globals that outlive a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/attributes.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/undo.h"
#include "solids/surfacebool.h"
#include "solids/worktables.h"
#include "tests/model/scratch_fixture.h"
#include "toolbox/resources.h"
#include "tools/options/toolstate.h"
#include "tests/model/reported_errors.h"

namespace {

using Outline = std::vector<ModelPoint>;

class SurfaceBoolean : public ScratchProject {
 protected:
  void SetUp() override {
    SetAlertScript(true);
    ScratchProject::SetUp();
    RecordedErrors().clear();
    // With 1, separate regions of a result become objects of their own; with 0 they are faces of
    // one object. Tests that want the latter set it themselves, and TearDown puts 1 back.
    gNewObjectsStatus = 1;
    gUndoStepCount = 0;
  }
  void TearDown() override {
    SetAlertScript(false);
    gNewObjectsStatus = 1;
    ScratchProject::TearDown();
  }

  static ObjectRecord& object(std::int32_t i) { return project().objects[i]; }
  static std::int32_t last() { return *project().lastObject; }

  // A surface object of one face per entry, each face of the given outlines.
  static std::int32_t Surface(const std::vector<std::vector<Outline>>& faces, std::int16_t colour = 7) {
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    std::int32_t index = ++*project().lastObject;
    // The arrays are reserved once, so the totals are counted first: a square with a square hole
    // gives 2 outlines and 8 points.
    std::int32_t outlines = 0, points = 0;
    for (const auto& f : faces)
      for (const Outline& o : f) ++outlines, points += static_cast<std::int32_t>(o.size());
    // The point total is passed twice because a closed ring has as many segments as points.
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, static_cast<std::int32_t>(faces.size()), outlines, points, points),
              0);
    ObjectRecord& obj = object(index);
    for (const auto& f : faces) {
      std::int32_t face = ++obj.lastFace;
      // The outlines of a face lie one after another, so links to outlines not yet written can be
      // computed from this index.
      std::int32_t firstOutline = obj.lastOutline + 1;
      auto count = static_cast<std::int32_t>(f.size());
      obj.faces[face] = {firstOutline, 0, 0};
      for (std::int32_t k = 0; k < count; ++k) {
        const Outline& ring = f[static_cast<std::size_t>(k)];
        std::int32_t outline = ++obj.lastOutline;
        std::int32_t first = obj.lastSegment + 1, n = static_cast<std::int32_t>(ring.size());
        // The modulo closes the outline ring: with firstOutline 0 and two outlines, outline 0 has
        // 1 as both neighbours, and a lone outline links to itself.
        obj.outlines[outline] = {first, 0, firstOutline + (k + count - 1) % count, firstOutline + (k + 1) % count,
                                 face};
        for (std::int32_t i = 0; i < n; ++i) {
          obj.points[++obj.lastPoint] = ring[static_cast<std::size_t>(i)];
          // Previous and next wrap within the outline: with first 4 and n 4, segment 4 gets 7 and
          // 5. The mate is -1, as a surface operand must have none.
          obj.segments[++obj.lastSegment] = {obj.lastPoint, 0, -1, first + (i + n - 1) % n, first + (i + 1) % n,
                                             outline};
        }
      }
    }
    SetAttribute(&obj.ring, kTagColor, &obj.attributes, window().attributeTable, &colour);
    obj.flagsWord = 1;
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t node = ++*project().lastGroupNode;
    InsertGroupNode(kSlot, project().groupNodes, node, kNodeObject, *project().currentGroup, index, -1, 0);
    return index;
  }

  // A square in the plane z = h (counter-clockwise seen from +z unless reversed).
  static Outline Square(double x0, double y0, double x1, double y1, bool reversed = false, double h = 0) {
    Outline o = {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}};
    // Swapping the second and fourth corners turns the direction round but keeps the starting
    // corner, so a 2 x 2 square has signed area -4 in place of 4.
    if (reversed) std::swap(o[1], o[3]);
    return o;
  }

  // The signed area of an outline in the xy plane.
  static double Area(const ObjectRecord& o, std::int32_t outline) {
    // Adds the cross products of successive points and halves the sum; z is ignored, so an upright
    // outline would give 0.
    double s = 0;
    std::int32_t first = o.outlines[outline].firstSegment, g = first;
    do {
      const ModelPoint& p = o.points[o.segments[g].startPoint];
      g = o.segments[g].next;
      const ModelPoint& q = o.points[o.segments[g].startPoint];
      s += p.x * q.y - q.x * p.y;
    } while (g != first);
    return s / 2;
  }

  // The outlines of each face of an object, by the face's outline ring.
  static std::vector<std::vector<std::int32_t>> Faces(const ObjectRecord& o) {
    std::vector<std::vector<std::int32_t>> faces;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      std::vector<std::int32_t> ring;
      std::int32_t first = o.faces[f].firstOutline, k = first;
      do {
        EXPECT_EQ(o.outlines[k].face, f);
        ring.push_back(k);
        // The limit of 100 in the loop condition ends the walk when the links do not lead back to
        // the first outline.
        k = o.outlines[k].next;
      } while (k != first && ring.size() < 100);
      faces.push_back(ring);
    }
    return faces;
  }

  // A hole runs against its outer outline, so its signed area subtracts: 100 and -4 give 96. The
  // absolute value is taken of the sum, since taking it per outline would add the hole.
  static double FaceArea(const ObjectRecord& o, const std::vector<std::int32_t>& outlines) {
    double s = 0;
    for (std::int32_t k : outlines) s += Area(o, k);
    return std::fabs(s);
  }

  std::int16_t Undo1() { return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1); }
};

TEST_F(SurfaceBoolean, DifferenceCutsAHoleInOneFace) {
  std::int32_t big = Surface({{Square(0, 0, 10, 10)}}, 9);
  std::int32_t small = Surface({{Square(4, 4, 6, 6)}});
  // Operation 2 subtracts the second operand from the first. The small square lies wholly inside
  // the big one, so one face with a hole remains.
  std::int32_t result = BooleanSurfaceObjects(kSlot, 2, big, small, 1);
  ASSERT_EQ(result, small + 1);
  EXPECT_EQ(last(), result);
  const ObjectRecord& o = object(result);
  auto faces = Faces(o);
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_EQ(faces[0].size(), 2u);
  EXPECT_NEAR(FaceArea(o, faces[0]), 96, 1e-9);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) EXPECT_EQ(o.segments[s].mate, -1);
  std::int16_t colour = 0;
  EXPECT_EQ(GetAttribute(o.ring, kTagColor, &o.attributes, window().attributeTable, &colour), 0);
  EXPECT_EQ(colour, 9) << "the first operand's colour";
  EXPECT_EQ(o.flagsWord, 1) << "the origin code";
  EXPECT_GE(o.groupNode, 0);
  EXPECT_EQ(gUndoStepCount, 1);
  EXPECT_TRUE(RecordedErrors().empty());
  // One step takes the new object away again.
  ASSERT_EQ(Undo1(), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(result)));
  EXPECT_TRUE(ObjectSlotInUse(&object(big)));
}

TEST_F(SurfaceBoolean, BadOperandsAreReportedAndChangeNothing) {
  struct Case {
    const char* name;
    std::int16_t error;
  } cases[] = {{"opposite directions", 14}, {"another plane", 14}, {"a mate", 4}, {"an open outline", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedErrors().clear();
    std::int32_t a = Surface({{Square(0, 0, 2, 2)}});
    // The first letter of the name picks the change: 'o' together with error 14 reverses the
    // square, and 'a' lifts it to z = 1. The lift applies to the mate and open outline cases too,
    // so 4 and 5 must be reported ahead of the plane error.
    std::int32_t b = Surface({{Square(1, 1, 3, 3, c.error == 14 && c.name[0] == 'o', c.name[0] == 'a' ? 1 : 0)}});
    if (c.error == 4) object(b).segments[0].mate = 2;
    if (c.error == 5) object(b).segments[0].previous = -1;
    std::int32_t before = last();
    // Refused operands give -1 and one recorded error; an empty result gives -2 and none.
    EXPECT_EQ(BooleanSurfaceObjects(kSlot, 0, a, b, 1), -1);
    EXPECT_EQ(last(), before);
    ASSERT_EQ(RecordedErrors().size(), 1u);
    EXPECT_EQ(RecordedErrors()[0].list, 132);
    EXPECT_EQ(RecordedErrors()[0].index, c.error);
  }
  EXPECT_EQ(gUndoStepCount, 0);
}

TEST_F(SurfaceBoolean, EmptyResultsBuildNothing) {
  std::int32_t a = Surface({{Square(0, 0, 2, 2)}});
  std::int32_t b = Surface({{Square(5, 5, 7, 7)}});
  std::int32_t before = last();
  EXPECT_EQ(BooleanSurfaceObjects(kSlot, 1, a, b, 1), -2);
  EXPECT_EQ(last(), before);
  // A one-way split of an object lying inside the other stops after its empty difference.
  std::int32_t inner = Surface({{Square(1, 1, 2, 2)}});
  std::int32_t outer = Surface({{Square(0, 0, 4, 4)}});
  before = last();
  // Inner minus outer is empty, but their intersection is not, so -2 shows that the operation did
  // not go on to the intersection.
  EXPECT_EQ(BooleanSurfaceObjects(kSlot, 3, inner, outer, 1), -2);
  EXPECT_EQ(last(), before);
  EXPECT_TRUE(RecordedErrors().empty());
}

TEST_F(SurfaceBoolean, SeparateRegionsByStatusOfNewObjects) {
  for (std::uint8_t status : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(status));
    gNewObjectsStatus = status;
    std::int32_t a = Surface({{Square(0, 0, 2, 2)}});
    std::int32_t b = Surface({{Square(5, 0, 7, 2)}});
    std::int32_t before = last();
    // Operation 0 is the union. The squares do not touch, so it has two regions: one object of two
    // faces under status 0, two objects of one face under status 1, where the index of the later
    // one is returned.
    std::int32_t result = BooleanSurfaceObjects(kSlot, 0, a, b, 1);
    ASSERT_GE(result, 0);
    EXPECT_EQ(result, last());
    if (status == 0) {
      EXPECT_EQ(last(), before + 1);
      EXPECT_EQ(Faces(object(result)).size(), 2u);
    } else {
      EXPECT_EQ(last(), before + 2);
      EXPECT_EQ(Faces(object(result)).size(), 1u);
      EXPECT_EQ(Faces(object(result - 1)).size(), 1u);
      EXPECT_GE(object(result - 1).groupNode, 0);
    }
    EXPECT_GE(object(result).groupNode, 0);
  }
}

TEST_F(SurfaceBoolean, AnIslandInAHoleIsAFaceOfItsOwn) {
  gNewObjectsStatus = 0;
  // The hole is given reversed, which makes the ring's area 100 - 36 = 64.
  std::int32_t ring = Surface({{Square(0, 0, 10, 10), Square(2, 2, 8, 8, true)}});
  std::int32_t island = Surface({{Square(4, 4, 6, 6)}});
  std::int32_t result = BooleanSurfaceObjects(kSlot, 0, ring, island, 1);
  ASSERT_GE(result, 0);
  const ObjectRecord& o = object(result);
  auto faces = Faces(o);
  ASSERT_EQ(faces.size(), 2u);
  std::vector<double> areas;
  for (const auto& f : faces) areas.push_back(FaceArea(o, f));
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 4, 1e-9);
  EXPECT_NEAR(areas[1], 64, 1e-9);
  EXPECT_EQ(faces[0].size() + faces[1].size(), 3u) << "the hole belongs to the face around it only";
}

TEST_F(SurfaceBoolean, SplitsAndPlanesOtherThanXY) {
  // Squares in the plane x = 5: the points come back to it.
  auto upright = [](double y0, double z0, double y1, double z1) {
    return Outline{{5, y0, z0}, {5, y1, z0}, {5, y1, z1}, {5, y0, z1}};
  };
  std::int32_t a = Surface({{upright(0, 0, 4, 4)}});
  std::int32_t b = Surface({{upright(2, 2, 6, 6)}});
  std::int32_t before = last();
  // Operation 4 builds three objects, each an undo step. The squares overlap where y and z run
  // from 2 to 4, so the middle object has four segments and its last index is 3.
  std::int32_t result = BooleanSurfaceObjects(kSlot, 4, a, b, 1);
  ASSERT_EQ(result, before + 3) << "difference, intersection and the other difference";
  for (std::int32_t k = before + 1; k <= result; ++k) {
    const ObjectRecord& o = object(k);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) EXPECT_DOUBLE_EQ(o.points[p].x, 5);
    EXPECT_EQ(o.lastFace, 0);
  }
  EXPECT_EQ(object(before + 2).lastSegment, 3) << "the intersection is a square";
  EXPECT_EQ(gUndoStepCount, 3);
}

TEST_F(SurfaceBoolean, TheBooleanMessages) {
  unsigned char text[256];
  for (std::int16_t i = 1; i <= 31; ++i) {
    GetIndString(text, 132, i);
    // The first byte holds the length and the characters follow it, without relying on a
    // terminating zero.
    std::string s(reinterpret_cast<char*>(text + 1), text[0]);
    std::string id = "\r\n***B." + std::to_string(i) + ": ";
    EXPECT_EQ(s.compare(0, id.size(), id), 0) << s;
    EXPECT_GT(s.size(), id.size() + 10);
  }
  GetIndString(text, 132, 14);
  EXPECT_NE(std::string(reinterpret_cast<char*>(text + 1), text[0]).find("not on the same plane"), std::string::npos);
}

}  // namespace
