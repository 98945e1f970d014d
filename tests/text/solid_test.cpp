// Finishing placed text by object type: surfaces, two-sided surfaces, solids, one
// object per character, and the sizes of rounded and bevelled edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/errors.h"
#include "platform/win32/memory.h"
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

// One object per character, memory running out at each allocation of the finishing in
// turn: a failed finish leaves no character object behind, only the text it started from.
TEST_F(Solid, PerCharacterObjectsRefusedPartWayLeaveNoneBehind) {
  for (std::uint8_t type : {0, 1, 2}) {
    bool finished = false;
    for (int k = 1; k <= 400 && !finished; ++k) {
      const std::int32_t o = MakeText("abc", 2, type);
      Build(o);
      const std::int32_t before = ObjectsInUse(), lastBefore = *window().project.lastObject;
      gCurrentTextRecord = object(o).text;
      double width = 0;
      ASSERT_EQ(PrepareTextLayout(kSlot, o, advances_, &width), 1);
      gTextPlainObject = gTextPerCharacter = 1;
      win32::FailGlobalAllocForTesting(k);
      ModelPoint first{0, 0, 0}, second{0, 0, 0};
      const std::int32_t result = PlaceTextGeometry(kSlot, o, advances_, bearings_, blank_, width, &first, &second, 0);
      finished = win32::FailGlobalAllocForTesting(0) > 0;
      gTextPlainObject = gTextPerCharacter = 0;
      if (finished) {
        EXPECT_EQ(result, 1) << int(type);
        EXPECT_EQ(ObjectsInUse() - before, 2) << "three characters for the text";
      } else if (result < 0) {
        EXPECT_EQ(ObjectsInUse(), before) << int(type) << " failing allocation " << k;
        EXPECT_EQ(*window().project.lastObject, lastBefore) << int(type) << " failing allocation " << k;
      }
      for (std::int32_t i = 0; i <= *window().project.lastObject; ++i)
        if (ObjectSlotInUse(&window().project.objects[i])) DeleteObject(kSlot, i, 0);
      *window().project.lastObject = -1;
    }
    EXPECT_TRUE(finished) << int(type);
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
    // Without Adjust the depth refuses the sizes; with it even a quarter of 6.5 is too
    // wide for the glyph's strokes. Either way the solid stays unrounded.
    EXPECT_EQ(object(o).lastFace + 1, 2 * faces + segments);
    EXPECT_EQ(TextErrors(7), adjust ? 0 : 1);
    EXPECT_EQ(TextErrors(10), adjust ? 1 : 0);
  }
}

// Signed volume of a closed object: positive when its faces wind outward (clockwise
// seen from outside).
double SignedVolumeOf(const ObjectRecord& r) {
  double v = 0;
  for (std::int32_t l = 0; l <= r.lastOutline; ++l) {
    const std::int32_t first = r.outlines[l].firstSegment;
    const ModelPoint& a = r.points[r.segments[first].startPoint];
    for (std::int32_t s = r.segments[first].next; r.segments[s].next != first; s = r.segments[s].next) {
      const ModelPoint& b = r.points[r.segments[s].startPoint];
      const ModelPoint& c = r.points[r.segments[r.segments[s].next].startPoint];
      v -= (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    }
  }
  return v;
}

// A face's unit normal by Newell's sums over its first outline.
ModelPoint FaceNormalOf(const ObjectRecord& r, std::int32_t f) {
  ModelPoint n{0, 0, 0};
  const std::int32_t first = r.outlines[r.faces[f].firstOutline].firstSegment;
  std::int32_t s = first;
  do {
    const ModelPoint& a = r.points[r.segments[s].startPoint];
    const ModelPoint& b = r.points[r.segments[r.segments[s].next].startPoint];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    s = r.segments[s].next;
  } while (s != first);
  const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return l > 0 ? ModelPoint{n.x / l, n.y / l, n.z / l} : n;
}

// The sharpest edge of a solid: the least cosine between the normals of two faces that
// meet there (0 a right angle, -1 a knife edge).
double SharpestEdge(const ObjectRecord& r) {
  double least = 1;
  for (std::int32_t s = 0; s <= r.lastSegment; ++s) {
    const std::int32_t m = r.segments[s].mate;
    if (m < 0) continue;
    const std::int32_t a = r.outlines[r.segments[s].outline].face, b = r.outlines[r.segments[m].outline].face;
    const ModelPoint na = FaceNormalOf(r, a), nb = FaceNormalOf(r, b);
    least = std::min(least, na.x * nb.x + na.y * nb.y + na.z * nb.z);
  }
  return least;
}

TEST_F(Solid, RoundedAndBevelledEdgesStayInsideAClosedSolid) {
  // A hyphen is a rectangle: the front is rounded (4 edges), the back bevelled, both
  // by r, depth 6 from z 0 (back) to 6 (front).
  const double r = 0.2;
  const std::int32_t plain = BuildAndPlace("-", 2);
  ASSERT_EQ(glyphFaces_, 1);
  ASSERT_EQ(glyphSegments_, 4);
  const double plainVolume = SignedVolumeOf(object(plain));
  ASSERT_GT(plainVolume, 0);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (std::int32_t p = 0; p <= object(plain).lastPoint; ++p) {
    x0 = std::min(x0, object(plain).points[p].x), x1 = std::max(x1, object(plain).points[p].x);
    y0 = std::min(y0, object(plain).points[p].y), y1 = std::max(y1, object(plain).points[p].y);
  }
  ASSERT_GT(std::min(x1 - x0, y1 - y0), 2 * r);
  DeleteObject(kSlot, plain, 0);

  RecordedErrors().clear();
  const std::int32_t o = MakeText("-", 2, 2);
  TextObjectRecord* t = object(o).text;
  t->depth = 6;
  t->frontRounding = {1, 4, r, 0, 0};
  t->backRounding = {2, 0, 0, r, 0};
  Build(o);
  ASSERT_EQ(Place(o), o);
  EXPECT_TRUE(RecordedErrors().empty());
  const ObjectRecord& s = object(o);
  // 2 end faces, 4 sides, and per edge 4 rounded strips and 1 bevel.
  EXPECT_EQ(s.lastFace + 1, 2 + 4 + 4 * 4 + 4);
  for (std::int32_t i = 0; i <= s.lastSegment; ++i) ASSERT_GE(s.segments[i].mate, 0) << i;
  // Rounding and bevelling blunt the edges: none is sharper than the box's right angles.
  EXPECT_GE(SharpestEdge(s), -1e-9);
  const double volume = SignedVolumeOf(s);
  EXPECT_GT(volume, 0);
  EXPECT_LT(volume, plainVolume);
  std::int32_t front = 0, back = 0;
  for (std::int32_t p = 0; p <= s.lastPoint; ++p) {
    const ModelPoint& q = s.points[p];
    // How far the point lies from the nearest side's fillet axis, across and along the depth.
    const double across = std::max({x0 + r - q.x, q.x - (x1 - r), y0 + r - q.y, q.y - (y1 - r), 0.0});
    ASSERT_GE(q.z, -1e-9);
    ASSERT_LE(q.z, 6 + 1e-9);
    if (q.z > 6 - r - 1e-9) {
      ++front;
      EXPECT_NEAR(std::hypot(across, q.z - (6 - r)), r, 1e-9) << p;
    } else if (q.z < r + 1e-9) {
      ++back;
      EXPECT_NEAR(across + (r - q.z), r, 1e-9) << p;
    }
  }
  EXPECT_EQ(front, 4 * 5);
  EXPECT_EQ(back, 4 * 2);
  DeleteObject(kSlot, o, 0);

  // A radius of 0.75 x the hyphen's height fits only at half: rounded at 0.5 x the
  // radius with Adjust, refused (TXT.7) without it.
  const double wide = 0.75 * (y1 - y0);
  for (std::uint8_t adjust : {0, 1}) {
    RecordedErrors().clear();
    const std::int32_t h = MakeText("-", 2, 2);
    object(h).text->depth = 6;
    object(h).text->adjustRounding = adjust;
    object(h).text->frontRounding = {1, 2, wide, 0, 0};
    Build(h);
    ASSERT_EQ(Place(h), h);
    const ObjectRecord& q = object(h);
    EXPECT_EQ(TextErrors(7), adjust ? 0 : 1);
    EXPECT_EQ(q.lastFace + 1, adjust ? 2 + 4 + 2 * 4 : 2 + 4);
    double lowest = 6;
    for (std::int32_t p = 0; p <= q.lastPoint; ++p)
      if (q.points[p].z > 1e-9) lowest = std::min(lowest, q.points[p].z);
    EXPECT_NEAR(lowest, adjust ? 6 - 0.5 * wide : 6, 1e-9);
    DeleteObject(kSlot, h, 0);
  }
}

// The segments of a face, over all its outlines.
std::int32_t FaceSegments(const ObjectRecord& r, std::int32_t f) {
  std::int32_t n = 0;
  const std::int32_t firstOutline = r.faces[f].firstOutline;
  std::int32_t o = firstOutline;
  do {
    const std::int32_t first = r.outlines[o].firstSegment;
    std::int32_t s = first;
    do {
      ++n;
      s = r.segments[s].next;
    } while (s != first);
    o = r.outlines[o].next;
  } while (o != firstOutline);
  return n;
}

// A character of three faces ("%": two rings and the stroke) has its first and its last
// face rounded; the one between keeps its sharp edges.
TEST_F(Solid, OnlyTheFirstAndLastFacesOfACharacterAreRounded) {
  constexpr std::int16_t kEdges = 2;
  RecordedErrors().clear();
  const std::int32_t o = MakeText("%", 2, 2);
  object(o).text->depth = 6;
  object(o).text->frontRounding = {1, kEdges, 0.05, 0, 0};
  Build(o);
  const ObjectRecord& g = object(o);
  ASSERT_EQ(g.lastFace + 1, 3);
  std::int32_t all = 0;
  for (std::int32_t f = 0; f <= g.lastFace; ++f) all += FaceSegments(g, f);
  const std::int32_t ends = FaceSegments(g, 0) + FaceSegments(g, 2);
  ASSERT_LT(ends, all);
  ASSERT_EQ(Place(o), o);
  EXPECT_TRUE(RecordedErrors().empty());
  const ObjectRecord& s = object(o);
  // Two copies and the sides of every face; a strip per edge and ring step of the two rounded.
  EXPECT_EQ(s.lastFace + 1, 2 * 3 + all + kEdges * ends);
  for (std::int32_t i = 0; i <= s.lastSegment; ++i) ASSERT_GE(s.segments[i].mate, 0) << i;
  EXPECT_GT(SignedVolumeOf(s), 0);
  DeleteObject(kSlot, o, 0);
}

// A radius that insets the hyphen's short ends to a sliver thinner than 1e-6 brings the
// ring corners there together: they are one point, and the solid stays closed.
TEST_F(Solid, RingPointsCloserThanAMillionthAreOne) {
  const std::int32_t plain = BuildAndPlace("-", 2);
  double y0 = 1e9, y1 = -1e9;
  for (std::int32_t p = 0; p <= object(plain).lastPoint; ++p)
    y0 = std::min(y0, object(plain).points[p].y), y1 = std::max(y1, object(plain).points[p].y);
  DeleteObject(kSlot, plain, 0);
  RecordedErrors().clear();
  const std::int32_t o = MakeText("-", 2, 2);
  object(o).text->depth = 6;
  object(o).text->frontRounding = {1, 2, (y1 - y0) / 2 - 2e-7, 0, 0};
  Build(o);
  ASSERT_EQ(Place(o), o);
  EXPECT_TRUE(RecordedErrors().empty());
  const ObjectRecord& s = object(o);
  EXPECT_GT(s.lastFace + 1, 2 + 4) << "rounded";
  std::set<std::int32_t> used;
  for (std::int32_t i = 0; i <= s.lastSegment; ++i) {
    ASSERT_GE(s.segments[i].mate, 0) << i;
    used.insert(s.segments[i].startPoint);
  }
  for (std::int32_t a : used)
    for (std::int32_t b : used) {
      if (a >= b) continue;
      const ModelPoint& p = s.points[a];
      const ModelPoint& q = s.points[b];
      EXPECT_FALSE(std::fabs(p.x - q.x) <= 1e-6 && std::fabs(p.y - q.y) <= 1e-6 && std::fabs(p.z - q.z) <= 1e-6)
          << a << " and " << b;
    }
  EXPECT_GT(SignedVolumeOf(s), 0);
  DeleteObject(kSlot, o, 0);
}

TEST_F(Solid, RoundedGlyphsWithCurvesAndHolesStayClosed) {
  // "B" has holes and curves; whole text and one object per character.
  for (std::uint8_t perCharacter : {0, 1}) {
    RecordedErrors().clear();
    const std::int32_t before = *window().project.lastObject;
    const std::int32_t o = MakeText("AB", 2, 2);
    object(o).text->depth = 4;
    object(o).text->frontRounding = {1, 3, 0.1, 0, 0};
    object(o).text->backRounding = {2, 0, 0, 0.1, 0};
    gTextPlainObject = gTextPerCharacter = perCharacter;
    Build(o);
    Place(o);
    gTextPlainObject = gTextPerCharacter = 0;
    EXPECT_TRUE(RecordedErrors().empty());
    std::int32_t solids = 0;
    for (std::int32_t i = before + 1; i <= *window().project.lastObject; ++i) {
      const ObjectRecord& r = object(i);
      if (!ObjectSlotInUse(&r)) continue;
      ++solids;
      for (std::int32_t s = 0; s <= r.lastSegment; ++s) ASSERT_GE(r.segments[s].mate, 0) << i << " " << s;
      EXPECT_GT(SignedVolumeOf(r), 0);
      for (std::int32_t p = 0; p <= r.lastPoint; ++p) {
        EXPECT_GE(r.points[p].z, -1e-9);
        EXPECT_LE(r.points[p].z, 4 + 1e-9);
      }
    }
    EXPECT_EQ(solids, perCharacter ? 2 : 1);
    for (std::int32_t i = *window().project.lastObject; i > before; --i)
      if (ObjectSlotInUse(&object(i))) DeleteObject(kSlot, i, 0);
  }
}

}  // namespace
}  // namespace texttest
