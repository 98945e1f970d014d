// Dialog preview panes: the button row's hit test with and without Option, the zoom,
// pan and rotate tools, the Ctrl keys and the guarded pixel mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolbox/events.h"
#include "views/previewpanes.h"

namespace {

// Backs the Option key stub below. The fixture passes that function by address, so the key state
// has to live outside the test object, and SetUp clears it because it outlasts each test.
bool gPreviewTestOption = false;
bool PreviewTestOption() { return gPreviewTestOption; }

class PreviewPanes : public ::testing::Test {
 protected:
  // The test's Option key, for the test.
  ScopedPreviewOptionKey option_{PreviewTestOption};
  // The pane state is global, so each test starts from known values. The pane is 200 by 150 pixels
  // and the view 200 by 150 units, so one pixel is one unit in the tests that keep these
  // rectangles.
  void SetUp() override {
    gPreviewTestOption = false;
    pane = Rect{40, 30, 240, 180};
    // Both panes share one rectangle and one view; the tests read index 1, the pane selected at
    // the end.
    gPreviewPaneRects[0] = gPreviewPaneRects[1] = pane;
    for (double* v : {gPreviewViewRects[0], gPreviewViewRects[1]}) v[0] = -100, v[1] = -75, v[2] = 100, v[3] = 75;
    gPreviewViewType = 1;
    gPreviewViewButton = 0;
    gPreviewTool = 9;
    gPreviewCenterSet = 0;
    SelectPreviewPane(1);
  }
  Rect pane{};
};

EventRecord PreviewKey(char key, std::int16_t modifiers) {
  EventRecord e{};
  e.what = keyDown;
  e.message = static_cast<unsigned char>(key);
  e.modifiers = modifiers;
  return e;
}

// A button's number is its zero-based place in the row plus one, negated while Option is down. Low
// numbers land in gPreviewViewButton as a pending view, the later ones in gPreviewTool.
TEST_F(PreviewPanes, ButtonRowHitsByPitchAndOptionReverses) {
  const std::int32_t v = pane.bottom + 5;
  // The offset is 98 pixels and 98 / 19 is 5 whole pitches, so this is the sixth button and the
  // tool becomes 6.
  EXPECT_EQ(ClickPreviewViewButton(pane.left + 19 * 5 + 3, v, &pane, 0x1ff), 1);
  EXPECT_EQ(gPreviewTool, 6);
  gPreviewTestOption = true;
  EXPECT_EQ(ClickPreviewViewButton(pane.left + 19 * 5 + 3, v, &pane, 0x1ff), 1);
  EXPECT_EQ(gPreviewTool, -6);
  // A view button goes to the view, reversed with Option, and applying it sets the type.
  EXPECT_EQ(ClickPreviewViewButton(pane.left + 19 * 0 + 2, v, &pane, 0x1ff), 1);
  EXPECT_EQ(gPreviewViewButton, -1);
  // The click only stored -1; the view type changes when the button is applied. Button 1 reversed
  // gives type 2.
  EXPECT_EQ(ApplyPreviewViewButton(&pane, nullptr), 1);
  EXPECT_EQ(gPreviewViewType, 2);
  // Once the pending button is cleared, applying reports 0 because nothing is left to apply.
  ClearPreviewViewButton(&pane);
  EXPECT_EQ(ApplyPreviewViewButton(&pane, nullptr), 0);
  // Buttons outside the mask and points off the row do nothing.
  EXPECT_EQ(ClickPreviewViewButton(pane.left + 19 * 7 + 3, v, &pane, 0x07f), 0);
  EXPECT_EQ(ClickPreviewViewButton(pane.left + 3, pane.bottom + 25, &pane, 0x1ff), 0);
}

// Each zoom in multiplies both extents by 0.8, and 0.8 cubed is 0.512, so 200 by 150 units become
// 102.4 by 76.8. The assertions compare extents, not the position of the centre.
TEST_F(PreviewPanes, ThreeZoomInsLeaveAboutHalfTheViewCentredOnTheClick) {
  gPreviewTool = 6;
  for (int i = 0; i < 3; ++i) ClickPreviewPane(nullptr, 190, 55, &pane, nullptr);
  // Points into the global rectangle, so the check after the zoom out reads the new values without
  // fetching them again.
  const double* v = gPreviewViewRects[1];
  EXPECT_NEAR(v[2] - v[0], 200 * 0.512, 1e-9);
  EXPECT_NEAR(v[3] - v[1], 150 * 0.512, 1e-9);
  // The negative tool divides by 0.8: 102.4 becomes 128, which is 200 * 0.64.
  gPreviewTool = -6;
  ClickPreviewPane(nullptr, 140, 105, &pane, nullptr);
  EXPECT_NEAR(v[2] - v[0], 200 * 0.64, 1e-9);
}

TEST_F(PreviewPanes, RotateStartsFromTheStandardViewsAnglesAndShiftPansAlongTheLongerMove) {
  gPreviewViewType = 1;  // top
  gPreviewTool = 8;
  ClickPreviewPane(nullptr, 100, 100, &pane, nullptr);  // no button held: no step
  EXPECT_EQ(gPreviewViewType, 0);
  EXPECT_EQ(gPreviewAngles.a, 0.0);
  EXPECT_EQ(gPreviewAngles.b, 0.0);
  const double view[4] = {-100, -75, 100, 75};
  // The pointer moves 10 pixels left and 5 up, and each pixel turns the view by one degree, so the
  // angles become 10 and 5 degrees from zero.
  PreviewPaneDragStep(100, 100, 90, 95, 8, 0, 0, view, 1, false);
  EXPECT_NEAR(gPreviewAngles.a, 10 * M_PI / 180, 1e-12);
  EXPECT_NEAR(gPreviewAngles.b, 5 * M_PI / 180, 1e-12);

  // The moves are 30 across and 10 down at 2 units a pixel. With the last argument true the longer
  // one wins: the view shifts by 30 * 2 = 60 units to the left.
  PreviewPaneDragStep(100, 100, 130, 110, 7, 0, 0, view, 2, true);
  const double* v = gPreviewViewRects[1];
  EXPECT_DOUBLE_EQ(v[0], -100 - 60.0);
  EXPECT_DOUBLE_EQ(v[1], -75.0);  // the shorter vertical move is dropped
  // Here 40 down beats 5 left. The left edge is back at -100 because a step works from the
  // rectangle passed in, not from the result of the step before.
  PreviewPaneDragStep(100, 100, 95, 140, 7, 0, 0, view, 2, true);
  EXPECT_DOUBLE_EQ(v[0], -100.0);
  EXPECT_DOUBLE_EQ(v[1], -75 + 80.0);
}

// The return value tells the dialog whether the key was used: 1 for a view or zoom key with
// cmdKey, 0 for a key that is not a preview command or comes without the modifier.
TEST_F(PreviewPanes, CtrlKeysSetViewsAndLeaveOthersToTheDialog) {
  EventRecord e = PreviewKey('7', cmdKey);
  EXPECT_EQ(HandlePreviewKey(nullptr, &e, &pane, nullptr, nullptr), 1);
  EXPECT_EQ(gPreviewViewType, 2);
  ModelPoint p{3, 4, 5};
  ProjectPreviewPoint3D(&p);
  EXPECT_EQ(p.x, -3);  // x and depth mirrored, y kept
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(p.z, -5);
  e = PreviewKey('.', cmdKey);
  EXPECT_EQ(HandlePreviewKey(nullptr, &e, &pane, nullptr, nullptr), 0);
  e = PreviewKey('6', 0);
  EXPECT_EQ(HandlePreviewKey(nullptr, &e, &pane, nullptr, nullptr), 0);
  e = PreviewKey('2', cmdKey);
  EXPECT_EQ(HandlePreviewKey(nullptr, &e, &pane, nullptr, nullptr), 1);
  EXPECT_EQ(gPreviewViewType, 0);
  EXPECT_NEAR(gPreviewAngles.a, M_PI / 4, 1e-12);
  e = PreviewKey('[', cmdKey);
  EXPECT_EQ(HandlePreviewKey(nullptr, &e, &pane, nullptr, nullptr), 1);
  // The bracket key makes one zoom in, 200 * 0.8 = 160 units wide.
  EXPECT_NEAR(gPreviewViewRects[1][2] - gPreviewViewRects[1][0], 160, 1e-9);
  EXPECT_EQ(gPreviewTool, 9) << "the zoom tool lasts one step";
}

// The wanted points use three different coordinates, so a swapped axis or a wrong sign shows up.
// Type 3, for example, turns (1, 2, 3) into (y, z, x) = (2, 3, 1).
TEST_F(PreviewPanes, ViewTransformsAndClampedMapping) {
  const struct {
    std::uint8_t type;
    ModelPoint want;
  } cases[] = {{1, {1, 2, 3}}, {3, {2, 3, 1}}, {4, {-2, 3, -1}}, {5, {1, 3, -2}}, {6, {-1, 3, 2}}};
  for (const auto& c : cases) {
    gPreviewViewType = c.type;
    ModelPoint p{1, 2, 3};
    ProjectPreviewPoint3D(&p);
    EXPECT_EQ(p.x, c.want.x) << int(c.type);
    EXPECT_EQ(p.y, c.want.y) << int(c.type);
    EXPECT_EQ(p.z, c.want.z) << int(c.type);
  }
  gPreviewViewType = 1;
  // View y grows upwards and pane v downwards, so the corner with the least x and greatest y is
  // the pane's top left.
  ModelPoint corner{-100, 75, 0};
  std::int32_t h = 0, v = 0;
  PreviewPointToPane(&corner, &h, &v, 0);
  EXPECT_EQ(h, pane.left);
  EXPECT_EQ(v, pane.top);
  // Converting such doubles straight to an integer is undefined in C++, so the mapping has to
  // bound them first; the limit checked is 2^30.
  for (double bad : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    ModelPoint far{bad, bad, 0};
    PreviewPointToPane(&far, &h, &v, 0);
    EXPECT_LE(std::abs(static_cast<double>(h)), 1073741824.0);
    EXPECT_LE(std::abs(static_cast<double>(v)), 1073741824.0);
  }
}

// A pane pixel taken back onto a plane lands on the point it shows, in every view type.
TEST_F(PreviewPanes, PanePointsGoBackOntoThePlaneInEveryView) {
  // The view is now 20 by 15 units in 200 by 150 pixels, so a pixel covers 0.1 unit. That rounding
  // is why the round trip is compared within 0.25.
  for (double* v : {gPreviewViewRects[0], gPreviewViewRects[1]}) v[0] = -10, v[1] = -7.5, v[2] = 10, v[3] = 7.5;
  SelectPreviewPane(1);
  SetPreviewAngles(0.5235987755982988, 1.0471975511965976);
  const ModelPoint reference{3, -2, 5};
  // Planes through the reference, each met by every line of sight; the point lies on it.
  const struct {
    std::uint8_t type;
    ModelPoint normal, offset;
  } cases[] = {{0, {1, 2, 3}, {2, -1, 0}}, {1, {0, 0, 1}, {2, -1, 0}}, {2, {0, 0, 1}, {2, -1, 0}},
               {3, {1, 0, 0}, {0, 2, -1}}, {4, {1, 0, 0}, {0, 2, -1}}, {5, {0, 1, 0}, {2, 0, -1}},
               {6, {0, 1, 0}, {2, 0, -1}}};
  // Each offset is perpendicular to its normal, which keeps the wanted point on the plane: for
  // type 0, 1 * 2 + 2 * -1 + 3 * 0 = 0. In the other types the normal runs along the line of
  // sight.
  for (const auto& c : cases) {
    gPreviewViewType = c.type;
    const ModelPoint want{reference.x + c.offset.x, reference.y + c.offset.y, reference.z + c.offset.z};
    // PreviewPointToPane takes a pointer it may write through, so it gets a copy and the expected
    // point stays as computed.
    ModelPoint shown = want;
    std::int32_t h = 0, v = 0;
    PreviewPointToPane(&shown, &h, &v, 0);
    Point pixel{static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)};
    ModelPoint out{};
    ASSERT_EQ(PanePointToPlane(&pixel, nullptr, &c.normal, &reference, &out), 1) << int(c.type);
    EXPECT_NEAR(out.x, want.x, 0.25) << int(c.type);
    EXPECT_NEAR(out.y, want.y, 0.25) << int(c.type);
    EXPECT_NEAR(out.z, want.z, 0.25) << int(c.type);
  }
}

}  // namespace
