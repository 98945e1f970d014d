#include "toolbox/sound.h"

std::int32_t gBeepCount = 0;

std::int16_t gLastBeepUnits = 0;

void SysBeep(std::int16_t units) {
  ++gBeepCount;
  gLastBeepUnits = units;
}
