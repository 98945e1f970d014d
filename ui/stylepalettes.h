// The Surface Styles and Lights palettes, in their least form until those palettes land:
// their bodies stay empty (the calls are recorded, shell/leastcalls.h).
#pragma once

// Lays out and redraws the Surface Styles palette for the current window.
void RefreshSurfaceStylePalette();
