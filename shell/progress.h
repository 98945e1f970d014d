// The progress window, in its least form until the tool input and progress land:
// showing the Stop button pressed is counted so that tests can see it.
#pragma once

#include <cstdint>

void SetProgressStopState(std::int16_t pressed);
extern std::int32_t gProgressStopShown;
// Ticks before the progress window shows (120 by default); 0 shows it at the next poll.
extern std::int32_t gProgressShowDelay;
void SetProgressShowDelay(std::int32_t ticks);
