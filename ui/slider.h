// Horizontal slider drawn in a dialog's user item: a thumb dragged along a track with
// up to three labels, an integer or real range mapped linearly or by a square law.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct SliderControl;
using SliderCallback = void (*)(DialogPtr dialog, SliderControl* slider);

// Flag bits.
constexpr std::uint32_t kSliderInteger = 1;
constexpr std::uint32_t kSliderSquareLaw = 2;
constexpr std::uint32_t kSliderRoundWhole = 4;
constexpr std::uint32_t kSliderLabel1 = 8;
constexpr std::uint32_t kSliderLabel2 = 16;
constexpr std::uint32_t kSliderLabel3 = 32;
constexpr std::uint32_t kSliderLabelBelow = 128;
constexpr std::uint32_t kSliderLabelLeft = 256;
constexpr std::uint32_t kSliderLabelRight = 512;
constexpr std::uint32_t kSliderEndLabelsBeside = 1024;

// The thumb picture's size.
constexpr std::int16_t kSliderThumbWidth = 11;
constexpr std::int16_t kSliderThumbHeight = 16;

struct SliderControl {
  std::uint32_t flags = 0;
  void* background = nullptr;  // the pixels under the thumb, saved while it is drawn
  std::int32_t intMinimum = 0, intMaximum = 0, intValue = 0;
  double realMinimum = 0, realMaximum = 0, realValue = 0;
  unsigned char labels[3][32]{};  // length-prefixed, 31 characters at most
  SliderCallback callback = nullptr;
  std::int16_t enabled = 1;
  Rect item{};
  Rect thumb{-1, -1, -1, -1};
};

// minimum, maximum and value point to int32_t with kSliderInteger, else to double.
// Null labels are absent; longer ones are cut to 31 characters. Null after
// ReportMemoryError(-1, -1) when the record cannot be made.
SliderControl* NewSliderControl(DialogPtr dialog, std::int16_t item, std::uint32_t flags, const void* minimum,
                                const void* maximum, const void* value, const char* label1, const char* label2,
                                const char* label3, SliderCallback callback, std::int16_t enabled);
void DisposeSliderControl(SliderControl** slider);
void DrawSliderControl(DialogPtr dialog, SliderControl* slider);
// 0 when disabled or the point is outside the item, 1 when the value changed, 2 unchanged.
std::int16_t TrackSliderControl(DialogPtr dialog, SliderControl* slider, Point point);

// Geometry and value mapping, shared by drawing and tracking.
// The thumb rectangle for the slider's current value.
Rect SliderThumbRect(const SliderControl* slider);
// The value for a thumb whose left edge is at left (the travel runs from item.left + 4
// to item.right - 4 - thumb width); stored in the slider.
void SetSliderValueFromThumb(SliderControl* slider, std::int32_t left);
// The value for a click at x (over the item less 4 pixels on each side); stored.
void SetSliderValueFromClick(SliderControl* slider, std::int32_t x);
// The value as a double either way.
double SliderValue(const SliderControl* slider);
