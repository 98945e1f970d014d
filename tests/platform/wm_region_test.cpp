// The window manager's own rectangle-list regions.
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "platform/win32/user/region.h"

namespace {

using win32::RECT;
using win32::user::Region;

// Checks the set arithmetic of regions kept as lists of rectangles. Area counts the covered
// pixels, which is right only when no rectangles overlap, and Canonical checks that the list is
// sorted into separate bands. Together they show that a result covers the right pixels and is
// stored in the expected form.
int Area(const Region& r) {
  int a = 0;
  for (const RECT& x : r.Rects()) a += (x.right - x.left) * (x.bottom - x.top);
  return a;
}

bool Canonical(const Region& r) {
  const auto& v = r.Rects();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].left >= v[i].right || v[i].top >= v[i].bottom) return false;
    if (i == 0) continue;
    const RECT& a = v[i - 1];
    const RECT& b = v[i];
    // Pieces with the same top form one band: they share a bottom and leave a gap between them,
    // since touching pieces should have been merged.
    if (a.top == b.top) {
      if (a.bottom != b.bottom || a.right >= b.left) return false;  // one band, sorted, not touching
    } else if (b.top < a.bottom) {
      return false;  // bands do not overlap
    }
  }
  return true;
}

TEST(Region, CombinationsCoverTheRightPixels) {
  Region a(RECT{0, 0, 10, 10});
  Region b(RECT{5, 5, 15, 15});
  // The squares share 5 x 5 = 25 pixels: 100 + 100 - 25 = 175 for the union and 100 - 25 = 75 for
  // the difference.
  EXPECT_EQ(Area(a | b), 175);
  EXPECT_EQ(Area(a & b), 25);
  EXPECT_EQ(Area(a - b), 75);
  EXPECT_TRUE(Canonical(a | b));
  EXPECT_TRUE(Canonical(a - b));
  EXPECT_EQ((a | b).Complexity(), win32::COMPLEXREGION);
  EXPECT_EQ((a & b).Complexity(), win32::SIMPLEREGION);
  EXPECT_EQ((a - a).Complexity(), win32::NULLREGION);
  RECT box = (a | b).Box();
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 15);
}

TEST(Region, AdjacentPiecesMergeIntoOneRectangle) {
  Region r(RECT{0, 0, 10, 5});
  r |= RECT{0, 5, 10, 10};
  r |= RECT{10, 0, 20, 10};
  ASSERT_EQ(r.Rects().size(), 1u);
  EXPECT_EQ(r.Rects()[0].right, 20);
  EXPECT_EQ(r.Rects()[0].bottom, 10);
  // A hole punched and filled again leaves the same region.
  Region hole = r - Region(RECT{3, 3, 6, 6});
  // One piece above the hole, one on each side and one below.
  EXPECT_EQ(hole.Rects().size(), 4u);
  EXPECT_TRUE(Canonical(hole));
  hole |= RECT{3, 3, 6, 6};
  EXPECT_TRUE(hole == r);
}

TEST(Region, PointsOffsetsAndEmptyRectangles) {
  Region r(RECT{0, 0, 4, 4});
  r |= RECT{10, 10, 12, 12};
  EXPECT_TRUE(r.Contains({0, 0}));
  // The right and bottom edges do not belong to a rectangle, so 4 is already outside.
  EXPECT_FALSE(r.Contains({4, 0}));
  EXPECT_TRUE(r.Contains({11, 11}));
  EXPECT_FALSE(r.Contains({6, 6}));
  EXPECT_TRUE(r.Intersects(RECT{3, 3, 20, 4}));
  EXPECT_FALSE(r.Intersects(RECT{5, 5, 9, 9}));
  r.Offset(-10, 5);
  EXPECT_TRUE(r.Contains({-10, 5}));
  EXPECT_TRUE(Region(RECT{5, 5, 5, 9}).Empty());
  // A rectangle whose right lies left of its left edge counts as empty.
  EXPECT_TRUE((r & RECT{100, 100, 90, 110}).Empty());
  RECT many[] = {{0, 0, 2, 2}, {1, 1, 3, 3}, {0, 0, 1, 1}};
  Region built = Region::FromRects(many, 3);
  // The first two squares share one pixel, 4 + 4 - 1 = 7, and the third lies inside the first.
  EXPECT_EQ(Area(built), 7);
  EXPECT_TRUE(Canonical(built));
}

}  // namespace
