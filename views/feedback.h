// Interactive feedback in views, in its least form until it lands: the axes of a
// window and the highlights of picked points, segments and outlines draw nothing;
// a picked object is drawn in every view of the project in the colour asked for.
#pragma once

#include <cstdint>

// The active plane's axes and the world axes as the window's flags ask (mode 1 with
// the grids, 0 the indicators alone).
void DrawWindowAxes(std::int16_t slot, std::int16_t mode);
void DrawPointInViews(std::int16_t slot, std::int32_t object, std::int32_t point, std::int16_t color,
                      std::int16_t penMode, std::int16_t oneWindow);
void DrawSegmentInViews(std::int16_t slot, std::int32_t object, std::int32_t segment, std::int16_t color,
                        std::int16_t penMode, std::int16_t oneWindow);
void DrawOutlineInViews(std::int16_t slot, std::int32_t object, std::int32_t index, std::int16_t byOutline,
                        std::int16_t color, std::int16_t penMode, std::int16_t oneWindow);
void DrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                       std::int16_t oneWindow);
