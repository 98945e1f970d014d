// Finishing placed text by object type: surfaces, two-sided surfaces, solids, one
// object per character, and the sizes of rounded and bevelled edges.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "shell/errors.h"
#include "tests/text/placement_fixture.h"

namespace texttest {
namespace {

class Solid : public Placement {
 protected:
  std::int32_t glyphFaces_ = 0;
  std::int32_t glyphSegments_ = 0;

  std::int32_t BuildAndPlace(const std::string& text, std::uint8_t type, std::uint8_t depthAlignment = 0) {
    const std::int32_t o = MakeText(text, 2, type);
    object(o).text->depthAlignment = depthAlignment;
    Build(o);
    glyphFaces_ = object(o).lastFace + 1;
    glyphSegments_ = object(o).lastSegment + 1;
    return Place(o);
  }
  std::int32_t ObjectsInUse() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i <= *window().project.lastObject; ++i)
      if (ObjectSlotInUse(&window().project.objects[i])) ++n;
    return n;
  }
  std::int16_t TextErrors(std::int16_t index) const {
    std::int16_t n = 0;
    for (const ErrorReport& e : RecordedErrors())
      if (e.list == 147 && e.index == index) ++n;
    return n;
  }
};

TEST_F(Solid, SolidTextHasTwoCopiesAndASideFacePerSegment) {
  struct Case {
    std::uint8_t alignment;
    double low, high;
  } cases[] = {{0, 0, 6}, {1, -3, 3}, {2, -6, 0}};
  for (const Case& c : cases) {
    const std::int32_t o = BuildAndPlace("AB", 2, c.alignment);
    ASSERT_EQ(o, *window().project.lastObject);
    const ObjectRecord& r = object(o);
    ASSERT_NE(r.text, nullptr);
    EXPECT_EQ(r.lastFace + 1, 2 * glyphFaces_ + glyphSegments_);
    std::set<double> depths;
    for (std::int32_t p = 0; p <= r.lastPoint; ++p) depths.insert(std::round(r.points[p].z * 1e6) / 1e6);
    EXPECT_EQ(depths, (std::set<double>{c.low, c.high})) << int(c.alignment);
    // A closed solid: every segment has its mate.
    for (std::int32_t s = 0; s <= r.lastSegment; ++s) ASSERT_GE(r.segments[s].mate, 0);
    DeleteObject(kSlot, o, 0);
  }
}

TEST_F(Solid, SurfaceSolidHasEveryFaceTwiceTheSecondReversed) {
  const std::int32_t o = BuildAndPlace("AB", 1);
  const ObjectRecord& r = object(o);
  ASSERT_EQ(r.lastFace + 1, 2 * glyphFaces_);
  for (std::int32_t f = 0; f < glyphFaces_; ++f) {
    const SegmentRecord& s = r.segments[r.outlines[r.faces[f].firstOutline].firstSegment];
    const std::int32_t a = s.startPoint, b = r.segments[s.next].startPoint;
    // The copy runs b to a somewhere in its first outline.
    bool found = false;
    const std::int32_t first = r.outlines[r.faces[f + glyphFaces_].firstOutline].firstSegment;
    std::int32_t t = first;
    do {
      if (r.segments[t].startPoint == b && r.segments[r.segments[t].next].startPoint == a) found = true;
      t = r.segments[t].next;
    } while (t != first && !found);
    EXPECT_TRUE(found) << f;
  }
}

TEST_F(Solid, PlainObjectsWholeOrPerCharacter) {
  struct Case {
    std::uint8_t perCharacter;
    std::uint8_t type;
    std::int32_t objects;
  } cases[] = {{1, 0, 3}, {1, 2, 3}, {0, 0, 1}, {0, 2, 1}};
  for (const Case& c : cases) {
    const std::int32_t before = ObjectsInUse();
    gTextPlainObject = 1;
    gTextPerCharacter = c.perCharacter;
    ASSERT_GE(BuildAndPlace("abc", c.type), 0);
    EXPECT_EQ(ObjectsInUse() - before, c.objects) << int(c.perCharacter) << int(c.type);
    for (std::int32_t i = 0; i <= *window().project.lastObject; ++i) {
      const ObjectRecord& r = window().project.objects[i];
      if (!ObjectSlotInUse(&r)) continue;
      EXPECT_EQ(r.text, nullptr);
      EXPECT_GE(r.lastFace, 0);
      DeleteObject(kSlot, i, 0);
    }
    *window().project.lastObject = -1;
  }
}

TEST_F(Solid, RoundingSizesKeepWithinTheDepth) {
  struct Case {
    std::uint8_t front, back;
    double frontValue, backValue;
    std::uint8_t adjust;
    std::int16_t ok;
    double g, f;
  } cases[] = {
      {1, 2, 8, 3, 1, 1, 6.5, 3},    // 0.95 x 10 - 3
      {1, 2, 8, 3, 0, 0, 0, 0},      // too big without Adjust
      {1, 1, 6, 6, 1, 1, 4.75, 4.75},
      {1, 0, 12, 0, 1, 1, 9.5, 0},
      {1, 0, 12, 0, 0, 0, 0, 0},
      {2, 0, 4, 0, 0, 1, 4, 0},
  };
  for (const Case& c : cases) {
    const std::int32_t o = MakeText("A", 2, 2);
    TextObjectRecord* t = object(o).text;
    t->depth = 10;
    t->adjustRounding = c.adjust;
    t->frontRounding = {c.front, 4, c.front == 1 ? c.frontValue : 0, c.front == 2 ? c.frontValue : 0, 0};
    t->backRounding = {c.back, 4, c.back == 1 ? c.backValue : 0, c.back == 2 ? c.backValue : 0, 0};
    gCurrentTextRecord = t;
    double sizes[2] = {0, 0};
    EXPECT_EQ(LimitTextRoundingSizes(kSlot, o, sizes), c.ok);
    if (c.ok) {
      EXPECT_NEAR(sizes[0], c.g, 1e-12);
      EXPECT_NEAR(sizes[1], c.f, 1e-12);
    }
  }
  EXPECT_NEAR(TextRoundingRingAngle(1, 4), 0.3925, 1e-12);
  EXPECT_NEAR(TextRoundingRingAngle(2, 4), 0.785, 1e-12);
  EXPECT_NEAR(TextRoundingRingAngle(3, 4), 1.1775, 1e-12);
}

TEST_F(Solid, SizesThatDoNotFitAreReportedAndTheTextStaysUnrounded) {
  for (std::uint8_t adjust : {0, 1}) {
    RecordedErrors().clear();
    const std::int32_t o = MakeText("A", 2, 2);
    TextObjectRecord* t = object(o).text;
    t->depth = 10;
    t->adjustRounding = adjust;
    t->frontRounding = {1, 4, 8, 0, 0};
    t->backRounding = {2, 0, 0, 3, 0};
    Build(o);
    const std::int32_t faces = object(o).lastFace + 1, segments = object(o).lastSegment + 1;
    ASSERT_EQ(Place(o), o);
    EXPECT_EQ(object(o).lastFace + 1, 2 * faces + segments);
    EXPECT_EQ(TextErrors(7), adjust ? 0 : 1);
  }
}

}  // namespace
}  // namespace texttest
