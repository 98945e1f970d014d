#include "model/heights.h"

HeightList gHeightLists[2] = {{nullptr, -1, -1}, {nullptr, -1, -1}};
double gCurrentHeight = 0;
double gCustomHeight = 18;
std::int16_t gHeightInputMode = 1;  // a new user drags or types each height
