// The icon of a minimised document window: the application numbers it, and the
// document window procedure draws that icon resource while the window is minimised
// and gives it when the minimised window is dragged (an icon named by the icon-name
// callback comes first; resource 1 when neither gives one).
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

// Answers the icon number of a minimised window.
using MinimisedIconCallback = std::int16_t (*)(WindowPtr window);

// Set once at start-up; null: resource 1.
void SetMinimisedIconCallback(MinimisedIconCallback callback);
MinimisedIconCallback GetMinimisedIconCallback();
