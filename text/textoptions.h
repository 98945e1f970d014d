// Text Placement Options: how the text tools place new text, which the text
// builder reads. Set by the options dialog (tools/options/editoptions.h).
#pragma once

#include <cstdint>

extern std::uint8_t gTextPlacement;  // 0-1 plain text, 2-3 text as object, 4-6 along a path
extern std::uint8_t gTextScaling;    // 0 Scale Height & Width, 1 Scale Width Only, 2 Preserve Height & Width
extern std::uint8_t gTextAdjustToLine;
extern std::uint8_t gTextBezierLine;
extern double gTextSmoothInterval;

// The default at load (English length).
constexpr double kDefaultTextSmoothInterval = 12;
