// The extended cursor, in its least form until the tool input lands: there is
// none to draw or release.
#pragma once

#include <cstdint>

// Draws the window's extended cursor inverted: a second call erases it.
void DrawExtendedCursor(std::int16_t slot);
// Hides the extended cursor and detaches it from its window.
std::int16_t ReleaseExtendedCursor();
