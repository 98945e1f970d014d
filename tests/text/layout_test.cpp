// Line records and the layout of Text At Point and Text Between Points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "tests/text/placement_fixture.h"

namespace texttest {
namespace {

// Checks how text is cut into line records and where the outline points of each character land
// after placement. The placement tests set fields on the text record, call Build, then Place, and
// compare each placed point with the raw point of the same index plus an offset worked out by
// hand. CharacterOfPoints links the two sides: it gives the character a point belongs to, and so
// which advances lie before it.
class Layout : public Placement {
 public:
  // Sums the advances in front of character k, so Pen(0) is 0 and Pen(2) covers characters 0 and
  // 1. The 0.0 start value keeps the sum in double; an integer 0 would truncate at each addition.
  // It must stay public because the case lambdas call it through a Layout pointer.
  double Pen(std::int32_t k) const { return std::accumulate(advances_, advances_ + k, 0.0); }
  double Width(std::int32_t n) const { return Pen(n); }
};

TEST_F(Layout, LineRecordsDropAFinalBreakAndKeepEmptyLines) {
  struct Case {
    const char* text;
    std::int32_t lines;
    std::int16_t count;
    // First and last character of each line, both inclusive and without the break. In "a\r\rb" the
    // breaks are characters 1 and 2, so b is {3, 3}, and the empty middle line is marked {-1, -1}.
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  } cases[] = {
      {"ab\r", 1, 2, {{0, 1}}},
      {"a\r\rb", 3, 4, {{0, 0}, {-1, -1}, {3, 3}}},
      {"ab", 1, 2, {{0, 1}}},
      {"a\nb", 2, 3, {{0, 0}, {2, 2}}},
  };
  for (const Case& c : cases) {
    const std::int32_t o = MakeText(c.text, 2);
    TextObjectRecord* t = object(o).text;
    std::vector<double> advances(16, 2.0);
    EXPECT_EQ(CountTextLines(t), c.lines) << c.text;
    EXPECT_EQ(t->characterCount, c.count) << c.text;
    std::vector<TextLineRecord> lines(8);
    // Holds the index of the last record, not a count, hence the last + 1 below.
    std::int32_t last = -1;
    BuildTextLineRecords(t, advances.data(), 1.0, 2, nullptr, lines.data(), &last);
    ASSERT_EQ(last + 1, static_cast<std::int32_t>(c.ranges.size())) << c.text;
    for (std::size_t l = 0; l < c.ranges.size(); ++l) {
      EXPECT_EQ(lines[l].first, c.ranges[l].first) << c.text << " line " << l;
      EXPECT_EQ(lines[l].last, c.ranges[l].second) << c.text << " line " << l;
      // An empty line needs its own branch: with -1 for both ends the formula would give 2.0 * 1
      // instead of 0.
      const double width = lines[l].first < 0 ? 0.0 : 2.0 * (lines[l].last - lines[l].first + 1);
      EXPECT_EQ(lines[l].width, width);
    }
  }
}

TEST_F(Layout, WidthPercentageScalesOnlyTextOnAPlane) {
  for (std::int32_t kind : {2, 4}) {
    const std::int32_t o = MakeText("ab", static_cast<std::uint8_t>(kind));
    TextObjectRecord* t = object(o).text;
    std::vector<double> advances{4.0, 6.0, 0.0};
    ModelPoint pts[1] = {{3, 1, 0}};
    ObjectRecord holder{};
    // An index again: 0 means the holder has one point.
    holder.lastPoint = 0;
    holder.points = pts;
    std::vector<TextLineRecord> lines(2);
    std::int32_t last = -1;
    BuildTextLineRecords(t, advances.data(), 0.5, kind, &holder, lines.data(), &last);
    // Kind 2 halves the values, so the width 4 + 6 becomes 5 and the point's x goes from 3 to 1.5;
    // kind 4 leaves them alone. The scaling is written back into the advances and points passed
    // in.
    const double f = kind <= 3 ? 0.5 : 1.0;
    EXPECT_EQ(advances[0], 4.0 * f);
    EXPECT_EQ(lines[0].width, 10.0 * f);
    EXPECT_EQ(pts[0].x, 3.0 * f);
  }
}

// Each case lays "AB" out on the XY plane and gives where a raw point of character k lands.
TEST_F(Layout, CharactersMoveByJustificationAlignmentAndAngles) {
  const ModelPoint a{5, 7, 1};
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint8_t justification;
    std::uint8_t alignment;
    double angle;
    std::uint8_t standing;
    ModelPoint second;
    std::function<ModelPoint(const ModelPoint&, std::int32_t, Layout*)> expect;
  };
  const Case cases[] = {
      {"left top", 2, 0, 0, 0, 0, {0, 0, 0},
       [&](const ModelPoint& p, std::int32_t k, Layout* t) {
         // With alignment 0 the baseline lies 10 below the anchor; with alignment 2, in the cases
         // after this one, it runs through the anchor.
         return ModelPoint{p.x + t->Pen(k) + a.x, p.y + a.y - 10, a.z};
       }},
      {"bottom", 2, 0, 2, 0, 0, {0, 0, 0},
       [&](const ModelPoint& p, std::int32_t k, Layout* t) {
         return ModelPoint{p.x + t->Pen(k) + a.x, p.y + a.y, a.z};
       }},
      {"right at the anchor", 2, 2, 2, 0, 0, {0, 0, 0},
       [&](const ModelPoint& p, std::int32_t k, Layout* t) {
         return ModelPoint{p.x + t->Pen(k) - t->Width(2) + a.x, p.y + a.y, a.z};
       }},
      {"right at the second point", 3, 2, 2, 0, 0, {45, 7, 1},
       [&](const ModelPoint& p, std::int32_t k, Layout* t) {
         // Kind 3 takes the right edge from the second point, x = 45, where kind 2 above ends the
         // line at the anchor's x.
         return ModelPoint{p.x + t->Pen(k) - t->Width(2) + 45, p.y + a.y, a.z};
       }},
      {"string angle 90", 2, 0, 2, M_PI / 2, 0, {0, 0, 0},
       [&](const ModelPoint& p, std::int32_t k, Layout* t) {
         // A quarter turn sends (x, y) to (-y, x). The pen offset is part of x, so it turns too
         // and moves characters up the y axis; the anchor is added after the turn.
         return ModelPoint{-p.y + a.x, p.x + t->Pen(k) + a.y, a.z};
       }},
      {"standing", 2, 0, 2, 0, 1, {0, 0, 0},
       [&](const ModelPoint& p, std::int32_t k, Layout* t) {
         // Standing text keeps its run along x, but its height goes into z, so each point has the
         // anchor's y.
         return ModelPoint{p.x + t->Pen(k) + a.x, a.y, p.y + a.z};
       }},
  };
  for (const Case& c : cases) {
    const std::int32_t o = MakeText("AB", c.kind);
    TextObjectRecord* t = object(o).text;
    t->justification = c.justification;
    t->verticalAlignment = c.alignment;
    t->stringAngle = c.angle;
    t->standing = c.standing;
    Build(o);
    const std::vector<std::int32_t> of = CharacterOfPoints(o);
    ASSERT_GE(Place(o, a, c.second), 0) << c.name;
    // The object keeps its faces as placed when it is a surface.
    const ObjectRecord& r = object(o);
    for (std::size_t i = 0; i < raw_.size(); ++i) {
      const ModelPoint e = c.expect(raw_[i], of[i], this);
      ASSERT_NEAR(r.points[i].x, e.x, 1e-9) << c.name << " point " << i;
      ASSERT_NEAR(r.points[i].y, e.y, 1e-9) << c.name << " point " << i;
      ASSERT_NEAR(r.points[i].z, e.z, 1e-9) << c.name << " point " << i;
    }
  }
}

// In Nimbus Roman at the coarsest curve resolution the colon's two round dots shrink to
// a point each: the colon keeps no face and lays out as a blank, and B keeps its own
// faces and its own place.
TEST_F(Layout, ACharacterLeftWithoutFacesLaysOutAsABlank) {
  const std::int16_t roman = FindProjectFontEntry(ProjectFontTableOf(kSlot), kFontKindTrueType, 0, "Nimbus Roman");
  ASSERT_GE(roman, 0);
  const std::int32_t o = MakeText("A:B", 2);
  object(o).text->styleRuns->styles[0].font = roman;
  object(o).text->curveResolution = 4;
  object(o).text->verticalAlignment = 2;
  Build(o);
  const std::vector<std::int32_t> of = CharacterOfPoints(o);
  ASSERT_EQ(std::count(of.begin(), of.end(), 1), 0) << "the colon has no points left";
  // Without this, the loop below could pass with no point of B checked.
  ASSERT_GT(std::count(of.begin(), of.end(), 2), 0);
  EXPECT_EQ(blank_[1], 1);
  EXPECT_EQ(blank_[2], 0);
  ASSERT_GE(Place(o), 0);
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    // For B, Pen(2) includes the colon's advance, so the blank still takes up its width.
    EXPECT_NEAR(object(o).points[i].x, raw_[i].x + Pen(of[i]), 1e-9) << "point " << i << " of " << of[i];
    EXPECT_NEAR(object(o).points[i].y, raw_[i].y, 1e-9) << "point " << i;
  }
}

TEST_F(Layout, FitDoublesTheCellsFromTwiceTheFirstBearing) {
  const std::int32_t o = MakeText("AV", 3);
  object(o).text->justification = 3;
  object(o).text->verticalAlignment = 2;
  Build(o);
  const double w = advances_[0] + advances_[1];
  const std::vector<std::int32_t> of = CharacterOfPoints(o);
  ASSERT_GE(Place(o, {0, 0, 0}, {2 * w, 0, 0}), 0);
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    const std::int32_t k = of[i];
    // The second point is 2 * w away, so each cell is twice its advance while the glyph keeps its
    // size. Half an advance centres it: an advance of 6 gives a cell of 12 and 3 on either side. V
    // also starts after A's doubled cell.
    const double offset = -2 * bearings_[0] + (k == 1 ? 2 * advances_[0] : 0.0) + advances_[k] / 2;
    EXPECT_NEAR(object(o).points[i].x, raw_[i].x + offset, 1e-9);
  }
}

TEST_F(Layout, AnEmptyLineKeepsItsPitch) {
  const std::int32_t o = MakeText("a\r\rb", 2);
  Build(o);
  const std::vector<std::int32_t> of = CharacterOfPoints(o);
  ASSERT_GE(Place(o), 0);
  const double pitch = 10 * 1.2;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    // Character 3, the b, is on the third line, so it sits two pitches of 12 under the first
    // baseline, at -34. Dropping the empty line would give -22.
    const double baseline = of[i] == 0 ? -10.0 : -10.0 - 2 * pitch;
    EXPECT_NEAR(object(o).points[i].y, raw_[i].y + baseline, 1e-9);
  }
}

TEST_F(Layout, PlanesTakeTheTextAlongTheirAxes) {
  const ModelPoint p{2, 3, 0};
  const ModelPoint anchor{1, 1, 1};
  struct Case {
    std::int16_t plane;
    ModelPoint expect;
  } cases[] = {{0, {2, 4, 1}}, {1, {1, 2, 4}}, {2, {4, 1, 2}}};
  for (const Case& c : cases) {
    // The mapping overwrites its point, so each case starts from a fresh copy.
    ModelPoint q = p;
    MapTextPointToPlane(kSlot, &q, c.plane, 1.0, &anchor, 1);
    EXPECT_NEAR(q.x, c.expect.x, 1e-12) << c.plane;
    EXPECT_NEAR(q.y, c.expect.y, 1e-12) << c.plane;
    EXPECT_NEAR(q.z, c.expect.z, 1e-12) << c.plane;
  }
}

}  // namespace
}  // namespace texttest
