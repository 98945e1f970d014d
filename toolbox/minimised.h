// The icon of a minimised document window, in its least form until the window
// procedure asks for it: the application's callback is kept here for it.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

// Answers the icon number of a minimised window.
using MinimisedIconCallback = std::int16_t (*)(WindowPtr window);

void SetMinimisedIconCallback(MinimisedIconCallback callback);
extern MinimisedIconCallback gMinimisedIconCallback;
