// How the zoom commands behave: the window zoom's kind, the zoom-in and zoom-out steps
// and the border that zoom to fit leaves around the extents. The Zoom Options dialog
// edits them; the settings files keep them.
#pragma once

#include <cstdint>

// The new view's size over the old one when zooming in (0.75: a third larger).
extern double gZoomInFactor;
// The magnification kept when zooming out, as a fraction (0.75: three quarters).
extern double gZoomOutFactor;
// The border around the extents of zoom to fit, as a fraction of them.
extern double gFitBorderFraction;
extern std::uint8_t gWindowZoomByCorners;  // 0 By Center, 1 By Corners
extern std::uint8_t gZoomProportional;     // Keep In/Out Proportional
// Bit 0 Include Lights, bit 1 Selected Entities Only.
constexpr std::int16_t kZoomFitLights = 1;
constexpr std::int16_t kZoomFitSelection = 2;
extern std::int16_t gZoomFitOptions;

constexpr double kDefaultZoomInFactor = 0.75;
constexpr double kDefaultZoomOutFactor = 0.75;
constexpr double kDefaultFitBorderFraction = 0.05;
