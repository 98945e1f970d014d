// Control Manager: scroll-bar parts, values and ranges, finding and tracking controls.
#include <vector>

#include "toolbox/controls.h"
#include "toolbox/quickdraw.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

// A null instance looks the name up among the system's own window classes. Tests that need a real
// control skip themselves when this answers false.
bool HasClass(const char* name) {
  win32::WNDCLASSA wc{};
  return win32::GetClassInfoA(nullptr, name, &wc) != 0;
}

// The arrows leave 100 - 2 * 16 = 68 pixels of track, and the 16-pixel thumb can travel 52 of
// them. At 5 of 10 it has moved 26, so it starts at 16 + 26 = 42. Positions before the bar or at
// its full length belong to no part.
TEST(ScrollBarParts, ArrowsThumbAndPagesOfAHorizontalBar) {
  // 100 x 16, 16-pixel arrows and thumb, range [0, 10] at 5: the thumb covers 42 to 57.
  struct Case {
    int x;
    std::int16_t part;
  } cases[] = {{5, inUpButton}, {15, inUpButton}, {16, inPageUp}, {30, inPageUp}, {41, inPageUp},
               {42, inThumb},   {50, inThumb},    {57, inThumb},   {58, inPageDown}, {70, inPageDown},
               {83, inPageDown}, {84, inDownButton}, {90, inDownButton}, {99, inDownButton}, {100, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ScrollBarPartAt(true, 100, 16, 5, 0, 10, c.x, 8), c.part) << c.x;
  // A vertical bar measures along its height; an empty range puts the thumb first.
  EXPECT_EQ(ScrollBarPartAt(false, 16, 100, 0, 0, 0, 8, 20), inThumb);
  // With the thumb at 16 to 31, position 40 lies beyond it.
  EXPECT_EQ(ScrollBarPartAt(false, 16, 100, 0, 0, 0, 8, 40), inPageDown);
  // At the maximum the thumb has moved all 52 pixels and covers 68 to 83, right up to the arrow.
  EXPECT_EQ(ScrollBarPartAt(false, 16, 100, 10, 0, 10, 8, 83), inThumb);
  EXPECT_EQ(ScrollBarPartAt(false, 16, 100, 10, 0, 10, 8, 50), inPageUp);
}

class ControlTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    window_ = Document(4, R(40, 60, 440, 360));
    SetPort(window_);
  }
  // The tracking test's handlers capture its local variables by reference, and those are gone by
  // now, so the handler must be dropped before closing the window can run it.
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    DisposeWindow(window_);
    ToolboxTest::TearDown();
  }
  // The default rectangle is 100 by 16, the same size as in the part table above. The final 9 is
  // the reference value that the range test reads back.
  ControlHandle Bar(std::int16_t value, std::int16_t minimum, std::int16_t maximum, const Rect& r = Rect{10, 10, 110, 26}) {
    const unsigned char title[] = "\x00";
    return NewControl(window_, &r, title, true, value, minimum, maximum, scrollBarProc, 9);
  }
  WindowPtr window_ = nullptr;
};

TEST_F(ControlTest, RangesEnableTheBarAndKeepThePositionInside) {
  if (!HasClass("ScrollBar")) GTEST_SKIP() << "needs the platform's ScrollBar class";
  // An empty range leaves the bar disabled, which reads as highlight 255; raising the maximum
  // above the minimum enables it.
  ControlHandle bar = Bar(0, 0, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ControlKind(bar), kKindHScrollBar);
  EXPECT_EQ(GetControlReference(bar), 9);
  EXPECT_EQ(GetControlHilite(bar), 255);
  SetControlMaximum(bar, 10);
  EXPECT_EQ(GetControlHilite(bar), 1);
  SetControlMinimum(bar, 10);
  EXPECT_EQ(GetControlHilite(bar), 1) << "the minimum never changes the enabled state";
  SetControlMinimum(bar, 0);
  SetControlValue(bar, 8);
  // The value of 8 no longer fits and is pulled down to the new maximum.
  SetControlMaximum(bar, 5);
  EXPECT_EQ(GetControlValue(bar), 5);
  EXPECT_EQ(GetControlMaximum(bar), 5);
  // The minimum may pass the maximum of 5; the value follows it up to 7.
  SetControlMinimum(bar, 7);
  EXPECT_EQ(GetControlValue(bar), 7);
  EXPECT_EQ(GetControlMinimum(bar), 7);
  Rect bounds{};
  GetControlBounds(bar, &bounds);
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.right, 110);
  MoveControl(bar, 20, 30);
  // Moving sets the top left corner and sizing keeps it, so the right edge becomes 20 + 60 = 80.
  SizeControl(bar, 60, 16);
  GetControlBounds(bar, &bounds);
  EXPECT_EQ(bounds.left, 20);
  EXPECT_EQ(bounds.top, 30);
  EXPECT_EQ(bounds.right, 80);
  // The same scrollBarProc gives a vertical bar here because the rectangle is taller than it is
  // wide.
  ControlHandle tall = Bar(0, 0, 3, Rect{200, 10, 216, 110});
  EXPECT_EQ(ControlKind(tall), kKindVScrollBar);
  DisposeControl(bar);
  DisposeControl(tall);
}

TEST_F(ControlTest, ButtonsReportTheirValuesAndDisabledOnesAreNotFound) {
  if (!HasClass("Button")) GTEST_SKIP() << "needs the platform's Button class";
  const unsigned char title[] = "\x04Keep";
  Rect r{10, 40, 90, 56};
  ControlHandle box = NewControl(window_, &r, title, true, 1, 0, 1, checkBoxProc, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetControlValue(box), 1);
  // The box was created with a range of 0 to 1, yet 2 is kept: a check box value is not clamped to
  // its maximum.
  SetControlValue(box, 2);
  EXPECT_EQ(GetControlValue(box), 2);
  Str255 read{};
  GetControlTitle(box, read);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read + 1), read[0]), "Keep");
  ControlHandle found = nullptr;
  EXPECT_EQ(FindControl(Point{20, 48}, window_, &found), inCheckBox);
  EXPECT_EQ(found, box);
  HiliteControl(box, 255);
  EXPECT_EQ(GetControlHilite(box), 255);
  EXPECT_EQ(FindControl(Point{20, 48}, window_, &found), 0);
  // The variable still held the box from the earlier hit, so null shows that a miss clears it.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(FindControl(Point{300, 200}, window_, &found), 0);

  Rect pr{10, 70, 90, 90};
  ControlHandle push = NewControl(window_, &pr, title, true, 0, 0, 1, pushButProc, 0);
  SetControlValue(push, 1);
  EXPECT_EQ(GetControlValue(push), 4) << "a pushed push button reads 4";
  SetControlValue(push, 0);
  EXPECT_EQ(GetControlValue(push), 0);
  int calls = 0;
  // The action is a plain function pointer, so its lambda cannot capture; a static pointer gives
  // it access to the local count.
  static int* counter = nullptr;
  counter = &calls;
  ControlActionProcPtr count = [](WindowPtr, std::int16_t part) {
    if (part == inButton) ++*counter;
  };
  EXPECT_EQ(TrackControl(push, Point{20, 80}, count), inButton);
  EXPECT_EQ(calls, 1);
  DisposeControl(box);
  DisposeControl(push);
}

// The scroll bar tracks the mouse; the action procedure sees each step's part.
std::vector<std::int16_t> gParts;
void RecordPart(WindowPtr, std::int16_t part) { gParts.push_back(part); }

TEST_F(ControlTest, TrackingAScrollBarCallsTheActionWithEachPartAndAReleaseOutsideAnswersNothing) {
  if (!HasClass("ScrollBar")) GTEST_SKIP() << "needs the platform's ScrollBar class and its mouse tracking";
  ControlHandle bar = Bar(5, 0, 10, Rect{10, 10, 110, 26});
  ASSERT_NE(bar, nullptr);
  Drain();
  win32::POINT origin{0, 0};
  // The simulated mouse takes screen coordinates, while FindControl and TrackControl take window
  // ones, so the window's origin is added to each mouse move.
  win32::ClientToScreen(window_, &origin);
  struct Case {
    // These are window positions and the bar starts at 10, so 15 is 5 pixels into it and 85 is 75.
    // With the value at 5 the thumb covers 52 to 67 here, which leaves a page area on either side.
    int x;
    std::int16_t part;
  } cases[] = {{15, inUpButton}, {103, inDownButton}, {30, inPageUp}, {85, inPageDown}};
  for (const Case& c : cases) {
    SetControlValue(bar, 5);
    gParts.clear();
    int step = 0;
    // The release comes from the idle handler because tracking runs until the button goes up, so
    // the test body cannot send it meanwhile.
    host::headless::SetIdleHandler([&]() {
      if (step++ > 0) return false;
      host::headless::ReleaseButton();
      return true;
    });
    host::headless::MoveMouse(origin.x + c.x, origin.y + 18);
    host::headless::PressButton();
    EventRecord e{};
    // The press is taken off the event queue first, as an application would do before it starts
    // tracking.
    ASSERT_TRUE(NextEvent(&e, mDownMask)) << c.x;
    Point local{c.x, 18};
    ControlHandle found = nullptr;
    ASSERT_EQ(FindControl(local, window_, &found), c.part);
    EXPECT_EQ(TrackControl(found, local, RecordPart), c.part) << c.x;
    // Stops the test before front() is called on an empty vector. Only the first part is compared,
    // since the action may run more than once while the button is held.
    ASSERT_FALSE(gParts.empty()) << c.x;
    EXPECT_EQ(gParts.front(), c.part);
    Drain();
  }
  // Pressed on the up arrow, released over the page area: nothing.
  SetControlValue(bar, 5);
  gParts.clear();
  int step = 0;
  // The first idle call drags to 60 pixels into the bar, which is the page area after the thumb,
  // and the second releases there.
  host::headless::SetIdleHandler([&]() {
    switch (step++) {
      case 0:
        host::headless::MoveMouse(origin.x + 70, origin.y + 18);
        return true;
      case 1:
        host::headless::ReleaseButton();
        return true;
      default:
        return false;
    }
  });
  host::headless::MoveMouse(origin.x + 15, origin.y + 18);
  host::headless::PressButton();
  EventRecord e{};
  ASSERT_TRUE(NextEvent(&e, mDownMask));
  // The answer depends on where the button is released, so a press that began on the arrow still
  // gives 0.
  EXPECT_EQ(TrackControl(bar, Point{15, 18}, RecordPart), 0);
  DisposeControl(bar);
}

}  // namespace
