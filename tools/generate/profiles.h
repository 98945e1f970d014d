// The profiles palette, in its least form until the profiles land: redrawing it
// is recorded (shell/leastcalls.h).
#pragma once

void RedrawProfilesPalette();
