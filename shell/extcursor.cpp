#include "shell/extcursor.h"

void DrawExtendedCursor(std::int16_t) {}

std::int16_t ReleaseExtendedCursor() { return 0; }
