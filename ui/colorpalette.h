// The Colors palette, in its least form until the colour palettes land: its body stays
// empty and a change of colour mode lays nothing out (the calls are recorded,
// shell/leastcalls.h).
#pragma once

// Lays the Colors palette out again when the current window's colour mode changed.
void UpdateColorsPalette();
