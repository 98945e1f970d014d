#include "shell/toolinput.h"

std::int16_t gToolInputActive = 0;
std::int16_t gToolInputKind = 0;
std::int16_t gToolInputInterrupt = 0;
Point gLastCursorPoint = {-700, 0};

std::int16_t TrackCursorPoint(std::int16_t, Point, std::int16_t) { return 0; }
