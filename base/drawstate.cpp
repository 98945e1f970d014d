#include "base/drawstate.h"

std::int32_t gWindowInUpdate = 0;
AfterDrawHook gAfterDrawHook = nullptr;
ConeOfVisionList gConeOfVisionList = {0, {-1, -1, -1, -1}};
