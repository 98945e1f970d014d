// View control, the perspective camera, named views, rulers and the view and plane
// tools, on the headless model window of the views fixture.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/strings.h"
#include "base/units.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "shell/docwindows.h"
#include "shell/viewtools.h"
#include "tests/views/views_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/shapes.h"
#include "ui/prompts.h"
#include "views/awaiting.h"
#include "views/camera.h"
#include "views/namedviews.h"
#include "views/projectpoints.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"
#include "views/zoomsettings.h"

namespace viewstest {
namespace {

// Runs the view functions on a headless window and compares the view rectangle, camera, ruler
// layout or drawn pixels with numbers worked out by hand. The base fixture starts from an
// axonometric view straight down, 800 by 600 units around the origin, with an empty history; the
// fixtures derived from it add tiled windows and ruler setup. Tests write the shared window record
// directly, call the function under test on its slot and read the same record back. The view
// rectangle is held as left, bottom, right, top with y upward, while window pixels count downward,
// and matrices are derived from the record, so direct changes are followed by a rebuild where
// projection depends on them.
class ViewControl : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    RecordedErrors().clear();
    WindowRecord& w = window();
    w.unitFormat->accuracy = 0.001;
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    // -1 stands for a free view, one that is none of the standard views.
    w.standardView = -1;
    w.projectionKind = kAxonometric;
    SetRect(-400, -300, 400, 300);
    // The index is that of the newest history entry, so -1 means there is none.
    w.viewHistoryIndex = -1;
  }
  // Writes the rectangle straight into the record and rebuilds the matrices from it, so that
  // points projected afterwards match the new rectangle.
  static void SetRect(double x0, double y0, double x1, double y1) {
    WindowRecord& w = window();
    const double r[4] = {x0, y0, x1, y1};
    std::memcpy(w.viewRect, r, sizeof r);
    BuildViewMatrices(&w);
  }
  static void ExpectRect(const double* r, double x0, double y0, double x1, double y1, double tolerance = 1e-9) {
    EXPECT_NEAR(r[0], x0, tolerance);
    EXPECT_NEAR(r[1], y0, tolerance);
    EXPECT_NEAR(r[2], x1, tolerance);
    EXPECT_NEAR(r[3], y1, tolerance);
  }
  // Tells whether an error of list 128 with this index was recorded since setup cleared the list;
  // errors of other lists are ignored.
  static bool Reported(std::int16_t index) {
    for (const ErrorReport& e : RecordedErrors())
      if (e.list == 128 && e.index == index) return true;
    return false;
  }
};

TEST_F(ViewControl, AMarkedWindowRecomputesItsWholeView) {
  WindowRecord& w = window();
  // Cleared first, so the ones found below can only come from the call.
  for (std::int16_t& changed : w.viewChanged) changed = 0;
  MarkWindowRedraw(kSlot);
  for (std::int16_t changed : w.viewChanged) EXPECT_EQ(changed, 1);
  MarkWindowRedraw(-1);  // no window: nothing happens
  MarkWindowRedraw(gWindowSlotCount);
}

TEST_F(ViewControl, HistoryKeepsThirtyViewsAndWalksBack) {
  WindowRecord& w = window();
  std::vector<std::vector<double>> seen;
  // Zooming 31 times saves 31 views, one more than the history holds. seen[0] drops out, the index
  // stops at 29, and seen[30] is the view just before the last zoom.
  for (int i = 0; i < 31; ++i) {
    seen.push_back({w.viewRect[0], w.viewRect[1], w.viewRect[2], w.viewRect[3]});
    // A different centre each time makes every saved rectangle distinct, so a step back to the
    // wrong entry would show.
    ASSERT_EQ(ZoomAboutPoint(kSlot, i, 0, 0.9), 1);
  }
  EXPECT_EQ(w.viewHistoryIndex, 29);
  // Thirty steps lead from seen[30] back to seen[1]; seen[0] is gone, so the next call finds
  // nothing and returns 0.
  for (int i = 30; i >= 1; --i) {
    ASSERT_EQ(PreviousView(kSlot), 1) << i;
    ExpectRect(w.viewRect, seen[i][0], seen[i][1], seen[i][2], seen[i][3]);
  }
  EXPECT_EQ(PreviousView(kSlot), 0);
  HomeView(kSlot);
  EXPECT_EQ(w.viewHistoryIndex, -1);
}

TEST_F(ViewControl, ZoomBelowTheAccuracyIsRefusedWithTheViewKept) {
  WindowRecord& w = window();
  // The width would become 800 * 1e-6 = 0.0008, below the accuracy of 0.001 set by the fixture.
  EXPECT_EQ(ZoomAboutPoint(kSlot, 0, 0, 1e-6), 0);
  EXPECT_TRUE(Reported(29));
  ExpectRect(w.viewRect, -400, -300, 400, 300);
  EXPECT_EQ(w.viewHistoryIndex, 0) << "the refused change keeps its history entry";
  // The strip's factors: in by 0.75 of the size, out by 1 / 0.75.
  EXPECT_EQ(ZoomAboutPoint(kSlot, 0, 0, kDefaultZoomInFactor), 1);
  ExpectRect(w.viewRect, -300, -225, 300, 225);
  EXPECT_EQ(ZoomAboutPoint(kSlot, 0, 0, 1 / kDefaultZoomOutFactor), 1);
  ExpectRect(w.viewRect, -400, -300, 400, 300);
}

TEST_F(ViewControl, ExtentsOfOneObjectKeepTheWindowsProportionsCentred) {
  WindowRecord& w = window();
  w.drawingRect = Rect{0, 0, 800, 400};
  SetRect(-400, -200, 400, 200);
  // The second triple is the size, so the box runs from 10 to 40 in x and from 20 to 80 in y, with
  // its centre at (25, 50). Its height decides the fit, since its width of 30 needs far less room
  // in a 2:1 window.
  Box({10, 20, 0}, {30, 60, 5}, true, 1);
  const double saved = gFitBorderFraction;
  // The fraction is a global that other tests read too, so it is put back right after the one call
  // that needs it.
  gFitBorderFraction = 0.05;
  ZoomToExtents(kSlot);
  gFitBorderFraction = saved;
  // 60 high with 5 % on each side is 63; the width follows the 2:1 window.
  ExpectRect(w.viewRect, 25 - 63, 50 - 31.5, 25 + 63, 50 + 31.5, 1e-9);
}

// Tile windows on one project: Top, Front and Right Side as Tile Windows > Open
// leaves them (angles in degrees), and a free view.
class TileViews : public ViewControl {
 protected:
  struct TileView {
    double angles[3];
    std::int16_t standardView;
    std::uint8_t negativeSide;
  };
  // In slot order: Top has code 0, Front 2, Right Side 1, and the free view -1.
  static constexpr TileView kTileViews[4] = {
      {{0, 0, 0}, 0, 0}, {{90, 270, 90}, 2, 1}, {{90, 90, 0}, 1, 0}, {{60, 0, 30}, -1, 0}};

  void SetUp() override {
    ViewControl::SetUp();
    // Tile 0 is the window the base fixture opened. The others share its project, so the one box
    // added at the end is seen by all four.
    for (std::int16_t t = 0; t < 4; ++t) {
      const auto slot = static_cast<std::int16_t>(kSlot + t);
      if (t > 0) {
        ASSERT_EQ(InitSharedWindowRecord(kSlot, slot), 0);
        OpenWindow(slot);
      }
      WindowRecord& w = window(slot);
      for (int i = 0; i < 3; ++i) w.viewAngles[i] = kTileViews[t].angles[i] * std::acos(-1.0) / 180;
      w.standardView = kTileViews[t].standardView;
      w.negativeSide = kTileViews[t].negativeSide;
      w.projectionKind = kAxonometric;
      // Each starts somewhere else, at its own scale.
      const double r[4] = {-100.0 * (t + 1), -75.0 * (t + 1), 300, 225};
      std::memcpy(w.viewRect, r, sizeof r);
      BuildViewMatrices(&w);
      // Cleared so that a 1 found after aligning comes from the alignment, and a 0 shows that a
      // window was left alone.
      w.recomputeDisplay = 0;
    }
    Drain();
    Box({10, 20, 0}, {30, 60, 45}, true, 1);
  }

  // Model units per pixel, taken across the width.
  static double Scale(std::int16_t slot) {
    const WindowRecord& w = window(slot);
    return (w.viewRect[2] - w.viewRect[0]) / (w.drawingRect.right - w.drawingRect.left);
  }
  // The box's corner in the window's pixels (x right, y up from the bottom).
  static void CornerPixel(std::int16_t slot, int corner, double* x, double* y) {
    // The three bits of corner choose x from 10 and 40, y from 20 and 80, and z from 0 and 45:
    // corner 5 is (40, 20, 45).
    ModelPoint p{10.0 + 30 * (corner & 1), 20.0 + 60 * ((corner >> 1) & 1), 45.0 * ((corner >> 2) & 1)};
    // The point is projected in place, so from here on its x and y are view coordinates,
    // comparable with the view rectangle.
    ProjectToView(slot, &p);
    const WindowRecord& w = window(slot);
    *x = (p.x - w.viewRect[0]) / Scale(slot);
    *y = (p.y - w.viewRect[1]) / Scale(slot);
  }
  // Checks that all eight corners of the box fall within the drawing area of this window, edges
  // included.
  static void ExpectBoxInside(std::int16_t slot) {
    const WindowRecord& w = window(slot);
    for (int c = 0; c < 8; ++c) {
      double x = 0, y = 0;
      CornerPixel(slot, c, &x, &y);
      EXPECT_GE(x, 0) << slot;
      EXPECT_LE(x, w.drawingRect.right - w.drawingRect.left) << slot;
      EXPECT_GE(y, 0) << slot;
      EXPECT_LE(y, w.drawingRect.bottom - w.drawingRect.top) << slot;
    }
  }
  // A redraw needs all three: the display marked for recomputing, every part of the view marked as
  // changed, and an update region that is not empty.
  static void ExpectRedrawn(std::int16_t slot) {
    const WindowRecord& w = window(slot);
    EXPECT_EQ(w.recomputeDisplay, 1) << slot;
    for (std::int16_t changed : w.viewChanged) EXPECT_EQ(changed, 1) << slot;
    EXPECT_FALSE(EmptyRgn(GetWindowUpdateRgn(w.window))) << slot;
  }
};

TEST_F(TileViews, AlignedTilesShareOneScaleAndLineUpTheirSharedAxes) {
  // The position in the array gives the tile its part: Top, Front, Right Side, then the free view.
  // -1 leaves a part out, as the next test does.
  const std::int16_t tiles[4] = {kSlot, kSlot + 1, kSlot + 2, kSlot + 3};
  AlignTileViews(tiles);
  const std::int16_t top = tiles[0], front = tiles[1], side = tiles[2];
  EXPECT_NEAR(Scale(front), Scale(top), 1e-9);
  EXPECT_NEAR(Scale(side), Scale(top), 1e-9);
  // Every corner stands in the same column of Top and Front and the same row of
  // Front and Right Side.
  for (int c = 0; c < 8; ++c) {
    // Pixels are compared, not view rectangles: tiles line up on screen only if both the scale and
    // the offset of the shared axis agree.
    double tx, ty, fx, fy, sx, sy;
    CornerPixel(top, c, &tx, &ty);
    CornerPixel(front, c, &fx, &fy);
    CornerPixel(side, c, &sx, &sy);
    EXPECT_NEAR(tx, fx, 1e-6) << c;
    EXPECT_NEAR(fy, sy, 1e-6) << c;
  }
  for (std::int16_t slot : tiles) {
    ExpectBoxInside(slot);
    ExpectRedrawn(slot);
  }
  // The free view is fitted to the model on its own: its scale is not the others'.
  EXPECT_GT(std::fabs(Scale(tiles[3]) - Scale(top)), 1e-3);
}

TEST_F(TileViews, WithoutFrontTopAndRightSideShareTheScaleAndATurnedTileOnlyZooms) {
  // Front is left out although its window is open, so the alignment must go by the array and not
  // by the open windows.
  const std::int16_t tiles[4] = {kSlot, -1, kSlot + 2, kSlot + 3};
  const double frontBefore[4] = {window(kSlot + 1).viewRect[0], window(kSlot + 1).viewRect[1],
                                 window(kSlot + 1).viewRect[2], window(kSlot + 1).viewRect[3]};
  AlignTileViews(tiles);
  // The model's y runs up Top and across Right Side: one length of it, one scale.
  EXPECT_NEAR(Scale(kSlot + 2), Scale(kSlot), 1e-9);
  for (std::int16_t slot : {tiles[0], tiles[2], tiles[3]}) {
    ExpectBoxInside(slot);
    ExpectRedrawn(slot);
  }
  ExpectRect(window(kSlot + 1).viewRect, frontBefore[0], frontBefore[1], frontBefore[2], frontBefore[3]);
  EXPECT_EQ(window(kSlot + 1).recomputeDisplay, 0) << "the window left out is not redrawn";

  // Top turned away from its side is zoomed but not lined up with Front.
  WindowRecord& t = window(kSlot);
  // Half a radian about z, with the standard code removed. The model's x no longer runs straight
  // across this tile, so it has no column to share with Front, while Front and Right Side still
  // share their scale.
  t.viewAngles[2] = 0.5;
  t.standardView = -1;
  BuildViewMatrices(&t);
  const std::int16_t all[4] = {kSlot, kSlot + 1, kSlot + 2, kSlot + 3};
  AlignTileViews(all);
  ExpectBoxInside(kSlot);
  EXPECT_NEAR(Scale(kSlot + 2), Scale(kSlot + 1), 1e-9);
  EXPECT_GT(std::fabs(Scale(kSlot) - Scale(kSlot + 1)), 1e-3);
}

TEST_F(ViewControl, PansSnapToWholePixels) {
  WindowRecord& w = window();
  struct Case {
    double pixels;
    double moved;
  };
  // At one unit a pixel the move is the pixel count rounded to the nearest whole number, with
  // negative values treated alike: 0.4 gives 0, -0.6 gives -1 and 2.49 gives 2.
  for (const Case& c : {Case{0.4, 0}, Case{0.6, 1}, Case{-0.6, -1}, Case{2.49, 2}}) {
    SetRect(-400, -300, 400, 300);
    PanView(kSlot, c.pixels, 0);
    EXPECT_NEAR(w.viewRect[0], -400 + c.moved, 1e-12) << c.pixels;
    // The view already carries the sideways pan here; only the bottom edge is checked, which that
    // pan must not have moved.
    PanView(kSlot, 0, c.pixels);
    EXPECT_NEAR(w.viewRect[1], -300 + c.moved, 1e-12) << c.pixels;
  }
}

TEST_F(ViewControl, ArrowsStepATwelfthAndPagesAWholeArea) {
  WindowRecord& w = window();
  w.drawingRect = Rect{0, 0, 600, 600};
  SetRect(0, 0, 1200, 1200);  // two units a pixel
  ASSERT_EQ(CreateWindowScrollBars(kSlot), 0);
  // Part 21 is the arrow towards larger values. A twelfth of 600 pixels is 50, which at two units
  // a pixel is 100 units.
  ScrollBarAction(w.horizontalBar, 21);
  EXPECT_NEAR(w.viewRect[0], 100, 1e-9) << "50 pixels to the right";
  // Part 23 is the page area. A page is the whole 600 pixels, 1200 units, and screen down is
  // negative y.
  ScrollBarAction(w.verticalBar, 23);
  EXPECT_NEAR(w.viewRect[1], -1200, 1e-9) << "a page down moves the view to smaller y";
  // The bars' values are the view centre, clamped to the bar's range.
  SetRect(1e9, -1e9, 1e9 + 10, -1e9 + 10);
  // Centres around 1e9 lie far outside the range of the bars, so each value must stop at an end.
  UpdateScrollBarValues(kSlot);
  EXPECT_EQ(GetControlValue(w.horizontalBar), GetControlMaximum(w.horizontalBar));
  EXPECT_EQ(GetControlValue(w.verticalBar), GetControlMinimum(w.verticalBar));
}

TEST_F(ViewControl, APanMovesTheCachedPointsInsteadOfReprojecting) {
  WindowRecord& w = window();
  const std::int32_t box = Box({-50, -50, 0}, {100, 100, 40}, true, 1);
  // Fills the cached points before the pan; without them there would be nothing to move.
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, box, 0), 0);
  // Copied because the pan changes the cached points. Eight corners with two coordinates each make
  // 16 numbers.
  const std::vector<std::int32_t> before(w.projections[box].points, w.projections[box].points + 16);
  PanView(kSlot, 37, 0);  // one unit a pixel: 37 pixels
  const ProjectionRecord& r = w.projections[box];
  for (int k = 0; k < 8; ++k) {
    // The view moves right over the model, so the drawn points move left by the same 37 pixels and
    // their vertical coordinates stay.
    EXPECT_EQ(r.points[2 * k], before[2 * k] - 37);
    EXPECT_EQ(r.points[2 * k + 1], before[2 * k + 1]);
  }
  // What a fresh projection gives under the moved view.
  ProjectionRecord fresh{};
  // The record is separate from the cached one, so it is initialised before the projection fills
  // it and freed at the end of the test.
  InitProjectionRecord(&fresh);
  ASSERT_EQ(ProjectObjectPoints(kSlot, box, &fresh), 1);
  // Exact equality holds only because a pan moves by whole pixels; a fraction could round
  // differently in a fresh projection.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(fresh.points[k], r.points[k]);
  FreeProjectionRecord(&fresh);
}

TEST_F(ViewControl, GrownWindowsKeepTheirView) {
  WindowRecord& w = window();
  SetRect(-100, -75, 100, 75);
  SizeWindow(w.window, kWidth + 15 + 200, kHeight + 15, 1);
  // Set to the size before growing, so that the resize sees the difference between the old area
  // and the new window.
  w.drawingRect = Rect{0, 0, kWidth, kHeight};
  AdjustViewAfterResize(kSlot);
  // The modeling window: the same centre, the old rectangle still whole.
  EXPECT_NEAR((w.viewRect[0] + w.viewRect[2]) / 2, 0, 1e-9);
  EXPECT_NEAR((w.viewRect[1] + w.viewRect[3]) / 2, 0, 1e-9);
  // The rectangle may only grow around its centre, so its left and bottom edges lie at or beyond
  // the old ones.
  EXPECT_LE(w.viewRect[0], -100 + 1e-9);
  EXPECT_LE(w.viewRect[1], -75 + 1e-9);
  EXPECT_EQ(w.drawingRect.right, kWidth + 200);
  EXPECT_EQ(w.namedViews->lastIndex, -1) << "the scratch view is gone";
  // Another kind of window keeps its top-left corner and its scale.
  w.kind = kSecondWindowKind;
  SetRect(-100, -75, 100, 75);
  // Units per pixel before the second resize, measured in the area that the first one left 200
  // pixels wider.
  const double unit = 200.0 / (w.drawingRect.right - w.drawingRect.left);
  // The width shrinks by 200 pixels while the height grows by 100, so keeping both the scale and
  // the top-left corner is tested in two directions at once.
  SizeWindow(w.window, kWidth + 15, kHeight + 15 + 100, 1);
  AdjustViewAfterResize(kSlot);
  w.kind = kModelWindowKind;
  EXPECT_NEAR(w.viewRect[0], -100, 1e-9);
  EXPECT_NEAR(w.viewRect[3], 75, 1e-9);
  EXPECT_NEAR((w.viewRect[2] - w.viewRect[0]) / (w.drawingRect.right - w.drawingRect.left), unit, 1e-9);
}

TEST_F(ViewControl, FitHitherYonKeepsCoincidingHandles) {
  WindowRecord& w = window();
  Box({-10, -10, -10}, {20, 20, 20}, true, 1);
  w.projectionKind = kPerspective;
  w.viewAngle = 0.5;
  w.centreOfInterest = {0, 0, 0};
  // The eye is 100 above the centre of a box reaching from -10 to 10, so the nearest face is 90
  // away and the farthest 110. The planes then lie at 0.9 * 90 = 81 and 1.1 * 110 = 121.
  w.viewPoint = {0, 0, 100};
  w.spin = 0;
  BuildViewMatrices(&w);
  CameraBlock block;
  GetCameraBlock(&w, &block);
  // Two equal points have no direction between them. Dividing by their distance would give NaN,
  // which the finite check at the end would catch.
  block.further[0] = block.further[1] = {0, 0, 0};
  FitHitherYon(kSlot, &block);
  EXPECT_NEAR(block.hither, 0.9 * 90, 1e-9);
  EXPECT_NEAR(block.yon, 1.1 * 110, 1e-9);
  for (const ModelPoint& p : block.further) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

class Camera : public ViewControl {};

TEST_F(Camera, EyeAndTargetFromAParallelView) {
  WindowRecord& w = window();
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  // The centre is ((-50 + 150) / 2, (-20 + 80) / 2) = (50, 30), and the larger side, 200, becomes
  // the distance of the eye above it.
  SetRect(-50, -20, 150, 80);
  SetEyeAndTargetFromView(kSlot);
  EXPECT_NEAR(w.centreOfInterest.x, 50, 1e-9);
  EXPECT_NEAR(w.centreOfInterest.y, 30, 1e-9);
  EXPECT_NEAR(w.centreOfInterest.z, 0, 1e-9);
  EXPECT_NEAR(w.viewPoint.x, 50, 1e-9);
  EXPECT_NEAR(w.viewPoint.y, 30, 1e-9);
  EXPECT_NEAR(w.viewPoint.z, 200, 1e-9);
  EXPECT_NEAR(w.spin, 0, 1e-12);
  // Back again: the eye straight above gives the top view.
  w.viewAngles[0] = 0.3;
  // The angle of 0.3 is stale on purpose: it must be replaced, not kept. An eye straight above its
  // target leaves the horizontal direction undefined, and the result is still expected to be
  // exactly zero.
  SetViewFromEyeAndTarget(kSlot);
  EXPECT_EQ(w.viewAngles[0], 0);
  EXPECT_EQ(w.viewAngles[1], 0);
  EXPECT_EQ(w.viewAngles[2], 0);
}

TEST_F(Camera, CentringOnTheTargetScalesTheLargerSide) {
  WindowRecord& w = window();
  w.projectionKind = kAxonometric;
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  SetRect(0, 0, 300, 150);
  w.centreOfInterest = {10, 20, 0};
  w.viewPoint = {10, 20, 500};
  // The eye is 500 from the target, so the larger side grows from 300 to 500 and the other by the
  // same factor, from 150 to 250.
  CenterViewOnTarget(kSlot);
  EXPECT_NEAR(w.viewRect[2] - w.viewRect[0], 500, 1e-9);
  EXPECT_NEAR(w.viewRect[3] - w.viewRect[1], 250, 1e-9);
  // An eye on its target keeps the size.
  w.viewPoint = w.centreOfInterest;
  // The distance is now zero; scaling to it would collapse the rectangle, so the former width of
  // 500 has to remain.
  CenterViewOnTarget(kSlot);
  EXPECT_NEAR(w.viewRect[2] - w.viewRect[0], 500, 1e-9);
  EXPECT_TRUE(std::isfinite(w.viewRect[0]));
}

TEST_F(Camera, FittingTwiceMovesNothingAndOnePointKeepsTheDepth) {
  WindowRecord& w = window();
  Box({-30, -20, 0}, {60, 40, 25}, true, 1);
  w.projectionKind = kPerspective;
  w.viewAngle = 0.4;
  w.centreOfInterest = {5, 5, 0};
  w.viewPoint = {300, -200, 250};
  w.spin = 0;
  SetRect(-100, -75, 100, 75);
  FitPerspectiveToExtents(kSlot, 0.05, 0);
  // The result of the first fit is the reference: a second fit with the same border must find the
  // eye already in place and not creep further.
  const ModelPoint eye = w.viewPoint, target = w.centreOfInterest;
  FitPerspectiveToExtents(kSlot, 0.05, 0);
  EXPECT_NEAR(w.viewPoint.x, eye.x, 1e-9);
  EXPECT_NEAR(w.viewPoint.y, eye.y, 1e-9);
  EXPECT_NEAR(w.viewPoint.z, eye.z, 1e-9);
  EXPECT_NEAR(w.centreOfInterest.x, target.x, 1e-9);
  EXPECT_GT(w.yon, w.hither);
  // Every corner lies within the window.
  for (int i = 0; i < 8; ++i) {
    // The box is the first object made, so it is object 0, and its eight points are its corners.
    Point p{};
    WorldToWindowPoint(kSlot, &object(0).points[i], &p);
    EXPECT_GE(p.h, w.drawingRect.left);
    EXPECT_LE(p.h, w.drawingRect.right);
    EXPECT_GE(p.v, w.drawingRect.top);
    EXPECT_LE(p.v, w.drawingRect.bottom);
  }
  // A single point has no side lines: the depth stays, nothing turns non-finite.
  const std::int32_t dot = NewObject(0, 0, 0, 1);
  object(dot).points[0] = {0, 0, 0};
  // lastPoint is the index of the last point, so 0 means one point and the -1 below means none.
  object(dot).lastPoint = 0;
  // Emptying the box leaves the dot as the only thing to fit.
  object(0).lastPoint = -1;
  // The distance from eye to target is the depth that must survive, even though the eye itself may
  // move to centre the dot.
  const double distance = std::hypot(w.viewPoint.x - w.centreOfInterest.x, w.viewPoint.y - w.centreOfInterest.y,
                                     w.viewPoint.z - w.centreOfInterest.z);
  FitPerspectiveToExtents(kSlot, 0.05, 0);
  EXPECT_TRUE(std::isfinite(w.viewPoint.x) && std::isfinite(w.viewPoint.y) && std::isfinite(w.viewPoint.z));
  EXPECT_NEAR(std::hypot(w.viewPoint.x - w.centreOfInterest.x, w.viewPoint.y - w.centreOfInterest.y,
                         w.viewPoint.z - w.centreOfInterest.z),
              distance, 1e-6);
}

class NamedViews : public ViewControl {};

TEST_F(NamedViews, ObliqueViewsStoreTheirScaleAndLeaveTheGap) {
  WindowRecord& w = window();
  w.projectionKind = kOblique;
  w.obliqueInclination = 0.5;
  w.obliqueRotation = 0.25;
  w.obliqueScale = 0.7;
  // Index -1 appends a view and the call returns the index of the new one, here 0; an index of 0
  // or more overwrites that entry.
  ASSERT_EQ(WriteNamedView(kSlot, w.namedViews, -1, "front"), 0);
  std::uint8_t* item = NamedViewAt(w.namedViews, 0);
  // Marks eight bytes of the item that the view does not use, so the second write can be shown to
  // step over them.
  std::memset(item + 100, 0xAB, 8);
  // A null name leaves the stored one, which the comparison with "front" below confirms.
  ASSERT_EQ(WriteNamedView(kSlot, w.namedViews, 0, nullptr), 0);
  double scales[3];
  // Copied out, as the bytes inside the item need not be aligned for a double.
  std::memcpy(scales, item + 246, sizeof scales);
  EXPECT_EQ(scales[0], 0.7);
  EXPECT_EQ(scales[1], 1.0);
  EXPECT_EQ(scales[2], 1.0);
  for (int i = 100; i < 108; ++i) EXPECT_EQ(item[i], 0xAB);
  EXPECT_STREQ(reinterpret_cast<char*>(item + 2), "front");
  // Both values are changed away from the stored ones, so finding 0.7 and 0.25 again proves that
  // they came from the item.
  w.obliqueScale = 0.2;
  w.obliqueRotation = 0;
  ApplyNamedView(kSlot, w.namedViews, 0);
  EXPECT_EQ(w.obliqueScale, 0.7);
  EXPECT_EQ(w.obliqueRotation, 0.25);
}

TEST_F(NamedViews, AppliedViewsFitTheDrawingArea) {
  WindowRecord& w = window();
  w.drawingRect = Rect{0, 0, 400, 400};
  SetRect(0, 0, 100, 50);
  ASSERT_EQ(WriteNamedView(kSlot, w.namedViews, -1, "a"), 0);
  SetRect(-1, -1, 1, 1);
  ApplyNamedView(kSlot, w.namedViews, 0);
  // The stored view is 100 by 50 but the area is square, so the height grows to 100 around the
  // centre at y 25, from -25 to 75.
  ExpectRect(w.viewRect, 0, -25, 100, 75);
  // In perspective the larger side is the eye's distance.
  w.projectionKind = kPerspective;
  w.centreOfInterest = {0, 0, 0};
  w.viewPoint = {0, 0, 20};
  SetRect(0, 0, 100, 50);
  ASSERT_EQ(WriteNamedView(kSlot, w.namedViews, -1, "b"), 1);
  ApplyNamedView(kSlot, w.namedViews, 1);
  // The eye is 20 from its target, so the stored centre (50, 25) gets a rectangle 20 on a side: 40
  // to 60 and 15 to 35.
  ExpectRect(w.viewRect, 40, 15, 60, 35);
  // A stored rectangle that is not finite keeps the window's size.
  std::uint8_t* item = NamedViewAt(w.namedViews, 0);
  const double bad[4] = {0, 0, NAN, 50};
  // The rectangle starts at byte 50 of the item; the NaN stands in its right edge, which makes the
  // width unusable.
  std::memcpy(item + 50, bad, sizeof bad);
  w.projectionKind = kAxonometric;
  ApplyNamedView(kSlot, w.namedViews, 0);
  for (double v : w.viewRect) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(NamedViews, AStandardViewCodeSwitchesThePlaneAndLabelsTheRow) {
  WindowRecord& w = window();
  w.activePlane = 0;
  w.standardView = -1;
  ASSERT_EQ(WriteNamedView(kSlot, w.namedViews, -1, "front"), 0);
  std::uint8_t* item = NamedViewAt(w.namedViews, 0);
  // Byte 0 is the standard view code. 2 with a 1 in the next byte is the same pair the tile
  // windows use for Front.
  item[0] = 2;
  item[1] = 1;
  EXPECT_STREQ(NamedViewTypeLabel(item), "Front");
  ApplyNamedView(kSlot, w.namedViews, 0);
  // Applying the standard view changes the active plane from 0 to 2 and puts the former one into
  // planeWord, from which the second half of this test gets it back.
  EXPECT_EQ(w.activePlane, 2);
  EXPECT_EQ(w.standardView, 2);
  EXPECT_EQ(w.planeWord, 0) << "the plane before the standard view was kept";
  // A view without a code brings the plane back.
  item[0] = 0xFF;
  // 0xFF read as a signed byte is -1, the value for no standard view, so the kept plane 0 becomes
  // active again.
  ApplyNamedView(kSlot, w.namedViews, 0);
  EXPECT_EQ(w.activePlane, 0);
  EXPECT_EQ(w.standardView, -1);
}

class Rulers : public ViewControl {
 protected:
  // Shows the given rulers with text and automatic increments over a view of the given
  // model units per pixel centred on the origin.
  static void ShowRulersAt(WindowRecord& w, std::uint32_t rulers, double unitsPerPixel) {
    w.rulers.flags = rulers | kRulerShowText | (1u << kRulerModeShift);
    w.viewWords[kAxisFlagsWord] |= kShowRulers;
    Rect port{};
    GetPortRect(&port, w.window);
    // Starts again from the whole port less 15 pixels at the right and bottom, so calling this
    // twice in a test does not take the rulers off twice.
    w.drawingRect = Rect{port.left, port.top, port.right - 15, port.bottom - 15};
    ApplyRulerLayout(kSlot, 1);
    // Measured after the layout has taken the rulers out of the drawing area; the earlier width
    // would give a different number of units per pixel.
    const double hw = unitsPerPixel * (w.drawingRect.right - w.drawingRect.left) / 2;
    const double hh = unitsPerPixel * (w.drawingRect.bottom - w.drawingRect.top) / 2;
    SetRect(-hw, -hh, hw, hh);
  }
  // The window's unit system, length display and decimals.
  static void UseUnits(WindowRecord& w, std::uint8_t unitType, std::uint8_t display, std::int16_t decimals) {
    w.unitFormat->unitType = unitType;
    w.unitFormat->lengthDisplay = display;
    w.unitFormat->lengthDecimals = decimals;
  }
};

TEST_F(Rulers, TheLeftRulerMovesTheDrawingAreaNotTheModel) {
  WindowRecord& w = window();
  Rect port{};
  GetPortRect(&port, w.window);
  w.drawingRect = Rect{port.left, port.top, port.right - 15, port.bottom - 15};
  SetRect(-400, -300, 400, 300);
  const ModelPoint corner{123, 45, 0};
  Point before{};
  WorldToWindowPoint(kSlot, &corner, &before);
  w.rulers.flags = kRulerLeft | kRulerShowText | (1u << kRulerModeShift);
  w.viewWords[kAxisFlagsWord] |= kShowRulers;
  // The area loses 17 pixels at the left. The view rectangle has to lose the matching strip, or
  // the model point would move or change scale in the window.
  ApplyRulerLayout(kSlot, 1);
  EXPECT_EQ(w.drawingRect.left, port.left + 17);
  Point after{};
  WorldToWindowPoint(kSlot, &corner, &after);
  EXPECT_EQ(after.h, before.h);
  EXPECT_EQ(after.v, before.v);
}

TEST_F(Rulers, MetricCentimetresSplitIntoFivesAndLabelsNeverOverlap) {
  WindowRecord& w = window();
  w.unitFormat->unitType = 1;
  w.unitFormat->lengthDisplay = 3;
  ShowRulersAt(w, kRulerTop, 1.0 / 20);  // 1 cm is 20 pixels
  std::vector<RulerTick> ticks(4000);
  std::vector<RulerLabel> labels(400);
  std::int32_t nt = 0, nl = 0;
  LayOutRuler(kSlot, 1, false, ticks.data(), &nt, 4000, labels.data(), &nl, 400);
  ASSERT_GT(nt, 10);
  std::vector<std::int32_t> pixels;
  // Ticks may come level by level, so their positions are sorted, and repeated pixels are dropped,
  // before gaps are measured.
  for (std::int32_t i = 0; i < nt; ++i) pixels.push_back(ticks[i].pixel);
  std::sort(pixels.begin(), pixels.end());
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  // At 20 pixels a centimetre, fifths are 4 pixels apart and millimetres would be 2, so the two
  // counters tell the two ways of splitting apart.
  int gaps4 = 0, gaps2 = 0;
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const int gap = pixels[i] - pixels[i - 1];
    if (gap == 4) ++gaps4;
    if (gap <= 2) ++gaps2;
  }
  EXPECT_GT(gaps4, 50) << "ticks every 2 mm";
  EXPECT_EQ(gaps2, 0) << "no millimetre ticks";
  ASSERT_GT(nl, 1);
  unsigned char text[256];
  for (std::int32_t i = 1; i < nl; ++i) {
    // StringWidth takes a Pascal string, with its length in the first byte, hence the conversion.
    CToPascalString(labels[i - 1].text.c_str(), text);
    // Text starts 2 pixels to the right of its tick. The next text must start beyond the end of
    // this one, so touching counts as overlap.
    EXPECT_GT(labels[i].pixel + 2, labels[i - 1].pixel + 2 + StringWidth(text)) << labels[i].text;
  }
}

TEST_F(Rulers, BadStoredIncrementsLayOutAutomatically) {
  WindowRecord& w = window();
  w.rulers.flags = kRulerTop | kRulerShowText | (2u << kRulerModeShift);
  w.viewWords[kAxisFlagsWord] |= kShowRulers;
  ApplyRulerLayout(kSlot, 1);
  struct Case {
    double module;
    std::int16_t divisions;
  };
  // Zero, negative and non-finite modules give no usable step, zero divisions cannot split one,
  // and 1e-300 would give a step so small that its ticks could never be counted.
  for (const Case& c : {Case{0, 4}, Case{-1, 4}, Case{NAN, 4}, Case{INFINITY, 4}, Case{1, 0}, Case{1e-300, 4}}) {
    w.rulers.module[0] = c.module;
    w.rulers.divisions[0] = c.divisions;
    std::int32_t nt = 0, nl = 0;
    // With null buffers and a capacity of zero the call only counts, so the number of ticks is
    // known without storing them.
    LayOutRuler(kSlot, 1, false, nullptr, &nt, 0, nullptr, &nl, 0);
    EXPECT_GT(nt, 0) << c.module << " " << c.divisions;
    EXPECT_LT(nt, 100000);
  }
}

TEST_F(Rulers, FourRulersDrawTicksAndTurnedLabels) {
  WindowRecord& w = window();
  w.rulers.flags = kRulerLeft | kRulerTop | kRulerRight | kRulerBottom | kRulerShowText | (1u << kRulerModeShift);
  w.viewWords[kAxisFlagsWord] |= kShowRulers;
  Rect port{};
  GetPortRect(&port, w.window);
  w.drawingRect = Rect{port.left, port.top, port.right - 15, port.bottom - 15};
  ApplyRulerLayout(kSlot, 1);
  // Each ruler takes 17 pixels from its own side; right and bottom also keep the 15 pixels already
  // set apart there.
  EXPECT_EQ(w.drawingRect.left, port.left + 17);
  EXPECT_EQ(w.drawingRect.top, port.top + 17);
  EXPECT_EQ(w.drawingRect.right, port.right - 15 - 17);
  EXPECT_EQ(w.drawingRect.bottom, port.bottom - 15 - 17);
  SetRect(-200, -150, 200, 150);
  DrawRulers(kSlot, 1);
  // Dark pixels in the left ruler's strip (ticks, and labels drawn turned) and in the top one.
  win32::POINT origin{0, 0};
  win32::ClientToScreen(w.window, &origin);
  // Counts the pixels that are not white in a rectangle of window coordinates, right and bottom
  // edges excluded. The origin moves them to the screen, and the mask ignores the top byte of the
  // pixel value.
  auto darkIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
  };
  EXPECT_GT(darkIn(port.left + 1, w.drawingRect.top, port.left + 15, w.drawingRect.bottom), 50);
  EXPECT_GT(darkIn(w.drawingRect.left, port.top + 1, w.drawingRect.right, port.top + 15), 50);
}

TEST_F(Rulers, ATurnedLabelEndsAtItsRightEdgeAndReadsUpward) {
  WindowRecord& w = window();
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  // The patch is wiped first, so any dark pixel found in it later belongs to the label.
  Rect area{80, 170, 110, 210};
  ClipRect(&area);
  EraseRect(&area);
  SetPort(saved);
  const int x = 100, y = 200;
  DrawVerticalLabel(w.window, x, y, "10");
  win32::POINT origin{0, 0};
  win32::ClientToScreen(w.window, &origin);
  // The limits start reversed, so the first dark pixel sets all four; right still at -1 means that
  // none was found.
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (int v = area.top; v < area.bottom; ++v)
    for (int h = area.left; h < area.right; ++h)
      if ((host::headless::Pixel(origin.x + h, origin.y + v) & 0xFFFFFF) != 0xFFFFFF)
        left = std::min(left, h), right = std::max(right, h), top = std::min(top, v), bottom = std::max(bottom, v);
  ASSERT_GE(right, 0) << "nothing drawn";
  // The baseline of the text is the label's right edge; the glyphs rise to the left.
  EXPECT_GE(right, x - 1);
  EXPECT_LE(right, x);
  EXPECT_GE(left, x - 12);
  // Its lower end at y, the "1" at the bottom.
  EXPECT_LE(bottom, y);
  EXPECT_GE(bottom, y - 3);
  EXPECT_LT(top, y - 8);
}

// The labels of a top ruler over x from 0 to 1000 model units, as numbers.
std::vector<double> TopRulerLabelValues() {
  std::vector<RulerLabel> labels(400);
  std::int32_t nl = 0;
  // Ticks are not wanted, so their buffer and count are null. The label count may exceed the
  // capacity, which is why the loop below also stops at 400.
  LayOutRuler(kSlot, 1, false, nullptr, nullptr, 0, labels.data(), &nl, 400);
  std::vector<double> values;
  for (std::int32_t i = 0; i < nl && i < 400; ++i) values.push_back(std::strtod(labels[i].text.c_str(), nullptr));
  return values;
}

TEST_F(Rulers, PlotScaleLabelsReadPlotLengths) {
  WindowRecord& w = window();
  ASSERT_NE(w.project.unitSettings, nullptr);
  w.unitFormat->unitType = 1;
  w.unitFormat->lengthDisplay = 3;
  w.rulers.flags = kRulerTop | kRulerShowText | (1u << kRulerModeShift);
  w.viewWords[kAxisFlagsWord] |= kShowRulers;
  ApplyRulerLayout(kSlot, 1);
  // The height follows from the proportions of the area, so a unit is equally long on both axes.
  const double height = 1000.0 * (w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
  SetRect(0, 0, 1000, height);
  const double scale = w.project.unitSettings->scale;
  // At a scale of 10 the 1000 model units in view are 100 on the plot, so the largest plot label
  // should lie between 50 and 110.
  w.project.unitSettings->scale = 10;
  const std::vector<double> model = TopRulerLabelValues();
  w.rulers.flags |= kRulerPlotScale;
  const std::vector<double> plot = TopRulerLabelValues();
  // Put back before the assertions, since a failing ASSERT leaves the test at once and would skip
  // it.
  w.project.unitSettings->scale = scale;
  ASSERT_FALSE(model.empty());
  ASSERT_FALSE(plot.empty());
  EXPECT_GT(*std::max_element(model.begin(), model.end()), 500);
  EXPECT_LE(*std::max_element(plot.begin(), plot.end()), 110) << "a tenth of the model lengths";
  EXPECT_GT(*std::max_element(plot.begin(), plot.end()), 50);
}

TEST_F(Rulers, AUserOriginFarOutStillLaysOut) {
  WindowRecord& w = window();
  w.rulers.flags = kRulerTop | kRulerShowText | kRulerUserOrigin | (1u << kRulerModeShift);
  w.rulers.origin[0] = 2e20;
  w.viewWords[kAxisFlagsWord] |= kShowRulers;
  ApplyRulerLayout(kSlot, 1);
  // Near 2e20 doubles are 32768 apart: the smaller steps cannot move a value.
  for (double half : {100.0, 20000.0, 40000.0, 80000.0}) {
    // The half widths lie on both sides of that spacing. A loop that adds a step too small to
    // change its value would never end, so getting a bounded count shows that the layout stops.
    SetRect(-half, -100, half, 100);
    std::int32_t nt = 0, nl = 0;
    LayOutRuler(kSlot, 1, false, nullptr, &nt, 0, nullptr, &nl, 0);
    EXPECT_LT(nt, 100000) << half;
  }
  w.rulers.origin[0] = 0;
}

// One ruler's layout as the drawing makes it.
struct RulerRun {
  std::vector<RulerTick> ticks;
  std::vector<RulerLabel> labels;
};
// Lays out one side, 0 for left and 1 for top, into buffers of fixed capacity and trims them to
// what was stored. The returned counts can be larger than the capacity, so the smaller of the two
// is taken.
RulerRun LayOutSide(std::int16_t side) {
  RulerRun r;
  r.ticks.resize(8000);
  r.labels.resize(800);
  std::int32_t nt = 0, nl = 0;
  LayOutRuler(kSlot, side, false, r.ticks.data(), &nt, 8000, r.labels.data(), &nl, 800);
  r.ticks.resize(std::min<std::int32_t>(nt, 8000));
  r.labels.resize(std::min<std::int32_t>(nl, 800));
  return r;
}

// The shallowest level below the majors whose ticks all stay off the label line (7
// pixels or shorter): the level just below the labelled ones.
int KeptOffLabelLine(const RulerRun& r) {
  for (int level = 1; level < 12; ++level) {
    bool any = false, all = true;
    for (const RulerTick& t : r.ticks)
      if (t.level == level) any = true, all = all && std::abs(t.length) <= 7;
    // A level without ticks would pass the length test for want of a counterexample, so it must
    // also have at least one.
    if (any && all) return level;
  }
  return -1;
}

// Differences are signed: along the left ruler labels run upward, so its gaps are negative. Fewer
// than two labels give no gaps.
std::vector<int> LabelGaps(const RulerRun& r) {
  std::vector<int> gaps;
  for (std::size_t i = 1; i < r.labels.size(); ++i) gaps.push_back(r.labels[i].pixel - r.labels[i - 1].pixel);
  return gaps;
}

TEST_F(Rulers, WideLabelsGoOnEverySecondTickAndTicksUnderThemStayOffTheirLine) {
  WindowRecord& w = window();
  UseUnits(w, 1, 3, 3);
  ShowRulersAt(w, kRulerTop, 1.0 / 50);  // a unit is 50 pixels
  w.rulers.flags |= kRulerUserOrigin;
  // Labels as wide as "1000011.000"; no multiple of 100 in view, so majors are tens.
  w.rulers.origin[0] = -1000011;
  // With the origin at -1000011 the labels carry seven digits and three decimals, about as wide as
  // two units, which forces the layout to skip some.
  const RulerRun r = LayOutSide(1);
  w.rulers.origin[0] = 0;
  ASSERT_GT(r.labels.size(), 4u);
  // Units split in fives: labels at 0 and 2 of each five, the 4 too close to the next 5.
  const std::vector<int> gaps = LabelGaps(r);
  int twos = 0;
  for (int gap : gaps) {
    // Two units are 100 pixels, and from the 2 to the next 5 there are three, 150 pixels. Rounding
    // to whole pixels may shift a gap by one.
    EXPECT_TRUE(std::abs(gap - 100) <= 1 || std::abs(gap - 150) <= 1) << gap;
    twos += std::abs(gap - 100) <= 1;
  }
  EXPECT_GT(twos, 1);
  // The top ruler's baseline is 8 pixels in from its inner edge: a tick under a label
  // ends there, other ticks of the same level are longer.
  unsigned char text[256];
  int underLabel = 0, longer = 0;
  for (const RulerTick& t : r.ticks) {
    bool under = false;
    for (const RulerLabel& l : r.labels) {
      CToPascalString(l.text.c_str(), text);
      // The text covers the pixels from 2 past its own tick to its full width, so that tick itself
      // is not under its label.
      under = under || (t.pixel > l.pixel && t.pixel <= l.pixel + 2 + StringWidth(text));
    }
    if (under) {
      // Lengths on the top ruler are negative, so -8 or more means a tick of at most 8 pixels.
      EXPECT_GE(t.length, -8) << "tick at " << t.pixel << " crosses a label";
      if (t.level == 2) ++underLabel;
    } else if (t.level == 2 && t.length < -8) {
      ++longer;
    }
  }
  EXPECT_GT(underLabel, 0);
  EXPECT_GT(longer, 0);
  EXPECT_EQ(KeptOffLabelLine(r), 3) << "half units, below the labelled units";
}

TEST_F(Rulers, ArchitecturalInchesAreLabelledEveryThirdInch) {
  WindowRecord& w = window();
  UseUnits(w, 0, 0, 3);
  w.unitFormat->englishBase = 1;
  ShowRulersAt(w, kRulerTop, 1.0 / 15);  // an inch is 15 pixels
  const RulerRun r = LayOutSide(1);
  ASSERT_GT(r.labels.size(), 8u);
  // Three inches of 15 pixels each are 45; inches fall on whole pixels, so no rounding is allowed
  // for.
  for (int gap : LabelGaps(r)) EXPECT_EQ(gap, 45) << "a label every 3 inches";
  // In the aligned form: feet and inches even below a foot.
  bool threeInches = false;
  for (const RulerLabel& l : r.labels) {
    // Searching from the second character passes over a minus sign in front, so only the dash
    // between feet and inches counts.
    EXPECT_NE(l.text.find('-', 1), std::string::npos) << l.text;
    threeInches = threeInches || l.text == "0-3";
  }
  EXPECT_TRUE(threeInches);
  // Feet split into 2 and 6: inch ticks 15 pixels apart between the labels.
  int inches = 0;
  // Single inches are level 4 in this layout, so this counts the inch ticks and leaves out the
  // coarser levels.
  for (std::size_t i = 1; i < r.ticks.size(); ++i) inches += r.ticks[i].level == 4;
  EXPECT_GT(inches, 30);
}

TEST_F(Rulers, BothOrientationsShareTheDeepestLabelLevel) {
  WindowRecord& w = window();
  UseUnits(w, 1, 3, 3);
  ShowRulersAt(w, kRulerLeft, 1.0 / 50);
  w.rulers.flags |= kRulerUserOrigin;
  w.rulers.origin[1] = -1e12;  // the vertical labels are far wider than the horizontal ones
  // The left ruler by itself gives the level its wide labels allow, as a reference for the two
  // together.
  const int alone = KeptOffLabelLine(LayOutSide(0));
  ShowRulersAt(w, kRulerLeft | kRulerTop, 1.0 / 50);
  // ShowRulersAt writes all the ruler flags anew, so the user origin has to be switched on again.
  w.rulers.flags |= kRulerUserOrigin;
  const RulerRun left = LayOutSide(0), top = LayOutSide(1);
  w.rulers.origin[1] = 0;
  ASSERT_GT(alone, 0);
  EXPECT_GT(KeptOffLabelLine(top), alone) << "short labels go deeper";
  // The top ruler's short labels allow a deeper level, and the left one takes it over although its
  // own labels would have stopped earlier.
  EXPECT_EQ(KeptOffLabelLine(left), KeptOffLabelLine(top));
  // The wide labels still never overlap along the left ruler (bottom to top).
  unsigned char text[256];
  ASSERT_GT(left.labels.size(), 1u);
  for (std::size_t i = 1; i < left.labels.size(); ++i) {
    CToPascalString(left.labels[i].text.c_str(), text);
    // Pixels decrease upward, so each label must start above the point where the one below it
    // ends.
    EXPECT_LT(left.labels[i].pixel - 1, left.labels[i - 1].pixel - 1 - StringWidth(text)) << left.labels[i].text;
  }
}

class ViewTools : public ViewControl {};

TEST_F(ViewTools, MovingTheOriginKeepsTheGridInPlace) {
  struct Case {
    double d;
    double lo, hi;
  };
  // Moving the origin by d subtracts d from both ends and then stretches the range to include 0.
  // For 15 the range -10 to 10 becomes -25 to -5, and its upper end is pulled to 0; for 3 it is
  // simply -13 to 7.
  for (const Case& c : {Case{-5, -5, 15}, Case{15, -25, 0}, Case{-15, 0, 25}, Case{3, -13, 7}}) {
    double e[6] = {-10, -10, 0, 10, 10, 0};
    ShiftGridExtents(e, c.d, 0);
    EXPECT_EQ(e[0], c.lo) << c.d;
    EXPECT_EQ(e[3], c.hi) << c.d;
    EXPECT_EQ(e[1], -10);
    EXPECT_EQ(e[4], 10);
  }
}

TEST_F(ViewTools, RotateViewInTheTopViewTurnsOnlyTheZAngle) {
  WindowRecord& w = window();
  w.standardView = 0;
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  BuildViewMatrices(&w);
  Point a{}, b{};
  const ModelPoint east{100, 0, 0}, north{0, 100, 0};
  WorldToWindowPoint(kSlot, &east, &a);
  WorldToWindowPoint(kSlot, &north, &b);
  // Queued before the call, which would otherwise find no second point to end the turn. From east
  // to north is a quarter turn.
  ScriptedInputs().push_back({kInputPoint, 1, b});
  // The starting point is passed in global coordinates, while the scripted one stays in window
  // coordinates.
  LocalToGlobal(&a);
  ASSERT_EQ(MovePlaneOrRotateView(kSlot, a.h, a.v, w.viewAngles, 0, 0), 1);
  EXPECT_EQ(w.viewAngles[0], 0);
  EXPECT_EQ(w.viewAngles[1], 0);
  EXPECT_NEAR(std::fabs(w.viewAngles[2]), M_PI / 2, 1e-9);
  EXPECT_EQ(w.activePlane, 0);
}

TEST_F(ViewTools, PerspectiveTurnAboutZKeepsTheSpin) {
  WindowRecord& w = window();
  w.viewPoint = {100, 0, 50};
  w.centreOfInterest = {0, 0, 0};
  w.spin = 0.3;
  // A quarter turn about z takes the eye from (100, 0, 50) to y of plus or minus 100, with its
  // height unchanged.
  RotatePerspectiveView(kSlot, 2, M_PI / 2);
  EXPECT_NEAR(w.viewPoint.x, 0, 1e-9);
  EXPECT_NEAR(std::fabs(w.viewPoint.y), 100, 1e-9);
  EXPECT_NEAR(w.viewPoint.z, 50, 1e-9);
  EXPECT_EQ(w.spin, 0.3);
}

TEST_F(ViewTools, ATypedAngleTurnsThePlaneAtOnce) {
  WindowRecord& w = window();
  w.activePlane = 0;
  w.standardView = -1;
  BuildViewMatrices(&w);
  gCoordinateReadout = 2;
  const char* savedTable = gCurrentUnitTable;
  gCurrentUnitTable = "0123456789.-";
  char text[] = "90";
  ParseTypedCoordinates(text);
  // Restored before the assertions, which can leave the test early; the table was only needed for
  // parsing the typed text.
  gCurrentUnitTable = savedTable;
  ASSERT_EQ(HasTypedInput(), 1);
  // The typed 90 degrees takes the place of a second point, so no input is scripted. With null for
  // the angles it is the plane that turns, not the view.
  ASSERT_EQ(MovePlaneOrRotateView(kSlot, 10, 10, nullptr, 2, 0), 1);
  ModelPoint x = w.planes[0].axes[0].worldEnd;
  const double length = std::hypot(x.x, x.y);
  EXPECT_NEAR(x.z, 0, 1e-9);
  // After a quarter turn the whole length of the x axis lies along y, in either direction.
  EXPECT_NEAR(std::fabs(x.y), length, 1e-6) << "the x axis turned a quarter";
}

}  // namespace
}  // namespace viewstest
