// Feedback drawn over a window: markers and their queue, highlights in every view, the
// snap cross; what XOR draws twice is gone.
#include <cstdlib>

#include "model/colors.h"
#include "model/projection.h"
#include "tests/views/views_fixture.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "views/feedback.h"

namespace viewstest {
namespace {

class Feedback : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window().viewWords[kAxisFlagsWord] = 0;
    cube_ = Box({0, 0, 0}, {100, 100, 100}, true, 1);
    FitView();
    SetPort(window().window);
    EraseRect(&window().drawingRect);
    ASSERT_EQ(DrawModelWireframe(kSlot), 0);
    Validate();
  }
  void TearDown() override {
    gMarkerQueue.on = 0;
    gMarkerQueue.last = -1;
    ViewsTest::TearDown();
  }
  static void Validate() { win32::ValidateRect(window().window, nullptr); }

  std::int32_t cube_ = -1;
};

TEST_F(Feedback, AMarkerDrawnTwiceAndQueuedMarkersEraseEveryPixel) {
  const std::vector<std::uint32_t> clean = WindowPixels();
  const ModelPoint corner{100, 0, 0};
  DrawPointMarker(kSlot, nullptr, &corner, kSlotSelection, 4, srcXor, 0);
  EXPECT_NE(WindowPixels(), clean);
  DrawPointMarker(kSlot, nullptr, &corner, kSlotSelection, 4, srcXor, 0);
  EXPECT_EQ(WindowPixels(), clean);

  // Five queued markers, erased newest first; the queue ends empty.
  gMarkerQueue.on = 1;
  for (int i = 0; i < 5; ++i) {
    const ModelPoint p{20.0 * i, 50, 100};
    DrawPointMarker(kSlot, nullptr, &p, kSlotSelection, 4, srcXor, 0);
  }
  EXPECT_EQ(gMarkerQueue.last, 4);
  gMarkerQueue.on = 0;
  DrawQueuedMarkers(kSlotSelection, 4, srcXor);
  EXPECT_EQ(gMarkerQueue.last, -1);
  EXPECT_EQ(WindowPixels(), clean);

  // Neither point: nothing drawn, nothing queued.
  gMarkerQueue.on = 1;
  DrawPointMarker(kSlot, nullptr, nullptr, kSlotSelection, 4, srcXor, 0);
  EXPECT_EQ(gMarkerQueue.last, -1);
}

TEST_F(Feedback, APointInAnotherColourInvalidatesItsMarkerOnePixelLarger) {
  DrawPointInViews(kSlot, cube_, 7, 3, srcXor, 0);
  const ModelPoint p = object(cube_).points[7];
  // The cube of half size 4 pixels around the point, projected.
  ModelPoint a{0, 0, 0}, b{0, 0, 0};
  WindowToViewPoint(kSlot, 0, 0, &a);
  WindowToViewPoint(kSlot, 4, 4, &b);
  const double d = std::abs(b.x - a.x);
  Rect expected{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (int c = 0; c < 8; ++c) {
    const ModelPoint q{p.x + (c & 1 ? d : -d), p.y + (c & 2 ? d : -d), p.z + (c & 4 ? d : -d)};
    Point at{};
    WorldToWindowPoint(kSlot, &q, &at);
    expected.left = std::min(expected.left, at.h), expected.top = std::min(expected.top, at.v);
    expected.right = std::max(expected.right, at.h + 1), expected.bottom = std::max(expected.bottom, at.v + 1);
  }
  win32::RECT update{};
  ASSERT_TRUE(win32::GetUpdateRect(window().window, &update, 0));
  EXPECT_EQ(update.left, expected.left);
  EXPECT_EQ(update.top, expected.top);
  EXPECT_EQ(update.right, expected.right);
  EXPECT_EQ(update.bottom, expected.bottom);
}

// A tool that adds points to a drawn object highlights its segments before the window
// is drawn again: the cached screen points end at the old last point.
TEST_F(Feedback, ASegmentToAPointAddedSinceTheDrawingIsProjectedNotReadFromTheCache) {
  ObjectRecord& o = object(cube_);
  const ProjectionRecord& cache = window().projections[cube_];
  ASSERT_EQ(cache.lastPoint, 7);
  // Grow the cube well past what the cache holds and lead an edge to the new last point.
  constexpr std::int32_t kAdded = 120;
  ASSERT_EQ(GrowObjectPoints(&o, kAdded - o.lastPoint), 0);
  for (std::int32_t p = o.lastPoint + 1; p <= kAdded; ++p) o.points[p] = {50, 50, 50};
  o.lastPoint = kAdded;
  ASSERT_LT(cache.pointCapacity, kAdded);
  const std::int32_t next = o.segments[0].next;
  ASSERT_GE(next, 0);
  o.segments[next].startPoint = kAdded;

  const std::vector<std::uint32_t> clean = WindowPixels();
  Point from{}, to{};
  WorldToWindowPoint(kSlot, &o.points[o.segments[0].startPoint], &from);
  WorldToWindowPoint(kSlot, &o.points[kAdded], &to);
  DrawSegmentInViews(kSlot, cube_, 0, kSlotSelection, srcXor, 1);
  const std::vector<std::uint32_t> drawn = WindowPixels();
  // The middle of the line from the corner to the cube's centre changed.
  const int mx = (from.h + to.h) / 2, my = (from.v + to.v) / 2;
  bool near = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const std::size_t i = static_cast<std::size_t>((my + dy) * kWidth + mx + dx);
      near = near || drawn[i] != clean[i];
    }
  EXPECT_TRUE(near) << "the highlight runs from the corner to the added point";
  // The whole outline too, and each drawing twice leaves nothing.
  DrawSegmentInViews(kSlot, cube_, 0, kSlotSelection, srcXor, 1);
  EXPECT_EQ(WindowPixels(), clean);
  DrawOutlineInViews(kSlot, cube_, o.segments[0].outline, 1, kSlotSelection, srcXor, 1);
  EXPECT_NE(WindowPixels(), clean);
  DrawOutlineInViews(kSlot, cube_, o.segments[0].outline, 1, kSlotSelection, srcXor, 1);
  EXPECT_EQ(WindowPixels(), clean);
}

TEST_F(Feedback, ASegmentWithoutANextDrawsNothingAndTheSnapCrossPutsItsPixelsBack) {
  // An open chain of three points: its last segment is the end record.
  const std::int32_t chain = NewObject(1, 1, 3, 3);
  ObjectRecord& o = object(chain);
  o.points[0] = {0, 0, 50}, o.points[1] = {50, 0, 50}, o.points[2] = {50, 50, 50};
  o.lastPoint = 2;
  o.faces[0] = {0, 0, 0};
  o.outlines[0] = {0, 0, 0, 0, 0};
  o.segments[0] = {0, 0, -1, -1, 1, 0};
  o.segments[1] = {1, 0, -1, 0, 2, 0};
  o.segments[2] = {2, 0, -1, 1, -1, 0};
  o.lastSegment = 2, o.lastOutline = 0, o.lastFace = 0;
  ASSERT_EQ(ReprojectAndDrawObject(kSlot, chain, 0), 0);
  const std::vector<std::uint32_t> clean = WindowPixels();
  DrawSegmentInViews(kSlot, chain, 2, kSlotSelection, srcXor, 1);
  EXPECT_EQ(WindowPixels(), clean);
  DrawSegmentInViews(kSlot, chain, 1, kSlotSelection, srcXor, 1);
  EXPECT_NE(WindowPixels(), clean) << "a segment with a next one draws";
  DrawSegmentInViews(kSlot, chain, 1, kSlotSelection, srcXor, 1);
  EXPECT_EQ(WindowPixels(), clean);

  // The cross stands on the cube's edges; its 34 pixels come back from the saved ones.
  Point at{};
  WorldToWindowPoint(kSlot, &object(cube_).points[0], &at);
  window().preHighlight[0] = 1;
  window().preHighlightPoint = at;
  DrawSnapCross(&window());
  const std::vector<std::uint32_t> crossed = WindowPixels();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) changed += crossed[i] != clean[i];
  EXPECT_GT(changed, 0u);
  EXPECT_LE(changed, 34u);
  EraseSnapCross(&window());
  EXPECT_EQ(WindowPixels(), clean);
  window().preHighlight[0] = -100;
}

}  // namespace
}  // namespace viewstest
