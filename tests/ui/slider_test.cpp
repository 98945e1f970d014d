// The slider's value mapping: square law, integer truncation, degenerate ranges, the
// thumb placement at and beyond the ends, label cutting and a disabled slider; and a
// drag that puts back what lay under the thumb.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/headless.h"
#include "tests/model/fixture_helpers.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/slider.h"

namespace {

// The slider keeps the pixels under its thumb in an off-screen world: a screen is needed.
class Sliders : public ::testing::Test {
 protected:
  void SetUp() override { fixturehelp::StartToolbox(800, 600, "kelvQ_SliderTest"); }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    if (window_) DisposeWindow(window_);
    fixturehelp::StopToolbox();
  }
  WindowPtr window_ = nullptr;
};

// An item whose thumb travel is exactly `travel` pixels long.
Rect SliderItemForTravel(std::int16_t travel) {
  return Rect{0, 0, static_cast<std::int16_t>(travel + 8 + kSliderThumbWidth), 30};
}

SliderControl* RealSlider(double min, double max, double value, std::uint32_t flags = 0) {
  SliderControl* s = NewSliderControl(nullptr, 0, flags, &min, &max, &value, nullptr, nullptr, nullptr, nullptr, 1);
  s->item = SliderItemForTravel(100);
  return s;
}

TEST_F(Sliders, SquareLawShowsAQuarterAtMidTravel) {
  SliderControl* s = RealSlider(0, 100, 0, kSliderSquareLaw);
  SetSliderValueFromThumb(s, 4 + 50);
  EXPECT_DOUBLE_EQ(s->realValue, 25.0);
  // And a value of 25 puts the thumb back in the middle.
  EXPECT_EQ(SliderThumbRect(s).left, 4 + 50);
  DisposeSliderControl(&s);
  EXPECT_EQ(s, nullptr);
}

TEST_F(Sliders, IntegerValuesTruncate) {
  std::int32_t min = 0, max = 10, value = 0;
  SliderControl* s = NewSliderControl(nullptr, 0, kSliderInteger, &min, &max, &value, nullptr, nullptr, nullptr,
                                      nullptr, 1);
  s->item = SliderItemForTravel(100);
  SetSliderValueFromThumb(s, 4 + 99);
  EXPECT_EQ(s->intValue, 9);
  SetSliderValueFromThumb(s, 4 + 100);
  EXPECT_EQ(s->intValue, 10);
  DisposeSliderControl(&s);
}

TEST_F(Sliders, ThumbPlacementAndDegenerateRanges) {
  SliderControl* s = RealSlider(5, 5, 5);
  EXPECT_EQ(SliderThumbRect(s).left, 4);  // t = 0, never NaN
  SetSliderValueFromClick(s, 80);
  EXPECT_DOUBLE_EQ(s->realValue, 5.0);
  DisposeSliderControl(&s);

  s = RealSlider(0, 10, 50);  // above the maximum: shown at the maximum
  EXPECT_EQ(SliderThumbRect(s).right, s->item.right - 4);
  s->realValue = -3;
  EXPECT_EQ(SliderThumbRect(s).left, 4);
  // Clicks measure over the whole item less 4 pixels a side, clamped.
  SetSliderValueFromClick(s, 1000);
  EXPECT_DOUBLE_EQ(s->realValue, 10.0);
  s->flags |= kSliderRoundWhole;
  SetSliderValueFromClick(s, 4 + 29);  // 29/111 of 10 = 2.61 -> 3
  EXPECT_DOUBLE_EQ(s->realValue, 3.0);
  DisposeSliderControl(&s);
}

TEST_F(Sliders, LabelsAreCutAndDisabledSlidersIgnoreClicks) {
  double min = 0, max = 1, value = 0.5;
  const char* longText = "A label that is far longer than thirty-one characters";
  SliderControl* s = NewSliderControl(nullptr, 0, kSliderLabel1, &min, &max, &value, longText, nullptr, "end",
                                      nullptr, 0);
  EXPECT_EQ(s->labels[0][0], 31);
  EXPECT_EQ(0, std::memcmp(s->labels[0] + 1, longText, 31));
  EXPECT_EQ(s->labels[1][0], 0);
  EXPECT_EQ(s->labels[2][0], 3);
  s->item = SliderItemForTravel(100);
  EXPECT_EQ(TrackSliderControl(nullptr, s, Point{10, 50}), 0);
  EXPECT_DOUBLE_EQ(s->realValue, 0.5);
  s->enabled = 1;
  EXPECT_EQ(TrackSliderControl(nullptr, s, Point{-5, 200}), 0);  // outside the item
  DisposeSliderControl(&s);
}

TEST_F(Sliders, ADragPutsBackWhatLayUnderTheThumb) {
  Rect bounds{100, 100, 400, 200};
  const unsigned char title[] = "\x06" "Slider";
  window_ = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, 0);
  ASSERT_NE(window_, nullptr);
  SetPort(window_);
  // The window's first update is taken now, so that it does not wait in the queue.
  for (EventRecord e{}; GetNextEvent(updateMask, &e);) {
    BeginUpdate(EventWindow(e));
    EndUpdate(EventWindow(e));
  }
  double min = 0, max = 100, value = 0;
  SliderControl* s = NewSliderControl(nullptr, 0, 0, &min, &max, &value, nullptr, nullptr, nullptr, nullptr, 1);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->background, nullptr);
  s->item = Rect{20, 20, 20 + 100 + 8 + kSliderThumbWidth, 50};
  // A mark above the track, where the thumb at 0 will cover it.
  const Rect mark{26, 36, 28, 38};
  EraseRect(&s->item);
  FillRect(&mark, &qd.black);
  DrawSliderControl(nullptr, s);
  ASSERT_EQ(s->thumb.left, 24);
  auto screen = [&](Point local) {
    LocalToGlobal(&local);
    return win32::POINT{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  };
  auto dark = [&](Point local) {
    const win32::POINT p = screen(local);
    return (host::headless::Pixel(p.x, p.y) & 0xFFFFFF) == 0;
  };
  EXPECT_FALSE(dark(Point{26, 36})) << "the thumb covers the mark";

  const win32::POINT grab = screen(Point{29, 45});
  host::headless::MoveMouse(grab.x, grab.y);
  host::headless::PressButton();
  int step = 0;
  host::headless::SetIdleHandler([&] {
    if (step == 0) host::headless::MoveMouse(grab.x + 50, grab.y);
    else if (step == 1) host::headless::ReleaseButton();
    else return false;
    ++step;
    return true;
  });
  // The press is taken as an event first, as the dialog's filter takes it.
  EventRecord down{};
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  Point where = down.where;
  GlobalToLocal(&where);
  EXPECT_EQ(TrackSliderControl(nullptr, s, where), 1);
  EXPECT_EQ(s->thumb.left, 74);
  EXPECT_NEAR(s->realValue, 50, 1e-9);
  EXPECT_TRUE(dark(Point{26, 36})) << "the mark is back where the thumb was";
  EXPECT_TRUE(dark(Point{27, 37}));
  DisposeSliderControl(&s);
}

}  // namespace
