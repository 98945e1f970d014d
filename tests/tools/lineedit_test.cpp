// The corner helpers of the 3D Line Edit tool on point lists; the tool itself, with its
// settings from the Line Editing Options dialog, is tested in the started program
// (tests/app/lineedit_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "tools/edit/lineedit.h"

namespace {

TEST(LineCorners, CornerHelpersLeaveEndsAlone) {
  std::vector<ModelPoint> pts = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  EXPECT_EQ(BevelLineCorner(&pts, false, 0, 1, 1), 1);
  EXPECT_EQ(RoundLineCorner(&pts, false, 2, 1, 4), 1);
  EXPECT_EQ(pts.size(), 3u);
  // A closed line's first point is a corner.
  EXPECT_EQ(BevelLineCorner(&pts, true, 0, 1, 1), 1);
  EXPECT_EQ(pts.size(), 4u);
}

}  // namespace
