// The progress window's question to the document windows (base/progress.h reaches it
// through WindowServices::coversComposedWindows).
#pragma once

#include "toolbox/types.h"

// Two or more shown windows that compose their pictures lie under the bounds.
bool CoversComposedWindows(const Rect& bounds);
