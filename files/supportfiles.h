// The extension data the Heights menu reads, in their least form until the support
// files land: the two height lists and the custom height.
#pragma once

#include <cstdint>

constexpr int kHeightListSize = 100;

// A list of heights in its system's model unit.
struct HeightList {
  std::int16_t lastIndex;  // -1 empty
  double values[kHeightListSize];
};

extern HeightList gEnglishHeights;
extern HeightList gMetricHeights;
extern double gCustomHeight;
