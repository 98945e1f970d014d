// The slider's value mapping: square law, integer truncation, degenerate ranges, the
// thumb placement at and beyond the ends, label cutting and a disabled slider.
#include <gtest/gtest.h>

#include <cstring>

#include "ui/slider.h"

namespace {

// An item whose thumb travel is exactly `travel` pixels long.
Rect SliderItemForTravel(std::int16_t travel) {
  return Rect{0, 0, static_cast<std::int16_t>(travel + 8 + kSliderThumbWidth), 30};
}

SliderControl* RealSlider(double min, double max, double value, std::uint32_t flags = 0) {
  SliderControl* s = NewSliderControl(nullptr, 0, flags, &min, &max, &value, nullptr, nullptr, nullptr, nullptr, 1);
  s->item = SliderItemForTravel(100);
  return s;
}

TEST(SliderControl, SquareLawShowsAQuarterAtMidTravel) {
  SliderControl* s = RealSlider(0, 100, 0, kSliderSquareLaw);
  SetSliderValueFromThumb(s, 4 + 50);
  EXPECT_DOUBLE_EQ(s->realValue, 25.0);
  // And a value of 25 puts the thumb back in the middle.
  EXPECT_EQ(SliderThumbRect(s).left, 4 + 50);
  DisposeSliderControl(&s);
  EXPECT_EQ(s, nullptr);
}

TEST(SliderControl, IntegerValuesTruncate) {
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

TEST(SliderControl, ThumbPlacementAndDegenerateRanges) {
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

TEST(SliderControl, LabelsAreCutAndDisabledSlidersIgnoreClicks) {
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

}  // namespace
