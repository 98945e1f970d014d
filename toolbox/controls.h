// Control Manager, in the least form the window and event managers need until it
// lands.
#pragma once

#include "toolbox/types.h"

// Frees the control's record and destroys its window.
void DisposeControl(WindowPtr control);
