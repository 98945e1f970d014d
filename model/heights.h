// The heights new shapes are drawn at: the height lists of the two unit systems and
// the current and custom heights. Data the support files and point input read, so it
// sits in the model; the Heights dialogs are tools/options/heightsdialogs.h's.
#pragma once

#include <cstdint>

constexpr std::int16_t kHeightListSize = 100;
// One unit system's heights, largest first: up to 100 values, last index -1 empty,
// current -1 none.
struct HeightList {
  double* values;  // an 800-byte block
  std::int16_t last;
  std::int16_t current;
};
extern HeightList gHeightLists[2];  // English, metric
// The Heights menu's choice, read by the tools that give new objects a height.
extern double gCurrentHeight;
extern double gCustomHeight;
extern std::int16_t gHeightInputMode;  // 1 graphic/keyed: the height is dragged; 0 gCurrentHeight
