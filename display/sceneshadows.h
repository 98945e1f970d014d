// The shadows of the hidden-surface scene, in their least form until "Quick Paint,
// shadows, display option dialogs, splash, rename prompt and query options" lands:
// no shadow entry is ever made. The Quick Paint shadow table is in shadows.h.
#pragma once

#include <cstdint>

// 0, with the scene's shadow entry made (none in this form); nonzero on failure.
std::int16_t CalculateSceneShadows(std::int16_t window);
