#include "shell/progress.h"

std::int32_t gProgressStopShown = 0;

void SetProgressStopState(std::int16_t pressed) {
  if (pressed) ++gProgressStopShown;
}

std::int32_t gProgressShowDelay = 120;

void SetProgressShowDelay(std::int32_t ticks) { gProgressShowDelay = ticks; }
