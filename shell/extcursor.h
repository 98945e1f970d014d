// The extended cursor, in its least form until the tool input lands: never shown;
// the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

// Bit 0: the extended cursor is on.
extern std::int16_t gExtendedCursorFlags;

// Draws it in exclusive-or: the same call erases and redraws it.
void DrawExtendedCursor(std::int16_t slot);
// Hides the extended cursor and detaches it from its window; 1 when it was shown.
std::int16_t ReleaseExtendedCursor();
void AttachExtendedCursor(std::int16_t slot);
void ReattachExtendedCursor(std::int16_t slot);
