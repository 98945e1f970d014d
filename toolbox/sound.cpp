#include "toolbox/sound.h"

std::int32_t gBeepCount = 0;

void SysBeep(std::int16_t) { ++gBeepCount; }
